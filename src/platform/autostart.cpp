#include "platform/autostart.hpp"

#include <cstdlib>

namespace qv::platform {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view RESERVIERT = " \t\n\"'\\><~|&;$*?#()`";

bool steuerzeichen(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

std::string zitiert(std::string_view arg) {
  std::string aus = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') aus += '\\';
    aus += c;
  }
  return aus + "\"";
}

// The escapes of a string value: \s \n \t \r \\.
std::string string_maskiert(std::string_view s) {
  std::string aus;
  for (char c : s) {
    if (c == '\\') aus += "\\\\";
    else aus += c;
  }
  return aus;
}

std::string string_entmaskiert(std::string_view s) {
  std::string aus;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      aus += s[i];
      continue;
    }
    switch (s[++i]) {
      case 's': aus += ' '; break;
      case 'n': aus += '\n'; break;
      case 't': aus += '\t'; break;
      case 'r': aus += '\r'; break;
      case '\\': aus += '\\'; break;
      default: aus += '\\', aus += s[i];
    }
  }
  return aus;
}

std::string_view getrimmt(std::string_view s) {
  const auto a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

std::optional<bool> wahrheitswert(std::string_view w) {
  if (w == "true") return true;
  if (w == "false") return false;
  return std::nullopt;
}

}  // namespace

fs::path autostart_datei(std::string_view name) {
  fs::path basis;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
    basis = xdg;
  } else {
    const char* heim = std::getenv("HOME");
    basis = fs::path(heim ? heim : "") / ".config";
  }
  return basis / "autostart" / (std::string(name) + ".desktop");
}

std::expected<std::string, std::string> exec_befehl(const std::vector<std::string>& argumente) {
  if (argumente.empty() || argumente[0].empty()) return std::unexpected("kein Programm angegeben");
  std::string befehl;
  for (std::size_t i = 0; i < argumente.size(); ++i) {
    const std::string& a = argumente[i];
    if (steuerzeichen(a)) return std::unexpected("Argument mit Steuerzeichen");
    std::string teil = i == 0 || a.empty() || a.find_first_of(RESERVIERT) != std::string::npos ? zitiert(a) : a;
    // A % would start a field code.
    std::string ohne_feldcode;
    for (char c : teil) {
      ohne_feldcode += c;
      if (c == '%') ohne_feldcode += '%';
    }
    if (i) befehl += ' ';
    befehl += ohne_feldcode;
  }
  return befehl;
}

std::optional<std::vector<std::string>> exec_argumente(std::string_view befehl) {
  std::vector<std::string> aus;
  std::size_t i = 0;
  while (i < befehl.size()) {
    if (befehl[i] == ' ') {
      ++i;
      continue;
    }
    std::string arg;
    if (befehl[i] == '"') {
      ++i;
      bool zu = false;
      while (i < befehl.size()) {
        const char c = befehl[i++];
        if (c == '"') {
          zu = true;
          break;
        }
        if (c == '\\' && i < befehl.size()) arg += befehl[i++];
        else if (c == '%' && i < befehl.size() && befehl[i] == '%') arg += befehl[i++];
        else arg += c;
      }
      if (!zu || (i < befehl.size() && befehl[i] != ' ')) return std::nullopt;
    } else {
      while (i < befehl.size() && befehl[i] != ' ') {
        const char c = befehl[i++];
        if (c == '%' && i < befehl.size() && befehl[i] == '%') ++i;
        arg += c;
      }
    }
    aus.push_back(std::move(arg));
  }
  if (aus.empty()) return std::nullopt;
  return aus;
}

Autostarteintrag autostart_eintrag_lesen(std::string_view text) {
  Autostarteintrag e;
  bool in_gruppe = false;
  std::optional<bool> versteckt, gnome;
  std::size_t anfang = 0;
  while (anfang <= text.size()) {
    const auto ende = text.find('\n', anfang);
    const std::string_view zeile = getrimmt(text.substr(anfang, ende == std::string_view::npos ? std::string_view::npos : ende - anfang));
    anfang = ende == std::string_view::npos ? text.size() + 1 : ende + 1;
    if (zeile.empty() || zeile.front() == '#') continue;
    if (zeile.front() == '[') {
      in_gruppe = zeile == "[Desktop Entry]";
      continue;
    }
    const auto gleich = zeile.find('=');
    if (!in_gruppe || gleich == std::string_view::npos) continue;
    const std::string_view schluessel = getrimmt(zeile.substr(0, gleich));
    const std::string_view wert = getrimmt(zeile.substr(gleich + 1));
    if (schluessel == "Exec") e.befehl = string_entmaskiert(wert);
    else if (schluessel == "Hidden") versteckt = wahrheitswert(wert);
    else if (schluessel == "X-GNOME-Autostart-enabled") gnome = wahrheitswert(wert);
  }
  if ((versteckt && *versteckt) || (gnome && !*gnome)) e.freigegeben = false;
  else if (versteckt || gnome) e.freigegeben = true;
  return e;
}

std::string desktop_eintrag_text(std::string_view befehl) {
  std::string text;
  std::string_view rest = desktop_eintrag();
  while (!rest.empty()) {
    const auto ende = rest.find('\n');
    const std::string_view zeile = rest.substr(0, ende);
    rest = ende == std::string_view::npos ? std::string_view() : rest.substr(ende + 1);
    if (zeile.starts_with("Exec="))
      text += "Exec=" + string_maskiert(befehl);
    else
      text += zeile;
    text += '\n';
  }
  return text;
}

}  // namespace qv::platform
