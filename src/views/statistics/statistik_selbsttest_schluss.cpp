// The closing checks of what the window run recorded.
#include <algorithm>
#include <tuple>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "evaluation/eigene_builds.hpp"
#include "foundation/app_config.hpp"
#include "views/statistics/statistik_selbsttest_teile.hpp"

namespace qv::view_statistik::selbsttest_teile {
namespace {

// Turns a list of clipped texts into one check. The detail quotes at most six of them, each
// shortened through kurz and followed by the width it needs and the width it has, while the count
// in front is the full one: with eight hits it says 8 and quotes six. The returned bool repeats
// the verdict, and the loop in sprachpruefungen ignores it.
bool keiner_beschnitten(Pruefung& pruefung, const std::string& text, const std::vector<app_theme::Textstelle>& treffer) {
  std::string detail;
  // The explicit template argument is needed because the literal 6 is an int and size() is a
  // std::size_t, so std::min could not deduce a common type.
  for (std::size_t i = 0; i < std::min<std::size_t>(6, treffer.size()); ++i)
    detail += fmt::format("\"{}\" {}>{} ", kurz(treffer[i].text, 44), treffer[i].noetig, treffer[i].vorhanden);
  pruefung.pruefe(treffer.empty(), text, treffer.empty() ? "" : fmt::format("{} abgeschnitten: {}", treffer.size(), detail));
  return treffer.empty();
}

// Why what a step recorded of the item leaderboard can't be judged: the step was left out
// or threw, or no item carried or braked, so the lists stand empty.
std::optional<std::string> ohne_bestenliste(const Aufzeichnung& a, const Ansichtslauf& lauf, std::string_view schritt) {
  // A reason from the step itself passes through or_else untouched, and the row count is looked at
  // only when the step was seen. The order matters: the count means something only after its step
  // has run. The ternary spells out std::optional<std::string> because a string literal and
  // std::nullopt have no common type.
  return lauf.ungesehen({schritt}).or_else([&] {
    return a.bestenzeilen == 0 ? std::optional<std::string>("kein Gegenstand trägt oder bremst") : std::nullopt;
  });
}

}  // namespace

// Judges the recording after the window run and drives nothing itself: the values come from a, and
// lauf says which steps can be judged. zeitraum_vorher has to be the period setting read before
// the run touched it, because the setting stored now is compared with it.
void schlusspruefungen(Pruefung& pruefung, const Aufzeichnung& a, const Ansichtslauf& lauf, const std::string& zeitraum_vorher) {
  namespace st = schritt;
  // Ties a check to the steps whose recordings it reads. A check that reads a field filled by a
  // further step must name that step too, or it would be judged on a value nobody recorded.
  const auto bewerte = [&](std::initializer_list<std::string_view> schritte, bool ok, std::string_view text,
                           std::string_view detail = {}) { return lauf.urteil(schritte, ok, text, detail); };
  abschnitt("Fotos und Segmente");
  // The order of this table is part of the check, since the photos are compared as a sequence
  // further down. A new photo belongs at the position where the run takes it, paired with the step
  // that takes it.
  const std::vector<std::pair<std::string, const char*>> plan{
      {"statistik", st::ZAHLEN},          {"statistik-durchgaenge", st::DURCHGAENGE},
      {"durchgang-detail", st::EINZELHEITEN_FOTO}, {"statistik-build-speichern", st::EIGEN_FOTO},
      {"statistik-gegenstaende", st::GEGENSTAENDE}, {"statistik-zeitraum", st::ZEITRAUM_FOTO},
      {"statistik_de", st::DEUTSCH_FOTO}, {"statistik_en", st::ENGLISCH},
      {"statistik_en_durchgaenge", st::ENGLISCH_DURCHGAENGE}, {"statistik_en_gegenstaende", st::ENGLISCH_GEGENSTAENDE},
      {"statistik-schmal", st::SCHMAL_MESSEN},   {"statistik-leer", st::LEER},
      {"statistik-fehler", st::FEHLER},   {"statistik-laden", st::LADEN}};
  // A photo of a step that was left out or threw was never taken as planned.
  std::vector<std::string> erwartet;
  for (const auto& [foto, schritt] : plan) {
    // A skipped photo drops out of the expectation, so the comparison below still holds for the
    // rest. If one of the 14 planned steps threw, 13 names are expected, and a.fotos must hold
    // exactly these 13 in this order.
    if (const auto grund = lauf.ungesehen({schritt}))
      pruefung.ueberspringe("Foto " + foto, *grund);
    else
      erwartet.push_back(foto);
  }
  pruefung.pruefe(a.fotos == erwartet, fmt::format("{} Fotos in Planreihenfolge", erwartet.size()),
                  fmt::format("{} Fotos", a.fotos.size()));
  // Comparing whole vectors demands the order as well as the names: a segment visited twice or in
  // another order fails too.
  bewerte({st::ZAHLEN, st::DURCHGAENGE, st::GEGENSTAENDE},
          a.segmente == std::vector<std::string>{"zahlen", "durchgaenge", "gegenstaende"}, "jedes Segment");
  // The value -1 marks a language whose picture was not recorded. It avoids at() throwing on the
  // missing key and fails the threshold of 10 below, so the gap counts as a failure if the step
  // itself ran.
  const int de = a.bilder_.contains("de") ? a.bilder_.at("de").sichtbar : -1;
  const int en = a.bilder_.contains("en") ? a.bilder_.at("en").sichtbar : -1;
  std::cout << fmt::format("    sichtbare Beschriftungen: {}, {}, {}, {}", a.sichtbar_gegenstaende,
                           a.sichtbar_zeitraum, de, en)
            << std::endl;
  // A photo shows content where there is some: a leaderboard with rows, a period with runs.
  pruefung.pruefe_ohne(ohne_bestenliste(a, lauf, st::GEGENSTAENDE), a.sichtbar_gegenstaende >= 10, "Foto zeigt Inhalt",
                       std::to_string(a.sichtbar_gegenstaende));
  pruefung.pruefe_ohne(lauf.ungesehen({st::ZEITRAUM_FOTO}).or_else([&] {
    // An empty optional is not equal to 0u, so a count that was never recorded does not count as a
    // period without runs. The check is then judged instead of being skipped.
    return a.runs_7 == 0u ? std::optional<std::string>("kein Durchgang in den letzten 7 Tagen") : std::nullopt;
  }), a.sichtbar_zeitraum >= 10, "Foto zeigt Inhalt", std::to_string(a.sichtbar_zeitraum));
  for (const auto& [n, schritt] : {std::pair{de, st::DEUTSCH_FOTO}, std::pair{en, st::ENGLISCH}})
    bewerte({schritt}, n >= 10, "Foto zeigt Inhalt", std::to_string(n));

  abschnitt("Einzelkarte");
  // With one run in the period the click can only show the preselected run again.
  const auto gewechselt = [&](std::string_view schritt) {
    // The step's own reason comes first. Only for a step that was seen does it matter that the
    // clicked run is also the first one, where a click that works and one that does nothing look
    // alike.
    return lauf.ungesehen({schritt}).or_else([&] {
      return a.ziel_ist_erster ? std::optional<std::string>("nur ein Durchgang im Zeitraum") : std::nullopt;
    });
  };
  // The first operand is needed because two unset values would compare equal and pass as a
  // preselected run.
  bewerte({st::EINZELHEITEN}, a.karte_vorher && a.karte_vorher == a.erster_run, "neuester vorgewählt");
  pruefung.pruefe_ohne(gewechselt(st::EINZELHEITEN),
                       a.karte_nachher && a.karte_nachher == a.ziel_run && a.ziel_run != a.erster_run, "Klick wechselt die Karte");
  bewerte({st::EINZELHEITEN}, enthaelt(a.karte_titel, "Tag"), "Titel", a.karte_titel);
  // Both comparisons count: the tiles must match the places of the run, and there must be six of
  // them. A run with five places and five tiles fails.
  bewerte({st::EINZELHEITEN}, a.turm_kacheln == a.plaetze && a.plaetze == 6, "sechs Plätze", std::to_string(a.turm_kacheln));
  bewerte({st::EINZELHEITEN}, a.begegnung_kacheln == a.begegnungen && a.begegnungen >= 1, "jede Begegnung");
  bewerte({st::EINZELHEITEN}, a.bilder >= 6, "echte Bilder", std::to_string(a.bilder));
  // The footnote speaks of "none" where the run shown has a skipped encounter, and only there.
  bewerte({st::EINZELHEITEN}, enthaelt(a.fussnote, "none") == a.ziel_ausgelassen, "Fußnote erklärt none",
          fmt::format("{}ausgelassene Begegnung: {}", a.ziel_ausgelassen ? "" : "keine ", kurz(a.fussnote, 80)));
  if (lauf.echtdaten().ohne_kompendium)
    pruefung.ueberspringe("alles gedeutet", *lauf.echtdaten().ohne_kompendium);
  else
    bewerte({st::EINZELHEITEN}, a.ungedeutet == 0, "alles gedeutet", std::to_string(a.ungedeutet));
  pruefung.pruefe_ohne(gewechselt(st::ERSTER_DURCHGANG),
                       !a.karte_titel2.empty() && a.karte_titel2 != a.karte_titel && a.turm_kacheln2 == 6, "zweiter Klick");
  bewerte({st::EINZELHEITEN_FOTO}, a.karte_sichtbar, "Kartenkopf im Foto");
  const std::string kartentexte =
      fmt::format("Kartentexte für {} Kacheln sind billig", std::max(0, a.plaetze) + std::max(0, a.begegnungen));
  // The timing checks take no step, so the skip is decided here by hand. Both times depend on the
  // same step, and one reason serves for both.
  if (const auto grund = lauf.ungesehen({st::EINZELHEITEN})) {
    pruefung.ueberspringe(kartentexte, *grund);
    pruefung.ueberspringe("Klick ist schnell", *grund);
  } else {
    pruefung.pruefe_zeit(a.textzeit_ms < 5, kartentexte, fmt::format("{:.2f} ms", a.textzeit_ms));
    pruefung.pruefe_zeit(a.klickzeit_ms < 250, "Klick ist schnell", fmt::format("{:.1f} ms", a.klickzeit_ms));
  }

  abschnitt("Zeitraum, Kopfzeile, Meldungen, Einstellungen");
  // An archive of one week shows all of it in the 7-day period: there a reload shows nothing new.
  if (!lauf.ungesehen({st::ZEITRAUM_FOTO}) && a.runs_alle > 0 && a.runs_7_im_archiv == a.runs_alle)
    pruefung.ueberspringe("Filter lädt neu", fmt::format("alle {} Durchgänge liegen in den letzten 7 Tagen", a.runs_alle));
  else
    bewerte({st::ZEITRAUM_FOTO}, a.runs_7 && *a.runs_7 < a.runs_alle && *a.runs_7 == a.runs_7_im_archiv, "Filter lädt neu",
            fmt::format("{} von {}, im Archiv {}", a.runs_7.value_or(0), a.runs_alle, a.runs_7_im_archiv));
  // The rating stands in the caption of a period with runs, as the period filter saw it.
  bewerte({st::ZAHLEN, st::ZEITRAUM_FOTO},
          std::ranges::any_of(a.koepfe, [](const std::string& k) { return enthaelt(k, "Kontowertung"); }), "Wertung im Kopf");
  const auto& meldungen = lauf.meldungen();
  const auto sichern = urteil::sichern_gemeldet(meldungen, a.meldungen_vor_sichern, a.spielstand_da);
  bewerte({st::SICHERN}, sichern.ok, "Sichern gemeldet", kurz(sichern.detail, 160));
  // This reads the live configuration, not the recording, and is tied to no step. It is therefore
  // judged even when steps were left out, and it makes sense only after the run has put the
  // setting back.
  pruefung.pruefe(app_config::konfiguration().lesen(app_config::schluessel::STATISTIK_ZEITRAUM) == zeitraum_vorher, "Einstellung zurück");

  abschnitt("Eigenes Build aus Durchgängen");
  bewerte({st::EIGEN_SIEG}, a.sieg_knopf && !a.flau_knopf, "Sieg: umrandeter Knopf");
  bewerte({st::EIGEN_NIEDERLAGE}, !a.niederlage_sieg_knopf && a.niederlage_flau_knopf, "Niederlage: Textknopf");
  bewerte({st::EIGEN_SIEG}, !a.gruppe.empty(), "Gruppe bekannt", a.gruppe);
  // An implication: a visible group button requires at least two wins. One win with a button fails
  // and one win without it passes; from two wins on, this line passes either way.
  bewerte({st::EIGEN_SIEG}, a.gruppe_siege >= 2 || !a.gruppe_knopf, "Gruppenknopf ab zwei Siegen");
  bewerte({st::EIGEN_SIEG}, !a.woraus.empty(), "Quelle genannt", a.woraus);
  bewerte({st::EIGEN_PANEL_EINER}, a.panel_einer && !a.einer_name.empty(), "ein Durchgang: Name", a.einer_name);
  // A single run gives no evidence of what belongs to a core, so neither a filled core nor any
  // flex item may appear. The group panel below must show the opposite, a filled core.
  bewerte({st::EIGEN_PANEL_EINER}, !a.einer_kern_belegt && a.einer_flex == 0, "ein Durchgang: kein Kernanspruch");
  bewerte({st::EIGEN_PANEL_EINER}, enthaelt(a.einer_hinweis, "keine Statistik"), "ein Durchgang: Hinweis");
  bewerte({st::EIGEN_PANEL_EINER, st::EIGEN_ABBRECHEN}, a.abgebrochen, "Abbrechen schreibt nichts");
  bewerte({st::EIGEN_PANEL_GRUPPE},
          a.gruppe_siege_panel >= 2 && enthaelt(a.gruppe_knopf_text, std::to_string(a.gruppe_siege_panel)),
          "Gruppenknopf nennt die Siege", a.gruppe_knopf_text);
  bewerte({st::EIGEN_PANEL_GRUPPE}, a.gruppe_kern_belegt && a.gruppe_kern >= 1, "Kern und Kür");
  // The build must rest on as many source runs as the panel counts wins: three wins with four
  // sources would mean that a run from outside had slipped in.
  bewerte({st::EIGEN_PANEL_GRUPPE}, a.gruppe_quellen == a.gruppe_siege_panel, "genau diese Siege", std::to_string(a.gruppe_quellen));
  bewerte({st::EIGEN_PANEL_GRUPPE}, enthaelt(a.gruppe_hinweis, "%"), "Schwelle genannt");
  bewerte({st::EIGEN_PANEL_GRUPPE}, !a.gruppe_name.empty(), "Gruppenname", a.gruppe_name);
  bewerte({st::EIGEN_FOTO}, a.eingabe_sichtbar, "Eingabe im Foto");
  // The checks on the saved build need these three steps together; if one of them was not seen,
  // they share its reason. The array behind an initializer_list lives as long as this local
  // variable, so the list can be passed on repeatedly but must not outlive the function.
  const std::initializer_list<std::string_view> gespeichert{st::EIGEN_PANEL_GRUPPE, st::EIGEN_SPEICHERN, st::EIGEN_GEPRUEFT};
  // The default build stands in for an empty list, where index 0 would be undefined behaviour. The
  // check on size() below fails in that case anyway.
  const auto satz = a.gespeichert.empty() ? eigene_builds::EigenerBuild{} : a.gespeichert[0];
  bewerte(gespeichert, a.gespeichert.size() == 1 && satz.name == "Frost, wie ich ihn spiele",
          "getippter Name gespeichert (ein Build)", std::to_string(a.gespeichert.size()));
  bewerte(gespeichert, !satz.kern.empty(), "Kern gespeichert");
  bewerte(gespeichert, a.panel_zu, "Eingabe geschlossen");
  bewerte(gespeichert, enthaelt(a.woraus_danach, "gespeichert"), "Rückmeldung bleibt", a.woraus_danach);
  bewerte(gespeichert, a.auffrischung.neu_geladen, "Bewertung neu geladen", a.auffrischung.detail);
  bewerte(gespeichert, a.auffrischung.auswahl_bleibt, "Auswahl behält ihren Eintrag", a.auffrischung.detail);
  bewerte(gespeichert, a.engine_eigene == std::vector<std::string>{"Frost, wie ich ihn spiele"}, "Bewertung kennt das Build");
  bewerte(gespeichert, a.engine_herkunft == "eigen", "Herkunft");
  // Finds the first own build and demands that nothing else follows it. With two other origins and
  // then "eigen" this passes; with "eigen" in between it fails. Over an empty range all_of is
  // true, so a list without any own build is caught by the test on back(), which in turn needs the
  // test for empty before it.
  const auto erstes_eigen = std::ranges::find(a.engine_herkuenfte, "eigen");
  bewerte(gespeichert,
          !a.engine_herkuenfte.empty() && a.engine_herkuenfte.back() == "eigen" &&
              std::all_of(erstes_eigen, a.engine_herkuenfte.end(), [](const auto& h) { return h == "eigen"; }),
          "Meta-Builds zuerst");
  bewerte({st::EIGEN_LEER_NAME}, a.leer_abgelehnt, "leerer Name abgelehnt");
}

// The closing checks of both languages, the clipped texts, the states and the end.
void sprachpruefungen(Pruefung& pruefung, const Aufzeichnung& a, const Ansichtslauf& lauf) {
  namespace st = schritt;
  // The same tie between checks and steps as in schlusspruefungen, needed again because the lambda
  // captures this function's lauf.
  const auto bewerte = [&](std::initializer_list<std::string_view> schritte, bool ok, std::string_view text,
                           std::string_view detail = {}) { return lauf.urteil(schritte, ok, text, detail); };
  abschnitt("Dasselbe Fenster in beiden Sprachen");
  // Three outcomes are kept apart: a step not seen skips the whole block, two recorded pictures
  // are compared, and steps that ran without leaving both pictures end in the failing check of the
  // last branch. Both steps are needed because the checks set one language against the other.
  if (const auto grund = lauf.ungesehen({st::DEUTSCH_FOTO, st::ENGLISCH})) {
    pruefung.ueberspringe("Zustandsbilder aufgenommen", *grund);
  } else if (a.bilder_.contains("de") && a.bilder_.contains("en")) {
    const auto& d = a.bilder_.at("de");
    const auto& e = a.bilder_.at("en");
    std::cout << "    " << d.titel << " / " << e.titel << " | " << d.beischrift << " / " << e.beischrift << std::endl;
    pruefung.pruefe(d.titel == "Statistik" && e.titel == "Statistics", "Titel");
    pruefung.pruefe(d.segmente == std::vector<std::string>{"Zahlen", "Durchgänge", "Gegenstände"} &&
               e.segmente == std::vector<std::string>{"Numbers", "Runs", "Items"},
           "Segmentleiste");
    // The label changes with the language while the key stays "alle". This shows that the
    // selection survives a language change by its key and not by its text.
    pruefung.pruefe(d.zeitraum_text == "Alle" && e.zeitraum_text == "All" && d.zeitraum_schluessel == "alle" &&
               e.zeitraum_schluessel == "alle",
           "Zeitraum behält seinen Schlüssel");
    pruefung.pruefe(d.sichern == "Verlauf jetzt sichern" && e.sichern == "Save history now", "Sichern-Knopf");
    pruefung.pruefe(d.bericht == "Ausführlichen Bericht öffnen" && e.bericht == "Open the detailed report", "Hauptknopf");
    pruefung.pruefe(enthaelt(d.beischrift, "Kontowertung") && enthaelt(e.beischrift, "Account rating"), "Kopfzeile");
    // The synthetic archive's runs lie in the last weeks: the newest run's month in English.
    pruefung.pruefe(enthaelt(d.beischrift, ".") && std::ranges::any_of(std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, [&](int m) {
             // The month of the newest run is not known here, so the twelve short names are tried
             // in turn. beide yields a pair, and its second half is what gets matched against the
             // English caption.
             return enthaelt(e.beischrift, beide([m] { return app_theme::monat_kurz(m); }).second);
           }),
           "Datumsformat");
    pruefung.pruefe(d.leiste == std::vector<std::string>{"Übersicht", "Statistik", "Builds", "Videzar", "Einstellungen"} &&
               e.leiste == std::vector<std::string>{"Overview", "Statistics", "Builds", "Videzar", "Settings"},
           "Seitenleiste");
    pruefung.pruefe(d.feld_schluessel == "tag" && d.feld_text == "Erreichter Tag" && e.feld_schluessel == "tag" &&
               e.feld_text == "Day reached",
           "Diagrammfeld");
    // One line feed means two lines. The count is exact, so a translation that loses the break or
    // adds a second one fails.
    pruefung.pruefe(std::ranges::count(d.legende, '\n') == 1, "Legende zweizeilig (de)");
    pruefung.pruefe(std::ranges::count(e.legende, '\n') == 1, "Legende zweizeilig (en)");
    pruefung.pruefe(d.legende != e.legende, "Legende wechselt");
  } else {
    pruefung.pruefe(false, "Zustandsbilder aufgenommen");
  }
  bewerte({st::DEUTSCH_ZURUECK},
         a.zurueck_titel == "Statistik" &&
             a.zurueck_segmente == std::vector<std::string>{"Zahlen", "Durchgänge", "Gegenstände"} &&
             a.zurueck_zeitraum == "Alle",
         "zurück auf Deutsch");

  abschnitt("Englische Einzelkarte");
  const std::initializer_list<std::string_view> karte{st::ENGLISCH_DURCHGAENGE};
  bewerte(karte, enthaelt(a.en_karte_titel, "on day"), "Kartentitel", a.en_karte_titel);
  bewerte(karte, a.en_sprache == "en", "neu gedeutet", a.en_sprache);
  // Removes the thin spaces that letterspace the tile heads, so that the prefixes can be compared
  // as plain words. Ordinary spaces stay, which is why the check below can look for "SLOT " with
  // its trailing space.
  auto ohne_sperrung = [](const std::string& s) {
    std::string aus;
    for (std::size_t i = 0; i < s.size(); ++i) {
      // U+2009 takes three bytes in UTF-8, hence the length 3. Near the end compare sees a shorter
      // piece, which is unequal, so nothing is read past the string.
      if (s.compare(i, 3, "\u2009") == 0) {
        // Two bytes here and one from the loop's own increment skip the whole character. A letter,
        // a thin space and a letter, five bytes, become two.
        i += 2;
        continue;
      }
      aus += s[i];
    }
    return aus;
  };
  bewerte(karte, std::ranges::any_of(a.en_kacheltexte, [&](const auto& s) { return ohne_sperrung(s).starts_with("SLOT "); }),
          "englische Kachelköpfe");
  // No German head among no heads at all says nothing: the check before failed on it.
  pruefung.pruefe_ohne(lauf.ungesehen(karte).or_else([&] {
    return a.en_kacheltexte.empty() ? std::optional<std::string>("keine Kacheltexte gesammelt") : std::nullopt;
  }), std::ranges::none_of(a.en_kacheltexte, [&](const auto& s) { return ohne_sperrung(s).starts_with("PLATZ"); }),
                       "kein deutscher Kopf");
  bewerte(karte,
          std::ranges::any_of(a.en_kacheltexte, [](const auto& s) { return enthaelt(s, "damage") || enthaelt(s, "upgrade"); }),
          "Schaden und Verbesserung");
  bewerte(karte, enthaelt(a.en_fussnote, "save file"), "Fußnote", kurz(a.en_fussnote, 150));
  bewerte(karte, a.en_knopf == "Save as your own build", "Knopf für eigene Builds", a.en_knopf);

  abschnitt("Englische Bestenliste");
  const char* koepfe[] = {"statistik.sp_gegenstand", "statistik.sp_siege", "statistik.sp_nied", "statistik.sp_delta"};
  // The two flags start differently: without collected heads alle_da is false from the outset,
  // while kein_deutscher would stay true, and for that reason the second check below is skipped on
  // an empty list.
  bool alle_da = !a.en_koepfe.empty(), kein_deutscher = true;
  for (const char* k : koepfe) {
    const auto texte = sprache::texte(k);
    // The collected heads are compared in capitals, so the catalogue text has to go through
    // versalien first.
    alle_da &= std::ranges::find(a.en_koepfe, app_theme::versalien(texte.at("en"))) != a.en_koepfe.end();
    // Where both languages use the same word, finding it proves nothing about German text, and the
    // English head would be counted as a German one.
    if (texte.at("de") != texte.at("en"))
      kein_deutscher &= std::ranges::find(a.en_koepfe, app_theme::versalien(texte.at("de"))) == a.en_koepfe.end();
  }
  // Heads and names stand only over rows.
  const auto liste = ohne_bestenliste(a, lauf, st::ENGLISCH_GEGENSTAENDE);
  pruefung.pruefe_ohne(liste, alle_da, "englische Köpfe");
  pruefung.pruefe_ohne(liste.or_else([&] {
    return a.en_koepfe.empty() ? std::optional<std::string>("keine Köpfe gesammelt") : std::nullopt;
  }), kein_deutscher, "kein deutscher Kopf");
  const std::string namen = fmt::format("{} englische Namen", a.en_namen.size());
  // The damaged list was named once by the console checks.
  if (const auto grund = liste.or_else([&] { return lauf.echtdaten().ohne_items; })) {
    pruefung.ueberspringe(namen, *grund);
    pruefung.ueberspringe("kein deutscher Name", *grund);
  } else {
    // Loading the item list may throw. The catch turns that into one failed check, so the sections
    // after it are still judged.
    try {
      const build_identity::BuildIdentity bi;
      std::set<std::string> englisch, deutsch;
      for (const auto& e : bi.items().eintraege()) {
        englisch.insert(e.name);
        // Items with the same name in both languages stay out of the German set; otherwise their
        // correct English name would be reported as German.
        if (e.name_de != e.name) deutsch.insert(e.name_de);
      }
      // all_of is true for an empty list, so the test for collected names has to stand beside it.
      pruefung.pruefe(!a.en_namen.empty() && std::ranges::all_of(a.en_namen, [&](const auto& n) { return englisch.contains(n); }),
                      namen);
      pruefung.pruefe_ueber(a.en_namen.size(), "keine Namen gesammelt",
                            std::ranges::none_of(a.en_namen, [&](const auto& n) { return deutsch.contains(n); }),
                            "kein deutscher Name");
    } catch (const std::exception& e) {
      pruefung.pruefe(false, "Gegenstandsliste lesbar", e.what());
    }
  }

  abschnitt("Nichts abgeschnitten");
  const std::vector<app_theme::Textstelle> keine;
  // Returns a reference and not a copy, because the table below stores addresses. That works since
  // both branches are lvalues of the same const type, and keine is declared outside the lambda so
  // that it lives as long as those pointers.
  const auto bild = [&](const char* sprache) -> const auto& {
    return a.bilder_.contains(sprache) ? a.bilder_.at(sprache).beschnitten : keine;
  };
  for (const auto& [text, schritt, treffer] :
       {std::tuple{"deutsch", st::DEUTSCH_FOTO, &bild("de")}, std::tuple{"englisch", st::ENGLISCH, &bild("en")},
        std::tuple{"englisch, Durchgänge", st::ENGLISCH_DURCHGAENGE, &a.en_beschnitten_runs},
        std::tuple{"englisch, Gegenstände", st::ENGLISCH_GEGENSTAENDE, &a.en_beschnitten_items},
        std::tuple{"schmal (980 x 640), Zahlen und Durchgänge", st::SCHMAL_MESSEN, &a.schmal_beschnitten}}) {
    if (const auto grund = lauf.ungesehen({schritt})) pruefung.ueberspringe(text, *grund);
    else keiner_beschnitten(pruefung, text, *treffer);
  }
  // The reverse of the checks above: here the list must not be empty. Without it, a measurement
  // that never finds anything would make the empty lists look like a good result.
  bewerte({st::GEGENPROBE}, !a.gegenprobe.empty(), "die Messung findet Abgeschnittenes", std::to_string(a.gegenprobe.size()));

  abschnitt("Zeilenumbrüche");
  for (const auto& [sprache, schritt] : {std::pair{"de", st::DEUTSCH_FOTO}, std::pair{"en", st::ENGLISCH}}) {
    if (const auto grund = lauf.ungesehen({schritt})) {
      pruefung.ueberspringe(fmt::format("Umbrüche gezählt ({})", sprache), *grund);
      continue;
    }
    // The step ran but left no picture, which is a failure and not a skip. The continue keeps at()
    // from throwing and lets the other language still be judged.
    if (!a.bilder_.contains(sprache)) {
      pruefung.pruefe(false, fmt::format("Umbrüche gezählt ({})", sprache));
      continue;
    }
    const auto& u = a.bilder_.at(sprache).umbrueche;
    std::cout << fmt::format("    {}: {} weich, {} hart: {}", sprache, u.weich, u.hart, fmt::join(u.harte, " | ")) << std::endl;
    // The one hard break allowed is the legend's, matching the single line feed checked in both
    // languages above.
    pruefung.pruefe(u.hart == 1, fmt::format("nur die Legende bricht von selbst um ({})", sprache), std::to_string(u.hart));
    pruefung.pruefe(u.weich >= 1, fmt::format("Erklärtexte brechen um ({})", sprache), std::to_string(u.weich));
  }

  abschnitt("Fehler und Zustände");
  std::cout << "    " << a.fehler_de << " / " << a.fehler_en << std::endl;
  const std::initializer_list<std::string_view> fehler{st::FEHLER, st::FEHLER_ENGLISCH};
  bewerte(fehler,
         enthaelt(a.fehler_de, "Eine benötigte Datei fehlt") && enthaelt(a.fehler_en, "A required file is missing"),
         "Fehlergrund neu abgeleitet");
  // The step raised the error for data/verlauf.json: the reason names that file, with
  // its folder, in either language.
  bewerte(fehler,
         a.fehler_de.ends_with(std::string(": ") + FEHLERDATEI) && a.fehler_en.ends_with(std::string(": ") + FEHLERDATEI),
         "dieselbe Datei", a.fehler_en);
  bewerte(fehler, a.fehler_kopf_en == "Analysis unavailable", "Kopfzeile wechselt", a.fehler_kopf_en);
  // The sentence is read again after the switch to English and back. The test for empty matters
  // because two empty texts would also be equal.
  bewerte(fehler, !a.fehler_de.empty() && a.fehler_de2 == a.fehler_de, "derselbe Satz zurück", a.fehler_de2);

  abschnitt("Ende des Laufs");
  // The closing checks name no step, so they are judged whatever was left out: German must be
  // active again, no catalogue key may have been missed, and the language listener must be gone.
  pruefung.pruefe(a.sprache_am_ende == "de", "Sprache", a.sprache_am_ende);
  pruefung.pruefe(a.fehlende_schluessel.empty(), "keine Kataloglücke", fmt::format("{}", fmt::join(a.fehlende_schluessel, ", ")));
  pruefung.pruefe(a.hoerer_weg, "kein Sprachhörer übrig");
}

}  // namespace qv::view_statistik::selbsttest_teile
