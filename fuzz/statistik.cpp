// The statistics tables and the report's figures fed from an archive: the build
// groups, their tallies and the item table of the statistics view, the cells they are
// shown with, and the whole report page. Besides no crash and no undefined behaviour,
// no shown figure may come out of range (a day of 1e300 printed as hundreds of digits).
#include <cstdint>
#include <string>

#include "evaluation/build_identity.hpp"
#include "game/history_archive.hpp"
#include "exchange/report.hpp"
#include "exchange/report_zahlen.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/formatierung.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "game/run_schema.hpp"
#include "gemeinsam.hpp"

namespace {

// No number the program shows has more than 19 digits plus separators, sign and unit;
// a text of two numbers ("50 % (x von y)") holds two of them.
void kurz(const std::string& text, std::size_t zahlen = 1) {
  if (text.size() > 48 * zahlen) __builtin_trap();
}

}  // namespace

const qv::fuzz::Datenordner qv::fuzz::DATENORDNER = qv::fuzz::Datenordner::gesaet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t n) {
  using namespace qv;
  using json_io::Json;
  static const build_identity::BuildIdentity* identitaet = [] {
    (void)fuzz::wurzel();
    fuzz::ablegen(pfade::daten_dir() / "items.json",
                  R"([{"slug": "chopper", "name": "Chopper", "pack": "Neutral", "rarity": "Common"},
                      {"slug": "whetstone", "name": "Whetstone", "pack": "Dark", "rarity": "Rare"}])");
    return new build_identity::BuildIdentity(pfade::daten_dir());
  }();
  const auto archiv = json_io::parsen(fuzz::als_text(daten, n));
  if (!archiv) return 0;
  const Json& liste = archiv->is_object() ? json_io::feld(*archiv, "durchgaenge") : *archiv;
  if (!liste.is_array()) return 0;

  // The statistics view's tables.
  const history_archive::Laufliste laeufe(liste);
  for (const auto& g : identitaet->gruppieren(laeufe.runs()).gruppen) {
    Json j;
    build_identity::to_json(j, g);
    build_identity::to_json(j, identitaet->bilanz_fuer(laeufe.runs(), g.name));
  }
  (void)identitaet->item_bilanz(laeufe.runs(), 1);
  for (const auto& run : liste) {
    // Only a number is bounded: a text comes back as written and any other value as its
    // plain text form, however long.
    for (const char* feld : {"tag", "trophaeen", "max_lp", "schaden_summe_turm", "welle"})
      if (const Json& wert = json_io::feld(run, feld); wert.is_number()) { kurz(app_theme::zahl(wert)); }
    kurz(app_theme::dauer(json_io::feld(run, "dauer_s")));
    kurz(app_theme::zahl_darstellen(ganzzahl::aus<std::int64_t>(json_io::feld(run, "tag")),
                                    ganzzahl::aus<std::int64_t>(json_io::feld(run, "trophaeen"))),
         2);
  }

  // The report's figures and page.
  try {
    const auto protokoll = run_schema::protokoll_aus_verlauf(*archiv);
    const auto bilanz = report::gesamtbilanz(protokoll);
    kurz(report::dauer(bilanz.spielzeit_s));
    kurz(report::zahl(bilanz.schaden_schnitt));
    for (const auto& d : protokoll.durchgaenge) {
      kurz(report::dauer(d.dauer_s));
      kurz(report::zahl(d.schaden_gesamt));
    }
    (void)report::sammle_builds(protokoll);
    (void)report::item_bestenliste(protokoll, 1);
    (void)report::erzeuge_html(protokoll);
  } catch (const run_schema::Unbrauchbar&) {
  }
  return 0;
}
