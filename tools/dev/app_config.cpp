// Developer command line of the settings store: its self-check, run in a temporary
// folder, followed by a look at the real store that changes nothing.
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "dev/befehle.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_config_roh.hpp"
#include "foundation/pfadumschrift.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/speicher.hpp"
#include "foundation/spielfakten.hpp"
#include "foundation/tempordner.hpp"

namespace {
namespace fs = std::filesystem;
using qv::app_config::Json;
using qv::app_config::Konfiguration;
namespace roh = qv::app_config::roh;

// Renders a value for the check's result lines so that its type stays visible: a float goes
// through repr as a double, so 100.0 and 100 read differently, and a text gets single quotes, so
// "92" and 92 do too. Integers, arrays and objects fall through to the JSON text.
std::string darstellen(const Json& w) {
  if (w.is_null()) return "null";
  if (w.is_boolean()) return qv::pywerte::repr(w.get<bool>());
  if (w.is_number_float()) return qv::pywerte::repr(w.get<double>());
  if (w.is_string()) return "'" + w.get<std::string>() + "'";
  return qv::json_io::text(w, -1);
}

// Values compare as stored: 100.0 is not 100 here, the type is part of what is checked.
struct Pruefung {
  qv::pruefrahmen::Pruefung rahmen{qv::pruefrahmen::EINSTELLUNGSSPEICHER};
  // The second comparison is needed because the JSON library's == treats 100 and 100.0 as equal.
  // It looks only at the outermost value; numbers inside an array or object are compared by value
  // alone. A failed check also prints the expected value.
  void pruefen(const std::string& name, const Json& gefunden, const Json& erwartet) {
    const bool ok = gefunden == erwartet && gefunden.is_number_float() == erwartet.is_number_float();
    rahmen.pruefe(ok, fmt::format("{:<46}", name),
                  ok ? darstellen(gefunden) : darstellen(gefunden) + "  erwartet " + darstellen(erwartet));
  }
};

// Plants a settings file for the next load to find. It lives only as long as the temporary folder,
// so it is written without sync.
bool schreiben(const fs::path& datei, const std::string& text) {
  return qv::speicher::schreiben(datei, text, {.sync = false}).has_value();
}

// Counts the broken settings files the store has set aside, recognised by the start of their
// names. A folder that cannot be opened throws, which ends up as a failed check in selbstpruefung.
int kaputt_kopien(const fs::path& ordner) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(ordner))
    if (e.path().filename().string().starts_with("config.kaputt-")) ++n;
  return n;
}

// What a step prints to the console, kept from it.
std::string still(const std::function<void()>& schritt) {
  // Swaps the buffer behind std::cout for the length of the step, so only output that goes through
  // std::cout is caught; std::cerr still reaches the console.
  std::ostringstream gefangen;
  std::streambuf* vorher = std::cout.rdbuf(gefangen.rdbuf());
  try {
    schritt();
  } catch (...) {
    // The old buffer has to be back before the exception leaves: gefangen is destroyed on the way
    // out, and the caller that catches it goes on printing to std::cout.
    std::cout.rdbuf(vorher);
    throw;
  }
  std::cout.rdbuf(vorher);
  return gefangen.str();
}

// The steps share one config.json and build on each other, so their order matters: the reload, for
// instance, expects the size 120 that an earlier step set. An exception skips all the steps after
// it.
void im_temporaeren_ordner_pruefen(Pruefung& p, const fs::path& ordner) {
  const fs::path datei = ordner / "config.json";

  // A new file, the defaults and a caller's default.
  auto k = Konfiguration::laden(datei);
  // Loading alone has to create the file; nothing has been set or saved yet.
  p.pruefen("neue Datei angelegt", fs::exists(datei), true);
  // The number types are part of the expectation: 92 must come back as an integer and 18.0 as a
  // float, or the check fails.
  const std::pair<const char*, Json> vorgaben[] = {
      {"videzar.aktiv", true},
      {"videzar.deckkraft", 92},
      {"videzar.groesse", 100},
      {"videzar.position.links_prozent", 72.5},
      {"videzar.position.oben_prozent", 18.0},
      {"videzar.taktrate_s", 0.7},
      {"videzar.nur_im_vordergrund", false},
      {"daten.letzter_abgleich", nullptr},
      {"daten.mitschnitt", false},
      {"spiel.appid", qv::spielfakten::STEAM_APPID},
      {"spiel.savewatch_versuche", 5},
      {"anwendung.letzte_ansicht", "uebersicht"},
      {"anwendung.fenstergeometrie.breite", 1180},
      {"kuerzel.videzar", "ctrl+alt+o"},
  };
  for (const auto& [pfad, wert] : vorgaben) p.pruefen(std::string("Vorgabe ") + pfad, roh::get(*k, pfad), wert);
  p.pruefen("unbekannter Pfad gibt den Aufruferwert", roh::get(*k, "gibt.es.nicht", "x"), "x");

  // Setting, listeners and clamps.
  Json aufrufe = Json::array();
  // The listener keeps a reference to the local list and records each call as path, old value, new
  // value. The returned function takes it off again.
  auto abmelden = k->beim_aendern([&](const std::string& pfad, const Json& alt, const Json& neu) {
    aufrufe.push_back(Json::array({pfad, alt, neu}));
  });
  p.pruefen("set 92 -> 80 meldet Aenderung", roh::set(*k, "videzar.deckkraft", 80), true);
  p.pruefen("Zuhoerer einmal mit (Pfad, alt, neu)", aufrufe,
            Json::array({Json::array({"videzar.deckkraft", 92, 80})}));
  // The opacity is already 80 here, so this set must return false and leave the list at its one
  // entry.
  p.pruefen("set 80 erneut meldet nichts", roh::set(*k, "videzar.deckkraft", 80), false);
  p.pruefen("Zuhoerer bei gleichem Wert still", aufrufe.size(), 1);
  // Path, value set, value expected back. Out-of-range values land on the nearest limit, as 5
  // becomes 30 and 999 becomes 200. The two halves pin down rounding to the even neighbour: 7.5
  // gives 8, but 6.5 gives 6, where rounding up would give 7.
  const std::tuple<const char*, Json, Json> klemmen[] = {
      {"videzar.deckkraft", 5, 30},
      {"videzar.groesse", 999, 200},
      {"videzar.position.links_prozent", 150, 100.0},
      {"spiel.savewatch_versuche", 0, 1},
      {"spiel.savewatch_versuche", 7.5, 8},
      {"spiel.savewatch_versuche", 6.5, 6},
  };
  for (const auto& [pfad, wert, erwartet] : klemmen) {
    roh::set(*k, pfad, wert);
    p.pruefen(fmt::format("Klemme {} = {}", pfad, darstellen(wert)), roh::get(*k, pfad), erwartet);
  }

  // Unsubscribing.
  abmelden();
  // The clamp steps have made the list longer, so its length is taken afresh. The opacity stands
  // at 30 from the clamps, which makes 77 a real change that a listener still subscribed would
  // hear.
  const auto vorher = aufrufe.size();
  roh::set(*k, "videzar.deckkraft", 77);
  p.pruefen("abgemeldeter Zuhoerer wird nicht gerufen", aufrufe.size(), vorher);

  // Three values go in and two count: the opacity is already 77, while the size goes from the
  // clamped 200 to 120 and mitstarten changes to true.
  p.pruefen("setzen_viele zaehlt nur Aenderungen",
            roh::setzen_viele(*k, {{"videzar.deckkraft", 77}, {"videzar.groesse", 120}, {"spiel.mitstarten", true}}), 2);

  // Forced save and reload.
  roh::set(*k, "videzar.zeige_turm", false, false);
  p.pruefen("erzwungenes Speichern", k->speichern(true), true);
  // Looks for leftovers by file name, using the storage module's own test for temporary names.
  const auto temporaere = [&] {
    bool da = false;
    for (const auto& e : fs::directory_iterator(ordner)) da = da || qv::speicher::ist_temporaer(e.path().filename().string());
    return da;
  };
  p.pruefen("keine temporaere Datei uebrig", temporaere(), false);
  // The old store is released before the file is loaded again, so the values checked next can only
  // come from the disk. The later steps likewise release the store before they plant a new file.
  k.reset();
  k = Konfiguration::laden(datei);
  p.pruefen("neu geladen: videzar.groesse", roh::get(*k, "videzar.groesse"), 120);
  p.pruefen("neu geladen: videzar.zeige_turm", roh::get(*k, "videzar.zeige_turm"), false);
  k.reset();

  // Unknown keys survive, missing ones are filled.
  schreiben(datei, R"({"version": 2, "zukunft": {"a": 1}, "videzar": {"aktiv": false, "neu_schalter": true}})");
  k = Konfiguration::laden(datei);
  // Forced, so that the file holds the merged settings before it is read back directly below.
  k->speichern(true);
  // Read past the store, to see what is really on the disk. An unreadable file becomes an empty
  // object, so the lookup of the unknown branch gives null and fails its check.
  const auto gespeichert = qv::json_io::lesen(datei).value_or(Json::object());
  // A brace list of pairs that start with a text becomes an object, so the expected value is {"a":
  // 1} and not a nested array.
  p.pruefen("unbekannter Zweig bleibt", gespeichert.value("zukunft", Json()), Json{{"a", 1}});
  p.pruefen("unbekannter Schalter bleibt", roh::get(*k, "videzar.neu_schalter"), true);
  p.pruefen("fehlender Schluessel ergaenzt", gespeichert["videzar"].value("deckkraft", Json()), 92);
  p.pruefen("gespeicherter Wert bleibt", roh::get(*k, "videzar.aktiv"), false);
  k.reset();

  // A version-0 file with old names.
  schreiben(datei, R"({"version": 0, "videzar_an": false, "videzar_deckkraft": 55, "videzar_skalierung": 150,)"
                   R"( "kuerzel_videzar": "ctrl+shift+o", "mit_windows_starten": true})");
  k = Konfiguration::laden(datei);
  p.pruefen("gewandert: videzar.aktiv", roh::get(*k, "videzar.aktiv"), false);
  p.pruefen("gewandert: videzar.deckkraft", roh::get(*k, "videzar.deckkraft"), 55);
  p.pruefen("gewandert: videzar.groesse", roh::get(*k, "videzar.groesse"), 150);
  p.pruefen("gewandert: kuerzel.videzar", roh::get(*k, "kuerzel.videzar"), "ctrl+shift+o");
  p.pruefen("gewandert: anwendung.autostart", roh::get(*k, "anwendung.autostart"), true);
  // No save comes between the load and this read: loading an old file must itself write the
  // migrated form back.
  const auto gewandert = qv::json_io::lesen(datei).value_or(Json::object());
  p.pruefen("version 2 auf der Platte", gewandert.value("version", Json()), 2);
  p.pruefen("alter Name videzar_an weg", gewandert.contains("videzar_an"), false);
  k.reset();

  // A broken file. The store's warning is about the check's own planted file, not the
  // user's settings: it is taken and checked here instead of printed.
  schreiben(datei, R"({"videzar": {"aktiv": false)");
  // The planted text lacks its outer closing brace and so is not valid JSON. The store is assigned
  // inside the captured step and used afterwards as usual.
  const std::string warnung = still([&] { k = Konfiguration::laden(datei); });
  p.pruefen("Warnung nennt die unlesbare Datei", warnung.starts_with("WARNUNG: config.json war unlesbar"), true);
  // Exactly one, because no earlier step in this folder planted an unreadable file.
  p.pruefen("kaputte Datei beiseitegelegt", kaputt_kopien(ordner), 1);
  p.pruefen("Vorgabewerte aktiv", roh::get(*k, "videzar.aktiv"), true);
  // Loading must also have replaced the broken file. If it still cannot be read, null is compared
  // with 2 and the check fails.
  const auto repariert = qv::json_io::lesen(datei);
  p.pruefen("Datei wieder gueltig mit version 2", repariert ? repariert->value("version", Json()) : Json(), 2);
  k.reset();

  // Resetting a subtree and everything.
  k = Konfiguration::laden(datei);
  roh::set(*k, "videzar.deckkraft", 50);
  roh::set(*k, "videzar.zeige_turm", false);
  roh::set(*k, "builds.aktives", "mein-build");
  // With a path, only the values below it return to their defaults, so the active build set above
  // must survive. The call without a path further down clears that too.
  roh::zuruecksetzen(*k, "videzar");
  p.pruefen("Teilbaum zurueck: videzar.deckkraft", roh::get(*k, "videzar.deckkraft"), 92);
  p.pruefen("Teilbaum zurueck: videzar.zeige_turm", roh::get(*k, "videzar.zeige_turm"), true);
  p.pruefen("Teilbaum laesst builds.aktives", roh::get(*k, "builds.aktives"), "mein-build");
  Json leerer_pfad = false;
  // A full reset is announced with an empty path instead of one call per setting, so a listener
  // has to handle that case.
  auto ab = k->beim_aendern([&](const std::string& pfad, const Json&, const Json&) {
    if (pfad.empty()) leerer_pfad = true;
  });
  k->zuruecksetzen();
  ab();
  p.pruefen("alles zurueck: builds.aktives", roh::get(*k, "builds.aktives"), nullptr);
  p.pruefen("alles zurueck: Zuhoerer mit leerem Pfad", leerer_pfad, true);

  // The geometry texts.
  p.pruefen("Geometrie ohne Lage", k->geometrie_lesen(), "1180x760");
  roh::setzen_viele(*k, {{"anwendung.fenstergeometrie.links", 200}, {"anwendung.fenstergeometrie.oben", 100}});
  p.pruefen("Geometrie mit Lage", k->geometrie_lesen(), "1180x760+200+100");
  k->schliessen();
}

void echten_speicher_zeigen(const fs::path& ordner) {
  // The real file is read through a copy, so that loading it (which may migrate and
  // write) leaves the user's file as it is.
  const fs::path echt = qv::app_config::konfigpfad();
  std::unique_ptr<Konfiguration> k;
  std::error_code ec;
  if (fs::exists(echt, ec)) {
    // A subfolder of its own, because the checks have left their config.json directly in the
    // temporary folder.
    const fs::path kopie = ordner / "echt" / "config.json";
    fs::create_directories(kopie.parent_path(), ec);
    fs::copy_file(echt, kopie, ec);
    k = Konfiguration::laden(kopie);
  } else {
    // Loading would create the missing file, as the first check shows, so the store is only
    // constructed here.
    k = std::make_unique<Konfiguration>(echt);
  }
  std::cout << "\nEchter Speicher: " << echt.string() << "\n";
  for (const char* pfad : {"videzar.aktiv", "videzar.deckkraft", "videzar.position", "anwendung.letzte_ansicht"})
    std::cout << "  " << fmt::format("{:<30}", pfad) << darstellen(roh::get(*k, pfad)) << "\n";
  std::cout << "  Lade-Meldungen:\n";
  for (const auto& m : k->meldungen()) std::cout << "    " << m << "\n";
  std::cout << "  Protokollordner: " << qv::app_config::protokollordner().string() << "\n";
  std::cout << "  Sicherungsordner: " << qv::app_config::sicherungsordner().string() << "\n";
}

int selbstpruefung() {
  const std::string balken(72, '=');
  const fs::path ordner = qv::app_config::datenordner();
  // The user's file, also when the check runs among others on a copy (which holds a
  // settings file of its own from the start).
  const fs::path datei = qv::pfadumschrift::fuer_nutzer(qv::app_config::konfigpfad().string());
  std::cout << balken << "\napp_config - Selbstpruefung\n"
            << "  Ordner: " << ordner.string() << "\n"
            << "  Datei:  " << datei.string() << " (" << (fs::exists(datei) ? "vorhanden" : "noch nicht da") << ")\n"
            << balken << "\n";
  // Declared outside the try block, so that results gathered before an exception still count in
  // the final tally.
  Pruefung p;
  try {
    const qv::tempordner::Tempordner tmp("app_config");
    // A temporary folder that could not be made throws here and is reported as a failed check. The
    // folder lasts until the end of the try block, so it also serves the copy of the real file.
    im_temporaeren_ordner_pruefen(p, tmp.pfad_oder_ausnahme());
    echten_speicher_zeigen(tmp.pfad());
  } catch (const std::exception& e) {
    p.rahmen.pruefe(false, fmt::format("{:<46}", "Ablauf ohne Ausnahme"), e.what());
  }
  std::cout << "\n" << balken << std::endl;
  // Closes the tally between the two bars; its result becomes the command's exit code.
  const int code = p.rahmen.abschluss();
  std::cout << balken << std::endl;
  return code;
}

qv::dev::Befehl app_config{"app_config", "befehlszeile.modul.app_config",
                           [] { return selbstpruefung(); }};

}  // namespace
