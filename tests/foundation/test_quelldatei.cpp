// The reasons a file is unusable, in words a user can act on, in both languages; a
// writer's failure names the store, never its hidden temporary file.
#include <gtest/gtest.h>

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
  const Feld felder[] = {{"slug", Art::text, true}, {"pack", Art::text}, {"url", Art::text_oder_null},
                         {"texte", Art::texte_oder_text}, {"stufen", Art::ganzzahlen}};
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
      {R"([{"slug": "a", "texte": [5]}])", "Eintrag 1 (a): \"texte\" ist keine Liste von Texten, sondern eine Liste"},
      {R"([{"slug": "a", "stufen": [1.5]}])", "Eintrag 1 (a): \"stufen\" ist keine Liste ganzer Zahlen, sondern eine Liste"},
  };
  for (const auto& [text, grund] : faelle) {
    EXPECT_EQ(quelldatei::liste_mangel(json_io::Json::parse(text), felder), grund) << text;
  }
  EXPECT_EQ(quelldatei::liste_mangel(json_io::Json::array(), felder, true), std::nullopt);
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
