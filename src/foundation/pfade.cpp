/*
 * Works out the program's folders from the values set with vorgeben, the environment and the place
 * of the running executable. ist_gefroren decides whether shipped files come from the program
 * folder or from projekt_dir, and, without the environment switch, where the program writes.
 * Getters that pass their path through angelegt create the folder on the way, and daten_dir also
 * calls bereit() before it returns. g_mutex guards the pretended values and the set of created
 * folders; it is held only to read or change them, not during file system work.
 */
#include "foundation/pfade.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <set>

#include "foundation/helfer.hpp"
#include "foundation/saat.hpp"
#include "foundation/speicher.hpp"
#include "foundation/zeit.hpp"

#ifndef QV_QUELLBAUM_PFAD
#define QV_QUELLBAUM_PFAD ""
#endif

namespace qv::pfade {
namespace {

std::mutex g_mutex;
// Keyed by the path as spelled, so two spellings of one folder are two entries; the second merely
// finds the folder there.
std::set<std::string> g_angelegt;
Vorgabe g_vorgabe;

// A variable that is set but empty counts as unset, so callers fall through to their next choice.
std::optional<std::string> umgebungswert(const char* name) {
  const char* w = std::getenv(name);
  if (!w || !*w) return std::nullopt;
  return std::string(w);
}


// HOME wins over the user database, as in a shell; the working folder is the last resort.
fs::path heim() {
  if (auto h = umgebungswert("HOME")) return *h;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return fs::current_path();
}

// On Linux this link leads to the running executable itself, whatever name or link started it.
fs::path exe_eigener_ordner() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}

// The installation this executable belongs to, else its own folder (kept: the
// executable does not move while it runs).
fs::path echter_programm_ordner() {
  static const fs::path ordner = [] {
    const fs::path eigener = exe_eigener_ordner();
    return installierter_programmordner(eigener).value_or(eigener);
  }();
  return ordner;
}

// The pretended folder is asked on each call, before the kept real one, so a test can set and lift
// it at any time.
fs::path programm_ordner() {
  if (auto v = vorgabe().programm) return *v;
  return echter_programm_ordner();
}

// "~" and "~/..." name the home folder, as a shell would read them.
std::string heim_erweitert(const std::string& s) {
  // With the home folder /h, "~/x" becomes "/h" + "/x"; "~name/x" is left as it is.
  if (s == "~" || s.starts_with("~/")) return heim().string() + s.substr(1);
  return s;
}

// Hands the path back even when the folder could not be created.
fs::path angelegt(fs::path p) {
  sicher_anlegen(p);
  return p;
}

}  // namespace

void sicher_anlegen(const fs::path& ordner) {
  const std::string schluessel = ordner.string();
  {
    // The lock ends before the disk is touched. Two threads may then both create the folder, which
    // does no harm, since create_directories accepts one that exists.
    std::lock_guard lock(g_mutex);
    if (g_angelegt.contains(schluessel)) return;
  }
  std::error_code ec;
  fs::create_directories(ordner, ec);
  // A folder that could not be made is not recorded, so the next call tries again.
  if (ec && !fs::is_directory(ordner)) return;
  std::lock_guard lock(g_mutex);
  g_angelegt.insert(schluessel);
}

std::set<std::string> angelegte() {
  std::lock_guard lock(g_mutex);
  return g_angelegt;
}

void angelegte_setzen(std::set<std::string> ordner) {
  std::lock_guard lock(g_mutex);
  g_angelegt = std::move(ordner);
}

// A recorded folder is not created again, even if it was deleted meanwhile; forgetting the record
// makes the next call create it.
void angelegte_vergessen() { angelegte_setzen({}); }

// Replaces the whole set: a field left empty in v lifts an earlier pretence instead of keeping it.
void vorgeben(Vorgabe v) {
  std::lock_guard lock(g_mutex);
  g_vorgabe = std::move(v);
}

// A copy, so callers can look at the fields without holding the lock.
Vorgabe vorgabe() {
  std::lock_guard lock(g_mutex);
  return g_vorgabe;
}

bool ist_gefroren() {
  if (auto v = vorgabe().gefroren) return *v;
  std::error_code ec;
  return fs::exists(programm_ordner() / INSTALLATIONSMARKE, ec);
}

std::optional<fs::path> installierter_programmordner(const fs::path& exe_ordner) {
  std::error_code ec;
  if (fs::exists(exe_ordner / INSTALLATIONSMARKE, ec)) return exe_ordner;
  // The installed command in a bin folder is a link into the program folder; a
  // developer tool put beside it belongs to that installation, not to the source
  // tree it was built from.
  const fs::path befehl = fs::canonical(exe_ordner / PROGRAMMNAME, ec);
  if (ec) return std::nullopt;
  const fs::path ordner = befehl.parent_path();
  if (fs::exists(ordner / INSTALLATIONSMARKE, ec)) return ordner;
  return std::nullopt;
}

fs::path exe_ordner() { return programm_ordner(); }

fs::path projekt_dir() {
  // Stands before the static value, so a pretended folder counts even after the real one has been
  // kept.
  if (auto v = vorgabe().projekt) return *v;
  // Installed, the program's own files lie beside the executable; uninstalled,
  // they are the source tree the executable was built from.
  static const fs::path dir = [] {
    // Starts from the executable's real folder, not from programm_ordner(): a pretended program
    // folder at the first call would otherwise stay in the kept value for the rest of the process.
    if (auto installiert = installierter_programmordner(exe_eigener_ordner())) return *installiert;
    const fs::path quelle = QV_QUELLBAUM_PFAD;
    return quelle.empty() ? echter_programm_ordner() : quelle;
  }();
  return dir;
}

fs::path res_dir() {
  if (!ist_gefroren()) return projekt_dir();
  std::error_code ec;
  // The unpack folder counts only in installed mode and only while it exists.
  if (auto entpackt = vorgabe().entpackt; entpackt && fs::is_directory(*entpackt, ec)) return *entpackt;
  return programm_ordner();
}
fs::path res_daten_dir() { return res_dir() / "data"; }
fs::path res_datei(const std::string& name) { return res_daten_dir() / name; }

fs::path konfig_dir() {
  const auto lokal = umgebungswert("LOCALAPPDATA");
  return angelegt((lokal ? fs::path(*lokal) : heim()) / ORDNERNAME);
}

// The environment switch comes first, then the mode. A switch of blanks alone is ignored, and a
// relative one is resolved against the working folder.
fs::path schreib_wurzel() {
  if (auto w = umgebungswert(SCHALTER_WURZEL)) {
    std::string s(helfer::getrimmt(*w));
    if (!s.empty()) {
      return angelegt(fs::absolute(heim_erweitert(s)));
    }
  }
  if (ist_gefroren()) return konfig_dir();
  return projekt_dir();
}

fs::path daten_dir_ungesaet() { return schreib_wurzel() / "data"; }

fs::path daten_dir() {
  // The folder is created before bereit() is called; code that must avoid that call takes
  // daten_dir_ungesaet.
  fs::path d = angelegt(daten_dir_ungesaet());
  bereit();
  return d;
}

fs::path sprites_dir() { return angelegt(daten_dir() / "sprites"); }
fs::path berichte_dir() { return angelegt(schreib_wurzel() / "reports"); }
fs::path bilder_dir() { return angelegt(schreib_wurzel() / "shots"); }
fs::path pruefbilder_dir() {
  if (auto v = vorgabe().pruefbilder) return angelegt(*v);
  return bilder_dir();
}
fs::path diagnose_dir() { return angelegt(bilder_dir() / "diagnose"); }
// Without a stamp the name comes from the current second, so a run that writes several files must
// keep the returned path: a later call can give another folder.
fs::path diagnose_lauf_dir(const std::optional<std::string>& stempel) {
  return angelegt(diagnose_dir() / (stempel ? *stempel : zeit::lokal_format("%Y-%m-%d_%H%M%S")));
}
fs::path app_bilder_dir() { return angelegt(pruefbilder_dir() / "app"); }
fs::path mitschnitt_dir() { return angelegt(konfig_dir() / "mitschnitt"); }
fs::path protokoll_dir() { return angelegt(konfig_dir() / "protokoll"); }
fs::path sicherungen_dir() { return angelegt(konfig_dir() / "sicherungen"); }

// Judges the text alone, without looking at the disk. "a/b.json" and "a..b" pass; "a/../b" is
// refused although it would stay inside, because any ".." part is.
bool ist_sicherer_name(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos || name.find('\\') != std::string::npos) return false;
  const fs::path p(name);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  for (const auto& teil : p)
    if (teil == ".." ) return false;
  return true;
}

fs::path datei(const std::string& name) {
  if (!ist_sicherer_name(name))
    throw std::invalid_argument("Dateiname verlässt den Datenordner: " + name);
  const fs::path ziel = daten_dir() / name;
  std::error_code ec;
  // An existing file wins, so the user's changes are not replaced by the shipped copy.
  if (fs::exists(ziel, ec)) return ziel;
  const fs::path quelle = res_datei(name);
  // With nothing shipped under this name the path is returned all the same, and the caller may
  // find no file there.
  if (!fs::is_regular_file(quelle, ec) || fs::equivalent(quelle, ziel, ec)) return ziel;
  (void)datei_kopieren(quelle, ziel);  // a failure shows up when the caller reads
  return ziel;
}

std::expected<void, std::string> datei_kopieren(const fs::path& quelle, const fs::path& ziel,
                                                speicher::Schreibart art) {
  std::error_code ec;
  // Read before the content and set again at the end, because writing the target gives it a new
  // time.
  const auto zeit = fs::last_write_time(quelle, ec);
  if (ec) return std::unexpected(ec.message());
  const auto inhalt = speicher::lesen(quelle);
  if (!inhalt) return std::unexpected("nicht lesbar: " + quelle.string());
  fs::create_directories(ziel.parent_path(), ec);
  if (ec) return std::unexpected(ec.message());
  if (auto ok = speicher::schreiben(ziel, *inhalt, art); !ok) return ok;
  // The content is already in place here, so a time that cannot be set does not fail the copy.
  fs::last_write_time(ziel, zeit, ec);
  return {};
}

// Not a mere query: the getters called here create their folders, and daten_dir calls bereit().
json_io::Json umgebung() {
  json_io::Json u = json_io::Json::object();
  u["gefroren"] = ist_gefroren();
  // Only a simulated single-file executable has one; this platform's program never does.
  const auto entpackt = ist_gefroren() ? vorgabe().entpackt : std::nullopt;
  u["entpackt"] = entpackt ? json_io::Json(entpackt->string()) : json_io::Json(nullptr);
  const auto schalter = umgebungswert(SCHALTER_WURZEL);
  // The raw value, shown even when it is blank and schreib_wurzel therefore passes over it.
  u["schalter"] = helfer::als_json(schalter);
  u["mitlieferung"] = res_dir().string();
  u["mitlieferung_daten"] = res_daten_dir().string();
  u["schreib_wurzel"] = schreib_wurzel().string();
  u["konfig"] = konfig_dir().string();
  u["daten"] = daten_dir().string();
  u["berichte"] = berichte_dir().string();
  u["bilder"] = bilder_dir().string();
  u["diagnose"] = diagnose_dir().string();
  u["mitschnitt"] = mitschnitt_dir().string();
  u["protokoll"] = protokoll_dir().string();
  u["sicherungen"] = sicherungen_dir().string();
  return u;
}

void zeigen() {
  const json_io::Json u = umgebung();
  // Pads each key to the longest one: beside "mitlieferung_daten" (18 characters) "daten" gets 13
  // blanks, then the two that part the columns.
  std::size_t breite = 0;
  for (const auto& [k, v] : u.items()) breite = std::max(breite, k.size());
  std::cout << "\n" << (ist_gefroren() ? "Betrieb: gefrorene EXE" : "Betrieb: Entwicklung") << "\n";
  if (auto s = umgebungswert(SCHALTER_WURZEL)) std::cout << "Schalter " << SCHALTER_WURZEL << "=" << *s << "\n";
  for (const auto& [k, v] : u.items()) {
    std::string wert;
    if (v.is_string()) wert = v.get<std::string>();
    else if (v.is_boolean()) wert = v.get<bool>() ? "True" : "False";
    else wert = "–";  // a place this installation does not have
    std::cout << "  " << k << std::string(breite - k.size(), ' ') << "  " << wert << "\n";
  }
  std::cout << "\n";
}

}  // namespace qv::pfade
