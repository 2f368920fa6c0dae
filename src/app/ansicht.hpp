#pragma once
// The view protocol of the main window: every view of the content area is an
// Ansicht, built on its first show from a factory of the view table, and kept
// until exit. A view gets the main window's services as one struct whose
// members may be empty (an empty member means "not there"), so a self-check
// can host a view in a small window of its own with substitutes.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/app_config.hpp"
#include "foundation/json_io.hpp"
#include "game/history_archive.hpp"

namespace qv::sprite_cache {
class SpriteCache;
}
namespace qv::game_control {
class Spielsteuerung;
}

namespace qv::app {

class VidezarSteuerung;

// What the main window offers its views. UI thread only, like the views.
struct Dienste {
  app_config::Konfiguration* config = nullptr;  // the process-wide settings
  std::string version;
  std::string root;    // the Tk root window
  std::string inhalt;  // the content area, parent of every view
  std::shared_ptr<sprite_cache::SpriteCache> sprites;
  game_control::Spielsteuerung* spiel = nullptr;  // the game control
  VidezarSteuerung* videzar_steuerung = nullptr;  // the overlay control
  // Footer message; tone info, gut, warn or fehler.
  std::function<void(const std::string& text, const std::string& art)> melde;
  std::function<void(const std::string& name)> zeige_ansicht;
  // Opens the run detail panel (the statistics view calls it zeige_durchgang).
  std::function<void(const history_archive::Archivlauf& run)> durchgang_zeigen;
  std::function<void(const std::string& code)> sprache_gewechselt;
  std::function<void()> beenden;
  std::function<void()> fusszeile_auffrischen;
};

class Ansicht {
 public:
  virtual ~Ansicht() = default;
  // The view's frame inside the parent it was built in; packed to show it.
  virtual const std::string& rahmen() const = 0;
  // It has become the shown view (after it was packed).
  virtual void aktivieren() {}
  // It stops being the shown view (before it is hidden), and once at shutdown.
  virtual void deaktivieren() {}
  // Its data should be read again.
  virtual void aktualisieren() {}
  // The language changed: texts again in the active language (UI thread).
  virtual void texte_erneuern() {}
  // The own builds were stored anew (saved, renamed, deleted, kept up): a view
  // that lists them reads them again, and only them (UI thread).
  virtual void eigene_builds_geaendert() {}
  // What it shows is complete: no read of its data and no relayout of its own still to
  // come. A check looks at it only then; a busy machine only makes that later.
  virtual bool bereit() const { return true; }
};

// Builds a view as a frame inside the parent without showing it; may throw.
using Fabrik = std::function<std::unique_ptr<Ansicht>(const std::string& eltern, const Dienste& dienste)>;

struct Ansichtszeile {
  std::string_view schluessel;
  std::string_view beschriftung;  // catalog key of the sidebar label
  bool rand;                      // shown with the window margin around it
};

// The five views in sidebar order.
inline constexpr std::array<Ansichtszeile, 5> ANSICHTEN{{
    {"uebersicht", "anwendung.nav.uebersicht", false},
    {"statistik", "anwendung.nav.statistik", false},
    {"builds", "anwendung.nav.builds", false},
    {"videzar", "anwendung.nav.videzar", true},
    {"einstellungen", "anwendung.nav.einstellungen", false},
}};

const Ansichtszeile* ansichtszeile(std::string_view schluessel);
// A key's sidebar label in the active language; the key itself when the table lacks it.
std::string beschriftung(std::string_view schluessel);

// The process-wide factory table. The views live above the main window, so
// whoever knows them (the program's entry) enters their factories before the
// main window is built; a key without a factory shows a placeholder.
void fabrik_eintragen(std::string_view schluessel, Fabrik fabrik);
std::map<std::string, Fabrik> eingetragene_fabriken();

// The placeholder of a view whose component is not part of the program yet.
std::unique_ptr<Ansicht> platzhalter(const std::string& eltern, std::string_view schluessel);
// The error panel standing in for a view that could not be built; its texts
// are set once.
std::unique_ptr<Ansicht> fehleransicht(const std::string& eltern, std::string_view schluessel,
                                       const std::string& fehler);

}  // namespace qv::app
