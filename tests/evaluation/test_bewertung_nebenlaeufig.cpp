// The recognition worker rates while the UI thread reloads the own builds.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bewertungsdaten.hpp"
#include "evaluation/scoring.hpp"

namespace qv::scoring {
namespace {

namespace fs = std::filesystem;

// Two versions of one own build that order its core differently and carry different names.
const char* FASSUNG[2] = {
    R"({"builds": [{"slug": "eigen-wechsel", "name": "Wechsel A", "items": [], "core": ["dark_rare", "dark_a"]}]})",
    R"({"builds": [{"slug": "eigen-wechsel", "name": "Wechsel B", "items": [], "core": ["dark_a", "dark_rare"]}]})"};

void ersetzen(const fs::path& ordner, const char* text) {
  const fs::path tmp = ordner / "eigene.tmp";
  test::schreiben(tmp, text);
  fs::rename(tmp, ordner / "eigene_builds.json");
}

TEST(Nebenlaeufig, NeuLadenWaehrendBewertetWird) {
  const fs::path ordner = test::bewertungsdaten(FASSUNG[0]);
  BuildAdvisor engine(ordner);
  std::atomic<bool> fertig{false};
  std::atomic<int> bewertet{0}, zerrissen{0};

  std::thread bewerter([&] {
    const std::vector<Feld> shop{"dark_rare", "dark_a", "frost_a", std::nullopt};
    const std::vector<Feld> turm{"dark_b", "dark_c"};
    while (!fertig.load()) {
      const auto liste = engine.rate_shop_adaptive(shop, turm, "eigen-wechsel");
      // One set per rating: the build's name and its core order come from the same version.
      const bool a = liste[0].build == "Wechsel A";
      const std::string erst = a ? "Kernitem 1/2 von Wechsel A" : "Kernitem 1/2 von Wechsel B";
      const auto& vorn = a ? liste[0] : liste[1];
      const auto& hinten = a ? liste[1] : liste[0];
      if (liste[1].build != liste[0].build || !vorn.reason_build->starts_with(erst) ||
          !hinten.reason_build->starts_with(a ? "Kernitem 2/2 von Wechsel A" : "Kernitem 2/2 von Wechsel B"))
        ++zerrissen;
      const auto namen = engine.list_builds("eigen");
      if (namen.size() != 1) ++zerrissen;
      ++bewertet;
    }
  });

  for (int i = 0; i < 1000; ++i) {
    ersetzen(ordner, FASSUNG[(i + 1) % 2]);
    EXPECT_EQ(engine.eigene_neu_laden(), 1);
  }
  fertig = true;
  bewerter.join();
  EXPECT_GT(bewertet.load(), 0);
  EXPECT_EQ(zerrissen.load(), 0);
  EXPECT_FALSE(engine.eigene_fehler());
}

}  // namespace
}  // namespace qv::scoring
