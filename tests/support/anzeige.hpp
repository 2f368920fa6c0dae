#pragma once
// X11 fixtures: a private X server per test process, so that windows, focus and
// grabs of tests running side by side never meet, and the fake game window
// (tools/helpers/fake_spielfenster) started in the background.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

// Starts Xvfb on a free display number and points DISPLAY at it while the object
// lives. Open X connections before it, not after: a thread's connection is made
// once and kept. Throws std::runtime_error when the server does not start.
// Tk keeps its connection to a display after its interpreter is gone, and dies
// on the next event when that server has vanished: a server Tk used is kept for
// the process (ended with it) and handed to the next object of the same form.
class EigeneAnzeige {
 public:
  // zusatz: further server arguments (for example "-extension", "MIT-SHM" to switch
  // shared memory off).
  explicit EigeneAnzeige(int breite = 1920, int hoehe = 1080, const std::vector<std::string>& zusatz = {});
  ~EigeneAnzeige();
  EigeneAnzeige(const EigeneAnzeige&) = delete;
  EigeneAnzeige& operator=(const EigeneAnzeige&) = delete;
  const std::string& name() const { return name_; }  // ":N"
  // The CPU time the server has spent so far, in ms, or nothing where the system
  // keeps no scheduler statistics: what a window's drawing costs the X server, which a
  // client waits for but never sees in its own CPU time.
  std::optional<double> rechenzeit_ms() const;

 private:
  pid_t pid_ = -1;
  std::string name_;
  std::optional<std::string> vorher_;
  std::vector<std::string> argumente_;
  std::uint64_t tk_sitzung_ = 0;
  bool aus_dem_vorrat_ = false;  // a server Tk used before: Tk still holds its connection
};

// The process's own X server of this size as DISPLAY for the running test (each test
// starts with the environment the program started with): started on the first call and
// ended with the process, because Tk keeps its connection until the process ends.
void prozessanzeige(int breite, int hoehe);

// A window manager (openbox) on the current display while the object lives;
// the constructor returns once it has taken the display over. Throws
// std::runtime_error when it does not come up.
class Fenstermanager {
 public:
  // openbox is installed (on PATH); tests without it skip.
  static bool vorhanden();
  Fenstermanager();
  ~Fenstermanager();
  Fenstermanager(const Fenstermanager&) = delete;
  Fenstermanager& operator=(const Fenstermanager&) = delete;

 private:
  pid_t pid_ = -1;
};

// Presses keys on the current display with xdotool (found on PATH), for
// example {"key", "ctrl+alt+o"}; fails the test when xdotool fails.
void xdotool(const std::vector<std::string>& argumente);

// Another X client holding a key combination (as xdotool names it, e.g.
// "ctrl+alt+h") grabbed on the root window, in its plain form only, while the
// object lives.
class FremderGriff {
 public:
  explicit FremderGriff(const std::string& kombination);
  ~FremderGriff();
  FremderGriff(const FremderGriff&) = delete;
  FremderGriff& operator=(const FremderGriff&) = delete;

 private:
  void* display_ = nullptr;
};

struct Spielfensteroptionen {
  std::filesystem::path bild{};
  std::string titel = "Quarn Zezez";
  std::string klasse = "YYGameMakerYY";
  int breite = 0;  // 0: the picture's size
  int hoehe = 0;
  int x = 0;
  int y = 0;
  std::optional<long> pid{};  // value of _NET_WM_PID; empty: the helper's own; 0: none
  bool fokus = false;
  bool oben = false;  // stays over every other window, raising itself again
  // Another copy of the helper (for example one named like the game's executable).
  std::optional<std::filesystem::path> programm{};
};

// The fake game window in the background on the current DISPLAY; the constructor
// returns once it is mapped and drawn, the destructor closes it.
class FakeSpielfenster {
 public:
  explicit FakeSpielfenster(const Spielfensteroptionen& o);
  ~FakeSpielfenster();
  FakeSpielfenster(const FakeSpielfenster&) = delete;
  FakeSpielfenster& operator=(const FakeSpielfenster&) = delete;

  std::uint64_t id() const { return id_; }
  pid_t pid() const { return pid_; }
  // Shows the picture at the path again (after it was rewritten).
  void bild_neu_laden();
  void fokus_nehmen();
  // Closes the window now and waits for the helper to end.
  void schliessen();

 private:
  std::string zeile_lesen();
  pid_t pid_ = -1;
  int ausgabe_ = -1;
  std::string gelesen_;
  std::uint64_t id_ = 0;
};

}  // namespace qv::test
