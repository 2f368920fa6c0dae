// The export's developer self-check: a made-up run full of fields that must never
// leave the computer, then the real archive.
#include <initializer_list>
#include <iostream>
#include <memory>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "evaluation/build_identity.hpp"
#include "exchange/ausfuhr.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/pruefrahmen.hpp"
#include "game/history_archive.hpp"

namespace qv::ausfuhr {
namespace {

// Looked up by name in the made-up run; the check then searches the export's text for their
// values, so a value that leaked under another field name is found too.
const char* const GEHEIM[] = {"_wertung", "_rang", "_gesichert", "datum", "gold", "max_lp", "leben", "trophaeen",
                              "einkommen", "glueck", "bonbons", "stufe", "quelle", "lager", "build_signatur"};

// The values are chosen to stand out in a text search. The tower is unsorted with an empty slot,
// and the encounters hold a duplicate and "none", so that sorting and filtering have something to
// do. The rating 1834 also sits inside the stamp, so copying the whole stamp into the export would
// be noticed.
Json erfundener_lauf() {
  return Json::parse(R"({
    "_id": "a1b2c3d4e5f60718", "quelle": "match1", "datum": "2026-07-27", "ergebnis": "sieg", "tag": 14,
    "trophaeen": 10, "leben": 3, "stufe": 7, "max_lp": 1832, "gold": 4711, "einkommen": 5555,
    "glueck": 6666, "bonbons": 7777, "build_signatur": "signatur-geheim",
    "turm": [{"slug": "silver_lance"}, {"slug": "moon_knife"}, {"slug": ""}],
    "lager": [{"slug": "lager_geheim"}],
    "begegnungen": ["spr_b", "spr_a", "spr_b", "none"],
    "_gesichert": "2026-07-27T21:09:33", "_wertung": 1834, "_rang": "Rang-Geheim",
    "_spiel": {"spiel": {"kennung": "feedfacecafebeef"}, "stand": {"wertung": 1834}}
  })");
}

// Used for the export as well as for the values searched in it, so both sides are formatted by the
// same call.
std::string text_von(const Json& j) { return json_io::text(j, -1); }

// Passes each record through Archivlauf::aus, which supplies the typed fields that satz() and the
// filter in ausfuhr() read.
history_archive::Stand stand_aus(std::initializer_list<const Json*> saetze) {
  auto stand = std::make_shared<history_archive::Archivstand>();
  for (const Json* s : saetze)
    stand->laeufe.push_back(std::make_shared<const history_archive::Archivlauf>(history_archive::Archivlauf::aus(*s)));
  return stand;
}

}  // namespace

int selbstpruefung() {
  pruefrahmen::Pruefung p;
  std::cout << "Ausfuhr - Selbstpruefung\n";
  const Json lauf = erfundener_lauf();
  // Each variant breaks one condition and keeps the rest of the good run, so a filter that stops
  // working shows up as an extra record or a wrong count. The separate ids tell the variants
  // apart.
  Json ohne_turm = lauf;
  ohne_turm["_id"] = "ohne-turm";
  ohne_turm["turm"] = Json::array();
  Json unklar = lauf;
  unklar["_id"] = "unklar";
  unklar["ergebnis"] = "unbekannt";
  Json ohne_stempel = lauf;
  ohne_stempel["_id"] = "ohne-stempel";
  ohne_stempel.erase("_spiel");
  // Besides the three permitted fields it carries others that must be dropped; the sighting time
  // appears in "gesehen" and again within "_id".
  const Json gegner = Json::parse(R"([{"turm": [{"slug": "moon_knife"}, {"slug": "silver_lance"}], "ergebnis": "sieg",
    "tag": 12, "datum": "2026-07-27", "quelle": "gegner", "_id": "gegner-2026-07-27T20:00:00-x",
    "spielfassung": "feedfacecafebeef", "gesehen": "2026-07-27T20:00:00", "guete_min": 0.91}])");

  const Json s = satz(history_archive::Archivlauf::aus(lauf));
  // Comparing the key lists as vectors catches a missing, an additional and a misplaced field
  // alike.
  std::vector<std::string> felder;
  for (const auto& [k, v] : s.items()) felder.push_back(k);
  p.pruefe(felder == std::vector<std::string>(ERLAUBT_DURCHGANG.begin(), ERLAUBT_DURCHGANG.end()),
           "Satz hat genau die acht erlaubten Felder", fmt::format("{}", fmt::join(felder, ", ")));
  const Json g = gegnersatz(gegner[0]);
  std::vector<std::string> gfelder;
  for (const auto& [k, v] : g.items()) gfelder.push_back(k);
  p.pruefe(gfelder == std::vector<std::string>(ERLAUBT_GEGNER.begin(), ERLAUBT_GEGNER.end()),
           "Gegnereintrag hat nur die drei erlaubten Felder", fmt::format("{}", fmt::join(gfelder, ", ")));

  // With both arguments given, neither the run archive nor the opponent archive is read for the
  // records.
  const Json datei = ausfuhr(stand_aus({&lauf, &ohne_turm, &unklar, &ohne_stempel}), gegner);
  const std::string text = text_von(datei);
  std::vector<std::string> gefunden;
  for (const char* feld : GEHEIM) {
    const Json& w = lauf.value(feld, Json());
    if (w.is_null()) continue;
    const std::string wert = w.is_string() ? w.get<std::string>() : text_von(w);
    // Values under four characters are not searched, as they would match by chance: "leben" is 3,
    // and that digit already occurs in the exported id.
    if (wert.size() >= 4 && text.find(wert) != std::string::npos) gefunden.push_back(feld);
  }
  p.pruefe(gefunden.empty(), "kein Wert der nie ausgeführten Felder im Export",
           gefunden.empty() ? "keiner" : fmt::format("{}", fmt::join(gefunden, ", ")));
  // Counter-check: if the search could not find 1834 in the source run, an empty result above
  // would prove nothing.
  p.pruefe(text_von(lauf).find("1834") != std::string::npos, "die Suche findet die Wertung im Lauf selbst", "1834");
  // satz() only sorts, so the empty slot must already be gone from turm_slugs when Archivlauf::aus
  // returns.
  p.pruefe(s["turm"] == Json::array({"moon_knife", "silver_lance"}), "turm sortiert, leerer Platz entfernt",
           text_von(s["turm"]));
  p.pruefe(s["gewaehlt"] == Json::array({"spr_a", "spr_b"}), "gewaehlt ohne Doppelte und ohne none, sortiert",
           text_von(s["gewaehlt"]));
  const Json& saetze = datei["durchgaenge"];
  // Four runs go in: one is exported, the unstamped one is counted, and the other two must appear
  // in neither number.
  p.pruefe(saetze.size() == 1 && saetze[0]["id"] == lauf["_id"] && datei["ohne_spielfassung"] == 1,
           "nur der gestempelte Lauf, der ungestempelte gezählt",
           fmt::format("{} Sätze, ohne_spielfassung {}", saetze.size(), text_von(datei["ohne_spielfassung"])));
  p.pruefe(s["spielfassung"] == "feedfacecafebeef", "spielfassung aus dem eigenen Stempel", text_von(s["spielfassung"]));
  // The archetype comes from the item list: a damaged one is named once, with its file.
  if (const auto u = itemliste::ursache()) {
    p.ueberspringe("gruppe = Archetyp der Build-Erkennung", *u, itemliste::LESBAR);
  } else {
    std::string erwartet = "?", grund;
    try {
      // The slugs are given in sorted order here, while the fixture lists them the other way
      // round, so equality also needs a classification that doesn't depend on order.
      erwartet = build_identity::BuildIdentity().classify({"moon_knife", "silver_lance"}).archetype;
    } catch (const std::exception& e) {
      grund = std::string("Build-Erkennung fehlt: ") + e.what();
    }
    // A build identity that can't be made counts as a failure here, with its reason printed as the
    // value; only a damaged item list leads to a skip.
    p.pruefe(grund.empty() && s["gruppe"].is_string() && s["gruppe"] == erwartet, "gruppe = Archetyp der Build-Erkennung",
             grund.empty() ? text_von(s["gruppe"]) : grund);
  }
  p.pruefe(s["beraten"].is_null(), "beraten ohne Angabe ist null", text_von(s["beraten"]));
  bool ausgelassen = true;
  for (const auto& x : saetze) ausgelassen = ausgelassen && x["id"] != "ohne-turm" && x["id"] != "unklar";
  p.pruefe(ausgelassen, "Lauf ohne Turm und unklarer Lauf ausgelassen", ausgelassen ? "ja" : "nein");
  const std::string gtext = text_von(datei["gegnertuerme"]);
  // Searching the text covers any field name, so the time would be found even if it came along
  // inside the id.
  p.pruefe(gtext.find("2026-07-27T20:00:00") == std::string::npos && gtext.find("0.91") == std::string::npos,
           "Gegnereintrag ohne Sichtungszeit und Lesegüte", gtext);
  // The 2 is written out instead of FORM, so changing the constant fails this check until the line
  // is adapted too.
  p.pruefe(datei["form"] == 2 && datei["erzeugt"].get<std::string>().size() == 10, "form 2, erzeugt mit 10 Zeichen",
           fmt::format("{} / {}", text_von(datei["form"]), text_von(datei["erzeugt"])));

  // An exception in this block ends as a skipped check, so a machine with an unreadable archive
  // doesn't fail the run.
  try {
    // Read as it stands: a damaged archive is the user's to keep, not the check's to set aside.
    const Json echt = ausfuhr(history_archive::archivstand_unveraendert());
    int beraten = 0;
    bool nur_erlaubte = true;
    for (const auto& x : echt["durchgaenge"]) {
      if (x["beraten"] == true) ++beraten;
      std::size_t i = 0;
      // Keys must match from the front. A ninth key stops at i < 8 before the array is read past
      // its end, and after the first mismatch the result stays false for all later records.
      for (const auto& [k, v] : x.items()) nur_erlaubte = nur_erlaubte && i < 8 && k == ERLAUBT_DURCHGANG[i++];
    }
    for (const auto& x : echt["gegnertuerme"]) {
      std::size_t i = 0;
      // Same comparison against the three opponent fields; both loops share one flag, so a single
      // wrong key in either list fails the check.
      for (const auto& [k, v] : x.items()) nur_erlaubte = nur_erlaubte && i < 3 && k == ERLAUBT_GEGNER[i++];
    }
    std::cout << fmt::format("  echtes Archiv: {} Durchgaenge, {} Gegnertuerme, {} beraten\n",
                             echt["durchgaenge"].size(), echt["gegnertuerme"].size(), beraten);
    // An export without records shows no field at all: nothing to judge.
    p.pruefe_ueber(echt["durchgaenge"].size() + echt["gegnertuerme"].size(), "nichts im echten Export", nur_erlaubte,
                   "echter Export nur mit erlaubten Feldern", nur_erlaubte ? "ja" : "nein");
  } catch (const std::exception& e) {
    p.ueberspringe_mit_zeile("echter Export nur mit erlaubten Feldern",
                             fmt::format("  echtes Archiv nicht lesbar ({}) - uebersprungen", e.what()));
  }
  return p.abschluss();
}

}  // namespace qv::ausfuhr
