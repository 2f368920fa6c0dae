// quarn-dev savefile: console self-check of the save-file decoder on the real save.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "dev/befehle.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/zeit.hpp"
#include "game/history_archive.hpp"
#include "game/savefile.hpp"

namespace {

namespace fs = std::filesystem;
using qv::json_io::Json;

// A sound run is a row of the table, a damaged one "FEHLER: " and its row with
// "DEFEKT"; the last line "OK" or the number of faults.
constexpr qv::pruefrahmen::Format FORMAT{
    .ok = "   ", .fehler = "FEHLER: ", .sprung = "SPRUNG: ", .zeit = "ZEIT: ", .einzug = 3,
    .leerzeile_vor_schluss = true, .bestanden = "OK", .gescheitert = "{n} Fehler",
};

// The exit code is the number of failed entries, held at 255: an exit code keeps
// only its lowest 8 bits, and 256 failures must never read as success.
int fehlercode(const qv::pruefrahmen::Pruefung& p) { return std::min(p.fehlgeschlagen(), 255); }

// Strings come without JSON quotes and null as "-"; everything else is printed as its JSON text.
std::string wert(const Json& w) {
  if (w.is_string()) return w.get<std::string>();
  if (w.is_null()) return "-";
  return qv::json_io::text(w, -1);
}

// A missing key gives an empty cell and a present null gives "-", so the table tells the two
// apart. The contains test must come first: a const object cannot be asked for a key it lacks.
std::string feld(const Json& o, const char* k) { return o.contains(k) ? wert(o[k]) : ""; }

// The file clock has its own epoch and resolution, hence the conversion to system time and the
// cast to the duration lokal_format is given. The file must exist, or last_write_time throws.
std::string aenderungszeit(const fs::path& p) {
  const auto t = fs::last_write_time(p);
  const auto sys = std::chrono::time_point_cast<qv::zeit::Uhr::duration>(std::chrono::file_clock::to_sys(t));
  return qv::zeit::lokal_format("%d.%m.%Y %H:%M:%S", sys);
}

// Lists the save files, decodes the first, and builds the run table that sections 4 to 6 draw on.
// The table's rows are the judged entries; tower, slug coverage, balance and watching only inform.
int selbstpruefung() {
  qv::pruefrahmen::Pruefung p(FORMAT);
  std::cout << "1) Spielstanddateien" << std::endl;
  const auto dateien = qv::savefile::find_save_files();
  if (dateien.empty()) {
    // Where it looked, as this user's folders spell it, so "nothing found" says where.
    for (const auto& ort : qv::savefile::suchorte()) p.info("gesucht: " + ort);
    // A known reason for an unusable save replaces the plain "nichts gefunden"; the check fails
    // either way.
    p.pruefe(false, qv::savefile::spielstand_unbrauchbar().value_or("nichts gefunden"));
    return p.abschluss();
  }
  for (const auto& d : dateien) {
    // A size that cannot be read is shown as 0 instead of ending the listing.
    std::error_code ec;
    const auto groesse = fs::file_size(d, ec);
    std::cout << fmt::format("   {}  ({} Bytes, {})", d, ec ? 0 : groesse, aenderungszeit(d)) << std::endl;
  }

  std::cout << "\n2) Dekodieren: " << dateien.front() << std::endl;
  Json inhalt;
  // A failed read is only printed here: inhalt stays null, the run list below becomes empty, and
  // "kein Verlauf" records the failure.
  try {
    inhalt = qv::savefile::read_save(dateien.front());
  } catch (const std::exception& e) {
    std::cout << "   " << e.what() << std::endl;
  }
  // One branch is a temporary, so the expression yields a copy whose life the reference extends to
  // the end of the function; neuester can therefore point into it. A missing key gives null, which
  // counts as empty too.
  const Json& laeufe = inhalt.is_object() ? inhalt["durchgaenge"] : Json::array();
  if (laeufe.empty()) {
    p.pruefe(false, "kein Verlauf");
    return p.abschluss();
  }
  std::cout << fmt::format("   Wertung {}, Rang {}, Starts {}, Sprache {}, {} Durchgaenge", wert(inhalt["wertung"]),
                           wert(inhalt["rang"]), wert(inhalt["starts"]), wert(inhalt["sprache"]), laeufe.size())
            << std::endl;

  std::cout << "\n3) Durchgaenge" << std::endl;
  std::cout << fmt::format("   {:<8} {:<11} {:<11} {:>4} {:>5} {:>6} {:>7}", "Schl.", "Datum", "Ergebnis", "Tag",
                           "Troph", "Leben", "MaxLP")
            << std::endl;
  // The sound runs as the archive will hold them: date and result through its record.
  std::vector<qv::history_archive::Archivlauf> heile;
  // The first sound entry in list order is taken as the newest; no dates are compared, so this
  // relies on the list running from new to old.
  const Json* neuester = nullptr;
  for (const auto& l : laeufe) {
    // A damaged run counts as one failure and stays out of heile, so the balance in section 6
    // never sees it.
    if (l.contains("fehler")) {
      p.pruefe(false, fmt::format("{:<8} DEFEKT {}", feld(l, "quelle"), feld(l, "fehler")));
      continue;
    }
    if (!neuester) neuester = &l;
    // The reference holds only until the next emplace_back may move the vector's storage; it is
    // not used beyond this pass.
    const auto& lauf = heile.emplace_back(qv::history_archive::Archivlauf::aus(l));
    p.pruefe(true, fmt::format("{:<8} {:<11} {:<11} {:>4} {:>5} {:>6} {:>7}", feld(l, "quelle"),
                               lauf.datum.empty() ? "-" : lauf.datum, lauf.ergebnis, feld(l, "tag"),
                               feld(l, "trophaeen"), feld(l, "leben"), feld(l, "max_lp")));
  }

  std::cout << "\n4) Turm des neuesten Durchgangs" << std::endl;
  if (neuester) {
    // Inside this loop p is a tower item and hides the check of the same name.
    for (const auto& p : (*neuester)["turm"])
      std::cout << fmt::format("   Platz {}  {:<24} {:<20} Schaden {:>6} Abklingzeit {:>5} Krit {}", feld(p, "platz"),
                               feld(p, "name"), p["slug"].is_null() ? "-" : feld(p, "slug"), feld(p, "schaden"),
                               feld(p, "abklingzeit"), feld(p, "krit"))
                << std::endl;
    std::cout << "   Lager: " << (*neuester)["lager"].size() << " Items" << std::endl;
    std::cout << "   Build-Signatur: " << feld(*neuester, "build_signatur") << std::endl;
  }

  std::cout << "\n5) Slug-Abdeckung" << std::endl;
  int mit_slug = 0, alle = 0;
  // A set, so an object met several times without a slug is listed once though each occurrence
  // counts: 10 items with the same unknown object twice give "8 von 10" and one line.
  std::set<std::string> ohne;
  for (const auto& l : laeufe) {
    if (l.contains("fehler")) continue;
    for (const char* teil : {"turm", "lager"})
      for (const auto& p : l[teil]) {
        ++alle;
        if (p["slug"].is_string()) ++mit_slug;
        else ohne.insert(feld(p, "objekt"));
      }
  }
  std::cout << fmt::format("   {} von {} Items mit Slug", mit_slug, alle) << std::endl;
  for (const auto& o : ohne) std::cout << "   ohne Slug: " << o << std::endl;

  std::cout << "\n6) Bilanz je Build-Signatur" << std::endl;
  std::map<std::string, std::pair<int, int>> bilanz;
  for (const auto& lauf : heile) {
    // Runs whose signatures agree in the first 96 bytes share one entry, which starts at 0 and 0.
    // The bindings refer into the map, so the increments land there.
    auto& [siege, niederlagen] = bilanz[feld(lauf.satz, "build_signatur").substr(0, 96)];
    // A run that is neither a strict win nor a strict loss adds to neither side, so a signature
    // can show 0S 0N.
    if (lauf.sieg_streng()) ++siege;
    if (lauf.niederlage_streng()) ++niederlagen;
  }
  for (const auto& [signatur, sn] : bilanz)
    std::cout << fmt::format("   {}S {}N  {}", sn.first, sn.second, signatur.empty() ? "(leer)" : signatur) << std::endl;

  std::cout << "\n7) Beobachtung 8 s" << std::endl;
  int aenderungen = 0;
  // Watches all files found, not just the decoded one. The callback only counts, and the count is
  // not judged.
  qv::savefile::watch_save([&](const std::string&, const Json&) { ++aenderungen; }, dateien, 1.0, 8.0);
  std::cout << "   " << aenderungen << " Aenderung(en) gesehen" << std::endl;

  // Called for its closing line; the exit code comes from fehlercode, so 3 damaged runs end with
  // 3.
  p.abschluss();
  return fehlercode(p);
}

qv::dev::Befehl savefile{"savefile", "befehlszeile.modul.savefile",
                         [] { return selbstpruefung(); }};

}  // namespace
