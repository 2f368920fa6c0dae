// The overlay view's developer self-check: the real view in a window of its
// own with the substitutes, one real measurement on the running game, and a
// timed chain of steps that prints one German verdict line per check.
#include "views/videzar_settings/videzar_selbsttest.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <set>

#include <fmt/format.h>

#include "evaluation/eigene_builds.hpp"
#include "evaluation/scoring.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/faeden.hpp"
#include "foundation/helfer.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/katalog.hpp"
#include "foundation/pfade.hpp"
#include "foundation/sprache.hpp"
#include "foundation/zeit.hpp"
#include "tk/warten.hpp"
#include "foundation/fensterlauf.hpp"
#include "foundation/pruefrahmen.hpp"
#include "tk/tk.hpp"
#include "views/builds/texte.hpp"
#include "views/videzar_settings/videzar_ansicht.hpp"
#include "views/videzar_settings/videzar_diagnose.hpp"
#include "views/videzar_settings/videzar_texte.hpp"

namespace qv::view_videzar {

namespace at = app_theme;
using json_io::Json;
using sprache::t;
using tk::rufen;
namespace sk = app_config::schluessel;

namespace {

const char* const PRAEFIX = "videzar.ansicht.";
// Used by the check itself and by the skip notice in szenarien(), so both outcomes appear under
// the same name.
const char* const LUECKE_PRUEFUNG = "aktives Build ohne Gegenstände der Liste: der Hinweis über der ersten Karte nennt es";

// Holds two field blocks but a total of 6, which shows that the closing count is read from its own
// line and not from the number of blocks. The blank line and the row of equals signs match no form
// and must be skipped.
const std::string BEISPIEL_DIAGNOSE =
    "--- Feld 1  Mitte (100,200) ---\n"
    "    0.912  Bomb Wagon           [bomba]  <-- genommen\n"
    "    0.401  Cannon               [bomba]\n"
    "\n"
    "--- Feld 2  Mitte (300,200) ---\n"
    "    0.402  Novice Blade         [cleaver]\n"
    "    -> verworfen: bester Wert 0.402 liegt unter der Schwelle 0.55\n"
    "============================================================\n"
    "1 von 6 Feldern erkannt, 128 ms\n";

// Every widget below w (not w itself), depth first.
std::vector<std::string> alle_kinder(const std::string& w) {
  std::vector<std::string> aus;
  // A widget that vanishes during the walk counts as one without children instead of ending the
  // check.
  for (const auto& kind : tk::als_liste(tk::versuchen({"winfo", "children", w}).value_or(""))) {
    aus.push_back(kind);
    const auto darunter = alle_kinder(kind);
    aus.insert(aus.end(), darunter.begin(), darunter.end());
  }
  return aus;
}

// Every non-blank -text below w, and every entry of a dropdown's menu.
std::vector<std::string> sichtbare_texte(const std::string& w) {
  std::vector<std::string> aus;
  for (const auto& kind : alle_kinder(w)) {
    // Many widget classes have no -text option; for those the query fails and the widget is passed
    // over.
    if (const auto text = tk::versuchen({kind, "cget", "-text"}); text && !helfer::getrimmt(*text).empty())
      aus.push_back(*text);
    if (tk::versuchen({"winfo", "class", kind}).value_or("") == "Menu") {
      // "none" for a menu without entries.
      const int letzter = tk::wert_oder({kind, "index", "end"}, -1);
      for (int i = 0; i <= letzter; ++i)
        if (const auto l = tk::versuchen({kind, "entrycget", i, "-label"}); l && !l->empty()) aus.push_back(*l);
    }
  }
  return aus;
}

// Measures with the font of the given role and returns the width in pixels too, so that the
// message can name it.
std::pair<bool, int> breite_passt(const std::string& text, std::string_view rolle, int breite) {
  const int px = tk::rufen_als<int>({"font", "measure", at::schrift(rolle).name, text});
  return {px <= breite, px};
}

// A raw catalogue key has a dot and at least one letter but no blank and no capital:
// "videzar.ansicht.an" is caught, while "0.7" lacks a letter and "Normal (0.7 s)" has blanks. The
// unsigned char parameter keeps the bytes of umlauts within the range the character functions
// accept.
bool ist_nackter_schluessel(const std::string& text) {
  return text.find('.') != std::string::npos && text.find(' ') == std::string::npos &&
         std::ranges::any_of(text, [](unsigned char c) { return std::isalpha(c); }) &&
         std::ranges::none_of(text, [](unsigned char c) { return std::isupper(c); });
}

// Runs the real view against the substitutes of PruefApp. Its methods are the steps that
// szenarien() puts in order; they share one view, one configuration and the global language, so a
// step that changes any of these either restores it or leaves it for a later step that expects the
// change.
class Selbsttest {
 public:
  Selbsttest(pruefrahmen::Pruefung& p, fensterlauf::Fensterlauf& lauf)
      : p_(p), lauf_(lauf), app_(), ansicht_(".", app_.dienste()) {}

  int laufen();
  // The limit applies separately to the view and to the control. If the view's threads miss it,
  // the control is not waited for, as the answer is already false.
  bool faeden_abwarten() {
    const auto bis = std::chrono::seconds(30);
    return ansicht_.faeden_abwarten(bis) && app_.videzar_steuerung->abwarten(bis);
  }

 private:
  int breite(const std::string& w) const { return tk::rufen_als<int>({"winfo", "width", w}); }
  int hoehe(const std::string& w) const { return tk::rufen_als<int>({"winfo", "height", w}); }
  bool gezeigt(const std::string& w) const { return rufen({"winfo", "manager", w}) == "pack"; }
  std::string text(const std::string& w) const { return rufen({w, "cget", "-text"}); }
  // The recorded strings begin with the method name, so registrations and preview calls pass,
  // while "einschalten()" or "festnageln()" makes the answer false. An empty record passes.
  bool nur_meldungen_und_anmeldungen() const {
    return std::ranges::all_of(app_.videzar_steuerung->aufrufe, [](const std::string& a) {
      return a.starts_with("beim_") || a.starts_with("vorschau_an(") || a.starts_with("vorschau_aus(");
    });
  }
  std::vector<fensterlauf::Szenario> szenarien();

  void messung() { app_.videzar_steuerung->messen(); }
  void pruefungen();
  void helfer_beidsprachig();
  void datenluecke();
  void katalog();
  void zustandsproben();
  void build_luecke_setzen();
  void build_luecke_pruefen();
  std::string luecke_erwartet();
  void build_luecke_aufheben();
  void build_luecke_fort();
  // Empty until build_luecke_setzen has stored its build; build_luecke_aufheben deletes nothing in
  // that case.
  std::string luecke_slug_;
  void masse();
  void platz();
  void kein_fremder_text();
  void foto();
  void foto_rest();
  void foto_ablegen(const std::string& name);
  void umschalten_en();
  void zurueck_de();
  void schluss();

  pruefrahmen::Pruefung& p_;
  fensterlauf::Fensterlauf& lauf_;
  // Declared before ansicht_ because the view is constructed with pointers into this object and
  // has to be destroyed before it.
  PruefApp app_;
  Ansicht ansicht_;
};

void Selbsttest::pruefungen() {
  auto& k = app_.config;
  const double links = k.lesen(sk::VIDEZAR_LINKS_PROZENT);
  p_.pruefe(ansicht_.kopfschalter->an() == k.lesen(sk::VIDEZAR_AKTIV), "Kopfschalter spiegelt videzar.aktiv");
  // Rounding to one decimal place moves a value by at most 0.05, which the tolerance of 0.06 lets
  // through while a step of 0.1 fails.
  p_.pruefe(std::abs(ansicht_.regler_links->wert() - links) < 0.06, "Regler „Von links“ = Konfiguration");
  p_.pruefe(ansicht_.regler_links->feldtext() == at::zahl(links, 1), "Zahlenfeld zeigt denselben Wert",
            ansicht_.regler_links->feldtext());
  p_.pruefe(static_cast<int>(ansicht_.regler_deckkraft->wert()) == k.lesen(sk::VIDEZAR_DECKKRAFT),
            "Deckkraft = Konfiguration");
  p_.pruefe(ansicht_.anzeige_zeilen.size() == 8, "acht Anzeigeschalter");
  p_.pruefe(ansicht_.verhalten_zeilen.size() == 3, "drei Verhaltensschalter");
  p_.pruefe(ansicht_.zeile_takt->variable() == takt_beschriftung(k.lesen(sk::VIDEZAR_TAKTRATE_S)),
            "Taktrate lesbar beschriftet", ansicht_.zeile_takt->variable());
  p_.pruefe(at::anzahl_klasse(ansicht_.rahmen(), "Hauptknopf") == 1, "genau ein Hauptknopf");
  p_.pruefe(nur_meldungen_und_anmeldungen(), "Videzar-Steuerung bekommt keine Befehle");

  // The number field of the top row, with the row's own command detached:
  // nothing is written or commanded.
  auto& oben = *ansicht_.regler_oben;
  const double vorher = oben.wert();
  auto befehl = std::exchange(oben.eigener_befehl(), nullptr);
  // Replaces the content of the field, has it accepted as the view would and returns the value the
  // control then holds.
  const auto eingeben = [&](const std::string& eingabe) {
    rufen({oben.feld(), "delete", 0, "end"});
    rufen({oben.feld(), "insert", 0, eingabe});
    oben.feld_uebernehmen();
    return oben.wert();
  };
  p_.pruefe(std::abs(eingeben("33,5") - 33.5) < 0.06, "Zahlenfeld nimmt „33,5“ an");
  p_.pruefe(std::abs(eingeben("41.5") - 41.5) < 0.06, "Zahlenfeld nimmt „41.5“ an");
  p_.pruefe(std::abs(eingeben("999") - 100) < 0.06, "Zahlenfeld klemmt 999 auf 100");
  // Builds on the check before it: nonsense must leave the previous value, which is the 100 that
  // 999 was clamped to. Reordering the two would change the expected number.
  p_.pruefe(std::abs(eingeben("Unfug") - 100) < 0.06 && oben.feldtext() == at::zahl(100.0, 1),
            "Zahlenfeld verwirft Unfug");
  // The old value goes back while the command is still detached; the other way round, restoring it
  // could itself set off the command.
  oben.setzen(vorher);
  oben.eigener_befehl() = std::move(befehl);
  p_.pruefe(std::abs(k.lesen(sk::VIDEZAR_OBEN_PROZENT) - vorher) < 0.06, "Konfiguration blieb unberührt");

  const auto d = diagnose_auswerten(BEISPIEL_DIAGNOSE);
  // Comparing an optional with a number is false when it is empty, so a count that was not read
  // fails the check without being dereferenced.
  p_.pruefe(d.erkannt == 1 && d.gesamt == 6 && d.dauer_ms == 128, "diagnose-Auswertung: Bilanz");
  p_.pruefe(d.felder.size() == 2, "diagnose-Auswertung: zwei Felder");
  // The size is tested first because the index would be invalid if the parser had found fewer
  // fields.
  p_.pruefe(d.felder.size() == 2 && d.felder[0].name == "Bomb Wagon" && d.felder[0].genommen,
            "diagnose-Auswertung: Treffer erkannt");
  p_.pruefe(d.felder.size() == 2 && !d.felder[1].genommen && d.felder[1].grund == "unter_schwelle",
            "diagnose-Auswertung: verworfen erkannt (interne Marke)");
}

// Calls each text helper once in German and once in English and compares both results with fixed
// expectations. The cases hold functions rather than finished texts, since the text has to be
// formed after the language was switched.
void Selbsttest::helfer_beidsprachig() {
  struct Fall {
    std::string name;
    std::function<std::string()> aufruf;
    std::string de, en;
  };
  // The cases cover the branches of the helpers: 125 s splits into 2 min 5 s, 1.1 s matches no
  // named rate and becomes a custom value, an unknown state falls back to the sentence for a
  // running recognition, the integer 97 gets no decimals and an empty value gives empty text.
  const std::vector<Fall> HELFERFAELLE = {
      {"vor_wie_lange(1)", [] { return vor_wie_lange(1); }, "gerade eben", "just now"},
      {"vor_wie_lange(12)", [] { return vor_wie_lange(12); }, "vor 12 s", "12 s ago"},
      {"vor_wie_lange(125)", [] { return vor_wie_lange(125); }, "vor 2 min 5 s", "2 min 5 s ago"},
      {"takt_beschriftung(0.7)", [] { return takt_beschriftung(0.7); }, "Normal (0,7 s)", "Normal (0.7 s)"},
      {"takt_beschriftung(1.1)", [] { return takt_beschriftung(1.1); }, "Eigener Wert (1,1 s)",
       "Custom value (1.1 s)"},
      {"takt_beschriftung(3.0)", [] { return takt_beschriftung(3.0); }, "Sehr sparsam (3,0 s)",
       "Very economical (3.0 s)"},
      {"zustandstext(pausiert)", [] { return zustandstext("pausiert"); },
       "Pausiert – Quarn Zezez ist nicht im Vordergrund.", "Paused – Quarn Zezez is not in the foreground."},
      {"zustandstext(unbekannt)", [] { return zustandstext("gibt_es_nicht"); }, "Erkennung läuft …",
       "Detection running …"},
      {"punktwert(0.86)", [] { return punktwert(0.86); }, "0,86", "0.86"},
      {"punktwert(97)", [] { return punktwert(97LL); }, "97", "97"},
      {"punktwert(leer)", [] { return punktwert({}); }, "", ""},
  };
  const std::string vorher = sprache::aktuelle_sprache();
  for (const auto& f : HELFERFAELLE) {
    sprache::sprache_setzen("de");
    const std::string de = f.aufruf();
    sprache::sprache_setzen("en");
    const std::string en = f.aufruf();
    p_.pruefe(de == f.de && en == f.en, f.name, de + " / " + en);
  }
  // The language is global and shared with the view, so the one found at the start is put back for
  // the steps that follow.
  sprache::sprache_setzen(vorher);
}

// Checks that the fallback is treated unequally: in German a name that exists in English alone is
// flagged and gets "(EN)", while in English a German fallback stays without a mark.
void Selbsttest::datenluecke() {
  const std::string vorher = sprache::aktuelle_sprache();
  sprache::sprache_setzen("de");
  p_.pruefe(daten_text("Eisige Axt", "Icy Axe") == std::pair<std::string, bool>{"Eisige Axt", false},
            "deutsch: deutscher Name ohne Marke");
  const auto [en_text, en_flag] = daten_text("", "Duos Seer");
  p_.pruefe(en_text == "Duos Seer" && en_flag && mit_luecke(en_text, en_flag) == "Duos Seer (EN)",
            "deutsch: nur englischer Name wird markiert");
  sprache::sprache_setzen("en");
  p_.pruefe(daten_text("Eisige Axt", "Icy Axe") == std::pair<std::string, bool>{"Icy Axe", false},
            "englisch: englischer Name");
  const auto [de_text, de_flag] = daten_text("Eisspeer", "");
  p_.pruefe(de_text == "Eisspeer" && !de_flag && mit_luecke(de_text, de_flag) == "Eisspeer",
            "englisch: deutscher Rückfall bleibt unmarkiert");
  sprache::sprache_setzen(vorher);
}

void Selbsttest::katalog() {
  bool fehlt = false, halb = false;
  // Looks at keys with this view's prefix; gaps that belong to other views do not fail this check.
  for (const auto& [schluessel, n] : sprache::fehlende_schluessel()) fehlt = fehlt || schluessel.starts_with(PRAEFIX);
  for (const auto& [schluessel, n] : sprache::zurueckfaelle()) halb = halb || schluessel.starts_with(PRAEFIX);
  p_.pruefe(!fehlt, "kein Schlüssel dieser Ansicht fehlt im Katalog");
  p_.pruefe(!halb, "keine halbe Übersetzung dieser Ansicht");
  const std::string vorher = sprache::aktuelle_sprache();
  // Reads four texts afresh on each call. Since each pair has to differ between the languages, a
  // table that kept the texts of its first use would be noticed.
  const auto lesen = [] {
    return std::array{anzeige_schalter()[0].text, takt_stufen()[1].first, zustandstexte()["kein_spiel"],
                      verhalten_schalter()[1].text};
  };
  sprache::sprache_setzen("de");
  const auto de = lesen();
  sprache::sprache_setzen("en");
  const auto en = lesen();
  sprache::sprache_setzen(vorher);
  bool alle_anders = true;
  for (std::size_t i = 0; i < de.size(); ++i) alle_anders = alle_anders && de[i] != en[i];
  p_.pruefe(alle_anders, "alte Konstantennamen liefern die aktive Sprache");
}

// Puts made-up states into the view's private fields, draws them and looks at the result: first
// the state sentences, then the rows of the list, the emptied list and the fullscreen hint. The
// switch, the game state, the last record and the fullscreen text are saved before they are
// replaced and put back afterwards.
void Selbsttest::zustandsproben() {
  // The view's own tick and its game probes draw the live recognition: both are held
  // while the probes stand in for it, else a tick or a probe that a busy machine
  // finishes late redraws the list or the hint between a probe and its check. A
  // probe still running reports to a run that is over.
  ansicht_.job_loesen(ansicht_.tick_job_);
  ansicht_.laufende_verwerfen();
  const auto letzte = ansicht_.letzte_;
  const Json spiel = ansicht_.spielzustand_;
  const bool an = ansicht_.kopfschalter->an();
  struct Probe {
    std::string name;
    bool an, laeuft;
    std::optional<videzar::Taktbericht> bericht;
  };
  // The cases go from the switch being off to a record being present, so each adds one condition
  // to the one before. What is required is a non-empty sentence; its wording is printed for
  // reading.
  const Probe proben[] = {
      {"Videzar aus", false, false, std::nullopt},
      {"Spiel läuft nicht", true, false, std::nullopt},
      {"noch keine Erkennung", true, true, std::nullopt},
      {"pausiert", true, true,
       videzar::Taktbericht{.zustand = "pausiert", .dauer_ms = 3.0, .takt_s = 0.7, .zeit = zeit::sekunden_seit_1970()}},
  };
  for (const auto& p : proben) {
    ansicht_.kopfschalter->setzen(p.an);
    ansicht_.spielzustand_ = Json{{"laeuft", p.laeuft}};
    ansicht_.letzte_ = p.bericht;
    ansicht_.vorschau_zeichnen();
    const std::string gross = text(ansicht_.zeile_gross);
    p_.pruefe(!gross.empty(), "Zustand „" + p.name + "“ hat einen Satz");
    std::cout << "      " << gross << " / " << text(ansicht_.zeile_meta) << std::endl;
  }
  // Puts the three saved values back before drawing, so that the preview shows the real state
  // again.
  ansicht_.kopfschalter->setzen(an);
  ansicht_.spielzustand_ = spiel;
  ansicht_.letzte_ = letzte;
  ansicht_.vorschau_zeichnen();

  const std::string vorher = sprache::aktuelle_sprache();
  // Set to German because the "(EN)" mark expected below appears in that language and not in
  // English.
  sprache::sprache_setzen("de");
  ergebniszeilen::Ergebniszeile axt, leer, seher;
  // The axe has both names and must cause no footnote. The second row has no slug and the verdict
  // "skip", which must read as an empty slot. The seer lacks its German name and pack and must
  // bring up mark and footnote.
  axt.slug = "icy_axe", axt.name = "Icy Axe", axt.name_de = "Eisige Axt", axt.pack = "frost", axt.pack_de = "Frost";
  axt.verdict = "core", axt.score = 0.93, axt.relative_rank = 1;
  leer.verdict = "skip";
  seher.slug = "duos_seer", seher.name = "Duos Seer", seher.pack = "duos";
  seher.verdict = "good", seher.score = 0.81, seher.relative_rank = 1;
  ansicht_.liste_zeichnen({axt, leer});
  // Runs pending layout work without handling timers or events, so nothing can redraw the list
  // between drawing and looking.
  rufen({"update", "idletasks"});
  p_.pruefe(!gezeigt(ansicht_.fussnote_luecke), "Liste ohne Datenlücke zeigt keine Fußnote");
  p_.pruefe(ansicht_.zeilen_.size() == 2 && text(ansicht_.zeilen_[1].name()) == t("videzar.ansicht.zeile_leer") &&
                text(ansicht_.zeilen_[1].wort_label()) == std::string(at::LEERWERT),
            "leeres Feld heißt „leeres Feld“, nicht „Auslassen“");
  ansicht_.liste_zeichnen({seher});
  p_.pruefe(ansicht_.zeilen_.size() == 1 && text(ansicht_.zeilen_[0].name()).ends_with("(EN)"),
            "Datenlücke wird gekennzeichnet");
  p_.pruefe(gezeigt(ansicht_.fussnote_luecke), "und erklärt sich in einer Fußnote");
  ansicht_.liste_zeichnen({});
  rufen({"update"});
  p_.pruefe(!gezeigt(ansicht_.fussnote_luecke), "Fußnote verschwindet mit der Liste wieder");
  // The geometry settles over several idle rounds; a busy machine only delays it. The
  // running recognition may hand in a record with rows meanwhile (or the preview's
  // timer redraw the last one): those rows are taken away again, since this asks
  // what the emptied list does.
  const bool geschrumpft = tk::warten_bis([&] {
    if (!ansicht_.zeilen_.empty()) ansicht_.liste_zeichnen({});
    return ansicht_.zeilen_.empty() && hoehe(ansicht_.liste) <= 4;
  });
  p_.pruefe(geschrumpft, "die leere Liste gibt ihre Höhe wieder her", std::to_string(hoehe(ansicht_.liste)) + " px");
  sprache::sprache_setzen(vorher);
  ansicht_.listenstand_.reset();

  const auto vollbild = ansicht_.vollbild_;
  // Any text does for this probe; the hint is drawn from the field directly, without a real
  // fullscreen game.
  ansicht_.vollbild_ = t("videzar.ansicht.pruef_vollbild");
  ansicht_.hinweis_zeichnen();
  rufen({"update"});
  // y counts from the top of the parent, so the smaller value lies higher. The hint has to be laid
  // out first, otherwise its position would say nothing.
  const bool ueber = gezeigt(ansicht_.hinweis->pfad()) &&
                     tk::rufen_als<int>({"winfo", "y", ansicht_.hinweis->pfad()}) <
                         tk::rufen_als<int>({"winfo", "y", ansicht_.karte_vorschau->pfad()});
  p_.pruefe(ueber, "Vollbildhinweis erscheint über der ersten Karte");
  p_.pruefe(hoehe(ansicht_.hinweis->pfad()) < 100, "Vollbildhinweis bleibt schmal",
            std::to_string(hoehe(ansicht_.hinweis->pfad())) + " px");
  ansicht_.vollbild_.reset();
  ansicht_.hinweis_zeichnen();
  p_.pruefe(!gezeigt(ansicht_.hinweis->pfad()), "Vollbildhinweis verschwindet ohne Anlass wieder");
  // The real value may itself call for the hint, so it is restored and drawn after the check that
  // the hint can disappear.
  ansicht_.vollbild_ = vollbild;
  ansicht_.hinweis_zeichnen();
  // Called directly because the timer job was released at the start of the probes.
  ansicht_.tick();
}

// Prints the heights of the four cards for information and checks a single one: the area for the
// diagnosis table, which holds nothing at this point and may take up no more than 4 px.
void Selbsttest::masse() {
  rufen({"update"});
  int summe = 0;
  for (const auto* karte : {&ansicht_.karte_vorschau, &ansicht_.karte_lage, &ansicht_.karte_anzeige,
                            &ansicht_.karte_verhalten}) {
    const int h = hoehe((*karte)->pfad());
    summe += h;
    std::cout << "      " << text((*karte)->titel_label()) << ": " << h << " px" << std::endl;
  }
  std::cout << "      Karten zusammen " << summe << " px, Rollbereich " << hoehe(ansicht_.rolle->pfad()) << " px"
            << std::endl;
  p_.pruefe(hoehe(ansicht_.diagnose_bereich) <= 4, "Vorschaukarte ohne Loch",
            std::to_string(hoehe(ansicht_.diagnose_bereich)) + " px");
}

// Measures the texts of the active language against the room they have, which is why both language
// scenarios contain this step. A translation that has grown too long shows up as a failed check
// with its width.
void Selbsttest::platz() {
  rufen({"update"});
  const auto messen = [&](const std::string& was, const std::string& text, std::string_view rolle, int breite) {
    const auto [passt, px] = breite_passt(text, rolle, breite);
    p_.pruefe(passt, was + " „" + text + "“ passt in " + std::to_string(breite) + " px", std::to_string(px) + " px");
  };
  for (const char* stufe : {"core", "good", "situational", "skip"}) messen("Bewertungswort", at::bewertung_wort(stufe), "text", 90);
  for (const char* k : {"videzar.ansicht.an", "videzar.ansicht.aus"}) messen("Kopfschalterwort", t(k), "marke", 40);
  for (const char* k : {"videzar.ansicht.regler_links", "videzar.ansicht.regler_oben", "videzar.ansicht.regler_groesse",
                        "videzar.ansicht.regler_deckkraft"})
    messen("Reglername", t(k), "text", 150);
  // The button texts are held against what is left of the width after 16 px are taken off, so 154
  // px for the first two.
  messen("Knopf", t("videzar.ansicht.knopf_festlegen"), "knopf", 170 - 16);
  messen("Knopf", t("videzar.ansicht.knopf_uebernehmen"), "knopf", 170 - 16);
  messen("Knopf", t("videzar.ansicht.knopf_vorgabe"), "knopf", 190 - 16);
  // This button is measured as it stands on screen instead of against a fixed width, so the layout
  // has to be up to date, which the update at the top provides.
  messen("Knopf", t("videzar.ansicht.knopf_pruefen"), "knopf", breite(ansicht_.knopf_pruefen->pfad()) - 16);
  for (const auto& eintrag : ansicht_.zeile_takt->eintraege()) messen("Taktrate", eintrag, "text", 156);
  const auto& erste = ansicht_.anzeige_zeilen.at(std::string(ANZEIGE_SCHLUESSEL[0].schluessel.pfad));
  // Takes the switch and 24 px off the real width of the first row, but does not go below 320: a
  // row of 400 px with a switch of 60 px would leave 316, so 320 counts.
  const int budget = std::max(320, breite(erste.pfad()) - at::mass("schalter_breite") - 24);
  // Keeps the widest text over both groups for the summary check. A text that is too wide is
  // reported by itself as well, so that its wording appears in the output.
  int breiteste = 0;
  bool hoch = true;
  for (auto* zeilen : {&ansicht_.anzeige_zeilen, &ansicht_.verhalten_zeilen}) {
    for (auto& [pfad, zeile] : *zeilen) {
      std::vector<std::pair<std::string, std::string_view>> teile{{text(zeile.text_label()), "text"}};
      if (!zeile.erklaerung_label().empty()) teile.emplace_back(text(zeile.erklaerung_label()), "erklaertext");
      for (const auto& [inhalt, rolle] : teile) {
        const auto [passt, px] = breite_passt(inhalt, rolle, budget);
        breiteste = std::max(breiteste, px);
        if (!passt) p_.pruefe(false, "Schalterzeile „" + inhalt + "“ passt", std::to_string(px) + " px");
      }
      // One row of a different height, for instance because its text wrapped, turns the flag for
      // good.
      hoch = hoch && hoehe(zeile.pfad()) == at::mass("schalterzeile");
    }
  }
  p_.pruefe(breiteste <= budget, fmt::format("alle 11 Schalterzeilen passen in {} px", budget),
            std::to_string(breiteste) + " px");
  p_.pruefe(hoch, "Schalterzeilen bleiben 44 px hoch");
}

// Collects what is visible once and asks two questions of it: does a raw key show, and does a text
// of the other language. The set removes repeats, so the number printed at the end counts distinct
// texts.
void Selbsttest::kein_fremder_text() {
  const auto liste = sichtbare_texte(ansicht_.rahmen());
  const std::set<std::string> texte(liste.begin(), liste.end());
  std::string nackt;
  // Keeps the last hit alone, which is enough to fail the check and give an example.
  for (const auto& s : texte)
    if (ist_nackter_schluessel(s)) nackt = s;
  p_.pruefe(nackt.empty(), "kein nackter Katalogschlüssel sichtbar", nackt);
  const std::string aktiv = sprache::aktuelle_sprache(), andere = aktiv == "de" ? "en" : "de";
  std::string fremd;
  for (const auto& eintrag : sprache::katalog()) {
    if (!eintrag.schluessel.starts_with(PRAEFIX)) continue;
    const auto fassungen = sprache::texte(eintrag.schluessel);
    const std::string hier = fassungen.contains(aktiv) ? fassungen.at(aktiv) : "";
    const std::string dort = fassungen.contains(andere) ? fassungen.at(andere) : "";
    // Texts that read the same in both languages are left out, as they would be false alarms.
    // Whole strings are compared, so a text whose placeholders have been filled in is not
    // recognised.
    if (!hier.empty() && !dort.empty() && hier != dort && texte.contains(dort)) fremd = dort;
  }
  p_.pruefe(fremd.empty(), "kein Text der Sprache '" + andere + "' sichtbar", fremd);
  std::cout << "      " << texte.size() << " verschiedene Texte geprüft" << std::endl;
}

// Prints the last record and the two state lines first, so the output can be held against the
// picture. The German run stores the same view a second time as "videzar.png".
void Selbsttest::foto() {
  if (const auto& l = ansicht_.letzte_)
    std::cout << "      letzte Erkennung: " << l->zustand << ", gefunden " << helfer::als_json(l->gefunden).dump() << ", "
              << helfer::als_json(l->dauer_ms).dump() << " ms" << std::endl;
  std::cout << "      " << text(ansicht_.zeile_gross) << " / " << text(ansicht_.zeile_meta) << std::endl;
  const std::string code = sprache::aktuelle_sprache();
  std::vector<std::string> namen{"videzar-ansicht_" + code + ".png"};
  if (code == "de") namen.push_back("videzar.png");
  for (const auto& name : namen) foto_ablegen(name);
}

void Selbsttest::foto_ablegen(const std::string& name) {
  bool ok = false;
  try {
    // A reported success is not enough, the file must exist as well. An exception is noted and
    // leaves ok false, so the run goes on with a failed check.
    ok = lauf_.foto(name) && std::filesystem::exists(lauf_.fotopfad(name));
  } catch (const std::exception& e) {
    p_.info(e.what());
  }
  p_.pruefe(ok, "Bildschirmfoto " + name + " abgelegt");
}

void Selbsttest::foto_rest() {
  const auto kinder = tk::als_liste(rufen({"winfo", "children", ansicht_.rolle->pfad()}));
  std::string leinwand;
  // The scrolling is done by a canvas inside the scroll area, found by its class because the
  // view's own interface is not needed for it.
  for (const auto& k : kinder)
    if (rufen({"winfo", "class", k}) == "Canvas") leinwand = k;
  // Ends the step with a note and without a failed check.
  if (leinwand.empty()) {
    std::cout << "      Rollbereich ließ sich nicht rollen" << std::endl;
    return;
  }
  const std::string code = sprache::aktuelle_sprache();
  // The numbers are fractions of the full height to be moved above the top edge. Tk stops at the
  // end of the content, so 1.0 shows the bottom.
  for (const auto& [stelle, name] : {std::pair{"0.42", "mitte"}, std::pair{"1.0", "unten"}}) {
    rufen({leinwand, "yview", "moveto", stelle});
    rufen({"update"});
    foto_ablegen("videzar-ansicht_" + code + "-" + name + ".png");
  }
  // Back to the top, so that the next photo of the view starts there.
  rufen({leinwand, "yview", "moveto", 0});
}

// Switches the language of the running view and checks that it was rebuilt: new texts, the same
// number of switches and the values of the configuration. It leaves English active for the rest of
// its scenario.
void Selbsttest::umschalten_en() {
  std::cout << "      vorher: " << text(ansicht_.kopf->titel_label()) << " / "
            << text(ansicht_.regler_links->text_label()) << std::endl;
  sprache::sprache_setzen("en");
  rufen({"update"});
  // Lets queued work run before the checks look at the view, otherwise they could meet the widgets
  // of the old language.
  tk::abarbeiten();
  rufen({"wm", "title", ".", t("videzar.ansicht.pruef_fenstertitel")});
  // Reads the English text straight from the catalogue, whatever language is active, so the
  // expectation does not depend on the switch being tested.
  const auto englisch = [](const char* k) { return sprache::texte(k)["en"]; };
  p_.pruefe(ansicht_.gebaut_in_ == "en", "Ansicht wurde in der neuen Sprache neu gebaut");
  p_.pruefe(text(ansicht_.kopf->beischrift_label()) == englisch("videzar.ansicht.beischrift"),
            "Ansichtstitel-Beischrift ist englisch");
  p_.pruefe(text(ansicht_.karte_vorschau->titel_label()) == englisch("videzar.ansicht.karte_vorschau") &&
                text(ansicht_.karte_lage->titel_label()) == englisch("videzar.ansicht.karte_lage") &&
                text(ansicht_.karte_anzeige->titel_label()) == englisch("videzar.ansicht.karte_anzeige") &&
                text(ansicht_.karte_verhalten->titel_label()) == englisch("videzar.ansicht.karte_verhalten"),
            "Kartenüberschriften sind englisch");
  p_.pruefe(ansicht_.anzeige_zeilen.size() == 8, "acht Anzeigeschalter auch nach dem Neuaufbau");
  p_.pruefe(static_cast<int>(ansicht_.regler_deckkraft->wert()) == app_.config.lesen(sk::VIDEZAR_DECKKRAFT),
            "Werte blieben erhalten (Deckkraft)");
  // The expected text is formatted under the new language too, so a field still showing a decimal
  // comma fails.
  p_.pruefe(ansicht_.regler_links->feldtext() == at::zahl(app_.config.lesen(sk::VIDEZAR_LINKS_PROZENT), 1),
            "Zahlenfeld schaltet auf englische Zahlen um", ansicht_.regler_links->feldtext());
  const std::string gezeigt_takt = ansicht_.zeile_takt->variable();
  // A configured rate outside the named steps has no entry in the table; the second half accepts
  // its custom label in the new language.
  p_.pruefe(ansicht_.takt_labels_.contains(gezeigt_takt) ||
                gezeigt_takt == takt_beschriftung(app_.config.lesen(sk::VIDEZAR_TAKTRATE_S)),
            "Taktrate-Tabelle kennt die neuen Beschriftungen",
            gezeigt_takt);
  std::cout << "      nachher: " << text(ansicht_.kopf->titel_label()) << " / "
            << text(ansicht_.regler_links->text_label()) << std::endl;
  // The recorded calls are not cleared between steps, so this covers the whole run up to here.
  p_.pruefe(nur_meldungen_und_anmeldungen(), "Sprachwechsel befiehlt der Videzar-Steuerung nichts");
}

// An own build whose items the item list no longer holds (an item list replaced since it
// was saved), made active as the builds view makes a build active.
void Selbsttest::build_luecke_setzen() {
  // The two names under core stand for items the list does not contain, while items and flex stay
  // empty, so the build has nothing else that could be found.
  const Json build{{"name", "Verschwundene Gegenstaende"}, {"items", Json::array()},
                   {"core", {"selbstpruefung-weg-a", "selbstpruefung-weg-b"}}, {"flex", Json::array()}};
  luecke_slug_ = json_io::feldtext(eigene_builds::anlegen(build), "slug");
  // Makes the build active in the configuration of the run; the view is left to notice it by
  // itself, and the next step waits for that.
  app_.config.aktives_build_setzen(luecke_slug_);
}

// The hint the view owes the check's own build: none of its two items is in the list.
std::string Selbsttest::luecke_erwartet() {
  // Name and items have to agree with build_luecke_setzen. If they drift apart, the condition of
  // the checking step, which compares against this text, is not met.
  return view_builds::itemluecke_text(
      scoring::Itemluecke{"Verschwundene Gegenstaende", 2, {"selbstpruefung-weg-a", "selbstpruefung-weg-b"}});
}

void Selbsttest::build_luecke_pruefen() {
  rufen({"update"});
  const std::string hinweis = text(ansicht_.build_hinweis->text_label());
  const bool ueber = tk::rufen_als<int>({"winfo", "y", ansicht_.build_hinweis->pfad()}) <
                     tk::rufen_als<int>({"winfo", "y", ansicht_.karte_vorschau->pfad()});
  // The text shown is handed along, so a failure tells which hint was there instead. The photo
  // that follows is an extra whose success is not checked.
  p_.pruefe(ueber && hinweis == luecke_erwartet(), LUECKE_PRUEFUNG, hinweis);
  (void)lauf_.foto("videzar_build_luecke.png");
}

void Selbsttest::build_luecke_aufheben() {
  // The build is deselected before it is deleted, so the configuration at no time names one that
  // is gone.
  app_.config.aktives_build_setzen(std::nullopt);
  if (!luecke_slug_.empty()) eigene_builds::loeschen(luecke_slug_);
}

void Selbsttest::build_luecke_fort() {
  p_.pruefe(!gezeigt(ansicht_.build_hinweis->pfad()), "zurück auf Automatik verschwindet der Hinweis zum Build");
}

void Selbsttest::zurueck_de() {
  sprache::sprache_setzen("de");
  rufen({"update"});
  tk::abarbeiten();
  rufen({"wm", "title", ".", t("videzar.ansicht.pruef_fenstertitel")});
  // Asks for both the noted build language and a visible text, since the note alone would not show
  // that the widgets changed.
  p_.pruefe(ansicht_.gebaut_in_ == "de" &&
                text(ansicht_.kopf->beischrift_label()) == sprache::texte("videzar.ansicht.beischrift")["de"],
            "Rückweg auf Deutsch geht auch");
}

}  // namespace

std::pair<bool, std::string> sprachrueckruf_abgemeldet(Ansicht& ansicht) {
  // A listener still registered would rebuild the view in English; back to German
  // only after looking, or a rebuild there would hide it.
  const std::string gebaut = ansicht.gebaut_in_;
  sprache::sprache_setzen("en");
  tk::abarbeiten();
  const std::string nach_wechsel = ansicht.gebaut_in_;
  sprache::sprache_setzen("de");
  tk::abarbeiten();
  // Staying the same proves something only if the view was built in German: one already in English
  // would not change on the switch, registered or not. The second value shows the course, for
  // example "de -> de".
  return {nach_wechsel == gebaut && gebaut == "de", gebaut + " -> " + nach_wechsel};
}

namespace {

// Ends the view in a fixed order: deactivate it, test its timers and its language listener, write
// the settings, then destroy the main window. The listener test needs a view built in German,
// which is why zurueck_de runs before this step.
void Selbsttest::schluss() {
  ansicht_.deaktivieren();
  p_.pruefe(!ansicht_.tick_job_ && !ansicht_.zieh_job_, "deaktivieren() löst alle Zeitgeber");
  const auto [abgemeldet, verlauf] = sprachrueckruf_abgemeldet(ansicht_);
  p_.pruefe(abgemeldet, "Sprachrückruf ist abgemeldet", verlauf);
  // The settings the run changed last (back to automatic) are written now and their
  // pending write's thread ended: the threads left are the view's.
  (void)app_.config.speichern();
  app_.config.faden_beenden();
  std::cout << "  Lebende Fäden:";
  // Lists the remaining threads for information without a check; selbsttest() waits for them after
  // the window is gone.
  for (const auto& name : faeden::lebende())
    if (name.starts_with("quarn-")) std::cout << " " << name;
  std::cout << std::endl;
  (void)tk::versuchen({"destroy", "."});
}

// Builds the whole run as data. The order matters: German comes first, the English scenario starts
// with the switch, and the last one returns to German before it closes the view.
std::vector<fensterlauf::Szenario> Selbsttest::szenarien() {
  using S = fensterlauf::Schritt;
  // Wraps a method as a step. bereit is the condition the step waits for and worauf says in words
  // what that is; left out, the step has no condition.
  const auto schritt = [this](const char* name, void (Selbsttest::*fn)(), std::function<bool()> bereit = {},
                              std::string worauf = {}) {
    return S{name, [this, fn] { (this->*fn)(); }, std::move(bereit), std::move(worauf)};
  };
  const std::string messung_fertig = "die Messung ist fertig und ihr Satz angekommen";
  // The photos show the record of the measuring pass: they wait for the pass to end.
  const auto gemessen = [this] {
    // A limit of 0 ms asks without blocking, so the window keeps working while the pass runs. The
    // second half is needed because the pass and the arrival of its record in the view are
    // separate events.
    return app_.videzar_steuerung->abwarten(std::chrono::milliseconds(0)) && ansicht_.letzte_.has_value();
  };
  return {
      {"Deutsch",
       {schritt("messung", &Selbsttest::messung), schritt("pruefungen", &Selbsttest::pruefungen),
        schritt("helfer_beidsprachig", &Selbsttest::helfer_beidsprachig), schritt("datenluecke", &Selbsttest::datenluecke),
        schritt("katalog", &Selbsttest::katalog), schritt("zustandsproben", &Selbsttest::zustandsproben),
        schritt("masse", &Selbsttest::masse), schritt("platz", &Selbsttest::platz),
        schritt("kein_fremder_text", &Selbsttest::kein_fremder_text), schritt("foto", &Selbsttest::foto, gemessen, messung_fertig),
        schritt("foto_rest", &Selbsttest::foto_rest)}},
      {"Englisch",
       {schritt("umschalten_en", &Selbsttest::umschalten_en), schritt("nachmessen", &Selbsttest::messung),
        schritt("platz", &Selbsttest::platz), schritt("kein_fremder_text", &Selbsttest::kein_fremder_text),
        schritt("foto", &Selbsttest::foto, gemessen, messung_fertig), schritt("foto_rest", &Selbsttest::foto_rest)}},
      {"Aktives Build ohne Gegenstaende",
       {// From a settled view: the hint of the user's own active build, if it has one, is on
        // screen before the check sets its own.
        schritt("build_luecke_setzen", &Selbsttest::build_luecke_setzen, [this] { return ansicht_.bereit(); },
                "die Ansicht hat das aktive Build des Nutzers geprueft"),
        schritt("build_luecke_pruefen", &Selbsttest::build_luecke_pruefen,
                // The user's own active build may show a hint of its own until the view has
                // checked the build set here.
                [this] {
                  // Being visible is not enough, as a hint about another build could still be
                  // there; the text has to be the expected one.
                  return gezeigt(ansicht_.build_hinweis->pfad()) &&
                         text(ansicht_.build_hinweis->text_label()) == luecke_erwartet();
                },
                "der Hinweis zum Build der Pruefung steht"),
        S{.name = "build_luecke_aufheben", .tun = [this] { build_luecke_aufheben(); }, .immer = true},
        schritt("build_luecke_fort", &Selbsttest::build_luecke_fort,
                [this] { return !gezeigt(ansicht_.build_hinweis->pfad()) && ansicht_.bereit(); },
                "der Hinweis zum aktiven Build ist fort")},
       // Without a readable item list there is nothing to find missing: the check that
       // needs it is skipped with the list's cause, named once.
       [this]() -> std::optional<std::string> {
         const auto ursache = itemliste::ursache();
         if (!ursache) return std::nullopt;
         p_.ueberspringe(LUECKE_PRUEFUNG, *ursache, itemliste::LESBAR);
         return ursache->kurz;
       }},
      {"Zurueck und Schluss",
       {schritt("zurueck_de", &Selbsttest::zurueck_de), schritt("schluss", &Selbsttest::schluss)}},
  };
}

// Prints the settings the run starts from, shows and activates the view, hands over the scenarios
// and stays in the event loop until that ends. The result is 0 without failed checks and 1
// otherwise.
int Selbsttest::laufen() {
  auto& k = app_.config;
  std::cout << sk::VIDEZAR_AKTIV.pfad << "=" << Json(k.lesen(sk::VIDEZAR_AKTIV)).dump() << "  "
            << sk::VIDEZAR_DECKKRAFT.pfad << "=" << k.lesen(sk::VIDEZAR_DECKKRAFT) << "  " << sk::VIDEZAR_TAKTRATE_S.pfad
            << "=" << Json(k.lesen(sk::VIDEZAR_TAKTRATE_S)).dump() << "\nSprache aktiv=" << sprache::aktuelle_sprache() << "  Vorgabe=" << sprache::VORGABE << std::endl;
  const int rand = at::abstand("fensterrand");
  rufen({"pack", ansicht_.rahmen(), "-fill", "both", "-expand", 1, "-padx", rand, "-pady", rand});
  ansicht_.aktivieren();
  lauf_.starten(szenarien());
  tk::hauptschleife();
  return p_.fehlgeschlagen() == 0 ? 0 : 1;
}

}  // namespace

// Prepares the surroundings, runs the check and takes everything down in the order the parts
// depend on each other: threads, then view and substitutes, then Tk. The return value comes from
// the check protocol, not from laufen().
int selbsttest() {
  pruefrahmen::Pruefung p(pruefrahmen::VIDEZAR_ANSICHT);
  std::cout << "Selbstprüfung der Ansicht „Videzar“" << std::endl;
  // The steps switch the overlay and change settings: on a copy, never the user's files.
  fensterlauf::Fensterlauf fenster_lauf(p, "view_videzar");
  // Returns before Tk is started and before PruefApp exists, so without the copied data none of
  // the steps runs.
  if (!fenster_lauf.abgeschirmt()) return p.abschluss();
  std::cout << "Datenordner: " << fenster_lauf.echte_daten().string() << "\n"
            << "Bilder: " << fenster_lauf.fotoordner().string() << std::endl;
  if (auto r = tk::starten(); !r) {
    // A machine without a display makes the run skipped, not failed.
    p.ueberspringe("Fensterlauf", "kein Bildschirm (" + r.error() + ")");
    return p.abschluss();
  }
  at::thema_setzen();
  at::fenster_einrichten(".");
  rufen({"wm", "title", ".", t("videzar.ansicht.pruef_fenstertitel")});
  rufen({"wm", "geometry", ".",
         fmt::format("{}x{}+120+60", at::mass("fenster_breite"), at::mass("fenster_hoehe"))});
  {
    // Lives in a block of its own so that the view is destroyed while Tk is still running;
    // tk::beenden() comes after it.
    auto lauf = std::make_unique<Selbsttest>(p, fenster_lauf);
    (void)lauf->laufen();
    // The probe and measuring threads read the substitutes: they end before those go.
    if (!lauf->faeden_abwarten()) {
      p.pruefe(false, "Fäden enden rechtzeitig");
      // Leaves without running destructors, because a thread that is still working would otherwise
      // lose the objects it reads.
      std::_Exit(p.abschluss());
    }
  }
  tk::beenden();
  const int code = p.abschluss();
  if (faeden::lebt("quarn-")) {
    // _Exit does not write out buffered output, so this is done first. Leaving this way skips the
    // destruction of global objects that a remaining thread may still use.
    std::cout << std::flush;
    std::_Exit(code);
  }
  return code;
}

}  // namespace qv::view_videzar
