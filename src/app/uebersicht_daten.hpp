#pragma once
// The start view's figures and the display helpers the main window shares with
// it: the run archive summed up (daten_sammeln, on worker threads only), every
// run's build named in the active language through one shared build identity,
// German-only texts marked while English is active, and hotkeys written the way
// the keyboard labels its keys. Nothing here touches a widget.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/json_io.hpp"

#include "evaluation/build_identity.hpp"
#include "game/history_archive.hpp"

namespace qv::uebersicht_daten {

using Json = json_io::Json;

// One run of the start view: the archived record, shared with the snapshot, and its build name.
struct Startlauf {
  std::shared_ptr<const history_archive::Archivlauf> archiv;
  std::string build;
};

// What a summary is made from: the same inputs give the same summary.
struct Herkunft {
  history_archive::Stand stand;
  std::shared_ptr<const build_identity::BuildIdentity> identitaet;
  std::string sprache;
  bool operator==(const Herkunft&) const = default;
};

// Every field is always present, so the display knows no special case.
struct Uebersichtsdaten {
  bool ok = false;
  // Made from the inputs of the summary the caller holds (`bisher`): nothing else is filled,
  // the caller keeps what it has.
  bool wie_bisher = false;
  Herkunft herkunft;  // when ok
  std::optional<std::string> fehler;  // only when ok is false
  std::vector<Startlauf> durchgaenge;  // newest first; records only
  int anzahl = 0;
  int siege = 0;  // by the stored word alone, as the build groups count
  int niederlagen = 0;
  std::string letztes_ergebnis;  // the newest run's result as shown; empty when it has none
  Json bester_tag = nullptr;
  std::string bester_tag_zusatz;
  Json trophaeen_gesamt = 0;
  Json trophaeen_bestwert = nullptr;
  std::optional<std::string> erstes_datum;
  std::optional<std::string> letztes_datum;
};

// Sums up the archive's snapshot (lesen stands in for it when given) in the active
// language. The archive failing gives ok false with the reason; nothing is thrown
// because of it. Worker threads only: it may read the item list. Given the origin of the
// summary shown, a summary of the same inputs is not made again (ten thousand runs are
// named anew on each visit otherwise): the result then only says so.
Uebersichtsdaten daten_sammeln(const std::function<history_archive::Stand()>& lesen = {},
                               const Herkunft* bisher = nullptr);

// The process-wide build identity over the data folder, made on first need; when
// that fails it is never tried again (null from then on).
std::shared_ptr<const build_identity::BuildIdentity> gemeinsame_identitaet();
// Logs why a build identity could not be made: each reason once in the process, so a
// damaged item list is one line however often a view or panel asks again.
void identitaet_fehlt(std::string_view grund);
// Forgets the shared identity, the failed attempt and the reasons logged (tests with a
// new data folder).
void identitaet_vergessen();

// A run's build name for display; "–" without identity or when naming fails.
std::string buildname(const build_identity::BuildIdentity* identitaet, const history_archive::Archivlauf& run);
// A classification for display: pack names in the active language, meta build
// names unchanged, the two fallback words from the catalog, anything else marked.
std::string archetyp_anzeigen(const build_identity::Einordnung& einordnung);
// A group's name as own builds keep it (German, the group's key) for display, as
// archetyp_anzeigen names the group's towers; a name that no rule names (a pack
// without a German name, an own build's own name) stays as it is.
std::string gruppenname_anzeigen(const build_identity::BuildIdentity& identitaet, std::string_view gruppe);

// The kinds of build name and how each reads in German and English: packs, a
// meta build, the two fallback words and the empty classification.
struct Archetypbeispiel {
  build_identity::Einordnung einordnung;
  std::string de, en;
};
std::vector<Archetypbeispiel> archetyp_beispiele();

// The text, marked as German (or English) when its language (quelle) is known
// and not the active one. A null text is the empty text.
std::string fremdtext(const Json& text, const std::optional<std::string>& quelle = std::string("de"));

// One key of a combination ("ctrl" -> "Strg"/"Ctrl", "f5" -> "F5").
std::string tastenname(std::string_view teil);
// "ctrl+shift+h" -> "Strg + Umschalt + H"; "–" when no key is named.
std::string kuerzel_text(const Json& kombination);

}  // namespace qv::uebersicht_daten
