// The console checks: helpers and catalog, the archive and compendium of the data
// folder, the report; and the verdicts they share with the window run.
#include <algorithm>
#include <cctype>
#include <exception>
#include <map>
#include <span>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "exchange/report.hpp"
#include "foundation/katalog_pruefung.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/pfade.hpp"
#include "foundation/tempordner.hpp"
#include "game/archiv_ursache.hpp"
#include "game/history_archive.hpp"
#include "game/run_schema.hpp"
#include "views/statistics/statistik_selbsttest_teile.hpp"

namespace qv::view_statistik {
using namespace selbsttest_teile;

namespace urteil {

bool adresse_fuehrt_zu(const std::string& adresse, const fs::path& datei) {
  constexpr std::string_view VORN = "file://";
  if (!adresse.starts_with(VORN)) return false;
  std::string zurueck;
  for (std::size_t i = VORN.size(); i < adresse.size(); ++i) {
    if (adresse[i] != '%') {
      zurueck += adresse[i];
      continue;
    }
    // Two hex digits must follow the percent sign. In a text of 10 characters a sign at index 8
    // has just one behind it, 8 + 2 >= 10, and the address is refused. The cast to unsigned char
    // is needed because isxdigit is undefined for negative values.
    if (i + 2 >= adresse.size() || !std::isxdigit(static_cast<unsigned char>(adresse[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(adresse[i + 2])))
      return false;
    // "20" becomes 32, a space. A value such as "C3" becomes one raw byte, so a character of
    // several bytes is put together again over several rounds.
    zurueck += static_cast<char>(std::stoi(adresse.substr(i + 1, 2), nullptr, 16));
    // Skips the two digits; the loop's own step skips the percent sign.
    i += 2;
  }
  std::error_code ec;
  // The error code overload of exists keeps a failed lookup from throwing; it then counts as not
  // there.
  return fs::path(zurueck).is_absolute() && fs::path(zurueck) == fs::absolute(datei) && fs::exists(zurueck, ec);
}

Sicherungsurteil sichern_gemeldet(const std::vector<std::pair<std::string, std::string>>& meldungen, std::size_t ab,
                                  bool spielstand_da) {
  // Only what came after the click counts: the own-build save reports "gut" too.
  if (ab >= meldungen.size()) return {false, "keine Meldung nach dem Klick"};
  // The first message after the click decides. With three messages before it, ab is 3 and
  // meldungen[3] is judged; later ones are not looked at.
  const auto& [art, text] = meldungen[ab];
  // Compared as a beginning, since the real message goes on with its reason.
  const std::string nichts = sprache::t("statistik.sichern_nichts", {{"grund", ""}});
  // "gut" and "info" pass whatever the text says. A "warn" passes only with the nothing-saved
  // sentence and no save file present; other kinds fail.
  const bool ok = art == "gut" || art == "info" || (art == "warn" && text.starts_with(nichts) && !spielstand_da);
  return {ok, text};
}

bool fuehrende_gruppe_stimmt(const build_identity::BuildIdentity::Gruppierung& gruppierung,
                             std::span<const history_archive::Archivlauf* const> laeufe) {
  const auto& gruppen = gruppierung.gruppen;
  // gruppe_je_lauf is read with the index of the run, so both must have the same length. No groups
  // at all is a failure here; the caller skips that case beforehand.
  if (gruppen.empty() || gruppierung.gruppe_je_lauf.size() != laeufe.size()) return false;
  // The wins and runs counted again from the runs themselves, so a wrong tally shows.
  std::vector<int> siege(gruppen.size()), laeufe_je(gruppen.size());
  for (std::size_t i = 0; i < laeufe.size(); ++i) {
    const std::size_t g = gruppierung.gruppe_je_lauf[i];
    // A run that points to a group that does not exist makes the grouping wrong, and would write
    // outside the two tallies.
    if (g >= gruppen.size()) return false;
    ++laeufe_je[g];
    siege[g] += laeufe[i]->sieg_streng();
  }
  // Among groups with equal wins the first one is taken; the others pass the test below because it
  // allows equality.
  const auto beste = static_cast<std::size_t>(
      std::ranges::max_element(gruppen, {}, &build_identity::BuildGruppe::siege) - gruppen.begin());
  const bool hoechste = std::ranges::all_of(siege, [&](int n) { return n <= gruppen[beste].siege; });
  // If the leading group claims 5 wins in 8 runs, the recount must find exactly 5 and 8 for it,
  // and no other group may reach 6.
  return hoechste && siege[beste] == gruppen[beste].siege && gruppen[beste].siege <= gruppen[beste].anzahl &&
         gruppen[beste].anzahl == laeufe_je[beste];
}

bool marken_stimmen(const Durchgangsdeutung& deutung) {
  const auto markiert = std::ranges::count_if(deutung.begegnungen, [](const Deutungszeile& z) { return !z.sprachmarke.empty(); });
  // Three marked rows need a count of 3 and the mark "EN". With a count of 0 the mark itself does
  // not matter, but no row may carry one.
  return markiert == deutung.fremdsprachig && (deutung.fremdsprachig == 0 || deutung.sprachmarke == "EN");
}

}  // namespace urteil

}  // namespace qv::view_statistik

namespace qv::view_statistik::selbsttest_teile {

// ---------------------------------------------------------------- console checks

void helfer_pruefen(Pruefung& pruefung) {
  abschnitt("Helfer");
  pruefung.pruefe(delta_text(2) == "+2", "delta_text(2)", delta_text(2));
  // The expected sign is U+2212, the true minus, not the hyphen of the keyboard.
  pruefung.pruefe(delta_text(-2) == "\u22122", "delta_text(-2) mit Minuszeichen", delta_text(-2));
  // The escape takes exactly four hex digits, so this reads as the plus-minus sign followed by the
  // digit 0.
  pruefung.pruefe(delta_text(0) == "\u00B10", "delta_text(0)", delta_text(0));
  pruefung.pruefe(delta_farbe(1) == "sieg" && delta_farbe(-1) == "niederlage", "delta_farbe");
  // For a largest value of 16 the axis ends at the round number 20 and is divided in steps of 5.
  const auto a = nette_achse(16);
  pruefung.pruefe(a.oben == 20 && a.ticks == std::vector<double>{0, 5, 10, 15, 20}, "nette_achse(16)");
  const auto b = nette_achse(36132);
  pruefung.pruefe(b.oben == 40000 && b.ticks.size() == 5, "nette_achse(36132)", fmt::format("{}", b.oben));
  // An axis without data still gets a top above zero, so that heights can be divided by it.
  pruefung.pruefe(nette_achse(0).oben == 1.0, "nette_achse(0)");
  pruefung.pruefe(bilanz_darstellen(3, 4) == std::pair<std::string, std::optional<std::string>>{"3 von 4", std::nullopt},
         "bilanz_darstellen(3, 4)");
  const auto c = bilanz_darstellen(1, 1);
  // One run is too few for a record: the first part is the placeholder for an empty value, the
  // second holds the explanation. With 3 of 4 above there is no explanation.
  pruefung.pruefe(c.first == app_theme::LEERWERT && c.second && enthaelt(*c.second, app_theme::text_zu_wenig()),
         "bilanz_darstellen(1, 1)", c.first + " / " + c.second.value_or(""));

  abschnitt("Zweisprachige Helfer und Katalog");
  zweisprachig(pruefung, "durchgaenge_zahl(1)", beide([] { return durchgaenge_zahl(1); }), "1 Durchgang", "1 run");
  // 21 guards the plural: it ends in 1, yet only the number 1 itself takes the singular.
  zweisprachig(pruefung, "durchgaenge_zahl(21)", beide([] { return durchgaenge_zahl(21); }), "21 Durchgänge", "21 runs");
  zweisprachig(pruefung, "bilanz_darstellen(3, 4)", beide([] { return bilanz_darstellen(3, 4).first; }), "3 von 4", "3 of 4");
  zweisprachig(pruefung, "Bilanz zu wenig", beide([] { return bilanz_darstellen(1, 1).second.value_or(""); }),
               "zu wenige Durchgänge für eine Bilanz", "too few runs for a win record");
  zweisprachig(pruefung, "zeitraeume()[1]", beide([] { return zeitraeume()[1].second; }), "Letzte 30 Tage", "Last 30 days");
  zweisprachig(pruefung, "segmente()[2]", beide([] { return segmente()[2].second; }), "Gegenstände", "Items");
  zweisprachig(pruefung, "diagramm_felder()[0]", beide([] { return diagramm_felder()[0].second; }), "Erreichter Tag",
               "Day reached");
  zweisprachig(pruefung, "bereich_einzahl(wahl)", beide([] { return bereich_einzahl("wahl"); }), "Begegnungs-Option",
               "Encounter option");
  // An unknown area must give an empty text in both languages and not the bare key.
  zweisprachig(pruefung, "bereich_einzahl(gibtsnicht)", beide([] { return bereich_einzahl("gibtsnicht"); }), "", "");
  // Depends on the call just above: looking up the unknown area must not have been recorded as a
  // missing key.
  pruefung.pruefe(!sprache::fehlende_schluessel().contains("statistik.bereich.gibtsnicht"), "keine Laufzeitlücke");

  // Goes through the whole catalog and notes each statistics key that has a blank text in some
  // language, as "key:code". The count goes into the name of the check, and the detail shows at
  // most four gaps.
  int schluessel = 0;
  std::vector<std::string> luecken;
  for (const auto& e : sprache::katalog()) {
    if (!e.schluessel.starts_with("statistik.")) continue;
    ++schluessel;
    for (const auto& f : e.fassungen)
      if (helfer::getrimmt(f.text).empty()) luecken.push_back(std::string(e.schluessel) + ":" + std::string(f.code));
  }
  pruefung.pruefe(luecken.empty(), fmt::format("{} statistik-Schlüssel in beiden Sprachen", schluessel),
         kurz(fmt::format("{}", fmt::join(luecken.begin(), luecken.begin() + std::min<std::size_t>(4, luecken.size()), ", ")), 200));
  if (auto quellen = sprache::quellen_in("src/views/statistics")) {
    // The self-check's own files are left out; otherwise a key that is mentioned just in a check
    // would count as used by the view.
    std::erase_if(*quellen, [](const fs::path& q) { return q.filename().string().starts_with("statistik_selbsttest"); });
    const auto befund = sprache::pruefe_uebersetzungen(*quellen);
    std::vector<std::string> ungenutzt;
    // A part of the program that fails to load at run time does not exist in this build:
    // the sentence for it stays in the catalog for the other readers of the texts.
    for (const auto& k : befund.ohne_nutzung)
      if (k.starts_with("statistik.") && k != "statistik.fehler_modul") ungenutzt.push_back(k);
    // The detail names at most six keys; min keeps the end iterator inside a shorter list.
    pruefung.pruefe(ungenutzt.empty(), "jeder statistik-Schlüssel wird benutzt",
           fmt::format("{}", fmt::join(ungenutzt.begin(), ungenutzt.begin() + std::min<std::size_t>(6, ungenutzt.size()), ", ")));
    std::string fehlt;
    for (const auto& [k, _] : befund.ohne_text) fehlt += k + " ";
    pruefung.pruefe(befund.ohne_text.empty(), "kein benutzter Schlüssel fehlt", kurz(fehlt, 120));
  } else {
    // An installed program has no sources beside it to hold the catalog against.
    for (const char* text : {"jeder statistik-Schlüssel wird benutzt", "kein benutzter Schlüssel fehlt"})
      pruefung.ueberspringe(text, "keine Quelltexte neben dem Programm");
  }
  // German groups thousands with the narrow no-break space U+202F; the digits 234 after the escape
  // are already text.
  zweisprachig(pruefung, "zahl(1234.5, 1)", beide([] { return app_theme::zahl(1234.5, 1); }), "1\u202F234,5", "1,234.5");
  zweisprachig(pruefung, "datum kurz", beide([] { return app_theme::datum("2026-07-27", false, true); }), "27.07.", "Jul 27");
  const auto h = heute();
  // Builds the date a number of days before today. The way through sys_days lets the subtraction
  // cross the ends of months and years.
  auto vor = [&](int tage) {
    const auto d = std::chrono::year_month_day(std::chrono::sys_days(h) - std::chrono::days(tage));
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                       static_cast<unsigned>(d.day()));
  };
  // Four runs: today, 10 days old, 100 days old and one without a date.
  history_archive::Archivstand vier;
  for (const Json& datum : {Json(vor(0)), Json(vor(10)), Json(vor(100)), Json()})
    vier.laeufe.push_back(std::make_shared<const history_archive::Archivlauf>(
        history_archive::Archivlauf::aus(Json{{"datum", datum}})));
  // The run without a date passes each period. "30" therefore keeps today, 10 days and the undated
  // one, which makes 3; "7" loses the 10 days as well and keeps 2.
  const auto n_alle = zeitraum_filtern(vier, "alle").size(), n_30 = zeitraum_filtern(vier, "30").size(),
             n_7 = zeitraum_filtern(vier, "7").size();
  pruefung.pruefe(n_alle == 4 && n_30 == 3 && n_7 == 2, "Zeitraumfilter", fmt::format("{} / {} / {}", n_alle, n_30, n_7));
}

// Ten runs make the figures worth reading; a new user's archive is smaller and the
// program is right all the same: the line is skipped with the count, never failed.
void genug_daten(Pruefung& pruefung, std::size_t laeufe) {
  // The judged value is the constant true, so this line is either passed or skipped with the count
  // as its reason. Zero runs take the plural sentence.
  pruefung.pruefe_ohne(laeufe >= 10 ? std::nullopt
                       : std::optional(laeufe == 1 ? "erst 1 Durchgang im Archiv"
                                                   : fmt::format("erst {} Durchgänge im Archiv", laeufe)),
                       true, "genug Daten (mindestens 10 Durchgänge)", std::to_string(laeufe));
}

// Fills the Echtdaten record that the following sections and the window run work on. Three ways
// lead out: an unreadable archive, an unreadable item list, or the full set of checks. The first
// two leave their reason in ohne_archiv or ohne_items, by which later sections skip what they
// can't judge.
void echte_daten_pruefen(Pruefung& pruefung, Echtdaten& d) {
  abschnitt("Echte Daten");
  static constexpr const char* UEBER_RUNS[] = {"genug Daten (mindestens 10 Durchgänge)", "Gruppen aus Durchgängen",
                                               "führende Gruppe", "Vertrauensregel", "beide Seiten der Bestenliste"};
  // An archive that can't be read fails once, with its reason; what is judged over its
  // runs could not be, and is skipped with that.
  if (const auto ursache = history_archive::ursache(d.echtes_archiv)) {
    // An empty archive takes the place of the unreadable one, so d.stand can be dereferenced.
    d.stand = std::make_shared<const history_archive::Archivstand>();
    d.ohne_archiv = ursache->kurz;
    for (const char* text : UEBER_RUNS) pruefung.ueberspringe(text, *ursache, history_archive::LESBAR);
    return;
  }
  // The runs first: when the build identity can't be made (a damaged item list), the
  // checks on the newest run still know the archive holds some.
  d.stand = history_archive::archivstand();
  // d.alle holds plain pointers to runs that d.stand owns; the two must stay together in the
  // record.
  d.alle = history_archive::laeufe_von(*d.stand);
  std::optional<std::string> fehler;
  // Two ways to fail are kept apart: a cause found beforehand, and an exception while the build
  // identity is made. Either way d.bi stays null.
  const auto ursache = itemliste::ursache();
  if (!ursache) {
    try {
      d.bi = std::make_shared<build_identity::BuildIdentity>();
    } catch (const std::exception& e) {
      fehler = e.what();
    }
  }
  if (!d.bi) {
    // The one line that names the damaged or empty list; what needs it is skipped below and later.
    std::cout << fmt::format("  {} Durchgänge", d.alle.size()) << std::endl;
    genug_daten(pruefung, d.alle.size());
    if (ursache) pruefung.nenne(itemliste::LESBAR, *ursache);
    else pruefung.pruefe(false, itemliste::LESBAR, *fehler);
    d.ohne_items = ursache ? ursache->kurz : "Gegenstandsliste nicht lesbar";
    // The first name is left out because genug_daten has already reported it a few lines above.
    for (const char* text : std::span(UEBER_RUNS).subspan(1)) pruefung.ueberspringe(text, *d.ohne_items);
    return;
  }
  const auto gruppierung = d.bi->gruppieren(d.alle);
  const auto& gruppen = gruppierung.gruppen;
  // Items seen in fewer runs than MIN_VORKOMMEN are left out; the recount further down has to use
  // the same limit.
  const auto bilanz = d.bi->item_bilanz(d.alle, MIN_VORKOMMEN);
  std::cout << fmt::format("  {} Durchgänge, {} Gruppen, {} Einträge in der Bilanz", d.alle.size(), gruppen.size(),
                           bilanz.size())
            << std::endl;
  genug_daten(pruefung, d.alle.size());
  // Groups, their balances and both sides of the leaderboard come from runs: without any
  // there is nothing to judge.
  const std::string_view ohne_runs = "kein Durchgang im Archiv";
  // There can't be more groups than runs, as each group needs at least one run.
  pruefung.pruefe_ueber(d.alle.size(), ohne_runs, !gruppen.empty() && gruppen.size() <= d.alle.size(),
                        "Gruppen aus Durchgängen");
  if (gruppen.empty()) {
    pruefung.ueberspringe("führende Gruppe", d.alle.empty() ? ohne_runs : "keine Gruppe");
  } else {
    // Picks the leader by the same rule as fuehrende_gruppe_stimmt, so the detail names the very
    // group that is judged.
    const auto beste = std::ranges::max_element(gruppen, {}, &build_identity::BuildGruppe::siege);
    pruefung.pruefe(urteil::fuehrende_gruppe_stimmt(gruppierung, d.alle), "führende Gruppe",
           fmt::format("{}: {} Siege in {} Spielen", beste->name, beste->siege, beste->anzahl));
  }
  int verstoesse = 0;
  for (const auto& g : gruppen) {
    // Just wins and defeats count as judged runs; g.anzahl, printed below, is the size of the
    // group and may be larger.
    const int gewertet = g.siege + g.niederlagen;
    const std::string text = app_theme::zahl_darstellen(g.siege, gewertet);
    std::cout << fmt::format("    {:<12} {:>3}  {}", g.name, g.anzahl, text) << std::endl;
    // Two ways to break the rule: a figure is shown although the judged runs are below the limit
    // for hiding it, or a percentage is shown below the limit for percentages. A group that breaks
    // both counts once.
    if ((gewertet < app_theme::WERT_VERBERGEN_UNTER && !app_theme::ist_zu_wenig(text)) ||
        (gewertet < app_theme::PROZENT_AB_BEOBACHTUNGEN && enthaelt(text, "%")))
      ++verstoesse;
  }
  pruefung.pruefe_ueber(gruppen.size(), d.alle.empty() ? ohne_runs : "keine Gruppe", verstoesse == 0, "Vertrauensregel",
                        std::to_string(verstoesse));
  // An item with as many wins as defeats is counted on neither side.
  int plus = 0, minus = 0;
  for (const auto& b : bilanz) {
    plus += b.in_siegen > b.in_niederlagen;
    minus += b.in_siegen < b.in_niederlagen;
  }
  // Each side as the runs fill it, counted here apart: an item carries where it was in
  // more wins than defeats. One build played all along, won more often than not, leaves
  // the braking side empty.
  std::map<std::string, std::pair<int, int>> je_item;  // wins, defeats
  // Runs that are strictly neither won nor lost are passed over. eindeutige_slugs makes an item
  // that sits twice in one tower count once for that run.
  for (const auto* l : d.alle)
    if (l->sieg_streng() || l->niederlage_streng())
      for (const auto& slug : build_identity::eindeutige_slugs(l->turm_slugs))
        ++(l->sieg_streng() ? je_item[slug].first : je_item[slug].second);
  int plus_soll = 0, minus_soll = 0;
  // An item with 3 wins and 1 defeat raises plus_soll by one if 4 reaches the limit; 2 and 2
  // raises neither side.
  for (const auto& [slug, zahl] : je_item)
    if (zahl.first + zahl.second >= MIN_VORKOMMEN) plus_soll += zahl.first > zahl.second, minus_soll += zahl.first < zahl.second;
  // One empty side is enough to skip the line, even if the other has items; the reason names the
  // wins side first.
  if (plus_soll == 0 || minus_soll == 0)
    pruefung.ueberspringe("beide Seiten der Bestenliste", plus_soll == 0 ? "kein Gegenstand mit mehr Siegen als Niederlagen im Archiv"
                                                                          : "kein Gegenstand mit mehr Niederlagen als Siegen im Archiv");
  else
    pruefung.pruefe(plus == plus_soll && minus == minus_soll, "beide Seiten der Bestenliste",
                    fmt::format("{} getragen, {} gebremst (im Archiv {} und {})", plus, minus, plus_soll, minus_soll));
}

// Checks how a run's encounters and slot improvements are turned into readable rows: first over
// the whole archive, then on the newest run in both languages, then on made-up runs for the edge
// cases. It loads the compendium into d.codex for later steps.
void deutung_pruefen(Pruefung& pruefung, Echtdaten& d) {
  abschnitt("Begegnungen und Platz-Verbesserungen");
  // A number of two digits must be read whole: "slot12" gives 12 and not 1.
  pruefung.pruefe(platznummer("slot4") == 4 && platznummer("slot12") == 12, "Platznummer");
  // The word slot inside a name is not enough; without a number the result is empty.
  pruefung.pruefe(!platznummer("obj_slotBurn") && !platznummer(""), "keine erfundene Nummer");
  const Messer breit = [](const std::string&) { return 999; };
  pruefung.pruefe(mit_trennung("Verbrennung-Platz", breit, 90) == "Verbrennung-\nPlatz", "Trennung am Bindestrich");
  pruefung.pruefe(mit_trennung("Gletscher", breit, 90) == "Gletscher", "keine Trennung ohne Bindestrich");
  // The object is kept even when it can't be used, which is why the code below may call it without
  // a null test.
  d.codex = std::make_shared<const codex::Codex>(pfade::daten_dir(), false);
  if (!d.codex->verfuegbar()) {
    // The one line that names the file; what resolves through it is skipped below.
    const fs::path datei = pfade::daten_dir() / codex::KOMPENDIUMSDATEI;
    std::error_code ec;
    // The detail tells three causes apart: the reader's own error, a file that is there but has no
    // entries, and a missing file.
    pruefung.pruefe(false, "Kompendium lesbar",
                    !d.codex->lesefehler().empty() ? d.codex->lesefehler()
                    : fs::exists(datei, ec)        ? datei.string() + ": keine Einträge"
                                                   : datei.string() + " fehlt");
    d.ohne_kompendium = "Kompendium nicht lesbar";
  } else {
    pruefung.pruefe(true, "Kompendium lesbar", d.codex->quelle());
  }
  // A check that says something only with resolved names is skipped without them.
  const auto mit_kompendium = [&](bool ok, const std::string& text, const std::string& detail = {}) {
    pruefung.pruefe_ohne(d.ohne_kompendium, ok, text, detail);
  };
  // ... and one over the archive's runs only with runs.
  const auto ohne_runs = d.ohne_archiv.or_else([&] {
    // The reason of an unreadable archive goes first; this one is used when the archive could be
    // read but holds no runs.
    return d.alle.empty() ? std::optional<std::string>("kein Durchgang im Archiv") : std::nullopt;
  });
  const auto ueber_runs = [&](bool ok, const std::string& text, const std::string& detail = {}) {
    // The missing compendium is named before the missing runs when both apply.
    pruefung.pruefe_ohne(d.ohne_kompendium.or_else([&] { return ohne_runs; }), ok, text, detail);
  };

  int plaetze = 0, verbessert = 0, gedeutet_ = 0, none = 0, offen = 0;
  for (const auto* run : d.alle) {
    // Totals over the archive: gedeutet_ gathers resolved encounters and resolved slot
    // improvements in one number, offen the identifiers that could not be resolved.
    const auto a = durchgang_aufloesen(d.codex.get(), *run, "de");
    plaetze += static_cast<int>(a.plaetze.size());
    verbessert += a.verbesserungen;
    none += a.ausgelassen;
    offen += static_cast<int>(a.ungedeutet.size());
    for (const auto& z : a.begegnungen) gedeutet_ += z.gedeutet;
    for (const auto& p : a.plaetze) gedeutet_ += p.verbesserung && p.verbesserung->gedeutet;
  }
  std::cout << fmt::format("    {} Plätze, {} mit Verbesserung, {} gedeutet, {} none, {} ungedeutet", plaetze,
                           verbessert, gedeutet_, none, offen)
            << std::endl;
  ueber_runs(offen == 0, "ganzes Archiv gedeutet", std::to_string(offen));
  ueber_runs(gedeutet_ > 0 && verbessert > 0, "etwas zu zeigen");
  // The rest reads d.alle[0] and must not be reached with an empty list.
  if (ohne_runs) {
    pruefung.ueberspringe("Prüfungen am neuesten Durchgang", *ohne_runs);
    return;
  }
  const auto neu = durchgang_aufloesen(d.codex.get(), *d.alle[0], "de");
  if (d.ohne_kompendium)
    pruefung.ueberspringe("Option nennt ihre Begegnung", *d.ohne_kompendium);
  else if (auto it = std::ranges::find(neu.begegnungen, std::string("wahl"), &Deutungszeile::bereich);
           it != neu.begegnungen.end())
    pruefung.pruefe(!it->herkunft.empty(), "Option nennt ihre Begegnung", it->name + " / " + it->herkunft);
  else
    pruefung.ueberspringe("Option nennt ihre Begegnung", "keine Begegnungs-Option im neuesten Durchgang");
  // A chosen option shows the picture its compendium entry has; some entries have none.
  const auto bild_wie_im_kompendium = [&](const Deutungszeile& z) {
    // A row passes when nothing was chosen or when it has a picture. Otherwise the compendium is
    // asked, and the missing picture is accepted just when its entry was found and has none
    // either.
    if (!z.gewaehlt || !z.sprite.empty()) return true;
    const auto eintrag = d.codex ? d.codex->aufloesen(z.kennung) : std::nullopt;
    return z.gedeutet && eintrag && eintrag->eintrag && eintrag->eintrag->sprite.empty();
  };
  mit_kompendium(std::ranges::all_of(neu.begegnungen, bild_wie_im_kompendium), "Bilder der Begegnungen");
  // A made-up run whose sole encounter is "none": it must still give one row, marked as not
  // chosen, and must not be reported as unresolved.
  const auto nichts = durchgang_aufloesen(
      d.codex.get(), history_archive::Archivlauf::aus(Json{{"begegnungen", Json::array({"none"})}}), "de");
  pruefung.pruefe(nichts.begegnungen.size() == 1 && !nichts.begegnungen[0].gewaehlt &&
             nichts.begegnungen[0].name == t("statistik.nicht_gewaehlt") && nichts.ungedeutet.empty(),
         "\"none\" ist nicht gewählt");

  abschnitt("Kompendium und Gegenstandsnamen in beiden Sprachen");
  const auto en = durchgang_aufloesen(d.codex.get(), *d.alle[0], "en");
  int verschieden = 0;
  // Both lists come from the same run, so equal positions mean the same encounter; min guards the
  // access should the lengths differ.
  for (std::size_t i = 0; i < std::min(neu.begegnungen.size(), en.begegnungen.size()); ++i)
    verschieden += neu.begegnungen[i].name != en.begegnungen[i].name;
  mit_kompendium(verschieden > 0, "Namen wechseln", fmt::format("{} von {}", verschieden, neu.begegnungen.size()));
  pruefung.pruefe(neu.sprache == "de" && en.sprache == "en", "Deutung kennt ihre Sprache");
  const auto markiert = std::ranges::count_if(neu.begegnungen, [](const Deutungszeile& z) { return !z.sprachmarke.empty(); });
  mit_kompendium(urteil::marken_stimmen(neu), "Marken richtig gezählt", fmt::format("{} von {}", markiert, neu.fremdsprachig));
  // English is the language fallen back to, so no row resolved in English may carry a mark.
  mit_kompendium(std::ranges::none_of(en.begegnungen, [](const Deutungszeile& z) { return !z.sprachmarke.empty(); }),
                 "nichts fällt im Englischen zurück");
  std::vector<std::string> nur_englisch;
  // Collects the entries that were asked for in German but answered with English texts; the first
  // of them serves as the sample below.
  for (const auto& e : d.codex->alle(std::nullopt, "de"))
    if (e.sprache_texte == "en") nur_englisch.push_back(e.eintrag->slug);
  mit_kompendium(nur_englisch.size() >= 30, "die Lücke des Spiels gibt es", std::to_string(nur_englisch.size()));
  if (d.ohne_kompendium) {
    for (const char* text : {"Lücke im Deutschen markiert", "im Englischen nicht markiert"})
      pruefung.ueberspringe(text, *d.ohne_kompendium);
  } else if (!nur_englisch.empty()) {
    // The same identifier is resolved twice: in German it must be found and marked, in English it
    // must carry no mark.
    const auto de = gedeutet(d.codex.get(), nur_englisch[0], "begegnung", "de");
    pruefung.pruefe(de.gedeutet && de.sprachmarke == "EN", "Lücke im Deutschen markiert", nur_englisch[0]);
    pruefung.pruefe(gedeutet(d.codex.get(), nur_englisch[0], "begegnung", "en").sprachmarke.empty(),
           "im Englischen nicht markiert");
  } else {
    for (const char* text : {"Lücke im Deutschen markiert", "im Englischen nicht markiert"})
      pruefung.ueberspringe(text, "kein Eintrag ohne deutschen Text");
  }
  const auto eins = t("statistik.fuss_nur_englisch_eins", {{"marke", "EN"}});
  // The singular footnote has to name the mark and must be worded differently from the one for 3
  // rows.
  pruefung.pruefe(enthaelt(eins, "EN") && eins != t("statistik.fuss_nur_englisch", {{"anzahl", 3}, {"marke", "EN"}}),
         "Fußnote erklärt die Marke");
  if (d.ohne_items) {
    pruefung.ueberspringe("Gegenstandsnamen wechseln", *d.ohne_items);
  } else if (auto p = std::ranges::find_if(neu.plaetze, [](const Platzdeutung& p) { return !p.item_slug.empty(); });
             p != neu.plaetze.end()) {
    // d.bi is set here: without an item list the branch above was taken, and with an unreadable
    // archive the function returned earlier.
    const auto n_de = item_name(p->item_slug, "", d.bi.get(), "de"), n_en = item_name(p->item_slug, "", d.bi.get(), "en");
    pruefung.pruefe(!n_de.empty() && !n_en.empty() && n_de != n_en, "Gegenstandsnamen wechseln", n_de + " / " + n_en);
  } else {
    pruefung.ueberspringe("Gegenstandsnamen wechseln", "kein Turmplatz mit Gegenstand im neuesten Durchgang");
  }
  // With neither a known item nor a build identity, the name handed in must come back unchanged.
  pruefung.pruefe(item_name("x", "Rückfall", nullptr, "en") == "Rückfall", "Name des Spielstands als Rückfall");
  const auto fremd = durchgang_aufloesen(
      d.codex.get(),
      history_archive::Archivlauf::aus(Json{{"begegnungen", Json::array({"spr_gibtesnichtimspiel"})},
                                            {"platz_verbesserungen", Json{{"slot1", "obj_quatsch"}}}}),
      "de");
  // Both unknown identifiers must be reported, the encounter before the slot improvement; the
  // comparison depends on that order.
  mit_kompendium(fremd.ungedeutet == std::vector<std::string>{"spr_gibtesnichtimspiel", "obj_quatsch"},
                 "Kennungen außerhalb des Kompendiums gemeldet");
  mit_kompendium(!fremd.begegnungen.empty() && fremd.begegnungen[0].name == "spr_gibtesnichtimspiel", "roh gezeigt");
  // Without a compendium nothing can be resolved, so the unresolved list must hold each chosen
  // encounter and each improvement: 4 chosen encounters and 2 improvements make 6.
  const auto ohne = durchgang_aufloesen(nullptr, *d.alle[0], "de");
  pruefung.pruefe(static_cast<int>(ohne.ungedeutet.size()) ==
             static_cast<int>(std::ranges::count_if(ohne.begegnungen, [](const auto& z) { return z.gewaehlt; })) +
                 ohne.verbesserungen,
         "ohne Kompendium alles roh");
  // The items of the tower don't come from the compendium and must be there all the same.
  pruefung.pruefe(!ohne.plaetze.empty() && !ohne.plaetze[0].item_slug.empty(), "Turm auch ohne Kompendium");
}

// Writes a real report from the archive into a temporary folder and checks its size and its
// address. An unreadable or missing archive skips the lines by name, so the list of checks stays
// the same length.
void bericht_pruefen(Pruefung& pruefung, const Echtdaten& d) {
  abschnitt("Ausführlicher Bericht");
  // The report is written from the archive: one that can't be read was named above.
  if (d.ohne_archiv) {
    for (const char* text : {"Archiv vorhanden", "Bericht geschrieben", "Adresse"}) pruefung.ueberspringe(text, *d.ohne_archiv);
    return;
  }
  const fs::path quelle = report::quelle_verlauf();
  // A new user has no archive yet: the report has nothing to be written from, which is
  // no fault of the program.
  const bool da = fs::exists(quelle);
  pruefung.pruefe_ohne(da ? std::nullopt : std::optional(fmt::format("kein Archiv: {}", quelle.string())), true,
                       "Archiv vorhanden", quelle.string());
  if (!da) {
    for (const char* text : {"Bericht geschrieben", "Adresse"}) pruefung.ueberspringe(text, "kein Archiv");
    return;
  }
  // Has to live until the end of the function: the address check asks whether the file still
  // exists.
  const tempordner::Tempordner ordner("statistik-bericht");
  const auto protokoll = run_schema::laden(quelle);
  // An exception from the folder, the loading or the writing leaves the function and becomes one
  // failed check through sicher in selbsttest.
  const fs::path ziel = report::schreibe_bericht(protokoll, ordner.pfad_oder_ausnahme() / "index.html");
  const auto groesse = fs::file_size(ziel);
  std::cout << fmt::format("    {} Durchgänge, {} Bytes", protokoll.durchgaenge.size(), groesse) << std::endl;
  // The limit is in bytes while the detail shows KiB: 20480 bytes appear as 20.0 KiB.
  pruefung.pruefe(groesse > 10000, "Bericht geschrieben", fmt::format("{:.1f} KiB", groesse / 1024.0));
  // The address the view opens must lead back to the written file.
  const std::string adresse = datei_uri(ziel);
  // The report is a sample in a temporary folder that goes when the check ends: named as such.
  pruefung.pruefe(urteil::adresse_fuehrt_zu(adresse, ziel), "Adresse",
                  fmt::format("{} (Probebericht, wird am Ende der Prüfung entfernt)", adresse));
}

}  // namespace qv::view_statistik::selbsttest_teile
