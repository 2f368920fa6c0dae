/*
 * Assembles the data file front to back in one string, so the string's size is at each moment the
 * absolute offset of whatever comes next. Lengths and pointers that are not known yet go in as
 * zeros and are patched once their target exists. The order of the chunks matters: SPRT points to
 * names placed by STRG and to entries placed by TPAG, and TXTR has to come last. The pictures
 * inside TXTR are packed as PNG, as a QOI stream or as that stream within bzip2.
 */
#include "platform/bildcodec.hpp"
#include "support/datawin.hpp"

#include <stdexcept>

#include <bzlib.h>
#include <opencv2/imgproc.hpp>

namespace qv::test {

namespace {

void u32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void u16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
// Overwrites bytes and never grows the string, so pos + 4 must already lie within it.
void setze_u32(std::string& s, std::size_t pos, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Appends a chunk whose body a function writes, given the body's absolute start.
template <typename F>
void abschnitt(std::string& datei, const char* name, F&& koerper) {
  datei += name;
  const std::size_t laenge_bei = datei.size();
  u32(datei, 0);
  // Taken after the length field, so the length counts the body alone, without the eight bytes of
  // name and length.
  const std::size_t start = datei.size();
  koerper(start);
  setze_u32(datei, laenge_bei, static_cast<std::uint32_t>(datei.size() - start));
}

}  // namespace

std::string qoi_strom(const cv::Mat& rgba) {
  std::string s;
  // Starting from opaque black, a picture that begins with such pixels begins with a run and no
  // colour before it.
  cv::Vec4b vorher(0, 0, 0, 255);
  int lauf = 0;
  const auto lauf_schreiben = [&] {
    // The length less one sits in the low five bits: a run of 1 gives 0x40, one of 32 gives 0x5F.
    // Hence the loop below writes a run out at 32.
    if (lauf > 0) s += static_cast<char>(0x40 | (lauf - 1));
    lauf = 0;
  };
  for (int y = 0; y < rgba.rows; ++y)
    for (int x = 0; x < rgba.cols; ++x) {
      const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
      if (p == vorher) {
        if (++lauf == 32) lauf_schreiben();
        continue;
      }
      // The waiting run repeats the old colour, so it has to go out before the new one.
      lauf_schreiben();
      s += static_cast<char>(0xFF);
      for (int k = 0; k < 4; ++k) s += static_cast<char>(p[k]);
      vorher = p;
    }
  lauf_schreiben();
  return s;
}

std::string bz2_packen(const std::string& bytes) {
  std::string aus(bytes.size() + bytes.size() / 100 + 700, '\0');
  unsigned n = static_cast<unsigned>(aus.size());
  if (BZ2_bzBuffToBuffCompress(aus.data(), &n, const_cast<char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                               9, 0, 0) != BZ_OK)
    throw std::runtime_error("bzip2 packen");
  // The call has replaced n, at first the room available, by the packed size.
  aus.resize(n);
  return aus;
}

Datawin datawin_bauen(const std::vector<AtlasBau>& atlanten, const std::vector<SpriteBau>& sprites) {
  Datawin d;
  std::string& f = d.bytes;
  f = "FORM";
  u32(f, 0);
  abschnitt(f, "GEN8", [&](std::size_t) { f += std::string(16, 'g'); });

  std::vector<std::size_t> namen;
  abschnitt(f, "STRG", [&](std::size_t) {
    u32(f, static_cast<std::uint32_t>(sprites.size()));
    for (const auto& s : sprites) {
      d.namenslaenge[s.name] = f.size();
      u32(f, static_cast<std::uint32_t>(s.name.size()));
      namen.push_back(f.size());
      f += s.name;
      f += '\0';
    }
  });

  std::vector<std::size_t> seiten_eintraege;
  abschnitt(f, "TPAG", [&](std::size_t start) {
    u32(f, static_cast<std::uint32_t>(sprites.size()));
    // Entries follow the count and one pointer per sprite: with two sprites and a body at 100 they
    // start at 112 and 136.
    const std::size_t erster = start + 4 + 4 * sprites.size();
    for (std::size_t i = 0; i < sprites.size(); ++i) {
      seiten_eintraege.push_back(erster + 24 * i);
      u32(f, static_cast<std::uint32_t>(erster + 24 * i));
    }
    for (const auto& s : sprites) {
      // Eleven values and the zero below make twelve of two bytes, the 24 that the pointers above
      // count on.
      for (int v : {s.x, s.y, s.b, s.h, 0, 0, s.b, s.h, s.breite, s.hoehe, s.seite}) u16(f, v);
      u16(f, 0);
    }
  });

  abschnitt(f, "SPRT", [&](std::size_t start) {
    constexpr std::size_t GROESSE = 140;
    u32(f, static_cast<std::uint32_t>(sprites.size()));
    const std::size_t erster = start + 4 + 4 * sprites.size();
    for (std::size_t i = 0; i < sprites.size(); ++i) u32(f, static_cast<std::uint32_t>(erster + GROESSE * i));
    for (std::size_t i = 0; i < sprites.size(); ++i) {
      const auto& s = sprites[i];
      std::string e;
      u32(e, static_cast<std::uint32_t>(namen[i]));
      u32(e, static_cast<std::uint32_t>(s.breite));
      u32(e, static_cast<std::uint32_t>(s.hoehe));
      // Pads up to the frame list; a listenstelle below 12 would cut into the three fields just
      // written.
      e.resize(s.listenstelle, '\0');
      u32(e, s.einzelbilder);
      // The count keeps its full value but at most four pointers follow, so a huge einzelbilder
      // does not swell the entry. Each points to the sprite's one TPAG entry.
      for (std::uint32_t k = 0; k < std::min<std::uint32_t>(s.einzelbilder, 4); ++k)
        u32(e, static_cast<std::uint32_t>(seiten_eintraege[i]));
      e.resize(GROESSE, '\0');
      d.eintrag[s.name] = f.size();
      f += e;
    }
  });

  abschnitt(f, "TXTR", [&](std::size_t start) {
    constexpr std::size_t SATZ = 48;
    u32(f, static_cast<std::uint32_t>(atlanten.size()));
    const std::size_t erster = start + 4 + 4 * atlanten.size();
    for (std::size_t i = 0; i < atlanten.size(); ++i) u32(f, static_cast<std::uint32_t>(erster + SATZ * i));
    std::vector<std::size_t> zeiger_bei;
    for (std::size_t i = 0; i < atlanten.size(); ++i) {
      const std::size_t satz = f.size();
      f += std::string(SATZ, '\0');
      setze_u32(f, satz + 4, 1);  // a flag, not an offset
      zeiger_bei.push_back(satz + 28);
    }
    for (std::size_t i = 0; i < atlanten.size(); ++i) {
      const auto& a = atlanten[i];
      // The picture starts at the present end of the file; only now can its record's pointer be
      // filled in.
      setze_u32(f, zeiger_bei[i], static_cast<std::uint32_t>(f.size()));
      if (a.packung == "png") {
        cv::Mat bgra;
        cv::cvtColor(a.rgba, bgra, cv::COLOR_RGBA2BGRA);
        std::vector<unsigned char> png;
        qv::bildcodec::kodieren(".png", bgra, png);
        f.append(png.begin(), png.end());
        continue;
      }
      std::string qoi = "fioq";
      u16(qoi, a.rgba.cols);
      u16(qoi, a.rgba.rows);
      u32(qoi, 0);
      qoi += qoi_strom(a.rgba);
      if (a.packung == "qoif") {
        f += qoi;
        continue;
      }
      f += "2zoq";
      u16(f, a.rgba.cols);
      u16(f, a.rgba.rows);
      // The unpacked size, with the inner header: 12 bytes plus the stream.
      u32(f, static_cast<std::uint32_t>(qoi.size()));
      f += bz2_packen(qoi);
    }
  });
  // Plain QOI data runs to the end of the file, so the last chunk is a texture chunk.
  setze_u32(f, 4, static_cast<std::uint32_t>(f.size() - 8));
  return d;
}

}  // namespace qv::test
