#pragma once
// The one hand-off from other threads to the UI thread. Worker threads never
// touch Tk; they hand a function over, and the UI thread runs it at its next
// idle moment (the event loop is woken at once). Functions handed over by one
// thread run in the order they were handed over.
#include <chrono>
#include <functional>

namespace qv::tk {

inline constexpr std::chrono::milliseconds UI_WARTEZEIT{5000};

// Callable from any thread. Returns whether fn was queued; a dropped fn is
// destroyed on the caller's thread without running. Dropped:
// - once the shutdown began (uebergabe_schliessen) or the root window is gone;
// - from another thread, when the event loop has not turned within warten
//   (it waits that long for the first turn);
// On the UI thread it never waits: before the first turn, fn is queued for it.
// An exception of fn is printed with its kind and goes no further.
bool uebergeben(std::function<void()> fn, std::chrono::milliseconds warten = UI_WARTEZEIT);

// The shutdown began: every later hand-off is dropped (waiting callers too).
void uebergabe_schliessen();

}  // namespace qv::tk
