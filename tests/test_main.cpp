// Every test runs with its own temporary roots, in its own process or all in one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/game_texts.hpp"
#include "platform/x11_fehler.hpp"
#include "recognition/begegnung_lesen.hpp"
#include "recognition/zwischenbilder.hpp"
#include "support/testumgebung.hpp"

namespace {

struct JeTestFrisch : ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { qv::test::test_beginnt(); }
  void OnTestEnd(const ::testing::TestInfo&) override {
    // What a process looks up once and keeps (the game's texts, the encounter data the
    // recognition was given, the pace of the short image memory) goes with the test too.
    // Here, not in the shared test support: the fuzz targets link that without the
    // recognition.
    qv::game_texts::neu_laden();
    qv::begegnung_lesen::datenquelle_setzen({});
    qv::zwischenbilder::zeiten_vergessen();
    qv::test::test_endet();
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Self-checks run inside tests print their time figures without judging them.
  setenv("QV_ZEITEN_NUR_MELDEN", "1", 0);
  // An X error on any of the tests' own connections (a window that vanished while a
  // test walked the tree) is a failed request, never the end of the test program.
  qv::x11_fehler::installieren();
  qv::test::einrichten();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
  ::testing::UnitTest::GetInstance()->listeners().Append(new JeTestFrisch);
  const int code = RUN_ALL_TESTS();
  qv::test::aufraeumen();
  return code;
}
