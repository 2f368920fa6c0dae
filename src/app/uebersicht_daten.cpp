/*
 * Sums the run archive up into the start view's figures and puts build names, foreign texts and
 * hotkeys into display form. daten_sammeln takes a snapshot, fetches the shared build identity and
 * stops early when snapshot, identity and language match those of the caller's summary; otherwise
 * it names the runs and then works out results, best day, trophies and dates over that list. The
 * identity is kept behind a lock and attempted once, a failure included, until
 * identitaet_vergessen clears it. Build names go through archetyp_anzeigen, which picks the
 * wording by the classification's source and names.
 */
#include "app/uebersicht_daten.hpp"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <iostream>
#include <mutex>
#include <set>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "evaluation/build_identity.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/helfer.hpp"
#include "foundation/sprache.hpp"
#include "game/history_archive.hpp"

namespace qv::uebersicht_daten {
namespace {

using sprache::t;

struct Wortschluessel {
  std::string_view wort;
  std::string_view schluessel;
};
constexpr std::array<Wortschluessel, 2> ARCHETYP_WORTE{{
    {"Gemischt", "uebersicht.build_gemischt"},
    {"Unbekannt", "uebersicht.build_unbekannt"},
}};
// The positions of the words of uebersicht.tastennamen.
constexpr std::array<std::string_view, 4> TASTEN_ORDNUNG{"ctrl", "alt", "shift", "win"};
struct Alias {
  std::string_view alias;
  std::string_view taste;
};
// Looked up in lower case; each leads to a word of TASTEN_ORDNUNG, none to another alias, so one
// pass is enough.
constexpr std::array<Alias, 8> TASTEN_ALIAS{{
    {"control", "ctrl"},
    {"strg", "ctrl"},
    {"steuerung", "ctrl"},
    {"umschalt", "shift"},
    {"super", "win"},
    {"windows", "win"},
    {"meta", "win"},
    {"cmd", "win"},
}};

std::mutex identitaet_sperre;
std::shared_ptr<const build_identity::BuildIdentity> identitaet;
bool identitaet_versucht = false;
// The reasons already in the log: its own lock, as a caller may report while the
// shared identity is being made.
std::mutex identitaet_gemeldet_sperre;
std::set<std::string, std::less<>> identitaet_gemeldet;

// A figure for the summary: a whole number stays whole.
Json als_figur(double w) {
  // 30.0 becomes 30, 2.5 stays as it is; a whole number too large for long long stays a double.
  if (const auto n = w == std::trunc(w) ? ganzzahl::aus<long long>(w) : std::nullopt) return *n;
  return w;
}

// Sums of figures: whole numbers stay whole.
struct Summe {
  long long ganz = 0;
  double gleitend = 0.0;
  bool nur_ganz = true;
  void dazu(double w) {
    // A figure beyond the range (or a sum past it) goes on as a float: a large
    // figure, never a wrapped negative one.
    const auto n = w == std::trunc(w) ? ganzzahl::aus<long long>(w) : std::nullopt;
    if (const auto neu = n ? ganzzahl::summe(ganz, *n) : std::nullopt) {
      ganz = *neu;
    } else {
      gleitend += w;
      nur_ganz = false;
    }
  }
  // 10, 2.5 and 7 leave 17 in ganz and 2.5 in gleitend, which gives 19.5; without the 2.5 the
  // result is the whole number 17.
  Json wert() const { return nur_ganz ? Json(ganz) : Json(static_cast<double>(ganz) + gleitend); }
};

std::vector<std::string> woerter(const std::string& text) {
  std::vector<std::string> aus;
  std::string wort;
  for (char c : text) {
    if (helfer::ist_leerraum(c)) {
      if (!wort.empty()) aus.push_back(std::move(wort));
      // A moved-from string may hold anything, so it is emptied before the next word.
      wort.clear();
    } else {
      wort += c;
    }
  }
  if (!wort.empty()) aus.push_back(std::move(wort));
  return aus;
}

// Each run of letters starts with a capital and goes on in lower case; bytes of
// other scripts count as letters and stay as they are.
std::string titelform(std::string_view text) {
  std::string aus;
  bool im_wort = false;
  for (char c : text) {
    // isalpha and its kin are undefined for negative values, which a plain char above 0x7F can be.
    const auto u = static_cast<unsigned char>(c);
    const bool buchstabe = std::isalpha(u) || u >= 0x80;
    if (u < 0x80 && std::isalpha(u))
      aus += static_cast<char>(im_wort ? std::tolower(u) : std::toupper(u));
    else
      aus += c;
    im_wort = buchstabe;
  }
  return aus;
}

// Counts the characters of UTF-8 by leaving out continuation bytes (10xxxxxx): "ä" has two bytes
// and counts as 1.
std::size_t zeichenzahl(std::string_view text) {
  return static_cast<std::size_t>(std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void besten_tag_setzen(Uebersichtsdaten& d) {
  const Startlauf* bester = nullptr;
  double tag = 0.0;
  for (const auto& run : d.durchgaenge) {
    // A run without a day counts as 0; days of 12, 15 and 15 pick the second run.
    const double t_run = run.archiv->ganzer_tag().value_or(0.0);
    if (!bester || t_run > tag) bester = &run, tag = t_run;  // the first of equal days: the newest
  }
  // No run, or a best day of 0, leaves bester_tag null and its addition empty.
  if (!bester || tag == 0.0) return;
  const history_archive::Archivlauf& lauf = *bester->archiv;
  d.bester_tag = tag;
  const std::string datum = app_theme::datum(lauf.zeitpunkt, false, true);
  if (lauf.mit_ergebnis()) {
    d.bester_tag_zusatz = t("uebersicht.tag_zusatz", {{"zeichen", app_theme::ergebnis_zeichen(lauf.ausgang())},
                                                      {"ergebnis", app_theme::ergebnis_wort(lauf.ausgang())},
                                                      {"build", bester->build},
                                                      {"datum", datum}});
  } else {
    d.bester_tag_zusatz = t("uebersicht.tag_zusatz_ohne", {{"build", bester->build}, {"datum", datum}});
  }
}

}  // namespace

Uebersichtsdaten daten_sammeln(const std::function<history_archive::Stand()>& lesen, const Herkunft* bisher) {
  Uebersichtsdaten d;
  history_archive::Stand stand;
  try {
    stand = lesen ? lesen() : history_archive::archivstand();
  } catch (...) {
    d.fehler = t("uebersicht.fehler_mit_grund", {{"grund", helfer::ausnahme_meldung(std::current_exception())}});
    return d;
  }
  const auto identitaet = gemeinsame_identitaet();
  d.herkunft = {stand, identitaet, sprache::aktuelle_sprache()};
  // A null snapshot never counts as unchanged: it goes on below and gives an ok summary with no
  // runs. The language is part of the comparison because build names and additions are already
  // worded in it.
  if (stand && bisher && *bisher == d.herkunft) {
    d.ok = d.wie_bisher = true;
    return d;
  }
  if (stand) {
    // Entries whose record isn't a JSON object are left out of every figure; the rest keep the
    // snapshot's order, which front() and the best day rely on as newest first.
    for (const auto& run : stand->laeufe)
      if (run->satz.is_object()) d.durchgaenge.push_back({run, buildname(identitaet.get(), *run)});
  }
  d.ok = true;
  d.anzahl = static_cast<int>(d.durchgaenge.size());
  // The code below needs at least one run: front() on an empty list and reading an empty bestwert
  // would be undefined.
  if (d.anzahl == 0) return d;

  for (const auto& run : d.durchgaenge) {
    d.siege += run.archiv->sieg_streng();
    d.niederlagen += run.archiv->niederlage_streng();
  }
  d.letztes_ergebnis = d.durchgaenge.front().archiv->ergebnis_anzeige();
  besten_tag_setzen(d);

  Summe summe;
  // Starts empty rather than at 0, so the first run sets it even with a negative figure. Runs
  // without trophies count as 0: 30, none and 45.5 give a total of 75.5 and a best of 45.5.
  std::optional<double> bestwert;
  for (const auto& run : d.durchgaenge) {
    const double wert = run.archiv->trophaeen.value_or(0.0);
    summe.dazu(wert);
    if (!bestwert || wert > *bestwert) bestwert = wert;
  }
  d.trophaeen_gesamt = summe.wert();
  d.trophaeen_bestwert = als_figur(*bestwert);

  for (const auto& run : d.durchgaenge) {
    const std::string& datum = run.archiv->datum_text();
    if (datum.empty()) continue;
    // Compared as text, which matches the order in time only for dates written from the year down
    // with fixed widths.
    if (!d.erstes_datum || datum < *d.erstes_datum) d.erstes_datum = datum;
    if (!d.letztes_datum || datum > *d.letztes_datum) d.letztes_datum = datum;
  }
  for (auto* datum : {&d.erstes_datum, &d.letztes_datum})
    if (*datum) **datum = helfer::vorne(**datum, 10);
  return d;
}

std::shared_ptr<const build_identity::BuildIdentity> gemeinsame_identitaet() {
  std::lock_guard sperre(identitaet_sperre);
  if (!identitaet && !identitaet_versucht) {
    identitaet_versucht = true;
    try {
      identitaet = std::make_shared<const build_identity::BuildIdentity>();
    } catch (const std::exception& e) {
      identitaet_fehlt(e.what());
    }
  }
  return identitaet;
}

void identitaet_fehlt(std::string_view grund) {
  std::lock_guard sperre(identitaet_gemeldet_sperre);
  if (identitaet_gemeldet.emplace(grund).second) std::cerr << "Build-Erkennung nicht verfügbar: " << grund << std::endl;
}

void identitaet_vergessen() {
  {
    // Released before the second lock is taken: gemeinsame_identitaet holds this one while
    // identitaet_fehlt takes the other, so nesting them the other way round could deadlock.
    std::lock_guard sperre(identitaet_sperre);
    identitaet.reset();
    identitaet_versucht = false;
  }
  std::lock_guard sperre(identitaet_gemeldet_sperre);
  identitaet_gemeldet.clear();
}

std::string buildname(const build_identity::BuildIdentity* identitaet, const history_archive::Archivlauf& run) {
  if (!identitaet) return std::string(app_theme::LEERWERT);
  // A classification that throws costs only this run its name, not the whole summary.
  try {
    return archetyp_anzeigen(identitaet->classify(run.turm_slugs));
  } catch (...) {
    return std::string(app_theme::LEERWERT);
  }
}

std::string archetyp_anzeigen(const build_identity::Einordnung& e) {
  const std::string name(helfer::getrimmt(e.name));
  if (name.empty()) return std::string(app_theme::LEERWERT);
  // Checked before the archetype: a meta build's name stays as it is even if it equals its
  // archetype, which the next line would translate.
  if (e.quelle == "meta") return name;
  if (name == e.archetype && !e.archetype_en.empty()) return sprache::aktuelle_sprache() == "de" ? name : e.archetype_en;
  // Reached by "Gemischt" with the archetype "Flamme", as the name differs from the archetype, and
  // by names without an English form.
  for (const auto& w : ARCHETYP_WORTE)
    if (name == w.wort) return t(w.schluessel);
  return fremdtext(name);
}

std::string gruppenname_anzeigen(const build_identity::BuildIdentity& identitaet, std::string_view gruppe) {
  const build_identity::Einordnung e = identitaet.gruppe_einordnen(gruppe);
  return e.quelle.empty() ? std::string(gruppe) : archetyp_anzeigen(e);
}

std::vector<Archetypbeispiel> archetyp_beispiele() {
  auto einordnung = [](std::string name, std::string quelle, std::string de, std::string en) {
    build_identity::Einordnung e;
    e.name = std::move(name), e.quelle = std::move(quelle), e.archetype = std::move(de), e.archetype_en = std::move(en);
    return e;
  };
  return {
      {einordnung("Frost", "eigen", "Frost", "Frost"), "Frost", "Frost"},
      {einordnung("Flamme", "eigen", "Flamme", "Flame"), "Flamme", "Flame"},
      {einordnung("Dunkelheit", "eigen", "Dunkelheit", "Dark"), "Dunkelheit", "Dark"},
      {einordnung("Goldene Wacht", "meta", "Heilig", "Holy"), "Goldene Wacht", "Goldene Wacht"},
      {einordnung("Gemischt", "eigen", "Flamme", "Flame"), "Gemischt", "Mixed"},
      {einordnung("Unbekannt", "leer", "Gemischt", ""), "Unbekannt", "Unknown"},
      {einordnung("  ", "leer", "Gemischt", ""), std::string(app_theme::LEERWERT), std::string(app_theme::LEERWERT)},
  };
}

std::string fremdtext(const Json& text, const std::optional<std::string>& quelle) {
  const std::string s = text.is_null() ? "" : text.is_string() ? text.get<std::string>() : json_io::py_text(text);
  if (s.empty() || !quelle || quelle->empty() || *quelle == sprache::aktuelle_sprache()) return s;
  return t("uebersicht.nicht_uebersetzt", {{"text", s}});
}

std::string tastenname(std::string_view teil) {
  const std::vector<std::string> namen = woerter(t("uebersicht.tastennamen"));
  std::string klein = helfer::klein_unicode(teil);
  for (const auto& a : TASTEN_ALIAS)
    if (klein == a.alias) klein = a.taste;
  // "strg" became "ctrl", position 0, so the catalog's first word is shown. A catalog entry with
  // fewer words than positions falls through to the forms below instead of reading past the end.
  for (std::size_t i = 0; i < TASTEN_ORDNUNG.size(); ++i)
    if (klein == TASTEN_ORDNUNG[i] && i < namen.size()) return namen[i];
  if (zeichenzahl(teil) == 1) return helfer::gross_unicode(teil);
  return titelform(teil);
}

std::string kuerzel_text(const Json& kombination) {
  const std::string text = kombination.is_null() ? "" : kombination.is_string() ? kombination.get<std::string>()
                                                                                  : json_io::py_text(kombination);
  std::vector<std::string> teile;
  std::size_t ab = 0;
  while (ab <= text.size()) {
    // "ctrl++h" gives "ctrl", an empty part that is skipped, and "h"; ab then is 8, past the size
    // of 7, and the loop ends.
    const std::size_t plus = std::min(text.find('+', ab), text.size());
    const std::string_view teil = helfer::getrimmt(std::string_view(text).substr(ab, plus - ab));
    if (!teil.empty()) teile.push_back(tastenname(teil));
    ab = plus + 1;
  }
  if (teile.empty()) return std::string(app_theme::LEERWERT);
  return fmt::format("{}", fmt::join(teile, " + "));
}

}  // namespace qv::uebersicht_daten
