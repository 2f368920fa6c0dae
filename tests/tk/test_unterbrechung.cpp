// Ctrl+C as an event of the UI thread.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "support/anzeige.hpp"
#include "support/tk_warten.hpp"
#include "tk/tk.hpp"
#include "tk/unterbrechung.hpp"

namespace qv {
namespace {

// Sent from another thread, before or after the function is registered: it runs
// once, on the UI thread; afterwards the earlier handling is back.
TEST(Unterbrechung, StrgCKommtAufDemUiFadenAn) {
  test::EigeneAnzeige anzeige;
  ASSERT_TRUE(tk::starten());
  for (const bool vorher : {false, true}) {
    struct sigaction alt {};
    ::sigaction(SIGINT, nullptr, &alt);
    {
      tk::Unterbrechung strg_c;
      int aufrufe = 0;
      std::thread::id wo;
      const auto senden = [] { std::thread([] { ::kill(::getpid(), SIGINT); }).join(); };
      if (vorher) senden();
      strg_c.beim_ausloesen([&] {
        ++aufrufe;
        wo = std::this_thread::get_id();
      });
      if (!vorher) {
        EXPECT_FALSE(strg_c.ausgeloest());
        senden();
      }
      EXPECT_TRUE(test::tk_bis([&] { return aufrufe > 0; }, std::chrono::seconds(30))) << vorher;
      EXPECT_TRUE(strg_c.ausgeloest());
      EXPECT_EQ(wo, std::this_thread::get_id());
      tk::abarbeiten();
      EXPECT_EQ(aufrufe, 1);
    }
    struct sigaction jetzt {};
    ::sigaction(SIGINT, nullptr, &jetzt);
    EXPECT_EQ(jetzt.sa_handler, alt.sa_handler);
  }
  tk::beenden();
}

}  // namespace
}  // namespace qv
