// The run detail panel, the review card and the round end in the main window,
// under a private X server: what the panel shows of a run, the card's rank by
// day, a round end while the window is iconified, and the window closing after
// the game when the user asked for it.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/anwendung.hpp"
#include "app/durchgang_anzeige.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_config_roh.hpp"
#include "foundation/bausteine.hpp"
#include "foundation/faeden.hpp"
#include "foundation/helfer.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "foundation/speicher.hpp"
#include "exchange/einsenden.hpp"
#include "foundation/spielfakten.hpp"
#include "foundation/sprache.hpp"
#include "game/game_control.hpp"
#include "game/history_archive.hpp"
#include "game/spielsteuerung.hpp"
#include "support/anzeige.hpp"
#include "support/archivstand.hpp"
#include "support/hauptfensterprobe.hpp"
#include "support/hintergrund.hpp"
#include "support/spielstand.hpp"
#include "support/testserver.hpp"
#include "support/testumgebung.hpp"
#include "support/tk_warten.hpp"
#include "tk/tk.hpp"
#include "tk/uebergabe.hpp"

namespace qv {
namespace {

using namespace std::chrono_literals;
using Json = json_io::Json;

Json lauf_mit_tag(Json tag) { return {{"tag", tag}, {"ergebnis", "sieg"}}; }

history_archive::Archivlauf lauf(Json satz) { return history_archive::Archivlauf::aus(std::move(satz)); }

// The tower card's figures: present and not 0, and a figure that is not 0 never
// reads as 0 (the save's crit is in percent points: 0.15 is 0.15 %).
TEST(Turmfiguren, KeineFigurLiestSichAlsNull) {
  struct Fall {
    const char* was;
    Json eintrag;
    std::string de, en;
  };
  const Fall faelle[] = {
      {"Krit 0 fällt weg, 1,25 s rundet gerade auf 1,2 s", {{"schaden", 850}, {"abklingzeit", 1.25}, {"krit", 0}},
       "850 Schaden  \u00B7  1,2 s", "850 damage  \u00B7  1.2 s"},
      {"kleiner Krit", {{"krit", 0.15}}, "0,15 % Krit", "0.15% crit"},
      {"ganzer Krit", {{"krit", 15}}, "15 % Krit", "15% crit"},
      {"kleiner Schaden, kurze Abklingzeit", {{"schaden", 0.4}, {"abklingzeit", 0.04}},
       "0,4 Schaden  \u00B7  0,04 s", "0.4 damage  \u00B7  0.04 s"},
      {"nichts", {{"schaden", 0}, {"krit", "15"}}, "\u2014", "\u2014"},
  };
  for (const auto& f : faelle) {
    const auto turm = lauf({{"turm", Json::array({f.eintrag})}}).turmplaetze();
    ASSERT_EQ(turm.size(), 1u) << f.was;
    sprache::sprache_setzen("de");
    EXPECT_EQ(app::turmfiguren(turm[0]), f.de) << f.was;
    sprache::sprache_setzen("en");
    EXPECT_EQ(app::turmfiguren(turm[0]), f.en) << f.was;
  }
  sprache::sprache_setzen("de");
}

TEST(Einordnung, PlatzNachErreichtemTag) {
  // Newest first: the newest reached day 7, two others day 9.
  const auto alle = test::archivstand(
      Json::array({lauf_mit_tag(7), lauf_mit_tag(9), lauf_mit_tag(3), lauf_mit_tag(9), {{"x", 1}}}));
  const auto platz = [&](std::size_t i) { return app::einordnung_text(*alle, *alle->laeufe[i]); };
  EXPECT_EQ(platz(0), "Platz 3 von 5 gespeicherten Durchgängen (nach erreichtem Tag).");
  EXPECT_EQ(platz(1), "Platz 1 von 5 gespeicherten Durchgängen (nach erreichtem Tag).");
  EXPECT_EQ(platz(3), platz(1));
  EXPECT_EQ(platz(4), "Platz 5 von 5 gespeicherten Durchgängen (nach erreichtem Tag).");
  EXPECT_EQ(app::einordnung_text(*alle, lauf(lauf_mit_tag(20))), "");  // not among them
  // A day beyond any whole number of days ranks as no day, behind every run that has one.
  const auto jenseits = test::archivstand(Json::array({lauf_mit_tag(3e9), lauf_mit_tag(2)}));
  EXPECT_EQ(app::einordnung_text(*jenseits, *jenseits->laeufe[0]), "Platz 2 von 2 gespeicherten Durchgängen (nach erreichtem Tag).");

  EXPECT_EQ(app::bestwert(*test::archivstand(Json::array())), std::nullopt);
  EXPECT_EQ(app::bestwert(*test::archivstand(Json::array({{{"trophaeen", 4}}, {{"x", 1}}, {{"trophaeen", 11}}}))), 11);
  EXPECT_EQ(app::bestwert(*test::archivstand(Json::array({{{"x", 1}}, "kein Datensatz"}))), 0);
}

std::vector<std::string> texte_unter(const std::string& wurzel) {
  std::vector<std::string> aus;
  for (const auto& s : app_theme::texte(wurzel)) aus.push_back(s.text);
  return aus;
}

bool enthaelt(const std::vector<std::string>& texte, const std::string& text) {
  return std::ranges::find(texte, text) != texte.end();
}

class Durchgangsfenster : public test::Hauptfensterprobe {
 protected:
  void bauen() {
    std::map<std::string, app::Fabrik> leer;
    anwendung = std::make_unique<app::Anwendung>(app::Anwendung::Optionen{
        .minimiert = false, .autostart = false, .fabriken = leer, .meldung_standzeit = app::MELDUNG_STANDZEIT,
        .spiel_exe = test::eigener_spielname()});
    ASSERT_TRUE(test::tk_bis([&] { return anwendung->ui_bereit(); }));
  }
};

Json voller_lauf() {
  Json begegnungen = Json::array();
  for (int i = 0; i < 45; ++i) begegnungen.push_back(i % 2 ? Json("Begegnung " + std::to_string(i)) : Json({{"name", "Rekord " + std::to_string(i)}}));
  Json verbesserungen = Json::object();
  for (int i = 1; i <= 15; ++i) verbesserungen["Feld " + std::to_string(i)] = i;
  return {{"datum", "2026-07-27 21:15"},
          {"ergebnis", "niederlage"},
          {"tag", 9},
          {"trophaeen", 1234},
          {"leben", 0},
          {"gold", nullptr},
          {"turm", Json::array({{{"slug", "gibt-es-nicht"}, {"name", "Eisschild"}, {"schaden", 850}, {"abklingzeit", 1.25}, {"krit", 0}},
                                {{"objekt", "obj_leer"}},
                                {{"name", std::string("Hack\0beil\x1b[31m\n", 15)}},
                                "kein Feld"})},
          {"platz_verbesserungen", verbesserungen},
          {"begegnungen", begegnungen}};
}

TEST_F(Durchgangsfenster, DetailfeldZeigtDenDurchgang) {
  bauen();
  anwendung->durchgang_zeigen(lauf(Json::object()));  // an empty run does nothing
  EXPECT_FALSE(anwendung->flyout_offen());

  anwendung->durchgang_zeigen(lauf(voller_lauf()));
  ASSERT_TRUE(anwendung->flyout_offen());
  tk::rufen({"update"});
  EXPECT_EQ(tk::rufen({"winfo", "width", anwendung->flyout_traeger()}), "460");
  const int rechts = tk::rufen_als<int>({"winfo", "rootx", anwendung->flyout_traeger()}) + 460;
  EXPECT_EQ(rechts, tk::rufen_als<int>({"winfo", "rootx", anwendung->inhalt()}) +
                        tk::rufen_als<int>({"winfo", "width", anwendung->inhalt()}));
  const auto texte = texte_unter(anwendung->flyout_traeger());
  EXPECT_TRUE(enthaelt(texte, "Durchgang vom 27.07.2026")) << testing::PrintToString(texte);
  EXPECT_TRUE(enthaelt(texte, "  \u2718 Niederlage  "));
  EXPECT_TRUE(enthaelt(texte, "Erreichter Tag"));
  EXPECT_TRUE(enthaelt(texte, app_theme::zahl(1234)));
  EXPECT_FALSE(enthaelt(texte, "Gold"));  // no value, no row
  EXPECT_TRUE(enthaelt(texte, "Turm (3 Felder)"));
  EXPECT_TRUE(enthaelt(texte, "Eisschild"));
  EXPECT_TRUE(enthaelt(texte, "850 Schaden  \u00B7  1,2 s"));
  EXPECT_TRUE(enthaelt(texte, "obj_leer"));
  EXPECT_TRUE(enthaelt(texte, "Hack\\u0000beil\\u001b[31m\\n"));  // control characters from the file, visible
  EXPECT_TRUE(enthaelt(texte, "\u2014"));
  EXPECT_TRUE(enthaelt(texte, "Feld 12"));
  EXPECT_FALSE(enthaelt(texte, "Feld 13"));
  EXPECT_TRUE(enthaelt(texte, "Begegnungen (45)"));
  const auto liste = std::ranges::find_if(texte, [](const std::string& s) { return s.starts_with("Rekord 0, "); });
  ASSERT_NE(liste, texte.end());
  EXPECT_TRUE(liste->ends_with("Begegnung 29")) << *liste;
  EXPECT_TRUE(enthaelt(texte, "Alle Angaben stammen unverändert aus data/verlauf.json."));

  // A bare run: the tags, the key figures and the source line, nothing else. A result
  // stored in another spelling reads as the word.
  anwendung->durchgang_zeigen(lauf({{"ergebnis", true}, {"tag", 3}}));
  EXPECT_TRUE(enthaelt(texte_unter(anwendung->flyout_traeger()), "  \u2714 Sieg  "));
  const auto knapp = texte_unter(anwendung->durchgang_flyout()->rolle());
  EXPECT_FALSE(enthaelt(knapp, "Eisschild"));
  EXPECT_FALSE(enthaelt(knapp, "Begegnungen (45)"));
  EXPECT_TRUE(enthaelt(knapp, "Kennwerte"));
  // A day beyond any whole number of days is no value: no row for it.
  anwendung->durchgang_zeigen(lauf({{"ergebnis", true}, {"tag", 3e9}, {"trophaeen", 2}}));
  EXPECT_FALSE(enthaelt(texte_unter(anwendung->durchgang_flyout()->rolle()), "Erreichter Tag"));

  // Escape closes it, and so does a switch of view.
  tk::rufen({"event", "generate", anwendung->root, "<Escape>"});
  EXPECT_FALSE(anwendung->flyout_offen());
  anwendung->durchgang_zeigen(lauf(voller_lauf()));
  anwendung->zeige_ansicht("statistik");
  EXPECT_FALSE(anwendung->flyout_offen());
}

// Every text the panel takes from the save (slot upgrades' keys and values, encounter names as
// texts and in records, values of other kinds) shows its control characters as escapes: none
// acts on the label, vanishes or breaks its line.
TEST_F(Durchgangsfenster, TexteAusDemSpielstandZeigenIhreSteuerzeichen) {
  bauen();
  const std::string roh("A\x1b[31m\n\0B", 9);
  const std::string gezeigt = "A\\u001b[31m\\n\\u0000B";
  Json verbesserungen = Json::object();
  verbesserungen[roh] = roh;
  verbesserungen["Liste"] = Json::array({roh});
  const Json run = {{"ergebnis", "sieg"},
                    {"platz_verbesserungen", verbesserungen},
                    {"begegnungen", Json::array({roh, {{"name", roh}}})}};
  anwendung->durchgang_zeigen(lauf(run));
  const auto texte = texte_unter(anwendung->durchgang_flyout()->rolle());
  for (const auto& text : texte)
    EXPECT_FALSE(std::ranges::any_of(text, [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        << testing::PrintToString(text);
  EXPECT_EQ(std::ranges::count(texte, gezeigt), 2) << testing::PrintToString(texte);  // the upgrade's key and value
  EXPECT_TRUE(enthaelt(texte, gezeigt + ", " + gezeigt)) << testing::PrintToString(texte);
  EXPECT_TRUE(std::ranges::any_of(texte, [&](const std::string& t) { return t.find(gezeigt) != std::string::npos && t.starts_with("[\""); }))
      << testing::PrintToString(texte);
}

TEST_F(Durchgangsfenster, TurmnamenAufEnglischAusDerItemliste) {
  // The shipped item list comes back afterwards: the recognition of later tests reads it.
  const auto items = pfade::daten_dir() / "items.json";
  const test::DateiZurueck zurueck(items);
  test::schreiben(items, R"([{"slug": "eis", "name": "Ice Shield", "name_de": "Eisschild", "pack": "Frost"}])");
  bauen();
  sprache::sprache_setzen("en");
  const Json eis = {{"slug", "eis"}, {"name", "Eisschild"}};
  anwendung->durchgang_zeigen(lauf({{"ergebnis", "sieg"}, {"turm", Json::array({eis, eis, eis})}}));
  const auto texte = texte_unter(anwendung->flyout_traeger());
  EXPECT_TRUE(enthaelt(texte, "Ice Shield")) << testing::PrintToString(texte);
  EXPECT_TRUE(enthaelt(texte, "  Frost  ")) << testing::PrintToString(texte);  // the build tag
  EXPECT_TRUE(enthaelt(texte, "Zezez (3 slots)"));
}

// Built in one language and shown after a switch to the other: the fixed captions
// follow, and no caption of the first language is left.
TEST_F(Durchgangsfenster, SprachwechselBeschriftetKarteUndFeldNeu) {
  bauen();
  const auto run = lauf({{"ergebnis", "sieg"}, {"tag", 17}, {"datum", "2026-08-03 20:00"}, {"trophaeen", 40}});
  sprache::sprache_setzen("en");
  anwendung->durchgang_zeigen(run);
  sprache::sprache_setzen("de");
  auto texte = texte_unter(anwendung->flyout_traeger());
  EXPECT_TRUE(enthaelt(texte, "Schließen ✕")) << testing::PrintToString(texte);
  EXPECT_TRUE(enthaelt(texte, "Durchgang vom 03.08.2026"));
  EXPECT_TRUE(enthaelt(texte, "Kennwerte"));
  EXPECT_FALSE(enthaelt(texte, "Close ✕"));
  EXPECT_FALSE(enthaelt(texte, "Key figures"));
  ASSERT_TRUE(app_theme::bildschirmfoto(anwendung->root, pfade::app_bilder_dir() / "feld_nach_wechsel.png"));

  // The card, built in German, then shown in English.
  anwendung->rueckblick_zeigen(run);
  sprache::sprache_setzen("en");
  ASSERT_TRUE(anwendung->rueckblick_offen());
  texte = texte_unter(anwendung->rueckblick_traeger());
  for (const char* englisch : {"Run over", "See the details", "Close", "Trophies", "VICTORY"})
    EXPECT_TRUE(enthaelt(texte, englisch)) << englisch << " " << testing::PrintToString(texte);
  for (const char* deutsch : {"Durchgang beendet", "Einzelheiten ansehen", "Schließen", "Trophäen"})
    EXPECT_FALSE(enthaelt(texte, deutsch)) << deutsch;
  ASSERT_TRUE(app_theme::bildschirmfoto(anwendung->root, pfade::app_bilder_dir() / "karte_nach_wechsel.png"));

  // A panel built earlier and hidden takes the new caption too.
  anwendung->rueckblick()->knopf_mehr().ausloesen();
  EXPECT_TRUE(enthaelt(texte_unter(anwendung->flyout_traeger()), "Close ✕"));
  sprache::sprache_setzen("de");
}

// A day-17 win, then a day-11 defeat: the card's details open the run the card shows.
TEST_F(Durchgangsfenster, EinzelheitenOeffnenDenDurchgangDerKarte) {
  bauen();
  const Json sieg = {{"ergebnis", "sieg"}, {"tag", 17}, {"datum", "2026-08-01 20:00"}};
  const Json niederlage = {{"ergebnis", "niederlage"}, {"tag", 11}, {"datum", "2026-08-02 21:00"}};
  auto einzelheiten = [&] {
    EXPECT_EQ(tk::rufen({anwendung->rueckblick()->gross(), "cget", "-text"}), "NIEDERLAGE");
    anwendung->rueckblick()->knopf_mehr().ausloesen();
    ASSERT_TRUE(anwendung->flyout_offen());
    EXPECT_EQ(tk::rufen({anwendung->durchgang_flyout()->titel(), "cget", "-text"}), "Durchgang vom 02.08.2026");
  };

  // Both round ends handed over from the save watch's thread before the loop turns.
  std::thread wache([&] {
    for (const Json* run : {&sieg, &niederlage})
      tk::uebergeben([a = anwendung.get(), lauf = *run] { a->neuer_durchgang(lauf); });
  });
  wache.join();
  ASSERT_TRUE(test::tk_bis([&] { return anwendung->rueckblick_offen() && anwendung->rueckblick()->run().satz == niederlage; }, 30s));
  einzelheiten();

  // The win's card waits for the hidden window; the window comes up by other means and the
  // defeat's card shows at once. The show-window hotkey then brings no older card back.
  tk::rufen({"wm", "withdraw", anwendung->root});
  ASSERT_TRUE(test::tk_bis([&] { return tk::rufen({"winfo", "viewable", anwendung->root}) == "0"; }));
  anwendung->neuer_durchgang(sieg);
  ASSERT_TRUE(anwendung->offener_rueckblick().has_value());
  tk::rufen({"wm", "deiconify", anwendung->root});
  ASSERT_TRUE(test::tk_bis([&] { return tk::rufen({"winfo", "viewable", anwendung->root}) == "1"; }));
  anwendung->neuer_durchgang(niederlage);
  EXPECT_FALSE(anwendung->offenen_rueckblick_zeigen());
  ASSERT_TRUE(anwendung->rueckblick_offen());
  einzelheiten();
}

// The save file of the game: four runs at first, each new one on top.
struct Spielstand {
  Spielstand() {
    int nummer = 0;
    for (int tag : {9, 3, 9, 4}) laeufe.lauf(test::SynthLauf::mit(tag * 10, 1, tag, "2026-07-1" + std::to_string(++nummer)));
    test::spielstand_ablegen(laeufe);
  }
  void neuer_lauf(int tag) {
    test::SynthSpielstand neu;
    neu.lauf(test::SynthLauf::mit(tag * 10, 2, tag, "2026-08-0" + std::to_string(tag % 10)));
    neu.verlauf.insert(neu.verlauf.end(), laeufe.verlauf.begin(), laeufe.verlauf.end());
    laeufe = neu;
    test::spielstand_ablegen(neu);
  }
  test::SynthSpielstand laeufe;
};

TEST_F(Durchgangsfenster, RundenendeImHintergrundWartetAufDasFenster) {
  Spielstand wache;
  bauen();
  // The window's own save watch, started by its start-up with a silent first pass.
  ASSERT_TRUE(test::tk_bis([&] { return anwendung->beobachter() != nullptr; }, 30s));
  ASSERT_EQ(history_archive::archivstand()->laeufe.size(), 4u);
  // Xvfb runs no window manager, and only a window manager turns an iconify
  // into an unmapped window; withdrawn is the other state of a window not shown.
  tk::rufen({"wm", "withdraw", anwendung->root});
  ASSERT_TRUE(test::tk_bis([&] { return tk::rufen({"winfo", "viewable", anwendung->root}) == "0"; }));

  wache.neuer_lauf(7);
  ASSERT_TRUE(test::tk_bis([&] { return anwendung->offener_rueckblick().has_value(); }, 30s))
      << anwendung->meldung().gelesen() << " " << anwendung->rueckblick_offen() << " " << tk::rufen({"wm", "state", anwendung->root});
  EXPECT_EQ(anwendung->meldung().gelesen(), "Durchgang gesichert – Rückblick wartet.");
  EXPECT_EQ(anwendung->meldung().ton(), "gut");
  EXPECT_FALSE(anwendung->rueckblick_offen());
  EXPECT_TRUE(std::filesystem::exists(pfade::daten_dir() / "ausfuhr.json"));

  // A second round end while hidden replaces the waiting run.
  wache.neuer_lauf(5);
  ASSERT_TRUE(test::tk_bis([&] { return anwendung->offener_rueckblick()->satz["tag"] == 5; }, 30s));

  // Brought up by other means: the card keeps waiting.
  tk::rufen({"wm", "deiconify", anwendung->root});
  ASSERT_TRUE(test::tk_bis([&] { return tk::rufen({"winfo", "viewable", anwendung->root}) == "1"; }));
  EXPECT_FALSE(anwendung->rueckblick_offen());

  // The show-window hotkey's part: the card once.
  const auto wartend = *anwendung->offener_rueckblick();
  EXPECT_TRUE(anwendung->offenen_rueckblick_zeigen());
  EXPECT_TRUE(anwendung->rueckblick_offen());
  EXPECT_FALSE(anwendung->offenen_rueckblick_zeigen());
  const std::string einordnung = tk::rufen({anwendung->rueckblick()->einordnung(), "cget", "-text"});
  EXPECT_EQ(einordnung, "Platz 4 von 6 gespeicherten Durchgängen (nach erreichtem Tag).");
  EXPECT_EQ(tk::rufen({anwendung->rueckblick()->gross(), "cget", "-text"}),
            helfer::gross_unicode(app_theme::ergebnis_wort(wartend.ergebnis_anzeige())));
  const auto texte = texte_unter(anwendung->rueckblick_traeger());
  EXPECT_TRUE(enthaelt(texte, "Bestwert 90")) << testing::PrintToString(texte);
  EXPECT_TRUE(enthaelt(texte, "Tag 5  \u00B7  05.08.2026")) << testing::PrintToString(texte);
  tk::rufen({"update"});
  EXPECT_EQ(tk::rufen({"winfo", "width", anwendung->rueckblick_traeger()}), "520");
  ASSERT_TRUE(app_theme::bildschirmfoto(anwendung->root, pfade::app_bilder_dir() / "rueckblick.png"));

  // Its details open the panel for the last round end's run.
  anwendung->rueckblick()->knopf_mehr().ausloesen();
  EXPECT_FALSE(anwendung->rueckblick_offen());
  ASSERT_TRUE(anwendung->flyout_offen());
  EXPECT_EQ(tk::rufen({anwendung->durchgang_flyout()->titel(), "cget", "-text"}), "Durchgang vom 05.08.2026");

  // A round end while shown: the card at once, which closes the panel; Escape closes the card.
  wache.neuer_lauf(8);
  ASSERT_TRUE(test::tk_bis([&] { return anwendung->rueckblick_offen(); }, 30s));
  EXPECT_FALSE(anwendung->flyout_offen());
  EXPECT_FALSE(anwendung->offener_rueckblick());
  tk::rufen({"event", "generate", anwendung->root, "<Escape>"});
  EXPECT_FALSE(anwendung->rueckblick_offen());
}

// A run the website may receive: consent given, the website at the address, the run
// in the archive.
Json einsendbarer_lauf(const std::string& adresse) {
  ::setenv("QUARN_WEBSEITE", adresse.c_str(), 1);
  app_config::roh::set(app_config::konfiguration(), app_config::schluessel::DATEN_EINSENDEN.pfad, true, false);
  const Json run = {{"_id", "lauf-1"}, {"ergebnis", "sieg"}, {"tag", 9}, {"datum", "2026-07-27"}, {"_wertung", 1834},
                    {"turm", Json::array({{{"slug", "silver_lance"}}})},
                    {"_spiel", {{"spiel", {{"kennung", "feedfacecafebeef"}}}}}};
  EXPECT_TRUE(speicher::json_schreiben(pfade::daten_dir() / "verlauf.json",
                                       {{"version", 1}, {"durchgaenge", Json::array({run})}}, 2));
  return run;
}

// The website holds the submission's request until the test lets it go: a
// round end that sent on the UI thread could not return before that.
TEST_F(Durchgangsfenster, RundenendeSendetAufEinemArbeitsfaden) {
  test::StockenderServer server(test::Antwortvorgabe{200, R"({"angenommen": 1, "bekannt": 0})"});
  const Json run = einsendbarer_lauf(server.adresse());
  bauen();
  anwendung->neuer_durchgang(run);
  EXPECT_FALSE(server.beantwortet());
  EXPECT_TRUE(anwendung->rueckblick_offen());  // the steps after the submission ran at once
  ASSERT_TRUE(server.angekommen(30s));
}

// The website takes the round end's submission and never answers: closing the window
// does not wait for it. The request is cut off, no thread of the window is left
// waiting, the run stays pending for the next time and the log says so.
TEST_F(Durchgangsfenster, SchliessenWartetNichtAufDieWebseite) {
  test::StockenderServer server;
  const Json run = einsendbarer_lauf(server.adresse());
  bauen();
  anwendung->neuer_durchgang(run);
  ASSERT_TRUE(server.angekommen(30s));
  testing::internal::CaptureStdout();
  const auto start = std::chrono::steady_clock::now();
  anwendung->beenden();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  const std::string log = testing::internal::GetCapturedStdout();
  // For the record only, never judged: the time depends on the machine.
  std::cout << "Schließen während der Einsendung: " << ms.count() << " ms" << std::endl;
  EXPECT_FALSE(faeden::lebt("quarn-einsenden"));
  EXPECT_NE(log.find(einsenden::ABGEBROCHEN_HINWEIS), std::string::npos) << log;
  EXPECT_EQ(einsenden::offene().size(), 1u);
}

TEST_F(Durchgangsfenster, MitDemSpielBeenden) {
  bauen();
  // The start-up's own messages (here: no save file) come before the game's, not
  // over it: on a busy machine the start-up can still be at work when the game shows.
  // It begins a moment after the window is up, so its message is waited for first.
  ASSERT_TRUE(test::tk_bis([&] { return anwendung->meldung().ton() == "warn"; }, 30s))
      << anwendung->meldung().gelesen();
  ASSERT_TRUE(test::tk_bis([] { return !faeden::lebt("quarn-start"); }, 30s));
  tk::rufen({"update"});
  const std::string exe = test::eigener_spielname();
  app_config::roh::set(app_config::konfiguration(), "spiel.mit_spiel_beenden", true);
  game_control::Spielsteuerung steuerung(spielfakten::STEAM_APPID, exe);
  auto* a = anwendung.get();
  steuerung.beim_start([a](const game_control::Spielzustand& z) { a->spaeter([a, z] { a->spiel_da(z); }); });
  steuerung.beim_ende([a](const game_control::Spielzustand&) { a->spaeter([a] { a->spiel_weg({}); }); });
  auto spiel = std::make_unique<test::Hintergrundprozess>(test::programmkopie("/bin/sleep", exe));
  steuerung.beobachtung_starten();
  ASSERT_TRUE(test::tk_bis([&] { return a->meldung().ton() == "gut"; }, 30s))
      << a->meldung().gelesen() << " (" << a->meldung().ton() << ")";
  EXPECT_EQ(a->meldung().gelesen(), "Quarn Zezez erkannt (PID " + std::to_string(spiel->pid()) + ").");

  spiel->beenden();
  // Runs until the window closes by itself; a safety end fails the test instead of hanging it.
  bool von_selbst = true;
  tk::nach(60s, [&] {
    von_selbst = false;
    a->beenden();
  });
  a->laufen();
  steuerung.stoppen();
  EXPECT_TRUE(von_selbst);
  EXPECT_TRUE(a->beendet());
}

}  // namespace
}  // namespace qv
