// Room on screen: a title beside its tags, a long word in a narrow tile, a panel
// below the visible part of a scrolling area, a scroll bar that comes and goes.
#include <gtest/gtest.h>

#include <string>

#include "foundation/app_theme.hpp"
#include "foundation/bausteine.hpp"
#include "foundation/raum.hpp"
#include "support/anzeige.hpp"
#include "tk/tk.hpp"

namespace qv {
namespace {
namespace at = app_theme;

class Raum : public ::testing::Test {
 protected:
  void SetUp() override {
    test::prozessanzeige(1280, 1024);
    auto r = tk::starten();
    ASSERT_TRUE(r) << r.error();
    at::thema_setzen();
    tk::rufen({"wm", "geometry", ".", "900x700+0+0"});
  }
  void TearDown() override { tk::beenden(); }
};

int zahl(const tk::Worte& w) { return std::stoi(tk::rufen(w)); }

// Whether the widget is on show with its whole width inside its parent (the packer
// unmaps a slave it has no room for).
bool ganz_drin(const std::string& w) {
  return zahl({"winfo", "ismapped", w}) == 1 &&
         zahl({"winfo", "x", w}) + zahl({"winfo", "width", w}) <= zahl({"winfo", "width", tk::rufen({"winfo", "parent", w})}) &&
         zahl({"winfo", "width", w}) >= zahl({"winfo", "reqwidth", w});
}

TEST_F(Raum, TitelWeichtSeinenMarkenMitAuslassung) {
  struct Fall {
    int breite;
    std::string titel;
    bool gekuerzt;
  };
  const std::string lang = "Silbermond mit Frostschild und Kettenblitz, aber mit H\u00e4mmern";
  const Fall faelle[] = {{900, lang, false}, {420, lang, true}, {420, "Bomba", false}, {260, lang, true}};
  for (const auto& f : faelle) {
    const std::string zeile = at::neuer_pfad(".");
    tk::rufen({"frame", zeile, "-width", f.breite, "-height", 30});
    tk::rufen({"pack", "propagate", zeile, 0});
    tk::rufen({"pack", zeile, "-anchor", "w"});
    const std::string titel = at::beschriftung(zeile, "", "kartenueberschrift", "tinte");
    tk::rufen({"pack", titel, "-side", "left"});
    at::Marke eigen(zeile, "EIGEN"), paket(zeile, "Hexe"), aktiv(zeile, "AKTIV", std::string("kerze"));
    for (const auto* m : {&eigen, &paket}) tk::rufen({"pack", m->pfad(), "-side", "left", "-padx", tk::Wort::liste({8, 0})});
    tk::rufen({"pack", aktiv.pfad(), "-side", "right"});
    tk::rufen({"update"});
    at::einpassen_neben(titel, f.titel);
    tk::rufen({"update"});
    const std::string gezeigt = tk::rufen({titel, "cget", "-text"});
    EXPECT_EQ(gezeigt.ends_with("\u2026"), f.gekuerzt) << f.breite << ": " << gezeigt;
    if (!f.gekuerzt) EXPECT_EQ(gezeigt, f.titel);
    for (const auto& w : {titel, eigen.pfad(), paket.pfad(), aktiv.pfad()})
      EXPECT_TRUE(ganz_drin(w)) << f.breite << " " << w << " x " << tk::rufen({"winfo", "x", w}) << " w "
                                << tk::rufen({"winfo", "width", w}) << " req " << tk::rufen({"winfo", "reqwidth", w});
    tk::rufen({"destroy", zeile});
  }
}

TEST_F(Raum, LangesWortVerkleinertDieSchriftStattZuTrennen) {
  const std::string grund = at::schrift("marke").name;
  const auto breitestes = [](const std::string& font, const std::string& wort) { return zahl({"font", "measure", font, wort}); };
  // Fits already: the font stays.
  EXPECT_EQ(at::schrift_fuer_worte(grund, "Eis Dorn", 100, 9), grund);
  // One word too wide: a smaller size of the same font in which it fits.
  const std::string wort = "ENCOUNTERMASTER";
  const int platz = breitestes(grund, wort) - 6;
  const std::string kleiner = at::schrift_fuer_worte(grund, "THE " + wort, platz, 6);
  EXPECT_NE(kleiner, grund);
  EXPECT_LE(breitestes(kleiner, wort), platz);
  EXPECT_EQ(tk::rufen({"font", "configure", kleiner, "-family"}), tk::rufen({"font", "configure", grund, "-family"}));
  // Words end at line breaks too; the least size is kept even where it is not enough.
  const std::string winzig = at::schrift_fuer_worte(grund, "Platz-\n" + wort, 10, 9);
  EXPECT_EQ(std::abs(zahl({"font", "configure", winzig, "-size"})), 9);
}

TEST_F(Raum, KachelnameInZweiZeilenKleinerOderGekuerzt) {
  struct Fall {
    std::string name;
    bool kleiner, gekuerzt;
  };
  const Fall faelle[] = {
      {"Elfenstab", false, false},
      {"Elfenstab der ewigen D\u00e4mmerung", true, false},
      {"Elfenstab der ewigen D\u00e4mmerung und des langen Winters am Ende der Welt", true, true},
  };
  const std::string grund = at::schrift("marke").name;
  for (const auto& f : faelle) {
    const std::string l = at::beschriftung(".", "", "marke", "tinte", {"-wraplength", 100});
    at::in_zeilen_einpassen(l, f.name, grund, 2, 9);
    const std::string font = tk::rufen({l, "cget", "-font"}), text = tk::rufen({l, "cget", "-text"});
    EXPECT_EQ(font != grund, f.kleiner) << f.name << ": " << font;
    EXPECT_EQ(text.ends_with("\u2026"), f.gekuerzt) << text;
    if (!f.gekuerzt) EXPECT_EQ(text, f.name);
    const int zeile = zahl({"font", "metrics", font, "-linespace"});
    EXPECT_LE(zahl({"winfo", "reqheight", l}), 2 * zeile) << f.name;
    tk::rufen({"destroy", l});
  }
}

TEST_F(Raum, PanelUnterDerSichtWirdGezeigtUndDieBreiteBleibt) {
  tk::rufen({"wm", "geometry", ".", "400x300"});
  at::Rollbereich bereich(".");
  tk::rufen({"pack", bereich.pfad(), "-fill", "both", "-expand", 1});
  at::leistenplatz_halten(bereich.pfad());
  const std::string oben = at::neuer_pfad(bereich.inhalt());
  tk::rufen({"frame", oben, "-height", 200});
  tk::rufen({"pack", oben, "-fill", "x"});
  tk::rufen({"update"});
  const int breite_ohne = zahl({"winfo", "width", bereich.inhalt()});
  // The panel opens below the 300 px that show: the area scrolls to it, and the bar
  // that comes takes the room kept for it, not the content's.
  const std::string panel = at::neuer_pfad(bereich.inhalt());
  tk::rufen({"frame", panel, "-height", 400});
  tk::rufen({"pack", panel, "-fill", "x"});
  const std::string feld = at::neuer_pfad(panel);
  tk::rufen({"entry", feld});
  tk::rufen({"place", feld, "-x", 0, "-y", 360});
  at::in_sicht_bringen(feld);
  tk::rufen({"update"});
  const int feld_y = zahl({"winfo", "rooty", feld}) - zahl({"winfo", "rooty", bereich.pfad()});
  EXPECT_GE(feld_y, 0);
  EXPECT_LE(feld_y + zahl({"winfo", "height", feld}), 300);
  EXPECT_EQ(zahl({"winfo", "width", bereich.inhalt()}), breite_ohne);
  // Back at the top, a widget in view leaves the area where it is.
  const std::string lage = tk::rufen({tk::rufen({"winfo", "parent", bereich.inhalt()}), "yview"});
  at::in_sicht_bringen(feld);
  EXPECT_EQ(tk::rufen({tk::rufen({"winfo", "parent", bereich.inhalt()}), "yview"}), lage);
}

}  // namespace
}  // namespace qv
