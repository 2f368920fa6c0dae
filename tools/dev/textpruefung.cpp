// Developer command that checks every text of the main window: each view, the run
// detail panel and the review card, in German and English, at the default and at
// the least window size. It lists every text that is cut, that wraps where one
// line is meant, that the code shortened with "…" although its room holds it
// whole, or that belongs to the other language, and every entry field's
// placeholder that its field cuts; it photographs every view into shots/app/text.
// Besides the sample archive it visits the user's states: long names, an active
// own build with a long name (its card, its rename field), an own build saved from
// a run through the statistics view and shown in English, a group too small for a
// record at the least size, the run card's tile rows, and the review card and run
// panel built in one language and shown after a switch to the other. It lists a
// phrase of the program cut with "…" in a table, a German-only text of the program
// shown in English, and texts of one role in a tile row shown in several sizes.
// It measures a page only once the window says it is ready: mapped at the size
// asked for and the shown view done with its reads and relayouts, so a busy machine
// makes it slower, never different. A state it cannot set up is skipped with why.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/ansicht.hpp"
#include "app/anwendung.hpp"
#include "evaluation/build_identity.hpp"
#include "evaluation/eigene_builds.hpp"
#include "foundation/abschirmung.hpp"
#include "foundation/app_config.hpp"
#include "dev/befehle.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/bausteine.hpp"
#include "foundation/fensterlauf.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/pfade.hpp"
#include "foundation/raum.hpp"
#include "foundation/sprache.hpp"
#include "foundation/sprachmischung.hpp"
#include "game/history_archive.hpp"
#include "platform/fenster.hpp"
#include "tk/tk.hpp"
#include "views/ansichten.hpp"
#include "views/builds/ansicht_builds.hpp"
#include "views/statistics/view_statistik.hpp"
#include "views/statistics/statistik_helfer.hpp"
#include "views/statistics/statistik_selbsttest.hpp"
#include "synth/archiv.hpp"

namespace {

namespace fs = std::filesystem;
using qv::tk::rufen;
using qv::tk::wert_oder;


// Fonts of texts that are one line by their nature: values, buttons, headings, table cells.
// Not `marke`: its tags get no wrap length, and the statistics tile row names its
// items in it and wraps them at the tile's width.
bool einzeilige_schrift(const std::string& schrift) {
  if (schrift.starts_with("qv_kachelzahl")) return true;  // the tile values' smaller sizes too
  static const std::set<std::string> rollen{"kachelzahl", "zahl_gross", "zahl", "knopf", "kachelbeschriftung",
                                            "tabellenkopf", "tabellenzelle", "tabellenzahl", "leiste",
                                            "kartenueberschrift", "ansichtstitel"};
  return schrift.starts_with("qv_") && rollen.contains(schrift.substr(3));
}

// The fitter trims blanks before its "…"; a catalog text that ends in " …" ("Warte auf
// den Shop …") is whole.
bool endet_mit_auslassung(const std::string& text) {
  return text.ends_with("\u2026") && text != "\u2026" && !text.ends_with(" \u2026");
}

struct Befund {
  std::string art, pfad, text;
  int noetig = 0, vorhanden = 0;
};

// A tile row shows the texts of one role in one size: a tile whose caption or name
// shrinks to fit takes its neighbours' along. A word too wide even in the least size
// is split inside ("Verbesserun-g"): a raw identifier may be, a phrase of the program
// must not.
void kachelreihen(const std::string& w, std::vector<Befund>& aus) {
  if (wert_oder({"winfo", "ismapped", w}, 0) != 1) return;
  if (qv::tk::versuchen({"winfo", "class", w}).value_or("") != "Kachelreihe") {
    for (const auto& kind : qv::tk::als_liste(rufen({"winfo", "children", w}))) kachelreihen(kind, aus);
    return;
  }
  const std::string sprache = qv::sprache::aktuelle_sprache();
  std::map<std::string, std::set<std::string>> je_rolle;
  const std::function<void(const std::string&)> sammeln = [&](const std::string& p) {
    const std::string text = qv::tk::versuchen({p, "cget", "-text"}).value_or("");
    if (rufen({"winfo", "class", p}) == "Label" && !text.empty()) {
      const std::string font = rufen({p, "cget", "-font"});
      je_rolle[qv::app_theme::grundschrift(font)].insert(font);
      std::string ganz = text;
      for (auto stelle = ganz.find("-\n"); stelle != std::string::npos; stelle = ganz.find("-\n", stelle))
        ganz.erase(stelle, 2);
      if (ganz != text && qv::sprache::ist_katalogtext(ganz, sprache)) {
        std::string zeile = text;  // one line of the report
        for (auto stelle = zeile.find('\n'); stelle != std::string::npos; stelle = zeile.find('\n', stelle))
          zeile.replace(stelle, 1, "\\n");
        aus.push_back({"im Wort getrennt", p, zeile, 0, 0});
      }
    }
    for (const auto& kind : qv::tk::als_liste(rufen({"winfo", "children", p}))) sammeln(kind);
  };
  sammeln(w);
  for (const auto& [rolle, fonts] : je_rolle)
    if (fonts.size() > 1)
      aus.push_back({"Schriftgroessen gemischt", w, fmt::format("{}: {}", rolle, fmt::join(fonts, ", ")), 0, 0});
}

// The German origin texts of the own builds: German only, never shown in English.
std::vector<std::string> deutsche_beschreibungen() {
  std::vector<std::string> aus;
  for (const auto& b : qv::eigene_builds::alle()) {
    const auto& d = qv::json_io::feld(b.roh, "description");
    if (d.is_string() && !d.get<std::string>().empty()) aus.push_back(d.get<std::string>());
  }
  return aus;
}

// Entry fields below a widget that are on screen.
void eingabefelder(const std::string& w, std::vector<std::string>& aus) {
  if (wert_oder({"winfo", "ismapped", w}, 0) != 1) return;
  if (qv::tk::versuchen({"winfo", "class", w}).value_or("") == "Entry") aus.push_back(w);
  for (const auto& kind : qv::tk::als_liste(rufen({"winfo", "children", w}))) eingabefelder(kind, aus);
}

// A field's placeholder is a catalog text (a name the user typed is not, and may
// scroll in its field): it must show whole in the field's room.
void platzhalter_messen(const std::string& wurzel, std::vector<Befund>& aus) {
  std::vector<std::string> felder;
  eingabefelder(wurzel, felder);
  const std::string sprache = qv::sprache::aktuelle_sprache();
  for (const auto& feld : felder) {
    const std::string inhalt = qv::tk::versuchen({feld, "get"}).value_or("");
    if (inhalt.empty()) continue;
    if (const auto fremd = qv::sprache::fremder_schluessel(inhalt, sprache)) {
      aus.push_back({"fremdsprachig (" + *fremd + ")", feld, inhalt, 0, 0});
      continue;
    }
    if (!qv::sprache::ist_katalogtext(inhalt, sprache)) continue;
    // Tk's entry draws its text inside its border, its focus ring and one pixel more.
    const int rand =
        wert_oder({feld, "cget", "-borderwidth"}, 0) + wert_oder({feld, "cget", "-highlightthickness"}, 0) + 1;
    const int noetig = wert_oder({"font", "measure", rufen({feld, "cget", "-font"}), inhalt}, 0) + 2 * rand;
    const int vorhanden = qv::app_theme::sichtbare_breite(feld).value_or(wert_oder({"winfo", "width", feld}, 0));
    if (vorhanden < noetig) aus.push_back({"Platzhalter abgeschnitten", feld, inhalt, noetig, vorhanden});
  }
}

void texte_darunter(const std::string& w, std::vector<Befund>& aus) {
  if (const auto text = qv::tk::versuchen({w, "cget", "-text"}); text && !text->empty())
    aus.push_back({"verdraengt", w, *text, wert_oder({"winfo", "reqwidth", w}, 0), 0});
  for (const auto& kind : qv::tk::als_liste(rufen({"winfo", "children", w}))) texte_darunter(kind, aus);
}

// Widgets that their packer left without room: a slave of a shown master that the
// packer unmapped, so its texts are not on screen at all (a button pushed out of
// its row). A widget the code hides is no slave any more and is not counted.
void verdraengte(const std::string& w, std::vector<Befund>& aus) {
  if (wert_oder({"winfo", "ismapped", w}, 0) != 1) return;
  for (const auto& kind : qv::tk::als_liste(rufen({"winfo", "children", w}))) {
    if (qv::tk::versuchen({"winfo", "manager", kind}).value_or("") == "pack" &&
        wert_oder({"winfo", "ismapped", kind}, 0) != 1) {
      texte_darunter(kind, aus);
      continue;
    }
    verdraengte(kind, aus);
  }
}

std::vector<Befund> befunde_sammeln(const std::string& wurzel, std::size_t& texte) {
  std::vector<Befund> aus;
  platzhalter_messen(wurzel, aus);
  verdraengte(wurzel, aus);
  kachelreihen(wurzel, aus);
  const std::string sprache = qv::sprache::aktuelle_sprache();
  const auto deutsch = sprache == "de" ? std::vector<std::string>() : deutsche_beschreibungen();
  const auto alle = qv::app_theme::texte(wurzel);
  texte = alle.size();
  for (const auto& s : alle) {
    if (const auto fremd = qv::sprache::fremder_schluessel(s.text, sprache))
      aus.push_back({"fremdsprachig (" + *fremd + ")", s.pfad, s.text, s.noetig, s.vorhanden});
    if (std::ranges::any_of(deutsch, [&](const std::string& d) { return s.text.find(d) != std::string::npos; }))
      aus.push_back({"fremdsprachig (Beschreibung eines eigenen Builds)", s.pfad, s.text, s.noetig, s.vorhanden});
    const bool leinwand = s.pfad.find('#') != std::string::npos;
    int vorhanden = s.vorhanden;
    if (!leinwand) vorhanden = std::min(vorhanden, qv::app_theme::sichtbare_breite(s.pfad).value_or(vorhanden));
    if (vorhanden < s.noetig) {
      aus.push_back({"abgeschnitten", s.pfad, s.text, s.noetig, vorhanden});
      continue;
    }
    // Table cells are fitted to their column with "…" by the table itself: a name may
    // give way, a phrase of the program must show whole.
    if (leinwand) {
      if (endet_mit_auslassung(s.text) &&
          qv::sprache::ist_katalog_anfang(std::string_view(s.text).substr(0, s.text.size() - 3), sprache))
        aus.push_back({"gekuerzt (Katalogtext)", s.pfad, s.text, s.noetig, s.vorhanden});
      continue;
    }
    const std::string schrift = rufen({s.pfad, "cget", "-font"});
    // A label breaks its text only at its wrap length; its height says nothing, as a
    // column head may keep two lines' room for a one-line text.
    if (einzeilige_schrift(schrift) && s.text.find('\n') == std::string::npos) {
      const int umbruch = wert_oder({s.pfad, "cget", "-wraplength"}, 0);
      if (umbruch > 0 && wert_oder({"font", "measure", schrift, s.text}, 0) > umbruch)
        aus.push_back({"umgebrochen", s.pfad, s.text, s.noetig, vorhanden});
    }
    // A shortened label whose full text would fit: its room left over is larger than
    // a word's worth, so the code cut it by count and not by the room.
    if (endet_mit_auslassung(s.text) &&
        vorhanden - s.noetig > wert_oder({"font", "measure", schrift, "abcdefghijklmn"}, 0))
      aus.push_back({"gekuerzt", s.pfad, s.text, s.noetig, vorhanden});
  }
  return aus;
}

struct Lauf {
  qv::pruefrahmen::Pruefung& p;
  qv::app::Anwendung* a = nullptr;
  fs::path ordner;
  std::pair<int, int> groesse{1180, 760};  // the size last asked of the window
  // The statistics view saves its run as an own build once, as a user does.
  bool aus_lauf_speichern = true;

  // The window as the user sees it once it has settled: mapped at the size asked for,
  // the shown view done with its reads and relayouts. A window that does not settle
  // within the limit is a finding of its own, and what it shows is not measured.
  bool bereit(const std::string& wo) {
    const bool da = qv::fensterlauf::zweimal_bis([&] { return qv::fensterlauf::steht(".", groesse) && a->ansicht_bereit(); });
    if (!da)
      p.pruefe(false, fmt::format("[{}] Fenster nicht bereit", wo),
               fmt::format("nach {} s: {}x{} px, Ansicht {}", qv::fensterlauf::FRIST.count(),
                           wert_oder({"winfo", "width", "."}, 0), wert_oder({"winfo", "height", "."}, 0),
                           a->ansicht_bereit() ? "fertig" : "laedt noch"));
    return da;
  }
  // A page this state does not offer (no run for the review card, no own build for its
  // card): not measured, so counted as skipped with why, never left out unsaid.
  void auslassen(const std::string& wo, std::string_view grund) {
    p.ueberspringe(fmt::format("[{}] Seite nicht zu erreichen", wo), grund);
  }
  // Measures every text below wurzel and photographs the window: one failed check per
  // finding, or one passed check for the whole page.
  void pruefen(const std::string& wo, const std::string& wurzel, const std::string& foto = {}) {
    if (!bereit(wo)) return;
    std::size_t texte = 0;
    const auto befunde = befunde_sammeln(wurzel, texte);
    for (const auto& b : befunde) {
      const std::string text = fmt::format("{} [{}] {}: \"{}\"", b.art, wo, b.pfad, b.text);
      p.pruefe(false, text, b.noetig > 0 || b.vorhanden > 0 ? fmt::format("braucht {} px, hat {} px", b.noetig, b.vorhanden) : "");
    }
    const bool foto_da = foto.empty() || qv::app_theme::bildschirmfoto(".", ordner / foto);
    if (!foto_da) p.pruefe(false, "Foto " + foto, "nicht geschrieben");
    if (befunde.empty() && foto_da) p.pruefe(true, fmt::format("[{}] alle {} Texte passen", wo, texte));
    // A footer message stands for a while and is not re-texted after a language switch:
    // measured on the page it came with, it rests before the next one, so what a page
    // shows never depends on how long the pages before it took.
    a->meldung_schliessen();
  }
};

// Asks the window for a size; why the window system will not give it, or nothing. A
// window manager fits its windows into its work area with their frames: a size that
// cannot fit is known at once; any other refusal shows once the window has settled.
std::optional<std::string> groesse(Lauf& lauf, int breite, int hoehe) {
  lauf.groesse = {breite, hoehe};
  rufen({"wm", "geometry", ".", fmt::format("{}x{}", breite, hoehe)});
  if (const auto bereich = qv::platform::arbeitsbereich()) {
    int rand_b = 0, rand_h = 0;  // the frame the window manager draws around the window
    rufen({"update", "idletasks"});
    const auto innen = static_cast<qv::platform::FensterId>(std::stoull(rufen({"winfo", "id", "."}), nullptr, 0));
    if (const auto fenster = qv::platform::anwendungsfenster_von(innen)) {
      const auto aussen = qv::platform::aussen_rechteck(*fenster), client = qv::platform::client_rechteck(*fenster);
      if (aussen && client) rand_b = aussen->breite - client->breite, rand_h = aussen->hoehe - client->hoehe;
    }
    if (breite + rand_b > bereich->breite || hoehe + rand_h > bereich->hoehe)
      return fmt::format("das Fenster passt mit {}x{} px nicht in den Arbeitsbereich des Fenstermanagers ({}x{} px, "
                         "Rahmen {}x{} px)",
                         breite, hoehe, bereich->breite, bereich->hoehe, rand_b, rand_h);
  }
  if (qv::fensterlauf::zweimal_bis([&] { return qv::fensterlauf::steht(".", lauf.groesse); })) return std::nullopt;
  return fmt::format("der Fenstermanager gibt dem Fenster {}x{} px statt {}x{}", wert_oder({"winfo", "width", "."}, 0),
                     wert_oder({"winfo", "height", "."}, 0), breite, hoehe);
}

// The brand in the sidebar keeps its own 20 px font whatever the views do to theirs.
void marke_pruefen(Lauf& lauf, const std::string& kennung) {
  std::optional<int> px;
  for (const auto& k : qv::tk::als_liste(rufen({"winfo", "children", ".leiste"})))
    for (const auto& l : qv::tk::als_liste(rufen({"winfo", "children", k})))
      if (!px && qv::tk::versuchen({l, "cget", "-text"}).value_or("") == "QUARN")
        px = std::abs(wert_oder({"font", "configure", rufen({l, "cget", "-font"}), "-size"}, 0));
  lauf.p.pruefe(px == 20, fmt::format("[{}] Marke \"QUARN\" mit 20 px", kennung),
                px ? fmt::format("{} px", *px) : "nicht gefunden");
}

// The pages a view shows only after a click: the compendium tab of the builds
// view and the statistics segments past the first. Each ends on its first page again.
void unterseiten_durchgehen(Lauf& lauf, const std::string& kennung, const std::string& key) {
  qv::app::Ansicht* ansicht = lauf.a->ansicht(key);
  const auto seite = [&](const std::string& name, const std::function<void()>& waehlen) {
    waehlen();
    lauf.pruefen(kennung + " " + key + "/" + name, ".", fmt::format("{}_{}_{}.png", kennung, key, name));
  };
  if (auto* b = dynamic_cast<qv::view_builds::BuildsAnsicht*>(ansicht); b && b->reiter) {
    seite("items", [b] { b->reiter->waehlen("items"); });
    b->reiter->waehlen("builds");
    if (!b->daten || b->daten->eigene.empty()) {
      for (const char* name : {"eigen", "umbenennen"})
        lauf.auslassen(kennung + " builds/" + name, b->daten ? "kein eigener Build" : "die Ansicht hat keine Daten gelesen");
    } else {
      // The own build's card with its buttons, then its rename field, which opens
      // where the user sees it.
      const std::string slug = b->daten->eigene.front().slug;
      seite("eigen", [b, slug] { b->detail_zeigen(slug); });
      seite("umbenennen", [b] { b->eigen_umbenennen_start(); });
      lauf.p.pruefe(qv::app_theme::sichtbare_breite(b->eigen_name->feld()).has_value(),
                    fmt::format("[{} builds/umbenennen] das geoeffnete Namensfeld ist zu sehen", kennung),
                    b->eigen_name->feld());
      b->eigen_abbrechen();
      b->detail_zeigen(std::string(qv::view_builds::AUTOMATIK));
    }
  } else if (auto* st = dynamic_cast<qv::view_statistik::Ansicht*>(ansicht); st && st->segmentwahl) {
    // Why the view has no run to open: its error page, or an archive without runs.
    const std::optional<std::string> ohne_lauf =
        st->zustand == "fehler"                 ? std::optional<std::string>("die Ansicht zeigt ihren Fehler")
        : !st->daten || st->daten->runs.empty() ? std::optional<std::string>("kein Durchgang in der Ansicht")
                                                : std::nullopt;
    // The group table below the first cards, where a group too small for a record stands.
    if (st->gruppentabelle)
      seite("gruppen", [st] { qv::app_theme::in_sicht_bringen(st->gruppentabelle->pfad()); });
    else
      lauf.auslassen(kennung + " statistik/gruppen", ohne_lauf.value_or("keine Gruppentabelle"));
    for (const auto segment : qv::view_statistik::SEGMENT_SCHLUESSEL)
      if (segment != qv::view_statistik::SEGMENT_SCHLUESSEL.front()) {
        seite(std::string(segment), [st, segment] { st->segmentwahl->waehlen(std::string(segment)); });
        if (segment == "durchgaenge" && ohne_lauf)
          for (const char* name : {"kacheln", "eigen"}) lauf.auslassen(kennung + " statistik/" + name, *ohne_lauf);
        // The run card's two tile rows: the tower places and the encounter choices.
        if (segment == "durchgaenge" && !ohne_lauf)
          seite("kacheln", [st] {
            st->durchgang_angeklickt(0);
            if (st->reihe_turm) qv::app_theme::in_sicht_bringen(st->reihe_turm->pfad());
          });
        // The own-build panel of a run opens below the runs table, where the user sees it.
        if (segment == "durchgaenge" && !ohne_lauf) {
          seite("eigen", [st] {
            st->durchgang_angeklickt(0);
            st->eigen_aus_durchgang();
          });
          lauf.p.pruefe(!st->eigen_name.empty() && qv::app_theme::sichtbare_breite(st->eigen_name).has_value(),
                        fmt::format("[{} statistik/eigen] das geoeffnete Namensfeld ist zu sehen", kennung),
                        st->eigen_name);
          if (lauf.aus_lauf_speichern) {
            lauf.aus_lauf_speichern = false;
            st->eigen_speichern();
            // The save runs on the view's worker; the build counts once it is back.
            const bool gespeichert = qv::fensterlauf::zweimal_bis([st] { return !st->eigen_speichert; });
            lauf.p.pruefe(gespeichert, fmt::format("[{} statistik/eigen] eigener Build gespeichert", kennung));
          }
          st->eigen_panel_schliessen();
        }
      }
    st->segmentwahl->waehlen(std::string(qv::view_statistik::SEGMENT_SCHLUESSEL.front()));
  }
}

void archiv_durchgehen(Lauf& lauf, const std::string& archivname) {
  const auto runs = qv::history_archive::archivstand()->laeufe;
  for (const std::string sprache : {"de", "en"}) {
    qv::sprache::sprache_setzen(sprache);
    for (const auto& [breite, hoehe] : {std::pair{1180, 760}, std::pair{980, 640}}) {
      const auto verweigert = groesse(lauf, breite, hoehe);
      const std::string kennung = fmt::format("{}_{}_{}x{}", archivname, sprache, breite, hoehe);
      lauf.p.info(kennung);
      // Measured at another size the pages would say nothing about this one.
      if (verweigert) {
        lauf.p.ueberspringe(fmt::format("[{}] alle Seiten", kennung), *verweigert);
        continue;
      }
      for (const auto& zeile : qv::app::ANSICHTEN) {
        const std::string key(zeile.schluessel);
        lauf.a->zeige_ansicht(key);
        lauf.pruefen(kennung + " " + key, ".", fmt::format("{}_{}.png", kennung, key));
        unterseiten_durchgehen(lauf, kennung, key);
      }
      marke_pruefen(lauf, kennung);
      if (runs.empty()) {
        for (const char* name : {"rueckblick", "durchgang"}) lauf.auslassen(kennung + " " + name, "kein Durchgang im Archiv");
        continue;
      }
      // The review card and the run panel, shown on the start view once it settled (the
      // card closes on its own after a while), first in this language, then after a
      // switch to the other one: built before, they speak the new language.
      const auto karten = [&](const std::string& zusatz, bool mit_fotos) {
        lauf.a->zeige_ansicht("uebersicht");
        if (!lauf.bereit(kennung + " uebersicht" + zusatz)) {
          for (const char* name : {" rueckblick", " durchgang"})
            lauf.auslassen(kennung + name + zusatz, "die Startansicht wurde nicht bereit");
          return;
        }
        lauf.a->rueckblick_zeigen(*runs.front());
        lauf.pruefen(kennung + " rueckblick" + zusatz, lauf.a->rueckblick_traeger(),
                     mit_fotos ? fmt::format("{}_rueckblick.png", kennung) : "");
        lauf.a->rueckblick_schliessen();
        lauf.a->durchgang_zeigen(*runs.front());
        lauf.pruefen(kennung + " durchgang" + zusatz, lauf.a->flyout_traeger(),
                     mit_fotos ? fmt::format("{}_durchgang.png", kennung) : "");
        lauf.a->flyout_schliessen();
      };
      karten("", true);
      const std::string andere = sprache == "de" ? "en" : "de";
      qv::sprache::sprache_setzen(andere);
      karten(" nach Wechsel zu " + andere, false);
      qv::sprache::sprache_setzen(sprache);
    }
  }
}

// The name a user gives an own build, 60 characters long, and that build active
// in the overlay: the longest texts of the builds page.
constexpr std::string_view LANGER_EIGENER_NAME = "Silbermond mit Frostschild und Kettenblitz, aber mit H\u00e4mmern";

std::optional<std::string> langer_eigener_build(const fs::path& daten) {
  const auto stand = qv::history_archive::archivstand();
  if (stand->laeufe.empty()) return "kein Durchgang im Archiv";
  try {
    const qv::build_identity::BuildIdentity ident(daten);
    const auto build = qv::eigene_builds::anlegen(
        qv::eigene_builds::aus_durchgang(*stand->laeufe.front(), std::string(LANGER_EIGENER_NAME), ident), daten);
    qv::app_config::konfiguration().aktives_build_setzen(build.value("slug", std::string()));
    if (build.value("name", std::string()) != LANGER_EIGENER_NAME)
      return "eigener Build unter anderem Namen angelegt: " + build.value("name", std::string());
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string("eigener Build nicht angelegt: ") + e.what();
  }
}

// The sample archive, its newest run's tower with the figures a save holds beside
// damage: a cooldown, a whole crit chance and one below 1 % (percent points).
qv::json_io::Json probearchiv_mit_turmfiguren() {
  auto archiv = qv::view_statistik::probearchiv(qv::view_statistik::heute());
  auto& turm = archiv["durchgaenge"][0]["turm"];
  turm[0]["abklingzeit"] = 1.25;
  turm[0]["krit"] = 15;
  turm[1]["krit"] = 0.15;
  return archiv;
}

int textpruefung(const fs::path& ordner) {
  qv::pruefrahmen::Pruefung p(qv::pruefrahmen::MODUL);
  std::error_code ec;
  fs::create_directories(ordner, ec);
  const qv::abschirmung::Abschirmung schirm("textpruefung");
  if (schirm.fehler()) {
    p.pruefe(false, "Arbeitskopie der Daten", *schirm.fehler());
    return p.abschluss();
  }
  qv::views::ansichten_eintragen();
  Lauf lauf{.p = p, .ordner = ordner};
  qv::history_archive::speichere_archiv(probearchiv_mit_turmfiguren());
  {
    qv::sprache::sprache_setzen("de");
    qv::app::Anwendung anwendung({.minimiert = false, .autostart = false});
    lauf.a = &anwendung;
    archiv_durchgehen(lauf, "probe");
    anwendung.beenden();
  }
  qv::tk::beenden();
  // The second pass has three times the runs: past 20 the records show percentages.
  auto archiv = probearchiv_mit_turmfiguren();
  auto& runs = archiv["durchgaenge"];
  const auto erste = runs;
  for (int runde = 1; runde < 3; ++runde)
    for (auto run : erste) {
      run["_id"] = fmt::format("{}-{}", run["_id"].get<std::string>(), runde);
      runs.push_back(run);
    }
  // One group keeps two of its defeats and nothing else: below three counted runs its
  // record reads "zu wenige Durchgänge", the widest text of the group table.
  auto bleiben = qv::json_io::Json::array();
  int eine_gruppe = 0;
  for (auto& run : runs) {
    const auto gelesen = qv::history_archive::Archivlauf::aus(run);
    const bool schatten = !gelesen.turm_slugs.empty() && gelesen.turm_slugs.front() == "shadow_shield";
    if (!schatten || (eine_gruppe < 2 && !gelesen.sieg_streng() && ++eine_gruppe)) bleiben.push_back(std::move(run));
  }
  runs = std::move(bleiben);
  qv::history_archive::speichere_archiv(archiv);
  lauf.aus_lauf_speichern = false;  // the long-named build stays the first one of the builds page
  // Long build and item names in both languages, for the second pass.
  auto grund = qv::synth::lange_namen(qv::pfade::daten_dir());
  if (!grund) grund = langer_eigener_build(qv::pfade::daten_dir());
  if (grund) {
    // Without its long names the pass would measure the first pass's texts again.
    p.ueberspringe("Durchgang mit langen Namen", *grund);
  } else {
    qv::sprache::sprache_setzen("de");
    qv::app::Anwendung anwendung({.minimiert = false, .autostart = false});
    lauf.a = &anwendung;
    archiv_durchgehen(lauf, "lang");
    anwendung.beenden();
  }
  qv::sprache::sprache_setzen("de");
  qv::tk::beenden();
  p.info(fmt::format("Fotos in {}", ordner.string()));
  return p.abschluss();
}

qv::dev::Befehl textpruefung_befehl{
    "textpruefung", "befehlszeile.modul.textpruefung",
    {{"ordner", "befehlszeile.modul.textpruefung.ordner"}}, [](const std::vector<std::string>& argumente) {
      return textpruefung(argumente.empty() ? qv::pfade::app_bilder_dir() / "text" : fs::path(argumente[0]));
    }};

}  // namespace
