/*
 * Finds the game's window, grabs its client area as BGR frames and maps calibrated reference
 * positions into whatever size that area has. The window search filters and ranks the desktop's
 * windows, and the resulting record says which screen rectangle a grab reads. Grabs reuse the
 * caller's list of frames, while one process-wide record notes which grab each frame's memory
 * holds, so unchanged pictures need no new copy. The geometry half works out a played area, by
 * calculation or by measuring bright pixels, and places the shop fields from it through a
 * Bildrahmen.
 */
#include "recognition/capture.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iostream>
#include <mutex>
#include <tuple>

#include <opencv2/imgproc.hpp>

#include "foundation/helfer.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/spielfakten.hpp"
#include "platform/bildcodec.hpp"
#include "platform/bildschirm.hpp"
#include "platform/fenster.hpp"

namespace qv::capture {
namespace {

bool enthaelt(const std::string& text, const std::string& teil) { return text.find(teil) != std::string::npos; }

// Expects a title already in lower case, because the blocklist entries are lower case and are
// matched as plain substrings.
bool blockiert(const std::string& titel_klein) {
  return std::any_of(TITLE_BLOCKLIST.begin(), TITLE_BLOCKLIST.end(),
                     [&](const char* f) { return enthaelt(titel_klein, f); });
}

// The system's class buffer holds 256 characters including the terminator.
std::string klasse_gekuerzt(std::string klasse) {
  if (klasse.size() > 255) klasse.resize(255);
  return klasse;
}

using helfer::ganz;

}  // namespace

void to_json(json_io::Json& j, const GameWindow& w) {
  j = json_io::Json::object();
  j["hwnd"] = w.hwnd;
  j["title"] = w.title;
  j["left"] = w.left;
  j["top"] = w.top;
  j["width"] = w.width;
  j["height"] = w.height;
  j["foreground"] = w.foreground;
  j["window_class"] = w.window_class;
  j["pid"] = w.pid;
  j["window_rect"] = helfer::als_json(w.window_rect);
}

std::optional<GameWindow> find_game_window(const std::string& title_hint) {
  // Read once before the loop, so every candidate is compared with the same foreground window even
  // if focus changes meanwhile.
  const auto vorn = platform::vordergrund_fenster();
  const long eigene_pid = static_cast<long>(::getpid());
  const std::string hinweis = helfer::klein_unicode(title_hint);

  std::vector<GameWindow> kandidaten;
  for (const platform::FensterId f : platform::fenster_aufzaehlen()) {
    if (!platform::ist_sichtbar(f)) continue;
    const std::string titel = platform::fenster_titel(f);
    const std::string titel_klein = helfer::klein_unicode(titel);
    if (!enthaelt(titel_klein, hinweis)) continue;
    if (platform::ist_minimiert(f)) continue;
    if (blockiert(titel_klein)) continue;
    const auto pid = platform::fenster_pid(f);
    // Windows of this very process are passed over. A window whose process is unknown stays a
    // candidate and is recorded with pid 0.
    if (pid && *pid == eigene_pid) continue;
    const auto client = platform::client_rechteck(f);
    if (!client || client->breite <= 0 || client->hoehe <= 0) continue;
    if (client->breite < MIN_CLIENT_WIDTH || client->hoehe < MIN_CLIENT_HEIGHT) continue;

    GameWindow w;
    w.hwnd = f;
    w.title = titel;
    w.left = client->x;
    w.top = client->y;
    w.width = client->breite;
    w.height = client->hoehe;
    w.foreground = vorn && *vorn == f;
    w.window_class = klasse_gekuerzt(platform::fenster_klasse(f));
    w.pid = pid.value_or(0);
    if (auto aussen = platform::aussen_rechteck(f)) w.window_rect = std::array{aussen->x, aussen->y, aussen->breite, aussen->hoehe};
    kandidaten.push_back(std::move(w));
  }
  if (kandidaten.empty()) return std::nullopt;

  // Tuples compare from left to right, so a later criterion counts only when all earlier ones tie:
  // class, then title beginning with the hint, then foreground, then area. A 640x480 background
  // window of the right class therefore beats a 1920x1080 foreground window of another class.
  auto rang = [&](const GameWindow& w) {
    return std::tuple{w.window_class == spielfakten::FENSTERKLASSE, helfer::klein_unicode(w.title).starts_with(hinweis), w.foreground,
                      static_cast<long long>(w.width) * w.height};
  };
  // Strictly greater only: with equal ranks the earlier-enumerated (higher) window stays.
  const GameWindow* bestes = &kandidaten.front();
  for (const auto& w : kandidaten) {
    if (rang(w) > rang(*bestes)) bestes = &w;
  }
  return *bestes;
}

// Only the handle is taken from the record. Its foreground flag dates from the search, so the
// present state is asked for again.
bool is_game_active(const std::optional<GameWindow>& win) {
  if (!win) return false;
  const platform::FensterId f = win->hwnd;
  if (!platform::fenster_existiert(f) || platform::ist_minimiert(f)) return false;
  const auto vorn = platform::vordergrund_fenster();
  return vorn && *vorn == f;
}

bool is_game_active() { return is_game_active(find_game_window()); }

namespace {

// How many leading rows of the BGRA grab equal the BGR frame after conversion, in
// slices of rows that stay in the cache: 0 when the first slice differs, all rows
// when the frame is unchanged.
int gleiche_zeilen(const cv::Mat& bgra, const cv::Mat& bgr) {
  // Bytes of one BGR row without padding. The width must be above 0, as the next line divides by
  // this.
  const std::size_t zeile = static_cast<std::size_t>(bgra.cols) * 3;
  // A slice is about 64 KiB of converted pixels: at 1920 columns a row has 5760 bytes, giving 11
  // rows. Very wide pictures still get one row, so the loop advances.
  const int scheibe = std::max(1, static_cast<int>((std::size_t{1} << 16) / zeile));
  // Each thread converts into its own buffer, which is kept between calls and rebuilt only when
  // the width changes or it has too few rows.
  thread_local cv::Mat puffer;
  if (puffer.cols != bgra.cols || puffer.rows < scheibe || puffer.type() != CV_8UC3) puffer.create(scheibe, bgra.cols, CV_8UC3);
  for (int y = 0; y < bgra.rows; y += scheibe) {
    const int n = std::min(scheibe, bgra.rows - y);
    cv::Mat ziel = puffer.rowRange(0, n);
    cv::cvtColor(bgra.rowRange(y, y + n), ziel, cv::COLOR_BGRA2BGR);
    // The result is the start of the differing slice, not the differing row: with slices of 11 and
    // a first difference in row 25 it is 22. The caller converts again from there, so too small a
    // number costs time but never correctness.
    for (int i = 0; i < n; ++i)
      if (std::memcmp(ziel.ptr(i), bgr.ptr(y + i), zeile) != 0) return y;
  }
  return bgra.rows;
}

// Which grab the frames written lately hold, by their memory: a frame still
// holding the pixels of the grab at hand is handed out again as it is. Shared by
// all threads, so a supply used from two threads never gets a frame that the
// other one wrote over.
class Herkunft {
 public:
  // Each address has at most one entry, so writing new pixels into a known frame replaces its old
  // stand. Unknown addresses take the 16 places in turn; a frame pushed out merely has to be
  // compared by pixels again.
  void merken(const cv::Mat& frame, std::uint64_t stand) {
    const std::lock_guard sperre(mutex_);
    auto eintrag = std::find_if(eintraege_.begin(), eintraege_.end(), [&](const auto& e) { return e.daten == frame.data; });
    if (eintrag == eintraege_.end()) {
      eintrag = eintraege_.begin() + static_cast<std::ptrdiff_t>(naechster_);
      naechster_ = (naechster_ + 1) % eintraege_.size();
    }
    *eintrag = {frame.data, stand};
  }
  // A stand of 0 never matches, even if it was recorded, so such grabs go through the pixel
  // comparison.
  bool haelt(const cv::Mat& frame, std::uint64_t stand) {
    const std::lock_guard sperre(mutex_);
    return stand != 0 && std::any_of(eintraege_.begin(), eintraege_.end(),
                                     [&](const auto& e) { return e.daten == frame.data && e.stand == stand; });
  }

 private:
  struct Eintrag {
    // Serves as an identity only: it is never dereferenced and does not keep the frame alive.
    const uchar* daten = nullptr;
    std::uint64_t stand = 0;
  };
  std::mutex mutex_;
  std::array<Eintrag, 16> eintraege_{};
  std::size_t naechster_ = 0;
};

Herkunft& herkunft() {
  static Herkunft h;
  return h;
}

}  // namespace

cv::Mat grab_window(const std::optional<GameWindow>& win) {
  // The list starts empty and ends with the call, so each call converts the whole picture into a
  // new frame held by the caller alone.
  std::vector<cv::Mat> vorrat;
  return grab_window(win, vorrat);
}

cv::Mat grab_window(const std::optional<GameWindow>& win, std::vector<cv::Mat>& vorrat) {
  if (!win || win->width <= 0 || win->height <= 0) return {};
  auto bild = platform::bereich_greifen(win->left, win->top, win->width, win->height);
  if (!bild) {
    std::cout << "  Aufnahme fehlgeschlagen: " << bild.error() << std::endl;
    return {};
  }
  if (!bild->daten || bild->breite <= 0 || bild->hoehe <= 0) return {};
  // A header over the grab's own memory, without a copy, so bild must outlive it. The cast is
  // there because the constructor takes a non-const pointer; the pixels are only read.
  const cv::Mat bgra(bild->hoehe, bild->breite, CV_8UC4, const_cast<std::uint8_t*>(bild->daten), bild->zeilenbytes);
  // After a resize the old frames are dropped from the list. Those a caller still holds live on
  // through their reference count.
  std::erase_if(vorrat, [&](const cv::Mat& m) { return m.size() != bgra.size(); });
  // The frame handed out last stays at the back of the list. A grab that copied
  // nothing new gives it back untouched. Else the grab is compared with it while
  // converting, a slice of rows at a time, so that an unchanged window gives that
  // frame back after one pass and writes nothing.
  if (!vorrat.empty() && herkunft().haelt(vorrat.back(), bild->stand)) return vorrat.back();
  const int gleich = vorrat.empty() ? 0 : gleiche_zeilen(bgra, vorrat.back());
  if (gleich == bgra.rows) {
    // The pixels are equal but the stand may be new; noting it lets the next grab with the same
    // stand skip the comparison.
    herkunft().merken(vorrat.back(), bild->stand);
    return vorrat.back();
  }
  // A buffer whose only holder is the list; the last frame when it is free, whose
  // equal rows are already there.
  auto frei = std::find_if(vorrat.rbegin(), vorrat.rend(), [](const cv::Mat& m) { return m.u && m.u->refcount == 1; });
  cv::Mat bgr;
  if (frei != vorrat.rend() && frei == vorrat.rbegin()) {
    // This shares the listed memory and raises its count, so the buffer is not taken again while
    // the caller holds the frame.
    bgr = vorrat.back();
  } else {
    if (frei == vorrat.rend()) {
      bgr = cv::Mat(bgra.size(), CV_8UC3);
    } else {
      bgr = *frei;
      // Converts the reverse iterator to a forward one for the same element. bgr already shares
      // the memory, so it survives the erase, and the last frame is still at the back because this
      // branch is not taken for it.
      vorrat.erase(std::next(frei).base());
    }
    // Must run before push_back, while back() is still the previous frame. Its leading rows equal
    // the new grab, so they are copied rather than converted.
    if (gleich > 0) vorrat.back().rowRange(0, gleich).copyTo(bgr.rowRange(0, gleich));
    vorrat.push_back(bgr);
  }
  // A header into bgr with the size and type the conversion yields, so cvtColor writes into the
  // frame instead of allocating.
  const cv::Mat rest = bgr.rowRange(gleich, bgra.rows);
  cv::cvtColor(bgra.rowRange(gleich, bgra.rows), rest, cv::COLOR_BGRA2BGR);
  herkunft().merken(bgr, bild->stand);
  return bgr;
}

std::filesystem::path shots() { return pfade::bilder_dir(); }

std::filesystem::path referenz_ordner() {
  const auto gezeichnet = pfade::bilder_dir() / "referenz";
  const auto mitgebracht = pfade::res_dir() / "shots" / "referenz";
  // With an error code, a folder that is missing or cannot be queried counts as absent instead of
  // throwing.
  std::error_code ec;
  // A picture missing from both is named where the user can draw it.
  if (!std::filesystem::is_directory(gezeichnet, ec) && std::filesystem::is_directory(mitgebracht, ec)) return mitgebracht;
  return gezeichnet;
}

std::expected<cv::Mat, std::string> referenzbild_lesen(const std::filesystem::path& pfad) {
  auto bild = referenzbild_mit_grund(pfad);
  // "fehlt" passes through unchanged, while every other reason is shortened to one fixed text.
  if (!bild && bild.error() != "fehlt") return std::unexpected("nicht lesbar");
  return bild;
}

std::expected<cv::Mat, std::string> referenzbild_mit_grund(const std::filesystem::path& pfad) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(pfad, ec)) return std::unexpected("fehlt");
  // Whole or not at all: half a picture, the rest filled in grey, would be read as a
  // picture that shows something else.
  auto bild = bildcodec::lesen_ganz(pfad.string(), cv::IMREAD_COLOR);
  if (!bild) return std::unexpected("nicht lesbar (" + bild.error() + ")");
  return std::move(*bild);
}

// ---- Played area and reference geometry ----

using referenzlayout::GAME_ASPECT;
using referenzlayout::REF_CONTENT;
using referenzlayout::SHOP_SLOT_CENTERS;

// C++ division truncates towards zero, so a remainder with differing signs needs one less: -3 / 2
// gives -1, and this returns -2. b must not be 0.
int floor_div(int a, int b) {
  const int q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::array<std::pair<double, double>, 6> slot_centers_norm() {
  std::array<std::pair<double, double>, 6> n{};
  for (std::size_t i = 0; i < SHOP_SLOT_CENTERS.size(); ++i) {
    n[i] = {(SHOP_SLOT_CENTERS[i].first - REF_CONTENT.x) / static_cast<double>(REF_CONTENT.width),
            (SHOP_SLOT_CENTERS[i].second - REF_CONTENT.y) / static_cast<double>(REF_CONTENT.height)};
  }
  return n;
}

// Centres the largest area of the game's aspect. At 16:9, 2560x1080 gives 1920x1080 at x = 320
// with bars at the sides, and 1280x1024 gives 1280x720 at y = 152 with bars above and below.
ContentRect content_rect_for(int width, int height) {
  if (width <= 0 || height <= 0) return {0, 0, std::max(width, 1), std::max(height, 1)};
  if (static_cast<double>(width) / height > GAME_ASPECT) {
    const int breite = ganz(height * GAME_ASPECT);
    return {floor_div(width - breite, 2), 0, breite, height};
  }
  const int hoehe = ganz(width / GAME_ASPECT);
  return {0, floor_div(height - hoehe, 2), width, hoehe};
}

Bildrahmen bildrahmen(const cv::Mat& bild, std::optional<int> breite, std::optional<int> hoehe,
                      const std::optional<ContentRect>& bereich) {
  const int b = breite.value_or(bild.cols), h = hoehe.value_or(bild.rows);
  const ContentRect c = bereich.value_or(content_rect_for(b, h));
  return {bild, c, referenzlayout::massstab(c.height), b, h};
}

// Length is the distance between first and last index, bridged gaps included. With max_gap 32,
// entries at 10 and 42 join, while 10 and 43 are two runs. The earlier run wins a tie, and a mask
// without true entries gives nothing.
std::optional<std::pair<int, int>> longest_run(const std::vector<bool>& mask, int max_gap) {
  std::optional<std::pair<int, int>> bester, aktuell;
  auto abschliessen = [&] {
    if (aktuell && (!bester || aktuell->second - aktuell->first > bester->second - bester->first)) bester = aktuell;
  };
  for (int i = 0; i < static_cast<int>(mask.size()); ++i) {
    if (!mask[static_cast<std::size_t>(i)]) continue;
    if (aktuell && i - aktuell->second <= max_gap) {
      aktuell->second = i;
    } else {
      abschliessen();
      aktuell = std::pair{i, i};
    }
  }
  // The last run has no successor to close it, so it is entered here.
  abschliessen();
  return bester;
}

ContentRect detect_content_rect(const cv::Mat& img, int dark, double fill) {
  if (img.empty()) return REF_CONTENT;
  cv::Mat grau;
  if (img.channels() == 3) {
    cv::cvtColor(img, grau, cv::COLOR_BGR2GRAY);
  } else if (img.channels() == 4) {
    cv::cvtColor(img, grau, cv::COLOR_BGRA2GRAY);
  } else {
    grau = img;
  }
  // Used whenever measuring finds no run or too small an area.
  const ContentRect gerechnet = content_rect_for(img.cols, img.rows);
  cv::Mat hell = grau > dark;  // 255 where bright

  auto anteile = [&](const cv::Mat& teil, int achse) {
    cv::Mat summe;
    // Dividing by 255 turns the mask into 0 and 1, so the sum counts bright pixels. Axis 0 gives
    // one count per column, axis 1 one per row.
    cv::reduce(teil / 255, summe, achse, cv::REDUCE_SUM, CV_32S);
    const int n = achse == 0 ? teil.rows : teil.cols;
    std::vector<bool> maske(summe.total());
    for (std::size_t i = 0; i < maske.size(); ++i) maske[i] = static_cast<double>(summe.at<int>(static_cast<int>(i))) / n >= fill;
    return maske;
  };
  const auto spalten = longest_run(anteile(hell, 0));
  if (!spalten) return gerechnet;
  const auto [x0, x1] = *spalten;
  // Rows are judged only within the columns found, so side bars do not dilute their share: 576
  // bright pixels are 0.30 of 1920 columns and pass a fill of 0.25, but only 0.225 of 2560.
  const auto zeilen = longest_run(anteile(hell.colRange(x0, x1 + 1), 1));
  if (!zeilen) return gerechnet;
  const auto [y0, y1] = *zeilen;
  const ContentRect gemessen{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  // A run covering under 40% of either side, such as fewer than 1024 of 2560 columns, is not taken
  // as the played area.
  if (gemessen.width < 0.4 * img.cols || gemessen.height < 0.4 * img.rows) return gerechnet;
  return gemessen;
}

Punkt ref_punkt(const ContentRect& c, double ref_x, double ref_y) {
  const double nx = (ref_x - REF_CONTENT.x) / REF_CONTENT.width;
  const double ny = (ref_y - REF_CONTENT.y) / REF_CONTENT.height;
  return {ganz(c.x + nx * c.width), ganz(c.y + ny * c.height)};
}

// The scale comes from the height alone, so widths and heights grow by the same factor.
double ref_laenge(const ContentRect& c, double laenge) { return laenge * referenzlayout::massstab(c.height); }

std::vector<Punkt> slot_centers_for(const Bildrahmen& r) {
  const ContentRect& c = r.bereich;
  std::vector<Punkt> zentren;
  for (const auto& [x, y] : SHOP_SLOT_CENTERS) zentren.push_back(ref_punkt(c, x, y));
  return zentren;
}

std::pair<int, int> slot_size_for(const Bildrahmen& r) {
  const ContentRect& c = r.bereich;
  // Neither side falls below 16 pixels, however small the played area is.
  return {std::max(16, ganz(ref_laenge(c, referenzlayout::SLOT_SIZE.first))),
          std::max(16, ganz(ref_laenge(c, referenzlayout::SLOT_SIZE.second)))};
}

Kasten kasten_um(Punkt zentrum, std::pair<int, int> groesse, int width, int height) {
  const auto [sw, sh] = groesse;
  // For a 64 wide crop in a 1280 wide window, a centre at 10 gives -22 and is moved to 0, and one
  // at 1270 gives 1238 and is moved to 1216. The outer max decides last, so a crop larger than the
  // window starts at 0 and keeps its size.
  const int x = std::max(0, std::min(zentrum.first - floor_div(sw, 2), width - sw));
  const int y = std::max(0, std::min(zentrum.second - floor_div(sh, 2), height - sh));
  return {x, y, sw, sh};
}

std::vector<Kasten> slot_rects_for(const Bildrahmen& r) {
  const auto groesse = slot_size_for(r);
  std::vector<Kasten> kaesten;
  // The limits are the client size, not the picture's, which may be only the top-left part of it.
  for (const auto& z : slot_centers_for(r)) kaesten.push_back(kasten_um(z, groesse, r.breite, r.hoehe));
  return kaesten;
}

double sprite_scale_for(const Bildrahmen& r) {
  const ContentRect& c = r.bereich;
  // Proportional to the played height and rounded to three decimals.
  return pywerte::runden(referenzlayout::SPRITE_SCALE * c.height / referenzlayout::REF_HOEHE, 3);
}

}  // namespace qv::capture
