// The compendium's files: codex.json through the reader and the developer report,
// codex_roh.json and items.json through the builder. The first byte picks the file, the rest is its content. No
// damaged input may leave a file emptier: a failed build writes nothing, and a build
// keeps every item of items.json.
#include <iostream>

#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "game/codex.hpp"
#include "game/codex_bauen.hpp"
#include "game/codex_werkzeug.hpp"
#include "game/game_texts.hpp"
#include "gemeinsam.hpp"

namespace {

// Small but sound inputs beside the fuzzed one, so that the builder gets past them.
constexpr std::string_view SPIELTEXTE = R"({"eintraege": [
 {"bereich": "gegenstand", "schluessel": "chopper", "name_de": "Hackbeil", "name_en": "Chopper",
  "texte_de": ["Bei Treffer: Erhalte 3 Angriffstempo."], "texte_en": ["On hit: Gain 3 attack speed."],
  "extra": {"slug": "chopper", "quell_abschnitt": "item"}},
 {"bereich": "perk", "schluessel": "perk3", "name_de": "Zaeh", "name_en": "Tough", "texte_de": ["+5 Leben"],
  "texte_en": ["+5 life"], "extra": {"nummer": 3}}]})";
constexpr std::string_view ROH = R"({"present": [{"slug": "small_present", "name": "Small Present",
 "sprite": "spr_smallPresent", "effekt": "Open it."}]})";
constexpr std::string_view ITEMS = R"([{"slug": "chopper", "name": "Chopper", "pack": "Neutral", "ability": "x"},
 {"slug": "whetstone", "name": "Whetstone", "pack": "Neutral"}])";
constexpr std::string_view KOMPENDIUM_VORHER = "{\"eintraege\": [], \"vorher\": true}";

std::size_t laenge(const qv::json_io::Json& liste) { return liste.is_array() ? liste.size() : 0; }

}  // namespace

const qv::fuzz::Datenordner qv::fuzz::DATENORDNER = qv::fuzz::Datenordner::leer;  // emptied for every input

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t n) {
  using namespace qv;
  namespace fs = std::filesystem;
  if (n == 0) return 0;
  (void)fuzz::wurzel();
  std::cout.setstate(std::ios::badbit);
  const fs::path verz = pfade::daten_dir();
  fuzz::leeren(verz);
  fuzz::ablegen(verz / game_texts::KONSERVE, SPIELTEXTE);
  fuzz::ablegen(verz / codex_bauen::ROHDATEI, ROH);
  fuzz::ablegen(verz / codex_bauen::ITEMDATEI, ITEMS);
  fuzz::ablegen(verz / codex_bauen::KOMPENDIUM, KOMPENDIUM_VORHER);
  const auto bytes = fuzz::als_text(daten + 1, n - 1);
  codex_bauen::Bauoptionen leise{.still = true, .erzeugt = "2026-07-01T12:00:00", .nur_konserve = true};
  switch (daten[0] % 3) {
    case 0: {
      fuzz::ablegen(verz / codex_bauen::KOMPENDIUM, bytes);
      const codex::Codex cx(verz, false);
      (void)cx.bereiche();
      (void)cx.alle(std::nullopt, "en");
      (void)cx.finde("chopper");
      (void)cx.suche("hack");
      // The developer report adds up the compendium's stored statistics; without them it
      // would only build the compendium in memory again, at half the target's pace.
      if (const auto doc = json_io::parsen(bytes); doc && json_io::feld(*doc, "statistik").is_object())
        (void)codex_werkzeug::bericht(verz);
      if (!fuzz::erhalten(verz / codex_bauen::KOMPENDIUM, bytes)) __builtin_trap();
      break;
    }
    case 1:
      fuzz::ablegen(verz / codex_bauen::ROHDATEI, bytes);
      try {
        (void)codex_bauen::speichern(verz, leise);
      } catch (const codex_bauen::Baufehler&) {
        if (fuzz::lesen(verz / codex_bauen::KOMPENDIUM) != KOMPENDIUM_VORHER) __builtin_trap();
      }
      if (!fuzz::erhalten(verz / codex_bauen::ROHDATEI, bytes)) __builtin_trap();
      break;
    default: {
      fuzz::ablegen(verz / codex_bauen::ITEMDATEI, bytes);
      const auto vorher = json_io::parsen(bytes);
      try {
        (void)codex_bauen::speichern(verz, leise);
        (void)codex_bauen::items_ergaenzen(verz, true);
        // Written back: every item still there.
        const auto nachher = json_io::lesen(verz / codex_bauen::ITEMDATEI);
        if (!vorher || !nachher || laenge(*nachher) < laenge(*vorher)) __builtin_trap();
      } catch (const codex_bauen::Baufehler&) {
        if (!fuzz::erhalten(verz / codex_bauen::ITEMDATEI, bytes)) __builtin_trap();
      }
    }
  }
  return 0;
}
