#pragma once
// The overlay view's tables and small text helpers. The tables hold catalog
// keys, never texts: every function below reads the catalog at the moment it
// is called, so that a language switch never leaves German text standing in an
// English window. Numbers and durations go through the theme's formatting.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/app_config.hpp"
#include "foundation/json_io.hpp"
#include "overlay/ergebniszeilen.hpp"

namespace qv::view_videzar {

using Json = json_io::Json;

namespace sk = app_config::schluessel;

struct Schalterschluessel {
  app_config::Schalter schluessel;
  std::string_view text;
  std::string_view erklaerung;  // empty: none
};

// The display switches of the card "What is shown", in row order.
inline constexpr std::array<Schalterschluessel, 8> ANZEIGE_SCHLUESSEL{{
    {sk::VIDEZAR_ZEIGE_BALKEN, "videzar.ansicht.schalter_balken", "videzar.ansicht.schalter_balken_hinweis"},
    {sk::VIDEZAR_ZEIGE_ZAHLENWERT, "videzar.ansicht.schalter_zahlenwert",
     "videzar.ansicht.schalter_zahlenwert_hinweis"},
    {sk::VIDEZAR_ZEIGE_BESTES, "videzar.ansicht.schalter_bestes", "videzar.ansicht.schalter_bestes_hinweis"},
    {sk::VIDEZAR_ZEIGE_BEGRUENDUNG, "videzar.ansicht.schalter_begruendung",
     "videzar.ansicht.schalter_begruendung_hinweis"},
    {sk::VIDEZAR_ZEIGE_PAKET, "videzar.ansicht.schalter_paket", ""},
    {sk::VIDEZAR_ZEIGE_BILDER, "videzar.ansicht.schalter_bilder", "videzar.ansicht.schalter_bilder_hinweis"},
    {sk::VIDEZAR_ZEIGE_TURM, "videzar.ansicht.schalter_turm", "videzar.ansicht.schalter_turm_hinweis"},
    {sk::VIDEZAR_ZEIGE_STATUSZEILE, "videzar.ansicht.schalter_statuszeile",
     "videzar.ansicht.schalter_statuszeile_hinweis"},
}};

// The behaviour switches of the card "Behaviour", in row order.
inline constexpr std::array<Schalterschluessel, 3> VERHALTEN_SCHLUESSEL{{
    {sk::VIDEZAR_NUR_IM_VORDERGRUND, "videzar.ansicht.schalter_vordergrund",
     "videzar.ansicht.schalter_vordergrund_hinweis"},
    {sk::VIDEZAR_NACH_RUNDENENDE_VERBERGEN, "videzar.ansicht.schalter_rundenende", ""},
    {sk::VIDEZAR_KLICKDURCHLAESSIG, "videzar.ansicht.schalter_klicks", "videzar.ansicht.schalter_klicks_hinweis"},
}};

struct Taktschluessel {
  std::string_view text;
  double sekunden;
};
inline constexpr std::array<Taktschluessel, 4> TAKT_SCHLUESSEL{{
    {"videzar.ansicht.takt_schnell", 0.3},
    {"videzar.ansicht.takt_normal", 0.7},
    {"videzar.ansicht.takt_sparsam", 1.5},
    {"videzar.ansicht.takt_sehr_sparsam", 3.0},
}};

// The recognition states that have a sentence of their own; every other state
// (ok, begegnung, anything else) reads as "detection running".
inline constexpr std::array<std::string_view, 5> ZUSTAND_SCHLUESSEL{
    "kein_shop", "pausiert", "kein_spiel", "aufnahme_fehler", "messen"};

inline constexpr int TURMFAECHER = 6;
inline constexpr std::string_view STERN = "\u2605";
inline constexpr std::string_view TRENNZEICHEN = " \u00B7 ";

// One switch row: settings key, label and explanation in the active language.
struct Schalter {
  app_config::Schalter schluessel;
  std::string text;
  std::optional<std::string> erklaerung;
};
std::vector<Schalter> anzeige_schalter();
std::vector<Schalter> verhalten_schalter();
// The four interval steps as (label, seconds): "Normal (0,7 s)".
std::vector<std::pair<std::string, double>> takt_stufen();
// The sentence of a state; never the raw state word.
std::string zustandstext(const std::optional<std::string>& zustand);
// The five states with a sentence of their own, each to its sentence.
std::map<std::string, std::string> zustandstexte();

// Ties the label's wrap length to the reference widget's width (at least 240 px),
// beside any other size handler of the reference.
void umbruch_koppeln(const std::string& label, const std::string& referenz, int abzug = 0);

// A typed number as plain decimal text with a full stop, whatever the display
// language: "72,5 %" -> "72.5", "1.234,5" -> "1234.5", "12,3,4" -> "123.4".
// Text without a comma or full stop comes back trimmed but otherwise unchanged.
std::string zahl_text(std::string_view eingabe);
// The same, read as a finite number; nothing for text that is no number.
std::optional<double> zahl_lesen(std::string_view eingabe);

// A rating score for the preview rows: whole points, matcher correlations (at
// most 1.5) with two decimals; empty for nothing.
std::string punktwert(const ergebniszeilen::Punkte& wert);
// A data text by language from its German and English text, each trimmed:
// (text, shown in English because German is missing).
std::pair<std::string, bool> daten_text(std::string_view de, std::string_view en);
std::string mit_luecke(const std::string& text, bool nur_englisch);
// "gerade eben", "vor 12 s", "vor 2 min 5 s".
std::string vor_wie_lange(double sekunden);
// The interval label for a stored value: a step's label, else the custom label.
std::string takt_beschriftung(double sekunden);

}  // namespace qv::view_videzar
