#pragma once
// The program's version and the names its executable carries.
#include <array>
#include <string_view>

namespace qv::version {

inline constexpr std::string_view VERSION = "0.14.8";
inline constexpr std::string_view PRODUKT = "Quarn Zezez Videzar";
inline constexpr std::string_view KURZNAME = "QuarnVidezar";
inline constexpr std::string_view BESCHREIBUNG = "Videzar und Auswertung fuer Quarn Zezez";
inline constexpr std::string_view AUTOR = "Quarn Videzar Projekt";

// Four numbers from a dotted version text; text from the first "-" on is ignored.
std::array<int, 4> version_tupel(std::string_view version = VERSION);

// The module's developer printout and checks; returns the exit code.
int selbstpruefung();

}  // namespace qv::version
