// The overlay view's frame: layout, construction, rebuild in a new language,
// activation and deactivation, the 1 s preview tick and the game-state probe.
#include "views/videzar_settings/videzar_ansicht.hpp"

#include <algorithm>
#include <iostream>

#include "foundation/app_config.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/faeden.hpp"
#include "foundation/pfade.hpp"
#include "foundation/sprache.hpp"
#include "game/spielsteuerung.hpp"
#include "tk/uebergabe.hpp"
#include "views/builds/texte.hpp"
#include "views/videzar_settings/videzar_texte.hpp"

namespace qv::view_videzar {

namespace at = app_theme;
using json_io::Json;
using sprache::t;
using tk::rufen;
using tk::Wort;

namespace {

// The wrap length every wrapping label of the view starts with.
constexpr int UMBRUCH_START = 740;

// Creates a wrapping text label under the parent and returns its Tk path. The wrap length is just
// a starting value: the cards hand their labels to umbruch_koppeln once they are packed.
std::string etikett(const std::string& eltern, const std::string& text, std::string_view rolle,
                    std::string_view farbe, int wrap = UMBRUCH_START) {
  return at::beschriftung(eltern, text, rolle, farbe, {"-wraplength", wrap});
}

// A plain container that reads its background from the parent, so it does not stand out on
// whatever card it sits on. The caller packs it; nothing is packed here.
std::string leerer_rahmen(const std::string& eltern) {
  const std::string p = at::neuer_pfad(eltern);
  rufen({"frame", p, "-height", 1, "-borderwidth", 0, "-highlightthickness", 0, "-background",
         rufen({eltern, "cget", "-background"})});
  return p;
}

}  // namespace

std::unique_ptr<app::Ansicht> bauen(const std::string& eltern, const app::Dienste& dienste) {
  return std::make_unique<Ansicht>(eltern, dienste);
}

// Builds the widgets and fills them from the settings, but registers no listener and starts no
// timer or probe: that is left to aktivieren. Without a configuration in the services the
// process-wide one is used, so konfig_ is never null.
Ansicht::Ansicht(const std::string& eltern, const app::Dienste& app)
    : app_(app), konfig_(app.config ? app.config : &app_config::konfiguration()) {
  rahmen_ = at::neuer_pfad(eltern);
  rufen({"frame", rahmen_, "-class", "VidezarAnsicht", "-borderwidth", 0, "-highlightthickness", 0, "-background",
         rufen({eltern, "cget", "-background"})});
  bauen();
  aus_konfiguration();
  vorschau_zeichnen();
}

Ansicht::~Ansicht() {
  // The probes use the game control and `this`: they end before the view does.
  faeden::alle_beenden(faeden_, faeden::ENDFRIST);
  // deaktivieren takes the timers and listeners down while the members they refer to still exist.
  // Nothing may be thrown out of a destructor, hence the catch-all.
  try {
    if (aktiv_) deaktivieren();
    for (auto& e : entferner_) e();
  } catch (...) {
  }
  // From here on calls already queued for the UI thread find their weak pointer expired and do
  // nothing, although they still hold a pointer to the view.
  lebendig_.reset();
  if (tk::aktiv()) (void)tk::versuchen({"destroy", rahmen_});
}

// Asks Tk rather than a flag, because the frame can vanish with its parent window while this
// object lives on. A failed query counts as gone.
bool Ansicht::existiert() const {
  return tk::aktiv() && tk::versuchen({"winfo", "exists", rahmen_}).value_or("0") == "1";
}

// The callable holds a weak pointer and not the view, so a worker may keep it for as long as it
// likes. It checks twice: on the calling thread to spare a useless hand-over, and again on the UI
// thread, which decides. If the view is destroyed between queueing and running, the second check
// drops fn.
Ansicht::Rueckgabe Ansicht::rueckgabe() const {
  return [lebt = std::weak_ptr<int>(lebendig_)](std::function<void()> fn) {
    if (lebt.expired()) return;
    try {
      (void)tk::uebergeben([lebt, fn = std::move(fn)] {
        if (lebt.lock()) fn();
      });
    } catch (...) {
    }
  };
}

void Ansicht::zurueck(std::function<void()> fn) const { rueckgabe()(std::move(fn)); }

// ---------------------------------------------------------------- layout

void Ansicht::bauen() {
  kopf_bauen(rahmen_);
  rolle.emplace(rahmen_);
  rufen({"pack", rolle->pfad(), "-fill", "both", "-expand", 1});
  const std::string& ort = rolle->inhalt();
  // Both hint strips are created without being packed. hinweis_zeichnen and build_hinweis_zeichnen
  // put them in front of the preview card when there is something to tell.
  hinweis.emplace(ort, "", std::nullopt, "situativ");
  build_hinweis.emplace(ort, "", t("videzar.ansicht.hinweis_build"), "situativ");
  vorschau_bauen(ort);
  lage_bauen(ort);
  schalterkarte_bauen(ort, true);
  schalterkarte_bauen(ort, false);
  // Remembers the language the texts were fetched in. Comparing it with the current one is how the
  // view tells that a rebuild is due, and that a second request for the same change has nothing
  // left to do.
  gebaut_in_ = sprache::aktuelle_sprache();
}

void Ansicht::kopf_bauen(const std::string& ort) {
  kopf.emplace(ort, t("videzar.ansicht.titel"), t("videzar.ansicht.beischrift"));
  kopfschalter.emplace(kopf->pfad(), false, [this](bool an) { videzar_umschalten(an); });
  kopf->rechts_anhaengen(kopfschalter->pfad(), {"-anchor", "n", "-padx", Wort::liste({16, 0}), "-pady",
                                                Wort::liste({4, 0})});
  rufen({"pack", kopf->pfad(), "-fill", "x", "-pady", Wort::liste({0, at::abstand("karten") + 4})});
}

void Ansicht::vorschau_bauen(const std::string& ort) {
  karte_vorschau.emplace(ort, t("videzar.ansicht.karte_vorschau"));
  rufen({"pack", karte_vorschau->pfad(), "-fill", "x", "-pady", Wort::liste({0, at::abstand("karten")})});
  const std::string& innen = karte_vorschau->inhalt();
  marke_zustand.emplace(karte_vorschau->kopfzeile(), t("videzar.ansicht.aus"), "tinte_matt");
  // pack hands out space in packing order, so the badge goes before the title label: in a narrow
  // window the title gives way and the badge keeps its width.
  rufen({"pack", marke_zustand->pfad(), "-side", "right", "-before", karte_vorschau->titel_label()});
  zeile_gross = etikett(innen, "", "kartenueberschrift", "tinte");
  zeile_meta = etikett(innen, "", "erklaertext", "tinte_matt");
  liste = leerer_rahmen(innen);
  fussnote_luecke = etikett(innen, t("videzar.ansicht.nur_englisch_fussnote"), "erklaertext", "tinte_matt");
  rufen({"pack", zeile_gross, "-anchor", "w", "-fill", "x"});
  rufen({"pack", zeile_meta, "-anchor", "w", "-fill", "x", "-pady", Wort::liste({4, 0})});
  rufen({"pack", liste, "-fill", "x", "-pady", Wort::liste({16, 0})});
  const at::Trenner trenner(innen);
  rufen({"pack", trenner.pfad(), "-fill", "x", "-pady", 16});
  const std::string fuss = leerer_rahmen(innen);
  rufen({"pack", fuss, "-fill", "x"});
  knopf_pruefen.emplace(fuss, t("videzar.ansicht.knopf_pruefen"), [this] { diagnose_starten(); });
  // Created but left unpacked, since there may be no picture folder yet. neu_aufbauen packs its
  // replacement when diagnoseordner_ is already set.
  knopf_bilder.emplace(fuss, t("videzar.ansicht.knopf_bilder"), [this] { bilder_oeffnen(); });
  rufen({"pack", knopf_pruefen->pfad(), "-side", "left"});
  pruef_meldung = etikett(innen, t("videzar.ansicht.pruef_erklaerung"), "erklaertext", "tinte_matt");
  rufen({"pack", pruef_meldung, "-anchor", "w", "-fill", "x", "-pady", Wort::liste({8, 0})});
  diagnose_bereich = leerer_rahmen(innen);
  rufen({"pack", diagnose_bereich, "-fill", "x"});
  for (const auto& l : {zeile_gross, zeile_meta, fussnote_luecke, pruef_meldung}) umbruch_koppeln(l, innen);
  // A rebuild can happen in the middle of a check. The new button would come up enabled, so it
  // takes over the locked state and the running text.
  if (pruefung_laeuft_) knopf_pruefen->sperren(true, t("videzar.ansicht.knopf_pruefen_laeuft"));
}

void Ansicht::lage_bauen(const std::string& ort) {
  karte_lage.emplace(ort, t("videzar.ansicht.karte_lage"));
  rufen({"pack", karte_lage->pfad(), "-fill", "x", "-pady", Wort::liste({0, at::abstand("karten")})});
  const std::string& innen = karte_lage->inhalt();
  regler_links.emplace(innen, t("videzar.ansicht.regler_links"), 0, 0, 100, "%", 1, 1000,
                       [this](double w) { lage_geaendert("links", w); });
  regler_oben.emplace(innen, t("videzar.ansicht.regler_oben"), 0, 0, 100, "%", 1, 1000,
                      [this](double w) { lage_geaendert("oben", w); });
  regler_groesse.emplace(innen, t("videzar.ansicht.regler_groesse"), 100, 25, 200, "%", 0, 35,
                         [this](double w) { groesse_geaendert(w); });
  regler_deckkraft.emplace(innen, t("videzar.ansicht.regler_deckkraft"), 92, 30, 100, "%", 0, 70,
                           [this](double w) { deckkraft_geaendert(w); });
  for (const auto* r : {&*regler_links, &*regler_oben, &*regler_groesse, &*regler_deckkraft})
    rufen({"pack", r->pfad(), "-fill", "x"});
  lage_erklaerung = etikett(innen, t("videzar.ansicht.lage_erklaerung"), "erklaertext", "tinte_matt");
  rufen({"pack", lage_erklaerung, "-anchor", "w", "-fill", "x", "-pady", 8});
  const std::string knoepfe = leerer_rahmen(innen);
  rufen({"pack", knoepfe, "-fill", "x"});
  knopf_lage.emplace(knoepfe, t("videzar.ansicht.knopf_festlegen"), [this] { position_festlegen(); }, true);
  knopf_lage->breite_setzen(170);
  knopf_vorgabe.emplace(knoepfe, t("videzar.ansicht.knopf_vorgabe"), [this] { vorgabe(); }, true);
  knopf_vorgabe->breite_setzen(190);
  rufen({"pack", knopf_lage->pfad(), "-side", "left"});
  rufen({"pack", knopf_vorgabe->pfad(), "-side", "left", "-padx", Wort::liste({8, 0})});
  lage_hinweis = etikett(innen, t("videzar.ansicht.lage_hinweis"), "erklaertext", "tinte_matt");
  rufen({"pack", lage_hinweis, "-anchor", "w", "-fill", "x", "-pady", Wort::liste({8, 0})});
  for (const auto& l : {lage_erklaerung, lage_hinweis}) umbruch_koppeln(l, innen);
}

// Builds either of the two switch cards from its table of switches; the row for the recognition
// interval goes on the behaviour card alone.
void Ansicht::schalterkarte_bauen(const std::string& ort, bool anzeige) {
  auto& karte = anzeige ? karte_anzeige : karte_verhalten;
  karte.emplace(ort, t(anzeige ? "videzar.ansicht.karte_anzeige" : "videzar.ansicht.karte_verhalten"));
  rufen({"pack", karte->pfad(), "-fill", "x", "-pady", Wort::liste({0, at::abstand("karten")})});
  auto& zeilen = anzeige ? anzeige_zeilen : verhalten_zeilen;
  // map::emplace keeps an existing entry, so without clearing, a rebuild would leave handles to
  // destroyed rows under the same keys.
  zeilen.clear();
  for (const auto& s : anzeige ? anzeige_schalter() : verhalten_schalter()) {
    // Copied because the callback outlives the loop, and with it the table entry s refers to.
    const app_config::Schalter schluessel = s.schluessel;
    at::Schalterzeile zeile(karte->inhalt(), s.text, konfig_->lesen(schluessel), s.erklaerung,
                            [this, schluessel](bool an) { schalter_geaendert(schluessel, an); });
    rufen({"pack", zeile.pfad(), "-fill", "x", "-pady", at::abstand("schalterzeilen") / 2});
    zeilen.emplace(std::string(schluessel.pfad), std::move(zeile));
  }
  if (anzeige) return;
  const double s = 0.7;
  zeile_takt.emplace(karte->inhalt(), t("videzar.ansicht.takt_titel"), taktwerte(s), takt_beschriftung(s),
                     t("videzar.ansicht.takt_erklaerung"), [this](const std::string& l) { takt_geaendert(l); });
  rufen({"pack", zeile_takt->pfad(), "-fill", "x", "-pady", at::abstand("schalterzeilen") / 2});
}

// ---------------------------------------------------------------- lifecycle

void Ansicht::aktivieren() {
  // A second call while shown would register all listeners again and handle each change twice.
  if (aktiv_) return;
  aktiv_ = true;
  // Starts a new run. A probe started in run 4 reports with 4; after leaving (5) and entering
  // again (6) it no longer matches, and probe_fertig drops it.
  ++lauf_;
  if (app_.videzar_steuerung) {
    try {
      app_.videzar_steuerung->vorschau_an();
    } catch (...) {
    }
  }
  // The listeners below may be called on other threads. They use this copy instead of the member
  // function and touch the view's members only inside the handed-back call.
  const Rueckgabe zurueck = rueckgabe();
  entferner_.push_back(konfig_->beim_aendern(
      [this, zurueck, schreibt = schreibt_](const std::string& pfad, const Json&, const Json&) {
        // Skips the echo of the view's own writes. The counter is shared by pointer, so it can be
        // read here on the notifying thread without going through the view.
        if (*schreibt > 0) return;
        // An empty path names no single key and therefore counts for both areas: it redraws the
        // view here and also triggers the build check below.
        if (pfad.empty() || pfad.starts_with("videzar."))
          zurueck([this] {
            aus_konfiguration();
            vorschau_zeichnen();
          });
        if (pfad.empty() || pfad.starts_with("builds.")) zurueck([this] { build_pruefen(); });
      }));
  // Without a control, or if the call fails, ruf returns an empty function, and there is nothing
  // to remove later.
  if (auto weg = ruf<app::Entferner>(
          "beim_erkennen",
          [&](app::VidezarSteuerung& s) {
            return s.beim_erkennen([this, zurueck](const videzar::Taktbericht& bericht) {
              zurueck([this, bericht] {
                letzte_ = bericht;
                vorschau_zeichnen();
              });
            });
          },
          {}))
    entferner_.push_back(weg);
  if (auto weg = ruf<app::Entferner>(
          "beim_zustandswechsel",
          [&](app::VidezarSteuerung& s) {
            return s.beim_zustandswechsel([this, zurueck] {
              zurueck([this] {
                aus_konfiguration();
                vorschau_zeichnen();
              });
            });
          },
          {}))
    entferner_.push_back(weg);
  const sprache::Hoerer hoerer = sprache::beim_wechsel([this, zurueck](const std::string&) {
    zurueck([this] {
      if (gebaut_in_ != sprache::aktuelle_sprache()) neu_aufbauen();
    });
  });
  entferner_.push_back([hoerer] { sprache::nicht_mehr_beim_wechsel(hoerer); });
  // Catches up on a language change that came while the view was not shown, when texte_erneuern
  // does nothing.
  if (gebaut_in_ != sprache::aktuelle_sprache()) neu_aufbauen();
  aus_konfiguration();
  if (app_.videzar_steuerung) {
    // The old report is passed as the default, so a failing call keeps it, while a successful
    // answer replaces it even when it is empty.
    letzte_ = ruf<std::optional<videzar::Taktbericht>>(
        "letzte_erkennung", [](app::VidezarSteuerung& s) { return s.letzte_erkennung(); }, letzte_);
  }
  vorschau_zeichnen();
  probe_starten(true);
  build_pruefen();
  tick();
}

void Ansicht::deaktivieren() {
  // Cleared first, so that a tick still coming in ends its chain instead of setting a new timer.
  // The raised run counter makes results of probes under way stale.
  aktiv_ = false;
  ++lauf_;
  if (app_.videzar_steuerung) {
    try {
      app_.videzar_steuerung->vorschau_aus();
    } catch (...) {
    }
  }
  if (entsperrt_) festnageln(true);
  job_loesen(tick_job_);
  job_loesen(zieh_job_);
  // The removers are run from a local list, leaving entferner_ empty for the next activation
  // whatever they do. Each has its own try, so one failure does not leave the others registered.
  auto weg = std::move(entferner_);
  entferner_.clear();
  for (auto& e : weg) {
    try {
      e();
    } catch (...) {
    }
  }
}

void Ansicht::aktualisieren() {
  aus_konfiguration();
  letzte_ = ruf<std::optional<videzar::Taktbericht>>(
      "letzte_erkennung", [](app::VidezarSteuerung& s) { return s.letzte_erkennung(); }, letzte_);
  // Asks for the full-screen test anew. The flag stays down until a probe with the test has
  // reported, so if this one's result is lost, a later tick repeats it.
  vollbild_geprueft_ = false;
  vorschau_zeichnen();
  probe_starten(true);
}

bool Ansicht::bereit() const {
  // A hidden view counts as ready, because its rebuild waits for the next activation. While shown,
  // any running thread in faeden_ holds this back, the build comparison included.
  if (!aktiv_) return true;
  return gebaut_in_ == sprache::aktuelle_sprache() &&
         std::ranges::none_of(faeden_, [](const faeden::Faden& f) { return f.laeuft(); });
}

void Ansicht::texte_erneuern() {
  if (!aktiv_) return;  // caught up at the next activation
  zurueck([this] {
    if (gebaut_in_ != sprache::aktuelle_sprache()) neu_aufbauen();
  });
}

void Ansicht::neu_aufbauen() {
  if (!existiert()) return;
  // The timers go before the widgets they draw on are destroyed; both are started again at the end
  // if still needed.
  job_loesen(tick_job_);
  job_loesen(zieh_job_);
  // Only the children are destroyed. The frame itself stays, so the path the main window got from
  // rahmen() remains valid.
  for (const auto& kind : tk::als_liste(rufen({"winfo", "children", rahmen_}))) (void)tk::versuchen({"destroy", kind});
  // The remembered rows describe widgets that are now gone. If kept, an equal list would pass for
  // already drawn and the new list frame would stay empty.
  listenstand_.reset();
  zeilen_.clear();
  diagnose_tabelle.reset();
  anzeige_zeilen.clear();
  verhalten_zeilen.clear();
  bauen();
  aus_konfiguration();
  vorschau_zeichnen();
  // The new strips start unpacked, so both are drawn again from the held findings, without a new
  // probe or comparison.
  hinweis_zeichnen();
  build_hinweis_zeichnen();
  if (diagnoseordner_) rufen({"pack", knopf_bilder->pfad(), "-side", "left", "-padx", Wort::liste({8, 0})});
  if (entsperrt_) zieh_verfolgen();
  if (aktiv_ && !tick_job_) tick();
}

// Forgets the id even if cancelling fails. tick relies on this, as it comes here with the id of
// the timer that has just fired.
void Ansicht::job_loesen(std::optional<tk::ZeitgeberId>& job) {
  if (!job) return;
  try {
    tk::abbrechen(*job);
  } catch (...) {
  }
  job.reset();
}

// ---------------------------------------------------------------- tick and probe

void Ansicht::tick() {
  job_loesen(tick_job_);  // one chain of ticks, however the tick was started
  // The chain of ticks ends here by itself once the view is left or its frame is gone.
  if (!aktiv_ || !existiert()) return;
  if (app_.videzar_steuerung) {
    // Here the default is empty and an empty answer is ignored, so the preview keeps the last
    // report it had.
    auto bericht = ruf<std::optional<videzar::Taktbericht>>(
        "letzte_erkennung", [](app::VidezarSteuerung& s) { return s.letzte_erkennung(); }, std::nullopt);
    if (bericht) letzte_ = std::move(bericht);
  }
  // With ticks of 1000 ms and a bound of 3000 ms that must be exceeded, a probe starts at about
  // every third or fourth tick. The full-screen test is included only while it is still due.
  if (std::chrono::steady_clock::now() - letzte_probe_ > PROBE_MS) probe_starten(!vollbild_geprueft_);
  vorschau_zeichnen();
  tick_job_ = tk::nach(TICK_MS, [this, lebt = std::weak_ptr<int>(lebendig_)] {
    if (lebt.lock()) tick();
  });
}

void Ansicht::probe_starten(bool mit_test) {
  // Taken at the start of the probe, so the interval runs from start to start.
  letzte_probe_ = std::chrono::steady_clock::now();
  const long long lauf = lauf_;
  game_control::Spielsteuerung* spiel = app_.spiel;
  if (!spiel) return;
  // The game state is queried on a worker to keep the UI responsive. The control's pointer and the
  // run number are copied beforehand; the captured view is used only in the handed-back call.
  faden_starten("quarn-overlayansicht", [spiel, mit_test, lauf, zurueck = rueckgabe(), this] {
        faeden::nachrangig();
        Probeergebnis e;
        e.mit_test = mit_test;
        std::optional<capture::GameWindow> fenster;
        try {
          const auto zustand = spiel->zustand(mit_test);
          e.laeuft = zustand.laeuft;
          fenster = zustand.fenster;
        } catch (const std::exception& f) {
          e.fehler = f.what();
        }
        if (mit_test && e.laeuft) {
          try {
            const auto befund = game_control::vollbild_pruefen(fenster);
            // Set even when there is no hint text: it separates a test that found nothing to say
            // from one that failed.
            e.befund = true;
            e.hinweis = befund.hinweis;
          } catch (...) {
          }
        }
        zurueck([this, lauf, e] { probe_fertig(lauf, e); });
      });
}

void Ansicht::faden_starten(const std::string& name, std::function<void()> arbeit) {
  faeden::dazu(faeden_, name, [arbeit = std::move(arbeit)](std::stop_token) { arbeit(); });
}

// All threads share one deadline. With 500 ms and a first thread that needs 300, the second gets
// the remaining 200; past the deadline the wait is 0, which still asks whether the thread has
// ended.
bool Ansicht::faeden_abwarten(std::chrono::milliseconds bis) {
  const auto ende = std::chrono::steady_clock::now() + bis;
  bool alle = true;
  for (auto& f : faeden_) {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
    // The join stands left of the &&, so the remaining threads are still joined after one has
    // timed out.
    alle = f.beitreten(std::max(rest, std::chrono::milliseconds(0))) && alle;
  }
  return alle;
}

void Ansicht::probe_fertig(long long lauf, const Probeergebnis& e) {
  if (lauf != lauf_ || !existiert()) return;
  // Must be read before spielzustand_ is overwritten, or a game start could not be recognised
  // below.
  const bool vorher = spiel_laeuft();
  spielzustand_ = Json{{"laeuft", e.laeuft}};
  if (e.mit_test) {
    vollbild_geprueft_ = true;
    vollbild_gehabt_ = e.befund;
    vollbild_ = e.hinweis;
    hinweis_zeichnen();
  }
  // A game start makes the test due again. Example: a plain probe sees the game for the first time
  // and clears the flag; the next one carries the test, finds the game already known as running
  // and leaves the flag set. When the game ends, a held finding is dropped along with its hint.
  if (e.laeuft && !vorher) {
    vollbild_geprueft_ = false;
  } else if (!e.laeuft && vollbild_gehabt_) {
    vollbild_gehabt_ = false;
    vollbild_.reset();
    hinweis_zeichnen();
  }
  vorschau_zeichnen();
}

// Before the first probe the key is missing, which counts as not running.
bool Ansicht::spiel_laeuft() const {
  const auto it = spielzustand_.find("laeuft");
  return it != spielzustand_.end() && *it == true;
}

void Ansicht::eigene_builds_geaendert() {
  // Nothing is lost while hidden, since aktivieren runs the check itself.
  if (aktiv_) build_pruefen();
}

void Ansicht::build_pruefen() {
  std::optional<std::string> aktiv;
  // With automatic choice there is no fixed build to compare, so aktiv stays empty and the hint is
  // withdrawn below.
  if (!konfig_->lesen(app_config::schluessel::BUILDS_AUTOMATISCH)) aktiv = konfig_->lesen(app_config::schluessel::BUILDS_AKTIVES);
  // Raised before the early return as well. If look 5 is still running for a build and the user
  // switches to automatic, this becomes 6, the hint goes, and the late result of 5 cannot bring it
  // back.
  const long long lauf = ++build_lauf_;
  if (!aktiv || aktiv->empty()) {
    build_luecke_.reset();
    build_hinweis_zeichnen();
    return;
  }
  faden_starten("quarn-overlayansicht-build", [slug = *aktiv, daten = pfade::daten_dir(), lauf, zurueck = rueckgabe(), this] {
    std::optional<scoring::Itemluecke> luecke;
    try {
      luecke = scoring::BuildAdvisor(daten).itemluecke(slug);
    } catch (...) {
      // Without a readable item list or build list there is nothing to compare: the
      // views that read them say why.
    }
    zurueck([this, lauf, luecke] {
      if (lauf != build_lauf_ || !existiert()) return;
      build_luecke_ = luecke;
      build_hinweis_zeichnen();
    });
  });
}

void Ansicht::build_hinweis_zeichnen() {
  if (!build_hinweis || !existiert()) return;
  // Tk itself says whether the strip is packed, so no flag has to be kept in step when a rebuild
  // replaces it.
  const bool gezeigt = rufen({"winfo", "manager", build_hinweis->pfad()}) == "pack";
  if (build_luecke_ && !build_luecke_->fehlen.empty()) {
    build_hinweis->setzen(view_builds::itemluecke_text(*build_luecke_), t("videzar.ansicht.hinweis_build"));
    // The text is renewed on each call, but packing is done only when hidden. -before inserts
    // directly ahead of the preview card, so if both hints show, the one packed last sits nearest
    // to it.
    if (!gezeigt)
      rufen({"pack", build_hinweis->pfad(), "-fill", "x", "-pady", Wort::liste({0, at::abstand("karten")}), "-before",
             karte_vorschau->pfad()});
  } else if (gezeigt) {
    rufen({"pack", "forget", build_hinweis->pfad()});
  }
}

void Ansicht::hinweis_zeichnen() {
  if (!hinweis || !existiert()) return;
  const bool gezeigt = rufen({"winfo", "manager", hinweis->pfad()}) == "pack";
  // A finding without text is held in vollbild_gehabt_ but shows no strip.
  if (vollbild_ && !vollbild_->empty()) {
    hinweis->setzen(*vollbild_, t("videzar.ansicht.hinweis_vollbild"), "situativ");
    if (!gezeigt)
      rufen({"pack", hinweis->pfad(), "-fill", "x", "-pady", Wort::liste({0, at::abstand("karten")}), "-before",
             karte_vorschau->pfad()});
  } else if (gezeigt) {
    rufen({"pack", "forget", hinweis->pfad()});
  }
}

}  // namespace qv::view_videzar
