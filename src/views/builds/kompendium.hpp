#pragma once
// The compendium data of the builds view: the items of items.json and the
// areas of codex.json turned into finished display rows, one per entry, with
// texts in the active language (marked where a text comes from the other
// one), the three right-hand cells of the row's area, a lower-case search text
// in both languages and how often the entry occurs in the user's runs. Runs on
// the view's worker thread and makes plain values only; the shared compendium
// is read, never changed.
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/json_io.hpp"
#include "game/history_archive.hpp"
#include "views/builds/texte.hpp"

namespace qv::codex {
class Codex;
}

namespace qv::view_builds {

// All areas in one list (an internal key no compendium area has), and the
// items only the game files name.
inline constexpr std::string_view ALLE_BEREICHE = "alle";
inline constexpr std::string_view SPIELITEM = "spielitem";

struct Bereichszeile {
  std::string_view bereich;
  std::string_view titel;
  std::array<std::string_view, 4> spalten;  // empty: no title
  std::string_view fussnote;
};
// The areas in the order they are offered.
extern const std::array<Bereichszeile, 12> BEREICH_REIHE;

// One display row; the same shape for items and compendium entries.
struct Anzeigezeile {
  std::string schluessel, slug, bereich, bereich_titel, bild;
  std::string name, name_en, name_de, name_andere;
  std::optional<std::string> url;
  std::vector<std::string> texte_de, texte_en;
  Stufen stufen;
  std::string text_kurz, text_leer, fremdsprache;
  bool platzhalter = false;
  std::vector<std::string> pakete;
  std::string seltenheit, seltenheit_key;
  bool hervorgehoben = false;
  int meine = 0;
  std::string spalte2, spalte3, spalte4;
  bool spalte3_betont = false, spalte4_betont = false;
  std::string suchtext;
  // Items only.
  std::string paket;
  bool paket_unbekannt = false, nur_spieldatei = false;
  std::string faehigkeit, faehigkeit_kurz, meine_text, quellmarke;
  // Compendium entries only.
  std::vector<std::string> sprachen;
  std::string zusatz;

  // A cell's text by the row field's name ("spalte2", "bereich_titel", ...); empty when unknown.
  std::string feld(std::string_view name) const;
  // Whether the field of that name followed by "_betont" is set.
  bool betont(std::string_view name) const;
};
using Zeile = std::shared_ptr<const Anzeigezeile>;
using Zeilen = std::vector<Zeile>;

struct Bereichsangabe {
  std::string bereich, titel;
  std::size_t anzahl = 0;
};

struct Nachschlagewerk {
  std::map<std::string, Zeilen, std::less<>> eintraege;
  std::vector<Bereichsangabe> bereiche;
  std::optional<std::string> fehler;
};

std::string bereich_titel(std::string_view bereich);
std::array<std::string, 4> bereich_spalten(std::string_view bereich);
std::string bereich_fussnote(std::string_view bereich, int durchgaenge = 0);

// The item rows, complete and sorted by display name (code point order; equal names keep the list's order).
Zeilen itemzeilen_lesen(const itemliste::Itemliste& items, const std::map<std::string, int, std::less<>>& vorkommen,
                        int gesamt);
// Usage counts keyed by "area/slug" over the runs' encounter choices and slot upgrades.
std::map<std::string, int, std::less<>> nutzung_zaehlen(const codex::Codex& kompendium,
                                                        std::span<const history_archive::Archivlauf* const> runs);
// Items alone plus the reason when the compendium is missing or unreadable.
Nachschlagewerk kompendium_lesen(const std::filesystem::path& datenverz,
                                 std::span<const history_archive::Archivlauf* const> runs, const Zeilen& itemzeilen,
                                 std::optional<std::string> sprachcode = std::nullopt);

}  // namespace qv::view_builds
