/*
 * Puts together shop, encounter and battle scenes as plain data; no pixel is drawn here.
 * Renderer::zeichnen later turns a Szene into a picture and its JSON truth. Sprite names travel as
 * bare strings: item_sprites checks that the picture exists, while a name written into a scene by
 * hand first meets the disk in Renderer::sprite, which throws when the file is missing. Several
 * fixed scenes start as copies of others, so a change to referenz_szene or to an early scene also
 * shows in later ones.
 */
#include "synth/ladenszenen.hpp"

#include <stdexcept>

#include "foundation/json_io.hpp"

namespace qv::synth {

namespace fs = std::filesystem;

// An unreadable or non-array list throws, but a single entry without a usable sprite name is
// skipped. Names shared by several items come back once per item.
std::vector<std::string> item_sprites(const fs::path& daten_ordner) {
  const auto liste = json_io::lesen(daten_ordner / "items.json");
  if (!liste || !liste->is_array()) throw std::runtime_error("items.json nicht lesbar in " + daten_ordner.string());
  std::vector<std::string> aus;
  for (const auto& eintrag : *liste) {
    if (!eintrag.is_object() || !eintrag.contains("sprite") || !eintrag["sprite"].is_string()) continue;
    const std::string name = eintrag["sprite"];
    // With the error code a failed file query counts as "no picture" instead of throwing.
    std::error_code ec;
    if (!name.empty() && fs::is_regular_file(daten_ordner / "sprites" / (name + ".png"), ec)) aus.push_back(name);
  }
  return aus;
}

Szene laden_szene(int breite, int hoehe, const std::vector<std::string>& laden, const std::array<std::string, 6>& turm) {
  if (laden.size() > LADEN_PLAETZE) throw std::invalid_argument("laden_szene: hoechstens 9 Felder");
  static const char* const PAKETE[] = {"Neutral", "Elven", "Moon", "Dark", "Frost", "Storm"};
  static const char* const SELTENHEITEN[] = {"common", "rare", "epic", "legendary"};
  Szene s;
  s.breite = breite;
  s.hoehe = hoehe;
  s.turm = turm;
  // Five names fit one row, the sixth opens the second. With no names one empty row remains, so
  // the renderer still draws the wall and a shelf.
  s.shop.assign(laden.size() > 5 ? 2 : 1, {});
  for (std::size_t i = 0; i < laden.size(); ++i) {
    Feld f;
    f.sprite = laden[i];
    // Prices run 5, 12, 19 up to 61 for the ninth field. Rarity repeats every 4 fields and pack
    // every 6, so a pair would recur only after 12: field 8 is common and Moon, field 0 common and
    // Neutral.
    f.preis = static_cast<int>(5 + 7 * i);
    f.seltenheit = SELTENHEITEN[i % 4];
    f.paket = PAKETE[i % 6];
    s.shop[i < 5 ? 0 : 1].push_back(f);
  }
  return s;
}

Szene referenz_szene() {
  // Three above three on the calibrated centres.
  Szene s;
  const auto feld = [](const char* sprite, int preis, const char* paket) {
    return Feld{.sprite = sprite, .preis = preis, .paket = paket};
  };
  s.shop = {{feld("spr_chopper", 25, "Neutral"), feld("spr_elvenShield", 30, "Elven"), feld("spr_chopper", 3, "Neutral")},
            {feld("spr_icyAxe", 6, "Frost"), feld("spr_silverLance", 8, "Moon"), feld("spr_twilightsEdge", 7, "Dark")}};
  s.turm = {"", "spr_icyAxe", "spr_iceSpear", "spr_spyglass", "spr_spyglass", "spr_silverLance"};
  // Puts text and a panel into the side bars, which must not widen the measured played area.
  s.rand_deko = true;
  s.anzeige = Anzeige{};  // top bar, life bar and badges for the glyph reader's check
  return s;
}

// Paths must differ in more than their extension: Renderer::speichern replaces it with .json for
// the truth, so game.png and game.jpg would share one file.
std::vector<Referenzszene> referenz_szenen() {
  const auto feld = [](const char* sprite, std::optional<int> preis, const char* paket, const char* seltenheit,
                       bool eis = false) {
    return Feld{.sprite = sprite, .preis = preis, .seltenheit = seltenheit, .paket = paket, .eis = eis};
  };
  std::vector<Referenzszene> aus;
  Szene spiel = referenz_szene();
  spiel.muenz_glanz = true;  // the glyph set's "5" is cut as the third shape right of the first coin
  aus.push_back({"game.png", spiel});

  Szene sechs;
  // The price without a value belongs to the field whose coin is hidden below: the renderer draws
  // a price only beside a coin and writes null into the truth.
  sechs.shop = {{feld("spr_chopper", 25, "Neutral", "common"), feld("spr_elvenShield", 30, "Elven", "rare"),
                 feld("spr_chopper", 25, "Neutral", "common")},
                {feld("spr_huntersTome", std::nullopt, "Neutral", "common"),
                 feld("spr_silverLance", 20, "Moon", "epic"), feld("spr_twilightsEdge", 25, "Dark", "rare")}};
  sechs.shop[1][0].muenze = false;  // its coin hidden: found from the label alone
  sechs.anzeige = Anzeige{.tag = 3};
  aus.push_back({"referenz/shop6_stufe3.png", sechs});

  Szene sieben;
  sieben.shop = {{feld("spr_holySigil", 40, "Holy", "common"), feld("spr_divineAxe", 25, "Holy", "epic"),
                  feld("spr_wildfire", 20, "Flame", "rare"), feld("spr_moonKnife", 30, "Moon", "common")},
                 {feld("spr_wildfire", 20, "Flame", "rare"), feld("spr_maceStudy", 35, "Neutral", "rare"),
                  feld("spr_howToGrow", 30, "Elven", "common")}};
  sieben.anzeige = Anzeige{.tag = 2};
  sieben.saat = 2;
  aus.push_back({"referenz/shop7_stufe2.png", sieben});

  Szene eis;
  eis.shop = {{feld("spr_silverLance", 30, "Moon", "epic", true), feld("spr_moonKnife", 60, "Moon", "common", true),
               feld("spr_elvenShield", 35, "Elven", "rare", true)},
              {feld("spr_howToGrow", 15, "Elven", "common", true), feld("spr_witchAxe", 35, "Witch", "rare", true),
               feld("spr_howToGrow", 15, "Elven", "common", true)}};
  eis.anzeige = Anzeige{.tag = 6};  // the day counter the price reader cuts its "6" from
  eis.saat = 3;
  aus.push_back({"referenz/shop_eingefroren.png", eis});

  Szene eis2 = eis;
  eis2.shop = {{feld("spr_witchRing", 80, "Witch", "legendary", true), feld("spr_elvenBlade", 45, "Elven", "rare", true),
                feld("spr_moonstonePendant", 70, "Moon", "epic", true)},
               {feld("spr_witchAmulet", 12, "Witch", "common", true), feld("spr_elvenBow", 88, "Elven", "legendary", true),
                feld("spr_moonKnife", 30, "Moon", "common", true)}};
  eis2.anzeige = Anzeige{.tag = 7};
  eis2.saat = 4;
  aus.push_back({"referenz/shop_eingefroren_2.png", eis2});

  // Potions carry neither label nor frame: the known gap of the shop-field search.
  Szene traenke;
  // The empty pack name is what suppresses the label; coins and prices are still drawn.
  traenke.shop = {{feld("spr_chopper", 5, "", "common"), feld("spr_spyglass", 8, "", "common"),
                   feld("spr_icyAxe", 6, "", "common")}};
  traenke.anzeige = Anzeige{.tag = 5};
  traenke.saat = 5;
  aus.push_back({"referenz/laden_nur_traenke.png", traenke});

  // Encounter boxes of two offers, and screens without one.
  Szene begegnung;
  begegnung.begegnung = Begegnung{.angebote = {"spr_sacredGift", "spr_holyFavor"}};
  begegnung.turm = referenz_szene().turm;
  begegnung.saat = 7;
  aus.push_back({"referenz/begegnung.jpg", begegnung});
  Szene zweite = begegnung;
  zweite.begegnung = Begegnung{.angebote = {"spr_instantKnowledge", "spr_learnByDoing"}};
  zweite.saat = 8;
  aus.push_back({"referenz/kandidat_1785669523499.jpg", zweite});
  Szene ohne_kampf;
  ohne_kampf.kampf = true;
  ohne_kampf.saat = 9;
  aus.push_back({"referenz/kandidat_1785669498479.jpg", ohne_kampf});
  // The same six-field scene again under a second path; sechs has not changed since its first use.
  aus.push_back({"referenz/kandidat_1785669670734.jpg", sechs});
  Szene nur_turm;
  nur_turm.turm = referenz_szene().turm;
  nur_turm.anzeige = Anzeige{};
  nur_turm.saat = 10;
  aus.push_back({"referenz/kandidat_1785669742406.jpg", nur_turm});
  // Copied for its battle flag. The tower set next appears on both sides as long as no gegner cell
  // is filled.
  Szene duos = ohne_kampf;
  duos.turm = referenz_szene().turm;
  duos.saat = 11;
  aus.push_back({"referenz/kampf_duos_2026-07-31.png", duos});

  // Battle and display go together here: the renderer paints the display last, so the top bar lies
  // over the battle.
  Szene sieg;
  sieg.kampf = true;
  sieg.turm = referenz_szene().turm;
  sieg.anzeige = Anzeige{.tag = 9};
  sieg.saat = 6;
  aus.push_back({"screens/sieg_unranked_1.png", sieg});
  return aus;
}

}  // namespace qv::synth
