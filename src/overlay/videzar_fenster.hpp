#pragma once
// The overlay window: borderless, always on top and semi-transparent over the
// game. It shows the shop advice (title bar, tower strip, build picker, one
// result row per offer, status line) and only displays: it never captures,
// matches or rates. The recognition cycle hands it finished rows, the tower
// record and status texts, and reads back the chosen build.
//
// Everything runs on the UI thread except post(), closed() and
// current_build(), which any thread may call.
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "overlay/ergebniszeilen.hpp"
#include "overlay/sprite_cache.hpp"
#include "overlay/turmstreifen.hpp"
#include "tk/tk.hpp"

namespace qv::videzar_fenster {

using ergebniszeilen::Ergebniszeile;
using turmstreifen::Turminfo;

// Palette.
inline constexpr std::string_view BG_WINDOW = "#0b1220";
inline constexpr std::string_view BG_TITLE = "#060b16";
inline constexpr std::string_view BG_ROW = "#16203a";
inline constexpr std::string_view BG_FIELD = "#1c2947";
inline constexpr std::string_view BG_ROVAZ = "#101a2e";
inline constexpr std::string_view LINE = "#1f2b45";
inline constexpr std::string_view FG_MAIN = "#e6edf7";
inline constexpr std::string_view FG_MUTED = "#93a3bd";
inline constexpr std::string_view FG_DIM = "#61748f";
inline constexpr std::string_view FG_SCORE = "#cbd8ea";
inline constexpr std::string_view RANK_BORDER = "#8fa6c9";
inline constexpr std::string_view RANK_TAG_FG = "#cfe0f7";
inline constexpr std::string_view VERDICT_FALLBACK = "#334155";
inline constexpr std::string_view FROST_FG = "#7dd3fc";
inline constexpr std::string_view CHIP_FG = "#0b1220";
inline constexpr std::string_view CHIP_FALLBACK = "#64748b";
inline constexpr std::string_view LIST_SELECTION = "#2d3f66";

// Colour of a status tone (info, ok, warn, error); FG_MUTED for any other.
std::string_view status_farbe(std::string_view tone);

struct Geometrie {
  int breite;
  int hoehe;
  int x;
  int y;
};
inline constexpr Geometrie DEFAULT_GEOMETRY{380, 520, 40, 40};
inline constexpr int ICON_SIZE = 42;
inline constexpr std::size_t ROW_SUPPLY = 6;
inline constexpr std::size_t MAX_ROWS = 16;
inline constexpr int BREITE_MIN = 300;
inline constexpr int BREITE_MAX = 900;
inline constexpr int TITEL_HOEHE = 30;
inline constexpr int MIN_HOEHE = 150;
inline constexpr int BODENABSTAND = 40;
inline constexpr int GRUND_ABZUG = 140;  // reason wrap = width - this - icon side
inline constexpr double DEFAULT_ALPHA = 0.85;
inline constexpr int OBEN_HALTEN_MS = 2000;

// The DPI factor of a screen: pixels per inch / 96, held between 1.0 and 2.0.
double skala_aus_dpi(double pixel_pro_zoll);
// value x factor, rounded half to even, never below 1.
int px_rechnen(double wert, double faktor);
// The fitted window height: the content's request up to the space above the
// screen's bottom less the kept distance, never below the least height.
int hoehe_einpassen(int angefordert, int bildschirm_hoehe, int y, int abstand, int min_hoehe);

// A rectangle on the screen: the area the window keeps inside.
struct Bereich {
  int x = 0, y = 0, breite = 0, hoehe = 0;
  bool operator==(const Bereich&) const = default;
};
// Where the window stands and how high it is.
struct Stand {
  int x = 0, y = 0, hoehe = 0;
};
// The window of the given width and requested height at its anchor. Without an
// area it stands at the anchor, its height fitted as hoehe_einpassen gives it. In
// an area it is at most as high as the area (the screen's kept distance still
// holds; its rows scroll when they need more) and shifted the least it takes to
// lie inside it; what does not fit keeps the area's left and top edge.
Stand einpassen(int anker_x, int anker_y, int breite, int angefordert, const std::optional<Bereich>& bereich,
                int bildschirm_hoehe, int abstand, int min_hoehe);

// Font roles of the window.
enum class Schrift { titel, name, meta, slot, score, status, turm, tag, chip };

struct Optionen {
  Geometrie geometry = DEFAULT_GEOMETRY;  // width and height in design pixels, x and y on the screen
  double alpha = DEFAULT_ALPHA;
  std::string master;  // empty: the window is the interpreter's root "."
  std::function<void(const std::optional<std::string>&)> on_build_change;
  std::optional<std::filesystem::path> data_dir;  // none: the writable data folder
  bool show_icons = true;
  // An extra factor of px (the main window's overlay size); the window's
  // whole layout follows it.
  double groesse = 1.0;
  // Takes the keyboard focus when shown. An owner that keeps the game in front
  // (the main window's overlay control) builds it without.
  bool fokus = true;
};

class VidezarWindow {
 public:
  // Builds and shows the window (Tk must be started, UI thread).
  explicit VidezarWindow(Optionen optionen = {});
  ~VidezarWindow();
  VidezarWindow(const VidezarWindow&) = delete;
  VidezarWindow& operator=(const VidezarWindow&) = delete;

  // Design pixels to screen pixels.
  int px(double wert) const { return px_rechnen(wert, faktor_); }

  void show_results(std::vector<Ergebniszeile> zeilen);
  void show_rovaz(const std::optional<Turminfo>& info);
  void hide_rovaz();
  bool rovaz_visible() const;

  void set_builds(std::vector<std::string> names, std::optional<std::string> selected = std::nullopt,
                  bool auto_entry = true);
  // Any thread: the chosen build's name, nothing for the automatic entry, ""
  // when nothing is chosen.
  std::optional<std::string> current_build() const;
  std::string current_build_label() const;
  bool is_auto_build() const;
  void select_build(const std::optional<std::string>& name);
  // The picker's entries, the automatic one included.
  std::vector<std::string> build_values() const { return wahl_->values(); }

  // The text exactly as handed in, in its tone's colour.
  void set_status(const std::string& text, std::string_view tone = "info");
  // Re-texts the window in the active language (its language listener).
  void texte_erneuern();
  // Any thread: runs fn on the UI thread, in the order posted. Dropped (false)
  // once the window is closed; a call queued before the close that runs after
  // it finds a closed window, on which every display call does nothing.
  bool post(std::function<void()> fn);
  // Puts the window's top-left corner at (x, y), its anchor: there it stands
  // unless its area makes it shift (einpassen).
  void move_to(int x, int y);
  // Where its owner put it or the user dragged it, whatever its area made of it.
  std::pair<int, int> anker() const { return anker_; }
  // The area the window keeps inside from its next placement on (the game
  // window's client area); none: only the screen's bottom limits it.
  void bereich_setzen(std::optional<Bereich> bereich) { bereich_ = bereich; }
  // The event loop of a window with a root of its own; returns when it is destroyed.
  void run();
  void close();
  // Any thread.
  bool closed() const { return zu_->load(); }
  void reload_icons();

  // Called on the UI thread; failures of on_close and on_verschoben are ignored.
  std::function<void(const std::optional<std::string>&)> on_build_change;
  std::function<void()> on_close;
  std::function<void(int x, int y)> on_verschoben;

  const std::string& root() const { return root_; }
  double scale() const { return scale_; }
  const std::vector<std::unique_ptr<ergebniszeilen::ResultRow>>& rows() const { return rows_; }
  std::string status_label() const { return kind("status.text"); }
  std::string status_bar() const { return kind("status"); }
  std::string picker() const { return kind("wahl.feld"); }
  std::string picker_row() const { return kind("wahl"); }
  std::string title_label() const { return kind("titel.text"); }
  std::string waiting_label() const { return ergebnis_ + ".warten"; }
  // The scrolling area of the result rows; a status bar packed again goes before it.
  std::string result_area() const { return liste_; }
  const turmstreifen::Turmstreifen& strip() const { return *streifen_; }
  turmstreifen::Turmstreifen& strip() { return *streifen_; }
  int breite() const { return breite_; }

  // For the rows and the strip.
  const std::string& schrift(Schrift rolle) const;
  int icon_side() const { return icon_side_; }
  int reason_wrap() const { return wrap_; }
  // Line length of the status text: the window's width less its margins.
  int status_wrap() const;
  sprite_cache::SpriteCache* sprites() { return sprites_.get(); }
  std::string kind(std::string_view name) const;
  // Settles the layout and fits the window: its height to the content, its place
  // into its area (after rows, strip or width changed, and when it was moved).
  void hoehe_anpassen();
  // The same once the event loop is free again: for a text that wrapped anew
  // only when its widget was laid out.
  void hoehe_bald_anpassen();

 private:
  void schriften_anlegen();
  void titelleiste_bauen();
  void statusleiste_bauen();
  void griff_bauen();
  // Fits the window now; where it stands, or nothing when it could not be fitted.
  std::optional<Stand> einpassen_jetzt();
  void oben_halten();
  void greifen(int x, int y);
  void ziehen(int x, int y);
  void griff_greifen(int x);
  void griff_ziehen(int x);
  void binden(const std::string& ziel, const std::string& ereignis, const tk::Befehl& befehl,
              const std::vector<std::string>& felder = {});
  void zeilen_zeigen();
  void wahl_geaendert();

  std::string root_;
  bool eigene_wurzel_;
  double scale_ = 1.0;
  double faktor_ = 1.0;
  int breite_ = 0;
  int wrap_ = 0;
  int min_hoehe_ = 0;
  int icon_side_ = 0;
  std::pair<int, int> anker_;
  std::optional<Bereich> bereich_;
  std::string liste_, ergebnis_;  // the rows' scrolling area and the frame in it that holds them
  std::vector<std::string> schriften_;
  std::unique_ptr<sprite_cache::SpriteCache> sprites_;
  std::vector<std::unique_ptr<ergebniszeilen::ResultRow>> rows_;
  std::vector<Ergebniszeile> letzte_zeilen_;
  std::unique_ptr<turmstreifen::Turmstreifen> streifen_;
  std::unique_ptr<turmstreifen::Buildwahl> wahl_;
  // Shared with posted calls and the worker: the closed flag outlives the window.
  std::shared_ptr<std::atomic<bool>> zu_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<const bool> lebt_ = std::make_shared<const bool>(true);
  std::vector<tk::Befehl> befehle_;
  std::optional<tk::ZeitgeberId> oben_timer_;
  std::optional<tk::ZeitgeberId> anpassen_timer_;
  int greif_dx_ = 0, greif_dy_ = 0;
  int griff_x_ = 0, griff_breite_ = 0;
  std::shared_ptr<const std::function<void(const std::string&)>> sprach_hoerer_;
};

}  // namespace qv::videzar_fenster
