#pragma once
// One data read of the builds view, on its worker thread: the meta builds with
// their archive balance, the own builds with their live balance, the bot
// towers by game day, the item rows and the whole compendium, every text in
// the language active during the read. Each read has a rating engine of its own
// that nobody changes once the read is done, so overlapping reads and the data on
// screen share nothing mutable; a re-read of the own builds alone makes its engine
// from the items and meta builds of the read it renews. Creates no widget.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "evaluation/bot_builds.hpp"
#include "evaluation/eigene_builds.hpp"
#include "game/history_archive.hpp"
#include "views/builds/eintrag.hpp"
#include "views/builds/kompendium.hpp"

namespace qv::scoring {
class BuildAdvisor;
}
namespace qv::build_identity {
class BuildIdentity;
}

namespace qv::view_builds {

// A data file the read needs is not there.
class DateiFehlt : public std::runtime_error {
 public:
  explicit DateiFehlt(std::string name) : std::runtime_error(name + " fehlt"), name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// A data file is not valid JSON: which one, and the parser's message.
class DateiBeschaedigt : public std::runtime_error {
 public:
  DateiBeschaedigt(const std::string& name, const std::string& meldung) : std::runtime_error(name + ": " + meldung) {}
};

struct Ansichtsdaten {
  std::optional<std::string> fehler;
  std::vector<BuildEintrag> builds;  // the meta builds, by name
  std::vector<bot_builds::SpieltagReferenz> bots;  // one summary per game day
  std::vector<BuildEintrag> eigene;  // the own builds, newest first
  std::optional<std::string> eigene_fehler;
  bool eigene_datei_da = false;
  Zeilen items;
  Nachschlagewerk kompendium;
  std::string sprache;
  std::vector<std::string> pakete;
  std::vector<std::string> seltenheiten;
  int durchgaenge = 0;
  // What the read was made with, kept for re-reading the own builds alone: the
  // engine (its items and meta builds stay), the build identity and the archive
  // snapshot the balances count over.
  std::shared_ptr<const scoring::BuildAdvisor> berater;
  std::shared_ptr<const build_identity::BuildIdentity> identitaet;
  history_archive::Stand stand;
};

// The whole read against a data folder; throws DateiFehlt, DateiBeschaedigt or any other failure.
Ansichtsdaten daten_lesen(const std::filesystem::path& datenverz);
// `alt` with only its own builds read again (their file and their balances over the
// same runs); everything else is taken over unread. Throws like daten_lesen.
Ansichtsdaten eigene_nachlesen(const Ansichtsdaten& alt, const std::filesystem::path& datenverz);
// The runs newest first, as every reader orders them.
using history_archive::neueste_zuerst;
// The bot days; stored ones first, else extracted from the game and stored. Never throws.
std::vector<bot_builds::SpieltagReferenz> bots_lesen();
// The own builds, newest first, each with its balance over the runs of the same read.
std::vector<BuildEintrag> eigene_lesen(const std::filesystem::path& datenverz, const scoring::BuildAdvisor& berater,
                                       const build_identity::BuildIdentity& ident, eigene_builds::Laeufe runs);
// The failure of a read as the text the view shows.
std::string fehlertext(std::exception_ptr fehler);

}  // namespace qv::view_builds
