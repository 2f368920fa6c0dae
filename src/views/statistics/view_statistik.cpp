/*
 * Runs the statistics view: a worker loads the run archive and derives groups, item records and
 * runs from it, and the UI thread draws them as cards. A load goes from aktualisieren through
 * daten_laden to lade_ergebnis, which ends in zeichnen or in the error state. The running number
 * in marke decides which load may still deliver. Redraws destroy all widgets in the content frame,
 * so handles, segment frames and wrapping texts are dropped together in inhalt_leeren and rebuilt
 * from daten. Delayed callbacks check the shared flag lebt before they touch the view.
 */
#include "views/statistics/view_statistik.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <system_error>

#include "app/videzar_steuerung.hpp"
#include "evaluation/eigene_builds.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pfade.hpp"
#include "foundation/raum.hpp"
#include "foundation/systemgrund.hpp"
#include "overlay/sprite_cache.hpp"
#include "tk/tk.hpp"

namespace qv::view_statistik {
namespace {

namespace fs = std::filesystem;
using app_theme::farbe;
using json_io::feld;
using sprache::t;
using tk::rufen;
using tk::Wort;

bool ist_zeitraum(const std::string& k) { return std::ranges::find(ZEITRAUM_SCHLUESSEL, k) != ZEITRAUM_SCHLUESSEL.end(); }

// A figure by the whole-number rule, a missing one as 0.
int ganz_oder_0(std::optional<double> wert) { return static_cast<int>(history_archive::ganze_zahl(wert).value_or(0)); }

// The chart's figure of a run by the chart field's key, by the whole-number rule.
std::optional<double> diagrammwert(const history_archive::Archivlauf& lauf, std::string_view feld) {
  // An unknown field key gives no value, so diagramm_fuellen leaves out every run and the chart
  // shows its empty text instead of failing.
  if (feld == "tag") return lauf.ganzer_tag();
  if (feld == "trophaeen") return history_archive::ganze_zahl(lauf.trophaeen);
  if (feld == "max_lp") return history_archive::ganze_zahl(lauf.max_lp);
  return std::nullopt;
}

// The stored period may be any text, for instance from a settings file edited by hand. Only a
// known key passes, so the selector and the filter never start with a key they have no entry for.
std::string zeitraum_aus(const std::string& gespeichert) {
  return ist_zeitraum(gespeichert) ? gespeichert : app_config::vorgabe(app_config::schluessel::STATISTIK_ZEITRAUM);
}

// The missing file as the user finds it: below the writable root relative to it
// ("data/items.json"), else as the failure names it.
std::string datei_im_grund(const fs::path& pfad) {
  // Both paths are normalised first, so "data/../data/items.json" below the root still comes out
  // as "data/items.json". A file outside the root gives a relative path starting with "..", and
  // one on another drive gives an empty one; both fall through to the full path. Generic form
  // keeps forward slashes on Windows too.
  if (pfad.is_absolute()) {
    const fs::path relativ = pfad.lexically_normal().lexically_relative(pfade::schreib_wurzel().lexically_normal());
    if (!relativ.empty() && *relativ.begin() != "..") return relativ.generic_string();
  }
  return pfad.generic_string();
}

}  // namespace

// Rethrows the stored exception to sort it by type. The handlers must go from special to general:
// filesystem_error is a system_error, which is a std::exception, so an earlier general handler
// would swallow the file name. A null pointer gives an empty text.
std::string klartext(const std::exception_ptr& fehler) {
  if (!fehler) return "";
  // The file and the reason in the user's words: never the library's English or a type name.
  try {
    std::rethrow_exception(fehler);
  } catch (const fs::filesystem_error& e) {
    // A filesystem_error can carry no path; then only the system's reason is left to tell.
    if (e.path1().empty()) return systemgrund::text(e.code());
    const std::string datei = datei_im_grund(e.path1());
    if (e.code() == std::errc::no_such_file_or_directory) return t("statistik.fehler_datei", {{"datei", datei}});
    return t("statistik.fehler_rechte", {{"datei", datei}, {"grund", systemgrund::text(e.code())}});
  } catch (const std::system_error& e) {
    return systemgrund::text(e.code());
  } catch (const std::exception& e) {
    // A what() of nothing but blanks counts as empty, so the user gets the general phrase rather
    // than a blank error card.
    const std::string text(helfer::getrimmt(e.what()));
    return text.empty() ? t("grund.unbekannt") : text;
  } catch (...) {
    return t("grund.unbekannt");
  }
}

// The title is a catalog key, looked up here at call time. A column therefore keeps the language
// it was built in, and a language switch has to rebuild the table.
app_theme::Spalte spalte(const char* titel, const char* typ, int gewicht, int minbreite) {
  app_theme::Spalte s(t(titel));
  s.typ = typ, s.gewicht = gewicht, s.minbreite = minbreite;
  return s;
}

// Widens the span to take in one date. A missing date changes nothing, and the first real date
// becomes both ends, so a span without any dated run stays empty at both.
void Datumsspanne::dazu(const std::optional<app_theme::Datumzeit>& datum) {
  if (!datum) return;
  if (!fruehestes || *datum < *fruehestes) fruehestes = datum;
  if (!spaetestes || *datum > *spaetestes) spaetestes = datum;
}

// Rating and rank are each taken from the first run in archive order that has one, independently
// of each other: if the first run has only a rating and the second has both, the rating comes from
// the first and the rank from the second. The span covers every dated run.
Archivkopf archivkopf(const history_archive::Archivstand& alle) {
  Archivkopf k;
  k.anzahl = alle.laeufe.size();
  for (const auto& l : alle.laeufe) {
    k.spanne.dazu(l->zeitpunkt);
    if (!k.wertung) k.wertung = l->wertung;
    if (!k.rang) k.rang = l->rang;
  }
  return k;
}

// Does the load's work without touching a widget, since aktualisieren runs it off the UI thread.
// It looks at the stop token between the expensive steps and then returns what is filled so far,
// so a stopped result may lack runs, groups or records. Failures leave as exceptions and reach the
// user through klartext.
Auswertungsdaten daten_laden(std::shared_ptr<const build_identity::BuildIdentity> identitaet,
                             const std::string& zeitraum, const std::stop_token& halt) {
  Auswertungsdaten d;
  if (!identitaet) {
    const fs::path items = pfade::daten_dir() / "items.json";
    // Checked before the identity is built, so that a missing file is reported with its path and
    // klartext can name it in the message.
    if (!fs::exists(items))
      throw fs::filesystem_error("items.json", items, std::make_error_code(std::errc::no_such_file_or_directory));
    identitaet = std::make_shared<build_identity::BuildIdentity>();
  }
  d.identitaet = identitaet;
  if (halt.stop_requested()) return d;
  // This shared pointer has to stay in scope for the whole function: the runs picked below are
  // bare pointers into the snapshot it owns.
  const history_archive::Stand alle = history_archive::archivstand();
  d.archiv = archivkopf(*alle);
  d.zeitraum = zeitraum;
  if (halt.stop_requested()) return d;
  // The period's runs point into the shared snapshot, never copied.
  const auto runs = zeitraum_filtern(*alle, zeitraum);
  // Groups and the group of each run come out of one call over the same run list, so the two
  // belong together and must be replaced together.
  auto gruppierung = identitaet->gruppieren(runs);
  d.gruppen = std::move(gruppierung.gruppen);
  d.gruppe_je_run = std::move(gruppierung.gruppe_je_lauf);
  if (halt.stop_requested()) return d;
  for (auto& b : identitaet->item_bilanz(runs, MIN_VORKOMMEN)) {
    BilanzEintrag e;
    // Link and difference are read before b is moved into the entry below; after the move its slug
    // may be empty. An item the identity does not know simply has no link.
    if (const auto* item = identitaet->by_slug(b.slug)) e.url = item->url;
    e.delta = b.in_siegen - b.in_niederlagen;
    e.bilanz = std::move(b);
    d.bilanz.push_back(std::move(e));
  }
  d.runs.reserve(runs.size());
  // Each entry points at its single run but shares ownership of the whole snapshot. The runs thus
  // stay valid after a later load has fetched a newer archive, for as long as any entry is held.
  for (const auto* lauf : runs)
    d.runs.push_back(Statistiklauf{std::shared_ptr<const history_archive::Archivlauf>(alle, lauf)});
  d.kompendium = kompendium_deuten(d.runs);
  return d;
}

// ---------------------------------------------------------------- construction

Ansicht::Ansicht(const std::string& eltern, const app::Dienste& dienste) : app(dienste) {
  // Must be set before kopf_bauen, which hands the period to the selector as its chosen entry.
  zeitraum = zeitraum_aus(konfig_lesen(app_config::schluessel::STATISTIK_ZEITRAUM));
  rahmen_ = app_theme::neuer_pfad(eltern);
  rufen({"frame", rahmen_, "-class", "Statistik", "-background", farbe("holz_tief"), "-borderwidth", 0,
         "-highlightthickness", 0});
  kopf_bauen();
  sprache_getextet = sprache::aktuelle_sprache();
  // The callbacks hold the life flag weakly beside the bare this pointer. One that fires late
  // finds the flag gone or false and returns before it uses the view.
  std::weak_ptr<bool> schwach = lebt;
  sprachhoerer = sprache::beim_wechsel([this, schwach](const std::string&) {
    if (auto l = schwach.lock(); l && *l) texte_erneuern();
  });
  tk::widget_binden(rahmen_, "<Configure>", [this, schwach] {
    auto l = schwach.lock();
    if (!l || !*l) return;
    // Dragging the window edge sends a stream of size events. Each one cancels the pending timer,
    // so the texts are wrapped once, 80 ms after the last event.
    if (breiten_id) tk::abbrechen(*breiten_id);
    breiten_id = tk::nach(std::chrono::milliseconds(80), [this, schwach] {
      if (auto l = schwach.lock(); l && *l) {
        // Cleared before the work because the timer has fired: bereit reads a set id as a width
        // still pending, and a later cancel would name a timer that is gone.
        breiten_id.reset();
        breiten_anwenden();
      }
    });
  });
  ladezustand_zeigen();
}

// The order matters. The life flag falls first so that waiting callbacks turn into no-ops, then
// the workers are ended, then the language listener and timer go, all while the members still
// exist. The chart is tidied before its widget is destroyed, and Tk is only called while it is
// still running.
Ansicht::~Ansicht() {
  *lebt = false;
  faeden::alle_beenden(lader, faeden::ENDFRIST);
  sprache::nicht_mehr_beim_wechsel(sprachhoerer);
  if (breiten_id) tk::abbrechen(*breiten_id);
  if (diagramm) diagramm->aufraeumen();
  if (tk::aktiv()) (void)tk::versuchen({"destroy", rahmen_});
}

void Ansicht::kopf_bauen() {
  kopf.emplace(rahmen_, t("statistik.titel"), t("statistik.laedt"), t("statistik.bericht_knopf"),
               [this] { bericht_oeffnen(); });
  rufen({"pack", kopf->pfad(), "-side", "top", "-fill", "x", "-padx", 32, "-pady", Wort::liste({32, 28})});

  const std::string zeile = app_theme::neuer_pfad(rahmen_);
  rufen({"frame", zeile, "-background", farbe("holz_tief"), "-borderwidth", 0, "-highlightthickness", 0});
  rufen({"pack", zeile, "-side", "top", "-fill", "x", "-padx", 32, "-pady", Wort::liste({0, 20})});
  // The selector starts on the member segment, the same value zeichnen passes to segment_zeigen,
  // so the marked button and the cards shown agree from the first drawing.
  segmentwahl.emplace(zeile, segmente(), segment, [this](const std::string& k) { segment_gewechselt(k); });
  rufen({"pack", segmentwahl->pfad(), "-side", "left"});
  zeitraum_auswahl.emplace(zeile, zeitraeume(), zeitraum, [this](const std::string& k) { zeitraum_gewechselt(k); });
  rufen({"pack", zeitraum_auswahl->pfad(), "-side", "right", "-pady", Wort::liste({0, 2})});
  zeitraum_titel = app_theme::beschriftung(zeile, t("statistik.zeitraum_titel"), "text", "tinte_matt",
                                           {"-anchor", "e"});
  rufen({"pack", zeitraum_titel, "-side", "right", "-padx", Wort::liste({0, 8}), "-pady", Wort::liste({0, 2})});
  sichern_knopf.emplace(zeile, t("statistik.sichern"), [this] { verlauf_sichern(); }, true);
  // Sized for the longer of its two captions, so the row does not shift when a save starts or
  // ends. With texts 90 and 104 pixels wide the width set is 144.
  sichern_knopf->breite_setzen(
      std::max(text_breite(t("statistik.sichern"), "knopf"), text_breite(t("statistik.sichert"), "knopf")) + 40);
  rufen({"pack", sichern_knopf->pfad(), "-side", "right", "-padx", Wort::liste({0, 20}), "-pady",
         Wort::liste({0, 2})});

  // The scroll bar keeps half of its right margin as its gap to the cards (segment_zeigen):
  // the cards keep the width the least window's tile rows and tables are made for.
  rolle.emplace(rahmen_);
  rufen({"pack", rolle->pfad(), "-side", "top", "-fill", "both", "-expand", 1, "-padx",
         Wort::liste({32, 16 - LEISTENABSTAND}), "-pady", Wort::liste({0, 32})});
  // The cards keep their width whether the page scrolls or not.
  app_theme::leistenplatz_halten(rolle->pfad());
  inhalt = rolle->inhalt();
}

// ---------------------------------------------------------------- services

void Ansicht::melde(const std::string& text, const std::string& art) {
  // Without a message service, or when it throws, the message goes to standard output. A failing
  // service therefore never breaks the action that wanted to report something.
  if (app.melde) {
    try {
      app.melde(text, art);
      return;
    } catch (const std::exception&) {
    }
  }
  std::cout << "[" << art << "] " << text << std::endl;
}

// Uses the settings handed in by the services, else the program-wide ones. A read that throws
// yields the key's default, so building the view does not depend on readable settings.
std::string Ansicht::konfig_lesen(app_config::Text schluessel) {
  try {
    return (app.config ? app.config : &app_config::konfiguration())->lesen(schluessel);
  } catch (const std::exception&) {
    return app_config::vorgabe(schluessel);
  }
}

// Prefers the shared cache and creates an own one only at the first request without it. That first
// request's size and background go into the cache's constructor, but each get passes its own. Any
// failure gives a null image, so callers must cope with having none.
sprite_cache::BildPtr Ansicht::sprite(const std::string& slug, int groesse, const std::string& hintergrund) {
  try {
    if (app.sprites) return app.sprites->get(slug, groesse, hintergrund);
    if (!eigener_sprite_cache)
      eigener_sprite_cache = std::make_shared<sprite_cache::SpriteCache>(pfade::daten_dir(), groesse, hintergrund);
    return eigener_sprite_cache->get(slug, groesse, hintergrund);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Registers the text for breiten_anwenden. The deduction is the pixels its surroundings take from
// the content width, 40 for the explanation below the group table. Handles share their widget, so
// the copy in the list resizes the one returned.
Fliesstext Ansicht::fliesstext(const std::string& eltern, const std::string& text, int abzug) {
  Fliesstext f(eltern, text);
  fliesstexte.emplace_back(f, abzug);
  return f;
}

void Ansicht::breiten_anwenden() {
  // Texts whose widget has been destroyed are dropped first, since setting a width on them would
  // be a Tk error.
  std::erase_if(fliesstexte, [](const auto& p) { return rufen({"winfo", "exists", p.first.pfad()}) != "1"; });
  // The frame's width less the left margin, the right margin and the scroll bar: 1000 pixels leave
  // 952 less ROLLBALKEN. The 32 and 16 repeat the padding of the scroll area in kopf_bauen and the
  // gap in segment_zeigen, so they have to change together.
  const int basis = tk::rufen_als<int>({"winfo", "width", rahmen_}) - 32 - 16 - ROLLBALKEN;
  // A frame not yet laid out reports a width of 1. Nothing is set then; the size event that
  // follows brings the real width.
  if (basis < 200) return;
  for (auto& [f, abzug] : fliesstexte) f.breite_setzen(basis - abzug);
}

// Counts a widget as visible when a geometry manager holds it. A segment taken off with "pack
// forget" still exists but has no manager. Existence is asked first because Tk raises an error for
// the manager of an unknown widget.
bool Ansicht::sichtbar(const std::string& widget) const {
  return !widget.empty() && rufen({"winfo", "exists", widget}) == "1" && !rufen({"winfo", "manager", widget}).empty();
}

// ---------------------------------------------------------------- protocol and load cycle

void Ansicht::aktivieren() {
  // Coming back to the view reloads only when there is no data or it is older than ALTER_S
  // seconds. A failed load leaves no data, so the next visit tries again.
  if (laedt) return;
  if (daten && geladen_um && std::chrono::duration<double>(uhr() - *geladen_um).count() <= ALTER_S) return;
  aktualisieren();
}

void Ansicht::deaktivieren() {
  if (diagramm) diagramm->aufraeumen();
  if (breiten_id) tk::abbrechen(*breiten_id);
  breiten_id.reset();
}

// Starts a load and returns at once. Cards already drawn stay up until the result arrives; only a
// view without data shows the loading state. Period and identity are copied for the worker, so
// changing the members meanwhile does not reach into a running job.
void Ansicht::aktualisieren() {
  if (!*lebt) return;
  const unsigned long meine = ++marke;
  laedt = true;
  if (!daten) ladezustand_zeigen();
  const std::string periode = zeitraum;
  auto bi = identitaet;
  nebenlaeufig<std::shared_ptr<Auswertungsdaten>>(
      [bi, periode](std::stop_token halt) { return std::make_shared<Auswertungsdaten>(daten_laden(bi, periode, halt)); },
      [this, meine](Ergebnis<std::shared_ptr<Auswertungsdaten>> e) { lade_ergebnis(meine, std::move(e)); });
}

void Ansicht::lade_ergebnis(unsigned long marke_job, Ergebnis<std::shared_ptr<Auswertungsdaten>> ergebnis) {
  // Only the newest load may deliver. If load 4 is started while 3 runs, the result of 3 is
  // ignored and laedt stays true until 4 arrives.
  if (!*lebt || marke_job != marke) return;
  laedt = false;
  if (!ergebnis) {
    daten.reset();
    fehler = ergebnis.error();
    fehlerzustand_zeigen(klartext(fehler));
    return;
  }
  daten = *ergebnis;
  // The first successful load's identity is kept and passed to later ones, which then skip
  // building it and the file check.
  if (!identitaet) identitaet = daten->identitaet;
  fehler = nullptr;
  geladen_um = uhr();
  zeichnen();
}

// ---------------------------------------------------------------- states

void Ansicht::inhalt_leeren() {
  // The chart is tidied first, while its widgets still exist. After the children are destroyed,
  // the handles below would name dead widgets, so a new widget member built inside the content
  // frame needs its reset here too. Emptying segmentrahmen makes segment_zeigen build afresh.
  if (diagramm) diagramm->aufraeumen();
  for (const auto& k : tk::als_liste(rufen({"winfo", "children", inhalt}))) rufen({"destroy", k});
  segmentrahmen.clear();
  fliesstexte.clear();
  diagramm.reset(), auswahl_feld.reset(), gruppentabelle.reset(), durchgangstabelle.reset(), hoehepunkte.reset();
  einzelkarte.reset(), reihe_turm.reset(), reihe_begegnungen.reset(), einzel_fussnote.reset();
  liste_getragen.reset(), liste_gebremst.reset(), gegenstaende_fussnote.reset();
  einzel_titel.clear();
  gewaehlter_run.reset();
  eigen_vorschlag.reset(), eigen_gruppe.reset();
  eigen_siege.clear();
  eigen_woraus.clear(), eigen_leiste.clear(), eigen_panel.clear(), eigen_titel.clear(), eigen_name.clear();
  eigen_knopf_sieg.reset(), eigen_speichern_knopf.reset(), eigen_knopf_flau.reset(), eigen_knopf_gruppe.reset();
  eigen_hinweis.reset();
}

void Ansicht::ladezustand_zeigen(const std::string& text) {
  const std::string titel = text.empty() ? t("statistik.laden_titel") : text;
  inhalt_leeren();
  kopf->setzen(std::nullopt, titel);
  const std::string p = app_theme::leer_zustand(inhalt, titel, t("statistik.laden_hinweis"), "\u22EF");
  rufen({"pack", p, "-side", "top", "-pady", Wort::liste({60, 0})});
  zustand = "laden";
}

void Ansicht::fehlerzustand_zeigen(const std::string& grund) {
  // Kept so that a language switch can show the state again when there is no exception left to
  // translate.
  fehlergrund = grund;
  inhalt_leeren();
  kopf->setzen(std::nullopt, t("statistik.fehler_beischrift"));
  const std::string p = app_theme::leer_zustand(inhalt, t("statistik.fehler_titel"), grund, "!",
                                                t("statistik.erneut"), [this] { aktualisieren(); });
  rufen({"pack", p, "-side", "top", "-pady", Wort::liste({60, 0})});
  zustand = "fehler";
}

// Builds the line under the title. The dates span the chosen period's runs; if it holds none, they
// span the whole archive, so the line still has dates to show.
std::string Ansicht::beischrift_text() const {
  if (!daten || daten->archiv.anzahl == 0) return t("statistik.kopf_leer");
  const Archivkopf& archiv = daten->archiv;
  const std::size_t n = daten->runs.size(), gesamt = archiv.anzahl;
  Datumsspanne spanne = archiv.spanne;
  if (n) {
    spanne = {};
    for (const auto& r : daten->runs) spanne.dazu(r.archiv->zeitpunkt);
  }
  const std::string von = app_theme::datum(spanne.fruehestes, false, true),
                    bis = app_theme::datum(spanne.spaetestes, false, true);
  std::string text;
  // 40 of 40 runs gives the text for all, 12 of 40 the filtered one with both counts. Where the
  // archive holds a single run, the filtered case can only mean 0 of 1, which has its own wording.
  if (n == gesamt)
    text = n == 1 ? t("statistik.kopf_alle_eins", {{"von", von}, {"bis", bis}})
                  : t("statistik.kopf_alle", {{"anzahl", app_theme::zahl(n)}, {"von", von}, {"bis", bis}});
  else if (gesamt == 1)
    text = t("statistik.kopf_gefiltert_eins", {{"anzahl", app_theme::zahl(n)}, {"von", von}, {"bis", bis}});
  else
    text = t("statistik.kopf_gefiltert", {{"anzahl", app_theme::zahl(n)},
                                          {"gesamt", app_theme::zahl(gesamt)},
                                          {"von", von},
                                          {"bis", bis}});
  // The account part wraps the text built so far. A rank without a rating is not shown.
  if (!archiv.wertung) return text;
  if (!archiv.rang)
    return t("statistik.kopf_konto", {{"text", text}, {"wertung", app_theme::zahl(archiv.wertung)}});
  return t("statistik.kopf_konto_rang", {{"text", text},
                                         {"wertung", app_theme::zahl(archiv.wertung)},
                                         {"rang", app_theme::zahl(archiv.rang)}});
}

void Ansicht::zeichnen() {
  // A redraw (a run ended, a sync, the language) rebuilds the cards; a new build's name
  // the user is typing for the same run stays as it was.
  const auto offen = eigen_panel_merken();
  kopf->setzen(std::nullopt, beischrift_text());
  inhalt_leeren();
  zustand = "inhalt";
  // An empty archive and an empty period are told apart, in this order: the first offers to save
  // the history, the second to widen the period to all runs. Both return before segment_zeigen, so
  // no segment frame exists in these states.
  if (daten->archiv.anzahl == 0) {
    const std::string p = app_theme::leer_zustand(inhalt, t("statistik.leer_titel"), t("statistik.leer_hinweis"),
                                                  "\u00B7", t("statistik.sichern"), [this] { verlauf_sichern(); });
    rufen({"pack", p, "-side", "top", "-pady", Wort::liste({60, 0})});
    return;
  }
  if (daten->runs.empty()) {
    const std::size_t gesamt = daten->archiv.anzahl;
    const std::string hinweis = gesamt == 1 ? t("statistik.zeitraum_leer_hinweis_eins")
                                            : t("statistik.zeitraum_leer_hinweis",
                                                {{"anzahl", app_theme::zahl(gesamt)}});
    const std::string p = app_theme::leer_zustand(inhalt, t("statistik.zeitraum_leer_titel"), hinweis, "\u00B7",
                                                  t("statistik.zeitraum_leer_knopf"),
                                                  [this] { zeitraum_setzen("alle"); });
    rufen({"pack", p, "-side", "top", "-pady", Wort::liste({60, 0})});
    return;
  }
  segment_zeigen(segment);
  if (offen) eigen_panel_wieder(*offen);
}

// Takes the other segments off the screen without destroying them, so switching back is only a
// pack. An unknown key returns with nothing shown.
void Ansicht::segment_zeigen(const std::string& schluessel) {
  for (const auto& [k, r] : segmentrahmen)
    if (k != schluessel) rufen({"pack", "forget", r});
  auto it = segmentrahmen.find(schluessel);
  // A segment is built when it is first shown: a load draws one of three, and a view
  // whose segment is never switched never pays for the other two.
  const bool neu = it == segmentrahmen.end();
  if (neu) {
    std::string rahmen;
    if (schluessel == "zahlen")
      rahmen = segment_zahlen();
    else if (schluessel == "durchgaenge")
      rahmen = segment_durchgaenge();
    else if (schluessel == "gegenstaende")
      rahmen = segment_gegenstaende();
    else
      return;
    it = segmentrahmen.emplace(schluessel, std::move(rahmen)).first;
  }
  // A gap between the cards and the scroll bar, which would otherwise touch their edge.
  rufen({"pack", it->second, "-side", "top", "-fill", "both", "-expand", 1, "-padx", Wort::liste({0, LEISTENABSTAND})});
  // Texts created with a new segment have not had a width yet, and no size event need follow, so
  // the widths are applied here.
  if (neu) breiten_anwenden();
}

void Ansicht::segment_gewechselt(const std::string& schluessel) {
  segment = schluessel;
  // Nothing to switch in the loading, error and empty states: the next drawing shows it.
  if (segmentrahmen.empty()) return;
  segment_zeigen(schluessel);
  // Each segment opens at its top, not at the place the one before was scrolled to.
  rolle->nach_oben();
}

// True once nothing is pending that would still change what is shown: loads, saves, the width
// timer and the chart's redraw.
bool Ansicht::bereit() const {
  // A new width reaches the flowing texts, and the chart its redraw, a moment after
  // the last resize; a save reloads the data when it is done.
  return !laedt && !sichern_laeuft && !eigen_speichert && !breiten_id && !(diagramm && diagramm->redraw_geplant());
}

void Ansicht::texte_erneuern() {
  // Both the catalog's listener and the main window call this after a switch: once is enough.
  if (!*lebt || sprache_getextet == sprache::aktuelle_sprache()) return;
  sprache_getextet = sprache::aktuelle_sprache();
  auto neu = tk::versuchen({"winfo", "exists", rahmen_});
  if (!neu || *neu != "1") return;
  try {
    kopf->setzen(t("statistik.titel"));
    // While a report or a save is running its button shows the running caption, which must not be
    // overwritten with the idle one here.
    if (!bericht_laeuft && kopf->aktion()) {
      auto knopf = *kopf->aktion();
      knopf.beschriften(t("statistik.bericht_knopf"));
    }
    segmentwahl->beschriftungen_setzen(segmente());
    zeitraum_auswahl->beschriftungen_setzen(zeitraeume());
    rufen({zeitraum_titel, "configure", "-text", t("statistik.zeitraum_titel")});
    if (!sichern_laeuft) {
      sichern_knopf->beschriften(t("statistik.sichern"));
      sichern_knopf->breite_setzen(
          std::max(text_breite(t("statistik.sichern"), "knopf"), text_breite(t("statistik.sichert"), "knopf")) + 40);
    }
  } catch (const tk::TkFehler&) {
    return;
  }
  // The content is not relabelled but built again in its present state, from the data already
  // held, with no new load. The error text is translated anew from the stored exception.
  if (zustand == "laden")
    ladezustand_zeigen();
  else if (zustand == "fehler")
    fehlerzustand_zeigen(fehler ? klartext(fehler) : fehlergrund);
  else if (daten)
    zeichnen();
}

// ---------------------------------------------------------------- figures segment

std::string Ansicht::fussnote_beruht(std::size_t anzahl) {
  return anzahl == 1 ? t("statistik.fussnote_beruht_eins")
                     : t("statistik.fussnote_beruht", {{"anzahl", app_theme::zahl(anzahl)}});
}

std::string Ansicht::segment_zahlen() {
  const std::string s = app_theme::neuer_pfad(inhalt);
  rufen({"frame", s, "-background", farbe("holz_tief"), "-borderwidth", 0, "-highlightthickness", 0});
  const std::string oben = app_theme::neuer_pfad(s);
  rufen({"frame", oben, "-background", farbe("holz_tief"), "-borderwidth", 0, "-highlightthickness", 0});
  rufen({"pack", oben, "-side", "top", "-fill", "x", "-pady", Wort::liste({0, 20})});
  // The highlights keep at least 350 pixels and no share of extra width; the chart's column takes
  // all growth.
  rufen({"grid", "columnconfigure", oben, 0, "-weight", 0, "-minsize", 350});
  rufen({"grid", "columnconfigure", oben, 1, "-weight", 1});

  app_theme::Karte hp(oben, t("statistik.karte_hoehepunkte"));
  rufen({"grid", hp.pfad(), "-row", 0, "-column", 0, "-sticky", "nsew", "-padx", Wort::liste({0, 20})});
  hoehepunkte_fuellen(hp.inhalt());

  app_theme::Karte verlauf(oben, t("statistik.karte_verlauf"));
  rufen({"grid", verlauf.pfad(), "-row", 0, "-column", 1, "-sticky", "nsew"});
  auswahl_feld.emplace(verlauf.kopfzeile(), diagramm_felder(), diagrammfeld,
                       [this](const std::string& k) { diagrammfeld_gewechselt(k); });
  rufen({"pack", auswahl_feld->pfad(), "-side", "right"});
  diagramm.emplace(verlauf.inhalt());
  rufen({"pack", diagramm->pfad(), "-fill", "both", "-expand", 1});
  diagramm_fuellen();

  app_theme::Karte gruppen(s, t("statistik.karte_nach_build"));
  rufen({"pack", gruppen.pfad(), "-side", "top", "-fill", "x"});
  gruppentabelle_fuellen(gruppen.inhalt());
  return s;
}

// Fills the highlights in one pass over the runs and two over the groups. Trophies and LP start
// from 0, so runs without a figure, or with negative ones only, show 0.
void Ansicht::hoehepunkte_fuellen(const std::string& eltern) {
  const auto& runs = daten->runs;
  const auto& gruppen = daten->gruppen;
  int siege = 0, niederlagen = 0, trophaeen = 0, max_lp = 0;
  // The furthest run among those with a day; one without has no day to be furthest with.
  const Statistiklauf* weitester = nullptr;
  for (const auto& r : runs) {
    siege += r.archiv->sieg_nachsichtig(), niederlagen += r.archiv->niederlage_nachsichtig();
    trophaeen = std::max(trophaeen, ganz_oder_0(r.archiv->trophaeen));
    max_lp = std::max(max_lp, ganz_oder_0(r.archiv->max_lp));
    const auto tag = r.archiv->ganzer_tag();
    // Strictly greater, so among runs with the same day the first in list order stays the
    // furthest.
    if (tag && (!weitester || *tag > *weitester->archiv->ganzer_tag())) weitester = &r;
  }
  Kennwertliste liste(eltern);
  rufen({"pack", liste.pfad(), "-fill", "both", "-expand", 1});
  hoehepunkte = liste;
  liste.hinzu(t("statistik.hp_durchgaenge"), app_theme::zahl(runs.size()));
  // Rated runs are wins plus losses. A run that is neither counts in the total above but not in
  // this record: 10 runs with 4 wins and 3 losses give 4 of 7.
  auto [wert, notiz] = bilanz_darstellen(siege, siege + niederlagen);
  liste.hinzu(t("statistik.hp_siege"), wert, notiz, siege > 0 ? "sieg" : "tinte");
  liste.hinzu(t("statistik.hp_niederlagen"), app_theme::zahl(niederlagen));
  liste.trennen();
  if (weitester) {
    const history_archive::Archivlauf& l = *weitester->archiv;
    liste.hinzu(t("statistik.hp_weitester_tag"), app_theme::zahl(l.ganzer_tag()),
                t("statistik.hp_tag_zusatz", {{"ergebnis", app_theme::ergebnis_text(l.ausgang())},
                                              {"datum", app_theme::datum(l.zeitpunkt, false, true)}}));
  } else if (!runs.empty()) {
    liste.hinzu(t("statistik.hp_weitester_tag"), std::string(app_theme::LEERWERT));
  }
  liste.hinzu(t("statistik.hp_trophaeen"), app_theme::zahl(trophaeen));
  liste.hinzu(t("statistik.hp_max_lp"), app_theme::zahl(max_lp));
  liste.trennen();
  if (gruppen.empty()) return;
  // The most played: the first of the highest count in group order.
  const auto* meist = &gruppen.front();
  for (const auto& g : gruppen)
    if (g.anzahl > meist->anzahl) meist = &g;
  const auto meist_bilanz = app_theme::vertrauenswert(meist->siege, meist->siege + meist->niederlagen);
  const std::string phrase = durchgaenge_zahl(meist->anzahl);
  liste.hinzu(t("statistik.hp_meistgespielt"), gruppenname(*meist),
              meist_bilanz.zu_wenig
                  ? phrase
                  : t("statistik.hp_spiele_bilanz", {{"spiele", phrase}, {"bilanz", meist_bilanz.text}}));
  const build_identity::BuildGruppe* bester = nullptr;
  bool irgendein_sieg = false;
  for (const auto& g : gruppen) {
    // Noted before the filter below, because it separates two messages: a win exists but its group
    // has too few rated runs, or there is no win at all.
    irgendein_sieg |= g.siege > 0;
    if (g.siege < 1 || g.siege + g.niederlagen < app_theme::WERT_VERBERGEN_UNTER) continue;
    // Most wins decide, then the higher number of runs: with 5 wins each, a group of 12 runs beats
    // one of 9. On a full tie the earlier group stays.
    if (!bester || g.siege > bester->siege || (g.siege == bester->siege && g.anzahl > bester->anzahl)) bester = &g;
  }
  if (bester)
    liste.hinzu(t("statistik.hp_erfolgreichstes"), gruppenname(*bester),
                t("statistik.hp_gewonnen",
                  {{"bilanz", app_theme::zahl_darstellen(bester->siege, bester->siege + bester->niederlagen)}}),
                "sieg");
  else if (irgendein_sieg)
    liste.hinzu(t("statistik.hp_erfolgreichstes"), std::string(app_theme::LEERWERT),
                t("statistik.hp_zu_frueh", {{"grenze", app_theme::WERT_VERBERGEN_UNTER}}));
  else
    liste.hinzu(t("statistik.hp_erfolgreichstes"), std::string(app_theme::LEERWERT), t("statistik.hp_kein_sieg"));
}

void Ansicht::diagramm_fuellen() {
  if (!diagramm || !daten) return;
  std::vector<Punkt> punkte;
  punkte.reserve(daten->runs.size());
  Kurzdaten kurzdatum;
  // Walks the runs backwards, so the first run of the list becomes the chart's last point.
  for (auto it = daten->runs.rbegin(); it != daten->runs.rend(); ++it) {
    const history_archive::Archivlauf& lauf = *it->archiv;
    // A run without a whole value of the field (missing, or beyond any whole number) has
    // no place on the axis, nor has one below 0, where the axis does not reach: it is left
    // out, never drawn as a 0 it never had.
    const auto wert = diagrammwert(lauf, diagrammfeld);
    if (!wert || *wert < 0) continue;
    Punkt p;
    p.wert = *wert;
    p.beschriftung = kurzdatum(lauf.zeitpunkt);
    p.ergebnis = lauf.ausgang();
    punkte.push_back(std::move(p));
  }
  // Runs in the period, none with a value to draw: the empty text says so, not that there are no runs.
  diagramm->setzen(std::move(punkte),
                   daten->runs.empty() ? t("statistik.diagramm_leer_zeitraum") : t("statistik.diagramm_ohne_wert"));
}

void Ansicht::diagrammfeld_gewechselt(const std::string& schluessel) {
  diagrammfeld = schluessel;
  if (daten && diagramm) diagramm_fuellen();
}

// The rows are built in the order of daten->gruppen, and gruppe_angeklickt uses the reported row
// number as an index into that list. The two orders have to stay the same.
void Ansicht::gruppentabelle_fuellen(const std::string& eltern) {
  // Build and record 100 wide at least (not 120): with every title's width the table
  // then still fits the card of the narrowest window.
  std::vector<app_theme::Spalte> spalten{
      spalte("statistik.sp_build", "text", 3, 100),
      spalte("statistik.sp_spiele", "zahl", 1, 40),
      spalte("statistik.sp_siege", "zahl", 1, 40),
      spalte("statistik.sp_niederlagen", "zahl", 2, 100),
      spalte("statistik.sp_bilanz", "text", 3, 100),
      spalte("statistik.sp_tag_schnitt", "zahl", 1, 40),
      spalte("statistik.sp_tag_bestes", "zahl", 2, 90)};
  // A record is a fixed phrase ("zu wenige Durchgänge") or a count: it shows whole,
  // and a long group name gives way with "…".
  spalten[4].ganz = true;
  using app_theme::Zelle;
  std::vector<app_theme::Tabellenzeile> zeilen;
  for (std::size_t i = 0; i < daten->gruppen.size(); ++i) {
    const auto& g = daten->gruppen[i];
    const int gewertet = g.siege + g.niederlagen;
    auto bilanz = app_theme::vertrauenswert(g.siege, gewertet);
    Zelle siege = Zelle::zahl(g.siege), niederlagen = Zelle::zahl(g.niederlagen);
    // Colour marks only a count above 0; a plain 0 stays in the secondary text colour.
    siege.farbe = g.siege > 0 ? "sieg" : "tinte_zweit";
    niederlagen.farbe = g.niederlagen > 0 ? "niederlage" : "tinte_zweit";
    // The record cell shows text but sorts by the number behind it, the win rate. A group without
    // any rated run gets -1 and so ranks below one that has lost every run with a rate of 0.
    zeilen.push_back({Zelle::text_zelle(gruppenname(g)), Zelle::zahl(g.anzahl), std::move(siege),
                      std::move(niederlagen),
                      Zelle::nach_zahl(std::move(bilanz.text), bilanz.zu_wenig ? "tinte_matt" : "tinte_zweit",
                                       gewertet > 0 ? g.siegquote.value_or(0.0) : -1.0),
                      Zelle::zahl(g.tag_schnitt), Zelle::zahl(g.tag_bestes)});
  }
  app_theme::Tabellenoptionen o;
  o.auf_zeile = [this](std::size_t nr) { gruppe_angeklickt(nr); };
  o.fussnote = fussnote_beruht(daten->runs.size());
  o.leer_text = t("statistik.gruppen_leer");
  gruppentabelle.emplace(eltern, std::move(spalten), std::move(zeilen), std::move(o));
  // Column 1 is the number of runs, counted from 0 after the build column.
  gruppentabelle->sortieren(1, true);
  rufen({"pack", gruppentabelle->pfad(), "-side", "top", "-fill", "x"});
  Fliesstext erklaerung = fliesstext(eltern,
                                     t("statistik.gruppen_erklaerung",
                                       {{"prozent_ab", app_theme::zahl(app_theme::PROZENT_AB_BEOBACHTUNGEN)},
                                        {"verbergen", app_theme::zahl(app_theme::WERT_VERBERGEN_UNTER)}}),
                                     40);
  rufen({"pack", erklaerung.pfad(), "-side", "top", "-fill", "x", "-pady", Wort::liste({4, 0})});
}

void Ansicht::gruppe_angeklickt(std::size_t nr) {
  // The number comes from a table row, so it is checked against the groups held now before it is
  // used as an index.
  if (!daten || nr >= daten->gruppen.size()) return;
  const auto& g = daten->gruppen[nr];
  const auto bilanz = app_theme::vertrauenswert(g.siege, g.siege + g.niederlagen);
  const std::string phrase = durchgaenge_zahl(g.anzahl);
  const std::string name = gruppenname(g);
  std::string text =
      bilanz.zu_wenig
          ? t("statistik.gruppe_gewaehlt", {{"name", name}, {"spiele", phrase}})
          : t("statistik.gruppe_gewaehlt_bilanz", {{"name", name}, {"spiele", phrase}, {"bilanz", bilanz.text}});
  // Groups with at least KERN_MIN_DURCHGAENGE wins get an extra sentence; the limit is compared
  // with wins, not with all runs.
  if (g.siege >= eigene_builds::KERN_MIN_DURCHGAENGE) text += t("eigen.gruppe_verweis");
  melde(text, "info");
}

// Hands the view out under the program's general view type, and the caller owns it.
std::unique_ptr<app::Ansicht> fabrik(const std::string& eltern, const app::Dienste& dienste) {
  auto a = std::make_unique<Ansicht>(eltern, dienste);
  return a;
}

}  // namespace qv::view_statistik
