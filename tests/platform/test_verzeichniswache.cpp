/*
 * Watches real folders and checks which changes are reported, and that a blocked read can be
 * cancelled from another thread. The watch is opened before the files change, so the events wait
 * until lesen collects them.
 */
#include <cerrno>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/verzeichniswache.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using platform::Aenderungsart;
using namespace std::chrono_literals;

TEST(Verzeichniswache, MeldetArtUndNameDerAenderungen) {
  const fs::path ordner = test::neuer_ordner("wache");
  auto wache = platform::Verzeichniswache::oeffnen(ordner);
  ASSERT_TRUE(wache.has_value());
  test::schreiben(ordner / "a.ini", "1");
  fs::rename(ordner / "a.ini", ordner / "b.ini");
  fs::remove(ordner / "b.ini");
  std::vector<std::pair<std::string, Aenderungsart>> gesehen;
  // One read may return only some of the events, so reading goes on until the removal, the last
  // change made, has arrived.
  while (gesehen.empty() || gesehen.back().second != Aenderungsart::entfernt) {
    auto r = (*wache)->lesen();
    ASSERT_TRUE(r.has_value());
    for (const auto& a : *r) gesehen.emplace_back(a.name, a.art);
  }
  const auto hat = [&](const std::string& n, Aenderungsart art) {
    return std::find(gesehen.begin(), gesehen.end(), std::pair(n, art)) != gesehen.end();
  };
  EXPECT_TRUE(hat("a.ini", Aenderungsart::angelegt));
  EXPECT_TRUE(hat("a.ini", Aenderungsart::geaendert));
  EXPECT_TRUE(hat("a.ini", Aenderungsart::umbenannt_alt));
  EXPECT_TRUE(hat("b.ini", Aenderungsart::umbenannt_neu));
  EXPECT_TRUE(hat("b.ini", Aenderungsart::entfernt));
}

TEST(Verzeichniswache, AbbrechenWecktDasBlockierendeLesen) {
  auto wache = platform::Verzeichniswache::oeffnen(test::neuer_ordner("still"));
  ASSERT_TRUE(wache.has_value());
  // The delay lets lesen block first in the usual case. If the cancel came earlier, the read would
  // still end, because a cancelled watch stays cancelled.
  std::thread abbrecher([&] {
    std::this_thread::sleep_for(50ms);
    (*wache)->abbrechen();
  });
  const auto r = (*wache)->lesen();
  abbrecher.join();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), ECANCELED);
  EXPECT_FALSE((*wache)->lesen().has_value());  // stays cancelled

  // A missing folder is reported as an errno value when the watch is opened.
  EXPECT_EQ(platform::Verzeichniswache::oeffnen(test::neuer_ordner("x") / "fehlt").error(), ENOENT);
}

}  // namespace
}  // namespace qv
