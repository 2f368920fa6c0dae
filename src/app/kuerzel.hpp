#pragma once
// System-wide hotkeys of the main window. A hotkey text names its parts joined
// by "+" ("ctrl+alt+o", " Strg + Umschalt + F5 "): modifier words and one key,
// blanks and letter case aside. Tastenkuerzel queues the combinations and
// grabs them on a thread of its own, quarn-kuerzel, with its own connection to
// the window system; combinations another program holds are collected in
// vergeben. The callbacks run on that thread: receivers hand them on to the UI
// thread.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/faeden.hpp"
#include "platform/tastenfang.hpp"

namespace qv::app {

// Modifier bits and key code of a hotkey text, or nothing when it names no
// usable key: no key at all, or a key that is neither a key word (f1..f12,
// space/leertaste, esc/escape, tab) nor a single character. The last part
// that is no modifier is the key ("alt+o+p" is alt with P).
std::optional<platform::Tastenkombination> kuerzel_zerlegen(std::string_view text);

class Tastenkuerzel {
 public:
  using Rueckruf = std::function<void()>;

  Tastenkuerzel();
  // Tells the thread to quit and waits for it up to 1 s.
  ~Tastenkuerzel();
  Tastenkuerzel(const Tastenkuerzel&) = delete;
  Tastenkuerzel& operator=(const Tastenkuerzel&) = delete;

  // Queues a hotkey; false (nothing queued) when the text is unusable. The name
  // is what vergeben lists; the text itself when none is given.
  bool anmelden(const std::string& kuerzel, Rueckruf rueckruf, std::string name = {});
  // Starts quarn-kuerzel, which grabs the queued hotkeys and then waits for
  // them. Nothing when nothing is queued or the thread was started already.
  void starten();
  // Tells the thread to quit; it lets its hotkeys go and ends at once. Waits up
  // to warten for that (not at all by default).
  void stoppen(std::chrono::milliseconds warten = {});

  // Names of the hotkeys the window system refused, in queue order.
  std::vector<std::string> vergeben() const;
  bool gestartet() const { return faden_.gestartet(); }
  // Every queued hotkey was tried (refusals are all in vergeben).
  bool angemeldet() const;

  struct Zustand;

 private:
  std::shared_ptr<Zustand> zustand_;
  faeden::Faden faden_;
};

}  // namespace qv::app
