// Developer self-check of the run model: identifiers, build recognition,
// migration, a write and read back, the derivation from archive records and the
// mirror rules, all in a temporary folder.
#include <iostream>

#include <fmt/format.h>

#include "foundation/json_io.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/speicher.hpp"
#include "foundation/tempordner.hpp"
#include "game/run_schema.hpp"

namespace qv::run_schema {

namespace {

using Zaehler = pruefrahmen::Pruefung;

// Takes any JSON value, so the tests can write files that speichern would not produce, such as one
// without the derivation mark.
void schreibe(const fs::path& p, const Json& inhalt) {
  (void)speicher::schreiben(p, json_io::text(inhalt, 2));
}

Json satz(std::string_view datum, std::string_view id, bool mit_zahlen) {
  Json s = Json::object();
  s["quelle"] = "match1";
  s["datum"] = datum;
  s["ergebnis"] = "sieg";
  s["tag"] = 14;
  Json turm = Json::array();
  turm.push_back({{"objekt", "obj_a"}, {"slug", "item-a"}, {"schaden", 40.0}, {"abklingzeit", 2.0}, {"platz", 1}});
  turm.push_back({{"objekt", "obj_b"}, {"schaden", 60.0}, {"gift", 25.0}, {"abklingzeit", 1.0}, {"platz", 2}});
  s["turm"] = std::move(turm);
  s["platz_verbesserungen"] = Json::object();
  // Without the figures the record forces durchgang_aus_verlauf to work them out from the tower,
  // which ableitung compares with the stored ones.
  if (mit_zahlen) {
    s["schaden_roh"] = 100.0;
    s["schaden_status"] = 25.0;
    s["schaden_je_zyklus"] = 125.0;
    s["kampfkraft"] = 105.0;
  }
  s["_id"] = id;
  s["_gesichert"] = "2026-07-27T17:51:45";
  return s;
}

void bezeichner(Zaehler& z) {
  z.pruefe(fingerabdruck({"b", "a"}) == fingerabdruck({"a", "b", "a"}), "fingerabdruck haengt von Reihenfolge ab");
  // The input " A " also carries blanks, so trimming is tested along with the case.
  z.pruefe(fingerabdruck({" A ", "b"}) == fingerabdruck({"a", "b"}), "fingerabdruck unterscheidet Gross/Klein");
  z.pruefe(fingerabdruck({"a", "b"}) != fingerabdruck({"a", "c"}), "fingerabdruck gleich fuer andere Mengen");
  z.pruefe(fingerabdruck({}).empty(), "fingerabdruck der leeren Menge nicht leer");
  // The two sets share the legendary and one common item and differ in the second common item
  // only, which must not show in the signature.
  const Raritaeten rar{{"leg", "legendary"}, {"com", "common"}, {"com2", "common"}, {"com3", "common"}};
  z.pruefe(signatur({"leg", "com", "com2"}, &rar, 2) == signatur({"leg", "com", "com3"}, &rar, 2),
           "signatur haengt an Fuellern");
  // Two empty sets count as equal (1.0), while an empty and a filled one share nothing (0.0).
  z.pruefe(aehnlichkeit({"a", "b"}, {"a", "b"}) == 1.0 && aehnlichkeit({"a", "b"}, {"c"}) == 0.0 &&
               aehnlichkeit({}, {}) == 1.0 && aehnlichkeit({}, {"a"}) == 0.0,
           "aehnlichkeit");
}

void erkennung(Zaehler& z) {
  const Json vorlagen = Json::parse(R"([
    {"slug": "abc", "name": "ABC", "core": ["a", "b", "c"], "items": ["a", "b", "c"]},
    {"slug": "fuenf", "name": "Fuenf", "core": ["c1","c2","c3","c4","c5"], "items": ["c1","c2","c3","c4","c5","x","y"]}
  ])");
  // The tower holds all five core parts plus "y", which the template lists under items but not
  // under core. It must therefore not appear as an extra, and the missing "x" must not lower the
  // match of 1.0.
  const auto meta = erkenne_build({"c1", "c2", "c3", "c4", "c5", "y"}, vorlagen);
  z.pruefe(meta.art == BuildArt::META && meta.uebereinstimmung == 1.0 && meta.kern_treffer == 5 &&
               meta.fehlend.empty() && meta.zusaetzlich.empty(),
           "Vorlage mit vollem Kern nicht erkannt");
  // Two of the three core parts are too few for the template, so the build gets a slug made of
  // "eigen:" and its own signature.
  const auto knapp = erkenne_build({"a", "b"}, vorlagen);
  z.pruefe(knapp.art == BuildArt::EIGEN && knapp.slug == "eigen:" + knapp.signatur,
           "zwei von drei Kernteilen zaehlt als Vorlage");
  const auto leer = erkenne_build({}, vorlagen);
  z.pruefe(leer.art == BuildArt::UNBEKANNT && leer.fingerabdruck.empty(), "leerer Turm nicht unbekannt");
}

// The oldest form is a bare list with English keys. Migration has to wrap it in an object with a
// version and translate both the keys and the value "win".
void wanderung(Zaehler& z) {
  const Json alt = Json::parse(R"([{"run_id": "x1", "result": "win", "day": 12, "items": ["a", "b"]}])");
  const Json neu = migriere(alt);
  const Json& lauf = neu["durchgaenge"][0];
  z.pruefe(neu["schema_version"] == 1 && lauf["ergebnis"] == "sieg" && lauf["tag_erreicht"] == 12 &&
               lauf["rovaz_items"] == Json::parse(R"(["a", "b"])"),
           "alte Liste nicht richtig gewandert");
  // The call has to throw, so reaching the line after it is the failure. An exception of another
  // type leaves this function and is counted in selbstpruefung.
  try {
    migriere(Json::parse(R"({"schema_version": 6, "durchgaenge": []})"));
    z.pruefe(false, "Fassung 6 nicht abgelehnt");
  } catch (const Unbrauchbar& e) {
    z.pruefe(std::string_view(e.what()).starts_with("Datei hat Fassung 6"), "falsche Meldung fuer Fassung 6");
  }
}

void schreiben_lesen(Zaehler& z, const fs::path& ordner) {
  Protokoll p;
  Durchgang d = Durchgang::from_dict(Json::parse(R"({"run_id": "r1", "ergebnis": "niederlage", "tag_erreicht": 9,
      "schaden_je_item": [{"slug": "a", "ausloesungen": 7}]})"));
  // The origin is set by hand because it has to survive the round trip too, not just the run's
  // values.
  d.setze_herkunft("tag_erreicht", Quelle::BILDSCHIRM, 0.8);
  p.anhaengen(d);
  const fs::path datei = speichern(p, ordner / "eigen.json");
  const Protokoll zurueck = laden(datei);
  z.pruefe(zurueck.size() == 1, "geschriebener Durchgang nicht zurueckgelesen");
  // Guards the access to element 0; the failed size check above has already been counted.
  if (zurueck.size() == 1) {
    const auto& r = zurueck.durchgaenge[0];
    z.pruefe(r.ergebnis == Ergebnis::NIEDERLAGE && r.schaden_je_item.size() == 1 &&
                 r.schaden_je_item[0].ausloesungen == 7 && r.quelle_von("tag_erreicht") == Quelle::BILDSCHIRM,
             "Durchgang nach dem Zuruecklesen veraendert");
  }
}

void ableitung(Zaehler& z) {
  const Durchgang voll = durchgang_aus_verlauf(satz("2026-07-27", "abc123", true));
  // The ID is the date without its dashes, a dash and the record's _id.
  z.pruefe(voll.run_id == "20260727-abc123", "Lauf-ID aus Datum und _id falsch: " + voll.run_id);
  z.pruefe(voll.ende == "2026-07-27", "ende ist nicht das Datum");
  z.pruefe(voll.schaden_gesamt == 125.0, "schaden_gesamt ist nicht schaden_je_zyklus");
  z.pruefe(voll.zusatz["kennzahlen_nachgerechnet"] == false, "volle Kennzahlen als nachgerechnet markiert");
  z.pruefe(voll.quelle_von("schaden_gesamt") == Quelle::ABGELEITET, "Turmstaerke nicht als berechnet markiert");

  const Durchgang alt = durchgang_aus_verlauf(satz("2026-07-27", "abc123", false));
  // The same record without stored figures must lead to the same numbers; only the
  // kennzahlen_nachgerechnet mark may tell the two apart.
  bool gleich = alt.schaden_gesamt == voll.schaden_gesamt;
  for (const char* k : KENNZAHL_FELDER) gleich = gleich && alt.zusatz[k] == voll.zusatz[k];
  z.pruefe(gleich, "nachgerechnete Kennzahlen weichen von den gespeicherten ab");
  z.pruefe(alt.zusatz["kennzahlen_nachgerechnet"] == true, "Nachrechnung nicht markiert");

  // Date and _id are empty as well, so this also covers the date part of the run ID, which becomes
  // eight zeros.
  Json ohne_turm = satz("", "", false);
  ohne_turm.erase("turm");
  const Durchgang leer = durchgang_aus_verlauf(ohne_turm);
  z.pruefe(leer.rovaz_items.empty() && !leer.schaden_gesamt && leer.run_id.starts_with("00000000-"),
           "Satz ohne Turm ergibt Items oder Schaden");
}

// The steps build on each other: the archive is written once and the mirror beside it is
// overwritten again and again. The archive holds two runs and each rival file one, so a size of 2
// proves that the archive was used and 1 that the file itself was read.
void spiegel(Zaehler& z, const fs::path& ordner) {
  const fs::path archiv = ordner / VERLAUF_NAME;
  Json inhalt = Json::object();
  inhalt["erste_sicherung"] = "2026-07-01T10:00:00";
  inhalt["letzte_sicherung"] = "2026-07-27T17:51:45";
  inhalt["durchgaenge"] = Json::array({satz("2026-07-26", "a1", true), satz("2026-07-27", "a2", true)});
  schreibe(archiv, inhalt);

  z.pruefe(laden(ordner / SPIEGEL_NAME).size() == 2, "fehlender Spiegel liefert nicht das Archiv");

  // This mirror names the archive as its source but holds a run the archive lacks, so it must lose
  // against the archive.
  Protokoll alt;
  alt.durchgaenge.push_back(Durchgang::from_dict(Json::parse(R"({"run_id": "alt"})")));
  alt.abgeleitet_aus = VERLAUF_NAME;
  speichern(alt, ordner / SPIEGEL_NAME);
  z.pruefe(laden(ordner / SPIEGEL_NAME).size() == 2, "veralteter Spiegel wurde geglaubt");
  z.pruefe(laden(ordner / SPIEGEL_NAME, false).size() == 1, "ohne Ableitung nicht der Spiegel selbst");

  // No derivation mark this time: under the mirror's name the archive still wins, while the same
  // content under another name is read as it stands.
  Json fremd = Json::object();
  fremd["durchgaenge"] = Json::array({Json::parse(R"({"run_id": "f1"})")});
  schreibe(ordner / SPIEGEL_NAME, fremd);
  z.pruefe(laden(ordner / SPIEGEL_NAME).size() == 2, "unmarkierter runs.json neben dem Archiv wurde geglaubt");
  schreibe(ordner / "anders.json", fremd);
  z.pruefe(laden(ordner / "anders.json").size() == 1, "fremde Datei nicht wie sie ist gelesen");
  // The mark alone now decides, since the file name stays "anders.json". The object keeps the mark
  // for the folder without an archive further down.
  fremd[ABLEITUNG_SCHLUESSEL] = VERLAUF_NAME;
  schreibe(ordner / "anders.json", fremd);
  z.pruefe(laden(ordner / "anders.json").size() == 2, "als abgeleitet markierte Datei nicht abgeleitet");

  (void)speicher::schreiben(ordner / SPIEGEL_NAME, "{\"durchgaenge\": [");
  z.pruefe(laden(ordner / SPIEGEL_NAME).size() == 2 && laden(archiv).size() == 2, "abgeschnittener Spiegel");

  // With no archive to fall back on, a missing file means no runs, but a damaged one has to be
  // reported instead of passing for empty.
  const fs::path ohne = ordner / "ohne_archiv";
  fs::create_directories(ohne);
  schreibe(ohne / SPIEGEL_NAME, fremd);
  z.pruefe(laden(ohne / "fehlt.json").empty(), "fehlende Datei ohne Archiv nicht leer");
  (void)speicher::schreiben(ohne / SPIEGEL_NAME, "{kaputt");
  bool geworfen = false;
  try {
    laden(ohne / SPIEGEL_NAME);
  } catch (const Unbrauchbar&) {
    geworfen = true;
  }
  z.pruefe(geworfen, "kaputter runs.json ohne Archiv nicht gemeldet");
}

}  // namespace

// The temporary folder lives until the return, so the tests that write files share it. An
// exception ends the remaining groups and counts as one failed check, so z.abschluss() still gives
// the result.
int selbstpruefung() {
  std::cout << "Selbsttest run_schema\n";
  Zaehler z(pruefrahmen::RUN_SCHEMA);
  const tempordner::Tempordner ordner("run_schema");
  try {
    bezeichner(z);
    erkennung(z);
    wanderung(z);
    // The path is asked for inside the try block, so an exception from it is counted like any
    // other.
    schreiben_lesen(z, ordner.pfad_oder_ausnahme());
    ableitung(z);
    spiegel(z, ordner.pfad_oder_ausnahme());
  } catch (const std::exception& e) {
    z.pruefe(false, fmt::format("unerwarteter Fehler: {}", e.what()));
  }
  return z.abschluss();
}

}  // namespace qv::run_schema
