// The main window's run detail panel and review card: where they sit in the
// content area, when they open and close, and the build identity they share.
#include <iostream>

#include "app/anwendung.hpp"
#include "app/durchgang_anzeige.hpp"
#include "app/uebersicht_daten.hpp"
#include "evaluation/build_identity.hpp"
#include "foundation/app_theme.hpp"
#include "game/history_archive.hpp"

namespace qv::app {
namespace {

using app_theme::farbe;
using json_io::Json;
using tk::rufen;

bool leer(const history_archive::Archivlauf& run) {
  return run.satz.is_null() || (run.satz.is_object() && run.satz.empty());
}

bool platziert(const std::string& traeger) {
  return !traeger.empty() && tk::versuchen({"winfo", "manager", traeger}).value_or("") == "place";
}

std::string traeger_bauen(const std::string& inhalt, const std::string& grund) {
  const std::string p = app_theme::neuer_pfad(inhalt);
  rufen({"frame", p, "-background", farbe(grund), "-borderwidth", 0, "-highlightthickness", 0});
  return p;
}

// Made on first use; while making it fails it stays null and the next use tries again
// (the log names a reason once).
void identitaet_machen(std::shared_ptr<build_identity::BuildIdentity>& identitaet) {
  if (identitaet) return;
  try {
    identitaet = std::make_shared<build_identity::BuildIdentity>();
  } catch (const std::exception& e) {
    uebersicht_daten::identitaet_fehlt(e.what());
  }
}

}  // namespace

void Anwendung::durchgang_einrichten() {
  // Escape anywhere in the window: the card first, else the panel.
  tk::widget_binden(root, "<Escape>", [this] {
    if (rueckblick_offen())
      rueckblick_schliessen();
    else
      flyout_schliessen();
  });
}

void Anwendung::durchgang_zeigen(const history_archive::Archivlauf& run) {
  if (leer(run)) return;
  rueckblick_schliessen();
  if (!durchgang_flyout_) {
    flyout_traeger_ = traeger_bauen(inhalt_, "holz_karte");
    durchgang_flyout_ = std::make_unique<DurchgangFlyout>(flyout_traeger_, [this] { flyout_schliessen(); });
    rufen({"pack", durchgang_flyout_->pfad(), "-fill", "both", "-expand", 1});
  }
  identitaet_machen(identitaet_);
  durchgang_flyout_->zeigen(run, identitaet_.get());
  rufen({"place", flyout_traeger_, "-in", inhalt_, "-relx", 1, "-x", 0, "-y", 0, "-anchor", "ne", "-relheight", 1,
         "-width", app_theme::mass("flyout_breite")});
  rufen({"raise", flyout_traeger_});
}

bool Anwendung::flyout_offen() const { return platziert(flyout_traeger_); }

void Anwendung::flyout_schliessen() {
  if (platziert(flyout_traeger_)) rufen({"place", "forget", flyout_traeger_});
}

void Anwendung::rueckblick_zeigen(const history_archive::Archivlauf& run) {
  flyout_schliessen();
  if (!rueckblick_) {
    rueckblick_traeger_ = traeger_bauen(inhalt_, "holz_tief");
    rueckblick_ = std::make_unique<Rueckblick>(
        rueckblick_traeger_, [this] { rueckblick_detail(); }, [this] { rueckblick_schliessen(); });
    rufen({"pack", rueckblick_->pfad(), "-fill", "both", "-expand", 1});
  }
  rueckblick_fuellen(run);
  rufen({"raise", rueckblick_traeger_});
  if (rueckblick_job_) tk::abbrechen(*rueckblick_job_);
  rueckblick_job_ = tk::nach(RUECKBLICK_STANDZEIT_MS, [this, lebt = std::weak_ptr<int>(lebendig_)] {
    if (lebt.expired()) return;
    rueckblick_job_.reset();
    rueckblick_schliessen();
  });
}

void Anwendung::rueckblick_fuellen(const history_archive::Archivlauf& run) {
  history_archive::Stand alle;
  std::optional<double> best;
  try {
    alle = history_archive::archivstand();
    best = bestwert(*alle);
  } catch (const std::exception& e) {
    std::cerr << "Rückblick ohne Archiv: " << e.what() << std::endl;
    alle.reset();
  }
  identitaet_machen(identitaet_);
  std::optional<std::string> name;
  try {
    name = buildname_anzeigen(identitaet_.get(), run);
  } catch (...) {
  }
  rueckblick_->fuellen(run, alle.get(), name, best);
  rufen({"update", "idletasks"});
  const int hoehe = tk::rufen_als<int>({"winfo", "reqheight", rueckblick_->pfad()});
  rufen({"place", rueckblick_traeger_, "-in", inhalt_, "-relx", 0.5, "-rely", 0.1, "-anchor", "n", "-width",
         app_theme::mass("rueckblick_breite"), "-height", hoehe});
}

void Anwendung::durchgang_neu_texten() {
  // Built once, so their fixed captions follow the language here; what is shown is filled again.
  if (durchgang_flyout_) {
    durchgang_flyout_->texte_erneuern();
    if (flyout_offen()) durchgang_flyout_->zeigen(durchgang_flyout_->run(), identitaet_.get());
  }
  if (rueckblick_) {
    rueckblick_->texte_erneuern();
    if (rueckblick_offen()) rueckblick_fuellen(rueckblick_->run());
  }
}

void Anwendung::rueckblick_schliessen() {
  if (rueckblick_job_) {
    tk::abbrechen(*rueckblick_job_);
    rueckblick_job_.reset();
  }
  if (platziert(rueckblick_traeger_)) rufen({"place", "forget", rueckblick_traeger_});
}

bool Anwendung::rueckblick_offen() const { return platziert(rueckblick_traeger_); }

void Anwendung::rueckblick_detail() {
  // The card's own run: a later round end may have come meanwhile, and a card
  // that waited for the window may be older than the last round end.
  const history_archive::Archivlauf run = rueckblick_ ? rueckblick_->run() : history_archive::Archivlauf();
  rueckblick_schliessen();
  durchgang_zeigen(run);
}

bool Anwendung::offenen_rueckblick_zeigen() {
  if (!offener_rueckblick_) return false;
  const history_archive::Archivlauf run = std::move(*offener_rueckblick_);
  offener_rueckblick_.reset();
  rueckblick_zeigen(run);
  return true;
}

}  // namespace qv::app
