/*
 * Builds the compendium document from four sources: the raw wiki pages, the item list, an optional
 * table of encounter options and the game's own texts. quellen_lesen reads and judges the sources,
 * Spielindex makes the game records searchable, and the Bau methods append one entry after another
 * to a shared list that kompendium then sorts and counts. vorbereiten adds the comparisons with
 * the pack pages and the previous compendium, and produces the item list extended with game texts,
 * still without writing. Writing is a separate step: schreiben takes both results, speichern only
 * the compendium, items_ergaenzen only the item list. A source that can't be used ends the run
 * with a Baufehler, which anmelden turns into an error value for its caller.
 */
#include "game/codex_bauen.hpp"

#include <algorithm>
#include <chrono>
#include <expected>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "foundation/datenformen.hpp"
#include "foundation/helfer.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/pfade.hpp"
#include "foundation/quelldatei.hpp"
#include "foundation/speicher.hpp"
#include "foundation/textform.hpp"
#include "foundation/textvergleich.hpp"
#include "foundation/zeit.hpp"
#include "game/codex.hpp"
#include "game/game_texts.hpp"

namespace qv::codex_bauen {

namespace {

using textform::flach;
using textvergleich::getrimmt;
using textvergleich::klein;

// The user-interface keys of the game's encounters section: no encounters.
constexpr std::array<const char*, 5> UI_IN_BEGEGNUNG = {"available_in_full_version", "unlockable_in_full_version",
                                                         "unlock", "used", "unused"};
// Searched for in the klein() form of an English game text, so the marker has to stay in the form
// that klein() yields.
constexpr const char* GESCHENK_MARKER = "you can't triple presents";
// Page slugs for which plaetze() looks up a game key. A slot page whose slug is not listed here
// still gets its game record if the slug equals the key exactly.
constexpr std::array<const char*, 19> PLATZ_SLUGS = {"artillery", "bleed",     "burn",  "crit",  "damage",
                                                     "heal",      "hex",       "magic", "melee", "midas",
                                                     "multicast", "night",     "pandora", "poison", "shield",
                                                     "shock",     "time",      "vitality", "wild"};
// Areas taken over from the game without wiki structure.
constexpr std::array<const char*, 10> NUR_SPIEL_BEREICHE = {"duos",       "beutel",    "kampflog",    "turmskin",
                                                            "tutorial",   "seltenheit", "glueckswurf", "oberflaeche",
                                                            "vorabzugang", "spielertitel"};
// Marks of a game record copied into its entry when set.
constexpr std::array<const char*, 7> KOPIERTE_MARKEN = {"platzhalter",     "unuebersetzt", "quell_abschnitt",
                                                        "quell_schluessel", "textart",      "sternstufen",
                                                        "textluecken"};
// The fields ergaenzt() sets on an item. The list serves only the report of items_ergaenzen and
// does not drive the extension, so a change to the fields there has to be repeated here.
constexpr std::array<const char*, 6> NEUE_ITEMFELDER = {"texte_de",         "texte_en",       "ability_de",
                                                        "ability_en_spiel", "ability_stufen", "ability_quelle"};

// begegnungen() skips these keys and uebrige() picks them up for the interface area. Both use this
// one test or its list, so a key is neither lost nor entered twice between the two.
bool ist_ui_schluessel(std::string_view k) {
  return std::find(UI_IN_BEGEGNUNG.begin(), UI_IN_BEGEGNUNG.end(), k) != UI_IN_BEGEGNUNG.end();
}

const Json& feld(const Json& j, std::string_view k) { return json_io::feld(j, k); }

std::string getrimmt_feld(const Json* j, std::string_view k) { return j ? getrimmt(json_io::feldtext(*j, k)) : ""; }

// A null record or an "extra" that is no object yields a shared empty object. Callers can
// therefore chain feld(extra(r), ...) without testing the record first, and the returned reference
// stays valid in either case.
const Json& extra(const Json* j) {
  static const Json leer = Json::object();
  if (!j) return leer;
  const Json& e = feld(*j, "extra");
  return e.is_object() ? e : leer;
}

// Text lists keep empty strings as placeholders for levels without text, so the question is
// whether one line has content, not whether the list has elements.
bool hat_inhalt(const std::vector<std::string>& texte) {
  return std::any_of(texte.begin(), texte.end(), [](const std::string& t) { return !t.empty(); });
}

std::string erster_text(const std::vector<std::string>& texte) {
  for (const auto& t : texte)
    if (!t.empty()) return t;
  return "";
}

Json wert_oder_null(const Json& j, std::string_view k) {
  const Json& w = feld(j, k);
  return w.is_null() ? Json() : w;
}

// Decides whether a mark is worth copying. Null, false and empty strings, arrays or objects count
// as not set, while a number counts as set even when it is 0.
bool gesetzt(const Json& w) {
  if (w.is_null()) return false;
  // Json's own empty() is false for every string value, even "", so strings need the second test
  // on their content.
  if (w.is_string() || w.is_array() || w.is_object()) return !w.empty() && !(w.is_string() && w.get<std::string>().empty());
  if (w.is_boolean()) return w.get<bool>();
  return true;
}

// ---------------------------------------------------------------------------
// The sources. One that is missing is empty where the build can go without it; one that
// is there but damaged stops the build: read as empty, it would be written into a
// compendium without its data, and the old compendium would be gone.

constexpr const char* RAT_ERNTE =
    "bitte die Datei pruefen oder durch die eigene Wiki-Ernte ersetzen (quarn-dev datensatz --ziel ORDNER schreibt einen "
    "Probesatz)";
constexpr const char* RAT_SPIELTEXTE =
    "quarn-dev game_texts speichern schreibt sie aus dem installierten Spiel neu (Spielordner: QUARN_SPIEL_PFAD)";

// The build's message for a source that can't be used: the file and what is wrong with it.
std::string unbrauchbar(const fs::path& datei, std::string_view grund, std::string_view rat) {
  return fmt::format("{} - nichts geschrieben; {}.", quelldatei::benennen(datei, grund), rat);
}

// A source file's JSON, or the build's message naming it.
Json quelle_lesen(const fs::path& datei, std::string_view rat) {
  // A damaged source is not replaced by an empty value here; the error text becomes a Baufehler
  // that names the file and carries the advice in rat.
  auto gelesen = quelldatei::json_lesen(datei);
  if (!gelesen) throw Baufehler(unbrauchbar(datei, gelesen.error(), rat));
  return std::move(*gelesen);
}

// ---------------------------------------------------------------------------
// Game texts.

struct Spieltexte {
  // The records are owned here. A Spielindex built from them keeps pointers into this array, so it
  // must neither change nor go away while the index is in use.
  Json eintraege = Json::array();
  std::string quelle;
  fs::path datei;  // the cache, or the game's locale folder
};

// Tries the installed game, then the cache file in the data folder. An exception or an empty
// result from the game only leads on to the cache, whereas a cache that exists but is damaged
// throws. With nur_konserve the game is not asked at all, so the result depends on the data folder
// alone.
Spieltexte spieltexte_lesen(const fs::path& datenverz, bool nur_konserve) {
  Spieltexte st;
  // The installed game first; what its module read from a cache instead is checked below like any cache.
  if (!nur_konserve && game_texts::spiel_verfuegbar()) {
    try {
      Json alle = game_texts::alle();
      if (alle.is_array() && !alle.empty() && json_io::feld(game_texts::laden(), "quelle") == "spiel") {
        st.eintraege = std::move(alle);
        st.quelle = "spiel";
        st.datei = game_texts::sprachverzeichnis().value_or(fs::path());
        return st;
      }
    } catch (const std::exception&) {
      // The cache of the folder below is the second source.
    }
  }
  const fs::path konserve = datenverz / game_texts::KONSERVE;
  std::error_code ec;
  // exists() follows a link and says false if its target is gone. The extra is_symlink() test
  // sends such a link on to the reading step, where it is reported as an unusable file and not as
  // an absent one. The error_code overloads keep both queries from throwing.
  if (fs::exists(konserve, ec) || fs::is_symlink(konserve, ec)) {
    Json doc = quelle_lesen(konserve, RAT_SPIELTEXTE);
    if (auto grund = datenformen::spieltexte_mangel(doc)) throw Baufehler(unbrauchbar(konserve, *grund, RAT_SPIELTEXTE));
    st.eintraege = std::move(doc["eintraege"]);
    st.quelle = "zwischenspeicher";
    st.datei = konserve;
    return st;
  }
  // Tells two failures apart: the game is there but its language files gave no records, or there
  // is neither game nor cache. The first message can therefore name the folder that was tried.
  if (!nur_konserve && game_texts::spiel_verfuegbar())
    throw Baufehler(fmt::format("Keine Spieltexte - die Sprachdateien in {} geben nichts her und {} fehlt.",
                                game_texts::sprachverzeichnis().value_or(fs::path()).string(), konserve.string()));
  throw Baufehler("Keine Spieltexte - weder Spiel noch data/spieltexte.json.");
}

// Game records by area in game order, and by (area, key).
struct Spielindex {
  // The three views hold pointers into the array given to the constructor and own nothing. That
  // array has to outlive the index and must not grow or be moved from in the meantime.
  std::vector<const Json*> reihe;
  std::map<std::string, std::vector<const Json*>> nach_bereich;
  std::map<std::pair<std::string, std::string>, const Json*> nach_schluessel;

  // With two records for the same area and key, emplace keeps the first for finde(), while reihe
  // and nach_bereich hold both. Elements that are no objects are left out of all three views.
  explicit Spielindex(const Json& eintraege) {
    for (const auto& e : eintraege) {
      if (!e.is_object()) continue;
      reihe.push_back(&e);
      const std::string b = json_io::feldtext(e, "bereich"), k = json_io::feldtext(e, "schluessel");
      nach_bereich[b].push_back(&e);
      nach_schluessel.emplace(std::make_pair(b, k), &e);
    }
  }
  // An unknown area yields a shared empty list, so callers can loop over the result without asking
  // whether the area exists.
  const std::vector<const Json*>& bereich(const std::string& b) const {
    static const std::vector<const Json*> leer;
    const auto it = nach_bereich.find(b);
    return it == nach_bereich.end() ? leer : it->second;
  }
  const Json* finde(const std::string& b, const std::string& k) const {
    const auto it = nach_schluessel.find({b, k});
    return it == nach_schluessel.end() ? nullptr : it->second;
  }
};

// ---------------------------------------------------------------------------
// One entry.

struct Eingabe {
  // Collects what baue_eintrag needs for one entry. spiel and seite are borrowed and may each be
  // null; they have to stay valid until baue_eintrag has returned, and the entry itself holds only
  // copies.
  Eingabe(std::string b, std::string s, const Json* sp = nullptr, const Json* se = nullptr)
      : bereich(std::move(b)), slug(std::move(s)), spiel(sp), seite(se) {}
  std::string bereich;
  std::string slug;
  const Json* spiel = nullptr;
  const Json* seite = nullptr;
  // The fields from here on steer the fallbacks: name_de_sonst applies only if the game has no
  // German name, bild and url take precedence over the page's values, and bild_raten set to false
  // forbids using the game record's sprite.
  std::string name_de_sonst;
  std::optional<std::string> bild;
  std::optional<std::string> url;
  Json marken = Json::object();
  bool bild_raten = true;
};

// Merges a game record and a wiki page into one entry, field by field, and notes under "herkunft"
// where each part came from. Game values win for names and texts, page values for sprite and
// address. Either side may be missing; with neither, the name falls back to name_de_sonst and then
// to the slug.
Json baue_eintrag(const Eingabe& ein) {
  const Json* spiel = ein.spiel;
  const Json* seite = ein.seite;
  const std::vector<std::string> de = spiel ? bereinigt(feld(*spiel, "texte_de")) : std::vector<std::string>{};
  std::vector<std::string> en = spiel ? bereinigt(feld(*spiel, "texte_en")) : std::vector<std::string>{};
  std::string wiki = getrimmt_feld(seite, "effekt");
  if (wiki.empty()) wiki = getrimmt_feld(seite, "beschreibung");
  const bool spiel_en = hat_inhalt(en), spiel_de = hat_inhalt(de);
  // The wiki text steps in only for missing English game text, even if German text exists. A
  // record with German lines alone plus a page with an "effekt" thus gives texts in both
  // languages, with quelle_text "spiel:de" and herkunft.texte "extern".
  const bool wiki_genutzt = !spiel_en && !wiki.empty();
  if (wiki_genutzt) en = {wiki};

  const std::string name_en_spiel = getrimmt_feld(spiel, "name_en"), name_seite = getrimmt_feld(seite, "name");
  const std::string name_en = !name_en_spiel.empty() ? name_en_spiel : name_seite;
  const std::string name_de_spiel = getrimmt_feld(spiel, "name_de");
  const std::string name_de = !name_de_spiel.empty() ? name_de_spiel : ein.name_de_sonst;
  const std::string name = !name_en.empty() ? name_en : !name_de.empty() ? name_de : ein.slug;

  Json url;
  if (ein.url && !ein.url->empty()) url = *ein.url;
  else if (!getrimmt_feld(seite, "url").empty()) url = json_io::feldtext(*seite, "url");
  const bool seite_hat_url = seite && !json_io::feldtext(*seite, "url").empty();

  Json sprite, sprite_herkunft;
  // The sprite is chosen in falling order: the caller's image, the page's image, the game record's
  // own. The last is used only if neither caller nor page gives an address and bild_raten allows
  // it; otherwise the sprite stays null and the unused name is recorded further down.
  const std::string spiel_bild = json_io::feldtext(extra(spiel), "sprite");
  if (ein.bild && !ein.bild->empty()) {
    sprite = *ein.bild;
    sprite_herkunft = "abgeleitet";
  } else if (seite && !json_io::feldtext(*seite, "sprite").empty()) {
    sprite = json_io::feldtext(*seite, "sprite");
    sprite_herkunft = "extern";
  } else if (ein.bild_raten && !(ein.url && !ein.url->empty()) && !seite_hat_url && !spiel_bild.empty()) {
    sprite = spiel_bild;
    sprite_herkunft = "spiel";
  }

  std::string quelle_text = "keiner";
  bool rueckfall = false;
  // The order of the cases matters, because rueckfall means that a German reader gets English: it
  // becomes true only in the two branches reached without German game text. An entry without text
  // in either language keeps "keiner" and false.
  if (spiel_de && spiel_en) quelle_text = "spiel:de+en";
  else if (spiel_de) quelle_text = "spiel:de";
  else if (spiel_en) quelle_text = "spiel:en", rueckfall = true;
  else if (wiki_genutzt) quelle_text = "extern:en", rueckfall = true;

  Json struktur;
  if (seite && spiel) struktur = "extern+spiel";
  else if (seite) struktur = "extern";
  else if (spiel) struktur = "spiel";

  Json herkunft = Json::object();
  herkunft["name"] = !name_en_spiel.empty() ? Json("spiel") : !name_seite.empty() ? Json("extern") : Json();
  herkunft["name_de"] = !name_de_spiel.empty() ? Json("spiel") : !ein.name_de_sonst.empty() ? Json("i18n") : Json();
  herkunft["texte"] = spiel_en ? Json("spiel") : wiki_genutzt ? Json("extern") : Json();
  herkunft["texte_de"] = spiel_de ? Json("spiel") : Json();
  herkunft["sprite"] = sprite_herkunft;
  herkunft["struktur"] = struktur;

  Json x = Json::object();
  x["herkunft"] = herkunft;
  x["text_rueckfall"] = rueckfall;
  // en may hold the wiki text by now, so an entry counts as English only even when its English
  // text is not from the game.
  x["nur_englisch"] = hat_inhalt(en) && !spiel_de;
  Json sprachen = Json::array();
  if (spiel_de) sprachen.push_back("de");
  if (hat_inhalt(en)) sprachen.push_back("en");
  x["sprachen"] = sprachen;
  if (!getrimmt_feld(seite, "beschreibung").empty()) x["beschreibung_en"] = getrimmt_feld(seite, "beschreibung");
  // Keeps the game's sprite name when another image was chosen or none at all. A null sprite also
  // differs from the string, so an entry left without image still shows which name was passed
  // over.
  if (!spiel_bild.empty() && Json(spiel_bild) != sprite) x["sprite_vermutung_verworfen"] = spiel_bild;
  for (const char* m : KOPIERTE_MARKEN) {
    const Json& w = feld(extra(spiel), m);
    if (gesetzt(w)) x[m] = w;
  }
  // The caller's marks are written last and replace marks of the same name set above.
  for (const auto& [k, w] : ein.marken.items()) x[k] = w;

  Json e = Json::object();
  e["slug"] = ein.slug;
  e["bereich"] = ein.bereich;
  e["name"] = name;
  e["name_de"] = name_de;
  e["sprite"] = sprite;
  e["texte"] = en;
  e["texte_de"] = de;
  e["quelle_text"] = quelle_text;
  e["quelle_struktur"] = struktur;
  e["url"] = url;
  e["extra"] = x;
  return e;
}

// ---------------------------------------------------------------------------
// The areas.

struct Bau {
  // Keeps references to the sources and the index, which must outlive it. Each area method appends
  // to eintraege, and bericht and zusammengelegt gather what kompendium later puts beside the
  // entries.
  Bau(const Json& r, const Json& i, const Json& o, const Spielindex& s) : roh(r), items(i), optionen(o), spiel(s) {}
  const Json& roh;
  const Json& items;
  const Json& optionen;
  const Spielindex& spiel;
  std::vector<Json> eintraege;
  Json bericht = Json::object();
  Json zusammengelegt = Json::array();

  // A category that is absent or no array reads as an empty list, so the area methods then produce
  // only the game's own records.
  const Json& seiten(const std::string& kategorie) const {
    static const Json leer = Json::array();
    const Json& s = feld(roh, kategorie);
    return s.is_array() ? s : leer;
  }

  // A slug counts as a present if the wiki has a present page for it or one of its English game
  // lines contains the marker. The item list is worked through first, then the game records it
  // does not name, so that a record already covered by the list gets no second entry.
  void gegenstaende() {
    std::set<std::string> geschenke;
    for (const auto& s : seiten("present")) geschenke.insert(json_io::feldtext(s, "slug"));
    for (const Json* r : spiel.bereich("gegenstand"))
      for (const auto& t : bereinigt(feld(*r, "texte_en")))
        if (klein(t).find(GESCHENK_MARKER) != std::string::npos) geschenke.insert(json_io::feldtext(*r, "schluessel"));
    std::map<std::string, const Json*> geschenkseiten;
    for (const auto& s : seiten("present")) geschenkseiten.emplace(json_io::feldtext(s, "slug"), &s);

    std::set<std::string> in_liste;
    std::vector<Json> liste;
    std::vector<Json> seitenkopien;
    seitenkopien.reserve(items.is_array() ? items.size() : 0);
    for (const auto& it : items.is_array() ? items : Json::array()) {
      const std::string slug = json_io::feldtext(it, "slug");
      if (slug.empty()) continue;
      in_liste.insert(slug);
      Eingabe ein(geschenke.count(slug) ? "geschenk" : "gegenstand", slug);
      ein.spiel = spiel.finde("gegenstand", slug);
      // The address decides whether the item is treated as having a wiki page. Without one its
      // sprite goes in as an explicit image, and its ability and description do not serve as wiki
      // text.
      const bool hat_seite = !json_io::feldtext(it, "url").empty();
      if (hat_seite) {
        // Recasts the item in the form of a wiki page, since baue_eintrag reads "effekt" and
        // "beschreibung" where the item list has "ability" and "description".
        seitenkopien.push_back(Json{{"name", wert_oder_null(it, "name")},
                                    {"sprite", wert_oder_null(it, "sprite")},
                                    {"url", wert_oder_null(it, "url")},
                                    {"effekt", wert_oder_null(it, "ability")},
                                    {"beschreibung", wert_oder_null(it, "description")}});
        ein.seite = &seitenkopien.back();
      }
      const std::string bild = json_io::feldtext(it, "sprite");
      ein.name_de_sonst = getrimmt(json_io::feldtext(it, "name_de"));
      if (!hat_seite && !bild.empty()) ein.bild = bild;
      // The item list decides on the image here. A differing sprite name in the game record ends
      // up only in "sprite_vermutung_verworfen".
      ein.bild_raten = false;
      ein.marken["seltenheit"] = wert_oder_null(it, "rarity");
      ein.marken["paket"] = wert_oder_null(it, "pack");
      ein.marken["schadensart"] = wert_oder_null(it, "damage_type");
      ein.marken["ability_en_quarn"] = wert_oder_null(it, "ability");
      ein.marken["in_items_json"] = true;
      if (!hat_seite) {
        ein.marken["ohne_quarn_seite"] = true;
        ein.marken["name_quelle"] = "spiel";
      }
      // Drops the first four characters, the length of "spr_", and compares the rest with the
      // slug: "spr_anker" fits the slug "anker", while "spr_hammer" would mark that item. The
      // length test keeps substr from being called past the end of a shorter name.
      if (!bild.empty() && flach(bild.size() > 4 ? bild.substr(4) : "") != flach(slug))
        ein.marken["sprite_weicht_ab"] = true;
      Json e = baue_eintrag(ein);
      // baue_eintrag labels an explicitly passed image "abgeleitet". For an item without page the
      // image came from the item list, so the origin is set to "extern" here, after the entry has
      // been built.
      if (!hat_seite) {
        auto& h = e["extra"]["herkunft"];
        if (!e["sprite"].is_null()) h["sprite"] = "extern";
        h["name"] = "spiel";
      }
      eintraege.push_back(std::move(e));
      ein.seite = nullptr;
    }
    for (const Json* r : spiel.bereich("gegenstand")) {
      const std::string slug = json_io::feldtext(*r, "schluessel");
      if (in_liste.count(slug)) continue;
      Eingabe ein(geschenke.count(slug) ? "geschenk" : "gegenstand", slug, r);
      const auto s = geschenkseiten.find(slug);
      if (s != geschenkseiten.end()) ein.seite = s->second;
      ein.marken["in_items_json"] = false;
      ein.marken["nur_im_spiel"] = true;
      // Only a guess formed from the key. It goes into a mark of its own and not into the "sprite"
      // field, so readers can tell it from an image that a source names.
      if (!ein.seite) ein.marken["sprite_vermutet"] = "spr_" + codex::kamelform(slug);
      eintraege.push_back(baue_eintrag(ein));
    }
  }

  using Markenbauer = std::function<Json(const Json& seite, const Json* spiel)>;

  // The wiki-structured areas: the category's pages first, then the game's own rest.
  void mit_quarn(const std::string& bereich, const std::string& kategorie, const std::vector<const Json*>& spielreihe,
                 const std::map<std::string, std::string>& zuordnung, const Markenbauer& marken) {
    // Pages find their record through zuordnung if it lists the slug, otherwise by a key equal to
    // the slug. Records that no page claimed follow as entries of their own, marked
    // "nur_im_spiel". A page without a record still gets its entry, so the callback has to cope
    // with a null record.
    std::map<std::string, const Json*> nach_schluessel;
    for (const Json* r : spielreihe) nach_schluessel.emplace(json_io::feldtext(*r, "schluessel"), r);
    std::set<std::string> genommen;
    for (const auto& s : seiten(kategorie)) {
      const std::string slug = json_io::feldtext(s, "slug");
      if (slug.empty()) continue;
      const auto z = zuordnung.find(slug);
      const std::string schluessel = z != zuordnung.end() ? z->second : slug;
      const auto r = nach_schluessel.find(schluessel);
      const Json* rec = r != nach_schluessel.end() ? r->second : nullptr;
      if (rec) genommen.insert(schluessel);
      Eingabe ein(bereich, slug, rec, &s);
      // The callback's object replaces all marks, so "spiel_schluessel" can only be added
      // afterwards. It appears just where the game key differs from the page's slug.
      ein.marken = marken(s, rec);
      if (schluessel != slug) ein.marken["spiel_schluessel"] = schluessel;
      eintraege.push_back(baue_eintrag(ein));
    }
    for (const Json* r : spielreihe) {
      const std::string k = json_io::feldtext(*r, "schluessel");
      if (genommen.count(k)) continue;
      Eingabe ein(bereich, k, r);
      ein.marken["nur_im_spiel"] = true;
      eintraege.push_back(baue_eintrag(ein));
    }
  }

  // Works in three steps: sort the game records into choices by group and group records, go
  // through the wiki pages and attach their group, then add the groups no page has covered.
  // Choices become entries of area "wahl", and their encounter lists their slugs under "optionen".
  // Page, group and group record are matched by their flach() form, since their spellings may
  // differ.
  void begegnungen() {
    // Choices grouped by their group, groups in order of first occurrence.
    std::vector<std::string> gruppenfolge;
    std::map<std::string, std::vector<const Json*>> gruppen;
    std::map<std::string, const Json*> gruppensaetze;  // flat key -> group record
    for (const Json* r : spiel.bereich("begegnung")) {
      const std::string k = json_io::feldtext(*r, "schluessel");
      if (ist_ui_schluessel(k)) continue;
      const std::string art = json_io::feldtext(extra(r), "art");
      if (art == "stufe") {
        std::string g = json_io::feldtext(extra(r), "gruppe");
        if (g.empty()) {  // a choice without group: its key without the stage number
          // "haendler12" becomes "haendler", so all numbered stages of one encounter land in the
          // same group. The emptiness test ends the loop for a key made of digits alone.
          g = k;
          while (!g.empty() && g.back() >= '0' && g.back() <= '9') g.pop_back();
        }
        // The map sorts its keys, so the order of first occurrence is kept separately. The count()
        // test has to come before gruppen[g], which would create the group and hide that it is
        // new.
        if (!gruppen.count(g)) gruppenfolge.push_back(g);
        gruppen[g].push_back(r);
      } else if (art == "gruppe") {
        gruppensaetze.emplace(flach(k), r);
      }
    }
    // A stage that is missing or no number counts as 0 and sorts to the front; the stable sort
    // leaves choices of equal stage in game order.
    auto stufe = [](const Json* r) {
      const Json& s = feld(extra(r), "stufe");
      return s.is_number() ? s.get<double>() : 0.0;
    };
    for (auto& [g, liste] : gruppen)
      std::stable_sort(liste.begin(), liste.end(), [&](const Json* a, const Json* b) { return stufe(a) < stufe(b); });

    // Appends the entry for one choice and returns its slug, so that the encounter can list it.
    // seite is null for a group without wiki page, position is null for a choice the options table
    // did not name, and an empty bild means that no image is known.
    auto wahl = [&](const Json* r, const Json* seite, const std::string& begegnung, Json position,
                    const std::string& bild) {
      // The page is deliberately not handed to baue_eintrag as ein.seite: it describes the whole
      // encounter, and its name or text would fill gaps in the single choice. Only its address is
      // passed on.
      Eingabe ein("wahl", json_io::feldtext(*r, "schluessel"), r);
      if (!bild.empty()) ein.bild = bild;
      if (seite && !json_io::feldtext(*seite, "url").empty()) ein.url = json_io::feldtext(*seite, "url");
      ein.bild_raten = false;
      ein.marken["begegnung"] = begegnung;
      ein.marken["stufe"] = wert_oder_null(extra(r), "stufe");
      ein.marken["position"] = position;
      ein.marken["sprite_quelle"] = bild.empty() ? "abgeleitet" : "extern";
      if (!bild.empty()) {
        const std::string ohne = bild.size() > 4 ? bild.substr(4) : "";
        // Says how far the image can be tied to the choice: "eigenname" if its name without the
        // four leading characters matches the choice's English name, otherwise "ladereihenfolge".
        ein.marken["zuordnung"] = flach(ohne) == flach(getrimmt_feld(r, "name_en")) ? "eigenname" : "ladereihenfolge";
      }
      const Json& x = extra(r);
      if (gesetzt(feld(x, "tipp_de")) || gesetzt(feld(x, "tipp_en"))) {
        ein.marken["tipp_de"] = wert_oder_null(x, "tipp_de");
        ein.marken["tipp_en"] = wert_oder_null(x, "tipp_en");
      }
      if (bild.empty()) {
        const std::string s = ein.slug;
        ein.marken["sprite_vermutet"] = "spr_" + (s.find('_') != std::string::npos ? codex::kamelform(s) : s);
      }
      Json e = baue_eintrag(ein);
      // baue_eintrag saw no page and therefore noted "spiel" as structure and "abgeleitet" for a
      // passed image. With a page both are corrected, and the image origin becomes null if there
      // is no image.
      if (seite) {
        e["quelle_struktur"] = "extern+spiel";
        e["extra"]["herkunft"]["struktur"] = "extern+spiel";
        e["extra"]["herkunft"]["sprite"] = bild.empty() ? Json() : Json("extern");
      }
      eintraege.push_back(std::move(e));
      return ein.slug;
    };

    const Json& optionskarte = feld(optionen, "begegnungen");
    int zugeordnet = 0;
    Json offen = Json::array();
    std::set<std::string> erledigt;
    for (const auto& seite : seiten("encounter")) {
      const std::string slug = json_io::feldtext(seite, "slug");
      if (slug.empty()) continue;
      const std::string f = flach(slug);
      const auto gs = gruppensaetze.find(f);
      const Json* gruppensatz = gs != gruppensaetze.end() ? gs->second : nullptr;
      const std::vector<const Json*>* wahlen = nullptr;
      // Takes the first group whose flat name fits the page. The pointer into the map stays valid,
      // as a std::map does not move its elements when others are added.
      for (const auto& g : gruppenfolge)
        if (flach(g) == f) {
          wahlen = &gruppen[g];
          break;
        }
      // Marked as done even if no group was found. The closing step skips groups by this flat
      // name, so an encounter with a page is not entered a second time as known to the game only.
      erledigt.insert(f);
      std::map<std::string, const Json*> nach_name;
      // With two choices of the same name the later one wins, which after sorting is the one with
      // the higher stage. The other is not lost: it is not in genommen and is appended without
      // position below.
      if (wahlen)
        for (const Json* r : *wahlen) nach_name[flach(getrimmt_feld(r, "name_en"))] = r;
      Json optionsslugs = Json::array(), optionsnamen = Json::array();
      std::set<const Json*> genommen;
      const Json& opts = feld(feld(optionskarte, slug), "optionen");
      int nummer = 0;
      for (const auto& o : opts.is_array() ? opts : Json::array()) {
        // Counts before the match is tried, so positions follow the options table: if the second
        // of three options finds no choice, the third still gets position 3.
        ++nummer;
        const std::string oname = json_io::feldtext(o, "name");
        optionsnamen.push_back(oname);
        const auto t = nach_name.find(flach(oname));
        // An option with an empty flat name counts as open even if found, because choices without
        // an English name sit under that same empty key and would be matched by accident.
        if (t == nach_name.end() || flach(oname).empty()) {
          offen.push_back(slug + "/" + oname);
          continue;
        }
        ++zugeordnet;
        genommen.insert(t->second);
        optionsslugs.push_back(wahl(t->second, &seite, slug, nummer, json_io::feldtext(o, "sprite")));
      }
      // Choices the table did not name follow the matched ones, in stage order and with a null
      // position.
      if (wahlen)
        for (const Json* r : *wahlen)
          if (!genommen.count(r)) optionsslugs.push_back(wahl(r, &seite, slug, Json(), ""));
      Eingabe ein("begegnung", slug, gruppensatz, &seite);
      ein.marken["erster_tag"] = wert_oder_null(seite, "erster_tag");
      ein.marken["optionen"] = optionsslugs;
      ein.marken["optionen_namen"] = optionsnamen;
      ein.marken["spiel_gruppe"] = gruppensatz ? Json(json_io::feldtext(*gruppensatz, "schluessel")) : Json();
      eintraege.push_back(baue_eintrag(ein));
    }
    // Groups without a wiki page, sorted by name so that the report does not depend on the order
    // of the game's files. Their image is again only a guess in a mark.
    std::vector<std::string> rest;
    for (const auto& g : gruppenfolge)
      if (!erledigt.count(flach(g))) rest.push_back(g);
    std::sort(rest.begin(), rest.end());
    Json ohne = Json::array();
    for (const auto& g : rest) {
      ohne.push_back(g);
      Json optionsslugs = Json::array();
      for (const Json* r : gruppen[g]) optionsslugs.push_back(wahl(r, nullptr, g, Json(), ""));
      const auto gs = gruppensaetze.find(flach(g));
      const Json* gruppensatz = gs != gruppensaetze.end() ? gs->second : nullptr;
      Eingabe ein("begegnung", g, gruppensatz);
      ein.marken["optionen"] = optionsslugs;
      ein.marken["nur_im_spiel"] = true;
      ein.marken["spiel_gruppe"] = gruppensatz ? Json(json_io::feldtext(*gruppensatz, "schluessel")) : Json();
      ein.marken["sprite_vermutet"] = "spr_" + codex::kamelform(g);
      eintraege.push_back(baue_eintrag(ein));
    }
    bericht["optionen_zugeordnet"] = zugeordnet;
    bericht["optionen_offen"] = offen;
    bericht["gruppen_ohne_quarn"] = ohne;
  }

  void plaetze() {
    // Finds the game key for each listed slot slug. The comparison uses the flat form, but the
    // record's own spelling is stored, because mit_quarn looks the key up exactly.
    std::map<std::string, std::string> zuordnung;
    const auto& rec = spiel.bereich("platz");
    for (const char* slug : PLATZ_SLUGS) {
      const std::string s = slug;
      // The first candidate that hits wins. For "damage" these are "damage", "damageslot" and
      // "dmg"; for other slugs the third repeats the first and changes nothing.
      for (const std::string& kandidat : {s, s + "slot", s == "damage" ? std::string("dmg") : s}) {
        const auto t = std::find_if(rec.begin(), rec.end(),
                                    [&](const Json* r) { return flach(json_io::feldtext(*r, "schluessel")) == flach(kandidat); });
        if (t != rec.end()) {
          zuordnung[s] = json_io::feldtext(**t, "schluessel");
          break;
        }
      }
    }
    mit_quarn("platz", "slot", rec, zuordnung, [](const Json&, const Json* r) {
      return Json{{"objekt", r ? wert_oder_null(extra(r), "objekt_vermutet") : Json()}, {"objekt_quelle", "abgeleitet"}};
    });
  }

  void pakete_und_typen() {
    std::set<std::string> paketslugs;
    for (const auto& s : seiten("pack")) paketslugs.insert(json_io::feldtext(s, "slug"));
    std::vector<const Json*> pakete, typen;
    // The game keeps packs and types in one area, and only a wiki pack page tells them apart. A
    // pack that has no page is therefore entered as a type.
    for (const Json* r : spiel.bereich("typ")) (paketslugs.count(json_io::feldtext(*r, "schluessel")) ? pakete : typen).push_back(r);
    mit_quarn("paket", "pack", pakete, {}, [](const Json& s, const Json*) {
      return Json{{"anzahl_items", wert_oder_null(s, "anzahl_items")},
                  {"items", wert_oder_null(s, "items")},
                  {"items_vollstaendig", wert_oder_null(s, "items_vollstaendig")},
                  {"paket_tag", wert_oder_null(s, "paket_tag")}};
    });
    for (const Json* r : typen) {
      Eingabe ein("typ", json_io::feldtext(*r, "schluessel"), r);
      ein.marken["ist_paket"] = false;
      eintraege.push_back(baue_eintrag(ein));
    }
  }

  void effekte() {
    // Remembers where the effects begin, so that the name step touches only the entries added by
    // this method.
    const std::size_t anfang = eintraege.size();
    mit_quarn("effekt", "status", spiel.bereich("effekt"), {},
              [](const Json& s, const Json*) { return Json{{"typ", wert_oder_null(s, "typ")}}; });
    for (std::size_t i = anfang; i < eintraege.size(); ++i) effektname(eintraege[i]);
  }

  // An effect's text starts with the term itself ("Bleed: ..."): its German name.
  static void effektname(Json& e) {
    if (!json_io::feldtext(e, "name_de").empty()) return;
    std::vector<std::string> de, en;
    for (const auto& t : e["texte_de"]) de.push_back(t.get<std::string>());
    for (const auto& t : e["texte"]) en.push_back(t.get<std::string>());
    const std::string tde = erster_text(de), ten = erster_text(en);
    const auto pde = tde.find(':'), pen = ten.find(':');
    // Both texts need a colon, and the part before it must be the entry's own name in English.
    // With "Bleed: ..." and "Blutung: ..." for an entry named "Bleed", the German name becomes
    // "Blutung". An English prefix of more than 24 characters or one that differs from the name
    // leaves the entry as it is.
    if (pde == std::string::npos || pen == std::string::npos) return;
    const std::string vde = getrimmt(tde.substr(0, pde)), ven = getrimmt(ten.substr(0, pen));
    if (vde.empty() || ven.empty() || helfer::zeichenzahl(ven) > 24) return;
    const std::string name = json_io::feldtext(e, "name");
    if (flach(ven) != flach(!name.empty() ? name : json_io::feldtext(e, "slug"))) return;
    e["name_de"] = vde;
    e["name"] = ven;
    e["extra"]["herkunft"]["name_de"] = "abgeleitet:textpraefix";
    e["extra"]["name_de_geprueft"] = "englischer Praefix stimmt mit Namen";
  }

  // Two records for one key: the German half in "ui", the English one in "encounters".
  static Json verschmelzen(const Json& a, const Json& b) {
    // The first record is the base and the second only fills gaps. Names are filled one by one,
    // but a text list is taken over whole and only if the first has no line with content, so lines
    // from the two records do not mix within a list.
    Json r = a;
    for (const char* k : {"name_de", "name_en"})
      if (json_io::feldtext(r, k).empty() && !json_io::feldtext(b, k).empty()) r[k] = b[k];
    for (const char* k : {"texte_de", "texte_en"})
      if (!hat_inhalt(bereinigt(feld(r, k))) && gesetzt(feld(b, k))) r[k] = b[k];
    if (!r["extra"].is_object()) r["extra"] = Json::object();
    // The set drops duplicates and sorts, so the joined name does not depend on which record came
    // first: "ui" and "encounters" give "encounters+ui".
    std::set<std::string> abschnitte;
    for (const Json* j : {&a, &b}) {
      const std::string s = json_io::feldtext(extra(j), "quell_abschnitt");
      if (!s.empty()) abschnitte.insert(s);
    }
    std::string verbunden;
    for (const auto& s : abschnitte) verbunden += (verbunden.empty() ? "" : "+") + s;
    std::set<std::string> schluessel;
    for (const Json* j : {&a, &b})
      for (const auto& k : feld(extra(j), "quell_schluessel"))
        if (k.is_string()) schluessel.insert(k.get<std::string>());
    r["extra"]["quell_abschnitt"] = verbunden;
    r["extra"]["quell_schluessel"] = Json(std::vector<std::string>(schluessel.begin(), schluessel.end()));
    r["extra"]["zusammengelegt"] = true;
    return r;
  }

  // Takes over the areas that have no wiki pages, in game order. Interface keys that also occur in
  // the encounters section are merged into a single entry; the second loop adds those that occur
  // only there, with verschmolzen keeping out the ones already merged.
  void uebrige() {
    std::set<std::string> verschmolzen;
    std::vector<Json> gemischt;
    gemischt.reserve(UI_IN_BEGEGNUNG.size());
    for (const Json* r : spiel.reihe) {
      const std::string b = json_io::feldtext(*r, "bereich");
      if (std::find(NUR_SPIEL_BEREICHE.begin(), NUR_SPIEL_BEREICHE.end(), b) == NUR_SPIEL_BEREICHE.end()) continue;
      const std::string k = json_io::feldtext(*r, "schluessel");
      Eingabe ein(b, k, r);
      if (b == "oberflaeche" && ist_ui_schluessel(k)) {
        if (const Json* zwilling = spiel.finde("begegnung", k)) {
          gemischt.push_back(verschmelzen(*r, *zwilling));
          // Replaces the record by the merged one before baue_eintrag runs, so texts, names and
          // copied marks all come from the merged version.
          ein.spiel = &gemischt.back();
          verschmolzen.insert(k);
          zusammengelegt.push_back(k);
        }
      }
      if (b == "duos") {
        ein.marken["untergruppe"] = wert_oder_null(extra(r), "untergruppe");
        ein.marken["einsprachig_englisch"] = true;
      }
      eintraege.push_back(baue_eintrag(ein));
    }
    for (const char* k : UI_IN_BEGEGNUNG) {
      const Json* r = spiel.finde("begegnung", k);
      if (!r || verschmolzen.count(k)) continue;
      Eingabe ein("oberflaeche", k, r);
      ein.marken["aus_abschnitt"] = "encounters";
      eintraege.push_back(baue_eintrag(ein));
    }
  }
};

// Counts the finished entries, per area and in total. It reads only what baue_eintrag and the area
// methods wrote, so renaming a field there changes these figures without an error.
Json statistik(const std::vector<Json>& eintraege) {
  Json je_bereich = Json::object(), je_quelle = Json::object();
  std::map<std::string, int> summe;
  for (const auto& e : eintraege) {
    const std::string b = json_io::feldtext(e, "bereich");
    if (!je_bereich.contains(b)) {
      Json z = Json::object();
      // Every area starts with all counters at 0, so a figure that does not occur still appears in
      // the result and the increment below finds a number to read.
      for (const char* k : {"gesamt", "deutsch", "nur_englisch", "ohne_text", "nur_name", "name_deutsch", "mit_sprite",
                            "mit_url"})
        z[k] = 0;
      je_bereich[b] = z;
    }
    Json& z = je_bereich[b];
    std::vector<std::string> de, en;
    for (const auto& t : e["texte_de"]) de.push_back(t.get<std::string>());
    for (const auto& t : e["texte"]) en.push_back(t.get<std::string>());
    std::vector<std::string> merkmale{"gesamt"};
    // Exactly one of the three applies to an entry, so within an area they add up to "gesamt".
    // German takes precedence: an entry with text in both languages counts as "deutsch".
    merkmale.push_back(hat_inhalt(de) ? "deutsch" : hat_inhalt(en) ? "nur_englisch" : "ohne_text");
    if (json_io::feldtext(e["extra"], "textart") == "name") merkmale.push_back("nur_name");
    if (!json_io::feldtext(e, "name_de").empty()) merkmale.push_back("name_deutsch");
    if (!e["sprite"].is_null()) merkmale.push_back("mit_sprite");
    if (!e["url"].is_null()) merkmale.push_back("mit_url");
    for (const auto& m : merkmale) {
      z[m] = z[m].get<int>() + 1;
      ++summe[m];
    }
    if (json_io::wahr(feld(e["extra"], "text_rueckfall"))) ++summe["rueckfall_englisch"];
    const std::string q = json_io::feldtext(e, "quelle_text");
    je_quelle[q] = je_quelle.contains(q) ? je_quelle[q].get<int>() + 1 : 1;
  }
  Json s = Json::object();
  s["eintraege"] = eintraege.size();
  s["je_bereich"] = je_bereich;
  s["je_quelle_text"] = je_quelle;
  // summe[k] creates a missing counter with 0, so a total without a hit is still written out.
  for (const char* k : {"mit_sprite", "mit_url", "deutsch", "nur_englisch", "ohne_text", "nur_name", "name_deutsch",
                        "rueckfall_englisch"})
    s[k] = summe[k];
  return s;
}

fs::path ordner(const std::optional<fs::path>& datenverz) { return datenverz ? *datenverz : pfade::daten_dir(); }

void datei_schreiben(const fs::path& ziel, const Json& wert) {
  std::error_code ec;
  // The error code is not looked at here; whether the call fails is decided by the write that
  // follows.
  fs::create_directories(ziel.parent_path(), ec);
  const auto ok = speicher::json_schreiben(ziel, wert, 1);
  if (!ok) throw Baufehler(ok.error());
}

// Every source of one build, read once and judged for its form.
struct Quellen {
  Json roh;
  Json items;
  // The options file is optional. This default provides the "begegnungen" key, which kompendium
  // and nicht_zu_wenige read through a const reference, where the key has to exist.
  Json optionen = Json{{"begegnungen", Json::object()}};
  Spieltexte spieltexte;
};

// Reads in a fixed order and stops at the first source that can't be used. The raw pages, the
// items and the game texts are required; only the options file may be absent.
Quellen quellen_lesen(const fs::path& verz, bool nur_konserve) {
  Quellen q;
  std::error_code ec;
  if (!fs::exists(verz / ROHDATEI, ec) && !fs::is_symlink(verz / ROHDATEI, ec))
    throw Baufehler(fmt::format("{} fehlt - nichts geschrieben; bitte die eigene Wiki-Ernte dorthin legen "
                                "(quarn-dev datensatz --ziel ORDNER schreibt einen Probesatz).",
                                (verz / ROHDATEI).string()));
  q.roh = quelle_lesen(verz / ROHDATEI, RAT_ERNTE);
  if (const auto grund = datenformen::wikiseiten_mangel(q.roh)) throw Baufehler(unbrauchbar(verz / ROHDATEI, *grund, RAT_ERNTE));
  q.items = items_lesen(verz);
  if (fs::exists(verz / OPTIONEN_DATEI, ec) || fs::is_symlink(verz / OPTIONEN_DATEI, ec)) {
    q.optionen = quelle_lesen(verz / OPTIONEN_DATEI, RAT_ERNTE);
    if (const auto grund = datenformen::optionen_mangel(q.optionen))
      throw Baufehler(unbrauchbar(verz / OPTIONEN_DATEI, *grund, RAT_ERNTE));
  }
  q.spieltexte = spieltexte_lesen(verz, nur_konserve);
  return q;
}

// Two entries under one slug would give the item two entries in the compendium.
void keine_doppelten_slugs(const fs::path& datei, const Json& items) {
  if (const auto grund = datenformen::slug_doppelt(items)) throw Baufehler(unbrauchbar(datei, *grund, RAT_ERNTE));
}

// A source holding far fewer entries than the figure it is judged by: the file, both
// figures and what the second one is.
void nicht_weniger(const fs::path& datei, std::size_t ist, std::size_t bezug, std::string_view was,
                   std::string_view rat) {
  if (quelldatei::zu_wenige(ist, bezug))
    throw Baufehler(unbrauchbar(datei, fmt::format("enthaelt nur {} - {} {}", quelldatei::eintraege(ist), was, bezug), rat));
}

// The game texts must still know the items that carry their texts from an earlier
// extension: a cache that lost them would strip the compendium of its German texts.
void spieltexte_genug(const Spieltexte& st, const Json& items, const Spielindex& index) {
  // Only items whose "ability_quelle" is "spiel" are counted, the value ergaenzt() sets. If 100
  // items carry it and the index still knows 30 of them, zu_wenige judges 30 against 100.
  std::size_t gefuehrt = 0, bekannt = 0;
  for (const auto& it : items) {
    if (json_io::feldtext(it, "ability_quelle") != "spiel") continue;
    ++gefuehrt;
    bekannt += index.finde("gegenstand", json_io::feldtext(it, "slug")) ? 1 : 0;
  }
  if (quelldatei::zu_wenige(bekannt, gefuehrt))
    throw Baufehler(unbrauchbar(st.datei,
                                fmt::format("kennt nur {} der {} Items, die {} mit Spieltexten fuehrt", bekannt,
                                            gefuehrt, ITEMDATEI),
                                RAT_SPIELTEXTE));
}

// Less is suspicious: no source may hold far fewer entries than the wiki's pack pages name
// or than the previous build in codex.json took from it.
void nicht_zu_wenige(const fs::path& verz, const Quellen& q) {
  // Collects the slugs as a set, so an item named on several pack pages is expected only once.
  std::set<std::string> genannt;
  for (const auto& seite : feld(q.roh, "pack"))
    for (const auto& slug : feld(seite, "items")) genannt.insert(slug.get<std::string>());
  if (auto grund = itemliste::genannte_fehlen(verz / ITEMDATEI, q.items, genannt,
                                              fmt::format("die Paketseiten in {}", ROHDATEI)))
    throw Baufehler(fmt::format("{} - nichts geschrieben; {}.", *grund, RAT_ERNTE));
  spieltexte_genug(q.spieltexte, q.items, Spielindex(q.spieltexte.eintraege));

  // The previous build's figures of its sources; a compendium that does not read judges nothing.
  const auto vorher = codex::fremde_json_datei(verz / KOMPENDIUM);
  // Without a readable previous compendium the build goes on, as on a first run. The checks
  // against the pack pages and the extended items above have been made by then.
  if (!vorher || !vorher->is_object()) return;
  // These are the figures kompendium() writes under "quellen", so the key names here and there
  // must agree. The category loop below runs over the old build's categories, so one that has
  // vanished from the raw pages is compared as well.
  const Json& quellen = feld(*vorher, "quellen");
  // Reads a count from a file that may hold anything: negative numbers, fractions and values of
  // other types become 0 and do not turn into huge unsigned numbers.
  const auto zahl = [](const Json& w) -> std::size_t {
    return w.is_number_unsigned() || (w.is_number_integer() && w.get<long long>() > 0) ? w.get<std::size_t>() : 0;
  };
  const std::string was = fmt::format("der letzte Bau in {} nahm", KOMPENDIUM);
  nicht_weniger(verz / ITEMDATEI, q.items.size(), zahl(feld(feld(quellen, "extern"), "items")), was, RAT_ERNTE);
  // Each wiki category on its own: one that lost its pages leaves their entries without the wiki's structure.
  for (const auto& [kategorie, n] : feld(feld(quellen, "extern"), "codex_roh").items())
    if (const std::size_t jetzt = feld(q.roh, kategorie).size(); quelldatei::zu_wenige(jetzt, zahl(n)))
      throw Baufehler(unbrauchbar(verz / ROHDATEI,
                                  fmt::format("\"{}\" enthaelt nur {} - {} {}", kategorie, quelldatei::eintraege(jetzt), was,
                                              zahl(n)),
                                  RAT_ERNTE));
  nicht_weniger(verz / OPTIONEN_DATEI, q.optionen["begegnungen"].size(),
                zahl(feld(feld(quellen, "extern"), "begegnung_optionen")), was, RAT_ERNTE);
  nicht_weniger(q.spieltexte.datei, q.spieltexte.eintraege.size(),
                zahl(feld(feld(quellen, "spieldateien"), "eintraege")), was, RAT_SPIELTEXTE);
}

// Runs the area methods, sorts their entries and adds the counts. It changes none of the sources
// and writes no file, so bauen() and vorbereiten() can share it.
Json kompendium(const Quellen& q, const Bauoptionen& optionen) {
  const Json& roh = q.roh;
  const Json& opts = q.optionen;
  const Spieltexte& st = q.spieltexte;
  const Spielindex index(st.eintraege);

  Bau bau(roh, q.items, opts, index);
  bau.gegenstaende();
  bau.mit_quarn("verbrauch", "consumable", index.bereich("verbrauch"), {}, [](const Json& s, const Json*) {
    return Json{{"typ", wert_oder_null(s, "typ")},
                {"paket", wert_oder_null(s, "pack")},
                {"kosten_gold", wert_oder_null(s, "kosten_gold")}};
  });
  bau.mit_quarn("suessigkeit", "candy", index.bereich("suessigkeit"), {}, [](const Json& s, const Json*) {
    return Json{{"verstaerkt", wert_oder_null(s, "verstaerkt")},
                {"bonus", wert_oder_null(s, "bonus")},
                {"kosten_gold", wert_oder_null(s, "kosten_gold")}};
  });
  bau.mit_quarn("perk", "perk", index.bereich("perk"), {}, [](const Json&, const Json* r) {
    Json m = Json::object();
    for (const char* k : {"nummer", "sonder", "freischaltung_de", "freischaltung_en"})
      m[k] = r ? wert_oder_null(extra(r), k) : Json();
    return m;
  });
  bau.begegnungen();
  bau.plaetze();
  bau.pakete_und_typen();
  bau.effekte();
  bau.uebrige();

  std::vector<Json>& e = bau.eintraege;
  // Orders by the rank of the area, then by slug, so the order of the calls above does not shape
  // the document. It shows only between entries with the same rank and slug, which the stable sort
  // leaves as they were added.
  std::stable_sort(e.begin(), e.end(), [](const Json& a, const Json& b) {
    const int ra = codex::reihenfolge(json_io::feldtext(a, "bereich")), rb = codex::reihenfolge(json_io::feldtext(b, "bereich"));
    return ra != rb ? ra < rb : json_io::feldtext(a, "slug") < json_io::feldtext(b, "slug");
  });

  Json kategorien = Json::object();
  for (const auto& [k, v] : roh.items()) kategorien[k] = v.is_array() ? v.size() : 0;
  Json doc = Json::object();
  // A time given by the caller replaces the clock, which lets two builds from the same sources
  // yield the same document.
  doc["erzeugt"] = optionen.erzeugt ? *optionen.erzeugt : zeit::iso_lokal();
  // The next run of nicht_zu_wenige() compares its sources with these figures, so each has to be
  // counted the same way in both places.
  doc["quellen"] = Json{{"extern",
                         {{"items", q.items.size()},
                          {"codex_roh", kategorien},
                          {"begegnung_optionen", opts["begegnungen"].size()}}},
                        {"spieldateien", {{"eintraege", st.eintraege.size()}, {"quelle", st.quelle}}}};
  Json bereiche = Json::object();
  for (const auto& x : e) {
    const std::string b = json_io::feldtext(x, "bereich");
    bereiche[b] = bereiche.contains(b) ? bereiche[b].get<int>() + 1 : 1;
  }
  doc["bereiche"] = bereiche;
  doc["eintraege"] = e;
  doc["begegnungen_bericht"] = bau.bericht;
  doc["zusammengelegt"] = bau.zusammengelegt;
  doc["statistik"] = statistik(e);
  if (!optionen.still) std::cout << fmt::format("  {} Eintraege in {} Bereichen", e.size(), bereiche.size()) << std::endl;
  return doc;
}

// The item list extended with the game's texts, and the report of the extension.
struct Ergaenzung {
  Json items;
  Json bericht;
};

// Works on its own copy of the list and returns it together with the report. An item without a
// game record stays unchanged, including fields from an earlier extension, and is named under
// "ohne_spieleintrag".
Ergaenzung ergaenzt(Json items, const Spielindex& index) {
  int mit_deutsch = 0, mit_englisch = 0, neu_gefuellt = 0, textluecken = 0;
  Json ohne = Json::array(), abweichend = Json::array();
  for (auto& it : items) {
    const std::string slug = json_io::feldtext(it, "slug");
    const Json* r = index.finde("gegenstand", slug);
    if (!r) {
      ohne.push_back(slug);
      continue;
    }
    const Json vorher = it;
    const auto de = bereinigt(feld(*r, "texte_de")), en = bereinigt(feld(*r, "texte_en"));
    // The levels follow the German text and use the English one only if there is no German.
    // Numbering starts at 1: for the lines "a", "" and "c" the levels are 1 and 3, and two levels
    // for three lines count as a gap.
    const auto& gewaehlt = !de.empty() ? de : en;
    Json stufen = Json::array();
    for (std::size_t i = 0; i < gewaehlt.size(); ++i)
      if (!gewaehlt[i].empty()) stufen.push_back(i + 1);
    const bool luecke = stufen.size() < gewaehlt.size();
    const std::string ade = erster_text(de), aen = erster_text(en);
    it["texte_de"] = de;
    it["texte_en"] = en;
    it["ability_de"] = ade.empty() ? Json() : Json(ade);
    it["ability_en_spiel"] = aen.empty() ? Json() : Json(aen);
    it["ability_stufen"] = stufen;
    it["ability_quelle"] = "spiel";
    // Guard: the extension adds and renews its six fields and keeps every other one of
    // this item. Items differ in their fields (an optional one missing, one of a
    // harvest's own): each is held only to what it carried itself.
    std::vector<std::string> fehlt;
    for (const auto& [k, w] : vorher.items())
      if (!it.contains(k)) fehlt.push_back(k);
    if (!fehlt.empty()) throw Baufehler(fmt::format("Feld verloren bei {}: {}", slug, fmt::join(fehlt, ", ")));
    const std::string ability = getrimmt(json_io::feldtext(it, "ability"));
    mit_deutsch += hat_inhalt(de) ? 1 : 0;
    mit_englisch += hat_inhalt(en) ? 1 : 0;
    // Counts items that had no ability text of their own and now have a German one. "ability"
    // itself is not written here, so the value read still is the harvest's.
    neu_gefuellt += ability.empty() && !ade.empty() ? 1 : 0;
    textluecken += luecke ? 1 : 0;
    // Records differing wordings only if both sides have text; the item keeps both, in "ability"
    // and "ability_en_spiel".
    if (!ability.empty() && !aen.empty() && ability != getrimmt(aen)) abweichend.push_back(slug);
  }
  Json bericht = Json::object();
  bericht["items"] = items.size();
  bericht["mit_deutsch"] = mit_deutsch;
  bericht["mit_englisch"] = mit_englisch;
  bericht["neu_gefuellt"] = neu_gefuellt;
  bericht["textluecken"] = textluecken;
  bericht["ability_abweichend"] = abweichend;
  bericht["ohne_spieleintrag"] = ohne;
  return {std::move(items), std::move(bericht)};
}

}  // namespace

// Turns a text value into a list of trimmed lines. Empty or null lines in the middle stay as empty
// strings, because the position stands for the level; only those at the end are dropped. ["a",
// null, "b", ""] becomes "a", "", "b", a single value becomes one line, and null gives an empty
// list. A list that is not empty thus ends with a line that has content.
std::vector<std::string> bereinigt(const Json& wert) {
  std::vector<std::string> aus;
  auto eins = [](const Json& w) {
    if (w.is_null()) return std::string();
    return getrimmt(w.is_string() ? w.get<std::string>() : json_io::py_text(w));
  };
  if (wert.is_array()) {
    for (const auto& w : wert) aus.push_back(eins(w));
  } else if (!wert.is_null()) {
    aus.push_back(eins(wert));
  }
  while (!aus.empty() && aus.back().empty()) aus.pop_back();
  return aus;
}

Json items_lesen(const fs::path& verz) {
  // The items are the compendium's core: without them, or with an entry half read, the
  // build would write codex.json without their data and items.json back without them.
  auto items = itemliste::fuer_schreiber(verz / ITEMDATEI);
  if (!items) throw Baufehler(fmt::format("{} - nichts geschrieben; {}.", items.error(), RAT_ERNTE));
  return std::move(*items);
}

// Builds without the duplicate check and the comparisons of vorbereiten() and leaves the item list
// alone. Sources that are damaged or missing still throw.
Json bauen(const std::optional<fs::path>& datenverz, const Bauoptionen& optionen) {
  return kompendium(quellen_lesen(ordner(datenverz), optionen.nur_konserve), optionen);
}

// All checks run before the build, so a Baufehler leaves no half result. The compendium is made
// from the items as read; the extended list is a separate copy and takes effect in a later build
// once it has been written.
Bauergebnis vorbereiten(const std::optional<fs::path>& datenverz, const Bauoptionen& optionen) {
  const fs::path verz = ordner(datenverz);
  const Quellen q = quellen_lesen(verz, optionen.nur_konserve);
  keine_doppelten_slugs(verz / ITEMDATEI, q.items);
  nicht_zu_wenige(verz, q);
  Json doc = kompendium(q, optionen);
  Ergaenzung e = ergaenzt(q.items, Spielindex(q.spieltexte.eintraege));
  return {std::move(doc), std::move(e.items), std::move(e.bericht)};
}

// Hands both files to a single write call, since compendium and item list come from the same build
// and belong together.
void schreiben(const fs::path& verz, const Bauergebnis& ergebnis) {
  std::error_code ec;
  fs::create_directories(verz, ec);
  const auto ok = speicher::zusammen_schreiben({{verz / KOMPENDIUM, json_io::text(ergebnis.kompendium, 1)},
                                                {verz / ITEMDATEI, json_io::text(ergebnis.items, 1)}});
  if (!ok) throw Baufehler(ok.error() + " - codex.json und items.json bleiben, wie sie waren.");
}

// Goes through all checks of vorbereiten() but stores only the compendium; the extended items and
// their report are dropped. Returns the path written to.
fs::path speichern(const std::optional<fs::path>& datenverz, const Bauoptionen& optionen) {
  const fs::path ziel = ordner(datenverz) / KOMPENDIUM;
  datei_schreiben(ziel, vorbereiten(datenverz, optionen).kompendium);
  return ziel;
}

// Extends the item list without building a compendium, so the raw wiki pages are not needed. With
// schreiben_an false nothing is written and the report shows what the extension would give;
// "neue_felder" is in the report only after a write.
Json items_ergaenzen(const std::optional<fs::path>& datenverz, bool schreiben_an) {
  const fs::path verz = ordner(datenverz);
  const Json items = items_lesen(verz);
  const Spieltexte st = spieltexte_lesen(verz, false);
  const Spielindex index(st.eintraege);
  spieltexte_genug(st, items, index);
  Ergaenzung e = ergaenzt(items, index);
  if (schreiben_an) {
    datei_schreiben(verz / ITEMDATEI, e.items);
    e.bericht["neue_felder"] = Json(std::vector<std::string>(NEUE_ITEMFELDER.begin(), NEUE_ITEMFELDER.end()));
  }
  return e.bericht;
}

void anmelden() {
  // The callback's type reports failure as a value, so each std::exception is caught and its text
  // passed on. The build runs silently and without saving; what happens to the document is up to
  // the caller.
  codex::bauer_setzen([](const fs::path& verz) -> std::expected<Json, std::string> {
    try {
      return bauen(verz, Bauoptionen{.still = true, .erzeugt = std::nullopt, .nur_konserve = false});
    } catch (const std::exception& e) {
      return std::unexpected(std::string(e.what()));
    }
  });
}

}  // namespace qv::codex_bauen
