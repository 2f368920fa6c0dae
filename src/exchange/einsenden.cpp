#include "exchange/einsenden.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <mutex>
#include <cmath>
#include <limits>
#include <set>

#include "exchange/ausfuhr.hpp"
#include "exchange/http.hpp"
#include "exchange/webseite.hpp"
#include "foundation/ablage.hpp"
#include "foundation/app_config.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefsummen.hpp"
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


// A log that was not written: the window shows it until a later write of the log succeeds.
void nicht_geschrieben(const speicher::Schreibfehler& fehler) {
  const fs::path pfad = protokollpfad();
  ablage::melden({.datei = pfad.filename().string(), .art = ablage::Art::NICHT_GESCHRIEBEN, .kopie = {},
                  .fehlernummer = fehler.fehlernummer, .pfad = pfad});
  std::cerr << fehler.text << std::endl;
}

// A log that can't be written leaves the attempt out; the records stay pending.
void protokoll_schreiben(const Json& log) {
  if (auto ok = speicher::schreiben_mit_grund(protokollpfad(), json_io::text(log, 1), speicher::GETEILTER_SPEICHER); !ok)
    nicht_geschrieben(ok.error());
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
  // A lost write would give a new installation next start: say so.
  if (const auto ok = speicher::schreiben(p, neu, speicher::GETEILTER_SPEICHER); !ok)
    std::cerr << "Installationskennung nicht gespeichert: " << ok.error() << std::endl;
  return neu;
}

Json protokoll() {
  Json log = {{"kennungen", Json::array()}, {"verlauf", Json::array()}};
  const auto gelesen = json_io::lesen(protokollpfad());
  if (!gelesen || !gelesen->is_object()) return log;
  if (gelesen->contains("kennungen") && (*gelesen)["kennungen"].is_array()) log["kennungen"] = (*gelesen)["kennungen"];
  if (gelesen->contains("verlauf") && (*gelesen)["verlauf"].is_array()) log["verlauf"] = (*gelesen)["verlauf"];
  return log;
}

Json offene(const std::optional<Json>& alles) {
  const Json datei = alles ? *alles : ausfuhr::ausfuhr();
  std::set<std::string> gesendet;
  const Json log = protokoll();
  for (const auto& k : log["kennungen"])
    if (k.is_string()) gesendet.insert(k.get<std::string>());
  Json offen = Json::array();
  for (const auto& s : datei.value("durchgaenge", Json::array()))
    if (s.contains("id") && s["id"].is_string() && !gesendet.contains(s["id"].get<std::string>())) offen.push_back(s);
  return offen;
}

Einsendebilanz senden(const std::optional<Json>& saetze, const std::optional<std::string>& adresse) {
  std::lock_guard lock(g_senden);
  if (!erlaubt()) return {.grund = KEINE_EINWILLIGUNG};
  // Held from the read of what is pending to the write of what was sent.
  const auto sperre = speicher::sperren(protokollpfad());
  if (!sperre) {
    nicht_geschrieben(sperre.error());
    return {.grund = sperre.error().text};
  }
  Json liste = saetze ? *saetze : offene();
  if (!liste.is_array()) throw std::invalid_argument("Einsendung: Sätze sind keine Liste");
  if (liste.size() > JE_ANFRAGE) liste.erase(liste.begin() + JE_ANFRAGE, liste.end());
  if (liste.empty()) return {.grund = NICHTS_OFFEN};
  for (const auto& s : liste)
    if (!s.is_object() || !s.contains("id") || !s["id"].is_string())
      throw std::invalid_argument("Einsendung: ein Satz ohne id");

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
    Json log = protokoll();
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

  Json log = protokoll();
  std::set<std::string> ids;
  for (const auto& k : log["kennungen"])
    if (k.is_string()) ids.insert(k.get<std::string>());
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
