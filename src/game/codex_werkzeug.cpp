/*
 * Checks the compendium and prints the verdict, and replaces the stored files only when a newly
 * built one passes. main_ picks the command; a report runs selbstpruefung, which fills one
 * Pruefergebnis step by step, and drucken turns that result into text and an exit code. The
 * findings travel as JSON under fixed German keys, so a key renamed in a check must be renamed in
 * drucken too. Building first puts both new files into a draft folder, runs the same self-check on
 * them and moves them into the data folder afterwards. Errors decide the verdict; warnings and
 * skipped checks are only reported.
 */
#include "game/codex_werkzeug.hpp"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <set>

#include <fmt/format.h>

#include "foundation/ganzzahl.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/speicher.hpp"
#include "foundation/tempordner.hpp"
#include "foundation/textvergleich.hpp"
#include "game/codex.hpp"
#include "game/codex_bauen.hpp"

namespace qv::codex_werkzeug {

namespace {

using json_io::feld;
using textvergleich::klein;

// Target counts per area of the shipped compendium.
constexpr std::array<std::pair<const char*, int>, 8> ZIELE = {{{"verbrauch", 67},
                                                               {"suessigkeit", 6},
                                                               {"platz", 19},
                                                               {"paket", 13},
                                                               {"perk", 25},
                                                               {"wahl", 68},
                                                               {"begegnung", 30},
                                                               {"geschenk", 8}}};
// Sprite identifiers resolved as samples. Eight of them are only shown in the report, whether they
// resolve or not; "none" is the counter-probe and becomes an error as soon as it resolves to an
// entry.
constexpr std::array<const char*, 9> PROBEN = {"spr_midasBlessing2", "obj_slotMulticast", "spr_perk3",
                                               "spr_healingTouch",   "spr_blessing",      "obj_iceSpear",
                                               "spr_wisdom",         "obj_slotBurn",      "none"};

// A count of the compendium's stored statistics: 0 when it is no number, nothing when it
// is a number no whole count holds (the report shows "–" and adds nothing up with it).
std::optional<long long> anzahl(const Json& w) { return w.is_number() ? ganzzahl::aus<long long>(w) : 0; }
// The dash stands for a count that does not fit, so it stays distinguishable from a real 0.
std::string zahl(const std::optional<long long>& n) { return n ? std::to_string(*n) : "–"; }

// A value that is no string reads as empty, so callers test for empty() alone and need no type
// check of their own.
std::string text(const Json& j, std::string_view k) {
  const Json& w = feld(j, k);
  return w.is_string() ? w.get<std::string>() : "";
}

// One string with something besides blanks is enough. Anything but a list counts as no text, as do
// an empty list and one holding only blank strings, so a list of empty star levels is not taken
// for a translation.
bool hat_text(const Json& liste) {
  if (!liste.is_array()) return false;
  return std::any_of(liste.begin(), liste.end(),
                     [](const Json& t) { return t.is_string() && !textvergleich::getrimmt(t.get<std::string>()).empty(); });
}

// A laenge of 0 means no limit. The ellipsis appears only when an element is really left out: with
// a limit of 5, five elements print plainly, while six print five and then the separator and "…".
std::string verbunden(const Json& liste, std::string_view trenner, std::size_t laenge = 0) {
  std::string aus;
  std::size_t n = 0;
  for (const auto& w : liste) {
    if (laenge && n == laenge) {
      aus += std::string(trenner) + "…";
      break;
    }
    // The old value of n is tested, so the first element gets no separator while n still counts it
    // for the limit above.
    if (n++) aus += trenner;
    // Elements that are no strings are written as their JSON text instead of throwing.
    aus += w.is_string() ? w.get<std::string>() : w.dump();
  }
  return aus;
}

// The set has already dropped duplicates and ordered the strings, so the same data gives the same
// list in every report.
Json sortiert(const std::set<std::string>& s) { return Json(std::vector<std::string>(s.begin(), s.end())); }

}  // namespace

// Tests the compendium against identifiers from real runs: collects them per kind of record,
// resolves each distinct one and sorts it into good, open or wrong area. Nothing is judged here;
// selbstpruefung turns the wrong areas into an error and leaves open identifiers as a mere figure.
Json _pruefe_verlauf(const codex::Codex& codex, const fs::path& ordner) {
  // For each list kept in a run, the compendium areas its identifiers may resolve to. An encounter
  // identifier that lands in "platz", for example, counts as wrong even though it was resolved.
  static const std::array<std::pair<const char*, std::vector<std::string>>, 4> ARTEN = {{
      {"begegnungen", {"wahl", "perk"}},
      {"platz_verbesserungen", {"platz"}},
      {"turm", {"gegenstand", "geschenk"}},
      {"lager", {"gegenstand", "geschenk"}},
  }};
  // Without a readable archive, or without a list in it, this stays empty: the check then reports
  // 0 runs and raises no error.
  Json laeufe = Json::array();
  if (auto doc = json_io::lesen(ordner / "verlauf.json"); doc && doc->is_object()) {
    const Json& d = feld(*doc, "durchgaenge");
    if (d.is_array()) laeufe = d;
  }
  Json je_art = Json::object();
  std::set<std::string> alle, aufgeloest_alle, begegnungskennungen;
  // Each kind stores its identifiers in another shape: encounters as a plain list, place
  // improvements as an object whose values count and whose keys are ignored, and the other two as
  // lists of objects with the identifier under "objekt".
  for (const auto& [art, erwartet] : ARTEN) {
    std::vector<std::string> kennungen;
    for (const auto& lauf : laeufe) {
      const Json& w = feld(lauf, art);
      if (std::string_view(art) == "begegnungen") {
        if (w.is_array())
          for (const auto& k : w) kennungen.push_back(json_io::py_text(k));
      } else if (std::string_view(art) == "platz_verbesserungen") {
        if (w.is_object())
          for (const auto& [k, v] : w.items()) kennungen.push_back(json_io::py_text(v));
      } else if (w.is_array()) {
        for (const auto& item : w) kennungen.push_back(json_io::py_text(feld(item, "objekt")));
      }
    }
    // Counts occurrences, not distinct identifiers, so it belongs beside "vorkommen" and not
    // beside "verschieden".
    int nicht_gewaehlt = 0;
    std::set<std::string> verschieden, gut, offen, falsch;
    for (const auto& k : kennungen) {
      // Trimmed and lowered only for this test, so " None " counts as nothing chosen. Such
      // placeholders must not reach the resolver, where they would show up as open identifiers and
      // lower the share.
      const std::string kl = klein(textvergleich::getrimmt(k));
      if (kl.empty() || kl == "none" || kl == "null") {
        ++nicht_gewaehlt;
        continue;
      }
      // Stored as written: two spellings that differ in case or blanks remain two distinct
      // identifiers.
      verschieden.insert(k);
    }
    for (const auto& k : verschieden) {
      // The totals are sets across all kinds, so an identifier found in both "turm" and "lager"
      // counts once here but once in each kind's own figures. The sum over the kinds can therefore
      // exceed "kennungen".
      alle.insert(k);
      if (std::string_view(art) == "begegnungen") begegnungskennungen.insert(k);
      const auto e = codex.aufloesen(k, "de");
      if (!e) {
        offen.insert(k);
        continue;
      }
      // Entered before the area is judged: an identifier in the wrong area still raises the
      // overall share, while the "aufgeloest" list of its kind leaves it out.
      aufgeloest_alle.insert(k);
      const std::string& b = e->eintrag->bereich;
      if (std::find(erwartet.begin(), erwartet.end(), b) == erwartet.end())
        falsch.insert(k + " -> " + b + "/" + e->eintrag->slug);
      else
        gut.insert(k);
    }
    // Joins the expected areas for the report, such as "wahl|perk" for encounters.
    std::string erw;
    for (const auto& b : erwartet) erw += (erw.empty() ? "" : "|") + b;
    je_art[art] = Json{{"verschieden", verschieden.size()}, {"aufgeloest", sortiert(gut)},
                       {"offen", sortiert(offen)},       {"falscher_bereich", sortiert(falsch)},
                       {"erwartet", erw},                 {"nicht_gewaehlt", nicht_gewaehlt},
                       {"vorkommen", kennungen.size()}};
  }
  // Collects guessed sprite names that the archive bears out: the entry has no sprite yet, and its
  // guess occurs among the encounter identifiers exactly as recorded there.
  std::set<std::string> vermutet;
  for (const auto& e : codex.db()["eintraege"]) {
    const std::string v = text(feld(e, "extra"), "sprite_vermutet");
    if (!v.empty() && feld(e, "sprite").is_null() && begegnungskennungen.count(v)) vermutet.insert(v);
  }
  // Without any identifier the share is 0, which avoids dividing zero by zero. The result is
  // rounded to one decimal below: 2 of 3 gives 66.67, times ten rounds to 667, and 66.7 is stored.
  const double anteil = alle.empty() ? 0.0 : 100.0 * static_cast<double>(aufgeloest_alle.size()) / alle.size();
  return Json{{"laeufe", laeufe.size()},
              {"kennungen", alle.size()},
              {"aufgeloest", aufgeloest_alle.size()},
              {"anteil", std::round(anteil * 10.0) / 10.0},
              {"vermutete_sprites", sortiert(vermutet)},
              {"je_art", je_art}};
}

namespace {

// 5. Choices with images. 6. Encounter report, images present.
void bilder_pruefen(const Json& db, const fs::path& verz, Json& b) {
  int wahl_bild = 0, wahl_ges = 0;
  Json ohne_bild = Json::array();
  // Sets, because several entries may share one image; each name is counted and reported as
  // missing once.
  std::set<std::string> benannt, fehlend;
  for (const auto& e : db["eintraege"]) {
    const Json& s = feld(e, "sprite");
    if (text(e, "bereich") == "wahl") {
      ++wahl_ges;
      if (s.is_string()) ++wahl_bild;
      else ohne_bild.push_back(text(e, "slug"));
    }
    if (s.is_string() && !s.get<std::string>().empty()) {
      benannt.insert(s.get<std::string>());
      // With the error code the test does not throw: a path that cannot be examined counts as a
      // missing image and the check goes on.
      std::error_code ec;
      if (!fs::exists(verz / "sprites" / (s.get<std::string>() + ".png"), ec)) fehlend.insert(s.get<std::string>());
    }
  }
  b["wahlen"] = Json{{"gesamt", wahl_ges}, {"mit_sprite", wahl_bild}, {"ohne_sprite", ohne_bild}};
  b["begegnungen_bericht"] = feld(db, "begegnungen_bericht");
  b["sprites"] = Json{{"benannt", benannt.size()}, {"fehlend", sortiert(fehlend)}};
}

// 8. The item list's German texts. 9. Game-only items. 10. Duos.
void texte_pruefen(const Json& db, const fs::path& verz, Pruefergebnis& r) {
  Json& b = r.befunde;
  // An item list that cannot be read counts as empty here. No slug is then known, so every
  // "gegenstand" and "geschenk" entry below falls under the game-only figures.
  const Json items = json_io::lesen(verz / codex_bauen::ITEMDATEI).value_or(Json::array());
  std::set<std::string> in_liste;
  int mit_ability_de = 0, mit_texte_de = 0, mit_ability = 0;
  // Starts true for a list and is lost with the first entry lacking the key, so an empty list
  // still counts as complete.
  bool alle_texte_de = items.is_array();
  for (const auto& it : items.is_array() ? items : Json::array()) {
    in_liste.insert(text(it, "slug"));
    mit_ability_de += text(it, "ability_de").empty() ? 0 : 1;
    // Asks for real German text, while the flag two lines below asks only whether the key exists.
    // An item with an empty "texte_de" list keeps the flag true but does not raise this count.
    mit_texte_de += hat_text(feld(it, "texte_de")) ? 1 : 0;
    mit_ability += textvergleich::getrimmt(text(it, "ability")).empty() ? 0 : 1;
    alle_texte_de = alle_texte_de && it.is_object() && it.contains("texte_de");
  }
  b["items"] = Json{{"anzahl", items.is_array() ? items.size() : 0}, {"ability_de", mit_ability_de},
                    {"texte_de", mit_texte_de},                     {"ability_en", mit_ability},
                    {"alle_mit_texte_de", alle_texte_de}};
  // Game-only items and duos.
  int nur_spiel = 0, mit_seite = 0, ohne_name_de = 0, nur_en = 0, ohne_text = 0;
  int duos = 0, duos_de = 0, duos_platzhalter = 0;
  for (const auto& e : db["eintraege"]) {
    const std::string ber = text(e, "bereich");
    // Game-only means that the compendium has the entry but the item list does not know its slug.
    // The lookup needs in_liste complete, so the item loop must run first.
    if ((ber == "gegenstand" || ber == "geschenk") && !in_liste.count(text(e, "slug"))) {
      ++nur_spiel;
      mit_seite += feld(e, "url").is_null() ? 0 : 1;
      ohne_name_de += text(e, "name_de").empty() ? 1 : 0;
      const bool de = hat_text(feld(e, "texte_de")), en = hat_text(feld(e, "texte"));
      // English only and no text at all exclude each other, and an entry with German text falls
      // into neither count.
      nur_en += en && !de ? 1 : 0;
      ohne_text += !en && !de ? 1 : 0;
    }
    if (ber == "duos") {
      ++duos;
      duos_de += hat_text(feld(e, "texte_de")) ? 1 : 0;
      duos_platzhalter += json_io::wahr(feld(feld(e, "extra"), "platzhalter")) ? 1 : 0;
    }
  }
  b["nur_im_spiel"] = Json{{"anzahl", nur_spiel},          {"mit_seite", mit_seite}, {"ohne_seite", nur_spiel - mit_seite},
                           {"ohne_name_de", ohne_name_de}, {"nur_englisch", nur_en}, {"ohne_text", ohne_text}};
  b["duos"] = Json{{"anzahl", duos}, {"deutsch", duos_de}, {"platzhalter", duos_platzhalter}};
  // German text for duos is unexpected but not wrong: it gives a warning, which leaves the verdict
  // and a build's writing untouched.
  if (duos_de > 0) r.warnungen.push_back("Duos ploetzlich mit deutschem Text - pruefen");
}

// 11. Probes.
void proben_pruefen(const codex::Codex& cx, Pruefergebnis& r) {
  Json proben = Json::array();
  for (const char* p : PROBEN) {
    const auto e = cx.aufloesen(p, "de");
    if (!e) {
      // The null under "treffer" marks a probe without a result. drucken tests for it before it
      // reads the other fields, which are absent in that case.
      proben.push_back(Json{{"kennung", p}, {"treffer", nullptr}});
      continue;
    }
    proben.push_back(Json{{"kennung", p},
                          {"bereich", e->eintrag->bereich},
                          {"slug", e->eintrag->slug},
                          {"name", e->anzeige_name},
                          {"treffer", e->treffer_ueber},
                          {"sprache", e->sprache_texte}});
    if (std::string_view(p) == "none") r.fehler.push_back("\"none\" wird zu einem Eintrag aufgeloest");
  }
  r.befunde["proben"] = proben;
}

// 12. The shared instance notices a new file.
void gemeinsam_pruefen(const codex::Codex& cx, const fs::path& verz, Pruefergebnis& r) {
  Json& b = r.befunde;
  const fs::path datei = verz / codex::KOMPENDIUMSDATEI;
  std::error_code ec;
  // A compendium built in memory has no file whose change could be noticed, so the check is
  // reported as not done instead of failing.
  if (!fs::exists(datei, ec)) {
    b["gemeinsam"] = "nicht geprueft: keine codex.json (im Speicher gebaut)";
    r.warnungen.push_back("gemeinsam() nicht geprueft: keine codex.json");
  } else if (!cx.lesefehler().empty()) {
    // A file that does not read gives no instance of its own to tell apart: the check
    // of a new file needs a readable one. The damage itself is the error named above.
    b["gemeinsam"] = "nicht geprueft: codex.json nicht lesbar";
    r.uebersprungen.emplace_back("gemeinsam() merkt eine neue codex.json", "codex.json nicht lesbar");
  } else {
    // The two calls without a change in between must return the same instance; the pointers are
    // compared, not the contents.
    const auto a1 = codex::gemeinsam(verz, true), a2 = codex::gemeinsam(verz, true);
    std::vector<std::string> meldungen;
    if (a1 != a2) meldungen.push_back("gemeinsam() baut jedes Mal neu");
    const auto zeit = fs::last_write_time(datei, ec);
    // Only the write time moves, by five seconds, while the content stays the same. The shared
    // instance must therefore be a new one and yet answer as before. During a build this touches
    // the draft; in a plain report it touches the data folder's own codex.json.
    fs::last_write_time(datei, zeit + std::chrono::seconds(5), ec);
    const auto a3 = codex::gemeinsam(verz, true);
    if (a3 == a2) {
      meldungen.push_back("gemeinsam() merkt eine neue codex.json nicht");
    } else {
      // The old instance is still held by a2, so old and new can be asked side by side. One probe
      // has to resolve in both and lead to the same slug.
      const auto v = a2->aufloesen("spr_perk3"), n = a3->aufloesen("spr_perk3");
      if (!v || !n || v->eintrag->slug != n->eintrag->slug)
        meldungen.push_back("gemeinsam() antwortet nach dem Neulesen anders");
    }
    // Puts the original time back, so the check leaves the file as it found it. The call after it
    // lets the shared instance see the restored time; its result is not judged.
    fs::last_write_time(datei, zeit, ec);
    const auto a4 = codex::gemeinsam(verz, true);
    b["gemeinsam"] = meldungen.empty() ? "ok" : verbunden(Json(meldungen), "; ");
    // Each message becomes an error of its own, while the findings hold them joined in one line.
    for (auto& m : meldungen) r.fehler.push_back(m);
    (void)a4;
  }
}

}  // namespace

// Runs all checks and collects their findings instead of stopping at the first error; only a
// compendium that cannot be loaded ends it early. With entwurf, codex.json and items.json are
// judged from that folder, while sprites and the run archive still come from the data folder,
// since a draft holds neither.
Pruefergebnis selbstpruefung(const std::optional<fs::path>& datenverz, const std::optional<fs::path>& entwurf) {
  // Must come before the reader is created, which can build a missing compendium in memory only
  // through this registration.
  codex_bauen::anmelden();
  const fs::path verz = datenverz ? *datenverz : pfade::daten_dir();
  // Where the compendium and the item list under judgement lie.
  const fs::path neu = entwurf.value_or(verz);
  Pruefergebnis r;
  Json& b = r.befunde;
  codex::Codex cx(neu, true);
  // 1-2. Loaded at all, and what.
  if (!cx.verfuegbar()) {
    // Returns without "eintraege" in the findings. drucken recognises this case by the absent key
    // and prints its short form.
    r.fehler.push_back("Kompendium nicht ladbar (" + cx.quelle() + ")");
    return r;
  }
  // A damaged file is an error of its own even when the reader built the compendium in
  // memory: the program's views read the file and would find no compendium.
  if (!cx.lesefehler().empty()) r.fehler.push_back(cx.lesefehler());
  const Json& db = cx.db();
  b["quelle"] = cx.quelle();
  b["eintraege"] = db["eintraege"].size();
  Json bereiche = Json::array();
  // Entry count per area, kept beside the JSON list for the lookup against the target counts.
  std::map<std::string, std::size_t> anzahl;
  for (const auto& a : cx.bereiche()) {
    bereiche.push_back(Json{{"bereich", a.bereich}, {"titel", a.titel}, {"anzahl", a.anzahl}, {"inhalt", a.inhalt}});
    anzahl[a.bereich] = a.anzahl;
  }
  b["bereiche"] = bereiche;
  b["statistik"] = feld(db, "statistik");
  // 3. Target counts.
  Json ziele = Json::array();
  for (const auto& [bereich, ziel] : ZIELE) {
    // An area the compendium lacks counts as 0 and so misses its target. The target is exact, not
    // a minimum: 69 choices give "wahl: 69 statt 68" just as 67 would give an error, so an
    // intended change of the stock needs ZIELE changed too.
    const std::size_t ist = anzahl.count(bereich) ? anzahl[bereich] : 0;
    ziele.push_back(Json{{"bereich", bereich}, {"ist", ist}, {"ziel", ziel}});
    if (ist != static_cast<std::size_t>(ziel)) r.fehler.push_back(fmt::format("{}: {} statt {}", bereich, ist, ziel));
  }
  b["ziele"] = ziele;
  // 4. Duplicates.
  std::set<std::pair<std::string, std::string>> gesehen;
  // The pair of area and slug has to be unique; the same slug in two areas is allowed. Every
  // repetition is listed, so a pair present three times appears twice.
  Json doppelt = Json::array();
  for (const auto& e : db["eintraege"])
    if (!gesehen.insert({text(e, "bereich"), text(e, "slug")}).second)
      doppelt.push_back(text(e, "bereich") + "/" + text(e, "slug"));
  b["doppelt"] = doppelt;
  if (!doppelt.empty()) r.fehler.push_back(fmt::format("{} doppelte Slugs", doppelt.size()));
  // 5. Choices with images. 6. Encounter report, images present.
  bilder_pruefen(db, verz, b);
  // 7. Run archive identifiers.
  const Json verlauf = _pruefe_verlauf(cx, verz);
  b["verlauf"] = verlauf;
  // Gathers the wrong areas of all kinds into one error. Its text names the first five, its number
  // counts all of them.
  Json falsch = Json::array();
  for (const auto& [art, w] : verlauf["je_art"].items())
    for (const auto& f : w["falscher_bereich"]) falsch.push_back(f);
  if (!falsch.empty())
    r.fehler.push_back(fmt::format("{} Kennungen im falschen Bereich: {}", falsch.size(), verbunden(falsch, ", ", 5)));
  // 8. The item list's German texts. 9. Game-only items. 10. Duos.
  texte_pruefen(db, neu, r);
  // 11. Probes.
  proben_pruefen(cx, r);
  // 12. The shared instance notices a new file.
  gemeinsam_pruefen(cx, neu, r);
  // 13.
  r.ok = r.fehler.empty();
  return r;
}

namespace {

// The report of a self-check's result; its exit code.
int drucken(const Pruefergebnis& r) {
  // Reads the findings by key and type without further checks, so it relies on selbstpruefung
  // having run to its end or having stopped before "eintraege" was set.
  const Json& b = r.befunde;
  auto& aus = std::cout;
  // Without a compendium the report is its one line "Kompendium nicht verfuegbar: ...":
  // that failed verdict, and no closing sentence after it.
  static constexpr pruefrahmen::Format OHNE_KOMPENDIUM = [] {
    pruefrahmen::Format f = pruefrahmen::CODEX;
    f.fehler = "";
    f.gescheitert = "";
    return f;
  }();
  pruefrahmen::Pruefung p(b.contains("eintraege") ? pruefrahmen::CODEX : OHNE_KOMPENDIUM, aus);
  if (!b.contains("eintraege")) {
    p.pruefe(false, "Kompendium nicht verfuegbar", verbunden(Json(r.fehler), "; "));
    return p.abschluss();
  }
  aus << fmt::format("Kompendium: {} Eintraege  (Quelle: {})\n\n", b["eintraege"].get<std::size_t>(),
                     b["quelle"].get<std::string>());
  // A blank before every figure column: a long figure widens its column, never joins the next.
  constexpr const char* ZEILE = "{:<20}{:>6} {:>8} {:>8} {:>7} {:>9} {:>7} {:>5}\n";
  aus << fmt::format(fmt::runtime(ZEILE), "Bereich", "ges.", "Name de", "Text de", "nur en", "nur Name", "Sprite", "URL");
  const Json& je = feld(b["statistik"], "je_bereich");
  // The column sums start at 0 and lose their value for good once a count or a sum does not fit;
  // the total then shows the dash instead of a figure that is too small.
  std::array<std::optional<long long>, 7> summe;
  summe.fill(0);
  // The order must match the column headings above and the positions zeile prints: the first key
  // fills "ges.", the last one "URL".
  static constexpr std::array<const char*, 7> SPALTEN = {"gesamt",   "name_deutsch", "deutsch", "nur_englisch",
                                                         "nur_name", "mit_sprite",   "mit_url"};
  const auto zeile = [&](const std::string& titel, const std::array<std::optional<long long>, 7>& w) {
    aus << fmt::format(fmt::runtime(ZEILE), titel, zahl(w[0]), zahl(w[1]), zahl(w[2]), zahl(w[3]), zahl(w[4]),
                       zahl(w[5]), zahl(w[6]));
  };
  for (const auto& a : b["bereiche"]) {
    // Cut to 17 so that the title with its one-character mark stays within the 20-wide first
    // column.
    const std::string titel = textvergleich::vorne(a["titel"].get<std::string>(), 17);
    const Json& z = feld(je, a["bereich"].get<std::string>());
    std::array<std::optional<long long>, 7> w;
    for (std::size_t i = 0; i < SPALTEN.size(); ++i) {
      w[i] = anzahl(feld(z, SPALTEN[i]));
      summe[i] = summe[i] && w[i] ? ganzzahl::summe(*summe[i], *w[i]) : std::nullopt;
    }
    // The star marks the areas whose "inhalt" flag is set.
    zeile((a["inhalt"].get<bool>() ? "*" : " ") + titel, w);
  }
  zeile("Summe", summe);
  aus << "\n";
  std::vector<std::pair<std::string, std::optional<long long>>> quellen;
  for (const auto& [q, n] : feld(b["statistik"], "je_quelle_text").items()) quellen.emplace_back(q, anzahl(n));
  // Largest count first. An empty optional compares below every number, so sources without a
  // usable count come last, and equal counts keep the order they had.
  std::stable_sort(quellen.begin(), quellen.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
  aus << "Textquellen:\n";
  for (const auto& [q, n] : quellen) aus << fmt::format("  {:<14} {:>5}\n", q, zahl(n));
  aus << fmt::format("Rueckfall auf Englisch bei {} Eintraegen\n\n",
                     json_io::py_text(feld(b["statistik"], "rueckfall_englisch")));
  aus << "Sollzahlen:\n";
  for (const auto& z : b["ziele"])
    aus << fmt::format("  {:<14}{:>4}/{:<4} {}\n", z["bereich"].get<std::string>(), z["ist"].get<std::size_t>(),
                       z["ziel"].get<int>(), z["ist"].get<std::size_t>() == z["ziel"].get<std::size_t>() ? "ok" : "ABWEICHUNG");
  const Json& bb = b["begegnungen_bericht"];
  aus << fmt::format("\nOptionen mit Sprite: {}/{}", b["wahlen"]["mit_sprite"].get<int>(), b["wahlen"]["gesamt"].get<int>());
  if (!b["wahlen"]["ohne_sprite"].empty()) aus << " (ohne: " << verbunden(b["wahlen"]["ohne_sprite"], ", ", 8) << ")";
  aus << "\nOptionen zugeordnet: " << json_io::py_text(feld(bb, "optionen_zugeordnet"))
      << ", offen: " << (hat_text(feld(bb, "optionen_offen")) ? verbunden(bb["optionen_offen"], ", ", 8) : "keine")
      << "\nSpielgruppen ohne Wiki-Seite: "
      << (hat_text(feld(bb, "gruppen_ohne_quarn")) ? verbunden(bb["gruppen_ohne_quarn"], ", ", 8) : "keine") << "\n";
  // Missing names are a subset of the named ones, so this unsigned subtraction cannot wrap: 40
  // named and 3 missing print 37/40.
  aus << fmt::format("Sprites vorhanden: {}/{}", b["sprites"]["benannt"].get<std::size_t>() - b["sprites"]["fehlend"].size(),
                     b["sprites"]["benannt"].get<std::size_t>());
  if (!b["sprites"]["fehlend"].empty()) aus << " (fehlend: " << verbunden(b["sprites"]["fehlend"], ", ", 8) << ")";
  const Json& v = b["verlauf"];
  aus << fmt::format("\n\nVerlauf: {} Laeufe, {} Kennungen, {} aufgeloest ({:.1f} %)\n", v["laeufe"].get<std::size_t>(),
                     v["kennungen"].get<std::size_t>(), v["aufgeloest"].get<std::size_t>(), v["anteil"].get<double>());
  // The distinct identifiers of a kind split into resolved, open and wrong; occurrences and not
  // chosen count every record, repetitions included.
  for (const auto& [art, w] : v["je_art"].items()) {
    aus << fmt::format("  {:<22}{:>4} verschieden, {} aufgeloest, {} offen, {} falsch (erwartet {}), {} nicht gewaehlt, "
                       "{} Vorkommen\n",
                       art, w["verschieden"].get<std::size_t>(), w["aufgeloest"].size(), w["offen"].size(),
                       w["falscher_bereich"].size(), w["erwartet"].get<std::string>(), w["nicht_gewaehlt"].get<int>(),
                       w["vorkommen"].get<std::size_t>());
    if (!w["offen"].empty()) aus << "    offen: " << verbunden(w["offen"], ", ", 8) << "\n";
    if (!w["falscher_bereich"].empty()) aus << "    falsch: " << verbunden(w["falscher_bereich"], ", ", 8) << "\n";
  }
  const Json& it = b["items"];
  aus << fmt::format("\nitems.json: {} Items, {} mit ability_de, {} mit deutschen Texten, {} mit englischer ability, "
                     "texte_de bei allen: {}\n",
                     it["anzahl"].get<std::size_t>(), it["ability_de"].get<int>(), it["texte_de"].get<int>(),
                     it["ability_en"].get<int>(), it["alle_mit_texte_de"].get<bool>() ? "ja" : "nein");
  const Json& ns = b["nur_im_spiel"];
  aus << fmt::format("Nur im Spiel: {} Gegenstaende ({} mit, {} ohne Wiki-Seite; {} ohne deutschen Namen, {} nur "
                     "englisch, {} ohne Text)\n",
                     ns["anzahl"].get<int>(), ns["mit_seite"].get<int>(), ns["ohne_seite"].get<int>(),
                     ns["ohne_name_de"].get<int>(), ns["nur_englisch"].get<int>(), ns["ohne_text"].get<int>());
  aus << fmt::format("Duos: {} ({} mit deutschem Text, {} mit Platzhaltern)\n\nProben:\n", b["duos"]["anzahl"].get<int>(),
                     b["duos"]["deutsch"].get<int>(), b["duos"]["platzhalter"].get<int>());
  for (const auto& p : b["proben"]) {
    if (p["treffer"].is_null())
      aus << fmt::format("  {:<20} -> (nichts)\n", p["kennung"].get<std::string>());
    else
      aus << fmt::format("  {:<20} -> {}/{} \"{}\" ueber {} [{}]\n", p["kennung"].get<std::string>(),
                         p["bereich"].get<std::string>(), p["slug"].get<std::string>(), p["name"].get<std::string>(),
                         p["treffer"].get<std::string>(), p["sprache"].get<std::string>());
  }
  aus << "gemeinsam(): " << b["gemeinsam"].get<std::string>() << "\n\n";
  // Errors go in as failed checks, which is how they reach the exit code that abschluss returns;
  // skipped checks and warnings follow as plain notes.
  for (const auto& f : r.fehler) p.pruefe(false, f);
  for (const auto& [text, grund] : r.uebersprungen) p.ueberspringe(text, grund);
  for (const auto& w : r.warnungen) p.info("Warnung: " + w);
  return p.abschluss();
}

// Builds, judges and writes: every source is judged, the new compendium and item list are
// checked by the report's own checks in a folder of their own, and only when all of it
// passes do both replace the data folder's files, together. Otherwise nothing is written
// and the message says which check failed.
int bauen(const fs::path& verz) {
  // Flushes the normal output first so that the message does not overtake it on a shared terminal.
  // It returns 1, so a caller can report and leave in one statement.
  const auto nicht_gebaut = [](const std::string& grund) {
    std::cout.flush();
    std::cerr << "Kompendium nicht gebaut: " << grund << std::endl;
    return 1;
  };
  codex_bauen::Bauergebnis e;
  try {
    // Judges the sources and builds both documents in memory; a failure here leaves nothing to
    // clean up.
    e = codex_bauen::vorbereiten(verz);
  } catch (const codex_bauen::Baufehler& f) {
    return nicht_gebaut(f.what());
  }
  const tempordner::Tempordner entwurf("codex-bau");
  if (entwurf.fehler()) return nicht_gebaut("kein Ordner zum Pruefen (" + *entwurf.fehler() + ") - nichts geschrieben.");
  // The pairs hold pointers, so neither document is copied. One attempt without syncing is enough,
  // because these drafts only have to be read back by the self-check below.
  for (const auto& [name, inhalt] : {std::pair{codex_bauen::KOMPENDIUM, &e.kompendium}, std::pair{codex_bauen::ITEMDATEI, &e.items}})
    if (const auto ok = speicher::json_schreiben(entwurf.pfad() / name, *inhalt, 1, {.versuche = 1, .sync = false}); !ok)
      return nicht_gebaut(ok.error() + " - nichts geschrieben.");
  // The data folder still supplies sprites and the run archive; the two new files come from the
  // draft, and the data folder's own pair stays untouched meanwhile.
  const Pruefergebnis r = selbstpruefung(verz, entwurf.pfad());
  if (!r.ok) {
    // The reason names at most five errors; the full report follows, so that the developer sees
    // the figures behind them.
    nicht_gebaut(fmt::format("die Selbstpruefung schlaegt fehl ({}) - nichts geschrieben; {} und {} bleiben, wie sie waren.",
                             verbunden(Json(r.fehler), "; ", 5), codex_bauen::KOMPENDIUM, codex_bauen::ITEMDATEI));
    drucken(r);
    return 1;
  }
  try {
    // Writes the same documents the draft was made from, so what was checked is what lands in the
    // data folder.
    codex_bauen::schreiben(verz, e);
  } catch (const codex_bauen::Baufehler& f) {
    return nicht_gebaut(f.what());
  }
  std::cout << "geschrieben: " << (verz / codex_bauen::KOMPENDIUM).string() << std::endl;
  const Json& b = e.ergaenzung;
  std::cout << fmt::format("items.json ergaenzt: {}/{} mit deutschem Text, {} Faehigkeiten neu gefuellt\n",
                           b["mit_deutsch"].get<int>(), b["items"].get<std::size_t>(), b["neu_gefuellt"].get<int>());
  if (!b["ohne_spieleintrag"].empty()) std::cout << "  ohne Spieleintrag: " << b["ohne_spieleintrag"].dump() << "\n";
  if (!b["ability_abweichend"].empty())
    std::cout << "  Fremdtext weicht ab bei: " << verbunden(b["ability_abweichend"], ", ") << "\n";
  // Prints the result obtained from the draft; the checks are not run a second time on the written
  // files.
  return drucken(r);
}

}  // namespace

int bericht(const std::optional<fs::path>& datenverz) { return drucken(selbstpruefung(datenverz)); }

namespace {

// The command names here, the comparisons in main_ and the list in its message for unknown
// commands are kept by hand and have to agree.
constexpr const char* HILFE =
    "quarn-dev codex [befehl]: das Kompendium codex.json vorbereiten und pruefen.\n"
    "Verbindet die Sprachdateien des Spiels (ueber die Spieltexte, sonst data/spieltexte.json)\n"
    "mit den geernteten Wiki-Dateien items.json, codex_roh.json und begegnung_optionen.json\n"
    "im beschreibbaren Datenordner; ohne Netz.\n"
    "Befehle:\n"
    "  bericht, pruefen     Selbstpruefung mit Bericht (Vorgabe); Ende 0 bestanden, 1 sonst\n"
    "  bauen, speichern     codex.json bauen, items.json um die Spieltexte ergaenzen und beides mit dem\n"
    "                       Bericht pruefen; nur was jede Pruefung besteht, wird zusammen geschrieben\n"
    "  optionen             Optionen der Begegnungen ernten (geschieht ausserhalb dieses Programms)\n"
    "  sprites              benannte Sprites pruefen (fehlende werden ausserhalb geholt)\n"
    "  hilfe, -h, --help    dieser Text\n";

}  // namespace

// Only the first argument counts, in any letter case; without one the report runs. Returns 2 for
// an unknown command, while the report and the build return 0 or 1.
int main_(const std::vector<std::string>& argumente, const std::optional<fs::path>& datenverz) {
  const std::string befehl = argumente.empty() ? "bericht" : klein(argumente.front());
  const fs::path verz = datenverz ? *datenverz : pfade::daten_dir();
  if (befehl == "bericht" || befehl == "pruefen") return bericht(verz);
  if (befehl == "-h" || befehl == "--help" || befehl == "hilfe") {
    std::cout << HILFE;
    return 0;
  }
  if (befehl == "bauen" || befehl == "speichern") return bauen(verz);
  if (befehl == "optionen") {
    // The wiki harvest runs outside this program (no network here): the stand-in
    // only says what the shipped option map holds.
    const auto doc = json_io::lesen(verz / codex_bauen::OPTIONEN_DATEI);
    // Without the file or its map this is null, and the line below then reports 0 encounters.
    const Json& karte = doc ? feld(*doc, "begegnungen") : Json();
    std::cout << "0 Seiten geerntet, Fehler: Ernte nicht eingebaut (" << (karte.is_object() ? karte.size() : 0)
              << " Begegnungen in " << codex_bauen::OPTIONEN_DATEI << ")" << std::endl;
    return 0;
  }
  if (befehl == "sprites") {
    // Fetching runs outside this program: the stand-in fetches nothing and lists the
    // images the compendium names but the sprites folder lacks.
    codex_bauen::anmelden();
    const codex::Codex cx(verz, true);
    // As in the self-check, a name shared by several entries counts once.
    std::set<std::string> benannt, fehlend;
    for (const auto& e : cx.db()["eintraege"]) {
      const Json& s = feld(e, "sprite");
      if (!s.is_string() || s.get<std::string>().empty()) continue;
      benannt.insert(s.get<std::string>());
      std::error_code ec;
      if (!fs::exists(verz / "sprites" / (s.get<std::string>() + ".png"), ec)) fehlend.insert(s.get<std::string>());
    }
    std::cout << fmt::format("0 Sprites geladen, {} benannt, fehlend: {}", benannt.size(),
                             fehlend.empty() ? "keine" : verbunden(sortiert(fehlend), ", "))
              << std::endl;
    // Missing images are only listed; the command ends with 0 either way.
    return 0;
  }
  // The first argument exists here, because an empty list has become "bericht" and returned above.
  // It is shown as typed, not in lower case.
  std::cerr << "Unbekannter Befehl: " << argumente.front() << "\nBekannt: bericht, bauen, optionen, sprites" << std::endl;
  return 2;
}

}  // namespace qv::codex_werkzeug
