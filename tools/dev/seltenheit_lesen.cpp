// Developer command line of the rarity reader: reads the price colours of the
// reference shops and compares them with the item list.
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "dev/befehle.hpp"
#include "dev/referenzbilder.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "recognition/seltenheit_lesen.hpp"

namespace {
namespace sl = qv::seltenheit_lesen;

// "  ok      Feld ..." / "  FEHLER  Feld ...", closing with the number of errors.
constexpr qv::pruefrahmen::Format FORMAT{
    .ok = "  ok      ", .fehler = "  FEHLER  ", .zeit = "  ZEIT    ", .detail_vor = " - ",
    .bestanden = "0 Fehler", .gescheitert = "{n} Fehler",
};

int selbstpruefung() {
  std::cout << "seltenheit_lesen - Selbstpruefung\n";
  qv::pruefrahmen::Pruefung p(FORMAT);
  // The fields are compared with the list's rarities: a damaged list is named once.
  const auto liste = qv::pfade::datei(qv::itemliste::DATEINAME);
  const auto ursache = qv::itemliste::ursache(liste);
  const auto items = qv::itemliste::laden_oder_leer(liste);
  int verglichen = 0, bilder = 0;
  std::map<std::string, int> verteilung;
  std::set<std::string> zeilen;  // the table rows the compared fields met
  const auto zaehlen = [&](const sl::Messung& m) {
    ++verglichen;
    if (m.seltenheit) ++verteilung[*m.seltenheit];
    if (m.tafelzeile) zeilen.insert(*m.tafelzeile);
  };
  for (const auto& ref : qv::dev::REFERENZ_SHOPS) {
    std::cout << ref.name << ":\n";
    const auto shop = qv::dev::referenzshop(ref.name);
    if (!shop) {
      p.ueberspringe(ref.name, shop.error());
      continue;
    }
    ++bilder;
    const auto messungen = sl::seltenheiten_zum_fund(qv::capture::bildrahmen(shop->bild), shop->fund);
    for (std::size_t i = 0; i < messungen.size() && i < ref.slugs.size(); ++i) {
      const auto* item = items.nach_slug(ref.slugs[i]);
      const std::string soll = item ? item->rarity : "";
      const auto& m = messungen[i];
      if (!m.seltenheit) {
        p.info(fmt::format("Feld {} {}: KEINE AUSSAGE ({})", i + 1, ref.slugs[i], m.grund));
        continue;
      }
      zaehlen(m);
      const std::string text = fmt::format("Feld {} {}: {} (Liste {}), Abstand {:.1f}", i + 1, ref.slugs[i],
                                           *m.seltenheit, soll.empty() ? "-" : soll, m.abstand);
      if (ursache) p.ueberspringe(text, *ursache, qv::itemliste::LESBAR);
      else p.pruefe(*m.seltenheit == soll, text);
    }
  }
  for (const char* name : {"shop_eingefroren", "shop_eingefroren_2"}) {
    std::cout << name << ":\n";
    const auto shop = qv::dev::referenzshop(name);
    if (!shop) {
      p.ueberspringe(name, shop.error());
      continue;
    }
    ++bilder;
    const auto messungen = sl::seltenheiten_zum_fund(qv::capture::bildrahmen(shop->bild), shop->fund);
    for (std::size_t i = 0; i < messungen.size(); ++i) {
      const auto& m = messungen[i];
      zaehlen(m);
      p.pruefe(m.seltenheit && m.abstand <= 1.0,
               fmt::format("Feld {}: {} Abstand {:.1f}", i + 1, m.seltenheit.value_or("-"), m.abstand), m.grund);
    }
  }
  std::string teile;
  for (const auto& [s, n] : verteilung) teile += fmt::format("{}{} {}", teile.empty() ? "" : ", ", s, n);
  std::cout << fmt::format("{} Felder verglichen ({})\n", verglichen, teile.empty() ? "-" : teile);
  // Which rarities and table rows the comparison never met: what it leaves unproven.
  std::string fehlend;
  for (const auto& z : sl::TAFEL)
    if (!zeilen.contains(z.name)) fehlend += (fehlend.empty() ? "" : ", ") + std::string(z.seltenheit ? z.seltenheit : z.name);
  std::cout << (fehlend.empty() ? std::string("Hinweis: jede Tafelzeile kommt unter den verglichenen Feldern vor.")
                                : "Hinweis: " + fehlend + " kommen unter den verglichenen Feldern nicht vor.")
            << "\n";
  // Without any picture nothing could be compared: each missing one says so on its
  // SPRUNG line. With pictures, a reader that named no field at all has failed.
  if (bilder > 0) p.pruefe(verglichen > 0, "Felder verglichen", std::to_string(verglichen));
  return p.abschluss();
}

qv::dev::Befehl seltenheit_lesen{"seltenheit_lesen", "befehlszeile.modul.seltenheit_lesen",
                                 [] { return selbstpruefung(); }};

}  // namespace
