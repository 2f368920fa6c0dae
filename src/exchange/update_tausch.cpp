// The swap of staged program files: by a detached shell script after the program
// has ended, or in-process with `--austauschen`; and the start-up clean-up.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "exchange/update.hpp"
#include "exchange/update_ordner.hpp"
#include "exchange/update_vorgang.hpp"
#include "foundation/kommandozeile.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/speicher.hpp"
#include "foundation/sprache.hpp"
#include "foundation/version.hpp"
#include "platform/kindprozess.hpp"
#include "platform/prozesse.hpp"

namespace qv::update {
namespace {

Tauschstart nicht_gestartet(const std::string& grund) {
  Tauschstart t;
  t.grund = grund;
  return t;
}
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

// An order names the program folder it was made for; the swap writes only into the
// folder of the program that runs it, whatever an edited order names.
bool eigener_programmordner(const fs::path& ziel) {
  std::error_code ec;
  return fs::equivalent(ziel, programmordner(), ec);
}
std::string fremder_ordner(const fs::path& ziel) { return "Auftrag gilt nicht fuer diesen Programmordner: " + ziel.string(); }

// The staging folder and the program folder, opened, with every path of the order
// checked beneath them: the staged file a plain file, the ways to the target and to
// its backup in `alt` free of links. Any fault refuses the whole order.
std::expected<vorgang::Ordner, std::string> oeffnen_und_pruefen(const fs::path& a, const Tauschauftrag& auftrag) {
  auto ablage = ordner::oeffnen(a, false);
  if (!ablage) return std::unexpected("Ablage: " + ablage.error());
  auto ziel = ordner::oeffnen(auftrag.ziel, false, false);
  if (!ziel) return std::unexpected(ziel.error());
  for (const auto& [rel, summe] : auftrag.dateien) {
    const auto quelle = ordner::ort(ablage->fd(), rel, false);
    if (!quelle || ordner::art(*quelle) != ordner::Art::datei) return std::unexpected(rel + ": nicht geladen");
    if (auto fehler = ordner::pfad_fehler(ziel->fd(), rel)) return std::unexpected("Programmordner: " + *fehler);
    // What lies at the backup's place itself is replaced in the swap (with rollback).
    if (auto fehler = ordner::pfad_fehler(ablage->fd(), vorgang::sicherung(rel), false))
      return std::unexpected("Sicherung: " + *fehler);
  }
  return vorgang::Ordner{std::move(*ablage), std::move(*ziel)};
}

}  // namespace

std::string programmname() { return std::string(version::KURZNAME); }

Tauschstart anwenden(const std::optional<fs::path>& ablage, std::optional<long> pid) {
  const fs::path a = fs::absolute(ablage ? *ablage : ablage_standard());
  const auto gelesen = json_io::lesen(a / AUFTRAG);
  if (!gelesen || !gelesen->is_object()) return nicht_gestartet(NICHTS_VORBEREITET);
  if (!pfade::ist_gefroren()) return nicht_gestartet(NUR_INSTALLIERT);
  const auto auftrag = auftrag_pruefen(*gelesen);
  if (!auftrag) return nicht_gestartet("Auftrag ungueltig: " + auftrag.error());
  if (auftrag->dateien.empty()) return nicht_gestartet(AUFTRAG_LEER);
  if (!eigener_programmordner(auftrag->ziel) || !ist_installiert(auftrag->ziel))
    return nicht_gestartet(fremder_ordner(auftrag->ziel));

  if (const auto n = vorgang::nachholen(auftrag->ziel); n.offen) return nicht_gestartet(UNTERBROCHEN + n.grund);
  const auto offen = oeffnen_und_pruefen(a, *auftrag);
  if (!offen) return nicht_gestartet("Auftrag abgewiesen: " + offen.error());
  const auto v = vorgang::erfassen(*auftrag, a, *offen);
  if (!v) return nicht_gestartet("Auftrag abgewiesen: " + v.error());

  std::vector<std::string> rels;
  for (const auto& d : v->dateien) {
    rels.push_back(d.rel);
    if (!d.alt || vorgang::schon_neu(d)) continue;
    auto installiert = ordner::ort(offen->ziel.fd(), d.rel, false);
    if (!installiert) continue;
    // A backup that fails does not stop the swap; the script replaces each file by
    // renaming, so the linked or copied backup keeps the old one whole.
    if (auto sicherung = ordner::ort(offen->ablage.fd(), vorgang::sicherung(d.rel), true))
      (void)ordner::sichern(*installiert, *sicherung);
    // The script's copy keeps the staged file's rights: those of the file it replaces.
    const auto alt = ordner::lesen_oeffnen(*installiert);
    const auto quelle = ordner::ort(offen->ablage.fd(), d.rel, false);
    const auto neu = quelle ? ordner::lesen_oeffnen(*quelle) : std::unexpected(quelle.error());
    if (alt && neu) ::fchmod(neu->fd(), ordner::rechte_von(alt->fd()) & 07777);
  }
  // The record waits beside its place as every new file does; the script renames it
  // into place once the program has ended, before it replaces the first file. A start
  // that finds it still waiting (the script never began) removes it with the leftovers.
  const std::string bereit = std::string(VORGANG) + NEU_ENDUNG;
  if (auto ok = vorgang::festhalten(*v, *offen, bereit); !ok) return nicht_gestartet(ok.error());
  const auto zurueckziehen = [&](const std::string& grund) {
    ::unlinkat(offen->ziel.fd(), bereit.c_str(), 0);
    return nicht_gestartet(grund);
  };
  const fs::path skript = a / SKRIPT;
  std::string text;
  for (const auto& zeile : tauschskript(auftrag->ziel, rels, a, a / PROTOKOLL, pid.value_or(::getpid()), skript))
    text += zeile + "\n";
  if (auto ok = speicher::schreiben(skript, text); !ok) return zurueckziehen(ok.error());
  const auto gestartet = platform::loslassen({"/bin/sh", skript.string()}, std::chrono::milliseconds(500), a);
  if (!gestartet) return zurueckziehen(gestartet.error());
  Tauschstart t;
  t.gestartet = true;
  t.tauscher = skript.string();
  t.dateien = rels.size();
  return t;
}

std::vector<std::string> tauschskript(const fs::path& ziel, const std::vector<std::string>& dateien,
                                      const fs::path& ablage, const fs::path& protokoll, long pid,
                                      const fs::path& skript) {
  std::vector<std::string> z = {
      "#!/bin/sh",
      "# Quarn Videzar: tauscht die geladenen Programmdateien aus, sobald das Programm beendet ist.",
      "log=" + wort(protokoll),
      std::string("# Nur fuer den Abbruchtest: ") + TESTHALT + " nennt den Schritt (gezaehlt), an dem sich das Skript beendet.",
      "schritt=0",
      std::string("halt() { schritt=$((schritt + 1)); if [ \"${") + TESTHALT +
          ":-}\" = \"$schritt\" ]; then echo \"HALT $schritt $1\" >> \"$log\"; kill -9 $$; fi; }",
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
      "halt frei",
      // From here until it is removed the record names both versions of every file: a
      // start after an abort or a kill takes the folder to one version.
      "if ! mv -f " + wort(ziel / (std::string(VORGANG) + NEU_ENDUNG)) + " " + wort(ziel / VORGANG) +
          " >> \"$log\" 2>&1; then",
      "  echo 'ABBRUCH: Tauschvorgang nicht festgehalten' >> \"$log\"",
      "  exit 1",
      "fi",
      "halt vorgang",
  };
  for (std::size_t nr = 0; nr < dateien.size(); ++nr) {
    const std::string& rel = dateien[nr];
    const fs::path ziel_datei = ziel / rel;
    // Copied beside the target and renamed over it: a running executable is never
    // written in place, and a half-copied file never takes the target's name.
    const fs::path neu = ziel_datei.string() + NEU_ENDUNG;
    const std::string v = fmt::format("v{}", nr);
    z.push_back(fmt::format("# datei{}", nr));
    z.push_back(v + "=0");
    z.push_back("mkdir -p " + wort(ziel_datei.parent_path()) + " >> \"$log\" 2>&1");
    z.push_back("until cp -p " + wort(ablage / rel) + " " + wort(neu) + " >> \"$log\" 2>&1 && halt kopiert:" +
                std::to_string(nr) + " && mv -f " + wort(neu) + " " + wort(ziel_datei) + " >> \"$log\" 2>&1; do");
    z.push_back(fmt::format("  {0}=$(({0} + 1))", v));
    z.push_back(fmt::format("  if [ \"${}\" -ge 90 ]; then", v));
    z.push_back("    rm -f " + wort(neu));
    z.push_back("    printf '%s\\n' " + wort("ABBRUCH: " + rel + " bleibt gesperrt") + " >> \"$log\"");
    z.push_back("    exit 1");
    z.push_back("  fi");
    z.push_back("  sleep 1");
    z.push_back("done");
    z.push_back(fmt::format("printf '%s nach %s s ersetzt\\n' {} \"${}\" >> \"$log\"", wort(rel), v));
    z.push_back(fmt::format("halt ersetzt:{}", nr));
    z.push_back(fmt::format("# datei{}_fertig", nr));
  }
  const fs::path exe = ziel / programmname();
  z.push_back("rm -f " + wort(ziel / VORGANG));
  z.push_back("halt abgeschlossen");
  z.push_back("echo 'Tausch fertig, starte neu' >> \"$log\"");
  z.push_back("halt neustart");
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
  if (!eigener_programmordner(ziel)) return nicht_getauscht(fremder_ordner(ziel));
  if (!warte_auf_ende(pid)) return nicht_getauscht("Anwendung laeuft noch");
  // A swap stopped before is taken to one version first: its backups in `alt` are
  // what its rollback needs, and this swap would replace them.
  if (const auto n = vorgang::nachholen(ziel); n.offen) return nicht_getauscht(UNTERBROCHEN + n.grund);

  const auto offen = oeffnen_und_pruefen(a, *auftrag);
  if (!offen) return nicht_getauscht("Auftrag abgewiesen: " + offen.error());
  for (const auto& [rel, summe] : auftrag->dateien) {
    auto o = ordner::ort(offen->ablage.fd(), rel, false);
    const auto datei = o ? ordner::lesen_oeffnen(*o) : std::unexpected(o.error());
    const auto ist = datei ? pruefsummen::sha256_deskriptor(datei->fd()) : std::nullopt;
    if (!ist) return nicht_getauscht(rel + ": nicht lesbar");
    if (*ist != summe) return nicht_getauscht("Pruefsumme " + rel);
  }
  const auto v = vorgang::erfassen(*auftrag, a, *offen);
  if (!v) return nicht_getauscht("Auftrag abgewiesen: " + v.error());

  // Every old file is kept in `alt` (a link or a copy) and the record of both versions
  // written before the first file moves; each new file is then written beside its
  // target and renamed over it. Whatever stops the swap, each target is old or new,
  // whole, and the record lets the next start take the folder to one version.
  for (std::size_t nr = 0; nr < v->dateien.size(); ++nr) {
    const auto& d = v->dateien[nr];
    if (!d.alt || vorgang::schon_neu(d)) continue;
    auto ziel_ort = ordner::ort(offen->ziel.fd(), d.rel, false);
    auto sicherung = ordner::ort(offen->ablage.fd(), vorgang::sicherung(d.rel), true);
    const auto ok = ziel_ort && sicherung ? ordner::sichern(*ziel_ort, *sicherung)
                                          : std::unexpected(ziel_ort ? sicherung.error() : ziel_ort.error());
    if (!ok) return nicht_getauscht("zurueckgenommen: " + d.rel + ": " + ok.error());
    vorgang::schritt(fmt::format("gesichert:{}", nr));
  }
  if (auto ok = vorgang::festhalten(*v, *offen, VORGANG, [] { vorgang::schritt("vorgang:daneben"); }); !ok)
    return nicht_getauscht("zurueckgenommen: " + ok.error());
  vorgang::schritt("vorgang");
  if (auto ok = vorgang::ueberfuehren(*v, *offen, vorgang::Richtung::vor); !ok) {
    // Back from `alt`, in the same way; when that fails too the record stays for the next start.
    if (vorgang::ueberfuehren(*v, *offen, vorgang::Richtung::zurueck)) (void)vorgang::abschliessen(*offen);
    return nicht_getauscht("zurueckgenommen: " + ok.error());
  }
  // A record that cannot be removed is removed by the next start, which finds every file new.
  (void)vorgang::abschliessen(*offen);

  Json befund = {{"getauscht", auftrag->dateien.size()},
                 {"grund", ""},
                 {"fassung", auftrag->fassung},
                 {"ziel", ziel.string()}};
  const fs::path exe = ziel / programmname();
  std::error_code ec;
  vorgang::schritt("neustart");
  if (neustart && fs::exists(exe, ec)) {
    const auto gestartet = platform::loslassen({exe.string()}, std::chrono::milliseconds(500), ziel);
    befund["neu_gestartet"] = gestartet.has_value();
    if (!gestartet) befund["grund"] = "Tausch fertig, Neustart misslungen: " + gestartet.error();
  }
  return befund;
}

int austauschen_cli(const std::vector<std::string>& argumente) {
  bool schalter = false;
  std::string pid_text;
  std::optional<std::string> ablage_text;
  CLI::App cli{sprache::t("befehlszeile.austauschen"), "QuarnVidezar"};
  cli.add_flag("--austauschen", schalter, sprache::t("befehlszeile.austauschen.schalter"))->required();
  cli.add_option("--pid", pid_text, sprache::t("befehlszeile.austauschen.pid"))->type_name("ZAHL");
  cli.add_option("--ablage", ablage_text, sprache::t("befehlszeile.austauschen.ablage"))->type_name("ORDNER");
  if (const auto ende = kommandozeile::parsen(cli, argumente, "QuarnVidezar")) return *ende;
  // Only decimal digits name a process; any other value waits for none.
  const bool ziffern = !pid_text.empty() && pid_text.size() < 10 &&
                       std::all_of(pid_text.begin(), pid_text.end(), [](char c) { return c >= '0' && c <= '9'; });
  const long pid = ziffern ? std::stol(pid_text) : 0;
  const std::optional<fs::path> ablage = ablage_text ? std::optional<fs::path>(*ablage_text) : std::nullopt;
  const Json befund = austauschen(pid, ablage, true);
  // Beside the staging folder given, else among the program's logs: never into whatever
  // folder the command happened to be started in.
  std::error_code ec;
  const fs::path ordner = ablage ? *ablage : pfade::protokoll_dir();
  fs::create_directories(ordner, ec);
  (void)speicher::schreiben(ordner / PROTOKOLL, json_io::text(befund, 1), {.sync = false});
  return befund["getauscht"].get<int>() > 0 ? 0 : 1;
}

int aufraeumen(const std::optional<fs::path>& ablage, const std::function<void(const std::string&)>& melden) {
  const fs::path a = ablage ? *ablage : ablage_standard();
  std::error_code ec;
  int entfernt = 0;
  bool offen = false;
  if (const fs::path programm = programmordner(); ist_installiert(programm)) {
    // A stopped swap first: it may need the staged files and the backups.
    const auto nachlese = vorgang::nachholen(programm);
    if (!nachlese.meldung.empty() && melden) melden(nachlese.meldung);
    offen = nachlese.offen;
    // A swap killed while writing a file beside its target leaves that file there.
    entfernt += ordner::reste_entfernen(programm);
  }
  if (!fs::is_directory(a, ec) || fs::is_symlink(a, ec)) return entfernt;
  if (!fs::is_symlink(a / ALT, ec)) entfernt += ordner::reste_entfernen(a / ALT);
  // While a stopped swap stays open, everything it names stays for a later start.
  if (offen) return entfernt;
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
