#pragma once
// Finished runs as the evaluation sees them. Every field but the id may be empty
// (an empty field is unknown, never 0), and each field can say where its value
// came from and how sure it is. The archive verlauf.json stays the one source of
// truth: a Protokoll is derived afresh on every load from the archive's snapshot, and
// runs.json beside it is only a mirror for looking at.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/itemliste.hpp"
#include "foundation/json_io.hpp"

namespace qv::run_schema {

namespace fs = std::filesystem;
using Json = json_io::Json;

inline constexpr int SCHEMA_VERSION = 1;

// --- enumerations: each member's stored form is its lower-case value text ---

enum class Ergebnis { SIEG, NIEDERLAGE, ABGEBROCHEN, UNBEKANNT };
enum class Quelle { SPIELSTAND, BILDSCHIRM, NUTZER, ABGELEITET, UNBEKANNT };
enum class BuildArt { META, EIGEN, UNBEKANNT };

std::string_view wert(Ergebnis e);
std::string_view wert(Quelle q);
std::string_view wert(BuildArt a);
// German display label ("Sieg", "aus Spielstand", ...).
std::string_view beschriftung(Ergebnis e);
std::string_view beschriftung(Quelle q);
// A sign beside the label, so a result never rests on colour alone.
std::string_view zeichen(Ergebnis e);
// Only wins and defeats count in win rates.
bool gewertet(Ergebnis e);

// --- lenient readers: none of them fails ---

// The value text, trimmed and lower-cased, looked up among the members; else the default.
Ergebnis als_ergebnis(const Json& w, Ergebnis vorgabe = Ergebnis::UNBEKANNT);
// The same for a result already held as text.
Ergebnis als_ergebnis_wort(std::string_view text, Ergebnis vorgabe = Ergebnis::UNBEKANNT);
Quelle als_quelle(const Json& w, Quelle vorgabe = Quelle::UNBEKANNT);
BuildArt als_buildart(const Json& w, BuildArt vorgabe = BuildArt::UNBEKANNT);
// Numbers and texts that read as a number (blanks allowed); NaN, null, "" and the rest: nothing.
std::optional<double> als_zahl(const Json& w);
// als_zahl truncated toward zero; a value outside the 64-bit range (or infinite) gives nothing.
std::optional<std::int64_t> als_ganzzahl(const Json& w);

// --- records ---

struct Herkunft {
  Quelle quelle = Quelle::UNBEKANNT;
  std::optional<double> sicherheit;
  std::optional<std::string> hinweis;

  Json to_dict() const;
  static Herkunft from_dict(const Json& w);
};

struct ItemSchaden {
  std::string slug;
  std::optional<double> schaden;
  std::optional<std::int64_t> ausloesungen;
  std::optional<double> anteil;

  Json to_dict() const;
  // Nothing for a value without a usable slug (the caller drops it).
  static std::optional<ItemSchaden> from_dict(const Json& w);
};

struct BuildZuordnung {
  BuildArt art = BuildArt::UNBEKANNT;
  std::optional<std::string> slug;
  std::optional<std::string> name;
  std::optional<double> uebereinstimmung;
  std::string fingerabdruck;
  std::string signatur;
  std::optional<std::int64_t> kern_treffer;
  std::optional<std::int64_t> kern_gesamt;
  std::vector<std::string> fehlend;
  std::vector<std::string> zusaetzlich;

  std::string anzeigename() const;
  Json to_dict() const;
  static BuildZuordnung from_dict(const Json& w);
};

struct Durchgang {
  std::string run_id;
  std::optional<std::string> beginn;
  std::optional<std::string> ende;
  std::optional<double> dauer_s;
  Ergebnis ergebnis = Ergebnis::UNBEKANNT;
  std::optional<std::int64_t> tag_erreicht;
  std::optional<std::int64_t> welle_erreicht;
  std::vector<std::string> rovaz_items;
  std::optional<double> schaden_gesamt;
  std::vector<ItemSchaden> schaden_je_item;
  BuildZuordnung build;
  // Field name to its provenance, in the order recorded.
  std::vector<std::pair<std::string, Herkunft>> herkunft;
  std::optional<std::string> notiz;
  std::optional<std::string> spiel_version;
  Json zusatz = Json::object();

  // dauer_s, else the span from beginn to ende, in minutes.
  std::optional<double> dauer_minuten() const;
  Quelle quelle_von(std::string_view feld) const;
  void setze_herkunft(const std::string& feld, Quelle quelle, std::optional<double> sicherheit = std::nullopt,
                      std::optional<std::string> hinweis = std::nullopt);

  // mit_zusatz off leaves zusatz out (the mirror writer moves it in itself).
  Json to_dict(bool mit_zusatz = true) const;
  // Takes an object; a missing id becomes a new one.
  static Durchgang from_dict(const Json& w);
};

struct Protokoll {
  std::vector<Durchgang> durchgaenge;
  int schema_version = SCHEMA_VERSION;
  std::string erzeugt;
  std::string aktualisiert;
  std::optional<std::string> abgeleitet_aus;

  // erzeugt and aktualisiert are the current time.
  Protokoll();

  std::size_t size() const { return durchgaenge.size(); }
  bool empty() const { return durchgaenge.empty(); }
  auto begin() const { return durchgaenge.begin(); }
  auto end() const { return durchgaenge.end(); }
  void anhaengen(Durchgang lauf);
  // A copy ordered by (no time, time text, run_id); the time is ende, else beginn.
  std::vector<Durchgang> sortiert() const;

  Json to_dict(bool mit_zusatz = true) const;
};

// The current local time with its UTC offset, to the second ("2026-07-27T17:51:45+02:00").
std::string jetzt();
// "20260727-175145-" and six random hex digits; beginn (ISO) or, unreadable or absent, now.
std::string neue_run_id(std::optional<std::string_view> beginn = std::nullopt);
// Seconds from beginn to ende; nothing when either is missing or unreadable, when only one
// carries a zone, or when the span is negative.
std::optional<double> dauer_aus_zeitpunkten(const std::optional<std::string>& beginn,
                                           const std::optional<std::string>& ende);

// --- build recognition of runs ---

inline constexpr int SIGNATUR_GROESSE = 5;
inline constexpr double META_SCHWELLE = 0.6;
inline constexpr int META_KERN_MINDEST = 3;
inline constexpr double AEHNLICH_SCHWELLE = 0.7;
inline constexpr double GEWICHT_KERN = 0.65;
inline constexpr double GEWICHT_GESAMT = 0.35;

// Rank of a rarity for signatures; 0 for any other.
int raritaet_rang(std::string_view raritaet);

// Item slug (trimmed, lower-case) to rarity (trimmed, lower-case).
using Raritaeten = std::map<std::string, std::string, std::less<>>;

// Every element as text, trimmed, lower-cased, empty ones dropped, unique, sorted by code point.
std::vector<std::string> saubere_menge(const std::vector<std::string>& items);
// SHA-1 of the exact item set, 12 hex digits; empty for an empty set.
std::string fingerabdruck(const std::vector<std::string>& items);
// SHA-1 of the groesse most notable items (highest rarity first, ties alphabetical).
std::string signatur(const std::vector<std::string>& items, const Raritaeten* raritaeten = nullptr,
                     int groesse = SIGNATUR_GROESSE);
// Jaccard similarity of the cleaned sets; 1.0 when both are empty.
double aehnlichkeit(const std::vector<std::string>& a, const std::vector<std::string>& b);
// Rarities of the item list, keyed as the tower's items are compared (the slug trimmed and
// lower-cased); a slug that is already in that form holds its key against another spelling.
Raritaeten raritaeten_aus_items(const itemliste::Itemliste& items);

struct ErkennungsOptionen {
  double schwelle = META_SCHWELLE;
  int kern_mindest = META_KERN_MINDEST;
  std::optional<std::string> eigener_name;
};
// The tower against the template builds (records with slug, name, core, items).
BuildZuordnung erkenne_build(const std::vector<std::string>& rovaz_items, const Json& builds = Json::array(),
                             const Raritaeten* raritaeten = nullptr, const ErkennungsOptionen& optionen = {});
// Own-build group key to the key of the group it is merged into (its own key when none).
std::map<std::string, std::string> verschmelze_gruppen(const std::vector<Durchgang>& durchgaenge,
                                                        double schwelle = AEHNLICH_SCHWELLE);

// --- loading, migration and the mirror ---

inline constexpr const char* VERLAUF_NAME = "verlauf.json";
inline constexpr const char* SPIEGEL_NAME = "runs.json";
inline constexpr const char* ABLEITUNG_SCHLUESSEL = "abgeleitet_aus";
inline constexpr const char* KENNZAHL_FELDER[] = {"schaden_roh", "schaden_status", "schaden_je_zyklus", "kampfkraft"};
inline constexpr const char* TURMSTAERKE_HINWEIS =
    "Turmstaerke am Ende des Durchgangs: Trefferschaden plus Statuswerte (Brand, Gift, Blutung, Schock) aller "
    "Turmposten. KEIN ausgeteilter Schaden - den erfasst das Spiel nirgends.";
inline constexpr const char* NACHGERECHNET_HINWEIS =
    "aus den Turmwerten des Archivsatzes nachgerechnet - dieser Durchgang wurde gesichert, bevor es die "
    "Schadensfelder gab";

// Raised for content that can't be lifted or believed (a newer format, neither object nor list),
// and for an archive that can't be read or parsed.
class Unbrauchbar : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Lifts raw content of an older version to SCHEMA_VERSION; throws Unbrauchbar.
Json migriere(const Json& roh);
// The archive run id: date without "-", "-", the record's _id (or 16 hex digits of its canonical JSON).
std::string archiv_run_id(const Json& satz);
// One archive record to a run.
Durchgang durchgang_aus_verlauf(const Json& satz, const Json& builds = Json::array(),
                                const Raritaeten* raritaeten = nullptr);
// The parsed archive (object or bare list of records) to a collection marked derived; a run
// repeated with its "_id" counts once, a record that is no run throws Unbrauchbar.
Protokoll protokoll_aus_verlauf(const Json& archiv, const Json& builds = Json::array(),
                                const Raritaeten* raritaeten = nullptr);
// Derives from an archive file; templates and rarities default to builds.json and
// items.json beside it. A missing or empty file gives an empty collection. The program's
// own archive is taken from its shared snapshot (history_archive::archivstand), so the
// archive's rules hold for it: a damaged file is set aside and the archive is empty, one
// that can't be read throws Unbrauchbar. Any other file that can't be read or parsed
// throws Unbrauchbar.
Protokoll lade_verlauf(const fs::path& pfad, const std::optional<Json>& builds = std::nullopt,
                       const std::optional<Raritaeten>& raritaeten = std::nullopt);
// A run log by the precedence rules: with an archive beside it, verlauf.json, runs.json and
// any file that calls itself derived give the archive's runs; otherwise the file as it stands.
Protokoll laden(const fs::path& pfad, bool ableitung = true);
// Writes the collection atomically (unique temporary name); sets its version and aktualisiert.
fs::path speichern(Protokoll& protokoll, const fs::path& pfad);

// Developer self-check; exit code.
int selbstpruefung();

}  // namespace qv::run_schema
