#pragma once
// What the game itself writes about each shop offer on the screen, beside what the
// item list says: the pack from the label above the field and the rarity from the
// colour of the price digits. The item list lacks both for some items and for every
// item a game update adds (which the item matcher cannot name either), and under
// ice the matcher only guesses while label and price stay readable.
//
// These facts only complement the item list; the rating engine's merge keeps every
// value the list has. Nothing here ever stops the recognition cycle: a failure
// gives empty facts and leaves its text in fehler().
//
// A Bildfakten is built and used by the recognition worker alone (zum_fund keeps
// the last error).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "foundation/json_io.hpp"
#include "recognition/beobachtung.hpp"
#include "recognition/capture.hpp"
#include "recognition/fund_ansicht.hpp"
#include "recognition/paket_lesen.hpp"
#include "recognition/seltenheit_lesen.hpp"

namespace qv::bildfakten {

// What the image tells about one shop field. An empty value always means "not
// read", never "has none".
struct Feldfakt {
  std::optional<std::string> pack;  // English pack name, "A and B" for two labels side by side
  double pack_guete = 0.0;          // the label's quality, 3 decimals
  std::optional<std::string> pack_sprache;
  std::string pack_grund;  // why no pack was read; empty when one was
  std::optional<std::string> rarity;
  std::optional<seltenheit_lesen::Rgb> rarity_rgb;
  std::string rarity_grund;  // why no rarity was read; empty when one was

  bool leer() const { return !pack && !rarity; }
  // The observation for the rating engine; nothing for a field without any fact.
  std::optional<Beobachtung> als_beobachtung() const;
};
// The fact of a field that was not read.
Feldfakt leer_fakt();

inline constexpr const char* GRUND_LISTE = "nicht gelesen - items.json fuehrt das Paket";

class Bildfakten {
 public:
  // Loads the pack-label reader with the default template folder and every language
  // found; when that fails the facade still reads rarities.
  Bildfakten();
  explicit Bildfakten(std::shared_ptr<const paket_lesen::PaketLeser> leser);

  const paket_lesen::PaketLeser* leser() const { return leser_.get(); }
  const std::string& fehler() const { return fehler_; }
  bool paket_verfuegbar() const { return leser_ && !leser_->saetze().empty(); }
  std::vector<std::string> sprachen() const;
  // paket_verfuegbar, templates per language, packs without any template, the
  // assigned rarities and the unassigned table rows.
  json_io::Json bericht() const;

  // One fact per field of the found shop. paket_fuer (parallel to the fields; a
  // shorter list counts false for the rest) limits the label reading to the fields
  // that need it; nothing means every field. Rarities are read for every field.
  std::vector<Feldfakt> zum_fund(const capture::Bildrahmen& r, const std::optional<capture::FundAnsicht>& fund,
                                 const std::optional<std::vector<bool>>& paket_fuer = std::nullopt);
  Beobachtungen beobachtungen(const capture::Bildrahmen& r, const std::optional<capture::FundAnsicht>& fund,
                              const std::optional<std::vector<bool>>& paket_fuer = std::nullopt);

 private:
  std::vector<paket_lesen::Befund> labels(const cv::Mat& bild, const capture::FundAnsicht& fund, int ch,
                                          const std::optional<std::vector<bool>>& paket_fuer) const;

  std::shared_ptr<const paket_lesen::PaketLeser> leser_;
  std::string fehler_;
};

}  // namespace qv::bildfakten
