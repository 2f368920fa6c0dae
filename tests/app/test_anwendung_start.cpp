// The main window's start and end in process, under a private X server: the
// start-up thread's take-over of new runs and its save watch, the hotkeys and
// their actions on a substitute overlay control, the ordered shutdown.
#include <gtest/gtest.h>


#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "app/anwendung.hpp"
#include "app/ersatz_steuerung.hpp"
#include "exchange/einsenden.hpp"
#include "foundation/ablage.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/app_config_roh.hpp"
#include "foundation/faeden.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/systemgrund.hpp"
#include "foundation/pfade.hpp"
#include "foundation/sprache.hpp"
#include "game/game_control.hpp"
#include "game/history_archive.hpp"
#include "platform/bildcodec.hpp"
#include "support/anzeige.hpp"
#include "support/hauptfensterprobe.hpp"
#include "support/hintergrund.hpp"
#include "support/spielstand.hpp"
#include "support/testserver.hpp"
#include "support/testumgebung.hpp"
#include "support/tk_warten.hpp"
#include "support/unbeschreibbar.hpp"
#include "platform/fenster.hpp"
#include "tk/tk.hpp"
#include "views/uebersicht/uebersicht.hpp"

namespace qv {
namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// An overlay control that only keeps its state.
class Zustandssteuerung : public app::ErsatzSteuerung {
 public:
  bool an = false, entsperrt = false, beendet = false, fenster_bekannt = false;
  std::optional<app::Lage> lage{app::Lage{12.5, 40.0}};

  bool ist_an() const override { return an; }
  std::pair<bool, std::string> einschalten() override {
    an = true;
    return {true, ""};
  }
  void ausschalten() override { an = entsperrt = false; }
  void zeigen() override { einschalten(); }
  void verbergen() override { ausschalten(); }
  void beenden() override { beendet = true; }
  std::optional<app::Lage> position_lesen() const override { return lage; }
  bool entsperren() override { return entsperrt = true; }
  std::optional<app::Lage> festnageln() override {
    entsperrt = false;
    return lage;
  }
  bool ist_entsperrt() const override { return entsperrt; }
  bool spielfenster_bekannt() const override { return fenster_bekannt; }
};

// A view that counts how often it was asked to read its data again.
class Leseansicht : public app::Ansicht {
 public:
  Leseansicht(const std::string& eltern, int& gelesen) : gelesen_(gelesen) {
    rahmen_ = eltern + ".lese";
    tk::rufen({"frame", rahmen_});
  }
  const std::string& rahmen() const override { return rahmen_; }
  void aktualisieren() override { ++gelesen_; }

 private:
  int& gelesen_;
  std::string rahmen_;
};

class Hauptfensterstart : public test::Hauptfensterprobe {
 protected:
  // The overlay is off at start: whether a game seems to run depends on the
  // machine's processes, and with videzar.aktiv the start would switch it on.
  void bauen(bool videzar_aktiv = false) {
    app_config::roh::set(app_config::konfiguration(), "videzar.aktiv", videzar_aktiv);
    std::map<std::string, app::Fabrik> fabriken;
    fabriken["uebersicht"] = [this](const std::string& eltern, const app::Dienste&) {
      return std::make_unique<Leseansicht>(eltern, gelesen);
    };
    bauen_mit(fabriken);
  }
  void bauen_mit(const std::map<std::string, app::Fabrik>& fabriken) {
    anwendung = std::make_unique<app::Anwendung>(app::Anwendung::Optionen{
        .fabriken = fabriken, .meldung_standzeit = 60s, .videzar_steuerung = &steuerung,
        .spiel_exe = test::eigener_spielname()});
  }
  std::string fusszeile() { return anwendung->meldung().gelesen(); }
  bool zeigt(const std::string& text) {
    return test::tk_bis([&] { return fusszeile() == text; }, 30s);
  }
  // A failed write in the footer stands over each of n later messages, in the error tone,
  // and alone again once each message's time is up.
  void bleibt_ueber_meldungen(const std::string& fehler, int n) {
    for (int i = 0; i < n; ++i) {
      anwendung->melde(fmt::format("Nachricht {}", i), "gut");
      EXPECT_EQ(fusszeile(), fehler + "\n" + fmt::format("Nachricht {}", i));
      EXPECT_EQ(anwendung->meldung().ton(), "fehler");
      EXPECT_TRUE(zeigt(fehler)) << fusszeile();
    }
  }
  void taste(const std::vector<std::string>& tasten) {
    std::vector<std::string> a{"key"};
    a.insert(a.end(), tasten.begin(), tasten.end());
    test::xdotool(a);
  }

  Zustandssteuerung steuerung;
  int gelesen = 0;
};

TEST_F(Hauptfensterstart, NeuerDurchgangImSpielstandWirdUebernommenUndDerWaechterLaeuft) {
  test::spielstand_ablegen(test::SynthSpielstand{}.lauf(test::SynthLauf::mit(3, 0, 7)));
  bauen();
  ASSERT_TRUE(zeigt("Ein neuer Durchgang ins Archiv übernommen.")) << fusszeile();
  EXPECT_TRUE(test::tk_bis([&] { return gelesen > 0 && anwendung->beobachter() != nullptr; }, 30s));
  EXPECT_EQ(history_archive::archivstand()->laeufe.size(), 1u);
  EXPECT_TRUE(faeden::lebt("quarn-savewatch"));
  EXPECT_TRUE(faeden::lebt("quarn-gamewatch"));

  anwendung->beenden();
  EXPECT_TRUE(steuerung.beendet);
  EXPECT_FALSE(tk::aktiv());
  // Every thread of the window was waited for or ends by itself at once.
  EXPECT_TRUE(test::warten_bis([] { return !faeden::lebt("quarn-"); })) << faeden::lebende().size();
}

TEST_F(Hauptfensterstart, OhneSpielstandWarntDieFusszeileUndKeinWaechterLaeuft) {
  testing::internal::CaptureStdout();
  bauen();
  const bool gewarnt =
      zeigt("Spielstand nicht gefunden – neue Durchgänge werden nicht selbsttätig archiviert.");
  const std::string protokoll = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(gewarnt) << fusszeile();
  // No save is no failed sync: a user without the game is not warned of one at every start.
  EXPECT_EQ(protokoll.find("Verlauf nicht gesichert"), std::string::npos) << protokoll;
  EXPECT_EQ(anwendung->beobachter(), nullptr);
  // A setting changed just before closing is in the file afterwards.
  app_config::roh::set(app_config::konfiguration(), "videzar.deckkraft", 61);
  anwendung->beenden();
  EXPECT_NE(test::lesen(app_config::konfiguration().pfad()).find("\"deckkraft\": 61"), std::string::npos);
  EXPECT_TRUE(test::warten_bis([] { return !faeden::lebt("quarn-"); }));
}

// A sync at start that failed leaves the save's runs out of the archive: the footer warns with
// the file and the reason in the user's words, in either language, start.log has the line with
// every detail, and the archive stays as it was.
struct MisslungeneSicherung {
  const char* name;
  std::function<void(const fs::path& spielstand)> verderben;
  std::string protokoll;  // a part of the log's German detail
  // The footer in German and English, given the save's path.
  std::function<std::pair<std::string, std::string>(const fs::path& spielstand)> fusszeile;
};

void PrintTo(const MisslungeneSicherung& fall, std::ostream* aus) { *aus << fall.name; }

class MisslungenerStartabgleich : public Hauptfensterstart, public ::testing::WithParamInterface<MisslungeneSicherung> {};

std::pair<std::string, std::string> im_archiv(const std::string& de, const std::string& en) {
  const std::string a = history_archive::archivpfad().string();
  return {"Verlauf nicht gesichert: das Archiv " + a + de, "Run history not saved: the archive " + a + en};
}

INSTANTIATE_TEST_SUITE_P(
    Ursache, MisslungenerStartabgleich,
    ::testing::Values(
        MisslungeneSicherung{"ItemlisteKaputt",
                             [](const fs::path&) { test::schreiben(itemliste::standardpfad(), "[{\"slug\": "); },
                             "Spielstand nicht gesichert: ",
                             [](const fs::path&) {
                               const std::string i = itemliste::standardpfad().string();
                               return std::pair{"Verlauf nicht gesichert: die Itemliste " + i + " ist unbrauchbar",
                                                "Run history not saved: the item list " + i + " cannot be used"};
                             }},
        MisslungeneSicherung{"SpielstandKaputt", [](const fs::path& p) { test::schreiben(p, "kein Spielstand"); },
                             "Spielstand nicht lesbar: ",
                             [](const fs::path& p) {
                               return std::pair{"Verlauf nicht gesichert: der Spielstand " + p.string() + " ist nicht lesbar",
                                                "Run history not saved: the save file " + p.string() + " cannot be read"};
                             }},
        // A link that leads nowhere is something the user put there: no plain "no save".
        MisslungeneSicherung{"SpielstandLinkInsLeere",
                             [](const fs::path& p) {
                               fs::remove(p);
                               fs::create_symlink(p.parent_path() / "weg.sav", p);
                             },
                             " - kein Spielstand gelesen",
                             [](const fs::path& p) {
                               return std::pair{"Verlauf nicht gesichert: am Ort des Spielstands " + p.string() +
                                                    " liegt keine lesbare Datei (nicht vorhanden)",
                                                "Run history not saved: the save file's place " + p.string() +
                                                    " holds no readable file (not there)"};
                             }},
        MisslungeneSicherung{"ArchivKeinUtf8",
                             [](const fs::path&) {
                               test::schreiben(history_archive::archivpfad(), "{\"durchgaenge\": [], \"x\": \"\xff\"}");
                             },
                             "ist kein gueltiges UTF-8",
                             [](const fs::path&) {
                               return im_archiv(" ist beschädigt und bleibt unverändert", " is damaged and stays as it is");
                             }},
        MisslungeneSicherung{"ArchivOhneLaeufe",
                             [](const fs::path&) {
                               test::schreiben(history_archive::archivpfad(),
                                               "{\"durchgaenge\": [], \"notiz\": \"" + std::string(300, 'x') + "\"}");
                             },
                             "liefert aber keinen Durchgang",
                             [](const fs::path&) {
                               return im_archiv(" liefert keinen Durchgang, ist aber nicht leer, und bleibt unverändert",
                                                " yields no run yet is not empty, and stays as it is");
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(MisslungenerStartabgleich, FusszeileUndStartprotokollNennenDenGrund) {
  const fs::path items = itemliste::standardpfad();
  const std::optional<std::string> items_vorher =
      fs::exists(items) ? std::optional(test::lesen(items)) : std::nullopt;
  const fs::path spielstand = test::spielstand_ablegen(test::SynthSpielstand{}.lauf(test::SynthLauf::mit(3, 0, 7)));
  GetParam().verderben(spielstand);
  const fs::path archiv = history_archive::archivpfad();
  const std::optional<std::string> archiv_vorher =
      fs::exists(archiv) ? std::optional(test::lesen(archiv)) : std::nullopt;
  const auto [deutsch, englisch] = GetParam().fusszeile(spielstand);
  testing::internal::CaptureStdout();
  bauen();
  const bool gewarnt = zeigt(deutsch);
  const std::string protokoll = testing::internal::GetCapturedStdout();
  if (items_vorher) test::schreiben(items, *items_vorher);
  else fs::remove(items);
  ASSERT_TRUE(gewarnt) << fusszeile();
  EXPECT_EQ(anwendung->meldung().ton(), "warn");
  EXPECT_NE(protokoll.find("] Verlauf nicht gesichert: "), std::string::npos) << protokoll;
  EXPECT_NE(protokoll.find(GetParam().protokoll), std::string::npos) << protokoll;
  sprache::sprache_setzen("en");
  EXPECT_EQ(fusszeile(), englisch);
  sprache::sprache_setzen("de");
  EXPECT_EQ(fs::exists(archiv) ? std::optional(test::lesen(archiv)) : std::nullopt, archiv_vorher);
  anwendung->beenden();
}

// The save watch's first sync, on the file it watches, fails although the start's own sync
// passed: the footer says so like any failed sync, and start.log has the line.
TEST_F(Hauptfensterstart, ErsterAbgleichDesWaechtersErreichtDieFusszeile) {
  test::spielstand_ablegen(test::SynthSpielstand{}.lauf(test::SynthLauf::mit(3, 0, 7)));
  const fs::path beobachtet = test::neuer_ordner("beobachtet") / "zvSave.ini";
  test::schreiben(beobachtet, "[save1]\r\nstring=\"abc");
  app_config::roh::set(app_config::konfiguration(), "spiel.spielstand_pfad", beobachtet.string());
  testing::internal::CaptureStdout();
  bauen();
  const bool gewarnt = zeigt("Verlauf nicht gesichert: der Spielstand " + beobachtet.string() + " ist nicht lesbar");
  const std::string protokoll = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(gewarnt) << fusszeile();
  EXPECT_NE(protokoll.find("Erstabgleich des Archivs scheiterte: Spielstand nach "), std::string::npos) << protokoll;
  sprache::sprache_setzen("en");
  EXPECT_EQ(fusszeile(), "Run history not saved: the save file " + beobachtet.string() + " cannot be read");
  sprache::sprache_setzen("de");
  anwendung->beenden();
}

// Settings reset and an archive set aside at start are told once in the footer, with
// the files' names, after the start's own message that would cover them.
TEST_F(Hauptfensterstart, BeiseitegelegteSpeicherNenntDieFusszeileEinmal) {
  (void)ablage::abholen();
  const fs::path konfig = app_config::konfigpfad();
  test::schreiben(konfig, "{\"videzar\": ");
  app_config::konfiguration(true);
  test::schreiben(history_archive::archivpfad(), "[1, 2");
  test::spielstand_ablegen(test::SynthSpielstand{}.lauf(test::SynthLauf::mit(3, 0, 7)));
  bauen();
  const auto kopie = [](const fs::path& ordner, const std::string& vorsilbe) {
    for (const auto& e : fs::directory_iterator(ordner))
      if (e.path().filename().string().starts_with(vorsilbe)) return e.path().filename().string();
    return std::string("?");
  };
  ASSERT_TRUE(test::tk_bis([&] { return fusszeile().starts_with("config.json war unlesbar"); }, 30s)) << fusszeile();
  const std::string erwartet =
      "config.json war unlesbar, die Vorgabewerte gelten; das Original liegt als " +
      kopie(konfig.parent_path(), "config.kaputt-") + " daneben. verlauf.json war unlesbar und beginnt leer; das "
      "Original liegt als " + kopie(history_archive::archivpfad().parent_path(), "verlauf.defekt-") + " daneben.";
  EXPECT_EQ(fusszeile(), erwartet);
  EXPECT_EQ(history_archive::archivstand()->laeufe.size(), 1u);
  // Told once: asked again, nothing new covers the next message.
  anwendung->melde("weiter");
  anwendung->ablagen_melden();
  EXPECT_EQ(fusszeile(), "weiter");
}

// An opponent archive holding a field of the wrong kind stops the start's upkeep of the own
// builds and is left byte for byte: the footer names it, in the user's language, not the log alone.
TEST_F(Hauptfensterstart, GegnerarchivMitFeldFalscherArtNenntDieFusszeile) {
  (void)ablage::abholen();
  const fs::path gegner = pfade::daten_dir() / "gegnertuerme.json";
  const std::string text = R"({"version": 1, "beobachtungen": [{"bausteine": ["spr_a"], "namen": ["A"], "sicher": "6", )"
                           R"("guete_min": 0.9, "gesehen": "2026-07-27T10:00:00", "gesichtet": 1, "ergebnis": "sieg", "tag": 12}]})";
  test::schreiben(gegner, text);
  test::spielstand_ablegen(test::SynthSpielstand{}.lauf(test::SynthLauf::mit(3, 0, 7)));
  bauen();
  const std::string erwartet = "gegnertuerme.json ist beschädigt und wird nicht benutzt; die Datei bleibt unverändert.";
  ASSERT_TRUE(test::tk_bis([&] { return fusszeile().find(erwartet) != std::string::npos; }, 30s)) << fusszeile();
  sprache::sprache_setzen("en");
  EXPECT_NE(fusszeile().find("gegnertuerme.json is damaged and not used; the file stays as it is."), std::string::npos)
      << fusszeile();
  sprache::sprache_setzen("de");
  EXPECT_EQ(test::lesen(gegner), text);
  anwendung->beenden();
}

// A full disk or a folder without write permission: what the start could not store and a
// switch that could not be stored are named in the footer, in the user's language, with
// the file and the reason; the switch shows what is stored, and no file changes.
}  // namespace
}  // namespace qv

namespace qv::test {
void PrintTo(Unbeschreibbar::Art art, std::ostream* aus) {
  *aus << (art == Unbeschreibbar::Art::voll ? "volle Platte" : "ohne Schreibrecht");
}
}  // namespace qv::test

namespace qv {
namespace {

class UnbeschreibbarerStart : public Hauptfensterstart,
                              public ::testing::WithParamInterface<test::Unbeschreibbar::Art> {
 protected:
  // What the footer tells the user to do about a folder a write failed in for that reason.
  static std::string abhilfe(int fehlernummer, const fs::path& wo, bool englisch) {
    const std::string o = wo.string();
    if (fehlernummer == EACCES)
      return englisch ? "Check the write permission of the folder " + o + "." : "Prüfe die Schreibrechte des Ordners " + o + ".";
    if (fehlernummer == ENOSPC)
      return englisch ? "Free up space on the disk of the folder " + o + "."
                      : "Schaffe Platz auf dem Datenträger des Ordners " + o + ".";
    return englisch ? "Check the folder " + o + "." : "Prüfe den Ordner " + o + ".";
  }
};

INSTANTIATE_TEST_SUITE_P(Ordner, UnbeschreibbarerStart,
                         ::testing::Values(test::Unbeschreibbar::Art::voll, test::Unbeschreibbar::Art::schreibgeschuetzt),
                         [](const auto& info) {
                           return info.param == test::Unbeschreibbar::Art::voll ? "VollePlatte" : "OhneSchreibrecht";
                         });

TEST_P(UnbeschreibbarerStart, FusszeileNenntWasNichtGespeichertWurde) {
  (void)ablage::abholen();
  // The settings' folder is the one the process-wide store writes into (a test run before
  // in this process loaded it).
  auto& konfig = app_config::konfiguration();
  fs::create_directories(konfig.pfad().parent_path());
  test::Unbeschreibbar ordner(GetParam(), {pfade::daten_dir(), konfig.pfad().parent_path()});
  // Two wins of one build group in the archive, for which the start's upkeep makes a
  // template, and a save holding three runs the archive lacks.
  json_io::Json laeufe = json_io::Json::array();
  for (const int tag : {12, 14}) {
    json_io::Json turm = json_io::Json::array();
    int platz = 1;
    for (const char* slug : {"silver_lance", "moon_knife", "moonstone", "moonveil", "lunar_axe"})
      turm.push_back({{"platz", platz++}, {"slug", slug}, {"objekt", std::string("obj_") + slug}});
    laeufe.push_back({{"datum", "2026-07-0" + std::to_string(tag % 10)}, {"ergebnis", "sieg"}, {"tag", tag},
                      {"turm", turm}, {"_id", "00000000000000" + std::to_string(tag)}});
  }
  test::schreiben(history_archive::archivpfad(),
                  json_io::text(json_io::Json{{"version", 1}, {"durchgaenge", laeufe}}, 2));
  test::spielstand_ablegen(test::SynthSpielstand{}
                               .lauf(test::SynthLauf::mit(3, 0, 7))
                               .lauf(test::SynthLauf::mit(4, 1, 9))
                               .lauf(test::SynthLauf::mit(5, 2, 11)));
  app_config::roh::set(konfig, "videzar.aktiv", false);
  ASSERT_TRUE(konfig.speichern(true));
  const std::string verlauf = test::lesen(history_archive::archivpfad());
  const std::string einstellungen = test::lesen(konfig.pfad());

  ordner.sperren();
  bauen_mit({{"uebersicht", uebersicht::fabrik}});
  // What failed, what it means, and what to do about which folder, in the user's language.
  const auto abhilfe = [&](const fs::path& wo, bool englisch) {
    return UnbeschreibbarerStart::abhilfe(ordner.fehlernummer(), wo, englisch);
  };
  const std::string grund = systemgrund::text(ordner.fehlernummer());
  ASSERT_TRUE(zeigt("Nicht gespeichert (" + grund + "): verlauf.json, eigene_builds.json. Änderungen gelten nur bis zum Beenden. " +
                    abhilfe(pfade::daten_dir(), false)))
      << fusszeile();
  EXPECT_EQ(anwendung->meldung().ton(), "fehler");
  sprache::sprache_setzen("en");
  EXPECT_EQ(fusszeile(), "Not saved (" + systemgrund::text(ordner.fehlernummer()) +
                             "): verlauf.json, eigene_builds.json. Changes last only until the program ends. " +
                             abhilfe(pfade::daten_dir(), true));
  sprache::sprache_setzen("de");
  // The save's three runs are shown though they could not be written: the overview counts five.
  auto& ansicht = dynamic_cast<uebersicht::Uebersicht&>(*anwendung->ansicht("uebersicht"));
  EXPECT_TRUE(test::tk_bis([&] { return tk::rufen({ansicht.kacheln()[3].wert_label(), "cget", "-text"}) == "5"; }, 30s))
      << tk::rufen({ansicht.kacheln()[3].wert_label(), "cget", "-text"});
  EXPECT_EQ(history_archive::archivstand()->laeufe.size(), 5u);
  // ... and so is a run the game writes while the program runs.
  ASSERT_TRUE(test::tk_bis([&] { return anwendung->beobachter() != nullptr; }, 30s));
  test::spielstand_ablegen(test::SynthSpielstand{}
                               .lauf(test::SynthLauf::mit(6, 1, 12))
                               .lauf(test::SynthLauf::mit(3, 0, 7))
                               .lauf(test::SynthLauf::mit(4, 1, 9))
                               .lauf(test::SynthLauf::mit(5, 2, 11)));
  EXPECT_TRUE(test::tk_bis([&] { return tk::rufen({ansicht.kacheln()[3].wert_label(), "cget", "-text"}) == "6"; }, 30s))
      << tk::rufen({ansicht.kacheln()[3].wert_label(), "cget", "-text"});

  // Switched on, and taken back once the write failed: the switch and the overlay show what
  // is stored. The failed writes before it stay in view: none of those stores was written since.
  auto& schalter = ansicht.schalter();
  ASSERT_FALSE(schalter.an());
  schalter.umschalten();
  ASSERT_TRUE(steuerung.an);
  const std::string beide = "Nicht gespeichert (" + grund + "): verlauf.json, eigene_builds.json. Änderungen gelten nur "
                            "bis zum Beenden. Änderung nicht gespeichert (" + grund + ") und zurückgenommen: config.json.";
  ASSERT_TRUE(test::tk_bis(
      [&] {
        return fusszeile().starts_with(beide) &&
               fusszeile().find(abhilfe(konfig.pfad().parent_path(), false)) != std::string::npos;
      },
      30s))
      << fusszeile();
  // The switch's own message announced what was undone: it is gone, the failure says what holds.
  EXPECT_FALSE(fusszeile().contains("Videzar eingeschaltet")) << fusszeile();
  EXPECT_FALSE(fusszeile().contains('\n')) << fusszeile();
  EXPECT_TRUE(test::tk_bis([&] { return !schalter.an(); }, 30s));
  EXPECT_FALSE(steuerung.an);
  EXPECT_EQ(app_config::roh::get(konfig, "videzar.aktiv"), false);
  EXPECT_EQ(tk::rufen({anwendung->punkt_videzar().text_label(), "cget", "-text"}), "Videzar: aus");
  sprache::sprache_setzen("en");
  EXPECT_TRUE(fusszeile().starts_with("Not saved (" + systemgrund::text(ordner.fehlernummer()) + "): verlauf.json, "
                                      "eigene_builds.json. Changes last only until the program ends. Change not saved (" +
                                      systemgrund::text(ordner.fehlernummer()) + ") and undone: config.json."))
      << fusszeile();
  EXPECT_NE(fusszeile().find(abhilfe(konfig.pfad().parent_path(), true)), std::string::npos) << fusszeile();

  EXPECT_EQ(test::lesen(history_archive::archivpfad()), verlauf);
  EXPECT_EQ(test::lesen(konfig.pfad()), einstellungen);
  EXPECT_FALSE(fs::exists(pfade::daten_dir() / "eigene_builds.json"));
  EXPECT_EQ(test::temporaere_dateien(pfade::daten_dir()), 0);
  EXPECT_EQ(test::temporaere_dateien(konfig.pfad().parent_path()), 0);
  anwendung->beenden();
}

// The submission log on a full disk or in a folder without write permission: the runs reach
// the website, the log that records them is not written, and the footer says so in the error
// tone, over every later message and its end, until a later submission writes the log.
TEST_P(UnbeschreibbarerStart, NichtGeschriebenesEinsendeprotokollBleibtBisEsGeschriebenIst) {
  (void)ablage::abholen();
  test::Testserver server([](const test::Empfangen& e) {
    return test::Antwortvorgabe{
        200, json_io::text({{"angenommen", json_io::Json::parse(e.koerper)["durchgaenge"].size()}, {"bekannt", 0}}, -1)};
  });
  ::setenv("QUARN_WEBSEITE", server.adresse().c_str(), 1);
  auto& konfig = app_config::konfiguration();
  app_config::roh::set(konfig, app_config::schluessel::DATEN_EINSENDEN.pfad, true);
  app_config::roh::set(konfig, "videzar.aktiv", false);
  // Three lost runs with a tower and the game's stamp in the archive, none sent yet; the installation known.
  json_io::Json laeufe = json_io::Json::array();
  for (int i = 0; i < 3; ++i)
    laeufe.push_back({{"_id", fmt::format("lauf-{}", i)}, {"ergebnis", "niederlage"}, {"tag", 5 + i},
                      {"datum", "2026-07-27"}, {"turm", json_io::Json::array({{{"slug", "silver_lance"}}})},
                      {"_spiel", {{"spiel", {{"kennung", "feedfacecafebeef"}}}}}});
  test::schreiben(history_archive::archivpfad(),
                  json_io::text(json_io::Json{{"version", 1}, {"durchgaenge", laeufe}}, 2));
  (void)einsenden::installationskennung();
  const auto senden = [] {
    einsenden::Einsendebilanz b;
    std::thread([&b] { b = einsenden::senden(); }).join();  // as the window's submission thread
    return b;
  };
  std::string fehler;
  {
    test::Unbeschreibbar ordner(GetParam(), {pfade::daten_dir()});
    ordner.sperren();
    anwendung = std::make_unique<app::Anwendung>(app::Anwendung::Optionen{
        .fabriken = std::map<std::string, app::Fabrik>{}, .meldung_standzeit = 100ms, .videzar_steuerung = &steuerung,
        .spiel_exe = test::eigener_spielname()});
    ASSERT_TRUE(zeigt("Bereit.")) << fusszeile();
    const auto bilanz = senden();
    EXPECT_EQ(bilanz.angenommen, 3) << bilanz.grund;
    fehler = "Nicht gespeichert (" + systemgrund::text(ordner.fehlernummer()) +
             "): eingesendet.json. Änderungen gelten nur bis zum Beenden. " +
             abhilfe(ordner.fehlernummer(), pfade::daten_dir(), false);
    ASSERT_TRUE(zeigt(fehler)) << fusszeile();
    EXPECT_EQ(anwendung->meldung().ton(), "fehler");
    bleibt_ueber_meldungen(fehler, 3);
    sprache::sprache_setzen("en");
    EXPECT_TRUE(fusszeile().starts_with("Not saved (" + systemgrund::text(ordner.fehlernummer()) + "): eingesendet.json."))
        << fusszeile();
    sprache::sprache_setzen("de");
    EXPECT_FALSE(fs::exists(einsenden::protokollpfad()));
    EXPECT_EQ(test::temporaere_dateien(pfade::daten_dir()), 0);
  }
  // Writable again: the runs are still pending, the next submission sends and records them,
  // and the footer lets go of the failure.
  EXPECT_EQ(fusszeile(), fehler);
  EXPECT_EQ(senden().gesendet, 3);
  EXPECT_EQ(einsenden::protokoll()["kennungen"], json_io::Json::array({"lauf-0", "lauf-1", "lauf-2"}));
  ASSERT_TRUE(zeigt("Bereit.")) << fusszeile();
  EXPECT_EQ(anwendung->meldung().ton(), "info");
  anwendung->beenden();
}

// A per-user folder the user may not write into: the start goes on without the lock that
// keeps a second start out, and the footer says what that means, why, and what to do about
// which folder, in the user's language; so does the console line, one language from end to end.
TEST_F(Hauptfensterstart, UnbeschreibbarerEigenerOrdnerSagtWasZuTunIst) {
  (void)ablage::abholen();
  auto& konfig = app_config::konfiguration();
  const fs::path ordner = konfig.pfad().parent_path();
  app_config::roh::set(konfig, "videzar.aktiv", false);
  ASSERT_TRUE(konfig.speichern(true));
  test::Unbeschreibbar gesperrt(test::Unbeschreibbar::Art::schreibgeschuetzt, {ordner});
  gesperrt.sperren();
  sprache::sprache_setzen("en");
  testing::internal::CaptureStdout();
  EXPECT_TRUE(game_control::einzelinstanz_sichern(game_control::MUTEX_NAME, ordner));
  const std::string konsole = testing::internal::GetCapturedStdout();
  EXPECT_NE(konsole.find("Single-instance guard off: " +
                         game_control::einzelinstanz_datei(game_control::MUTEX_NAME, ordner).string() +
                         " cannot be used (no permission)"),
            std::string::npos)
      << konsole;
  EXPECT_FALSE(fs::exists(game_control::einzelinstanz_datei(game_control::MUTEX_NAME, ordner)));
  sprache::sprache_setzen("de");
  bauen_mit({});
  ASSERT_TRUE(zeigt("Kein Schutz vor einem zweiten Start (keine Berechtigung): ein zweiter Start öffnet ein "
                    "zweites Fenster. Prüfe die Schreibrechte des Ordners " + ordner.string() + "."))
      << fusszeile();
  EXPECT_EQ(anwendung->meldung().ton(), "warn");
  sprache::sprache_setzen("en");
  EXPECT_EQ(fusszeile(), "No guard against a second start (no permission): starting again opens a second window. "
                         "Check the write permission of the folder " + ordner.string() + ".");
  sprache::sprache_setzen("de");
  anwendung->beenden();
}

// A failed write of the archive on a read-only data folder stays in the footer, in the error
// tone, over every later message and its end (five stand times: a minute), until the archive
// is written; then the ready text returns. Time is the footer's own: 100 ms stand for 12 s.
TEST_F(Hauptfensterstart, FehlgeschlagenesSchreibenBleibtBisEsGelingt) {
  (void)ablage::abholen();
  fs::create_directories(app_config::konfiguration().pfad().parent_path());
  test::spielstand_ablegen(test::SynthSpielstand{}.lauf(test::SynthLauf::mit(3, 0, 7)).lauf(test::SynthLauf::mit(4, 1, 9)));
  std::string fehler;
  {
    test::Unbeschreibbar ordner(test::Unbeschreibbar::Art::schreibgeschuetzt, {pfade::daten_dir()});
    ordner.sperren();
    fehler = sprache::t("anwendung.m.nicht_gespeichert",
                        {{"grund", systemgrund::text(ordner.fehlernummer())}, {"dateien", "verlauf.json"}}) +
             " " + sprache::t("anwendung.m.abhilfe_rechte", {{"ordner", pfade::daten_dir().string()}});
    anwendung = std::make_unique<app::Anwendung>(app::Anwendung::Optionen{
        .fabriken = std::map<std::string, app::Fabrik>{}, .meldung_standzeit = 100ms, .videzar_steuerung = &steuerung,
        .spiel_exe = test::eigener_spielname()});
    ASSERT_TRUE(zeigt(fehler)) << fusszeile();
    bleibt_ueber_meldungen(fehler, 5);
    EXPECT_EQ(anwendung->meldung().ton(), "fehler");
    sprache::sprache_setzen("en");
    EXPECT_TRUE(fusszeile().starts_with("Not saved (" + systemgrund::text(ordner.fehlernummer()) + "): verlauf.json."))
        << fusszeile();
    sprache::sprache_setzen("de");
    EXPECT_TRUE(app_theme::bildschirmfoto(anwendung->root, pfade::app_bilder_dir() / "fusszeile_schreibfehler.png"));
  }
  // Writable again: the next sync writes the archive, and the footer lets go of the failure.
  EXPECT_EQ(history_archive::sichere(false).fehler, std::nullopt);
  ASSERT_TRUE(zeigt("Bereit.")) << fusszeile();
  EXPECT_EQ(anwendung->meldung().ton(), "info");
  anwendung->beenden();
}

TEST_F(Hauptfensterstart, FensterlageAuchLinksUeberDenRandHinaus) {
  bauen();
  tk::rufen({"wm", "geometry", ".", "1000x700+-20+30"});
  ASSERT_TRUE(test::tk_bis([] { return tk::rufen({"wm", "geometry", "."}) == "1000x700+-20+30"; }, 10s));
  anwendung->beenden();
  EXPECT_EQ(app_config::konfiguration().geometrie_lesen(), "1000x700+-20+30");
  EXPECT_EQ(app_config::roh::get(app_config::konfiguration(), "anwendung.fenstergeometrie.links"), -20);
}

// Under a window manager that placed the window: Tk reads +0+0 for a window
// nobody moved, yet the next start opens it where it was.
TEST_F(Hauptfensterstart, UnverschobenesFensterKommtDortWiederWoEsWar) {
  if (!test::Fenstermanager::vorhanden()) GTEST_SKIP() << "openbox fehlt";
  test::Fenstermanager fenstermanager;
  struct Lage {
    platform::Rechteck innen, aussen;
  };
  // Once the window manager has framed and shown the window.
  const auto gerahmt = [&]() -> std::optional<Lage> {
    tk::rufen({"update", "idletasks"});
    const auto fenster = platform::anwendungsfenster_von(std::stoull(tk::rufen({"winfo", "id", "."}), nullptr, 0));
    if (!fenster || !platform::ist_sichtbar(*fenster) || platform::oberstes_fenster(*fenster) == fenster)
      return std::nullopt;
    const auto innen = platform::client_rechteck(*fenster);
    const auto aussen = platform::aussen_rechteck(*fenster);
    if (!innen || !aussen) return std::nullopt;
    return Lage{*innen, *aussen};
  };
  std::optional<Lage> erst;
  bauen();
  ASSERT_TRUE(test::tk_bis([&] { return (erst = gerahmt()).has_value(); }, 30s));
  ASSERT_GT(erst->aussen.x + erst->aussen.y, 0);  // placed away from the corner
  anwendung->beenden();
  anwendung.reset();
  tk::beenden();
  EXPECT_EQ(app_config::roh::get(app_config::konfiguration(), "anwendung.fenstergeometrie.links"), erst->aussen.x);
  EXPECT_EQ(app_config::roh::get(app_config::konfiguration(), "anwendung.fenstergeometrie.oben"), erst->aussen.y);

  std::optional<Lage> dann;
  bauen();
  ASSERT_TRUE(test::tk_bis([&] { return (dann = gerahmt()).has_value(); }, 30s));
  const int rand_x = erst->aussen.breite - erst->innen.breite, rand_y = erst->aussen.hoehe - erst->innen.hoehe;
  EXPECT_NEAR(dann->innen.x, erst->innen.x, rand_x);
  EXPECT_NEAR(dann->innen.y, erst->innen.y, rand_y);
}

TEST_F(Hauptfensterstart, LaeuftDasSpielSchonSchaltetDerStartDasVidezarEin) {
  test::Hintergrundprozess spiel(test::programmkopie("/bin/sleep", test::eigener_spielname()));
  bauen(true);
  EXPECT_TRUE(test::tk_bis([&] { return steuerung.an; }, 30s));
  // The game dot names the running game.
  EXPECT_TRUE(test::tk_bis(
      [&] {
        return tk::rufen({anwendung->punkt_spiel().text_label(), "cget", "-text"}).starts_with("Spiel erkannt – PID ");
      },
      30s));
}

// A reset of every setting turns videzar.aktiv back on: the footer and the overlay follow
// what is stored, by the rule of the start (on over a running game, else waiting for it).
TEST_F(Hauptfensterstart, ZuruecksetzenSchaltetDasVidezarWieGespeichert) {
  bauen(false);
  const auto punkt = [&] { return tk::rufen({anwendung->punkt_videzar().text_label(), "cget", "-text"}); };
  ASSERT_TRUE(test::tk_bis([&] { return punkt() == "Videzar: aus"; }, 30s)) << punkt();
  app_config::konfiguration().zuruecksetzen();
  EXPECT_TRUE(test::tk_bis([&] { return punkt() == "Videzar: wartet aufs Spiel"; }, 30s)) << punkt();
  EXPECT_FALSE(steuerung.an);

  test::Hintergrundprozess spiel(test::programmkopie("/bin/sleep", test::eigener_spielname()));
  ASSERT_TRUE(test::tk_bis([&] { return anwendung->spiel().laeuft(); }, 30s));
  app_config::konfiguration().schreiben(app_config::schluessel::VIDEZAR_AKTIV, false);
  app_config::konfiguration().zuruecksetzen();
  EXPECT_TRUE(test::tk_bis([&] { return steuerung.an && punkt() == "Videzar: an"; }, 30s)) << punkt();
  // Switched off elsewhere (the overlay's own close button): off here too.
  app_config::konfiguration().schreiben(app_config::schluessel::VIDEZAR_AKTIV, false);
  EXPECT_TRUE(test::tk_bis([&] { return !steuerung.an && punkt() == "Videzar: aus"; }, 30s)) << punkt();
}

// The language change re-texts the game dot at once from the game's process,
// not only at the next 3 s refresh.
TEST_F(Hauptfensterstart, SprachwechselNenntDasLaufendeSpielSofort) {
  test::Hintergrundprozess spiel(test::programmkopie("/bin/sleep", test::eigener_spielname()));
  steuerung.fenster_bekannt = true;
  bauen();
  const auto punkt = [&] { return tk::rufen({anwendung->punkt_spiel().text_label(), "cget", "-text"}); };
  ASSERT_TRUE(test::tk_bis([&] { return punkt().starts_with("Spiel erkannt – PID "); }, 30s));
  sprache::sprache_setzen("en");
  EXPECT_EQ(punkt(), "Game detected – PID " + std::to_string(spiel.pid()));

  // A known window without the game's process: still looking for it.
  spiel.beenden();
  sprache::sprache_setzen("de");
  EXPECT_EQ(punkt(), "Spiel wird gesucht …");
}

TEST_F(Hauptfensterstart, VidezarKuerzelSchaltetAuchMitNumLockUndBelegteWerdenGenannt) {
  // Another program holds ctrl+alt+h before the window starts.
  test::FremderGriff fremd("ctrl+alt+h");

  bauen();
  ASSERT_TRUE(zeigt("Belegt durch ein anderes Programm: Hauptfenster zeigen")) << fusszeile();

  taste({"ctrl+alt+o"});
  ASSERT_TRUE(test::tk_bis([&] { return steuerung.an; }, 30s));
  EXPECT_EQ(fusszeile(), "Videzar eingeschaltet.");
  EXPECT_EQ(app_config::roh::get(app_config::konfiguration(), "videzar.aktiv"), true);
  EXPECT_EQ(tk::rufen({anwendung->punkt_videzar().text_label(), "cget", "-text"}), "Videzar: an");

  taste({"Num_Lock", "ctrl+alt+o", "Num_Lock"});
  ASSERT_TRUE(test::tk_bis([&] { return !steuerung.an; }, 30s));
  EXPECT_EQ(fusszeile(), "Videzar ausgeschaltet.");
  EXPECT_EQ(app_config::roh::get(app_config::konfiguration(), "videzar.aktiv"), false);
}

TEST_F(Hauptfensterstart, EntsperrenNurBeiLaufendemVidezarUndZweimalSpeichertDieLage) {
  bauen();
  anwendung->entsperren_umschalten();
  EXPECT_EQ(fusszeile(), "Erst das Videzar einschalten.");
  EXPECT_FALSE(steuerung.entsperrt);

  steuerung.an = true;
  anwendung->entsperren_umschalten();
  EXPECT_TRUE(steuerung.entsperrt);
  EXPECT_EQ(fusszeile(), "Videzar entsperrt – ziehen, dann Strg + Alt + P.");

  anwendung->entsperren_umschalten();
  EXPECT_FALSE(steuerung.entsperrt);
  EXPECT_EQ(fusszeile(), "Lage gespeichert: 12,5 % von links, 40,0 % von oben.");
  EXPECT_EQ(app_config::roh::get(app_config::konfiguration(), "videzar.position.links_prozent"), 12.5);
  EXPECT_EQ(app_config::roh::get(app_config::konfiguration(), "videzar.position.oben_prozent"), 40.0);

  steuerung.lage.reset();
  anwendung->entsperren_umschalten();
  anwendung->entsperren_umschalten();
  EXPECT_EQ(fusszeile(), "Videzar festgenagelt.");
}

TEST_F(Hauptfensterstart, FensterKuerzelHoltDasFensterVorEinAnderesProgramm) {
  bauen();
  ASSERT_TRUE(test::tk_bis([] { return tk::rufen({"winfo", "viewable", "."}) == "1"; }, 30s));
  const auto eigenes = platform::anwendungsfenster_von(std::stoull(tk::rufen({"winfo", "id", "."}), nullptr, 0));
  ASSERT_TRUE(eigenes);
  EXPECT_EQ(platform::fenster_klasse(*eigenes), "QuarnVidezar");
  // Above it and holding the focus: another program's window.
  const fs::path bild = test::neuer_ordner("zweites") / "bild.png";
  qv::bildcodec::schreiben(bild.string(), cv::Mat(200, 300, CV_8UC3, cv::Scalar(40, 40, 40)));
  test::FakeSpielfenster zweites({.bild = bild, .titel = "Anderes Programm", .klasse = "Anderes", .fokus = true});
  ASSERT_NE(platform::vordergrund_fenster(), eigenes);
  anwendung->fenster_zeigen();
  EXPECT_TRUE(test::tk_bis([&] { return platform::vordergrund_fenster() == eigenes; }, 30s));
}

TEST_F(Hauptfensterstart, GeaendertesKuerzelWirdNeuGegriffen) {
  bauen();
  ASSERT_TRUE(test::tk_bis([&] { return anwendung->kuerzel().angemeldet(); }, 30s));
  const auto* vorher = &anwendung->kuerzel();
  app_config::roh::set(app_config::konfiguration(), "kuerzel.videzar", "ctrl+alt+k");
  ASSERT_TRUE(test::tk_bis([&] { return &anwendung->kuerzel() != vorher && anwendung->kuerzel().angemeldet(); },
                           30s));
  EXPECT_TRUE(anwendung->kuerzel().vergeben().empty());
  EXPECT_EQ(std::ranges::count(faeden::lebende(), std::string("quarn-kuerzel")), 1);

  taste({"ctrl+alt+k"});
  ASSERT_TRUE(test::tk_bis([&] { return steuerung.an; }, 30s));
  // The old combination was let go: had it switched the overlay off, the new one would switch it on again.
  taste({"ctrl+alt+o", "ctrl+alt+k"});
  EXPECT_TRUE(test::tk_bis([&] { return !steuerung.an; }, 30s));
}

}  // namespace
}  // namespace qv
