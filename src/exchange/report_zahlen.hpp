#pragma once
// The HTML report's own German formatting (full stop for thousands, comma for
// decimals, an en dash for every missing value), independent of the interface's
// language, and the figures the page shows. Every field of a run may be empty; an
// empty field is left out of a figure, never counted as 0.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/itemliste.hpp"
#include "game/run_schema.hpp"

namespace qv::report {

using run_schema::Durchgang;
using run_schema::Protokoll;

inline constexpr int ITEM_MINDEST_SPIELE = 3;
inline constexpr int ITEM_JE_RICHTUNG = 8;
inline constexpr const char* LEER = "–";

// --- formatting: every function gives text and never fails ---

// HTML escaping of & < > " and ' (as &#x27;).
std::string h(std::string_view text);
std::string h(const std::optional<std::string>& text);
inline std::string h(const std::string& text) { return h(std::string_view(text)); }
inline std::string h(const char* text) { return h(std::string_view(text)); }
// 1.234.567,9; "–" for nothing.
std::string zahl(std::optional<double> wert, int nachkomma = 0);
// 53,8 %
std::string prozent(std::optional<double> anteil, int nachkomma = 1);
// +12,4 pp / −0,0 pp (U+2212)
std::string punkte(std::optional<double> wert, int nachkomma = 1);
// 11.06.2026, with a time "11.06.2026 17:51" as written; "–" when unreadable.
std::string datum(const std::optional<std::string>& iso, bool mit_zeit = true);
// 11.06.; empty when unreadable.
std::string kurzdatum(const std::optional<std::string>& iso);
// The run's playing time in seconds: the stored duration, else from its start and end.
std::optional<double> spielzeit_s(const run_schema::Durchgang& d);
// "0 min", "1 h 02 min"; "–" for nothing or a negative value.
std::string dauer(std::optional<double> sekunden);
std::string anzahl_wort(std::int64_t n, std::string_view einzahl, std::string_view mehrzahl);
// German name, else English name, else the slug with "_" as blanks and every word capitalised.
std::string item_name(std::string_view slug, const itemliste::Itemliste& index);

// --- figures ---

// The run's day reached as the report counts it: by the archive's whole-day rule a day
// beyond any whole number of days is missing, like an absent one, so a damaged value
// neither wins "Bester Tag" nor drags a mean or a chart's scale.
std::optional<std::int64_t> erreichter_tag(const Durchgang& d);

// (1 for a win; day, -1 when missing; strength, -1 when missing): greater is better.
bool besser(const Durchgang& a, const Durchgang& b);
// The first run that no later run beats; nothing for an empty list.
const Durchgang* bester(const std::vector<const Durchgang*>& laeufe);

struct BuildAuswertung {
  std::string schluessel;
  std::string name;
  run_schema::BuildArt art = run_schema::BuildArt::UNBEKANNT;
  std::vector<const Durchgang*> laeufe;

  std::int64_t spiele() const { return static_cast<std::int64_t>(laeufe.size()); }
  std::int64_t siege() const;
  std::int64_t niederlagen() const;
  std::int64_t entschieden() const { return siege() + niederlagen(); }
  std::optional<double> siegquote() const;
  std::optional<double> schnitt_schaden() const;
  std::optional<std::int64_t> bester_tag() const;
  std::optional<double> schnitt_tag() const;
  const Durchgang* bester_lauf() const { return bester(laeufe); }
  std::optional<std::string> zuletzt() const;
  // Slug to the runs holding it, most first, then by slug.
  std::vector<std::pair<std::string, std::int64_t>> item_haeufigkeit() const;
  std::optional<double> schnitt_uebereinstimmung() const;
};

struct Berichtsbilanz {
  std::int64_t spiele = 0, siege = 0, niederlagen = 0, entschieden = 0, sonstige = 0;
  std::optional<double> siegquote;
  std::optional<double> schaden_gesamt, schaden_schnitt;
  std::optional<std::int64_t> bester_tag;
  std::optional<double> schnitt_tag;
  std::optional<double> spielzeit_s;
  const Durchgang* bester_lauf = nullptr;
  std::optional<std::string> erster, letzter;
};

struct Bestenlistenzeile {
  std::string slug;
  std::int64_t spiele = 0, siege = 0, niederlagen = 0;
  double quote_roh = 0, quote = 0, vorteil_pp = 0;
};

// Build groups of the protocol's runs; own-build groups merged as build recognition merges them.
// The groups point into the protocol, which must outlive them.
std::vector<BuildAuswertung> sammle_builds(const Protokoll& protokoll);
Berichtsbilanz gesamtbilanz(const Protokoll& protokoll);
std::vector<Bestenlistenzeile> item_bestenliste(const Protokoll& protokoll, int mindest = ITEM_MINDEST_SPIELE);
// (source label, count), most first, ties in order of first appearance.
std::vector<std::pair<std::string, std::int64_t>> herkunfts_bilanz(const Protokoll& protokoll);

}  // namespace qv::report
