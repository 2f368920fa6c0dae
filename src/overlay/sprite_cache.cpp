/*
 * Turns an item slug or sprite name into a ready Tk photo: the index gives the sprite, its PNG is
 * read, cropped, scaled and blended onto a colour, and the result is kept under sprite, size and
 * colour. SpriteCache::get() runs that path, with farbe_lesen() for the colour and einpassen() for
 * the pixels; placeholder() does the same with a drawn square and a map of its own. Bild puts the
 * Tk image under shared ownership, so cache and widgets may let go in either order. Lookups need
 * the index, which the constructor and reload() build.
 */
#include "overlay/sprite_cache.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <opencv2/imgproc.hpp>

#include "foundation/bildformen.hpp"
#include "foundation/itemliste.hpp"
#include "platform/bildcodec.hpp"
#include "tk/tk.hpp"

namespace qv::sprite_cache {
namespace fs = std::filesystem;
namespace {

const cv::Vec3b STRICH_FARBE{125, 100, 90};  // red 90, green 100, blue 125
constexpr int RAND = 6;

// The value 0 to 15, or -1 for a character that is no hex digit; farbe_lesen() rejects the whole
// text on -1.
int hexziffer(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Packs the colour as 0xRRGGBB for the cache keys: "#161c2b" gives 22 * 65536 + 28 * 256 + 43 =
// 1449003. Different spellings of one colour, such as "#fff" and "#ffffff", so share an entry.
int farbschluessel(cv::Vec3b f) { return (f[2] << 16) | (f[1] << 8) | f[0]; }

// A sprite name is a file name in the folder sprites, never a path.
bool sicherer_name(std::string_view name) {
  // Both separators are refused on every platform, and so is a NUL, which would end the name early
  // in a C file interface.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Null when Tk makes no image. Otherwise the new Bild owns the Tk name and deletes the image with
// its last holder.
BildPtr als_foto(const cv::Mat& bgr) {
  auto name = tk::foto(bgr);
  if (!name) return nullptr;
  return std::make_shared<const Bild>(*name);
}

}  // namespace

// The last holder may let go after Tk has ended or on another thread; the delete is skipped then,
// since Tk calls belong on the UI thread. A failed delete is ignored, as a destructor has nobody
// to report to.
Bild::~Bild() {
  if (tk::aktiv() && tk::auf_ui_thread()) (void)tk::versuchen({"image", "delete", name_});
}

std::optional<cv::Vec3b> farbe_lesen(std::string_view text) {
  if (text.empty() || text.front() != '#') return std::nullopt;
  text.remove_prefix(1);
  if (text.size() != 3 && text.size() != 6) return std::nullopt;
  int werte[6];
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((werte[i] = hexziffer(text[i])) < 0) return std::nullopt;
  // One digit d becomes d * 17, which equals writing it twice: "a" gives 170, the same as "aa" (10
  // * 16 + 10). In the long form channel i takes digits 2i and 2i + 1, so "1c" gives 28.
  const auto kanal = [&](int i) {
    return text.size() == 3 ? werte[i] * 17 : werte[2 * i] * 16 + werte[2 * i + 1];
  };
  // The text runs red, green, blue, while OpenCV stores blue first, hence channels 2, 1, 0.
  return cv::Vec3b(static_cast<uchar>(kanal(2)), static_cast<uchar>(kanal(1)), static_cast<uchar>(kanal(0)));
}

cv::Mat einpassen(const cv::Mat& bgra, int size, cv::Vec3b hintergrund) {
  CV_Assert(bgra.type() == CV_8UC4 && size > 0);
  cv::Mat alpha;
  cv::extractChannel(bgra, alpha, 3);
  std::vector<cv::Point> sichtbar;
  cv::findNonZero(alpha, sichtbar);
  // A fully transparent picture stays whole.
  const cv::Mat bild = sichtbar.empty() ? bgra : bgra(cv::boundingRect(sichtbar));

  // The tighter side decides, so neither side exceeds the square: a 100 x 50 crop at size 44 takes
  // min(0.44, 0.88) and becomes 44 x 22. Small pictures are enlarged the same way. A very thin
  // one, say 1000 x 5, would round to height 0, which cv::resize refuses, so each side is at least
  // 1.
  const double faktor = std::min(static_cast<double>(size) / bild.cols, static_cast<double>(size) / bild.rows);
  const int breite = std::max(1, static_cast<int>(std::nearbyint(bild.cols * faktor)));
  const int hoehe = std::max(1, static_cast<int>(std::nearbyint(bild.rows * faktor)));

  // Resampled with alpha premultiplied, so that transparent pixels lend no
  // colour to the edges.
  cv::Mat vor;
  bild.convertTo(vor, CV_32FC4, 1.0 / 255.0);
  std::vector<cv::Mat> k;
  cv::split(vor, k);
  for (int i = 0; i < 3; ++i) k[i] = k[i].mul(k[3]);
  cv::merge(k, vor);
  // Lanczos alone aliases when shrinking far; an area step first keeps the
  // detail that the final Lanczos step then shapes.
  if (vor.cols > 2 * breite && vor.rows > 2 * hoehe)
    cv::resize(vor, vor, cv::Size(2 * breite, 2 * hoehe), 0, 0, cv::INTER_AREA);
  cv::Mat klein;
  // Lanczos has negative lobes and can overshoot at hard edges, so values below 0 or above 1 may
  // come out; the blend below clamps them.
  cv::resize(vor, klein, cv::Size(breite, hoehe), 0, 0, cv::INTER_LANCZOS4);

  cv::Mat quadrat(size, size, CV_8UC3, cv::Scalar(hintergrund[0], hintergrund[1], hintergrund[2]));
  // Integer division puts an odd spare pixel on the right or bottom: 21 spare columns become 10 on
  // the left and 11 on the right.
  const int x0 = (size - breite) / 2;
  const int y0 = (size - hoehe) / 2;
  for (int y = 0; y < hoehe; ++y) {
    const auto* q = klein.ptr<cv::Vec4f>(y);
    auto* z = quadrat.ptr<cv::Vec3b>(y0 + y) + x0;
    for (int x = 0; x < breite; ++x) {
      const float a = std::clamp(q[x][3], 0.0f, 1.0f);
      for (int c = 0; c < 3; ++c) {
        // The colour already carries its alpha, so only the background is weighted here. A
        // premultiplied 0.4 at alpha 0.5 over a background of 28 gives 102 + 14 = 116.
        const float wert = std::clamp(q[x][c], 0.0f, 1.0f) * 255.0f + z[x][c] * (1.0f - a);
        z[x][c] = cv::saturate_cast<uchar>(wert);
      }
    }
  }
  return quadrat;
}

cv::Mat platzhalter_zeichnen(int size, cv::Vec3b hintergrund) {
  cv::Mat quadrat(size, size, CV_8UC3, cv::Scalar(hintergrund[0], hintergrund[1], hintergrund[2]));
  const cv::Scalar strich(STRICH_FARBE[0], STRICH_FARBE[1], STRICH_FARBE[2]);
  const int ende = size - RAND;
  const int gegenueber = size - RAND - 1;
  // Dashes start every 8 pixels and reach 4 further, both ends drawn. At size 44 they start at 6,
  // 14, 22 and 30 on each side, with the far sides at 37. At size 12 or below the loop doesn't run
  // and the square stays plain.
  for (int a = RAND; a < ende; a += 8) {
    const int b = std::min(a + 4, ende);
    cv::line(quadrat, {a, RAND}, {b, RAND}, strich, 1, cv::LINE_8);
    cv::line(quadrat, {a, gegenueber}, {b, gegenueber}, strich, 1, cv::LINE_8);
    cv::line(quadrat, {RAND, a}, {RAND, b}, strich, 1, cv::LINE_8);
    cv::line(quadrat, {gegenueber, a}, {gegenueber, b}, strich, 1, cv::LINE_8);
  }
  return quadrat;
}

SpriteCache::SpriteCache(fs::path data_dir, int size, std::string_view background)
    : data_dir_(std::move(data_dir)), size_(size > 0 ? size : DEFAULT_SIZE) {
  const auto farbe = farbe_lesen(background);
  if (!farbe) throw std::invalid_argument("keine Farbe: '" + std::string(background) + "'");
  hintergrund_ = *farbe;
  index_lesen();
}

// Slug and sprite name both lead to the sprite name. Items come first and a later item replaces an
// earlier one with the same key; files in the folder only fill keys that are still free, so a file
// can't take over an item's slug.
void SpriteCache::index_lesen() {
  index_.clear();
  const auto items = itemliste::laden_oder_leer(data_dir_ / itemliste::DATEINAME);
  for (const auto& eintrag : items.eintraege()) {
    if (eintrag.sprite.empty()) continue;
    index_.insert_or_assign(eintrag.slug, eintrag.sprite);
    index_.insert_or_assign(eintrag.sprite, eintrag.sprite);
  }
  // With the error code, a missing or unreadable folder ends the loop instead of throwing, and the
  // index keeps what the items gave.
  std::error_code fehler;
  for (fs::directory_iterator it(data_dir_ / "sprites", fehler), ende; !fehler && it != ende; it.increment(fehler)) {
    const auto& p = it->path();
    if (p.extension() != ".png") continue;
    index_.try_emplace(p.stem().string(), p.stem().string());
  }
}

std::optional<std::string> SpriteCache::sprite_name(std::string_view key) const {
  if (auto it = index_.find(key); it != index_.end()) return it->second;
  return std::nullopt;
}

BildPtr SpriteCache::get(std::string_view key, int size, std::string_view background) {
  if (key.empty()) return nullptr;
  const int seite = size > 0 ? size : size_;
  const auto farbe = background.empty() ? std::optional(hintergrund_) : farbe_lesen(background);
  if (!farbe) return nullptr;
  const auto sprite = sprite_name(key);
  if (!sprite || !sicherer_name(*sprite)) return nullptr;
  // Keyed by the sprite, not by the caller's key, so a slug and its sprite name share one image.
  // Size and colour are the resolved values, so a default and the same value given outright meet
  // in one entry too.
  const auto schluessel = std::make_tuple(*sprite, seite, farbschluessel(*farbe));
  if (auto it = bilder_.find(schluessel); it != bilder_.end()) return it->second;

  const fs::path datei = data_dir_ / "sprites" / (*sprite + ".png");
  std::error_code fehler;
  if (!fs::is_regular_file(datei, fehler)) return nullptr;
  const cv::Mat roh = bildcodec::lesen(datei.string(), cv::IMREAD_UNCHANGED);
  if (roh.empty()) return nullptr;
  const cv::Mat bgra = bildformen::als_bgra(roh);
  if (bgra.empty()) return nullptr;
  BildPtr bild = als_foto(einpassen(bgra, seite, *farbe));
  if (bild) bilder_.emplace(schluessel, bild);
  return bild;
}

BildPtr SpriteCache::placeholder(int size, std::string_view background) {
  const int seite = size > 0 ? size : size_;
  const auto farbe = background.empty() ? std::optional(hintergrund_) : farbe_lesen(background);
  if (!farbe) return nullptr;
  const auto schluessel = std::make_pair(seite, farbschluessel(*farbe));
  if (auto it = platzhalter_.find(schluessel); it != platzhalter_.end()) return it->second;
  BildPtr bild = als_foto(platzhalter_zeichnen(seite, *farbe));
  if (bild) platzhalter_.emplace(schluessel, bild);
  return bild;
}

// Clearing drops only the cache's share of each image; one that a widget's holder still keeps
// stays alive until that holder lets go.
void SpriteCache::reload() {
  bilder_.clear();
  platzhalter_.clear();
  index_lesen();
}

int pruefenster(const fs::path& data_dir) {
  if (auto r = tk::starten(); !r) {
    std::cout << "Kein Fenster moeglich: " << r.error() << "\n";
    return 1;
  }
  struct Eintrag {
    std::string key;
    std::string name;
  };
  std::vector<Eintrag> eintraege;
  const auto items = itemliste::laden_oder_leer(data_dir / itemliste::DATEINAME);
  for (const auto& item : items.eintraege()) {
    // At most 11 items, so that the two fixed entries below bring the window to 13 rows.
    if (eintraege.size() == 11) break;
    eintraege.push_back({item.slug, itemliste::anzeigename(item, "de")});
  }
  eintraege.push_back({"arson_bomb", "arson_bomb"});
  eintraege.push_back({"gibt_es_nicht", "gibt_es_nicht"});

  const std::string bg(DEFAULT_BG);
  tk::rufen({"wm", "title", ".", "Sprite-Test"});
  tk::rufen({".", "configure", "-background", bg});
  SpriteCache cache(data_dir);
  // Tk widgets refer to an image by name and don't own it, so the rows' shares are held here for
  // as long as the window stands.
  std::vector<BildPtr> gezeigt;
  std::vector<std::string> ohne_bild;
  for (std::size_t i = 0; i < eintraege.size(); ++i) {
    const auto& e = eintraege[i];
    BildPtr bild = cache.get(e.key);
    if (!bild) {
      ohne_bild.push_back(e.key);
      bild = cache.placeholder();
    }
    const std::string zeile = fmt::format(".z{}", i);
    tk::rufen({"frame", zeile, "-background", bg});
    tk::rufen({"label", zeile + ".b", "-background", bg, "-image", bild ? bild->name() : ""});
    tk::rufen({"label", zeile + ".t", "-background", bg, "-foreground", "#e6edf7", "-text", e.name});
    tk::rufen({"pack", zeile + ".b", zeile + ".t", "-side", "left", "-padx", 4});
    tk::rufen({"pack", zeile, "-anchor", "w", "-padx", 8, "-pady", 2});
    gezeigt.push_back(std::move(bild));
  }
  // The second number can be lower than the first: entries without a picture share one
  // placeholder, and keys with the same sprite share one image.
  std::cout << fmt::format("{} Bilder angefordert, {} im Zwischenspeicher\n", eintraege.size(), cache.size());
  std::vector<std::string> echte;
  for (const auto& k : ohne_bild)
    if (k != "gibt_es_nicht") echte.push_back(k);
  std::cout << "ohne Bild: " << (echte.empty() ? "keine (ausser dem absichtlich falschen)" : fmt::format("{}", fmt::join(echte, ", ")))
            << "\n";
  const auto start = std::chrono::steady_clock::now();
  // Walks the keys in turn; with 13 entries each is asked for 20 times.
  for (int i = 0; i < 260; ++i) (void)cache.get(eintraege[static_cast<std::size_t>(i) % eintraege.size()].key);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::cout << fmt::format("260 Abrufe aus dem Zwischenspeicher: {:.1f} ms\n", ms) << std::flush;

  tk::nach(std::chrono::milliseconds(5000), [] { (void)tk::versuchen({"destroy", "."}); });
  tk::hauptschleife();
  // The rows' shares go before Tk is shut down, while images can still be deleted through it.
  gezeigt.clear();
  tk::beenden();
  std::cout << "Fenster sauber geschlossen.\n";
  return 0;
}

}  // namespace qv::sprite_cache
