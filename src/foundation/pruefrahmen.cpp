/*
 * Tallies the checks of one Pruefung and adds each result to process-wide counters as well. Checks
 * end in pruefe(ok, text, detail) or in a skip, which print by the wording in format_ and record
 * the result; schlusszeile and abschluss then draw the closing sentence and the exit code from it.
 * While a Sammellauf lives, its self-checks also share the set of causes already named, so one
 * damaged file is reported as a failure once.
 */
#include "foundation/pruefrahmen.hpp"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace qv::pruefrahmen {

namespace {

std::atomic<int> g_bestanden{0}, g_fehlgeschlagen{0}, g_uebersprungen{0};
// A count rather than a flag, so that runs may nest.
std::atomic<int> g_sammellaeufe{0};

// The causes named so far in a run of several self-checks, by file.
std::mutex g_ursachen_sperre;
std::set<std::string, std::less<>> g_ursachen;

}  // namespace

bool zeiten_bewerten() {
  const char* wert = std::getenv("QV_ZEITEN_NUR_MELDEN");
  return !wert || !*wert;
}

// Three separate reads: while other threads are counting, the figures need not belong to the same
// moment.
Stand gesamtstand() { return {g_bestanden.load(), g_fehlgeschlagen.load(), g_uebersprungen.load()}; }

Sammellauf::Sammellauf() { ++g_sammellaeufe; }
Sammellauf::~Sammellauf() {
  // Only the last run to end clears the causes; an inner one leaves them to the outer.
  if (--g_sammellaeufe == 0) {
    const std::lock_guard sperre(g_ursachen_sperre);
    g_ursachen.clear();
  }
}
bool im_sammellauf() { return g_sammellaeufe.load() > 0; }

void Pruefung::zeile(std::string_view vor, std::string_view text, std::string_view detail) {
  std::string z(vor);
  z += text;
  if (!detail.empty()) {
    z += format_.detail_vor;
    z += detail;
    z += format_.detail_nach;
  }
  // Flushed line by line: a check that hangs or is killed leaves what it found.
  *aus_ << z << std::endl;
}

bool Pruefung::pruefe(bool ok, std::string_view text, std::string_view detail) {
  // With ok_still a passed check prints nothing but is counted all the same.
  if (!ok || !format_.ok_still)
    zeile(ok ? format_.ok : format_.fehler, text, ok && format_.detail_nur_bei_fehler ? std::string_view{} : detail);
  if (ok) {
    ++bestanden_;
    ++g_bestanden;
  } else {
    fehler_.emplace_back(text);
    ++g_fehlgeschlagen;
  }
  return ok;
}

bool Pruefung::pruefe(std::string_view text, const std::function<bool(std::string& detail)>& probe) {
  std::string detail;
  bool ok = false;
  try {
    ok = probe(detail);
  } catch (const std::exception& e) {
    // ok is still false here, so a probe that throws is a failed check; the exception's text
    // replaces any detail the probe had set.
    detail = std::string("Ausnahme: ") + e.what();
  } catch (...) {
    detail = "Ausnahme unbekannter Art";
  }
  return pruefe(ok, text, detail);
}

void Pruefung::ueberspringe(std::string_view text, std::string_view grund) {
  zeile(format_.sprung, text, grund);
  sprung_.emplace_back(text);
  ++g_uebersprungen;
}

// Prints the caller's line as it stands, without the skip mark; the parameter hides the method of
// the same name.
void Pruefung::ueberspringe_mit_zeile(std::string_view text, std::string_view zeile) {
  *aus_ << zeile << std::endl;
  sprung_.emplace_back(text);
  ++g_uebersprungen;
}

void Pruefung::ueberspringe_alle(const std::vector<std::string>& texte, std::string_view grund, std::string_view kurz) {
  // The full reason stands once, at the first text; the rest carry the short one.
  for (std::size_t i = 0; i < texte.size(); ++i) ueberspringe(texte[i], i == 0 ? grund : kurz);
}

bool Pruefung::pruefe_ueber(std::size_t anzahl, std::string_view leer, bool ok, std::string_view text,
                            std::string_view detail) {
  // A condition over no elements is easily true, so with anzahl 0 the check is skipped instead of
  // passing on nothing.
  return pruefe_ohne(anzahl == 0 ? std::optional<std::string>(leer) : std::nullopt, ok, text, detail);
}

bool Pruefung::pruefe_ohne(const std::optional<std::string>& hindernis, bool ok, std::string_view text,
                           std::string_view detail) {
  if (!hindernis) return pruefe(ok, text, detail);
  ueberspringe(text, *hindernis);
  // False here means "not shown to hold": the check counts as skipped, not failed, and ok is
  // ignored.
  return false;
}

bool Pruefung::nenne(std::string_view text, const Ursache& ursache) {
  // The own set is asked first, then the one shared by the whole run. If two self-checks need the
  // same damaged file, the first gets the failed check; in the second this returns false and adds
  // no failure.
  if (!genannt_.emplace(ursache.datei).second) return false;
  if (im_sammellauf()) {
    const std::lock_guard sperre(g_ursachen_sperre);
    // Looking up and entering are one step under the lock, so two threads cannot both name the
    // file.
    if (!g_ursachen.emplace(ursache.datei).second) return false;
  }
  pruefe(false, text, ursache.grund);
  return true;
}

void Pruefung::ueberspringe(std::string_view text, const Ursache& ursache, std::string_view nenne_als) {
  // Named before the skip, so the cause stands above the first check it prevents.
  nenne(nenne_als, ursache);
  ueberspringe(text, ursache.kurz);
}

bool Pruefung::pruefe_zeit(bool ok, std::string_view text, std::string_view detail) {
  if (zeiten_bewerten()) return pruefe(ok, text, detail);
  zeile(format_.zeit, text, fmt::format("{} (nicht bewertet)", detail));
  // Neither counted nor failed, whatever ok says.
  return true;
}

void Pruefung::info(std::string_view zeile) { *aus_ << std::string(format_.einzug, ' ') << zeile << std::endl; }

void Pruefung::fortschritt(std::string_view name, double seit_start_ms, double dauer_ms, double gewartet_ms) {
  // An empty pattern switches progress lines off.
  if (format_.fortschritt.empty()) return;
  const std::string warten =
      gewartet_ms > 0 ? fmt::format(fmt::runtime(format_.gewartet), fmt::arg("ms", gewartet_ms)) : std::string();
  *aus_ << fmt::format(fmt::runtime(format_.fortschritt), fmt::arg("ein", std::string(format_.einzug, ' ')),
                       fmt::arg("ms", seit_start_ms), fmt::arg("name", name), fmt::arg("dauer", dauer_ms),
                       fmt::arg("warten", warten))
        << std::endl;
}

std::string Pruefung::schlusszeile(std::string_view zusatz) const {
  const int n = fehlgeschlagen();
  const std::string liste = fmt::format("{}", fmt::join(fehler_, format_.trenner));
  // The patterns are data, hence fmt::runtime, and each may use just some of the named values.
  // With 5 passed, 2 failed and 1 skipped, gesamt is 7; the skipped one appears only in the part
  // added below.
  std::string satz = fmt::format(fmt::runtime(n ? format_.gescheitert : format_.bestanden), fmt::arg("n", n),
                                 fmt::arg("bestanden", bestanden_), fmt::arg("gesamt", bestanden_ + n),
                                 fmt::arg("liste", liste), fmt::arg("zusatz", zusatz));
  if (uebersprungen() > 0) satz += fmt::format(fmt::runtime(format_.uebersprungen), fmt::arg("k", uebersprungen()));
  return satz;
}

int Pruefung::abschluss(std::string_view zusatz) const {
  const std::string satz = schlusszeile(zusatz);
  // An empty closing sentence also drops the blank line before it; the exit code does not depend
  // on it.
  if (!satz.empty()) {
    if (format_.leerzeile_vor_schluss) *aus_ << "\n";
    *aus_ << satz << std::endl;
  }
  return fehler_.empty() ? 0 : format_.fehlercode;
}

}  // namespace qv::pruefrahmen
