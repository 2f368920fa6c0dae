/*
 * Reads the palette, spacings, sizes and font roles out of the header's constexpr tables by linear
 * search and carries them into Tk. A name that no table entry matches ends in
 * std::invalid_argument with the sorted list of known names. Font requests go from role to design
 * family to substitute family to a named Tk font, cached until the Tk session changes. The two
 * calls that prepare Tk and a window send their commands through a wrapper that drops
 * std::exception. The contrast functions are plain arithmetic on "#rrggbb" text and need no Tk.
 */
#include "foundation/app_theme.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "foundation/helfer.hpp"
#include "foundation/sprache.hpp"
#include "tk/fensterfoto.hpp"
#include "tk/tk.hpp"

namespace qv::app_theme {
namespace {

// Sorts a list of views, so the table keeps its own order; works for any table whose entries have
// a name.
template <class Tabelle>
std::string alle_namen(const Tabelle& tabelle) {
  std::vector<std::string_view> namen;
  for (const auto& e : tabelle) namen.push_back(e.name);
  std::ranges::sort(namen);
  return fmt::format("{}", fmt::join(namen, ", "));
}

// art opens the error text: zeilenhoehe("marke") finds no entry and throws "Keine Zeilenhoehe fuer
// 'marke'. Bekannt: ...".
template <class Tabelle>
int zahl_von(const Tabelle& tabelle, std::string_view name, const char* art) {
  for (const auto& e : tabelle)
    if (e.name == name) return e.wert;
  throw std::invalid_argument(std::string(art) + " '" + std::string(name) + "'. Bekannt: " + alle_namen(tabelle));
}

struct Familie {
  std::string name;
  bool fett = false;
};

// The installed families are read once, at the first font request; a mapped
// family that is missing is named once, since Tk falls back without a word.
Familie familie_fuer(std::string_view gewuenscht) {
  static bool geprueft = false;
  if (!geprueft) {
    try {
      std::vector<std::string> da;
      for (const auto& f : tk::schriftfamilien()) da.push_back(helfer::klein_ascii(f));
      // Set only after the whole list was read, so an exception from tk::schriftfamilien leaves it
      // false; set before the warnings, so those are not repeated at each request.
      geprueft = true;
      for (const auto& e : FAMILIEN_ERSATZ) {
        if (std::ranges::find(da, helfer::klein_ascii(e.ersatz)) == da.end())
          std::cerr << "[app_theme] Schriftfamilie '" << e.ersatz << "' ist nicht installiert (fonts-liberation2); "
                    << "Tk nimmt eine Ersatzschrift" << std::endl;
      }
    } catch (const std::exception&) {
      // Tried again at the next request.
    }
  }
  // The substitute is returned even when the check above did not find it. "Segoe UI Semibold"
  // becomes "Liberation Sans" with fett true; a family without an entry passes through unchanged.
  for (const auto& e : FAMILIEN_ERSATZ)
    if (e.familie == gewuenscht) return {std::string(e.ersatz), e.fett};
  return {std::string(gewuenscht), false};
}

// Covers only the Tk call itself: the words are built by the caller, so an exception from farbe or
// mass in the argument list still passes out.
void versuchen(const tk::Worte& worte) {
  try {
    (void)tk::versuchen(worte);
  } catch (const std::exception&) {
  }
}

}  // namespace

std::string farbe(std::string_view name) {
  std::string gesucht(name);
  std::ranges::replace(gesucht, '-', '_');
  for (const auto& [n, wert] : FARBEN)
    if (n == gesucht) return std::string(wert);
  throw std::invalid_argument("Unbekannte Farbe '" + std::string(name) + "'. Bekannt: " + alle_namen(FARBEN));
}

int abstand(std::string_view name) { return zahl_von(ABSTAENDE, name, "Unbekannter Abstand"); }
int mass(std::string_view name) { return zahl_von(MASSE, name, "Unbekanntes Mass"); }
int radius(std::string_view name) { return zahl_von(RADIEN, name, "Unbekannter Radius"); }
int zeilenhoehe(std::string_view rolle) { return zahl_von(ZEILENHOEHEN, rolle, "Keine Zeilenhoehe fuer"); }

const Schrift& schrift(std::string_view rolle) {
  // std::less<> lets find take the string_view without building a string. Map nodes stay put on
  // insertion, so returned references survive later requests, but not the clear below when the
  // session changes.
  static std::map<std::string, Schrift, std::less<>> cache;
  // A new interpreter (tests start several in one process) has none of the fonts.
  static std::uint64_t sitzung = 0;
  if (sitzung != tk::sitzung()) {
    cache.clear();
    sitzung = tk::sitzung();
  }
  if (auto it = cache.find(rolle); it != cache.end()) return it->second;
  const auto eintrag = std::ranges::find(SCHRIFTEN, rolle, &Schriftrolle::rolle);
  if (eintrag == SCHRIFTEN.end()) {
    std::vector<std::string_view> rollen;
    for (const auto& r : SCHRIFTEN) rollen.push_back(r.rolle);
    std::ranges::sort(rollen);
    throw std::invalid_argument(
        fmt::format("Unbekannte Schriftrolle '{}'. Bekannt: {}", rolle, fmt::join(rollen, ", ")));
  }
  const Familie familie = familie_fuer(eintrag->familie);
  // Bold comes from either side: "ansichtstitel" is not bold in SCHRIFTEN, but its semibold family
  // maps to a bold substitute, so the font "qv_ansichtstitel" is created bold.
  Schrift s{"qv_" + std::string(rolle), familie.name, eintrag->pixel, eintrag->fett || familie.fett};
  // Comes before the cache entry: if it throws, nothing is stored and the next request for the
  // role tries again.
  tk::schrift_anlegen(s.name, s.familie, s.pixel, s.fett);
  return cache.emplace(std::string(rolle), std::move(s)).first->second;
}

std::string versalien(std::string_view text) {
  icu::UnicodeString gross = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // Capitals come before the spacing because the length can grow: "groß" becomes five letters,
  // GROSS, and then gets four thin spaces.
  gross.toUpper(icu::Locale::getGerman());
  icu::UnicodeString gesperrt;
  // Steps by code point, so a character stored as a surrogate pair is not torn apart by a space.
  for (int32_t i = 0; i < gross.length(); i = gross.moveIndex32(i, 1)) {
    if (i > 0) gesperrt.append(static_cast<UChar32>(0x2009));
    gesperrt.append(gross.char32At(i));
  }
  std::string aus;
  gesperrt.toUTF8String(aus);
  return aus;
}

void thema_setzen() {
  // Tk's sizes are physical pixels on X11 and every font of the kit is sized in
  // pixels, so there is no scaling to switch off; the dark appearance is the
  // option database's defaults for Tk's own widgets.
  const std::pair<const char*, const char*> vorgaben[] = {
      {"*Background", "holz_tief"},          {"*Foreground", "tinte"},
      {"*activeBackground", "holz_erhoben"}, {"*activeForeground", "tinte"},
      {"*highlightBackground", "holz_tief"}, {"*highlightColor", "kerze"},
      {"*insertBackground", "tinte"},        {"*selectBackground", "kerze"},
      {"*selectForeground", "holz_tief"},    {"*troughColor", "achse"},
      {"*disabledForeground", "tinte_tot"},
  };
  // widgetDefault is the lowest priority in Tk's option database, so an explicit option or another
  // entry wins. Tk reads the database when a widget is created; widgets that already exist keep
  // their colours.
  for (const auto& [muster, name] : vorgaben) versuchen({"option", "add", muster, farbe(name), "widgetDefault"});
}

void fenster_einrichten(const std::string& fenster) {
  versuchen({fenster, "configure", "-background", farbe("holz_tief")});
  versuchen({"wm", "minsize", fenster, mass("fenster_min_breite"), mass("fenster_min_hoehe")});
}

std::map<std::string, std::string> bewertungen() {
  std::map<std::string, std::string> woerter;
  for (const auto& [schreibweise, schluessel] : BEWERTUNG_SCHLUESSEL)
    woerter[std::string(schreibweise)] = sprache::t(schluessel);
  return woerter;
}

namespace {
// Turns an sRGB channel of 0 to 255 into linear light. 10 is the last value on the straight part
// (10 / 255 = 0.0392); from 11 on the power curve applies.
double kanal(int c) {
  const double v = c / 255.0;
  return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
}  // namespace

double leuchtdichte(std::string_view hex) {
  // Skips the "#" and reads two hex digits per channel: for "#e8b44a" the parts are 232, 180 and
  // 74. The short form "#rgb" does not fit these positions.
  const auto teil = [&](int i) { return std::stoi(std::string(hex.substr(1 + 2 * i, 2)), nullptr, 16); };
  return 0.2126 * kanal(teil(0)) + 0.7152 * kanal(teil(1)) + 0.0722 * kanal(teil(2));
}

double kontrast(std::string_view a, std::string_view b) {
  const double la = leuchtdichte(a), lb = leuchtdichte(b);
  // The order of the colours does not matter. Equal colours give 1, black and white give 1.05 /
  // 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool bildschirmfoto(const std::string& fenster, const std::filesystem::path& ziel) {
  // The order counts: no Tcl command is sent before Tk is known to be active and this is its
  // thread. A failed query counts as "0", a missing window.
  if (!tk::aktiv() || !tk::auf_ui_thread() || tk::versuchen({"winfo", "exists", fenster}).value_or("0") != "1") {
    std::cout << "Fensterkennung nicht ermittelbar: kein Fenster " << fenster << std::endl;
    return false;
  }
  (void)tk::versuchen({"update", "idletasks"});
  (void)tk::versuchen({"update"});
  const std::string oben = tk::rufen({"winfo", "toplevel", fenster});
  int breite = 0, hoehe = 0;
  // An unmapped top-level window keeps 0 x 0 and so ends in the size message below with false, not
  // in an exception.
  if (tk::rufen({"winfo", "ismapped", oben}) == "1") {
    breite = tk::rufen_als<int>({"winfo", "width", oben});
    hoehe = tk::rufen_als<int>({"winfo", "height", oben});
  }
  if (breite <= 0 || hoehe <= 0) {
    std::cout << "Unbrauchbare Fenstergroesse: " << breite << "x" << hoehe << std::endl;
    return false;
  }
  const auto groesse = tk::bildschirmfoto(oben, ziel);
  if (!groesse) throw std::runtime_error("Bildschirmfoto von " + oben + " gescheitert: " + groesse.error());
  std::cout << "Bild gespeichert: " << ziel.string() << "  (" << groesse->width << "x" << groesse->height << ")"
            << std::endl;
  return true;
}

}  // namespace qv::app_theme
