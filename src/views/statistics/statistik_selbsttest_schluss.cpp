// The closing checks of what the window run recorded.
#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "evaluation/eigene_builds.hpp"
#include "foundation/app_config.hpp"
#include "views/statistics/statistik_selbsttest_teile.hpp"

namespace qv::view_statistik::selbsttest_teile {
namespace {

bool keiner_beschnitten(Pruefung& pruefung, const std::string& text, const std::vector<app_theme::Textstelle>& treffer) {
  std::string detail;
  for (std::size_t i = 0; i < std::min<std::size_t>(6, treffer.size()); ++i)
    detail += fmt::format("\"{}\" {}>{} ", kurz(treffer[i].text, 44), treffer[i].noetig, treffer[i].vorhanden);
  pruefung.pruefe(treffer.empty(), text, treffer.empty() ? "" : fmt::format("{} abgeschnitten: {}", treffer.size(), detail));
  return treffer.empty();
}

}  // namespace

void schlusspruefungen(Pruefung& pruefung, const Aufzeichnung& a, const Ansichtslauf& lauf, const std::string& zeitraum_vorher) {
  namespace sz = szenario;
  const auto bewerte = [&](const char* szenario, bool ok, std::string_view text, std::string_view detail = {}) {
    return lauf.urteil(pruefung, szenario, ok, text, detail);
  };
  abschnitt("Fotos und Segmente");
  const std::vector<std::pair<std::string, const char*>> plan{
      {"statistik", sz::ZAHLEN},          {"statistik-durchgaenge", sz::ZAHLEN},
      {"durchgang-detail", sz::KARTE},    {"statistik-build-speichern", sz::GRUPPE},
      {"statistik-gegenstaende", sz::SPRACHEN}, {"statistik-zeitraum", sz::SPRACHEN},
      {"statistik_de", sz::SPRACHEN},     {"statistik_en", sz::SPRACHEN},
      {"statistik_en_durchgaenge", sz::SPRACHEN}, {"statistik_en_gegenstaende", sz::SPRACHEN},
      {"statistik-schmal", sz::ZUSTAENDE}, {"statistik-leer", sz::ZUSTAENDE},
      {"statistik-fehler", sz::ZUSTAENDE}, {"statistik-laden", sz::ZUSTAENDE}};
  // A photo of a scenario that was left out was never planned to be taken.
  std::vector<std::string> erwartet;
  for (const auto& [foto, szenario] : plan) {
    if (const auto it = lauf.ausgelassen().find(szenario); it != lauf.ausgelassen().end())
      pruefung.ueberspringe("Foto " + foto, it->second);
    else
      erwartet.push_back(foto);
  }
  pruefung.pruefe(a.fotos == erwartet, fmt::format("{} Fotos in Planreihenfolge", erwartet.size()),
                  fmt::format("{} Fotos", a.fotos.size()));
  bewerte(sz::SPRACHEN, a.segmente == std::vector<std::string>{"zahlen", "durchgaenge", "gegenstaende"}, "jedes Segment");
  const int de = a.bilder_.contains("de") ? a.bilder_.at("de").sichtbar : -1;
  const int en = a.bilder_.contains("en") ? a.bilder_.at("en").sichtbar : -1;
  std::cout << fmt::format("    sichtbare Beschriftungen: {}, {}, {}, {}", a.sichtbar_gegenstaende,
                           a.sichtbar_zeitraum, de, en)
            << std::endl;
  for (int n : {a.sichtbar_gegenstaende, a.sichtbar_zeitraum, de, en})
    bewerte(sz::SPRACHEN, n >= 10, "Foto zeigt Inhalt", std::to_string(n));

  abschnitt("Einzelkarte");
  bewerte(sz::KARTE, a.karte_vorher && a.karte_vorher == a.erster_run, "neuester vorgewählt");
  bewerte(sz::KARTE, a.karte_nachher && a.karte_nachher == a.ziel_run && a.ziel_run != a.erster_run, "Klick wechselt die Karte");
  bewerte(sz::KARTE, enthaelt(a.karte_titel, "Tag"), "Titel", a.karte_titel);
  bewerte(sz::KARTE, a.turm_kacheln == a.plaetze && a.plaetze == 6, "sechs Plätze", std::to_string(a.turm_kacheln));
  bewerte(sz::KARTE, a.begegnung_kacheln == a.begegnungen && a.begegnungen >= 1, "jede Begegnung");
  bewerte(sz::KARTE, a.bilder >= 6, "echte Bilder", std::to_string(a.bilder));
  bewerte(sz::KARTE, enthaelt(a.fussnote, "none"), "Fußnote erklärt none", kurz(a.fussnote, 80));
  if (lauf.echtdaten().ohne_kompendium)
    pruefung.ueberspringe("alles gedeutet", *lauf.echtdaten().ohne_kompendium);
  else
    bewerte(sz::KARTE, a.ungedeutet == 0, "alles gedeutet", std::to_string(a.ungedeutet));
  bewerte(sz::KARTE, !a.karte_titel2.empty() && a.karte_titel2 != a.karte_titel && a.turm_kacheln2 == 6, "zweiter Klick");
  bewerte(sz::KARTE, a.karte_sichtbar, "Kartenkopf im Foto");
  const std::string kartentexte =
      fmt::format("Kartentexte für {} Kacheln sind billig", std::max(0, a.plaetze) + std::max(0, a.begegnungen));
  if (const auto it = lauf.ausgelassen().find(sz::KARTE); it != lauf.ausgelassen().end()) {
    pruefung.ueberspringe(kartentexte, it->second);
    pruefung.ueberspringe("Klick ist schnell", it->second);
  } else {
    pruefung.pruefe_zeit(a.textzeit_ms < 5, kartentexte, fmt::format("{:.2f} ms", a.textzeit_ms));
    pruefung.pruefe_zeit(a.klickzeit_ms < 250, "Klick ist schnell", fmt::format("{:.1f} ms", a.klickzeit_ms));
  }

  abschnitt("Zeitraum, Kopfzeile, Meldungen, Einstellungen");
  bewerte(sz::SPRACHEN, a.runs_7 && *a.runs_7 < a.runs_alle, "Filter lädt neu",
         fmt::format("{} von {}", a.runs_7.value_or(0), a.runs_alle));
  bewerte(sz::SPRACHEN, std::ranges::any_of(a.koepfe, [](const std::string& k) { return enthaelt(k, "Kontowertung"); }),
         "Wertung im Kopf");
  const auto& meldungen = lauf.meldungen();
  const auto sichern = urteil::sichern_gemeldet(meldungen, a.meldungen_vor_sichern, a.spielstand_da);
  bewerte(sz::ZUSTAENDE, sichern.ok, "Sichern gemeldet", kurz(sichern.detail, 160));
  pruefung.pruefe(app_config::konfiguration().lesen(app_config::schluessel::STATISTIK_ZEITRAUM) == zeitraum_vorher, "Einstellung zurück");

  abschnitt("Eigenes Build aus Durchgängen");
  bewerte(sz::SIEG, a.sieg_knopf && !a.flau_knopf, "Sieg: umrandeter Knopf");
  bewerte(sz::NIEDERLAGE, !a.niederlage_sieg_knopf && a.niederlage_flau_knopf, "Niederlage: Textknopf");
  bewerte(sz::SIEG, !a.gruppe.empty(), "Gruppe bekannt", a.gruppe);
  bewerte(sz::SIEG, a.gruppe_siege >= 2 || !a.gruppe_knopf, "Gruppenknopf ab zwei Siegen");
  bewerte(sz::SIEG, !a.woraus.empty(), "Quelle genannt", a.woraus);
  bewerte(sz::NIEDERLAGE, a.panel_einer && !a.einer_name.empty(), "ein Durchgang: Name", a.einer_name);
  bewerte(sz::NIEDERLAGE, !a.einer_kern_belegt && a.einer_flex == 0, "ein Durchgang: kein Kernanspruch");
  bewerte(sz::NIEDERLAGE, enthaelt(a.einer_hinweis, "keine Statistik"), "ein Durchgang: Hinweis");
  bewerte(sz::NIEDERLAGE, a.abgebrochen, "Abbrechen schreibt nichts");
  bewerte(sz::GRUPPE, a.gruppe_siege_panel >= 2 && enthaelt(a.gruppe_knopf_text, std::to_string(a.gruppe_siege_panel)),
         "Gruppenknopf nennt die Siege", a.gruppe_knopf_text);
  bewerte(sz::GRUPPE, a.gruppe_kern_belegt && a.gruppe_kern >= 1, "Kern und Kür");
  bewerte(sz::GRUPPE, a.gruppe_quellen == a.gruppe_siege_panel, "genau diese Siege", std::to_string(a.gruppe_quellen));
  bewerte(sz::GRUPPE, enthaelt(a.gruppe_hinweis, "%"), "Schwelle genannt");
  bewerte(sz::GRUPPE, !a.gruppe_name.empty(), "Gruppenname", a.gruppe_name);
  bewerte(sz::GRUPPE, a.eingabe_sichtbar, "Eingabe im Foto");
  const auto gespeichert = a.gespeichert.empty() ? eigene_builds::EigenerBuild{} : eigene_builds::eigener_build(a.gespeichert[0]);
  bewerte(sz::GRUPPE, a.gespeichert.size() == 1 && gespeichert.name == "Frost, wie ich ihn spiele",
         "getippter Name gespeichert (ein Build)", std::to_string(a.gespeichert.size()));
  bewerte(sz::GRUPPE, !gespeichert.kern.empty(), "Kern gespeichert");
  bewerte(sz::GRUPPE, a.panel_zu, "Eingabe geschlossen");
  bewerte(sz::GRUPPE, enthaelt(a.woraus_danach, "gespeichert"), "Rückmeldung bleibt", a.woraus_danach);
  bewerte(sz::GRUPPE, a.auffrischung.neu_geladen, "Bewertung neu geladen", a.auffrischung.detail);
  bewerte(sz::GRUPPE, a.auffrischung.auswahl_bleibt, "Auswahl behält ihren Eintrag", a.auffrischung.detail);
  bewerte(sz::GRUPPE, a.engine_eigene == std::vector<std::string>{"Frost, wie ich ihn spiele"}, "Bewertung kennt das Build");
  bewerte(sz::GRUPPE, a.engine_herkunft == "eigen", "Herkunft");
  const auto erstes_eigen = std::ranges::find(a.engine_herkuenfte, "eigen");
  bewerte(sz::GRUPPE,
         !a.engine_herkuenfte.empty() && a.engine_herkuenfte.back() == "eigen" &&
             std::all_of(erstes_eigen, a.engine_herkuenfte.end(), [](const auto& h) { return h == "eigen"; }),
         "Meta-Builds zuerst");
  bewerte(sz::LEERER_NAME, a.leer_abgelehnt, "leerer Name abgelehnt");
}

// The closing checks of both languages, the clipped texts, the states and the end.
void sprachpruefungen(Pruefung& pruefung, const Aufzeichnung& a, const Ansichtslauf& lauf) {
  namespace sz = szenario;
  const auto bewerte = [&](const char* szenario, bool ok, std::string_view text, std::string_view detail = {}) {
    return lauf.urteil(pruefung, szenario, ok, text, detail);
  };
  const auto sprachen_aus = lauf.ausgelassen().find(sz::SPRACHEN);
  const bool sprachen_gelaufen = sprachen_aus == lauf.ausgelassen().end();
  abschnitt("Dasselbe Fenster in beiden Sprachen");
  if (!sprachen_gelaufen) {
    pruefung.ueberspringe("Zustandsbilder aufgenommen", sprachen_aus->second);
  } else if (a.bilder_.contains("de") && a.bilder_.contains("en")) {
    const auto& d = a.bilder_.at("de");
    const auto& e = a.bilder_.at("en");
    std::cout << "    " << d.titel << " / " << e.titel << " | " << d.beischrift << " / " << e.beischrift << std::endl;
    pruefung.pruefe(d.titel == "Statistik" && e.titel == "Statistics", "Titel");
    pruefung.pruefe(d.segmente == std::vector<std::string>{"Zahlen", "Durchgänge", "Gegenstände"} &&
               e.segmente == std::vector<std::string>{"Numbers", "Runs", "Items"},
           "Segmentleiste");
    pruefung.pruefe(d.zeitraum_text == "Alle" && e.zeitraum_text == "All" && d.zeitraum_schluessel == "alle" &&
               e.zeitraum_schluessel == "alle",
           "Zeitraum behält seinen Schlüssel");
    pruefung.pruefe(d.sichern == "Verlauf jetzt sichern" && e.sichern == "Save history now", "Sichern-Knopf");
    pruefung.pruefe(d.bericht == "Ausführlichen Bericht öffnen" && e.bericht == "Open the detailed report", "Hauptknopf");
    pruefung.pruefe(enthaelt(d.beischrift, "Kontowertung") && enthaelt(e.beischrift, "Account rating"), "Kopfzeile");
    // The synthetic archive's runs lie in the last weeks: the newest run's month in English.
    pruefung.pruefe(enthaelt(d.beischrift, ".") && std::ranges::any_of(std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, [&](int m) {
             return enthaelt(e.beischrift, beide([m] { return app_theme::monat_kurz(m); }).second);
           }),
           "Datumsformat");
    pruefung.pruefe(d.leiste == std::vector<std::string>{"Übersicht", "Statistik", "Builds", "Videzar", "Einstellungen"} &&
               e.leiste == std::vector<std::string>{"Overview", "Statistics", "Builds", "Videzar", "Settings"},
           "Seitenleiste");
    pruefung.pruefe(d.feld_schluessel == "tag" && d.feld_text == "Erreichter Tag" && e.feld_schluessel == "tag" &&
               e.feld_text == "Day reached",
           "Diagrammfeld");
    pruefung.pruefe(std::ranges::count(d.legende, '\n') == 1, "Legende zweizeilig (de)");
    pruefung.pruefe(std::ranges::count(e.legende, '\n') == 1, "Legende zweizeilig (en)");
    pruefung.pruefe(d.legende != e.legende, "Legende wechselt");
  } else {
    pruefung.pruefe(false, "Zustandsbilder aufgenommen");
  }
  bewerte(sz::ZUSTAENDE,
         a.zurueck_titel == "Statistik" &&
             a.zurueck_segmente == std::vector<std::string>{"Zahlen", "Durchgänge", "Gegenstände"} &&
             a.zurueck_zeitraum == "Alle",
         "zurück auf Deutsch");

  abschnitt("Englische Einzelkarte");
  bewerte(sz::SPRACHEN, enthaelt(a.en_karte_titel, "on day"), "Kartentitel", a.en_karte_titel);
  bewerte(sz::SPRACHEN, a.en_sprache == "en", "neu gedeutet", a.en_sprache);
  auto ohne_sperrung = [](const std::string& s) {
    std::string aus;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s.compare(i, 3, "\u2009") == 0) {
        i += 2;
        continue;
      }
      aus += s[i];
    }
    return aus;
  };
  bewerte(sz::SPRACHEN, std::ranges::any_of(a.en_kacheltexte, [&](const auto& s) { return ohne_sperrung(s).starts_with("SLOT "); }),
         "englische Kachelköpfe");
  bewerte(sz::SPRACHEN, std::ranges::none_of(a.en_kacheltexte, [&](const auto& s) { return ohne_sperrung(s).starts_with("PLATZ"); }),
         "kein deutscher Kopf");
  bewerte(sz::SPRACHEN,
         std::ranges::any_of(a.en_kacheltexte, [](const auto& s) { return enthaelt(s, "damage") || enthaelt(s, "upgrade"); }),
         "Schaden und Verbesserung");
  bewerte(sz::SPRACHEN, enthaelt(a.en_fussnote, "save file"), "Fußnote", kurz(a.en_fussnote, 150));
  bewerte(sz::SPRACHEN, a.en_knopf == "Save as your own build", "Knopf für eigene Builds", a.en_knopf);

  abschnitt("Englische Bestenliste");
  const char* koepfe[] = {"statistik.sp_gegenstand", "statistik.sp_siege", "statistik.sp_nied", "statistik.sp_delta"};
  bool alle_da = !a.en_koepfe.empty(), kein_deutscher = true;
  for (const char* k : koepfe) {
    const auto texte = sprache::texte(k);
    alle_da &= std::ranges::find(a.en_koepfe, app_theme::versalien(texte.at("en"))) != a.en_koepfe.end();
    if (texte.at("de") != texte.at("en"))
      kein_deutscher &= std::ranges::find(a.en_koepfe, app_theme::versalien(texte.at("de"))) == a.en_koepfe.end();
  }
  bewerte(sz::SPRACHEN, alle_da, "englische Köpfe");
  bewerte(sz::SPRACHEN, kein_deutscher, "kein deutscher Kopf");
  const std::string namen = fmt::format("{} englische Namen", a.en_namen.size());
  if (!sprachen_gelaufen || lauf.echtdaten().ohne_items) {
    // The damaged list was named once by the console checks.
    const std::string& grund = !sprachen_gelaufen ? sprachen_aus->second : *lauf.echtdaten().ohne_items;
    pruefung.ueberspringe(namen, grund);
    pruefung.ueberspringe("kein deutscher Name", grund);
  } else {
    try {
      const build_identity::BuildIdentity bi;
      std::set<std::string> englisch, deutsch;
      for (const auto& e : bi.items().eintraege()) {
        englisch.insert(e.name);
        if (e.name_de != e.name) deutsch.insert(e.name_de);
      }
      pruefung.pruefe(!a.en_namen.empty() && std::ranges::all_of(a.en_namen, [&](const auto& n) { return englisch.contains(n); }),
                      namen);
      pruefung.pruefe(std::ranges::none_of(a.en_namen, [&](const auto& n) { return deutsch.contains(n); }), "kein deutscher Name");
    } catch (const std::exception& e) {
      pruefung.pruefe(false, "Gegenstandsliste lesbar", e.what());
    }
  }

  abschnitt("Nichts abgeschnitten");
  if (!sprachen_gelaufen) {
    for (const char* text : {"deutsch", "englisch", "englisch, Durchgänge", "englisch, Gegenstände"})
      pruefung.ueberspringe(text, sprachen_aus->second);
  } else {
    if (a.bilder_.contains("de")) keiner_beschnitten(pruefung, "deutsch", a.bilder_.at("de").beschnitten);
    if (a.bilder_.contains("en")) keiner_beschnitten(pruefung, "englisch", a.bilder_.at("en").beschnitten);
    keiner_beschnitten(pruefung, "englisch, Durchgänge", a.en_beschnitten_runs);
    keiner_beschnitten(pruefung, "englisch, Gegenstände", a.en_beschnitten_items);
  }
  if (const auto aus = lauf.ausgelassen().find(sz::ZUSTAENDE); aus != lauf.ausgelassen().end())
    pruefung.ueberspringe("schmal (980 x 640), Zahlen und Durchgänge", aus->second);
  else
    keiner_beschnitten(pruefung, "schmal (980 x 640), Zahlen und Durchgänge", a.schmal_beschnitten);
  bewerte(sz::SPRACHEN, !a.gegenprobe.empty(), "die Messung findet Abgeschnittenes", std::to_string(a.gegenprobe.size()));

  abschnitt("Zeilenumbrüche");
  for (const char* sprache : {"de", "en"}) {
    if (!sprachen_gelaufen) {
      pruefung.ueberspringe(fmt::format("Umbrüche gezählt ({})", sprache), sprachen_aus->second);
      continue;
    }
    if (!a.bilder_.contains(sprache)) {
      pruefung.pruefe(false, fmt::format("Umbrüche gezählt ({})", sprache));
      continue;
    }
    const auto& u = a.bilder_.at(sprache).umbrueche;
    std::cout << fmt::format("    {}: {} weich, {} hart: {}", sprache, u.weich, u.hart, fmt::join(u.harte, " | ")) << std::endl;
    pruefung.pruefe(u.hart == 1, fmt::format("nur die Legende bricht von selbst um ({})", sprache), std::to_string(u.hart));
    pruefung.pruefe(u.weich >= 1, fmt::format("Erklärtexte brechen um ({})", sprache), std::to_string(u.weich));
  }

  abschnitt("Fehler und Zustände");
  std::cout << "    " << a.fehler_de << " / " << a.fehler_en << std::endl;
  bewerte(sz::ZUSTAENDE,
         enthaelt(a.fehler_de, "Eine benötigte Datei fehlt") && enthaelt(a.fehler_en, "A required file is missing"),
         "Fehlergrund neu abgeleitet");
  // The step raised the error for data/verlauf.json: the reason names that file, with
  // its folder, in either language.
  bewerte(sz::ZUSTAENDE,
         a.fehler_de.ends_with(std::string(": ") + FEHLERDATEI) && a.fehler_en.ends_with(std::string(": ") + FEHLERDATEI),
         "dieselbe Datei", a.fehler_en);
  bewerte(sz::ZUSTAENDE, a.fehler_kopf_en == "Analysis unavailable", "Kopfzeile wechselt", a.fehler_kopf_en);
  bewerte(sz::ZUSTAENDE, !a.fehler_de.empty() && a.fehler_de2 == a.fehler_de, "derselbe Satz zurück", a.fehler_de2);

  abschnitt("Ende des Laufs");
  pruefung.pruefe(a.sprache_am_ende == "de", "Sprache", a.sprache_am_ende);
  pruefung.pruefe(a.fehlende_schluessel.empty(), "keine Kataloglücke", fmt::format("{}", fmt::join(a.fehlende_schluessel, ", ")));
  pruefung.pruefe(a.hoerer_weg, "kein Sprachhörer übrig");
}

}  // namespace qv::view_statistik::selbsttest_teile
