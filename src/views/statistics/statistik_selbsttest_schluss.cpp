// The closing checks of what the window run recorded.
#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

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
  abschnitt("Fotos und Segmente");
  const std::vector<std::string> plan{"statistik",         "statistik-durchgaenge",   "durchgang-detail",
                                     "statistik-build-speichern", "statistik-gegenstaende", "statistik-zeitraum",
                                     "statistik_de",      "statistik_en",            "statistik_en_durchgaenge",
                                     "statistik_en_gegenstaende", "statistik-schmal",   "statistik-leer",
                                     "statistik-fehler",  "statistik-laden"};
  pruefung.pruefe(a.fotos == plan, "14 Fotos in Planreihenfolge", fmt::format("{} Fotos", a.fotos.size()));
  pruefung.pruefe(a.segmente == std::vector<std::string>{"zahlen", "durchgaenge", "gegenstaende"}, "jedes Segment");
  const int de = a.bilder_.contains("de") ? a.bilder_.at("de").sichtbar : -1;
  const int en = a.bilder_.contains("en") ? a.bilder_.at("en").sichtbar : -1;
  std::cout << fmt::format("    sichtbare Beschriftungen: {}, {}, {}, {}", a.sichtbar_gegenstaende,
                           a.sichtbar_zeitraum, de, en)
            << std::endl;
  for (int n : {a.sichtbar_gegenstaende, a.sichtbar_zeitraum, de, en})
    pruefung.pruefe(n >= 10, "Foto zeigt Inhalt", std::to_string(n));

  abschnitt("Einzelkarte");
  pruefung.pruefe(a.karte_vorher && a.karte_vorher == a.erster_run, "neuester vorgewählt");
  pruefung.pruefe(a.karte_nachher && a.karte_nachher == a.ziel_run && a.ziel_run != a.erster_run, "Klick wechselt die Karte");
  pruefung.pruefe(enthaelt(a.karte_titel, "Tag"), "Titel", a.karte_titel);
  pruefung.pruefe(a.turm_kacheln == a.plaetze && a.plaetze == 6, "sechs Plätze", std::to_string(a.turm_kacheln));
  pruefung.pruefe(a.begegnung_kacheln == a.begegnungen && a.begegnungen >= 1, "jede Begegnung");
  pruefung.pruefe(a.bilder >= 6, "echte Bilder", std::to_string(a.bilder));
  pruefung.pruefe(enthaelt(a.fussnote, "none"), "Fußnote erklärt none", kurz(a.fussnote, 80));
  pruefung.pruefe(a.ungedeutet == 0, "alles gedeutet", std::to_string(a.ungedeutet));
  pruefung.pruefe(!a.karte_titel2.empty() && a.karte_titel2 != a.karte_titel && a.turm_kacheln2 == 6, "zweiter Klick");
  pruefung.pruefe(a.karte_sichtbar, "Kartenkopf im Foto");
  pruefung.pruefe_zeit(a.textzeit_ms < 5, fmt::format("Kartentexte für {} Kacheln sind billig", std::max(0, a.plaetze) + std::max(0, a.begegnungen)),
              fmt::format("{:.2f} ms", a.textzeit_ms));
  pruefung.pruefe_zeit(a.klickzeit_ms < 250, "Klick ist schnell", fmt::format("{:.1f} ms", a.klickzeit_ms));

  abschnitt("Zeitraum, Kopfzeile, Meldungen, Einstellungen");
  pruefung.pruefe(a.runs_7 && *a.runs_7 < a.runs_alle, "Filter lädt neu",
         fmt::format("{} von {}", a.runs_7.value_or(0), a.runs_alle));
  pruefung.pruefe(std::ranges::any_of(a.koepfe, [](const std::string& k) { return enthaelt(k, "Kontowertung"); }),
         "Wertung im Kopf");
  const auto& meldungen = lauf.meldungen();
  const auto sichern = urteil::sichern_gemeldet(meldungen, a.meldungen_vor_sichern, a.spielstand_da);
  pruefung.pruefe(sichern.ok, "Sichern gemeldet", kurz(sichern.detail, 160));
  pruefung.pruefe(app_config::konfiguration().get("statistik.zeitraum", "alle") == zeitraum_vorher, "Einstellung zurück");

  abschnitt("Eigenes Build aus Durchgängen");
  pruefung.pruefe(a.sieg_knopf && !a.flau_knopf, "Sieg: umrandeter Knopf");
  pruefung.pruefe(!a.niederlage_sieg_knopf && a.niederlage_flau_knopf, "Niederlage: Textknopf");
  pruefung.pruefe(!a.gruppe.empty(), "Gruppe bekannt", a.gruppe);
  pruefung.pruefe(a.gruppe_siege >= 2 || !a.gruppe_knopf, "Gruppenknopf ab zwei Siegen");
  pruefung.pruefe(!a.woraus.empty(), "Quelle genannt", a.woraus);
  pruefung.pruefe(a.panel_einer && !a.einer_name.empty(), "ein Durchgang: Name", a.einer_name);
  pruefung.pruefe(!a.einer_kern_belegt && a.einer_flex == 0, "ein Durchgang: kein Kernanspruch");
  pruefung.pruefe(enthaelt(a.einer_hinweis, "keine Statistik"), "ein Durchgang: Hinweis");
  pruefung.pruefe(a.abgebrochen, "Abbrechen schreibt nichts");
  pruefung.pruefe(a.gruppe_siege_panel >= 2 && enthaelt(a.gruppe_knopf_text, std::to_string(a.gruppe_siege_panel)),
         "Gruppenknopf nennt die Siege", a.gruppe_knopf_text);
  pruefung.pruefe(a.gruppe_kern_belegt && a.gruppe_kern >= 1, "Kern und Kür");
  pruefung.pruefe(a.gruppe_quellen == a.gruppe_siege_panel, "genau diese Siege", std::to_string(a.gruppe_quellen));
  pruefung.pruefe(enthaelt(a.gruppe_hinweis, "%"), "Schwelle genannt");
  pruefung.pruefe(!a.gruppe_name.empty(), "Gruppenname", a.gruppe_name);
  pruefung.pruefe(a.eingabe_sichtbar, "Eingabe im Foto");
  pruefung.pruefe(a.gespeichert.size() == 1 && a.gespeichert[0].value("name", "") == "Frost, wie ich ihn spiele",
         "getippter Name gespeichert (ein Build)", std::to_string(a.gespeichert.size()));
  pruefung.pruefe(!a.gespeichert.empty() && !a.gespeichert[0].value("core", Json::array()).empty(), "Kern gespeichert");
  pruefung.pruefe(a.panel_zu, "Eingabe geschlossen");
  pruefung.pruefe(enthaelt(a.woraus_danach, "gespeichert"), "Rückmeldung bleibt", a.woraus_danach);
  pruefung.pruefe(a.auffrischung.neu_geladen, "Bewertung neu geladen", a.auffrischung.detail);
  pruefung.pruefe(a.auffrischung.auswahl_bleibt, "Auswahl behält ihren Eintrag", a.auffrischung.detail);
  pruefung.pruefe(a.engine_eigene == std::vector<std::string>{"Frost, wie ich ihn spiele"}, "Bewertung kennt das Build");
  pruefung.pruefe(a.engine_herkunft == "eigen", "Herkunft");
  const auto erstes_eigen = std::ranges::find(a.engine_herkuenfte, "eigen");
  pruefung.pruefe(!a.engine_herkuenfte.empty() && a.engine_herkuenfte.back() == "eigen" &&
             std::all_of(erstes_eigen, a.engine_herkuenfte.end(), [](const auto& h) { return h == "eigen"; }),
         "Meta-Builds zuerst");
  pruefung.pruefe(a.leer_abgelehnt, "leerer Name abgelehnt");
}

// The closing checks of both languages, the clipped texts, the states and the end.
void sprachpruefungen(Pruefung& pruefung, const Aufzeichnung& a) {
  abschnitt("Dasselbe Fenster in beiden Sprachen");
  if (a.bilder_.contains("de") && a.bilder_.contains("en")) {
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
  pruefung.pruefe(a.zurueck_titel == "Statistik" &&
             a.zurueck_segmente == std::vector<std::string>{"Zahlen", "Durchgänge", "Gegenstände"} &&
             a.zurueck_zeitraum == "Alle",
         "zurück auf Deutsch");

  abschnitt("Englische Einzelkarte");
  pruefung.pruefe(enthaelt(a.en_karte_titel, "on day"), "Kartentitel", a.en_karte_titel);
  pruefung.pruefe(a.en_sprache == "en", "neu gedeutet", a.en_sprache);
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
  pruefung.pruefe(std::ranges::any_of(a.en_kacheltexte, [&](const auto& s) { return ohne_sperrung(s).starts_with("SLOT "); }),
         "englische Kachelköpfe");
  pruefung.pruefe(std::ranges::none_of(a.en_kacheltexte, [&](const auto& s) { return ohne_sperrung(s).starts_with("PLATZ"); }),
         "kein deutscher Kopf");
  pruefung.pruefe(std::ranges::any_of(a.en_kacheltexte,
                             [](const auto& s) { return enthaelt(s, "damage") || enthaelt(s, "upgrade"); }),
         "Schaden und Verbesserung");
  pruefung.pruefe(enthaelt(a.en_fussnote, "save file"), "Fußnote", kurz(a.en_fussnote, 150));
  pruefung.pruefe(a.en_knopf == "Save as your own build", "Knopf für eigene Builds", a.en_knopf);

  abschnitt("Englische Bestenliste");
  const char* koepfe[] = {"statistik.sp_gegenstand", "statistik.sp_siege", "statistik.sp_nied", "statistik.sp_delta"};
  bool alle_da = !a.en_koepfe.empty(), kein_deutscher = true;
  for (const char* k : koepfe) {
    const auto texte = sprache::texte(k);
    alle_da &= std::ranges::find(a.en_koepfe, app_theme::versalien(texte.at("en"))) != a.en_koepfe.end();
    if (texte.at("de") != texte.at("en"))
      kein_deutscher &= std::ranges::find(a.en_koepfe, app_theme::versalien(texte.at("de"))) == a.en_koepfe.end();
  }
  pruefung.pruefe(alle_da, "englische Köpfe");
  pruefung.pruefe(kein_deutscher, "kein deutscher Kopf");
  try {
    const build_identity::BuildIdentity bi;
    std::set<std::string> englisch, deutsch;
    for (const auto& e : bi.items().eintraege()) {
      englisch.insert(e.name);
      if (e.name_de != e.name) deutsch.insert(e.name_de);
    }
    pruefung.pruefe(!a.en_namen.empty() && std::ranges::all_of(a.en_namen, [&](const auto& n) { return englisch.contains(n); }),
           fmt::format("{} englische Namen", a.en_namen.size()));
    pruefung.pruefe(std::ranges::none_of(a.en_namen, [&](const auto& n) { return deutsch.contains(n); }), "kein deutscher Name");
  } catch (const std::exception& e) {
    pruefung.pruefe(false, "Gegenstandsliste lesbar", e.what());
  }

  abschnitt("Nichts abgeschnitten");
  if (a.bilder_.contains("de")) keiner_beschnitten(pruefung, "deutsch", a.bilder_.at("de").beschnitten);
  if (a.bilder_.contains("en")) keiner_beschnitten(pruefung, "englisch", a.bilder_.at("en").beschnitten);
  keiner_beschnitten(pruefung, "englisch, Durchgänge", a.en_beschnitten_runs);
  keiner_beschnitten(pruefung, "englisch, Gegenstände", a.en_beschnitten_items);
  keiner_beschnitten(pruefung, "schmal (980 x 640), Zahlen und Durchgänge", a.schmal_beschnitten);
  pruefung.pruefe(!a.gegenprobe.empty(), "die Messung findet Abgeschnittenes", std::to_string(a.gegenprobe.size()));

  abschnitt("Zeilenumbrüche");
  for (const char* sprache : {"de", "en"}) {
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
  pruefung.pruefe(enthaelt(a.fehler_de, "Eine benötigte Datei fehlt") && enthaelt(a.fehler_en, "A required file is missing"),
         "Fehlergrund neu abgeleitet");
  // The step raised the error for data/verlauf.json: the reason names that file, with
  // its folder, in either language.
  pruefung.pruefe(a.fehler_de.ends_with(std::string(": ") + FEHLERDATEI) && a.fehler_en.ends_with(std::string(": ") + FEHLERDATEI),
         "dieselbe Datei", a.fehler_en);
  pruefung.pruefe(a.fehler_kopf_en == "Analysis unavailable", "Kopfzeile wechselt", a.fehler_kopf_en);
  pruefung.pruefe(!a.fehler_de.empty() && a.fehler_de2 == a.fehler_de, "derselbe Satz zurück", a.fehler_de2);

  abschnitt("Ende des Laufs");
  pruefung.pruefe(a.sprache_am_ende == "de", "Sprache", a.sprache_am_ende);
  pruefung.pruefe(a.fehlende_schluessel.empty(), "keine Kataloglücke", fmt::format("{}", fmt::join(a.fehlende_schluessel, ", ")));
  pruefung.pruefe(a.hoerer_weg, "kein Sprachhörer übrig");
}

}  // namespace qv::view_statistik::selbsttest_teile
