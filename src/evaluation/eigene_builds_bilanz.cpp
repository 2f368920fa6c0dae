// The live tally of own builds: what a build really achieved, counted over its
// group in the run archive at the moment it is shown, never stored.
#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "evaluation/build_identity.hpp"
#include "evaluation/eigene_builds.hpp"
#include "foundation/formatierung.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/pywerte.hpp"
#include "game/history_archive.hpp"

namespace qv::eigene_builds {

namespace {

using json_io::feld;

// Null counts as 0 and a boolean as 0 or 1; whatever ganzzahl::aus can't turn into a whole number
// gives nothing, which quote_text reports as "keine Angabe".
std::optional<std::int64_t> ganz(const Json& w) {
  if (w.is_null()) return 0;
  if (w.is_boolean()) return w.get<bool>() ? 1 : 0;
  return ganzzahl::aus<std::int64_t>(w);
}

// The whole archive, or nothing with the reason when it can't be read.
history_archive::Stand archiv_oder_leer(bool fehler_melden) {
  try {
    return history_archive::archivstand();
  } catch (const std::exception& e) {
    if (fehler_melden) letzten_fehler_setzen(fmt::format("Verlauf nicht lesbar: {}", e.what()));
    // An empty archive state instead of a null pointer lets the callers go on counting with zero
    // runs.
    return std::make_shared<const history_archive::Archivstand>();
  }
}

}  // namespace

void to_json(Json& j, const EigenBilanz& b) {
  j = Json::object();
  j["gruppe"] = b.gruppe;
  j["spiele"] = b.spiele;
  j["siege"] = b.siege;
  j["niederlagen"] = b.niederlagen;
  j["sonstige"] = b.sonstige;
  j["gewertet"] = b.gewertet;
  j["quote"] = b.quote ? Json(*b.quote) : Json(nullptr);
  j["quote_text"] = b.quote_text;
  j["tag_bestes"] = b.tag_bestes;
  j["tag_bestes_sieg"] = b.tag_bestes_sieg;
  j["tag_schnitt"] = b.tag_schnitt;
  j["kern_treffer_schnitt"] = b.kern_treffer_schnitt;
  j["kern_groesse"] = b.kern_groesse;
  j["quelle_gefunden"] = b.quelle_gefunden;
  j["quelle_erwartet"] = b.quelle_erwartet;
  j["quelle_siege"] = b.quelle_siege;
  j["quelle_text"] = b.quelle_text;
  j["bilanz_text"] = b.bilanz_text;
}

// The wording depends on how much is known: nothing decided, one run, a plain count, and a
// percentage from PROZENT_AB_BEOBACHTUNGEN on. Thus 3 of 4 reads "3 von 4 gewonnen", and 9 of 20
// gives 9 * 100 / 20, "45 % (9 von 20)".
std::string quote_text(const Json& treffer_w, const Json& gesamt_w) {
  const auto treffer = ganz(treffer_w);
  const auto gesamt = ganz(gesamt_w);
  if (!treffer || !gesamt) return "keine Angabe";
  if (*gesamt <= 0) return "noch kein gewerteter Durchgang";
  // The numbers may come from a stored build and disagree, so the wins are held between 0 and the
  // total; 5 of 4 reads as 4 of 4.
  const std::int64_t t = std::clamp<std::int64_t>(*treffer, 0, *gesamt);
  if (*gesamt == 1) return t ? "1 Sieg" : "1 Niederlage";
  if (*gesamt < app_theme::PROZENT_AB_BEOBACHTUNGEN) return fmt::format("{} von {} gewonnen", t, *gesamt);
  const auto prozent = static_cast<std::int64_t>(pywerte::runden_ganz(static_cast<double>(t) * 100.0 / static_cast<double>(*gesamt)));
  return fmt::format("{} % ({} von {})", prozent, t, *gesamt);
}

std::string bilanz_text(int siege, int gewertet, double tag_bestes_sieg) {
  std::string s = quote_text(siege, gewertet);
  // The cast cuts off a fraction, so 14.0 shows as 14; a best day of 0 is left out.
  if (tag_bestes_sieg > 0) s += fmt::format(", bester Tag {}", pywerte::repr(static_cast<std::int64_t>(tag_bestes_sieg)));
  return s;
}

EigenBilanz bilanz(const Json& build, std::optional<Laeufe> runs_gegeben, const build_identity::BuildIdentity& bi) {
  const history_archive::Laufwahl wahl(runs_gegeben, [] { return archiv_oder_leer(true); });
  const Laeufe runs = wahl.runs();
  EigenBilanz e;
  const Json& gruppe = feld(build, "gruppe");
  // The group carries the tally; a build without one is counted under its name.
  e.gruppe = gruppe.is_string() && !gruppe.get_ref<const std::string&>().empty() ? gruppe.get<std::string>()
                                                                                  : json_io::py_text(feld(build, "name"));
  const auto g = bi.bilanz_fuer(runs, e.gruppe);
  e.spiele = g.anzahl;
  e.siege = g.siege;
  e.niederlagen = g.niederlagen;
  e.sonstige = g.sonstige;
  e.gewertet = g.gewertet;
  if (g.quote) e.quote = pywerte::runden(*g.quote, 3);
  e.quote_text = quote_text(e.siege, e.gewertet);
  e.tag_bestes = g.tag_bestes;
  e.tag_bestes_sieg = g.tag_bestes_sieg;
  e.tag_schnitt = g.tag_schnitt;

  std::set<std::string> kern;
  if (const Json& k = feld(build, "core"); k.is_array())
    for (const auto& s : k)
      if (s.is_string()) kern.insert(s.get<std::string>());
  e.kern_groesse = static_cast<int>(kern.size());
  // Core items per run of the group, averaged: two runs holding 4 and 5 of a 5-item core give 4.5.
  // Both sides are distinct, so the average can't exceed kern_groesse, and testing g.anzahl avoids
  // a division by zero.
  if (!kern.empty() && g.anzahl > 0) {
    double summe = 0;
    for (const auto* run : g.runs)
      for (const auto& slug : build_identity::eindeutige_slugs(run->turm_slugs)) summe += kern.contains(slug);
    e.kern_treffer_schnitt = pywerte::runden(summe / g.anzahl, 1);
  }

  std::set<std::string> ids;
  if (const Json& q = feld(build, "quelle_ids"); q.is_array())
    for (const auto& id : q)
      if (id.is_string()) ids.insert(id.get<std::string>());
  // The source runs are sought in the whole list, not just in the group, by the same run_id that
  // filled quelle_ids.
  if (!ids.empty())
    for (const auto* run : runs)
      if (run->satz.is_object() && ids.contains(run_id(*run))) {
        ++e.quelle_gefunden;
        e.quelle_siege += run->sieg_streng();
      }
  const auto anzahl = ganzzahl::aus<int>(feld(build, "quelle_anzahl"));
  e.quelle_erwartet = anzahl && *anzahl > 0 ? *anzahl : static_cast<int>(ids.size());
  // Source runs still found are counted anew; if none is left, the numbers stored in the build
  // speak instead.
  e.quelle_text = e.quelle_gefunden > 0 ? quote_text(e.quelle_siege, e.quelle_gefunden)
                                        : quote_text(feld(build, "quelle_siege"), feld(build, "quelle_anzahl"));
  e.bilanz_text = bilanz_text(e.siege, e.gewertet, e.tag_bestes_sieg);
  return e;
}

std::vector<BuildMitBilanz> mit_bilanz(std::optional<Laeufe> runs_gegeben, const std::optional<fs::path>& basis) {
  std::vector<BuildMitBilanz> aus;
  const auto builds = alle(basis);
  // Without builds there is nothing to count, so the archive isn't read at all.
  if (builds.empty()) return aus;
  const history_archive::Laufwahl wahl(runs_gegeben, [] { return archiv_oder_leer(false); });
  const Laeufe runs = wahl.runs();
  const build_identity::BuildIdentity bi(basis);
  // Runs and identity are set up once and handed to each tally, so bilanz doesn't turn to the
  // archive again for every build.
  for (const auto& b : builds) aus.push_back({b.roh, bilanz(b.roh, runs, bi)});
  return aus;
}

}  // namespace qv::eigene_builds
