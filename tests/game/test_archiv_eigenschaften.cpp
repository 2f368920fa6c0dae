// The run archive as files change in the wild: entries dropped, repeated, reordered; a
// field removed, added, retyped, renamed; numbers at their edges; the text re-encoded
// (byte-order mark, CR LF, other indentation, NUL, invalid UTF-8) or cut at any byte.
// Whatever the file holds, the sync stops with every file as it was and the archive
// named, or ends as the sync of the same data written soundly ends; the readers take and
// refuse the same files; a file the JSON layer reads is never set aside, and one it can't
// read gives back every run that lay before the damage.
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>
#include <unordered_set>

#include <fmt/format.h>

#include "foundation/ablage.hpp"
#include "foundation/json_io.hpp"
#include "foundation/json_schnell.hpp"
#include "foundation/pfade.hpp"
#include "foundation/speicher.hpp"
#include "game/archiv_ursache.hpp"
#include "game/history_archive.hpp"
#include "game/run_schema.hpp"
#include "support/spielstand.hpp"
#include "support/testumgebung.hpp"
#include "support/veraenderung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
namespace ha = history_archive;
using json_io::Json;

// The save's runs: days in August, which no generated archive run has.
test::SynthSpielstand spielstand() {
  test::SynthSpielstand s;
  s.lauf(test::SynthLauf::mit(7, 1, 11, "2026-08-03").item(1, "obj_iceSpear"))
      .lauf(test::SynthLauf::mit(3, 0, 6, "2026-08-02").item(2, "obj_icyAxe"))
      .lauf(test::SynthLauf::mit(9, 2, 14, "2026-08-01").item(1, "obj_a").item(3, "obj_b"));
  return s;
}

// What a run is known by: its "_id", else its fingerprint.
std::string kennung(const Json& lauf) {
  const Json& id = json_io::feld(lauf, "_id");
  return id.is_string() ? id.get<std::string>() : ha::fingerabdruck(lauf);
}

Json lauf_erzeugen() {
  Json l = Json::object();
  if (*rc::gen::inRange(0, 8) > 0) l["datum"] = fmt::format("2026-07-{:02}", *rc::gen::inRange(1, 29));
  l["ergebnis"] = *rc::gen::element<std::string>("sieg", "niederlage", "abgebrochen");
  l["tag"] = *rc::gen::inRange(1, 31);
  l["max_lp"] = *rc::gen::inRange(100, 3000);
  l["trophaeen"] = *rc::gen::inRange(0, 12);
  l["leben"] = *rc::gen::inRange(0, 4);
  l["gold"] = *rc::gen::inRange(0, 99);
  Json turm = Json::array();
  for (int platz = 1, n = *rc::gen::inRange(0, 4); platz <= n; ++platz) {
    const int k = *rc::gen::inRange(0, 40);
    turm.push_back({{"platz", platz}, {"objekt", fmt::format("obj_{}", k)}, {"slug", fmt::format("item_{}", k)},
                    {"name", *rc::gen::element<std::string>("Eisspeer", "Mondklinge \u00e4\u00f6", "\u9b54\u6cd5 \u20ac")}});
  }
  l["turm"] = std::move(turm);
  l["_id"] = ha::fingerabdruck(l);
  l["_gesichert"] = fmt::format("2026-07-30T10:{:02}:00", *rc::gen::inRange(0, 60));
  l["_wertung"] = 1520;
  l["_rang"] = "Gold";
  l["_spiel"] = nullptr;
  return l;
}

Json archiv_erzeugen() {
  Json laeufe = Json::array();
  for (int i = 0, n = *rc::gen::inRange(0, 12); i < n; ++i) laeufe.push_back(lauf_erzeugen());
  const bool leer = laeufe.empty();
  return {{"version", 1}, {"durchgaenge", std::move(laeufe)},
          {"erste_sicherung", leer ? Json() : Json("2026-07-01T09:00:00")},
          {"letzte_sicherung", leer ? Json() : Json("2026-07-30T10:00:00")}};
}

// Every file of the data folder but the locks and the copies the sync keeps (verlauf.kaputt-).
std::map<std::string, std::string> ordnerinhalt() {
  std::map<std::string, std::string> aus;
  for (const auto& e : fs::directory_iterator(pfade::daten_dir())) {
    const std::string name = e.path().filename().string();
    if (!speicher::ist_sperrdatei(name)) aus[name] = test::lesen(e.path());
  }
  return aus;
}

void ordner_leeren() {
  for (const auto& e : fs::directory_iterator(pfade::daten_dir())) fs::remove_all(e.path());
}

struct Sync {
  std::optional<ha::Sicherungsbilanz> bilanz;
  std::string ausnahme;
  std::map<std::string, std::string> danach;
};

Sync synchronisieren(const std::string& bytes) {
  ordner_leeren();
  test::schreiben(ha::archivpfad(), bytes);
  Sync s;
  try {
    s.bilanz = ha::sichere(false);
  } catch (const std::exception& e) {
    s.ausnahme = e.what();
  }
  s.danach = ordnerinhalt();
  (void)ablage::abholen();
  return s;
}

// The archive with the sync's own time as one word (and the game stamp's, made a moment
// later): two syncs of one data are alike but for it.
Json ohne_zeit(const std::string& text) {
  Json a = *json_io::parsen(text);
  const Json jetzt = a["letzte_sicherung"];
  std::function<void(Json&)> ersetzen = [&](Json& w) {
    if (w == jetzt) w = "JETZT";
    if (w.is_object() && w.contains("gestempelt")) w["gestempelt"] = "JETZT";
    if (w.is_structured())
      for (auto& kind : w) ersetzen(kind);
  };
  ersetzen(a);
  return a;
}

// The runs of a sound text in file order with where each ends, by the JSON layer's bracket count.
std::vector<std::pair<std::size_t, Json>> laeufe_mit_ende(const std::string& text) {
  std::vector<std::pair<std::size_t, Json>> aus;
  const auto liste = text.find("\"durchgaenge\": [");
  const auto wert = json_io::parsen(text);
  if (liste == std::string::npos || !wert || !json_io::feld(*wert, "durchgaenge").is_array()) return aus;
  std::size_t i = liste + 16;
  for (const auto& lauf : json_io::feld(*wert, "durchgaenge")) {
    i = text.find_first_not_of(" \r\n\t,", i);
    if (i == std::string::npos) break;
    const std::size_t ende = text[i] == '{' || text[i] == '['
                                 ? json_schnell::klammer_ende(text, i, 2, json_io::MAX_TIEFE).value_or(text.size())
                                 : text.find_first_of(",]", i);
    if (lauf.is_object()) aus.emplace_back(ende, lauf);
    i = ende;
  }
  return aus;
}

// The runs of a list, each "_id" (a text, not empty) at its first place only.
Json einmal(const Json& laeufe) {
  Json aus = Json::array();
  std::set<std::string> ids;
  for (const auto& l : laeufe) {
    const Json& id = json_io::feld(l, "_id");
    if (!id.is_string() || id.get<std::string>().empty() || ids.insert(id.get<std::string>()).second) aus.push_back(l);
  }
  return aus;
}

std::set<std::string> kennungen(const std::string& archivtext) {
  std::set<std::string> aus;
  const auto a = json_io::parsen(archivtext);
  if (a)
    for (const auto& l : json_io::feld(*a, "durchgaenge"))
      if (l.is_object()) aus.insert(kennung(l));
  return aus;
}

TEST(ArchivEigenschaften, SyncStehtStillOderGleichtDerSyncDerGesundenDaten) {
  test::spielstand_ablegen(spielstand());
  ASSERT_TRUE(ha::sichere(false).fehler == std::nullopt);
  const std::set<std::string> aus_dem_spielstand = kennungen(test::lesen(ha::archivpfad()));
  ASSERT_EQ(aus_dem_spielstand.size(), 3u);

  test::eigenschaft(150, [&] {
    const std::string gesund = json_io::text(archiv_erzeugen(), 2);
    // Inside the run list (runs dropped, repeated, reordered, their fields and numbers), or
    // over the whole document (the run list itself gone or of another kind).
    const bool oben = *rc::gen::inRange(0, 4) == 0;
    const test::Veraenderung v = test::ziehen(gesund, oben ? "" : "/durchgaenge");
    RC_TAG(test::name(v.art));
    // Where the bytes stop being sound text, for a change that leaves no JSON.
    std::optional<std::size_t> schaden;
    if (v.kaputt)
      schaden = static_cast<std::size_t>(std::mismatch(gesund.begin(), gesund.end(), v.text.begin(), v.text.end()).first -
                                         gesund.begin());
    // How the JSON layer judges the file: readable (object, run list absent or a list), a list of
    // another kind or bytes that are no UTF-8 (refused, the file untouched), or unreadable.
    const std::string ohne = std::string(json_io::ohne_bom(v.text));
    const auto ersetzt = json_schnell::ueberlauf_als_null(ohne);
    const bool utf8 = !json_io::utf8_fehler(ohne);
    const auto gelesen = utf8 ? json_schnell::json_aus_text(ersetzt.value_or(ohne)) : std::unexpected(std::string("utf8"));
    const bool objekt = gelesen && gelesen->is_object();
    const bool liste = objekt && (!gelesen->contains("durchgaenge") || (*gelesen)["durchgaenge"].is_array());
    // A record in the run list that is no run (a number, a text, a list) is damage every reader refuses.
    const bool nur_laeufe = !liste || std::ranges::all_of(json_io::feld(*gelesen, "durchgaenge"),
                                                          [](const Json& l) { return l.is_object(); });

    // The readers first: the snapshot takes and refuses what the sync does.
    ordner_leeren();
    test::schreiben(ha::archivpfad(), v.text);
    std::optional<Json> snapshot;
    bool snapshot_verweigert = false;
    try {
      snapshot = ha::lade_archiv();
    } catch (const std::runtime_error&) {
      snapshot_verweigert = true;
    }
    const bool snapshot_legte_beiseite = !fs::exists(ha::archivpfad());

    const Sync s = synchronisieren(v.text);
    const std::string name = ha::archivpfad().string();
    if (!utf8 || (objekt && !liste) || !nur_laeufe) {
      RC_TAG("verweigert");
      // Stopped: the archive named, every file as it was.
      RC_ASSERT(snapshot_verweigert);
      RC_ASSERT(s.ausnahme.find(name) != std::string::npos);
      RC_ASSERT(s.danach == (std::map<std::string, std::string>{{"verlauf.json", v.text}}));
      return;
    }
    RC_ASSERT(s.ausnahme.empty());
    RC_ASSERT(s.bilanz.has_value());
    if (liste) {
      RC_TAG("lesbar");
      Json erwartet = *gelesen;
      if (!erwartet.contains("durchgaenge")) erwartet["durchgaenge"] = Json::array();
      // A run repeated with its "_id" is read once, at its first place.
      erwartet["durchgaenge"] = einmal(erwartet["durchgaenge"]);
      RC_ASSERT(snapshot == erwartet);
      RC_ASSERT(!snapshot_legte_beiseite);
      // Never set aside; the same end as the sync of the same data written soundly.
      for (const auto& [datei, inhalt] : s.danach) RC_ASSERT(!datei.starts_with("verlauf.defekt-"));
      // The brake goes by the file's size: a run list that is empty in a large file stops the
      // sync, the file as it was and named.
      if (s.bilanz->fehler) {
        RC_TAG("gebremst");
        RC_ASSERT(s.bilanz->fehler->find("verlauf.json") != std::string::npos);
        RC_ASSERT(s.danach.at("verlauf.json") == v.text);
        return;
      }
      const Sync schlicht = synchronisieren(json_io::text(*gelesen, 2));
      if (schlicht.bilanz->fehler) return;
      RC_ASSERT(s.bilanz->gesamt == schlicht.bilanz->gesamt);
      // The sync counts what it wrote, each run once: what every reader reads after it.
      const Json geschrieben = *json_io::parsen(s.danach.at("verlauf.json"));
      RC_ASSERT(static_cast<std::size_t>(s.bilanz->gesamt) == geschrieben["durchgaenge"].size());
      RC_ASSERT(einmal(geschrieben["durchgaenge"]) == geschrieben["durchgaenge"]);
      RC_ASSERT(ohne_zeit(s.danach.at("verlauf.json")) == ohne_zeit(schlicht.danach.at("verlauf.json")));
      return;
    }
    // Unreadable: set aside byte for byte, a new archive with the save's runs and every run
    // that lay wholly before the damage.
    RC_TAG("beiseitegelegt");
    RC_ASSERT(snapshot_legte_beiseite);
    RC_ASSERT(snapshot && json_io::feld(*snapshot, "durchgaenge").empty());
    std::vector<std::string> kopien;
    for (const auto& [datei, inhalt] : s.danach)
      if (datei.starts_with("verlauf.defekt-")) kopien.push_back(inhalt);
    RC_ASSERT(kopien == std::vector<std::string>{v.text});
    RC_ASSERT(!s.bilanz->fehler);
    const auto ids = kennungen(s.danach.at("verlauf.json"));
    const auto alle = json_io::parsen(s.danach.at("verlauf.json"))->at("durchgaenge");
    RC_ASSERT(ids.size() == alle.size());
    for (const auto& id : aus_dem_spielstand) RC_ASSERT(ids.contains(id));
    if (schaden)
      for (const auto& [ende, lauf] : laeufe_mit_ende(gesund))
        if (ende <= *schaden) RC_ASSERT(ids.contains(kennung(lauf)));
  });
}

// The self-checks name an archive they cannot read as the one cause of all they skip
// (history_archive::ursache): a file cut at any byte short of its end is named with its
// path and a reason, and left byte for byte where it is; the whole file, and no file, are
// no cause.
TEST(ArchivEigenschaften, AbgeschnittenesArchivIstDieUrsacheUndBleibtLiegen) {
  test::eigenschaft(100, [] {
    ordner_leeren();
    const std::string gesund = json_io::text(archiv_erzeugen(), 2);
    const std::size_t bis = *rc::gen::inRange<std::size_t>(0, gesund.find_last_of('}') + 1);
    const std::string kaputt = gesund.substr(0, bis);
    const fs::path datei = ha::archivpfad();
    test::schreiben(datei, kaputt);
    const auto ursache = ha::ursache(datei);
    RC_ASSERT(ursache.has_value());
    RC_ASSERT(ursache->datei == datei.string());
    const std::string vorn = "verlauf.json nicht lesbar: " + datei.string() + ": ";
    RC_ASSERT(ursache->grund.starts_with(vorn) && ursache->grund.size() > vorn.size());
    RC_ASSERT(test::lesen(datei) == kaputt);
    RC_ASSERT(std::distance(fs::directory_iterator(pfade::daten_dir()), fs::directory_iterator()) == 1);
    test::schreiben(datei, gesund);
    RC_ASSERT(!ha::ursache(datei));
    fs::remove(datei);
    RC_ASSERT(!ha::ursache(datei));
  });
}

// An archive holding an entry that is no run is a cause too, named with its path once and
// the entry's place, and left byte for byte where it is.
TEST(ArchivEigenschaften, EintragOhneDurchgangIstDieUrsacheMitEinmalGenanntemPfad) {
  test::eigenschaft(50, [] {
    ordner_leeren();
    Json archiv = archiv_erzeugen();
    auto& laeufe = archiv["durchgaenge"];
    const std::size_t platz = *rc::gen::inRange<std::size_t>(0, laeufe.size() + 1);
    laeufe.insert(laeufe.begin() + static_cast<long>(platz), *rc::gen::element(Json(7), Json("x"), Json(nullptr), Json::array()));
    const std::string text = json_io::text(archiv, 2);
    const fs::path datei = ha::archivpfad();
    test::schreiben(datei, text);
    const auto ursache = ha::ursache(datei);
    RC_ASSERT(ursache.has_value());
    const std::string vorn = "verlauf.json nicht lesbar: " + datei.string() + ": Durchgang " + std::to_string(platz + 1) + " ";
    RC_ASSERT(ursache->grund.starts_with(vorn));
    RC_ASSERT(ursache->grund.find(datei.string(), vorn.size()) == std::string::npos);
    RC_ASSERT(test::lesen(datei) == text);
  });
}

// A copy an earlier version set aside although it reads (a byte-order mark was enough) gives its
// runs back at the next sync, once; a copy cut short gives back the runs before the cut.
TEST(ArchivEigenschaften, BeiseitegelegteKopienKommenZurueck) {
  test::SynthSpielstand s = spielstand();
  test::spielstand_ablegen(s);
  Json laeufe = Json::array();
  for (int i = 1; i <= 10; ++i)
    laeufe.push_back({{"datum", fmt::format("2026-07-{:02}", i)}, {"ergebnis", "sieg"}, {"tag", i}, {"_id", fmt::format("{:016x}", i)},
                      {"_gesichert", "2026-07-20T10:00:00"}});
  const std::string zehn = json_io::text(Json{{"version", 1}, {"durchgaenge", laeufe}}, 2);
  test::schreiben(pfade::daten_dir() / "verlauf.defekt-1700000000-4242.json", std::string(json_io::BOM) + zehn);
  const std::string halb = zehn.substr(0, zehn.find("\"_id\": \"0000000000000004\""));
  test::schreiben(pfade::daten_dir() / "verlauf.defekt-1700000001-4242.json", halb);

  testing::internal::CaptureStdout();
  const auto b = ha::sichere(true);
  const std::string ausgabe = testing::internal::GetCapturedStdout();
  EXPECT_EQ(b.fehler, std::nullopt) << ausgabe;
  EXPECT_EQ(b.zurueckgeholt, 10);
  EXPECT_EQ(b.gesamt, 13);
  EXPECT_NE(ausgabe.find("HINWEIS: 10 Durchgaenge aus verlauf.defekt-1700000000-4242.json zurueck ins Archiv geholt"),
            std::string::npos)
      << ausgabe;
  EXPECT_NE(ausgabe.find("3 im Spielstand, 3 neu gesichert, 0 schon bekannt -> 13 im Archiv, 10 aus beiseitegelegten "
                         "Kopien zurueckgeholt"),
            std::string::npos)
      << ausgabe;
  // Newest first, the runs taken back among the others by their dates.
  const Json archiv = *json_io::lesen(ha::archivpfad());
  EXPECT_EQ(archiv["durchgaenge"][3]["_id"], "000000000000000a");
  EXPECT_EQ(archiv["durchgaenge"][12]["_id"], "0000000000000001");
  // Once: the next sync finds every run known.
  const auto zweite = ha::sichere(false);
  EXPECT_EQ(zweite.zurueckgeholt, 0);
  EXPECT_EQ(zweite.gesamt, 13);

  // Only the cut copy: the three runs before the cut come back.
  fs::remove(ha::archivpfad());
  fs::remove(pfade::daten_dir() / "verlauf.defekt-1700000000-4242.json");
  const auto dritte = ha::sichere(false);
  EXPECT_EQ(dritte.zurueckgeholt, 3);
  EXPECT_EQ(dritte.gesamt, 6);
}

// Ten runs, with copies of some appended or a record that is no run. A run repeated with its
// "_id" is counted once by every reader (the snapshot the views read, the report on the archive
// and on a copy of it elsewhere, the summary, the sync), and after the sync the file holds it
// once; runs whose "_id" is empty are no copies of each other. A record that is no run stops
// every reader, naming the file, and the file stays byte for byte: none takes the archive for a
// smaller sound one.
TEST(ArchivEigenschaften, JederLeserZaehltDieselbenLaeufe) {
  Json laeufe = Json::array();
  for (int i = 1; i <= 10; ++i)
    laeufe.push_back({{"datum", fmt::format("2026-07-{:02}", i)}, {"ergebnis", "sieg"}, {"tag", i},
                      {"_id", fmt::format("{:016x}", i)}, {"_gesichert", "2026-07-20T10:00:00"}});
  Json ohne_id = laeufe[4];
  ohne_id["_id"] = "";
  Json ohne_id_zwei = laeufe[5];
  ohne_id_zwei["_id"] = "";
  struct Fall {
    const char* name;
    std::vector<Json> dazu;
    std::size_t laeufe;  // what every reader counts; 0: every reader stops
  };
  const Fall faelle[] = {
      {"erster doppelt", {laeufe[0]}, 10},
      {"zwei doppelt und leere Kennungen", {laeufe[3], ohne_id, laeufe[0], ohne_id_zwei}, 12},
      {"Zahl", {5}, 0},
      {"Text hinter einer Kopie", {laeufe[0], "text"}, 0},
      {"Liste", {Json::array({laeufe[1]})}, 0},
      {"null", {nullptr}, 0},
  };
  const fs::path kopie = test::wurzel() / "anderswo" / "verlauf.json";
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    ordner_leeren();
    test::spielstand_ablegen(spielstand());
    Json liste = laeufe;
    for (const auto& d : f.dazu) liste.push_back(d);
    const std::string text = json_io::text(Json{{"version", 1}, {"durchgaenge", liste}}, 2);
    test::schreiben(ha::archivpfad(), text);
    test::schreiben(kopie, text);
    const std::string name = ha::archivpfad().string();

    testing::internal::CaptureStdout();
    const auto zaehlen = [&] {
      return std::vector<std::size_t>{ha::archivstand()->laeufe.size(), ha::lade_archiv()["durchgaenge"].size(),
                                      run_schema::laden(ha::archivpfad()).durchgaenge.size(),
                                      run_schema::lade_verlauf(kopie).durchgaenge.size()};
    };
    if (f.laeufe == 0) {
      try {
        (void)ha::sichere(true);
        ADD_FAILURE() << "Sicherung lief durch";
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(name + ": Durchgang 1"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(" ist kein Objekt, sondern "), std::string::npos) << e.what();
      }
      EXPECT_THROW(ha::archivstand(), std::runtime_error);
      EXPECT_THROW(ha::lade_archiv(), std::runtime_error);
      EXPECT_THROW(run_schema::laden(ha::archivpfad()), run_schema::Unbrauchbar);
      try {
        (void)run_schema::lade_verlauf(kopie);
        ADD_FAILURE() << "die Kopie las sich";
      } catch (const run_schema::Unbrauchbar& e) {
        EXPECT_NE(std::string(e.what()).find(kopie.string() + ": Durchgang "), std::string::npos) << e.what();
      }
      EXPECT_THROW(ha::bilanz_zeigen(), std::runtime_error);
      (void)testing::internal::GetCapturedStdout();
      EXPECT_EQ(ordnerinhalt(), (std::map<std::string, std::string>{{"verlauf.json", text}}));
      continue;
    }
    // Before the sync and after it: the same count for every reader.
    EXPECT_EQ(zaehlen(), std::vector<std::size_t>(4, f.laeufe));
    ha::bilanz_zeigen();
    const auto b = ha::sichere(true);
    const std::string ausgabe = testing::internal::GetCapturedStdout();
    EXPECT_NE(ausgabe.find(fmt::format("{} Durchgaenge im Archiv", f.laeufe)), std::string::npos) << ausgabe;
    ASSERT_EQ(b.fehler, std::nullopt) << ausgabe;
    EXPECT_EQ(b.gesamt, static_cast<int>(f.laeufe) + 3);
    EXPECT_NE(ausgabe.find(fmt::format("-> {} im Archiv", f.laeufe + 3)), std::string::npos) << ausgabe;
    EXPECT_NE(ausgabe.find(fmt::format("HINWEIS: {}: {} doppelte Durchgaenge zusammengefuehrt", name,
                                       liste.size() - f.laeufe)),
              std::string::npos)
        << ausgabe;
    test::schreiben(kopie, test::lesen(ha::archivpfad()));
    EXPECT_EQ(zaehlen(), std::vector<std::size_t>(4, f.laeufe + 3));
    EXPECT_EQ(json_io::lesen(ha::archivpfad())->at("durchgaenge").size(), f.laeufe + 3);
    // The next sync finds the same.
    EXPECT_EQ(ha::sichere(false).gesamt, static_cast<int>(f.laeufe) + 3);
  }
}

// Two processes sync one data folder at once, each from a save of its own with three new runs:
// every run ends in the archive, and each says only what it saved.
TEST(ArchivEigenschaften, ZweiProzesseVerlierenKeinenLauf) {
  std::vector<std::string> umgebungen[2];
  for (int p = 0; p < 2; ++p) {
    const fs::path lokal = test::neuer_ordner(fmt::format("lokal{}", p));
    ::setenv("LOCALAPPDATA", lokal.c_str(), 1);
    test::SynthSpielstand s;
    for (int i = 0; i < 3; ++i) s.lauf(test::SynthLauf::mit(p * 3 + i, 1, 10 + i, fmt::format("2026-08-{:02}", 10 * p + i + 1)));
    test::spielstand_ablegen(s);
    umgebungen[p] = {"LOCALAPPDATA=" + lokal.string()};
  }
  Json laeufe = Json::array();
  for (int i = 1; i <= 10; ++i)
    laeufe.push_back({{"datum", fmt::format("2026-07-{:02}", i)}, {"tag", i}, {"_id", fmt::format("{:016x}", i)}});
  const std::string zehn = json_io::text(Json{{"version", 1}, {"durchgaenge", laeufe}}, 2);
  for (int runde = 0; runde < 12; ++runde) {
    SCOPED_TRACE(runde);
    test::schreiben(ha::archivpfad(), zehn);
    test::Lauf ergebnis[2];
    std::thread faeden[2];
    for (int p = 0; p < 2; ++p)
      faeden[p] = std::thread([&, p] {
        ergebnis[p] = test::ausfuehren({test::programm("quarn-dev").string(), "history_archive"}, umgebungen[p]);
      });
    for (auto& f : faeden) f.join();
    for (const auto& e : ergebnis) {
      EXPECT_EQ(e.code, 0) << e.ausgabe;
      EXPECT_NE(e.ausgabe.find("3 im Spielstand, 3 neu gesichert, 0 schon bekannt"), std::string::npos) << e.ausgabe;
    }
    EXPECT_EQ(json_io::lesen(ha::archivpfad())->at("durchgaenge").size(), 16u);
  }
}

}  // namespace
}  // namespace qv
