// Developer command line of the price reader: cuts the own digit templates anew,
// builds the price set, and reads the prices of reference pictures of known shops.
#include <chrono>
#include <iostream>

#include <fmt/format.h>

#include "dev/befehle.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "recognition/capture.hpp"
#include "recognition/ocr_probe.hpp"
#include "recognition/shop_preise.hpp"

namespace {

namespace sp = qv::shop_preise;

struct Wahrheit {
  const char* bild;
  std::vector<std::optional<int>> preise;
};
const std::vector<Wahrheit>& preis_wahrheit() {
  static const std::vector<Wahrheit> tabelle = {
      {"referenz/shop_eingefroren.png", {30, 60, 35, 15, 35, 15}},
      {"referenz/shop6_stufe3.png", {25, 30, 25, std::nullopt, 20, 25}},
      {"referenz/shop7_stufe2.png", {40, 25, 20, 30, 20, 35, 30}},
  };
  return tabelle;
}

std::string als_text(const std::optional<int>& p) { return p ? std::to_string(*p) : "–"; }

// Verdict lines "  OK      ..." / "  FEHLER  ...", closing with the right and the
// total prices ({zusatz}) and "OK" or "FEHLER".
constexpr qv::pruefrahmen::Format FORMAT{
    .ok = "  OK      ", .fehler = "  FEHLER  ", .zeit = "  ZEIT    ", .bestanden = "{zusatz} OK",
    .gescheitert = "{zusatz} FEHLER",
};

// Reads every reference picture there is, one check per picture; counts right and
// total prices.
std::pair<int, int> referenzbilder(qv::pruefrahmen::Pruefung& p, const sp::Preissatz& satz) {
  int richtig = 0, gesamt = 0;
  for (const Wahrheit& w : preis_wahrheit()) {
    const auto pfad = qv::pfade::bilder_dir() / w.bild;
    const auto bild = qv::capture::referenzbild_lesen(pfad);
    if (!bild) {
      p.ueberspringe(w.bild, pfad.string() + " " + bild.error());
      continue;
    }
    const auto rahmen = qv::capture::bildrahmen(*bild);
    const auto fund = qv::capture::detect_shop_fund(rahmen);
    if (!fund) {
      p.ueberspringe(w.bild, "kein Laden gefunden");
      continue;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto preise = sp::preise_zum_fund(rahmen, *fund, &satz);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!preise) {
      p.pruefe(false, w.bild, preise.error());
      gesamt += static_cast<int>(w.preise.size());
      continue;
    }
    std::string werte;
    int hier = 0;
    const std::size_t n = std::max(preise->size(), w.preise.size());
    for (std::size_t i = 0; i < n; ++i) {
      std::optional<int> ist, soll;
      if (i < preise->size()) ist = (*preise)[i];
      if (i < w.preise.size()) soll = w.preise[i];
      hier += ist == soll && i < preise->size() && i < w.preise.size();
      werte += " " + als_text(ist) + (ist == soll ? "" : "!=" + als_text(soll));
    }
    richtig += hier;
    gesamt += static_cast<int>(n);
    p.pruefe(hier == static_cast<int>(n), std::string(w.bild) + ":" + werte,
             fmt::format("{:.1f} ms, {:.2f} ms je Preis", ms, ms / std::max<std::size_t>(1, preise->size())));
  }
  return {richtig, gesamt};
}

int ausfuehren() {
  qv::pruefrahmen::Pruefung p(FORMAT);
  std::cout << "=== 1. Ziffernvorlagen ===\n";
  // One message per row of the repair table, in its order.
  const auto meldungen = sp::vorlagen_erneuern();
  for (std::size_t i = 0; i < meldungen.size() && i < sp::NEUE_ZIFFERN.size(); ++i) {
    std::cout << fmt::format("  '{}': {}\n", sp::NEUE_ZIFFERN[i].zeichen, meldungen[i]);
  }
  const auto satz = sp::ziffernsatz(true);
  if (!satz) {
    p.pruefe(false, "Ziffernsatz lesbar", satz.error());
    return p.abschluss("0/0 Preise richtig");
  }
  if (!*satz) {
    p.pruefe(false, "Kein Ziffernsatz vorhanden (shots/ziffern fehlt) - Preise werden nie gelesen.");
    return p.abschluss("0/0 Preise richtig");
  }
  const auto& s = **satz;
  const std::string fehlend = s.fehlende();
  const auto sechs = s.ar().find('6');
  const bool sechs_ok = sechs != s.ar().end() && sechs->second >= sp::NEUE_AR[0] && sechs->second <= sp::NEUE_AR[1];
  std::cout << "  Zeichen: " << s.zeichen() << "\n  fehlend: " << (fehlend.empty() ? "-" : fehlend) << "\n";
  p.pruefe(sechs_ok,
           "'6' Seitenverhaeltnis " +
               (sechs == s.ar().end() ? std::string("fehlt") : fmt::format("{:.3f}", sechs->second)),
           sechs_ok ? "" : "FEHLER (Splitter-Vorlage)");
  std::cout << "=== 2. Referenzbilder ===\n";
  // A picture that is missing or shows no shop is skipped with its line: a run that
  // compared no price says so in its closing line and never passes as a plain OK.
  const auto [richtig, gesamt] = referenzbilder(p, s);
  return p.abschluss(fmt::format("{}/{} Preise richtig", richtig, gesamt));
}

qv::dev::Befehl shop_preise{"shop_preise", "befehlszeile.modul.shop_preise",
                            [] { return ausfuehren(); }};

}  // namespace
