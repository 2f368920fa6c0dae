#pragma once
// Learning the pack-label word templates from shop pictures whose packs are known:
// two reference pictures read off by hand (German) and the capture log, whose shop
// entries name the item in each field, so that the pack follows from the item list.
// A further language is added by playing in it with the capture log on and learning.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "foundation/pruefrahmen.hpp"
#include "recognition/paket_lesen.hpp"

namespace qv::paket_lesen {

// Per English pack name the label strips (colour, STREIFEN_H x STREIFEN_B).
using Proben = std::map<std::string, std::vector<cv::Mat>>;

// The packs per field of the reference pictures, read off by hand.
extern const std::vector<std::pair<std::string, std::vector<std::string>>> GOLD_DE;
inline constexpr std::size_t HOECHSTENS_JE_PAKET = 80;

// Per pack the per-pixel median of the strips' template places (mean of the two middle
// values for an even count); packs with fewer than minimum usable strips are left out.
// Each template's manifest entry records its number of samples ("proben").
Vorlagensatz lernen(const std::string& sprache, const Proben& proben, std::size_t minimum = 1);

// The label strip of every field of the shop found in the picture, with whether the
// field is frozen (an empty Mat where no strip can be cut); nothing without a shop.
// felder: the picture is known to show a shop of that many fields (a capture-log
// entry); where the search finds none, a price coin under each of exactly that many
// fields places them.
struct Streifen {
  cv::Mat bild;
  bool eis = false;
};
std::optional<std::vector<Streifen>> streifen_des_bildes(const cv::Mat& bild,
                                                         std::optional<std::size_t> felder = std::nullopt);

// A learned set merged into the stored one of its language and stored: the learned
// words replace their templates, the stored words not learned this time stay. An
// empty learning stores nothing. satz is the stored (merged) set, or the learned one
// when nothing was stored.
struct Lernergebnis {
  std::optional<Vorlagensatz> satz;
  bool gespeichert = false;
  std::string grund;  // why it was not stored
  std::vector<std::string> ersetzt, neu, behalten;  // sorted
  // From the capture log: the packs left out for fewer samples than a word needs, with their count.
  std::map<std::string, std::size_t> zu_wenige;
};
Lernergebnis behutsam_speichern(Vorlagensatz satz, const fs::path& ordner);

// The German set from the reference pictures in referenz_ordner (default: capture::referenz_ordner()).
Lernergebnis lernen_aus_referenz(const fs::path& ordner = vorlagen_ordner(),
                                 const std::optional<fs::path>& referenz_ordner = std::nullopt);
inline constexpr std::size_t MITSCHNITT_MINDESTENS = 3;
// A capture log's shop entry or the item list that can't be learned from: the message
// names the file and what is wrong.
struct Eingabefehler : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The label strips per pack of the capture log's shop entries (one folder per day below
// mitschnitt), the first hoechstens per pack in path order. Every entry, its picture and
// the item list are checked before anything is taken: the first damaged one throws
// Eingabefehler, so that a learning never rests unseen on fewer samples.
struct Mitschnittproben {
  Proben proben;
  std::size_t eintraege = 0;
};
Mitschnittproben mitschnitt_proben(const fs::path& mitschnitt, std::size_t hoechstens = HOECHSTENS_JE_PAKET);
// Those samples learned (at least MITSCHNITT_MINDESTENS per pack) and stored as the set of the language.
Lernergebnis aus_mitschnitt_speichern(const Mitschnittproben& m, const std::string& sprache,
                                      const fs::path& ordner = vorlagen_ordner());
// Both in one: a set of the given language from the capture log; throws Eingabefehler.
Lernergebnis lernen_aus_mitschnitt(const fs::path& mitschnitt, const std::string& sprache,
                                   const fs::path& ordner = vorlagen_ordner(),
                                   std::size_t hoechstens = HOECHSTENS_JE_PAKET);

// quarn-dev paket_lesen --lernen [sprache]
int lernen_kommandozeile(const std::vector<std::string>& argumente);

// The reader's self-check (templates, reference pictures, frozen picture, pictures
// without a shop, time): 0 passed, 1 without templates or with damaged ones, 2 when a
// check failed.
int selbstpruefung();
// The stored templates that can't be used (PaketLeser::schaeden) as the one cause a
// self-check names: their folder, the files and why; nothing when all were read.
std::optional<pruefrahmen::Ursache> vorlagenschaden(const PaketLeser& leser);

}  // namespace qv::paket_lesen
