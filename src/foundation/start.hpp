#pragma once
// The launcher: the start-up log, the hand-over to the main window's entry,
// and the error box when the start fails.
#include <filesystem>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv::start {

using Einstieg = std::function<int(const std::vector<std::string>&)>;

inline constexpr std::uintmax_t LOG_GRENZE = 1'000'000;

// A start that cannot go on for a reason the user can act on. The user reads the
// catalog's words (start.grund.<art>: what failed, start.abhilfe.<art>: what to do);
// what() is the technical text, which goes into the log only.
class Startfehler : public std::runtime_error {
 public:
  Startfehler(std::string art, const std::string& technisch, std::string anzeige = {});
  const std::string& art() const { return art_; }
  const std::string& anzeige() const { return anzeige_; }

 private:
  std::string art_, anzeige_;
};

// The failure of tk::starten() (its error text) as a Startfehler with its reason.
Startfehler ohne_fenster(const std::string& technisch);

// Runs the program: log, entry, exit code. Never throws.
int main(int argc, char** argv, const Einstieg& einstieg);

// Rotates and opens start.log and makes it standard output and standard error, both
// written to it line by line. Returns the log's path, or nothing when it could not be
// opened (streams unchanged).
// The caller's streams are kept for what the caller must get (foundation/aufrufer).
std::optional<std::filesystem::path> protokoll_umleiten();

// Removes the temporary files that killed writers left beside the settings and the stores.
void verwaiste_aufraeumen();

// What a user reads of a failure that ended the start, in the active language: what
// failed, then what to do; an unforeseen failure says so instead of naming its C++ kind.
struct Klartext {
  std::string grund, abhilfe;
};
Klartext klartext(std::exception_ptr fehler);
// The line the caller's error stream gets, naming the start-up log when there is one.
std::string aufrufertext(const Klartext& k, const std::optional<std::filesystem::path>& log);
// The error box's title and text; the text names the start-up log when there is one.
std::string fehlertitel();
std::string fehlertext(const Klartext& k, const std::optional<std::filesystem::path>& log);

// Shows an error message box; without a display, or on any failure, nothing happens.
void melden(const std::string& titel, const std::string& text);

// Ends the process with code after flushing; threads that still run do not hold it up.
[[noreturn]] void prozess_beenden(int code);

}  // namespace qv::start
