#pragma once
// The main window's "Videzar" view: configures the overlay over the game
// through the main window's overlay control, shows a live preview of the last
// recognition tick and runs a recognition check. Every control writes its
// setting at once and then asks the overlay control to apply it; every
// operation of the control is optional (without a control the view still shows
// and writes the settings).
//
// The UI thread owns every widget and all state. Listeners that other threads
// call (settings, recognition ticks, language) and the view's own workers (the
// game-state probe quarn-overlayansicht, the check quarn-diagnose) only hand
// work back through zurueck; a result whose run counter is old (the view was
// left or entered again since) is dropped.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ansicht.hpp"
#include "app/videzar_steuerung.hpp"
#include "foundation/app_config.hpp"
#include "foundation/bausteine.hpp"
#include "foundation/faeden.hpp"
#include "foundation/json_io.hpp"
#include "evaluation/scoring.hpp"
#include "foundation/tabelle.hpp"
#include "foundation/sprache.hpp"
#include "tk/tk.hpp"
#include "views/videzar_settings/videzar_bausteine.hpp"
#include "views/videzar_settings/videzar_diagnose.hpp"

namespace qv::game_control {
struct Vollbildbefund;
}

namespace qv::view_videzar {

class Ansicht : public app::Ansicht {
 public:
  static constexpr std::chrono::milliseconds TICK_MS{1000};
  static constexpr std::chrono::milliseconds PROBE_MS{3000};
  static constexpr std::chrono::milliseconds ZIEH_MS{250};

  Ansicht(const std::string& eltern, const app::Dienste& app);
  ~Ansicht() override;
  Ansicht(const Ansicht&) = delete;
  Ansicht& operator=(const Ansicht&) = delete;

  const std::string& rahmen() const override { return rahmen_; }
  void aktivieren() override;
  void deaktivieren() override;
  void aktualisieren() override;
  // The main window's language change: rebuilt at once while shown, at the next activation otherwise.
  void texte_erneuern() override;
  // Shown, it waits for its rebuild in a new language and for its game probe.
  bool bereit() const override;
  void neu_aufbauen();

  // Hand-back to the UI thread from any thread; dropped once the view is gone.
  void zurueck(std::function<void()> fn) const;
  // The same as a callable that workers and listeners may keep: it never
  // touches the view itself, only queues fn while the view lives.
  using Rueckgabe = std::function<void(std::function<void()> fn)>;
  Rueckgabe rueckgabe() const;

  // ---- what the self-check and the tests read and drive
  std::optional<KopfSchalter> kopfschalter;
  std::optional<app_theme::Ansichtskopf> kopf;
  std::optional<app_theme::Rollbereich> rolle;
  std::optional<Hinweisstreifen> hinweis;
  // Shown while the active build names items the item list lacks (the overlay rates
  // against what it can never see).
  std::optional<Hinweisstreifen> build_hinweis;
  std::optional<scoring::Itemluecke> build_luecke_;
  long long build_lauf_ = 0;  // the newest look at the active build; older ones are dropped
  std::optional<app_theme::Karte> karte_vorschau, karte_lage, karte_anzeige, karte_verhalten;
  std::optional<app_theme::Marke> marke_zustand;
  std::string zeile_gross, zeile_meta, liste, fussnote_luecke, pruef_meldung, diagnose_bereich, lage_hinweis,
      lage_erklaerung;
  std::optional<app_theme::Hauptknopf> knopf_pruefen;
  std::optional<app_theme::Textknopf> knopf_bilder;
  std::optional<app_theme::Zweitknopf> knopf_lage, knopf_vorgabe;
  std::optional<Zahlreglerzeile> regler_links, regler_oben, regler_groesse, regler_deckkraft;
  std::map<std::string, app_theme::Schalterzeile> anzeige_zeilen, verhalten_zeilen;
  std::optional<Auswahlzeile> zeile_takt;
  std::optional<app_theme::Tabelle> diagnose_tabelle;
  std::vector<Erkennungszeile> zeilen_;
  std::map<std::string, double> takt_labels_;
  std::string gebaut_in_;
  std::optional<videzar::Taktbericht> letzte_;
  json_io::Json spielzustand_ = json_io::Json::object();  // of the last probe; read: laeuft
  std::optional<std::string> vollbild_;                   // the held full-screen hint text, if any
  bool vollbild_gehabt_ = false;                          // a finding is held (with or without hint)
  bool vollbild_geprueft_ = false;                        // the test ran for this game start
  // The language and the rows the list was drawn from: the same again draws nothing.
  std::optional<std::pair<std::string, std::vector<ergebniszeilen::Ergebniszeile>>> listenstand_;
  std::optional<tk::ZeitgeberId> tick_job_, zieh_job_;
  bool aktiv() const { return aktiv_; }
  bool entsperrt_ = false;
  bool pruefung_laeuft() const { return pruefung_laeuft_; }
  const std::optional<std::filesystem::path>& diagnoseordner() const { return diagnoseordner_; }
  long long lauf() const { return lauf_; }
  // Probes and checks still running report to a run that is over: their results are
  // dropped, as when the view is left.
  void laufende_verwerfen() { ++lauf_; }

  void vorschau_zeichnen();
  std::pair<std::string, std::string> vorschautexte(bool an, bool laeuft, const videzar::Taktbericht* bericht,
                                                     std::optional<double> alter) const;
  void liste_zeichnen(const std::vector<ergebniszeilen::Ergebniszeile>& zeilen);
  void fussnote_zeichnen(bool noetig);
  void hinweis_zeichnen();
  // Looks on a worker whether the active build's items are in the item list.
  void build_pruefen();
  void build_hinweis_zeichnen();
  // A changed own-builds store may have changed the active build.
  void eigene_builds_geaendert() override;
  void tick();
  // Cancels a pending timer of the view (one of the *_job_ members) and forgets it.
  void job_loesen(std::optional<tk::ZeitgeberId>& job);
  void probe_starten(bool mit_test);
  // A probe's result on the UI thread: state as JSON (laeuft), and with the
  // test made, the finding (hinweis or nothing).
  struct Probeergebnis {
    bool laeuft = false;
    bool mit_test = false;
    bool befund = false;
    std::optional<std::string> hinweis{};
    std::optional<std::string> fehler{};
  };
  void probe_fertig(long long lauf, const Probeergebnis& ergebnis);

  // ---- settings and control calls (the overlay follows the stored settings by itself)
  void melde(const std::string& text, const std::string& art = "info") const;
  // Stores a key; a failure is shown in the footer. The view's own listener skips the echo.
  template <class Schluessel, class Wert>
  void schreiben(Schluessel schluessel, const Wert& wert) {
    schreiben_mit(schluessel.pfad, [&] { konfig_->schreiben(schluessel, wert); });
  }
  // Several keys in one go (pfad nothing) or one key.
  void schreiben_mit(std::optional<std::string_view> pfad, const std::function<void()>& schreiben);
  void aus_konfiguration();
  void videzar_umschalten(bool an);
  void lage_geaendert(const std::string& welche, double wert);
  void groesse_geaendert(double wert);
  void deckkraft_geaendert(double wert);
  void schalter_geaendert(app_config::Schalter schluessel, bool an);
  void takt_geaendert(const std::string& label);
  void position_festlegen();
  void vorgabe();
  std::vector<std::string> taktwerte(double sekunden);
  void zieh_verfolgen();
  void festnageln(bool still = false);
  void knopf_lage_zeichnen();

  // ---- the recognition check
  void diagnose_starten();
  void diagnose_fertig(long long lauf, const Diagnoseergebnis& ergebnis);
  void bilder_oeffnen();
  // Waits up to the bound for the view's probe and check threads; true when all ended.
  bool faeden_abwarten(std::chrono::milliseconds bis);
  // Runs the check; a test may put its own in place of the child process.
  std::function<Diagnoseergebnis()> diagnose_lauf = [] { return diagnose_ausfuehren(); };

  // The optional-call wrapper: without a control the default; a failure is
  // shown as "Videzar-Steuerung: {name} scheiterte ({grund})." and gives the default.
  template <class T, class F>
  T ruf(const char* name, F&& aufruf, T vorgabe) const {
    app::VidezarSteuerung* s = app_.videzar_steuerung;
    if (!s) return vorgabe;
    try {
      return aufruf(*s);
    } catch (...) {
      steuerung_fehler(name, std::current_exception());
      return vorgabe;
    }
  }
  template <class F>
  void ruf(const char* name, F&& aufruf) const {
    (void)ruf<bool>(name, [&](app::VidezarSteuerung& s) { aufruf(s); return true; }, false);
  }

 private:
  void bauen();
  void kopf_bauen(const std::string& ort);
  void vorschau_bauen(const std::string& ort);
  void lage_bauen(const std::string& ort);
  void schalterkarte_bauen(const std::string& ort, bool anzeige);
  void steuerung_fehler(const char* name, std::exception_ptr fehler) const;
  bool existiert() const;
  bool spiel_laeuft() const;
  double jetzt_s() const;

  app::Dienste app_;
  app_config::Konfiguration* konfig_;
  std::string rahmen_;
  bool aktiv_ = false;
  long long lauf_ = 0;
  // The echo guard: raised around the view's own settings writes; the settings
  // listener reads it on whatever thread it runs.
  std::shared_ptr<std::atomic<int>> schreibt_ = std::make_shared<std::atomic<int>>(0);
  std::vector<std::function<void()>> entferner_;
  std::chrono::steady_clock::time_point letzte_probe_{};
  bool pruefung_laeuft_ = false;
  std::vector<faeden::Faden> faeden_;  // probes and checks; finished ones are dropped at the next start
  void faden_starten(const std::string& name, std::function<void()> arbeit);
  std::optional<std::filesystem::path> diagnoseordner_;
  // Handed-back calls and timers check it: they may outlive the view.
  std::shared_ptr<int> lebendig_ = std::make_shared<int>(0);
};

// The view's factory for the main window's table.
std::unique_ptr<app::Ansicht> bauen(const std::string& eltern, const app::Dienste& dienste);

}  // namespace qv::view_videzar
