// The settings view in a window under a private X server: the consent and its
// submission job, the game folder chooser, the confirmation card, the reset, the
// sliders, the developer self-test, the facts and the language rebuild.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <future>
#include <memory>
#include <thread>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "exchange/update.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/faeden.hpp"
#include "foundation/raum.hpp"
#include "foundation/pfade.hpp"
#include "foundation/spielfakten.hpp"
#include "foundation/sprache.hpp"
#include "game/game_control.hpp"
#include "support/anzeige.hpp"
#include "support/testserver.hpp"
#include "support/testumgebung.hpp"
#include "support/tk_warten.hpp"
#include "tk/tk.hpp"
#include "views/videzar_settings/einstellungen.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
namespace ve = view_einstellungen;
using json_io::Json;
using namespace std::chrono_literals;
using sprache::t;

std::string rufen_text(const std::string& label) { return tk::rufen({label, "cget", "-text"}); }

// The view runs in a real Tk window with a real configuration, while sending, its tally and the
// autostart are replaced by functions that only record or answer. A test puts its own substitutes
// into werkzeuge before it calls bauen(), which hands them to the view.
class Einstellungsansicht : public ::testing::Test {
 protected:
  void SetUp() override {
    // The display has to exist before Tk starts, because Tk connects to it then. If Tk does not
    // start, the assertion ends SetUp and the test body is skipped, but TearDown still runs, with
    // no view built.
    anzeige = std::make_unique<test::EigeneAnzeige>();
    sprache::sprache_setzen("de");
    ASSERT_TRUE(tk::starten());
    app_theme::thema_setzen();
    konfig = app_config::Konfiguration::laden(test::wurzel() / "config.json");
    spiel = std::make_unique<game_control::Spielsteuerung>(spielfakten::STEAM_APPID, game_control::EXE_NAME, konfig.get());
    // The services hold plain pointers to objects the fixture owns, so configuration and game
    // control must outlive the view.
    dienste.config = konfig.get();
    dienste.spiel = spiel.get();
    dienste.version = "9.9.9";
    // The message arrives as text and kind but is stored as kind and text; gemeldet() reads the
    // pairs in that stored order.
    dienste.melde = [this](const std::string& text, const std::string& art) { meldungen.emplace_back(art, text); };
    // The standard tools come first and are then replaced one by one. Whatever is not replaced
    // below or in a test stays the real thing.
    werkzeuge = ve::Werkzeuge::standard();
    // This tally stays at zero whatever a test sends, so the row for sent runs reads "Noch nichts
    // gesendet" even after a successful job.
    werkzeuge.einsende_stand = [] { return Json{{"gesendet", 0}, {"offen", 0}}; };
    werkzeuge.einsende_host = "quarn.example";
    // The wish is recorded and reported back as already in effect, so a test can check the order
    // and number of wishes without touching the system's autostart.
    werkzeuge.autostart_setzen = [this](bool an) {
      autostart_wuensche.push_back(an);
      game_control::Autostartzustand z;
      z.eingetragen = z.wirklich_aktiv = an;
      return z;
    };
    werkzeuge.senden = [this] {
      ++sendeaufrufe;
      return einsenden::Einsendebilanz{};
    };
  }
  void TearDown() override {
    // The view's workers call the fixture's substitutes: they end before it goes.
    EXPECT_TRUE(test::warten_bis([] { return !faeden::lebt("quarn-einst-"); }));
    // The view goes first, while Tk can still destroy its widgets. Leaving it to the fixture's
    // destructor would be too late: meldungen is declared after ansicht and would be gone before
    // it.
    ansicht.reset();
    tk::beenden();
    sprache::sprache_setzen("de");
  }
  // On a second call the new view is built before the assignment destroys the old one, so both
  // exist for a moment. A reference from an earlier call is invalid afterwards.
  ve::Ansicht& bauen() {
    ansicht = std::make_unique<ve::Ansicht>(".", dienste, werkzeuge);
    tk::rufen({"wm", "geometry", ".", "972x760"});
    tk::rufen({"pack", ansicht->rahmen(), "-fill", "both", "-expand", 1});
    tk::abarbeiten();
    return *ansicht;
  }
  // Without a kind any message with this text counts; the text itself must match in full.
  bool gemeldet(const std::string& text, const std::string& art = "") const {
    for (const auto& [a, t] : meldungen)
      if (t == text && (art.empty() || a == art)) return true;
    return false;
  }
  // Both conditions are needed: facts from an earlier gathering stay held while a new one runs, so
  // their presence alone does not show that the rows are up to date.
  bool fakten_da() {
    return test::tk_bis([&] { return ansicht->fakten_.has_value() && !ansicht->laeuft("fakten"); }, 30s);
  }

  // Members are destroyed in reverse order, so the display, declared first, outlasts all the
  // others.
  std::unique_ptr<test::EigeneAnzeige> anzeige;
  std::unique_ptr<app_config::Konfiguration> konfig;
  std::unique_ptr<game_control::Spielsteuerung> spiel;
  app::Dienste dienste;
  ve::Werkzeuge werkzeuge;
  std::unique_ptr<ve::Ansicht> ansicht;
  std::vector<std::pair<std::string, std::string>> meldungen;
  std::vector<bool> autostart_wuensche;
  int sendeaufrufe = 0;
};

TEST_F(Einstellungsansicht, EinwilligungSendetDieOffenenDurchgaenge) {
  int offen = 30;
  werkzeuge.senden = [&] {
    ++sendeaufrufe;
    einsenden::Einsendebilanz b;
    if (offen == 0) {
      b.grund = einsenden::NICHTS_OFFEN;
      return b;
    }
    // One call takes 25 runs at most. The 30 open ones go as 25 and then 5, and a third call finds
    // nothing open, which ends the job. Hence three calls and one message with the sum of 30.
    b.gesendet = b.angenommen = std::min(offen, 25);
    b.bekannt = 0;
    offen -= b.gesendet;
    return b;
  };
  auto& a = bauen();
  a.s_einsenden->umschalten();
  // This is checked before any event is processed: the switch itself writes the waiting text and
  // stores the consent, without waiting for the worker.
  EXPECT_EQ(a.w_eingesendet->wert_text(), "Sende …");
  EXPECT_EQ(konfig->get("daten.einsenden"), true);
  ASSERT_TRUE(test::tk_bis([&] { return gemeldet("30 Durchgänge sind angekommen.", "gut"); }, 30s));
  EXPECT_EQ(sendeaufrufe, 3);
  EXPECT_EQ(a.w_eingesendet->wert_text(), "Noch nichts gesendet");

  // Switching off sends nothing and says so.
  a.s_einsenden->umschalten();
  tk::abarbeiten();
  EXPECT_EQ(sendeaufrufe, 3);
  EXPECT_EQ(rufen_text(a.s_einsenden->erklaerung_label()), "Aus. Nichts wird gesendet, bis Sie das hier einschalten.");
}

TEST_F(Einstellungsansicht, EinScheiternderSenderHinterlaesstKeinSende) {
  werkzeuge.senden = []() -> einsenden::Einsendebilanz { throw std::runtime_error("Netz weg"); };
  auto& a = bauen();
  a.s_einsenden->umschalten();
  // The end of the job alone is not enough to wait for, since the row must also have left its
  // waiting text. A sender that throws must not leave "Sende …" standing.
  ASSERT_TRUE(test::tk_bis([&] { return !a.laeuft("einsenden") && a.w_eingesendet->wert_text() != "Sende …"; }, 30s));
  EXPECT_EQ(a.w_eingesendet->wert_text(), "Noch nichts gesendet");
  EXPECT_TRUE(gemeldet("Nicht gesendet: Netz weg", "warn"));
}

TEST_F(Einstellungsansicht, SpielordnerNurMitDerSpieldatei) {
  const fs::path leer = test::neuer_ordner("ohne_spiel");
  const fs::path spiel_ordner = test::neuer_ordner("mit_spiel");
  // Two bytes of content are enough for the folder to be accepted later on; what counts here is a
  // file of the expected name.
  test::schreiben(spiel_ordner / game_control::EXE_NAME, "MZ");
  std::optional<fs::path> antwort = leer;
  std::string gefragter_titel;
  // This stands in for the folder dialog, which would wait for a user. It returns whatever antwort
  // holds at that moment, so one view can be given a wrong folder, a cancelled dialog and a right
  // folder in turn.
  werkzeuge.ordner_waehlen = [&](const std::string&, const std::string& titel, const fs::path&) {
    gefragter_titel = titel;
    return antwort;
  };
  auto& a = bauen();
  a.spielordner_waehlen();
  EXPECT_EQ(gefragter_titel, "Spielordner von Quarn Zezez");
  EXPECT_TRUE(gemeldet("In diesem Ordner liegt keine quarnRovaz.exe.", "warn"));
  EXPECT_NE(a.w_spielordner->zusatz_text().find("dort liegt keine quarnRovaz.exe. Nicht übernommen."), std::string::npos);
  EXPECT_TRUE(konfig->get("spiel.pfad").is_null());

  antwort.reset();  // cancelled: nothing happens
  a.spielordner_waehlen();
  EXPECT_TRUE(konfig->get("spiel.pfad").is_null());

  antwort = spiel_ordner;
  a.spielordner_waehlen();
  EXPECT_EQ(konfig->get("spiel.pfad"), spiel_ordner.string());
  // The path is in the configuration at once, but the row gets its final value and note from the
  // facts gathered afterwards, so the test waits for them.
  ASSERT_TRUE(fakten_da());
  EXPECT_EQ(a.w_spielordner->voll(), spiel_ordner.string());
  EXPECT_EQ(a.w_spielordner->zusatz_text(), "Von Hand gewählt.");
  EXPECT_EQ(a.w_spielordner->knopfpfade().size(), 3u);  // "Automatik" came first
}

TEST_F(Einstellungsansicht, RueckfrageEscapeBrichtAb) {
  auto& a = bauen();
  // The window's own Escape binding is emptied first. Only then does the empty result at the end
  // show that the card has put back what it found and left nothing of its own.
  tk::rufen({"bind", ".", "<Escape>", ""});
  a.zuruecksetzen_fragen();
  ASSERT_EQ(a.rueckfragen.size(), 1u);
  auto karte = a.rueckfragen.back();
  tk::abarbeiten();
  // The focus starts on the declining button, and the next tab stop is not the confirming one, so
  // a key pressed in haste does not reset anything.
  EXPECT_EQ(tk::rufen({"focus"}), karte.nein_knopf().pfad());
  EXPECT_EQ(tk::rufen({"tk_focusNext", karte.nein_knopf().pfad()}) == karte.ja_knopf().pfad(), false);
  // The key goes to the button that has the focus. Tk passes it on to the bindings of the window
  // around it, which is how a binding on "." gets to see it.
  tk::rufen({"event", "generate", karte.nein_knopf().pfad(), "<Escape>"});
  tk::abarbeiten();
  EXPECT_FALSE(karte.offen());
  EXPECT_TRUE(gemeldet("Nichts geändert.", "info"));
  EXPECT_EQ(tk::rufen({"bind", ".", "<Escape>"}), "");  // the window's binding is its own again
  EXPECT_EQ(konfig->get("spiel.startwarten_ms"), 40000);
}

TEST_F(Einstellungsansicht, ZuruecksetzenZeigtDieGespeichertenWerte) {
  // The three values differ from their defaults and are stored before the view is built, so the
  // same widgets can be checked first with these and later with the defaults.
  konfig->set("daten.einsenden", true);
  konfig->set("spiel.startwarten_ms", 90000);
  konfig->set("anwendung.erweiterte_einstellungen", true);
  auto& a = bauen();
  a.aktivieren();
  ASSERT_TRUE(fakten_da());
  EXPECT_TRUE(a.s_einsenden->an());
  // The configuration holds milliseconds and the slider seconds: 90000 becomes 90, and the default
  // of 40000 becomes 40 after the reset.
  EXPECT_DOUBLE_EQ(a.r_warten->wert(), 90);
  // Tk names the geometry manager of a widget that is laid out and gives an empty string for one
  // that is not. This tells whether the card of extended settings is shown.
  EXPECT_EQ(tk::rufen({"winfo", "manager", a.k_erweitert->pfad()}), "pack");
  // With English set, the reset also has to change the language back, which rebuilds the view. The
  // widgets are replaced on the way, so the waits first ask whether the row exists at all.
  a.sprache_umschalten("en", true);
  ASSERT_TRUE(test::tk_bis([&] { return a.w_sprache && a.w_sprache->wert_text() == "English"; }));

  a.zuruecksetzen_fragen();
  a.rueckfragen.back().bestaetigen();
  ASSERT_TRUE(test::tk_bis([&] { return a.w_sprache && a.w_sprache->wert_text() == "Deutsch"; }));
  // The autostart wish and the facts come from background work and may arrive after the language
  // row has changed, so they get a wait of their own.
  ASSERT_TRUE(test::tk_bis([&] { return !autostart_wuensche.empty() && !a.laeuft("fakten"); }));
  tk::abarbeiten();
  EXPECT_EQ(sprache::aktuelle_sprache(), "de");
  EXPECT_EQ(konfig->get("daten.einsenden"), false);
  EXPECT_FALSE(a.s_einsenden->an());
  EXPECT_DOUBLE_EQ(a.r_warten->wert(), 40);
  EXPECT_EQ(tk::rufen({"winfo", "manager", a.k_erweitert->pfad()}), "");
  EXPECT_EQ(autostart_wuensche, std::vector<bool>{false});
  EXPECT_TRUE(gemeldet("Einstellungen auf die Vorgaben zurückgesetzt.", "gut"));
}

// German stays German here and no rebuild brings fresh widgets, so the reset has to set the
// existing switch, its explanation and the slider itself.
TEST_F(Einstellungsansicht, ZuruecksetzenOhneSprachwechselRichtetSchalterUndRegler) {
  konfig->set("daten.einsenden", true);
  konfig->set("spiel.startwarten_stabil_ms", 9000);
  auto& a = bauen();
  a.aktivieren();
  a.zuruecksetzen(true);
  tk::abarbeiten();
  EXPECT_FALSE(a.s_einsenden->an());
  EXPECT_EQ(rufen_text(a.s_einsenden->erklaerung_label()), "Aus. Nichts wird gesendet, bis Sie das hier einschalten.");
  EXPECT_DOUBLE_EQ(a.r_stabil->wert(), 3.0);
}

TEST_F(Einstellungsansicht, ReglerSpeichernStillInMillisekunden) {
  auto& a = bauen();
  // Two sliders count in seconds and are stored times 1000, so 2.5 becomes 2500, while the third
  // already counts in milliseconds and 700 stays 700. As 40 is also the default, the later 75
  // proves that moving the first slider writes.
  a.r_warten->setzen(40, false);
  a.r_stabil->setzen(2.5, false);
  a.r_entprellung->setzen(700, false);
  EXPECT_EQ(konfig->get("spiel.startwarten_ms"), 40000);
  EXPECT_EQ(konfig->get("spiel.startwarten_stabil_ms"), 2500);
  EXPECT_EQ(konfig->get("spiel.savewatch_entprellung_ms"), 700);
  a.r_warten->setzen(75, false);
  EXPECT_EQ(konfig->get("spiel.startwarten_ms"), 75000);
  // Saving a slider's value raises no message; otherwise each move would bring up a notice.
  EXPECT_TRUE(meldungen.empty());
}

TEST_F(Einstellungsansicht, SelbsttestZeigtDieLetzteZeile) {
  const fs::path ordner = test::neuer_ordner("werkzeug");
  std::string skript = "printf 'x\\nLETZTE\\n'";
  // The script is captured by reference and read on each request, so changing the variable is
  // enough to give the next click another outcome.
  werkzeuge.selbsttest = [&]() -> std::optional<ve::Selbsttestauftrag> {
    return ve::Selbsttestauftrag{"/bin/sh", {"-c", skript}, ordner, std::chrono::seconds(60)};
  };
  auto& a = bauen();
  a.selbsttest_starten();
  EXPECT_EQ(a.z_selbsttest->knopf().text(), "Läuft …");
  ASSERT_TRUE(test::tk_bis([&] { return !a.laeuft("selbsttest") && a.z_selbsttest->knopf().text() == "Ausführen"; }, 30s));
  // The output ends with a line break, and the line shown is the last one with text, not the empty
  // rest behind it.
  EXPECT_EQ(a.z_selbsttest->erklaerung_text(), "Bestanden. LETZTE");
  EXPECT_TRUE(gemeldet("Selbsttest bestanden.", "gut"));

  // Without any output the verdict stands alone, with no trailing blank where the last line would
  // be.
  skript = "exit 0";
  a.selbsttest_starten();
  ASSERT_TRUE(test::tk_bis([&] { return !a.laeuft("selbsttest") && a.z_selbsttest->knopf().text() == "Ausführen"; }, 30s));
  EXPECT_EQ(a.z_selbsttest->erklaerung_text(), "Bestanden.");

  // The exit code decides between passed and failed. It is named in the text, and the last output
  // line follows it here as well.
  skript = "echo nein; exit 2";
  a.selbsttest_starten();
  ASSERT_TRUE(test::tk_bis([&] { return !a.laeuft("selbsttest") && a.z_selbsttest->knopf().text() == "Ausführen"; }, 30s));
  EXPECT_EQ(a.z_selbsttest->erklaerung_text(), "Nicht bestanden (Rückgabewert 2). nein");
  EXPECT_TRUE(gemeldet("Selbsttest nicht bestanden.", "warn"));

  werkzeuge.selbsttest = [] { return std::optional<ve::Selbsttestauftrag>(); };
  // With no job to run, the answer is there at once and the button keeps its normal text, so
  // nothing has to be waited for. From here on the reference a is no longer valid.
  auto& b = bauen();
  b.selbsttest_starten();
  EXPECT_EQ(b.z_selbsttest->erklaerung_text(), "selftest ist nicht vorhanden.");
  EXPECT_EQ(b.z_selbsttest->knopf().text(), "Ausführen");
}

TEST_F(Einstellungsansicht, FaktenOhneSpielstandUndOhneArchiv) {
  auto& a = bauen();
  // Building the view does not gather anything yet; the row keeps its placeholder until
  // aktivieren() starts the job.
  EXPECT_EQ(a.w_bestand->wert_text(), "wird gelesen …");
  a.aktivieren();
  ASSERT_TRUE(fakten_da());
  EXPECT_NE(a.w_bestand->wert_text(), "wird gelesen …");
  for (auto* zeile : {&a.w_spielstand, &a.w_ort_spielstand}) {
    EXPECT_EQ((*zeile)->wert_text(), "nicht gefunden");
    EXPECT_EQ((*zeile)->zusatz_text(), "Erscheint, sobald Quarn Zezez einmal gespeichert hat.");
  }
  // A click on the value copies the full value, whatever it is.
  a.w_spielstand->kopieren();
  EXPECT_EQ(tk::rufen({"clipboard", "get"}), "nicht gefunden");
  EXPECT_TRUE(gemeldet("In die Zwischenablage gelegt.", "gut"));
  // The refresh timer lives only while the view is active. Leaving it running would keep a hidden
  // view gathering facts.
  EXPECT_TRUE(a.timer_.has_value());
  a.deaktivieren();
  EXPECT_FALSE(a.timer_.has_value());

  // Archive now without a save file: the take-over's reason, no facts job.
  werkzeuge.verlauf_sichern = [] { return ve::verlauf_sichern(); };
  a.verlauf_sichern();
  ASSERT_TRUE(test::tk_bis([&] { return !a.laeuft("verlauf") && a.z_verlauf->knopf().text() == "Jetzt sichern"; }, 30s));
  EXPECT_EQ(a.z_verlauf->erklaerung_text(), "Nicht gesichert: keine Spielstanddatei gefunden");
  EXPECT_TRUE(gemeldet("Verlauf nicht gesichert.", "fehler"));
}

TEST_F(Einstellungsansicht, FaktenTrotzScheiterndemSammlerUndNachSprachwechsel) {
  werkzeuge.quellen = ve::Faktenquellen::standard(nullptr);
  // One throwing source must cost only its own fact. The others are still gathered, and the
  // message counts exactly one that could not be determined.
  werkzeuge.quellen->daten_dir = []() -> fs::path { throw std::runtime_error("Datenordner weg"); };
  auto& a = bauen();
  a.aktivieren();
  ASSERT_TRUE(fakten_da());
  EXPECT_EQ(a.w_bestand->wert_text(), "nicht lesbar");
  EXPECT_TRUE(gemeldet("1 Angabe nicht ermittelbar.", "warn"));

  // A language change rebuilds the view and shows the held facts at once.
  a.deaktivieren();
  sprache::sprache_setzen("en");
  // Nothing here calls for the rebuild: it follows from the language change once events are
  // processed, which the wait takes care of.
  ASSERT_TRUE(test::tk_bis([&] { return a.w_sprache && a.w_sprache->wert_text() == "English"; }));
  EXPECT_EQ(a.w_bestand->wert_text(), "not readable");
  EXPECT_FALSE(a.laeuft("fakten"));  // hidden: no new gathering
  EXPECT_FALSE(a.timer_.has_value());
}

// A refresh asked while the facts are gathered (an archive taken over meanwhile) is not
// lost: once the first gathering is shown, the next one is already on its way.
TEST_F(Einstellungsansicht, FaktenAnfrageWaehrendDesSammelnsFolgtIhmNach) {
  // Two gates hold the first and the second gathering until the test opens them. The futures are
  // shared because the lambda capturing them is stored in a copyable function object, and a plain
  // future cannot be copied.
  std::promise<void> erste, zweite;
  const std::shared_future<void> frei1 = erste.get_future().share(), frei2 = zweite.get_future().share();
  // The worker counts while the test thread reads, hence an atomic.
  std::atomic<int> gesammelt{0};
  werkzeuge.quellen = ve::Faktenquellen::standard(nullptr);
  werkzeuge.quellen->daten_dir = [&gesammelt, frei1, frei2]() -> fs::path {
    (++gesammelt == 1 ? frei1 : frei2).wait();
    return pfade::daten_dir();
  };
  auto& a = bauen();
  a.aktivieren();
  ASSERT_TRUE(test::warten_bis([&] { return gesammelt == 1; }));
  // The first gathering is still held at its gate here, so this request cannot be served at once
  // and has to be remembered.
  a.aktualisieren();
  erste.set_value();
  ASSERT_TRUE(test::tk_bis([&] { return a.fakten_.has_value(); }, 30s));
  // The second gathering cannot slip through before this check, because its gate is still closed.
  // If the view reported itself ready now, the request would have been lost.
  EXPECT_FALSE(a.bereit()) << "nach den ersten Fakten kein zweites Sammeln unterwegs";
  ASSERT_TRUE(test::tk_bis([&] { return gesammelt == 2; }, 30s));
  // Without this the second worker would wait for good, and the wait for the workers in TearDown
  // would fail.
  zweite.set_value();
  EXPECT_TRUE(test::tk_bis([&] { return a.bereit(); }, 30s));
}

TEST_F(Einstellungsansicht, AktualisierungOhneWebsiteUndGleicherName) {
  // The flag holds the check back until the test has seen the waiting text and tried a second job.
  // Otherwise the check could be over before either.
  std::atomic<bool> weiter{false};
  werkzeuge.aktualisierer.pruefen = [&]() -> update::Pruefbefund {
    while (!weiter) std::this_thread::sleep_for(1ms);
    throw std::runtime_error("kaputt");
  };
  auto& a = bauen();
  a.aktualisierung_pruefen();
  EXPECT_EQ(a.w_aktualisierung->wert_text(), "Sehe nach …");
  // A download while the check runs starts nothing of its own.
  EXPECT_FALSE(a.arbeiten("aktualisierung", [](std::stop_token) {}));
  weiter = true;
  ASSERT_TRUE(test::tk_bis([&] { return a.w_aktualisierung->wert_text() != "Sehe nach …"; }, 30s));
  EXPECT_EQ(a.w_aktualisierung->wert_text(), "Nicht aktualisiert: kaputt");
}

// The website takes the update's first request and never answers: the view that goes
// with the closing main window cuts the download off instead of waiting for it, and
// the log says that the program stays as it was.
TEST_F(Einstellungsansicht, SchliessenBrichtEineHaengendeAktualisierungAb) {
  test::StockenderServer server;
  ::setenv("QUARN_WEBSEITE", server.adresse().c_str(), 1);
  auto& a = bauen();
  a.aktualisierung_holen();
  // Only once the server has the request is the download certain to be hanging in the network.
  // Closing earlier could end it before it had begun.
  ASSERT_TRUE(server.angekommen(30s));
  testing::internal::CaptureStdout();
  const auto start = std::chrono::steady_clock::now();
  ansicht.reset();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  const std::string log = testing::internal::GetCapturedStdout();
  // For the record only, never judged: the time depends on the machine.
  std::cout << "Schließen während der Aktualisierung: " << ms.count() << " ms" << std::endl;
  // When the destructor returns, no worker may be left, as it would go on using a view that no
  // longer exists.
  EXPECT_FALSE(faeden::lebt("quarn-einst-"));
  EXPECT_NE(log.find(update::ABGEBROCHEN_HINWEIS), std::string::npos) << log;
}

// The update row's last word stands beside the download button that the check put
// there: in the narrowest window and in both languages it wraps in the room the
// button leaves, whole, and never runs under the button.
TEST_F(Einstellungsansicht, TextNebenDemKnopfBrichtUmStattDarunterZuLaufen) {
  // The four steps of an update are answered on the spot, without network or files: a newer
  // version 10.0.0, one differing file of 8 MiB (8 << 20 bytes), a complete download and a started
  // exchange.
  werkzeuge.aktualisierer.pruefen = [] {
    return update::Pruefbefund{.erreichbar = true, .neuer = true, .hier = "9.9.9", .dort = "10.0.0"};
  };
  werkzeuge.aktualisierer.unterschied = [] {
    return update::Unterschiedsbefund{.erreichbar = true, .dateien = {"QuarnVidezar"}, .bytes = 8 << 20};
  };
  werkzeuge.aktualisierer.laden = [] { return update::Ladebefund{.geladen = 1, .vollstaendig = true}; };
  werkzeuge.aktualisierer.anwenden = [] { return update::Tauschstart{.gestartet = true}; };
  for (const char* code : {"de", "en"}) {
    sprache::sprache_setzen(code);
    auto& a = bauen();
    // This must follow bauen(), which sets the larger window of 972x760.
    tk::rufen({"wm", "geometry", ".", "772x640"});  // the view in the least window, beside the sidebar
    auto& zeile = *a.w_aktualisierung;
    const std::string vorher = zeile.wert_text();
    a.aktualisierung_pruefen();
    // The running text alone would be a poor sign, as the row shows another text before the check
    // as well. The wait therefore asks for the button, the end of the job and a text that is
    // neither of the two.
    ASSERT_TRUE(test::tk_bis([&] { return zeile.knopfpfade().size() == 1 && !a.laeuft("aktualisierung") &&
                                          zeile.wert_text() != vorher && zeile.wert_text() != t("einstellungen.aktualisierung_laeuft"); }, 30s));
    a.aktualisierung_holen();
    ASSERT_TRUE(test::tk_bis([&] { return zeile.wert_text() == t("einstellungen.aktualisierung_neustart"); }, 30s));
    app_theme::in_sicht_bringen(zeile.pfad());
    // Tk computes positions and sizes when it lays out the widgets, so pending layout is finished
    // before anything is measured.
    tk::rufen({"update"});
    const auto x = [](const std::string& w) { return tk::rufen_als<int>({"winfo", "rootx", w}); };
    const std::string wert = zeile.wert_label(), knopf = zeile.knopfpfade().front();
    // Both positions are screen coordinates. The left edge of the text plus the width it asks for
    // must not pass the left edge of the button.
    EXPECT_LE(x(wert) + tk::rufen_als<int>({"winfo", "reqwidth", wert}), x(knopf)) << code;
    // A label that asks for more width than it was given would be cut, even if it does not touch
    // the button.
    EXPECT_LE(tk::rufen_als<int>({"winfo", "reqwidth", wert}), tk::rufen_als<int>({"winfo", "width", wert})) << code;
    std::string abgeschnitten;
    for (const auto& s : app_theme::abgeschnittene_texte(zeile.pfad())) abgeschnitten += " \"" + s.text + "\"";
    EXPECT_EQ(abgeschnitten, "") << code;
    // The view goes before the next language is set; otherwise the old one would react to the
    // change and rebuild itself.
    ansicht.reset();
  }
}

TEST_F(Einstellungsansicht, ZeilenNehmenIhreBreiteVonAussen) {
  tk::rufen({"frame", ".f", "-background", "#241a13"});
  tk::rufen({"pack", ".f", "-fill", "both", "-expand", 1});
  const auto umbruch = [](const std::string& w) { return tk::rufen_als<int>({w, "cget", "-wraplength"}); };

  ve::Fliesstext absatz(".f", "Ein Absatz");
  // The paragraph starts at 620. A change of 15 is below the step of 16 and is ignored, while 700
  // is 80 away and is taken over.
  absatz.umbrechen(620 + 15);  // less than 16 px: stays
  EXPECT_EQ(umbruch(absatz.pfad()), 620);
  absatz.umbrechen(700);
  EXPECT_EQ(umbruch(absatz.pfad()), 700);
  absatz.umbrechen(100);  // never narrower than 220
  EXPECT_EQ(umbruch(absatz.pfad()), 220);

  const std::string lang = "/home/nutzer/.local/share/Steam/steamapps/common/Quarn Zezez/Spielstaende/zvSave.ini";
  ve::Wertzeile zeile(".f", "Spielstand", "", "", {}, true, true);
  tk::rufen({"pack", zeile.pfad(), "-fill", "x"});
  zeile.setzen({}, {}, {}, lang);
  // 208 px of the row do not belong to the value column. 579 - 208 leaves 371, which is 11 more
  // than 360 and so still below the step of 12.
  zeile.breite_setzen(208 + 360 + 11);  // less than 12 px from the first 360: stays
  EXPECT_EQ(umbruch(zeile.zusatz_label()), 360);
  // 100 - 208 would be negative, so the lower limit applies.
  zeile.breite_setzen(100);  // the value column keeps 160 px
  EXPECT_EQ(umbruch(zeile.zusatz_label()), 160);
  const std::string gezeigt = zeile.wert_text();
  EXPECT_LT(gezeigt.size(), lang.size());
  // The path is shortened so that its end remains, since the file name tells more than the folders
  // before it.
  EXPECT_TRUE(gezeigt.ends_with("/zvSave.ini")) << gezeigt;
  // The fit is measured in pixels with the font of the row, because a number of characters says
  // little about the width in a proportional font.
  EXPECT_LE(tk::rufen_als<int>({"font", "measure", app_theme::schrift("text").name, gezeigt}), 160);
  EXPECT_EQ(zeile.voll(), lang);  // a click copies the whole path
}

}  // namespace
}  // namespace qv
