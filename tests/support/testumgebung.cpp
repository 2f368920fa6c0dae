#include "support/testumgebung.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <set>
#include <vector>

#include "foundation/pfade.hpp"
#include "foundation/saat.hpp"
#include "foundation/speicher.hpp"


namespace qv::test {
namespace fs = std::filesystem;
namespace {

fs::path g_prozess;  // the process's folder: every test's roots lie below it
fs::path g_wurzel;   // the running test's roots (the process's between tests)
bool g_geerbt = false;
int g_tests = 0;
// Counts the folders of neuer_ordner from 1 in every test: a death test's child, which
// runs that one test in a fresh process, names its folders as its parent did.
int g_ordner = 0;

// Points the process's environment at fresh roots in the given folder.
void wurzel_anlegen(const fs::path& ordner) {
  g_wurzel = ordner;
  ::setenv("QV_TEST_WURZEL", ordner.c_str(), 1);
  for (const char* name : {"LOCALAPPDATA", "APPDATA", "HOME", "QUARN_DATEN"}) {
    const fs::path p = g_wurzel / name;
    fs::create_directories(p);
    ::setenv(name, p.c_str(), 1);
  }
  // Windows drive paths and the registry stand-in stay inside the test's folder too.
  fs::create_directories(g_wurzel / "laufwerke");
  ::setenv("QUARN_LAUFWERKE", (g_wurzel / "laufwerke").c_str(), 1);
  ::setenv("QUARN_REGISTRY", (g_wurzel / "registry.json").c_str(), 1);
  // The desktop's per-user folders (autostart entry, URL handlers) and the opener,
  // which only records what it would open.
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    fs::create_directories(g_wurzel / name);
    ::setenv(name, (g_wurzel / name).c_str(), 1);
  }
  ::setenv("QUARN_OEFFNER_PROTOKOLL", (g_wurzel / "geoeffnet.jsonl").c_str(), 1);
}

// The environment as NAME=value entries.
std::vector<std::string> umgebung_jetzt() {
  std::vector<std::string> alles;
  for (char** e = environ; *e; ++e) alles.emplace_back(*e);
  return alles;
}

// What the running test found at its start: the environment it must leave behind.
std::vector<std::string> g_umgebung_vorher;
std::optional<pfade::Zwischenstand> g_stand;

}  // namespace

void einrichten() {
  // A death test re-runs this program: it keeps the roots its parent set.
  if (const char* geerbt = std::getenv("QV_TEST_WURZEL"); geerbt && fs::is_directory(geerbt)) {
    g_prozess = g_wurzel = geerbt;
    g_geerbt = true;
    return;
  }
  std::string vorlage = (fs::temp_directory_path() / "qvtest-XXXXXX").string();
  if (!::mkdtemp(vorlage.data())) throw std::runtime_error("mkdtemp");
  g_prozess = vorlage;
  wurzel_anlegen(g_prozess);
}

void aufraeumen() {
  std::error_code ec;
  if (!g_geerbt) fs::remove_all(g_prozess, ec);
}

void test_beginnt() {
  if (g_geerbt) return;  // the death test's parent made this test's roots
  g_umgebung_vorher = umgebung_jetzt();
  g_ordner = 0;
  // The program seeds its data folder and creates its folders once per process: each test
  // starts from the state the process had before its first test, as in a process of its own.
  g_stand.emplace();
  const fs::path ordner = g_prozess / ("test-" + std::to_string(++g_tests));
  fs::create_directories(ordner);
  wurzel_anlegen(ordner);
}

void test_endet() {
  if (g_geerbt) return;
  // Back to the environment the test found: what it set goes, what it removed or changed returns.
  const auto name_von = [](const std::string& eintrag) { return eintrag.substr(0, eintrag.find('=')); };
  std::set<std::string> vorher_namen;
  for (const auto& e : g_umgebung_vorher) vorher_namen.insert(name_von(e));
  for (const auto& e : umgebung_jetzt())
    if (!vorher_namen.contains(name_von(e))) ::unsetenv(name_von(e).c_str());
  for (const auto& e : g_umgebung_vorher) {
    const auto gleich = e.find('=');
    if (gleich == std::string::npos) continue;
    ::setenv(e.substr(0, gleich).c_str(), e.c_str() + gleich + 1, 1);
  }
  // The paths a test handed the program (an installed folder, a project of its own), the
  // folders it created and the seeding it ran go with it.
  g_stand.reset();
  std::error_code ec;
  fs::remove_all(g_wurzel, ec);
  g_wurzel = g_prozess;
}

const fs::path& wurzel() { return g_wurzel; }

fs::path neuer_ordner(const std::string& name) {
  const fs::path p = g_wurzel / (name + "-" + std::to_string(++g_ordner));
  fs::create_directories(p);
  return p;
}

fs::path quellbaum() { return QV_QUELLBAUM; }
fs::path baubaum() { return QV_BAUBAUM; }
fs::path programm(const std::string& name) { return baubaum() / "tools" / name; }

namespace {

// Starts the command with its standard output and error stream on the given ends.
pid_t kind_starten(const std::vector<std::string>& argumente, const std::vector<std::string>& umgebung, int aus,
                   int fehler) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::dup2(aus, 1);
    ::dup2(fehler, 2);
    for (const auto& u : umgebung) ::putenv(const_cast<char*>(u.c_str()));
    std::vector<char*> argv;
    for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

}  // namespace

Gestartet starten(const std::vector<std::string>& argumente, const std::vector<std::string>& umgebung) {
  int rohr[2];
  if (::pipe2(rohr, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t pid = kind_starten(argumente, umgebung, rohr[1], rohr[1]);
  ::close(rohr[1]);
  return {pid, rohr[0]};
}

Lauf ausfuehren(const std::vector<std::string>& argumente, const std::vector<std::string>& umgebung) {
  const auto [pid, ausgabe] = starten(argumente, umgebung);
  Lauf lauf;
  char puffer[4096];
  ssize_t n;
  while ((n = ::read(ausgabe, puffer, sizeof puffer)) > 0) lauf.ausgabe.append(puffer, static_cast<std::size_t>(n));
  ::close(ausgabe);
  int status = 0;
  ::waitpid(pid, &status, 0);
  lauf.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return lauf;
}

GetrennterLauf getrennt_ausfuehren(const std::vector<std::string>& argumente, const std::vector<std::string>& umgebung) {
  int aus[2], fehler[2];
  if (::pipe2(aus, O_CLOEXEC) != 0 || ::pipe2(fehler, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t pid = kind_starten(argumente, umgebung, aus[1], fehler[1]);
  ::close(aus[1]);
  ::close(fehler[1]);
  GetrennterLauf lauf;
  // Both pipes are read as they fill: a child blocked on a full one would never end.
  pollfd offen[2] = {{aus[0], POLLIN, 0}, {fehler[0], POLLIN, 0}};
  std::string* ziel[2] = {&lauf.aus, &lauf.fehler};
  for (int noch = 2; noch > 0;) {
    if (::poll(offen, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (offen[i].fd < 0 || offen[i].revents == 0) continue;
      char puffer[4096];
      const ssize_t n = ::read(offen[i].fd, puffer, sizeof puffer);
      if (n > 0) {
        ziel[i]->append(puffer, static_cast<std::size_t>(n));
      } else {
        ::close(offen[i].fd);
        offen[i].fd = -1;
        --noch;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  lauf.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return lauf;
}

bool warten_bis(const std::function<bool()>& bedingung, std::chrono::milliseconds frist) {
  const auto ende = std::chrono::steady_clock::now() + frist;
  while (!bedingung()) {
    if (std::chrono::steady_clock::now() > ende) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void schreiben(const fs::path& datei, const std::string& text) {
  if (datei.has_parent_path()) fs::create_directories(datei.parent_path());
  std::ofstream aus(datei, std::ios::binary);
  aus << text;
}

int temporaere_dateien(const fs::path& ordner, const std::string& datei) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(ordner, ec)) {
    const std::string name = e.path().filename().string();
    if (speicher::ist_temporaer(name) && (datei.empty() || name.starts_with("." + datei + "."))) ++n;
  }
  return n;
}

std::string lesen(const fs::path& datei) {
  std::ifstream ein(datei, std::ios::binary);
  std::ostringstream s;
  s << ein.rdbuf();
  return s.str();
}

DateiZurueck::DateiZurueck(fs::path datei) : datei_(std::move(datei)) {
  std::error_code ec;
  if (fs::exists(datei_, ec)) inhalt_ = lesen(datei_);
}

DateiZurueck::~DateiZurueck() {
  std::error_code ec;
  if (inhalt_) schreiben(datei_, *inhalt_);
  else fs::remove(datei_, ec);
}

}  // namespace qv::test
