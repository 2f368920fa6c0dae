#pragma once
// The recognition cycle: while the overlay is on, one worker thread looks at the
// game at a steady pace, reads the shop, rates its offers and hands rows, a tower
// strip and a status line to the overlay window; every tick ends in a report.
//
// Every recognition service is handed in (Dienste), so the cycle runs the same
// against the live game, a still picture or a test's rendered frames; the
// overlay window is reached only through Anzeige, whose calls must be safe from
// the worker thread (the window's adapter posts them to the UI thread).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <opencv2/core.hpp>

#include "evaluation/begegnungen.hpp"
#include "evaluation/scoring.hpp"
#include "foundation/faeden.hpp"
#include "foundation/json_io.hpp"
#include "overlay/ergebniszeilen.hpp"
#include "overlay/taktbericht.hpp"
#include "overlay/turmstreifen.hpp"
#include "overlay/videzar_fenster.hpp"
#include "recognition/autolog.hpp"
#include "recognition/begegnung_lesen.hpp"
#include "recognition/bildfakten.hpp"
#include "recognition/capture.hpp"
#include "recognition/shop_gedaechtnis.hpp"

namespace qv::videzar {

using Json = json_io::Json;
using Slugs = std::vector<std::optional<std::string>>;

inline constexpr double DEFAULT_INTERVAL = 0.7;
inline constexpr double IDLE_INTERVAL = 1.5;
inline constexpr double ROVAZ_MIN_AGE = 0.8;
inline constexpr double ROVAZ_MAX_AGE = 5.0;
inline constexpr double ROVAZ_DIFF_THRESHOLD = 3.0;
inline constexpr int FINGERPRINT_CELL = 16;
inline constexpr double CYCLE_BUDGET_MS = 400.0;
inline constexpr double CYCLE_DUTY = 2.0;
inline constexpr double MITSCHNITT_PRUEFTAKT = 3.0;
// How long hand-offs wait for the overlay's event loop before they are dropped.
inline constexpr std::chrono::milliseconds UI_WARTEN{5000};

// A console line of the cycle: the time of day, the tone in four characters, the text.
std::string konsolenzeile(std::string_view ton, std::string_view text);

// One tower cell as read: the item's slug and its display name (German, else English).
struct Turmzelle {
  std::optional<std::string> slug;
  std::optional<std::string> name;
};

// The image-facts reader as the cycle uses it.
struct Faktenleser {
  bool paket_verfuegbar = false;
  std::vector<std::string> sprachen;
  std::size_t woerter = 0;
  // One fact per field; paket_fuer chooses the fields whose pack label is read.
  std::function<std::vector<bildfakten::Feldfakt>(const capture::Bildrahmen&, const capture::ShopFund&,
                                                   const std::vector<bool>&)>
      zum_fund;
};

// The recognition services of one tick. Any of them may throw; the tick handles it
// as its step says. Unset optional services mean "not available". The tick builds
// the grabbed frame's context once and hands it to every service that reads it.
struct Dienste {
  std::function<std::optional<capture::GameWindow>()> fenster_finden;
  std::function<bool(const capture::GameWindow&)> ist_aktiv;
  std::function<cv::Mat(const capture::GameWindow&)> greifen;  // empty: the grab failed
  std::function<void(const cv::Mat&)> bild_merken;              // short image memory (both stores)
  std::function<std::optional<capture::ShopFund>(const capture::Bildrahmen&)> shop_suchen;
  std::function<Slugs(const capture::Bildrahmen&, const std::vector<capture::Punkt>&)> zuordnen;
  std::function<std::vector<std::optional<int>>(const capture::Bildrahmen&, const capture::ShopFund&)> preise;
  std::shared_ptr<shop_gedaechtnis::Ladengedaechtnis> gedaechtnis;
  // Builds the image-facts reader once; throws when it cannot.
  std::function<Faktenleser()> faktenleser;
  std::function<begegnung_lesen::Begegnungsbefund(const capture::Bildrahmen&)> begegnung_lesen;
  // The encounter data's rows for the sure offers in a language: names, tips, texts and tallies.
  std::function<std::vector<begegnungen::AngebotsZeile>(const std::vector<std::string>&, const std::string&)>
      begegnung_bewerten;
  std::function<std::string(const std::string&, const std::string&)> wer_name;
  std::function<std::vector<capture::Kasten>(const capture::Bildrahmen&)> turm_rechtecke;
  std::function<std::vector<Turmzelle>(const capture::Bildrahmen&)> turm_lesen;
  std::shared_ptr<scoring::BuildAdvisor> advisor;
  std::function<void()> beratung_zaehlen;
  std::function<std::unique_ptr<autolog::Mitschnitt>()> mitschnitt_machen;
  std::function<bool()> bildfakten_gewuenscht;  // daten.bildfakten
  std::function<bool()> mitschnitt_gewuenscht;  // daten.mitschnitt
  std::function<double()> uhr;                  // monotonic seconds
  std::function<void()> schliessen;             // releases what the services hold (the matcher's pool)
};

// The services of the live game on the writable data folder: X11 window and grab,
// shop search, matcher, prices, shop memory, image facts, encounter reader, tower
// reader, rating engine, advice counter, capture log and the settings. Takes about
// half a second (the engine and the item templates).
Dienste standard_dienste();

// The overlay window as the cycle sees it. Every call comes from the worker thread
// (or the save watch's): the window's adapter hands them to the UI thread.
class Anzeige {
 public:
  virtual ~Anzeige() = default;
  virtual void show_results(std::vector<ergebniszeilen::Ergebniszeile> zeilen) = 0;
  virtual void show_rovaz(turmstreifen::Turminfo info) = 0;
  virtual void set_status(std::string text, std::string ton) = 0;
  // The chosen build's display name; nothing for the automatic entry or no choice.
  virtual std::optional<std::string> current_build() const = 0;
  virtual bool closed() const = 0;
};

// The overlay window behind Anzeige: every display call is posted to its UI thread.
// The window must outlive the cycle's worker.
class FensterAnzeige : public Anzeige {
 public:
  explicit FensterAnzeige(videzar_fenster::VidezarWindow& fenster) : fenster_(fenster) {}
  void show_results(std::vector<ergebniszeilen::Ergebniszeile> zeilen) override;
  void show_rovaz(turmstreifen::Turminfo info) override;
  void set_status(std::string text, std::string ton) override;
  std::optional<std::string> current_build() const override;
  bool closed() const override;

 private:
  videzar_fenster::VidezarWindow& fenster_;
};

struct Optionen {
  double interval = DEFAULT_INTERVAL;
  bool use_rovaz = true;
  bool verbose = false;
  std::optional<cv::Mat> replay;
  // Nothing: the capture log follows daten.mitschnitt; true: forced on.
  std::optional<bool> mitschnitt;
};

class VidezarApp {
 public:
  VidezarApp(Dienste dienste, Optionen optionen = {});
  virtual ~VidezarApp();
  VidezarApp(const VidezarApp&) = delete;
  VidezarApp& operator=(const VidezarApp&) = delete;

  // The window the cycle shows its results in; nothing detaches it.
  void anzeige_setzen(std::shared_ptr<Anzeige> anzeige);
  std::shared_ptr<Anzeige> anzeige() const;

  // One tick; the wait in seconds before the next.
  double tick();
  // The worker thread quarn-worker, bound to the window set when it starts;
  // stoppen ends it within warten (true when it did).
  void worker_starten();
  bool stoppen(std::chrono::milliseconds warten = std::chrono::milliseconds(2000));
  bool laeuft() const;
  void ui_bereit();
  bool ist_ui_bereit() const { return ui_ready_.load(); }

  // The overlay's picker changed (UI thread): the next tick rates again.
  virtual void on_build_change(const std::optional<std::string>& name);
  // A redraw from scratch: the next shop tick rates and posts, the strip comes again.
  void neu_zeichnen();
  // A status text; tone info, ok or warn.
  void say(const std::string& text, const std::string& ton = "info");
  // The end: stops the worker and a running capture log, releases the services.
  void beenden();

  // Where the reports go in this class (set before the worker starts); the main
  // window's subclass replaces zustand_melden instead.
  std::function<void(const Taktbericht&)> beim_bericht;

  std::atomic<double> interval;
  const bool use_rovaz;
  const bool verbose;
  shop_gedaechtnis::Ladengedaechtnis* gedaechtnis() const { return dienste_.gedaechtnis.get(); }
  scoring::BuildAdvisor* advisor() const { return dienste_.advisor.get(); }
  bool mitschnitt_laeuft() const { return static_cast<bool>(mitschnitt_); }

  // Pacing and tower fingerprint, open for tests.
  std::pair<double, bool> pace(double cycle_ms);
  static std::optional<std::vector<cv::Mat>> fingerprint(const cv::Mat& bild, const std::vector<capture::Kasten>& zellen);
  static double fp_diff(const std::vector<cv::Mat>& a, const std::vector<cv::Mat>& b);

 protected:
  // Receives every tick report (worker thread); hands it to beim_bericht.
  virtual void zustand_melden(const Taktbericht& bericht);

 private:
  struct Frost {
    std::vector<bool> flags;
    std::string grund;
  };
  struct Fakten {
    bildfakten::Beobachtungen beobachtungen;
    std::vector<bildfakten::Feldfakt> felder;
  };

  // What the change detector compares: what a tick that got past the image showed.
  // A shop tick's state never equals a no-shop tick's.
  struct Ladenstand {
    Slugs slugs{};
    Slugs besitz{};
    std::optional<std::string> build{};
    std::vector<bool> eis{};
    // The observed pack and rarity of every observation; empty when no facts were read.
    std::vector<std::optional<std::string>> pakete{};
    std::vector<std::optional<std::string>> seltenheiten{};
    bool operator==(const Ladenstand&) const = default;
  };
  struct OhneLaden {
    std::vector<std::string> sprites;  // one per encounter row; none without an encounter
    bool operator==(const OhneLaden&) const = default;
  };
  using Anzeigestand = std::variant<Ladenstand, OhneLaden>;
  // What the tower strip last showed.
  struct Streifenstand {
    std::string archetype;
    std::vector<std::optional<std::string>> namen;
    std::vector<std::pair<std::string, int>> themen;
    std::optional<std::string> vorschlag;
    bool operator==(const Streifenstand&) const = default;
  };

  enum class Ladensuche { offen, ohne_laden, mit_laden };

  // What the image alone decides (shop, matches, prices, facts), kept for the last frame:
  // a frame equal to it pixel for pixel is not searched, matched or read again.
  struct Bildlesung {
    cv::Mat bild{};
    Ladensuche suche = Ladensuche::offen;
    capture::ShopFund fund{};  // the search's find, with fields when mit_laden
    std::optional<Slugs> slugs{};
    std::optional<std::vector<std::optional<int>>> preise{};
    // The image facts, with the fields whose pack label they read.
    std::optional<std::pair<std::vector<bool>, std::vector<bildfakten::Feldfakt>>> fakten{};
    // The tower's fingerprint, with the cells it was made of.
    std::optional<std::pair<std::vector<capture::Kasten>, std::optional<std::vector<cv::Mat>>>> turm{};
  };

  double tick_ohne_shop(const capture::Bildrahmen& b, double start);
  std::vector<std::optional<int>> preise_lesen(const capture::Bildrahmen& b, const capture::ShopFund& fund);
  std::vector<ergebniszeilen::Ergebniszeile> begegnung_zeilen(const capture::Bildrahmen& b);
  Frost frost_behandeln(const capture::Bildrahmen& b, const capture::ShopFund& fund, Slugs& slugs);
  void frost_kennzeichnen(std::vector<scoring::ItemBewertung>& zeilen, const std::vector<bool>& flags,
                          const std::string& grund) const;
  bool paket_noetig(const std::optional<std::string>& slug) const;
  Fakten bildfakten_lesen(const capture::Bildrahmen& b, const capture::ShopFund& fund, const Slugs& slugs);
  void mitschnitt_pruefen();
  // Only while the capture log runs: its record is built for it alone.
  void mitschnitt_anbieten(const cv::Mat& bild, const std::string& art, const Slugs& slugs, const Json& zusatz);
  bool maybe_read_rovaz(const capture::Bildrahmen& b);
  void push_rovaz(const scoring::TurmAnalyse& analyse);
  std::string status_line(int erkannt, int felder, double dauer_ms, const std::optional<std::string>& notiz,
                          double warten) const;
  Taktbericht bericht_anfang(const std::string& zustand, int gefunden, int felder, double dauer_ms, double warten) const;
  void melden(const Taktbericht& bericht);
  // Tower cells with an item in the latest reading.
  int turm_erkannt() const;
  bool ui_abwarten();
  void worker(std::stop_token halt);
  double jetzt() const;

  Dienste dienste_;
  std::optional<cv::Mat> replay_;
  std::atomic<bool> ui_ready_{false};
  std::mutex ui_mutex_;
  std::condition_variable ui_cv_;
  mutable std::mutex anzeige_mutex_;
  std::shared_ptr<Anzeige> anzeige_;
  faeden::Faden faden_;
  std::mutex tick_mutex_;  // one tick at a time, also across a worker let go and its successor

  // The change detector and the strip key; shared with the UI thread.
  std::mutex lock_;
  std::optional<Anzeigestand> last_state_;
  std::optional<Streifenstand> last_rovaz_shown_;

  // The own tower.
  std::vector<std::optional<std::string>> rovaz_slugs_;
  std::vector<std::optional<std::string>> rovaz_names_;
  std::optional<std::vector<cv::Mat>> rovaz_fp_;
  std::pair<int, int> rovaz_fp_groesse_{0, 0};
  double rovaz_read_at_ = 0.0;
  double rovaz_ms_ = 0.0;
  bool rovaz_just_read_ = false;
  bool rovaz_failed_ = false;

  // Pacing.
  std::optional<double> cycle_ms_;
  bool paced_ = false;

  Bildlesung lesung_;

  // Facts of the current tick.
  std::string slot_quelle_ = capture::QUELLE_KEIN_LADEN;
  double slot_ms_ = 0.0;
  int frost_felder_ = 0;
  int frost_geloest_ = 0;
  std::string frost_grund_;

  // Encounter.
  std::optional<std::string> begegnung_wer_;
  std::vector<std::string> begegnung_sprites_;
  std::vector<ergebniszeilen::Ergebniszeile> begegnung_zeilen_;

  // Capture log and image facts.
  std::optional<bool> mitschnitt_erzwungen_;
  std::unique_ptr<autolog::Mitschnitt> mitschnitt_;
  double mitschnitt_geprueft_ = -1e18;
  std::optional<Faktenleser> bildfakten_;
  bool bildfakten_versucht_ = false;
};

}  // namespace qv::videzar
