#pragma once
// A build of the builds view's list, as the data read makes it and the list,
// the card and its sentences read it: a meta build with its balance over the
// archive, or an own build with its origin and its live balance. The stored
// record of an own build stays with the own-builds store, which renames,
// deletes and exports it by the entry's dateislug.
#include <optional>
#include <string>
#include <vector>

#include "evaluation/eigene_builds.hpp"
#include "foundation/formatierung.hpp"

namespace qv::view_builds {

// The run whose tower held most of a meta build's items; of equals the newest.
struct NaechsterLauf {
  int treffer = 0;  // how many of the build's items
  std::optional<app_theme::Datumzeit> datum{};
  std::string ergebnis{};  // as shown (sign, word, colour read it)
};

// A meta build's balance over the archived runs.
struct MetaBilanz {
  int anzahl = 0;  // runs whose best meta match is this build, at the coverage threshold
  int siege = 0;   // of those, the wins
  int durchgaenge_gesamt = 0;
  int item_anzahl = 0;  // the build's distinct items
  std::optional<NaechsterLauf> naechste{};  // none while the archive is empty
};

struct BuildEintrag {
  // Own builds: the rating engine's slug, under which the list and builds.aktives know the
  // build; it differs from dateislug where the stored slug collided with another build's.
  std::string slug{};
  std::string name{};
  std::string beschreibung{};  // trimmed; own builds have none
  std::string tier{};          // as text; empty when none
  std::vector<std::string> items{}, kern{}, flex{};
  std::vector<std::string> packs_anzeige{};  // the pack emphasis in the language of the read
  std::string herkunft{};                    // "meta", or eigene_builds::HERKUNFT
  MetaBilanz bilanz{};                       // meta builds only

  // Own builds only; the origin of the build (its source runs, counts and dates) as stored.
  std::string dateislug{};
  bool kern_belegt = false;
  double kern_schwelle = 0;  // 0 where none is stored
  // The template's source counts; nothing where the file holds no count (shown as no figure).
  std::optional<int> quelle_anzahl = 0, quelle_siege = 0, quelle_gegner = 0;
  std::optional<app_theme::Datumzeit> quelle_datum_von{}, quelle_datum_bis{}, erstellt{};
  bool automatisch = false;  // made by the automatic upkeep
  std::string notiz{};       // the user's note, empty when none
  eigene_builds::EigenBilanz eigene_bilanz{};

  bool eigen() const { return herkunft == eigene_builds::HERKUNFT; }
};

}  // namespace qv::view_builds
