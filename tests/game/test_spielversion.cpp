/*
 * Checks how an installed game version is recognised and when two recorded stamps count as the
 * same version. The game folder is looked up among candidate folders on the test's drives and
 * below the program folder from the environment, and data.win inside it yields the identifier, a
 * shortened digest. Ratings come from the savegame and go through a conversion from text to
 * numbers. The tests steer the lookup through files and environment variables, so the order in
 * which they write files, reset change times and set variables is part of what they check. The
 * last test runs the same checks through the command-line program, without and with a game.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "foundation/pruefsummen.hpp"
#include "game/spielversion.hpp"
#include "support/spielstand.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
namespace sv = spielversion;
using sv::Json;

fs::path laufwerke() { return std::getenv("QUARN_LAUFWERKE"); }
fs::path erster_ort() { return laufwerke() / "c" / "Program Files (x86)" / "Steam" / "steamapps" / "common" / "Quarn Zezez"; }

TEST(Spielversion, OhneSpielBleibtDieKennungLeer) {
  EXPECT_EQ(sv::spielordner(), std::nullopt);
  EXPECT_EQ(sv::version(), (Json{{"kennung", nullptr}, {"grund", "Quarn Zezez nicht gefunden"}}));
  const Json s = sv::stempel();
  // The keys are collected in the order they are stored. Sorted by name, gestempelt would come
  // first, so this also pins the order of the stamp's parts.
  std::vector<std::string> teile;
  for (const auto& [k, v] : s.items()) teile.push_back(k);
  EXPECT_EQ(teile, (std::vector<std::string>{"spiel", "stand", "gestempelt"}));
  EXPECT_EQ(s["stand"], Json::object());
}

TEST(Spielversion, KennungAusDataWinMitZwischenspeicher) {
  const fs::path datei = erster_ort() / "data.win";
  test::schreiben(datei, std::string(4096, 'a'));
  // The identifier is the first 16 of the digest's 64 hex digits.
  const std::string erwartet = pruefsummen::sha256_hex(std::string(4096, 'a')).substr(0, 16);
  const Json v = sv::version();
  EXPECT_EQ(v["kennung"], erwartet);
  EXPECT_EQ(v["groesse"], 4096);
  EXPECT_EQ(v["ordner"], erster_ort().string());
  // 19 characters are a date and time to the second without a zone: 10 for the date, 1 between, 8
  // for the time.
  EXPECT_EQ(v["geaendert"].get<std::string>().size(), 19u);

  // Same size and change time: the digest is not computed again.
  const auto zeit = fs::last_write_time(datei);
  test::schreiben(datei, std::string(4096, 'b'));
  // Writing moved the change time, so it is put back. Size and time now match the first version
  // while the content differs, and the old identifier shows that the stored digest was used.
  fs::last_write_time(datei, zeit);
  EXPECT_EQ(sv::version()["kennung"], erwartet);
  // A new change time forces a new digest.
  fs::last_write_time(datei, zeit + std::chrono::seconds(5));
  EXPECT_EQ(sv::version()["kennung"], pruefsummen::sha256_hex(std::string(4096, 'b')).substr(0, 16));
}

TEST(Spielversion, SucheUeberProgrammordnerUndReihenfolge) {
  const fs::path programme = test::neuer_ordner("programme");
  // Both folders hold a data.win, so the folder's name has to decide: QUARN Test is taken in spite
  // of its capitals, Anderes is not.
  test::schreiben(programme / "Steam" / "steamapps" / "common" / "QUARN Test" / "data.win", "x");
  test::schreiben(programme / "Steam" / "steamapps" / "common" / "Anderes" / "data.win", "x");
  ::setenv("ProgramFiles(x86)", programme.c_str(), 1);
  EXPECT_EQ(sv::spielordner(), programme / "Steam" / "steamapps" / "common" / "QUARN Test");
  // Drive paths work there too; the candidate folders come first.
  ::setenv("ProgramFiles(x86)", "D:\\Programme", 1);
  test::schreiben(laufwerke() / "d" / "Programme" / "Steam" / "steamapps" / "common" / "quarn" / "data.win", "x");
  EXPECT_EQ(sv::spielordner(), laufwerke() / "d" / "Programme" / "Steam" / "steamapps" / "common" / "quarn");
  // The game on D stays in place, so this result shows the order of the search and not just that
  // the new folder can be found.
  test::schreiben(laufwerke() / "C" / "SteamLibrary" / "steamapps" / "common" / "Quarn Zezez" / "data.win", "x");
  EXPECT_EQ(sv::spielordner(), laufwerke() / "C" / "SteamLibrary" / "steamapps" / "common" / "Quarn Zezez");
}

// Unset means no such folder: a game below the working folder is not taken for one.
TEST(Spielversion, OhneProgrammordnerKeineSucheImArbeitsordner) {
  // With an empty program folder, the rest of the path, Steam/steamapps/common, would be relative
  // and lead to exactly this game.
  const fs::path arbeit = test::neuer_ordner("arbeit");
  test::schreiben(arbeit / "Steam" / "steamapps" / "common" / "Quarn Zezez" / "data.win", "x");
  const fs::path vorher = fs::current_path();
  fs::current_path(arbeit);
  ::unsetenv("ProgramFiles(x86)");
  const auto gefunden = sv::spielordner();
  ::setenv("ProgramFiles(x86)", "", 1);
  const auto leer = sv::spielordner();
  // The working folder belongs to the whole process, so it is restored before the expectations,
  // which use the stored results.
  fs::current_path(vorher);
  EXPECT_EQ(gefunden, std::nullopt);
  EXPECT_EQ(leer, std::nullopt);
}

TEST(Spielversion, WertungenAusDemSpielstand) {
  EXPECT_EQ(sv::wertung(), Json::object());
  test::SynthSpielstand s;
  s.standard = {{"rating", "1520"}, {"rank", "Diamant II"}};
  test::spielstand_ablegen(s);
  EXPECT_EQ(json_io::text(sv::wertung(), -1), R"({"wertung": 1520, "rang": "Diamant II"})");
  // Whole numbers become JSON numbers even with a sign or spaces around them, so " +7 " gives 7
  // and "-12" gives -12, while "1.5" stays text. The output keeps its own order of wertung,
  // wertung_duos, rang.
  s.standard = {{"rank", " +7 "}, {"duos_rating", "-12"}, {"rating", "1.5"}};
  test::spielstand_ablegen(s);
  EXPECT_EQ(json_io::text(sv::wertung(), -1), R"({"wertung": "1.5", "wertung_duos": -12, "rang": 7})");
  // Replaces the savegame with one that has a save section but none of the rating entries: the
  // result is an empty object, not an error.
  test::schreiben(test::spielstand_ablegen(s), "[save1]\r\nstring=\"A\"");
  EXPECT_EQ(sv::wertung(), Json::object());
}

TEST(Spielversion, GleicheFassung) {
  // Builds stamps that differ in identifier and time alone.
  const auto stamp = [](Json kennung, const char* zeit) {
    return Json{{"spiel", {{"kennung", kennung}}}, {"stand", Json::object()}, {"gestempelt", zeit}};
  };
  struct Fall {
    Json a, b;
    bool gleich;
  };
  // The time of stamping plays no part. A null or empty identifier equals nothing, not even
  // itself, because two unknown versions cannot be called the same. A missing stamp or a null
  // spiel also gives false.
  const std::vector<Fall> faelle = {
      {stamp("abc", "2026-01-01T00:00:00"), stamp("abc", "2026-02-01T00:00:00"), true},
      {stamp("abc", "x"), stamp("abd", "x"), false},
      {stamp(nullptr, "x"), stamp(nullptr, "x"), false},
      {stamp("", "x"), stamp("", "x"), false},
      {stamp("abc", "x"), nullptr, false},
      {nullptr, stamp("abc", "x"), false},
      {Json{{"spiel", nullptr}}, Json{{"spiel", nullptr}}, false},
  };
  for (const auto& f : faelle) EXPECT_EQ(sv::gleiche_fassung(f.a, f.b), f.gleich) << f.a.dump() << " " << f.b.dump();
}

TEST(Spielversion, Selbsttest) {
  const std::string dev = test::programm("quarn-dev").string();
  // Without the game the stamp's checks could not run: skipped and named, never passed.
  const auto ohne = test::ausfuehren({dev, "spielversion"});
  EXPECT_EQ(ohne.code, 0) << ohne.ausgabe;
  EXPECT_NE(ohne.ausgabe.find("SPRUNG  Spielordner gefunden"), std::string::npos) << ohne.ausgabe;
  EXPECT_NE(ohne.ausgabe.find("Ergebnis: 3 bestanden, 0 fehlgeschlagen (5 übersprungen)"), std::string::npos) << ohne.ausgabe;

  // With the game in place the 5 skipped checks run as well, which makes 3 + 5 = 8 passed.
  test::schreiben(erster_ort() / "data.win", std::string(1'200'000, 'q'));
  const auto mit = test::ausfuehren({dev, "spielversion"});
  EXPECT_EQ(mit.code, 0) << mit.ausgabe;
  EXPECT_NE(mit.ausgabe.find("Ergebnis: 8 bestanden, 0 fehlgeschlagen"), std::string::npos) << mit.ausgabe;
}

}  // namespace
}  // namespace qv
