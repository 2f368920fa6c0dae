/*
 * Runs the X server, window manager and fake game window that tests need as child processes, and
 * holds a key grab as a separate X client. Each child is started by starten and ended by beenden;
 * those that report back write lines into a pipe, which zeile_von reads against a deadline. An
 * EigeneAnzeige has to exist first, because the other helpers find their display through the
 * DISPLAY variable it sets. Servers that Tk has used are not ended but go into a process-wide
 * list, from which a later object with equal arguments takes them.
 */
#include "support/anzeige.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) break its templates.
#include <X11/Xlib.h>

#include "platform/fenster.hpp"
#include "platform/x11_fehler.hpp"
#include "platform/x_verbindung.hpp"
#include "tk/tk.hpp"
#include "support/testumgebung.hpp"

namespace qv::test {
namespace {

// One line from fd within the time limit (without the newline).
std::string zeile_von(int fd, std::string& puffer, std::chrono::milliseconds frist) {
  // The deadline is fixed once, so output that trickles in without a newline cannot extend it.
  const auto ende = std::chrono::steady_clock::now() + frist;
  for (;;) {
    // One read can bring several lines or half of one. With "bereit 0x1\nneu\n" the first line is
    // returned and "neu\n" stays in puffer, so a caller must pass the same buffer each time.
    if (auto pos = puffer.find('\n'); pos != std::string::npos) {
      std::string zeile = puffer.substr(0, pos);
      puffer.erase(0, pos + 1);
      return zeile;
    }
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
    if (rest.count() <= 0) throw std::runtime_error("keine Antwort innerhalb der Frist");
    pollfd p{fd, POLLIN, 0};
    // A timeout and an interrupted poll both go round again; the check above decides whether time
    // is up.
    if (::poll(&p, 1, static_cast<int>(rest.count())) <= 0) continue;
    char daten[256];
    const ssize_t n = ::read(fd, daten, sizeof daten);
    // End of file means that no process holds the write end any more, usually because the child
    // has ended.
    if (n <= 0) throw std::runtime_error("Ausgabe beendet ohne Antwort");
    puffer.append(daten, static_cast<std::size_t>(n));
  }
}

// Forks and runs the program with ausgabe_fd placed on ziel_fd. The parent still holds its own
// copy of a pipe's write end and must close it, or the end of the child would never show up as end
// of file.
pid_t starten(const std::vector<std::string>& argumente, int ausgabe_fd, int ziel_fd) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A test that dies must not leave its X server or windows behind.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::dup2(ausgabe_fd, ziel_fd);
    // With equal numbers, as for openbox (2, 2), dup2 changes nothing and closing would take the
    // stream away from the child.
    if (ausgabe_fd != ziel_fd) ::close(ausgabe_fd);
    std::vector<char*> argv;
    for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// Asks politely, waits up to 200 * 10 ms = 2 s, then kills. Both ways collect the exit status, so
// no zombie stays behind.
void beenden(pid_t pid) {
  // kill would take 0 as the own process group and -1 as every process it may reach, so an unset
  // or already ended pid must stop here.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return;
    ::usleep(10'000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
}

// The program's path on PATH, or nothing.
std::optional<std::string> auf_dem_pfad(const std::string& name) {
  const std::string pfade = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin";
  // For "/a:/b" the starts are 0 and 3, then 6 ends the loop. The <= lets an empty last entry be
  // looked at too, which stands for the current folder.
  for (std::size_t ab = 0; ab <= pfade.size();) {
    const std::size_t bis = std::min(pfade.find(':', ab), pfade.size());
    const auto kandidat = std::filesystem::path(pfade.substr(ab, bis - ab)) / name;
    if (::access(kandidat.c_str(), X_OK) == 0) return kandidat.string();
    ab = bis + 1;
  }
  return std::nullopt;
}

// Servers a Tk session used, free for the next fixture with the same arguments.
struct Geparkt {
  // The key for reuse: the whole list is compared, so another screen size or extra argument means
  // another server.
  std::vector<std::string> argumente;
  pid_t pid;
  std::string name;
};
std::vector<Geparkt>& geparkte() {
  // Never deleted, so it can still be used while static objects are destroyed at exit; the parked
  // servers end through the signal set in starten.
  static auto* liste = new std::vector<Geparkt>;
  return *liste;
}

}  // namespace

EigeneAnzeige::EigeneAnzeige(int breite, int hoehe, const std::vector<std::string>& zusatz) {
  // -displayfd: the server picks a free display number and writes it when ready.
  std::vector<std::string> argumente{"Xvfb", "-displayfd", "3", "-screen", "0",
                                     std::to_string(breite) + "x" + std::to_string(hoehe) + "x24", "-nolisten", "tcp",
                                     "-noreset"};
  argumente.insert(argumente.end(), zusatz.begin(), zusatz.end());
  argumente_ = argumente;
  // Noted now and compared in the destructor, to tell whether a Tk session came up in between.
  tk_sitzung_ = tk::sitzung();
  if (const auto it = std::ranges::find(geparkte(), argumente, &Geparkt::argumente); it != geparkte().end()) {
    pid_ = it->pid;
    name_ = it->name;
    aus_dem_vorrat_ = true;
    // Taken off the list while in use, so two living objects never share a parked server.
    geparkte().erase(it);
    if (const char* alt = std::getenv("DISPLAY")) vorher_ = alt;
    ::setenv("DISPLAY", name_.c_str(), 1);
    return;
  }
  int rohr[2];
  if (::pipe(rohr) != 0) throw std::runtime_error("pipe");
  pid_ = starten(argumente, rohr[1], 3);
  ::close(rohr[1]);
  std::string puffer;
  try {
    // The server writes only the number: "99" becomes ":99".
    name_ = ":" + zeile_von(rohr[0], puffer, std::chrono::seconds(20));
  } catch (...) {
    ::close(rohr[0]);
    // The destructor does not run when the constructor throws, so the child is ended here.
    beenden(pid_);
    throw std::runtime_error("Xvfb startet nicht");
  }
  ::close(rohr[0]);
  if (const char* alt = std::getenv("DISPLAY")) vorher_ = alt;
  ::setenv("DISPLAY", name_.c_str(), 1);
}

EigeneAnzeige::~EigeneAnzeige() {
  // This thread's connection goes first: Xlib ends the process when its server vanishes.
  platform::x_verbindung_schliessen();
  // Parked if Tk already knew this server, is active now, or had a session since the constructor
  // ran; only a server without any of these is ended.
  if (aus_dem_vorrat_ || tk::aktiv() || tk::sitzung() != tk_sitzung_) geparkte().push_back({argumente_, pid_, name_});
  else beenden(pid_);
  if (vorher_) {
    ::setenv("DISPLAY", vorher_->c_str(), 1);
  } else {
    ::unsetenv("DISPLAY");
  }
}

std::optional<double> EigeneAnzeige::rechenzeit_ms() const {
  // The first field of schedstat: nanoseconds on a CPU, exact where stat counts clock ticks.
  std::ifstream datei("/proc/" + std::to_string(pid_) + "/schedstat");
  double ns = 0;
  if (!(datei >> ns)) return std::nullopt;
  return ns / 1e6;
}

void prozessanzeige(int breite, int hoehe) {
  static auto* anzeigen = new std::map<std::pair<int, int>, EigeneAnzeige*>;
  // A new size gives a null pointer, which means not started. If the start throws, it stays null
  // and the next call tries again.
  auto& anzeige = (*anzeigen)[{breite, hoehe}];
  if (!anzeige) anzeige = new EigeneAnzeige(breite, hoehe);
  ::setenv("DISPLAY", anzeige->name().c_str(), 1);
}

FakeSpielfenster::FakeSpielfenster(const Spielfensteroptionen& o) {
  std::vector<std::string> a{o.programm.value_or(programm("fake_spielfenster")).string(), "--bild", o.bild.string(), "--titel", o.titel,
                             "--klasse", o.klasse, "--x", std::to_string(o.x), "--y", std::to_string(o.y)};
  if (o.breite > 0) a.insert(a.end(), {"--breite", std::to_string(o.breite)});
  if (o.hoehe > 0) a.insert(a.end(), {"--hoehe", std::to_string(o.hoehe)});
  if (o.pid) a.insert(a.end(), {"--pid", std::to_string(*o.pid)});
  if (o.fokus) a.push_back("--fokus");
  if (o.oben) a.push_back("--oben");
  int rohr[2];
  if (::pipe(rohr) != 0) throw std::runtime_error("pipe");
  pid_ = starten(a, rohr[1], 1);
  ::close(rohr[1]);
  ausgabe_ = rohr[0];
  try {
    const std::string zeile = zeile_lesen();
    // The prefix has 9 characters and the rest is the window id in hex: "bereit 0x1a" gives 26.
    if (!zeile.starts_with("bereit 0x")) throw std::runtime_error("Spielfenster meldet: " + zeile);
    id_ = std::stoull(zeile.substr(9), nullptr, 16);
  } catch (...) {
    schliessen();
    throw;
  }
}

FakeSpielfenster::~FakeSpielfenster() { schliessen(); }

// May be called again, also by the destructor after an explicit call: both members are set to -1,
// which the steps here skip.
void FakeSpielfenster::schliessen() {
  beenden(pid_);
  pid_ = -1;
  if (ausgabe_ >= 0) ::close(ausgabe_);
  ausgabe_ = -1;
}

std::string FakeSpielfenster::zeile_lesen() { return zeile_von(ausgabe_, gelesen_, std::chrono::seconds(20)); }

void FakeSpielfenster::bild_neu_laden() {
  ::kill(pid_, SIGUSR1);
  // The signal carries no answer, so the helper's line is the proof that the new picture is up.
  // Other lines are dropped; 20 s without a line throws.
  while (zeile_lesen() != "neu") {
  }
}

void FakeSpielfenster::fokus_nehmen() {
  ::kill(pid_, SIGUSR2);
  while (zeile_lesen() != "fokus") {
  }
}

void xdotool(const std::vector<std::string>& argumente) {
  static const std::string programm = auf_dem_pfad("xdotool").value_or("xdotool");
  std::vector<std::string> a{programm};
  a.insert(a.end(), argumente.begin(), argumente.end());
  const auto lauf = ausfuehren(a);
  // A failed ASSERT leaves only this function; the calling test is marked as failed but runs on.
  ASSERT_EQ(lauf.code, 0) << lauf.ausgabe;
}

bool Fenstermanager::vorhanden() { return auf_dem_pfad("openbox").has_value(); }

namespace {

// openbox names itself on the root window before its start-up is over, and a map
// request that reaches it in between is lost for good: it is ready once a window
// of our own got mapped through it. The request is repeated until then.
bool nimmt_fenster_an(std::chrono::steady_clock::time_point ende) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  x11_fehler::registrieren(d);
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  // Selected before the first map request, otherwise its MapNotify would not be delivered.
  XSelectInput(d, w, StructureNotifyMask);
  bool abgebildet = false;
  while (!abgebildet && std::chrono::steady_clock::now() < ende) {
    XMapWindow(d, w);
    XFlush(d);
    const auto naechste = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!abgebildet && std::chrono::steady_clock::now() < naechste) {
      // XNextEvent blocks on an empty queue; asking XPending first keeps the loop within its
      // deadline.
      while (!abgebildet && XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        abgebildet = e.type == MapNotify;
      }
      if (!abgebildet) ::usleep(10'000);
    }
  }
  XDestroyWindow(d, w);
  XCloseDisplay(d);
  return abgebildet;
}

}  // namespace

Fenstermanager::Fenstermanager() {
  const auto programm = auf_dem_pfad("openbox");
  if (!programm) throw std::runtime_error("openbox fehlt");
  // A settings file of its own that is not there: the shipped defaults, nothing of the user's desktop.
  const auto ordner = neuer_ordner("openbox");
  pid_ = starten({*programm, "--sm-disable", "--config-file", (ordner / "rc.xml").string()}, 2, 2);
  // One limit of 30 s for both steps, the announcement and the first mapped window.
  const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!platform::fenstermanager_laeuft()) {
    // A match means openbox has ended and is already collected, so its pid may belong to another
    // process and must not be signalled.
    const bool tot = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
    if (tot || std::chrono::steady_clock::now() > ende) {
      if (!tot) beenden(pid_);
      pid_ = -1;
      throw std::runtime_error("openbox kommt nicht hoch");
    }
    ::usleep(20'000);
  }
  if (!nimmt_fenster_an(ende)) {
    beenden(pid_);
    pid_ = -1;
    throw std::runtime_error("openbox nimmt keine Fenster an");
  }
}

Fenstermanager::~Fenstermanager() { beenden(pid_); }

FremderGriff::FremderGriff(const std::string& kombination) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) throw std::runtime_error("keine Anzeige fuer den fremden Griff");
  display_ = d;
  unsigned maske = 0;
  KeySym zeichen = NoSymbol;
  // Splits at the plus signs: "ctrl+alt+h" sets two modifier bits and leaves h as the key. Any
  // part that is no known modifier is taken as the key, the last one winning.
  for (std::size_t ab = 0; ab <= kombination.size();) {
    const std::size_t bis = std::min(kombination.find('+', ab), kombination.size());
    const std::string teil = kombination.substr(ab, bis - ab);
    ab = bis + 1;
    if (teil == "ctrl") maske |= ControlMask;
    else if (teil == "alt") maske |= Mod1Mask;
    else if (teil == "shift") maske |= ShiftMask;
    else zeichen = XStringToKeysym(teil.c_str());
  }
  XGrabKey(d, XKeysymToKeycode(d, zeichen), maske, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
  // Waits for the server's answer, so the grab request has been handled before the test goes on.
  XSync(d, False);
}

// Closing the connection makes the server release the grab.
FremderGriff::~FremderGriff() { XCloseDisplay(static_cast<Display*>(display_)); }

}  // namespace qv::test
