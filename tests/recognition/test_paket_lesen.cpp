#include <gtest/gtest.h>

#include <fmt/format.h>

#include <opencv2/imgproc.hpp>

#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/paket_lesen.hpp"
#include "support/etiketten.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace pl = paket_lesen;
namespace fs = std::filesystem;

fs::path mitgeliefert() { return test::quellbaum() / "data" / pl::VORLAGEN_NAME; }

const pl::PaketLeser& leser() {
  static const pl::PaketLeser l(mitgeliefert());
  return l;
}

std::string text(const pl::Befund& b) {
  return (b.paket ? *b.paket : "-") + " q=" + std::to_string(b.guete) + " a=" + std::to_string(b.abstand) + " " +
         b.grund;
}

// Every pack's label in both languages, at the reference size and at smaller windows
// down to 1280 x 720, where the word stands in a handful of pixels, with and without
// ice: read right, and in the language it was written in (except the two words both
// languages share, and under ice, where only the words' upper halves count and
// "Sturm" and "Storm" look alike).
TEST(PaketLesen, JedesEtikettInBeidenSprachen) {
  ASSERT_EQ(leser().sprachen(), (std::vector<std::string>{"de", "en"}));
  ASSERT_EQ(leser().size(), 28u);
  const auto& pakete = test::alle_pakete();
  for (const std::string sprache : {"de", "en"})
    for (const auto& [w, h] : {std::pair{3440, 1440}, {1920, 1080}, {1600, 900}, {1280, 720}})
      for (std::size_t ab = 0; ab < pakete.size(); ab += 7) {
        std::vector<test::Etikettenfeld> felder;
        for (std::size_t i = ab; i < ab + 7; ++i) felder.push_back({.paket = pakete[i], .eis = i % 3 == 1});
        const auto shop = test::etikettenshop(felder, sprache, w, h);
        const auto befunde = leser().lies_alle(shop.frame.bild, shop.fund, shop.ch);
        ASSERT_EQ(befunde.size(), felder.size());
        for (std::size_t i = 0; i < felder.size(); ++i) {
          SCOPED_TRACE(sprache + " " + std::to_string(w) + " " + felder[i].paket + (felder[i].eis ? " Eis" : ""));
          EXPECT_EQ(befunde[i].paket, felder[i].paket) << text(befunde[i]);
          EXPECT_EQ(befunde[i].grund, "");
          if (!felder[i].eis && felder[i].paket != "Neutral" && felder[i].paket != "Goblin") { EXPECT_EQ(befunde[i].sprache, sprache); }
        }
      }
}

// The reader's knobs reach the decision and the reading; the defaults are today's.
TEST(PaketLesen, KnoepfeZaehlen) {
  pl::Einstellungen milder;
  milder.guete_min = 0.55;
  pl::Einstellungen enger;
  enger.zweiter_abstand_px = 200;  // a label 104 columns away now competes for the same place
  pl::Einstellungen all_im_mitschnitt;
  all_im_mitschnitt.nie_im_mitschnitt.clear();
  const std::vector<pl::Treffer> knapp = {{0.58, "Moon", "de", 80}, {0.3, "Dark", "de", 80}};
  const std::vector<pl::Treffer> zwei = {{0.8, "Holy", "de", 30}, {0.7, "Flame", "de", 134}};
  const std::vector<pl::Treffer> gelernt = {{0.7, "Moon", "de", 80, true}, {0.3, "All", "de", 80}};
  struct Fall {
    const char* name;
    const std::vector<pl::Treffer>& liste;
    pl::Einstellungen k;
    std::optional<std::string> paket;
    std::string grund;
  };
  for (const Fall& f : {Fall{"knapp, Vorgabe", knapp, {}, std::nullopt, "Guete 0.58 < 0.6"},
                        Fall{"knapp, milder", knapp, milder, "Moon", ""},
                        Fall{"zwei, Vorgabe", zwei, {}, "Holy and Flame", ""},
                        Fall{"zwei, enger", zwei, enger, std::nullopt, "Abstand 0.10 < 0.12"},
                        Fall{"gelernt neben All, Vorgabe", gelernt, {}, "Moon", ""},
                        Fall{"gelernt neben All, All im Mitschnitt", gelernt, all_im_mitschnitt, std::nullopt,
                             "Guete 0.70 < 0.75"}}) {
    const auto b = pl::entscheiden(f.liste, false, false, f.k);
    EXPECT_EQ(b.paket, f.paket) << f.name;
    EXPECT_EQ(b.grund, f.grund) << f.name;
  }

  const std::vector<test::Etikettenfeld> felder{{.paket = "Holy"}, {.paket = "Dark", .eis = true}};
  const auto shop = test::etikettenshop(felder, "de", 1920, 1080);
  pl::Einstellungen streng;
  streng.guete_min = streng.guete_min_eis = 1.01;
  const pl::PaketLeser strenger(mitgeliefert(), std::nullopt, streng);
  EXPECT_EQ(strenger.einstellungen(), streng);
  EXPECT_EQ(leser().einstellungen(), pl::Einstellungen{});
  const auto gelesen = leser().lies_alle(shop.frame.bild, shop.fund, shop.ch);
  const auto keins = strenger.lies_alle(shop.frame.bild, shop.fund, shop.ch);
  ASSERT_EQ(gelesen.size(), 2u);
  ASSERT_EQ(keins.size(), 2u);
  for (std::size_t i = 0; i < felder.size(); ++i) {
    EXPECT_EQ(gelesen[i].paket, felder[i].paket) << i;
    EXPECT_FALSE(keins[i].paket) << i;
    EXPECT_EQ(keins[i].guete, gelesen[i].guete) << i;  // the same match, only judged by other knobs
  }
}

// The shop is found in the picture itself; a frame without a shop reads as nothing.
TEST(PaketLesen, LadenImBildSelbstGefunden) {
  const std::vector<test::Etikettenfeld> felder{{.paket = "Holy"}, {.paket = "Moon"}, {.paket = "Dark", .eis = true},
                                                {.paket = "Elven"}, {.paket = "Flame"}, {.paket = "Frost"}};
  const auto shop = test::etikettenshop(felder, "en", 2560, 1440);
  const auto befunde = paket_lesen::lies_shop(capture::bildrahmen(shop.frame.bild), &leser());
  ASSERT_EQ(befunde.size(), felder.size());
  for (std::size_t i = 0; i < felder.size(); ++i) EXPECT_EQ(befunde[i].paket, felder[i].paket) << text(befunde[i]);
  EXPECT_TRUE(paket_lesen::lies_shop(capture::bildrahmen(cv::Mat(720, 1280, CV_8UC3, cv::Scalar::all(0))),
                                     &leser())
                  .empty());
}

// Two labels side by side give both packs, the left one first, however the
// pictures were drawn; under ice never two.
TEST(PaketLesen, ZweiEtikettenNebeneinander) {
  for (const std::string sprache : {"de", "en"}) {
    const auto shop = test::etikettenshop({{.paket = "Holy", .zweites_paket = "Flame"},
                                           {.paket = "Flame", .zweites_paket = "Holy"},
                                           {.paket = "Holy", .eis = true, .zweites_paket = "Flame"}},
                                          sprache);
    const auto b = leser().lies_alle(shop.frame.bild, shop.fund, shop.ch);
    EXPECT_EQ(b[0].paket, "Holy and Flame") << sprache << " " << text(b[0]);
    EXPECT_EQ(b[1].paket, "Flame and Holy") << sprache << " " << text(b[1]);
    EXPECT_TRUE(!b[2].paket || b[2].paket->find(" and ") == std::string::npos) << sprache << " " << text(b[2]);
  }
}

// A double label must never read as one of its packs, at any window size: at
// 1280 x 720 the second word often scores too low to be read, and under ice it is
// never read, so the box's width tells that there are two.
TEST(PaketLesen, DoppeltesEtikettNieAlsEinesGelesen) {
  const auto& pakete = test::alle_pakete();
  for (const std::string sprache : {"de", "en"}) {
    for (const auto& [w, h] : {std::pair{1280, 720}, {1366, 768}, {1920, 1080}, {3440, 1440}}) {
      for (std::size_t a = 0; a < pakete.size(); ++a) {
        const std::vector<test::Etikettenfeld> felder = {
            {.paket = pakete[a]},
            {.paket = pakete[a], .zweites_paket = pakete[(a + 3) % 14]},
            {.paket = pakete[a], .eis = true, .zweites_paket = pakete[(a + 7) % 14]},
            {.paket = pakete[a], .eis = true}};
        const auto shop = test::etikettenshop(felder, sprache, w, h);
        const auto befunde = leser().lies_alle(shop.frame.bild, shop.fund, shop.ch);
        for (std::size_t i = 0; i < felder.size(); ++i) {
          SCOPED_TRACE(fmt::format("{} {}x{} {} {}", sprache, w, h, felder[i].paket, felder[i].zweites_paket));
          const auto [fx, fy] = shop.fund.zentren[i];
          EXPECT_EQ(pl::ist_doppelkasten(pl::label_streifen(shop.frame.bild, fx, fy, shop.fund.muenz_pos[i], shop.ch)),
                    !felder[i].zweites_paket.empty());
          if (!felder[i].zweites_paket.empty()) {
            const std::string paar = pakete[a] + " and " + felder[i].zweites_paket;
            EXPECT_TRUE(!befunde[i].paket || befunde[i].paket == paar) << text(befunde[i]);
          }
        }
      }
    }
  }
}

struct Fall {
  const char* name;
  std::vector<pl::Treffer> liste;
  bool eis;
  std::optional<std::string> paket;
  double abstand;
  std::optional<std::string> zweitbester;
  std::string grund;
  bool doppelkasten = false;
};

TEST(PaketLesen, EntscheidungAnDenSchwellen) {
  const std::vector<Fall> faelle = {
      {"genau an beiden Schwellen", {{0.6, "Moon", "de", 80}, {0.48, "Dark", "de", 82}}, false, "Moon", 0.12, "Dark", ""},
      {"Guete knapp darunter", {{0.599, "Moon", "de", 80}, {0.3, "Dark", "de", 82}}, false, std::nullopt, 0.299, "Dark",
       "Guete 0.60 < 0.6"},
      {"Vorsprung zu klein", {{0.8, "Moon", "de", 80}, {0.69, "Dark", "en", 90}}, false, std::nullopt, 0.8 - 0.69, "Dark",
       "Abstand 0.11 < 0.12"},
      {"Eis: genau an beiden Schwellen", {{0.45, "Moon", "de", 80}, {0.27, "Dark", "de", 82}}, true, "Moon", 0.18, "Dark",
       ""},
      {"Eis: Guete darunter", {{0.449, "Moon", "de", 80}}, true, std::nullopt, 0.449, std::nullopt, "Guete 0.45 < 0.45"},
      {"Eis: Vorsprung zu klein", {{0.7, "Moon", "de", 80}, {0.53, "Dark", "de", 80}}, true, std::nullopt, 0.7 - 0.53,
       "Dark", "Abstand 0.17 < 0.18"},
      // The same word in the other language is no rival: the lead comes from the best other pack.
      {"gleiches Wort in beiden Sprachen",
       {{0.9, "Neutral", "de", 80}, {0.9, "Neutral", "en", 80}, {0.5, "Holy", "de", 82}}, false, "Neutral", 0.4, "Holy", ""},
      // A rival 40 or more columns away is no same-place rival; below the quality threshold no second label.
      {"ferner Schwacher", {{0.8, "Moon", "de", 30}, {0.59, "Dark", "de", 130}}, false, "Moon", 0.8, std::nullopt, ""},
      {"zweites Etikett rechts", {{0.8, "Holy", "de", 30}, {0.7, "Flame", "de", 69}, {0.65, "Flame", "de", 134}}, false,
       "Holy and Flame", 0.8 - 0.7, "Flame", ""},
      {"zweites Etikett links", {{0.8, "Flame", "en", 134}, {0.61, "Holy", "en", 30}}, false, "Holy and Flame", 0.8,
       std::nullopt, ""},
      {"zweites Etikett knapp zu nah", {{0.8, "Flame", "en", 134}, {0.61, "Holy", "en", 95}}, false, "Flame",
       0.8 - 0.61, "Holy", ""},
      {"gleiches Paket daneben", {{0.8, "Holy", "de", 30}, {0.7, "Holy", "en", 134}}, false, "Holy", 0.8, std::nullopt, ""},
      {"Eis: nie zwei", {{0.8, "Holy", "de", 30}, {0.7, "Flame", "de", 134}}, true, "Holy", 0.8, std::nullopt, ""},
      {"keine Treffer", {}, false, std::nullopt, 0.0, std::nullopt, "kein Streifen"},
      // In a box of two labels one pack alone is no answer.
      {"Doppelkasten, zweites Wort zu schwach", {{0.8, "Moon", "de", 30}, {0.59, "Dark", "de", 130}}, false,
       std::nullopt, 0.8, std::nullopt, "zweites Etikett nicht lesbar", true},
      {"Doppelkasten unter Eis", {{0.8, "Holy", "de", 30}, {0.7, "Flame", "de", 134}}, true, std::nullopt, 0.8,
       std::nullopt, "zweites Etikett nicht lesbar", true},
      {"Doppelkasten gelesen", {{0.8, "Holy", "de", 30}, {0.65, "Flame", "de", 134}}, false, "Holy and Flame", 0.8,
       std::nullopt, "", true},
      // A language learned from the screen beside a shipped one: its words count from a higher score.
      {"gelernt neben mitgeliefert", {{0.74, "Elven", "de", 80, true}, {0.5, "Witch", "en", 82}}, false, std::nullopt,
       0.24, "Witch", "Guete 0.74 < 0.75"},
      {"gelernt neben mitgeliefert, hoch genug", {{0.75, "Elven", "de", 80, true}, {0.5, "Witch", "en", 82}}, false,
       "Elven", 0.25, "Witch", ""},
      {"mitgeliefertes Wort neben gelerntem Satz", {{0.61, "Witch", "en", 80}, {0.4, "Elven", "de", 82, true}}, false,
       "Witch", 0.61 - 0.4, "Elven", ""},
      {"beide Sprachen gelernt", {{0.61, "Elven", "de", 80, true}, {0.4, "Witch", "en", 82, true}}, false, "Elven",
       0.61 - 0.4, "Witch", ""},
      // A word of the learned language on a template from elsewhere is drawn otherwise too.
      {"eine Sprache teils gelernt", {{0.61, "Elven", "de", 80, true}, {0.4, "Witch", "de", 82}}, false, std::nullopt,
       0.61 - 0.4, "Witch", "Guete 0.61 < 0.75"},
      // "All", which no capture log shows, keeps its template from elsewhere in every language.
      {"gelernt, nur All mitgeliefert", {{0.61, "Elven", "de", 80, true}, {0.4, "All", "de", 82}, {0.3, "All", "en", 82}},
       false, "Elven", 0.61 - 0.4, "All", ""},
      {"Eis: gelernt neben mitgeliefert", {{0.62, "Elven", "de", 80, true}, {0.4, "Witch", "en", 82}}, true,
       std::nullopt, 0.62 - 0.4, "Witch", "Guete 0.62 < 0.63"},
      {"zweites Etikett eines gelernten Worts zu schwach",
       {{0.9, "Holy", "de", 30, true}, {0.7, "Flame", "de", 134, true}, {0.5, "Flame", "en", 134}}, false, "Holy", 0.9,
       std::nullopt, ""},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const auto b = pl::entscheiden(f.liste, f.eis, f.doppelkasten);
    EXPECT_EQ(b.paket, f.paket);
    EXPECT_DOUBLE_EQ(b.abstand, f.abstand);
    EXPECT_EQ(b.zweitbester, f.zweitbester);
    EXPECT_EQ(b.grund, f.grund);
    EXPECT_EQ(b.sprache.has_value(), b.paket.has_value());
    if (!f.liste.empty()) { EXPECT_EQ(b.guete, f.liste.front().wert); }
  }
}

TEST(PaketLesen, StreifenNurImBild) {
  const auto shop = test::etikettenshop({{.paket = "Moon"}}, "de");
  const cv::Mat& bild = shop.frame.bild;
  const auto [fx, fy] = shop.fund.zentren[0];
  const auto muenze = shop.fund.muenz_pos[0];
  const cv::Mat mit = pl::label_streifen(bild, fx, fy, muenze, 1440);
  ASSERT_EQ(mit.size(), cv::Size(260, 46));
  // The coin and the field centre place the same strip when both sit where the game puts them.
  EXPECT_EQ(cv::norm(mit, pl::label_streifen(bild, fx, fy, std::nullopt, 1440), cv::NORM_INF), 0.0);
  // Near the top edge the strip would start above row 0.
  EXPECT_TRUE(pl::label_streifen(bild, fx, 120, std::nullopt, 1440).empty());
  EXPECT_EQ(leser().lies_feld(bild, fx, 120, std::nullopt, 1440).grund, "kein Streifen");
  EXPECT_TRUE(pl::label_streifen(cv::Mat(), fx, fy, muenze, 1440).empty());
  // From a played height of 200 on a strip is cut (scaled to 260 x 46), below it none.
  const cv::Mat klein(400, 400, CV_8UC3, cv::Scalar(60, 70, 80));
  EXPECT_TRUE(pl::label_streifen(klein, 200, 250, std::nullopt, 199).empty());
  EXPECT_EQ(pl::label_streifen(klein, 200, 250, std::nullopt, 200).size(), cv::Size(260, 46));
}

TEST(PaketLesen, OhneVorlagenSchweigtDerLeser) {
  const auto leer_ordner = test::neuer_ordner("keine_vorlagen");
  for (const auto& l : {pl::PaketLeser(leer_ordner), pl::PaketLeser(leer_ordner / "gibt_es_nicht")}) {
    EXPECT_TRUE(l.sprachen().empty());
    const auto shop = test::etikettenshop({{.paket = "Moon"}, {.paket = "Dark"}}, "de");
    for (const auto& b : l.lies_alle(shop.frame.bild, shop.fund, shop.ch)) {
      EXPECT_FALSE(b.paket);
      EXPECT_EQ(b.grund, "keine Vorlagen");
    }
    EXPECT_EQ(l.lies_streifen(cv::Mat()).grund, "keine Vorlagen");
  }
}

TEST(PaketLesen, VorlagensatzSpeichernUndLaden) {
  const auto ordner = test::neuer_ordner("vorlagen");
  cv::Mat gleit(26, 96, CV_32F, cv::Scalar(0.0f));
  cv::randu(gleit, 0.0f, 255.0f);
  gleit.at<float>(0, 0) = 200.9f;  // cut, not rounded
  const cv::Mat acht = cv::Mat(26, 96, CV_8UC1, cv::Scalar(90));
  std::map<std::string, json_io::Json> herkunft;
  herkunft["Frost"] = {{"proben", 7}};
  herkunft["Sea Serpent"] = {{"typ", "eigen"}, {"datei", "../woanders.png"}};
  pl::Vorlagensatz satz("fr", {{"Frost", gleit}, {"Sea Serpent", acht}}, herkunft);
  satz.speichern(ordner);

  const auto manifest = json_io::lesen(ordner / "fr" / "vorlagen.json");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(json_io::text(*manifest, 2), R"({
  "sprache": "fr",
  "vorlage": [
    96,
    26
  ],
  "pakete": {
    "Frost": {
      "datei": "Frost.png",
      "typ": "frosty",
      "proben": 7
    },
    "Sea Serpent": {
      "datei": "Sea_Serpent.png",
      "typ": "eigen"
    }
  }
})");
  EXPECT_EQ(test::lesen(ordner / "fr" / "vorlagen.json"), json_io::text(*manifest, 2));

  const auto geladen = pl::Vorlagensatz::laden("fr", ordner);
  ASSERT_TRUE(geladen);
  ASSERT_EQ(geladen->size(), 2u);
  EXPECT_EQ(geladen->pakete(), (std::vector<std::string>{"Frost", "Sea Serpent"}));
  EXPECT_EQ(geladen->vorlagen()[0].paket, "Frost");  // manifest order
  EXPECT_EQ(geladen->vorlagen()[0].roh.at<uchar>(0, 0), 200);
  EXPECT_EQ(geladen->vorlagen()[0].herkunft, (json_io::Json{{"typ", "frosty"}, {"proben", 7}}));
  EXPECT_EQ(geladen->vorlagen()[1].roh.at<uchar>(5, 5), 90);
  EXPECT_EQ(geladen->vorlagen()[0].vorlage.type(), CV_32F);

  // An empty set never replaces a stored language.
  EXPECT_THROW(pl::Vorlagensatz("fr", {}).speichern(ordner), std::invalid_argument);
  EXPECT_EQ(pl::Vorlagensatz::laden("fr", ordner)->size(), 2u);
}

// Names from a manifest become file names: only plain names inside the language's
// folder are used; anything else is refused when saving and skipped when loading.
TEST(PaketLesen, NurSchlichteDateinamen) {
  const cv::Mat acht(26, 96, CV_8UC1, cv::Scalar(90));
  EXPECT_THROW(pl::Vorlagensatz("de", {{"../Moon", acht}}), std::invalid_argument);
  EXPECT_THROW(pl::Vorlagensatz("../de", {{"Moon", acht}}), std::invalid_argument);
  EXPECT_THROW(pl::Vorlagensatz("de", {{"Moon", cv::Mat(20, 96, CV_8UC1)}}), std::invalid_argument);

  const auto ordner = test::neuer_ordner("unsicher");
  qv::bildcodec::schreiben((ordner / "geheim.png").string(), acht);
  fs::create_directories(ordner / "de");
  qv::bildcodec::schreiben((ordner / "de" / "Moon.png").string(), acht);
  test::schreiben(ordner / "de" / "vorlagen.json", R"({"sprache": "de", "vorlage": [96, 26], "pakete": {
    "Dark": {"datei": "../geheim.png", "typ": "dark"},
    "Holy": {"datei": "/etc/passwd", "typ": "holy"},
    "Moon": {"datei": "Moon.png", "typ": "moon"},
    "Elven": {"datei": "fehlt.png", "typ": "elven"}}})");
  const auto satz = pl::Vorlagensatz::laden("de", ordner);
  ASSERT_TRUE(satz);
  EXPECT_EQ(satz->pakete(), (std::vector<std::string>{"Moon"}));
  EXPECT_FALSE(pl::Vorlagensatz::laden("..", ordner / "de"));

  // A broken language is left out; the others load.
  fs::create_directories(ordner / "en");
  test::schreiben(ordner / "en" / "vorlagen.json", "{kaputt");
  fs::create_directories(ordner / "fr");
  test::schreiben(ordner / "fr" / "vorlagen.json", R"({"pakete": {"Moon": {"datei": "fehlt.png"}}})");
  EXPECT_EQ(pl::PaketLeser(ordner).sprachen(), (std::vector<std::string>{"de"}));
  EXPECT_EQ(pl::PaketLeser(ordner, std::vector<std::string>{"en", "de"}).sprachen(), (std::vector<std::string>{"de"}));
}

// The template folder comes from the shipped one when the data folder lacks it, and
// a folder the user has is left as it is.
TEST(PaketLesen, VorlagenOrdnerAusDerMitlieferung) {
  const fs::path ordner = pfade::daten_dir() / pl::VORLAGEN_NAME;
  fs::remove_all(ordner);
  EXPECT_EQ(pl::vorlagen_ordner(), ordner);
  EXPECT_EQ(test::lesen(ordner / "en" / "vorlagen.json"), test::lesen(mitgeliefert() / "en" / "vorlagen.json"));
  EXPECT_EQ(pl::PaketLeser().size(), 28u);

  test::schreiben(ordner / "en" / "vorlagen.json", "{}");
  EXPECT_EQ(pl::vorlagen_ordner(), ordner);
  EXPECT_EQ(test::lesen(ordner / "en" / "vorlagen.json"), "{}");
  EXPECT_EQ(pl::PaketLeser().sprachen(), (std::vector<std::string>{"de"}));
}

// One language learned from the screen, the other still on templates of another
// drawing: a label of that other language that only the learned language's words
// match ("Witch" close to "Elfen") stays unread or reads right, never as the wrong
// pack, while the learned language's own labels keep reading (under ice they may stay
// unread, as ever, but never wrong). The shipped English
// words, laid out a little wider or narrower than the screen draws them, stand for
// the other drawing.
TEST(PaketLesen, GelernteSpracheNebenFremdGezeichneter) {
  const auto& pakete = test::alle_pakete();
  const std::vector<std::pair<int, int>> groessen{{3440, 1440}, {1920, 1080}, {1600, 900}, {1280, 720}};
  const auto shop_mit = [&](const std::string& sprache, std::size_t ab, bool eis, int w, int h) {
    std::vector<test::Etikettenfeld> felder;
    for (std::size_t i = ab; i < ab + 7; ++i) felder.push_back({.paket = pakete[i], .eis = eis});
    return std::pair{felder, test::etikettenshop(felder, sprache, w, h)};
  };
  const auto de = test::gelernte_etiketten("de");
  const auto en = pl::Vorlagensatz::laden("en", mitgeliefert());
  ASSERT_TRUE(en);
  for (const double breite : {1.12, 0.88}) {
    const pl::PaketLeser l(mitgeliefert(), std::vector<pl::Vorlagensatz>{de, test::anders_gezeichnet(*en, breite)});
    for (const std::string sprache : {"de", "en"})
      for (const bool eis : {false, true})
        for (const auto& [w, h] : groessen)
          for (std::size_t ab = 0; ab < pakete.size(); ab += 7) {
            const auto [felder, shop] = shop_mit(sprache, ab, eis, w, h);
            const auto befunde = l.lies_alle(shop.frame.bild, shop.fund, shop.ch);
            for (std::size_t i = 0; i < felder.size(); ++i) {
              SCOPED_TRACE(fmt::format("{} {} {} {}{}", breite, sprache, w, felder[i].paket, eis ? " Eis" : ""));
              // Under ice too little of a word is left to demand every reading.
              if (befunde[i].paket || (sprache == "de" && !eis)) {
                EXPECT_EQ(befunde[i].paket, felder[i].paket) << text(befunde[i]);
              }
            }
          }
  }
}

}  // namespace
}  // namespace qv
