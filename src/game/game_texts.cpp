/*
 * Builds a database of game texts from the game's English and German locale files, falling back to
 * a cache file when the game yields none, and answers lookups by category, key or item slug. The
 * builder finds the game folder, turns the sections into entries of one common form that hold both
 * languages, attaches the encounter tips, links item list and pictures, and counts statistics
 * last. A lookup picks one language per entry and borrows from the other where it is empty.
 * Database, per-language views and slug indexes are built on first use and shared behind one lock
 * until neu_laden drops them. speichern writes the cache file, and the self-check prints a report
 * from the same data.
 */
#include "game/game_texts.hpp"
#include "foundation/spielfakten.hpp"
#include "game/spielsteuerung.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <fmt/format.h>

#include "foundation/app_config.hpp"
#include "foundation/datenformen.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "foundation/quelldatei.hpp"
#include "foundation/speicher.hpp"
#include "foundation/textvergleich.hpp"
#include "foundation/zeit.hpp"
#include "game/codex.hpp"
#include "game/savefile.hpp"
#include "platform/laufwerke.hpp"

namespace qv::game_texts {

namespace {

using textvergleich::getrimmt;
using textvergleich::klein;

// Locale section to category. A section missing here keeps its own name as category. Two sections
// may share a category: encounter_tips has to land where encounters does so that haenge_tipps_ein
// can pair them, and the two duos sections are told apart by "untergruppe".
constexpr std::array<std::pair<const char*, const char*>, 17> BEREICH_VON_ABSCHNITT = {{
    {"item", "gegenstand"},         {"potions", "verbrauch"},      {"encounters", "begegnung"},
    {"encounter_tips", "begegnung"}, {"slot_buffs", "platz"},       {"types", "typ"},
    {"rarities", "seltenheit"},     {"effects", "effekt"},         {"lucky_rolls", "glueckswurf"},
    {"player_titles", "spielertitel"}, {"rovaz_skins", "turmskin"}, {"combat_log", "kampflog"},
    {"duos_info", "duos"},          {"duos_seer", "duos"},         {"ui", "oberflaeche"},
    {"tutorial", "tutorial"},       {"pouch_sorting", "beutel"},
}};
// Flat sections whose values are texts rather than names.
constexpr std::array<const char*, 5> TEXTARTIG = {"effects", "tutorial", "duos_seer", "lucky_rolls",
                                                  "pouch_sorting"};
// Categories for which verknuepfen looks for a picture by file name when the item list gave no
// sprite.
constexpr std::array<const char*, 6> BEREICHE_MIT_BILD = {"gegenstand", "verbrauch", "suessigkeit",
                                                          "perk",       "begegnung", "platz"};
// Key endings that mark what a value is, matched with case. None is the end of another, so the
// order in which rolle_von tries them does not matter.
constexpr std::array<const char*, 4> ROLLEN = {"Name", "Text", "Unlock", "Tip"};
// Keys without a role ending that gruppen_abschnitt marks as "ui"; other such keys count as
// "gruppe".
constexpr std::array<const char*, 5> UI_SCHLUESSEL = {"used", "unlock", "unused", "available_in_full_version",
                                                      "unlockable_in_full_version"};
// Goes into the view as "hinweis" when neither source gave a database.
constexpr const char* HINWEIS = "Spiel nicht gefunden und keine data/spieltexte.json vorhanden.";

// Tells whether the list holds the text.
template <std::size_t N>
bool enthaelt(const std::array<const char*, N>& liste, std::string_view wert) {
  // One side of the comparison is a string_view, so the characters are compared and not the
  // pointers.
  return std::find(liste.begin(), liste.end(), wert) != liste.end();
}

std::string bereich_von_abschnitt(std::string_view abschnitt) {
  if (abschnitt == "early_access") return "vorabzugang";
  for (const auto& [a, b] : BEREICH_VON_ABSCHNITT)
    if (abschnitt == a) return b;
  return std::string(abschnitt);
}

// The position in BEREICH_TITEL is the sort rank. An unknown category gets the table's size and so
// sorts behind the known ones.
int anzeige_rang(std::string_view bereich) {
  for (std::size_t i = 0; i < BEREICH_TITEL.size(); ++i)
    if (bereich == BEREICH_TITEL[i].first) return static_cast<int>(i);
  return static_cast<int>(BEREICH_TITEL.size());
}

// A static empty object, so that functions returning a reference have something lasting to point
// to when a value is missing.
const Json& leer() {
  static const Json l = Json::object();
  return l;
}

// The result refers into j or to leer(), so j must outlive it. A missing key and a value that is
// no object both read as an empty section.
const Json& unterobjekt(const Json& j, std::string_view k) {
  if (!j.is_object()) return leer();
  const auto it = j.find(k);
  return it != j.end() && it->is_object() ? *it : leer();
}

// True as soon as one element is a non-empty string. An empty array or the empty object from
// leer() gives false.
bool hat_text(const Json& liste) {
  for (const auto& t : liste)
    if (t.is_string() && !t.get_ref<const std::string&>().empty()) return true;
  return false;
}

// Texts trimmed (a non-text element becomes empty), trailing empties removed; the gaps
// in the middle stay, since in item texts the position is the star level.
Json texte_bereinigt(const Json& roh) {
  // A single string becomes a list of one; anything else that is no array gives an empty list.
  // Example: ["a", "", "b", ""] becomes ["a", "", "b"], so "b" stays at position 3.
  Json aus = Json::array();
  if (roh.is_string()) aus.push_back(getrimmt(roh.get<std::string>()));
  else if (roh.is_array())
    for (const auto& t : roh) aus.push_back(getrimmt(json_io::als_text(t)));
  while (!aus.empty() && aus.back().get_ref<const std::string&>().empty()) aus.erase(aus.end() - 1);
  return aus;
}

// Sends plain strings through the same cleaning. A lone empty string therefore gives an empty
// list, which is how flacher_abschnitt gets "no text" for a language that lacks the key.
Json texte_aus(const std::vector<std::string>& texte) {
  Json roh = Json::array();
  for (const auto& t : texte) roh.push_back(t);
  return texte_bereinigt(roh);
}

// Keys in the English file's order, then the German-only ones.
std::vector<std::string> schluessel_folge(const Json& en, const Json& de) {
  // A key found in both files is taken once, at its English place; a value that is no object adds
  // nothing.
  std::vector<std::string> aus;
  std::set<std::string> gesehen;
  for (const Json* j : {&en, &de})
    if (j->is_object())
      for (const auto& [k, v] : j->items())
        if (gesehen.insert(k).second) aus.push_back(k);
  return aus;
}

// A key split into base, role ending and number. The number is 1 when the key carries none, so
// "xText" and "xText1" rank alike.
struct Rolle {
  std::string basis;
  std::string rolle;
  long long nummer = 1;
};

// "priest1Name" gives base "priest1", role "Name", number 1; "katya2Text2" the number 2.
std::optional<Rolle> rolle_von(std::string_view schluessel) {
  // Digits are stripped from the end only, so those inside the base survive: "katya2Text2" gives
  // the digits "2" and the front "katya2Text", from which the base "katya2" remains.
  std::size_t ende = schluessel.size();
  while (ende > 0 && schluessel[ende - 1] >= '0' && schluessel[ende - 1] <= '9') --ende;
  const std::string_view ziffern = schluessel.substr(ende);
  const std::string_view vorne = schluessel.substr(0, ende);
  for (const char* r : ROLLEN) {
    const std::string_view rolle = r;
    // The front must be longer than the role: a key that is just "Name" has no base and counts as
    // a key without a role.
    if (vorne.size() > rolle.size() && vorne.ends_with(rolle)) {
      Rolle aus{std::string(vorne.substr(0, vorne.size() - rolle.size())), std::string(rolle), 1};
      if (!ziffern.empty()) {
        aus.nummer = 0;
        // At most 15 digits are read, which keeps the number within long long however long the
        // key's tail is.
        for (char c : ziffern.substr(0, 15)) aus.nummer = aus.nummer * 10 + (c - '0');
      }
      return aus;
    }
  }
  return std::nullopt;
}

// What one base collected in one language: per role the numbered texts, and the raw keys they came
// from.
struct Gruppe {
  std::map<std::string, std::vector<std::pair<long long, std::string>>> rollen;
  std::vector<std::string> schluessel;
};

// One language's section taken apart. basen remembers the order in which the bases first appeared,
// because the map sorts them by name.
struct Zerlegt {
  std::vector<std::string> basen;
  std::map<std::string, Gruppe> gruppen;
  std::vector<std::pair<std::string, std::string>> ohne_rolle;
};

// Sorts a section's string values into groups by base, or into ohne_rolle when rolle_von finds no
// role. Values that are no strings are passed over, and a section that is no object gives an empty
// result.
Zerlegt zerlege_gruppen(const Json& abschnitt) {
  Zerlegt z;
  if (!abschnitt.is_object()) return z;
  for (const auto& [k, v] : abschnitt.items()) {
    if (!v.is_string()) continue;
    if (const auto r = rolle_von(k)) {
      auto [it, neu] = z.gruppen.try_emplace(r->basis);
      if (neu) z.basen.push_back(r->basis);
      it->second.rollen[r->rolle].emplace_back(r->nummer, v.get<std::string>());
      it->second.schluessel.push_back(k);
    } else {
      z.ohne_rolle.emplace_back(k, v.get<std::string>());
    }
  }
  // The file may list "xText2" before "xText", so the texts are ordered by number here. The sort
  // is stable: for equal numbers, as with "xText" and "xText1", the file's order decides.
  for (auto& [b, g] : z.gruppen)
    for (auto& [r, werte] : g.rollen)
      std::stable_sort(werte.begin(), werte.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return z;
}

// The texts of one role in number order, empty when base or role is missing. The numbers
// themselves are dropped, so "Text1" and "Text3" end up at positions 1 and 2, unlike item texts,
// where the gap stays.
std::vector<std::string> werte(const Zerlegt& z, const std::string& basis, const char* rolle) {
  std::vector<std::string> aus;
  const auto g = z.gruppen.find(basis);
  if (g == z.gruppen.end()) return aus;
  const auto r = g->second.rollen.find(rolle);
  if (r == g->second.rollen.end()) return aus;
  for (const auto& [n, w] : r->second) aus.push_back(w);
  return aus;
}

// Gathers the placeholders of names and texts in both languages, each once and sorted by the set.
// The names must already be strings and the text lists must hold strings, so eintrag calls this
// after filling them.
std::vector<std::string> alle_platzhalter(const Json& e) {
  std::set<std::string> alle;
  auto sammeln = [&](const std::string& t) {
    for (auto& p : platzhalter_in(t)) alle.insert(p);
  };
  sammeln(e["name_de"].get<std::string>());
  sammeln(e["name_en"].get<std::string>());
  for (const char* f : {"texte_de", "texte_en"})
    for (const auto& t : e[f]) sammeln(t.get<std::string>());
  return {alle.begin(), alle.end()};
}

// One raw entry with the marks every entry gets.
Json eintrag(const std::string& bereich, const std::string& schluessel, const std::string& abschnitt,
             const std::string& name_de, const std::string& name_en, Json texte_de, Json texte_en, Json extra) {
  Json e{{"bereich", bereich},        {"schluessel", schluessel},  {"name_de", getrimmt(name_de)},
         {"name_en", getrimmt(name_en)}, {"texte_de", std::move(texte_de)}, {"texte_en", std::move(texte_en)},
         {"extra", std::move(extra)}};
  // A language counts as present when it has a name or at least one non-empty text.
  Json sprachen = Json::array();
  if (!e["name_de"].get_ref<const std::string&>().empty() || hat_text(e["texte_de"])) sprachen.push_back("de");
  if (!e["name_en"].get_ref<const std::string&>().empty() || hat_text(e["texte_en"])) sprachen.push_back("en");
  // Refers into e, so the marks below go straight into the entry. They overwrite marks of the same
  // name that the caller passed in extra.
  Json& x = e["extra"];
  x["quell_abschnitt"] = abschnitt;
  x["sprachen"] = sprachen;
  // Compared with the complete list, so an entry with both languages, or with neither, is neither
  // only English nor only German.
  x["nur_englisch"] = sprachen == Json::array({"en"});
  x["nur_deutsch"] = sprachen == Json::array({"de"});
  x["platzhalter"] = alle_platzhalter(e);
  // Looks at the names alone: equal, non-empty names set the mark even where the texts differ, and
  // an entry without a German name does not get it.
  x["unuebersetzt"] = !e["name_de"].get_ref<const std::string&>().empty() && e["name_de"] == e["name_en"];
  return e;
}

// Builds one entry per key for the sections "item" and "potions", whose values are objects with
// name, texts and rarity. A key missing in one language reads as an empty object, so the entry
// still appears with the other language's words.
void objekt_abschnitt(const std::string& abschnitt, const Json& en, const Json& de, Json& aus) {
  for (const auto& k : schluessel_folge(en, de)) {
    auto wert = [&](const Json& datei) {
      if (!datei.contains(k)) return Json(Json::object());
      const Json& v = datei[k];
      // A plain value instead of an object is taken as the name.
      return v.is_object() ? v : Json{{"name", v}};
    };
    const Json ve = wert(en), vd = wert(de);
    // Sweets sit among the potions and are recognised by their key prefix alone.
    const bool suess = abschnitt == "potions" && k.starts_with("candy_");
    const std::string bereich = suess ? "suessigkeit" : bereich_von_abschnitt(abschnitt);
    Json extra{{"slug", k}, {"quell_schluessel", {k}}};
    if (ve.contains("rarity")) extra["seltenheit_en"] = ve["rarity"];
    if (vd.contains("rarity")) extra["seltenheit_de"] = vd["rarity"];
    // Tells readers how to take the text list: for items the position is a star level, for potions
    // it is not.
    extra["textart"] = abschnitt == "item" ? "sternstufen" : "wirkung";
    Json e = eintrag(bereich, k, abschnitt, json_io::feldtext(vd, "name"), json_io::feldtext(ve, "name"),
                     texte_bereinigt(vd.contains("texts") ? vd["texts"] : Json()),
                     texte_bereinigt(ve.contains("texts") ? ve["texts"] : Json()), std::move(extra));
    if (abschnitt == "item") {
      // A level counts when either language has a text for it. With the German texts ["a", "",
      // "c"] and the English ["a"], the levels are [1, 3]; the second one is 3 and not 2, so
      // "textluecken" becomes true. Empty texts at the end were cut before and make no gap.
      Json stufen = Json::array();
      const std::size_t n = std::max(e["texte_de"].size(), e["texte_en"].size());
      for (std::size_t i = 0; i < n; ++i) {
        const bool da = (i < e["texte_de"].size() && !e["texte_de"][i].get_ref<const std::string&>().empty()) ||
                        (i < e["texte_en"].size() && !e["texte_en"][i].get_ref<const std::string&>().empty());
        if (da) stufen.push_back(i + 1);
      }
      bool luecken = false;
      for (std::size_t i = 0; i < stufen.size(); ++i) luecken = luecken || stufen[i] != i + 1;
      e["extra"]["sternstufen"] = stufen;
      e["extra"]["textluecken"] = luecken;
    }
    aus.push_back(std::move(e));
  }
}

// "perk" followed by digits alone. The bare word is ruled out by its length, since all_of on an
// empty rest would be true.
bool ist_perk(std::string_view basis) {
  if (!basis.starts_with("perk") || basis.size() == 4) return false;
  return std::all_of(basis.begin() + 4, basis.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Builds entries for "encounters" and "slot_buffs", where several flat keys such as "xName" and
// "xText2" describe one thing. Each base becomes one entry first; then the keys without a role
// follow as entries of their own.
void gruppen_abschnitt(const std::string& abschnitt, const Json& en, const Json& de, Json& aus) {
  const Zerlegt ze = zerlege_gruppen(en), zd = zerlege_gruppen(de);
  // English order first, then the bases that only the German file has.
  std::vector<std::string> basen = ze.basen;
  for (const auto& b : zd.basen)
    if (!ze.gruppen.contains(b)) basen.push_back(b);
  for (const auto& basis : basen) {
    const auto namen_en = werte(ze, basis, "Name"), namen_de = werte(zd, basis, "Name");
    // A set, because both files mostly use the same keys and each should be listed once.
    std::set<std::string> quellen;
    for (const Zerlegt* z : {&ze, &zd})
      if (const auto g = z->gruppen.find(basis); g != z->gruppen.end())
        quellen.insert(g->second.schluessel.begin(), g->second.schluessel.end());
    Json extra{{"quell_schluessel", Json(std::vector<std::string>(quellen.begin(), quellen.end()))}};
    // The entry has room for one name per language, the one with the lowest number; further names
    // are kept here so that they are not lost.
    if (namen_en.size() > 1) extra["weitere_namen_en"] = std::vector<std::string>(namen_en.begin() + 1, namen_en.end());
    if (namen_de.size() > 1) extra["weitere_namen_de"] = std::vector<std::string>(namen_de.begin() + 1, namen_de.end());
    std::string bereich = bereich_von_abschnitt(abschnitt);
    // Perks live in the encounters section and are moved to a category of their own.
    if (abschnitt == "encounters" && ist_perk(basis)) {
      bereich = "perk";
      const std::string ziffern = basis.substr(4);
      long long nummer = 0;
      // Capped at 15 digits like the number in rolle_von, against overflow.
      for (char c : ziffern.substr(0, 15)) nummer = nummer * 10 + (c - '0');
      extra["nummer"] = nummer;
      // perk100 still counts as regular, perk101 as special.
      extra["sonder"] = nummer > 100;
      // Uses the digits as written, not the number: "perk07" has number 7 but the guess
      // "spr_perk07". verknuepfen takes the guess over only when such a picture exists.
      extra["sprite_vermutet"] = "spr_perk" + ziffern;
      if (const auto f = werte(ze, basis, "Unlock"); !f.empty()) extra["freischaltung_en"] = getrimmt(f.front());
      if (const auto f = werte(zd, basis, "Unlock"); !f.empty()) extra["freischaltung_de"] = getrimmt(f.front());
      extra["textart"] = "wirkung";
    } else if (abschnitt == "encounters") {
      extra["art"] = "stufe";
      // Splits the stage off the end of the base: "midasBlessing2" gives the group "midasBlessing"
      // and stage 2. A base without digits at its end gets neither field.
      std::size_t ende = basis.size();
      while (ende > 0 && basis[ende - 1] >= '0' && basis[ende - 1] <= '9') --ende;
      if (ende < basis.size()) {
        long long stufe = 0;
        for (char c : basis.substr(ende, 15)) stufe = stufe * 10 + (c - '0');
        extra["gruppe"] = basis.substr(0, ende);
        extra["stufe"] = stufe;
      }
      extra["textart"] = "angebot";
    } else {
      // Derives an object name from the base: "multicastSlot" loses "Slot", its first letter is
      // raised by the ASCII distance of 32, and "obj_slotMulticast" results. It stays a guess;
      // nothing here checks it.
      std::string kern = basis;
      if (kern.ends_with("Slot")) kern.resize(kern.size() - 4);
      if (!kern.empty() && kern[0] >= 'a' && kern[0] <= 'z') kern[0] = static_cast<char>(kern[0] - 32);
      extra["objekt_vermutet"] = "obj_slot" + kern;
      extra["textart"] = "wirkung";
    }
    aus.push_back(eintrag(bereich, basis, abschnitt, namen_de.empty() ? "" : namen_de.front(),
                          namen_en.empty() ? "" : namen_en.front(), texte_aus(werte(zd, basis, "Text")),
                          texte_aus(werte(ze, basis, "Text")), std::move(extra)));
  }
  // Keys without a role ending: interface words and group names of the section.
  std::map<std::string, std::string> wert_de;
  for (const auto& [k, v] : zd.ohne_rolle) wert_de.emplace(k, v);
  std::map<std::string, std::string> wert_en;
  // Keeps the order of appearance, which the two maps lose by sorting. German-only keys follow the
  // English ones.
  std::vector<std::string> folge;
  for (const auto& [k, v] : ze.ohne_rolle)
    if (wert_en.emplace(k, v).second) folge.push_back(k);
  for (const auto& [k, v] : zd.ohne_rolle)
    if (!wert_en.contains(k) && std::find(folge.begin(), folge.end(), k) == folge.end()) folge.push_back(k);
  for (const auto& k : folge) {
    Json extra{{"quell_schluessel", {k}}, {"art", enthaelt(UI_SCHLUESSEL, k) ? "ui" : "gruppe"}};
    aus.push_back(eintrag(bereich_von_abschnitt(abschnitt), k, abschnitt, wert_de.contains(k) ? wert_de[k] : "",
                          wert_en.contains(k) ? wert_en[k] : "", Json::array(), Json::array(), std::move(extra)));
  }
}

// Builds one entry per key for sections of plain key and value pairs. Whether the value becomes
// the entry's name or its single text depends on TEXTARTIG; the other part stays empty.
void flacher_abschnitt(const std::string& abschnitt, const Json& en, const Json& de, Json& aus) {
  const bool textartig = enthaelt(TEXTARTIG, abschnitt);
  for (const auto& k : schluessel_folge(en, de)) {
    const std::string we = json_io::feldtext(en, k), wd = json_io::feldtext(de, k);
    Json extra{{"flach", true}, {"quell_schluessel", {k}}, {"textart", textartig ? "text" : "name"}};
    // Both sections end up in the category "duos", and this field keeps them apart.
    if (abschnitt == "duos_info") extra["untergruppe"] = "info";
    if (abschnitt == "duos_seer") extra["untergruppe"] = "seher";
    if (textartig)
      aus.push_back(eintrag(bereich_von_abschnitt(abschnitt), k, abschnitt, "", "", texte_aus({wd}), texte_aus({we}),
                            std::move(extra)));
    else
      aus.push_back(eintrag(bereich_von_abschnitt(abschnitt), k, abschnitt, wd, we, Json::array(), Json::array(),
                            std::move(extra)));
  }
}

// Tips go into their encounter; a tip without one becomes an entry of its own.
int haenge_tipps_ein(const Json& en, const Json& de, Json& eintraege) {
  // Counts the tips without an encounter, for the statistics.
  int verwaist = 0;
  for (const auto& k : schluessel_folge(en, de)) {
    const auto r = rolle_von(k);
    // "priest1Tip" belongs to "priest1"; a key without that ending is taken as the encounter's key
    // itself.
    const std::string basis = r && r->rolle == "Tip" ? r->basis : k;
    const std::string te = getrimmt(json_io::feldtext(en, k)),
                      td = getrimmt(json_io::feldtext(de, k));
    Json* ziel = nullptr;
    // Compares with the category "begegnung" alone, so the encounter entries must exist by now.
    // Perks have a category of their own and are not found here.
    for (auto& e : eintraege)
      if (e["bereich"] == "begegnung" && e["schluessel"] == basis) {
        ziel = &e;
        break;
      }
    if (ziel) {
      // An empty tip leaves no field behind, so the presence of "tipp_en" or "tipp_de" means there
      // is a text.
      if (!te.empty()) (*ziel)["extra"]["tipp_en"] = te;
      if (!td.empty()) (*ziel)["extra"]["tipp_de"] = td;
      (*ziel)["extra"]["quell_schluessel"].push_back(k);
    } else {
      // The tip's words serve as the new entry's name. A later tip with the same base finds this
      // entry and joins it.
      ++verwaist;
      eintraege.push_back(eintrag("begegnung", basis, "encounter_tips", td, te, Json::array(), Json::array(),
                                  Json{{"art", "tipp"}, {"quell_schluessel", {k}}}));
    }
  }
  return verwaist;
}

// What linking found, handed on to statistik: the comparison with the item list, the type keys
// that are packs, and the number of entries with a sprite.
struct Verknuepfung {
  Json items_abgleich;
  Json pakete = Json::array();
  int mit_sprite = 0;
};

// Links the entries with the item list and the sprite folder and writes the findings into their
// "extra". It must run before statistik, which reports the results.
Verknuepfung verknuepfen(Json& eintraege) {
  Verknuepfung v;
  const auto items = itemliste::laden_oder_leer(datenverzeichnis() / itemliste::DATEINAME);
  std::map<std::string, std::string> sprite_von;
  std::vector<std::string> slugs;
  std::set<std::string> pakete;
  for (const auto& it : items.eintraege()) {
    if (it.slug.empty()) continue;
    slugs.push_back(it.slug);
    sprite_von[it.slug] = it.sprite;
    // Brings the pack name into the form of a type key: "Ice Pack" becomes "ice_pack".
    std::string pack = klein(getrimmt(it.pack));
    std::replace(pack.begin(), pack.end(), ' ', '_');
    if (!pack.empty()) pakete.insert(pack);
  }
  // Repeated slugs collapse here, so the counts below are of distinct items.
  const std::set<std::string> slug_menge(slugs.begin(), slugs.end());
  std::set<std::string> spiel_items;
  for (auto& e : eintraege) {
    Json& x = e["extra"];
    // Goes by the source section and not the category, which keeps potions and sweets out of the
    // comparison.
    if (json_io::feldtext(x, "quell_abschnitt") == "item") {
      const std::string k = e["schluessel"];
      spiel_items.insert(k);
      x["in_items_json"] = slug_menge.contains(k);
      // The item list's sprite has precedence: the picture search below skips entries that already
      // have one.
      if (const auto s = sprite_von.find(k); s != sprite_von.end() && !s->second.empty()) x["sprite"] = s->second;
    }
    if (e["bereich"] == "typ") {
      const bool paket = pakete.contains(klein(e["schluessel"].get<std::string>()));
      x["ist_paket"] = paket;
      if (paket) v.pakete.push_back(e["schluessel"]);
    }
  }
  // Differences in both directions. With the slugs a, b in the list and b, c in the game, one is
  // matched, a lacks a game text and c exists only in the game.
  Json ohne = Json::array(), nur = Json::array();
  std::size_t zugeordnet = 0;
  for (const auto& s : slug_menge) {
    if (spiel_items.contains(s)) ++zugeordnet;
    else ohne.push_back(s);
  }
  for (const auto& s : spiel_items)
    if (!slug_menge.contains(s)) nur.push_back(s);
  v.items_abgleich = Json{{"items_json", slug_menge.size()}, {"spiel_items", spiel_items.size()},
                          {"zugeordnet", zugeordnet},        {"ohne_spieltext", ohne},
                          {"nur_im_spiel", nur}};

  // Pictures in the data folder's sprites, compared without regard to case.
  std::map<std::string, std::string> bilder;
  // With an error code, a missing or unreadable folder raises no exception; the item comparison
  // made so far is returned without guessed pictures.
  std::error_code ec;
  fs::directory_iterator it(datenverzeichnis() / "sprites", ec);
  if (ec) return v;
  // Maps the lower-case name to the spelling on disk, which is what gets stored. If two names
  // differ in case alone, the first one read wins.
  for (fs::directory_iterator ende; !ec && it != ende; it.increment(ec))
    if (it->path().extension() == ".png") bilder.emplace(klein(it->path().stem().string()), it->path().stem().string());
  for (auto& e : eintraege) {
    Json& x = e["extra"];
    if (x.contains("sprite")) {
      ++v.mit_sprite;
      continue;
    }
    if (!enthaelt(BEREICHE_MIT_BILD, e["bereich"].get<std::string>())) continue;
    // The guessed name comes first, then "spr_" plus the key. The guess is empty for entries other
    // than perks and is then skipped.
    for (const std::string& name : {json_io::feldtext(x, "sprite_vermutet"), "spr_" + e["schluessel"].get<std::string>()}) {
      if (name.empty()) continue;
      if (const auto b = bilder.find(klein(name)); b != bilder.end()) {
        x["sprite"] = b->second;
        ++v.mit_sprite;
        break;
      }
    }
  }
  return v;
}

// Counts the finished entries per category and in total. It relies on the marks that eintrag sets,
// so it suits freshly built entries and not ones read from the cache.
Json statistik(const Json& eintraege, const Verknuepfung& v, int verwaist) {
  Json je_bereich = Json::object();
  int mit_deutsch = 0, nur_englisch = 0, nur_deutsch = 0, luecken = 0;
  std::vector<std::pair<std::string, int>> platzhalter;
  for (const auto& e : eintraege) {
    const Json& x = e["extra"];
    const std::string b = e["bereich"];
    // The first entry of a category creates its counters at zero, since the increments below read
    // the old value.
    if (!je_bereich.contains(b))
      je_bereich[b] = Json{{"gesamt", 0},       {"mit_deutsch", 0},  {"nur_englisch", 0},
                           {"nur_deutsch", 0},  {"unuebersetzt", 0}, {"mit_platzhalter", 0}};
    Json& z = je_bereich[b];
    const bool deutsch = std::find(x["sprachen"].begin(), x["sprachen"].end(), Json("de")) != x["sprachen"].end();
    z["gesamt"] = z["gesamt"].get<int>() + 1;
    // Raises the category's counter and the given total together, so the two cannot drift apart.
    auto zaehle = [&](const char* k, bool ja, int& gesamt) {
      if (!ja) return;
      z[k] = z[k].get<int>() + 1;
      ++gesamt;
    };
    zaehle("mit_deutsch", deutsch, mit_deutsch);
    zaehle("nur_englisch", x["nur_englisch"].get<bool>(), nur_englisch);
    zaehle("nur_deutsch", x["nur_deutsch"].get<bool>(), nur_deutsch);
    // Takes the total of the two marks for which the statistics hold figures per category alone.
    int ungenutzt = 0;
    zaehle("unuebersetzt", x["unuebersetzt"].get<bool>(), ungenutzt);
    zaehle("mit_platzhalter", !x["platzhalter"].empty(), ungenutzt);
    for (const auto& p : x["platzhalter"]) {
      // An entry lists a placeholder once, so this counts entries and not occurrences. The vector
      // keeps the order of first sight, which the stable sort below uses to settle equal counts.
      auto it = std::find_if(platzhalter.begin(), platzhalter.end(), [&](const auto& q) { return p.is_string() && q.first == p.get_ref<const std::string&>(); });
      if (it == platzhalter.end()) platzhalter.emplace_back(p.get<std::string>(), 1);
      else ++it->second;
    }
    if (x.value("textluecken", false)) ++luecken;
  }
  std::stable_sort(platzhalter.begin(), platzhalter.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  Json ph = Json::object();
  for (const auto& [p, n] : platzhalter) ph[p] = n;
  return Json{{"eintraege", eintraege.size()}, {"je_bereich", je_bereich},   {"mit_deutsch", mit_deutsch},
              {"nur_englisch", nur_englisch},  {"nur_deutsch", nur_deutsch}, {"platzhalter", ph},
              {"items_abgleich", v.items_abgleich}, {"mit_textluecken", luecken}, {"pakete_erkannt", v.pakete},
              {"mit_sprite", v.mit_sprite},    {"verwaiste_tipps", verwaist}};
}

// The database built from the locale files, or nothing when the game is not found, one of the two
// files can't be read, or the English one has no sections. datenbank then turns to the cache.
std::optional<Json> baue_aus_spiel() {
  const auto ordner = sprachverzeichnis();
  if (!ordner) return std::nullopt;
  Json dateien[2];
  for (int i = 0; i < 2; ++i) {
    const fs::path datei = *ordner / (i == 0 ? "en.json" : "ge.json");
    auto gelesen = codex::fremde_json_datei(datei);
    if (!gelesen) {
      std::cout << fmt::format("game_texts: Sprachdateien nicht lesbar - {}: {}", datei.filename().string(),
                               gelesen.error())
                << std::endl;
      return std::nullopt;
    }
    // A file whose top level is no object counts as empty. That is bearable for German, whose
    // words are then missing, but an empty English file ends the build below.
    dateien[i] = gelesen->is_object() ? std::move(*gelesen) : Json::object();
  }
  const Json &en = dateien[0], &de = dateien[1];
  if (en.empty()) return std::nullopt;

  Json eintraege = Json::array();
  // The tips wait until the loop is done, because their section may come before the encounters
  // they belong to. The pointers aim into dateien or at leer(), and both last until the function
  // ends.
  const Json *tipps_en = &leer(), *tipps_de = &leer();
  for (const auto& abschnitt : schluessel_folge(en, de)) {
    // A section that has the wrong shape in one language is left out for both. One that is merely
    // absent in a language goes on, with an empty object in its place.
    const bool falsch_en = en.contains(abschnitt) && !en[abschnitt].is_object();
    const bool falsch_de = de.contains(abschnitt) && !de[abschnitt].is_object();
    if (falsch_en || falsch_de) continue;
    const Json& se = unterobjekt(en, abschnitt);
    const Json& sd = unterobjekt(de, abschnitt);
    if (abschnitt == "encounter_tips") {
      tipps_en = &se;
      tipps_de = &sd;
    } else if (abschnitt == "item" || abschnitt == "potions") {
      objekt_abschnitt(abschnitt, se, sd, eintraege);
    } else if (abschnitt == "encounters" || abschnitt == "slot_buffs") {
      gruppen_abschnitt(abschnitt, se, sd, eintraege);
    } else {
      flacher_abschnitt(abschnitt, se, sd, eintraege);
    }
  }
  const int verwaist = haenge_tipps_ein(*tipps_en, *tipps_de, eintraege);
  // Adds sprites and pack marks to the entries, so it has to come before they are copied into db.
  const Verknuepfung v = verknuepfen(eintraege);
  Json db{{"erzeugt", zeit::iso_lokal()},
          {"quelle", "spiel"},
          {"spielpfad", spielverzeichnis() ? spielverzeichnis()->string() : ""},
          {"sprachdateien", {{"de", "ge.json"}, {"en", "en.json"}}},
          {"eintraege", eintraege}};
  db["statistik"] = statistik(db["eintraege"], v, verwaist);
  return db;
}

// An entry read from the cache, brought into the form the readers rely on: a damaged
// cache must not make any lookup fail.
std::optional<Json> eintrag_geprueft(const Json& e) {
  // Category and key identify an entry and can't be made up, so without them it is dropped.
  // Everything else is mended.
  if (!e.is_object() || !e.contains("bereich") || !e["bereich"].is_string() || !e.contains("schluessel") ||
      !e["schluessel"].is_string())
    return std::nullopt;
  Json aus = e;
  for (const char* k : {"bereich", "schluessel", "name_de", "name_en"}) aus[k] = json_io::feldtext(e, k);
  for (const char* k : {"texte_de", "texte_en"}) aus[k] = texte_bereinigt(e.contains(k) ? e[k] : Json());
  // A missing "extra" is created as null by this access and then replaced by an object. Marks
  // missing inside it are not worked out again, which is why the report reads them through
  // schalter and anzahl.
  if (!aus["extra"].is_object()) aus["extra"] = Json::object();
  return aus;
}

// A damaged cache is reported and a copy kept beside it, as with the other stores;
// the next "speichern" writes a sound one in its place.
void konserve_beiseite(const fs::path& datei, const std::string& grund) {
  const auto kopie = app_config::beiseitelegen(datei);
  std::cout << fmt::format("game_texts: {} beschaedigt ({}) - {}", datei.string(), grund,
                           kopie ? "beiseitegelegt als " + kopie->filename().string()
                                 : "nicht beiseitegelegt: " + kopie.error())
            << std::endl;
}

// Reads the cache file. A missing file is no error and goes unreported; an unreadable or misshapen
// one is set aside, and in both cases the result is empty.
std::optional<Json> aus_konserve() {
  const fs::path datei = konservendatei();
  std::error_code ec;
  if (!fs::is_regular_file(datei, ec)) return std::nullopt;
  auto gelesen = codex::fremde_json_datei(datei);
  if (!gelesen) {
    konserve_beiseite(datei, gelesen.error());
    return std::nullopt;
  }
  if (const auto grund = datenformen::spieltexte_form(*gelesen)) {
    konserve_beiseite(datei, *grund);
    return std::nullopt;
  }
  Json db = std::move(*gelesen);
  Json eintraege = Json::array();
  // Damaged entries drop out one by one and the rest of the cache stays usable.
  for (const auto& e : db["eintraege"])
    if (auto g = eintrag_geprueft(e)) eintraege.push_back(std::move(*g));
  db["eintraege"] = std::move(eintraege);
  if (!db.contains("statistik")) db["statistik"] = Json::object();
  // Replaces the "spiel" that speichern stored, so that speichern can later tell that this data
  // came from the cache.
  db["quelle"] = "zwischenspeicher";
  return db;
}

// The process-wide caches. The module serves one thread at a time; the lock only
// keeps a stray second caller from seeing half-made caches.
struct Zustand {
  // Set after the search even if it found nothing; an empty ordner alone could not tell "not
  // found" from "not searched yet".
  bool ordner_gesucht = false;
  std::optional<fs::path> ordner;
  bool db_gebaut = false;
  std::shared_ptr<const Json> db;
  // Keyed by the normalised language, like the slug indexes, so at most "de" and "en" occur.
  std::map<std::string, std::shared_ptr<const Json>> ansichten;
  std::map<std::string, std::shared_ptr<const std::map<std::string, Json>>> slug_indizes;
};

// Recursive because the holders call each other on one thread: slug_index calls laden, that calls
// datenbank, and building the database calls spielverzeichnis, each taking the lock again.
std::recursive_mutex& sperre() {
  static std::recursive_mutex m;
  return m;
}

Zustand& zustand() {
  static Zustand z;
  return z;
}

// Builds the database on the first call. The shared pointer keeps it alive for a caller even if
// neu_laden drops it meanwhile.
std::shared_ptr<const Json> datenbank() {
  std::lock_guard s(sperre());
  Zustand& z = zustand();
  if (!z.db_gebaut) {
    auto db = baue_aus_spiel();
    if (!db) db = aus_konserve();
    if (db) z.db = std::make_shared<const Json>(std::move(*db));
    // Also set when both sources failed, so the search and its messages are not repeated with each
    // lookup; neu_laden allows another try.
    z.db_gebaut = true;
  }
  return z.db;
}

// Anything other than exactly "en" means German.
std::string sprache_normal(std::string_view sprache) { return sprache == "en" ? "en" : "de"; }

// Returns the raw entry plus name and texts in the wanted language, each falling back to the other
// language by itself. For "de" with an empty name_de and the name_en "Whetstone", the name is
// "Whetstone", "sprache_name" is "en" and "rueckfall" is true.
Json aufgeloest(const Json& roh, std::string_view sprache_) {
  const std::string s = sprache_normal(sprache_), andere = s == "en" ? "de" : "en";
  Json aus = roh;
  std::string name = json_io::feldtext(roh, "name_" + s), sprache_name = s;
  if (name.empty()) {
    name = json_io::feldtext(roh, "name_" + andere);
    sprache_name = name.empty() ? "" : andere;
  }
  const Json& eigene = roh.contains("texte_" + s) ? roh["texte_" + s] : leer();
  const Json& fremde = roh.contains("texte_" + andere) ? roh["texte_" + andere] : leer();
  // The list is taken over whole: one own text is enough to keep it, and missing star levels are
  // not filled from the other language.
  Json texte = hat_text(eigene) ? eigene : (hat_text(fremde) ? fremde : Json::array());
  std::string sprache_texte = hat_text(eigene) ? s : (hat_text(fremde) ? andere : "");
  // Entries handed to anzeige from outside did not pass eintrag_geprueft, so the texts may have
  // another type.
  if (!texte.is_array()) texte = Json::array();
  aus["name"] = name;
  aus["texte"] = texte;
  aus["sprache_name"] = sprache_name;
  aus["sprache_texte"] = sprache_texte;
  aus["rueckfall"] = sprache_name == andere || sprache_texte == andere;
  return aus;
}

// Finds items, potions and sweets by lower-case key and also by lower-case sprite name.
std::shared_ptr<const std::map<std::string, Json>> slug_index(const std::string& s) {
  std::lock_guard l(sperre());
  // This reference stays valid while laden fills another map of the same state.
  auto& ablage = zustand().slug_indizes[s];
  if (ablage) return ablage;
  auto index = std::make_shared<std::map<std::string, Json>>();
  const Json ansicht = laden(s);
  for (const char* b : {"gegenstand", "verbrauch", "suessigkeit"}) {
    if (!ansicht["bereiche"].contains(b)) continue;
    for (const auto& e : ansicht["bereiche"][b]) {
      // try_emplace keeps what is already there, so the earlier category in the list wins when two
      // share a key or sprite name.
      index->try_emplace(klein(e["schluessel"].get<std::string>()), e);
      const std::string sprite = json_io::feldtext(e["extra"], "sprite");
      if (!sprite.empty()) index->try_emplace(klein(sprite), e);
    }
  }
  ablage = index;
  return ablage;
}

}  // namespace

// Finds placeholders such as "{0}" and returns them with their braces, in text order and with
// repeats.
std::vector<std::string> platzhalter_in(std::string_view text) {
  std::vector<std::string> aus;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') continue;
    // Stops at a second opening brace too, and the outer loop then starts over from it: "{a{b}"
    // yields "{b}". A line break ends the search without a match.
    std::size_t j = i + 1;
    while (j < text.size() && text[j] != '{' && text[j] != '}' && text[j] != '\n' && text[j] != '\r') ++j;
    if (j < text.size() && text[j] == '}') {
      // 1 to 40 characters (not bytes) between the braces.
      const std::string_view innen = text.substr(i + 1, j - i - 1);
      std::size_t zeichen = 0;
      // Counts the bytes that do not continue a UTF-8 character, which gives the number of
      // characters.
      for (unsigned char c : innen) zeichen += (c & 0xC0) != 0x80;
      if (zeichen >= 1 && zeichen <= 40) aus.emplace_back(text.substr(i, j - i + 1));
      // Goes on behind the closing brace even when the length did not fit, so "{}" is passed over.
      i = j;
    }
  }
  return aus;
}

fs::path datenverzeichnis() { return pfade::daten_dir(); }

namespace {

std::optional<fs::path> lokal(const std::string& pfad) {
  if (pfad.empty()) return std::nullopt;
  return platform::lokaler_pfad(pfad);
}

// Steam's folder, then every library of its libraryfolders.vdf, each once.
std::vector<fs::path> bibliotheken() {
  std::vector<fs::path> aus;
  const auto ordner = game_control::steam_pfad();
  if (!ordner) return aus;
  aus.push_back(ordner->lexically_normal());
  for (const auto& p : game_control::steam_bibliotheken(*ordner))
    if (const auto l = lokal(p); l && std::find(aus.begin(), aus.end(), l->lexically_normal()) == aus.end())
      aus.push_back(l->lexically_normal());
  return aus;
}

// Tries the folder from the environment variable, then Steam's libraries, then the usual places on
// three drives. The first one that holds locales/en.json wins, so a variable pointing elsewhere
// does not stop the search.
std::optional<fs::path> suche_spiel() {
  std::vector<fs::path> kandidaten;
  // A variable that is set but empty counts as not set.
  if (const char* v = std::getenv(UMGEBUNGSVARIABLE); v && *v) kandidaten.emplace_back(v);
  for (const auto& b : bibliotheken()) kandidaten.push_back(spielfakten::ordner_in(b));
  for (const char* laufwerk : {"C:", "D:", "E:"})
    for (const char* bibliothek : {"\\Program Files (x86)\\Steam", "\\SteamLibrary"})
      if (const auto p = platform::lokaler_pfad(spielfakten::windows_ordner_in(std::string(laufwerk) + bibliothek)))
        kandidaten.push_back(*p);
  for (const auto& k : kandidaten) {
    std::error_code ec;
    if (fs::is_regular_file(k / "locales" / "en.json", ec)) return k;
  }
  return std::nullopt;
}

}  // namespace

// Searches once and remembers the outcome, a failure included, until neu_laden.
std::optional<fs::path> spielverzeichnis() {
  std::lock_guard s(sperre());
  Zustand& z = zustand();
  if (!z.ordner_gesucht) {
    z.ordner = suche_spiel();
    z.ordner_gesucht = true;
  }
  return z.ordner;
}

std::optional<fs::path> sprachverzeichnis() {
  const auto o = spielverzeichnis();
  return o ? std::optional(*o / "locales") : std::nullopt;
}

bool spiel_verfuegbar() { return spielverzeichnis().has_value(); }

fs::path konservendatei() { return datenverzeichnis() / KONSERVE; }

// Goes by which files are present and loads nothing. Where the data in use was actually read from
// is told by the "quelle" field of the view from laden.
std::optional<std::string> quelle() {
  if (spiel_verfuegbar()) return "spiel";
  std::error_code ec;
  if (fs::is_regular_file(konservendatei(), ec)) return "zwischenspeicher";
  return std::nullopt;
}

bool verfuegbar() { return quelle().has_value(); }

// The view of one language, with the resolved entries grouped by category in display order. The
// caller gets a copy and may change it without touching the cached view.
Json laden(std::string_view sprache_) {
  const std::string s = sprache_normal(sprache_);
  std::lock_guard l(sperre());
  auto& ablage = zustand().ansichten[s];
  if (ablage) return *ablage;
  const auto db = datenbank();
  Json ansicht;
  if (!db) {
    // Also holds "statistik" and "bereiche", both empty, so callers can walk through them without
    // asking first. This view is cached like a real one.
    ansicht = Json{{"verfuegbar", false}, {"sprache", s},          {"quelle", nullptr}, {"erzeugt", nullptr},
                   {"statistik", Json::object()}, {"bereiche", Json::object()}, {"hinweis", HINWEIS}};
  } else {
    std::vector<std::string> reihe;
    std::map<std::string, Json> nach;
    for (const auto& e : (*db)["eintraege"]) {
      const std::string b = e["bereich"];
      auto [it, neu] = nach.try_emplace(b, Json::array());
      if (neu) reihe.push_back(b);
      it->second.push_back(aufgeloest(e, s));
    }
    // Stable, so categories unknown to BEREICH_TITEL, which share one rank, stay in the order in
    // which they first appeared.
    std::stable_sort(reihe.begin(), reihe.end(),
                     [](const std::string& a, const std::string& b) { return anzeige_rang(a) < anzeige_rang(b); });
    Json bereiche = Json::object();
    for (const auto& b : reihe) bereiche[b] = std::move(nach[b]);
    ansicht = Json{{"verfuegbar", true},
                   {"sprache", s},
                   {"quelle", json_io::feldtext(*db, "quelle")},
                   {"erzeugt", db->contains("erzeugt") ? (*db)["erzeugt"] : Json(nullptr)},
                   {"spielpfad", db->contains("spielpfad") ? (*db)["spielpfad"] : Json("")},
                   {"statistik", (*db)["statistik"]},
                   {"bereiche", std::move(bereiche)}};
  }
  ablage = std::make_shared<const Json>(std::move(ansicht));
  return *ablage;
}

// Read from the German view; the English one has the same categories, since both are built from
// the same entries.
std::vector<std::string> bereiche() {
  std::vector<std::string> aus;
  const Json ansicht = laden("de");
  for (const auto& [b, v] : ansicht["bereiche"].items()) aus.push_back(b);
  return aus;
}

// The raw entries with both languages side by side, without the resolved "name" and "texte" that
// laden and text add. Without a category it returns the whole database.
Json alle(std::optional<std::string_view> bereich) {
  Json aus = Json::array();
  const auto db = datenbank();
  if (!db) return aus;
  for (const auto& e : (*db)["eintraege"])
    if (!bereich || e["bereich"] == *bereich) aus.push_back(e);
  return aus;
}

// Category and key must match exactly, case included, and the first match wins. For loosely
// spelled item names there is nach_slug.
std::optional<Json> text(std::string_view bereich, std::string_view schluessel, std::string_view sprache) {
  const auto db = datenbank();
  if (!db) return std::nullopt;
  for (const auto& e : (*db)["eintraege"])
    if (e["bereich"] == bereich && e["schluessel"] == schluessel) return aufgeloest(e, sprache);
  return std::nullopt;
}

// Spellings under which a name may be indexed, from exact to loose and without repeats. "A
// Thousand Cuts!" ends with "a_thousand_cuts"; a blank name gives none.
std::vector<std::string> _slug_varianten(std::string_view text_) {
  const std::string t = getrimmt(text_);
  if (t.empty()) return {};
  std::vector<std::string> aus;
  auto dazu = [&](std::string v) {
    if (!v.empty() && std::find(aus.begin(), aus.end(), v) == aus.end()) aus.push_back(std::move(v));
  };
  dazu(t);
  dazu(klein(t));
  const std::string k = klein(t);
  // The prefix is looked for in the lower-case form but cut from the original, so that
  // schlangenform still sees the capitals.
  dazu(codex::schlangenform(k.starts_with("obj_") || k.starts_with("spr_") ? std::string_view(t).substr(4) : t));
  std::string d;
  // A run of other characters, bytes outside ASCII included, shrinks to one underscore; those at
  // the ends are removed afterwards.
  for (char c : k) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) d += c;
    else if (d.empty() || d.back() != '_') d += '_';
  }
  while (!d.empty() && d.front() == '_') d.erase(0, 1);
  while (!d.empty() && d.back() == '_') d.pop_back();
  dazu(d);
  return aus;
}

// Tries each spelling as it is and then with "spr_" in front, since the index also holds sprite
// names. The first hit is returned, already resolved for the language.
std::optional<Json> nach_slug(std::string_view slug, std::string_view sprache) {
  if (!datenbank()) return std::nullopt;
  const auto index = slug_index(sprache_normal(sprache));
  for (const auto& v : _slug_varianten(slug)) {
    const std::string k = klein(v);
    if (const auto it = index->find(k); it != index->end()) return it->second;
    if (const auto it = index->find("spr_" + k); it != index->end()) return it->second;
  }
  return std::nullopt;
}

std::string anzeige(const Json& eintrag, std::string_view sprache) {
  if (!eintrag.is_object()) return "";
  // An entry that is already resolved is taken as it is, and sprache then has no effect.
  const Json e = eintrag.contains("name") && eintrag.contains("texte") ? eintrag : aufgeloest(eintrag, sprache);
  if (const std::string n = json_io::feldtext(e, "name"); !n.empty()) return n;
  if (e["texte"].is_array())
    for (const auto& t : e["texte"])
      if (t.is_string() && !t.get_ref<const std::string&>().empty()) return t.get<std::string>();
  return "";
}

// Writes the database to pfad or to the cache file and returns the place. It returns nothing when
// there is no data, and throws when the target would shrink too far or can't be written.
std::optional<fs::path> speichern(std::optional<fs::path> pfad) {
  const auto db = datenbank();
  if (!db) {
    std::cout << "game_texts: nichts zu speichern (weder Spiel noch Konserve gefunden)." << std::endl;
    return std::nullopt;
  }
  // Data from the cache would add nothing new, so no file is written and the cache file's path is
  // returned, whatever pfad says.
  if (json_io::feldtext(*db, "quelle") == "zwischenspeicher") {
    std::cout << "game_texts: Daten stammen bereits aus der Konserve - nicht neu geschrieben." << std::endl;
    return konservendatei();
  }
  const fs::path ziel = pfad ? *pfad : konservendatei();
  if (ziel.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(ziel.parent_path(), ec);
  }
  Json inhalt = *db;
  inhalt["quelle"] = "spiel";
  // A game whose locale files gave far fewer texts than the cache holds (a cut or half
  // installed file) must not write over it: the compendium is built from the cache.
  if (const auto bisher = quelldatei::json_lesen(ziel)) {
    // Without a count for the old file the comparison is skipped and the file gets replaced.
    const auto alt = datenformen::umfang(KONSERVE, *bisher);
    if (alt && quelldatei::zu_wenige(inhalt["eintraege"].size(), *alt))
      throw std::runtime_error(fmt::format("{} nicht ersetzt - die Sprachdateien in {} geben nur {}, die Konserve haelt {}",
                                           ziel.string(), sprachverzeichnis().value_or(fs::path()).string(),
                                           quelldatei::eintraege(inhalt["eintraege"].size()), quelldatei::eintraege(*alt)));
  }
  const std::string text_ = json_io::text(inhalt, 1);
  if (auto r = speicher::schreiben(ziel, text_); !r) throw std::runtime_error(r.error());
  std::cout << fmt::format("game_texts: {} geschrieben ({} kB, {} Eintraege).", ziel.string(),
                           static_cast<long long>(std::nearbyint(static_cast<double>(text_.size()) / 1024.0)),
                           inhalt["eintraege"].size())
            << std::endl;
  return ziel;
}

// Forgets the game folder, database, views and indexes together, since each is derived from the
// one before; the next lookup searches and builds anew.
void neu_laden() {
  std::lock_guard s(sperre());
  zustand() = Zustand{};
}

}  // namespace qv::game_texts

// The self-check's report.
namespace qv::game_texts {

namespace {

// At most 74 characters on one line: longer ones cut to 73 and "…" appended.
std::string kurz(std::string text) {
  // Line breaks become spaces, or the text would not stay on its line.
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::size_t zeichen = 0, schnitt = std::string::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // Remembers the byte where the 74th character begins, so the cut never splits a UTF-8
    // character. A text of 74 characters is returned whole; one of 75 keeps 73 and gets the
    // ellipsis.
    if (zeichen == 73) schnitt = i;
    ++zeichen;
  }
  if (zeichen <= 74) return text;
  return text.substr(0, schnitt) + "…";
}

// Joins the values for the report, with a dash for an empty list; values that are no strings
// appear as JSON.
std::string liste(const Json& werte, const std::string& trenner = ", ") {
  std::string aus;
  for (const auto& w : werte) {
    if (!aus.empty()) aus += trenner;
    aus += w.is_string() ? w.get<std::string>() : w.dump();
  }
  return aus.empty() ? "-" : aus;
}

std::string ja_nein(bool b) { return b ? "True" : "False"; }

// The cache's statistics and extras as stored; a value of the wrong type reads as absent.
long long anzahl(const Json& o, std::string_view k, long long ersatz = 0) {
  return ganzzahl::oder<long long>(json_io::feld(o, k), ersatz);
}
bool schalter(const Json& o, std::string_view k) {
  const Json& w = json_io::feld(o, k);
  return w.is_boolean() && w.get<bool>();
}
Json reihe(const Json& o, std::string_view k) {
  const Json& w = json_io::feld(o, k);
  return w.is_array() ? w : Json::array();
}

// The underline adds 3 for the digit, the dot and the space: "1. Bereiche" gets 8 + 3 = 11 dashes.
// The size is in bytes, so this fits one-digit numbers and ASCII titles.
void kopf(int nummer, const std::string& titel) {
  std::cout << "\n" << nummer << ". " << titel << "\n" << std::string(titel.size() + 3, '-') << "\n";
}

// A category without a title is shown under its own name.
std::string titel_von(const std::string& bereich) {
  for (const auto& [b, t] : BEREICH_TITEL)
    if (bereich == b) return t;
  return bereich;
}

void abschnitt_bereiche(const Json& stat, const Json& db) {
  kopf(1, "Bereiche");
  std::cout << fmt::format("{:<22} {:>6} {:>6} {:>8} {:>6} {:>6}  {}\n", "Bereich", "alle", "de", "nur_en", "gleich",
                           "{..}", "Abschnitte");
  // The section names come from the entries, while the figures in the table come from the stored
  // statistics.
  std::map<std::string, std::set<std::string>> abschnitte;
  for (const auto& e : db["eintraege"]) abschnitte[e["bereich"]].insert(json_io::feldtext(e["extra"], "quell_abschnitt"));
  // Counts as the cache stores them: a sum past the range is no figure, never a wrapped one.
  std::optional<long long> summe = 0, deutsch = 0;
  // Once a sum has left the range it stays empty, and the report then shows a dash for it and for
  // the coverage.
  const auto dazu = [](std::optional<long long>& zaehler, long long n) {
    if (zaehler) zaehler = ganzzahl::summe(*zaehler, n);
  };
  const auto zahl = [](const std::optional<long long>& n) { return n ? std::to_string(*n) : std::string("–"); };
  const Json& je_bereich = json_io::feld(stat, "je_bereich");
  for (const auto& [b, z] : (je_bereich.is_object() ? je_bereich : leer()).items()) {
    Json quellen = Json::array();
    for (const auto& a : abschnitte[b]) quellen.push_back(a);
    std::cout << fmt::format("{:<22} {:>6} {:>6} {:>8} {:>6} {:>6}  {}\n", titel_von(b), anzahl(z, "gesamt"),
                             anzahl(z, "mit_deutsch"), anzahl(z, "nur_englisch"), anzahl(z, "unuebersetzt"),
                             anzahl(z, "mit_platzhalter"), liste(quellen));
    dazu(summe, anzahl(z, "gesamt"));
    dazu(deutsch, anzahl(z, "mit_deutsch"));
  }
  std::cout << fmt::format("{:<22} {:>6} {:>6}\n", "Summe", zahl(summe), zahl(deutsch));
  // A sum of zero gives 0.0 % and avoids the division; 50 of 200 gives 25.0 %.
  const std::string abdeckung =
      !summe || !deutsch ? "–" : fmt::format("{:.1f} %", *summe ? 100.0 * static_cast<double>(*deutsch) / *summe : 0.0);
  std::cout << "Deutsche Abdeckung: " << abdeckung << "\n";
}

void abschnitt_items(const Json& stat) {
  kopf(2, "Abgleich mit items.json");
  const Json& a = json_io::feld(stat, "items_abgleich");
  std::cout << fmt::format("items.json: {}  Spiel-Items: {}  zugeordnet: {}\n", anzahl(a, "items_json"),
                           anzahl(a, "spiel_items"), anzahl(a, "zugeordnet"));
  std::cout << "Ohne Spieltext: " << liste(reihe(a, "ohne_spieltext")) << "\n";
  std::cout << "Nur im Spiel:\n";
  const Json nur = reihe(a, "nur_im_spiel");
  // Prints four names to a line, so ten names take lines of 4, 4 and 2.
  for (std::size_t i = 0; i < nur.size(); i += 4) {
    Json zeile = Json::array();
    for (std::size_t j = i; j < std::min(nur.size(), i + 4); ++j) zeile.push_back(nur[j]);
    std::cout << "  " << liste(zeile) << "\n";
  }
  // Worked out from the entries and not from the statistics, so it also holds for a cache without
  // any.
  Json ohne_de = Json::array();
  for (const auto& e : alle("gegenstand"))
    if (!hat_text(e["texte_de"])) ohne_de.push_back(e["schluessel"]);
  std::cout << "Items ohne deutschen Text: " << liste(ohne_de) << "\n";
}

void abschnitt_sonderfaelle(const Json& stat) {
  kopf(4, "Sonderfaelle");
  Json regulaer = Json::array(), sonder = Json::array(), mit_bedingung = Json::array();
  // Remains -1 when there is no regular perk with a readable number.
  long long hoechste = -1;
  for (const auto& e : alle("perk")) {
    const Json& x = e["extra"];
    (schalter(x, "sonder") ? sonder : regulaer).push_back(e["schluessel"]);
    if (!schalter(x, "sonder")) hoechste = std::max<long long>(hoechste, anzahl(x, "nummer", -1));
    if (x.contains("freischaltung_en") || x.contains("freischaltung_de")) mit_bedingung.push_back(e["schluessel"]);
  }
  std::cout << fmt::format("Perks: {} (regulaer {}, hoechste Nummer {}; Sonder {}: {})\n", regulaer.size() + sonder.size(),
                           regulaer.size(), hoechste, sonder.size(), liste(sonder));
  std::cout << "Perks mit Freischaltbedingung: " << liste(mit_bedingung) << "\n";
  Json mehrere = Json::array();
  for (const auto& e : alle("platz"))
    if (e["texte_en"].size() > 1 || e["texte_de"].size() > 1) mehrere.push_back(e["schluessel"]);
  std::cout << "Platz-Verbesserungen mit mehreren Texten: " << liste(mehrere) << "\n";
  std::map<std::string, int> arten;
  int mit_tipp = 0;
  for (const auto& e : alle("begegnung")) {
    // Entries without an "art" are counted together under an empty name.
    ++arten[json_io::feldtext(e["extra"], "art")];
    mit_tipp += e["extra"].contains("tipp_en") || e["extra"].contains("tipp_de");
  }
  std::string arten_text;
  for (const auto& [a, n] : arten) arten_text += fmt::format("{}{}: {}", arten_text.empty() ? "" : ", ", a, n);
  std::cout << "Begegnungen nach Art: " << (arten_text.empty() ? "-" : arten_text) << "; mit Tipp: " << mit_tipp
            << "; verwaiste Tipps: " << anzahl(stat, "verwaiste_tipps") << "\n";
  std::cout << "Als Paket erkannte Typen: " << liste(reihe(stat, "pakete_erkannt")) << "\n";
  Json luecken = Json::array();
  for (const auto& e : alle("gegenstand"))
    if (schalter(e["extra"], "textluecken")) luecken.push_back(e["schluessel"]);
  std::cout << "Items mit Textluecken: " << liste(luecken) << "\n";
  std::cout << "Eintraege mit Sprite: " << anzahl(stat, "mit_sprite") << "\n";
  // Starts as true, so it also prints True when there are no duos entries.
  bool duos_englisch = true;
  for (const auto& e : alle("duos")) duos_englisch = duos_englisch && schalter(e["extra"], "nur_englisch");
  std::cout << "Duos nur Englisch: " << ja_nein(duos_englisch) << "\n";
}

void abschnitt_beispiele(int beispiele) {
  kopf(5, "Beispiele");
  const Json ansicht = laden("de");
  for (const auto& [b, liste_] : ansicht["bereiche"].items()) {
    // Pointers into the local copy of the view, which lives until the function ends; sorting them
    // moves no entries.
    std::vector<const Json*> reihe;
    for (const auto& e : liste_) reihe.push_back(&e);
    // Entries with English texts come first, then those with an English name alone, then the rest;
    // within a rank the key decides, which keeps the samples the same from run to run.
    auto rang = [](const Json* e) { return hat_text((*e)["texte_en"]) ? 0 : !json_io::feldtext(*e, "name_en").empty() ? 1 : 2; };
    std::stable_sort(reihe.begin(), reihe.end(), [&](const Json* a, const Json* c) {
      return std::pair(rang(a), (*a)["schluessel"].get<std::string>()) <
             std::pair(rang(c), (*c)["schluessel"].get<std::string>());
    });
    std::cout << "[" << titel_von(b) << "]\n";
    // With beispiele at zero or below, just the category titles appear.
    for (std::size_t i = 0; i < reihe.size() && static_cast<int>(i) < beispiele; ++i) {
      const Json& e = *reihe[i];
      const Json& x = e["extra"];
      std::cout << "  " << kurz(fmt::format("{}: {} / {}", e["schluessel"].get<std::string>(),
                                            json_io::feldtext(e, "name_de"), json_io::feldtext(e, "name_en")))
                << "\n";
      for (const char* s : {"texte_de", "texte_en"})
        for (std::size_t t = 0; t < e[s].size() && t < 2; ++t)
          std::cout << "    " << kurz(fmt::format("{} {}: {}", s, t + 1, e[s][t].get<std::string>())) << "\n";
      for (const char* m : {"freischaltung_de", "freischaltung_en", "tipp_de", "tipp_en"})
        if (x.contains(m)) std::cout << "    " << kurz(fmt::format("{}: {}", m, json_io::feldtext(x, m))) << "\n";
    }
  }
}

// Runs sample lookups through the public functions. The results are printed and not judged, so a
// miss does not change the self-check's outcome.
void abschnitt_proben() {
  kopf(6, "Proben");
  for (const char* s : {"a_thousand_cuts", "obj_iceSpear", "whetstone", "candy_caramel"}) {
    const auto e = nach_slug(s);
    std::cout << kurz(fmt::format("nach_slug({}) -> {}", s, e ? anzeige(*e) : "nicht gefunden")) << "\n";
  }
  const std::pair<const char*, const char*> proben[] = {
      {"perk", "perk3"}, {"platz", "multicast"}, {"begegnung", "midasBlessing2"}, {"duos", "visions_1"},
      {"gibtsnicht", "x"}};
  for (const auto& [b, k] : proben) {
    const auto e = text(b, k);
    std::cout << kurz(fmt::format("text({}, {}) -> {}", b, k, e ? anzeige(*e) : "nicht gefunden")) << "\n";
  }
  std::cout << "alle('perk'): " << alle("perk").size() << " Eintraege\n";
  const Json en = laden("en");
  std::cout << "laden('en'): " << en["bereiche"].size() << " Bereiche\n";
  const auto e = text("perk", "perk3", "en");
  std::cout << kurz(fmt::format("text(perk, perk3, en) -> {}", e ? anzeige(*e, "en") : "nicht gefunden")) << "\n";
}

}  // namespace

// Prints the report and returns the statistics. An empty object means that there is no text
// source, and main_ turns that into its exit code.
Json selbstpruefung(int beispiele) {
  const auto spiel = spielverzeichnis();
  const auto sprachen = sprachverzeichnis();
  std::error_code ec;
  std::cout << "Spieltexte - Selbstpruefung\n";
  std::cout << "Spielordner:   " << (spiel ? spiel->string() : "nicht gefunden") << "\n";
  std::cout << "Sprachordner:  " << (sprachen ? sprachen->string() : "nicht gefunden") << "\n";
  std::cout << "Konserve:      " << konservendatei().string() << " ("
            << (fs::is_regular_file(konservendatei(), ec) ? "vorhanden" : "fehlt") << ")\n";
  std::cout << "verfuegbar():  " << ja_nein(verfuegbar()) << "\n";
  std::cout << "quelle():      " << quelle().value_or("keine") << std::endl;
  const auto db = datenbank();
  if (!db) {
    std::cout << "Keine Textquelle - Modul meldet sauber 'nicht verfuegbar'." << std::endl;
    return Json::object();
  }
  // Refers into the database, which db keeps alive for the rest of the function.
  const Json& stat = (*db)["statistik"];
  std::cout << "Geladen aus:   " << json_io::feldtext(*db, "quelle") << ", erzeugt " << json_io::feldtext(*db, "erzeugt") << "\n";
  abschnitt_bereiche(stat, *db);
  abschnitt_items(stat);
  kopf(3, "Platzhalter");
  const Json& platzhalter = json_io::feld(stat, "platzhalter");
  for (const auto& [p, n] : (platzhalter.is_object() ? platzhalter : leer()).items())
    std::cout << fmt::format("  {:<24} {}\n", p, n.dump());
  abschnitt_sonderfaelle(stat);
  abschnitt_beispiele(beispiele);
  abschnitt_proben();
  std::cout.flush();
  // A cache whose statistics are missing still reports that it has texts.
  return stat.empty() ? Json{{"eintraege", (*db)["eintraege"].size()}} : stat;
}

// Prints the report first and then writes the cache if an argument asks for it. The exit code is 1
// when there are no texts or writing failed, else 0.
int main_(const std::vector<std::string>& argumente) {
  const Json stat = selbstpruefung();
  for (const auto& a : argumente)
    if (a == "speichern" || a == "--speichern" || a == "save") {
      try {
        speichern();
      } catch (const std::exception& e) {
        std::cerr << "game_texts: Schreiben fehlgeschlagen - " << e.what() << std::endl;
        return 1;
      }
      // Several save words still cause a single write.
      break;
    }
  return stat.empty() ? 1 : 0;
}

}  // namespace qv::game_texts
