#pragma once
// The visual values of the main window and its views: palette, font roles,
// spacings, fixed sizes and corner radii, read by name; and the two calls that
// prepare Tk and a window. No view writes a colour, a font size or a spacing of
// its own. The formatting helpers of the same module are in formatierung.hpp.
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "foundation/formatierung.hpp"

namespace qv::app_theme {

struct Benannt {
  std::string_view name;
  std::string_view wert;
};
struct Zahlwert {
  std::string_view name;
  int wert;
};

// "#rrggbb", lower case, in the palette's order.
inline constexpr std::array<Benannt, 21> FARBEN{{
    {"holz_tief", "#150f0a"},    {"holz_karte", "#241a13"},  {"holz_gewaehlt", "#2e2219"},
    {"holz_erhoben", "#2b2018"}, {"holz_zebra", "#251b14"},  {"linie", "#3a2c20"},
    {"kante_licht", "#4a3828"},  {"achse", "#4d3b2c"},       {"tinte", "#f5e9d5"},
    {"tinte_zweit", "#cbb794"},  {"tinte_matt", "#a89578"},  {"tinte_tot", "#6b563f"},
    {"kerze", "#e8b44a"},        {"kerze_hell", "#f2c463"},  {"kerze_dunkel", "#d9a63c"},
    {"sieg", "#9bdd8e"},         {"niederlage", "#e4695f"},  {"kern", "#7ec86a"},
    {"gut", "#cfd873"},          {"situativ", "#d9803f"},    {"auslassen", "#9a8873"},
}};
// The two decoration colours that never carry text.
inline constexpr std::array<std::string_view, 2> NUR_DEKOR{"linie", "achse"};

// Rating levels: eight spellings to four catalog keys, each key to its colour.
inline constexpr std::array<Benannt, 8> BEWERTUNG_SCHLUESSEL{{
    {"core", "bewertung.kern"},
    {"kern", "bewertung.kern"},
    {"good", "bewertung.gut"},
    {"gut", "bewertung.gut"},
    {"situational", "bewertung.situativ"},
    {"situativ", "bewertung.situativ"},
    {"skip", "bewertung.auslassen"},
    {"auslassen", "bewertung.auslassen"},
}};
inline constexpr std::array<Benannt, 4> BEWERTUNG_FARBE{{
    {"bewertung.kern", "kern"},
    {"bewertung.gut", "gut"},
    {"bewertung.situativ", "situativ"},
    {"bewertung.auslassen", "auslassen"},
}};

// The design's font families. Tk knows only normal and bold, so the semibold
// face is a family of its own.
inline constexpr std::string_view FAMILIE = "Segoe UI";
inline constexpr std::string_view FAMILIE_HALBFETT = "Segoe UI Semibold";
inline constexpr std::string_view FAMILIE_ZIFFERN = "Consolas";

// The one place where the design's families become fonts that Debian ships
// (fonts-liberation2: Arial's metrics, closest to the widths the layouts assume).
struct Familienersatz {
  std::string_view familie;
  std::string_view ersatz;
  bool fett;
};
inline constexpr std::array<Familienersatz, 3> FAMILIEN_ERSATZ{{
    {FAMILIE_HALBFETT, "Liberation Sans", true},
    {FAMILIE, "Liberation Sans", false},
    {FAMILIE_ZIFFERN, "Liberation Mono", false},
}};

struct Schriftrolle {
  std::string_view rolle;
  std::string_view familie;
  int pixel;
  bool fett;
};
inline constexpr std::array<Schriftrolle, 15> SCHRIFTEN{{
    {"ansichtstitel", FAMILIE_HALBFETT, 28, false},
    {"beischrift", FAMILIE, 12, false},
    {"kartenueberschrift", FAMILIE_HALBFETT, 16, false},
    {"text", FAMILIE, 13, false},
    {"erklaertext", FAMILIE, 12, false},
    {"tabellenkopf", FAMILIE_HALBFETT, 11, false},
    {"tabellenzelle", FAMILIE, 13, false},
    {"tabellenzahl", FAMILIE_ZIFFERN, 13, false},
    {"kachelzahl", FAMILIE_ZIFFERN, 32, true},
    {"kachelbeschriftung", FAMILIE_HALBFETT, 11, false},
    {"knopf", FAMILIE_HALBFETT, 13, false},
    {"marke", FAMILIE_HALBFETT, 11, false},
    {"leiste", FAMILIE, 14, false},
    {"zahl", FAMILIE_ZIFFERN, 13, false},
    {"zahl_gross", FAMILIE_ZIFFERN, 20, true},
}};
// Line heights that labels of these roles get as their height.
inline constexpr std::array<Zahlwert, 9> ZEILENHOEHEN{{
    {"ansichtstitel", 36}, {"beischrift", 17}, {"kartenueberschrift", 22}, {"text", 19}, {"erklaertext", 16},
    {"tabellenkopf", 16}, {"tabellenzelle", 18}, {"kachelzahl", 38}, {"kachelbeschriftung", 15},
}};

// Pixels; every spacing is a multiple of 4.
inline constexpr std::array<Zahlwert, 9> ABSTAENDE{{
    {"fensterrand", 32}, {"karten", 20}, {"karte_innen", 20}, {"ueberschrift_inhalt", 16}, {"schalterzeilen", 4},
    {"zelle_waagerecht", 12}, {"knopf_innen", 20}, {"klein", 8}, {"winzig", 4},
}};
inline constexpr std::array<Zahlwert, 21> MASSE{{
    {"fenster_breite", 1180},  {"fenster_hoehe", 760},    {"fenster_min_breite", 980}, {"fenster_min_hoehe", 640},
    {"leiste_breite", 208},    {"leisteneintrag_hoehe", 42}, {"leiste_balken", 3},     {"kachel_hoehe", 104},
    {"tabellenzeile", 34},     {"tabellenkopf", 30},      {"schalterzeile", 44},       {"schalter_breite", 44},
    {"schalter_hoehe", 22},    {"knopf_hoehe", 36},       {"knopf_hoehe_klein", 30},   {"balken_hoehe", 6},
    {"regler_schiene", 4},     {"regler_griff", 14},      {"flyout_breite", 460},      {"rueckblick_breite", 520},
    {"fokusring", 2},
}};
inline constexpr std::array<Zahlwert, 6> RADIEN{{
    {"karte", 8}, {"knopf", 6}, {"eingabe", 6}, {"marke", 4}, {"balken", 2}, {"videzar_zeile", 6},
}};

// The colour of a palette name; "holz-tief" finds holz_tief. An unknown name
// throws std::invalid_argument naming every colour.
std::string farbe(std::string_view name);

// Values of the other tables by name; an unknown name throws std::invalid_argument.
int abstand(std::string_view name);
int mass(std::string_view name);
int radius(std::string_view name);
int zeilenhoehe(std::string_view rolle);

// The font of a role: one Tk font per role, created at the first request and
// shared by every label of that role (UI thread, Tk started). An unknown role
// throws std::invalid_argument naming every role.
struct Schrift {
  std::string name;     // the Tk font's name, for -font
  std::string familie;  // the installed family it uses
  int pixel = 0;
  bool fett = false;
};
const Schrift& schrift(std::string_view rolle);

// The text in capitals with a thin space (U+2009) between every two characters
// ("ß" becomes "SS"): captions of tiles and table headers.
std::string versalien(std::string_view text);

// Once, before the root window is built up: dark defaults for Tk's widgets.
// Never fails outward.
void thema_setzen();
// A root or secondary window: background holz_tief, minimum size 980 x 640.
// Never fails outward.
void fenster_einrichten(const std::string& fenster);

// The too-few text and the rating words of the eight level spellings, both in
// the language active at the call.
std::string text_zu_wenig();
std::map<std::string, std::string> bewertungen();

// A photo of one of our windows (its top-level window, as it draws itself even
// when covered) as PNG, folders created; prints one line about the outcome.
// False when the window does not exist or has no usable size; a failure to
// take or write the picture throws std::runtime_error.
bool bildschirmfoto(const std::string& fenster, const std::filesystem::path& ziel);

// Fills an empty window with the showcase of the widget kit and the table,
// every text from the catalog in the active language. Keeps no state: it may
// run again after the window's children were destroyed.
void bausteinfenster_fuellen(const std::string& wurzel);

// WCAG 2 relative luminance of "#rrggbb" and the contrast ratio of two colours.
double leuchtdichte(std::string_view farbe_hex);
double kontrast(std::string_view a, std::string_view b);

// The module's developer self-check of helpers and tokens and the showcase
// window with its photos in app_bilder_dir(); prints its lines, returns the
// exit code.
int selbstpruefung();

}  // namespace qv::app_theme
