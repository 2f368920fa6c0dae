#include "synth/datensatz.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "foundation/json_io.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/speicher.hpp"
#include "game/codex_bauen.hpp"
#include "synth/spielschrift.hpp"
#include "synth/sprites.hpp"

namespace qv::synth {
namespace fs = std::filesystem;
using Json = json_io::Json;

namespace {

// ---------------------------------------------------------------------------
// Fixed tables of the synthetic game.

struct Paket {
  std::string_view en, de, typ, etikett_en, etikett_de, praefix_en, praefix_de;
};

// The thirteen packs; praefix_* name the pack's generic items ("Frost Axe", "Frostaxt").
constexpr std::array<Paket, 13> PAKETE{{
    {"Arcane", "Arkan", "arcane", "Arcane", "Arkan", "Arcane", "Zauber"},
    {"Crystal", "Kristall", "crystal", "Crystal", "Kristall", "Crystal", "Kristall"},
    {"Dark", "Dunkelheit", "dark", "Dark", "Dunkelheit", "Shadow", "Schatten"},
    {"Dragon", "Drache", "dragon", "Dragon", "Drache", "Dragon", "Drachen"},
    {"Elven", "Elfen", "elven", "Elven", "Elfen", "Elven", "Elfen"},
    {"Flame", "Flamme", "flame", "Flame", "Flamme", "Ember", "Glut"},
    {"Frost", "Frost", "frosty", "Frosty", "Frostig", "Frost", "Frost"},
    {"Goblin", "Goblin", "goblin", "Goblin", "Goblin", "Goblin", "Kobold"},
    {"Holy", "Heilig", "holy", "Holy", "Heilig", "Blessed", "Segens"},
    {"Moon", "Mond", "moon", "Moon", "Mond", "Lunar", "Mond"},
    {"Neutral", "Neutral", "neutral", "Neutral", "Neutral", "Iron", "Eisen"},
    {"Storm", "Sturm", "storm", "Storm", "Sturm", "Storm", "Sturm"},
    {"Witch", "Hexe", "witch", "Witch", "Hexe", "Witch", "Hexen"},
}};

const Paket& paket(std::string_view en) {
  for (const Paket& p : PAKETE) {
    if (p.en == en) return p;
  }
  throw std::logic_error("unbekanntes Paket " + std::string(en));
}

// Silhouette families of synth/sprites with the nouns of the generic items.
struct Gestalt {
  std::string_view en, de;
};
constexpr std::array<Gestalt, SILHOUETTEN> GESTALTEN{{
    {"Blade", "klinge"}, {"Axe", "axt"},     {"Shield", "schild"}, {"Bow", "bogen"},
    {"Staff", "stab"},   {"Draught", "trank"}, {"Ring", "ring"},   {"Amulet", "amulett"},
    {"Tome", "buch"},    {"Orb", "kugel"},   {"Spear", "speer"},   {"Bomb", "bombe"},
    {"Gem", "juwel"},    {"Dagger", "dolch"}, {"Hammer", "hammer"}, {"Helm", "helm"},
}};
enum Familie { SCHWERT, AXT, SCHILD, BOGEN, STAB, TRANK, RING, AMULETT, BUCH, KUGEL, SPEER, BOMBE, JUWEL, DOLCH, HAMMER, HELM };

const std::array<std::string_view, 7> SELTENHEITEN{"common", "rare", "epic", "legendary", "forged", "cursed", "special"};
const std::map<std::string_view, std::string_view> SELTENHEIT_DE{
    {"common", "Gewöhnlich"}, {"rare", "Selten"},       {"epic", "Episch"},  {"legendary", "Legendär"},
    {"forged", "Geschmiedet"}, {"cursed", "Verflucht"}, {"special", "Speziell"}};

constexpr std::string_view WIKI = "https://wiki.quarn-zezez.example/w/";
constexpr std::string_view ZEITSTEMPEL = "2026-07-01T12:00:00";
constexpr std::string_view GESCHENK_MARKE = "you can't triple presents";

// Ability effects: English and German with {n} for the number; the star levels scale it.
struct Wirkung {
  std::string_view en, de;
  int basis;
};
constexpr std::array<Wirkung, 10> WIRKUNGEN{{
    {"Deal {n} damage.", "Verursacht {n} Schaden.", 6},
    {"Gain {n} shield.", "Erhalte {n} Schild.", 8},
    {"Heal {n} health.", "Heilt {n} Leben.", 5},
    {"Apply {n} burn.", "Fügt {n} Brand zu.", 2},
    {"Apply {n} poison.", "Fügt {n} Gift zu.", 2},
    {"Gain {n}% crit chance.", "Erhalte {n} % kritische Trefferchance.", 5},
    {"Apply {n} bleed.", "Fügt {n} Blutung zu.", 2},
    {"Gain {n} gold at the end of the day.", "Erhalte am Tagesende {n} Gold.", 1},
    {"Reduce the enemy's attack speed by {n}%.", "Senkt das Angriffstempo des Gegners um {n} %.", 5},
    {"Gain {n} attack speed.", "Erhalte {n} Angriffstempo.", 3},
}};
struct Ausloeser {
  std::string_view en, de;
};
constexpr std::array<Ausloeser, 4> AUSLOESER{{
    {"Start of Combat: ", "Kampfbeginn: "}, {"On hit: ", "Bei Treffer: "},
    {"Every 3 seconds: ", "Alle 3 Sekunden: "}, {"", ""}}};

std::string ersetzen(std::string_view vorlage, int n) {
  std::string s(vorlage);
  const auto pos = s.find("{n}");
  if (pos != std::string::npos) s.replace(pos, 3, std::to_string(n));
  return s;
}

std::string slug_aus(std::string_view name) {
  std::string s;
  for (const char c : name) {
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
    if (c == '\'') continue;
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      gross = !s.empty();
      continue;
    }
    s += static_cast<char>(gross ? std::toupper(static_cast<unsigned char>(c)) : (s.empty() ? std::tolower(static_cast<unsigned char>(c)) : c));
    gross = false;
  }
  return s;
}

std::string wiki_url(std::string_view name) {
  std::string s(WIKI);
  for (const char c : name) s += c == ' ' ? '_' : c;
  return s;
}

// Seed-determined choices (same numbers on every platform).
class Zufall {
 public:
  explicit Zufall(std::uint64_t saat) : zustand_(saat ^ 0xA0761D6478BD642FULL) {}
  std::uint64_t naechste() {
    std::uint64_t z = (zustand_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int zahl(int n) { return static_cast<int>(naechste() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t zustand_;
};

// ---------------------------------------------------------------------------
// Items.

struct Item {
  std::string slug, name, name_de, pack, rarity, sprite, ability, description, damage_type;
  bool mit_url = true;
  std::vector<std::string> texte_de, texte_en;
  int familie = -1;  // silhouette family of the sprite; -1 without sprite
  int palette = -1;
};

struct Vorgabe {  // a named item of the set
  std::string_view name, name_de, pack, rarity;
  int familie;
  std::string_view sprite = {};  // when it is not "spr_" + camel name
};

// Items the program's checks, demos and reference pictures name.
constexpr std::array<Vorgabe, 27> BENANNTE{{
    {"Chopper", "Hackbeil", "Neutral", "common", AXT},
    {"Elven Shield", "Elfenschild", "Elven", "rare", SCHILD},
    {"Hunter's Tome", "Jägerbuch", "Neutral", "common", BUCH},
    {"Silver Lance", "Silberlanze", "Moon", "epic", SPEER},
    {"Twilight's Edge", "Zwielichtsklinge", "Dark", "rare", SCHWERT},
    {"Holy Sigil", "Heiliges Siegel", "Holy", "common", AMULETT},
    {"Divine Axe", "Göttliche Axt", "Holy", "epic", AXT},
    {"Wildfire", "Lauffeuer", "Flame", "rare", KUGEL},
    {"Moon Knife", "Mondmesser", "Moon", "common", DOLCH},
    {"Mace Study", "Streitkolbenabhandlung", "Neutral", "rare", BUCH},
    {"How to Grow", "Wachstumskunde", "Elven", "common", BUCH},
    {"Multitool", "Multifunktionswerkzeug", "Goblin", "rare", HAMMER},
    {"Icy Axe", "Eisige Axt", "Frost", "common", AXT},
    {"Ice Spear", "Eisspeer", "Frost", "rare", SPEER},
    {"Spyglass", "Fernglas", "Neutral", "common", STAB},
    {"Coldshot", "Frostschuss", "Frost", "rare", BOGEN},
    {"Snowflakes", "Schneeflocken", "Frost", "epic", JUWEL},
    {"Moonstone", "Mondstein", "Moon", "epic", AMULETT, "spr_moonstonePendant"},
    {"Sapphire Amulet", "Saphiramulett", "Frost and Dragon", "legendary", AMULETT},
    {"Turnbound Ring", "Wendering", "All", "legendary", RING},
    {"Kingslayer", "Königsmörder", "Dragon", "legendary", SCHWERT},
    {"Amethyst Bow", "Amethystbogen", "Crystal", "rare", BOGEN},
    {"Arcane Mace", "Arkaner Streitkolben", "Arcane", "common", HAMMER},
    {"Amber", "Bernstein", "Crystal", "epic", JUWEL},
    {"Cursed Garnet", "Verfluchter Granat", "Dark", "cursed", JUWEL},
    {"Heavy Bomb", "Schwere Bombe", "Goblin", "rare", BOMBE},
    {"Moonveil", "Mondschleier", "Moon", "legendary", HELM},
}};

// Items that only the game's files know: no pack, no rarity.
struct Spielitem {
  std::string_view name, name_de;
  int familie;  // -1: no sprite
  enum Text { NORMAL, NUR_ENGLISCH, AB_STERN_3, VIER_DEUTSCH, STERNE, OHNE, GESCHENK, RUMPF } text;
};
constexpr std::array<Spielitem, 25> NUR_SPIEL{{
    {"Frozen Orb", "Gefrorene Kugel", KUGEL, Spielitem::NORMAL},
    {"Arson Bomb", "Brandbombe", BOMBE, Spielitem::NORMAL},
    {"Bomb Wagon", "Bombenwagen", BOMBE, Spielitem::STERNE},
    {"Toxins", "Giftstoffe", TRANK, Spielitem::NORMAL},
    {"Decay", "Verfall", TRANK, Spielitem::RUMPF},
    {"A Thousand Cuts", "Tausend Schnitte", DOLCH, Spielitem::VIER_DEUTSCH},
    {"Arcane Bow", "Arkaner Bogen", BOGEN, Spielitem::AB_STERN_3},
    {"Blue Shard", "", JUWEL, Spielitem::NUR_ENGLISCH},
    {"Whetstone", "", JUWEL, Spielitem::NUR_ENGLISCH},
    {"Glass Knife", "", DOLCH, Spielitem::NUR_ENGLISCH},
    {"King's Blade", "", SCHWERT, Spielitem::NUR_ENGLISCH},
    {"Dark Shard", "", -1, Spielitem::NUR_ENGLISCH},
    {"Shard Pouch", "", -1, Spielitem::NUR_ENGLISCH},
    {"Small Present", "Kleines Geschenk", RING, Spielitem::GESCHENK},
    {"Red Present", "Rotes Geschenk", AMULETT, Spielitem::GESCHENK},
    {"Golden Present", "Goldenes Geschenk", TRANK, Spielitem::GESCHENK},
    {"Blue Present", "Blaues Geschenk", -1, Spielitem::GESCHENK},
    {"Green Present", "Grünes Geschenk", -1, Spielitem::GESCHENK},
    {"Striped Present", "Gestreiftes Geschenk", -1, Spielitem::GESCHENK},
    {"Big Present", "Großes Geschenk", -1, Spielitem::GESCHENK},
    {"Mystery Present", "Rätselgeschenk", -1, Spielitem::GESCHENK},
    {"Rusty Nail", "Rostiger Nagel", -1, Spielitem::OHNE},
    {"Old Coin", "Alte Münze", -1, Spielitem::OHNE},
    {"Lucky Clover", "Glücksklee", -1, Spielitem::OHNE},
    {"Spare Gear", "Ersatzzahnrad", -1, Spielitem::OHNE},
}};

// Shard pictures that exist beside the items (the matcher leaves all four out).
constexpr std::array<std::string_view, 3> WEITERE_SCHERBEN{"spr_greenShard", "spr_orangeShard", "spr_purpleShard"};

constexpr int ITEMS_MIT_PAKET = 160;
constexpr int LEGENDAER = 34;

std::string rumpf(const Item& it) {
  const std::string_view art = it.damage_type == "ranged" ? "ranged" : "melee";
  const std::string_view seltenheit = it.rarity.empty() ? "curious" : it.rarity;
  return it.name + " is a " + std::string(seltenheit) + " item in Quarn Zezez. It deals " + std::string(art) + " damage.";
}

// Ability texts per star level, English and German.
void faehigkeit(Item& it, Zufall& z, int sterne, bool paketsatz) {
  const Wirkung& w = WIRKUNGEN[z.zahl(static_cast<int>(WIRKUNGEN.size()))];
  const Ausloeser& a = AUSLOESER[z.zahl(static_cast<int>(AUSLOESER.size()))];
  std::string zusatz_en, zusatz_de;
  if (paketsatz && !it.pack.empty() && it.pack != "Neutral" && it.pack != "All" && it.pack.find(" and ") == std::string::npos) {
    const Paket& p = paket(it.pack);
    zusatz_en = " Your " + std::string(p.en) + " items gain 10% damage.";
    zusatz_de = " Deine " + std::string(p.de) + "-Gegenstände verursachen 10 % mehr Schaden.";
  }
  for (int s = 1; s <= sterne; ++s) {
    const int n = w.basis * s;
    it.texte_en.push_back(std::string(a.en) + ersetzen(w.en, n) + zusatz_en);
    it.texte_de.push_back(std::string(a.de) + ersetzen(w.de, n) + zusatz_de);
  }
}

struct Sprites {
  std::array<std::set<int>, SILHOUETTEN> belegt;  // palettes used per family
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
  std::string name;
  int familie, palette;
};
struct Itemsatz {
  std::vector<Item> items;
  std::vector<Zusatzbild> scherben;  // shard pictures without an item
};

std::vector<Item> nur_spiel_items(Zufall& z, const std::function<void(Item&, int, std::string_view)>& bild_geben);

Itemsatz items_bauen(std::uint32_t saat) {
  Zufall z(saat);
  Sprites sprites;
  std::vector<Item> items;
  std::set<std::string> namen;

  const auto bild_geben = [&](Item& it, int familie, std::string_view sprite) {
    it.familie = familie;
    it.palette = sprites.freie_palette(familie, z.zahl(PALETTEN));
    it.sprite = sprite.empty() ? "spr_" + kamel_aus(it.name) : std::string(sprite);
  };

  // Named items and the game-only items take their pictures first, so that the
  // generic items can even out how often each silhouette family is used.
  std::map<std::string, std::set<int>> familien_je_paket;
  for (const Vorgabe& v : BENANNTE) {
    Item it;
    it.name = v.name;
    it.name_de = v.name_de;
    it.pack = v.pack;
    it.rarity = v.rarity;
    it.slug = slug_aus(v.name);
    bild_geben(it, v.familie, v.sprite);
    familien_je_paket[it.pack].insert(v.familie);
    namen.insert(it.name);
    items.push_back(std::move(it));
  }
  std::vector<Item> spielitems = nur_spiel_items(z, bild_geben);
  for (const Item& it : spielitems) namen.insert(it.name);
  Itemsatz satz;
  for (const auto name : WEITERE_SCHERBEN) {
    satz.scherben.push_back({std::string(name), JUWEL, sprites.freie_palette(JUWEL, z.zahl(PALETTEN))});
  }
  const int einzeln = ITEMS_MIT_PAKET - 2;  // all but the double pack and "All"
  std::map<std::string, int> soll;
  for (std::size_t i = 0; i < PAKETE.size(); ++i) {
    soll[std::string(PAKETE[i].en)] = einzeln / static_cast<int>(PAKETE.size()) +
                                      (static_cast<int>(i) < einzeln % static_cast<int>(PAKETE.size()) ? 1 : 0);
  }
  for (const Paket& p : PAKETE) {
    int vorhanden = 0;
    for (const Item& it : items) vorhanden += it.pack == p.en ? 1 : 0;
    auto& familien = familien_je_paket[std::string(p.en)];
    for (; vorhanden < soll[std::string(p.en)]; ++vorhanden) {
      std::set<int> ausser = familien;
      int f = sprites.sparsamste_familie(ausser);
      while (namen.count(std::string(p.praefix_en) + " " + std::string(GESTALTEN[f].en))) {
        ausser.insert(f);
        f = sprites.sparsamste_familie(ausser);
      }
      familien.insert(f);
      Item it;
      it.name = std::string(p.praefix_en) + " " + std::string(GESTALTEN[f].en);
      std::string de(GESTALTEN[f].de);
      it.name_de = std::string(p.praefix_de) + de;
      it.pack = p.en;
      it.slug = slug_aus(it.name);
      if (!namen.insert(it.name).second) throw std::logic_error("doppelter Name " + it.name);
      bild_geben(it, f, "");
      items.push_back(std::move(it));
    }
  }

  // Rarities of the generic items: the legendary count is fixed, the rest is drawn.
  int legendaer = 0;
  for (const Item& it : items) legendaer += it.rarity == "legendary" ? 1 : 0;
  std::vector<Item*> offen;
  for (Item& it : items) {
    if (it.rarity.empty()) offen.push_back(&it);
  }
  for (std::size_t i = 0; i < offen.size(); ++i) {
    std::swap(offen[i], offen[i + z.zahl(static_cast<int>(offen.size() - i))]);
  }
  std::size_t k = 0;
  for (; legendaer < LEGENDAER; ++legendaer) offen[k++]->rarity = "legendary";
  for (const std::string_view r : {"forged", "forged", "forged", "cursed", "cursed", "special", "special"}) {
    offen[k++]->rarity = r;
  }
  for (int i = 0; k < offen.size(); ++k, ++i) offen[k]->rarity = SELTENHEITEN[i % 3];

  // Texts of the packed items: three star levels; every eighth keeps its rule in the description.
  for (std::size_t i = 0; i < items.size(); ++i) {
    Item& it = items[i];
    it.damage_type = std::array<std::string_view, 3>{"melee", "ranged", "magic"}[z.zahl(3)];
    faehigkeit(it, z, 3, i % 3 == 0 || it.slug == "kingslayer" || it.slug == "moon_knife");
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

std::vector<Item> nur_spiel_items(Zufall& z, const std::function<void(Item&, int, std::string_view)>& bild_geben) {
  std::vector<Item> items;
  for (const Spielitem& s : NUR_SPIEL) {
    Item it;
    it.name = s.name;
    it.name_de = s.name_de;
    it.slug = slug_aus(s.name);
    it.mit_url = false;
    if (s.familie >= 0) {
      const std::string name = s.name == "Blue Shard" ? "spr_blueShard" : "";
      bild_geben(it, s.familie, name);
    }
    switch (s.text) {
      case Spielitem::NORMAL:
        faehigkeit(it, z, 2, false);
        it.ability = it.texte_en.front();
        break;
      case Spielitem::NUR_ENGLISCH:
        faehigkeit(it, z, 1, false);
        it.texte_de.clear();
        it.ability = it.texte_en.front();
        break;
      case Spielitem::AB_STERN_3:
        faehigkeit(it, z, 4, false);
        it.texte_en[0] = it.texte_en[1] = it.texte_de[0] = it.texte_de[1] = "";
        break;
      case Spielitem::VIER_DEUTSCH:
        faehigkeit(it, z, 4, false);
        it.ability = it.texte_en.front();
        break;
      case Spielitem::STERNE:
        faehigkeit(it, z, 3, false);
        for (std::size_t st = 0; st < it.texte_en.size(); ++st) {
          it.texte_en[st] += " (" + std::string(st + 1, '*') + ")";
        }
        it.ability = it.texte_en.front();
        break;
      case Spielitem::GESCHENK:
        it.texte_en = {"Open it to get a random item.",
                       "Open it to get two random items (" + std::string(GESCHENK_MARKE) + ")."};
        it.texte_de = {"Öffne es für einen zufälligen Gegenstand.",
                       "Öffne es für zwei zufällige Gegenstände (Geschenke lassen sich nicht verdreifachen)."};
        it.ability = it.texte_en.front();
        break;
      case Spielitem::RUMPF:
        it.texte_en = {"Start of Combat: Deal 300 damage."};
        it.texte_de = {"Kampfbeginn: Verursacht 300 Schaden."};
        it.description = rumpf(it) + " Start of Combat: Deal 300 damage.";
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

Json erster_text(const std::vector<std::string>& v) {
  for (const auto& s : v) {
    if (!s.empty()) return s;
  }
  return nullptr;
}

Json stufen(const std::vector<std::string>& de, const std::vector<std::string>& en) {
  const auto& liste = de.empty() ? en : de;
  Json j = Json::array();
  for (std::size_t i = 0; i < liste.size(); ++i) {
    if (!liste[i].empty()) j.push_back(static_cast<int>(i + 1));
  }
  return j;
}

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
// Builds.

// A build names its signature items and fills up with further items of one pack.
struct Build {
  std::string_view slug, name, tier, description;
  std::vector<std::string_view> core;
  int core_dazu;
  std::vector<std::string_view> flex;
  int flex_dazu;
  std::string_view paket;
};

const std::vector<Build>& builds() {
  static const std::vector<Build> b{
      {"silver-moon", "Silver Moon", "S", "Stack Moon items around the Silver Lance and let every night strike twice.",
       {"silver_lance", "moon_knife", "moonstone", "moonveil"}, 1, {"spyglass", "hunter_s_tome", "chopper"}, 5, "Moon"},
      {"bomba", "Bomba", "A", "Blow everything up: Goblin bombs with steady fuses.", {"heavy_bomb", "multitool"}, 1, {}, 2, "Goblin"},
      {"cleave", "Cleaver", "A", "Heavy axes that cut through shields before the enemy can react.",
       {"chopper", "divine_axe", "icy_axe"}, 0, {}, 3, "Neutral"},
      {"drag-n-bone", "Drag'n'Bone", "B", "Dragon power fed by bones: slow start, brutal finish.", {"kingslayer"}, 2,
       {"sapphire_amulet"}, 2, "Dragon"},
      {"sp-arrow", "Sp'Arrow", "B", "Spears and arrows from afar, never letting the enemy close in.",
       {"ice_spear", "amethyst_bow", "coldshot"}, 0, {}, 3, "Storm"},
      {"embrace-the-mace", "Embrace the Mace", "C", "Hammers and maces that grow stronger with every hit.",
       {"arcane_mace", "mace_study"}, 1, {}, 2, "Arcane"},
      {"soulspiker", "SoulSpiker", "A", "Dark spikes that drain the enemy's soul over time.", {"twilight_s_edge", "cursed_garnet"}, 1,
       {}, 3, "Dark"},
  };
  return b;
}

Json builds_json(const std::vector<Item>& items) {
  std::set<std::string> slugs;
  for (const Item& it : items) slugs.insert(it.slug);
  Json liste = Json::array();
  for (const Build& b : builds()) {
    std::set<std::string> belegt;
    for (const auto s : b.core) belegt.insert(std::string(s));
    for (const auto s : b.flex) belegt.insert(std::string(s));
    const auto liste_aus = [&](const std::vector<std::string_view>& fest, int dazu) {
      Json j = Json::array();
      for (const auto s : fest) {
        if (!slugs.count(std::string(s))) throw std::logic_error("Build " + std::string(b.slug) + ": kein Item " + std::string(s));
        j.push_back(std::string(s));
      }
      for (const Item& it : items) {
        if (dazu == 0) break;
        if (it.pack == b.paket && belegt.insert(it.slug).second) {
          j.push_back(it.slug);
          --dazu;
        }
      }
      return j;
    };
    const Json core = liste_aus(b.core, b.core_dazu);
    const Json flex = liste_aus(b.flex, b.flex_dazu);
    Json e;
    e["slug"] = b.slug;
    e["name"] = b.name;
    e["tier"] = b.tier;
    e["description"] = b.description;
    Json alle = core;
    for (const auto& s : flex) alle.push_back(s);
    e["items"] = alle;
    e["core"] = core;
    e["flex"] = flex;
    e["url"] = wiki_url("Builds#" + std::string(b.name));
    liste.push_back(std::move(e));
  }
  return liste;
}

// ---------------------------------------------------------------------------
// Encounters, perks and the other compendium areas.

struct Option {
  std::string_view en, de, text_en, text_de, tipp_en, tipp_de;
  std::string_view sprite = {};  // when the picture is not named after the choice
};
struct Npc {
  std::string_view wer, wiki, en, de;  // wiki empty: the wiki has no page
  std::vector<Option> optionen;
};

const std::vector<Npc>& npcs() {
  static const std::vector<Npc> n{
      {"alderos", "alderos", "Alderos", "Alderos",
       {{"Ascendence", "Aufstieg", "Upgrade one item to the next rarity.", "Wertet einen Gegenstand auf die nächste Seltenheit auf.",
         "Rare becomes Epic.", "Aus Selten wird Episch."},
        {"Humility", "Demut", "Gain 3 gold every day.", "Erhalte jeden Tag 3 Gold.", "Slow but safe.", "Langsam, aber sicher."}}},
      {"alchemist", "alchemist", "Alchemist", "Alchemist",
       {{"Transmute", "Umwandeln", "Turn a common item into gold.", "Verwandelt einen gewöhnlichen Gegenstand in Gold.", "Gold now.", "Sofort Gold."},
        {"Elixir", "Elixier", "Heal fully at the start of each combat.", "Heilt zu Kampfbeginn vollständig.", "For long fights.", "Für lange Kämpfe."}}},
      {"bard", "bard", "Bard", "Barde",
       {{"Ballad", "Ballade", "Your items gain 5% attack speed.", "Deine Gegenstände erhalten 5 % Angriffstempo.", "Everyone faster.", "Alle schneller."},
        {"Lament", "Klagelied", "Enemies start with 10% less health.", "Gegner beginnen mit 10 % weniger Leben.", "Weakens bosses.", "Schwächt Bosse."}}},
      {"baron", "", "Baron", "Baron",
       {{"Tax Relief", "Steuererlass", "Items cost 1 gold less.", "Gegenstände kosten 1 Gold weniger.", "Cheaper shop.", "Billigerer Laden."},
        {"Levy", "Zehnt", "Gain 10 gold now, lose 1 life.", "Erhalte sofort 10 Gold, verliere 1 Leben.", "Risky.", "Riskant."}}},
      {"blacksmith", "blacksmith", "Smith", "Schmied",
       {{"Sharpen", "Schärfen", "Your weapons deal 3 more damage.", "Deine Waffen verursachen 3 mehr Schaden.", "For weapons.", "Für Waffen."},
        {"Reforge", "Umschmieden", "Reroll the rarity of an item.", "Würfelt die Seltenheit eines Gegenstands neu.", "A gamble.", "Ein Wagnis."},
        {"Temper", "Härten", "Your shields gain 5 shield.", "Deine Schilde erhalten 5 Schild.", "For shields.", "Für Schilde."}}},
      {"elder", "elder", "Elder", "Ältester",
       {{"Instant Knowledge", "Sofortwissen", "Gain one level now.", "Steige sofort eine Stufe auf.", "Now.", "Sofort."},
        {"Learn by Doing", "Lernen durch Tun", "Gain experience after every combat.", "Erhalte nach jedem Kampf Erfahrung.", "Later.", "Später."}}},
      {"fisher", "fisher", "Fisher", "Fischer",
       {{"Big Catch", "Großer Fang", "Gain a random rare item.", "Erhalte einen zufälligen seltenen Gegenstand.", "Luck.", "Glück."},
        {"Bait", "Köder", "The next shop has one more field.", "Der nächste Laden hat ein Feld mehr.", "More choice.", "Mehr Auswahl."}}},
      {"gambler", "gambler", "Gambler", "Spieler",
       {{"Double or Nothing", "Doppelt oder nichts", "Double your gold or lose it all.", "Verdopple dein Gold oder verliere alles.", "All in.", "Alles oder nichts."},
        {"Loaded Dice", "Gezinkte Würfel", "Your lucky rolls roll twice.", "Deine Glückswürfe würfeln doppelt.", "Steady luck.", "Stetiges Glück."},
        {"Fold", "Aussteigen", "Gain 4 gold.", "Erhalte 4 Gold.", "Safe.", "Sicher."}}},
      {"ghost", "", "Ghost", "Geist",
       {{"Haunt", "Spuk", "Enemies lose 2 attack speed.", "Gegner verlieren 2 Angriffstempo.", "Slows them.", "Bremst sie."},
        {"Possess", "Besessenheit", "Copy a random enemy item.", "Kopiert einen zufälligen gegnerischen Gegenstand.", "Steal power.", "Stiehlt Kraft."}}},
      {"healer", "healer", "Healer", "Heilerin",
       {{"Soothing Touch", "Sanfte Hand", "Heal 20 health after every combat.", "Heilt nach jedem Kampf 20 Leben.", "Sustain.", "Ausdauer."},
        {"Remedy", "Heilmittel", "Remove all poison at the start of combat.", "Entfernt zu Kampfbeginn alles Gift.", "Against poison.", "Gegen Gift."}}},
      {"hermit", "hermit", "Hermit", "Einsiedler",
       {{"Wisdom", "Weisheit", "See the next opponent's tower.", "Zeigt den Turm des nächsten Gegners.", "Plan ahead.", "Plane voraus."},
        {"Solitude", "Einsamkeit", "Your only item deals double damage.", "Dein einziger Gegenstand verursacht doppelten Schaden.", "For one item.", "Für einen Gegenstand."}}},
      {"hunter", "hunter", "Hunter", "Jäger",
       {{"Trophy", "Trophäe", "Gain a trophy now.", "Erhalte sofort eine Trophäe.", "Progress.", "Fortschritt."},
        {"Trap", "Falle", "Enemies start combat stunned for 1 second.", "Gegner beginnen den Kampf 1 Sekunde betäubt.", "Tempo.", "Tempo."}}},
      {"jester", "jester", "Jester", "Narr",
       {{"Prank", "Streich", "Swap two random enemy items.", "Vertauscht zwei zufällige gegnerische Gegenstände.", "Chaos.", "Chaos."},
        {"Juggle", "Jonglieren", "Your items trigger once more per combat.", "Deine Gegenstände lösen pro Kampf einmal mehr aus.", "Strong.", "Stark."}}},
      {"katya", "katya", "Katya", "Katja",
       {{"Second Wind", "Zweiter Atem", "Survive one lethal hit per combat.", "Überlebe pro Kampf einen tödlichen Treffer.", "Safety.", "Sicherheit."},
        {"Fury", "Raserei", "Deal 20% more damage below half health.", "Verursache unter halbem Leben 20 % mehr Schaden.", "Comeback.", "Aufholjagd."}}},
      {"knight", "knight", "Knight", "Ritter",
       {{"Oath", "Schwur", "Your shields also heal.", "Deine Schilde heilen auch.", "Defence.", "Verteidigung."},
        {"Charge", "Ansturm", "Your first hit deals triple damage.", "Dein erster Treffer verursacht dreifachen Schaden.", "Burst.", "Wucht."}}},
      {"lyra", "lyra", "Lyra", "Lyra",
       {{"Absolute Zero", "Absoluter Nullpunkt", "Freeze the enemy for 2 seconds.", "Friert den Gegner 2 Sekunden ein.", "Frost builds.", "Für Frost-Builds."},
        {"Starlight", "Sternenlicht", "Your Moon items gain 10% damage.", "Deine Mond-Gegenstände verursachen 10 % mehr Schaden.", "Moon builds.", "Für Mond-Builds."}}},
      {"merchant", "merchant", "Merchant", "Händler",
       {{"Fair Trade", "Fairer Handel", "Sell an item for its full price.", "Verkaufe einen Gegenstand zum vollen Preis.", "Gold back.", "Gold zurück.",
         "spr_merchantScales"},
        {"Bargain", "Schnäppchen", "The next shop costs half.", "Der nächste Laden kostet die Hälfte.", "Cheap.", "Billig.", "spr_merchantCoins"},
        {"Rare Goods", "Seltene Ware", "The next shop shows only rare items.", "Der nächste Laden zeigt nur seltene Gegenstände.", "Quality.",
         "Qualität.", "spr_merchantChest"}}},
      {"midasBlessing", "midas_blessing", "Midas Blessing", "",
       {{"Golden Touch", "Goldene Berührung", "Gain 1 gold per hit.", "Erhalte 1 Gold pro Treffer.", "Greed.", "Gier.",
         "spr_midasBlessing1"},
        {"Gilded Armor", "Vergoldete Rüstung", "Gain shield equal to your gold.", "Erhalte Schild in Höhe deines Goldes.", "Rich defence.",
         "Reiche Abwehr.", "spr_midasBlessing2"}}},
      {"miner", "miner", "Miner", "Bergmann",
       {{"Deep Vein", "Tiefe Ader", "Gain 2 gold per day for the rest of the run.", "Erhalte für den Rest des Laufs 2 Gold pro Tag.", "Economy.", "Wirtschaft."},
        {"Gemstone", "Edelstein", "Gain a random Crystal item.", "Erhalte einen zufälligen Kristall-Gegenstand.", "Crystal builds.", "Für Kristall-Builds."}}},
      {"monk", "monk", "Monk", "Mönch",
       {{"Meditation", "Meditation", "Heal 2 health every second.", "Heilt jede Sekunde 2 Leben.", "Sustain.", "Ausdauer."},
        {"Discipline", "Disziplin", "Your items cannot be slowed.", "Deine Gegenstände können nicht verlangsamt werden.", "Against frost.", "Gegen Frost."},
        {"Blessing", "Segen", "Your Holy items trigger twice.", "Deine heiligen Gegenstände lösen doppelt aus.", "Holy builds.", "Für Heilig-Builds."}}},
      {"nomad", "", "Nomad", "Nomadin",
       {{"Wander", "Wandern", "Skip the next combat.", "Überspringe den nächsten Kampf.", "Escape.", "Flucht."},
        {"Barter", "Tauschen", "Swap an item for a random one of its pack.", "Tauscht einen Gegenstand gegen einen zufälligen seines Pakets.", "Reroll.",
         "Neu würfeln."}}},
      {"oracle", "oracle", "Oracle", "Orakel",
       {{"Foresight", "Voraussicht", "See the next three shops.", "Zeigt die nächsten drei Läden.", "Plan ahead.", "Plane voraus."},
        {"Prophecy", "Prophezeiung", "Your legendary items deal 15% more damage.", "Deine legendären Gegenstände verursachen 15 % mehr Schaden.",
         "Legendary builds.", "Für legendäre Builds."}}},
      {"priest", "priest", "Priest", "Priester",
       {{"Absolution", "Vergebung", "Remove a cursed item.", "Entfernt einen verfluchten Gegenstand.", "Cleanse.", "Reinigung."},
        {"Sacred Flame", "Heilige Flamme", "Your Flame items also heal.", "Deine Flammen-Gegenstände heilen auch.", "Flame builds.", "Für Flammen-Builds."},
        {"Vigil", "Nachtwache", "Gain 1 life.", "Erhalte 1 Leben.", "Safety.", "Sicherheit."}}},
      {"ranger", "ranger", "Ranger", "Waldläuferin",
       {{"Eagle Eye", "Adlerauge", "Ranged items gain 10% crit chance.", "Fernkampf-Gegenstände erhalten 10 % kritische Trefferchance.", "Ranged builds.",
         "Für Fernkampf-Builds."},
        {"Camouflage", "Tarnung", "The first enemy hit misses.", "Der erste gegnerische Treffer geht daneben.", "Safety.", "Sicherheit."}}},
      {"sage", "sage", "Sage", "Weiser",
       {{"Holy Favor", "Heilige Gunst", "Your Holy items gain 20% damage.", "Deine heiligen Gegenstände verursachen 20 % mehr Schaden.", "Holy builds.",
         "Für Heilig-Builds."},
        {"Sacred Gift", "Heilige Gabe", "Gain a random epic item.", "Erhalte einen zufälligen epischen Gegenstand.", "Quality.", "Qualität."}}},
      {"scholar", "scholar", "Scholar", "Gelehrter",
       {{"Study", "Studium", "Your tomes trigger twice.", "Deine Bücher lösen doppelt aus.", "Tome builds.", "Für Buch-Builds."},
        {"Lecture", "Vorlesung", "Gain 5 experience.", "Erhalte 5 Erfahrung.", "Levels.", "Stufen."}}},
      {"shadydealer", "shady_dealer", "Shady Dealer", "Zwielichtiger Händler",
       {{"Black Market", "Schwarzmarkt", "Buy a legendary item for 20 gold.", "Kaufe einen legendären Gegenstand für 20 Gold.", "Expensive.", "Teuer."},
        {"Smuggled Goods", "Schmuggelware", "Gain two random items, lose 1 life.", "Erhalte zwei zufällige Gegenstände, verliere 1 Leben.", "Risky.", "Riskant."},
        {"Forged Papers", "Gefälschte Papiere", "Your forged items gain 10 shield.", "Deine geschmiedeten Gegenstände erhalten 10 Schild.", "Forged builds.",
         "Für Schmiede-Builds."}}},
      {"shieldbearer", "shieldbearer", "Shieldbearer", "Schildträger",
       {{"Bulwark", "Bollwerk", "Start each combat with 30 shield.", "Beginne jeden Kampf mit 30 Schild.", "Defence.", "Verteidigung.", "spr_bearerWall"},
        {"Shield Bash", "Schildstoß", "Your shields deal damage equal to their shield.", "Deine Schilde verursachen Schaden in Höhe ihres Schilds.",
         "Offence.", "Angriff.", "spr_bearerStrike"}}},
      {"thief", "thief", "Thief", "Dieb",
       {{"Pickpocket", "Taschendiebstahl", "Steal 5 gold from each opponent.", "Stiehlt jedem Gegner 5 Gold.", "Gold.", "Gold."},
        {"Shadowstep", "Schattenschritt", "Your daggers strike first.", "Deine Dolche schlagen zuerst zu.", "Dagger builds.", "Für Dolch-Builds."},
        {"Fence", "Hehlerei", "Sell an item for 3 gold more.", "Verkaufe einen Gegenstand für 3 Gold mehr.", "Gold.", "Gold."}}},
      {"witch", "witch", "Witch", "Hexe",
       {{"Hex", "Fluch", "Enemies take 10% more damage.", "Gegner erleiden 10 % mehr Schaden.", "Offence.", "Angriff."},
        {"Brew", "Gebräu", "Gain a random potion every day.", "Erhalte jeden Tag einen zufälligen Trank.", "Potions.", "Tränke."},
        {"Familiar", "Vertrauter", "A cat fights beside you for 5 seconds.", "Eine Katze kämpft 5 Sekunden an deiner Seite.", "Extra damage.",
         "Zusätzlicher Schaden."}}},
  };
  return n;
}

std::string option_sprite(const Option& o) {
  return o.sprite.empty() ? "spr_" + kamel_aus(o.en) : std::string(o.sprite);
}
std::string wahl_schluessel(const Npc& n, std::size_t i) { return std::string(n.wer) + std::to_string(i + 1); }

struct Perk {
  std::string_view en, de, text_en, text_de, frei_en, frei_de;
};
const std::vector<Perk>& perks() {
  static const std::vector<Perk> p = [] {
    std::vector<Perk> v{{"RANDOM", "ZUFALL", "Start with a random perk.", "Beginne mit einem zufälligen Vorteil.", "", ""}};
    static const std::array<std::array<std::string_view, 2>, 24> namen{{
        {"Gold Vein", "Goldader"},     {"Thick Skin", "Dicke Haut"},   {"Quick Hands", "Flinke Hände"},
        {"Lucky Start", "Glücksstart"}, {"Scholar", "Gelehrsamkeit"},  {"Big Pouch", "Großer Beutel"},
        {"Sharp Eyes", "Scharfe Augen"}, {"Iron Will", "Eiserner Wille"}, {"Early Bird", "Frühaufsteher"},
        {"Haggler", "Feilscher"},      {"Collector", "Sammler"},       {"Survivor", "Überlebender"},
        {"Berserker", "Berserker"},    {"Tinkerer", "Bastler"},        {"Pilgrim", "Pilger"},
        {"Frostborn", "Frostgeboren"}, {"Moonchild", "Mondkind"},      {"Firebrand", "Brandstifter"},
        {"Gunner", "Kanonier"},        {"Hoarder", "Hamsterer"},       {"Duelist", "Duellant"},
        {"Wanderer", "Wanderer"},      {"Trickster", "Gaukler"},       {"Champion", "Meister"},
    }};
    for (std::size_t i = 0; i < namen.size(); ++i) {
      v.push_back({namen[i][0], namen[i][1], "Gain a small bonus every day.", "Erhalte jeden Tag einen kleinen Vorteil.",
                   "Win a run with any build.", "Gewinne einen Lauf mit beliebigem Build."});
    }
    return v;
  }();
  return p;
}

struct Platz {
  std::string_view wiki, spiel, en, de;
};
constexpr std::array<Platz, 19> PLAETZE{{
    {"artillery", "artillery", "Artillery Slot", "Artillerie-Platz"}, {"bleed", "bleed", "Bleed Slot", "Blutung-Platz"},
    {"burn", "burn", "Burn Slot", "Brand-Platz"},                     {"crit", "crit", "Crit Slot", "Krit-Platz"},
    {"damage", "dmg", "Damage Slot", "Schaden-Platz"},                {"heal", "heal", "Heal Slot", "Heil-Platz"},
    {"hex", "hex", "Hex Slot", "Fluch-Platz"},                        {"magic", "magic", "Magic Slot", "Magie-Platz"},
    {"melee", "melee", "Melee Slot", "Nahkampf-Platz"},               {"midas", "midasSlot", "Midas Slot", "Midas-Platz"},
    {"multicast", "multicast", "Multicast Slot", "Mehrfach-Platz"},   {"night", "night", "Night Slot", "Nacht-Platz"},
    {"pandora", "pandora", "Pandora Slot", "Pandora-Platz"},          {"poison", "poison", "Poison Slot", "Gift-Platz"},
    {"shield", "shield", "Shield Slot", "Schild-Platz"},              {"shock", "shock", "Shock Slot", "Schock-Platz"},
    {"time", "timeSlot", "Time Slot", "Zeit-Platz"},                  {"vitality", "vitality", "Vitality Slot", "Vitalität-Platz"},
    {"wild", "wildSlot", "Wild Slot", "Wild-Platz"},
}};

std::string platz_objekt(std::string_view spiel) {
  std::string basis(spiel);
  if (basis.size() > 4 && basis.ends_with("Slot")) basis.resize(basis.size() - 4);
  basis[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(basis[0])));
  return "obj_slot" + basis;
}
std::string platz_sprite(const Platz& p) {
  if (p.wiki == "artillery") return "spr_perk19";
  std::string s(p.wiki);
  s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return "spr_slot" + s;
}

struct Effekt {
  std::string_view schluessel, en, de, text_en, text_de, typ;
};
constexpr std::array<Effekt, 11> EFFEKTE{{
    {"bleed", "Bleed", "Blutung", "Enemies take 1 damage per stack every second.", "Gegner erleiden jede Sekunde 1 Schaden je Stapel.", "debuff"},
    {"burn", "Burn", "Brand", "Deals damage over time, ignoring shield.", "Verursacht Schaden über Zeit und umgeht Schild.", "debuff"},
    {"poison", "Poison", "Gift", "Deals damage every second; heals are halved.", "Verursacht jede Sekunde Schaden; Heilung wird halbiert.", "debuff"},
    {"freeze", "Freeze", "Frost", "The item stops for a moment.", "Der Gegenstand hält kurz an.", "debuff"},
    {"stun", "Stun", "Betäubung", "The enemy cannot act.", "Der Gegner kann nicht handeln.", "debuff"},
    {"weak", "Weak", "Schwäche", "Deals 25% less damage.", "Verursacht 25 % weniger Schaden.", "debuff"},
    {"curse", "Curse", "Fluch", "Takes 25% more damage.", "Erleidet 25 % mehr Schaden.", "debuff"},
    {"regen", "Regen", "Regeneration", "Heals every second.", "Heilt jede Sekunde.", "buff"},
    {"haste", "Haste", "Eile", "Acts 20% faster.", "Handelt 20 % schneller.", "buff"},
    {"thorns", "Thorns", "Dornen", "Reflects damage to the attacker.", "Wirft Schaden auf den Angreifer zurück.", "buff"},
    {"ward", "Ward", "Bann", "Blocks the next debuff.", "Blockt den nächsten Schwächungseffekt.", "buff"},
}};

// Consumables and candy: names made from two short word lists.
struct Verbrauch {
  std::string slug, en, de, sprite, text_en, text_de;
  int kosten;
};
std::vector<Verbrauch> verbrauchsgueter(bool suess) {
  std::vector<Verbrauch> v;
  if (suess) {
    static const std::array<std::array<std::string_view, 2>, 6> suessigkeiten{{
        {"Caramel", "Karamell"}, {"Licorice", "Lakritz"}, {"Toffee", "Toffee"},
        {"Gumdrop", "Gummidrops"}, {"Marzipan", "Marzipan"}, {"Nougat", "Nougat"}}};
    for (std::size_t i = 0; i < suessigkeiten.size(); ++i) {
      const std::string en(suessigkeiten[i][0]);
      v.push_back({"candy_" + slug_aus(en), en + " Candy", std::string(suessigkeiten[i][1]) + "-Bonbon", "spr_candy" + en,
                   "Your items gain 1 damage for the rest of the run.", "Deine Gegenstände erhalten für den Rest des Laufs 1 Schaden.",
                   6 + static_cast<int>(i)});
    }
    return v;
  }
  v.push_back({"healing_touch", "Healing Touch", "Heilende Berührung", "spr_healingTouch", "Heal 30 health.", "Heilt 30 Leben.", 3});
  static const std::array<std::array<std::string_view, 2>, 11> art{{
      {"Potion", "trank"}, {"Scroll", "rolle"}, {"Tonic", "tonikum"}, {"Salve", "salbe"}, {"Rune", "rune"}, {"Charm", "zauber"},
      {"Flask", "flasche"}, {"Powder", "pulver"}, {"Oil", "öl"}, {"Seed", "samen"}, {"Totem", "totem"}}};
  static const std::array<std::array<std::string_view, 2>, 6> wirkung{{
      {"Healing", "Heil"}, {"Fire", "Feuer"}, {"Ice", "Eis"}, {"Thunder", "Donner"}, {"Shadow", "Schatten"}, {"Gold", "Gold"}}};
  for (const auto& a : art) {
    for (const auto& w : wirkung) {
      if (v.size() == 67) break;
      const std::string en = std::string(w[0]) + " " + std::string(a[0]);
      v.push_back({slug_aus(en), en, std::string(w[1]) + std::string(a[1]), "spr_" + kamel_aus(en),
                   "Use in combat: " + std::string(w[0]) + " effect for 5 seconds.",
                   "Im Kampf: " + std::string(w[1]) + "-Wirkung für 5 Sekunden.", 2 + static_cast<int>(v.size() % 5)});
    }
  }
  return v;
}

// ---------------------------------------------------------------------------
// The compendium sources.

Json seite(std::string_view slug, std::string_view name, const std::string& sprite, std::string_view effekt,
           std::string_view beschreibung) {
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
  for (std::size_t i = 1; i < perks().size(); ++i) {
    perk_seiten.push_back(seite("perk" + std::to_string(i), perks()[i].en, "spr_perk" + std::to_string(i), perks()[i].text_en, "A perk."));
  }
  roh["perk"] = perk_seiten;

  Json begegnungen = Json::array();
  for (const Npc& n : npcs()) {
    if (n.wiki.empty()) continue;
    std::string wahl = "Choose between ";
    for (std::size_t i = 0; i < n.optionen.size(); ++i) {
      if (i > 0) wahl += i + 1 == n.optionen.size() ? " or " : ", ";
      wahl += n.optionen[i].en;
    }
    Json s = seite(n.wiki, n.en, "spr_" + std::string(n.wer), wahl + ".", "");
    s["erster_tag"] = 2 + static_cast<int>(n.wer.size() % 9);
    begegnungen.push_back(std::move(s));
  }
  roh["encounter"] = begegnungen;

  Json plaetze = Json::array();
  for (const Platz& p : PLAETZE) plaetze.push_back(seite(p.wiki, p.en, platz_sprite(p), "Items in this slot gain a bonus.", ""));
  roh["slot"] = plaetze;

  Json pakete = Json::array();
  for (const Paket& p : PAKETE) {
    Json liste = Json::array();
    for (const Item& it : items) {
      if (it.pack == p.en) liste.push_back(it.slug);
    }
    Json s = seite(p.typ, p.en, "", "Items of the " + std::string(p.en) + " pack work together.", "");
    s["anzahl_items"] = liste.size();
    s["items"] = liste;
    s["items_vollstaendig"] = true;
    s["paket_tag"] = std::string(slug_aus(p.en));
    pakete.push_back(std::move(s));
  }
  roh["pack"] = pakete;

  Json status = Json::array();
  for (const Effekt& e : EFFEKTE) {
    Json s = seite(e.schluessel, e.en, "", std::string(e.en) + ": " + std::string(e.text_en), "");
    s["typ"] = e.typ;
    status.push_back(std::move(s));
  }
  roh["status"] = status;
  return roh;
}

Json begegnung_optionen_json() {
  Json alle;
  for (const Npc& n : npcs()) {
    if (n.wiki.empty()) continue;
    Json optionen = Json::array();
    for (std::size_t i = 0; i < n.optionen.size(); ++i) {
      Json o;
      o["name"] = n.optionen[i].en;
      o["sprite"] = option_sprite(n.optionen[i]);
      o["position"] = static_cast<int>(i + 1);
      optionen.push_back(std::move(o));
    }
    alle[std::string(n.wiki)] = Json{{"optionen", optionen}};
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
  std::vector<const Npc*> sortiert;
  for (const Npc& n : npcs()) sortiert.push_back(&n);
  std::sort(sortiert.begin(), sortiert.end(), [](const Npc* a, const Npc* b) { return a->wer < b->wer; });
  Json liste = Json::array();
  for (const Npc* n : sortiert) {
    Json optionen = Json::array();
    for (std::size_t i = 0; i < n->optionen.size(); ++i) {
      const Option& o = n->optionen[i];
      Json e;
      e["nummer"] = static_cast<int>(i + 1);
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
  for (std::size_t i = 0; i < perks().size(); ++i) {
    const Perk& p = perks()[i];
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
  struct Neu {
    std::string bereich, schluessel, name_de, name_en;
    std::vector<std::string> texte_de, texte_en;
    Json extra = Json::object();
    std::string abschnitt;
  };

  static bool hat_text(const std::vector<std::string>& v) {
    return std::any_of(v.begin(), v.end(), [](const auto& s) { return !s.empty(); });
  }

  // Adds the marks every entry gets, then the given late marks, and files the entry.
  void ablegen(Neu n, const Json& spaet = Json::object()) {
    Json& x = n.extra;
    x["quell_abschnitt"] = n.abschnitt;
    const bool de = !n.name_de.empty() || hat_text(n.texte_de);
    const bool en = !n.name_en.empty() || hat_text(n.texte_en);
    Json sprachen = Json::array();
    if (de) sprachen.push_back("de");
    if (en) sprachen.push_back("en");
    x["sprachen"] = sprachen;
    x["nur_englisch"] = en && !de;
    x["nur_deutsch"] = de && !en;
    x["platzhalter"] = Json::array();
    x["unuebersetzt"] = !n.name_de.empty() && n.name_de == n.name_en;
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
        n.extra["seltenheit_de"] = std::string(SELTENHEIT_DE.at(it.rarity));
      }
      n.extra["textart"] = "sternstufen";
      Json spaet;
      std::vector<int> sterne;
      const std::size_t laenge = std::max(it.texte_de.size(), it.texte_en.size());
      for (std::size_t i = 0; i < laenge; ++i) {
        if ((i < it.texte_de.size() && !it.texte_de[i].empty()) || (i < it.texte_en.size() && !it.texte_en[i].empty())) {
          sterne.push_back(static_cast<int>(i + 1));
        }
      }
      bool luecke = false;
      for (std::size_t i = 0; i < sterne.size(); ++i) luecke |= sterne[i] != static_cast<int>(i + 1);
      spaet["sternstufen"] = sterne;
      spaet["textluecken"] = luecke;
      spaet["in_items_json"] = true;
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
    for (std::size_t i = 0; i < perks().size(); ++i) {
      const Perk& p = perks()[i];
      const std::string basis = "perk" + std::to_string(i);
      Neu n{"perk", basis, std::string(p.de), std::string(p.en), {std::string(p.text_de)}, {std::string(p.text_en)}, Json::object(), "encounters"};
      Json schluessel = Json::array({basis + "Name", basis + "Text"});
      if (!p.frei_en.empty()) schluessel.push_back(basis + "Unlock");
      std::vector<std::string> s = schluessel;
      std::sort(s.begin(), s.end());
      n.extra["quell_schluessel"] = s;
      n.extra["nummer"] = static_cast<int>(i);
      n.extra["sonder"] = false;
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
    for (const Npc& npc : npcs()) {
      for (std::size_t i = 0; i < npc.optionen.size(); ++i) {
        const Option& o = npc.optionen[i];
        const std::string basis = wahl_schluessel(npc, i);
        Neu n{"begegnung", basis, std::string(o.de), std::string(o.en), {std::string(o.text_de)}, {std::string(o.text_en)}, Json::object(), "encounters"};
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
    for (const Npc& npc : npcs()) {
      Neu n{"begegnung", std::string(npc.wer), std::string(npc.de), std::string(npc.en), {}, {}, Json::object(), "encounters"};
      n.extra["quell_schluessel"] = Json::array({npc.wer});
      n.extra["art"] = "gruppe";
      ablegen(std::move(n));
    }
    for (const auto& [schluessel, en] : UI_SCHLUESSEL) {
      Neu n{"begegnung", std::string(schluessel), "", std::string(en), {}, {}, Json::object(), "encounters"};
      n.extra["quell_schluessel"] = Json::array({schluessel});
      n.extra["art"] = "ui";
      ablegen(std::move(n));
    }
  }

  void plaetze() {
    for (const Platz& p : PLAETZE) {
      const std::string spiel(p.spiel);
      std::vector<std::string> en{"Items here gain a " + std::string(p.wiki) + " bonus."};
      std::vector<std::string> de{"Gegenstände hier erhalten einen Bonus (" + std::string(p.de) + ")."};
      std::vector<std::string> schluessel{spiel + "Name", spiel + "Text"};
      if (p.wiki == "pandora") {
        en.push_back("Items here gain a random bonus.");
        de.push_back("Gegenstände hier erhalten einen zufälligen Bonus.");
        schluessel = {spiel + "Name", spiel + "Text1", spiel + "Text2"};
      }
      std::sort(schluessel.begin(), schluessel.end());
      Neu n{"platz", spiel, std::string(p.de), std::string(p.en), de, en, Json::object(), "slot_buffs"};
      n.extra["quell_schluessel"] = schluessel;
      n.extra["objekt_vermutet"] = platz_objekt(p.spiel);
      n.extra["textart"] = "wirkung";
      Json spaet;
      if (auto b = bild({"spr_" + spiel})) spaet["sprite"] = *b;
      ablegen(std::move(n), spaet);
    }
  }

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
      std::transform(p.begin(), p.end(), p.begin(), [](unsigned char c) { return c == ' ' ? '_' : static_cast<char>(std::tolower(c)); });
      item_pakete.insert(p);
    }
    const auto typ = [&](std::string_view schluessel, std::string_view de, std::string_view en) {
      const bool ist = item_pakete.count(std::string(schluessel)) > 0;
      if (ist) pakete_erkannt_.push_back(std::string(schluessel));
      flach("typ", "types", schluessel, de, en, false, Json::object(), Json{{"ist_paket", ist}});
    };
    for (const Paket& p : PAKETE) typ(p.typ, p.etikett_de, p.etikett_en);
    typ("all", "Alle", "All");
    for (const auto& [k, de, en] : std::array<std::array<std::string_view, 3>, 4>{
             {{"sword", "Schwert", "Sword"}, {"axe", "Axt", "Axe"}, {"bow", "Bogen", "Bow"}, {"staff", "Stab", "Staff"}}}) {
      typ(k, de, en);
    }
  }

  void seltenheiten() {
    for (const auto r : SELTENHEITEN) {
      std::string en(r);
      en[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(en[0])));
      flach("seltenheit", "rarities", r, SELTENHEIT_DE.at(r), en, false);
    }
  }

  void effekte() {
    for (const Effekt& e : EFFEKTE) {
      flach("effekt", "effects", e.schluessel, std::string(e.de) + ": " + std::string(e.text_de),
            std::string(e.en) + ": " + std::string(e.text_en), true);
    }
  }

  void duos() {
    static const std::array<std::array<std::string_view, 2>, 6> info{{
        {"title", "Duos"}, {"partner", "Partner"}, {"shared_lives", "Shared Lives"},
        {"swap", "Swap Items"}, {"ready", "Ready"}, {"waiting", "Waiting for partner"}}};
    for (const auto& [k, en] : info) flach("duos", "duos_info", k, "", en, false, Json{{"untergruppe", "info"}});
    for (int i = 1; i <= 6; ++i) {
      flach("duos", "duos_seer", "visions_" + std::to_string(i), "",
            "The seer shows you vision " + std::to_string(i) + " of your partner's shop.", true, Json{{"untergruppe", "seher"}});
    }
  }

  void oberflaeche() {
    for (const auto& [schluessel, de] : UI_DEUTSCH) flach("oberflaeche", "ui", schluessel, de, "", false);
  }

  Json statistik() const {
    Json je = Json::object();
    int mit_de = 0, nur_en = 0, nur_de = 0, luecken = 0, mit_sprite = 0;
    for (const Json& e : eintraege_) {
      const std::string b = e["bereich"];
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
      luecken += x.value("textluecken", false) ? 1 : 0;
      mit_sprite += x.contains("sprite") ? 1 : 0;
    }
    Json abgleich;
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

  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> UI_SCHLUESSEL{{
      {"available_in_full_version", "Available in the full version"},
      {"unlockable_in_full_version", "Unlockable in the full version"},
      {"unlock", "Unlock"}, {"used", "Used"}, {"unused", "Unused"}}};
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> UI_DEUTSCH{{
      {"available_in_full_version", "In der Vollversion verfügbar"},
      {"unlockable_in_full_version", "In der Vollversion freischaltbar"},
      {"unlock", "Freischalten"}, {"used", "Benutzt"}, {"unused", "Unbenutzt"},
      {"shop", "Laden"}, {"reroll", "Neu würfeln"}}};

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
  const cv::Rect box = cv::boundingRect(grau > 200);
  seitenverhaeltnis = static_cast<double>(box.width) / box.height;
  const cv::Mat patch = grau(box);
  const double faktor = std::min(24.0 / box.width, 32.0 / box.height);
  const int b = std::max(1, static_cast<int>(pywerte::runden_ganz(box.width * faktor)));
  const int h = std::max(1, static_cast<int>(pywerte::runden_ganz(box.height * faktor)));
  cv::Mat klein;
  cv::resize(patch, klein, cv::Size(b, h), 0, 0, cv::INTER_AREA);
  cv::Mat kasten(32, 24, CV_32F, cv::Scalar(0));
  klein.convertTo(kasten(cv::Rect((24 - b) / 2, (32 - h) / 2, b, h)), CV_32F);
  cv::Scalar mittel, abw;
  cv::meanStdDev(kasten, mittel, abw);
  kasten -= mittel[0];
  if (abw[0] > 1e-6) kasten /= abw[0];
  double lo = 0, hi = 0;
  cv::minMaxLoc(kasten, &lo, &hi);
  cv::Mat aus(32, 24, CV_8U);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 24; ++x) {
      aus.at<uchar>(y, x) = static_cast<uchar>(hi > lo ? (kasten.at<float>(y, x) - lo) / (hi - lo) * 255.0 : 0.0);
    }
  }
  return aus;
}

// A white glyph of the number typeface on black, as the screen shows it at 35 px.
cv::Mat glyphe_grau(char zeichen) {
  const Schriftzug zug = ziffern_zug(std::string_view(&zeichen, 1), 35);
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
    cv::resize(bild, klein, cv::Size(g, g), 0, 0, g == 256 ? cv::INTER_NEAREST : cv::INTER_AREA);
    std::vector<uchar> png;
    cv::imencode(".png", klein, png);
    bilder.push_back(std::move(png));
  }
  const auto u16 = [&](unsigned v) { aus += static_cast<char>(v & 0xff); aus += static_cast<char>((v >> 8) & 0xff); };
  const auto u32 = [&](std::uint32_t v) { u16(v & 0xffff); u16(v >> 16); };
  u16(0);
  u16(1);
  u16(static_cast<unsigned>(groessen.size()));
  std::uint32_t versatz = 6 + 16 * static_cast<std::uint32_t>(groessen.size());
  for (std::size_t i = 0; i < groessen.size(); ++i) {
    aus += static_cast<char>(groessen[i] == 256 ? 0 : groessen[i]);
    aus += static_cast<char>(groessen[i] == 256 ? 0 : groessen[i]);
    aus += '\0';
    aus += '\0';
    u16(1);
    u16(32);
    u32(static_cast<std::uint32_t>(bilder[i].size()));
    u32(versatz);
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

  void datei(const fs::path& ziel, std::string_view inhalt) {
    fs::create_directories(ziel.parent_path());
    const auto ok = speicher::schreiben(ziel, inhalt, speicher::Schreibart{.eindeutig = false, .versuche = 1, .sync = false});
    if (!ok) throw std::runtime_error(ziel.string() + ": " + ok.error());
    geschrieben_.insert(fs::weakly_canonical(ziel));
    ++bericht_.geschrieben;
    bericht_.bytes += inhalt.size();
  }
  void json(std::string_view rel, const Json& j, int einzug = 1) { datei(daten_ / rel, json_io::text(j, einzug)); }
  void png(std::string_view rel, const cv::Mat& bild) {
    std::vector<uchar> puffer;
    if (!cv::imencode(".png", bild, puffer)) throw std::runtime_error(std::string(rel) + ": PNG nicht kodierbar");
    datei(daten_ / rel, std::string_view(reinterpret_cast<const char*>(puffer.data()), puffer.size()));
  }
  void melden(const std::string& zeile) const {
    if (fortschritt_) fortschritt_(zeile);
  }
  // Removes what the picture folders hold beyond the files just written.
  void aufraeumen() {
    for (const char* ordner : {"sprites", "ziffern", "preis_ziffern", "paket_vorlagen"}) {
      const fs::path wurzel = daten_ / ordner;
      if (!fs::exists(wurzel)) continue;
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
  const std::function<void(const std::string&)>& fortschritt_;
  std::set<fs::path> geschrieben_;
  Datensatzbericht bericht_;
};

void vorlagen_schreiben(Schreiber& s) {
  Json ziffern = Json::object();
  for (const char c : std::string_view("012345678/x")) {
    double ar = 0;
    const cv::Mat vorlage = vorlage_aus_glyphe(glyphe_grau(c), ar);
    const std::string datei = c == '/' ? "schraegstrich.png" : std::string(1, c) + ".png";
    s.png("ziffern/" + datei, vorlage);
    ziffern[std::string(1, c)] = Json{{"datei", datei}, {"seitenverhaeltnis", pywerte::runden(ar, 4)}};
  }
  s.json("ziffern/vorlagen.json", ziffern, 2);
  s.png("ziffern/anker_sonne.png", hud_symbol("sonne", {82, 86}));
  s.png("ziffern/anker_pokal.png", hud_symbol("pokal", {84, 88}));
  s.png("ziffern/anker_herz.png", hud_symbol("herz", {94, 76}));

  double ar = 0;
  s.png("preis_ziffern/6.png", vorlage_aus_glyphe(glyphe_grau('6'), ar));
  Json preis;
  preis["6"] = Json{{"datei", "6.png"},
                    {"seitenverhaeltnis", pywerte::runden(ar, 4)},
                    {"quelle", "shots/referenz/shop_eingefroren.png"},
                    {"kasten", Json::array({1500, 20, 1560, 90})}};
  s.json("preis_ziffern/vorlagen.json", preis, 2);

  for (const bool deutsch : {true, false}) {
    const std::string sprache = deutsch ? "de" : "en";
    Json pakete = Json::object();
    const auto eintragen = [&](std::string_view en, std::string_view typ, std::string_view wort) {
      std::string datei(en);
      std::replace(datei.begin(), datei.end(), ' ', '_');
      datei += ".png";
      s.png("paket_vorlagen/" + sprache + "/" + datei, etikett_vorlage(wort));
      pakete[std::string(en)] = Json{{"datei", datei}, {"typ", typ}};
    };
    for (const Paket& p : PAKETE) eintragen(p.en, p.typ, deutsch ? p.etikett_de : p.etikett_en);
    eintragen("All", "all", deutsch ? "Alle" : "All");
    Json manifest;
    manifest["sprache"] = sprache;
    manifest["vorlage"] = Json::array({96, 26});
    manifest["pakete"] = pakete;
    s.json("paket_vorlagen/" + sprache + "/vorlagen.json", manifest, 2);
  }
}

std::set<std::string> sprites_schreiben(Schreiber& s, const Itemsatz& satz, std::uint32_t saat) {
  std::set<std::string> namen;
  const auto ablegen = [&](const std::string& name, const cv::Mat& bild) {
    if (!namen.insert(name).second) throw std::logic_error("Sprite doppelt: " + name);
    s.png("sprites/" + name + ".png", bild);
  };
  for (const Item& it : satz.items) {
    if (!it.sprite.empty()) ablegen(it.sprite, item_sprite(it.familie, it.palette, saat));
  }
  for (const Zusatzbild& b : satz.scherben) ablegen(b.name, item_sprite(b.familie, b.palette, saat));
  int index = 0;
  for (const Npc& n : npcs()) {
    if (n.wiki.empty()) continue;
    for (const Option& o : n.optionen) ablegen(option_sprite(o), angebot_sprite(index++, saat));
  }
  for (std::size_t i = 1; i < perks().size(); ++i) ablegen("spr_perk" + std::to_string(i), symbol_sprite(static_cast<int>(i), 0, saat));
  int portraet = 0;
  for (const Npc& n : npcs()) {
    if (!n.wiki.empty()) ablegen("spr_" + std::string(n.wer), symbol_sprite(portraet++, 4, saat));
  }
  for (std::size_t i = 0; i < PLAETZE.size(); ++i) {
    const std::string name = platz_sprite(PLAETZE[i]);
    if (!namen.count(name)) ablegen(name, symbol_sprite(static_cast<int>(i), 2, saat));
  }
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
  static const std::vector<std::string> t = [] {
    std::vector<std::string> v;
    for (const Build& b : builds()) v.emplace_back(b.description);
    return v;
  }();
  return t;
}

Datensatzbericht datensatz_schreiben(const fs::path& daten, const fs::path& icon_datei, std::uint32_t saat,
                                     const std::function<void(const std::string&)>& fortschritt) {
  Schreiber s(daten, fortschritt);
  const Itemsatz satz = items_bauen(saat);
  const std::vector<Item>& items = satz.items;
  s.json("items.json", items_json(items));
  s.json("builds.json", builds_json(items));
  s.melden("items.json: " + std::to_string(items.size()) + " Items, builds.json: " + std::to_string(builds().size()) + " Builds");

  const std::set<std::string> sprites = sprites_schreiben(s, satz, saat);
  s.melden("sprites: " + std::to_string(sprites.size()) + " Bilder");

  s.json("codex_roh.json", codex_roh_json(items));
  s.json("begegnung_optionen.json", begegnung_optionen_json());
  s.json("spieltexte.json", Spieltexte(items, sprites).bauen());
  s.json("begegnungen.json", begegnungen_json());
  s.melden("Kompendiumsquellen und Begegnungen geschrieben");
  kompendium_schreiben(s, daten);

  vorlagen_schreiben(s);
  s.melden("Ziffern-, Preis- und Paketvorlagen geschrieben");

  s.datei(icon_datei, icon_bytes());
  s.aufraeumen();
  return s.bericht();
}

}  // namespace qv::synth
