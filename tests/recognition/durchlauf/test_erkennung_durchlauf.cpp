// The whole shop reading over the renderer, one test case per window size and layout
// so that they run in parallel: every sample item in shops of 2 + 2, 3 + 3, 5 + 4 and
// three rows, frozen and not, every pack label in both languages (some doubled),
// every price from 1 to 999 and the four rarities. The shop must be found every
// time and no reader may ever give a wrong answer; what stays unread is counted and
// printed per reader, and of the packs and the prices at most a small share may
// stay unread. The packs are read twice more as by a player who learned one language
// from the screen and reads the other with templates of another drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <opencv2/imgproc.hpp>

#include "recognition/capture.hpp"
#include "recognition/matcher.hpp"
#include "recognition/paket_lesen.hpp"
#include "recognition/seltenheit_lesen.hpp"
#include "recognition/shop_preise.hpp"
#include "support/etiketten.hpp"
#include "support/preisdurchlauf.hpp"
#include "support/shopkorpus.hpp"
#include "support/testumgebung.hpp"
#include "support/zeichnungen.hpp"
#include "synth/ladenszenen.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using json_io::Json;

fs::path daten() { return test::quellbaum() / "data"; }

// Fields per row of the four shop layouts.
const std::vector<std::vector<int>> AUFTEILUNGEN = {{2, 2}, {3, 3}, {5, 4}, {5, 4, 5}};
constexpr std::array<const char*, 4> SELTENHEITEN = {"common", "rare", "epic", "legendary"};

// The shops of one window size, each with the index of its layout and its labels'
// language: every item once per layout, moved on by one place from shop to shop,
// every other shop frozen, one language per shop.
struct Laden {
  std::size_t aufteilung;
  std::string sprache;
  synth::Szene szene;
};
std::vector<Laden> szenen(int breite, int hoehe, const std::vector<std::string>& items) {
  std::vector<Laden> aus;
  int feldnummer = 0;
  const auto& pakete = test::alle_pakete();
  for (std::size_t a = 0; a < AUFTEILUNGEN.size(); ++a) {
    const auto& aufteilung = AUFTEILUNGEN[a];
    int plaetze = 0;
    for (int n : aufteilung) plaetze += n;
    const std::size_t shops = (items.size() + static_cast<std::size_t>(plaetze) - 1) / static_cast<std::size_t>(plaetze);
    for (std::size_t k = 0; k < shops; ++k) {
      synth::Szene s;
      s.breite = breite;
      s.hoehe = hoehe;
      s.saat = static_cast<unsigned>(aus.size() + 1);
      const bool eis = k % 2 == 1;
      const std::string sprache = (aus.size() / 2) % 2 == 0 ? "de" : "en";
      int platz = 0;
      for (int n : aufteilung) {
        s.shop.emplace_back();
        for (int i = 0; i < n; ++i, ++platz, ++feldnummer) {
          synth::Feld f;
          f.sprite = items[(k * static_cast<std::size_t>(plaetze) + static_cast<std::size_t>((platz + static_cast<int>(k)) % plaetze)) % items.size()];
          f.preis = feldnummer % 999 + 1;
          f.seltenheit = SELTENHEITEN[static_cast<std::size_t>(feldnummer) % SELTENHEITEN.size()];
          const auto& paket = pakete[static_cast<std::size_t>(feldnummer) % pakete.size()];
          f.paket = test::etikett_wort(paket, sprache);
          if (feldnummer % 11 == 5) f.paket_zwei = test::etikett_wort(pakete[(static_cast<std::size_t>(feldnummer) + 3) % pakete.size()], sprache);
          f.eis = eis;
          s.shop.back().push_back(f);
        }
      }
      aus.push_back({a, sprache, std::move(s)});
    }
  }
  return aus;
}

// The most of the fields whose pack or price may stay unread, in per cent, at every window size.
constexpr double PAKETE_UNGELESEN_HOECHSTENS = 2.0;
constexpr double PREISE_UNGELESEN_HOECHSTENS = 2.0;
// The same for prices of another drawing than their templates' (the pairs below): a
// digit whose shape differs from its template's stays unread rather than be guessed.
constexpr double PAARE_UNGELESEN_HOECHSTENS = 4.0;
// The same for the labels of a language learned from the screen, while the other
// language's templates come from another drawing: one of those may score close to a
// learned word under ice ("Witch" beside "Elfen"), and a learned word beside a second
// label scores under the learned words' bar (some 0.66). 1 to 3 % stay unread.
constexpr double GELERNTE_PAKETE_UNGELESEN_HOECHSTENS = 4.0;

// The English pack name of a label word in either language.
std::string paket_von_wort(const std::string& wort) {
  for (const auto& p : test::alle_pakete()) {
    if (test::etikett_wort(p, "de") == wort || test::etikett_wort(p, "en") == wort) return p;
  }
  return wort;
}

using test::FENSTER, test::Groesse;

// A case of a sweep: a window size and one part of that size's work. A case's time
// grows with the load of the machine it runs on, and no case may carry so much work
// that a busy machine brings it near its limit: the shop sweep of a size was 10 to
// 15 s of one core, the price sweep 14 to 24 s.
struct Teil {
  Groesse fenster;
  std::size_t nummer;
};
std::vector<Teil> teile(std::size_t je_fenster) {
  std::vector<Teil> aus;
  for (const Groesse& g : FENSTER)
    for (std::size_t n = 0; n < je_fenster; ++n) aus.push_back({g, n});
  return aus;
}

// The shop sweep: one case per window size and layout.
std::string aufteilung_name(const testing::TestParamInfo<Teil>& i) {
  return fmt::format("{}x{}_{}", i.param.fenster.breite, i.param.fenster.hoehe,
                     fmt::join(AUFTEILUNGEN[i.param.nummer], "und"));
}

class Durchlauf : public testing::TestWithParam<Teil> {};

TEST_P(Durchlauf, KeinLadenVerlorenUndNieEtwasFalschGelesen) {
  const auto [breite, hoehe] = GetParam().fenster;
  const std::string teil = fmt::format("{}x{} {}", breite, hoehe, fmt::join(AUFTEILUNGEN[GetParam().nummer], "+"));
  static matcher::ItemMatcher m(daten());
  std::vector<std::string> items;
  for (const auto& s : synth::item_sprites(daten())) {
    const bool scherbe = std::find(matcher::NICHT_ALS_VORLAGE.begin(), matcher::NICHT_ALS_VORLAGE.end(), s) !=
                         matcher::NICHT_ALS_VORLAGE.end();
    if (m.item_for_sprite(s) && !scherbe) items.push_back(s);
  }
  ASSERT_GT(items.size(), 150u);
  const synth::Renderer r(daten() / "sprites");
  // The shipped templates read where they lie: a seeded data folder would add some
  // thousand file creations and removals to the case, which a busy disk stretches.
  const auto geteilt = ocr_probe::Ziffernsatz::laden(daten() / "ziffern");
  const auto eigene = ocr_probe::Ziffernsatz::laden(daten() / "preis_ziffern");
  ASSERT_TRUE(geteilt && *geteilt && eigene && *eigene);
  const shop_preise::Preissatz preissatz((*geteilt)->ueberlagert(**eigene));
  const paket_lesen::PaketLeser pakete(daten() / "paket_vorlagen");
  // A player who learned the German labels from the screen and reads the English ones
  // with shipped templates of another drawing, 12 % wider or narrower than the game's.
  static const std::vector<paket_lesen::PaketLeser> gemischt = [] {
    const auto de = test::gelernte_etiketten("de");
    const auto en = paket_lesen::Vorlagensatz::laden("en", daten() / "paket_vorlagen");
    std::vector<paket_lesen::PaketLeser> aus;
    for (const double breite : {1.12, 0.88}) {
      aus.emplace_back(daten() / "paket_vorlagen",
                       std::vector<paket_lesen::Vorlagensatz>{de, test::anders_gezeichnet(en.value(), breite)});
    }
    return aus;
  }();
  const auto c = capture::content_rect_for(breite, hoehe);

  int verloren = 0;
  std::vector<std::string> verlust;
  test::Zaehler z_item, z_preis, z_paket, z_gelernt, z_fremd, z_selten;
  for (const auto& [aufteilung, sprache, szene] : szenen(breite, hoehe, items)) {
    if (aufteilung != GetParam().nummer) continue;
    const auto frame = r.zeichnen(szene);
    const Json& w = frame.wahrheit["shop"];
    const capture::Bildrahmen rahmen = capture::bildrahmen(frame.bild);
    const auto fund = capture::detect_shop_fund(rahmen);
    bool gleich = fund && fund->zentren.size() == w["zentren"].size();
    for (std::size_t i = 0; gleich && i < fund->zentren.size(); ++i) {
      gleich = std::abs(fund->zentren[i].first - w["zentren"][i][0].get<int>()) <= 3 &&
               std::abs(fund->zentren[i].second - w["zentren"][i][1].get<int>()) <= 3;
    }
    if (!gleich) {
      ++verloren;
      if (verlust.size() < 8) verlust.push_back(fmt::format("{} Felder, gefunden {}", w["zentren"].size(),
                                                            fund ? fund->zentren.size() : 0));
      continue;
    }
    const std::size_t n = fund->zentren.size();

    matcher::Aufruf a;
    a.slot_centers = fund->zentren;
    a.slot_size = capture::slot_size_for(rahmen);
    a.scale = capture::sprite_scale_for(rahmen);
    const auto treffer = m.match_slots(frame.bild, a);
    const auto preise = shop_preise::preise_zum_fund(rahmen, *fund, &preissatz);
    ASSERT_TRUE(preise.has_value());
    const auto befunde = pakete.lies_alle(frame.bild, *fund, c.height);
    std::vector<std::vector<paket_lesen::Befund>> befunde_gemischt;
    for (const auto& l : gemischt) befunde_gemischt.push_back(l.lies_alle(frame.bild, *fund, c.height));
    const auto selten = seltenheit_lesen::seltenheiten_zum_fund(rahmen, capture::FundAnsicht(*fund));
    for (std::size_t i = 0; i < n; ++i) {
      const std::string sprite = w["sprites"][i];
      const int preis = w["preise"][i];
      std::string paket = paket_von_wort(w["pakete"][i]);
      if (!w["pakete_zwei"][i].is_null()) paket += " and " + paket_von_wort(w["pakete_zwei"][i]);
      // A frozen item is hidden in its block: the shop memory answers for it, the matcher need not.
      const auto& t = treffer[i];
      if (!w["eis"][i].get<bool>() || t.matched) {
        z_item.zaehlen(t.matched, t.sprite == sprite, fmt::format("{} als {}", sprite, t.sprite.value_or("-")));
      }
      z_preis.zaehlen((*preise)[i].has_value(), (*preise)[i] == preis,
                      fmt::format("{} als {}", preis, (*preise)[i].value_or(0)));
      // Under ice a box of two labels is never read: one pack of the two would be wrong,
      // and the ice leaves too little of the words to tell two apart. Such a field may
      // only stay unread; it does not count towards the unread share.
      const bool zwei_unter_eis = w["eis"][i].get<bool>() && !w["pakete_zwei"][i].is_null();
      std::vector<std::pair<test::Zaehler*, const paket_lesen::Befund*>> lesungen{{&z_paket, &befunde[i]}};
      for (const auto& b : befunde_gemischt) lesungen.emplace_back(sprache == "de" ? &z_gelernt : &z_fremd, &b[i]);
      for (const auto& [z, b] : lesungen) {
        if (!zwei_unter_eis || b->paket) {
          z->zaehlen(b->paket.has_value(), b->paket == paket, fmt::format("{} als {}", paket, b->paket.value_or("-")));
        }
      }
      z_selten.zaehlen(selten[i].seltenheit.has_value(), selten[i].seltenheit == w["seltenheiten"][i].get<std::string>(),
                       fmt::format("{} als {}", w["seltenheiten"][i].get<std::string>(), selten[i].seltenheit.value_or("-")));
    }
  }

  std::cout << fmt::format("  {}: Laeden verloren {}\n", teil, verloren);
  for (const auto& [name, z] : {std::pair<const char*, const test::Zaehler*>{"Items", &z_item}, {"Preise", &z_preis},
                                {"Pakete", &z_paket}, {"Pakete de gelernt", &z_gelernt}, {"Pakete en fremd", &z_fremd}, {"Seltenheit", &z_selten}}) {
    std::cout << fmt::format("  {} {:<10} richtig {:>5}  ungelesen {:>4} ({:.1f} %)  falsch {}\n", teil, name, z->gelesen,
                             z->ungelesen, z->ungelesen_anteil(), z->falsch);
    for (const auto& b : z->beispiele) std::cout << "      falsch: " << b << "\n";
  }
  EXPECT_EQ(verloren, 0) << (verlust.empty() ? "" : verlust.front());
  EXPECT_EQ(z_item.falsch, 0);
  EXPECT_EQ(z_preis.falsch, 0);
  EXPECT_LE(z_preis.ungelesen_anteil(), PREISE_UNGELESEN_HOECHSTENS);
  EXPECT_EQ(z_paket.falsch, 0);
  EXPECT_LE(z_paket.ungelesen_anteil(), PAKETE_UNGELESEN_HOECHSTENS);
  // Labels of the learned language are read; those of the other may stay unread
  // (another drawing than the game's), and neither is ever read wrong.
  EXPECT_EQ(z_gelernt.falsch, 0);
  EXPECT_LE(z_gelernt.ungelesen_anteil(), GELERNTE_PAKETE_UNGELESEN_HOECHSTENS);
  EXPECT_EQ(z_fremd.falsch, 0);
  EXPECT_EQ(z_selten.falsch, 0);
}

INSTANTIATE_TEST_SUITE_P(Fenster, Durchlauf, testing::ValuesIn(teile(AUFTEILUNGEN.size())), aufteilung_name);

// Prices read with digit templates cut from one drawing of the typeface (as a user
// cuts them from the screen of the game), on shops drawn in another: lighter or
// heavier strokes and another rim; and templates cut from a drawing in a serif face
// of another family, whose screen shows no 9, reading its own prices. The sweep of
// support/preisdurchlauf.hpp per pair of drawings, with a table of unread and wrong
// prices per size, pair and quality.
// The pairs of drawings: templates cut from the first, prices drawn in the second.
struct Paar {
  test::Zeichnung vorlagen, gelesen;
};
std::vector<Paar> paare() {
  return {{test::spiel_zeichnung(), test::schwere_zeichnung()},
          {test::spiel_zeichnung(), test::leichte_zeichnung()},
          {test::serif_zeichnung(), test::serif_zeichnung()}};
}

// Where the reader stands today, per size and pair: the most unread prices of the 999
// lossless and through JPEG and noise (at most 4 %, 39); none may be read wrong anywhere. Every fifth price has a tooltip's frame line beside it; below
// 1920 x 1080 JPEG leaves a light digit or two that neither look nor the shape can
// tell. The serif face's 6s at small windows stay unread even lossless: their own
// template (cut from a day counter drawn larger) leaves them to an 8 or a 0 while
// their shape proves a 6, and where the templates and the shape contradict each other
// neither is taken (a 6 proved by its shape alone may be a 5 whose bowl closed).
// A reader that does worse than this fails.
struct Preisstand {
  int breite, hoehe;
  // Per pair, in the order of paare().
  std::array<int, 3> verlustfrei, ungelesen;
};
constexpr std::array<Preisstand, 9> PREISSTAND = {{{1280, 720, {5, 4, 26}, {21, 12, 30}},
                                                   {1366, 768, {0, 0, 13}, {2, 1, 14}},
                                                   {1600, 900, {0, 0, 36}, {0, 0, 36}},
                                                   {1920, 1080, {0, 1, 0}, {0, 1, 0}},
                                                   {2560, 1080, {0, 0, 0}, {0, 1, 0}},
                                                   {2560, 1440, {0, 0, 1}, {0, 0, 2}},
                                                   {3440, 1440, {0, 0, 0}, {0, 0, 0}},
                                                   {1920, 1200, {0, 0, 0}, {0, 0, 0}},
                                                   {1280, 1024, {2, 1, 27}, {10, 7, 33}}}};

// The price sweep: one case per window size and pair.
std::string paar_name(const testing::TestParamInfo<Teil>& i) {
  return fmt::format("{}x{}_{}", i.param.fenster.breite, i.param.fenster.hoehe, paare()[i.param.nummer].gelesen.name);
}

class Preisdurchlauf : public testing::TestWithParam<Teil> {};

TEST_P(Preisdurchlauf, VorlagenAusEinerZeichnungLesenDiePreiseEinerAnderen) {
  const auto [breite, hoehe] = GetParam().fenster;
  const synth::Renderer r(daten() / "sprites");
  const auto items = synth::item_sprites(daten());
  ASSERT_FALSE(items.empty());
  const auto alle_paare = paare();
  const Paar& paar = alle_paare.at(GetParam().nummer);
  const shop_preise::Preissatz satz = test::preissatz_aus(r, paar.vorlagen, test::neuer_ordner(paar.vorlagen.name));

  // The pairs draw their shops one after the other from one sequence of shifts and
  // blurs: an earlier pair's shops are laid out but not drawn, so that this pair's
  // come out as in a sweep over both.
  test::Preisdurchlauf durchlauf(r, items, breite, hoehe);
  cv::RNG zufall = test::Preisdurchlauf::zufall_fuer(breite, hoehe);
  test::Preiszaehlung z;
  for (std::size_t p = 0; p <= GetParam().nummer; ++p) {
    z = durchlauf.lesen(alle_paare[p].gelesen, satz, zufall, p == GetParam().nummer);
  }
  std::cout << test::Preisdurchlauf::tabelle(
      fmt::format("{}x{} {:<16}", breite, hoehe, paar.vorlagen.name + " -> " + paar.gelesen.name), z);
  const auto stand = std::find_if(PREISSTAND.begin(), PREISSTAND.end(),
                                  [&](const Preisstand& p) { return p.breite == breite && p.hoehe == hoehe; });
  ASSERT_NE(stand, PREISSTAND.end());
  for (const test::Bildguete& g : test::BILDGUETEN) {
    const test::Zaehler& n = z.je_guete[g.name];
    EXPECT_EQ(n.falsch, 0) << g.name;
    EXPECT_LE(n.ungelesen, (g.jpeg ? stand->ungelesen : stand->verlustfrei)[GetParam().nummer]) << g.name;
    EXPECT_LE(n.ungelesen_anteil(), PAARE_UNGELESEN_HOECHSTENS) << g.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Fenster, Preisdurchlauf, testing::ValuesIn(teile(paare().size())), paar_name);

}  // namespace
}  // namespace qv
