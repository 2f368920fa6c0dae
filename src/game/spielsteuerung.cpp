/*
 * Finds Steam and the game's folder, tells whether the game runs and in which window, starts it
 * through Steam and reports its start and end to registered callbacks. The free functions look at
 * the registry and Steam's text files afresh when called, while Spielsteuerung forwards to a Kern
 * that its watch and start threads share. Kern::laeuft() keeps the known process current,
 * zustand() builds a snapshot on top of it, and beobachten() loops over both: poll for a process,
 * report the start, block until it ends, report the end. Callbacks run on those threads, not on
 * the caller's, and without the core's locks held.
 */
#include "game/spielsteuerung.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <regex>
#include <stop_token>

#include <fmt/format.h>

#include "foundation/app_config.hpp"
#include "foundation/faeden.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/speicher.hpp"
#include "foundation/zeit.hpp"
#include "platform/ascii.hpp"
#include "platform/fenster.hpp"
#include "platform/laufwerke.hpp"
#include "platform/oeffner.hpp"
#include "platform/registry.hpp"

namespace qv::game_control {
namespace {

using platform::Zweig;
using Uhr = std::chrono::steady_clock;

// A folder named by a registry value or a Windows default, as a local path.
std::optional<fs::path> vorhandener_ordner(std::string_view text) {
  // Yields a folder only if it exists right now, so callers can try several candidates in turn and
  // take the first hit.
  if (text.empty()) return std::nullopt;
  const auto lokal = platform::lokaler_pfad(text);
  std::error_code ec;
  if (!lokal || !fs::is_directory(*lokal, ec)) return std::nullopt;
  const fs::path aufgeloest = fs::canonical(*lokal, ec);
  // canonical() can still fail on an existing folder, for example when a parent can't be read; the
  // unresolved absolute path is then good enough.
  return ec ? fs::absolute(*lokal) : aufgeloest;
}

// Nothing means the file could not be read; an empty file gives an empty text instead.
std::optional<std::string> datei_als_text(const fs::path& p) {
  auto bytes = speicher::lesen(p);
  if (!bytes) return std::nullopt;
  return json_io::utf8_bereinigt(*bytes);
}

// Puts a backslash before each regex metacharacter, so that a key is matched literally: "a.b"
// becomes "a\.b" and no longer matches "axb".
std::string regex_maskiert(std::string_view s) {
  std::string aus;
  for (char c : s) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) aus += '\\';
    aus += c;
  }
  return aus;
}

// An empty optional becomes JSON null, so the key stays present and readers need not test for it.
Json optional_json(const auto& w) {
  if (!w) return nullptr;
  return Json(*w);
}

// A timing setting as the store reads it; its default without a store.
int einstellung(app_config::Konfiguration* konfig, app_config::Ganzzahl schluessel) {
  // Without a store the built-in default of the same key applies, so a control built with a null
  // konfig still has usable timings.
  return konfig ? konfig->lesen(schluessel) : app_config::vorgabe(schluessel);
}

}  // namespace

// ---- Records ----

void to_json(Json& j, const Spielmanifest& m) {
  j = Json::object();
  j["appid"] = m.appid;
  j["name"] = optional_json(m.name);
  j["bibliothek"] = m.bibliothek.string();
  j["ordner"] = m.ordner.string();
  j["exe"] = m.exe ? Json(m.exe->string()) : Json(nullptr);
  j["buildid"] = optional_json(m.buildid);
  j["StateFlags"] = optional_json(m.StateFlags);
  j["manifest"] = m.manifest.string();
}

void to_json(Json& j, const Vollbildbefund& b) {
  j = Json::object();
  j["randlos_bildschirmfuellend"] = b.randlos_bildschirmfuellend;
  j["aufnahme_moeglich"] = optional_json(b.aufnahme_moeglich);
  j["hinweis"] = optional_json(b.hinweis);
}

void to_json(Json& j, const Spielzustand& z) {
  j = Json::object();
  j["laeuft"] = z.laeuft;
  j["pid"] = optional_json(z.pid);
  j["exe"] = optional_json(z.exe);
  j["fenster"] = z.fenster ? Json(*z.fenster) : Json(nullptr);
  j["im_vordergrund"] = z.im_vordergrund;
  // The same moment goes out twice: here as local text for display, below in seit_iso as the ISO
  // form.
  j["seit"] = z.seit ? Json(zeit::lokal_format("%Y-%m-%d %H:%M:%S", *z.seit)) : Json(nullptr);
  j["seit_iso"] = optional_json(z.seit_iso);
  j["laufzeit_s"] = optional_json(z.laufzeit_s);
  j["vollbild_verdacht"] = z.vollbild_verdacht;
  j["startet"] = z.startet;
  // Unlike the fields above, this key is left out altogether when no process has ended;
  // beobachten() sets it only for an end report.
  if (z.gewesen) {
    j["gewesen"] = {{"pid", optional_json(z.gewesen->pid)},
                    {"exe", optional_json(z.gewesen->exe)},
                    {"seit", z.gewesen->seit ? Json(zeit::iso_lokal(*z.gewesen->seit)) : Json(nullptr)}};
  }
}

// ---- Steam ----

std::optional<fs::path> steam_pfad() {
  // Order of trust: the current user's entry, then the machine's 32-bit view, then its plain view.
  // A value whose folder is gone does not end the search, so a leftover entry can't hide a working
  // one.
  const std::tuple<Zweig, const char*, const char*> werte[] = {
      {Zweig::benutzer, "Software\\Valve\\Steam", "SteamPath"},
      {Zweig::maschine, "SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath"},
      {Zweig::maschine, "SOFTWARE\\Valve\\Steam", "InstallPath"}};
  for (const auto& [zweig, schluessel, name] : werte)
    if (auto w = platform::registry_text(zweig, schluessel, name))
      if (auto ordner = vorhandener_ordner(*w)) return ordner;
  for (const char* vorgabe : {"C:\\Program Files (x86)\\Steam", "C:\\Program Files\\Steam"})
    if (auto ordner = vorhandener_ordner(vorgabe)) return ordner;
  // Steam's own Linux folders: where a Linux user's Steam lies.
  if (auto linux = platform::steam_ordner_linux()) return vorhandener_ordner(linux->string());
  return std::nullopt;
}

// A process id of 0 counts as "not running". Once the registry value exists it decides alone; the
// Linux look-up is asked only when there is none.
bool steam_laeuft() {
  if (auto w = platform::registry_lesen(Zweig::benutzer, "Software\\Valve\\Steam\\ActiveProcess", "pid")) {
    if (const auto* zahl = std::get_if<std::int64_t>(&*w)) return *zahl != 0;
    // The value may also be stored as text: "0" gives false and "1234" gives true. Text that is no
    // number, or too large for one, throws and counts as not running.
    try {
      return std::stoll(std::get<std::string>(*w)) != 0;
    } catch (const std::exception&) {
      return false;
    }
  }
  return platform::steam_laeuft_linux();
}

bool steam_protokoll_registriert() {
  // An entry with an empty command can't start anything, so it falls through to the platform's own
  // check of the URL scheme.
  if (auto w = platform::registry_text(Zweig::klassen, "steam\\shell\\open\\command", ""); w && !w->empty())
    return true;
  return platform::url_schema_registriert("steam");
}

std::vector<std::string> steam_bibliotheken() { return steam_bibliotheken(steam_pfad()); }

std::vector<std::string> steam_bibliotheken(std::optional<fs::path> steam) {
  // Without Steam there are no libraries. With Steam the list is never empty: if
  // libraryfolders.vdf is unreadable or names no path, Steam's own folder stands in for it.
  if (!steam) return {};
  const auto text = datei_als_text(*steam / "steamapps" / "libraryfolders.vdf");
  if (!text) return {steam->string()};
  // Static because building a std::regex is costly; the pattern is constant and is only read
  // afterwards.
  static const std::regex pfad_eintrag("\"path\"\\s+\"([^\"]*)\"");
  std::vector<std::string> aus;
  for (std::sregex_iterator it(text->begin(), text->end(), pfad_eintrag), ende; it != ende; ++it) {
    std::string wert = (*it)[1].str();
    std::string einfach;
    // Undoes the doubled backslashes of the file: on a pair the first is kept and the second
    // skipped, so D:\\Spiele becomes D:\Spiele, and four in a row become two.
    for (std::size_t i = 0; i < wert.size(); ++i) {
      einfach += wert[i];
      if (wert[i] == '\\' && i + 1 < wert.size() && wert[i + 1] == '\\') ++i;
    }
    aus.push_back(std::move(einfach));
  }
  if (aus.empty()) return {steam->string()};
  return aus;
}

// Takes the first quoted key, in upper or lower case, that is followed by a quoted value, at
// whatever nesting depth it stands. A value of "" gives an empty string, which is different from a
// missing key; spiel_manifest tests for both.
std::optional<std::string> manifest_wert(std::string_view text, std::string_view schluessel) {
  const std::regex muster("\"" + regex_maskiert(schluessel) + "\"\\s+\"([^\"]*)\"", std::regex::icase);
  std::match_results<std::string_view::const_iterator> treffer;
  if (!std::regex_search(text.begin(), text.end(), treffer, muster)) return std::nullopt;
  return treffer[1].str();
}

// The first library with a readable manifest and a non-empty installdir wins. The result does not
// promise that the game folder exists: a manifest can outlive its files, so spielpfad_finden and
// vorbedingungen check the folder themselves.
std::optional<Spielmanifest> spiel_manifest(const std::string& appid) {
  for (const std::string& bibliothek : steam_bibliotheken()) {
    const auto lokal = platform::lokaler_pfad(bibliothek);
    if (!lokal) continue;
    const fs::path manifest = *lokal / "steamapps" / ("appmanifest_" + appid + ".acf");
    const auto text = datei_als_text(manifest);
    if (!text) continue;
    const auto installdir = manifest_wert(*text, "installdir");
    if (!installdir || installdir->empty()) continue;
    Spielmanifest m;
    m.appid = appid;
    m.name = manifest_wert(*text, "name");
    m.bibliothek = *lokal;
    m.ordner = *lokal / "steamapps" / "common" / *installdir;
    m.buildid = manifest_wert(*text, "buildid");
    m.StateFlags = manifest_wert(*text, "StateFlags");
    m.manifest = manifest;
    std::error_code ec;
    // The largest .exe directly in the folder is taken as the game's; with files of 2 MB and 40 MB
    // it is the 40 MB one. Subfolders are not searched.
    std::uintmax_t groesste = 0;
    // The error_code forms keep a missing or unreadable folder from throwing: the loop then ends
    // and exe stays empty, while the manifest is still returned.
    for (fs::directory_iterator it(m.ordner, ec), ende; !ec && it != ende; it.increment(ec)) {
      if (platform::ascii_klein(it->path().extension().string()) != ".exe" || !it->is_regular_file(ec)) continue;
      const auto groesse = it->file_size(ec);
      // The test for an empty m.exe lets the first candidate in even if its size is 0, which
      // "greater than groesste" alone would refuse.
      if (!ec && (!m.exe || groesse > groesste)) {
        m.exe = it->path();
        groesste = groesse;
      }
    }
    return m;
  }
  return std::nullopt;
}

// ---- Processes ----

std::vector<std::pair<long, std::string>> prozesse_finden(const std::string& exe_name) {
  std::vector<std::pair<long, std::string>> aus;
  // The path is moved out of the platform's list, which is a temporary here; the id is a plain
  // number.
  for (auto& f : platform::prozesse_finden(exe_name)) aus.emplace_back(f.pid, std::move(f.pfad));
  return aus;
}

std::expected<platform::Prozesshandle, int> wartehandle_oeffnen(long pid) { return platform::Prozesshandle::oeffnen(pid); }

bool prozess_laeuft(long pid) { return platform::prozess_laeuft(pid); }

// ---- Full screen ----

bool randloses_vollbild(const std::optional<capture::GameWindow>& fenster) {
  if (!fenster) return false;
  try {
    // A normal maximised window may be as large as the screen too, so the missing frame is asked
    // for first.
    if (!platform::ist_rahmenlos(fenster->hwnd)) return false;
    const auto schirm = platform::bildschirmgroesse();
    if (!schirm) return false;
    // The outer rectangle is preferred, with its width at index 2 and its height at index 3; the
    // plain width and height serve when it is absent.
    const int breite = fenster->window_rect ? (*fenster->window_rect)[2] : fenster->width;
    const int hoehe = fenster->window_rect ? (*fenster->window_rect)[3] : fenster->height;
    // Two pixels of slack on each axis: on a 1920 x 1080 screen a window of 1918 x 1080 counts as
    // filling it, one of 1917 x 1080 does not.
    return std::abs(breite - schirm->first) <= 2 && std::abs(hoehe - schirm->second) <= 2;
  } catch (const std::exception&) {
    return false;
  }
}

// Without a window aufnahme_moeglich keeps its initial value and no hint is given. The check takes
// a real capture, so it costs more than randloses_vollbild alone.
Vollbildbefund vollbild_pruefen(const std::optional<capture::GameWindow>& fenster) {
  Vollbildbefund b;
  b.randlos_bildschirmfuellend = randloses_vollbild(fenster);
  if (!fenster) return b;
  try {
    b.aufnahme_moeglich = !capture::grab_window(fenster).empty();
  } catch (const std::exception&) {
    // A capture that throws proves nothing about full screen. The empty value means "unknown" and
    // does not compare equal to false, so it can't raise the hint below.
    b.aufnahme_moeglich = std::nullopt;
  }
  // A false alarm costs more than a late hint: both signs are needed.
  if (b.randlos_bildschirmfuellend && b.aufnahme_moeglich == false) b.hinweis = VOLLBILD_HINWEIS;
  return b;
}

// Matches titel as a part of the window title, ignoring ASCII case. The first match decides: if it
// can't be brought forward, false is returned and no further window is tried.
bool fenster_nach_vorn(const std::string& titel) {
  const std::string gesucht = platform::ascii_klein(titel);
  for (const platform::FensterId f : platform::fenster_aufzaehlen()) {
    // Minimised windows stay in the running even when not reported as visible, since those are the
    // ones a user wants back.
    if (!platform::ist_sichtbar(f) && !platform::ist_minimiert(f)) continue;
    const std::string t = platform::ascii_klein(platform::fenster_titel(f));
    // The test for an empty title matters when titel itself is empty: every string contains the
    // empty one, so untitled windows would match as well.
    if (t.empty() || t.find(gesucht) == std::string::npos) continue;
    return platform::nach_vorn_bringen(f);
  }
  return false;
}

// ---- Spielsteuerung ----

struct Startvorgang::Kern {
  // Owned jointly by the Startvorgang handed to the caller and the control's starter list, so
  // dropping the handle does not take the thread away from the control.
  faeden::Faden faden;
};

// A handle without a core counts as finished: laeuft() gives false and beitreten() gives true at
// once.
bool Startvorgang::laeuft() const { return kern_ && kern_->faden.laeuft(); }
bool Startvorgang::beitreten(std::chrono::milliseconds bis) { return !kern_ || kern_->faden.beitreten(bis); }

// Lives in a shared_ptr because each thread holds a copy: one that outlasts its join deadline
// still finds valid members. The process fields, the callback lists, the stop state and the
// starter list each have a mutex of their own.
struct Spielsteuerung::Kern {
  std::string appid;
  std::string exe_name;
  app_config::Konfiguration* konfig = nullptr;

  // The known process, its since-time (with the process it belongs to) and the cached window.
  std::recursive_mutex sperre;
  std::optional<long> pid;
  std::optional<std::string> exe;
  std::optional<Zeitpunkt> seit;
  std::optional<long> seit_pid;
  std::optional<capture::GameWindow> fenster;
  Uhr::time_point fenster_zeit{};

  std::mutex rueckruf_sperre;
  std::uint64_t naechste_nummer = 0;
  std::vector<std::pair<std::uint64_t, Zustandsrueckruf>> bei_start, bei_ende;

  // The stop flag wakes the polling pauses; the stop event wakes the blocking wait.
  std::mutex stopp_sperre;
  std::condition_variable_any stopp_cv;
  bool stopp = false;
  std::shared_ptr<platform::Abbruchsignal> stopp_ereignis;
  faeden::Faden wache;
  std::mutex starter_sperre;
  std::vector<std::shared_ptr<Startvorgang::Kern>> starter;
  // Atomic because the start thread writes it while zustand() reads it without taking a lock.
  std::atomic<bool> startet{false};

  bool gestoppt() {
    std::lock_guard l(stopp_sperre);
    return stopp;
  }

  // Waits dauer; false when the stop flag or the thread's own token ended the wait.
  bool pause(std::chrono::milliseconds dauer, const std::stop_token& token) {
    // The wait ends early through the flag, which needs a notify on stopp_cv, or through the
    // token, which wakes it by itself. The predicate keeps a spurious wake-up from cutting the
    // pause short.
    std::unique_lock l(stopp_sperre);
    stopp_cv.wait_for(l, token, dauer, [&] { return stopp; });
    return !stopp && !token.stop_requested();
  }

  // The since-time belongs to one process: another process id starts it anew.
  void seit_fuer(long p) {
    // laeuft() calls this while it already holds sperre, which is why that mutex is recursive; a
    // plain one would deadlock here.
    std::lock_guard l(sperre);
    if (!seit || seit_pid != p) {
      // This is the moment the process was first noticed, not its real start. A game already
      // running before the first look therefore shows a shorter running time.
      seit = std::chrono::system_clock::now();
      seit_pid = p;
    }
  }

  bool laeuft() {
    std::optional<long> bekannt;
    {
      std::lock_guard l(sperre);
      // Copied so that the platform checks below run without the lock.
      bekannt = pid;
    }
    // The known process still runs and is still the game (its id may have been reused).
    if (bekannt && platform::prozess_laeuft(*bekannt) && platform::prozess_heisst(*bekannt, exe_name)) return true;
    // The full search over all processes comes only after the cheap check of the known id has
    // failed.
    const auto funde = platform::prozesse_finden(exe_name);
    std::lock_guard l(sperre);
    // Only process id and path are forgotten. The since-time stays with its seit_pid until the
    // watch clears it or seit_fuer meets another id.
    if (funde.empty()) {
      pid.reset();
      exe.reset();
      return false;
    }
    // With several matching processes the first one counts. If it is the one already known, its
    // path and since-time are left alone.
    if (!pid || *pid != funde.front().pid) {
      pid = funde.front().pid;
      exe = funde.front().pfad;
      seit_fuer(*pid);
    }
    return true;
  }

  std::optional<capture::GameWindow> fenster_suchen(bool frisch) {
    {
      std::lock_guard l(sperre);
      // Only a window that was found is served from the cache; after a fruitless search the next
      // call looks again at once, so a newly opened window is not missed for the cache's lifetime.
      if (!frisch && fenster && Uhr::now() - fenster_zeit < std::chrono::duration<double>(FENSTER_ALTER_S))
        return fenster;
    }
    std::optional<capture::GameWindow> gefunden;
    try {
      gefunden = capture::find_game_window();
    } catch (const std::exception&) {
    }
    // The search itself ran without the lock. Its result replaces the cached window even when
    // empty, so a closed window does not linger.
    std::lock_guard l(sperre);
    fenster = gefunden;
    fenster_zeit = Uhr::now();
    return gefunden;
  }

  // laeuft() must come first, as it refreshes the process fields copied below. When the game is
  // not running, no window is looked for and the since-time stays out of the snapshot.
  Spielzustand zustand(bool mit_fenster) {
    Spielzustand z;
    z.laeuft = laeuft();
    if (z.laeuft && mit_fenster) z.fenster = fenster_suchen(false);
    if (z.fenster) {
      try {
        z.im_vordergrund = capture::is_game_active(z.fenster);
      } catch (const std::exception&) {
        // If the live query fails, the foreground mark recorded when the window was found serves
        // as the next best answer.
        z.im_vordergrund = z.fenster->foreground;
      }
    }
    if (z.laeuft) {
      std::lock_guard l(sperre);
      z.seit = seit;
      z.pid = pid;
      z.exe = exe;
    }
    if (z.seit) {
      z.seit_iso = zeit::iso_lokal(*z.seit);
      z.laufzeit_s = std::chrono::duration<double>(std::chrono::system_clock::now() - *z.seit).count();
    }
    z.vollbild_verdacht = randloses_vollbild(z.fenster);
    z.startet = startet.load();
    return z;
  }

  void melden(bool beim_start, const Spielzustand& z) {
    // The callbacks are copied and called without the lock, so one may register or remove
    // callbacks itself. One removed after the copy can still be called this once.
    std::vector<Zustandsrueckruf> kopie;
    {
      std::lock_guard l(rueckruf_sperre);
      for (const auto& [n, r] : beim_start ? bei_start : bei_ende) kopie.push_back(r);
    }
    for (const auto& r : kopie) {
      // Caught one by one, so that a failing callback neither skips the rest nor ends the thread
      // that reports.
      try {
        r(z);
      } catch (const std::exception& e) {
        std::cout << "Rueckruf der Spielsteuerung scheiterte: " << e.what() << std::endl;
      } catch (...) {
        std::cout << "Rueckruf der Spielsteuerung scheiterte: unbekannter Fehler" << std::endl;
      }
    }
  }

  static void beobachten(const std::shared_ptr<Kern>& k, const std::shared_ptr<platform::Abbruchsignal>& ereignis,
                         const std::stop_token& token) {
    // Turns seconds into whole milliseconds: 1.5 s gives 1500.
    const auto abfrage = std::chrono::milliseconds(static_cast<int>(ABFRAGE_S * 1000));
    while (!k->gestoppt() && !token.stop_requested()) {
      if (!k->laeuft()) {
        if (!k->pause(abfrage, token)) return;
        continue;
      }
      Gewesen gewesen;
      {
        std::lock_guard l(k->sperre);
        if (!k->pid) continue;
        k->seit_fuer(*k->pid);
        // Kept aside before the wait, because by the time of the end report the core may hold
        // nothing or already a new process.
        gewesen = {k->pid, k->exe, k->seit};
      }
      // The handle is opened before the start is reported. If that fails, nothing is announced and
      // the loop tries again after a pause, so a start is reported only for a process that can be
      // waited on.
      auto handle = platform::Prozesshandle::oeffnen(*gewesen.pid);
      if (!handle) {
        if (!k->pause(abfrage, token)) return;
        continue;
      }
      // The callbacks run on this thread, so the wait begins only after the last one has returned.
      k->melden(true, k->zustand(true));
      auto grund = platform::warten_auf(*handle, *ereignis);
      // Without a usable wait the end is noticed by looking every 1.5 s, so that the
      // game is not reported as started again and again.
      while (grund == platform::Wachgrund::fehler) {
        if (handle->beendet()) grund = platform::Wachgrund::beendet;
        else if (!k->pause(abfrage, token)) return;
      }
      handle->schliessen();
      // A wait ended by stopping is no end of the game: the thread leaves without an end report.
      if (grund == platform::Wachgrund::abgebrochen || k->gestoppt() || token.stop_requested()) return;
      {
        std::lock_guard l(k->sperre);
        // A search since may already have moved on to a new process: that one stays.
        if (!k->pid || k->pid == gewesen.pid) {
          k->pid.reset();
          k->exe.reset();
        }
        if (k->seit_pid == gewesen.pid) {
          k->seit.reset();
          k->seit_pid.reset();
        }
        // The cached window belonged to the ended process; without this, zustand() could hand it
        // out again if a new process is already there.
        k->fenster.reset();
      }
      // This snapshot shows the present, which may already be a restarted game; the process that
      // ended is found in gewesen.
      Spielzustand z = k->zustand(true);
      z.gewesen = gewesen;
      k->melden(false, z);
    }
  }

  std::pair<bool, std::string> vorbedingungen();
  std::pair<bool, std::string> starten();

  static void start_abwarten(const std::shared_ptr<Kern>& k, const Startrueckruf& rueckruf, int frist_ms,
                             int stabil_ms, const std::stop_token& token) {
    // Each way out of start_abwarten answers exactly once. The flag is cleared before the call, so
    // a callback that asks for the state no longer sees a start in progress.
    const auto antworten = [&](bool ok, const std::string& meldung) {
      k->startet = false;
      if (!rueckruf) return;
      try {
        rueckruf(ok, meldung);
      } catch (const std::exception& e) {
        std::cout << "Rueckruf der Spielsteuerung scheiterte: " << e.what() << std::endl;
      }
    };
    const auto [ok, meldung] = k->starten();
    if (!ok) {
      antworten(false, meldung);
      return;
    }
    // Needed for a game that was already running: starten() then returns early with success and
    // without setting the flag.
    k->startet = true;
    // The deadline runs from the handover to Steam, on the steady clock, so a change of the system
    // time does not shift it.
    const auto ende = Uhr::now() + std::chrono::milliseconds(frist_ms);
    std::optional<Uhr::time_point> erste_sichtung;
    while (Uhr::now() < ende) {
      std::optional<capture::GameWindow> w;
      try {
        w = capture::find_game_window();
      } catch (const std::exception&) {
      }
      // A look without window or without process starts the series anew.
      if (w && k->laeuft()) {
        const auto jetzt = Uhr::now();
        if (!erste_sichtung) erste_sichtung = jetzt;
        // The window must stay for stabil_ms, checked about every 500 ms. With 1200 ms and looks
        // at 0, 500, 1000 and 1500 ms, success is reported at the fourth; a miss in between starts
        // the count from zero. With 0 the first sighting is enough.
        if (jetzt - *erste_sichtung >= std::chrono::milliseconds(stabil_ms)) {
          {
            std::lock_guard l(k->sperre);
            if (k->pid) k->seit_fuer(*k->pid);
          }
          antworten(true, "Quarn Zezez läuft.");
          return;
        }
      } else {
        erste_sichtung.reset();
      }
      if (!k->pause(std::chrono::milliseconds(500), token)) break;
    }
    antworten(false, fmt::format("Quarn Zezez ist nicht innerhalb von {} Sekunden erschienen. Wenn Steam gerade erst "
                                 "startet, versuche es gleich noch einmal.",
                                 frist_ms / 1000));
  }
};

// konfig may be null and is not owned; it has to outlive the control, whose methods read settings
// through it.
Spielsteuerung::Spielsteuerung(std::string appid, std::string exe_name, app_config::Konfiguration* konfig)
    : kern_(std::make_shared<Kern>()) {
  kern_->appid = std::move(appid);
  kern_->exe_name = std::move(exe_name);
  kern_->konfig = konfig;
}

Spielsteuerung::~Spielsteuerung() {
  // The watch goes first and gets at most one second; this also sets the stop flag that the pauses
  // of the start threads look at.
  beobachtung_stoppen(1.0);
  // The threads hold the core; letting go of them here ends that circle. Their waits
  // read the settings and report to the caller, so they end before the control does.
  std::vector<std::shared_ptr<Startvorgang::Kern>> starter;
  {
    std::lock_guard l(kern_->starter_sperre);
    starter.swap(kern_->starter);
  }
  // All threads are told to stop before the first join, so they wind down side by side and not one
  // after the other.
  for (auto& s : starter) s->faden.anhalten();
  for (auto& s : starter)
    if (!s->faden.beitreten(faeden::ENDFRIST)) std::cerr << s->faden.name() << " endete nicht rechtzeitig" << std::endl;
}

bool Spielsteuerung::laeuft() { return kern_->laeuft(); }

std::optional<capture::GameWindow> Spielsteuerung::fenster(bool frisch) { return kern_->fenster_suchen(frisch); }

Spielzustand Spielsteuerung::zustand(bool mit_fenster) { return kern_->zustand(mit_fenster); }

// Four sources in order: the folder set by the user, Steam's manifest, the folder of the last
// known process, and a fresh process search. Each must pass its own check, so an outdated setting
// gives way to the next source.
std::optional<fs::path> Spielsteuerung::spielpfad_finden() {
  std::error_code ec;
  if (kern_->konfig) {
    try {
      if (const auto p = kern_->konfig->lesen(app_config::schluessel::SPIEL_PFAD)) {
        const auto lokal = platform::lokaler_pfad(*p);
        if (lokal && fs::is_directory(*lokal, ec)) return *lokal;
      }
    } catch (const std::exception&) {
    }
  }
  if (const auto m = spiel_manifest(kern_->appid); m && fs::exists(m->ordner, ec)) return m->ordner;
  std::optional<std::string> bekannt;
  {
    std::lock_guard l(kern_->sperre);
    // Copied under the lock, so the file check that follows does not hold up the watch thread.
    bekannt = kern_->exe;
  }
  if (bekannt && fs::is_regular_file(*bekannt, ec)) return fs::path(*bekannt).parent_path();
  if (const auto funde = platform::prozesse_finden(kern_->exe_name); !funde.empty())
    return fs::path(funde.front().pfad).parent_path();
  return std::nullopt;
}

std::pair<bool, std::string> Spielsteuerung::Kern::vorbedingungen() {
  // The checks build on each other and the first failure supplies the message: without Steam, a
  // missing protocol or manifest would only be a symptom.
  if (!steam_pfad()) {
    std::string meldung = "Steam wurde auf diesem Rechner nicht gefunden. Installiere Steam oder starte Quarn Zezez von Hand.";
    // Steam may be recorded only in the registry stand-in: then its damage is the real cause.
    if (const auto schaden = platform::registry_schaden()) meldung += " " + *schaden + " und blieb ungelesen.";
    return {false, meldung};
  }
  if (!steam_protokoll_registriert())
    return {false,
            "Das steam://-Protokoll ist nicht registriert. Starte Steam einmal von Hand - danach trägt es sich "
            "selbst ein."};
  const auto m = spiel_manifest(appid);
  if (!m)
    return {false, fmt::format("Quarn Zezez (AppID {}) ist in keiner Steam-Bibliothek installiert. Installiere es in "
                               "Steam und versuche es erneut.",
                               appid)};
  std::error_code ec;
  if (!fs::is_directory(m->ordner, ec))
    return {false, fmt::format("Der Spielordner {} fehlt. Lass Steam die Dateien überprüfen.", m->ordner.string())};
  // Steam not running is no obstacle, since opening the address starts it too; only the message
  // prepares the user for a longer wait.
  if (!steam_laeuft()) return {true, "Steam läuft noch nicht und wird mitgestartet. Das kann eine Weile dauern."};
  return {true, "Alles bereit."};
}

std::pair<bool, std::string> Spielsteuerung::vorbedingungen_pruefen() { return kern_->vorbedingungen(); }

std::pair<bool, std::string> Spielsteuerung::starten() { return kern_->starten(); }


std::pair<bool, std::string> Spielsteuerung::Kern::starten() {
  // Steam starts no second instance; nothing else happens.
  if (laeuft()) return {true, "Quarn Zezez läuft bereits."};
  const auto [ok, meldung] = vorbedingungen();
  if (!ok) return {false, meldung};
  const std::string adresse = "steam://rungameid/" + appid;
  // Success here means only that the address was handed over. Whether the game really appears is
  // what start_abwarten finds out.
  if (auto geoeffnet = platform::url_oeffnen(adresse); !geoeffnet)
    return {false, "Der Startbefehl wurde abgewiesen: " + geoeffnet.error() +
                       ". Starte Quarn Zezez notfalls von Hand aus Steam."};
  startet = true;
  return {true, "Startbefehl an Steam übergeben (" + adresse + "). " + meldung};
}

Startvorgang Spielsteuerung::starten_und_warten(Startrueckruf rueckruf, std::optional<int> timeout_ms,
                                                std::optional<int> stabil_ms) {
  // Settings are read on the caller's thread and passed on as plain numbers, so the new thread
  // never touches the store for them.
  const int frist = timeout_ms.value_or(einstellung(kern_->konfig, app_config::schluessel::SPIEL_STARTWARTEN_MS));
  const int stabil = stabil_ms.value_or(einstellung(kern_->konfig, app_config::schluessel::SPIEL_STARTWARTEN_STABIL_MS));
  std::lock_guard l(kern_->starter_sperre);
  // Finished starts are dropped here, which keeps the list from growing with each call.
  std::erase_if(kern_->starter, [](const auto& s) { return !s->faden.laeuft(); });
  auto vorgang = std::make_shared<Startvorgang::Kern>();
  // The thread gets its own reference to the core and does not capture the control itself.
  auto k = kern_;
  vorgang->faden = faeden::Faden("quarn-gamestart", [k, rueckruf = std::move(rueckruf), frist, stabil](std::stop_token t) {
    Kern::start_abwarten(k, rueckruf, frist, stabil, t);
  });
  kern_->starter.push_back(vorgang);
  return Startvorgang(vorgang);
}

namespace {
std::function<void()> eintragen(const std::shared_ptr<Spielsteuerung::Kern>& kern, bool beim_start,
                                Spielsteuerung::Zustandsrueckruf rueckruf);
}

// The returned function removes the callback again; discarding it leaves the callback registered
// for the life of the core.
std::function<void()> Spielsteuerung::beim_start(Zustandsrueckruf rueckruf) {
  return eintragen(kern_, true, std::move(rueckruf));
}

std::function<void()> Spielsteuerung::beim_ende(Zustandsrueckruf rueckruf) {
  return eintragen(kern_, false, std::move(rueckruf));
}

namespace {
std::function<void()> eintragen(const std::shared_ptr<Spielsteuerung::Kern>& kern, bool beim_start,
                                Spielsteuerung::Zustandsrueckruf rueckruf) {
  std::lock_guard l(kern->rueckruf_sperre);
  // Numbers are not reused, so a second call of the returned function finds nothing to erase and
  // can't hit a later callback.
  const std::uint64_t nummer = kern->naechste_nummer++;
  (beim_start ? kern->bei_start : kern->bei_ende).emplace_back(nummer, std::move(rueckruf));
  // Held weakly, so a kept removal function does not keep the core alive and does nothing once the
  // core is gone.
  std::weak_ptr<Spielsteuerung::Kern> schwach = kern;
  return [schwach, beim_start, nummer] {
    if (auto k = schwach.lock()) {
      std::lock_guard l(k->rueckruf_sperre);
      std::erase_if(beim_start ? k->bei_start : k->bei_ende, [&](const auto& e) { return e.first == nummer; });
    }
  };
}
}  // namespace

void Spielsteuerung::beobachtung_starten() {
  // A second start while the watch runs does nothing, so there are no two threads reporting the
  // same event.
  if (kern_->wache.laeuft()) return;
  {
    std::lock_guard l(kern_->stopp_sperre);
    // Cleared before the thread is made; a flag left over from an earlier stop would end its loop
    // at once.
    kern_->stopp = false;
    if (!kern_->stopp_ereignis) kern_->stopp_ereignis = std::make_shared<platform::Abbruchsignal>();
  }
  auto k = kern_;
  auto ereignis = kern_->stopp_ereignis;
  kern_->wache = faeden::Faden("quarn-gamewatch", [k, ereignis](std::stop_token t) { Kern::beobachten(k, ereignis, t); });
}

// The watch may be in a polling pause or in the blocking process wait, so both are woken before
// the join: the flag and notify serve the first, the event the second.
void Spielsteuerung::beobachtung_stoppen(double warten_s) {
  std::shared_ptr<platform::Abbruchsignal> ereignis;
  {
    std::lock_guard l(kern_->stopp_sperre);
    // Set under the mutex the pauses use, so the notify can't fall between a pause's check of the
    // flag and its going to sleep.
    kern_->stopp = true;
    ereignis = kern_->stopp_ereignis;
  }
  kern_->stopp_cv.notify_all();
  if (ereignis) ereignis->ausloesen();
  kern_->wache.anhalten();
  // Waits at most this long: 2.5 becomes 2500 ms, and a negative value counts as 0.
  kern_->wache.beitreten(std::chrono::milliseconds(static_cast<std::int64_t>(std::max(warten_s, 0.0) * 1000)));
  kern_->wache = faeden::Faden();
  std::lock_guard l(kern_->stopp_sperre);
  // The next start makes a new event; a thread that did not end yet keeps its own.
  kern_->stopp_ereignis.reset();
}

bool Spielsteuerung::beobachtung_laeuft() const { return kern_->wache.laeuft(); }

}  // namespace qv::game_control
