#pragma once
// Runs the Tk event loop until a condition holds or the time is up. A window that
// keeps making work for itself (a layout that never settles) runs out the time too:
// the test fails instead of hanging.
#include <chrono>
#include <functional>
#include <thread>

#include "tk/tk.hpp"

namespace qv::test {

inline bool tk_bis(const std::function<bool()>& bedingung,
                   std::chrono::milliseconds frist = std::chrono::seconds(5)) {
  const auto ende = std::chrono::steady_clock::now() + frist;
  while (!bedingung()) {
    if (std::chrono::steady_clock::now() > ende || !tk::abarbeiten(ende)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace qv::test
