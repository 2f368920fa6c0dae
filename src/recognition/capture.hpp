#pragma once
// Where the game window is, whether it is in front, what its client area shows,
// and where the game's 16:9 played area and its calibrated shop fields lie inside
// any window size. Positions computed from a grabbed image are relative to the
// top-left corner of the client area (= the image).
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "foundation/json_io.hpp"

namespace qv::capture {

// ---- The game window ----

inline constexpr const char* WINDOW_TITLE_HINT = "Quarn";
inline constexpr const char* GAME_WINDOW_CLASS = "YYGameMakerYY";
// A candidate whose lower-cased title contains one of these is a browser, an
// editor, a console or our own overlay talking about the game, not the game.
inline constexpr std::array<const char*, 14> TITLE_BLOCKLIST = {
    "videzar", "mozilla firefox", "google chrome", "microsoft edge", "opera",     "brave",   "vivaldi",
    "visual studio code", "notepad", "windows-editor", "explorer", "claude", "cmd.exe", "powershell"};
inline constexpr int MIN_CLIENT_WIDTH = 320;
inline constexpr int MIN_CLIENT_HEIGHT = 240;

struct GameWindow {
  std::uint64_t hwnd = 0;
  std::string title;
  int left = 0;  // client area, screen pixels
  int top = 0;
  int width = 0;
  int height = 0;
  bool foreground = false;  // was the foreground window when the search began
  std::string window_class;
  long pid = 0;
  std::optional<std::array<int, 4>> window_rect;  // outer rectangle (x, y, width, height)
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

// Folder for developer check pictures.
std::filesystem::path shots();

// ---- The played area and the reference geometry ----

struct ContentRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ContentRect&) const = default;
};
void to_json(json_io::Json& j, const ContentRect& c);

using Punkt = std::pair<int, int>;
using Kasten = std::array<int, 4>;  // x, y, w, h

inline constexpr std::pair<int, int> REF_SIZE = {3440, 1440};
inline constexpr ContentRect REF_CONTENT = {440, 0, 2560, 1440};
inline constexpr double GAME_ASPECT = 16.0 / 9.0;
// Calibrated at the reference window; shared with the item matcher.
inline constexpr std::array<Punkt, 6> SHOP_SLOT_CENTERS = {
    {{1635, 400}, {1888, 400}, {2139, 400}, {1710, 765}, {2015, 765}, {2318, 765}}};
inline constexpr std::pair<int, int> SLOT_SIZE = {230, 230};
inline constexpr double SPRITE_SCALE = 1.87;
// The calibrated centres relative to the reference played area.
std::array<std::pair<double, double>, 6> slot_centers_norm();

ContentRect content_rect_for(int width, int height);
// The played area measured from a BGR or grey image (bars are near-black).
ContentRect detect_content_rect(const cv::Mat& img, int dark = 24, double fill = 0.25);
// First and last index of the longest run of true entries, bridging up to max_gap - 1 false ones.
std::optional<std::pair<int, int>> longest_run(const std::vector<bool>& mask, int max_gap = 32);

// A reference position (normalised to the reference played area) in this played area, rounded.
Punkt ref_punkt(const ContentRect& c, double ref_x, double ref_y);
// A length measured at the reference, scaled to this played area (not rounded).
double ref_laenge(const ContentRect& c, double laenge);

std::vector<Punkt> slot_centers_for(int width, int height, const std::optional<ContentRect>& content = {});
std::pair<int, int> slot_size_for(int width, int height, const std::optional<ContentRect>& content = {});
std::vector<Kasten> slot_rects_for(int width, int height, const std::optional<ContentRect>& content = {});
double sprite_scale_for(int width, int height, const std::optional<ContentRect>& content = {});

// A crop of size (sw, sh) around (cx, cy), moved inside a width x height window, never cut.
Kasten kasten_um(Punkt zentrum, std::pair<int, int> groesse, int width, int height);
// Python's a // b for ints.
int floor_div(int a, int b);

}  // namespace qv::capture
