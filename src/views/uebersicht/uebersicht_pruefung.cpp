// The start view's developer self-check: the figures against the real run
// archive, the display helpers in both languages, then the view in a window of
// its own driven through both languages, the loading, empty and error states,
// a deactivation and activation and its controls, every label measured, eight
// photos. One line per check; exit code 0 only when every check passed.
#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sstream>

#include "app/konsole.hpp"
#include "evaluation/build_identity.hpp"
#include "foundation/fensterlauf.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/faeden.hpp"
#include "foundation/helfer.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/pfadumschrift.hpp"
#include "foundation/katalog.hpp"
#include "foundation/katalog_pruefung.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/spielfakten.hpp"
#include "game/archiv_ursache.hpp"
#include "game/history_archive.hpp"
#include "tk/warten.hpp"
#include "views/uebersicht/uebersicht.hpp"

namespace qv::uebersicht {
namespace {

using sprache::t;
using tk::rufen;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The narrow no-break space of the number format reads as a blank here.
std::string blank(std::string text) {
  // Each hit is replaced where it stands and the search goes on from the same offset. This ends
  // because the blank put in doesn't contain the searched character, and the offset stays valid
  // although the text gets shorter.
  const std::string schmal(app_theme::SCHMALES_LEERZEICHEN);
  for (auto p = text.find(schmal); p != std::string::npos; p = text.find(schmal, p)) text.replace(p, schmal.size(), " ");
  return text;
}

using Pruefer = pruefrahmen::Pruefung;

// Switches the language for one scope and puts the earlier one back on leaving, also on an early
// return or an exception. The old code is saved in the initialiser list, before the constructor
// body sets the new one.
struct Sprachwahl {
  explicit Sprachwahl(const char* code) : vorher(sprache::aktuelle_sprache()) { sprache::sprache_setzen(code); }
  ~Sprachwahl() { sprache::sprache_setzen(vorher); }
  std::string vorher;
};

// Adds up the runs' trophies straight from the records, as a second way to the sum that
// daten_sammeln reports. A run whose field isn't a number adds nothing, so it doesn't spoil the
// sum.
double trophaeen_summe(const history_archive::Archivstand& stand) {
  double summe = 0;
  for (const auto& r : stand.laeufe)
    if (const Json& w = json_io::feld(r->satz, "trophaeen"); w.is_number()) summe += w.get<double>();
  return summe;
}

// A run whose result is neither counts as neither: the view's own rows with
// another result must make up exactly the difference of its tiles.
int andere_ergebnisse(const uebersicht_daten::Uebersichtsdaten& d) {
  // Counted from the rows and not as a remainder of the tiles; otherwise the sum check in
  // ergebnisse_gehen_auf would hold by definition. Each comparison adds 0 or 1.
  int andere = 0;
  for (const auto& r : d.durchgaenge) andere += !r.archiv->sieg_streng() && !r.archiv->niederlage_streng();
  return andere;
}

// ---------------------------------------------------------------- without a window

// The checks over the archive's figures; with an archive that can't be read they could
// not be judged: the cause is named once, and they are skipped with it.
constexpr const char* UEBER_DAS_ARCHIV[] = {
    "daten_sammeln liest das Archiv", "gleiche Zahl Durchgaenge", "gleiche Zahl Siege", "gleiche Zahl Niederlagen",
    "gleiche Trophaeensumme", "Siege plus Niederlagen plus andere Ergebnisse = Durchgaenge",
    "Vertrauensregel nennt Siege und Durchgaenge", "Prozent erst ab 20 Durchgaengen"};

// Compares the view's figures with a count made here from a second read of the same archive. The
// order matters: skip when the archive is known to be unreadable, stop when the figures aren't ok,
// and only then compare.
void zahlen_pruefen(Pruefer& p, const std::optional<pruefrahmen::Ursache>& archiv) {
  // The duration is only printed; no check depends on it, so a slow machine can't fail here.
  const auto start = Clock::now();
  const auto d = uebersicht_daten::daten_sammeln();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  std::cout << fmt::format("daten_sammeln: {} ms", ms) << std::endl;
  if (archiv) {
    // Apart from the first, these texts are written out again at the checks below. A check that is
    // renamed, added or dropped there needs the same change in the list, or the skipped names no
    // longer match the judged ones.
    for (const char* text : UEBER_DAS_ARCHIV) p.ueberspringe(text, *archiv, history_archive::LESBAR);
    return;
  }
  // pruefe hands back the outcome, so a failed read is reported once with its reason and the
  // comparisons after it don't run on figures that mean nothing.
  if (!p.pruefe(d.ok, UEBER_DAS_ARCHIV[0], d.fehler.value_or(""))) return;
  std::cout << fmt::format("  {} Durchgaenge, {} Siege, {} Niederlagen, bester Tag {} ({}), Trophaeen {} / Bestwert {}, {} bis {}",
                           d.anzahl, d.siege, d.niederlagen, d.bester_tag.dump(), d.bester_tag_zusatz,
                           d.trophaeen_gesamt.dump(), d.trophaeen_bestwert.dump(), d.erstes_datum.value_or("-"),
                           d.letztes_datum.value_or("-"))
            << std::endl;
  // At most five rows are printed, fewer when the archive holds fewer; the lines are for the
  // reader and judge nothing.
  for (std::size_t i = 0; i < std::min<std::size_t>(5, d.durchgaenge.size()); ++i) {
    const Json& r = d.durchgaenge[i].archiv->satz;
    std::cout << fmt::format("  {} | {} | Tag {} | {} | {}", app_theme::datum(json_io::feld(r, "datum")),
                             d.durchgaenge[i].build, json_io::feld(r, "tag").dump(),
                             app_theme::ergebnis_wort(d.durchgaenge[i].archiv->ergebnis_anzeige()),
                             json_io::feld(r, "trophaeen").dump())
              << std::endl;
  }
  // Declared outside the try block because the counts below need it. An exception from this second
  // read becomes a failed check instead of ending the whole self-check.
  history_archive::Stand frisch;
  try {
    frisch = history_archive::archivstand();
  } catch (const std::exception& e) {
    p.pruefe(false, "frischer Archivstand", e.what());
    return;
  }
  // Only records that are JSON objects are counted. The comma chain belongs to the if as a whole,
  // so wins and losses are counted for the same records as the total; each strict test adds 0 or
  // 1.
  int saetze = 0, siege = 0, niederlagen = 0;
  for (const auto& r : frisch->laeufe)
    if (r->satz.is_object()) ++saetze, siege += r->sieg_streng(), niederlagen += r->niederlage_streng();
  p.pruefe(d.anzahl == saetze, "gleiche Zahl Durchgaenge", fmt::format("{} / {}", d.anzahl, saetze));
  p.pruefe(d.siege == siege, "gleiche Zahl Siege", fmt::format("{} / {}", d.siege, siege));
  p.pruefe(d.niederlagen == niederlagen, "gleiche Zahl Niederlagen", fmt::format("{} / {}", d.niederlagen, niederlagen));
  // Both sums are floating point and may be added up in a different order, so a difference below
  // 1e-9 counts as equal.
  p.pruefe(std::abs(d.trophaeen_gesamt.get<double>() - trophaeen_summe(*frisch)) < 1e-9, "gleiche Trophaeensumme",
           d.trophaeen_gesamt.dump());
  // This looks at the view's own figures alone; the fresh read plays no part in it.
  p.pruefe(ergebnisse_gehen_auf(d), "Siege plus Niederlagen plus andere Ergebnisse = Durchgaenge",
           fmt::format("{} + {} + {} / {}", d.siege, d.niederlagen, andere_ergebnisse(d), d.anzahl));

  // The display text the trust rule makes of wins and runs. Its numbers may hold the narrow space,
  // so the search for the plain digits below runs on the text passed through blank().
  const std::string quote = app_theme::zahl_darstellen(d.siege, d.anzahl);
  // Below the hiding limit the rule shows the too-few text and names no number.
  if (d.anzahl < app_theme::WERT_VERBERGEN_UNTER)
    p.ueberspringe("Vertrauensregel nennt Siege und Durchgaenge", fmt::format("nur {} Durchgaenge im Archiv", d.anzahl));
  else
    p.pruefe(blank(quote).find(std::to_string(d.siege)) != std::string::npos &&
                 blank(quote).find(std::to_string(d.anzahl)) != std::string::npos,
             "Vertrauensregel nennt Siege und Durchgaenge", quote);
  // The comparison works in both directions: from the limit on the percent sign has to be there,
  // and below the limit it has to be missing.
  const bool prozent = quote.find('%') != std::string::npos;
  p.pruefe(prozent == (d.anzahl >= app_theme::PROZENT_AB_BEOBACHTUNGEN), "Prozent erst ab 20 Durchgaengen", quote);
}

// Checks the parts that need no window: shortcut texts, then the catalogue entries of this view,
// and their use in the sources.
void hilfen_pruefen(Pruefer& p) {
  struct Kuerzel {
    const char* kombination;
    const char* de;
    const char* en;
  };
  // The last case is the empty combination, which has to give a dash in both languages rather than
  // an empty text.
  for (const auto& k : {Kuerzel{"ctrl+alt+o", "Strg + Alt + O", "Ctrl + Alt + O"},
                        Kuerzel{"ctrl+shift+h", "Strg + Umschalt + H", "Ctrl + Shift + H"},
                        Kuerzel{"win+alt+p", "Windows + Alt + P", "Win + Alt + P"}, Kuerzel{"", "\u2013", "\u2013"}}) {
    for (const char* code : {"de", "en"}) {
      // Lives for one pass of the inner loop, so each case starts from the language that was set
      // before.
      Sprachwahl s(code);
      const std::string soll = std::string(code) == "de" ? k.de : k.en;
      const std::string ist = uebersicht_daten::kuerzel_text(k.kombination);
      p.pruefe(ist == soll, fmt::format("kuerzel_text({:?}) {}", k.kombination, code), ist);
    }
  }

  // One key stands for the catalogue here: its number of texts is taken as the number of
  // languages. The loops that name "de" and "en" outright rely on there being no third.
  const auto sprachen = sprache::texte("uebersicht.titel");
  p.pruefe(sprachen.size() == 2, "genau zwei Sprachen", std::to_string(sprachen.size()));
  for (const auto& [code, text] : sprache::texte("uebersicht.tastennamen")) {
    // Words are split at white space, so a key name made of two words would count twice and fail
    // the check. The four names serve the shortcut texts tested above.
    int n = 0;
    std::istringstream woerter(text);
    for (std::string w; woerter >> w;) ++n;
    p.pruefe(n == 4, "uebersicht.tastennamen nennt 4 Tasten (" + code + ")", text);
  }
  // Three kinds of gap are gathered first and reported as one line each, so a failure names all
  // the keys concerned and not just the first.
  std::vector<std::string> leer, ungenutzt, fehlend;
  for (const auto& eintrag : sprache::katalog()) {
    if (!eintrag.schluessel.starts_with("uebersicht.")) continue;
    // Trimmed before the test: a text of blanks alone counts as missing, just like a language
    // without an entry.
    const auto texte = sprache::texte(eintrag.schluessel);
    for (const char* code : {"de", "en"})
      if (!texte.contains(code) || helfer::getrimmt(texte.at(code)).empty())
        leer.push_back(std::string(eintrag.schluessel) + ":" + code);
  }
  // The sources are there only beside a source tree. Without them the two usage checks are skipped
  // by name and not counted as passed.
  if (auto quellen = sprache::quellen_in("src/views/uebersicht", true)) {
    // The module's own sources: the view, its self-check and the figures and display helpers.
    quellen->push_back(*sprache::quellbaum() / "src/app/uebersicht_daten.cpp");
    // Only this module's sources are searched, so keys of other views would turn up as unused. The
    // prefix filter on both results keeps the report to this view's keys.
    const auto ergebnis = sprache::pruefe_uebersetzungen(*quellen);
    for (const auto& s : ergebnis.ohne_nutzung)
      if (s.starts_with("uebersicht.")) ungenutzt.push_back(s);
    for (const auto& [s, orte] : ergebnis.ohne_text)
      if (s.starts_with("uebersicht.")) fehlend.push_back(s);
    p.pruefe(ungenutzt.empty(), "kein uebersicht.*-Schluessel ohne Verwendung", fmt::format("{}", fmt::join(ungenutzt, ", ")));
    p.pruefe(fehlend.empty(), "kein verwendeter Schluessel fehlt im Katalog", fmt::format("{}", fmt::join(fehlend, ", ")));
  } else {
    for (const char* was : {"kein uebersicht.*-Schluessel ohne Verwendung", "kein verwendeter Schluessel fehlt im Katalog"})
      p.ueberspringe(was, "keine Quellen neben dem Programm");
  }
  // Stands outside the branch above because it needs the catalogue alone and can be judged without
  // sources.
  p.pruefe(leer.empty(), "jeder uebersicht.*-Schluessel hat Text in beiden Sprachen", fmt::format("{}", fmt::join(leer, ", ")));
}


// Checks how fremdtext treats text whose source language is German: unchanged while the display is
// German, marked as foreign while it is English.
void markierung_pruefen(Pruefer& p) {
  const std::string text = "Quarn Zezez läuft.";
  {
    // The braces end this switch before the English one begins, so each block runs in its own
    // language and leaves none behind.
    Sprachwahl s("de");
    p.pruefe(uebersicht_daten::fremdtext(text) == text, "fremdtext bleibt auf Deutsch unveraendert");
  }
  {
    Sprachwahl s("en");
    // The marking has to be an addition at the end: the text itself stays whole at the start, and
    // something must follow it.
    const std::string en = uebersicht_daten::fremdtext(text);
    p.pruefe(en.starts_with(text) && en != text, "fremdtext markiert auf Englisch", en);
    // Still in English: without a source language there is nothing to mark, so the text has to
    // come back as it went in.
    p.pruefe(uebersicht_daten::fremdtext(text, std::nullopt) == text, "ohne Quellsprache unveraendert");
  }
  p.pruefe(uebersicht_daten::fremdtext(nullptr).empty() && uebersicht_daten::fremdtext("").empty(),
           "null und leerer Text geben den leeren Text");
}

// Runs the example table and every entry of PACK_DE through archetyp_anzeigen in both languages
// and compares with the expected names.
void buildnamen_pruefen(Pruefer& p) {
  auto faelle = uebersicht_daten::archetyp_beispiele();
  for (const auto& [en, de] : build_identity::PACK_DE) {
    build_identity::Einordnung e;
    // For a pack the German name serves as both name and archetype, and the English one goes into
    // archetype_en. The expected pair is built from the same table entry, so a new pack is covered
    // without a change here.
    e.name = e.archetype = std::string(de), e.quelle = "eigen", e.archetype_en = std::string(en);
    faelle.push_back({e, std::string(de), std::string(en)});
  }
  int gut = 0;
  for (const auto& f : faelle) {
    // Two switches live in one scope. s2 remembers "de" as its earlier language and is destroyed
    // first; then s1 puts back the language from before the pass.
    Sprachwahl s1("de");
    const std::string de = uebersicht_daten::archetyp_anzeigen(f.einordnung);
    Sprachwahl s2("en");
    const std::string en = uebersicht_daten::archetyp_anzeigen(f.einordnung);
    if (de == f.de && en == f.en)
      ++gut;
    else
      p.pruefe(false, "Buildname " + f.einordnung.name, de + " / " + en);
  }
  // Failures were reported one by one above; this line closes the count, so a run without failures
  // still shows how many names were compared.
  p.pruefe(gut == static_cast<int>(faelle.size()), "Buildnamen der Tabelle und aller Packs in beiden Sprachen",
           fmt::format("{} von {}", gut, faelle.size()));
}

// Fixes the written form of numbers, dates and durations per language, then the placeholders of
// one catalogue text.
void formate_pruefen(Pruefer& p) {
  struct Soll {
    const char* code;
    const char* zahl;
    const char* lang;
    const char* kurz;
  };
  // The same inputs for both languages: 1871 gets a blank or a comma as group separator, and
  // 2026-07-27 becomes a long form with the year and a short one without it.
  for (const auto& s : {Soll{"de", "1 871", "27.07.2026", "27.07."}, Soll{"en", "1,871", "Jul 27, 2026", "Jul 27"}}) {
    Sprachwahl w(s.code);
    // 125 seconds are 2 * 60 + 5, hence "2 min 5 s" below. That text is expected alike in both
    // languages, so it isn't part of the table.
    const std::string zahl = blank(app_theme::zahl(1871)), lang = app_theme::datum("2026-07-27"),
                      kurz = app_theme::datum("2026-07-27", false, true), dauer = blank(app_theme::dauer(125));
    p.pruefe(zahl == s.zahl && lang == s.lang && kurz == s.kurz && dauer == "2 min 5 s",
             fmt::format("Formate {}", s.code), fmt::format("{} | {} | {} | {}", zahl, lang, kurz, dauer));
  }
  for (const auto& [code, text] : sprache::texte("uebersicht.tag_zusatz")) {
    // Stays true only when all four names are found. A translation that lost one would show a text
    // without that value, with nothing else to point it out.
    bool alle = true;
    for (const char* name : {"{zeichen}", "{ergebnis}", "{build}", "{datum}"}) alle &= text.find(name) != std::string::npos;
    p.pruefe(alle, "uebersicht.tag_zusatz hat alle Platzhalter (" + code + ")", text);
  }
}

// Puts its own readers into daten_sammeln in place of the real archive, so the two rare cases can
// be tested on any machine.
void sonderfaelle_pruefen(Pruefer& p) {
  // An archive without runs is a valid result and not an error: ok stays true and the count is 0.
  const auto leer = uebersicht_daten::daten_sammeln([] { return std::make_shared<const history_archive::Archivstand>(); });
  p.pruefe(leer.ok && leer.anzahl == 0, "leeres Archiv: ok mit 0 Durchgaengen");
  // The return type has to be written out: a lambda that only throws would be deduced as void and
  // wouldn't fit the reader's type. The exception must not get out of daten_sammeln but come back
  // as ok = false with a reason.
  const auto kaputt = uebersicht_daten::daten_sammeln(
      []() -> history_archive::Stand { throw std::runtime_error("Lesefehler (Probe)"); });
  p.pruefe(!kaputt.ok && kaputt.fehler && !kaputt.fehler->empty(), "Lesefehler: nicht ok, mit Grund", kaputt.fehler.value_or(""));
}

// ---------------------------------------------------------------- the window run

struct Messung {
  // Findings of one measurement, kept apart by kind: labels without wrapping that got less width
  // than they need, and wrapping ones that need more than their wrap width.
  std::vector<std::string> zu_schmal, ueberlauf;
  int umbrechend = 0;
};

// Goes through the texts below the given widget and sorts each by whether it wraps. The result
// holds the texts themselves, so a failed check can print what didn't fit.
Messung messen(const std::string& wurzel) {
  Messung m;
  for (const auto& s : app_theme::texte(wurzel)) {
    if (helfer::getrimmt(s.text).empty()) continue;
    // 0 means no wrapping. It stays so for paths with a '#', which are not asked, and it is the
    // fallback where the widget gives no value.
    int umbruch = 0;
    if (s.pfad.find('#') == std::string::npos)
      umbruch = tk::wert_oder({s.pfad, "cget", "-wraplength"}, 0);
    // Two pixels of tolerance in both branches: with a wrap width of 300, a needed width of 302
    // passes and 303 is recorded. In the second branch a width of 1 or less is left out, as Tk
    // gives that to widgets not laid out yet.
    if (umbruch > 0) {
      ++m.umbrechend;
      if (s.noetig > umbruch + 2) m.ueberlauf.push_back(s.text);
    } else if (s.vorhanden > 1 && s.noetig > s.vorhanden + 2) {
      m.zu_schmal.push_back(s.text);
    }
  }
  return m;
}

// Serves as the map key in bedienen and for the lookup in nachher_pruefen. Both have to use this
// constant, or a click that ran would be reported as skipped.
constexpr const char* KLICK = "Klick auf die erste Zeile kommt an";
constexpr const char* OHNE_RUNS = "kein Durchgang im Archiv";

// State of the one window run. The steps started in fenster_pruefen write into it while the main
// loop runs, and nachher_pruefen reads it afterwards. The steps and callbacks hold its address, so
// it must stay in place and outlive the loop.
struct Fenstersitzung {
  Pruefer& p;
  fensterlauf::Fensterlauf& lauf;
  app_config::Konfiguration& config = app_config::konfiguration();
  std::unique_ptr<game_control::Spielsteuerung> spiel{};
  // Declared after spiel, so it is destroyed first: the view gets a plain pointer to the game
  // control through its services.
  std::unique_ptr<Uebersicht> ansicht{};
  // Filled by the callbacks in fenster_pruefen: view names in the order they were asked for, and
  // messages as "kind: text".
  std::vector<std::string> gezeigt{}, meldungen{};
  std::map<std::string, std::map<std::string, std::string>> texte{};  // language -> what -> text
  // Keyed by language, with "-leer" or "-fehler" added for those states, such as "en-leer".
  // nachher_pruefen looks for the same names.
  std::map<std::string, Messung> messungen{};
  // False until the step has run, so a step that was cut short fails its check instead of passing
  // unseen.
  bool gegenprobe = false;
  // Text of the check to its outcome. Steps that didn't run leave no entry, which is why
  // nachher_pruefen also compares the sizes.
  std::map<std::string, bool> bedienung{}, lebenslauf{};
  sprache::Hoerer titelhoerer{};
  bool titel_folgt = true;
  int durchgaenge = -1;  // in the real archive, as the first read found them
  std::optional<std::string> archiv_unlesbar{};  // why the real archive can't be read (named once)

  // The title is put together from the current language on each call, so the listener for language
  // changes only has to call this again.
  void fenstertitel() { rufen({"wm", "title", ".", fmt::format("Quarn Videzar \u2013 {}", titel())}); }

  // Copies the visible texts into the map of the current language. They are judged only after the
  // window is gone, so everything a later check needs must be picked up here.
  void texte_lesen() {
    // Set once, by the first successful read. It must happen before the probe readers go in, or
    // their empty archive would pass for the real one.
    if (durchgaenge < 0 && ansicht->daten() && ansicht->daten()->ok) durchgaenge = ansicht->daten()->anzahl;
    auto& m = texte[sprache::aktuelle_sprache()];
    auto text = [](const std::string& w) { return rufen({w, "cget", "-text"}); };
    m["titel"] = text(ansicht->kopf().titel_label());
    m["beischrift"] = text(ansicht->kopf().beischrift_label());
    m["knopf"] = ansicht->kopf().aktion()->text();
    for (std::size_t i = 0; i < ansicht->kacheln().size(); ++i) m[fmt::format("kachel{}", i)] = text(ansicht->kacheln()[i].titel_label());
    m["karte_verlauf"] = text(ansicht->karte_verlauf().titel_label());
    m["karte_zustand"] = text(ansicht->karte_zustand().titel_label());
    m["alle_ansehen"] = ansicht->karte_verlauf().nebenaktion_knopf()->text();
    m["punkt_spiel"] = text(ansicht->punkt_spiel().text_label());
    m["punkt_daten"] = text(ansicht->punkt_daten().text_label());
    // The colour is kept beside the text because datenpunkt_pruefen judges the tone of the dot as
    // well.
    m["punkt_daten_farbe"] = rufen({ansicht->punkt_daten().punkt(), "cget", "-foreground"});
    m["schalter"] = text(ansicht->schalter().text_label());
    m["erklaerung"] = text(ansicht->schalter().erklaerung_label());
    // Without a table the column keys stay absent and read as empty texts later; the checks on
    // them are then skipped if the archive has no runs or can't be read.
    if (auto* tabelle = ansicht->tabelle()) {
      for (std::size_t i = 0; i < tabelle->spalten().size(); ++i) m[fmt::format("spalte{}", i)] = tabelle->spalten()[i].titel;
      if (!tabelle->zeilen().empty()) m["build"] = tabelle->zeilen()[0].at(1).text;
    }
    // The footnote is recognised by its first word in either language. If it is missing, no entry
    // is made.
    for (const auto& s : app_theme::texte(ansicht->karte_verlauf().inhalt()))
      if (s.text.starts_with("Zeigt ") || s.text.starts_with("Showing ")) m["fussnote"] = s.text;
  }

  // The result is dropped on purpose: nachher_pruefen checks each photo by name, both in the run's
  // list and on disk.
  void foto(const std::string& name) { (void)lauf.foto(name); }

  void messen_als(const std::string& name) { messungen[name] = messen("."); }

  // Shows that messen can find a fault at all; otherwise "no label too narrow" would also pass
  // with a measurement that sees nothing.
  void gegenprobe_machen() {
    const std::string vorher = rufen({ansicht->punkt_spiel().text_label(), "cget", "-text"});
    // 300 letters are wider than the label can get, and a wrap width of 0 sends it into the branch
    // for labels without wrapping.
    rufen({ansicht->punkt_spiel().text_label(), "configure", "-text", std::string(300, 'W'), "-wraplength", 0});
    // Kept local and not put into messungen, where the deliberate fault would fail the real check
    // for this state.
    const auto m = messen(".");
    gegenprobe = std::ranges::any_of(m.zu_schmal, [](const std::string& s) { return s.starts_with("WWWW"); });
    rufen({ansicht->punkt_spiel().text_label(), "configure", "-text", vorher});
  }

  void neu_laden() {
    ansicht->aktualisieren();
  }

  // The archive is read on a worker: a step that looks at the result waits for its
  // state (a busy machine only makes that slower); the check after it fails if it never came.
  // A language switch reads anew as well: the texts of the answer are those of the language.
  std::function<bool()> zeigt(Uebersicht::Koerper art) {
    // Both conditions are needed. After a language switch the body may still be the empty state of
    // the previous read; without the second test "messen en-leer" could measure the old German
    // texts.
    return [this, art] { return ansicht->koerper() == art && !ansicht->laden_laeuft(); };
  }
  // The first read of the real archive ends in the table or, without runs, in the empty state.
  std::function<bool()> gelesen() {
    // The error state satisfies this too, so an archive that can't be read doesn't hold up the
    // step; the checks deal with it afterwards.
    return [this] { return ansicht->koerper() != Uebersicht::Koerper::laden && !ansicht->laden_laeuft(); };
  }

  // Switches the view off and on again and notes what each leaves behind. It is left active at the
  // end because bedienen works on it next.
  void lebenszyklus() {
    // The error scenario before this put in a reader that throws; it has to go before activation
    // starts a new read.
    ansicht->archiv_lesen_setzen({});
    ansicht->deaktivieren();
    lebenslauf["kein Takt nach dem Deaktivieren"] = !ansicht->takt_laeuft();
    lebenslauf["kein Hoerer nach dem Deaktivieren"] = ansicht->abmelder() == 0;
    ansicht->laeufe_erzwingen();
    // Taken directly before activation, so the check below sees that step alone. Exactly one more
    // is expected: no request fails it, and so does a doubled one.
    const int vorher = ansicht->lauf();
    ansicht->aktivieren();
    lebenslauf["Aktivieren fordert neu an"] = ansicht->lauf() == vorher + 1;
    lebenslauf["Aktivieren stellt den Takt"] = ansicht->takt_laeuft();
  }

  // Triggers the controls as a user would and records whether the effect arrives. It needs a
  // finished read, which its step waits for, because the row click depends on the table.
  void bedienen() {
    // Copies of the two button objects, taken before either is triggered, so the second doesn't
    // have to be fetched from the view after the first callback ran.
    auto alle = *ansicht->karte_verlauf().nebenaktion_knopf();
    auto einst = *ansicht->karte_zustand().nebenaktion_knopf();
    alle.ausloesen();
    einst.ausloesen();
    bedienung["Alle ansehen erreicht das Hauptfenster"] = std::ranges::find(gezeigt, "statistik") != gezeigt.end();
    bedienung["Einstellungen erreicht das Hauptfenster"] = std::ranges::find(gezeigt, "einstellungen") != gezeigt.end();
    bool zeile = false;
    if (auto* tabelle = ansicht->tabelle(); tabelle && ansicht->koerper() == Uebersicht::Koerper::tabelle) {
      const std::size_t vorher = meldungen.size();
      // The point (20, 10) lies near the top left corner of the table body, inside the first row.
      // The click counts as arrived when the view has sent a message, so the list must have grown.
      rufen({"event", "generate", tabelle->koerper(), "<ButtonRelease-1>", "-x", 20, "-y", 10});
      zeile = meldungen.size() > vorher;
    }
    // The entry is made only when the table is shown. Its absence tells nachher_pruefen to skip
    // this check and expect one entry fewer.
    if (ansicht->koerper() == Uebersicht::Koerper::tabelle) bedienung[KLICK] = zeile;
    constexpr auto aktiv = app_config::schluessel::VIDEZAR_AKTIV;
    // The start value may be on or off, so the checks compare with it and not with a fixed value.
    // Toggling twice has to end where it began.
    const bool vorher = config.lesen(aktiv);
    ansicht->schalter().umschalten();
    bedienung["Schalter aendert videzar.aktiv"] = config.lesen(aktiv) != vorher;
    ansicht->schalter().umschalten();
    bedienung["Zurueckschalten stellt den Wert her"] = config.lesen(aktiv) == vorher;
  }

  // The main text of the error state.
  std::string fehlersatz() {
    // Searches for the words the throwing probe reader puts in its exception, so the sentence is
    // found in either language. An empty result means that the reason didn't reach the display.
    for (const auto& st : app_theme::texte(ansicht->koerper_pfad()))
      if (st.text.find("Archiv belegt") != std::string::npos) return st.text;
    return {};
  }

  // The order counts: the title listener goes first so that it isn't called by the switch back to
  // German, the view is deactivated while its widgets still exist, and destroying the root window
  // comes last and ends the main loop.
  void schliessen() {
    ansicht->archiv_lesen_setzen({});
    sprache::nicht_mehr_beim_wechsel(titelhoerer);
    sprache::sprache_setzen("de");
    ansicht->deaktivieren();
    (void)tk::versuchen({"destroy", "."});
  }
};

// The data dot says what the item list of the data folder holds: its entries, none,
// or, for a list that is there but cannot be used or holds no entry, that it is
// damaged, with the user's file (the photo keeps it).
void datenpunkt_pruefen(Pruefer& p, Fenstersitzung& s) {
  // The path in the form shown to users, since the dot's text is searched for exactly that form.
  const std::string datei = pfadumschrift::fuer_nutzer(itemliste::standardpfad().string());
  const auto liste = itemliste::laden(itemliste::standardpfad());
  // Three outcomes: a list that loads but is empty counts as damaged, a missing file doesn't, and
  // any other read error does.
  const bool beschaedigt = liste ? liste->empty() : liste.error().art != itemliste::Fehlerart::fehlt;
  for (const char* code : {"de", "en"}) {
    // Needed for the expected values, not for the view: the number and the catalogue text below
    // are formed in the language whose recorded text is being compared.
    Sprachwahl w(code);
    const std::string& text = s.texte[code]["punkt_daten"];
    const auto ton = [&](const char* art) {
      return s.texte[code]["punkt_daten_farbe"] == app_theme::farbe(app_theme::Statuspunkt::tonfarbe(art));
    };
    bool ok = false;
    // With entries, the dot has to name their number as the language writes it and carry the good
    // tone. For a missing list only the text is compared; for a damaged one the file, a different
    // text and the warning tone are required.
    if (liste && !liste->empty()) ok = text.find(app_theme::zahl(liste->size())) != std::string::npos && ton("gut");
    else if (!beschaedigt) ok = text == t("uebersicht.daten_fehlen");
    else ok = text.find(datei) != std::string::npos && text != t("uebersicht.daten_fehlen") && ton("warn");
    p.pruefe(ok, fmt::format("Datenpunkt nennt den Stand der Gegenstandsliste ({})", code), text);
  }
}

// Judges what the steps gathered, after Tk has ended. It touches no widget, so every value comes
// from the session's maps or from the program's own state.
void nachher_pruefen(Pruefer& p, Fenstersitzung& s, bool hoerer_weg) {
  // operator[] makes an empty map where a language was never read. A run cut short then fails the
  // checks below instead of throwing.
  auto& de = s.texte["de"];
  auto& en = s.texte["en"];
  p.pruefe(!de.empty() && !en.empty(), "beide Sprachen gelesen");
  // The table, its footnote and the date range of the subtitle need runs: an archive
  // that can't be read has none to show (its cause was named once), nor has an empty one.
  const std::optional<std::string> ohne_runs = s.archiv_unlesbar ? s.archiv_unlesbar
                                               : s.durchgaenge == 0 ? std::optional<std::string>(OHNE_RUNS)
                                                                    : std::nullopt;
  // One expected pair per key that texte_lesen fills; a key renamed there must be renamed here
  // too.
  struct Paar {
    const char* was;
    const char* de;
    const char* en;
  };
  for (const auto& [was, soll_de, soll_en] :
       {Paar{"titel", "Übersicht", "Overview"}, Paar{"knopf", "Spiel starten", "Start game"},
        Paar{"karte_verlauf", "Letzte Durchgänge", "Recent runs"}, Paar{"alle_ansehen", "Alle ansehen →", "See all →"},
        Paar{"karte_zustand", "Zustand", "Status"}, Paar{"schalter", "Videzar", "Videzar"},
        Paar{"kachel0", "Siege", "Wins"}, Paar{"kachel1", "Weitester Tag", "Furthest day"},
        Paar{"kachel2", "Trophäen", "Trophies"}, Paar{"kachel3", "Durchgänge", "Runs"},
        Paar{"spalte0", "Datum", "Date"}, Paar{"spalte1", "Build", "Build"}, Paar{"spalte2", "Ende (Tag)", "End (day)"},
        Paar{"spalte3", "Ergebnis", "Result"}, Paar{"spalte4", "Trophäen", "Trophies"}}) {
    const std::string was_s = was;
    // Tile titles are shown in capitals, so the expected text goes through the same conversion
    // before it is compared.
    const bool kachel = was_s.starts_with("kachel");
    const std::string sd = kachel ? app_theme::versalien(soll_de) : soll_de;
    const std::string se = kachel ? app_theme::versalien(soll_en) : soll_en;
    // Only the column titles depend on runs and may be skipped. The other texts are there with an
    // empty archive as well, so they are judged every time.
    p.pruefe_ohne(was_s.starts_with("spalte") ? ohne_runs : std::nullopt, de[was_s] == sd && en[was_s] == se,
                  "Sprachwechsel: " + was_s, de[was_s] + " / " + en[was_s]);
  }
  // The blanks around the words matter: they keep a word that merely contains "to" or "bis" from
  // passing as the date range.
  p.pruefe_ohne(ohne_runs,
                de["beischrift"].find(" bis ") != std::string::npos && en["beischrift"].find(" to ") != std::string::npos,
                "Untertitel mit bis / to", de["beischrift"] + " / " + en["beischrift"]);
  p.pruefe(de["erklaerung"].find("Strg") != std::string::npos && en["erklaerung"].find("Ctrl") != std::string::npos,
           "Erklaerung mit Strg / Ctrl", de["erklaerung"] + " / " + en["erklaerung"]);
  p.pruefe_ohne(ohne_runs, !de["fussnote"].starts_with("Showing") && en["fussnote"].starts_with("Showing"),
                "nur die englische Fussnote beginnt mit Showing", en["fussnote"]);
  p.pruefe(de["punkt_spiel"] != en["punkt_spiel"], "Spielpunkt unterscheidet sich zwischen den Sprachen",
           de["punkt_spiel"] + " / " + en["punkt_spiel"]);
  datenpunkt_pruefen(p, s);

  for (const char* zustand : {"de", "en", "de-leer", "en-leer", "de-fehler", "en-fehler"}) {
    const auto it = s.messungen.find(zustand);
    // A state that was never measured fails here with its own wording and doesn't pass for lack of
    // findings.
    const bool gemessen = it != s.messungen.end();
    p.pruefe(gemessen && it->second.zu_schmal.empty(), fmt::format("{}: kein zu schmales Label", zustand),
             gemessen ? fmt::format("{}", fmt::join(it->second.zu_schmal, " | ")) : "nicht gemessen");
    // The hyphen picks out the empty and error states; for plain "de" and "en" the overflow of
    // wrapping labels is not judged.
    if (gemessen && std::string(zustand).find('-') != std::string::npos)
      p.pruefe(it->second.ueberlauf.empty(), fmt::format("{}: kein umbrechendes Label laeuft ueber", zustand),
               fmt::format("{}", fmt::join(it->second.ueberlauf, " | ")));
  }
  p.pruefe(s.gegenprobe, "Gegenprobe findet das zu schmale Label");
  // Without a wrapping label in the error state, the overflow check above would have nothing to
  // look at there and would pass for no reason.
  p.pruefe(s.messungen["de-fehler"].umbrechend > 0 && s.messungen["en-fehler"].umbrechend > 0,
           "Fehlerzustand hat umbrechenden Text in beiden Sprachen");
  p.pruefe(!de["fehlersatz"].empty() && de["fehlersatz"] != en["fehlersatz"], "Fehlersatz unterscheidet sich",
           de["fehlersatz"] + " / " + en["fehlersatz"]);
  for (const auto& [was, ok] : s.bedienung) p.pruefe(ok, was);
  for (const auto& [was, ok] : s.lebenslauf) p.pruefe(ok, was);
  // Without a run there is no row to click.
  const bool zeilen = s.bedienung.contains(KLICK);
  if (!zeilen) p.ueberspringe(KLICK, "keine Zeile: " + ohne_runs.value_or(OHNE_RUNS));
  // Guards against steps that never ran and so left no failed entry. zeilen adds 0 or 1: four
  // control entries without a row to click, five with one, and four lifecycle entries either way.
  p.pruefe(s.bedienung.size() == 4u + zeilen && s.lebenslauf.size() == 4, "alle Bedien- und Lebenslaufschritte liefen");
  std::cout << "Aufrufe ans Hauptfenster: " << fmt::format("{}", fmt::join(s.gezeigt, ", ")) << " | "
            << fmt::format("{}", fmt::join(s.meldungen, " | ")) << std::endl;

  // Workers end on their own once their result is handed back.
  const auto uebrig = fensterlauf::uebrige_faeden("quarn-", std::chrono::seconds(10));
  p.pruefe(uebrig.empty(), "kein quarn-Thread lebt mehr", fmt::format("{}", fmt::join(uebrig, ", ")));
  // schliessen sets German before it closes the window; another language here means that this step
  // didn't get that far or something switched afterwards.
  p.pruefe(sprache::aktuelle_sprache() == "de", "Sprache wieder Deutsch");
  p.pruefe(hoerer_weg, "Sprachhoerer der Ansicht mit ihr entfernt");
  // Both lists have been filling since selbstpruefung cleared them, so they also cover the checks
  // without a window.
  std::vector<std::string> luecken;
  for (const auto& [k, n] : sprache::fehlende_schluessel()) luecken.push_back(k);
  for (const auto& [k, n] : sprache::zurueckfaelle()) luecken.push_back(k);
  p.pruefe(luecken.empty(), "kein fehlender Schluessel, kein Rueckfall auf Deutsch", fmt::format("{}", fmt::join(luecken, ", ")));
  for (const char* name : {"uebersicht_de.png", "uebersicht.png", "uebersicht_en.png", "uebersicht-laden.png", "uebersicht-leer.png",
                           "uebersicht_en-leer.png", "uebersicht_en-fehler.png", "uebersicht-fehler.png"})
    // Taken in this run: a photo of an earlier run may lie there still.
    p.pruefe(std::ranges::find(s.lauf.fotos(), name) != s.lauf.fotos().end() && fs::exists(s.lauf.fotopfad(name)),
             std::string("Foto ") + name);
}

// Builds the view in its own root window with recording services, hands the scenarios to the
// runner, lets the main loop work through them and then takes everything down in a fixed order
// before judging.
void fenster_pruefen(Pruefer& p, fensterlauf::Fensterlauf& lauf, const std::optional<pruefrahmen::Ursache>& archiv) {
  // Without Tk there is nothing to gather, so the later checks are left out and this one failure
  // stands for them.
  if (auto gestartet = tk::starten(); !gestartet) {
    p.pruefe(false, "Tk startet", gestartet.error());
    return;
  }
  app_theme::thema_setzen();
  Fenstersitzung s{p, lauf};
  // Only the short reason is passed on; nachher_pruefen uses it to skip the checks that need runs.
  if (archiv) s.archiv_unlesbar = archiv->kurz;
  s.fenstertitel();
  // The view normally shares the window with the side bar. Taking off the bar's width gives it the
  // room it has in the program, which the label measurements depend on.
  const int breite = app_theme::mass("fenster_breite") - app_theme::mass("leiste_breite");
  rufen({"wm", "geometry", ".", fmt::format("{}x{}+140+40", breite, app_theme::mass("fenster_hoehe"))});
  app_theme::fenster_einrichten(".");
  // Holds a reference to the session, so schliessen has to remove it before the session goes out
  // of scope.
  s.titelhoerer = sprache::beim_wechsel([&s](const std::string&) { s.fenstertitel(); });
  s.spiel = std::make_unique<game_control::Spielsteuerung>(spielfakten::STEAM_APPID, game_control::EXE_NAME, &s.config);
  app::Dienste d;
  d.config = &s.config;
  d.spiel = s.spiel.get();
  d.inhalt = ".";
  // Stand in for the main window: the calls are only written down, no other view is opened, and
  // bedienen looks for the names and messages here.
  d.zeige_ansicht = [&s](const std::string& name) { s.gezeigt.push_back(name); };
  d.melde = [&s](const std::string& text, const std::string& art) { s.meldungen.push_back(art + ": " + text); };
  s.ansicht = std::make_unique<Uebersicht>(".", d);
  rufen({"pack", s.ansicht->rahmen(), "-fill", "both", "-expand", 1});
  s.ansicht->aktivieren();

  // Reader for the empty state: a successful read whose result holds no runs.
  auto ohne = [] { return std::make_shared<const history_archive::Archivstand>(); };
  // Reader for the error state. Its text holds the words that fehlersatz searches for, so the two
  // must be changed together.
  auto kaputt = []() -> history_archive::Stand {
    throw history_archive::ArchivGesperrt("Archiv belegt (Probe der Selbstpruefung)");
  };
  // Returns the step's function and doesn't switch at once; the language changes only when the
  // runner reaches that step.
  auto sprache_auf = [](const char* code) { return [code] { fensterlauf::sprache_wechseln(code); }; };
  using Schritt = fensterlauf::Schritt;
  // These three texts go beside the wait conditions of the steps and say in words what is being
  // waited for.
  const std::string gelesen = "das Archiv ist gelesen (Tabelle oder Leerzustand), kein Lesen laeuft";
  const std::string leer = "der Leerzustand nach dem Lesen eines Archivs ohne Durchgaenge, kein Lesen laeuft";
  const std::string fehler = "der Fehlerzustand nach dem Lesen eines Archivs, das wirft, kein Lesen laeuft";
  // Each scenario sets its language first: one cut short leaves the next one's as it was.
  lauf.starten({
      {"Deutsch und Englisch",
       {Schritt{"Texte lesen (de)", [&s] { s.texte_lesen(); }, s.gelesen(), gelesen},
        {"messen de", [&s] { s.messen_als("de"); }},
        {"Gegenprobe", [&s] { s.gegenprobe_machen(); }},
        {"Foto uebersicht_de.png", [&s] { s.foto("uebersicht_de.png"); }},
        {"Foto uebersicht.png", [&s] { s.foto("uebersicht.png"); }},
        {"Englisch", sprache_auf("en")},
        {"Texte lesen (en)", [&s] { s.texte_lesen(); }, s.gelesen(), gelesen},
        {"messen en", [&s] { s.messen_als("en"); }},
        {"Foto uebersicht_en.png", [&s] { s.foto("uebersicht_en.png"); }}}},
      {"Laden und leer",
       {{"Deutsch", sprache_auf("de")},
        {"Ladezustand", [&s] { s.ansicht->laden_zeigen(); }},
        {"Foto uebersicht-laden.png", [&s] { s.foto("uebersicht-laden.png"); }},
        {"Archiv ohne Durchgaenge", [&s, ohne] { s.ansicht->archiv_lesen_setzen(ohne); s.neu_laden(); }},
        {"Foto uebersicht-leer.png", [&s] { s.foto("uebersicht-leer.png"); }, s.zeigt(Uebersicht::Koerper::leer), leer},
        {"messen de-leer", [&s] { s.messen_als("de-leer"); }},
        {"Englisch", sprache_auf("en")},
        {"messen en-leer", [&s] { s.messen_als("en-leer"); }, s.zeigt(Uebersicht::Koerper::leer), leer},
        {"Foto uebersicht_en-leer.png", [&s] { s.foto("uebersicht_en-leer.png"); }}}},
      {"Fehler",
       {{"Englisch", sprache_auf("en")},
        {"Archiv wirft", [&s, kaputt] { s.ansicht->archiv_lesen_setzen(kaputt); s.neu_laden(); }},
        {"messen en-fehler", [&s] { s.messen_als("en-fehler"); }, s.zeigt(Uebersicht::Koerper::fehler), fehler},
        {"Foto uebersicht_en-fehler.png", [&s] { s.foto("uebersicht_en-fehler.png"); s.texte["en"]["fehlersatz"] = s.fehlersatz(); }},
        {"Deutsch", sprache_auf("de")},
        {"messen de-fehler", [&s] { s.messen_als("de-fehler"); }, s.zeigt(Uebersicht::Koerper::fehler), fehler},
        {"Foto uebersicht-fehler.png", [&s] { s.foto("uebersicht-fehler.png"); s.texte["de"]["fehlersatz"] = s.fehlersatz(); }}}},
      {"Lebenslauf und Bedienung",
       {{"Deutsch", sprache_auf("de")},
        {"Lebenszyklus", [&s] { s.lebenszyklus(); }},
        {"Bedienen", [&s] { s.bedienen(); }, s.gelesen(), gelesen},
        {.name = "Schliessen", .tun = [&s] { s.schliessen(); }, .immer = true}}},
  });
  // Runs the steps handed over above and returns once the window is closed; what follows may rely
  // on no step running any more.
  tk::hauptschleife();

  // Asked before the view is destroyed, and after schliessen has deactivated it.
  const bool hoerer_weg = !s.ansicht->sprachhoerer();
  // The view goes before the game control it points to, and both go before Tk is shut down.
  s.ansicht.reset();
  s.spiel.reset();
  tk::beenden();
  nachher_pruefen(p, s, hoerer_weg);
}

}  // namespace

// Wins and losses come from the tiles, the other results from the rows. With 6 wins, 3 losses and
// 1 other run out of 10 it adds up; a tile showing 7 wins would give 11 and fail.
bool ergebnisse_gehen_auf(const uebersicht_daten::Uebersichtsdaten& d) {
  return d.siege + d.niederlagen + andere_ergebnisse(d) == d.anzahl;
}

// Runs the checks without a window first and the window run last, so the figures are compared
// before the view and its controls are at work.
int selbstpruefung() {
  Pruefer p(pruefrahmen::UEBERSICHT);
  std::cout << "Selbstpruefung der Uebersicht" << std::endl;
  // The overlay switch is toggled and put back: on a copy, never the user's settings.
  fensterlauf::Fensterlauf lauf(p, "uebersicht");
  // When the run isn't shielded from the user's data, nothing further is started, since the later
  // steps toggle a setting.
  if (!lauf.abgeschirmt()) return p.abschluss();
  // Must come before the first check that asks for a text: nachher_pruefen reports whatever has
  // been recorded since this point.
  sprache::luecken_zuruecksetzen();
  // The user's archive, looked at before any read of the copy can set the copy aside.
  const auto archiv = history_archive::ursache(lauf.echte_daten() / history_archive::archivpfad().filename());
  zahlen_pruefen(p, archiv);
  hilfen_pruefen(p);
  markierung_pruefen(p);
  buildnamen_pruefen(p);
  formate_pruefen(p);
  sonderfaelle_pruefen(p);
  fenster_pruefen(p, lauf, archiv);
  return p.abschluss();
}

}  // namespace qv::uebersicht
