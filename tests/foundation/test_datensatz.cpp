// The shipped sample data set in data/: the counts, names and formats the program's
// readers and self-checks rely on, and that the generator reproduces it byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include <opencv2/imgproc.hpp>

#include "foundation/json_io.hpp"
#include "platform/bildcodec.hpp"
#include "support/testumgebung.hpp"
#include "synth/datensatz.hpp"
#include "synth/datensatz_tabellen.hpp"
#include "synth/spielschrift.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Json = json_io::Json;

// Points at the data set in the source tree, so the tests read the shipped files; the generator
// tests below write to a fresh folder and compare against this one.
fs::path daten() { return test::quellbaum() / "data"; }

// A missing or unreadable file is recorded as a failure without ending the test: the caller gets a
// null value. Its size() is 0, so an ASSERT on the count, as in the item test, ends that test
// before entries are read.
Json laden(const std::string& name) {
  auto j = json_io::lesen(daten() / name);
  if (!j) ADD_FAILURE() << name << " fehlt oder ist kein JSON";
  return j ? *j : Json();
}

// Copies each entry, so callers may pass the temporary list from laden(). A repeated slug would
// silently replace the earlier entry, which is why uniqueness is checked on the list itself and
// not on this map.
std::map<std::string, Json> nach_slug(const Json& liste) {
  std::map<std::string, Json> m;
  for (const auto& e : liste) m[e["slug"].get<std::string>()] = e;
  return m;
}

// Takes the name without its extension, as the "sprite" fields hold it. IMREAD_UNCHANGED keeps the
// fourth channel, which alpha() needs; the default mode would drop it.
cv::Mat sprite(const std::string& name) {
  return qv::bildcodec::lesen((daten() / "sprites" / (name + ".png")).string(), cv::IMREAD_UNCHANGED);
}

// Channel 3 is the alpha of OpenCV's BGRA order. The picture must have four channels, otherwise
// extractChannel throws, so callers working on unchecked files test the type or emptiness first.
cv::Mat alpha(const cv::Mat& bgra) {
  cv::Mat a;
  cv::extractChannel(bgra, a, 3);
  return a;
}

TEST(Datensatz, ItemListeHatDieZahlenDerSelbstpruefungen) {
  const Json items = laden("items.json");
  // Fatal on purpose of the totals below: they are exact and only make sense for this list size.
  // Of the 185 items, 160 have a pack, which leaves 25 without, and 14 of those have a picture.
  ASSERT_EQ(items.size(), 185u);
  std::set<std::string> slugs, sprites;
  int mit_paket = 0, legendaer = 0, ohne_paket_mit_sprite = 0, neutral = 0;
  for (const auto& it : items) {
    // All three must be strings. An item without pack or picture holds "" there, because
    // converting a JSON null to std::string throws.
    const std::string slug = it["slug"], pack = it["pack"], sprite = it["sprite"];
    EXPECT_TRUE(slugs.insert(slug).second) << "doppelt: " << slug;
    EXPECT_EQ(slug.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos) << slug;
    // An empty name means the item has no picture and skips these checks. A given name may belong
    // to one item alone and must have its PNG in sprites/.
    if (!sprite.empty()) {
      EXPECT_TRUE(sprites.insert(sprite).second) << "Sprite doppelt: " << sprite;
      EXPECT_TRUE(sprite.starts_with("spr_")) << sprite;
      EXPECT_TRUE(fs::exists(daten() / "sprites" / (sprite + ".png"))) << sprite;
    }
    // The ability may be null; it then counts as empty text here instead of throwing on get().
    const std::string ability = it["ability"].is_string() ? it["ability"].get<std::string>() : "";
    EXPECT_EQ(ability.find("item in Quarn Zezez"), std::string::npos) << slug;
    const std::string d = it["description"].is_string() ? it["description"].get<std::string>() : "";
    // A description that still carries the introductory sentence belongs to an item without an
    // ability text. The rules text then has to follow in the description itself, after the
    // sentence on the damage type.
    if (d.find("item in Quarn Zezez") != std::string::npos) {
      EXPECT_TRUE(ability.empty()) << slug;
      // The space after the full stop is part of the search text: a description that simply ends
      // with "damage." does not match, so something must follow the introduction.
      EXPECT_TRUE(d.find(" It deals melee damage. ") != std::string::npos ||
                  d.find(" It deals ranged damage. ") != std::string::npos)
          << slug << ": Regeltext fehlt hinter der Einleitung";
    }
    EXPECT_EQ(it["ability_quelle"], "spiel") << slug;
    legendaer += it["rarity"] == "legendary" ? 1 : 0;
    neutral += pack == "Neutral" ? 1 : 0;
    // No pack also means no rarity, and both are stored as empty strings. Items with a pack must
    // instead carry a German ability text.
    if (pack.empty()) {
      EXPECT_EQ(it["rarity"], "") << slug;
      ohne_paket_mit_sprite += sprite.empty() ? 0 : 1;
    } else {
      ++mit_paket;
      // The type test comes first so that a null gives a failed expectation; get() on it would
      // throw and end the test.
      EXPECT_TRUE(it["ability_de"].is_string() && !it["ability_de"].get<std::string>().empty()) << slug;
    }
  }
  EXPECT_EQ(mit_paket, 160);
  EXPECT_EQ(ohne_paket_mit_sprite, 14);
  EXPECT_EQ(legendaer, 34);
  EXPECT_GE(neutral, 1);
}

TEST(Datensatz, BenannteItemsStehenWieVerlangt) {
  const auto items = nach_slug(laden("items.json"));
  // One expected value: the item's slug, the JSON field and its text. The field is compared as
  // JSON, so a null does not equal "" and fails without throwing.
  struct Fall { const char* slug; const char* feld; const char* wert; };
  // The picture name cannot be worked out from the slug: icy_axe has spr_icyAxe, but moonstone has
  // spr_moonstonePendant. The pack can also be a combination such as "Frost and Dragon".
  const Fall faelle[] = {
      {"chopper", "name_de", "Hackbeil"},         {"chopper", "pack", "Neutral"},
      {"elven_shield", "name_de", "Elfenschild"}, {"hunter_s_tome", "pack", "Neutral"},
      {"silver_lance", "name_de", "Silberlanze"}, {"silver_lance", "pack", "Moon"},
      {"twilight_s_edge", "name_de", "Zwielichtsklinge"}, {"holy_sigil", "pack", "Holy"},
      {"divine_axe", "pack", "Holy"},             {"wildfire", "pack", "Flame"},
      {"moon_knife", "name", "Moon Knife"},       {"mace_study", "name_de", "Streitkolbenabhandlung"},
      {"how_to_grow", "pack", "Elven"},           {"multitool", "name_de", "Multifunktionswerkzeug"},
      {"icy_axe", "sprite", "spr_icyAxe"},        {"ice_spear", "sprite", "spr_iceSpear"},
      {"ice_spear", "name_de", "Eisspeer"},       {"spyglass", "name_de", "Fernglas"},
      {"coldshot", "name_de", "Frostschuss"},     {"snowflakes", "name_de", "Schneeflocken"},
      {"moonstone", "sprite", "spr_moonstonePendant"}, {"bomb_wagon", "name_de", "Bombenwagen"},
      {"sapphire_amulet", "pack", "Frost and Dragon"}, {"turnbound_ring", "pack", "All"},
      {"blue_shard", "sprite", "spr_blueShard"},  {"decay", "ability", ""},
      {"arcane_bow", "ability", ""},              {"toxins", "sprite", "spr_toxins"},
  };
  for (const auto& f : faelle) {
    // Must be fatal, since at() on the next line would throw for an absent slug and hide which
    // case failed.
    ASSERT_TRUE(items.count(f.slug)) << f.slug;
    EXPECT_EQ(items.at(f.slug)[f.feld], f.wert) << f.slug << "." << f.feld;
  }
  for (const char* slug : {"chopper", "elven_shield", "hunter_s_tome", "silver_lance", "twilight_s_edge", "holy_sigil",
                           "divine_axe", "wildfire", "moon_knife", "mace_study", "how_to_grow"}) {
    const std::string r = items.at(slug)["rarity"];
    EXPECT_TRUE(r == "common" || r == "rare" || r == "epic") << slug;
  }
  // The leading space requires text before the combat sentence, so the sentence cannot be the
  // whole description.
  EXPECT_TRUE(items.at("decay")["description"].get<std::string>().ends_with(" Start of Combat: Deal 300 damage."));
  EXPECT_EQ(items.at("arcane_bow")["ability_stufen"], Json::array({3, 4}));
  EXPECT_EQ(items.at("a_thousand_cuts")["texte_de"].size(), 4u);
  // This item stands for the English-only case: the German list is present but empty while the
  // English one has entries.
  EXPECT_TRUE(items.at("whetstone")["texte_de"].empty() && !items.at("whetstone")["texte_en"].empty());

  // The rating checks need pack words inside ability texts.
  const auto nennt = [&](const char* pack, const char* wort) {
    // The word boundaries make "Moon" count only as a word of its own; "Moonstone" in a text would
    // not match.
    const std::regex ganz(std::string("\\b") + wort + "\\b");
    return std::any_of(items.begin(), items.end(), [&](const auto& p) {
      // Pack and word must meet in the same item. The null test has to come before get(), as
      // abilities may be null.
      return p.second["pack"] == pack && p.second["ability"].is_string() &&
             std::regex_search(p.second["ability"].template get<std::string>(), ganz);
    });
  };
  EXPECT_TRUE(nennt("Moon", "Moon"));
  EXPECT_TRUE(nennt("Dragon", "Dragon"));

  // Presents are recognised by a phrase in their second English text. Eight must have it, and a
  // set of size 1 at the end proves that the eight texts are identical. The same eight reappear as
  // "geschenk" in the compendium test, where 177 + 8 = 185.
  int geschenke = 0;
  std::set<std::string> zweite_stufe;
  for (const auto& [slug, it] : items) {
    const auto& en = it["texte_en"];
    // The size test guards en[1], because items may have fewer than two texts.
    if (en.size() >= 2 && en[1].get<std::string>().find("you can't triple presents") != std::string::npos) {
      ++geschenke;
      zweite_stufe.insert(en[1].get<std::string>());
    }
  }
  EXPECT_EQ(geschenke, 8);
  EXPECT_EQ(zweite_stufe.size(), 1u);
}

TEST(Datensatz, BuildsNennenNurVorhandeneItems) {
  const auto items = nach_slug(laden("items.json"));
  const Json builds = laden("builds.json");
  ASSERT_EQ(builds.size(), 7u);
  std::set<std::string> namen;
  for (const auto& b : builds) {
    namen.insert(b["name"].get<std::string>());
    // The three lists hold item slugs, which must exist in items.json. Core and flex must also not
    // be empty.
    for (const char* feld : {"items", "core", "flex"}) {
      for (const auto& s : b[feld]) EXPECT_TRUE(items.count(s.get<std::string>())) << b["slug"] << ": " << s;
    }
    EXPECT_FALSE(b["core"].empty()) << b["slug"];
    EXPECT_FALSE(b["flex"].empty()) << b["slug"];
  }
  // Seven builds were asserted above, so a set of seven names also proves that no name occurs
  // twice.
  EXPECT_EQ(namen, (std::set<std::string>{"Bomba", "Cleaver", "Drag'n'Bone", "Sp'Arrow", "Embrace the Mace", "Silver Moon",
                                           "SoulSpiker"}));
  const auto per_slug = nach_slug(builds);
  // Build slugs are their own identifiers: they use hyphens where item slugs use underscores.
  for (const char* slug : {"silver-moon", "bomba", "cleave", "soulspiker"}) EXPECT_TRUE(per_slug.count(slug)) << slug;
  const Json& mond = per_slug.at("silver-moon");
  EXPECT_EQ(mond["core"].size(), 5u);
  EXPECT_EQ(mond["flex"].size(), 8u);
  EXPECT_EQ(mond["core"][0], "silver_lance");
  // Silver Moon must have the longest item list; a tie is allowed.
  for (const auto& b : builds) EXPECT_LE(b["items"].size(), mond["items"].size()) << b["slug"];
  // Compared as a vector, so the builds must stand in the same order as the generator's
  // descriptions, not just have the same texts.
  std::vector<std::string> beschreibungen;
  for (const auto& b : builds) beschreibungen.push_back(b["description"]);
  EXPECT_EQ(beschreibungen, synth::build_beschreibungen());
}

TEST(Datensatz, SpritesHabenHarteKantenUndUnterscheidenSich) {
  std::vector<std::pair<std::string, cv::Mat>> bilder;
  for (const auto& e : fs::directory_iterator(daten() / "sprites")) {
    const cv::Mat b = qv::bildcodec::lesen(e.path().string(), cv::IMREAD_UNCHANGED);
    const std::string name = e.path().stem().string();
    // Fatal because alpha() below needs the fourth channel and would throw on a grey or plain
    // colour picture.
    ASSERT_EQ(b.type(), CV_8UC4) << name;
    const cv::Mat a = alpha(b);
    // Counts pixels that are neither fully transparent nor fully opaque. A single one with alpha
    // 128, say, fails the picture.
    EXPECT_EQ(cv::countNonZero((a != 0) & (a != 255)), 0) << name << ": weiche Alphakante";
    EXPECT_GE(cv::countNonZero(a > 10), 200) << name;
    // The box around all pixels with nonzero alpha. It measures the drawn part and not the canvas,
    // whose transparent border does not count towards the 60 pixels.
    const cv::Rect sichtbar = cv::boundingRect(a);
    EXPECT_LE(std::max(sichtbar.width, sichtbar.height), 60) << name << ": sichtbarer Teil zu gross";
    bilder.emplace_back(name, b);
  }
  EXPECT_GE(bilder.size(), 174u);

  // Item pictures must not be near-copies of each other: a matcher that picks the
  // wrong template must be able to fail.
  const auto items = laden("items.json");
  std::vector<std::pair<std::string, cv::Mat>> item_bilder;
  for (const auto& it : items) {
    if (it["sprite"] == "") continue;
    // Colour on black, as the matcher's colour stage compares them.
    cv::Mat b = sprite(it["sprite"]), farbe;
    cv::cvtColor(b, farbe, cv::COLOR_BGRA2BGR);
    // Dropping the alpha channel leaves whatever colour was stored under transparent pixels.
    // Without this step that hidden colour would enter the correlation and change the scores.
    farbe.setTo(cv::Scalar::all(0), alpha(b) == 0);
    farbe.convertTo(farbe, CV_32FC3);
    item_bilder.emplace_back(it["sprite"], farbe);
  }
  // The normalised correlation runs from -1 to 1, so -1 is a starting value that does not mask a
  // real score.
  double hoechste = -1;
  std::string paar;
  for (std::size_t i = 0; i < item_bilder.size(); ++i) {
    // Starting at i + 1 visits each pair once and never compares a picture with itself, which
    // would score 1 and fail the test.
    for (std::size_t j = i + 1; j < item_bilder.size(); ++j) {
      cv::Mat r;
      // Two pictures of equal size have one possible position, so the result is a single value and
      // (0, 0) is the whole answer.
      cv::matchTemplate(item_bilder[i].second, item_bilder[j].second, r, cv::TM_CCOEFF_NORMED);
      if (r.at<float>(0, 0) > hoechste) {
        hoechste = r.at<float>(0, 0);
        paar = item_bilder[i].first + " / " + item_bilder[j].first;
      }
    }
  }
  // One expectation on the highest score covers every pair, and the message names the two pictures
  // that are closest.
  EXPECT_LT(hoechste, 0.9) << paar;
}

TEST(Datensatz, VorlagenHabenDasFormatDerLeser) {
  const Json ziffern = laden("ziffern/vorlagen.json");
  std::string zeichen;
  // The characters are joined in iteration order, so the comparison below also fixes the order of
  // the entries. Sorted keys would put '/' before '0' and give "/012345678x".
  for (const auto& [z, e] : ziffern.items()) {
    zeichen += z;
    const cv::Mat b = qv::bildcodec::lesen((daten() / "ziffern" / e["datei"].get<std::string>()).string(), cv::IMREAD_UNCHANGED);
    EXPECT_EQ(b.type(), CV_8UC1) << z;
    // cv::Size takes width first: 24 wide, 32 high, one grey channel.
    EXPECT_EQ(b.size(), cv::Size(24, 32)) << z;
  }
  EXPECT_EQ(zeichen, "012345678/x");
  EXPECT_EQ(ziffern["/"]["datei"], "schraegstrich.png");
  // Unlike the digit templates, the anchors are colour pictures, with three channels and no alpha.
  for (const char* anker : {"anker_sonne.png", "anker_pokal.png", "anker_herz.png"}) {
    EXPECT_EQ(qv::bildcodec::lesen((daten() / "ziffern" / anker).string(), cv::IMREAD_UNCHANGED).type(), CV_8UC3) << anker;
  }

  const Json preis = laden("preis_ziffern/vorlagen.json");
  const double ar = preis["6"]["seitenverhaeltnis"];
  // The accepted range is 0.676 to 0.696. The '6' drawn in the last test is 24 by 35 pixels, and
  // 24 / 35 = 0.6857 falls inside it.
  EXPECT_NEAR(ar, 0.686, 0.01);
  EXPECT_EQ(preis["6"]["quelle"], "shots/referenz/shop_eingefroren.png");
  EXPECT_EQ(preis["6"]["kasten"], Json::array({1500, 20, 1560, 90}));

  for (const char* sprache : {"de", "en"}) {
    const Json m = laden(std::string("paket_vorlagen/") + sprache + "/vorlagen.json");
    EXPECT_EQ(m["sprache"], sprache);
    // Width and height as the file states them; the loop below checks that the pictures really
    // have this size.
    EXPECT_EQ(m["vorlage"], Json::array({96, 26}));
    EXPECT_EQ(m["pakete"].size(), 14u);
    // The type is stored separately because it is not just the pack name in lower case.
    EXPECT_EQ(m["pakete"]["Frost"]["typ"], "frosty");
    for (const auto& [paket, e] : m["pakete"].items()) {
      const cv::Mat b = qv::bildcodec::lesen((daten() / "paket_vorlagen" / sprache / e["datei"].get<std::string>()).string(),
                                   cv::IMREAD_UNCHANGED);
      EXPECT_EQ(b.type(), CV_8UC1) << sprache << " " << paket;
      EXPECT_EQ(b.size(), cv::Size(96, 26)) << sprache << " " << paket;
    }
  }
  // Only the two words that are equal in both languages give equal templates.
  std::set<std::string> gleich;
  for (const auto& e : fs::directory_iterator(daten() / "paket_vorlagen" / "de")) {
    // The folder also holds vorlagen.json, which is not a picture.
    if (e.path().extension() != ".png") continue;
    const cv::Mat de = qv::bildcodec::lesen(e.path().string(), cv::IMREAD_GRAYSCALE);
    const cv::Mat en = qv::bildcodec::lesen((daten() / "paket_vorlagen" / "en" / e.path().filename()).string(), cv::IMREAD_GRAYSCALE);
    // The comparison yields a mask of differing pixels; no nonzero entry means the two templates
    // match exactly.
    if (cv::countNonZero(de != en) == 0) gleich.insert(e.path().stem().string());
  }
  EXPECT_EQ(gleich, (std::set<std::string>{"Goblin", "Neutral"}));
}

TEST(Datensatz, BegegnungsdatenErfuellenIhreSelbstpruefung) {
  const Json datei = laden("begegnungen.json");
  const Json& npcs = datei["begegnungen"];
  EXPECT_GE(npcs.size(), 20u);
  EXPECT_EQ(datei["perks"].size(), 25u);
  std::string vorher;
  int optionen = 0, ohne_deutschen_text = 0, mit_sprite = 0;
  std::vector<std::string> ohne_deutschen_namen;
  for (const auto& n : npcs) {
    const std::string wer = n["wer"];
    // Strictly less than the previous name, so the list must be sorted and free of duplicates. The
    // first entry is compared with the empty string and therefore must not be empty.
    EXPECT_LT(vorher, wer);
    vorher = wer;
    if (!n["namen"].contains("de")) ohne_deutschen_namen.push_back(wer);
    EXPECT_GE(n["optionen"].size(), 2u) << wer;
    // Created anew per encounter: two options of one encounter may not share a picture, while
    // different encounters may.
    std::set<std::string> sprites;
    for (const auto& o : n["optionen"]) {
      ++optionen;
      EXPECT_TRUE(o["namen"].contains("de")) << wer;
      ohne_deutschen_text += o["texte"].contains("de") ? 0 : 1;
      EXPECT_NE(o["zuordnung"], "ueber_platz") << wer;
      // An option without a picture is allowed and still counts in optionen. At least half must
      // have one, which is 34 of 68.
      if (o["sprite"].is_null()) continue;
      ++mit_sprite;
      const std::string s = o["sprite"];
      EXPECT_TRUE(sprites.insert(s).second) << wer << ": " << s;
      const cv::Mat b = sprite(s);
      ASSERT_FALSE(b.empty()) << s;
      const cv::Rect r = cv::boundingRect(alpha(b));
      // Measured on the visible part, so a square canvas around a non-square drawing fails.
      EXPECT_EQ(r.width, r.height) << s << ": Angebotsbild nicht quadratisch";
    }
  }
  EXPECT_EQ(optionen, 68);
  EXPECT_LE(ohne_deutschen_text, 4);
  EXPECT_GE(mit_sprite * 2, optionen);
  EXPECT_EQ(ohne_deutschen_namen, std::vector<std::string>{"midasBlessing"});

  std::map<std::string, Json> je_wer;
  for (const auto& n : npcs) je_wer[n["wer"]] = n;
  const Json& sage = je_wer.at("sage");
  EXPECT_EQ(sage["namen"]["de"], "Weiser");
  EXPECT_EQ(sage["namen"]["en"], "Sage");
  EXPECT_EQ(sage["optionen"][0]["sprite"], "spr_holyFavor");
  EXPECT_EQ(sage["optionen"][1]["sprite"], "spr_sacredGift");
  EXPECT_EQ(sage["optionen"][0]["zuordnung"], "gemessen");
  EXPECT_EQ(je_wer.at("elder")["optionen"][0]["sprite"], "spr_instantKnowledge");
  EXPECT_EQ(je_wer.at("elder")["optionen"][1]["sprite"], "spr_learnByDoing");
  EXPECT_EQ(je_wer.at("shadydealer")["namen"]["de"], "Zwielichtiger Händler");
  for (const auto& o : je_wer.at("shadydealer")["optionen"]) EXPECT_FALSE(o["sprite"].is_null());
  // Option indices start at 0 while the numbers in these names start at 1, so index 1 belongs to
  // spr_midasBlessing2.
  EXPECT_EQ(je_wer.at("midasBlessing")["optionen"][1]["sprite"], "spr_midasBlessing2");
}

TEST(Datensatz, KompendiumsquellenDeckenDieBereiche) {
  const Json roh = laden("codex_roh.json");
  // Counts of the raw source, which differ from the finished data in places: 24 perks and 27
  // encounters here, against 25 and 30 in codex.json. Do not copy numbers between the two tables.
  const std::map<std::string, std::size_t> seiten{{"present", 8}, {"consumable", 67}, {"candy", 6}, {"perk", 24},
                                                  {"encounter", 27}, {"slot", 19}, {"pack", 13}, {"status", 11}};
  for (const auto& [kategorie, anzahl] : seiten) EXPECT_EQ(roh[kategorie].size(), anzahl) << kategorie;
  // Runs over every category in the file, including any that the table above does not list. A null
  // sprite is allowed; a named one must exist.
  for (const auto& [kategorie, liste] : roh.items()) {
    for (const auto& s : liste) {
      if (s["sprite"].is_string()) { EXPECT_TRUE(fs::exists(daten() / "sprites" / (s["sprite"].get<std::string>() + ".png"))) << s["sprite"]; }
    }
  }
  const Json optionen = laden("begegnung_optionen.json");
  EXPECT_EQ(optionen["begegnungen"].size(), 27u);
  // This file writes the key with an underscore, whereas begegnungen.json uses "shadydealer".
  EXPECT_TRUE(optionen["begegnungen"].contains("shady_dealer"));

  const Json texte = laden("spieltexte.json");
  EXPECT_EQ(texte["quelle"], "spiel");
  std::map<std::string, std::set<std::string>> schluessel;
  std::string erste_wahl;
  for (const auto& e : texte["eintraege"]) {
    const std::string bereich = e["bereich"], s = e["schluessel"];
    // A key has to be unique within its area only; the same key in two areas is accepted.
    EXPECT_TRUE(schluessel[bereich].insert(s).second) << bereich << "/" << s;
    // The area is tested first, so "art" is looked up only in encounter entries.
    if (bereich == "begegnung" && e["extra"]["art"] == "stufe") {
      EXPECT_FALSE(e["name_de"].get<std::string>().empty()) << s;
      EXPECT_FALSE(e["texte_de"].empty()) << s;
      std::string de = e["name_de"];
      // The cast to unsigned char matters: the names are UTF-8, and tolower() is undefined for the
      // negative values that bytes of umlauts can have as plain char.
      std::transform(de.begin(), de.end(), de.begin(), [](unsigned char c) { return std::tolower(c); });
      if (erste_wahl.empty() || de < erste_wahl) erste_wahl = de;
    }
    if (bereich == "duos") { EXPECT_EQ(e["extra"]["nur_englisch"], true) << s; }
  }
  EXPECT_EQ(erste_wahl, "absoluter nullpunkt");
  std::set<std::string> slugs;
  for (const auto& it : laden("items.json")) slugs.insert(it["slug"].get<std::string>());
  // Set equality works both ways: an item without a text entry fails, and so does a text entry
  // without an item.
  EXPECT_EQ(schluessel["gegenstand"], slugs);
  const std::map<std::string, std::size_t> bereiche{{"verbrauch", 67}, {"suessigkeit", 6}, {"perk", 25}, {"platz", 19},
                                                    {"effekt", 11}};
  for (const auto& [bereich, anzahl] : bereiche) EXPECT_EQ(schluessel[bereich].size(), anzahl) << bereich;
  for (const auto& [bereich, s] : std::vector<std::pair<std::string, std::string>>{
           {"suessigkeit", "candy_caramel"}, {"perk", "perk3"}, {"platz", "multicast"}, {"platz", "dmg"},
           {"begegnung", "midasBlessing2"}, {"begegnung", "alderos1"}, {"duos", "visions_1"}, {"typ", "frosty"}}) {
    EXPECT_TRUE(schluessel[bereich].count(s)) << bereich << "/" << s;
  }
  EXPECT_GT(texte["statistik"]["nur_englisch"].get<int>(), 0);
  EXPECT_TRUE(texte["statistik"]["je_bereich"]["duos"].contains("nur_englisch"));
}

TEST(Datensatz, KompendiumHatDieBereichszahlen) {
  const Json doc = laden("codex.json");
  std::map<std::string, int> anzahl;
  std::set<std::pair<std::string, std::string>> paare;
  for (const auto& e : doc["eintraege"]) {
    ++anzahl[e["bereich"].get<std::string>()];
    EXPECT_TRUE(paare.insert({e["bereich"].get<std::string>(), e["slug"].get<std::string>()}).second) << e["slug"];
  }
  // The areas add up to 424. The view swaps the 177 items for all 185 of items.json, so 424 - 177
  // + 185 = 432, with the eight presents counted under both headings. The 68 choices equal the
  // options counted in begegnungen.json.
  const std::map<std::string, int> soll{{"gegenstand", 177}, {"geschenk", 8},  {"verbrauch", 67}, {"suessigkeit", 6},
                                        {"perk", 25},        {"begegnung", 30}, {"wahl", 68},      {"platz", 19},
                                        {"paket", 13},       {"effekt", 11}};
  int ansicht = 0;
  for (const auto& [bereich, n] : soll) {
    EXPECT_EQ(anzahl[bereich], n) << bereich;
    ansicht += n;
  }
  // The view lists every item of items.json (presents too) in place of the file's items.
  EXPECT_EQ(ansicht - anzahl["gegenstand"] + static_cast<int>(laden("items.json").size()), 432);
  EXPECT_GT(doc["statistik"]["nur_englisch"].get<int>(), 0);
  EXPECT_TRUE(doc["statistik"]["je_bereich"]["duos"].contains("nur_englisch"));
  EXPECT_EQ(doc["quellen"]["spieldateien"]["quelle"], "zwischenspeicher");
}

TEST(Datensatz, NeuErzeugtGleichtDemMitgeliefertenAufsByte) {
  // The extra folder level gives the icon a place beside data/, the same layout as in the source
  // tree.
  const fs::path ziel = test::neuer_ordner("neu") / "data";
  synth::datensatz_schreiben(ziel, ziel.parent_path() / "quarn.ico");
  std::set<fs::path> erzeugt;
  for (const auto& e : fs::recursive_directory_iterator(ziel)) {
    if (!e.is_regular_file()) continue;
    // Relative paths let the same entry be looked up in both trees, here and in the search for
    // leftovers.
    const fs::path rel = fs::relative(e.path(), ziel);
    erzeugt.insert(rel);
    EXPECT_EQ(test::lesen(e.path()), test::lesen(daten() / rel)) << rel << " weicht ab: quarn-dev datensatz neu laufen lassen";
  }
  EXPECT_EQ(test::lesen(ziel.parent_path() / "quarn.ico"), test::lesen(test::quellbaum() / "quarn.ico"));
  // Nothing stale in the shipped picture folders.
  for (const char* ordner : {"sprites", "ziffern", "preis_ziffern", "paket_vorlagen"}) {
    for (const auto& e : fs::recursive_directory_iterator(daten() / ordner)) {
      if (e.is_regular_file()) { EXPECT_TRUE(erzeugt.count(fs::relative(e.path(), daten()))) << e.path(); }
    }
  }
  std::uintmax_t groesse = 0;
  for (const auto& e : fs::recursive_directory_iterator(daten())) groesse += e.is_regular_file() ? e.file_size() : 0;
  // The limit is 20,971,520 bytes for all files together, which fits into 32-bit unsigned
  // arithmetic.
  EXPECT_LT(groesse, 20u * 1024 * 1024);
}

TEST(Datensatz, AndereSaatAndereBilderGleicheZahlen) {
  const fs::path ziel = test::neuer_ordner("saat") / "data";
  // The third argument is the seed; the test before this one leaves it at its default to get the
  // shipped bytes. Another seed must change the pictures but not the number of items.
  synth::datensatz_schreiben(ziel, ziel.parent_path() / "quarn.ico", 99);
  EXPECT_NE(test::lesen(ziel / "sprites" / "spr_chopper.png"), test::lesen(daten() / "sprites" / "spr_chopper.png"));
  const auto items = json_io::lesen(ziel / "items.json");
  ASSERT_TRUE(items);
  EXPECT_EQ(items->size(), 185u);
}

// The generator's tables come from a JSON file; a broken entry names its place
// instead of silently writing a different data set.
TEST(Datensatz, KaputteTabelleNenntIhreStelle) {
  const Json gut = *json_io::lesen(test::quellbaum() / "synth" / "datensatz_tabellen.json");
  // The unchanged table must pass after a round trip through dump(). Otherwise the cases below
  // could be rejected for a reason other than the planted change.
  EXPECT_EQ(synth::tabellen::lesen(gut.dump()).pakete.size(), synth::tabellen::tabellen().pakete.size());
  struct Fall {
    std::function<void(Json&)> aendern;
    std::string meldung;
  };
  // Each case pairs one change with the expected message. Positions count from 0, so
  // npcs[2].optionen[1] is the second option of the third entry. The number written as the text
  // "1" must be refused, not converted.
  const Fall faelle[] = {
      {[](Json& t) { t["benannte_items"][0]["gestalt"] = "Spoon"; }, "benannte_items[0]: unbekannte Gestalt \"Spoon\""},
      {[](Json& t) { t["npcs"][2]["optionen"][1].erase("text_de"); }, "npcs[2].optionen[1]: 'text_de' fehlt"},
      {[](Json& t) { t["gestalten"].erase(t["gestalten"].size() - 1); }, "gestalten: braucht 16 Eintraege"},
      {[](Json& t) { t["nur_spiel_items"][0]["text"] = "laut"; }, "nur_spiel_items[0]: unbekannte Textart 'laut'"},
      {[](Json& t) { t["builds"][0]["core_dazu"] = "1"; }, "builds[0]: 'core_dazu' ist keine ganze Zahl"},
      {[](Json& t) { t["pakte"] = Json::array(); }, "unbekannte Tabelle 'pakte'"},
      {[](Json& t) { t["geschenk_texte"]["de"].erase(1); }, "geschenk_texte: braucht je Sprache zwei Texte"},
  };
  for (const Fall& f : faelle) {
    // A fresh copy per case keeps one planted error from showing up in the next.
    Json t = gut;
    f.aendern(t);
    try {
      synth::tabellen::lesen(t.dump());
      ADD_FAILURE() << "angenommen: " << f.meldung;
    } catch (const std::logic_error& e) {
      // Searches for a part of the message, so further text around it is allowed, but the file
      // name must stand directly before the place.
      EXPECT_NE(std::string(e.what()).find("datensatz_tabellen.json: " + f.meldung), std::string::npos) << e.what();
    }
  }
  // Broken JSON must also arrive as std::logic_error; the JSON library's own parse exception is
  // not derived from it and would fail this line.
  EXPECT_THROW(synth::tabellen::lesen("{\"pakete\": ["), std::logic_error);
}

TEST(Spielschrift, ZahlenZerfallenInEinzelneGlyphen) {
  struct Fall { const char* text; int hoehe; int teile; };
  // The last number is the count of characters: "1832/1832" has nine, so it must fall into nine
  // separate pieces.
  const Fall faelle[] = {{"1832/1832", 35, 9}, {"7/10", 24, 4}, {"x2", 20, 2}, {"25", 35, 2}, {"108", 12, 3}};
  for (const auto& f : faelle) {
    const synth::Schriftzug zug = synth::ziffern_zug(f.text, f.hoehe);
    EXPECT_EQ(zug.grundlinie - zug.oben, f.hoehe);
    cv::Mat beschriftung, statistik, mitten;
    // Thresholding drops faint edge pixels first. With 8-connectivity even a diagonal contact
    // joins two glyphs, so neighbouring characters need a real gap. Label 0 is the background,
    // hence n - 1 below.
    const int n = cv::connectedComponentsWithStats(zug.maske > 127, beschriftung, statistik, mitten, 8);
    EXPECT_EQ(n - 1, f.teile) << f.text;
  }
  const cv::Mat sechs = synth::ziffer_zeichnen('6', 35, cv::Scalar(255, 255, 255));
  const cv::Rect r = cv::boundingRect(alpha(sechs) > 127);
  EXPECT_EQ(r.size(), cv::Size(24, 35));
  // Text that cannot be drawn must throw; a word with missing letters would otherwise pass
  // unnoticed into the pictures.
  EXPECT_THROW(synth::wort_zug("Königsmörder", 17), std::invalid_argument);
  EXPECT_THROW(synth::ziffern_zug("9a", 17), std::invalid_argument);
}

}  // namespace
}  // namespace qv
