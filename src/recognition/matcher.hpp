#pragma once
// Which item each shop field shows: template matching of the field crops against
// the item sprites named in the item list. Every sprite is prepared once when the
// matcher is built; a call only crops, shrinks and matches. The caller decides the
// fields: the recognition cycle passes the found shop fields, the tower readers
// pass tower cells.
//
// Matching one field takes two stages: a coarse grey pass at half resolution over
// all candidate templates keeps the best few, and a masked colour correlation in a
// small window around the field centre decides among them. Fields run in parallel
// on the matcher's own pool of threads.
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <opencv2/core.hpp>

#include "foundation/itemliste.hpp"
#include "foundation/json_io.hpp"
#include "recognition/capture.hpp"
#include "recognition/referenzlayout.hpp"

namespace qv::matcher {

using capture::Kasten;
using capture::Punkt;
using Item = std::shared_ptr<const itemliste::ItemDatensatz>;

inline constexpr double MATCH_THRESHOLD = 0.55;
inline constexpr int MAX_WORKERS = 16;
inline constexpr int MATCH_BLUR = 7;
// Shards are pickups, not items: never matched.
inline constexpr std::array<const char*, 4> NICHT_ALS_VORLAGE = {"spr_blueShard", "spr_greenShard", "spr_orangeShard",
                                                                 "spr_purpleShard"};
// Pack words of filters (German and English, lower case) to the English pack name.
const std::map<std::string, std::string>& pack_aliases();

// The odd blur kernel for a value: rounded half to even, 0 (no blur) below 3, an
// even result raised by one.
int ungerade(double wert);

// The image region a field is matched on: slot_size around the centre, its corner
// kept inside the image (width, height) and cut at the image's edges.
Kasten feld_rechteck(const Punkt& zentrum, std::pair<int, int> slot_size, std::pair<int, int> bild);

// A construction error: no item list, no sprite folder, no usable sprite.
struct MatcherFehler : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The outcome of one field.
struct SlotResult {
  int slot_index = 0;
  std::optional<std::string> sprite;  // set only when matched
  Item item;                          // set only when matched
  double score = 0.0;                 // rounded to 4 decimals; 0.0 when the best was negative
  std::optional<Kasten> position;     // matched sprite in image coordinates
  bool matched = false;
  std::optional<std::string> best_sprite;  // best candidate even below the threshold
  std::vector<std::pair<double, std::string>> candidates;  // colour stage, best first
  Kasten slot_rect{};                                      // the evaluated image region
};
void to_json(json_io::Json& j, const SlotResult& r);

// A list of field results with the duration of the call that made it.
template <class R>
struct Zeitliste : std::vector<R> {
  double duration = 0.0;  // seconds
  double duration_ms() const { return duration * 1000.0; }
  std::vector<const R*> hits() const {
    std::vector<const R*> aus;
    for (const R& r : *this)
      if (r.item) aus.push_back(&r);
    return aus;
  }
  // Per field the recognised item's slug, or nothing: the form the rating engine takes.
  std::vector<std::optional<std::string>> slugs() const {
    std::vector<std::optional<std::string>> aus;
    for (const R& r : *this) aus.push_back(r.item ? std::optional(r.item->slug) : std::nullopt);
    return aus;
  }
};
using SlotResults = Zeitliste<SlotResult>;

// One list of pack names for every field, or one entry per field (nothing: all templates).
using Packnamen = std::vector<std::string>;
using Packfilter = std::variant<std::monostate, Packnamen, std::vector<std::optional<Packnamen>>>;

struct Einstellungen {
  double scale = referenzlayout::SPRITE_SCALE;
  double threshold = MATCH_THRESHOLD;
  double coarse_shrink = 2.0;  // 1.0 switches the coarse stage off
  int top_k = 16;
  int search_margin = 20;
  double coarse_margin = 22;
  int workers = 6;                // 0 or 1: serial
  std::optional<int> cv_threads = 1;  // nothing leaves OpenCV's thread setting alone
  int blur = MATCH_BLUR;
};

struct Aufruf {
  std::optional<std::vector<Punkt>> slot_centers;  // nothing: referenzlayout::SHOP_SLOT_CENTERS
  std::pair<int, int> slot_size = referenzlayout::SLOT_SIZE;
  Packfilter pack_filter;
  int top_n = 3;
  std::optional<double> scale;  // nothing or 0: the construction scale
};

class Arbeiterpool;
struct Vorlagenpaar;

// What the two stages found in one field, before it becomes a SlotResult.
struct Feldausgang {
  std::optional<std::string> best;  // sprite of the best template, if any scored above -1
  double score = -1.0;              // unrounded
  std::optional<cv::Rect> box;      // in the shrunk field
  std::vector<std::pair<double, std::string>> candidates;
};

class ItemMatcher {
 public:
  // Throws MatcherFehler with the message of the missing part.
  explicit ItemMatcher(std::filesystem::path data_dir, Einstellungen e = {});
  ~ItemMatcher();
  ItemMatcher(const ItemMatcher&) = delete;
  ItemMatcher& operator=(const ItemMatcher&) = delete;

  // Throws std::invalid_argument for an empty image; never for a field.
  SlotResults match_slots(const cv::Mat& screen_bgr, const Aufruf& aufruf = {});

  Item item_for_sprite(const std::string& sprite) const;
  // "-" without an item; else the German name, the English name, the sprite, "-".
  static std::string label(const SlotResult& r);
  // Shuts the pool down without waiting; later calls run serially.
  void close();

  // Builds the record of one field from its outcome; position is scaled back by the
  // shrink factors and moved by the crop's corner.
  SlotResult slot_result(int slot_index, const Feldausgang& a, const Kasten& slot_rect, double fx, double fy,
                         int top_n) const;

  std::string text() const;
  const std::vector<std::string>& skipped() const { return skipped_; }
  const std::vector<std::string>& ausgeschlossen() const { return ausgeschlossen_; }
  std::vector<std::string> template_names() const;
  std::size_t template_count() const;
  int blur() const { return blur_; }
  int coarse_blur() const { return blur_grob_; }
  double scale() const { return e_.scale; }
  double threshold() const { return e_.threshold; }
  int pool_threads() const;  // 0 without a pool
  double last_duration() const { return last_duration_; }
  const itemliste::Itemliste& items() const { return items_; }

  // The tower reader's mark that it hardened this matcher (see rovaz::use_core_masks).
  bool rovaz_core_masks = false;

 private:
  using Kandidaten = std::vector<const Vorlagenpaar*>;
  std::vector<std::optional<Kandidaten>> kandidaten_je_feld(const Packfilter& f, std::size_t felder) const;
  std::optional<Kandidaten> packs_aufloesen(const Packnamen& namen) const;
  // One field's work in steps that may run on different threads (see matcher.cpp).
  struct Feldarbeit;
  void feld_beginnen(Feldarbeit& f, const cv::Mat& feld_roh, const Kandidaten& kandidaten) const;
  void grob_teil(Feldarbeit& f, std::size_t von, std::size_t bis) const;
  void grob_waehlen(Feldarbeit& f) const;
  void fein_bild(Feldarbeit& f) const;
  void fein_teil(Feldarbeit& f, std::size_t von, std::size_t bis) const;
  Feldausgang abschliessen(const Feldarbeit& f) const;
  Feldausgang match_one(const cv::Mat& feld, const Kandidaten& kandidaten) const;
  std::shared_ptr<Arbeiterpool> pool_for(std::size_t jobs);

  Einstellungen e_;
  int blur_ = 0;
  int blur_grob_ = 0;
  int fein_seite_ = 0;
  int grob_seite_ = 0;
  itemliste::Itemliste items_;
  std::map<std::string, Item> nach_sprite_;
  std::vector<std::unique_ptr<Vorlagenpaar>> templates_;
  std::vector<std::string> skipped_;
  std::vector<std::string> ausgeschlossen_;
  std::map<std::string, Kandidaten> nach_pack_;
  mutable std::mutex pool_lock_;
  std::shared_ptr<Arbeiterpool> pool_;
  double last_duration_ = 0.0;
};

std::ostream& operator<<(std::ostream& o, const ItemMatcher& m);

}  // namespace qv::matcher
