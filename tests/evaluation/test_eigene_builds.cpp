// The own-builds store: tolerant and strict reads, the brake, atomic writes.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "evaluation/eigene_builds.hpp"
#include "foundation/json_io.hpp"
#include "foundation/speicher.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {
namespace fs = std::filesystem;
namespace eb = eigene_builds;
using Json = json_io::Json;

// The folder's files but the stores' locks.
std::vector<fs::path> dateien(const fs::path& ordner) {
  std::vector<fs::path> aus;
  for (const auto& e : fs::directory_iterator(ordner))
    if (!speicher::ist_sperrdatei(e.path().filename().string())) aus.push_back(e.path());
  return aus;
}

Json build(const std::string& slug, const std::string& name) {
  return Json{{"slug", slug}, {"name", name}, {"items", {"a"}}, {"core", {"a"}}, {"flex", Json::array()}};
}

bool neues_build_vorne(Json& daten, const Json& b) {
  daten["builds"].insert(daten["builds"].begin(), b);
  return true;
}

// The self-check's "Erneuern behaelt Name und Notiz" fails whenever the refresh did not
// happen as it claims, also when nothing changed at all.
TEST(EigeneBuildsSelbstpruefung, ErneuernFehltOhneEchteErneuerung) {
  const Json vorher{{"slug", "frost"}, {"name", "Mein Name"}, {"notiz", "Notiz"}, {"quelle_ids", {"a", "b"}}, {"quelle_anzahl", 2}};
  Json erneuert = vorher;
  erneuert["quelle_ids"] = {"a", "b", "neu"};
  erneuert["quelle_anzahl"] = 3;
  const auto mit = [&](const char* feld, Json wert) {
    Json b = erneuert;
    b[feld] = std::move(wert);
    return b;
  };
  eb::PflegeBericht gemeldet, still;
  gemeldet.erneuert = {"Mein Name"};
  struct Fall {
    const char* name;
    const eb::PflegeBericht& bericht;
    std::optional<Json> nachher;
    bool ok;
  };
  const Fall faelle[] = {
      {"erneuert", gemeldet, erneuert, true},
      {"nichts geschah", still, vorher, false},
      {"gemeldet, doch die Quellen blieben", gemeldet, vorher, false},
      {"neue Quelle, doch nicht gemeldet", still, erneuert, false},
      {"Quelle ohne Zaehlung", gemeldet, mit("quelle_anzahl", 2), false},
      {"Name ueberschrieben", gemeldet, mit("name", "Frost (automatisch)"), false},
      {"Notiz verloren", gemeldet, mit("notiz", ""), false},
      {"Build verschwunden", gemeldet, std::nullopt, false},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(eb::erneuern_behaelt(f.bericht, vorher, f.nachher, "neu", "Mein Name", "Notiz"), f.ok) << f.name;
}

TEST(EigeneBuilds, OhneDateiLeerUndNichtsAngelegt) {
  const fs::path ordner = test::neuer_ordner("leer");
  EXPECT_TRUE(eb::alle(ordner).empty());
  EXPECT_FALSE(eb::letzter_fehler());
  const Json d = eb::lade(true, ordner);
  EXPECT_EQ(d, Json::parse(R"({"version": 1, "builds": [], "erstellt": null, "geaendert": null})"));
  EXPECT_TRUE(dateien(ordner).empty());
}

TEST(EigeneBuilds, KaputteDateiWirdBeiseitegelegtUndDannFrischGeschrieben) {
  const fs::path ordner = test::neuer_ordner("kaputt");
  test::schreiben(eb::pfad(ordner), "{ das ist kein JSON");
  EXPECT_TRUE(eb::alle(ordner).empty());
  const auto liste = dateien(ordner);
  ASSERT_EQ(liste.size(), 1u);
  const std::string beiseite = liste[0].filename().string();
  EXPECT_TRUE(beiseite.starts_with("eigene_builds.defekt-") && beiseite.ends_with(".json")) << beiseite;
  EXPECT_EQ(test::lesen(liste[0]), "{ das ist kein JSON");
  ASSERT_TRUE(eb::letzter_fehler());
  EXPECT_TRUE(eb::letzter_fehler()->starts_with("eigene_builds.json war unlesbar (")) << *eb::letzter_fehler();
  EXPECT_TRUE(eb::letzter_fehler()->ends_with("beiseitegelegt als " + beiseite));

  EXPECT_TRUE(eb::bearbeiten([](Json& d) { return neues_build_vorne(d, build("eigen-x", "X")); }, true, ordner));
  EXPECT_EQ(eb::alle(ordner).size(), 1u);
  EXPECT_EQ(dateien(ordner).size(), 2u);
}

TEST(EigeneBuilds, FalscheFormenWerdenBeiseitegelegt) {
  struct Fall {
    const char* text;
    const char* grund;
  };
  const std::string tief = R"({"builds": [)" + std::string(100000, '[') + std::string(100000, ']') + "]}";
  for (const Fall& f : {Fall{"[1, 2]", "(oberste Ebene ist kein Objekt, sondern eine Liste)"},
                        Fall{R"({"builds": 3})", "(Feld 'builds' fehlt oder ist keine Liste)"},
                        Fall{tief.c_str(), "Verschachtelung tiefer als 100 Ebenen)"},
                        Fall{R"({"builds": [], "x": 1e400})", "number overflow"}}) {
    const fs::path ordner = test::neuer_ordner("form");
    test::schreiben(eb::pfad(ordner), f.text);
    EXPECT_TRUE(eb::lade(true, ordner)["builds"].empty());
    EXPECT_NE(eb::letzter_fehler().value_or("").find(f.grund), std::string::npos)
        << *eb::letzter_fehler();
    EXPECT_FALSE(fs::exists(eb::pfad(ordner)));
  }
}

TEST(EigeneBuilds, UnbrauchbareEintraegeUebersprungenUndGuteVervollstaendigt) {
  const fs::path ordner = test::neuer_ordner("eintraege");
  test::schreiben(eb::pfad(ordner), R"({"version": 1, "builds": [
    {"slug": "eigen-a", "items": ["x"], "core": ["x", "y"], "flex": ["z"], "quelle_ids": ["1", "2"]},
    {"name": "ohne slug", "items": []},
    {"slug": "eigen-b", "items": [], "tier": "S", "notiz": null}], "extra": {"k": 1}})");
  const Json d = eb::lade(false, ordner);
  EXPECT_EQ(eb::letzter_fehler(), "1 unbrauchbare(r) Eintrag in eigene_builds.json uebersprungen");
  ASSERT_EQ(d["builds"].size(), 2u);
  const Json& a = d["builds"][0];
  EXPECT_EQ(a["items"], Json::parse(R"(["x", "y", "z"])"));
  EXPECT_EQ(a["name"], "eigen-a");
  EXPECT_EQ(a["herkunft"], "eigen");
  EXPECT_EQ(a["kern_belegt"], true);
  EXPECT_EQ(a["kern_schwelle"], 0.6);
  EXPECT_EQ(a["notiz"], "");
  const Json& b = d["builds"][1];
  EXPECT_EQ(b["tier"], "S");  // present fields keep their value, also null
  EXPECT_TRUE(b["notiz"].is_null());
  EXPECT_EQ(b["kern_belegt"], false);
  EXPECT_EQ(d["extra"], Json::parse(R"({"k": 1})"));
}

TEST(EigeneBuilds, NichtErgaenzbareOderFalschKodierteDateiWirdNichtAngetastet) {
  for (const std::string& text : {std::string(R"({"builds": [{"slug": "eigen-a", "items": [], "core": null}]})"),
                                 std::string("{\"builds\": [], \"x\": \"\xff\"}")}) {
    const fs::path ordner = test::neuer_ordner("unlesbar");
    test::schreiben(eb::pfad(ordner), text);
    // Said once in the log, however often the store is read.
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(eb::alle(ordner).empty());
    EXPECT_TRUE(eb::alle(ordner).empty());
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "WARNUNG: " + eb::letzter_fehler().value_or("") + "\n");
    EXPECT_TRUE(eb::letzter_fehler().value_or("").starts_with("eigene_builds.json nicht lesbar: "));
    EXPECT_THROW(eb::bearbeiten([](Json&) { return true; }, true, ordner), std::runtime_error);
    EXPECT_EQ(test::lesen(eb::pfad(ordner)), text);
    EXPECT_EQ(dateien(ordner).size(), 1u);
  }
}

TEST(EigeneBuilds, BelegteDateiStrengGesperrtToleranterLeer) {
  const fs::path ordner = test::neuer_ordner("belegt");
  // A folder in the file's place fails every read the way a held file does.
  fs::create_directories(eb::pfad(ordner));
  EXPECT_TRUE(eb::alle(ordner).empty());
  const std::string erwartet = "eigene_builds.json liess sich nach 6 Anlaeufen nicht lesen (";
  EXPECT_TRUE(eb::letzter_fehler().value_or("").starts_with(erwartet)) << eb::letzter_fehler().value_or("");
  EXPECT_TRUE(eb::letzter_fehler()->ends_with("). Die Datei wurde NICHT angetastet."));
  try {
    eb::bearbeiten([](Json&) { return true; }, true, ordner);
    FAIL() << "no DateiGesperrt";
  } catch (const fs::filesystem_error& e) {  // the file-system family catches it
    EXPECT_NE(dynamic_cast<const eb::DateiGesperrt*>(&e), nullptr);
    EXPECT_TRUE(std::string(e.what()).starts_with(erwartet));
  }
  EXPECT_TRUE(fs::is_directory(eb::pfad(ordner)));
}

TEST(EigeneBuilds, GrosseDateiOhneBuildWirdNieUeberschrieben) {
  const fs::path ordner = test::neuer_ordner("netz");
  const std::string text = R"({"version": 1, "builds": [], "polster": ")" + std::string(300, 'x') + "\"}";
  test::schreiben(eb::pfad(ordner), text);
  try {
    eb::bearbeiten([](Json& d) { return neues_build_vorne(d, build("eigen-x", "X")); }, true, ordner);
    FAIL() << "no DateiGesperrt";
  } catch (const eb::DateiGesperrt& e) {
    EXPECT_EQ(std::string(e.what()), "eigene_builds.json ist " + std::to_string(text.size()) +
                                         " Bytes gross, liefert aber keinen Build - es wird NICHT geschrieben. "
                                         "Bitte die Datei ansehen.");
  }
  EXPECT_EQ(test::lesen(eb::pfad(ordner)), text);
  // Lifting an opt-out writes after the strict read without the net.
  EXPECT_TRUE(eb::bearbeiten([](Json& d) { d[eb::VERZICHT] = Json::array(); return true; }, false, ordner));
  EXPECT_TRUE(eb::lade(true, ordner).contains(eb::VERZICHT));
}

TEST(EigeneBuilds, SchreibenSetztZeitenUndBehaeltFremdeFelder) {
  const fs::path ordner = test::neuer_ordner("schreiben");
  Json d = Json::parse(R"({"builds": [{"slug": "eigen-ä", "name": "Käse", "items": []}], "fremd": [1]})");
  const Json vorher = d;
  eb::speichere(d, ordner);
  EXPECT_EQ(d, vorher);
  const Json erst = eb::lade(true, ordner);
  ASSERT_TRUE(erst["erstellt"].is_string());
  EXPECT_EQ(erst["erstellt"], erst["geaendert"]);
  EXPECT_EQ(erst["fremd"], Json::parse("[1]"));
  const std::string text = test::lesen(eb::pfad(ordner));
  EXPECT_NE(text.find("\n  \"builds\": [\n    {\n      \"slug\": \"eigen-ä\""), std::string::npos) << text;

  Json zweit = erst;
  zweit["erstellt"] = "2020-01-01T00:00:00";
  eb::speichere(zweit, ordner);
  const Json danach = eb::lade(true, ordner);
  EXPECT_EQ(danach["erstellt"], "2020-01-01T00:00:00");
  EXPECT_NE(danach["geaendert"], "2020-01-01T00:00:00");
  EXPECT_EQ(dateien(ordner).size(), 1u);  // no temporary file left
}

TEST(EigeneBuilds, NachSlugErstSlugDannNameOhneGrossschreibung) {
  const fs::path ordner = test::neuer_ordner("suche");
  Json d = eb::lade(true, ordner);
  d["builds"] = Json::array({build("eigen-frost", "Kalter Turm"), build("eigen-b", "eigen-frost")});
  eb::speichere(d, ordner);
  EXPECT_EQ((*eb::nach_slug("  kalter TURM ", ordner))["slug"], "eigen-frost");
  EXPECT_EQ((*eb::nach_slug("eigen-frost", ordner))["slug"], "eigen-frost");  // slug wins over the name
  EXPECT_EQ((*eb::nach_slug("EIGEN-FROST", ordner))["slug"], "eigen-b");      // only the name matches
  EXPECT_FALSE(eb::nach_slug("  ", ordner));
  EXPECT_FALSE(eb::nach_slug("fehlt", ordner));
}

TEST(EigeneBuilds, GleichzeitigeSchreiberVerlierenNichts) {
  const fs::path ordner = test::neuer_ordner("viele");
  constexpr int FAEDEN = 6, JE = 4;
  std::vector<std::thread> faeden;
  for (int f = 0; f < FAEDEN; ++f)
    faeden.emplace_back([&, f] {
      for (int i = 0; i < JE; ++i) {
        const std::string slug = "eigen-" + std::to_string(f) + "-" + std::to_string(i);
        eb::bearbeiten([&](Json& d) { return neues_build_vorne(d, build(slug, slug)); }, true, ordner);
      }
    });
  for (auto& t : faeden) t.join();
  EXPECT_EQ(eb::alle(ordner).size(), static_cast<std::size_t>(FAEDEN * JE));
}

}  // namespace
}  // namespace qv
