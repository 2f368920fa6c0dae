#pragma once
// The permanent run archive verlauf.json: the only copy of every run that has left
// the save file. This module is its only writer; it appends runs it doesn't know
// and never rewrites a record once archived.
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/formatierung.hpp"
#include "foundation/json_io.hpp"

namespace qv::history_archive {

namespace fs = std::filesystem;
using Json = json_io::Json;

inline constexpr int VERSION = 1;
inline constexpr int LESE_VERSUCHE = 6;
inline constexpr double LESE_PAUSE_S = 0.04;
// An archive file this large that yields no run is never overwritten.
inline constexpr std::uintmax_t BREMSE_BYTES = 200;

// Why a sync archived nothing, in the window's words: a text of the catalog's family
// "sicherung." with its values, and the system's error number as {grund} when there is one,
// said in the language active when it is shown. The console's lines keep every detail, in German.
struct Hindernis {
  std::string_view schluessel;
  std::vector<std::pair<std::string_view, std::string>> werte{};
  std::optional<int> fehlernummer{};
  std::string text() const;
  bool operator==(const Hindernis&) const = default;
};

// The archive could not be read, or must not be written over: what() is the console's line;
// the file and the bare reason stand apart for the lines that name the file themselves.
class Archivfehler : public std::runtime_error {
 public:
  explicit Archivfehler(const std::string& text, fs::path datei = {}, std::string grund = {}, int fehlernummer = 0)
      : std::runtime_error(text), datei(std::move(datei)), grund(std::move(grund)), fehlernummer(fehlernummer) {}
  fs::path datei;
  std::string grund;  // the reason without the file's name; empty: what() alone
  int fehlernummer;   // the system's error number of a failed read; 0 when none
};

// The archive could not be read although the file itself is not known to be damaged:
// the store is busy, not broken. Nothing may be written after it.
class ArchivGesperrt : public Archivfehler {
 public:
  using Archivfehler::Archivfehler;
};

// The archive is damaged in a way no reader reads and no sync may write over (no UTF-8, a run
// list that is no list, a record in it that is no run): it is left as it is.
class ArchivUnbrauchbar : public Archivfehler {
 public:
  using Archivfehler::Archivfehler;
};

// The window's words for what a sync threw: the archive busy or damaged, else an unexpected error.
Hindernis hindernis_von(const std::exception_ptr& fehler);

struct Sicherungsbilanz {
  int gelesen = 0;
  int neu = 0;
  int bekannt = 0;
  int gesamt = 0;
  std::optional<std::string> fehler;
  int uebersprungen = 0;  // in JSON only when above 0
  // Runs taken back from copies set aside earlier that the archive lacked; in JSON only when above 0.
  int zurueckgeholt = 0;
  // Runs read (from the save or copies set aside) that a failed write left out of the file: the
  // snapshot shows them until a sync writes them; in JSON only when above 0.
  int ungesichert = 0;
  // No save file anywhere (a user without the game): `fehler` says so, yet nothing failed.
  bool ohne_spielstand = false;
  // `fehler` is a write the store report already tells and keeps in view until it is mended.
  bool schreibfehler_gemeldet = false;
  // `fehler` in the window's words, when the window has to tell it (neither no save at all
  // nor a failed write the store report tells).
  std::optional<Hindernis> hindernis;
};
void to_json(Json& j, const Sicherungsbilanz& b);

fs::path archivpfad();
// 16 hex digits over the run's values that no longer change once it is over.
std::string fingerabdruck(const Json& lauf);
// The one rule of every reader for the records of a run list. A record that is no object
// makes the file no list of runs: the read stops (std::runtime_error naming `datei` and the
// record's place, from 1; the file is left as it is), where skipping it would show a damaged
// archive as a smaller sound one. An object whose "_id" (a text, not empty) an earlier record
// held is a copy of that run: counted once (false), and the sync writes it no more. `ids`
// collects the ids seen.
bool eigener_lauf(const Json& satz, std::size_t platz, std::unordered_set<std::string>& ids, const fs::path& datei);

// Strict read, the one verdict on the file for every reader (the sync, the snapshot, the
// summary): a leading byte-order mark is skipped. Missing file: the empty archive.
// Unparsable: moved aside, empty archive. Throws ArchivGesperrt when every read attempt
// failed, std::runtime_error for bytes that are no UTF-8, a run list that is no list or a
// record in it that is no run (the file is left as it is in each case). A run repeated with
// its "_id" is read once.
Json lade_archiv();
// Atomic replace with a uniquely named temporary file, under the archive's lock; throws
// std::runtime_error.
void speichere_archiv(const Json& archiv);

// Merges the first save file's runs into the archive, and the runs of every copy set aside
// earlier ("verlauf.defekt-*.json") that the archive lacks, by fingerprint: no run ever lives
// only in a side file. Syncs run one at a time, across processes too (the archive's lock);
// one that can't take it within speicher::SPERRE_FRIST says so in `fehler` and writes nothing.
Sicherungsbilanz sichere(bool verbose = true);
// "<gelesen> im Spielstand, <neu> neu gesichert, ..." (with the skipped note when any).
std::string zusammenfassung(const Sicherungsbilanz& b);

// One entry (a record) of a run's tower.
struct Turmplatz {
  std::optional<int> platz;  // the slot number; nothing when it is no whole number
  std::string name;          // "name", else "objekt"; empty when neither is a text
  std::string slug;          // empty when it is no text
  Json schaden, abklingzeit, krit;  // as stored; null when absent
};

// One archived run: the fields the program reads and shows, typed once when the archive is
// read, beside the record as it stands in the file (for writing back, for export and for
// keys read nowhere).
struct Archivlauf {
  Json satz;
  std::string id;  // "_id"; empty when none
  std::string datum;  // "datum" as text; empty when none
  std::string ergebnis;  // the stored result word; empty when it is no text
  std::vector<std::string> turm_slugs;  // the tower's non-empty slugs in tower order
  std::string gesichert;  // "_gesichert", when the run was archived, as text; empty when none
  std::vector<std::string> begegnungen;  // the encounter choices' non-empty sprite names in order
  // "datum" read as a date (and time) as the views show it; nothing when it reads as none.
  std::optional<app_theme::Datumzeit> zeitpunkt;
  // The figures as stored: the number, nothing when missing or no number.
  std::optional<double> trophaeen, leben, stufe, max_lp, gold, einkommen, glueck, bonbons;
  // The account's rating and rank at archiving time: the number, nothing when missing or null.
  std::optional<double> wertung, rang;

  static Archivlauf aus(Json satz);

  // Whether "_id" is a text (an empty one too): only such a run can be picked again by its id.
  bool hat_id() const { return id_text_; }
  // The stored date text, which orders runs by date; empty when the date is no text.
  const std::string& datum_text() const;
  // The calendar day the period filters go by: the date's first ten characters as
  // YYYY-MM-DD; nothing when they are no such day.
  std::optional<std::chrono::year_month_day> kalendertag() const { return kalendertag_; }

  // Build groups and the item tally go by the stored word alone: "sieg" wins,
  // "niederlage" loses, and every other value is neither.
  bool sieg_streng() const { return ergebnis == "sieg"; }
  bool niederlage_streng() const { return ergebnis == "niederlage"; }
  // Figures and tables read every spelling of a result (true, 1, "Victory", " win ", ...).
  bool sieg_nachsichtig() const { return ausgang_ == app_theme::Ausgang::sieg; }
  bool niederlage_nachsichtig() const { return ausgang_ == app_theme::Ausgang::niederlage; }
  // The result as shown (sign, word, colour), by the same lenient reading.
  app_theme::Ausgang ausgang() const { return ausgang_; }
  // Whether the run names a result at all: a stored word (any, even an unknown one) or a
  // result in another spelling (true, 1).
  bool mit_ergebnis() const { return !ergebnis.empty() || ausgang_ != app_theme::Ausgang::unbekannt; }
  // The day reached; a day beyond any whole number of days counts as missing.
  std::optional<double> ganzer_tag() const { return tag_; }
  // The result as a text: the stored text, or "sieg"/"niederlage" for a result stored in
  // another spelling (true, 1); empty when the run has no result.
  std::string ergebnis_anzeige() const;
  // The tower's cells as stored, for the views that show them whole (an empty list when none).
  const Json& turmfelder() const;
  // The slot upgrades as stored (an empty mapping when they are none).
  const Json& platz_verbesserungen() const;
  // The encounters as stored, for the views that show them whole (an empty list when none).
  const Json& begegnungsliste() const;
  // The tower's entries that are records, in stored order; read from the record on each
  // call, since only the one run shown needs them (ten thousand typed towers would double the
  // memory the archive takes).
  std::vector<Turmplatz> turmplaetze() const;

 private:
  app_theme::Ausgang ausgang_ = app_theme::Ausgang::unbekannt;  // by the lenient reading
  std::optional<double> tag_;
  std::optional<std::chrono::year_month_day> kalendertag_;
  bool id_text_ = false;
  bool datum_text_ = false;
};

// A stored figure that must be a whole number (a day, trophies, lives): its value, or
// nothing when it is no number or lies beyond any whole number.
std::optional<double> ganze_zahl(const Json& wert);
// The same rule for a figure already read as a number.
std::optional<double> ganze_zahl(std::optional<double> wert);
// A date's first ten characters as YYYY-MM-DD; nothing when they are no such day.
std::optional<std::chrono::year_month_day> iso_tag(std::string_view text);

// The archive as it stood when it was last read or synced. Never changed: a sync makes a
// new one, and whoever still holds the old one keeps drawing from it.
struct Archivstand {
  // Newest first, as the file keeps them; shared with the snapshots before and after a sync.
  std::vector<std::shared_ptr<const Archivlauf>> laeufe;
  Json erste_sicherung;  // the archive's first sync as its file holds it; null when none
  Json letzte_sicherung;  // its last sync, likewise
  // The warning when the read that made this snapshot found the file damaged and set it
  // aside (the snapshot is then empty); empty otherwise. The next read finds no file, but
  // in a self-check's copy, where the damaged file stays as the user's stays.
  std::string beiseitegelegt;
};
using Stand = std::shared_ptr<const Archivstand>;
// The records of a snapshot in its order, for whoever takes a span of runs.
inline std::vector<const Archivlauf*> laeufe_von(const Archivstand& stand) {
  std::vector<const Archivlauf*> aus;
  aus.reserve(stand.laeufe.size());
  for (const auto& l : stand.laeufe) aus.push_back(l.get());
  return aus;
}

// The order every reader shows runs in, newest first: by date, then by archiving time, both as
// text and descending (the sync's own order); equal runs keep their order.
bool neuer(const Archivlauf& a, const Archivlauf& b);
std::vector<const Archivlauf*> neueste_zuerst(const Archivstand& stand);

// Runs that are no archived records (an opponent's proven win, a made-up run) read
// through the archive's record, so that its rules apply to them too.
class Laufliste {
 public:
  explicit Laufliste(const Json& runs) {
    if (!runs.is_array()) return;
    laeufe_.reserve(runs.size());
    for (const auto& run : runs) laeufe_.push_back(Archivlauf::aus(run));
    zeiger_.reserve(laeufe_.size());
    for (const auto& l : laeufe_) zeiger_.push_back(&l);
  }
  Laufliste(const Laufliste&) = delete;
  Laufliste& operator=(const Laufliste&) = delete;

  std::span<const Archivlauf* const> runs() const { return zeiger_; }

 private:
  std::vector<Archivlauf> laeufe_;
  std::vector<const Archivlauf*> zeiger_;
};

// The current snapshot, shared. Read from the file only the first time and when the file
// was replaced by anyone but this process's sync (a stat, no read, tells); safe from any
// thread. Throws ArchivGesperrt and std::runtime_error as lade_archiv does.
Stand archivstand();
// A snapshot read afresh as the file stands, for a self-check: where archivstand() would
// set a damaged file aside, this one leaves it and throws std::runtime_error with the reason.
Stand archivstand_unveraendert();
// How often this process has read the archive file, counting every attempt: switching views
// must leave it as it is.
std::int64_t lesevorgaenge();
// The runs of a snapshot as one JSON list (copies), for the writers and the console.
Json als_liste(const Archivstand& stand);

// The runs a caller gave, else those of a snapshot fetched for it (the current one unless
// `holen` says otherwise), kept alive as long as this lives.
class Laufwahl {
 public:
  using Laeufe = std::span<const Archivlauf* const>;
  explicit Laufwahl(std::optional<Laeufe> gegeben, const std::function<Stand()>& holen = archivstand) {
    if (gegeben) {
      runs_ = *gegeben;
      return;
    }
    stand_ = holen();
    zeiger_ = laeufe_von(*stand_);
    runs_ = zeiger_;
  }
  Laufwahl(const Laufwahl&) = delete;
  Laufwahl& operator=(const Laufwahl&) = delete;

  Laeufe runs() const { return runs_; }

 private:
  Stand stand_;
  std::vector<const Archivlauf*> zeiger_;
  Laeufe runs_;
};

// The advice counter: runs during which the overlay showed rated rows.
void beratung_zaehlen(std::int64_t n = 1);
std::int64_t beratung_stand();
void beratung_zuruecksetzen();

// Developer watch of the save file; runs until Ctrl+C.
void beobachten(double intervall_s = 20.0);
// Summary of the archive on the console.
void bilanz_zeigen();

}  // namespace qv::history_archive
