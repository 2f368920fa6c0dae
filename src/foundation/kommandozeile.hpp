#pragma once
// Command lines of the program's entries, in the active language: "--help"
// prints the help and ends with 0; a refused command line prints one line that
// names the fault and the usage line with a pointer to "--help", on the error
// stream, and ends with 2. Both reach the caller's streams too when the start-up
// log took them over. CLI11 parses; every word the user reads comes from the
// text catalog.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

namespace qv::kommandozeile {

// How a parse ended, when it ended the program: the exit code and what the
// caller reads (the help on standard output, a fault on the error stream).
struct Abschluss {
  int code = 0;
  std::string text;
  bool fehlerstrom = false;
};

// Parses the arguments after the program name. Nothing when they were taken.
std::optional<Abschluss> auswerten(CLI::App& cli, const std::vector<std::string>& argumente, std::string_view programm);

// auswerten, with the help or the fault written out; nothing when the arguments
// were taken, else the exit code to end with.
std::optional<int> parsen(CLI::App& cli, const std::vector<std::string>& argumente, std::string_view programm);

// A command line the program refuses by itself (an unknown subcommand): the fault in
// one line after the program's name, then the hint that points the way on, written
// where a refused parse is written. Returns the exit code 2.
int ablehnen(std::string_view programm, const std::string& fehler, const std::string& hinweis);

// A fault the program finds after the parse took its command line (a picture that
// cannot be read): one line after the program's name, on the error stream.
void melden(std::string_view programm, const std::string& fehler);

// The line that names words the command line does not take.
std::string unerwartet(const std::vector<std::string>& woerter);

// Rules a parse refuses in the same words everywhere; each is checked by CLI11 and its
// fault named by the catalog. Every switch may stand once, and switches set to exclude
// each other (CLI11's excludes) or to need another (needs) are named with the other one;
// a switch without a value takes none ("--zeigen=0"); "--help" stands alone.
// Only these words are taken as the option's value.
CLI::Option* nur_woerter(CLI::Option* option, std::vector<std::string> woerter);
// Only numbers from von to bis (bis infinite: from von on) are taken as the option's value.
CLI::Option* zahlenbereich(CLI::Option* option, double von, double bis);
// Only whole numbers from von to bis (bis infinite: from von on); for a value kept as text too.
CLI::Option* ganze_zahl(CLI::Option* option, double von, double bis);
// A number of seconds to run: a finite number above 0.
CLI::Option* sekunden(CLI::Option* option);
// Only a file that is there: a source to read, never one to write.
CLI::Option* vorhandene_datei(CLI::Option* option);

}  // namespace qv::kommandozeile
