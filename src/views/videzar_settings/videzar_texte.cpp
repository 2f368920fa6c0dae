/*
 * Builds the strings the settings view shows and turns typed or stored values into text and back.
 * Labels are looked up through t() on each call, so after a language switch the caller must fetch
 * them again. The tables of keys stay fixed; the functions here pair them with translated text.
 * Number input goes through zahl_text first and is then parsed strictly by zahl_lesen. One
 * function works on live widgets instead, tying a label's wrap width to another widget's size.
 */
#include "views/videzar_settings/videzar_texte.hpp"

#include <charconv>
#include <cmath>
#include <memory>
#include <variant>

#include "foundation/app_theme.hpp"
#include "foundation/helfer.hpp"
#include "foundation/sprache.hpp"
#include "tk/tk.hpp"

namespace qv::view_videzar {

using sprache::t;

namespace {

template <std::size_t N>
std::vector<Schalter> schalter_aus(const std::array<Schalterschluessel, N>& tabelle) {
  std::vector<Schalter> aus;
  for (const auto& s : tabelle) {
    std::optional<std::string> erklaerung;
    // An empty key means no explanation: the optional stays unset and no lookup is made.
    if (!s.erklaerung.empty()) erklaerung = t(s.erklaerung);
    aus.push_back({s.schluessel, t(s.text), std::move(erklaerung)});
  }
  return aus;
}

std::string sekunden_text(double sekunden) { return app_theme::zahl(sekunden, 1, " s"); }

void alle_entfernen(std::string& text, std::string_view was) {
  // The search resumes at the place of the erasure, so adjacent hits go too. The pattern must not
  // be empty, or the loop would never end.
  for (auto stelle = text.find(was); stelle != std::string::npos; stelle = text.find(was, stelle))
    text.erase(stelle, was.size());
}

}  // namespace

std::vector<Schalter> anzeige_schalter() { return schalter_aus(ANZEIGE_SCHLUESSEL); }
std::vector<Schalter> verhalten_schalter() { return schalter_aus(VERHALTEN_SCHLUESSEL); }

std::vector<std::pair<std::string, double>> takt_stufen() {
  std::vector<std::pair<std::string, double>> aus;
  for (const auto& s : TAKT_SCHLUESSEL) aus.emplace_back(t(s.text, {{"wert", sekunden_text(s.sekunden)}}), s.sekunden);
  return aus;
}

// No state, or one not in the table, gets the text for measuring.
std::string zustandstext(const std::optional<std::string>& zustand) {
  if (zustand) {
    for (const auto z : ZUSTAND_SCHLUESSEL)
      if (*zustand == z) return t("videzar.ansicht.zustand_" + std::string(z));
  }
  return t("videzar.ansicht.zustand_messen");
}

std::map<std::string, std::string> zustandstexte() {
  std::map<std::string, std::string> aus;
  for (const auto z : ZUSTAND_SCHLUESSEL) aus[std::string(z)] = zustandstext(std::string(z));
  return aus;
}

void umbruch_koppeln(const std::string& label, const std::string& referenz, int abzug) {
  if (!tk::versuchen({"winfo", "exists", referenz}).value_or("0").starts_with("1")) return;
  // The lambda holds copies because it runs on later resizes, long after this call has returned.
  const std::string befehl = tk::widget_befehl(referenz, [label, abzug](const tk::Argumente& a) {
    if (a.empty()) return;
    int breite = 0;
    // Unreadable width leaves 0, and the floor of 240 catches that as well as narrow widgets: 600
    // less 40 gives 560, 200 less 40 gives 240.
    std::from_chars(a[0].data(), a[0].data() + a[0].size(), breite);
    (void)tk::versuchen({label, "configure", "-wraplength", std::max(240, breite - abzug)});
  });
  // "+" adds this handler beside those the reference already has; the script
  // holds only our command's name and Tk's width field.
  tk::rufen({"bind", referenz, "<Configure>", "+" + befehl + " %w"});
}

std::string zahl_text(std::string_view eingabe) {
  std::string text(eingabe);
  alle_entfernen(text, "%");
  for (const std::string_view raum : {"\u202F", "\u00A0", "\u2009", " "}) alle_entfernen(text, raum);
  text = std::string(helfer::getrimmt(text));
  // The last comma or dot is the decimal mark and earlier ones are dropped as grouping: "1.234,5
  // %" becomes "1234.5". A lone mark is decimal too, so "1.234" stays as it is.
  const auto zeichen = text.find_last_of(",.");
  if (zeichen == std::string::npos) return text;
  std::string vorn = text.substr(0, zeichen);
  std::erase_if(vorn, [](char c) { return c == ',' || c == '.'; });
  return vorn + "." + text.substr(zeichen + 1);
}

std::optional<double> zahl_lesen(std::string_view eingabe) {
  const std::string text = zahl_text(eingabe);
  if (text.empty()) return std::nullopt;
  double wert = 0.0;
  const auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), wert);
  // The whole text must be the number; "inf" and "nan" are no values for a slider.
  if (fehler != std::errc() || ende != text.data() + text.size() || !std::isfinite(wert)) return std::nullopt;
  return wert;
}

std::string punktwert(const ergebniszeilen::Punkte& wert) {
  if (const auto* ganz = std::get_if<long long>(&wert)) return app_theme::zahl(*ganz, 0);
  // Doubles above 1.5 show no decimals, those up to and including 1.5 show two.
  if (const auto* x = std::get_if<double>(&wert)) return app_theme::zahl(*x, *x > 1.5 ? 0 : 2);
  return "";
}

// The flag is true only when German is active and English text stands in for a missing German one;
// mit_luecke takes such a flag.
std::pair<std::string, bool> daten_text(std::string_view de_roh, std::string_view en_roh) {
  const std::string de(helfer::getrimmt(de_roh)), en(helfer::getrimmt(en_roh));
  if (sprache::aktuelle_sprache() == "de") {
    if (!de.empty()) return {de, false};
    return {en, !en.empty()};
  }
  return {en.empty() ? de : en, false};
}

std::string mit_luecke(const std::string& text, bool nur_englisch) {
  return nur_englisch ? t("videzar.ansicht.nur_englisch", {{"text", text}}) : text;
}

std::string vor_wie_lange(double sekunden) {
  if (sekunden < 2.0) return t("videzar.ansicht.vorhin_gerade");
  // The cast cuts off fractions, so 59.9 shows as 59.
  if (sekunden < 60.0) return t("videzar.ansicht.vorhin_sekunden", {{"s", static_cast<long long>(sekunden)}});
  return t("videzar.ansicht.vorhin_dauer", {{"dauer", app_theme::dauer(sekunden)}});
}

std::string takt_beschriftung(double sekunden) {
  // The tolerance lets a stored value with a tiny rounding difference still find its step.
  for (const auto& [text, wert] : takt_stufen())
    if (std::abs(wert - sekunden) < 0.001) return text;
  return t("videzar.ansicht.takt_eigen", {{"wert", sekunden_text(sekunden)}});
}

}  // namespace qv::view_videzar
