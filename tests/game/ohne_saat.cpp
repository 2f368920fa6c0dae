// The game tests work on data folders of their own making: the shipped data set
// is not seeded into them, so what a test finds there is what it wrote.
#include <gtest/gtest.h>

#include "foundation/saat.hpp"

namespace {
struct OhneSaat : ::testing::Environment {
  void SetUp() override { qv::pfade::Zwischenstand::saat_ueberspringen(); }
};
[[maybe_unused]] auto* const g_ohne_saat = ::testing::AddGlobalTestEnvironment(new OhneSaat);
}  // namespace
