#pragma once
// The one place where numbers, rates, dates, durations, run results and rating
// levels become shown text, in the active language of the text catalog (read
// anew at every call). Nothing here depends on the C or C++ locale.
// Part of the theme module: included by app_theme.hpp.
#include <chrono>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qv::app_theme {

// Any value as the records hold it: null, a number, a boolean or a text.
using Wert = nlohmann::ordered_json;

inline constexpr std::string_view LEERWERT = "\u2013";              // a missing value
inline constexpr std::string_view SCHMALES_LEERZEICHEN = "\u202F";  // narrow no-break space
// The trust rule's thresholds: below the first no value, below the second no percentage.
// They are fixed: the settings statistik.wert_verbergen_unter and
// statistik.prozent_ab_beobachtungen are only kept in config.json, never read.
inline constexpr int WERT_VERBERGEN_UNTER = 3;
inline constexpr int PROZENT_AB_BEOBACHTUNGEN = 20;

// "1 234,5" / "1,234.5": exactly nachkomma decimals (halves to even on the
// binary value), grouped thousands, the unit appended. Null, NaN and infinity
// give LEERWERT; a text comes back unchanged; those get no unit.
std::string zahl(const Wert& wert, int nachkomma = 0, std::string_view einheit = "");
// The same for a figure the program holds: a whole number, a number with nachkomma
// decimals, or one that may be missing (LEERWERT when it is).
std::string zahl(std::int64_t wert);
template <std::integral T>
  requires(!std::same_as<T, bool>)
std::string zahl(T wert) {
  return zahl(static_cast<std::int64_t>(wert));
}
std::string zahl(double wert, int nachkomma = 0, std::string_view einheit = "");
std::string zahl(std::optional<double> wert, int nachkomma = 0, std::string_view einheit = "");
// The same figure for the console and the log, in no language: the digits ungrouped with
// a decimal point ("-1234.5"); LEERWERT, a text or another value wherever zahl gives it.
std::string zahl_konsole(const Wert& wert, int nachkomma = 0);
// As zahl, but a figure that is not 0 never reads as 0: where `nachkomma` decimals
// would round it away ("0 % Krit" for 0.15), it shows the decimals of its shortest
// exact form instead ("0,15"), at most 12.
std::string zahl_nie_null(const Wert& wert, int nachkomma = 0, std::string_view einheit = "");
std::string zahl_nie_null(double wert, int nachkomma = 0, std::string_view einheit = "");

// hits of total under the trust rule, and whether it hid the value: a count that
// is missing or a total below 3 gives the too-few text, below 20 "3 von 5", else
// "45 % (9 von 20)". A view colours and words the value by zu_wenig, never by
// reading the text again.
struct Vertrauenswert {
  std::string text;
  bool zu_wenig = false;
};
Vertrauenswert vertrauenswert(std::optional<std::int64_t> treffer, std::optional<std::int64_t> gesamt);
inline std::string zahl_darstellen(std::optional<std::int64_t> treffer, std::optional<std::int64_t> gesamt) {
  return vertrauenswert(treffer, gesamt).text;
}
// The share a progress bar shows for the same pair; 0.0 when too thin.
double anteil_zeigen(const Wert& treffer, const Wert& gesamt);
// The too-few text in the active language.
std::string text_zu_wenig();
// Whether the value is the too-few text of any language.
bool ist_zu_wenig(const Wert& text);

// A date and time of day as written, without a zone.
struct Datumzeit {
  int jahr = 0, monat = 0, tag = 0;
  int stunde = 0, minute = 0, sekunde = 0;
  auto operator<=>(const Datumzeit&) const = default;  // earlier is less
};
// Reads a text (the store's forms, "5.7.2026", or any ISO 8601 date or date
// and time, basic form and week dates included; an offset is kept as written,
// never converted). Nothing for anything else.
std::optional<Datumzeit> datum_lesen(const Wert& wert);
std::optional<Datumzeit> datum_lesen(std::string_view text);

// "27.07.2026" / "Jul 27, 2026"; kurz: "27.07." / "Jul 27"; mit_zeit appends
// " 01:19". LEERWERT when there is no date.
std::string datum(const Wert& iso, bool mit_zeit = false, bool kurz = false);
std::string datum(const Datumzeit& wann, bool mit_zeit = false, bool kurz = false);
std::string datum(const std::optional<Datumzeit>& wann, bool mit_zeit = false, bool kurz = false);
std::string datum(std::chrono::year_month_day tag, bool mit_zeit = false, bool kurz = false);
// The catalog's abbreviation of month 1..12; any other number as its digits.
std::string monat_kurz(int nummer);
// "45 s", "2 min 5 s", "1 h 23 min" (whole seconds, halves to even).
std::string dauer(const Wert& sekunden);

// Run results: exactly three outcomes. Win: true, 1, "win", "sieg", "victory",
// "gewonnen"; defeat: false, 0, "lose", "loss", "defeat", "verloren",
// "niederlage" (texts trimmed, any case); everything else is unknown.
enum class Ausgang { sieg, niederlage, unbekannt };
Ausgang ausgang(const Wert& ergebnis);
std::string ergebnis_farbe(Ausgang ergebnis);
std::string ergebnis_zeichen(Ausgang ergebnis);  // "✔", "✘" or "·"
std::string ergebnis_wort(Ausgang ergebnis);
std::string ergebnis_text(Ausgang ergebnis);  // sign, blank, word
std::string ergebnis_farbe(const Wert& ergebnis);
std::string ergebnis_zeichen(const Wert& ergebnis);
std::string ergebnis_wort(const Wert& ergebnis);
std::string ergebnis_text(const Wert& ergebnis);
bool ist_sieg(const Wert& ergebnis);
bool ist_niederlage(const Wert& ergebnis);

// Rating levels (core/kern, good/gut, situational/situativ, skip/auslassen, any
// case): the word in the active language, an unknown level unchanged; the
// level's colour, tinte_zweit for an unknown level.
std::string bewertung_wort(const Wert& stufe);
std::string bewertung_farbe(const Wert& stufe);

// Older names of zahl, datum and dauer, with the same results.
inline std::string zahl_de(const Wert& wert, int nachkomma = 0, std::string_view einheit = "") {
  return zahl(wert, nachkomma, einheit);
}
inline std::string datum_de(const Wert& iso, bool mit_zeit = false, bool kurz = false) {
  return datum(iso, mit_zeit, kurz);
}
inline std::string dauer_de(const Wert& sekunden) { return dauer(sekunden); }

}  // namespace qv::app_theme
