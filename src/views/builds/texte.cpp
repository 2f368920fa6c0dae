/*
 * Turns item, build and balance records into the display strings of the builds view. Most
 * functions pick a catalog key from the state of the record and hand it to `t` with already
 * formatted figures; descriptions, pack names and hyphenated names come from constant tables
 * instead. Smaller helpers feed larger ones: blank input is dropped early, `verbunden` joins what
 * is left, and an empty string or list tells the caller to omit that part. Missing values that
 * still need a place on screen become `LEERWERT`.
 */
#include "views/builds/texte.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "evaluation/build_identity.hpp"
#include "evaluation/eigene_builds.hpp"
#include "evaluation/scoring.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/helfer.hpp"
#include "foundation/sprache.hpp"

namespace qv::view_builds {
namespace {

using app_theme::zahl;
using sprache::t;

bool deutsch() { return sprache::aktuelle_sprache() == "de"; }

std::string getrimmt(std::string_view text) { return std::string(helfer::getrimmt(text)); }

}  // namespace

// The separator is added only once something has been written, so empty parts leave no stray
// separators: "a", "", "b" with ", " gives "a, b". Callers may therefore pass optional parts
// unchecked.
std::string verbunden(const std::vector<std::string>& teile, std::string_view trenner) {
  std::string aus;
  for (const auto& teil : teile) {
    if (teil.empty()) continue;
    if (!aus.empty()) aus += trenner;
    aus += teil;
  }
  return aus;
}

std::string seltenheit_wort(std::string_view rarity) {
  const std::string roh = getrimmt(rarity);
  if (roh.empty()) return std::string(app_theme::LEERWERT);
  const std::string schluessel = itemliste::rarity_schluessel(roh);
  for (const auto& [wort, katalog] : SELTENHEIT_SCHLUESSEL)
    if (wort == schluessel) return t(katalog);
  // A rarity without a table entry is shown trimmed but in its own spelling, not as the normalised
  // key.
  return roh;
}

// The lookup is exact and case-sensitive after trimming; without a match the English text stays.
std::string beschreibung_text(std::string_view roh) {
  const std::string text = getrimmt(roh);
  if (text.empty() || !deutsch()) return text;
  for (const auto& [en, de] : BESCHREIBUNG_DE)
    if (en == text) return std::string(de);
  return text;
}

std::string andere_sprache() { return deutsch() ? "EN" : "DE"; }

std::string faehigkeitstext(const itemliste::ItemDatensatz& item) { return itemliste::ability_englisch(item).value_or(""); }

std::string faehigkeitstext_de(const itemliste::ItemDatensatz& item) { return getrimmt(item.ability_de.value_or("")); }

// Blank and "All" both give an empty list, so a caller that must tell them apart has to check
// `item.pack` itself, as `paket_anzeige` does before it calls this.
std::vector<std::string> paket_namen(const itemliste::ItemDatensatz& item) {
  const std::string roh = getrimmt(item.pack);
  if (roh.empty() || roh == "All") return {};
  std::vector<std::string> namen;
  for (const auto& teil : build_identity::split_packs(roh)) {
    std::string name = teil;
    if (deutsch())
      for (const auto& [en, de] : build_identity::PACK_DE)
        if (en == teil) name = std::string(de);
    // Duplicates are checked on the translated name, so two packs with the same German name appear
    // once. Sorting also comes after translation, which makes the order follow the names shown; it
    // compares bytes, not by language rules.
    if (std::find(namen.begin(), namen.end(), name) == namen.end()) namen.push_back(std::move(name));
  }
  std::sort(namen.begin(), namen.end());
  return namen;
}

bool nur_spieldatei(const itemliste::ItemDatensatz& item) { return getrimmt(item.pack).empty(); }

std::string paket_anzeige(const itemliste::ItemDatensatz& item) {
  if (paket_unbekannt(item)) return std::string(app_theme::LEERWERT);
  if (getrimmt(item.pack) == "All") return t("builds.alle_pakete");
  const auto namen = paket_namen(item);
  // Blank and "All" are already handled above, so this is reached only when splitting the pack
  // text yields no names.
  if (namen.empty()) return t("builds.neutral");
  return verbunden(namen, " + ");
}

Stufen stufen(std::span<const std::string> texte) {
  Stufen paare;
  int stufe = 0;
  for (const auto& text : texte) {
    // Counted before the blank check, so a level keeps its position in the input: "", "x" gives
    // the single pair (2, "x").
    ++stufe;
    std::string s = getrimmt(text);
    if (!s.empty()) paare.emplace_back(stufe, std::move(s));
  }
  return paare;
}

// Uses only the first pair. A text that starts at level 1 stands alone; one that starts later
// names its level, so the reader sees that lower levels lack it.
std::string stufen_text(const Stufen& paare) {
  if (paare.empty()) return "";
  const auto& [stufe, text] = paare.front();
  if (stufe == 1) return text;
  return t("builds.ab_stufe", {{"stufe", stufe}, {"text", text}});
}

std::string stufen_block(const Stufen& paare) {
  // A single level goes through `stufen_text` and gets no star line; from two levels on, each has
  // its own line.
  if (paare.size() <= 1) return stufen_text(paare);
  std::string aus;
  for (const auto& [stufe, text] : paare) {
    if (!aus.empty()) aus += "\n";
    aus += fmt::format("{}\u2605  {}", stufe, text);
  }
  return aus;
}

std::string gekuerzt(std::string_view text, std::size_t zeichen) { return helfer::einzeilig_gekuerzt(text, zeichen); }

std::string kachelname(const std::string& name) {
  // A word of the table breaks wherever it stands: a list may give it words before or
  // after it ("Multifunktionswerkzeug der ewigen Dämmerung").
  std::string aus;
  std::size_t start = 0;
  while (true) {
    const auto ende = name.find(' ', start);
    // At the last word `ende` is `npos`, and `substr` then takes the rest. Double spaces yield an
    // empty word and are kept as they are. Only whole words match, so one with punctuation
    // attached stays unbroken.
    const std::string_view wort = std::string_view(name).substr(start, ende == std::string::npos ? ende : ende - start);
    const auto* hand = std::find_if(NAME_UMBRUCH.begin(), NAME_UMBRUCH.end(), [&](const auto& e) { return e.first == wort; });
    aus += hand == NAME_UMBRUCH.end() ? wort : hand->second;
    if (ende == std::string::npos) return aus;
    aus += ' ';
    start = ende + 1;
  }
}

std::string automatik_text() { return t("builds.automatik"); }
std::string automatik_zusatz() { return t("builds.automatik_zusatz"); }
std::string automatik_voll() { return automatik_text() + " " + automatik_zusatz(); }

std::string itemluecke_text(const scoring::Itemluecke& luecke) {
  // A build with a total of 0 also counts as lacking all its items.
  const bool alle = luecke.fehlen.size() >= luecke.gesamt;
  return t(alle ? "builds.aktiv_fehlen_alle" : "builds.aktiv_fehlen",
           {{"name", luecke.name}, {"fehlen", app_theme::zahl(static_cast<long long>(luecke.fehlen.size()))},
            {"gesamt", app_theme::zahl(static_cast<long long>(luecke.gesamt))}});
}

std::string bot_schluessel(const Json& tag) {
  return std::string(BOT_PRAEFIX) + (tag.is_string() ? tag.get<std::string>() : json_io::py_text(tag));
}

bool ist_bot(std::string_view schluessel) { return !schluessel.empty() && schluessel.starts_with(BOT_PRAEFIX); }

std::string bot_zweitzeile(const bot_builds::SpieltagReferenz& spieltag) {
  return t("bots.zeile_zusatz", {{"tuerme", zahl(spieltag.tuerme)}, {"voll", zahl(spieltag.vollstaendig)}});
}

std::vector<std::string> bot_marken(const bot_builds::SpieltagReferenz& spieltag) {
  std::vector<std::string> marken;
  for (const auto& paar : spieltag.pakete) {
    // The limit counts accepted marks, so an empty name uses no slot: "", A, B, C, D gives A, B,
    // C. The order is that of `pakete`.
    if (marken.size() == PACK_MARKEN) break;
    const std::string& name = paar.first;
    if (name.empty()) continue;
    marken.push_back(deutsch() ? scoring::pack_label(name) : name);
  }
  return marken;
}

std::string bot_beschreibung(const bot_builds::SpieltagReferenz& spieltag) {
  std::vector<std::string> saetze{t("bots.beschreibung")};
  // The sentence names the same packs as the card's marks, so at most `PACK_MARKEN`; the bots
  // further down are listed in full.
  const auto pakete = bot_marken(spieltag);
  if (!pakete.empty()) saetze.push_back(t("bots.pakete_satz", {{"pakete", verbunden(pakete, ", ")}}));
  const auto& namen = spieltag.bots;
  if (!namen.empty())
    saetze.push_back(t("bots.gegner_satz", {{"anzahl", zahl(namen.size())}, {"namen", verbunden(namen, ", ")}}));
  return verbunden(saetze, " ");
}

Saetze bilanz_saetze(const MetaBilanz& bilanz) {
  Saetze s;
  // Set before the cases split so that the never-played return below carries it too. Without any
  // runs, the whole struct is replaced, footnote included.
  s.fuss = t("builds.bilanz_fussnote", {{"anzahl", zahl(bilanz.durchgaenge_gesamt)}});
  if (bilanz.durchgaenge_gesamt <= 0) {
    return {t("builds.bilanz_ohne_archiv"), t("builds.bilanz_ohne_archiv_neben"), t("builds.bilanz_ohne_archiv_fuss")};
  }
  if (bilanz.anzahl <= 0) {
    s.haupt = t("builds.bilanz_nie_gespielt");
    const auto& naechste = bilanz.naechste;
    // A nearest run counts only if it shares at least one item; its hits are then rated against
    // the build's item count.
    if (naechste && naechste->treffer > 0) {
      s.neben = t("builds.bilanz_naechste",
                  {{"datum", naechste->datum ? app_theme::datum(*naechste->datum, false, true)
                                             : std::string(app_theme::LEERWERT)},
                   {"ergebnis", app_theme::ergebnis_wort(naechste->ergebnis)},
                   {"wert", app_theme::vertrauenswert(naechste->treffer, bilanz.item_anzahl).text}});
    } else {
      s.neben = t("builds.bilanz_kein_treffer");
    }
    return s;
  }
  const auto wert = app_theme::vertrauenswert(bilanz.siege, bilanz.anzahl);
  // With too few runs the plain count is shown in place of a rate, and the second sentence says
  // why.
  if (wert.zu_wenig) {
    s.haupt = bilanz.anzahl == 1 ? t("builds.bilanz_gespielt_eins")
                                 : t("builds.bilanz_gespielt_viele", {{"anzahl", zahl(bilanz.anzahl)}});
    s.neben = t("builds.bilanz_zu_wenig");
  } else {
    s.haupt = t("builds.bilanz_gewonnen", {{"wert", wert.text}});
    s.neben = t("builds.bilanz_aus", {{"anzahl", zahl(bilanz.anzahl)}});
  }
  return s;
}

std::string bilanz_zeile(const eigene_builds::EigenBilanz& bilanz) {
  if (bilanz.gewertet <= 0) return t("eigen.bilanz_nichts");
  const auto wert = app_theme::vertrauenswert(bilanz.siege, bilanz.gewertet);
  std::string text;
  if (wert.zu_wenig) {
    // A single rated run is worded as a win or a loss, since "1 of 1" would read oddly.
    if (bilanz.gewertet == 1)
      text = bilanz.siege >= 1 ? t("eigen.bilanz_ein_sieg") : t("eigen.bilanz_eine_niederlage");
    else
      text = t("eigen.bilanz_gezaehlt", {{"siege", zahl(bilanz.siege)}, {"gesamt", zahl(bilanz.gewertet)}});
  } else {
    text = t("eigen.bilanz_gewonnen", {{"wert", wert.text}});
  }
  // Day 0 stands for no best win. Otherwise the finished text is wrapped as a parameter, so the
  // catalog decides where the day goes.
  if (bilanz.tag_bestes_sieg != 0)
    text = t("eigen.bilanz_tag", {{"text", text}, {"tag", zahl(bilanz.tag_bestes_sieg)}});
  return text;
}

namespace {
std::string anzahl_text(const std::optional<int>& n) { return n ? zahl(*n) : std::string(app_theme::LEERWERT); }
}  // namespace

std::string woraus_text(const BuildEintrag& build) {
  // A stored figure no count can be is shown as none, never cut to one.
  if (!build.quelle_anzahl || !build.quelle_siege)
    return t("eigen.aus_durchgaengen", {{"anzahl", anzahl_text(build.quelle_anzahl)}, {"siege", anzahl_text(build.quelle_siege)}});
  const int anzahl = *build.quelle_anzahl;
  const int siege = *build.quelle_siege;
  // The empty result makes `entstanden_text` drop the origin and its dates.
  if (anzahl <= 0) return "";
  if (anzahl == 1) return siege >= 1 ? t("eigen.aus_einem_sieg") : t("eigen.aus_einem");
  // The order of these checks matters: 4 wins of 4 stop here, 3 of 5 take the next line, and 0 of
  // 5 fall through to the last.
  if (siege >= anzahl) return t("eigen.aus_siegen", {{"anzahl", zahl(anzahl)}});
  if (siege > 0) return t("eigen.aus_durchgaengen", {{"anzahl", zahl(anzahl)}, {"siege", zahl(siege)}});
  return t("eigen.aus_ohne_sieg", {{"anzahl", zahl(anzahl)}});
}

std::string wachstum_text(const BuildEintrag& build) {
  std::vector<std::string> teile;
  if (build.automatisch) teile.push_back(t("eigen.waechst_mit"));
  // An empty optional compares unequal to 0, so an unknown count still gets its part, shown as
  // `LEERWERT`; only a known 0 leaves it out.
  if (build.quelle_gegner != 0)
    teile.push_back(t("eigen.davon_gegner", {{"anzahl", anzahl_text(build.quelle_gegner)}}));
  return verbunden(teile, " \u00B7 ");
}

std::string entstanden_text(const BuildEintrag& build) {
  std::string woraus = woraus_text(build);
  if (!woraus.empty() && build.quelle_datum_von && build.quelle_datum_bis) {
    const std::string von = app_theme::datum(*build.quelle_datum_von, false, true);
    const std::string bis = app_theme::datum(*build.quelle_datum_bis, false, true);
    // Compares the formatted dates, so two moments that display alike collapse into one date
    // instead of a range.
    woraus += " (" + (von == bis ? von : t("eigen.zeitraum", {{"von", von}, {"bis", bis}})) + ")";
  }
  const std::string erstellt = build.erstellt ? app_theme::datum(*build.erstellt) : "";
  // The combined sentence needs both halves; with one missing the other stands alone, and with
  // neither the result is empty.
  if (woraus.empty()) return erstellt;
  if (erstellt.empty()) return woraus;
  return t("eigen.entstanden", {{"woraus", woraus}, {"datum", erstellt}});
}

std::string kern_text(const BuildEintrag& build) {
  if (!build.kern_belegt) return t("eigen.kern_unbelegt");
  // A stored threshold of 0 means none was set, so the default applies.
  const double schwelle = build.kern_schwelle == 0 ? eigene_builds::KERN_SCHWELLE : build.kern_schwelle;
  // Rounding guards against binary fractions: 0.29 * 100 comes out just under 29 and would become
  // 28 if cut.
  return t("eigen.kern_regel", {{"anteil", zahl(std::nearbyint(schwelle * 100))},
                                {"kern", zahl(build.kern.size())},
                                {"gesamt", zahl(build.items.size())},
                                {"sp", app_theme::SCHMALES_LEERZEICHEN}});
}

}  // namespace qv::view_builds
