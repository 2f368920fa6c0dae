/*
 * Builds two Tk views of one archived run: a side panel with the full details and a review card
 * with the result, a few figures and the run's rank in the archive. The helpers turn the stored
 * record into display text and settle what appears when a value is missing. Both constructors
 * create the fixed parts once and leave the outer widget pfad_ unpacked for the caller to place.
 * After that, zeigen and fuellen empty the variable area, rebuild it for a run and keep a copy of
 * that run in run_. Each texte_erneuern relabels fixed texts, so texts made from a run need a new
 * zeigen or fuellen.
 */
#include "app/durchgang_anzeige.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/uebersicht_daten.hpp"
#include "evaluation/build_identity.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/helfer.hpp"
#include "foundation/sprache.hpp"

namespace qv::app {
namespace {

using app_theme::farbe;
using json_io::Json;
using sprache::t;
using tk::rufen;

constexpr int SEITENRAND = 20;
// Outer margin of the scroll area. Together with INNENRAND it makes up SEITENRAND, 8 + 12 = 20, so
// the panel's content keeps its left edge when either margin changes.
constexpr int ROLLRAND = 8;
// The panel's content starts this far inside its scroll area, so that it lines up with the head.
constexpr int INNENRAND = SEITENRAND - ROLLRAND;
constexpr int KARTENABSTAND = 20;
constexpr int ZEILENABSTAND = 4;
constexpr int WERTE_RAND = 40;
// Minimum width of the review card's label column. Values start at the same position as long as no
// label is wider than this.
constexpr int BESCHRIFTUNG_BREITE = 170;
constexpr int TURMNAME_UMBRUCH = 170;
constexpr std::string_view TRENNER = "  \u00B7  ";

// Creates a borderless frame and returns its path without packing it. Tk accepts -class only when
// a frame is created, so the class has to be passed in here.
std::string flach(const std::string& eltern, const std::string& grund, const char* klasse = "Frame") {
  const std::string p = app_theme::neuer_pfad(eltern);
  rufen({"frame", p, "-class", klasse, "-background", grund, "-borderwidth", 0, "-highlightthickness", 0});
  return p;
}

// Only the thickness of one pixel is set. The length comes from the caller, who must pack a
// vertical line with -fill y and a horizontal one with -fill x, or it stays invisible.
std::string linie(const std::string& eltern, bool senkrecht) {
  const std::string p = app_theme::neuer_pfad(eltern);
  rufen({"frame", p, senkrecht ? "-width" : "-height", 1, "-background", farbe("linie"), "-borderwidth", 0,
         "-highlightthickness", 0});
  return p;
}

// Destroys the direct children, and Tk removes their descendants with them. The widget itself
// stays, so its path and its own packing remain valid for the next filling.
void leeren(const std::string& widget) {
  for (const auto& kind : tk::als_liste(rufen({"winfo", "children", widget}))) rufen({"destroy", kind});
}

// Numbers by the display's rule, anything else as text, shown as every text from the save is.
std::string wert_text(const Json& wert) {
  if (wert.is_number()) return app_theme::zahl_nie_null(wert);
  // A string is read directly, while null, booleans, lists and objects are first turned into text
  // by py_text.
  return helfer::sichtbar(wert.is_string() ? wert.get_ref<const std::string&>() : json_io::py_text(wert));
}

// The type test comes first because get<double> throws on text or null. Missing, non-numeric and
// zero values all count as no figure.
bool ist_figur(const Json& w) { return w.is_number() && w.get<double>() != 0.0; }

// Joins the names of the first BEGEGNUNGEN_HOECHSTENS entries with commas. An entry is either an
// object with a "name" field or the name itself. A null name still takes up one of the places, as
// an empty text.
std::string begegnungstext(const Json& begegnungen) {
  std::vector<std::string> namen;
  for (const auto& b : begegnungen) {
    if (static_cast<int>(namen.size()) == BEGEGNUNGEN_HOECHSTENS) break;
    const Json& name = b.is_object() ? json_io::feld(b, "name") : b;
    namen.push_back(name.is_null() ? "" : wert_text(name));
  }
  std::string text = fmt::format("{}", fmt::join(namen, ", "));
  // Trimming serves the test alone: a blank result becomes OHNE_WERT, anything else is returned
  // untrimmed.
  return helfer::getrimmt(text).empty() ? std::string(OHNE_WERT) : text;
}

}  // namespace

// Gives the build name to show, or nothing if there is no identity, no name, or both lookups
// throw. Exceptions end here, so a failing classification costs the name and not the whole view.
std::optional<std::string> buildname_anzeigen(const build_identity::BuildIdentity* identitaet,
                                              const history_archive::Archivlauf& run) {
  if (!identitaet) return std::nullopt;
  try {
    std::string name = uebersicht_daten::buildname(identitaet, run);
    // An empty or placeholder name is a final answer. Returning here skips the lookup below, which
    // is reached only when the first one throws.
    if (name.empty() || name == app_theme::LEERWERT) return std::nullopt;
    return helfer::sichtbar(name);
  } catch (...) {
  }
  // Second attempt, straight from the tower slugs without the overview's own naming.
  try {
    std::string roh = identitaet->classify(run.turm_slugs).name;
    if (!roh.empty()) return helfer::sichtbar(roh);
  } catch (...) {
  }
  return std::nullopt;
}

// Lists damage, cooldown and crit chance in this order and skips those without a figure. With
// damage 12, cooldown 0 and crit 15, two parts remain with one separator between them; with no
// figure at all the result is OHNE_WERT.
std::string turmfiguren(const history_archive::Turmplatz& eintrag) {
  std::vector<std::string> teile;
  if (ist_figur(eintrag.schaden))
    teile.push_back(t("anwendung.d.schaden", {{"wert", app_theme::zahl_nie_null(eintrag.schaden)}}));
  if (ist_figur(eintrag.abklingzeit)) teile.push_back(app_theme::zahl_nie_null(eintrag.abklingzeit, 1, " s"));
  // The save holds the crit chance in percent points, as the game's texts and its
  // opponent towers (whole numbers) do: 15 is 15 %, and 0.15 stays 0.15 %.
  if (ist_figur(eintrag.krit))
    teile.push_back(t("anwendung.d.krit", {{"wert", app_theme::zahl_nie_null(eintrag.krit)}}));
  if (teile.empty()) return std::string(OHNE_WERT);
  return fmt::format("{}", fmt::join(teile, TRENNER));
}

// The stored name is used for German, and also when there is no identity, no slug, or no named
// item for the slug. Other languages take the item's name from the identity.
std::string turmname(const build_identity::BuildIdentity* identitaet, const history_archive::Turmplatz& eintrag) {
  const std::string gespeichert = !eintrag.name.empty() ? helfer::sichtbar(eintrag.name) : std::string(app_theme::LEERWERT);
  if (sprache::aktuelle_sprache() == "de" || !identitaet || eintrag.slug.empty()) return gespeichert;
  const auto* item = identitaet->by_slug(eintrag.slug);
  return item && !item->name.empty() ? helfer::sichtbar(item->name) : gespeichert;
}

// Highest trophy count in the archive, with a run without trophies counted as 0. An empty archive
// gives no value, while an archive of runs without trophies gives 0.
std::optional<double> bestwert(const history_archive::Archivstand& alle) {
  std::optional<double> best;
  for (const auto& run : alle.laeufe) {
    const double wert = run->trophaeen.value_or(0.0);
    if (!best || wert > *best) best = wert;
  }
  return best;
}

// Ranks the run by its day among all archived runs, longest first. A missing day counts as 0 on
// both sides, so such runs still get a rank.
std::string einordnung_text(const history_archive::Archivstand& alle, const history_archive::Archivlauf& run) {
  std::vector<double> tage;
  for (const auto& r : alle.laeufe) tage.push_back(r->ganzer_tag().value_or(0.0));
  std::ranges::sort(tage, std::greater<>());
  // The first match in descending order gives equal days the same, best rank. For the days 12, 9,
  // 9 and 4, a run with day 9 is found at index 1 and gets rank 2 of 4.
  const auto treffer = std::ranges::find(tage, run.ganzer_tag().value_or(0.0));
  // The run's day does not occur in the archive, so there is no rank to tell and the text stays
  // empty.
  if (treffer == tage.end()) return {};
  const auto platz = static_cast<long long>(treffer - tage.begin()) + 1;
  return t("anwendung.r.einordnung", {{"platz", app_theme::zahl(platz)}, {"gesamt", app_theme::zahl(tage.size())}});
}

// ---------------------------------------------------------------- detail panel

DurchgangFlyout::DurchgangFlyout(const std::string& eltern, std::function<void()> schliessen) {
  const std::string karte = farbe("holz_karte");
  pfad_ = flach(eltern, karte, "DurchgangFlyout");
  rufen({"pack", linie(pfad_, true), "-side", "left", "-fill", "y"});
  const std::string koerper = flach(pfad_, karte);
  rufen({"pack", koerper, "-side", "left", "-fill", "both", "-expand", 1});

  const std::string kopf = flach(koerper, karte);
  rufen({"pack", kopf, "-side", "top", "-fill", "x", "-padx", SEITENRAND, "-pady", tk::Wort::liste({20, 8})});
  titel_ = app_theme::beschriftung(kopf, t("anwendung.d.titel"), "kartenueberschrift", "tinte");
  knopf_zu_.emplace(kopf, t("anwendung.d.schliessen"), std::move(schliessen));
  // The button is packed before the title because Tk's packer hands out space in packing order. A
  // long title then loses room before the button does.
  rufen({"pack", knopf_zu_->pfad(), "-side", "right"});
  rufen({"pack", titel_, "-side", "left", "-fill", "x", "-expand", 1});
  rufen({"pack", linie(koerper, false), "-side", "top", "-fill", "x"});
  rolle_.emplace(koerper, app_theme::Optionen{"-background", karte});
  rufen({"pack", rolle_->pfad(), "-side", "top", "-fill", "both", "-expand", 1, "-padx", ROLLRAND, "-pady", ROLLRAND});
}

// Without a stored record the title is the general one and can be renewed here. The title with a
// date belongs to a shown run and is written by zeigen, which also has to be called again to renew
// the rows and cards.
void DurchgangFlyout::texte_erneuern() {
  knopf_zu_->beschriften(t("anwendung.d.schliessen"));
  if (run_.satz.is_null()) rufen({titel_, "configure", "-text", t("anwendung.d.titel")});
}

// Rebuilds the scroll area from the top down. The packing order is the order on screen: badges,
// key values, towers, slot upgrades, encounters, source note. Towers, upgrades and encounters get
// no card when the run has none.
void DurchgangFlyout::zeigen(const history_archive::Archivlauf& lauf, const build_identity::BuildIdentity* identitaet) {
  run_ = lauf;
  const std::string& innen = rolle_->inhalt();
  // The previous run's widgets must go before new ones are packed, otherwise both runs would stand
  // below each other.
  leeren(innen);
  rufen({titel_, "configure", "-text", t("anwendung.d.titel_vom", {{"datum", app_theme::datum(lauf.zeitpunkt)}})});

  const std::string marken = flach(innen, farbe("holz_karte"));
  rufen({"pack", marken, "-side", "top", "-fill", "x", "-padx", INNENRAND, "-pady", tk::Wort::liste({12, 0})});
  app_theme::Marke ergebnismarke(marken, app_theme::ergebnis_text(lauf.ausgang()), app_theme::ergebnis_farbe(lauf.ausgang()));
  rufen({"pack", ergebnismarke.pfad(), "-side", "left"});
  if (const auto build = buildname_anzeigen(identitaet, lauf)) {
    app_theme::Marke buildmarke(marken, *build, "kerze");
    rufen({"pack", buildmarke.pfad(), "-side", "left", "-padx", tk::Wort::liste({8, 0})});
  }

  // The day by the archive's rule: one that is no whole number is no value, and its row is left out.
  const std::array<std::pair<const char*, std::optional<double>>, 9> kennwerte{{
      {"anwendung.d.tag", lauf.ganzer_tag()},
      {"anwendung.d.trophaeen", lauf.trophaeen},
      {"anwendung.d.leben", lauf.leben},
      {"anwendung.d.stufe", lauf.stufe},
      {"anwendung.d.max_lp", lauf.max_lp},
      {"anwendung.d.gold", lauf.gold},
      {"anwendung.d.einkommen", lauf.einkommen},
      {"anwendung.d.glueck", lauf.glueck},
      {"anwendung.d.bonbons", lauf.bonbons},
  }};
  // Missing values get no row, but a stored 0 does, because the test asks whether a value is
  // present and not how large it is.
  std::vector<std::pair<std::string, std::string>> zeilen;
  for (const auto& [schluessel, wert] : kennwerte)
    if (wert) zeilen.emplace_back(t(schluessel), app_theme::zahl_nie_null(*wert));
  block(t("anwendung.d.kennwerte"), zeilen);

  if (const auto turm = lauf.turmplaetze(); !turm.empty()) {
    app_theme::Karte karte(innen, t("anwendung.d.turm", {{"anzahl", static_cast<long long>(turm.size())}}));
    rufen({"pack", karte.pfad(), "-side", "top", "-fill", "x", "-padx", INNENRAND, "-pady", tk::Wort::liste({KARTENABSTAND, 0})});
    const std::string grund = farbe("holz_karte");
    for (const auto& eintrag : turm) {
      const std::string zeile = flach(karte.inhalt(), grund);
      rufen({"pack", zeile, "-side", "top", "-fill", "x", "-pady", tk::Wort::liste({0, ZEILENABSTAND})});
      const std::string name = app_theme::beschriftung(zeile, turmname(identitaet, eintrag), "text", "tinte_zweit",
                                                       {"-wraplength", TURMNAME_UMBRUCH});
      const std::string figuren = app_theme::beschriftung(zeile, turmfiguren(eintrag), "erklaertext", "tinte_matt",
                                                          {"-anchor", "e", "-justify", "right"});
      rufen({"pack", name, "-side", "left", "-anchor", "nw"});
      rufen({"pack", figuren, "-side", "right", "-anchor", "ne"});
    }
  }

  if (const Json& mapping = lauf.platz_verbesserungen(); !mapping.empty()) {
    // The first entries as stored; an empty choice (null) takes no row.
    std::vector<std::pair<std::string, std::string>> paare;
    // Counts the entries looked at, not the rows made. A null among the first
    // PLATZVERBESSERUNGEN_HOECHSTENS entries therefore shortens the list instead of letting a
    // later entry move up.
    int gezaehlt = 0;
    for (auto it = mapping.begin(); it != mapping.end() && gezaehlt < PLATZVERBESSERUNGEN_HOECHSTENS; ++it, ++gezaehlt)
      if (!it.value().is_null()) paare.emplace_back(helfer::sichtbar(it.key()), wert_text(it.value()));
    block(t("anwendung.d.platzverbesserungen"), paare);
  }

  // The heading gives the full number of encounters, while begegnungstext names no more than
  // BEGEGNUNGEN_HOECHSTENS of them, so the two can differ.
  if (const Json& begegnungen = lauf.begegnungsliste(); !begegnungen.empty()) {
    app_theme::Karte karte(innen, t("anwendung.d.begegnungen", {{"anzahl", static_cast<long long>(begegnungen.size())}}));
    rufen({"pack", karte.pfad(), "-side", "top", "-fill", "x", "-padx", INNENRAND, "-pady", tk::Wort::liste({KARTENABSTAND, 0})});
    const std::string text = app_theme::beschriftung(karte.inhalt(), begegnungstext(begegnungen), "erklaertext",
                                                     "tinte_matt", {"-wraplength", app_theme::mass("flyout_breite") - 100});
    rufen({"pack", text, "-side", "top", "-anchor", "w"});
  }

  const std::string quelle = app_theme::beschriftung(innen, t("anwendung.d.quelle"), "erklaertext", "tinte_matt",
                                                     {"-wraplength", app_theme::mass("flyout_breite") - 60});
  rufen({"pack", quelle, "-side", "top", "-anchor", "w", "-padx", INNENRAND, "-pady", tk::Wort::liste({8, 12})});
  // A panel shown again starts at its top.
  rolle_->nach_oben();
}

// Appends a titled card of label and value rows to the end of the scroll area, so its place
// depends on when zeigen calls it. An empty list still produces the card with its title.
void DurchgangFlyout::block(const std::string& titel, const std::vector<std::pair<std::string, std::string>>& paare) {
  app_theme::Karte karte(rolle_->inhalt(), titel);
  rufen({"pack", karte.pfad(), "-side", "top", "-fill", "x", "-padx", INNENRAND, "-pady", tk::Wort::liste({KARTENABSTAND, 0})});
  const std::string grund = farbe("holz_karte");
  for (const auto& [beschriftung, wert] : paare) {
    const std::string zeile = flach(karte.inhalt(), grund);
    rufen({"pack", zeile, "-side", "top", "-fill", "x", "-pady", tk::Wort::liste({0, ZEILENABSTAND})});
    rufen({"pack", app_theme::beschriftung(zeile, beschriftung, "text", "tinte_matt"), "-side", "left"});
    rufen({"pack", app_theme::beschriftung(zeile, wert, "zahl", "tinte"), "-side", "right"});
  }
}

// ---------------------------------------------------------------- review card

Rueckblick::Rueckblick(const std::string& eltern, std::function<void()> einzelheiten, std::function<void()> schliessen) {
  const std::string karte = farbe("holz_karte");
  pfad_ = app_theme::neuer_pfad(eltern);
  // The frame takes its parent's background, so whatever the rounded backdrop leaves uncovered
  // blends in with the surroundings. Labels placed directly on this frame therefore name the card
  // colour themselves.
  rufen({"frame", pfad_, "-class", "Rueckblick", "-background", rufen({eltern, "cget", "-background"}),
         "-borderwidth", 0, "-highlightthickness", 0});
  app_theme::rund_hinterlegt(pfad_, app_theme::radius("karte"), karte, farbe("kerze"), 1);

  const std::string kopf = flach(pfad_, karte);
  rufen({"pack", kopf, "-side", "top", "-fill", "x", "-padx", SEITENRAND, "-pady", tk::Wort::liste({20, 8})});
  kopftitel_ = app_theme::beschriftung(kopf, t("anwendung.r.titel"), "kartenueberschrift", "tinte");
  // The callback is copied here because the close button further down takes the original by move.
  // Moving it here already would leave that button with an unspecified callback.
  kreuz_.emplace(kopf, "\u2715", schliessen);
  rufen({"pack", kreuz_->pfad(), "-side", "right"});
  rufen({"pack", kopftitel_, "-side", "left", "-fill", "x", "-expand", 1});
  rufen({"pack", linie(pfad_, false), "-side", "top", "-fill", "x", "-padx", SEITENRAND});

  // Wrap width for centred texts: the card's width less the side margin on both sides.
  const int umbruch = app_theme::mass("rueckblick_breite") - 2 * SEITENRAND;
  // This label and the two created below start empty and receive their text from fuellen.
  gross_ = app_theme::beschriftung(pfad_, "", "ansichtstitel", "tinte", {"-background", karte, "-anchor", "center"});
  rufen({"pack", gross_, "-side", "top", "-pady", tk::Wort::liste({20, 4})});
  unter_ = app_theme::beschriftung(pfad_, "", "beischrift", "tinte_matt",
                                   {"-background", karte, "-anchor", "center", "-wraplength", umbruch});
  rufen({"pack", unter_, "-side", "top", "-pady", tk::Wort::liste({0, 20})});
  // Holds the value table. The frame stays for the card's lifetime, and fuellen replaces its
  // contents.
  werte_ = flach(pfad_, karte);
  rufen({"pack", werte_, "-side", "top", "-fill", "x", "-padx", WERTE_RAND});
  einordnung_ = app_theme::beschriftung(pfad_, "", "text", "tinte_zweit",
                                        {"-background", karte, "-anchor", "center", "-justify", "center",
                                         "-wraplength", umbruch});
  rufen({"pack", einordnung_, "-side", "top", "-padx", SEITENRAND, "-pady", tk::Wort::liste({20, 0})});

  const std::string knoepfe = flach(pfad_, karte);
  rufen({"pack", knoepfe, "-side", "top", "-fill", "x", "-padx", SEITENRAND, "-pady", 20});
  knopf_mehr_.emplace(knoepfe, t("anwendung.r.einzelheiten"), std::move(einzelheiten));
  knopf_zu_.emplace(knoepfe, t("anwendung.r.schliessen"), std::move(schliessen));
  rufen({"pack", knopf_mehr_->pfad(), "-side", "left"});
  rufen({"pack", knopf_zu_->pfad(), "-side", "right"});
}

// Renews the heading and the two lower buttons. The cross carries a symbol and needs no
// translation.
void Rueckblick::texte_erneuern() {
  rufen({kopftitel_, "configure", "-text", t("anwendung.r.titel")});
  knopf_mehr_->beschriften(t("anwendung.r.einzelheiten"));
  knopf_zu_->beschriften(t("anwendung.r.schliessen"));
}

// Writes one run into the card. The caller supplies the build name and the best value; without an
// archive (alle is null) the ranking line is left empty.
void Rueckblick::fuellen(const history_archive::Archivlauf& lauf, const history_archive::Archivstand* alle,
                         const std::optional<std::string>& buildname, std::optional<double> best) {
  run_ = lauf;
  rufen({gross_, "configure", "-text", helfer::gross_unicode(app_theme::ergebnis_wort(lauf.ausgang())), "-foreground",
         app_theme::ergebnis_farbe(lauf.ausgang())});
  const std::string tag = lauf.ganzer_tag() ? app_theme::zahl_nie_null(*lauf.ganzer_tag()) : std::string(OHNE_WERT);
  rufen({unter_, "configure", "-text",
         t("anwendung.r.untertitel", {{"tag", tag}, {"datum", app_theme::datum(lauf.zeitpunkt)}})});

  // Clears the rows of the run shown before, as new labels would otherwise be gridded over the old
  // ones in the same cells.
  leeren(werte_);
  const std::string karte = farbe("holz_karte");
  // Maximum and remaining life show 0 when missing, whereas the trophies and the build name show
  // OHNE_WERT.
  const auto zahl_oder_null = [](std::optional<double> wert) { return app_theme::zahl(wert.value_or(0.0)); };
  // A best value of 0 says nothing about the run, so it gets no note, just like a missing one.
  const bool mit_bestwert = best && *best != 0.0;
  const std::array<std::array<std::string, 3>, 4> zeilen{{
      {t("anwendung.r.build"), buildname.value_or(std::string(OHNE_WERT)), ""},
      {t("anwendung.d.trophaeen"), lauf.trophaeen ? app_theme::zahl_nie_null(*lauf.trophaeen) : std::string(OHNE_WERT),
       mit_bestwert ? t("anwendung.r.bestwert", {{"wert", app_theme::zahl(best)}}) : ""},
      {t("anwendung.d.max_lp"), zahl_oder_null(lauf.max_lp), ""},
      {t("anwendung.d.leben"), zahl_oder_null(lauf.leben), ""},
  }};
  for (std::size_t i = 0; i < zeilen.size(); ++i) {
    const auto& [beschriftung, wert, notiz] = zeilen[i];
    const auto zeile = static_cast<int>(i);
    const tk::Worte grund{"-background", karte};
    const std::string l = app_theme::beschriftung(werte_, beschriftung, "text", "tinte_matt", grund);
    const std::string w = app_theme::beschriftung(werte_, wert, "zahl", "tinte", grund);
    const std::string n = app_theme::beschriftung(werte_, notiz, "erklaertext", "tinte_matt", grund);
    rufen({"grid", l, "-row", zeile, "-column", 0, "-sticky", "w", "-pady", 2});
    rufen({"grid", w, "-row", zeile, "-column", 1, "-sticky", "w", "-pady", 2});
    rufen({"grid", n, "-row", zeile, "-column", 2, "-sticky", "e", "-pady", 2});
  }
  rufen({"grid", "columnconfigure", werte_, 0, "-minsize", BESCHRIFTUNG_BREITE});
  // The note column takes up the spare width. Together with its east alignment this moves the
  // notes to the right edge, while labels and values stay together on the left.
  rufen({"grid", "columnconfigure", werte_, 2, "-weight", 1});
  // The text is set even without an archive, so that the ranking of an earlier run does not remain
  // on the card.
  rufen({einordnung_, "configure", "-text", alle ? einordnung_text(*alle, lauf) : std::string()});
}

}  // namespace qv::app
