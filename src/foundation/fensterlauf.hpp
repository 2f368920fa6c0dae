#pragma once
// The run of a window self-check: the temporary copy of the user's stores, named
// steps that wait for their ready condition, photos into the user's shots/app,
// the language switch and the look for threads left behind. The verdicts and
// their lines belong to the check's frame (pruefrahmen); this driver only runs
// and reports the steps through it.
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/abschirmung.hpp"
#include "foundation/pruefrahmen.hpp"

namespace qv::fensterlauf {

namespace fs = std::filesystem;

// How long a step waits for its ready condition: generous, since a busy machine
// only makes a worker slower; a condition that never holds fails the step.
inline constexpr std::chrono::seconds FRIST{30};

struct Schritt {
  std::string name;
  std::function<void()> tun;
  // Waited for with zweimal_bis before tun; none means "pending events done".
  std::function<bool()> bereit = {};
  // What bereit waits for, in words: the failed step names it.
  std::string worauf = {};
  // The step puts things back (the language, the window) rather than looking at the
  // screen: it runs even after a step before it in its scenario missed its condition.
  bool immer = false;
  // Asked when the step's turn comes: why it can't do what it is for (no run to click);
  // a step with a reason ends without recording, with an information line.
  std::function<std::optional<std::string>()> hindernis = {};
  // What bereit saw, in words, asked when it missed: the failed step's line says it.
  std::function<std::string()> gesehen = {};
};

// A named part of a check's run: its steps run one after the other.
struct Szenario {
  std::string name;
  std::vector<Schritt> schritte;
  // Asked when the scenario's turn comes: why its steps can't do what they are for
  // (no data was read, the archive holds no win), or nothing. A scenario with a
  // reason is left out whole: its ready conditions could only be waited out.
  std::function<std::optional<std::string>()> hindernis = {};
  // Whether the scenario belongs to this run at all (the error state's own steps
  // only after a failed read): one that does not is passed over without a word.
  std::function<bool()> gilt = {};
};

class Fensterlauf {
 public:
  // Moves the process's roots to a temporary copy named "qv-<vorsilbe>-…" holding
  // what `umfang` says; when that fails the frame gets the failed check
  // "Arbeitskopie der Daten".
  Fensterlauf(pruefrahmen::Pruefung& p, const std::string& vorsilbe, abschirmung::Umfang umfang = {});
  Fensterlauf(const Fensterlauf&) = delete;
  Fensterlauf& operator=(const Fensterlauf&) = delete;

  // Whether the copy stands: the caller must not go on without it.
  bool abgeschirmt() const { return !schirm_.fehler(); }
  // The user's data folder as it was before the copy.
  const fs::path& echte_daten() const { return schirm_.echte_daten(); }
  // The user's photo folder: photos belong where the user looks for them.
  const fs::path& fotoordner() const { return schirm_.echte_bilder(); }

  // Photographs the window into the photo folder; true when the file was taken,
  // and then its name is kept in fotos().
  bool foto(const std::string& name, const std::string& fenster = ".");
  const std::vector<std::string>& fotos() const { return fotos_; }
  fs::path fotopfad(const std::string& name) const { return fotoordner() / name; }

  // Schedules the scenarios' steps on the event loop, one after the other: each
  // waits for its ready condition, runs, and prints its progress line through the
  // frame. A step whose condition did not come within the limit does not run: it is
  // the failed check "Schritt <name>: <worauf>", and the rest of its scenario, which
  // would look at the screen it did not reach, does not run either (but for its
  // `immer` steps); the next scenario goes on. A step that throws is the failed check
  // "Schritt <name>", and the run goes on. A scenario whose hindernis gives a reason
  // is left out with an information line. `danach` runs after the last step (it
  // usually ends the loop).
  void starten(std::vector<Szenario> szenarien, std::function<void()> danach = {});
  // The scenarios left out, by name, with their reason: their verdicts could not be
  // judged and count as skipped.
  const std::map<std::string, std::string>& ausgelassen() const { return ausgelassen_; }
  // The scenarios a step of which missed its condition, by name, with that step:
  // what their steps would have recorded was never seen.
  const std::map<std::string, std::string>& abgebrochen() const { return abgebrochen_; }
  // How long a step waits for its condition (FRIST unless a test makes it shorter).
  void frist_setzen(std::chrono::milliseconds frist) { frist_ = frist; }
  // Why what the named steps or scenarios recorded can't be judged: left out with a
  // reason, or a step threw (its failed check named the cause, a scenario counts with
  // each of its steps). Nothing when every one of them ran through.
  std::optional<std::string> ungesehen(std::initializer_list<std::string_view> namen) const;
  // A verdict on what the named steps or scenarios recorded: skipped with ungesehen's
  // reason when there is one, never taken from a screen no step reached.
  bool urteil(std::initializer_list<std::string_view> namen, bool ok, std::string_view text,
              std::string_view detail = {});

 private:
  void naechster(std::size_t szenario, std::size_t schritt);
  void verpasst(const Szenario& sz, std::size_t schritt);
  // Keeps why `name` recorded nothing to judge (the first reason stays).
  void nicht_gesehen(const std::string& name, const std::string& grund) { ungesehen_.try_emplace(name, grund); }

  pruefrahmen::Pruefung& p_;
  abschirmung::Abschirmung schirm_;
  std::vector<std::string> fotos_;
  std::vector<Szenario> szenarien_;
  std::map<std::string, std::string> ausgelassen_, abgebrochen_;
  std::map<std::string, std::string, std::less<>> ungesehen_;
  std::function<void()> danach_;
  std::chrono::steady_clock::time_point start_{};
  std::chrono::milliseconds frist_ = FRIST;
};

// Lets the event loop run until bedingung holds on two turns in a row, frist at
// most: a worker that ended between two looks has its hand-back taken in by the
// second turn, and that may start the next read. Whether it came.
bool zweimal_bis(const std::function<bool()>& bedingung, std::chrono::milliseconds frist = FRIST);

// The window stands as the user sees it: mapped and, when given, at the size it was
// asked for (the window system answers a resize a moment later, later on a busy
// machine). Widget path of a top-level window.
bool steht(const std::string& fenster, std::optional<std::pair<int, int>> groesse = std::nullopt);

// Switches the language and lets the windows relabel before the next step.
void sprache_wechseln(const std::string& code);

// A thread of this process other than the calling one, from /proc/self/task.
struct Prozessfaden {
  long id = 0;
  std::string name;  // as the kernel keeps it: cut at 15 characters
};
std::vector<Prozessfaden> prozessfaeden();

// The registered threads whose name starts with praefix that still run, after
// waiting up to frist for workers that end on their own once their result is
// handed back.
std::vector<std::string> uebrige_faeden(std::string_view praefix,
                                        std::chrono::milliseconds frist = std::chrono::milliseconds(0));
// The kernel's names of the process's other threads (the libraries' pools among
// them, named after the thread that first used them), for the console.
std::vector<std::string> prozessfaeden_namen();

}  // namespace qv::fensterlauf
