#include "synth/ladenszenen.hpp"

#include <stdexcept>

#include "foundation/json_io.hpp"

namespace qv::synth {

namespace fs = std::filesystem;

std::vector<std::string> item_sprites(const fs::path& daten_ordner) {
  const auto liste = json_io::lesen(daten_ordner / "items.json");
  if (!liste || !liste->is_array()) throw std::runtime_error("items.json nicht lesbar in " + daten_ordner.string());
  std::vector<std::string> aus;
  for (const auto& eintrag : *liste) {
    if (!eintrag.is_object() || !eintrag.contains("sprite") || !eintrag["sprite"].is_string()) continue;
    const std::string name = eintrag["sprite"];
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
  s.shop.assign(laden.size() > 5 ? 2 : 1, {});
  for (std::size_t i = 0; i < laden.size(); ++i) {
    Feld f;
    f.sprite = laden[i];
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
  s.shop = {{feld("spr_chopper", 3, "Neutral"), feld("spr_elvenShield", 5, "Elven"), feld("spr_chopper", 3, "Neutral")},
            {feld("spr_icyAxe", 6, "Frost"), feld("spr_silverLance", 8, "Moon"), feld("spr_twilightsEdge", 7, "Dark")}};
  s.turm = {"", "spr_icyAxe", "spr_iceSpear", "spr_spyglass", "spr_spyglass", "spr_silverLance"};
  s.rand_deko = true;
  return s;
}

}  // namespace qv::synth
