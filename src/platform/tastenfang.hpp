#pragma once
// System-wide key combinations on X11: each combination is grabbed on the root
// window through a connection of the calling thread's own, in every variant of
// the lock keys (Caps Lock, Num Lock), so that it works whatever their state.
// A combination another client holds already is refused by the server; the
// refusal is read from our own connection's error slot, so Tk's X error
// handling never sees it. Holding a combination down fires it once: the
// server's key repeat is made detectable, and a press counts again only after
// its key was released.
//
// No X11 header here: Xlib's macros break other C++ headers.
#include <cstddef>
#include <functional>
#include <stop_token>
#include <vector>

namespace qv::platform {

// Modifier bits of a combination.
inline constexpr unsigned TASTE_ALT = 1;
inline constexpr unsigned TASTE_STRG = 2;
inline constexpr unsigned TASTE_UMSCHALT = 4;
inline constexpr unsigned TASTE_WIN = 8;

// Key codes beside the characters (a character stands for itself, upper case).
inline constexpr unsigned TASTE_TAB = 9;
inline constexpr unsigned TASTE_ESC = 27;
inline constexpr unsigned TASTE_LEER = 32;
inline constexpr unsigned TASTE_F1 = 112;  // F1..F12: 112..123

struct Tastenkombination {
  unsigned modifikatoren = 0;
  unsigned taste = 0;
};

struct Fangrueckrufe {
  // The server refused the combination at this index (another client holds it,
  // or the keyboard has no such key); called while grabbing.
  std::function<void(std::size_t index)> abgelehnt;
  // Every grab has been tried (after the refusals of that round).
  std::function<void()> bereit;
  // The combination at this index was pressed.
  std::function<void(std::size_t index)> gedrueckt;
};

// Grabs the combinations, reports presses until stopp is requested, then lets
// them go again; runs on the calling thread and returns at the stop. False when
// no X display could be reached (nothing was grabbed).
bool tasten_fangen(const std::vector<Tastenkombination>& kombinationen, std::stop_token stopp,
                   const Fangrueckrufe& rueckrufe);

}  // namespace qv::platform
