#pragma once
// The start view: does the game run (a start button or a running indicator in
// the header), how did the last runs go (four tiles and the five newest runs),
// and is the overlay ready (game dot, item data dot, the overlay switch). It
// reads the run archive and the game state on worker threads only and brings
// each result back through its own hand-back, tagged with the request's number.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ansicht.hpp"
#include "app/uebersicht_daten.hpp"
#include "foundation/bausteine.hpp"
#include "foundation/faeden.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/speicher.hpp"
#include "foundation/sprache.hpp"
#include "foundation/tabelle.hpp"
#include "game/spielsteuerung.hpp"
#include "tk/tk.hpp"

namespace qv::uebersicht {

using Json = json_io::Json;

inline constexpr std::string_view NAME = "uebersicht";
inline constexpr std::size_t SICHTBARE_ZEILEN = 5;
inline constexpr std::chrono::milliseconds TAKT_MS{2000};
inline constexpr int UMBRUCH_PX = 720;
inline constexpr int VIDEZAR_SPALTE_PX = 320;

struct Kachelzeile {
  std::string_view feld;
  std::string_view titel;
};
inline constexpr std::array<Kachelzeile, 4> KACHELN{{
    {"siege", "uebersicht.kachel_siege"},
    {"bester_tag", "uebersicht.kachel_weitester_tag"},
    {"trophaeen", "uebersicht.kachel_trophaeen"},
    {"durchgaenge", "uebersicht.kachel_durchgaenge"},
}};

// The view's title in the active language.
std::string titel();
// The runs table's columns in the active language.
std::vector<app_theme::Spalte> spalten();
// One row of the runs table for an archived run with its build name.
app_theme::Tabellenzeile tabellenzeile(const uebersicht_daten::Startlauf& run);

class Uebersicht : public app::Ansicht {
 public:
  Uebersicht(const std::string& eltern, const app::Dienste& dienste);
  ~Uebersicht() override;

  const std::string& rahmen() const override { return rahmen_; }
  void aktivieren() override;
  void deaktivieren() override;
  void aktualisieren() override;
  void texte_erneuern() override;

  // What the self-check and the tests look at and drive.
  enum class Koerper { laden, tabelle, leer, fehler };
  Koerper koerper() const { return koerper_; }
  bool aktiv() const { return aktiv_; }
  bool takt_laeuft() const { return takt_id_.has_value(); }
  std::size_t abmelder() const { return abmelder_.size(); }
  bool sprachhoerer() const { return static_cast<bool>(sprachrueckruf_); }
  bool laden_laeuft() const { return laden_laeuft_; }
  // A hidden view's game-state read may be dropped with its mark set: only the shown one waits for it.
  bool bereit() const override { return !laden_laeuft_ && !(aktiv_ && zustand_laeuft_); }
  bool zustand_laeuft() const { return zustand_laeuft_; }
  void laeufe_erzwingen() { laden_laeuft_ = zustand_laeuft_ = true; }
  int lauf() const { return lauf_; }
  bool startet_gerade() const { return startet_gerade_; }
  const std::optional<uebersicht_daten::Uebersichtsdaten>& daten() const { return daten_; }
  // Stands in for the archive read (nothing: the real one).
  void archiv_lesen_setzen(std::function<history_archive::Stand()> lesen) { lesen_ = std::move(lesen); }
  // The loading state as at first (the self-check photographs it).
  void laden_zeigen();

  app_theme::Ansichtskopf& kopf() { return *kopf_; }
  const std::string& fehlerzeile() const { return fehlerzeile_; }
  const std::string& laeuft_anzeige() const { return laeuft_; }
  const std::string& laeuft_text() const { return laeuft_text_; }
  const std::vector<app_theme::Kennzahl>& kacheln() const { return kacheln_; }
  const std::string& kachelzeile() const { return kachelreihe_; }
  app_theme::Karte& karte_verlauf() { return *karte_verlauf_; }
  app_theme::Karte& karte_zustand() { return *karte_zustand_; }
  app_theme::Statuspunkt& punkt_spiel() { return *punkt_spiel_; }
  app_theme::Statuspunkt& punkt_daten() { return *punkt_daten_; }
  app_theme::Schalterzeile& schalter() { return *schalter_; }
  app_theme::Tabelle* tabelle() { return tabelle_ ? &*tabelle_ : nullptr; }
  const std::string& koerper_pfad() const { return koerper_pfad_; }
  const std::string& hinweiszeile() const { return hinweis_; }

 private:
  void bauen();
  void daten_anfordern();
  void daten_anzeigen(int nummer, uebersicht_daten::Uebersichtsdaten d);
  void kacheln_setzen(const uebersicht_daten::Uebersichtsdaten& d);
  void koerper_ersetzen(Koerper art, const uebersicht_daten::Uebersichtsdaten* d);
  void zustand_anfordern();
  void zustand_anwenden(game_control::Spielzustand z, std::optional<std::string> fehler,
                        std::optional<long> geprueft, std::optional<std::string> hinweis);
  void zustand_darstellen();
  void takt_armen();
  void starten();
  void start_ergebnis(bool ok, const std::string& meldung);
  void startknopf_zeigen(bool zeigen);
  void fehlerzeile_setzen(const std::string& text);
  void videzar_umschalten(bool an);
  void durchgang_oeffnen(const history_archive::Archivlauf& run);
  void ansicht_wechseln(const std::string& name);
  void melden(const std::string& text, const std::string& art);
  void konfig_uebernehmen();
  // The data dot from the item list as it is now.
  void datenpunkt_zeichnen();
  std::string videzar_erklaerung() const;
  // videzar.aktiv as the main window reads it: the switch and the overlay agree.
  bool videzar_aktiv() const;
  // Runs fn on the UI thread at the loop's next turn; dropped when the view is
  // gone, or inactive unless immer.
  void nach_ui(std::function<void()> fn, bool immer = false);
  // The same for worker threads, which must not touch the view before the check.
  static void nach_ui(std::weak_ptr<int> lebt, Uebersicht* self, std::function<void()> fn, bool immer = false);
  app_theme::Hauptknopf startknopf();

  app::Dienste d_;
  std::string rahmen_, inhalt_, fehlerzeile_, laeuft_, laeuft_punkt_, laeuft_text_, kachelreihe_, koerper_pfad_;
  std::string statusgitter_, hinweis_, hinweis_marke_label_;
  std::optional<app_theme::Rollbereich> rolle_;
  std::optional<app_theme::Ansichtskopf> kopf_;
  std::vector<app_theme::Kennzahl> kacheln_;
  std::optional<app_theme::Karte> karte_verlauf_, karte_zustand_;
  std::optional<app_theme::Statuspunkt> punkt_spiel_, punkt_daten_;
  std::optional<app_theme::Schalterzeile> schalter_;
  std::optional<app_theme::Tabelle> tabelle_;
  Koerper koerper_ = Koerper::laden;

  bool aktiv_ = false;
  std::optional<tk::ZeitgeberId> takt_id_;
  std::vector<std::function<void()>> abmelder_;
  std::optional<uebersicht_daten::Uebersichtsdaten> daten_;
  int lauf_ = 0;
  bool laden_laeuft_ = false;
  bool nachfordern_ = false;  // a refresh asked while a read ran
  bool zustand_laeuft_ = false;
  bool startet_gerade_ = false;
  std::optional<long> vollbild_geprueft_fuer_;
  std::optional<std::string> vollbild_hinweis_;
  game_control::Spielzustand letzter_zustand_;
  std::optional<std::string> zustandsfehler_;
  // The item list as the data dot read it last, and the file's stand then: the dot is
  // drawn at every activation and state refresh, and reading and checking the list took
  // milliseconds of every switch to this view.
  struct Listenstand {
    std::filesystem::path datei;
    speicher::Dateistand stand;
    std::expected<std::size_t, itemliste::Ladefehler> eintraege;
  };
  std::optional<Listenstand> listenstand_;
  std::function<history_archive::Stand()> lesen_;
  sprache::Hoerer sprachrueckruf_;
  tk::Befehl zerstoerung_;
  std::shared_ptr<int> lebendig_ = std::make_shared<int>(0);
  // Data and game-state readers: joined when the view goes, since they use the
  // game control and the program's shared state.
  std::vector<faeden::Faden> faeden_;
};

// The factory of the view table.
std::unique_ptr<app::Ansicht> fabrik(const std::string& eltern, const app::Dienste& dienste);

// The view's self-check in a window of its own; exit code.
int selbstpruefung();

// The self-check's verdict on the figures: wins plus defeats plus the shown runs
// of any other result make up the run count.
bool ergebnisse_gehen_auf(const uebersicht_daten::Uebersichtsdaten& d);

}  // namespace qv::uebersicht
