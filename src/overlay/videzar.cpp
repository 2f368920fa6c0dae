/*
 * Runs a recognition cycle on a worker thread and sends what it finds to a display. Each tick
 * takes a frame, from a replay image or the game window, and looks for the shop in it: with a shop
 * the fields are matched, corrected for ice, completed with facts read from the picture and rated,
 * without one the encounter offers are tried. lesung_ holds what was read from the current pixels,
 * so an equal frame is not analysed twice, and last_state_, guarded by lock_, keeps equal results
 * from being rated and drawn again. Display calls wait for ui_bereit(), and the value a tick
 * returns is the pause in seconds before the next.
 */
#include "overlay/videzar.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <iostream>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <opencv2/imgproc.hpp>

#include "foundation/helfer.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/sprache.hpp"
#include "foundation/zeit.hpp"
#include "recognition/feldwiederholung.hpp"
#include "tk/tk.hpp"

namespace qv::videzar {

namespace {

using ergebniszeilen::Ergebniszeile;
using sprache::t;

// Rounds to the nearest whole number instead of cutting off, so 12.7 gives "13".
std::string ganz_ms(double ms) { return fmt::format("{:.0f}", ms); }

std::string uhrzeit() { return zeit::lokal_format("%H:%M:%S"); }

// Puts in one entry per field, recognised or not, so an index in the array is still the field's
// index.
Json slugs_json(const Slugs& slugs) {
  Json j = Json::array();
  for (const auto& s : slugs) j.push_back(helfer::als_json(s));
  return j;
}

}  // namespace

// Queues the call with the window instead of making it on the calling thread. The lambda holds a
// plain pointer to the window and not to this adapter, so the window has to outlive the calls
// still queued. It is mutable because the rows are moved on once more when it runs.
void FensterAnzeige::show_results(std::vector<Ergebniszeile> zeilen) {
  auto* f = &fenster_;
  f->post([f, zeilen = std::move(zeilen)]() mutable { f->show_results(std::move(zeilen)); });
}

void FensterAnzeige::show_rovaz(turmstreifen::Turminfo info) {
  auto* f = &fenster_;
  f->post([f, info = std::move(info)] { f->show_rovaz(info); });
}

void FensterAnzeige::set_status(std::string text, std::string ton) {
  auto* f = &fenster_;
  f->post([f, text = std::move(text), ton = std::move(ton)] { f->set_status(text, ton); });
}

// Asked directly instead of posted, because the tick needs the answer at once to rate against it.
std::optional<std::string> FensterAnzeige::current_build() const { return fenster_.current_build(); }

bool FensterAnzeige::closed() const { return fenster_.closed(); }

// The advisor is the one service demanded up front, since tick() uses it without a further test.
// The check looks at the member because the parameter has already been moved from.
VidezarApp::VidezarApp(Dienste dienste, Optionen optionen)
    : interval(optionen.interval),
      use_rovaz(optionen.use_rovaz),
      verbose(optionen.verbose),
      dienste_(std::move(dienste)),
      replay_(std::move(optionen.replay)),
      mitschnitt_erzwungen_(optionen.mitschnitt) {
  if (!dienste_.advisor) throw std::invalid_argument("VidezarApp braucht die Bewertung (advisor)");
}

VidezarApp::~VidezarApp() { beenden(); }

// Takes effect for workers started afterwards and for calls from other threads. A worker already
// running keeps the display it bound at its start.
void VidezarApp::anzeige_setzen(std::shared_ptr<Anzeige> anzeige) {
  std::lock_guard sperre(anzeige_mutex_);
  anzeige_ = std::move(anzeige);
}

namespace {
// The window a worker was started with: a worker that outlives its stop shows
// its last results there (where nothing shows any more), never in a newer one.
thread_local std::shared_ptr<Anzeige> eigene_anzeige;
// A flag of its own is needed because a null eigene_anzeige is a valid binding: a worker started
// without a display stays without one instead of falling back to anzeige_.
thread_local bool anzeige_gebunden = false;
}  // namespace

// Hands out a shared pointer, so the display stays alive for the caller even if anzeige_setzen()
// replaces it meanwhile.
std::shared_ptr<Anzeige> VidezarApp::anzeige() const {
  if (anzeige_gebunden) return eigene_anzeige;
  std::lock_guard sperre(anzeige_mutex_);
  return anzeige_;
}

void VidezarApp::ui_bereit() {
  {
    // The flag is set under the mutex the waiters hold while testing it. Otherwise the
    // notification could fall between a waiter's test and its sleep, and the waiter would sit out
    // the full UI_WARTEN.
    std::lock_guard sperre(ui_mutex_);
    ui_ready_ = true;
  }
  ui_cv_.notify_all();
}

// Waits at most UI_WARTEN for ui_bereit(). On false the callers drop what they wanted to show
// instead of queueing it for a window that is not there yet.
bool VidezarApp::ui_abwarten() {
  if (ui_ready_) return true;
  // On the UI thread itself the call is queued at once and runs with the loop.
  if (tk::aktiv() && tk::auf_ui_thread()) return true;
  std::unique_lock sperre(ui_mutex_);
  return ui_cv_.wait_for(sperre, UI_WARTEN, [this] { return ui_ready_.load(); });
}

// Seconds from the injected clock if there is one, else from the steady clock, which does not jump
// when the system time is set. The zero point has no meaning, so the values serve for differences.
double VidezarApp::jetzt() const {
  if (dienste_.uhr) return dienste_.uhr();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------- texts and hand-offs

std::string konsolenzeile(std::string_view ton, std::string_view text) {
  // Pads the tone to four characters so that the texts line up: "ok" takes the same room as
  // "warn". A longer tone is not cut.
  return fmt::format("[{}] {:<4} {}", uhrzeit(), ton, text);
}

// The console line does not depend on the window. A closed display is ruled out before
// ui_abwarten(), so nobody waits for a window that is gone.
void VidezarApp::say(const std::string& text, const std::string& ton) {
  if (verbose) std::cout << konsolenzeile(ton, text) << std::endl;
  const auto a = anzeige();
  if (!a || a->closed() || !ui_abwarten()) return;
  a->set_status(text, ton);
}

// Forgetting the last state makes the next shop tick rate again even if the picture is the same.
// The lock is released before say(), which may wait for the UI and would otherwise hold up the
// worker at its own state comparison.
void VidezarApp::on_build_change(const std::optional<std::string>& name) {
  {
    std::lock_guard sperre(lock_);
    last_state_.reset();
  }
  if (name && !name->empty())
    say(t("lauf.build", {{"name", *name}}));
  else
    say(t("lauf.nach_turm"));
}

// Both keys have to go. With last_state_ alone reset the rows would be sent again, but
// push_rovaz() would find its own key equal and leave the tower strip as it was.
void VidezarApp::neu_zeichnen() {
  std::lock_guard sperre(lock_);
  last_state_.reset();
  last_rovaz_shown_.reset();
}

void VidezarApp::zustand_melden(const Taktbericht& bericht) {
  if (beim_bericht) beim_bericht(bericht);
}

// An exception from the listener ends here. Let through, it would reach worker(), which would
// announce a failed tick although the recognition itself had worked.
void VidezarApp::melden(const Taktbericht& bericht) {
  try {
    zustand_melden(bericht);
  } catch (...) {
    std::cerr << "Erkennungsbericht nicht weitergegeben: " << helfer::ausnahme_text(std::current_exception())
              << std::endl;
  }
}

// ---------------------------------------------------------------- worker

void VidezarApp::worker_starten() {
  // A worker told to stop that is still finishing its tick is let go; the new
  // one waits for that tick (tick_mutex_) before its own.
  if (faden_.laeuft() && !faden_.token().stop_requested()) return;
  faden_ = faeden::Faden("quarn-worker", [this](std::stop_token halt) { worker(halt); });
}

bool VidezarApp::laeuft() const { return faden_.laeuft(); }

// A cycle that was never started counts as stopped. Otherwise the result tells whether the thread
// ended within the given time; on false it may still be finishing its tick.
bool VidezarApp::stoppen(std::chrono::milliseconds warten) {
  if (!faden_.gestartet()) return true;
  faden_.anhalten();
  ui_cv_.notify_all();
  return faden_.beitreten(warten);
}

void VidezarApp::worker(std::stop_token halt) {
  // Bound before anything else, because say() and tick() get their display through anzeige() and
  // must not pick up one that is set later.
  eigene_anzeige = anzeige();
  anzeige_gebunden = true;
  {
    std::unique_lock sperre(ui_mutex_);
    // A stop request alone does not wake a condition variable. The callback notifies it, so the
    // wait below sees stop_requested() at once instead of running to its timeout.
    std::stop_callback wecken(halt, [this] { ui_cv_.notify_all(); });
    // The result is ignored on purpose: after the timeout the cycle starts anyway, and each
    // display call checks for itself whether the UI is ready.
    ui_cv_.wait_for(sperre, UI_WARTEN, [&] { return ui_ready_.load() || halt.stop_requested(); });
  }
  while (!halt.stop_requested()) {
    double warten = interval.load();
    try {
      // Keeps two workers from ticking at the same time. The wait for an older worker's tick can
      // take a while, hence the second look at the stop request. The lock ends with the try block,
      // so it is not held during the pause.
      std::lock_guard ein_takt(tick_mutex_);
      if (halt.stop_requested()) break;
      warten = tick();
    } catch (...) {
      // A failed tick costs only itself: the error is shown, and the next try follows after the
      // normal interval, not after a value the broken tick had in mind.
      const auto fehler = std::current_exception();
      std::cerr << "[quarn-worker] " << helfer::ausnahme_text(fehler) << std::endl;
      say(t("lauf.fehler", {{"fehler", helfer::ausnahme_meldung(fehler)}}), "warn");
      warten = interval.load();
    }
    if (const auto a = anzeige(); a && a->closed()) break;
    // A negative pause is raised to 0 before the conversion; 0.75 s becomes 750 ms.
    const auto ms = std::chrono::milliseconds(static_cast<long long>(std::max(0.0, warten) * 1000.0));
    // The pause is tied to the stop token, so a stop ends it early and with it the loop.
    if (!faeden::warten(halt, ms)) break;
  }
}

// The worker is told to stop first because its ticks use the capture log and the services released
// afterwards. Each release swallows its own error so that the next one still happens. Clearing
// both members makes a second call harmless, such as the destructor's after an explicit one.
void VidezarApp::beenden() {
  stoppen();
  if (mitschnitt_) {
    try {
      mitschnitt_->stoppen(2.0);
    } catch (...) {
    }
    mitschnitt_.reset();
  }
  if (dienste_.schliessen) {
    try {
      dienste_.schliessen();
    } catch (...) {
    }
    dienste_.schliessen = nullptr;
  }
}

// ---------------------------------------------------------------- the tick

int VidezarApp::turm_erkannt() const {
  return static_cast<int>(std::ranges::count_if(rovaz_slugs_, [](const auto& s) { return s.has_value(); }));
}

// Fills in what the reports of finished ticks have in common. The throttling flag comes from
// paced_, so pace() has to run first, as it does in each caller.
Taktbericht VidezarApp::bericht_anfang(const std::string& zustand, int gefunden, int felder, double dauer_ms,
                                       double warten) const {
  return {.zustand = zustand,
          .gefunden = gefunden,
          .felder = felder,
          .turm = use_rovaz ? turm_erkannt() : 0,
          .dauer_ms = dauer_ms,
          .takt_s = warten,
          .gedrosselt = paced_,
          .quelle = slot_quelle_,
          .slot_ms = slot_ms_};
}

// Returns the pause in seconds. The order of the steps matters: ice is resolved before the picture
// facts, the tower is read before the rating, and the state comparison comes before any drawing.
double VidezarApp::tick() {
  const double start = jetzt();
  capture::Bildrahmen b;
  if (replay_) {
    b = capture::bildrahmen(*replay_);
  } else {
    // The shared way out when there is no picture to read: it warns, reports the state and asks
    // for the idle pause. Rows and last state stay untouched, so an unchanged shop need not be
    // drawn again after a break.
    const auto leerlauf = [this](const char* text, const char* zustand) {
      say(t(text), "warn");
      melden({.zustand = zustand, .takt_s = IDLE_INTERVAL});
      return IDLE_INTERVAL;
    };
    const auto fenster = dienste_.fenster_finden();
    if (!fenster) return leerlauf("lauf.spiel_laeuft_nicht", "kein_spiel");
    if (!dienste_.ist_aktiv(*fenster)) return leerlauf("lauf.nicht_vorn", "pausiert");
    cv::Mat bild = dienste_.greifen(*fenster);
    if (bild.empty()) return leerlauf("lauf.aufnahme_fehler", "aufnahme_fehler");
    // Handing the picture on is a side job; if it fails, the tick goes on.
    if (dienste_.bild_merken) {
      try {
        dienste_.bild_merken(bild);
      } catch (...) {
      }
    }
    b = capture::bildrahmen(bild, fenster->width, fenster->height);
  }

  // Has to come before the picture facts, because paket_noetig() asks for the label of each field
  // while a capture log is running.
  mitschnitt_pruefen();

  // Other pixels throw away the whole reading at once: search, slugs, prices, facts and tower
  // fingerprint belong to one picture. A cv::Mat copy shares its pixels, so a held frame must not
  // be overwritten in place, or it would be compared with itself.
  if (!matcher::gleiche_pixel(b.bild, lesung_.bild)) lesung_ = Bildlesung{.bild = b.bild};
  const double such_start = jetzt();
  // A negative result is kept too, and a find without field centres counts as no shop. If the
  // search throws, the value stays open and the next tick searches again.
  if (lesung_.suche == Ladensuche::offen) {
    auto gefunden = dienste_.shop_suchen(b);
    const bool mit_feldern = gefunden && !gefunden->zentren.empty();
    lesung_.suche = mit_feldern ? Ladensuche::mit_laden : Ladensuche::ohne_laden;
    if (mit_feldern) lesung_.fund = std::move(*gefunden);
  }
  slot_ms_ = (jetzt() - such_start) * 1000.0;
  const bool shop = lesung_.suche == Ladensuche::mit_laden;
  slot_quelle_ = shop ? capture::QUELLE_DYNAMISCH : capture::QUELLE_KEIN_LADEN;
  if (!shop) return tick_ohne_shop(b, start);
  const capture::ShopFund& fund = lesung_.fund;

  const int felder = static_cast<int>(fund.zentren.size());
  const double match_start = jetzt();
  if (!lesung_.slugs) lesung_.slugs = dienste_.zuordnen(b, fund.zentren);
  // A copy, because frost_behandeln() overwrites the entries under ice while the reading has to
  // keep the matcher's own result for the next equal frame.
  Slugs slugs = *lesung_.slugs;
  const double match_ms = (jetzt() - match_start) * 1000.0;
  // Brings a shorter result to one entry per centre, the added ones empty, so that slugs, flags,
  // prices and facts can share one index.
  slugs.resize(fund.zentren.size());

  // Runs before the facts are read: a slug restored from memory can make reading that field's
  // label unnecessary, while a discarded guess makes it necessary.
  const Frost frost = frost_behandeln(b, fund, slugs);
  const Fakten fakten = bildfakten_lesen(b, fund, slugs);

  if (mitschnitt_) {
    Json zusatz = Json::object();
    zusatz["fenster"] = {b.breite, b.hoehe};
    zusatz["felder"] = felder;
    zusatz["quelle"] = slot_quelle_;
    zusatz["slot_ms"] = pywerte::runden(slot_ms_, 1);
    zusatz["match_ms"] = pywerte::runden(match_ms, 1);
    zusatz["eingefroren"] = frost_felder_;
    zusatz["frost"] = frost.grund.empty() ? Json(nullptr) : Json(frost.grund);
    // Null says that no facts were read at all, as opposed to arrays with one entry per field.
    if (fakten.felder.empty()) {
      zusatz["pakete"] = nullptr;
      zusatz["seltenheiten"] = nullptr;
    } else {
      Json pakete = Json::array(), seltenheiten = Json::array();
      for (const auto& f : fakten.felder) {
        pakete.push_back(helfer::als_json(f.pack));
        seltenheiten.push_back(helfer::als_json(f.rarity));
      }
      zusatz["pakete"] = pakete;
      zusatz["seltenheiten"] = seltenheiten;
    }
    mitschnitt_anbieten(b.bild, "laden", slugs, zusatz);
  }

  // Comes before the copy of rovaz_slugs_, so a tower read in this tick already counts in this
  // tick's rating.
  const bool turm_gelesen = maybe_read_rovaz(b);
  const Slugs besitz = use_rovaz ? rovaz_slugs_ : Slugs{};
  const auto a = anzeige();
  std::optional<std::string> build = a ? a->current_build() : std::nullopt;
  // An empty name means the same as no choice.
  if (build && build->empty()) build.reset();
  // Without the tower there is nothing to rate against but a chosen build. Past this point, build
  // therefore has a value whenever use_rovaz is off, and the rate_shop() call relies on that.
  if (!use_rovaz && !build) return interval.load();

  Ladenstand stand{.slugs = slugs, .besitz = besitz, .build = build, .eis = frost.flags};
  for (const auto& beob : fakten.beobachtungen) {
    stand.pakete.push_back(beob ? beob->pack : std::nullopt);
    stand.seltenheiten.push_back(beob ? beob->rarity : std::nullopt);
  }
  bool unveraendert = false;
  {
    Anzeigestand neu{std::move(stand)};
    // Comparison and replacement happen under one lock, since on_build_change() and neu_zeichnen()
    // may reset the state from another thread in between.
    std::lock_guard sperre(lock_);
    unveraendert = last_state_ == neu;
    last_state_ = std::move(neu);
  }
  const int erkannt = static_cast<int>(std::count_if(slugs.begin(), slugs.end(), [](const auto& s) { return s.has_value(); }));

  // A fresh tower reading goes on even if the state is equal, because the strip also shows names
  // that the state does not contain.
  if (unveraendert && !turm_gelesen) {
    const double dauer = (jetzt() - start) * 1000.0;
    const double warten = pace(dauer).first;
    Taktbericht bericht = bericht_anfang("ok", erkannt, felder, dauer, warten);
    bericht.unveraendert = true;
    melden(bericht);
    return warten;
  }

  if (use_rovaz) push_rovaz(dienste_.advisor->analyze_rovaz(besitz));

  const bool beobachtet = std::any_of(fakten.beobachtungen.begin(), fakten.beobachtungen.end(),
                                      [](const auto& o) { return o.has_value(); });
  const bool gefroren = std::find(frost.flags.begin(), frost.flags.end(), true) != frost.flags.end();
  // Only a shop with nothing to say about any field is shown as empty. One frozen field or one
  // label read from the picture is enough to go on to the rating, even with no slug recognised.
  if (erkannt == 0 && !gefroren && !beobachtet) {
    if (a && ui_abwarten()) a->show_results({});
    const double dauer = (jetzt() - start) * 1000.0;
    const double warten = pace(dauer).first;
    say(status_line(0, felder, dauer, t("lauf.laden_leer", {{"felder", felder}}), warten), "info");
    Taktbericht bericht = bericht_anfang("ok", 0, felder, dauer, warten);
    bericht.ergebnisse.emplace();
    melden(bericht);
    return warten;
  }

  std::vector<scoring::ItemBewertung> zeilen =
      use_rovaz ? dienste_.advisor->rate_shop_adaptive(slugs, besitz, build, fakten.beobachtungen)
                : dienste_.advisor->rate_shop(slugs, *build, {}, fakten.beobachtungen);
  // Pairs rows and flags by index, so the rows must still stand in field order. It also has to
  // precede the conversion below, or the ice notes would be missing from the displayed rows.
  frost_kennzeichnen(zeilen, frost.flags, frost.grund);

  std::vector<Ergebniszeile> anzeigezeilen;
  anzeigezeilen.reserve(zeilen.size());
  for (const auto& z : zeilen) anzeigezeilen.push_back(ergebniszeilen::aus_bewertung(z));
  // The rows go out as a copy because the report takes over the originals further down.
  if (a && ui_abwarten()) a->show_results(anzeigezeilen);
  if (!zeilen.empty() && dienste_.beratung_zaehlen) {
    try {
      dienste_.beratung_zaehlen();
    } catch (...) {
    }
  }

  const double dauer = (jetzt() - start) * 1000.0;
  const double warten = pace(dauer).first;
  say(status_line(erkannt, felder, dauer, std::nullopt, warten), "ok");
  Taktbericht bericht = bericht_anfang("ok", erkannt, felder, dauer, warten);
  bericht.ergebnisse = std::move(anzeigezeilen);
  bericht.eingefroren = frost_felder_;
  bericht.erinnert = frost_geloest_;
  bericht.frost_grund = frost.grund;
  melden(bericht);
  return warten;
}

// The tick's path for a frame without a shop: shows encounter offers if there are any, otherwise
// an empty list, and returns the pause like tick().
double VidezarApp::tick_ohne_shop(const capture::Bildrahmen& b, double start) {
  frost_felder_ = 0;
  frost_geloest_ = 0;
  frost_grund_.clear();

  std::vector<Ergebniszeile> zeilen = begegnung_zeilen(b);

  // The sprites alone make up this state. Since it is of another kind than a shop's, the first
  // tick after a shop differs from it, and the shop's rows are replaced even when there is nothing
  // new to list.
  OhneLaden stand;
  for (const auto& z : zeilen) stand.sprites.push_back(z.sprite);
  bool anders = false;
  {
    Anzeigestand neu{std::move(stand)};
    std::lock_guard sperre(lock_);
    anders = last_state_ != neu;
    last_state_ = std::move(neu);
  }
  if (const auto a = anzeige(); anders && a && ui_abwarten()) a->show_results(zeilen);

  if (mitschnitt_) {
    Json zusatz = Json::object();
    zusatz["fenster"] = {b.breite, b.hoehe};
    zusatz["slot_ms"] = slot_ms_;
    mitschnitt_anbieten(b.bild, "kein_laden", {}, zusatz);
  }

  const double dauer = (jetzt() - start) * 1000.0;
  const double warten = pace(dauer).first;
  const int anzahl = static_cast<int>(zeilen.size());
  Taktbericht bericht;
  if (!zeilen.empty()) {
    const std::string wer = begegnung_wer_.value_or("?");
    say(t("lauf.begegnung", {{"wer", wer}, {"anzahl", anzahl}, {"dauer", ganz_ms(dauer)}}), "info");
    bericht = bericht_anfang("begegnung", anzahl, 0, dauer, warten);
    bericht.meldung = t("lauf.begegnung_kurz", {{"wer", wer}});
  } else {
    say(t("lauf.kein_laden", {{"slot_ms", ganz_ms(slot_ms_)}, {"dauer", ganz_ms(dauer)}}), "info");
    bericht = bericht_anfang("kein_shop", 0, 0, dauer, warten);
    bericht.meldung = t("lauf.kein_laden_kurz");
  }
  bericht.ergebnisse = std::move(zeilen);
  melden(bericht);
  return warten;
}

// ---------------------------------------------------------------- encounter rows

std::vector<Ergebniszeile> VidezarApp::begegnung_zeilen(const capture::Bildrahmen& b) {
  // Every error path here returns no rows, so a failed reading looks like a frame without an
  // encounter.
  begegnung_lesen::Begegnungsbefund befund;
  try {
    if (!dienste_.begegnung_lesen) return {};
    befund = dienste_.begegnung_lesen(b);
  } catch (...) {
    return {};
  }
  // Only the name is forgotten. The cached rows stay and serve again if the same offers come back.
  if (!befund.begegnung) {
    begegnung_wer_.reset();
    return {};
  }
  const std::string sprache = sprache::aktuelle_sprache();
  // Clears the name first, so a missing or failing lookup leaves none and the tick shows "?"
  // instead of the previous one.
  const auto wer_setzen = [&] {
    begegnung_wer_.reset();
    if (befund.wer && dienste_.wer_name) {
      try {
        const std::string name = dienste_.wer_name(*befund.wer, sprache);
        if (!name.empty()) begegnung_wer_ = name;
      } catch (...) {
      }
    }
  };

  // An unread offer becomes "" instead of being left out, which keeps the positions equal to those
  // in befund.angebote.
  std::vector<std::string> sprites;
  for (const auto& a : befund.angebote) sprites.push_back(a.sprite.value_or(""));
  // The same offers need no new evaluation, but the name is looked up again, as it does not depend
  // on the sprites.
  if (sprites == begegnung_sprites_) {
    wer_setzen();
    return begegnung_zeilen_;
  }

  // Only recognised sprites are evaluated, so the result may be shorter than the offers and is
  // matched by sprite below, not by index.
  std::vector<std::string> sichere;
  for (const auto& s : sprites)
    if (!s.empty()) sichere.push_back(s);
  std::vector<begegnungen::AngebotsZeile> bilanz;
  try {
    bilanz = dienste_.begegnung_bewerten(sichere, sprache);
  } catch (...) {
    return {};
  }
  // Keys and pointers refer into bilanz, which must therefore stay unchanged while the map is in
  // use. For a sprite listed twice the first entry counts.
  std::map<std::string_view, const begegnungen::AngebotsZeile*> je_sprite;
  for (const auto& eintrag : bilanz) je_sprite.emplace(eintrag.sprite, &eintrag);

  std::vector<Ergebniszeile> zeilen;
  for (std::size_t i = 0; i < befund.angebote.size(); ++i) {
    Ergebniszeile z;
    z.slot = static_cast<long long>(i);
    z.score_text = "";
    z.verdict.clear();
    // An offer without a sprite or without an entry still gets its row, under a generic name and
    // with the candidate as sprite, so there is one row per offer and slot is the offer's
    // position.
    const auto it = sprites[i].empty() ? je_sprite.end() : je_sprite.find(sprites[i]);
    if (it == je_sprite.end()) {
      z.sprite = befund.angebote[i].kandidat.value_or("");
      z.name = z.name_de = t("videzar.begegnung_fremd");
      z.meta_text = "";
      z.verdict_text = "";
    } else {
      const begegnungen::AngebotsZeile& e = *it->second;
      z.sprite = e.sprite;
      z.name = z.name_de = e.name;
      // Joins the parts that are not empty: "A" and "B" give "A · B", "A" alone gives "A" without
      // a separator.
      std::string meta;
      for (const auto& teil : {e.wer_name, e.tipp.value_or("")}) {
        if (teil.empty()) continue;
        meta += meta.empty() ? teil : " · " + teil;
      }
      z.meta_text = meta;
      // With no runs recorded, a text of its own replaces a balance of 0 out of 0.
      z.verdict_text = e.durchgaenge >= 1
                           ? t("videzar.begegnung_bilanz", {{"siege", e.siege}, {"gesamt", e.durchgaenge}})
                           : t("videzar.begegnung_nie");
      z.reason = e.text.value_or("");
    }
    zeilen.push_back(std::move(z));
  }
  // The cache is filled only once all rows are built. After a failed evaluation the old key stays,
  // so the next tick tries again.
  wer_setzen();
  begegnung_sprites_ = sprites;
  begegnung_zeilen_ = zeilen;
  return zeilen;
}

// ---------------------------------------------------------------- frozen shop

VidezarApp::Frost VidezarApp::frost_behandeln(const capture::Bildrahmen& b, const capture::ShopFund& fund, Slugs& slugs) {
  const std::size_t n = fund.zentren.size();
  Frost ergebnis;
  // Flags missing at the end count as not frozen.
  ergebnis.flags = fund.eis;
  ergebnis.flags.resize(n, false);
  frost_felder_ = static_cast<int>(std::count(ergebnis.flags.begin(), ergebnis.flags.end(), true));
  frost_geloest_ = 0;
  frost_grund_.clear();

  // Prices help to recognise a remembered shop but are not essential: if reading them fails, all
  // fields go on without a price.
  std::vector<std::optional<int>> preise(n);
  try {
    preise = preise_lesen(b, fund);
    preise.resize(n);
  } catch (...) {
    say(t("lauf.preise_unlesbar", {{"fehler", helfer::ausnahme_meldung(std::current_exception())}}), "warn");
    preise.assign(n, std::nullopt);
  }
  auto* gedaechtnis = dienste_.gedaechtnis.get();

  // A shop without ice is the one worth remembering, since its slugs were read in the clear. If
  // storing it fails, that costs a warning and nothing of this tick.
  if (frost_felder_ == 0) {
    if (gedaechtnis) {
      try {
        gedaechtnis->merken(fund.zentren, slugs, preise, fund.reihen);
      } catch (...) {
        say(t("lauf.laden_nicht_gemerkt", {{"fehler", helfer::ausnahme_meldung(std::current_exception())}}), "warn");
      }
    }
    return ergebnis;
  }

  std::optional<shop_gedaechtnis::Aufloesung> aufloesung;
  try {
    // Thrown so that a missing memory takes the same path as one that cannot be read.
    if (!gedaechtnis) throw std::runtime_error("kein Ladengedaechtnis");
    aufloesung = gedaechtnis->aufloesen(fund.zentren, preise, fund.reihen);
  } catch (...) {
    say(t("lauf.erinnerung_unlesbar", {{"fehler", helfer::ausnahme_meldung(std::current_exception())}}), "warn");
  }
  // Null unless the memory delivered slugs; each frozen field then ends up empty. The pointer
  // refers into aufloesung, which has to live as long as it is used.
  const Slugs* gemerkt = aufloesung && aufloesung->slugs ? &*aufloesung->slugs : nullptr;
  frost_grund_ = aufloesung ? aufloesung->grund : t("lauf.erinnerung_unlesbar_kurz");
  // With five fields, ice on fields 1 and 3 and a remembered slug for field 1 only, frost_felder_
  // is 2, frost_geloest_ becomes 1 and field 3 is emptied. Fields without ice keep their match.
  for (std::size_t i = 0; i < n; ++i) {
    if (!ergebnis.flags[i]) continue;
    // The matcher's guess under ice is never shown.
    slugs[i] = gemerkt && i < gemerkt->size() ? (*gemerkt)[i] : std::nullopt;
    if (slugs[i]) ++frost_geloest_;
  }
  // Confirmed only when the memory supplied slugs for this shop.
  if (gemerkt) {
    try {
      gedaechtnis->bestaetigen();
    } catch (...) {
    }
  }
  ergebnis.grund = frost_grund_;
  return ergebnis;
}

// Returns a copy, so the caller's resize does not reach the cached prices. If reading throws,
// nothing is cached and the next tick tries the same picture again.
std::vector<std::optional<int>> VidezarApp::preise_lesen(const capture::Bildrahmen& b, const capture::ShopFund& fund) {
  if (!lesung_.preise) lesung_.preise = dienste_.preise(b, fund);
  return *lesung_.preise;
}

// A row with a slug gets the ice note in front of its reason, "note | reason". One without a slug
// that could still be rated gets the "covered" text there instead. A row with neither has its
// reason replaced, as there is no rating to explain.
void VidezarApp::frost_kennzeichnen(std::vector<scoring::ItemBewertung>& zeilen, const std::vector<bool>& flags,
                                    const std::string& grund) const {
  const std::string verdeckt =
      grund.empty() ? t("lauf.eis_verdeckt_ohne") : t("lauf.eis_verdeckt", {{"grund", grund}});
  for (std::size_t i = 0; i < zeilen.size() && i < flags.size(); ++i) {
    if (!flags[i]) continue;
    auto& z = zeilen[i];
    z.eingefroren = true;
    std::string hinweis;
    if (z.slug)
      hinweis = grund.empty() ? t("lauf.frost_hinweis") : t("lauf.frost_hinweis_grund", {{"grund", grund}});
    else if (z.bewertbar)
      hinweis = verdeckt;
    if (hinweis.empty()) {
      z.reason = verdeckt;
    } else {
      z.reason = z.reason.empty() ? hinweis : hinweis + " | " + z.reason;
    }
  }
}

// ---------------------------------------------------------------- image facts

bool VidezarApp::paket_noetig(const std::optional<std::string>& slug) const {
  if (mitschnitt_) return true;  // the labels are learning material for further languages
  // With no slug, the label is what can still tell something about the field.
  if (!slug) return true;
  const auto items = dienste_.advisor->items();
  const auto* item = items ? items->nach_slug(*slug) : nullptr;
  if (!item) return true;
  // An entry of nothing but spaces counts as missing, so the label is read in that case too.
  const auto leer = [](const std::string& s) { return helfer::getrimmt(s).empty(); };
  return leer(item->pack) || leer(item->rarity);
}

// Returns either nothing at all or one fact and one observation per slug. The tick tells from
// empty lists that no facts were read.
VidezarApp::Fakten VidezarApp::bildfakten_lesen(const capture::Bildrahmen& b, const capture::ShopFund& fund, const Slugs& slugs) {
  // Stays true when there is no such setting or asking for it fails, so reading is the default.
  bool gewuenscht = true;
  try {
    if (dienste_.bildfakten_gewuenscht) gewuenscht = dienste_.bildfakten_gewuenscht();
  } catch (...) {
  }
  if (!gewuenscht) return {};
  // The flag is set before the attempt, so a reader that cannot be created is tried once and
  // reported once, not in each tick.
  if (!bildfakten_versucht_) {
    bildfakten_versucht_ = true;
    try {
      if (!dienste_.faktenleser) throw std::runtime_error("kein Leser");
      bildfakten_ = dienste_.faktenleser();
      if (bildfakten_->paket_verfuegbar) {
        const std::string sprachen = fmt::format("{}", fmt::join(bildfakten_->sprachen, ", "));
        say(t("lauf.bildfakten_an", {{"sprachen", sprachen}, {"woerter", bildfakten_->woerter}}));
      } else {
        say(t("lauf.bildfakten_ohne_vorlagen"), "warn");
      }
    } catch (...) {
      bildfakten_.reset();
      say(t("lauf.bildfakten_fehler", {{"fehler", helfer::ausnahme_meldung(std::current_exception())}}), "warn");
    }
  }
  if (!bildfakten_) return {};
  std::vector<bool> paket_fuer;
  for (const auto& s : slugs) paket_fuer.push_back(paket_noetig(s));
  Fakten f;
  // Equal pixels are not enough for reuse: which labels are needed also depends on the slugs, and
  // those can change on the same picture when the memory resolves ice differently.
  if (lesung_.fakten && lesung_.fakten->first == paket_fuer) {
    f.felder = lesung_.fakten->second;  // the same pixels read for the same labels
  } else {
    try {
      f.felder = bildfakten_->zum_fund(b, fund, paket_fuer);
    } catch (...) {
      say(t("lauf.bildfakten_fehler", {{"fehler", helfer::ausnahme_meldung(std::current_exception())}}), "warn");
      return {};
    }
    lesung_.fakten.emplace(paket_fuer, f.felder);
  }
  // Only after caching are the facts brought to one per slug, so that both lists share the slugs'
  // index.
  f.felder.resize(slugs.size(), bildfakten::leer_fakt());
  for (const auto& fakt : f.felder) f.beobachtungen.push_back(fakt.als_beobachtung());
  return f;
}

// ---------------------------------------------------------------- capture log

void VidezarApp::mitschnitt_pruefen() {
  // Asks for the setting at most once per MITSCHNITT_PRUEFTAKT, so switching the log on or off can
  // take that long to show.
  const double nun = jetzt();
  if (nun - mitschnitt_geprueft_ < MITSCHNITT_PRUEFTAKT) return;
  mitschnitt_geprueft_ = nun;
  bool gewuenscht = false;
  // A forced value wins over the setting in both directions.
  if (mitschnitt_erzwungen_) {
    gewuenscht = *mitschnitt_erzwungen_;
  } else {
    // No setting or a failing one means off, which also stops a log that is running.
    try {
      gewuenscht = dienste_.mitschnitt_gewuenscht && dienste_.mitschnitt_gewuenscht();
    } catch (...) {
    }
  }
  if (gewuenscht && !mitschnitt_) {
    try {
      if (!dienste_.mitschnitt_machen) throw std::runtime_error("kein Mitschnitt");
      // The member is set only after the start has succeeded, so elsewhere a non-null mitschnitt_
      // means a started log.
      auto m = dienste_.mitschnitt_machen();
      m->starten();
      say(t("lauf.mitschnitt_an", {{"ordner", m->ordner().string()}}));
      mitschnitt_ = std::move(m);
    } catch (...) {
      // No further start while the cycle lives, whatever the setting says later.
      mitschnitt_erzwungen_ = false;
      say(t("lauf.mitschnitt_fehler", {{"fehler", helfer::ausnahme_meldung(std::current_exception())}}), "warn");
    }
  } else if (!gewuenscht && mitschnitt_) {
    try {
      mitschnitt_->stoppen(2.0);
    } catch (...) {
    }
    mitschnitt_.reset();
  }
}

// The caller must have checked mitschnitt_, which is used here untested. An error in the log is
// dropped so that it does not cost the tick.
void VidezarApp::mitschnitt_anbieten(const cv::Mat& bild, const std::string& art, const Slugs& slugs,
                                     const Json& zusatz) {
  try {
    mitschnitt_->anbieten(bild, art, slugs_json(slugs), zusatz);
  } catch (...) {
  }
}

// ---------------------------------------------------------------- pacing and the tower

std::pair<double, bool> VidezarApp::pace(double cycle_ms) {
  // A moving average, so one slow tick hardly throttles: after 100 ms, a tick of 200 ms gives 0.6
  // * 100 + 0.4 * 200 = 140 ms. The first value is taken as it is. Since each call feeds the
  // average, it should run once per tick.
  cycle_ms_ = cycle_ms_ ? 0.6 * *cycle_ms_ + 0.4 * cycle_ms : cycle_ms;
  const double normal = interval.load();
  if (*cycle_ms_ <= CYCLE_BUDGET_MS) {
    paced_ = false;
    return {normal, false};
  }
  paced_ = true;
  // The pause grows with the average cycle time but does not fall below the set interval. With a
  // factor of 2, an average of 1500 ms would ask for 3 s.
  return {std::max(normal, pywerte::runden(CYCLE_DUTY * *cycle_ms_ / 1000.0, 2)), true};
}

// All or nothing: one cell wholly outside the picture yields no fingerprint, so entry i belongs to
// cell i wherever two fingerprints are compared.
std::optional<std::vector<cv::Mat>> VidezarApp::fingerprint(const cv::Mat& bild,
                                                            const std::vector<capture::Kasten>& zellen) {
  if (zellen.empty() || bild.empty()) return std::nullopt;
  std::vector<cv::Mat> fp;
  for (const auto& [x, y, w, h] : zellen) {
    // Clipped to the picture, because OpenCV throws for a region that reaches beyond it.
    const cv::Rect r = cv::Rect(x, y, w, h) & cv::Rect(0, 0, bild.cols, bild.rows);
    if (r.area() <= 0) return std::nullopt;
    cv::Mat klein;
    // Area averaging lets single flickering pixels vanish.
    cv::resize(bild(r), klein, {FINGERPRINT_CELL, FINGERPRINT_CELL}, 0, 0, cv::INTER_AREA);
    if (klein.channels() == 3) cv::cvtColor(klein, klein, cv::COLOR_BGR2GRAY);
    if (klein.channels() == 4) cv::cvtColor(klein, klein, cv::COLOR_BGRA2GRAY);
    cv::Mat f;
    // Floating point is needed before the mean is subtracted, since 8-bit pixels would clamp the
    // negative half to 0. Values 100 and 120 become -10 and 10, and still do when the picture is
    // 10 brighter.
    klein.convertTo(f, CV_32F);
    // Without its own mean a cell ignores a brightness change of the whole picture.
    f -= cv::mean(f)[0];
    fp.push_back(f);
  }
  return fp;
}

// With six cells of which one changed by 12, the result is 12, where an average over the cells
// would give 2. Surplus cells are ignored, so the caller compares the sizes first.
double VidezarApp::fp_diff(const std::vector<cv::Mat>& a, const std::vector<cv::Mat>& b) {
  // The largest cell change, not the average: the player changes one cell at a time.
  double groesste = 0.0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    cv::Mat d;
    cv::absdiff(a[i], b[i], d);
    groesste = std::max(groesste, cv::mean(d)[0]);
  }
  return groesste;
}

// Returns true only if the tower was read anew in this call. Otherwise rovaz_slugs_ and
// rovaz_names_ still hold the last successful reading.
bool VidezarApp::maybe_read_rovaz(const capture::Bildrahmen& b) {
  if (!use_rovaz) return false;
  rovaz_just_read_ = false;
  const double nun = jetzt();
  // A time of 0 stands for "not read yet". Without a stored fingerprint there is nothing to
  // compare with, so neither the minimum age nor the picture can hold the reading back.
  const bool erstmalig = !rovaz_fp_ || rovaz_read_at_ <= 0.0;
  if (!erstmalig && nun - rovaz_read_at_ < ROVAZ_MIN_AGE) return false;
  // The tower's fingerprint, kept with the frame's reading (which the tick made for
  // this very frame): an unchanged frame with the same cells is not shrunk again.
  std::optional<std::vector<cv::Mat>> fp;
  try {
    if (dienste_.turm_rechtecke) {
      auto zellen = dienste_.turm_rechtecke(b);
      if (!lesung_.turm || lesung_.turm->first != zellen) lesung_.turm.emplace(zellen, fingerprint(b.bild, zellen));
      fp = lesung_.turm->second;
    }
  } catch (...) {
  }
  const std::pair<int, int> groesse{b.breite, b.hoehe};

  // The reason is said only on the console, in the active language.
  std::string grund;
  // The order matters: after the first branch a stored fingerprint exists, and after the third
  // both have the same number of cells and come from equal frame sizes, which the comparison in
  // the last branch needs.
  if (erstmalig) {
    grund = t("lauf.nachlese_erstmalig");
  } else if (nun - rovaz_read_at_ >= ROVAZ_MAX_AGE) {
    grund = t("lauf.nachlese_zwang");
  } else if (!fp || fp->size() != rovaz_fp_->size() || groesse != rovaz_fp_groesse_) {
    grund = t("lauf.nachlese_fenster");
  } else {
    // Compares with the picture of the last reading, not of the last tick, so slow changes add up
    // until they cross the threshold.
    const double aenderung = fp_diff(*fp, *rovaz_fp_);
    if (aenderung < ROVAZ_DIFF_THRESHOLD) return false;
    grund = t("lauf.nachlese_bild", {{"wert", fmt::format("{:.1f}", aenderung)}});
  }

  const double lese_start = jetzt();
  std::vector<Turmzelle> zellen;
  try {
    zellen = dienste_.turm_lesen(b);
  } catch (...) {
    // Warns once per run of failures; the next success arms the warning again.
    if (!rovaz_failed_) say(t("lauf.turm_unlesbar", {{"fehler", helfer::ausnahme_meldung(std::current_exception())}}), "warn");
    rovaz_failed_ = true;
    // The failed attempt is timed too, so with a fingerprint at hand the minimum age also spaces
    // out retries. The tiny lower bound keeps a clock that starts at 0 from looking like "not read
    // yet".
    rovaz_read_at_ = std::max(jetzt(), 1e-9);
    return false;
  }
  rovaz_failed_ = false;
  const double ende = jetzt();
  rovaz_ms_ = (ende - lese_start) * 1000.0;
  // Cleared only now that the new cells are there, so a failed reading leaves the old tower in
  // place.
  rovaz_slugs_.clear();
  rovaz_names_.clear();
  for (const auto& z : zellen) {
    rovaz_slugs_.push_back(z.slug);
    rovaz_names_.push_back(z.name);
  }
  rovaz_fp_ = std::move(fp);
  rovaz_fp_groesse_ = groesse;
  rovaz_read_at_ = std::max(ende, 1e-9);
  rovaz_just_read_ = true;
  if (verbose) {
    std::string namen;
    for (const auto& n : rovaz_names_)
      if (n) namen += (namen.empty() ? "" : ", ") + *n;
    std::cout << konsolenzeile("tow", t("lauf.nachlese", {{"grund", grund},
                                                          {"dauer", ganz_ms(rovaz_ms_)},
                                                          {"namen", namen.empty() ? t("lauf.nichts_erkannt") : namen}}))
              << std::endl;
  }
  return true;
}

// Sends the strip only when something in it changed, though it is called with each new rating.
void VidezarApp::push_rovaz(const scoring::TurmAnalyse& analyse) {
  const auto a = anzeige();
  if (!a || !use_rovaz) return;
  std::optional<std::string> vorschlag;
  // Only the front entry is considered. An empty tower or a match score of 0 gives no suggestion.
  if (analyse.count > 0 && !analyse.matching_builds.empty() && analyse.matching_builds.front().match_score > 0)
    vorschlag = analyse.matching_builds.front().name;

  turmstreifen::Turminfo info;
  info.archetype = analyse.archetype;
  info.themes.emplace();
  std::vector<std::pair<std::string, int>> themen;
  for (const auto& th : analyse.themes) {
    info.themes->push_back({th.pack, th.pack_de, static_cast<double>(th.count), th.share});
    themen.emplace_back(th.pack, th.count);
  }
  info.items = rovaz_names_;
  info.suggested_build = vorschlag;

  // The comparison key holds the themes as name and count, without the share, so a change in the
  // share alone does not redraw the strip.
  Streifenstand schluessel{.archetype = analyse.archetype, .namen = rovaz_names_, .themen = std::move(themen),
                           .vorschlag = vorschlag};
  {
    // The lock covers the key only and is released before the wait for the UI.
    std::lock_guard sperre(lock_);
    if (last_rovaz_shown_ == schluessel) return;
    last_rovaz_shown_ = std::move(schluessel);
  }
  if (ui_abwarten()) a->show_rovaz(std::move(info));
}

// ---------------------------------------------------------------- status line

std::string VidezarApp::status_line(int erkannt, int felder, double dauer_ms, const std::optional<std::string>& notiz,
                                    double warten) const {
  // Collects the parts first and joins them at the end, so an optional part brings its separator
  // along only when it is there. A given note takes the place of the shop count.
  std::vector<std::string> teile;
  teile.push_back(notiz ? *notiz : t("lauf.laden", {{"felder", felder}, {"erkannt", erkannt}}));
  // Says how many frozen fields were remembered, or, if none were, why not.
  if (frost_felder_ > 0) {
    teile.push_back(frost_geloest_ > 0
                        ? t("lauf.eis_erinnert", {{"felder", frost_felder_}, {"geloest", frost_geloest_}})
                        : t("lauf.eis_unbekannt", {{"felder", frost_felder_}, {"grund", frost_grund_}}));
  }
  if (use_rovaz) {
    // Before the first successful reading there are no cells to count, so the line then assumes 6
    // and shows 0 recognised out of 6.
    const int zellen = rovaz_slugs_.empty() ? 6 : static_cast<int>(rovaz_slugs_.size());
    std::string teil = t("lauf.turm", {{"erkannt", turm_erkannt()}, {"felder", zellen}});
    // The reading time is added only in the tick that read the tower; maybe_read_rovaz() clears
    // the flag at its next call.
    if (rovaz_just_read_) teil += t("lauf.turm_neu", {{"dauer", ganz_ms(rovaz_ms_)}});
    teile.push_back(teil);
  }
  teile.push_back(ganz_ms(dauer_ms) + " ms");
  if (paced_) teile.push_back(t("lauf.gedrosselt", {{"sekunden", fmt::format("{:.1f}", warten)}}));
  std::string zeile;
  for (const auto& teil : teile) zeile += (zeile.empty() ? "" : " · ") + teil;
  return zeile;
}

}  // namespace qv::videzar
