// The builds view's self-check: run frame, substitutes, the step chain and the
// window scenario (builds page, compendium, window size, error state, own
// builds, languages).
#include "views/builds/selbstpruefung.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <tuple>

#include <fmt/format.h>

#include "foundation/fensterlauf.hpp"
#include "app/eigene_builds_folge.hpp"
#include "app/videzar_steuerung.hpp"
#include "evaluation/build_identity.hpp"
#include "evaluation/eigene_builds.hpp"
#include "foundation/abschirmung.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/raum.hpp"
#include "foundation/helfer.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/pfade.hpp"
#include "foundation/speicher.hpp"
#include "foundation/sprache.hpp"
#include "foundation/tempordner.hpp"
#include "game/archiv_ursache.hpp"
#include "game/history_archive.hpp"
#include "tk/tk.hpp"
#include "views/builds/ansicht_builds.hpp"
#include "app/ersatz_steuerung.hpp"

namespace qv::view_builds {

namespace fs = std::filesystem;
namespace fl = fensterlauf;
using namespace std::chrono_literals;
using sprache::t;

namespace pruefung {

// The flush pushes the heading out at once, so the output already names the current section if the
// steps below it hang or abort.
void Protokoll::kopf(const std::string& text) { aus() << "\n" << text << "\n" << std::flush; }

// Gathers the texts under a widget that have less room than they need, one part per text, such as
// "'Speichern' braucht 80 px, hat 64; ". An empty result means that nothing is cut off: callers
// test it with empty() and otherwise hand it on as the detail of the verdict.
std::string verdeckt(const std::string& wurzel) {
  std::string aus;
  for (const auto& a : app_theme::verdeckte_texte(wurzel)) aus += fmt::format("'{}' braucht {} px, hat {}; ", a.text, a.noetig, a.vorhanden);
  return aus;
}

}  // namespace pruefung

namespace {

using pruefung::Protokoll;

// The first entry of a list a step relies on: a step that meets an empty one
// fails, it never reads past the end.
template <class Liste>
const auto& erstes(const Liste& liste, const char* was) {
  // Calling front() on an empty container is undefined, so the empty case becomes an exception
  // that names the list. The result is a reference into that list: it holds only as long as the
  // list itself does, so a caller must not keep it across a new read of the data.
  if (liste.empty()) throw std::runtime_error(std::string(was) + " ist leer");
  return liste.front();
}

// A widget whose text can't be read gives an empty text instead of an exception. A comparison with
// an expected text then simply fails, but a check for an empty text can't tell the two cases
// apart.
std::string text_von(const std::string& widget) { return tk::versuchen({widget, "cget", "-text"}).value_or(""); }


// Counts the row widgets the compendium holds, not its hits: the list may have 432 hits and still
// has to get by with fewer than 30 of these.
std::size_t zeilenwidgets(const BuildsAnsicht& v) { return v.lexikon->zeilen().size(); }

// (separators, section headings) among the build list's direct children.
std::pair<int, int> listenteile(const BuildsAnsicht& v) {
  // Counts by the Tk class name of the direct children, so a separator or heading nested deeper
  // does not count. A list without own builds but with game days should give (2, 1), one without
  // both (1, 0).
  int trenner = 0, titel = 0;
  for (const auto& kind : tk::als_liste(tk::rufen({"winfo", "children", v.liste}))) {
    const std::string klasse = tk::rufen({"winfo", "class", kind});
    if (klasse == "Trenner") ++trenner;
    if (klasse == "Label") ++titel;
  }
  return {trenner, titel};
}

// What the view shows in one language.
struct Sprachstand {
  // Plain copies of the texts, so that the German state can still be compared after the view has
  // been relabelled and has read its data again.
  std::string titel, reiter_builds, reiter_items, leiste, knopf, bilanz, kern, flex;
  std::vector<std::string> kacheln, eintraege;
  // What verdeckt returned for the whole view: empty when nothing was cut off in this language.
  std::string abgeschnitten;
  // Height in pixels that the detail card needs and the height on view, as detail_masse gives
  // them.
  int noetig = 0, sichtbar = 0;
};

// Reads the texts from the live widgets, so the caller first brings the view to the build and
// language it wants to record and settles the grids with gitter_jetzt. The pending idle work is
// done first, because sizes and cut-off texts are only right once Tk has laid the widgets out.
Sprachstand sprachstand(BuildsAnsicht& v) {
  tk::rufen({"update", "idletasks"});
  Sprachstand s;
  s.titel = text_von(v.kopf->titel_label());
  s.reiter_builds = text_von(v.reiter->knoepfe()[0].second.label);
  s.reiter_items = text_von(v.reiter->knoepfe()[1].second.label);
  s.leiste = text_von(v.aktivleiste->beschriftung());
  s.knopf = v.knopf_aktiv->text();
  s.bilanz = text_von(v.bilanz_titel);
  s.kern = text_von(v.kern_titel);
  s.flex = text_von(v.flex_titel);
  // Only tiles that carry an item and are packed count: a tile object without a slug or not packed
  // is not on screen, and its label would put a wrong name into the comparison of the languages.
  for (const auto& pl : v.kern_gitter->plaettchen())
    if (pl->slug() && gepackt(pl->pfad())) s.kacheln.push_back(text_von(pl->name_label()));
  for (const auto& [_, e] : v.eintraege) s.eintraege.push_back(text_von(e->text()));
  s.abgeschnitten = pruefung::verdeckt(v.rahmen());
  std::tie(s.noetig, s.sichtbar) = v.detail_masse();
  return s;
}

// One run of the window scenario: the view, its substitutes, what the steps
// recorded, and the steps' helpers. The steps only record; the verdicts judge
// the records after the event loop has ended.
struct Szene {
  // The host fills the first ten members by position in braces, from p to einzel, and what follows
  // takes its default. A new member without a default has to go among these ten and into that list
  // in the same place.
  Protokoll& p;
  fl::Fensterlauf& lauf;
  // A reference to the host's pointer, not a copy: the last step resets it, so the view is gone
  // before the window is destroyed.
  std::unique_ptr<BuildsAnsicht>& ansicht;
  app::ErsatzSteuerung& steuerung;
  // Pairs of kind and text, in this order. A request to change the view is recorded with the kind
  // "wechsel" and the name of the view as its text. The list grows over the whole run and is not
  // cleared between steps.
  std::vector<std::pair<std::string, std::string>>& meldungen;
  const fs::path daten, temp;
  // The own builds are made through it; nothing when the item list can't be read.
  const build_identity::BuildIdentity* ident;
  // This list and einzel point to runs that the archive state in Baustoff keeps alive, so that
  // Baustoff has to outlive the scene.
  const std::vector<const history_archive::Archivlauf*>& siege;
  const history_archive::Archivlauf* einzel;
  // Shorthand for the view, taken from ansicht and therefore declared after it. The last step sets
  // it to null before the view goes, and the host's language listener checks it for that reason.
  BuildsAnsicht* v = ansicht.get();
  // Set by the host right after the first activation and before the event loop starts, because a
  // later step could no longer see the loading state.
  bool laedt_zuerst = false;

  // Both maps are keyed by the short name of a verdict, the same name that the table in
  // fenster_urteile uses. A name the table lists but no step recorded counts as failed.
  std::map<std::string, bool> ok{};
  std::map<std::string, std::string> detail{};
  // Verdicts that could not be judged, with the reason.
  std::map<std::string, std::string> sprung{};
  // The first read failed: the error state is what there is to look at.
  bool lesefehler = false;
  std::string fehler_de{};
  // The highest number of row widgets seen at any of the points where zeilen_merken was called.
  std::size_t max_zeilen = 0;
  // The data on screen before a step that reads anew, held so that its address can't
  // come back with a later read.
  std::shared_ptr<const Ansichtsdaten> vorher{};
  // Read when the scene is built, so the theme has to be set before that. The steps compare these
  // strings with what Tk returns for a widget's colour.
  const std::string KERZE = app_theme::farbe("kerze"), ERHOBEN = app_theme::farbe("holz_erhoben");
  // The number of game days in the first data. The expected lengths of the build list are worked
  // out from it, as 8 + bots without own builds and 10 + bots with two.
  std::size_t bots = 0, eintraege_vorher = 0;
  // One entry per area visited: its key and the milliseconds the change took.
  std::vector<std::pair<std::string, double>> wechsel{};
  int spalten_klein = 0, spalten_gross = 0;
  // eigen_slug is the own build that was made active, geloescht_name the name of the one deleted
  // first, and knopf_sofort the main button's text directly after the change to English.
  std::string eigen_slug{}, geloescht_name{}, knopf_sofort{};
  std::string luecke_datei{};  // the stored slug of the build whose items are gone
  // Keyed "de", "en" and "de2", where "de2" is German again after the round trip through English.
  std::map<std::string, Sprachstand> stand{};
  // The user's stores whose cause was named before the window run: what needs them is skipped with it.
  std::optional<std::string> ohne_archiv{}, ohne_items{};

  // Records a result under its name without judging it. A second call with the same name
  // overwrites the first, so the last value is the one that gets judged.
  void merke(const std::string& name, bool wert, const std::string& d = "") {
    ok[name] = wert;
    detail[name] = d;
  }
  // Marks verdicts as not to be judged, with the reason. This outranks merke: fenster_urteile
  // looks at sprung first, so a name that was also recorded as false ends up skipped and not
  // failed. Both orders of the calls work, even marking a name before the run starts.
  void auslassen(std::initializer_list<const char*> namen, const std::string& grund) {
    for (const char* n : namen) sprung[n] = grund;
  }
  // Everything after the first read works on its data: without, the steps could only
  // wait. Why the read failed is the verdict on the first read. An item list named as
  // damaged or empty leaves nothing to look at either, read or not.
  std::optional<std::string> ohne_daten() const {
    // The order matters: a damaged or empty item list gives its own reason even when the read
    // brought data. Without data there is always a reason, the named cause if the error text
    // mentions its file, else the general sentence. No value means that the scenario can run.
    if (ohne_items) return ohne_items;
    if (v->daten) return std::nullopt;
    return benannte_ursache().value_or("keine Build-Daten, das erste Lesen scheiterte");
  }
  // The read failed on a store whose cause was named already: its consequence, no finding of its own.
  std::optional<std::string> benannte_ursache() const {
    // Compares only the file name, not the folder, with the view's error text. The text of the
    // view is all there is to go by here, so a reworded message that no longer contains the file
    // name would turn a skipped verdict into a failed one.
    const auto nennt = [this](const fs::path& datei) {
      return v->fehlertext_.find(datei.filename().string()) != std::string::npos;
    };
    if (ohne_items && nennt(itemliste::DATEINAME)) return ohne_items;
    if (ohne_archiv && nennt(history_archive::archivpfad())) return ohne_archiv;
    return std::nullopt;
  }
  // The own-builds steps wait for the two builds eigene_anlegen makes; an archive
  // that yields fewer leaves them nothing to wait for.
  std::optional<std::string> ohne_zwei_eigene() const {
    // Returns the first reason found, from the general to the particular. Without a build identity
    // baustoff_lesen stops before it looks at the archive and leaves einzel null and siege empty,
    // so that has to be asked before the archive's reasons: they would otherwise blame an archive
    // that was not looked at.
    if (auto grund = ohne_daten()) return grund;
    if (!ident) return "keine Build-Erkennung, siehe die Vorbereitung";
    if (ohne_archiv) return ohne_archiv;
    if (!einzel) return "kein Durchgang im Archiv, aus dem ein eigenes Build entsteht";
    if (siege.empty()) return "kein Sieg im Archiv, aus dem ein eigenes Build aus Siegen entsteht";
    return std::nullopt;
  }
  bool foto(const std::string& name) { return lauf.foto(name); }
  // Called after changes that can bring up more rows. It keeps the highest count, since the limit
  // on row widgets has to hold at each of these points and not just at the end.
  void zeilen_merken() { max_zeilen = std::max(max_zeilen, zeilenwidgets(*v)); }
  bool geladen() const { return v->zustand != "laedt" && v->daten; }
  // Compares the pointers and not the contents: a read that finds the same files still counts as
  // new. As long as no step has set vorher it is null, and then whatever data the view has counts
  // as new.
  bool neu_gelesen() const { return v->daten && v->daten != vorher; }
  // What the view shows, in words: a step that waited for it in vain says it.
  std::string lage() const {
    // Builds one line such as "Zustand fertig, Lesen 3 von 3 zurueck, neue Daten (de), 2 eigene
    // Builds". Without data it ends early, since the language and the own builds can only be read
    // from them, and adds the read error if there is one.
    const auto& d = v->daten;
    std::string text = fmt::format("Zustand {}, Lesen {} von {} zurueck{}", v->zustand, v->erledigt, v->generation,
                                   v->eigene_veraltet ? ", eigene Builds veraltet" : "");
    if (!d) return text + ", keine Daten" + (v->fehlertext_.empty() ? "" : ", Lesefehler: " + v->fehlertext_);
    text += fmt::format(", {} Daten ({}), {} eigene Builds", d == vorher ? "dieselben" : "neue", d->sprache, d->eigene.size());
    if (d->eigene_fehler) text += ", eigene nicht lesbar: " + *d->eigene_fehler;
    if (!v->fehlertext_.empty()) text += ", Lesefehler: " + v->fehlertext_;
    return text;
  }
  // A step that waits for the view: missed, its line says what the view showed.
  fl::Schritt an_der_ansicht(fl::Schritt s) const {
    // The step comes in by value and goes back with its report added. The report holds this
    // scene's address and is called while the window runs, so the scene must neither move nor end
    // before the event loop has.
    s.gesehen = [this] { return lage(); };
    return s;
  }
  using Paar = std::pair<bool, std::optional<std::string>>;
  // The two settings as the configuration holds them: whether the build is chosen automatically,
  // and the slug of the active build if there is one. Reading the configuration and not the
  // widgets shows what was really written. The default is (true, nothing), and after activating
  // Silver Moon it is (false, "silver-moon").
  Paar paar() const {
    return {v->konfig->lesen(app_config::schluessel::BUILDS_AUTOMATISCH),
            v->konfig->lesen(app_config::schluessel::BUILDS_AKTIVES)};
  }
  bool ist_vorgabe() const { return paar() == Paar{true, std::nullopt}; }
  // Null when the list has no entry with this key, which the steps also use to show that a row is
  // absent. The pointer belongs to the view, so it is looked up anew and not kept from one step to
  // the next.
  Listeneintrag* eintrag_zu(const std::string& s) {
    for (auto& [k, e] : v->eintraege)
      if (k == s) return e.get();
    return nullptr;
  }
  // A key without an entry gives an empty text, so the comparison with a colour fails instead of
  // reading through a null pointer.
  std::string balkenfarbe(const std::string& s) {
    auto* e = eintrag_zu(s);
    return e ? tk::rufen({e->balken(), "cget", "-background"}) : std::string();
  }
  bool a_gezeigt(const std::string& s) {
    auto* e = eintrag_zu(s);
    return e && gepackt(e->marke().pfad());
  }
  // Chooses an area by its key, because the visible labels change with the language. It sets the
  // menu and then calls the view's handler itself, as no one clicks here. A key the menu does not
  // have leaves the area as it was.
  void bereich_waehlen(std::string_view bereich) {
    for (const auto& [label, schluessel] : v->bereichslabel)
      if (schluessel == bereich) {
        v->bereichswahl->setzen(label);
        v->bereich_gewechselt(label);
      }
    tk::rufen({"update", "idletasks"});
  }
  // Lays both grids out at once instead of waiting for their own delayed run. The idle work comes
  // first, because the number of columns depends on the width the grid has by then. Steps call
  // this before they read tiles, columns or the height of the card.
  void gitter_jetzt() {
    tk::rufen({"update", "idletasks"});
    v->kern_gitter->ordnen();
    v->flex_gitter->ordnen();
  }
  // Counts by the same rule as sprachstand: a tile with an item that is packed. The size of the
  // grid's own list would also take in tiles that show nothing.
  static std::size_t kacheln(const PlaettchenGitter& g) {
    std::size_t n = 0;
    for (const auto& pl : g.plaettchen())
      if (pl->slug() && gepackt(pl->pfad())) ++n;
    return n;
  }

  fl::Szenario erstes_lesen();
  fl::Szenario builds_seite();
  fl::Szenario kompendium();
  fl::Szenario fenster_und_fehler();
  fl::Szenario eigene();
  fl::Szenario itemluecke();
  fl::Szenario sprachen();
  fl::Szenario lesefehler_ansehen();
  fl::Szenario schluss();
  // The order is part of the check. The first read sets bots, from which later counts are worked
  // out. The compendium ends on the automatic choice, which the own builds expect to come back to,
  // and these are gone again before the languages are compared. The last scenario destroys the
  // view, so nothing that touches it may follow.
  std::vector<fl::Szenario> szenarien() {
    return {erstes_lesen(), builds_seite(), kompendium(), fenster_und_fehler(), eigene(), itemluecke(), sprachen(),
            lesefehler_ansehen(), schluss()};
  }
  void fenster_urteile();
  void sprach_urteile();
};

// The first read ends either way: with data, or in the error state that names why.
fl::Szenario Szene::erstes_lesen() {
  // A step has a name and an action, and may add a condition to wait for and the words that say
  // what was awaited. This one waits only for the end of loading, not for success, so that a
  // failed read is recorded with its reason instead of being missed.
  return {"Erstes Lesen", {
      an_der_ansicht({"daten_da", [&] {
         // Without data the list verdicts can't be judged and are skipped. The read itself counts
         // as failed, unless its error text names a store whose cause is known already: then it is
         // skipped too, so that one damaged file is not reported twice.
         if (!v->daten) {
           lesefehler = v->zustand == "fehler";
           merke("laden", false, v->zustand + ": " + v->fehlertext_);
           auslassen({"liste", "treffer_start", "ohne_eigene"}, *ohne_daten());
           if (const auto ursache = benannte_ursache()) auslassen({"laden"}, *ursache);
           return;
         }
         bots = v->daten->bots.size();
         merke("laden", v->zustand == "fertig", v->zustand);
         // The list holds the automatic choice, seven meta builds and one entry per game day: with
         // 3 days that makes 8 + 3 = 11.
         merke("liste", v->eintraege.size() == 8 + bots, fmt::format("{} Eintraege, {} Spieltage", v->eintraege.size(), bots));
         merke("treffer_start", v->treffer().size() == v->daten->items.size(), std::to_string(v->treffer().size()));
         // With an empty item list the comparison above could come out as 0 == 0 and would prove
         // nothing, so it is withdrawn here.
         if (ohne_items) auslassen({"treffer_start"}, *ohne_items);
         const auto teile = listenteile(*v);
         // The expected pair follows from the game days: (2, 1) with them, (1, 0) without. Own
         // builds would add a separator and a heading, or the row for their empty state.
         merke("ohne_eigene", !eintrag_zu(std::string(EIGEN_LEER)) && teile == std::pair<int, int>{1 + (bots > 0), bots > 0} &&
                                  text_von(v->kopf->beischrift_label()).find("eigene") == std::string::npos,
               fmt::format("{} Trenner, {} Titel", teile.first, teile.second));
       }, [this] { return v->zustand != "laedt"; }, "das erste Lesen ist vorbei"})
  }};
}

fl::Szenario Szene::builds_seite() {
  return {"Builds-Seite", {
      {"nur_ansehen", [&] {
         // Looking at a build must not choose it. The check therefore covers the stored settings
         // as well as three marks on screen: the button still offers to use the build, the active
         // mark is hidden, and the bar has the raised colour and not the accent.
         v->detail_zeigen("silver-moon");
         merke("nur_ansehen", ist_vorgabe() && v->knopf_aktiv->text() == t("builds.knopf_verwenden") &&
                                  !gepackt(v->aktivmarke->pfad()) && balkenfarbe("silver-moon") == ERHOBEN,
               balkenfarbe("silver-moon"));
       }},
      {"scharfstellen", [&] {
         // Works on the build that the step before left on view. The steps after it count on
         // Silver Moon staying active until the compendium scenario returns to the automatic
         // choice.
         v->aktiv_schalten();
         merke("verwenden", paar() == Paar{false, "silver-moon"});
         merke("marker", v->knopf_aktiv->text() == t("builds.knopf_aktiv") && v->knopf_aktiv->gesperrt() &&
                             gepackt(v->aktivmarke->pfad()) && a_gezeigt("silver-moon") && balkenfarbe("silver-moon") == KERZE);
       }},
      {"anderes_ansehen", [&] {
         // The other build is only looked at: the bar on top and the mark in the list must stay
         // with Silver Moon, while the card and its button follow bomba.
         v->detail_zeigen("bomba");
         gitter_jetzt();
         const auto [noetig, sichtbar] = v->detail_masse();
         merke("anderes", text_von(v->aktivleiste->wert()) == "Silver Moon" &&
                              v->knopf_aktiv->text() == t("builds.knopf_verwenden") && !gepackt(v->aktivmarke->pfad()) &&
                              a_gezeigt("silver-moon"));
         // The needed height must also be above 0: a card that has not been laid out yet would
         // otherwise pass as one that fits.
         merke("bomba_passt", noetig > 0 && noetig <= sichtbar, fmt::format("{} von {} px", noetig, sichtbar));
       }},
      {"foto_builds", [&] { foto("builds.png"); }},
      {"groesstes_build", [&] {
         v->detail_zeigen("silver-moon");
         gitter_jetzt();
         const auto [noetig, sichtbar] = v->detail_masse();
         // Only reported and not judged: the largest build may need scrolling, while bomba has to
         // fit without it.
         p.info(fmt::format("Silver Moon braucht {} px, sichtbar {} px: {}", noetig, sichtbar, noetig <= sichtbar ? "passt" : "rollt"));
         const auto& erste = erstes(v->kern_gitter->plaettchen(), "Kern-Gitter");
         // A tile may be without an item, so the hint is asked for only if there is a slug. The
         // verdict below needs both, and reads the first part of the hint only after it is known
         // to exist.
         const auto hinweis = erste->slug() ? v->item_hinweis(*erste->slug()) : std::nullopt;
         merke("kacheln", kacheln(*v->kern_gitter) == 5 && kacheln(*v->flex_gitter) == 8,
               fmt::format("{} Kern, {} Flex", kacheln(*v->kern_gitter), kacheln(*v->flex_gitter)));
         merke("erste_kachel", erste->slug() == std::optional<std::string>("silver_lance") && hinweis && (*hinweis)[0] == "Silberlanze");
       }},
      {"hinweis_pruefen", [&] {
         // Opens the hint directly at a fixed place, so the result does not depend on where the
         // mouse pointer is. If Tk can't answer for the window, the query counts as not visible
         // both times: this fails the check for showing, but passes the one for hiding.
         v->hinweis->zeigen([this] { return v->item_hinweis("bomb_wagon"); }, 500, 400);
         tk::rufen({"update", "idletasks"});
         const bool sichtbar = tk::versuchen({"winfo", "ismapped", v->hinweis->fenster()}).value_or("0") == "1";
         const std::string titel = text_von(v->hinweis->teile().at("titel"));
         v->hinweis->verbergen();
         tk::rufen({"update", "idletasks"});
         const bool weg = tk::versuchen({"winfo", "ismapped", v->hinweis->fenster()}).value_or("0") == "0";
         merke("hinweis", sichtbar && titel == "Bombenwagen" && weg, titel);
       }},
      {"foto_silver", [&] { foto("builds-grosses-build.png"); }},
      {"bots_ansehen", [&] {
         // Game days come from the files of the game, which a machine need not have. Their absence
         // is therefore a reason to skip, and the photo is left out as well.
         if (bots == 0) {
           p.info("keine Spieldateien: keine Spieltage, kein Foto builds-gegner.png");
           auslassen({"gegner", "gegner_karte"}, "keine Spieltage ohne die Dateien des Spiels");
           return;
         }
         // The settings before the step, to show that looking at a game day leaves them as they
         // are. They are compared with this value and not with the default, since Silver Moon is
         // active by now.
         const auto vor = paar();
         v->detail_zeigen(bot_schluessel(v->daten->bots.back().tag));
         gitter_jetzt();
         const std::string titel = text_von(v->detail->titel_label());
         // The mark label pads its text with blanks to draw its plate.
         const std::string marke(helfer::getrimmt(v->marken.empty() ? "" : text_von(v->marken.front().label())));
         // Lower case lets one search find the word at the start of a sentence too. The footnote
         // has to speak of the win rate, in either language, while the balance value itself must
         // not contain a percentage.
         const std::string fuss = helfer::klein_ascii(text_von(v->bilanz_fuss));
         merke("gegner", v->knopf_aktiv->gesperrt() && v->knopf_aktiv->text() == t("bots.knopf_gesperrt") && paar() == vor &&
                             text_von(v->bilanz_wert).find('%') == std::string::npos);
         // A day whose towers share no item has only the tiles seen once.
         const std::size_t gezeigt = kacheln(*v->kern_gitter) + kacheln(*v->flex_gitter);
         merke("gegner_karte", !titel.empty() && marke == t("bots.marke") &&
                                   (fuss.find("siegquote") != std::string::npos || fuss.find("win rate") != std::string::npos) &&
                                   gezeigt > 0,
               fmt::format("Titel '{}', Marke '{}', {} Kacheln, Fuss '{}'", titel, marke, gezeigt, fuss));
         foto("builds-gegner.png");
       }}
  }, [this] { return ohne_daten(); }};
}

fl::Szenario Szene::kompendium() {
  return {"Kompendium", {
      {"zum_lexikon", [&] { v->reiter->waehlen("items"); }},
      {"foto_lexikon", [&] {
         zeilen_merken();
         merke("itemfilter", gepackt(v->itemfilter));
         foto("builds-gegenstaende.png");
       }},
      {"bereiche_durchgehen", [&] {
         // The labels are copied first, because the loop changes the very menu they come from.
         std::vector<std::string> labels = v->bereichswahl->werte();
         bool zeilen_passen = true, keiner_leer = true;
         for (const auto& label : labels) {
           // The clock runs until the idle work is done, so the time covers the redrawing and not
           // just the filtering.
           const auto b = std::chrono::steady_clock::now();
           v->bereichswahl->setzen(label);
           v->bereich_gewechselt(label);
           tk::rufen({"update", "idletasks"});
           const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - b).count();
           wechsel.emplace_back(v->bereich, ms);
           const auto treffer = v->treffer().size();
           if (treffer == 0) keiner_leer = false;
           p.info(fmt::format("{:<26} {:4} {:5.0f} ms", bereich_titel(v->bereich), treffer, ms));
           zeilen_merken();
           // A row's key starts with its area, as in "wahl/alderos1", so a row left over from the
           // area before would show here. Hidden rows are passed over, because they are not on
           // screen and may still carry an old key. The view over all areas mixes them by design
           // and is left out.
           if (v->bereich != ALLE_BEREICHE)
             for (std::size_t i = 0; i < v->lexikon->zeilen().size(); ++i)
               if (tk::rufen({v->lexikon->flaeche(), "itemcget", v->lexikon->ids()[i], "-state"}) != "hidden" &&
                   !v->lexikon->zeilen()[i]->schluessel().starts_with(v->bereich + "/"))
                 zeilen_passen = false;
         }
         std::vector<double> ms;
         for (const auto& [_, m] : wechsel) ms.push_back(m);
         std::sort(ms.begin(), ms.end());
         // The middle value of the sorted times: of 11 values the one at index 5, the sixth
         // smallest. With an even number it would be the upper of the two in the middle. A single
         // slow change does not move it, and the slowest is still reported in the detail.
         const double median = ms.empty() ? 0 : ms[ms.size() / 2];
         merke("bereiche", wechsel.size() == 11 && keiner_leer, fmt::format("{} Bereiche", wechsel.size()));
         merke("bereich_zeit", median < 120 && !ms.empty(), fmt::format("Median {:.0f} ms, langsamster {:.0f} ms", median, ms.empty() ? 0 : ms.back()));
         merke("bereich_zeilen", zeilen_passen);
       }},
      {"bereich_wahl", [&] {
         bereich_waehlen("wahl");
         const auto spalten = bereich_spalten("wahl");
         bool koepfe = true;
         // The heading at index 0 is not compared, so label i belongs to column i - 1. The third
         // column of this area has no heading, which the verdict checks separately through
         // spalten[2].
         for (int i = 1; i <= 4; ++i)
           if (text_von(v->lexikon->kopf_labels()[i]) != app_theme::versalien(spalten[i - 1])) koepfe = false;
         // The keys are the area and the slug joined by a slash. The three cover different areas,
         // because the parts of a hint are filled differently for a choice, a slot and an item.
         const auto h1 = v->lexikon_hinweis("wahl/alderos1");
         const auto h2 = v->lexikon_hinweis("platz/bleed");
         const auto h3 = v->lexikon_hinweis("gegenstand/bomb_wagon");
         merke("wahl", v->treffer().size() == 68 && !gepackt(v->itemfilter) && koepfe && spalten[2].empty(),
               std::to_string(v->treffer().size()));
         const auto& zeile = erstes(v->lexikon->zeilen(), "Kompendiumszeilen");
         merke("wahl_erste", text_von(zeile->name()) == "Absoluter Nullpunkt" && text_von(zeile->paket()) == "Lyra",
               text_von(zeile->name()) + " / " + text_von(zeile->paket()));
         merke("hinweise", h1 && (*h1)[0] == "Aufstieg" && (*h1)[1].find("Ascendence") != std::string::npos &&
                               (*h1)[2].find("Episch") != std::string::npos && h2 && (*h2)[0] == "Blutung-Platz" &&
                               (*h2)[2].find("obj_slotBleed") != std::string::npos && h3 && (*h3)[0] == "Bombenwagen" &&
                               (*h3)[2].find("\u2605") != std::string::npos);
       }},
      {"foto_kompendium", [&] { foto("kompendium.png"); }},
      {"bereich_alle", [&] {
         // The search is emptied before the area changes, since a word left in it would reduce the
         // hits. That the field still returns a text afterwards is what the verdict wants: it is
         // the placeholder shown in the empty field.
         v->suche_leeren();
         bereich_waehlen(ALLE_BEREICHE);
         merke("alle", v->treffer().size() == 432 && !gepackt(v->itemfilter) &&
                           text_von(v->lexikon->zeilen().front()->paket()) == v->treffer().front()->bereich_titel &&
                           !tk::rufen({v->suche->feld(), "get"}).empty(),
               std::to_string(v->treffer().size()));
       }},
      {"foto_alle_bereiche", [&] { foto("kompendium-alle-bereiche.png"); }},
      {"zweisprachig_suchen", [&] {
         // The filter is called directly after the text is set, so the hits can be read in the
         // same step. Names are collected per word. That "poison" yields names with "Gift" in them
         // shows that the English word also finds entries displayed in German.
         std::map<std::string, std::vector<std::string>> namen;
         for (const char* wort : {"poison", "Gift"}) {
           v->suche->text_setzen(wort);
           v->lexikon_filtern();
           for (const auto& z : v->treffer()) namen[wort].push_back(z->name);
         }
         merke("zweisprachig", !namen["poison"].empty() && !namen["Gift"].empty() &&
                                   std::any_of(namen["poison"].begin(), namen["poison"].end(),
                                               [](const std::string& n) { return n.find("Gift") != std::string::npos; }),
               fmt::format("poison {}, Gift {}", namen["poison"].size(), namen["Gift"].size()));
       }},
      {"ohne_kompendium", [&] {
         v->suche_leeren();
         bereich_waehlen("gegenstand");
         // Works on a copy of the data, because the original is shared and read-only. The copy
         // gets a reference work with the items as its only area and an error text, as if the
         // compendium file were missing. The original pointer is kept in mit and put back at the
         // end of the step.
         auto ohne = std::make_shared<Ansichtsdaten>(*v->daten);
         const auto mit = v->daten;
         ohne->kompendium = Nachschlagewerk{};
         ohne->kompendium.eintraege.emplace("gegenstand", ohne->items);
         ohne->kompendium.bereiche.push_back({"gegenstand", bereich_titel("gegenstand"), ohne->items.size()});
         ohne->kompendium.fehler = t("builds.codex_fehlt");
         v->daten = ohne;
         // The menus are rebuilt from the data before the filter runs, because the filter depends
         // on what is chosen in them. The same two calls follow when the original data are back,
         // or the later steps would still see just one area.
         v->filterwerte_setzen();
         v->lexikon_filtern();
         const bool nur_items = v->bereichslabel.size() == 1 && v->bereichslabel.begin()->second == "gegenstand";
         merke("ohne_kompendium", nur_items && v->treffer().size() == 185 &&
                                      text_von(v->lex_fussnote).find("codex.json") != std::string::npos);
         v->daten = mit;
         v->filterwerte_setzen();
         v->lexikon_filtern();
       }},
      {"suchen", [&] {
         v->suche->text_setzen("gift");
         // Measures the filter call alone, with the text already set and without the idle work
         // that follows it. The limit is thus lower than the one for changing the area, which
         // includes the redrawing.
         const auto b = std::chrono::steady_clock::now();
         v->lexikon_filtern();
         const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - b).count();
         merke("suche", !v->treffer().empty(), fmt::format("{} Treffer", v->treffer().size()));
         merke("suche_zeit", ms < 60, fmt::format("{:.0f} ms", ms));
       }},
      {"seltenheit", [&] {
         // The search is emptied first because the filters work together, and "gift" from the step
         // before would cut down the 34 hits. The rarity is chosen by its German name, so this
         // scenario has to run in German.
         v->suche_leeren();
         v->seltenheitswahl->waehlen("Legendär");
         merke("legendaer", v->treffer().size() == 34, std::to_string(v->treffer().size()));
       }},
      {"leerer_filter", [&] {
         // A text no entry contains. The message is looked for among the texts inside the empty
         // state, so it may sit in whichever label there, and the button for resetting has to be
         // offered with it.
         v->suche->text_setzen("zzz gibtesnicht");
         v->lexikon_filtern();
         bool text = false;
         for (const auto& s : app_theme::texte(v->lexikon->leerinhalt()))
           if (s.text == t("builds.lex_kein_treffer")) text = true;
         merke("kein_treffer", v->treffer().empty() && text && gepackt(v->filter_zurueck->pfad()));
       }},
      {"foto_leer", [&] { foto("builds-kein-treffer.png"); }},
      {"zuruecksetzen", [&] {
         // Has to clear the search text and the rarity together: 185 hits return only if neither
         // of them is left over.
         v->filter_zuruecksetzen();
         zeilen_merken();
         merke("zurueck", v->treffer().size() == 185 && !v->filter_aktiv());
       }},
      {"rollen", [&] {
         // The list is drawn directly after the jump to the end, so the rows have their new
         // contents and places when they are read below.
         tk::rufen({v->lexikon->flaeche(), "yview", "moveto", 1.0});
         tk::rufen({"update", "idletasks"});
         v->lexikon->zeichnen();
         std::string letzte;
         // Finds the lowest visible row by its y coordinate and not by its index, since the place
         // of a widget in the list need not be its place on screen. With rows at y 20, 76 and 48
         // the second one wins. Its slug must be that of the last hit.
         int unten = -1;
         for (std::size_t i = 0; i < v->lexikon->zeilen().size(); ++i) {
           if (tk::rufen({v->lexikon->flaeche(), "itemcget", v->lexikon->ids()[i], "-state"}) == "hidden") continue;
           const auto ecken =
               tk::rufen_als<std::vector<double>>({v->lexikon->flaeche(), "coords", v->lexikon->ids()[i]});
           const int y = static_cast<int>(ecken.at(1));
           if (y > unten) unten = y, letzte = v->lexikon->zeilen()[i]->slug();
         }
         merke("rollen", !v->treffer().empty() && letzte == v->treffer().back()->slug, letzte);
       }},
      {"automatik_zurueck", [&] {
         // Puts the settings back to their default, which later scenarios expect when they check
         // that the active build was given up.
         v->reiter->waehlen("builds");
         v->detail_zeigen(std::string(AUTOMATIK));
         v->auf_automatik();
         merke("automatik", ist_vorgabe() && v->knopf_aktiv->text() == t("builds.knopf_aktiv"));
       }},
      {"foto_automatik", [&] { foto("builds-automatik.png"); }}
  }, [this] { return ohne_daten(); }};
}

fl::Szenario Szene::fenster_und_fehler() {
  return {"Fenstergroesse und Fehler", {
      {"klein_machen", [&] {
         // The largest build: its flex grid has enough tiles to wrap.
         v->detail_zeigen("silver-moon");
         // The window manager may take its time over a new size. The step only asks for it, and
         // the next one waits until Tk reports the width of 980.
         tk::rufen({"wm", "geometry", ".", "980x640+80+40"});
         tk::rufen({"update", "idletasks"});
       }},
      {"klein_pruefen", [&] {
         gitter_jetzt();
         spalten_klein = v->flex_gitter->spalten();
       }, [&] { return tk::rufen({"winfo", "width", "."}) == "980"; }, "das Fenster ist 980 px breit"},
      {"foto_klein", [&] { foto("builds-mindestmass.png"); }},
      {"gross_machen", [&] { tk::rufen({"wm", "geometry", ".", "1180x760+80+40"}); }},
      {"aus_und_ein", [&] {
         // The wider window must give more columns than the narrow one, which shows that the grid
         // wraps in both directions. Switching the view off and on afterwards checks that it signs
         // on to its notices again: abmelden has to be set once more.
         gitter_jetzt();
         spalten_gross = v->flex_gitter->spalten();
         v->deaktivieren();
         v->aktivieren();
         merke("fenstergroesse", spalten_klein > 0 && spalten_gross > spalten_klein && v->abmelden,
               fmt::format("{} Spalten bei 980 px, {} bei 1180 px", spalten_klein, spalten_gross));
       }, [&] { return tk::rufen({"winfo", "width", "."}) == "1180"; }, "das Fenster ist 1180 px breit"},
      {"warm_fehler", [&] {
         // Points the view to a folder that does not exist while it still has data. This read has
         // to fail, and the view should keep its list, stay in the state "fertig" and say in the
         // header that it shows the last state read.
         eintraege_vorher = v->eintraege.size();
         v->datenordner = temp / "gibtesnicht";
         v->aktualisieren();
       }},
      an_der_ansicht({"warm_pruefen", [&] {
         merke("warm", v->zustand == "fertig" && v->eintraege.size() == eintraege_vorher &&
                           text_von(v->kopf->beischrift_label()).find("zuletzt gelesene Stand") != std::string::npos,
               text_von(v->kopf->beischrift_label()));
       }, [&] { return v->fehlertext_.find("items.json") != std::string::npos; }, "das Neulesen ohne Datenordner nennt items.json"}),
      {"fehler_ausloesen", [&] {
         // With the data taken away the same failure has to look like a failed first read: nothing
         // is left to fall back on, so the state becomes "fehler" and the card is hidden.
         v->daten = nullptr;
         v->aktualisieren();
       }},
      an_der_ansicht({"fehler_pruefen", [&] {
         merke("fehler", v->zustand == "fehler" && !gepackt(v->detail->pfad()) &&
                             v->fehlertext_ == "Die Datei items.json fehlt im Ordner data.",
               v->fehlertext_);
       }, [&] { return v->zustand == "fehler"; }, "der Zustand fehler"}),
      {"foto_fehler", [&] { foto("builds-fehler.png"); }},
      {"fehler_beheben", [&] {
         // The real folder has to be set again before the refresh. The scenarios that follow read
         // through it, and would otherwise get no data.
         v->datenordner = daten;
         v->aktualisieren();
       }},
      an_der_ansicht({"erholt", [&] {
         v->detail_zeigen("cleave");
         // Tk lists the packed widgets in packing order, so the positions in this list show the
         // order on the card.
         const auto reihe = tk::als_liste(tk::rufen({"pack", "slaves", v->detail->inhalt()}));
         // A widget that is not packed gets the length of the list as its position. The verdict
         // asks for strictly rising positions with the last one below that length: 2, 3, 4, 5, 7
         // in a list of 9 passes, while a missing separator would stand at 9 and fail.
         auto stelle = [&](const std::string& w) { return std::find(reihe.begin(), reihe.end(), w) - reihe.begin(); };
         const std::vector<long> s{stelle(v->kern_titel), stelle(v->kern_gitter->pfad()), stelle(v->flex_titel),
                                   stelle(v->flex_gitter->pfad()), stelle(v->trenner)};
         merke("erholt", v->zustand == "fertig" && neu_gelesen() && v->treffer().size() == 185, v->zustand);
         merke("reihenfolge", std::is_sorted(s.begin(), s.end()) && std::adjacent_find(s.begin(), s.end()) == s.end() &&
                                  s.back() < static_cast<long>(reihe.size()));
       }, [&] { return v->zustand == "fertig"; }, "der Zustand fertig nach dem Beheben"})
  }, [this] { return ohne_daten(); }};
}

fl::Szenario Szene::eigene() {
  return {"Eigene Builds", {
      {"eigene_schreiben", [&] {
         // Writes straight to the store in the copied data folder, not through the view. One build
         // comes from a single run and one from the wins of the strongest group. The skip
         // condition of this scenario ensures that einzel and ident are not null here.
         eigene_builds::anlegen(eigene_builds::aus_durchgang(*einzel, std::nullopt, *ident), daten);
         eigene_builds::anlegen(eigene_builds::aus_durchgaengen(siege, std::nullopt, *ident, true), daten);
         // Held before the refresh, so that the next step can tell data read anew from those on
         // screen. The view keeps showing the old ones while it reads.
         vorher = v->daten;
         v->aktualisieren();
       }},
      an_der_ansicht({"eigene_da", [&] {
         const auto& e = v->daten->eigene;
         const auto teile = listenteile(*v);
         auto* erster = eintrag_zu(erstes(e, "eigene Builds").slug);
         auto* meta = eintrag_zu(erstes(v->daten->builds, "builds.json").slug);
         const auto& bilanz = erstes(e, "eigene Builds").eigene_bilanz;
         // Two own builds add two entries, one separator and one heading: the list grows from 8 +
         // bots to 10 + bots, and the pair of separators and headings becomes (3, 2) with game
         // days and (2, 1) without.
         merke("eigene", e.size() == 2 && v->eintraege.size() == 10 + bots &&
                             teile == std::pair<int, int>{2 + (bots > 0), 1 + (bots > 0)} &&
                             text_von(v->kopf->beischrift_label()).find("eigene Builds") != std::string::npos,
               fmt::format("{} eigene, {} Eintraege", e.size(), v->eintraege.size()));
         // The row shows the balance line as its room allows: whole, or cut with "…" where it has no room.
         const auto zeile = erster && !erster->zweit().empty()
                                ? std::optional(app_theme::einpassung(erster->zweit(), bilanz_zeile(bilanz)))
                                : std::nullopt;
         // The detail has three forms: no second line at all, a shortened line with the room it
         // needs and has, or the line in full. A meta build must have no second line, so an empty
         // one there is part of the pass.
         merke("eigene_zeilen", zeile && zeile->richtig && meta && meta->zweit().empty(),
               !zeile ? "keine zweite Zeile"
               : zeile->gekuerzt ? fmt::format("gekuerzt auf \"{}\": \"{}\" braucht {} px, die Zeile hat {} px",
                                               zeile->gezeigt, bilanz_zeile(bilanz), zeile->noetig, zeile->platz)
                                 : zeile->gezeigt);
         // At least two rated runs and two wins can only be expected if the archive has a group
         // with two wins. The host marks this verdict as skipped before the run when it has none.
         merke("eigene_bilanz", !bilanz.gruppe.empty() && bilanz.spiele > 0 && bilanz.gewertet >= 2 && bilanz.siege >= 2,
               Json(bilanz).dump());
       }, [&] { return neu_gelesen() && v->daten->eigene.size() == 2; }, "neu gelesene Daten mit zwei eigenen Builds"}),
      {"eigen_ansehen", [&] {
         const auto vor = paar();
         v->detail_zeigen(erstes(v->daten->eigene, "eigene Builds").slug);
         gitter_jetzt();
         const auto [noetig, sichtbar] = v->detail_masse();
         // The mark must say EIGEN, but not in the accent colour. The balance is compared with the
         // line built from the data, so the card and the list entry can't drift apart unnoticed.
         merke("eigen_karte", paar() == vor && text_von(erstes(v->marken, "Marken").label()).find("EIGEN") != std::string::npos &&
                                  tk::rufen({v->marken.front().label(), "cget", "-foreground"}) != KERZE &&
                                  text_von(v->bilanz_wert) ==
                                      bilanz_zeile(erstes(v->daten->eigene, "eigene Builds").eigene_bilanz) &&
                                  text_von(v->bilanz_neben).find("gespeichert am") != std::string::npos &&
                                  text_von(v->bilanz_fuss).find("Ausrichtung") != std::string::npos,
               text_von(v->bilanz_neben));
         // A build of many wins has more tiles than the card's room holds: then the card
         // without its tiles fits, and scrolling brings its buttons into view.
         bool passt = noetig > 0 && noetig <= sichtbar;
         // If the card needs 900 px, 600 are on view and its tiles take 400, then 900 - 400 = 500
         // fits and the tiles alone are to blame. In addition the delete button has to be visible
         // after scrolling to it. The card is scrolled back to the top for the steps and photos
         // that follow.
         if (noetig > sichtbar) {
           const int kacheln_hoch = tk::wert_oder({"winfo", "height", v->kern_gitter->pfad()}, 0) +
                                    tk::wert_oder({"winfo", "height", v->flex_gitter->pfad()}, 0);
           app_theme::in_sicht_bringen(v->knopf_loeschen->pfad());
           tk::rufen({"update", "idletasks"});
           passt = noetig - kacheln_hoch <= sichtbar && app_theme::sichtbare_breite(v->knopf_loeschen->pfad()).has_value();
           v->detailraum->nach_oben();
         }
         merke("eigen_knoepfe", gepackt(v->knopf_umbenennen->pfad()) && gepackt(v->knopf_loeschen->pfad()) &&
                                    kacheln(*v->kern_gitter) > 0 && passt,
               fmt::format("{} Kern, {} Flex, {} von {} px{}", kacheln(*v->kern_gitter), kacheln(*v->flex_gitter), noetig,
                           sichtbar, noetig > sichtbar ? "; mehr Kacheln als Platz: gerollt sind die Knoepfe zu sehen" : ""));
       }},
      {"eigen_aktiv", [&] {
         // Remembers the build on view, because the next steps look at others in between and have
         // to find this one again for renaming and for the check of the active build.
         eigen_slug = v->angesehen;
         v->aktiv_schalten();
         merke("eigen_aktiv", paar() == Paar{false, eigen_slug} && gepackt(v->aktivmarke->pfad()) &&
                                  a_gezeigt(eigen_slug) && balkenfarbe(eigen_slug) == KERZE &&
                                  v->knopf_aktiv->text() == t("builds.knopf_aktiv") &&
                                  text_von(v->aktivleiste->wert()) == v->buildname(eigen_slug));
         // The longest texts of the view show while an own build is active: its name in the bar and on the card.
         gitter_jetzt();
         const std::string beschnitten = pruefung::verdeckt(v->rahmen());
         merke("abgeschnitten_eigen", beschnitten.empty(), beschnitten);
       }},
      {"foto_eigene", [&] { foto("builds-eigene.png"); }},
      {"eigen_meta_dazwischen", [&] {
         // The rename and delete buttons belong to own builds alone. They have to go when a meta
         // build is shown and also on the automatic choice, although the own build stays the
         // active one.
         v->detail_zeigen("bomba");
         const bool bomba = !gepackt(v->knopf_umbenennen->pfad()) && !gepackt(v->knopf_loeschen->pfad()) &&
                            text_von(erstes(v->marken, "Marken").label()).find("EIGEN") == std::string::npos &&
                            !gepackt(v->aktivmarke->pfad());
         v->detail_zeigen(std::string(AUTOMATIK));
         merke("eigen_nur_eigen", bomba && !gepackt(v->knopf_umbenennen->pfad()) && !gepackt(v->knopf_loeschen->pfad()));
       }},
      {"eigen_umbenennen", [&] {
         // Starting to rename fills the field with the present name and swaps the button for the
         // form. An empty name is tried first: the form has to stay open and a message has to say
         // why. Only then is the proper name confirmed.
         v->detail_zeigen(eigen_slug);
         v->eigen_umbenennen_start();
         const bool offen = v->eigen_name->text() == v->buildname(eigen_slug) && !gepackt(v->knopf_umbenennen->pfad()) &&
                            gepackt(v->eigen_aktion) && gepackt(v->eigen_name->pfad()) && v->eigen_ok->text() == "Speichern";
         v->eigen_name->text_setzen("");
         v->eigen_bestaetigen();
         const bool leer = gepackt(v->eigen_aktion) && !meldungen.empty() &&
                           meldungen.back().second.find("nicht leer") != std::string::npos;
         merke("umbenennen_offen", offen && leer);
         v->eigen_name->text_setzen("Mein Siegbuild");
         v->eigen_bestaetigen();
       }},
      {"umbenennen_geprueft", [&] {
         // The slug in the settings must still be the old one and lead to the new name, since the
         // active build is stored by slug. The step waits until the data hold the new name, as
         // renaming is followed by a new read.
         merke("umbenannt", paar().second == eigen_slug && v->build_zu(eigen_slug) &&
                                v->buildname(eigen_slug) == "Mein Siegbuild" && !gepackt(v->eigen_aktion));
         const auto auffrischung = steuerung.auffrischung("Mein Siegbuild");
         merke("neu_geladen", auffrischung.neu_geladen, auffrischung.detail);
         merke("auswahl_bleibt", auffrischung.auswahl_bleibt, auffrischung.detail);
       }, [&] {
         for (const auto& b : v->daten->eigene)
           if (b.name == "Mein Siegbuild") return true;
         return false;
       }, "ein eigenes Build namens Mein Siegbuild"},
      {"eigen_loeschen_fragen", [&] {
         const auto& e = v->daten->eigene;
         // The copy of the slug does not depend on the data staying as they are while the question
         // is opened and dismissed. With a single own build left it falls back to the first.
         const std::string zweiter = (e.size() > 1 ? e[1] : erstes(e, "eigene Builds")).slug;
         v->detail_zeigen(zweiter);
         v->eigen_loeschen_fragen();
         const bool frage = gepackt(v->eigen_aktion) && text_von(v->eigen_frage).find("wirklich löschen") != std::string::npos &&
                            text_von(v->eigen_frage).find(v->buildname(zweiter)) != std::string::npos &&
                            text_von(v->eigen_hinweis).find("Archiv") != std::string::npos &&
                            v->eigen_ok->text() == "Ja, löschen" && !gepackt(v->eigen_name->pfad());
         v->eigen_abbrechen();
         // Counts the builds in the store and not in the view, since only that shows that
         // cancelling deleted nothing. The question is then opened again and another build viewed,
         // where it has to close: otherwise a later confirmation could hit the wrong build.
         const bool abgebrochen = !gepackt(v->eigen_aktion) && eigene_builds::alle(daten).size() == e.size();
         v->eigen_loeschen_fragen();
         v->detail_zeigen(eigen_slug);
         merke("loeschen_fragen", frage && abgebrochen && !gepackt(v->eigen_aktion));
       }},
      {"eigen_loeschen", [&] {
         const auto& e = v->daten->eigene;
         const std::string zweiter = (e.size() > 1 ? e[1] : erstes(e, "eigene Builds")).slug;
         // The name is taken before the deletion, because afterwards the view can no longer look
         // it up by slug.
         geloescht_name = v->buildname(zweiter);
         v->detail_zeigen(zweiter);
         v->eigen_loeschen_fragen();
         v->eigen_bestaetigen();
       }},
      an_der_ansicht({"loeschen_geprueft", [&] {
         const bool gemeldet = std::any_of(meldungen.begin(), meldungen.end(),
                                           [](const auto& m) { return m.second.find("gelöscht") != std::string::npos; });
         merke("geloescht", erstes(v->daten->eigene, "eigene Builds").name != geloescht_name && gemeldet, geloescht_name);
       }, [&] { return v->daten->eigene.size() == 1; }, "genau ein eigenes Build"}),
      {"letzten_loeschen", [&] {
         // The remaining build is the one made active earlier. Deleting it therefore also checks
         // that the settings fall back to the automatic choice, which the next step reads.
         v->detail_zeigen(erstes(v->daten->eigene, "eigene Builds").slug);
         v->eigen_loeschen_fragen();
         v->eigen_bestaetigen();
       }},
      an_der_ansicht({"leerzustand_geprueft", [&] {
         std::string texte;
         for (const auto& s : app_theme::texte(v->zustandsinhalt)) texte += s.text + " | ";
         // The empty state is no error: the state stays "fertig" and the row for the empty section
         // is on view, but the card gives way to the space with the hint and the button to the
         // statistics.
         merke("eigene_leer", v->angesehen == EIGEN_LEER && eintrag_zu(std::string(EIGEN_LEER)) && !gepackt(v->detail->pfad()) &&
                                  gepackt(v->zustandsraum) && v->zustand == "fertig" &&
                                  texte.find("Statistik") != std::string::npos && texte.find("Zur Statistik") != std::string::npos,
               texte);
         merke("aktiv_geloescht", ist_vorgabe());
       }, [&] { return v->daten->eigene.empty() && v->angesehen == EIGEN_LEER; }, "kein eigenes Build, die Leerzeile angesehen"}),
      {"foto_eigene_leer", [&] { foto("builds-eigene-leer.png"); }},
      {"leerzustand_verlassen", [&] {
         // Presses the button by keyboard. Tk delivers key events to the window that has the
         // focus, so the focus is forced onto the button first. The loop stops at the first button
         // of that class.
         for (const auto& kind : tk::als_liste(tk::rufen({"winfo", "children", v->zustandsinhalt})))
           if (tk::rufen({"winfo", "class", kind}) == "Zweitknopf") {
             tk::rufen({"focus", "-force", kind});
             tk::rufen({"event", "generate", kind, "<KeyPress-Return>"});
             break;
           }
         // Filters the changes of view out of all messages so far. The exact comparison with one
         // entry shows that the button asked for the statistics once, and that no step before it
         // asked for a change.
         std::vector<std::string> wechsel;
         for (const auto& [art, text] : meldungen)
           if (art == "wechsel") wechsel.push_back(text);
         v->detail_zeigen("bomba");
         merke("zur_statistik", wechsel == std::vector<std::string>{"statistik"} && gepackt(v->detail->pfad()) &&
                                    !gepackt(v->zustandsraum),
               fmt::format("{} Wechsel", wechsel.size()));
       }}
  }, [this] { return ohne_zwei_eigene(); }};
}

// An own build whose items the item list no longer holds (an item list replaced since
// it was saved), made active: the bar says that the overlay rates against it in vain.
fl::Szenario Szene::itemluecke() {
  static constexpr const char* NAME = "Verschwundene Gegenstaende";
  // Looks for the build by its name in the data now on view and returns null as long as it has not
  // been read. The pointer leads into these data, so it is fetched anew for each use.
  const auto gelesen = [this]() -> const BuildEintrag* {
    for (const auto& b : v->daten->eigene)
      if (b.name == NAME) return &b;
    return nullptr;
  };
  return {"Aktives Build ohne Gegenstaende", {
      {"luecke_anlegen", [&] {
         // The two slugs in the core are made up so that the item list can't know them. The build
         // goes directly into the store without a refresh of the view: the host's listener for
         // changed own builds has to bring that about, and the next step waits for the result.
         const Json build{{"name", NAME}, {"items", Json::array()},
                          {"core", {"selbstpruefung-weg-a", "selbstpruefung-weg-b"}}, {"flex", Json::array()}};
         luecke_datei = eigene_builds::anlegen(build, daten).value("slug", "");
       }},
      {"luecke_aktiv", [this, gelesen] {
         v->detail_zeigen(gelesen()->slug);
         v->aktiv_schalten();
         const std::string text = text_von(v->aktiv_luecke);
         // The number in the text comes from the two core entries, as the build has no other
         // items. The hint also has to name the build, so the user knows which one is meant.
         merke("luecke", gepackt(v->aktiv_luecke) && text.find("Keiner der 2 Gegenstände") != std::string::npos &&
                             text.find(NAME) != std::string::npos,
               text);
       }, [this, gelesen] { return gelesen() != nullptr; }, "das eigene Build ohne bekannte Gegenstaende ist gelesen"},
      {"foto_luecke", [&] { foto("builds-itemluecke.png"); }},
      {"luecke_automatik", [&] {
         // Giving the build up before it is deleted keeps the two effects apart: here the hint has
         // to vanish because of the choice alone, while the build still exists.
         v->auf_automatik();
         merke("luecke_weg", !gepackt(v->aktiv_luecke) && ist_vorgabe());
       }},
      {.name = "luecke_loeschen", .tun = [&] { if (!luecke_datei.empty()) eigene_builds::loeschen(luecke_datei, daten); },
       .immer = true},
      an_der_ansicht({"luecke_geloescht", [] {}, [this, gelesen] { return !gelesen() && v->erledigt == v->generation; },
       "das Build ohne bekannte Gegenstaende ist wieder fort"})
  }, [this] { return ohne_daten(); }};
}

fl::Szenario Szene::sprachen() {
  return {"Sprachen", {
      {"deutscher_stand", [&] {
         v->reiter->waehlen("builds");
         v->detail_zeigen("silver-moon");
         gitter_jetzt();
         stand["de"] = sprachstand(*v);
       }},
      {"foto_deutsch", [&] { foto("builds_de.png"); }},
      {"auf_englisch", [&] {
         // The button is read directly after the change, before the event loop can deliver new
         // data. It shows that the view relabels itself at once and does not wait for the English
         // data.
         sprache::sprache_setzen("en");
         knopf_sofort = v->knopf_aktiv->text();
       }},
      an_der_ansicht({"englischer_stand", [&] {
         // Waits for data whose own language is English. The state alone would not do, as it can
         // still be "fertig" from the German read.
         gitter_jetzt();
         stand["en"] = sprachstand(*v);
         merke("englisch_treffer", v->daten->items.size() == 185);
       }, [&] { return v->daten->sprache == "en" && v->zustand == "fertig"; }, "englisch gelesene Daten, Zustand fertig"}),
      {"foto_englisch", [&] { foto("builds_en.png"); }},
      {"englisches_kompendium", [&] {
         v->reiter->waehlen("items");
         bereich_waehlen("wahl");
         tk::rufen({"update", "idletasks"});
         std::vector<std::string> koepfe;
         for (int i = 1; i <= 4; ++i) koepfe.push_back(text_von(v->lexikon->kopf_labels()[i]));
         const bool klammern = std::all_of(v->bereichswahl->werte().begin(), v->bereichswahl->werte().end(),
                                           [](const std::string& l) { return l.find('(') != std::string::npos; });
         const std::string fuss = text_von(v->lex_fussnote);
         // The third heading is empty as in German. The footnote is checked both ways, for an
         // English phrase that has to be there and for a German word that must not have been left
         // over.
         merke("englisch_wahl", koepfe == std::vector<std::string>{app_theme::versalien("Option"), app_theme::versalien("Encounter"), "",
                                                                    app_theme::versalien("Chosen")} &&
                                    text_von(v->zaehler).ends_with("of 68") && klammern &&
                                    fuss.find("the chosen option, not the encounter") != std::string::npos &&
                                    fuss.find("Spielstand") == std::string::npos,
               text_von(v->zaehler));
         const std::string stellen = pruefung::verdeckt(v->rahmen());
         merke("abgeschnitten_kompendium", stellen.empty(), stellen);
       }},
      {"foto_englisch_kompendium", [&] { foto("builds_en_kompendium.png"); }},
      {"englische_gegenstaende", [&] {
         bereich_waehlen("gegenstand");
         // The first row of an item with a recorded pack (game-file items have no rarity).
         Zeile erste = erstes(v->treffer(), "Trefferliste");
         for (const auto& z : v->treffer())
           if (!z->nur_spieldatei) {
             erste = z;
             break;
           }
         const auto hinweis = v->item_hinweis("bomb_wagon");
         const std::array<std::string, 7> woerter{"Common", "Rare", "Epic", "Legendary", "Forged", "Cursed", "Special"};
         // The German word has to find something although the names are in English. The filter is
         // reset right after, since the verdict also counts on the full 185 hits and on the menus
         // standing at their first entries.
         v->suche->text_setzen("Gift");
         v->lexikon_filtern();
         const auto gift = v->treffer().size();
         v->filter_zuruecksetzen();
         merke("englisch_items",
               std::find(woerter.begin(), woerter.end(), erste->seltenheit) != woerter.end() && erste->fremdsprache.empty() &&
                   v->seltenheitswahl->werte().front() == "All rarities" && v->paketwahl->werte().front() == "All packs" &&
                   !v->filter_aktiv() && gift > 0 && v->treffer().size() == 185 && hinweis && (*hinweis)[0] == "Bomb Wagon" &&
                   (*hinweis)[1].find("Bombenwagen") != std::string::npos && (*hinweis)[3].starts_with("In your towers:"),
               fmt::format("Gift {} Treffer, erste Zeile {} ({}, Marke '{}'), Hinweis {}", gift, erste->name, erste->seltenheit,
                           erste->fremdsprache, hinweis ? (*hinweis)[0] + " / " + (*hinweis)[1] + " / " + (*hinweis)[3] : "-"));
         v->reiter->waehlen("builds");
       }},
      {.name = "auf_deutsch_zurueck", .tun = [] { sprache::sprache_setzen("de"); }, .immer = true},
      an_der_ansicht({"deutsch_wieder_da", [&] {
         v->detail_zeigen("silver-moon");
         gitter_jetzt();
         // Recorded a second time, to show that the tile names after the round trip are the same
         // as before it.
         stand["de2"] = sprachstand(*v);
       }, [&] { return v->daten->sprache == "de" && v->zustand == "fertig"; }, "deutsch gelesene Daten, Zustand fertig"})
  }, [this] { return ohne_daten(); }};
}

// Only after a failed first read: the error state, and the same in English, which
// the view reads again in the new language.
fl::Szenario Szene::lesefehler_ansehen() {
  return {"Lesefehler", {
      {"fehler_gezeigt", [&] {
         // The German text is kept, because later steps recognise the change of language by the
         // error text differing from it, and the way back by it being the same again.
         fehler_de = v->fehlertext_;
         merke("lesefehler", v->zustand == "fehler" && !gepackt(v->detail->pfad()) && gepackt(v->zustandsraum) &&
                                 fehler_de.find(".json") != std::string::npos,
               fehler_de);
         foto("builds-fehler.png");
         fl::sprache_wechseln("en");
       }},
      an_der_ansicht({"fehler_englisch", [&] {
         // Place, text shown and text expected, for five spots of the view. The expected texts are
         // looked up when the step runs, so by then they are the English ones. Only spots that
         // differ go into the detail, each with both texts.
         const std::vector<std::tuple<std::string, std::string, std::string>> teile{
             {"Reiter", text_von(v->reiter->knoepfe()[1].second.label), t("builds.reiter_kompendium")},
             {"Kopf", text_von(v->kopf->beischrift_label()), t("builds.fehler_kopf")},
             {"Paketwahl", v->paketwahl->werte().front(), t("builds.alle_pakete")},
             {"Seltenheitswahl", v->seltenheitswahl->werte().front(), t("builds.alle_seltenheiten")},
             {"Bereichswahl", v->bereichswahl->wert(), bereich_titel("gegenstand")}};
         std::vector<std::string> anders;
         for (const auto& [wo, gezeigt, englisch] : teile)
           if (gezeigt != englisch) anders.push_back(fmt::format("{} '{}' statt '{}'", wo, gezeigt, englisch));
         merke("lesefehler_englisch", anders.empty() && v->fehlertext_ != fehler_de,
               anders.empty() ? v->fehlertext_ : verbunden(anders, "; "));
       }, [&] { return v->zustand == "fehler" && v->fehlertext_ != fehler_de; }, "der Fehlertext auf Englisch"}),
      {.name = "wieder_deutsch", .tun = [] { fl::sprache_wechseln("de"); }, .immer = true},
      an_der_ansicht({"fehler_wieder_deutsch", [] {}, [&] { return v->zustand == "fehler" && v->fehlertext_ == fehler_de; }, "der Fehlertext wieder auf Deutsch"})
  }, {}, [this] { return lesefehler; }};
}

fl::Szenario Szene::schluss() {
  return {"Schluss", {
      {"schluss", [&] {
         // The data may be missing after a failed read, so their language is checked only if there
         // are any.
         merke("deutsch", sprache::aktuelle_sprache() == "de" && (!v->daten || v->daten->sprache == "de"));
         // The order is fixed: deactivate, then look for delayed runs still pending, then let go
         // of the view. The pointer is cleared before the view is destroyed, so that the language
         // listener finds null. Destroying the main window ends the event loop, and the host goes
         // on to the verdicts.
         v->deaktivieren();
         merke("ruhe", !v->such_auftrag && !v->kern_gitter->auftrag() && !v->flex_gitter->auftrag());
         v = nullptr;
         ansicht.reset();
         tk::rufen({"destroy", "."});
       }}
  }};
}

// Runs after the event loop, when the view is gone and v is null. It may therefore only use what
// the steps recorded, and must not touch a widget.
void Szene::fenster_urteile() {
  p.kopf("Fenster");
  p.pruefe(laedt_zuerst, "erste Aktivierung zeigt das Laden und startet builds-laden-1");
  struct Urteil {
    std::string szenario, name, text;
  };
  // The first column has to match the title of the scenario, the second the name given to merke or
  // auslassen, both to the letter. With a misspelt name the verdict finds no record and fails. The
  // order here is the order of the output.
  std::vector<Urteil> urteile{
      {"Erstes Lesen", "laden", "Daten geladen (fertig)"},
      {"Erstes Lesen", "liste", "Liste: Automatik, 7 Meta-Builds und die Spieltage"},
      {"Erstes Lesen", "treffer_start", "Gegenstaende ohne Filter: alle Eintraege von items.json"},
      {"Builds-Seite", "gegner", "Spieltag: GEGNER-Karte ohne Siegquote, Knopf gesperrt, Einstellungen unberuehrt"},
      {"Builds-Seite", "gegner_karte", "Spieltag: Titel, Marke GEGNER, Fussnote ohne Siegquote, Kacheln"},
      {"Builds-Seite", "nur_ansehen", "Ansehen von silver-moon laesst die Einstellungen; Knopf frei, kein AKTIV, Balken hell"},
      {"Builds-Seite", "verwenden", "Verwenden schreibt (false, silver-moon)"},
      {"Builds-Seite", "marker", "nach dem Verwenden: Knopf gesperrt, AKTIV, A-Marke und Akzentbalken"},
      {"Builds-Seite", "anderes", "bomba ansehen laesst Silver Moon aktiv"},
      {"Builds-Seite", "bomba_passt", "Karte von bomba passt ohne Rollen"},
      {"Builds-Seite", "kacheln", "Silver Moon zeigt 5 Kern- und 8 Flex-Kacheln"},
      {"Builds-Seite", "erste_kachel", "erste Kern-Kachel silver_lance mit Hinweis Silberlanze"},
      {"Builds-Seite", "hinweis", "Hinweis Bombenwagen gezeigt und wieder verborgen"},
      {"Kompendium", "itemfilter", "Kompendium oeffnet auf den Gegenstaenden mit Paket- und Seltenheitswahl"},
      {"Kompendium", "bereiche", "alle 11 Bereiche besucht, keiner ohne Treffer"},
      {"Kompendium", "bereich_zeit", "Bereichswechsel im Median unter 120 ms"},
      {"Kompendium", "bereich_zeilen", "sichtbare Zeilen gehoeren zum gewaehlten Bereich"},
      {"Kompendium", "wahl", "Begegnungs-Optionen: 68, ohne Itemfilter, Spaltenkoepfe"},
      {"Kompendium", "wahl_erste", "erste Begegnungs-Option: Absoluter Nullpunkt mit Lyra"},
      {"Kompendium", "hinweise", "Zeilen-Hinweise von Aufstieg, Blutung-Platz und Bombenwagen"},
      {"Kompendium", "alle", "Alle Bereiche: 432, Bereich in Spalte 2, Platzhalter im leeren Suchfeld"},
      {"Kompendium", "zweisprachig", "poison und Gift finden Eintraege, poison auch deutsche Namen"},
      {"Kompendium", "ohne_kompendium", "ohne Kompendium: nur Gegenstaende, 185 Treffer, Fussnote nennt codex.json"},
      {"Kompendium", "suche", "Suche gift findet etwas"},
      {"Kompendium", "suche_zeit", "Suche gift in unter 60 ms"},
      {"Kompendium", "legendaer", "Seltenheit Legendär: 34 Gegenstaende"},
      {"Kompendium", "kein_treffer", "kein Treffer: Kein Eintrag passt zu diesem Filter. mit Filter zuruecksetzen"},
      {"Kompendium", "zurueck", "Filter zuruecksetzen zeigt alle 185 wieder"},
      {"Kompendium", "rollen", "ans Ende gerollt zeigt die letzte Zeile den letzten Treffer"},
      {"Kompendium", "automatik", "zurueck auf Automatik: (true, nichts), Knopf Wird fuer die Bewertung verwendet"},
      {"Fenstergroesse und Fehler", "fenstergroesse", "Kacheln brechen bei 980 px um und kommen bei 1180 px zurueck; Hoerer nach Aus und Ein"},
      {"Fenstergroesse und Fehler", "warm", "fehlgeschlagenes Neulesen behaelt die Liste und nennt den alten Stand"},
      {"Fenstergroesse und Fehler", "fehler", "fehlgeschlagenes erstes Lesen: Zustand fehler, Karte verborgen, items.json genannt"},
      {"Fenstergroesse und Fehler", "erholt", "nach dem Beheben wieder fertig mit 185 Treffern"},
      {"Fenstergroesse und Fehler", "reihenfolge", "Karte von cleave: Kern, Kern-Gitter, Flex, Flex-Gitter, Trenner in dieser Reihenfolge"},
      {"Erstes Lesen", "ohne_eigene", "ohne eigene Builds: kein eigener Abschnitt, keine Leerzeile, Kopf ohne eigene"},
      {"Eigene Builds", "eigene", "zwei eigene Builds: 10 Eintraege plus Spieltage, eigener Abschnitt, Kopf nennt eigene Builds"},
      {"Eigene Builds", "eigene_zeilen", "eigener Eintrag zweizeilig mit seiner Bilanzzeile (ganz oder auf ihren Platz gekuerzt), Meta-Eintrag einzeilig"},
      {"Eigene Builds", "eigene_bilanz", "Bilanz aus echten Durchgaengen: Gruppe, Spiele, mindestens zwei Siege"},
      {"Eigene Builds", "eigen_karte", "eigene Karte: Einstellungen unberuehrt, Marke EIGEN, Bilanz, gespeichert am, Ausrichtung"},
      {"Eigene Builds", "eigen_knoepfe", "eigene Karte: Umbenennen und Loeschen, Kacheln, passt ohne Rollen (mehr Kacheln als Platz: rollt bis zu den Knoepfen)"},
      {"Eigene Builds", "eigen_aktiv", "eigenes Build aktivierbar mit allen vier Markierungen"},
      {"Eigene Builds", "abgeschnitten_eigen", "mit aktivem eigenem Build nichts abgeschnitten"},
      {"Eigene Builds", "eigen_nur_eigen", "bomba und Automatik ohne Umbenennen und Loeschen; eigenes bleibt aktiv"},
      {"Eigene Builds", "umbenennen_offen", "Umbenennen: Feld mit Namen, Speichern, leerer Name abgelehnt"},
      {"Eigene Builds", "umbenannt", "umbenannt in Mein Siegbuild, Slug und Auswahl bleiben"},
      {"Eigene Builds", "neu_geladen", "die laufende Bewertung las die eigenen Builds neu"},
      {"Eigene Builds", "auswahl_bleibt", "die Build-Auswahl bekam die neue Liste und behielt ihren Eintrag"},
      {"Eigene Builds", "loeschen_fragen", "Loeschen fragt erst, Abbrechen loescht nichts, offene Frage wandert nicht mit"},
      {"Eigene Builds", "geloescht", "nach dem Loeschen bleibt eines, Meldung geloescht"},
      {"Eigene Builds", "eigene_leer", "letztes geloescht: Leerzeile angesehen, Karte weicht dem Leerzustand mit Zur Statistik"},
      {"Eigene Builds", "aktiv_geloescht", "das aktive wurde geloescht: Automatik"},
      {"Eigene Builds", "zur_statistik", "Zur Statistik fuehrt genau einmal zur Statistik; Karte kommt zurueck"},
      {"Aktives Build ohne Gegenstaende", "luecke", "aktives eigenes Build ohne Gegenstaende der Liste: Hinweis unter der Leiste nennt es"},
      {"Aktives Build ohne Gegenstaende", "luecke_weg", "zurueck auf Automatik: kein Hinweis mehr"},
      {"Sprachen", "englisch_treffer", "englisch: alle 185 Gegenstaende"},
      {"Sprachen", "englisch_wahl", "englisches Kompendium: Spaltenkoepfe, Zaehler, Fussnote, Bereichsbeschriftungen"},
      {"Sprachen", "abgeschnitten_kompendium", "englisches Kompendium: nichts abgeschnitten"},
      {"Sprachen", "englisch_items", "englische Gegenstaende: Seltenheit, Menues, Suche Gift, Hinweis Bomb Wagon"},
      {"Schluss", "deutsch", "Lauf endet auf Deutsch"},
      {"Schluss", "ruhe", "nach dem Deaktivieren laeuft kein Zeitgeber der Ansicht"},
  };
  // The error state's own verdicts belong only to a run whose first read failed.
  if (lesefehler) {
    // Placed behind the first entry, so that the verdicts on the error state follow the one on
    // loading.
    urteile.insert(urteile.begin() + 1,
                   {{"Lesefehler", "lesefehler", "erstes Lesen gescheitert: Zustand fehler, Karte verborgen, Datei genannt"},
                    {"Lesefehler", "lesefehler_englisch", "Lesefehler auf Englisch: Reiter, Kopf, Menues und Fehlertext"}});
  }
  // A scenario left out, or one a step of which threw, recorded nothing to judge.
  for (const auto& [szenario, name, text] : urteile) {
    // The reasons are asked in order: first whether the whole scenario went unseen, then whether
    // this one verdict was withdrawn, and only then the record itself. A missing record counts as
    // failed and not as skipped, so a step that silently did not run can't go unnoticed.
    if (const auto grund = lauf.ungesehen({szenario})) {
      p.ueberspringe(text, *grund);
      continue;
    }
    if (const auto grund = sprung.find(name); grund != sprung.end()) {
      p.ueberspringe(text, grund->second);
      continue;
    }
    // A time figure says something only on a quiet machine.
    if (name == "bereich_zeit" || name == "suche_zeit") p.pruefe_zeit(ok.count(name) && ok[name], text, detail[name]);
    else p.pruefe(ok.count(name) && ok[name], text, detail[name]);
  }
  // The lower bound rules out a run in which no rows were counted. The upper one shows that the
  // rows are reused: the view over all areas has 432 hits.
  if (const auto grund = lauf.ungesehen({"Kompendium"}))
    p.ueberspringe("weniger als 30 Zeilen-Widgets im Kompendium", *grund);
  else
    p.pruefe(max_zeilen > 0 && max_zeilen < 30, "weniger als 30 Zeilen-Widgets im Kompendium", std::to_string(max_zeilen));
}

void Szene::sprach_urteile() {
  p.kopf("Deutsch und Englisch");
  // Without data the language scenario was left out, or a step of it threw: its verdicts
  // are skipped with that reason.
  const auto aus = lauf.ungesehen({"Sprachen"});
  // Hands the reason on with each verdict: if the language scenario went unseen the verdict is
  // skipped with it, else the value is judged. The value is worked out in either case, so the
  // expressions below have to cope with empty records.
  const auto urteil = [&](bool wert, std::string_view text, std::string_view d = {}) { p.pruefe_ohne(aus, wert, text, d); };
  // Looking up a missing language adds an empty record, so the three references are valid even if
  // no step filled them.
  const auto& de = stand["de"];
  const auto& en = stand["en"];
  const auto& de2 = stand["de2"];
  urteil(de.titel == "Builds" && en.titel == "Builds" && de.reiter_items == "Kompendium" && en.reiter_items == "Compendium",
         "Titel und Reiter in beiden Sprachen");
  urteil(de.kern == app_theme::versalien("Kern (5)") && en.kern == app_theme::versalien("Core (5)") &&
             de.flex == app_theme::versalien("Flexibel (8)") && en.flex == app_theme::versalien("Flexible (8)"),
         "Kern- und Flex-Ueberschriften", en.kern);
  urteil(de.knopf == "Für Bewertung verwenden" && en.knopf == "Use for rating" &&
             de.bilanz == app_theme::versalien("Deine Bilanz") && en.bilanz == app_theme::versalien("Your record") &&
             de.leiste == app_theme::versalien("Aktiv im Videzar") && en.leiste == app_theme::versalien("Active in the overlay"),
         "Hauptknopf, Bilanz und Leiste in beiden Sprachen");
  const auto hat = [](const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); };
  urteil(!de.kacheln.empty() && de.kacheln != en.kacheln && hat(de.kacheln, "Silberlanze") && hat(en.kacheln, "Silver Lance") &&
             de2.kacheln == de.kacheln,
         "Kachelnamen folgen der Sprache");
  // Compares the entries from index 1 up to at most 7, the names after the automatic choice: with
  // 11 entries that is 1 to 7, with 5 it is 1 to 4. Both lists are known to be non-empty and of
  // equal length by then, so the second range is long enough. Game days further down are not
  // compared.
  urteil(!de.eintraege.empty() && de.eintraege.front() == "Automatisch" && !en.eintraege.empty() &&
             en.eintraege.front() == "Automatic" && de.eintraege.size() == en.eintraege.size() &&
             std::equal(de.eintraege.begin() + 1, de.eintraege.begin() + std::min<std::size_t>(8, de.eintraege.size()),
                        en.eintraege.begin() + 1),
         "Liste: Automatik uebersetzt, Build-Namen bleiben");
  urteil(knopf_sofort == "Use for rating", "Hauptknopf gleich nach dem Wechsel englisch", knopf_sofort);
  urteil(de.abgeschnitten.empty() && en.abgeschnitten.empty(), "nichts abgeschnitten (deutsch und englisch)",
         de.abgeschnitten + en.abgeschnitten);
  if (!aus)
    p.info(fmt::format("Kartenhoehe Silver Moon: de {} px, en {} px (sichtbar {} px)", de.noetig, en.noetig, de.sichtbar));
  // Both heights must be above 0, so that two missing measurements don't pass as equal. The photos
  // and checks of the German card then cover the larger of the two.
  urteil(de.noetig > 0 && en.noetig > 0 && en.noetig <= de.noetig, "englische Karte nicht hoeher als die deutsche");
  // Judged even if the language scenario was left out, because the catalogue notes missing keys
  // and fallbacks over the whole run.
  p.pruefe(sprache::fehlende_schluessel().empty() && sprache::zurueckfaelle().empty(),
           "keine fehlenden Katalogschluessel, kein Rueckfall aufs Deutsche");
}

// What the own-build scenario makes its two builds from: the group of the archive
// with the most wins, its wins, and one single run (the first win outside them, else
// the newest run).
struct Baustoff {
  // Empty when the identity could not be built, in which case ohne_ident holds the reason and the
  // members below keep their defaults.
  std::optional<build_identity::BuildIdentity> ident;
  std::string ohne_ident;  // why there is no build identity
  // Keeps the runs alive that siege and einzel point to. Returning or moving the whole struct is
  // fine, because the state is held by pointer and the runs stay where they are.
  history_archive::Stand stand;
  std::vector<const history_archive::Archivlauf*> siege;
  const history_archive::Archivlauf* einzel = nullptr;
  std::string gruppe = "keine Gruppe";
};

// Picks the runs in three passes: the group with the most wins, the wins in it, and then one
// single run. It throws nothing for a failed build identity but returns early with the reason, so
// the host can still run what does not need it.
Baustoff baustoff_lesen(const fs::path& daten, bool archiv_lesbar) {
  Baustoff b;
  try {
    b.ident.emplace(daten);
  } catch (const std::exception& e) {
    b.ohne_ident = e.what();
    return b;
  }
  // An unreadable archive is replaced by an empty one. The code below then needs no special case:
  // it finds no group and no run, and leaves siege empty and einzel null.
  b.stand = archiv_lesbar ? history_archive::archivstand() : std::make_shared<const history_archive::Archivstand>();
  const auto runs = neueste_zuerst(*b.stand);
  const auto gruppierung = b.ident->gruppieren(runs);
  // Only a higher number of wins replaces the best so far, so of equal groups the first one stays:
  // with 2, 5 and 5 wins it is the second. Null remains if there is no group.
  const build_identity::BuildGruppe* beste = nullptr;
  for (const auto& g : gruppierung.gruppen)
    if (!beste || g.siege > beste->siege) beste = &g;
  // gruppe_je_lauf runs parallel to runs and gives the index of the group for each run, so the
  // group is recognised by its address. Only wins by sieg_streng are taken, and the list keeps the
  // order of the runs, newest first.
  if (beste)
    for (std::size_t i = 0; i < runs.size(); ++i)
      if (&gruppierung.gruppen[gruppierung.gruppe_je_lauf[i]] == beste && runs[i]->sieg_streng()) b.siege.push_back(runs[i]);
  // Looks for a win that is not in siege, so that the two own builds rest on different runs. The
  // search ends at the first hit, which is the newest.
  for (const auto* r : runs)
    if (r->sieg_streng() && std::find(b.siege.begin(), b.siege.end(), r) == b.siege.end()) {
      b.einzel = r;
      break;
    }
  // The fallback may be a defeat, or a run that is in siege as well. Only with no runs at all does
  // einzel stay null, and then the own-build scenario is skipped.
  if (!b.einzel && !runs.empty()) b.einzel = runs[0];
  if (beste) b.gruppe = fmt::format("{}: {} Siege", beste->name, b.siege.size());
  return b;
}

}  // namespace

// Runs from the checks without a window, over the preparation and the window run, to the
// comparison of the user's files. A failure on the way becomes a verdict and not an exception to
// the caller. The return value is the one the protocol gives at its end.
int selbstpruefung() {
  Protokoll p;
  std::cout << std::string(72, '=') << "\nview_builds - Selbstpruefung\n" << std::string(72, '=') << "\n";
  // The run saves, renames and deletes own builds and activates builds: all of it
  // on a temporary copy of the user's stores and settings, whose paths the protocol
  // names as the user's (abschirmung).
  const fs::path echte_konfig = app_config::konfigpfad();
  const auto konfig_vorher = speicher::lesen(echte_konfig);
  fl::Fensterlauf lauf(p, "builds");
  // Without the copy the steps would write to the user's own files, so nothing more is run.
  if (!lauf.abgeschirmt()) return p.abschluss();
  const fs::path echte_eigene = lauf.echte_daten() / "eigene_builds.json";
  const auto eigene_vorher = speicher::lesen(echte_eigene);
  // An archive that can't be read is named once; what is judged over its runs is
  // skipped with that, as over an archive without runs.
  const auto archiv = history_archive::ursache(lauf.echte_daten() / history_archive::archivpfad().filename());
  if (archiv) p.nenne(history_archive::LESBAR, *archiv);
  const std::optional<std::string> ohne_archiv = archiv ? std::optional(archiv->kurz) : std::nullopt;
  // So is an item list every part of the view reads that is damaged or empty.
  const auto items = itemliste::ursache();
  if (items) p.nenne(itemliste::LESBAR, *items);
  const std::optional<std::string> ohne_items = items ? std::optional(items->kurz) : std::nullopt;
  try {
    // An exception in these checks is turned into a failed verdict on the spot, so the window run
    // still takes place.
    if (ohne_items) p.ueberspringe("Pruefungen ohne Ansicht", *ohne_items);
    else pruefung::daten_pruefen(p, ohne_archiv);
  } catch (const std::exception& e) {
    p.pruefe(false, "Pruefungen ohne Ansicht", e.what());
  }

  // ---- preparation
  const fs::path daten = pfade::daten_dir();
  // The view's own settings, apart from the copy's: the scenario changes them at will.
  const tempordner::Tempordner temp_ordner("builds-konfig");
  if (temp_ordner.fehler()) {
    p.pruefe(false, "temporaerer Ordner der Einstellungen", *temp_ordner.fehler());
    return p.abschluss();
  }
  const fs::path& temp = temp_ordner.pfad();
  auto konfig = app_config::Konfiguration::laden(temp / "config.json");
  // The scenario starts without own builds: in the copy only.
  std::error_code ec;
  // The form with an error code does not throw, and a file that does not exist is just as good
  // here: either way the scenario starts without own builds.
  fs::remove(eigene_builds::pfad(daten), ec);
  // Declared outside the try block, so the messages can still be printed at the end if the window
  // run breaks off.
  std::vector<std::pair<std::string, std::string>> meldungen_gesamt;
  try {
    const Baustoff stoff = baustoff_lesen(daten, !ohne_archiv);
    // Two wins in one group are what the own-build balance is judged on: an archive
    // without them (none yet, only defeats, a set-aside file) is a user's archive too.
    const std::optional<std::string> ohne_zwei_siege =
        !stoff.ident || stoff.siege.size() >= 2 ? std::nullopt
        : ohne_archiv                           ? ohne_archiv
                                                : std::optional(fmt::format("keine Gruppe mit zwei Siegen im Archiv ({})",
                                                                            stoff.gruppe));
    // A missing build identity is a failure of its own, unless the item list was already named as
    // damaged or empty. Otherwise the verdict is either skipped with the reason or passed: an
    // archive without two wins in one group does not fail it.
    if (!stoff.ident && !ohne_items)
      p.pruefe(false, "die Gruppe mit den meisten Siegen hat mindestens zwei", "keine Build-Erkennung: " + stoff.ohne_ident);
    else
      p.pruefe_ohne(ohne_items ? ohne_items : ohne_zwei_siege, true, "die Gruppe mit den meisten Siegen hat mindestens zwei",
                    stoff.gruppe);

    // If Tk does not start there is nothing to look at. The exception goes to the outer handler,
    // which records the window run as failed, and the comparison of the user's files still
    // follows.
    if (auto r = tk::starten(); !r) throw std::runtime_error("Tk: " + r.error());
    // Comes before the view and the scene are built, since both take their colours from the theme.
    app_theme::thema_setzen();
    app_theme::fenster_einrichten(".");
    tk::rufen({"wm", "title", ".", "Selbstpruefung – Ansicht Builds"});
    tk::rufen({"wm", "geometry", ".", "1180x760+80+40"});
    try {
      if (ohne_items) p.ueberspringe("Namen auf den Kacheln", *ohne_items);
      else pruefung::kachelnamen_pruefen(p);
    } catch (const std::exception& e) {
      p.pruefe(false, "Namen auf den Kacheln", e.what());
    }

    app::ErsatzSteuerung steuerung;
    auto& meldungen = meldungen_gesamt;
    app::Dienste dienste;
    dienste.config = konfig.get();
    dienste.root = ".";
    dienste.videzar_steuerung = &steuerung;
    // The service passes the text first and the kind second, while the list stores them the other
    // way round. The steps and the summary at the end rely on the kind being first.
    dienste.melde = [&](const std::string& text, const std::string& art) { meldungen.emplace_back(art, text); };
    dienste.zeige_ansicht = [&](const std::string& name) { meldungen.emplace_back("wechsel", name); };
    const auto beginn = std::chrono::steady_clock::now();
    auto ansicht = std::make_unique<BuildsAnsicht>(".", dienste);
    tk::rufen({"pack", ansicht->rahmen(), "-fill", "both", "-expand", 1});
    const auto bau_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - beginn).count();
    p.pruefe_zeit(bau_ms < 1200, "Ansicht in unter 1200 ms gebaut", fmt::format("{:.0f} ms", bau_ms));
    Szene sz{p, lauf, ansicht, steuerung, meldungen, daten, temp, stoff.ident ? &*stoff.ident : nullptr, stoff.siege,
             stoff.einzel};
    sz.ohne_archiv = ohne_archiv;
    sz.ohne_items = ohne_items;
    // Set before the run and kept: even if the step records a value for it later, the verdict is
    // skipped.
    if (ohne_zwei_siege) sz.auslassen({"eigene_bilanz"}, *ohne_zwei_siege);
    // The main window forwards language changes and changed own builds to its views; so does this host.
    auto sprachhoerer = sprache::beim_wechsel([&sz](const std::string&) {
      if (sz.v) sz.v->texte_erneuern();
    });
    // Declared after the scene it refers to, so it is destroyed before it. Steps that write
    // straight to the store of own builds depend on it to make the view read again.
    app::EigeneBuildsFolge eigene_folge(pfade::daten_dir(),
                                        [&sz] { app::eigene_builds_weitergeben(&sz.steuerung, {sz.v}); });
    // Starts the first read. The state, the one reader and its name are looked at directly
    // afterwards, before the event loop runs, so the result can't have been taken over by the view
    // yet.
    ansicht->aktivieren();
    // Started rather than still running: a fast read may be over already.
    sz.laedt_zuerst = ansicht->zustand == "laedt" && ansicht->leser.size() == 1 &&
                      ansicht->leser.front().name() == "builds-laden-1";
    lauf.starten(sz.szenarien());
    // Returns once the last step has destroyed the main window. Only then are the records complete
    // and may be judged.
    tk::hauptschleife();
    sprache::nicht_mehr_beim_wechsel(sprachhoerer);
    sz.fenster_urteile();
    sz.sprach_urteile();
  } catch (const std::exception& e) {
    p.pruefe(false, "Fensterlauf zu Ende", std::string("Abbruch: ") + e.what());
  }

  p.kopf("Aufraeumen");
  const auto konfig_nachher = speicher::lesen(echte_konfig);
  // Equal contents pass, and so does a file that was missing before and still is. One that was
  // created, changed or deleted fails, with the difference in the detail.
  p.pruefe(konfig_nachher == konfig_vorher, "Einstellungsdatei des Nutzers unberuehrt",
           abschirmung::konfig_unterschied(konfig_vorher, konfig_nachher, echte_konfig, "builds."));
  p.pruefe(speicher::lesen(echte_eigene) == eigene_vorher, "eigene_builds.json des Nutzers unberuehrt",
           eigene_vorher ? fmt::format("{} Bytes", eigene_vorher->size()) : "war nicht da");
  konfig.reset();
  std::cout << "\n";
  // Joins the messages as kind and text with " | " between them, for example "wechsel: statistik".
  // It is printed for reading only and does not enter into a verdict.
  std::string gesendet;
  for (const auto& [art, text] : meldungen_gesamt) gesendet += (gesendet.empty() ? "" : " | ") + art + ": " + text;
  std::cout << "Meldungen an das Hauptfenster: " << (gesendet.empty() ? "keine" : gesendet) << "\n";
  return p.abschluss();
}

}  // namespace qv::view_builds
