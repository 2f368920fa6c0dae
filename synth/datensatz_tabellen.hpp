#pragma once
// The fixed tables of the synthetic game (packs, item shapes, named items, builds,
// encounters, perks, slots, effects, consumables, interface words) as typed records.
// They live in synth/datensatz_tabellen.json, which the build carries into the
// library; the data-set generator reads them from there.
#include <string>
#include <string_view>
#include <vector>

namespace qv::synth::tabellen {

struct Zweisprachig {
  std::string en, de;
};

// praefix_* name the pack's generic items ("Frost Axe", "Frostaxt").
struct Paket {
  std::string en, de, typ, etikett_en, etikett_de, praefix_en, praefix_de;
};

// An ability effect with {n} for the number; the star levels scale basis.
struct Wirkung {
  std::string en, de;
  int basis = 0;
};

// A named item of the set; familie is the silhouette family of its sprite.
struct Vorgabe {
  std::string name, name_de, pack, rarity;
  int familie = 0;
  std::string sprite;  // empty: "spr_" + the camel-case name
};

// An item that only the game's files know: no pack, no rarity.
struct Spielitem {
  enum Text { NORMAL, NUR_ENGLISCH, AB_STERN_3, VIER_DEUTSCH, STERNE, OHNE, GESCHENK, RUMPF };
  std::string name, name_de;
  int familie = -1;  // -1: no sprite
  Text text = NORMAL;
  std::string sprite;  // empty: "spr_" + the camel-case name
};

// A build names its signature items and fills up with further items of one pack.
struct Build {
  std::string slug, name, tier, description;
  std::vector<std::string> core;
  int core_dazu = 0;
  std::vector<std::string> flex;
  int flex_dazu = 0;
  std::string paket;
};

struct Option {
  std::string en, de, text_en, text_de, tipp_en, tipp_de;
  std::string sprite;  // empty: the picture is named after the choice
};
struct Npc {
  std::string wer, wiki, en, de;  // wiki empty: the wiki has no page
  std::vector<Option> optionen;
};

struct Perk {
  std::string en, de, text_en, text_de, frei_en, frei_de;
};

struct Platz {
  std::string wiki, spiel, en, de;
};

struct Effekt {
  std::string schluessel, en, de, text_en, text_de, typ;
};

struct Verbrauch {
  std::string slug, en, de, sprite, text_en, text_de;
  int kosten = 0;
};

struct Schluesseltext {
  std::string schluessel, text;
};
struct Typ {
  std::string schluessel, de, en;
};

struct Tabellen {
  std::vector<Paket> pakete;
  std::vector<Zweisprachig> gestalten;     // the nouns of the generic items, one per silhouette family
  std::vector<Zweisprachig> seltenheiten;  // en is the key
  std::vector<Wirkung> wirkungen;
  std::vector<Zweisprachig> ausloeser;
  std::vector<Vorgabe> benannte_items;
  std::vector<Spielitem> nur_spiel_items;
  Zweisprachig geschenk_einfach, geschenk_doppelt;  // the two star levels of a present
  Zweisprachig rumpf;                                // the one rule of the bare-text item
  int scherben_familie = 0;
  std::vector<std::string> weitere_scherben;  // shard pictures beside the items
  std::vector<Build> builds;
  std::vector<Npc> npcs;
  std::vector<Perk> perks;  // number 0 is the random perk
  std::vector<Platz> plaetze;
  std::vector<Effekt> effekte;
  std::vector<Verbrauch> verbrauch_vorne;  // consumables listed before the made-up ones
  std::vector<Zweisprachig> verbrauch_arten, verbrauch_wirkungen, suessigkeiten;
  std::vector<Typ> weitere_typen;
  std::vector<Schluesseltext> duos_info, ui_englisch, ui_deutsch;
};

// The tables from the embedded file, read once. A table that breaks its form throws
// std::logic_error naming the table, the entry and the field.
const Tabellen& tabellen();

// The same from a JSON text (tests hand in broken ones).
Tabellen lesen(std::string_view json_text);

}  // namespace qv::synth::tabellen
