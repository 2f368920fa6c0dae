#include "views/statistics/statistik_selbsttest.hpp"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/ersatz_steuerung.hpp"
#include "app/videzar_steuerung.hpp"
#include "evaluation/build_identity.hpp"
#include "evaluation/eigene_builds.hpp"
#include "evaluation/scoring.hpp"
#include "exchange/report.hpp"
#include "app/fensterlauf.hpp"
#include "tk/warten.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/faeden.hpp"
#include "foundation/helfer.hpp"
#include "foundation/katalog_pruefung.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/speicher.hpp"
#include "foundation/sprache.hpp"
#include "game/codex.hpp"
#include "game/history_archive.hpp"
#include "game/run_schema.hpp"
#include "overlay/sprite_cache.hpp"
#include "tk/tk.hpp"
#include "views/statistics/view_statistik.hpp"

namespace qv::view_statistik {
namespace {

namespace fs = std::filesystem;
using app_theme::farbe;
using sprache::t;
using tk::rufen;
using tk::Wort;

// ---------------------------------------------------------------- verdicts

// The frame of the running self-check; selbsttest() sets it for its run.
pruefrahmen::Pruefung* g_pruefung = nullptr;

void pruefe(bool bedingung, const std::string& text, const std::string& detail = "") { g_pruefung->pruefe(bedingung, text, detail); }
// A time limit: judged by hand, only reported under the test suite.
void pruefe_zeit(bool bedingung, const std::string& text, const std::string& detail) {
  g_pruefung->pruefe_zeit(bedingung, text, detail);
}
void ueberspringe(const std::string& text, const std::string& grund) { g_pruefung->ueberspringe(text, grund); }

// A widget the view draws only with data: a step that needs it and meets none fails,
// it never reaches into an empty optional.
template <class T>
T& da(std::optional<T>& teil, const char* name) {
  if (!teil) throw std::runtime_error(std::string(name) + " fehlt (keine Daten?)");
  return *teil;
}

void abschnitt(const std::string& titel) { std::cout << "\n" << titel << std::endl; }

// A case in both languages, German again afterwards.
template <class F>
std::pair<std::string, std::string> beide(F f) {
  sprache::sprache_setzen("de");
  std::string de = f();
  sprache::sprache_setzen("en");
  std::string en;
  try {
    en = f();
  } catch (...) {
    sprache::sprache_setzen("de");
    throw;
  }
  sprache::sprache_setzen("de");
  return {de, en};
}

void zweisprachig(const std::string& text, const std::pair<std::string, std::string>& ist, const std::string& de,
                  const std::string& en) {
  pruefe(ist.first == de && ist.second == en, text, "\"" + ist.first + "\" / \"" + ist.second + "\"");
}

std::string kurz(std::string text, std::size_t n) {
  for (auto& c : text)
    if (c == '\n' || c == '\t') c = ' ';
  return helfer::vorne(text, n);
}

bool enthaelt(const std::string& heu, const std::string& nadel) { return heu.find(nadel) != std::string::npos; }

// ---------------------------------------------------------------- the synthetic archive

const char* const GRUPPEN[][6] = {
    {"elven_shield", "elven_blade", "elven_bow", "elven_staff", "elven_orb", "elven_spear"},
    {"holy_sigil", "divine_axe", "blessed_bomb", "blessed_hammer", "blessed_shield", "blessed_bow"},
    {"shadow_shield", "shadow_bow", "shadow_staff", "shadow_hammer", "shadow_helm", "cursed_garnet"},
};

}  // namespace

json_io::Json probearchiv(std::chrono::year_month_day heute) {
  using Json = json_io::Json;
  // group, result, days ago, tower variant: wins and defeats in every group, so that both
  // leaderboard sides fill; the newest run is a win with upgrades and a skipped encounter.
  struct Lauf {
    int gruppe;
    const char* ergebnis;
    int vor_tagen;
  };
  const Lauf laeufe[] = {{0, "sieg", 1},        {1, "niederlage", 2}, {0, "sieg", 3},        {2, "niederlage", 4},
                         {1, "sieg", 6},        {0, "niederlage", 8}, {2, "sieg", 10},       {0, "sieg", 12},
                         {1, "niederlage", 14}, {2, "niederlage", 16}, {0, "niederlage", 18}, {1, "sieg", 20},
                         {2, "unbekannt", 22},  {0, "sieg", 25}};
  const char* upgrades[] = {"obj_slotBurn", "obj_slotArtillery", "obj_slotCrit", "obj_slotHeal", "obj_slotMagic"};
  const char* optionen[] = {"alchemist1", "alderos2", "bard1", "alderos1", "blacksmith3", "elder1", "alchemist2"};
  Json runs = Json::array();
  int n = 0;
  for (const auto& l : laeufe) {
    const auto tag = std::chrono::year_month_day(std::chrono::sys_days(heute) - std::chrono::days(l.vor_tagen));
    const std::string datum = fmt::format("{:04}-{:02}-{:02}", static_cast<int>(tag.year()),
                                          static_cast<unsigned>(tag.month()), static_cast<unsigned>(tag.day()));
    Json turm = Json::array();
    // The last place changes from run to run, so the item tally has items of both signs.
    for (int p = 0; p < 6; ++p) {
      const char* slug = p == 5 && n % 2 ? GRUPPEN[(l.gruppe + 1) % 3][p] : GRUPPEN[l.gruppe][p];
      turm.push_back(Json{{"platz", p + 1}, {"slug", slug}, {"schaden", p == 2 ? 0 : 4 + p + n % 3}});
    }
    Json verbesserungen = Json::object();
    verbesserungen["slot1"] = upgrades[n % 5];
    if (n % 3 == 0) verbesserungen["slot4"] = upgrades[(n + 2) % 5];
    Json begegnungen = Json::array({optionen[n % 7], n % 4 == 1 ? "none" : optionen[(n + 3) % 7], optionen[(n + 5) % 7]});
    // The newest run took a perk, so the compendium has a chosen one to mark.
    if (n == 0) begegnungen.push_back("perk1");
    runs.push_back(Json{{"_id", fmt::format("probe-{:02}", n)},
                        {"datum", datum},
                        {"_gesichert", datum + "T20:00:00"},
                        {"ergebnis", l.ergebnis},
                        {"tag", 6 + (n * 5) % 11},
                        {"trophaeen", 80 + n * 9},
                        {"leben", n % 4},
                        {"stufe", 3 + n % 6},
                        {"max_lp", 30 + (n * 7) % 25},
                        {"turm", turm},
                        {"platz_verbesserungen", verbesserungen},
                        {"begegnungen", begegnungen},
                        {"_wertung", 1480},
                        {"_rang", 312}});
    ++n;
  }
  return Json{{"version", history_archive::VERSION}, {"durchgaenge", runs}, {"letzte_sicherung", nullptr}};
}

int probearchiv_schreiben() {
  const fs::path ziel = history_archive::archivpfad();
  if (fs::exists(ziel)) {
    std::cerr << "Es gibt schon ein Archiv, es bleibt unberührt: " << ziel.string() << std::endl;
    return 1;
  }
  history_archive::speichere_archiv(probearchiv(heute()));
  std::cout << "Probearchiv geschrieben: " << ziel.string() << std::endl;
  return 0;
}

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
    if (i + 2 >= adresse.size() || !std::isxdigit(static_cast<unsigned char>(adresse[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(adresse[i + 2])))
      return false;
    zurueck += static_cast<char>(std::stoi(adresse.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  std::error_code ec;
  return fs::path(zurueck).is_absolute() && fs::path(zurueck) == fs::absolute(datei) && fs::exists(zurueck, ec);
}

bool sichern_gemeldet(const std::vector<std::pair<std::string, std::string>>& meldungen, std::size_t ab) {
  // Only what came after the click counts: the own-build save reports "gut" too. Without
  // a save file the button's own report is "Nichts gesichert: …", which is a report too.
  const std::string nichts = sprache::t("statistik.sichern_nichts", {{"grund", ""}});
  return std::any_of(meldungen.begin() + static_cast<std::ptrdiff_t>(std::min(ab, meldungen.size())), meldungen.end(),
                     [&](const auto& m) { return m.first == "gut" || enthaelt(m.second, "Archiv") || m.second.starts_with(nichts); });
}

bool fuehrende_gruppe_stimmt(const std::vector<build_identity::BuildGruppe>& gruppen) {
  if (gruppen.empty()) return false;
  // The wins counted again from the runs themselves, so a wrong tally shows.
  auto siege_gezaehlt = [](const build_identity::BuildGruppe& g) {
    return static_cast<int>(std::ranges::count_if(g.runs, [](const Json& r) { return r.value("ergebnis", "") == "sieg"; }));
  };
  const auto beste = std::ranges::max_element(gruppen, {}, &build_identity::BuildGruppe::siege);
  const bool hoechste = std::ranges::all_of(gruppen, [&](const auto& g) { return siege_gezaehlt(g) <= beste->siege; });
  return hoechste && siege_gezaehlt(*beste) == beste->siege && beste->siege <= beste->anzahl &&
         beste->anzahl == static_cast<int>(beste->runs.size());
}

bool marken_stimmen(const Durchgangsdeutung& deutung) {
  const auto markiert = std::ranges::count_if(deutung.begegnungen, [](const Deutungszeile& z) { return !z.sprachmarke.empty(); });
  return markiert == deutung.fremdsprachig && (deutung.fremdsprachig == 0 || deutung.sprachmarke == "EN");
}

}  // namespace urteil

namespace {

// ---------------------------------------------------------------- console checks

void helfer_pruefen() {
  abschnitt("Helfer");
  pruefe(delta_text(2) == "+2", "delta_text(2)", delta_text(2));
  pruefe(delta_text(-2) == "\u22122", "delta_text(-2) mit Minuszeichen", delta_text(-2));
  pruefe(delta_text(0) == "\u00B10", "delta_text(0)", delta_text(0));
  pruefe(delta_farbe(1) == "sieg" && delta_farbe(-1) == "niederlage", "delta_farbe");
  const auto a = nette_achse(16);
  pruefe(a.oben == 20 && a.ticks == std::vector<double>{0, 5, 10, 15, 20}, "nette_achse(16)");
  const auto b = nette_achse(36132);
  pruefe(b.oben == 40000 && b.ticks.size() == 5, "nette_achse(36132)", fmt::format("{}", b.oben));
  pruefe(nette_achse(0).oben == 1.0, "nette_achse(0)");
  pruefe(bilanz_darstellen(3, 4) == std::pair<std::string, std::optional<std::string>>{"3 von 4", std::nullopt},
         "bilanz_darstellen(3, 4)");
  const auto c = bilanz_darstellen(1, 1);
  pruefe(c.first == app_theme::LEERWERT && c.second && enthaelt(*c.second, app_theme::text_zu_wenig()),
         "bilanz_darstellen(1, 1)", c.first + " / " + c.second.value_or(""));

  abschnitt("Zweisprachige Helfer und Katalog");
  zweisprachig("durchgaenge_zahl(1)", beide([] { return durchgaenge_zahl(1); }), "1 Durchgang", "1 run");
  zweisprachig("durchgaenge_zahl(21)", beide([] { return durchgaenge_zahl(21); }), "21 Durchgänge", "21 runs");
  zweisprachig("bilanz_darstellen(3, 4)", beide([] { return bilanz_darstellen(3, 4).first; }), "3 von 4", "3 of 4");
  zweisprachig("Bilanz zu wenig", beide([] { return bilanz_darstellen(1, 1).second.value_or(""); }),
               "zu wenige Durchgänge für eine Bilanz", "too few runs for a win record");
  zweisprachig("zeitraeume()[1]", beide([] { return zeitraeume()[1].second; }), "Letzte 30 Tage", "Last 30 days");
  zweisprachig("segmente()[2]", beide([] { return segmente()[2].second; }), "Gegenstände", "Items");
  zweisprachig("diagramm_felder()[0]", beide([] { return diagramm_felder()[0].second; }), "Erreichter Tag",
               "Day reached");
  zweisprachig("bereich_einzahl(wahl)", beide([] { return bereich_einzahl("wahl"); }), "Begegnungs-Option",
               "Encounter option");
  zweisprachig("bereich_einzahl(gibtsnicht)", beide([] { return bereich_einzahl("gibtsnicht"); }), "", "");
  pruefe(!sprache::fehlende_schluessel().contains("statistik.bereich.gibtsnicht"), "keine Laufzeitlücke");

  int schluessel = 0;
  std::vector<std::string> luecken;
  for (const auto& e : sprache::katalog()) {
    if (!e.schluessel.starts_with("statistik.")) continue;
    ++schluessel;
    for (const auto& f : e.fassungen)
      if (helfer::getrimmt(f.text).empty()) luecken.push_back(std::string(e.schluessel) + ":" + std::string(f.code));
  }
  pruefe(luecken.empty(), fmt::format("{} statistik-Schlüssel in beiden Sprachen", schluessel),
         kurz(fmt::format("{}", fmt::join(luecken.begin(), luecken.begin() + std::min<std::size_t>(4, luecken.size()), ", ")), 200));
  if (const auto baum = sprache::quellbaum()) {
    std::vector<fs::path> quellen;
    for (const auto& e : fs::directory_iterator(*baum / "src/views/statistics"))
      if (e.path().extension() == ".cpp" && e.path().filename() != "statistik_selbsttest.cpp")
        quellen.push_back(e.path());
    std::ranges::sort(quellen);
    const auto befund = sprache::pruefe_uebersetzungen(quellen);
    std::vector<std::string> ungenutzt;
    // A part of the program that fails to load at run time does not exist in this build:
    // the sentence for it stays in the catalog for the other readers of the texts.
    for (const auto& k : befund.ohne_nutzung)
      if (k.starts_with("statistik.") && k != "statistik.fehler_modul") ungenutzt.push_back(k);
    pruefe(ungenutzt.empty(), "jeder statistik-Schlüssel wird benutzt",
           fmt::format("{}", fmt::join(ungenutzt.begin(), ungenutzt.begin() + std::min<std::size_t>(6, ungenutzt.size()), ", ")));
    std::string fehlt;
    for (const auto& [k, _] : befund.ohne_text) fehlt += k + " ";
    pruefe(befund.ohne_text.empty(), "kein benutzter Schlüssel fehlt", kurz(fehlt, 120));
  } else {
    std::cout << "  (kein Quellbaum: die Schlüsselprüfung entfällt)" << std::endl;
  }
  zweisprachig("zahl(1234.5, 1)", beide([] { return app_theme::zahl(1234.5, 1); }), "1\u202F234,5", "1,234.5");
  zweisprachig("datum kurz", beide([] { return app_theme::datum("2026-07-27", false, true); }), "27.07.", "Jul 27");
  const auto h = heute();
  auto vor = [&](int tage) {
    const auto d = std::chrono::year_month_day(std::chrono::sys_days(h) - std::chrono::days(tage));
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                       static_cast<unsigned>(d.day()));
  };
  const Json vier = Json::array({Json{{"datum", vor(0)}}, Json{{"datum", vor(10)}}, Json{{"datum", vor(100)}},
                                 Json{{"datum", nullptr}}});
  const auto n_alle = zeitraum_filtern(vier, "alle").size(), n_30 = zeitraum_filtern(vier, "30").size(),
             n_7 = zeitraum_filtern(vier, "7").size();
  pruefe(n_alle == 4 && n_30 == 3 && n_7 == 2, "Zeitraumfilter", fmt::format("{} / {} / {}", n_alle, n_30, n_7));
}

struct Echtdaten {
  Json alle;
  std::shared_ptr<build_identity::BuildIdentity> bi;
  std::shared_ptr<const codex::Codex> codex;
};

Echtdaten echte_daten_pruefen() {
  abschnitt("Echte Daten");
  Echtdaten d;
  d.alle = history_archive::als_liste(*history_archive::archivstand());
  d.bi = std::make_shared<build_identity::BuildIdentity>();
  const auto gruppen = d.bi->group_runs(d.alle);
  const auto bilanz = d.bi->item_bilanz(d.alle, MIN_VORKOMMEN);
  std::cout << fmt::format("  {} Durchgänge, {} Gruppen, {} Einträge in der Bilanz", d.alle.size(), gruppen.size(),
                           bilanz.size())
            << std::endl;
  pruefe(d.alle.size() >= 10, "genug Daten (mindestens 10 Durchgänge)", std::to_string(d.alle.size()));
  pruefe(!gruppen.empty() && gruppen.size() <= d.alle.size(), "Gruppen aus Durchgängen");
  if (!gruppen.empty()) {
    const auto beste = std::ranges::max_element(gruppen, {}, &build_identity::BuildGruppe::siege);
    pruefe(urteil::fuehrende_gruppe_stimmt(gruppen), "führende Gruppe",
           fmt::format("{}: {} Siege in {} Spielen", beste->name, beste->siege, beste->anzahl));
  }
  int verstoesse = 0;
  for (const auto& g : gruppen) {
    const int gewertet = g.siege + g.niederlagen;
    const std::string text = app_theme::zahl_darstellen(g.siege, gewertet);
    std::cout << fmt::format("    {:<12} {:>3}  {}", g.name, g.anzahl, text) << std::endl;
    if ((gewertet < app_theme::WERT_VERBERGEN_UNTER && !app_theme::ist_zu_wenig(text)) ||
        (gewertet < app_theme::PROZENT_AB_BEOBACHTUNGEN && enthaelt(text, "%")))
      ++verstoesse;
  }
  pruefe(verstoesse == 0, "Vertrauensregel", std::to_string(verstoesse));
  int plus = 0, minus = 0;
  for (const auto& b : bilanz) {
    plus += b.in_siegen > b.in_niederlagen;
    minus += b.in_siegen < b.in_niederlagen;
  }
  pruefe(plus > 0 && minus > 0, "beide Seiten der Bestenliste", fmt::format("{} getragen, {} gebremst", plus, minus));
  return d;
}

void deutung_pruefen(Echtdaten& d) {
  abschnitt("Begegnungen und Platz-Verbesserungen");
  pruefe(platznummer("slot4") == 4 && platznummer("slot12") == 12, "Platznummer");
  pruefe(!platznummer("obj_slotBurn") && !platznummer(""), "keine erfundene Nummer");
  const Messer breit = [](const std::string&) { return 999; };
  pruefe(mit_trennung("Verbrennung-Platz", breit, 90) == "Verbrennung-\nPlatz", "Trennung am Bindestrich");
  pruefe(mit_trennung("Gletscher", breit, 90) == "Gletscher", "keine Trennung ohne Bindestrich");
  d.codex = std::make_shared<const codex::Codex>(pfade::daten_dir(), false);
  pruefe(d.codex->verfuegbar(), "Kompendium lesbar", d.codex->quelle());

  int plaetze = 0, verbessert = 0, gedeutet_ = 0, none = 0, offen = 0;
  for (const auto& run : d.alle) {
    const auto a = durchgang_aufloesen(d.codex.get(), run, "de");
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
  pruefe(offen == 0, "ganzes Archiv gedeutet", std::to_string(offen));
  pruefe(gedeutet_ > 0 && verbessert > 0, "etwas zu zeigen");
  if (d.alle.empty()) {
    ueberspringe("Prüfungen am neuesten Durchgang", "kein Durchgang im Archiv");
    return;
  }
  const auto neu = durchgang_aufloesen(d.codex.get(), d.alle[0], "de");
  if (auto it = std::ranges::find(neu.begegnungen, std::string("wahl"), &Deutungszeile::bereich);
      it != neu.begegnungen.end())
    pruefe(!it->herkunft.empty(), "Option nennt ihre Begegnung", it->name + " / " + it->herkunft);
  else
    ueberspringe("Option nennt ihre Begegnung", "keine Begegnungs-Option im neuesten Durchgang");
  pruefe(std::ranges::all_of(neu.begegnungen, [](const Deutungszeile& z) { return !z.gewaehlt || !z.sprite.empty(); }),
         "Bilder der Begegnungen");
  const auto nichts = durchgang_aufloesen(d.codex.get(), Json{{"begegnungen", Json::array({"none"})}}, "de");
  pruefe(nichts.begegnungen.size() == 1 && !nichts.begegnungen[0].gewaehlt &&
             nichts.begegnungen[0].name == t("statistik.nicht_gewaehlt") && nichts.ungedeutet.empty(),
         "\"none\" ist nicht gewählt");

  abschnitt("Kompendium und Gegenstandsnamen in beiden Sprachen");
  const auto en = durchgang_aufloesen(d.codex.get(), d.alle[0], "en");
  int verschieden = 0;
  for (std::size_t i = 0; i < std::min(neu.begegnungen.size(), en.begegnungen.size()); ++i)
    verschieden += neu.begegnungen[i].name != en.begegnungen[i].name;
  pruefe(verschieden > 0, "Namen wechseln", fmt::format("{} von {}", verschieden, neu.begegnungen.size()));
  pruefe(neu.sprache == "de" && en.sprache == "en", "Deutung kennt ihre Sprache");
  const auto markiert = std::ranges::count_if(neu.begegnungen, [](const Deutungszeile& z) { return !z.sprachmarke.empty(); });
  pruefe(urteil::marken_stimmen(neu), "Marken richtig gezählt", fmt::format("{} von {}", markiert, neu.fremdsprachig));
  pruefe(std::ranges::none_of(en.begegnungen, [](const Deutungszeile& z) { return !z.sprachmarke.empty(); }),
         "nichts fällt im Englischen zurück");
  std::vector<std::string> nur_englisch;
  for (const auto& e : d.codex->alle(std::nullopt, "de"))
    if (e.value("sprache_texte", "") == "en") nur_englisch.push_back(e.value("slug", ""));
  pruefe(nur_englisch.size() >= 30, "die Lücke des Spiels gibt es", std::to_string(nur_englisch.size()));
  if (!nur_englisch.empty()) {
    const auto de = gedeutet(d.codex.get(), nur_englisch[0], "begegnung", "de");
    pruefe(de.gedeutet && de.sprachmarke == "EN", "Lücke im Deutschen markiert", nur_englisch[0]);
    pruefe(gedeutet(d.codex.get(), nur_englisch[0], "begegnung", "en").sprachmarke.empty(),
           "im Englischen nicht markiert");
  } else {
    for (const char* text : {"Lücke im Deutschen markiert", "im Englischen nicht markiert"})
      ueberspringe(text, "kein Eintrag ohne deutschen Text");
  }
  const auto eins = t("statistik.fuss_nur_englisch_eins", {{"marke", "EN"}});
  pruefe(enthaelt(eins, "EN") && eins != t("statistik.fuss_nur_englisch", {{"anzahl", 3}, {"marke", "EN"}}),
         "Fußnote erklärt die Marke");
  if (auto p = std::ranges::find_if(neu.plaetze, [](const Platzdeutung& p) { return !p.item_slug.empty(); });
      p != neu.plaetze.end()) {
    const auto n_de = item_name(p->item_slug, "", d.bi.get(), "de"), n_en = item_name(p->item_slug, "", d.bi.get(), "en");
    pruefe(!n_de.empty() && !n_en.empty() && n_de != n_en, "Gegenstandsnamen wechseln", n_de + " / " + n_en);
  } else {
    ueberspringe("Gegenstandsnamen wechseln", "kein Turmplatz mit Gegenstand im neuesten Durchgang");
  }
  pruefe(item_name("x", "Rückfall", nullptr, "en") == "Rückfall", "Name des Spielstands als Rückfall");
  const auto fremd = durchgang_aufloesen(
      d.codex.get(),
      Json{{"begegnungen", Json::array({"spr_gibtesnichtimspiel"})}, {"platz_verbesserungen", Json{{"slot1", "obj_quatsch"}}}},
      "de");
  pruefe(fremd.ungedeutet == std::vector<std::string>{"spr_gibtesnichtimspiel", "obj_quatsch"},
         "Kennungen außerhalb des Kompendiums gemeldet");
  pruefe(!fremd.begegnungen.empty() && fremd.begegnungen[0].name == "spr_gibtesnichtimspiel", "roh gezeigt");
  const auto ohne = durchgang_aufloesen(nullptr, d.alle[0], "de");
  pruefe(static_cast<int>(ohne.ungedeutet.size()) ==
             static_cast<int>(std::ranges::count_if(ohne.begegnungen, [](const auto& z) { return z.gewaehlt; })) +
                 ohne.verbesserungen,
         "ohne Kompendium alles roh");
  pruefe(!ohne.plaetze.empty() && !ohne.plaetze[0].item_slug.empty(), "Turm auch ohne Kompendium");
}

void bericht_pruefen() {
  abschnitt("Ausführlicher Bericht");
  const fs::path quelle = report::quelle_verlauf();
  pruefe(fs::exists(quelle), "Archiv vorhanden", quelle.string());
  if (!fs::exists(quelle)) {
    for (const char* text : {"Bericht geschrieben", "Adresse"}) ueberspringe(text, "kein Archiv");
    return;
  }
  std::string vorlage = (fs::temp_directory_path() / "quarn-statistik-bericht-XXXXXX").string();
  if (!::mkdtemp(vorlage.data())) throw std::runtime_error("kein temporärer Ordner für den Bericht");
  const fs::path ordner = vorlage;
  const auto protokoll = run_schema::laden(quelle);
  const fs::path ziel = report::schreibe_bericht(protokoll, ordner / "index.html");
  const auto groesse = fs::file_size(ziel);
  std::cout << fmt::format("    {} Durchgänge, {} Bytes", protokoll.durchgaenge.size(), groesse) << std::endl;
  pruefe(groesse > 10000, "Bericht geschrieben", fmt::format("{:.1f} KiB", groesse / 1024.0));
  // The address the view opens must lead back to the written file.
  const std::string adresse = datei_uri(ziel);
  pruefe(urteil::adresse_fuehrt_zu(adresse, ziel), "Adresse", adresse);
  std::error_code ec;
  fs::remove_all(ordner, ec);
}

// ---------------------------------------------------------------- substitutes of the main window

using ProbeSteuerung = app::ErsatzSteuerung;

// ---------------------------------------------------------------- the window run

// Line breaks of the visible texts: hard ones (a "\n" in the text) and soft ones
// (a wrapping label that needs more than one line).
struct Umbrueche {
  int weich = 0, hart = 0;
  std::vector<std::string> harte;
};

Umbrueche umbrueche(const std::string& wurzel) {
  Umbrueche u;
  for (const auto& s : app_theme::texte(wurzel)) {
    if (s.pfad.find('#') != std::string::npos || rufen({"winfo", "ismapped", s.pfad}) != "1") continue;
    if (enthaelt(s.text, "\n")) {
      ++u.hart;
      u.harte.push_back(kurz(s.text, 40));
      continue;
    }
    const auto umbruch = tk::versuchen({s.pfad, "cget", "-wraplength"});
    const auto schrift = tk::versuchen({s.pfad, "cget", "-font"});
    if (!umbruch || !schrift || umbruch->empty() || *umbruch == "0") continue;
    const int zeile = std::stoi(rufen({"font", "metrics", *schrift, "-linespace"}));
    u.weich += zeile > 0 && std::stoi(rufen({"winfo", "reqheight", s.pfad})) >= 2 * zeile;
  }
  return u;
}

struct Zustandsbild {
  std::string titel, beischrift, zeitraum_text, zeitraum_schluessel, sichern, bericht, legende;
  std::vector<std::string> segmente, leiste;
  std::vector<app_theme::Textstelle> beschnitten;
  std::string feld_schluessel, feld_text;
  int sichtbar = -1;
  Umbrueche umbrueche;
};

struct Aufzeichnung {
  std::vector<std::string> fotos, segmente, koepfe;
  std::optional<std::string> karte_vorher, erster_run, ziel_run, karte_nachher;
  std::string karte_titel, karte_titel2, fussnote;
  int turm_kacheln = -1, begegnung_kacheln = -1, plaetze = -1, begegnungen = -1, bilder = -1, turm_kacheln2 = -1;
  std::size_t ungedeutet = 99;
  double textzeit_ms = 1e9, klickzeit_ms = 1e9;
  bool karte_sichtbar = false;
  // own builds
  bool sieg_knopf = false, flau_knopf = true, niederlage_sieg_knopf = true, niederlage_flau_knopf = false;
  std::string gruppe, gruppe_knopf_text, woraus;
  std::size_t gruppe_siege = 0;
  bool gruppe_knopf = false;
  bool panel_einer = false, einer_kern_belegt = true;
  std::string einer_name, einer_hinweis;
  std::size_t einer_flex = 99;
  bool abgebrochen = false;
  std::string gruppe_hinweis, gruppe_name;
  bool gruppe_kern_belegt = false;
  std::size_t gruppe_kern = 0, gruppe_quellen = 0, gruppe_siege_panel = 0;
  bool eingabe_sichtbar = false;
  std::vector<Json> gespeichert;
  bool panel_zu = false;
  std::string woraus_danach;
  app::ErsatzSteuerung::Auffrischung auffrischung;
  std::vector<std::string> engine_eigene;
  std::optional<std::string> engine_herkunft;
  std::vector<std::string> engine_herkuenfte;
  bool leer_abgelehnt = false;
  // period
  std::optional<std::size_t> runs_7;
  std::size_t runs_alle = 0;
  int sichtbar_gegenstaende = -1, sichtbar_zeitraum = -1;
  std::vector<app_theme::Textstelle> gegenprobe;
  std::map<std::string, Zustandsbild> bilder_;
  // English
  std::string en_karte_titel, en_fussnote, en_sprache, en_knopf;
  std::vector<std::string> en_kacheltexte, en_koepfe, en_namen;
  std::vector<app_theme::Textstelle> en_beschnitten_runs, en_beschnitten_items, schmal_beschnitten;
  std::string zurueck_titel, zurueck_zeitraum;
  std::vector<std::string> zurueck_segmente;
  std::string fehler_de, fehler_en, fehler_de2, fehler_kopf_en;
  std::size_t meldungen_vor_sichern = 0;
  std::string sprache_am_ende;
  std::set<std::string> fehlende_schluessel;
  bool hoerer_weg = false;
};

// The file whose absence the error step stages.
constexpr const char* FEHLERDATEI = "data/verlauf.json";

class Ansichtslauf {
 public:
  Ansichtslauf(Aufzeichnung& a, app::fensterlauf::Fensterlauf& lauf) : a_(a), lauf_(lauf) {}
  // Builds the window and runs the scenarios on the event loop until the last
  // step has closed the window.
  void laufen();

 private:
  void bauen();
  app::fensterlauf::Szenario zahlen_und_durchgaenge();
  app::fensterlauf::Szenario eigene_builds();
  app::fensterlauf::Szenario zeitraum_und_sprachen();
  app::fensterlauf::Szenario zustaende();
  // The last step: the view deactivated and gone, then the window.
  void schliessen();
  void foto(const std::string& name);
  // Lets the view take in what a step set off: pending events, hand-backs of its
  // workers and the layout.
  void ruhe();
  bool warten(const std::function<bool()>& bedingung);
  bool geladen() {
    return warten([&] { return !v_->laedt; });
  }
  std::string leinwand() { return rufen({"winfo", "parent", v_->inhalt}); }
  void nach_oben();
  void zur_karte();
  int sichtbare_label();
  Zustandsbild zustandsbild();
  std::vector<std::string> texte_unter(const std::string& w);
  void klick(std::size_t nr) { v_->durchgang_angeklickt(nr); }
  std::optional<std::size_t> erster_mit(const std::function<bool(const Json&)>& p);
  bool gepackt(const std::string& w) { return rufen({"winfo", "manager", w}) == "pack"; }

  Aufzeichnung& a_;
  app::fensterlauf::Fensterlauf& lauf_;
  app::Dienste dienste_;
  ProbeSteuerung steuerung_;
  std::unique_ptr<Ansicht> v_;
  std::vector<std::string> leiste_;
  sprache::Hoerer hoerer_;
  std::weak_ptr<const std::function<void(const std::string&)>> ansicht_hoerer_;
  std::vector<std::pair<std::string, std::string>> meldungen_;
  friend int qv::view_statistik::selbsttest();

 public:
  const std::vector<std::pair<std::string, std::string>>& meldungen() const { return meldungen_; }
  int neu_geladen() const { return steuerung_.neu_geladen; }
};

void Ansichtslauf::ruhe() {
  tk::abarbeiten();
  rufen({"update", "idletasks"});
  // A new width reaches the flowing texts a moment after the last resize.
  if (v_ && v_->breiten_id) (void)warten([&] { return !v_->breiten_id; });
}

bool Ansichtslauf::warten(const std::function<bool()>& bedingung) {
  const bool da = tk::warten_bis([&] {
    tk::abarbeiten();
    return bedingung();
  }, app::fensterlauf::FRIST);
  if (!da) std::cout << "    Zeitlimit überschritten" << std::endl;
  return da;
}

void Ansichtslauf::foto(const std::string& name) {
  ruhe();
  if (lauf_.foto(name + ".png")) a_.fotos.push_back(name);
}

void Ansichtslauf::nach_oben() {
  if (auto r = tk::versuchen({leinwand(), "yview", "moveto", 0.0}); !r) std::cout << "    rollen fehlgeschlagen: " << r.error() << "\n";
  ruhe();
}

void Ansichtslauf::zur_karte() {
  if (!v_->einzelkarte) return;
  ruhe();
  const std::string c = leinwand();
  const int oben = std::stoi(rufen({"winfo", "rooty", v_->einzelkarte->pfad()})) -
                   std::stoi(rufen({"winfo", "rooty", c})) + std::stoi(rufen({c, "canvasy", 0}));
  const int hoehe = std::stoi(rufen({"winfo", "height", v_->inhalt}));
  rufen({c, "yview", "moveto", std::max(0.0, (oben - 6.0) / std::max(1, hoehe))});
  ruhe();
}

std::vector<std::string> Ansichtslauf::texte_unter(const std::string& w) {
  std::vector<std::string> aus;
  for (const auto& s : app_theme::texte(w)) aus.push_back(s.text);
  return aus;
}

int Ansichtslauf::sichtbare_label() {
  const std::string c = leinwand();
  const int oben = std::stoi(rufen({"winfo", "rooty", c})), unten = oben + std::stoi(rufen({"winfo", "height", c}));
  int n = 0;
  for (const auto& s : app_theme::texte(v_->inhalt)) {
    if (helfer::getrimmt(s.text).empty() || s.pfad.find('#') != std::string::npos) continue;
    const int y = std::stoi(rufen({"winfo", "rooty", s.pfad}));
    n += y >= oben && y <= unten;
  }
  return n;
}

Zustandsbild Ansichtslauf::zustandsbild() {
  ruhe();
  Zustandsbild z;
  z.titel = rufen({v_->kopf->titel_label(), "cget", "-text"});
  z.beischrift = rufen({v_->kopf->beischrift_label(), "cget", "-text"});
  for (const auto& k : SEGMENT_SCHLUESSEL) z.segmente.push_back(v_->segmentwahl->knopf_text(std::string(k)));
  z.zeitraum_text = v_->zeitraum_auswahl->angezeigt();
  z.zeitraum_schluessel = v_->zeitraum_auswahl->schluessel();
  z.sichern = v_->sichern_knopf->text();
  z.bericht = v_->kopf->aktion()->text();
  z.legende = v_->diagramm ? rufen({v_->diagramm->legende(), "cget", "-text"}) : "";
  for (const auto& l : leiste_) z.leiste.push_back(rufen({l, "cget", "-text"}));
  z.beschnitten = app_theme::verdeckte_texte(".");
  z.umbrueche = umbrueche(v_->rahmen());
  if (v_->auswahl_feld) z.feld_schluessel = v_->auswahl_feld->schluessel(), z.feld_text = v_->auswahl_feld->angezeigt();
  z.sichtbar = sichtbare_label();
  return z;
}

std::optional<std::size_t> Ansichtslauf::erster_mit(const std::function<bool(const Json&)>& p) {
  if (!v_->daten) return std::nullopt;
  for (std::size_t i = 0; i < v_->daten->runs.size(); ++i)
    if (p(v_->daten->runs[i].satz())) return i;
  return std::nullopt;
}

void Ansichtslauf::bauen() {
  app_theme::thema_setzen();
  app_theme::fenster_einrichten(".");
  auto titel_setzen = [] { (void)tk::versuchen({"wm", "title", ".", "Quarn Videzar \u2013 " + t("statistik.titel")}); };
  titel_setzen();
  rufen({"wm", "geometry", ".", "1180x760+120+60"});
  const std::string leiste = ".leiste";
  rufen({"frame", leiste, "-width", app_theme::mass("leiste_breite"), "-background", farbe("holz_tief"),
         "-borderwidth", 0, "-highlightthickness", 0});
  rufen({"pack", "propagate", leiste, 0});
  rufen({"pack", leiste, "-side", "left", "-fill", "y"});
  const std::string marke = app_theme::beschriftung(leiste, "QUARN", "ansichtstitel", "kerze", {"-anchor", "w"});
  rufen({"pack", marke, "-fill", "x", "-padx", 24, "-pady", Wort::liste({28, 0})});
  const std::string unter =
      app_theme::beschriftung(leiste, t("bausteine.leiste.untertitel"), "beischrift", "tinte_matt", {"-anchor", "w"});
  rufen({"pack", unter, "-fill", "x", "-padx", 24, "-pady", Wort::liste({0, 24})});
  for (const char* k : {"uebersicht", "statistik", "builds", "videzar", "einstellungen"}) {
    const bool hier = std::string(k) == "statistik";
    const std::string grund = farbe(hier ? "holz_erhoben" : "holz_tief");
    const std::string eintrag = app_theme::neuer_pfad(leiste);
    rufen({"frame", eintrag, "-height", app_theme::mass("leisteneintrag_hoehe"), "-background", grund});
    rufen({"pack", "propagate", eintrag, 0});
    rufen({"pack", eintrag, "-fill", "x"});
    const std::string l = app_theme::beschriftung(eintrag, t(std::string("bausteine.leiste.") + k), "leiste",
                                                  hier ? "tinte" : "tinte_zweit", {"-anchor", "w", "-background", grund});
    rufen({"pack", l, "-fill", "both", "-expand", 1, "-padx", 24});
    leiste_.push_back(l);
  }
  hoerer_ = sprache::beim_wechsel([this, titel_setzen](const std::string&) {
    titel_setzen();
    const char* keys[] = {"uebersicht", "statistik", "builds", "videzar", "einstellungen"};
    for (std::size_t i = 0; i < leiste_.size(); ++i)
      (void)tk::versuchen({leiste_[i], "configure", "-text", t(std::string("bausteine.leiste.") + keys[i])});
  });
  dienste_.config = &app_config::konfiguration();
  dienste_.sprites = std::make_shared<sprite_cache::SpriteCache>(pfade::daten_dir(), 30, farbe("holz_karte"));
  dienste_.videzar_steuerung = &steuerung_;
  dienste_.melde = [this](const std::string& text, const std::string& art) {
    meldungen_.emplace_back(art, text);
    std::cout << "    melde[" << art << "] " << text << std::endl;
  };
  dienste_.zeige_ansicht = [](const std::string& k) { std::cout << "    zeige_ansicht " << k << std::endl; };
  v_ = std::make_unique<Ansicht>(".", dienste_);
  rufen({"pack", v_->rahmen(), "-side", "left", "-fill", "both", "-expand", 1});
  v_->aktivieren();
}

void Ansichtslauf::laufen() {
  bauen();
  std::vector<app::fensterlauf::Szenario> szenarien{zahlen_und_durchgaenge(), eigene_builds(), zeitraum_und_sprachen(),
                                                    zustaende()};
  // The first load runs on the view's worker: the first step waits for it.
  szenarien.front().schritte.front().bereit = [this] {
    tk::abarbeiten();
    return !v_->laedt;
  };
  lauf_.starten(std::move(szenarien), [this] { schliessen(); });
  tk::hauptschleife();
}

void Ansichtslauf::schliessen() {
  sprache::nicht_mehr_beim_wechsel(hoerer_);
  if (v_) ansicht_hoerer_ = v_->sprachhoerer;
  v_.reset();
  (void)tk::versuchen({"destroy", "."});
}

app::fensterlauf::Szenario Ansichtslauf::zahlen_und_durchgaenge() {
  return {"Zahlen und Durchgaenge", {
      {"schritt_zahlen", [&] {
        a_.segmente.push_back(v_->segmentwahl->gewaehlt());
        a_.koepfe.push_back(rufen({v_->kopf->beischrift_label(), "cget", "-text"}));
        a_.runs_alle = v_->daten ? v_->daten->archiv.anzahl : 0;
        ruhe();
        foto("statistik");
       }},
      {"schritt_durchgaenge", [&] {
        v_->segmentwahl->waehlen("durchgaenge");
        a_.segmente.push_back(v_->segmentwahl->gewaehlt());
        foto("statistik-durchgaenge");
       }},
      {"schritt_einzelheiten", [&] {
        a_.karte_vorher = v_->gewaehlter_durchgang;
        if (!v_->daten || v_->daten->runs.empty()) return;
        a_.erster_run = v_->daten->runs[0].satz().value("_id", "");
        auto ziel = erster_mit([](const Json& r) {
          if (!r.contains("platz_verbesserungen") || r["platz_verbesserungen"].empty()) return false;
          for (const auto& b : r.value("begegnungen", Json::array()))
            if (nicht_gewaehlt(b.is_string() ? b.get<std::string>() : "")) return true;
          return false;
        });
        // The newest one is preselected; the click must switch to another.
        if (!ziel || *ziel == 0) ziel = v_->daten->runs.size() > 1 ? std::optional<std::size_t>(1) : ziel;
        if (!ziel) return;
        auto& lauf = v_->daten->runs[*ziel];
        const auto t0 = std::chrono::steady_clock::now();
        const auto d = aufgeloest_holen(lauf);
        std::vector<Kachel> kacheln;
        for (const auto& p : d->plaetze) kacheln.push_back(v_->kachel_platz(p));
        for (const auto& z : d->begegnungen) kacheln.push_back(v_->kachel_begegnung(z));
        (void)v_->einzel_fussnotentext(*d);
        a_.textzeit_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        const auto t1 = std::chrono::steady_clock::now();
        klick(*ziel);
        a_.klickzeit_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count();
        ruhe();
        a_.ziel_run = lauf.satz().value("_id", "");
        a_.karte_nachher = v_->gewaehlter_durchgang;
        a_.karte_titel = rufen({v_->einzel_titel, "cget", "-text"});
        a_.turm_kacheln = da(v_->reihe_turm, "reihe_turm").spalten();
        a_.begegnung_kacheln = da(v_->reihe_begegnungen, "reihe_begegnungen").spalten();
        a_.plaetze = static_cast<int>(d->plaetze.size());
        a_.begegnungen = static_cast<int>(d->begegnungen.size());
        a_.bilder = static_cast<int>(da(v_->reihe_turm, "reihe_turm").bilder() + da(v_->reihe_begegnungen, "reihe_begegnungen").bilder());
        a_.fussnote = rufen({da(v_->einzel_fussnote, "einzel_fussnote").pfad(), "cget", "-text"});
        a_.ungedeutet = v_->daten->kompendium.ungedeutet.size();
       }},
      {"schritt_einzelheiten_foto", [&] {
        zur_karte();
        const int titel = std::stoi(rufen({"winfo", "rooty", v_->einzel_titel}));
        a_.karte_sichtbar = titel >= std::stoi(rufen({"winfo", "rooty", leinwand()}));
        foto("durchgang-detail");
       }},
      {"schritt_erster_durchgang", [&] {
        if (!v_->daten || v_->daten->runs.empty()) return;
        klick(0);
        ruhe();
        a_.karte_titel2 = rufen({v_->einzel_titel, "cget", "-text"});
        a_.turm_kacheln2 = da(v_->reihe_turm, "reihe_turm").spalten();
        nach_oben();
       }}
  }};
}

app::fensterlauf::Szenario Ansichtslauf::eigene_builds() {
  return {"Eigene Builds", {
      {"schritt_eigen_sieg", [&] {
        auto i = erster_mit([](const Json& r) { return r.value("ergebnis", "") == "sieg"; });
        if (!i) return;
        klick(*i);
        ruhe();
        a_.sieg_knopf = gepackt(da(v_->eigen_knopf_sieg, "eigen_knopf_sieg").pfad());
        a_.flau_knopf = gepackt(da(v_->eigen_knopf_flau, "eigen_knopf_flau").pfad());
        a_.gruppe = v_->eigen_gruppe.value_or("");
        a_.gruppe_siege = v_->eigen_siege.size();
        a_.gruppe_knopf = gepackt(da(v_->eigen_knopf_gruppe, "eigen_knopf_gruppe").pfad());
        a_.gruppe_knopf_text = da(v_->eigen_knopf_gruppe, "eigen_knopf_gruppe").text();
        a_.woraus = rufen({v_->eigen_woraus, "cget", "-text"});
       }},
      {"schritt_eigen_niederlage", [&] {
        auto i = erster_mit([](const Json& r) { return r.value("ergebnis", "") == "niederlage"; });
        if (!i) return;
        klick(*i);
        ruhe();
        a_.niederlage_sieg_knopf = gepackt(da(v_->eigen_knopf_sieg, "eigen_knopf_sieg").pfad());
        a_.niederlage_flau_knopf = gepackt(da(v_->eigen_knopf_flau, "eigen_knopf_flau").pfad());
       }},
      {"schritt_eigen_panel_einer", [&] {
        v_->eigen_aus_durchgang();
        ruhe();
        a_.panel_einer = gepackt(v_->eigen_panel);
        a_.einer_name = rufen({v_->eigen_name, "get"});
        a_.einer_hinweis = rufen({da(v_->eigen_hinweis, "eigen_hinweis").pfad(), "cget", "-text"});
        if (v_->eigen_vorschlag) {
          a_.einer_kern_belegt = v_->eigen_vorschlag->value("kern_belegt", true);
          a_.einer_flex = v_->eigen_vorschlag->value("flex", Json::array()).size();
        }
       }},
      {"schritt_eigen_abbrechen", [&] {
        v_->eigen_panel_schliessen();
        a_.abgebrochen = !gepackt(v_->eigen_panel) && !v_->eigen_vorschlag && !fs::exists(eigene_builds::pfad());
       }},
      {"schritt_eigen_panel_gruppe", [&] {
        if (!v_->daten || v_->daten->gruppen.empty()) return;
        const auto& gruppen = v_->daten->gruppen;
        const auto g = static_cast<std::size_t>(std::ranges::max_element(gruppen, {}, &build_identity::BuildGruppe::siege) -
                                                gruppen.begin());
        std::optional<std::string> id;
        for (std::size_t i = 0; i < v_->daten->runs.size() && !id; ++i)
          if (const Json& r = v_->daten->runs[i].satz();
              v_->daten->gruppe_je_run[i] == g && app_theme::ist_sieg(r.value("ergebnis", Json())))
            id = r.value("_id", "");
        auto i = erster_mit([&](const Json& r) { return id && r.value("_id", "") == *id; });
        if (!i) i = 0;
        klick(*i);
        ruhe();
        a_.gruppe_siege_panel = v_->eigen_siege.size();
        a_.gruppe_knopf_text = da(v_->eigen_knopf_gruppe, "eigen_knopf_gruppe").text();
        v_->eigen_aus_gruppe();
        ruhe();
        a_.gruppe_name = rufen({v_->eigen_name, "get"});
        a_.gruppe_hinweis = rufen({da(v_->eigen_hinweis, "eigen_hinweis").pfad(), "cget", "-text"});
        if (v_->eigen_vorschlag) {
          a_.gruppe_kern_belegt = v_->eigen_vorschlag->value("kern_belegt", false);
          a_.gruppe_kern = v_->eigen_vorschlag->value("core", Json::array()).size();
          a_.gruppe_quellen = v_->eigen_vorschlag->value("quelle_ids", Json::array()).size();
        }
       }},
      {"schritt_eigen_foto", [&] {
        rufen({leinwand(), "yview", "moveto", 1.0});
        ruhe();
        const int c_oben = std::stoi(rufen({"winfo", "rooty", leinwand()}));
        const int c_unten = c_oben + std::stoi(rufen({"winfo", "height", leinwand()}));
        const int e_oben = std::stoi(rufen({"winfo", "rooty", v_->eigen_name}));
        const int e_unten = e_oben + std::stoi(rufen({"winfo", "height", v_->eigen_name}));
        a_.eingabe_sichtbar = e_oben >= c_oben && e_unten <= c_unten;
        foto("statistik-build-speichern");
       }},
      {"schritt_eigen_speichern", [&] {
        rufen({v_->eigen_name, "delete", 0, "end"});
        rufen({v_->eigen_name, "insert", 0, "Frost, wie ich ihn spiele"});
        v_->eigen_speichern();
        v_->eigen_speichern();  // a double click stores one build
        warten([&] { return !v_->eigen_speichert; });
       }},
      {"schritt_eigen_geprueft", [&] {
        a_.gespeichert = eigene_builds::alle();
        a_.panel_zu = !gepackt(v_->eigen_panel);
        a_.woraus_danach = rufen({v_->eigen_woraus, "cget", "-text"});
        a_.auffrischung = steuerung_.auffrischung("Frost, wie ich ihn spiele");
        scoring::BuildAdvisor engine(pfade::daten_dir());
        for (const auto& b : engine.list_eigene()) a_.engine_eigene.push_back(b.name);
        if (!a_.engine_eigene.empty()) a_.engine_herkunft = engine.herkunft_von(a_.engine_eigene.front());
        for (const auto& b : engine.list_builds()) a_.engine_herkuenfte.push_back(b.herkunft);
       }},
      {"schritt_eigen_leer_name", [&] {
        v_->eigen_aus_durchgang();
        ruhe();
        rufen({v_->eigen_name, "delete", 0, "end"});
        const auto vorher = eigene_builds::alle().size();
        v_->eigen_speichern();
        ruhe();
        a_.leer_abgelehnt = eigene_builds::alle().size() == vorher && gepackt(v_->eigen_panel) && !v_->eigen_speichert;
        v_->eigen_panel_schliessen();
       }}
  }};
}

app::fensterlauf::Szenario Ansichtslauf::zeitraum_und_sprachen() {
  return {"Zeitraum und Sprachen", {
      {"schritt_gegenstaende", [&] {
        v_->segmentwahl->waehlen("gegenstaende");
        a_.segmente.push_back(v_->segmentwahl->gewaehlt());
        nach_oben();
        a_.sichtbar_gegenstaende = sichtbare_label();
        foto("statistik-gegenstaende");
       }},
      {"schritt_zeitraum", [&] {
        v_->segmentwahl->waehlen("zahlen");
        v_->zeitraum_setzen("7");
        geladen();
        a_.runs_7 = v_->daten ? std::optional<std::size_t>(v_->daten->runs.size()) : std::nullopt;
        a_.koepfe.push_back(rufen({v_->kopf->beischrift_label(), "cget", "-text"}));
        nach_oben();
        ruhe();
        a_.sichtbar_zeitraum = sichtbare_label();
        foto("statistik-zeitraum");
       }},
      {"schritt_diagrammfeld", [&] {
        v_->zeitraum_setzen("alle");
        geladen();
        v_->diagrammfeld_gewechselt("max_lp");
       }},
      {"schritt_gegenprobe", [&] {
        const std::string titel = rufen({v_->kopf->titel_label(), "cget", "-text"});
        v_->kopf->setzen(std::string(200, 'W'));
        ruhe();
        a_.gegenprobe = app_theme::abgeschnittene_texte(".");
        v_->kopf->setzen(titel);
       }},
      {"schritt_deutsch_foto", [&] {
        v_->segmentwahl->waehlen("zahlen");
        da(v_->auswahl_feld, "auswahl_feld").schluessel_setzen("tag");
        v_->diagrammfeld_gewechselt("tag");
        nach_oben();
        ruhe();
        a_.bilder_["de"] = zustandsbild();
        foto("statistik_de");
       }},
      {"schritt_englisch", [&] {
        sprache::sprache_setzen("en");
        nach_oben();
        ruhe();
        a_.bilder_["en"] = zustandsbild();
        foto("statistik_en");
       }},
      {"schritt_englisch_durchgaenge", [&] {
        v_->segmentwahl->waehlen("durchgaenge");
        ruhe();
        klick(0);
        ruhe();
        a_.en_karte_titel = rufen({v_->einzel_titel, "cget", "-text"});
        a_.en_fussnote = rufen({da(v_->einzel_fussnote, "einzel_fussnote").pfad(), "cget", "-text"});
        for (const auto& w : {da(v_->reihe_turm, "reihe_turm").pfad(), da(v_->reihe_begegnungen, "reihe_begegnungen").pfad()})
          for (auto& s : texte_unter(w)) a_.en_kacheltexte.push_back(s);
        if (v_->daten && !v_->daten->runs.empty() && v_->daten->runs[0].aufgeloest)
          a_.en_sprache = v_->daten->runs[0].aufgeloest->sprache;
        a_.en_knopf = gepackt(da(v_->eigen_knopf_sieg, "eigen_knopf_sieg").pfad()) ? da(v_->eigen_knopf_sieg, "eigen_knopf_sieg").text() : da(v_->eigen_knopf_flau, "eigen_knopf_flau").text();
        a_.en_beschnitten_runs = app_theme::verdeckte_texte(".");
        zur_karte();
        foto("statistik_en_durchgaenge");
       }},
      {"schritt_englisch_gegenstaende", [&] {
        v_->segmentwahl->waehlen("gegenstaende");
        nach_oben();
        a_.en_beschnitten_items = app_theme::verdeckte_texte(".");
        for (const auto* liste : {&v_->liste_getragen, &v_->liste_gebremst}) {
          if (!*liste) continue;
          for (const auto& k : tk::als_liste(rufen({"winfo", "children", (*liste)->pfad()}))) {
            auto text = tk::versuchen({k, "cget", "-text"});
            if (!text || helfer::getrimmt(*text).empty()) continue;
            const auto info = tk::als_liste(rufen({"grid", "info", k}));
            for (std::size_t i = 0; i + 1 < info.size(); i += 2) {
              if (info[i] == "-row" && info[i + 1] == "0") a_.en_koepfe.push_back(*text);
              if (info[i] == "-column" && info[i + 1] == "1" && rufen({"grid", "info", k}).find("-row 0") == std::string::npos)
                a_.en_namen.push_back(*text);
            }
          }
        }
        foto("statistik_en_gegenstaende");
       }}
  }};
}

app::fensterlauf::Szenario Ansichtslauf::zustaende() {
  return {"Schmal, Sichern und Zustaende", {
      {"schritt_deutsch_zurueck", [&] {
        sprache::sprache_setzen("de");
        v_->segmentwahl->waehlen("zahlen");
        ruhe();
        a_.zurueck_titel = rufen({v_->kopf->titel_label(), "cget", "-text"});
        for (const auto& k : SEGMENT_SCHLUESSEL) a_.zurueck_segmente.push_back(v_->segmentwahl->knopf_text(std::string(k)));
        a_.zurueck_zeitraum = v_->zeitraum_auswahl->angezeigt();
       }},
      {"schritt_schmal", [&] {
        rufen({"wm", "geometry", ".", "980x640"});
        // The view re-wraps its flowing texts a moment after the last resize.
        warten([&] { return rufen({"winfo", "width", "."}) == "980" && !v_->breiten_id; });
        ruhe();
        // A table wider than its card is cut by the card: its grid must fit its frame.
        auto tabelle_messen = [&](const std::optional<app_theme::Tabelle>& tabelle) {
          if (!tabelle) return;
          const auto kinder = tk::als_liste(rufen({"winfo", "children", tabelle->pfad()}));
          if (kinder.empty()) return;
          const int braucht = std::stoi(rufen({"winfo", "reqwidth", kinder.front()}));
          const int hat = std::stoi(rufen({"winfo", "width", tabelle->pfad()}));
          if (braucht > hat) a_.schmal_beschnitten.push_back({tabelle->pfad(), "Tabelle", braucht, hat});
        };
        v_->segmentwahl->waehlen("durchgaenge");
        ruhe();
        a_.schmal_beschnitten = app_theme::verdeckte_texte(".");
        tabelle_messen(v_->durchgangstabelle);
        v_->segmentwahl->waehlen("zahlen");
        nach_oben();
        ruhe();
        for (auto& t : app_theme::verdeckte_texte(".")) a_.schmal_beschnitten.push_back(t);
        tabelle_messen(v_->gruppentabelle);
        foto("statistik-schmal");
        rufen({"wm", "geometry", ".", "1180x760"});
        warten([&] { return rufen({"winfo", "width", "."}) == "1180" && !v_->breiten_id; });
       }},
      {"schritt_sichern", [&] {
        a_.meldungen_vor_sichern = meldungen_.size();
        v_->verlauf_sichern();
        warten([&] { return !v_->sichern_laeuft; });
        geladen();
       }},
      {"schritt_leer", [&] {
        auto leer = std::make_shared<Auswertungsdaten>();
        leer->zeitraum = "alle";
        v_->daten = leer;
        v_->zeichnen();
        nach_oben();
        foto("statistik-leer");
       }},
      {"schritt_fehler", [&] {
        v_->fehler = std::make_exception_ptr(fs::filesystem_error(
            "Datei nicht gefunden", fs::path(FEHLERDATEI), std::make_error_code(std::errc::no_such_file_or_directory)));
        v_->fehlerzustand_zeigen(klartext(v_->fehler));
        a_.fehler_de = v_->fehlergrund;
        foto("statistik-fehler");
       }},
      {"schritt_fehler_englisch", [&] {
        sprache::sprache_setzen("en");
        ruhe();
        a_.fehler_en = v_->fehlergrund;
        a_.fehler_kopf_en = rufen({v_->kopf->beischrift_label(), "cget", "-text"});
        sprache::sprache_setzen("de");
        ruhe();
        a_.fehler_de2 = v_->fehlergrund;
       }},
      {"schritt_laden", [&] {
        v_->ladezustand_zeigen();
        foto("statistik-laden");
       }},
      {"schritt_schluss", [&] { v_->deaktivieren(); }}
  }};
}

// ---------------------------------------------------------------- closing checks

bool keiner_beschnitten(const std::string& text, const std::vector<app_theme::Textstelle>& treffer) {
  std::string detail;
  for (std::size_t i = 0; i < std::min<std::size_t>(6, treffer.size()); ++i)
    detail += fmt::format("\"{}\" {}>{} ", kurz(treffer[i].text, 44), treffer[i].noetig, treffer[i].vorhanden);
  pruefe(treffer.empty(), text, treffer.empty() ? "" : fmt::format("{} abgeschnitten: {}", treffer.size(), detail));
  return treffer.empty();
}

void schlusspruefungen(const Aufzeichnung& a, const Ansichtslauf& lauf, const std::string& zeitraum_vorher) {
  abschnitt("Fotos und Segmente");
  const std::vector<std::string> plan{"statistik",         "statistik-durchgaenge",   "durchgang-detail",
                                     "statistik-build-speichern", "statistik-gegenstaende", "statistik-zeitraum",
                                     "statistik_de",      "statistik_en",            "statistik_en_durchgaenge",
                                     "statistik_en_gegenstaende", "statistik-schmal",   "statistik-leer",
                                     "statistik-fehler",  "statistik-laden"};
  pruefe(a.fotos == plan, "14 Fotos in Planreihenfolge", fmt::format("{} Fotos", a.fotos.size()));
  pruefe(a.segmente == std::vector<std::string>{"zahlen", "durchgaenge", "gegenstaende"}, "jedes Segment");
  const int de = a.bilder_.contains("de") ? a.bilder_.at("de").sichtbar : -1;
  const int en = a.bilder_.contains("en") ? a.bilder_.at("en").sichtbar : -1;
  std::cout << fmt::format("    sichtbare Beschriftungen: {}, {}, {}, {}", a.sichtbar_gegenstaende,
                           a.sichtbar_zeitraum, de, en)
            << std::endl;
  for (int n : {a.sichtbar_gegenstaende, a.sichtbar_zeitraum, de, en})
    pruefe(n >= 10, "Foto zeigt Inhalt", std::to_string(n));

  abschnitt("Einzelkarte");
  pruefe(a.karte_vorher && a.karte_vorher == a.erster_run, "neuester vorgewählt");
  pruefe(a.karte_nachher && a.karte_nachher == a.ziel_run && a.ziel_run != a.erster_run, "Klick wechselt die Karte");
  pruefe(enthaelt(a.karte_titel, "Tag"), "Titel", a.karte_titel);
  pruefe(a.turm_kacheln == a.plaetze && a.plaetze == 6, "sechs Plätze", std::to_string(a.turm_kacheln));
  pruefe(a.begegnung_kacheln == a.begegnungen && a.begegnungen >= 1, "jede Begegnung");
  pruefe(a.bilder >= 6, "echte Bilder", std::to_string(a.bilder));
  pruefe(enthaelt(a.fussnote, "none"), "Fußnote erklärt none", kurz(a.fussnote, 80));
  pruefe(a.ungedeutet == 0, "alles gedeutet", std::to_string(a.ungedeutet));
  pruefe(!a.karte_titel2.empty() && a.karte_titel2 != a.karte_titel && a.turm_kacheln2 == 6, "zweiter Klick");
  pruefe(a.karte_sichtbar, "Kartenkopf im Foto");
  pruefe_zeit(a.textzeit_ms < 5, fmt::format("Kartentexte für {} Kacheln sind billig", std::max(0, a.plaetze) + std::max(0, a.begegnungen)),
              fmt::format("{:.2f} ms", a.textzeit_ms));
  pruefe_zeit(a.klickzeit_ms < 250, "Klick ist schnell", fmt::format("{:.1f} ms", a.klickzeit_ms));

  abschnitt("Zeitraum, Kopfzeile, Meldungen, Einstellungen");
  pruefe(a.runs_7 && *a.runs_7 < a.runs_alle, "Filter lädt neu",
         fmt::format("{} von {}", a.runs_7.value_or(0), a.runs_alle));
  pruefe(std::ranges::any_of(a.koepfe, [](const std::string& k) { return enthaelt(k, "Kontowertung"); }),
         "Wertung im Kopf");
  const auto& meldungen = lauf.meldungen();
  pruefe(urteil::sichern_gemeldet(meldungen, a.meldungen_vor_sichern), "Sichern gemeldet",
         meldungen.size() > a.meldungen_vor_sichern ? kurz(meldungen.back().second, 80) : "keine Meldung nach dem Klick");
  pruefe(app_config::konfiguration().get("statistik.zeitraum", "alle") == zeitraum_vorher, "Einstellung zurück");

  abschnitt("Eigenes Build aus Durchgängen");
  pruefe(a.sieg_knopf && !a.flau_knopf, "Sieg: umrandeter Knopf");
  pruefe(!a.niederlage_sieg_knopf && a.niederlage_flau_knopf, "Niederlage: Textknopf");
  pruefe(!a.gruppe.empty(), "Gruppe bekannt", a.gruppe);
  pruefe(a.gruppe_siege >= 2 || !a.gruppe_knopf, "Gruppenknopf ab zwei Siegen");
  pruefe(!a.woraus.empty(), "Quelle genannt", a.woraus);
  pruefe(a.panel_einer && !a.einer_name.empty(), "ein Durchgang: Name", a.einer_name);
  pruefe(!a.einer_kern_belegt && a.einer_flex == 0, "ein Durchgang: kein Kernanspruch");
  pruefe(enthaelt(a.einer_hinweis, "keine Statistik"), "ein Durchgang: Hinweis");
  pruefe(a.abgebrochen, "Abbrechen schreibt nichts");
  pruefe(a.gruppe_siege_panel >= 2 && enthaelt(a.gruppe_knopf_text, std::to_string(a.gruppe_siege_panel)),
         "Gruppenknopf nennt die Siege", a.gruppe_knopf_text);
  pruefe(a.gruppe_kern_belegt && a.gruppe_kern >= 1, "Kern und Kür");
  pruefe(a.gruppe_quellen == a.gruppe_siege_panel, "genau diese Siege", std::to_string(a.gruppe_quellen));
  pruefe(enthaelt(a.gruppe_hinweis, "%"), "Schwelle genannt");
  pruefe(!a.gruppe_name.empty(), "Gruppenname", a.gruppe_name);
  pruefe(a.eingabe_sichtbar, "Eingabe im Foto");
  pruefe(a.gespeichert.size() == 1 && a.gespeichert[0].value("name", "") == "Frost, wie ich ihn spiele",
         "getippter Name gespeichert (ein Build)", std::to_string(a.gespeichert.size()));
  pruefe(!a.gespeichert.empty() && !a.gespeichert[0].value("core", Json::array()).empty(), "Kern gespeichert");
  pruefe(a.panel_zu, "Eingabe geschlossen");
  pruefe(enthaelt(a.woraus_danach, "gespeichert"), "Rückmeldung bleibt", a.woraus_danach);
  pruefe(a.auffrischung.neu_geladen, "Bewertung neu geladen", a.auffrischung.detail);
  pruefe(a.auffrischung.auswahl_bleibt, "Auswahl behält ihren Eintrag", a.auffrischung.detail);
  pruefe(a.engine_eigene == std::vector<std::string>{"Frost, wie ich ihn spiele"}, "Bewertung kennt das Build");
  pruefe(a.engine_herkunft == "eigen", "Herkunft");
  const auto erstes_eigen = std::ranges::find(a.engine_herkuenfte, "eigen");
  pruefe(!a.engine_herkuenfte.empty() && a.engine_herkuenfte.back() == "eigen" &&
             std::all_of(erstes_eigen, a.engine_herkuenfte.end(), [](const auto& h) { return h == "eigen"; }),
         "Meta-Builds zuerst");
  pruefe(a.leer_abgelehnt, "leerer Name abgelehnt");
}

// The closing checks of both languages, the clipped texts, the states and the end.
void sprachpruefungen(const Aufzeichnung& a) {
  abschnitt("Dasselbe Fenster in beiden Sprachen");
  if (a.bilder_.contains("de") && a.bilder_.contains("en")) {
    const auto& d = a.bilder_.at("de");
    const auto& e = a.bilder_.at("en");
    std::cout << "    " << d.titel << " / " << e.titel << " | " << d.beischrift << " / " << e.beischrift << std::endl;
    pruefe(d.titel == "Statistik" && e.titel == "Statistics", "Titel");
    pruefe(d.segmente == std::vector<std::string>{"Zahlen", "Durchgänge", "Gegenstände"} &&
               e.segmente == std::vector<std::string>{"Numbers", "Runs", "Items"},
           "Segmentleiste");
    pruefe(d.zeitraum_text == "Alle" && e.zeitraum_text == "All" && d.zeitraum_schluessel == "alle" &&
               e.zeitraum_schluessel == "alle",
           "Zeitraum behält seinen Schlüssel");
    pruefe(d.sichern == "Verlauf jetzt sichern" && e.sichern == "Save history now", "Sichern-Knopf");
    pruefe(d.bericht == "Ausführlichen Bericht öffnen" && e.bericht == "Open the detailed report", "Hauptknopf");
    pruefe(enthaelt(d.beischrift, "Kontowertung") && enthaelt(e.beischrift, "Account rating"), "Kopfzeile");
    // The synthetic archive's runs lie in the last weeks: the newest run's month in English.
    pruefe(enthaelt(d.beischrift, ".") && std::ranges::any_of(std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, [&](int m) {
             return enthaelt(e.beischrift, beide([m] { return app_theme::monat_kurz(m); }).second);
           }),
           "Datumsformat");
    pruefe(d.leiste == std::vector<std::string>{"Übersicht", "Statistik", "Builds", "Videzar", "Einstellungen"} &&
               e.leiste == std::vector<std::string>{"Overview", "Statistics", "Builds", "Videzar", "Settings"},
           "Seitenleiste");
    pruefe(d.feld_schluessel == "tag" && d.feld_text == "Erreichter Tag" && e.feld_schluessel == "tag" &&
               e.feld_text == "Day reached",
           "Diagrammfeld");
    pruefe(std::ranges::count(d.legende, '\n') == 1, "Legende zweizeilig (de)");
    pruefe(std::ranges::count(e.legende, '\n') == 1, "Legende zweizeilig (en)");
    pruefe(d.legende != e.legende, "Legende wechselt");
  } else {
    pruefe(false, "Zustandsbilder aufgenommen");
  }
  pruefe(a.zurueck_titel == "Statistik" &&
             a.zurueck_segmente == std::vector<std::string>{"Zahlen", "Durchgänge", "Gegenstände"} &&
             a.zurueck_zeitraum == "Alle",
         "zurück auf Deutsch");

  abschnitt("Englische Einzelkarte");
  pruefe(enthaelt(a.en_karte_titel, "on day"), "Kartentitel", a.en_karte_titel);
  pruefe(a.en_sprache == "en", "neu gedeutet", a.en_sprache);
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
  pruefe(std::ranges::any_of(a.en_kacheltexte, [&](const auto& s) { return ohne_sperrung(s).starts_with("SLOT "); }),
         "englische Kachelköpfe");
  pruefe(std::ranges::none_of(a.en_kacheltexte, [&](const auto& s) { return ohne_sperrung(s).starts_with("PLATZ"); }),
         "kein deutscher Kopf");
  pruefe(std::ranges::any_of(a.en_kacheltexte,
                             [](const auto& s) { return enthaelt(s, "damage") || enthaelt(s, "upgrade"); }),
         "Schaden und Verbesserung");
  pruefe(enthaelt(a.en_fussnote, "save file"), "Fußnote", kurz(a.en_fussnote, 150));
  pruefe(a.en_knopf == "Save as your own build", "Knopf für eigene Builds", a.en_knopf);

  abschnitt("Englische Bestenliste");
  const char* koepfe[] = {"statistik.sp_gegenstand", "statistik.sp_siege", "statistik.sp_nied", "statistik.sp_delta"};
  bool alle_da = !a.en_koepfe.empty(), kein_deutscher = true;
  for (const char* k : koepfe) {
    const auto texte = sprache::texte(k);
    alle_da &= std::ranges::find(a.en_koepfe, app_theme::versalien(texte.at("en"))) != a.en_koepfe.end();
    if (texte.at("de") != texte.at("en"))
      kein_deutscher &= std::ranges::find(a.en_koepfe, app_theme::versalien(texte.at("de"))) == a.en_koepfe.end();
  }
  pruefe(alle_da, "englische Köpfe");
  pruefe(kein_deutscher, "kein deutscher Kopf");
  try {
    const build_identity::BuildIdentity bi;
    std::set<std::string> englisch, deutsch;
    for (const auto& e : bi.items().eintraege()) {
      englisch.insert(e.name);
      if (e.name_de != e.name) deutsch.insert(e.name_de);
    }
    pruefe(!a.en_namen.empty() && std::ranges::all_of(a.en_namen, [&](const auto& n) { return englisch.contains(n); }),
           fmt::format("{} englische Namen", a.en_namen.size()));
    pruefe(std::ranges::none_of(a.en_namen, [&](const auto& n) { return deutsch.contains(n); }), "kein deutscher Name");
  } catch (const std::exception& e) {
    pruefe(false, "Gegenstandsliste lesbar", e.what());
  }

  abschnitt("Nichts abgeschnitten");
  if (a.bilder_.contains("de")) keiner_beschnitten("deutsch", a.bilder_.at("de").beschnitten);
  if (a.bilder_.contains("en")) keiner_beschnitten("englisch", a.bilder_.at("en").beschnitten);
  keiner_beschnitten("englisch, Durchgänge", a.en_beschnitten_runs);
  keiner_beschnitten("englisch, Gegenstände", a.en_beschnitten_items);
  keiner_beschnitten("schmal (980 x 640), Zahlen und Durchgänge", a.schmal_beschnitten);
  pruefe(!a.gegenprobe.empty(), "die Messung findet Abgeschnittenes", std::to_string(a.gegenprobe.size()));

  abschnitt("Zeilenumbrüche");
  for (const char* sprache : {"de", "en"}) {
    if (!a.bilder_.contains(sprache)) {
      pruefe(false, fmt::format("Umbrüche gezählt ({})", sprache));
      continue;
    }
    const auto& u = a.bilder_.at(sprache).umbrueche;
    std::cout << fmt::format("    {}: {} weich, {} hart: {}", sprache, u.weich, u.hart, fmt::join(u.harte, " | ")) << std::endl;
    pruefe(u.hart == 1, fmt::format("nur die Legende bricht von selbst um ({})", sprache), std::to_string(u.hart));
    pruefe(u.weich >= 1, fmt::format("Erklärtexte brechen um ({})", sprache), std::to_string(u.weich));
  }

  abschnitt("Fehler und Zustände");
  std::cout << "    " << a.fehler_de << " / " << a.fehler_en << std::endl;
  pruefe(enthaelt(a.fehler_de, "Eine benötigte Datei fehlt") && enthaelt(a.fehler_en, "A required file is missing"),
         "Fehlergrund neu abgeleitet");
  // The step raised the error for data/verlauf.json: the reason names that file, with
  // its folder, in either language.
  pruefe(a.fehler_de.ends_with(std::string(": ") + FEHLERDATEI) && a.fehler_en.ends_with(std::string(": ") + FEHLERDATEI),
         "dieselbe Datei", a.fehler_en);
  pruefe(a.fehler_kopf_en == "Analysis unavailable", "Kopfzeile wechselt", a.fehler_kopf_en);
  pruefe(!a.fehler_de.empty() && a.fehler_de2 == a.fehler_de, "derselbe Satz zurück", a.fehler_de2);

  abschnitt("Ende des Laufs");
  pruefe(a.sprache_am_ende == "de", "Sprache", a.sprache_am_ende);
  pruefe(a.fehlende_schluessel.empty(), "keine Kataloglücke", fmt::format("{}", fmt::join(a.fehlende_schluessel, ", ")));
  pruefe(a.hoerer_weg, "kein Sprachhörer übrig");
}

}  // namespace

namespace {

// A console section that raises fails one check and lets the next section run.
template <class F>
void sicher(const std::string& name, F f) {
  try {
    f();
  } catch (const std::exception& e) {
    pruefe(false, name, tk::ausnahme_text(std::current_exception()));
  }
}

}  // namespace

int selbsttest() {
  pruefrahmen::Pruefung pruefung(pruefrahmen::STATISTIK);
  g_pruefung = &pruefung;
  std::cout << std::string(72, '=') << "\nview_statistik  Selbsttest\n" << std::string(72, '=') << std::endl;
  // Everything below runs on a temporary copy of the user's stores and settings:
  // the window run saves an own build and changes the stored period.
  const fs::path echte_konfig = app_config::konfigpfad();
  const auto konfig_vorher = speicher::lesen(echte_konfig);
  app::fensterlauf::Fensterlauf fensterlauf(pruefung, "statistik");
  if (!fensterlauf.abgeschirmt()) return pruefung.abschluss();
  const auto eigene_vorher = speicher::lesen(fensterlauf.echte_daten() / "eigene_builds.json");
  sprache::sprache_setzen("de");
  const std::string zeitraum_vorher = [] {
    const Json w = app_config::konfiguration().get("statistik.zeitraum", "alle");
    return w.is_string() ? w.get<std::string>() : std::string("alle");
  }();
  sicher("Helfer", helfer_pruefen);
  Echtdaten d;
  sicher("Echte Daten", [&] { d = echte_daten_pruefen(); });
  sicher("Deutung", [&] { deutung_pruefen(d); });
  sicher("Bericht", bericht_pruefen);

  abschnitt("Fensterlauf");
  Aufzeichnung a;
  std::unique_ptr<Ansichtslauf> lauf;
  sicher("Fensterlauf", [&] {
    // The run counts the builds it saves itself: it starts from none, in the copy only.
    std::error_code ec;
    fs::remove(eigene_builds::pfad(), ec);
    if (auto r = tk::starten(); !r) throw std::runtime_error("keine Anzeige: " + r.error());
    lauf = std::make_unique<Ansichtslauf>(a, fensterlauf);
    struct Zurueck {
      std::string zeitraum;
      ~Zurueck() {
        sprache::sprache_setzen("de");
        app_config::konfiguration().set("statistik.zeitraum", zeitraum);
        app_config::konfiguration().speichern(true);
      }
    } zurueck{zeitraum_vorher};
    lauf->laufen();
    tk::beenden();
    // The view's listener is gone with the view, the run's own two were removed by the run.
    a.hoerer_weg = lauf->ansicht_hoerer_.expired() && lauf->hoerer_.use_count() <= 1;
  });
  a.sprache_am_ende = sprache::aktuelle_sprache();
  for (const auto& [k, _] : sprache::fehlende_schluessel()) a.fehlende_schluessel.insert(k);
  if (lauf) {
    sicher("Schlussprüfungen", [&] { schlusspruefungen(a, *lauf, zeitraum_vorher); });
    sicher("Schlussprüfungen der Sprachen", [&] { sprachpruefungen(a); });
  }

  abschnitt("Aufräumen");
  const auto uebrig = app::fensterlauf::uebrige_faeden("statistik-", std::chrono::seconds(30));
  pruefe(uebrig.empty(), "kein Ladefaden übrig", fmt::format("{}", fmt::join(uebrig, ", ")));
  pruefe(speicher::lesen(echte_konfig) == konfig_vorher, "Einstellungsdatei des Nutzers unberührt");
  pruefe(speicher::lesen(fensterlauf.echte_daten() / "eigene_builds.json") == eigene_vorher,
         "eigene Builds des Nutzers unberührt",
         eigene_vorher ? fmt::format("{} Bytes", eigene_vorher->size()) : "keine Datei vorher");
  return pruefung.abschluss();
}

}  // namespace qv::view_statistik
