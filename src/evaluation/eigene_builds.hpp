#pragma once
// The user's own build templates in eigene_builds.json: field-equal to the meta
// builds plus their origin, so that the rating engine treats both alike.
//
// Reading is tolerant for display (an empty store and the reason) and strict
// before every write (a busy file raises DateiGesperrt). A store that reads as
// empty although the file is large is never written over.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/formatierung.hpp"
#include "foundation/json_io.hpp"
#include "game/history_archive.hpp"

namespace qv::build_identity {
class BuildIdentity;
}

namespace qv::eigene_builds {

namespace fs = std::filesystem;
using Json = json_io::Json;

inline constexpr int VERSION = 1;
inline constexpr const char* DATEINAME = "eigene_builds.json";
inline constexpr const char* SLUG_VORSILBE = "eigen-";
inline constexpr const char* HERKUNFT = "eigen";
inline constexpr double KERN_SCHWELLE = 0.6;
inline constexpr int KERN_MIN_DURCHGAENGE = 2;
inline constexpr int AUTOMATIK_AB_SIEGEN = 2;
inline constexpr const char* AUTOMATISCH = "automatisch";
inline constexpr const char* VERZICHT = "automatik_verzicht";
inline constexpr int LESE_VERSUCHE = 6;
inline constexpr double LESE_PAUSE_S = 0.04;
// A file larger than this that yields no build is taken for a misread, not for an empty store.
inline constexpr std::uintmax_t NETZ_AB_BYTES = 200;

// The store is busy or must not be written; never a sign that it is damaged.
class DateiGesperrt : public fs::filesystem_error {
 public:
  explicit DateiGesperrt(std::string text);
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// ---------------------------------------------------------------- the record as its readers take it

// One own build as the views read it: every field by one rule, whatever the file holds.
struct EigenerBuild {
  std::string slug, name;
  std::vector<std::string> items, kern, flex;  // the slugs of items, core and flex (metabuilds::slugs)
  bool kern_belegt = false;
  double kern_schwelle = 0;  // 0 where none is stored
  // The template's source counts: 0 where none is stored, nothing for a value no count can be
  // (-1, 2.5, a text).
  std::optional<int> quelle_anzahl = 0, quelle_siege = 0, quelle_gegner = 0;
  std::optional<app_theme::Datumzeit> quelle_datum_von, quelle_datum_bis, erstellt;
  bool automatisch = false;  // made by the automatic upkeep
  std::string notiz;         // the user's note (notiz_des_nutzers)
  Json roh;                  // the record as read
};
EigenerBuild eigener_build(const Json& satz);

// ---------------------------------------------------------------- the store

// The store's path: basis (or the writable data folder, looked up at each call) / eigene_builds.json.
fs::path pfad(const std::optional<fs::path>& basis = std::nullopt);

// The whole store (at least `version` and `builds`; every other field kept).
// Tolerant: every failure gives the empty store and the reason in letzter_fehler().
// Strict: a read that keeps failing, or a damaged file that can't be moved aside, raises DateiGesperrt.
// In both modes invalid UTF-8 and a build whose core/flex can't be completed raise std::runtime_error.
Json lade(bool streng = false, const std::optional<fs::path>& basis = std::nullopt);

// Writes the store whole (atomic replace from a uniquely named temporary file, retried);
// every failure passes to the caller as std::runtime_error. The caller's mapping is not changed.
void speichere(const Json& daten, const std::optional<fs::path>& basis = std::nullopt);

// One read-change-write under the process-wide writer lock, so that two writers of
// this process never lose each other's change: strict read, the safety net (unless
// `netz` is off), the change, one write. The change returns false to write nothing.
// Returns whether it wrote.
bool bearbeiten(const std::function<bool(Json& daten)>& aenderung, bool netz = true,
                const std::optional<fs::path>& basis = std::nullopt);

// Every write of the store (speichere, bearbeiten that wrote, and so every change made
// by the functions below) is told to each listener afterwards, outside the store's locks,
// in the thread that wrote, with the data folder written to. Whoever shows own builds
// re-reads them then instead of waiting for a reload of everything. The returned
// function ends the subscription; after it returns, no call of that listener starts.
using Aenderungshoerer = std::function<void(const fs::path& datenordner)>;
std::function<void()> beim_aendern(Aenderungshoerer hoerer);

// Own builds, newest first, completed; never fails (a failure gives an empty list and the reason).
std::vector<EigenerBuild> alle(const std::optional<fs::path>& basis = std::nullopt);

// alle() together with the reason of exactly this read, untouched by other threads' reads.
struct Bestand {
  std::vector<EigenerBuild> builds;
  std::optional<std::string> fehler;
};
Bestand alle_mit_grund(const std::optional<fs::path>& basis = std::nullopt);

// One own build by slug (exact, trimmed key) or, failing that, by display name (any case).
std::optional<EigenerBuild> nach_slug(const std::string& schluessel, const std::optional<fs::path>& basis = std::nullopt);

// Raises DateiGesperrt when `daten` holds no build although the file exists and is larger than 200 bytes.
void sicherheitsnetz(const Json& daten, const std::optional<fs::path>& basis = std::nullopt);

// A build record completed as every reader sees it (defaults, herkunft, core and flex in items).
Json vervollstaendigt(const Json& build);
// The note the user gave the build, trimmed. Builds saved from a run by earlier
// versions carry their German description as the note: a note equal to the stored
// description is that text, not the user's, and reads as empty. The file keeps it.
std::string notiz_des_nutzers(const Json& build);

// While one lives, the console warnings of this store's reads on the same thread go into
// it instead of onto the console: a self-check that damages a copy on purpose keeps the
// warning it causes from reading as one about the user's own file.
class Warnungsfang {
 public:
  Warnungsfang();
  ~Warnungsfang();
  Warnungsfang(const Warnungsfang&) = delete;
  Warnungsfang& operator=(const Warnungsfang&) = delete;

  std::vector<std::string> warnungen;  // in the order they came

 private:
  Warnungsfang* aussen_;
};

// The reason of the last problem any read met (cleared when a read starts); nothing when none.
std::optional<std::string> letzter_fehler();
// For the tally, which reads the archive and reports its failure the same way.
void letzten_fehler_setzen(std::optional<std::string> text);

// ---------------------------------------------------------------- deriving

using Laeufe = std::span<const history_archive::Archivlauf* const>;

// A run's id: its _id as text when present, else the archive's fingerprint of the run.
std::string run_id(const history_archive::Archivlauf& run);

struct KernUndKuer {
  std::vector<std::string> kern, kuer;
  Json details = Json::array();  // per item: slug, vorkommen, von, anteil, kern
};
// Core (items held by at least `schwelle` of the runs; all of them from a single run) and flex,
// ordered by the number of runs holding them, then by slug.
KernUndKuer kern_und_kuer(Laeufe runs, double schwelle = KERN_SCHWELLE);
// How stable the core is: the mean, over leaving out each run once, of the Jaccard
// similarity between the core of all runs and the core of the rest (1.0 when both are
// empty); 0 without runs. Counted once, not derived again per run left out, so a group of
// thousands of wins takes milliseconds.
double kern_stabilitaet(Laeufe runs, double schwelle = KERN_SCHWELLE);
// "Flamme Tag 13", "Flamme 3 Siege", "Flamme 4 Durchgaenge", "Eigener Build".
std::string namensvorschlag(Laeufe runs, const build_identity::BuildIdentity& bi);
// An unsaved build from one run / several runs; name empty means the proposal.
// Throws std::invalid_argument without a run ("Ohne Durchgang ...") or without a win when nur_siege.
Json aus_durchgang(const history_archive::Archivlauf& run, const std::optional<std::string>& name,
                   const build_identity::BuildIdentity& bi);
Json aus_durchgaengen(Laeufe runs, const std::optional<std::string>& name, const build_identity::BuildIdentity& bi,
                      bool nur_siege = false, double schwelle = KERN_SCHWELLE);
// The German origin text of a build record. It names the build's group, over which
// its tally counts (its archetype only when an older record has no group).
std::string beschreibung(const Json& build);

// ---------------------------------------------------------------- managing

// Stores a prepared build under a unique name and slug, newest first; gives the stored record.
Json anlegen(const Json& build, const std::optional<fs::path>& basis = std::nullopt);
// Throws std::invalid_argument for an empty name, std::out_of_range for an unknown slug.
EigenerBuild umbenennen(const std::string& slug, const std::string& neuer_name, const std::optional<fs::path>& basis = std::nullopt);
bool loeschen(const std::string& slug, const std::optional<fs::path>& basis = std::nullopt);
std::vector<std::string> verzicht(const std::optional<fs::path>& basis = std::nullopt);
bool verzicht_aufheben(const std::string& gruppe, const std::optional<fs::path>& basis = std::nullopt);
Json notiz_setzen(const std::string& slug, const std::optional<std::string>& notiz,
                  const std::optional<fs::path>& basis = std::nullopt);
// "eigen-" and the slug base of a name (NFKD without marks, "ss" for "ß", a-z 0-9 runs, "build" when empty).
std::string slug_basis(std::string_view name);
// The slug a build of this name gets: "eigen-" and its slug base, cut to 40 characters, with
// "-2", "-3", ... until it is none of `vergeben`.
std::string eindeutiger_slug(const std::string& name, const std::set<std::string>& vergeben);

// ---------------------------------------------------------------- automatic upkeep

struct PflegeBericht {
  std::vector<std::string> angelegt, erneuert, unveraendert, zu_wenig, verzichtet;
  int gegner = 0;
  std::vector<std::string> fehler;
};
void to_json(Json& j, const PflegeBericht& b);

// One pass: every group with AUTOMATIK_AB_SIEGEN wins (own, and proven opponent wins
// when mit_gegnern) gets a template that follows its wins; hand-made builds, names,
// notes and opt-outs are never touched; nothing is written when nothing changed.
// runs null: the whole archive; bi null: a new identity over basis.
PflegeBericht automatisch_pflegen(std::optional<Laeufe> runs = std::nullopt,
                                  const build_identity::BuildIdentity* bi = nullptr,
                                  const std::optional<fs::path>& basis = std::nullopt, bool mit_gegnern = true);

// ---------------------------------------------------------------- live tally

struct EigenBilanz {
  std::string gruppe{};
  int spiele = 0, siege = 0, niederlagen = 0, sonstige = 0, gewertet = 0;
  std::optional<double> quote{};
  std::string quote_text{};
  double tag_bestes = 0, tag_bestes_sieg = 0, tag_schnitt = 0;
  double kern_treffer_schnitt = 0;
  int kern_groesse = 0;
  int quelle_gefunden = 0, quelle_erwartet = 0, quelle_siege = 0;
  std::string quelle_text{};
  std::string bilanz_text{};
};
void to_json(Json& j, const EigenBilanz& b);

// The trust rule's German text: "1 Sieg", "3 von 4 gewonnen", "45 % (9 von 20)", ...
std::string quote_text(const Json& treffer, const Json& gesamt);
std::string bilanz_text(int siege, int gewertet, double tag_bestes_sieg);
// runs null: the whole archive (a failing read counts no run and sets letzter_fehler).
EigenBilanz bilanz(const Json& build, std::optional<Laeufe> runs, const build_identity::BuildIdentity& bi);
struct BuildMitBilanz {
  Json build;
  EigenBilanz bilanz;
};
std::vector<BuildMitBilanz> mit_bilanz(std::optional<Laeufe> runs = std::nullopt,
                                      const std::optional<fs::path>& basis = std::nullopt);

// Developer self-check in a temporary data folder (exit code), and the listing of --zeigen.
int selbstpruefung();
// The self-check's verdict "Erneuern behaelt Name und Notiz" on one upkeep pass over
// the runs plus the win `neue_id`: the pass names the build (by its user's `name`) as
// refreshed, its sources took that win (one more than `vorher` had), and the user's
// name and `notiz` stayed.
bool erneuern_behaelt(const PflegeBericht& bericht, const Json& vorher, const std::optional<Json>& nachher,
                      std::string_view neue_id, std::string_view name, std::string_view notiz);
// The self-check's verdict on an automatic template's name: its group's name, or, when
// that name was taken (a meta build's or another own build's, `vergeben` holding their
// lookup forms), the group's name numbered " (2)", " (3)", ... as creating makes it unique.
bool nach_gruppe_benannt(std::string_view name, std::string_view gruppe, const std::set<std::string>& vergeben);
int zeigen();

}  // namespace qv::eigene_builds
