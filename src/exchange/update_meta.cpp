// The website's build statistics ("meta"), the update module's developer command
// line and its self-check.
#include <algorithm>
#include <chrono>
#include <iostream>

#include <fmt/format.h>

#include "exchange/http.hpp"
#include "exchange/update.hpp"
#include "exchange/webseite.hpp"
#include "foundation/abschirmung.hpp"
#include "foundation/formatierung.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/json_schnell.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/speicher.hpp"
#include "foundation/version.hpp"
#include "game/spielversion.hpp"

namespace qv::update {
namespace {

// 4u << 20 is 4 * 1048576 = 4194304 bytes, passed to holen together with the time limit when the
// statistics are fetched.
constexpr std::size_t META_MAX = 4u << 20;

std::string als_text(const Json& wert) { return json_io::text(wert, 1); }

// Age in seconds by the file clock. The 0.0 returned on failure looks like a file written just
// now, so the caller has to test ec before using the value. A modification time ahead of the clock
// gives a negative age.
double alter_s(const fs::path& datei, std::error_code& ec) {
  const auto zeit = fs::last_write_time(datei, ec);
  if (ec) return 0.0;
  return std::chrono::duration<double>(fs::file_time_type::clock::now() - zeit).count();
}

// Every file below the folder in the manifest's `dateien` form, sorted by path.
Json verzeichnis(const fs::path& ordner) {
  std::vector<std::string> rels;
  std::error_code ec;
  // Errors go into ec instead of being thrown: a folder that cannot be opened gives an empty list,
  // which selbstpruefung treats as a failure.
  for (auto it = fs::recursive_directory_iterator(ordner, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec)) rels.push_back(fs::relative(it->path(), ordner, ec).generic_string());
  std::sort(rels.begin(), rels.end());
  Json dateien = Json::object();
  for (const auto& rel : rels) {
    // A file whose checksum cannot be computed is left out rather than listed without one, so the
    // result can hold fewer entries than the folder has files.
    const auto summe = pruefsummen::sha256_datei(ordner / rel);
    if (!summe) continue;
    dateien[rel] = {{"groesse", fs::file_size(ordner / rel, ec)}, {"pruefsumme", *summe}, {"hinterlegt", true}};
  }
  return dateien;
}

// The division is done in floating point and stellen fills the nested precision field: mb(1572864,
// 1) gives "1.5", mb(1572864, 0) a whole number.
std::string mb(long long bytes, int stellen) { return fmt::format("{:.{}f}", bytes / 1048576.0, stellen); }

// The comparison with the installed files runs only when the website was reachable. Being
// unreachable is an answer like any other here, so the exit code is 0 either way. The summary line
// counts all files to load, while the list below it stops after ten names.
int pruefen_zeigen() {
  const Pruefbefund befund = pruefen();
  std::cout << als_text(befund) << "\n";
  if (!befund.erreichbar) return 0;
  const Unterschiedsbefund u = unterschied();
  std::cout << "\n"
            << fmt::format("zu laden: {} Dateien, {} MB (Programm gesamt {} MB)", u.dateien.size(), mb(u.bytes, 1),
                           mb(u.gesamt_bytes, 0))
            << "\n";
  for (std::size_t i = 0; i < u.dateien.size() && i < 10; ++i) std::cout << "   " << u.dateien[i] << "\n";
  return 0;
}

// The fetch is forced, so the age of the stored copy plays no part. meta() then reads the copy
// back from disk: when the fetch failed, the groups printed below the failure come from the copy
// stored earlier, if there is one.
int meta_zeigen() {
  std::cout << als_text(meta_holen(true)) << "\n";
  const Json gruppen = meta();
  for (std::size_t i = 0; i < gruppen.size() && i < 5; ++i) {
    const Json& g = gruppen[i];
    // The website's counts as the views show figures: one no count can be (-1, 2.5, none) is "–".
    const auto anzahl = [&](const char* feld) {
      const auto n = ganzzahl::anzahl<std::int64_t>(json_io::feld(g, feld));
      return n ? std::to_string(*n) : std::string(app_theme::LEERWERT);
    };
    const Json& gruppe = json_io::feld(g, "gruppe");
    // The group name is padded on the right to 12 characters; a longer name is printed whole and
    // shifts the counts.
    std::cout << fmt::format("   {:<12} {} von {}\n", gruppe.is_string() ? gruppe.get<std::string>() : std::string(app_theme::LEERWERT),
                             anzahl("siege"), anzahl("durchgaenge"));
  }
  return 0;
}

}  // namespace

// meta_holen writes to this path and meta reads from it; the file is the only link between the
// two.
fs::path metapfad() { return pfade::daten_dir() / META_DATEI; }

// The two shapes differ: a result that was not fetched carries grund but no gruppen, stand or
// bytes, so a reader has to look at geholt first.
void to_json(Json& j, const Metabefund& b) {
  if (!b.geholt) {
    j = {{"geholt", false}, {"grund", b.grund}, {"pfad", b.pfad}};
    return;
  }
  j = {{"geholt", true}, {"pfad", b.pfad}, {"gruppen", b.gruppen}, {"stand", b.stand}, {"bytes", b.bytes}};
}

// Fetches the statistics and stores them, each check coming before the write: a body that is
// empty, badly encoded, no JSON or of the wrong form leaves the earlier copy in place for meta().
// The path is filled in first, so it is present in failures as well.
Metabefund meta_holen(bool erzwingen) {
  Metabefund b;
  const fs::path pfad = metapfad();
  b.pfad = pfad.string();
  const auto nicht = [&](std::string grund) {
    b.grund = std::move(grund);
    return b;
  };
  std::error_code ec;
  // The stored copy spares the fetch only when its age could be read and lies below
  // META_HALTBAR_S. If the time cannot be read, the fetch goes ahead.
  if (!erzwingen && fs::exists(pfad, ec)) {
    const double alter = alter_s(pfad, ec);
    if (!ec && alter < META_HALTBAR_S) return nicht("noch frisch");
  }
  const auto koerper = holen(webseite::adresse(META_PFAD), ZEITGRENZE_S, META_MAX);
  if (!koerper || koerper->empty()) return nicht("nicht erreichbar");
  // Decoded as the stores are: invalid UTF-8 is a failure with its reason, never U+FFFD in the copy.
  if (auto mangel = json_io::utf8_mangel(*koerper)) return nicht(std::move(*mangel));
  const auto j = json_schnell::streng_parsen(*koerper);
  if (!j) return nicht("kein JSON");
  // The test for "fassungen" is also the precondition for the lookups below: j is const, so
  // indexing cannot add a missing key.
  if (!j->is_object() || !j->contains("fassungen")) return nicht("unerwartete Form");
  if (auto ok = speicher::json_schreiben(pfad, *j, -1); !ok) return nicht(ok.error());
  // Adds up the groups over all versions: lists of 3 and 4 groups add 7. Entries that are no list
  // are passed over, and a "fassungen" that is no object adds nothing, yet the fetch still counts
  // as done.
  if ((*j)["fassungen"].is_object())
    for (const auto& [kennung, liste] : (*j)["fassungen"].items())
      if (liste.is_array()) b.gruppen += liste.size();
  b.geholt = true;
  b.stand = json_io::feld(*j, "stand");
  // The size of the body as received, not of the file written from the parsed value.
  b.bytes = koerper->size();
  return b;
}

// Answers from the stored copy alone and never fetches. Without a version given, the game's own
// one selects the list.
Json meta(const std::optional<std::string>& spielfassung) {
  const auto kopie = json_io::lesen(metapfad());
  if (!kopie) return Json::array();
  std::string kennung;
  if (spielfassung) {
    kennung = *spielfassung;
  } else {
    // An exception while finding out the game version is not passed on; the lookup below then runs
    // with kennung unset.
    try {
      const Json v = spielversion::version();
      if (v["kennung"].is_string()) kennung = v["kennung"].get<std::string>();
    } catch (const std::exception&) {
    }
  }
  const Json& liste = json_io::feld(json_io::feld(*kopie, "fassungen"), kennung);
  // Whatever was found that is no list becomes an empty array, so a caller such as meta_zeigen can
  // index up to size() without testing the type.
  return liste.is_array() ? liste : Json::array();
}

// Exactly one known switch is accepted. No argument runs the self-check and returns its result;
// anything else, including both switches together, prints the usage and returns 2.
int befehlszeile(const std::vector<std::string>& argumente) {
  if (argumente.empty()) return selbstpruefung();
  if (argumente.size() == 1 && argumente[0] == "--pruefen") return pruefen_zeigen();
  if (argumente.size() == 1 && argumente[0] == "--meta") return meta_zeigen();
  std::cerr << "Aufruf: quarn-dev update [--pruefen | --meta]\n";
  return 2;
}

int selbstpruefung() {
  std::cout << "Selbstpruefung Programmaktualisierung " << version::VERSION << "\n";
  pruefrahmen::Pruefung p;
  // The website's address is read from a copy of the settings (loading the user's file
  // would complete and write it), and the trial downloads go into the copy's folder.
  const abschirmung::Abschirmung schirm("update");
  // Without the working copy the later checks would run against the user's own settings, so the
  // run ends here with one failed check.
  if (schirm.fehler()) {
    p.pruefe(false, "Arbeitskopie der Einstellungen", *schirm.fehler());
    return p.abschluss();
  }

  // hier is the version installed, dort the one offered, and neuer the answer expected from
  // neuer(dort, hier).
  struct Paar {
    const char* hier;
    const char* dort;
    bool neuer;
  };
  // The first two pairs tell a comparison by number from one by text: 13 is greater than 9, but as
  // text "0.9.0" sorts after "0.13.0". The last pair expects that a release does not count as
  // newer than its own "-rc1".
  const Paar paare[] = {{"0.9.0", "0.13.0", true}, {"0.13.0", "0.9.0", false}, {"0.13.0", "0.13.0", false},
                        {"0.13.0", "0.13.1", true}, {"1.0.0-rc1", "1.0.0", false}};
  const bool alle = std::all_of(std::begin(paare), std::end(paare), [](const Paar& f) { return neuer(f.dort, f.hier) == f.neuer; });
  p.pruefe(alle, "Fassungsvergleich ueber fuenf Paare", alle ? "alle richtig" : "falsch");
  p.pruefe(zahlen("0.13.0") > zahlen("0.9.0"), "0.9.0 gegen 0.13.0", "0.13.0 ist neuer");

  // In a development run there is no installed program: the shipped data stand in for it.
  std::error_code ec;
  const fs::path ordner = fs::is_directory(programmordner(), ec) ? programmordner() : pfade::res_daten_dir();
  const Json liste = fs::is_directory(ordner, ec) ? verzeichnis(ordner) : Json::object();
  // A manifest made from the folder itself, with checksums computed a moment ago, so comparing it
  // with the same folder must find nothing to load.
  const Json eigener = {{"fassung", std::string(version::VERSION)}, {"dateien", liste}};
  const Unterschiedsbefund u = unterschied(eigener, ordner);
  // Without a list the two checks fail, naming the folder that gave none: "0 zu laden"
  // over no files would read as a pass.
  const std::string ohne_liste = fmt::format("keine Dateiliste: {} fehlt oder ist leer", ordner.string());
  p.pruefe(!liste.empty() && u.dateien.empty(), "Programmordner gegen die eigene Dateiliste",
           liste.empty() ? ohne_liste : fmt::format("{} zu laden", u.dateien.size()));
  Json verstellt = eigener;
  // 64 characters is the length of a SHA-256 checksum in hexadecimal, so the entry keeps its form
  // and only its value is wrong; exactly one file must then be reported. begin() of an empty
  // object has no value to change, hence the condition.
  if (!liste.empty()) verstellt["dateien"].begin().value()["pruefsumme"] = std::string(64, '0');
  const Unterschiedsbefund v = unterschied(verstellt, ordner);
  p.pruefe(!liste.empty() && v.dateien.size() == 1, "dieselbe Liste mit 64 Nullen beim ersten Pfad",
           liste.empty() ? ohne_liste : fmt::format("{} zu laden", v.dateien.size()));

  const std::string adresse = merkzettel_adresse();
  // Judged as the submission's check judges its address.
  p.pruefe_ohne(http::https_nicht_pruefbar(adresse), adresse.starts_with("https://"), "Merkzettel-Adresse mit HTTPS", adresse);
  // Without a network the website's manifest can't be judged: skipped with why. A
  // manifest the website gave and that was refused for its form is judged, and fails.
  const Stand geholt = stand_holen();
  const auto& live = geholt.merkzettel;
  // Without a manifest endung is null and cannot equal ".bin". A refused manifest therefore fails
  // the check below, while an unreachable website is skipped through ohne_netz.
  const Json endung = live ? json_io::feld(*live, "dateien_endung") : Json();
  std::optional<std::string> ohne_netz;
  if (!live && !geholt.ungueltig) ohne_netz = fmt::format("Webseite nicht erreichbar ({}: {})", adresse, geholt.unerreichbar);
  p.pruefe_ohne(ohne_netz, endung == ".bin", "dateien_endung des Merkzettels der Webseite",
                live ? json_io::py_text(endung) : geholt.ungueltig.value_or(""));
  p.pruefe(std::string_view(META_BESCHREIBUNG).find("keine Einwilligung") != std::string_view::npos,
           "Beschreibung des Meta-Abrufs", META_BESCHREIBUNG);

  const fs::path probe = pfade::schreib_wurzel() / "aktualisierung-selbsttest";
  const Ladebefund gleich = laden(Json{{"fassung", std::string(version::VERSION)}, {"dateien", Json::object()}}, ordner, probe);
  p.pruefe(gleich.geladen == 0, "laden mit der eigenen Fassung ohne Dateien", fmt::format("{} geladen", gleich.geladen));
  // Judged by its reason, since a count of 0 would not tell why nothing was loaded.
  const Ladebefund alt = laden(Json{{"fassung", "0.0.1"}, {"dateien", Json::object()}}, ordner, probe);
  p.pruefe(alt.grund == KEINE_NEUERE, "laden mit Fassung 0.0.1", alt.grund);
  fs::remove_all(probe, ec);

  // tauschskript only builds the lines as text. The paths and the process number are made up;
  // nothing is written or run, and the checks below read the lines.
  const auto skript = tauschskript("/opt/Programm", {programmname()}, "/opt/Ablage", "/opt/Ablage/tausch.log", 4242,
                                   "/opt/Ablage/tausch.sh");
  // Gives the index of the first matching line, or n when none matches. Below, "== n" therefore
  // means absent and "< n" present, and skript is indexed only in the second case.
  auto zeile_mit = [&](auto bedingung) {
    return std::find_if(skript.begin(), skript.end(), bedingung) - skript.begin();
  };
  const auto n = static_cast<long>(skript.size());
  const auto timeout = zeile_mit([](const std::string& z) { return z.find("timeout") != std::string::npos; });
  p.pruefe(timeout == n, "Tauschskript ohne timeout", timeout == n ? "keine Zeile" : skript[timeout]);
  // The line is indented inside the wait loop, so leading spaces are skipped. The test for npos
  // comes first because substr would throw on a blank line.
  const auto pause = zeile_mit([](const std::string& z) { return z.find_first_not_of(' ') != std::string::npos && z.substr(z.find_first_not_of(' ')).starts_with("sleep 1"); });
  p.pruefe(pause < n, "Tauschskript pausiert mit sleep 1", pause < n ? skript[pause] : "keine Zeile");
  const auto liste_prozesse = zeile_mit([](const std::string& z) {
    return z.find("tasklist") != std::string::npos || z.find("pgrep") != std::string::npos || z.find("pidof") != std::string::npos;
  });
  p.pruefe(liste_prozesse == n, "Tauschskript ohne Prozessliste", liste_prozesse == n ? "wartet auf die Prozessnummer" : skript[liste_prozesse]);
  const auto frei = zeile_mit([](const std::string& z) { return z == "# frei"; });
  const auto kopie = zeile_mit([](const std::string& z) { return z.starts_with("until cp "); });
  // "# frei" stands behind the loop that waits for the program to end, so its place before the
  // first "until cp " shows that no copy starts earlier. A missing marker gives frei == n and
  // fails the check; the + 1 turns indexes into line numbers.
  p.pruefe(frei < kopie && kopie < n, "Marke frei vor der ersten Kopie", fmt::format("Zeile {} vor Zeile {}", frei + 1, kopie + 1));

  if (!liste.empty()) {
    long long summe = 0;
    // Uses the sizes verzeichnis recorded, so files left out there are missing from this sum too.
    for (const auto& [rel, e] : liste.items()) summe += e["groesse"].get<long long>();
    std::cout << fmt::format("Programmdateien: {} in {}, {} MB\n", liste.size(), ordner.string(), mb(summe, 1));
  } else {
    std::cout << "Programmdateien: keine Liste\n";
  }
  if (live)
    std::cout << fmt::format("Webseite: erreichbar, dort {}, hier {}\n", (*live)["fassung"].get<std::string>(), version::VERSION);
  else
    std::cout << "Webseite: nicht erreichbar\n";
  return p.abschluss();
}

}  // namespace qv::update
