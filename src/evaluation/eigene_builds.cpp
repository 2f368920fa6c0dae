#include "evaluation/eigene_builds.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "foundation/ablage.hpp"
#include "foundation/json_schnell.hpp"
#include "foundation/textvergleich.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pfadumschrift.hpp"
#include "foundation/quelldatei.hpp"
#include "foundation/speicher.hpp"
#include "foundation/zeit.hpp"
#include "foundation/systemgrund.hpp"
#include "foundation/textform.hpp"

namespace qv::eigene_builds {
namespace {

std::mutex g_fehler_mutex;
std::optional<std::string> g_letzter_fehler;

// Every writer of this process takes it for its whole read-change-write.
std::mutex g_schreiber;

// The change listeners. A call holds the listener's own lock, so that ending a
// subscription waits for a call in flight and none starts after it.
struct Hoerer {
  std::mutex sperre;
  Aenderungshoerer fn;
};
std::mutex g_hoerer_sperre;
std::map<std::uint64_t, std::shared_ptr<Hoerer>> g_hoerer;
std::uint64_t g_hoerer_zaehler = 0;

void aenderung_melden(const fs::path& datenordner) {
  std::vector<std::shared_ptr<Hoerer>> alle;
  {
    std::lock_guard lock(g_hoerer_sperre);
    for (const auto& [_, h] : g_hoerer) alle.push_back(h);
  }
  for (const auto& h : alle) {
    std::lock_guard lock(h->sperre);
    if (!h->fn) continue;
    try {
      h->fn(datenordner);
    } catch (const std::exception& e) {
      std::cerr << "Eigene Builds: Hoerer scheiterte: " << e.what() << std::endl;
    }
  }
}

void fehler_setzen(std::optional<std::string> text) {
  std::lock_guard lock(g_fehler_mutex);
  g_letzter_fehler = std::move(text);
}

// The innermost catcher of this thread; nothing when warnings go to the console.
thread_local Warnungsfang* t_fang = nullptr;

void warnen(const std::string& text) {
  if (t_fang) t_fang->warnungen.push_back(text);
  else std::cerr << "WARNUNG: " << text << std::endl;
}

// Damage that every read finds again is said once in the log, not at every read.
void einmal_warnen(const std::string& text) {
  if (t_fang) return warnen(text);
  static std::mutex sperre;
  static std::string zuletzt;
  std::lock_guard halten(sperre);
  if (text == zuletzt) return;
  zuletzt = text;
  warnen(text);
}

void pause(int versuch) {
  std::this_thread::sleep_for(std::chrono::duration<double>(LESE_PAUSE_S * versuch));
}

std::string os_fehler(int nummer, const fs::path& p) { return quelldatei::benennen(p, quelldatei::nicht_lesbar(nummer)); }

Json leerer_bestand() {
  Json d = Json::object();
  d["version"] = VERSION;
  d["builds"] = Json::array();
  d["erstellt"] = nullptr;
  d["geaendert"] = nullptr;
  return d;
}

// A file every read leaves as it is (it is not damaged beyond reading, nor can it be
// completed): the reason with the store's name, which the strict writers pass on.
constexpr std::string_view NICHT_LESBAR = "eigene_builds.json nicht lesbar: ";
[[noreturn]] void nicht_lesbar(const std::string& grund) { throw std::runtime_error(std::string(NICHT_LESBAR) + grund); }

void utf8_pruefen(const std::string& text) {
  const std::string sauber = json_io::utf8_bereinigt(text);
  if (sauber == text) return;
  std::size_t i = 0;
  while (i < text.size() && i < sauber.size() && text[i] == sauber[i]) ++i;
  nicht_lesbar(fmt::format("kein gueltiges UTF-8 (Byte {})", i + 1));
}

void default_setzen(Json& b, const char* feld, Json wert) {
  if (!b.contains(feld)) b[feld] = std::move(wert);
}

std::vector<std::string> slug_liste(const Json& b, const char* feld) {
  const Json& liste = b[feld];
  if (!liste.is_array())
    nicht_lesbar(fmt::format("Feld '{}' von {} ist keine Liste, sondern {}", feld, b["slug"].get<std::string>(),
                             quelldatei::art_von(liste)));
  std::vector<std::string> aus;
  for (const auto& s : liste)
    if (s.is_string()) aus.push_back(s.get<std::string>());
  return aus;
}

Json vervollstaendigt_intern(const Json& original) {
  Json b = original;
  default_setzen(b, "name", b["slug"]);
  default_setzen(b, "tier", nullptr);
  default_setzen(b, "description", "");
  default_setzen(b, "url", nullptr);
  default_setzen(b, "core", Json::array());
  default_setzen(b, "flex", Json::array());
  default_setzen(b, "quelle_ids", Json::array());
  default_setzen(b, "gruppe", "");
  default_setzen(b, "archetyp", "");
  default_setzen(b, "kern_schwelle", KERN_SCHWELLE);
  default_setzen(b, "kern_belegt", b["quelle_ids"].is_array() && b["quelle_ids"].size() >= 2);
  default_setzen(b, "erstellt", nullptr);
  default_setzen(b, "geaendert", nullptr);
  default_setzen(b, "notiz", "");
  b["herkunft"] = HERKUNFT;
  Json& items = b["items"];
  for (const char* feld : {"core", "flex"}) {
    for (const auto& slug : slug_liste(b, feld)) {
      bool da = false;
      for (const auto& i : items) da = da || (i.is_string() && i.get_ref<const std::string&>() == slug);
      if (!da) items.push_back(slug);
    }
  }
  return b;
}

bool hat_text(const Json& b, const char* feld) {
  const Json& w = json_io::feld(b, feld);
  return w.is_string() && !w.get_ref<const std::string&>().empty();
}

// A slug missing or of the wrong kind, or a list of items, core or flex items of the wrong
// kind, costs only that field: the slug is made from the build's name as a new build's is
// (none of the store's slugs), the list is empty (as a missing one is, silently). Every other field
// stays. The places, by the builds' names, for the warning.
std::vector<std::string> felder_ersetzen(Json& builds) {
  std::set<std::string> vergeben;
  for (const auto& b : builds)
    if (b.is_object() && hat_text(b, "slug")) vergeben.insert(b["slug"].get<std::string>());
  std::vector<std::string> ersetzt;
  for (std::size_t i = 0; i < builds.size(); ++i) {
    Json& b = builds[i];
    if (!b.is_object()) continue;
    const std::string name = hat_text(b, "name")   ? b["name"].get<std::string>()
                             : hat_text(b, "slug") ? b["slug"].get<std::string>()
                                                   : fmt::format("Nr. {}", i + 1);
    const auto ersetzen = [&](const char* feld, const std::string& wie, Json vorgabe) {
      ersetzt.push_back(fmt::format("Build {}: {} {}", name, feld, wie));
      b[feld] = std::move(vorgabe);
    };
    const auto falsch = [&](const char* feld, std::string_view soll) {
      const auto it = b.find(feld);
      if (it == b.end()) return std::string("fehlt");
      return fmt::format("ist {}, sondern {}", soll, quelldatei::art_von(*it));
    };
    if (!hat_text(b, "slug")) {
      const std::string slug = eindeutiger_slug(hat_text(b, "name") ? name : "", vergeben);
      vergeben.insert(slug);
      ersetzen("slug", json_io::feld(b, "slug").is_string() ? "ist leer" : falsch("slug", "kein Text"), slug);
    }
    for (const char* liste : {"items", "core", "flex"})
      if (b.contains(liste) && !b[liste].is_array()) ersetzen(liste, falsch(liste, "keine Liste"), Json::array());
  }
  return ersetzt;
}

// Moves a damaged store aside; the reason for letzter_fehler, and whether the move worked.
std::pair<std::string, bool> beiseitelegen(const fs::path& p, const std::string& grund) {
  const auto sekunden = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  const fs::path neu = p.parent_path() / fmt::format("eigene_builds.defekt-{}-{}.json", sekunden, ::getpid());
  std::error_code ec;
  fs::rename(p, neu, ec);
  if (ec)
    return {fmt::format("eigene_builds.json ist unlesbar ({}) und liegt fest ({})", grund, systemgrund::text(ec)), false};
  // In a self-check's copy of the user's files the copy is set aside, not the user's file,
  // and what is set aside goes with the copy: the warning names the user's file as it stays.
  if (const std::string nutzer = pfadumschrift::fuer_nutzer(p.string()); nutzer != p.string())
    return {fmt::format("{} ist unlesbar ({}) - als leer gelesen, die Datei bleibt unveraendert", nutzer, grund), true};
  ablage::melden({.datei = "eigene_builds.json", .art = ablage::Art::BEISEITEGELEGT, .kopie = neu.filename().string()});
  return {fmt::format("eigene_builds.json war unlesbar ({}), beiseitegelegt als {}", grund,
                      neu.filename().string()),
          true};
}

// What one read met: its problem for letzter_fehler, and the places of numbers beyond
// every range that it read as missing (each build has its default there).
struct Befund {
  std::optional<std::string> fehler;
  std::vector<std::string> ausser_bereich;
  // Fields of the wrong kind that read as the build's default ("Build Chopper: items ist keine Liste, sondern ein Text").
  std::vector<std::string> ersetzt;
};

// "Build eigen-flamme: kern_schwelle" for a place in the store ("/builds/0/kern_schwelle").
std::string stelle_benannt(const Json& daten, const Json::json_pointer& stelle) {
  const std::string pfad = stelle.to_string();
  std::vector<std::string> teile;
  for (std::size_t von = 1; von <= pfad.size();) {
    const std::size_t bis = std::min(pfad.find('/', von), pfad.size());
    teile.push_back(pfad.substr(von, bis - von));
    von = bis + 1;
  }
  const auto ab = [&](std::size_t erster) {
    std::string aus;
    for (std::size_t i = erster; i < teile.size(); ++i) aus += (aus.empty() ? "" : ".") + teile[i];
    return aus;
  };
  if (teile.size() < 3 || teile[0] != "builds" || teile[1].empty() ||
      !std::all_of(teile[1].begin(), teile[1].end(), [](char c) { return c >= '0' && c <= '9'; }))
    return ab(0);
  const std::size_t nummer = std::stoul(teile[1]);
  const Json& slug = json_io::feld(daten.at("builds").at(nummer), "slug");
  const std::string name = slug.is_string() && !slug.get_ref<const std::string&>().empty() ? slug.get<std::string>()
                                                                                           : fmt::format("Nr. {}", nummer + 1);
  return fmt::format("Build {}: {}", name, ab(2));
}

// Numbers beyond every range cost only their own value: each reads as absent, so that the
// completion gives the build its default there (a list keeps the place as null, which no
// reader takes for a slug). The rest of the store is read as it is.
std::vector<std::string> zahlen_entfernen(Json& daten, const std::vector<Json::json_pointer>& fehlend) {
  std::vector<std::string> benannt;
  for (const auto& stelle : fehlend) benannt.push_back(stelle_benannt(daten, stelle));
  for (const auto& stelle : fehlend)
    if (Json& oben = daten.at(stelle.parent_pointer()); oben.is_object()) oben.erase(stelle.back());
  return benannt;
}

// One read; `befund` receives what this read met. Raises as lade() documents.
Json lesen(bool streng, const fs::path& p, Befund& befund) {
  std::optional<std::string>& fehler = befund.fehler;
  befund = {};
  std::error_code ec;
  if (!fs::exists(p, ec) && !ec) return leerer_bestand();

  std::string text;
  std::optional<std::string> letzte;
  bool gelesen = false;
  for (int versuch = 1; versuch <= LESE_VERSUCHE && !gelesen; ++versuch) {
    auto inhalt = speicher::lesen_mit_fehler(p);
    const int nummer = inhalt ? 0 : inhalt.error();
    if (inhalt) {
      text = std::move(*inhalt);
      gelesen = true;
    } else if (nummer == ENOENT) {
      // Another writer's replace can let the file vanish for a moment.
      letzte.reset();
      pause(versuch);
      if (!fs::exists(p, ec) && !ec) return leerer_bestand();
    } else {
      letzte = os_fehler(nummer, p);
      pause(versuch);
    }
  }
  if (!gelesen) {
    fehler = fmt::format("eigene_builds.json liess sich nach {} Anlaeufen nicht lesen ({}). "
                         "Die Datei wurde NICHT angetastet.",
                         LESE_VERSUCHE, letzte.value_or(os_fehler(ENOENT, p)));
    if (streng) throw DateiGesperrt(*fehler);
    return leerer_bestand();
  }

  utf8_pruefen(text);
  std::string grund;
  Json daten;
  std::vector<Json::json_pointer> fehlend;
  if (auto gelesen = json_schnell::parsen_nachsichtig(text)) {
    daten = std::move(gelesen->wert);
    fehlend = std::move(gelesen->fehlend);
    if (!daten.is_object())
      grund = fmt::format("oberste Ebene ist kein Objekt, sondern {}", quelldatei::art_von(daten));
    else if (!daten.contains("builds") || !daten["builds"].is_array())
      grund = "Feld 'builds' fehlt oder ist keine Liste";
  } else {
    // The words every source reader uses ("bricht nach 812 Bytes ab"), never the parser's.
    const auto worte = quelldatei::json_aus_text(text);
    grund = worte ? "ist kein gueltiges JSON" : worte.error();
  }
  if (!grund.empty()) {
    auto [text_fehler, verschoben] = beiseitelegen(p, grund);
    fehler = text_fehler;
    if (!verschoben) {
      if (streng) throw DateiGesperrt(text_fehler);
    } else {
      warnen(text_fehler);
    }
    return leerer_bestand();
  }

  befund.ausser_bereich = zahlen_entfernen(daten, fehlend);
  befund.ersetzt = felder_ersetzen(daten["builds"]);
  Json gute = Json::array();
  int verworfen = 0;
  for (const auto& e : daten["builds"]) {
    if (e.is_object())
      gute.push_back(vervollstaendigt_intern(e));
    else
      ++verworfen;
  }
  daten["builds"] = std::move(gute);
  const auto dazu = [&](const std::string& text) { fehler = fehler ? *fehler + "; " + text : text; };
  if (!befund.ausser_bereich.empty()) {
    dazu(fmt::format("eigene_builds.json haelt Zahlen ausserhalb jedes Bereichs ({}) - sie gelten als fehlend, "
                     "jeder Build hat dort seine Vorgabe",
                     fmt::join(befund.ausser_bereich, ", ")));
    einmal_warnen(*fehler);
  }
  if (!befund.ersetzt.empty()) {
    const std::string text = fmt::format("eigene_builds.json haelt Felder falscher Art ({}) - jeder dieser Builds hat dort "
                                         "seine Vorgabe",
                                         fmt::join(befund.ersetzt, "; "));
    dazu(text);
    einmal_warnen(text);
  }
  if (verworfen > 0) {
    const std::string text_verworfen = fmt::format("{} unbrauchbare(r) Eintrag in eigene_builds.json uebersprungen", verworfen);
    dazu(text_verworfen);
    warnen(text_verworfen);
  }
  if (!daten.contains("version")) daten["version"] = VERSION;
  return daten;
}

// A write that failed: the store tells the user (the automatic upkeep's callers print its
// failures only), the caller hears it as an exception.
[[noreturn]] void melden_und_werfen(const fs::path& ziel, const speicher::Schreibfehler& fehler) {
  ablage::melden({.datei = ziel.filename().string(), .art = ablage::Art::NICHT_GESCHRIEBEN, .kopie = {},
                  .fehlernummer = fehler.fehlernummer, .pfad = ziel});
  throw std::runtime_error(fehler.text);
}

void schreiben_ohne_sperre(const Json& daten, const fs::path& ziel) {
  std::error_code ec;
  fs::create_directories(ziel.parent_path(), ec);
  Json kopie = daten;
  kopie["version"] = VERSION;
  const std::string jetzt = zeit::iso_lokal();
  const auto erstellt = kopie.find("erstellt");
  const bool hat_erstellt = erstellt != kopie.end() && !erstellt->is_null() &&
                            !(erstellt->is_string() && erstellt->get_ref<const std::string&>().empty());
  if (!hat_erstellt) kopie["erstellt"] = jetzt;
  kopie["geaendert"] = jetzt;
  const auto ok = speicher::schreiben_mit_grund(ziel, json_io::text(kopie, 2), speicher::GETEILTER_SPEICHER);
  if (!ok) melden_und_werfen(ziel, ok.error());
}

// The store's lock across processes, held while it is read, changed and written: the
// program and a tool saving builds at once must not lose each other's.
platform::Dateisperre sperren(const fs::path& ziel) {
  auto sperre = speicher::sperren(ziel);
  if (!sperre) melden_und_werfen(ziel, sperre.error());
  return std::move(*sperre);
}

// Before a write drops the numbers beyond every range that the read took as missing, the
// file as it was is kept beside it; without that copy nothing is written.
void original_sichern(const fs::path& ziel, const Befund& befund) {
  if (befund.ausser_bereich.empty() && befund.ersetzt.empty()) return;
  const auto kopie = ablage::kopie_daneben(ziel, "kaputt");
  if (!kopie)
    throw DateiGesperrt(fmt::format("eigene_builds.json haelt {} und liess sich nicht sichern ({}) - es wird NICHT "
                                    "geschrieben.",
                                    befund.ausser_bereich.empty() ? "Felder falscher Art" : "Zahlen ausserhalb jedes Bereichs",
                                    kopie.error()));
  if (!befund.ausser_bereich.empty()) {
    warnen(fmt::format("eigene_builds.json hielt Zahlen ausserhalb jedes Bereichs ({}) - sie gelten als fehlend, das "
                       "Original liegt als {} daneben",
                       fmt::join(befund.ausser_bereich, ", "), kopie->filename().string()));
    ablage::melden({.datei = DATEINAME, .art = ablage::Art::ZAHLEN_FEHLEND, .kopie = kopie->filename().string()});
  }
  if (!befund.ersetzt.empty()) {
    warnen(fmt::format("eigene_builds.json hielt Felder falscher Art ({}) - dort gilt die Vorgabe, das Original liegt "
                       "als {} daneben",
                       fmt::join(befund.ersetzt, "; "), kopie->filename().string()));
    ablage::melden({.datei = DATEINAME, .art = ablage::Art::FELDER_ERSETZT, .kopie = kopie->filename().string()});
  }
}

Json lade_mit_befund(bool streng, const std::optional<fs::path>& basis, Befund& befund) {
  fehler_setzen(std::nullopt);
  try {
    Json daten = lesen(streng, pfad(basis), befund);
    fehler_setzen(befund.fehler);
    return daten;
  } catch (...) {
    fehler_setzen(befund.fehler);
    throw;
  }
}

}  // namespace

Warnungsfang::Warnungsfang() : aussen_(t_fang) { t_fang = this; }
Warnungsfang::~Warnungsfang() { t_fang = aussen_; }

void letzten_fehler_setzen(std::optional<std::string> text) { fehler_setzen(std::move(text)); }

Json vervollstaendigt(const Json& build) { return vervollstaendigt_intern(build); }

std::string notiz_des_nutzers(const Json& build) {
  const Json& notiz = json_io::feld(build, "notiz");
  if (!notiz.is_string()) return "";
  const std::string_view text = helfer::getrimmt(notiz.get_ref<const std::string&>());
  const Json& beschreibung = json_io::feld(build, "description");
  if (beschreibung.is_string() && text == helfer::getrimmt(beschreibung.get_ref<const std::string&>())) return "";
  return std::string(text);
}

DateiGesperrt::DateiGesperrt(std::string text)
    : fs::filesystem_error(text, std::make_error_code(std::errc::device_or_resource_busy)), text_(std::move(text)) {}

fs::path pfad(const std::optional<fs::path>& basis) { return (basis ? *basis : pfade::daten_dir()) / DATEINAME; }

Json lade(bool streng, const std::optional<fs::path>& basis) {
  Befund befund;
  return lade_mit_befund(streng, basis, befund);
}

void speichere(const Json& daten, const std::optional<fs::path>& basis) {
  const fs::path ziel = pfad(basis);
  {
    std::lock_guard lock(g_schreiber);
    const auto sperre = sperren(ziel);
    schreiben_ohne_sperre(daten, ziel);
  }
  aenderung_melden(ziel.parent_path());
}

bool bearbeiten(const std::function<bool(Json&)>& aenderung, bool netz, const std::optional<fs::path>& basis) {
  const fs::path ziel = pfad(basis);
  {
    std::lock_guard lock(g_schreiber);
    const auto sperre = sperren(ziel);
    Befund befund;
    Json daten = lade_mit_befund(true, basis, befund);
    if (netz) sicherheitsnetz(daten, basis);
    if (!aenderung(daten)) return false;
    original_sichern(ziel, befund);
    schreiben_ohne_sperre(daten, ziel);
  }
  aenderung_melden(ziel.parent_path());
  return true;
}

std::function<void()> beim_aendern(Aenderungshoerer hoerer) {
  auto h = std::make_shared<Hoerer>();
  h->fn = std::move(hoerer);
  std::uint64_t nummer = 0;
  {
    std::lock_guard lock(g_hoerer_sperre);
    nummer = ++g_hoerer_zaehler;
    g_hoerer.emplace(nummer, h);
  }
  return [nummer, schwach = std::weak_ptr<Hoerer>(h)] {
    {
      std::lock_guard lock(g_hoerer_sperre);
      g_hoerer.erase(nummer);
    }
    if (const auto h = schwach.lock()) {
      std::lock_guard lock(h->sperre);
      h->fn = nullptr;
    }
  };
}

Bestand alle_mit_grund(const std::optional<fs::path>& basis) {
  Bestand b;
  try {
    Befund befund;
    Json daten = lesen(false, pfad(basis), befund);
    b.fehler = befund.fehler;
    for (const auto& e : daten["builds"]) b.builds.push_back(eigener_build(e));
  } catch (const std::exception& e) {
    b.builds.clear();
    const std::string_view was = e.what();
    b.fehler = was.starts_with(NICHT_LESBAR) ? std::string(was) : fmt::format("{}{}", NICHT_LESBAR, was);
    einmal_warnen(*b.fehler);
  }
  fehler_setzen(b.fehler);
  return b;
}

std::vector<EigenerBuild> alle(const std::optional<fs::path>& basis) { return alle_mit_grund(basis).builds; }

std::optional<EigenerBuild> nach_slug(const std::string& schluessel, const std::optional<fs::path>& basis) {
  const std::string key(helfer::getrimmt(schluessel));
  if (key.empty()) return std::nullopt;
  const auto builds = alle(basis);
  for (const auto& b : builds)
    if (json_io::feld(b.roh, "slug") == key) return b;
  const std::string name = helfer::klein_unicode(key);
  for (const auto& b : builds)
    if (json_io::feld(b.roh, "name").is_string() && textvergleich::schluessel(b.name) == name) return b;
  return std::nullopt;
}

void sicherheitsnetz(const Json& daten, const std::optional<fs::path>& basis) {
  const auto builds = daten.find("builds");
  if (builds != daten.end() && builds->is_array() && !builds->empty()) return;
  std::error_code ec;
  const auto groesse = fs::file_size(pfad(basis), ec);
  if (ec || groesse <= NETZ_AB_BYTES) return;
  throw DateiGesperrt(fmt::format(
      "eigene_builds.json ist {} Bytes gross, liefert aber keinen Build - es wird NICHT geschrieben. "
      "Bitte die Datei ansehen.",
      groesse));
}

std::optional<std::string> letzter_fehler() {
  std::lock_guard lock(g_fehler_mutex);
  return g_letzter_fehler;
}

constexpr std::size_t SLUG_LAENGE = 40;

std::string slug_basis(std::string_view name) {
  std::string zerlegt = textvergleich::klein(textform::ohne_zeichen(name));
  for (std::size_t i; (i = zerlegt.find("ß")) != std::string::npos;) zerlegt.replace(i, std::string("ß").size(), "ss");
  std::string aus;
  for (char c : zerlegt) {
    const bool gut = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (gut) aus += c;
    else if (!aus.empty() && aus.back() != '-') aus += '-';
  }
  while (!aus.empty() && aus.back() == '-') aus.pop_back();
  return aus.empty() ? "build" : aus;
}

std::string eindeutiger_slug(const std::string& name, const std::set<std::string>& vergeben) {
  const std::string basis = SLUG_VORSILBE + textvergleich::vorne(slug_basis(name), SLUG_LAENGE);
  if (!vergeben.contains(basis)) return basis;
  for (int i = 2;; ++i)
    if (std::string kandidat = fmt::format("{}-{}", basis, i); !vergeben.contains(kandidat)) return kandidat;
}

}  // namespace qv::eigene_builds
