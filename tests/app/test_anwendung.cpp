// The main window in process, under a private X server: the view table with its
// placeholder and error panel, the switch between views, footer messages, the
// language change, the hand-off and recorded callback errors.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/anwendung.hpp"
#include "app/erkennung.hpp"
#include "app/hauptfenster_pruefung.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_config_roh.hpp"
#include "foundation/bausteine.hpp"
#include "foundation/json_io.hpp"
#include "foundation/sprache.hpp"
#include "support/anzeige.hpp"
#include "support/hauptfensterprobe.hpp"
#include "support/hintergrund.hpp"
#include "support/tk_warten.hpp"
#include "tk/tk.hpp"

namespace qv {
namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A view that counts the calls of the protocol.
struct Zaehler {
  // Kept outside the view, so the test can still read the counts whatever happens to the view
  // object.
  int gebaut = 0, aktiviert = 0, deaktiviert = 0, neu_getextet = 0;
};

class Zaehlansicht : public app::Ansicht {
 public:
  // Holds only a reference to the counters, so they must outlive the view. The frame is created in
  // Tk under a fresh path below the parent the window hands in.
  Zaehlansicht(const std::string& eltern, Zaehler& z) : z_(z) {
    rahmen_ = app_theme::neuer_pfad(eltern);
    tk::rufen({"frame", rahmen_});
    ++z_.gebaut;
  }
  const std::string& rahmen() const override { return rahmen_; }
  void aktivieren() override { ++z_.aktiviert; }
  void deaktivieren() override { ++z_.deaktiviert; }
  void texte_erneuern() override { ++z_.neu_getextet; }

 private:
  Zaehler& z_;
  std::string rahmen_;
};

// Looks for a widget below wurzel whose text matches in full; a text that merely contains the
// wanted one does not count.
bool zeigt_text(const std::string& wurzel, const std::string& text) {
  for (const auto& s : app_theme::texte(wurzel))
    if (s.text == text) return true;
  return false;
}

class Anwendungsobjekt : public test::Hauptfensterprobe {
 protected:
  // Opens the main window with two factories: an overview that counts its calls and a statistics
  // view that fails to build. Views without a factory get the placeholder. A test calls this
  // itself, so it can change the settings beforehand.
  void bauen() {
    std::map<std::string, app::Fabrik> fabriken;
    fabriken["uebersicht"] = [this](const std::string& eltern, const app::Dienste& d) {
      // The services have to be usable already while a view is being built, since a view may keep
      // them from its constructor on.
      EXPECT_TRUE(d.melde && d.zeige_ansicht && d.config);
      return std::make_unique<Zaehlansicht>(eltern, uebersicht);
    };
    // The return type is spelled out because a body that only throws would be deduced as void. The
    // attempt is counted before the throw, or failures would leave no trace.
    fabriken["statistik"] = [this](const std::string&, const app::Dienste&) -> std::unique_ptr<app::Ansicht> {
      ++statistik_versuche;
      throw std::runtime_error("kaputt gebaut");
    };
    anwendung = std::make_unique<app::Anwendung>(
        app::Anwendung::Optionen{
        .minimiert = false, .autostart = false, .fabriken = fabriken, .meldung_standzeit = app::MELDUNG_STANDZEIT,
        .spiel_exe = test::eigener_spielname()});
  }
  Zaehler uebersicht;
  int statistik_versuche = 0;
};

TEST_F(Anwendungsobjekt, FehlschlagendeAnsichtWirdFehlerkarteUndNurEinmalVersucht) {
  bauen();
  // The start view is open as soon as the window is built, without a call to zeige_ansicht.
  ASSERT_EQ(anwendung->aktuelle(), "uebersicht");
  anwendung->zeige_ansicht("statistik");
  EXPECT_EQ(anwendung->titel(), "Quarn Videzar \u2013 Statistik");
  // The pointer is kept to compare it after the round trip: the same address shows that the panel
  // was reused and not built again.
  auto* fehler = anwendung->ansicht("statistik");
  ASSERT_NE(fehler, nullptr);
  EXPECT_TRUE(zeigt_text(fehler->rahmen(), "kaputt gebaut"));
  EXPECT_TRUE(zeigt_text(fehler->rahmen(), sprache::t("anwendung.fehler_kopf")));
  EXPECT_TRUE(zeigt_text(fehler->rahmen(), sprache::t("anwendung.fehler_karte")));

  // Away and back: the same panel, no second attempt; the other views work.
  anwendung->zeige_ansicht("builds");
  EXPECT_TRUE(zeigt_text(anwendung->ansicht("builds")->rahmen(), sprache::t("anwendung.nicht_gebaut")));
  anwendung->zeige_ansicht("statistik");
  EXPECT_EQ(anwendung->ansicht("statistik"), fehler);
  EXPECT_EQ(statistik_versuche, 1);
  // Runs over all navigation entries, so it fails both when the right one is unmarked and when a
  // second one is still marked.
  for (const auto& [schluessel, eintrag] : anwendung->eintraege()) EXPECT_EQ(eintrag.aktiv(), schluessel == "statistik");
}

// Whatever a view throws while it is built, its card says what went wrong in the user's words
// and language: the file and the reason of a system's failure, what a JSON failure means, our
// own message; never the exception's C++ type or a library's text.
TEST_F(Anwendungsobjekt, FehlerkarteSprichtDieWorteDerNutzerin) {
  // One failure per view: which view throws what, in which language it is shown, and the sentence
  // expected on its card.
  struct Fall {
    const char* ansicht;
    const char* sprache;
    std::function<void()> werfen;
    std::string karte;
  };
  const fs::path items = "/daten/items.json";
  // The JSON cases raise real library errors: a lookup by name in an array is a type error, and
  // the cut-off text is a parse error. The file case carries path and error code separately, from
  // which the card makes one line.
  const std::vector<Fall> faelle{
      {"statistik", "de", [] { throw std::runtime_error("kaputt gebaut"); }, "kaputt gebaut"},
      {"builds", "de", [] { (void)json_io::Json::parse("[1]").at("x"); }, "Daten nicht in der erwarteten Form"},
      {"videzar", "en",
       [&] { throw fs::filesystem_error("open", items, std::make_error_code(std::errc::permission_denied)); },
       "/daten/items.json: no permission"},
      {"einstellungen", "de", [] { (void)json_io::Json::parse("{\"a\": "); }, "keine gültigen JSON-Daten"},
  };
  std::map<std::string, app::Fabrik> fabriken;
  // Each factory refers to its entry in faelle, so the vector must neither grow nor go away while
  // the window can still build views. The loop variable must be a reference too; a copy would be
  // gone after its round.
  for (const auto& f : faelle)
    fabriken[f.ansicht] = [&f](const std::string&, const app::Dienste&) -> std::unique_ptr<app::Ansicht> {
      f.werfen();
      return nullptr;
    };
  anwendung = std::make_unique<app::Anwendung>(app::Anwendung::Optionen{
      .minimiert = false, .autostart = false, .fabriken = fabriken, .meldung_standzeit = app::MELDUNG_STANDZEIT,
      .spiel_exe = test::eigener_spielname()});
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.ansicht);
    // The language has to be set before the view is shown, because showing it for the first time
    // builds the card. The expected texts below are looked up in the same language.
    sprache::sprache_setzen(f.sprache);
    anwendung->zeige_ansicht(f.ansicht);
    const auto* karte = anwendung->ansicht(f.ansicht);
    ASSERT_NE(karte, nullptr);
    std::vector<std::string> gezeigt;
    for (const auto& s : app_theme::texte(karte->rahmen())) gezeigt.push_back(s.text);
    // Compares the complete list of texts in order, not just single ones, so an extra line with an
    // exception type or a library's wording would fail the test.
    EXPECT_EQ(gezeigt, (std::vector<std::string>{app::beschriftung(f.ansicht), sprache::t("anwendung.fehler_kopf"),
                                                 sprache::t("anwendung.fehler_karte"), f.karte,
                                                 sprache::t("anwendung.fehler_fuss")}));
  }
  // Leaves German behind whichever case stands last in the table.
  sprache::sprache_setzen("de");
}

TEST_F(Anwendungsobjekt, DieGezeigteAnsichtNochmalRuftNichts) {
  bauen();
  // Building the window has already built and activated the start view once.
  EXPECT_EQ(uebersicht.gebaut, 1);
  EXPECT_EQ(uebersicht.aktiviert, 1);
  anwendung->zeige_ansicht("uebersicht");
  EXPECT_EQ(uebersicht.aktiviert, 1);
  EXPECT_EQ(uebersicht.deaktiviert, 0);
  // Going away and back deactivates once and activates a second time, but the view is not built
  // again.
  anwendung->zeige_ansicht("videzar");
  anwendung->zeige_ansicht("uebersicht");
  EXPECT_EQ(uebersicht.gebaut, 1);
  EXPECT_EQ(uebersicht.aktiviert, 2);
  EXPECT_EQ(uebersicht.deaktiviert, 1);
  // Read while the window is still open: the last view is stored on the switch itself, not only on
  // quitting.
  EXPECT_EQ(app_config::roh::get(app_config::konfiguration(), "anwendung.letzte_ansicht"), "uebersicht");
}

TEST_F(Anwendungsobjekt, UnbekannteAnsichtMeldetUndBleibt) {
  bauen();
  // Braces, brackets and the dollar sign have a meaning in Tcl. The name must come back unchanged
  // in the message, which shows that it was passed as data and not evaluated as script.
  anwendung->zeige_ansicht("kram{[$x]}");
  EXPECT_EQ(anwendung->aktuelle(), "uebersicht");
  EXPECT_EQ(anwendung->meldung().gelesen(), "Unbekannte Ansicht \u201Ekram{[$x]}\u201C.");
  EXPECT_EQ(anwendung->meldung().ton(), "warn");
}

TEST_F(Anwendungsobjekt, LetzteAnsichtAusDenEinstellungen) {
  struct Fall {
    const char* gespeichert;
    const char* erwartet;
  };
  // A known name is taken over even though its view fails to build; an empty or unknown one falls
  // back to the overview.
  for (const auto& f : {Fall{"statistik", "statistik"}, Fall{"", "uebersicht"}, Fall{"gibtsnicht", "uebersicht"}}) {
    // Must happen before bauen(), because the start view is chosen while the window is being
    // built.
    app_config::roh::set(app_config::konfiguration(), "anwendung.letzte_ansicht", f.gespeichert);
    bauen();
    EXPECT_EQ(anwendung->aktuelle(), f.erwartet) << f.gespeichert;
    // Each round closes the window, destroys the object and ends Tk before the next one starts, so
    // that every round reads the stored value in a new window.
    anwendung->beenden();
    anwendung.reset();
    tk::beenden();
  }
}

TEST_F(Anwendungsobjekt, BeendenMerktFensterlageUndLetzteAnsicht) {
  bauen();
  anwendung->zeige_ansicht("builds");
  tk::rufen({"wm", "geometry", ".", "1000x700+10+20"});
  // A window manager may apply a new geometry with a delay. Quitting before Tk reports it could
  // store the old position.
  ASSERT_TRUE(test::tk_bis([] { return tk::rufen({"wm", "geometry", "."}) == "1000x700+10+20"; }, 10s));
  anwendung->beenden();
  EXPECT_TRUE(anwendung->beendet());
  EXPECT_EQ(app_config::konfiguration().geometrie_lesen(), "1000x700+10+20");
  EXPECT_EQ(app_config::roh::get(app_config::konfiguration(), "anwendung.letzte_ansicht"), "builds");
  // Quitting takes the Tk interpreter down as well, so no widget may be used after this point.
  EXPECT_FALSE(tk::aktiv());
}

TEST_F(Anwendungsobjekt, SprachwechselTextetRahmenUndAnsichtenNeu) {
  bauen();
  EXPECT_EQ(anwendung->meldung().gelesen(), "Bereit.");
  // The checks follow without turning the event loop, so the switch has to renew all texts before
  // it returns.
  sprache::sprache_setzen("en");
  EXPECT_EQ(anwendung->titel(), "Quarn Videzar \u2013 Overview");
  EXPECT_EQ(anwendung->meldung().gelesen(), "Ready.");
  EXPECT_EQ(anwendung->eintraege().at("einstellungen").pfad().empty(), false);
  EXPECT_EQ(tk::rufen({anwendung->eintraege().at("einstellungen").label(), "cget", "-text"}), "Settings");
  // An open view is told once to renew its texts.
  EXPECT_EQ(uebersicht.neu_getextet, 1);
  // Text that exists only in German is marked while another language is active; in German, and for
  // empty text, nothing is added.
  EXPECT_EQ(anwendung->fremdtext("Spiel gestartet"), "Spiel gestartet  [German]");

  // Another message keeps its wording across a switch.
  anwendung->melde("Etwas geschah.", "gut");
  sprache::sprache_setzen("de");
  EXPECT_EQ(anwendung->meldung().gelesen(), "Etwas geschah.");
  EXPECT_EQ(anwendung->fremdtext("Spiel gestartet"), "Spiel gestartet");
  EXPECT_EQ(anwendung->fremdtext(""), "");

  // A message of the main window's own is made anew in the new language.
  anwendung->melde([] { return sprache::t("anwendung.m.spiel_beendet"); }, "info");
  EXPECT_EQ(anwendung->meldung().gelesen(), "Quarn Zezez wurde beendet.");
  sprache::sprache_setzen("en");
  EXPECT_EQ(anwendung->meldung().gelesen(), "Quarn Zezez has been closed.");
  EXPECT_EQ(anwendung->meldung().ton(), "info");
  sprache::sprache_setzen("de");
}

TEST_F(Anwendungsobjekt, MeldungStehtUndDerBereitTextKommtInDerNeuenSprache) {
  std::map<std::string, app::Fabrik> keine;
  // The short display time of 100 ms lets the test see the message expire without a long wait.
  anwendung = std::make_unique<app::Anwendung>(app::Anwendung::Optionen{
      .minimiert = false, .autostart = false, .fabriken = keine, .meldung_standzeit = 100ms,
      .spiel_exe = test::eigener_spielname()});
  anwendung->melde("Eins", "gut");
  // A new message replaces the previous one at once; the two are not queued.
  anwendung->melde("Zwei", "warn");
  EXPECT_EQ(anwendung->meldung().gelesen(), "Zwei");
  sprache::sprache_setzen("en");
  EXPECT_EQ(anwendung->meldung().gelesen(), "Zwei");
  // The ready text appears only when the message has expired, and by then in the language set
  // meanwhile.
  ASSERT_TRUE(test::tk_bis([&] { return anwendung->meldung().gelesen() == "Ready."; }, 10s));
  EXPECT_EQ(anwendung->meldung().ton(), "info");
}

// A path wider than the footer (a copy of the archive named in the sync's note) breaks after
// its separators, never inside a name: after "/", and inside a name wider than the line after
// "-", "_" or "."; every piece fits the line, and the text stays the message's.
TEST_F(Anwendungsobjekt, LangerPfadBrichtNurNachTrennzeichen) {
  bauen();
  const std::string pfad =
      "/home/nutzerin/.local/share/QuarnVidezar/Sicherungen/Spielstaende/data/verlauf.defekt-1700000000-4242.json";
  const std::string text = "10 Durchgänge aus " + pfad + " zurück ins Archiv geholt.";
  anwendung->melde(text);
  EXPECT_EQ(anwendung->meldung().gelesen(), text);
  const std::string kinder = tk::rufen({"winfo", "children", anwendung->meldung().pfad()});
  // Tk returns the children as a list separated by blanks, and the last one is the label. With a
  // single child rfind finds nothing, and npos + 1 wraps to 0, which takes the whole string.
  const std::string label = kinder.substr(kinder.rfind(' ') + 1);
  const std::string gezeigt = tk::rufen({label, "cget", "-text"});
  const int zeile = std::stoi(tk::rufen({label, "cget", "-wraplength"}));
  const std::string schrift = tk::rufen({label, "cget", "-font"});
  // Secures the premise: if the path fitted into the line, the test would pass without any break
  // being needed.
  ASSERT_GT(std::stoi(tk::rufen({"font", "measure", schrift, pfad})), zeile);
  // Collects the shown text without its line breaks. It must equal the message exactly, so breaks
  // are only inserted and never replace a character. Going byte by byte is fine with the umlauts,
  // because the separators and the line break are ASCII and never occur inside a UTF-8 sequence.
  std::string ohne_umbruch;
  for (std::size_t i = 0; i < gezeigt.size(); ++i) {
    if (gezeigt[i] != '\n') {
      ohne_umbruch += gezeigt[i];
      continue;
    }
    // A break in first place would have no character before it to check.
    ASSERT_GT(i, 0u);
    EXPECT_NE(std::string_view("/-_.").find(gezeigt[i - 1]), std::string_view::npos) << gezeigt;
  }
  EXPECT_EQ(ohne_umbruch, text);
  // Cuts the text at blanks and breaks and measures each piece in the label's own font. When
  // nothing more is found, min() turns npos into the text's end, and von then steps past it and
  // ends the loop.
  for (std::size_t von = 0; von < gezeigt.size();) {
    const std::size_t bis = std::min(gezeigt.find_first_of(" \n", von), gezeigt.size());
    const std::string stueck = gezeigt.substr(von, bis - von);
    EXPECT_LE(std::stoi(tk::rufen({"font", "measure", schrift, stueck})), zeile) << stueck;
    von = bis + 1;
  }
}

TEST_F(Anwendungsobjekt, MeldungMitUnbekanntemTonHatDenMattenPunkt) {
  bauen();
  // The tone is stored as given; only the lookup of its colour falls back to the muted one.
  anwendung->melde("Hallo", "ok");
  EXPECT_EQ(anwendung->meldung().gelesen(), "Hallo");
  EXPECT_EQ(app_theme::Statuspunkt::tonfarbe(anwendung->meldung().ton()), "tinte_matt");
}

TEST_F(Anwendungsobjekt, UebergabeLaeuftAufDemUiFadenUndEndetMitDemBeenden) {
  bauen();
  // On the UI thread before the loop turned: queued, not waited for.
  int gelaufen = 0;
  EXPECT_TRUE(anwendung->spaeter([&] { ++gelaufen; }));
  std::thread fremd([&] { anwendung->spaeter([&] { ++gelaufen; }); });
  // The loop is turned before the join, so that the other thread's hand-off can be carried out
  // while that thread may still be running.
  ASSERT_TRUE(test::tk_bis([&] { return gelaufen == 2; }, 10s));
  fremd.join();
  EXPECT_TRUE(anwendung->ui_bereit());

  anwendung->beenden();
  // After quitting, the hand-off is refused with false. Working off the remaining events then
  // shows that the function was not queued after all.
  EXPECT_FALSE(anwendung->spaeter([&] { ++gelaufen; }));
  tk::abarbeiten();
  EXPECT_EQ(gelaufen, 2);
  anwendung.reset();
}

TEST_F(Anwendungsobjekt, FehlerInRueckrufenWerdenFestgehalten) {
  bauen();
  tk::nach(0ms, [] { throw std::runtime_error("im Zeitgeber"); });
  ASSERT_TRUE(test::tk_bis([&] { return !anwendung->fehler_in_rueckrufen().empty(); }, 10s));
  // The record for the self-check does name the C++ type, unlike the card a user sees when a view
  // fails.
  EXPECT_EQ(anwendung->fehler_in_rueckrufen().front(), "std::runtime_error: im Zeitgeber");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(SkaliertesVidezar, GroesseSkaliertJedenPixel) {
  // Works without the fixture, so display and Tk are started here by hand, and Tk is ended while
  // the display still exists.
  test::EigeneAnzeige anzeige;
  ASSERT_TRUE(tk::starten());
  tk::rufen({"wm", "withdraw", "."});
  // The screen's own DPI factor, then the size setting on top of it.
  auto eins = app::skaliertes_videzar(".", {380, 520, 40, 40}, 0.85, 1.0, false);
  // The display's own factor is unknown, so the size at scale 1.0 serves as the measure and only
  // the ratio is tested: at 0.25 a quarter of grund, give or take one pixel for rounding.
  const int grund = eins->px(1000);
  eins->close();
  for (const double skala : {0.25, 2.0}) {
    auto fenster = app::skaliertes_videzar(".", {380, 520, 40, 40}, 0.85, skala, false);
    EXPECT_NEAR(fenster->px(1000), grund * skala, 1.0) << skala;
    // Even a tenth of a unit at scale 0.25 must stay one pixel wide, or thin lines would vanish.
    EXPECT_GE(fenster->px(0.1), 1) << skala;
    fenster->close();
  }
  tk::beenden();
}

// The self-check's measured values name the last report's figures, only its
// state when the tick read no picture, and that none came when there is none.
TEST(Hauptfensterpruefung, ErkennungsberichtInDenMesswerten) {
  // The durations are chosen for their notation: the line has to print 31.4749199999369 with all
  // its digits and 0.00001 as 1e-05.
  const videzar::Taktbericht laden{.zustand = "ok", .gefunden = 5, .felder = 6, .dauer_ms = 31.4749199999369};
  const videzar::Taktbericht leer{.zustand = "kein_shop", .gefunden = 0, .felder = 0, .dauer_ms = 1e-05};
  const videzar::Taktbericht ohne_spiel{.zustand = "kein_spiel", .takt_s = 1.5};
  // A null pointer stands for no report at all. The case with 0 of 0 fields still prints its
  // figures, while the one without a game prints its state alone.
  const std::pair<const videzar::Taktbericht*, std::string> faelle[] = {
      {&laden, "  Letzter Erkennungsbericht: ok, 5 von 6 Feldern, 31.4749199999369 ms"},
      {&leer, "  Letzter Erkennungsbericht: kein_shop, 0 von 0 Feldern, 1e-05 ms"},
      {&ohne_spiel, "  Letzter Erkennungsbericht: kein_spiel, kein Bild ausgewertet"},
      {nullptr, "  Kein Erkennungsbericht eingegangen."},
  };
  for (const auto& [bericht, zeile] : faelle) EXPECT_EQ(app::erkennungsbericht_zeile(bericht), zeile);
}

}  // namespace
}  // namespace qv
