#pragma once
// A main window in process, under a private X server: the test builds it; after
// the test it is shut down and Tk ends, so the next test starts afresh.
#include <gtest/gtest.h>

#include <memory>

#include "app/anwendung.hpp"
#include "foundation/sprache.hpp"
#include "support/anzeige.hpp"
#include "tk/tk.hpp"

namespace qv::test {

class Hauptfensterprobe : public ::testing::Test {
 protected:
  void SetUp() override {
    anzeige = std::make_unique<EigeneAnzeige>();
    sprache::sprache_setzen("de");
  }
  void TearDown() override {
    if (anwendung) anwendung->beenden();
    anwendung.reset();
    tk::beenden();
  }
  std::unique_ptr<EigeneAnzeige> anzeige;
  std::unique_ptr<app::Anwendung> anwendung;
};

}  // namespace qv::test
