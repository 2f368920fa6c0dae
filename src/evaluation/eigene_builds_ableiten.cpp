// Deriving an own build from runs: core and flex by share, the name proposal and
// the German origin text. A measurement, not a recommendation; nothing is written.
#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "evaluation/build_identity.hpp"
#include "evaluation/eigene_builds.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/textvergleich.hpp"
#include "game/history_archive.hpp"

namespace qv::eigene_builds {

namespace {

using json_io::feld;

// aus_durchgaengen throws one of these two texts; this one also covers the case that wins are
// asked for but the list holds no record.
constexpr const char* OHNE_DURCHGANG = "Ohne Durchgang laesst sich kein Build bilden.";
constexpr const char* OHNE_SIEG = "Unter den gewaehlten Durchgaengen ist kein Sieg.";

using history_archive::Archivlauf;

// The whole days reached; a missing day counts as 0.
std::int64_t tag_von(const Archivlauf& run) { return ganzzahl::aus<std::int64_t>(run.ganzer_tag().value_or(0)).value_or(0); }

// A list entry that is no record at all is no run.
std::vector<const Archivlauf*> saetze(Laeufe runs) {
  std::vector<const Archivlauf*> aus;
  for (const auto* r : runs)
    if (r->satz.is_object()) aus.push_back(r);
  return aus;
}

// Only an opponent's proven win carries where it came from.
bool vom_gegner(const Archivlauf& run) { return json_io::feldtext(run.satz, "quelle") == "gegner"; }

// The most frequent text; on a tie the alphabetically first.
std::string haeufigster(const std::vector<std::string>& werte) {
  std::map<std::string, int> zaehler;
  for (const auto& w : werte) ++zaehler[w];
  std::string best;
  int n = -1;
  // The map walks its texts in alphabetical order and only a strictly larger count replaces the
  // best, which settles ties: with b, a, b, a both stand at 2 and a stays. Without any text the
  // result is empty.
  for (const auto& [w, k] : zaehler)
    if (k > n) best = w, n = k;
  return best;
}

// aus_durchgaengen stores the raw archetype without this fallback, so that field can be empty and
// beschreibung puts in "Gemischt" itself.
std::string archetyp_von(const Archivlauf& run, const build_identity::BuildIdentity& bi) {
  const std::string a = bi.classify(run.turm_slugs).archetype;
  return a.empty() ? "Gemischt" : a;
}

// An item held by `vorkommen` of n runs is core from the threshold on; a share that
// equals the threshold counts, whatever its last binary digit. A single run claims no split.
bool ist_kern(int vorkommen, std::size_t n, double schwelle) {
  // The n < 2 test comes first and also keeps a zero n out of the division. With five runs and a
  // threshold of 0.6 an item is core from 3 on; 2 of 5 is 0.4 and stays flex.
  return n < 2 || vorkommen / static_cast<double>(n) >= schwelle - 1e-9;
}

Json liste(const std::vector<std::string>& v) {
  Json a = Json::array();
  for (const auto& s : v) a.push_back(s);
  return a;
}

}  // namespace

// Takes the run's own id, then a truthy _id of the record, then a fingerprint of it.
// aus_durchgaengen stores the result in quelle_ids and bilanz finds the runs again by this same
// function, so a changed order would cut stored builds off from their sources.
std::string run_id(const Archivlauf& run) {
  if (!run.id.empty()) return run.id;
  const Json& id = feld(run.satz, "_id");
  if (json_io::wahr(id)) return json_io::py_text(id);
  try {
    return history_archive::fingerabdruck(run.satz);
  } catch (const std::exception&) {
    return "";
  }
}

KernUndKuer kern_und_kuer(Laeufe runs, double schwelle) {
  const auto laeufe = saetze(runs);
  KernUndKuer k;
  if (laeufe.empty()) return k;
  std::map<std::string, int> zaehler;
  // Slugs are made distinct per run, so an item held twice in one tower counts once and no share
  // exceeds 1.
  for (const auto* r : laeufe)
    for (const auto& slug : build_identity::eindeutige_slugs(r->turm_slugs)) ++zaehler[slug];
  std::vector<std::pair<std::string, int>> geordnet(zaehler.begin(), zaehler.end());
  // The pairs leave the map in alphabetical order and the stable sort keeps it among equal counts:
  // a 2, b 3, c 3 becomes b, c, a.
  std::stable_sort(geordnet.begin(), geordnet.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  const double n = static_cast<double>(laeufe.size());
  for (const auto& [slug, vorkommen] : geordnet) {
    const double anteil = vorkommen / n;
    const bool kern = ist_kern(vorkommen, laeufe.size(), schwelle);
    (kern ? k.kern : k.kuer).push_back(slug);
    Json d = Json::object();
    d["slug"] = slug;
    d["vorkommen"] = vorkommen;
    d["von"] = laeufe.size();
    // The rounding touches the stored share alone, 2 of 3 giving 0.667; the core decision uses the
    // counts themselves.
    d["anteil"] = pywerte::runden(anteil, 3);
    d["kern"] = kern;
    k.details.push_back(std::move(d));
  }
  return k;
}

// Mean overlap between the core of all runs and the core with one run left out, over each run in
// turn. Example at 0.6 with the towers ab, ab, a: the full core is a and b; without either of the
// first two, b falls to 1 of 2 and the overlap is 1/2; without the third it is 1. The result is
// 2/3.
double kern_stabilitaet(Laeufe runs, double schwelle) {
  if (runs.empty()) return 0.0;
  // Each record's distinct slugs as indices into the group's slugs, and how many records
  // hold each: leaving one out only lowers the counts of its own items by one.
  std::map<std::string, int> index;
  std::vector<std::vector<int>> haelt(runs.size());
  std::size_t n = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (!runs[r]->satz.is_object()) continue;
    ++n;
    // A known slug keeps its index; a new one gets the map's size before the insertion, so the
    // indices run from 0 without gaps and can address the vectors below.
    for (const auto& slug : build_identity::eindeutige_slugs(runs[r]->turm_slugs))
      haelt[r].push_back(index.emplace(slug, static_cast<int>(index.size())).first->second);
  }
  std::vector<int> zaehler(index.size(), 0);
  for (const auto& eigene : haelt)
    for (int i : eigene) ++zaehler[i];
  std::vector<char> voll(zaehler.size());
  std::size_t voll_groesse = 0;
  for (std::size_t i = 0; i < zaehler.size(); ++i) voll_groesse += voll[i] = n > 0 && ist_kern(zaehler[i], n, schwelle);
  std::vector<char> weg(zaehler.size(), 0);
  double summe = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    // A list entry that is no record changes nothing when left out.
    const bool satz = runs[r]->satz.is_object();
    // The marks are set for this run's items and cleared again after the inner loop, so one buffer
    // serves all runs.
    for (int i : haelt[r]) weg[i] = 1;
    std::size_t schnitt = 0, groesse = 0;
    for (std::size_t i = 0; i < zaehler.size(); ++i) {
      const int vorkommen = zaehler[i] - weg[i];
      // An item that only the left-out run held is gone. It needs its own zero test, because with
      // a single run remaining ist_kern would call it core.
      if (vorkommen == 0 || !ist_kern(vorkommen, satz ? n - 1 : n, schwelle)) continue;
      ++groesse;
      schnitt += voll[i];
    }
    for (int i : haelt[r]) weg[i] = 0;
    // Shared items over the union of both cores. Two empty cores count as identical, which also
    // avoids 0 / 0; a single run with items scores 0, since nothing remains without it.
    summe += voll_groesse == 0 && groesse == 0
                 ? 1.0
                 : static_cast<double>(schnitt) / static_cast<double>(voll_groesse + groesse - schnitt);
  }
  return summe / static_cast<double>(runs.size());
}

std::string namensvorschlag(Laeufe runs, const build_identity::BuildIdentity& bi) {
  const auto laeufe = saetze(runs);
  if (laeufe.empty()) return "Eigener Build";
  std::vector<std::string> archetypen;
  for (const auto* r : laeufe) archetypen.push_back(archetyp_von(*r, bi));
  const std::string a = haeufigster(archetypen);
  // One run is named by its day, as in "Gemischt Tag 12"; without a day above 0 the archetype
  // stands alone. After this branch there are at least two runs, so the plural forms fit.
  if (laeufe.size() == 1) {
    const auto tag = tag_von(*laeufe[0]);
    return tag > 0 ? fmt::format("{} Tag {}", a, tag) : a;
  }
  const auto siege = std::count_if(laeufe.begin(), laeufe.end(), [](const Archivlauf* r) { return r->sieg_streng(); });
  if (static_cast<std::size_t>(siege) == laeufe.size()) return fmt::format("{} {} Siege", a, siege);
  return fmt::format("{} {} Durchgaenge", a, laeufe.size());
}

Json aus_durchgang(const Archivlauf& run, const std::optional<std::string>& name, const build_identity::BuildIdentity& bi) {
  const Archivlauf* einer[] = {&run};
  return aus_durchgaengen(einer, name, bi);
}

Json aus_durchgaengen(Laeufe runs, const std::optional<std::string>& name, const build_identity::BuildIdentity& bi,
                      bool nur_siege, double schwelle) {
  const auto laeufe = saetze(runs);
  std::vector<const Archivlauf*> auswahl;
  for (const auto* r : laeufe)
    if (!nur_siege || r->sieg_streng()) auswahl.push_back(r);
  if (auswahl.empty()) throw std::invalid_argument(nur_siege && !laeufe.empty() ? OHNE_SIEG : OHNE_DURCHGANG);

  const auto k = kern_und_kuer(auswahl, schwelle);
  std::vector<std::string> gruppen, archetypen, ids;
  std::int64_t siege = 0, gegner = 0, tag_bestes = 0;
  std::optional<std::string> von, bis;
  for (const auto* r : auswahl) {
    const auto e = bi.classify(r->turm_slugs);
    gruppen.push_back(e.name);
    archetypen.push_back(e.archetype);
    ids.push_back(run_id(*r));
    siege += r->sieg_streng();
    gegner += vom_gegner(*r);
    tag_bestes = std::max(tag_bestes, tag_von(*r));
    // Dates are compared as text, which follows the calendar for dates written year first. An
    // empty date sorts before all others, so a single undated run turns quelle_datum_von into
    // null.
    if (!von || r->datum < *von) von = r->datum;
    if (!bis || r->datum > *bis) bis = r->datum;
  }
  const std::string gewaehlt = name ? textvergleich::getrimmt(*name) : "";

  Json b = Json::object();
  b["slug"] = "";
  b["name"] = gewaehlt.empty() ? textvergleich::getrimmt(namensvorschlag(auswahl, bi)) : gewaehlt;
  b["tier"] = nullptr;
  b["description"] = "";
  std::vector<std::string> items = k.kern;
  items.insert(items.end(), k.kuer.begin(), k.kuer.end());
  b["items"] = liste(items);
  b["core"] = liste(k.kern);
  b["flex"] = liste(k.kuer);
  b["url"] = nullptr;
  b["herkunft"] = HERKUNFT;
  b["quelle_ids"] = liste(ids);
  b["quelle_anzahl"] = auswahl.size();
  b["quelle_siege"] = siege;
  b["quelle_gegner"] = gegner;
  b["quelle_tag_bestes"] = tag_bestes;
  b["quelle_datum_von"] = von && !von->empty() ? Json(*von) : Json(nullptr);
  b["quelle_datum_bis"] = bis && !bis->empty() ? Json(*bis) : Json(nullptr);
  b["gruppe"] = haeufigster(gruppen);
  b["archetyp"] = haeufigster(archetypen);
  b["kern_schwelle"] = pywerte::runden(schwelle, 3);
  // Has to match the limit in ist_kern: below two runs everything is core, so the split proves
  // nothing.
  b["kern_belegt"] = auswahl.size() >= 2;
  b["kern_details"] = k.details;
  b["erstellt"] = nullptr;
  b["geaendert"] = nullptr;
  b["notiz"] = "";
  // Comes last because beschreibung reads the counts, the group, the threshold and the lists from
  // the record filled above.
  b["description"] = beschreibung(b);
  return b;
}

std::string beschreibung(const Json& build) {
  const auto zahl = [&](const char* k) -> std::int64_t {
    const Json& w = feld(build, k);
    return ganzzahl::oder<std::int64_t>(w, 0);
  };
  const std::int64_t n = zahl("quelle_anzahl");
  if (n <= 0) return "Eigener Build.";
  const std::int64_t siege = zahl("quelle_siege");
  const std::int64_t fremd = zahl("quelle_gegner");
  // The tally under the description counts over the group: both name the same runs.
  std::string richtung = json_io::feldtext(build, "gruppe");
  if (richtung.empty()) richtung = json_io::feldtext(build, "archetyp");
  if (richtung.empty()) richtung = "Gemischt";

  std::string woraus;
  if (n == 1) woraus = siege == 1 ? "1 Sieg" : "1 Durchgang";
  else if (siege >= n) woraus = fmt::format("{} Siegen", n);
  else if (siege > 0) woraus = fmt::format("{} Durchgaengen ({} Siege)", n, siege);
  else woraus = fmt::format("{} Durchgaengen (kein Sieg)", n);

  std::string erster;
  // With 4 runs, 4 opponent runs give the first form, 1 to 3 the second and 0 the third.
  if (fremd >= n) erster = fmt::format("Aus {} - alle von gegnerischen Tuermen ({}).", woraus, richtung);
  else if (fremd > 0) erster = fmt::format("Aus {} deiner {}-Laeufe, davon {} von gegnerischen Tuermen.", woraus, richtung, fremd);
  else erster = fmt::format("Aus {} deiner {}-Laeufe.", woraus, richtung);

  std::string zweiter;
  if (json_io::wahr(feld(build, "kern_belegt"))) {
    const Json& s = feld(build, "kern_schwelle");
    // A missing, non-numeric or zero threshold falls back to the default. The percentage comes
    // from the rounded stored value, so 0.667 shows as 67.
    const double schwelle = s.is_number() && s.get<double>() != 0 ? s.get<double>() : KERN_SCHWELLE;
    const auto anzahl = [&](const char* k) { return feld(build, k).is_array() ? feld(build, k).size() : 0; };
    const auto prozent = ganzzahl::aus<std::int64_t>(pywerte::runden_ganz(schwelle * 100.0));
    zweiter = fmt::format("Kern: Items in mindestens {} % dieser Durchgaenge ({} von {}).",
                          prozent ? std::to_string(*prozent) : "–", anzahl("core"), anzahl("items"));
  } else {
    zweiter = "Aus einer einzigen Beobachtung - Kern und Kuer sind nicht unterscheidbar, alle Items gelten als Kern.";
  }
  return erster + " " + zweiter;
}

}  // namespace qv::eigene_builds
