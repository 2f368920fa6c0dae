#pragma once
// The settings view: one scrolling column of cards in which every setting takes
// effect and is stored the moment it changes. Everything slow (files, the
// autostart entry, the network, the report, the developer self-test) runs on a
// worker per job name (`quarn-einst-<name>`); results come back through the
// view's own queue, drained on the UI thread every 60 ms, and are dropped once
// the view is gone. A language change rebuilds the whole view; running jobs
// stay locked and the facts last shown are shown again at once.
#include <atomic>
#include <chrono>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "app/ansicht.hpp"
#include "exchange/einsenden.hpp"
#include "foundation/bausteine.hpp"
#include "foundation/faeden.hpp"
#include "foundation/sprache.hpp"
#include "foundation/tabelle.hpp"
#include "views/videzar_settings/einstellungen_ablaeufe.hpp"
#include "views/videzar_settings/einstellungen_fakten.hpp"
#include "views/videzar_settings/einstellungen_zeilen.hpp"

namespace qv::view_einstellungen {

inline constexpr std::chrono::milliseconds AUFFRISCHEN_MS{15000};
inline constexpr std::chrono::milliseconds RUECKWEG_MS{60};

// What the view reaches outside itself; tests and the self-check put their own in.
struct Werkzeuge {
  // The folder dialog: the chosen folder, nothing when cancelled.
  std::function<std::optional<fs::path>(const std::string& fenster, const std::string& titel, const fs::path& start)>
      ordner_waehlen;
  std::function<einsenden::Einsendebilanz()> senden;
  std::function<Json()> einsende_stand;
  std::string einsende_host;
  Aktualisierer aktualisierer;
  // The developer self-test; nothing when the developer tool is not beside the program.
  std::function<std::optional<Selbsttestauftrag>()> selbsttest;
  std::function<Json()> verlauf_sichern;
  std::function<Json()> bericht_erzeugen;
  std::function<std::expected<void, std::string>(const fs::path&)> datei_oeffnen;
  // Writes the autostart entry (throws when it can't) and reads its state again.
  std::function<game_control::Autostartzustand(bool an)> autostart_setzen;
  // Nothing: the game control's services.
  std::optional<Faktenquellen> quellen;
  static Werkzeuge standard();
};

class Ansicht : public app::Ansicht {
 public:
  Ansicht(const std::string& eltern, const app::Dienste& dienste, Werkzeuge werkzeuge = Werkzeuge::standard());
  ~Ansicht() override;
  const std::string& rahmen() const override { return rahmen_; }
  void aktivieren() override;
  void deaktivieren() override;
  void aktualisieren() override;
  // Shown, it waits for its facts and for every job's hand-back.
  bool bereit() const override;

  // ---- frame
  // Runs a named job on a worker unless one of that name runs; false then. `nochmal`,
  // given, runs on the UI thread once the running job ended: a refresh asked meanwhile
  // is not lost.
  bool arbeiten(const std::string& name, std::function<void(std::stop_token)> funktion,
                std::function<void()> nochmal = {});
  void spaeter(std::function<void()> funktion);
  // Stores a key; a change is confirmed in the footer unless still.
  template <class Schluessel, class Wert>
  void einstellen(Schluessel schluessel, const Wert& wert, bool still = false) {
    eingestellt(konfig_->schreiben(schluessel, wert), still);
  }
  void eingestellt(bool geaendert, bool still);
  void melde(const std::string& text, const std::string& art = "info");
  void breite_verteilen();
  void schalter_auffrischen();
  bool laeuft(const std::string& name) const;
  bool lebt() const;
  bool aktiv() const { return aktiv_; }

  // ---- cards' actions
  void einsenden_umschalten(bool an);
  void eingesendet_zeigen();
  void spielordner_waehlen();
  void spielordner_automatik();
  void steam_seite_oeffnen();
  void sprache_umschalten(const std::string& code, bool speichern = true);
  void autostart_zeigen(const game_control::Autostartzustand& zustand);
  void autostart_gewuenscht(bool an);
  void bericht_oeffnen();
  void verlauf_sichern();
  void bericht_erzeugen();
  void sprites_neu();
  void zuruecksetzen_fragen();
  void zuruecksetzen(bool ja);
  void erweitert_zeigen(bool an, bool speichern = true);
  void selbsttest_starten();
  void aktualisierung_pruefen();
  void aktualisierung_holen();
  void oeffnen(const std::optional<fs::path>& pfad);
  void netz_oeffnen(const std::string& adresse);
  void fakten_holen();
  void fakten_zeigen(const Einstellungsfakten& f);
  std::vector<std::pair<std::string, std::string>> bibliotheken();

  // ---- widgets the self-check and the tests read
  std::optional<app_theme::Ansichtskopf> kopf;
  std::optional<app_theme::Rollbereich> rolle;
  std::optional<Wertzeile> w_bestand, w_eingesendet;
  std::optional<app_theme::Schalterzeile> s_mitschnitt, s_einsenden;
  std::optional<Wertzeile> w_spielordner, w_spielstand, w_steam, w_appid;
  std::optional<app_theme::Schalterzeile> s_mitstarten, s_mitbeenden;
  std::optional<Wertzeile> w_sprache;
  std::optional<Fliesstext> a_sprache, a_sprachluecke;
  std::optional<app_theme::Schalterzeile> s_autostart, s_minimiert;
  std::optional<Wertzeile> w_ort_daten, w_ort_berichte, w_ort_spielstand, w_ort_konfig;
  std::optional<Aktionszeile> z_verlauf, z_bericht, z_sprites, z_reset;
  std::optional<app_theme::Schalterzeile> s_erweitert;
  std::optional<app_theme::Karte> k_erweitert, k_ueber;
  std::optional<app_theme::Reglerzeile> r_entprellung, r_versuche, r_warten, r_stabil;
  std::optional<Wertzeile> w_protokoll, w_aktualisierung;
  std::optional<Aktionszeile> z_selbsttest;
  std::optional<app_theme::Tabelle> t_bibliotheken;
  std::vector<Rueckfrage> rueckfragen;  // confirmation cards laid over the view

  std::optional<Einstellungsfakten> fakten_;
  std::optional<tk::ZeitgeberId> timer_;
  const app::Dienste& dienste() const { return app_; }
  app_config::Konfiguration& konfig() { return *konfig_; }

  // What the workers share with the UI thread.
  struct Geteilt {
    std::mutex m;
    std::deque<std::function<void()>> schlange;
    std::set<std::string> laeuft;  // names of running jobs
    std::map<std::string, std::function<void()>> nochmal;  // asked again while running
    std::atomic<bool> lebt{true};
    std::atomic<bool> auffrisch_geplant{false};
  };
  // The hand-back for workers: it needs no view object, only the shared part,
  // so a worker that outlives its view never touches it.
  static void zurueck(const std::shared_ptr<Geteilt>& g, std::function<void()> funktion);

 private:
  void bauen();
  void neu_aufbauen();
  void laufende_sperren();
  void rueckwege_abarbeiten();
  void sterben();
  void konfig_geaendert();
  std::string fenster() const;
  app_theme::Karte neue_karte(const std::string& titel);
  void zeile(const std::string& widget);
  // einzug: the space the caller leaves on the paragraph's left, taken off its wrap width.
  Fliesstext absatz(const std::string& eltern, const std::string& text, const std::string& rolle = "text",
                     const std::string& farbe = "tinte_zweit", int einzug = 0);
  void trenner(const std::string& eltern);
  Wertzeile wertzeile(const std::string& eltern, const std::string& beschriftung, const std::string& wert,
                       const std::string& zusatz, Knoepfe knoepfe, bool kopierbar, bool pfad);
  Knoepfe spielordner_knoepfe(const std::optional<std::string>& quelle = std::nullopt);
  std::optional<std::function<void(const std::string&)>> sprachhaken() const;
  void autostart_fertig(const game_control::Autostartzustand& zustand, bool gewuenscht, const std::string& meldung);
  void sprachluecke_zeigen();
  std::string eingesendet_text();
  std::string einsenden_erklaerung(bool an);
  void karte_daten();
  void karte_spiel();
  void karte_anwendung();
  void karte_ablage();
  void karte_wartung();
  void zeile_erweitert();
  void karte_erweitert();
  void karte_ueber();
  // A maintenance action on its job: the row's button locked while it runs, the
  // worker's record ({fehler} on any exception) handed to fertig on the UI thread.
  void zeilenauftrag(std::optional<Aktionszeile> Ansicht::*zeile, const std::string& job, const char* sperrtext,
                      const char* laeuft_text, const char* knopftext, std::function<Json()> arbeit,
                      std::function<void(const Json&)> fertig);
  void faden_starten(const std::string& name, std::function<void(std::stop_token)> funktion);

  app::Dienste app_;
  Werkzeuge werkzeuge_;
  app_config::Konfiguration* konfig_ = nullptr;
  std::shared_ptr<game_control::Spielsteuerung> spiel_;
  std::string eltern_, rahmen_;
  std::shared_ptr<Geteilt> geteilt_;
  bool aktiv_ = false;
  std::optional<tk::ZeitgeberId> rueckweg_timer_;
  std::function<void()> abo_;
  std::optional<tk::Befehl> zerstoert_;
  sprache::Hoerer sprachhoerer_;
  std::vector<std::pair<Fliesstext, int>> absaetze_;
  std::vector<Wertzeile> wertzeilen_;
  std::vector<faeden::Faden> faeden_;
  std::optional<Sprachluecke> sprachluecke_;
  int breite_ = 0;
};

// The main window's factory of the view.
std::unique_ptr<app::Ansicht> bauen(const std::string& eltern, const app::Dienste& dienste);

}  // namespace qv::view_einstellungen
