// The main of every test program: temporary roots around all test cases.
#include <gtest/gtest.h>

#include "support/testumgebung.hpp"

int main(int argc, char** argv) {
  qv::test::umgebung_anlegen();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
  const int code = RUN_ALL_TESTS();
  qv::test::umgebung_aufraeumen();
  return code;
}
