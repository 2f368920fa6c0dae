#include "support/testumgebung.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/speicher.hpp"


namespace qv::test {
namespace fs = std::filesystem;
namespace {

fs::path g_wurzel;
bool g_geerbt = false;

void wurzel_anlegen() {
  // A death test re-runs this program: it keeps the roots its parent set.
  if (const char* geerbt = std::getenv("QV_TEST_WURZEL"); geerbt && fs::is_directory(geerbt)) {
    g_wurzel = geerbt;
    g_geerbt = true;
    return;
  }
  std::string vorlage = (fs::temp_directory_path() / "qvtest-XXXXXX").string();
  if (!::mkdtemp(vorlage.data())) throw std::runtime_error("mkdtemp");
  g_wurzel = vorlage;
  ::setenv("QV_TEST_WURZEL", vorlage.c_str(), 1);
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

}  // namespace

void einrichten() { wurzel_anlegen(); }

void aufraeumen() {
  std::error_code ec;
  if (!g_geerbt) fs::remove_all(g_wurzel, ec);
}

const fs::path& wurzel() { return g_wurzel; }

fs::path neuer_ordner(const std::string& name) {
  static int zaehler = 0;
  const fs::path p = g_wurzel / (name + "-" + std::to_string(++zaehler));
  fs::create_directories(p);
  return p;
}

fs::path quellbaum() { return QV_QUELLBAUM; }
fs::path baubaum() { return QV_BAUBAUM; }
fs::path programm(const std::string& name) { return baubaum() / "tools" / name; }

Gestartet starten(const std::vector<std::string>& argumente, const std::vector<std::string>& umgebung) {
  int rohr[2];
  if (::pipe2(rohr, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::dup2(rohr[1], 1);
    ::dup2(rohr[1], 2);
    for (const auto& u : umgebung) ::putenv(const_cast<char*>(u.c_str()));
    std::vector<char*> argv;
    for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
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
