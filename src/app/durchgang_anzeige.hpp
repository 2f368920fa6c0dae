#pragma once
// The two overlays of the main window's content area that show one archived
// run: the run detail panel (DurchgangFlyout, at the right edge) and the
// round-end review card (Rueckblick, centred near the top). Both read only the
// record handed to them; the card also gets the archive's snapshot for its ranking.
// Texts are filled in the active language at each showing; the fixed captions
// follow a language switch. UI thread only.
#include <functional>
#include <optional>
#include <string>

#include "foundation/bausteine.hpp"
#include "game/history_archive.hpp"

namespace qv::build_identity {
class BuildIdentity;
}

namespace qv::app {

// Where a card or panel has no value to show (an em dash).
inline constexpr std::string_view OHNE_WERT = "\u2014";
inline constexpr int BEGEGNUNGEN_HOECHSTENS = 30;
inline constexpr int PLATZVERBESSERUNGEN_HOECHSTENS = 12;

// The run's build name as the overview shows it, or nothing.
std::optional<std::string> buildname_anzeigen(const build_identity::BuildIdentity* identitaet,
                                              const history_archive::Archivlauf& run);
// A tower entry's figures that are present and not 0 ("850 Schaden  ·  1,2 s"), or
// OHNE_WERT; a figure that is not 0 never reads as 0.
std::string turmfiguren(const history_archive::Turmplatz& eintrag);
// A tower entry's item name in the active language (the stored one in German), its control
// characters visible (helfer::sichtbar).
std::string turmname(const build_identity::BuildIdentity* identitaet, const history_archive::Turmplatz& eintrag);
// The highest trophies of all runs (missing as 0); null without runs.
std::optional<double> bestwert(const history_archive::Archivstand& alle);
// "Platz 3 von 5 …" by day reached; empty when the run's day is not among them.
std::string einordnung_text(const history_archive::Archivstand& alle, const history_archive::Archivlauf& run);

class DurchgangFlyout {
 public:
  DurchgangFlyout(const std::string& eltern, std::function<void()> schliessen);
  void zeigen(const history_archive::Archivlauf& run, const build_identity::BuildIdentity* identitaet);
  // The fixed captions in the active language (the content follows at the next showing).
  void texte_erneuern();

  const std::string& pfad() const { return pfad_; }
  // The run shown last (its record null before the first showing).
  const history_archive::Archivlauf& run() const { return run_; }
  const std::string& titel() const { return titel_; }
  const app_theme::Textknopf& knopf_zu() const { return *knopf_zu_; }
  const std::string& rolle() const { return rolle_->inhalt(); }

 private:
  void block(const std::string& titel, const std::vector<std::pair<std::string, std::string>>& paare);
  std::string pfad_, titel_;
  history_archive::Archivlauf run_;
  std::optional<app_theme::Textknopf> knopf_zu_;
  std::optional<app_theme::Rollbereich> rolle_;
};

class Rueckblick {
 public:
  Rueckblick(const std::string& eltern, std::function<void()> einzelheiten, std::function<void()> schliessen);
  // alle: the snapshot the card ranks the run in; null when the archive could not be read.
  void fuellen(const history_archive::Archivlauf& run, const history_archive::Archivstand* alle,
               const std::optional<std::string>& buildname, std::optional<double> bestwert);
  // The fixed captions in the active language (the content follows at the next filling).
  void texte_erneuern();

  const std::string& pfad() const { return pfad_; }
  // The run on the card: its details open this run, whatever round end came after.
  const history_archive::Archivlauf& run() const { return run_; }
  const std::string& kopftitel() const { return kopftitel_; }
  const std::string& gross() const { return gross_; }
  const std::string& unter() const { return unter_; }
  const std::string& werte() const { return werte_; }
  const std::string& einordnung() const { return einordnung_; }
  app_theme::Hauptknopf& knopf_mehr() { return *knopf_mehr_; }
  app_theme::Zweitknopf& knopf_zu() { return *knopf_zu_; }

 private:
  std::string pfad_, kopftitel_, gross_, unter_, werte_, einordnung_;
  history_archive::Archivlauf run_;
  std::optional<app_theme::Textknopf> kreuz_;
  std::optional<app_theme::Hauptknopf> knopf_mehr_;
  std::optional<app_theme::Zweitknopf> knopf_zu_;
};

}  // namespace qv::app
