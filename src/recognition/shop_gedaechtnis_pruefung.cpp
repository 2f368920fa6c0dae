// The frozen-shop memory's developer self-check.
#include <algorithm>
#include <cmath>
#include <iostream>

#include <fmt/format.h>

#include "foundation/pruefrahmen.hpp"
#include "foundation/speicher.hpp"
#include "foundation/tempordner.hpp"
#include "recognition/capture.hpp"
#include "recognition/shop_gedaechtnis.hpp"
#include "recognition/shop_preise.hpp"

namespace qv::shop_gedaechtnis {
namespace {

// "  OK    name  -> detail" / "  FEHL  ...", closing "{bestanden}/{gesamt} Pruefungen bestanden.".
constexpr pruefrahmen::Format FORMAT{
    .detail_vor = "  -> ", .bestanden = "{bestanden}/{gesamt} Pruefungen bestanden.",
    .gescheitert = "{bestanden}/{gesamt} Pruefungen bestanden.",
};

using Pruefer = pruefrahmen::Pruefung;

void abschnitt(const char* titel) { std::cout << "=== " << titel << " ===\n"; }

// A 3 + 3 shop as the game shows it at 3440 x 1440.
const std::vector<Punkt> ZENTREN = {{1635, 399}, {1888, 399}, {2139, 399}, {1710, 766}, {2013, 766}, {2317, 766}};
const std::vector<int> REIHEN = {3, 3};
const Preise PREISE = {25, 30, 25, 20, 25, 15};
const Slugs SLUGS = {"chopper", "elven_shield", "chopper", "hunter_s_tome", "silver_lance", "twilight_s_edge"};

std::vector<Punkt> skaliert(const std::vector<Punkt>& zentren, double f) {
  std::vector<Punkt> aus;
  for (const auto& [x, y] : zentren) aus.emplace_back(static_cast<int>(std::nearbyint(x * f)), static_cast<int>(std::nearbyint(y * f)));
  return aus;
}

std::string kurz(const Aufloesung& a) {
  return fmt::format("{} / {} / {}", a.slugs ? "Slugs" : "null", a.sicherheit, a.grund);
}

void beispiel_merken(Ladengedaechtnis& g) { g.merken(ZENTREN, SLUGS, PREISE, REIHEN); }

void grundfall(Pruefer& p) {
  abschnitt("1. Grundfall");
  Ladengedaechtnis g(NurImSpeicher{});
  const std::string text = g.merken(ZENTREN, SLUGS, PREISE, REIHEN);
  p.pruefe(text == "neu gemerkt: 6 Felder, Reihen 3+3", "neu gemerkt", text);
  const Muster m = spaltenmuster(ZENTREN, REIHEN);
  p.pruefe(m == Muster{{0.0, 0.6894, 1.3733}, {0.0, 0.8256, 1.654}}, "Spaltenmuster",
           fmt::format("{} | {}", fmt::join(m[0], ", "), fmt::join(m[1], ", ")));
  const Aufloesung a = g.aufloesen(ZENTREN, PREISE, REIHEN);
  p.pruefe(a.slugs == SLUGS && a.sicherheit == 1.0 && a.grund == "6 von 6 Preisen stimmen", "gleicher Laden aufgeloest",
           kurz(a));
  const auto e = g.eintrag();
  p.pruefe(e && e->felder == 6 && e->bestaetigt == 0, "Eintrag zeigt 6 Felder");
}

void belege(Pruefer& p) {
  abschnitt("2. Preise als Belege");
  Ladengedaechtnis g(NurImSpeicher{});
  beispiel_merken(g);
  const Aufloesung vier = g.aufloesen(ZENTREN, {25, 30, std::nullopt, 20, std::nullopt, 15}, REIHEN);
  p.pruefe(vier.slugs == SLUGS && vier.sicherheit == 0.667, "4 von 4 noetigen Preisen reichen", kurz(vier));
  const Aufloesung zwei = g.aufloesen(ZENTREN, {25, 30, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, REIHEN);
  p.pruefe(!zwei.slugs && zwei.grund == "nur 2 von 6 Preisen sicher lesbar und gleich (mindestens 4 noetig)",
           "2 Preise reichen nicht", kurz(zwei));
  const Aufloesung anders = g.aufloesen(ZENTREN, {25, 30, 25, 20, 25, 20}, REIHEN);
  p.pruefe(!anders.slugs && anders.grund == "Preis in Feld 6: 15 gemerkt, jetzt 20", "ein abweichender Preis verwirft",
           kurz(anders));
  Ladengedaechtnis eins(NurImSpeicher{});
  eins.merken({{1700, 400}}, {"chopper"}, {25}, {1});
  p.pruefe(eins.aufloesen({{1700, 400}}, {25}, {1}).slugs.has_value(), "Ein-Feld-Laden mit lesbarem Preis");
  p.pruefe(!eins.aufloesen({{1700, 400}}, {std::nullopt}, {1}).slugs, "Ein-Feld-Laden ohne lesbaren Preis");
  std::string tabelle;
  bool tabelle_ok = true;
  const std::vector<int> erwartet = {1, 2, 2, 3, 3, 4, 5, 5, 6, 6, 7, 8, 8, 9, 9, 10};
  for (int n = 1; n <= 16; ++n) {
    tabelle += std::to_string(noetige_belege(n)) + (n < 16 ? "," : "");
    tabelle_ok &= noetige_belege(n) == erwartet[static_cast<std::size_t>(n - 1)];
  }
  p.pruefe(tabelle_ok, "noetige Belege fuer 1..16", tabelle);
}

void muster(Pruefer& p) {
  abschnitt("3. Felder, Reihen und Spaltenmuster");
  Ladengedaechtnis g(NurImSpeicher{});
  beispiel_merken(g);
  const std::vector<Punkt> fuenf(ZENTREN.begin(), ZENTREN.end() - 1);
  const Aufloesung a = g.aufloesen(fuenf, {25, 30, 25, 20, 25}, {3, 2});
  p.pruefe(a.grund == "6 Felder gemerkt, jetzt 5", "5 statt 6 Felder", a.grund);
  const Aufloesung b = g.aufloesen(ZENTREN, PREISE, {4, 2});
  p.pruefe(b.grund == "Reihen 3+3 gemerkt, jetzt 4+2", "Reihen 4+2 statt 3+3", b.grund);
  auto luecke = ZENTREN;
  luecke[0] = {1635, 399};
  luecke[1] = {2139, 399};
  luecke[2] = {2392, 399};
  const Aufloesung c = g.aufloesen(luecke, PREISE, REIHEN);
  p.pruefe(c.grund == "Spaltenmuster weicht ab", "ausgekaufte Spalte", c.grund);
  const auto klein = skaliert(ZENTREN, 24.0 / 43.0);
  p.pruefe(g.aufloesen(klein, PREISE, REIHEN).slugs.has_value(), "im skalierten Fenster",
           fmt::format("({}, {}) ... ({}, {})", klein[0].first, klein[0].second, klein[5].first, klein[5].second));

  const std::vector<Punkt> dicht = {{1635, 399}, {1888, 399}, {2139, 399}, {1710, 766}, {2013, 766}};
  const std::vector<Punkt> offen = {{1635, 399}, {1888, 399}, {2139, 399}, {1710, 766}, {2317, 766}};
  Ladengedaechtnis f(NurImSpeicher{});
  f.merken(dicht, {"a", "b", "c", "d", "e"}, {25, 30, 25, 20, 25}, {3, 2});
  p.pruefe(f.aufloesen(dicht, {25, 30, 25, 20, 25}, {3, 2}).slugs.has_value(), "3+2 gegen sich selbst");
  p.pruefe(f.aufloesen(offen, {25, 30, 25, 20, 25}, {3, 2}).grund == "Spaltenmuster weicht ab",
           "3+2 mit Luecke verworfen");
  p.pruefe(f.aufloesen(skaliert(dicht, 24.0 / 43.0), {25, 30, 25, 20, 25}, {3, 2}).slugs.has_value(), "3+2 skaliert");
  const Muster eine_reihe = spaltenmuster({{1000, 400}, {1100, 400}}, {2});
  const Muster weit = spaltenmuster({{1000, 400}, {1900, 400}}, {2});
  p.pruefe(eine_reihe == Muster{{0.0, 1.0}} && weit == eine_reihe, "eine Reihe aus zwei Feldern ist (0, 1)");

  std::vector<Punkt> sieben = {{1600, 399}, {1850, 399}, {2100, 399}, {2350, 399}, {1710, 766}, {2013, 766}, {2317, 766}};
  Ladengedaechtnis s(NurImSpeicher{});
  s.merken(sieben, {"a", "b", "c", "d", "e", "f", "g"}, {25, 30, 25, 20, 25, 15, 40}, {4, 3});
  p.pruefe(!s.aufloesen(ZENTREN, PREISE, REIHEN).slugs, "7-Felder-Erinnerung loest 6 Felder nicht");
}

void verfall(Pruefer& p) {
  abschnitt("4. Verfall");
  double jetzt = 1'700'000'000.0;
  const auto uhr = [&jetzt] { return jetzt; };
  Ladengedaechtnis g(NurImSpeicher{}, 60.0, uhr);
  beispiel_merken(g);
  jetzt += 30.0;
  p.pruefe(g.aufloesen(ZENTREN, PREISE, REIHEN).slugs.has_value(), "nach 30 s aufgeloest");
  jetzt += 60.0;
  const Aufloesung alt = g.aufloesen(ZENTREN, PREISE, REIHEN);
  p.pruefe(!alt.slugs && alt.grund == "Erinnerung ist 2 min alt (Verfall 1 min)", "nach 90 s verworfen", alt.grund);
  p.pruefe(!g.eintrag(), "danach kein Eintrag");
  jetzt = 1'700'000'000.0;
  Ladengedaechtnis z(NurImSpeicher{}, 60.0, uhr);
  beispiel_merken(z);
  jetzt -= 600.0;
  const Aufloesung zukunft = z.aufloesen(ZENTREN, PREISE, REIHEN);
  p.pruefe(zukunft.grund == "Erinnerung liegt in der Zukunft - Uhr verstellt, verworfen", "Uhr zurueckgestellt",
           zukunft.grund);
}

void ergaenzen(Pruefer& p) {
  abschnitt("5. Ergaenzen statt ueberschreiben");
  Ladengedaechtnis g(NurImSpeicher{});
  beispiel_merken(g);
  Slugs luecken = SLUGS;
  luecken[1].reset();
  luecken[3].reset();
  const std::string gleich = g.merken(ZENTREN, luecken, PREISE, REIHEN);
  p.pruefe(gleich == "unveraendert gemerkt" && g.eintrag()->slugs == SLUGS, "fehlende Namen bleiben", gleich);
  Slugs anders = SLUGS;
  anders[2] = "wildfire";
  const std::string ergaenzt = g.merken(ZENTREN, anders, PREISE, REIHEN);
  p.pruefe(ergaenzt == "Erinnerung ergaenzt" && g.eintrag()->bestaetigt == 2, "anderer Name ergaenzt", ergaenzt);
  const std::string nichts = g.merken(ZENTREN, Slugs(6), PREISE, REIHEN);
  p.pruefe(nichts == "nicht gemerkt: kein einziges Item erkannt", "ohne erkanntes Item nicht gemerkt", nichts);
  const std::string neu = g.merken(ZENTREN, {"a", "b", "c", "d", "e", "f"}, Preise(6, 40), REIHEN);
  p.pruefe(neu == "neu gemerkt: 6 Felder, Reihen 3+3" && g.eintrag()->bestaetigt == 0, "anderer Laden ersetzt", neu);
  const std::string falsch = g.merken(ZENTREN, SLUGS, PREISE, {3, 2});
  p.pruefe(falsch == "nicht gemerkt: Reihenaufteilung passt nicht zur Feldzahl", "Reihen passen nicht", falsch);
}

void datei(Pruefer& p) {
  abschnitt("6. Datei");
  const tempordner::Tempordner ordner("gedaechtnis");
  if (ordner.fehler()) {
    p.pruefe(false, "temporaerer Ordner", *ordner.fehler());
    return;
  }
  const fs::path pfad = ordner.pfad() / "shop_gedaechtnis.json";
  {
    Ladengedaechtnis a(pfad);
    a.merken(ZENTREN, SLUGS, PREISE, REIHEN);
    p.pruefe(fs::exists(pfad), "Datei sofort angelegt");
    Ladengedaechtnis b(pfad);
    const Aufloesung r = b.aufloesen(ZENTREN, PREISE, REIHEN);
    p.pruefe(r.slugs == SLUGS, "zweite Instanz loest auf", kurz(r));
    b.vergessen();
    p.pruefe(!fs::exists(pfad), "vergessen entfernt die Datei");
  }
  {
    (void)speicher::schreiben(pfad, "kein JSON {");
    Ladengedaechtnis c(pfad);
    const Aufloesung r = c.aufloesen(ZENTREN, PREISE, REIHEN);
    p.pruefe(r.grund == "keine Erinnerung vorhanden", "kaputte Datei ist keine Erinnerung", r.grund);
  }
}

struct Gelesen {
  std::vector<Punkt> zentren;
  std::vector<int> reihen;
  Preise preise;
  std::vector<bool> eis;
};

std::optional<Gelesen> lesen(const cv::Mat& bild, const fs::path& pfad, std::string& fehler) {
  const capture::Bildrahmen rahmen = capture::bildrahmen(bild);
  const auto fund = capture::detect_shop_fund(rahmen);
  if (!fund) {
    fehler = "kein Laden in " + pfad.filename().string();
    return std::nullopt;
  }
  const auto preise = shop_preise::preise_zum_fund(rahmen, *fund);
  if (!preise) {
    fehler = preise.error();
    return std::nullopt;
  }
  return Gelesen{fund->zentren, fund->reihen, *preise, fund->eis};
}

void referenzbilder(Pruefer& p) {
  abschnitt("7. Referenzbilder");
  const fs::path eis_bild = capture::referenz_ordner() / "shop_eingefroren.png";
  const fs::path sieben_bild = capture::referenz_ordner() / "shop7_stufe2.png";
  // Without both pictures nothing is compared here: a check that could not run, never
  // a pass. A damaged one is named with its reason, not read as a picture without a shop.
  std::vector<cv::Mat> bilder;
  std::vector<std::string> ungelesen;
  bool nur_fehlende = true;
  for (const fs::path& pfad : {eis_bild, sieben_bild}) {
    auto bild = capture::referenzbild_lesen(pfad);
    if (bild) {
      bilder.push_back(std::move(*bild));
      continue;
    }
    ungelesen.push_back(pfad.string() + " " + bild.error());
    nur_fehlende = nur_fehlende && bild.error() == "fehlt";
  }
  if (!ungelesen.empty()) {
    p.ueberspringe(nur_fehlende ? "Referenzbilder fehlen - uebersprungen" : "Referenzbilder nicht lesbar - uebersprungen",
                   fmt::format("{} (quarn-dev referenzbild zeichnet sie)", fmt::join(ungelesen, ", ")));
    return;
  }
  std::string fehler;
  const auto eis = lesen(bilder[0], eis_bild, fehler);
  const auto sieben = eis ? lesen(bilder[1], sieben_bild, fehler) : std::nullopt;
  if (!eis || !sieben) {
    p.pruefe(false, "Referenzbilder lesbar", fehler);
    return;
  }
  const auto namen = [](std::size_t n) {
    Slugs s;
    for (std::size_t i = 0; i < n; ++i) s.push_back("feld" + std::to_string(i + 1));
    return s;
  };
  p.pruefe(eis->zentren.size() == 6 && std::all_of(eis->eis.begin(), eis->eis.end(), [](bool b) { return b; }),
           "eingefrorener Laden hat 6 Eisfelder", std::to_string(eis->zentren.size()) + " Felder");
  // The prices read are shown beside the verdict: readable is not yet right.
  std::string gelesen;
  for (const auto& x : eis->preise) gelesen += (gelesen.empty() ? "" : " ") + (x ? std::to_string(*x) : std::string("-"));
  p.pruefe(std::all_of(eis->preise.begin(), eis->preise.end(), [](const auto& x) { return x.has_value(); }),
           "alle sechs Eispreise lesbar", gelesen);
  Ladengedaechtnis g(NurImSpeicher{});
  g.merken(eis->zentren, namen(eis->zentren.size()), eis->preise, eis->reihen);
  const Aufloesung selbst = g.aufloesen(eis->zentren, eis->preise, eis->reihen);
  p.pruefe(selbst.slugs.has_value(), "eingefrorener Laden loest sich selbst auf", kurz(selbst));
  const Aufloesung anders = g.aufloesen(sieben->zentren, sieben->preise, sieben->reihen);
  p.pruefe(!anders.slugs, "anderer Laden verworfen", anders.grund);
  Ladengedaechtnis s(NurImSpeicher{});
  s.merken(sieben->zentren, namen(sieben->zentren.size()), sieben->preise, sieben->reihen);
  const Aufloesung sechs = s.aufloesen(eis->zentren, eis->preise, eis->reihen);
  p.pruefe(!sechs.slugs, "7-Felder-Erinnerung loest die 6 Eisfelder nicht", sechs.grund);
}

}  // namespace

int selbstpruefung() {
  Pruefer p(FORMAT);
  grundfall(p);
  belege(p);
  muster(p);
  verfall(p);
  ergaenzen(p);
  datei(p);
  referenzbilder(p);
  return p.abschluss();
}

}  // namespace qv::shop_gedaechtnis
