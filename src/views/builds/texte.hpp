#pragma once
// The builds view's layout constants and its plain text functions: rarity
// words, pack names, star-level texts, one-line shortening, the German
// descriptions of the shipped meta builds, the card sentences of meta builds,
// own builds and the bot towers of a game day. Nothing here keeps state or
// touches a widget: every function reads the active language at its call, so
// the worker that reads the view's data and the UI thread use the same ones.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "evaluation/bot_builds.hpp"
#include "evaluation/scoring.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/json_io.hpp"
#include "views/builds/eintrag.hpp"

namespace qv::view_builds {

using Json = json_io::Json;

// Layout (px) and times (ms).
inline constexpr int LISTENBREITE = 240;
// Pack marks on a card: the most frequent packs, as many as a card's header row holds.
inline constexpr std::size_t PACK_MARKEN = 3;
inline constexpr int NAMENSFELD_BREITE = 280;  // the rename field where the card has the room
inline constexpr int EINTRAG_HOEHE = 42;
inline constexpr int EINTRAG_HOEHE_AUTO = 56;
inline constexpr int PLAETTCHEN_BREITE = 104;
inline constexpr int PLAETTCHEN_UMBRUCH = 100;
inline constexpr int PLAETTCHEN_BILD = 48;
inline constexpr int PLAETTCHEN_NAME_ZEILEN = 2;
// The least size a tile's name shrinks to before a word of it is split.
inline constexpr int KACHEL_SCHRIFT_MIN = 9;
inline constexpr int PLAETTCHEN_LUECKE = 8;
inline constexpr int LEXIKON_BILD = 40;
inline constexpr int LEXIKON_ZEILE = 56;
// Rows the compendium list keeps in a low window before the footnote has its lines.
inline constexpr int LEXIKON_MIN_ZEILEN = 5;
inline constexpr int LEXIKON_SUCHE_MS = 180;
inline constexpr int LEXIKON_TEXT_ZEICHEN = 78;
inline constexpr int LEISTE_PLATZ = 24;
inline constexpr int LEISTE_DAUMEN = 36;  // least length of a list bar's thumb
inline constexpr int RAD_SCHRITT = 48;
inline constexpr int HINWEIS_VERZOEGERUNG_MS = 420;
inline constexpr int UMBRUCH_MS = 90;
inline constexpr int UMBRUCH_VERSUCHE = 20;
inline constexpr int SPALTE2_ZEICHEN = 20;

// Raw rarity (lower case) to its catalog key.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 7> SELTENHEIT_SCHLUESSEL{{
    {"common", "builds.seltenheit.common"},
    {"rare", "builds.seltenheit.rare"},
    {"epic", "builds.seltenheit.epic"},
    {"legendary", "builds.seltenheit.legendary"},
    {"forged", "builds.seltenheit.forged"},
    {"cursed", "builds.seltenheit.cursed"},
    {"special", "builds.seltenheit.special"},
}};
inline constexpr std::array<std::string_view, 7> SELTENHEIT_REIHE{"common", "rare",   "epic",   "legendary",
                                                                   "forged", "cursed", "special"};
inline constexpr std::array<std::string_view, 4> SELTENHEIT_HERVORGEHOBEN{"legendary", "forged", "cursed", "special"};

// German texts of the shipped meta builds' descriptions, keyed by the exact
// English text: a changed English text no longer matches and shows as it is.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 7> BESCHREIBUNG_DE{{
    {"Stack Moon items around the Silver Lance and let every night strike twice.",
     "Mond-Gegenstände rund um die Silberlanze stapeln und jede Nacht doppelt zuschlagen lassen."},
    {"Blow everything up: Goblin bombs with steady fuses.",
     "Alles in die Luft jagen: Goblin-Bomben mit verlässlicher Lunte."},
    {"Heavy axes that cut through shields before the enemy can react.",
     "Schwere Äxte, die Schilde durchschlagen, bevor der Gegner reagieren kann."},
    {"Dragon power fed by bones: slow start, brutal finish.",
     "Drachenkraft, genährt von Knochen: langsamer Start, brutales Ende."},
    {"Spears and arrows from afar, never letting the enemy close in.",
     "Speere und Pfeile aus der Ferne, ohne den Gegner je herankommen zu lassen."},
    {"Hammers and maces that grow stronger with every hit.",
     "Hämmer und Streitkolben, die mit jedem Treffer stärker werden."},
    {"Dark spikes that drain the enemy's soul over time.",
     "Dunkle Stacheln, die dem Gegner nach und nach die Seele aussaugen."},
}};

// Hand-placed hyphenation of German names too long for a tile.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 2> NAME_UMBRUCH{{
    {"Multifunktionswerkzeug", "Multifunktions-\nwerkzeug"},
    {"Streitkolbenabhandlung", "Streitkolben-\nabhandlung"},
}};

// Internal list keys that no build slug can equal (never stored).
inline constexpr std::string_view AUTOMATIK = "\x01automatik";
inline constexpr std::string_view EIGEN_LEER = "\x01eigen-leer";
inline constexpr std::string_view BOT_PRAEFIX = "\x01bot:";

// The non-empty parts joined by the separator.
std::string verbunden(const std::vector<std::string>& teile, std::string_view trenner);
// An item's rarity as the active language names it; LEERWERT for none.
std::string seltenheit_wort(std::string_view rarity);
std::string beschreibung_text(std::string_view roh);
std::string andere_sprache();
// An item's ability in English (the item list's rule) and in German, trimmed; empty for none.
std::string faehigkeitstext(const itemliste::ItemDatensatz& item);
std::string faehigkeitstext_de(const itemliste::ItemDatensatz& item);
std::vector<std::string> paket_namen(const itemliste::ItemDatensatz& item);
// Items the game files alone name have no pack: it is unknown, which is not "Neutral".
bool nur_spieldatei(const itemliste::ItemDatensatz& item);
inline bool paket_unbekannt(const itemliste::ItemDatensatz& item) { return nur_spieldatei(item); }
std::string paket_anzeige(const itemliste::ItemDatensatz& item);

// The star levels (from 1) whose text is not blank, with the trimmed text.
using Stufen = std::vector<std::pair<int, std::string>>;
Stufen stufen(std::span<const std::string> texte);
std::string stufen_text(const Stufen& paare);
std::string stufen_block(const Stufen& paare);
// The text on one line, at most zeichen characters ("…" at a cut).
std::string gekuerzt(std::string_view text, std::size_t zeichen = LEXIKON_TEXT_ZEICHEN);
// The tile's form of a name: each word of NAME_UMBRUCH in it hand-hyphenated.
std::string kachelname(const std::string& name);

std::string automatik_text();
std::string automatik_zusatz();
std::string automatik_voll();

// What it means for the overlay that the item list lacks items of the active build
// (none of them there, or some); the Videzar view says it as well.
std::string itemluecke_text(const scoring::Itemluecke& luecke);

std::string bot_schluessel(const Json& tag);
bool ist_bot(std::string_view schluessel);
std::string bot_zweitzeile(const bot_builds::SpieltagReferenz& spieltag);
std::string bot_beschreibung(const bot_builds::SpieltagReferenz& spieltag);
std::vector<std::string> bot_marken(const bot_builds::SpieltagReferenz& spieltag);

struct Saetze {
  std::string haupt, neben, fuss;
};
Saetze bilanz_saetze(const MetaBilanz& bilanz);
std::string bilanz_zeile(const eigene_builds::EigenBilanz& bilanz);
std::string woraus_text(const BuildEintrag& build);
std::string wachstum_text(const BuildEintrag& build);
std::string entstanden_text(const BuildEintrag& build);
std::string kern_text(const BuildEintrag& build);

}  // namespace qv::view_builds
