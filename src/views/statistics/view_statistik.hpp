#pragma once
// The statistics view of the main window: the permanent run archive as
// figures (highlights, trend chart, build groups), as a run table with the
// details of each run, and as an item leaderboard; it archives the save file
// on request, writes and opens the HTML report and makes own builds from runs.
//
// Every file access runs on a worker thread (statistik-laden); results come
// back through the one hand-off to the UI thread, tagged with the load's
// generation and the view's alive token, so that only the newest load is
// drawn and nothing reaches a destroyed view. Everything else is UI thread.
#include <chrono>
#include <exception>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/ansicht.hpp"
#include "evaluation/build_identity.hpp"
#include "foundation/faeden.hpp"
#include "foundation/sprache.hpp"
#include "game/history_archive.hpp"
#include "tk/uebergabe.hpp"
#include "foundation/bausteine.hpp"
#include "foundation/tabelle.hpp"
#include "views/statistics/statistik_helfer.hpp"
#include "views/statistics/statistik_widgets.hpp"

namespace qv::view_statistik {

// One item of the leaderboard's data: the tally with its wiki page and delta.
struct BilanzEintrag {
  build_identity::ItemBilanz bilanz;
  std::optional<std::string> url;
  long long delta = 0;
};

// The earliest and the latest date among runs. Taken by date, never from the first and
// the last run: the archive orders by the date's text, and runs written by another tool
// or in the older store's form ("5.7.2026") stand out of date order. Undated runs count
// for nothing.
struct Datumsspanne {
  std::optional<app_theme::Datumzeit> fruehestes, spaetestes;
  void dazu(const std::optional<app_theme::Datumzeit>& datum);
};

// What the head line tells of the whole archive, whatever the period.
struct Archivkopf {
  std::size_t anzahl = 0;
  Datumsspanne spanne;
  std::optional<double> wertung, rang;  // the first ones any run has
};
Archivkopf archivkopf(const history_archive::Archivstand& alle);

// The result of one data load, from which every segment is drawn.
struct Auswertungsdaten {
  Archivkopf archiv;       // the whole archive
  std::vector<Statistiklauf> runs;  // the period's runs, newest first
  std::vector<build_identity::BuildGruppe> gruppen;  // without copies of their runs
  std::vector<std::size_t> gruppe_je_run;            // each run's group, an index into gruppen
  std::vector<BilanzEintrag> bilanz;
  std::string zeitraum;
  Kompendiumslage kompendium;
  std::shared_ptr<const build_identity::BuildIdentity> identitaet;
};

template <class T>
using Ergebnis = std::expected<T, std::exception_ptr>;

// A column of the view's tables: the title from the catalog, the row field, kind, weight, least width.
app_theme::Spalte spalte(const char* titel, const char* typ, int gewicht, int minbreite);

// The plain-language sentence for a failed job, in the active language.
std::string klartext(const std::exception_ptr& fehler);
// The report's address: file:// with every byte outside the unreserved set and "/" escaped.
std::string datei_uri(const std::filesystem::path& pfad);

// The data job: reads the archive, the item list and the compendium (worker thread).
// Returns early, half filled, once halt is set.
Auswertungsdaten daten_laden(std::shared_ptr<const build_identity::BuildIdentity> identitaet,
                             const std::string& zeitraum, const std::stop_token& halt = {});

class Ansicht : public app::Ansicht {
 public:
  static constexpr int ROLLBALKEN = 20;
  // Between the cards and the page's scroll bar.
  static constexpr int LEISTENABSTAND = 8;
  static constexpr double ALTER_S = 20.0;

  Ansicht(const std::string& eltern, const app::Dienste& dienste);
  ~Ansicht() override;

  const std::string& rahmen() const override { return rahmen_; }
  void aktivieren() override;
  void deaktivieren() override;
  void aktualisieren() override;
  void texte_erneuern() override;
  bool bereit() const override;

  // ---- services shared by the segments
  void melde(const std::string& text, const std::string& art);
  std::string konfig_lesen(app_config::Text schluessel);
  sprite_cache::BildPtr sprite(const std::string& slug, int groesse, const std::string& hintergrund);
  Fliesstext fliesstext(const std::string& eltern, const std::string& text, int abzug);
  void breiten_anwenden();
  template <class T>
  // Runs arbeit on a thread of the view; its stop token is set when the view goes
  // (what a stopped job returns is never shown).
  void nebenlaeufig(std::function<T(std::stop_token)> arbeit, std::function<void(Ergebnis<T>)> fertig);

  // ---- states and drawing
  void ladezustand_zeigen(const std::string& text = "");
  void fehlerzustand_zeigen(const std::string& grund);
  void zeichnen();
  std::string beischrift_text() const;
  void segment_gewechselt(const std::string& schluessel);
  // Packs the segment, building it first when this drawing has not built it yet.
  void segment_zeigen(const std::string& schluessel);

  // ---- figures segment
  std::string segment_zahlen();
  void hoehepunkte_fuellen(const std::string& eltern);
  void diagramm_fuellen();
  void diagrammfeld_gewechselt(const std::string& schluessel);
  void gruppentabelle_fuellen(const std::string& eltern);
  static std::string fussnote_beruht(std::size_t anzahl);
  void gruppe_angeklickt(std::size_t nr);

  // ---- runs segment
  std::string segment_durchgaenge();
  void einzelheiten_bauen(const std::string& eltern);
  void einzelheiten_zeigen(std::optional<std::size_t> nr);
  Kachel kachel_platz(const Platzdeutung& platz) const;
  Kachel kachel_begegnung(const Deutungszeile& zeile) const;
  std::string einzel_fussnotentext(const Durchgangsdeutung& d) const;
  void durchgang_angeklickt(std::size_t nr);
  void flyout_oeffnen(std::optional<std::size_t> nr = std::nullopt);

  // ---- items segment and actions
  std::string segment_gegenstaende();
  std::vector<Bestenzeile> bestenliste(bool positiv, std::size_t* gesamt = nullptr) const;
  std::string gegenstaende_notiz() const;
  void zeitraum_gewechselt(const std::string& schluessel);
  void zeitraum_setzen(const std::string& schluessel);
  void wiki_oeffnen(const std::string& url);
  void verlauf_sichern();
  void sichern_fertig(Ergebnis<history_archive::Sicherungsbilanz> ergebnis);
  void bericht_oeffnen();
  void bericht_fertig(Ergebnis<std::string> ergebnis);

  // ---- own builds from runs
  void eigen_bereich_bauen(const std::string& eltern);
  void eigen_bereich_auffrischen();
  void eigen_aus_durchgang();
  void eigen_aus_gruppe();
  // The chosen run's group as the tables name it (its stored name when not among them).
  std::string eigen_gruppe_anzeigen() const;
  // fuer_eingabe: the name is selected and takes the keyboard (the user opened the panel).
  void eigen_panel_zeigen(Json vorschlag, const std::string& titel, const std::string& hinweis,
                          bool fuer_eingabe = true);
  void eigen_panel_schliessen();
  // The open panel as the user left it, to open again after a redraw of the same run.
  struct OffenesPanel {
    std::optional<std::string> durchgang;
    Json vorschlag;
    std::string titel, hinweis, name, cursor;
    bool fokus = false;
  };
  std::optional<OffenesPanel> eigen_panel_merken() const;
  void eigen_panel_wieder(const OffenesPanel& offen);
  void eigen_speichern();
  void eigen_gespeichert(Ergebnis<Json> ergebnis);

  // ---- state (the UI thread owns all of it; the self-check and tests read it)
  app::Dienste app;
  std::shared_ptr<bool> lebt = std::make_shared<bool>(true);
  unsigned long marke = 0;
  bool laedt = false;
  std::shared_ptr<Auswertungsdaten> daten;
  std::optional<std::chrono::steady_clock::time_point> geladen_um;
  std::shared_ptr<const build_identity::BuildIdentity> identitaet;
  std::shared_ptr<sprite_cache::SpriteCache> eigener_sprite_cache;
  bool bericht_laeuft = false, sichern_laeuft = false;
  std::vector<std::pair<Fliesstext, int>> fliesstexte;
  std::optional<tk::ZeitgeberId> breiten_id;
  std::string zustand;  // laden, fehler, inhalt
  std::exception_ptr fehler;
  std::string sprache_getextet;  // the language the view was last texted in
  std::string fehlergrund;
  std::optional<std::string> gewaehlter_durchgang;  // _id of the selected run
  std::optional<std::size_t> gewaehlter_run;        // its index in daten->runs
  std::string zeitraum = "alle";
  std::string segment = "zahlen";
  std::string diagrammfeld = "tag";
  // A clock for the activation rule (tests turn it forward).
  std::function<std::chrono::steady_clock::time_point()> uhr = [] { return std::chrono::steady_clock::now(); };

  // widgets built once
  std::string rahmen_, inhalt;
  std::optional<app_theme::Rollbereich> rolle;  // holds inhalt
  std::optional<app_theme::Ansichtskopf> kopf;
  std::optional<Segmentwahl> segmentwahl;
  std::optional<Auswahl> zeitraum_auswahl;
  std::string zeitraum_titel;
  std::optional<app_theme::Zweitknopf> sichern_knopf;
  sprache::Hoerer sprachhoerer;

  // widgets of the current drawing
  std::map<std::string, std::string> segmentrahmen;
  std::optional<Verlaufsdiagramm> diagramm;
  std::optional<Auswahl> auswahl_feld;
  std::optional<app_theme::Tabelle> gruppentabelle, durchgangstabelle;
  std::optional<Kennwertliste> hoehepunkte;
  std::optional<app_theme::Karte> einzelkarte;
  std::string einzel_titel;
  std::optional<Kachelreihe> reihe_turm, reihe_begegnungen;
  std::optional<Fliesstext> einzel_fussnote;
  std::optional<ItemListe> liste_getragen, liste_gebremst;
  std::optional<Fliesstext> gegenstaende_fussnote;

  // own-build area
  std::optional<Json> eigen_vorschlag;
  std::vector<std::shared_ptr<const history_archive::Archivlauf>> eigen_siege;
  std::optional<std::string> eigen_gruppe;
  bool eigen_speichert = false;  // per view: a redraw during a save starts no second one
  std::string eigen_woraus, eigen_leiste, eigen_panel, eigen_titel, eigen_name;
  std::optional<app_theme::Zweitknopf> eigen_knopf_sieg, eigen_speichern_knopf;
  std::optional<app_theme::Textknopf> eigen_knopf_flau, eigen_knopf_gruppe;
  std::optional<Fliesstext> eigen_hinweis;

 private:
  // The view's jobs: stopped and joined when it goes, since they read the
  // program's shared state (paths, archive, settings), which ends with the process.
  std::vector<faeden::Faden> lader;

  void kopf_bauen();
  void inhalt_leeren();
  void lade_ergebnis(unsigned long marke_job, Ergebnis<std::shared_ptr<Auswertungsdaten>> ergebnis);
  bool sichtbar(const std::string& widget) const;
};

template <class T>
void Ansicht::nebenlaeufig(std::function<T(std::stop_token)> arbeit, std::function<void(Ergebnis<T>)> fertig) {
  std::weak_ptr<bool> schwach = lebt;
  faeden::dazu(lader, "statistik-laden", [arbeit = std::move(arbeit), fertig = std::move(fertig), schwach](
                                            std::stop_token halt) {
    auto ergebnis = std::make_shared<Ergebnis<T>>(std::unexpected(std::exception_ptr()));
    try {
      *ergebnis = arbeit(halt);
    } catch (...) {
      *ergebnis = std::unexpected(std::current_exception());
    }
    // Dropped once the view is gone; a failed hand-off (window gone) is ignored.
    tk::uebergeben([fertig, schwach, ergebnis] {
      auto l = schwach.lock();
      if (l && *l) fertig(std::move(*ergebnis));
    });
  });
}

// The factory of the main window's view table.
std::unique_ptr<app::Ansicht> fabrik(const std::string& eltern, const app::Dienste& dienste);

}  // namespace qv::view_statistik
