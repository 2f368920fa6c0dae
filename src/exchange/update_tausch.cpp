// The swap of staged program files: by a detached shell script after the program
// has ended, or in-process with `--austauschen`; and the start-up clean-up.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "exchange/update.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/speicher.hpp"
#include "foundation/version.hpp"
#include "platform/kindprozess.hpp"
#include "platform/prozesse.hpp"

namespace qv::update {
namespace {

Json nicht_gestartet(const std::string& grund) { return {{"gestartet", false}, {"grund", grund}}; }
Json nicht_getauscht(const std::string& grund) { return {{"getauscht", 0}, {"grund", grund}}; }

// One word for the shell: in single quotes, each quote inside closed, escaped and reopened.
std::string wort(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
std::string wort(const fs::path& p) { return wort(p.string()); }

// The swap only ever writes into an installed program folder.
bool ist_installiert(const fs::path& ziel) {
  std::error_code ec;
  return fs::is_directory(ziel, ec) && fs::exists(ziel / pfade::INSTALLATIONSMARKE, ec);
}

// A new file takes over the access rights of the file it replaces (the executable bit).
void rechte_uebernehmen(const fs::path& von, const fs::path& auf) {
  std::error_code ec;
  const auto status = fs::status(von, ec);
  if (!ec) fs::permissions(auf, status.permissions(), fs::perm_options::replace, ec);
}

// Rename, or copy and delete where the two lie on different file systems.
std::expected<void, std::string> verschieben(const fs::path& von, const fs::path& nach) {
  std::error_code ec;
  fs::rename(von, nach, ec);
  if (!ec) return {};
  if (ec != std::errc::cross_device_link) return std::unexpected(ec.message());
  if (auto ok = pfade::datei_kopieren(von, nach); !ok) return ok;
  rechte_uebernehmen(von, nach);
  fs::remove(von, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

std::expected<void, std::string> ordner_anlegen(const fs::path& ordner) {
  std::error_code ec;
  fs::create_directories(ordner, ec);
  if (ec) return std::unexpected(ordner.string() + ": " + ec.message());
  return {};
}

}  // namespace

std::string programmname() { return std::string(version::KURZNAME); }

Json anwenden(const std::optional<fs::path>& ablage, std::optional<long> pid) {
  const fs::path a = fs::absolute(ablage ? *ablage : ablage_standard());
  const auto gelesen = json_io::lesen(a / AUFTRAG);
  if (!gelesen || !gelesen->is_object()) return nicht_gestartet(NICHTS_VORBEREITET);
  if (!pfade::ist_gefroren()) return nicht_gestartet(NUR_INSTALLIERT);
  const auto auftrag = auftrag_pruefen(*gelesen);
  if (!auftrag) return nicht_gestartet("Auftrag ungueltig: " + auftrag.error());
  if (auftrag->dateien.empty()) return nicht_gestartet(AUFTRAG_LEER);
  std::error_code ec;
  if (!fs::equivalent(auftrag->ziel, programmordner(), ec) || !ist_installiert(auftrag->ziel))
    return nicht_gestartet("Auftrag gilt nicht fuer diesen Programmordner: " + auftrag->ziel.string());

  std::vector<std::string> rels;
  for (const auto& [rel, summe] : auftrag->dateien) {
    rels.push_back(rel);
    const fs::path installiert = auftrag->ziel / rel;
    if (!fs::is_regular_file(installiert, ec)) continue;
    // A backup that fails does not stop the swap.
    (void)pfade::datei_kopieren(installiert, a / ALT / rel, {.sync = false});
    rechte_uebernehmen(installiert, a / rel);
  }
  const fs::path skript = a / SKRIPT;
  std::string text;
  for (const auto& zeile : tauschskript(auftrag->ziel, rels, a, a / PROTOKOLL, pid.value_or(::getpid()), skript))
    text += zeile + "\n";
  if (auto ok = speicher::schreiben(skript, text); !ok) return nicht_gestartet(ok.error());
  const auto gestartet = platform::loslassen({"/bin/sh", skript.string()}, std::chrono::milliseconds(500), a);
  if (!gestartet) return nicht_gestartet(gestartet.error());
  return {{"gestartet", true}, {"tauscher", skript.string()}, {"dateien", rels.size()}};
}

std::vector<std::string> tauschskript(const fs::path& ziel, const std::vector<std::string>& dateien,
                                      const fs::path& ablage, const fs::path& protokoll, long pid,
                                      const fs::path& skript) {
  std::vector<std::string> z = {
      "#!/bin/sh",
      "# Quarn Videzar: tauscht die geladenen Programmdateien aus, sobald das Programm beendet ist.",
      "log=" + wort(protokoll),
      "echo \"Tausch begonnen $(date '+%Y-%m-%d %H:%M:%S')\" > \"$log\"",
      "wartete=0",
      fmt::format("while kill -0 {} 2>/dev/null; do", pid),
      "  wartete=$((wartete + 1))",
      "  if [ \"$wartete\" -ge 120 ]; then",
      "    echo 'ABBRUCH: Anwendung laeuft nach 120 s noch' >> \"$log\"",
      "    exit 1",
      "  fi",
      "  sleep 1",
      "done",
      "# frei",
      "echo \"Anwendung beendet nach $wartete s\" >> \"$log\"",
  };
  for (std::size_t nr = 0; nr < dateien.size(); ++nr) {
    const std::string& rel = dateien[nr];
    const fs::path ziel_datei = ziel / rel;
    // Copied beside the target and renamed over it: a running executable is never
    // written in place, and a half-copied file never takes the target's name.
    const fs::path neu = ziel_datei.string() + ".tausch-neu";
    const std::string v = fmt::format("v{}", nr);
    z.push_back(fmt::format("# datei{}", nr));
    z.push_back(v + "=0");
    z.push_back("mkdir -p " + wort(ziel_datei.parent_path()) + " >> \"$log\" 2>&1");
    z.push_back("until cp -p " + wort(ablage / rel) + " " + wort(neu) + " >> \"$log\" 2>&1 && mv -f " + wort(neu) +
                " " + wort(ziel_datei) + " >> \"$log\" 2>&1; do");
    z.push_back(fmt::format("  {0}=$(({0} + 1))", v));
    z.push_back(fmt::format("  if [ \"${}\" -ge 90 ]; then", v));
    z.push_back("    rm -f " + wort(neu));
    z.push_back("    printf '%s\\n' " + wort("ABBRUCH: " + rel + " bleibt gesperrt") + " >> \"$log\"");
    z.push_back("    exit 1");
    z.push_back("  fi");
    z.push_back("  sleep 1");
    z.push_back("done");
    z.push_back(fmt::format("printf '%s nach %s s ersetzt\\n' {} \"${}\" >> \"$log\"", wort(rel), v));
    z.push_back(fmt::format("# datei{}_fertig", nr));
  }
  const fs::path exe = ziel / programmname();
  z.push_back("echo 'Tausch fertig, starte neu' >> \"$log\"");
  z.push_back("if [ -x " + wort(exe) + " ]; then");
  z.push_back("  " + wort(exe) + " < /dev/null > /dev/null 2>&1 &");
  z.push_back("fi");
  z.push_back("rm -f " + wort(skript));
  z.push_back("exit 0");
  return z;
}

bool warte_auf_ende(long pid, double hoechstens_s) { return platform::warten_auf_ende(pid, hoechstens_s); }

Json austauschen(long pid, const std::optional<fs::path>& ablage, bool neustart) {
  const fs::path a = fs::absolute(ablage ? *ablage : ablage_standard());
  const auto auftrag = auftrag_lesen(a);
  if (!auftrag) return nicht_getauscht("kein Auftrag: " + auftrag.error());
  if (auftrag->dateien.empty()) return nicht_getauscht(AUFTRAG_LEER);
  const fs::path& ziel = auftrag->ziel;
  if (!ist_installiert(ziel)) return nicht_getauscht("kein installierter Programmordner: " + ziel.string());
  if (!warte_auf_ende(pid)) return nicht_getauscht("Anwendung laeuft noch");

  for (const auto& [rel, summe] : auftrag->dateien) {
    const auto ist = pruefsummen::sha256_datei(a / rel);
    if (!ist) return nicht_getauscht(rel + ": nicht lesbar");
    if (*ist != summe) return nicht_getauscht("Pruefsumme " + rel);
  }

  std::vector<std::pair<fs::path, fs::path>> bewegt;  // target, backup
  auto tauschen = [&]() -> std::expected<void, std::string> {
    for (const auto& [rel, summe] : auftrag->dateien) {
      const fs::path ziel_datei = ziel / rel;
      const fs::path sicherung = a / ALT / rel;
      if (auto ok = ordner_anlegen(sicherung.parent_path()); !ok) return ok;
      if (auto ok = ordner_anlegen(ziel_datei.parent_path()); !ok) return ok;
      std::error_code ec;
      const bool da = fs::exists(fs::symlink_status(ziel_datei, ec));
      if (da) {
        if (fs::exists(fs::symlink_status(sicherung, ec))) {
          fs::remove(sicherung, ec);
          if (ec) return std::unexpected(sicherung.string() + ": " + ec.message());
        }
        if (auto ok = verschieben(ziel_datei, sicherung); !ok) return std::unexpected(rel + ": " + ok.error());
        bewegt.emplace_back(ziel_datei, sicherung);
      }
      if (auto ok = pfade::datei_kopieren(a / rel, ziel_datei, {.sync = false}); !ok)
        return std::unexpected(rel + ": " + ok.error());
      rechte_uebernehmen(da ? sicherung : a / rel, ziel_datei);
    }
    return {};
  };
  if (auto ok = tauschen(); !ok) {
    for (auto it = bewegt.rbegin(); it != bewegt.rend(); ++it) {
      std::error_code ec;
      fs::remove(it->first, ec);
      (void)verschieben(it->second, it->first);
    }
    return nicht_getauscht("zurueckgenommen: " + ok.error());
  }

  Json befund = {{"getauscht", auftrag->dateien.size()},
                 {"grund", ""},
                 {"fassung", auftrag->fassung},
                 {"ziel", ziel.string()}};
  const fs::path exe = ziel / programmname();
  std::error_code ec;
  if (neustart && fs::exists(exe, ec)) {
    const auto gestartet = platform::loslassen({exe.string()}, std::chrono::milliseconds(500), ziel);
    befund["neu_gestartet"] = gestartet.has_value();
    if (!gestartet) befund["grund"] = "Tausch fertig, Neustart misslungen: " + gestartet.error();
  }
  return befund;
}

int austauschen_cli(const std::vector<std::string>& argumente) {
  long pid = 0;
  std::optional<fs::path> ablage;
  for (std::size_t i = 0; i + 1 < argumente.size(); ++i) {
    const std::string& wert = argumente[i + 1];
    if (argumente[i] == "--pid") {
      const bool ziffern = !wert.empty() && wert.size() < 10 &&
                           std::all_of(wert.begin(), wert.end(), [](char c) { return c >= '0' && c <= '9'; });
      pid = ziffern ? std::stol(wert) : 0;
    } else if (argumente[i] == "--ablage") {
      ablage = fs::path(wert);
    }
  }
  const Json befund = austauschen(pid, ablage, true);
  std::error_code ec;
  fs::path ordner = ablage ? *ablage : fs::current_path(ec);
  if (ablage) fs::create_directories(ordner, ec);
  (void)speicher::schreiben(ordner / PROTOKOLL, json_io::text(befund, 1), {.sync = false});
  return befund["getauscht"].get<int>() > 0 ? 0 : 1;
}

int aufraeumen(const std::optional<fs::path>& ablage) {
  const fs::path a = ablage ? *ablage : ablage_standard();
  std::error_code ec;
  if (!fs::is_directory(a, ec)) return 0;
  int entfernt = 0;
  for (const auto& eintrag : fs::directory_iterator(a, ec)) {
    if (eintrag.path().filename() == ALT) continue;
    std::error_code e;
    if (eintrag.is_directory(e) && !eintrag.is_symlink(e)) {
      fs::remove_all(eintrag.path(), e);
      ++entfernt;
    } else if (fs::remove(eintrag.path(), e) && !e) {
      ++entfernt;
    }
  }
  return entfernt;
}

}  // namespace qv::update
