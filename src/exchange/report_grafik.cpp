/*
 * Draws the report's two charts as inline SVG text and holds the page's style sheet and script.
 * Both charts find the highest value, let nette_grenze choose a round upper limit with ticks, and
 * scale their values against it; SVG counts y downwards, so heights are subtracted from the
 * baseline. The SVG names classes instead of colours, and STIL defines them. Style sheet and
 * script rely on class names, an id and data attributes written by the page's markup, so such a
 * name must change on both sides at once.
 */
#include "exchange/report_grafik.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace qv::report {

namespace {

// Coordinates and sizes with exactly one decimal and a decimal point.
std::string k(double v) { return fmt::format("{:.1f}", v); }

// A tick label: whole numbers plainly, a fractional step (2.5, 0.5, ...) with one decimal.
std::string strichtext(double v, const Achse& achse) {
  // The first tick is 0, so the second one equals the step. An axis with a single tick falls back
  // to its limit.
  const double schritt = achse.striche.size() > 1 ? achse.striche[1] : achse.grenze;
  // The step decides, not the value, so all labels of an axis have the same number of decimals:
  // with a step of 2.5, the tick 5 is also written with one. The tolerance absorbs rounding from
  // the powers of ten.
  const bool ganz = std::fabs(schritt - std::round(schritt)) < 1e-9;
  return zahl(v, ganz ? 0 : 1);
}

// End time first, start time as a substitute, possibly empty. The reference points into the run
// and is valid only as long as the run is.
const std::optional<std::string>& zeit_von(const Durchgang& d) { return d.ende ? d.ende : d.beginn; }

// Written under both charts. It holds only if the caller passes the runs oldest first, because
// neither chart sorts them.
constexpr const char* ACHSENTITEL = "älter → neuer";

}  // namespace

// Picks a step of 1, 2, 2.5, 5 or 10 times a power of ten and the smallest multiple of it that
// covers the highest value. For 13 and five wished steps: the raw step is 2.6, the step becomes 5,
// the limit 15 and the ticks 0, 5, 10, 15. The wished number is a guide, as here only three steps
// result.
Achse nette_grenze(double hoechstwert, int wunsch_schritte) {
  // Written as a negation so that NaN lands here too, along with 0 and negative values. The axis
  // from 0 to 1 keeps the limit above 0, so the charts can divide by it, and spares the logarithm
  // below an argument it can't take.
  if (!(hoechstwert > 0)) return {1, {0, 1}};
  // The lower bound of 1 prevents a division by zero or a negative step when the caller wishes for
  // no steps.
  const double roh = hoechstwert / std::max(1, wunsch_schritte);
  // The power of ten at or below the raw step: 2.6 gives 1, 48 gives 10, 0.3 gives 0.1.
  const double groesse = std::pow(10.0, std::floor(std::log10(roh)));
  // Normally the factor 10 at the latest matches in the loop; this start value covers the case
  // where rounding in the logarithm or the power makes even that one fall just short.
  double schritt = groesse * 10;
  // The factors must stay in rising order, since the first one that reaches the raw step is taken.
  for (double f : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (groesse * f >= roh) {
      schritt = groesse * f;
      break;
    }
  // Rounds up so that the limit is never noticeably below the highest value. The tiny deduction
  // keeps a quotient such as 3.0000000000000004 from being rounded up to 4, which would add an
  // empty step at the top.
  const double n = std::ceil(hoechstwert / schritt - 1e-12);
  Achse a;
  a.grenze = schritt * n;
  // Rounded instead of cut off, because a quotient of 2.9999999 would otherwise lose the top tick.
  const auto schritte = static_cast<int>(std::lround(a.grenze / schritt));
  // Each tick is multiplied out from 0 rather than added to the previous one, so rounding errors
  // don't pile up along the axis.
  for (int i = 0; i <= schritte; ++i) a.striche.push_back(schritt * i);
  return a;
}

// Stands in for a chart with nothing to draw. The text is escaped here, so callers pass plain text
// and no markup.
std::string leeres_diagramm(std::string_view text) { return "<p class=\"hinweis\">" + h(text) + "</p>"; }

// One bar per run, its height the day reached and its class the result. Runs without a day are
// dropped first and leave no gap, so positions here are counted among the remaining runs, unlike
// in svg_schaden.
std::string svg_verlauf(const std::vector<const Durchgang*>& alle) {
  std::vector<const Durchgang*> laeufe;
  // Everything below reads the day without testing it again and relies on this filter.
  for (const Durchgang* d : alle)
    if (erreichter_tag(*d)) laeufe.push_back(d);
  // Returning here also guarantees at least one run for the division by n and for n - 1 further
  // down.
  if (laeufe.empty()) return leeres_diagramm("Noch keine Tagesangaben erfasst.");

  // In units of the viewBox. The values depend on each other: LINKS + PLOT_B = RECHTS_X, and BASIS
  // - PLOT_H = 18 is the height of the top grid line, so a change to one needs the others
  // adjusted.
  constexpr double LINKS = 52, RECHTS_X = 906, PLOT_B = 854, PLOT_H = 236, BASIS = 254;
  double hoechster = 0;
  for (const Durchgang* d : laeufe) hoechster = std::max(hoechster, static_cast<double>(*erreichter_tag(*d)));
  const Achse achse = nette_grenze(hoechster);
  const std::size_t n = laeufe.size();
  // Each run gets an equal slot of the plot width: 30 runs give slots of about 28.5 units.
  const double platz = PLOT_B / static_cast<double>(n);
  // Leaves 4 units between neighbours. The upper bound keeps a few runs from becoming broad
  // blocks, and the lower one keeps bars visible once the slots shrink below 7 units. For 30 runs
  // the width is about 24.5; a single run gets 30.
  const double breite = std::clamp(platz - 4, 3.0, 30.0);

  std::string s = fmt::format(
      "<svg viewBox=\"0 0 920 300\" role=\"img\" class=\"diagramm\" aria-label=\"Erreichter Tag je Durchgang, {} "
      "Durchgänge\">\n",
      n);
  // The grid is written before the bars because SVG paints in document order; the bars therefore
  // cover the lines.
  for (double v : achse.striche) {
    const double y = BASIS - v / achse.grenze * PLOT_H;
    s += fmt::format("<line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" class=\"gitter\"/>\n", k(LINKS), k(y), k(RECHTS_X), k(y));
    // Right-aligned 8 units left of the plot, so longer numbers grow outwards. The 4 units added
    // to y lower the text's baseline until the label sits about level with its line.
    s += fmt::format("<text x=\"{}\" y=\"{}\" class=\"achsentext\" text-anchor=\"end\">{}</text>\n", k(44), k(y + 4),
                     strichtext(v, achse));
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Durchgang& d = *laeufe[i];
    // The left edge of the slot plus half of its free space, which centres the bar. A single run
    // has a slot of 854 and a width of 30, so its bar starts at 52 + 412 = 464.
    const double x = LINKS + static_cast<double>(i) * platz + (platz - breite) / 2;
    // The limit covers the highest day, so the share stays within 1 apart from rounding; the
    // minimum catches that rest.
    const double anteil = std::min(1.0, static_cast<double>(*erreichter_tag(d)) / achse.grenze);
    // Even day 0 gets 2 units, so the run remains visible and its tooltip can be reached. With a
    // limit of 15, day 13 gives 13 / 15 * 236, about 204.5, and the bar's top lies at about 49.5.
    const double hoehe = std::max(2.0, anteil * PLOT_H);
    // Results other than win and defeat share one class, which the style sheet draws as an outline
    // without filling; the legend describes them as aborted or unknown.
    const char* klasse = d.ergebnis == run_schema::Ergebnis::SIEG         ? "balken-sieg"
                         : d.ergebnis == run_schema::Ergebnis::NIEDERLAGE ? "balken-niederlage"
                                                                          : "balken-offen";
    // Assembled as plain text and escaped once when it is inserted as the bar's title, which
    // browsers show as a tooltip.
    const std::string titel = fmt::format("{} · Tag {} · {} {}", kurzdatum(zeit_von(d)), *erreichter_tag(d),
                                          run_schema::zeichen(d.ergebnis), run_schema::beschriftung(d.ergebnis));
    // The corner radius is at most half the width: a bar of 3 units gets 1.5 instead of 4.
    s += fmt::format("<rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" rx=\"{}\" class=\"{}\"><title>{}</title></rect>\n",
                     k(x), k(BASIS - hoehe), k(breite), k(hoehe), k(std::min(4.0, breite / 2)), klasse, h(titel));
  }
  // Written after the bars so that the baseline lies over their rounded lower corners.
  s += fmt::format("<line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" class=\"achse\"/>\n", k(LINKS), k(BASIS), k(RECHTS_X),
                   k(BASIS));

  // Distance between date labels, by whole-number division: up to 15 runs each get one, 30 runs
  // give a distance of 3. The maximum of 1 also keeps the loop below from standing still when n is
  // under 8.
  const std::size_t schritt = std::max<std::size_t>(1, n / 8);
  std::vector<std::size_t> stellen;
  for (std::size_t i = 0; i < n; i += schritt) stellen.push_back(i);
  // The last run is to be labelled in any case, so a regular label too close to it gives way. With
  // 20 runs the distance is 2 and the last regular label is 18; 1 is less than 1.2, so 18 goes and
  // 19 takes its place. With 30 runs, 27 stays, since 2 isn't less than 1.8.
  if (static_cast<double>(n - 1 - stellen.back()) < 0.6 * static_cast<double>(schritt)) stellen.pop_back();
  // The test for an empty list comes first because the step above may have removed the only entry,
  // as it does for a single run. The last run is then added again.
  if (stellen.empty() || stellen.back() != n - 1) stellen.push_back(n - 1);
  for (std::size_t i : stellen) {
    // If the time yields no short date, the label is the run's position in the chart, counted from
    // 1. The x value is the middle of the slot and so the middle of the bar.
    const std::string kurz = kurzdatum(zeit_von(*laeufe[i]));
    s += fmt::format("<text x=\"{}\" y=\"274.0\" class=\"achsentext\" text-anchor=\"middle\">{}</text>\n",
                     k(LINKS + static_cast<double>(i) * platz + platz / 2), kurz.empty() ? std::to_string(i + 1) : h(kurz));
  }
  // 479 is the middle between LINKS and RECHTS_X and must move with them.
  s += fmt::format("<text x=\"479.0\" y=\"292.0\" class=\"achsentitel\" text-anchor=\"middle\">{}</text>\n</svg>",
                   ACHSENTITEL);
  return s;
}

// Joins the tower strengths into a line with a dot per value. Fewer than two values make no line,
// and the empty string tells the caller to leave out the card.
std::string svg_schaden(const std::vector<const Durchgang*>& laeufe) {
  // The index kept with each value is the run's place among all runs passed in. A run without a
  // strength therefore still takes up room on the time axis, and the line runs straight across it.
  std::vector<std::pair<std::size_t, double>> punkte;
  for (std::size_t i = 0; i < laeufe.size(); ++i)
    if (laeufe[i]->schaden_gesamt) punkte.emplace_back(i, *laeufe[i]->schaden_gesamt);
  if (punkte.size() < 2) return "";

  // As in the bar chart, LINKS + PLOT_B = RECHTS_X and BASIS - PLOT_H = 18. The space right of the
  // plot is wider here because the value of the last point is written there.
  constexpr double LINKS = 62, RECHTS_X = 874, PLOT_B = 812, PLOT_H = 162, BASIS = 180;
  double hoechster = 0;
  for (const auto& [i, v] : punkte) hoechster = std::max(hoechster, v);
  const Achse achse = nette_grenze(hoechster);
  // Number of gaps between the runs, so the first sits on the left edge and the last on the right
  // one. It counts all runs, not just those with a value, to match the kept indices.
  const double d = std::max<double>(1, static_cast<double>(laeufe.size()) - 1);
  // With five runs d is 4, and the run at index 1 lands at 62 + 1 / 4 * 812 = 265.
  const auto x_von = [&](std::size_t i) { return LINKS + static_cast<double>(i) / d * PLOT_B; };
  // A value of 300 under a limit of 400 gives 180 - 0.75 * 162 = 58.5. The minimum stops a share
  // just over 1 from leaving the plot.
  const auto y_von = [&](double v) { return BASIS - std::min(1.0, v / achse.grenze) * PLOT_H; };

  std::string s =
      "<svg viewBox=\"0 0 920 220\" role=\"img\" class=\"diagramm\" aria-label=\"Turmstärke je Durchgang im "
      "Zeitverlauf\">\n";
  // Same construction as in svg_verlauf: grid lines first, so the curve is painted over them, and
  // labels 8 units left of the plot.
  for (double v : achse.striche) {
    const double y = BASIS - v / achse.grenze * PLOT_H;
    s += fmt::format("<line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" class=\"gitter\"/>\n", k(LINKS), k(y), k(RECHTS_X), k(y));
    s += fmt::format("<text x=\"{}\" y=\"{}\" class=\"achsentext\" text-anchor=\"end\">{}</text>\n", k(54), k(y + 4),
                     strichtext(v, achse));
  }
  // The first point opens the path with M, each later one draws a straight line to itself with L.
  std::string pfad;
  for (std::size_t j = 0; j < punkte.size(); ++j)
    pfad += fmt::format("{}{} {} {}", j ? " " : "", j ? "L" : "M", k(x_von(punkte[j].first)), k(y_von(punkte[j].second)));
  s += "<path d=\"" + pfad + "\" class=\"linie\"/>\n";
  // The dots follow the path so that they cover it. The index leads back to the run for its date,
  // and the title is escaped as a whole.
  for (const auto& [i, v] : punkte)
    s += fmt::format("<circle cx=\"{}\" cy=\"{}\" r=\"4.5\" class=\"punkt\"><title>{}</title></circle>\n", k(x_von(i)),
                     k(y_von(v)), h(fmt::format("{} · {} Turmstärke", kurzdatum(zeit_von(*laeufe[i])), zahl(v))));
  // The size check at the top guarantees that there is a last value.
  const auto& [li, lv] = punkte.back();
  // Only the last value is written out, 9 units right of its dot; the others can be read from
  // their tooltips.
  s += fmt::format("<text x=\"{}\" y=\"{}\" class=\"endwert\">{}</text>\n", k(x_von(li) + 9), k(y_von(lv) + 4), zahl(lv));
  s += fmt::format("<line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" class=\"achse\"/>\n", k(LINKS), k(BASIS), k(RECHTS_X),
                   k(BASIS));
  // 468 is the middle between this chart's LINKS and RECHTS_X.
  s += fmt::format("<text x=\"468.0\" y=\"212.0\" class=\"achsentitel\" text-anchor=\"middle\">{}</text>\n</svg>",
                   ACHSENTITEL);
  return s;
}

// Inserted into the page's style element, with the colours kept as variables in the root rule. The
// print rules reset text colour and backgrounds with !important, so whatever should keep its
// colour on paper needs !important as well, with a more specific selector or a later place. The
// bars of the day chart use fill and so keep their colours; their legend swatches are backgrounds
// and are restored separately. Bar lengths don't come from here but from inline styles in the
// markup.
const char* const STIL = R"CSS(:root {
  color-scheme: dark;
  --holz-tief: #150f0a;
  --holz-karte: #211812;
  --holz-erhoben: #2b2018;
  --linie: #3a2c20;
  --achse: #4d3b2c;
  --tinte: #f5e9d5;
  --tinte-zweit: #cbb794;
  --tinte-matt: #a89578;
  --kerze: #e8b44a;
  --sieg: #9bdd8e;
  --niederlage: #e4695f;
  --radius: 14px;
}
*, *::before, *::after { box-sizing: border-box; }
body {
  margin: 0;
  padding: 0 clamp(12px, 3vw, 40px) 72px;
  background-color: var(--holz-tief);
  background-image:
    radial-gradient(1100px 460px at 50% -140px, rgba(232, 180, 74, 0.16), transparent 70%),
    repeating-linear-gradient(96deg, rgba(255, 255, 255, 0.014) 0 2px, transparent 2px 7px);
  background-attachment: fixed;
  font: 16px/1.55 system-ui, -apple-system, "Segoe UI", sans-serif;
  color: var(--tinte);
}
.blatt { max-width: 1180px; margin: 0 auto; }
.kopf { padding-top: 48px; }
.kopf h1 { font-size: clamp(1.9rem, 4vw, 2.7rem); font-weight: 620; margin: 0 0 6px; }
.flamme { color: var(--kerze); }
.untertitel { color: var(--tinte-zweit); margin: 0; }
.kacheln { display: grid; grid-template-columns: repeat(auto-fill, minmax(178px, 1fr)); gap: 14px; margin-top: 28px; }
.kachel {
  background: var(--holz-karte); border: 1px solid var(--linie); border-radius: var(--radius);
  padding: 14px 16px; box-shadow: inset 0 1px 0 rgba(255, 255, 255, 0.04);
}
.kachel-titel { font-size: 0.75rem; text-transform: uppercase; letter-spacing: 0.08em; color: var(--tinte-matt); }
.kachel-wert { font-size: 1.95rem; font-weight: 600; font-variant-numeric: proportional-nums; }
.kachel-zusatz { font-size: 0.85rem; color: var(--tinte-zweit); }
.kachel-wert.gut, .kachel .gut { color: var(--sieg); }
.kachel-wert.schlecht, .kachel .schlecht { color: var(--niederlage); }
section { margin-top: 38px; }
h2 { display: flex; align-items: center; gap: 10px; font-size: 1.35rem; margin: 0 0 10px; }
h2::before { content: ""; width: 3px; height: 1.1em; background: var(--kerze); border-radius: 2px; }
.einleitung { color: var(--tinte-zweit); margin: 0 0 14px 13px; }
.karte { background: var(--holz-karte); border: 1px solid var(--linie); border-radius: var(--radius); padding: 18px; }
.diagramm { display: block; width: 100%; height: auto; }
.diagrammtitel { font-size: 0.75rem; text-transform: uppercase; letter-spacing: 0.08em; color: var(--tinte-matt); margin: 0 0 8px; }
.gitter { stroke: var(--linie); stroke-width: 1; }
.achse { stroke: var(--achse); stroke-width: 1; }
.achsentext { font-size: 12px; fill: var(--tinte-matt); }
.achsentitel { font-size: 12px; fill: var(--tinte-matt); }
.balken-sieg { fill: var(--sieg); }
.balken-niederlage { fill: var(--niederlage); }
.balken-offen { fill: none; stroke: var(--tinte-matt); stroke-width: 1.5; }
.linie { fill: none; stroke: var(--kerze); stroke-width: 2; stroke-linejoin: round; stroke-linecap: round; }
.punkt { fill: var(--kerze); stroke: var(--holz-karte); stroke-width: 2; }
.endwert { font-size: 12px; font-weight: 700; fill: var(--tinte); }
.legende {
  display: flex; flex-wrap: wrap; gap: 8px 18px; margin: 4px 0 10px; padding: 0; list-style: none;
  font-size: 0.85rem; color: var(--tinte-zweit);
}
.legende li { display: inline-flex; align-items: center; gap: 6px; }
.tupfen { display: inline-block; width: 13px; height: 13px; border-radius: 3px; }
.tupfen-sieg { background: var(--sieg); }
.tupfen-niederlage { background: var(--niederlage); }
.tupfen-offen { border: 1.5px solid var(--tinte-matt); }
.tabellenrahmen { overflow-x: auto; border-radius: var(--radius); }
table { width: 100%; border-collapse: collapse; background: var(--holz-karte); border-radius: var(--radius); }
th, td { padding: 10px 14px; text-align: left; }
tr:not(:last-child) td { border-bottom: 1px solid var(--linie); }
thead th {
  background: var(--holz-erhoben); font-size: 0.75rem; text-transform: uppercase; font-weight: 700;
  white-space: nowrap; position: sticky; top: 0;
}
tbody th { font-weight: 600; }
tbody tr:hover { background: rgba(232, 180, 74, 0.05); }
td { font-variant-numeric: tabular-nums; }
.rechts { text-align: right; }
.klein { font-size: 0.85rem; color: var(--tinte-matt); }
.leer { color: var(--tinte-matt); }
.gut { color: var(--sieg); }
.schlecht { color: var(--niederlage); }
table.sortierbar thead th { cursor: pointer; user-select: none; }
table.sortierbar thead th:hover { color: var(--tinte); }
table.sortierbar thead th:focus-visible { outline: 2px solid var(--kerze); outline-offset: -2px; }
.sortpfeil { margin-left: 6px; opacity: 0.45; }
.sortpfeil::after { content: "⇅"; }
th[aria-sort="ascending"] .sortpfeil::after { content: "▲"; }
th[aria-sort="descending"] .sortpfeil::after { content: "▼"; }
th[aria-sort="ascending"], th[aria-sort="descending"] { color: var(--kerze); }
th[aria-sort="ascending"] .sortpfeil, th[aria-sort="descending"] .sortpfeil { opacity: 1; color: var(--kerze); }
.marke { display: inline-flex; gap: 5px; font-weight: 700; white-space: nowrap; }
.marke-sieg { color: var(--sieg); }
.marke-niederlage { color: var(--niederlage); }
.marke-abgebrochen, .marke-unbekannt { color: var(--tinte-matt); }
.abzeichen {
  display: inline-block; padding: 1px 8px; border: 1px solid var(--achse); border-radius: 999px;
  font-size: 0.7rem; font-weight: 700; text-transform: uppercase; letter-spacing: 0.05em;
}
.abzeichen-meta { color: var(--kerze); border-color: rgba(232, 180, 74, 0.5); }
.abzeichen-eigen { color: var(--tinte-zweit); }
.quote { display: flex; align-items: center; gap: 8px; }
.quote-zahl { min-width: 56px; }
.quote-schiene { display: block; flex: 1; height: 7px; background: var(--holz-erhoben); border-radius: 4px; overflow: hidden; }
.quote-fuellung { display: block; height: 100%; background: var(--sieg); }
.buildblock { background: var(--holz-karte); border: 1px solid var(--linie); border-radius: var(--radius); margin-bottom: 10px; }
.buildblock summary {
  display: flex; align-items: center; gap: 10px; padding: 14px 18px; cursor: pointer; list-style: none;
  border-radius: var(--radius);
}
.buildblock summary::-webkit-details-marker { display: none; }
.buildblock summary::before { content: "▸"; color: var(--kerze); transition: transform 0.15s; }
.buildblock[open] summary::before { transform: rotate(90deg); }
.buildblock summary:hover { background: rgba(232, 180, 74, 0.05); }
.buildblock summary:focus-visible { outline: 2px solid var(--kerze); }
.build-name { font-weight: 620; }
.summary-zahlen { margin-left: auto; color: var(--tinte-zweit); }
.buildinhalt { border-top: 1px solid var(--linie); padding: 14px 18px; }
.kennzahlen { color: var(--tinte-zweit); }
code { background: var(--holz-erhoben); padding: 1px 5px; border-radius: 4px; }
.unterschrift { font-size: 0.85rem; color: var(--tinte-matt); }
.itemliste { list-style: none; margin: 8px 0 0; padding: 0; display: grid; gap: 6px; }
.item-zeile { display: grid; grid-template-columns: minmax(120px, 15em) 1fr auto; gap: 12px; align-items: center; }
.item-name { min-width: 0; overflow-wrap: anywhere; }
.item-balken { display: block; height: 6px; background: var(--holz-erhoben); border-radius: 3px; overflow: hidden; }
.item-balken span { display: block; height: 100%; background: var(--kerze); opacity: 0.75; }
.item-zahl { font-size: 0.85rem; color: var(--tinte-matt); font-variant-numeric: tabular-nums; }
.lift-zelle { width: 34%; min-width: 190px; }
/* The figures keep one line each; a long item name wraps instead. */
.liftliste td { white-space: nowrap; }
.liftliste tbody th { overflow-wrap: anywhere; }
.lift-spur { display: block; position: relative; height: 16px; background: var(--holz-erhoben); border-radius: 4px; }
.lift-mitte { position: absolute; left: 50%; top: -2px; bottom: -2px; width: 1px; background: var(--achse); }
.lift-balken { position: absolute; top: 3px; bottom: 3px; min-width: 2px; border-radius: 2px; }
.lift-positiv { left: 50%; background: var(--sieg); }
.lift-negativ { right: 50%; background: var(--niederlage); }
.lift-wert { font-weight: 700; font-variant-numeric: tabular-nums; white-space: nowrap; }
.lift-wert.positiv { color: var(--sieg); }
.lift-wert.negativ { color: var(--niederlage); }
.hinweis {
  background: var(--holz-karte); border: 1px dashed var(--achse); border-radius: var(--radius);
  padding: 14px 18px; color: var(--tinte-zweit);
}
.fussnote { font-size: 0.85rem; color: var(--tinte-matt); max-width: 78ch; }
.leeransicht {
  text-align: center; background: var(--holz-karte); border: 1px solid var(--linie); border-radius: var(--radius);
  padding: 48px 24px; margin-top: 38px;
}
.leeransicht .kerze { display: block; margin: 0 auto 8px; width: 3rem; height: 3rem; }
.kerze-bild { width: 0.9em; height: 0.9em; vertical-align: -0.08em; }
.leeransicht h2 { justify-content: center; font-size: 1.35rem; }
.leeransicht h2::before { display: none; }
.leeransicht p { max-width: 56ch; margin: 0 auto; color: var(--tinte-zweit); }
.fuss { font-size: 0.85rem; color: var(--tinte-matt); border-top: 1px solid var(--linie); margin-top: 46px; padding-top: 14px; }
@media (prefers-reduced-motion: reduce) {
  *, *::before, *::after { transition: none !important; animation: none !important; }
}
@page { size: A4; margin: 12mm; }
@media print {
  /* Paper is light: the page's margins take the canvas colour of the root's scheme. */
  :root { color-scheme: light; }
  html { background: #fff; }
  body { background: #fff; color: #000; padding: 0; font-size: 10pt; }
  /* Every light tone of the screen becomes dark ink on paper; wins and defeats keep a dark hue. */
  body * { color: #111 !important; background: transparent !important; box-shadow: none !important; }
  .gut, .sieg { color: #1d6b1d !important; }
  .schlecht, .niederlage { color: #a3261e !important; }
  .quote-fuellung, .item-balken span, .lift-balken { background: #777 !important; }
  /* The legend's swatches are backgrounds, which the printer leaves out unless told;
     they keep the colours of the bars they explain. */
  .tupfen, .quote-fuellung, .item-balken span, .lift-balken, .balken-sieg, .balken-niederlage {
    print-color-adjust: exact; -webkit-print-color-adjust: exact;
  }
  .tupfen-sieg { background: var(--sieg) !important; }
  .tupfen-niederlage { background: var(--niederlage) !important; }
  .tupfen-offen { border-color: var(--tinte-matt); }
  .karte, .kachel, .buildblock, table, .hinweis, .leeransicht { border-color: #999 !important; }
  .blatt { max-width: none; }
  .tabellenrahmen { overflow: visible; }
  table { width: 100%; table-layout: auto; font-size: 8.5pt; }
  th, td { padding: 3px 5px; }
  thead th { position: static; white-space: normal; }
  td { overflow-wrap: anywhere; }
  .lift-zelle { min-width: 0; }
  .buildblock, .karte, .kachel, tr, .item-zeile { break-inside: avoid; }
  h2, .einleitung, .diagrammtitel { break-after: avoid; }
  /* Tighter than on screen, so that the day chart's card still fits on the first page
     below the tiles instead of leaving half of it empty. */
  .kopf { padding-top: 0; }
  section { margin-top: 18px; }
  .kacheln { margin-top: 10px; gap: 8px; }
  .kachel { padding: 8px 12px; }
  .kachel-wert { font-size: 1.5rem; }
  .karte { padding: 10px 12px; }
  .diagramm { max-height: 70mm; }
  .buildblock summary::before { display: none; }
  .buildblock > .buildinhalt { display: block !important; }
}
)CSS";

// Two independent functions, one for printing and one for sorting. The first remembers only the
// blocks it opened, so those the reader had open stay open. The sorter compares data-wert; the
// first click puts numbers in descending and text in ascending order, and further clicks on that
// heading reverse it. Keys without a number rank below all others, and ties keep their present
// order in both directions. A date without a time gets midnight appended, because JavaScript would
// otherwise read it as UTC instead of local time. Enter and space act like a click, with the
// page's scrolling suppressed.
const char* const SKRIPT = R"JS((function () {
  "use strict";
  // A closed <details> shows none of its content in print, whatever the style sheet
  // says: every build block opens for printing and closes again afterwards.
  var geoeffnet = [];
  window.addEventListener("beforeprint", function () {
    Array.prototype.forEach.call(document.querySelectorAll("details.buildblock:not([open])"), function (d) {
      d.open = true;
      geoeffnet.push(d);
    });
  });
  window.addEventListener("afterprint", function () {
    geoeffnet.forEach(function (d) { d.open = false; });
    geoeffnet = [];
  });
})();
(function () {
  "use strict";
  var tabelle = document.getElementById("build-tabelle");
  if (!tabelle || !tabelle.tHead || !tabelle.tBodies.length) return;
  var koepfe = Array.prototype.slice.call(tabelle.tHead.rows[0].cells);
  var koerper = tabelle.tBodies[0];
  var vergleich = new Intl.Collator("de");
  function wert(zeile, spalte) {
    var zelle = zeile.cells[spalte];
    if (!zelle) return "";
    var w = zelle.getAttribute("data-wert");
    return w !== null ? w : zelle.textContent.trim();
  }
  function zahl(text) {
    var iso = /^\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}(:\d{2})?)?/.exec(text);
    if (iso) {
      var t = Date.parse(iso[1] ? iso[0] : iso[0] + "T00:00:00");
      if (!isNaN(t)) return t;
    }
    var m = /^[-+]?\d+(\.\d+)?/.exec(text);
    return m ? parseFloat(m[0]) : null;
  }
  function sortieren(index) {
    var kopf = koepfe[index];
    var typ = kopf.getAttribute("data-typ");
    var bisher = kopf.getAttribute("aria-sort");
    var absteigend = bisher === "descending" ? false : bisher === "ascending" ? true : typ === "zahl";
    var zeilen = Array.prototype.slice.call(koerper.rows).map(function (z, i) { return [z, i]; });
    zeilen.sort(function (a, b) {
      var x = wert(a[0], index), y = wert(b[0], index), r;
      if (typ === "zahl") {
        var zx = zahl(x), zy = zahl(y);
        r = zx === null ? (zy === null ? 0 : -1) : zy === null ? 1 : zx - zy;
      } else {
        r = vergleich.compare(x, y);
      }
      if (absteigend) r = -r;
      return r !== 0 ? r : a[1] - b[1];
    });
    zeilen.forEach(function (z) { koerper.appendChild(z[0]); });
    koepfe.forEach(function (k) { k.setAttribute("aria-sort", k === kopf ? (absteigend ? "descending" : "ascending") : "none"); });
  }
  koepfe.forEach(function (kopf, index) {
    kopf.addEventListener("click", function () { sortieren(index); });
    kopf.addEventListener("keydown", function (e) {
      if (e.key === "Enter" || e.key === " ") {
        e.preventDefault();
        sortieren(index);
      }
    });
  });
})();
)JS";

}  // namespace qv::report
