// Developer command line of the image facts: templates and table, the reference
// shops against the item list, the merge rule, robustness and the time per picture.
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "dev/befehle.hpp"
#include "dev/referenzbilder.hpp"
#include "evaluation/scoring.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "recognition/bildfakten.hpp"
#include "recognition/paket_lernen.hpp"

namespace {
namespace bf = qv::bildfakten;
namespace sc = qv::scoring;

// Joins the strings of a JSON array, so "Dark" and "Moon" print as Dark, Moon; an empty array
// prints as "(nichts)".
std::string liste(const qv::json_io::Json& j) {
  std::string s;
  for (const auto& e : j) s += (s.empty() ? "" : ", ") + e.get<std::string>();
  return s.empty() ? "(nichts)" : s;
}

// "  ok      text" / "  FEHLER  text", closing "BESTANDEN" or "{n} FEHLGESCHLAGEN".
constexpr qv::pruefrahmen::Format FORMAT{
    .ok = "  ok      ", .fehler = "  FEHLER  ", .zeit = "  ZEIT    ", .bestanden = "BESTANDEN",
    .gescheitert = "{n} FEHLGESCHLAGEN",
};
using Zaehler = qv::pruefrahmen::Pruefung;

// Prints the coverage from the report, then settles "Wortvorlagen geladen" from two facts: whether
// the reader names template damage and whether packs can be read. Without a reader there is
// nothing to ask for damage, so schaden stays empty.
void vorlagen(const bf::Bildfakten& fakten, Zaehler& z) {
  std::cout << "1. Vorlagen und Farbtafel\n";
  const auto b = fakten.bericht();
  for (const auto& [sprache, n] : b["vorlagen"].items())
    std::cout << fmt::format("  {}: {} von {} Paketen\n", sprache, n.get<int>(), b["pakete_gesamt"].get<int>());
  std::cout << "  ohne Vorlage: " << liste(b["ohne_vorlage"]) << "\n"
            << "  Seltenheiten: " << liste(b["seltenheiten"]) << "\n"
            << "  unbelegte Tafelzeilen: " << liste(b["tafelzeilen_unbelegt"]) << "\n";
  // Damaged templates are named once with their files, never taken for unlearned ones.
  const auto schaden = fakten.leser() ? qv::paket_lesen::vorlagenschaden(*fakten.leser()) : std::nullopt;
  if (schaden) z.nenne("Wortvorlagen lesbar", *schaden);
  else if (!fakten.paket_verfuegbar()) std::cout << "  Keine Wortvorlagen - die Vorlagen muessen zuerst gelernt werden.\n";
  // Fails only when there is neither damage nor a usable template. Damage with packs still
  // available passes, since the line above already named it; damage with none available is skipped
  // with its short cause.
  if (!schaden || fakten.paket_verfuegbar()) z.pruefe(fakten.paket_verfuegbar(), "Wortvorlagen geladen");
  else z.ueberspringe("Wortvorlagen geladen", schaden->kurz);
}

void referenzen(bf::Bildfakten& fakten, Zaehler& z) {
  const auto schaden = fakten.leser() ? qv::paket_lesen::vorlagenschaden(*fakten.leser()) : std::nullopt;
  std::cout << "2. Referenzbilder gegen items.json\n";
  const auto datei = qv::pfade::datei(qv::itemliste::DATEINAME);
  // Without the list's packs and rarities there is nothing to compare with: named once.
  if (const auto u = qv::itemliste::ursache(datei)) {
    // The names match the closing checks below, so a run without a usable list shows the same two
    // entries as skipped.
    for (const char* text : {"Pakete gelesen und verglichen", "Seltenheiten gelesen und verglichen"})
      z.ueberspringe(text, *u, qv::itemliste::LESBAR);
    return;
  }
  const auto items = qv::itemliste::laden_oder_leer(datei);
  // Only what was read is compared: a reader that stays silent agrees with nothing.
  int bilder = 0, pakete = 0, seltenheiten = 0;
  for (const auto& ref : qv::dev::REFERENZ_SHOPS) {
    const auto shop = qv::dev::referenzshop(ref.name);
    if (!shop) {
      z.ueberspringe(ref.name, shop.error());
      continue;
    }
    // Counts loaded pictures only, which lets the end tell missing pictures from pictures in which
    // nothing could be compared.
    ++bilder;
    const auto f = fakten.zum_fund(qv::capture::bildrahmen(shop->bild), shop->fund);
    // Facts and slugs pair up by position, so ref.slugs must follow the order of the find. The
    // loop stops at the shorter list: five facts against six slugs compare five fields.
    for (std::size_t i = 0; i < f.size() && i < ref.slugs.size(); ++i) {
      const auto* item = items.nach_slug(ref.slugs[i]);
      // Packs read with damaged templates were named as that cause, not compared.
      const bool paket = item && f[i].pack && !item->pack.empty() && !schaden;
      // Template damage does not rule out the rarity, so a field can still be judged by that
      // alone.
      const bool seltenheit = item && f[i].rarity && !item->rarity.empty();
      const std::string text = fmt::format("{} Feld {} {}: Paket {}, Seltenheit {}", ref.name, i + 1, ref.slugs[i],
                                           f[i].pack.value_or("-"), f[i].rarity.value_or("-"));
      if (!paket && !seltenheit) {
        z.info(text + " (nichts zu vergleichen)");
        continue;
      }
      // A bool adds 0 or 1. The counters record comparisons made, whether they match or not.
      pakete += paket;
      seltenheiten += seltenheit;
      // A side that cannot be compared counts as agreeing, which also keeps an empty optional from
      // being dereferenced. With pack Moon on both sides and no rarity in the list, the pack alone
      // decides. item is not null here, because either flag being true implies it.
      z.pruefe((!paket || *f[i].pack == item->pack) && (!seltenheit || *f[i].rarity == item->rarity), text,
               fmt::format("Liste {} / {}", item->pack.empty() ? "-" : item->pack,
                           item->rarity.empty() ? "-" : item->rarity));
    }
  }
  // No picture at all is a skip; without this return the zero counters would fail the closing
  // checks.
  if (bilder == 0) {
    z.ueberspringe("Referenzfelder verglichen", "keine Referenzbilder (quarn-dev referenzbild zeichnet sie)");
    return;
  }
  if (schaden) z.ueberspringe("Pakete gelesen und verglichen", schaden->kurz);
  else z.pruefe(pakete > 0, "Pakete gelesen und verglichen", std::to_string(pakete));
  z.pruefe(seltenheiten > 0, "Seltenheiten gelesen und verglichen", std::to_string(seltenheiten));
}

// Checks the merge rule on made-up records, so it needs neither pictures nor the reader. The rule
// works per field: a list value wins, a gap is filled from the observation.
void zusammenfuehren(Zaehler& z) {
  std::cout << "3. Zusammenfuehren: items.json vor dem Bild\n";
  struct Fall {
    const char* name;
    std::string pack, rarity;
    std::optional<bf::Beobachtung> beobachtet;
    std::string soll_pack, soll_rarity;
    sc::Quellen soll_quellen;
  };
  // Differs from the list values Moon and rare in both fields, so a result shows which side it
  // came from.
  const bf::Beobachtung dunkel_episch{"Dark", "epic"};
  const std::vector<Fall> faelle = {
      {"Liste gefuellt", "Moon", "rare", dunkel_episch, "Moon", "rare",
       {{"pack", sc::QUELLE_DATEN}, {"rarity", sc::QUELLE_DATEN}}},
      {"Liste leer", "", "", dunkel_episch, "Dark", "epic", {{"pack", sc::QUELLE_BILD}, {"rarity", sc::QUELLE_BILD}}},
      {"Seltenheit fehlt", "Moon", "", dunkel_episch, "Moon", "epic",
       {{"pack", sc::QUELLE_DATEN}, {"rarity", sc::QUELLE_BILD}}},
      {"nichts beobachtet", "", "", std::nullopt, "", "", {}},
  };
  for (const auto& f : faelle) {
    qv::itemliste::ItemDatensatz item;
    item.slug = "probe";
    item.pack = f.pack;
    item.rarity = f.rarity;
    const auto m = sc::zusammenfuehren(&item, f.beobachtet);
    const auto* d = m.datensatz();
    // The sources count as much as the values: in "Seltenheit fehlt", Moon must be marked as
    // coming from the list and epic as coming from the picture.
    z.pruefe(d->pack == f.soll_pack && d->rarity == f.soll_rarity && m.quellen == f.soll_quellen,
             fmt::format("{}: {} / {}", f.name, d->pack.empty() ? "-" : d->pack, d->rarity.empty() ? "-" : d->rarity));
  }
}

void robust(bf::Bildfakten& fakten, Zaehler& z) {
  std::cout << "4. Ohne Fund und ohne Bild\n";
  bool ok = true;
  std::string ausnahme;
  try {
    const cv::Mat bild(1440, 3440, CV_8UC3, cv::Scalar(40, 50, 60));
    // First a picture without a find, then a find with one centre on an empty picture; both must
    // give an empty result. The second call runs only if the first one did.
    ok = fakten.zum_fund(qv::capture::bildrahmen(bild), std::nullopt).empty() &&
         fakten.zum_fund(qv::capture::bildrahmen(cv::Mat()), qv::capture::FundAnsicht({{1635, 400}})).empty();
  } catch (const std::exception& e) {
    ausnahme = e.what();
    ok = false;
  }
  z.pruefe(ok, "zum_fund gibt ein Ergebnis statt einer Ausnahme", ausnahme);
}

void zeit(bf::Bildfakten& fakten, Zaehler& z) {
  std::cout << "5. Zeit je Bild\n";
  const auto shop = qv::dev::referenzshop("shop6_stufe3");
  if (!shop) {
    z.info(shop.error() + " - keine Zeit gemessen");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) fakten.zum_fund(qv::capture::bildrahmen(shop->bild), shop->fund);
  // Mean over the 20 runs: 240 ms in total give 12 ms per picture, and 2 ms per field for a find
  // of six.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / 20;
  // The lower bound of 1 keeps an empty find from dividing by zero.
  z.info(fmt::format("{:.1f} ms je Bild, {:.2f} ms je Feld", ms, ms / std::max<std::size_t>(1, shop->fund.size())));
}

// One counter runs through the five parts, so abschluss turns their collected verdicts into the
// exit code.
int selbstpruefung() {
  std::cout << "bildfakten - Selbstpruefung\n";
  bf::Bildfakten fakten;
  Zaehler z(FORMAT);
  vorlagen(fakten, z);
  referenzen(fakten, z);
  zusammenfuehren(z);
  robust(fakten, z);
  zeit(fakten, z);
  return z.abschluss();
}

qv::dev::Befehl bildfakten{"bildfakten", "befehlszeile.modul.bildfakten",
                           [] { return selbstpruefung(); }};

}  // namespace
