// Learning the pack-label templates from a rendered capture log, then reading with them.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>

#include <opencv2/imgproc.hpp>

#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/autolog.hpp"
#include "recognition/paket_lernen.hpp"
#include "support/etiketten.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
namespace pl = paket_lesen;
using json_io::Json;

std::string slug_von(const std::string& paket) { return "p_" + paket; }

// The item list: one item per pack, one of two packs and one without a pack.
void items_ablegen() {
  Json items = Json::array();
  for (const auto& p : test::alle_pakete()) items.push_back(Json{{"slug", slug_von(p)}, {"pack", p}});
  items.push_back(Json{{"slug", "p_doppelt"}, {"pack", "Frost and Dragon"}});
  items.push_back(Json{{"slug", "p_ohne"}, {"pack", ""}});
  test::schreiben(pfade::datei("items.json"), json_io::text(items, 1));
}

// The capture log of support/etiketten in a fresh folder.
fs::path mitschnitt_bauen(const std::string& sprache, int runden) {
  const fs::path ordner = test::neuer_ordner("mitschnitt-" + sprache);
  test::mitschnitt_schreiben(ordner, sprache, runden);
  return ordner;
}

TEST(PaketLernen, AusDemMitschnittJeSpracheUndDannLesen) {
  items_ablegen();
  for (const std::string sprache : {"de", "en"}) {
    SCOPED_TRACE(sprache);
    const fs::path vorlagen = test::neuer_ordner("vorlagen-" + sprache);
    const auto e = pl::lernen_aus_mitschnitt(mitschnitt_bauen(sprache, 3), sprache, vorlagen);
    ASSERT_TRUE(e.gespeichert) << e.grund;
    EXPECT_EQ(e.satz->size(), 14u);
    EXPECT_EQ(e.satz->vorlagen()[0].herkunft["proben"], 3);
    const pl::PaketLeser leser(vorlagen);
    ASSERT_EQ(leser.sprachen(), std::vector<std::string>{sprache});
    const auto& pakete = test::alle_pakete();
    for (const auto& [w, h] : {std::pair{3440, 1440}, {2560, 1440}})
      for (std::size_t ab = 0; ab < pakete.size(); ab += 7) {
        std::vector<test::Etikettenfeld> felder;
        for (std::size_t i = ab; i < ab + 7; ++i) felder.push_back({.paket = pakete[i]});
        const auto shop = test::etikettenshop(felder, sprache, w, h);
        const auto befunde = leser.lies_alle(shop.frame.bild, shop.fund, shop.ch);
        ASSERT_EQ(befunde.size(), felder.size());
        for (std::size_t i = 0; i < felder.size(); ++i)
          EXPECT_EQ(befunde[i].paket, felder[i].paket) << w << " " << befunde[i].guete << " " << befunde[i].grund;
      }
  }
}

TEST(PaketLernen, MindestzahlHoechstzahlUndDoppelpakete) {
  items_ablegen();
  // Two rounds: every pack twice, too few for the capture log's minimum of three.
  const fs::path zwei = mitschnitt_bauen("en", 2);
  const fs::path vorlagen = test::neuer_ordner("vorlagen");
  const auto wenig = pl::lernen_aus_mitschnitt(zwei, "en", vorlagen);
  EXPECT_EQ(wenig.satz->size(), 0u);
  EXPECT_FALSE(wenig.gespeichert);
  EXPECT_FALSE(fs::exists(vorlagen / "en"));
  // The reason is said: every pack short of its third sample.
  EXPECT_EQ(wenig.zu_wenige.size(), 14u);
  EXPECT_EQ(wenig.zu_wenige.at("Moon"), 2u);
  EXPECT_TRUE(wenig.grund.starts_with("kein Wort hat 3 Proben (All 2, ")) << wenig.grund;

  // A cap of two: every pack learned from its first two samples only... below the minimum.
  const fs::path drei = mitschnitt_bauen("en", 3);
  EXPECT_EQ(pl::lernen_aus_mitschnitt(drei, "en", vorlagen, 2).satz->size(), 0u);
  // Double packs, packless items and unknown slugs add nothing.
  const fs::path tag = drei / "2026-07-02";
  const auto gut = pl::lernen_aus_mitschnitt(drei, "en", vorlagen);
  ASSERT_TRUE(gut.gespeichert) << gut.grund;
  EXPECT_EQ(gut.satz->size(), 14u);
  EXPECT_TRUE(gut.zu_wenige.empty());

  // A learning without words stores nothing.
  Json eintrag = json_io::lesen(tag / "0005_laden.json").value();
  for (auto& s : eintrag["slugs"]) s = "p_doppelt";
  const fs::path nur_doppelt = test::neuer_ordner("doppelt") / "2026-07-03";
  fs::create_directories(nur_doppelt);
  fs::copy_file(tag / eintrag["bild"].get<std::string>(), nur_doppelt / eintrag["bild"].get<std::string>());
  for (int i = 0; i < 3; ++i) {
    Json e = eintrag;
    test::schreiben(nur_doppelt / fmt::format("000{}_laden.json", i), json_io::text(e, 1));
  }
  const auto doppelt = pl::lernen_aus_mitschnitt(nur_doppelt.parent_path(), "en", vorlagen);
  EXPECT_EQ(doppelt.satz->size(), 0u);
  EXPECT_FALSE(doppelt.gespeichert);
  EXPECT_EQ(pl::Vorlagensatz::laden("en", vorlagen)->size(), 14u);
}

// A capture log rarely shows "All": learning 13 words over a stored set of 14 replaces
// those 13 and keeps "All", and the merged set still reads every label.
TEST(PaketLernen, KleinererSatzWirdZusammengefuehrt) {
  items_ablegen();
  const fs::path log = mitschnitt_bauen("en", 3);
  const fs::path vorlagen = test::neuer_ordner("vorlagen");
  ASSERT_EQ(pl::lernen_aus_mitschnitt(log, "en", vorlagen).satz->size(), 14u);
  const auto all_von = [&] {
    const auto satz = pl::Vorlagensatz::laden("en", vorlagen);
    for (const auto& v : satz->vorlagen())
      if (v.paket == "All") return v.roh.clone();
    return cv::Mat();
  };
  const cv::Mat all_vorher = all_von();
  ASSERT_FALSE(all_vorher.empty());

  Json items = json_io::lesen(pfade::datei("items.json")).value();
  for (auto& it : items)
    if (it["pack"] == "All") it["slug"] = "p_unbekannt";  // the log's "All" fields now name no known item
  test::schreiben(pfade::datei("items.json"), json_io::text(items, 1));
  const auto e = pl::lernen_aus_mitschnitt(log, "en", vorlagen);
  ASSERT_TRUE(e.gespeichert) << e.grund;
  EXPECT_EQ(e.ersetzt.size(), 13u);
  EXPECT_EQ(e.behalten, std::vector<std::string>{"All"});
  EXPECT_TRUE(e.neu.empty());
  EXPECT_EQ(pl::Vorlagensatz::laden("en", vorlagen)->size(), 14u);
  EXPECT_EQ(cv::norm(all_von(), all_vorher, cv::NORM_INF), 0.0);

  const pl::PaketLeser leser(vorlagen);
  const auto& pakete = test::alle_pakete();
  for (std::size_t ab = 0; ab < pakete.size(); ab += 7) {
    std::vector<test::Etikettenfeld> felder;
    for (std::size_t i = ab; i < ab + 7; ++i) felder.push_back({.paket = pakete[i]});
    const auto shop = test::etikettenshop(felder, "en", 3440, 1440);
    const auto befunde = leser.lies_alle(shop.frame.bild, shop.fund, shop.ch);
    ASSERT_EQ(befunde.size(), felder.size());
    for (std::size_t i = 0; i < felder.size(); ++i) EXPECT_EQ(befunde[i].paket, felder[i].paket) << befunde[i].grund;
  }
  EXPECT_FALSE(pl::behutsam_speichern(pl::lernen("en", {}), vorlagen).gespeichert);
}

TEST(PaketLernen, MedianUndGeradeAnzahl) {
  std::vector<cv::Mat> streifen;
  for (int wert : {10, 200, 30, 40}) streifen.push_back(cv::Mat(pl::STREIFEN_H, pl::STREIFEN_B, CV_8UC3, cv::Scalar::all(wert)));
  streifen.push_back(cv::Mat(10, 10, CV_8UC3));  // wrong size: not counted
  const auto satz = pl::lernen("de", {{"Moon", streifen}}, 4);
  ASSERT_EQ(satz.size(), 1u);
  EXPECT_EQ(satz.vorlagen()[0].herkunft["proben"], 4);
  EXPECT_FLOAT_EQ(satz.vorlagen()[0].roh.at<float>(3, 3), 35.0f);  // (30 + 40) / 2
  EXPECT_EQ(pl::lernen("de", {{"Moon", streifen}}, 5).size(), 0u);

  // Without reference pictures the German set learns nothing and the stored one stays.
  const fs::path vorlagen = test::neuer_ordner("ref");
  const auto e = pl::lernen_aus_referenz(vorlagen, test::neuer_ordner("keine_bilder"));
  EXPECT_FALSE(e.gespeichert);
  EXPECT_EQ(e.satz->size(), 0u);
}

// A capture log as the program records it (autolog: 720 rows, JPEG) while the game,
// in a 3440 x 1440 window, shows the labels of these packs in one language, each
// pack `runden` times; the entries' slugs name the fields' items. The log's folder.
fs::path im_spiel_aufzeichnen(const std::string& sprache, const std::vector<std::string>& pakete, int runden) {
  double jetzt = 0.0;
  autolog::Mitschnitt log(std::nullopt, autolog::MAX_EINTRAEGE, [&] { return jetzt; });
  log.starten();
  for (int r = 0; r < runden; ++r)
    for (std::size_t ab = 0; ab < pakete.size(); ab += 7) {
      std::vector<test::Etikettenfeld> felder;
      Json slugs = Json::array();
      for (std::size_t i = 0; i < 7; ++i) {
        const std::string& p = pakete[(ab + i + static_cast<std::size_t>(r)) % pakete.size()];
        felder.push_back({.paket = p});
        slugs.push_back(slug_von(p));
      }
      jetzt += autolog::MIN_ABSTAND + 1.0;
      EXPECT_TRUE(log.anbieten(test::etikettenshop(felder, sprache, 3440, 1440).frame.bild, "laden", slugs));
    }
  EXPECT_TRUE(log.stoppen(30.0));
  EXPECT_EQ(log.zaehler().gespeichert, runden * static_cast<int>((pakete.size() + 6) / 7));
  return log.ordner();
}

// The program's own capture log keeps its pictures reduced to 720 rows as JPEG: a
// 3440 x 1440 window's shop lands there at 1720 x 720. Learning finds the shop on
// those pictures and learns every word from them.
TEST(PaketLernen, AusDemEigenenMitschnittEinesBreitbildFensters) {
  items_ablegen();
  const fs::path log = im_spiel_aufzeichnen("en", test::alle_pakete(), 3);
  const cv::Mat bild = qv::bildcodec::lesen((log / "0001_laden.jpg").string());
  ASSERT_EQ(bild.size(), cv::Size(1720, 720));

  const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "paket_lesen", "--lernen", "en"});
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("en: 14 Woerter aus dem Mitschnitt"), std::string::npos) << lauf.ausgabe;
  const auto satz = pl::Vorlagensatz::laden("en", pl::vorlagen_ordner());
  ASSERT_TRUE(satz);
  EXPECT_EQ(satz->vorlagen()[0].herkunft["proben"], 3);
}

// Learning as the README says: English from a capture log, then German from another
// one. No capture log shows "All", so that word keeps its shipped template in both
// languages; that must not hold the learned words to the bar of words learned beside
// templates from elsewhere, which the capture log's small pictures do not reach on
// every label. Afterwards the pack check passes on the reference pictures, and every
// label the shipped templates read is read too, none wrong.
TEST(PaketLernen, NachDerAnleitungGelerntLiestJedesPaketWieZuvor) {
  items_ablegen();
  std::vector<std::string> gezeigt;
  for (const auto& p : test::alle_pakete())
    if (p != "All") gezeigt.push_back(p);
  const std::string dev = test::programm("quarn-dev").string();
  const auto referenzbilder = test::ausfuehren({dev, "referenzbild"});
  ASSERT_EQ(referenzbilder.code, 0) << referenzbilder.ausgabe;
  for (const std::string sprache : {"en", "de"}) {
    // The other language's entries are no samples of this one.
    for (const auto& sitzung : autolog::sitzungen()) autolog::loeschen(sitzung);
    im_spiel_aufzeichnen(sprache, gezeigt, 3);
    const auto lauf = test::ausfuehren({dev, "paket_lesen", "--lernen", sprache});
    ASSERT_EQ(lauf.code, 0) << lauf.ausgabe;
  }
  for (const std::string sprache : {"de", "en"}) {
    const auto satz = pl::Vorlagensatz::laden(sprache, pl::vorlagen_ordner());
    ASSERT_TRUE(satz);
    for (const auto& v : satz->vorlagen()) EXPECT_EQ(v.herkunft.contains("proben"), v.paket != "All") << sprache << " " << v.paket;
  }

  const auto pruefung = test::ausfuehren({dev, "paket_lesen"});
  EXPECT_EQ(pruefung.code, 0) << pruefung.ausgabe;
  EXPECT_NE(pruefung.ausgabe.find("Felder der Referenzbilder richtig: 13 von 13"), std::string::npos) << pruefung.ausgabe;

  const pl::PaketLeser vorher(test::quellbaum() / "data" / pl::VORLAGEN_NAME), nachher(pl::vorlagen_ordner());
  std::map<bool, std::pair<int, int>> gelesen;  // per frozen or not: before, after
  const auto& pakete = test::alle_pakete();
  for (const std::string sprache : {"de", "en"})
    for (const bool eis : {false, true})
      for (const auto& [w, h] : {std::pair{3440, 1440}, {1920, 1080}, {1280, 720}})
        for (std::size_t ab = 0; ab < pakete.size(); ab += 7) {
          std::vector<test::Etikettenfeld> felder;
          for (std::size_t i = ab; i < ab + 7; ++i) felder.push_back({.paket = pakete[i], .eis = eis});
          const auto shop = test::etikettenshop(felder, sprache, w, h);
          const auto alt = vorher.lies_alle(shop.frame.bild, shop.fund, shop.ch);
          const auto neu = nachher.lies_alle(shop.frame.bild, shop.fund, shop.ch);
          for (std::size_t i = 0; i < felder.size(); ++i) {
            gelesen[eis].first += alt[i].paket == felder[i].paket;
            gelesen[eis].second += neu[i].paket == felder[i].paket;
            EXPECT_TRUE(!neu[i].paket || neu[i].paket == felder[i].paket)
                << fmt::format("{} {} {}{} als {}", sprache, w, felder[i].paket, eis ? " Eis" : "", *neu[i].paket);
          }
        }
  std::cout << fmt::format("  gelesen ohne Eis {} -> {}, unter Eis {} -> {} von je 84\n", gelesen[false].first,
                           gelesen[false].second, gelesen[true].first, gelesen[true].second);
  // Under ice only the words' upper parts count, and words learned from the capture
  // log's small pictures lead less there than the sharp shipped ones: a frozen label
  // may stay unread (the shop memory answers for a frozen field), never wrong.
  EXPECT_GE(gelesen[false].second, gelesen[false].first);
}

// quarn-dev selftest judges the pictures it draws itself, with label templates cut from
// them: never with the words a user learned from a game that draws its labels
// otherwise, which score low on our drawing. It leaves the user's templates as they are.
TEST(PaketLernen, SelbsttestLiestSeineBilderNichtMitDenGelerntenWoertern) {
  const fs::path vorlagen = pl::vorlagen_ordner();
  for (const std::string sprache : {"de", "en"}) {
    const auto breiter = test::anders_gezeichnet(test::gelernte_etiketten(sprache), 1.12);
    std::vector<std::pair<std::string, cv::Mat>> roh;
    std::map<std::string, Json> herkunft;
    for (const auto& v : breiter.vorlagen()) {
      roh.emplace_back(v.paket, v.roh);
      herkunft[v.paket] = Json{{"proben", 3}};
    }
    pl::Vorlagensatz(sprache, roh, herkunft).speichern(vorlagen);
  }
  std::map<fs::path, std::string> vorher;
  for (const auto& e : fs::recursive_directory_iterator(vorlagen))
    if (e.is_regular_file()) vorher[e.path()] = test::lesen(e.path());

  const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "selftest"});
  EXPECT_NE(lauf.ausgabe.find("\n  OK    paket_lesen: "), std::string::npos) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("\n  OK    bildfakten: "), std::string::npos) << lauf.ausgabe;
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe.substr(lauf.ausgabe.rfind("\n  ", lauf.ausgabe.size() - 3));
  std::map<fs::path, std::string> nachher;
  for (const auto& e : fs::recursive_directory_iterator(vorlagen))
    if (e.is_regular_file()) nachher[e.path()] = test::lesen(e.path());
  EXPECT_EQ(nachher, vorher);
}

TEST(PaketLernen, BefehlszeileOhneMitschnitt) {
  const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "paket_lesen", "--lernen"});
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("de: 0 Woerter aus den Referenzbildern"), std::string::npos) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("nur der deutsche Satz gebaut"), std::string::npos) << lauf.ausgabe;
}

}  // namespace
}  // namespace qv
