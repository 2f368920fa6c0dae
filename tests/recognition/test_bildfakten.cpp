#include <gtest/gtest.h>

#include "foundation/pfade.hpp"
#include "recognition/bildfakten.hpp"
#include "support/etiketten.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace bf = bildfakten;
namespace fs = std::filesystem;

std::shared_ptr<const paket_lesen::PaketLeser> mitgeliefert() {
  static const auto l =
      std::make_shared<const paket_lesen::PaketLeser>(test::quellbaum() / "data" / paket_lesen::VORLAGEN_NAME);
  return l;
}

// Whole rendered shops in both languages: every label and every rarity is read,
// frozen fields included, and becomes the observation the rating engine takes.
TEST(Bildfakten, GerenderteShopsInBeidenSprachen) {
  bf::Bildfakten fakten(mitgeliefert());
  const std::vector<std::string> seltenheiten{"common", "rare", "epic", "legendary"};
  const auto& pakete = test::alle_pakete();
  for (const std::string sprache : {"de", "en"})
    for (std::size_t ab = 0; ab < pakete.size(); ab += 7) {
      std::vector<test::Etikettenfeld> felder;
      for (std::size_t i = ab; i < ab + 7; ++i)
        felder.push_back({.paket = pakete[i], .seltenheit = seltenheiten[i % 4], .eis = i % 4 == 2});
      const auto shop = test::etikettenshop(felder, sprache, 1920, 1080);
      const auto f = fakten.zum_fund(capture::bildrahmen(shop.frame.bild), shop.fund);
      ASSERT_EQ(f.size(), felder.size());
      for (std::size_t i = 0; i < felder.size(); ++i) {
        SCOPED_TRACE(sprache + " " + felder[i].paket + (felder[i].eis ? " Eis" : ""));
        EXPECT_EQ(f[i].pack, felder[i].paket) << f[i].pack_grund;
        EXPECT_EQ(f[i].pack_grund, "");
        EXPECT_GE(f[i].pack_guete, felder[i].eis ? 0.45 : 0.6);
        EXPECT_EQ(f[i].rarity, felder[i].seltenheit) << f[i].rarity_grund;
        EXPECT_EQ(f[i].rarity_grund, "");
        EXPECT_EQ(f[i].als_beobachtung(), (bf::Beobachtung{felder[i].paket, felder[i].seltenheit}));
      }
      EXPECT_EQ(fakten.fehler(), "");
    }
}

TEST(Bildfakten, NurDieVerlangtenEtiketten) {
  bf::Bildfakten fakten(mitgeliefert());
  // A field without a label but with a price, and one with neither.
  const auto shop = test::etikettenshop(
      {{.paket = "Moon", .seltenheit = "epic"}, {.paket = "Dark"}, {.seltenheit = "rare"}, {.muenze = false}}, "de");
  const auto f = fakten.zum_fund(capture::bildrahmen(shop.frame.bild), shop.fund, std::vector<bool>{false, true, true});
  ASSERT_EQ(f.size(), 4u);
  EXPECT_FALSE(f[0].pack);  // the item list has it: not read, but the rarity is
  EXPECT_EQ(f[0].pack_grund, bf::GRUND_LISTE);
  EXPECT_EQ(f[0].rarity, "epic");
  EXPECT_EQ(f[1].pack, "Dark");
  EXPECT_EQ(f[1].pack_sprache, "de");
  EXPECT_FALSE(f[2].pack);
  EXPECT_TRUE(f[2].pack_grund.starts_with("Guete ")) << f[2].pack_grund;
  EXPECT_EQ(f[2].als_beobachtung(), (bf::Beobachtung{std::nullopt, "rare"}));
  EXPECT_EQ(f[3].pack_grund, bf::GRUND_LISTE);  // beyond the flags: not read
  EXPECT_EQ(f[3].rarity_grund, "keine Preis-Muenze (Tooltip oder leergekauft)");
  EXPECT_TRUE(f[3].leer());
  EXPECT_EQ(f[3].als_beobachtung(), std::nullopt);

  const auto b = fakten.beobachtungen(capture::bildrahmen(shop.frame.bild), shop.fund);
  EXPECT_EQ(b, (bf::Beobachtungen{bf::Beobachtung{"Moon", "epic"}, bf::Beobachtung{"Dark", "common"},
                                  bf::Beobachtung{std::nullopt, "rare"}, std::nullopt}));
}

TEST(Bildfakten, OhneVorlagenNurSeltenheiten) {
  for (auto fakten : {bf::Bildfakten(nullptr),
                      bf::Bildfakten(std::make_shared<const paket_lesen::PaketLeser>(test::neuer_ordner("leer")))}) {
    EXPECT_FALSE(fakten.paket_verfuegbar());
    EXPECT_TRUE(fakten.sprachen().empty());
    const auto shop = test::etikettenshop({{.paket = "Moon", .seltenheit = "rare"}, {.paket = "Holy", .eis = true}}, "en");
    const auto f = fakten.zum_fund(capture::bildrahmen(shop.frame.bild), shop.fund);
    ASSERT_EQ(f.size(), 2u);
    for (const auto& x : f) EXPECT_EQ(x.pack_grund, "kein Streifen");
    EXPECT_EQ(f[0].rarity, "rare");
    EXPECT_EQ(f[1].rarity, "common");
    const auto b = fakten.bericht();
    EXPECT_EQ(b["paket_verfuegbar"], false);
    EXPECT_EQ(b["vorlagen"], json_io::Json::object());
    EXPECT_EQ(b["ohne_vorlage"].size(), 14u);
  }
  const auto b = bf::Bildfakten(mitgeliefert()).bericht();
  EXPECT_EQ(json_io::text(b, -1),
            R"({"paket_verfuegbar": true, "vorlagen": {"de": 14, "en": 14}, "pakete_gesamt": 14, "ohne_vorlage": [], )"
            R"("seltenheiten": ["common", "epic", "legendary", "rare"], )"
            R"("tafelzeilen_unbelegt": ["tafelzeile_5", "tafelzeile_6", "tafelzeile_7"]})");
}

// Nothing in the chain may stop the recognition cycle: a failure gives empty facts
// for every field and leaves its text; the next call reads afresh.
TEST(Bildfakten, FehlerGebenLeereFakten) {
  bf::Bildfakten fakten(mitgeliefert());
  const auto shop = test::etikettenshop({{.paket = "Moon"}, {.paket = "Dark"}}, "de");
  EXPECT_TRUE(fakten.zum_fund(capture::bildrahmen(shop.frame.bild), std::nullopt).empty());
  EXPECT_TRUE(fakten.zum_fund(capture::bildrahmen(cv::Mat()), shop.fund).empty());

  cv::Mat grau;  // not a colour picture: the rarity reader cannot convert it
  cv::extractChannel(shop.frame.bild, grau, 0);
  const auto f = fakten.zum_fund(capture::bildrahmen(grau), shop.fund);
  ASSERT_EQ(f.size(), 2u);
  for (const auto& x : f) {
    EXPECT_FALSE(x.pack);
    EXPECT_EQ(x.pack_grund, "nicht gelesen");
    EXPECT_EQ(x.rarity_grund, "nicht gelesen");
  }
  EXPECT_FALSE(fakten.fehler().empty());
  EXPECT_EQ(fakten.zum_fund(capture::bildrahmen(shop.frame.bild), shop.fund)[1].pack, "Dark");
}

// The self-check passes with the shipped templates and fails without any.
TEST(Bildfakten, SelbstpruefungMitUndOhneVorlagen) {
  // Without the reference pictures it compares nothing: skipped and counted, never a bare pass.
  const auto leer = test::ausfuehren({test::programm("quarn-dev").string(), "bildfakten"});
  EXPECT_EQ(leer.code, 0) << leer.ausgabe;
  // Each missing picture is named with its path, and the comparison as a whole.
  EXPECT_NE(leer.ausgabe.find("SPRUNG  shop6_stufe3: "), std::string::npos) << leer.ausgabe;
  EXPECT_NE(leer.ausgabe.find("shop7_stufe2.png fehlt"), std::string::npos) << leer.ausgabe;
  EXPECT_NE(leer.ausgabe.find("SPRUNG  Referenzfelder verglichen"), std::string::npos) << leer.ausgabe;
  EXPECT_NE(leer.ausgabe.find("\nBESTANDEN (3 uebersprungen)\n"), std::string::npos) << leer.ausgabe;

  ASSERT_EQ(test::ausfuehren({test::programm("quarn-dev").string(), "referenzbild"}).code, 0);
  const auto mit = test::ausfuehren({test::programm("quarn-dev").string(), "bildfakten"});
  EXPECT_EQ(mit.code, 0) << mit.ausgabe;
  EXPECT_NE(mit.ausgabe.find("BESTANDEN"), std::string::npos) << mit.ausgabe;

  // Templates that cannot be read (seeding adds missing files, so break the present ones).
  const fs::path ordner = pfade::daten_dir() / paket_lesen::VORLAGEN_NAME;
  for (const char* sprache : {"de", "en"}) test::schreiben(ordner / sprache / "vorlagen.json", "kaputt");
  const auto ohne = test::ausfuehren({test::programm("quarn-dev").string(), "bildfakten"});
  EXPECT_EQ(ohne.code, 1) << ohne.ausgabe;
  EXPECT_NE(ohne.ausgabe.find("FEHLGESCHLAGEN"), std::string::npos) << ohne.ausgabe;
}

}  // namespace
}  // namespace qv
