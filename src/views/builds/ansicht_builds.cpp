// The builds view's frame: construction and layout of both pages, image
// access, the view protocol, the background read with its generation
// counter, the take-over of a result, the header caption and the states.
#include "views/builds/ansicht_builds.hpp"

#include <algorithm>
#include <iostream>

#include "foundation/app_config.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pfade.hpp"
#include "foundation/sprache.hpp"
#include "foundation/raum.hpp"
#include "overlay/sprite_cache.hpp"
#include "tk/uebergabe.hpp"

namespace qv::view_builds {

using app_theme::farbe;
using sprache::t;
using tk::Wort;

namespace {

// Pixels left and right of the header and the stage, above the header and below the stage. Between
// the two lies a gap of 20 instead.
constexpr int FENSTERRAND = 32;

// The detail card's place in the right column: one small gap from the scroll bar
// that comes with a tall card, so that the card keeps its right edge and corners.
tk::Worte kartenplatz() { return {"-side", "top", "-fill", "x", "-padx", Wort::liste({0, app_theme::abstand("klein")})}; }

}  // namespace

std::unique_ptr<app::Ansicht> ansicht_bauen(const std::string& eltern, const app::Dienste& dienste) {
  return std::make_unique<BuildsAnsicht>(eltern, dienste);
}

// The order matters: the tip object and the image cache exist before aufbauen runs, because the
// tile grids made there take a reference to the tip and fetch their images through the cache.
BuildsAnsicht::BuildsAnsicht(const std::string& eltern, const app::Dienste& dienste) : app(dienste) {
  // Without settings from the caller the view works on the program-wide configuration. The pointer
  // is not owned here.
  konfig = app.config ? app.config : &app_config::konfiguration();
  datenordner = pfade::daten_dir();
  rahmen_ = flacher_rahmen(eltern, farbe("holz_tief"), {"-class", "BuildsAnsicht"});
  hinweis = std::make_unique<Hinweis>(rahmen_);
  sprites = app.sprites;
  if (!sprites) {
    // A cache that cannot be made does not stop the view: sprites stays empty, and bild and
    // bild_oder_platzhalter then answer nullptr.
    try {
      sprites = std::make_shared<sprite_cache::SpriteCache>(datenordner, PLAETTCHEN_BILD, farbe("holz_erhoben"));
    } catch (...) {
      sprites.reset();
    }
  }
  aufbauen();
}

// The readers are ended first, then the settings listener, timers and tip go, then the widgets,
// and the members last.
BuildsAnsicht::~BuildsAnsicht() {
  *lebt_ = false;
  // The readers use the program's shared state (paths, settings): they end with the view.
  faeden::alle_beenden(leser, faeden::ENDFRIST);
  // A destructor must not let an exception out, as that would end the process. Errors while
  // signing off are therefore dropped, and the widgets are still destroyed afterwards.
  try {
    deaktivieren();
    if (hinweis) hinweis->aufraeumen();
  } catch (...) {
  }
  // The widgets go first: their callbacks point into the members below.
  if (tk::aktiv()) still({"destroy", rahmen_});
}

// Runs fn from a timer of zero milliseconds, so after the running code has returned to the event
// loop. The callers' functions hold a bare this; the weak pointer to lebt_ expires with the view
// and keeps fn from running on a destroyed one.
void BuildsAnsicht::spaeter(std::function<void()> fn) {
  std::weak_ptr<bool> lebt = lebt_;
  tk::nach(std::chrono::milliseconds(0), [lebt, fn = std::move(fn)] {
    if (!lebt.expired()) fn();
  });
}

// ---------------------------------------------------------------- layout

void BuildsAnsicht::aufbauen() {
  // The header comes first because the tab bar is created as its child. Its second text is the
  // caption that later calls replace with setzen(std::nullopt, ...), which leaves the title alone.
  kopf.emplace(rahmen_, t("builds.titel"), t("builds.laedt"));
  tk::rufen({"pack", kopf->pfad(), "-side", "top", "-fill", "x", "-padx", FENSTERRAND, "-pady",
             Wort::liste({FENSTERRAND, 0})});
  reiter = std::make_unique<Reiterleiste>(
      kopf->pfad(),
      std::vector<std::pair<std::string, std::string>>{{"builds", t("builds.reiter_builds")},
                                                       {"items", t("builds.reiter_kompendium")}},
      [this](const std::string& s) { reiter_gewechselt(s); });
  kopf->rechts_anhaengen(reiter->pfad(), {"-side", "right", "-padx", Wort::liste({20, 0})});
  buehne = flacher_rahmen(rahmen_, farbe("holz_tief"));
  tk::rufen({"pack", buehne, "-side", "top", "-fill", "both", "-expand", 1, "-padx", FENSTERRAND, "-pady",
             Wort::liste({20, FENSTERRAND})});
  seite_builds = flacher_rahmen(buehne, farbe("holz_tief"));
  seite_items = flacher_rahmen(buehne, farbe("holz_tief"));
  // Both pages are built once, up front, but just the builds page is packed. The data may arrive
  // while the other tab is open, so the take-over can fill the widgets of either page without
  // asking which is visible.
  builds_seite_bauen();
  items_seite_bauen();
  tk::rufen({"pack", seite_builds, "-fill", "both", "-expand", 1});
}

std::string BuildsAnsicht::abschnittstitel(const std::string& eltern, const std::string& text) {
  return app_theme::beschriftung(eltern, app_theme::versalien(text), "kachelbeschriftung", "tinte_matt");
}

// Makes the labels wrap at the width of their container, which Tk passes as %w on a resize. The
// label paths are copied into the callback, which lives as long as the container.
void BuildsAnsicht::umbruch_binden(const std::string& behaelter, const std::vector<std::string>& labels) {
  tk::widget_binden(behaelter, "<Configure>", [labels](const tk::Argumente& a) {
    // The floor keeps text readable while the container is still tiny: a width of 1 before the
    // first layout gives 200, a width of 640 stays 640.
    const int breite = std::max(200, std::stoi(a.at(0)));
    // A label is configured just when its value differs. A new wrap length can change the label's
    // height and so resize the container, which raises <Configure> again; the comparison lets that
    // chain end.
    for (const auto& l : labels)
      if (tk::wert_oder({l, "cget", "-wraplength"}, 0) != breite) still({l, "configure", "-wraplength", breite});
  }, {"%w"});
}

// Builds the page from the outside in: the bar of the active build on top, below it the list at a
// fixed width and the scrolling detail column. Inside the card the order of the pack calls is the
// order from top to bottom, so moving one moves its row.
void BuildsAnsicht::builds_seite_bauen() {
  aktivleiste = std::make_unique<Aktivleiste>(seite_builds, [this] { auf_automatik(); });
  tk::rufen({"pack", aktivleiste->pfad(), "-side", "top", "-fill", "x", "-pady", Wort::liste({0, 16})});
  // Created here without a pack call, but already bound for wrapping, so its text fits once it is
  // shown.
  aktiv_luecke = app_theme::beschriftung(seite_builds, "", "erklaertext", "situativ",
                                         {"-anchor", "w", "-justify", "left", "-background", farbe("holz_tief")});
  umbruch_binden(seite_builds, {aktiv_luecke});
  const std::string spalten = flacher_rahmen(seite_builds, farbe("holz_tief"));
  tk::rufen({"pack", spalten, "-side", "top", "-fill", "both", "-expand", 1});
  listenkarte = flacher_rahmen(spalten, farbe("holz_karte"),
                               {"-width", LISTENBREITE, "-highlightthickness", 1, "-highlightbackground", farbe("linie"),
                                "-highlightcolor", farbe("linie")});
  // Without this the frame would shrink or grow to fit its contents, and LISTENBREITE would have
  // no effect.
  tk::rufen({"pack", "propagate", listenkarte, 0});
  tk::rufen({"pack", listenkarte, "-side", "left", "-fill", "y"});
  liste_bereich.emplace(listenkarte, app_theme::Optionen{"-background", farbe("holz_karte")});
  tk::rufen({"pack", liste_bereich->pfad(), "-fill", "both", "-expand", 1, "-padx", 8, "-pady", 8});
  liste = liste_bereich->inhalt();
  detailraum.emplace(spalten, app_theme::Optionen{"-background", farbe("holz_tief")});
  tk::rufen({"pack", detailraum->pfad(), "-side", "left", "-fill", "both", "-expand", 1, "-padx", Wort::liste({20, 0})});
  // Opening the rename field makes the card taller than the column: the bar that
  // comes then must not narrow the card under the user's hands.
  app_theme::leistenplatz_halten(detailraum->pfad());
  detail.emplace(detailraum->inhalt(), std::string(app_theme::LEERWERT));
  // The same placement is used again in zustand_zeigen, so the card returns to the same spot after
  // a state has covered for it.
  zeigen_falls_nicht(detail->pfad(), kartenplatz());
  // The card's marks follow its title instead of standing at the far right.
  still({"pack", "configure", detail->titel_label(), "-expand", 0, "-fill", "none"});
  // Shares the scroll area with the detail card. zustand_zeigen shows one of the two and hides the
  // other.
  zustandsraum = flacher_rahmen(detailraum->inhalt(), farbe("holz_tief"));
  aktivmarke.emplace(detail->kopfzeile(), t("builds.marke_aktiv"), "kerze");

  const std::string& inhalt = detail->inhalt();
  beschreibung = app_theme::beschriftung(inhalt, "", "text", "tinte_zweit", {"-wraplength", 620});
  tk::rufen({"pack", beschreibung, "-side", "top", "-fill", "x"});
  // Both grids get the same image source, the same tip object and the same tip texts. The tip is
  // dereferenced here, which is why the constructor makes it before the layout.
  auto gitter = [this](const std::string& eltern) {
    return std::make_unique<PlaettchenGitter>(
        eltern, [this](const std::string& s) { return plaettchenbilder(s); }, *hinweis,
        [this](const std::string& s) { return item_hinweis(s); });
  };
  kern_titel = abschnittstitel(inhalt, t("builds.kern"));
  kern_gitter = gitter(inhalt);
  flex_titel = abschnittstitel(inhalt, t("builds.flex"));
  flex_gitter = gitter(inhalt);
  app_theme::Trenner linie(inhalt);
  trenner = linie.pfad();
  tk::rufen({"pack", trenner, "-side", "top", "-fill", "x", "-pady", Wort::liste({4, 16})});
  const std::string bilanzzeile = flacher_rahmen(inhalt, farbe("holz_karte"));
  tk::rufen({"pack", bilanzzeile, "-side", "top", "-fill", "x"});
  bilanz_titel = app_theme::beschriftung(bilanzzeile, app_theme::versalien(t("builds.deine_bilanz")),
                                         "kachelbeschriftung", "tinte_matt");
  tk::rufen({"pack", bilanz_titel, "-side", "left", "-padx", Wort::liste({0, 20})});
  bilanz_wert = app_theme::beschriftung(bilanzzeile, "", "kartenueberschrift", "tinte");
  tk::rufen({"pack", bilanz_wert, "-side", "left"});
  bilanz_neben = app_theme::beschriftung(inhalt, "", "erklaertext", "tinte_zweit", {"-wraplength", 680});
  tk::rufen({"pack", bilanz_neben, "-side", "top", "-fill", "x", "-pady", Wort::liste({2, 0})});
  bilanz_fuss = app_theme::beschriftung(inhalt, "", "erklaertext", "tinte_matt", {"-wraplength", 680});
  tk::rufen({"pack", bilanz_fuss, "-side", "top", "-fill", "x", "-pady", Wort::liste({4, 0})});

  // The area for steps on an own build: a question, a hint, and a row with name field, confirm and
  // cancel. It gets no pack call here, so it takes no room in the card at first.
  eigen_aktion = flacher_rahmen(inhalt, farbe("holz_karte"));
  eigen_frage = app_theme::beschriftung(eigen_aktion, "", "text", "tinte", {"-wraplength", 620});
  tk::rufen({"pack", eigen_frage, "-side", "top", "-fill", "x"});
  eigen_hinweis = app_theme::beschriftung(eigen_aktion, "", "erklaertext", "tinte_matt", {"-wraplength", 620});
  tk::rufen({"pack", eigen_hinweis, "-side", "top", "-fill", "x", "-pady", Wort::liste({2, 0})});
  eigen_zeile = flacher_rahmen(eigen_aktion, farbe("holz_karte"));
  tk::rufen({"pack", eigen_zeile, "-side", "top", "-fill", "x", "-pady", Wort::liste({8, 0})});
  eigen_name = std::make_unique<Suchfeld>(eigen_zeile, "", NAMENSFELD_BREITE);
  eigen_ok.emplace(eigen_zeile, t("eigen.speichern"), [this] { eigen_bestaetigen(); }, true);
  tk::rufen({"pack", eigen_ok->pfad(), "-side", "left"});
  eigen_nein.emplace(eigen_zeile, t("eigen.abbrechen"), [this] { eigen_abbrechen(); });
  tk::rufen({"pack", eigen_nein->pfad(), "-side", "left", "-padx", Wort::liste({8, 0})});
  // Return in the name field takes the same path as the confirm button.
  tk::widget_binden(eigen_name->feld(), "<Return>", [this] { eigen_bestaetigen(); });
  // In the narrow card the name field gives up width to its two buttons.
  dazubinden(eigen_zeile, "<Configure>", [this](const tk::Argumente& a) {
    // What the two buttons ask for plus two gaps of 8 is taken off the row's width. With buttons
    // of 100 and 90 that is 206.
    const int knoepfe = tk::wert_oder({"winfo", "reqwidth", eigen_ok->pfad()}, 0) +
                        tk::wert_oder({"winfo", "reqwidth", eigen_nein->pfad()}, 0) + 2 * 8;
    // In a row of 300 those 206 leave 94, which is raised to 120 so that a name can still be
    // typed. At the other end NAMENSFELD_BREITE is the limit, however wide the row is.
    const int breite = std::clamp(std::stoi(a.at(0)) - knoepfe, 120, NAMENSFELD_BREITE);
    if (tk::wert_oder({eigen_name->pfad(), "cget", "-width"}, 0) != breite)
      still({eigen_name->pfad(), "configure", "-width", breite});
  }, {"%w"});

  fusszeile = flacher_rahmen(inhalt, farbe("holz_karte"));
  tk::rufen({"pack", fusszeile, "-side", "top", "-fill", "x", "-pady", Wort::liste({20, 0})});
  knopf_aktiv.emplace(fusszeile, t("builds.knopf_verwenden"), [this] { aktiv_schalten(); });
  tk::rufen({"pack", knopf_aktiv->pfad(), "-side", "left"});
  // Delete and rename are created without a place of their own; the row's <Configure> calls
  // fusszeile_ordnen, so the arrangement is looked at again when the width changes.
  knopf_loeschen.emplace(fusszeile, t("eigen.loeschen"), [this] { eigen_loeschen_fragen(); });
  knopf_umbenennen.emplace(fusszeile, t("eigen.umbenennen"), [this] { eigen_umbenennen_start(); });
  dazubinden(fusszeile, "<Configure>", [this](const tk::Argumente&) { fusszeile_ordnen(); });
  // The fixed wrap lengths of 620 and 680 given above hold until the first <Configure> of the
  // card; from then on these labels follow its width.
  umbruch_binden(inhalt, {beschreibung, bilanz_neben, bilanz_fuss, eigen_frage, eigen_hinweis});
}

// ---------------------------------------------------------------- images

BildPtr BuildsAnsicht::bild(const std::string& slug, int groesse, const std::string& grund) {
  // A missing image is an ordinary result: no cache, an empty slug or an exception from the cache
  // gives nullptr, so callers must check.
  if (!sprites || slug.empty()) return nullptr;
  try {
    return sprites->get(slug, groesse, grund);
  } catch (...) {
    return nullptr;
  }
}

// Falls back to the placeholder of the same size and background when bild has nothing, which
// includes an empty slug. The result can still be nullptr, without a cache or when the placeholder
// fails too.
BildPtr BuildsAnsicht::bild_oder_platzhalter(const std::string& slug, int groesse, const std::string& grund) {
  if (!sprites) return nullptr;
  if (auto b = bild(slug, groesse, grund)) return b;
  try {
    return sprites->placeholder(groesse, grund);
  } catch (...) {
    return nullptr;
  }
}

// The same picture twice, over two background colours, since the cache takes the background as
// part of the request. Either half may be nullptr.
std::pair<BildPtr, BildPtr> BuildsAnsicht::plaettchenbilder(const std::string& slug) {
  return {bild(slug, PLAETTCHEN_BILD, farbe("holz_erhoben")), bild(slug, PLAETTCHEN_BILD, farbe("linie"))};
}

// ---------------------------------------------------------------- protocol

void BuildsAnsicht::aktivieren() {
  // A filled abmelden means the listener is in place, so activating the view twice in a row does
  // not register it twice.
  if (!abmelden && konfig) {
    std::weak_ptr<bool> lebt = lebt_;
    // The listener may run on another thread, so it just compares the path and hands the rest
    // over. An empty path is treated as a change that may concern both keys.
    abmelden = konfig->beim_aendern([this, lebt](const std::string& pfad, const Json&, const Json&) {
      if (pfad.empty() || pfad == app_config::schluessel::BUILDS_AUTOMATISCH.pfad ||
          pfad == app_config::schluessel::BUILDS_AKTIVES.pfad) {
        // Any thread may change a setting; the markers are redrawn on the UI thread.
        tk::uebergeben([this, lebt] {
          // Checked on the UI thread at the time of running, because the view may have been
          // destroyed after the hand-off was queued.
          if (!lebt.expired()) konfig_geaendert("builds.");
        });
      }
    });
  }
  // Reads when there is no data and no read under way, so coming back after a failed first read
  // tries again. With data, or during the first read, redrawing the markers is enough.
  if (!daten && zustand != "laedt")
    aktualisieren();
  else
    markierungen_auffrischen();
}

// The path is ignored: a change of either key redraws the markers the same way.
void BuildsAnsicht::konfig_geaendert(const std::string&) { markierungen_auffrischen(); }

// Undoes aktivieren and stops what is still pending, but keeps the data for the next activation.
// Each step checks whether there is something to stop, so calling it again, as the destructor
// does, is harmless.
void BuildsAnsicht::deaktivieren() {
  if (abmelden) {
    try {
      abmelden();
    } catch (...) {
    }
    // Cleared even when signing off threw; otherwise aktivieren would take the listener for
    // present and not register a new one.
    abmelden = nullptr;
  }
  if (such_auftrag) {
    // The id is reset along with the timer, since bereit takes a set such_auftrag for a search
    // still to come.
    tk::abbrechen(*such_auftrag);
    such_auftrag.reset();
  }
  if (kern_gitter) kern_gitter->stoppen();
  if (flex_gitter) flex_gitter->stoppen();
  if (hinweis) hinweis->verbergen();
}

// Starts a full read in the background. The loading state is shown just while there is no data; a
// later refresh leaves the old content on screen until the new result lands.
void BuildsAnsicht::aktualisieren() {
  // The new number makes earlier reads stale. If reads 5 and 6 overlap, result 5 is dropped
  // whether it lands before or after 6, because generation is 6 by then.
  const unsigned gen = ++generation;
  if (!daten) {
    zustand = "laedt";
    zustand_zeigen();
    lexikon_filtern();
    kopf->setzen(std::nullopt, t("builds.laedt"));
  }
  // Folder and read function are copied into the task, so the worker thread does not touch the
  // view's members.
  leser_starten(gen, [ordner = datenordner, lesen = lesen] { return lesen(ordner); });
}

// Reads just the own builds again and lays them over the present data, instead of repeating the
// full read.
void BuildsAnsicht::eigene_builds_geaendert() {
  // erledigt holds the number of the last result taken over, so a difference means a read is under
  // way. Starting another now would make that one stale, and a full read would be lost; the flag
  // has daten_uebernehmen catch up instead.
  if (erledigt != generation) {
    // The read in flight may have read the file before the change.
    eigene_veraltet = true;
    return;
  }
  if (!daten) return;  // the first read, when it comes, reads them with the rest
  // The shared pointer keeps the old data alive for the worker, even if the view replaces daten
  // meanwhile.
  leser_starten(++generation, [alt = daten, ordner = datenordner] { return eigene_nachlesen(*alt, ordner); });
}

// Runs lesen on a thread of its own and hands the result to daten_uebernehmen on the UI thread,
// together with the number it was started under. The worker passes this along but does not use it.
void BuildsAnsicht::leser_starten(unsigned gen, std::function<Ansichtsdaten()> lesen) {
  std::weak_ptr<bool> lebt = lebt_;
  faeden::dazu(leser, "builds-laden-" + std::to_string(gen), [this, lebt, gen, lesen = std::move(lesen)](std::stop_token) {
    // Held by a shared pointer because the hand-off is a std::function, whose captures must be
    // copyable; the data itself is not copied.
    auto ergebnis = std::make_shared<Ansichtsdaten>();
    try {
      *ergebnis = lesen();
    } catch (...) {
      // An error travels as data too: a fresh object with just the text in it. The read thus
      // reports back in either case, and the UI thread decides what to show.
      ergebnis = std::make_shared<Ansichtsdaten>();
      ergebnis->fehler = fehlertext(std::current_exception());
    }
    // Dropped when the view is gone by the time the UI thread runs it.
    tk::uebergeben([this, lebt, gen, ergebnis] {
      if (!lebt.expired()) daten_uebernehmen(gen, ergebnis);
    });
  });
}

// Takes a result over on the UI thread: drops stale ones, keeps the old data on an error, and
// otherwise swaps the data, redraws the page and restores what the user was doing.
void BuildsAnsicht::daten_uebernehmen(unsigned gen, std::shared_ptr<Ansichtsdaten> ergebnis) {
  if (gen != generation || !ergebnis) return;
  // Set before the error check, so that a failed read counts as finished too. Otherwise bereit
  // would stay false and changes of the own builds would wait for a read that is over.
  erledigt = gen;
  if (eigene_veraltet) {
    // Once this result is on screen, the own builds are read again over it.
    eigene_veraltet = false;
    // Called directly, it would build on the old daten, which is replaced further down, and its
    // new number would overtake this result.
    spaeter([this] { eigene_builds_geaendert(); });
  }
  if (ergebnis->fehler) {
    fehlertext_ = *ergebnis->fehler;
    // With older data at hand a failed refresh is just a warning: caption and notice name the
    // error, while list, card and zustand stay as they are.
    if (daten) {
      kopf->setzen(std::nullopt, t("builds.fehler_alter_stand", {{"fehler", fehlertext_}}));
      melden(fehlertext_, "warn");
      return;
    }
    zustand = "fehler";
    kopf->setzen(std::nullopt, t("builds.fehler_kopf"));
    zustand_zeigen();
    lexikon_filtern();
    return;
  }
  daten = std::move(ergebnis);
  fehlertext_.clear();
  // Own builds alone are enough for "fertig"; "leer" needs both lists to be empty.
  zustand = !daten->builds.empty() || !daten->eigene.empty() ? "fertig" : "leer";
  // Set here but not taken back: once own builds or their file were seen, deleting the last one
  // leaves the flag standing.
  if (!daten->eigene.empty() || daten->eigene_datei_da) eigen_bekannt = true;
  // An unreadable file of own builds does not spoil the rest of the result; it is reported and the
  // take-over goes on.
  if (daten->eigene_fehler) melden(t("eigen.nicht_lesbar", {{"grund", *daten->eigene_fehler}}), "warn");
  kopf_beschriften();
  liste_bauen();
  filterwerte_setzen();
  zustand_zeigen();
  if (zustand == "fertig") {
    auto hat = [this](const std::string& s) {
      return std::any_of(eintraege.begin(), eintraege.end(), [&](const auto& e) { return e.first == s; });
    };
    const std::string vorher = angesehen;
    // The entry on view is kept while the list still has it. If it is gone, the active build
    // follows, and if that is unset or not listed either, the AUTOMATIK entry.
    if (!hat(angesehen)) {
      const auto aktiv = aktiver_slug();
      angesehen = aktiv && hat(*aktiv) ? *aktiv : std::string(AUTOMATIK);
    }
    // A refresh (a run ended, a sync) redraws the card the user looks at; a step the
    // user has open in it (a name half typed, the delete question) stays open, and the
    // name field keeps its text and the keyboard.
    const std::string offen = angesehen == vorher ? eigen_modus : std::string();
    // Asked before detail_zeigen, since redrawing the card can move the focus.
    const bool im_feld = tk::versuchen({"focus"}).value_or("") == eigen_name->feld();
    detail_zeigen(angesehen);
    // An open step is restored just when the card still shows the same entry and that entry is an
    // own build; after a switch, offen is empty.
    if (!offen.empty() && ist_eigen(angesehen)) {
      eigen_modus = offen;
      eigen_bedienung_zeigen();
      if (im_feld) still({"focus", eigen_name->feld()});
    }
  }
  markierungen_auffrischen();
  lexikon_filtern();
}

// Joins up to two parts with a comma: the number of own builds, left out at zero and with a
// wording of its own for one, and the size of the compendium.
void BuildsAnsicht::kopf_beschriften() {
  if (!daten) return;
  std::vector<std::string> teile;
  const auto eigene = daten->eigene.size();
  if (eigene == 1)
    teile.push_back(t("eigen.kopf_eins"));
  else if (eigene > 1)
    teile.push_back(t("eigen.kopf_viele", {{"anzahl", app_theme::zahl(static_cast<double>(eigene))}}));
  // The compendium is counted by its list for ALLE_BEREICHE. If that is missing or empty, the
  // plain number of items takes its place under another wording.
  const auto it = daten->kompendium.eintraege.find(ALLE_BEREICHE);
  if (it != daten->kompendium.eintraege.end() && !it->second.empty())
    teile.push_back(t("builds.kopf_kompendium", {{"anzahl", app_theme::zahl(static_cast<double>(it->second.size()))}}));
  else
    teile.push_back(t("builds.kopf_gegenstaende", {{"anzahl", app_theme::zahl(static_cast<double>(daten->items.size()))}}));
  kopf->setzen(std::nullopt, verbunden(teile, ", "));
}

// Shows either the detail card or a state with symbol, text, hint and perhaps a button. The
// state's content is destroyed and made anew on each call, so repeated calls do not pile up.
void BuildsAnsicht::zustand_zeigen() {
  if (!zustandsinhalt.empty()) {
    still({"destroy", zustandsinhalt});
    zustandsinhalt.clear();
  }
  // Finished data can still need a state: EIGEN_LEER stands for the own builds when there are
  // none, and then the hint with the way to the statistics view replaces the card.
  if (zustand == "fertig" && angesehen != EIGEN_LEER) {
    verbergen_falls(zustandsraum);
    zeigen_falls_nicht(detail->pfad(), kartenplatz());
    return;
  }
  verbergen_falls(detail->pfad());
  zeigen_falls_nicht(zustandsraum, {"-side", "top", "-fill", "both", "-expand", 1});
  // The state stands at the top of the area, which a long card left scrolled down.
  detailraum->nach_oben();
  std::string zeichen, text, hinweis_text, knopf;
  std::function<void()> befehl;
  if (zustand == "fertig") {
    zeichen = "\u2726", text = t("eigen.leer_titel"), hinweis_text = t("eigen.leer_hinweis"), knopf = t("eigen.leer_knopf");
    befehl = [this] { ansicht_wechseln("statistik"); };
  } else if (zustand == "laedt") {
    // Loading sets no button text and no command, as there is nothing to do but wait.
    zeichen = "\u22EF", text = t("builds.laden_titel"), hinweis_text = t("builds.laden_hinweis");
  } else if (zustand == "fehler") {
    zeichen = "!", text = fehlertext_, hinweis_text = t("builds.fehler_hinweis"), knopf = t("builds.erneut");
    befehl = [this] { aktualisieren(); };
  } else {
    // Catches "leer" and also a value not named above, so that the area does not stay blank.
    zeichen = "\u00B7", text = t("builds.leer_titel"), hinweis_text = t("builds.leer_hinweis");
    knopf = t("builds.zu_einstellungen");
    befehl = [this] { ansicht_wechseln("einstellungen"); };
  }
  zustandsinhalt = app_theme::leer_zustand(zustandsraum, text, hinweis_text, zeichen, knopf, std::move(befehl));
  tk::rufen({"pack", zustandsinhalt, "-side", "top", "-pady", 64});
}

// Asks the main window for another view by its key. If it offers no such function, or the function
// throws, a notice tells the user instead.
void BuildsAnsicht::ansicht_wechseln(const std::string& name) {
  try {
    if (app.zeige_ansicht) {
      app.zeige_ansicht(name);
      return;
    }
  } catch (...) {
  }
  melden(t("builds.einstellungen_fern"), "warn");
}

// Without a notice function the text goes to standard output. Exceptions stop here, because melden
// is called in the middle of daten_uebernehmen and a failed notice must not cut the take-over
// short.
void BuildsAnsicht::melden(const std::string& text, const std::string& art) {
  try {
    if (app.melde)
      app.melde(text, art);
    else
      std::cout << text << std::endl;
  } catch (...) {
  }
}

bool BuildsAnsicht::bereit() const {
  // The tile grids wrap to their width a moment after it changed; a search runs a
  // moment after the last key; a read of the own builds alone leaves the view as it is
  // until it lands.
  const auto ordnet = [](const std::unique_ptr<PlaettchenGitter>& g) { return g && g->auftrag(); };
  // zustand alone is not enough, since a refresh over existing data leaves it at "fertig";
  // comparing erledigt with generation covers those reads.
  return zustand != "laedt" && erledigt == generation && !such_auftrag && !ordnet(kern_gitter) && !ordnet(flex_gitter);
}

void BuildsAnsicht::texte_erneuern() {
  // Does nothing once the frame is gone: a call on its child widgets would then fail with a Tcl
  // error.
  if (!*lebt_ || tk::versuchen({"winfo", "exists", rahmen_}).value_or("0") != "1") return;
  kopf->setzen(t("builds.titel"));
  reiter->beschriften({{"builds", t("builds.reiter_builds")}, {"items", t("builds.reiter_kompendium")}});
  aktivleiste->texte_erneuern();
  // The heading depends on the entry on view, so the choice between the two texts is made again
  // here.
  still({bilanz_titel, "configure", "-text", app_theme::versalien(t(ist_bot(angesehen) ? "bots.bilanz_titel" : "builds.deine_bilanz"))});
  aktivmarke->setzen(t("builds.marke_aktiv"), "kerze");
  suche->platzhalter_setzen(t("builds.suche_platzhalter"));
  filter_zurueck->beschriften(t("builds.filter_zurueck"));
  eigen_ok->beschriften(t("eigen.speichern"));
  markierungen_auffrischen();
  eigen_bedienung_zeigen();
  if (!daten) {
    kopf->setzen(std::nullopt, zustand == "fehler" ? t("builds.fehler_kopf") : t("builds.laedt"));
    filterwerte_setzen();
  }
  // Ends with a full read, whose take-over redraws caption, list and card with the new texts.
  // Until it lands, those parts keep the old ones; without data the view goes back to the loading
  // state.
  aktualisieren();
}

// Returns the height the card asks for and the height the column shows. {900, 600} means 300
// pixels lie outside the visible part. A widget that is gone counts as 0.
std::pair<int, int> BuildsAnsicht::detail_masse() {
  // Tk computes sizes in idle time; without this step both values could still be those from before
  // the last change.
  still({"update", "idletasks"});
  const int noetig = tk::wert_oder({"winfo", "reqheight", detail->pfad()}, 0);
  int sichtbar = tk::wert_oder({"winfo", "height", detailraum->pfad()}, 0);
  return {noetig, sichtbar};
}

}  // namespace qv::view_builds
