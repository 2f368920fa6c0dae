#pragma once
// The parts of the statistics view's self-check, shared by its files: the
// verdicts of the running check, the console checks, the window run with its
// scenarios and what it records, and the closing checks of what it recorded.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/eigene_builds_folge.hpp"
#include "app/ersatz_steuerung.hpp"
#include "foundation/fensterlauf.hpp"
#include "evaluation/build_identity.hpp"
#include "evaluation/eigene_builds.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/sprache.hpp"
#include "game/codex.hpp"
#include "tk/tk.hpp"
#include "views/statistics/statistik_selbsttest.hpp"
#include "views/statistics/view_statistik.hpp"

namespace qv::view_statistik::selbsttest_teile {

namespace fs = std::filesystem;
using app_theme::farbe;
using sprache::t;
using tk::rufen;
using tk::Wort;

// ---------------------------------------------------------------- verdicts

using pruefrahmen::Pruefung;

// A widget the view draws only with data: a step that needs it and meets none fails,
// it never reaches into an empty optional.
template <class T>
T& da(std::optional<T>& teil, const char* name) {
  if (!teil) throw std::runtime_error(std::string(name) + " fehlt (keine Daten?)");
  return *teil;
}

inline void abschnitt(const std::string& titel) { std::cout << "\n" << titel << std::endl; }

// A case in both languages, German again afterwards.
template <class F>
std::pair<std::string, std::string> beide(F f) {
  sprache::sprache_setzen("de");
  std::string de = f();
  sprache::sprache_setzen("en");
  std::string en;
  try {
    en = f();
  } catch (...) {
    sprache::sprache_setzen("de");
    throw;
  }
  sprache::sprache_setzen("de");
  return {de, en};
}

inline void zweisprachig(Pruefung& pruefung, const std::string& text, const std::pair<std::string, std::string>& ist, const std::string& de,
                         const std::string& en) {
  pruefung.pruefe(ist.first == de && ist.second == en, text, "\"" + ist.first + "\" / \"" + ist.second + "\"");
}

inline std::string kurz(std::string text, std::size_t n) {
  for (auto& c : text)
    if (c == '\n' || c == '\t') c = ' ';
  return helfer::vorne(text, n);
}

inline bool enthaelt(const std::string& heu, const std::string& nadel) { return heu.find(nadel) != std::string::npos; }

// ---------------------------------------------------------------- console checks

void helfer_pruefen(Pruefung& pruefung);

struct Echtdaten {
  fs::path echtes_archiv;  // the user's run archive, which the copy stands for
  history_archive::Stand stand;
  std::vector<const history_archive::Archivlauf*> alle;  // into stand
  std::shared_ptr<build_identity::BuildIdentity> bi;
  std::shared_ptr<const codex::Codex> codex;
  // Why a store that checks need cannot be used, in a few words: its one failed check
  // names the file and the reason; every check that needs the store is skipped with these.
  std::optional<std::string> ohne_archiv, ohne_items, ohne_kompendium;
};

// Fills `d` as far as it gets: a failure after the archive read leaves the runs in it.
void echte_daten_pruefen(Pruefung& pruefung, Echtdaten& d);
void deutung_pruefen(Pruefung& pruefung, Echtdaten& d);
void bericht_pruefen(Pruefung& pruefung, const Echtdaten& d);

// ---------------------------------------------------------------- substitutes of the main window

using ProbeSteuerung = app::ErsatzSteuerung;

// ---------------------------------------------------------------- the window run

// Line breaks of the visible texts: hard ones (a "\n" in the text) and soft ones
// (a wrapping label that needs more than one line).
struct Umbrueche {
  int weich = 0, hart = 0;
  std::vector<std::string> harte;
};

struct Zustandsbild {
  std::string titel, beischrift, zeitraum_text, zeitraum_schluessel, sichern, bericht, legende;
  std::vector<std::string> segmente, leiste;
  std::vector<app_theme::Textstelle> beschnitten;
  std::string feld_schluessel, feld_text;
  int sichtbar = -1;
  Umbrueche umbrueche;
};

struct Aufzeichnung {
  std::vector<std::string> fotos, segmente, koepfe;
  std::optional<std::string> karte_vorher, erster_run, ziel_run, karte_nachher;
  std::string karte_titel, karte_titel2, fussnote;
  int turm_kacheln = -1, begegnung_kacheln = -1, plaetze = -1, begegnungen = -1, bilder = -1, turm_kacheln2 = -1;
  std::size_t ungedeutet = 99;
  // The card could only show the preselected run again; the target has a skipped encounter.
  bool ziel_ist_erster = false;
  double textzeit_ms = 1e9, klickzeit_ms = 1e9;
  bool karte_sichtbar = false;
  // own builds
  bool sieg_knopf = false, flau_knopf = true, niederlage_sieg_knopf = true, niederlage_flau_knopf = false;
  std::string gruppe, gruppe_knopf_text, woraus;
  std::size_t gruppe_siege = 0;
  bool gruppe_knopf = false;
  bool panel_einer = false, einer_kern_belegt = true;
  std::string einer_name, einer_hinweis;
  std::size_t einer_flex = 99;
  bool abgebrochen = false;
  std::string gruppe_hinweis, gruppe_name;
  bool gruppe_kern_belegt = false;
  std::size_t gruppe_kern = 0, gruppe_quellen = 0, gruppe_siege_panel = 0;
  bool eingabe_sichtbar = false;
  std::vector<eigene_builds::EigenerBuild> gespeichert;
  bool panel_zu = false;
  std::string woraus_danach;
  app::ErsatzSteuerung::Auffrischung auffrischung;
  std::vector<std::string> engine_eigene;
  std::optional<std::string> engine_herkunft;
  std::vector<std::string> engine_herkuenfte;
  bool leer_abgelehnt = false;
  // period
  bool ziel_ausgelassen = false;  // the clicked run has an encounter stored as "none"
  std::optional<std::size_t> runs_7;
  std::size_t runs_alle = 0;
  std::size_t runs_7_im_archiv = 0;  // the archive's runs of the last 7 days, counted apart
  int sichtbar_gegenstaende = -1, sichtbar_zeitraum = -1;
  // Rows of the item leaderboard over all runs (items that carried or braked).
  std::size_t bestenzeilen = 0;
  std::vector<app_theme::Textstelle> gegenprobe;
  std::map<std::string, Zustandsbild> bilder_;
  // English
  std::string en_karte_titel, en_fussnote, en_sprache, en_knopf;
  std::vector<std::string> en_kacheltexte, en_koepfe, en_namen;
  std::vector<app_theme::Textstelle> en_beschnitten_runs, en_beschnitten_items, schmal_beschnitten;
  std::string zurueck_titel, zurueck_zeitraum;
  std::vector<std::string> zurueck_segmente;
  std::string fehler_de, fehler_en, fehler_de2, fehler_kopf_en;
  std::size_t meldungen_vor_sichern = 0;
  bool spielstand_da = false;  // a save file was there to take when "save now" was clicked
  std::string sprache_am_ende;
  std::set<std::string> fehlende_schluessel;
  bool hoerer_weg = false;
};

// The file whose absence the error step stages.
constexpr const char* FEHLERDATEI = "data/verlauf.json";

// The window run's scenarios: a closing check that needs what one of them recorded
// is skipped with its reason when it was left out.
namespace szenario {
constexpr const char* ZAHLEN = "Zahlen und Durchgaenge";
constexpr const char* KARTE = "Einzelkarte";
constexpr const char* SIEG = "Eigenes Build aus einem Sieg";
constexpr const char* EINER = "Eigenes Build aus einem Durchgang";
constexpr const char* GRUPPE = "Eigenes Build aus einer Gruppe";
constexpr const char* LEERER_NAME = "Eigenes Build mit leerem Namen";
constexpr const char* SPRACHEN = "Zeitraum und Sprachen";
constexpr const char* ZUSTAENDE = "Schmal, Sichern und Zustaende";
}  // namespace szenario

// The steps, by the names their progress lines and the closing checks give them.
namespace schritt {
constexpr const char* ZAHLEN = "schritt_zahlen";
constexpr const char* DURCHGAENGE = "schritt_durchgaenge";
constexpr const char* EINZELHEITEN = "schritt_einzelheiten";
constexpr const char* EINZELHEITEN_FOTO = "schritt_einzelheiten_foto";
constexpr const char* ERSTER_DURCHGANG = "schritt_erster_durchgang";
constexpr const char* EIGEN_SIEG = "schritt_eigen_sieg";
constexpr const char* EIGEN_NIEDERLAGE = "schritt_eigen_niederlage";
constexpr const char* EIGEN_PANEL_EINER = "schritt_eigen_panel_einer";
constexpr const char* EIGEN_ABBRECHEN = "schritt_eigen_abbrechen";
constexpr const char* EIGEN_PANEL_GRUPPE = "schritt_eigen_panel_gruppe";
constexpr const char* EIGEN_FOTO = "schritt_eigen_foto";
constexpr const char* EIGEN_SPEICHERN = "schritt_eigen_speichern";
constexpr const char* EIGEN_GEPRUEFT = "schritt_eigen_geprueft";
constexpr const char* EIGEN_LEER_NAME = "schritt_eigen_leer_name";
constexpr const char* GEGENSTAENDE = "schritt_gegenstaende";
constexpr const char* ZEITRAUM = "schritt_zeitraum";
constexpr const char* ZEITRAUM_FOTO = "schritt_zeitraum_foto";
constexpr const char* ALLE = "schritt_alle";
constexpr const char* DIAGRAMMFELD = "schritt_diagrammfeld";
constexpr const char* GEGENPROBE = "schritt_gegenprobe";
constexpr const char* DEUTSCH_FOTO = "schritt_deutsch_foto";
constexpr const char* ENGLISCH = "schritt_englisch";
constexpr const char* ENGLISCH_DURCHGAENGE = "schritt_englisch_durchgaenge";
constexpr const char* ENGLISCH_GEGENSTAENDE = "schritt_englisch_gegenstaende";
constexpr const char* DEUTSCH_ZURUECK = "schritt_deutsch_zurueck";
constexpr const char* SCHMAL = "schritt_schmal";
constexpr const char* SCHMAL_MESSEN = "schritt_schmal_messen";
constexpr const char* BREIT = "schritt_breit";
constexpr const char* SICHERN = "schritt_sichern";
constexpr const char* LEER = "schritt_leer";
constexpr const char* FEHLER = "schritt_fehler";
constexpr const char* FEHLER_ENGLISCH = "schritt_fehler_englisch";
constexpr const char* LADEN = "schritt_laden";
constexpr const char* SCHLUSS = "schritt_schluss";
}  // namespace schritt

class Ansichtslauf {
 public:
  // d: what the console checks found of the user's stores.
  Ansichtslauf(Aufzeichnung& a, fensterlauf::Fensterlauf& lauf, const Echtdaten& d) : a_(a), lauf_(lauf), d_(d) {}
  // Builds the window and runs the scenarios on the event loop until the last
  // step has closed the window.
  void laufen();
  // A verdict on what the named steps recorded: skipped with the reason when one was left
  // out or threw, since nothing was recorded to judge.
  bool urteil(std::initializer_list<std::string_view> schritte, bool ok, std::string_view text,
              std::string_view detail = {}) const {
    return lauf_.urteil(schritte, ok, text, detail);
  }
  std::optional<std::string> ungesehen(std::initializer_list<std::string_view> schritte) const {
    return lauf_.ungesehen(schritte);
  }
  const Echtdaten& echtdaten() const { return d_; }

 private:
  void bauen();
  fensterlauf::Szenario zahlen_und_durchgaenge();
  fensterlauf::Szenario einzelkarte();
  std::vector<fensterlauf::Szenario> eigene_builds();
  fensterlauf::Szenario zeitraum_und_sprachen();
  fensterlauf::Szenario zustaende();
  // Why the view has nothing to look at: the item list is damaged or empty, or its read
  // failed. Nothing when it has data.
  std::optional<std::string> ohne_daten() const;
  // ... or no run in the period to click.
  std::optional<std::string> ohne_durchgang() const;
  // The last step: the view deactivated and gone, then the window.
  void schliessen();
  void foto(const std::string& name);
  // Lets the view take in what a step set off: pending events, hand-backs of its
  // workers and the layout.
  void ruhe();
  bool warten(const std::function<bool()>& bedingung);
  // Step conditions: the view's data of the period read and drawn; the window at this
  // width with its texts wrapped anew.
  std::function<bool()> geladen_fuer(std::string zeitraum) {
    return [this, zeitraum] { return !v_->laedt && v_->daten && v_->daten->zeitraum == zeitraum; };
  }
  std::function<bool()> breite(int px) {
    return [this, px] { return tk::rufen_als<int>({"winfo", "width", "."}) == px && !v_->breiten_id; };
  }
  std::string leinwand() { return rufen({"winfo", "parent", v_->inhalt}); }
  void nach_oben();
  void zur_karte();
  int sichtbare_label();
  Zustandsbild zustandsbild();
  std::vector<std::string> texte_unter(const std::string& w);
  void klick(std::size_t nr) { v_->durchgang_angeklickt(nr); }
  std::optional<std::size_t> erster_mit(const std::function<bool(const history_archive::Archivlauf&)>& p);
  bool gepackt(const std::string& w) { return rufen({"winfo", "manager", w}) == "pack"; }

  Aufzeichnung& a_;
  fensterlauf::Fensterlauf& lauf_;
  const Echtdaten& d_;
  app::Dienste dienste_;
  ProbeSteuerung steuerung_;
  std::unique_ptr<Ansicht> v_;
  // As the main window follows the own-builds store, so does this host.
  std::optional<app::EigeneBuildsFolge> eigene_folge_;
  std::vector<std::string> leiste_;
  sprache::Hoerer hoerer_;
  std::weak_ptr<const std::function<void(const std::string&)>> ansicht_hoerer_;
  std::vector<std::pair<std::string, std::string>> meldungen_;
  friend int qv::view_statistik::selbsttest();

 public:
  const std::vector<std::pair<std::string, std::string>>& meldungen() const { return meldungen_; }
  int neu_geladen() const { return steuerung_.neu_geladen; }
};

// ---------------------------------------------------------------- closing checks

void schlusspruefungen(Pruefung& pruefung, const Aufzeichnung& a, const Ansichtslauf& lauf, const std::string& zeitraum_vorher);
// The closing checks of both languages, the clipped texts, the states and the end.
void sprachpruefungen(Pruefung& pruefung, const Aufzeichnung& a, const Ansichtslauf& lauf);

}  // namespace qv::view_statistik::selbsttest_teile
