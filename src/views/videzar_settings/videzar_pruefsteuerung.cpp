// The self-check's substitutes: a recording overlay control with one real
// measuring pass, and the main window's services around it.
#include <chrono>
#include <iostream>

#include <fmt/format.h>
#include <opencv2/core.hpp>

#include "evaluation/gegner_archiv.hpp"
#include "evaluation/gegner_bildleser.hpp"
#include "evaluation/scoring.hpp"
#include "foundation/faeden.hpp"
#include "foundation/pfade.hpp"
#include "foundation/spielfakten.hpp"
#include "foundation/sprache.hpp"
#include "foundation/zeit.hpp"
#include "game/spielsteuerung.hpp"
#include "recognition/capture.hpp"
#include "recognition/matcher.hpp"
#include "recognition/rovaz.hpp"
#include "views/videzar_settings/videzar_selbsttest.hpp"

namespace qv::view_videzar {

using sprache::t;

namespace {

// Closes a pass's matcher when the pass ends, whichever way.
struct MatcherSchluss {
  matcher::ItemMatcher* m = nullptr;
  // An instance has to be declared after its matcher: locals are destroyed in reverse order, so
  // close() then runs while the matcher still exists.
  ~MatcherSchluss() {
    if (m) m->close();
  }
};

// Uses the steady clock, so a change of the system time during a pass cannot distort the duration.
double ms_seit(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

PruefSteuerung::PruefSteuerung(app_config::Konfiguration& konfig) : konfig_(konfig) {}

// Writes a call as text, with a comma after the arguments if there are any: "einschalten()" or
// "beim_erkennen(<horcher>,)". The self-check compares the beginnings of these strings, so the
// method name has to come first.
void PruefSteuerung::notiere(const std::string& name, const std::string& argumente) {
  aufrufe.push_back(name + "(" + argumente + (argumente.empty() ? "" : ",") + ")");
}

bool PruefSteuerung::ist_an() const { return konfig_.lesen(app_config::schluessel::VIDEZAR_AKTIV); }

// Hands out a copy made under the lock, so the caller's record is unaffected when melden puts a
// newer one in place.
std::optional<videzar::Taktbericht> PruefSteuerung::letzte_erkennung() const {
  std::lock_guard lock(mutex_);
  if (!letzte_) return std::nullopt;
  return *letzte_;
}

app::Entferner PruefSteuerung::beim_erkennen(std::function<void(const videzar::Taktbericht&)> horcher) {
  notiere("beim_erkennen", "<horcher>");
  // Two std::function objects cannot be compared, so the shared pointer gives the listener an
  // identity for its removal. It also keeps the listener alive while melden works on its copy of
  // the list.
  auto eintrag = std::make_shared<std::function<void(const videzar::Taktbericht&)>>(std::move(horcher));
  std::lock_guard lock(mutex_);
  horcher_.push_back(eintrag);
  // The remover holds the listener weakly. Once the entry is gone, lock() yields null and matches
  // nothing in the list, so a second call has no effect. It uses mutex_ of this object and must
  // not be called after the object's end.
  return [this, schwach = std::weak_ptr(eintrag)] {
    std::lock_guard lock(mutex_);
    std::erase_if(horcher_, [&](const auto& h) { return h == schwach.lock(); });
  };
}

// The listener is dropped, as this substitute reports no changes of state; the returned remover
// has nothing to do.
app::Entferner PruefSteuerung::beim_zustandswechsel(std::function<void()>) {
  notiere("beim_zustandswechsel", "<horcher>");
  return [] {};
}

// Records the call and reports success without switching anything on; ist_an() goes on reading the
// configuration.
std::pair<bool, std::string> PruefSteuerung::einschalten() {
  notiere("einschalten");
  return {true, ""};
}

bool PruefSteuerung::entsperren() {
  notiere("entsperren");
  return false;
}

std::optional<app::Lage> PruefSteuerung::festnageln() {
  notiere("festnageln");
  return std::nullopt;
}

void PruefSteuerung::melden(videzar::Taktbericht bericht) {
  auto neu = std::make_shared<const videzar::Taktbericht>(std::move(bericht));
  std::vector<std::shared_ptr<std::function<void(const videzar::Taktbericht&)>>> kopie;
  {
    std::lock_guard lock(mutex_);
    letzte_ = neu;
    // The list is copied under the lock and called without it, because a listener may call
    // letzte_erkennung() or its remover, which lock mutex_ themselves. A listener removed in the
    // meantime can still receive this one record.
    kopie = horcher_;
  }
  for (const auto& h : kopie) {
    try {
      (*h)(*neu);
    } catch (...) {
    }
  }
}

void PruefSteuerung::messen() {
  faeden::dazu(messungen_, "quarn-pruefmessung", [this](std::stop_token) { einmal_messen(); });
}

bool PruefSteuerung::abwarten(std::chrono::milliseconds bis) {
  bool alle = true;
  // The join stands left of && so that it is carried out for each thread even after one has
  // failed. The limit counts per thread: two threads and 30 s can take 60 s. A limit of 0 ms makes
  // this a mere query.
  for (auto& f : messungen_) alle = f.beitreten(bis) && alle;
  return alle;
}

// Sends two records per pass: "messen" at the start, then "kein_spiel", "aufnahme_fehler",
// "kein_shop" or "ok". Exceptions derived from std::exception end as "aufnahme_fehler" too, so the
// view is not left with the first record.
void PruefSteuerung::einmal_messen() {
  const double takt = konfig_.lesen(app_config::schluessel::VIDEZAR_TAKTRATE_S);
  // Every record carries the time it was made and the interval.
  const auto bericht = [&](const char* zustand) {
    return videzar::Taktbericht{.zustand = zustand, .takt_s = takt, .zeit = zeit::sekunden_seit_1970()};
  };
  melden(bericht("messen"));
  auto start = std::chrono::steady_clock::now();
  try {
    const auto fenster = capture::find_game_window();
    if (!fenster) {
      auto b = bericht("kein_spiel");
      b.dauer_ms = ms_seit(start);
      melden(std::move(b));
      return;
    }
    const cv::Mat bild = capture::grab_window(fenster);
    if (bild.empty()) {
      auto b = bericht("aufnahme_fehler");
      b.dauer_ms = ms_seit(start);
      melden(std::move(b));
      return;
    }
    const int w = fenster->width, h = fenster->height;
    const auto [zentren, quelle] = capture::shop_slots_for(capture::bildrahmen(bild, w, h));
    if (zentren.empty()) {
      auto b = bericht("kein_shop");
      b.gefunden = 0;
      b.felder = 0;
      b.quelle = quelle;
      // The search for an opponent belongs to this branch; a pass that finds shop slots does not
      // look for one.
      b.gegner_gesehen = gegner_merken(&bild);
      b.dauer_ms = ms_seit(start);
      b.meldung = t("videzar.ansicht.pruef_kein_laden");
      // Sets an empty list, which differs from the absent one in the records above.
      b.ergebnisse.emplace();
      melden(std::move(b));
      return;
    }
    matcher::ItemMatcher m(pfade::daten_dir());
    const MatcherSchluss schluss{&m};
    // Starts the clock anew, so the duration of an "ok" record leaves out capture, slot search and
    // the construction of the matcher. Building the advisor below is included.
    start = std::chrono::steady_clock::now();
    matcher::Aufruf aufruf;
    aufruf.slot_centers = zentren;
    const auto rahmen = capture::bildrahmen(bild, w, h);
    aufruf.slot_size = capture::slot_size_for(rahmen);
    aufruf.scale = capture::sprite_scale_for(rahmen);
    const auto slugs = m.match_slots(bild, aufruf).slugs();
    const auto turm = rovaz::read_rovaz(m, rahmen);
    const scoring::BuildAdvisor advisor(pfade::daten_dir());
    const auto bewertet = advisor.rate_shop_adaptive(slugs, turm);
    const double dauer = ms_seit(start);
    const auto zaehlen = [](const auto& liste) {
      return static_cast<int>(std::ranges::count_if(liste, [](const auto& s) { return s.has_value(); }));
    };
    const int gefunden = zaehlen(slugs);
    std::vector<ergebniszeilen::Ergebniszeile> zeilen;
    // When no slot was matched the rows stay empty, whatever the advisor returned.
    if (gefunden > 0)
      for (const auto& b : bewertet) zeilen.push_back(ergebniszeilen::aus_bewertung(b));
    auto b = bericht("ok");
    b.gefunden = gefunden;
    b.felder = static_cast<int>(slugs.size());
    b.turm = zaehlen(turm);
    b.dauer_ms = dauer;
    b.quelle = quelle;
    // 400 ms exactly still counts as unthrottled, 401 ms does not.
    b.gedrosselt = dauer > 400;
    b.ergebnisse = std::move(zeilen);
    melden(std::move(b));
  } catch (const std::exception& e) {
    auto b = bericht("aufnahme_fehler");
    b.meldung = t("videzar.ansicht.pruef_fehler", {{"grund", e.what()}});
    melden(std::move(b));
  }
}

// bild_zeiger must point to a cv::Mat that outlives the call; the cast cannot check the type.
bool PruefSteuerung::gegner_merken(const void* bild_zeiger) {
  const cv::Mat& bild = *static_cast<const cv::Mat*>(bild_zeiger);
  {
    std::lock_guard lock(mutex_);
    const double jetzt = zeit::sekunden_seit_1970();
    if (jetzt - letzter_gegner_ < GEGNER_TAKT_S) return false;
    // The time is noted before the attempt, so a failed one uses up the interval as well. A call
    // within GEGNER_TAKT_S of the last attempt returns false before a matcher is built.
    letzter_gegner_ = jetzt;
  }
  try {
    matcher::ItemMatcher m(pfade::daten_dir());
    const MatcherSchluss schluss{&m};
    gegner_archiv::Gegnerarchiv archiv;
    return archiv.merken(bild, gegner_archiv::bildleser(&m)).gespeichert;
  } catch (...) {
    return false;
  }
}

PruefApp::PruefApp()
    : config(app_config::konfiguration()),
      spiel(std::make_unique<game_control::Spielsteuerung>(spielfakten::STEAM_APPID, game_control::EXE_NAME, &config)),
      videzar_steuerung(std::make_unique<PruefSteuerung>(config)) {}

PruefApp::~PruefApp() = default;

// The services are raw pointers into this object, and melde captures it, so the PruefApp has to
// outlive whoever holds the returned value.
app::Dienste PruefApp::dienste() {
  app::Dienste d;
  d.config = &config;
  d.spiel = spiel.get();
  d.videzar_steuerung = videzar_steuerung.get();
  d.melde = [this](const std::string& text, const std::string& art) {
    meldungen.emplace_back(art, text);
    std::cout << "melde[" << art << "] " << text << std::endl;
  };
  d.zeige_ansicht = [](const std::string& name) { std::cout << "zeige_ansicht(" << name << ")" << std::endl; };
  return d;
}

}  // namespace qv::view_videzar
