/*
 * Turns a protocol's runs into report figures and single values into German text. The collecting
 * functions walk the runs, leave out empty fields and return plain structs and lists; the
 * formatting functions accept such optional figures and give LEER or an empty string where there
 * is nothing to show. The day reached goes through erreichter_tag and the ranking of runs through
 * guete, so groups and totals agree on both. Groups and the totals' best run hold pointers into
 * the caller's protocol, so its runs must stay in place while those results are in use. No state
 * is kept between calls.
 */
#include "exchange/report_zahlen.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <utility>

#include <fmt/format.h>

#include "foundation/ganzzahl.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/zeit.hpp"
#include "game/history_archive.hpp"

namespace qv::report {

using run_schema::BuildArt;
using run_schema::Ergebnis;

// ------------------------------------------------------------------ formatting

std::string h(std::string_view text) {
  std::string aus;
  aus.reserve(text.size());
  // One pass over the input means the "&" of an entity just written is not escaped again. Text
  // that has already been through here would be: "&lt;" turns into "&amp;lt;".
  for (char c : text) {
    switch (c) {
      case '&': aus += "&amp;"; break;
      case '<': aus += "&lt;"; break;
      case '>': aus += "&gt;"; break;
      case '"': aus += "&quot;"; break;
      case '\'': aus += "&#x27;"; break;
      default: aus += c;
    }
  }
  return aus;
}

std::string h(const std::optional<std::string>& text) { return text ? h(std::string_view(*text)) : std::string(); }

std::string zahl(std::optional<double> wert, int nachkomma) {
  // Beyond a whole number the program can hold, a figure comes from a damaged file.
  if (!wert || !ganzzahl::aus<std::int64_t>(*wert)) return LEER;
  const auto fest = pywerte::dezimal_fest(*wert, nachkomma);
  if (!fest) return LEER;
  std::string_view s = *fest;
  std::string vorzeichen;
  // The sign comes off before grouping because the digits are counted from the right; left in
  // place, "-123" would come out as "-.123".
  if (s.starts_with('-')) {
    vorzeichen = "-";
    s.remove_prefix(1);
  }
  const auto punkt = s.find('.');
  const std::string_view ganz = s.substr(0, punkt);
  std::string gruppiert;
  for (std::size_t i = 0; i < ganz.size(); ++i) {
    // A full stop goes in wherever the number of digits still to come is a multiple of three: in
    // "1234567" that is before index 1 and index 4, giving "1.234.567". The test on i keeps "123"
    // from starting with one.
    if (i && (ganz.size() - i) % 3 == 0) gruppiert += '.';
    gruppiert += ganz[i];
  }
  if (punkt != std::string_view::npos) gruppiert += "," + std::string(s.substr(punkt + 1));
  return vorzeichen + gruppiert;
}

std::string prozent(std::optional<double> anteil, int nachkomma) {
  // Missing and non-finite values leave here, before the factor and the unit are applied.
  if (!anteil || !std::isfinite(*anteil)) return LEER;
  return zahl(*anteil * 100.0, nachkomma) + " %";
}

std::string punkte(std::optional<double> wert, int nachkomma) {
  if (!wert || !std::isfinite(*wert)) return LEER;
  // The sign is written here and zahl gets the absolute value, so a negative figure does not carry
  // a second, different minus. It is chosen before rounding, so -0.04 with one decimal reads "−0,0
  // pp".
  return std::string(*wert < 0 ? "\u2212" : "+") + zahl(std::fabs(*wert), nachkomma) + " pp";
}

namespace {

// Day, month and year as written at the start of a readable ISO text.
struct Datumsteile {
  std::string jahr, monat, tag, zeit;
};

// Cuts the parts out by position, without converting the time zone. The length test must come
// first, since the indexes and substrings below rely on ten characters.
std::optional<Datumsteile> teile(const std::optional<std::string>& iso) {
  if (!iso || iso->size() < 10 || !zeit::iso_parsen(*iso)) return std::nullopt;
  const std::string& s = *iso;
  // An ISO text without dashes, such as 20260611T1751, has other fields at these positions and
  // gives nothing.
  if (s[4] != '-' || s[7] != '-') return std::nullopt;
  Datumsteile t{s.substr(0, 4), s.substr(5, 2), s.substr(8, 2), ""};
  // The time needs a "T" and at least five characters after it: in "2026-06-11T17:51:09" the T is
  // at 10 and "17:51" is taken. Otherwise it stays empty and datum shows the day alone.
  if (const auto tpos = s.find('T'); tpos != std::string::npos && s.size() >= tpos + 6) t.zeit = s.substr(tpos + 1, 5);
  return t;
}

}  // namespace

std::string datum(const std::optional<std::string>& iso, bool mit_zeit) {
  const auto t = teile(iso);
  if (!t) return LEER;
  std::string aus = t->tag + "." + t->monat + "." + t->jahr;
  if (mit_zeit && !t->zeit.empty()) aus += " " + t->zeit;
  return aus;
}

std::string kurzdatum(const std::optional<std::string>& iso) {
  const auto t = teile(iso);
  return t ? t->tag + "." + t->monat + "." : std::string();
}

std::optional<double> spielzeit_s(const run_schema::Durchgang& d) {
  // A run without a stored duration still has one when its start and end are known.
  const auto minuten = d.dauer_minuten();
  return minuten ? std::optional<double>(*minuten * 60.0) : std::nullopt;
}

std::string dauer(std::optional<double> sekunden) {
  if (!sekunden || !std::isfinite(*sekunden) || *sekunden < 0) return LEER;
  // Rounding to whole minutes comes before the split into hours, so 3599 s becomes 60 minutes and
  // reads "1 h 00 min", not "60 min".
  const auto ganz = ganzzahl::aus<std::int64_t>(pywerte::runden_ganz(*sekunden / 60.0));
  if (!ganz) return LEER;
  const std::int64_t minuten = *ganz;
  if (minuten < 60) return fmt::format("{} min", minuten);
  return fmt::format("{} h {:02} min", minuten / 60, minuten % 60);
}

std::string anzahl_wort(std::int64_t n, std::string_view einzahl, std::string_view mehrzahl) {
  // Only exactly 1 takes the singular; 0 and negative counts take the plural.
  return zahl(static_cast<double>(n)) + " " + std::string(n == 1 ? einzahl : mehrzahl);
}

std::string item_name(std::string_view slug, const itemliste::Itemliste& index) {
  if (const auto* e = index.nach_slug(slug)) {
    if (!e->name_de.empty()) return e->name_de;
    if (!e->name.empty()) return e->name;
  }
  std::string aus;
  bool im_wort = false;
  for (char c : slug) {
    if (c == '_') c = ' ';
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up belong to UTF-8 letters. They are copied unchanged but keep the word
    // going, so the "g" in "jäger" stays small. A digit or blank ends the word: "mk2a" becomes
    // "Mk2A".
    const bool buchstabe = std::isalpha(u) || u >= 0x80;
    if (buchstabe && u < 0x80) c = im_wort ? helfer::klein_ascii(c) : static_cast<char>(std::toupper(u));
    im_wort = buchstabe;
    aus += c;
  }
  return aus;
}

// ------------------------------------------------------------------ figures

std::optional<std::int64_t> erreichter_tag(const Durchgang& d) {
  // The archive's rule takes a Json value, hence the wrapping. Using the same rule here keeps
  // report and archive in step on which days count.
  if (!d.tag_erreicht || !history_archive::ganze_zahl(history_archive::Json(*d.tag_erreicht))) return std::nullopt;
  return d.tag_erreicht;
}

namespace {

std::tuple<int, std::int64_t, double> guete(const Durchgang& d) {
  // Tuples compare from left to right, so a win on day 3 beats a loss on day 12, and strength
  // decides only between runs with the same outcome and day. The -1 puts a missing value below a
  // real 0.
  return {d.ergebnis == Ergebnis::SIEG ? 1 : 0, erreichter_tag(d).value_or(-1), d.schaden_gesamt.value_or(-1.0)};
}

std::optional<double> mittel(double summe, std::int64_t n) {
  // Without this, an empty sum would be divided by zero and give NaN instead of a missing figure.
  if (n == 0) return std::nullopt;
  return summe / static_cast<double>(n);
}

// Both branches are fields of the run with the same type, so the result refers to the run itself
// and not to a temporary. It is valid as long as the run is.
const std::optional<std::string>& spaeteste_zeit(const Durchgang& d) { return d.ende ? d.ende : d.beginn; }
const std::optional<std::string>& frueheste_zeit(const Durchgang& d) { return d.beginn ? d.beginn : d.ende; }

}  // namespace

bool besser(const Durchgang& a, const Durchgang& b) { return guete(a) > guete(b); }

const Durchgang* bester(const std::vector<const Durchgang*>& laeufe) {
  const Durchgang* best = nullptr;
  for (const Durchgang* d : laeufe)
    if (!best || besser(*d, *best)) best = d;
  return best;
}

std::int64_t BuildAuswertung::siege() const {
  return std::count_if(laeufe.begin(), laeufe.end(), [](const Durchgang* d) { return d->ergebnis == Ergebnis::SIEG; });
}

std::int64_t BuildAuswertung::niederlagen() const {
  return std::count_if(laeufe.begin(), laeufe.end(),
                       [](const Durchgang* d) { return d->ergebnis == Ergebnis::NIEDERLAGE; });
}

std::optional<double> BuildAuswertung::siegquote() const {
  const auto n = entschieden();
  // Runs that are neither won nor lost do not count: 7 wins, 3 losses and 2 others give 0.7. With
  // nothing decided there is no rate, rather than a rate of 0.
  if (n == 0) return std::nullopt;
  return static_cast<double>(siege()) / static_cast<double>(n);
}

std::optional<double> BuildAuswertung::schnitt_schaden() const {
  // The comma below puts sum and counter under the same condition. Strengths of 100, missing and
  // 300 therefore give 400 / 2 = 200.
  double summe = 0;
  std::int64_t n = 0;
  for (const Durchgang* d : laeufe)
    if (d->schaden_gesamt) summe += *d->schaden_gesamt, ++n;
  return mittel(summe, n);
}

std::optional<std::int64_t> BuildAuswertung::bester_tag() const {
  std::optional<std::int64_t> best;
  for (const Durchgang* d : laeufe)
    if (const auto tag = erreichter_tag(*d); tag && (!best || *tag > *best)) best = tag;
  return best;
}

std::optional<double> BuildAuswertung::schnitt_tag() const {
  double summe = 0;
  std::int64_t n = 0;
  for (const Durchgang* d : laeufe)
    if (const auto tag = erreichter_tag(*d)) summe += static_cast<double>(*tag), ++n;
  return mittel(summe, n);
}

std::optional<std::string> BuildAuswertung::zuletzt() const {
  std::optional<std::string> best;
  // The times are compared as text, which matches their order in time as long as they share one
  // layout and one offset.
  for (const Durchgang* d : laeufe)
    if (const auto& z = spaeteste_zeit(*d); z && (!best || *z > *best)) best = z;
  return best;
}

std::vector<std::pair<std::string, std::int64_t>> BuildAuswertung::item_haeufigkeit() const {
  std::map<std::string, std::int64_t> zaehler;
  for (const Durchgang* d : laeufe)
    for (const auto& slug : std::set<std::string>(d->rovaz_items.begin(), d->rovaz_items.end())) ++zaehler[slug];
  std::vector<std::pair<std::string, std::int64_t>> aus(zaehler.begin(), zaehler.end());
  std::stable_sort(aus.begin(), aus.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return aus;
}

std::optional<double> BuildAuswertung::schnitt_uebereinstimmung() const {
  double summe = 0;
  std::int64_t n = 0;
  for (const Durchgang* d : laeufe)
    if (d->build.uebereinstimmung) summe += *d->build.uebereinstimmung, ++n;
  return mittel(summe, n);
}

namespace {

// Falls back step by step from the stored name to the key or slug. For an own build,
// "eigen:ab12cd34" loses its six-character prefix, is cut to six characters and reads "Eigenbau
// AB12CD".
std::string gruppenname(const run_schema::BuildZuordnung& b, const std::string& schluessel) {
  if (b.name && !b.name->empty()) return *b.name;
  if (b.art == BuildArt::EIGEN) {
    std::string kurz = schluessel.starts_with("eigen:") ? schluessel.substr(6) : schluessel;
    kurz = kurz.substr(0, 6);
    for (char& c : kurz) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "Eigenbau " + kurz;
  }
  if (b.art == BuildArt::META && b.slug && !b.slug->empty()) return *b.slug;
  return "Ohne Zuordnung";
}

}  // namespace

std::vector<BuildAuswertung> sammle_builds(const Protokoll& protokoll) {
  // Maps the key of an own-build group to the key of the group it is merged into; a key that is
  // not in it stays as it is.
  const auto ziele = run_schema::verschmelze_gruppen(protokoll.durchgaenge);
  std::vector<BuildAuswertung> gruppen;
  std::unordered_map<std::string, std::size_t> stelle;
  for (const Durchgang& d : protokoll.durchgaenge) {
    // Runs without a usable assignment, including a META build with no slug, share this one group.
    std::string schluessel = "unbekannt";
    if (d.build.art == BuildArt::META && d.build.slug && !d.build.slug->empty()) {
      schluessel = *d.build.slug;
    } else if (d.build.art == BuildArt::EIGEN) {
      schluessel = d.build.slug && !d.build.slug->empty() ? *d.build.slug : "eigen:" + d.build.signatur;
      if (const auto it = ziele.find(schluessel); it != ziele.end()) schluessel = it->second;
    }
    // The size before the append is the index the new group will get. Indexes are stored rather
    // than pointers because the vector may move its groups as it grows.
    auto [it, neu] = stelle.try_emplace(schluessel, gruppen.size());
    if (neu) gruppen.push_back({schluessel, gruppenname(d.build, schluessel), d.build.art, {}});
    gruppen[it->second].laeufe.push_back(&d);
  }
  // The name set at creation saw only the group's first run. If that run had no stored name, the
  // first later run with one replaces the fallback.
  for (auto& g : gruppen)
    for (const Durchgang* d : g.laeufe)
      if (d->build.name && !d->build.name->empty()) {
        g.name = *d->build.name;
        break;
      }
  std::stable_sort(gruppen.begin(), gruppen.end(), [](const BuildAuswertung& a, const BuildAuswertung& b) {
    if (a.laeufe.size() != b.laeufe.size()) return a.laeufe.size() > b.laeufe.size();
    return a.name < b.name;
  });
  return gruppen;
}

Berichtsbilanz gesamtbilanz(const Protokoll& protokoll) {
  Berichtsbilanz b;
  double schaden = 0, tage = 0, spielzeit = 0;
  // Each mean needs its own divisor, since a run may have a day but no strength or duration.
  std::int64_t mit_schaden = 0, mit_tag = 0, mit_dauer = 0;
  std::vector<const Durchgang*> alle;
  for (const Durchgang& d : protokoll.durchgaenge) {
    alle.push_back(&d);
    ++b.spiele;
    if (d.ergebnis == Ergebnis::SIEG) ++b.siege;
    if (d.ergebnis == Ergebnis::NIEDERLAGE) ++b.niederlagen;
    if (d.schaden_gesamt) schaden += *d.schaden_gesamt, ++mit_schaden;
    if (const auto tag = erreichter_tag(d)) {
      tage += static_cast<double>(*tag), ++mit_tag;
      if (!b.bester_tag || *tag > *b.bester_tag) b.bester_tag = tag;
    }
    if (const auto s = spielzeit_s(d)) spielzeit += *s, ++mit_dauer;
    if (const auto& z = frueheste_zeit(d); z && (!b.erster || *z < *b.erster)) b.erster = z;
    if (const auto& z = spaeteste_zeit(d); z && (!b.letzter || *z > *b.letzter)) b.letzter = z;
  }
  b.entschieden = b.siege + b.niederlagen;
  b.sonstige = b.spiele - b.entschieden;
  if (b.entschieden) b.siegquote = static_cast<double>(b.siege) / static_cast<double>(b.entschieden);
  if (mit_schaden) {
    b.schaden_gesamt = schaden;
    b.schaden_schnitt = schaden / static_cast<double>(mit_schaden);
  }
  b.schnitt_tag = mittel(tage, mit_tag);
  // A total of zero is left missing, so a dash appears instead of "0 min".
  if (mit_dauer && spielzeit != 0) b.spielzeit_s = spielzeit;
  b.bester_lauf = bester(alle);
  return b;
}

std::vector<Bestenlistenzeile> item_bestenliste(const Protokoll& protokoll, int mindest) {
  std::int64_t entschieden = 0, siege = 0;
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> je_item;  // runs, wins
  for (const Durchgang& d : protokoll.durchgaenge) {
    if (!run_schema::gewertet(d.ergebnis)) continue;
    const bool sieg = d.ergebnis == Ergebnis::SIEG;
    ++entschieden;
    siege += sieg;
    for (const auto& slug : std::set<std::string>(d.rovaz_items.begin(), d.rovaz_items.end())) {
      auto& [n, s] = je_item[slug];
      ++n;
      s += sieg;
    }
  }
  if (entschieden == 0) return {};
  // The base rate covers all counted runs, including those whose items fall below the minimum
  // later, and is not smoothed.
  const double basis = static_cast<double>(siege) / static_cast<double>(entschieden);

  std::vector<Bestenlistenzeile> zeilen;
  for (const auto& [slug, zahlen] : je_item) {
    const auto [n, s] = zahlen;
    if (n < mindest) continue;
    Bestenlistenzeile z;
    z.slug = slug;
    z.spiele = n;
    z.siege = s;
    z.niederlagen = n - s;
    z.quote_roh = static_cast<double>(s) / static_cast<double>(n);
    // One win and one loss are added in thought, which pulls small samples towards one half. With
    // 3 wins in 3 runs the rate is 4 / 5 = 0.8, not 1; against a base of 0.5 that is an advantage
    // of 30 pp.
    z.quote = static_cast<double>(s + 1) / static_cast<double>(n + 2);
    z.vorteil_pp = (z.quote - basis) * 100.0;
    zeilen.push_back(std::move(z));
  }
  const auto absteigend = [](const Bestenlistenzeile& a, const Bestenlistenzeile& b) { return a.vorteil_pp > b.vorteil_pp; };
  std::stable_sort(zeilen.begin(), zeilen.end(), absteigend);
  // The best rows are taken first, whatever their sign. The search for the worst starts behind
  // them, so no item appears twice.
  const std::size_t oben = std::min<std::size_t>(ITEM_JE_RICHTUNG, zeilen.size());
  std::vector<Bestenlistenzeile> aus(zeilen.begin(), zeilen.begin() + static_cast<std::ptrdiff_t>(oben));
  std::vector<Bestenlistenzeile> schlechter;
  for (std::size_t i = oben; i < zeilen.size(); ++i)
    if (zeilen[i].vorteil_pp < 0) schlechter.push_back(zeilen[i]);
  // The rows run downwards, so the worst are at the end. With 10 items above and 10 below the
  // base, the first 8 and the last 8 stay and 4 from the middle drop out. The comparison keeps the
  // unsigned subtraction from wrapping.
  const std::size_t von = schlechter.size() > ITEM_JE_RICHTUNG ? schlechter.size() - ITEM_JE_RICHTUNG : 0;
  aus.insert(aus.end(), schlechter.begin() + static_cast<std::ptrdiff_t>(von), schlechter.end());
  std::stable_sort(aus.begin(), aus.end(), absteigend);
  return aus;
}

std::vector<std::pair<std::string, std::int64_t>> herkunfts_bilanz(const Protokoll& protokoll) {
  std::vector<std::pair<std::string, std::int64_t>> aus;
  for (const Durchgang& d : protokoll.durchgaenge)
    for (const auto& [feld, herkunft] : d.herkunft) {
      // Counts fields, not runs: a run with five fields from one source adds five. The label is
      // the key, so sources with the same label share a row.
      const std::string label(run_schema::beschriftung(herkunft.quelle));
      // A linear search in a vector keeps the order of first appearance, which a map would lose
      // and the stable sort below needs for ties.
      auto it = std::find_if(aus.begin(), aus.end(), [&](const auto& p) { return p.first == label; });
      if (it == aus.end()) aus.emplace_back(label, 1);
      else ++it->second;
    }
  std::stable_sort(aus.begin(), aus.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return aus;
}

}  // namespace qv::report
