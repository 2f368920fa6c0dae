#pragma once
// The builds view's developer self-check (quarn-dev view_builds): checks of
// the texts and the compendium data without the view, then the real view in a
// window of its own with substitutes of the main window, driven through a
// chain of steps that wait for the view's worker with bounded polls. Prints
// one German verdict line per check, photographs the window into shots/app
// and returns 0 when every check passed, 1 otherwise. It works on a temporary
// copy of the user's stores and settings (abschirmung): the user's files are
// never moved or written.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/itemliste.hpp"
#include "foundation/pruefrahmen.hpp"
#include "views/builds/daten.hpp"

namespace qv::view_builds {

int selbstpruefung();

namespace pruefung {

// The console protocol: the frame with the builds view's lines and a heading
// line before each group of checks.
class Protokoll : public pruefrahmen::Pruefung {
 public:
  Protokoll() : Pruefung(pruefrahmen::BUILDS_ANSICHT) {}
  void kopf(const std::string& text);
};

// Every text below `wurzel` that hides part of itself, as "'text' braucht n px, hat m; "
// each, empty when all show whole: clipped ones and table cells shortened with "…",
// which fit their place yet keep the rest from the reader. The verdicts "nichts
// abgeschnitten" read it.
std::string verdeckt(const std::string& wurzel);

// `ohne_archiv`: why the archive's runs can't be had (its failed check named it).
void daten_pruefen(Protokoll& p, const std::optional<std::string>& ohne_archiv);
// Needs the root window (measures fonts).
void kachelnamen_pruefen(Protokoll& p);

// Whether a tile's name label shows `name` as the tile fits it: whole (with the tile's
// breaks: hand breaks, and breaks where an identifier's parts meet), or its start cut with
// "…" where the tile's lines can't hold it even at the smallest size.
bool kachel_zeigt(const std::string& gezeigt, const std::string& name);

// The names the window scenario's items and meta builds carry in the user's data folder
// (items.json, builds.json): what the view must show for them, whatever names the list
// gives. Empty for an entry or a file that is not there; the view's first read names why.
class Namen {
 public:
  explicit Namen(const std::filesystem::path& daten);
  // An item's display name in a language ("de" or "en").
  std::string item(const std::string& slug, std::string_view sprache) const;
  std::string build(const std::string& slug) const;

 private:
  std::optional<itemliste::Itemliste> items_;
  Json builds_;
};

}  // namespace pruefung
}  // namespace qv::view_builds
