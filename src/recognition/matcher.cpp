/*
 * Finds which item sprite lies in each shop field of a screenshot by masked correlation against
 * templates made from the sprite PNGs. The constructor reads the item list, prepares a fine
 * template and, if set, a shrunken grey one per sprite, and indexes them by pack. A call to
 * match_slots cuts out the fields and shrinks them to the sprites' scale. Each then runs through
 * feld_beginnen, an optional coarse ranking that keeps the best top_k, and the fine scoring,
 * before abschliessen and slot_result turn the scores into a result. This order is fixed, because
 * each stage reads what the one before left in Feldarbeit. Templates stay unchanged after
 * construction, so threads share them through raw pointers.
 */
#include "recognition/matcher.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <sstream>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "foundation/faeden.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pywerte.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/flaechenmittel.hpp"
#include "recognition/maskenkorrelation.hpp"
#include "recognition/referenzlayout.hpp"

namespace qv::matcher {

namespace fs = std::filesystem;
namespace mk = maskenkorrelation;
using Json = json_io::Json;

// ---- The pool ----

// Threads that run the jobs of one call, the caller taking jobs with them. Closing
// never waits and never takes a thread away from a job it runs: the threads share
// the queue with the pool object, finish what was handed to them and end; a job
// offered after closing runs on the caller instead.
class Arbeiterpool {
 public:
  // Each thread keeps its own reference to the Kern, so the queue and its mutex outlive the pool
  // object for as long as a thread still uses them.
  explicit Arbeiterpool(int threads) : kern_(std::make_shared<Kern>()) {
    for (int i = 0; i < threads; ++i)
      faeden_.emplace_back(fmt::format("quarn-matcher-{}", i + 1), [k = kern_](std::stop_token) { arbeiten(*k); });
  }
  ~Arbeiterpool() { schliessen(); }

  int groesse() const { return static_cast<int>(faeden_.size()); }

  // The flag changes under the mutex; otherwise a thread could test its wait condition just before
  // the change, miss the notification and sleep on.
  void schliessen() {
    {
      std::lock_guard l(kern_->mutex);
      kern_->zu = true;
    }
    kern_->cv.notify_all();
  }

  // Runs every job and returns when all have run; the first exception is rethrown.
  void ausfuehren(std::vector<std::function<void()>>& jobs) {
    // Lives on the caller's stack and is reached by reference from the queued jobs. That holds
    // because ausfuehren does not return before offen is 0.
    struct Stand {
      std::mutex mutex;
      std::condition_variable cv;
      std::size_t offen = 0;
      std::exception_ptr fehler;
    } stand;
    // The full count is set before the first job is queued; counting up while queueing could reach
    // 0 early and release the caller too soon.
    stand.offen = jobs.size();
    // Catches whatever the job throws, so that an exception neither ends a worker thread nor
    // leaves offen above 0, which would block the caller forever.
    const auto einzeln = [&stand](std::function<void()>& job) {
      std::exception_ptr fehler;
      try {
        job();
      } catch (...) {
        fehler = std::current_exception();
      }
      std::lock_guard l(stand.mutex);
      if (fehler && !stand.fehler) stand.fehler = fehler;
      // Notifies while still holding the mutex: the caller cannot wake, return and destroy stand
      // until the lock is released.
      if (--stand.offen == 0) stand.cv.notify_all();
    };
    // The lock is taken anew for each job, so the pool may close halfway through. Jobs queued by
    // then are still run, and the rest run right here.
    for (auto& job : jobs) {
      bool angenommen = false;
      {
        std::lock_guard l(kern_->mutex);
        if (!kern_->zu) {
          // Holds references to the job and to einzeln, so the caller's vector must not change
          // before ausfuehren returns.
          kern_->schlange.emplace_back([&einzeln, &job] { einzeln(job); });
          angenommen = true;
        }
      }
      if (angenommen) kern_->cv.notify_one();
      else einzeln(job);
    }
    // The caller does not idle meanwhile: it takes jobs from the queue too.
    for (;;) {
      std::function<void()> job;
      {
        std::lock_guard l(kern_->mutex);
        // The queue is shared by all calls that use this pool, so the job taken here may belong to
        // another one. Its exception then lands in that call's Stand, not in this one.
        if (kern_->schlange.empty()) break;
        job = std::move(kern_->schlange.front());
        kern_->schlange.pop_front();
      }
      job();
    }
    // An empty queue does not mean finished work: threads may still be running jobs of this call.
    std::unique_lock l(stand.mutex);
    stand.cv.wait(l, [&] { return stand.offen == 0; });
    if (stand.fehler) std::rethrow_exception(stand.fehler);
  }

 private:
  struct Kern {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> schlange;
    bool zu = false;
  };

  // Loop of one thread. After closing it keeps taking jobs until the queue is empty, so a job that
  // was accepted is not lost.
  static void arbeiten(Kern& k) {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock l(k.mutex);
        k.cv.wait(l, [&] { return k.zu || !k.schlange.empty(); });
        // The wait ends with an empty queue just when zu is set, so this is the way out after
        // closing.
        if (k.schlange.empty()) return;
        job = std::move(k.schlange.front());
        k.schlange.pop_front();
      }
      job();
    }
  }

  std::shared_ptr<Kern> kern_;
  std::vector<faeden::Faden> faeden_;
};

// ---- Prepared sprites ----

struct Vorlagenpaar {
  // A sprite with its fine template and, if coarse_shrink is above 1, its coarse one. The
  // pack_tokens are in lower case, as packs_aufloesen looks them up.
  std::string sprite;
  Item item;
  std::set<std::string> pack_tokens;
  mk::Vorlage fein;
  std::optional<mk::Vorlage> grob;
};

namespace {

using helfer::ganz;

// Looks for two dots anywhere, so a harmless name such as "a..b" is refused as well and its sprite
// ends up in skipped_.
bool sicherer_spritename(const std::string& s) {
  return !s.empty() && s.find('/') == std::string::npos && s.find('\\') == std::string::npos &&
         s.find("..") == std::string::npos;
}

// Blurs in place. kern must be 0 (no blur) or odd, as GaussianBlur demands; ungerade delivers just
// such values. The sigma of 0 lets OpenCV derive it from the kernel size.
void weichzeichnen(cv::Mat& bild, int kern) {
  if (kern > 0) cv::GaussianBlur(bild, bild, {kern, kern}, 0);
}

// The side of the spectra prepared for fields of the usual size (the shop's crop
// shrunk by the sprite scale; tower cells are smaller), so that they fit. A power of
// two: OpenCV's transform of 128 takes little more than half the time of 125.
int spektrumseite(double feld) {
  // Doubles from 16 until the field fits: 100 gives 128, 128 stays 128, and 10 gives 16.
  int seite = 16;
  while (seite < ganz(feld)) seite *= 2;
  return seite;
}

// Gives nullopt for a file that cannot be used: unreadable, without alpha, not 8 bits deep or with
// fewer than 200 visible pixels. A cv::Exception, for instance for too large a mask, passes
// through to the constructor. The item stays null here and is filled in there.
std::optional<Vorlagenpaar> vorbereiten(const fs::path& datei, const Einstellungen& e, int blur, int blur_grob,
                                        int fein_seite, int grob_seite) {
  const cv::Mat bild = bildcodec::lesen(datei.string(), cv::IMREAD_UNCHANGED);
  if (bild.empty() || bild.channels() < 4 || bild.depth() != CV_8U) return std::nullopt;
  std::vector<cv::Mat> kanaele;
  cv::split(bild, kanaele);
  const cv::Mat& alpha = kanaele[3];
  const cv::Mat sichtbar = alpha > 10;
  if (cv::countNonZero(sichtbar) < 200) return std::nullopt;
  // Transparent borders are cut off, so template sizes and the positions found refer to this frame
  // and not to the whole PNG.
  const cv::Rect rahmen = cv::boundingRect(sichtbar);
  cv::Mat bgr;
  cv::merge(std::vector<cv::Mat>{kanaele[0](rahmen), kanaele[1](rahmen), kanaele[2](rahmen)}, bgr);
  // Semi-transparent glow is animated in the game and never matches the still
  // sprite: only the solid core takes part.
  const cv::Mat kern = alpha(rahmen) >= referenzlayout::KERN_ALPHA;

  // A copy, because the coarse template below starts from the unblurred colours and gets its own,
  // smaller blur.
  cv::Mat fein = bgr.clone();
  weichzeichnen(fein, blur);
  Vorlagenpaar p{.sprite = datei.stem().string(), .item = nullptr, .pack_tokens = {}, .fein = mk::Vorlage(fein, kern, fein_seite),
                 .grob = std::nullopt};
  if (e.coarse_shrink > 1.0) {
    // At least 8 pixels per side, the same floor as verkleinert uses for the field: a width of 10
    // with a shrink of 2 would give 5 and becomes 8.
    const cv::Size klein_groesse(std::max(8, ganz(rahmen.width / e.coarse_shrink)),
                                 std::max(8, ganz(rahmen.height / e.coarse_shrink)));
    cv::Mat grob, grau, maske;
    cv::resize(bgr, grob, klein_groesse, 0, 0, cv::INTER_AREA);
    cv::cvtColor(grob, grau, cv::COLOR_BGR2GRAY);
    weichzeichnen(grau, blur_grob);
    // Averaging the 0/255 mask gives each small pixel the share of core it covers; the threshold
    // of 127 keeps those that are at least about half core.
    cv::resize(kern, maske, klein_groesse, 0, 0, cv::INTER_AREA);
    p.grob.emplace(grau, maske > 127, grob_seite);
  }
  return p;
}

// Window of the template search: centred in the image, margin on every side.
cv::Rect suchfenster(const cv::Size& bild, int tw, int th, int rand) {
  // One axis, as the range [a, b). With 100 pixels, a template of 40 and a margin of 10, a is 30 -
  // 10 = 20 and b is 20 + 40 + 20 = 80, which leaves 21 positions. With 50 pixels both ends are
  // cut to the image: 0 to 50.
  const auto achse = [rand](int gesamt, int t) {
    int a = std::max(0, capture::floor_div(gesamt - t, 2) - rand);
    int b = std::min(gesamt, a + t + 2 * rand);
    // Reached when the template is larger than the image or the margin is negative; the whole axis
    // is searched then.
    if (b - a < t) a = 0, b = gesamt;
    return std::pair{a, b};
  };
  const auto [x0, x1] = achse(bild.width, tw);
  const auto [y0, y1] = achse(bild.height, th);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Turns a template that does not fit, or an OpenCV error, into the default score of -1. One
// failing template thus ranks last instead of ending the whole call.
mk::Treffer bewerten(const mk::Vorlage& v, const mk::Bild& b, int rand) {
  if (v.breite() > b.breite() || v.hoehe() > b.hoehe()) return {};
  try {
    return mk::bewerten(v, b, suchfenster({b.breite(), b.hoehe()}, v.breite(), v.hoehe(), rand));
  } catch (const cv::Exception&) {
    return {};
  }
}

cv::Mat verkleinert(const cv::Mat& bild, double faktor) {
  cv::Mat aus;
  flaechenmittel::verkleinern(bild, {std::max(8, ganz(bild.cols / faktor)), std::max(8, ganz(bild.rows / faktor))},
                              aus);
  return aus;
}

Json kasten_json(const Kasten& k) { return Json::array({k[0], k[1], k[2], k[3]}); }

}  // namespace

// Keys must be in lower case, because packs_aufloesen lowers a name before looking it up here. The
// values may keep their capitals, since they are lowered again before the search in nach_pack_.
const std::map<std::string, std::string>& pack_aliases() {
  static const std::map<std::string, std::string> tabelle = {
      {"neutral", "Neutral"}, {"elfen", "Elven"},    {"elfisch", "Elven"},    {"elven", "Elven"},
      {"mond", "Moon"},       {"moon", "Moon"},      {"dunkelheit", "Dark"},  {"dunkel", "Dark"},
      {"dark", "Dark"},       {"drache", "Dragon"},  {"drachen", "Dragon"},   {"dragon", "Dragon"},
      {"arkan", "Arcane"},    {"arkane", "Arcane"},  {"arcane", "Arcane"},    {"frost", "Frost"},
      {"sturm", "Storm"},     {"storm", "Storm"},    {"heilig", "Holy"},      {"heilige", "Holy"},
      {"holy", "Holy"},       {"hexe", "Witch"},     {"hexen", "Witch"},      {"witch", "Witch"},
      {"goblin", "Goblin"},   {"goblins", "Goblin"}, {"kristall", "Crystal"}, {"crystal", "Crystal"},
      {"flamme", "Flame"},    {"flammen", "Flame"},  {"flame", "Flame"},      {"alle", "All"},
      {"all", "All"}};
  return tabelle;
}

// Kernel size for weichzeichnen: below 3 it is 0, which means no blur, and an even number goes up
// by one, so 4 becomes 5.
int ungerade(double wert) {
  int k = ganz(wert);
  if (k < 3) return 0;
  if (k % 2 == 0) ++k;
  return k;
}

// Writes every key even when there is no match, with null for a missing item or position, so
// readers can rely on the same set of keys.
void to_json(Json& j, const SlotResult& r) {
  j = Json::object();
  j["slot_index"] = r.slot_index;
  j["sprite"] = helfer::als_json(r.sprite);
  j["item"] = r.item ? r.item->roh : Json(nullptr);
  j["score"] = r.score;
  j["position"] = r.position ? kasten_json(*r.position) : Json(nullptr);
  j["matched"] = r.matched;
  j["best_sprite"] = helfer::als_json(r.best_sprite);
  Json kandidaten = Json::array();
  for (const auto& [s, name] : r.candidates) kandidaten.push_back(Json::array({s, name}));
  j["candidates"] = kandidaten;
  j["slot_rect"] = kasten_json(r.slot_rect);
}

// Cuts the field to the image. With a width of 100 in an image of 1920, a centre at x = 1900 gives
// x = 1850 and a width of 70. At the left edge the field moves instead: a centre at 10 gives x = 0
// with the full 100. The image must not be empty, or the clamp bounds would cross.
Kasten feld_rechteck(const Punkt& zentrum, std::pair<int, int> slot_size, std::pair<int, int> bild) {
  const auto [sw, sh] = slot_size;
  const auto [bw, bh] = bild;
  const int x = std::clamp(zentrum.first - capture::floor_div(sw, 2), 0, bw - 1);
  const int y = std::clamp(zentrum.second - capture::floor_div(sh, 2), 0, bh - 1);
  return {x, y, std::max(0, std::min(bw, x + sw) - x), std::max(0, std::min(bh, y + sh) - y)};
}

// ---- Construction ----

ItemMatcher::ItemMatcher(fs::path data_dir, Einstellungen e) : e_(e) {
  // Divided by the scale because the blur is applied to fields already shrunk to the sprites'
  // scale. A scale given with a single call does not change it, since the templates were blurred
  // with this kernel too.
  blur_ = ungerade(e_.blur / e_.scale);
  blur_grob_ = ungerade(blur_ / std::max(1.0, e_.coarse_shrink));
  // OpenCV's thread count is a setting of the whole process, so this also affects OpenCV work
  // outside the matcher.
  if (e_.cv_threads) cv::setNumThreads(*e_.cv_threads);
  fein_seite_ = spektrumseite(referenzlayout::SLOT_SIZE.first / e_.scale);
  grob_seite_ = spektrumseite(referenzlayout::SLOT_SIZE.first / e_.scale / std::max(1.0, e_.coarse_shrink));

  const fs::path items_pfad = data_dir / itemliste::DATEINAME;
  std::error_code ec;
  if (!fs::exists(items_pfad, ec)) throw MatcherFehler("items.json nicht gefunden: " + items_pfad.string());
  const auto roh = json_io::lesen(items_pfad);
  if (!roh) throw MatcherFehler("items.json nicht lesbar: " + items_pfad.string());
  auto liste = itemliste::aus_json_liste(*roh, false);
  if (!liste) throw MatcherFehler(liste.error().text + ": " + items_pfad.string());
  items_ = std::move(*liste);
  // Entries without a sprite are left out; if several entries name the same sprite, the last one
  // wins.
  for (const auto& eintrag : items_.eintraege())
    if (!eintrag.sprite.empty()) nach_sprite_[eintrag.sprite] = std::make_shared<const itemliste::ItemDatensatz>(eintrag);

  const fs::path sprite_dir = data_dir / "sprites";
  if (!fs::is_directory(sprite_dir, ec)) throw MatcherFehler("Sprite-Ordner nicht gefunden: " + sprite_dir.string());

  // The order of this loop becomes the order of templates_ and, through the stable sorts, decides
  // between templates of equal score.
  for (const auto& [sprite, item] : nach_sprite_) {
    // Such a sprite gets no template but stays in nach_sprite_, so item_for_sprite still finds it.
    if (std::find(NICHT_ALS_VORLAGE.begin(), NICHT_ALS_VORLAGE.end(), sprite) != NICHT_ALS_VORLAGE.end()) {
      ausgeschlossen_.push_back(sprite);
      continue;
    }
    // A name from the item list must not reach a file outside the sprite folder.
    const fs::path datei = sprite_dir / (sprite + ".png");
    std::optional<Vorlagenpaar> paar;
    if (sicherer_spritename(sprite) && fs::is_regular_file(datei, ec)) {
      try {
        paar = vorbereiten(datei, e_, blur_, blur_grob_, fein_seite_, grob_seite_);
      } catch (const cv::Exception&) {
        // A core too large for exact sums; no shipped sprite comes near it.
      }
    }
    if (!paar) {
      skipped_.push_back(sprite);
      continue;
    }
    // Replaces the file stem set by vorbereiten with the key of nach_sprite_, which slot_result
    // needs later to find the item.
    paar->sprite = sprite;
    paar->item = item;
    for (const auto& teil : itemliste::packs_teilen(item->pack)) paar->pack_tokens.insert(helfer::klein_ascii(teil));
    // Held by pointer so that the address stays the same while the vector grows: nach_pack_ and
    // the candidate lists keep raw pointers to these objects.
    templates_.push_back(std::make_unique<Vorlagenpaar>(std::move(*paar)));
  }
  if (templates_.empty()) throw MatcherFehler("Keine brauchbaren Sprites in " + sprite_dir.string());
  // An item in several packs appears under each of its tokens; packs_aufloesen removes the
  // duplicates when a filter names more than one of them.
  for (const auto& t : templates_)
    for (const auto& token : t->pack_tokens) nach_pack_[token].push_back(t.get());
  if (e_.workers > 1) pool_ = std::make_shared<Arbeiterpool>(e_.workers);
}

ItemMatcher::~ItemMatcher() { close(); }

// May be called more than once. A match under way holds its own reference to the pool and
// finishes, running what the closed pool refuses on its own thread. Later calls get no pool and
// match without threads.
void ItemMatcher::close() {
  std::lock_guard l(pool_lock_);
  if (pool_) pool_->schliessen();
  pool_.reset();
}

int ItemMatcher::pool_threads() const {
  std::lock_guard l(pool_lock_);
  return pool_ ? pool_->groesse() : 0;
}

std::size_t ItemMatcher::template_count() const { return templates_.size(); }

std::vector<std::string> ItemMatcher::template_names() const {
  std::vector<std::string> namen;
  for (const auto& t : templates_) namen.push_back(t->sprite);
  return namen;
}

// Null for an unknown sprite.
Item ItemMatcher::item_for_sprite(const std::string& sprite) const {
  const auto it = nach_sprite_.find(sprite);
  return it == nach_sprite_.end() ? nullptr : it->second;
}

std::string ItemMatcher::label(const SlotResult& r) {
  if (!r.item) return "-";
  if (!r.item->name_de.empty()) return r.item->name_de;
  if (!r.item->name.empty()) return r.item->name;
  if (r.sprite && !r.sprite->empty()) return *r.sprite;
  return "-";
}

std::string ItemMatcher::text() const {
  return fmt::format("ItemMatcher({} Vorlagen, scale={}, threshold={})", templates_.size(), pywerte::repr(e_.scale),
                     pywerte::repr(e_.threshold));
}

std::ostream& operator<<(std::ostream& o, const ItemMatcher& m) { return o << m.text(); }

// ---- Matching ----

std::shared_ptr<Arbeiterpool> ItemMatcher::pool_for(std::size_t jobs) {
  std::lock_guard l(pool_lock_);
  // Without a pool the caller runs all jobs itself.
  if (!pool_ || jobs == 0) return nullptr;
  if (static_cast<int>(jobs) > pool_->groesse()) {
    // Never shrinks: idle threads cost nothing, while a pool smaller than the shop
    // makes the extra fields wait and rebuilding at every shop change costs thread starts.
    auto neu = std::make_shared<Arbeiterpool>(std::min(static_cast<int>(jobs), MAX_WORKERS));
    // The new pool already exists at this point, so a failure to start its threads leaves the old
    // one in use. Calls still holding the old pool finish with it.
    pool_->schliessen();
    pool_ = std::move(neu);
  }
  return pool_;
}

// Maps pack names to templates, each listed once: "Mond" becomes "mond", the alias gives "Moon",
// and "moon" is the key in nach_pack_. Unknown and blank names are skipped. If nothing is left the
// result is nullopt, which match_slots takes as no filter, not as no candidates.
std::optional<ItemMatcher::Kandidaten> ItemMatcher::packs_aufloesen(const Packnamen& namen) const {
  Kandidaten aus;
  std::set<const Vorlagenpaar*> schon;
  for (const auto& roh : namen) {
    std::string name = helfer::klein_ascii(helfer::getrimmt(roh));
    if (name.empty()) continue;
    if (const auto it = pack_aliases().find(name); it != pack_aliases().end()) name = helfer::klein_ascii(it->second);
    const auto treffer = nach_pack_.find(name);
    if (treffer == nach_pack_.end()) continue;
    for (const auto* t : treffer->second)
      if (schon.insert(t).second) aus.push_back(t);
  }
  if (aus.empty()) return std::nullopt;
  return aus;
}

std::vector<std::optional<ItemMatcher::Kandidaten>> ItemMatcher::kandidaten_je_feld(const Packfilter& f,
                                                                                    std::size_t felder) const {
  // Starts with nullopt for every field, which means all templates; a field without its own filter
  // stays that way.
  std::vector<std::optional<Kandidaten>> aus(felder);
  if (const auto* alle = std::get_if<Packnamen>(&f)) {
    const auto k = packs_aufloesen(*alle);
    for (auto& a : aus) a = k;
  } else if (const auto* je = std::get_if<std::vector<std::optional<Packnamen>>>(&f)) {
    // A per-field filter of another length than the fields filters nothing.
    if (je->size() == felder)
      for (std::size_t i = 0; i < felder; ++i)
        if ((*je)[i]) aus[i] = packs_aufloesen(*(*je)[i]);
  }
  return aus;
}

// One field's state between the steps. Each stage writes a template's score at the
// template's place in the field's list, so the outcome is the same however the
// templates were shared out among threads.
struct ItemMatcher::Feldarbeit {
  cv::Mat feld;  // blurred
  Kandidaten kandidaten;
  bool grob_stufe = false;
  std::optional<mk::Bild> grob;
  std::optional<mk::Bild> fein;
  std::vector<double> grob_werte;          // per candidate
  std::vector<mk::Treffer> fein_treffer;   // per candidate left after the coarse stage
};

// Works on a copy because the blur is done in place.
void ItemMatcher::feld_beginnen(Feldarbeit& f, const cv::Mat& feld_roh, const Kandidaten& kandidaten) const {
  f.feld = feld_roh.clone();
  weichzeichnen(f.feld, blur_);
  f.kandidaten = kandidaten;
  // With top_k candidates or fewer the coarse ranking could drop none and would just cost time.
  // Looking at the first candidate is enough, since one setting decides for all templates whether
  // grob exists.
  f.grob_stufe = e_.coarse_shrink > 1.0 && static_cast<int>(kandidaten.size()) > e_.top_k && kandidaten.front()->grob;
  if (!f.grob_stufe) return;
  cv::Mat grau;
  // Grey like the coarse templates; with differing channel counts each score would be -1.
  cv::cvtColor(verkleinert(f.feld, e_.coarse_shrink), grau, cv::COLOR_BGR2GRAY);
  f.grob.emplace(grau, grob_seite_);
  // Sized before the scoring starts, so that threads write to separate elements and the vector
  // does not move under them.
  f.grob_werte.assign(kandidaten.size(), 0.0);
}

// Scores the candidates [von, bis). Ranges that do not overlap may run at the same time, because
// the template and image are just read and each score has its own place.
void ItemMatcher::grob_teil(Feldarbeit& f, std::size_t von, std::size_t bis) const {
  const int rand = std::max(4, ganz(e_.coarse_margin));
  for (std::size_t i = von; i < bis; ++i) {
    const Vorlagenpaar* t = f.kandidaten[i];
    // A template without a coarse version gets 1.0, the top of the scale, so it goes on to the
    // fine stage instead of being dropped unseen.
    f.grob_werte[i] = t->grob ? bewerten(*t->grob, *f.grob, rand).score : 1.0;
  }
}

// Must run after all grob_teil ranges and before any fein_teil: it replaces the candidate list and
// sizes fein_treffer to match it. Without a coarse stage all candidates stay.
void ItemMatcher::grob_waehlen(Feldarbeit& f) const {
  if (f.grob_stufe) {
    std::vector<std::pair<double, const Vorlagenpaar*>> bewertet;
    bewertet.reserve(f.kandidaten.size());
    for (std::size_t i = 0; i < f.kandidaten.size(); ++i) bewertet.emplace_back(f.grob_werte[i], f.kandidaten[i]);
    std::stable_sort(bewertet.begin(), bewertet.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Can do no more than shorten the list, because grob_stufe is set just for lists longer than
    // top_k.
    bewertet.resize(static_cast<std::size_t>(e_.top_k));
    f.kandidaten.clear();
    for (const auto& [s, t] : bewertet) f.kandidaten.push_back(t);
  }
  f.fein_treffer.assign(f.kandidaten.size(), mk::Treffer{});
}

// Needs nothing but the blurred field, so it can run beside the coarse scoring of the same field.
void ItemMatcher::fein_bild(Feldarbeit& f) const { f.fein.emplace(f.feld, fein_seite_); }

// Fine scores for [von, bis); f.fein must have been made by fein_bild before.
void ItemMatcher::fein_teil(Feldarbeit& f, std::size_t von, std::size_t bis) const {
  for (std::size_t i = von; i < bis; ++i) f.fein_treffer[i] = bewerten(f.kandidaten[i]->fein, *f.fein, e_.search_margin);
}

Feldausgang ItemMatcher::abschliessen(const Feldarbeit& f) const {
  Feldausgang a;
  for (std::size_t i = 0; i < f.kandidaten.size(); ++i) {
    const Vorlagenpaar* t = f.kandidaten[i];
    const mk::Treffer& tr = f.fein_treffer[i];
    a.candidates.emplace_back(tr.score, t->sprite);
    // The strict comparison lets the earlier of two equal candidates win, and the stable sort
    // below keeps the same one in front, so best agrees with the head of the list.
    if (tr.score > a.score) {
      a.score = tr.score;
      a.best = t->sprite;
      // In pixels of the shrunken field; slot_result converts it to the screen.
      a.box = cv::Rect(tr.x, tr.y, t->fein.breite(), t->fein.hoehe());
    }
  }
  std::stable_sort(a.candidates.begin(), a.candidates.end(),
                   [](const auto& x, const auto& y) { return x.first > y.first; });
  return a;
}

// All stages of one field on one thread, in the same order as the split path in match_slots and
// with the same outcome.
Feldausgang ItemMatcher::match_one(const cv::Mat& feld_roh, const Kandidaten& kandidaten) const {
  Feldarbeit f;
  feld_beginnen(f, feld_roh, kandidaten);
  if (f.grob_stufe) grob_teil(f, 0, f.kandidaten.size());
  grob_waehlen(f);
  fein_bild(f);
  fein_teil(f, 0, f.kandidaten.size());
  return abschliessen(f);
}

SlotResult ItemMatcher::slot_result(int slot_index, const Feldausgang& a, const Kasten& slot_rect, double fx, double fy,
                                    int top_n) const {
  SlotResult r;
  r.slot_index = slot_index;
  r.slot_rect = slot_rect;
  // Compares the unrounded score: with a threshold of 0.85, a score of 0.84996 is reported as 0.85
  // and is still no match.
  r.matched = a.best.has_value() && a.score >= e_.threshold;
  r.score = a.score < 0 ? 0.0 : pywerte::runden(a.score, 4);
  // Set below the threshold too, so a caller can see the nearest sprite although sprite and item
  // stay empty.
  r.best_sprite = a.best;
  if (r.matched) {
    r.sprite = a.best;
    r.item = item_for_sprite(*a.best);
    if (a.box)
      r.position = Kasten{slot_rect[0] + ganz(a.box->x * fx), slot_rect[1] + ganz(a.box->y * fy),
                          ganz(a.box->width * fx), ganz(a.box->height * fy)};
  }
  // A negative top_n counts as 0. Unlike r.score, the scores listed here keep their sign, so a
  // template that did not fit shows -1.
  const std::size_t n = std::min(a.candidates.size(), static_cast<std::size_t>(std::max(0, top_n)));
  for (std::size_t i = 0; i < n; ++i)
    r.candidates.emplace_back(pywerte::runden(a.candidates[i].first, 4), a.candidates[i].second);
  return r;
}

SlotResults ItemMatcher::match_slots(const cv::Mat& screen_bgr, const Aufruf& aufruf) {
  if (screen_bgr.empty()) throw std::invalid_argument("screen_bgr ist leer");
  const auto start = std::chrono::steady_clock::now();
  std::vector<Punkt> zentren;
  if (aufruf.slot_centers) zentren = *aufruf.slot_centers;
  else zentren.assign(referenzlayout::SHOP_SLOT_CENTERS.begin(), referenzlayout::SHOP_SLOT_CENTERS.end());
  // A missing scale, or one that is not above 0, falls back to the configured one.
  const double skala = aufruf.scale && *aufruf.scale > 0 ? *aufruf.scale : e_.scale;
  const auto filter = kandidaten_je_feld(aufruf.pack_filter, zentren.size());
  Kandidaten alle;
  for (const auto& t : templates_) alle.push_back(t.get());

  struct Job {
    Kasten rect{};
    cv::Size klein;  // the field's size at the sprites' scale; empty: too small to match
    double fx = 1.0, fy = 1.0;
    const Kandidaten* kandidaten = nullptr;
    Feldausgang ausgang;
  };
  // Sized once and not resized afterwards, because aktiv and the queued work hold pointers to its
  // elements.
  std::vector<Job> jobs(zentren.size());
  const int bw = screen_bgr.cols, bh = screen_bgr.rows;
  for (std::size_t i = 0; i < zentren.size(); ++i) {
    Job& j = jobs[i];
    j.rect = feld_rechteck(zentren[i], aufruf.slot_size, {bw, bh});
    const auto [x, y, w, h] = j.rect;
    // Points into filter or alle, which both stay unchanged until the call ends.
    j.kandidaten = filter[i] ? &*filter[i] : &alle;
    // Leaves klein empty, so the field is not matched but still gets an entry in the result, which
    // keeps slot_index in step with the centres.
    if (w < 16 || h < 16) continue;
    j.klein = cv::Size(std::max(16, ganz(w / skala)), std::max(16, ganz(h / skala)));
    // Taken from the size really used, not from skala: a width of 20 at a scale of 2 gives 10, is
    // raised to 16, and fx is 1.25. Positions scaled back with skala would be off.
    j.fx = static_cast<double>(w) / j.klein.width;
    j.fy = static_cast<double>(h) / j.klein.height;
  }
  // The field at the sprites' scale, made by the job that matches it: sixteen
  // shrinkings one after the other would hold up the whole call.
  const auto feld_von = [&screen_bgr](const Job& j) {
    const auto [x, y, w, h] = j.rect;
    cv::Mat feld;
    flaechenmittel::verkleinern(screen_bgr(cv::Rect(x, y, w, h)), j.klein, feld);
    return feld;
  };

  std::vector<Job*> aktiv;
  for (Job& j : jobs)
    if (!j.klein.empty() && !j.kandidaten->empty()) aktiv.push_back(&j);
  // Sized by all fields, not just the active ones, so the pool does not depend on how many fields
  // have something to match.
  const auto pool = pool_for(jobs.size());
  if (pool && !aktiv.empty() && static_cast<int>(aktiv.size()) < pool->groesse()) {
    // Fewer fields than threads: every field's templates are shared out among the
    // threads, stage by stage, so that a single changed field uses every core.
    const std::size_t teile = (static_cast<std::size_t>(pool->groesse()) + aktiv.size() - 1) / aktiv.size();
    // Has its final size from the start, because the jobs of every stage refer to its elements.
    std::vector<Feldarbeit> felder(aktiv.size());
    std::vector<std::function<void()>> arbeit;
    // Runs one stage and returns when it is complete, so the next stage may read its results. A
    // single job skips the queue and runs on the caller.
    const auto ausfuehren = [&pool, &arbeit] {
      if (arbeit.size() == 1) arbeit.front()();
      else pool->ausfuehren(arbeit);
      arbeit.clear();
    };
    const auto aufteilen = [&arbeit, teile](std::size_t n, const std::function<void(std::size_t, std::size_t)>& teil) {
      // No more pieces than candidates. Ten candidates in four pieces give [0, 2), [2, 5), [5, 7)
      // and [7, 10): no gap, no overlap. With n = 0 the loop does not run, so nothing is divided
      // by 0.
      const std::size_t stuecke = std::min(teile, n);
      for (std::size_t s = 0; s < stuecke; ++s) arbeit.emplace_back([teil, von = n * s / stuecke, bis = n * (s + 1) / stuecke] { teil(von, bis); });
    };
    for (std::size_t i = 0; i < aktiv.size(); ++i)
      arbeit.emplace_back(
          [this, &f = felder[i], j = aktiv[i], &feld_von] { feld_beginnen(f, feld_von(*j), *j->kandidaten); });
    ausfuehren();
    // grob_stufe may be read here because the stage that sets it has finished.
    for (Feldarbeit& f : felder) {
      arbeit.emplace_back([this, &f] { fein_bild(f); });
      if (f.grob_stufe) aufteilen(f.kandidaten.size(), [this, &f](std::size_t von, std::size_t bis) { grob_teil(f, von, bis); });
    }
    ausfuehren();
    // The selection is a short sort and stays on the caller; the number of pieces depends on how
    // many candidates it leaves.
    for (Feldarbeit& f : felder) {
      grob_waehlen(f);
      aufteilen(f.kandidaten.size(), [this, &f](std::size_t von, std::size_t bis) { fein_teil(f, von, bis); });
    }
    ausfuehren();
    for (std::size_t i = 0; i < aktiv.size(); ++i) aktiv[i]->ausgang = abschliessen(felder[i]);
  } else {
    // Enough fields to occupy the threads, or no pool: each field is one job from shrinking to
    // result.
    std::vector<std::function<void()>> arbeit;
    for (Job* j : aktiv)
      arbeit.emplace_back([this, j, &feld_von] { j->ausgang = match_one(feld_von(*j), *j->kandidaten); });
    // With the pool, the remaining fields are still matched after one throws, and the exception
    // follows at the end; without it, the first exception stops the loop.
    if (pool) pool->ausfuehren(arbeit);
    else for (auto& a : arbeit) a();
  }

  // One result per centre in the order given, whatever order the jobs ended in. A field that was
  // not matched passes its untouched Feldausgang on.
  SlotResults aus;
  for (std::size_t i = 0; i < jobs.size(); ++i)
    aus.push_back(slot_result(static_cast<int>(i), jobs[i].ausgang, jobs[i].rect, jobs[i].fx, jobs[i].fy, aufruf.top_n));
  aus.duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  last_duration_ = aus.duration;
  return aus;
}

}  // namespace qv::matcher
