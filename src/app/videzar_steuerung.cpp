/*
 * Builds and ends the overlay and ties it to the recognition object, which is loaded once on its
 * own thread and then kept while windows come and go. Reports enter through takt_gemeldet, are
 * stored under bericht_mutex_ and go on to the listeners; rows bound for the window first pass a
 * filter read from the settings. Other threads reach the window only through uebergabe, which
 * drops the work once the control is gone. Setting changes either adjust the living window or, for
 * size and images, rebuild it. Wherever a window is dropped, the recognition drawing into it is
 * stopped first.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>

#include "app/anwendung.hpp"
#include "app/videzar_steuerung_echt.hpp"
#include "platform/fenster.hpp"
#include "foundation/helfer.hpp"
#include "foundation/sprache.hpp"
#include "tk/uebergabe.hpp"

namespace qv::app {
namespace {

using json_io::Json;
using sprache::t;
namespace sk = app_config::schluessel;

// The overlay window as the cycle sees it, with the display settings the
// window has no switch for: every row list passes the row filter, and the
// tower strip stays away while videzar.zeige_turm is off.
class Gefiltert : public videzar::Anzeige {
 public:
  Gefiltert(std::shared_ptr<videzar::Anzeige> innen, app_config::Konfiguration& config)
      : innen_(std::move(innen)), config_(config) {}
  void show_results(std::vector<ergebniszeilen::Ergebniszeile> zeilen) override {
    // The filter is read from the settings at each call, so a changed switch acts on the next rows
    // without a new wrapper.
    innen_->show_results(ergebnisse_filtern(std::move(zeilen), zeilenfilter(config_)));
  }
  void show_rovaz(turmstreifen::Turminfo info) override {
    // While the switch is off the info is dropped, not kept: after switching on, the strip waits
    // for the next one.
    if (config_.lesen(sk::VIDEZAR_ZEIGE_TURM)) innen_->show_rovaz(std::move(info));
  }
  void set_status(std::string text, std::string ton) override { innen_->set_status(std::move(text), std::move(ton)); }
  std::optional<std::string> current_build() const override { return innen_->current_build(); }
  bool closed() const override { return innen_->closed(); }

 private:
  std::shared_ptr<videzar::Anzeige> innen_;
  // A reference, so the configuration must outlive every display made here.
  app_config::Konfiguration& config_;
};

// Belongs inside a catch block: it prints the exception being handled at that moment.
void fehler_drucken(const char* wo) {
  std::cerr << wo << ": " << tk::ausnahme_text(std::current_exception()) << std::endl;
}

double sekunden_seit_1970() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// ---------------------------------------------------------------- pure rules

std::vector<ergebniszeilen::Ergebniszeile> ergebnisse_filtern(std::vector<ergebniszeilen::Ergebniszeile> zeilen,
                                                              const Zeilenfilter& filter) {
  // With nothing to hide, the rows go back untouched. Otherwise fields are emptied but no row is
  // removed, so the number and order of rows stay the same.
  if (filter.alles_an()) return zeilen;
  for (auto& z : zeilen) {
    if (!filter.bestes) z.relative_rank.reset();
    if (!filter.begruendung) z.reason.clear();
    if (!filter.paket) {
      z.pack.clear();
      z.pack_de.clear();
      z.rarity.clear();
    }
  }
  return zeilen;
}

std::shared_ptr<videzar::Anzeige> gefilterte_anzeige(std::shared_ptr<videzar::Anzeige> innen,
                                                     app_config::Konfiguration& config) {
  return std::make_shared<Gefiltert>(std::move(innen), config);
}

// The three values are matched by position, so their order here must follow the order of the
// fields in Zeilenfilter.
Zeilenfilter zeilenfilter(const app_config::Konfiguration& config) {
  return {config.lesen(sk::VIDEZAR_ZEIGE_BESTES), config.lesen(sk::VIDEZAR_ZEIGE_BEGRUENDUNG),
          config.lesen(sk::VIDEZAR_ZEIGE_PAKET)};
}

// ---------------------------------------------------------------- making and ending

Overlaysteuerung::Overlaysteuerung(Umgebung u) : u_(std::move(u)) {
  // Gaps in the environment are filled with the real thing, so later code calls these functions
  // without testing them. The callbacks melde and fusszeile_auffrischen stay optional and are
  // tested before each call.
  if (!u_.config) u_.config = &app_config::konfiguration();
  if (!u_.spaeter) u_.spaeter = [](std::function<void()> fn) { return tk::uebergeben(std::move(fn)); };
  if (!u_.erkennung_bauen)
    u_.erkennung_bauen = [](Erkennung::Rueckrufe r, double interval) {
      return std::make_unique<Erkennung>(std::move(r), interval);
    };
  if (!u_.spiel_suchen)
    u_.spiel_suchen = [] {
      Spielblick b;
      b.fenster = capture::find_game_window();
      // Without a game window the second question is skipped and the game counts as not in front.
      b.vorn = b.fenster && capture::is_game_active(b.fenster);
      return b;
    };
  if (!u_.planen)
    u_.planen = [](std::chrono::milliseconds ms, std::function<void()> fn) { return tk::nach(ms, std::move(fn)); };
  if (!u_.absagen) u_.absagen = [](tk::ZeitgeberId id) { tk::abbrechen(id); };
  einstellungen_weg_ = konfig().beim_aendern(
      [this, lebt = std::weak_ptr<int>(lebendig_)](const std::string& pfad, const Json&, const Json&) {
        // Tested before this is touched: the listener may still be called while or after the
        // control goes. A change made on the UI thread acts at once, one from another thread is
        // handed over.
        if (lebt.expired()) return;
        if (tk::aktiv() && tk::auf_ui_thread())
          einstellung_geaendert(pfad);
        else
          spaeter_hier([this, pfad] { einstellung_geaendert(pfad); });
      });
}

// An exception leaving a destructor would end the program. An earlier call of beenden does no
// harm, since it returns at once the second time.
Overlaysteuerung::~Overlaysteuerung() {
  try {
    beenden();
  } catch (...) {
  }
}

// The returned function holds a copy of spaeter and a weak pointer instead of this, so a thread
// may keep it longer than the control lives. Whether the control still exists is asked when the
// work runs, not when it is handed over; that holds only if the control is destroyed on the thread
// that runs the work.
std::function<void(std::function<void()>)> Overlaysteuerung::uebergabe() const {
  return [spaeter = u_.spaeter, lebt = std::weak_ptr<int>(lebendig_)](std::function<void()> fn) {
    (void)spaeter([lebt, fn = std::move(fn)] {
      if (!lebt.expired()) fn();
    });
  };
}

void Overlaysteuerung::spaeter_hier(std::function<void()> fn) { uebergabe()(std::move(fn)); }

// Each call cancels the waiting timer and starts a new one, so five calls in quick succession run
// fn once, NACHLAUF after the fifth. The timer keeps a reference to job, which must therefore be a
// member of this object and not a local variable.
void Overlaysteuerung::nachlaufend(std::optional<tk::ZeitgeberId>& job, std::function<void()> fn) {
  if (job) u_.absagen(*job);
  job = u_.planen(NACHLAUF, [&job, fn = std::move(fn), lebt = std::weak_ptr<int>(lebendig_)] {
    if (lebt.expired()) return;
    // Emptied before fn runs: the timer has fired, so nobody may cancel it any more, and fn may
    // plan a new one.
    job.reset();
    fn();
  });
}

// A window that closed itself counts as off at once, even while videzar_ still holds it until
// selbst_zu runs.
bool Overlaysteuerung::ist_an() const { return videzar_ && !videzar_->closed(); }

// Gives success and a text for the user. Already on is a success with an empty text; after beenden
// it is a refusal with an empty text.
std::pair<bool, std::string> Overlaysteuerung::einschalten() {
  if (beendet_) return {false, ""};
  if (ist_an()) return {true, ""};
  if (const auto fehler = videzar_bauen_versuchen())
    return {false, t("anwendung.m.videzar_nicht_baubar", {{"fehler", *fehler}})};
  // Does not wait for the recognition: a missing one is loaded in the background and attached by
  // erkennung_fertig, so the window is there first.
  erkennung_sichern();
  waechter_starten();
  zustand_gewechselt();
  // The text goes by what the watcher last reported, not by a search of its own.
  return {true, t(spielfenster_ ? "anwendung.m.videzar_an" : "anwendung.m.videzar_wartet")};
}

// The order matters: pinning gives the keyboard back and storing the position reads the window's
// anchor, so both need the window and come before it is closed.
void Overlaysteuerung::ausschalten() {
  anfasser_stoppen();
  if (entsperrt_->load()) (void)festnageln();
  // A drag that was not stored yet: stored now, while the window can still say where it is.
  if (lage_job_) {
    u_.absagen(*lage_job_);
    lage_job_.reset();
    lage_sichern();
  }
  waechter_stoppen();
  // Only stopped, not dropped: the next einschalten attaches the same object without loading it
  // again.
  if (erkennung_) erkennung_->stoppen(ERKENNUNG_WARTEN_S);
  fenster_schliessen();
  zustand_gewechselt();
}

void Overlaysteuerung::beenden() {
  if (beendet_) return;
  // Set before anything is taken down, so that einschalten, late setting changes and a recognition
  // finished too late are turned away from here on.
  beendet_ = true;
  if (einstellungen_weg_) einstellungen_weg_();
  waechter_stoppen();
  anfasser_stoppen();
  if (erkennung_) {
    try {
      erkennung_->schliessen();
    } catch (...) {
      fehler_drucken("Erkennung schließen");
    }
    erkennung_.reset();
  }
  fenster_schliessen();
  for (auto* job : {&groesse_job_, &lage_job_}) {
    // Timers are cancelled only on the UI thread with Tk alive; otherwise they are just forgotten,
    // and the weak pointer in nachlaufend stops one that fires after the control is gone.
    if (*job && tk::aktiv() && tk::auf_ui_thread()) u_.absagen(**job);
    job->reset();
  }
  // A recognition object still being built is waited for and dropped: its build reads the
  // program's static state (paths, settings), which must not go while it runs.
  lader_.anhalten();
  if (!lader_.beitreten(LADER_WARTEN)) std::cerr << "quarn-erkennung-laden endete nicht rechtzeitig" << std::endl;
}

// Closes the current window without the self-close handling; its handle and its
// pointer poll go with it.
void Overlaysteuerung::fenster_schliessen() {
  anfasser_stoppen();
  // With 0, klickdurchlass_setzen and anfasser_starten do nothing, so no call goes to the handle
  // of a closed window.
  hwnd_ = 0;
  sichtbar_ = false;
  gebaut_mit_.reset();
  platziert_.reset();
  if (!videzar_) return;
  // Taken out of the member first: whatever close() sets off already finds ist_an() false.
  auto fenster = std::move(videzar_);
  // Without this, close() could lead to selbst_zu, which stores the overlay as switched off; a
  // rebuild or a normal end must not touch that setting.
  fenster->on_close = nullptr;
  fenster->on_verschoben = nullptr;
  fenster->on_build_change = nullptr;
  try {
    fenster->close();
  } catch (...) {
  }
  fenster.reset();
  // The window's bindings may be running right now (Escape): deleted once it returned.
  if (!fensterbefehle_.empty() && tk::aktiv() && tk::auf_ui_thread())
    tk::nach(std::chrono::milliseconds(0),
             [alt = std::make_shared<std::vector<tk::Befehl>>(std::move(fensterbefehle_))] {});
  // Deletes the commands right here when Tk is gone or this is another thread; after the move
  // above it only makes sure the list is empty.
  fensterbefehle_.clear();
}

// Builds the window; on failure prints the error, leaves no window behind and
// gives the error's own text for the footer.
std::optional<std::string> Overlaysteuerung::videzar_bauen_versuchen() {
  try {
    videzar_bauen();
    return std::nullopt;
  } catch (...) {
    std::cerr << "Videzar ließ sich nicht bauen: " << tk::ausnahme_text(std::current_exception()) << std::endl;
    const std::string fehler = helfer::ausnahme_meldung(std::current_exception());
    fenster_schliessen();
    return fehler;
  }
}

void Overlaysteuerung::videzar_bauen() {
  const auto [groesse, bilder] = bauwerte();
  // Opacity and size are stored in percent and handed over as factors: 85 becomes 0.85, 120
  // becomes 1.2.
  const int deckkraft = konfig().lesen(sk::VIDEZAR_DECKKRAFT);
  // Built without taking the focus: the game keeps it, or the recognition would pause.
  videzar_ = skaliertes_videzar(u_.root, videzar_fenster::DEFAULT_GEOMETRY, deckkraft / 100.0, groesse / 100.0, bilder,
                                u_.data_dir, false);
  // Remembers what this window was built with; comparing it with bauwerte later decides whether a
  // rebuild is due.
  gebaut_mit_ = {groesse, bilder};
  auto* fenster = videzar_.get();
  const std::string wurzel = fenster->root();

  // Escape switches off instead of closing; a click gives the focus only to an
  // unlocked overlay, so that a click on a pinned one leaves the game in front.
  fensterbefehle_.emplace_back([this] { spaeter_hier([this] { ausschalten(); }); });
  // Switching off is handed over rather than done in the binding, because it destroys the window
  // and the very command that is running.
  tk::rufen({"bind", wurzel, "<Escape>", tk::Wort::liste({fensterbefehle_.back().name()})});
  fensterbefehle_.emplace_back([this] {
    if (entsperrt_->load()) fokus_holen();
  });
  tk::rufen({"bind", wurzel, "<Button-1>", tk::Wort::liste({fensterbefehle_.back().name()})});
  // The poll is told at once to leave the window alone; the rest waits until the closing window
  // has returned from its own code. The pointer tells selbst_zu which window is meant.
  fenster->on_close = [this, fenster] {
    if (anfasser_) anfasser_->offen = false;
    spaeter_hier([this, fenster] { selbst_zu(fenster); });
  };
  fenster->on_verschoben = [this](int, int) { lage_gemerkt(); };

  (void)tk::versuchen({"wm", "withdraw", wurzel});
  // Must match the withdrawn window, or sichtbarkeit_pruefen would see no change and never show
  // it. That call comes with the watcher's next result or at the end of a rebuild.
  sichtbar_ = false;
  anzeige_anwenden();
  const std::string kennung = tk::rufen({"winfo", "id", wurzel});
  // Base 0 lets the prefix decide: "0x1a" gives 26, while base 10 would stop at the x and give 0.
  const auto innen = static_cast<platform::FensterId>(std::stoull(kennung, nullptr, 0));
  // Click-through and focus are set on the outermost window around Tk's own; if none is found,
  // Tk's own serves.
  hwnd_ = platform::oberstes_fenster(innen).value_or(innen);
  klickdurchlass_setzen();
  lage_anwenden();
  // The position has just come from the settings, so a store planned up to here would have nothing
  // new to write.
  if (lage_job_) u_.absagen(*lage_job_);
  lage_job_.reset();
  try {
    anfasser_starten();
  } catch (...) {
    fehler_drucken("Zeigerabfrage nicht gestartet");
  }
  // Fills a new window with the last known rows, so that it need not stay empty until the next
  // report.
  letzte_zeilen_zeigen();
}

void Overlaysteuerung::selbst_zu(const videzar_fenster::VidezarWindow* fenster) {
  // This runs later than the close, when a new window may already stand in its place. The old
  // pointer may dangle by then, so it is only compared, never followed.
  if (!videzar_ || videzar_.get() != fenster) return;
  anfasser_stoppen();
  hwnd_ = 0;
  sichtbar_ = false;
  if (erkennung_) erkennung_->stoppen(ERKENNUNG_WARTEN_S);
  videzar_.reset();
  gebaut_mit_.reset();
  if (!fensterbefehle_.empty())
    tk::nach(std::chrono::milliseconds(0),
             [alt = std::make_shared<std::vector<tk::Befehl>>(std::move(fensterbefehle_))] {});
  fensterbefehle_.clear();
  // A window that closed itself is stored as switched off; ausschalten leaves this setting alone.
  konfig().schreiben(sk::VIDEZAR_AKTIV, false);
  zustand_gewechselt();
}

void Overlaysteuerung::videzar_neu_bauen() {
  if (!ist_an()) return;
  // Asked before stopping, so that a recognition that was not running is not started by the
  // rebuild. One still loading attaches itself to the new window when it is done.
  const bool lief = erkennung_ && erkennung_->laeuft();
  if (erkennung_) erkennung_->stoppen(ERKENNUNG_WARTEN_S);
  fenster_schliessen();
  if (const auto fehler = videzar_bauen_versuchen()) {
    if (u_.melde) u_.melde(t("anwendung.m.videzar_nicht_neubaubar", {{"fehler", *fehler}}), "fehler");
    zustand_gewechselt();
    return;
  }
  sichtbarkeit_pruefen();
  if (lief && erkennung_) erkennung_anhaengen();
}

// ---------------------------------------------------------------- the recognition object

void Overlaysteuerung::erkennung_sichern() {
  if (erkennung_) {
    erkennung_anhaengen();
    return;
  }
  // One loader at a time: switched off and on again during loading, the overlay waits for the
  // build already under way.
  if (erkennung_laedt_) return;
  erkennung_laedt_ = true;
  erkennung_fehler_.reset();
  const double takt = konfig().lesen(sk::VIDEZAR_TAKTRATE_S);
  Erkennung::Rueckrufe r;
  // These callbacks hold this without a guard, which is why beenden closes the recognition before
  // the control goes.
  r.takt_gemeldet = [this](const videzar::Taktbericht& bericht) { takt_gemeldet(bericht); };
  r.build_gewaehlt = [this](const std::optional<std::string>& name) { build_aus_videzar(name); };
  auto uebergeben = uebergabe();
  lader_ = faeden::Faden("quarn-erkennung-laden",
                         [this, bauen = u_.erkennung_bauen, r = std::move(r), takt, uebergeben](std::stop_token halt) {
                           // Shared, because the function handed over below becomes a
                           // std::function, and that must be copyable.
                           std::shared_ptr<Erkennung> erkennung;
                           try {
                             erkennung = bauen(r, takt);
                             // An empty result takes the same way as an exception, so
                             // erkennung_fertig never receives a null pointer.
                             if (!erkennung) throw std::runtime_error("keine Erkennung gebaut");
                           } catch (...) {
                             std::cerr << "Erkennung ließ sich nicht bauen: "
                                       << tk::ausnahme_text(std::current_exception()) << std::endl;
                             const std::string text = helfer::ausnahme_meldung(std::current_exception());
                             uebergeben([this, text] { erkennung_gescheitert(text); });
                             return;
                           }
                           // Built after the end: closed here, on this thread, which the end waits for.
                           if (halt.stop_requested()) return;
                           uebergeben([this, erkennung] { erkennung_fertig(erkennung); });
                         });
}

void Overlaysteuerung::erkennung_gescheitert(const std::string& text) {
  // Cleared on failure too, so that the next einschalten tries again.
  erkennung_laedt_ = false;
  erkennung_fehler_ = text;
  if (u_.melde) u_.melde(t("anwendung.m.erkennung_nicht_startbar", {{"meldung", text}}), "fehler");
}

void Overlaysteuerung::erkennung_fertig(std::shared_ptr<Erkennung> erkennung) {
  erkennung_laedt_ = false;
  if (beendet_) return;
  // Kept even if the overlay was switched off during loading; attaching then does nothing, and the
  // next einschalten finds the object ready.
  erkennung_ = std::move(erkennung);
  erkennung_anhaengen();
}

void Overlaysteuerung::erkennung_anhaengen() {
  if (!erkennung_ || !ist_an()) return;
  const auto namen = erkennung_->build_namen();
  if (!namen.empty()) {
    try {
      videzar_->set_builds(namen, std::nullopt, true);
    } catch (...) {
    }
  }
  build_in_videzar_setzen();
  // A plain pointer is enough: once set, erkennung_ goes only in beenden, which closes the window
  // and clears this callback right after.
  Erkennung* e = erkennung_.get();
  videzar_->on_build_change = [e](const std::optional<std::string>& name) { e->app().on_build_change(name); };
  // Read again here, since the rate may have changed while the object was loading or the overlay
  // was off.
  erkennung_->takt_setzen(konfig().lesen(sk::VIDEZAR_TAKTRATE_S));
  erkennung_->neu_bewerten();
  // The display is made from the current window, so the recognition must be stopped before
  // videzar_ is dropped and attached anew after each rebuild.
  erkennung_->starten(gefilterte_anzeige(std::make_shared<videzar::FensterAnzeige>(*videzar_), konfig()));
}

// ---------------------------------------------------------------- the picker

void Overlaysteuerung::build_in_videzar_setzen() {
  if (!erkennung_ || !ist_an()) return;
  try {
    // Stays empty when the choice is automatic or no build is stored.
    std::optional<std::string> name;
    if (!konfig().lesen(sk::BUILDS_AUTOMATISCH))
      if (const auto slug = konfig().lesen(sk::BUILDS_AKTIVES)) name = erkennung_->build_name(*slug);
    videzar_->select_build(name);
  } catch (...) {
  }
}

void Overlaysteuerung::build_setzen() {
  build_in_videzar_setzen();
  // Also without a window: a recognition that exists must judge by the new build either way.
  if (erkennung_) erkennung_->neu_bewerten();
}

void Overlaysteuerung::build_aus_videzar(const std::optional<std::string>& name) {
  if (!erkennung_) return;
  const std::optional<std::string> slug = name ? erkennung_->build_slug(*name) : std::nullopt;
  try {
    konfig().aktives_build_setzen(slug);
  } catch (...) {
    fehler_drucken("Build-Wahl nicht gespeichert");
  }
}

// ---------------------------------------------------------------- settings

void Overlaysteuerung::einstellung_geaendert(const std::string& pfad) {
  if (beendet_) return;
  // An empty path stands for a change of everything at once.
  const bool alles = pfad.empty();
  const auto ist = [&](const auto& schluessel) { return alles || pfad == schluessel.pfad; };
  if (alles) {
    // A reset may change everything at once: one rebuild when the size or the images
    // switch changed, then what the window does not fix when it is built.
    anzeige_auffrischen();
    deckkraft_setzen(konfig().lesen(sk::VIDEZAR_DECKKRAFT));
    takt_setzen(konfig().lesen(sk::VIDEZAR_TAKTRATE_S));
    lage_folgen();
    build_setzen();
    sichtbarkeit_pruefen();
    return;
  }
  // Paths not named in this chain are ignored here; VIDEZAR_NACH_RUNDENENDE_VERBERGEN, for one, is
  // read afresh when a round ends.
  if (ist(sk::BUILDS_AUTOMATISCH) || ist(sk::BUILDS_AKTIVES)) build_setzen();
  else if (ist(sk::VIDEZAR_DECKKRAFT)) deckkraft_setzen(konfig().lesen(sk::VIDEZAR_DECKKRAFT));
  else if (ist(sk::VIDEZAR_GROESSE)) groesse_setzen();
  else if (ist(sk::VIDEZAR_TAKTRATE_S)) takt_setzen(konfig().lesen(sk::VIDEZAR_TAKTRATE_S));
  else if (ist(sk::VIDEZAR_LINKS_PROZENT) || ist(sk::VIDEZAR_OBEN_PROZENT)) lage_folgen();
  else if (ist(sk::VIDEZAR_NUR_IM_VORDERGRUND)) sichtbarkeit_pruefen();
  else if (ist(sk::VIDEZAR_ZEIGE_TURM) || ist(sk::VIDEZAR_ZEIGE_BILDER) || ist(sk::VIDEZAR_ZEIGE_BALKEN) ||
           ist(sk::VIDEZAR_ZEIGE_ZAHLENWERT) || ist(sk::VIDEZAR_ZEIGE_BESTES) || ist(sk::VIDEZAR_ZEIGE_BEGRUENDUNG) ||
           ist(sk::VIDEZAR_ZEIGE_PAKET) || ist(sk::VIDEZAR_ZEIGE_STATUSZEILE) || ist(sk::VIDEZAR_KLICKDURCHLAESSIG))
    anzeige_auffrischen();
}

void Overlaysteuerung::deckkraft_setzen(int prozent) {
  if (!ist_an()) return;
  const auto& grenze = app_config::grenze(sk::VIDEZAR_DECKKRAFT);
  (void)tk::versuchen(
      {"wm", "attributes", videzar_->root(), "-alpha", std::clamp<double>(prozent, grenze.min, grenze.max) / 100.0});
}

void Overlaysteuerung::groesse_setzen() {
  if (!ist_an()) return;
  // Rebuilding is costly and visible, so a series of size changes leads to one rebuild after the
  // last.
  nachlaufend(groesse_job_, [this] { groesse_anwenden(); });
}

void Overlaysteuerung::groesse_anwenden() {
  // Compared again when the timer fires: a size moved from 100 to 130 and back to 100 in the
  // meantime rebuilds nothing.
  if (ist_an() && bauwerte() != gebaut_mit_) videzar_neu_bauen();
}

void Overlaysteuerung::takt_setzen(double sekunden) {
  if (erkennung_) erkennung_->takt_setzen(sekunden);
}

std::pair<int, bool> Overlaysteuerung::bauwerte() const {
  return {konfig().lesen(sk::VIDEZAR_GROESSE), konfig().lesen(sk::VIDEZAR_ZEIGE_BILDER)};
}

void Overlaysteuerung::anzeige_auffrischen() {
  if (!ist_an()) return;
  // A rebuild applies all the switches itself, so nothing is left to do after it.
  if (bauwerte() != gebaut_mit_) {
    videzar_neu_bauen();
    return;
  }
  anzeige_anwenden();
  klickdurchlass_setzen();
  if (erkennung_)
    erkennung_->neu_bewerten();
  else
    letzte_zeilen_zeigen();
}

// The switches the window has widgets for: verdict bars and scores of every
// row (the pool's later rows copy its first), the status bar, the tower strip.
void Overlaysteuerung::anzeige_anwenden() {
  if (!ist_an()) return;
  const bool balken = konfig().lesen(sk::VIDEZAR_ZEIGE_BALKEN);
  const bool wert = konfig().lesen(sk::VIDEZAR_ZEIGE_ZAHLENWERT);
  const bool status = konfig().lesen(sk::VIDEZAR_ZEIGE_STATUSZEILE);
  // Tk gives an empty manager name for a widget that is not laid out; a failed call counts the
  // same. Widgets already in place are thus not laid out a second time.
  auto verwaltet = [](const std::string& w) { return !tk::versuchen({"winfo", "manager", w}).value_or("").empty(); };
  try {
    for (const auto& zeile : videzar_->rows()) {
      // "grid remove" keeps the cell and options, so a bare "grid" puts the bar back where it was.
      // "pack forget" loses them, which is why the score and the status bar below are packed with
      // their full options and their neighbour.
      if (balken && !verwaltet(zeile->bar()))
        tk::rufen({"grid", zeile->bar()});
      else if (!balken)
        tk::rufen({"grid", "remove", zeile->bar()});
      if (wert && !verwaltet(zeile->score_label()))
        tk::rufen({"pack", zeile->score_label(), "-side", "top", "-anchor", "e", "-before", zeile->verdict_label()});
      else if (!wert)
        tk::rufen({"pack", "forget", zeile->score_label()});
    }
    const std::string leiste = videzar_->status_bar();
    if (status && !verwaltet(leiste))
      tk::rufen({"pack", leiste, "-side", "bottom", "-fill", "x", "-before", videzar_->result_area()});
    else if (!status)
      tk::rufen({"pack", "forget", leiste});
    if (!konfig().lesen(sk::VIDEZAR_ZEIGE_TURM)) videzar_->hide_rovaz();
    // Last, because the switches above change how much height the contents need.
    videzar_->hoehe_anpassen();
  } catch (...) {
    fehler_drucken("Anzeigeschalter");
  }
}

void Overlaysteuerung::letzte_zeilen_zeigen() {
  auto zeilen = letzte_zeilen();
  if (!ist_an() || zeilen.empty()) return;
  try {
    videzar_->show_results(ergebnisse_filtern(std::move(zeilen), zeilenfilter(konfig())));
  } catch (...) {
  }
}

// ---------------------------------------------------------------- reports and listeners

void Overlaysteuerung::takt_gemeldet(const videzar::Taktbericht& bericht) {
  videzar::Taktbericht gestempelt = bericht;
  // A report without a time gets the time of its arrival; one that brings its own keeps it.
  if (!gestempelt.zeit) gestempelt.zeit = sekunden_seit_1970();
  auto gemerkt = std::make_shared<const videzar::Taktbericht>(std::move(gestempelt));
  // Rows are kept apart from the report: a later report without results replaces letzte_ but
  // leaves the last rows for a rebuilt window. They are stored as reported, before the display
  // filter.
  auto zeilen = gemerkt->ergebnisse
                    ? std::make_shared<const std::vector<ergebniszeilen::Ergebniszeile>>(*gemerkt->ergebnisse)
                    : nullptr;
  {
    // The lock covers only the exchange of pointers. Listeners are called after it, so one of them
    // may ask for letzte_erkennung without blocking itself.
    std::lock_guard sperre(bericht_mutex_);
    letzte_ = gemerkt;
    if (zeilen) letzte_zeilen_ = std::move(zeilen);
  }
  // The exchange gives true only to the report that ends the hiding after a round, so the
  // visibility check is handed over once and not with every "ok".
  if (gemerkt->zustand == "ok" && rundenende_verborgen_.exchange(false))
    spaeter_hier([this] { sichtbarkeit_pruefen(); });
  // One listener that throws is printed and does not keep the report from the others.
  for (const auto& horcher : horcher_takt_->schnappschuss()) {
    try {
      horcher(*gemerkt);
    } catch (...) {
      fehler_drucken("Erkennungshorcher");
    }
  }
}

std::optional<videzar::Taktbericht> Overlaysteuerung::letzte_erkennung() const {
  std::lock_guard sperre(bericht_mutex_);
  if (!letzte_) return std::nullopt;
  return *letzte_;
}

std::vector<ergebniszeilen::Ergebniszeile> Overlaysteuerung::letzte_zeilen() const {
  std::shared_ptr<const std::vector<ergebniszeilen::Ergebniszeile>> zeilen;
  {
    std::lock_guard sperre(bericht_mutex_);
    // Only the pointer is taken under the lock; the rows behind it are const, so they are copied
    // after it without holding up the next report.
    zeilen = letzte_zeilen_;
  }
  return zeilen ? *zeilen : std::vector<ergebniszeilen::Ergebniszeile>{};
}

Entferner Overlaysteuerung::beim_erkennen(std::function<void(const videzar::Taktbericht&)> horcher) {
  return horcher_takt_->hinzu(std::move(horcher));
}

Entferner Overlaysteuerung::beim_zustandswechsel(std::function<void()> horcher) {
  return horcher_zustand_->hinzu(std::move(horcher));
}

// Brings the footer up to date before the listeners run; an error in either is printed and does
// not stop the caller's switching.
void Overlaysteuerung::zustand_gewechselt() {
  if (u_.fusszeile_auffrischen) {
    try {
      u_.fusszeile_auffrischen();
    } catch (...) {
      fehler_drucken("Fußzeile");
    }
  }
  for (const auto& horcher : horcher_zustand_->schnappschuss()) {
    try {
      horcher();
    } catch (...) {
      fehler_drucken("Zustandshorcher");
    }
  }
}

// ---------------------------------------------------------------- the main window's control

std::unique_ptr<VidezarSteuerung> videzar_steuerung_bauen(Anwendung& app) {
  // The lambdas hold app by reference, so it must outlive the control. What is not set here, such
  // as the timers and the window search, gets its default in the constructor.
  Overlaysteuerung::Umgebung u;
  u.root = app.root;
  u.config = &app.config;
  u.spaeter = [&app](std::function<void()> fn) { return app.spaeter(std::move(fn)); };
  u.melde = [&app](const std::string& text, const std::string& art) { app.melde(text, art); };
  u.fusszeile_auffrischen = [&app] { app.fusszeile_auffrischen(); };
  return std::make_unique<Overlaysteuerung>(std::move(u));
}

}  // namespace qv::app
