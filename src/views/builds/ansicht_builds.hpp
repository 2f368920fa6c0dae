#pragma once
// The builds and compendium view of the main window (key "builds"). One header
// with two tabs: the builds page (the active bar, the build list and the card
// of the viewed entry) chooses what the overlay rates against, lists meta
// builds, own builds and the bot towers of each game day, and renames or
// deletes own builds; the compendium page is a searchable, bilingual list of
// the game's items and entries. Data is read on a worker (builds-laden-<n>);
// only the newest read is taken over. Viewing an entry never changes the
// overlay; only the main button and the active bar's button do.
//
// Members are public: the view's self-check drives and reads them directly.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ansicht.hpp"
#include "foundation/bausteine.hpp"
#include "foundation/faeden.hpp"
#include "views/builds/daten.hpp"
#include "views/builds/lexikon.hpp"
#include "views/builds/widgets.hpp"

namespace qv::view_builds {

class BuildsAnsicht : public app::Ansicht {
 public:
  BuildsAnsicht(const std::string& eltern, const app::Dienste& dienste);
  ~BuildsAnsicht() override;

  const std::string& rahmen() const override { return rahmen_; }
  void aktivieren() override;
  void deaktivieren() override;
  void aktualisieren() override;
  void texte_erneuern() override;
  // Reads the own builds again, and only them, over the data on screen; after a
  // read in flight when that one is taken over.
  void eigene_builds_geaendert() override;
  bool bereit() const override;

  // (requested height of the detail card, visible height of the right column).
  std::pair<int, int> detail_masse();
  Zeilen treffer() const;

  // ---- frame
  void daten_uebernehmen(unsigned gen, std::shared_ptr<Ansichtsdaten> ergebnis);
  void kopf_beschriften();
  void zustand_zeigen();
  void ansicht_wechseln(const std::string& name);
  void melden(const std::string& text, const std::string& art = "info");
  BildPtr bild(const std::string& slug, int groesse, const std::string& grund);
  BildPtr bild_oder_platzhalter(const std::string& slug, int groesse, const std::string& grund);
  std::pair<BildPtr, BildPtr> plaettchenbilder(const std::string& slug);

  // ---- list and cards
  void liste_bauen();
  void detail_zeigen(const std::string& schluessel);
  std::vector<const BuildEintrag*> alle_builds() const;
  const BuildEintrag* build_zu(const std::string& slug) const;  // null when there is none
  bool ist_eigen(const std::string& slug) const;
  std::string buildname(const std::string& slug) const;
  const bot_builds::SpieltagReferenz* bot_zu(const std::string& schluessel) const;  // null when there is none
  Zeile item(const std::string& slug) const;
  std::optional<HinweisTeile> item_hinweis(const std::string& slug) const;

  // ---- active build
  std::optional<std::string> aktiver_slug() const;
  void markierungen_auffrischen();
  void aktiv_setzen(const std::optional<std::string>& slug);
  void aktiv_schalten();
  void auf_automatik();

  // ---- own builds
  void eigen_bedienung_zeigen();
  void eigen_umbenennen_start();
  void eigen_loeschen_fragen();
  void eigen_abbrechen();
  void eigen_bestaetigen();

  // ---- compendium page
  void reiter_gewechselt(const std::string& schluessel);
  void filterwerte_setzen();
  void lexikon_filtern();
  void bereich_gewechselt(const std::string& text);
  void suche_geaendert();
  void suche_leeren();
  void filter_zuruecksetzen();
  bool filter_aktiv() const;
  static bool ist_alle(const std::string& wert, const std::string& schluessel);
  const Zeilen& bereich_eintraege(std::optional<std::string> bereich = std::nullopt) const;
  Zeile eintrag(const std::string& schluessel) const;
  std::optional<HinweisTeile> lexikon_hinweis(const std::string& schluessel) const;
  std::string fussnote(const Zeilen& gefunden, const Zeilen& eintraege) const;

  // ---- state
  app::Dienste app;
  app_config::Konfiguration* konfig = nullptr;
  std::filesystem::path datenordner;
  std::shared_ptr<const Ansichtsdaten> daten;
  std::string zustand = "leer";
  std::string fehlertext_;  // why the newest read failed; empty once one succeeded
  unsigned generation = 0;
  unsigned erledigt = 0;          // the newest generation whose result came back
  bool eigene_veraltet = false;  // the own builds changed while a read was in flight
  std::string angesehen{AUTOMATIK};
  std::function<void()> abmelden;
  std::optional<tk::ZeitgeberId> such_auftrag;
  std::vector<std::pair<std::string, std::unique_ptr<Listeneintrag>>> eintraege;
  std::unique_ptr<Hinweis> hinweis;
  std::string eigen_modus;
  std::string kartentitel;  // the card's title whole; the label may show it shortened
  std::string fussnote_voll;  // the compendium's footnote whole; the label may show it shortened
  bool eigen_bekannt = false;
  std::string bereich = "gegenstand";
  std::map<std::string, std::string> bereichslabel;
  std::shared_ptr<sprite_cache::SpriteCache> sprites;
  // Started readers, by generation; each lets go of its thread when it ends.
  std::vector<faeden::Faden> leser;
  // What a reader runs; each read takes the one set when it starts (a test holds reads back with it).
  std::function<Ansichtsdaten(const std::filesystem::path&)> lesen = daten_lesen;

  // ---- widgets
  std::string rahmen_;
  std::optional<app_theme::Ansichtskopf> kopf;
  std::unique_ptr<Reiterleiste> reiter;
  std::string buehne, seite_builds, seite_items;
  std::unique_ptr<Aktivleiste> aktivleiste;
  // Below the bar, only while the active build names items the item list lacks.
  std::string aktiv_luecke;
  std::string listenkarte;
  std::optional<app_theme::Rollbereich> liste_bereich, detailraum;
  std::string liste;  // the list's container (inside the scroll area)
  std::optional<app_theme::Karte> detail;
  std::string zustandsraum, zustandsinhalt;
  std::optional<app_theme::Marke> aktivmarke;
  std::vector<app_theme::Marke> marken;
  std::string beschreibung, kern_titel, flex_titel, bilanz_titel, bilanz_wert, bilanz_neben, bilanz_fuss;
  std::unique_ptr<PlaettchenGitter> kern_gitter, flex_gitter;
  std::string trenner;
  std::string eigen_aktion, eigen_frage, eigen_hinweis, eigen_zeile;
  std::unique_ptr<Suchfeld> eigen_name;
  std::optional<app_theme::Zweitknopf> eigen_ok;
  std::optional<app_theme::Textknopf> eigen_nein;
  std::string fusszeile;
  std::optional<app_theme::Hauptknopf> knopf_aktiv;
  std::optional<app_theme::Textknopf> knopf_loeschen, knopf_umbenennen;
  // compendium page
  std::unique_ptr<Suchfeld> suche;
  std::unique_ptr<Auswahl> bereichswahl, paketwahl, seltenheitswahl;
  std::string zaehler, itemfilter, lex_fussnote, filterkarte_zeile;
  std::optional<app_theme::Textknopf> filter_zurueck;
  std::unique_ptr<Lexikon> lexikon;

 private:
  void aufbauen();
  void builds_seite_bauen();
  void items_seite_bauen();
  void umbruch_binden(const std::string& behaelter, const std::vector<std::string>& labels);
  void marken_setzen(const std::vector<std::string>& texte);
  void abschnitt_fuellen(const std::string& titel, PlaettchenGitter& gitter, const std::string& wort,
                         const std::vector<std::string>& slugs);
  void karte_fuellen(const std::string& titel, const std::vector<std::string>& marken_texte,
                     const std::string& erste_farbe, const std::string& text);
  void detail_automatik();
  void detail_build(const BuildEintrag& b);
  void detail_eigen(const BuildEintrag& b);
  void detail_bot(const bot_builds::SpieltagReferenz& spieltag);
  std::string eigen_fussnote(const BuildEintrag& build) const;
  void knopf_auffrischen();
  void fusszeile_ordnen();
  void fussnote_einpassen();
  void aktivmarke_auffrischen();
  void luecke_auffrischen(const std::optional<std::string>& aktiv);
  void titel_einpassen(const std::string& titel);
  bool ist_aktiv_angesehen() const;
  void konfig_geaendert(const std::string& pfad);
  void eigener_abschnitt_bauen();
  void bot_abschnitt_bauen();
  void trenner_in_liste();
  void abschnittstitel_in_liste(const std::string& text);
  std::string abschnittstitel(const std::string& eltern, const std::string& text);
  void spaeter(std::function<void()> fn);
  // Starts the reader of generation gen running lesen; its result is taken over on the UI thread.
  void leser_starten(unsigned gen, std::function<Ansichtsdaten()> lesen);

  std::shared_ptr<bool> lebt_ = std::make_shared<bool>(true);
};

// The view's factory for the main window's table.
std::unique_ptr<app::Ansicht> ansicht_bauen(const std::string& eltern, const app::Dienste& dienste);

}  // namespace qv::view_builds
