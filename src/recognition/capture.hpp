#pragma once
// Where the game window is, whether it is in front, what its client area shows,
// and where the game's 16:9 played area and its calibrated shop fields lie inside
// any window size. Positions computed from a grabbed image are relative to the
// top-left corner of the client area (= the image).
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "foundation/json_io.hpp"
#include "recognition/hsv_maske.hpp"
#include "recognition/referenzlayout.hpp"

namespace qv::capture {

// ---- The game window ----

inline constexpr const char* WINDOW_TITLE_HINT = "Quarn";
// A candidate whose lower-cased title contains one of these is a browser, an
// editor, a console or our own overlay talking about the game, not the game.
inline constexpr std::array<const char*, 14> TITLE_BLOCKLIST = {
    "videzar", "mozilla firefox", "google chrome", "microsoft edge", "opera",     "brave",   "vivaldi",
    "visual studio code", "notepad", "windows-editor", "explorer", "claude", "cmd.exe", "powershell"};
inline constexpr int MIN_CLIENT_WIDTH = 320;
inline constexpr int MIN_CLIENT_HEIGHT = 240;

struct GameWindow {
  std::uint64_t hwnd = 0;
  std::string title{};
  int left = 0;  // client area, screen pixels
  int top = 0;
  int width = 0;
  int height = 0;
  bool foreground = false;  // was the foreground window when the search began
  std::string window_class{};
  long pid = 0;
  std::optional<std::array<int, 4>> window_rect{};  // outer rectangle (x, y, width, height)
};
void to_json(json_io::Json& j, const GameWindow& w);

// The best game window, or nothing when no window qualifies; the hint is compared lower-cased.
std::optional<GameWindow> find_game_window(const std::string& title_hint = WINDOW_TITLE_HINT);
// The window still exists, is not minimised and is the foreground window.
bool is_game_active(const std::optional<GameWindow>& win);
bool is_game_active();  // searches the window first
// The record's client area as 8-bit BGR, or an empty Mat (after a console line
// when the grab itself failed).
cv::Mat grab_window(const std::optional<GameWindow>& win);
// The same into a buffer of vorrat that nothing else holds any more (a new one,
// kept there, when none is free), so that a steady grab touches no fresh memory.
// A window unchanged since the last call gives that call's frame back (the same
// pixels in the same memory); when nothing was drawn there, without a copy or a
// comparison. Frames handed out are read, never written.
cv::Mat grab_window(const std::optional<GameWindow>& win, std::vector<cv::Mat>& vorrat);

// Folder for developer check pictures.
std::filesystem::path shots();
// The reference pictures of the developer checks: shots/referenz of the pictures
// folder, where quarn-dev referenzbild draws them; the program's own folder's only
// when the pictures folder has none and it has (the same folder when run
// uninstalled without QUARN_DATEN).
std::filesystem::path referenz_ordner();
// A reference picture of a developer check in colour, or why not: "fehlt" for a
// file that is not there, "nicht lesbar" for one that is and does not decode whole
// (a picture cut short is no picture of what it should show).
std::expected<cv::Mat, std::string> referenzbild_lesen(const std::filesystem::path& pfad);
// The same, with why a file that is there does not decode: "nicht lesbar (PNG bricht
// nach 5000 Bytes ab)".
std::expected<cv::Mat, std::string> referenzbild_mit_grund(const std::filesystem::path& pfad);

// ---- The played area and the reference geometry (referenzlayout.hpp) ----

using referenzlayout::ContentRect;
using Punkt = std::pair<int, int>;
using Kasten = std::array<int, 4>;  // x, y, w, h

// The calibrated centres relative to the reference played area.
std::array<std::pair<double, double>, 6> slot_centers_norm();

ContentRect content_rect_for(int width, int height);

// One picture as the readers take it: its pixels, the played area inside it and that
// area's scale against the reference layout, worked out once per picture.
struct Bildrahmen {
  cv::Mat bild;           // shares the caller's pixels
  ContentRect bereich;    // in picture coordinates
  double massstab = 1.0;  // referenzlayout::massstab of bereich's height
  int breite = 0;         // the client size, which crops around a field stay inside
  int hoehe = 0;
};
// The frame of a picture that is a window's client area or its top-left part: breite
// and hoehe are the client size (absent: the picture's), bereich a measured played
// area (absent: content_rect_for of the client size).
Bildrahmen bildrahmen(const cv::Mat& bild, std::optional<int> breite = {}, std::optional<int> hoehe = {},
                      const std::optional<ContentRect>& bereich = {});
// The played area measured from a BGR or grey image (bars are near-black).
ContentRect detect_content_rect(const cv::Mat& img, int dark = 24, double fill = 0.25);
// First and last index of the longest run of true entries, bridging up to max_gap - 1 false ones.
std::optional<std::pair<int, int>> longest_run(const std::vector<bool>& mask, int max_gap = 32);

// A reference position (normalised to the reference played area) in this played area, rounded.
Punkt ref_punkt(const ContentRect& c, double ref_x, double ref_y);
// A length measured at the reference, scaled to this played area (not rounded).
double ref_laenge(const ContentRect& c, double laenge);

std::vector<Punkt> slot_centers_for(const Bildrahmen& r);
std::pair<int, int> slot_size_for(const Bildrahmen& r);
std::vector<Kasten> slot_rects_for(const Bildrahmen& r);
double sprite_scale_for(const Bildrahmen& r);

// A crop of size (sw, sh) around (cx, cy), moved inside a width x height window, never cut.
Kasten kasten_um(Punkt zentrum, std::pair<int, int> groesse, int width, int height);
// Python's a // b for ints.
int floor_div(int a, int b);

// ---- Shop fields found in the image ----

// The shop search's knobs, today's values as defaults; the game's own layout (where a
// field, its coin, its label and its shelf stand) is in referenzlayout.hpp. Lengths
// are shares of the played area's height ch.
struct Shopsuche {
  // Below this played height the coins and labels are too small to tell apart from noise.
  int min_hoehe = 200;
  // A strip or box narrower than this (pixels) holds no label and no shelf worth testing.
  int min_breite = 32;
  int min_regal_hoehe = 8, min_regal_breite = 64;
  // The shelf's edge: Canny's thresholds keep its one hard line and drop the wood's grain.
  double regal_kante_unten = 60, regal_kante_oben = 180;
  // Items standing on the shelf cut its edge into pieces; a row's pieces are joined
  // across this many pixels (odd) before their length is measured.
  int regal_luecke = 121;
  // A label is a field's only while a coin of its row stands within this many steps:
  // a bought field keeps its label beside its neighbours, a stray bright spot further
  // out is no field.
  double label_reichweite = 1.35;
  // The bright boxes' mask is closed over the letters' gaps, so a box is one outline.
  int hell_schliessen_b = 9, hell_schliessen_h = 5;
  // The frame's warm mask: first its own broken pixels are joined, then the box it
  // frames is filled, so that frame and inside are one outline.
  int warm_schliessen = 3;
  int rahmen_fuellen_b = 21, rahmen_fuellen_h = 9;
  // The frame line's width in reference pixels.
  double rahmen_dicke_px = 2.0;

  // The search box: shares of the played width (x) and height (y).
  double such_x0 = 0.34, such_x1 = 0.9;
  double such_y0 = 0.22, such_y1 = 0.75;
  // A coin: its box side in coin diameters, the box's width / height, the contour's
  // area / the box's area, and its gold in HSV (bounds included).
  double muenze_min = 0.75, muenze_max = 1.55;
  double muenze_seite_min = 0.78, muenze_seite_max = 1.28;
  double muenze_fuell_min = 0.32, muenze_fuell_max = 0.8;
  std::array<int, 3> muenze_hsv_min = {18, 140, 140};
  std::array<int, 3> muenze_hsv_max = {34, 255, 255};
  // The bright label: the strip's half height (at least the pixels given), the grey
  // levels above the strip's median that mark it, the box's width and height, and its
  // least contour area / box area.
  double label_halb = referenzlayout::anteil(24.0);
  int label_halb_min = 6;
  double label_ueber = 18.0;
  double label_b_min = referenzlayout::anteil(60.0), label_b_max = referenzlayout::anteil(112.0);
  double label_h_min = referenzlayout::anteil(21.0), label_h_max = referenzlayout::anteil(38.0);
  double label_fuell = 0.45;
  // The framed label: the strip's half height (at least the pixels given), the frame's
  // warm colour in HSV and the least share of warm pixels on the box's border.
  double rahmen_halb = referenzlayout::anteil(30.0);
  int rahmen_halb_min = 8;
  std::array<int, 3> rahmen_hsv_min = {8, 40, 70};
  std::array<int, 3> rahmen_hsv_max = {30, 255, 255};
  double rahmen_ring = 0.35;
  // The shelf edge's least length, as a share of the band's width.
  double regal_anteil = 0.45;
  // Ice: blue in hue, saturation and value, or white (value at least, saturation at most).
  int eis_h_min = 88, eis_h_max = 118;
  int eis_s_min = 30, eis_v_min = 95;
  int eis_weiss_v = 205, eis_weiss_s = 60;
  // The border band's width as a share of the crop's shorter side (at least the
  // pixels given), and a frozen field's least shares of rows with ice at both sides
  // and of ice in the band.
  double eis_rand = 0.16;
  int eis_rand_min = 4;
  double eis_breit_min = 0.3;
  double eis_ring_min = 0.15;
  // Coins within this of a row's mean y are one row; columns within gleich_tol one
  // column; a row's fields stand min_abstand to max_abstand apart, every gap a whole
  // number of steps give or take raster_tol.
  double reihe_tol = referenzlayout::anteil(26.0);
  double gleich_tol = referenzlayout::anteil(20.0);
  double min_abstand = referenzlayout::anteil(150.0), max_abstand = referenzlayout::anteil(480.0);
  double raster_tol = 0.15;
  // A shop: at most max_reihen rows of min_felder to max_felder fields; more than
  // max_reihen_roh rows of coins end the search at once.
  int max_reihen = 3;
  int max_reihen_roh = 8;
  int min_felder = 2, max_felder = 16;

  // Ice blue, or near white.
  std::array<HsvBox, 2> eis_boxen() const {
    return {{{{eis_h_min, eis_s_min, eis_v_min}, {eis_h_max, 255, 255}}, {{0, 0, eis_weiss_v}, {255, eis_weiss_s, 255}}}};
  }
  bool operator==(const Shopsuche&) const = default;
};

inline constexpr const char* QUELLE_DYNAMISCH = "dynamisch";
inline constexpr const char* QUELLE_KEIN_LADEN = "kein_laden";
inline constexpr const char* QUELLE_FEST = "fest";

// The shop fields found in one image: 2 to 16 fields in 1 to 3 rows.
struct ShopFund {
  std::vector<Punkt> zentren;  // reading order: top row left to right, then the next row
  std::vector<int> reihen;     // fields per row, top first
  int muenzen = 0;             // fields that showed a price coin
  int labels = 0;              // fields that showed a pack-label box
  int nur_label = 0;           // fields that showed a label but no coin
  std::array<int, 4> suchbereich{};          // x0, y0, x1, y1 (x1, y1 exclusive)
  std::vector<bool> eis;                     // per field: frozen in an ice block
  std::vector<std::optional<Punkt>> muenz_pos;  // per field: the coin it was placed from
  std::vector<bool> eis_reihen;              // per row: accepted from ice alone
};
void to_json(json_io::Json& j, const ShopFund& f);

// The shop in the frame's picture, or nothing when no shop is open.
std::optional<ShopFund> detect_shop_fund(const Bildrahmen& r, const Shopsuche& k = {});
// The field centres in reading order; empty when no shop is open.
std::vector<Punkt> detect_shop_slots(const Bildrahmen& r);
bool ist_shop_offen(const Bildrahmen& r);
// Found centres with "dynamisch"; without a shop an empty list with "kein_laden",
// or with rueckfall the six calibrated centres with "fest".
std::pair<std::vector<Punkt>, std::string> shop_slots_for(const Bildrahmen& r, bool rueckfall = false);
// Crops of the shop crop size around any centres, moved inside the window.
std::vector<Kasten> shop_slot_rects_for(const std::vector<Punkt>& zentren, const Bildrahmen& r);

struct EisKennwerte {
  double eis = 0.0;    // share of ice pixels in the crop
  double ring = 0.0;   // share of ice pixels in the border band
  double breit = 0.0;  // share of rows with ice at both the left and the right border
};
EisKennwerte eis_kennwerte(const cv::Mat& field_bgr, const Shopsuche& k = {});
// Frozen by the border only: frost-coloured items fill the middle with ice colours too.
bool ist_eingefroren(const cv::Mat& field_bgr, const Shopsuche& k = {});

// Steps of the search, open for the developer checks and tests. ch is the played height.
struct Suchbox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
Suchbox suchbox_fuer(const ContentRect& c, int bild_breite, int bild_hoehe, const Shopsuche& k = {});
// oeffnen > 0 first opens the gold mask with a square of that side: on a JPEG picture
// the colour around a coin bleeds and may join it to a gold spot beside it.
std::vector<Punkt> muenzen_finden(const cv::Mat& img, const Suchbox& box, int ch, int oeffnen = 0,
                                  const Shopsuche& k = {});
std::vector<std::vector<Punkt>> reihen_gruppieren(const std::vector<Punkt>& muenzen, int ch, const Shopsuche& k = {});
// Label box centre x in the strip centred at zeile across x0..x1, sorted.
std::vector<int> labels_hell(const cv::Mat& img, int zeile, int x0, int x1, int ch, const Shopsuche& k = {});
std::vector<int> labels_rahmen(const cv::Mat& img, int zeile, int x0, int x1, int ch, const Shopsuche& k = {});
std::vector<int> labels_finden(const cv::Mat& img, int zeile, int x0, int x1, int ch, const Shopsuche& k = {});
// Rows of the shelf band under a field centre at item_y (end exclusive, not limited to the image).
std::pair<int, int> regal_band(int item_y, int ch);
// Pixels set in a row of a 0/255 mask after cv::morphologyEx's closing with a
// horizontal line of kern pixels (odd): the edges of the row neither add nor remove.
int geschlossen_gesetzt(const uchar* zeile, int n, int kern);
bool raster_sauber(std::vector<int> spalten, int ch, const Shopsuche& k = {});

}  // namespace qv::capture
