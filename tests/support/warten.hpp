#pragma once
// Waits for a condition that another thread or process brings about, polling,
// with a generous limit: tests wait on what happens, never on how long it takes.
#include <chrono>
#include <thread>

namespace qv::test {

template <typename Bedingung>
bool warte_bis(Bedingung bedingung, std::chrono::milliseconds frist = std::chrono::seconds(10),
               std::chrono::milliseconds takt = std::chrono::milliseconds(5)) {
  const auto ende = std::chrono::steady_clock::now() + frist;
  while (!bedingung()) {
    if (std::chrono::steady_clock::now() > ende) return false;
    std::this_thread::sleep_for(takt);
  }
  return true;
}

}  // namespace qv::test
