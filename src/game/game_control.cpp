/*
 * Watches a save file on disk and carries newly finished runs into the run archive. A listener
 * thread turns directory changes into a trigger; a reader thread waits until the changes have been
 * quiet for a while, then runs one pass. A pass first reads the save until a copy passes the
 * structural checks, then lets the archive sync and compares run identifiers before and after to
 * find what is new. Both threads share one Kern, which also holds the callbacks and the counters.
 * Callbacks should be registered before starten, because the catch-up there can already report an
 * error.
 */
#include "game/game_control.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "foundation/app_config.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/speicher.hpp"
#include "foundation/spielfakten.hpp"
#include "game/history_archive.hpp"
#include "game/savefile.hpp"
#include "platform/verzeichniswache.hpp"

namespace qv::game_control {
namespace {

using Uhr = std::chrono::steady_clock;

// Passes of every watch of this process, one at a time: a pass notes the archive
// before and after its sync, and two overlapping passes would both take the other's
// new run for their own and report it twice.
std::mutex g_abgleich;

using helfer::getrimmt;

// Invalid sequences are altered by the cleaning, so only text that comes back unchanged counts as
// UTF-8.
bool ist_utf8(std::string_view s) { return json_io::utf8_bereinigt(s) == s; }

// Accepts '=' at any position; whether the padding is well formed is left to the decoder.
bool ist_base64_zeichen(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

// "\r\n" ends one line, not two, and a final line break adds no empty line: "a\r\n\nb\n" gives
// "a", "" and "b". The views point into the text, which must outlive them.
std::vector<std::string_view> zeilen(std::string_view text) {
  std::vector<std::string_view> aus;
  std::size_t anfang = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    aus.push_back(text.substr(anfang, i - anfang));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    anfang = i + 1;
  }
  if (anfang < text.size()) aus.push_back(text.substr(anfang));
  return aus;
}

// The strict INI form: section headers, "key = value" or "key: value", full-line
// comments with # or ;, deeper-indented lines continue a value; keys compare
// ignoring case; no value interpolation. Either the sections or the kind of error.
struct IniErgebnis {
  // Complete only when fehler is empty; after an error the section being read is missing its keys.
  std::map<std::string, std::map<std::string, std::string>> abschnitte;
  std::optional<std::string> fehler;
};

// Collects the keys of one section in roh and moves them over when the next header or the end of
// the text arrives. The first violation ends the parse.
IniErgebnis ini_streng(std::string_view text) {
  IniErgebnis e;
  // This and wert point into std::map nodes, which stay in place while further entries are
  // inserted. wert must be dropped whenever roh is cleared.
  std::map<std::string, std::string>* abschnitt = nullptr;
  std::vector<std::string>* wert = nullptr;  // lines of the value being read
  std::map<std::string, std::vector<std::string>> roh;  // keys of the current section
  std::size_t einzug_schluessel = 0;

  // Joins the lines of a value with "\n" and trims the result, so blank lines behind a value
  // vanish while those inside it stay: "a = 1", "  2", "" becomes "1\n2".
  const auto abschliessen = [&] {
    if (abschnitt == nullptr) return;
    for (auto& [k, teile] : roh) {
      std::string v;
      for (std::size_t i = 0; i < teile.size(); ++i) v += (i ? "\n" : "") + teile[i];
      (*abschnitt)[k] = std::string(getrimmt(v));
    }
    roh.clear();
  };

  for (const std::string_view zeile : zeilen(text)) {
    const std::string_view inhalt = getrimmt(zeile);
    if (!inhalt.empty() && (inhalt.front() == '#' || inhalt.front() == ';')) continue;
    if (inhalt.empty()) {
      if (wert) wert->push_back("");
      continue;
    }
    const std::size_t einzug = zeile.find_first_not_of(" \t\f\v");
    // Measured against the indent of the key line, not of the previous line, so every continuation
    // may be indented differently as long as it is deeper than the key. This comes before the
    // header test: a deeper-indented "[x]" under a key is part of the value.
    if (abschnitt && wert && einzug > einzug_schluessel) {
      wert->push_back(std::string(inhalt));
      continue;
    }
    einzug_schluessel = einzug;
    // The last ']' closes the name and text behind it is ignored. "[]" has no name, so it falls
    // through and is treated as a key line.
    if (inhalt.front() == '[' && inhalt.size() > 2) {
      const auto zu = inhalt.rfind(']');
      if (zu != std::string_view::npos && zu > 1) {
        abschliessen();
        const std::string name(inhalt.substr(1, zu - 1));
        if (e.abschnitte.contains(name)) {
          e.fehler = "doppelter Abschnitt [" + name + "]";
          return e;
        }
        abschnitt = &e.abschnitte[name];
        wert = nullptr;
        continue;
      }
    }
    if (abschnitt == nullptr) {
      e.fehler = "kein Abschnittskopf vor der ersten Zeile";
      return e;
    }
    // Only the first separator splits, so the '=' padding at the end of a Base64 value stays in
    // the value.
    const auto trenner = inhalt.find_first_of("=:");
    const std::string schluessel = trenner == std::string_view::npos ? "" : helfer::klein_ascii(getrimmt(inhalt.substr(0, trenner)));
    if (schluessel.empty()) {
      e.fehler = "unlesbare Zeile";
      return e;
    }
    if (roh.contains(schluessel)) {
      e.fehler = "doppelter Schluessel " + schluessel;
      return e;
    }
    wert = &roh[schluessel];
    wert->push_back(std::string(getrimmt(inhalt.substr(trenner + 1))));
  }
  abschliessen();
  return e;
}

// The payload counts as whole when it decodes and holds the "[default]" header; the text inside is
// not parsed further.
std::pair<bool, std::string> inneres_pruefen(std::string_view base64) {
  const auto bytes = pruefsummen::base64_dekodieren(base64);
  if (!bytes) return {false, "base64 ungueltig"};
  if (bytes->find("[default]") == std::string::npos) return {false, "innen unvollstaendig"};
  return {true, "ok"};
}

// Sets fehler only on failure; a success leaves an earlier error number standing.
std::optional<speicher::Dateistand> untersuchen(const fs::path& p, int& fehler) {
  auto stand = speicher::dateistand(p);
  if (!stand) {
    fehler = stand.error();
    return std::nullopt;
  }
  return *stand;
}

}  // namespace

// The first hit of the save search wins; the LOCALAPPDATA location counts only if the file exists
// there.
std::optional<fs::path> spielstand_pfad() {
  try {
    const auto dateien = savefile::find_save_files();
    if (!dateien.empty()) return fs::path(dateien.front());
  } catch (const std::exception&) {
    // The search failing is no reason to give up the usual place.
  }
  if (const char* lokal = std::getenv("LOCALAPPDATA"); lokal && *lokal) {
    const fs::path p = fs::path(lokal) / spielfakten::SPIELSTAND_ORDNER / spielfakten::SPIELSTAND_DATEI;
    std::error_code ec;
    if (fs::exists(p, ec)) return p;
  }
  return std::nullopt;
}

// Accepts two forms, the bare Base64 value or the INI wrapper around it, and gives the reason for
// a refusal. Both end in the same check of the decoded payload.
std::pair<bool, std::string> spielstand_pruefen(std::string_view bytes) {
  if (bytes.empty()) return {false, "leer"};
  if (!ist_utf8(bytes)) return {false, "kein utf-8"};
  // Steam's cloud copy is the wrapper's Base64 value alone, possibly broken into lines.
  const std::string_view nackt = getrimmt(bytes);
  const auto leerraum = helfer::ist_leerraum;
  // The wrapper can't be mistaken for the bare form, since its brackets and quotes are not Base64
  // characters.
  if (!nackt.empty() && std::all_of(nackt.begin(), nackt.end(), [&](char c) { return ist_base64_zeichen(c) || leerraum(c); })) {
    std::string am_stueck(nackt);
    std::erase_if(am_stueck, leerraum);
    return inneres_pruefen(am_stueck);
  }

  // These two searches run before the parser so that a missing part is named as such and not
  // reported as a general INI error.
  if (bytes.find("[save1]") == std::string_view::npos) return {false, "Abschnitt [save1] fehlt"};
  if (bytes.find("string=\"") == std::string_view::npos) return {false, "Schluessel string=\" fehlt"};
  const IniErgebnis ini = ini_streng(bytes);
  if (ini.fehler) return {false, "INI kaputt: " + *ini.fehler};
  const auto abschnitt = ini.abschnitte.find("save1");
  if (abschnitt == ini.abschnitte.end() || !abschnitt->second.contains("string"))
    return {false, "Schluessel string fehlt"};
  const std::string_view wert = getrimmt(abschnitt->second.at("string"));
  // The size test matters for a lone quote, which is both first and last character. A whole value
  // such as "QUJD" with its quotes has 6 characters, and the 4 between them are decoded.
  if (wert.size() < 2 || wert.front() != '"' || wert.back() != '"') return {false, "abgeschnitten"};
  return inneres_pruefen(wert.substr(1, wert.size() - 2));
}

// Returns the first copy that is sound and whose file state is the same before and after the read.
// If none is, the first sound copy read during a write is used; without one it throws with the
// last reason. With 5 attempts and 200 ms there are at most 4 pauses, 800 ms in all. A stop takes
// effect only in a pause, so one attempt is always made.
Gelesen spielstand_lesen(const fs::path& pfad, int versuche, int pause_ms, std::stop_token halt) {
  versuche = std::max(versuche, 1);
  std::string grund = "nie versucht";
  std::optional<Gelesen> ersatz;
  for (int versuch = 1; versuch <= versuche; ++versuch) {
    if (versuch > 1 && !faeden::warten(halt, std::chrono::milliseconds(std::max(pause_ms, 0)))) {
      grund = "abgebrochen";
      break;
    }
    int fehler = 0;
    const auto vorher = untersuchen(pfad, fehler);
    std::optional<std::string> bytes;
    std::optional<speicher::Dateistand> nachher;
    // An ordinary read-only open: the game's own writes never fail because of it.
    if (vorher) {
      if (auto gelesen = speicher::lesen_mit_fehler(pfad)) bytes = std::move(*gelesen);
      else fehler = gelesen.error();
    }
    if (bytes) nachher = untersuchen(pfad, fehler);
    // Empty after a failure of any of the three steps: state before, read, or state after. Past
    // this point vorher and bytes are set as well.
    if (!nachher) {
      grund = "OSError " + std::to_string(fehler);
      continue;
    }
    const auto [ok, pruefgrund] = spielstand_pruefen(*bytes);
    if (!ok) {
      grund = pruefgrund;
      continue;
    }
    if (*vorher == *nachher) return {std::move(*bytes), versuch};
    // Keeps its own attempt number, so a fallback from attempt 2 is returned as 2 even when all 5
    // were used.
    if (!ersatz) ersatz = Gelesen{std::move(*bytes), versuch};
    grund = "heil, aber waehrend des Lesens wurde weitergeschrieben";
  }
  if (ersatz) return std::move(*ersatz);
  throw SpielstandUnlesbar(fmt::format("Spielstand nach {} Versuchen unlesbar: {}", versuche, grund));
}

// Held by shared_ptr from the observer and from both thread functions, so it lives until the last
// of them lets go.
struct SpielstandBeobachter::Kern {
  std::optional<fs::path> pfad;
  int entprellung_ms = 400;
  int versuche = 5;
  int pause_ms = 200;

  // Atomic because the threads and callers of einmal_pruefen count here while zaehler reads
  // without a lock.
  std::atomic<std::int64_t> meldungen{0}, gelesen{0}, zerrissen{0}, neu{0}, fehler{0};

  // Guards the next number and both callback lists.
  std::mutex rueckruf_mutex;
  std::uint64_t naechste_nummer = 0;
  std::vector<std::pair<std::uint64_t, Durchgangsrueckruf>> bei_durchgang;
  std::vector<std::pair<std::uint64_t, Fehlerrueckruf>> bei_fehler;

  // Trigger and last notification, shared by listener and reader.
  std::mutex ausloeser_mutex;
  // The _any form is needed for the wait that also ends on a stop token.
  std::condition_variable_any ausloeser_cv;
  bool ausgeloest = false;
  std::atomic<Uhr::rep> letzte_meldung{0};

  // The listener's open watch, so that a stop can cancel its blocking read.
  std::mutex wache_mutex;
  std::shared_ptr<platform::Verzeichniswache> wache;

  // The time is stored before the flag is raised, so a reader woken by the flag already measures
  // its quiet period from this notification.
  void ausloesen() {
    letzte_meldung = Uhr::now().time_since_epoch().count();
    {
      std::lock_guard l(ausloeser_mutex);
      ausgeloest = true;
    }
    ausloeser_cv.notify_all();
  }

  // What a pass threw, as its listeners hear it.
  Stoerung stoerung_von(const std::exception_ptr& fehler) const {
    try {
      std::rethrow_exception(fehler);
    } catch (const SicherungFehlgeschlagen& e) {
      // The balance names the obstacle if it knows one; otherwise a general one stands in, so a
      // listener always gets a key.
      const auto& b = e.bilanz;
      return {e.what(), b.hindernis.value_or(history_archive::Hindernis{"sicherung.unerwartet"}), b.schreibfehler_gemeldet};
    } catch (const SpielstandUnlesbar& e) {
      return {e.what(), {"sicherung.spielstand_unlesbar", {{"datei", pfad ? pfad->string() : ""}}}};
    } catch (...) {
      return {helfer::ausnahme_meldung(fehler), history_archive::hindernis_von(fehler)};
    }
  }

  // Calls the receivers on a copy, outside the lock, so that one may register or remove callbacks
  // from within its call. A receiver removed at that moment can still be called once more.
  void fehler_melden(const Stoerung& meldung) {
    std::vector<Fehlerrueckruf> kopie;
    {
      std::lock_guard l(rueckruf_mutex);
      for (const auto& [n, r] : bei_fehler) kopie.push_back(r);
    }
    for (const auto& r : kopie) {
      try {
        r(meldung);
      } catch (...) {
        // A receiver's failure must not silence the others or stop the watch.
      }
    }
  }

  Json abgleich(bool melden, std::stop_token halt = {}) {
    // Held until the run callbacks have returned, and the mutex is not recursive: a run callback
    // must not start a pass itself, for instance through einmal_pruefen.
    std::lock_guard sperre(g_abgleich);
    if (!pfad) return Json::array();
    // Acts as a gate: an unreadable save throws here, before the archive is touched.
    const Gelesen g = spielstand_lesen(*pfad, versuche, pause_ms, halt);
    ++gelesen;
    // Success on attempt 3 adds 2. A read that fails altogether adds nothing here.
    zerrissen += g.versuch - 1;

    // Must be collected before the sync, or the new runs would already be among the known ones.
    // Runs without an identifier are left out on both sides and so are never reported as new.
    std::unordered_set<std::string> bekannt;
    for (const auto& l : history_archive::archivstand()->laeufe)
      if (!l->id.empty()) bekannt.insert(l->id);
    const auto bilanz = history_archive::sichere(false);
    // A refused or failed write loses nothing yet, but it must not pass unseen.
    if (bilanz.fehler) throw SicherungFehlgeschlagen(bilanz);

    Json neue = Json::array();
    // The sync replaced the snapshot: the runs it added are those of the new one not known before.
    for (const auto& l : history_archive::archivstand()->laeufe)
      if (!l->id.empty() && !bekannt.contains(l->id)) neue.push_back(l->satz);
    neu += static_cast<std::int64_t>(neue.size());
    // Without melden the new runs are still archived, counted and returned; only the callbacks are
    // skipped.
    if (melden) {
      std::vector<Durchgangsrueckruf> kopie;
      {
        std::lock_guard l(rueckruf_mutex);
        for (const auto& [n, r] : bei_durchgang) kopie.push_back(r);
      }
      for (const auto& lauf : neue)
        for (const auto& r : kopie) {
          try {
            r(lauf);
          } catch (...) {
            std::cout << "Rueckruf zum Durchgang scheiterte: " << helfer::ausnahme_text(std::current_exception())
                      << std::endl;
          }
        }
    }
    return neue;
  }

  // The watch was opened by starten (or failed with an error number there).
  static void lauschen(const std::shared_ptr<Kern>& k, const std::stop_token& stopp,
                       const std::shared_ptr<platform::Verzeichniswache>& wache, int oeffnungsfehler) {
    // The thread ends here, but the observer still counts as started because the reader keeps
    // running; einmal_pruefen works without a watch.
    if (!wache) {
      const std::string ordner = k->pfad->parent_path().string();
      k->fehler_melden({fmt::format("Ordner {} nicht beobachtbar: Errno {}", ordner, oeffnungsfehler),
                        {"sicherung.ordner_unbeobachtbar", {{"ordner", ordner}}, oeffnungsfehler},
                        false,
                        true});
      return;
    }
    const std::string name = helfer::klein_ascii(k->pfad->filename().string());
    while (!stopp.stop_requested()) {
      // Blocks until there are changes; stoppen cancels it through k->wache, and a missing result
      // ends the loop.
      auto aenderungen = wache->lesen();
      if (!aenderungen) break;
      // Records the system dropped may have been the save file's.
      bool betrifft = aenderungen->empty();
      // A removal leaves nothing to read and is passed over. Names are compared without regard to
      // ASCII case.
      for (const auto& a : *aenderungen)
        if (a.art != platform::Aenderungsart::entfernt && helfer::klein_ascii(a.name) == name) betrifft = true;
      if (betrifft) {
        ++k->meldungen;
        k->ausloesen();
      }
    }
    std::lock_guard l(k->wache_mutex);
    // Clears only its own watch, since a later start may already have put another in its place.
    if (k->wache == wache) k->wache.reset();
  }

  // Turns any number of notifications into single passes: wait for the trigger, wait for quiet,
  // lower the flag, run the pass.
  static void lesen(const std::shared_ptr<Kern>& k, const std::stop_token& stopp) {
    const auto entprellung = std::chrono::milliseconds(k->entprellung_ms);
    while (!stopp.stop_requested()) {
      {
        std::unique_lock l(k->ausloeser_mutex);
        if (!k->ausloeser_cv.wait(l, stopp, [&] { return k->ausgeloest; })) return;
      }
      // Each notification moves the deadline. With 400 ms, notifications at 0 and 300 put the pass
      // at 700, not at 400.
      for (;;) {
        const auto frist = Uhr::time_point(Uhr::duration(k->letzte_meldung.load())) + entprellung;
        const auto jetzt = Uhr::now();
        if (jetzt >= frist) break;
        // The cast cuts off fractions; the extra millisecond keeps a remainder of 0.4 ms from
        // becoming a wait of 0 and a busy loop.
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(frist - jetzt) + std::chrono::milliseconds(1);
        if (!faeden::warten(stopp, std::min(rest, std::chrono::milliseconds(100)))) return;
      }
      {
        // Lowered before the pass, so that a write during it raises the flag again and gets a pass
        // of its own. Lowered afterwards, that trigger would be lost.
        std::lock_guard l(k->ausloeser_mutex);
        k->ausgeloest = false;
      }
      if (stopp.stop_requested()) return;
      try {
        k->abgleich(true, stopp);
      } catch (...) {
        // A stop during the read makes the pass throw; that is neither counted nor reported as a
        // failure.
        if (stopp.stop_requested()) return;
        ++k->fehler;
        k->fehler_melden(k->stoerung_von(std::current_exception()));
      }
    }
  }
};

SpielstandBeobachter::SpielstandBeobachter() : SpielstandBeobachter(Optionen{}) {}

SpielstandBeobachter::SpielstandBeobachter(Optionen o) : kern_(std::make_shared<Kern>()) {
  kern_->entprellung_ms = o.entprellung_ms;
  kern_->versuche = o.versuche;
  kern_->pause_ms = o.pause_ms;
  kern_->pfad = o.pfad;
  // The configuration overrides the debounce time and the attempts, but not a path given in the
  // options. The pause comes from the options alone.
  if (o.konfig) {
    namespace sk = app_config::schluessel;
    kern_->entprellung_ms = o.konfig->lesen(sk::SPIEL_SAVEWATCH_ENTPRELLUNG_MS);
    kern_->versuche = o.konfig->lesen(sk::SPIEL_SAVEWATCH_VERSUCHE);
    if (!kern_->pfad)
      if (const auto p = o.konfig->lesen(sk::SPIEL_SPIELSTAND_PFAD)) kern_->pfad = fs::path(*p);
  }
  if (!kern_->pfad) kern_->pfad = spielstand_pfad();
}

SpielstandBeobachter::~SpielstandBeobachter() { stoppen(1.0); }

const std::optional<fs::path>& SpielstandBeobachter::pfad() const { return kern_->pfad; }
int SpielstandBeobachter::entprellung_ms() const { return kern_->entprellung_ms; }
int SpielstandBeobachter::versuche() const { return kern_->versuche; }
int SpielstandBeobachter::pause_ms() const { return kern_->pause_ms; }

// Each counter is loaded on its own, so during a pass the values may stem from slightly different
// moments.
Zaehler SpielstandBeobachter::zaehler() const {
  return {kern_->meldungen.load(), kern_->gelesen.load(), kern_->zerrissen.load(), kern_->neu.load(),
          kern_->fehler.load()};
}

namespace {
// Serves both callback lists through a pointer to member. The returned function removes the entry
// by its number, which is not reused, so calling it twice does no harm. It holds the Kern weakly:
// it may outlive the observer and then does nothing.
template <typename Rueckruf>
std::function<void()> eintragen(const std::shared_ptr<SpielstandBeobachter::Kern>& kern,
                                std::vector<std::pair<std::uint64_t, Rueckruf>> SpielstandBeobachter::Kern::*liste,
                                Rueckruf rueckruf) {
  std::lock_guard l(kern->rueckruf_mutex);
  const std::uint64_t nummer = kern->naechste_nummer++;
  ((*kern).*liste).emplace_back(nummer, std::move(rueckruf));
  std::weak_ptr<SpielstandBeobachter::Kern> schwach = kern;
  return [schwach, liste, nummer] {
    if (auto k = schwach.lock()) {
      std::lock_guard l(k->rueckruf_mutex);
      std::erase_if((*k).*liste, [&](const auto& e) { return e.first == nummer; });
    }
  };
}
}  // namespace

std::function<void()> SpielstandBeobachter::beim_neuen_durchgang(Durchgangsrueckruf rueckruf) {
  return eintragen(kern_, &Kern::bei_durchgang, std::move(rueckruf));
}

std::function<void()> SpielstandBeobachter::beim_fehler(Fehlerrueckruf rueckruf) {
  return eintragen(kern_, &Kern::bei_fehler, std::move(rueckruf));
}

// False only when there is no path or no regular file at it. A second call while running changes
// nothing and returns true. A folder that can't be watched does not make the start fail; the
// listener thread reports that.
bool SpielstandBeobachter::starten(bool beim_start_sichern) {
  std::error_code ec;
  if (!kern_->pfad || !fs::is_regular_file(*kern_->pfad, ec)) return false;
  if (lauscher_.laeuft() || leser_.laeuft()) return true;
  // Watching begins before the catch-up, so that no write between the two goes unseen.
  std::shared_ptr<platform::Verzeichniswache> wache;
  int oeffnungsfehler = 0;
  if (auto geoeffnet = platform::Verzeichniswache::oeffnen(kern_->pfad->parent_path())) wache = std::move(*geoeffnet);
  else oeffnungsfehler = geoeffnet.error();
  {
    std::lock_guard l(kern_->wache_mutex);
    kern_->wache = wache;
  }
  if (beim_start_sichern) {
    // Its failure is told like a later pass's: the runs it could not take stay out of the archive.
    try {
      // Quiet towards the run callbacks: runs finished while nobody watched are archived but not
      // announced as new.
      kern_->abgleich(false);
    } catch (...) {
      const Stoerung stoerung = kern_->stoerung_von(std::current_exception());
      std::cout << "Erstabgleich des Archivs scheiterte: " << stoerung.text << std::endl;
      kern_->fehler_melden(stoerung);
    }
  }
  {
    // Clears a trigger left from an earlier run; the new listener has not started, so none of its
    // own can be lost.
    std::lock_guard l(kern_->ausloeser_mutex);
    kern_->ausgeloest = false;
  }
  auto k = kern_;
  lauscher_ = faeden::Faden("quarn-savewatch",
                            [k, wache, oeffnungsfehler](std::stop_token s) { Kern::lauschen(k, s, wache, oeffnungsfehler); });
  leser_ = faeden::Faden("quarn-saveread", [k](std::stop_token s) { Kern::lesen(k, s); });
  return true;
}

// The order matters: both threads are told to stop, then the listener's blocking read is
// cancelled, and only then are they joined. Joining first could use up the whole wait on a
// listener still blocked in its read.
void SpielstandBeobachter::stoppen(double warten_s) {
  lauscher_.anhalten();
  leser_.anhalten();
  {
    std::lock_guard l(kern_->wache_mutex);
    if (kern_->wache) kern_->wache->abbrechen();
  }
  // Given to each of the two joins in full; 0.25 becomes 250 ms and a negative value 0.
  const auto bis = std::chrono::milliseconds(static_cast<std::int64_t>(std::max(warten_s, 0.0) * 1000));
  lauscher_.beitreten(bis);
  leser_.beitreten(bis);
  lauscher_ = faeden::Faden();
  leser_ = faeden::Faden();
}

// Runs on the caller's thread and can't be cancelled. Failures reach the caller as exceptions,
// without the error callbacks or the error counter.
Json SpielstandBeobachter::einmal_pruefen(bool melden) { return kern_->abgleich(melden); }

}  // namespace qv::game_control
