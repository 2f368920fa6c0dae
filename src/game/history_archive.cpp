#include "game/history_archive.hpp"

#include "game/archiv_ursache.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_set>

#include <fmt/format.h>

#include "foundation/ablage.hpp"
#include "foundation/faeden.hpp"
#include "foundation/formatierung.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/helfer.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/json_schnell.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pfadumschrift.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/speicher.hpp"
#include "foundation/zeit.hpp"
#include "foundation/systemgrund.hpp"
#include "game/codex.hpp"
#include "game/savefile.hpp"
#include "game/spielversion.hpp"

namespace qv::history_archive {
namespace {

constexpr const char* DATEINAME = "verlauf.json";
// The name of every copy of an unreadable archive set aside: "verlauf.defekt-<seconds>-<pid>.json".
constexpr std::string_view BEISEITE_VORSILBE = "verlauf.defekt-";

std::atomic<std::int64_t> g_beratung{0};
std::atomic<std::int64_t> g_lesevorgaenge{0};
// Read, merge and write of one sync must not interleave with another sync of this process.
std::mutex g_sync;

// What identifies the file a snapshot was read from: a replaced file (an atomic rename)
// has another inode, an edited one another time or size.
struct Dateimarke {
  fs::path pfad;
  bool da = false;
  dev_t geraet = 0;
  ino_t knoten = 0;
  off_t groesse = 0;
  std::int64_t zeit_ns = 0;
  bool operator==(const Dateimarke&) const = default;
};

Dateimarke marke_von(const fs::path& p) {
  Dateimarke m;
  m.pfad = p;
  struct stat st{};
  if (::stat(p.c_str(), &st) != 0) return m;
  m.da = true;
  m.geraet = st.st_dev;
  m.knoten = st.st_ino;
  m.groesse = st.st_size;
  m.zeit_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return m;
}

std::mutex g_stand_sperre;
Stand g_stand;  // guarded by g_stand_sperre, as is g_stand_marke
Dateimarke g_stand_marke;

// Values as Python's str() writes them: the fingerprint and the sort keys were defined that way.
using json_io::py_text;

// A field as text: absent gives the empty text.
std::string feldtext(const Json& objekt, const char* k) {
  if (!objekt.is_object()) return "";
  const auto it = objekt.find(k);
  return it == objekt.end() ? "" : py_text(*it);
}

// Truth as the archive's fingerprints were made with it: an empty text counts as true here
// (unlike Python's), and archived ids depend on it, so it stays.
bool wahr(const Json& w) {
  switch (w.type()) {
    case Json::value_t::null: return false;
    case Json::value_t::boolean: return w.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return w.get<double>() != 0;
    case Json::value_t::string:
    case Json::value_t::array:
    case Json::value_t::object: return !w.empty();
    default: return false;
  }
}

Json feld(const Json& objekt, const char* k) {
  if (!objekt.is_object()) return nullptr;
  const auto it = objekt.find(k);
  return it == objekt.end() ? Json(nullptr) : *it;
}

Json leeres_archiv() {
  Json a = Json::object();
  a["version"] = VERSION;
  a["durchgaenge"] = Json::array();
  a["erste_sicherung"] = nullptr;
  a["letzte_sicherung"] = nullptr;
  return a;
}

struct Leseergebnis {
  std::optional<std::string> text;
  int fehler = 0;
};

Leseergebnis einmal_lesen(const fs::path& p) {
  ++g_lesevorgaenge;
  // With room for the fast parser's padding after the text: parsed in place, no copy on the way.
  auto inhalt = speicher::lesen_mit_fehler(p, json_schnell::SPIELRAUM);
  if (!inhalt) return {std::nullopt, inhalt.error()};
  return {std::move(*inhalt), 0};
}

// The warning it printed; empty when the file could not be moved.
std::string beiseitelegen(const fs::path& p, const std::string& grund) {
  // A self-check's copy of the user's archive keeps its damage: each check reads the file
  // as the user's is, and no line names a file that goes with the copy. Said once per file.
  if (const std::string nutzer = pfadumschrift::fuer_nutzer(p.string()); nutzer != p.string()) {
    const std::string warnung =
        fmt::format("Archiv {} ist unlesbar ({}) - als leer gelesen, die Datei bleibt unveraendert", nutzer, grund);
    static std::mutex sperre;
    static std::set<std::string> gesagt;
    std::lock_guard l(sperre);
    if (gesagt.insert(warnung).second) std::cout << "WARNUNG: " << warnung << std::endl;
    return warnung;
  }
  const std::string stamm =
      fmt::format("{}{}-{}", BEISEITE_VORSILBE, static_cast<std::int64_t>(zeit::sekunden_seit_1970()), ::getpid());
  // Never over an earlier copy of the same second: it may hold runs no other file has.
  std::string name;
  for (int n = 1; name.empty() && n <= 100; ++n) {
    const std::string versuch = n == 1 ? stamm + ".json" : fmt::format("{}-{}.json", stamm, n);
    if (::renameat2(AT_FDCWD, p.c_str(), AT_FDCWD, (p.parent_path() / versuch).c_str(), RENAME_NOREPLACE) == 0)
      name = versuch;
    else if (errno != EEXIST) return {};
  }
  if (name.empty()) return {};
  const std::string warnung = fmt::format("Archiv war unlesbar ({}), beiseitegelegt als {}", grund, name);
  std::cout << "WARNUNG: " << warnung << std::endl;
  ablage::melden({.datei = DATEINAME, .art = ablage::Art::BEISEITEGELEGT, .kopie = name});
  return warnung;
}

bool ohne_inhalt(const Json& lauf) {
  const Json turm = feld(lauf, "turm");
  const Json tag = feld(lauf, "tag");
  const bool turm_leer = !turm.is_array() || turm.empty();
  const bool tag_leer = tag.is_null() || (tag.is_number() && tag.get<double>() == 0);
  return turm_leer && tag_leer;
}

std::string code_punkte_kuerzen(const std::string& s, std::size_t n) {
  std::size_t punkte = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && punkte++ == n) return s.substr(0, i);
  }
  return s;
}

// One cell of the console's run table, padded to its width.
struct Zelle {
  std::string text;
  int breite = 0;
  bool rechts = false;
};

// The cells side by side, always at least a blank apart: a value wider than its column
// pushes the rest of the line on instead of running into its neighbour.
std::string tabellenzeile(std::initializer_list<Zelle> zellen) {
  std::string aus;
  for (const auto& z : zellen) {
    const std::string zelle = z.rechts ? fmt::format("{:>{}}", z.text, z.breite) : fmt::format("{:<{}}", z.text, z.breite);
    if (!aus.empty() && !zelle.empty() && aus.back() != ' ' && zelle.front() != ' ') aus += ' ';
    aus += zelle;
  }
  return aus;
}

// A stored figure that must be whole (a day, life points) as the views show it: "–" for
// one that is missing or beyond any whole number.
std::string ganz_text(const Json& wert) { return app_theme::zahl_konsole(ganze_zahl(wert) ? wert : Json()); }

// The new text is about as long as the file it replaces: one allocation instead of many.
std::string archivtext(const Json& archiv) {
  std::error_code ec;
  const auto bisher = fs::file_size(archivpfad(), ec);
  return json_io::text(archiv, 2, ec ? 0 : bisher + bisher / 16 + 65536);
}

void text_schreiben(const std::string& text) {
  const fs::path p = archivpfad();
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  if (auto ok = speicher::schreiben(p, text, speicher::GETEILTER_SPEICHER); !ok) throw std::runtime_error(ok.error());
}

// ---------------------------------------------------------------------------
// The archive read piece by piece, for the sync and the summary. The file is held once
// as text; the runs are byte ranges of it, each parsed when it is looked at, so that no
// tree of tens of thousands of runs is built and the new file is written as it is made.

struct Lauf {
  std::size_t von = 0, bis = 0;  // the run's bytes in the text
  std::optional<std::string> id;
  // The fingerprint of a run without a text "_id": what a copy of it set aside is known by.
  std::optional<std::string> abdruck;
  std::pair<std::string, std::string> schluessel;  // (datum, _gesichert) as the sort compares them
  bool sieg = false;
};

struct Gerippe {
  std::string text;
  // The top-level fields in their order; the run list's place holds null.
  std::vector<std::pair<std::string, Json>> felder;
  std::vector<Lauf> laeufe;
  // The runs of a list a repeated "durchgaenge" hides: checked like the others, never kept.
  std::vector<Lauf> verdeckt;
  // The runs' values, when the reader asked for them.
  std::vector<Json> werte;
  bool liste = false;  // "durchgaenge" was a list
  bool ueberlauf = false;  // numbers beyond a double were read as null: the file's text differs
  int doppelt = 0;  // runs whose "_id" an earlier run holds: merged into that one
};

class Formfehler : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool ist_leerraum(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

std::size_t leerraum(const std::string& t, std::size_t i) {
  while (i < t.size() && ist_leerraum(t[i])) ++i;
  return i;
}

void erwarten(const std::string& t, std::size_t i, char c) {
  if (i >= t.size() || t[i] != c)
    throw Formfehler(fmt::format("'{}' erwartet bei Byte {}", c, i));
}

// One past the end of the value that starts at i; bracket pairs and nesting depth are
// only counted here, the value itself is checked when it is parsed.
std::size_t wert_ende(const std::string& t, std::size_t i, int tiefe) {
  if (i >= t.size()) throw Formfehler("Text endet mitten im Wert");
  const auto text_ende = [&](std::size_t k) {
    for (++k; k < t.size(); ++k) {
      if (t[k] == '\\') ++k;
      else if (t[k] == '"') return k + 1;
    }
    throw Formfehler("Zeichenkette ohne Ende");
  };
  if (t[i] == '"') return text_ende(i);
  if (t[i] != '{' && t[i] != '[') {
    std::size_t k = i;
    while (k < t.size() && !ist_leerraum(t[k]) && t[k] != ',' && t[k] != '}' && t[k] != ']') ++k;
    if (k == i) throw Formfehler(fmt::format("Wert erwartet bei Byte {}", i));
    return k;
  }
  // The same count, many bytes at a time; byte by byte only to word what went wrong.
  if (const auto ende = json_schnell::klammer_ende(t, i, tiefe, json_io::MAX_TIEFE)) return *ende;
  int offen = 0;
  for (std::size_t k = i; k < t.size(); ++k) {
    const char c = t[k];
    if (c == '"') {
      k = text_ende(k) - 1;
    } else if (c == '{' || c == '[') {
      if (tiefe + ++offen > json_io::MAX_TIEFE)
        throw Formfehler(fmt::format("Verschachtelung tiefer als {} Ebenen", json_io::MAX_TIEFE));
    } else if ((c == '}' || c == ']') && --offen == 0) {
      return k + 1;
    }
  }
  throw Formfehler("Text endet mitten im Wert");
}

std::string schluesseltext(const std::optional<Json>& w) { return !w || w->is_null() ? std::string() : py_text(*w); }

// The runs a repeated "durchgaenge" hides, checked as the whole parse checks them.
void verdeckte_pruefen(const Gerippe& g) {
  json_schnell::Stueckleser leser;
  for (const Lauf& l : g.verdeckt)
    if (auto ok = leser.lesen(std::string_view(g.text).substr(l.von, l.bis - l.von)); !ok) throw Formfehler(ok.error());
}

// Every run parsed (which checks it) and its few fields taken, in two halves on two
// threads. The first broken run decides the error.
void laeufe_lesen(Gerippe& g) {
  const std::size_t n = g.laeufe.size();
  const auto haelfte = [&](std::size_t von, std::size_t bis) -> std::optional<std::string> {
    json_schnell::Stueckleser leser;
    for (std::size_t i = von; i < bis; ++i) {
      Lauf& l = g.laeufe[i];
      if (auto ok = leser.lesen(std::string_view(g.text).substr(l.von, l.bis - l.von)); !ok) return ok.error();
      if (const auto id = leser.feld("_id"); id && id->is_string()) l.id = id->get<std::string>();
      else l.abdruck = fingerabdruck(leser.wert());
      l.schluessel = {schluesseltext(leser.feld("datum")), schluesseltext(leser.feld("_gesichert"))};
      const auto ergebnis = leser.feld("ergebnis");
      l.sieg = ergebnis && *ergebnis == "sieg";
    }
    return std::nullopt;
  };
  std::optional<std::string> fehler_erste, fehler_zweite;
  if (n >= 512)
    faeden::nebeneinander(
        "quarn-archiv-lesen", [&] { fehler_erste = haelfte(0, n / 2); }, [&] { fehler_zweite = haelfte(n / 2, n); });
  else
    fehler_erste = haelfte(0, n);
  if (fehler_erste) throw Formfehler(*fehler_erste);
  if (fehler_zweite) throw Formfehler(*fehler_zweite);
  verdeckte_pruefen(g);
}

// Every run's value: each parsed on its own while its bytes are in the cache, two threads
// sharing the list, instead of one parse of the whole file whose buffers are several times
// its size. A run the fast parser refuses goes through the general one, as laeufe_lesen does.
void laeufe_werte(Gerippe& g) {
  std::vector<json_schnell::Stueck> stuecke;
  stuecke.reserve(g.laeufe.size());
  for (const auto& l : g.laeufe) stuecke.emplace_back(l.von, l.bis);
  // Runs stand two levels deep in the file (the cap counts the same way for a slice as for the file).
  if (auto werte = json_schnell::stuecke_werte(g.text, stuecke, json_io::MAX_TIEFE - 2)) {
    g.werte = std::move(*werte);
  } else {
    g.werte.clear();
    g.werte.reserve(g.laeufe.size());
    json_schnell::Stueckleser leser;
    for (const auto& [von, bis] : stuecke) {
      if (auto ok = leser.lesen(std::string_view(g.text).substr(von, bis - von)); !ok) throw Formfehler(ok.error());
      g.werte.push_back(leser.wert());
    }
  }
  verdeckte_pruefen(g);
}

// Moves the runs of a list a repeated key replaces to those only checked.
void verdecken(Gerippe& g) {
  g.verdeckt.insert(g.verdeckt.end(), g.laeufe.begin(), g.laeufe.end());
  g.laeufe.clear();
}

// The top level and the run list's bounds by hand, every value but the runs through the
// parser; the runs are parsed by the caller.
void gliedern(Gerippe& g) {
  const std::string& t = g.text;
  json_schnell::Stueckleser leser;
  const auto parsen = [&](std::size_t von, std::size_t bis) {
    if (auto ok = leser.lesen(std::string_view(t).substr(von, bis - von)); !ok) throw Formfehler(ok.error());
  };
  std::size_t i = leerraum(t, 0);
  erwarten(t, i, '{');
  i = leerraum(t, i + 1);
  bool erst = true;
  while (!(i < t.size() && t[i] == '}' && erst)) {
    erwarten(t, i, '"');
    const std::size_t schluessel_ende = wert_ende(t, i, 1);
    parsen(i, schluessel_ende);
    const std::string name = leser.wert().get<std::string>();
    i = leerraum(t, schluessel_ende);
    erwarten(t, i, ':');
    i = leerraum(t, i + 1);
    const auto platz = std::find_if(g.felder.begin(), g.felder.end(), [&](const auto& f) { return f.first == name; });
    Json& ziel = platz != g.felder.end() ? platz->second : g.felder.emplace_back(name, nullptr).second;
    if (name == "durchgaenge" && i < t.size() && t[i] == '[') {
      // A repeated key keeps its first place and its last value.
      ziel = nullptr;
      verdecken(g);
      g.liste = true;
      i = leerraum(t, i + 1);
      bool erster_lauf = true;
      while (!(i < t.size() && t[i] == ']' && erster_lauf)) {
        Lauf l;
        l.von = i;
        l.bis = wert_ende(t, i, 2);
        g.laeufe.push_back(std::move(l));
        i = leerraum(t, g.laeufe.back().bis);
        if (i < t.size() && t[i] == ',') {
          i = leerraum(t, i + 1);
          erster_lauf = false;
          continue;
        }
        erwarten(t, i, ']');
        break;
      }
      i = leerraum(t, i + 1);
    } else {
      const std::size_t ende = wert_ende(t, i, 1);
      parsen(i, ende);
      ziel = leser.wert();
      if (name == "durchgaenge") {
        verdecken(g);
        g.liste = false;
      }
      i = leerraum(t, ende);
    }
    if (i < t.size() && t[i] == ',') {
      i = leerraum(t, i + 1);
      erst = false;
      continue;
    }
    erwarten(t, i, '}');
    break;
  }
  if (leerraum(t, i + 1) != t.size()) throw Formfehler(fmt::format("Weiterer Text nach dem Ende bei Byte {}", i + 1));
}

// The top level and the run list by hand, every value through the parser: the same
// verdict on the file as parsing it whole, without its tree. `werte`: the runs' values too.
// g.text holds the text; after a Formfehler it holds it as it came.
void gerippe_lesen(Gerippe& g, bool werte) {
  const auto lesen = [&] {
    gliedern(g);
    if (werte) laeufe_werte(g);
    else laeufe_lesen(g);
  };
  try {
    lesen();
  } catch (const Formfehler&) {
    // One number beyond a double (a "tag" of 1e400) is one missing value, not a damaged
    // archive: read as null, the run and every other one stay.
    auto ersetzt = json_schnell::ueberlauf_als_null(g.text);
    if (!ersetzt) throw;
    std::string original = std::move(g.text);
    g = Gerippe{};
    g.text = std::move(*ersetzt);
    g.ueberlauf = true;
    try {
      lesen();
    } catch (const Formfehler&) {
      g = Gerippe{};
      g.text = std::move(original);
      throw;
    }
  }
}

std::vector<std::pair<std::string, Json>>::iterator oben(Gerippe& g, const char* name) {
  return std::find_if(g.felder.begin(), g.felder.end(), [&](const auto& f) { return f.first == name; });
}

Gerippe leeres_gerippe() {
  Gerippe g;
  const Json leer = leeres_archiv();
  for (const auto& [name, wert] : leer.items()) g.felder.emplace_back(name, name == "durchgaenge" ? Json() : wert);
  g.liste = true;
  return g;
}

// The file's text by the strict read's rules: nothing for a missing file; ArchivGesperrt
// when every attempt failed; std::runtime_error for bytes that are no UTF-8.
std::optional<std::string> text_streng_lesen() {
  const fs::path p = archivpfad();
  std::error_code ec;
  if (!fs::exists(p, ec) && !ec) return std::nullopt;

  std::optional<std::string> text;
  std::string letzter_fehler;
  for (int versuch = 1; versuch <= LESE_VERSUCHE && !text; ++versuch) {
    auto ergebnis = einmal_lesen(p);
    if (ergebnis.text) {
      text = std::move(ergebnis.text);
      break;
    }
    if (ergebnis.fehler == ENOENT && !fs::exists(p, ec)) return std::nullopt;
    letzter_fehler = systemgrund::text(ergebnis.fehler);
    if (versuch < LESE_VERSUCHE)
      std::this_thread::sleep_for(std::chrono::duration<double>(LESE_PAUSE_S * versuch));
  }
  if (!text)
    throw ArchivGesperrt(fmt::format("Archiv {} liess sich nach {} Anlaeufen nicht lesen ({}). Es wurde NICHT angetastet.",
                                     p.string(), LESE_VERSUCHE, letzter_fehler));
  // As every reader of the file takes it: an editor's byte-order mark is no part of it.
  if (text->starts_with(json_io::BOM)) text->erase(0, json_io::BOM.size());
  if (!json_schnell::ist_utf8(*text))
    throw std::runtime_error(fmt::format("Archiv {} ist kein gueltiges UTF-8 (Byte {}) - nicht angetastet", p.string(),
                                         json_io::utf8_fehler(*text).value_or(0) + 1));
  return text;
}

// The runs every reader counts, by eigener_lauf's rule, on the pieces: a record that is no
// object stops the read; a repeated run leaves the list (and its value, when the runs' values
// were read). Without the values a run's "_id" is in its Lauf already.
void nur_laeufe(Gerippe& g, const fs::path& datei) {
  std::unordered_set<std::string> ids;
  json_schnell::Stueckleser leser;
  const bool mit_werten = !g.werte.empty();
  std::size_t behalten = 0;
  for (std::size_t i = 0; i < g.laeufe.size(); ++i) {
    Lauf& l = g.laeufe[i];
    bool eigen = false;
    if (mit_werten) {
      eigen = eigener_lauf(g.werte[i], i + 1, ids, datei);
    } else if (g.text[l.von] == '{') {
      eigen = !l.id || l.id->empty() || ids.insert(*l.id).second;
    } else {
      (void)leser.lesen(std::string_view(g.text).substr(l.von, l.bis - l.von));
      eigen = eigener_lauf(leser.wert(), i + 1, ids, datei);  // throws: it is no object
    }
    if (!eigen) {
      ++g.doppelt;
      continue;
    }
    if (behalten != i) {
      g.laeufe[behalten] = std::move(l);
      if (mit_werten) g.werte[behalten] = std::move(g.werte[i]);
    }
    ++behalten;
  }
  g.laeufe.resize(behalten);
  if (mit_werten) g.werte.resize(behalten);
}

// Why a text is no archive, in the words every source reader uses (empty, NUL bytes, cut
// after so many bytes, no object); the reader's own words where those find nothing.
std::string grund_ohne_archiv(const std::string& text, const std::string& leser) {
  if (auto grund = json_io::text_mangel(text)) return *grund;
  const auto j = json_schnell::json_aus_text(text);
  if (!j) return j.error();
  if (!j->is_object()) return "oberste Ebene ist kein Objekt";
  return leser;
}

// The strict read in pieces, the one verdict for every reader: nothing for a missing file, or
// one moved aside as unreadable (`beiseite` gets the warning then). `werte`: the runs' values too.
// `liegen_lassen`: an unreadable file stays where it is, and the read throws std::runtime_error
// with the reason.
std::optional<Gerippe> streng_lesen(bool werte = false, std::string* beiseite = nullptr, bool liegen_lassen = false) {
  const fs::path p = archivpfad();
  auto text = text_streng_lesen();
  if (!text) return std::nullopt;
  Gerippe g;
  g.text = std::move(*text);
  try {
    gerippe_lesen(g, werte);
  } catch (const Formfehler& e) {
    if (liegen_lassen) throw std::runtime_error(grund_ohne_archiv(g.text, e.what()));
    const std::string warnung = beiseitelegen(p, grund_ohne_archiv(g.text, e.what()));
    if (beiseite) *beiseite = warnung;
    return std::nullopt;
  }
  if (oben(g, "durchgaenge") == g.felder.end()) {
    g.felder.emplace_back("durchgaenge", nullptr);
    g.liste = true;
  }
  // A run list of another kind is no empty archive: writing over it would lose it.
  if (!g.liste) throw std::runtime_error(fmt::format("Archiv {}: durchgaenge ist keine Liste", p.string()));
  nur_laeufe(g, p);
  return g;
}

// The runs of a text that can still be read one by one, for a copy set aside as unreadable:
// the run list is walked as far as its brackets hold (a file cut short keeps every run before
// the cut), and every run that parses as an object is taken, whatever else is broken.
std::vector<Json> bergen(const std::string& roh) {
  const std::string t(json_io::ohne_bom(roh));
  std::vector<Json> laeufe;
  json_schnell::Stueckleser leser;
  const auto lauf_nehmen = [&](std::size_t von, std::size_t bis) {
    const std::string_view stueck = std::string_view(t).substr(von, bis - von);
    bool gut = leser.lesen(stueck).has_value();
    if (!gut)
      if (const auto ersetzt = json_schnell::ueberlauf_als_null(stueck)) gut = leser.lesen(*ersetzt).has_value();
    if (!gut) return;
    if (Json w = leser.wert(); w.is_object()) laeufe.push_back(std::move(w));
  };
  try {
    std::size_t i = leerraum(t, 0);
    erwarten(t, i, '{');
    i = leerraum(t, i + 1);
    while (i < t.size() && t[i] == '"') {
      const std::size_t schluessel_ende = wert_ende(t, i, 1);
      if (!leser.lesen(std::string_view(t).substr(i, schluessel_ende - i))) break;
      const bool runs = leser.wert() == "durchgaenge";
      i = leerraum(t, schluessel_ende);
      erwarten(t, i, ':');
      i = leerraum(t, i + 1);
      if (runs && i < t.size() && t[i] == '[') {
        for (i = leerraum(t, i + 1); i < t.size() && t[i] != ']';) {
          const std::size_t ende = wert_ende(t, i, 2);
          lauf_nehmen(i, ende);
          i = leerraum(t, ende);
          if (i >= t.size() || t[i] != ',') break;
          i = leerraum(t, i + 1);
        }
        erwarten(t, i, ']');
        i = leerraum(t, i + 1);
      } else {
        i = leerraum(t, wert_ende(t, i, 1));
      }
      if (i >= t.size() || t[i] != ',') break;
      i = leerraum(t, i + 1);
    }
  } catch (const Formfehler&) {
    // Where the brackets end, the walk ends: what it found stays.
  }
  return laeufe;
}

// A run's place in the synced archive: the index among the archived runs or the new ones.
struct Platz {
  const std::pair<std::string, std::string>* schluessel;
  std::size_t index;
  bool neu;
};

Stand stand_aus(Json archiv, std::string beiseitegelegt) {
  auto stand = std::make_shared<Archivstand>();
  stand->beiseitegelegt = std::move(beiseitegelegt);
  stand->erste_sicherung = feld(archiv, "erste_sicherung");
  stand->letzte_sicherung = feld(archiv, "letzte_sicherung");
  auto& liste = archiv["durchgaenge"].get_ref<Json::array_t&>();
  stand->laeufe.reserve(liste.size());
  for (auto& satz : liste) stand->laeufe.push_back(std::make_shared<const Archivlauf>(Archivlauf::aus(std::move(satz))));
  return stand;
}

// The snapshot of the runs a read found, each made from its piece: for a sync whose write
// failed and that had no snapshot of the file it read.
Stand stand_aus_stuecken(const Gerippe& g) {
  auto stand = std::make_shared<Archivstand>();
  json_schnell::Stueckleser leser;
  stand->laeufe.reserve(g.laeufe.size());
  for (const auto& l : g.laeufe) {
    if (auto gut = leser.lesen(std::string_view(g.text).substr(l.von, l.bis - l.von)); !gut)
      throw std::runtime_error(gut.error());  // read a moment ago: not to happen
    stand->laeufe.push_back(std::make_shared<const Archivlauf>(Archivlauf::aus(leser.wert())));
  }
  return stand;
}

// After a sync's write, or its failed one: the runs in their new order, the archived ones taken
// from the snapshot of the file the sync read (nothing when there was none: the next fetch reads the file).
void stand_ersetzen(const Archivstand* vorher, const std::vector<Platz>& reihe, std::vector<Json>& neue,
                    const Json& erste_sicherung, const Json& letzte_sicherung) {
  const Dateimarke marke = marke_von(archivpfad());
  Stand neu;
  if (vorher) {
    auto stand = std::make_shared<Archivstand>();
    stand->erste_sicherung = erste_sicherung;
    stand->letzte_sicherung = letzte_sicherung;
    stand->laeufe.reserve(reihe.size());
    for (const auto& p : reihe)
      stand->laeufe.push_back(p.neu ? std::make_shared<const Archivlauf>(Archivlauf::aus(std::move(neue[p.index])))
                                    : vorher->laeufe[p.index]);
    neu = std::move(stand);
  }
  std::lock_guard s(g_stand_sperre);
  g_stand = std::move(neu);
  g_stand_marke = g_stand ? marke : Dateimarke{};
}

// Copies set aside whose every run the archive held after a sync: their stand then and what
// their runs are known by (guarded by g_sync). Read again only once they change or the
// archive lacks one of those runs.
struct Eingeholt {
  speicher::Dateistand stand;
  std::vector<std::string> kennungen;
};
std::map<std::string, Eingeholt> g_eingeholt;

// What a copy set aside is known by: its "_id", else its fingerprint.
std::string kennung(const Json& lauf) {
  const Json& id = json_io::feld(lauf, "_id");
  return id.is_string() ? id.get<std::string>() : fingerabdruck(lauf);
}

struct Zurueckgeholt {
  std::vector<Json> laeufe;  // in the copies' order, each once
  std::vector<std::pair<std::string, Eingeholt>> kopien;  // every copy read
};

// The runs of every copy set aside in the archive's folder that `bekannt` lacks (their ids join
// it): a copy an earlier version set aside although it reads now, or the runs before the
// damage of one that doesn't.
Zurueckgeholt zurueckholen(std::unordered_set<std::string>& bekannt, bool verbose) {
  Zurueckgeholt z;
  std::vector<fs::path> kopien;
  std::error_code ec;
  for (fs::directory_iterator it(archivpfad().parent_path(), ec), ende; !ec && it != ende; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(BEISEITE_VORSILBE) && name.ends_with(".json")) kopien.push_back(it->path());
  }
  std::sort(kopien.begin(), kopien.end());
  for (const auto& kopie : kopien) {
    const std::string name = kopie.filename().string();
    const auto stand = speicher::dateistand(kopie);
    if (!stand) continue;
    if (const auto it = g_eingeholt.find(name);
        it != g_eingeholt.end() && it->second.stand == *stand &&
        std::ranges::all_of(it->second.kennungen, [&](const std::string& k) { return bekannt.contains(k); }))
      continue;
    const auto text = speicher::lesen(kopie);
    if (!text) continue;
    Eingeholt eingeholt{*stand, {}};
    int n = 0;
    for (auto& lauf : bergen(*text)) {
      eingeholt.kennungen.push_back(kennung(lauf));
      if (bekannt.insert(eingeholt.kennungen.back()).second) {
        z.laeufe.push_back(std::move(lauf));
        ++n;
      }
    }
    if (n > 0 && verbose) std::cout << fmt::format("HINWEIS: {} Durchgaenge aus {} zurueck ins Archiv geholt", n, name) << std::endl;
    z.kopien.emplace_back(name, std::move(eingeholt));
  }
  return z;
}

volatile std::sig_atomic_t g_abbruch = 0;
extern "C" void bei_strg_c(int) { g_abbruch = 1; }

}  // namespace

void to_json(Json& j, const Sicherungsbilanz& b) {
  j = Json::object();
  j["gelesen"] = b.gelesen;
  j["neu"] = b.neu;
  j["bekannt"] = b.bekannt;
  j["gesamt"] = b.gesamt;
  j["fehler"] = helfer::als_json(b.fehler);
  if (b.uebersprungen > 0) j["uebersprungen"] = b.uebersprungen;
  if (b.zurueckgeholt > 0) j["zurueckgeholt"] = b.zurueckgeholt;
  if (b.ungesichert > 0) j["ungesichert"] = b.ungesichert;
}

fs::path archivpfad() { return pfade::daten_dir() / DATEINAME; }

bool eigener_lauf(const Json& satz, std::size_t platz, std::unordered_set<std::string>& ids, const fs::path& datei) {
  if (!satz.is_object())
    throw std::runtime_error(quelldatei::benennen(
        datei, fmt::format("Durchgang {} ist kein Objekt, sondern {} - nicht angetastet", platz, quelldatei::art_von(satz))));
  const Json& id = json_io::feld(satz, "_id");
  return !id.is_string() || id.get_ref<const std::string&>().empty() || ids.insert(id.get<std::string>()).second;
}

std::string fingerabdruck(const Json& lauf) {
  std::vector<std::string> turm;
  const Json t = feld(lauf, "turm");
  if (t.is_array()) {
    for (const auto& item : t) {
      const Json objekt = feld(item, "objekt");
      const Json slug = feld(item, "slug");
      const std::string name = wahr(objekt) ? py_text(objekt) : wahr(slug) ? py_text(slug) : "?";
      turm.push_back(name + ":" + feldtext(item, "platz"));
    }
  }
  std::sort(turm.begin(), turm.end());
  std::string text = feldtext(lauf, "datum");
  for (const char* k : {"ergebnis", "tag", "max_lp", "trophaeen", "leben", "gold"}) text += "|" + feldtext(lauf, k);
  for (const auto& s : turm) text += "|" + s;
  return pruefsummen::sha1_hex(text).substr(0, 16);
}

namespace {
// The strict read as values; `beiseite` gets the warning when it set a damaged file aside.
// Without it a damaged file stays where it is and the read throws std::runtime_error with
// the reason.
Json archiv_lesen(std::string* beiseite) {
  auto g = streng_lesen(true, beiseite, !beiseite);
  if (!g) return leeres_archiv();
  std::string().swap(g->text);
  // Room for every field up front: a growing ordered map copies its values, the run list with them.
  Json archiv = Json::object();
  auto& felder = archiv.get_ref<Json::object_t&>();
  felder.reserve(g->felder.size());
  for (auto& [name, wert] : g->felder) {
    if (name != "durchgaenge") {
      felder.emplace(name, std::move(wert));
      continue;
    }
    Json liste = Json::array();
    liste.get_ref<Json::array_t&>() = std::move(g->werte);
    felder.emplace(name, std::move(liste));
  }
  return archiv;
}
}  // namespace

Json lade_archiv() {
  std::string beiseite;
  return archiv_lesen(&beiseite);
}

void speichere_archiv(const Json& archiv) {
  auto sperre = speicher::sperren(archivpfad());
  if (!sperre) throw std::runtime_error(sperre.error().text);
  text_schreiben(archivtext(archiv));
}

std::string zusammenfassung(const Sicherungsbilanz& b) {
  std::string s = fmt::format("{} im Spielstand, {} neu gesichert, {} schon bekannt -> {} im Archiv", b.gelesen, b.neu,
                              b.bekannt, b.gesamt);
  if (b.uebersprungen > 0)
    s += fmt::format(", {} DEFEKT UEBERSPRUNGEN (Spielstand prufen - Kodierung geaendert?)", b.uebersprungen);
  if (b.zurueckgeholt > 0) s += fmt::format(", {} aus beiseitegelegten Kopien zurueckgeholt", b.zurueckgeholt);
  return s;
}

namespace {
// The runs' towers are named through the item list, and the archive keeps what it takes
// for good: a damaged list, or one that lost most of the items the compendium's pack pages
// name, would archive them under the game's object names in place of their slugs, in the
// towers and in the build signature. A run with an item a sound list lacks (a game newer
// than the list) is archived as it is. Without a compendium naming items, a missing list
// leaves the towers the game's object names, as the decoder has it.
std::optional<std::string> itemliste_unbrauchbar() {
  const fs::path datei = itemliste::standardpfad();
  std::error_code ec;
  const bool da = fs::exists(fs::symlink_status(datei, ec));
  Json items = Json::array();
  if (da) {
    auto gelesen = itemliste::fuer_schreiber(datei);
    if (!gelesen) return gelesen.error();
    items = std::move(*gelesen);
  }
  std::set<std::string> genannt;
  for (const auto& paket : codex::gemeinsam()->alle("paket"))
    genannt.insert(paket.eintrag->extra.items.begin(), paket.eintrag->extra.items.end());
  genannt.erase("");
  if (!da && !genannt.empty()) return quelldatei::benennen(datei, "fehlt");
  return itemliste::genannte_fehlen(datei, items, genannt,
                                    fmt::format("die Paketseiten des Kompendiums {}", codex::KOMPENDIUMSDATEI));
}

// A build signature names the tower by its slugs: an object the item list does not know
// (a damaged or shrunk list, or a game newer than it) has none, and a signature of object
// names would group the run under a build no other run shares. Such a run keeps no
// signature; its objects join `unbekannt`.
bool ohne_slug(const Json& turm, std::set<std::string>& unbekannt) {
  bool fehlt = false;
  if (!turm.is_array()) return false;
  for (const auto& item : turm) {
    const Json objekt = feld(item, "objekt");
    const Json slug = feld(item, "slug");
    if (!objekt.is_string() || (slug.is_string() && !slug.get_ref<const std::string&>().empty())) continue;
    unbekannt.insert(objekt.get<std::string>());
    fehlt = true;
  }
  return fehlt;
}
}  // namespace

Sicherungsbilanz sichere(bool verbose) {
  std::lock_guard sperre(g_sync);
  Sicherungsbilanz b;
  const auto melden = [&](const std::string& text, const char* praefix = "") {
    b.fehler = text;
    if (verbose) std::cout << praefix << text << std::endl;
    return b;
  };

  const auto dateien = savefile::find_save_files();
  if (dateien.empty()) {
    // A save place holding something unreadable (a broken link, a folder) is a failure; none at all is not.
    const auto unbrauchbar = savefile::spielstand_unbrauchbar();
    b.ohne_spielstand = !unbrauchbar;
    return melden(unbrauchbar.value_or("keine Spielstanddatei gefunden"));
  }
  if (const auto grund = itemliste_unbrauchbar()) return melden("Spielstand nicht gesichert: " + *grund);
  Json inhalt;
  try {
    inhalt = savefile::read_save(dateien.front());
  } catch (const std::exception& e) {
    return melden(std::string("Spielstand nicht lesbar: ") + e.what());
  }
  // One writer at a time, across processes: no other sync writes between this read and this write.
  const fs::path p = archivpfad();
  const auto archivsperre = speicher::sperren(p);
  if (!archivsperre) {
    ablage::melden({.datei = DATEINAME, .art = ablage::Art::NICHT_GESCHRIEBEN, .kopie = {},
                    .fehlernummer = archivsperre.error().fehlernummer, .pfad = p});
    b.schreibfehler_gemeldet = true;
    return melden(archivsperre.error().text);
  }
  // The snapshot of the very file about to be read takes the new runs without a read of its own.
  Stand vorher;
  {
    const Dateimarke jetzt_da = marke_von(p);
    std::lock_guard s(g_stand_sperre);
    if (g_stand && g_stand_marke == jetzt_da) vorher = g_stand;
  }
  std::optional<Gerippe> gelesen;
  try {
    gelesen = streng_lesen();
  } catch (const ArchivGesperrt& e) {
    return melden(e.what());
  }
  Gerippe g = gelesen ? std::move(*gelesen) : leeres_gerippe();
  if (verbose && g.doppelt > 0)
    std::cout << fmt::format("HINWEIS: {}: {} doppelte Durchgaenge zusammengefuehrt", p.string(), g.doppelt)
              << std::endl;

  if (g.laeufe.empty()) {
    std::error_code ec;
    const auto groesse = fs::file_size(p, ec);
    if (!ec && groesse > BREMSE_BYTES)
      return melden(fmt::format("Archiv verlauf.json ist {} Bytes gross, liefert aber keinen Durchgang - nicht "
                                "ueberschrieben. Bitte die Datei ansehen.",
                                groesse),
                    "WARNUNG: ");
  }

  std::unordered_set<std::string> bekannt;
  for (const auto& l : g.laeufe)
    if (l.id) bekannt.insert(*l.id);
  // What copies set aside are known by covers the runs without an id too; a save's run is
  // still matched by its stored id only.
  std::unordered_set<std::string> bekannt_mit_abdruck = bekannt;
  for (const auto& l : g.laeufe)
    if (l.abdruck) bekannt_mit_abdruck.insert(*l.abdruck);
  Zurueckgeholt zurueck = zurueckholen(bekannt_mit_abdruck, verbose);
  for (const auto& lauf : zurueck.laeufe) bekannt.insert(kennung(lauf));
  b.zurueckgeholt = static_cast<int>(zurueck.laeufe.size());
  const std::string jetzt = zeit::iso_lokal();
  std::optional<Json> stempel;
  // The runs taken back, then the save's new ones.
  std::vector<Json> neue = std::move(zurueck.laeufe);
  std::set<std::string> unbekannt;  // objects of the new runs' towers the item list lacks

  for (const auto& lauf : inhalt["durchgaenge"]) {
    ++b.gelesen;
    if (ohne_inhalt(lauf)) {
      ++b.uebersprungen;
      continue;
    }
    const std::string id = fingerabdruck(lauf);
    if (bekannt.contains(id)) {
      ++b.bekannt;
      continue;
    }
    Json satz = lauf;
    if (ohne_slug(feld(satz, "turm"), unbekannt)) satz["build_signatur"] = nullptr;
    satz["_id"] = id;
    satz["_gesichert"] = jetzt;
    satz["_wertung"] = inhalt["wertung"];
    satz["_rang"] = inhalt["rang"];
    // One stamp per sync: making it reads the whole save again, once per new run made a long history quadratic.
    if (!stempel) {
      try {
        stempel = spielversion::stempel();
      } catch (const std::exception&) {
        stempel = Json(nullptr);
      }
    }
    satz["_spiel"] = *stempel;
    if (feld(lauf, "quelle") == "match1" && beratung_stand() > 0) satz["_beraten"] = true;
    neue.push_back(std::move(satz));
    bekannt.insert(id);
    ++b.neu;
  }

  // Newest first by (datum, _gesichert); equal pairs keep their order (archived ones
  // first, then those taken back, then the new ones in save order); runs without a date last.
  std::vector<std::pair<std::string, std::string>> neue_schluessel;
  for (std::size_t i = 0; i < neue.size(); ++i)
    neue_schluessel.push_back({schluesseltext(feld(neue[i], "datum")),
                               i < static_cast<std::size_t>(b.zurueckgeholt) ? schluesseltext(feld(neue[i], "_gesichert")) : jetzt});
  std::vector<Platz> reihe;
  reihe.reserve(g.laeufe.size() + neue.size());
  for (std::size_t i = 0; i < g.laeufe.size(); ++i) reihe.push_back({&g.laeufe[i].schluessel, i, false});
  for (std::size_t i = 0; i < neue.size(); ++i) reihe.push_back({&neue_schluessel[i], i, true});
  std::stable_sort(reihe.begin(), reihe.end(), [](const Platz& a, const Platz& b) { return *a.schluessel > *b.schluessel; });
  const int anzahl = static_cast<int>(reihe.size());

  const auto setzen = [&](const char* name, Json wert) {
    if (const auto it = oben(g, name); it != g.felder.end()) it->second = std::move(wert);
    else g.felder.emplace_back(name, std::move(wert));
  };
  const auto im_archiv = [&](const char* name) { return oben(g, name) != g.felder.end() ? oben(g, name)->second : Json(); };
  const Json erste_im_archiv = im_archiv("erste_sicherung"), letzte_im_archiv = im_archiv("letzte_sicherung");
  if (const auto erste = oben(g, "erste_sicherung"); erste == g.felder.end() || !wahr(erste->second))
    setzen("erste_sicherung", jetzt);
  setzen("letzte_sicherung", jetzt);
  setzen("version", VERSION);

  // Written as it is made, run by run: the text of the whole archive is never held.
  std::error_code ec;
  // The numbers read as null would be gone from the file: a copy keeps it as it was.
  if (g.ueberlauf) {
    const auto kopie = ablage::kopie_daneben(p, "kaputt");
    if (!kopie)
      return melden(fmt::format("Archiv verlauf.json haelt Zahlen ausserhalb jedes Bereichs und liess sich nicht "
                                "sichern ({}) - nicht ueberschrieben",
                                kopie.error()),
                    "WARNUNG: ");
    std::cout << "WARNUNG: Archiv verlauf.json hielt Zahlen ausserhalb jedes Bereichs, sie gelten als fehlend; "
                 "das Original liegt als "
              << kopie->filename().string() << " daneben" << std::endl;
    ablage::melden({.datei = DATEINAME, .art = ablage::Art::ZAHLEN_FEHLEND, .kopie = kopie->filename().string()});
  }
  fs::create_directories(p.parent_path(), ec);
  const auto ok = speicher::schreiben_stueckweise_mit_grund(
      p,
      [&](const speicher::Stueck& stueck) {
        constexpr std::size_t PORTION = 1 << 20;
        std::string puffer;
        puffer.reserve(PORTION + (1 << 16));
        json_schnell::Stueckleser leser;
        puffer += '{';
        for (std::size_t f = 0; f < g.felder.size(); ++f) {
          const auto& [name, wert] = g.felder[f];
          puffer += f ? ",\n  " : "\n  ";
          puffer += json_io::text(Json(name), -1);
          puffer += ": ";
          if (name != "durchgaenge") {
            json_schnell::text_anhaengen(puffer, wert, 2, 1);
            continue;
          }
          if (reihe.empty()) {
            puffer += "[]";
            continue;
          }
          puffer += '[';
          for (std::size_t k = 0; k < reihe.size(); ++k) {
            puffer += k ? ",\n    " : "\n    ";
            if (reihe[k].neu) {
              json_schnell::text_anhaengen(puffer, neue[reihe[k].index], 2, 2);
            } else {
              const Lauf& l = g.laeufe[reihe[k].index];
              if (auto gut = leser.lesen(std::string_view(g.text).substr(l.von, l.bis - l.von)); !gut)
                throw std::runtime_error(gut.error());  // read a moment ago: not to happen
              leser.text_anhaengen(puffer, 2, 2);
            }
            if (puffer.size() >= PORTION) {
              stueck(puffer);
              puffer.clear();
            }
          }
          puffer += "\n  ]";
        }
        puffer += g.felder.empty() ? "}" : "\n}";
        stueck(puffer);
      },
      speicher::GETEILTER_SPEICHER);
  if (!ok) {
    b.gesamt = anzahl - b.neu - b.zurueckgeholt;
    b.ungesichert = b.neu + b.zurueckgeholt;
    b.neu = 0;
    b.zurueckgeholt = 0;
    // The runs that only the save still holds are not safe: whoever syncs, the user learns it.
    ablage::melden({.datei = DATEINAME, .art = ablage::Art::NICHT_GESCHRIEBEN, .kopie = {},
                    .fehlernummer = ok.error().fehlernummer, .pfad = p});
    b.schreibfehler_gemeldet = true;
    // Yet they are the user's runs: the snapshot shows them beside the file's until a sync writes
    // them, as long as the file stays as it is (one replaced meanwhile is read afresh).
    const Stand datei = vorher && vorher->laeufe.size() == g.laeufe.size() ? vorher : stand_aus_stuecken(g);
    stand_ersetzen(datei.get(), reihe, neue, erste_im_archiv, letzte_im_archiv);
    return melden(ok.error().text);
  }
  b.gesamt = anzahl;
  if (verbose && !unbekannt.empty())
    std::cout << fmt::format("HINWEIS: {} kennt {} Objekte der neuen Durchgaenge nicht - ihre Build-Signatur bleibt "
                             "leer",
                             itemliste::standardpfad().string(), unbekannt.size())
              << std::endl;
  for (auto& [name, eingeholt] : zurueck.kopien) g_eingeholt[name] = std::move(eingeholt);
  stand_ersetzen(vorher && vorher->laeufe.size() == g.laeufe.size() ? vorher.get() : nullptr, reihe, neue,
                 oben(g, "erste_sicherung")->second, oben(g, "letzte_sicherung")->second);
  if (verbose) std::cout << zusammenfassung(b) << std::endl;
  return b;
}

// The figures a record stores as plain numbers, by their key.
constexpr std::pair<std::string_view, std::optional<double> Archivlauf::*> ZAHLENFELDER[] = {
    {"trophaeen", &Archivlauf::trophaeen}, {"leben", &Archivlauf::leben},         {"stufe", &Archivlauf::stufe},
    {"max_lp", &Archivlauf::max_lp},       {"gold", &Archivlauf::gold},           {"einkommen", &Archivlauf::einkommen},
    {"glueck", &Archivlauf::glueck},       {"bonbons", &Archivlauf::bonbons},     {"_wertung", &Archivlauf::wertung},
    {"_rang", &Archivlauf::rang}};

Archivlauf Archivlauf::aus(Json satz) {
  Archivlauf l;
  l.satz = std::move(satz);
  if (!l.satz.is_object()) return l;
  const auto zahl = [](const Json& w) { return w.is_number() ? std::optional(w.get<double>()) : std::nullopt; };
  // One pass over the record's keys: a record holds about twenty, and looking each field
  // up by name would walk them again for every field.
  for (const auto& [k, w] : l.satz.items()) {
    const std::string_view schluessel = k;
    if (schluessel == "_id") {
      l.id_text_ = w.is_string();
      if (l.id_text_) l.id = w.get<std::string>();
    } else if (schluessel == "datum") {
      if (!w.is_null()) l.datum = py_text(w);
      l.datum_text_ = w.is_string();
      l.zeitpunkt = app_theme::datum_lesen(w);
      if (!w.is_null()) l.kalendertag_ = iso_tag(l.datum);
    } else if (schluessel == "ergebnis") {
      if (w.is_string()) l.ergebnis = w.get<std::string>();
      l.ausgang_ = app_theme::ausgang(w);
    } else if (schluessel == "tag") {
      l.tag_ = ganze_zahl(w);
    } else if (schluessel == "turm") {
      if (!w.is_array()) continue;
      for (const auto& eintrag : w) {
        if (!eintrag.is_object()) continue;
        const auto slug = eintrag.find("slug");
        if (slug != eintrag.end() && slug->is_string() && !slug->get_ref<const std::string&>().empty())
          l.turm_slugs.push_back(slug->get<std::string>());
      }
    } else if (schluessel == "_gesichert") {
      if (w.is_string()) l.gesichert = w.get<std::string>();
    } else if (schluessel == "begegnungen") {
      if (!w.is_array()) continue;
      for (const auto& e : w)
        if (e.is_string() && !e.get_ref<const std::string&>().empty()) l.begegnungen.push_back(e.get<std::string>());
    } else {
      for (const auto& [name, feld] : ZAHLENFELDER)
        if (schluessel == name) {
          l.*feld = zahl(w);
          break;
        }
    }
  }
  return l;
}

std::vector<Turmplatz> Archivlauf::turmplaetze() const {
  const Json& felder = turmfelder();
  std::vector<Turmplatz> plaetze;
  plaetze.reserve(felder.size());
  // One pass over each record's fields: the statistics resolve the towers of every run,
  // and a lookup per field walks the record anew.
  for (const auto& e : felder) {
    if (!e.is_object()) continue;
    Turmplatz p;
    std::string objekt;
    for (const auto& [k, w] : e.items()) {
      if (k == "platz") {
        if (w.is_number_integer()) p.platz = ganzzahl::aus<int>(w);
      } else if (k == "name") {
        p.name = json_io::als_text(w);
      } else if (k == "objekt") {
        objekt = json_io::als_text(w);
      } else if (k == "slug") {
        p.slug = json_io::als_text(w);
      } else if (k == "schaden") {
        p.schaden = w;
      } else if (k == "abklingzeit") {
        p.abklingzeit = w;
      } else if (k == "krit") {
        p.krit = w;
      }
    }
    if (p.name.empty()) p.name = std::move(objekt);
    plaetze.push_back(std::move(p));
  }
  return plaetze;
}

std::optional<double> ganze_zahl(const Json& wert) {
  if (!ganzzahl::aus<int>(wert)) return std::nullopt;
  return wert.get<double>();
}

std::optional<double> ganze_zahl(std::optional<double> wert) {
  if (!wert || !ganzzahl::aus<int>(*wert)) return std::nullopt;
  return wert;
}

std::optional<std::chrono::year_month_day> iso_tag(std::string_view text) {
  if (text.size() < 10) return std::nullopt;
  text = text.substr(0, 10);
  if (text[4] != '-' || text[7] != '-') return std::nullopt;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  const auto ziffern = [&](std::size_t von, std::size_t n) {
    unsigned wert = 0;
    for (std::size_t i = von; i < von + n; ++i) wert = wert * 10 + static_cast<unsigned>(text[i] - '0');
    return wert;
  };
  const std::chrono::year_month_day tag{std::chrono::year(static_cast<int>(ziffern(0, 4))),
                                        std::chrono::month(ziffern(5, 2)), std::chrono::day(ziffern(8, 2))};
  if (!tag.ok()) return std::nullopt;
  return tag;
}

const std::string& Archivlauf::datum_text() const {
  static const std::string leer;
  return datum_text_ ? datum : leer;
}

std::string Archivlauf::ergebnis_anzeige() const {
  if (!ergebnis.empty()) return ergebnis;
  return sieg_nachsichtig() ? "sieg" : niederlage_nachsichtig() ? "niederlage" : "";
}

const Json& Archivlauf::turmfelder() const {
  static const Json leer = Json::array();
  const Json& turm = json_io::feld(satz, "turm");
  return turm.is_array() ? turm : leer;
}

const Json& Archivlauf::platz_verbesserungen() const {
  static const Json leer = Json::object();
  const Json& pv = json_io::feld(satz, "platz_verbesserungen");
  return pv.is_object() ? pv : leer;
}

const Json& Archivlauf::begegnungsliste() const {
  static const Json leer = Json::array();
  const Json& liste = json_io::feld(satz, "begegnungen");
  return liste.is_array() ? liste : leer;
}

Stand archivstand() {
  const fs::path p = archivpfad();
  std::lock_guard s(g_stand_sperre);
  // Marked before the read: a file replaced during it is read again next time.
  const Dateimarke marke = marke_von(p);
  if (g_stand && g_stand_marke == marke) return g_stand;
  std::string beiseite;
  Json archiv = archiv_lesen(&beiseite);
  g_stand = stand_aus(std::move(archiv), std::move(beiseite));
  g_stand_marke = marke;
  return g_stand;
}

Stand archivstand_unveraendert() { return stand_aus(archiv_lesen(nullptr), {}); }

std::optional<pruefrahmen::Ursache> ursache(const fs::path& echt) {
  std::error_code ec;
  const auto art = fs::status(echt, ec).type();
  if (art == fs::file_type::not_found) return std::nullopt;
  std::string grund;
  if (ec) {
    grund = systemgrund::protokolltext(ec.value());
  } else if (art != fs::file_type::regular) {
    grund = art == fs::file_type::directory ? "ein Ordner, keine Datei" : "keine Datei";
  } else {
    try {
      (void)archivstand_unveraendert();
      return std::nullopt;
    } catch (const std::exception& e) {
      grund = e.what();
      // A reason that names the file itself ("<path>: Durchgang 4 ...") follows the path once.
      for (const std::string& pfad : {echt.string(), archivpfad().string()})
        if (grund.starts_with(pfad + ": ")) grund.erase(0, pfad.size() + 2);
    }
  }
  return pruefrahmen::Ursache{echt.string(),
                              fmt::format("{} nicht lesbar: {}: {}", echt.filename().string(), echt.string(), grund),
                              NICHT_LESBAR};
}

bool neuer(const Archivlauf& a, const Archivlauf& b) {
  if (a.datum != b.datum) return a.datum > b.datum;
  return a.gesichert > b.gesichert;
}

std::vector<const Archivlauf*> neueste_zuerst(const Archivstand& stand) {
  std::vector<const Archivlauf*> aus = laeufe_von(stand);
  std::stable_sort(aus.begin(), aus.end(), [](const auto* a, const auto* b) { return neuer(*a, *b); });
  return aus;
}

Json als_liste(const Archivstand& stand) {
  Json liste = Json::array();
  auto& werte = liste.get_ref<Json::array_t&>();
  werte.reserve(stand.laeufe.size());
  for (const auto& l : stand.laeufe) werte.push_back(l->satz);
  return liste;
}

std::int64_t lesevorgaenge() { return g_lesevorgaenge.load(); }

void beratung_zaehlen(std::int64_t n) { g_beratung += n; }
std::int64_t beratung_stand() { return g_beratung.load(); }
void beratung_zuruecksetzen() { g_beratung = 0; }

void beobachten(double intervall_s) {
  const auto dateien = savefile::find_save_files();
  if (dateien.empty()) {
    std::cout << savefile::spielstand_unbrauchbar().value_or("keine Spielstanddatei gefunden") << std::endl;
    return;
  }
  const fs::path datei = dateien.front();
  std::cout << "Beobachte " << datei.string() << std::endl;
  std::cout << "Alle " << static_cast<std::int64_t>(intervall_s) << "s pruefen. Abbruch mit Strg+C." << std::endl;

  g_abbruch = 0;
  const auto vorher = std::signal(SIGINT, bei_strg_c);
  const auto schlafen = [](double sekunden) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::duration<double>(sekunden);
    while (!g_abbruch && std::chrono::steady_clock::now() < ende)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  };
  std::optional<fs::file_time_type> zuletzt;
  bool erster = true;
  while (!g_abbruch) {
    std::error_code ec;
    const auto t = fs::last_write_time(datei, ec);
    if (!ec && t != zuletzt) {
      zuletzt = t;
      schlafen(1.5);
      if (g_abbruch) break;
      const auto b = sichere(false);
      const std::string uhr = "[" + zeit::lokal_format("%H:%M:%S") + "] ";
      if (b.fehler) std::cout << uhr << *b.fehler << std::endl;
      else if (b.neu > 0)
        std::cout << uhr << b.neu << " neue(r) Durchgang/Durchgaenge -> " << b.gesamt << " im Archiv" << std::endl;
      else if (!erster) std::cout << uhr << "Datei geaendert, aber kein neuer Durchgang" << std::endl;
      erster = false;
    }
    schlafen(intervall_s);
  }
  std::signal(SIGINT, vorher);
  std::cout << "Beobachtung beendet." << std::endl;
}

void bilanz_zeigen() {
  // Counted on the pieces: only the twelve runs shown are made into values.
  const auto gelesen = streng_lesen();
  if (!gelesen || gelesen->laeufe.empty()) {
    std::cout << "Archiv ist leer." << std::endl;
    return;
  }
  const Gerippe& g = *gelesen;
  const auto n = g.laeufe.size();
  const auto siege = std::count_if(g.laeufe.begin(), g.laeufe.end(), [](const Lauf& l) { return l.sieg; });
  std::cout << fmt::format("{} Durchgaenge im Archiv, {} Siege ({:.0f} %)", n, siege,
                           pywerte::runden_ganz(100.0 * static_cast<double>(siege) / static_cast<double>(n)))
            << std::endl;
  std::cout << fmt::format("Zeitraum: {} bis {}", helfer::sichtbar(g.laeufe.back().schluessel.first),
                           helfer::sichtbar(g.laeufe.front().schluessel.first))
            << std::endl;
  std::cout << tabellenzeile({{"Datum", 12}, {"Ergebnis", 12}, {"Tag", 4, true}, {"MaxLP", 8, true}}) << "  Turm"
            << std::endl;
  std::cout << std::string(96, '-') << std::endl;
  json_schnell::Stueckleser leser;
  for (std::size_t i = 0; i < std::min<std::size_t>(n, 12); ++i) {
    (void)leser.lesen(std::string_view(g.text).substr(g.laeufe[i].von, g.laeufe[i].bis - g.laeufe[i].von));
    const Json l = leser.wert();
    std::string turm;
    const Json t = feld(l, "turm");
    if (t.is_array())
      for (const auto& p : t) {
        const Json name = feld(p, "name");
        const Json slug = feld(p, "slug");
        turm += (turm.empty() ? "" : ", ") + helfer::sichtbar(wahr(name) ? py_text(name) : wahr(slug) ? py_text(slug) : "?");
      }
    std::cout << tabellenzeile({{helfer::sichtbar(g.laeufe[i].schluessel.first), 12},
                                {helfer::sichtbar(feldtext(l, "ergebnis")), 12},
                                {ganz_text(feld(l, "tag")), 4, true},
                                {ganz_text(feld(l, "max_lp")), 8, true}})
              << "  " << code_punkte_kuerzen(turm, 48) << std::endl;
  }
  if (n > 12) std::cout << "... und " << n - 12 << " weitere" << std::endl;
}

}  // namespace qv::history_archive
