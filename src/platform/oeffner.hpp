#pragma once
// Opening a web address, a folder or a file with the desktop's own program:
// xdg-open, started by argument vector through the child-process runner, never
// through a shell. With $QUARN_OEFFNER_PROTOKOLL naming a file nothing is
// opened: each request is appended to that file as one JSON line
//   {"art": "url", "ziel": "https://...", "argumente": ["xdg-open", "https://..."]}
// so that tests can see what would have been opened.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace qv::platform {

inline constexpr const char* SCHALTER_OEFFNER_PROTOKOLL = "QUARN_OEFFNER_PROTOKOLL";

// Opens an address. Only the schemes http, https, steam and file are taken: an
// address from a data file must not reach an arbitrary handler.
std::expected<void, std::string> url_oeffnen(std::string_view url);
// Opens a folder in the file manager; it must exist.
std::expected<void, std::string> ordner_oeffnen(const std::filesystem::path& ordner);
// Opens a file with the program the desktop assigns to it; it must exist.
std::expected<void, std::string> datei_oeffnen(const std::filesystem::path& datei);

// Whether the desktop knows a program for addresses of this scheme
// (x-scheme-handler/<schema> in mimeapps.list, mimeinfo.cache or a .desktop file's MimeType).
bool url_schema_registriert(std::string_view schema);

}  // namespace qv::platform
