#pragma once
// Ctrl+C (SIGINT) as an event of the UI thread. The signal handler only sets a
// flag and writes one byte into a pipe, both safe inside a handler; the event
// loop watches the pipe and runs the registered function on the UI thread, where
// the program can end in order. The first Ctrl+C resets the handler, so a second
// one ends the process the ordinary way when that end hangs.
#include <functional>

namespace qv::tk {

class Unterbrechung {
 public:
  // Catches SIGINT from now on (one object at a time); throws std::runtime_error
  // when the pipe cannot be made.
  Unterbrechung();
  // Stops watching and puts the previous handling back.
  ~Unterbrechung();
  Unterbrechung(const Unterbrechung&) = delete;
  Unterbrechung& operator=(const Unterbrechung&) = delete;

  // Any thread: Ctrl+C came.
  bool ausgeloest() const;
  // UI thread, Tk started: fn runs once on the UI thread at the first Ctrl+C,
  // at the loop's next turn when it came already.
  void beim_ausloesen(std::function<void()> fn);

 private:
  void aufhoeren();
  bool beobachtet_ = false;
};

}  // namespace qv::tk
