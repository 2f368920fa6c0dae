#pragma once
// Rendered shops whose labels and price colours are known: the label words of every
// pack in German and English as the game writes them, and a shop of up to nine
// fields with the ground truth turned into the readers' view of a found shop.
#include <filesystem>
#include <string>
#include <vector>

#include "recognition/fund_ansicht.hpp"
#include "recognition/paket_lesen.hpp"
#include "synth/renderer.hpp"

namespace qv::test {

// The 14 packs (English names as in items.json).
const std::vector<std::string>& alle_pakete();
// The word on a pack's label in a language ("de" or "en"): the game's type name.
std::string etikett_wort(const std::string& paket, const std::string& sprache);

struct Etikettenfeld {
  std::string paket{};                // English; empty: no label
  std::string seltenheit = "common";  // colour of the price digits
  bool eis = false;
  std::string zweites_paket{};  // a second label word beside the first
  bool muenze = true;
};

struct Etikettenshop {
  synth::Frame frame;
  capture::FundAnsicht fund;  // from the ground truth
  int ch = 0;                 // played height
};

// Up to nine fields (five above four), labels in the given language.
Etikettenshop etikettenshop(const std::vector<Etikettenfeld>& felder, const std::string& sprache, int breite = 3440,
                            int hoehe = 1440);

// A capture log below `ordner` as the capture log writes it: shop entries of seven fields
// each, every pack in turn so that each is seen `runden` times, the fields naming the items
// "p_<pack>"; the first two rounds in the day folder 2026-07-01, the rest in 2026-07-02,
// drawn at 3440 x 1440 and 1920 x 1080 in turn.
void mitschnitt_schreiben(const std::filesystem::path& ordner, const std::string& sprache, int runden);

// A language's label templates as a player learns them from the screen: every pack
// three times, from shops without ice at 3440 x 1440, 2560 x 1440 and 1920 x 1080.
paket_lesen::Vorlagensatz gelernte_etiketten(const std::string& sprache);
// A template set whose words are drawn wider or narrower by the given factor than the
// screen's: shipped templates of another drawing than the game's.
paket_lesen::Vorlagensatz anders_gezeichnet(const paket_lesen::Vorlagensatz& satz, double breite);

}  // namespace qv::test
