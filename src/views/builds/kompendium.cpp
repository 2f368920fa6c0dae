/*
 * Turns the item list and the compendium into finished, shared display rows, so that the page
 * later only has to select among them. itemzeilen_lesen makes the item rows first.
 * kompendium_lesen takes them as they are, counts usage with nutzung_zaehlen, builds the rows area
 * by area through kompendiumzeile and zellen_setzen, and joins them all into one list at the end.
 * The table BEREICH_REIHE steers the order of the areas, their titles, columns and footnotes.
 * Usage counts and row keys share the form "area/slug", which is what lets a row find its count.
 */
#include "views/builds/kompendium.hpp"

#include <algorithm>
#include <exception>

#include "foundation/app_theme.hpp"
#include "foundation/helfer.hpp"
#include "foundation/sprache.hpp"
#include "game/codex.hpp"

namespace qv::view_builds {

// Each row holds the area's key, the text key of its title, four column title keys and the
// footnote's key. The first row must stay the one for all areas, because bereich_spalten falls
// back to the front of the table for an unknown area. kompendium_lesen walks the table in this
// order to build the area list, so moving a row also moves its menu entry. A new area also needs a
// branch in zellen_setzen, or its cells stay empty.
const std::array<Bereichszeile, 12> BEREICH_REIHE{{
    {ALLE_BEREICHE, "builds.bereich.alle", {"builds.spalte.eintrag", "builds.spalte.bereich", "", "builds.spalte.vorkommen"},
     "builds.fussnote.alle"},
    {"gegenstand", "builds.bereich.gegenstand",
     {"builds.spalte.gegenstand", "builds.spalte.paket", "builds.spalte.seltenheit", "builds.spalte.deine_tuerme"},
     "builds.fussnote.gegenstand"},
    {"perk", "builds.bereich.perk", {"builds.spalte.perk", "", "", "builds.spalte.gewaehlt"}, "builds.fussnote.perk"},
    {"begegnung", "builds.bereich.begegnung",
     {"builds.spalte.begegnung", "builds.spalte.ab_tag", "builds.spalte.optionen", "builds.spalte.getroffen"},
     "builds.fussnote.begegnung"},
    {"wahl", "builds.bereich.wahl", {"builds.spalte.option", "builds.spalte.begegnung", "", "builds.spalte.gewaehlt"},
     "builds.fussnote.wahl"},
    {"platz", "builds.bereich.platz", {"builds.spalte.platz", "builds.spalte.objektname", "", "builds.spalte.gewaehlt"},
     "builds.fussnote.platz"},
    {"verbrauch", "builds.bereich.verbrauch", {"builds.spalte.verbrauch", "builds.spalte.art", "builds.spalte.kosten", ""},
     "builds.fussnote.verbrauch"},
    {"paket", "builds.bereich.paket", {"builds.spalte.paket", "builds.spalte.umfang", "", ""}, "builds.fussnote.paket"},
    {"effekt", "builds.bereich.effekt", {"builds.spalte.effekt", "builds.spalte.art", "", ""}, "builds.fussnote.effekt"},
    {"suessigkeit", "builds.bereich.suessigkeit",
     {"builds.spalte.suessigkeit", "builds.spalte.verstaerkt", "builds.spalte.kosten", ""},
     "builds.fussnote.suessigkeit"},
    {"geschenk", "builds.bereich.geschenk", {"builds.spalte.geschenk", "builds.spalte.stufen", "", ""},
     "builds.fussnote.geschenk"},
    {SPIELITEM, "builds.bereich.spielitem", {"builds.spalte.gegenstand", "builds.spalte.sprachen", "builds.spalte.text", ""},
     "builds.fussnote.spielitem"},
}};

namespace {

using app_theme::zahl;
using sprache::t;
using Zaehlung = std::map<std::string, int, std::less<>>;

// Null means the area has no row in the table, which every caller has to handle. The pointer leads
// into the constant table and stays valid for the whole run of the program.
const Bereichszeile* zeile_zu(std::string_view bereich) {
  for (const auto& z : BEREICH_REIHE)
    if (z.bereich == bereich) return &z;
  return nullptr;
}

std::string getrimmt(std::string_view text) { return std::string(helfer::getrimmt(text)); }

// Drops entries that are empty or only blanks, but keeps the others as they were, with their
// surrounding blanks.
std::vector<std::string> nicht_leer(const std::vector<std::string>& liste) {
  std::vector<std::string> aus;
  for (const auto& w : liste)
    if (!helfer::getrimmt(w).empty()) aus.push_back(w);
  return aus;
}

// A mark's number; nothing when it is missing or 0.
std::optional<double> ungleich_null(std::optional<double> wert) {
  // Treating 0 like a missing mark leaves the cell blank, where it would otherwise show a price of
  // 0 gold or a day 0.
  return wert && *wert != 0 ? wert : std::nullopt;
}

// Without runs there is nothing to measure against, so the cell shows the empty mark. With runs,
// an entry that was never counted shows a real zero: at 12 runs a missing key is displayed as 0 of
// 12.
std::string nutzungswert(const Zaehlung& zaehlung, const std::string& schluessel, int runs) {
  if (runs <= 0) return std::string(app_theme::LEERWERT);
  const auto it = zaehlung.find(schluessel);
  return app_theme::zahl_darstellen(it == zaehlung.end() ? 0 : it->second, runs);
}

// Sorts rows by their lower-case name in code point order; equal names keep their order.
void nach_name_sortieren(Zeilen& zeilen, bool dann_bereich = false) {
  // The lower-case names are worked out once per row and kept beside it, so the comparison does
  // not convert both names again each time.
  std::vector<std::pair<std::string, Zeile>> paare;
  paare.reserve(zeilen.size());
  // The name is read into its own lower-case string before the row's pointer is moved into the
  // pair. After this loop the pointers left in the list are empty, which is why it is cleared
  // before it is refilled.
  for (auto& z : zeilen) paare.emplace_back(helfer::klein_unicode(z->name), std::move(z));
  std::stable_sort(paare.begin(), paare.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    // Compares the internal area keys, not the translated titles, so the order of equal names is
    // the same in every language. With the flag off this is false for equal names, and the stable
    // sort keeps their order.
    return dann_bereich && a.second->bereich < b.second->bereich;
  });
  zeilen.clear();
  for (auto& [_, z] : paare) zeilen.push_back(std::move(z));
}

// Fills the right-hand cells by area. It reads the row's slug, languages and short text, so these
// must be set before the call. A cell whose mark is missing stays empty.
void zellen_setzen(Anzeigezeile& z, std::string_view bereich, const codex::Marken& extra,
                   const std::string& begegnung_name, const Zaehlung& zaehlung, int runs) {
  // The same form of key that nutzung_zaehlen writes; if the two differed, every count would read
  // as zero.
  const std::string schluessel = std::string(bereich) + "/" + z.slug;
  const std::string nutzung = nutzungswert(zaehlung, schluessel, runs);
  auto gold = [&] {
    const auto kosten = ungleich_null(extra.kosten_gold);
    return kosten ? t("builds.zelle.gold", {{"wert", zahl(*kosten)}}) : std::string();
  };
  if (bereich == "perk") {
    z.spalte4 = nutzung;
  } else if (bereich == "begegnung") {
    if (const auto tag = ungleich_null(extra.erster_tag)) z.spalte2 = t("builds.zelle.ab_tag", {{"tag", zahl(*tag)}});
    // An encounter without listed options keeps an empty cell and shows no 0.
    if (!extra.optionen.empty()) z.spalte3 = zahl(static_cast<double>(extra.optionen.size()));
    z.spalte4 = nutzung;
  } else if (bereich == "wahl") {
    z.spalte2 = gekuerzt(begegnung_name, SPALTE2_ZEICHEN);
    z.spalte4 = nutzung;
  } else if (bereich == "platz") {
    z.spalte2 = extra.objekt;
    z.spalte4 = nutzung;
  } else if (bereich == "verbrauch") {
    z.spalte2 = gekuerzt(extra.typ, SPALTE2_ZEICHEN);
    z.spalte3 = gold();
  } else if (bereich == "suessigkeit") {
    z.spalte2 = gekuerzt(extra.verstaerkt, SPALTE2_ZEICHEN);
    z.spalte3 = gold();
  } else if (bereich == "paket") {
    if (const auto n = ungleich_null(extra.anzahl_items)) z.spalte2 = t("builds.zelle.gegenstaende", {{"anzahl", zahl(*n)}});
  } else if (bereich == "effekt") {
    z.spalte2 = gekuerzt(extra.typ, SPALTE2_ZEICHEN);
  } else if (bereich == "geschenk") {
    if (!extra.sternstufen.empty()) z.spalte2 = zahl(static_cast<double>(extra.sternstufen.size()));
  } else if (bereich == SPIELITEM) {
    const bool de = std::find(z.sprachen.begin(), z.sprachen.end(), "de") != z.sprachen.end();
    const bool en = std::find(z.sprachen.begin(), z.sprachen.end(), "en") != z.sprachen.end();
    z.spalte2 = de && en ? t("builds.zelle.sprachen_beide") : de ? t("builds.zelle.sprachen_nur_de") : t("builds.zelle.sprachen_nur_en");
    // The cell only says whether there is a text, not what it says.
    z.spalte3 = z.text_kurz.empty() ? t("builds.zelle.text_fehlt") : t("builds.zelle.text_da");
  }
  // The emphasis follows the raw count and not the cell's text: an entry at 0 of 12 shows its
  // figure but is not emphasised, while one at 1 of 12 is.
  const auto it = zaehlung.find(schluessel);
  z.spalte4_betont = it != zaehlung.end() && it->second > 0;
}

// Builds the extra sentence shown below an entry's text, or an empty string where the area has
// none or its mark is missing. Areas without a branch here end at the last return.
std::string zusatz_text(std::string_view bereich, const codex::Marken& extra, bool deutsch) {
  // Takes the active language's text and falls back to the other one when it is blank. With German
  // active and only an English unlock text present, the English one is used; this fallback does
  // not set the row's foreign-language mark, which depends on the main texts alone.
  auto in_sprache = [&](const std::string& de_text, const std::string& en_text) {
    std::string erst = getrimmt(deutsch ? de_text : en_text);
    return erst.empty() ? getrimmt(deutsch ? en_text : de_text) : erst;
  };
  if (bereich == "perk") {
    const auto text = in_sprache(extra.freischaltung_de, extra.freischaltung_en);
    return text.empty() ? "" : t("builds.zusatz.freischaltung", {{"text", text}});
  }
  if (bereich == "wahl") {
    const auto text = in_sprache(extra.tipp_de, extra.tipp_en);
    return text.empty() ? "" : t("builds.zusatz.im_spiel", {{"text", text}});
  }
  if (bereich == "platz") return extra.objekt.empty() ? "" : t("builds.zusatz.im_spielstand", {{"objekt", extra.objekt}});
  if (bereich == "begegnung") {
    // Blank names are removed before joining, so the sentence has no empty places between its
    // commas.
    const auto namen = verbunden(nicht_leer(extra.optionen_namen), ", ");
    return namen.empty() ? "" : t("builds.zusatz.angebote", {{"namen", namen}});
  }
  if (bereich == "paket") {
    if (extra.items.empty()) return "";
    return t("builds.zusatz.paket_items", {{"anzahl", zahl(static_cast<double>(extra.items.size()))}});
  }
  if (bereich == "verbrauch") return extra.paket.empty() ? "" : t("builds.zusatz.aus_paket", {{"paket", extra.paket}});
  if (bereich == "suessigkeit") return extra.bonus.empty() ? "" : t("builds.zusatz.bonus", {{"bonus", extra.bonus}});
  return "";
}

// Makes one finished row from a resolved compendium entry. begegnung_name matters only for the
// area "wahl", where it becomes the second cell; for the other areas the caller passes an empty
// string.
Zeile kompendiumzeile(std::string_view bereich, const codex::AufgeloesterEintrag& aufgeloest,
                      const std::string& begegnung_name, const Zaehlung& zaehlung, int runs) {
  const bool deutsch = sprache::aktuelle_sprache() == "de";
  const codex::Eintrag& eintrag = *aufgeloest.eintrag;
  auto z = std::make_shared<Anzeigezeile>();
  z->slug = eintrag.slug;
  z->bereich = std::string(bereich);
  z->schluessel = z->bereich + "/" + z->slug;
  z->bereich_titel = bereich_titel(bereich);
  z->texte_de = nicht_leer(eintrag.texte_de);
  z->texte_en = nicht_leer(eintrag.texte);
  z->stufen = stufen(aufgeloest.anzeige_texte);
  z->text_kurz = gekuerzt(stufen_text(z->stufen));
  z->text_leer = t("builds.kein_spieltext");
  const std::string& sprache_texte = aufgeloest.sprache_texte;
  // Set only when the texts came in another language than the active one. Empty means there is
  // nothing to mark, and the footnote and the tooltip both test for that.
  if (!sprache_texte.empty() && sprache_texte != sprache::aktuelle_sprache()) z->fremdsprache = sprache_texte;
  z->name = getrimmt(aufgeloest.anzeige_name);
  // A nameless entry shows its slug, so that each row has something to display and to sort by.
  if (z->name.empty()) z->name = z->slug;
  z->name_en = eintrag.name;
  z->name_de = eintrag.name_de;
  z->name_andere = deutsch ? z->name_en : z->name_de;
  z->bild = eintrag.sprite;
  z->url = eintrag.url;
  z->sprachen = nicht_leer(eintrag.extra.sprachen);
  z->platzhalter = eintrag.extra.platzhalter;
  z->zusatz = zusatz_text(bereich, eintrag.extra, deutsch);
  // Has to come after the slug, the languages and the short text are set, and before the search
  // text is put together, because that takes in the second and third cell.
  zellen_setzen(*z, bereich, eintrag.extra, begegnung_name, zaehlung, runs);
  // The fourth cell is left out, so typing a number does not hit usage figures. The names and
  // texts of both languages are in, so a search finds an entry by either one.
  std::vector<std::string> such{z->slug, z->name, z->name_en, z->name_de, z->bereich_titel, z->spalte2, z->spalte3};
  such.insert(such.end(), z->texte_de.begin(), z->texte_de.end());
  such.insert(such.end(), z->texte_en.begin(), z->texte_en.end());
  z->suchtext = helfer::klein_unicode(verbunden(such, " "));
  return z;
}

// The row of one entry of the item list: texts in the active language, the other's
// where it has none (marked), its pack, rarity and how often it stood in the towers.
Zeile itemzeile(const itemliste::ItemDatensatz& item, const Zaehlung& vorkommen, int gesamt) {
  const std::string sprache_ = sprache::aktuelle_sprache();
  const bool deutsch = sprache_ == "de";
  auto z = std::make_shared<Anzeigezeile>();
  // The flat ability texts serve as a fallback where an item has no text by levels, and both go
  // into the search text whatever language is active.
  const std::string flach_de = faehigkeitstext_de(item);
  const std::string flach_en = faehigkeitstext(item);
  const std::string& eigen_flach = deutsch ? flach_de : flach_en;
  const std::string& ander_flach = deutsch ? flach_en : flach_de;
  // A missing text list reads as an empty one, so the steps below need no separate case for it.
  static const std::vector<std::string> keine;
  const auto& texte_de = item.texte_de ? *item.texte_de : keine;
  const auto& texte_en = item.texte_en ? *item.texte_en : keine;
  const Stufen eigen = stufen(deutsch ? texte_de : texte_en);
  const Stufen ander = stufen(deutsch ? texte_en : texte_de);
  // The text is chosen in a fixed order: levels in the active language, levels in the other one,
  // the flat text in the active language, the flat text in the other one. The first that is not
  // empty wins.
  z->stufen = eigen.empty() ? ander : eigen;
  std::string text = stufen_text(z->stufen);
  if (text.empty()) text = eigen_flach;
  if (text.empty()) text = ander_flach;
  // Marks the row when the text chosen above is the other language's. With German active and no
  // German levels, English levels lead to the mark "en" even if a flat German text exists, since
  // levels come first. If there are no levels at all and the flat German text exists, that one is
  // shown and no mark is set.
  if (!text.empty() && eigen.empty() && (!ander.empty() || eigen_flach.empty())) z->fremdsprache = deutsch ? "en" : "de";
  z->slug = item.slug;
  z->name_en = item.name;
  z->name_de = item.name_de;
  z->name = itemliste::anzeigename(item, sprache_);
  z->name_andere = deutsch ? z->name_en : z->name_de;
  z->paket = paket_anzeige(item);
  z->pakete = paket_namen(item);
  z->paket_unbekannt = paket_unbekannt(item);
  z->nur_spieldatei = nur_spieldatei(item);
  z->seltenheit = seltenheit_wort(item.rarity);
  z->seltenheit_key = itemliste::rarity_klein(item);
  z->hervorgehoben = std::find(SELTENHEIT_HERVORGEHOBEN.begin(), SELTENHEIT_HERVORGEHOBEN.end(), z->seltenheit_key) !=
                     SELTENHEIT_HERVORGEHOBEN.end();
  // These counts are keyed by the slug alone, unlike the usage counts of the compendium areas,
  // which carry the area in front.
  const auto it = vorkommen.find(z->slug);
  z->meine = it == vorkommen.end() ? 0 : it->second;
  z->meine_text = gesamt > 0 ? app_theme::zahl_darstellen(z->meine, gesamt) : std::string(app_theme::LEERWERT);
  // Looks at the full text, because the shortened one may have lost the brace.
  z->platzhalter = text.find('{') != std::string::npos;
  z->faehigkeit = text;
  z->faehigkeit_kurz = gekuerzt(text);
  z->url = item.url;
  z->texte_de = nicht_leer(texte_de);
  z->texte_en = nicht_leer(texte_en);
  z->suchtext = helfer::klein_unicode(
      verbunden({z->name_de, z->name_en, z->slug, z->paket, z->seltenheit, flach_de, flach_en}, " "));
  // The parts every item row shares with the compendium's rows.
  z->schluessel = "gegenstand/" + z->slug;
  z->bereich = "gegenstand";
  z->bereich_titel = bereich_titel("gegenstand");
  // Item rows name their picture by the slug, while compendium rows take the entry's sprite.
  z->bild = z->slug;
  z->text_kurz = z->faehigkeit_kurz;
  // Chosen for every item, but meant for a row without a text. An item known only from the game
  // files is said to have no game text, any other to have no ability.
  z->text_leer = z->nur_spieldatei && text.empty() ? t("builds.kein_spieltext") : t("builds.keine_faehigkeit");
  if (z->nur_spieldatei) z->quellmarke = t("builds.marke_spieldatei");
  // The general cells repeat the item's own fields, so item rows and compendium rows can be shown
  // and sorted in the same list.
  z->spalte2 = z->paket;
  z->spalte3 = z->seltenheit;
  z->spalte4 = z->meine_text;
  z->spalte3_betont = z->hervorgehoben;
  z->spalte4_betont = z->meine > 0;
  return z;
}

}  // namespace

// The parameter hides the member of the same name, so the row's own name has to be read through
// this.
std::string Anzeigezeile::feld(std::string_view name) const {
  if (name == "spalte2") return spalte2;
  if (name == "spalte3") return spalte3;
  if (name == "spalte4") return spalte4;
  if (name == "bereich_titel") return bereich_titel;
  if (name == "paket") return paket;
  if (name == "seltenheit") return seltenheit;
  if (name == "meine_text") return meine_text;
  if (name == "name") return this->name;
  return "";
}

// Only the third and fourth cell carry an emphasis; any other name, such as "spalte2" or
// "bereich_titel", gives false.
bool Anzeigezeile::betont(std::string_view name) const {
  if (name == "spalte3") return spalte3_betont;
  if (name == "spalte4") return spalte4_betont;
  return false;
}

// The table goes first because it also names the keys that exist only in this view, such as the
// one for all areas. Anything it does not know is left to the compendium's own titles.
std::string bereich_titel(std::string_view bereich) {
  if (const auto* z = zeile_zu(bereich)) return t(z->titel);
  return codex::titel(bereich);
}

std::array<std::string, 4> bereich_spalten(std::string_view bereich) {
  const auto* z = zeile_zu(bereich);
  // An unknown area gets the column titles of the list of all areas, so there is always a complete
  // set of four.
  if (!z) z = &BEREICH_REIHE.front();
  std::array<std::string, 4> titel;
  // Columns without a key are skipped, so no text is looked up for an empty key and the title
  // stays empty.
  for (std::size_t i = 0; i < 4; ++i)
    if (!z->spalten[i].empty()) titel[i] = t(z->spalten[i]);
  return titel;
}

// The number of runs is handed to the sentence as "anzahl". An unknown area gives an empty string,
// which the page's footnote leaves out.
std::string bereich_fussnote(std::string_view bereich, int durchgaenge) {
  const auto* z = zeile_zu(bereich);
  if (!z || z->fussnote.empty()) return "";
  return t(z->fussnote, {{"anzahl", zahl(durchgaenge)}});
}

// The rows come back as shared pointers to constant rows. kompendium_lesen puts the same rows into
// its lists, so an item exists once however many lists show it.
Zeilen itemzeilen_lesen(const itemliste::Itemliste& items, const Zaehlung& vorkommen, int gesamt) {
  Zeilen zeilen;
  zeilen.reserve(items.size());
  for (const auto& item : items.eintraege()) zeilen.push_back(itemzeile(item, vorkommen, gesamt));
  nach_name_sortieren(zeilen);
  return zeilen;
}

// The run pointers are followed without a check, so the span must not hold a null one.
Zaehlung nutzung_zaehlen(const codex::Codex& kompendium, std::span<const history_archive::Archivlauf* const> runs) {
  Zaehlung zaehlung;
  auto zaehlen = [&](const Json& kennung) {
    // Identifiers that are no text, or that the compendium cannot resolve, are passed over, so one
    // odd record does not stop the count.
    if (!kennung.is_string()) return;
    const auto eintrag = kompendium.aufloesen(kennung.get<std::string>());
    if (!eintrag) return;
    const codex::Eintrag& e = *eintrag->eintrag;
    ++zaehlung[e.bereich + "/" + e.slug];
    // A choice also counts for the encounter it belongs to. If two different choices of one
    // encounter are recorded, each choice gets 1 and the encounter gets 2.
    if (e.bereich == "wahl" && !e.extra.begegnung.empty()) ++zaehlung["begegnung/" + e.extra.begegnung];
  };
  for (const auto* lauf : runs) {
    for (const auto& k : lauf->begegnungsliste()) zaehlen(k);
    // Only the chosen upgrade counts here; the key it is stored under is not used.
    for (const auto& [_, k] : lauf->platz_verbesserungen().items()) zaehlen(k);
  }
  return zaehlung;
}

// Every outcome returns something usable: on a failure the result holds the item area and a reason
// in fehler, and no exception from loading the compendium gets out.
Nachschlagewerk kompendium_lesen(const std::filesystem::path& datenverz,
                                 std::span<const history_archive::Archivlauf* const> runs, const Zeilen& itemzeilen,
                                 std::optional<std::string> sprachcode) {
  Nachschlagewerk werk;
  // The items go in before the compendium is touched, so the early returns below still leave them
  // in the result.
  werk.eintraege.emplace("gegenstand", itemzeilen);
  werk.bereiche.push_back({"gegenstand", bereich_titel("gegenstand"), itemzeilen.size()});
  const int anzahl_runs = static_cast<int>(runs.size());
  const std::string sprache_ = sprachcode.value_or(sprache::aktuelle_sprache());

  std::shared_ptr<const codex::Codex> kompendium;
  try {
    kompendium = codex::gemeinsam(datenverz, false);
  } catch (...) {
    // A thrown error becomes a readable sentence, which the page adds to its footnote.
    werk.fehler = t("builds.kompendium_unlesbar", {{"grund", helfer::ausnahme_meldung(std::current_exception())}});
    return werk;
  }
  // A compendium that reports a read error is told apart from one that is just not there, so the
  // user sees the cause where one is known.
  if (!kompendium || !kompendium->verfuegbar()) {
    if (kompendium && !kompendium->lesefehler().empty())
      werk.fehler = t("builds.kompendium_unlesbar", {{"grund", kompendium->lesefehler()}});
    else
      werk.fehler = t("builds.codex_fehlt");
    return werk;
  }
  const Zaehlung zaehlung = nutzung_zaehlen(*kompendium, runs);
  // The encounter names are collected first, because the choices refer to their encounter by slug
  // and show its name in their second cell.
  std::map<std::string, std::string, std::less<>> begegnungsnamen;
  for (const auto& e : kompendium->alle("begegnung", sprache_)) {
    std::string name = getrimmt(e.anzeige_name);
    begegnungsnamen[e.eintrag->slug] = name.empty() ? e.eintrag->slug : name;
  }

  Zeilen alle;
  for (const auto& bz : BEREICH_REIHE) {
    // The items are already in the result, and the list of all areas can only be put together once
    // the others are done.
    if (bz.bereich == ALLE_BEREICHE || bz.bereich == "gegenstand") continue;
    const bool spielitem = bz.bereich == SPIELITEM;
    Zeilen zeilen;
    // The items named only by the game files are no compendium area of their own. They are picked
    // out of the compendium's "gegenstand" entries but filed under their own key.
    for (const auto& e : kompendium->alle(spielitem ? "gegenstand" : bz.bereich, sprache_)) {
      // Items only the game files name: those the item list is known not to have.
      if (spielitem && e.eintrag->extra.in_items_json != false) continue;
      std::string begegnung_name;
      if (bz.bereich == "wahl") {
        const std::string& eltern = e.eintrag->extra.begegnung;
        const auto it = begegnungsnamen.find(eltern);
        // A choice whose encounter is not in the compendium shows the encounter's slug.
        begegnung_name = it == begegnungsnamen.end() ? eltern : it->second;
      }
      zeilen.push_back(kompendiumzeile(bz.bereich, e, begegnung_name, zaehlung, anzahl_runs));
    }
    // An area without rows is not recorded, so the page does not offer an empty menu entry.
    if (zeilen.empty()) continue;
    nach_name_sortieren(zeilen);
    // The rows are copied into the joint list and their number is taken before the list is moved
    // into the result; after the move it could no longer be relied on.
    alle.insert(alle.end(), zeilen.begin(), zeilen.end());
    werk.bereiche.push_back({std::string(bz.bereich), bereich_titel(bz.bereich), zeilen.size()});
    werk.eintraege.emplace(std::string(bz.bereich), std::move(zeilen));
  }
  // This copies pointers and not rows, so the joint list costs little.
  Zeilen gesamt = itemzeilen;
  gesamt.insert(gesamt.end(), alle.begin(), alle.end());
  // Equal names are ordered by area key, so an item ("gegenstand") stands before a perk of the
  // same name.
  nach_name_sortieren(gesamt, true);
  // The joint area is put at the front although it is built last, so that it comes first in the
  // menu. With 300 items and 65 other entries it reports 365.
  werk.bereiche.insert(werk.bereiche.begin(), {std::string(ALLE_BEREICHE), bereich_titel(ALLE_BEREICHE), gesamt.size()});
  werk.eintraege.emplace(std::string(ALLE_BEREICHE), std::move(gesamt));
  return werk;
}

}  // namespace qv::view_builds
