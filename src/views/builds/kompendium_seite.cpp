// The compendium page: search (both languages, debounced), area, pack and
// rarity menus, the hit counter, the reset button, the footnote and the row
// tooltip. Filtering only selects among rows the data read prepared.
#include <algorithm>
#include <sstream>

#include "foundation/app_theme.hpp"
#include "foundation/helfer.hpp"
#include "foundation/raum.hpp"
#include "foundation/sprache.hpp"
#include "views/builds/ansicht_builds.hpp"

namespace qv::view_builds {

using app_theme::farbe;
using app_theme::zahl;
using sprache::t;
using tk::Wort;

namespace {

// bereich_eintraege returns a reference, so the empty result must be an object that outlives the
// call.
const Zeilen KEINE;
const std::vector<Bereichsangabe> KEINE_BEREICHE;

// Splits the search input at white space into lower-case words: "  Rotes Schwert " gives "rotes"
// and "schwert". The rows' search text is lowered by the same function, which makes the two
// comparable. Blank input gives no words.
std::vector<std::string> woerter(const std::string& text) {
  std::istringstream ein(helfer::klein_unicode(text));
  std::vector<std::string> aus;
  for (std::string w; ein >> w;) aus.push_back(w);
  return aus;
}

}  // namespace

// Builds the page once, with menus that hold just their first entry; filterwerte_setzen fills them
// later and lexikon_filtern supplies the rows. The packing order decides who gets room when the
// window is small.
void BuildsAnsicht::items_seite_bauen() {
  app_theme::Karte karte(seite_items);
  tk::rufen({"pack", karte.pfad(), "-side", "top", "-fill", "x", "-pady", Wort::liste({0, 20})});
  filterkarte_zeile = flacher_rahmen(karte.inhalt(), farbe("holz_karte"));
  tk::rufen({"pack", filterkarte_zeile, "-side", "top", "-fill", "x"});
  suche = std::make_unique<Suchfeld>(filterkarte_zeile, t("builds.suche_platzhalter"), 280);
  tk::rufen({"pack", suche->pfad(), "-side", "left"});
  // Bound to the release of a key, when the typed character is already in the field. The handler
  // only starts a delay, so fast typing does not filter at every key.
  tk::widget_binden(suche->feld(), "<KeyRelease>", [this] { suche_geaendert(); });
  bereichswahl = std::make_unique<Auswahl>(filterkarte_zeile, std::vector<std::string>{bereich_titel("gegenstand")}, 210,
                                           [this](const std::string& w) { bereich_gewechselt(w); });
  tk::rufen({"pack", bereichswahl->pfad(), "-side", "left", "-padx", Wort::liste({8, 0})});
  zaehler = app_theme::beschriftung(filterkarte_zeile, "", "zahl", "tinte_matt", {"-anchor", "e"});
  tk::rufen({"pack", zaehler, "-side", "right"});
  // The button is created but not packed; lexikon_filtern shows it only while a filter is active.
  filter_zurueck.emplace(filterkarte_zeile, t("builds.filter_zurueck"), [this] { filter_zuruecksetzen(); });
  itemfilter = flacher_rahmen(karte.inhalt(), farbe("holz_karte"));
  paketwahl = std::make_unique<Auswahl>(itemfilter, std::vector<std::string>{t("builds.alle_pakete")}, 170,
                                        [this](const std::string&) { lexikon_filtern(); });
  tk::rufen({"pack", paketwahl->pfad(), "-side", "left"});
  seltenheitswahl = std::make_unique<Auswahl>(itemfilter, std::vector<std::string>{t("builds.alle_seltenheiten")}, 170,
                                              [this](const std::string&) { lexikon_filtern(); });
  tk::rufen({"pack", seltenheitswahl->pfad(), "-side", "left", "-padx", Wort::liste({8, 0})});
  tk::rufen({"pack", itemfilter, "-side", "top", "-fill", "x", "-pady", Wort::liste({8, 0})});

  lex_fussnote = app_theme::beschriftung(seite_items, "", "erklaertext", "tinte_matt", {"-wraplength", 800});
  // Packed before the list, because the packer hands out space in this order. The list comes last
  // with -expand, so it takes what is left and the footnote keeps its place at the bottom.
  tk::rufen({"pack", lex_fussnote, "-side", "bottom", "-fill", "x", "-pady", Wort::liste({8, 0})});
  lexikon = std::make_unique<Lexikon>(
      seite_items, [this](const std::string& s, const std::string& grund) { return bild_oder_platzhalter(s, LEXIKON_BILD, grund); },
      *hinweis, [this](const std::string& s) { return lexikon_hinweis(s); }, [](const std::string&) {});
  tk::rufen({"pack", lexikon->pfad(), "-side", "top", "-fill", "both", "-expand", 1});
  // The wrap width follows the page's width but does not fall below 200: a page 950 wide wraps at
  // 950, one 150 wide at 200. The width changes how many lines the footnote needs, so it is fitted
  // again right after.
  dazubinden(seite_items, "<Configure>", [this](const tk::Argumente& a) {
    still({lex_fussnote, "configure", "-wraplength", std::max(200, std::stoi(a.at(0)))});
    fussnote_einpassen();
  }, {"%w"});
  // A footnote kept to fewer lines shows the whole on hover.
  hinweis->anhaengen(lex_fussnote, [this]() -> std::optional<HinweisTeile> {
    if (tk::versuchen({lex_fussnote, "cget", "-text"}).value_or("") == fussnote_voll) return std::nullopt;
    return HinweisTeile{"", "", fussnote_voll, ""};
  });
}

// In a low window the footnote's sentences would leave the list a few rows: it
// keeps to the lines that leave the list LEXIKON_MIN_ZEILEN rows (one line at the
// least) and ends in "…"; the whole footnote shows on hover.
void BuildsAnsicht::fussnote_einpassen() {
  const app_theme::Schrift& schrift = app_theme::schrift("erklaertext");
  const int seite = tk::wert_oder({"winfo", "height", seite_items}, 0);
  // Tk reports a height of 1 for a window that has not been laid out yet. No fit can be worked out
  // then, so the whole text is set; the <Configure> binding calls again once the page has its real
  // size.
  if (seite <= 1 || fussnote_voll.empty()) {
    still({lex_fussnote, "configure", "-text", fussnote_voll});
    return;
  }
  // What the page holds besides the list and the footnote, by what it asks for (the
  // heights lag behind a change of the window), and every pad.
  int fest = 0;
  for (const auto& w : tk::als_liste(tk::versuchen({"pack", "slaves", seite_items}).value_or(""))) {
    const auto info = tk::als_liste(tk::rufen({"pack", "info", w}));
    // The packer's answer is a flat list of option and value in turn, hence the step of two and
    // the check that a value follows.
    for (std::size_t i = 0; i + 1 < info.size(); i += 2)
      if (info[i] == "-pady") fest += app_theme::polster(info[i + 1]);
    // The list and the footnote are left out of the sum, since they share the room being worked
    // out here; their pads were still added above.
    if (w != lexikon->pfad() && w != lex_fussnote) fest += tk::wert_oder({"winfo", "reqheight", w}, 0);
  }
  // The lower limit of 1 also guards the division below when the font's line height cannot be read
  // and comes back as 0.
  const int zeile = std::max(1, tk::wert_oder({"font", "metrics", schrift.name, "-linespace"}, 0));
  const int zeilen = std::max(1, (seite - fest - (LEXIKON_MIN_ZEILEN + 1) * LEXIKON_ZEILE) / zeile);
  app_theme::in_zeilen_einpassen(lex_fussnote, fussnote_voll, schrift.name, zeilen, schrift.pixel);
}

void BuildsAnsicht::reiter_gewechselt(const std::string& schluessel) {
  // The tooltip may belong to something on the page that is about to go. The old page is then
  // taken away before the new one is packed, so both never share the space.
  hinweis->verbergen();
  if (schluessel == "builds") {
    verbergen_falls(seite_items);
    zeigen_falls_nicht(seite_builds, {"-fill", "both", "-expand", 1});
  } else if (schluessel == "items") {
    verbergen_falls(seite_builds);
    zeigen_falls_nicht(seite_items, {"-fill", "both", "-expand", 1});
    // The list learns its height only once it is shown.
    spaeter([this] { lexikon->zeichnen(); });
  }
}

// Without data (still loading, or the read failed) the menus hold their "all"
// entries and the item area alone, in the language shown.
void BuildsAnsicht::filterwerte_setzen() {
  std::vector<std::string> pakete{t("builds.alle_pakete")};
  std::vector<std::string> seltenheiten{t("builds.alle_seltenheiten")};
  if (daten) {
    pakete.insert(pakete.end(), daten->pakete.begin(), daten->pakete.end());
    for (const auto& key : daten->seltenheiten) seltenheiten.push_back(seltenheit_wort(key));
  }
  paketwahl->werte_setzen(pakete);
  seltenheitswahl->werte_setzen(seltenheiten);
  // The menu hands back the text shown, not a key, so this map leads from the label to the area.
  // It has to be rebuilt with the labels, as they contain the count and the translated title.
  bereichslabel.clear();
  std::vector<std::string> labels;
  std::string gezeigt;
  for (const auto& b : daten ? daten->kompendium.bereiche : KEINE_BEREICHE) {
    const std::string label = t("builds.bereich_zahl", {{"titel", b.titel}, {"anzahl", zahl(static_cast<double>(b.anzahl))}});
    bereichslabel[label] = b.bereich;
    labels.push_back(label);
    // Looks for the area chosen so far by its key, so the choice survives a new read or another
    // language although its label has changed.
    if (b.bereich == bereich) gezeigt = label;
  }
  if (labels.empty()) {
    labels.push_back(bereich_titel("gegenstand"));
    bereichslabel[labels.front()] = "gegenstand";
  }
  // If the chosen area is gone, the first label takes over: the list of all areas when the
  // compendium was read, or the items when it was not.
  if (gezeigt.empty()) gezeigt = labels.front();
  bereichswahl->werte_setzen(labels);
  bereichswahl->setzen(gezeigt);
  // Brings the stored key in line with the label now shown. The rows are not filtered here, so
  // lexikon_filtern has to run afterwards for the list to match.
  bereich = bereichslabel[gezeigt];
}

void BuildsAnsicht::bereich_gewechselt(const std::string& text) {
  const auto it = bereichslabel.find(text);
  bereich = it == bereichslabel.end() ? "gegenstand" : it->second;
  hinweis->verbergen();
  // The pack and rarity menus apply only to items, and lexikon_filtern hides them elsewhere. Left
  // at a value, they would still make filter_aktiv true and show the reset button for a filter
  // that has no effect.
  if (bereich != "gegenstand") {
    paketwahl->setzen(t("builds.alle_pakete"));
    seltenheitswahl->setzen(t("builds.alle_seltenheiten"));
  }
  lexikon_filtern();
}

void BuildsAnsicht::suche_geaendert() {
  // Each new key press drops the waiting run, so filtering happens once, LEXIKON_SUCHE_MS after
  // the last one.
  if (such_auftrag) tk::abbrechen(*such_auftrag);
  // The timer may fire after the view is gone. The weak pointer notices that, and the callback
  // returns before it touches any member.
  std::weak_ptr<bool> lebt = lebt_;
  such_auftrag = tk::nach(std::chrono::milliseconds(LEXIKON_SUCHE_MS), [this, lebt] {
    if (lebt.expired()) return;
    // This order has already run, so it is forgotten first; otherwise lexikon_filtern would try to
    // cancel it.
    such_auftrag.reset();
    lexikon_filtern();
  });
}

void BuildsAnsicht::suche_leeren() {
  if (!suche->text().empty()) suche->text_setzen("");
}

// Clears the search and both menus but keeps the chosen area, then filters once for all three
// changes.
void BuildsAnsicht::filter_zuruecksetzen() {
  suche_leeren();
  paketwahl->setzen(t("builds.alle_pakete"));
  seltenheitswahl->setzen(t("builds.alle_seltenheiten"));
  lexikon_filtern();
}

// Compares with the text in every language, because a menu can still hold the "all" entry of the
// language shown before. Checked against the active language only, that entry would count as the
// name of a pack.
bool BuildsAnsicht::ist_alle(const std::string& wert, const std::string& schluessel) {
  for (const auto& [code, text] : sprache::texte(schluessel))
    if (text == wert) return true;
  return false;
}

// The choice of an area is no filter here. A search of blanks does not count either, which fits
// woerter, where it gives no words.
bool BuildsAnsicht::filter_aktiv() const {
  return !helfer::getrimmt(suche->text()).empty() || !ist_alle(paketwahl->wert(), "builds.alle_pakete") ||
         !ist_alle(seltenheitswahl->wert(), "builds.alle_seltenheiten");
}

// The reference leads into the loaded data or to the constant empty list, so it must not be kept
// beyond the next change of the data.
const Zeilen& BuildsAnsicht::bereich_eintraege(std::optional<std::string> b) const {
  const std::string wo = b.value_or(bereich);
  if (!daten) return KEINE;
  const auto it = daten->kompendium.eintraege.find(wo);
  if (it != daten->kompendium.eintraege.end()) return it->second;
  // Should the compendium's lists have no item area, the items are still found in the data itself.
  if (wo == "gegenstand") return daten->items;
  return KEINE;
}

// Selects the rows that pass every filter and keeps their order, so the result needs no sorting.
// The rows themselves are shared, not copied.
Zeilen BuildsAnsicht::treffer() const {
  const Zeilen& alle = bereich_eintraege();
  const auto such = woerter(suche->text());
  const bool items = bereich == "gegenstand";
  const std::string paket = paketwahl->wert();
  const std::string seltenheit = seltenheitswahl->wert();
  const bool paketfilter = items && !ist_alle(paket, "builds.alle_pakete");
  const bool seltenfilter = items && !ist_alle(seltenheit, "builds.alle_seltenheiten");
  Zeilen aus;
  for (const auto& z : alle) {
    if (paketfilter) {
      // A row whose pack is unknown cannot be said to belong to the chosen one and drops out. A
      // row that has a known but empty pack list passes for every pack.
      if (z->paket_unbekannt) continue;
      if (!z->pakete.empty() && std::find(z->pakete.begin(), z->pakete.end(), paket) == z->pakete.end()) continue;
    }
    // Compares the words shown, not keys; the menu entries and the rows both get theirs from
    // seltenheit_wort.
    if (seltenfilter && z->seltenheit != seltenheit) continue;
    // Every word must occur somewhere in the search text, in any order and also inside a word:
    // "schw rot" finds a row with "rotes schwert". Without words the test holds for every row.
    if (!std::all_of(such.begin(), such.end(), [&](const std::string& w) { return z->suchtext.find(w) != std::string::npos; }))
      continue;
    aus.push_back(z);
  }
  return aus;
}

void BuildsAnsicht::lexikon_filtern() {
  // A search still waiting would only repeat this run, because the field's current text is read
  // below anyway.
  if (such_auftrag) {
    tk::abbrechen(*such_auftrag);
    such_auftrag.reset();
  }
  const Zeilen& alle = bereich_eintraege();
  const Zeilen gefunden = treffer();
  const bool alle_bereiche = bereich == ALLE_BEREICHE;
  // In the list of all areas the cells mean something different from row to row, so the second
  // column shows the area's title and the third stays empty.
  lexikon->spaltentitel(bereich_spalten(bereich), alle_bereiche ? std::array<std::string, 3>{"bereich_titel", "", "spalte4"}
                                                                 : std::array<std::string, 3>{"spalte2", "spalte3", "spalte4"});
  if (bereich == "gegenstand")
    zeigen_falls_nicht(itemfilter, {"-side", "top", "-fill", "x", "-pady", Wort::liste({8, 0})});
  else
    verbergen_falls(itemfilter);
  // An area without any rows shows the empty mark, while a filter without hits shows a count such
  // as 0 of 365.
  still({zaehler, "configure", "-text",
         alle.empty() ? std::string(app_theme::LEERWERT)
                      : t("zahlen.von", {{"treffer", zahl(static_cast<double>(gefunden.size()))},
                                         {"gesamt", zahl(static_cast<double>(alle.size()))}})});
  if (filter_aktiv())
    zeigen_falls_nicht(filter_zurueck->pfad(), {"-side", "right", "-padx", Wort::liste({0, 20})});
  else
    verbergen_falls(filter_zurueck->pfad());
  // fussnote_einpassen reads this member, so the full text has to be stored before it is fitted.
  fussnote_voll = fussnote(gefunden, alle);
  fussnote_einpassen();
  // Decided by the area's rows, not by the loading state: rows at hand stay usable during a new
  // read. Only an area without rows tells whether the data is loading, has failed or is truly
  // empty, and only a failure offers another try.
  if (!alle.empty())
    lexikon->setzen(gefunden, t("builds.lex_kein_treffer"), t("builds.lex_kein_treffer_hinweis"), t("builds.filter_zurueck"),
                    [this] { filter_zuruecksetzen(); });
  else if (zustand == "laedt")
    lexikon->setzen({}, t("builds.lex_laedt"), t("builds.lex_laedt_hinweis"));
  else if (zustand == "fehler")
    lexikon->setzen({}, fehlertext_, t("builds.lex_fehler_hinweis"), t("builds.erneut"), [this] { aktualisieren(); });
  else
    lexikon->setzen({}, t("builds.lex_bereich_leer", {{"titel", bereich_titel(bereich)}}), t("builds.lex_bereich_leer_hinweis"));
}

// Joins the sentences that apply into one footnote, in a fixed order. An area without rows has
// none.
std::string BuildsAnsicht::fussnote(const Zeilen& gefunden, const Zeilen& eintraege_) const {
  if (eintraege_.empty()) return "";
  std::vector<std::string> saetze;
  const std::string eigene = bereich_fussnote(bereich, daten ? daten->durchgaenge : 0);
  if (!eigene.empty()) saetze.push_back(eigene);
  const auto gesamt = zahl(static_cast<double>(eintraege_.size()));
  // Counted over the whole area, so this sentence stays the same while the user filters. The two
  // checks on game-file items and placeholders below look at the hits only.
  const auto fremd = std::count_if(eintraege_.begin(), eintraege_.end(), [](const Zeile& z) { return !z->fremdsprache.empty(); });
  if (fremd == 1)
    saetze.push_back(t("builds.fussnote_fremd_eins", {{"gesamt", gesamt}, {"marke", andere_sprache()}}));
  else if (fremd > 1)
    saetze.push_back(t("builds.fussnote_fremd_viele",
                       {{"anzahl", zahl(static_cast<double>(fremd))}, {"gesamt", gesamt}, {"marke", andere_sprache()}}));
  const auto spieldatei = std::count_if(gefunden.begin(), gefunden.end(), [](const Zeile& z) { return z->nur_spieldatei; });
  if (spieldatei == 1)
    saetze.push_back(t("builds.fussnote_nur_spieldatei_eins", {{"gesamt", gesamt}}));
  else if (spieldatei > 1)
    saetze.push_back(t("builds.fussnote_nur_spieldatei_viele", {{"anzahl", zahl(static_cast<double>(spieldatei))}, {"gesamt", gesamt}}));
  if (std::any_of(gefunden.begin(), gefunden.end(), [](const Zeile& z) { return z->platzhalter; }))
    saetze.push_back(t("builds.fussnote_platzhalter", {{"platzhalter", "{stat}"}}));
  // Comes last and explains why the compendium's areas are absent when only the items could be
  // read.
  if (daten && daten->kompendium.fehler) saetze.push_back(*daten->kompendium.fehler);
  return verbunden(saetze, " ");
}

Zeile BuildsAnsicht::eintrag(const std::string& schluessel) const {
  if (schluessel.empty()) return nullptr;
  // The part before the slash names the area, so "perk/abc" is looked up among the perks even
  // while all areas are shown. A key without a slash is taken as an area name as a whole and finds
  // no row.
  const std::string wo = schluessel.substr(0, schluessel.find('/'));
  for (const auto& z : bereich_eintraege(wo))
    if (z->schluessel == schluessel) return z;
  return nullptr;
}

std::optional<HinweisTeile> BuildsAnsicht::lexikon_hinweis(const std::string& schluessel) const {
  const Zeile z = eintrag(schluessel);
  if (!z) return std::nullopt;
  // Items have their own tooltip; everything below is for the compendium's other rows.
  if (z->bereich == "gegenstand") return item_hinweis(z->slug);
  std::string zeile2 = z->bereich_titel;
  // The name in the other language is added only if there is one and it differs from the name
  // already in the title.
  if (!z->name_andere.empty() && z->name_andere != z->name) zeile2 += " \u00B7 " + z->name_andere;
  std::string text = stufen_block(z->stufen);
  if (text.empty()) text = z->text_leer;
  // The extra sentence follows the text after a blank line, or stands alone when there is no text.
  if (!z->zusatz.empty()) text = text.empty() ? z->zusatz : text + "\n\n" + z->zusatz;
  std::string fuss;
  // There is room for one remark: the note on a foreign-language text goes before the usage
  // figure, which then does not appear in the tooltip.
  if (!z->fremdsprache.empty())
    fuss = t("builds.hinweis_fremdsprache");
  else if (!z->spalte4.empty())
    fuss = t("builds.hinweis_durchgaenge", {{"wert", z->spalte4}});
  return HinweisTeile{z->name, zeile2, text, fuss};
}

}  // namespace qv::view_builds
