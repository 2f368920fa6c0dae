/*
 * Writes a complete data set for a made-up game: item and build lists, pictures, compendium
 * sources, the compendium itself, reading templates and a program icon. The content comes from
 * fixed tables and a seed, and all item data is settled in memory before the first file is
 * written, so lists, pictures and texts agree on names and slugs. Each file goes through one
 * writer that remembers its path. The order of writing matters: the game texts need the names of
 * the written pictures, the compendium needs the finished sources, and the cleanup needs the full
 * list of paths. A contradiction in the tables ends in a logic_error, a failed write in a
 * runtime_error.
 */
#include "synth/datensatz.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>

#include <opencv2/imgproc.hpp>

#include "foundation/json_io.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/speicher.hpp"
#include "game/codex_bauen.hpp"
#include "platform/bildcodec.hpp"
#include "synth/datensatz_tabellen.hpp"
#include "synth/spielschrift.hpp"
#include "synth/sprites.hpp"

namespace qv::synth {
namespace fs = std::filesystem;
using Json = json_io::Json;

namespace {

// ---------------------------------------------------------------------------
// Fixed tables of the synthetic game (synth/datensatz_tabellen.json).

using tabellen::Build;
using tabellen::Effekt;
using tabellen::Npc;
using tabellen::Option;
using tabellen::Paket;
using tabellen::Perk;
using tabellen::Platz;
using tabellen::Spielitem;
using tabellen::Verbrauch;
using tabellen::Vorgabe;
using tabellen::Wirkung;
using tabellen::Zweisprachig;

const tabellen::Tabellen& T() { return tabellen::tabellen(); }

// Finds a pack by its exact English name and returns a reference into the tables. An unknown name
// throws, so a misspelt table entry stops the run instead of yielding half a data set.
const Paket& paket(std::string_view en) {
  for (const Paket& p : T().pakete) {
    if (p.en == en) return p;
  }
  throw std::logic_error("unbekanntes Paket " + std::string(en));
}

const std::string& seltenheit_de(std::string_view en) {
  for (const Zweisprachig& s : T().seltenheiten) {
    if (s.en == en) return s.de;
  }
  throw std::logic_error("unbekannte Seltenheit " + std::string(en));
}

constexpr std::string_view WIKI = "https://wiki.quarn-zezez.example/w/";
// A fixed time in place of the clock, used for the game texts and the compendium, so that two runs
// with the same seed write the same bytes.
constexpr std::string_view ZEITSTEMPEL = "2026-07-01T12:00:00";

// Fills in the first {n} only; a template without one comes back unchanged. "{n} damage" with 10
// gives "10 damage".
std::string ersetzen(std::string_view vorlage, int n) {
  std::string s(vorlage);
  const auto pos = s.find("{n}");
  if (pos != std::string::npos) s.replace(pos, 3, std::to_string(n));
  return s;
}

// Each run of other characters becomes one underscore, with none at the start or end: "Hunter's
// Tome" gives "hunter_s_tome".
std::string slug_aus(std::string_view name) {
  std::string s;
  for (const char c : name) {
    // The cast to unsigned char is needed because isalnum and tolower are undefined for negative
    // values, which the bytes of umlauts can have.
    if (std::isalnum(static_cast<unsigned char>(c))) {
      s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!s.empty() && s.back() != '_') {
      s += '_';
    }
  }
  while (!s.empty() && s.back() == '_') s.pop_back();
  return s;
}

// "Hunter's Tome" -> "huntersTome"
std::string kamel_aus(std::string_view name) {
  std::string s;
  bool gross = false;
  for (const char c : name) {
    // An apostrophe vanishes without starting a new word, so the s after it stays small. slug_aus
    // turns the same apostrophe into an underscore.
    if (c == '\'') continue;
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      // A separator raises the next letter, except at the very start, where the first letter has
      // to stay small.
      gross = !s.empty();
      continue;
    }
    s += static_cast<char>(gross ? std::toupper(static_cast<unsigned char>(c)) : (s.empty() ? std::tolower(static_cast<unsigned char>(c)) : c));
    gross = false;
  }
  return s;
}

// Only spaces are replaced. Other characters pass through, which builds_json relies on for the #
// in its page names.
std::string wiki_url(std::string_view name) {
  std::string s(WIKI);
  for (const char c : name) s += c == ' ' ? '_' : c;
  return s;
}

// Seed-determined choices (same numbers on every platform).
class Zufall {
 public:
  explicit Zufall(std::uint64_t saat) : zustand_(saat ^ 0xA0761D6478BD642FULL) {}
  // The SplitMix64 step: the state moves on by a constant and the output is a mixed copy of it.
  // Unsigned arithmetic wraps around by definition, so each platform gets the same sequence.
  std::uint64_t naechste() {
    std::uint64_t z = (zustand_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1 and uses up one step of the sequence. n must be above 0, so the tables that
  // are drawn from must not be empty.
  int zahl(int n) { return static_cast<int>(naechste() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t zustand_;
};

// ---------------------------------------------------------------------------
// Items.

struct Item {
  // An empty string means the item has no such value. Items known only to the game have neither
  // pack nor rarity, and those without a picture have an empty sprite.
  std::string slug, name, name_de, pack, rarity, sprite, ability, description, damage_type;
  // False for the items known only to the game; their url is then written as null.
  bool mit_url = true;
  // Index 0 holds star level 1. An empty string marks a level without text, an empty list a
  // language without any text.
  std::vector<std::string> texte_de, texte_en;
  int familie = -1;  // silhouette family of the sprite; -1 without sprite
  // Together with familie it selects the picture. Sprites hands out each pair once, so no two item
  // pictures share both.
  int palette = -1;
};


// The number of packed items aimed at, counting the one with a double pack and the one for "All".
constexpr int ITEMS_MIT_PAKET = 160;
// Legendary items among the packed ones, counting those that the table already names as legendary.
constexpr int LEGENDAER = 34;

std::string rumpf(const Item& it) {
  const std::string_view art = it.damage_type == "ranged" ? "ranged" : "melee";
  // A std::string: the conditional makes a temporary string of both branches, which a
  // view would outlive.
  const std::string seltenheit = it.rarity.empty() ? "curious" : it.rarity;
  return it.name + " is a " + seltenheit + " item in Quarn Zezez. It deals " + std::string(art) + " damage.";
}

// Ability texts per star level, English and German.
void faehigkeit(Item& it, Zufall& z, int sterne, bool paketsatz) {
  // Two numbers are drawn, one for the effect and one for the trigger, however many levels are
  // asked for. Changing the number of levels of one item therefore leaves the later items alone.
  const Wirkung& w = T().wirkungen[z.zahl(static_cast<int>(T().wirkungen.size()))];
  const Zweisprachig& a = T().ausloeser[z.zahl(static_cast<int>(T().ausloeser.size()))];
  std::string zusatz_en, zusatz_de;
  // Neutral, "All" and double packs get no pack sentence. paket() would throw for a name that is
  // not a single pack of the table.
  if (paketsatz && !it.pack.empty() && it.pack != "Neutral" && it.pack != "All" && it.pack.find(" and ") == std::string::npos) {
    const Paket& p = paket(it.pack);
    zusatz_en = " Your " + p.en + " items gain 10% damage.";
    zusatz_de = " Deine " + p.de + "-Gegenstände verursachen 10 % mehr Schaden.";
  }
  for (int s = 1; s <= sterne; ++s) {
    // The value grows evenly with the stars: a base of 5 gives 5, 10 and 15. The lines are
    // appended, so the item's lists should be empty before the call.
    const int n = w.basis * s;
    it.texte_en.push_back(a.en + ersetzen(w.en, n) + zusatz_en);
    it.texte_de.push_back(a.de + ersetzen(w.de, n) + zusatz_de);
  }
}

// Keeps track of which palettes each silhouette family has used up, for items and shards alike.
struct Sprites {
  std::array<std::set<int>, SILHOUETTEN> belegt;  // palettes used per family
  // Tries palettes from start onwards, wraps around at the end and marks the one it returns as
  // used. With ten palettes, start 9 and 9 already taken, it looks at 0 next. It throws once a
  // family has used them all.
  int freie_palette(int familie, int start) {
    for (int i = 0; i < PALETTEN; ++i) {
      const int p = (start + i) % PALETTEN;
      if (!belegt[familie].count(p)) {
        belegt[familie].insert(p);
        return p;
      }
    }
    throw std::logic_error("keine freie Palette");
  }
  // The family with the fewest pictures so far that is not in ausser; on a tie the lowest index
  // wins. It returns -1 when every family is excluded.
  int sparsamste_familie(const std::set<int>& ausser) const {
    int beste = -1;
    for (int f = 0; f < SILHOUETTEN; ++f) {
      if (ausser.count(f)) continue;
      if (beste < 0 || belegt[f].size() < belegt[beste].size()) beste = f;
    }
    return beste;
  }
};

struct Zusatzbild {
  // Serves directly as the name of the picture file, without the prefix that derived names get.
  std::string name;
  int familie, palette;
};
struct Itemsatz {
  // Packed items first, then those known only to the game. The lists written from it keep this
  // order.
  std::vector<Item> items;
  std::vector<Zusatzbild> scherben;  // shard pictures without an item
};

// Declared ahead because items_bauen calls it. It receives bild_geben so that its pictures draw on
// the same palettes and the same random sequence.
std::vector<Item> nur_spiel_items(Zufall& z, const std::function<void(Item&, int, std::string_view)>& bild_geben);

// Builds items in a fixed order: named ones, game-only ones, shards, then generic ones up to each
// pack's quota, and last rarities and texts. All steps share one random sequence, so moving a step
// changes everything after it.
Itemsatz items_bauen(std::uint32_t saat) {
  Zufall z(saat);
  Sprites sprites;
  std::vector<Item> items;
  std::set<std::string> namen;

  // The item's name must be set before this call, because an empty sprite name is derived from it.
  // The drawn palette is only where the search starts; the next free one is taken.
  const auto bild_geben = [&](Item& it, int familie, std::string_view sprite) {
    it.familie = familie;
    it.palette = sprites.freie_palette(familie, z.zahl(PALETTEN));
    it.sprite = sprite.empty() ? "spr_" + kamel_aus(it.name) : std::string(sprite);
  };

  // Named items and the game-only items take their pictures first, so that the
  // generic items can even out how often each silhouette family is used.
  std::map<std::string, std::set<int>> familien_je_paket;
  for (const Vorgabe& v : T().benannte_items) {
    Item it;
    it.name = v.name;
    it.name_de = v.name_de;
    it.pack = v.pack;
    it.rarity = v.rarity;
    it.slug = slug_aus(v.name);
    bild_geben(it, v.familie, v.sprite);
    // Remembered so that the generic items of this pack choose other silhouettes than its named
    // ones.
    familien_je_paket[it.pack].insert(v.familie);
    namen.insert(it.name);
    items.push_back(std::move(it));
  }
  // Kept in a list of their own until the end, so that they neither count towards a pack's quota
  // nor receive a rarity or the texts of packed items. Their names are reserved all the same.
  std::vector<Item> spielitems = nur_spiel_items(z, bild_geben);
  for (const Item& it : spielitems) namen.insert(it.name);
  Itemsatz satz;
  for (const std::string& name : T().weitere_scherben) {
    const int f = T().scherben_familie;
    // Shards use up palettes of their family like items do, so a shard never looks the same as an
    // item.
    satz.scherben.push_back({name, f, sprites.freie_palette(f, z.zahl(PALETTEN))});
  }
  const int einzeln = ITEMS_MIT_PAKET - 2;  // all but the double pack and "All"
  std::map<std::string, int> soll;
  for (std::size_t i = 0; i < T().pakete.size(); ++i) {
    // Shares the 158 places evenly, and the first packs take the remainder: with 12 packs each
    // gets 13, and the first two get 14.
    soll[std::string(T().pakete[i].en)] = einzeln / static_cast<int>(T().pakete.size()) +
                                      (static_cast<int>(i) < einzeln % static_cast<int>(T().pakete.size()) ? 1 : 0);
  }
  for (const Paket& p : T().pakete) {
    int vorhanden = 0;
    // Counts named items whose pack is exactly this one. An item with a double pack does not
    // reduce the quota.
    for (const Item& it : items) vorhanden += it.pack == p.en ? 1 : 0;
    auto& familien = familien_je_paket[p.en];
    for (; vorhanden < soll[p.en]; ++vorhanden) {
      // A copy that also collects families whose name is already taken. The pack's own set gains
      // just the family that is really used.
      std::set<int> ausser = familien;
      int f = sprites.sparsamste_familie(ausser);
      // A named or game-only item may already bear the name that prefix and shape would form; then
      // the next least used family is tried.
      while (namen.count(p.praefix_en + " " + T().gestalten[f].en)) {
        ausser.insert(f);
        f = sprites.sparsamste_familie(ausser);
      }
      familien.insert(f);
      Item it;
      it.name = p.praefix_en + " " + T().gestalten[f].en;
      std::string de(T().gestalten[f].de);
      // German joins prefix and shape into one word, where the English name has a space.
      it.name_de = p.praefix_de + de;
      it.pack = p.en;
      it.slug = slug_aus(it.name);
      // The loop above has already ruled out a taken name, so this throws only if that search is
      // changed and lets one through.
      if (!namen.insert(it.name).second) throw std::logic_error("doppelter Name " + it.name);
      bild_geben(it, f, "");
      items.push_back(std::move(it));
    }
  }

  // Rarities of the generic items: the legendary count is fixed, the rest is drawn.
  int legendaer = 0;
  for (const Item& it : items) legendaer += it.rarity == "legendary" ? 1 : 0;
  // Pointers into items: the vector must not grow while they are in use, which is one reason why
  // the game-only items are appended further down.
  std::vector<Item*> offen;
  for (Item& it : items) {
    if (it.rarity.empty()) offen.push_back(&it);
  }
  for (std::size_t i = 0; i < offen.size(); ++i) {
    // A Fisher-Yates shuffle: each place swaps with itself or a later one. With 5 items and i = 3
    // the partner is 3 or 4.
    std::swap(offen[i], offen[i + z.zahl(static_cast<int>(offen.size() - i))]);
  }
  std::size_t k = 0;
  // Tops the count up to 34: if the tables name 4 legendary items, the first 30 of the shuffled
  // ones follow. k runs on through the next two steps, so no item is given two rarities.
  for (; legendaer < LEGENDAER; ++legendaer) offen[k++]->rarity = "legendary";
  // Fixed numbers of the rare kinds, so that each of them occurs whatever the seed.
  for (const std::string_view r : {"forged", "forged", "forged", "cursed", "cursed", "special", "special"}) {
    offen[k++]->rarity = r;
  }
  // What is left takes the first three rarities of the table in turn.
  for (int i = 0; k < offen.size(); ++k, ++i) offen[k]->rarity = T().seltenheiten[i % 3].en;

  // Texts of the packed items: three star levels; every eighth keeps its rule in the description.
  for (std::size_t i = 0; i < items.size(); ++i) {
    Item& it = items[i];
    it.damage_type = std::array<std::string_view, 3>{"melee", "ranged", "magic"}[z.zahl(3)];
    // Every third item and two named ones also carry the sentence about their pack; the names fix
    // two cases that do not depend on their position.
    faehigkeit(it, z, 3, i % 3 == 0 || it.slug == "kingslayer" || it.slug == "moon_knife");
    // Items 7, 15, 23 and so on leave ability empty and carry the rule only inside the
    // description, so that readers of the list meet both forms.
    if (i % 8 == 7) {
      it.description = rumpf(it) + " " + it.texte_en.front();
    } else {
      it.ability = it.texte_en.front();
      it.description = "A " + it.rarity + " piece of the " + it.pack + " collection.";
    }
  }

  for (Item& it : spielitems) items.push_back(std::move(it));
  satz.items = std::move(items);
  return satz;
}

// Each table entry chooses one text case, and the cases cover gaps, missing languages and missing
// texts. Cases that do not call faehigkeit take no text numbers from the sequence.
std::vector<Item> nur_spiel_items(Zufall& z, const std::function<void(Item&, int, std::string_view)>& bild_geben) {
  std::vector<Item> items;
  for (const Spielitem& s : T().nur_spiel_items) {
    Item it;
    it.name = s.name;
    it.name_de = s.name_de;
    it.slug = slug_aus(s.name);
    it.mit_url = false;
    // A negative family means no picture: the sprite stays empty, and sprites_schreiben passes the
    // item over.
    if (s.familie >= 0) bild_geben(it, s.familie, s.sprite);
    switch (s.text) {
      case Spielitem::NORMAL:
        faehigkeit(it, z, 2, false);
        it.ability = it.texte_en.front();
        break;
      case Spielitem::NUR_ENGLISCH:
        faehigkeit(it, z, 1, false);
        // The German list becomes empty rather than a list of empty strings, which is how stufen()
        // knows that it must count the English levels.
        it.texte_de.clear();
        it.ability = it.texte_en.front();
        break;
      case Spielitem::AB_STERN_3:
        faehigkeit(it, z, 4, false);
        // Blanks levels 1 and 2 in both languages, so the item's levels come out as 3 and 4. The
        // ability stays empty because there is no first text to copy.
        it.texte_en[0] = it.texte_en[1] = it.texte_de[0] = it.texte_de[1] = "";
        break;
      case Spielitem::VIER_DEUTSCH:
        faehigkeit(it, z, 4, false);
        it.ability = it.texte_en.front();
        break;
      case Spielitem::STERNE:
        faehigkeit(it, z, 3, false);
        for (std::size_t st = 0; st < it.texte_en.size(); ++st) {
          // Marks the English text alone, with one star per level: the second level ends in "
          // (**)".
          it.texte_en[st] += " (" + std::string(st + 1, '*') + ")";
        }
        it.ability = it.texte_en.front();
        break;
      case Spielitem::GESCHENK:
        // One text for a plain and one for a doubled gift, taken from the tables and not scaled by
        // stars.
        it.texte_en = {T().geschenk_einfach.en, T().geschenk_doppelt.en};
        it.texte_de = {T().geschenk_einfach.de, T().geschenk_doppelt.de};
        it.ability = it.texte_en.front();
        break;
      case Spielitem::RUMPF:
        it.texte_en = {T().rumpf.en};
        it.texte_de = {T().rumpf.de};
        // The ability stays empty here; the rule stands in the description behind the general
        // sentence.
        it.description = rumpf(it) + " " + T().rumpf.en;
        break;
      case Spielitem::OHNE:
        break;
    }
    items.push_back(std::move(it));
  }
  return items;
}

Json als_liste(const std::vector<std::string>& v) {
  Json j = Json::array();
  for (const auto& s : v) j.push_back(s);
  return j;
}

// The first level that has a text, or null when none has: for an item that starts at star 3 this
// is its third entry.
Json erster_text(const std::vector<std::string>& v) {
  for (const auto& s : v) {
    if (!s.empty()) return s;
  }
  return nullptr;
}

// Lists the star levels that have a text, judged by the German list, or by the English one when
// there is no German at all. Two empty strings and two texts give [3, 4].
Json stufen(const std::vector<std::string>& de, const std::vector<std::string>& en) {
  const auto& liste = de.empty() ? en : de;
  Json j = Json::array();
  for (std::size_t i = 0; i < liste.size(); ++i) {
    if (!liste[i].empty()) j.push_back(static_cast<int>(i + 1));
  }
  return j;
}

// Absent values are written as empty strings, except for the url and the two first texts, which
// become null.
Json items_json(const std::vector<Item>& items) {
  Json liste = Json::array();
  for (const Item& it : items) {
    Json e;
    e["slug"] = it.slug;
    e["name"] = it.name;
    e["name_de"] = it.name_de;
    e["pack"] = it.pack;
    e["rarity"] = it.rarity;
    e["sprite"] = it.sprite;
    e["ability"] = it.ability;
    e["description"] = it.description;
    // Both branches are wrapped in Json because the conditional operator needs one common type.
    e["url"] = it.mit_url ? Json(wiki_url(it.name)) : Json(nullptr);
    e["damage_type"] = it.damage_type;
    // The six fields the compendium builder adds from the game's texts.
    e["texte_de"] = als_liste(it.texte_de);
    e["texte_en"] = als_liste(it.texte_en);
    e["ability_de"] = erster_text(it.texte_de);
    e["ability_en_spiel"] = erster_text(it.texte_en);
    e["ability_stufen"] = stufen(it.texte_de, it.texte_en);
    e["ability_quelle"] = "spiel";
    liste.push_back(std::move(e));
  }
  return liste;
}

// ---------------------------------------------------------------------------
// Builds: the signature items first, then further items of the build's pack.

Json builds_json(const std::vector<Item>& items) {
  // The slugs that exist. A build naming any other item stops the run, so builds.json cannot point
  // to nothing.
  std::set<std::string> slugs;
  for (const Item& it : items) slugs.insert(it.slug);
  Json liste = Json::array();
  for (const Build& b : T().builds) {
    std::set<std::string> belegt;
    // The fixed items of both lists are reserved before any filling, so that core does not pick up
    // an item that flex names itself.
    belegt.insert(b.core.begin(), b.core.end());
    belegt.insert(b.flex.begin(), b.flex.end());
    // Takes the fixed slugs in their order, then adds up to dazu items of the build's pack in the
    // order of the item list. If the pack runs out, the list is simply shorter.
    const auto liste_aus = [&](const std::vector<std::string>& fest, int dazu) {
      Json j = Json::array();
      for (const std::string& s : fest) {
        if (!slugs.count(s)) throw std::logic_error("Build " + b.slug + ": kein Item " + s);
        j.push_back(s);
      }
      for (const Item& it : items) {
        if (dazu == 0) break;
        // The pack is tested first, because insert also reserves the slug; it should not do so for
        // an item that is then left out.
        if (it.pack == b.paket && belegt.insert(it.slug).second) {
          j.push_back(it.slug);
          --dazu;
        }
      }
      return j;
    };
    // Core is filled before flex. Both draw on the same reserved set, so flex continues with the
    // pack items that core has left over.
    const Json core = liste_aus(b.core, b.core_dazu);
    const Json flex = liste_aus(b.flex, b.flex_dazu);
    Json e;
    e["slug"] = b.slug;
    e["name"] = b.name;
    e["tier"] = b.tier;
    e["description"] = b.description;
    // The full list is core followed by flex, so the signature items lead.
    Json alle = core;
    for (const auto& s : flex) alle.push_back(s);
    e["items"] = alle;
    e["core"] = core;
    e["flex"] = flex;
    e["url"] = wiki_url("Builds#" + b.name);
    liste.push_back(std::move(e));
  }
  return liste;
}

// ---------------------------------------------------------------------------
// Encounters, perks and the other compendium areas.

std::string option_sprite(const Option& o) {
  // Used both for the picture file and for the entries that refer to it, so that the two spellings
  // cannot differ.
  return o.sprite.empty() ? "spr_" + kamel_aus(o.en) : o.sprite;
}
// Counts from 1: the first option of "sage" has the key "sage1".
std::string wahl_schluessel(const Npc& n, std::size_t i) { return n.wer + std::to_string(i + 1); }

std::string platz_objekt(std::string_view spiel) {
  std::string basis(spiel);
  // Cuts the ending "Slot" but leaves a name that is nothing more than that: "fireSlot" gives
  // "obj_slotFire".
  if (basis.size() > 4 && basis.ends_with("Slot")) basis.resize(basis.size() - 4);
  basis[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(basis[0])));
  return "obj_slot" + basis;
}
std::string platz_sprite(const Platz& p) {
  // This slot shares the picture of perk 19. sprites_schreiben therefore writes the perks first
  // and skips a slot whose picture is already there.
  if (p.wiki == "artillery") return "spr_perk19";
  std::string s(p.wiki);
  s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return "spr_slot" + s;
}

// Consumables and candy: names made from two short word lists.
std::vector<Verbrauch> verbrauchsgueter(bool suess) {
  std::vector<Verbrauch> v;
  if (suess) {
    const auto& suessigkeiten = T().suessigkeiten;
    for (std::size_t i = 0; i < suessigkeiten.size(); ++i) {
      const std::string& en = suessigkeiten[i].en;
      v.push_back({"candy_" + slug_aus(en), en + " Candy", suessigkeiten[i].de + "-Bonbon", "spr_candy" + en,
                   "Your items gain 1 damage for the rest of the run.", "Deine Gegenstände erhalten für den Rest des Laufs 1 Schaden.",
                   6 + static_cast<int>(i)});
    }
    return v;
  }
  v = T().verbrauch_vorne;
  for (const Zweisprachig& a : T().verbrauch_arten) {
    for (const Zweisprachig& w : T().verbrauch_wirkungen) {
      // Caps the whole list at 67, the entries from the front table included. The break leaves the
      // inner loop; the outer one then ends each further round at its first test.
      if (v.size() == 67) break;
      const std::string en = w.en + " " + a.en;
      // Costs run from 2 to 6 and repeat: with 13 entries already in the list the next one costs 2
      // + 3 = 5.
      v.push_back({slug_aus(en), en, w.de + a.de, "spr_" + kamel_aus(en), "Use in combat: " + w.en + " effect for 5 seconds.",
                   "Im Kampf: " + w.de + "-Wirkung für 5 Sekunden.", 2 + static_cast<int>(v.size() % 5)});
    }
  }
  return v;
}

// ---------------------------------------------------------------------------
// The compendium sources.

Json seite(std::string_view slug, std::string_view name, const std::string& sprite, std::string_view effekt,
           std::string_view beschreibung) {
  // The fields that all compendium pages share; callers add the special ones of their area. An
  // empty sprite name becomes null.
  Json s;
  s["slug"] = slug;
  s["name"] = name;
  s["sprite"] = sprite.empty() ? Json(nullptr) : Json(sprite);
  s["url"] = wiki_url(name);
  s["effekt"] = effekt;
  s["beschreibung"] = beschreibung;
  return s;
}

Json codex_roh_json(const std::vector<Item>& items) {
  Json roh;
  Json geschenke = Json::array();
  for (const Item& it : items) {
    // The ending of the name decides what counts as a present. Such an item needs at least one
    // English text, since front() is read unchecked.
    if (it.name.ends_with("Present")) geschenke.push_back(seite(it.slug, it.name, it.sprite, it.texte_en.front(), "A present."));
  }
  roh["present"] = geschenke;

  Json verbrauch = Json::array();
  for (const Verbrauch& v : verbrauchsgueter(false)) {
    Json s = seite(v.slug, v.en, v.sprite, v.text_en, "A consumable.");
    s["typ"] = "consumable";
    s["pack"] = "";
    s["kosten_gold"] = v.kosten;
    verbrauch.push_back(std::move(s));
  }
  roh["consumable"] = verbrauch;

  Json suess = Json::array();
  for (const Verbrauch& v : verbrauchsgueter(true)) {
    Json s = seite(v.slug, v.en, v.sprite, v.text_en, "A sweet.");
    s["verstaerkt"] = "damage";
    s["bonus"] = 1;
    s["kosten_gold"] = v.kosten;
    suess.push_back(std::move(s));
  }
  roh["candy"] = suess;

  Json perk_seiten = Json::array();
  // Starts at 1 because perk 0 has neither a page nor a picture; begegnungen.json lists it all the
  // same.
  for (std::size_t i = 1; i < T().perks.size(); ++i) {
    perk_seiten.push_back(seite("perk" + std::to_string(i), T().perks[i].en, "spr_perk" + std::to_string(i), T().perks[i].text_en, "A perk."));
  }
  roh["perk"] = perk_seiten;

  Json begegnungen = Json::array();
  for (const Npc& n : T().npcs) {
    // Figures without a wiki name get no page, and elsewhere in the data set no option pictures
    // either.
    if (n.wiki.empty()) continue;
    std::string wahl = "Choose between ";
    for (std::size_t i = 0; i < n.optionen.size(); ++i) {
      // Puts commas between the options and "or" before the last: three options read "Choose
      // between A, B or C."
      if (i > 0) wahl += i + 1 == n.optionen.size() ? " or " : ", ";
      wahl += n.optionen[i].en;
    }
    Json s = seite(n.wiki, n.en, "spr_" + n.wer, wahl + ".", "");
    // Derived from the length of the key, so it is fixed without a table column and lies between 2
    // and 10: "sage" gives 6.
    s["erster_tag"] = 2 + static_cast<int>(n.wer.size() % 9);
    begegnungen.push_back(std::move(s));
  }
  roh["encounter"] = begegnungen;

  Json plaetze = Json::array();
  for (const Platz& p : T().plaetze) plaetze.push_back(seite(p.wiki, p.en, platz_sprite(p), "Items in this slot gain a bonus.", ""));
  roh["slot"] = plaetze;

  Json pakete = Json::array();
  for (const Paket& p : T().pakete) {
    Json liste = Json::array();
    for (const Item& it : items) {
      // An exact match, so an item with a double pack is listed under neither of its two packs.
      // The count below is taken from this same list.
      if (it.pack == p.en) liste.push_back(it.slug);
    }
    Json s = seite(p.typ, p.en, "", "Items of the " + p.en + " pack work together.", "");
    s["anzahl_items"] = liste.size();
    s["items"] = liste;
    s["items_vollstaendig"] = true;
    s["paket_tag"] = std::string(slug_aus(p.en));
    pakete.push_back(std::move(s));
  }
  roh["pack"] = pakete;

  Json status = Json::array();
  for (const Effekt& e : T().effekte) {
    Json s = seite(e.schluessel, e.en, "", e.en + ": " + e.text_en, "");
    s["typ"] = e.typ;
    status.push_back(std::move(s));
  }
  roh["status"] = status;
  return roh;
}

Json begegnung_optionen_json() {
  Json alle;
  for (const Npc& n : T().npcs) {
    if (n.wiki.empty()) continue;
    Json optionen = Json::array();
    for (std::size_t i = 0; i < n.optionen.size(); ++i) {
      Json o;
      o["name"] = n.optionen[i].en;
      o["sprite"] = option_sprite(n.optionen[i]);
      o["position"] = static_cast<int>(i + 1);
      optionen.push_back(std::move(o));
    }
    // Keyed by the wiki name, the same one that serves as slug of the encounter page, so the two
    // files can be joined.
    alle[n.wiki] = Json{{"optionen", optionen}};
  }
  return Json{{"begegnungen", alle}};
}

// Language object: a language only where the text is not empty.
Json sprachen_objekt(std::string_view de, std::string_view en) {
  Json j = Json::object();
  if (!de.empty()) j["de"] = de;
  if (!en.empty()) j["en"] = en;
  return j;
}

Json begegnungen_json() {
  // Sorts pointers, because the tables are shared and their own order decides the numbering of the
  // pictures.
  std::vector<const Npc*> sortiert;
  for (const Npc& n : T().npcs) sortiert.push_back(&n);
  std::sort(sortiert.begin(), sortiert.end(), [](const Npc* a, const Npc* b) { return a->wer < b->wer; });
  Json liste = Json::array();
  for (const Npc* n : sortiert) {
    Json optionen = Json::array();
    for (std::size_t i = 0; i < n->optionen.size(); ++i) {
      const Option& o = n->optionen[i];
      Json e;
      e["nummer"] = static_cast<int>(i + 1);
      // Without a wiki name there is no picture file for the option, so the entry says null
      // instead of naming one that does not exist.
      if (n->wiki.empty()) {
        e["sprite"] = nullptr;
        e["zuordnung"] = "keine";
      } else {
        e["sprite"] = option_sprite(o);
        e["zuordnung"] = n->wer == "sage" ? "gemessen" : "ueber_namen";
      }
      e["namen"] = sprachen_objekt(o.de, o.en);
      e["texte"] = sprachen_objekt(o.text_de, o.text_en);
      e["tipps"] = sprachen_objekt(o.tipp_de, o.tipp_en);
      optionen.push_back(std::move(e));
    }
    Json npc;
    npc["wer"] = n->wer;
    npc["namen"] = sprachen_objekt(n->de, n->en);
    npc["optionen"] = optionen;
    liste.push_back(std::move(npc));
  }
  Json perk_liste = Json::array();
  // Numbers the perks from 0, as their index in the table, so a number here and a perk key in the
  // game texts mean the same perk.
  for (std::size_t i = 0; i < T().perks.size(); ++i) {
    const Perk& p = T().perks[i];
    Json e;
    e["nummer"] = static_cast<int>(i);
    e["namen"] = sprachen_objekt(p.de, p.en);
    e["texte"] = sprachen_objekt(p.text_de, p.text_en);
    e["freischalten"] = sprachen_objekt(p.frei_de, p.frei_en);
    perk_liste.push_back(std::move(e));
  }
  Json datei;
  datei["begegnungen"] = liste;
  datei["perks"] = perk_liste;
  datei["sprachen"] = Json::array({"de", "en"});
  return datei;
}

// ---------------------------------------------------------------------------
// The game-text cache.

class Spieltexte {
 public:
  Spieltexte(const std::vector<Item>& items, const std::set<std::string>& sprite_dateien)
      : items_(items), sprite_dateien_(sprite_dateien) {}

  // Meant to be called once per object, since the entries pile up in a member. The order of the
  // calls is the order of the entries, and the statistics must come last because they count what
  // is there.
  Json bauen() {
    gegenstaende();
    verbrauch();
    begegnungen();
    plaetze();
    typen();
    seltenheiten();
    effekte();
    duos();
    oberflaeche();
    Json db;
    db["erzeugt"] = ZEITSTEMPEL;
    db["quelle"] = "spiel";
    db["spielpfad"] = "";
    db["sprachdateien"] = Json{{"de", "ge.json"}, {"en", "en.json"}};
    db["eintraege"] = eintraege_;
    db["statistik"] = statistik();
    return db;
  }

 private:
  // An entry in the making: names and texts per language, the extra marks, and the section it
  // comes from, which ablegen moves into the marks.
  struct Neu {
    std::string bereich, schluessel, name_de, name_en;
    std::vector<std::string> texte_de, texte_en;
    Json extra = Json::object();
    std::string abschnitt;
  };

  // A list of empty strings counts as no text, just like an empty list.
  static bool hat_text(const std::vector<std::string>& v) {
    return std::any_of(v.begin(), v.end(), [](const auto& s) { return !s.empty(); });
  }

  // Adds the marks every entry gets, then the given late marks, and files the entry.
  void ablegen(Neu n, const Json& spaet = Json::object()) {
    Json& x = n.extra;
    x["quell_abschnitt"] = n.abschnitt;
    // A language counts as present when it has a name or at least one text; the two exclusive
    // marks below follow from that.
    const bool de = !n.name_de.empty() || hat_text(n.texte_de);
    const bool en = !n.name_en.empty() || hat_text(n.texte_en);
    Json sprachen = Json::array();
    if (de) sprachen.push_back("de");
    if (en) sprachen.push_back("en");
    x["sprachen"] = sprachen;
    x["nur_englisch"] = en && !de;
    x["nur_deutsch"] = de && !en;
    x["platzhalter"] = Json::array();
    // Set when both languages bear the same name, which must not be empty. An entry that has only
    // texts is not marked.
    x["unuebersetzt"] = !n.name_de.empty() && n.name_de == n.name_en;
    // Comes last, so a late mark wins over an equal one set above. A null value, as some callers
    // pass when no picture was found, adds nothing.
    for (const auto& [k, v] : spaet.items()) x[k] = v;
    Json e;
    e["bereich"] = n.bereich;
    e["schluessel"] = n.schluessel;
    e["name_de"] = n.name_de;
    e["name_en"] = n.name_en;
    e["texte_de"] = als_liste(n.texte_de);
    e["texte_en"] = als_liste(n.texte_en);
    e["extra"] = x;
    eintraege_.push_back(std::move(e));
  }

  // Sprite linking for areas with pictures: the first guess whose file exists.
  std::optional<std::string> bild(std::initializer_list<std::string> kandidaten) const {
    // Looks in the set of names just written, not on the disk, so leftovers of an earlier run
    // cannot be linked.
    for (const auto& k : kandidaten) {
      if (!k.empty() && sprite_dateien_.count(k)) return k;
    }
    return std::nullopt;
  }

  void gegenstaende() {
    for (const Item& it : items_) {
      Neu n{"gegenstand", it.slug, it.name_de, it.name, it.texte_de, it.texte_en, Json::object(), "item"};
      n.extra["slug"] = it.slug;
      n.extra["quell_schluessel"] = Json::array({it.slug});
      if (!it.rarity.empty()) {
        n.extra["seltenheit_en"] = it.rarity;
        n.extra["seltenheit_de"] = std::string(seltenheit_de(it.rarity));
      }
      n.extra["textart"] = "sternstufen";
      Json spaet;
      std::vector<int> sterne;
      // The languages may have lists of different length, for example none in German, so both are
      // read up to the longer one.
      const std::size_t laenge = std::max(it.texte_de.size(), it.texte_en.size());
      for (std::size_t i = 0; i < laenge; ++i) {
        if ((i < it.texte_de.size() && !it.texte_de[i].empty()) || (i < it.texte_en.size() && !it.texte_en[i].empty())) {
          sterne.push_back(static_cast<int>(i + 1));
        }
      }
      bool luecke = false;
      // The levels must read 1, 2, 3 without a hole: {3, 4} is a gap because 3 stands where 1
      // belongs. Missing levels at the end do not count.
      for (std::size_t i = 0; i < sterne.size(); ++i) luecke |= sterne[i] != static_cast<int>(i + 1);
      spaet["sternstufen"] = sterne;
      spaet["textluecken"] = luecke;
      spaet["in_items_json"] = true;
      // Items know their picture exactly, so it is taken over without the guess that the other
      // areas use.
      if (!it.sprite.empty()) spaet["sprite"] = it.sprite;
      ablegen(std::move(n), spaet);
    }
  }

  void verbrauch() {
    for (const bool suess : {false, true}) {
      for (const Verbrauch& v : verbrauchsgueter(suess)) {
        Neu n{suess ? "suessigkeit" : "verbrauch", v.slug, v.de, v.en, {v.text_de}, {v.text_en}, Json::object(), "potions"};
        n.extra["slug"] = v.slug;
        n.extra["quell_schluessel"] = Json::array({v.slug});
        n.extra["textart"] = "wirkung";
        Json spaet;
        if (auto s = bild({"spr_" + v.slug})) spaet["sprite"] = *s;
        ablegen(std::move(n), spaet);
      }
    }
  }

  void begegnungen() {
    for (std::size_t i = 0; i < T().perks.size(); ++i) {
      const Perk& p = T().perks[i];
      const std::string basis = "perk" + std::to_string(i);
      Neu n{"perk", basis, p.de, p.en, {p.text_de}, {p.text_en}, Json::object(), "encounters"};
      Json schluessel = Json::array({basis + "Name", basis + "Text"});
      // The key list names just the texts that exist, so a perk without an unlocking condition has
      // two keys instead of three.
      if (!p.frei_en.empty()) schluessel.push_back(basis + "Unlock");
      std::vector<std::string> s = schluessel;
      std::sort(s.begin(), s.end());
      n.extra["quell_schluessel"] = s;
      n.extra["nummer"] = static_cast<int>(i);
      n.extra["sonder"] = false;
      // The guess is noted even when no such picture exists, as for perk 0. The mark "sprite"
      // further down is set only for a written file.
      n.extra["sprite_vermutet"] = "spr_perk" + std::to_string(i);
      if (!p.frei_en.empty()) {
        n.extra["freischaltung_en"] = p.frei_en;
        n.extra["freischaltung_de"] = p.frei_de;
      }
      n.extra["textart"] = "wirkung";
      Json spaet;
      if (auto b = bild({"spr_perk" + std::to_string(i), "spr_" + basis})) spaet["sprite"] = *b;
      ablegen(std::move(n), spaet);
    }
    for (const Npc& npc : T().npcs) {
      for (std::size_t i = 0; i < npc.optionen.size(); ++i) {
        const Option& o = npc.optionen[i];
        const std::string basis = wahl_schluessel(npc, i);
        Neu n{"begegnung", basis, o.de, o.en, {o.text_de}, {o.text_en}, Json::object(), "encounters"};
        std::vector<std::string> s{basis + "Name", basis + "Text", basis + "Tip"};
        std::sort(s.begin(), s.end());
        n.extra["quell_schluessel"] = s;
        n.extra["art"] = "stufe";
        n.extra["gruppe"] = npc.wer;
        n.extra["stufe"] = static_cast<int>(i + 1);
        n.extra["textart"] = "angebot";
        Json spaet;
        spaet["tipp_en"] = o.tipp_en;
        spaet["tipp_de"] = o.tipp_de;
        if (auto b = bild({"spr_" + basis})) spaet["sprite"] = *b;
        ablegen(std::move(n), spaet);
      }
    }
    // A second pass, so that the entries of the figures themselves follow after the options of all
    // of them.
    for (const Npc& npc : T().npcs) {
      Neu n{"begegnung", std::string(npc.wer), std::string(npc.de), std::string(npc.en), {}, {}, Json::object(), "encounters"};
      n.extra["quell_schluessel"] = Json::array({npc.wer});
      n.extra["art"] = "gruppe";
      ablegen(std::move(n));
    }
    // These have an English name and nothing German, so ablegen marks them as English only.
    for (const auto& [schluessel, en] : T().ui_englisch) {
      Neu n{"begegnung", std::string(schluessel), "", std::string(en), {}, {}, Json::object(), "encounters"};
      n.extra["quell_schluessel"] = Json::array({schluessel});
      n.extra["art"] = "ui";
      ablegen(std::move(n));
    }
  }

  void plaetze() {
    for (const Platz& p : T().plaetze) {
      const std::string spiel(p.spiel);
      std::vector<std::string> en{"Items here gain a " + p.wiki + " bonus."};
      std::vector<std::string> de{"Gegenstände hier erhalten einen Bonus (" + p.de + ")."};
      std::vector<std::string> schluessel{spiel + "Name", spiel + "Text"};
      // The one slot with two texts: its text keys are numbered, so the key list is replaced
      // rather than extended.
      if (p.wiki == "pandora") {
        en.push_back("Items here gain a random bonus.");
        de.push_back("Gegenstände hier erhalten einen zufälligen Bonus.");
        schluessel = {spiel + "Name", spiel + "Text1", spiel + "Text2"};
      }
      std::sort(schluessel.begin(), schluessel.end());
      Neu n{"platz", spiel, p.de, p.en, de, en, Json::object(), "slot_buffs"};
      n.extra["quell_schluessel"] = schluessel;
      n.extra["objekt_vermutet"] = platz_objekt(p.spiel);
      n.extra["textart"] = "wirkung";
      Json spaet;
      if (auto b = bild({"spr_" + spiel})) spaet["sprite"] = *b;
      ablegen(std::move(n), spaet);
    }
  }

  // For areas with one word or sentence per key. textartig decides whether it is stored as text or
  // as name, and only names are compared for the untranslated mark. The marks in mehr are set
  // before those of ablegen, the ones in spaet after them.
  void flach(std::string_view bereich, std::string_view abschnitt, std::string_view schluessel, std::string_view de,
             std::string_view en, bool textartig, const Json& mehr = Json::object(), const Json& spaet = Json::object()) {
    Neu n{std::string(bereich), std::string(schluessel), "", "", {}, {}, Json::object(), std::string(abschnitt)};
    if (textartig) {
      if (!de.empty()) n.texte_de = {std::string(de)};
      if (!en.empty()) n.texte_en = {std::string(en)};
    } else {
      n.name_de = de;
      n.name_en = en;
    }
    n.extra["flach"] = true;
    n.extra["quell_schluessel"] = Json::array({schluessel});
    n.extra["textart"] = textartig ? "text" : "name";
    for (const auto& [k, v] : mehr.items()) n.extra[k] = v;
    ablegen(std::move(n), spaet);
  }

  void typen() {
    std::set<std::string> item_pakete;
    for (const Item& it : items_) {
      if (it.pack.empty()) continue;
      std::string p = it.pack;
      // Brings pack names into the spelling of the type keys, small letters with underscores:
      // "Moon Guard" becomes "moon_guard".
      std::transform(p.begin(), p.end(), p.begin(), [](unsigned char c) { return c == ' ' ? '_' : static_cast<char>(std::tolower(c)); });
      item_pakete.insert(p);
    }
    const auto typ = [&](std::string_view schluessel, std::string_view de, std::string_view en) {
      // A type counts as a pack only if at least one item carries it. The hits are also kept for
      // the statistics.
      const bool ist = item_pakete.count(std::string(schluessel)) > 0;
      if (ist) pakete_erkannt_.push_back(std::string(schluessel));
      flach("typ", "types", schluessel, de, en, false, Json::object(), Json{{"ist_paket", ist}});
    };
    for (const Paket& p : T().pakete) typ(p.typ, p.etikett_de, p.etikett_en);
    typ("all", "Alle", "All");
    for (const tabellen::Typ& t : T().weitere_typen) typ(t.schluessel, t.de, t.en);
  }

  void seltenheiten() {
    for (const Zweisprachig& r : T().seltenheiten) {
      std::string en = r.en;
      // The tables hold rarities in small letters; the shown English name gets a capital, while
      // the key stays small so that items still match it.
      en[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(en[0])));
      flach("seltenheit", "rarities", r.en, r.de, en, false);
    }
  }

  void effekte() {
    for (const Effekt& e : T().effekte) {
      flach("effekt", "effects", e.schluessel, e.de + ": " + e.text_de,
            e.en + ": " + e.text_en, true);
    }
  }

  void duos() {
    // The duo entries have no German side, which gives the data set whole areas that are English
    // only.
    for (const auto& [k, en] : T().duos_info) flach("duos", "duos_info", k, "", en, false, Json{{"untergruppe", "info"}});
    for (int i = 1; i <= 6; ++i) {
      flach("duos", "duos_seer", "visions_" + std::to_string(i), "",
            "The seer shows you vision " + std::to_string(i) + " of your partner's shop.", true, Json{{"untergruppe", "seher"}});
    }
  }

  void oberflaeche() {
    // The reverse case: German without English, which sets the mark for German only.
    for (const auto& [schluessel, de] : T().ui_deutsch) flach("oberflaeche", "ui", schluessel, de, "", false);
  }

  // Counts by reading the finished entries back rather than keeping counters while they are made,
  // so the figures cannot drift from the list.
  Json statistik() const {
    Json je = Json::object();
    int mit_de = 0, nur_en = 0, nur_de = 0, luecken = 0, mit_sprite = 0;
    for (const Json& e : eintraege_) {
      const std::string b = e["bereich"];
      // The first entry of an area creates its row of zeros; the lines below read the old numbers
      // and would fail without it.
      if (!je.contains(b)) {
        je[b] = Json{{"gesamt", 0}, {"mit_deutsch", 0}, {"nur_englisch", 0}, {"nur_deutsch", 0}, {"unuebersetzt", 0}, {"mit_platzhalter", 0}};
      }
      const Json& x = e["extra"];
      const bool de = std::find(x["sprachen"].begin(), x["sprachen"].end(), "de") != x["sprachen"].end();
      je[b]["gesamt"] = je[b]["gesamt"].get<int>() + 1;
      if (de) je[b]["mit_deutsch"] = je[b]["mit_deutsch"].get<int>() + 1;
      if (x["nur_englisch"].get<bool>()) je[b]["nur_englisch"] = je[b]["nur_englisch"].get<int>() + 1;
      if (x["nur_deutsch"].get<bool>()) je[b]["nur_deutsch"] = je[b]["nur_deutsch"].get<int>() + 1;
      if (x["unuebersetzt"].get<bool>()) je[b]["unuebersetzt"] = je[b]["unuebersetzt"].get<int>() + 1;
      mit_de += de ? 1 : 0;
      nur_en += x["nur_englisch"].get<bool>() ? 1 : 0;
      nur_de += x["nur_deutsch"].get<bool>() ? 1 : 0;
      // Only items carry this mark, so a missing one reads as no gap.
      luecken += x.value("textluecken", false) ? 1 : 0;
      mit_sprite += x.contains("sprite") ? 1 : 0;
    }
    Json abgleich;
    // The three counts are equal because items and game texts come from the same list here, so no
    // item can be left unmatched.
    abgleich["items_json"] = items_.size();
    abgleich["spiel_items"] = items_.size();
    abgleich["zugeordnet"] = items_.size();
    abgleich["ohne_spieltext"] = Json::array();
    abgleich["nur_im_spiel"] = Json::array();
    Json s;
    s["eintraege"] = eintraege_.size();
    s["je_bereich"] = je;
    s["mit_deutsch"] = mit_de;
    s["nur_englisch"] = nur_en;
    s["nur_deutsch"] = nur_de;
    s["platzhalter"] = Json::object();
    s["items_abgleich"] = abgleich;
    s["mit_textluecken"] = luecken;
    s["pakete_erkannt"] = pakete_erkannt_;
    s["mit_sprite"] = mit_sprite;
    s["verwaiste_tipps"] = 0;
    return s;
  }


  // Both members are references: the item list and the set of names must outlive this object.
  const std::vector<Item>& items_;
  const std::set<std::string>& sprite_dateien_;
  Json eintraege_ = Json::array();
  std::vector<std::string> pakete_erkannt_;
};

// ---------------------------------------------------------------------------
// Glyph and label templates.

// The glyph's normalised comparison box (24 x 32, mean 0, deviation 1) scaled
// min-max to 0..255, as the glyph reader stores its templates.
cv::Mat vorlage_aus_glyphe(const cv::Mat& grau, double& seitenverhaeltnis) {
  // The threshold leaves out the faint edge pixels, so the box fits the bright core of the glyph.
  // At least one pixel must lie above 200, as the height of the box is a divisor in the next line.
  const cv::Rect box = cv::boundingRect(grau > 200);
  seitenverhaeltnis = static_cast<double>(box.width) / box.height;
  const cv::Mat patch = grau(box);
  // The smaller factor makes the glyph fit both ways with its shape kept: a box of 20 x 35 is
  // scaled by 32/35 to 18 x 32 and stands 3 pixels from the left.
  const double faktor = std::min(24.0 / box.width, 32.0 / box.height);
  // At least one pixel, because resize refuses an empty size, which a very thin glyph could round
  // to.
  const int b = std::max(1, static_cast<int>(pywerte::runden_ganz(box.width * faktor)));
  const int h = std::max(1, static_cast<int>(pywerte::runden_ganz(box.height * faktor)));
  cv::Mat klein;
  cv::resize(patch, klein, cv::Size(b, h), 0, 0, cv::INTER_AREA);
  cv::Mat kasten(32, 24, CV_32F, cv::Scalar(0));
  // Writes straight into the middle of kasten. This works because the part has the size and type
  // of the result; otherwise convertTo would allocate a new matrix and kasten would stay black.
  klein.convertTo(kasten(cv::Rect((24 - b) / 2, (32 - h) / 2, b, h)), CV_32F);
  cv::Scalar mittel, abw;
  cv::meanStdDev(kasten, mittel, abw);
  kasten -= mittel[0];
  // An evenly filled box has no deviation to divide by and is left at zero.
  if (abw[0] > 1e-6) kasten /= abw[0];
  double lo = 0, hi = 0;
  cv::minMaxLoc(kasten, &lo, &hi);
  cv::Mat aus(32, 24, CV_8U);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 24; ++x) {
      // Stretches the values to the full range and cuts off the fraction: with lo = -0.5 and hi =
      // 2.0 the value 0.75 gives 127.5 and is stored as 127. A box without contrast becomes black.
      aus.at<uchar>(y, x) = static_cast<uchar>(hi > lo ? (kasten.at<float>(y, x) - lo) / (hi - lo) * 255.0 : 0.0);
    }
  }
  return aus;
}

// A white glyph of the number typeface on black, as the screen shows it at 35 px.
cv::Mat glyphe_grau(char zeichen) {
  // The view is given its length 1 because a single char has no terminating zero behind it.
  const Schriftzug zug = ziffern_zug(std::string_view(&zeichen, 1), 35);
  // The 8 extra pixels are a black margin of 4 on each side, so the glyph does not touch the edge.
  cv::Mat bild(zug.maske.rows + 8, zug.maske.cols + 8, CV_8UC3, cv::Scalar(0, 0, 0));
  zug_auftragen(bild, zug, cv::Point(4, 4 + zug.oben), cv::Scalar(255, 255, 255));
  cv::Mat grau;
  cv::cvtColor(bild, grau, cv::COLOR_BGR2GRAY);
  return grau;
}

// The raw word template of a pack label: the label drawn over a plain shop
// background, cut at the template's nominal place in the 260 x 46 strip.
cv::Mat etikett_vorlage(std::string_view wort) {
  cv::Mat streifen(46, 260, CV_8UC3, cv::Scalar(52, 66, 82));
  etikett_zeichnen(streifen, cv::Point2d(130.0, 23.0), 1.0, wort);
  cv::Mat grau;
  cv::cvtColor(streifen, grau, cv::COLOR_BGR2GRAY);
  // The cut has the same middle as the strip: 82 + 96/2 = 130 and 10 + 26/2 = 23. Its size must
  // match the one that vorlagen_schreiben puts into the manifest. The clone lets the strip be
  // freed.
  return grau(cv::Rect(82, 10, 96, 26)).clone();
}

// The program icon: a tower in a ring, PNG-compressed ICO with four sizes.
std::string icon_bytes() {
  std::string aus;
  const std::array<int, 4> groessen{16, 32, 48, 256};
  std::vector<std::vector<uchar>> bilder;
  for (const int g : groessen) {
    cv::Mat bild(256, 256, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    cv::circle(bild, {128, 128}, 120, cv::Scalar(40, 70, 110, 255), cv::FILLED, cv::LINE_8);
    cv::circle(bild, {128, 128}, 120, cv::Scalar(60, 190, 240, 255), 14, cv::LINE_8);
    cv::rectangle(bild, cv::Rect(92, 84, 72, 120), cv::Scalar(200, 215, 225, 255), cv::FILLED);
    for (int i = 0; i < 3; ++i) cv::rectangle(bild, cv::Rect(86 + i * 30, 60, 24, 28), cv::Scalar(200, 215, 225, 255), cv::FILLED);
    cv::rectangle(bild, cv::Rect(116, 160, 24, 44), cv::Scalar(40, 70, 110, 255), cv::FILLED);
    cv::Mat klein;
    // Each size is drawn at 256 and then shrunk, so all show the same picture. INTER_AREA averages
    // pixels when shrinking; at 256 nothing has to be averaged.
    cv::resize(bild, klein, cv::Size(g, g), 0, 0, g == 256 ? cv::INTER_NEAREST : cv::INTER_AREA);
    std::vector<uchar> png;
    bildcodec::kodieren(".png", klein, png);
    bilder.push_back(std::move(png));
  }
  // The ICO format stores its numbers with the low byte first, whatever the machine does: 0x0120
  // is written as 20 01.
  const auto u16 = [&](unsigned v) { aus += static_cast<char>(v & 0xff); aus += static_cast<char>((v >> 8) & 0xff); };
  const auto u32 = [&](std::uint32_t v) { u16(v & 0xffff); u16(v >> 16); };
  u16(0);
  u16(1);
  u16(static_cast<unsigned>(groessen.size()));
  // The first picture starts behind the header of 6 bytes and one directory entry of 16 bytes per
  // size: 6 + 4 * 16 = 70.
  std::uint32_t versatz = 6 + 16 * static_cast<std::uint32_t>(groessen.size());
  for (std::size_t i = 0; i < groessen.size(); ++i) {
    // Width and height have one byte each, and 256 does not fit; the format writes it as 0.
    aus += static_cast<char>(groessen[i] == 256 ? 0 : groessen[i]);
    aus += static_cast<char>(groessen[i] == 256 ? 0 : groessen[i]);
    aus += '\0';
    aus += '\0';
    u16(1);
    u16(32);
    u32(static_cast<std::uint32_t>(bilder[i].size()));
    u32(versatz);
    // Each picture starts where the one before ends, so the pictures must be appended below in the
    // same order as their entries.
    versatz += static_cast<std::uint32_t>(bilder[i].size());
  }
  for (const auto& b : bilder) aus.append(b.begin(), b.end());
  return aus;
}

// ---------------------------------------------------------------------------
// Writing.

class Schreiber {
 public:
  Schreiber(fs::path daten, const std::function<void(const std::string&)>& fortschritt)
      : daten_(std::move(daten)), fortschritt_(fortschritt) {}

  // The single way to the disk for all files here: it creates the folder, writes, and remembers
  // the path for aufraeumen. A failed write throws, so a caller cannot go on with a gap.
  void datei(const fs::path& ziel, std::string_view inhalt) {
    fs::create_directories(ziel.parent_path());
    const auto ok = speicher::schreiben(ziel, inhalt, speicher::Schreibart{.versuche = 1, .sync = false});
    if (!ok) throw std::runtime_error(ziel.string() + ": " + ok.error());
    // Stored in canonical form, because the same file may be spelled differently when the cleanup
    // walks through the folders.
    geschrieben_.insert(fs::weakly_canonical(ziel));
    ++bericht_.geschrieben;
    bericht_.bytes += inhalt.size();
  }
  void json(std::string_view rel, const Json& j, int einzug = 1) { datei(daten_ / rel, json_io::text(j, einzug)); }
  void png(std::string_view rel, const cv::Mat& bild) {
    std::vector<uchar> puffer;
    if (!bildcodec::kodieren(".png", bild, puffer)) throw std::runtime_error(std::string(rel) + ": PNG nicht kodierbar");
    // The view points into puffer, which lives until datei() has returned.
    datei(daten_ / rel, std::string_view(reinterpret_cast<const char*>(puffer.data()), puffer.size()));
  }
  void melden(const std::string& zeile) const {
    // An empty function is allowed and simply means that nobody listens.
    if (fortschritt_) fortschritt_(zeile);
  }
  // Removes what the picture folders hold beyond the files just written.
  void aufraeumen() {
    // Just these four folders are cleaned; other files in the data folder are left alone, also
    // when this run did not write them.
    for (const char* ordner : {"sprites", "ziffern", "preis_ziffern", "paket_vorlagen"}) {
      const fs::path wurzel = daten_ / ordner;
      if (!fs::exists(wurzel)) continue;
      // The paths are gathered first and removed afterwards, since deleting files while the
      // iterator walks the same folder can upset it.
      std::vector<fs::path> weg;
      for (const auto& e : fs::recursive_directory_iterator(wurzel)) {
        if (e.is_regular_file() && !geschrieben_.count(fs::weakly_canonical(e.path()))) weg.push_back(e.path());
      }
      for (const auto& p : weg) {
        fs::remove(p);
        ++bericht_.entfernt;
      }
    }
  }
  const Datensatzbericht& bericht() const { return bericht_; }

 private:
  fs::path daten_;
  // A reference to the caller's function, which must outlive the writer.
  const std::function<void(const std::string&)>& fortschritt_;
  std::set<fs::path> geschrieben_;
  Datensatzbericht bericht_;
};

void vorlagen_schreiben(Schreiber& s) {
  Json ziffern = Json::object();
  for (const char c : std::string_view("012345678/x")) {
    double ar = 0;
    const cv::Mat vorlage = vorlage_aus_glyphe(glyphe_grau(c), ar);
    // A slash cannot stand in a file name, so it gets a word; in the manifest its key is still the
    // character itself.
    const std::string datei = c == '/' ? "schraegstrich.png" : std::string(1, c) + ".png";
    s.png("ziffern/" + datei, vorlage);
    ziffern[std::string(1, c)] = Json{{"datei", datei}, {"seitenverhaeltnis", pywerte::runden(ar, 4)}};
  }
  s.json("ziffern/vorlagen.json", ziffern, 2);
  s.png("ziffern/anker_sonne.png", hud_symbol("sonne", {82, 86}));
  s.png("ziffern/anker_pokal.png", hud_symbol("pokal", {84, 88}));
  s.png("ziffern/anker_herz.png", hud_symbol("herz", {94, 76}));

  double ar = 0;
  // ar is filled by this call and read for the manifest entry below, so the two must stay in this
  // order.
  s.png("preis_ziffern/6.png", vorlage_aus_glyphe(glyphe_grau('6'), ar));
  Json preis;
  // Source and box are fixed values; the template itself is drawn like the digits above and not
  // cut from that picture.
  preis["6"] = Json{{"datei", "6.png"},
                    {"seitenverhaeltnis", pywerte::runden(ar, 4)},
                    {"quelle", "shots/referenz/shop_eingefroren.png"},
                    {"kasten", Json::array({1500, 20, 1560, 90})}};
  s.json("preis_ziffern/vorlagen.json", preis, 2);

  for (const bool deutsch : {true, false}) {
    const std::string sprache = deutsch ? "de" : "en";
    Json pakete = Json::object();
    const auto eintragen = [&](std::string_view en, std::string_view typ, std::string_view wort) {
      // The file name comes from the English pack name in both languages; only the drawn word
      // differs. The same pack therefore has the same file name in each language folder.
      std::string datei(en);
      std::replace(datei.begin(), datei.end(), ' ', '_');
      datei += ".png";
      s.png("paket_vorlagen/" + sprache + "/" + datei, etikett_vorlage(wort));
      pakete[std::string(en)] = Json{{"datei", datei}, {"typ", typ}};
    };
    for (const Paket& p : T().pakete) eintragen(p.en, p.typ, deutsch ? p.etikett_de : p.etikett_en);
    // "All" is not in the pack table, so it is added by hand with its own word per language.
    eintragen("All", "all", deutsch ? "Alle" : "All");
    Json manifest;
    manifest["sprache"] = sprache;
    manifest["vorlage"] = Json::array({96, 26});
    manifest["pakete"] = pakete;
    s.json("paket_vorlagen/" + sprache + "/vorlagen.json", manifest, 2);
  }
}

// Writes every picture and returns the names, which the game texts later use to decide what can be
// linked.
std::set<std::string> sprites_schreiben(Schreiber& s, const Itemsatz& satz, std::uint32_t saat) {
  std::set<std::string> namen;
  const auto ablegen = [&](const std::string& name, const cv::Mat& bild) {
    // A second picture of the same name would overwrite the first without notice, so a repeated
    // name stops the run.
    if (!namen.insert(name).second) throw std::logic_error("Sprite doppelt: " + name);
    s.png("sprites/" + name + ".png", bild);
  };
  for (const Item& it : satz.items) {
    if (!it.sprite.empty()) ablegen(it.sprite, item_sprite(it.familie, it.palette, saat));
  }
  for (const Zusatzbild& b : satz.scherben) ablegen(b.name, item_sprite(b.familie, b.palette, saat));
  int index = 0;
  for (const Npc& n : T().npcs) {
    if (n.wiki.empty()) continue;
    // The number runs on across all figures, so options of different figures get different
    // pictures. Inserting an option in the table shifts the pictures after it.
    for (const Option& o : n.optionen) ablegen(option_sprite(o), angebot_sprite(index++, saat));
  }
  // The second argument of symbol_sprite differs for each group of symbols, so perk 3 and slot 3
  // are not drawn from the same arguments.
  for (std::size_t i = 1; i < T().perks.size(); ++i) ablegen("spr_perk" + std::to_string(i), symbol_sprite(static_cast<int>(i), 0, saat));
  int portraet = 0;
  for (const Npc& n : T().npcs) {
    if (!n.wiki.empty()) ablegen("spr_" + n.wer, symbol_sprite(portraet++, 4, saat));
  }
  for (std::size_t i = 0; i < T().plaetze.size(); ++i) {
    const std::string name = platz_sprite(T().plaetze[i]);
    // Skips a slot that borrows an existing picture; ablegen would throw on the repeated name.
    if (!namen.count(name)) ablegen(name, symbol_sprite(static_cast<int>(i), 2, saat));
  }
  // Goes on counting from the consumables into the sweets, so the two groups also differ in their
  // index.
  int v = 0;
  for (const Verbrauch& c : verbrauchsgueter(false)) ablegen(c.sprite, symbol_sprite(v++, 3, saat));
  for (const Verbrauch& c : verbrauchsgueter(true)) ablegen(c.sprite, symbol_sprite(v++, 1, saat));
  return namen;
}

}  // namespace

namespace {

// The compendium, built by the developer builder from the sources just written, with
// the fixed building time so that the bytes stay the same.
void kompendium_schreiben(Schreiber& s, const fs::path& daten) {
  const Json doc = codex_bauen::bauen(daten, codex_bauen::Bauoptionen{
                                                 .still = true, .erzeugt = std::string(ZEITSTEMPEL), .nur_konserve = true});
  s.json(codex_bauen::KOMPENDIUM, doc);
  s.melden("codex.json: " + std::to_string(doc["eintraege"].size()) + " Eintraege");
}

}  // namespace

const std::vector<std::string>& build_beschreibungen() {
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid. C++ guards the first call against a second thread.
  static const std::vector<std::string> t = [] {
    std::vector<std::string> v;
    for (const Build& b : T().builds) v.emplace_back(b.description);
    return v;
  }();
  return t;
}

// Runs all steps and returns the writer's counts. An exception on the way leaves the files written
// so far in place, and the cleanup does not run.
Datensatzbericht datensatz_schreiben(const fs::path& daten, const fs::path& icon_datei, std::uint32_t saat,
                                     const std::function<void(const std::string&)>& fortschritt) {
  Schreiber s(daten, fortschritt);
  const Itemsatz satz = items_bauen(saat);
  const std::vector<Item>& items = satz.items;
  s.json("items.json", items_json(items));
  s.json("builds.json", builds_json(items));
  s.melden("items.json: " + std::to_string(items.size()) + " Items, builds.json: " + std::to_string(T().builds.size()) + " Builds");

  const std::set<std::string> sprites = sprites_schreiben(s, satz, saat);
  s.melden("sprites: " + std::to_string(sprites.size()) + " Bilder");

  s.json("codex_roh.json", codex_roh_json(items));
  s.json("begegnung_optionen.json", begegnung_optionen_json());
  // Needs the names returned by sprites_schreiben, so the pictures have to be written first.
  s.json("spieltexte.json", Spieltexte(items, sprites).bauen());
  s.json("begegnungen.json", begegnungen_json());
  s.melden("Kompendiumsquellen und Begegnungen geschrieben");
  // The builder reads its sources from the data folder, so this must follow the writing of all of
  // them.
  kompendium_schreiben(s, daten);

  vorlagen_schreiben(s);
  s.melden("Ziffern-, Preis- und Paketvorlagen geschrieben");

  s.datei(icon_datei, icon_bytes());
  // Must stay behind the last picture: whatever this run has not written by now is deleted from
  // the picture folders and counted as removed.
  s.aufraeumen();
  return s.bericht();
}

}  // namespace qv::synth
