#include "game/instanz_autostart.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <mutex>
#include <stdexcept>

#include "foundation/ablage.hpp"
#include "foundation/pfade.hpp"
#include "foundation/speicher.hpp"
#include "foundation/sprache.hpp"
#include "foundation/systemgrund.hpp"
#include "platform/autostart.hpp"
#include "platform/dateisperre.hpp"
#include "platform/kindprozess.hpp"

namespace qv::game_control {
namespace fs = std::filesystem;
namespace {

std::mutex g_instanz;
platform::Dateisperre g_sperre;

// Only a folder of this user that nobody else may write: in a shared folder
// another user could hold the lock and block every start.
bool eigener_ordner(const fs::path& ordner) {
  struct stat st {};
  if (::stat(ordner.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Group write counts only for the user's own group (user private groups give new folders 0775).
  const bool gruppe_fremd = (st.st_mode & S_IWGRP) && st.st_gid != ::getgid();
  return st.st_uid == ::getuid() && (st.st_mode & S_IWOTH) == 0 && !gruppe_fremd;
}

fs::path programm_fuer_autostart(const std::optional<fs::path>& programm) {
  if (programm) return fs::absolute(*programm);
  std::error_code ec;
  const fs::path selbst = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "QuarnVidezar";
  // A developer tool beside the program writes the program's command, not its own.
  if (const fs::path daneben = selbst.parent_path() / "QuarnVidezar"; fs::is_regular_file(daneben, ec)) return daneben;
  return selbst;
}

}  // namespace

fs::path einzelinstanz_datei(std::string_view name, const fs::path& ordner) {
  std::string datei;
  for (char c : name) {
    const bool sicher = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    datei += sicher ? c : '_';
  }
  return ordner / (datei + ".lock");
}

bool einzelinstanz_sichern(std::string_view name, const std::optional<fs::path>& ordner) {
  std::lock_guard l(g_instanz);
  if (g_sperre.gehalten()) return true;
  const fs::path wo = ordner ? *ordner : pfade::konfig_dir();
  if (!eigener_ordner(wo)) {
    std::cout << sprache::t("konsole.einzelinstanz.ordner", {{"ordner", wo.string()}}) << std::endl;
    return true;
  }
  const fs::path datei = einzelinstanz_datei(name, wo);
  const auto ergebnis = platform::Dateisperre::nehmen(datei, g_sperre);
  if (!ergebnis) {
    std::cout << sprache::t("konsole.einzelinstanz.datei",
                            {{"datei", datei.string()}, {"grund", systemgrund::text(ergebnis.error())}})
              << std::endl;
    // The start goes on; the user learns in the window why a second start opens a second one.
    ablage::melden({.datei = datei.filename().string(),
                    .art = ablage::Art::OHNE_EINZELINSTANZ,
                    .kopie = {},
                    .fehlernummer = ergebnis.error(),
                    .pfad = datei});
    return true;
  }
  return *ergebnis == platform::Dateisperre::Ergebnis::genommen;
}

void einzelinstanz_freigeben() {
  std::lock_guard l(g_instanz);
  g_sperre.freigeben();
}

void to_json(json_io::Json& j, const Autostartzustand& z) {
  j = json_io::Json::object();
  j["eingetragen"] = z.eingetragen;
  j["befehl"] = z.befehl ? json_io::Json(*z.befehl) : json_io::Json(nullptr);
  j["freigegeben"] = z.freigegeben ? json_io::Json(*z.freigegeben) : json_io::Json(nullptr);
  j["wirklich_aktiv"] = z.wirklich_aktiv;
}

std::string autostart_befehl(const std::optional<fs::path>& programm) {
  auto befehl = platform::exec_befehl({programm_fuer_autostart(programm).string(), "--autostart"});
  if (!befehl) throw std::runtime_error("Autostart-Befehl nicht darstellbar: " + befehl.error());
  return *befehl;
}

Autostartzustand autostart_lesen() {
  Autostartzustand z;
  const auto text = speicher::lesen(platform::autostart_datei(AUTOSTART_NAME));
  if (!text) return z;
  const auto eintrag = platform::autostart_eintrag_lesen(*text);
  z.befehl = eintrag.befehl;
  z.eingetragen = eintrag.befehl.has_value();
  z.freigegeben = eintrag.freigegeben;
  z.wirklich_aktiv = z.befehl && !z.befehl->empty() && z.freigegeben != false;
  return z;
}

bool autostart_setzen(bool an, const std::optional<fs::path>& programm) {
  const fs::path datei = platform::autostart_datei(AUTOSTART_NAME);
  std::error_code ec;
  if (an) {
    // A fresh entry carries no switch-off mark: switching on must not be undone by an old one.
    fs::create_directories(datei.parent_path(), ec);
    const auto geschrieben =
        speicher::schreiben(datei, platform::desktop_eintrag_text(autostart_befehl(programm)));
    if (!geschrieben) throw std::runtime_error("Autostart-Eintrag nicht schreibbar: " + geschrieben.error());
  } else if (!fs::remove(datei, ec) && ec && ec != std::errc::no_such_file_or_directory) {
    return autostart_lesen().wirklich_aktiv;
  }
  return autostart_lesen().wirklich_aktiv;
}

namespace {

// What a second process sees of the lock file: flock(1) tries to take it without
// waiting. True when it is held elsewhere, false when free, nothing when the
// probe could not run.
std::optional<bool> von_aussen_besetzt(const std::filesystem::path& datei) {
  using namespace std::chrono_literals;
  const auto lauf = platform::ausfuehren(
      {.argumente = {"flock", "--nonblock", "--conflict-exit-code", "3", datei.string(), "true"}, .frist = 10s});
  if (!lauf || (lauf->code != 0 && lauf->code != 3)) return std::nullopt;
  return lauf->code == 3;
}

std::string ja_nein(bool b) { return b ? "ja" : "nein"; }

}  // namespace

void einzelinstanz_pruefen(pruefrahmen::Pruefung& p, const std::filesystem::path& datei, const Sperre& sperre) {
  const bool erst = sperre.sichern();
  const auto aussen_erst = von_aussen_besetzt(datei);
  const bool nochmal = sperre.sichern();
  const auto aussen_nochmal = von_aussen_besetzt(datei);
  sperre.freigeben();
  const auto aussen_frei = von_aussen_besetzt(datei);
  const bool wieder = sperre.sichern();
  const auto aussen_wieder = von_aussen_besetzt(datei);
  sperre.freigeben();
  if (!aussen_erst || !aussen_nochmal || !aussen_frei || !aussen_wieder) {
    for (const char* was : {"Sperre genommen", "im selben Prozess erneut", "nach dem Freigeben erneut"})
      p.ueberspringe(was, "kein zweiter Prozess (flock) zur Probe");
    return;
  }
  const auto wert = [](bool antwort, bool aussen) {
    return ja_nein(antwort) + ", zweiter Prozess: " + (aussen ? "besetzt" : "frei");
  };
  p.pruefe(erst && *aussen_erst, "Sperre genommen", wert(erst, *aussen_erst));
  p.pruefe(nochmal && *aussen_nochmal, "im selben Prozess erneut", wert(nochmal, *aussen_nochmal));
  p.pruefe(!*aussen_frei && wieder && *aussen_wieder, "nach dem Freigeben erneut",
           std::string("nach dem Freigeben ") + (*aussen_frei ? "besetzt" : "frei") + "; " + wert(wieder, *aussen_wieder));
}

}  // namespace qv::game_control
