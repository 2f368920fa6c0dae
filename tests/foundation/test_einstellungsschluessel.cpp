// The program reads and writes its settings only through the typed keys of
// app_config (schluessel::...): no file of src/ or tools/ names a settings key as a
// text of its own, so no write can pass the typed doors and the one announcement
// every change makes. The store itself and its self-check, which checks the file
// format path by path, are the exceptions; the raw path access is theirs and the tests'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/app_config.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using app_config::Json;

// The files that may name keys as texts, relative to the tree's root.
const std::set<std::string> AUSNAHMEN = {"src/foundation/app_config.cpp", "src/foundation/app_config.hpp",
                                         "src/foundation/app_config_roh.hpp", "tools/dev/app_config.cpp"};
constexpr std::string_view ROHZUGANG = "foundation/app_config_roh.hpp";

// Every dotted path of the settings below the top level (sections' subtrees and
// leaves), and the keys the defaults do not hold.
std::set<std::string> einstellungspfade() {
  std::set<std::string> pfade;
  const auto sammeln = [&](auto&& selbst, const Json& knoten, const std::string& pfad) -> void {
    for (const auto& [schluessel, wert] : knoten.items()) {
      const std::string unter = pfad.empty() ? schluessel : pfad + "." + schluessel;
      if (!pfad.empty()) pfade.insert(unter);
      if (wert.is_object()) selbst(selbst, wert, unter);
    }
  };
  sammeln(sammeln, app_config::VORGABEN(), "");
  for (const auto& w : app_config::WAHLTEXTE) pfade.emplace(w.pfad);
  return pfade;
}

// The string literals of a C++ text, comments left out (raw strings taken whole).
std::vector<std::pair<int, std::string>> literale(const std::string& text) {
  std::vector<std::pair<int, std::string>> aus;
  int zeile = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++zeile;
    } else if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
      --i;
    } else if (text.compare(i, 2, "/*") == 0) {
      const auto ende = text.find("*/", i + 2);
      const auto bis = ende == std::string::npos ? text.size() : ende + 2;
      for (; i < bis; ++i)
        if (text[i] == '\n') ++zeile;
      --i;
    } else if (c == 'R' && i + 1 < text.size() && text[i + 1] == '"' && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
      const auto klammer = text.find('(', i + 2);
      if (klammer == std::string::npos) break;
      const std::string schluss = ")" + text.substr(i + 2, klammer - i - 2) + "\"";
      const auto ende = text.find(schluss, klammer);
      const auto bis = ende == std::string::npos ? text.size() : ende;
      aus.emplace_back(zeile, text.substr(klammer + 1, bis - klammer - 1));
      for (; i < bis + schluss.size() - 1 && i < text.size(); ++i)
        if (text[i] == '\n') ++zeile;
    } else if (c == '\'' && !(i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1])))) {  // not 60'000
      for (++i; i < text.size() && text[i] != '\''; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '"') {
      std::string inhalt;
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') inhalt += text[i++];
        inhalt += text[i];
      }
      aus.emplace_back(zeile, inhalt);
    }
  }
  return aus;
}

// "datei:zeile: text" for every settings key named as a text and every use of the
// raw path access outside the exceptions.
std::vector<std::string> rohe_schluessel(const fs::path& wurzel) {
  const auto pfade = einstellungspfade();
  std::vector<std::string> funde;
  for (const char* teil : {"src", "tools"}) {
    if (!fs::is_directory(wurzel / teil)) continue;
    for (const auto& e : fs::recursive_directory_iterator(wurzel / teil)) {
      const auto endung = e.path().extension();
      if (!e.is_regular_file() || (endung != ".cpp" && endung != ".hpp")) continue;
      const std::string relativ = fs::relative(e.path(), wurzel).generic_string();
      if (AUSNAHMEN.contains(relativ)) continue;
      for (const auto& [zeile, literal] : literale(test::lesen(e.path()))) {
        if (pfade.contains(literal))
          funde.push_back(relativ + ":" + std::to_string(zeile) + ": Einstellung \"" + literal + "\" als Text");
        else if (literal == ROHZUGANG)
          funde.push_back(relativ + ":" + std::to_string(zeile) + ": Rohzugriff auf die Einstellungen");
      }
    }
  }
  return funde;
}

TEST(Einstellungsschluessel, ProgrammNenntKeinenSchluesselAlsText) {
  const auto funde = rohe_schluessel(test::quellbaum());
  EXPECT_TRUE(funde.empty()) << ::testing::PrintToString(funde);
}

// The check itself, on a small planted tree: what it must find and what it must let pass.
TEST(Einstellungsschluessel, PruefungFindetGepflanzteSchluessel) {
  const fs::path wurzel = test::neuer_ordner("baum");
  test::schreiben(wurzel / "src/views/ansicht.cpp",
                  "void f() {\n"
                  "  k.set(\"videzar.aktiv\", false);  // writes \"videzar.deckkraft\" in a comment: fine\n"
                  "  /* \"videzar.groesse\"\n     in a block comment */ t(\"videzar.ansicht.titel\");\n"
                  "  if (pfad == \"videzar.klickdurchlaessig\") return;\n"
                  "  k.setzen_viele({{\"builds.automatisch\", true}, {\"builds.aktives\", nullptr}});\n"
                  "  auto w = k.get(\"videzar.position\"); char c = '\"'; auto u = \"https://x.y/videzar.aktiv\";\n"
                  "}\n");
  test::schreiben(wurzel / "src/app/haupt.cpp",
                  "#include \"foundation/app_config_roh.hpp\"\nauto s = R\"(anwendung.sprache)\";\n");
  test::schreiben(wurzel / "src/foundation/app_config.cpp", "const char* p = \"videzar.aktiv\";\n");
  test::schreiben(wurzel / "tools/dev/app_config.cpp", "auto x = roh::get(*k, \"videzar.aktiv\");\n");
  test::schreiben(wurzel / "tools/dev/anderes.cpp", "auto x = \"spiel.pfad\";\n");
  const std::vector<std::string> erwartet = {
      "src/app/haupt.cpp:1: Rohzugriff auf die Einstellungen",
      "src/app/haupt.cpp:2: Einstellung \"anwendung.sprache\" als Text",
      "src/views/ansicht.cpp:2: Einstellung \"videzar.aktiv\" als Text",
      "src/views/ansicht.cpp:5: Einstellung \"videzar.klickdurchlaessig\" als Text",
      "src/views/ansicht.cpp:6: Einstellung \"builds.aktives\" als Text",
      "src/views/ansicht.cpp:6: Einstellung \"builds.automatisch\" als Text",
      "src/views/ansicht.cpp:7: Einstellung \"videzar.position\" als Text",
      "tools/dev/anderes.cpp:1: Einstellung \"spiel.pfad\" als Text",
  };
  auto funde = rohe_schluessel(wurzel);
  std::sort(funde.begin(), funde.end());
  EXPECT_EQ(funde, erwartet);
}

}  // namespace
}  // namespace qv
