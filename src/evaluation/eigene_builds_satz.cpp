// The own-build record as its readers take it.
#include "evaluation/eigene_builds.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/metabuilds.hpp"

namespace qv::eigene_builds {
namespace {

// A null field gives 0, not an empty optional; any other value is left to ganzzahl::anzahl to
// judge.
std::optional<int> anzahl_von(const Json& satz, std::string_view feld) {
  const Json& w = json_io::feld(satz, feld);
  if (w.is_null()) return 0;
  return ganzzahl::anzahl<int>(w);
}

}  // namespace

EigenerBuild eigener_build(const Json& satz) {
  EigenerBuild b;
  b.slug = json_io::feldtext(satz, "slug");
  b.name = json_io::feldtext(satz, "name");
  b.items = metabuilds::slugs(satz, "items");
  b.kern = metabuilds::slugs(satz, "core");
  b.flex = metabuilds::slugs(satz, "flex");
  b.kern_belegt = json_io::wahr(json_io::feld(satz, "kern_belegt"));
  const Json& schwelle = json_io::feld(satz, "kern_schwelle");
  // The type check comes first because get<double> throws on a string or null. An integer passes
  // too, so 1 becomes 1.0; anything that is not a number gives 0.0, not KERN_SCHWELLE.
  b.kern_schwelle = schwelle.is_number() ? schwelle.get<double>() : 0.0;
  b.quelle_anzahl = anzahl_von(satz, "quelle_anzahl");
  b.quelle_siege = anzahl_von(satz, "quelle_siege");
  b.quelle_gegner = anzahl_von(satz, "quelle_gegner");
  b.quelle_datum_von = app_theme::datum_lesen(json_io::feld(satz, "quelle_datum_von"));
  b.quelle_datum_bis = app_theme::datum_lesen(json_io::feld(satz, "quelle_datum_bis"));
  b.erstellt = app_theme::datum_lesen(json_io::feld(satz, "erstellt"));
  b.automatisch = json_io::wahr(json_io::feld(satz, AUTOMATISCH));
  b.notiz = notiz_des_nutzers(satz);
  // Keeps the whole record, so keys not mapped above, such as quelle_ids, gruppe and geaendert,
  // are still there for readers.
  b.roh = satz;
  return b;
}

}  // namespace qv::eigene_builds
