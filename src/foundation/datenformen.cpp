/*
 * Judges the content of parsed data files and words the first thing wrong with it as a German
 * reason, or gives nothing when it finds none. mangel picks the judge by file name. The judges go
 * from the outside in: the kind of the top level, then the lists with their field tables through
 * quelldatei, then repeated keys through doppelt. Each level relies on the one before it having
 * passed, so the order of the checks matters. umfang stands apart: it counts entries, makes its
 * own checks of kind and needs no earlier judgement.
 */
#include "foundation/datenformen.hpp"

#include <functional>
#include <map>
#include <span>

#include <fmt/format.h>

#include "foundation/itemliste.hpp"
#include "foundation/metabuilds.hpp"
#include "foundation/textform.hpp"

namespace qv::datenformen {
namespace {

using json_io::feldtext;
using quelldatei::Art;
using quelldatei::Feld;

// The page fields the compendium builder reads, per wiki category (every category: slug and the texts).
constexpr Feld SEITE[] = {{"slug", Art::text, true},        {"name", Art::text_oder_null},
                          {"sprite", Art::text_oder_null},  {"url", Art::text_oder_null},
                          {"effekt", Art::text_oder_null},  {"beschreibung", Art::text_oder_null}};
// These tables hold what a category has beyond SEITE; wikiseiten_mangel checks a page against
// both, so a field of SEITE need not be repeated here.
constexpr Feld VERBRAUCH[] = {{"typ", Art::text_oder_null}, {"pack", Art::text_oder_null},
                              {"kosten_gold", Art::zahl_oder_null}};
constexpr Feld SUESSIGKEIT[] = {{"verstaerkt", Art::text_oder_null}, {"bonus", Art::zahl_oder_null},
                                {"kosten_gold", Art::zahl_oder_null}};
constexpr Feld BEGEGNUNG[] = {{"erster_tag", Art::zahl_oder_null}};
constexpr Feld PAKET[] = {{"anzahl_items", Art::zahl_oder_null}, {"items", Art::texte},
                          {"items_vollstaendig", Art::wahrheit}, {"paket_tag", Art::text_oder_null}};
constexpr Feld STATUS[] = {{"typ", Art::text_oder_null}};
constexpr Feld OPTION[] = {{"name", Art::text, true}, {"sprite", Art::text_oder_null}};
constexpr Feld KOMPENDIUMSEINTRAG[] = {{"slug", Art::text, true}, {"bereich", Art::text, true}};

// A category without fields of its own gives an empty span, not a fault, so a new wiki category
// passes with the common page fields alone. The spans point at the constant tables above and stay
// valid for the whole run.
std::span<const Feld> kategorie_felder(std::string_view kategorie) {
  if (kategorie == "consumable") return VERBRAUCH;
  if (kategorie == "candy") return SUESSIGKEIT;
  if (kategorie == "encounter") return BEGEGNUNG;
  if (kategorie == "pack") return PAKET;
  if (kategorie == "status") return STATUS;
  return {};
}

// The first entry of a list whose key (`schluessel` of it) an entry before it has; nothing
// when none repeats. Two entries under one key would give the compendium two entries
// under one slug.
std::optional<std::string> doppelt(const Json& liste, const std::function<std::string(const Json&)>& schluessel,
                                   std::string_view name_feld) {
  // Maps each key to the index of the entry that had it first. For slugs a, b, a the third
  // try_emplace inserts nothing and gives back index 0, so the reason reads "Eintrag 3 (a)
  // doppelt, wie Eintrag 1"; people count from 1, the list from 0.
  std::map<std::string, std::size_t> erste;
  for (std::size_t i = 0; i < liste.size(); ++i) {
    const auto [it, neu] = erste.try_emplace(schluessel(liste[i]), i);
    if (!neu) return fmt::format("Eintrag {} ({}) doppelt, wie Eintrag {}", i + 1, feldtext(liste[i], name_feld), it->second + 1);
  }
  return std::nullopt;
}

}  // namespace

// Every member is looked up with contains before it is indexed, because operator[] on a const Json
// must not meet a missing key. "statistik" and the three text fields may be absent; "eintraege"
// may not.
std::optional<std::string> spieltexte_form(const Json& db) {
  if (!db.is_object()) return std::string("oberste Ebene ist kein Objekt");
  if (!db.contains("eintraege") || !db["eintraege"].is_array()) return std::string("\"eintraege\" ist keine Liste");
  if (db.contains("statistik") && !db["statistik"].is_object()) return std::string("\"statistik\" ist kein Objekt");
  for (const char* k : {"erzeugt", "quelle", "spielpfad"})
    if (db.contains(k) && !db[k].is_string()) return fmt::format("\"{}\" ist kein Text", k);
  return std::nullopt;
}

// The form comes first because the lines below index "eintraege" without asking again. After that
// the fields of all entries are judged, then repeated keys, and last the marks, so a wrong mark is
// reported only when the entries themselves passed.
std::optional<std::string> spieltexte_mangel(const Json& db) {
  if (auto grund = spieltexte_form(db)) return grund;
  const Json& eintraege = db["eintraege"];
  auto grund = quelldatei::liste_mangel(eintraege, SPIELTEXT_FELDER);
  // Area and key together make an entry's identity: the same key in two areas is no repeat. The
  // reason still names the entry by its key alone.
  if (!grund)
    grund = doppelt(eintraege, [](const Json& e) { return feldtext(e, "bereich") + "/" + feldtext(e, "schluessel"); }, "schluessel");
  if (grund) return "\"eintraege\": " + *grund;
  // The marks sit one level deeper than the entry's own fields and have a table of their own. An
  // entry without "extra" is passed over, and the number in the reason counts from 1 as elsewhere.
  for (std::size_t i = 0; i < eintraege.size(); ++i)
    if (const auto it = eintraege[i].find("extra"); it != eintraege[i].end())
      if (auto grund = quelldatei::eintrag_mangel(*it, SPIELTEXT_MARKEN))
        return fmt::format("\"eintraege\": Eintrag {} ({}): \"extra\": {}", i + 1, feldtext(eintraege[i], "schluessel"), *grund);
  return std::nullopt;
}

// Each category's list is gone through three times: common page fields, the category's own fields,
// then slugs. Slugs are compared within one category, so the same slug may stand in two of them.
std::optional<std::string> wikiseiten_mangel(const Json& roh) {
  if (!roh.is_object()) return "ist kein Objekt, sondern " + quelldatei::art_von(roh);
  if (roh.empty()) return std::string("enthaelt keine Eintraege");
  for (const auto& [kategorie, seiten] : roh.items()) {
    if (auto grund = quelldatei::liste_mangel(seiten, SEITE, true)) return fmt::format("\"{}\": {}", kategorie, *grund);
    if (auto grund = quelldatei::liste_mangel(seiten, kategorie_felder(kategorie), true))
      return fmt::format("\"{}\": {}", kategorie, *grund);
    if (auto grund = doppelt(seiten, [](const Json& s) { return feldtext(s, "slug"); }, "slug"))
      return fmt::format("\"{}\": {}", kategorie, *grund);
  }
  return std::nullopt;
}

// Names are compared after textform::flach, so two spellings with the same flat form count as one
// option although their raw texts differ. The comparison starts afresh for every encounter.
std::optional<std::string> optionen_mangel(const Json& doc) {
  if (!doc.is_object()) return "ist kein Objekt, sondern " + quelldatei::art_von(doc);
  const Json& karte = json_io::feld(doc, "begegnungen");
  if (!karte.is_object()) return std::string("\"begegnungen\" fehlt oder ist kein Objekt");
  for (const auto& [slug, eintrag] : karte.items()) {
    if (!eintrag.is_object()) return fmt::format("\"begegnungen\"/\"{}\" ist kein Objekt", slug);
    const Json& optionen = json_io::feld(eintrag, "optionen");
    auto grund = quelldatei::liste_mangel(optionen, OPTION, true);
    // Options are matched to choices by their names in flat form.
    if (!grund) grund = doppelt(optionen, [](const Json& o) { return textform::flach(feldtext(o, "name")); }, "name");
    if (grund) return fmt::format("\"begegnungen\"/\"{}\"/\"optionen\": {}", slug, *grund);
  }
  return std::nullopt;
}

std::optional<std::string> kompendium_mangel(const Json& doc) {
  if (!doc.is_object()) return "ist kein Objekt, sondern " + quelldatei::art_von(doc);
  if (auto grund = quelldatei::liste_mangel(json_io::feld(doc, "eintraege"), KOMPENDIUMSEINTRAG))
    return "\"eintraege\": " + *grund;
  return std::nullopt;
}

std::optional<std::string> slug_doppelt(const Json& liste) {
  return doppelt(liste, [](const Json& e) { return feldtext(e, "slug"); }, "slug");
}

// The name must match exactly, without a directory in front. For the item list and the meta builds
// the fields are judged before the slugs are compared. The encounter data is judged by its top
// level alone, and an unlisted name gives nothing, so a new data file passes unjudged until it
// gets a line here.
std::optional<std::string> mangel(std::string_view name, const Json& inhalt) {
  if (name == itemliste::DATEINAME) {
    if (auto grund = itemliste::mangel(inhalt)) return grund;
    return slug_doppelt(inhalt);
  }
  if (name == metabuilds::DATEINAME) {
    if (auto grund = quelldatei::liste_mangel(inhalt, metabuilds::FELDER, true)) return grund;
    return slug_doppelt(inhalt);
  }
  if (name == "codex.json") return kompendium_mangel(inhalt);
  if (name == "codex_roh.json") return wikiseiten_mangel(inhalt);
  if (name == "spieltexte.json") return spieltexte_mangel(inhalt);
  if (name == "begegnung_optionen.json") return optionen_mangel(inhalt);
  if (name == "begegnungen.json" && !inhalt.is_object()) return "ist kein Objekt, sondern " + quelldatei::art_von(inhalt);
  return std::nullopt;
}

std::optional<std::size_t> umfang(std::string_view name, const Json& inhalt) {
  // No value and 0 mean different things to the caller: a list without entries gives 0, anything
  // that is not a list gives no value.
  const auto liste = [](const Json& w) { return w.is_array() ? std::optional(w.size()) : std::nullopt; };
  if (name == itemliste::DATEINAME) return liste(inhalt);
  if (name == "codex.json" || name == "spieltexte.json") return liste(json_io::feld(inhalt, "eintraege"));
  if (name == "begegnung_optionen.json") {
    const Json& karte = json_io::feld(inhalt, "begegnungen");
    return karte.is_object() ? std::optional(karte.size()) : std::nullopt;
  }
  if (name == "codex_roh.json") {
    if (!inhalt.is_object()) return std::nullopt;
    std::size_t seiten = 0;
    // Adds up the pages over all categories: lists of 3 and 2 pages give 5. A category that is not
    // a list adds 0 and does not void the whole count.
    for (const auto& [kategorie, liste_] : inhalt.items()) seiten += liste_.is_array() ? liste_.size() : 0;
    return seiten;
  }
  return std::nullopt;
}

}  // namespace qv::datenformen
