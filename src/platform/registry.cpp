/*
 * Looks up registry values in a JSON file. Each lookup reads and parses the file afresh through
 * datei_lesen, so no state is kept between calls and an edit shows at the next one. datei_lesen
 * has three outcomes: an error text, an empty optional for a missing file, or the parsed object.
 * registry_lesen answers the first two alike with nothing, while registry_schaden passes on the
 * error text.
 */
#include "platform/registry.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/ascii.hpp"

namespace qv::platform {
namespace fs = std::filesystem;
namespace {

// "software/valve/steam", "Software\\Valve\\Steam\\" and the like name one key.
std::string schluessel_form(std::string_view s) {
  // Leading, repeated and trailing separators are dropped: "/Software//Valve/" becomes
  // "software\valve".
  std::string aus;
  for (char c : ascii_klein(s)) {
    if (c == '/') c = '\\';
    if (c == '\\' && (aus.empty() || aus.back() == '\\')) continue;
    aus += c;
  }
  while (!aus.empty() && aus.back() == '\\') aus.pop_back();
  return aus;
}

const char* zweig_name(Zweig z) {
  switch (z) {
    case Zweig::benutzer: return "hkey_current_user";
    case Zweig::maschine: return "hkey_local_machine";
    case Zweig::klassen: return "hkey_classes_root";
  }
  return "";
}

// The file's object; nothing without a file; the reason when the file is damaged.
std::expected<std::optional<nlohmann::json>, std::string> datei_lesen() {
  const fs::path datei = registry_datei();
  std::ifstream ein(datei, std::ios::binary);
  if (!ein) {
    // Saved first, since the exists call below may overwrite errno.
    const int fehler = errno;
    std::error_code ec;
    // Only a definite absence counts as missing; when the check itself fails, the file is reported
    // as unreadable.
    if (!fs::exists(datei, ec) && !ec) return std::nullopt;
    return std::unexpected(fmt::format("{} ist nicht lesbar ({})", datei.string(), std::strerror(fehler)));
  }
  std::ostringstream puffer;
  puffer << ein.rdbuf();
  const auto beschaedigt = [&](std::string_view grund) {
    return std::unexpected(fmt::format("{} ist beschaedigt ({})", datei.string(), grund));
  };
  try {
    // A deeper file than any registry holds counts as damaged (bounded nesting, as every outside JSON).
    bool zu_tief = false;
    auto j = nlohmann::json::parse(puffer.str(), [&](int tiefe, nlohmann::json::parse_event_t, nlohmann::json&) {
      // Depth 100 still passes, 101 sets the flag. Returning false only discards values and
      // doesn't stop the parser with an error, so the flag has to be checked after parsing.
      zu_tief = zu_tief || tiefe > 100;
      return !zu_tief;
    });
    if (zu_tief) return beschaedigt("zu tief verschachtelt");
    if (!j.is_object()) return beschaedigt("kein JSON-Objekt");
    return j;
  } catch (const nlohmann::json::exception&) {
    return beschaedigt("kein lesbares JSON");
  }
}

}  // namespace

fs::path registry_datei() {
  if (const char* p = std::getenv(SCHALTER_REGISTRY); p && *p) return p;
  const char* lokal = std::getenv("LOCALAPPDATA");
  const char* heim = std::getenv("HOME");
  // An empty variable counts as unset, so the choice falls through to HOME and then to the working
  // directory.
  const fs::path basis = lokal && *lokal ? fs::path(lokal) : heim && *heim ? fs::path(heim) : fs::current_path();
  return basis / "QuarnVidezar" / "registry.json";
}

std::optional<Registrywert> registry_lesen(Zweig zweig, std::string_view schluessel, std::string_view name) {
  const auto gelesen = datei_lesen();
  if (!gelesen || !*gelesen) return std::nullopt;
  const auto& inhalt = *gelesen;
  // Both sides of the comparison get the same form: benutzer with "SOFTWARE/Valve" becomes
  // "hkey_current_user\software\valve".
  const std::string gesucht = schluessel_form(std::string(zweig_name(zweig)) + "\\" + std::string(schluessel));
  const std::string wertname = ascii_klein(name);
  for (const auto& [k, werte] : inhalt->items()) {
    // Two spellings of one key may both be in the file; if the first lacks the value, the search
    // goes on to the next.
    if (schluessel_form(k) != gesucht || !werte.is_object()) continue;
    for (const auto& [n, w] : werte.items()) {
      if (ascii_klein(n) != wertname) continue;
      if (w.is_string()) return Registrywert{w.get<std::string>()};
      if (w.is_number_integer()) return Registrywert{w.get<std::int64_t>()};
      // The first matching name decides: a boolean, fraction, null or nested value ends the search
      // with nothing.
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::string> registry_schaden() {
  const auto gelesen = datei_lesen();
  if (gelesen) return std::nullopt;
  return gelesen.error();
}

std::optional<std::string> registry_text(Zweig zweig, std::string_view schluessel, std::string_view name) {
  auto w = registry_lesen(zweig, schluessel, name);
  if (!w || !std::holds_alternative<std::string>(*w)) return std::nullopt;
  return std::get<std::string>(*w);
}

}  // namespace qv::platform
