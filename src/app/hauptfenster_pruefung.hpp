#pragma once
// The main window's self-check (QuarnVidezar --selbsttest): builds the real
// window in a temporary copy of the user's settings and data, drives it through
// a fixed list of steps, photographs and measures it, shuts it down and ends
// with 0 when every check passed, else 1. The user's own files are never written.
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/saat.hpp"

namespace qv::app {

int hauptfenster_selbsttest();

// A temporary copy of the user's settings and stores that a check of the window
// works on: the window's steps switch the overlay, pin it, change settings and run
// a round end, and none of that may reach the user's own files. Nothing is moved
// aside, so a crash leaves the user's data as it was and only this folder behind.
class Abschirmung {
 public:
  Abschirmung();
  ~Abschirmung();
  Abschirmung(const Abschirmung&) = delete;
  Abschirmung& operator=(const Abschirmung&) = delete;
  std::optional<std::string> fehler;

 private:
  pfade::Zwischenstand stand_;  // puts the roots back on destruction
  std::filesystem::path ordner_;
};

}  // namespace qv::app
