// Developer self-check of the settings view: its text functions in both
// languages, the real data situation, then the real view in a window of its own
// with a substitute of the main window, driven through a timed chain of steps
// (loading state, facts, advanced card, scrolling, German and English, the
// confirmation card, nothing found, a cancelled reset) with photos in shots/app.
// It stores nothing, and it proves that by watching the settings object.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "foundation/abschirmung.hpp"
#include "dev/befehle.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/bausteine.hpp"
#include "foundation/faeden.hpp"
#include "foundation/katalog.hpp"
#include "foundation/pfade.hpp"
#include "foundation/speicher.hpp"
#include "foundation/sprache.hpp"
#include "foundation/version.hpp"
#include "foundation/zeit.hpp"
#include "game/game_control.hpp"
#include "overlay/sprite_cache.hpp"
#include "tk/tk.hpp"
#include "views/videzar_settings/einstellungen.hpp"
#include "views/videzar_settings/einstellungen_helfer.hpp"

namespace {

namespace fs = std::filesystem;
namespace ve = qv::view_einstellungen;
using qv::json_io::Json;
using qv::sprache::t;
using qv::tk::rufen;

struct Lauf {
  int fehler = 0;
  std::vector<std::string> befunde;

  void fall(const std::string& name, const std::string& wert, bool gut) {
    std::cout << (gut ? "  ok     " : "  FEHLER ") << name << ": " << wert << "\n";
    if (!gut) ++fehler;
  }
};

// ------------------------------------------------------------ text functions

std::string lokal_ohne_zone(const char* iso_utc) {
  const auto z = qv::zeit::iso_parsen(iso_utc);
  const std::time_t s = std::chrono::system_clock::to_time_t(z->zeitpunkt);
  std::tm tm{};
  localtime_r(&s, &tm);
  char puffer[32];
  std::strftime(puffer, sizeof puffer, "%Y-%m-%dT%H:%M:%S", &tm);
  return puffer;
}

void textfaelle(Lauf& l) {
  qv::sprache::sprache_setzen("de");
  std::cout << "Textfunktionen (de)\n";
  l.fall("pfad_kurz kurz", ve::pfad_kurz("C:\\kurz"), ve::pfad_kurz("C:\\kurz") == "C:\\kurz");
  const std::string lang = ve::pfad_kurz("C:\\Program Files (x86)\\Steam\\steamapps\\common\\Quarn Zezez");
  l.fall("pfad_kurz Steam", lang, lang == "C:\\\u2026\\Steam\\steamapps\\common\\Quarn Zezez");
  const std::string x90 = ve::pfad_kurz("C:\\" + std::string(90, 'x'), 50);
  const auto zeichen = std::ranges::count_if(x90, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  l.fall("pfad_kurz 90 x", x90, zeichen == 50);
  const std::pair<long long, const char*> groessen[] = {{0, "\u2013"}, {512, "512 B"}, {42526, "42 KB"}, {1600000, "1,5 MB"}};
  for (const auto& [n, soll] : groessen) l.fall(fmt::format("groesse {}", n), ve::groesse(Json(n)), ve::groesse(Json(n)) == soll);
  l.fall("zeitpunkt nichts", ve::zeitpunkt(nullptr), ve::zeitpunkt(nullptr) == "\u2013");
  l.fall("zeitpunkt lokal", ve::zeitpunkt("2026-07-27T02:17:00"), ve::zeitpunkt("2026-07-27T02:17:00") == "27.07. 02:17");
  const std::string mit_zone = ve::zeitpunkt("2026-07-26T23:10:32+00:00");
  l.fall("zeitpunkt mit Zone", mit_zone, mit_zone == ve::zeitpunkt(lokal_ohne_zone("2026-07-26T23:10:32+00:00")));
  const std::string haftung = ve::haftungsausschluss();
  l.fall("haftungsausschluss", haftung.substr(0, 60),
         haftung.find(qv::version::AUTOR) != std::string::npos &&
             haftung.find(ve::SPIEL_ENTWICKLER) != std::string::npos &&
             haftung.find(ve::SPIEL_PUBLISHER) != std::string::npos);
  l.fall("fremdtext de", ve::fremdtext("160 Bilder", "de"), ve::fremdtext("160 Bilder", "de") == "160 Bilder");
  l.fall("fremdtext en", ve::fremdtext("160 images", "en"), ve::fremdtext("160 images", "en") == "160 images  [Englisch]");
  l.fall("fremdtext ohne", ve::fremdtext("160 images", nullptr), ve::fremdtext("160 images", nullptr) == "160 images");
  const std::pair<Json, const char*> bilanzen[] = {{"160 Gegenstände · 7 Builds · 160 Bilder", "de"},
                                                   {"160 items · 7 builds · 160 images", "en"},
                                                   {"42", ""},
                                                   {nullptr, ""}};
  for (const auto& [text, soll] : bilanzen) {
    const auto ist = ve::bilanz_sprache(text);
    l.fall("bilanz_sprache " + text.dump(), ist.value_or("nichts"), ist.value_or("") == soll);
  }
  qv::sprache::sprache_setzen("en");
  std::cout << "Textfunktionen (en)\n";
  l.fall("groesse 42526", ve::groesse(Json(42526)), ve::groesse(Json(42526)) == "42 KB");
  l.fall("groesse 1600000", ve::groesse(Json(1600000)), ve::groesse(Json(1600000)) == "1.5 MB");
  l.fall("zeitpunkt", ve::zeitpunkt("2026-07-27T02:17:00"), ve::zeitpunkt("2026-07-27T02:17:00") == "Jul 27 02:17");
  l.fall("fremdtext de", ve::fremdtext("160 Bilder", "de"), ve::fremdtext("160 Bilder", "de") == "160 Bilder  [German]");
  const std::string haftung_en = ve::haftungsausschluss();
  l.fall("haftungsausschluss", haftung_en.substr(0, 60),
         haftung_en.find("private companion tool") != std::string::npos &&
             haftung_en.find(qv::version::AUTOR) != std::string::npos &&
             haftung_en.find(ve::SPIEL_ENTWICKLER) != std::string::npos);
  qv::sprache::sprache_setzen("de");
  if (qv::sprache::sprachen().size() != 2) {
    std::cout << "  FEHLER der Katalog kennt " << qv::sprache::sprachen().size() << " Sprachen\n";
    ++l.fehler;
  }
}

void datenlage(Lauf& l) {
  std::cout << "Datenlage\n";
  const fs::path daten = qv::pfade::daten_dir();
  for (const char* name : {"items.json", "builds.json", "verlauf.json"}) {
    const fs::path datei = daten / name;
    std::error_code ec;
    // A missing run archive is the state of a fresh installation, not a fault.
    if (std::string(name) == "verlauf.json" && !fs::exists(datei, ec)) {
      std::cout << "  " << name << ": noch keins\n";
      continue;
    }
    const auto text = qv::speicher::lesen(datei);
    const auto j = text ? qv::json_io::parsen(*text) : std::nullopt;
    if (!j) {
      std::cout << "  FEHLER " << name << ": nicht lesbar\n";
      ++l.fehler;
      continue;
    }
    const Json& liste = j->is_object() && j->contains("durchgaenge") ? (*j)["durchgaenge"] : *j;
    std::cout << "  " << name << ": " << (liste.is_structured() ? liste.size() : 0) << " Eintraege\n";
  }
  const auto a = qv::game_control::autostart_lesen();
  std::cout << "  Autostart: eingetragen=" << a.eingetragen << " freigegeben="
            << (a.freigegeben ? (*a.freigegeben ? "1" : "0") : "-") << " wirklich_aktiv=" << a.wirklich_aktiv << "\n";
  const auto stand = qv::game_control::spielstand_pfad();
  std::cout << "  Spielstand: " << (stand ? stand->string() : "keiner") << "\n";
  const auto luecke = ve::sprachluecke_lesen(daten);
  if (luecke)
    std::cout << "  Kompendium: " << luecke->nur << " von " << luecke->gesamt << " nur englisch, " << luecke->duos
              << " aus Duos\n";
  else
    std::cout << "  Kompendium: Luecke nicht lesbar" << (fs::exists(daten / "codex.json") ? "" : " (codex.json fehlt)")
              << "\n";
}

// ---------------------------------------------------------- window checks

std::map<std::string, std::string> feste_texte(const std::string& code) {
  std::map<std::string, std::string> aus;
  for (const auto& e : qv::sprache::katalog()) {
    if (!e.schluessel.starts_with("einstellungen.")) continue;
    std::string hier, anders;
    for (const auto& f : e.fassungen) (f.code == code ? hier : anders) = std::string(f.text);
    if (hier.empty() || hier.find('{') != std::string::npos || hier == anders) continue;
    aus[hier] = std::string(e.schluessel);
  }
  return aus;
}

// Every non-blank text below and including the widget, depth first, hidden
// widgets and canvas text items included.
void beschriftungen(const std::string& w, std::vector<std::pair<std::string, std::string>>& aus) {
  if (auto text = qv::tk::versuchen({w, "cget", "-text"});
      text && text->find_first_not_of(" \t\n") != std::string::npos)
    aus.emplace_back(w, *text);
  if (rufen({"winfo", "class", w}) == "Canvas")
    for (const auto& id : qv::tk::als_liste(rufen({w, "find", "all"})))
      if (rufen({w, "type", id}) == "text") aus.emplace_back(w + "#" + id, rufen({w, "itemcget", id, "-text"}));
  for (const auto& kind : qv::tk::als_liste(rufen({"winfo", "children", w}))) beschriftungen(kind, aus);
}

void deutsch_reste_pruefen(Lauf& l) {
  const auto deutsch = feste_texte("de");
  std::vector<std::string> funde;
  std::vector<std::pair<std::string, std::string>> alle;
  beschriftungen(".", alle);
  for (const auto& [widget, text] : alle) {
    const auto it = deutsch.find(text);
    if (it != deutsch.end()) funde.push_back(fmt::format("'{}' [{}]", text.substr(0, 40), it->second));
  }
  const std::string titel = rufen({"wm", "title", "."});
  if (deutsch.contains(titel)) funde.push_back(fmt::format("Fenstertitel '{}'", titel));
  std::cout << (funde.empty() ? "  ok     " : "  FEHLER ") << "[en] deutsch stehengeblieben: " << funde.size() << "\n";
  for (std::size_t i = 0; i < funde.size() && i < 10; ++i) std::cout << "           " << funde[i] << "\n";
  for (const auto& f : funde) l.befunde.push_back("[en] deutsch stehengeblieben: " + f);
}

void schnitt_pruefen(Lauf& l, const std::string& code) {
  const auto stellen = qv::app_theme::abgeschnittene_texte(".");
  std::cout << (stellen.empty() ? "  ok     " : "  FEHLER ") << "[" << code << "] abgeschnitten: " << stellen.size() << "\n";
  for (std::size_t i = 0; i < stellen.size(); ++i) {
    const auto& s = stellen[i];
    const std::string befund =
        fmt::format("'{}' braucht {} px Breite, hat {}", s.text.substr(0, 44), s.noetig, s.vorhanden);
    if (i < 8) std::cout << "           " << befund << "\n";
    l.befunde.push_back("[" + code + "] " + befund);
  }
}

std::string leinwand(const ve::Ansicht& a) {
  for (const auto& kind : qv::tk::als_liste(rufen({"winfo", "children", a.rolle->pfad()})))
    if (rufen({"winfo", "class", kind}) == "Canvas") return kind;
  return {};
}

void rollen(const ve::Ansicht& a, double anteil) {
  rufen({"update"});
  const std::string c = leinwand(a);
  if (c.empty()) return;
  rufen({c, "configure", "-scrollregion", rufen({c, "bbox", "all"})});
  rufen({c, "yview", "moveto", anteil});
  rufen({"update"});
  std::cout << "  gerollt auf " << rufen({c, "yview"}) << "\n";
}

// The user's photo folder, taken before the run moves to its copy of the data.
fs::path& bilderordner() {
  static fs::path ordner = qv::pfade::app_bilder_dir();
  return ordner;
}

void foto(const std::string& name) {
  (void)qv::app_theme::bildschirmfoto(".", bilderordner() / name);
}

void rueckfragen_abbrechen(ve::Ansicht& a) {
  for (auto& r : a.rueckfragen) r.abbrechen();
  a.rueckfragen.clear();
}

// The facts of a machine on which nothing is found.
ve::Einstellungsfakten nichts_gefunden() {
  ve::Einstellungsfakten f;
  f.fehler["items"] = "parse_error: Expecting value";
  f.autostart.eingetragen = true;
  f.autostart.freigegeben = false;
  f.autostart.wirklich_aktiv = false;
  return f;
}

int selbstpruefung() {
  Lauf l;
  std::cout << "Selbstpruefung der Einstellungsansicht\n";
  // The view's steps change settings: on a copy of them, never the user's file.
  const qv::abschirmung::Abschirmung schirm("view_einstellungen");
  if (schirm.fehler()) {
    std::cout << "Arbeitskopie der Daten: " << *schirm.fehler() << "\nSelbstpruefung mit 1 Fehlern\n";
    return 1;
  }
  bilderordner() = schirm.echte_bilder();
  std::cout << "Fassung " << qv::version::VERSION << ", Daten " << qv::pfade::daten_dir().string() << "\n";
  std::cout << "Fotos nach " << qv::pfade::app_bilder_dir().string() << "\n";
  qv::sprache::sprache_setzen("de");
  textfaelle(l);
  datenlage(l);

  auto& konfig = qv::app_config::konfiguration();
  const auto datei_vorher = ve::datei_stat(konfig.pfad());

  if (auto r = qv::tk::starten(); !r) {
    std::cout << "Kein Fenster moeglich: " << r.error() << "\nSelbstpruefung mit 1 Fehlern\n";
    return 1;
  }
  qv::app_theme::thema_setzen();
  rufen({"wm", "title", ".", t("einstellungen.fenstertitel")});
  rufen({"wm", "geometry", ".", "972x760+220+30"});
  qv::app_theme::fenster_einrichten(".");

  // The substitute of the main window.
  std::vector<std::pair<std::string, std::string>> meldungen;
  qv::game_control::Spielsteuerung spiel(qv::game_control::APPID, qv::game_control::EXE_NAME, &konfig);
  qv::app::Dienste dienste;
  dienste.config = &konfig;
  dienste.spiel = &spiel;
  dienste.version = std::string(qv::version::VERSION);
  dienste.root = ".";
  try {
    dienste.sprites = std::make_shared<qv::sprite_cache::SpriteCache>(qv::pfade::daten_dir(), 28,
                                                                       qv::app_theme::farbe("holz_karte"));
  } catch (const std::exception& e) {
    std::cout << "Kein Bildspeicher: " << e.what() << "\n";
  }
  dienste.melde = [&meldungen](const std::string& text, const std::string& art) {
    meldungen.emplace_back(art, text);
    std::cout << "melde[" << art << "] " << text << "\n";
  };
  dienste.zeige_ansicht = [](const std::string& name) { std::cout << "zeige_ansicht " << name << "\n"; };

  int schreibvorgaenge = 0;
  const auto abo = konfig.beim_aendern([&](const std::string& pfad, const Json&, const Json&) {
    ++schreibvorgaenge;
    std::cout << "  Einstellung geaendert: " << pfad << "\n";
  });

  auto ansicht = std::make_unique<ve::Ansicht>(".", dienste);
  ve::Ansicht& a = *ansicht;
  rufen({"pack", a.rahmen(), "-fill", "both", "-expand", 1});

  struct Schritt {
    int pause;
    std::string name;
    std::function<void()> tun;
  };
  const std::string laden = t("einstellungen.wird_gelesen");
  const std::vector<Schritt> schritte = {
      {150, "foto_laden", [&] {
         if (a.w_bestand->wert_text() != laden)
           l.befunde.push_back("Ladebild zeigt keinen Ladezustand (Bestand=" + a.w_bestand->wert_text() + ")");
         foto("einstellungen-laden.png");
       }},
      {60, "einschalten", [&] { a.aktivieren(); }},
      {2500, "foto_normal", [&] {
         foto("einstellungen.png");
         const auto x = qv::speicher::lesen(bilderordner() / "einstellungen-laden.png");
         const auto y = qv::speicher::lesen(bilderordner() / "einstellungen.png");
         if (x && y && *x == *y) l.befunde.push_back("Ladebild und Normalbild sind byte-identisch");
       }},
      {100, "fakten_pruefen", [&] {
         if (!a._fakten || !a._timer || a.w_bestand->wert_text() == laden)
           l.befunde.push_back(fmt::format("Fakten nicht angekommen (fakten={}, wecker={}, Bestand={})",
                                           a._fakten.has_value(), a._timer.has_value(), a.w_bestand->wert_text()));
       }},
      {600, "erweitert_an", [&] {
         a.s_erweitert->setzen(true);
         a._erweitert_zeigen(true, false);
         rufen({"wm", "geometry", ".", "972x1360+220+8"});
       }},
      {1200, "foto_mitte", [&] { rollen(a, 0.3); foto("einstellungen-mitte.png"); }},
      {1200, "foto_unten", [&] { rollen(a, 1.0); foto("einstellungen-unten.png"); }},
      {400, "deutsch_oben", [&] { rollen(a, 0.0); }},
      {600, "foto_deutsch", [&] { foto("einstellungen_de.png"); schnitt_pruefen(l, "de"); }},
      {400, "englisch", [&] { a._sprache_umschalten("en", false); }},
      {600, "englisch_richten", [&] {
         a.s_erweitert->setzen(true);
         a._erweitert_zeigen(true, false);
         rufen({"wm", "title", ".", t("einstellungen.fenstertitel")});
         rollen(a, 0.0);
       }},
      {900, "foto_englisch", [&] {
         foto("einstellungen_en.png");
         schnitt_pruefen(l, "en");
         deutsch_reste_pruefen(l);
       }},
      {500, "foto_englisch_unten", [&] { rollen(a, 1.0); foto("einstellungen_en-unten.png"); }},
      {400, "en_rueckfrage", [&] {
         rollen(a, 0.0);
         a.rueckfragen.emplace_back(a.rahmen(), t("einstellungen.reset_frage"), t("einstellungen.reset_frage_text"));
       }},
      {600, "foto_en_rueckfrage", [&] {
         foto("einstellungen_en-rueckfrage.png");
         const auto& r = a.rueckfragen.back();
         if (r.ja_knopf().text() != "Yes" || r.nein_knopf().text() != "Cancel")
           l.befunde.push_back("[en] Rueckfrage-Knoepfe: " + r.ja_knopf().text() + " / " + r.nein_knopf().text());
         deutsch_reste_pruefen(l);
       }},
      {400, "sprache_zurueck", [&] {
         rueckfragen_abbrechen(a);
         a._sprache_umschalten("de", false);
         rufen({"wm", "title", ".", t("einstellungen.fenstertitel")});
       }},
      {700, "sprache_pruefen", [&] {
         if (qv::sprache::aktuelle_sprache() != "de" || a.w_sprache->wert_text() != "Deutsch")
           l.befunde.push_back("Rueckweg nach Deutsch hat nicht gegriffen");
       }},
      {400, "fehlerfall", [&] {
         rollen(a, 0.0);
         a._fakten_zeigen(nichts_gefunden());
       }},
      {600, "foto_fehlerfall", [&] { foto("einstellungen-fehlerfall.png"); }},
      {400, "rueckfrage", [&] { a._zuruecksetzen_fragen(); }},
      {600, "foto_rueckfrage", [&] { foto("einstellungen-rueckfrage.png"); }},
      {600, "rueckfrage_abbrechen", [&] { rueckfragen_abbrechen(a); }},
      {600, "schluss", [&] {
         a.deaktivieren();
         rufen({"destroy", "."});
       }},
  };

  std::function<void(std::size_t)> planen = [&](std::size_t i) {
    if (i >= schritte.size()) return;
    qv::tk::nach(std::chrono::milliseconds(schritte[i].pause), [&, i] {
      std::cout << "Schritt " << schritte[i].name << "\n";
      try {
        schritte[i].tun();
      } catch (...) {
        const std::string text = qv::tk::ausnahme_text(std::current_exception());
        std::cout << "  FEHLER Schritt " << schritte[i].name << ": " << text << "\n";
        l.befunde.push_back("Schritt " + schritte[i].name + ": " + text);
      }
      planen(i + 1);
    });
  };
  planen(0);
  qv::tk::hauptschleife();
  ansicht.reset();
  abo();

  // The view's workers end on their own; give a running one a generous moment.
  const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (qv::faeden::lebt("quarn-einst-") && std::chrono::steady_clock::now() < bis)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::vector<std::string> uebrig;
  for (const auto& name : qv::faeden::lebende())
    if (name.starts_with("quarn-")) uebrig.push_back(name);
  std::cout << "Uebrige quarn-Threads: ";
  if (uebrig.empty()) std::cout << "keine\n";
  for (const auto& n : uebrig) std::cout << n << " ";
  if (!uebrig.empty()) {
    std::cout << "\n";
    ++l.fehler;
  }
  std::cout << "Meldungen der Ansicht: " << meldungen.size() << "\n";
  for (const auto& b : l.befunde) {
    std::cout << "  FEHLER " << b << "\n";
    ++l.fehler;
  }
  l.fall("Ansicht hat nichts geschrieben", fmt::format("{} Aenderungen", schreibvorgaenge), schreibvorgaenge == 0);
  if (ve::datei_stat(konfig.pfad()) != datei_vorher)
    std::cout << "  Hinweis: die Einstellungsdatei hat sich geaendert (ein anderer Prozess?)\n";
  const auto fehlend = qv::sprache::fehlende_schluessel();
  for (const auto& [schluessel, anzahl] : fehlend) {
    std::cout << "  FEHLER fehlender Schluessel " << schluessel << " (" << anzahl << "x)\n";
    ++l.fehler;
  }
  qv::tk::beenden();
  if (l.fehler == 0) {
    std::cout << "Selbstpruefung BESTANDEN\n";
    return 0;
  }
  std::cout << "Selbstpruefung mit " << l.fehler << " Fehlern\n";
  return 1;
}

qv::dev::Befehl befehl{"view_einstellungen", "Selbstpruefung der Einstellungsansicht (Fenster, Fotos in shots/app)",
                       [] { return selbstpruefung(); }};

}  // namespace
