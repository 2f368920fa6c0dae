// Developer command line of the rarity reader: reads the price colours of the
// reference shops and compares them with the item list.
#include <cmath>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "dev/befehle.hpp"
#include "dev/referenzbilder.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/pfade.hpp"
#include "recognition/seltenheit_lesen.hpp"

namespace {
namespace sl = qv::seltenheit_lesen;

int selbstpruefung() {
  std::cout << "seltenheit_lesen - Selbstpruefung\n";
  const auto items = qv::itemliste::laden_oder_leer(qv::pfade::datei(qv::itemliste::DATEINAME));
  int verglichen = 0, fehler = 0;
  std::map<std::string, int> verteilung;
  for (const auto& ref : qv::dev::REFERENZ_SHOPS) {
    std::cout << ref.name << ":\n";
    const auto shop = qv::dev::referenzshop(ref.name);
    if (!shop) continue;
    const auto messungen = sl::seltenheiten_zum_fund(shop->bild, shop->fund);
    for (std::size_t i = 0; i < messungen.size() && i < ref.slugs.size(); ++i) {
      const auto* item = items.nach_slug(ref.slugs[i]);
      const std::string soll = item ? item->rarity : "";
      const auto& m = messungen[i];
      if (!m.seltenheit) {
        std::cout << fmt::format("  Feld {} {}: KEINE AUSSAGE ({})\n", i + 1, ref.slugs[i], m.grund);
        continue;
      }
      ++verglichen;
      ++verteilung[*m.seltenheit];
      const bool ok = *m.seltenheit == soll;
      if (!ok) ++fehler;
      std::cout << fmt::format("  Feld {} {}: {} (Liste {}), Abstand {:.1f} - {}\n", i + 1, ref.slugs[i],
                               *m.seltenheit, soll.empty() ? "-" : soll, m.abstand, ok ? "ok" : "FEHLER");
    }
  }
  for (const char* name : {"shop_eingefroren", "shop_eingefroren_2"}) {
    std::cout << name << ":\n";
    const auto shop = qv::dev::referenzshop(name);
    if (!shop) continue;
    const auto messungen = sl::seltenheiten_zum_fund(shop->bild, shop->fund);
    for (std::size_t i = 0; i < messungen.size(); ++i) {
      const auto& m = messungen[i];
      const bool ok = m.seltenheit && m.abstand <= 1.0;
      if (!ok) ++fehler;
      if (m.seltenheit) ++verteilung[*m.seltenheit];
      ++verglichen;
      std::cout << fmt::format("  Feld {}: {} Abstand {:.1f} - {}\n", i + 1, m.seltenheit.value_or("-"), m.abstand,
                               ok ? "ok" : "FEHLER " + m.grund);
    }
  }
  std::string teile;
  for (const auto& [s, n] : verteilung) teile += fmt::format("{}{} {}", teile.empty() ? "" : ", ", s, n);
  std::cout << fmt::format("{} Felder verglichen ({}), {} Fehler\n", verglichen, teile.empty() ? "-" : teile, fehler)
            << "Hinweis: legendary und die drei unbelegten Tafelzeilen kommen unter den verglichenen Feldern nicht vor.\n";
  if (verglichen == 0) {
    std::cout << "FEHLER: kein Feld verglichen - keine Referenzbilder (quarn-dev referenzbild zeichnet sie).\n";
    return 1;
  }
  return fehler == 0 ? 0 : 1;
}

qv::dev::Befehl seltenheit_lesen{"seltenheit_lesen", "Seltenheit aus der Preisfarbe: Selbstpruefung an den Referenzbildern",
                                 [] { return selbstpruefung(); }};

}  // namespace
