/*
 * Builds the whole line first, then writes and flushes it under one lock, so threads' lines don't
 * mix.
 */
#include "app/konsole.hpp"

#include <iostream>
#include <mutex>

#include "foundation/zeit.hpp"

namespace qv::app {

void log(std::string_view text) {
  static std::mutex mutex;
  const std::string zeile = "[" + zeit::lokal_format("%H:%M:%S") + "] " + std::string(text) + "\n";
  std::lock_guard lock(mutex);
  std::cout << zeile << std::flush;
}

}  // namespace qv::app
