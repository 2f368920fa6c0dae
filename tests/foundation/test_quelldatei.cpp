// The reasons a file is unusable, in words a user can act on, in both languages; a
// writer's failure names the store, never its hidden temporary file.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cerrno>
#include <functional>

#include "foundation/quelldatei.hpp"
#include "foundation/speicher.hpp"
#include "foundation/sprache.hpp"
#include "foundation/systemgrund.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using quelldatei::Art;
using quelldatei::Feld;

TEST(Quelldatei, JedeFormDerDateiMitIhremGrund) {
  struct Fall {
    const char* name;
    std::function<void(const fs::path&)> anlegen;
    std::optional<std::string> grund;  // nothing: read as JSON
  };
  const auto text = [](std::string t) { return [t](const fs::path& p) { test::schreiben(p, t); }; };
  const Fall faelle[] = {
      {"fehlt", [](const fs::path&) {}, "fehlt"},
      {"Ordner", [](const fs::path& p) { fs::create_directories(p); }, "ist ein Ordner"},
      {"Verknuepfung ins Leere", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "weg", p); },
       "ist eine Verknuepfung ins Leere"},
      {"leer", text(""), "ist leer"},
      {"nur Leerraum", text(" \n\t"), "ist leer"},
      {"NUL", text(std::string("[1,\0]", 5)), "enthaelt NUL-Bytes (ab Byte 4)"},
      {"UTF-8", text("[\"a\xff\"]"), "ist kein gueltiges UTF-8 (Byte 4)"},
      {"abgeschnitten", text("[1, 2"), "bricht nach 5 Bytes ab"},
      {"kein JSON", text("[1,, 2]"), "ist kein gueltiges JSON (Byte 4)"},
      {"zu tief", text(std::string(200, '[')), "ist mehr als 100 Ebenen tief verschachtelt"},
      // A number beyond a double, in the file's own writing, never the parser's words.
      {"Zahl ausserhalb", text("[{\"slug\": \"a\", \"stufe\": 1e400}]"),
       "enthaelt eine Zahl ausserhalb jedes Bereichs (1e400 ab Byte 25)"},
      {"lange Zahl", text("[" + std::string(400, '9') + "]"),
       "enthaelt eine Zahl ausserhalb jedes Bereichs (999999999999999999999999… ab Byte 2)"},
      {"mit Byte-Order-Mark", text("\xEF\xBB\xBF[1]"), std::nullopt},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const fs::path p = test::neuer_ordner(f.name) / "quelle.json";
    f.anlegen(p);
    const auto gelesen = quelldatei::json_lesen(p);
    if (f.grund) {
      ASSERT_FALSE(gelesen);
      EXPECT_EQ(gelesen.error(), *f.grund);
      // A reason about the whole file reads on from its name.
      EXPECT_EQ(quelldatei::benennen(p, gelesen.error()), p.string() + " " + *f.grund);
    } else {
      EXPECT_TRUE(gelesen) << gelesen.error();
    }
  }
}

TEST(Quelldatei, EintraegeBisInDieFelder) {
  const Feld felder[] = {{"slug", Art::text, true},      {"pack", Art::text},          {"url", Art::text_oder_null},
                         {"texte", Art::texte_oder_text}, {"stufen", Art::ganzzahlen}, {"tag", Art::ganzzahl},
                         {"slugs", Art::texte_oder_nullen}};
  const std::pair<const char*, std::optional<std::string>> faelle[] = {
      {R"([{"slug": "a", "pack": "Moon", "url": null, "texte": ["x", null, ""], "stufen": [1, 2]}])", std::nullopt},
      {R"([{"slug": "a", "texte": "ein Text"}])", std::nullopt},
      {R"({"slug": "a"})", "ist keine Liste, sondern ein Objekt"},
      {"[]", "enthaelt keine Eintraege"},
      {"[1, 2, 3]", "Eintrag 1: ist kein Objekt, sondern eine Zahl"},
      {R"([{"pack": "Moon"}])", "Eintrag 1: \"slug\" fehlt"},
      {R"([{"slug": ""}])", "Eintrag 1: \"slug\" ist leer"},
      {R"([{"slug": 5}])", "Eintrag 1: \"slug\" ist kein Text, sondern eine Zahl"},
      {R"([{"slug": "a"}, {"slug": "b", "pack": 5}])", "Eintrag 2 (b): \"pack\" ist kein Text, sondern eine Zahl"},
      {R"([{"slug": "a", "url": 5}])", "Eintrag 1 (a): \"url\" ist weder Text noch null, sondern eine Zahl"},
      // Of a list, the element that does not fit; of a number where a whole one belongs, the number.
      {R"([{"slug": "a", "texte": ["x", 5]}])", "Eintrag 1 (a): Wert 2 von \"texte\" ist weder Text noch null, sondern eine Zahl"},
      {R"([{"slug": "a", "stufen": [1.0, 2, 3]}])", "Eintrag 1 (a): Wert 1 von \"stufen\" ist keine ganze Zahl, sondern 1.0"},
      {R"([{"slug": "a", "stufen": [1, 2, 3.5]}])", "Eintrag 1 (a): Wert 3 von \"stufen\" ist keine ganze Zahl, sondern 3.5"},
      {R"([{"slug": "a", "stufen": [1, "2"]}])", "Eintrag 1 (a): Wert 2 von \"stufen\" ist keine ganze Zahl, sondern ein Text"},
      {R"([{"slug": "a", "stufen": "1, 2"}])", "Eintrag 1 (a): \"stufen\" ist keine Liste ganzer Zahlen, sondern ein Text"},
      {R"([{"slug": "a", "tag": 4.0}])", "Eintrag 1 (a): \"tag\" ist keine ganze Zahl, sondern 4.0"},
      {R"([{"slug": "a", "slugs": ["x", null, [1]]}])", "Eintrag 1 (a): Wert 3 von \"slugs\" ist weder Text noch null, sondern eine Liste"},
      {R"([{"slug": "a", "slugs": "x"}])", "Eintrag 1 (a): \"slugs\" ist keine Liste von Texten, sondern ein Text"},
  };
  for (const auto& [text, grund] : faelle) {
    EXPECT_EQ(quelldatei::liste_mangel(json_io::Json::parse(text), felder), grund) << text;
  }
  EXPECT_EQ(quelldatei::liste_mangel(json_io::Json::array(), felder, true), std::nullopt);
}

// "Far fewer" entries than the figure a data set is judged by: what a damaged source
// looks like, never what a game update leaves.
TEST(Quelldatei, WeitWenigerEintraege) {
  const struct {
    std::size_t ist, bezug;
    bool zu_wenige;
  } faelle[] = {
      {125, 185, true},  // a third of the item list gone
      {15, 27, true},    // an option file with 15 of 27 encounters
      {300, 455, true},  // a compendium of 300 instead of 455 entries
      {1, 185, true},    {0, 1, true},     {0, 3, true},
      {182, 185, false},  // a few dropped by an update
      {24, 27, false},   {167, 185, false}, {185, 185, false}, {200, 185, false}, {0, 0, false}, {5, 0, false},
  };
  for (const auto& f : faelle) EXPECT_EQ(quelldatei::zu_wenige(f.ist, f.bezug), f.zu_wenige) << f.ist << "/" << f.bezug;
}

// The same over every size: a few entries or a tenth lost never count, a third lost (beyond
// a few) or all of them always do, and fewer entries are never judged better than more.
RC_GTEST_PROP(Quelldatei, WeitWenigerUeberJedeGroesse, ()) {
  const auto bezug = *rc::gen::inRange<std::size_t>(0, 200000);
  const auto ist = *rc::gen::inRange<std::size_t>(0, 2 * bezug + 2);
  const bool urteil = quelldatei::zu_wenige(ist, bezug);
  const std::size_t verloren = ist < bezug ? bezug - ist : 0;
  if (ist > 0 && (verloren <= quelldatei::WENIGE || verloren * 10 <= bezug)) RC_ASSERT(!urteil);
  if (bezug > 0 && (ist == 0 || (verloren > quelldatei::WENIGE && ist * 3 <= bezug * 2))) RC_ASSERT(urteil);
  if (urteil && ist > 0) RC_ASSERT(quelldatei::zu_wenige(ist - 1, bezug));
  if (urteil) RC_ASSERT(quelldatei::zu_wenige(ist, bezug + 1));
}

TEST(Systemgrund, KurzInDerSpracheDerEinstellungen) {
  struct Fall {
    int fehler;
    const char* de;
    const char* en;
  };
  const Fall faelle[] = {{EISDIR, "ist ein Ordner", "is a folder"},
                         {EACCES, "keine Berechtigung", "no permission"},
                         {ENOSPC, "Datenträger voll", "disk full"},
                         {EROFS, "Datenträger nur lesbar", "disk is read-only"},
                         {0, "Grund unbekannt", "reason unknown"},
                         {ENOTRECOVERABLE, "Systemfehler 131", "system error 131"}};
  for (const auto& f : faelle) {
    sprache::sprache_setzen("de");
    EXPECT_EQ(systemgrund::text(f.fehler), f.de);
    sprache::sprache_setzen("en");
    EXPECT_EQ(systemgrund::text(std::error_code(f.fehler, std::generic_category())), f.en);
  }
  sprache::sprache_setzen("de");
}

// A store that can't be written is named by its own path with the reason; the hidden
// temporary file beside it means nothing to the user.
TEST(Speicher, FehlerNenntDenSpeicherUndDenGrund) {
  const fs::path ordner = test::neuer_ordner("speicher");
  test::schreiben(ordner / "datei", "kein Ordner");
  const fs::path ziel = ordner / "datei" / "verlauf.json";
  const auto ok = speicher::schreiben(ziel, "{}");
  ASSERT_FALSE(ok);
  EXPECT_EQ(ok.error(), ziel.string() + " nicht geschrieben: " + systemgrund::text(ENOTDIR));
  EXPECT_EQ(ok.error().find(".tmp"), std::string::npos);
}

}  // namespace
}  // namespace qv
