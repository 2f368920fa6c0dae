// The recognition cycle: ticks over scripted services (states, change detection,
// frozen shop, tower re-read, pacing, failures) and over rendered game frames
// with the real recognition (shop, same frame, frozen shop, no shop, encounter).
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <tuple>

#include "evaluation/begegnungen.hpp"
#include "foundation/faeden.hpp"
#include "foundation/sprache.hpp"
#include "game/history_archive.hpp"
#include "overlay/videzar.hpp"
#include "recognition/referenzlayout.hpp"
#include "support/testumgebung.hpp"
#include "synth/ladenszenen.hpp"
#include "synth/renderer.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Json = json_io::Json;
using videzar::Dienste;
using videzar::Slugs;
using videzar::Taktbericht;
using videzar::VidezarApp;
using ergebniszeilen::Ergebniszeile;

fs::path daten() { return test::quellbaum() / "data"; }

// What the cycle handed to the overlay window.
struct Protokollanzeige : videzar::Anzeige {
  // Guards posts, streifen and status, which the worker fills while a test may look at them.
  std::mutex m;
  std::vector<std::vector<ergebniszeilen::Ergebniszeile>> posts;
  std::vector<turmstreifen::Turminfo> streifen;
  std::vector<std::pair<std::string, std::string>> status;
  // Carries no lock: the tests change it between ticks that run on their own thread.
  std::optional<std::string> build;
  std::atomic<bool> zu{false};

  void show_results(std::vector<ergebniszeilen::Ergebniszeile> z) override {
    std::lock_guard s(m);
    posts.push_back(std::move(z));
  }
  void show_rovaz(turmstreifen::Turminfo i) override {
    std::lock_guard s(m);
    streifen.push_back(std::move(i));
  }
  void set_status(std::string text, std::string ton) override {
    std::lock_guard s(m);
    status.emplace_back(std::move(text), std::move(ton));
  }
  std::optional<std::string> current_build() const override { return build; }
  bool closed() const override { return zu; }
  // The worker writes posts on its own thread: read them under the lock while it runs.
  std::size_t anzahl_posts() {
    std::lock_guard s(m);
    return posts.size();
  }
  std::string letzter_status() {
    std::lock_guard s(m);
    return status.empty() ? "" : status.back().first;
  }
};

// A cycle that keeps its reports.
class Protokollzyklus : public VidezarApp {
 public:
  using VidezarApp::VidezarApp;
  // Filled on the thread that runs the tick, without a lock, so it may be read between direct
  // ticks but not while the worker runs.
  std::vector<Taktbericht> berichte;

 protected:
  void zustand_melden(const Taktbericht& b) override { berichte.push_back(b); }
};

// The rows the window shows for the engine's rating of a shop.
std::vector<Ergebniszeile> als_zeilen(const std::vector<scoring::ItemBewertung>& bewertet) {
  // Uses the same conversion as the cycle, so a test can rate a shop with engine() directly and
  // compare whole rows with a report.
  std::vector<Ergebniszeile> zeilen;
  for (const auto& b : bewertet) zeilen.push_back(ergebniszeilen::aus_bewertung(b));
  return zeilen;
}

std::shared_ptr<scoring::BuildAdvisor> engine() {
  // Loaded from the source tree's data on the first call and then shared. The cycle and the
  // expected values in the tests therefore use one and the same rating engine.
  static auto a = std::make_shared<scoring::BuildAdvisor>(daten(), false);
  return a;
}

// Scripted services: a 3440 x 1440 window whose shop, slugs and tower the test sets.
struct Drehbuch {
  // The cycle's only time source in the scripted tests. It moves when a test moves it, so ages
  // such as the tower's are exact and don't depend on the machine.
  double uhr = 100.0;
  bool fenster = true, vorn = true, grab = true;
  std::optional<capture::ShopFund> fund;
  Slugs slugs;
  std::vector<std::optional<int>> preise;
  cv::Mat bild = cv::Mat(1440, 3440, CV_8UC3, cv::Scalar(40, 40, 40));
  int turm_lesungen = 0;
  bool turm_wirft = false;
  std::vector<videzar::Turmzelle> turm = std::vector<videzar::Turmzelle>(6);
  int suche_wirft = 0;  // throw on this many searches
  int suchen = 0;
  int beratungen = 0;
  int griffe = 0;

  // The services capture this and read the script at each call, so a test can change the shop, the
  // tower or a failure between two ticks. The script must therefore stay where it is and outlive
  // any cycle built from its services.
  Dienste dienste() {
    Dienste d;
    d.fenster_finden = [this]() -> std::optional<capture::GameWindow> {
      if (!fenster) return std::nullopt;
      capture::GameWindow w;
      w.width = 3440;
      w.height = 1440;
      return w;
    };
    d.ist_aktiv = [this](const capture::GameWindow&) { return vorn; };
    // Every grab a frame of its own: the script changes the shop without drawing it.
    d.greifen = [this](const capture::GameWindow&) {
      if (!grab) return cv::Mat();
      cv::Mat b = bild.clone();
      // Works on a copy, so bild keeps the test's pixels. The counter goes into the blue value of
      // the top left pixel, which lies outside the tower boxes: the frame counts as new, but the
      // tower picture doesn't.
      b.at<cv::Vec3b>(0, 0)[0] = static_cast<uchar>(++griffe);
      return b;
    };
    d.shop_suchen = [this](const capture::Bildrahmen&) {
      ++suchen;
      if (suche_wirft > 0) {
        --suche_wirft;
        throw std::runtime_error("Suche kaputt");
      }
      return fund;
    };
    d.zuordnen = [this](const capture::Bildrahmen&, const std::vector<capture::Punkt>&) { return slugs; };
    d.preise = [this](const capture::Bildrahmen&, const capture::ShopFund&) { return preise; };
    // Each call of dienste makes an empty shop memory that is kept in RAM, so nothing remembered
    // passes from one test to the next.
    d.gedaechtnis = std::make_shared<shop_gedaechtnis::Ladengedaechtnis>(shop_gedaechtnis::NurImSpeicher{});
    d.begegnung_lesen = [](const capture::Bildrahmen&) { return begegnung_lesen::Begegnungsbefund{}; };
    d.turm_rechtecke = [](const capture::Bildrahmen&) {
      std::vector<capture::Kasten> k;
      // Two columns and three rows: cell 3 has column 1 and row 1 and so starts at (320, 320).
      for (int i = 0; i < 6; ++i) k.push_back({100 + 220 * (i % 2), 100 + 220 * (i / 2), 200, 200});
      return k;
    };
    d.turm_lesen = [this](const capture::Bildrahmen&) {
      ++turm_lesungen;
      if (turm_wirft) throw std::runtime_error("Turm kaputt");
      return turm;
    };
    d.advisor = engine();
    d.beratung_zaehlen = [this] { ++beratungen; };
    // With the facts and the recording switched off, the script needs no reader or recorder; tests
    // about facts replace this answer.
    d.bildfakten_gewuenscht = [] { return false; };
    d.mitschnitt_gewuenscht = [] { return false; };
    d.uhr = [this] { return uhr; };
    return d;
  }
};

// Places the fields three to a row: field 4 sits at x 1600 + 250 = 1850, y 400 + 365 = 765. reihen
// matches these centres for up to six fields, for example 3 and 1 for four. An empty eis marks no
// field as frozen.
capture::ShopFund laden(std::size_t felder, std::vector<bool> eis = {}) {
  capture::ShopFund f;
  for (std::size_t i = 0; i < felder; ++i) f.zentren.push_back({1600 + 250 * static_cast<int>(i % 3), 400 + 365 * static_cast<int>(i / 3)});
  f.reihen = felder > 3 ? std::vector<int>{3, static_cast<int>(felder) - 3} : std::vector<int>{static_cast<int>(felder)};
  f.eis = std::move(eis);
  return f;
}

videzar::Optionen mit(double interval, bool turm = true) {
  videzar::Optionen o;
  o.interval = interval;
  o.use_rovaz = turm;
  return o;
}

struct Aufbau {
  // Declared before app and thus destroyed after it, because the services inside app point into
  // this script.
  Drehbuch db;
  std::shared_ptr<Protokollanzeige> anzeige = std::make_shared<Protokollanzeige>();
  std::unique_ptr<Protokollzyklus> app;
  explicit Aufbau(videzar::Optionen o = {}) {
    sprache::sprache_setzen("de");
    // The display has to be set and reported ready before the first tick, as the tests read their
    // results from it.
    app = std::make_unique<Protokollzyklus>(db.dienste(), o);
    app->anzeige_setzen(anzeige);
    app->ui_bereit();
  }
  double tick(double vor = 0.3) {
    // The clock moves before the tick. The default step of 0.3 s stays below the 0.8 s under which
    // the tower isn't read again, so a plain second tick can count as unchanged.
    db.uhr += vor;
    return app->tick();
  }
};

TEST(Erkennungstakt, OhneSpielVornOderBildMeldetLeerlauf) {
  struct Fall {
    bool fenster, vorn, grab;
    const char* zustand;
    const char* text;
  };
  for (const Fall& f : {Fall{false, true, true, "kein_spiel", "Quarn Zezez laeuft nicht"},
                        Fall{true, false, true, "pausiert", "Spiel nicht im Vordergrund - pausiert"},
                        Fall{true, true, false, "aufnahme_fehler", "Aufnahme fehlgeschlagen"}}) {
    Aufbau a(mit(0.3));
    a.db.fenster = f.fenster;
    a.db.vorn = f.vorn;
    a.db.grab = f.grab;
    // The idle wait is 1.5 s although the options ask for 0.3 s. The rows stay untouched, since
    // there was no shop to clear.
    EXPECT_DOUBLE_EQ(a.tick(), 1.5) << f.zustand;
    ASSERT_EQ(a.app->berichte.size(), 1u);
    EXPECT_EQ(videzar::konsolensatz(a.app->berichte[0]), Json({{"zustand", f.zustand}, {"takt_s", 1.5}}));
    EXPECT_EQ(a.anzeige->letzter_status(), f.text);
    EXPECT_TRUE(a.anzeige->posts.empty());
  }
}

// The console line of --bericht: the fields a report carries, in the order the
// cycle sets them, the rows counted; what a report lacks is absent.
TEST(Erkennungstakt, KonsolensatzInDerOrdnungDesTakts) {
  const Taktbericht geladen{.zustand = "ok", .gefunden = 2, .felder = 3, .turm = 1, .dauer_ms = 31.5, .takt_s = 0.7,
                            .gedrosselt = false, .quelle = "dynamisch", .slot_ms = 6.25,
                            .ergebnisse = std::vector<Ergebniszeile>(2), .eingefroren = 1, .erinnert = 0,
                            .frost_grund = "Preise passen nicht"};
  Taktbericht gleich = geladen;
  // An unchanged tick leaves out the rows and the frozen shop's figures; resetting them here must
  // make their keys vanish from the line, not turn into null.
  gleich.ergebnisse.reset(), gleich.eingefroren.reset(), gleich.erinnert.reset(), gleich.frost_grund.reset();
  gleich.unveraendert = true;
  const Taktbericht begegnung{.zustand = "begegnung", .gefunden = 1, .felder = 0, .turm = 0, .dauer_ms = 12.0,
                              .takt_s = 2.5, .gedrosselt = true, .quelle = "kein_laden", .slot_ms = 1e-05,
                              .meldung = "Begegnung: Troll", .ergebnisse = std::vector<Ergebniszeile>(1)};
  const Taktbericht gestempelt{.zustand = "kein_spiel", .takt_s = 1.5, .zeit = 1700000000.25};
  const std::pair<Taktbericht, std::string> faelle[] = {
      {geladen,
       R"({"zustand":"ok","gefunden":2,"felder":3,"turm":1,"dauer_ms":31.5,"takt_s":0.7,"gedrosselt":false,)"
       R"("quelle":"dynamisch","slot_ms":6.25,"ergebnisse":2,"eingefroren":1,"erinnert":0,"frost_grund":"Preise passen nicht"})"},
      {gleich,
       R"({"zustand":"ok","gefunden":2,"felder":3,"turm":1,"dauer_ms":31.5,"takt_s":0.7,"gedrosselt":false,)"
       R"("quelle":"dynamisch","slot_ms":6.25,"unveraendert":true})"},
      {begegnung,
       R"({"zustand":"begegnung","gefunden":1,"felder":0,"turm":0,"dauer_ms":12.0,"takt_s":2.5,"gedrosselt":true,)"
       R"("quelle":"kein_laden","slot_ms":1e-05,"meldung":"Begegnung: Troll","ergebnisse":1})"},
      {gestempelt, R"({"zustand":"kein_spiel","takt_s":1.5,"zeit":1700000000.25})"},
  };
  // Compares the finished text, so the order of keys and the way numbers are written, such as
  // 1e-05, count as well.
  for (const auto& [bericht, zeile] : faelle) EXPECT_EQ(videzar::konsolensatz(bericht).dump(), zeile);
}

// The same pixels are not searched again, whether the search found a shop or none.
TEST(Erkennungstakt, StandbildWirdNurEinmalGelesen) {
  for (const bool mit_laden : {true, false}) {
    Drehbuch db;
    db.fenster = false;  // a still picture never asks for the game window
    if (mit_laden) db.fund = laden(3);
    db.slugs = {"chopper", "chopper", "chopper"};
    videzar::Optionen o;
    o.replay = db.bild;
    // Runs without a display: the tick must work and report all the same.
    Protokollzyklus app(db.dienste(), o);
    app.tick();
    db.uhr += 0.3;
    app.tick();
    EXPECT_EQ(db.suchen, 1) << mit_laden;
    ASSERT_EQ(app.berichte.size(), 2u);
    EXPECT_EQ(app.berichte[0].zustand, mit_laden ? "ok" : "kein_shop");
    // The second tick skips the search in both rounds, but only a shop is reported as unchanged;
    // without one the report repeats that there is no shop.
    EXPECT_EQ(app.berichte[1].unveraendert, mit_laden);
  }
}

TEST(Erkennungstakt, StandbildLiestDieBildfaktenNurEinmal) {
  Drehbuch db;
  db.fund = laden(2);
  db.slugs = {"chopper", std::nullopt};
  int lesungen = 0;
  auto d = db.dienste();
  d.bildfakten_gewuenscht = [] { return true; };
  // The service hands out a reader, so the count sits inside zum_fund: it must measure the
  // readings, not how often a reader was made. One fact per field is returned, matching the
  // centres of the find.
  d.faktenleser = [&lesungen] {
    videzar::Faktenleser l;
    l.zum_fund = [&lesungen](const capture::Bildrahmen&, const capture::ShopFund& f, const std::vector<bool>&) {
      ++lesungen;
      bildfakten::Feldfakt fakt;
      fakt.rarity = "rare";
      return std::vector<bildfakten::Feldfakt>(f.zentren.size(), fakt);
    };
    return l;
  };
  videzar::Optionen o;
  o.replay = db.bild;
  Protokollzyklus app(std::move(d), o);
  app.tick();
  db.uhr += 0.3;
  app.tick();
  EXPECT_EQ(lesungen, 1);  // the same pixels and the same labels are not read again
  ASSERT_EQ(app.berichte.size(), 2u);
  EXPECT_TRUE(app.berichte[1].unveraendert);
}

// The frame's context is built once per tick: every service that reads the picture
// gets the same pixels, the window's client size and the played area worked out from it.
TEST(Erkennungstakt, JederDienstBekommtDenRahmenDesTakts) {
  Drehbuch db;
  db.fund = laden(3);
  db.slugs = {"chopper", "elven_shield", std::nullopt};
  db.preise = {3, 4, 5};
  // Holds copies of the frames. A cv::Mat copy shares the pixels and keeps them alive, so the
  // first tick's memory can't be given to the second grab, and different addresses later prove
  // different frames.
  std::vector<std::pair<std::string, capture::Bildrahmen>> gesehen;
  auto d = db.dienste();
  const auto merken = [&gesehen](const char* dienst, const capture::Bildrahmen& r) { gesehen.emplace_back(dienst, r); };
  // innen takes a copy of the scripted service before the assignment replaces it. Captured by
  // reference, the wrapper would call itself without end.
  d.shop_suchen = [&, innen = d.shop_suchen](const capture::Bildrahmen& r) {
    merken("suche", r);
    return innen(r);
  };
  d.zuordnen = [&, innen = d.zuordnen](const capture::Bildrahmen& r, const std::vector<capture::Punkt>& z) {
    merken("zuordnung", r);
    return innen(r, z);
  };
  d.preise = [&, innen = d.preise](const capture::Bildrahmen& r, const capture::ShopFund& f) {
    merken("preise", r);
    return innen(r, f);
  };
  d.turm_rechtecke = [&, innen = d.turm_rechtecke](const capture::Bildrahmen& r) {
    merken("turmfelder", r);
    return innen(r);
  };
  d.turm_lesen = [&, innen = d.turm_lesen](const capture::Bildrahmen& r) {
    merken("turm", r);
    return innen(r);
  };
  d.begegnung_lesen = [&](const capture::Bildrahmen& r) {
    merken("begegnung", r);
    return begegnung_lesen::Begegnungsbefund{};
  };
  d.bildfakten_gewuenscht = [] { return true; };
  d.faktenleser = [&] {
    videzar::Faktenleser l;
    l.zum_fund = [&](const capture::Bildrahmen& r, const capture::ShopFund& f, const std::vector<bool>&) {
      merken("fakten", r);
      return std::vector<bildfakten::Feldfakt>(f.zentren.size(), bildfakten::leer_fakt());
    };
    return l;
  };
  sprache::sprache_setzen("de");
  Protokollzyklus app(std::move(d), mit(0.3));
  app.anzeige_setzen(std::make_shared<Protokollanzeige>());
  app.ui_bereit();
  app.tick();
  db.fund = std::nullopt;  // the next frame shows no shop: only the encounter reader looks
  db.uhr += 0.3;
  app.tick();

  std::vector<std::string> dienste;
  for (const auto& [dienst, r] : gesehen) dienste.push_back(dienst);
  // The first six entries belong to the tick with the shop, the last two to the tick without. The
  // tower isn't among the last two, as its reading is 0.3 s old and there is nothing to rate.
  EXPECT_EQ(dienste, (std::vector<std::string>{"suche", "zuordnung", "preise", "fakten", "turmfelder", "turm", "suche",
                                                "begegnung"}));
  const capture::ContentRect gespielt = capture::content_rect_for(3440, 1440);
  for (std::size_t i = 0; i < gesehen.size(); ++i) {
    const auto& [dienst, r] = gesehen[i];
    // The window's size is set in the script and that of the picture in bild; both are 3440 x 1440
    // and have to stay equal for this comparison.
    EXPECT_EQ(std::tie(r.breite, r.hoehe), std::tie(db.bild.cols, db.bild.rows)) << dienst;
    EXPECT_EQ(std::tie(r.bereich.x, r.bereich.y, r.bereich.width, r.bereich.height),
              std::tie(gespielt.x, gespielt.y, gespielt.width, gespielt.height))
        << dienst;
    EXPECT_DOUBLE_EQ(r.massstab, referenzlayout::massstab(gespielt.height)) << dienst;
    // One grab per tick: the first tick's services share its pixels, the second tick's its own.
    const auto& erster = gesehen[i < 6 ? 0 : 6].second;
    // Equal data pointers mean the same pixel buffer, not merely equal pixels, so a second grab or
    // a copy within the tick would show here.
    EXPECT_EQ(r.bild.data, erster.bild.data) << dienst;
  }
  EXPECT_NE(gesehen[0].second.bild.data, gesehen[6].second.bild.data);
}

TEST(Erkennungstakt, LadenWirdEinmalGepostetUndDannUnveraendert) {
  Aufbau a;
  a.db.fund = laden(3);
  a.db.slugs = {"chopper", "elven_shield", std::nullopt};
  a.db.preise = {3, 4, 5};
  a.db.turm[0] = {"silver_lance", "Silberlanze"};

  a.tick();
  ASSERT_EQ(a.anzeige->posts.size(), 1u);
  // Three rows for two recognised items: the field without a slug keeps its row, while gefunden
  // counts 2.
  EXPECT_EQ(a.anzeige->posts[0].size(), 3u);
  EXPECT_EQ(a.anzeige->posts[0][0].slug, "chopper");
  const Taktbericht erster = a.app->berichte.back();
  EXPECT_EQ(erster.zustand, "ok");
  EXPECT_EQ(erster.gefunden, 2);
  EXPECT_EQ(erster.felder, 3);
  EXPECT_EQ(erster.turm, 1);
  EXPECT_EQ(erster.ergebnisse, a.anzeige->posts[0]);
  EXPECT_EQ(erster.frost_grund, "");
  EXPECT_FALSE(erster.unveraendert);
  EXPECT_EQ(a.db.beratungen, 1);
  EXPECT_EQ(a.db.turm_lesungen, 1);
  ASSERT_EQ(a.anzeige->streifen.size(), 1u);
  EXPECT_EQ(a.anzeige->streifen[0].items->at(0), "Silberlanze");
  const std::string status = a.anzeige->letzter_status();
  // Only the start of the line is compared; what follows isn't fixed by the script.
  EXPECT_TRUE(status.starts_with("Laden: 3 Felder, 2 erkannt · Turm 1/6 (neu, 0 ms) · ")) << status;

  // The same picture again, 0.3 s later: nothing posted, nothing said, no tower reading.
  const auto gesagt = a.anzeige->status.size();
  a.tick();
  EXPECT_EQ(a.anzeige->posts.size(), 1u);
  EXPECT_EQ(a.anzeige->status.size(), gesagt);
  EXPECT_TRUE(a.app->berichte.back().unveraendert);
  EXPECT_FALSE(a.app->berichte.back().ergebnisse);
  EXPECT_EQ(a.db.beratungen, 1);

  // A new pick in the overlay's picker is part of the state: the next tick rates again.
  a.anzeige->build = engine()->builds()->front().anzeigename();
  a.tick();
  EXPECT_EQ(a.anzeige->posts.size(), 2u);
  // The tower as the engine expects it, one entry per cell. Only cell 0 was filled above, so the
  // other five are empty.
  const Slugs besitz = {"silver_lance", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(a.app->berichte.back().ergebnisse,
            als_zeilen(engine()->rate_shop_adaptive(a.db.slugs, besitz, a.anzeige->build, {})));
  EXPECT_NE(a.app->berichte.back().ergebnisse, erster.ergebnisse);

  // At an age of 5 s the tower is read again and the shop is rated and posted again.
  a.tick(5.0);
  // The first reading was at 100.3 and this tick runs at 105.9, so the reading is 5.6 s old. The
  // cells are the same as before, yet the shop is posted a third time.
  EXPECT_EQ(a.db.turm_lesungen, 2);
  EXPECT_EQ(a.anzeige->posts.size(), 3u);
}

TEST(Erkennungstakt, OhneLadenLeertDieZeilenEinmal) {
  Aufbau a;
  a.db.fund = laden(3);
  a.db.slugs = {"chopper", "chopper", "chopper"};
  a.tick();
  a.db.fund.reset();
  a.tick();
  a.tick();
  // One post for the shop and one empty post when it closes. The third tick finds nothing left to
  // clear and posts nothing, but still reports.
  ASSERT_EQ(a.anzeige->posts.size(), 2u);
  EXPECT_TRUE(a.anzeige->posts[1].empty());
  for (std::size_t i = 1; i < 3; ++i) {
    const Taktbericht& b = a.app->berichte[i];
    EXPECT_EQ(b.zustand, "kein_shop");
    EXPECT_EQ(b.quelle, "kein_laden");
    EXPECT_EQ(b.meldung, "Kein Laden offen");
    EXPECT_EQ(b.gefunden, 0);
  }
  EXPECT_TRUE(a.anzeige->letzter_status().starts_with("Kein Laden offen · Felder "));
}

// The overlay shows the encounter data's rows in the box's order (the data sorts
// them by tally), with the character and tip beside the name and the rule text as
// the reason; an offer the reader is not sure of stays a row of its own.
TEST(Erkennungstakt, BegegnungZeigtDieZeilenDerDatenInDerOrdnungDesKastens) {
  sprache::sprache_setzen("de");
  Drehbuch db;
  Dienste d = db.dienste();
  d.begegnung_lesen = [](const capture::Bildrahmen&) {
    begegnung_lesen::Begegnungsbefund b;
    b.begegnung = true;
    b.angebote.resize(3);
    b.angebote[0].sprite = "spr_holyFavor";
    // Only a candidate, not a settled sprite. It must not be passed on for rating, but still needs
    // its place between the other two.
    b.angebote[1].kandidat = "spr_vielleicht";
    b.angebote[2].sprite = "spr_sacredGift";
    b.wer = "sage";
    return b;
  };
  std::vector<std::string> gefragt;
  d.begegnung_bewerten = [&](const std::vector<std::string>& sprites, const std::string&) {
    // Returns the rows in the opposite order of the box, so the cycle has to match them to the
    // offers by sprite and not by position.
    gefragt = sprites;
    begegnungen::AngebotsZeile gift{.sprite = "spr_sacredGift", .bekannt = true, .wer = "sage", .wer_name = "Weiser",
                                    .name = "Heilige Gabe", .text = "Regeltext", .tipp = "Tipp",
                                    .durchgaenge = 3, .siege = 2};
    begegnungen::AngebotsZeile gunst{.sprite = "spr_holyFavor", .bekannt = true, .wer = "sage", .wer_name = "Weiser",
                                     .name = "Heilige Gunst", .text = std::nullopt, .tipp = std::nullopt};
    return std::vector{gift, gunst};
  };
  d.wer_name = [](const std::string&, const std::string&) { return std::string("Weiser"); };
  auto anzeige = std::make_shared<Protokollanzeige>();
  Protokollzyklus app(std::move(d));
  app.anzeige_setzen(anzeige);
  app.ui_bereit();
  app.tick();

  EXPECT_EQ(gefragt, (std::vector<std::string>{"spr_holyFavor", "spr_sacredGift"}));
  ASSERT_EQ(anzeige->posts.size(), 1u);
  const auto& z = anzeige->posts[0];
  ASSERT_EQ(z.size(), 3u);
  // No runs on record give \"noch nie\", while 2 wins in 3 runs give \"2 von 3\" for the other
  // offer. A missing tip leaves the character alone in the meta text and a missing rule text an
  // empty reason.
  EXPECT_EQ(std::tie(z[0].sprite, z[0].name, z[0].meta_text, z[0].verdict_text, z[0].reason),
            std::tie("spr_holyFavor", "Heilige Gunst", "Weiser", "noch nie", ""));
  EXPECT_EQ(std::tie(z[1].sprite, z[1].name, z[1].meta_text, z[1].verdict_text),
            std::tie("spr_vielleicht", "Angebot nicht zugeordnet", "", ""));
  EXPECT_EQ(std::tie(z[2].sprite, z[2].name, z[2].meta_text, z[2].verdict_text, z[2].reason),
            std::tie("spr_sacredGift", "Heilige Gabe", "Weiser · Tipp", "2 von 3", "Regeltext"));
  EXPECT_EQ(app.berichte.at(0).zustand, "begegnung");
  EXPECT_TRUE(anzeige->letzter_status().starts_with("Begegnung: Weiser")) << anzeige->letzter_status();
}

TEST(Erkennungstakt, LeererLadenPostetLeereListe) {
  Aufbau a;
  a.db.fund = laden(6);
  // Six fields without an item. Unlike a shop with at least one recognised item, this posts no
  // rows for the open fields and doesn't count as a consultation.
  a.db.slugs = Slugs(6);
  a.tick();
  ASSERT_EQ(a.anzeige->posts.size(), 1u);
  EXPECT_TRUE(a.anzeige->posts[0].empty());
  EXPECT_EQ(a.app->berichte[0].ergebnisse, std::vector<Ergebniszeile>{});
  EXPECT_EQ(a.db.beratungen, 0);
  EXPECT_TRUE(a.anzeige->letzter_status().starts_with("Laden offen, 6 Felder leer · Turm 0/6 (neu, 0 ms) · "));
}

TEST(Erkennungstakt, EingefrorenerLadenAusDerErinnerung) {
  Aufbau a;
  a.db.fund = laden(4);
  a.db.slugs = {"chopper", "elven_shield", "silver_lance", "holy_sigil"};
  // The prices stay the same for both ticks. They can still be read beside the ice and are what
  // ties the frozen shop to the remembered one.
  a.db.preise = {3, 5, 7, 4};
  a.tick();

  // Ice on two fields: the matcher's guesses there are dropped for the remembered items.
  a.db.fund = laden(4, {false, true, true, false});
  a.db.slugs = {"chopper", "wildfire", "wildfire", "holy_sigil"};
  a.tick();
  // A reference into berichte, valid as long as no further tick appends to it.
  const Taktbericht& b = a.app->berichte.back();
  EXPECT_EQ(b.eingefroren, 2);
  EXPECT_EQ(b.erinnert, 2);
  // The wording of the reason is left open; it must not be empty and has to be the same text that
  // the rows carry below.
  const std::string grund = b.frost_grund.value_or("");
  EXPECT_FALSE(grund.empty());
  const auto& zeilen = a.anzeige->posts.back();
  ASSERT_EQ(zeilen.size(), 4u);
  EXPECT_EQ(zeilen[1].slug, "elven_shield");
  EXPECT_EQ(zeilen[2].slug, "silver_lance");
  EXPECT_TRUE(zeilen[1].eingefroren);
  EXPECT_FALSE(zeilen[0].eingefroren);
  EXPECT_TRUE(zeilen[1].reason.starts_with("aus dem gemerkten Laden (" + grund + ") | ")) << zeilen[1].reason;
  EXPECT_NE(a.anzeige->letzter_status().find("2 eingefroren, 2 aus der Erinnerung"), std::string::npos);
}

TEST(Erkennungstakt, EingefrorenOhneErinnerungBleibtOffen) {
  Aufbau a;
  // The very first tick already shows ice, so the memory has no earlier shop to fill the field
  // from.
  a.db.fund = laden(3, {true, false, false});
  a.db.slugs = {"wildfire", "chopper", "chopper"};
  a.db.preise = {3, 4, 5};
  a.tick();
  const Taktbericht& b = a.app->berichte.back();
  EXPECT_EQ(b.erinnert, 0);
  const auto& zeilen = a.anzeige->posts.back();
  EXPECT_EQ(zeilen[0].slug, "");  // never the matcher's guess under ice
  EXPECT_TRUE(zeilen[0].eingefroren);
  EXPECT_TRUE(zeilen[0].reason.starts_with("Eisblock verdeckt das Sprite - ")) << zeilen[0].reason;
  EXPECT_NE(a.anzeige->letzter_status().find("1 eingefroren, Inhalt unbekannt ("), std::string::npos);
  // The frozen field isn't counted, although the matcher named an item for it.
  EXPECT_EQ(b.gefunden, 2);
}

TEST(Erkennungstakt, PreiseUnlesbarLoestNichtsAuf) {
  Aufbau a;
  a.db.fund = laden(3);
  a.db.slugs = {"chopper", "elven_shield", "holy_sigil"};
  a.db.preise = {3, 4, 5};
  a.tick();
  auto d = a.db.dienste();
  a.db.fund = laden(3, {true, false, false});
  a.app.reset();
  // A fresh cycle on the same memory whose price reading fails.
  d.gedaechtnis = std::make_shared<shop_gedaechtnis::Ladengedaechtnis>(shop_gedaechtnis::NurImSpeicher{});
  d.preise = [](const capture::Bildrahmen&, const capture::ShopFund&) -> std::vector<std::optional<int>> {
    // A failing price reader must not end the tick: the error becomes a warning in the status
    // line, the report still comes, and without prices nothing is taken from the memory.
    throw std::runtime_error("keine Ziffern");
  };
  a.app = std::make_unique<Protokollzyklus>(d, videzar::Optionen{});
  a.app->anzeige_setzen(a.anzeige);
  a.app->ui_bereit();
  a.tick();
  bool gesagt = false;
  // Looks through all messages, because the status line of the same tick may come after the
  // warning.
  for (const auto& [text, ton] : a.anzeige->status) gesagt |= text == "Preise nicht lesbar: keine Ziffern" && ton == "warn";
  EXPECT_TRUE(gesagt);
  EXPECT_EQ(a.app->berichte.back().erinnert, 0);
}

TEST(Erkennungstakt, TurmNachleseNachAlterUndFingerabdruck) {
  Aufbau a;
  a.db.fund = laden(3);
  a.db.slugs = {"chopper", "chopper", "chopper"};
  a.tick();
  EXPECT_EQ(a.db.turm_lesungen, 1);
  a.tick(0.5);  // younger than 0.8 s: never, whatever the picture
  EXPECT_EQ(a.db.turm_lesungen, 1);
  a.tick(0.5);  // 1.0 s, picture unchanged
  EXPECT_EQ(a.db.turm_lesungen, 1);
  // One cell changes strongly: read at once (also the brighter rest changes nothing).
  a.db.bild = a.db.bild.clone();
  // Covers the left half of the first tower box, x 100 to 200 of 100 to 300. The next tick comes
  // 1.9 s after the last reading, past the lower age limit but well below 5 s, so only the changed
  // picture can cause the reading.
  a.db.bild(cv::Rect(100, 100, 100, 200)).setTo(cv::Scalar(240, 240, 240));
  a.tick(0.9);
  EXPECT_EQ(a.db.turm_lesungen, 2);
  a.tick(5.0);
  EXPECT_EQ(a.db.turm_lesungen, 3);

  // Two failing readings in a row are announced once.
  a.db.turm_wirft = true;
  // Both ticks are far enough apart for a new try each, so the reading fails twice; the repeated
  // message is held back.
  a.tick(5.0);
  a.tick(5.0);
  int meldungen = 0;
  for (const auto& [text, ton] : a.anzeige->status) meldungen += text == "Turm nicht lesbar: Turm kaputt";
  EXPECT_EQ(meldungen, 1);
}

TEST(Erkennungstakt, FingerabdruckNimmtDieGroessteZellaenderung) {
  cv::Mat bild(400, 400, CV_8UC3);
  // Values stay below 200, so adding 30 or 36 later never reaches 255. Clipping would make the
  // brightening uneven and spoil both comparisons.
  cv::randu(bild, 0, 200);
  std::vector<capture::Kasten> zellen;
  for (int i = 0; i < 6; ++i) zellen.push_back({(i % 2) * 200, (i / 2) * 130, 160, 128});
  const auto fp = VidezarApp::fingerprint(bild, zellen);
  ASSERT_TRUE(fp);

  cv::Mat heller = bild + cv::Scalar(30, 30, 30);
  // An even brightening of the whole picture must hardly count, or a fade in the game would
  // trigger a tower reading.
  EXPECT_LT(VidezarApp::fp_diff(*fp, *VidezarApp::fingerprint(heller, zellen)), 0.5);

  // Only the first cell changes: the change is that cell's, not a sixth of it.
  cv::Mat eine = bild.clone();
  // Brightens the left half of the first 160 x 128 cell by 36. The cell's mean rises by 18, so
  // each half lies about 18 off it, between the bounds of 12 and 24; averaged over six cells it
  // would be about 3.
  eine(cv::Rect(0, 0, 80, 128)) += cv::Scalar(36, 36, 36);
  const double d = VidezarApp::fp_diff(*fp, *VidezarApp::fingerprint(eine, zellen));
  EXPECT_GT(d, 12.0);
  EXPECT_LT(d, 24.0);
  // The box lies outside the 400 x 400 picture, so there is nothing to take a fingerprint from and
  // the result is empty.
  EXPECT_FALSE(VidezarApp::fingerprint(bild, {{500, 500, 10, 10}}));
}

TEST(Erkennungstakt, TaktWirdBeiLangsamenTicksGedrosselt) {
  Aufbau a(mit(0.7));
  struct Schritt {
    double ms, warten;
    bool gedrosselt;
  };
  // The steps build on each other, as pace remembers earlier durations. The waits fit twice a
  // smoothed duration: 1000 ms gives 2.0 s, 0.6 * 1000 + 0.4 * 100 = 640 ms gives 1.28 s, then 424
  // ms gives 0.85 s, and 294 ms falls below the interval, so 0.7 s applies.
  for (const Schritt& s : {Schritt{1000, 2.0, true}, {100, 1.28, true}, {100, 0.85, true}, {100, 0.7, false}}) {
    const auto [warten, gedrosselt] = a.app->pace(s.ms);
    EXPECT_DOUBLE_EQ(warten, s.warten) << s.ms;
    EXPECT_EQ(gedrosselt, s.gedrosselt);
  }
  Aufbau b(mit(3.0));
  // Twice 1000 ms is less than the interval of 3.0 s, so the wait stays 3.0 s. The flag is still
  // true: it tells of slow ticks, not of a longer wait.
  EXPECT_EQ(b.app->pace(1000), std::make_pair(3.0, true));
}

TEST(Erkennungstakt, OhneTurmUndOhneBuildZeigtNichts) {
  Aufbau a(mit(videzar::DEFAULT_INTERVAL, false));
  a.db.fund = laden(3);
  a.db.slugs = {"chopper", "chopper", "chopper"};
  // Without the tower and without a chosen build there is nothing to rate against. The tick
  // returns the plain interval and leaves no report at all.
  EXPECT_DOUBLE_EQ(a.tick(), videzar::DEFAULT_INTERVAL);
  EXPECT_TRUE(a.app->berichte.empty());
  EXPECT_TRUE(a.anzeige->posts.empty());
  EXPECT_EQ(a.db.turm_lesungen, 0);

  a.anzeige->build = engine()->builds()->front().anzeigename();
  a.tick();
  ASSERT_EQ(a.anzeige->posts.size(), 1u);
  EXPECT_EQ(a.app->berichte.back().turm, 0);
  // With the tower switched off the fixed build alone decides, so the expected rows come from
  // rate_shop and not from the adaptive rating.
  EXPECT_EQ(a.app->berichte.back().ergebnisse, als_zeilen(engine()->rate_shop(a.db.slugs, *a.anzeige->build)));
}

TEST(Erkennungstakt, WorkerUeberstehtFehlerUndEndetGebunden) {
  Aufbau a(mit(0.2));
  a.db.fund = laden(3);
  a.db.slugs = {"chopper", "chopper", "chopper"};
  // The worker's first search throws. It has to report that and carry on, which the post awaited
  // below proves.
  a.db.suche_wirft = 1;
  a.db.uhr = 0;
  // A real clock for the worker: the scripted one stands still.
  auto d = a.db.dienste();
  d.uhr = nullptr;
  a.app = std::make_unique<Protokollzyklus>(d, mit(0.2));
  a.app->anzeige_setzen(a.anzeige);
  a.app->ui_bereit();
  a.app->worker_starten();
  EXPECT_TRUE(faeden::lebt("quarn-worker"));
  EXPECT_TRUE(test::warten_bis([&] { return a.anzeige->anzahl_posts() > 0; }));
  // Stops the worker before the display's lists are read without the lock in the next lines. The
  // time limit keeps a hanging worker from blocking the test run.
  EXPECT_TRUE(a.app->stoppen(std::chrono::seconds(30)));
  EXPECT_EQ(a.anzeige->status.front(), std::make_pair(std::string("Fehler: Suche kaputt"), std::string("warn")));
  // The worker may have run several ticks by now, but an unchanged shop is posted once.
  EXPECT_EQ(a.anzeige->posts.size(), 1u);

  // A closed window ends the worker by itself.
  a.anzeige->zu = true;
  // A stopped cycle can be started again; this time the closed window makes the worker leave its
  // loop without a call of stoppen.
  a.app->worker_starten();
  EXPECT_TRUE(test::warten_bis([&] { return !a.app->laeuft(); }));
}

TEST(Erkennungstakt, BuildWechselSetztZurueckUndSagtEs) {
  Aufbau a;
  a.db.fund = laden(3);
  a.db.slugs = {"chopper", "chopper", "chopper"};
  a.tick();
  // The picker's own value stays unset throughout, so the second post below comes from the reset
  // in on_build_change and not from a changed choice.
  a.app->on_build_change(std::nullopt);
  EXPECT_EQ(a.anzeige->letzter_status(), "Bewertung richtet sich nach dem eigenen Turm");
  a.app->on_build_change("Irgendwas");
  EXPECT_EQ(a.anzeige->letzter_status(), "Build: Irgendwas");
  a.tick();
  EXPECT_EQ(a.anzeige->posts.size(), 2u);
}

// ---------------------------------------------------------------- rendered frames, real recognition

class GerenderteFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    sprache::sprache_setzen("de");
    // Links the encounter data to the recognition before a frame is read; the encounter at the end
    // of the test relies on it.
    begegnungen::an_erkennung_anbinden();
  }
  const synth::Renderer renderer{daten() / "sprites"};
};

TEST_F(GerenderteFrames, LadenGleichesBildEisKeinLadenBegegnung) {
  // Takes the real services and replaces what would reach outside the test: window, grab, clock,
  // picture store and shop memory. Search, matching and price reading stay real.
  auto dienste = videzar::standard_dienste();
  cv::Mat bild;
  dienste.fenster_finden = [&]() -> std::optional<capture::GameWindow> {
    capture::GameWindow w;
    // The size follows the frame drawn last, since bild is captured by reference; window and
    // picture therefore agree.
    w.width = bild.cols;
    w.height = bild.rows;
    return w;
  };
  dienste.ist_aktiv = [](const capture::GameWindow&) { return true; };
  dienste.greifen = [&](const capture::GameWindow&) { return bild; };
  dienste.bild_merken = nullptr;
  dienste.gedaechtnis = std::make_shared<shop_gedaechtnis::Ladengedaechtnis>(shop_gedaechtnis::NurImSpeicher{});
  double uhr = 50;
  dienste.uhr = [&] { return uhr; };
  // The consultation count lives outside the cycle, so it has to start from 0 for the check for
  // exactly 1 below.
  history_archive::beratung_zuruecksetzen();

  const std::vector<std::string> ware = {"spr_chopper", "spr_elvenShield", "spr_silverLance", "spr_twilightsEdge",
                                         "spr_holySigil", "spr_divineAxe"};
  const std::array<std::string, 6> turm = {"spr_wildfire", "", "spr_holySigil", "", "", ""};
  auto szene = synth::laden_szene(3440, 1440, ware, turm);
  bild = renderer.zeichnen(szene).bild;

  auto anzeige = std::make_shared<Protokollanzeige>();
  Protokollzyklus app(std::move(dienste));
  app.anzeige_setzen(anzeige);
  app.ui_bereit();
  const auto tick = [&] {
    uhr += 0.3;
    app.tick();
    // Returns a copy, because the next tick may move the reports in memory.
    return app.berichte.back();
  };

  Taktbericht b = tick();
  ASSERT_EQ(b.zustand, "ok") << videzar::konsolensatz(b).dump();
  EXPECT_EQ(b.felder, 6);
  EXPECT_EQ(b.gefunden, 6);
  EXPECT_EQ(b.turm, 2);
  ASSERT_EQ(anzeige->posts.size(), 1u);
  const std::vector<std::string> slugs = {"chopper", "elven_shield", "silver_lance", "twilight_s_edge", "holy_sigil",
                                          "divine_axe"};
  ASSERT_EQ(anzeige->posts[0].size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(anzeige->posts[0][i].slug, slugs[i]);
    EXPECT_FALSE(anzeige->posts[0][i].verdict.empty());
  }
  EXPECT_EQ(history_archive::beratung_stand(), 1);

  b = tick();
  EXPECT_EQ(b.unveraendert, true);
  EXPECT_EQ(anzeige->posts.size(), 1u);

  // The same shop frozen on two fields: their items come from the memory.
  for (std::size_t i : {1u, 4u}) szene.shop[i / 5][i % 5].eis = true;
  // The scene holds five fields to a row, so the flat indexes 1 and 4 are the second and the fifth
  // field of the first row. Drawing again is needed, as the change to the scene alone doesn't
  // touch the frame.
  bild = renderer.zeichnen(szene).bild;
  b = tick();
  ASSERT_EQ(b.zustand, "ok");
  EXPECT_EQ(b.eingefroren, 2);
  EXPECT_EQ(b.erinnert, 2) << b.frost_grund.value_or("");
  ASSERT_EQ(anzeige->posts.size(), 2u);
  EXPECT_EQ(anzeige->posts[1][1].slug, "elven_shield");
  EXPECT_TRUE(anzeige->posts[1][1].eingefroren);
  // The reason names the same ground as the report, so what the user reads and what the console
  // prints agree.
  EXPECT_TRUE(anzeige->posts[1][1].reason.starts_with("aus dem gemerkten Laden (" + b.frost_grund.value_or("")))
      << anzeige->posts[1][1].reason;

  // No shop: the rows go once.
  szene.shop.clear();
  bild = renderer.zeichnen(szene).bild;
  // Two ticks without a shop, but the total rises only from two posts to three: the first clears
  // the rows, the second finds them cleared.
  EXPECT_EQ(tick().zustand, "kein_shop");
  EXPECT_EQ(tick().zustand, "kein_shop");
  ASSERT_EQ(anzeige->posts.size(), 3u);
  EXPECT_TRUE(anzeige->posts[2].empty());

  // An encounter: its offers in the box's order, without a rating.
  synth::Begegnung begegnung;
  begegnung.angebote = {"spr_sacredGift", "spr_holyFavor"};
  szene.begegnung = begegnung;
  bild = renderer.zeichnen(szene).bild;
  b = tick();
  EXPECT_EQ(b.zustand, "begegnung");
  EXPECT_EQ(b.gefunden, 2);
  ASSERT_EQ(anzeige->posts.size(), 4u);
  EXPECT_EQ(b.ergebnisse, anzeige->posts[3]);
  ASSERT_EQ(anzeige->posts[3].size(), 2u);
  EXPECT_EQ(anzeige->posts[3][0].sprite, "spr_sacredGift");
  EXPECT_EQ(anzeige->posts[3][1].sprite, "spr_holyFavor");
  EXPECT_EQ(anzeige->posts[3][0].verdict_text, "noch nie");
  // The empty score text keeps the score column blank; without it the row would show dashes.
  EXPECT_EQ(anzeige->posts[3][0].score_text, "");
  EXPECT_TRUE(anzeige->letzter_status().starts_with("Begegnung: ")) << anzeige->letzter_status();
  app.beenden();
}

}  // namespace
}  // namespace qv
