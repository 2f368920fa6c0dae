/*
 * Runs the price reader over rendered shops that carry the prices 1 to 999 in order and counts
 * what it reads, misses or gets wrong. Each shop is drawn once and then read at every picture
 * quality in BILDGUETEN. In comparing mode each price is also read straight from the whole grey
 * frame, and differences are collected. The counts are kept per quality and can be summed or
 * printed as a table.
 */
#include "support/preisdurchlauf.hpp"

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "recognition/capture.hpp"
#include "recognition/shop_preise.hpp"
#include "support/shopkorpus.hpp"

namespace qv::test {

// An unread price counts as unread whatever richtig says; only wrong readings leave an example,
// the first eight of them.
void Zaehler::zaehlen(bool gelesen_, bool richtig, const std::string& was) {
  if (!gelesen_) {
    ++ungelesen;
  } else if (richtig) {
    ++gelesen;
  } else {
    ++falsch;
    if (beispiele.size() < 8) beispiele.push_back(was);
  }
}

// In percent of all prices counted: 18 right, 1 unread and 1 wrong give 5.0. Without any counts it
// is 0 rather than a division by zero.
double Zaehler::ungelesen_anteil() const {
  const int n = gelesen + ungelesen + falsch;
  return n ? 100.0 * ungelesen / n : 0.0;
}

Zaehler Preiszaehlung::summe(bool verlustfrei) const {
  Zaehler s;
  for (const Bildguete& g : BILDGUETEN) {
    // Quality 0 stands for a picture without JPEG, so true adds up just those and false just the
    // others.
    if ((g.jpeg == 0) != verlustfrei) continue;
    const auto it = je_guete.find(g.name);
    if (it == je_guete.end()) continue;
    s.gelesen += it->second.gelesen;
    s.ungelesen += it->second.ungelesen;
    s.falsch += it->second.falsch;
    for (const auto& b : it->second.beispiele)
      if (s.beispiele.size() < 8) s.beispiele.push_back(b);
  }
  return s;
}

namespace {

// Leaves freed heap memory of that many bytes white. glibc serves a block this large
// from a fresh, zeroed mapping until one such block was freed; from then on from the
// heap, where a freed block keeps what it held for the next one of its size.
void weisser_speicher(std::size_t bytes) {
  // Two rounds are needed: the first block may be a mapping that vanishes when freed, and only the
  // second then comes from the heap and leaves its white bytes behind.
  for (int i = 0; i < 2; ++i) cv::Mat(1, static_cast<int>(bytes), CV_8UC1, cv::Scalar(255)).release();
}

}  // namespace

Preisdurchlauf::Preisdurchlauf(const synth::Renderer& renderer, std::vector<std::string> items, int breite, int hoehe)
    : renderer_(renderer), items_(std::move(items)), breite_(breite), hoehe_(hoehe) {}

// The seed depends on the size alone, so a size repeats its sequence in each run: 3440 x 1440
// gives 3440 * 7919 + 1440 = 27242800.
cv::RNG Preisdurchlauf::zufall_fuer(int breite, int hoehe) {
  return cv::RNG(static_cast<std::uint64_t>(breite) * 7919u + static_cast<std::uint64_t>(hoehe));
}

Preiszaehlung Preisdurchlauf::lesen(const Zeichnung& zeichnung, const shop_preise::Preissatz& satz, cv::RNG& zufall,
                                    bool zeichnen) {
  constexpr std::array<const char*, 4> SELTENHEITEN = {"common", "rare", "epic", "legendary"};
  const std::vector<int> aufteilung = {5, 4, 5};
  const auto c = capture::content_rect_for(breite_, hoehe_);
  Preiszaehlung z;
  // Fourteen prices a shop make 72 shops, the last with 995 to 999. shopnummer_ is a member and is
  // not reset here, so a further pass on the same object goes on with other seeds and items.
  for (int erster = 1; erster <= 999; ++shopnummer_) {
    synth::Szene s;
    s.breite = breite_;
    s.hoehe = hoehe_;
    s.saat = static_cast<unsigned>(shopnummer_ + 1);
    s.schrift = zeichnung.schrift;
    s.schrift.versatz = {zufall.uniform(-0.5, 0.5), zufall.uniform(-0.5, 0.5)};
    s.schrift.unschaerfe = zufall.uniform(0.0, 0.5);
    s.preis_umriss = zeichnung.preis_umriss;
    int platz = 0;
    for (const int n : aufteilung) {
      s.shop.emplace_back();
      for (int i = 0; i < n && erster <= 999; ++i, ++platz) {
        synth::Feld f;
        f.sprite = items_[static_cast<std::size_t>(shopnummer_ * 14 + platz) % items_.size()];
        f.preis = erster++;
        // Shifted by one from shop to shop, so a place does not keep its price colour.
        f.seltenheit = SELTENHEITEN[static_cast<std::size_t>(platz + shopnummer_) % SELTENHEITEN.size()];
        f.eis = shopnummer_ % 2 == 1;
        s.shop.back().push_back(f);
      }
    }
    if (s.shop.back().empty()) s.shop.pop_back();
    // Skipping the drawing only here lets a pass without it use up the same random numbers and
    // shop numbers, so the next pass gets the same scenes either way.
    if (!zeichnen) continue;
    auto frame = renderer_.zeichnen(s);
    const json_io::Json& w = frame.wahrheit["shop"];
    std::vector<std::optional<capture::Punkt>> muenzen;
    cv::Rect preisflaeche;
    for (const auto& m : w["muenz_pos"]) {
      muenzen.emplace_back(capture::Punkt{m[0], m[1]});
      // Grows from an empty rectangle to the box around all coins; an empty one adds nothing to
      // the union.
      preisflaeche |= cv::Rect(m[0], m[1], 1, 1);
      // A neighbour's tooltip frame beside every fifth price.
      if (muenzen.size() % 5 == 2) hinweis_linie(frame.bild, *muenzen.back(), c.height);
    }
    // JPEG codes 16 x 16 blocks each on its own: the blocks around the prices, cut on
    // that grid, come out as in the whole frame, in a fraction of the time.
    const int rand = static_cast<int>(0.1 * c.height);
    const cv::Rect voll(0, 0, breite_, hoehe_);
    // Rounded down to the grid: a box from 1000 with a margin of 144 starts at 856, cut to 848. A
    // start left of the frame is clipped to 0 below, which is on the grid too.
    const cv::Point ecke((preisflaeche.x - rand) / 16 * 16, (preisflaeche.y - rand) / 16 * 16);
    preisflaeche = cv::Rect(ecke, preisflaeche.br() + cv::Point(rand, rand)) & voll;
    // Each quality is laid over the frame's own blocks in turn.
    cv::Mat bild = frame.bild;
    // A copy, since bild shares its pixels with the frame and is overwritten by each quality.
    // Starting from it keeps one quality's damage out of the next.
    const cv::Mat unberuehrt = bild(preisflaeche).clone();
    for (const Bildguete& g : BILDGUETEN) {
      cv::Mat teil = unberuehrt.clone();
      if (g.jpeg) stoeren(teil, s.saat, g.rauschen, g.jpeg);
      teil.copyTo(bild(preisflaeche));
      // One byte per pixel is the size of a grey picture of the whole frame.
      if (vergleichen_) weisser_speicher(bild.total());
      const auto preise = shop_preise::preise_zum_fund(capture::bildrahmen(bild), muenzen.size(), muenzen, &satz);
      // A failed call ends the pass instead of counting its prices as unread.
      if (!preise) throw std::runtime_error(preise.error());
      if (vergleichen_) {
        cv::Mat grau;
        cv::cvtColor(bild, grau, cv::COLOR_BGR2GRAY);
        for (std::size_t i = 0; i < muenzen.size(); ++i) {
          const auto ganz = shop_preise::preis_lesen(grau, *muenzen[i], c.height, &satz).preis;
          z.lesungen[g.name].push_back((*preise)[i]);
          // Two unread results count as equal. The reading is stored before this, so lesungen also
          // holds those that agree.
          if (ganz == (*preise)[i]) continue;
          ++z.abweichend;
          if (z.abweichungen.size() < 8) {
            z.abweichungen.push_back(fmt::format("{}: {} im Laden {}, im ganzen Bild {}", g.name, w["preise"][i].get<int>(),
                                                 (*preise)[i].value_or(0), ganz.value_or(0)));
          }
        }
      }
      for (std::size_t i = 0; i < muenzen.size(); ++i) {
        const int preis = w["preise"][i];
        const auto& gelesen = (*preise)[i];
        z.je_guete[g.name].zaehlen(gelesen.has_value(), gelesen == preis,
                                   fmt::format("{} als {}", preis, gelesen.value_or(0)));
        // Reads the price again for its text and score, which the shop reading does not give.
        // Twelve entries over all qualities are enough, though the counts go on.
        if (!gelesen && z.ungelesen.size() < 12) {
          cv::Mat grau;
          cv::cvtColor(bild, grau, cv::COLOR_BGR2GRAY);
          const auto l = shop_preise::preis_lesen(grau, *muenzen[i], c.height, &satz);
          z.ungelesen.push_back(fmt::format("{}: {} gelesen '{}' ({:.3f})", g.name, preis, l.text, l.guete));
        }
      }
    }
  }
  return z;
}

std::string Preisdurchlauf::tabelle(const std::string& titel, const Preiszaehlung& z) {
  std::string aus;
  for (const Bildguete& g : BILDGUETEN) {
    const auto it = z.je_guete.find(g.name);
    // A quality that was never read still gets its row, with zeros.
    const Zaehler leer;
    const Zaehler& n = it != z.je_guete.end() ? it->second : leer;
    aus += fmt::format("  {} Preise {:<18} richtig {:>4}  ungelesen {:>3} ({:.1f} %)  falsch {}\n", titel, g.name,
                       n.gelesen, n.ungelesen, n.ungelesen_anteil(), n.falsch);
    for (const auto& b : n.beispiele) aus += "      falsch: " + b + "\n";
  }
  for (const auto& b : z.ungelesen) aus += "      ungelesen: " + b + "\n";
  return aus;
}

}  // namespace qv::test
