#include "foundation/start.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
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
#include "platform/x_verbindung.hpp"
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

Startfehler::Startfehler(std::string art, const std::string& technisch, std::string anzeige)
    : std::runtime_error(technisch), art_(std::move(art)), anzeige_(std::move(anzeige)) {}

Startfehler ohne_fenster(const std::string& technisch) {
  // Told by the display as it is now, not by the words of Tk's message.
  const char* anzeige = std::getenv("DISPLAY");
  if (!anzeige || !*anzeige) return Startfehler("keine_anzeige", technisch);
  const bool erreichbar = platform::XVerbindung::dieses_threads() != nullptr;
  platform::x_verbindung_schliessen();
  if (!erreichbar) return Startfehler("anzeige_unerreichbar", technisch, anzeige);
  return Startfehler("tk_unbrauchbar", technisch);
}

Klartext klartext(std::exception_ptr fehler) {
  std::string art = "unerwartet", anzeige;
  try {
    std::rethrow_exception(fehler);
  } catch (const Startfehler& e) {
    art = e.art(), anzeige = e.anzeige();
  } catch (...) {
  }
  return {sprache::t("start.grund." + art, {{"anzeige", anzeige}}), sprache::t("start.abhilfe." + art)};
}

std::string aufrufertext(const Klartext& k, const std::optional<fs::path>& log) {
  std::string text = sprache::t("start.gescheitert", {{"grund", k.grund}, {"abhilfe", k.abhilfe}});
  if (log) text += " " + sprache::t("start.einzelheiten_stehen_in") + " " + log->string();
  return text;
}

std::string fehlertitel() { return sprache::t("start.titel"); }

std::string fehlertext(const Klartext& k, const std::optional<fs::path>& log) {
  // In the box the reason opens a sentence of its own.
  std::string grund = k.grund;
  if (!grund.empty() && static_cast<unsigned char>(grund.front()) < 0x80)
    grund.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(grund.front())));
  std::string text = sprache::t("start.kopf") + "\n\n" + grund + ". " + k.abhilfe;
  if (log) text += "\n\n" + sprache::t("start.einzelheiten_stehen_in") + "\n" + log->string();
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
    // The log keeps the failure's kind and text; the user reads what failed and what to do.
    const Klartext k = klartext(std::current_exception());
    const std::string fuer_aufrufer = aufrufertext(k, log) + "\n";
    if (log) {
      std::cout << "Fehler beim Start (Ausnahme nicht abgefangen):\n"
                << helfer::ausnahme_text(std::current_exception()) << std::endl;
      std::cerr << fuer_aufrufer << std::flush;
      aufrufer::schreiben(fuer_aufrufer, true);
    } else {
      std::cerr << fuer_aufrufer << std::flush;  // without a log the streams are the caller's own
    }
    melden(fehlertitel(), fehlertext(k, log));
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
