#include "foundation/formatierung.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "foundation/app_theme.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/helfer.hpp"
#include "foundation/sprache.hpp"

namespace qv::app_theme {
namespace {

using sprache::t;

using helfer::getrimmt;

// A value as a floating-point number: numbers and booleans, and texts that
// spell a number in full ("12", " 0.5 ", "1e3").
std::optional<double> als_zahl(const Wert& w) {
  if (w.is_boolean()) return w.get<bool>() ? 1.0 : 0.0;
  if (w.is_number()) return w.get<double>();
  if (!w.is_string()) return std::nullopt;
  const std::string text(getrimmt(w.get_ref<const std::string&>()));
  if (text.empty()) return std::nullopt;
  // from_chars takes a leading minus but no plus, so one plus is stepped over. It also accepts
  // "inf" and "nan", which is why callers still have to test the result for being finite.
  const char* anfang = text.data() + (text[0] == '+' ? 1 : 0);
  double x = 0;
  const auto [ende, fehler] = std::from_chars(anfang, text.data() + text.size(), x);
  // The whole text has to be used up: "12 km" stops at the blank and gives nothing, and so does a
  // number outside the range of double.
  if (fehler != std::errc() || ende != text.data() + text.size()) return std::nullopt;
  return x;
}

std::string sp() { return std::string(SCHMALES_LEERZEICHEN); }

// Expects bare digits, since a sign would be counted as one of them. A separator goes in wherever
// the digits still to come are a multiple of three: for "1234567" that is before index 1 (six
// left) and index 4 (three left), giving 1, 234 and 567.
std::string gruppiert(std::string_view ziffern) {
  const std::string trenner = t("zahlen.tausender", {{"sp", sp()}});
  std::string aus;
  for (std::size_t i = 0; i < ziffern.size(); ++i) {
    if (i > 0 && (ziffern.size() - i) % 3 == 0) aus += trenner;
    aus += ziffern[i];
  }
  return aus;
}


// A text is taken out directly because dump would put it in quotes and escape it.
std::string als_text(const Wert& w) {
  if (w.is_string()) return w.get<std::string>();
  if (w.is_null()) return "";
  return w.dump();
}

std::optional<std::string_view> bewertung_schluessel(const Wert& stufe) {
  const std::string k = helfer::klein_ascii(getrimmt(als_text(stufe)));
  for (const auto& [schreibweise, schluessel] : BEWERTUNG_SCHLUESSEL)
    if (k == schreibweise) return schluessel;
  return std::nullopt;
}

// ---- reading dates ----

using namespace std::chrono;

// The month is checked as an int as well, because chrono's month only holds small values and a
// large one would not survive the conversion. ymd.ok() catches days the month doesn't have, such
// as 30 February. Hour 24 and second 60 are refused.
bool gueltig(const Datumzeit& d) {
  const year_month_day ymd{year{d.jahr}, month{static_cast<unsigned>(d.monat)}, day{static_cast<unsigned>(d.tag)}};
  return d.monat >= 1 && d.monat <= 12 && d.tag >= 1 && ymd.ok() && d.stunde >= 0 && d.stunde <= 23 &&
         d.minute >= 0 && d.minute <= 59 && d.sekunde >= 0 && d.sekunde <= 59;
}

// A cursor over a text that must outlive it. A read that fails may already have moved the cursor:
// ziffern keeps the digits it took even when there were too few. Whoever wants to try something
// else goes back with zurueck or starts a new reader.
class Leser {
 public:
  explicit Leser(std::string_view s) : s_(s) {}
  bool ende() const { return pos_ == s_.size(); }
  bool zeichen(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) return ++pos_, true;
    return false;
  }
  bool ist(char c) const { return pos_ < s_.size() && s_[pos_] == c; }
  bool vor_ziffer() const { return pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9'; }
  // Between min and max digits (as many as there are).
  bool ziffern(int min, int max, int& wert) {
    std::size_t n = 0;
    wert = 0;
    // Stopping at max digits lets two fields stand side by side without a separator, as in
    // 20260727, and keeps wert far from overflow.
    while (pos_ < s_.size() && n < static_cast<std::size_t>(max) && s_[pos_] >= '0' && s_[pos_] <= '9') {
      wert = wert * 10 + (s_[pos_++] - '0');
      ++n;
    }
    return n >= static_cast<std::size_t>(min);
  }
  // Steps over the digits of a fraction, at least one. Their value is dropped, as Datumzeit holds
  // whole seconds.
  bool bruch() {
    const std::size_t start = pos_;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }
  std::size_t pos() const { return pos_; }
  void zurueck(std::size_t p) { pos_ = p; }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

// The store's forms: Y-M-D with "T" or a blank and h:m[:s], or D.M.Y; month,
// day, hour, minute and second with one or two digits.
std::optional<Datumzeit> feste_form(std::string_view s) {
  Datumzeit d;
  {
    Leser l(s);
    if (l.ziffern(4, 4, d.jahr) && l.zeichen('-') && l.ziffern(1, 2, d.monat) && l.zeichen('-') &&
        l.ziffern(1, 2, d.tag)) {
      // The text may end after the date, after the minutes or after the seconds; parts that were
      // not written stay 0.
      if (l.ende()) return gueltig(d) ? std::optional(d) : std::nullopt;
      if ((l.zeichen('T') || l.zeichen(' ')) && l.ziffern(1, 2, d.stunde) && l.zeichen(':') &&
          l.ziffern(1, 2, d.minute)) {
        if (l.ende()) return gueltig(d) ? std::optional(d) : std::nullopt;
        if (l.zeichen(':') && l.ziffern(1, 2, d.sekunde) && l.ende())
          return gueltig(d) ? std::optional(d) : std::nullopt;
      }
    }
  }
  // The first attempt has moved its reader, so the day-first form starts again at the front with a
  // new one.
  Leser l(s);
  d = {};
  if (l.ziffern(1, 2, d.tag) && l.zeichen('.') && l.ziffern(1, 2, d.monat) && l.zeichen('.') &&
      l.ziffern(4, 4, d.jahr) && l.ende())
    return gueltig(d) ? std::optional(d) : std::nullopt;
  return std::nullopt;
}

// An ISO year has 53 weeks when 1 January is a Thursday, or a Wednesday in a leap year: 2026
// begins on a Thursday and 2020, a leap year, on a Wednesday, so both have a week 53.
bool hat_53_wochen(int jahr) {
  const weekday neujahr{sys_days{year{jahr} / January / 1}};
  const bool schalt = year{jahr}.is_leap();
  return neujahr == Thursday || (schalt && neujahr == Wednesday);
}

// Date part of ISO 8601: 2026-07-27, 20260727, 2026-W31, 2026-W31-1, 2026W311.
bool iso_datum(Leser& l, Datumzeit& d) {
  if (!l.ziffern(4, 4, d.jahr)) return false;
  // The first hyphen decides between the extended and the basic form; the later separators must
  // then follow the same form.
  const bool erweitert = l.zeichen('-');
  if (l.zeichen('W')) {
    int woche = 0, wochentag = 1;
    if (!l.ziffern(2, 2, woche)) return false;
    // Without a weekday the date stands for the Monday of its week, from the starting value 1.
    if (erweitert ? l.zeichen('-') : l.vor_ziffer()) {
      if (!l.ziffern(1, 1, wochentag) || wochentag < 1 || wochentag > 7) return false;
    }
    if (woche < 1 || woche > 53 || (woche == 53 && !hat_53_wochen(d.jahr))) return false;
    // 4 January always lies in ISO week 1, so the Monday on or before it starts the count. For
    // 2026-W31-1: 4 January 2026 is a Sunday, its Monday is 29 December 2025, and 30 weeks (210
    // days) later comes 27 July 2026.
    const sys_days vierter{year{d.jahr} / January / 4};
    const sys_days montag = vierter - days{weekday{vierter}.iso_encoding() - 1};
    const year_month_day ymd{montag + days{(woche - 1) * 7 + (wochentag - 1)}};
    // The year is written back too, because a week can reach into the neighbouring year:
    // 2026-W01-1 is 29 December 2025.
    d.jahr = static_cast<int>(ymd.year());
    d.monat = static_cast<int>(static_cast<unsigned>(ymd.month()));
    d.tag = static_cast<int>(static_cast<unsigned>(ymd.day()));
    return true;
  }
  if (!l.ziffern(2, 2, d.monat)) return false;
  if (erweitert && !l.zeichen('-')) return false;
  return l.ziffern(2, 2, d.tag);
}

// Time part: hh[:mm[:ss[.f]]] or hh[mm[ss[.f]]].
bool iso_uhrzeit(Leser& l, Datumzeit& d) {
  if (!l.ziffern(2, 2, d.stunde)) return false;
  const bool erweitert = l.ist(':');
  // Reads one optional two-digit part. When it isn't there the cursor returns to where it stood,
  // so that an offset can still be read from that place and a stray colon is left over for the
  // caller's end check to refuse.
  const auto teil = [&](int& wert) {
    const std::size_t p = l.pos();
    if (erweitert && !l.zeichen(':')) return false;
    if (l.ziffern(2, 2, wert)) return true;
    l.zurueck(p);
    return false;
  };
  // Each part is tried only if the one before it was there. Missing parts are fine; the only
  // failure here is a decimal mark without digits after it.
  if (teil(d.minute) && teil(d.sekunde) && (l.zeichen('.') || l.zeichen(',')) && !l.bruch()) return false;
  return true;
}

// Offset: +hh, +hh:mm, +hhmm, +hh:mm:ss; read and left as it is.
bool iso_versatz(Leser& l) {
  // No sign means no offset, which is valid. Anything else left in the text is refused by the
  // caller's check for the end.
  if (!l.zeichen('+') && !l.zeichen('-')) return true;
  int h = 0, m = 0, s = 0;
  if (!l.ziffern(2, 2, h) || h > 23) return false;
  const bool erweitert = l.zeichen(':');
  // "+02" may end here, "+02:" may not.
  if (l.ende()) return !erweitert;
  if (!l.ziffern(2, 2, m) || m > 59) return false;
  if (l.ende()) return true;
  if (erweitert && !l.zeichen(':')) return false;
  if (!l.ziffern(2, 2, s) || s > 59) return false;
  if (l.zeichen('.') && !l.bruch()) return false;
  return true;
}

std::optional<Datumzeit> iso_8601(std::string_view s) {
  Leser l(s);
  Datumzeit d;
  if (!iso_datum(l, d)) return std::nullopt;
  if (!l.ende()) {
    if (!l.zeichen('T') && !l.zeichen(' ')) return std::nullopt;
    // The order follows the text, and the end check comes last so that trailing characters make
    // the whole text unreadable.
    if (!iso_uhrzeit(l, d) || !iso_versatz(l) || !l.ende()) return std::nullopt;
  }
  return gueltig(d) ? std::optional(d) : std::nullopt;
}

std::string zwei(int n) { return fmt::format("{:02d}", n); }

// A value's rounded digits ("-1234.5"), or, where it is no figure to show, the text that
// stands in its place.
struct Ziffern {
  std::string text;
  bool zahl = false;
};

Ziffern ziffern(double x, int nachkomma) {
  // Beyond a whole number the program can hold, a figure is nonsense from a damaged
  // file, not something to print as hundreds of digits.
  if (!ganzzahl::aus<std::int64_t>(x)) return {std::string(LEERWERT)};
  // fmt writes the correctly rounded decimal of the binary value, exact halves to even,
  // and keeps the minus of a value that rounds to zero.
  return {fmt::format("{:.{}f}", x, std::max(0, nachkomma)), true};
}

Ziffern ziffern(const Wert& wert, int nachkomma) {
  if (wert.is_null()) return {std::string(LEERWERT)};
  // Texts leave before als_zahl is asked: a stored "12" is shown as it stands, neither rounded nor
  // grouped, although als_zahl could read it. A boolean does go on and becomes 1 or 0.
  if (wert.is_string()) return {wert.get<std::string>()};
  const auto x = als_zahl(wert);
  if (!x) return {als_text(wert)};
  return ziffern(*x, nachkomma);
}

// Grouped digits in the active language with the unit; a stand-in text unchanged.
std::string gezeigt(const Ziffern& z, std::string_view einheit) {
  if (!z.zahl) return z.text;
  const std::string& roh = z.text;
  // The sign is taken off before grouping and put back in front. "-1234.5" is split into "-",
  // "1234" and "5"; only the whole part is grouped, and the decimals follow the language's decimal
  // mark.
  const bool negativ = roh.front() == '-';
  const std::string_view betrag = std::string_view(roh).substr(negativ ? 1 : 0);
  const auto punkt = betrag.find('.');
  std::string aus = negativ ? "-" : "";
  aus += gruppiert(betrag.substr(0, punkt));
  if (punkt != std::string_view::npos) aus += t("zahlen.komma") + std::string(betrag.substr(punkt + 1));
  return aus + std::string(einheit);
}

}  // namespace

// ---- numbers and rates ----

std::string zahl(const Wert& wert, int nachkomma, std::string_view einheit) {
  return gezeigt(ziffern(wert, nachkomma), einheit);
}

// The cast picks the overload for double; without it the call would come straight back here.
std::string zahl(std::int64_t wert) { return zahl(static_cast<double>(wert)); }

std::string zahl(double wert, int nachkomma, std::string_view einheit) {
  return gezeigt(ziffern(wert, nachkomma), einheit);
}

std::string zahl(std::optional<double> wert, int nachkomma, std::string_view einheit) {
  return wert ? zahl(*wert, nachkomma, einheit) : std::string(LEERWERT);
}

std::string zahl_konsole(const Wert& wert, int nachkomma) { return ziffern(wert, nachkomma).text; }

std::string zahl_nie_null(const Wert& wert, int nachkomma, std::string_view einheit) {
  if (!wert.is_number()) return zahl(wert, nachkomma, einheit);
  return zahl_nie_null(wert.get<double>(), nachkomma, einheit);
}

std::string zahl_nie_null(double wert, int nachkomma, std::string_view einheit) {
  constexpr int HOECHSTENS = 12;
  // Tests the text the reader would see, not the value: 0.15 with no decimals is written "0",
  // which has no digit from 1 to 9.
  const auto liest_null = [&](int stellen) {
    return fmt::format("{:.{}f}", wert, std::max(0, stellen)).find_first_of("123456789") == std::string::npos;
  };
  if (wert == 0.0 || !std::isfinite(wert) || !liest_null(nachkomma)) return zahl(wert, nachkomma, einheit);
  // The shortest form that reads back as the same value ("0.15", "0.004"); a value
  // too small for the buffer takes the most decimals.
  std::array<char, 64> kurz{};
  const auto [ende, fehler] = std::to_chars(kurz.data(), kurz.data() + kurz.size(), wert, std::chars_format::fixed);
  const std::string_view form(kurz.data(), static_cast<std::size_t>(ende - kurz.data()));
  const auto punkt = form.find('.');
  // Counts the characters after the point: "0.15" has four, with the point at index 1, so two
  // decimals. After a failed conversion form is not used.
  const int stellen = fehler != std::errc() ? HOECHSTENS
                      : punkt == std::string_view::npos ? 0
                                                         : static_cast<int>(form.size() - punkt - 1);
  // The caller's number of decimals is the lower limit, so a figure never gets fewer than asked
  // for.
  return zahl(wert, std::max(nachkomma, std::min(stellen, HOECHSTENS)), einheit);
}

Vertrauenswert vertrauenswert(std::optional<std::int64_t> treffer, std::optional<std::int64_t> g) {
  // From here on *g is at least 3, which the division and the bounds of clamp below rely on.
  if (!treffer || !g || *g < WERT_VERBERGEN_UNTER) return {text_zu_wenig(), true};
  const std::int64_t h = std::clamp<std::int64_t>(*treffer, 0, *g);
  if (*g < PROZENT_AB_BEOBACHTUNGEN) return {t("zahlen.von", {{"treffer", h}, {"gesamt", *g}})};
  // h * 100 / g rounded, exact halves to the even neighbour, in whole numbers.
  const __int128 zaehler = static_cast<__int128>(h) * 100;
  // The product is held in 128 bits because h * 100 can go beyond 64 bits for large counts. The
  // division cuts off, and the remainder then decides about rounding up.
  auto prozent = static_cast<std::int64_t>(zaehler / *g);
  const __int128 rest2 = (zaehler % *g) * 2;
  // Doubling the remainder compares it with half of the total without fractions. 1 of 40 is 2.5:
  // the remainder 20 doubled equals 40 and 2 is even, so it stays 2. 3 of 40 is 7.5, and the odd 7
  // goes up to 8.
  if (rest2 > *g || (rest2 == *g && prozent % 2 != 0)) ++prozent;
  return {t("zahlen.prozent_von", {{"prozent", prozent}, {"sp", sp()}, {"treffer", h}, {"gesamt", *g}})};
}

double anteil_zeigen(const Wert& treffer, const Wert& gesamt) {
  const auto g = als_zahl(gesamt);
  if (!g || !std::isfinite(*g) || *g < WERT_VERBERGEN_UNTER) return 0.0;
  const double h = als_zahl(treffer).value_or(0.0);
  // clamp would pass NaN through, and a text "nan" can get this far. Unreadable hits already count
  // as 0.
  if (std::isnan(h)) return 0.0;
  return std::clamp(h / *g, 0.0, 1.0);
}

std::string text_zu_wenig() { return t("zahlen.zu_wenige"); }

bool ist_zu_wenig(const Wert& text) {
  if (!text.is_string()) return false;
  // Looks through all languages, so a text made before a language switch is still recognised. The
  // match is exact, without trimming.
  for (const auto& [code, fassung] : sprache::texte("zahlen.zu_wenige"))
    if (text.get_ref<const std::string&>() == fassung) return true;
  return false;
}

// ---- dates and durations ----

std::optional<Datumzeit> datum_lesen(const Wert& wert) {
  if (wert.is_null()) return std::nullopt;
  // Other values are read through their JSON text, so the number 20260727 is taken as the basic
  // ISO form. The temporary text lives until the call has returned, and the result keeps no view
  // of it.
  return datum_lesen(wert.is_string() ? std::string_view(wert.get_ref<const std::string&>()) : als_text(wert));
}

std::optional<Datumzeit> datum_lesen(std::string_view roh) {
  std::string text(getrimmt(roh));
  // The UTC mark is dropped, not applied: "2026-07-27T01:19:00Z" keeps 01:19.
  std::erase(text, 'Z');
  if (text.empty()) return std::nullopt;
  if (auto d = feste_form(text)) return d;
  return iso_8601(text);
}

std::string datum(const Wert& iso, bool mit_zeit, bool kurz) { return datum(datum_lesen(iso), mit_zeit, kurz); }

std::string datum(const Datumzeit& d, bool mit_zeit, bool kurz) {
  // The values are written in the call: Werte only views its braced list, which
  // ends with the full expression.
  std::string text = t(kurz ? "datum.kurz" : "datum.lang", {{"tt", zwei(d.tag)},
                                                            {"mm", zwei(d.monat)},
                                                            {"tag", d.tag},
                                                            {"mon", monat_kurz(d.monat)},
                                                            {"jjjj", d.jahr}});
  // The date is finished first and then set into a second pattern, so each language decides how
  // date and time are joined. Seconds are not shown.
  if (!mit_zeit) return text;
  return t("datum.mit_zeit", {{"datum", text}, {"zeit", zwei(d.stunde) + ":" + zwei(d.minute)}});
}

std::string datum(const std::optional<Datumzeit>& wann, bool mit_zeit, bool kurz) {
  return wann ? datum(*wann, mit_zeit, kurz) : std::string(LEERWERT);
}

std::string datum(std::chrono::year_month_day tag, bool mit_zeit, bool kurz) {
  if (!tag.ok()) return std::string(LEERWERT);
  return datum(Datumzeit{static_cast<int>(tag.year()), static_cast<int>(static_cast<unsigned>(tag.month())),
                         static_cast<int>(static_cast<unsigned>(tag.day()))},
               mit_zeit, kurz);
}

// All the names stand in one catalog text, separated by white space, and are split anew at each
// call.
std::string monat_kurz(int nummer) {
  const std::string namen = t("datum.monate_kurz");
  std::vector<std::string> teile;
  std::size_t pos = 0;
  while ((pos = namen.find_first_not_of(" \t\n", pos)) != std::string::npos) {
    const auto ende = namen.find_first_of(" \t\n", pos);
    teile.push_back(namen.substr(pos, ende - pos));
    // After the last name ende is npos: substr has then taken the rest, and the next search from
    // npos ends the loop.
    pos = ende;
  }
  if (nummer < 1 || nummer > static_cast<int>(teile.size())) return std::to_string(nummer);
  return teile[static_cast<std::size_t>(nummer - 1)];
}

std::string dauer(const Wert& sekunden) {
  const auto x = als_zahl(sekunden);
  if (!x || !std::isfinite(*x)) return std::string(LEERWERT);
  const double gerundet = std::nearbyint(*x);  // the default rounding mode takes halves to even
  // The range is tested after rounding, so 59.6 counts as 60 and is shown as one minute, not as 60
  // seconds.
  const auto ganz = ganzzahl::aus<std::int64_t>(gerundet);
  if (!ganz || *ganz < 0) return std::string(LEERWERT);
  const std::int64_t s = *ganz;
  if (s < 60) return t("dauer.sekunden", {{"s", s}});
  if (s < 3600) {
    if (s % 60 == 0) return t("dauer.minuten", {{"min", s / 60}});
    return t("dauer.minuten_sekunden", {{"min", s / 60}, {"s", s % 60}});
  }
  // Evaluated from left to right: 4980 s leave 1380 s past the hour, which are 23 minutes. From
  // one hour on, leftover seconds are cut off, so 7199 s read as 1 h 59 min.
  const std::int64_t minuten = s % 3600 / 60;
  if (minuten == 0) return t("dauer.stunden", {{"h", s / 3600}});
  return t("dauer.stunden_minuten", {{"h", s / 3600}, {"min", minuten}});
}

// ---- results and ratings ----

Ausgang ausgang(const Wert& e) {
  if (e.is_boolean()) return e.get<bool>() ? Ausgang::sieg : Ausgang::niederlage;
  if (e.is_number()) {
    const double x = e.get<double>();
    // Only exactly 1 and 0 count, and only as numbers; the text "1" is unknown, since texts are
    // compared with the words below alone.
    return x == 1.0 ? Ausgang::sieg : x == 0.0 ? Ausgang::niederlage : Ausgang::unbekannt;
  }
  if (!e.is_string()) return Ausgang::unbekannt;
  const std::string k = helfer::klein_ascii(getrimmt(e.get_ref<const std::string&>()));
  for (std::string_view s : {"win", "sieg", "victory", "gewonnen"})
    if (k == s) return Ausgang::sieg;
  for (std::string_view s : {"lose", "loss", "defeat", "verloren", "niederlage"})
    if (k == s) return Ausgang::niederlage;
  return Ausgang::unbekannt;
}

std::string ergebnis_farbe(Ausgang ergebnis) {
  // There is no default branch, so a compiler that checks switches can point out a newly added
  // outcome. The same holds for the sign and the word below.
  switch (ergebnis) {
    case Ausgang::sieg: return farbe("sieg");
    case Ausgang::niederlage: return farbe("niederlage");
    case Ausgang::unbekannt: break;
  }
  return farbe("tinte_matt");
}

std::string ergebnis_zeichen(Ausgang ergebnis) {
  switch (ergebnis) {
    case Ausgang::sieg: return "\u2714";
    case Ausgang::niederlage: return "\u2718";
    case Ausgang::unbekannt: break;
  }
  return "\u00b7";
}

std::string ergebnis_wort(Ausgang ergebnis) {
  switch (ergebnis) {
    case Ausgang::sieg: return t("ergebnis.sieg");
    case Ausgang::niederlage: return t("ergebnis.niederlage");
    case Ausgang::unbekannt: break;
  }
  return t("ergebnis.unbekannt");
}

std::string ergebnis_text(Ausgang ergebnis) { return ergebnis_zeichen(ergebnis) + " " + ergebnis_wort(ergebnis); }

// These four classify the raw value through ausgang, so its colour, sign and word always agree.
std::string ergebnis_farbe(const Wert& ergebnis) { return ergebnis_farbe(ausgang(ergebnis)); }
std::string ergebnis_zeichen(const Wert& ergebnis) { return ergebnis_zeichen(ausgang(ergebnis)); }
std::string ergebnis_wort(const Wert& ergebnis) { return ergebnis_wort(ausgang(ergebnis)); }
std::string ergebnis_text(const Wert& ergebnis) { return ergebnis_text(ausgang(ergebnis)); }

// Not the opposite of ist_niederlage: an unknown result is neither, and !ist_sieg must not be read
// as a defeat.
bool ist_sieg(const Wert& ergebnis) { return ausgang(ergebnis) == Ausgang::sieg; }
bool ist_niederlage(const Wert& ergebnis) { return ausgang(ergebnis) == Ausgang::niederlage; }

std::string bewertung_wort(const Wert& stufe) {
  const auto schluessel = bewertung_schluessel(stufe);
  // An unknown level is shown as stored, with its own case and blanks; the trimmed lower-case form
  // serves only the lookup.
  return schluessel ? t(*schluessel) : als_text(stufe);
}

std::string bewertung_farbe(const Wert& stufe) {
  // Two lookups: spelling to catalog key, then key to colour name. A key without a colour entry
  // ends at the same fallback as an unknown level.
  if (const auto schluessel = bewertung_schluessel(stufe))
    for (const auto& [k, name] : BEWERTUNG_FARBE)
      if (k == *schluessel) return farbe(name);
  return farbe("tinte_zweit");
}

}  // namespace qv::app_theme
