/*
 * Maps Windows drive paths to local files and finds Steam's folder and process on Linux. Drive
 * paths are split into cleaned parts by one helper, which windows_normal joins with backslashes
 * and lokaler_pfad follows folder by folder on disk. The Steam functions go by the home folder and
 * give nothing or false without it.
 */
#include "platform/laufwerke.hpp"

#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/ascii.hpp"
#include "platform/prozesse.hpp"

namespace qv::platform {
namespace fs = std::filesystem;
namespace {

// The parts after the drive, "." dropped and ".." taken back, never above the drive.
std::vector<std::string> teile_nach_laufwerk(std::string_view pfad) {
  std::vector<std::string> teile;
  std::string teil;
  const auto abschliessen = [&] {
    if (teil == "..") {
      // With nothing left to take back, ".." is ignored: "C:\a\..\..\b" leaves only "b".
      if (!teile.empty()) teile.pop_back();
    } else if (!teil.empty() && teil != ".") {
      teile.push_back(teil);
    }
    teil.clear();
  };
  // Skips letter and colon; substr throws on a text shorter than two characters, so callers check
  // ist_laufwerkspfad first.
  for (char c : pfad.substr(2)) {
    if (c == '\\' || c == '/') abschliessen();
    else teil += c;
  }
  abschliessen();
  return teile;
}

// The entry of ordner whose name equals name without regard to case; the exact name first.
fs::path eintrag(const fs::path& ordner, const std::string& name) {
  std::error_code ec;
  const fs::path genau = ordner / name;
  if (fs::exists(genau, ec)) return genau;
  for (fs::directory_iterator it(ordner, ec), ende; !ec && it != ende; it.increment(ec))
    if (gleich_ohne_fall(it->path().filename().string(), name)) return it->path();
  // Without a match the name stays as given, so a path to a file that does not exist yet still
  // comes out.
  return genau;
}

}  // namespace

bool ist_laufwerkspfad(std::string_view pfad) {
  if (pfad.size() < 2 || pfad[1] != ':') return false;
  const char c = ascii_klein(pfad[0]);
  if (c < 'a' || c > 'z') return false;
  // "C:name" is refused: Windows reads it relative to the drive's current folder, not its root.
  return pfad.size() == 2 || pfad[2] == '\\' || pfad[2] == '/';
}

std::string windows_normal(std::string_view pfad) {
  if (!ist_laufwerkspfad(pfad)) return std::string(pfad);
  std::string aus(pfad.substr(0, 2));
  aus += '\\';
  const auto teile = teile_nach_laufwerk(pfad);
  // "c:/a/./b" becomes "c:\a\b", and a bare "C:" becomes "C:\".
  for (std::size_t i = 0; i < teile.size(); ++i) {
    if (i) aus += '\\';
    aus += teile[i];
  }
  return aus;
}

std::optional<fs::path> lokaler_pfad(std::string_view pfad) {
  if (!ist_laufwerkspfad(pfad)) return fs::path(pfad);
  const char* wurzel = std::getenv(SCHALTER_LAUFWERKE);
  if (!wurzel || !*wurzel) return std::nullopt;
  // Drive folders are looked up in lower case: with the root /mnt, "D:\Spiele" leads to
  // /mnt/d/Spiele, or to an entry there that differs only in case.
  fs::path aus = eintrag(wurzel, std::string(1, ascii_klein(pfad[0])));
  for (const auto& teil : teile_nach_laufwerk(pfad)) aus = eintrag(aus, teil);
  return aus;
}

std::optional<fs::path> steam_ordner_linux() {
  const char* heim = std::getenv("HOME");
  if (!heim || !*heim) return std::nullopt;
  const fs::path h = heim;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const fs::path daten = xdg && *xdg ? fs::path(xdg) : h / ".local" / "share";
  for (const fs::path& p : {h / ".steam" / "steam", h / ".steam" / "root", daten / "Steam",
                            h / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam"}) {
    std::error_code ec;
    if (fs::is_directory(p, ec)) return p;
  }
  return std::nullopt;
}

bool steam_laeuft_linux() {
  const char* heim = std::getenv("HOME");
  if (!heim || !*heim) return false;
  std::ifstream ein(fs::path(heim) / ".steam" / "steam.pid");
  long pid = 0;
  // A missing file or one without a number fails the read and counts as not running.
  if (!(ein >> pid) || pid <= 0 || !prozess_laeuft(pid)) return false;
  const auto abbild = prozess_abbild(pid);
  if (!abbild) return false;
  return beginnt_ohne_fall(dateiname_von(*abbild), "steam");
}

}  // namespace qv::platform
