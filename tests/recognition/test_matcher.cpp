// The item matcher on shops drawn with the shipped sample sprites.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include <opencv2/imgproc.hpp>

#include "foundation/faeden.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/matcher.hpp"
#include "support/testumgebung.hpp"
#include "synth/ladenszenen.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using matcher::Aufruf;
using matcher::ItemMatcher;

// Draws shops with known contents, runs the item matcher over them and compares sprites, scores,
// positions and candidates with what was drawn. The renderer's ground truth supplies the field
// centres, so the calls that use it do not depend on finding the shop first. Most tests share one
// matcher and one drawn frame, both built on first use; tests that change the pool, the threshold
// or the data folder build their own matcher. The later tests compare pooled with serial runs and
// close a matcher before and during a call.
fs::path daten() { return test::quellbaum() / "data"; }

// One matcher over the whole sample set for the tests that only read with it.
ItemMatcher& gemeinsamer_matcher() {
  // Built on the first call and kept until the program ends, so the sprites are prepared once. It
  // must not be closed or have its pool size asserted here, since every user shares that state.
  static ItemMatcher m(daten());
  return m;
}

std::vector<capture::Punkt> zentren_aus(const synth::Frame& f) {
  std::vector<capture::Punkt> z;
  for (const auto& p : f.wahrheit["shop"]["zentren"]) z.emplace_back(p[0].get<int>(), p[1].get<int>());
  return z;
}

TEST(Matcher, ErkenntJedesItemDerProbeInDreiFenstergroessen) {
  auto& m = gemeinsamer_matcher();
  std::vector<std::string> sprites;
  // Sprites without an item have no expected answer, and the matcher leaves spr_blueShard out of
  // its templates, so neither can be asked for.
  for (const auto& s : synth::item_sprites(daten()))
    if (m.item_for_sprite(s) && s != "spr_blueShard") sprites.push_back(s);
  // Guards against a nearly empty sample set, with which the loops below would pass without
  // testing much.
  ASSERT_GT(sprites.size(), 150u);
  const synth::Renderer r(daten() / "sprites");
  for (const auto& [w, h] : {std::pair{1280, 720}, {2560, 1440}, {3440, 1440}}) {
    // Every size sees every sprite once, in shops of nine fields.
    for (std::size_t ab = 0; ab < sprites.size(); ab += synth::LADEN_PLAETZE) {
      // The upper end is capped, so the last shop holds whatever is left: 200 sprites in steps of
      // nine would give 22 full shops and one of two.
      const std::vector<std::string> laden(sprites.begin() + static_cast<long>(ab),
                                           sprites.begin() + static_cast<long>(std::min(sprites.size(), ab + synth::LADEN_PLAETZE)));
      const auto f = r.zeichnen(synth::laden_szene(w, h, laden));
      Aufruf a;
      a.slot_centers = zentren_aus(f);
      // Field size and sprite scale both come from the frame of this window size; the matcher's
      // default scale would not fit all three windows.
      const auto rahmen = capture::bildrahmen(f.bild, w, h);
      a.slot_size = capture::slot_size_for(rahmen);
      a.scale = capture::sprite_scale_for(rahmen);
      const auto ergebnis = m.match_slots(f.bild, a);
      // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
      ASSERT_EQ(ergebnis.size(), laden.size());
      for (std::size_t i = 0; i < laden.size(); ++i) {
        const auto& e = ergebnis[i];
        EXPECT_TRUE(e.matched && e.sprite == laden[i])
            << w << "x" << h << " Feld " << i << ": " << laden[i] << " als " << e.best_sprite.value_or("-") << " "
            << e.score;
      }
    }
  }
}

// A field with one of the sample items, at the reference size.
struct Probe {
  synth::Frame frame;
  std::vector<capture::Punkt> zentren;
};
// The order of the sprites matters: tests pick fields by index, with 0 the chopper, 1 the elven
// shield and 2 the silver lance. The seven fields are also one more than the pool's starting size.
const Probe& probe() {
  static const Probe p = [] {
    const synth::Renderer r(daten() / "sprites");
    Probe x;
    x.frame = r.zeichnen(synth::laden_szene(3440, 1440, {"spr_chopper", "spr_elvenShield", "spr_silverLance",
                                                         "spr_sapphireAmulet", "spr_twilightsEdge", "spr_icyAxe", "spr_spyglass"}));
    x.zentren = zentren_aus(x.frame);
    return x;
  }();
  return p;
}

TEST(Matcher, SchwelleEntscheidetMitUngerundetemScore) {
  auto& m = gemeinsamer_matcher();
  // A field outcome made by hand, so the threshold rule can be tested without any image. 0.549
  // would become 0.55 if rounded to two places and would then wrongly pass.
  const matcher::Feldausgang knapp{.best = "spr_chopper", .score = 0.549, .box = cv::Rect(3, 4, 50, 60),
                                   .candidates = {{0.549, "spr_chopper"}}};
  const auto unter = m.slot_result(0, knapp, {100, 200, 230, 230}, 1.87, 1.87, 3);
  EXPECT_FALSE(unter.matched);
  EXPECT_FALSE(unter.sprite || unter.item || unter.position);
  // The best guess and its score survive a miss; only sprite, item and position are withheld.
  EXPECT_EQ(unter.best_sprite, "spr_chopper");
  EXPECT_DOUBLE_EQ(unter.score, 0.549);

  auto genau = knapp;
  // Exactly the default threshold, which counts as a match.
  genau.score = 0.55;
  const auto auf = m.slot_result(0, genau, {100, 200, 230, 230}, 1.87, 1.87, 3);
  EXPECT_TRUE(auf.matched);
  EXPECT_EQ(auf.item->slug, "chopper");
  // The box is scaled by 1.87 and moved by the field's corner: 100 + 3 * 1.87 = 105.61 gives 106,
  // 200 + 4 * 1.87 = 207.48 gives 207, and 50 x 60 becomes 94 x 112.
  EXPECT_EQ(auf.position, (capture::Kasten{106, 207, 94, 112}));

  // The same rule on a real field: a threshold just above its score leaves it unmatched.
  Aufruf a;
  a.slot_centers = std::vector{probe().zentren[0]};
  const double score = m.match_slots(probe().frame.bild, a)[0].score;
  ASSERT_GT(score, 0.8);
  // Two further matchers put their thresholds 0.0001 above and below the measured score, which
  // also requires them to reproduce that score closely.
  ItemMatcher streng(daten(), {.threshold = score + 0.0001, .workers = 0});
  const auto r = streng.match_slots(probe().frame.bild, a)[0];
  EXPECT_FALSE(r.matched);
  EXPECT_EQ(r.best_sprite, "spr_chopper");
  ItemMatcher milde(daten(), {.threshold = score - 0.0001, .workers = 0});
  EXPECT_TRUE(milde.match_slots(probe().frame.bild, a)[0].matched);
}

TEST(Matcher, ErgebnislisteUndSlugs) {
  auto& m = gemeinsamer_matcher();
  Aufruf a;
  // The middle centre lies where no item is drawn. It must keep its place in the list as an empty
  // entry, so results still line up with the centres passed in.
  a.slot_centers = std::vector{probe().zentren[0], capture::Punkt{100, 1300}, probe().zentren[1]};
  const auto r = m.match_slots(probe().frame.bild, a);
  EXPECT_EQ(r.slugs(), (std::vector<std::optional<std::string>>{"chopper", std::nullopt, "elven_shield"}));
  EXPECT_EQ(r.hits().size(), 2u);
  EXPECT_GT(r.duration, 0.0);
  EXPECT_EQ(m.last_duration(), r.duration);
  EXPECT_EQ(ItemMatcher::label(r[0]), "Hackbeil");
  EXPECT_EQ(ItemMatcher::label(r[1]), "-");
  EXPECT_EQ(r[0].candidates.size(), 3u);
  EXPECT_EQ(r[0].candidates[0].second, "spr_chopper");
  // The position is the visible part of the sprite as drawn.
  const auto& g = probe().frame.wahrheit["shop"]["sprite_pos"][0];
  // The drawn sprite rectangle with three pixels of tolerance on each side.
  const cv::Rect gezeichnet(g[0].get<int>() - 3, g[1].get<int>() - 3, g[2].get<int>() + 6, g[3].get<int>() + 6);
  const auto& p = *r[0].position;
  // Intersecting with the drawn rectangle leaves the box unchanged only if it lies wholly inside.
  // The area check after it stops a tiny box from passing.
  EXPECT_EQ(cv::Rect(p[0], p[1], p[2], p[3]) & gezeichnet, cv::Rect(p[0], p[1], p[2], p[3]));
  EXPECT_GT(p[2] * p[3], g[2].get<int>() * g[3].get<int>() / 4);

  // An empty list of centres means no fields and gives an empty result, whereas a call without
  // centres falls back to six default fields.
  a.slot_centers = std::vector<capture::Punkt>{};
  const auto leer = m.match_slots(probe().frame.bild, a);
  EXPECT_TRUE(leer.empty());
  EXPECT_GT(leer.duration, 0.0);
  EXPECT_EQ(m.match_slots(probe().frame.bild).size(), 6u);
  EXPECT_THROW(m.match_slots(cv::Mat()), std::invalid_argument);
}

TEST(Matcher, FlachesFeldUndFelderAmRand) {
  auto& m = gemeinsamer_matcher();
  const cv::Mat grau(1440, 3440, CV_8UC3, cv::Scalar(90, 90, 90));
  // A uniform image has no variation to correlate, so every score has to come out as exactly 0
  // rather than as the result of a division by zero.
  const auto flach = m.match_slots(grau);
  for (const auto& r : flach) {
    EXPECT_FALSE(r.matched);
    EXPECT_EQ(r.score, 0.0);
    for (const auto& [s, name] : r.candidates) EXPECT_EQ(s, 0.0) << name;
  }

  struct Fall {
    int cx;
    capture::Kasten rect;
    bool bewertet;
  };
  // Fields are 230 wide and clipped at the image edge: centre 3430 starts at 3430 - 115 = 3315 and
  // keeps 3440 - 3315 = 125 columns, which is still scored. Centre 3540 starts at 3425 and keeps
  // 15, too few, so it returns no candidates.
  for (const Fall& f : {Fall{3430, {3315, 600, 125, 230}, true}, Fall{3440 + 100, {3425, 600, 15, 230}, false}}) {
    Aufruf a;
    a.slot_centers = std::vector{capture::Punkt{f.cx, 715}};
    const auto r = m.match_slots(probe().frame.bild, a)[0];
    EXPECT_EQ(r.slot_rect, f.rect) << f.cx;
    EXPECT_EQ(!r.candidates.empty(), f.bewertet) << f.cx;
    if (!f.bewertet) {
      EXPECT_FALSE(r.best_sprite);
      EXPECT_EQ(r.score, 0.0);
      EXPECT_FALSE(r.matched);
    }
  }
}

TEST(Matcher, PackfilterWaehltDieKandidaten) {
  auto& m = gemeinsamer_matcher();
  // Looks up the pack through the item, so the sprite must be one the matcher knows; a missing
  // sprite becomes "-".
  const auto pack_von = [&](const std::optional<std::string>& sprite) {
    return sprite ? m.item_for_sprite(*sprite)->pack : std::string("-");
  };
  Aufruf a;
  a.slot_centers = std::vector{probe().zentren[0]};  // a Neutral chopper
  // More than the three candidates returned by default, so that a template from a wrong pack has
  // more chance to show up.
  a.top_n = 20;
  struct Fall {
    matcher::Packnamen namen;
    std::set<std::string> packs;  // the packs every candidate must come from; empty: any
  };
  // German names, capitals and surrounding spaces are accepted, and a single name also selects the
  // combined pack containing it. The combined name itself selects nothing, just like unknown or
  // empty names, and then all templates take part.
  for (const Fall& f : {Fall{{"Elfen"}, {"Elven"s}}, Fall{{" DRACHE "}, {"Dragon"s, "Frost and Dragon"s}},
                        Fall{{"Frost"}, {"Frost"s, "Frost and Dragon"s}}, Fall{{"Frost and Dragon"}, {}},
                        Fall{{"Quatsch"s, ""s}, {}}}) {
    a.pack_filter = f.namen;
    const auto r = m.match_slots(probe().frame.bild, a)[0];
    if (f.packs.empty()) {
      // Nothing selected: every template, so the chopper is found again.
      EXPECT_EQ(r.sprite, "spr_chopper") << f.namen[0];
      continue;
    }
    ASSERT_FALSE(r.candidates.empty());
    for (const auto& [s, sprite] : r.candidates) EXPECT_TRUE(f.packs.count(pack_von(sprite))) << f.namen[0] << " " << sprite;
  }
  // The loop above only shows that no foreign pack slips in; this shows that the combined pack
  // really does take part.
  bool kombiniert = false;
  a.pack_filter = matcher::Packnamen{"Drache"};
  const auto drache = m.match_slots(probe().frame.bild, a);
  for (const auto& [s, sprite] : drache[0].candidates)
    kombiniert |= pack_von(sprite) == "Frost and Dragon";
  EXPECT_TRUE(kombiniert);

  // Per field: the first field only Elven, the second unfiltered.
  a.slot_centers = std::vector{probe().zentren[0], probe().zentren[2]};
  // One entry per field, in the order of the centres; an empty entry leaves that field unfiltered.
  a.pack_filter = std::vector<std::optional<matcher::Packnamen>>{matcher::Packnamen{"Elfen"}, std::nullopt};
  const auto je = m.match_slots(probe().frame.bild, a);
  // Reads best_sprite because the chopper is not among the Elven templates and the field need not
  // reach the threshold.
  EXPECT_EQ(pack_von(je[0].best_sprite), "Elven");
  EXPECT_EQ(je[1].sprite, "spr_silverLance");
}

TEST(Matcher, VorbereitungKernelUndAusschluesse) {
  auto& m = gemeinsamer_matcher();
  EXPECT_EQ(m.blur(), 5);
  EXPECT_EQ(m.coarse_blur(), 0);
  // A matcher at scale 1.0 instead of the default 1.87 gets larger blur kernels, so both values
  // depend on the scale.
  const ItemMatcher eins(daten(), {.scale = 1.0, .workers = 0});
  EXPECT_EQ(eins.blur(), 7);
  EXPECT_EQ(eins.coarse_blur(), 5);
  EXPECT_EQ(m.ausgeschlossen(), std::vector<std::string>{"spr_blueShard"});
  const auto namen = m.template_names();
  EXPECT_TRUE(std::is_sorted(namen.begin(), namen.end()));
  EXPECT_EQ(std::count(namen.begin(), namen.end(), "spr_blueShard"), 0);
  EXPECT_EQ(m.text(), fmt::format("ItemMatcher({} Vorlagen, scale=1.87, threshold=0.55)", namen.size()));
}

// A small data folder: an item list and the sprites it names.
fs::path kleiner_datenordner(const std::vector<std::string>& sprites, bool mit_bildern = true) {
  const fs::path ordner = test::neuer_ordner("daten");
  json_io::Json liste = json_io::Json::array();
  for (std::size_t i = 0; i < sprites.size(); ++i)
    liste.push_back({{"slug", "item" + std::to_string(i)}, {"name", "Item"}, {"sprite", sprites[i]}, {"pack", "Neutral"}});
  test::schreiben(ordner / "items.json", json_io::text(liste, 2));
  fs::create_directories(ordner / "sprites");
  // Without pictures the sprite folder exists but stays empty, which is a different failure from a
  // missing folder.
  if (mit_bildern) {
    const cv::Mat bild = qv::bildcodec::lesen((daten() / "sprites" / "spr_chopper.png").string(), cv::IMREAD_UNCHANGED);
    // Every plain name gets the same chopper picture. Names with separators or two dots are
    // skipped here, so that nothing is written outside the folder; the test that needs such files
    // places them itself.
    for (const auto& s : sprites)
      if (s.find('/') == std::string::npos && s.find('\\') == std::string::npos && s.find("..") == std::string::npos)
        qv::bildcodec::schreiben((ordner / "sprites" / (s + ".png")).string(), bild);
  }
  return ordner;
}

TEST(Matcher, BaufehlerNennenWasFehlt) {
  const fs::path ohne_liste = test::neuer_ordner("ohne_liste");
  const fs::path ohne_sprites = test::neuer_ordner("ohne_sprites");
  // An empty but readable item list gets construction past the first check, so that the missing
  // sprite folder is what it reports.
  test::schreiben(ohne_sprites / "items.json", "[]");
  const fs::path ohne_bilder = kleiner_datenordner({"spr_a", "spr_b"}, false);
  struct Fall {
    fs::path ordner;
    std::string text;
  };
  for (const Fall& f : {Fall{ohne_liste, "items.json nicht gefunden: " + (ohne_liste / "items.json").string()},
                        Fall{ohne_sprites, "Sprite-Ordner nicht gefunden: " + (ohne_sprites / "sprites").string()},
                        Fall{ohne_bilder, "Keine brauchbaren Sprites in " + (ohne_bilder / "sprites").string()}}) {
    try {
      ItemMatcher m(f.ordner, {.workers = 0});
      // Reached only if the constructor did not throw; without it a missing error would pass
      // unnoticed.
      ADD_FAILURE() << "kein Fehler fuer " << f.text;
    } catch (const matcher::MatcherFehler& e) {
      EXPECT_EQ(e.what(), f.text);
    }
  }
}

TEST(Matcher, SpritenamenMitPfadteilenWerdenAbgewiesen) {
  // Only the first name is plain. "../spr_draussen" would lead from the sprite folder to its
  // parent, and "spr..zwei" is refused for its two dots although it names a file in the folder
  // itself.
  const fs::path ordner = kleiner_datenordner({"spr_gut", "../spr_draussen", "unter/spr_x", "a\\b", "spr..zwei"});
  // Readable pictures where the refused names would lead.
  const cv::Mat bild = qv::bildcodec::lesen((daten() / "sprites" / "spr_chopper.png").string(), cv::IMREAD_UNCHANGED);
  qv::bildcodec::schreiben((ordner / "spr_draussen.png").string(), bild);
  fs::create_directories(ordner / "sprites" / "unter");
  qv::bildcodec::schreiben((ordner / "sprites" / "unter" / "spr_x.png").string(), bild);
  qv::bildcodec::schreiben((ordner / "sprites" / "spr..zwei.png").string(), bild);
  const ItemMatcher m(ordner, {.workers = 0});
  EXPECT_EQ(m.template_names(), std::vector<std::string>{"spr_gut"});
  auto abgewiesen = m.skipped();
  // Sorted so that the comparison does not depend on the order in which names were refused.
  std::sort(abgewiesen.begin(), abgewiesen.end());
  EXPECT_EQ(abgewiesen, (std::vector<std::string>{"../spr_draussen", "a\\b", "spr..zwei", "unter/spr_x"}));
}

// Counts by thread name across the whole process, so threads of other matchers are included.
// Callers therefore compare with a lower bound or with an earlier count.
std::size_t matcherfaeden() {
  const auto namen = faeden::lebende();
  return static_cast<std::size_t>(
      std::count_if(namen.begin(), namen.end(), [](const std::string& n) { return n.starts_with("quarn-matcher"); }));
}

TEST(Matcher, PoolWaechstMitDenFeldernUndSchrumpftNie) {
  ItemMatcher m(daten());
  EXPECT_EQ(m.pool_threads(), 6);
  Aufruf a;
  a.slot_centers = probe().zentren;  // seven fields
  const auto vorher = m.match_slots(probe().frame.bild, a);
  EXPECT_EQ(m.pool_threads(), 7);
  // With six fields again the pool must stay at seven threads.
  a.slot_centers->resize(6);
  m.match_slots(probe().frame.bild, a);
  EXPECT_EQ(m.pool_threads(), 7);
  EXPECT_GE(matcherfaeden(), 7u);

  // Closing: later calls run serially and give the same results.
  m.close();
  EXPECT_EQ(m.pool_threads(), 0);
  a.slot_centers = probe().zentren;
  const auto nachher = m.match_slots(probe().frame.bild, a);
  EXPECT_EQ(m.pool_threads(), 0);
  ASSERT_EQ(nachher.size(), vorher.size());
  for (std::size_t i = 0; i < vorher.size(); ++i) {
    EXPECT_EQ(nachher[i].best_sprite, vorher[i].best_sprite) << i;
    // Exact equality is intended: the pooled and the serial run must compute identical scores, not
    // merely close ones.
    EXPECT_EQ(nachher[i].score, vorher[i].score) << i;
  }
}

// Fewer fields than pool threads share every field's templates among the threads:
// the outcome must match the serial matcher's to the last candidate, whether the
// field takes the coarse stage, only the fine one (a small pack), or lies off the
// shop. A closed pool runs the same steps on the caller.
TEST(Matcher, WenigeFelderGebenDasSerielleErgebnis) {
  // No workers means everything runs on the caller, which makes this matcher the reference for the
  // shared runs.
  ItemMatcher seriell(daten(), {.workers = 0});
  ItemMatcher geteilt(daten(), {.workers = 6});
  const auto& z = probe().zentren;
  // One, two, three and five fields, all fewer than the six workers, so that threads are left over
  // to share a field's templates.
  const std::vector<std::vector<capture::Punkt>> faelle = {
      {z[4]}, {z[0], z[6]}, {z[1], capture::Punkt{100, 1300}, z[2]}, {z[3], z[5], z[0], z[2], z[1]}};
  const auto gleich = [](const matcher::SlotResults& ist, const matcher::SlotResults& soll, const std::string& fall) {
    ASSERT_EQ(ist.size(), soll.size()) << fall;
    for (std::size_t i = 0; i < soll.size(); ++i) {
      EXPECT_EQ(ist[i].best_sprite, soll[i].best_sprite) << fall << " " << i;
      EXPECT_EQ(ist[i].score, soll[i].score) << fall << " " << i;
      EXPECT_EQ(ist[i].position, soll[i].position) << fall << " " << i;
      EXPECT_EQ(ist[i].candidates, soll[i].candidates) << fall << " " << i;
    }
  };
  for (const bool zu : {false, true}) {
    // Closed once at the start of the second pass; the pool stays closed, so all the cases then
    // run on the caller.
    if (zu) geteilt.close();
    for (std::size_t n = 0; n < faelle.size(); ++n) {
      Aufruf a;
      a.slot_centers = faelle[n];
      // High enough to keep the long tail of candidates, so that differences in the order or score
      // of weak ones show too.
      a.top_n = 1000;
      const auto soll = seriell.match_slots(probe().frame.bild, a);
      ASSERT_FALSE(soll[0].candidates.empty());
      gleich(geteilt.match_slots(probe().frame.bild, a), soll, fmt::format("{} Felder, zu={}", faelle[n].size(), zu));
      // One field with a small pack (fine stage only) beside one with all templates.
      std::vector<std::optional<matcher::Packnamen>> packs(faelle[n].size());
      packs[0] = matcher::Packnamen{"Frost"};
      a.pack_filter = packs;
      gleich(geteilt.match_slots(probe().frame.bild, a), seriell.match_slots(probe().frame.bild, a),
             fmt::format("{} Felder mit Pack, zu={}", faelle[n].size(), zu));
    }
  }
  EXPECT_EQ(geteilt.pool_threads(), 0);
}

TEST(Matcher, SchliessenWaehrendEinesAufrufsIstSicher) {
  // Taken before the rounds because the shared matcher may already have threads running.
  const std::size_t vorher = matcherfaeden();
  std::vector<std::string> erwartet;
  for (const auto& s : probe().frame.wahrheit["shop"]["sprites"]) erwartet.push_back(s.get<std::string>());
  for (int runde = 0; runde < 4; ++runde) {
    ItemMatcher m(daten(), {.workers = 2});
    Aufruf a;
    a.slot_centers = probe().zentren;  // more fields than threads: the pool is replaced in the call
    std::atomic<bool> los{false};
    // The closer waits for the flag and then 0, 3, 6 or 9 milliseconds, so that closing falls at
    // different moments of the call.
    std::thread schliesser([&] {
      while (!los) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(runde * 3));
      m.close();
    });
    los = true;
    const auto r = m.match_slots(probe().frame.bild, a);
    // Joined before the assertion, which may leave the function: destroying a thread that is still
    // joinable would end the whole program.
    schliesser.join();
    ASSERT_EQ(r.size(), erwartet.size());
    for (std::size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].sprite.value_or(""), erwartet[i]) << runde << " " << i;
    // The call needs a larger pool than it started with, yet closing must win: no pool may remain
    // afterwards, whichever came first.
    EXPECT_EQ(m.pool_threads(), 0);
  }
  // Every pool thread ends once its queue is empty.
  EXPECT_TRUE(test::warten_bis([&] { return matcherfaeden() == vorher; })) << matcherfaeden() << " statt " << vorher;
}

}  // namespace
}  // namespace qv
