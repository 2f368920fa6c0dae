// The statistics view's own widgets on a private X server.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "foundation/app_theme.hpp"
#include "foundation/raum.hpp"
#include "foundation/sprache.hpp"
#include "support/anzeige.hpp"
#include "views/ansicht_anzeige.hpp"
#include "support/tk_warten.hpp"
#include "tk/fensterfoto.hpp"
#include "tk/tk.hpp"
#include "views/statistics/statistik_widgets.hpp"

namespace qv {
namespace {

namespace vs = view_statistik;
using tk::rufen;

class StatistikWidgets : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ansicht_tk_starten();
    if (HasFatalFailure()) return;
  }
  void TearDown() override {
    sprache::sprache_setzen("de");
    tk::beenden();
  }
  // A frame of a fixed width at the top of the window.
  std::string feste_breite(int breite, int hoehe = 300) {
    const std::string f = app_theme::neuer_pfad(".");
    rufen({"frame", f, "-width", breite, "-height", hoehe});
    rufen({"pack", "propagate", f, 0});
    rufen({"pack", f, "-side", "top", "-anchor", "w"});
    return f;
  }
  static int breite(const std::string& w) { return tk::rufen_als<int>({"winfo", "width", w}); }
};

std::vector<std::string> achsenbeschriftungen(const std::string& leinwand) {
  std::vector<std::string> texte;
  for (const auto& id : tk::als_liste(rufen({leinwand, "find", "all"})))
    if (rufen({leinwand, "type", id}) == "text" && rufen({leinwand, "itemcget", id, "-anchor"}) == "e")
      texte.push_back(rufen({leinwand, "itemcget", id, "-text"}));
  return texte;
}

TEST_F(StatistikWidgets, DiagrammAchseUndPunkte) {
  vs::Verlaufsdiagramm d(feste_breite(600));
  rufen({"pack", d.pfad(), "-fill", "both", "-expand", 1});
  // Filled before it has a size: nothing drawn; the size change draws 40 ms later.
  using app_theme::Ausgang;
  d.setzen({{3, "01.07.", Ausgang::sieg}, {7, "02.07.", Ausgang::niederlage}, {13, "03.07.", Ausgang::unbekannt}});
  ASSERT_TRUE(test::tk_bis([&] { return breite(d.leinwand()) > 1 && !d.redraw_geplant(); }));
  ASSERT_TRUE(test::tk_bis([&] { return !achsenbeschriftungen(d.leinwand()).empty(); }));
  EXPECT_EQ(achsenbeschriftungen(d.leinwand()), (std::vector<std::string>{"0", "5", "10", "15"}));
  EXPECT_EQ(d.punkte_gezeigt(), 3u);
  int gefuellt = 0, offen = 0;
  for (const auto& id : tk::als_liste(rufen({d.leinwand(), "find", "all"})))
    if (rufen({d.leinwand(), "type", id}) == "oval")
      (rufen({d.leinwand(), "itemcget", id, "-fill"}) == app_theme::farbe("holz_karte") ? offen : gefuellt)++;
  EXPECT_EQ(gefuellt, 1);
  EXPECT_EQ(offen, 2);
  EXPECT_NE(rufen({d.legende(), "cget", "-text"}), "");

  // Up to a maximum of 2 the ticks are fractions, labelled with one decimal.
  d.setzen({{1, "", Ausgang::sieg}, {2, "", Ausgang::sieg}});
  EXPECT_EQ(achsenbeschriftungen(d.leinwand()), (std::vector<std::string>{"0,0", "0,5", "1,0", "1,5", "2,0"}));

  // No points: the remembered empty text and no legend.
  d.setzen({}, "Nichts im Zeitraum");
  d.setzen({});
  EXPECT_EQ(rufen({d.legende(), "cget", "-text"}), "");
  const auto ids = tk::als_liste(rufen({d.leinwand(), "find", "all"}));
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(rufen({d.leinwand(), "itemcget", ids[0], "-text"}), "Nichts im Zeitraum");
}

// Many dots are one picture instead of an item each (the window system would draw
// every item again on each view switch), and the chart looks pixel for pixel as
// with items: the grid, the line, each dot over the earlier ones, filled for a
// victory and ringed otherwise. The picture follows new data and a new width.
TEST_F(StatistikWidgets, DiagrammAlsBildSiehtAusWieMitEinzelnenPunkten) {
  using app_theme::Ausgang;
  const Ausgang ausgaenge[] = {Ausgang::sieg, Ausgang::niederlage, Ausgang::unbekannt};
  for (const std::size_t n : {1, 4, 40, 3000}) {
    std::vector<vs::Punkt> punkte, vorher;
    for (std::size_t i = 0; i < n; ++i) {
      punkte.push_back({static_cast<double>(i * 7 % 17) + (i % 2 ? 0.3 : 0), "", ausgaenge[i % 3]});
      vorher.push_back({static_cast<double>(i % 5), "", ausgaenge[(i + 1) % 3]});
    }
    // Per way of drawing: the chart after new data, then after a new width.
    std::map<bool, std::vector<cv::Mat>> bilder;
    for (const bool als_bild : {false, true}) {
      const std::string rahmen = feste_breite(640, 230);
      vs::Verlaufsdiagramm d(rahmen, 190, als_bild ? 1 : std::numeric_limits<std::size_t>::max());
      rufen({"pack", d.pfad(), "-fill", "both", "-expand", 1});
      d.setzen(vorher);
      ASSERT_TRUE(test::tk_bis([&] { return breite(d.leinwand()) == 640 && !d.redraw_geplant(); }));
      const auto festhalten = [&] {
        EXPECT_EQ(d.punkte_gezeigt(), n);
        std::map<std::string, std::size_t> arten;
        for (const auto& id : tk::als_liste(rufen({d.leinwand(), "find", "all"})))
          ++arten[rufen({d.leinwand(), "type", id})];
        EXPECT_EQ(arten["oval"], als_bild ? 0 : n) << n;
        EXPECT_EQ(arten["image"], als_bild ? 1u : 0u) << n;
        EXPECT_EQ(d.bild().empty(), !als_bild);
        rufen({"update"});
        auto bild = tk::fenster_bild(d.leinwand());
        ASSERT_TRUE(bild) << bild.error();
        bilder[als_bild].push_back(*bild);
      };
      d.setzen(punkte);
      festhalten();
      rufen({rahmen, "configure", "-width", 560});
      ASSERT_TRUE(test::tk_bis([&] { return breite(d.leinwand()) == 560 && !d.redraw_geplant(); }));
      festhalten();
      rufen({"destroy", rahmen});
    }
    ASSERT_EQ(bilder[false].size(), 2u);
    ASSERT_EQ(bilder[true].size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      ASSERT_EQ(bilder[false][i].size(), bilder[true][i].size());
      cv::Mat unterschied;
      cv::absdiff(bilder[false][i], bilder[true][i], unterschied);
      cv::cvtColor(unterschied, unterschied, cv::COLOR_BGR2GRAY);
      // A window system may round an odd pixel of an arc otherwise; a dot one pixel off is twenty.
      EXPECT_LE(cv::countNonZero(unterschied), static_cast<int>(unterschied.total() / 5000))
          << n << " Punkte, " << (i ? "neue Breite" : "neue Daten");
    }
  }
}

TEST_F(StatistikWidgets, KachelnGleichBreitUndAmBindestrichGetrennt) {
  const std::string rahmen = feste_breite(1000);
  vs::Kachelreihe reihe(rahmen);
  rufen({"pack", reihe.pfad(), "-fill", "x"});
  std::vector<vs::Kachel> kacheln(6);
  for (auto& k : kacheln) k.name = "Verbrennung-Platz";
  reihe.setzen(kacheln);
  ASSERT_TRUE(test::tk_bis([&] { return reihe.innenbreite() > 0; }));
  // Every tile past the first is a column less its gap: 1000 / 6 - 8 - 16 - 6.
  EXPECT_EQ(reihe.innenbreite(), 136);
  EXPECT_EQ(reihe.spalten(), 6);
  EXPECT_EQ(rufen({reihe.name_label(0), "cget", "-text"}), "Verbrennung-Platz");

  // Narrower: the inner width stays at 90 while the tile has that room, and the
  // name breaks only after its hyphen.
  rufen({rahmen, "configure", "-width", 700});
  ASSERT_TRUE(test::tk_bis([&] { return reihe.innenbreite() == 90; }));
  EXPECT_EQ(rufen({reihe.name_label(0), "cget", "-text"}), "Verbrennung-\nPlatz");

  // Narrower than that: the wrap width is the tile's own room, and no line of the
  // name is wider (a word too wide is broken, not clipped at the tile's edge).
  rufen({rahmen, "configure", "-width", 300});
  ASSERT_TRUE(test::tk_bis([&] { return reihe.innenbreite() == 300 / 6 - 8 - 16; }));
  const std::string name = reihe.name_label(1), font = rufen({name, "cget", "-font"});
  for (const auto& zeile : tk::als_liste(rufen({"split", rufen({name, "cget", "-text"}), "\n"})))
    EXPECT_LE(tk::rufen_als<int>({"font", "measure", font, zeile}), reihe.innenbreite()) << zeile;

  // A word a little too wide for the tile keeps whole in a smaller font instead of
  // being split inside ("ENCOUNT-ER").
  for (auto& k : kacheln) k.name = "Begegnungsoption";
  reihe.setzen(kacheln);
  const std::string grund = app_theme::schrift("marke").name;
  const int wort = tk::rufen_als<int>({"font", "measure", grund, "Begegnungsoption"});
  // The inner width is a sixth less gap and padding, and 6 px of air above 90 px.
  const int ziel = wort - 4;
  rufen({rahmen, "configure", "-width", 6 * (ziel + 8 + 16 + (ziel > 90 ? 6 : 0))});
  ASSERT_TRUE(test::tk_bis([&] { return reihe.innenbreite() == ziel; })) << reihe.innenbreite() << " statt " << ziel;
  const std::string kleiner = rufen({reihe.name_label(1), "cget", "-font"});
  EXPECT_EQ(rufen({reihe.name_label(1), "cget", "-text"}), "Begegnungsoption");
  EXPECT_NE(kleiner, grund);
  EXPECT_LE(tk::rufen_als<int>({"font", "measure", kleiner, "Begegnungsoption"}), reihe.innenbreite());

  // An empty list leaves no weighted or grouped column behind.
  reihe.setzen({}, "leer");
  for (int i = 0; i < 6; ++i) {
    const auto info = tk::als_liste(rufen({"grid", "columnconfigure", reihe.pfad(), i}));
    for (std::size_t j = 0; j + 1 < info.size(); j += 2) {
      if (info[j] == "-weight") { EXPECT_EQ(info[j + 1], "0"); }
      if (info[j] == "-uniform") { EXPECT_EQ(info[j + 1], ""); }
    }
  }
}

// The fonts of a tile row's labels by role ("qv_marke" for "qv_marke" and its smaller
// sizes "qv_marke_12", ...).
std::map<std::string, std::set<std::string>> schriften_je_rolle(const std::string& w) {
  std::map<std::string, std::set<std::string>> aus;
  const auto sammeln = [&](const auto& selbst, const std::string& p) -> void {
    if (rufen({"winfo", "class", p}) == "Label" && !rufen({p, "cget", "-text"}).empty()) {
      const std::string font = rufen({p, "cget", "-font"});
      aus[app_theme::grundschrift(font)].insert(font);
    }
    for (const auto& k : tk::als_liste(rufen({"winfo", "children", p}))) selbst(selbst, k);
  };
  sammeln(sammeln, w);
  return aus;
}

// One size per role in a row, the smallest that any of its texts needs: a caption too
// wide for its tile shrinks every caption of the row, and the body texts share one
// size. A raw identifier breaks inside its word and leaves the names their size.
TEST_F(StatistikWidgets, KachelreiheEineGroesseJeRolle) {
  const std::string kopf = app_theme::schrift("tabellenkopf").name, marke = app_theme::schrift("marke").name;
  const auto breit = [](const std::string& font, const std::string& text) {
    return tk::rufen_als<int>({"font", "measure", font, text});
  };
  // The row's inner width two pixels short of the wide caption, wide enough for the short one.
  const int ziel = breit(kopf, app_theme::versalien("Alchemist")) - 2;
  ASSERT_GT(ziel, breit(kopf, app_theme::versalien("Alderos")));
  const std::string rahmen = feste_breite(3 * (ziel + 8 + 16 + (ziel > 90 ? 6 : 0)), 400);
  vs::Kachelreihe reihe(rahmen);
  rufen({"pack", reihe.pfad(), "-fill", "x"});
  std::vector<vs::Kachel> kacheln(3);
  kacheln[0].kopf = "Alchemist", kacheln[0].name = "Umwandeln", kacheln[0].beischrift = "Brand-Platz";
  kacheln[0].unten = vs::Kachelfuss{"keine Verbesserung", "", "tinte_matt"};
  kacheln[1].kopf = "Alderos", kacheln[1].name = "Aufstieg", kacheln[1].text = "Kurz";
  kacheln[1].unten = vs::Kachelfuss{"obj_slotUnbekanntLangerName", "", "kerze", false};
  kacheln[2].kopf = "Perk", kacheln[2].name = "obj_clockworkDragon-heartReliquary", kacheln[2].gedeutet = false;
  reihe.setzen(kacheln);
  ASSERT_TRUE(test::tk_bis([&] { return reihe.innenbreite() == ziel; })) << reihe.innenbreite() << " statt " << ziel;
  const auto rollen = schriften_je_rolle(reihe.pfad());
  for (const auto& [rolle, fonts] : rollen) EXPECT_EQ(fonts.size(), 1u) << rolle << ": " << testing::PrintToString(fonts);
  ASSERT_TRUE(rollen.contains(kopf));
  EXPECT_NE(*rollen.at(kopf).begin(), kopf);  // shrunk for "ALCHEMIST"
  EXPECT_LE(breit(*rollen.at(kopf).begin(), app_theme::versalien("Alchemist")), ziel);
  EXPECT_EQ(rollen.at(marke), std::set<std::string>{marke});  // the identifier does not shrink the names
  for (const auto& zeile : tk::als_liste(rufen({"split", rufen({reihe.name_label(2), "cget", "-text"}), "\n"})))
    EXPECT_LE(breit(marke, zeile), ziel) << zeile;
}

TEST_F(StatistikWidgets, AuswahlBehaeltSchluesselUeberSprachwechsel) {
  int rufe = 0;
  std::string zuletzt;
  vs::Auswahl a(".", vs::zeitraeume(), "30", [&](const std::string& k) { ++rufe, zuletzt = k; });
  EXPECT_EQ(a.angezeigt(), "Letzte 30 Tage");
  sprache::sprache_setzen("en");
  a.beschriftungen_setzen(vs::zeitraeume());
  EXPECT_EQ(a.angezeigt(), "Last 30 days");
  EXPECT_EQ(a.schluessel(), "30");
  a.schluessel_setzen("14");
  EXPECT_EQ(a.schluessel(), "30");
  EXPECT_EQ(rufe, 0);
  a.waehlen_wie_nutzer("Last 7 days");
  EXPECT_EQ(rufe, 1);
  EXPECT_EQ(zuletzt, "7");
  // A shown text that is no label: relabelling picks the first pair.
  vs::Auswahl b(".", vs::zeitraeume(), "nichts");
  EXPECT_EQ(b.schluessel(), "alle");
}

TEST_F(StatistikWidgets, SegmentwahlRuftNurBeiWechsel) {
  std::vector<std::string> rufe;
  vs::Segmentwahl s(".", vs::segmente(), std::nullopt, [&](const std::string& k) { rufe.push_back(k); });
  rufen({"pack", s.pfad()});
  EXPECT_EQ(s.gewaehlt(), "zahlen");
  s.waehlen("zahlen");
  s.waehlen("gibtsnicht");
  s.waehlen("durchgaenge", true);
  EXPECT_TRUE(rufe.empty());
  s.waehlen("gegenstaende");
  EXPECT_EQ(rufe, std::vector<std::string>{"gegenstaende"});
  sprache::sprache_setzen("en");
  s.beschriftungen_setzen(vs::segmente());
  EXPECT_EQ(s.gewaehlt(), "gegenstaende");
  for (const auto& [k, knopf] : s.knoepfe())
    EXPECT_EQ(tk::rufen_als<int>({knopf, "cget", "-width"}), vs::text_breite(s.knopf_text(k), "knopf") + 28) << k;
  EXPECT_EQ(s.knopf_text("gegenstaende"), "Items");
}

TEST_F(StatistikWidgets, BestenlisteZeigtZeichenUndNurLinksReagieren) {
  std::vector<std::string> geoeffnet;
  vs::ItemListe liste(".", {}, [&](const std::string& url) { geoeffnet.push_back(url); });
  rufen({"pack", liste.pfad(), "-fill", "x"});
  liste.setzen({{"a", "Mit Seite", 3, 1, 4, 2, "https://wiki.example/a"},
                {"b", "Ohne Seite", 1, 3, 4, -2, std::nullopt},
                {"c", "", 2, 2, 4, 0, std::nullopt}},
               "leer");
  test::tk_bis([&] { return rufen({"winfo", "ismapped", liste.name_label(2)}) == "1"; });
  const auto texte = app_theme::texte(liste.pfad());
  auto hat = [&](const std::string& t) {
    return std::ranges::any_of(texte, [&](const auto& s) { return s.text == t; });
  };
  EXPECT_TRUE(hat("+2"));
  EXPECT_TRUE(hat("\u22122"));
  EXPECT_TRUE(hat("\u00B10"));
  EXPECT_TRUE(hat("c"));  // no name: the slug
  for (std::size_t r : {1u, 2u}) {
    rufen({"event", "generate", liste.name_label(r), "<Enter>"});
    rufen({"event", "generate", liste.name_label(r), "<ButtonRelease-1>"});
  }
  EXPECT_EQ(rufen({liste.name_label(1), "cget", "-foreground"}), app_theme::farbe("kerze"));
  EXPECT_EQ(rufen({liste.name_label(2), "cget", "-foreground"}), app_theme::farbe("tinte_zweit"));
  EXPECT_EQ(geoeffnet, std::vector<std::string>{"https://wiki.example/a"});

  // Empty: only the text, no header.
  liste.setzen({}, "Noch nichts");
  const auto leer = app_theme::texte(liste.pfad());
  ASSERT_EQ(leer.size(), 1u);
  EXPECT_EQ(leer[0].text, "Noch nichts");
}

}  // namespace
}  // namespace qv
