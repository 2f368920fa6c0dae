// Bot towers: the game's build_codes.json decoded and stored, and the stored
// bot_builds.json read back for the day table. The first byte picks the file. The
// game's file is never written; a decode that fails leaves the stored towers as they were.
#include <iostream>

#include "evaluation/bot_builds.hpp"
#include "foundation/json_io.hpp"
#include "gemeinsam.hpp"

namespace {
namespace fs = std::filesystem;
constexpr std::string_view GESPEICHERT = R"({"ok": true, "meldung": "vorher", "tage": [
 {"tag": 3, "tuerme": [{"name": "Bot", "wertung": 10, "rang": 2, "tag": 3, "max_lp": 40,
  "turm": [{"platz": 1, "slug": "chopper", "objekt": "obj_chopper"}], "lager": []}]}]})";
}

const qv::fuzz::Datenordner qv::fuzz::DATENORDNER = qv::fuzz::Datenordner::gesaet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t n) {
  using namespace qv;
  if (n == 0) return 0;
  const auto ordner = fuzz::wurzel() / "spiel";
  std::cout.setstate(std::ios::badbit);
  fuzz::leeren(ordner);
  // Only the store and its temporaries go: emptying the whole data folder took the item
  // list with it, so every input copied it anew and parsed it once more for the cached
  // index, which held the target at a few dozen inputs a second.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(bot_builds::ziel().parent_path(), ec))
    if (e.path().filename().string().find(bot_builds::DATEINAME) != std::string::npos) fs::remove_all(e.path(), ec);
  fuzz::ablegen(bot_builds::ziel(), GESPEICHERT);
  const auto bytes = fuzz::als_text(daten + 1, n - 1);
  if (daten[0] % 2 == 0) {
    const auto quelle = ordner / bot_builds::QUELLNAME;
    fuzz::ablegen(quelle, bytes);
    try {
      const auto gelesen = bot_builds::einlesen(quelle);
      if (json_io::wahr(json_io::feld(gelesen, "ok"))) {
        (void)bot_builds::speichern(gelesen);
        (void)bot_builds::referenzen(bot_builds::laden());
        bot_builds::auswertung(gelesen);
      }
    } catch (const std::runtime_error&) {
      if (fuzz::lesen(bot_builds::ziel()) != GESPEICHERT) __builtin_trap();
    }
    if (!fuzz::erhalten(quelle, bytes)) __builtin_trap();
  } else {
    fuzz::ablegen(bot_builds::ziel(), bytes);
    const auto daten_ = bot_builds::laden();
    (void)bot_builds::referenzen(daten_);
    bot_builds::auswertung(daten_);
    if (!fuzz::erhalten(bot_builds::ziel(), bytes)) __builtin_trap();
  }
  return 0;
}
