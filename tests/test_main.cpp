// Every test program runs with its own temporary roots.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/testumgebung.hpp"

int main(int argc, char** argv) {
  // Self-checks run inside tests print their time figures without judging them.
  setenv("QV_ZEITEN_NUR_MELDEN", "1", 0);
  qv::test::einrichten();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
  const int code = RUN_ALL_TESTS();
  qv::test::aufraeumen();
  return code;
}
