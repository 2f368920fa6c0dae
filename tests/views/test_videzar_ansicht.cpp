// The overlay view in process, under a private X server, with a recording
// overlay control: the number field, the write-through to the settings and the
// calls to the control, the run counter, and the preview list.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "app/videzar_steuerung.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_config_roh.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/sprache.hpp"
#include "foundation/zeit.hpp"
#include "support/anzeige.hpp"
#include "support/testumgebung.hpp"
#include "support/tk_warten.hpp"
#include "tk/tk.hpp"
#include "views/videzar_settings/videzar_ansicht.hpp"
#include "views/videzar_settings/videzar_selbsttest.hpp"

namespace qv {
namespace {
namespace vv = view_videzar;
using json_io::Json;

// An overlay control that records every command and answers as told.
class Probesteuerung : public app::VidezarSteuerung {
 public:
  // Only commands that go through ruf end up here, in call order, and anzahl counts the same calls
  // by name. Queries such as ist_an, position_lesen and letzte_erkennung leave no trace, so an
  // empty list means that no command was given, not that the view never asked anything.
  std::vector<std::string> aufrufe;
  std::map<std::string, int> anzahl;
  // The first part is the success of switching on, the second a text for the user. With {false,
  // ""} the view has to find its own words; with {true, "Wartet auf das Spiel."} it passes the
  // given text on.
  std::pair<bool, std::string> einschalten_antwort{true, ""};
  std::optional<bool> entsperren_antwort = true;  // nothing: throws
  // Answers both position_lesen and festnageln. The two decimals make rounding visible: 72.46 and
  // 18.04 have to reach the settings as 72.5 and 18.0.
  std::optional<app::Lage> lage = app::Lage{72.46, 18.04};
  std::string wirft;  // name of an operation that throws

  // The call is recorded before the throw, so a command that fails still appears in aufrufe and
  // anzahl.
  void ruf(const std::string& name) {
    aufrufe.push_back(name);
    ++anzahl[name];
    if (name == wirft) throw std::runtime_error("kaputt");
  }
  // Stays true whatever einschalten or ausschalten were told; a test that needs the overlay to be
  // off says so through the answers or the stored setting instead.
  bool ist_an() const override { return true; }
  std::pair<bool, std::string> einschalten() override { ruf("einschalten"); return einschalten_antwort; }
  void ausschalten() override { ruf("ausschalten"); }
  void zeigen() override { ruf("zeigen"); }
  void verbergen() override { ruf("verbergen"); }
  void beenden() override { ruf("beenden"); }
  std::optional<videzar::Taktbericht> letzte_erkennung() const override { return letzte; }
  // Holds one listener at a time: a second registration replaces the first. The returned remover
  // captures this object, so the control has to outlive whoever keeps the remover.
  app::Entferner beim_erkennen(std::function<void(const videzar::Taktbericht&)> h) override {
    horcher = std::move(h);
    return [this] { horcher = nullptr; };
  }
  // The handler is dropped, so a change of state never reaches the view from this control. Tests
  // change the stored setting or call the view directly.
  app::Entferner beim_zustandswechsel(std::function<void()>) override { return [] {}; }
  std::optional<app::Lage> position_lesen() const override { return lage; }
  bool entsperren() override {
    ruf("entsperren");
    if (!entsperren_antwort) throw std::runtime_error("gibt es nicht");
    return *entsperren_antwort;
  }
  std::optional<app::Lage> festnageln() override { ruf("festnageln"); return lage; }
  bool ist_entsperrt() const override { return false; }
  void vorschau_an() override { ruf("vorschau_an"); }
  void vorschau_aus() override { ruf("vorschau_aus"); }
  void rundenende() override { ruf("rundenende"); }
  app::Erkennung* erkennung() override { return nullptr; }
  videzar_fenster::VidezarWindow* videzar() override { return nullptr; }

  std::optional<videzar::Taktbericht> letzte;
  // Empty until the view registers. A test calls it to play the part of a recognition tick that
  // delivers a report.
  std::function<void(const videzar::Taktbericht&)> horcher;
};

// Each test gets a fresh Tk application, settings file and view. The view is built and packed but
// not activated; tests that need its running number, its listeners or its reaction to foreign
// writers call aktivieren themselves.
class VidezarAnsicht : public ::testing::Test {
 protected:
  // The order matters: Tk needs the display, the view needs Tk, and the services must be filled in
  // before the view receives them. The settings live in a new folder, so nothing stored by one
  // test reaches the next.
  void SetUp() override {
    test::prozessanzeige(1400, 1000);
    ASSERT_TRUE(tk::starten());
    app_theme::thema_setzen();
    tk::rufen({"wm", "geometry", ".", "1180x760+0+0"});
    sprache::sprache_setzen("de");
    konfig = std::make_unique<app_config::Konfiguration>(test::neuer_ordner("konfig") / "config.json");
    dienste.config = konfig.get();
    dienste.videzar_steuerung = &steuerung;
    dienste.melde = [this](const std::string& text, const std::string& art) { meldungen.emplace_back(art, text); };
    ansicht = std::make_unique<vv::Ansicht>(".", dienste);
    tk::rufen({"pack", ansicht->rahmen(), "-fill", "both", "-expand", 1});
    tk::abarbeiten();
  }
  // The view goes before Tk ends, because its widgets belong to that interpreter. The language
  // outlives the view, and one test switches it to English, so it is set back to German for the
  // next one.
  void TearDown() override {
    ansicht.reset();
    tk::beenden();
    sprache::sprache_setzen("de");
  }
  // Compares the whole text and ignores the kind of message. Messages are never cleared, so a text
  // reported earlier in the same test also counts.
  bool gemeldet(const std::string& text) const {
    for (const auto& [art, t] : meldungen)
      if (t == text) return true;
    return false;
  }

  // Members are destroyed in reverse order, and dienste holds plain pointers to the control and
  // the settings. With the view declared last it goes first, even if TearDown did not get to reset
  // it.
  Probesteuerung steuerung;
  std::unique_ptr<app_config::Konfiguration> konfig;
  app::Dienste dienste;
  std::vector<std::pair<std::string, std::string>> meldungen;
  std::unique_ptr<vv::Ansicht> ansicht;
};

// The self-check's "Sprachrückruf ist abgemeldet": an active view still hears a language
// switch and fails it; once deactivated it passes.
TEST_F(VidezarAnsicht, SprachrueckrufUrteilFehltSolangeDieAnsichtZuhoert) {
  ansicht->aktivieren();
  tk::abarbeiten();
  ASSERT_EQ(ansicht->gebaut_in_, "de");
  const auto zuhoerend = vv::sprachrueckruf_abgemeldet(*ansicht);
  EXPECT_FALSE(zuhoerend.first) << zuhoerend.second;
  ansicht->deaktivieren();
  const auto abgemeldet = vv::sprachrueckruf_abgemeldet(*ansicht);
  EXPECT_TRUE(abgemeldet.first) << abgemeldet.second;
}

TEST_F(VidezarAnsicht, ZahlfeldNimmtKlemmtUndVerwirft) {
  auto& groesse = *ansicht->regler_groesse;
  std::vector<double> gerufen;
  // Replaces the control's own command, so accepted values land in gerufen. Its length then tells
  // whether an input ran the command at all.
  groesse.eigener_befehl() = [&](double w) { gerufen.push_back(w); };
  // Replaces the field's content and sends one key. The focus is forced first, because Tk delivers
  // generated key events properly only to a window that has the focus.
  const auto tippen = [&](const std::string& text, const char* taste) {
    tk::rufen({groesse.feld(), "delete", 0, "end"});
    tk::rufen({groesse.feld(), "insert", 0, text});
    tk::rufen({"focus", "-force", groesse.feld()});
    tk::rufen({"event", "generate", groesse.feld(), taste});
    tk::abarbeiten();
  };
  // Between the slider's steps of 5 the field keeps the typed value.
  tippen("77", "<Return>");
  EXPECT_EQ(groesse.feldtext(), "77");
  EXPECT_DOUBLE_EQ(gerufen.at(0), 77);
  // Escape gives up the typed 90 and brings back the last accepted value, 77.
  tippen("90", "<Escape>");
  EXPECT_EQ(groesse.feldtext(), "77");
  gerufen.clear();
  tippen("150", "<Return>");
  tippen("250", "<Return>");
  // 150 lies within the range and passes unchanged; 250 is cut to the upper end, 200, before the
  // command runs, so command and field agree on the clamped value.
  EXPECT_EQ(gerufen, (std::vector<double>{150, 200}));
  EXPECT_EQ(groesse.feldtext(), "200");
  // Text that is no number is dropped like an escaped input: the field returns to 200 and the
  // count of commands stays at two.
  tippen("Unfug", "<Return>");
  EXPECT_EQ(gerufen.size(), 2u);
  EXPECT_EQ(groesse.feldtext(), "200");
  tippen("120", "<Escape>");
  EXPECT_EQ(groesse.feldtext(), "200");
  EXPECT_EQ(gerufen.size(), 2u);
  // Silent setting never runs the command.
  groesse.setzen(80);
  EXPECT_EQ(gerufen.size(), 2u);
  EXPECT_EQ(groesse.feldtext(), "80");

  // Dragging: the command on every move, the field following each one.
  tk::rufen({"update"});
  // The slider draws on a canvas, its first child, and the mouse events have to go there. The
  // update before this makes the width below the real one; without it the quarter points could
  // fall together.
  const std::string leinwand = tk::als_liste(tk::rufen({"winfo", "children", groesse.regler()})).at(0);
  const int breite = tk::rufen_als<int>({"winfo", "width", leinwand});
  tk::rufen({"event", "generate", leinwand, "<ButtonPress-1>", "-x", breite / 4, "-y", 5});
  const std::string erstes = groesse.feldtext();
  tk::rufen({"event", "generate", leinwand, "<B1-Motion>", "-x", breite * 3 / 4, "-y", 5});
  // Two commands remain from typing 150 and 250; the press adds index 2 and the motion index 3.
  // The move from a quarter to three quarters of the width must therefore give a rising value.
  ASSERT_EQ(gerufen.size(), 4u);
  EXPECT_LT(gerufen[2], gerufen[3]);
  EXPECT_EQ(erstes, app_theme::zahl(gerufen[2]));
  EXPECT_EQ(groesse.feldtext(), app_theme::zahl(gerufen[3]));
}

TEST_F(VidezarAnsicht, ZahlfeldSchreibtDieLage) {
  auto& links = *ansicht->regler_links;
  tk::rufen({links.feld(), "delete", 0, "end"});
  tk::rufen({links.feld(), "insert", 0, "72,5"});
  // Takes the field's text over without a key event. The control's own command is in place here,
  // so the value goes on to the settings: "72,5" with the German comma is stored as 72.5, and 120
  // is cut to 100.
  links.feld_uebernehmen();
  EXPECT_EQ(links.feldtext(), "72,5");
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.position.links_prozent"), 72.5);
  tk::rufen({links.feld(), "delete", 0, "end"});
  tk::rufen({links.feld(), "insert", 0, "120"});
  links.feld_uebernehmen();
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.position.links_prozent"), 100.0);
}

// The controls only store: the overlay hears every change from the store, so the
// view gives the control no command of its own for a setting.
TEST_F(VidezarAnsicht, SchalterUndReglerSchreibenNurDenSpeicher) {
  // One toggle each has to end at false, so this relies on a fresh settings file having these
  // switches on.
  for (const char* pfad : {"videzar.zeige_balken", "videzar.zeige_turm", "videzar.zeige_bilder"})
    ansicht->anzeige_zeilen.at(pfad).umschalten();
  ansicht->verhalten_zeilen.at("videzar.klickdurchlaessig").umschalten();
  // The second argument false makes the call count as a user's change, so the command runs and the
  // value is stored. Without it setzen is silent and the settings would keep their old value.
  ansicht->regler_deckkraft->setzen(50, false);
  ansicht->regler_groesse->setzen(120, false);
  tk::abarbeiten();
  for (const char* pfad : {"videzar.zeige_balken", "videzar.zeige_turm", "videzar.zeige_bilder",
                           "videzar.klickdurchlaessig"})
    EXPECT_EQ(app_config::roh::get(*konfig, pfad), false) << pfad;
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.deckkraft"), 50);
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.groesse"), 120);
  // Turning click-through off brings a warning, although the setting is stored all the same.
  EXPECT_TRUE(gemeldet(sprache::t("videzar.ansicht.klicks_warnung")));
  EXPECT_TRUE(steuerung.aufrufe.empty()) << ::testing::PrintToString(steuerung.aufrufe);
}

TEST_F(VidezarAnsicht, SteuerungsfehlerWirdGemeldetUndDieAnsichtMachtWeiter) {
  steuerung.wirft = "ausschalten";
  ansicht->kopfschalter->umschalten();
  // The setting is written even though the control threw: a failed switching off is reported but
  // not taken back, unlike a failed switching on.
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.aktiv"), false);
  EXPECT_TRUE(gemeldet("Videzar-Steuerung: ausschalten scheiterte (kaputt)."));
}

TEST_F(VidezarAnsicht, EinschaltenScheitertSchalterGehtZurueck) {
  app_config::roh::set(*konfig, "videzar.aktiv", false);
  // The view is not active here, so the value written to the store is pulled into the switch by
  // hand. The toggle below then means switching on.
  ansicht->aus_konfiguration();
  // A refusal without a text: switch and setting must both return to off, and the view supplies
  // its own message.
  steuerung.einschalten_antwort = {false, ""};
  ansicht->kopfschalter->umschalten();
  tk::abarbeiten();
  EXPECT_FALSE(ansicht->kopfschalter->an());
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.aktiv"), false);
  EXPECT_TRUE(gemeldet("Das Videzar ließ sich nicht einschalten."));

  steuerung.einschalten_antwort = {true, "Wartet auf das Spiel."};
  ansicht->kopfschalter->umschalten();
  tk::abarbeiten();
  EXPECT_TRUE(ansicht->kopfschalter->an());
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.aktiv"), true);
  EXPECT_EQ(meldungen.back(), (std::pair<std::string, std::string>{"gut", "Wartet auf das Spiel."}));
}

TEST_F(VidezarAnsicht, EntsperrenZiehenFestnageln) {
  app_config::roh::set(*konfig, "videzar.aktiv", true);
  ansicht->aus_konfiguration();
  // The same call toggles: the first one unlocks the overlay, the second fixes it and stores where
  // it stands.
  ansicht->position_festlegen();
  EXPECT_TRUE(ansicht->entsperrt_);
  // The control reports 72.46. The tolerance of 0.06 accepts that value as well as one already
  // rounded to 72.5.
  EXPECT_NEAR(ansicht->regler_links->wert(), 72.5, 0.06);  // follows the overlay
  ansicht->position_festlegen();
  EXPECT_FALSE(ansicht->entsperrt_);
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.position.links_prozent"), 72.5);
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.position.oben_prozent"), 18.0);
  EXPECT_TRUE(gemeldet("Lage gespeichert: 72,5 % von links, 18,0 % von oben."));

  // Overlay not on: stays locked with hint and warning.
  steuerung.entsperren_antwort = false;
  ansicht->position_festlegen();
  EXPECT_FALSE(ansicht->entsperrt_);
  EXPECT_TRUE(gemeldet("Erst das Videzar einschalten."));
}

TEST_F(VidezarAnsicht, SpaeteErgebnisseEinesFruherenLaufsVerfallen) {
  ansicht->aktivieren();
  // Leaving and entering the view again gives it another running number. A probe result carries
  // the number it was started under, and one with an outdated number is dropped.
  const long long lauf = ansicht->lauf();
  ansicht->deaktivieren();
  ansicht->aktivieren();
  ansicht->probe_fertig(lauf, {.laeuft = true});
  // Asks for the key first, so that [] is not applied to a state that has no such entry yet.
  EXPECT_FALSE(ansicht->spielzustand_.contains("laeuft") && ansicht->spielzustand_["laeuft"] == true);
  ansicht->probe_fertig(ansicht->lauf(), {.laeuft = true});
  EXPECT_EQ(ansicht->spielzustand_["laeuft"], true);

  // A check result after the view was left: not shown, the line explains the check again.
  vv::Diagnoseergebnis e;
  e.ok = true;
  e.meldung = "1 von 6 Feldern erkannt, 128 ms.";
  e.felder = {{.feld = "1", .name = "Bomb Wagon", .pack = "bomba", .punkte = 0.912, .genommen = true},
              {.feld = "2", .name = "Novice Blade", .pack = "cleaver", .punkte = 0.402, .grund = "unter_schwelle"}};
  e.ordner = test::neuer_ordner("diagnose");
  // Stands in for the real recognition check. The result is captured by copy, so each start of the
  // check returns the same prepared answer.
  ansicht->diagnose_lauf = [e] { return e; };
  ansicht->diagnose_starten();
  EXPECT_TRUE(ansicht->pruefung_laeuft());
  // Leaves the view while the check is still marked as running. The outcome must still end the
  // check, or it could not be started again, but its message and table are not shown.
  ansicht->deaktivieren();
  ASSERT_TRUE(test::tk_bis([&] { return !ansicht->pruefung_laeuft(); }));
  EXPECT_EQ(tk::rufen({ansicht->pruef_meldung, "cget", "-text"}), sprache::t("videzar.ansicht.pruef_erklaerung"));
  EXPECT_FALSE(ansicht->diagnose_tabelle);

  // Shown while the view is active: the message and a table of two rows.
  ansicht->aktivieren();
  ansicht->diagnose_starten();
  ASSERT_TRUE(test::tk_bis([&] { return !ansicht->pruefung_laeuft(); }));
  EXPECT_EQ(tk::rufen({ansicht->pruef_meldung, "cget", "-text"}), "1 von 6 Feldern erkannt, 128 ms.");
  ASSERT_TRUE(ansicht->diagnose_tabelle);
  // Both fields are listed, also the one rejected with 0.402 for being below the threshold.
  EXPECT_EQ(ansicht->diagnose_tabelle->zeilen().size(), 2u);
  // Tk names the geometry manager of a widget here: "pack" means it is laid out, an empty answer
  // means it is not.
  EXPECT_EQ(tk::rufen({"winfo", "manager", ansicht->knopf_bilder->pfad()}), "pack");
  // After a language switch the table is gone, the images link stays.
  sprache::sprache_setzen("en");
  // The rebuild in the new language runs from the event loop, so the test waits for it before
  // looking at the widgets.
  ASSERT_TRUE(test::tk_bis([&] { return ansicht->gebaut_in_ == "en"; }));
  EXPECT_FALSE(ansicht->diagnose_tabelle);
  EXPECT_EQ(tk::rufen({"winfo", "manager", ansicht->knopf_bilder->pfad()}), "pack");
  ansicht->deaktivieren();
}

TEST_F(VidezarAnsicht, TaktVorgabenUndFremdeSchreiber) {
  // 1.0 s is none of the four presets, so the list gets a fifth entry at the front that shows the
  // stored value.
  app_config::roh::set(*konfig, "videzar.taktrate_s", 1.0);
  ansicht->aktivieren();
  auto& takt = *ansicht->zeile_takt;
  ASSERT_EQ(takt.eintraege().size(), 5u);
  EXPECT_EQ(takt.eintraege()[0], "Eigener Wert (1,0 s)");
  takt.waehlen(0);  // the custom entry: nothing written
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.taktrate_s"), 1.0);
  // The custom entry at index 0 moves the presets up by one, so index 3 is the third preset.
  takt.waehlen(3);  // "Sparsam (1,5 s)"
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.taktrate_s"), 1.5);
  tk::abarbeiten();
  // The view's own write is no echo: the custom entry stays until the next fill.
  EXPECT_EQ(takt.eintraege()[0], "Eigener Wert (1,0 s)");

  // Another writer (the overlay hotkey) moves the header switch.
  app_config::roh::set(*konfig, "videzar.aktiv", false);
  ASSERT_TRUE(test::tk_bis([&] { return !ansicht->kopfschalter->an(); }));
  // The foreign write makes the view fill itself from the store again. The interval is now 1.5 s,
  // which is a preset, so the custom entry disappears and four remain.
  EXPECT_EQ(takt.eintraege().size(), 4u);

  // Defaults: rows and control get 72.5, 18.0, 100 and 92.
  ansicht->regler_links->setzen(10, false);
  ansicht->regler_groesse->setzen(150, false);
  // Writes the defaults to the store as well as to the controls; both were moved away just before,
  // so leaving one out would show.
  ansicht->vorgabe();
  EXPECT_DOUBLE_EQ(ansicht->regler_links->wert(), 72.5);
  EXPECT_DOUBLE_EQ(ansicht->regler_oben->wert(), 18.0);
  EXPECT_DOUBLE_EQ(ansicht->regler_groesse->wert(), 100);
  EXPECT_DOUBLE_EQ(ansicht->regler_deckkraft->wert(), 92);
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.position.links_prozent"), 72.5);
  EXPECT_TRUE(gemeldet("Lage und Größe zurückgesetzt."));
  ansicht->deaktivieren();
}

TEST_F(VidezarAnsicht, VollbildhinweisFolgtDenProben) {
  ansicht->aktivieren();
  const auto gezeigt = [&] { return tk::rufen({"winfo", "manager", ansicht->hinweis->pfad()}) == "pack"; };
  // All probes below carry this one number. The view is not left in between, so none of them
  // expires.
  const long long lauf = ansicht->lauf();
  // The first probe that sees the game: tested, and the next due probe tests again.
  ansicht->probe_fertig(lauf, {.laeuft = true, .mit_test = true, .befund = true, .hinweis = "Exklusives Vollbild."});
  EXPECT_TRUE(gezeigt());
  EXPECT_EQ(tk::rufen({ansicht->hinweis->text_label(), "cget", "-text"}), "Exklusives Vollbild.");
  // A probe that finds a problem does not settle the matter: the mark stays false so that the test
  // is repeated, and the hint can go once the player has changed the display mode.
  EXPECT_FALSE(ansicht->vollbild_geprueft_);
  // A frameless window whose capture works: no hint.
  ansicht->probe_fertig(lauf, {.laeuft = true, .mit_test = true, .befund = true});
  EXPECT_FALSE(gezeigt());
  EXPECT_TRUE(ansicht->vollbild_geprueft_);
  ansicht->probe_fertig(lauf, {.laeuft = true, .mit_test = true, .befund = true, .hinweis = "Exklusives Vollbild."});
  EXPECT_TRUE(gezeigt());
  // The game ended: the hint goes; it starts again: the next probe tests.
  ansicht->probe_fertig(lauf, {.laeuft = false});
  EXPECT_FALSE(gezeigt());
  // This probe ran without the test, so it leaves the mark that the end of the game had cleared.
  ansicht->probe_fertig(lauf, {.laeuft = true});
  EXPECT_FALSE(ansicht->vollbild_geprueft_);
  ansicht->deaktivieren();
}

TEST_F(VidezarAnsicht, VorschaulisteUndBegegnung) {
  app_config::roh::set(*konfig, "videzar.aktiv", true);
  ansicht->aus_konfiguration();
  // Put in directly in place of a probe result, since the view is not activated here and the
  // drawing is called by hand.
  ansicht->spielzustand_ = Json{{"laeuft", true}};
  const double jetzt = zeit::sekunden_seit_1970();
  ergebniszeilen::Ergebniszeile axt, axt_de, schild;
  // axt has no German name, so its row shows the English one marked "(EN)" and the footnote about
  // the gap appears. The two encounter rows have German names and need neither.
  axt.slug = "icy_axe", axt.name = "Icy Axe", axt.pack = "Frost", axt.verdict = "core", axt.score = 87LL;
  axt.relative_rank = 1;
  axt_de.name = "Axe", axt_de.name_de = "Axt";
  schild.name = "Shield", schild.name_de = "Schild";
  const videzar::Taktbericht laden{.zustand = "ok", .gefunden = 5, .felder = 6, .turm = 4, .dauer_ms = 123.4,
                                   .takt_s = 0.7, .ergebnisse = std::vector{axt}, .zeit = jetzt};
  ansicht->letzte_ = laden;
  ansicht->vorschau_zeichnen();
  EXPECT_EQ(tk::rufen({ansicht->zeile_gross, "cget", "-text"}), "5 von 6 Shop-Feldern erkannt, Turm 4 von 6");
  const std::string meta = tk::rufen({ansicht->zeile_meta, "cget", "-text"});
  EXPECT_NE(meta.find(" · 123 ms · Takt 0,7 s"), std::string::npos) << meta;
  ASSERT_EQ(ansicht->zeilen_.size(), 1u);
  EXPECT_EQ(tk::rufen({ansicht->zeilen_[0].name(), "cget", "-text"}), "Icy Axe (EN)");
  EXPECT_EQ(tk::rufen({ansicht->zeilen_[0].punkte_label(), "cget", "-text"}), "87");
  EXPECT_EQ(tk::rufen({ansicht->zeilen_[0].stern_label(), "cget", "-text"}), "\u2605");
  EXPECT_EQ(tk::rufen({"winfo", "manager", ansicht->fussnote_luecke}), "pack");
  // The widget path serves as identity: if the row were built anew, it would not be the same
  // widget.
  const std::string vorher = ansicht->zeilen_[0].pfad();

  // Unchanged tick without results: the rows stay, built once.
  ansicht->letzte_ = videzar::Taktbericht{.zustand = "ok", .unveraendert = true, .zeit = jetzt};
  // This report has no result list at all, which means nothing new and keeps the rows. An empty
  // list, as in the report without a shop further down, means there is nothing to show and clears
  // them.
  ansicht->vorschau_zeichnen();
  ansicht->letzte_ = laden;
  ansicht->vorschau_zeichnen();
  ASSERT_EQ(ansicht->zeilen_.size(), 1u);
  EXPECT_EQ(ansicht->zeilen_[0].pfad(), vorher);

  // Encounter rows show their names, not "empty slot".
  ansicht->letzte_ = videzar::Taktbericht{
      .zustand = "begegnung", .meldung = "Begegnung: Troll", .ergebnisse = std::vector{axt_de, schild}, .zeit = jetzt};
  ansicht->vorschau_zeichnen();
  EXPECT_EQ(tk::rufen({ansicht->zeile_gross, "cget", "-text"}), "Begegnung: Troll");
  ASSERT_EQ(ansicht->zeilen_.size(), 2u);
  // Neither encounter row has a slug; the name alone must be enough for the row to count as
  // filled.
  EXPECT_EQ(tk::rufen({ansicht->zeilen_[1].name(), "cget", "-text"}), "Schild");
  EXPECT_EQ(tk::rufen({"winfo", "manager", ansicht->fussnote_luecke}), "");

  // No shop: the rows go and the list gives its height back.
  ansicht->letzte_ = videzar::Taktbericht{
      .zustand = "kein_shop", .ergebnisse = std::vector<ergebniszeilen::Ergebniszeile>{}, .zeit = jetzt};
  ansicht->vorschau_zeichnen();
  tk::abarbeiten();
  EXPECT_TRUE(ansicht->zeilen_.empty());
  // An emptied Tk frame does not shrink by itself after its last child is gone, so the height is
  // checked as well as the rows.
  EXPECT_LE(tk::rufen_als<int>({"winfo", "height", ansicht->liste}), 4);
}

// The two lines of the preview from each field of a report: its age, state,
// counts, message, duration, interval (the stored one when it has none) and throttle.
TEST_F(VidezarAnsicht, VorschautexteAusDemBericht) {
  app_config::roh::set(*konfig, "videzar.taktrate_s", 1.0);
  const double jetzt = zeit::sekunden_seit_1970();
  struct Fall {
    // Without a report the view has to say that nothing was recognised yet. Only the end of the
    // second line is compared, because its beginning depends on the report's time.
    std::optional<videzar::Taktbericht> bericht;
    std::string gross, meta_teil;
  };
  // Each case leaves out different fields. A missing number of fields counts as 6, a missing
  // number of found ones gives "Shop erkannt", 87.5 ms is shown as 88, and a missing interval
  // falls back to the stored 1.0 s. An age of 45 s outweighs the state "ok".
  const Fall faelle[] = {
      {std::nullopt, "Noch keine Erkennung.", "Die erste Bewertung erscheint nach dem nächsten Takt."},
      {videzar::Taktbericht{.zustand = "ok", .gefunden = 6, .zeit = jetzt - 45},
       "Seit einer Weile keine Erkennung mehr.", "vor 45 s. Das ist normal, solange das Spiel im Hintergrund steht."},
      {videzar::Taktbericht{.zustand = "ok", .gefunden = 0, .zeit = jetzt}, "0 von 6 Shop-Feldern erkannt",
       " · Takt 1,0 s"},
      {videzar::Taktbericht{.zustand = "ok", .turm = 3, .dauer_ms = 87.5, .takt_s = 2.4, .zeit = jetzt},
       "Shop erkannt, Turm 3 von 6", " · 88 ms · Takt 2,4 s"},
      {videzar::Taktbericht{.zustand = "pausiert", .takt_s = 1.5, .zeit = jetzt},
       "Pausiert – Quarn Zezez ist nicht im Vordergrund.",
       " · Takt 1,5 s · das ist hier normal – du schaust gerade auf dieses Fenster"},
      {videzar::Taktbericht{.zustand = "ok", .gefunden = 2, .felder = 3, .gedrosselt = true, .zeit = jetzt},
       "2 von 3 Shop-Feldern erkannt", " · Takt 1,0 s · gedrosselt, um dem Spiel Rechenzeit zu lassen"},
      {videzar::Taktbericht{.zustand = "kein_shop", .gefunden = 0, .meldung = "Kein Laden offen", .zeit = jetzt},
       "Kein Laden offen", " · Takt 1,0 s"},
  };
  for (const Fall& f : faelle) {
    const auto* b = f.bericht ? &*f.bericht : nullptr;
    // Uses the same moment the reports were built with, so the age is exactly 45 or 0 seconds
    // however long the test takes.
    const std::optional<double> alter = b ? std::optional(jetzt - *b->zeit) : std::nullopt;
    const auto [gross, meta] = ansicht->vorschautexte(true, true, b, alter);
    EXPECT_EQ(gross, f.gross);
    EXPECT_TRUE(meta.ends_with(f.meta_teil)) << meta;
  }
}

// A report heard from the overlay control reaches the list with its rows.
TEST_F(VidezarAnsicht, GehoerterBerichtZeigtSeineZeilen) {
  app_config::roh::set(*konfig, "videzar.aktiv", true);
  ansicht->aktivieren();
  // Activating the view is what registers the listener; calling an empty one below would throw.
  ASSERT_TRUE(steuerung.horcher);
  ergebniszeilen::Ergebniszeile axt;
  axt.slug = "icy_axe", axt.name = "Icy Axe", axt.name_de = "Eisige Axt", axt.score = 87LL;
  steuerung.horcher({.zustand = "ok", .ergebnisse = std::vector{axt}, .zeit = zeit::sekunden_seit_1970()});
  // The rows appear once the event loop has run, not within the call to the listener.
  ASSERT_TRUE(test::tk_bis([&] { return ansicht->zeilen_.size() == 1; }));
  EXPECT_EQ(tk::rufen({ansicht->zeilen_[0].name(), "cget", "-text"}), "Eisige Axt");
  ansicht->deaktivieren();
}

}  // namespace
}  // namespace qv
