// Prices in the faces Debian ships, read as a user of a game in that face would read
// them: templates cut from the face's own screen, which holds no 9, as the game's
// holds none; every price from 1 to 999 lossless, through JPEG at 95 to 70 and with
// noise (support/preisdurchlauf.hpp). A rule measured on our own drawings holds for
// them alone: these faces' 9s are no turned 6, their 1s may be a bare bar, their 8s
// and 9s have small or slit-like holes. No price may ever be read wrong; what stays
// unread is pinned per face. Every sweep size for a few faces, three sizes for the
// rest, one case per face and size so that they run in parallel.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include <fmt/format.h>
#include <opencv2/core/utility.hpp>

#include "support/preisdurchlauf.hpp"
#include "support/testumgebung.hpp"
#include "support/zeichnungen.hpp"
#include "synth/ladenszenen.hpp"

namespace qv {
namespace {

using test::FENSTER, test::Groesse;

std::filesystem::path daten() { return test::quellbaum() / "data"; }

// The faces swept at every size: the ones whose shapes the rules found hardest (a 1
// that is a bare bar, thin strokes the threshold breaks, heavy serifs that close a 9's
// tail, narrow holes).
constexpr std::array<const char*, 4> ALLE_GROESSEN = {"FreeSans", "FreeSerif", "FreeSerifBold",
                                                      "LiberationSansNarrow-Regular"};
// The sizes of the others.
constexpr std::array<Groesse, 3> DREI_GROESSEN = {{{1280, 720}, {1920, 1080}, {2560, 1440}}};

// Per face and window size the least prices of the 999 read lossless and through each
// lossy quality. Thin faces at small windows stay unread most (the threshold breaks
// their hairlines into pieces no digit is read from), and so do faces whose 6 and 9
// are no turned 6 of their templates where the shape cannot prove them. A reader that
// reads fewer fails; one that reads more may raise these.
struct Lesestand {
  const char* schrift;
  int breite, hoehe, verlustfrei, verlustbehaftet;
};
constexpr std::array<Lesestand, 84> LESESTAND = {{
    {"DejaVuSans", 1280, 720, 999, 999}, {"DejaVuSans", 1920, 1080, 999, 999}, {"DejaVuSans", 2560, 1440, 999, 999},
    {"DejaVuSans-Bold", 1280, 720, 887, 882}, {"DejaVuSans-Bold", 1920, 1080, 959, 960}, {"DejaVuSans-Bold", 2560, 1440, 939, 938},
    {"DejaVuSerif", 1280, 720, 986, 960}, {"DejaVuSerif", 1920, 1080, 999, 999}, {"DejaVuSerif", 2560, 1440, 999, 999},
    {"DejaVuSerif-Bold", 1280, 720, 907, 905}, {"DejaVuSerif-Bold", 1920, 1080, 999, 999}, {"DejaVuSerif-Bold", 2560, 1440, 990, 990},
    {"DejaVuSansMono", 1280, 720, 996, 992}, {"DejaVuSansMono", 1920, 1080, 999, 999}, {"DejaVuSansMono", 2560, 1440, 999, 999},
    {"DejaVuSansMono-Bold", 1280, 720, 993, 992}, {"DejaVuSansMono-Bold", 1920, 1080, 999, 999}, {"DejaVuSansMono-Bold", 2560, 1440, 999, 999},
    {"LiberationSans-Regular", 1280, 720, 987, 981}, {"LiberationSans-Regular", 1920, 1080, 999, 999}, {"LiberationSans-Regular", 2560, 1440, 999, 997},
    {"LiberationSans-Bold", 1280, 720, 999, 998}, {"LiberationSans-Bold", 1920, 1080, 999, 999}, {"LiberationSans-Bold", 2560, 1440, 999, 999},
    {"LiberationSerif-Regular", 1280, 720, 814, 725}, {"LiberationSerif-Regular", 1920, 1080, 919, 924}, {"LiberationSerif-Regular", 2560, 1440, 939, 934},
    {"LiberationSerif-Bold", 1280, 720, 955, 949}, {"LiberationSerif-Bold", 1920, 1080, 985, 984}, {"LiberationSerif-Bold", 2560, 1440, 983, 982},
    {"LiberationMono-Regular", 1280, 720, 969, 967}, {"LiberationMono-Regular", 1920, 1080, 996, 998}, {"LiberationMono-Regular", 2560, 1440, 999, 999},
    {"LiberationMono-Bold", 1280, 720, 963, 959}, {"LiberationMono-Bold", 1920, 1080, 999, 999}, {"LiberationMono-Bold", 2560, 1440, 999, 999},
    {"FreeSans", 1280, 720, 908, 903}, {"FreeSans", 1366, 768, 948, 945}, {"FreeSans", 1600, 900, 965, 955},
    {"FreeSans", 1920, 1080, 980, 980}, {"FreeSans", 2560, 1080, 965, 966}, {"FreeSans", 2560, 1440, 960, 959},
    {"FreeSans", 3440, 1440, 959, 958}, {"FreeSans", 1920, 1200, 967, 968}, {"FreeSans", 1280, 1024, 891, 888},
    {"FreeSansBold", 1280, 720, 912, 906}, {"FreeSansBold", 1920, 1080, 940, 936}, {"FreeSansBold", 2560, 1440, 999, 998},
    {"FreeSerif", 1280, 720, 637, 358}, {"FreeSerif", 1366, 768, 707, 370}, {"FreeSerif", 1600, 900, 814, 530},
    {"FreeSerif", 1920, 1080, 970, 719}, {"FreeSerif", 2560, 1080, 958, 753}, {"FreeSerif", 2560, 1440, 986, 980},
    {"FreeSerif", 3440, 1440, 983, 981}, {"FreeSerif", 1920, 1200, 950, 734}, {"FreeSerif", 1280, 1024, 616, 359},
    {"FreeSerifBold", 1280, 720, 538, 415}, {"FreeSerifBold", 1366, 768, 758, 526}, {"FreeSerifBold", 1600, 900, 936, 871},
    {"FreeSerifBold", 1920, 1080, 996, 988}, {"FreeSerifBold", 2560, 1080, 998, 988}, {"FreeSerifBold", 2560, 1440, 999, 998},
    {"FreeSerifBold", 3440, 1440, 999, 993}, {"FreeSerifBold", 1920, 1200, 990, 981}, {"FreeSerifBold", 1280, 1024, 542, 397},
    {"FreeMono", 1280, 720, 869, 733}, {"FreeMono", 1920, 1080, 985, 972}, {"FreeMono", 2560, 1440, 999, 999},
    {"FreeMonoBold", 1280, 720, 984, 983}, {"FreeMonoBold", 1920, 1080, 999, 999}, {"FreeMonoBold", 2560, 1440, 999, 999},
    {"LiberationSansNarrow-Regular", 1280, 720, 972, 966}, {"LiberationSansNarrow-Regular", 1366, 768, 906, 894}, {"LiberationSansNarrow-Regular", 1600, 900, 957, 946},
    {"LiberationSansNarrow-Regular", 1920, 1080, 995, 994}, {"LiberationSansNarrow-Regular", 2560, 1080, 993, 991}, {"LiberationSansNarrow-Regular", 2560, 1440, 999, 999},
    {"LiberationSansNarrow-Regular", 3440, 1440, 999, 999}, {"LiberationSansNarrow-Regular", 1920, 1200, 991, 984}, {"LiberationSansNarrow-Regular", 1280, 1024, 974, 958},
    {"LiberationSansNarrow-Bold", 1280, 720, 999, 999}, {"LiberationSansNarrow-Bold", 1920, 1080, 999, 999}, {"LiberationSansNarrow-Bold", 2560, 1440, 999, 999}
}};

struct Fall {
  std::string schrift;
  Groesse fenster;
};
void PrintTo(const Fall& f, std::ostream* aus) { *aus << f.schrift << " " << f.fenster.breite << "x" << f.fenster.hoehe; }
std::vector<Fall> faelle() {
  std::vector<Fall> aus;
  for (const auto& z : test::debian_zeichnungen()) {
    if (std::find(ALLE_GROESSEN.begin(), ALLE_GROESSEN.end(), z.name) != ALLE_GROESSEN.end()) {
      for (const Groesse& g : FENSTER) aus.push_back({z.name, g});
    } else {
      for (const Groesse& g : DREI_GROESSEN) aus.push_back({z.name, g});
    }
  }
  return aus;
}
std::string fall_name(const testing::TestParamInfo<Fall>& i) {
  std::string name = fmt::format("{}_{}x{}", i.param.schrift, i.param.fenster.breite, i.param.fenster.hoehe);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

class Schriftdurchlauf : public testing::TestWithParam<Fall> {};

TEST_P(Schriftdurchlauf, JedeSchriftLiestIhrePreiseNieFalsch) {
  const auto& [name, fenster] = GetParam();
  const test::Zeichnung z = test::debian_zeichnung(name);
  const synth::Renderer r(daten() / "sprites");
  const auto items = synth::item_sprites(daten());
  ASSERT_FALSE(items.empty());
  const shop_preise::Preissatz satz = test::preissatz_aus(r, z, test::neuer_ordner(z.name));
  ASSERT_FALSE(satz.vorlagen().contains('9'));
  test::Preisdurchlauf durchlauf(r, items, fenster.breite, fenster.hoehe);
  cv::RNG zufall = test::Preisdurchlauf::zufall_fuer(fenster.breite, fenster.hoehe);
  const test::Preiszaehlung zaehlung = durchlauf.lesen(z, satz, zufall);
  std::cout << test::Preisdurchlauf::tabelle(fmt::format("{} {}x{}", name, fenster.breite, fenster.hoehe), zaehlung);
  const auto stand = std::find_if(LESESTAND.begin(), LESESTAND.end(), [&](const Lesestand& s) {
    return s.schrift == name && s.breite == fenster.breite && s.hoehe == fenster.hoehe;
  });
  ASSERT_NE(stand, LESESTAND.end());
  for (const test::Bildguete& g : test::BILDGUETEN) {
    const test::Zaehler& n = zaehlung.je_guete.at(g.name);
    EXPECT_EQ(n.falsch, 0) << g.name;
    EXPECT_GE(n.gelesen, g.jpeg ? stand->verlustbehaftet : stand->verlustfrei) << g.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Schriften, Schriftdurchlauf, testing::ValuesIn(faelle()), fall_name);

// The same picture gives the same prices every time: whatever the process's freed
// memory holds and however many threads the image library runs, each price of a shop
// is read as its box is in the whole grey picture. A face and size whose glyphs touch
// their boxes' edges often, where the reader looks one pixel beyond the box.
TEST(Preislesen, GleichesBildGleichePreiseBeiJedemSpeicherUndJederFadenzahl) {
  const test::Zeichnung z = test::debian_zeichnung("LiberationSans-Regular");
  const synth::Renderer r(daten() / "sprites");
  const auto items = synth::item_sprites(daten());
  ASSERT_FALSE(items.empty());
  const shop_preise::Preissatz satz = test::preissatz_aus(r, z, test::neuer_ordner(z.name));
  const int faeden = cv::getNumThreads();
  std::vector<test::Preiszaehlung> laeufe;
  for (const int n : {1, std::max(4, faeden)}) {
    cv::setNumThreads(n);
    test::Preisdurchlauf durchlauf(r, items, 1280, 720);
    durchlauf.vergleichen(true);
    cv::RNG zufall = test::Preisdurchlauf::zufall_fuer(1280, 720);
    laeufe.push_back(durchlauf.lesen(z, satz, zufall));
    const auto& l = laeufe.back();
    EXPECT_EQ(l.abweichend, 0) << n << " Faeden: " << (l.abweichungen.empty() ? "" : l.abweichungen.front());
    for (const auto& a : l.abweichungen) std::cout << "      abweichend: " << a << "\n";
  }
  cv::setNumThreads(faeden);
  ASSERT_EQ(laeufe[0].lesungen.size(), test::BILDGUETEN.size());
  EXPECT_TRUE(laeufe[0].lesungen == laeufe[1].lesungen);
}

}  // namespace
}  // namespace qv
