// Every command that writes a store built from other files, against each of its inputs
// damaged in every way: cut, NUL bytes, the wrong kind at the top, entries of the wrong
// kind, each field of the wrong kind, empty, an empty list, a folder, no right to read
// it, invalid UTF-8. One invariant holds for every row: the command stops (exit code not
// 0, or the refusal of an operation that has no command line), names the user's file
// and what is wrong with it, and every store it would write stays byte for byte; or it
// ends as the sound build does, with the very same stores. No row says what a case
// "should" do beyond that.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <regex>

#include "app/anwendung.hpp"
#include "evaluation/eigene_builds.hpp"
#include "evaluation/gegner_archiv.hpp"
#include "foundation/ablage.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "foundation/saat.hpp"
#include "foundation/systemgrund.hpp"
#include "recognition/shop_gedaechtnis.hpp"
#include "support/anzeige.hpp"
#include "support/etiketten.hpp"
#include "support/hauptfensterprobe.hpp"
#include "support/spielstand.hpp"
#include "support/testumgebung.hpp"
#include "support/tk_warten.hpp"
#include "tk/tk.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using json_io::Json;

// ------------------------------------------------------------------ the damage

enum class Form { abgeschnitten, nul, oberste_ebene, eintraege, feld, leer, leere_liste, ein_eintrag, ordner, leserecht, utf8 };

struct Schaden {
  Form form;
  std::string feld{};  // for Form::feld: where, as a path with "*" for the first element that has the rest
};

std::string name_von(const Schaden& s) {
  switch (s.form) {
    case Form::abgeschnitten: return "abgeschnitten";
    case Form::nul: return "NUL";
    case Form::oberste_ebene: return "oberste Ebene";
    case Form::eintraege: return "Eintraege falscher Art";
    case Form::feld: return "Feld " + s.feld;
    case Form::leer: return "leere Datei";
    case Form::leere_liste: return "leere Liste";
    case Form::ein_eintrag: return "nur ein Eintrag";
    case Form::ordner: return "Ordner";
    case Form::leserecht: return "ohne Leserecht";
    case Form::utf8: return "ungueltiges UTF-8";
  }
  return "";
}

// The words that say what is wrong, one of which the message holds.
std::vector<std::string> worte_fuer(const Schaden& s) {
  switch (s.form) {
    case Form::abgeschnitten: return {"bricht nach", "abgeschnitten"};
    case Form::nul: return {"NUL", "kein ganzes Bild"};
    case Form::oberste_ebene: return {"ist kein Objekt", "ist keine Liste"};
    case Form::eintraege: return {"kein Objekt"};
    case Form::feld: {
      // The field's name: the path's last part that is no place in a list.
      std::string name = s.feld;
      while (!name.empty()) {
        const auto schnitt = name.rfind('/');
        const std::string letzter = name.substr(schnitt == std::string::npos ? 0 : schnitt + 1);
        if (!std::all_of(letzter.begin(), letzter.end(), ::isdigit) && letzter != "*") return {"\"" + letzter + "\""};
        name = schnitt == std::string::npos ? "" : name.substr(0, schnitt);
      }
      return {"\""};
    }
    case Form::leer: return {"ist leer"};
    case Form::leere_liste: return {"keine Eintraege"};
    // Judged against what names its entries, or against the report's target figures.
    case Form::ein_eintrag: return {"enthaelt nur ", "kennt nur ", " statt "};
    case Form::ordner: return {"ist ein Ordner"};
    case Form::leserecht: return {"keine Berechtigung"};
    case Form::utf8: return {"UTF-8"};
  }
  return {};
}

// The value at a path ("eintraege/*/extra/gruppe"): "*" is the first element (of a list or
// an object) that has the rest of the path; nullptr when there is none.
Json* stelle(Json& wert, std::string_view pfad) {
  if (pfad.empty()) return &wert;
  const auto schnitt = pfad.find('/');
  const std::string teil(pfad.substr(0, schnitt));
  const std::string_view rest = schnitt == std::string_view::npos ? "" : pfad.substr(schnitt + 1);
  if (teil == "*") {
    if (!wert.is_array() && !wert.is_object()) return nullptr;
    for (auto& e : wert)
      if (Json* w = stelle(e, rest)) return w;
    return nullptr;
  }
  if (wert.is_array()) {
    const std::size_t i = std::stoul(teil);
    return i < wert.size() ? stelle(wert[i], rest) : nullptr;
  }
  if (!wert.is_object() || !wert.contains(teil)) return nullptr;
  return stelle(wert[teil], rest);
}

// A value of another kind than the sound one.
Json andere_art(const Json& w) {
  if (w.is_number()) return "5";
  if (w.is_boolean()) return "ja";
  return 5;
}

// One input of a command: a file of the user's, JSON or not.
struct Eingabe {
  std::string name;
  std::function<fs::path()> pfad;
  // A JSON list or map of entries: where it stands ("" for the top).
  std::optional<std::string> eintraege{};
  // JSON fields the rows give the wrong kind, as paths (a record without a list of entries too).
  std::vector<std::string> felder{};
  bool text = true;  // a text file (invalid UTF-8 is a damage of it)
  // Whether an empty list of entries is damage: an item list or a text cache without entries
  // leaves nothing to build from, while a wiki category, an option map, the meta builds,
  // an opponent or run archive without entries is a sound data set without them.
  bool leer_ist_schaden = true;
  // Whether a list cut down to its first entry is damage: a writer that builds from it must
  // not take an item list, a text cache or an option map that lost nearly all its entries
  // (against the pages that name them, or the previous build) for a sound smaller one.
  bool wenige_ist_schaden = false;
};

Eingabe wenige_sind_schaden(Eingabe e) {
  e.wenige_ist_schaden = true;
  return e;
}

bool ist_json(const Eingabe& e) { return e.eintraege || !e.felder.empty(); }

std::vector<Schaden> schaeden_von(const Eingabe& e) {
  std::vector<Schaden> s = {{Form::abgeschnitten}, {Form::nul}, {Form::leer}, {Form::ordner}, {Form::leserecht}};
  if (e.text) s.push_back({Form::utf8});
  if (ist_json(e)) s.push_back({Form::oberste_ebene});
  if (e.eintraege) s.push_back({Form::eintraege});
  if (e.eintraege && e.leer_ist_schaden) s.push_back({Form::leere_liste});
  if (e.eintraege && e.wenige_ist_schaden) s.push_back({Form::ein_eintrag});
  for (const auto& feld : e.felder) s.push_back({Form::feld, feld});
  return s;
}

// The damaged text of a sound file; nothing for the forms that are no text (folder, rights).
std::optional<std::string> beschaedigt(const Eingabe& e, const Schaden& s, const std::string& gesund) {
  switch (s.form) {
    case Form::abgeschnitten: return gesund.substr(0, gesund.size() / 2);
    case Form::nul: return std::string(gesund.size(), '\0');
    case Form::leer: return std::string();
    case Form::utf8: {
      std::string t = gesund;
      const auto p = t.find('"');
      return p == std::string::npos ? "\xff" + t : t.insert(p + 1, "\xff\xfe\xc3\x28");
    }
    case Form::ordner:
    case Form::leserecht: return std::nullopt;
    default: break;
  }
  Json doc = Json::parse(gesund);
  Json* liste = e.eintraege ? stelle(doc, *e.eintraege) : nullptr;
  if (s.form == Form::oberste_ebene) {
    doc = doc.is_array() ? Json{{"a", 1}} : Json::array({1, 2, 3});
  } else if (!liste && (s.form == Form::eintraege || s.form == Form::leere_liste || s.form == Form::ein_eintrag)) {
    ADD_FAILURE() << e.name << ": keine Eintraege unter " << e.eintraege.value_or("");
  } else if (s.form == Form::eintraege) {
    int n = 0;
    for (auto& w : *liste) w = ++n;
  } else if (s.form == Form::leere_liste) {
    *liste = liste->is_array() ? Json::array() : Json::object();
  } else if (s.form == Form::ein_eintrag) {
    Json erster = liste->is_array() ? Json::array({liste->front()}) : Json{{liste->begin().key(), liste->begin().value()}};
    *liste = std::move(erster);
  } else if (s.form == Form::feld) {
    Json* w = stelle(doc, s.feld);
    EXPECT_TRUE(w) << e.name << ": kein Feld " << s.feld;
    if (w) *w = andere_art(*w);
  }
  return json_io::text(doc, 1);
}

// Dropping the rights to read every file: as root, mode 000 still reads, so the process
// (or this thread) gives up the two capabilities that let it read any file.
bool ist_root() { return ::geteuid() == 0; }

// setpriv (util-linux, in every Debian) as the runner starts it: by its path.
std::string setpriv() {
  const char* pfad = std::getenv("PATH");
  std::string_view rest = pfad ? pfad : "/usr/bin:/bin";
  while (!rest.empty()) {
    const auto schnitt = rest.find(':');
    const fs::path kandidat = fs::path(std::string(rest.substr(0, schnitt))) / "setpriv";
    if (::access(kandidat.c_str(), X_OK) == 0) return kandidat.string();
    rest = schnitt == std::string_view::npos ? "" : rest.substr(schnitt + 1);
  }
  return "/usr/bin/setpriv";
}

std::vector<std::string> ohne_leserecht(std::vector<std::string> argumente) {
  if (ist_root()) argumente.insert(argumente.begin(), {setpriv(), "--bounding-set=-dac_override,-dac_read_search"});
  return argumente;
}

class OhneLeserecht {
 public:
  OhneLeserecht() {
    if (!ist_root()) return;
    kopf_ = {_LINUX_CAPABILITY_VERSION_3, 0};
    ::syscall(SYS_capget, &kopf_, vorher_);
    __user_cap_data_struct ohne[2] = {vorher_[0], vorher_[1]};
    ohne[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    aktiv_ = ::syscall(SYS_capset, &kopf_, ohne) == 0;
  }
  ~OhneLeserecht() {
    if (aktiv_) ::syscall(SYS_capset, &kopf_, vorher_);
  }
  OhneLeserecht(const OhneLeserecht&) = delete;
  OhneLeserecht& operator=(const OhneLeserecht&) = delete;

 private:
  __user_cap_header_struct kopf_{};
  __user_cap_data_struct vorher_[2]{};
  bool aktiv_ = false;
};

void anlegen(const fs::path& datei, const Schaden& s, const std::optional<std::string>& text, const std::string& gesund) {
  std::error_code ec;
  fs::remove_all(datei, ec);
  if (s.form == Form::ordner) {
    fs::create_directories(datei / "inhalt");
  } else {
    test::schreiben(datei, text.value_or(gesund));
    if (s.form == Form::leserecht) fs::permissions(datei, fs::perms::none);
  }
}

void aufraeumen(const fs::path& datei) {
  std::error_code ec;
  fs::permissions(datei, fs::perms::owner_all, ec);
  fs::remove_all(datei, ec);
}

// ------------------------------------------------------------------ the commands

// What a command did: stopped (exit code not 0, or a refusal) and what it said.
struct Lauf {
  bool gestoppt = false;
  std::string ausgabe;
};

struct Befehl {
  std::string name;
  // The sound state before the command, in the test's roots: inputs and the stores' start.
  std::function<void()> einrichten;
  std::function<Lauf(bool ohne_leserecht)> ausfuehren;
  std::function<std::vector<fs::path>()> speicher;  // the stores (files or folders) it writes
  std::vector<Eingabe> eingaben;
  // Whether the sound build changes its stores from the start state (the compendium and the
  // merged item list come out as shipped): so that a row never passes against a build that did nothing.
  bool gesund_aendert = true;
};

Lauf prozess(const std::vector<std::string>& argumente, bool ohne_recht) {
  const auto l = test::ausfuehren(ohne_recht ? ohne_leserecht(argumente) : argumente);
  EXPECT_LT(l.code, 128) << l.ausgabe.substr(0, 4000);
  return {l.code != 0, l.ausgabe};
}

Lauf dev(std::vector<std::string> argumente, bool ohne_recht) {
  argumente.insert(argumente.begin(), test::programm("quarn-dev").string());
  return prozess(argumente, ohne_recht);
}

// An operation without a command line: a thrown failure is its stop.
Lauf im_prozess(const std::function<std::optional<std::string>()>& tun, bool ohne_recht) {
  std::optional<OhneLeserecht> ohne;
  if (ohne_recht) ohne.emplace();
  try {
    const auto verweigert = tun();
    return {verweigert.has_value(), verweigert.value_or("")};
  } catch (const std::exception& e) {
    return {true, e.what()};
  }
}

fs::path daten(const std::string& name) { return pfade::daten_dir() / name; }

void geliefert(const std::string& name) {
  fs::copy_file(test::quellbaum() / "data" / name, daten(name), fs::copy_options::overwrite_existing);
}

void weg(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
}

// A store's bytes (a folder: every file below it by relative path); nothing when absent.
using Stand = std::map<std::string, std::string>;
Stand stand_von(const std::vector<fs::path>& speicher) {
  Stand s;
  for (const auto& p : speicher) {
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      for (const auto& e : fs::recursive_directory_iterator(p))
        if (e.is_regular_file()) s[(p / fs::relative(e.path(), p)).string()] = test::lesen(e.path());
    } else if (fs::exists(p, ec)) {
      s[p.string()] = test::lesen(p);
    }
  }
  return s;
}

// The same without the moments it was made at: times of day stamped into it.
Stand ohne_zeiten(Stand s) {
  static const std::regex zeit(R"(\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}:\d{2}(\.\d+)?)");
  for (auto& [pfad, text] : s) text = std::regex_replace(text, zeit, "<zeit>");
  return s;
}

// Item list fields of the Part on the item list.
const std::vector<std::string> ITEMFELDER = {"slug",       "name",        "name_de",        "pack",
                                             "rarity",     "sprite",      "ability",        "description",
                                             "url",        "damage_type", "texte_de",       "texte_en",
                                             "ability_de", "ability_en_spiel", "ability_stufen", "ability_quelle"};

std::vector<std::string> je_eintrag(const std::string& vorn, const std::vector<std::string>& felder) {
  std::vector<std::string> aus;
  for (const auto& f : felder) aus.push_back(vorn + f);
  return aus;
}

Eingabe itemliste_eingabe() {
  return {"items.json", [] { return daten("items.json"); }, "", je_eintrag("*/", ITEMFELDER)};
}

// The shipped items, by pack (single packs only).
std::map<std::string, std::vector<Json>> items_je_paket() {
  std::map<std::string, std::vector<Json>> je;
  const Json items = json_io::lesen(test::quellbaum() / "data" / "items.json").value();
  for (const auto& it : items) {
    const Json &pack = json_io::feld(it, "pack"), &sprite = json_io::feld(it, "sprite");
    if (pack.is_string() && pack.get<std::string>().find(" and ") == std::string::npos && sprite.is_string() &&
        !sprite.get<std::string>().empty())
      je[pack.get<std::string>()].push_back(it);
  }
  return je;
}

// The first pack with three shipped items: a group of towers the build identity names.
std::vector<Json> drei_items() {
  for (auto& [paket, items] : items_je_paket())
    if (paket != "Neutral" && items.size() >= 3) return {items[0], items[1], items[2]};
  return {};
}

std::string objekt(const Json& item) { return "obj_" + item["sprite"].get<std::string>().substr(4); }

// The shipped items of the first meta build: a tower of them all carries the build's name,
// which only a sound builds.json gives.
std::vector<Json> meta_items() {
  const Json builds = json_io::lesen(test::quellbaum() / "data" / "builds.json").value();
  const Json items = json_io::lesen(test::quellbaum() / "data" / "items.json").value();
  std::vector<Json> aus;
  for (const auto& slug : builds.at(0).at("items"))
    for (const auto& it : items)
      if (it.at("slug") == slug) aus.push_back(it);
  return aus;
}

Befehl kompendium() {
  return {"codex bauen",
          [] {
            for (const char* n : {"items.json", "codex.json", "codex_roh.json", "begegnung_optionen.json", "spieltexte.json"})
              geliefert(n);
          },
          [](bool ohne) { return dev({"codex", "bauen"}, ohne); },
          [] { return std::vector<fs::path>{daten("codex.json"), daten("items.json")}; },
          {wenige_sind_schaden(itemliste_eingabe()),
           wenige_sind_schaden({"codex_roh.json", [] { return daten("codex_roh.json"); }, "consumable",
            {"present/*/slug", "present/*/name", "present/*/sprite", "present/*/url", "present/*/effekt",
             "present/*/beschreibung", "consumable/*/typ", "consumable/*/pack", "consumable/*/kosten_gold",
             "candy/*/verstaerkt", "candy/*/bonus", "encounter/*/erster_tag", "pack/*/anzahl_items", "pack/*/items",
             "pack/*/items_vollstaendig", "pack/*/paket_tag", "status/*/typ"},
            true, false}),
           wenige_sind_schaden({"begegnung_optionen.json", [] { return daten("begegnung_optionen.json"); }, "begegnungen",
            {"begegnungen/*/optionen", "begegnungen/*/optionen/*/name", "begegnungen/*/optionen/*/sprite"}, true, false}),
           wenige_sind_schaden({"spieltexte.json", [] { return daten("spieltexte.json"); }, "eintraege",
            je_eintrag("eintraege/*/", {"bereich", "schluessel", "name_de", "name_en", "texte_de", "texte_en", "extra",
                                        "extra/sprite", "extra/art", "extra/gruppe", "extra/stufe", "extra/tipp_de",
                                        "extra/tipp_en", "extra/nummer", "extra/sonder", "extra/freischaltung_de",
                                        "extra/freischaltung_en", "extra/objekt_vermutet", "extra/untergruppe",
                                        "extra/quell_abschnitt", "extra/quell_schluessel", "extra/platzhalter",
                                        "extra/unuebersetzt", "extra/textart", "extra/sternstufen", "extra/textluecken"})})},
          false};
}

fs::path spielstand_pfad() {
  return fs::path(std::getenv("LOCALAPPDATA")) / "ironShelf" / "zvSave.ini";
}

Befehl archivabgleich() {
  return {"history_archive",
          [] {
            geliefert("items.json");
            weg(daten("verlauf.json"));
            // Towers of shipped items, which the sync names through the item list.
            const auto items = drei_items();
            test::SynthSpielstand s;
            s.lauf(test::SynthLauf::mit(10, 1, 14, "2026-07-20").item(1, objekt(items[0])).item(2, objekt(items[1])))
                .lauf(test::SynthLauf::mit(0, 0, 3, "2026-07-21").item(1, objekt(items[2])))
                .lauf(test::SynthLauf::mit(5, 1, 9, "2026-07-22").item(2, objekt(items[1])));
            test::spielstand_ablegen(s);
          },
          [](bool ohne) { return dev({"history_archive"}, ohne); },
          [] { return std::vector<fs::path>{daten("verlauf.json")}; },
          // The save is the game's file in the game's form: its bytes beyond the value are the game's.
          {wenige_sind_schaden(itemliste_eingabe()), {"zvSave.ini", spielstand_pfad, std::nullopt, {}, false}}};
}

// A capture log whose shop entries name one item of each pack in turn, every pack three
// times: enough to learn the words of one language. Drawn once for the test process.
const fs::path& mitschnitt_vorlage() {
  static const fs::path ordner = [] {
    const fs::path o = test::wurzel().parent_path() / "mitschnitt-vorlage";
    test::mitschnitt_schreiben(o, "en", 3);
    return o;
  }();
  return ordner;
}

Befehl etiketten_lernen() {
  return {"paket_lesen --lernen",
          [] {
            // The shipped items and one item of each pack the log's fields name.
            Json items = *json_io::lesen(test::quellbaum() / "data" / "items.json");
            for (const auto& p : test::alle_pakete()) items.push_back({{"slug", "p_" + p}, {"name", p}, {"pack", p}});
            test::schreiben(daten("items.json"), json_io::text(items, 1));
            weg(daten("paket_vorlagen"));
            fs::copy(test::quellbaum() / "data" / "paket_vorlagen", daten("paket_vorlagen"), fs::copy_options::recursive);
            weg(pfade::mitschnitt_dir());
            fs::copy(mitschnitt_vorlage(), pfade::mitschnitt_dir(), fs::copy_options::recursive);
          },
          [](bool ohne) { return dev({"paket_lesen", "--lernen", "en"}, ohne); },
          [] { return std::vector<fs::path>{daten("paket_vorlagen")}; },
          {itemliste_eingabe(),
           {"Mitschnitt-Eintrag", [] { return pfade::mitschnitt_dir() / "2026-07-01" / "0001_laden.json"; }, std::nullopt,
            {"bild", "slugs", "slugs/0"}},
           {"Mitschnitt-Bild", [] { return pfade::mitschnitt_dir() / "2026-07-01" / "0001_laden.jpg"; }, std::nullopt, {},
            false}}};
}

Json archivlauf(const std::vector<Json>& items, const std::string& ergebnis, int tag, const std::string& id) {
  Json turm = Json::array();
  int platz = 1;
  for (const auto& it : items) turm.push_back({{"platz", platz++}, {"slug", it["slug"]}, {"objekt", objekt(it)}});
  return {{"datum", "2026-07-2" + std::to_string(tag % 10)}, {"ergebnis", ergebnis}, {"tag", tag}, {"turm", turm},
          {"_id", id}, {"_gesichert", "2026-07-30T10:00:00"}};
}

Befehl pflege() {
  return {"Pflege der eigenen Builds",
          [] {
            for (const char* n : {"items.json", "builds.json"}) geliefert(n);
            weg(eigene_builds::pfad());
            // Wins of a meta build's towers and of a pack's: groups named by both rules.
            const auto items = meta_items();
            const auto paket = drei_items();
            const Json archiv{{"version", 2},
                              {"durchgaenge", Json::array({archivlauf(items, "sieg", 12, "a"),
                                                            archivlauf(items, "sieg", 9, "b"),
                                                            archivlauf({paket[0], paket[1]}, "sieg", 11, "c"),
                                                            archivlauf({paket[0], paket[2]}, "sieg", 10, "d")})}};
            test::schreiben(daten("verlauf.json"), json_io::text(archiv, 2));
            // Two proven opponent wins of the same towers.
            Json beobachtungen = Json::array();
            for (int tag : {12, 14})
              beobachtungen.push_back({{"bausteine", Json::array()},
                                       {"namen", Json::array()},
                                       {"sicher", 6},
                                       {"guete_min", 0.9},
                                       {"gesehen", fmt::format("2026-07-2{}T10:00:00", tag % 10)},
                                       {"gesichtet", 1},
                                       {"ergebnis", "sieg"},
                                       {"tag", tag}});
            for (auto& b : beobachtungen)
              for (const auto& it : items) {
                b["bausteine"].push_back(it["sprite"]);
                b["namen"].push_back(it["name"]);
              }
            test::schreiben(daten("gegnertuerme.json"), json_io::text(Json{{"version", 1}, {"beobachtungen", beobachtungen}}, 1));
          },
          [](bool ohne) {
            return im_prozess(
                [] {
                  (void)eigene_builds::automatisch_pflegen();
                  return std::optional<std::string>();
                },
                ohne);
          },
          [] { return std::vector<fs::path>{eigene_builds::pfad()}; },
          {itemliste_eingabe(),
           {"builds.json", [] { return daten("builds.json"); }, "",
            je_eintrag("*/", {"slug", "name", "tier", "description", "items", "core", "flex", "url"}), true, false},
           {"gegnertuerme.json", [] { return daten("gegnertuerme.json"); }, "beobachtungen",
            je_eintrag("beobachtungen/*/", {"bausteine", "namen", "sicher", "guete_min", "gesehen", "gesichtet",
                                            "ergebnis", "tag"}),
            true, false},
           {"verlauf.json", [] { return daten("verlauf.json"); }, "durchgaenge", {}, true, false}}};
}

fs::path mitgeliefert() { return test::wurzel() / "mitlieferung" / "items.json"; }

Befehl abgleich_der_itemliste() {
  return {"Abgleich der Itemliste",
          [] {
            // The new shipped list renames an item and leaves learned fields empty that the user's copy holds.
            Json neu = *json_io::lesen(test::quellbaum() / "data" / "items.json");
            neu[0]["pack"] = "";
            neu[1]["rarity"] = "";
            neu[2]["name"] = "Neu benannt";
            test::schreiben(mitgeliefert(), json_io::text(neu, 1));
            geliefert("items.json");
          },
          [](bool ohne) {
            return im_prozess(
                [] {
                  const auto v = pfade::items_verschmelzen(mitgeliefert(), daten("items.json"));
                  if (!v) return std::optional<std::string>(v.error());
                  return v->unbrauchbar;
                },
                ohne);
          },
          [] { return std::vector<fs::path>{daten("items.json")}; },
          {wenige_sind_schaden({"mitgelieferte items.json", mitgeliefert, "", je_eintrag("*/", ITEMFELDER)}),
           itemliste_eingabe()}};
}

std::vector<Befehl> alle_befehle() {
  return {kompendium(), archivabgleich(), etiketten_lernen(), pflege(), abgleich_der_itemliste()};
}

// ------------------------------------------------------------------ the table

struct Zeile {
  std::string befehl;
  std::string eingabe;
};

void PrintTo(const Zeile& z, std::ostream* aus) { *aus << z.befehl << " / " << z.eingabe; }

class BeschaedigteQuelle : public ::testing::TestWithParam<Zeile> {};

TEST_P(BeschaedigteQuelle, StopptUndNenntOderBautWieAusGesunden) {
  const auto befehle = alle_befehle();
  const auto b = std::find_if(befehle.begin(), befehle.end(), [](const Befehl& x) { return x.name == GetParam().befehl; });
  ASSERT_NE(b, befehle.end());
  const auto e = std::find_if(b->eingaben.begin(), b->eingaben.end(),
                              [](const Eingabe& x) { return x.name == GetParam().eingabe; });
  ASSERT_NE(e, b->eingaben.end());

  // The sound build: what every row that does not stop must end with.
  b->einrichten();
  const std::string gesund = test::lesen(e->pfad());
  const Stand anfang = ohne_zeiten(stand_von(b->speicher()));
  const Lauf heil = b->ausfuehren(false);
  ASSERT_FALSE(heil.gestoppt) << heil.ausgabe.substr(0, 4000);
  const Stand ergebnis = ohne_zeiten(stand_von(b->speicher()));
  ASSERT_FALSE(ergebnis.empty()) << "der gesunde Lauf schrieb nichts";
  if (b->gesund_aendert) { ASSERT_NE(ergebnis, anfang) << "der gesunde Lauf aenderte nichts:\n" << heil.ausgabe.substr(0, 4000); }

  int zeilen = 0;
  for (const Schaden& s : schaeden_von(*e)) {
    const std::string fall = b->name + " / " + e->name + " / " + name_von(s);
    SCOPED_TRACE(fall);
    b->einrichten();
    const fs::path datei = e->pfad();
    anlegen(datei, s, beschaedigt(*e, s, gesund), gesund);
    // An input may be a store of the command too: before is with the damage.
    const Stand vorher = stand_von(b->speicher());
    const Lauf lauf = b->ausfuehren(s.form == Form::leserecht);
    const std::string ausgabe = lauf.ausgabe.substr(0, 4000);
    if (lauf.gestoppt) {
      EXPECT_NE(lauf.ausgabe.find(datei.string()), std::string::npos) << "Datei nicht genannt:\n" << ausgabe;
      const auto worte = worte_fuer(s);
      EXPECT_TRUE(std::any_of(worte.begin(), worte.end(), [&](const std::string& w) { return lauf.ausgabe.find(w) != std::string::npos; }))
          << "nicht gesagt, was falsch ist (" << worte.front() << "):\n" << ausgabe;
      const Stand nachher = stand_von(b->speicher());
      EXPECT_TRUE(nachher == vorher) << "ein Speicher wurde geschrieben:\n" << ausgabe;
    } else {
      EXPECT_TRUE(ohne_zeiten(stand_von(b->speicher())) == ergebnis) << "anders als aus gesunden Quellen:\n" << ausgabe;
    }
    aufraeumen(datei);
    ++zeilen;
  }
  std::cout << fmt::format("{} / {}: {} Zeilen\n", b->name, e->name, zeilen);
}

std::vector<Zeile> alle_zeilen() {
  std::vector<Zeile> z;
  for (const auto& b : alle_befehle())
    for (const auto& e : b.eingaben) z.push_back({b.name, e.name});
  return z;
}

INSTANTIATE_TEST_SUITE_P(JedeEingabe, BeschaedigteQuelle, ::testing::ValuesIn(alle_zeilen()),
                         [](const ::testing::TestParamInfo<Zeile>& info) {
                           std::string name;
                           for (char c : info.param.befehl + "_" + info.param.eingabe)
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

// The stores that are built from what the screen shows rather than from files: a damaged
// file of theirs is kept, byte for byte in place or as a copy beside it, before they
// write or remove it.
TEST(BeschaedigterEigenerSpeicher, BleibtErhalten) {
  struct Speicher {
    const char* name;
    fs::path datei;
    std::string gesund;
    std::function<void()> schreiben;
  };
  const fs::path laden = daten("shop_gedaechtnis.json");
  const fs::path gegner = daten("gegnertuerme.json");
  const std::vector<Speicher> speicher = {
      {"Ladengedaechtnis", laden,
       R"({"version": 1, "zeit": 1000000000.0, "zentren": [[100, 100], [200, 100]], "reihen": [2], "slugs": ["a", "b"],)"
       R"( "preise": [3, 4], "bestaetigt": 1})",
       [&] {
         shop_gedaechtnis::Ladengedaechtnis g(laden, shop_gedaechtnis::VERFALL_S, [] { return 1.0e9 + 5; });
         (void)g.merken({{100, 100}, {300, 100}}, {"c", "d"}, {5, 6}, {2});
         g.vergessen();
       }},
      {"Gegnerarchiv", gegner,
       R"({"version": 1, "beobachtungen": [{"bausteine": ["spr_a"], "gesehen": "2026-07-27T10:09:00", "ergebnis": null}]})",
       [&] {
         // A tower surely read: the archive writes it down.
         const gegner_archiv::Gegnerleser leser = [](const cv::Mat&) {
           std::vector<gegner_archiv::Turmfeld> felder;
           for (const char* sprite : {"spr_a", "spr_b", "spr_c", "spr_d"})
             felder.push_back({.platz = static_cast<int>(felder.size()) + 1, .sprite = sprite, .erkannt = true,
                               .name = sprite, .guete = 0.9, .sicher = true});
           return felder;
         };
         (void)gegner_archiv::Gegnerarchiv(gegner).merken(cv::Mat(1, 1, CV_8UC3), leser);
       }},
  };
  for (const auto& sp : speicher) {
    // Damage of the file as a whole: entries a store reads as sound are replaced as any memory is.
    const Eingabe e{sp.name, [&] { return sp.datei; }};
    for (const Schaden& s : schaeden_von(e)) {
      SCOPED_TRACE(std::string(sp.name) + " / " + name_von(s));
      for (const auto& d : fs::directory_iterator(sp.datei.parent_path()))
        if (d.path().filename().string().starts_with(sp.datei.stem().string() + ".")) aufraeumen(d.path());
      const auto text = beschaedigt(e, s, sp.gesund);
      anlegen(sp.datei, s, text, sp.gesund);
      try {
        std::optional<OhneLeserecht> ohne;
        if (s.form == Form::leserecht) ohne.emplace();
        sp.schreiben();
      } catch (const std::exception& f) {
        std::cout << sp.name << ": " << f.what() << "\n";
      }
      // The damaged bytes are still there: in place, or in a copy beside the file.
      const std::string erwartet = text.value_or(sp.gesund);
      bool erhalten = s.form == Form::ordner ? fs::is_directory(sp.datei) : false;
      for (const auto& d : fs::directory_iterator(sp.datei.parent_path())) {
        std::error_code ec;
        fs::permissions(d.path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
        const std::string n = d.path().filename().string();
        if ((n == sp.datei.filename().string() || n.starts_with(sp.datei.stem().string() + ".")) &&
            fs::is_regular_file(d.path()) && test::lesen(d.path()) == erwartet)
          erhalten = true;
      }
      EXPECT_TRUE(erhalten);
      aufraeumen(sp.datei);
    }
  }
}

// What a reader says of a file that is a folder or damaged, and what a check says of its
// own planted file: the user's file by its path and what is wrong with it, never a file
// that was not asked for, a missing file, a pass, or a warning about the user's settings.
TEST(BeschaedigteDatei, WorteFuerDenNutzer) {
  test::EigeneAnzeige anzeige;
  struct Fall {
    const char* name;
    fs::path datei;
    std::string inhalt;  // empty: a folder in the file's place
    std::vector<std::string> befehl;
    std::string sagt;  // after the file's path (its name for the bots' towers, as the views show it)
    std::string nie;
    bool kreis = false;  // a link to itself in the file's place
  };
  geliefert("builds.json");
  const std::vector<Fall> faelle = {
      {"zvSave.ini als Ordner", spielstand_pfad(), "", {"history_archive"}, " ist ein Ordner - kein Spielstand gelesen",
       "keine Spielstanddatei gefunden"},
      {"zvSave.ini als Verknuepfung im Kreis", spielstand_pfad(), "", {"history_archive"},
       " nicht lesbar (" + systemgrund::text(ELOOP) + ") - kein Spielstand gelesen", "keine Spielstanddatei gefunden", true},
      {"bot_builds.json als Ordner", daten("bot_builds.json"), "", {"bot_builds", "--zeigen"}, "bot_builds.json ist ein Ordner",
       "build_codes.json nicht gefunden"},
      {"builds.json als Ordner", daten("builds.json"), "", {"build_identity"}, " ist ein Ordner", "Alle Pruefungen bestanden"},
      {"builds.json als Objekt", daten("builds.json"), R"({"a": 1})", {"build_identity"},
       " ist keine Liste, sondern ein Objekt", "Alle Pruefungen bestanden"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    weg(f.datei);
    if (f.kreis) {
      fs::create_directories(f.datei.parent_path());
      fs::create_symlink(f.datei.filename(), f.datei);
    } else if (f.inhalt.empty()) {
      fs::create_directories(f.datei);
    } else {
      test::schreiben(f.datei, f.inhalt);
    }
    const Lauf l = dev(f.befehl, false);
    EXPECT_TRUE(l.gestoppt) << l.ausgabe;
    const std::string erwartet = f.sagt.starts_with(" ") ? f.datei.string() + f.sagt : f.sagt;
    EXPECT_NE(l.ausgabe.find(erwartet), std::string::npos) << erwartet << "\n" << l.ausgabe;
    EXPECT_EQ(l.ausgabe.find(f.nie), std::string::npos) << l.ausgabe;
  }

  // The start says it too: in the log, and the footer hears of it through the note of the stores.
  test::schreiben(daten("builds.json"), R"({"a": 1})");
  const auto start = test::ausfuehren({test::programm("QuarnVidezar").string(), "--sekunden", "1"});
  EXPECT_EQ(start.code, 0) << start.ausgabe;
  const std::string log = test::lesen(pfade::protokoll_dir() / "start.log");
  EXPECT_NE(log.find("WARNUNG: " + daten("builds.json").string() +
                     " ist keine Liste, sondern ein Objekt - die Laeufe werden nur nach ihren Paketen benannt"),
            std::string::npos)
      << log;
  geliefert("builds.json");

  // The settings check plants a broken file of its own: no warning reaches the user of it.
  const Lauf einstellungen = dev({"app_config"}, false);
  EXPECT_FALSE(einstellungen.gestoppt) << einstellungen.ausgabe;
  EXPECT_EQ(einstellungen.ausgabe.find("WARNUNG"), std::string::npos) << einstellungen.ausgabe;
}

// A view of nothing: the footer alone is looked at.
class LeereAnsicht : public app::Ansicht {
 public:
  explicit LeereAnsicht(const std::string& eltern) : rahmen_(app_theme::neuer_pfad(eltern)) { tk::rufen({"frame", rahmen_}); }
  const std::string& rahmen() const override { return rahmen_; }

 private:
  std::string rahmen_;
};

class Fusszeile : public test::Hauptfensterprobe {
 protected:
  // The main window with an empty view.
  void bauen() {
    std::map<std::string, app::Fabrik> fabriken;
    fabriken["uebersicht"] = [](const std::string& eltern, const app::Dienste&) { return std::make_unique<LeereAnsicht>(eltern); };
    anwendung = std::make_unique<app::Anwendung>(app::Anwendung::Optionen{
        .minimiert = false, .autostart = false, .fabriken = fabriken, .meldung_standzeit = app::MELDUNG_STANDZEIT});
    anwendung->zeige_ansicht("uebersicht");
  }
};

// The notes of a damaged data file left unused and of a store repaired with its original
// kept reach the footer with the files' names, in both languages, whole at every size.
TEST_F(Fusszeile, BeschaedigteDatenNenntSieMitNamen) {
  // Noted before the window stands, as the start's readers do: told after the start's own message.
  (void)ablage::abholen();
  ablage::melden({.datei = "builds.json", .art = ablage::Art::UNBENUTZT, .kopie = {}});
  ablage::melden({.datei = "gegnertuerme.json", .art = ablage::Art::REPARIERT, .kopie = "gegnertuerme.kaputt-20260801-101500.json"});
  bauen();
  const std::map<std::string, std::string> erwartet = {
      {"de", "builds.json ist beschädigt und wird nicht benutzt; die Datei bleibt unverändert. gegnertuerme.json "
             "enthielt ungültige Zeichen, die ersetzt werden; das Original liegt als "
             "gegnertuerme.kaputt-20260801-101500.json daneben."},
      {"en", "builds.json is damaged and not used; the file stays as it is. gegnertuerme.json held invalid characters, "
             "which are replaced; the original is kept as gegnertuerme.kaputt-20260801-101500.json."}};
  ASSERT_TRUE(test::tk_bis([&] { return anwendung->meldung().gelesen() == erwartet.at("de"); }, std::chrono::seconds(30)))
      << anwendung->meldung().gelesen();
  struct Foto {
    const char* sprache;
    const char* groesse;
    const char* datei;
  };
  for (const Foto& f : {Foto{"de", "1180x760", "fusszeile_daten_de.png"}, Foto{"en", "1180x760", "fusszeile_daten_en.png"},
                        Foto{"de", "980x640", "fusszeile_daten_klein_de.png"}}) {
    SCOPED_TRACE(f.datei);
    sprache::sprache_setzen(f.sprache);
    tk::rufen({"wm", "geometry", ".", f.groesse});
    tk::abarbeiten();
    tk::rufen({"update"});
    EXPECT_EQ(anwendung->meldung().gelesen(), erwartet.at(f.sprache));
    EXPECT_TRUE(app_theme::abgeschnittene_texte(".").empty());
    EXPECT_TRUE(app_theme::bildschirmfoto(".", pfade::app_bilder_dir() / f.datei));
  }
}

// A store whose unusable entries are left out (the submission log) and one whose fields of the
// wrong kind count as missing (the own builds): the footer names each and the copy that keeps
// them, in both languages, whole at the small size.
TEST_F(Fusszeile, AusgelasseneEintraegeNenntSieMitKopie) {
  (void)ablage::abholen();
  ablage::melden({.datei = "eingesendet.json", .art = ablage::Art::TEILE_AUSGELASSEN,
                  .kopie = "eingesendet.kaputt-20260801-101500.json"});
  ablage::melden({.datei = "eigene_builds.json", .art = ablage::Art::FELDER_ERSETZT,
                  .kopie = "eigene_builds.kaputt-20260801-101500.json"});
  bauen();
  const std::map<std::string, std::string> erwartet = {
      {"de", "eingesendet.json: unbrauchbare Einträge werden ausgelassen; das Original liegt als "
             "eingesendet.kaputt-20260801-101500.json daneben. eigene_builds.json: Felder falscher Art gelten als "
             "fehlend; das Original liegt als eigene_builds.kaputt-20260801-101500.json daneben."},
      {"en", "eingesendet.json: unusable entries are left out; the original is kept as "
             "eingesendet.kaputt-20260801-101500.json. eigene_builds.json: fields of the wrong kind count as missing; "
             "the original is kept as eigene_builds.kaputt-20260801-101500.json."}};
  ASSERT_TRUE(test::tk_bis([&] { return anwendung->meldung().gelesen() == erwartet.at("de"); }, std::chrono::seconds(30)))
      << anwendung->meldung().gelesen();
  tk::rufen({"wm", "geometry", ".", "980x640"});
  for (const char* sprache : {"de", "en"}) {
    sprache::sprache_setzen(sprache);
    tk::abarbeiten();
    tk::rufen({"update"});
    EXPECT_EQ(anwendung->meldung().gelesen(), erwartet.at(sprache));
    EXPECT_TRUE(app_theme::abgeschnittene_texte(".").empty()) << sprache;
  }
}

}  // namespace
}  // namespace qv
