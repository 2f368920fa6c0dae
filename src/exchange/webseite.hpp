#pragma once
// Where the program's website is: the setting `austausch.webseite`, overridden by the
// environment variable QUARN_WEBSEITE (tests and developers).
#include <string>

namespace qv::webseite {

inline constexpr const char* VORGABE = "https://quarn-videzar.example";
inline constexpr const char* SCHALTER = "QUARN_WEBSEITE";

// The base address without a trailing slash.
std::string basis();
// basis() followed by the path ("/api/einsenden.php").
std::string adresse(const std::string& pfad);

}  // namespace qv::webseite
