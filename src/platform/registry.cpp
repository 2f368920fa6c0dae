#include "platform/registry.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/ascii.hpp"

namespace qv::platform {
namespace fs = std::filesystem;
namespace {

// "software/valve/steam", "Software\\Valve\\Steam\\" and the like name one key.
std::string schluessel_form(std::string_view s) {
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

std::optional<nlohmann::json> datei_lesen() {
  std::ifstream ein(registry_datei(), std::ios::binary);
  if (!ein) return std::nullopt;
  std::ostringstream puffer;
  puffer << ein.rdbuf();
  try {
    auto j = nlohmann::json::parse(puffer.str());
    if (j.is_object()) return j;
  } catch (const nlohmann::json::exception&) {
  }
  return std::nullopt;
}

}  // namespace

fs::path registry_datei() {
  if (const char* p = std::getenv(SCHALTER_REGISTRY); p && *p) return p;
  const char* lokal = std::getenv("LOCALAPPDATA");
  const char* heim = std::getenv("HOME");
  const fs::path basis = lokal && *lokal ? fs::path(lokal) : heim && *heim ? fs::path(heim) : fs::current_path();
  return basis / "QuarnVidezar" / "registry.json";
}

std::optional<Registrywert> registry_lesen(Zweig zweig, std::string_view schluessel, std::string_view name) {
  const auto inhalt = datei_lesen();
  if (!inhalt) return std::nullopt;
  const std::string gesucht = schluessel_form(std::string(zweig_name(zweig)) + "\\" + std::string(schluessel));
  const std::string wertname = ascii_klein(name);
  for (const auto& [k, werte] : inhalt->items()) {
    if (schluessel_form(k) != gesucht || !werte.is_object()) continue;
    for (const auto& [n, w] : werte.items()) {
      if (ascii_klein(n) != wertname) continue;
      if (w.is_string()) return Registrywert{w.get<std::string>()};
      if (w.is_number_integer()) return Registrywert{w.get<std::int64_t>()};
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::string> registry_text(Zweig zweig, std::string_view schluessel, std::string_view name) {
  auto w = registry_lesen(zweig, schluessel, name);
  if (!w || !std::holds_alternative<std::string>(*w)) return std::nullopt;
  return std::get<std::string>(*w);
}

}  // namespace qv::platform
