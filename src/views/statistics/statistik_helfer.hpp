#pragma once
// The statistics view's fixed keys, label tables and small pure helpers, and
// the resolution of a run's slot upgrades and encounter choices through the
// compendium into display data. Nothing here keeps state or touches Tk: every
// function may run on any thread. Label tables are functions, so each call
// gives the texts of the language active at that moment; the keys never
// depend on the language.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/json_io.hpp"
#include "game/history_archive.hpp"

namespace qv::codex {
class Codex;
}
namespace qv::build_identity {
class BuildIdentity;
struct BuildGruppe;
}

namespace qv::view_statistik {

using Json = json_io::Json;

inline constexpr std::array<std::string_view, 3> ZEITRAUM_SCHLUESSEL{"alle", "30", "7"};
// Each key is the run field the trend chart plots.
inline constexpr std::array<std::string_view, 3> DIAGRAMM_SCHLUESSEL{"tag", "trophaeen", "max_lp"};
inline constexpr std::array<std::string_view, 3> SEGMENT_SCHLUESSEL{"zahlen", "durchgaenge", "gegenstaende"};
// An item enters the leaderboard from this many decided runs on.
inline constexpr int MIN_VORKOMMEN = 2;
// Rows per leaderboard column.
inline constexpr std::size_t LISTE_MAX = 8;
inline constexpr std::string_view MINUS = "\u2212";

// "DE" / "EN": marks a compendium text shown in the other language.
std::string sprachmarke(std::string_view code);
// "none", "null" and the empty text (trimmed, any case) mean "nothing chosen".
bool nicht_gewaehlt(std::string_view kennung);

using Paare = std::vector<std::pair<std::string, std::string>>;
Paare zeitraeume();
Paare diagramm_felder();
Paare segmente();

// "+3", "−2" (U+2212), "±0"; plain digits.
std::string delta_text(long long delta);
// Palette name: sieg, niederlage or tinte_matt.
std::string delta_farbe(long long delta);
// "1 Durchgang" for exactly one, else the plural with the count formatted.
std::string durchgaenge_zahl(std::int64_t anzahl);
// The trust rule's value, with the too-few sentence moved into a note and "–" as value.
std::pair<std::string, std::optional<std::string>> bilanz_darstellen(std::int64_t treffer, std::int64_t gesamt);
// Today's local date.
std::chrono::year_month_day heute();
// The runs of a period in the snapshot's order, without copies; runs without a readable
// date are in every period.
std::vector<const history_archive::Archivlauf*> zeitraum_filtern(
    const history_archive::Archivstand& stand, std::string_view schluessel,
    std::optional<std::chrono::year_month_day> heute_ = std::nullopt);

// Short dates ("12. Mär") of many runs in the active language: runs share their days,
// so each distinct day is formatted once per instance.
class Kurzdaten {
 public:
  const std::string& operator()(const std::optional<app_theme::Datumzeit>& wann);

 private:
  std::unordered_map<std::int64_t, std::string> texte_;
  std::string ohne_;
};

struct Achse {
  double oben = 1;
  std::vector<double> ticks;
  bool operator==(const Achse&) const = default;
};
// Top of the vertical axis and its ticks: steps of 1, 2, 5 or 10 times a power of ten.
Achse nette_achse(std::optional<double> hoechstwert);
// A tick's label: whole numbers without, fractional ticks (maxima of 2 and less) with one decimal.
std::string tick_text(double tick, const Achse& achse);

// The singular area caption of the catalog, or empty (no gap is recorded).
std::string bereich_einzahl(std::string_view bereich);
// White space collapsed; longer than zeichen: cut and "…" appended.
std::string kurzer_text(std::string_view text, std::size_t zeichen);
// Measures a text's width in pixels in a font; may throw.
using Messer = std::function<int(const std::string& text)>;
// Breaks words wider than breite after their last inner hyphen.
std::string mit_trennung(const std::string& text, const Messer& messen, int breite);
// Breaks a word that is still wider than breite (no hyphen of its own) where a
// hyphen still fits after it, so that no tile clips a word at its edge. A raw
// identifier (kennung) gets no hyphen, which would read as part of it: it breaks
// at the last joint of its parts that fits ("Of|The", "obj_|", "_|"), else at the
// last letter that fits.
std::string ueberbreite_teilen(const std::string& text, const Messer& messen, int breite, bool kennung = false);
// Digits at the end of a slot key ("slot4" -> 4).
std::optional<int> platznummer(const Json& schluessel);
// An item's name in a language from the item index, else the fallback, as a label shows
// it (helfer::sichtbar: a name from a file may hold control characters).
std::string item_name(std::string_view slug, const std::string& vorgabe = "",
                      const build_identity::BuildIdentity* items = nullptr,
                      std::optional<std::string> code = std::nullopt);
// A build group's name in the active language, as the start view names a run's
// build; the stored name stays the group's key.
std::string gruppenname(const build_identity::BuildGruppe& gruppe);

// ---------------------------------------------------------------- run details

struct Deutungszeile {
  std::string kennung;
  std::string art;  // "platz" or "begegnung"
  std::string name;
  std::string bereich;
  std::string bereich_titel;
  std::string herkunft;
  std::string sprite;
  std::string text;
  std::optional<std::string> url;
  bool gedeutet = false;
  std::string sprachmarke;
  bool gewaehlt = true;
  std::string volltext;  // the first text uncut, for the placeholder note
};

struct Platzdeutung {
  int platz = 0;
  std::string item_name;
  std::string item_slug;
  Json schaden;  // may be null
  std::optional<Deutungszeile> verbesserung;
};

struct Durchgangsdeutung {
  std::vector<Platzdeutung> plaetze;
  std::vector<Deutungszeile> begegnungen;
  std::vector<std::string> ungedeutet;
  std::string sprache;
  int fremdsprachig = 0;
  std::string sprachmarke;
  int verbesserungen = 0;
  int ausgelassen = 0;
};

Deutungszeile gedeutet(const codex::Codex* codex_db, const Json& kennung, std::string_view art,
                       std::optional<std::string> code = std::nullopt);
// Rows already resolved in one language, by (art, identifier): runs share most of
// their identifiers, so a load resolves each one once.
using Deutungsspeicher = std::map<std::pair<std::string, std::string>, Deutungszeile>;
Durchgangsdeutung durchgang_aufloesen(const codex::Codex* codex_db, const history_archive::Archivlauf& lauf,
                                      std::optional<std::string> code = std::nullopt,
                                      Deutungsspeicher* speicher = nullptr);

// The compendium summary of one load.
struct Kompendiumslage {
  std::optional<std::string> fehler;
  std::vector<std::string> ungedeutet;
  std::optional<std::string> quelle;
};

// A run as the statistics view holds it: the archive's record (shared with the snapshot,
// never copied) and its resolution through the compendium once it was shown.
struct Statistiklauf {
  std::shared_ptr<const history_archive::Archivlauf> archiv{};
  std::shared_ptr<const Durchgangsdeutung> aufgeloest{};
};

// The shared compendium of the data folder when it holds entries (never built
// here); otherwise nothing and why.
std::pair<std::shared_ptr<const codex::Codex>, std::optional<std::string>> kompendium_holen();
// The compendium's summary over the runs in the active language: which identifiers it
// does not know. A run itself is resolved when it is shown (aufgeloest_holen).
Kompendiumslage kompendium_deuten(const std::vector<Statistiklauf>& runs);
// The run's resolution in the active language: the stored one when it fits,
// else this one run resolved anew and stored.
std::shared_ptr<const Durchgangsdeutung> aufgeloest_holen(Statistiklauf& run);

}  // namespace qv::view_statistik
