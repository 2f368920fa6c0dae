#pragma once
// A main window in process, under a private X server: the test builds it; after
// the test it is shut down and Tk ends, so the next test starts afresh.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/anwendung.hpp"
#include "foundation/app_config.hpp"
#include "foundation/sprache.hpp"
#include "game/history_archive.hpp"
#include "support/anzeige.hpp"
#include "tk/tk.hpp"

namespace qv::test {

class Hauptfensterprobe : public ::testing::Test {
 protected:
  void SetUp() override {
    anzeige = std::make_unique<EigeneAnzeige>();
    sprache::sprache_setzen("de");
    // The window of the test before stored its view and place as it ended, and its
    // save file and archive are still there: every test starts from the default
    // settings, no save file and no archive, in whatever order the tests run.
    app_config::konfiguration().zuruecksetzen();
    std::error_code fehler;
    for (const char* name : {"LOCALAPPDATA", "APPDATA"})
      if (const char* ort = std::getenv(name)) std::filesystem::remove_all(std::filesystem::path(ort) / "ironShelf", fehler);
    std::filesystem::remove(history_archive::archivpfad(), fehler);
  }
  void TearDown() override {
    // A window that never runs out of work would hang its own shutdown. The test has
    // failed on that already: the process ends here rather than at CTest's limit.
    if (anwendung && HasFailure() && !tk::abarbeiten(std::chrono::steady_clock::now() + std::chrono::seconds(10))) {
      std::cerr << "Das Fenster kommt nicht zur Ruhe: der Test endet ohne Herunterfahren." << std::endl;
      std::_Exit(1);
    }
    sprache::sprache_setzen("de");
    if (anwendung) anwendung->beenden();
    anwendung.reset();
    tk::beenden();
  }
  std::unique_ptr<EigeneAnzeige> anzeige;
  std::unique_ptr<app::Anwendung> anwendung;
};

}  // namespace qv::test
