/*
 * Drives a window through scenarios of steps from Tk's event loop and records how each went.
 * starten stores the scenarios and schedules the first step; naechster handles one step per
 * callback and schedules the next, until danach_ is called at the end. A step may wait for a
 * condition, and missing it breaks off its scenario through verpasst. Whatever was not reached is
 * noted with a reason, which ungesehen and urteil look up when the results are judged. Free
 * helpers test window state and list threads still running.
 */
#include "foundation/fensterlauf.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "foundation/app_theme.hpp"
#include "foundation/faeden.hpp"
#include "foundation/sprache.hpp"
#include "tk/tk.hpp"
#include "tk/warten.hpp"

namespace qv::fensterlauf {

using Clock = std::chrono::steady_clock;

// A working copy that could not be made is recorded as a failed check; the constructor does not
// throw, so the object exists in either case.
Fensterlauf::Fensterlauf(pruefrahmen::Pruefung& p, const std::string& vorsilbe, abschirmung::Umfang umfang)
    : p_(p), schirm_(vorsilbe, std::move(umfang)) {
  if (schirm_.fehler()) p_.pruefe(false, "Arbeitskopie der Daten", *schirm_.fehler());
}

bool Fensterlauf::foto(const std::string& name, const std::string& fenster) {
  const bool ok = app_theme::bildschirmfoto(fenster, fotopfad(name));
  if (ok) fotos_.push_back(name);
  return ok;
}

// Returns once the first step is scheduled; the run itself needs the event loop. The notes of an
// earlier run are cleared, while the list of photos is kept.
void Fensterlauf::starten(std::vector<Szenario> szenarien, std::function<void()> danach) {
  szenarien_ = std::move(szenarien);
  ausgelassen_.clear();
  abgebrochen_.clear();
  ungesehen_.clear();
  danach_ = std::move(danach);
  start_ = Clock::now();
  naechster(0, 0);
}

// Every way through the callback schedules one successor or, past the last scenario, calls
// danach_. The callback holds this and takes references into szenarien_, so the object must
// outlive the run and the list must not be replaced while a step is running.
void Fensterlauf::naechster(std::size_t szenario, std::size_t schritt) {
  // Each step from the event loop of its own, so what the step before set off
  // (a redraw, a hand-back of a worker) is taken in before it.
  tk::nach(std::chrono::milliseconds(0), [this, szenario, schritt] {
    if (szenario >= szenarien_.size()) {
      if (danach_) danach_();
      return;
    }
    const Szenario& sz = szenarien_[szenario];
    // A scenario that does not apply is passed over without a note, whereas one with an obstacle
    // is noted with its reason, along with every step in it. Both questions are put at step 0, so
    // a scenario already under way is not dropped by them.
    if (schritt == 0 && sz.gilt && !sz.gilt()) {
      naechster(szenario + 1, 0);
      return;
    }
    if (schritt == 0 && sz.hindernis) {
      if (const auto grund = sz.hindernis()) {
        ausgelassen_[sz.name] = *grund;
        nicht_gesehen(sz.name, *grund);
        for (const auto& s : sz.schritte) nicht_gesehen(s.name, *grund);
        p_.info("(" + sz.name + " ausgelassen: " + *grund + ")");
        naechster(szenario + 1, 0);
        return;
      }
    }
    if (schritt >= sz.schritte.size()) {
      naechster(szenario + 1, 0);
      return;
    }
    const Schritt& s = sz.schritte[schritt];
    // After a missed condition only the steps that put things back.
    if (abgebrochen_.contains(sz.name) && !s.immer) {
      naechster(szenario, schritt + 1);
      return;
    }
    if (s.hindernis) {
      if (const auto grund = s.hindernis()) {
        nicht_gesehen(s.name, *grund);
        p_.info("(" + s.name + " ausgelassen: " + *grund + ")");
        naechster(szenario, schritt + 1);
        return;
      }
    }
    // Waiting and doing are timed apart. With a start at 0 ms, a wait from 100 to 400 and work
    // until 450, the progress line gets 450 since the start, 50 for the step and 300 for the wait.
    const auto warten_ab = Clock::now();
    if (s.bereit) {
      const bool bereit = zweimal_bis(
          [&s] {
            // A condition may ask about a widget that does not exist yet; its exception counts as
            // not ready and the question is put again until the bound runs out.
            try {
              return s.bereit();
            } catch (...) {
              return false;
            }
          },
          frist_);
      if (!bereit) {
        verpasst(sz, schritt);
        naechster(szenario, schritt + 1);
        return;
      }
    } else {
      // Without a condition the pending redraws and layout are carried out, so the step meets a
      // window that is up to date.
      tk::rufen({"update", "idletasks"});
    }
    const auto beginn = Clock::now();
    // A step that throws does not break off the scenario as a missed condition does: abgebrochen_
    // stays untouched and the following steps still run.
    try {
      s.tun();
    } catch (...) {
      // The failed check names the cause once; what the step recorded is judged by no one.
      p_.pruefe(false, "Schritt " + s.name, tk::ausnahme_text(std::current_exception()));
      nicht_gesehen(s.name, "Schritt " + s.name + " gescheitert");
      nicht_gesehen(sz.name, "Schritt " + s.name + " gescheitert");
    }
    const auto ende = Clock::now();
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    p_.fortschritt(s.name, ms(ende - start_), ms(ende - beginn), s.bereit ? ms(beginn - warten_ab) : 0);
    naechster(szenario, schritt + 1);
  });
}

// Notes a missed condition and its consequences, and records one failed check for all of them.
// With steps a, b, c, d where c has immer set, missing b lists b and d as not run; naechster still
// tries c.
void Fensterlauf::verpasst(const Szenario& sz, std::size_t schritt) {
  const Schritt& s = sz.schritte[schritt];
  std::vector<std::string> nicht_gelaufen{s.name};
  for (std::size_t i = schritt + 1; i < sz.schritte.size(); ++i)
    if (!sz.schritte[i].immer) nicht_gelaufen.push_back(sz.schritte[i].name);
  // Read by naechster, which from now on skips this scenario's steps unless they have immer set.
  abgebrochen_[sz.name] = s.name;
  // What the missed step and those it stops would have recorded was never seen.
  const std::string grund = "Schritt " + s.name + " nicht erreicht";
  nicht_gesehen(sz.name, grund);
  for (const auto& name : nicht_gelaufen) nicht_gesehen(name, grund);
  const double sekunden = std::chrono::duration<double>(frist_).count();
  std::string detail =
      fmt::format("nach {:g} s nicht erreicht; nicht gelaufen: {}", sekunden, fmt::join(nicht_gelaufen, ", "));
  // Describes the last state for the reader of the failed check. It may look at the same widgets
  // that are missing, so an exception here becomes part of the text and does not hide the check.
  if (s.gesehen) {
    try {
      detail += "; zuletzt gesehen: " + s.gesehen();
    } catch (...) {
      detail += "; zuletzt gesehen: nicht lesbar (" + tk::ausnahme_text(std::current_exception()) + ")";
    }
  }
  p_.pruefe(false, fmt::format("Schritt {}: {}", s.name, s.worauf.empty() ? "seine Bedingung" : s.worauf), detail);
}

// The names are tried in the order given and the first with a noted reason decides; no value means
// that none of them was noted as unseen.
std::optional<std::string> Fensterlauf::ungesehen(std::initializer_list<std::string_view> namen) const {
  for (const auto name : namen)
    if (const auto it = ungesehen_.find(name); it != ungesehen_.end()) return it->second;
  return std::nullopt;
}

// For a judgement that rests on several steps or scenarios, name them all: one unseen among them
// is enough for its reason to be handed on with the result.
bool Fensterlauf::urteil(std::initializer_list<std::string_view> namen, bool ok, std::string_view text,
                         std::string_view detail) {
  return p_.pruefe_ohne(ungesehen(namen), ok, text, detail);
}

bool zweimal_bis(const std::function<bool()>& bedingung, std::chrono::milliseconds frist) {
  // One fulfilled look can fall into a passing state, so two in a row are asked for, with Tk's
  // events worked off before each. The answers yes, no, yes, yes count 1, 0, 1, 2 and end the wait
  // at the fourth.
  int in_folge = 0;
  return tk::warten_bis(
      [&] {
        tk::abarbeiten();
        in_folge = bedingung() ? in_folge + 1 : 0;
        return in_folge >= 2;
      },
      frist);
}

bool steht(const std::string& fenster, std::optional<std::pair<int, int>> groesse) {
  // The fallback of -1 can match neither the mapped state 1 nor a width above 1, so a window that
  // cannot be asked counts as not standing.
  const auto zahl = [&](const char* was) { return tk::wert_oder({"winfo", was, fenster}, -1); };
  if (zahl("ismapped") != 1) return false;
  // Tk gives 1 x 1 until the window system placed the window.
  if (!groesse) return zahl("width") > 1 && zahl("height") > 1;
  return zahl("width") == groesse->first && zahl("height") == groesse->second;
}

void sprache_wechseln(const std::string& code) {
  sprache::sprache_setzen(code);
  tk::rufen({"update", "idletasks"});
}

// Lists the kernel's view of the process without the calling thread, so it also has threads that
// were not started through Faden. The names are those cut to 15 characters, not the registered
// ones. A thread can end between the listing and the reading of its comm file; its name is then
// empty.
std::vector<Prozessfaden> prozessfaeden() {
  std::vector<Prozessfaden> aus;
  const long selbst = ::syscall(SYS_gettid);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/self/task", ec)) {
    long id = 0;
    try {
      id = std::stol(e.path().filename().string());
    } catch (...) {
      continue;
    }
    if (id == selbst) continue;
    std::string name;
    std::ifstream comm(e.path() / "comm");
    std::getline(comm, name);
    aus.push_back({id, name});
  }
  return aus;
}

// Looks once even with a bound of 0, then every 20 ms until no registered thread with the prefix
// is left or time is up. An empty result means that all ended; otherwise it holds the full names
// at the last look.
std::vector<std::string> uebrige_faeden(std::string_view praefix, std::chrono::milliseconds frist) {
  const auto jetzt = [&] {
    std::vector<std::string> aus;
    for (const auto& n : faeden::lebende())
      if (n.starts_with(praefix)) aus.push_back(n);
    return aus;
  };
  const auto bis = Clock::now() + frist;
  auto aus = jetzt();
  // The empty stop token cannot be triggered, so each pause lasts its full 20 ms. Events are not
  // worked off meanwhile: a thread that waits for the event loop does not end during this wait.
  while (!aus.empty() && Clock::now() < bis) {
    (void)faeden::warten(std::stop_token{}, std::chrono::milliseconds(20));
    aus = jetzt();
  }
  return aus;
}

std::vector<std::string> prozessfaeden_namen() {
  std::vector<std::string> aus;
  for (const auto& f : prozessfaeden()) aus.push_back(f.name);
  return aus;
}

}  // namespace qv::fensterlauf
