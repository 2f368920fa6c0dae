#pragma once
// Waiting on the UI thread for a layout or state that the event loop brings about:
// a busy machine only delays it, so a check waits for the condition with a
// generous limit instead of sampling it once.
#include <chrono>
#include <functional>
#include <thread>

#include "tk/tk.hpp"

namespace qv::tk {

// Lets the event loop run until bedingung() holds or frist has passed; whether it held.
inline bool warten_bis(const std::function<bool()>& bedingung,
                       std::chrono::milliseconds frist = std::chrono::seconds(10)) {
  const auto ende = std::chrono::steady_clock::now() + frist;
  for (;;) {
    rufen({"update"});
    if (bedingung()) return true;
    if (std::chrono::steady_clock::now() >= ende) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace qv::tk
