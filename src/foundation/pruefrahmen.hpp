#pragma once
// The one frame of every self-check: a check holds (OK), fails (FEHLER) or could
// not run (SPRUNG); the frame counts, prints the check's line, the closing line and
// gives the exit code. What the lines look like is data: each self-check prints
// the lines its own console protocol gives, so a check names its Format and never
// writes a verdict itself.
//
// A check that could not run is never counted as passed: when any was skipped the
// closing sentence is followed by their number, whatever the format says about
// success. Every verdict also goes into a process-wide tally (gesamtstand), so a
// run of several self-checks in one process can say how many were skipped.
#include <functional>
#include <cstddef>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qv::pruefrahmen {

// Whether time limits are judged. Under the test suite (environment variable
// QV_ZEITEN_NUR_MELDEN set and not empty) a machine busy with other tests says
// nothing about the program, so time figures are printed but never fail a check;
// a developer running a self-check by hand gets the limits.
bool zeiten_bewerten();

// The lines of one console protocol. The sentences are fmt format strings with
// named fields:
//   bestanden, gescheitert: {n} failed, {bestanden} passed, {gesamt} judged
//                           (passed + failed), {liste} the failed texts joined
//                           by `trenner`, {zusatz} what the check adds to its
//                           closing line (abschluss)
//   uebersprungen:          {k} skipped
//   fortschritt:            {ein} the indent, {ms} since the start, {name}, {dauer} of the step,
//                           {warten} the `gewartet` text or empty; empty for a protocol
//                           without progress lines
//   gewartet:               {ms} waited for the step's ready condition
//
// The defaults are the lines most protocols share; each protocol states only what
// it does differently.
struct Format {
  std::string_view ok = "  OK    ";        // verdict prefix of a check that holds
  std::string_view fehler = "  FEHL  ";    // ... of one that does not
  std::string_view sprung = "  SPRUNG  ";  // ... of one that could not run
  std::string_view zeit = "  ZEIT  ";      // ... of a time figure that is printed, not judged
  std::string_view detail_vor = ": ";      // between the text and a detail
  std::string_view detail_nach = "";       // after a detail
  bool detail_nur_bei_fehler = false;      // a passing check prints its text alone
  int einzug = 2;                          // blanks before an information line
  std::string_view fortschritt = "{ein}{name} ({dauer:.0f} ms{warten})";
  std::string_view gewartet = " +{ms:.0f} ms";
  bool leerzeile_vor_schluss = false;  // a blank line before the closing sentence
  std::string_view bestanden = "";
  std::string_view gescheitert = "";
  std::string_view trenner = "; ";
  std::string_view uebersprungen = " ({k} uebersprungen)";  // follows the closing sentence when any was skipped
  int fehlercode = 1;                                       // exit code when any check failed
  bool ok_still = false;  // a check that holds prints no line (it is counted)
};

// Statistics view: "  OK      " / "  FEHLER  " (10 wide), "  -> " detail, a
// step's progress line "    [name        dauer ms]", "{n} FEHLER." or "Alle
// Prüfungen bestanden.".
inline constexpr Format STATISTIK{
    .ok = "  OK      ", .fehler = "  FEHLER  ", .zeit = "  ZEIT    ", .detail_vor = "  -> ", .einzug = 10,
    .fortschritt = "    [{name:<26} {dauer:>5.0f} ms]{warten}", .leerzeile_vor_schluss = true,
    .bestanden = "Alle Prüfungen bestanden.", .gescheitert = "{n} FEHLER.", .uebersprungen = " ({k} übersprungen)",
};

// Builds view: as the statistics view's verdicts with "   -> " before a detail,
// information lines indented by 10, the step's progress line, "{n} FEHLER: " and
// the failed texts joined by "; ", or "Alle Pruefungen bestanden.".
inline constexpr Format BUILDS_ANSICHT{
    .ok = "  OK      ", .fehler = "  FEHLER  ", .zeit = "  ZEIT    ", .detail_vor = "   -> ", .einzug = 10,
    .fortschritt = "{ein}[{ms:>6.0f} ms] {name:<22} ({dauer:>5.0f} ms{warten})", .leerzeile_vor_schluss = true,
    .bestanden = "Alle Pruefungen bestanden.", .gescheitert = "{n} FEHLER: {liste}",
};

// Build identity: "  OK    " / "  FEHLER " and, for a failure with a value,
// "  -> " and the value; "{n} FEHLER: a; b" or "Alle Pruefungen bestanden.".
inline constexpr Format BUILD_IDENTITAET{
    .fehler = "  FEHLER ", .sprung = "  SPRUNG ", .zeit = "  ZEIT   ", .detail_vor = "  -> ",
    .detail_nur_bei_fehler = true, .einzug = 8, .bestanden = "Alle Pruefungen bestanden.",
    .gescheitert = "{n} FEHLER: {liste}",
};

// Own builds: the build identity's lines; the failed texts one per line.
inline constexpr Format EIGENE_BUILDS{
    .fehler = "  FEHLER ", .sprung = "  SPRUNG ", .zeit = "  ZEIT   ", .detail_vor = "  -> ",
    .detail_nur_bei_fehler = true, .einzug = 8, .bestanden = "eigene_builds: alle Pruefungen bestanden.",
    .gescheitert = "{n} FEHLER:\n  {liste}", .trenner = "\n  ",
};

// Main window: "  OK  " / "  FEHL  ", "  – " before information,
// "{bestanden} von {gesamt} Prüfungen bestanden.".
inline constexpr Format HAUPTFENSTER{
    .detail_vor = "  \u2013 ", .einzug = 4, .bestanden = "{bestanden} von {gesamt} Prüfungen bestanden.",
    .gescheitert = "{bestanden} von {gesamt} Prüfungen bestanden.", .uebersprungen = " ({k} übersprungen)",
};

// Start view and settings view: "ok" / "FEHLER", " -> " before the value,
// "Selbstpruefung BESTANDEN" or "Selbstpruefung mit {n} Fehlern".
inline constexpr Format UEBERSICHT{
    .ok = "ok      ", .fehler = "FEHLER  ", .sprung = "SPRUNG  ", .zeit = "ZEIT    ", .detail_vor = " -> ",
    .einzug = 8, .bestanden = "Selbstpruefung BESTANDEN", .gescheitert = "Selbstpruefung mit {n} Fehlern",
};
inline constexpr Format EINSTELLUNGEN{
    .ok = "  ok     ", .fehler = "  FEHLER ", .sprung = "  SPRUNG ", .zeit = "  ZEIT   ", .einzug = 9,
    .bestanden = "Selbstpruefung BESTANDEN", .gescheitert = "Selbstpruefung mit {n} Fehlern",
};

// Videzar view: "  [ok ] name" / "  [FEHL] name" and "  (detail)";
// "BESTANDEN – alle Prüfungen ok." or "FEHLGESCHLAGEN: <n> Prüfung(en): a, b".
inline constexpr Format VIDEZAR_ANSICHT{
    .ok = "  [ok ] ", .fehler = "  [FEHL] ", .sprung = "  [SPRUNG] ", .zeit = "  [ZEIT] ", .detail_vor = "  (",
    .detail_nach = ")", .einzug = 6, .bestanden = "BESTANDEN \u2013 alle Prüfungen ok.",
    .gescheitert = "FEHLGESCHLAGEN: {n} Prüfung(en): {liste}", .trenner = ", ", .uebersprungen = " ({k} übersprungen)",
};

// The module checks of the developer command line: "  OK    text: value",
// "Ergebnis: {bestanden} bestanden, {n} fehlgeschlagen".
inline constexpr Format MODUL{
    .einzug = 4, .bestanden = "Ergebnis: {bestanden} bestanden, {n} fehlgeschlagen",
    .gescheitert = "Ergebnis: {bestanden} bestanden, {n} fehlgeschlagen", .uebersprungen = " ({k} übersprungen)",
};

// The module checks whose console protocol has lines of its own.
// Storage locations and seeding: "OK    text" / "FEHL  text (reason)",
// "pfade: alles in Ordnung." or "{n} FEHLER:" and one line per failed text.
inline constexpr Format PFADE{
    .ok = "OK    ", .fehler = "FEHL  ", .sprung = "SPRUNG  ", .zeit = "ZEIT  ", .detail_vor = " (", .detail_nach = ")",
    .einzug = 6, .bestanden = "pfade: alles in Ordnung.", .gescheitert = "{n} FEHLER:\n{liste}", .trenner = "\n",
};
// Text catalog: "  ok    name  -> detail" / "  FEHL  name  -> detail", closing
// "Selbstpruefung BESTANDEN  ({zusatz})" or "Selbstpruefung mit {n} Fehlern  ({zusatz})"
// with the catalog's key count as {zusatz}.
inline constexpr Format SPRACHE{
    .ok = "  ok    ", .detail_vor = "  -> ", .bestanden = "Selbstpruefung BESTANDEN  ({zusatz})",
    .gescheitert = "Selbstpruefung mit {n} Fehlern  ({zusatz})",
};
// Theme: "  ok      text" / "  FEHLER  text", "Selbstpruefung BESTANDEN" or
// "Selbstpruefung mit {n} Fehlern"; the showcase's steps print no progress lines.
inline constexpr Format APP_THEME{
    .ok = "  ok      ", .fehler = "  FEHLER  ", .zeit = "  ZEIT    ", .fortschritt = "",
    .bestanden = "Selbstpruefung BESTANDEN", .gescheitert = "Selbstpruefung mit {n} Fehlern",
};
// Run data model: only a failure has a line, "  FEHLER: text"; "  Fehler: {n}".
inline constexpr Format RUN_SCHEMA{
    .ok = "  ok: ", .fehler = "  FEHLER: ", .sprung = "  SPRUNG: ", .zeit = "  ZEIT: ", .bestanden = "  Fehler: {n}",
    .gescheitert = "  Fehler: {n}", .ok_still = true,
};
// Compendium tool: only a failure has a line, "FEHLER: text"; "Selbstpruefung
// bestanden." or "Selbstpruefung FEHLGESCHLAGEN.".
inline constexpr Format CODEX{
    .ok = "ok: ", .fehler = "FEHLER: ", .sprung = "SPRUNG: ", .zeit = "ZEIT: ", .einzug = 0,
    .bestanden = "Selbstpruefung bestanden.", .gescheitert = "Selbstpruefung FEHLGESCHLAGEN.", .ok_still = true,
};
// Overlay window: "  OK    name  -> detail" / "  FEHL  ...", then
// "{bestanden}/{gesamt} Pruefungen bestanden." and how the window ended; its
// steps print no progress lines.
inline constexpr Format VIDEZAR_FENSTER{
    .detail_vor = "  -> ", .fortschritt = "",
    .bestanden = "{bestanden}/{gesamt} Pruefungen bestanden.\nSelbstpruefung beendet - Fenster sauber geschlossen.",
    .gescheitert = "{bestanden}/{gesamt} Pruefungen bestanden.\nSelbstpruefung MIT FEHLERN beendet.",
};
// Glyph reader: "  ok      spot  values" / "  FEHLER  ...", closing "FEHLER: " and the
// failed texts; a wrong reading ends with 2. (A picture it cannot read is its one line
// "FEHLER: {path} nicht lesbar" and 1, before any check.)
inline constexpr Format GLYPHEN{
    .ok = "  ok      ", .fehler = "  FEHLER  ", .zeit = "  ZEIT    ", .detail_vor = "  ",
    .bestanden = "Alle {gesamt} Pruefungen bestanden.", .gescheitert = "FEHLER: {liste}", .fehlercode = 2,
};

// The developer self-test over every module without a window: one line per
// module, "Alle {gesamt} Selbstpruefungen bestanden." or "{bestanden} von {gesamt}
// Selbstpruefungen bestanden, nicht: a, b", and the checks the modules skipped.
inline constexpr Format SELBSTTEST{
    .einzug = 4, .leerzeile_vor_schluss = true, .bestanden = "Alle {gesamt} Selbstpruefungen bestanden.",
    .gescheitert = "{bestanden} von {gesamt} Selbstpruefungen bestanden, nicht: {liste}", .trenner = ", ",
    .uebersprungen = " ({k} Pruefungen uebersprungen)",
};

// Capture log: "  OK      " / "  FEHLER  ", " -> " and the measured value,
// "Selbstpruefung BESTANDEN" or "{n} FEHLER: " and the failed names joined by "; ".
inline constexpr Format MITSCHNITT{
    .ok = "  OK      ", .fehler = "  FEHLER  ", .zeit = "  ZEIT    ", .detail_vor = " -> ", .einzug = 10,
    .bestanden = "Selbstpruefung BESTANDEN", .gescheitert = "{n} FEHLER: {liste}",
};

// Settings store: "  ok   " / "  FEHLER  ", the name padded to 46 by the check, a
// blank and the value found; "Selbstpruefung BESTANDEN" or "Selbstpruefung mit {n}
// Fehlern", which the check sets between two banners.
inline constexpr Format EINSTELLUNGSSPEICHER{
    .ok = "  ok   ", .fehler = "  FEHLER  ", .zeit = "  ZEIT    ", .detail_vor = " ",
    .bestanden = "Selbstpruefung BESTANDEN", .gescheitert = "Selbstpruefung mit {n} Fehlern",
};

// A store or picture that many checks need and that can't be used (an item list that
// is damaged or empty, a reference picture that can't be read).
struct Ursache {
  std::string datei;  // names it: its line is printed once per process
  std::string grund;  // the whole reason, naming the file ("items.json nicht lesbar: <path> ...")
  std::string kurz;   // a few words for the checks that need it ("Gegenstandsliste nicht lesbar")
};

// The verdicts of all frames of this process since it started.
struct Stand {
  int bestanden = 0;
  int fehlgeschlagen = 0;
  int uebersprungen = 0;
};
Stand gesamtstand();

// While one lives, the self-checks run as parts of one run of several in this
// process (quarn-dev selftest): a check that misses a picture it cannot do without
// could not run and skips, where run on its own it ends with its own line and code; a
// cause (Ursache) is named once in the whole run.
class Sammellauf {
 public:
  Sammellauf();
  ~Sammellauf();
  Sammellauf(const Sammellauf&) = delete;
  Sammellauf& operator=(const Sammellauf&) = delete;
};
bool im_sammellauf();

class Pruefung {
 public:
  explicit Pruefung(const Format& format = MODUL, std::ostream& aus = std::cout) : format_(format), aus_(&aus) {}
  Pruefung(const Pruefung&) = delete;
  Pruefung& operator=(const Pruefung&) = delete;

  // One verdict line; a false `ok` counts a failure and keeps `text` for the
  // closing line. Returns ok, so a check can go on only when it held.
  bool pruefe(bool ok, std::string_view text, std::string_view detail = {});
  // A check computed by `probe`, which may set the detail: a probe that throws
  // has not shown anything and fails, with the exception as its detail.
  bool pruefe(std::string_view text, const std::function<bool(std::string& detail)>& probe);
  // A check that could not run (no archive, no picture, no game): its line with
  // the reason, counted apart, never as passed.
  void ueberspringe(std::string_view text, std::string_view grund);
  // A check that could not run whose protocol gives a line of its own for it ("  echtes
  // Archiv nicht lesbar (<error>) - uebersprungen"): that line as it stands, counted as skipped.
  void ueberspringe_mit_zeile(std::string_view text, std::string_view zeile);
  // Checks that all need one thing that could not be had (a picture that can't be read):
  // each skipped, the cause in full on the first line, `kurz` on the others.
  void ueberspringe_alle(const std::vector<std::string>& texte, std::string_view grund, std::string_view kurz);
  // A check over a set (the archive's runs, the collected heads): over an empty one it saw
  // nothing and is skipped with `leer`, why there was nothing, never passed.
  bool pruefe_ueber(std::size_t anzahl, std::string_view leer, bool ok, std::string_view text,
                    std::string_view detail = {});
  // A check that can only be judged without `hindernis` (a step left out, a store that
  // can't be read): skipped with it when there is one, else judged.
  bool pruefe_ohne(const std::optional<std::string>& hindernis, bool ok, std::string_view text,
                   std::string_view detail = {});
  // One cause, one line: the failed check `text` with the cause's whole reason, the first
  // time this frame meets it, and in a run of several self-checks the first time the run
  // does; later, nothing. True when it printed.
  bool nenne(std::string_view text, const Ursache& ursache);
  // A check that needs what `ursache` names: skipped with its short reason, after the
  // cause was named (by `nenne_als`, when it was not yet).
  void ueberspringe(std::string_view text, const Ursache& ursache, std::string_view nenne_als);
  // A time figure against its limit: judged like pruefe() when zeiten_bewerten(),
  // else printed with the ZEIT prefix and " (nicht bewertet)" and not counted.
  bool pruefe_zeit(bool ok, std::string_view text, std::string_view detail);
  // A line of measured values: indented as the format says.
  void info(std::string_view zeile);
  // A step's progress line, printed at once (none when the format has none).
  // `gewartet_ms` > 0 when the step waited for its ready condition.
  void fortschritt(std::string_view name, double seit_start_ms, double dauer_ms, double gewartet_ms = 0);

  // A run of several self-checks: the checks its parts skipped count as skipped
  // here too (without a line of their own: each part printed its SPRUNG lines).
  void sprung_mitzaehlen(int anzahl) { sprung_teile_ += anzahl; }

  int bestanden() const { return bestanden_; }
  int fehlgeschlagen() const { return static_cast<int>(fehler_.size()); }
  int uebersprungen() const { return static_cast<int>(sprung_.size()) + sprung_teile_; }
  const std::vector<std::string>& fehler() const { return fehler_; }
  const std::vector<std::string>& sprung_texte() const { return sprung_; }
  const Format& format() const { return format_; }
  std::ostream& aus() const { return *aus_; }

  // The closing sentence with the skipped count, without the blank line;
  // `zusatz` fills the sentence's {zusatz}.
  std::string schlusszeile(std::string_view zusatz = {}) const;
  // Prints the closing line (after a blank line when the format has one) and
  // returns the exit code: the format's `fehlercode` when any check failed, else 0.
  // A format whose sentence is empty ends on its last verdict line.
  int abschluss(std::string_view zusatz = {}) const;

 private:
  void zeile(std::string_view vor, std::string_view text, std::string_view detail);
  Format format_;
  std::ostream* aus_;
  int bestanden_ = 0;
  int sprung_teile_ = 0;
  std::vector<std::string> fehler_, sprung_;
  std::set<std::string, std::less<>> genannt_;
};

}  // namespace qv::pruefrahmen
