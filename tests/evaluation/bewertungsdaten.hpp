/*
 * Supplies the ratings tests with fixed input: two JSON texts and a helper that writes them as
 * items.json and builds.json into one folder and returns its path. The builds refer to items by
 * slug, so renaming or removing an item also means checking the builds. Own builds are passed in
 * by the test as raw text and land beside the other two files.
 */
#pragma once
// A small item list and three meta builds, written into a fresh data folder. The
// numbers of the ratings tests are worked out by hand from exactly this set.
#include <filesystem>
#include <string>

#include "support/testumgebung.hpp"

namespace qv::test {

// Holds 20 items, among them deliberate edge cases: frost_c has an empty German name, ohne has
// neither pack nor rarity, and frost_dragon names two packs in one field. moon_lamp mentions Moon
// only in its ability while its pack is Neutral, and the ability of dragon_caller contains Frost
// only as part of the word Frostbite. A changed pack, rarity or ability can shift results expected
// elsewhere.
inline const char* ITEMS_JSON = R"([
 {"slug": "frost_a", "name": "Frost A", "name_de": "Frost-A", "pack": "Frost", "rarity": "common", "damage_type": "melee"},
 {"slug": "frost_b", "name": "Frost B", "name_de": "Frost-B", "pack": "Frost", "rarity": "common", "damage_type": "ranged"},
 {"slug": "frost_c", "name": "Frost C", "name_de": "", "pack": "Frost", "rarity": "epic"},
 {"slug": "frost_legend", "name": "Frost Legend", "name_de": "Frostlegende", "pack": "Frost", "rarity": "legendary"},
 {"slug": "frost_rare", "name": "Frost Rare", "name_de": "Seltener Frost", "pack": "Frost", "rarity": "rare"},
 {"slug": "frost_dragon", "name": "Frost Dragon", "name_de": "Frostdrache", "pack": "Frost and Dragon", "rarity": "rare"},
 {"slug": "moon_a", "name": "Moon A", "name_de": "Mond-A", "pack": "Moon", "rarity": "common"},
 {"slug": "moon_b", "name": "Moon B", "name_de": "Mond-B", "pack": "Moon", "rarity": "rare"},
 {"slug": "moon_lamp", "name": "Moon Lamp", "name_de": "Mondlampe", "pack": "Neutral", "rarity": "rare", "ability": "Your Moon items heal."},
 {"slug": "dark_a", "name": "Dark A", "name_de": "Dunkel-A", "pack": "Dark", "rarity": "common"},
 {"slug": "dark_b", "name": "Dark B", "name_de": "Dunkel-B", "pack": "Dark", "rarity": "common"},
 {"slug": "dark_c", "name": "Dark C", "name_de": "Dunkel-C", "pack": "Dark", "rarity": "common"},
 {"slug": "dark_rare", "name": "Dark Rare", "name_de": "Seltenes Dunkel", "pack": "Dark", "rarity": "rare", "ability": "Hits twice."},
 {"slug": "dark_rune", "name": "Dark Rune", "name_de": "Dunkelrune", "pack": "Arcane", "rarity": "epic", "ability": "Dark items deal more damage."},
 {"slug": "dark_idol", "name": "Dark Idol", "name_de": "Dunkelgoetze", "pack": "Holy", "rarity": "common", "ability": "Empowers every dark item."},
 {"slug": "dragon_caller", "name": "Dragon Caller", "name_de": "Drachenrufer", "pack": "Dragon", "rarity": "epic", "ability": "Grows with each Dragon item; Frostbite."},
 {"slug": "elven_a", "name": "Elven A", "name_de": "Elfen-A", "pack": "Elven", "rarity": "common"},
 {"slug": "neutral_x", "name": "Neutral X", "name_de": "Neutral-X", "pack": "Neutral", "rarity": "common"},
 {"slug": "wild", "name": "Wild", "name_de": "Wildling", "pack": "All", "rarity": "epic"},
 {"slug": "ohne", "name": "Ohne", "name_de": "Ohne Paket", "pack": "", "rarity": ""}
])";

// The three builds differ in shape. frost_fortress lists six items, four of them core and one
// flex, which leaves neutral_x in neither list. big_core has 15 core slugs but a single item, and
// of those slugs only neutral_x exists in the item list; it also lacks tier, description, flex and
// url. dark_lord leaves dark_c and dark_idol outside both core and flex.
inline const char* BUILDS_JSON = R"([
 {"slug": "frost_fortress", "name": "Frost Fortress", "tier": "A", "description": "Kalt.",
  "items": ["frost_a", "frost_b", "frost_legend", "frost_c", "moon_a", "neutral_x"],
  "core": ["frost_a", "frost_b", "frost_legend", "frost_c"], "flex": ["moon_a"], "url": null},
 {"slug": "big_core", "name": "big core",
  "items": ["k0"], "core": ["k0", "neutral_x", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "k10", "k11", "k12", "k13", "k14"]},
 {"slug": "dark_lord", "name": "Dark Lord",
  "items": ["dark_a", "dark_b", "dark_c", "dark_idol"], "core": ["dark_a"], "flex": ["dark_b"]}
])";

// A data folder with the item list and the meta builds (and whatever own builds text is given).
inline std::filesystem::path bewertungsdaten(const std::string& eigene = "") {
  const auto ordner = neuer_ordner("daten");
  schreiben(ordner / "items.json", ITEMS_JSON);
  schreiben(ordner / "builds.json", BUILDS_JSON);
  // An empty text means that no eigene_builds.json is written at all, so this helper can't produce
  // an empty file. Other text goes in without being parsed, which lets a test supply malformed
  // JSON too.
  if (!eigene.empty()) schreiben(ordner / "eigene_builds.json", eigene);
  return ordner;
}

}  // namespace qv::test
