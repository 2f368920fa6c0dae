#pragma once
// The forms of the data files the program ships and its developer tools build from:
// the item list, the meta builds, the compendium and its wiki pages, the game-text
// cache, the encounters' option map and the encounter data. One judgement of each
// file for every reader and writer, the seeding of shipped data included: a file one
// of them takes as sound no other refuses, and the other way round.
//
// Reasons read on from the file's name, as quelldatei's do ("\"eintraege\": Eintrag 3
// (hermit1): \"extra\": \"stufe\" ist keine Zahl, sondern ein Text").
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json_io.hpp"
#include "foundation/quelldatei.hpp"

namespace qv::datenformen {

using json_io::Json;

// The fields of a game-text cache entry (Spieltexteintrag) and of its marks, with their kinds.
inline constexpr quelldatei::Feld SPIELTEXT_FELDER[] = {
    {"bereich", quelldatei::Art::text, true},   {"schluessel", quelldatei::Art::text, true},
    {"name_de", quelldatei::Art::text},          {"name_en", quelldatei::Art::text},
    {"texte_de", quelldatei::Art::texte_oder_text}, {"texte_en", quelldatei::Art::texte_oder_text},
    {"extra", quelldatei::Art::objekt},
};
inline constexpr quelldatei::Feld SPIELTEXT_MARKEN[] = {
    {"sprite", quelldatei::Art::text_oder_null},   {"sprite_vermutet", quelldatei::Art::text_oder_null},
    {"art", quelldatei::Art::text},                {"gruppe", quelldatei::Art::text},
    {"stufe", quelldatei::Art::zahl},              {"tipp_de", quelldatei::Art::text},
    {"tipp_en", quelldatei::Art::text},            {"nummer", quelldatei::Art::zahl},
    {"sonder", quelldatei::Art::wahrheit},         {"freischaltung_de", quelldatei::Art::text_oder_null},
    {"freischaltung_en", quelldatei::Art::text_oder_null}, {"objekt_vermutet", quelldatei::Art::text},
    {"untergruppe", quelldatei::Art::text},        {"quell_abschnitt", quelldatei::Art::text},
    {"quell_schluessel", quelldatei::Art::texte},  {"platzhalter", quelldatei::Art::texte},
    {"unuebersetzt", quelldatei::Art::wahrheit},   {"textart", quelldatei::Art::text},
    {"sternstufen", quelldatei::Art::ganzzahlen},  {"textluecken", quelldatei::Art::wahrheit},
};

// spieltexte.json as a whole: an object whose "eintraege" is a list, and its few head
// fields of their kinds; the entries themselves are not looked at (the game-text reader
// skips an unusable one).
std::optional<std::string> spieltexte_form(const Json& doc);
// The same down to every entry's fields and marks, an empty list of entries included and
// no entry twice (area and key), for a writer that must not build from a damaged cache.
std::optional<std::string> spieltexte_mangel(const Json& doc);
// codex_roh.json: an object of wiki categories, none of them empty as a whole, each a list
// of pages with the fields the compendium builder reads, no slug twice in one category.
std::optional<std::string> wikiseiten_mangel(const Json& roh);
// begegnung_optionen.json: "begegnungen" maps each encounter to {"optionen": [...]}, every
// option with a name, none twice in one encounter (its name compared in flat form).
std::optional<std::string> optionen_mangel(const Json& doc);
// codex.json: an object whose "eintraege" is a non-empty list of entries, each with an area and a slug.
std::optional<std::string> kompendium_mangel(const Json& doc);

// The first entry of a list whose slug an entry before it has ("Eintrag 186 (holy_sigil)
// doppelt, wie Eintrag 6"); nothing when no slug repeats. Two entries under one slug would
// give one item or build two entries wherever it is shown.
std::optional<std::string> slug_doppelt(const Json& liste);

// What is wrong with a shipped data file's content, by the file's name (items.json,
// builds.json, codex.json, codex_roh.json, spieltexte.json, begegnung_optionen.json,
// begegnungen.json); nothing when it is sound or its name is none of them.
std::optional<std::string> mangel(std::string_view dateiname, const Json& inhalt);

// How many entries a data file holds (the items, the compendium's entries, the wiki
// pages, the cached game texts, the encounters with options): the figure a new copy is
// judged by against an older one. Nothing for a file whose size says nothing of its
// soundness (the meta builds, the encounter data) or that has not the file's form.
std::optional<std::size_t> umfang(std::string_view dateiname, const Json& inhalt);

}  // namespace qv::datenformen
