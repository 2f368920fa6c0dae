#pragma once
// Screen grab on X11: a region of the screen as 32-bit pixels in memory order
// blue, green, red, unused. Each thread grabs through its own grabber (own X
// connection, own shared-memory segment), made on its first grab and kept until
// the thread ends, because making one costs far more than a grab.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

namespace qv::platform {

// Pixels of one grab. They belong to the calling thread's grabber and stay valid
// until that thread's next grab.
struct Bildausschnitt {
  const std::uint8_t* daten = nullptr;  // BGRX, rows top to bottom
  int breite = 0;
  int hoehe = 0;
  std::size_t zeilenbytes = 0;
  // Number of the copy these pixels come from, unique in the process. A grab of
  // the same region with nothing drawn in it since copies nothing: it gives the
  // last grab back, same memory and same number.
  std::uint64_t stand = 0;
};

// Grabs the screen region (x, y, breite, hoehe) as a real copy would show it. Parts of the region beyond the
// screen's edges come out black; a region wholly outside the screen, an empty
// region or a missing display is an error text.
std::expected<Bildausschnitt, std::string> bereich_greifen(int x, int y, int breite, int hoehe);

// Whether this thread's grabber uses shared memory (false: the slower plain copy).
bool greifer_nutzt_shm();

}  // namespace qv::platform
