/*
 * Drives the settings view through a scripted run and judges the result. The text functions and
 * the data files are checked first, without a window; the windowed part follows if Tk starts.
 * Sitzung then holds everything the window run shares: configuration, substitute services, view
 * and write counter. Its steps are closures over that state, run from the Tk main loop, and later
 * steps build on the window state left by earlier ones. The last step destroys the root window,
 * after which the view is released and the final checks look at threads, writes and catalogue
 * keys.
 */
#include "views/videzar_settings/einstellungen_selbsttest.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "foundation/fensterlauf.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/json_io.hpp"
#include "foundation/bausteine.hpp"
#include "foundation/katalog.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/speicher.hpp"
#include "foundation/spielfakten.hpp"
#include "foundation/sprache.hpp"
#include "foundation/version.hpp"
#include "foundation/zeit.hpp"
#include "game/game_control.hpp"
#include "overlay/sprite_cache.hpp"
#include "tk/tk.hpp"
#include "views/videzar_settings/einstellungen.hpp"
#include "views/videzar_settings/einstellungen_helfer.hpp"

namespace qv::view_einstellungen {
namespace {

namespace fs = std::filesystem;
namespace fl = fensterlauf;
using json_io::Json;
using sprache::t;
using tk::rufen;
using Pruefung = pruefrahmen::Pruefung;

// ------------------------------------------------------------ text functions

std::string lokal_ohne_zone(const char* iso_utc) {
  // Turns a time with a zone into the same moment in this machine's local time, written without a
  // zone. textfaelle_de uses it to compute its expected value, so the check does not depend on
  // where it runs. The text must be a valid ISO time, because the parse result is dereferenced
  // directly.
  const auto z = zeit::iso_parsen(iso_utc);
  const std::time_t s = std::chrono::system_clock::to_time_t(z->zeitpunkt);
  std::tm tm{};
  localtime_r(&s, &tm);
  // A four-digit year gives 19 characters plus the terminator, which fits in the 32 bytes.
  char puffer[32];
  std::strftime(puffer, sizeof puffer, "%Y-%m-%dT%H:%M:%S", &tm);
  return puffer;
}

// The expected texts below hold for German alone, so the language is set before the first call.
void textfaelle_de(Pruefung& p) {
  sprache::sprache_setzen("de");
  std::cout << "Textfunktionen (de)\n";
  p.pruefe(pfad_kurz("C:\\kurz") == "C:\\kurz", "pfad_kurz kurz", pfad_kurz("C:\\kurz"));
  const std::string lang = pfad_kurz("C:\\Program Files (x86)\\Steam\\steamapps\\common\\Quarn Zezez");
  // The 57 characters shrink to 39: the folder right after the drive gives way to an ellipsis,
  // while the drive and the telling end of the path stay.
  p.pruefe(lang == "C:\\\u2026\\Steam\\steamapps\\common\\Quarn Zezez", "pfad_kurz Steam", lang);
  const std::string x90 = pfad_kurz("C:\\" + std::string(90, 'x'), 50);
  // Counts characters instead of bytes: UTF-8 continuation bytes have the top bits 10 and are
  // skipped. The ellipsis takes three bytes but counts once, so size() would not give the 50 that
  // is asked for here.
  const auto zeichen = std::ranges::count_if(x90, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  p.pruefe(zeichen == 50, "pfad_kurz 90 x", x90);
  // Units step by 1024: 42526 / 1024 = 41.5 is shown as 42 KB, and 1600000 / 1048576 = 1.53 as 1,5
  // MB with the German comma. Zero is shown as a dash, not as 0 B.
  const std::pair<long long, const char*> groessen[] = {{0, "\u2013"}, {512, "512 B"}, {42526, "42 KB"}, {1600000, "1,5 MB"}};
  for (const auto& [n, soll] : groessen)
    p.pruefe(groesse(Json(n)) == soll, fmt::format("groesse {}", n), groesse(Json(n)));
  p.pruefe(zeitpunkt(nullptr) == "\u2013", "zeitpunkt nichts", zeitpunkt(nullptr));
  p.pruefe(zeitpunkt("2026-07-27T02:17:00") == "27.07. 02:17", "zeitpunkt lokal", zeitpunkt("2026-07-27T02:17:00"));
  // The expected value comes from the local time without a zone. On a machine two hours ahead of
  // UTC, 23:10:32 becomes 01:10:32 on the 27th, and both sides must show that.
  const std::string mit_zone = zeitpunkt("2026-07-26T23:10:32+00:00");
  p.pruefe(mit_zone == zeitpunkt(lokal_ohne_zone("2026-07-26T23:10:32+00:00")), "zeitpunkt mit Zone", mit_zone);
  const std::string haftung = haftungsausschluss();
  // Looks for the names alone, so the wording around them can change without breaking the check.
  p.pruefe(haftung.find(version::AUTOR) != std::string::npos && haftung.find(SPIEL_ENTWICKLER) != std::string::npos &&
               haftung.find(SPIEL_PUBLISHER) != std::string::npos,
           "haftungsausschluss",
           haftung.substr(0, 60));
  // The mark appears when the text's language differs from the one set. A text in the current
  // language, or one whose language is unknown, comes back unchanged.
  p.pruefe(fremdtext("160 Bilder", "de") == "160 Bilder", "fremdtext de", fremdtext("160 Bilder", "de"));
  p.pruefe(fremdtext("160 images", "en") == "160 images  [Englisch]", "fremdtext en", fremdtext("160 images", "en"));
  p.pruefe(fremdtext("160 images", nullptr) == "160 images", "fremdtext ohne", fremdtext("160 images", nullptr));
  // The last two inputs, a bare number and a null, hold no word to tell a language by, so no
  // language may be reported for them.
  const std::pair<Json, const char*> bilanzen[] = {{"160 Gegenstände · 7 Builds · 160 Bilder", "de"},
                                                   {"160 items · 7 builds · 160 images", "en"},
                                                   {"42", ""},
                                                   {nullptr, ""}};
  for (const auto& [text, soll] : bilanzen) {
    // The result is optional; the fallback lets recognised and unrecognised inputs share one
    // comparison.
    const auto ist = bilanz_sprache(text);
    p.pruefe(ist.value_or("") == soll, "bilanz_sprache " + text.dump(), ist.value_or("nichts"));
  }
}

// Repeats the cases whose result depends on the language: the decimal point instead of the comma,
// the month name before the day, and the mark now on the German text.
void textfaelle_en(Pruefung& p) {
  sprache::sprache_setzen("en");
  std::cout << "Textfunktionen (en)\n";
  p.pruefe(groesse(Json(42526)) == "42 KB", "groesse 42526", groesse(Json(42526)));
  p.pruefe(groesse(Json(1600000)) == "1.5 MB", "groesse 1600000", groesse(Json(1600000)));
  p.pruefe(zeitpunkt("2026-07-27T02:17:00") == "Jul 27 02:17", "zeitpunkt", zeitpunkt("2026-07-27T02:17:00"));
  p.pruefe(fremdtext("160 Bilder", "de") == "160 Bilder  [German]", "fremdtext de", fremdtext("160 Bilder", "de"));
  const std::string haftung_en = haftungsausschluss();
  p.pruefe(haftung_en.find("private companion tool") != std::string::npos &&
               haftung_en.find(version::AUTOR) != std::string::npos && haftung_en.find(SPIEL_ENTWICKLER) != std::string::npos,
           "haftungsausschluss",
           haftung_en.substr(0, 60));
  // Back to German before the window part: Sitzung fetches its loading text when it is built, and
  // the first scenarios expect a German view.
  sprache::sprache_setzen("de");
  // Pinned to two because feste_texte compares one language with a single other one. A further
  // language makes this check fail and points to that place.
  p.pruefe(sprache::sprachen().size() == 2, "der Katalog kennt zwei Sprachen", std::to_string(sprache::sprachen().size()));
}

// Reads the files in the data folder in use; echte_daten serves just to name the user's path in a
// failure message. The three JSON files are checked, while autostart, save file and compendium are
// reported without a verdict.
void datenlage(Pruefung& p, const fs::path& echte_daten) {
  std::cout << "Datenlage\n";
  const fs::path daten = pfade::daten_dir();
  for (const char* name : {"items.json", "builds.json", "verlauf.json"}) {
    const fs::path datei = daten / name;
    std::error_code ec;
    // A missing run archive is the state of a fresh installation, not a fault.
    if (std::string(name) == "verlauf.json" && !fs::exists(datei, ec)) {
      // Skips the check for this one name; if items.json or builds.json is missing, the read below
      // yields nothing and the check fails.
      p.info(std::string(name) + ": noch keins");
      continue;
    }
    const auto text = speicher::lesen(datei);
    std::string grund;
    std::optional<Json> j;
    if (!text) {
      grund = "nicht lesbar";
    } else if (j = json_io::parsen(*text); !j) {
      // The first parser reports failure without a reason. Parsing the same text again with the
      // throwing variant yields the message for the report.
      try {
        (void)json_io::parse_begrenzt(*text);
      } catch (const std::exception& e) {
        grund = e.what();
      }
    }
    // The message names the user's file, not the self-check's copy of it.
    if (!p.pruefe(j.has_value(), name + std::string(" lesbar"), j ? "" : (echte_daten / name).string() + ": " + grund))
      continue;
    // The entries sit either at the top level or under "durchgaenge". A file {"durchgaenge": [a,
    // b, c]} is reported with 3 entries, a plain array with its own length, and a bare number or
    // string with 0.
    const Json& liste = j->is_object() && j->contains("durchgaenge") ? (*j)["durchgaenge"] : *j;
    p.info(fmt::format("{}: {} Eintraege", name, liste.is_structured() ? liste.size() : 0));
  }
  const auto a = game_control::autostart_lesen();
  // freigegeben has three states: 1, 0, and a dash when there is no statement at all.
  p.info(fmt::format("Autostart: eingetragen={} freigegeben={} wirklich_aktiv={}", a.eingetragen,
                     a.freigegeben ? (*a.freigegeben ? "1" : "0") : "-", a.wirklich_aktiv));
  const auto stand = game_control::spielstand_pfad();
  p.info("Spielstand: " + (stand ? stand->string() : std::string("keiner")));
  if (const auto luecke = sprachluecke_lesen(daten))
    p.info(fmt::format("Kompendium: {} von {} nur englisch, {} aus Duos", luecke->nur, luecke->gesamt, luecke->duos));
  else
    p.info(std::string("Kompendium: Luecke nicht lesbar") + (fs::exists(daten / "codex.json") ? "" : " (codex.json fehlt)"));
}

// ---------------------------------------------------------- window checks

std::map<std::string, std::string> feste_texte(const std::string& code) {
  // Maps each text that clearly belongs to one language to its catalogue key, so that a text found
  // in the window can be traced back. If two keys share a text, the later one replaces the
  // earlier, which changes just the key named in the report.
  std::map<std::string, std::string> aus;
  for (const auto& e : sprache::katalog()) {
    if (!e.schluessel.starts_with("einstellungen.")) continue;
    std::string hier, anders;
    // Sorts the versions into the wanted language and the other one. With more than two languages,
    // anders would keep the last one seen.
    for (const auto& f : e.fassungen) (f.code == code ? hier : anders) = std::string(f.text);
    // Leaves out what proves nothing: a missing text, a template with a placeholder, which looks
    // different once filled in, and a text spelled alike in both languages.
    if (hier.empty() || hier.find('{') != std::string::npos || hier == anders) continue;
    aus[hier] = std::string(e.schluessel);
  }
  return aus;
}

// Every non-blank text below and including the widget, depth first, hidden
// widgets and canvas text items included.
void beschriftungen(const std::string& w, std::vector<std::pair<std::string, std::string>>& aus) {
  // Many widget classes have no -text option, so the query may fail and the widget is then passed
  // over.
  if (auto text = tk::versuchen({w, "cget", "-text"}); text && text->find_first_not_of(" \t\n") != std::string::npos)
    aus.emplace_back(w, *text);
  // Canvas items are not widgets and do not appear among the children, so they are asked for
  // separately and reported as widget#id.
  if (rufen({"winfo", "class", w}) == "Canvas")
    for (const auto& id : tk::als_liste(rufen({w, "find", "all"})))
      if (rufen({w, "type", id}) == "text") aus.emplace_back(w + "#" + id, rufen({w, "itemcget", id, "-text"}));
  for (const auto& kind : tk::als_liste(rufen({"winfo", "children", w}))) beschriftungen(kind, aus);
}

// Compares whole texts, so a German word inside a longer or filled-in text goes unnoticed. The
// interface must be English when this is called.
void deutsch_reste_pruefen(Pruefung& p) {
  const auto deutsch = feste_texte("de");
  std::vector<std::string> funde;
  std::vector<std::pair<std::string, std::string>> alle;
  beschriftungen(".", alle);
  for (const auto& [widget, text] : alle)
    if (const auto it = deutsch.find(text); it != deutsch.end())
      funde.push_back(fmt::format("'{}' [{}]", text.substr(0, 40), it->second));
  // The title belongs to the window manager and not to a widget's -text, so the walk above does
  // not see it.
  const std::string titel = rufen({"wm", "title", "."});
  if (deutsch.contains(titel)) funde.push_back(fmt::format("Fenstertitel '{}'", titel));
  p.pruefe(funde.empty(), "[en] deutsch stehengeblieben", std::to_string(funde.size()));
  // The list stops at ten finds; the number in the check above counts them all.
  for (std::size_t i = 0; i < funde.size() && i < 10; ++i) p.info(funde[i]);
}

// Has app_theme measure the whole window and reports texts that need more width than they have.
// The result depends on the current language and window size, so it is called once per language.
void schnitt_pruefen(Pruefung& p, const std::string& code) {
  const auto stellen = app_theme::abgeschnittene_texte(".");
  p.pruefe(stellen.empty(), "[" + code + "] abgeschnitten", std::to_string(stellen.size()));
  for (std::size_t i = 0; i < stellen.size() && i < 8; ++i)
    p.info(fmt::format("'{}' braucht {} px Breite, hat {}", stellen[i].text.substr(0, 44), stellen[i].noetig, stellen[i].vorhanden));
}

// Finds the canvas that scrolls the view's content: the first direct child of that class, or an
// empty path if there is none.
std::string leinwand(const Ansicht& a) {
  for (const auto& kind : tk::als_liste(rufen({"winfo", "children", a.rolle->pfad()})))
    if (rufen({"winfo", "class", kind}) == "Canvas") return kind;
  return {};
}

// Scrolls to a fraction of the content height, 0.0 being the top. The first update lets pending
// layout finish, because the bounding box read below would otherwise be out of date.
void rollen(Pruefung& p, const Ansicht& a, double anteil) {
  rufen({"update"});
  const std::string c = leinwand(a);
  if (c.empty()) return;
  rufen({c, "configure", "-scrollregion", rufen({c, "bbox", "all"})});
  // The canvas keeps its view inside the scroll region, so 1.0 ends at the bottom edge instead of
  // beyond the content.
  rufen({c, "yview", "moveto", anteil});
  // Draws the new position before the next step takes its photo.
  rufen({"update"});
  p.info("gerollt auf " + rufen({c, "yview"}));
}

void rueckfragen_abbrechen(Ansicht& a) {
  // Each question is cancelled before the list drops it; with none open, nothing happens.
  for (auto& r : a.rueckfragen) r.abbrechen();
  a.rueckfragen.clear();
}

// The facts of a machine on which nothing is found.
Einstellungsfakten nichts_gefunden() {
  // Fields not set here keep their defaults. The autostart is entered but not released, so it is
  // not really active: the view must show the two apart.
  Einstellungsfakten f;
  f.fehler["items"] = "parse_error: Expecting value";
  f.autostart.eingetragen = true;
  f.autostart.freigegeben = false;
  f.autostart.wirklich_aktiv = false;
  return f;
}

// The window, the substitute of the main window and the view of one run.
struct Sitzung {
  Pruefung& p;
  fl::Fensterlauf& lauf;
  // Must stay above spiel, whose initialiser takes the address of konfig; members are initialised
  // in the order they are declared.
  app_config::Konfiguration& konfig = app_config::konfiguration();
  game_control::Spielsteuerung spiel{spielfakten::STEAM_APPID, game_control::EXE_NAME, &konfig};
  std::vector<std::pair<std::string, std::string>> meldungen{};
  app::Dienste dienste{};
  std::unique_ptr<Ansicht> ansicht{};
  // Raised by the subscription in selbstpruefung and expected to be 0 in nachher_pruefen.
  int schreibvorgaenge = 0;
  // Fetched once, in the language set when the session is created. fakten_da compares against it,
  // so the facts must be awaited before the language changes.
  const std::string laden = t("einstellungen.wird_gelesen");

  // Stands in for the main window: sets up title, size and theme, fills the services and builds
  // the view. The view is not activated here, so the first photo can still catch its loading
  // state.
  void bauen() {
    rufen({"wm", "title", ".", t("einstellungen.fenstertitel")});
    rufen({"wm", "geometry", ".", "972x760+220+30"});
    app_theme::fenster_einrichten(".");
    dienste.config = &konfig;
    dienste.spiel = &spiel;
    dienste.version = std::string(version::VERSION);
    dienste.root = ".";
    try {
      dienste.sprites = std::make_shared<sprite_cache::SpriteCache>(pfade::daten_dir(), 28, app_theme::farbe("holz_karte"));
    } catch (const std::exception& e) {
      // A failed sprite cache is reported and the run goes on with dienste.sprites empty.
      p.info(std::string("Kein Bildspeicher: ") + e.what());
    }
    // Collects the view's messages instead of displaying them. The pair is stored as kind and
    // text, the reverse of the parameter order.
    dienste.melde = [this](const std::string& text, const std::string& art) {
      meldungen.emplace_back(art, text);
      p.info("melde[" + art + "] " + text);
    };
    dienste.zeige_ansicht = [this](const std::string& name) { p.info("zeige_ansicht " + name); };
    ansicht = std::make_unique<Ansicht>(".", dienste);
    rufen({"pack", ansicht->rahmen(), "-fill", "both", "-expand", 1});
  }

  // True once the facts are stored, the timer is set and the stock row no longer shows the loading
  // text, so the arrival has reached the display too.
  bool fakten_da() const { return ansicht->fakten_ && ansicht->timer_ && ansicht->w_bestand->wert_text() != laden; }
  void foto(const std::string& name) { p.pruefe(lauf.foto(name), "Foto " + name); }
  void erweitert_zeigen() {
    // Moves the switch and shows the card separately, with false for saving, so the write counter
    // stays at 0.
    ansicht->s_erweitert->setzen(true);
    ansicht->erweitert_zeigen(true, false);
  }
  void sprache(const std::string& code) {
    ansicht->sprache_umschalten(code, false);
    // The title was fetched in the previous language and has to be fetched again.
    rufen({"wm", "title", ".", t("einstellungen.fenstertitel")});
  }

  std::vector<fl::Szenario> szenarien();
};

// Must be called after bauen, since the steps keep a reference to the view. Session and view have
// to live until the main loop ends. A step has a name and an action, and may carry a condition to
// wait for and a text describing it.
std::vector<fl::Szenario> Sitzung::szenarien() {
  Ansicht& a = *ansicht;
  return {
      {"Laden und Fakten",
       {{"foto_laden", [&] {
           // Has to run before the view is activated, as gathering the facts replaces this text.
           p.pruefe(a.w_bestand->wert_text() == laden, "Ladebild zeigt den Ladezustand", "Bestand=" + a.w_bestand->wert_text());
           foto("einstellungen-laden.png");
         }},
        {"einschalten", [&] { a.aktivieren(); }},
        // The facts are gathered on a worker: the photo waits for them.
        {"foto_normal", [&] {
           foto("einstellungen.png");
           const auto x = speicher::lesen(lauf.fotopfad("einstellungen-laden.png"));
           const auto y = speicher::lesen(lauf.fotopfad("einstellungen.png"));
           // Compares the photo files byte by byte; equal files mean the view never left its
           // loading state. A photo that cannot be read does not fail here, since foto has its own
           // check.
           p.pruefe(!(x && y && *x == *y), "Ladebild und Normalbild unterscheiden sich");
         }, [this] { return fakten_da(); }, "die Fakten der Einstellungen sind angekommen"},
        {"fakten_pruefen", [&] {
           // Names the three parts of fakten_da one by one, so a failure shows which of them is
           // missing.
           p.pruefe(fakten_da(), "Fakten angekommen",
                    fmt::format("fakten={}, wecker={}, Bestand={}", a.fakten_.has_value(), a.timer_.has_value(),
                                a.w_bestand->wert_text()));
         }}}},
      {"Erweitert und deutsch",
       {{"erweitert_an", [&] {
           erweitert_zeigen();
           rufen({"wm", "geometry", ".", "972x1360+220+8"});
         }},
        // The window system answers the resize a moment later (the screen may hold less
        // than 1360 px): the step waits until the window grew.
        {"foto_mitte", [&] { rollen(p, a, 0.3); foto("einstellungen-mitte.png"); },
         [] { return fl::steht(".") && tk::rufen_als<int>({"winfo", "height", "."}) > 760; }},
        {"foto_unten", [&] { rollen(p, a, 1.0); foto("einstellungen-unten.png"); }},
        {"deutsch_oben", [&] { rollen(p, a, 0.0); }},
        {"foto_deutsch", [&] { foto("einstellungen_de.png"); schnitt_pruefen(p, "de"); }}}},
      {"Englisch",
       {{"englisch", [&] { a.sprache_umschalten("en", false); }},
        // The rebuilt view took the advanced switch from the settings.
        {"englisch_richten", [&] {
           erweitert_zeigen();
           rufen({"wm", "title", ".", t("einstellungen.fenstertitel")});
           rollen(p, a, 0.0);
         }},
        {"foto_englisch", [&] {
           foto("einstellungen_en.png");
           schnitt_pruefen(p, "en");
           deutsch_reste_pruefen(p);
         }},
        {"foto_englisch_unten", [&] { rollen(p, a, 1.0); foto("einstellungen_en-unten.png"); }},
        {"en_rueckfrage", [&] {
           rollen(p, a, 0.0);
           // Puts the card up directly instead of through zuruecksetzen_fragen, which the German
           // scenario uses later.
           a.rueckfragen.emplace_back(a.rahmen(), t("einstellungen.reset_frage"), t("einstellungen.reset_frage_text"));
         }},
        {"foto_en_rueckfrage", [&] {
           foto("einstellungen_en-rueckfrage.png");
           // Relies on the card from the previous step still being open.
           const auto& r = a.rueckfragen.back();
           p.pruefe(r.ja_knopf().text() == "Yes" && r.nein_knopf().text() == "Cancel", "[en] Rueckfrage-Knoepfe englisch",
                    r.ja_knopf().text() + " / " + r.nein_knopf().text());
           // Searches again because the card has added texts that were not there at the first
           // search.
           deutsch_reste_pruefen(p);
         }},
        {"sprache_zurueck", [&] { rueckfragen_abbrechen(a); sprache("de"); }},
        {"sprache_pruefen", [&] {
           // Checks both the language in force and the value shown in the rebuilt row, since one
           // could change without the other.
           p.pruefe(sprache::aktuelle_sprache() == "de" && a.w_sprache->wert_text() == "Deutsch",
                    "Rueckweg nach Deutsch greift", a.w_sprache->wert_text());
         }}}},
      {"Nichts gefunden und Zuruecksetzen",
       {{"fehlerfall", [&] { rollen(p, a, 0.0); a.fakten_zeigen(nichts_gefunden()); }},
        {"foto_fehlerfall", [&] { foto("einstellungen-fehlerfall.png"); }},
        {"rueckfrage", [&] { a.zuruecksetzen_fragen(); }},
        {"foto_rueckfrage", [&] { foto("einstellungen-rueckfrage.png"); }},
        {"rueckfrage_abbrechen", [&] { rueckfragen_abbrechen(a); }},
        {"schluss", [&] {
           // The view is switched off while its widgets still exist; destroying the root window
           // then removes them all and lets the main loop end.
           a.deaktivieren();
           rufen({"destroy", "."});
         }}}},
  };
}

void nachher_pruefen(Pruefung& p, Sitzung& s, const std::pair<Json, std::uintmax_t>& datei_vorher) {
  // The view's workers end on their own; a running one gets a generous moment.
  const auto uebrig = fl::uebrige_faeden("quarn-", std::chrono::seconds(10));
  p.info("Uebrige quarn-Threads: " + (uebrig.empty() ? std::string("keine") : fmt::format("{}", fmt::join(uebrig, ", "))));
  // Expects the view to be gone already: selbstpruefung releases it before calling this.
  p.pruefe(uebrig.empty(), "kein quarn-Thread uebrig", fmt::format("{}", fmt::join(uebrig, ", ")));
  p.info(fmt::format("Meldungen der Ansicht: {}", s.meldungen.size()));
  p.pruefe(s.schreibvorgaenge == 0, "Ansicht hat nichts geschrieben", fmt::format("{} Aenderungen", s.schreibvorgaenge));
  if (datei_stat(s.konfig.pfad()) != datei_vorher) p.info("Hinweis: die Einstellungsdatei hat sich geaendert (ein anderer Prozess?)");
  std::vector<std::string> fehlend;
  // Comes last so that lookups from both languages and every scenario are included, with the
  // number of times each missing key was asked for.
  for (const auto& [schluessel, anzahl] : sprache::fehlende_schluessel()) fehlend.push_back(fmt::format("{} ({}x)", schluessel, anzahl));
  p.pruefe(fehlend.empty(), "kein fehlender Katalogschluessel", fmt::format("{}", fmt::join(fehlend, ", ")));
}

}  // namespace

int selbstpruefung() {
  Pruefung p(pruefrahmen::EINSTELLUNGEN);
  std::cout << "Selbstpruefung der Einstellungsansicht\n";
  // The view's steps change settings: on a copy of them, never the user's file.
  fl::Fensterlauf lauf(p, "view_einstellungen");
  // Without the shielded copy the run ends here, before any check touches data or settings.
  if (!lauf.abgeschirmt()) return p.abschluss();
  p.info(fmt::format("Fassung {}, Daten {}", version::VERSION, lauf.echte_daten().string()));
  p.info("Fotos nach " + lauf.fotoordner().string());
  textfaelle_de(p);
  textfaelle_en(p);
  datenlage(p, lauf.echte_daten());

  if (auto r = tk::starten(); !r) {
    // Without a window the rest is skipped, not failed; the text and data checks above still
    // decide the result.
    p.ueberspringe("Fensterlauf", "kein Fenster moeglich: " + r.error());
    return p.abschluss();
  }
  app_theme::thema_setzen();
  Sitzung s{p, lauf};
  // Taken before the view exists, to be compared with the state after the run.
  const auto datei_vorher = datei_stat(s.konfig.pfad());
  // Subscribed before bauen, so a write during the view's construction counts as well. The
  // callback refers to s, so it must be ended while s is alive.
  const auto abo = s.konfig.beim_aendern([&s](const std::string& pfad, const Json&, const Json&) {
    ++s.schreibvorgaenge;
    s.p.info("Einstellung geaendert: " + pfad);
  });
  s.bauen();
  lauf.starten(s.szenarien());
  tk::hauptschleife();
  // The view goes before the subscription ends, so a write while it is torn down is still counted,
  // and before the thread check, which expects its workers to finish.
  s.ansicht.reset();
  abo();
  nachher_pruefen(p, s, datei_vorher);
  tk::beenden();
  return p.abschluss();
}

}  // namespace qv::view_einstellungen
