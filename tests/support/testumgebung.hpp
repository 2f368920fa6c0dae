#pragma once
// Every test process runs with its own temporary roots: LOCALAPPDATA, APPDATA,
// HOME and QUARN_DATEN point below one fresh folder, never at the user's own.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

// Made by the test and benchmark mains before anything else runs; removes the folder at the end.
void einrichten();
void aufraeumen();

// Around every test of a test program: fresh roots below the process's folder for the
// test, and afterwards the environment as the test found it with its roots removed.
// Tests run in one process therefore meet nothing an earlier test left.
void test_beginnt();
void test_endet();

// The running test's temporary folder (the process's outside a test).
const std::filesystem::path& wurzel();

// A fresh, empty folder below wurzel().
std::filesystem::path neuer_ordner(const std::string& name);

// Paths of the source and build trees.
std::filesystem::path quellbaum();
std::filesystem::path baubaum();
// An executable of the build (QuarnVidezar, quarn-dev, ...).
std::filesystem::path programm(const std::string& name);

// Runs a command (argument vector, no shell); returns its exit code and output (both streams).
struct Lauf {
  int code = -1;
  std::string ausgabe;
};
Lauf ausfuehren(const std::vector<std::string>& argumente, const std::vector<std::string>& umgebung = {});
// The same with the two streams apart.
struct GetrennterLauf {
  int code = -1;
  std::string aus, fehler;
};
GetrennterLauf getrennt_ausfuehren(const std::vector<std::string>& argumente,
                                   const std::vector<std::string>& umgebung = {});
// Starts a command (argument vector, no shell) with both streams into one pipe and
// the extra NAME=value entries in its environment; its process id and the pipe's read end.
struct Gestartet {
  int pid = -1;
  int ausgabe = -1;
};
Gestartet starten(const std::vector<std::string>& argumente, const std::vector<std::string>& umgebung = {});

// Polls a condition until it holds or the generous limit passes (CI runs the tests
// in parallel on a busy machine: never wait a fixed time for something to happen).
bool warten_bis(const std::function<bool()>& bedingung,
                std::chrono::milliseconds frist = std::chrono::seconds(30));

// Writes text into a file (creating folders).
void schreiben(const std::filesystem::path& datei, const std::string& text);
std::string lesen(const std::filesystem::path& datei);

// Keeps a file's bytes and puts them back when it goes (removes the file when it
// did not exist): a test that damages a shared data file leaves it as it found it.
class DateiZurueck {
 public:
  explicit DateiZurueck(std::filesystem::path datei);
  ~DateiZurueck();
  DateiZurueck(const DateiZurueck&) = delete;
  DateiZurueck& operator=(const DateiZurueck&) = delete;

 private:
  std::filesystem::path datei_;
  std::optional<std::string> inhalt_;
};

// How many temporary files of the store writer lie in a folder (left over by a writer);
// with a store's file name, only that store's.
int temporaere_dateien(const std::filesystem::path& ordner, const std::string& datei = {});

}  // namespace qv::test
