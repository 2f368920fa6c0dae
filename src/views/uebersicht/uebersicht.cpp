/*
 * Shows the start page: a header with the start button, summary tiles, a table of recent runs and
 * a status card. Slow reads run on threads in faeden_, and nach_ui brings their results to the UI
 * thread, where they are dropped once lebendig_ has expired. Archive data goes from
 * daten_anfordern to daten_anzeigen, the game's state from zustand_anfordern through
 * zustand_anwenden to zustand_darstellen. bauen creates the widgets once; aktivieren then adds
 * listeners and the timer, and deaktivieren removes both.
 */
#include "views/uebersicht/uebersicht.hpp"

#include <iostream>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/videzar_steuerung.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/faeden.hpp"
#include "foundation/helfer.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/pfadumschrift.hpp"
#include "tk/uebergabe.hpp"

namespace qv::uebersicht {
namespace {

using app_theme::farbe;
using sprache::t;
using tk::rufen;
using ud = uebersicht_daten::Uebersichtsdaten;
namespace sk = app_config::schluessel;

// Side margin in pixels shared by the header, the error line, the tiles and the cards, so that
// their edges line up.
constexpr int RAND = 32;

// Reads the exception being handled, so it has to be called from inside a catch block.
void drucken(const std::string& wo) {
  std::cerr << "Übersicht, " << wo << ": " << tk::ausnahme_text(std::current_exception()) << std::endl;
}

std::string kurzdatum(const std::optional<std::string>& iso) {
  return iso ? app_theme::datum(app_theme::datum_lesen(std::string_view(*iso)), false, true)
             : std::string(app_theme::LEERWERT);
}

// Why the item list that is there cannot be used, in the active language.
std::string schadensgrund(const itemliste::Ladefehler& f) {
  using itemliste::Fehlerart;
  // f.stelle is a line number for broken JSON and an entry number for a missing slug. Kinds
  // without a case of their own fall to "unreadable"; datenpunkt_zeichnen deals with a missing
  // file before it asks for a reason.
  switch (f.art) {
    case Fehlerart::kein_json: return t("uebersicht.grund_kein_json", {{"zeile", f.stelle}});
    case Fehlerart::keine_liste: return t("uebersicht.grund_keine_liste");
    case Fehlerart::ohne_slug: return t("uebersicht.grund_ohne_slug", {{"nummer", f.stelle}});
    default: return t("uebersicht.grund_unlesbar");
  }
}

// Calls a service of the main window; false when it is missing or raised (printed).
template <class F, class A>
bool dienst_rufen(const F& dienst, const A& argument, const char* wo) {
  // An empty service and a throwing one both give false, which lets the caller show its own
  // message in place of the action.
  if (!dienst) return false;
  try {
    dienst(argument);
    return true;
  } catch (...) {
    drucken(wo);
    return false;
  }
}

// Gives an empty extra line the same single blank that the other tiles pass when they have nothing
// to add.
std::string leerer_text_oder(const std::string& text) { return text.empty() ? " " : text; }

}  // namespace

std::string titel() { return t("uebersicht.titel"); }

// Describes the table's columns. Their order must match the cells built in tabellenzeile, and the
// titles are translated on each call, so a table built after a language change gets the new words.
std::vector<app_theme::Spalte> spalten() {
  struct Angabe {
    const char* titel;
    const char* typ;
    int gewicht, minbreite;
  };
  static constexpr std::array<Angabe, 5> ANGABEN{{
      {"uebersicht.spalte_datum", "text", 1, 80},
      {"uebersicht.spalte_build", "text", 2, 140},
      {"uebersicht.spalte_ende", "zahl", 1, 110},
      {"uebersicht.spalte_ergebnis", "text", 1, 110},
      {"uebersicht.spalte_trophaeen", "zahl", 1, 80},
  }};
  std::vector<app_theme::Spalte> aus;
  for (const auto& a : ANGABEN) {
    app_theme::Spalte s(t(a.titel));
    s.typ = a.typ, s.gewicht = a.gewicht, s.minbreite = a.minbreite;
    aus.push_back(std::move(s));
  }
  return aus;
}

app_theme::Tabellenzeile tabellenzeile(const uebersicht_daten::Startlauf& run) {
  using app_theme::Zelle;
  const history_archive::Archivlauf& lauf = *run.archiv;
  // A missing figure becomes an empty cell, so that an unknown day or trophy count does not read
  // as 0.
  const auto figur = [](std::optional<double> wert) { return wert ? Zelle::zahl(*wert) : Zelle::leer(); };
  // The cells follow the order of spalten. The result cell carries a number beside its text, 1 for
  // a win under the lenient test and 0 for other outcomes.
  return {Zelle::nach_text(app_theme::datum(lauf.zeitpunkt, false, true), "tinte_zweit", lauf.datum_text()),
          Zelle::text_zelle(run.build),
          figur(lauf.ganzer_tag()),
          Zelle::nach_zahl(app_theme::ergebnis_text(lauf.ausgang()), app_theme::ergebnis_farbe(lauf.ausgang()),
                           lauf.sieg_nachsichtig() ? 1 : 0),
          figur(lauf.trophaeen)};
}

// ---------------------------------------------------------------- building

Uebersicht::Uebersicht(const std::string& eltern, const app::Dienste& dienste) : d_(dienste) {
  // Has to run first: the Destroy binding below needs the frame's path, and the language callback
  // changes widgets made here.
  bauen();
  std::weak_ptr<int> lebt = lebendig_;
  sprachrueckruf_ = sprache::beim_wechsel([this, lebt](const std::string&) {
    // The life check sits inside the closure, so it is made when the closure runs and not when it
    // is queued; the view may go away in between.
    auto erneuern = [this, lebt] {
      if (!lebt.expired()) texte_erneuern();
    };
    if (tk::auf_ui_thread())
      erneuern();
    else
      (void)tk::uebergeben(erneuern);
  });
  // Held by the view, not by the frame: the frame's own commands are gone when its Destroy event comes.
  zerstoerung_ = tk::binden(rahmen_, "<Destroy>", [this, lebt] {
    if (lebt.expired()) return;
    // Destroying the frame from outside can come before the object's own end. Language callback,
    // timer and listeners are released here, and the handle is reset so that the destructor does
    // not give back the same one again.
    sprache::nicht_mehr_beim_wechsel(sprachrueckruf_);
    sprachrueckruf_.reset();
    deaktivieren();
  });
}

Uebersicht::~Uebersicht() {
  // Threads are ended first, while the members still exist. One that outlasts the time limit can
  // still hand over a result, but nach_ui finds lebendig_ expired and drops it.
  faeden::alle_beenden(faeden_, faeden::ENDFRIST);
  sprache::nicht_mehr_beim_wechsel(sprachrueckruf_);
  // Tk may only be used while it is up and from its own thread; elsewhere the widgets are left
  // alone and only the listeners below are removed.
  if (tk::aktiv() && tk::auf_ui_thread()) {
    if (takt_id_) tk::abbrechen(*takt_id_);
    (void)tk::versuchen({"destroy", rahmen_});
  }
  // The list may already be empty, because destroying the frame can run deaktivieren. A throwing
  // remover must not keep the others from running or escape the destructor.
  for (auto& weg : abmelder_) {
    try {
      weg();
    } catch (...) {
    }
  }
}

// Creates all permanent widgets once and ends in the loading state. The running mark, the error
// line and the full-screen hint are created unmanaged, and other methods place them when needed.
void Uebersicht::bauen() {
  rahmen_ = app_theme::neuer_pfad(d_.inhalt.empty() ? "." : d_.inhalt);
  rufen({"frame", rahmen_, "-class", "Uebersicht", "-background", farbe("holz_tief"), "-borderwidth", 0,
         "-highlightthickness", 0});
  rolle_.emplace(rahmen_);
  rufen({"pack", rolle_->pfad(), "-fill", "both", "-expand", 1});
  inhalt_ = rolle_->inhalt();

  kopf_.emplace(inhalt_, titel(), t("uebersicht.laden"), t("uebersicht.spiel_starten"), [this] { starten(); });
  rufen({"pack", kopf_->pfad(), "-side", "top", "-fill", "x", "-padx", RAND, "-pady", tk::Wort::liste({RAND, 0})});
  // Stands in for the start button while the game runs; startknopf_zeigen swaps the two in the
  // same place of the header.
  laeuft_ = app_theme::neuer_pfad(kopf_->pfad());
  rufen({"frame", laeuft_, "-class", "Laufanzeige", "-background", farbe("holz_tief"), "-borderwidth", 0,
         "-highlightthickness", 0});
  tk::schrift_anlegen("qv_laufpunkt", app_theme::schrift("text").familie, 13, false);
  laeuft_punkt_ = app_theme::beschriftung(laeuft_, "\u25CF", "text", "sieg", {"-font", "qv_laufpunkt", "-width", 2});
  laeuft_text_ = app_theme::beschriftung(laeuft_, t("uebersicht.spiel_laeuft"), "text", "tinte");
  rufen({"pack", laeuft_punkt_, "-side", "left"});
  rufen({"pack", laeuft_text_, "-side", "left"});
  kopf_->rechts_anhaengen(kopf_->aktion()->pfad(), {"-anchor", "n", "-padx", tk::Wort::liste({16, 0}), "-pady", tk::Wort::liste({4, 0})});

  // Not packed yet: fehlerzeile_setzen places it under the header once it has text.
  fehlerzeile_ = app_theme::beschriftung(inhalt_, "", "text", "niederlage", {"-wraplength", UMBRUCH_PX});

  kachelreihe_ = app_theme::neuer_pfad(inhalt_);
  rufen({"frame", kachelreihe_, "-background", farbe("holz_tief"), "-borderwidth", 0, "-highlightthickness", 0});
  // Tiles in the even columns share the width; the odd ones are the 20 px gaps.
  for (std::size_t i = 0; i < KACHELN.size(); ++i) {
    kacheln_.emplace_back(kachelreihe_, t(KACHELN[i].titel), "\u2026");
    // Tile i goes to column 2 * i: the third tile (i = 2) lands in column 4, and column 3 before
    // it is its gap.
    const int spalte = 2 * static_cast<int>(i);
    rufen({"grid", kacheln_.back().pfad(), "-row", 0, "-column", spalte, "-sticky", "nsew"});
    rufen({"grid", "columnconfigure", kachelreihe_, spalte, "-weight", 1, "-uniform", "kachel"});
    if (i > 0) rufen({"grid", "columnconfigure", kachelreihe_, spalte - 1, "-minsize", 20});
    // A narrow tile sets its value smaller and wraps its extra line instead of cutting them.
    const std::string kachel = kacheln_.back().pfad();
    // The handler holds the index and the path and looks the tile up when the event comes, so it
    // does not depend on where the element was stored while the row was still being filled.
    tk::widget_binden(kachel, "<Configure>", [this, i, kachel](const tk::Argumente& a) {
      // %w is the tile's new width, less the inner padding on both sides. The floor of 40 matters
      // because Tk stops wrapping at a wrap length of 0 or below.
      const int breite = std::max(40, std::stoi(a.at(0)) - 2 * app_theme::abstand("karte_innen"));
      if (i < kacheln_.size()) kacheln_[i].platz_setzen(breite);
      for (const auto& label : tk::als_liste(tk::rufen({"grid", "slaves", kachel})))
        if (tk::rufen({"grid", "info", label}).find("-row 2") != std::string::npos)
          tk::rufen({label, "configure", "-wraplength", breite});
    }, {"%w"});
  }
  rufen({"pack", kachelreihe_, "-side", "top", "-fill", "x", "-padx", RAND, "-pady", tk::Wort::liste({24, 0})});

  karte_verlauf_.emplace(inhalt_, t("uebersicht.karte_verlauf"), t("uebersicht.alle_ansehen"),
                         [this] { ansicht_wechseln("statistik"); });
  rufen({"pack", karte_verlauf_->pfad(), "-side", "top", "-fill", "x", "-padx", RAND, "-pady", tk::Wort::liste({20, 0})});
  karte_zustand_.emplace(inhalt_, t("uebersicht.karte_zustand"), t("uebersicht.zu_einstellungen"),
                         [this] { ansicht_wechseln("einstellungen"); });
  rufen({"pack", karte_zustand_->pfad(), "-side", "top", "-fill", "x", "-padx", RAND, "-pady", tk::Wort::liste({20, 24})});

  // The status card is a three-column grid: the two dots stretch in column 0, column 1 is a 20 px
  // gap, and column 2 gives the switch a minimum width.
  statusgitter_ = karte_zustand_->inhalt();
  const std::string punkte = app_theme::neuer_pfad(statusgitter_);
  rufen({"frame", punkte, "-background", farbe("holz_karte"), "-borderwidth", 0, "-highlightthickness", 0});
  punkt_spiel_.emplace(punkte, t("uebersicht.spiel_wird_gesucht"), "aus");
  punkt_daten_.emplace(punkte, t("uebersicht.daten_werden_gelesen"), "aus");
  rufen({"pack", punkt_spiel_->pfad(), "-side", "top", "-fill", "x"});
  rufen({"pack", punkt_daten_->pfad(), "-side", "top", "-fill", "x", "-pady", tk::Wort::liste({4, 0})});
  // A damaged list is named with its folder, which may be longer than the column: the
  // line wraps, its dot stays beside the first line.
  app_theme::umbrechen_in(punkt_daten_->text_label(), punkt_daten_->text_label());
  rufen({"grid", "configure", punkt_daten_->punkt(), "-sticky", "nw"});
  const bool an = videzar_aktiv();
  schalter_.emplace(statusgitter_, t("uebersicht.videzar_schalter"), an, videzar_erklaerung(),
                    [this](bool neu) { videzar_umschalten(neu); });
  rufen({"grid", punkte, "-row", 0, "-column", 0, "-sticky", "new"});
  rufen({"grid", schalter_->pfad(), "-row", 0, "-column", 2, "-sticky", "new"});
  rufen({"grid", "columnconfigure", statusgitter_, 0, "-weight", 1});
  rufen({"grid", "columnconfigure", statusgitter_, 1, "-minsize", 20});
  rufen({"grid", "columnconfigure", statusgitter_, 2, "-minsize", VIDEZAR_SPALTE_PX});

  hinweis_ = app_theme::neuer_pfad(statusgitter_);
  rufen({"frame", hinweis_, "-background", farbe("holz_karte"), "-borderwidth", 0, "-highlightthickness", 0});
  app_theme::Marke marke(hinweis_, t("uebersicht.marke_hinweis"), "situativ");
  hinweis_marke_label_ = marke.label();
  rufen({"pack", marke.pfad(), "-side", "left", "-anchor", "nw"});
  // This label has to stay the last child created in hinweis_: zustand_darstellen finds it as the
  // last entry of the frame's children when it sets the text.
  rufen({"pack", app_theme::beschriftung(hinweis_, "", "erklaertext", "tinte_zweit", {"-wraplength", UMBRUCH_PX}),
         "-side", "left", "-padx", tk::Wort::liste({8, 0}), "-fill", "x", "-expand", 1});

  laden_zeigen();
}

// Relies on the header having an action, which bauen gives it.
app_theme::Hauptknopf Uebersicht::startknopf() { return *kopf_->aktion(); }

// Puts placeholders in the header, the tiles and the table. Used when the page is built and again
// when the language changes before the first data has arrived.
void Uebersicht::laden_zeigen() {
  kopf_->setzen(std::nullopt, t("uebersicht.laden"));
  for (auto& kachel : kacheln_) kachel.setzen("\u2026", " ", "tinte");
  koerper_ersetzen(Koerper::laden, nullptr);
}

// ---------------------------------------------------------------- lifecycle

void Uebersicht::aktivieren() {
  // A repeated call must not register the listeners a second time.
  if (aktiv_) return;
  aktiv_ = true;
  // A state result that arrives while the view is hidden is dropped, so its running mark would
  // stay set and block later polls. Starting afresh here clears it; a late data result is sorted
  // out by its number.
  laden_laeuft_ = zustand_laeuft_ = false;
  std::weak_ptr<int> lebt = lebendig_;
  // The listener only queues a request for the UI thread and touches no widget itself, so it does
  // not matter which thread calls it.
  auto anfordern = [self = this, lebt](const game_control::Spielzustand&) {
    nach_ui(lebt, self, [self] { self->zustand_anfordern(); });
  };
  try {
    if (d_.spiel) {
      abmelder_.push_back(d_.spiel->beim_start(anfordern));
      abmelder_.push_back(d_.spiel->beim_ende(anfordern));
    }
  } catch (...) {
    drucken("Spielhörer");
  }
  try {
    if (d_.config) {
      abmelder_.push_back(d_.config->beim_aendern([self = this, lebt](const std::string& pfad, const Json&, const Json&) {
        // Only settings shown on this page matter here; an empty path is treated as a change that
        // may concern them.
        if (pfad.empty() || pfad.starts_with("videzar.") || pfad.starts_with("daten.") || pfad.starts_with("kuerzel."))
          nach_ui(lebt, self, [self] { self->konfig_uebernehmen(); });
      }));
    }
  } catch (...) {
    drucken("Einstellungshörer");
  }
  // Settings may have changed while no listener was registered, so they are read again before data
  // and state are requested and the timer starts.
  konfig_uebernehmen();
  aktualisieren();
  takt_armen();
}

// Stops the timer and the listeners but not reads under way: their state results are dropped and
// their data results still come through. Calling it twice does no harm, since the timer handle and
// the list are emptied.
void Uebersicht::deaktivieren() {
  aktiv_ = false;
  if (takt_id_) {
    if (tk::aktiv()) tk::abbrechen(*takt_id_);
    takt_id_.reset();
  }
  for (auto& weg : abmelder_) {
    try {
      weg();
    } catch (...) {
    }
  }
  abmelder_.clear();
}

void Uebersicht::aktualisieren() {
  daten_anfordern();
  zustand_anfordern();
}

// Arms a single shot that arms the next one itself. A pending shot is cancelled first, so two
// chains of polls cannot run side by side.
void Uebersicht::takt_armen() {
  if (takt_id_) tk::abbrechen(*takt_id_);
  takt_id_ = tk::nach(TAKT_MS, [this, lebt = std::weak_ptr<int>(lebendig_)] {
    if (lebt.expired()) return;
    // This timer has already fired; its handle is forgotten so that takt_armen does not try to
    // cancel it.
    takt_id_.reset();
    if (!aktiv_) return;
    // The regular poll asks for the game's state only. Archive data is read on activation, on
    // request and after a language change.
    zustand_anfordern();
    takt_armen();
  });
}

void Uebersicht::nach_ui(std::function<void()> fn, bool immer) { nach_ui(lebendig_, this, std::move(fn), immer); }

// Static, because a worker thread may call it after the view is gone: self is only followed on the
// UI thread, after the life check. With immer set, fn also runs while the view is hidden.
void Uebersicht::nach_ui(std::weak_ptr<int> lebt, Uebersicht* self, std::function<void()> fn, bool immer) {
  try {
    (void)tk::uebergeben([self, lebt = std::move(lebt), fn = std::move(fn), immer] {
      // The view is destroyed on this thread only, so the check holds while fn runs.
      if (lebt.expired() || (!self->aktiv_ && !immer)) return;
      try {
        fn();
      } catch (...) {
        drucken("Rückgabe");
      }
    });
  } catch (...) {
  }
}

// ---------------------------------------------------------------- data

void Uebersicht::daten_anfordern() {
  // A refresh asked while a read runs may come from a change that read missed: it
  // runs once that read is over.
  if (laden_laeuft_) {
    nachfordern_ = true;
    return;
  }
  nachfordern_ = false;
  laden_laeuft_ = true;
  const int nummer = ++lauf_;
  // A summary on screen is only made again when its inputs changed.
  std::optional<uebersicht_daten::Herkunft> bisher;
  // The inputs are handed on only if the summary on screen is a good one, so after an error the
  // read has nothing to compare with and runs in full.
  if (daten_ && daten_->ok) bisher = daten_->herkunft;
  // The thread gets copies of all it needs and reads no member of the view, which the UI thread
  // may be changing meanwhile.
  faeden::dazu(faeden_, "quarn-uebersicht-daten", [self = this, lebt = std::weak_ptr<int>(lebendig_), nummer, lesen = lesen_,
                                                  bisher = std::move(bisher)](std::stop_token) {
    ud d;
    try {
      d = uebersicht_daten::daten_sammeln(lesen, bisher ? &*bisher : nullptr);
    } catch (...) {
      drucken("Daten");
      // Discards whatever the failed read had filled in, so only the error text is passed on.
      d = ud{};
      d.fehler = helfer::ausnahme_meldung(std::current_exception());
    }
    // The data display goes through even while the view is hidden: it clears the running mark.
    nach_ui(lebt, self, [self, nummer, d = std::move(d)]() mutable { self->daten_anzeigen(nummer, std::move(d)); }, true);
  });
}

void Uebersicht::daten_anzeigen(int nummer, ud d) {
  // Must be cleared before the follow-up request, which would otherwise see a running read and
  // only note itself again.
  laden_laeuft_ = false;
  if (nachfordern_) {
    // What this read found is already out of date: the next one shows what is asked for now.
    daten_anfordern();
    return;
  }
  // Drops an outdated result. If the view is hidden and shown again during read 1, aktivieren
  // starts read 2; result 1 then meets lauf_ = 2 and is ignored.
  if (nummer != lauf_) return;
  // Only the summary on screen is ever handed in as the inputs it was made from.
  if (d.wie_bisher) return;
  // Stored before the body is built, because koerper_ersetzen receives a pointer to the stored
  // summary. The error is tested before the empty archive, so a failed read is not presented as
  // "no runs yet".
  daten_ = d;
  if (!d.ok) {
    kopf_->setzen(std::nullopt, t("uebersicht.fehler_beischrift"));
    koerper_ersetzen(Koerper::fehler, &*daten_);
  } else if (d.anzahl == 0) {
    kopf_->setzen(std::nullopt, t("uebersicht.leer_beischrift"));
    koerper_ersetzen(Koerper::leer, &*daten_);
  } else {
    kopf_->setzen(std::nullopt, d.anzahl == 1 ? t("uebersicht.kopf_einer", {{"von", kurzdatum(d.erstes_datum)},
                                                                             {"bis", kurzdatum(d.letztes_datum)}})
                                              : t("uebersicht.kopf_viele", {{"anzahl", app_theme::zahl(d.anzahl)},
                                                                             {"von", kurzdatum(d.erstes_datum)},
                                                                             {"bis", kurzdatum(d.letztes_datum)}}));
    kacheln_setzen(d);
    koerper_ersetzen(Koerper::tabelle, &*daten_);
  }
}

// Fills the tiles by fixed index: wins, best day, trophies, number of runs. The order has to match
// the titles in KACHELN.
void Uebersicht::kacheln_setzen(const ud& d) {
  const std::string zuletzt = d.letztes_ergebnis.empty()
                                  ? " "
                                  : t("uebersicht.kachel_zuletzt", {{"ergebnis", app_theme::ergebnis_wort(d.letztes_ergebnis)}});
  const auto siege = app_theme::vertrauenswert(d.siege, d.anzahl);
  kacheln_[0].setzen(siege.text, zuletzt, siege.zu_wenig ? "tinte_matt" : "sieg");
  // The too-few sentence is words, not a figure: the card title's face, so it fits a narrow tile.
  if (siege.zu_wenig)
    rufen({kacheln_[0].wert_label(), "configure", "-font", app_theme::schrift("kartenueberschrift").name});
  // The best day may hold no number, so its type is asked before the value is taken. A 0 counts as
  // no best day and shows the placeholder.
  const bool mit_tag = d.bester_tag.is_number() && d.bester_tag.get<double>() != 0.0;
  kacheln_[1].setzen(mit_tag ? app_theme::zahl(d.bester_tag) : std::string(app_theme::LEERWERT),
                     leerer_text_oder(d.bester_tag_zusatz));
  // The trophy total is shown even at 0; only the extra line with the best value is left out when
  // that value is missing or 0.
  const bool mit_best = d.trophaeen_bestwert.is_number() && d.trophaeen_bestwert.get<double>() != 0.0;
  kacheln_[2].setzen(app_theme::zahl(d.trophaeen_gesamt),
                     mit_best ? t("uebersicht.kachel_bestwert", {{"wert", app_theme::zahl(d.trophaeen_bestwert)}}) : " ");
  kacheln_[3].setzen(app_theme::zahl(d.anzahl),
                     d.erstes_datum ? t("uebersicht.kachel_seit", {{"datum", kurzdatum(d.erstes_datum)}}) : " ");
}

// Replaces the content of the history card and records its kind, which texte_erneuern reads later.
// d may be null for the loading, empty and error bodies, but the table needs it.
void Uebersicht::koerper_ersetzen(Koerper art, const ud* d) {
  koerper_ = art;
  // The table object goes before its widget is destroyed by path; versuchen is used because that
  // widget may already be gone.
  tabelle_.reset();
  if (!koerper_pfad_.empty()) (void)tk::versuchen({"destroy", koerper_pfad_});
  const std::string innen = karte_verlauf_->inhalt();
  const bool gefuellt = art == Koerper::tabelle || art == Koerper::laden;
  // The tiles and "see all" only beside a table, filled or still loading ("…").
  if (gefuellt && rufen({"winfo", "manager", kachelreihe_}).empty())
    rufen({"pack", kachelreihe_, "-side", "top", "-fill", "x", "-padx", RAND, "-pady", tk::Wort::liste({24, 0}),
           "-before", karte_verlauf_->pfad()});
  if (!gefuellt && !rufen({"winfo", "manager", kachelreihe_}).empty()) rufen({"pack", "forget", kachelreihe_});
  if (const auto& knopf = karte_verlauf_->nebenaktion_knopf()) {
    const bool da = !rufen({"winfo", "manager", knopf->pfad()}).empty();
    // The button is packed ahead of the title label so that it gets its space on the right first.
    if (gefuellt && !da) rufen({"pack", knopf->pfad(), "-side", "right", "-before", karte_verlauf_->titel_label()});
    if (!gefuellt && da) rufen({"pack", "forget", knopf->pfad()});
  }

  if (art == Koerper::laden || art == Koerper::tabelle) {
    app_theme::Tabellenoptionen o;
    if (art == Koerper::laden) {
      o.sortierbar = false;
      o.leer_text = t("uebersicht.laden");
    } else {
      o.max_zeilen = SICHTBARE_ZEILEN;
      o.sichtbare_zeilen = SICHTBARE_ZEILEN;
      // The footnote names the number of rows really shown: with fewer runs than the limit, both
      // figures in it are the same.
      const Json gezeigt = std::min<int>(d->anzahl, static_cast<int>(SICHTBARE_ZEILEN));
      o.fussnote = t("uebersicht.tabelle_fussnote", {{"gezeigt", app_theme::zahl(gezeigt)},
                                                     {"gesamt", app_theme::zahl(d->anzahl)}});
      // Holds its own copy of the runs, because daten_ is replaced by the next read. nr is looked
      // up in the order in which the rows are added below.
      o.auf_zeile = [this, laeufe = d->durchgaenge](std::size_t nr) { durchgang_oeffnen(*laeufe.at(nr).archiv); };
    }
    std::vector<app_theme::Tabellenzeile> zeilen;
    // While loading, d is null: the table stays without rows and shows its loading text.
    if (d)
      for (const auto& run : d->durchgaenge) zeilen.push_back(tabellenzeile(run));
    tabelle_.emplace(innen, spalten(), std::move(zeilen), std::move(o));
    koerper_pfad_ = tabelle_->pfad();
    rufen({"pack", koerper_pfad_, "-side", "top", "-fill", "x"});
    return;
  }
  if (art == Koerper::leer) {
    koerper_pfad_ = app_theme::leer_zustand(innen, t("uebersicht.leer_titel"), t("uebersicht.leer_hinweis"), "\u00B7",
                                            t("uebersicht.spiel_starten"), [this] { starten(); });
  } else {
    // A missing or empty error text falls back to the general title, so the page does not show a
    // blank message.
    const std::string text = d && d->fehler && !d->fehler->empty() ? *d->fehler : t("uebersicht.fehler_titel");
    koerper_pfad_ = app_theme::leer_zustand(innen, text, t("uebersicht.fehler_hinweis"), "!",
                                            t("uebersicht.erneut_versuchen"), [this] { daten_anfordern(); });
  }
  rufen({"pack", koerper_pfad_, "-side", "top", "-fill", "x", "-pady", 24});
}

// ---------------------------------------------------------------- game state

void Uebersicht::zustand_anfordern() {
  // A request made during a running check is dropped rather than noted for later, since the timer
  // asks again anyway.
  if (!d_.spiel || zustand_laeuft_) return;
  zustand_laeuft_ = true;
  faeden::dazu(faeden_, "quarn-uebersicht-spiel", [self = this, lebt = std::weak_ptr<int>(lebendig_), spiel = d_.spiel,
                                           geprueft = vollbild_geprueft_fuer_](std::stop_token) {
    faeden::nachrangig();
    game_control::Spielzustand z;
    std::optional<std::string> fehler, hinweis;
    std::optional<long> neu_geprueft = geprueft;
    try {
      z = spiel->zustand(false);
    } catch (...) {
      z = {};
      fehler = helfer::ausnahme_meldung(std::current_exception());
    }
    // The full-screen check runs once per process: a first poll with pid 4711 checks, later polls
    // with 4711 skip it, and a restart under another pid checks again.
    if (z.laeuft && z.pid && z.pid != geprueft) {
      try {
        hinweis = game_control::vollbild_pruefen(spiel->fenster()).hinweis;
      } catch (...) {
        hinweis.reset();
      }
      // Noted even when the check threw, so a failing check is not repeated at every poll.
      neu_geprueft = z.pid;
    }
    nach_ui(lebt, self, [self, z, fehler, neu_geprueft, hinweis] { self->zustand_anwenden(z, fehler, neu_geprueft, hinweis); });
  });
}

void Uebersicht::zustand_anwenden(game_control::Spielzustand z, std::optional<std::string> fehler,
                                  std::optional<long> geprueft, std::optional<std::string> hinweis) {
  zustand_laeuft_ = false;
  // The hint is only taken over when this read made a new check. On the other polls hinweis is
  // empty, and copying it would wipe a hint that still holds.
  if (geprueft != vollbild_geprueft_fuer_) {
    vollbild_geprueft_fuer_ = geprueft;
    vollbild_hinweis_ = hinweis;
  }
  // Once the game has stopped, the noted pid is forgotten too, so the next start is checked even
  // if the system hands out the same number.
  if (!z.laeuft) {
    vollbild_geprueft_fuer_.reset();
    vollbild_hinweis_.reset();
  }
  letzter_zustand_ = std::move(z);
  zustandsfehler_ = std::move(fehler);
  zustand_darstellen();
}

// Draws the header, the status dots and the hint from members alone, without asking the game, so
// it also serves after a language change or a start that ended while the view was hidden.
void Uebersicht::zustand_darstellen() {
  const auto& z = letzter_zustand_;
  if (z.laeuft) {
    startknopf_zeigen(false);
    rufen({laeuft_text_, "configure", "-text", t("uebersicht.spiel_laeuft")});
    fehlerzeile_setzen("");
  } else if (!startet_gerade_) {
    startknopf_zeigen(true);
  }

  // The order sets the priority: a running game wins over a failed check, that over a start in
  // progress, and "not running" is what remains.
  if (z.laeuft) {
    std::vector<std::string> teile;
    if (z.pid) teile.push_back(t("uebersicht.pid", {{"pid", *z.pid}}));
    // A running time below one second is left out: at 0.4 s only the pid is named, if there is
    // one.
    if (z.laufzeit_s && *z.laufzeit_s >= 1.0)
      teile.push_back(t("uebersicht.beobachtet_seit", {{"dauer", app_theme::dauer(Json(*z.laufzeit_s))}}));
    punkt_spiel_->setzen(teile.empty() ? t("uebersicht.spiel_erkannt")
                                       : t("uebersicht.spiel_erkannt_mit", {{"einzelheiten", fmt::format("{}", fmt::join(teile, ", "))}}),
                         "gut");
  } else if (zustandsfehler_) {
    punkt_spiel_->setzen(t("uebersicht.spiel_nicht_pruefbar", {{"grund", *zustandsfehler_}}), "warn");
  } else if (startet_gerade_) {
    punkt_spiel_->setzen(t("uebersicht.spiel_startet"), "info");
  } else {
    punkt_spiel_->setzen(t("uebersicht.spiel_laeuft_nicht"), "aus");
  }

  datenpunkt_zeichnen();

  const bool da = !rufen({"winfo", "manager", hinweis_}).empty();
  if (vollbild_hinweis_) {
    const auto kinder = tk::als_liste(rufen({"winfo", "children", hinweis_}));
    // Takes the last child, which is the text label that bauen creates after the badge.
    rufen({kinder.back(), "configure", "-text", uebersicht_daten::fremdtext(*vollbild_hinweis_)});
    if (!da)
      rufen({"grid", hinweis_, "-row", 1, "-column", 0, "-columnspan", 3, "-sticky", "ew", "-pady", tk::Wort::liste({20, 0})});
  } else if (da) {
    rufen({"grid", "forget", hinweis_});
  }
}

// Swaps the start button and the running mark. It acts only when the wanted one is not placed yet,
// so repeated polls do not repack the header.
void Uebersicht::startknopf_zeigen(bool zeigen) {
  const std::string knopf = kopf_->aktion()->pfad();
  const bool knopf_da = !rufen({"winfo", "manager", knopf}).empty();
  const bool laeuft_da = !rufen({"winfo", "manager", laeuft_}).empty();
  if (zeigen && !knopf_da) {
    if (laeuft_da) rufen({"pack", "forget", laeuft_});
    kopf_->rechts_anhaengen(knopf, {"-anchor", "n", "-padx", tk::Wort::liste({16, 0}), "-pady", tk::Wort::liste({4, 0})});
  } else if (!zeigen && !laeuft_da) {
    if (knopf_da) rufen({"pack", "forget", knopf});
    kopf_->rechts_anhaengen(laeuft_, {"-anchor", "n", "-padx", tk::Wort::liste({16, 0}), "-pady", tk::Wort::liste({8, 0})});
  }
}

// An empty text takes the line out of the layout so that it leaves no gap; a new text puts it
// right after the header, above the tiles.
void Uebersicht::fehlerzeile_setzen(const std::string& text) {
  rufen({fehlerzeile_, "configure", "-text", text});
  const bool da = !rufen({"winfo", "manager", fehlerzeile_}).empty();
  if (!text.empty() && !da)
    rufen({"pack", fehlerzeile_, "-side", "top", "-fill", "x", "-padx", RAND, "-pady", tk::Wort::liste({8, 0}),
           "-after", kopf_->pfad()});
  if (text.empty() && da) rufen({"pack", "forget", fehlerzeile_});
}

// ---------------------------------------------------------------- game start

void Uebersicht::starten() {
  if (!d_.spiel) {
    fehlerzeile_setzen(t("uebersicht.keine_steuerung"));
    return;
  }
  // A second click, also from the button in the empty state, is ignored until the outcome has
  // cleared the flag.
  if (startet_gerade_) return;
  startet_gerade_ = true;
  fehlerzeile_setzen("");
  startknopf().sperren(true, t("uebersicht.startet"));
  punkt_spiel_->setzen(t("uebersicht.spiel_startet"), "info");
  melden(t("uebersicht.start_ueber_steam"), "info");
  try {
    d_.spiel->starten_und_warten([self = this, lebt = std::weak_ptr<int>(lebendig_)](bool ok, const std::string& meldung) {
      // The outcome comes exactly once; it ends the start even while the view is hidden.
      nach_ui(lebt, self, [self, ok, meldung] { self->start_ergebnis(ok, meldung); }, true);
    });
  } catch (...) {
    // If the call itself throws, the flag and the button are set back here, so a new attempt is
    // possible at once.
    startet_gerade_ = false;
    startknopf().sperren(false, t("uebersicht.spiel_starten"));
    fehlerzeile_setzen(t("uebersicht.start_fehler", {{"grund", helfer::ausnahme_meldung(std::current_exception())}}));
  }
}

void Uebersicht::start_ergebnis(bool ok, const std::string& meldung) {
  // Cleared before any redraw, because zustand_darstellen reads it to decide between "starting"
  // and "not running".
  startet_gerade_ = false;
  const std::string text = uebersicht_daten::fremdtext(meldung);
  startknopf().sperren(false, t("uebersicht.spiel_starten"));
  if (ok) {
    melden(text, "gut");
  } else {
    // If the last known state already says the game is running, the running mark is kept in spite
    // of the failed start.
    if (!letzter_zustand_.laeuft) startknopf_zeigen(true);
    fehlerzeile_setzen(text);
    melden(t("uebersicht.start_gescheitert"), "fehler");
  }
  // While hidden, the result of a fresh check would be dropped, so the page is redrawn from the
  // last known state instead; aktivieren asks anew later.
  if (aktiv_) {
    zustand_anfordern();
  } else {
    zustand_darstellen();
  }
}

// ---------------------------------------------------------------- other controls

void Uebersicht::videzar_umschalten(bool an) {
  // Storing the setting and switching the display are tried separately, so a failure in one does
  // not stop the other.
  try {
    if (d_.config) d_.config->schreiben(sk::VIDEZAR_AKTIV, an);
  } catch (...) {
  }
  try {
    if (auto* steuerung = d_.videzar_steuerung) an ? steuerung->zeigen() : steuerung->verbergen();
  } catch (...) {
  }
  melden(t(an ? "uebersicht.videzar_an" : "uebersicht.videzar_aus"), an ? "gut" : "info");
}

void Uebersicht::durchgang_oeffnen(const history_archive::Archivlauf& run) {
  // A run without its record has no details to show, so the click does nothing.
  if (run.satz.empty()) return;
  if (dienst_rufen(d_.durchgang_zeigen, run, "Durchgang öffnen")) return;
  // Without a detail view the message still gives the run's date, result and day.
  melden(t("uebersicht.detail_fehlt", {{"datum", app_theme::datum(run.zeitpunkt)},
                                       {"ergebnis", app_theme::ergebnis_wort(run.ausgang())},
                                       {"tag", app_theme::zahl(run.ganzer_tag())}}),
         "info");
}

void Uebersicht::ansicht_wechseln(const std::string& name) {
  if (dienst_rufen(d_.zeige_ansicht, name, "Ansicht wechseln")) return;
  melden(t("uebersicht.ansicht_fehlt", {{"name", name}}), "warn");
}

void Uebersicht::melden(const std::string& text, const std::string& art) {
  if (!d_.melde) return;
  // A notice is only an extra: if showing it fails, the action that caused it must go on.
  try {
    d_.melde(text, art);
  } catch (...) {
  }
}

// Names the current refresh interval and shortcut. Without a settings service the built-in
// defaults are used, as in videzar_aktiv.
std::string Uebersicht::videzar_erklaerung() const {
  const double takt =
      d_.config ? d_.config->lesen(sk::VIDEZAR_TAKTRATE_S) : app_config::vorgabe(sk::VIDEZAR_TAKTRATE_S);
  const std::string kuerzel =
      d_.config ? d_.config->lesen(sk::KUERZEL_VIDEZAR) : app_config::vorgabe(sk::KUERZEL_VIDEZAR);
  return t("uebersicht.videzar_erklaerung",
           {{"takt", app_theme::zahl(takt, 1, " s")}, {"kuerzel", uebersicht_daten::kuerzel_text(kuerzel)}});
}

bool Uebersicht::videzar_aktiv() const {
  return d_.config ? d_.config->lesen(sk::VIDEZAR_AKTIV) : app_config::vorgabe(sk::VIDEZAR_AKTIV);
}

// Brings the switch, its explanation and the data dot in line with the settings. The explanation
// is renewed too because it contains the interval and the shortcut.
void Uebersicht::konfig_uebernehmen() {
  schalter_->setzen(videzar_aktiv(), true);
  schalter_->erklaerung_setzen(videzar_erklaerung());
  datenpunkt_zeichnen();
}

void Uebersicht::datenpunkt_zeichnen() {
  // A list that is there but cannot be used, or holds no entry, is no missing one: the
  // user must learn which file to mend and what is wrong with it.
  const std::filesystem::path datei = itemliste::standardpfad();
  const auto stand = speicher::dateistand(datei);
  // The list is read again only if its path or file stamp differs from the remembered one, or no
  // stamp could be had. This is drawn at every state poll, so an unchanged file is not parsed each
  // time.
  if (!stand || !listenstand_ || listenstand_->datei != datei || listenstand_->stand != *stand) {
    auto gelesen = itemliste::laden(datei);
    listenstand_ = Listenstand{datei, stand.value_or(speicher::Dateistand{}),
                               gelesen ? std::expected<std::size_t, itemliste::Ladefehler>(gelesen->size())
                                       : std::unexpected(std::move(gelesen.error()))};
  }
  const auto& liste = listenstand_->eintraege;
  // A missing file is a normal state and shown as off. A file with 0 entries loads without error
  // but is reported as damaged, with "empty" as its reason.
  if (liste && *liste > 0)
    punkt_daten_->setzen(t("uebersicht.daten_aus_spiel", {{"anzahl", app_theme::zahl(*liste)}}), "gut");
  else if (!liste && liste.error().art == itemliste::Fehlerart::fehlt)
    punkt_daten_->setzen(t("uebersicht.daten_fehlen"), "aus");
  else
    punkt_daten_->setzen(t("uebersicht.daten_beschaedigt",
                           {{"datei", pfadumschrift::fuer_nutzer(datei.string())},
                            {"grund", liste ? t("uebersicht.grund_leer") : schadensgrund(liste.error())}}),
                         "warn");
}

// Renews the words in the existing widgets instead of rebuilding the page, so the layout and the
// scroll area stay as they are.
void Uebersicht::texte_erneuern() {
  try {
    kopf_->setzen(titel());
    // During a start the button carries the "starting" text, which must not be replaced by the
    // normal label.
    if (!startet_gerade_) startknopf().beschriften(t("uebersicht.spiel_starten"));
    rufen({laeuft_text_, "configure", "-text", t("uebersicht.spiel_laeuft")});
    // The label is written directly, so the capitals have to be applied here.
    for (std::size_t i = 0; i < KACHELN.size(); ++i)
      rufen({kacheln_[i].titel_label(), "configure", "-text", app_theme::versalien(t(KACHELN[i].titel))});
    karte_verlauf_->titel_setzen(t("uebersicht.karte_verlauf"));
    karte_zustand_->titel_setzen(t("uebersicht.karte_zustand"));
    if (auto& k = karte_verlauf_->nebenaktion_knopf()) {
      auto knopf = *k;
      knopf.beschriften(t("uebersicht.alle_ansehen"));
      // The new word may be longer or shorter, so the button's width is fitted again after the
      // text is set.
      knopf.breite_anpassen();
    }
    if (auto& k = karte_zustand_->nebenaktion_knopf()) {
      auto knopf = *k;
      knopf.beschriften(t("uebersicht.zu_einstellungen"));
      knopf.breite_anpassen();
    }
    rufen({schalter_->text_label(), "configure", "-text", t("uebersicht.videzar_schalter")});
    rufen({hinweis_marke_label_, "configure", "-text", "  " + t("uebersicht.marke_hinweis") + "  "});
    konfig_uebernehmen();
    zustand_darstellen();
    // Only while still loading: otherwise the placeholders would replace a filled table.
    if (koerper_ == Koerper::laden) laden_zeigen();
    daten_anfordern();
  } catch (...) {
    drucken("Texte erneuern");
  }
}

std::unique_ptr<app::Ansicht> fabrik(const std::string& eltern, const app::Dienste& dienste) {
  app::Dienste d = dienste;
  // bauen hangs its frame under d_.inhalt, so the parent is entered there in a copy; the caller's
  // services stay unchanged.
  d.inhalt = eltern;
  return std::make_unique<Uebersicht>(eltern, d);
}

}  // namespace qv::uebersicht
