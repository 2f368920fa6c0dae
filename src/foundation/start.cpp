#include "foundation/start.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "foundation/aufrufer.hpp"
#include "foundation/faeden.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pfade.hpp"
#include "foundation/speicher.hpp"
#include "foundation/sprache.hpp"
#include "foundation/tempordner.hpp"
#include "tk/meldung.hpp"
#include "tk/tk.hpp"

namespace qv::start {
namespace fs = std::filesystem;

std::optional<fs::path> protokoll_umleiten() {
  try {
    const fs::path ordner = pfade::protokoll_dir();
    const fs::path log = ordner / "start.log";
    std::error_code ec;
    if (fs::is_regular_file(log, ec) && fs::file_size(log, ec) > LOG_GRENZE) {
      fs::rename(log, ordner / "start.log.alt", ec);
      if (ec) return std::nullopt;
    }
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return std::nullopt;
    std::fflush(stdout);
    std::fflush(stderr);
    aufrufer::behalten(fd);
    if (::dup2(fd, STDOUT_FILENO) < 0 || ::dup2(fd, STDERR_FILENO) < 0) {
      ::close(fd);
      return std::nullopt;
    }
    ::close(fd);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Standard error reaches the log a whole line at a time as well: a message written
    // in pieces (a failure, then its reason) on one thread must not take a line of
    // standard output from another in between, where it would stand on neither line.
    std::setvbuf(stderr, nullptr, _IOLBF, 0);
    std::cerr.unsetf(std::ios_base::unitbuf);
    return log;
  } catch (...) {
    return std::nullopt;
  }
}

std::string fehlertext(const std::string& letzte_zeile, const std::optional<fs::path>& log) {
  std::string text = "Der Start ist fehlgeschlagen.\n\n" + letzte_zeile;
  if (log) text += "\n\nEinzelheiten stehen in\n" + log->string();
  return text;
}

void melden(const std::string& titel, const std::string& text) {
  try {
    tk::fehlerfenster(titel, text);
  } catch (...) {
  }
}

void verwaiste_aufraeumen() {
  try {
    // Not through daten_dir(): that seeds the data folder, and a program swap run
    // through this entry must touch nothing but the program folder and its log.
    std::error_code ec;
    for (const fs::path& ordner : {pfade::konfig_dir(), pfade::daten_dir_ungesaet()})
      if (fs::is_directory(ordner, ec)) speicher::verwaiste_entfernen(ordner);
    // The scratch copies of self-checks that were killed mid-run.
    (void)tempordner::reste_entfernen();
  } catch (...) {
    // Left for the next start: nothing here may keep the program from starting.
  }
}

int main(int argc, char** argv, const Einstieg& einstieg) {
  const auto log = protokoll_umleiten();
  verwaiste_aufraeumen();
  int code = 1;
  try {
    std::vector<std::string> argumente(argv + (argc > 0 ? 1 : 0), argv + argc);
    code = einstieg(argumente);
  } catch (...) {
    const std::string zeile = helfer::ausnahme_text(std::current_exception());
    std::cout << "Fehler beim Start (Ausnahme nicht abgefangen):\n" << zeile << std::endl;
    if (log)
      aufrufer::schreiben(sprache::t("befehlszeile.start_gescheitert", {{"fehler", zeile}, {"log", log->string()}}) + "\n",
                          true);
    melden(FEHLER_TITEL, fehlertext(zeile, log));
    code = 1;
  }
  std::cout.flush();
  std::fflush(nullptr);
  if (log) {
    // The log stays attached to the descriptors until the process ends; closing
    // them here would cut off what ending threads still print.
    ::fsync(STDOUT_FILENO);
  }
  return code;
}

void prozess_beenden(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  if (!faeden::lebende().empty()) std::_Exit(code);
  std::exit(code);
}

}  // namespace qv::start
