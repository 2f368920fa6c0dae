// The window run's scenarios: each a list of named steps that record what the
// view shows into the Aufzeichnung; the closing checks judge it.
#include <algorithm>
#include <array>
#include <chrono>
#include <map>

#include <fmt/format.h>

#include "evaluation/eigene_builds.hpp"
#include "evaluation/scoring.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/pfade.hpp"
#include "game/history_archive.hpp"
#include "game/savefile.hpp"
#include "views/statistics/statistik_helfer.hpp"
#include "views/statistics/statistik_selbsttest_teile.hpp"

namespace qv::view_statistik::selbsttest_teile {
namespace {

// The name a list label stands for: its text when whole; when cut with "…", the name of
// the item list (English first) of which the text is the right fitting to the label's
// room; the text itself when it is no name's.
std::string voller_name(const std::string& label, const std::string& text, const itemliste::Itemliste& liste) {
  // The constant's size counts bytes, so cutting size() bytes off the end removes the whole
  // ellipsis and leaves the bare start of the name.
  constexpr std::string_view ELLIPSE = "\u2026";
  if (!text.ends_with(ELLIPSE)) return text;
  std::vector<std::string> namen;
  for (const auto& e : liste.eintraege()) namen.push_back(e.name);
  for (const auto& e : liste.eintraege()) namen.push_back(e.name_de);
  const std::string_view anfang = std::string_view(text).substr(0, text.size() - ELLIPSE.size());
  // A shared start alone is not enough, as several names may begin alike; einpassung must also
  // confirm that this name shortens to what the label shows. The first match wins. The n != text
  // test passes over a list name that is itself the shown text.
  for (const auto& n : namen)
    if (n != text && n.starts_with(anfang) && app_theme::einpassung(label, n).richtig) return n;
  return text;
}

// A table cell cut with "…" is right where the whole text of a cell of its column that
// it shortens has no room between the text's start and the column's end.
bool richtig_gekuerzt(const app_theme::Tabelle& tabelle, const app_theme::Textstelle& t) {
  constexpr std::string_view ELLIPSE = "\u2026";
  const std::string& leinwand = tabelle.koerper();
  // Only texts drawn on this table's own canvas qualify. Their path is the canvas path, "#" and
  // the item id, so ".t.c#12" on canvas ".t.c" gives id "12".
  if (!t.pfad.starts_with(leinwand + "#") || !t.text.ends_with(ELLIPSE)) return false;
  const std::string id = t.pfad.substr(leinwand.size() + 1);
  const auto box = tk::rufen_als<std::vector<int>>({leinwand, "bbox", id});
  // An item without a full bounding box is not excused, so its text stays in the list of clipped
  // ones.
  if (box.size() != 4) return false;
  const std::string gitter = rufen({"winfo", "parent", leinwand});
  // Grid cells are measured in the parent's coordinates, the text's box in the canvas's own.
  // Subtracting the canvas's x brings both together: with the canvas at 10, a column at 110 that
  // is 80 wide spans 100 to 180 on the canvas.
  const int versatz = tk::rufen_als<int>({"winfo", "x", leinwand});
  const std::string font = rufen({leinwand, "itemcget", id, "-font"});
  const std::string_view anfang = std::string_view(t.text).substr(0, t.text.size() - ELLIPSE.size());
  for (std::size_t i = 0; i < tabelle.spalten().size(); ++i) {
    const auto zelle = tk::rufen_als<std::vector<int>>({"grid", "bbox", gitter, static_cast<int>(i), 0});
    // The column is found by the text's left edge alone, with the right border excluded. Columns
    // without a full box are passed over.
    if (zelle.size() != 4 || box[0] < zelle[0] - versatz || box[0] >= zelle[0] + zelle[2] - versatz) continue;
    // Room runs from the text's start, not the column's, so indentation counts. With the numbers
    // above and a text starting at 104, 110 + 80 - 10 - 104 leaves 76 pixels.
    const int platz = zelle[0] + zelle[2] - versatz - box[0];
    // Some row's full text must begin alike and measure wider than the room in the item's own
    // font. The fallback width 0 can never exceed the room, which is at least 1 here, so a failed
    // measurement excuses nothing.
    for (const auto& zeile : tabelle.zeilen())
      if (i < zeile.size() && zeile[i].text != t.text && zeile[i].text.starts_with(anfang) &&
          tk::wert_oder({"font", "measure", font, zeile[i].text}, 0) > platz)
        return true;
  }
  return false;
}

// These two pick runs to click by the strict reading of the outcome, while the group counts
// further down use the lenient sieg_nachsichtig.
bool sieg(const history_archive::Archivlauf& l) { return l.sieg_streng(); }
bool niederlage(const history_archive::Archivlauf& l) { return l.niederlage_streng(); }

}  // namespace

std::optional<std::string> Ansichtslauf::ohne_daten() const {
  // The console checks named the damaged or empty list once; here it is only the reason.
  if (d_.ohne_items) return d_.ohne_items;
  // Data left over from an earlier read does not count while the view shows its error state; both
  // conditions must hold.
  if (v_->daten && v_->zustand != "fehler") return std::nullopt;
  return "die Ansicht zeigt ihren Lesefehler: " + v_->fehlergrund;
}

std::optional<std::string> Ansichtslauf::ohne_durchgang() const {
  // This has to come first, since the next line dereferences daten. Scenarios guarded by this
  // function may therefore use runs[0] without asking again.
  if (auto grund = ohne_daten()) return grund;
  if (v_->daten->runs.empty()) return "kein Durchgang im Zeitraum";
  return std::nullopt;
}

fensterlauf::Szenario Ansichtslauf::zahlen_und_durchgaenge() {
  // The steps run after this function has returned. Their [&] captures reach members through this;
  // a local variable used in a step would be gone by then. The same holds for the scenarios below.
  return {szenario::ZAHLEN, {
      {schritt::ZAHLEN, [&] {
        a_.segmente.push_back(v_->segmentwahl->gewaehlt());
        a_.koepfe.push_back(rufen({v_->kopf->beischrift_label(), "cget", "-text"}));
        // This scenario names no obstacle, so it runs without data too and the step tests daten
        // itself. The count is the archive's own figure, not the number of runs drawn.
        a_.runs_alle = v_->daten ? v_->daten->archiv.anzahl : 0;
        ruhe();
        foto("statistik");
       }},
      {schritt::DURCHGAENGE, [&] {
        v_->segmentwahl->waehlen("durchgaenge");
        a_.segmente.push_back(v_->segmentwahl->gewaehlt());
        foto("statistik-durchgaenge");
       }}
  }};
}

fensterlauf::Szenario Ansichtslauf::einzelkarte() {
  return {szenario::KARTE, {
      {schritt::EINZELHEITEN, [&] {
        // Taken before any click, so it holds the run the view preselected by itself.
        a_.karte_vorher = v_->gewaehlter_durchgang;
        a_.erster_run = v_->daten->runs[0].archiv->id;
        // Looks for a run whose card has much to show: slot improvements and at least one
        // encounter that nicht_gewaehlt accepts. An entry that is no string is tested as an empty
        // text.
        auto ziel = erster_mit([](const history_archive::Archivlauf& l) {
          if (l.platz_verbesserungen().empty()) return false;
          for (const auto& b : l.begegnungsliste())
            if (nicht_gewaehlt(b.is_string() ? b.get<std::string>() : "")) return true;
          return false;
        });
        // The newest one is preselected; the click must switch to another, when there is one.
        if (!ziel || *ziel == 0) ziel = v_->daten->runs.size() > 1 ? 1 : 0;
        auto& lauf = v_->daten->runs[*ziel];
        a_.ziel_ist_erster = *ziel == 0;
        const auto t0 = std::chrono::steady_clock::now();
        const auto d = aufgeloest_holen(lauf);
        // The tiles and the footnote text are built here only to be timed and are then dropped.
        // textzeit_ms thus covers resolving the run and composing its texts, without drawing any
        // widget.
        std::vector<Kachel> kacheln;
        for (const auto& p : d->plaetze) kacheln.push_back(v_->kachel_platz(p));
        for (const auto& z : d->begegnungen) kacheln.push_back(v_->kachel_begegnung(z));
        (void)v_->einzel_fussnotentext(*d);
        a_.textzeit_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // The second clock covers the click handler alone; the settling in ruhe() comes after it
        // is stopped.
        const auto t1 = std::chrono::steady_clock::now();
        klick(*ziel);
        a_.klickzeit_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count();
        ruhe();
        a_.ziel_run = lauf.archiv->id;
        a_.karte_nachher = v_->gewaehlter_durchgang;
        a_.karte_titel = rufen({v_->einzel_titel, "cget", "-text"});
        a_.turm_kacheln = da(v_->reihe_turm, "reihe_turm").spalten();
        a_.begegnung_kacheln = da(v_->reihe_begegnungen, "reihe_begegnungen").spalten();
        // These counts come from the resolved run, not from the widgets, so they can be held
        // against the tile columns read from the view just above.
        a_.plaetze = static_cast<int>(d->plaetze.size());
        a_.begegnungen = static_cast<int>(d->begegnungen.size());
        a_.bilder = static_cast<int>(da(v_->reihe_turm, "reihe_turm").bilder() + da(v_->reihe_begegnungen, "reihe_begegnungen").bilder());
        a_.fussnote = rufen({da(v_->einzel_fussnote, "einzel_fussnote").pfad(), "cget", "-text"});
        a_.ziel_ausgelassen = d->ausgelassen > 0;
        a_.ungedeutet = v_->daten->kompendium.ungedeutet.size();
       }},
      {schritt::EINZELHEITEN_FOTO, [&] {
        zur_karte();
        const int titel = tk::rufen_als<int>({"winfo", "rooty", v_->einzel_titel});
        // Only the upper edge is tested: the title must not lie above the top of the scrolled
        // canvas. Both values are screen coordinates, so they compare directly.
        a_.karte_sichtbar = titel >= tk::rufen_als<int>({"winfo", "rooty", leinwand()});
        foto("durchgang-detail");
       }},
      {schritt::ERSTER_DURCHGANG, [&] {
        // Going back to the first run shows whether title and tiles follow a second click as well.
        klick(0);
        ruhe();
        a_.karte_titel2 = rufen({v_->einzel_titel, "cget", "-text"});
        a_.turm_kacheln2 = da(v_->reihe_turm, "reihe_turm").spalten();
        nach_oben();
       }}
  }, [this] { return ohne_durchgang(); }};
}

// The order of the four scenarios matters. Panels made from one run use whichever run the last
// click left selected, the cancel step expects that no store file exists yet, and the group
// scenario is the one that stores a build.
std::vector<fensterlauf::Szenario> Ansichtslauf::eigene_builds() {
  // Each own-build scenario needs the runs it makes a build from: without them its
  // steps would record nothing, and the verdicts on them would judge nothing.
  const auto gruppe_mit_siegen = [this]() -> std::optional<std::string> {
    if (auto grund = ohne_daten()) return grund;
    std::map<std::size_t, int> siege;
    // Each run adds 0 or 1 to its group, and a group without wins still gets an entry. Groups 0,
    // 1, 0 with wins in the first and third run give two wins for group 0 and none for group 1.
    for (std::size_t i = 0; i < v_->daten->runs.size(); ++i)
      siege[v_->daten->gruppe_je_run[i]] += v_->daten->runs[i].archiv->sieg_nachsichtig();
    if (std::ranges::any_of(siege, [](const auto& g) { return g.second >= eigene_builds::KERN_MIN_DURCHGAENGE; }))
      return std::nullopt;
    return fmt::format("keine Gruppe mit {} Siegen im Zeitraum", eigene_builds::KERN_MIN_DURCHGAENGE);
  };
  return {{szenario::SIEG, {
      {schritt::EIGEN_SIEG, [&] {
        // The dereference relies on the scenario's obstacle below, which leaves the step out when
        // no strict win exists.
        klick(*erster_mit(sieg));
        ruhe();
        a_.sieg_knopf = gepackt(da(v_->eigen_knopf_sieg, "eigen_knopf_sieg").pfad());
        a_.flau_knopf = gepackt(da(v_->eigen_knopf_flau, "eigen_knopf_flau").pfad());
        a_.gruppe = v_->eigen_gruppe.value_or("");
        a_.gruppe_siege = v_->eigen_siege.size();
        a_.gruppe_knopf = gepackt(da(v_->eigen_knopf_gruppe, "eigen_knopf_gruppe").pfad());
        a_.gruppe_knopf_text = da(v_->eigen_knopf_gruppe, "eigen_knopf_gruppe").text();
        a_.woraus = rufen({v_->eigen_woraus, "cget", "-text"});
       }}
  }, [this]() -> std::optional<std::string> {
    if (auto grund = ohne_daten()) return grund;
    return erster_mit(sieg) ? std::nullopt : std::optional<std::string>("kein Sieg im Zeitraum");
  }},
  {szenario::EINER, {
      {.name = schritt::EIGEN_NIEDERLAGE, .tun = [&] {
        // Here the obstacle belongs to the step, not the scenario: without a defeat only this step
        // is left out and the panel steps still run.
        klick(*erster_mit(niederlage));
        ruhe();
        a_.niederlage_sieg_knopf = gepackt(da(v_->eigen_knopf_sieg, "eigen_knopf_sieg").pfad());
        a_.niederlage_flau_knopf = gepackt(da(v_->eigen_knopf_flau, "eigen_knopf_flau").pfad());
       }, .hindernis = [this] {
        return erster_mit(niederlage) ? std::nullopt : std::optional<std::string>("keine Niederlage im Zeitraum");
       }},
      // The proposal from one run is made from the selected run: the defeat, else the
      // win of the step before, which serves as well.
      {.name = schritt::EIGEN_PANEL_EINER, .tun = [&] {
        v_->eigen_aus_durchgang();
        ruhe();
        a_.panel_einer = gepackt(v_->eigen_panel);
        a_.einer_name = rufen({v_->eigen_name, "get"});
        a_.einer_hinweis = rufen({da(v_->eigen_hinweis, "eigen_hinweis").pfad(), "cget", "-text"});
        // Without a proposal the fields keep their starting values, an occupied core and 99 flex
        // entries, which marks them as never recorded.
        if (v_->eigen_vorschlag) {
          const auto vorschlag = eigene_builds::eigener_build(*v_->eigen_vorschlag);
          a_.einer_kern_belegt = vorschlag.kern_belegt;
          a_.einer_flex = vorschlag.flex.size();
        }
       }, .hindernis = [this] {
        return v_->gewaehlter_run ? std::nullopt : std::optional<std::string>("kein Durchgang gewählt");
       }},
      {schritt::EIGEN_ABBRECHEN, [&] {
        v_->eigen_panel_schliessen();
        // Cancelling must close the panel, drop the proposal and write nothing. The file test only
        // means something while no own build was ever stored, so this step has to stay ahead of
        // the saving one.
        a_.abgebrochen = !gepackt(v_->eigen_panel) && !v_->eigen_vorschlag && !fs::exists(eigene_builds::pfad());
       }}
  }, [this] { return ohne_durchgang(); }},
  {szenario::GRUPPE, {
      {schritt::EIGEN_PANEL_GRUPPE, [&] {
        if (!v_->daten || v_->daten->gruppen.empty()) return;
        const auto& gruppen = v_->daten->gruppen;
        // The group with the most wins, the first one on a tie. Its position in gruppen is the
        // number that gruppe_je_run holds for each run.
        const auto g = static_cast<std::size_t>(std::ranges::max_element(gruppen, {}, &build_identity::BuildGruppe::siege) -
                                                gruppen.begin());
        std::optional<std::string> id;
        // The loop ends at the first lenient win of that group, as the condition also watches id.
        // Clicking such a run is what makes the view offer this group.
        for (std::size_t i = 0; i < v_->daten->runs.size() && !id; ++i)
          if (const auto& l = *v_->daten->runs[i].archiv; v_->daten->gruppe_je_run[i] == g && l.sieg_nachsichtig())
            id = l.id;
        // Turns the run id back into a position to click; if no id was found, the first run is
        // taken instead.
        auto i = erster_mit([&](const history_archive::Archivlauf& l) { return id && l.id == *id; });
        if (!i) i = 0;
        klick(*i);
        ruhe();
        a_.gruppe_siege_panel = v_->eigen_siege.size();
        a_.gruppe_knopf_text = da(v_->eigen_knopf_gruppe, "eigen_knopf_gruppe").text();
        v_->eigen_aus_gruppe();
        ruhe();
        a_.gruppe_name = rufen({v_->eigen_name, "get"});
        a_.gruppe_hinweis = rufen({da(v_->eigen_hinweis, "eigen_hinweis").pfad(), "cget", "-text"});
        if (v_->eigen_vorschlag) {
          const auto vorschlag = eigene_builds::eigener_build(*v_->eigen_vorschlag);
          a_.gruppe_kern_belegt = vorschlag.kern_belegt;
          a_.gruppe_kern = vorschlag.kern.size();
          a_.gruppe_quellen = v_->eigen_vorschlag->value("quelle_ids", Json::array()).size();
        }
       }},
      {schritt::EIGEN_FOTO, [&] {
        // The canvas is scrolled to its end and settled first, because the positions read next are
        // only valid for the final layout.
        rufen({leinwand(), "yview", "moveto", 1.0});
        ruhe();
        const int c_oben = tk::rufen_als<int>({"winfo", "rooty", leinwand()});
        const int c_unten = c_oben + tk::rufen_als<int>({"winfo", "height", leinwand()});
        const int e_oben = tk::rufen_als<int>({"winfo", "rooty", v_->eigen_name});
        const int e_unten = e_oben + tk::rufen_als<int>({"winfo", "height", v_->eigen_name});
        // The name entry must lie wholly inside the canvas. On a canvas from 100 to 600, an entry
        // from 560 to 590 passes and one from 580 to 610 does not.
        a_.eingabe_sichtbar = e_oben >= c_oben && e_unten <= c_unten;
        foto("statistik-build-speichern");
       }},
      {schritt::EIGEN_SPEICHERN, [&] {
        // The entry may already hold a proposed name; without the delete, the new text would be
        // put in front of it.
        rufen({v_->eigen_name, "delete", 0, "end"});
        rufen({v_->eigen_name, "insert", 0, "Frost, wie ich ihn spiele"});
        v_->eigen_speichern();
        v_->eigen_speichern();  // a double click stores one build
       }},
      {schritt::EIGEN_GEPRUEFT, [&] {
        // Read only once eigen_speichert has fallen back, which this step waits for; earlier, the
        // list could still lack the new build.
        a_.gespeichert = eigene_builds::alle();
        a_.panel_zu = !gepackt(v_->eigen_panel);
        a_.woraus_danach = rufen({v_->eigen_woraus, "cget", "-text"});
        // The name must match the text typed in the saving step exactly, so change both together.
        a_.auffrischung = steuerung_.auffrischung("Frost, wie ich ihn spiele");
        // A new engine is created after the save, so what it lists does not rest on one set up
        // before the build existed.
        scoring::BuildAdvisor engine(pfade::daten_dir());
        for (const auto& b : engine.list_eigene()) a_.engine_eigene.push_back(b.name);
        if (!a_.engine_eigene.empty()) a_.engine_herkunft = engine.herkunft_von(a_.engine_eigene.front());
        for (const auto& b : engine.list_builds()) a_.engine_herkuenfte.push_back(b.herkunft);
       }, [&] { return !v_->eigen_speichert; }, "das Speichern des eigenen Builds ist vorbei"}
  }, gruppe_mit_siegen},
  {szenario::LEERER_NAME, {
      {schritt::EIGEN_LEER_NAME, [&] {
        v_->eigen_aus_durchgang();
        ruhe();
        rufen({v_->eigen_name, "delete", 0, "end"});
        // The count is taken relative to now, since the group scenario may or may not have stored
        // a build before.
        const auto vorher = eigene_builds::alle().size();
        v_->eigen_speichern();
        ruhe();
        // The unchanged count alone would not prove a refusal, as a save might still be under way.
        // Hence the panel must also remain open and no save may be running.
        a_.leer_abgelehnt = eigene_builds::alle().size() == vorher && gepackt(v_->eigen_panel) && !v_->eigen_speichert;
        v_->eigen_panel_schliessen();
       }}
  }, [this]() -> std::optional<std::string> {
    if (auto grund = ohne_daten()) return grund;
    return v_->gewaehlter_run ? std::nullopt : std::optional<std::string>("kein Durchgang gewählt");
  }}};
}

fensterlauf::Szenario Ansichtslauf::zeitraum_und_sprachen() {
  return {szenario::SPRACHEN, {
      {schritt::GEGENSTAENDE, [&] {
        v_->segmentwahl->waehlen("gegenstaende");
        a_.segmente.push_back(v_->segmentwahl->gewaehlt());
        // Items with a delta of 0 neither carried nor braked and get no row in the leaderboard.
        a_.bestenzeilen = std::ranges::count_if(v_->daten->bilanz, [](const BilanzEintrag& e) { return e.delta != 0; });
        nach_oben();
        a_.sichtbar_gegenstaende = sichtbare_label();
        foto("statistik-gegenstaende");
       }},
      {schritt::ZEITRAUM, [&] {
        v_->segmentwahl->waehlen("zahlen");
        // This only starts the reading. The next step waits until data for "7" has arrived, so
        // nothing about the period may be recorded here.
        v_->zeitraum_setzen("7");
       }},
      {schritt::ZEITRAUM_FOTO, [&] {
        // An empty optional means that the view had no data, which differs from a period with 0
        // runs.
        a_.runs_7 = v_->daten ? std::optional<std::size_t>(v_->daten->runs.size()) : std::nullopt;
        // Filters the archive directly, past the view, to give an independent number for the same
        // period.
        a_.runs_7_im_archiv = zeitraum_filtern(*history_archive::archivstand(), "7").size();
        a_.koepfe.push_back(rufen({v_->kopf->beischrift_label(), "cget", "-text"}));
        nach_oben();
        ruhe();
        a_.sichtbar_zeitraum = sichtbare_label();
        foto("statistik-zeitraum");
       }, geladen_fuer("7"), "die Daten der letzten 7 Tage sind gelesen"},
      {schritt::ALLE, [&] { v_->zeitraum_setzen("alle"); }},
      {schritt::DIAGRAMMFELD, [&] { v_->diagrammfeld_gewechselt("max_lp"); }, geladen_fuer("alle"),
       "die Daten aller Durchgaenge sind gelesen"},
      {schritt::GEGENPROBE, [&] {
        const std::string titel = rufen({v_->kopf->titel_label(), "cget", "-text"});
        // A title of 200 wide letters cannot fit, so the search for clipped texts must report it.
        // If it did not, an empty result elsewhere would prove nothing.
        v_->kopf->setzen(std::string(200, 'W'));
        ruhe();
        a_.gegenprobe = app_theme::abgeschnittene_texte(".");
        // The real title has to return before the next step, which records it in the German
        // snapshot.
        v_->kopf->setzen(titel);
       }},
      {schritt::DEUTSCH_FOTO, [&] {
        v_->segmentwahl->waehlen("zahlen");
        // The selection field and the chart are set one after the other, taking back the "max_lp"
        // of the earlier step, so that both language snapshots show the same field.
        da(v_->auswahl_feld, "auswahl_feld").schluessel_setzen("tag");
        v_->diagrammfeld_gewechselt("tag");
        nach_oben();
        ruhe();
        a_.bilder_["de"] = zustandsbild();
        foto("statistik_de");
       }},
      {schritt::ENGLISCH, [&] {
        // The language stays English through the next two steps; the first step of the closing
        // scenario sets German again.
        sprache::sprache_setzen("en");
        nach_oben();
        ruhe();
        a_.bilder_["en"] = zustandsbild();
        foto("statistik_en");
       }},
      {schritt::ENGLISCH_DURCHGAENGE, [&] {
        v_->segmentwahl->waehlen("durchgaenge");
        ruhe();
        klick(0);
        ruhe();
        a_.en_karte_titel = rufen({v_->einzel_titel, "cget", "-text"});
        a_.en_fussnote = rufen({da(v_->einzel_fussnote, "einzel_fussnote").pfad(), "cget", "-text"});
        for (const auto& w : {da(v_->reihe_turm, "reihe_turm").pfad(), da(v_->reihe_begegnungen, "reihe_begegnungen").pfad()})
          for (auto& s : texte_unter(w)) a_.en_kacheltexte.push_back(s);
        // Records in which language the run's texts were resolved after the click, to show that
        // German ones were not kept.
        if (v_->daten && !v_->daten->runs.empty() && v_->daten->runs[0].aufgeloest)
          a_.en_sprache = v_->daten->runs[0].aufgeloest->sprache;
        // Takes the text of the button that is on show: the win button if it is packed, otherwise
        // the other one.
        a_.en_knopf = gepackt(da(v_->eigen_knopf_sieg, "eigen_knopf_sieg").pfad()) ? da(v_->eigen_knopf_sieg, "eigen_knopf_sieg").text() : da(v_->eigen_knopf_flau, "eigen_knopf_flau").text();
        a_.en_beschnitten_runs = app_theme::verdeckte_texte(".");
        zur_karte();
        foto("statistik_en_durchgaenge");
       }},
      {schritt::ENGLISCH_GEGENSTAENDE, [&] {
        v_->segmentwahl->waehlen("gegenstaende");
        nach_oben();
        a_.en_beschnitten_items = app_theme::verdeckte_texte(".");
        const auto items = itemliste::laden_oder_leer();
        for (const auto* liste : {&v_->liste_getragen, &v_->liste_gebremst}) {
          if (!*liste) continue;
          for (const auto& k : tk::als_liste(rufen({"winfo", "children", (*liste)->pfad()}))) {
            // Children without a -text option, such as plain frames, yield nothing and are
            // skipped, as are blank labels.
            auto text = tk::versuchen({k, "cget", "-text"});
            if (!text || helfer::getrimmt(*text).empty()) continue;
            const auto info = tk::als_liste(rufen({"grid", "info", k}));
            // grid info is a flat list of option and value in turn, for example "-column 1 -row
            // 0", hence the step of two. Comparing whole words keeps "-rowspan" from passing as
            // "-row".
            for (std::size_t i = 0; i + 1 < info.size(); i += 2) {
              if (info[i] == "-row" && info[i + 1] == "0") a_.en_koepfe.push_back(*text);
              // Column 1 holds the item names, but its row 0 is a heading and is kept out. A name
              // cut to fit is recorded in full, so it can be looked up later.
              if (info[i] == "-column" && info[i + 1] == "1" && rufen({"grid", "info", k}).find("-row 0") == std::string::npos)
                a_.en_namen.push_back(voller_name(k, *text, items));
            }
          }
        }
        foto("statistik_en_gegenstaende");
       }}
  }, [this] { return ohne_durchgang(); }};
}

fensterlauf::Szenario Ansichtslauf::zustaende() {
  // This scenario names no obstacle and so runs without data as well, which is why the steps reach
  // tables only through tests for presence.
  return {szenario::ZUSTAENDE, {
      {schritt::DEUTSCH_ZURUECK, [&] {
        sprache::sprache_setzen("de");
        v_->segmentwahl->waehlen("zahlen");
        ruhe();
        a_.zurueck_titel = rufen({v_->kopf->titel_label(), "cget", "-text"});
        for (const auto& k : SEGMENT_SCHLUESSEL) a_.zurueck_segmente.push_back(v_->segmentwahl->knopf_text(std::string(k)));
        a_.zurueck_zeitraum = v_->zeitraum_auswahl->angezeigt();
       }},
      {schritt::SCHMAL, [&] {
        // Only asks for the new size; measuring waits in the next step until the window is 980
        // wide and no re-wrap is pending.
        rufen({"wm", "geometry", ".", "980x640"});
       }},
      // The view re-wraps its flowing texts a moment after the last resize.
      {schritt::SCHMAL_MESSEN, [&] {
        ruhe();
        // A table wider than its card is cut by the card: its grid must fit its frame.
        auto tabelle_messen = [&](const std::optional<app_theme::Tabelle>& tabelle) {
          if (!tabelle) return;
          const auto kinder = tk::als_liste(rufen({"winfo", "children", tabelle->pfad()}));
          if (kinder.empty()) return;
          // Compares the width the grid asks for with the width its frame got: 1010 wanted against
          // 940 given is recorded as one clipped entry.
          const int braucht = tk::rufen_als<int>({"winfo", "reqwidth", kinder.front()});
          const int hat = tk::rufen_als<int>({"winfo", "width", tabelle->pfad()});
          if (braucht > hat) a_.schmal_beschnitten.push_back({tabelle->pfad(), "Tabelle", braucht, hat});
        };
        v_->segmentwahl->waehlen("durchgaenge");
        ruhe();
        // This assignment replaces the whole list, so the table measurements must come after it;
        // everything later is appended.
        a_.schmal_beschnitten = app_theme::verdeckte_texte(".");
        const auto richtig_in_tabelle = [&](const app_theme::Textstelle& t) {
          // Both tables are tried and an absent one is passed over; a cell shortened for lack of
          // room is no finding.
          return std::ranges::any_of(std::array{&v_->gruppentabelle, &v_->durchgangstabelle},
                                     [&](const auto* tab) { return *tab && richtig_gekuerzt(**tab, t); });
        };
        std::erase_if(a_.schmal_beschnitten, richtig_in_tabelle);
        tabelle_messen(v_->durchgangstabelle);
        v_->segmentwahl->waehlen("zahlen");
        nach_oben();
        ruhe();
        for (auto& t : app_theme::verdeckte_texte("."))
          if (!richtig_in_tabelle(t)) a_.schmal_beschnitten.push_back(t);
        tabelle_messen(v_->gruppentabelle);
        foto("statistik-schmal");
       }, breite(980), "das Fenster ist 980 px breit, die Texte sind neu umbrochen"},
      {.name = schritt::BREIT, .tun = [&] { rufen({"wm", "geometry", ".", "1180x760"}); }, .immer = true},
      {schritt::SICHERN, [&] {
        // Marks where the messages of this save begin, so that earlier ones are not counted as its
        // result.
        a_.meldungen_vor_sichern = meldungen_.size();
        a_.spielstand_da = !savefile::find_save_files().empty();
        v_->verlauf_sichern();
       }, breite(1180), "das Fenster ist wieder 1180 px breit, die Texte sind neu umbrochen"},
      {schritt::LEER, [&] {
        // The empty data may be put in only after saving and reloading have ended, which the step
        // waits for; a late reload would otherwise replace it.
        auto leer = std::make_shared<Auswertungsdaten>();
        leer->zeitraum = "alle";
        v_->daten = leer;
        v_->zeichnen();
        nach_oben();
        foto("statistik-leer");
       }, [&] { return !v_->sichern_laeuft && !v_->laedt; }, "das Sichern und das Neuladen danach sind vorbei"},
      {schritt::FEHLER, [&] {
        // No file is touched: the error is built by hand and handed to the view as a failed read
        // would be.
        v_->fehler = std::make_exception_ptr(fs::filesystem_error(
            "Datei nicht gefunden", fs::path(FEHLERDATEI), std::make_error_code(std::errc::no_such_file_or_directory)));
        v_->fehlerzustand_zeigen(klartext(v_->fehler));
        a_.fehler_de = v_->fehlergrund;
        foto("statistik-fehler");
       }},
      {schritt::FEHLER_ENGLISCH, [&] {
        // The language changes while the error is on show, so the reason must be worded anew each
        // time. German is recorded before and after to show that it returns unchanged.
        sprache::sprache_setzen("en");
        ruhe();
        a_.fehler_en = v_->fehlergrund;
        a_.fehler_kopf_en = rufen({v_->kopf->beischrift_label(), "cget", "-text"});
        sprache::sprache_setzen("de");
        ruhe();
        a_.fehler_de2 = v_->fehlergrund;
       }},
      {schritt::LADEN, [&] {
        // Shows the loading state without starting a read, so nothing arrives to replace it before
        // the picture is taken.
        v_->ladezustand_zeigen();
        foto("statistik-laden");
       }},
      {.name = schritt::SCHLUSS, .tun = [&] { v_->deaktivieren(); }, .immer = true}
  }};
}

}  // namespace qv::view_statistik::selbsttest_teile
