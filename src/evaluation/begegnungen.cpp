/*
 * Builds the table of the game's encounters, looks offers up in it and rates them by past runs.
 * aus_spiel joins the game's locale files with an optional seed file into one Json object, bauen
 * stores it, and laden fetches it again for the lookups. These go from a sprite to its character
 * and option; bewerten adds the tally that bilanz counts over runs. A lookup before the first
 * build works on empty tables. an_erkennung_anbinden hands the lookups to the encounter reader,
 * and selbstpruefung rebuilds the stored table before checking it.
 */
#include "evaluation/begegnungen.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iostream>
#include <regex>

#include <fmt/format.h>

#include "foundation/helfer.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/speicher.hpp"
#include "game/history_archive.hpp"
#include "game/spielversion.hpp"
#include "recognition/begegnung_lesen.hpp"

namespace qv::begegnungen {
namespace {

// The only assignment measured on the game's own screen; the others come from names or places.
const std::map<std::string, std::map<long long, std::string>> GEMESSEN = {
    {"sage", {{1, "spr_holyFavor"}, {2, "spr_sacredGift"}}}};

// The three lists exist from the start, so the builder can append to them and a count of missing
// data comes out as 0.
Json leere_daten() {
  Json d = Json::object();
  d["begegnungen"] = Json::array();
  d["perks"] = Json::array();
  d["sprachen"] = Json::array();
  return d;
}

// Hands out a reference into obj or to one shared empty list, so obj must outlive the result. A
// missing field or a wrong type simply gives a loop without rounds.
const Json& liste_in(const Json& obj, const char* feld) {
  static const Json leer = Json::array();
  if (!obj.is_object()) return leer;
  const auto it = obj.find(feld);
  return it != obj.end() && it->is_array() ? *it : leer;
}

// An empty string counts as missing, which lets the callers move on to their next fallback instead
// of showing a blank.
std::optional<std::string> text_in(const Json& obj, const std::string& feld) {
  if (!obj.is_object()) return std::nullopt;
  const auto it = obj.find(feld);
  if (it == obj.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
  return it->get<std::string>();
}

// A text of one of a record's language objects (language code -> text).
std::optional<std::string> sprachtext(const Json& satz, const char* feld, const std::string& sprache) {
  if (!satz.is_object()) return std::nullopt;
  const auto it = satz.find(feld);
  return it == satz.end() ? std::nullopt : text_in(*it, sprache);
}

// Options without a sprite are left out, since nothing seen on the screen could lead to them. When
// two options carry the same sprite, the later one in file order replaces the earlier.
std::map<std::string, Angebot> je_sprite_aus(const Json& daten) {
  std::map<std::string, Angebot> karte;
  for (const Json& npc : liste_in(daten, "begegnungen")) {
    const auto wer = text_in(npc, "wer");
    if (!wer) continue;
    for (const Json& option : liste_in(npc, "optionen"))
      if (const auto sprite = text_in(option, "sprite")) karte[*sprite] = Angebot{*wer, option};
  }
  return karte;
}

// The first record with this id decides: its name in the wanted language, then in English, then
// the id itself. An id without a record also comes back unchanged, so only an empty id gives an
// empty name.
std::string wer_name_aus(const Json& daten, const std::string& wer, const std::string& sprache) {
  if (wer.empty()) return "";
  for (const Json& npc : liste_in(daten, "begegnungen")) {
    if (text_in(npc, "wer") != wer) continue;
    if (auto n = sprachtext(npc, "namen", sprache)) return *n;
    if (auto n = sprachtext(npc, "namen", "en")) return *n;
    return wer;
  }
  return wer;
}

std::string optionsname(const Json& option, const std::string& sprache) {
  if (auto n = sprachtext(option, "namen", sprache)) return *n;
  if (auto n = sprachtext(option, "namen", "en")) return *n;
  const auto it = option.is_object() ? option.find("nummer") : option.end();
  // Last resort when neither language has a name: number 3 gives "Option 3". A missing or null
  // number is written as pywerte::none() instead.
  return "Option " + (it == option.end() || it->is_null() ? pywerte::none() : it->dump());
}

std::string bilanztext(int siege, int durchgaenge) { return fmt::format("{} von {}", siege, durchgaenge); }

// ---- Builder ----

// Lower case with everything but a-z and 0-9 removed: the seed file's "shady_dealer"
// meets the game's "shadydealer".
std::string vergleich(const std::string& s) {
  // Bytes outside a-z and 0-9 are dropped, not replaced, so "Holy Favor" and "holyFavor" both
  // become "holyfavor". Texts with no such character at all share the empty key.
  std::string aus;
  for (const char k : helfer::klein_ascii(s))
    if ((k >= 'a' && k <= 'z') || (k >= '0' && k <= '9')) aus.push_back(k);
  return aus;
}

using Sprachtexte = std::map<std::string, std::string>;     // code -> text, in code order
using Felder = std::map<std::string, Sprachtexte>;          // name, text, tip, unlock
using Nummern = std::map<long long, Felder>;                // option or perk number

// The seed file's sprites for one character, reachable by place and by the vergleich form of the
// name. Places are doubles because the file may hold any JSON number; the builder converts its
// option numbers to match.
struct Saatoptionen {
  std::map<double, std::string> nach_platz;
  std::map<std::string, std::string> nach_name;
};

// Either wert is set and fehler is empty, or wert is missing and fehler says why.
struct Gelesen {
  std::optional<Json> wert;
  std::string fehler;
};

// The name serves only the error texts; the file is found through pfad alone.
Gelesen json_datei(const fs::path& pfad, const std::string& name) {
  const auto bytes = speicher::lesen(pfad);
  if (!bytes) return {std::nullopt, fmt::format("{} nicht lesbar", name)};
  std::string_view text = *bytes;
  // A leading UTF-8 byte order mark is cut off before parsing. The text is only a view, so bytes
  // has to stay alive until the parse is done.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  try {
    return {json_io::parse_begrenzt(text), ""};
  } catch (const Json::exception& e) {
    return {std::nullopt, fmt::format("{}: {}", name, e.what())};
  }
}

Json sprachobjekt(const Sprachtexte& t) {
  Json o = Json::object();
  for (const auto& [code, text] : t) o[code] = text;
  return o;
}

// A field nobody filled becomes an empty object, so each record has the same shape and the name
// fallbacks find nothing rather than a wrong type.
Json sprachobjekt(const Felder& f, const char* feld) {
  const auto it = f.find(feld);
  return it == f.end() ? Json::object() : sprachobjekt(it->second);
}

}  // namespace

fs::path datei() { return pfade::res_daten_dir() / DATEINAME; }

// A file that gives no value, or whose root is not an object, counts as empty tables; callers need
// no error path of their own.
Json laden() {
  auto d = json_io::lesen(datei());
  if (!d || !d->is_object()) return leere_daten();
  return std::move(*d);
}

std::map<std::string, Angebot> je_sprite() { return je_sprite_aus(laden()); }

std::string wer_name(const std::string& wer, const std::string& sprache) { return wer_name_aus(laden(), wer, sprache); }

// Sprites unknown to the table have no say: one known and two unknown ones still name the known
// one's character. An empty list, or one with unknown sprites only, names nobody.
std::optional<std::string> wer_zu(const std::vector<std::string>& sprites) {
  const auto karte = je_sprite();
  std::set<std::string> wer;
  for (const auto& s : sprites)
    if (const auto it = karte.find(s); it != karte.end()) wer.insert(it->second.wer);
  // One box shows one character's offers: disagreement is a misreading, and naming
  // nobody is better than naming the wrong one.
  if (wer.size() != 1) return std::nullopt;
  return *wer.begin();
}

// Counts runs, not choices, so siege can never exceed durchgaenge. Without a list from the caller,
// Laufwahl decides which runs are counted.
std::map<std::string, Wahlbilanz> bilanz(std::optional<Laeufe> durchgaenge) {
  const history_archive::Laufwahl wahl(durchgaenge);
  std::map<std::string, Wahlbilanz> b;
  for (const auto* lauf : wahl.runs()) {
    // A choice taken twice in one run counts once.
    const std::set<std::string> gewaehlt(lauf->begegnungen.begin(), lauf->begegnungen.end());
    for (const auto& s : gewaehlt) {
      auto& w = b[s];
      ++w.durchgaenge;
      if (lauf->sieg_streng()) ++w.siege;
    }
  }
  // Text and reliability depend on the final totals, so they are set only after the last run was
  // counted. From GENUG runs on a tally counts as reliable.
  for (auto& [s, w] : b) {
    w.text = bilanztext(w.siege, w.durchgaenge);
    w.belastbar = w.durchgaenge >= GENUG;
  }
  return b;
}

// nlohmann::json finds this overload by itself, which is what lets an_erkennung_anbinden turn a
// whole vector of rows into a Json array. The keys are what the receiver of that array reads, so
// renaming one changes its input.
void to_json(Json& j, const AngebotsZeile& z) {
  j = Json::object();
  j["sprite"] = z.sprite;
  j["bekannt"] = z.bekannt;
  j["wer"] = helfer::als_json(z.wer);
  j["wer_name"] = z.wer_name;
  j["zuordnung"] = z.zuordnung;
  j["name"] = z.name;
  j["text"] = helfer::als_json(z.text);
  j["tipp"] = helfer::als_json(z.tipp);
  j["durchgaenge"] = z.durchgaenge;
  j["siege"] = z.siege;
  j["bilanz"] = z.bilanz;
  j["belastbar"] = z.belastbar;
}

// Gives one row for each entry of sprites, repeated ones included.
std::vector<AngebotsZeile> bewerten(const std::vector<std::string>& sprites, const std::string& sprache,
                                    std::optional<Laeufe> durchgaenge) {
  // Loaded once and used for both the sprite map and the character names, so all rows rest on the
  // same state of the table.
  const Json daten = laden();
  const auto karte = je_sprite_aus(daten);
  const auto tally = bilanz(durchgaenge);
  std::vector<AngebotsZeile> zeilen;
  for (const auto& s : sprites) {
    AngebotsZeile z;
    z.sprite = s;
    z.name = s;
    // An offer the data doesn't know is listed too: the player still has to choose it or not.
    if (const auto it = karte.find(s); it != karte.end()) {
      const Json& option = it->second.option;
      z.bekannt = true;
      z.wer = it->second.wer;
      z.wer_name = wer_name_aus(daten, it->second.wer, sprache);
      z.zuordnung = text_in(option, "zuordnung").value_or("keine");
      z.name = optionsname(option, sprache);
      // Text and tip exist only in the wanted language; unlike the name, they have no English
      // fallback.
      z.text = sprachtext(option, "texte", sprache);
      z.tipp = sprachtext(option, "tipps", sprache);
    }
    // The tally is looked up for unknown sprites too: the archive may hold choices that the table
    // lacks. A sprite never chosen keeps the row's default values.
    if (const auto it = tally.find(s); it != tally.end()) {
      z.durchgaenge = it->second.durchgaenge;
      z.siege = it->second.siege;
      z.bilanz = it->second.text;
      z.belastbar = it->second.belastbar;
    }
    zeilen.push_back(std::move(z));
  }
  // The number of wins decides, not the rate: "2 von 10" stands before "1 von 1". With equal wins
  // the larger number of runs comes first, and full ties keep the order of sprites.
  std::stable_sort(zeilen.begin(), zeilen.end(), [](const AngebotsZeile& a, const AngebotsZeile& b) {
    return a.siege != b.siege ? a.siege > b.siege : a.durchgaenge > b.durchgaenge;
  });
  return zeilen;
}

std::string bericht(const std::string& sprache) {
  const Json daten = laden();
  std::string aus = "Begegnungen\n" + std::string(60, '=') + "\n";
  aus += fmt::format("{} Nichtspieler, {} Vorteile, {} Sprachen\n", liste_in(daten, "begegnungen").size(),
                     liste_in(daten, "perks").size(), liste_in(daten, "sprachen").size());
  const auto tally = bilanz();
  if (tally.empty()) return aus + "\nNoch keine Wahl im Archiv.\n";
  const auto karte = je_sprite_aus(daten);
  // A map cannot be reordered, hence the copy. Since the sort is stable, ties stay in the map's
  // order by sprite name.
  std::vector<std::pair<std::string, Wahlbilanz>> reihe(tally.begin(), tally.end());
  std::stable_sort(reihe.begin(), reihe.end(), [](const auto& a, const auto& b) {
    return a.second.siege != b.second.siege ? a.second.siege > b.second.siege
                                            : a.second.durchgaenge > b.second.durchgaenge;
  });
  aus += "\nDeine bisherigen Wahlen (Siege von Durchgaengen):\n";
  for (const auto& [sprite, w] : reihe) {
    // A choice the table does not know is still listed, under its sprite name.
    const auto it = karte.find(sprite);
    const std::string name = it == karte.end() ? sprite : optionsname(it->second.option, sprache);
    // The tally is right-aligned to eight characters, so "2 von 3" gets one extra space in front
    // and stays in line with "2 von 10".
    aus += fmt::format("   {:>8}  {}{}\n", w.text, name, w.belastbar ? "" : "   (noch duenn)");
  }
  return aus;
}

// Works in four steps: collect the texts per language, sort the German keys into options, perks
// and display names, read the seed file, then give each option a sprite. The result holds either
// the data or an error text. An empty echte_sprites means no filter on the seed file's sprites.
Bauergebnis aus_spiel(const std::optional<fs::path>& spielordner, const std::set<std::string>& echte_sprites) {
  const std::optional<fs::path> ordner = spielordner ? spielordner : spielversion::spielordner();

  // Per language the union of the encounter texts and their tips (a tip wins an equal key).
  std::map<std::string, std::map<std::string, std::string>> tabellen;
  if (ordner) {
    for (const auto& [datei_name, code] : LOCALES) {
      const std::string name = fmt::format("locales/{}.json", datei_name);
      const fs::path pfad = *ordner / "locales" / (std::string(datei_name) + ".json");
      std::error_code ec;
      // A language whose file is absent is just left out, but a file that is there and cannot be
      // read or parsed ends the build, so no half-read language gets into the table.
      if (!fs::is_regular_file(pfad, ec)) continue;
      const auto gelesen = json_datei(pfad, name);
      if (!gelesen.wert) return {std::nullopt, gelesen.fehler};
      auto& tabelle = tabellen[code];
      for (const char* abschnitt : {"encounters", "encounter_tips"}) {
        if (!gelesen.wert->is_object() || !gelesen.wert->contains(abschnitt)) continue;
        const Json& teil = (*gelesen.wert)[abschnitt];
        if (!teil.is_object()) continue;
        for (const auto& [k, v] : teil.items())
          if (v.is_string()) tabelle[k] = v.get<std::string>();
      }
    }
  }
  // German is the one required language, because the loop below takes its keys from the German
  // table.
  if (!tabellen.contains("de")) return {std::nullopt, OHNE_LOCALE};

  // Splits a key into character, number and field: "sage1Name" gives "sage", 1 and "Name". The
  // first group takes letters only, so the number starts at the first digit. Only whole keys
  // match.
  static const std::regex GRAMMATIK("^([A-Za-z]+)([0-9]+)(Name|Text|Tip|Unlock)$");
  std::map<std::string, Nummern> npcs;
  Nummern perks;
  std::map<std::string, Sprachtexte> anzeigenamen;
  // A key that German lacks is not picked up from another language either.
  for (const auto& [schluessel, de_text] : tabellen.at("de")) {
    std::smatch m;
    long long nummer = 0;
    bool passt = std::regex_match(schluessel, m, GRAMMATIK);
    if (passt) {
      const std::string ziffern = m[2].str();
      // Digits too large for long long make from_chars fail; the key is then treated like one
      // outside the grammar, not stored under a wrong number.
      passt = std::from_chars(ziffern.data(), ziffern.data() + ziffern.size(), nummer).ec == std::errc{};
    }
    if (passt) {
      const std::string wer = m[1].str();
      std::string feld = m[3].str();
      // Turns "Name" into "name", the spelling under which sprachobjekt asks for the fields later.
      feld[0] = helfer::klein_ascii(feld[0]);
      // The access creates the entry, so an option is listed even if all its texts turn out empty.
      // The prefix "perk" goes to the perks and never becomes a character.
      Felder& felder = wer == "perk" ? perks[nummer] : npcs[wer][nummer];
      // Empty texts are not stored: a language code in the result means there is a text for it.
      for (const auto& [code, tabelle] : tabellen)
        if (const auto it = tabelle.find(schluessel); it != tabelle.end() && !it->second.empty())
          felder[feld][code] = it->second;
    } else if (!de_text.empty()) {
      // A key outside the grammar may be a character's display name. It is filed under its
      // vergleich form and looked up by character below; keys that meet no character have no
      // effect.
      Sprachtexte namen;
      for (const auto& [code, tabelle] : tabellen)
        if (const auto it = tabelle.find(schluessel); it != tabelle.end() && !it->second.empty())
          namen[code] = it->second;
      anzeigenamen[vergleich(schluessel)] = std::move(namen);
    }
  }

  // The seed file is optional. Without it an option gets its sprite from GEMESSEN or not at all,
  // while a damaged seed file ends the build.
  std::map<std::string, Saatoptionen> saat;
  const fs::path saatpfad = pfade::res_daten_dir() / SAATDATEI;
  std::error_code ec;
  if (fs::is_regular_file(saatpfad, ec)) {
    const auto gelesen = json_datei(saatpfad, SAATDATEI);
    if (!gelesen.wert) return {std::nullopt, gelesen.fehler};
    if (gelesen.wert->is_object() && gelesen.wert->contains("begegnungen") && (*gelesen.wert)["begegnungen"].is_object()) {
      for (const auto& [begegnung, satz] : (*gelesen.wert)["begegnungen"].items()) {
        auto& ziel = saat[vergleich(begegnung)];
        for (const Json& o : liste_in(satz, "optionen")) {
          const auto sprite = text_in(o, "sprite");
          // text_in yields a sprite only for an object, so the find on o below is valid once this
          // line is passed.
          if (!sprite || (!echte_sprites.empty() && !echte_sprites.contains(*sprite))) continue;
          const auto p = o.find("position");
          // An entry without a numeric position is filed under place 0; its name can still lead to
          // it.
          const double platz = p != o.end() && p->is_number() ? p->get<double>() : 0.0;
          ziel.nach_platz[platz] = *sprite;
          if (const auto name = text_in(o, "name")) ziel.nach_name[vergleich(*name)] = *sprite;
        }
      }
    }
  }

  Json daten = leere_daten();
  // The vergleich form k links the three sources, while the record itself keeps the game's own
  // spelling in wer.
  for (const auto& [wer, optionen] : npcs) {
    const std::string k = vergleich(wer);
    const auto s = saat.find(k);
    Json liste = Json::array();
    for (const auto& [nummer, felder] : optionen) {
      std::optional<std::string> sprite;
      std::string zuordnung = "keine";
      const auto namen_en = felder.contains("name") ? felder.at("name") : Sprachtexte{};
      // The strongest evidence wins: measured first, then the English name, then the place. For
      // "sage", option 1 gets spr_holyFavor as "gemessen" whatever the seed file says. zuordnung
      // records which way was taken.
      if (const auto g = GEMESSEN.find(k); g != GEMESSEN.end() && g->second.contains(nummer)) {
        sprite = g->second.at(nummer);
        zuordnung = "gemessen";
      } else if (const auto en = namen_en.find("en");
                 s != saat.end() && en != namen_en.end() && s->second.nach_name.contains(vergleich(en->second))) {
        // Both sides went through vergleich, so case, spaces and punctuation do not keep equal
        // names apart.
        sprite = s->second.nach_name.at(vergleich(en->second));
        zuordnung = "ueber_namen";
      } else if (s != saat.end() && s->second.nach_platz.contains(static_cast<double>(nummer))) {
        // Weakest evidence, as it relies on the seed file counting the options like the game does;
        // selbstpruefung expects that no option needs it.
        sprite = s->second.nach_platz.at(static_cast<double>(nummer));
        zuordnung = "ueber_platz";
      }
      Json o = Json::object();
      o["nummer"] = nummer;
      o["sprite"] = helfer::als_json(sprite);
      o["zuordnung"] = zuordnung;
      o["namen"] = sprachobjekt(felder, "name");
      o["texte"] = sprachobjekt(felder, "text");
      o["tipps"] = sprachobjekt(felder, "tip");
      liste.push_back(std::move(o));
    }
    Json npc = Json::object();
    npc["wer"] = wer;
    // Without a display name the object stays empty, and wer_name_aus then falls back to the id.
    const auto a = anzeigenamen.find(k);
    npc["namen"] = a == anzeigenamen.end() ? Json::object() : sprachobjekt(a->second);
    npc["optionen"] = std::move(liste);
    daten["begegnungen"].push_back(std::move(npc));
  }
  for (const auto& [nummer, felder] : perks) {
    Json p = Json::object();
    p["nummer"] = nummer;
    p["namen"] = sprachobjekt(felder, "name");
    p["texte"] = sprachobjekt(felder, "text");
    p["freischalten"] = sprachobjekt(felder, "unlock");
    daten["perks"].push_back(std::move(p));
  }
  for (const auto& [code, tabelle] : tabellen) daten["sprachen"].push_back(code);
  return {std::move(daten), ""};
}

// A failed build returns before anything is written, so the stored table stays as it was. If
// writing fails, the caller gets the error without the data, although the build itself succeeded.
Bauergebnis bauen(bool schreiben, const std::optional<fs::path>& spielordner) {
  Bauergebnis r = aus_spiel(spielordner);
  if (r.daten && schreiben) {
    if (auto ok = speicher::json_schreiben(datei(), *r.daten, 1); !ok) return {std::nullopt, ok.error()};
  }
  return r;
}

// Needs an installed game: without its folder the check is reported as skipped. Otherwise it
// writes the real data file, and the expected counts and names below describe the game's own data,
// so a game update can change them.
int selbstpruefung() {
  pruefrahmen::Pruefung p;
  const auto ordner = spielversion::spielordner();
  if (!ordner) {
    p.ueberspringe("Begegnungsdaten aus dem Spiel", SPIEL_FEHLT);
    return p.abschluss();
  }
  const auto pruefen = [&](bool ok, const std::string& name, const std::string& wert) { p.pruefe(ok, name, wert); };

  const Bauergebnis gebaut = bauen(true, ordner);
  pruefen(gebaut.daten.has_value(), "Datei gebaut", gebaut.daten ? datei().string() : gebaut.fehler);
  // After a failed build the checks go on with empty tables and report their failures one by one.
  const Json daten = gebaut.daten.value_or(leere_daten());
  // Returns a copy, which the callers keep in a variable because liste_in hands out references
  // into it.
  const auto npc = [&](const std::string& wer) -> Json {
    for (const Json& n : liste_in(daten, "begegnungen"))
      if (text_in(n, "wer") == wer) return n;
    return Json::object();
  };

  const Json sage = npc("sage");
  std::vector<std::string> gemessen;
  for (const Json& o : liste_in(sage, "optionen"))
    gemessen.push_back(fmt::format("{}={}/{}", o.value("nummer", 0), text_in(o, "sprite").value_or("-"),
                                   text_in(o, "zuordnung").value_or("-")));
  pruefen(gemessen == std::vector<std::string>{"1=spr_holyFavor/gemessen", "2=spr_sacredGift/gemessen"},
          "gemessene Optionen des Weisen", fmt::format("{}", fmt::join(gemessen, ", ")));

  int doppelt = 0, ueber_platz = 0, ohne_de_name = 0, ohne_de_text = 0, mit_sprite = 0, optionen = 0, kleine = 0;
  std::vector<std::string> ohne_de_anzeige;
  for (const Json& n : liste_in(daten, "begegnungen")) {
    // Starts afresh for each character, so a sprite shared by two characters is not counted as a
    // duplicate.
    std::set<std::string> gesehen;
    const Json& liste = liste_in(n, "optionen");
    if (liste.size() < 2) ++kleine;
    if (!sprachtext(n, "namen", "de")) ohne_de_anzeige.push_back(text_in(n, "wer").value_or("?"));
    for (const Json& o : liste) {
      ++optionen;
      if (const auto s = text_in(o, "sprite")) {
        ++mit_sprite;
        if (!gesehen.insert(*s).second) ++doppelt;
      }
      if (text_in(o, "zuordnung") == "ueber_platz") ++ueber_platz;
      if (!sprachtext(o, "namen", "de")) ++ohne_de_name;
      if (!sprachtext(o, "texte", "de")) ++ohne_de_text;
    }
  }
  pruefen(doppelt == 0, "kein Sprite doppelt bei einem Nichtspieler", std::to_string(doppelt));
  pruefen(ueber_platz == 0, "keine Zuordnung ueber den Platz", std::to_string(ueber_platz));
  const Json haendler = npc("shadydealer");
  const auto& haendler_optionen = liste_in(haendler, "optionen");
  // all_of is true for an empty list, so a missing character has to be ruled out first.
  const bool alle_mit_sprite = !haendler_optionen.empty() &&
      std::all_of(haendler_optionen.begin(), haendler_optionen.end(), [](const Json& o) { return text_in(o, "sprite").has_value(); });
  const std::string haendler_name = sprachtext(haendler, "namen", "de").value_or("-");
  pruefen(alle_mit_sprite && haendler_name == "Zwielichtiger Händler", "shadydealer vollstaendig",
          fmt::format("{}, {} Optionen", haendler_name, haendler_optionen.size()));
  const std::string weiser = sprachtext(sage, "namen", "de").value_or("-") + "/" + sprachtext(sage, "namen", "en").value_or("-");
  pruefen(weiser == "Weiser/Sage", "Name des Weisen", weiser);
  // Compares the whole list: a further gap fails, and so does a German name appearing for
  // midasBlessing.
  pruefen(ohne_de_anzeige == std::vector<std::string>{"midasBlessing"}, "nur midasBlessing ohne deutschen Namen",
          fmt::format("{}", fmt::join(ohne_de_anzeige, ", ")));
  const std::size_t npc_zahl = liste_in(daten, "begegnungen").size();
  pruefen(npc_zahl >= 20 && kleine == 0, "mindestens 20 Nichtspieler mit je zwei Optionen",
          fmt::format("{} Nichtspieler, {} mit weniger", npc_zahl, kleine));
  pruefen(liste_in(daten, "perks").size() == 25, "25 Vorteile", std::to_string(liste_in(daten, "perks").size()));
  pruefen(liste_in(daten, "sprachen").size() == 10, "zehn Sprachen", std::to_string(liste_in(daten, "sprachen").size()));
  pruefen(ohne_de_name == 0, "deutscher Name fuer jede Option", std::to_string(ohne_de_name));
  pruefen(ohne_de_text <= 4, "hoechstens 4 Optionen ohne deutschen Regeltext", std::to_string(ohne_de_text));
  // Doubling avoids the rounding of an integer division: 3 of 5 passes with 6 >= 5, 2 of 5 fails
  // with 4 >= 5. The first condition keeps empty data from passing as 0 >= 0.
  pruefen(optionen > 0 && 2 * mit_sprite >= optionen, "Sprite fuer mindestens die Haelfte",
          fmt::format("{} von {}", mit_sprite, optionen));

  // Three made-up runs: A twice in a won run, once in a second won run and once in a lost one.
  const history_archive::Laufliste laeufe(Json::array({
      Json{{"ergebnis", "sieg"}, {"begegnungen", {"spr_probeA", "spr_probeA"}}},
      Json{{"ergebnis", "sieg"}, {"begegnungen", {"spr_probeA"}}},
      Json{{"ergebnis", "niederlage"}, {"begegnungen", {"spr_probeA", "spr_probeB"}}},
  }));
  const auto probe = bilanz(laeufe.runs());
  // The empty fallback lets a missing entry fail the check below instead of throwing from at.
  const Wahlbilanz a = probe.contains("spr_probeA") ? probe.at("spr_probeA") : Wahlbilanz{};
  const Wahlbilanz b = probe.contains("spr_probeB") ? probe.at("spr_probeB") : Wahlbilanz{};
  // spr_probeA occurs four times in three runs; the doubled entry of the first run counts once,
  // hence 3 runs and 2 wins.
  pruefen(a.durchgaenge == 3 && a.siege == 2 && a.text == "2 von 3" && !a.belastbar, "Bilanz dreier Laeufe",
          fmt::format("{}, belastbar {}", a.text, pywerte::repr(a.belastbar)));
  pruefen(b.durchgaenge == 1 && b.siege == 0, "Wahl nur im verlorenen Lauf", b.text);
  // The empty run list is passed on purpose: leaving the argument out would bring in the archive
  // and make the result depend on the player's runs.
  const auto zeilen = bewerten({"spr_gibt_es_nicht"}, "de", Laeufe());
  pruefen(zeilen.size() == 1 && !zeilen[0].bekannt, "unbekanntes Sprite als Zeile",
          zeilen.empty() ? "keine Zeile" : "bekannt " + pywerte::repr(zeilen[0].bekannt));
  // An exception while the archive is read becomes a failed check, so the summary is still
  // reached.
  try {
    const auto echt = bilanz();
    pruefen(!echt.empty(), "Bilanz aus dem Archiv", fmt::format("{} Wahlen", echt.size()));
  } catch (const std::exception& e) {
    pruefen(false, "Bilanz aus dem Archiv", e.what());
  }
  return p.abschluss();
}

// The reader gets functions, not data: each call goes through laden again, so a table rebuilt
// later is used without binding anew. The sprite names come from a map, thus sorted and without
// duplicates.
void an_erkennung_anbinden() {
  begegnung_lesen::Datenquelle q;
  q.sprites = [] {
    std::vector<std::string> namen;
    for (const auto& [sprite, angebot] : je_sprite()) namen.push_back(sprite);
    return namen;
  };
  q.wer_zu = [](const std::vector<std::string>& sprites) { return wer_zu(sprites); };
  q.bewerten = [](const std::vector<std::string>& sprites, const std::string& sprache) {
    return Json(bewerten(sprites, sprache));
  };
  begegnung_lesen::datenquelle_setzen(std::move(q));
}

}  // namespace qv::begegnungen
