/*
 * Finds the game's save files, unpacks them and turns them into one JSON object with a record per
 * match. A file passes through entpacke_ini (wrapper and Base64) and _parse_ini (sections), then
 * each match value through dekodiere_match (reversed Base64, zlib, JSON) and durchgang, which
 * builds the record and its damage figures. Trouble with the file as a whole throws, while a
 * broken match only becomes an entry with its error text. Item names come from a list shared
 * between threads behind a lock. watch_save polls the files and runs the same path again after a
 * change.
 */
#include "game/savefile.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "foundation/faeden.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/helfer.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/quelldatei.hpp"
#include "foundation/json_schnell.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/speicher.hpp"
#include "foundation/spielfakten.hpp"
#include "foundation/zeit.hpp"
#include "platform/laufwerke.hpp"
#include "platform/registry.hpp"

namespace qv::savefile {
namespace {

constexpr const char* DATEI_WOLKE = "zvSave";
constexpr int LESE_VERSUCHE = 5;
// The sections of the inner INI ([titles] included, which nothing reads).
constexpr std::array<const char*, 6> ABSCHNITTE = {"default", "titles", "perks", "encounters", "history", "types"};

// Looked up before the item list, so an entry here wins over it. The transparent comparison allows
// a search by string_view without a copy.
const std::map<std::string, std::string, std::less<>> ALIASSE = {
    {"obj_icyAxe", "icy_axe"},
    {"obj_moonstonePendant", "moonstone"},
    {"obj_toxins", "toxins"},
};

// Head key of the match object to the run record's field, in the record's order.
constexpr std::array<std::pair<const char*, const char*>, 9> KOPFZAHLEN = {{
    {"trophies", "trophaeen"},
    {"lives", "leben"},
    {"level", "stufe"},
    {"maxhp", "max_lp"},
    {"gold", "gold"},
    {"income", "einkommen"},
    {"luck", "glueck"},
    {"candy", "bonbons"},
    {"shockdmg", "schockschaden"},
}};

// Item key in the save to field in the record. kampfkraft and ausloesungen read fields such as
// "schaden", "abklingzeit" and "dreifach" back by these names, so a renamed target has to be
// changed there too.
constexpr std::array<std::pair<const char*, const char*>, 15> POSTENZAHLEN = {{
    {"damage", "schaden"},
    {"cooldown", "abklingzeit"},
    {"price", "preis"},
    {"crit", "krit"},
    {"multicast", "multicast"},
    {"triple", "dreifach"},
    {"burn", "brand"},
    {"poison", "gift"},
    {"shock", "schock"},
    {"bleed", "blutung"},
    {"shield", "schild"},
    {"heal", "heilung"},
    {"slow", "verlangsamung"},
    {"haste", "eile"},
    {"charges", "ladungen"},
}};

using helfer::getrimmt;

// A numeric text as Python's float() reads it (blanks around, sign, fraction, exponent).
// "nan" and "inf" are left out on purpose: they are no usable figure.
std::optional<double> zahl_aus_text(std::string_view roh) {
  const std::string_view s = getrimmt(roh);
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Digits before and after the point count together, so "5." and ".5" are numbers while "." and
  // "+" are not.
  std::size_t ziffern = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++ziffern;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++ziffern;
  }
  if (ziffern == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp;
    if (exp == 0) return std::nullopt;
  }
  // Anything left over makes the text no number, so "12abc" is refused and not read as 12.
  if (i != s.size()) return std::nullopt;
  // strtod needs a terminated string, which a view into a longer text does not offer.
  const std::string text(s);
  const double d = std::strtod(text.c_str(), nullptr);
  // A well-formed text such as "1e400" overflows to infinity and counts as no value.
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

// Booleans count as 1 and 0 and texts are read as numbers; null, lists and objects give no value.
std::optional<double> als_zahl(const Json& w) {
  if (w.is_boolean()) return w.get<bool>() ? 1.0 : 0.0;
  if (w.is_number()) {
    const double d = w.get<double>();
    return std::isfinite(d) ? std::optional(d) : std::nullopt;
  }
  if (w.is_string()) return zahl_aus_text(w.get_ref<const std::string&>());
  return std::nullopt;
}

// The number rule: a whole value becomes an integer, others stay fractions, the rest is 0.
Json zahl(const Json& w) {
  // Integers pass untouched, because the way through a double would lose digits beyond 2^53.
  if (w.is_number_integer()) return w;
  const auto d = als_zahl(w);
  if (!d) return 0;
  // The text "12" and the number 12.0 both become 12, while 2.5 stays a fraction. A whole value
  // outside the 64-bit range stays a double.
  if (*d == std::trunc(*d))
    if (const auto n = ganzzahl::aus<std::int64_t>(*d)) return *n;
  return *d;
}

// Returns a copy, and null for a missing key as well as for something that is no object, so
// callers can chain lookups without checks.
Json feld(const Json& objekt, const char* schluessel) {
  if (!objekt.is_object()) return nullptr;
  const auto it = objekt.find(schluessel);
  return it == objekt.end() ? Json(nullptr) : *it;
}

// Unlike zahl this does not read texts: "5" counts as 0 here. It is meant for entries whose fields
// turmposten has already turned into numbers.
double wert_oder_null(const Json& objekt, const char* schluessel) {
  const Json w = feld(objekt, schluessel);
  return w.is_number() ? w.get<double>() : 0.0;
}

// Gives "YYYY-MM-DD", or null as soon as one part is missing or the three form no real day, such
// as 30 February.
Json datum_aus(const Json& kopf) {
  std::array<std::int64_t, 3> teile{};
  const char* namen[] = {"year", "month", "date"};
  for (int i = 0; i < 3; ++i) {
    const auto d = als_zahl(feld(kopf, namen[i]));
    const auto n = d ? ganzzahl::aus<int>(*d) : std::nullopt;
    if (!n) return nullptr;
    teile[i] = *n;
  }
  // The limits keep a wrong value wrong while making it fit the type: month 14 becomes 13 and day
  // -5 becomes 0, and ok() refuses both. The year is checked as the original number below, since
  // std::chrono::year holds a small range only.
  const std::chrono::year_month_day tag{std::chrono::year(static_cast<int>(teile[0])),
                                        std::chrono::month(static_cast<unsigned>(std::clamp<std::int64_t>(teile[1], 0, 13))),
                                        std::chrono::day(static_cast<unsigned>(std::clamp<std::int64_t>(teile[2], 0, 32)))};
  if (teile[0] < 1 || teile[0] > 9999 || !tag.ok()) return nullptr;
  return fmt::format("{:04}-{:02}-{:02}", teile[0], teile[1], teile[2]);
}

// Trophies are tested first, so a run with enough of them is a win even with no lives left. Both
// values must already have gone through zahl, as get<double>() throws on null or text.
std::string ergebnis_aus(const Json& trophaeen, const Json& leben) {
  if (trophaeen.get<double>() >= SIEG_TROPHAEEN) return "sieg";
  if (leben.get<double>() <= 0) return "niederlage";
  return "unbekannt";
}

// Builds one item entry with every figure present, 0 where the save has none. Storage items get no
// "platz", and an object that is no text is kept as its own name with a null slug.
Json turmposten(const Json& item, std::optional<std::int64_t> platz, const itemliste::Itemliste& index) {
  Json p = Json::object();
  const Json objekt = feld(item, "item");
  p["objekt"] = objekt;
  if (objekt.is_string()) {
    const auto slug = item_slug(objekt.get_ref<const std::string&>(), index);
    p["slug"] = helfer::als_json(slug);
    p["name"] = item_name(objekt.get_ref<const std::string&>(), index);
  } else {
    p["slug"] = nullptr;
    p["name"] = objekt;
  }
  for (const auto& [aus, nach] : POSTENZAHLEN) p[nach] = zahl(feld(item, aus));
  if (platz) p["platz"] = *platz;
  return p;
}

// "-?digits" keys as whole numbers; anything else (or out of range) is no position.
std::optional<std::int64_t> ganzzahl_schluessel(std::string_view k) {
  std::string_view z = k;
  if (z.starts_with('-')) z.remove_prefix(1);
  // The digits are checked first, so "-", "--1" and "3a" are refused as a whole and not read up to
  // the first odd character.
  if (z.empty() || !std::all_of(z.begin(), z.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::int64_t wert = 0;
  const auto [ende, fehler] = std::from_chars(z.data(), z.data() + z.size(), wert);
  if (fehler != std::errc{}) return std::nullopt;
  // Only the digits were parsed, so the value is at most the largest int64 and the negation cannot
  // overflow.
  return k.starts_with('-') ? -wert : wert;
}

// Unpacks in steps of 16 KiB and checks the limit after each one, so a small input that swells
// enormously is stopped at most one buffer beyond ENTPACKT_GRENZE.
std::string inflate_begrenzt(std::string_view daten) {
  z_stream strom{};
  if (inflateInit(&strom) != Z_OK) throw std::runtime_error("zlib: Initialisierung fehlgeschlagen");
  strom.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(daten.data()));
  strom.avail_in = static_cast<uInt>(daten.size());
  std::string aus;
  std::array<char, 16384> puffer;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    // Each round starts with an empty output buffer. A Z_BUF_ERROR can therefore not come from a
    // lack of room, only from input that ended before the stream did.
    strom.next_out = reinterpret_cast<Bytef*>(puffer.data());
    strom.avail_out = static_cast<uInt>(puffer.size());
    rc = inflate(&strom, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      // The text has to be copied before inflateEnd, because strom.msg belongs to the stream.
      const std::string grund = rc == Z_BUF_ERROR ? "Datenstrom unvollständig" : (strom.msg ? strom.msg : "defekt");
      inflateEnd(&strom);
      throw std::runtime_error("zlib: " + grund);
    }
    aus.append(puffer.data(), puffer.size() - strom.avail_out);
    if (aus.size() > ENTPACKT_GRENZE) {
      inflateEnd(&strom);
      throw std::runtime_error(fmt::format("zlib: entpackt größer als {} Bytes", ENTPACKT_GRENZE));
    }
  }
  inflateEnd(&strom);
  return aus;
}

// Python's errors="ignore": undecodable bytes vanish instead of being replaced.
std::string utf8_ohne_defekte(std::string_view roh) {
  // The cleaner puts U+FFFD in place of invalid bytes and the loop then cuts these out. A U+FFFD
  // that really stood in the text vanishes with them.
  std::string s = json_io::utf8_bereinigt(roh);
  std::string aus;
  aus.reserve(s.size());
  for (std::size_t pos = 0;;) {
    const auto treffer = s.find("\xEF\xBF\xBD", pos);
    aus.append(s, pos, treffer == std::string::npos ? std::string::npos : treffer - pos);
    if (treffer == std::string::npos) break;
    // U+FFFD takes three bytes in UTF-8.
    pos = treffer + 3;
  }
  return aus;
}

Json json_oder_fehler(std::string_view text, const char* was) {
  // A number beyond a double (an item text holding 1e400) is one missing value,
  // not a reason to lose the whole run.
  auto gelesen = json_schnell::parsen_nachsichtig(text);
  if (!gelesen) throw std::runtime_error(fmt::format("JSON ({}): {}", was, gelesen.error()));
  return std::move(gelesen->wert);
}

// The file's bytes as they are; the game may hold it a moment while it writes, so a failed
// read is tried again. The message names the file and why.
std::string datei_lesen_mit_wiederholung(const fs::path& pfad) {
  std::string letzter_fehler;
  for (int versuch = 1; versuch <= LESE_VERSUCHE; ++versuch) {
    auto inhalt = speicher::lesen_mit_fehler(pfad);
    if (inhalt) return std::move(*inhalt);
    letzter_fehler = inhalt.error() == ENOENT ? "fehlt" : quelldatei::nicht_lesbar(inhalt.error());
    // The pauses grow from 150 to 600 ms and add up to 1.5 seconds; after the fifth failure there
    // is no wait. A missing file is retried too, as it may be gone only for the moment of a write.
    if (versuch < LESE_VERSUCHE) std::this_thread::sleep_for(std::chrono::milliseconds(150 * versuch));
  }
  throw std::runtime_error("Spielstand " + quelldatei::benennen(pfad, letzter_fehler));
}

// The number counts from the file clock's own epoch, so it serves to tell two states apart and not
// as a calendar time.
std::int64_t mtime_ns(const fs::path& p, std::error_code& ec) {
  const auto t = fs::last_write_time(p, ec);
  return ec ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Throws when the file cannot be queried, unlike mtime_ns, which reports through ec.
std::string mtime_iso(const fs::path& p) {
  const auto t = fs::last_write_time(p);
  return zeit::iso_lokal(std::chrono::time_point_cast<zeit::Uhr::duration>(std::chrono::file_clock::to_sys(t)));
}

// A missing section gives an empty object. The values stay texts; read_save converts the few it
// needs as numbers.
Json abschnitt_json(const Ini& ini, const char* name) {
  Json aus = Json::object();
  if (const auto it = ini.find(name); it != ini.end())
    for (const auto& [k, v] : it->second) aus[k] = v;
  return aus;
}

// "match12" gives 12. "match" alone, "match1a" or a number beyond 64 bits gives nothing, and
// read_save passes over such a key.
std::optional<std::int64_t> match_nummer(std::string_view k) {
  if (!k.starts_with("match")) return std::nullopt;
  k.remove_prefix(5);
  if (k.empty() || !std::all_of(k.begin(), k.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::int64_t n = 0;
  const auto [ende, fehler] = std::from_chars(k.data(), k.data() + k.size(), n);
  if (fehler != std::errc{}) return std::nullopt;
  return n;
}

// A key for comparing only: absolute, normalised and in lower-case ASCII, so two spellings of one
// path meet. The lists keep the path as it was found, because this form may not open on a
// case-sensitive file system.
std::string schluessel_vergleich(const std::string& pfad) {
  std::error_code ec;
  const fs::path abs = fs::absolute(pfad, ec);
  return helfer::klein_ascii((ec ? fs::path(pfad) : abs).lexically_normal().string());
}

}  // namespace

// Kept while items.json stays the same file: the many object-name lookups of a save
// cost one read, and a list replaced or extended since (or another data folder) is read anew.
std::shared_ptr<const itemliste::Itemliste> itemindex() {
  struct Gehalten {
    std::mutex sperre;
    fs::path pfad;
    std::optional<speicher::Dateistand> stand;
    std::shared_ptr<const itemliste::Itemliste> liste;
  };
  // Never destroyed: a worker may still decode a save while the process ends.
  static Gehalten& g = *new Gehalten;
  const fs::path pfad = itemliste::standardpfad();
  // The state is taken before the list is read. If the file changes in between, the older state is
  // stored and the next call notices the difference and reads again.
  const auto stand = speicher::dateistand(pfad);
  const std::optional<speicher::Dateistand> jetzt = stand ? std::optional(*stand) : std::nullopt;
  // Held while loading as well, so parallel callers wait for one read instead of each doing their
  // own.
  std::lock_guard lock(g.sperre);
  // Without a readable state both sides are empty and compare equal, so the list from the first
  // call stays until a state can be read. Callers holding the previous list keep it alive through
  // their shared_ptr.
  if (!g.liste || g.pfad != pfad || g.stand != jetzt) {
    g.liste = std::make_shared<const itemliste::Itemliste>(itemliste::laden_oder_leer(pfad));
    g.pfad = pfad;
    g.stand = jetzt;
  }
  return g.liste;
}

// Found by the JSON library when durchgang assigns the result of kampfkraft to a Json; the four
// keys become fields of the run record.
void to_json(Json& j, const Kampfkraftwerte& k) {
  j = Json::object();
  j["schaden_roh"] = k.schaden_roh;
  j["schaden_status"] = k.schaden_status;
  j["schaden_je_zyklus"] = k.schaden_je_zyklus;
  j["kampfkraft"] = k.kampfkraft;
}

std::optional<std::string> _steam_pfad() {
  using platform::Zweig;
  const std::pair<Zweig, const char*> schluessel[] = {{Zweig::benutzer, "SOFTWARE\\Valve\\Steam"},
                                                      {Zweig::maschine, "SOFTWARE\\WOW6432Node\\Valve\\Steam"}};
  // The first non-empty value wins: the user's key before the machine's, SteamPath before
  // InstallPath. Paths with a drive letter go through windows_normal, since std::filesystem takes
  // backslashes for separators on Windows only.
  for (const auto& [zweig, pfad] : schluessel)
    for (const char* wert : {"SteamPath", "InstallPath"})
      if (auto w = platform::registry_text(zweig, pfad, wert); w && !w->empty())
        return platform::ist_laufwerkspfad(*w) ? platform::windows_normal(*w)
                                               : fs::path(*w).lexically_normal().string();
  if (auto linux = platform::steam_ordner_linux()) return linux->string();
  return std::nullopt;
}

namespace {

// LOCALAPPDATA's and APPDATA's save path, whatever lies there.
std::vector<fs::path> lokale_orte() {
  std::vector<fs::path> orte;
  for (const char* variable : {"LOCALAPPDATA", "APPDATA"}) {
    const char* wert = std::getenv(variable);
    // An empty variable is skipped like an unset one; otherwise the path would be relative to the
    // working directory.
    if (wert && *wert) orte.push_back(fs::path(wert) / spielfakten::SPIELSTAND_ORDNER / spielfakten::SPIELSTAND_DATEI);
  }
  return orte;
}

// Steam's folder on this machine, when its path is known.
std::optional<fs::path> steam_ordner() {
  const auto steam = _steam_pfad();
  return steam ? platform::lokaler_pfad(*steam) : std::nullopt;
}

}  // namespace

std::optional<fs::path> unbrauchbarer_spielstand() {
  for (const fs::path& p : lokale_orte()) {
    // A link is something the user put there, also one that leads nowhere or round in a circle.
    std::error_code ec;
    // symlink_status looks at the link itself and is_regular_file at its target, so a dangling
    // link exists here and yet is no file.
    if (fs::exists(fs::symlink_status(p, ec)) && !fs::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

// Gives the finished message when something other than a file lies at a local save path, and
// nothing when the way is clear.
std::optional<std::string> spielstand_unbrauchbar() {
  const auto p = unbrauchbarer_spielstand();
  if (!p) return std::nullopt;
  return quelldatei::benennen(*p, quelldatei::unzugaenglich(*p).value_or("ist keine Datei")) + " - kein Spielstand gelesen";
}

// Lists the places whether or not anything is there. The "*" stands for the user folders that
// find_save_files walks through, so a change to that path belongs in both functions.
std::vector<std::string> suchorte() {
  std::vector<std::string> orte;
  for (const fs::path& p : lokale_orte()) orte.push_back(p.string());
  if (const auto ordner = steam_ordner())
    orte.push_back((*ordner / "userdata" / "*" / spielfakten::STEAM_APPID / "remote" / DATEI_WOLKE).string());
  return orte;
}

// Local files come first and Steam's copies after them, so a local path wins when both spellings
// lead to the same key.
std::vector<std::string> find_save_files() {
  std::vector<std::string> kandidaten;
  for (const fs::path& p : lokale_orte()) {
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) kandidaten.push_back(p.string());
  }
  if (const auto ordner = steam_ordner()) {
    std::vector<std::string> wolke;
    std::error_code ec;
    // A missing userdata folder sets ec, and the loop does not run.
    for (fs::directory_iterator it(*ordner / "userdata", ec), ende; !ec && it != ende; it.increment(ec)) {
      const fs::path p = it->path() / spielfakten::STEAM_APPID / "remote" / DATEI_WOLKE;
      // A separate error code, so a user folder that cannot be examined is skipped without ending
      // the walk.
      std::error_code ec2;
      if (fs::is_regular_file(p, ec2)) wolke.push_back(p.string());
    }
    // Directory order is unspecified; sorting gives the same result on each call.
    std::sort(wolke.begin(), wolke.end());
    kandidaten.insert(kandidaten.end(), wolke.begin(), wolke.end());
  }
  std::vector<std::string> aus;
  std::vector<std::string> gesehen;
  for (const auto& k : kandidaten) {
    const std::string s = schluessel_vergleich(k);
    // The search in a plain list keeps the order of the candidates, which a sort before removing
    // duplicates would destroy.
    if (std::find(gesehen.begin(), gesehen.end(), s) != gesehen.end()) continue;
    gesehen.push_back(s);
    aus.push_back(k);
  }
  return aus;
}

// Skips ASCII characters outside the alphabet, such as line breaks, but refuses bytes from 0x80 up
// and an unfinished last group. "TWE=" yields "Ma": T and W give the first byte, W's low bits and
// E the second, and the fill ends the data. "TWE" without fill gives nothing.
std::optional<std::string> base64_nachsichtig(std::string_view text) {
  static const std::array<int, 256> tabelle = [] {
    std::array<int, 256> t{};
    t.fill(-1);
    const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    return t;
  }();
  if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    return std::nullopt;
  std::string aus;
  aus.reserve(text.size() / 4 * 3);
  int stelle = 0, fuell = 0;
  // Holds the bits not yet written: 6 after the first character of a group, 4 after the second and
  // 2 after the third.
  unsigned rest = 0;
  for (char c : text) {
    if (c == '=') {
      // Enough fill for the group ends the data; fill elsewhere is skipped.
      if (stelle >= 2 && stelle + ++fuell >= 4) return aus;
      continue;
    }
    const int w = tabelle[static_cast<unsigned char>(c)];
    if (w < 0) continue;
    switch (stelle) {
      case 0: rest = static_cast<unsigned>(w); stelle = 1; break;
      case 1: aus += static_cast<char>((rest << 2) | (static_cast<unsigned>(w) >> 4)); rest = w & 0x0F; stelle = 2; break;
      case 2: aus += static_cast<char>((rest << 4) | (static_cast<unsigned>(w) >> 2)); rest = w & 0x03; stelle = 3; break;
      default: aus += static_cast<char>((rest << 6) | static_cast<unsigned>(w)); stelle = 0; break;
    }
  }
  // Three characters or fewer without their fill mean that the text was cut off, so the part
  // already decoded is not returned.
  if (stelle != 0) return std::nullopt;
  return aus;
}

// Gives the INI text of a save or throws with the file's path in the message. The checks run from
// the outside in: unusable file text, an unclosed wrapper, bad Base64, an empty result.
std::string entpacke_ini(const fs::path& pfad) {
  const std::string text = datei_lesen_mit_wiederholung(pfad);
  // Empty (the game empties the file before it writes it anew) or NUL bytes are no save; bytes
  // of any kind after the wrapper's value are the game's and stay unread.
  if (auto grund = quelldatei::text_mangel(text, false))
    throw std::runtime_error("Spielstand " + quelldatei::benennen(pfad, *grund));
  // Without the string=" marker the whole file is taken as the payload.
  std::string_view nutzlast = text;
  if (const auto anfang = text.find("string=\""); anfang != std::string::npos) {
    const auto ende = text.find('"', anfang + 8);
    // A wrapper whose value never closes was cut off while the game wrote it. Read
    // whole, its header's letters would pass as Base64 and decode to a save with no
    // runs in it, a failed read that looked like an empty history.
    if (ende == std::string::npos)
      throw std::runtime_error(fmt::format("Spielstand {}: abgeschnitten (der Wert nach string=\" endet nicht)", pfad.string()));
    // The 8 is the length of string=" including its quote. Cutting a view instead of the string
    // avoids a temporary that would be gone before decoding; the view is valid as long as text
    // lives.
    nutzlast = std::string_view(text).substr(anfang + 8, ende - anfang - 8);
  }
  const auto bytes = base64_nachsichtig(getrimmt(nutzlast));
  if (!bytes) throw std::runtime_error(fmt::format("Spielstand {}: kein gültiges Base64", pfad.string()));
  // Nothing to decode is no save either: the game empties the file before it writes it anew.
  if (bytes->empty()) throw std::runtime_error(fmt::format("Spielstand {}: leer", pfad.string()));
  // What the value decodes to is the game's text, read with invalid bytes replaced.
  return json_io::utf8_bereinigt(*bytes);
}

// Lenient reader: lines without "=" are skipped, a repeated key keeps its last value and a
// repeated section is continued. Entries before the first header land under an empty section name.
Ini _parse_ini(std::string_view text) {
  Ini ini;
  std::string abschnitt;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t ende = text.find_first_of("\r\n", pos);
    if (ende == std::string_view::npos) ende = text.size();
    const std::string_view zeile = getrimmt(text.substr(pos, ende - pos));
    // CR, LF and CRLF all end a line. At the end of the text this moves pos past the size, which
    // ends the loop.
    pos = ende + (text.substr(ende).starts_with("\r\n") ? 2 : 1);
    if (zeile.empty()) continue;
    if (zeile.front() == '[' && zeile.back() == ']' && zeile.size() >= 2) {
      abschnitt = std::string(zeile.substr(1, zeile.size() - 2));
      // Creates the section even if no entry follows, so read_save recognises a save whose
      // sections are empty.
      ini[abschnitt];
      continue;
    }
    // The first "=" separates key and value, so further ones, such as Base64 fill inside the
    // value, stay in it.
    const auto gleich = zeile.find('=');
    if (gleich == std::string_view::npos) continue;
    std::string_view wert = getrimmt(zeile.substr(gleich + 1));
    while (!wert.empty() && wert.front() == '"') wert.remove_prefix(1);
    while (!wert.empty() && wert.back() == '"') wert.remove_suffix(1);
    ini[abschnitt][std::string(getrimmt(zeile.substr(0, gleich)))] = std::string(wert);
  }
  return ini;
}

Json dekodiere_match(std::string_view wert) {
  // The game stores the Base64 text back to front, so its fill stands at the beginning until it is
  // turned round.
  const std::string umgekehrt(wert.rbegin(), wert.rend());
  const auto bytes = base64_nachsichtig(umgekehrt);
  if (!bytes) throw std::runtime_error("Base64: ungültig");
  std::string text = utf8_ohne_defekte(inflate_begrenzt(*bytes));
  // Whatever follows the last closing brace is cut off, since the parser expects nothing after the
  // object. Without a brace the text becomes empty.
  const auto klammer = text.rfind('}');
  text.resize(klammer == std::string::npos ? 0 : klammer + 1);
  return json_oder_fehler(text, "Match");
}

// The alias table comes first, then the list's object names. An unknown object has no slug and
// turmposten stores null for it.
std::optional<std::string> item_slug(std::string_view objekt, const itemliste::Itemliste& index) {
  if (objekt.empty()) return std::nullopt;
  if (const auto it = ALIASSE.find(objekt); it != ALIASSE.end()) return it->second;
  if (const auto* e = index.nach_objektname(objekt)) return e->slug;
  return std::nullopt;
}

// Takes the first non-empty of German name, name and slug. An object without a slug, or whose
// alias is not in the list, keeps its object name.
std::string item_name(std::string_view objekt, const itemliste::Itemliste& index) {
  if (const auto slug = item_slug(objekt, index)) {
    if (const auto* e = index.nach_slug(*slug)) {
      for (const std::string* n : {&e->name_de, &e->name, &e->slug})
        if (!n->empty()) return *n;
    }
  }
  return std::string(objekt);
}

// The pointer from itemindex() lives until the end of the statement and the results are returned
// by value, so nothing refers to a list that may be replaced.
std::optional<std::string> item_slug(std::string_view objekt) { return item_slug(objekt, *itemindex()); }
std::string item_name(std::string_view objekt) { return item_name(objekt, *itemindex()); }

// A count of the save; a value no game state holds (beyond a million either way) counts as 0.
std::int64_t anzahl_oder_null(const Json& objekt, const char* schluessel) {
  // The limit also keeps the sum in ausloesungen far away from an overflow.
  const double d = wert_oder_null(objekt, schluessel);
  const auto n = ganzzahl::aus<std::int64_t>(d);
  return n && std::abs(*n) <= 1'000'000 ? *n : 0;
}

// How often an item fires per cooldown: once, plus its multicast, plus two for each triple, plus
// one for a multicast upgrade on its slot. With multicast 1, triple 1 and such a slot that is 1 +
// 1 + 2 + 1 = 5.
std::int64_t ausloesungen(const Json& item, const Json& platz_verbesserungen) {
  std::int64_t n = 1 + anzahl_oder_null(item, "multicast") + 2 * anzahl_oder_null(item, "dreifach");
  const Json platz = feld(item, "platz");
  // Storage items have no "platz" and so never get a slot bonus. Slot 3 is looked up as "slot3",
  // the key durchgang copies from the head.
  if (platz.is_number_integer() && platz_verbesserungen.is_object()) {
    const auto it = platz_verbesserungen.find("slot" + std::to_string(platz.get<std::int64_t>()));
    if (it != platz_verbesserungen.end() && it->is_string() && it->get<std::string>() == "obj_slotMulticast") ++n;
  }
  // Negative counts in the save cannot push the result below one.
  return std::max<std::int64_t>(n, 1);
}

// Adds up raw and status damage, and for the strength each item's damage times its triggers
// divided by its cooldown. An item with damage 10, status 5, two triggers and cooldown 4 adds 15 *
// 2 / 4 = 7.5.
Kampfkraftwerte kampfkraft(const Json& turm, const Json& platz_verbesserungen) {
  double roh = 0, status = 0, staerke = 0;
  if (turm.is_array()) {
    for (const auto& item : turm) {
      const double s = wert_oder_null(item, "schaden");
      double st = 0;
      for (const char* k : SCHADEN_STATUS) st += wert_oder_null(item, k);
      roh += s;
      status += st;
      const double abklingzeit = wert_oder_null(item, "abklingzeit");
      // An item without a cooldown counts in the damage sums but not in the strength, which also
      // avoids a division by zero.
      if (abklingzeit > 0)
        staerke += (s + st) * static_cast<double>(ausloesungen(item, platz_verbesserungen)) / abklingzeit;
    }
  }
  // Rounding comes last and for each figure on its own, so the total can differ from the sum of
  // its rounded parts: 0.04 and 0.04 show as 0.0 and 0.0, their total as 0.1.
  return {pywerte::runden(roh, 1), pywerte::runden(status, 1), pywerte::runden(roh + status, 1),
          pywerte::runden(staerke, 1)};
}

// Sorted, so the same items in other slots give the same signature. Duplicates remain, as in
// "a+a+b"; an item without a slug falls back to its object name and then to "?".
std::string build_signatur(const Json& turm) {
  std::vector<std::string> teile;
  if (turm.is_array()) {
    for (const auto& item : turm) {
      const Json slug = feld(item, "slug");
      const Json objekt = feld(item, "objekt");
      if (slug.is_string() && !slug.get_ref<const std::string&>().empty()) teile.push_back(slug.get<std::string>());
      else if (objekt.is_string()) teile.push_back(objekt.get<std::string>());
      else teile.push_back("?");
    }
  }
  std::sort(teile.begin(), teile.end());
  std::string aus;
  for (std::size_t i = 0; i < teile.size(); ++i) aus += (i ? "+" : "") + teile[i];
  return aus;
}

Json durchgang(const std::string& quelle, std::string_view wert) { return durchgang(quelle, wert, *itemindex()); }

// Builds the run record from one match value and throws when the match, its head or an occupied
// slot cannot be read. read_save turns that into an error entry.
Json durchgang(const std::string& quelle, std::string_view wert, const itemliste::Itemliste& index) {
  const Json match = dekodiere_match(wert);
  if (!match.is_object()) throw std::runtime_error("Match ist kein JSON-Objekt");
  // Without "__playerhp" the head stays empty, so the date is null and the figures are 0.
  Json kopf = Json::object();
  if (const auto it = match.find("__playerhp"); it != match.end()) {
    if (!it->is_string()) throw std::runtime_error("__playerhp ist kein JSON-Text");
    // The head is JSON text inside a JSON string and needs a second parse; slots may be nested the
    // same way.
    kopf = json_oder_fehler(it->get_ref<const std::string&>(), "__playerhp");
    if (!kopf.is_object()) throw std::runtime_error("__playerhp ist kein JSON-Objekt");
  }

  // Ordered by slot number, so the tower list runs from 1 to 6. Two keys for the same slot, such
  // as "1" and "01", leave the one visited later.
  std::map<std::int64_t, Json> turm_je_platz;
  Json lager = Json::array();
  for (const auto& [schluessel, roh] : match.items()) {
    const auto nummer = ganzzahl_schluessel(schluessel);
    if (!nummer) continue;
    // Keys 1 to 6 are the tower and -98 to -1 the storage; 0 and numbers beyond these ranges are
    // ignored.
    const bool turm_platz = *nummer >= 1 && *nummer <= 6;
    const bool lager_platz = *nummer >= -98 && *nummer <= -1;
    if (!turm_platz && !lager_platz) continue;
    const Json item = roh.is_string() ? json_oder_fehler(roh.get_ref<const std::string&>(), schluessel.c_str()) : roh;
    // An entry without "item" is an empty place and no error.
    if (!item.is_object() || !item.contains("item")) continue;
    if (turm_platz) turm_je_platz[*nummer] = turmposten(item, *nummer, index);
    else lager.push_back(turmposten(item, std::nullopt, index));
  }
  Json turm = Json::array();
  for (auto& [platz, posten] : turm_je_platz) turm.push_back(std::move(posten));

  Json verbesserungen = Json::object();
  Json begegnungen = Json::array();
  for (const auto& [k, v] : kopf.items())
    if (k.starts_with("slot")) verbesserungen[k] = v;
  // Missing numbers are left out without a gap, so a position in this list is not the encounter's
  // number.
  for (int i = 1; i <= 7; ++i)
    if (const auto it = kopf.find("enc" + std::to_string(i)); it != kopf.end()) begegnungen.push_back(*it);

  Json satz = Json::object();
  satz["quelle"] = quelle;
  satz["datum"] = datum_aus(kopf);
  // Both go through zahl first, because ergebnis_aus needs numbers.
  const Json trophaeen = zahl(feld(kopf, "trophies"));
  const Json leben = zahl(feld(kopf, "lives"));
  satz["ergebnis"] = ergebnis_aus(trophaeen, leben);
  satz["tag"] = zahl(feld(kopf, "day"));
  for (const auto& [aus, nach] : KOPFZAHLEN) satz[nach] = zahl(feld(kopf, aus));
  satz["platz_verbesserungen"] = verbesserungen;
  satz["begegnungen"] = begegnungen;
  satz["turm"] = turm;
  satz["lager"] = lager;
  satz["build_signatur"] = build_signatur(turm);
  // The sum is an integer only if each part is one: 40 and 60 give 100, while 40 and 2.5 give
  // 42.5. turmposten guarantees that "schaden" is a number.
  bool alle_ganz = true;
  double summe = 0;
  for (const auto& p : turm) {
    alle_ganz = alle_ganz && p["schaden"].is_number_integer();
    summe += p["schaden"].get<double>();
  }
  // Whole numbers stay whole unless their sum leaves the 64-bit range.
  const auto ganze_summe = ganzzahl::aus<std::int64_t>(summe);
  satz["schaden_summe_turm"] = alle_ganz && ganze_summe ? Json(*ganze_summe) : Json(summe);
  // Needs the finished tower entries and the slot upgrades, because the trigger count looks at
  // both.
  const Json werte = kampfkraft(turm, verbesserungen);
  for (const auto& [k, v] : werte.items()) satz[k] = v;
  return satz;
}

// Reads a whole save. An unreadable file, one without a known section or failing file queries
// throw; a single broken match does not.
Json read_save(const fs::path& pfad) {
  const Ini ini = _parse_ini(entpacke_ini(pfad));
  // The lenient Base64 takes nearly any text: what decodes to none of the save's sections
  // is no save of the game, and read as a save without runs it would pass for "nothing
  // new". A save that lacks some of them (even [default]) is read with what it has.
  if (std::ranges::none_of(ABSCHNITTE, [&](const char* name) { return ini.find(name) != ini.end(); }))
    throw std::runtime_error(fmt::format("Spielstand {}: kein bekannter Abschnitt", pfad.string()));
  std::vector<std::pair<std::int64_t, std::pair<std::string, std::string>>> eintraege;
  if (const auto it = ini.find("history"); it != ini.end())
    for (const auto& [k, v] : it->second)
      if (const auto n = match_nummer(k)) eintraege.push_back({*n, {k, v}});
  // The map sorts keys as text, which puts match10 before match2; sorting by number restores the
  // order of the matches. Equal numbers, as in match1 and match01, keep their text order.
  std::stable_sort(eintraege.begin(), eintraege.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  Json durchgaenge = Json::array();
  const auto index = itemindex();  // one look at the item list for the whole save
  for (const auto& [nummer, eintrag] : eintraege) {
    // The entry for a broken match has only "quelle" and "fehler", so readers of the list must not
    // expect the other fields in each entry.
    try {
      durchgaenge.push_back(durchgang(eintrag.first, eintrag.second, *index));
    } catch (const std::exception& e) {
      durchgaenge.push_back(Json{{"quelle", eintrag.first}, {"fehler", e.what()}});
    }
  }

  const Json standard = abschnitt_json(ini, "default");
  Json inhalt = Json::object();
  inhalt["pfad"] = fs::absolute(pfad).string();
  inhalt["geaendert"] = mtime_iso(pfad);
  inhalt["groesse"] = static_cast<std::int64_t>(fs::file_size(pfad));
  // The section's values are texts, which zahl turns into numbers, with 0 for a missing key. The
  // language is taken as it is and is null when missing.
  inhalt["wertung"] = zahl(feld(standard, "rating"));
  inhalt["rang"] = zahl(feld(standard, "rank"));
  inhalt["starts"] = zahl(feld(standard, "firstLaunch"));
  inhalt["sprache"] = feld(standard, "language");
  inhalt["einstellungen"] = standard;
  inhalt["perks"] = abschnitt_json(ini, "perks");
  inhalt["begegnungs_pool"] = abschnitt_json(ini, "encounters");
  inhalt["freigeschaltete_typen"] = abschnitt_json(ini, "types");
  inhalt["durchgaenge"] = std::move(durchgaenge);
  return inhalt;
}

// Blocks the calling thread and runs the callback on it until dauer_s has passed or a stop is
// requested; without dauer_s only the stop ends the loop. The state at the start is the baseline
// and is not reported.
void watch_save(const Beobachter& rueckruf, std::optional<std::vector<std::string>> dateien, double intervall_s,
                std::optional<double> dauer_s, std::stop_token halt) {
  // The list is fixed at the start, so a save that turns up later at another path is not noticed.
  // A given but empty list throws just like a search without result.
  const std::vector<std::string> liste = dateien ? *dateien : find_save_files();
  if (liste.empty()) throw std::runtime_error(spielstand_unbrauchbar().value_or("Keine Spielstanddatei gefunden."));
  // Time and size together mark a state, so a rewrite within one time step still shows if the size
  // changed.
  const auto stand = [](const std::string& p) -> std::optional<std::pair<std::int64_t, std::uintmax_t>> {
    std::error_code ec;
    const auto t = mtime_ns(p, ec);
    if (ec) return std::nullopt;
    const auto g = fs::file_size(p, ec);
    if (ec) return std::nullopt;
    return std::pair{t, g};
  };
  std::map<std::string, std::pair<std::int64_t, std::uintmax_t>> zuletzt;
  // A file that is missing at the start gets 0/0, so its first appearance counts as a change.
  for (const auto& p : liste) zuletzt[p] = stand(p).value_or(std::pair<std::int64_t, std::uintmax_t>{0, 0});

  using Uhr = std::chrono::steady_clock;
  const auto intervall = std::chrono::duration_cast<Uhr::duration>(std::chrono::duration<double>(std::max(0.0, intervall_s)));
  const auto start = Uhr::now();
  const auto vorbei = [&] { return dauer_s && Uhr::now() - start >= std::chrono::duration<double>(*dauer_s); };
  while (!vorbei() && !halt.stop_requested()) {
    auto naechster = Uhr::now() + intervall;
    // The pause is cut short at the end of the duration, so a long interval does not outlast it.
    if (dauer_s) naechster = std::min(naechster, start + std::chrono::duration_cast<Uhr::duration>(std::chrono::duration<double>(*dauer_s)));
    // Rounded up, since a remainder below one millisecond would otherwise become a wait of zero
    // and a busy loop.
    const auto pause = std::chrono::ceil<std::chrono::milliseconds>(std::max(naechster - Uhr::now(), Uhr::duration::zero()));
    // Once the duration is over no further look follows: with an interval of 2 and a duration of 5
    // seconds the files are checked at about 2 and 4.
    if (!faeden::warten(halt, pause) || vorbei()) break;
    for (const auto& p : liste) {
      const auto jetzt = stand(p);
      // A file that cannot be queried keeps its last known state and is compared again in the next
      // round.
      if (!jetzt || *jetzt == zuletzt[p]) continue;
      // Stored before reading, so a save that fails to read is reported once and not again until
      // it changes.
      zuletzt[p] = *jetzt;
      // Exceptions from the callback land here as well and are printed as read errors; the watch
      // goes on.
      try {
        rueckruf(p, read_save(p));
      } catch (const std::exception& e) {
        std::cout << "[watch_save] Lesefehler bei " << p << ": " << e.what() << std::endl;
      }
    }
  }
}

}  // namespace qv::savefile
