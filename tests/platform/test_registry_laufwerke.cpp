/*
 * Checks registry lookups that are answered from a JSON file, the mapping of Windows paths to
 * folders below a root, and the search for Steam's folder. Each case first prepares files, folders
 * or environment variables and then queries the platform functions, which must see the state of
 * that moment. Places and roots come from the environment, so the variables read here have to be
 * set beforehand. A variable that a case unsets stays unset for the rest of the process.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/laufwerke.hpp"
#include "platform/registry.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using platform::Zweig;

TEST(Registry, LiestWerteOhneRuecksichtAufGrossschreibung) {
  EXPECT_EQ(platform::registry_datei(), fs::path(std::getenv("QUARN_REGISTRY")));
  // Before the file is written, a lookup gives no value and no failure.
  EXPECT_EQ(platform::registry_text(Zweig::benutzer, "Software\\Valve\\Steam", "SteamPath"), std::nullopt);
  // The second key is in lower case with forward slashes and a trailing one, yet must be found as
  // Software\Valve\Steam\ActiveProcess.
  test::schreiben(platform::registry_datei(), R"({
    "HKEY_CURRENT_USER\\Software\\Valve\\Steam": {"SteamPath": "c:/steam"},
    "hkey_current_user/software/valve/steam/activeprocess/": {"pid": 4711},
    "HKEY_CLASSES_ROOT\\steam\\shell\\open\\command": {"": "\"steam.exe\" \"%1\""}
  })");
  EXPECT_EQ(platform::registry_text(Zweig::benutzer, "SOFTWARE\\VALVE\\STEAM", "steampath"), "c:/steam");
  EXPECT_EQ(platform::registry_text(Zweig::maschine, "SOFTWARE\\Valve\\Steam", "SteamPath"), std::nullopt);
  EXPECT_EQ(platform::registry_lesen(Zweig::benutzer, "Software\\Valve\\Steam\\ActiveProcess", "pid"),
            platform::Registrywert{std::int64_t{4711}});
  // A number is not turned into text; only registry_lesen returns it.
  EXPECT_EQ(platform::registry_text(Zweig::benutzer, "Software\\Valve\\Steam\\ActiveProcess", "pid"), std::nullopt);
  // The empty name stands for the key's default value.
  EXPECT_EQ(platform::registry_text(Zweig::klassen, "steam\\shell\\open\\command", ""), "\"steam.exe\" \"%1\"");
  // Valid JSON that is no object counts as an empty registry, and the rewritten file takes effect
  // at once.
  test::schreiben(platform::registry_datei(), "[1, 2]");
  EXPECT_EQ(platform::registry_text(Zweig::benutzer, "Software\\Valve\\Steam", "SteamPath"), std::nullopt);
}

TEST(Laufwerke, BildetWindowsPfadeUnterDieWurzelAb) {
  const fs::path wurzel = std::getenv(platform::SCHALTER_LAUFWERKE);
  fs::create_directories(wurzel / "c" / "Program Files (x86)" / "Steam");
  struct Fall {
    std::string pfad;
    std::optional<fs::path> lokal;
  };
  // Folders that exist are found regardless of case and take the spelling on disk; "userdata" does
  // not exist and keeps its own. Paths without a drive come back unchanged.
  const std::vector<Fall> faelle = {
      {"C:\\Program Files (x86)\\Steam", wurzel / "c" / "Program Files (x86)" / "Steam"},
      {"c:/PROGRAM FILES (X86)/steam/userdata", wurzel / "c" / "Program Files (x86)" / "Steam" / "userdata"},
      {"C:\\..\\..\\etc\\passwd", wurzel / "c" / "etc" / "passwd"},  // never above the drive
      {"D:", wurzel / "d"},
      {"/home/x/.steam/steam", fs::path("/home/x/.steam/steam")},
      {"relativ\\pfad", fs::path("relativ\\pfad")},
  };
  for (const auto& f : faelle) EXPECT_EQ(platform::lokaler_pfad(f.pfad), f.lokal) << f.pfad;
  EXPECT_EQ(platform::windows_normal("c:/Steam//x/./y/../z/"), "c:\\Steam\\x\\z");
  // Without a slash after the colon the path is relative to the drive's current folder and does
  // not count.
  EXPECT_FALSE(platform::ist_laufwerkspfad("C:relativ"));
  ::unsetenv(platform::SCHALTER_LAUFWERKE);
  EXPECT_EQ(platform::lokaler_pfad("C:\\Program Files (x86)\\Steam"), std::nullopt);
}

TEST(Laufwerke, SteamsLinuxOrdner) {
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(platform::steam_ordner_linux(), std::nullopt);
  const fs::path heim = std::getenv("HOME");
  fs::create_directories(heim / ".local" / "share" / "Steam");
  EXPECT_EQ(platform::steam_ordner_linux(), heim / ".local" / "share" / "Steam");
  fs::create_directories(heim / ".steam" / "steam");
  // When both folders exist, .steam/steam wins over .local/share/Steam.
  EXPECT_EQ(platform::steam_ordner_linux(), heim / ".steam" / "steam");
}

}  // namespace
}  // namespace qv
