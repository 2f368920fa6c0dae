// One setting, one answer: a settings file holding a value of another type than
// the key's default (hand-edited, or from another version) gives the same reading
// in the start view, the overlay view and the main window's footer, and the log
// names the key.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/ersatz_steuerung.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/sprache.hpp"
#include "support/hauptfensterprobe.hpp"
#include "support/hintergrund.hpp"
#include "support/testumgebung.hpp"
#include "tk/tk.hpp"
#include "views/ansichten.hpp"
#include "views/uebersicht/uebersicht.hpp"
#include "views/videzar_settings/videzar_ansicht.hpp"
#include "views/videzar_settings/videzar_texte.hpp"

namespace qv {
namespace {

using json_io::Json;

class EineEinstellung : public test::Hauptfensterprobe {
 protected:
  // Outlives the main window, which ends it as it shuts down.
  app::ErsatzSteuerung steuerung;
};

std::string text_von(const std::string& widget) { return tk::rufen({widget, "cget", "-text"}); }

TEST_F(EineEinstellung, JedeStelleLiestDenselbenWert) {
  views::ansichten_eintragen();
  struct Fall {
    Json aktiv, takt;           // as they stand in the file
    bool an;                    // what every reader must see
    double sekunden;
  };
  for (const Fall& f : {Fall{1, "schnell", true, 0.7}, Fall{0, true, true, 0.7}, Fall{"true", 9, true, 5.0},
                        Fall{nullptr, "1.5", true, 1.5}, Fall{false, 3.0, false, 3.0}, Fall{true, 0.1, true, 0.2}}) {
    SCOPED_TRACE("videzar.aktiv = " + f.aktiv.dump() + ", videzar.taktrate_s = " + f.takt.dump());
    Json inhalt = app_config::VORGABEN();
    inhalt["videzar"]["aktiv"] = f.aktiv;
    inhalt["videzar"]["taktrate_s"] = f.takt;
    test::schreiben(app_config::konfigpfad(), inhalt.dump(2));
    ::testing::internal::CaptureStdout();
    (void)app_config::konfiguration(true);
    const std::string protokoll = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(protokoll.find("videzar.aktiv") != std::string::npos, !f.aktiv.is_boolean()) << protokoll;
    EXPECT_EQ(protokoll.find("videzar.taktrate_s") != std::string::npos, f.takt != f.sekunden) << protokoll;

    anwendung = std::make_unique<app::Anwendung>(
        app::Anwendung::Optionen{.videzar_steuerung = &steuerung, .spiel_exe = test::eigener_spielname()});
    anwendung->zeige_ansicht("uebersicht");
    auto* start = dynamic_cast<uebersicht::Uebersicht*>(anwendung->ansicht("uebersicht"));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->schalter().an(), f.an) << "Startansicht";
    EXPECT_NE(text_von(start->schalter().erklaerung_label()).find(app_theme::zahl(f.sekunden, 1, " s")),
              std::string::npos)
        << "Startansicht: " << text_von(start->schalter().erklaerung_label());

    anwendung->zeige_ansicht("videzar");
    auto* videzar = dynamic_cast<view_videzar::Ansicht*>(anwendung->ansicht("videzar"));
    ASSERT_NE(videzar, nullptr);
    EXPECT_EQ(videzar->kopfschalter->an(), f.an) << "Videzar-Ansicht";
    EXPECT_EQ(videzar->zeile_takt->variable(), view_videzar::takt_beschriftung(f.sekunden)) << "Videzar-Ansicht";

    // The overlay is off (no game): the footer says whether it waits for the game.
    anwendung->fusszeile_auffrischen();
    EXPECT_EQ(text_von(anwendung->punkt_videzar().text_label()),
              sprache::t(f.an ? "anwendung.videzar_wartet" : "anwendung.videzar_aus"))
        << "Fusszeile";

    anwendung->beenden();
    anwendung.reset();
    tk::beenden();
  }
}

}  // namespace
}  // namespace qv
