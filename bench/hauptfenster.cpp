// Start-up of the program as the user sees it: from the process start until
// the main window is on screen (viewable under its title), seeding done by a
// first run. Each run ends itself after --sekunden.
#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_anzeige.hpp"
#include "bench/schriftsatz.hpp"
#include "platform/x_verbindung.hpp"
#include "support/testumgebung.hpp"

extern char** environ;

namespace {

bool hat_hauptfenster(Display* d, Window w) {
  const Atom name = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom typ = 0;
  int format = 0;
  unsigned long anzahl = 0, rest = 0;
  unsigned char* daten = nullptr;
  bool treffer = false;
  if (XGetWindowProperty(d, w, name, 0, 256, False, utf8, &typ, &format, &anzahl, &rest, &daten) == Success && daten) {
    treffer = std::string(reinterpret_cast<char*>(daten), anzahl).starts_with("Quarn Videzar");
    XFree(daten);
  }
  if (treffer) {
    XWindowAttributes a{};
    treffer = XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
  }
  if (treffer) return true;
  Window wurzel, eltern, *kinder = nullptr;
  unsigned int n = 0;
  if (XQueryTree(d, w, &wurzel, &eltern, &kinder, &n)) {
    for (unsigned int i = 0; i < n && !treffer; ++i) treffer = hat_hauptfenster(d, kinder[i]);
    if (kinder) XFree(kinder);
  }
  return treffer;
}

// Seconds until the window is shown; negative when it never was. umgebung: the
// program's environment.
double ein_start(Display* d, char* const umgebung[]) {
  const std::string programm = qv::test::programm("QuarnVidezar").string();
  char* argv[] = {const_cast<char*>(programm.c_str()), const_cast<char*>("--kein-mutex"),
                  const_cast<char*>("--sekunden"), const_cast<char*>("0.3"), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, programm.c_str(), nullptr, nullptr, argv, umgebung) != 0) return -1;
  double sekunden = -1;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    if (hat_hauptfenster(d, DefaultRootWindow(d))) {
      sekunden = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return sekunden;
}

// With the machine's fonts and with a few (FONTCONFIG_FILE): the start must not grow
// with the number of installed faces.
void BM_HauptfensterSichtbar(benchmark::State& state, bool wenige_schriften) {
  // The thread's registered connection: an X error (a window gone between the search and a
  // property read) becomes a failed read instead of ending the whole run.
  qv::bench::anzeige();
  auto* verbindung = qv::platform::XVerbindung::dieses_threads();
  Display* d = verbindung ? verbindung->display() : nullptr;
  if (!d) {
    state.SkipWithError("keine Anzeige");
    return;
  }
  std::vector<std::string> eintraege;
  for (char** e = environ; *e; ++e)
    if (!wenige_schriften || !std::string_view(*e).starts_with("FONTCONFIG_FILE=")) eintraege.emplace_back(*e);
  if (wenige_schriften) eintraege.push_back("FONTCONFIG_FILE=" + qv::bench::wenige_schriften().string());
  {
    std::optional<qv::bench::NurWenigeSchriften> wie_das_programm;  // the faces the program sees
    if (wenige_schriften) wie_das_programm.emplace();
    state.counters["schriftschnitte"] = qv::bench::schriftschnitte();
  }
  std::vector<char*> umgebung;
  for (auto& e : eintraege) umgebung.push_back(e.data());
  umgebung.push_back(nullptr);
  ein_start(d, umgebung.data());  // seeds the data folder
  std::vector<double> zeiten;
  for (auto _ : state) {
    const double s = ein_start(d, umgebung.data());
    if (s < 0) {
      state.SkipWithError("das Hauptfenster erschien nicht");
      break;
    }
    state.SetIterationTime(s);
    zeiten.push_back(s);
  }
  if (!zeiten.empty()) {
    std::ranges::sort(zeiten);
    state.counters["median_ms"] = zeiten[zeiten.size() / 2] * 1000.0;
  }
}
BENCHMARK_CAPTURE(BM_HauptfensterSichtbar, alle_schriften, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_HauptfensterSichtbar, wenige_schriften, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace
