/*
 * Opens addresses, folders and files with the desktop's xdg-open and tells whether a handler for a
 * URL scheme is registered. The three opening functions check their input and then meet in
 * oeffnen, which starts xdg-open through loslassen or, when the protocol variable is set, writes a
 * JSON line instead and starts nothing. The scheme query is separate: it reads the XDG association
 * lists and, if these name no handler, the .desktop files.
 */
#include "platform/oeffner.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ascii.hpp"
#include "platform/kindprozess.hpp"

namespace qv::platform {
namespace fs = std::filesystem;
namespace {

// "https" for "https://x"; empty when the text starts with no scheme.
std::string schema_von(std::string_view url) {
  const auto doppelpunkt = url.find(':');
  if (doppelpunkt == std::string_view::npos || doppelpunkt == 0) return {};
  // The first character must be a letter; later ones may also be digits, '+', '-' or '.'. "1a:x"
  // therefore has no scheme, while "C:/x" gives "c".
  for (std::size_t i = 0; i < doppelpunkt; ++i) {
    const char c = url[i];
    const bool buchstabe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool erlaubt = buchstabe || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!erlaubt) return {};
  }
  return ascii_klein(url.substr(0, doppelpunkt));
}

bool hat_steuerzeichen(std::string_view s) {
  // The unsigned type matters: where char is signed, UTF-8 bytes from 0x80 up would be negative
  // and count as control characters.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

std::expected<void, std::string> protokollieren(const char* datei, std::string_view art, std::string_view ziel,
                                                const std::vector<std::string>& argumente) {
  const nlohmann::json zeile = {{"art", art}, {"ziel", ziel}, {"argumente", argumente}};
  // By default dump throws on invalid UTF-8, which a file name may contain; replace writes a
  // substitute character instead.
  const std::string text = zeile.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // One write with O_APPEND: lines of several processes never interleave.
  const int fd = ::open(datei, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(std::string("Protokoll des Oeffners nicht schreibbar: ") + datei);
  const ssize_t n = ::write(fd, text.data(), text.size());
  ::close(fd);
  // A short write counts as failure and is not continued, since a second write could land behind
  // another process's line.
  if (n != static_cast<ssize_t>(text.size())) return std::unexpected("Protokoll des Oeffners unvollstaendig");
  return {};
}

std::expected<void, std::string> oeffnen(std::string_view art, const std::string& ziel) {
  const std::vector<std::string> argumente{"xdg-open", ziel};
  if (const char* protokoll = std::getenv(SCHALTER_OEFFNER_PROTOKOLL); protokoll && *protokoll)
    return protokollieren(protokoll, art, ziel, argumente);
  return loslassen(argumente);
}

// A path as xdg-open gets it: absolute, so it can never be read as a switch.
std::expected<std::string, std::string> vorhandener_pfad(const fs::path& p, bool ordner) {
  std::error_code ec;
  if (p.empty()) return std::unexpected("kein Pfad angegeben");
  const fs::path absolut = fs::absolute(p, ec);
  if (ec) return std::unexpected(ec.message());
  // A folder must be a folder, while a file request accepts whatever exists, folders included.
  if (ordner ? !fs::is_directory(absolut, ec) : !fs::exists(absolut, ec))
    return std::unexpected((ordner ? "Ordner fehlt: " : "Datei fehlt: ") + absolut.string());
  return absolut.lexically_normal().string();
}

std::vector<fs::path> xdg_ordner(const char* variable, const char* vorgabe) {
  std::vector<fs::path> aus;
  const char* wert = std::getenv(variable);
  std::string_view rest = wert && *wert ? wert : vorgabe;
  while (!rest.empty()) {
    const auto doppelpunkt = rest.find(':');
    // Empty parts are skipped: "/a::/b" gives /a and /b.
    if (const auto teil = rest.substr(0, doppelpunkt); !teil.empty()) aus.emplace_back(std::string(teil));
    if (doppelpunkt == std::string_view::npos) break;
    rest.remove_prefix(doppelpunkt + 1);
  }
  return aus;
}

fs::path xdg_heim(const char* variable, const char* unter_home) {
  // The variable's value replaces the whole default, so unter_home is appended only to HOME.
  if (const char* w = std::getenv(variable); w && *w) return w;
  const char* heim = std::getenv("HOME");
  return fs::path(heim ? heim : "") / unter_home;
}

// A line "<prefix><mime>=..." or a MimeType list naming the type.
bool datei_nennt(const fs::path& datei, const std::string& mime, bool als_mimetype) {
  std::ifstream ein(datei);
  std::string zeile;
  // An unreadable file yields no line and so names nothing. In the "mime=" form something must
  // follow the equals sign, so an empty association does not count.
  while (std::getline(ein, zeile)) {
    if (als_mimetype) {
      if (!zeile.starts_with("MimeType=")) continue;
      // Semicolons on both sides make only whole types match: "a/b" is not found in "a/bc;". 9 is
      // the length of "MimeType=".
      const std::string liste = ";" + ascii_klein(zeile.substr(9)) + ";";
      if (liste.find(";" + mime + ";") != std::string::npos) return true;
    } else if (ascii_klein(zeile).starts_with(mime + "=") && zeile.size() > mime.size() + 1) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::expected<void, std::string> url_oeffnen(std::string_view url) {
  if (url.empty()) return std::unexpected("keine Adresse angegeben");
  if (hat_steuerzeichen(url)) return std::unexpected("Adresse mit Steuerzeichen");
  const std::string schema = schema_von(url);
  if (schema != "http" && schema != "https" && schema != "steam" && schema != "file")
    return std::unexpected("Adresse dieser Art wird nicht geoeffnet: " + std::string(url));
  return oeffnen("url", std::string(url));
}

std::expected<void, std::string> ordner_oeffnen(const fs::path& ordner) {
  auto pfad = vorhandener_pfad(ordner, true);
  if (!pfad) return std::unexpected(pfad.error());
  return oeffnen("ordner", *pfad);
}

std::expected<void, std::string> datei_oeffnen(const fs::path& datei) {
  auto pfad = vorhandener_pfad(datei, false);
  if (!pfad) return std::unexpected(pfad.error());
  return oeffnen("datei", *pfad);
}

bool url_schema_registriert(std::string_view schema) {
  if (schema.empty()) return false;
  // The desktop lists a URL scheme as a MIME type of this form: "steam" becomes
  // "x-scheme-handler/steam".
  const std::string mime = "x-scheme-handler/" + ascii_klein(schema);
  // The order of the places does not affect the answer, since one hit anywhere is enough.
  std::vector<fs::path> listen{xdg_heim("XDG_CONFIG_HOME", ".config") / "mimeapps.list"};
  for (const auto& o : xdg_ordner("XDG_CONFIG_DIRS", "/etc/xdg")) listen.push_back(o / "mimeapps.list");
  std::vector<fs::path> anwendungen{xdg_heim("XDG_DATA_HOME", ".local/share") / "applications"};
  for (const auto& o : xdg_ordner("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) anwendungen.push_back(o / "applications");
  for (const auto& a : anwendungen) {
    listen.push_back(a / "mimeapps.list");
    listen.push_back(a / "mimeinfo.cache");
  }
  std::error_code ec;
  // The lists come first because they are few; the .desktop files are opened one by one only when
  // no list names the type.
  for (const auto& l : listen)
    if (fs::is_regular_file(l, ec) && datei_nennt(l, mime, false)) return true;
  for (const auto& a : anwendungen) {
    // A missing folder sets ec and ends only this inner loop; the next folder starts with a fresh
    // iterator and ec.
    for (fs::directory_iterator it(a, ec), ende; !ec && it != ende; it.increment(ec))
      if (it->path().extension() == ".desktop" && datei_nennt(it->path(), mime, true)) return true;
  }
  return false;
}

}  // namespace qv::platform
