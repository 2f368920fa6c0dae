// The showcase of the widget kit: a sidebar and one view built from every
// block, with sample values. Every text but the brand word, the sidebar signs,
// sample values and build names comes from the catalog.
#include <iostream>

#include "foundation/app_theme.hpp"
#include "foundation/bausteine.hpp"
#include "foundation/sprache.hpp"
#include "foundation/tabelle.hpp"

namespace qv::app_theme {
namespace {

using tk::Wort;
using tk::Worte;

using tk::rufen;

// Makes a plain borderless frame in the given colour and returns its path. The frame is under no
// geometry manager yet, so it stays invisible until the caller packs, grids or places it.
std::string flaeche(const std::string& eltern, const std::string& grund) {
  const std::string p = neuer_pfad(eltern);
  rufen({"frame", p, "-background", grund, "-borderwidth", 0, "-highlightthickness", 0});
  return p;
}

// Has to run before other widgets are packed into wurzel: the packer hands out room in packing
// order, so the bar gets its strip over the full height first and later widgets share what is
// left. Inside the bar, title and entries stack from the top while the foot is packed against the
// bottom.
void leiste_fuellen(const std::string& wurzel) {
  const std::string tief = farbe("holz_tief");
  const std::string leiste = neuer_pfad(wurzel);
  rufen({"frame", leiste, "-class", "Leiste", "-background", tief, "-width", mass("leiste_breite"), "-borderwidth", 0,
         "-highlightthickness", 0});
  // With propagation off the frame keeps the width asked for above instead of shrinking to its
  // children; its height comes from the fill along y.
  rufen({"pack", "propagate", leiste, 0});
  rufen({"pack", leiste, "-side", "left", "-fill", "y"});
  rufen({"pack", beschriftung(leiste, "QUARN", "ansichtstitel", "kerze"), "-side", "top", "-fill", "x", "-padx", 20,
         "-pady", Wort::liste({24, 0})});
  rufen({"pack", beschriftung(leiste, sprache::t("bausteine.leiste.untertitel"), "beischrift", "tinte_matt"), "-side",
         "top", "-fill", "x", "-padx", 20, "-pady", Wort::liste({0, 24})});
  const std::pair<const char*, const char*> eintraege[] = {
      {"^", "bausteine.leiste.uebersicht"}, {"%", "bausteine.leiste.statistik"}, {"#", "bausteine.leiste.builds"},
      {"~", "bausteine.leiste.videzar"},    {"=", "bausteine.leiste.einstellungen"}};
  bool erster = true;
  for (const auto& [zeichen, schluessel] : eintraege) {
    // The first entry stands for the selected one: it differs from the others in background, text
    // colour, left padding and the bar at its edge.
    const std::string eintrag = flaeche(leiste, erster ? farbe("holz_erhoben") : tief);
    rufen({eintrag, "configure", "-height", mass("leisteneintrag_hoehe")});
    // Without this the entry would take the height of its packed label, and the height set above
    // would have no effect.
    rufen({"pack", "propagate", eintrag, 0});
    rufen({"pack", eintrag, "-side", "top", "-fill", "x", "-padx", 12, "-pady", Wort::liste({0, 1})});
    const int balken = mass("leiste_balken");
    if (erster) {
      const std::string b = flaeche(eintrag, farbe("kerze"));
      // place reserves no room in the packer, so the bar lies on the entry's left edge without
      // pushing the label, and its height follows the entry's.
      rufen({"place", b, "-x", 0, "-y", 0, "-width", balken, "-relheight", 1});
    }
    const std::string text = std::string(" ") + zeichen + "  " + sprache::t(schluessel);
    const std::string label = beschriftung(eintrag, text, "leiste", erster ? "tinte" : "tinte_matt");
    // Since the placed bar takes no room, its width is added to the padding by hand: a bar of 3
    // pixels would put the first label at 3 + 8 = 11, level with the other entries.
    rufen({"pack", label, "-side", "left", "-padx", Wort::liste({erster ? balken + 8 : 11, 0})});
    erster = false;
  }
  const std::string fuss = flaeche(leiste, tief);
  rufen({"pack", fuss, "-side", "bottom", "-fill", "x", "-padx", 20, "-pady", 20});
  rufen({"pack", Trenner(fuss).pfad(), "-side", "top", "-fill", "x", "-pady", Wort::liste({0, 12})});
  const Statuspunkt punkte[] = {
      Statuspunkt(fuss, sprache::t("bausteine.status.spiel"), "gut"),
      Statuspunkt(fuss, sprache::t("bausteine.status.videzar"), "info"),
      Statuspunkt(fuss, sprache::t("bausteine.status.version", {{"version", "0.9.2"}}), "aus"),
  };
  for (const auto& p : punkte) rufen({"pack", p.pfad(), "-side", "top", "-fill", "x", "-pady", Wort::liste({0, 4})});
}

void kacheln(const std::string& eltern) {
  // The row copies its parent's present background, so the gaps between the tiles blend in. The
  // tiles in turn read the row's colour for the area outside their rounded corners.
  const std::string reihe = flaeche(eltern, rufen({eltern, "cget", "-background"}));
  rufen({"pack", reihe, "-side", "top", "-fill", "x", "-pady", Wort::liste({0, 8})});
  const Kennzahl k[] = {
      Kennzahl(reihe, sprache::t("bausteine.kachel.siege"), zahl_darstellen(3, 10),
               sprache::t("bausteine.kachel.zuletzt", {{"ergebnis", ergebnis_wort("sieg")}}), "sieg"),
      Kennzahl(reihe, sprache::t("bausteine.kachel.bester_tag"), "21", "Drag'n'Bone"),
      Kennzahl(reihe, sprache::t("bausteine.kachel.trophaeen"), zahl(73),
               sprache::t("bausteine.kachel.bestwert", {{"wert", 17}})),
      Kennzahl(reihe, sprache::t("bausteine.kachel.durchgaenge"), "10",
               sprache::t("bausteine.kachel.seit", {{"datum", datum("2026-06-11", false, true)}})),
  };
  for (int i = 0; i < 4; ++i) {
    // Neighbours pad 4 pixels each, which makes a gap of 8, and the outer sides stay flush: the
    // first tile gets {0, 4}, the middle ones {4, 4} and the last {4, 0}. The fixed 4 and 3 here
    // have to follow the length of k.
    rufen({"grid", k[i].pfad(), "-row", 0, "-column", i, "-sticky", "nsew", "-padx",
           Wort::liste({i == 0 ? 0 : 4, i == 3 ? 0 : 4})});
    // Equal weight shares out only the spare width; the common uniform group is what makes the
    // columns equally wide whatever the tiles ask for.
    rufen({"grid", "columnconfigure", reihe, i, "-weight", 1, "-uniform", "kacheln"});
  }
}

void tabellenkarte(const std::string& eltern) {
  Karte karte(eltern, sprache::t("bausteine.tabelle.titel"), sprache::t("bausteine.tabelle.alle"), [] {});
  rufen({"pack", karte.pfad(), "-side", "top", "-fill", "x", "-pady", Wort::liste({0, 8})});
  const auto spalte = [](const char* titel, bool zahl_spalte, int minbreite, int gewicht = 1) {
    Spalte s(sprache::t(titel));
    s.typ = zahl_spalte ? "zahl" : "text";
    s.minbreite = minbreite;
    s.gewicht = gewicht;
    return s;
  };
  std::vector<Spalte> spalten{
      spalte("bausteine.tabelle.datum", false, 80),     spalte("bausteine.tabelle.build", false, 140, 2),
      spalte("bausteine.tabelle.ende", true, 60),       spalte("bausteine.tabelle.ergebnis", false, 110),
      spalte("bausteine.tabelle.trophaeen", true, 80), spalte("bausteine.tabelle.wertung", true, 80),
  };
  struct Lauf {
    const char* tag;
    const char* build;
    int ende;
    bool sieg;
    int trophaeen, wertung;
  };
  const Lauf laeufe[] = {{"2026-07-27", "Silver Moon", 19, true, 14, 1871},
                         {"2026-07-27", "Bomba", 16, false, 11, 1204},
                         {"2026-07-26", "Drag'n'Bone", 21, true, 17, 1802},
                         {"2026-07-26", "Sp'Arrow", 12, false, 8, 946},
                         {"2026-07-25", "Embrace the Mace", 18, true, 13, 1655}};
  std::vector<Tabellenzeile> zeilen;
  std::vector<std::string> builds;
  // Rows and build names are filled in the same pass, so one index names the same sample run in
  // both. A win goes into its cell with the number 1 and a loss with 0, next to the word shown.
  for (const auto& l : laeufe) {
    const char* ergebnis = l.sieg ? "sieg" : "niederlage";
    zeilen.push_back({Zelle::text_zelle(datum(l.tag, false, true)), Zelle::text_zelle(l.build), Zelle::zahl(l.ende),
                      Zelle::nach_zahl(ergebnis_text(ergebnis), ergebnis_farbe(ergebnis), l.sieg ? 1 : 0),
                      Zelle::zahl(l.trophaeen), Zelle::zahl(l.wertung)});
    builds.emplace_back(l.build);
  }
  Tabellenoptionen o;
  // The handler holds its own copy of builds, because it runs long after this function has
  // returned and its locals are gone. at() throws for an index outside the sample rows.
  o.auf_zeile = [builds](std::size_t nr) { std::cout << "Zeile angeklickt: " << builds.at(nr) << std::endl; };
  o.fussnote = sprache::t("bausteine.tabelle.fussnote", {{"anzahl", 10}, {"grenze", PROZENT_AB_BEOBACHTUNGEN}});
  Tabelle tabelle(karte.inhalt(), std::move(spalten), std::move(zeilen), std::move(o));
  rufen({"pack", tabelle.pfad(), "-fill", "x"});
}

void knopfkarte(const std::string& eltern) {
  Karte karte(eltern, sprache::t("bausteine.knoepfe.titel"));
  const std::string& innen = karte.inhalt();
  const std::string grund = rufen({innen, "cget", "-background"});
  // Each call packs a fresh row below the earlier ones and returns its path; unten is the gap
  // under it. The variable r is then pointed at the new row, and links fills that row from the
  // left.
  const auto reihe = [&](int unten = 8) {
    const std::string r = flaeche(innen, grund);
    rufen({"pack", r, "-side", "top", "-fill", "x", "-pady", Wort::liste({0, unten})});
    return r;
  };
  const auto links = [](const std::string& w) { rufen({"pack", w, "-side", "left", "-padx", Wort::liste({0, 8})}); };
  std::string r = reihe();
  // The button object is a temporary. Its click still works afterwards because knopf_bauen ties
  // the state to the widget, not to the object.
  links(Hauptknopf(r, sprache::t("bausteine.knoepfe.spiel_starten"), [] {}).pfad());
  links(Zweitknopf(r, sprache::t("bausteine.knoepfe.zuruecksetzen"), [] {}).pfad());
  r = reihe();
  Hauptknopf startet(r, sprache::t("bausteine.knoepfe.startet"), [] {});
  startet.sperren();
  links(startet.pfad());
  Zweitknopf gesperrt(r, sprache::t("bausteine.knoepfe.gesperrt"), [] {});
  gesperrt.sperren();
  links(gesperrt.pfad());
  r = reihe();
  links(Textknopf(r, sprache::t("bausteine.tabelle.alle"), [] {}).pfad());
  r = reihe(12);
  links(Marke(r, sprache::t("bausteine.marke.aktiv"), "kerze").pfad());
  links(Marke(r, ergebnis_text("sieg"), "sieg").pfad());
  links(Marke(r, ergebnis_text("niederlage"), "niederlage").pfad());
  links(Marke(r, "Bomba", "tinte_matt").pfad());
  const std::pair<const char*, double> stufen[] = {{"kern", 0.95}, {"gut", 0.7}, {"situativ", 0.45}, {"auslassen", 0.15}};
  for (const auto& [stufe, anteil] : stufen) {
    const std::string z = flaeche(innen, grund);
    rufen({"pack", z, "-side", "top", "-fill", "x"});
    rufen({"grid", "rowconfigure", z, 0, "-minsize", 24});
    const std::string strich = flaeche(z, bewertung_farbe(stufe));
    rufen({strich, "configure", "-width", 4});
    rufen({"grid", strich, "-row", 0, "-column", 0, "-sticky", "ns", "-pady", 4});
    const std::string wort = beschriftung(z, "  " + bewertung_wort(stufe), "text", bewertung_farbe(stufe));
    rufen({"grid", wort, "-row", 0, "-column", 1, "-sticky", "w"});
    // Each level is a grid of its own, so the columns do not align by themselves. The common
    // minimum of 90 for the word lets the bars start at the same x as long as no word is wider.
    rufen({"grid", "columnconfigure", z, 1, "-minsize", 90});
    Balken balken(z, anteil, bewertung_farbe(stufe));
    rufen({"grid", balken.pfad(), "-row", 0, "-column", 2, "-sticky", "ew"});
    rufen({"grid", "columnconfigure", z, 2, "-weight", 1});
  }
  // Uses grid in eltern, as schalterkarte does for column 1, so the parent must hold no packed
  // children. The 4 pixels here and the 4 there make the gap between the cards.
  rufen({"grid", karte.pfad(), "-row", 0, "-column", 0, "-sticky", "nsew", "-padx", Wort::liste({0, 4})});
}

void schalterkarte(const std::string& eltern) {
  Karte karte(eltern, sprache::t("bausteine.schalter.titel"));
  const std::string& innen = karte.inhalt();
  // Packs a finished row below the earlier ones with its own gaps above and below. It takes a
  // path, so block objects and the bare path from leer_zustand go through the same call.
  const auto oben = [](const std::string& w, int abstand_oben = 2, int abstand_unten = 2) {
    rufen({"pack", w, "-side", "top", "-fill", "x", "-pady", Wort::liste({abstand_oben, abstand_unten})});
  };
  oben(Schalterzeile(innen, sprache::t("bausteine.schalter.turmstreifen"), true,
                     sprache::t("bausteine.schalter.turmstreifen_hinweis"))
           .pfad());
  oben(Schalterzeile(innen, sprache::t("bausteine.schalter.statuszeile"), false).pfad());
  oben(Trenner(innen).pfad(), 8, 8);
  oben(Reglerzeile(innen, sprache::t("bausteine.regler.deckkraft"), 92, 30, 100, " %").pfad(), 0, 0);
  oben(Reglerzeile(innen, sprache::t("bausteine.regler.von_links"), 72.5, 0, 100, " %", 1).pfad(), 0, 0);
  oben(Trenner(innen).pfad(), 8, 12);
  oben(leer_zustand(innen, sprache::t("bausteine.leer.text"), sprache::t("bausteine.leer.hinweis"), "\u00B7",
                    sprache::t("bausteine.knoepfe.spiel_starten"), [] {}),
       0, 0);
  rufen({"grid", karte.pfad(), "-row", 0, "-column", 1, "-sticky", "nsew", "-padx", Wort::liste({4, 0})});
}

}  // namespace

// Fills the window from left to right: first the sidebar, then a scroll area that expands into the
// remaining room. The sections go into the area's content frame, not into the area itself, and are
// packed from the top in the order of the calls.
void bausteinfenster_fuellen(const std::string& wurzel) {
  leiste_fuellen(wurzel);
  Rollbereich bereich(wurzel);
  const int rand = abstand("fensterrand");
  rufen({"pack", bereich.pfad(), "-side", "left", "-fill", "both", "-expand", 1, "-padx", rand, "-pady", rand});
  const std::string& inhalt = bereich.inhalt();
  Ansichtskopf kopf(inhalt, sprache::t("bausteine.titel"), sprache::t("bausteine.beischrift"),
                    sprache::t("bausteine.hauptknopf"), [] {});
  rufen({"pack", kopf.pfad(), "-side", "top", "-fill", "x", "-pady", Wort::liste({0, 24})});
  kacheln(inhalt);
  tabellenkarte(inhalt);
  // The two cards need a frame of their own: they are laid out by grid, while the content frame's
  // other children are packed, and Tk refuses both managers in one parent.
  const std::string paar = flaeche(inhalt, rufen({inhalt, "cget", "-background"}));
  rufen({"pack", paar, "-side", "top", "-fill", "x"});
  for (int i = 0; i < 2; ++i) rufen({"grid", "columnconfigure", paar, i, "-weight", 1, "-uniform", "karten"});
  knopfkarte(paar);
  schalterkarte(paar);
}

}  // namespace qv::app_theme
