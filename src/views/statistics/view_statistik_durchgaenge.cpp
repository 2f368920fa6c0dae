// The runs segment: the run table, the details card with its tiles and
// footnote, and the own-build area at the card's foot.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "evaluation/eigene_builds.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pfade.hpp"
#include "foundation/raum.hpp"
#include "tk/tk.hpp"
#include "views/statistics/view_statistik.hpp"

namespace qv::view_statistik {
namespace {

using app_theme::farbe;
using json_io::feld;
using sprache::t;
using tk::rufen;
using tk::Wort;

// Creates a bare frame in the given background and returns its path. The frame is not packed: the
// caller places it, which is how the own-build panel can exist while it stays hidden.
std::string grund_rahmen(const std::string& eltern, const std::string& grund) {
  const std::string p = app_theme::neuer_pfad(eltern);
  rufen({"frame", p, "-background", grund, "-borderwidth", 0, "-highlightthickness", 0});
  return p;
}

std::string verbunden(const std::vector<std::string>& teile, std::string_view zwischen) {
  return fmt::format("{}", fmt::join(teile, zwischen));
}

}  // namespace

// Fills the table from daten, which must be set, and returns the segment's frame unpacked. The
// details card comes last because building it also selects a run and draws it.
std::string Ansicht::segment_durchgaenge() {
  const std::string s = grund_rahmen(inhalt, farbe("holz_tief"));
  app_theme::Karte karte(s, t("statistik.karte_durchgaenge"));
  rufen({"pack", karte.pfad(), "-side", "top", "-fill", "x"});

  // Build 90 and result 100 wide at least (not 100 and 110), so that the table fits
  // the card of the narrowest window with every title's width.
  std::vector<app_theme::Spalte> spalten{
      spalte("statistik.sp_datum", "text", 1, 52),      spalte("statistik.sp_build", "text", 2, 90),
      spalte("statistik.sp_ende", "zahl", 1, 44),       spalte("statistik.sp_ergebnis", "text", 2, 100),
      spalte("statistik.sp_trophaeen", "zahl", 2, 90), spalte("statistik.sp_leben", "zahl", 1, 48),
      spalte("statistik.sp_stufe", "zahl", 1, 48),      spalte("statistik.sp_max_lp", "zahl", 2, 70)};
  using app_theme::Zelle;
  // Row i stands for daten->runs[i]. The click handler uses the row number as an index into that
  // vector, so no run may be skipped or moved here.
  std::vector<app_theme::Tabellenzeile> zeilen;
  zeilen.reserve(daten->runs.size());
  Kurzdaten kurzdatum;
  // Runs share their figures, results and groups: each cell text is made once per drawing.
  std::unordered_map<std::uint64_t, Zelle> zahlzellen;
  // Indexed by group like daten->gruppen; an entry stays empty until the first run of that group
  // needs it.
  std::vector<std::optional<Zelle>> gruppenzellen(daten->gruppen.size());
  std::optional<Zelle> ergebniszellen[3];
  for (std::size_t i = 0; i < daten->runs.size(); ++i) {
    const auto& lauf = *daten->runs[i].archiv;
    // Whole figures beyond any whole number of days or points are shown as missing,
    // as in the highlights and the chart.
    const auto ganz_oder_nichts = [&](std::optional<double> wert) {
      // The cache is keyed by the bits of the double, not by its value, so that even a NaN, which
      // equals nothing, would be found again. Equal figures share one cell across columns: a 12 as
      // day and a 12 as level are made once.
      if (!wert) return Zelle::leer();
      auto it = zahlzellen.find(std::bit_cast<std::uint64_t>(*wert));
      if (it == zahlzellen.end()) it = zahlzellen.emplace(std::bit_cast<std::uint64_t>(*wert), Zelle::zahl(*wert)).first;
      return it->second;
    };
    // The run table names every tower by the group it is filed under ("–" for a group without a name).
    const std::size_t g = daten->gruppe_je_run[i];
    if (!gruppenzellen[g])
      gruppenzellen[g] = Zelle::text_zelle(daten->gruppen[g].name.empty() ? std::string(app_theme::LEERWERT)
                                                                          : gruppenname(daten->gruppen[g]));
    // Slot 0 is for wins, 1 for losses, 2 for whatever is neither. The win test comes first and
    // decides if both should hold.
    auto& ergebniszelle = ergebniszellen[lauf.sieg_nachsichtig() ? 0 : lauf.niederlage_nachsichtig() ? 1 : 2];
    if (!ergebniszelle) {
      // The first run of each slot supplies the text and colour for all later ones in it. The
      // number beside them is 1 for a win and 0 for the other two slots.
      ergebniszelle = Zelle::nach_zahl(app_theme::ergebnis_text(lauf.ausgang()), app_theme::ergebnis_farbe(lauf.ausgang()),
                                       lauf.sieg_nachsichtig() ? 1 : 0);
    }
    // The cells must follow the order of spalten: date, build, end and result here, then the four
    // figures of the loop below, eight in all. The date cell carries the archive's own date text
    // beside the short form it shows.
    app_theme::Tabellenzeile z{
        Zelle::nach_text(kurzdatum(lauf.zeitpunkt), "tinte_zweit", lauf.datum_text()),
        *gruppenzellen[g],
        ganz_oder_nichts(lauf.ganzer_tag()), *ergebniszelle};
    // Trophies, lives, level and highest life points, in the order of the last four columns. A new
    // column needs its entry in spalten and its cell at the same position.
    for (const auto wert : {lauf.trophaeen, lauf.leben, lauf.stufe, lauf.max_lp})
      z.push_back(ganz_oder_nichts(history_archive::ganze_zahl(wert)));
    zeilen.push_back(std::move(z));
  }
  app_theme::Tabellenoptionen o;
  // The row number goes on unchanged as the run's index, see zeilen above.
  o.auf_zeile = [this](std::size_t nr) { durchgang_angeklickt(nr); };
  o.fussnote = fussnote_beruht(daten->runs.size());
  o.leer_text = t("statistik.durchgaenge_leer");
  durchgangstabelle.emplace(karte.inhalt(), std::move(spalten), std::move(zeilen), std::move(o));
  rufen({"pack", durchgangstabelle->pfad(), "-side", "top", "-fill", "x"});
  Fliesstext erklaerung = fliesstext(karte.inhalt(), t("statistik.durchgaenge_erklaerung"), 40);
  rufen({"pack", erklaerung.pfad(), "-side", "top", "-fill", "x", "-pady", Wort::liste({4, 0})});

  einzelheiten_bauen(s);
  return s;
}

// Creates the card's empty widgets from top to bottom and then fills them through
// einzelheiten_zeigen. That method uses the tile rows, the footnote and the own-build buttons
// without checking them, so all of them must exist before the call at the end.
void Ansicht::einzelheiten_bauen(const std::string& eltern) {
  einzelkarte.emplace(eltern, t("statistik.karte_entstand"), t("statistik.alle_kennwerte"),
                      [this] { flyout_oeffnen(); });
  rufen({"pack", einzelkarte->pfad(), "-side", "top", "-fill", "x", "-pady", Wort::liste({20, 0})});
  // The title label gives up the spare width of the head line, so that the run's own title, packed
  // next with expand, can take it.
  rufen({"pack", "configure", einzelkarte->titel_label(), "-expand", 0, "-fill", "none"});
  einzel_titel = app_theme::beschriftung(einzelkarte->kopfzeile(), "", "text", "tinte_zweit", {"-anchor", "w"});
  rufen({"pack", einzel_titel, "-side", "left", "-padx", Wort::liste({20, 0}), "-fill", "x", "-expand", 1});
  const std::string innen = einzelkarte->inhalt();
  auto ueberschrift = [&](const char* schluessel, int oben) {
    const std::string l = app_theme::beschriftung(innen, app_theme::versalien(t(schluessel)), "kachelbeschriftung",
                                                  "tinte_matt", {"-anchor", "w"});
    rufen({"pack", l, "-side", "top", "-fill", "x", "-pady", Wort::liste({oben, 4})});
  };
  Bildgeber bilder = [this](const std::string& n, int g, const std::string& h) { return sprite(n, g, h); };
  ueberschrift("statistik.kopf_turm", 0);
  reihe_turm.emplace(innen, bilder);
  rufen({"pack", reihe_turm->pfad(), "-side", "top", "-fill", "x"});
  ueberschrift("statistik.kopf_begegnungen", 20);
  reihe_begegnungen.emplace(innen, bilder);
  rufen({"pack", reihe_begegnungen->pfad(), "-side", "top", "-fill", "x"});
  // Starts empty; einzelheiten_zeigen sets the text for each run.
  einzel_fussnote = fliesstext(innen, "", 40);
  rufen({"pack", einzel_fussnote->pfad(), "-side", "top", "-fill", "x", "-pady", Wort::liste({8, 0})});
  eigen_bereich_bauen(innen);

  // The selection is found again by the run's id, since a reload or another period can move the
  // run to another index. Without a remembered id the loop does not run at all.
  std::optional<std::size_t> wahl;
  for (std::size_t i = 0; i < daten->runs.size() && gewaehlter_durchgang; ++i) {
    if (daten->runs[i].archiv->hat_id() && daten->runs[i].archiv->id == *gewaehlter_durchgang) {
      wahl = i;
      break;
    }
  }
  // With no match the first run is taken, which is the newest one, as runs are ordered newest
  // first. An empty period leaves wahl unset and the card shows its empty state.
  if (!wahl && !daten->runs.empty()) wahl = 0;
  einzelheiten_zeigen(wahl);
}

// Makes nr the selected run and redraws the card for it; no number, or one past the end, clears
// the card. Does nothing before the card or the data exist. Both selection fields are set before
// eigen_bereich_auffrischen, which reads gewaehlter_run.
void Ansicht::einzelheiten_zeigen(std::optional<std::size_t> nr) {
  if (!einzelkarte || !daten) return;
  if (nr && *nr >= daten->runs.size()) nr.reset();
  gewaehlter_run = nr;
  // Cleared first, so that a run without an id does not leave the id of the run selected before
  // it.
  gewaehlter_durchgang.reset();
  const auto& knopf = einzelkarte->nebenaktion_knopf();
  // Nothing is selected: every part is emptied and the button for all figures is taken out, as it
  // would have no run to open.
  if (!nr) {
    rufen({einzel_titel, "configure", "-text", t("statistik.kein_durchgang")});
    if (knopf) rufen({"pack", "forget", knopf->pfad()});
    reihe_turm->setzen({}, "");
    reihe_begegnungen->setzen({}, "");
    rufen({einzel_fussnote->pfad(), "configure", "-text", ""});
    eigen_bereich_auffrischen();
    return;
  }
  Statistiklauf& lauf = daten->runs[*nr];
  const history_archive::Archivlauf& run = *lauf.archiv;
  if (run.hat_id()) gewaehlter_durchgang = run.id;
  // The button was taken out if the card was empty before. It is packed before the title label
  // because pack hands out space in packing order: behind the expanding title it could be left
  // with none.
  if (knopf && !sichtbar(knopf->pfad()))
    rufen({"pack", knopf->pfad(), "-side", "right", "-before", einzelkarte->titel_label()});
  const auto d = aufgeloest_holen(lauf);
  rufen({einzel_titel, "configure", "-text",
         t("statistik.einzel_titel", {{"datum", app_theme::datum(run.zeitpunkt, false, true)},
                                      {"ergebnis", app_theme::ergebnis_text(run.ausgang())},
                                      {"tag", app_theme::zahl(run.ganzer_tag())},
                                      {"trophaeen", app_theme::zahl(run.trophaeen)}})});
  std::vector<Kachel> turm, begegnungen;
  for (const auto& p : d->plaetze) turm.push_back(kachel_platz(p));
  for (const auto& z : d->begegnungen) begegnungen.push_back(kachel_begegnung(z));
  reihe_turm->setzen(turm, t("statistik.kein_turm"));
  reihe_begegnungen->setzen(begegnungen, t("statistik.keine_begegnungen"));
  rufen({einzel_fussnote->pfad(), "configure", "-text", einzel_fussnotentext(*d)});
  eigen_bereich_auffrischen();
}

// Builds the tile of one tower slot. Its foot has three forms: no enchantment gives a dim note,
// one that could not be resolved gives its raw identifier in the warning colour, and a resolved
// one gives its name with its sprite.
Kachel Ansicht::kachel_platz(const Platzdeutung& p) const {
  Kachel k;
  k.kopf = t("statistik.platz", {{"nummer", p.platz}});
  k.sprite = p.item_slug;
  k.name = item_name(p.item_slug, p.item_name, daten ? daten->identitaet.get() : nullptr);
  // An object the item list does not know comes from the save file with its raw
  // identifier as name and no slug, or with a slug and no name: either is no name, is
  // shown as the identifier it is, and breaks without a hyphen. Only a slot without
  // either is empty.
  k.gedeutet = !p.item_name.empty() && !p.item_slug.empty();
  // The name falls back in two steps: first to the slug, then to the text for an empty slot. The
  // sprite and gedeutet are already set and do not change with it.
  if (k.name.empty()) k.name = p.item_slug;
  if (k.name.empty()) k.name = t("statistik.platz_leer");
  // The caption stays blank when the damage is missing, not a number or exactly 0.
  if (p.schaden.is_number() && p.schaden.get<double>() != 0)
    k.beischrift = t("statistik.schaden", {{"wert", app_theme::zahl(p.schaden)}});
  if (!p.verbesserung)
    k.unten = Kachelfuss{t("statistik.keine_verbesserung"), "", "tinte_matt"};
  else if (!p.verbesserung->gedeutet)
    k.unten = Kachelfuss{p.verbesserung->kennung, "", "kerze", false};
  else
    k.unten = Kachelfuss{p.verbesserung->name, p.verbesserung->sprite, "tinte_zweit"};
  return k;
}

// Builds the tile of one encounter. The order of the tests matters: a line where nothing was
// chosen is handled first, then one with an unresolved identifier, and only a resolved line fills
// sprite, language mark and text.
Kachel Ansicht::kachel_begegnung(const Deutungszeile& z) const {
  Kachel k;
  if (!z.gewaehlt) {
    k.kopf = t("statistik.bereich.begegnung");
    k.name = t("statistik.nicht_gewaehlt");
    k.gedeutet = false;
    k.beischrift = t("statistik.im_spielstand_none");
    return k;
  }
  if (!z.gedeutet) {
    k.kopf = t("statistik.bereich.begegnung");
    k.name = z.kennung;
    k.gedeutet = false;
    k.beischrift = t("statistik.nicht_im_kompendium");
    k.beischrift_farbe = "kerze";
    return k;
  }
  // The heading names the origin if there is one, otherwise the title of the area.
  k.kopf = !z.herkunft.empty() ? z.herkunft : z.bereich_titel;
  k.sprite = z.sprite;
  k.name = z.name;
  k.beischrift = z.sprachmarke;
  // Cut to the length a tile has room for; the footnote searches volltext instead.
  k.text = kurzer_text(z.text, Kachelreihe::TEXT_ZEICHEN);
  return k;
}

// Collects the sentences that apply to this run and joins them with spaces. The first one is
// always there; counts of one have their own catalog texts, because the wording differs between
// singular and plural.
std::string Ansicht::einzel_fussnotentext(const Durchgangsdeutung& d) const {
  std::vector<std::string> saetze{t("statistik.fuss_enc")};
  std::vector<std::string> ohne;
  for (const auto& p : d.plaetze)
    if (!p.verbesserung) ohne.push_back(std::to_string(p.platz));
  // If every slot lacks an enchantment, one general sentence replaces the list. If only slots 2
  // and 5 lack one, the list reads "2, 5". A run without slots gets neither sentence, hence the
  // test for empty.
  if (!d.plaetze.empty() && ohne.size() == d.plaetze.size())
    saetze.push_back(t("statistik.fuss_keine_verbesserung"));
  else if (!ohne.empty())
    saetze.push_back(t(ohne.size() == 1 ? "statistik.fuss_ohne_verbesserung_eins" : "statistik.fuss_ohne_verbesserung",
                       {{"liste", verbunden(ohne, ", ")}}));
  if (d.ausgelassen == 1)
    saetze.push_back(t("statistik.fuss_ausgelassen_eins"));
  else if (d.ausgelassen > 1)
    saetze.push_back(t("statistik.fuss_ausgelassen", {{"anzahl", d.ausgelassen}}));
  if (!d.ungedeutet.empty()) saetze.push_back(t("statistik.fuss_ungedeutet", {{"liste", verbunden(d.ungedeutet, ", ")}}));
  if (d.fremdsprachig == 1)
    saetze.push_back(t("statistik.fuss_nur_englisch_eins", {{"marke", d.sprachmarke}}));
  else if (d.fremdsprachig > 1)
    saetze.push_back(t("statistik.fuss_nur_englisch", {{"anzahl", d.fremdsprachig}, {"marke", d.sprachmarke}}));
  // One encounter with an opening brace in its full text is enough for the note on placeholders.
  // The tile's text will not do for the search, as it is shortened and may end before the brace.
  if (std::ranges::any_of(d.begegnungen, [](const Deutungszeile& z) { return z.volltext.find('{') != std::string::npos; }))
    saetze.push_back(t("statistik.fuss_platzhalter"));
  // A problem with the compendium concerns the whole load, so its sentence follows the footnote of
  // every run.
  if (daten && daten->kompendium.fehler) saetze.push_back(*daten->kompendium.fehler);
  return verbunden(saetze, " ");
}

// With a details card the click selects the run there; without one it opens the run's flyout
// directly.
void Ansicht::durchgang_angeklickt(std::size_t nr) {
  if (einzelkarte)
    einzelheiten_zeigen(nr);
  else
    flyout_oeffnen(nr);
}

// Without a number, as from the card's button, the selected run is opened. If the host supplied no
// durchgang_zeigen, the main figures appear as a message instead.
void Ansicht::flyout_oeffnen(std::optional<std::size_t> nr) {
  if (!nr) nr = gewaehlter_run;
  if (!nr || !daten || *nr >= daten->runs.size()) return;
  const history_archive::Archivlauf& run = *daten->runs[*nr].archiv;
  if (app.durchgang_zeigen) {
    app.durchgang_zeigen(run);
    return;
  }
  melde(t("statistik.flyout_meldung", {{"datum", app_theme::datum(run.zeitpunkt, false, true)},
                                        {"ergebnis", app_theme::ergebnis_text(run.ausgang())},
                                        {"tag", app_theme::zahl(run.ganzer_tag())},
                                        {"trophaeen", app_theme::zahl(run.trophaeen)}}),
        "info");
}

// ---------------------------------------------------------------- own builds from runs

void Ansicht::eigen_bereich_bauen(const std::string& eltern) {
  app_theme::Trenner trenner(eltern);
  rufen({"pack", trenner.pfad(), "-side", "top", "-fill", "x", "-pady", Wort::liste({20, 8})});
  eigen_woraus = app_theme::beschriftung(eltern, "", "erklaertext", "tinte_matt",
                                         {"-anchor", "w", "-justify", "left"});
  rufen({"pack", eigen_woraus, "-side", "top", "-fill", "x", "-pady", Wort::liste({0, 4})});
  // The frames take over the parent's colour, so the area blends into whatever card it is built
  // in.
  const std::string grund = rufen({eltern, "cget", "-background"});
  eigen_leiste = grund_rahmen(eltern, grund);
  rufen({"pack", eigen_leiste, "-side", "top", "-fill", "x"});
  // Two buttons with the same label and action, one emphasised for a won run and one plain for the
  // others. None of the three is packed here: eigen_bereich_auffrischen decides which ones show.
  eigen_knopf_sieg.emplace(eigen_leiste, t("eigen.knopf_speichern"), [this] { eigen_aus_durchgang(); }, true);
  eigen_knopf_flau.emplace(eigen_leiste, t("eigen.knopf_speichern"), [this] { eigen_aus_durchgang(); });
  eigen_knopf_gruppe.emplace(eigen_leiste, "", [this] { eigen_aus_gruppe(); });

  // The panel is built once with the card but left unpacked; eigen_panel_zeigen brings it in and
  // eigen_panel_schliessen takes it out.
  eigen_panel = grund_rahmen(eltern, grund);
  eigen_titel = app_theme::beschriftung(eigen_panel, "", "text", "tinte", {"-anchor", "w"});
  rufen({"pack", eigen_titel, "-side", "top", "-fill", "x"});
  eigen_hinweis = fliesstext(eigen_panel, "", 40);
  rufen({"pack", eigen_hinweis->pfad(), "-side", "top", "-fill", "x", "-pady", Wort::liste({2, 8})});
  const std::string zeile = grund_rahmen(eigen_panel, grund);
  rufen({"pack", zeile, "-side", "top", "-fill", "x"});
  const std::string feld_rahmen = app_theme::neuer_pfad(zeile);
  rufen({"frame", feld_rahmen, "-background", farbe("holz_erhoben"), "-width", 280, "-height", 36, "-borderwidth", 0,
         "-highlightthickness", 0});
  // Without this the frame would shrink or grow to fit the entry inside it, and the fixed 280 by
  // 36 would be lost.
  rufen({"pack", "propagate", feld_rahmen, 0});
  rufen({"pack", feld_rahmen, "-side", "left", "-padx", Wort::liste({0, 8})});
  eigen_name = app_theme::neuer_pfad(feld_rahmen);
  rufen({"entry", eigen_name, "-font", app_theme::schrift("text").name, "-background", farbe("holz_erhoben"),
         "-foreground", farbe("tinte"), "-insertbackground", farbe("tinte"), "-borderwidth", 7, "-relief", "flat",
         "-highlightthickness", 1, "-highlightbackground", farbe("achse"), "-highlightcolor", farbe("kerze"),
         "-selectbackground", farbe("achse")});
  rufen({"pack", eigen_name, "-fill", "both", "-expand", 1});
  app_theme::fokusring(eigen_name);
  // Return does the same as the save button, so a locked button alone would not stop a second
  // save; the flag in eigen_speichern does.
  tk::widget_binden(eigen_name, "<Return>", [this] { eigen_speichern(); });
  eigen_speichern_knopf.emplace(zeile, t("eigen.speichern"), [this] { eigen_speichern(); }, true);
  rufen({"pack", eigen_speichern_knopf->pfad(), "-side", "left"});
  app_theme::Textknopf abbrechen(zeile, t("eigen.abbrechen"), [this] { eigen_panel_schliessen(); });
  rufen({"pack", abbrechen.pfad(), "-side", "left", "-padx", Wort::liste({8, 0})});
}

// Brings the area in line with gewaehlter_run: closes the panel, gathers the group's wins and
// packs the matching buttons. It returns early before the area is built or data is there.
void Ansicht::eigen_bereich_auffrischen() {
  if (eigen_leiste.empty() || !daten) return;
  eigen_knopf_sieg->beschriften(t("eigen.knopf_speichern"));
  eigen_knopf_sieg->breite_setzen(text_breite(t("eigen.knopf_speichern"), "knopf") + 40);
  eigen_knopf_flau->beschriften(t("eigen.knopf_speichern"));
  eigen_speichern_knopf->beschriften(t("eigen.speichern"));
  // An open proposal belongs to the run selected before, so it is dropped together with the panel.
  eigen_panel_schliessen();
  eigen_siege.clear();
  eigen_gruppe.reset();
  // All buttons are taken out first and packed afresh below, which keeps the run's button to the
  // left of the group's.
  for (const auto& k : {eigen_knopf_sieg->pfad(), eigen_knopf_flau->pfad(), eigen_knopf_gruppe->pfad()})
    if (sichtbar(k)) rufen({"pack", "forget", k});
  // Undoes the colour that eigen_gespeichert leaves on this line after a save.
  rufen({eigen_woraus, "configure", "-foreground", farbe("tinte_matt")});
  if (!gewaehlter_run) {
    rufen({eigen_woraus, "configure", "-text", ""});
    return;
  }
  // From here on eigen_gruppe holds the stored group name, or nothing if the run has no group or
  // the identity data is missing.
  if (daten->identitaet) eigen_gruppe = daten->identitaet->gruppe_von(*daten->runs[*gewaehlter_run].archiv);
  // Collects the wins of that group among the loaded runs, so the chosen period limits them. The
  // selected run is among them if it was won and filed under that name. The shared pointers keep
  // the runs alive for eigen_aus_gruppe.
  if (eigen_gruppe)
    for (std::size_t i = 0; i < daten->runs.size(); ++i)
      if (daten->gruppen[daten->gruppe_je_run[i]].name == *eigen_gruppe &&
          daten->runs[i].archiv->sieg_nachsichtig())
        eigen_siege.push_back(daten->runs[i].archiv);
  if (daten->runs[*gewaehlter_run].archiv->sieg_nachsichtig())
    rufen({"pack", eigen_knopf_sieg->pfad(), "-side", "left"});
  else
    rufen({"pack", eigen_knopf_flau->pfad(), "-side", "left"});
  const auto siege = eigen_siege.size();
  // The group's button appears only with enough wins to derive a core from. This limit is separate
  // from the wording below, which changes at one and at two wins.
  if (siege >= static_cast<std::size_t>(eigene_builds::KERN_MIN_DURCHGAENGE)) {
    eigen_knopf_gruppe->beschriften(t("eigen.gruppe_knopf", {{"anzahl", siege}}));
    rufen({"pack", eigen_knopf_gruppe->pfad(), "-side", "left", "-padx", Wort::liste({20, 0})});
  }
  std::string woraus;
  if (eigen_gruppe) {
    const std::string gruppe = eigen_gruppe_anzeigen();
    if (siege >= 2)
      woraus = t("eigen.gruppe_zeile", {{"gruppe", gruppe}, {"anzahl", siege}});
    else if (siege == 1)
      woraus = t("eigen.nur_ein_sieg", {{"gruppe", gruppe}});
    else
      woraus = t("eigen.gruppe_ohne_sieg", {{"gruppe", gruppe}});
  }
  rufen({eigen_woraus, "configure", "-text", woraus});
}

// Turns the selected run into a proposal and opens the panel with it. Nothing is stored until
// eigen_speichern; a failure ends in a message and leaves the panel as it was.
void Ansicht::eigen_aus_durchgang() {
  if (!gewaehlter_run || !daten || !daten->identitaet) return;
  const history_archive::Archivlauf& run = *daten->runs[*gewaehlter_run].archiv;
  Json vorschlag;
  try {
    vorschlag = eigene_builds::aus_durchgang(run, std::nullopt, *daten->identitaet);
  } catch (const std::exception& e) {
    melde(t("eigen.anlegen_fehler", {{"grund", std::string(e.what())}}), "fehler");
    return;
  }
  const std::string hinweis =
      t("eigen.durchgang_zeile", {{"ergebnis", app_theme::ergebnis_text(run.ausgang())},
                                  {"tag", app_theme::zahl(run.ganzer_tag())},
                                  {"datum", app_theme::datum(run.zeitpunkt)}}) +
      " " + t("eigen.kern_unbelegt");
  eigen_panel_zeigen(std::move(vorschlag), t("eigen.titel_einer"), hinweis);
}

// Looks the stored name up among the loaded groups to show it as the tables do. If it is not
// found, the stored name itself is returned, and without a group a dash.
std::string Ansicht::eigen_gruppe_anzeigen() const {
  if (!eigen_gruppe) return "\u2014";
  if (daten)
    for (const auto& g : daten->gruppen)
      if (g.name == *eigen_gruppe) return gruppenname(g);
  return *eigen_gruppe;
}

// Derives one proposal from all wins in eigen_siege. It checks the number of wins itself and does
// not rely on the button having been hidden.
void Ansicht::eigen_aus_gruppe() {
  const std::string gruppe = eigen_gruppe_anzeigen();
  if (eigen_siege.size() < static_cast<std::size_t>(eigene_builds::KERN_MIN_DURCHGAENGE) || !daten ||
      !daten->identitaet) {
    melde(t("eigen.nur_ein_sieg", {{"gruppe", gruppe}}), "warn");
    return;
  }
  Json vorschlag;
  try {
    // Plain pointers for the length of the call only; eigen_siege owns the runs.
    std::vector<const history_archive::Archivlauf*> siege;
    for (const auto& l : eigen_siege) siege.push_back(l.get());
    vorschlag = eigene_builds::aus_durchgaengen(siege, std::nullopt, *daten->identitaet, true);
  } catch (const std::invalid_argument& e) {
    melde(e.what(), "warn");
    return;
  } catch (const std::exception& e) {
    melde(t("eigen.anlegen_fehler", {{"grund", std::string(e.what())}}), "fehler");
    return;
  }
  const auto satz = eigene_builds::eigener_build(vorschlag);
  // A proposal without a positive threshold of its own is described with the default one. The text
  // shows it as a percentage: 0.5 becomes 50.
  const double schwelle = satz.kern_schwelle > 0 ? satz.kern_schwelle : eigene_builds::KERN_SCHWELLE;
  const std::string hinweis = t("eigen.kern_regel", {{"anteil", helfer::ganz(schwelle * 100)},
                                                     {"kern", satz.kern.size()},
                                                     {"gesamt", satz.items.size()},
                                                     {"sp", std::string(app_theme::SCHMALES_LEERZEICHEN)}});
  eigen_panel_zeigen(std::move(vorschlag),
                     t("eigen.gruppe_titel", {{"anzahl", eigen_siege.size()}, {"gruppe", gruppe}}), hinweis);
}

void Ansicht::eigen_panel_zeigen(Json vorschlag, const std::string& titel, const std::string& hinweis,
                                 bool fuer_eingabe) {
  // Read before the move below, which leaves vorschlag without its content.
  const std::string name = eigene_builds::eigener_build(vorschlag).name;
  eigen_vorschlag = std::move(vorschlag);
  rufen({eigen_titel, "configure", "-text", titel});
  rufen({eigen_hinweis->pfad(), "configure", "-text", hinweis});
  rufen({eigen_name, "delete", 0, "end"});
  rufen({eigen_name, "insert", 0, name});
  // Packed only when hidden, and always straight after the button bar. Opening a second proposal
  // just changes the contents in place.
  if (!sichtbar(eigen_panel))
    rufen({"pack", eigen_panel, "-side", "top", "-fill", "x", "-pady", Wort::liste({8, 0}), "-after", eigen_leiste});
  breiten_anwenden();
  // The panel opens below the runs table, mostly out of view: the page follows it.
  app_theme::in_sicht_bringen(eigen_panel);
  // A redraw that restores the panel stops here, so it does not pull the keyboard away from where
  // the user is.
  if (!fuer_eingabe) return;
  (void)tk::versuchen({"focus", eigen_name});
  (void)tk::versuchen({eigen_name, "selection", "range", 0, "end"});
}

// Hides the panel and drops the proposal; without a proposal eigen_speichern does nothing.
void Ansicht::eigen_panel_schliessen() {
  if (sichtbar(eigen_panel)) rufen({"pack", "forget", eigen_panel});
  eigen_vorschlag.reset();
}

// Takes a snapshot of the panel before a redraw destroys its widgets. Returns nothing if the panel
// was never built, has no proposal, no longer exists or is hidden. The typed name and the cursor
// come from the entry itself, as the proposal still holds the suggested name.
std::optional<Ansicht::OffenesPanel> Ansicht::eigen_panel_merken() const {
  if (eigen_panel.empty() || !eigen_vorschlag || tk::versuchen({"winfo", "exists", eigen_panel}).value_or("0") != "1" ||
      !sichtbar(eigen_panel))
    return std::nullopt;
  return OffenesPanel{gewaehlter_durchgang,
                      *eigen_vorschlag,
                      rufen({eigen_titel, "cget", "-text"}),
                      rufen({eigen_hinweis->pfad(), "cget", "-text"}),
                      rufen({eigen_name, "get"}),
                      rufen({eigen_name, "index", "insert"}),
                      tk::versuchen({"focus"}).value_or("") == eigen_name};
}

// Reopens the panel only if the redraw selected the same run again; otherwise the proposal would
// stand under the wrong one.
void Ansicht::eigen_panel_wieder(const OffenesPanel& offen) {
  if (eigen_panel.empty() || offen.durchgang != gewaehlter_durchgang) return;
  eigen_panel_zeigen(offen.vorschlag, offen.titel, offen.hinweis, false);
  // eigen_panel_zeigen has just entered the suggested name; what the user had typed replaces it.
  // The cursor is set after the insert, which would move it.
  rufen({eigen_name, "delete", 0, "end"});
  rufen({eigen_name, "insert", 0, offen.name});
  rufen({eigen_name, "icursor", offen.cursor});
  if (offen.fokus) (void)tk::versuchen({"focus", eigen_name});
}

void Ansicht::eigen_speichern() {
  // A second click while the save runs would store a second template with a counted-up name.
  if (!eigen_vorschlag || eigen_speichert) return;
  // Surrounding blanks do not count, so a name made only of spaces is refused as empty.
  const std::string name(helfer::getrimmt(rufen({eigen_name, "get"})));
  if (name.empty()) {
    melde(t("eigen.name_leer"), "warn");
    return;
  }
  // Works on a copy: if the save fails, the proposal and the open panel remain for another try.
  Json build = *eigen_vorschlag;
  build["name"] = name;
  // The German origin text is the build's description; its note stays the user's (empty).
  build["description"] = eigene_builds::beschreibung(build);
  eigen_speichert = true;
  eigen_speichern_knopf->sperren(true);
  // Fetched here on the UI thread and handed to the job by value, like the build, so the worker
  // does not touch the view's fields.
  const auto basis = pfade::daten_dir();
  // The running flag belongs to the view, so a redraw during the save cannot start a
  // second one; the button belongs to the card that started it. The message and the
  // announcement follow even when the card was redrawn meanwhile: the build is stored.
  auto knopf = *eigen_speichern_knopf;
  nebenlaeufig<Json>([build, basis](std::stop_token) { return eigene_builds::anlegen(build, basis); },
                     [this, knopf](Ergebnis<Json> e) mutable {
                       // Runs on the UI thread, and only if the view still exists. The flag is
                       // cleared first, before the widget calls, so saving is possible again
                       // whatever became of the card.
                       eigen_speichert = false;
                       // A redraw may have destroyed the button that started the save, so Tk is
                       // asked before it is unlocked.
                       if (rufen({"winfo", "exists", knopf.pfad()}) == "1") knopf.sperren(false);
                       if (eigen_speichern_knopf && eigen_speichern_knopf->pfad() != knopf.pfad())
                         eigen_speichern_knopf->sperren(false);
                       eigen_gespeichert(std::move(e));
                     });
}

// On failure only a message appears and the panel stays open with the user's input. On success the
// stored build supplies the name, which can differ from the typed one if it was counted up.
void Ansicht::eigen_gespeichert(Ergebnis<Json> ergebnis) {
  if (!ergebnis) {
    melde(t("eigen.anlegen_fehler", {{"grund", klartext(ergebnis.error())}}), "fehler");
    return;
  }
  const std::string text = t("eigen.gespeichert", {{"name", eigene_builds::eigener_build(*ergebnis).name}});
  // The card may have been redrawn or removed during the save. The confirmation replaces the line
  // about the group's wins until eigen_bereich_auffrischen writes it again.
  if (!eigen_panel.empty() && rufen({"winfo", "exists", eigen_panel}) == "1") {
    eigen_panel_schliessen();
    rufen({eigen_woraus, "configure", "-text", text, "-foreground", farbe("sieg")});
  }
  // The store's change notice makes the new build known to the running engine, the
  // overlay's picker and the builds view (app/eigene_builds_folge).
  melde(text, "gut");
}

}  // namespace qv::view_statistik
