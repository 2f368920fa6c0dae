/*
 * Renders a run archive as one HTML page and writes it to disk. The outermost function loads the
 * archive, hands it to the writer and may then renew the mirror file; the writer asks for the
 * finished text before it opens the target. Totals, build groups and item ranking are computed
 * once and passed to small helpers that return pieces of markup, which are wrapped in titled
 * sections. Strings passed between helpers are finished markup, so build and item names go through
 * h before they are joined in. Line ends are converted in one last pass over the whole page.
 */
#include "exchange/report.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "exchange/report_grafik.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pfade.hpp"
#include "foundation/speicher.hpp"
#include "foundation/zeit.hpp"

namespace qv::report {

using run_schema::BuildArt;
using run_schema::Ergebnis;

namespace {

// Goes into the page title and the heading without escaping, so it must stay free of markup
// characters.
constexpr const char* TITEL = "Quarn Zezez – Durchgangs-Protokoll";
constexpr const char* SCHMAL = "\u202F";  // narrow no-break space

// The candle drawn, not an emoji: a machine without an emoji font shows an emoji as an empty box.
std::string kerze(std::string_view klasse) {
  // The drawing has no size of its own: klasse selects the style rule that gives it one. The
  // header uses kerze-bild, the empty page uses kerze inside leeransicht.
  return fmt::format(R"(<svg class="{}" viewBox="0 0 24 24" aria-hidden="true">)"
                     R"(<path d="M12 1.5c2.2 2.6 3.3 4.6 3.3 6.2a3.3 3.3 0 0 1-6.6 0c0-1.6 1.1-3.6 3.3-6.2z" fill="#e8b44a"/>)"
                     R"(<path d="M12 5.2c.9 1.2 1.4 2.1 1.4 2.8a1.4 1.4 0 0 1-2.8 0c0-.7.5-1.6 1.4-2.8z" fill="#fff3c4"/>)"
                     R"(<rect x="11.4" y="10.6" width="1.2" height="2" fill="#4d3b2c"/>)"
                     R"(<rect x="8" y="12.5" width="8" height="10" rx="1.2" fill="#f5e9d5" stroke="#a89578" stroke-width=".8"/>)"
                     R"(</svg>)",
                     klasse);
}

// The class suffix comes from run_schema::wert, so a new or renamed result needs a matching marke-
// rule in STIL. The sign is hidden from screen readers because the label after it says the same in
// words.
std::string ergebnis_marke(Ergebnis e) {
  return fmt::format(R"(<span class="marke marke-{}"><span class="marke-zeichen" aria-hidden="true">{}</span>{}</span>)",
                     run_schema::wert(e), run_schema::zeichen(e), run_schema::beschriftung(e));
}

// Takes a share from 0 to 1, not a percentage: 0.625 gives a bar 62.5 % wide. Without a rate a
// dash appears and no bar, so a missing rate can't be mistaken for 0 %.
std::string quote_balken(std::optional<double> quote) {
  if (!quote) return R"(<span class="leer">–</span>)";
  // The clamp keeps the width valid for the style sheet even if a share falls outside 0 to 1; the
  // printed figure still shows the share as it came.
  const double breite = std::clamp(*quote * 100.0, 0.0, 100.0);
  return fmt::format(R"(<span class="quote"><span class="quote-zahl">{}</span><span class="quote-schiene">)"
                     R"(<span class="quote-fuellung" style="width:{:.1f}%"></span></span></span>)",
                     prozent(*quote), breite);
}

// A kind other than META and EIGEN gets no badge; the callers insert the empty string as it is.
std::string art_abzeichen(BuildArt art) {
  if (art == BuildArt::META) return R"(<span class="abzeichen abzeichen-meta">Meta</span>)";
  if (art == BuildArt::EIGEN) return R"(<span class="abzeichen abzeichen-eigen">Eigenbau</span>)";
  return "";
}

// The end time wins, the start time fills in, and the result is still empty when the run has
// neither. It is a reference into the run, so it must not be kept longer than the run.
const std::optional<std::string>& zeit_von(const Durchgang& d) { return d.ende ? d.ende : d.beginn; }

// All three texts go in as markup, which lets kacheln pass coloured spans. A caller with text from
// data must therefore escape it first. An empty zusatz drops the third line altogether.
std::string kachel(std::string_view titel, std::string_view wert, std::string_view zusatz) {
  std::string s = fmt::format(R"(<div class="kachel"><p class="kachel-titel">{}</p><p class="kachel-wert">{}</p>)", titel, wert);
  if (!zusatz.empty()) s += fmt::format(R"(<p class="kachel-zusatz">{}</p>)", zusatz);
  return s + "</div>";
}

std::string kacheln(const Berichtsbilanz& b) {
  std::string s = R"(<div class="kacheln">)";
  s += kachel("Durchgänge", zahl(static_cast<double>(b.spiele)),
              b.sonstige ? zahl(static_cast<double>(b.sonstige)) + " ohne Wertung" : "alle gewertet");
  // Signs stand beside the colours so that wins and defeats can still be told apart without
  // colour.
  s += kachel("Siegquote", prozent(b.siegquote),
              fmt::format(R"(<span class="gut">✔ {} Siege</span> · <span class="schlecht">✘ {} Niederlagen</span>)",
                          zahl(static_cast<double>(b.siege)), zahl(static_cast<double>(b.niederlagen))));
  // The headline of the best run falls back in steps: the day reached, else the tower strength,
  // else the placeholder LEER, which also stays when there is no best run.
  std::string wert = LEER, zusatz;
  if (const Durchgang* d = b.bester_lauf) {
    if (const auto tag = erreichter_tag(*d)) wert = "Tag " + zahl(static_cast<double>(*tag));
    else if (d->schaden_gesamt) wert = zahl(*d->schaden_gesamt);
    // Collected as plain text and escaped only when joined, unlike wert, which is escaped at the
    // call of kachel.
    std::vector<std::string> teile{std::string(run_schema::zeichen(d->ergebnis)) + " " +
                                   std::string(run_schema::beschriftung(d->ergebnis))};
    // The strength is added only if the headline shows the day; without a day it is the headline
    // already and would appear twice.
    if (erreichter_tag(*d) && d->schaden_gesamt) teile.push_back(zahl(*d->schaden_gesamt) + " Turmstärke");
    // datum answers a missing time with LEER, so comparing against it leaves the date out instead
    // of adding a lone placeholder.
    if (const std::string tag = datum(zeit_von(*d), false); tag != LEER) teile.push_back(tag);
    for (std::size_t i = 0; i < teile.size(); ++i) zusatz += (i ? " · " : "") + h(teile[i]);
  }
  s += kachel("Bester Durchgang", h(wert), zusatz);
  s += kachel("Ø Turmstärke", zahl(b.schaden_schnitt), "Ø Tag " + zahl(b.schnitt_tag, 1));
  s += kachel("Spielzeit", dauer(b.spielzeit_s),
              b.erster ? fmt::format("{} bis {}", datum(b.erster, false), datum(b.letzter, false)) : "");
  return s + "</div>";
}

// Each sortable cell carries two values: the visible text, formatted for reading, and data-wert,
// the raw value that the sort script in SKRIPT compares. The rows start in the order of gruppen
// and are only rearranged in the browser.
std::string build_tabelle(const std::vector<BuildAuswertung>& gruppen) {
  if (gruppen.empty()) return R"(<p class="hinweis">Noch keine Builds erfasst.</p>)";
  struct Spalte {
    const char* titel;
    const char* typ;
    const char* hilfe;
  };
  // The script finds a cell by the index of the clicked heading, so this order must match the
  // order of the cells written below. The type text compares by German collation, zahl compares as
  // number or date.
  constexpr Spalte SPALTEN[] = {{"Build", "text", "Name der Zusammenstellung"},
                                {"Spiele", "zahl", "Zum Sortieren anklicken"},
                                {"Siege ✔", "zahl", "Zum Sortieren anklicken"},
                                {"Nied. ✘", "zahl", "Zum Sortieren anklicken"},
                                {"Siegquote", "zahl", "Zum Sortieren anklicken"},
                                {"Ø Turmstärke", "zahl", "Zum Sortieren anklicken"},
                                {"Bester Tag", "zahl", "Zum Sortieren anklicken"},
                                {"Zuletzt", "zahl", "Zum Sortieren anklicken"}};
  // The script looks the table up by this id; under another id the headings would do nothing when
  // clicked.
  std::string s = R"(<div class="tabellenrahmen"><table class="sortierbar" id="build-tabelle"><thead><tr>)";
  // tabindex and the button role let the keyboard reach a heading; aria-sort starts at none and is
  // updated by the script, which the style sheet follows to pick the arrow.
  for (const auto& sp : SPALTEN)
    s += fmt::format(R"(<th scope="col" data-typ="{}" tabindex="0" role="button" aria-sort="none" title="{}">{})"
                     R"(<span class="sortpfeil" aria-hidden="true"></span></th>)",
                     sp.typ, sp.hilfe, sp.titel);
  s += "</tr></thead><tbody>\n";
  for (const auto& g : gruppen) {
    // The sort key is the lower-case name, while the cell shows the name as written.
    const std::string klein = helfer::klein_unicode(g.name);
    const auto quote = g.siegquote();
    const auto staerke = g.schnitt_schaden();
    const auto tag = g.bester_tag();
    const auto zuletzt = g.zuletzt();
    s += fmt::format(R"(<tr><th scope="row" data-wert="{}"><span class="build-name">{}</span> {}</th>)", h(klein),
                     h(g.name), art_abzeichen(g.art));
    s += fmt::format(R"(<td class="rechts" data-wert="{0}">{1}</td><td class="rechts gut" data-wert="{2}">{3}</td>)"
                     R"(<td class="rechts schlecht" data-wert="{4}">{5}</td>)",
                     g.spiele(), zahl(static_cast<double>(g.spiele())), g.siege(), zahl(static_cast<double>(g.siege())),
                     g.niederlagen(), zahl(static_cast<double>(g.niederlagen())));
    // A missing rate sorts as -1, below a real 0 %, while the cell shows the dash from
    // quote_balken. Six decimals keep rates apart that look equal once rounded, such as 0.6667 and
    // 0.6671.
    s += fmt::format(R"(<td data-wert="{:.6f}">{}</td>)", quote.value_or(-1.0), quote_balken(quote));
    s += fmt::format(R"(<td class="rechts" data-wert="{:.3f}">{}</td>)", staerke.value_or(-1.0), zahl(staerke));
    s += fmt::format(R"(<td class="rechts" data-wert="{}">{}</td>)", tag.value_or(-1),
                     tag ? zahl(static_cast<double>(*tag)) : LEER);
    // The key is the time text itself, since the script reads a leading ISO date as a point in
    // time. A group without a time has an empty key, which the script ranks below every date.
    s += fmt::format(R"(<td data-wert="{}">{}</td></tr>)", h(zuletzt.value_or("")), datum(zuletzt, false));
    s += "\n";
  }
  s += "</tbody></table></div>\n";
  s += R"(<p class="fussnote">Spaltenköpfe lassen sich anklicken, um zu sortieren (auch per Tastatur erreichbar). )"
       R"(Die Siegquote zählt nur entschiedene Durchgänge; abgebrochene bleiben außen vor.</p>)";
  return s;
}

// Writes one collapsed block per group, in the same order as the table's initial one. The class
// buildblock is what the print handler in SKRIPT searches for to open the blocks on paper.
std::string build_details(const std::vector<BuildAuswertung>& gruppen, const itemliste::Itemliste& items) {
  std::string s;
  for (const auto& g : gruppen) {
    s += fmt::format(R"(<details class="buildblock"><summary><span class="build-name">{}</span> {})", h(g.name),
                     art_abzeichen(g.art));
    s += fmt::format(R"(<span class="summary-zahlen">{} · <span class="gut">{} ✔</span> · <span class="schlecht">{} ✘</span> · {}</span></summary>)",
                     anzahl_wort(g.spiele(), "Spiel", "Spiele"), zahl(static_cast<double>(g.siege())),
                     zahl(static_cast<double>(g.niederlagen())), prozent(g.siegquote()));
    // The facts hold finished markup, as the code element around the group key shows, and are
    // joined without escaping. That is why the key is escaped at the moment it is added.
    std::vector<std::string> fakten;
    if (g.art == BuildArt::META)
      if (const auto u = g.schnitt_uebereinstimmung()) fakten.push_back("Ø Übereinstimmung mit dem Meta-Build " + prozent(*u));
    if (g.art == BuildArt::EIGEN) fakten.push_back("Gruppenkennung <code>" + h(g.schluessel) + "</code>");
    // A best run can exist without a day, so the day is tested before it is read and LEER takes
    // its place.
    if (const Durchgang* b = g.bester_lauf())
      fakten.push_back(fmt::format("Bester Durchgang: Tag {} ({}, {})",
                                   erreichter_tag(*b) ? zahl(static_cast<double>(*erreichter_tag(*b))) : LEER,
                                   run_schema::beschriftung(b->ergebnis), datum(b->ende, false)));
    fakten.push_back("Ø Tag " + zahl(g.schnitt_tag(), 1));
    std::string kennzahlen;
    for (std::size_t i = 0; i < fakten.size(); ++i) kennzahlen += (i ? " · " : "") + fakten[i];
    s += fmt::format(R"(<div class="buildinhalt"><p class="kennzahlen">{}</p>)", kennzahlen);
    s += R"(<p class="unterschrift">Wie oft ein Item in den Durchgängen dieser Gruppe im Zezez stand:</p><ul class="itemliste">)";
    const auto haeufig = g.item_haeufigkeit();
    // With no items the list gets this one hint, and the loop below doesn't run.
    if (haeufig.empty()) s += R"(<li class="hinweis">Keine Items erfasst.</li>)";
    // Shows the first 20 entries in the order item_haeufigkeit delivers them; the bound shrinks to
    // the list's length when there are fewer.
    for (std::size_t i = 0; i < std::min<std::size_t>(20, haeufig.size()); ++i) {
      const auto& [slug, n] = haeufig[i];
      // The bar is the share of the group's runs that held the item: 3 of 8 runs give 37.5 %. The
      // narrow spaces around the slash keep the figure on one line.
      s += fmt::format(R"(<li class="item-zeile"><span class="item-name">{}</span><span class="item-balken">)"
                       R"(<span style="width:{:.1f}%"></span></span><span class="item-zahl">{}{}/{}{}</span></li>)",
                       h(item_name(slug, items)), static_cast<double>(n) / static_cast<double>(g.spiele()) * 100.0,
                       zahl(static_cast<double>(n)), SCHMAL, SCHMAL, zahl(static_cast<double>(g.spiele())));
    }
    s += "</ul></div></details>\n";
  }
  return s;
}

// basis only feeds the sentence in the footnote; the rows bring their advantage along ready
// computed, in percentage points.
std::string bestenliste(const std::vector<Bestenlistenzeile>& zeilen, std::optional<double> basis,
                        const itemliste::Itemliste& items) {
  if (zeilen.empty())
    return fmt::format(R"(<p class="hinweis">Für die Bestenliste braucht es Items, die in mindestens {} entschiedenen )"
                       R"(Durchgängen vorkamen. So weit ist es noch nicht.</p>)",
                       ITEM_MINDEST_SPIELE);
  // The largest deviation in either direction sets the scale, so the longest bar just fills its
  // half of the track and the others are drawn relative to it.
  double skala = 0;
  for (const auto& z : zeilen) skala = std::max(skala, std::fabs(z.vorteil_pp));
  // When every item sits exactly on the overall rate, the scale would be 0 and the division below
  // would give no usable width; with 1 all bars get length 0.
  if (skala == 0) skala = 1;
  std::string s = R"(<div class="tabellenrahmen"><table class="liftliste"><thead><tr>)";
  for (const char* t : {"Item", "Abweichung zur Gesamtquote", "Vorteil", "Siegquote", "Bilanz", "Spiele"})
    s += fmt::format(R"(<th scope="col">{}</th>)", t);
  s += "</tr></thead><tbody>\n";
  for (const auto& z : zeilen) {
    // An advantage of exactly 0 counts as positive, so it gets the upward arrow and the right-hand
    // side.
    const bool positiv = z.vorteil_pp >= 0;
    // In percent of the whole track, of which each side owns 50. With a scale of 20 points, an
    // advantage of -5 gives 5 / 20 * 50 = 12.5.
    const double laenge = std::fabs(z.vorteil_pp) / skala * 50.0;
    // Both kinds of bar start at the middle line: a positive one is pinned by its left edge and
    // grows right, a negative one by its right edge and grows left.
    s += fmt::format(R"(<tr><th scope="row">{}</th><td class="lift-zelle"><span class="lift-spur"><span class="lift-mitte"></span>)"
                     R"(<span class="lift-balken {}" style="{}:50%;width:{:.2f}%"></span></span></td>)",
                     h(item_name(z.slug, items)), positiv ? "lift-positiv" : "lift-negativ", positiv ? "left" : "right", laenge);
    s += fmt::format(R"(<td class="lift-wert {}"><span aria-hidden="true">{}</span> {}</td>)", positiv ? "positiv" : "negativ",
                     positiv ? "▲" : "▼", punkte(z.vorteil_pp));
    // The raw rate, without decimals, stands beside the advantage so that readers can compare it
    // with the smoothed figure the footnote speaks of.
    s += fmt::format("<td>{}</td><td>{}{}✔ / {}{}✘</td><td>{}</td></tr>\n", prozent(z.quote_roh, 0),
                     zahl(static_cast<double>(z.siege)), SCHMAL, zahl(static_cast<double>(z.niederlagen)), SCHMAL,
                     zahl(static_cast<double>(z.spiele)));
  }
  s += "</tbody></table></div>\n";
  // Without any overall rate the sentence is left out, and the footnote starts with the
  // explanation of the bars.
  const std::string basissatz = basis ? "Vergleichsmaßstab ist die Gesamt-Siegquote von " + prozent(*basis) + "." : "";
  s += R"(<p class="fussnote">)" + basissatz +
       " Ein Balken nach rechts (▲) heißt: mit diesem Item wurde ueberdurchschnittlich oft gewonnen, nach links (▼) das "
       "Gegenteil. Die Quote ist geglättet, damit wenige Spiele nicht sofort 100 % ergeben; die ungeglättete Quote steht "
       "in der Spalte daneben. Das ist ein Zusammenhang, keine Ursache: starke Items landen auch deshalb in Siegen, weil "
       "gute Durchgänge sie überhaupt erst einsammeln.</p>";
  return s;
}

// The name each run goes by in the build table, by run id: the last-runs table names
// a run by its group, so that an own build merged into another group has its row there.
std::unordered_map<std::string, std::string> gruppennamen(const std::vector<BuildAuswertung>& gruppen) {
  // Keyed by run id rather than by address, so the lookup also works for pointers into another
  // copy of the runs. emplace keeps the first entry, so a run id met twice keeps the name of the
  // earlier group.
  std::unordered_map<std::string, std::string> namen;
  for (const auto& g : gruppen)
    for (const Durchgang* d : g.laeufe) namen.emplace(d->run_id, g.name);
  return namen;
}

// Expects the runs oldest first, as the charts do, and walks them backwards so that the newest run
// is the top row.
std::string lauf_tabelle(const std::vector<const Durchgang*>& letzte, const std::vector<BuildAuswertung>& gruppen) {
  const auto namen = gruppennamen(gruppen);
  std::string s = R"(<div class="tabellenrahmen"><table class="laufliste"><thead><tr>)";
  for (const char* t : {"Zeitpunkt", "Ergebnis"}) s += fmt::format(R"(<th scope="col">{}</th>)", t);
  for (const char* t : {"Tag", "Turmstärke", "Dauer"}) s += fmt::format(R"(<th scope="col" class="rechts">{}</th>)", t);
  for (const char* t : {"Build", "Herkunft der Angaben"}) s += fmt::format(R"(<th scope="col">{}</th>)", t);
  s += "</tr></thead><tbody>\n";
  for (auto it = letzte.rbegin(); it != letzte.rend(); ++it) {
    const Durchgang& d = **it;
    // The set merges equal labels and sorts them: if all three fields have the same source, the
    // cell names it once. Fields of unknown source add nothing, and if none remains the cell shows
    // LEER.
    std::set<std::string> quellen;
    for (const char* feld : {"ergebnis", "tag_erreicht", "schaden_gesamt"})
      if (const auto q = d.quelle_von(feld); q != run_schema::Quelle::UNBEKANNT)
        quellen.insert(std::string(run_schema::beschriftung(q)));
    std::string herkunft;
    for (const auto& q : quellen) herkunft += (herkunft.empty() ? "" : ", ") + q;
    // A run that belongs to no group falls back to the display name of its own build.
    const auto name = namen.find(d.run_id);
    s += fmt::format(R"(<tr><td>{}</td><td>{}</td><td class="rechts">{}</td><td class="rechts">{}</td>)"
                     R"(<td class="rechts">{}</td><td>{}</td><td class="klein">{}</td></tr>)"
                     "\n",
                     h(datum(zeit_von(d))), ergebnis_marke(d.ergebnis),
                     erreichter_tag(d) ? zahl(static_cast<double>(*erreichter_tag(d))) : LEER, zahl(d.schaden_gesamt),
                     dauer(spielzeit_s(d)), h(name != namen.end() ? name->second : d.build.anzeigename()),
                     herkunft.empty() ? LEER : h(herkunft));
  }
  return s + "</tbody></table></div>";
}

// The id links the section to its heading for screen readers, so it must be unique on the page.
// einleitung and inhalt are inserted as markup; an empty einleitung leaves out its paragraph.
std::string abschnitt(const char* id, const char* titel, std::string_view einleitung, std::string_view inhalt) {
  std::string s = fmt::format("<section aria-labelledby=\"{0}\">\n<h2 id=\"{0}\">{1}</h2>\n", id, titel);
  if (!einleitung.empty()) s += fmt::format("<p class=\"einleitung\">{}</p>\n", einleitung);
  return s + std::string(inhalt) + "\n</section>\n";
}

// Line ends as CR LF throughout.
std::string crlf(const std::string& s) {
  std::string aus;
  // Room for one extra character per 40, a guess at the line length that only saves reallocations;
  // a text with shorter lines still comes out right.
  aus.reserve(s.size() + s.size() / 40);
  // Each line feed gets a carriage return, even one that already has it, so the input must contain
  // bare line feeds only and the function must run once per text.
  for (char c : s) {
    if (c == '\n') aus += '\r';
    aus += c;
  }
  return aus;
}

}  // namespace

fs::path quelle_verlauf() { return pfade::daten_dir() / run_schema::VERLAUF_NAME; }
fs::path bericht_ziel() { return pfade::berichte_dir() / "index.html"; }
fs::path spiegel_runs() { return pfade::daten_dir() / run_schema::SPIEGEL_NAME; }

// Accepts both shapes of the file and answers an unreadable file, a wrong shape or a failed
// conversion alike with an empty list, so the report can go on without item data.
itemliste::Itemliste lade_items(const std::optional<fs::path>& pfad) {
  const auto inhalt = json_io::lesen(pfad ? *pfad : pfade::datei(itemliste::DATEINAME));
  if (!inhalt) return {};
  // liste points into inhalt and copies nothing, so inhalt must live until the conversion below is
  // done.
  const json_io::Json* liste = inhalt->is_array() ? &*inhalt : nullptr;
  if (!liste && inhalt->is_object()) {
    // The address of l is used after this block ends, which requires feld to return a reference
    // into inhalt and not a temporary.
    const auto& l = json_io::feld(*inhalt, "items");
    if (l.is_array()) liste = &l;
  }
  if (!liste) return {};
  auto items = itemliste::aus_json_liste(*liste, false);
  return items ? std::move(*items) : itemliste::Itemliste{};
}

Protokoll lade_protokoll(const std::optional<fs::path>& quelle) { return run_schema::laden(quelle ? *quelle : quelle_verlauf()); }

std::string erzeuge_html(const Protokoll& protokoll, const itemliste::Itemliste* items_index) {
  // Declared outside the branch because items_index may point to it until the end of the function.
  // A caller who passes a list saves the read from disk.
  itemliste::Itemliste eigene;
  if (!items_index) {
    eigene = lade_items();
    items_index = &eigene;
  }
  // Taken once, so the header and the footer show the same time even if the minute changes
  // meanwhile.
  const std::string erzeugt = zeit::lokal_format("%d.%m.%Y um %H:%M");
  // Holds the runs that letzte points to, so it must stay alive and unchanged until the last table
  // is built.
  const auto sortiert = protokoll.sortiert();

  std::string s = "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n";
  s += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<meta name=\"robots\" content=\"noindex\">\n";
  // STIL goes in as an argument and not as part of the format string, so its many braces aren't
  // read as placeholders. SKRIPT is inserted the same way at the end.
  s += fmt::format("<title>{}</title>\n<style>\n{}</style>\n</head>\n<body>\n<div class=\"blatt\">\n", TITEL, STIL);
  s += fmt::format("<header class=\"kopf\">\n<h1><span class=\"flamme\" aria-hidden=\"true\">{}</span> {}</h1>\n"
                   "<p class=\"untertitel\">Stand: {}</p>\n</header>\n",
                   kerze("kerze-bild"), TITEL, erzeugt);

  // An empty archive gets a friendly page instead of tables; the totals, the sections and the
  // footer are skipped as a whole.
  if (sortiert.empty()) {
    s += "<div class=\"leeransicht\">" + kerze("kerze") + "\n"
         "<h2>Noch kein Durchgang aufgezeichnet</h2>\n<p>Sobald der erste Durchgang im Protokoll steht, entstehen hier "
         "Bilanz, Build-Tabelle, Verlauf und die Item-Bestenliste. Bis dahin bleibt die Kerze an.</p></div>\n";
  } else {
    const auto bilanz = gesamtbilanz(protokoll);
    const auto gruppen = sammle_builds(protokoll);
    const auto liste = item_bestenliste(protokoll);
    std::vector<const Durchgang*> letzte;
    // Index of the first run to show. With 45 runs and a maximum of 30 it is 15, so runs 15 to 44
    // remain; the comparison first keeps the unsigned subtraction from wrapping for shorter
    // archives.
    const std::size_t ab = sortiert.size() > VERLAUF_MAX ? sortiert.size() - VERLAUF_MAX : 0;
    for (std::size_t i = ab; i < sortiert.size(); ++i) letzte.push_back(&sortiert[i]);

    const std::string einleitung =
        (letzte.size() == 1 ? std::string("Der bisher einzige Durchgang.")
                            : fmt::format("Die letzten {} Durchgänge in zeitlicher Folge.", zahl(static_cast<double>(letzte.size())))) +
        " Balkenhöhe ist der erreichte Tag.";
    std::string verlauf = "<div class=\"karte\"><p class=\"diagrammtitel\">Erreichter Tag je Durchgang</p>\n"
                          "<ul class=\"legende\"><li><span class=\"tupfen tupfen-sieg\" aria-hidden=\"true\"></span>✔ Sieg</li>"
                          "<li><span class=\"tupfen tupfen-niederlage\" aria-hidden=\"true\"></span>✘ Niederlage</li>"
                          "<li><span class=\"tupfen tupfen-offen\" aria-hidden=\"true\"></span>– abgebrochen oder unbekannt</li></ul>\n" +
                          svg_verlauf(letzte) + "\n</div>\n";
    // svg_schaden returns an empty string for fewer than two values; the whole card is then left
    // out, heading and explanation included.
    if (const std::string staerke = svg_schaden(letzte); !staerke.empty()) {
      // Counts over the whole archive, not just the runs drawn, which is why the sentence below
      // gives the size of the archive as its total. A flagged run without a strength isn't
      // counted.
      std::int64_t nachgerechnet = 0;
      for (const auto& d : protokoll.durchgaenge)
        if (d.schaden_gesamt && json_io::wahr(json_io::feld(d.zusatz, "kennzahlen_nachgerechnet"))) ++nachgerechnet;
      std::string text = "Trefferschaden plus Statuswerte (Brand, Gift, Blutung, Schock) aller Turmposten am Ende des "
                         "Durchgangs. Das ist <strong>kein ausgeteilter Schaden</strong> – den erfasst das Spiel nirgends.";
      if (nachgerechnet)
        text += fmt::format(" Bei {} von {} Durchgängen aus den Turmwerten nachgerechnet, weil sie gesichert wurden, bevor es "
                            "das Feld gab.",
                            zahl(static_cast<double>(nachgerechnet)), zahl(static_cast<double>(protokoll.size())));
      verlauf += "<div class=\"karte\" style=\"margin-top:14px\"><p class=\"diagrammtitel\">Turmstärke je Durchgang</p>\n"
                 "<p class=\"einleitung\">" + text + "</p>\n" + staerke + "\n</div>";
    }
    s += abschnitt("ueberschrift-bilanz", "Gesamtbilanz", "", kacheln(bilanz));
    s += abschnitt("ueberschrift-verlauf", "Verlauf", einleitung, verlauf);
    s += abschnitt("ueberschrift-builds", "Builds im Vergleich",
                   "Meta-Builds und eigene Zusammenstellungen stehen gleichberechtigt nebeneinander.", build_tabelle(gruppen));
    s += abschnitt("ueberschrift-items", "Item-Bestenliste", "Welche Items stehen häufiger in Siegen als in Niederlagen?",
                   bestenliste(liste, bilanz.siegquote, *items_index));
    s += abschnitt("ueberschrift-details", "Einzelheiten je Build",
                   "Aufklappen zeigt, welche Items in dieser Zusammenstellung wie oft im Zezez standen.",
                   build_details(gruppen, *items_index));
    s += abschnitt("ueberschrift-laeufe", "Letzte Durchgänge",
                   "Dieselben Daten wie im Verlaufsdiagramm, nur als Tabelle - damit jeder Wert auch ohne Diagramm lesbar ist.",
                   lauf_tabelle(letzte, gruppen));

    // Labels are escaped here because the footer inserts the joined text as markup.
    std::string herkunft;
    for (const auto& [label, n] : herkunfts_bilanz(protokoll))
      herkunft += (herkunft.empty() ? "" : " · ") + h(label) + ": " + zahl(static_cast<double>(n));
    if (herkunft.empty()) herkunft = "keine Herkunft vermerkt";
    s += fmt::format("<footer class=\"fuss\">\n<p>Erzeugt am {} aus {} Durchgängen (Datenformat Fassung {}).</p>\n"
                     "<p>Herkunft der Angaben: {}.</p>\n<p>Dieser Bericht lädt nichts nach und sendet nichts. Alles Nötige "
                     "steckt in dieser einen Datei.</p>\n</footer>\n",
                     erzeugt, zahl(static_cast<double>(protokoll.size())), protokoll.schema_version, herkunft);
  }
  // Stands at the end of the body because the script looks for the build table as soon as it runs.
  // On the empty page it finds none and its sort part stops.
  s += fmt::format("</div>\n<script>\n{}</script>\n</body>\n</html>\n", SKRIPT);
  return crlf(s);
}

// Throws when the folder can't be made or the write fails, so a returned path means the page was
// written.
fs::path schreibe_bericht(const Protokoll& protokoll, const std::optional<fs::path>& ziel,
                          const itemliste::Itemliste* items) {
  // An empty path counts as no target, the same as an absent one.
  const fs::path pfad = ziel && !ziel->empty() ? *ziel : bericht_ziel();
  // A bare file name has no parent; there is no folder to create then.
  if (pfad.has_parent_path()) fs::create_directories(pfad.parent_path());
  // The page is complete before anything is written, so an exception while rendering leaves an
  // existing report untouched.
  const std::string text = erzeuge_html(protokoll, items);
  // speicher::schreiben reports failure through its return value; it becomes an exception here so
  // that callers have one way to handle errors.
  if (auto ok = speicher::schreiben(pfad, text); !ok)
    throw std::runtime_error(ok.error());
  return pfad;
}

// A failed write yields the same empty result as a protocol that isn't derived; only the note on
// the console tells them apart.
std::optional<fs::path> spiegel_erneuern(Protokoll& protokoll, const std::optional<fs::path>& ziel) {
  if (!protokoll.abgeleitet_aus || protokoll.abgeleitet_aus->empty()) return std::nullopt;
  try {
    return run_schema::speichern(protokoll, ziel ? *ziel : spiegel_runs());
  } catch (const std::exception& e) {
    std::cout << "  Hinweis: Spiegel nicht geschrieben (" << e.what() << ")" << std::endl;
    return std::nullopt;
  }
}

// Lives in this namespace, so it is an ordinary function for the command line to call and not the
// program's entry point. Each std::exception from loading or writing ends in exit code 1.
int main(const Auftrag& auftrag) {
  try {
    const fs::path q = auftrag.quelle.empty() ? quelle_verlauf() : auftrag.quelle;
    Protokoll p = lade_protokoll(q);
    // An empty target becomes nullopt, which selects bericht_ziel. No item list is passed, so
    // erzeuge_html loads it itself.
    const fs::path geschrieben = schreibe_bericht(p, auftrag.ziel.empty() ? std::nullopt : std::optional<fs::path>(auftrag.ziel));
    std::error_code ec;
    const auto bytes = fs::file_size(geschrieben, ec);
    std::cout << "Bericht geschrieben: " << geschrieben.string() << "\n";
    std::cout << "  Quelle: " << q.string() << (p.abgeleitet_aus ? " (abgeleitet aus " + *p.abgeleitet_aus + ")" : "") << "\n";
    std::cout << "  Durchgaenge: " << p.size() << "\n";
    std::cout << fmt::format("  Dateigroesse: {} Bytes ({:.1f} KiB)\n", bytes, static_cast<double>(bytes) / 1024.0);
    // Comes after the report, and a mirror that can't be written leaves the exit code at 0, since
    // the report itself is done.
    if (auftrag.spiegel)
      if (const auto s = spiegel_erneuern(p))
        std::cout << "  Spiegel erneuert: " << s->string() << " (abgeleitet, wird nie gelesen)\n";
    std::cout << std::flush;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "quarn-dev bericht: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace qv::report
