/*
 * Cuts single sprites out of the game's data file, saves them as PNG files and can compare them
 * with an older set. abschnitte() splits the file into named sections, sprites() reads each
 * sprite's name and the crop of its first frame, Atlanten decodes the texture pages on demand, and
 * ziehen() crops, hardens the edges and writes. Positions in the data are absolute, so every
 * reader needs the view of the whole file, and that buffer must outlive the readers. gegenprobe()
 * reads the pictures ziehen() has written and therefore has to run after it. Expected failures are
 * thrown as Fehler; ziehen() collects those of a single sprite and carries on.
 */
#include "game/sprites_aus_spiel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iostream>
#include <optional>
#include <unordered_set>

#include <bzlib.h>
#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "foundation/bildformen.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/speicher.hpp"
#include "foundation/spielfakten.hpp"
#include "foundation/pywerte.hpp"
#include "platform/bildcodec.hpp"
#include "platform/laufwerke.hpp"

namespace qv::sprites_aus_spiel {

namespace {

using Abschnitt = std::pair<std::uint32_t, std::uint32_t>;

[[noreturn]] void formatfehler(const std::string& meldung) { throw Fehler("Formatfehler", meldung); }

// Little-endian numbers at absolute positions, each read checked against the end.
class Leser {
 public:
  // Keeps only a view: the buffer must outlive the reader and the pieces it hands out.
  explicit Leser(std::string_view roh) : roh_(roh) {}
  std::size_t groesse() const { return roh_.size(); }
  // Compares n with what is left instead of computing pos + n, which could wrap. The first test
  // keeps the subtraction from going below zero: with 10 bytes, pos 8 and n 2 fit, while pos 11 is
  // refused before 10 - 11 is formed.
  bool hat(std::uint64_t pos, std::uint64_t n) const { return pos <= roh_.size() && n <= roh_.size() - pos; }
  std::uint32_t u32(std::uint64_t pos) const {
    pruefe(pos, 4);
    const auto* p = reinterpret_cast<const unsigned char*>(roh_.data() + pos);
    // Put together byte by byte, so neither the alignment nor the byte order of the machine
    // matters; 01 02 00 00 gives 513.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
  }
  std::int32_t i32(std::uint64_t pos) const { return static_cast<std::int32_t>(u32(pos)); }
  std::uint16_t u16(std::uint64_t pos) const {
    pruefe(pos, 2);
    const auto* p = reinterpret_cast<const unsigned char*>(roh_.data() + pos);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
  }
  std::string_view stueck(std::uint64_t pos, std::uint64_t n) const {
    pruefe(pos, n);
    return roh_.substr(pos, n);
  }
  // A position exactly at the end is allowed and gives an empty view.
  std::string_view ab(std::uint64_t pos) const {
    pruefe(pos, 0);
    return roh_.substr(pos);
  }

 private:
  void pruefe(std::uint64_t pos, std::uint64_t n) const {
    if (!hat(pos, n))
      formatfehler(fmt::format("{} Byte ab {} liegen hinter dem Dateiende ({} Byte)", n, pos, roh_.size()));
  }
  std::string_view roh_;
};

// Maps each byte to the code point of the same number and writes it as UTF-8, so that even a
// damaged section name can stand in an error message. 0xE4 becomes C3 A4.
std::string latin1(std::string_view s) {
  std::string aus;
  for (unsigned char c : s) {
    if (c < 0x80) {
      aus += static_cast<char>(c);
    } else {
      aus += static_cast<char>(0xC0 | c >> 6);
      aus += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return aus;
}

// A count followed by that many 32-bit positions. The count is checked against the file size
// before the vector is created, so a damaged one can't cause a huge allocation; the product is
// formed in 64 bits because n * 4 could wrap in 32.
std::vector<std::uint32_t> zeigerliste(const Leser& l, std::uint64_t pos) {
  const std::uint32_t n = l.u32(pos);
  if (!l.hat(pos + 4, std::uint64_t(n) * 4))
    formatfehler(fmt::format("Zeigerliste bei {} mit {} Eintraegen reicht hinter das Dateiende", pos, n));
  std::vector<std::uint32_t> liste(n);
  for (std::uint32_t i = 0; i < n; ++i) liste[i] = l.u32(pos + 4 + 4ull * i);
  return liste;
}

// pos points at the first character and the length stands in the four bytes before it, hence the
// test for pos < 4. An empty result means there is no usable name, and sprites() then skips the
// entry.
std::string name_bei(const Leser& l, std::uint32_t pos) {
  if (pos < 4 || !l.hat(pos - 4, 4)) return "";
  const std::uint32_t laenge = l.u32(pos - 4);
  if (laenge < 1 || laenge > 511 || !l.hat(pos, laenge)) return "";
  return json_io::utf8_bereinigt(l.stueck(pos, laenge));
}

// Reads 16-bit numbers at fixed offsets, the last of them ending at byte 22; the four bytes from
// offset 12 are not taken over. ziehen() uses x, y, b and h as the rectangle within atlas seite.
Zuschnitt tpag(const Leser& l, std::uint64_t pos) {
  Zuschnitt z;
  z.x = l.u16(pos);
  z.y = l.u16(pos + 2);
  z.b = l.u16(pos + 4);
  z.h = l.u16(pos + 6);
  z.rx = l.u16(pos + 8);
  z.ry = l.u16(pos + 10);
  z.bb = l.u16(pos + 16);
  z.bh = l.u16(pos + 18);
  z.seite = l.u16(pos + 20);
  return z;
}

// The result refers into ab, so the map has to live as long as the reference is used.
const Abschnitt& abschnitt(const std::map<std::string, Abschnitt>& ab, const char* name) {
  const auto it = ab.find(name);
  if (it == ab.end()) formatfehler(fmt::format("Abschnitt {} fehlt", name));
  return it->second;
}

bool ist_magie(std::string_view m) { return m == "2zoq" || m == "\x89PNG" || m == "fioq" || m == "qoif"; }

// Has to run before a buffer is sized from the measures. The product is formed in 64 bits, and a
// measure of zero is valid and gives 0.
std::uint64_t pixelzahl(int breite, int hoehe) {
  if (breite < 0 || hoehe < 0) throw Fehler("Bildfehler", fmt::format("unmoegliche Masse {}x{}", breite, hoehe));
  const std::uint64_t n = std::uint64_t(breite) * std::uint64_t(hoehe);
  if (n > MAX_ATLAS_PIXEL)
    throw Fehler("Bildfehler", fmt::format("Atlas {}x{} ist groesser als erlaubt", breite, hoehe));
  return n;
}

// A bzip2 stream unpacked, never to more than grenze bytes.
std::string bz2_entpacken(std::string_view strom, std::size_t grenze) {
  // The zeroed allocator fields make libbzip2 use malloc and free.
  bz_stream s{};
  if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) throw Fehler("Entpackfehler", "bzip2 nicht bereit");
  std::string aus;
  std::array<char, 1 << 16> puffer;
  // The library's interface wants a non-const pointer, but it only reads the input.
  s.next_in = const_cast<char*>(strom.data());
  s.avail_in = static_cast<unsigned>(std::min<std::size_t>(strom.size(), 0xFFFFFFFFu));
  int rc = BZ_OK;
  // Each round offers the whole buffer again and appends what was filled. The input may reach
  // beyond the compressed stream, as lade() passes the rest of the file; BZ_STREAM_END marks the
  // real end.
  while (rc == BZ_OK) {
    s.next_out = puffer.data();
    s.avail_out = puffer.size();
    rc = BZ2_bzDecompress(&s);
    const std::size_t neu = puffer.size() - s.avail_out;
    // Tested before appending, so the result never grows past grenze, not even for a moment.
    if (aus.size() + neu > grenze) {
      BZ2_bzDecompressEnd(&s);
      throw Fehler("Entpackfehler", fmt::format("entpackter Atlas waere groesser als {} Byte", grenze));
    }
    aus.append(puffer.data(), neu);
    // No input left and nothing produced means that no further round can make progress; without
    // this exit a truncated stream would keep the loop running forever.
    if (rc == BZ_OK && s.avail_in == 0 && neu == 0) {
      BZ2_bzDecompressEnd(&s);
      throw Fehler("Entpackfehler", "bzip2-Strom endet vorzeitig");
    }
  }
  BZ2_bzDecompressEnd(&s);
  if (rc != BZ_STREAM_END) throw Fehler("Entpackfehler", fmt::format("bzip2-Strom defekt ({})", rc));
  return aus;
}

cv::Mat als_rgba(const cv::Mat& bild) {
  const cv::Mat bgra = bildformen::als_bgra(bild);
  if (bgra.empty()) throw Fehler("Bildfehler", fmt::format("{} Kanaele", bild.channels()));
  cv::Mat aus;
  cv::cvtColor(bgra, aus, cv::COLOR_BGRA2RGBA);
  return aus;
}

// The atlases of one data file, each decoded on first request; a failed one is tried again.
class Atlanten {
 public:
  Atlanten(std::string_view roh, std::vector<std::uint32_t> liste) : roh_(roh), liste_(std::move(liste)) {}
  // The reference stays valid while further atlases are added, because a std::map doesn't move its
  // elements. Nothing here is locked, so one object must not be used by several threads at once.
  const cv::Mat& hole(std::size_t i) {
    if (auto it = fertig_.find(i); it != fertig_.end()) return it->second;
    return fertig_.emplace(i, lade(i)).first->second;
  }

 private:
  cv::Mat lade(std::size_t i) const {
    if (i >= liste_.size()) formatfehler(fmt::format("Atlas {} gibt es nicht ({} Atlanten)", i, liste_.size()));
    const Leser l(roh_);
    std::optional<std::uint32_t> start;
    // The position of the image data is looked for rather than taken from a fixed place: the
    // 32-bit values at offsets 4 to 44 of the record are tried in order, and the first that points
    // at a known magic wins.
    for (std::uint64_t k = 4; k <= 44 && !start; k += 4) {
      const std::uint64_t pos = std::uint64_t(liste_[i]) + k;
      if (!l.hat(pos, 4)) break;
      const std::uint32_t o = l.u32(pos);
      // The margin of 16 bytes keeps the reads of the measures at +4 and +6 and the jump over 12
      // bytes within the file.
      if (o > 0 && std::uint64_t(o) + 16 < l.groesse() && ist_magie(l.stueck(o, 4))) start = o;
    }
    if (!start) formatfehler(fmt::format("keine bekannte Bildverpackung in Atlas {}", i));
    const std::string_view magie = l.stueck(*start, 4);
    if (magie == "\x89PNG") {
      const std::string_view png = l.ab(*start);
      // Wraps the bytes without copying them; the length is capped because cv::Mat counts columns
      // in an int.
      const cv::Mat roh(1, static_cast<int>(std::min<std::size_t>(png.size(), INT32_MAX)), CV_8U,
                        const_cast<char*>(png.data()));
      cv::Mat bild;
      // An exception from the decoder is dropped because bild then stays empty and leads to the
      // error below, which names the atlas.
      try {
        bild = bildcodec::dekodieren(roh, cv::IMREAD_UNCHANGED);
      } catch (const cv::Exception&) {
      }
      if (bild.empty()) throw Fehler("Bildfehler", fmt::format("PNG in Atlas {} nicht lesbar", i));
      return als_rgba(bild);
    }
    const int breite = l.u16(*start + 4), hoehe = l.u16(*start + 6);
    if (magie != "2zoq") return qoi_bild(l.ab(*start), breite, hoehe);
    // The largest QOI stream of these measures: every pixel a full COLOR op, plus its header.
    const std::size_t grenze = pixelzahl(breite, hoehe) * 5 + 32;
    // The compressed stream begins 12 bytes after the magic. What comes out may carry a QOI header
    // of its own or not; qoi_bild() handles both.
    return qoi_bild(bz2_entpacken(l.ab(*start + 12), grenze), breite, hoehe);
  }

  std::string_view roh_;
  std::vector<std::uint32_t> liste_;
  std::map<std::size_t, cv::Mat> fertig_;
};

// More than 8 characters means at least one between prefix and ending, so "spr_.png" doesn't
// count. ziehen() deletes only files that pass this test, which leaves other files in the target
// folder alone.
bool ist_spr_png(const fs::path& p) {
  const std::string n = p.filename().string();
  return n.size() > 8 && n.starts_with("spr_") && n.ends_with(".png");
}

// Sorted, because a directory is listed in no fixed order and the reports should not vary with it.
// A missing folder gives an empty list.
std::vector<fs::path> spr_dateien(const fs::path& ordner) {
  std::vector<fs::path> aus;
  std::error_code ec;
  for (fs::directory_iterator it(ordner, ec), ende; !ec && it != ende; it.increment(ec)) {
    std::error_code ec2;
    if (it->is_regular_file(ec2) && ist_spr_png(it->path())) aus.push_back(it->path());
  }
  std::sort(aus.begin(), aus.end());
  return aus;
}

std::optional<cv::Mat> rgba_laden(const fs::path& datei) {
  const auto bytes = speicher::lesen(datei);
  if (!bytes) return std::nullopt;
  const cv::Mat roh(1, static_cast<int>(bytes->size()), CV_8U, const_cast<char*>(bytes->data()));
  const cv::Mat bild = bildcodec::dekodieren(roh, cv::IMREAD_UNCHANGED);
  if (bild.empty()) return std::nullopt;
  return als_rgba(bild);
}

double vier_stellen(double x) { return pywerte::runden(x, 4); }

}  // namespace

Orte orte() {
  Orte o;
  std::optional<fs::path> spiel = platform::lokaler_pfad(spielfakten::windows_ordner_in(BIBLIOTHEK));
  // Steam's own library is where a Linux user's game lies.
  if (!spiel || !fs::exists(*spiel / SPIELDATEI))
    if (const auto steam = platform::steam_ordner_linux()) spiel = spielfakten::ordner_in(*steam);
  // An empty path means there was no candidate at all. A path that isn't empty may still lead
  // nowhere, as the Linux folder is taken over unchecked; the callers find out when they test or
  // read the file.
  o.datei = spiel ? *spiel / SPIELDATEI : fs::path();
  const fs::path daten = pfade::res_daten_dir();
  o.ziel = daten / ZIEL_NAME;
  o.wunschliste = daten / WUNSCHLISTE;
  o.vergleich = daten / "sprites";
  return o;
}

std::map<std::string, Abschnitt> abschnitte(std::string_view roh) {
  const Leser l(roh);
  std::map<std::string, Abschnitt> ab;
  // The first 8 bytes are passed over. Each section is a four-byte name, a four-byte length and
  // its content, and the map keeps the content's start and length: a section at 8 with length 100
  // is stored as 16 and 100, and the next begins at 116.
  for (std::uint64_t pos = 8; pos + 8 < l.groesse();) {
    const std::string name = latin1(l.stueck(pos, 4));
    const std::uint32_t laenge = l.u32(pos + 4);
    if (!l.hat(pos + 8, laenge))
      formatfehler(fmt::format("Abschnitt {} bei {} reicht hinter das Dateiende", name, pos));
    // If a name occurs twice, the later section replaces the earlier one.
    ab[name] = {static_cast<std::uint32_t>(pos + 8), laenge};
    pos += 8ull + laenge;
  }
  return ab;
}

Spritetabelle sprites(std::string_view roh) {
  const Leser l(roh);
  const auto ab = abschnitte(roh);
  const auto tpag_liste = zeigerliste(l, abschnitt(ab, "TPAG").first);
  // As a set, so that the search below can quickly tell whether a number is the position of a real
  // TPAG entry.
  const std::unordered_set<std::uint32_t> eintraege(tpag_liste.begin(), tpag_liste.end());
  Spritetabelle tabelle;
  for (const std::uint32_t pos : zeigerliste(l, abschnitt(ab, "SPRT").first)) {
    std::string name = name_bei(l, l.u32(pos));
    if (name.empty()) continue;
    Sprite s;
    // The ull suffix makes the sum 64 bits wide, so a position near the 32-bit limit reaches the
    // range check instead of wrapping to the front of the file.
    s.breite = l.i32(pos + 4ull);
    s.hoehe = l.i32(pos + 8ull);
    std::optional<std::uint32_t> erstes;
    // The frame list is recognised by its shape, not by a fixed offset. A candidate is a count
    // from 1 to 4095 whose first positions, four at most, all stand in the TPAG list: with a count
    // of 12 four are tested, with a count of 2 both.
    for (std::uint64_t p = pos + 52ull; p <= pos + 116ull; p += 4) {
      if (!l.hat(p, 8)) break;
      const std::uint32_t n = l.u32(p);
      const std::uint32_t k = std::min<std::uint32_t>(n, 4);
      if (n == 0 || n >= 4096 || !l.hat(p + 4, 4ull * k)) continue;
      bool alle = true;
      for (std::uint32_t j = 0; j < k && alle; ++j) alle = eintraege.contains(l.u32(p + 4 + 4ull * j));
      if (!alle) continue;
      s.einzelbilder = n;
      erstes = l.u32(p + 4);
      break;
    }
    // Without a recognised frame list there is nothing to crop, so the sprite stays out of the
    // table and ziehen() reports its name under ohne_sprite.
    if (!erstes) continue;
    s.zuschnitt = tpag(l, *erstes);
    tabelle[std::move(name)] = s;
  }
  return tabelle;
}

Spritetabelle sprites() {
  const Orte o = orte();
  const auto roh = speicher::lesen(o.datei);
  if (!roh) throw Fehler("Dateifehler", fmt::format("{} nicht lesbar", o.datei.string()));
  return sprites(*roh);
}

// Produces exactly breite * hoehe pixels. If the stream ends early, the remaining pixels repeat
// the last colour, and a byte missing within an op counts as 0. verbraucht tells the caller how
// far the stream was read.
QoiErgebnis qoi_entpacken(std::string_view strom, int breite, int hoehe) {
  const std::uint64_t n = pixelzahl(breite, hoehe);
  QoiErgebnis e;
  e.rgba.resize(n * 4);
  std::array<std::array<std::uint8_t, 4>, 64> speicher{};
  // Decoding starts from opaque black. The channels are bytes, so the differences added below
  // wrap: 0 minus 1 becomes 255.
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  std::size_t pos = 0;
  std::uint32_t lauf = 0;
  const auto naechstes = [&]() -> std::uint8_t {
    return pos < strom.size() ? static_cast<std::uint8_t>(strom[pos++]) : 0;
  };
  for (std::uint64_t i = 0; i < n; ++i) {
    if (lauf > 0) {
      --lauf;
    } else if (pos < strom.size()) {
      const std::uint8_t op = naechstes();
      if ((op & 0xC0) == 0x00) {
        const auto& c = speicher[op & 63];
        r = c[0], g = c[1], b = c[2], a = c[3];
      } else if ((op & 0xE0) == 0x40) {
        // The current pixel is painted as well, so lauf counts only the further ones: op 0x43 sets
        // it to 3 and covers four pixels.
        lauf = op & 31;
      } else if ((op & 0xE0) == 0x60) {
        // The long form continues where the short one ends: its smallest value is 32, after the 31
        // that five bits can hold.
        lauf = (op & 31) * 256u + naechstes() + 32u;
      } else if ((op & 0xC0) == 0x80) {
        // Two bits per channel with an offset of 2, which gives steps from -2 to 1.
        r += ((op >> 4) & 3) - 2;
        g += ((op >> 2) & 3) - 2;
        b += (op & 3) - 2;
      } else if ((op & 0xE0) == 0xC0) {
        const std::uint8_t y = naechstes();
        // Red has five bits and steps from -16 to 15; green and blue have four bits each and steps
        // from -8 to 7.
        r += (op & 31) - 16;
        g += (y >> 4) - 8;
        b += (y & 15) - 8;
      } else if ((op & 0xF0) == 0xE0) {
        // Two reads in one expression would be unsequenced: the bytes' order is the format's.
        const std::uint32_t mitte = naechstes();
        const std::uint32_t unten = naechstes();
        // Twenty bits, five for each channel, with an offset of 16. The bytes E8 42 10 give
        // 0x84210, which is 16 four times, and so change nothing.
        const std::uint32_t v = std::uint32_t(op & 15) << 16 | mitte << 8 | unten;
        r += ((v >> 15) & 31) - 16;
        g += ((v >> 10) & 31) - 16;
        b += ((v >> 5) & 31) - 16;
        a += (v & 31) - 16;
      } else {
        // Each of the low four bits announces a full byte for one channel, in the order r, g, b,
        // a. After op 0xF9 red and alpha are read, while green and blue keep their values.
        if (op & 8) r = naechstes();
        if (op & 4) g = naechstes();
        if (op & 2) b = naechstes();
        if (op & 1) a = naechstes();
      }
      // The slot follows from the colour itself, so index ops find it only if this formula matches
      // the encoder's. Opaque black goes to 255 & 63 = 63.
      speicher[(r ^ g ^ b ^ a) & 63] = {r, g, b, a};
    }
    std::uint8_t* p = e.rgba.data() + i * 4;
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
  }
  e.verbraucht = pos;
  return e;
}

cv::Mat qoi_bild(std::string_view daten, int breite, int hoehe) {
  if (daten.starts_with("fioq") || daten.starts_with("qoif")) {
    if (daten.size() < 12) throw Fehler("Bildfehler", "QOI-Kopf abgeschnitten");
    daten.remove_prefix(12);
  }
  auto e = qoi_entpacken(daten, breite, hoehe);
  // At most 8 bytes may remain unread: of 100 bytes at least 92 must have been used, otherwise the
  // measures are taken not to belong to this stream.
  if (e.verbraucht + 8 < daten.size())
    throw Fehler("Bildfehler", fmt::format("QOI-Strom nur zu {} von {} Byte gelesen - Masse {}x{} passen nicht",
                                           e.verbraucht, daten.size(), breite, hoehe));
  cv::Mat bild(hoehe, breite, CV_8UC4);
  // A freshly created Mat has no gaps between its rows, so one copy is enough. With a measure of
  // zero there is nothing to copy.
  if (!e.rgba.empty()) std::memcpy(bild.data, e.rgba.data(), e.rgba.size());
  return bild;
}

// Goes through the whole section table for a single picture; ziehen() keeps one Atlanten object
// instead. The returned Mat shares counted pixel memory and so outlives the local cache.
cv::Mat atlas_bild(std::string_view roh, std::size_t i) {
  const auto ab = abschnitte(roh);
  Atlanten atlanten(roh, zeigerliste(Leser(roh), abschnitt(ab, "TXTR").first));
  return atlanten.hole(i);
}

void harte_kante(cv::Mat& rgba) {
  CV_Assert(rgba.type() == CV_8UC4);
  // Only full opacity survives: alpha 254 becomes transparent black. forEach may run in several
  // threads, which works because each pixel depends on itself alone.
  rgba.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) {
    if (p[3] < 255) p = cv::Vec4b(0, 0, 0, 0);
  });
}

bool sicherer_name(std::string_view name) {
  // Refuses ".." anywhere, even in the middle of a name such as "a..b".
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  // The length of 4 is needed because of the NUL among the characters: without it the view would
  // end there and the colon would not be searched for.
  return name.find_first_of(std::string_view("/\\\0:", 4)) == std::string_view::npos;
}

// A missing or differently shaped list gives an empty set, and unsuitable entries are skipped;
// nothing is reported. The set also merges sprites that several entries share.
std::set<std::string> gebrauchte_namen(const fs::path& liste) {
  std::set<std::string> namen;
  const auto wert = json_io::lesen(liste);
  if (!wert || !wert->is_object()) return namen;
  const auto& gegenstaende = json_io::feld(*wert, "gegenstaende");
  if (!gegenstaende.is_array()) return namen;
  for (const auto& g : gegenstaende) {
    if (!g.is_object()) continue;
    const auto& s = json_io::feld(g, "sprite");
    if (s.is_string() && !s.get<std::string>().empty()) namen.insert(s.get<std::string>());
  }
  return namen;
}

Ergebnis ziehen(const Orte& o, bool nur_gebrauchte, bool schreiben) {
  const auto roh = speicher::lesen(o.datei);
  if (!roh) throw Fehler("Dateifehler", fmt::format("{} nicht lesbar", o.datei.string()));
  const auto ab = abschnitte(*roh);
  const Spritetabelle tabelle = sprites(*roh);
  // Everything that can fail for the data file as a whole happens before the clean-up below, so an
  // unreadable file throws while the old pictures are still there.
  Atlanten atlanten(*roh, zeigerliste(Leser(*roh), abschnitt(ab, "TXTR").first));

  Ergebnis e;
  e.sprites_gesamt = tabelle.size();
  std::set<std::string> wunsch;
  if (nur_gebrauchte) {
    wunsch = gebrauchte_namen(o.wunschliste);
  } else {
    for (const auto& [name, s] : tabelle) wunsch.insert(name);
  }
  e.gewuenscht = wunsch.size();

  if (schreiben) {
    fs::create_directories(o.ziel);
    for (const fs::path& datei : spr_dateien(o.ziel)) {
      if (wunsch.contains(datei.stem().string())) continue;
      // A file that can't be removed is passed over and simply doesn't appear in entfernt.
      std::error_code ec;
      if (fs::remove(datei, ec)) e.entfernt.push_back(datei.filename().string());
    }
  }

  for (const std::string& name : wunsch) {
    const auto it = tabelle.find(name);
    if (it == tabelle.end()) {
      e.ohne_sprite.push_back(name);
      continue;
    }
    // An error caught here costs only this sprite. The name goes into gezogen as the last step, so
    // it ends up either there or in fehler.
    try {
      // The name becomes part of a path further down, so it has to be checked before anything is
      // written.
      if (!sicherer_name(name)) throw Fehler("Namensfehler", "kein zulaessiger Dateiname");
      const Zuschnitt& z = it->second.zuschnitt;
      const cv::Mat& atlas = atlanten.hole(z.seite);
      // The crop may touch the edge: in an atlas 2048 wide, x 2000 with a width of 48 passes and
      // 49 does not.
      if (z.b == 0 || z.h == 0 || z.x + z.b > atlas.cols || z.y + z.h > atlas.rows)
        formatfehler(fmt::format("Zuschnitt {},{} {}x{} liegt nicht in Atlas {} ({}x{})", z.x, z.y, z.b, z.h, z.seite,
                                 atlas.cols, atlas.rows));
      // The clone is essential: a plain crop shares its pixels with the cached atlas, and
      // harte_kante() would change that for later sprites too.
      cv::Mat bild = atlas(cv::Rect(z.x, z.y, z.b, z.h)).clone();
      harte_kante(bild);
      if (schreiben) {
        cv::Mat bgra;
        cv::cvtColor(bild, bgra, cv::COLOR_RGBA2BGRA);
        std::vector<unsigned char> png;
        if (!bildcodec::kodieren(".png", bgra, png)) throw Fehler("Bildfehler", "PNG nicht kodierbar");
        const auto ok = speicher::schreiben(o.ziel / (name + ".png"),
                                            std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
        if (!ok) throw Fehler("Schreibfehler", ok.error());
      }
      e.gezogen.push_back(name);
    } catch (const Fehler& f) {
      e.fehler.emplace_back(name, f.text());
    } catch (const cv::Exception& f) {
      e.fehler.emplace_back(name, std::string("Bildfehler: ") + f.what());
    }
  }
  return e;
}

Vergleich gegenprobe(const Orte& o) {
  Vergleich v;
  std::vector<std::pair<double, std::string>> anteile;
  for (const fs::path& datei : spr_dateien(o.ziel)) {
    const std::string name = datei.stem().string();
    const fs::path alt = o.vergleich / datei.filename();
    std::error_code ec;
    if (!fs::is_regular_file(alt, ec)) {
      v.nur_neu.push_back(name);
      continue;
    }
    const auto neu_bild = rgba_laden(datei);
    const auto alt_bild = rgba_laden(alt);
    // An unreadable picture is left out of the comparison, whereas one of a different size counts
    // with a share of 0.
    if (!neu_bild || !alt_bild) continue;
    double anteil = 0.0;
    if (neu_bild->size() == alt_bild->size()) {
      std::size_t innen = 0, gleich = 0;
      for (int y = 0; y < neu_bild->rows; ++y)
        for (int x = 0; x < neu_bild->cols; ++x) {
          const auto& p = neu_bild->at<cv::Vec4b>(y, x);
          const auto& q = alt_bild->at<cv::Vec4b>(y, x);
          // Only pixels opaque in both pictures count; soft edges, which harte_kante() has blanked
          // in the new one, would otherwise lower the share.
          if (p[3] != 255 || q[3] != 255) continue;
          ++innen;
          gleich += p == q;
        }
      // With fewer than 20 common pixels the share would say little, so the pair is not counted at
      // all. With 40 common and 30 equal pixels it is 0.75.
      if (innen < 20) continue;
      anteil = vier_stellen(double(gleich) / double(innen));
    }
    anteile.emplace_back(anteil, name);
  }
  v.verglichen = anteile.size();
  std::vector<double> werte;
  for (const auto& [a, n] : anteile) {
    werte.push_back(a);
    v.ab_95 += a >= 0.95;
    v.ab_80 += a >= 0.8;
  }
  std::sort(werte.begin(), werte.end());
  if (!werte.empty()) {
    const std::size_t m = werte.size() / 2;
    // An even count takes the mean of the middle two: 0.8, 0.9, 1.0, 1.0 gives 0.95.
    v.median = vier_stellen(werte.size() % 2 ? werte[m] : (werte[m - 1] + werte[m]) / 2.0);
  }
  // Pairs sort by share first and then by name, so the eight kept are the worst ones.
  std::sort(anteile.begin(), anteile.end());
  anteile.resize(std::min<std::size_t>(anteile.size(), 8));
  v.schlechteste = std::move(anteile);
  return v;
}

int selbstpruefung(const Orte& o) {
  std::error_code ec;
  if (o.datei.empty() || !fs::is_regular_file(o.datei, ec)) {
    pruefrahmen::Pruefung p;
    p.ueberspringe("Sprites aus data.win", "Spiel nicht gefunden");
    return p.abschluss();
  }
  pruefrahmen::Pruefung p;
  try {
    const auto roh = speicher::lesen(o.datei);
    if (!roh) throw Fehler("Dateifehler", fmt::format("{} nicht lesbar", o.datei.string()));
    const Spritetabelle tabelle = sprites(*roh);
    // This check really writes: it refreshes the target folder and removes pictures no longer
    // wanted. The comparison and the pixel test below rely on these files.
    const Ergebnis e = ziehen(o, true, true);
    const Vergleich v = gegenprobe(o);
    const auto henker = tabelle.find("spr_executioner");
    const std::int32_t breite = henker == tabelle.end() ? 0 : henker->second.breite;
    const auto sichtbar = [&] {
      const auto bild = rgba_laden(o.ziel / "spr_executioner.png");
      if (!bild) return false;
      std::vector<cv::Mat> k;
      cv::split(*bild, k);
      return cv::countNonZero(k[3]) > 0;
    }();
    p.pruefe(tabelle.size() > 1000, "mehr als 1000 Sprites im Spiel", std::to_string(tabelle.size()));
    p.pruefe(henker != tabelle.end() && breite > 0 && breite <= 512, "spr_executioner vorhanden, Breite",
             std::to_string(breite));
    p.pruefe(e.gewuenscht >= 255, "mindestens 255 gewuenschte Namen", std::to_string(e.gewuenscht));
    p.pruefe(e.gezogen.size() == e.gewuenscht, "alle gewuenschten gezogen",
             fmt::format("{} von {}", e.gezogen.size(), e.gewuenscht));
    p.pruefe(e.fehler.empty(), "keine Fehler", std::to_string(e.fehler.size()));
    p.pruefe(sichtbar, "spr_executioner hat sichtbare Pixel", sichtbar ? "ja" : "nein");
    p.pruefe(v.median >= 0.95, "Median-Anteil mindestens 0.95", fmt::format("{:.4f}", v.median));
    // Whole-number arithmetic rounds the limit down: of 255 compared sprites, 229 have to reach
    // 0.8.
    p.pruefe(v.ab_80 >= v.verglichen * 9 / 10, "mindestens 90 % ab 0.8", fmt::format("{} von {}", v.ab_80, v.verglichen));
    std::cout << fmt::format("Sprites im Spiel: {}, gewuenscht: {}, gezogen: {}, ohne Sprite: {}, Fehler: {}, entfernt: {}\n",
                             e.sprites_gesamt, e.gewuenscht, e.gezogen.size(), e.ohne_sprite.size(), e.fehler.size(),
                             e.entfernt.size());
    for (const auto& [name, text] : e.fehler) std::cout << "  " << name << ": " << text << "\n";
    std::cout << fmt::format("Gegenprobe: {} verglichen, Median {:.1f} %, ab 95 %: {}, ab 80 %: {}, nur neu: {}\n",
                             v.verglichen, v.median * 100.0, v.ab_95, v.ab_80, v.nur_neu.size());
    for (std::size_t i = 0; i < std::min<std::size_t>(5, v.schlechteste.size()); ++i)
      std::cout << fmt::format("  {:.1f} %  {}\n", v.schlechteste[i].first * 100.0, v.schlechteste[i].second);
    if (!e.ohne_sprite.empty()) {
      std::cout << "ohne Sprite:";
      for (std::size_t i = 0; i < std::min<std::size_t>(6, e.ohne_sprite.size()); ++i)
        std::cout << " " << e.ohne_sprite[i];
      std::cout << "\n";
    }
  } catch (const Fehler& f) {
    p.pruefe(false, "Datendatei lesbar", f.text());
  } catch (const std::exception& f) {
    p.pruefe(false, "Datendatei lesbar", f.what());
  }
  return p.abschluss();
}

int kommandozeile(const std::vector<std::string>& argumente, const Orte& o) {
  if (std::ranges::find(argumente, "--pruefen") != argumente.end()) return selbstpruefung(o);
  try {
    const Ergebnis e = ziehen(o, true, true);
    std::cout << e.gezogen.size() << " Sprites nach " << o.ziel.string() << "\n";
    if (!e.ohne_sprite.empty()) std::cout << "ohne Sprite: " << e.ohne_sprite.size() << "\n";
    for (const auto& [name, text] : e.fehler) std::cout << "  " << name << ": " << text << "\n";
    // Only failed sprites make the exit code 1; wanted names without a sprite are printed but
    // don't count as failures.
    return e.fehler.empty() ? 0 : 1;
  } catch (const Fehler& f) {
    std::cerr << f.text() << "\n";
    return 1;
  } catch (const fs::filesystem_error& f) {
    // Reached, for example, when create_directories can't make the target folder.
    std::cerr << f.what() << "\n";
    return 1;
  }
}

}  // namespace qv::sprites_aus_spiel
