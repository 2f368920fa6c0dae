#include "exchange/einsenden.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iostream>
#include <mutex>
#include <cmath>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "exchange/ausfuhr.hpp"
#include "exchange/http.hpp"
#include "exchange/webseite.hpp"
#include "foundation/ablage.hpp"
#include "foundation/app_config.hpp"
#include "foundation/helfer.hpp"
#include "foundation/json_schnell.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/quelldatei.hpp"
#include "foundation/speicher.hpp"
#include "foundation/version.hpp"
#include "foundation/zeit.hpp"

namespace qv::einsenden {
namespace {

constexpr std::size_t VERLAUF_MAX = 50;
constexpr std::size_t FEHLER_MAX = 200;

// Two sends never overlap, in one process or two (the main window and the overlay): neither
// sends the same records twice nor loses the other's ids or attempts from the log. The threads
// of one process wait here; the processes wait at the log's lock (speicher::sperren).
std::mutex g_senden;

bool gueltige_kennung(const std::string& s) {
  return s.size() == 32 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}


// A file of ours that was not written (the log, the installation id): the window shows it
// until a later write of that file succeeds.
void nicht_geschrieben(const fs::path& pfad, const speicher::Schreibfehler& fehler) {
  ablage::melden({.datei = pfad.filename().string(), .art = ablage::Art::NICHT_GESCHRIEBEN, .kopie = {},
                  .fehlernummer = fehler.fehlernummer, .pfad = pfad});
  std::cerr << fehler.text << std::endl;
}

// A log that can't be written leaves the attempt out; the records stay pending.
void protokoll_schreiben(const Json& log) {
  if (auto ok = speicher::schreiben_mit_grund(protokollpfad(), json_io::text(log, 1), speicher::GETEILTER_SPEICHER); !ok)
    nicht_geschrieben(protokollpfad(), ok.error());
}

Json leeres_protokoll() { return {{"kennungen", Json::array()}, {"verlauf", Json::array()}}; }

// The log as read. `log` holds what can be used: the ids that are texts, the attempts that
// are objects, and every other field as it stands. A file that holds more than that (it is
// cut, no JSON, not an object, or some entries are unusable) is damaged: the next write
// would lose what it holds beyond `log`, so it is copied aside first (`schaden` says what
// the footer then says). A file that is there but can't be read is left as it is.
struct Protokollstand {
  Json log = leeres_protokoll();
  std::optional<ablage::Art> schaden{};
  std::string grund{};                  // the damage in words
  std::optional<std::string> unlesbar{};  // why the file can't be read, with its name
};

// The graver damage wins: the footer tells one sentence per file.
void schaden_vermerken(Protokollstand& s, ablage::Art art, std::string grund) {
  const auto rang = [](ablage::Art a) {
    switch (a) {
      case ablage::Art::BEISEITEGELEGT: return 3;
      case ablage::Art::TEILE_AUSGELASSEN: return 2;
      case ablage::Art::ZAHLEN_FEHLEND: return 1;
      default: return 0;
    }
  };
  if (s.schaden && rang(*s.schaden) >= rang(art)) return;
  s.schaden = art;
  s.grund = std::move(grund);
}

// The usable entries of a list of the log; a list of the wrong kind, or entries of the wrong
// kind, are damage. A missing list is an empty one.
Json brauchbare(const Json& datei, const char* name, bool (Json::*art)() const noexcept, Protokollstand& s) {
  Json aus = Json::array();
  const auto liste = datei.find(name);
  if (liste == datei.end()) return aus;
  if (!liste->is_array()) {
    schaden_vermerken(s, ablage::Art::TEILE_AUSGELASSEN,
                      fmt::format("\"{}\" ist keine Liste, sondern {}", name, quelldatei::art_von(*liste)));
    return aus;
  }
  std::size_t weg = 0;
  for (const auto& e : *liste)
    if ((e.*art)()) aus.push_back(e);
    else ++weg;
  if (weg > 0) schaden_vermerken(s, ablage::Art::TEILE_AUSGELASSEN, fmt::format("\"{}\": {} unbrauchbar", name, quelldatei::eintraege(weg)));
  return aus;
}

Protokollstand protokoll_lesen() {
  const fs::path pfad = protokollpfad();
  Protokollstand s;
  const auto roh = speicher::lesen_mit_fehler(pfad);
  if (!roh) {
    if (roh.error() != ENOENT) s.unlesbar = quelldatei::benennen(pfad, quelldatei::nicht_lesbar(roh.error()));
    return s;
  }
  // A byte-order mark and CR LF line ends are read as every reader reads them; blanks hold nothing to keep.
  const std::string_view text = json_io::ohne_bom(*roh);
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return s;
  const std::string sauber = json_io::utf8_bereinigt(text);
  auto gelesen = json_schnell::parsen_nachsichtig(sauber);
  if (!gelesen || !gelesen->wert.is_object()) {
    schaden_vermerken(s, ablage::Art::BEISEITEGELEGT,
                      gelesen ? "ist kein Objekt, sondern " + quelldatei::art_von(gelesen->wert) : gelesen.error());
    return s;
  }
  Json& datei = gelesen->wert;
  // A number beyond every range counts as missing; in a list of ids it is an unusable entry.
  for (const auto& stelle : gelesen->fehlend)
    if (Json& oben = datei.at(stelle.parent_pointer()); oben.is_object()) oben.erase(stelle.back());
  if (!gelesen->fehlend.empty())
    schaden_vermerken(s, ablage::Art::ZAHLEN_FEHLEND, "enthaelt Zahlen ausserhalb jedes Bereichs");
  if (sauber != text) schaden_vermerken(s, ablage::Art::REPARIERT, "enthaelt ungueltiges UTF-8");
  s.log = datei;
  s.log["kennungen"] = brauchbare(datei, "kennungen", &Json::is_string, s);
  s.log["verlauf"] = brauchbare(datei, "verlauf", &Json::is_object, s);
  return s;
}

// Before a write replaces a damaged log: a copy of it beside it, and the footer says so.
// Without a copy nothing may replace it: the reason, with the file's name.
std::optional<std::string> schaden_sichern(const Protokollstand& s) {
  if (!s.schaden) return std::nullopt;
  const fs::path pfad = protokollpfad();
  const std::string name = pfad.filename().string();
  const auto kopie = ablage::kopie_daneben(pfad, "kaputt");
  if (!kopie) {
    ablage::melden({.datei = name, .art = ablage::Art::UNBENUTZT, .kopie = {}});
    return fmt::format("{} - nicht zu sichern ({}), nichts gesendet", quelldatei::benennen(pfad, s.grund), kopie.error());
  }
  std::cerr << "WARNUNG: " << quelldatei::benennen(name, s.grund) << " - das Original liegt als "
            << kopie->filename().string() << " daneben" << std::endl;
  ablage::melden({.datei = name, .art = *s.schaden, .kopie = kopie->filename().string()});
  return std::nullopt;
}

// The records of the export whose id the log does not hold, in the export's order.
Json offen_nach(const Json& log, const Json& datei) {
  std::set<std::string> gesendet;
  for (const auto& k : log["kennungen"]) gesendet.insert(k.get<std::string>());
  Json offen = Json::array();
  for (const auto& s : datei.value("durchgaenge", Json::array()))
    if (s.contains("id") && s["id"].is_string() && !gesendet.contains(s["id"].get<std::string>())) offen.push_back(s);
  return offen;
}

int zahl_aus(const Json& antwort, const char* feld) {
  if (!antwort.contains(feld) || antwort[feld].is_null()) return 0;
  const Json& w = antwort[feld];
  if (!w.is_number()) throw std::runtime_error(std::string("Antwort: ") + feld + " ist keine Zahl");
  // A count: whole, not negative, within int; anything else is a broken answer, never a wrapped figure.
  const double d = w.get<double>();
  if (!(d >= 0 && d <= std::numeric_limits<int>::max()) || d != std::trunc(d))
    throw std::runtime_error(std::string("Antwort: ") + feld + " ist keine gueltige Anzahl");
  return static_cast<int>(d);
}

std::set<std::string> verworfene_ids(const Json& antwort) {
  std::set<std::string> ids;
  if (!antwort.contains("verworfen") || antwort["verworfen"].is_null()) return ids;
  const Json& liste = antwort["verworfen"];
  if (!liste.is_array()) throw std::runtime_error("Antwort: verworfen ist keine Liste");
  for (const auto& e : liste) {
    if (!e.is_object()) throw std::runtime_error("Antwort: verworfener Eintrag ist kein Objekt");
    if (e.contains("id") && e["id"].is_string()) ids.insert(e["id"].get<std::string>());
  }
  return ids;
}

}  // namespace

void to_json(Json& j, const Einsendebilanz& b) {
  j = Json::object();
  j["gesendet"] = b.gesendet;
  j["angenommen"] = b.angenommen;
  if (b.bekannt) j["bekannt"] = *b.bekannt;
  if (b.verworfen) j["verworfen"] = *b.verworfen;
  j["grund"] = b.grund;
}

std::string ziel() { return webseite::adresse(PFAD); }

bool erlaubt() {
  try {
    return app_config::konfiguration().lesen(app_config::schluessel::DATEN_EINSENDEN);
  } catch (const std::exception&) {
    return false;
  }
}

fs::path kennungspfad() { return pfade::daten_dir() / "installation.txt"; }
fs::path protokollpfad() { return pfade::daten_dir() / "eingesendet.json"; }

std::string installationskennung() {
  const fs::path p = kennungspfad();
  if (const auto text = speicher::lesen(p)) {
    const std::string k(helfer::getrimmt(*text));
    if (gueltige_kennung(k)) return k;
  }
  const std::string neu = pruefsummen::zufall_hex(16);
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  // A lost write gives a new installation at every call: the window says so, as of every store.
  if (const auto ok = speicher::schreiben_mit_grund(p, neu, speicher::GETEILTER_SPEICHER); !ok) nicht_geschrieben(p, ok.error());
  return neu;
}

Json protokoll() { return protokoll_lesen().log; }

Json offene(const std::optional<Json>& alles) { return offen_nach(protokoll(), alles ? *alles : ausfuhr::ausfuhr()); }

Einsendebilanz senden(const std::optional<Json>& saetze, const std::optional<std::string>& adresse) {
  std::lock_guard lock(g_senden);
  if (!erlaubt()) return {.grund = KEINE_EINWILLIGUNG};
  // Held from the read of what is pending to the write of what was sent.
  const auto sperre = speicher::sperren(protokollpfad());
  if (!sperre) {
    nicht_geschrieben(protokollpfad(), sperre.error());
    return {.grund = sperre.error().text};
  }
  // Read once: no other writer changes the log while the lock is held.
  Protokollstand gelesen_log = protokoll_lesen();
  // A log that can't be read may hold every id sent: nothing goes out that it could not record.
  if (gelesen_log.unlesbar) return {.grund = *gelesen_log.unlesbar + " - nichts gesendet"};
  Json liste = saetze ? *saetze : offen_nach(gelesen_log.log, ausfuhr::ausfuhr());
  if (!liste.is_array()) throw std::invalid_argument("Einsendung: Sätze sind keine Liste");
  if (liste.size() > JE_ANFRAGE) liste.erase(liste.begin() + JE_ANFRAGE, liste.end());
  if (liste.empty()) return {.grund = NICHTS_OFFEN};
  for (const auto& s : liste)
    if (!s.is_object() || !s.contains("id") || !s["id"].is_string())
      throw std::invalid_argument("Einsendung: ein Satz ohne id");
  // Every attempt is written to the log: a damaged one is kept first.
  if (auto grund = schaden_sichern(gelesen_log)) return {.grund = helfer::vorne(*grund, FEHLER_MAX)};
  Json log = std::move(gelesen_log.log);

  Json koerper = Json::object();
  koerper["form"] = ausfuhr::FORM;
  koerper["werkzeug"] = std::string(version::VERSION);
  koerper["installation"] = installationskennung();
  koerper["durchgaenge"] = liste;
  const std::string zeit = zeit::iso_lokal();
  const int anzahl = static_cast<int>(liste.size());

  const std::string url = adresse ? *adresse : ziel();
  auto antwort = http::senden({.url = url, .methode = "POST",
                               .koerper = json_io::text(koerper, -1), .inhaltstyp = "application/json",
                               .zeitgrenze_s = ZEITGRENZE_S, .hoechstens = 1 << 20});
  std::optional<Json> gelesen;
  std::string fehler;
  if (!antwort) {
    fehler = antwort.error();
  } else if (auto objekt = http::json_objekt(antwort->koerper, url); !objekt) {
    fehler = objekt.error();
  } else {
    gelesen = std::move(*objekt);
  }
  if (!gelesen) {
    fehler = helfer::vorne(fehler, FEHLER_MAX);
    Json eintrag = {{"zeit", zeit}, {"gesendet", anzahl}, {"angenommen", 0}, {"fehler", fehler}};
    log["verlauf"].insert(log["verlauf"].begin(), eintrag);
    if (log["verlauf"].size() > VERLAUF_MAX) log["verlauf"].erase(log["verlauf"].begin() + VERLAUF_MAX, log["verlauf"].end());
    protokoll_schreiben(log);
    return {.grund = fehler};
  }

  const Json& a = *gelesen;
  const int angenommen = zahl_aus(a, "angenommen");
  const int bekannt = zahl_aus(a, "bekannt");
  const auto verworfen = verworfene_ids(a);

  std::set<std::string> ids;
  for (const auto& k : log["kennungen"]) ids.insert(k.get<std::string>());
  for (const auto& s : liste)
    if (!verworfen.contains(s["id"].get<std::string>())) ids.insert(s["id"].get<std::string>());
  log["kennungen"] = std::vector<std::string>(ids.begin(), ids.end());
  std::vector<std::string> felder;
  for (const auto& [k, v] : liste[0].items()) felder.push_back(k);
  std::sort(felder.begin(), felder.end());
  Json eintrag = {{"zeit", zeit},         {"gesendet", anzahl},
                  {"angenommen", angenommen}, {"bekannt", bekannt},
                  {"verworfen", static_cast<int>(verworfen.size())}, {"felder", felder}};
  log["verlauf"].insert(log["verlauf"].begin(), eintrag);
  if (log["verlauf"].size() > VERLAUF_MAX) log["verlauf"].erase(log["verlauf"].begin() + VERLAUF_MAX, log["verlauf"].end());
  protokoll_schreiben(log);
  return {.gesendet = anzahl, .angenommen = angenommen, .bekannt = bekannt,
          .verworfen = static_cast<int>(verworfen.size()), .grund = ""};
}

Json stand() {
  const bool ja = erlaubt();
  const Json log = protokoll();
  Json s = Json::object();
  s["erlaubt"] = ja;
  s["gesendet"] = log["kennungen"].size();
  s["offen"] = ja ? offene().size() : 0;
  s["zuletzt"] = log["verlauf"].empty() ? Json() : log["verlauf"][0];
  Json zehn = Json::array();
  for (std::size_t i = 0; i < log["verlauf"].size() && i < 10; ++i) zehn.push_back(log["verlauf"][i]);
  s["verlauf"] = zehn;
  s["kennung"] = ja ? Json(installationskennung()) : Json();
  s["ziel"] = ziel();
  return s;
}

}  // namespace qv::einsenden
