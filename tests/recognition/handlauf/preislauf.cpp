// preislauf [--zurueckgehalten] [--fenster WxH,...] [--schrift NAME,...] [-j N] [-v]:
// the price sweep (support/preisdurchlauf.hpp) over many faces by hand, too long for
// the test suite: templates cut from each face's own screen, every price 1..999 per
// window size, lossless and through JPEG and noise. Prints per face and size the
// prices read, unread and wrong, lossless and lossy, and per face the sums. Without
// a choice it sweeps the faces the reader's rules may be measured on (the sweep's,
// our drawings and the lot's first half); --zurueckgehalten the lot's second half,
// which the rules were never measured on; -v shows the first unread prices of each.
// --schrift takes the faces' names, Spiel, schwer, leicht, Serif, and StrichN for the
// game's stroke font at thickness N (Strich11 closes the 6's curl).
// Exit 1 when any price was read wrong.
#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "support/preisdurchlauf.hpp"
#include "support/testumgebung.hpp"
#include "support/zeichnungen.hpp"
#include "synth/ladenszenen.hpp"

namespace {

using namespace qv;

std::vector<std::string> teile(const std::string& s) {
  std::vector<std::string> aus;
  std::size_t a = 0;
  while (a <= s.size()) {
    const std::size_t b = std::min(s.find(',', a), s.size());
    if (b > a) aus.push_back(s.substr(a, b - a));
    a = b + 1;
  }
  return aus;
}

struct Ergebnis {
  std::string schrift;
  test::Groesse fenster;
  test::Zaehler verlustfrei, verlustbehaftet;
  std::vector<std::string> falsch, ungelesen;
};

int ausfuehren(int argc, char** argv) {
  bool zurueck = false;
  std::vector<test::Groesse> fenster = {{1280, 720}, {1920, 1080}, {2560, 1440}};
  std::vector<std::string> namen;
  unsigned jobs = 3;
  bool ausfuehrlich = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--zurueckgehalten") {
      zurueck = true;
    } else if (a == "--fenster" && i + 1 < argc) {
      fenster.clear();
      for (const auto& f : teile(argv[++i])) {
        const auto x = f.find('x');
        fenster.push_back({std::stoi(f.substr(0, x)), std::stoi(f.substr(x + 1))});
      }
    } else if (a == "--schrift" && i + 1 < argc) {
      namen = teile(argv[++i]);
    } else if (a == "-v") {
      ausfuehrlich = true;
    } else if (a == "-j" && i + 1 < argc) {
      jobs = static_cast<unsigned>(std::max(1, std::stoi(argv[++i])));
    } else {
      std::cerr << "Aufruf: preislauf [--zurueckgehalten] [--fenster WxH,...] [--schrift NAME,...] [-j N] [-v]\n";
      return 2;
    }
  }
  std::vector<test::Zeichnung> zeichnungen;
  if (!namen.empty()) {
    for (const auto& n : namen) {
      if (n == "Spiel") zeichnungen.push_back(test::spiel_zeichnung());
      else if (n == "schwer") zeichnungen.push_back(test::schwere_zeichnung());
      else if (n == "leicht") zeichnungen.push_back(test::leichte_zeichnung());
      else if (n == "Serif") zeichnungen.push_back(test::serif_zeichnung());
      else if (n.starts_with("Strich")) zeichnungen.push_back({n, {.dicke = std::stoi(n.substr(6))}});
      else zeichnungen.push_back(test::debian_zeichnung(n));
    }
  } else if (zurueck) {
    zeichnungen = test::los_zeichnungen(false);
  } else {
    zeichnungen = test::debian_zeichnungen();
    for (auto z : {test::spiel_zeichnung(), test::schwere_zeichnung(), test::leichte_zeichnung(), test::serif_zeichnung()})
      zeichnungen.push_back(z);
    for (auto& z : test::los_zeichnungen(true)) zeichnungen.push_back(z);
  }

  const auto daten = test::quellbaum() / "data";
  const synth::Renderer r(daten / "sprites");
  const auto items = synth::item_sprites(daten);
  std::vector<Ergebnis> ergebnisse(zeichnungen.size() * fenster.size());
  std::atomic<std::size_t> naechster{0};
  std::mutex ausgabe;
  const auto arbeiten = [&] {
    for (std::size_t i = naechster++; i < ergebnisse.size(); i = naechster++) {
      const test::Zeichnung& z = zeichnungen[i / fenster.size()];
      const test::Groesse g = fenster[i % fenster.size()];
      Ergebnis& e = ergebnisse[i];
      e.schrift = z.name;
      e.fenster = g;
      try {
        std::filesystem::path ordner;
        {
          std::lock_guard l(ausgabe);
          ordner = test::neuer_ordner(fmt::format("{}_{}", z.name, i));
        }
        const auto satz = test::preissatz_aus(r, z, ordner);
        test::Preisdurchlauf lauf(r, items, g.breite, g.hoehe);
        cv::RNG zufall = test::Preisdurchlauf::zufall_fuer(g.breite, g.hoehe);
        const auto zaehlung = lauf.lesen(z, satz, zufall);
        e.verlustfrei = zaehlung.summe(true);
        e.verlustbehaftet = zaehlung.summe(false);
        e.ungelesen = zaehlung.ungelesen;
      } catch (const std::exception& x) {
        e.falsch.push_back(std::string("FEHLER ") + x.what());
      }
      std::lock_guard l(ausgabe);
      std::cout << fmt::format("{:<34} {:>4}x{:<4}  verlustfrei {:>4} / {:>3} / {}   verlustbehaftet {:>4} / {:>4} / {}\n",
                               e.schrift, g.breite, g.hoehe, e.verlustfrei.gelesen, e.verlustfrei.ungelesen,
                               e.verlustfrei.falsch, e.verlustbehaftet.gelesen, e.verlustbehaftet.ungelesen,
                               e.verlustbehaftet.falsch);
      for (const auto& b : e.verlustfrei.beispiele) std::cout << "    falsch: " << b << "\n";
      for (const auto& b : e.verlustbehaftet.beispiele) std::cout << "    falsch (verlustbehaftet): " << b << "\n";
      for (const auto& b : e.falsch) std::cout << "    " << b << "\n";
      if (ausfuehrlich)
        for (const auto& b : e.ungelesen) std::cout << "    ungelesen: " << b << "\n";
      std::cout.flush();
    }
  };
  std::vector<std::thread> faeden;
  for (unsigned j = 0; j < jobs; ++j) faeden.emplace_back(arbeiten);
  for (auto& f : faeden) f.join();

  std::cout << "\nJe Schrift (gelesen / ungelesen / falsch; verlustbehaftet: JPEG 95, 85, 70 und Rauschen):\n";
  int falsch = 0;
  for (std::size_t s = 0; s < zeichnungen.size(); ++s) {
    test::Zaehler vf, vb;
    for (std::size_t f = 0; f < fenster.size(); ++f) {
      const Ergebnis& e = ergebnisse[s * fenster.size() + f];
      vf.gelesen += e.verlustfrei.gelesen;
      vf.ungelesen += e.verlustfrei.ungelesen;
      vf.falsch += e.verlustfrei.falsch;
      vb.gelesen += e.verlustbehaftet.gelesen;
      vb.ungelesen += e.verlustbehaftet.ungelesen;
      vb.falsch += e.verlustbehaftet.falsch;
    }
    falsch += vf.falsch + vb.falsch;
    const int n = vf.gelesen + vf.ungelesen + vf.falsch;
    std::cout << fmt::format("  {:<34} verlustfrei {:>5} / {:>4} / {} ({:.1f} % gelesen)   verlustbehaftet {:>5} / {:>5} / {}\n",
                             zeichnungen[s].name, vf.gelesen, vf.ungelesen, vf.falsch,
                             n ? 100.0 * vf.gelesen / n : 0.0, vb.gelesen, vb.ungelesen, vb.falsch);
  }
  return falsch > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  qv::test::einrichten();
  int code = 1;
  try {
    code = ausfuehren(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "FEHLER: " << e.what() << "\n";
  }
  qv::test::aufraeumen();
  return code;
}
