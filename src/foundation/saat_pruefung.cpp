// Self-check of the storage locations and the seeding, run in a temporary folder
// with a simulated uninstalled and installed program; the real roots are restored.
#include <cstdlib>

#include "foundation/json_io.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/saat.hpp"
#include "foundation/speicher.hpp"
#include "foundation/tempordner.hpp"

namespace qv::pfade {
namespace {

using json_io::Json;

// Throws when the folder or the file can't be made. In the setup steps outside a check that ends
// the run through the catch in selbstpruefung(). Without sync the write skips the fsync and the
// sweep for orphaned temporary files, which throwaway files don't need.
void schreiben(const fs::path& datei, const std::string& text) {
  fs::create_directories(datei.parent_path());
  if (auto ok = speicher::schreiben(datei, text, {.sync = false}); !ok) throw std::runtime_error(ok.error());
}

// A missing or unreadable file gives the marker "<fehlt>", which matches no expected content, so
// the comparison fails without a separate existence test.
std::string lesen(const fs::path& datei) { return speicher::lesen(datei).value_or("<fehlt>"); }

using pruefrahmen::Pruefung;

// Points the path functions at a simulated setup. Without `wurzel` the variable is removed, not
// left alone: a value from the developer's own shell would otherwise move the data folder. The
// record of created folders is dropped because it belongs to the roots used before.
void ablage_setzen(const Vorgabe& v, const fs::path& lokal, const std::optional<fs::path>& wurzel) {
  vorgeben(v);
  ::setenv("LOCALAPPDATA", lokal.c_str(), 1);
  if (wurzel) ::setenv(SCHALTER_WURZEL, wurzel->c_str(), 1);
  else ::unsetenv(SCHALTER_WURZEL);
  angelegte_vergessen();
}

void entwicklung_pruefen(Pruefung& p, const fs::path& tmp) {
  const fs::path prog = tmp / "programm";
  const fs::path lokal = tmp / "lokal";
  // Also creates the data folder, which fs::equivalent below needs to exist.
  schreiben(prog / "data" / "verlauf.json", "[]");
  ablage_setzen({.gefroren = false, .projekt = prog}, lokal, std::nullopt);
  // With bereit() a no-op, the seeding seen below comes from the explicit erstbefuellen() calls.
  Zwischenstand::saat_ueberspringen();

  p.pruefe("Entwicklung: data, reports und shots im Programmordner", [&](std::string&) {
    return daten_dir() == prog / "data" && berichte_dir() == prog / "reports" && bilder_dir() == prog / "shots";
  });
  p.pruefe("Entwicklung: Einstellungen und Protokolle im Nutzerordner", [&](std::string&) {
    return konfig_dir() == lokal / ORDNERNAME && protokoll_dir() == lokal / ORDNERNAME / "protokoll" &&
           mitschnitt_dir() == lokal / ORDNERNAME / "mitschnitt";
  });
  p.pruefe("Entwicklung: Mitlieferung ist der Datenordner, das Archiv wird gefunden", [&](std::string&) {
    return fs::equivalent(res_daten_dir(), daten_dir()) && fs::is_regular_file(daten_dir() / "verlauf.json");
  });
  // Shipped and writable folder are the same here, so a run has nothing to copy and must stop
  // before it writes a seed book into the source tree.
  p.pruefe("Entwicklung: Erstbefuellung uebersprungen, kein Saatbuch", [&](std::string&) {
    const auto b = erstbefuellen();
    return b.uebersprungen == "Quelle und Ziel sind derselbe Ordner" && b.gesaet.empty() &&
           !fs::exists(prog / "data" / SAATBUCH);
  });
}

// The checks build on each other: each starts from the files and the seed book the previous ones
// left, so moving or dropping one changes what the later ones see.
void installiert_pruefen(Pruefung& p, const fs::path& tmp) {
  const fs::path exe = tmp / "exe";
  const fs::path mit = tmp / "entpackt" / "data";
  const fs::path lokal = tmp / "lokal2";
  const fs::path daten = lokal / ORDNERNAME / "data";
  fs::create_directories(exe);
  schreiben(mit / "items.json", R"([{"slug": "a", "sprite": "spr_a", "pack": "Frost"}])");
  schreiben(mit / "builds.json", "[]");
  schreiben(mit / "sprites" / "spr_a.png", "png a");
  ablage_setzen({.gefroren = true, .programm = exe, .entpackt = mit.parent_path()}, lokal, std::nullopt);
  Zwischenstand::saat_ueberspringen();

  p.pruefe("Installiert: Ablagen im Nutzerordner, nicht im Entpackordner", [&](std::string&) {
    return daten_dir() == daten && schreib_wurzel() == lokal / ORDNERNAME &&
           mitschnitt_dir() == lokal / ORDNERNAME / "mitschnitt" && res_daten_dir() == mit &&
           daten_dir().string().find(mit.parent_path().string()) == std::string::npos;
  });
  p.pruefe("Erster Start: Dateien, Bild und Saatbuch angelegt", [&](std::string&) {
    const auto b = erstbefuellen();
    return b.gesaet == std::vector<std::string>{"items.json", "builds.json"} && b.sprites == 1 &&
           fs::exists(daten / "sprites" / "spr_a.png") && fs::exists(daten / SAATBUCH) && b.betrieb == "gefroren";
  });
  p.pruefe("Zweiter Start: nichts kopiert", [&](std::string&) {
    const auto b = erstbefuellen();
    return b.gesaet.empty() && b.erneuert.empty() && b.behalten.empty() && b.sprites == 0 && b.fehler.empty();
  });
  // The user's version differs from the seeded one by the added rarity; the merge check further
  // down relies on that value.
  const std::string eigene = R"([{"slug": "a", "sprite": "spr_a", "pack": "Frost", "rarity": "epic"}])";
  // The copy no longer has the recorded sum, but the shipped file still does. Without a new
  // shipped version there is nothing to decide, so the run reports neither a kept nor a merged
  // file.
  p.pruefe("Geaenderte Kopie, gleiche Mitlieferung: bleibt", [&](std::string&) {
    schreiben(daten / "items.json", eigene);
    const auto b = erstbefuellen();
    return lesen(daten / "items.json") == eigene && b.behalten.empty() && !b.verschmolzen;
  });
  // The copy is still the "[]" of the first run and matches its recorded sum, so it counts as
  // untouched and may be replaced.
  p.pruefe("Unberuehrte Kopie, neue Mitlieferung: erneuert", [&](std::string&) {
    schreiben(mit / "builds.json", R"([{"slug": "b1"}])");
    const auto b = erstbefuellen();
    return b.erneuert == std::vector<std::string>{"builds.json"} && lesen(daten / "builds.json") == R"([{"slug": "b1"}])";
  });
  p.pruefe("Geaenderte Kopie, neue Mitlieferung: behalten, neue Summe notiert", [&](std::string&) {
    schreiben(daten / "builds.json", "[\"meins\"]");
    schreiben(mit / "builds.json", "[2]");
    const auto b = erstbefuellen();
    const auto buch = json_io::lesen(daten / SAATBUCH).value_or(Json::object());
    // The book takes the sum of the shipped "[2]", not of the user's text. The next run then finds
    // the shipped file unchanged and doesn't report the same conflict again.
    return b.behalten == std::vector<std::string>{"builds.json"} && lesen(daten / "builds.json") == "[\"meins\"]" &&
           buch["saat"]["builds.json"] == pruefsummen::sha256_hex("[2]");
  });
  p.pruefe("Geaenderte Itemliste, neue Mitlieferung: zusammengefuehrt", [&](std::string&) {
    // The user's entry "a" has no counterpart by slug, so "a2" finds it through the sprite spr_a.
    // Its empty rarity becomes "epic" and its absent pack becomes "Frost"; "b" matches nothing and
    // keeps its empty pack.
    schreiben(mit / "items.json", R"([{"slug": "a2", "sprite": "spr_a", "rarity": ""}, {"slug": "b", "pack": ""}])");
    const auto b = erstbefuellen();
    const auto liste = json_io::lesen(daten / "items.json").value_or(Json());
    // The size is tested before the entries are indexed, since an unreadable list arrives here as
    // null with size 0.
    return b.verschmolzen == std::vector<std::string>{"items.json"} && liste.size() == 2 &&
           liste[0]["slug"] == "a2" && liste[0]["rarity"] == "epic" && liste[0]["pack"] == "Frost" &&
           liste[1]["pack"] == "";
  });
  // Seed folders are compared by presence, not by sum: spr_a.png differs from the shipped image
  // and stays, so only neu/spr_b.png counts, and its subfolder is created along with it.
  p.pruefe("Ordner: geaenderte Bilder bleiben, neue kommen hinzu", [&](std::string&) {
    schreiben(daten / "sprites" / "spr_a.png", "meins");
    schreiben(mit / "sprites" / "neu" / "spr_b.png", "png b");
    const auto b = erstbefuellen();
    return b.sprites == 1 && lesen(daten / "sprites" / "spr_a.png") == "meins" &&
           lesen(daten / "sprites" / "neu" / "spr_b.png") == "png b";
  });
  p.pruefe("datei: fehlende Datei einmal aus der Mitlieferung", [&](std::string&) {
    schreiben(mit / "extra.json", "{}");
    const fs::path kopie = datei("extra.json");
    schreiben(mit / "extra.json", "{\"neu\": 1}");
    // The second datei() call runs before the copy is read, so "{}" shows that a later shipped
    // version doesn't replace an existing copy.
    return kopie == daten / "extra.json" && datei("extra.json") == kopie && lesen(kopie) == "{}";
  });
  p.pruefe("bereit: einmal je Prozess, mit QUARN_DATEN verschobener Wurzel", [&](std::string&) {
    const fs::path verschoben = tmp / "verschoben";
    ::setenv(SCHALTER_WURZEL, verschoben.c_str(), 1);
    Zwischenstand::saat_vergessen();
    const auto erste = bereit();
    // Deleting a seeded file exposes a second run: it would copy builds.json again, whereas the
    // remembered record leaves the gap.
    fs::remove(verschoben / "data" / "builds.json");
    const auto zweite = bereit();
    // Two files, although extra.json now lies in the shipped folder too: that one is fetched by
    // datei() on request, not by the seeding.
    return erste == zweite && erste.gesaet.size() == 2 && !fs::exists(verschoben / "data" / "builds.json");
  });
  p.pruefe("Verschobene Wurzel: Daten und Berichte folgen, Nutzerordner bleibt", [&](std::string&) {
    const fs::path verschoben = tmp / "woanders";
    ::setenv(SCHALTER_WURZEL, verschoben.c_str(), 1);
    // Evaluated here and kept, because the variable changes before the return.
    const bool folgt = daten_dir() == verschoben / "data" && berichte_dir() == verschoben / "reports" &&
                       konfig_dir() == lokal / ORDNERNAME && mitschnitt_dir() == lokal / ORDNERNAME / "mitschnitt";
    ::setenv(SCHALTER_WURZEL, "  ", 1);
    // A root of blanks counts as not set, so the write root falls back to the user folder.
    return folgt && schreib_wurzel() == lokal / ORDNERNAME;
  });
  p.pruefe("res_dir faellt ohne Entpackordner auf den Programmordner zurueck", [&](std::string&) {
    // The folder "fehlt" is never created. This override stays in force for the next check, until
    // the Zwischenstand in selbstpruefung() puts the old one back.
    vorgeben({.gefroren = true, .programm = exe, .entpackt = tmp / "fehlt"});
    return res_dir() == exe;
  });
  p.pruefe("umgebung: mindestens zwoelf Eintraege aus Texten, Wahrheitswerten oder null", [&](std::string&) {
    const Json u = umgebung();
    bool arten = true;
    for (const auto& [k, v] : u.items()) arten = arten && (v.is_string() || v.is_boolean() || v.is_null());
    return u.size() >= 12 && arten;
  });
}

}  // namespace

int selbstpruefung() {
  Pruefung p(pruefrahmen::PFADE);
  const tempordner::Tempordner tmp("pfade");
  // Without a temporary folder no check can run; the failure is recorded as a check of its own, so
  // the result can't pass as a success.
  if (tmp.fehler()) {
    p.pruefe(false, "temporaerer Ordner", *tmp.fehler());
    return p.abschluss();
  }
  {
    // The inner block ends the simulation before the summary: its destructor restores the
    // environment and the seeding state, also after an exception, while the temporary folder still
    // exists.
    Zwischenstand stand;
    try {
      entwicklung_pruefen(p, tmp.pfad());
      installiert_pruefen(p, tmp.pfad());
    } catch (const std::exception& e) {
      // A failed setup step skips the remaining checks but still counts as a failed one.
      p.pruefe(false, "Vorbereitung", e.what());
    }
  }
  return p.abschluss();
}

}  // namespace qv::pfade
