#pragma once
// Click-through of a top-level window on X11: its input region. An empty input
// region lets every click fall through to the window below; the default region
// (the window's own shape) takes them again. The region belongs to the outer
// window, the wrapper Tk puts around a toplevel (oberstes_fenster): emptied on
// the inner window alone, clicks are swallowed by the wrapper instead.
//
// Every call uses the calling thread's own connection, so the overlay's pointer
// poll may call them from its thread. A window gone in between gives false or
// nothing, never an X error.
#include <optional>
#include <utility>
#include <vector>

#include "platform/fenster.hpp"

namespace qv::platform {

// Empty input region (durchlaessig) or the window's whole shape again. Writes
// only when the region is not already so; false when the window is gone or the
// server lacks the shape extension.
bool klickdurchlaessig_setzen(FensterId f, bool durchlaessig);

// The input region's rectangles in window coordinates (empty: click-through);
// nothing when it cannot be read.
std::optional<std::vector<Rechteck>> eingaberechtecke(FensterId f);

// The pointer's position on the screen.
std::optional<std::pair<int, int>> zeigerposition();

}  // namespace qv::platform
