/*
 * Builds the settings view's Tk parts: a row with a copyable value, a row with an action button, a
 * wrapping paragraph and a confirmation card. The rows and the card keep their widgets and flags
 * in a shared Zustand, which is also handed to tk::am_widget_halten with their outermost widget;
 * event handlers hold weak pointers to it and do nothing once it is gone. Widths come from outside
 * through breite_setzen and umbrechen, and the value row then works out the room left beside its
 * label and buttons. Tone names are turned into colours by one table. The card borrows the
 * window's Escape key and must give it back when it closes.
 */
#include "views/videzar_settings/einstellungen_zeilen.hpp"

#include <algorithm>
#include <cstdlib>

#include "foundation/sprache.hpp"
#include "views/videzar_settings/einstellungen_helfer.hpp"

namespace qv::view_einstellungen {

using app_theme::farbe;
using app_theme::schrift;
using sprache::t;
using tk::rufen;

namespace {

// A classic Tk frame does not take over its parent's background, so the rows ask for it and pass
// it on to their inner frames.
std::string grund_von(const std::string& widget) { return rufen({widget, "cget", "-background"}); }

std::string rahmen(const std::string& eltern, const std::string& grund) {
  const std::string p = app_theme::neuer_pfad(eltern);
  rufen({"frame", p, "-background", grund, "-borderwidth", 0, "-highlightthickness", 0});
  return p;
}

// The tones of the two rows: the value row's value colour and the action row's
// explanation colour; any other tone counts as normal.
struct Ton {
  std::string_view name, wert, melden;
};
// "normal" has to stay first, since ton_von returns the first entry for an unknown name. The two
// colours can differ: "info" leaves a value in "tinte" but sets a report in "kerze".
constexpr Ton TOENE[] = {{"normal", "tinte", "tinte_matt"}, {"matt", "tinte_matt", "tinte_matt"},
                         {"info", "tinte", "kerze"},        {"gut", "sieg", "sieg"},
                         {"warn", "situativ", "situativ"},  {"fehler", "niederlage", "niederlage"}};

const Ton& ton_von(const std::string& name) {
  for (const auto& t : TOENE)
    if (t.name == name) return t;
  return TOENE[0];
}

}  // namespace

std::string wertfarbe(const std::string& ton) { return farbe(ton_von(ton).wert); }
std::string meldefarbe(const std::string& ton) { return farbe(ton_von(ton).melden); }

// ------------------------------------------------------------------ value row

struct Wertzeile::Zustand {
  std::string zeile, beschriftung, mitte, wert, zusatz, leiste;
  // The whole value, as it goes to the clipboard; the label may show a shortened form of it.
  std::string voll;
  // Pixels the value and its note may fill; the starting figure holds until a width is set.
  int frei = 360;
  int gesamt = 0;  // the width the row was last given; 0 before the first
  bool istpfad = false, kopierbar = true;
  Melden melden;
  // The colour at rest, which the label returns to when the pointer leaves it.
  std::string tonfarbe;
  std::vector<std::string> knoepfe;

  void zeichnen() {
    std::string zeigen = voll;
    if (istpfad && !voll.empty()) {
      int n = 0;
      // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx): "Größe" has
      // 7 bytes but gives n = 5.
      for (std::size_t i = 0; i < voll.size(); ++i)
        if ((static_cast<unsigned char>(voll[i]) & 0xC0) != 0x80) ++n;
      // Tries ever shorter forms, two characters less each time, until one fits the measured room.
      // With 20 characters it tries 20, 18 and 16; if none fits, the last one stays although it is
      // too wide. A path of 14 characters or fewer is shown whole without measuring.
      while (n > 14) {
        zeigen = pfad_kurz(voll, n);
        try {
          if (tk::rufen_als<int>({"font", "measure", schrift("text").name, zeigen}) <= frei) break;
        } catch (const std::exception&) {
          // If measuring fails, the form at hand is shown; the row must not fail over its font.
          break;
        }
        n -= 2;
      }
    }
    // A path is shortened in its middle; any other value (an update's report) wraps
    // in its room instead of losing its last words at the edge.
    if (!istpfad) rufen({wert, "configure", "-wraplength", frei, "-justify", "left"});
    rufen({wert, "configure", "-text", zeigen});
  }

  // The value column's room: the row less the label column and the button bar with
  // their spaces.
  int frei_bei(int breite) const {
    // The requested width is asked for only when there are buttons, because an emptied bar still
    // reports its last size.
    const int knopfbreite = knoepfe.empty() ? 0 : tk::rufen_als<int>({"winfo", "reqwidth", leiste});
    // The two 20s are the side spaces of the label (8 + 12) and of the bar (12 + 8). A row of 800
    // with a bar of 200 leaves 560 less BESCHRIFTUNG_BREITE, and never under 160.
    return std::max(160, breite - BESCHRIFTUNG_BREITE - 20 - knopfbreite - 20);
  }

  // The note wraps at the same width as the value, so both change together; a path is also
  // shortened anew.
  void frei_setzen(int neu) {
    frei = neu;
    rufen({zusatz, "configure", "-wraplength", frei});
    zeichnen();
  }
};

Wertzeile::Wertzeile(const std::string& eltern, const std::string& beschriftung, const std::string& wert,
                     const std::string& zusatz, Knoepfe knoepfe, bool kopierbar, bool pfad, Melden melden)
    : z_(std::make_shared<Zustand>()) {
  auto& z = *z_;
  const std::string grund = grund_von(eltern);
  z.zeile = rahmen(eltern, grund);
  z.istpfad = pfad;
  z.kopierbar = kopierbar;
  z.melden = std::move(melden);
  z.tonfarbe = farbe("tinte");
  z.voll = wert;
  rufen({"grid", "columnconfigure", z.zeile, 0, "-minsize", BESCHRIFTUNG_BREITE + 20});
  rufen({"grid", "columnconfigure", z.zeile, 1, "-weight", 1});
  z.beschriftung = app_theme::beschriftung(z.zeile, beschriftung, "text", "tinte_matt");
  rufen({"grid", z.beschriftung, "-row", 0, "-column", 0, "-sticky", "nw", "-padx", tk::Wort::liste({8, 12}),
         "-pady", tk::Wort::liste({6, 0})});
  z.mitte = rahmen(z.zeile, grund);
  rufen({"grid", z.mitte, "-row", 0, "-column", 1, "-sticky", "new"});
  // Starts empty: zeichnen fills it at the end of the constructor, once the path flag, the full
  // value and the labels it uses are all set.
  z.wert = app_theme::beschriftung(z.mitte, "", "text", "tinte");
  rufen({"pack", z.wert, "-side", "top", "-anchor", "w", "-fill", "x", "-pady", tk::Wort::liste({6, 0})});
  z.zusatz = app_theme::beschriftung(z.mitte, zusatz, "erklaertext", "tinte_matt", {"-wraplength", z.frei});
  rufen({"pack", z.zusatz, "-side", "top", "-anchor", "w", "-fill", "x", "-pady", tk::Wort::liste({0, 6})});
  z.leiste = rahmen(z.zeile, grund);
  rufen({"grid", z.leiste, "-row", 0, "-column", 2, "-sticky", "ne", "-padx", tk::Wort::liste({12, 8}), "-pady",
         tk::Wort::liste({2, 0})});
  tk::am_widget_halten(z.zeile, z_);
  // Other buttons leave the value another room (the bar learns their size a moment
  // after they came): a text beside them wraps in it instead of running under them.
  tk::widget_binden(z.leiste, "<Configure>", [schwach = std::weak_ptr<Zustand>(z_)] {
    const auto s = schwach.lock();
    // Before the first breite_setzen there is no row width to reckon with. The comparison in the
    // next step spares a redraw when the room has not changed.
    if (!s || s->gesamt <= 0) return;
    if (const int frei = s->frei_bei(s->gesamt); frei != s->frei) s->frei_setzen(frei);
  });
  if (kopierbar) {
    std::weak_ptr<Zustand> schwach = z_;
    rufen({z.wert, "configure", "-cursor", "hand2"});
    tk::widget_binden(z.wert, "<Enter>", [schwach] {
      if (auto s = schwach.lock()) rufen({s->wert, "configure", "-foreground", farbe("kerze")});
    });
    // The colour is read when the pointer leaves, so a tone set by setzen during the hover is the
    // one that remains.
    tk::widget_binden(z.wert, "<Leave>", [schwach] {
      if (auto s = schwach.lock()) rufen({s->wert, "configure", "-foreground", s->tonfarbe});
    });
    tk::widget_binden(z.wert, "<Button-1>", [schwach] {
      if (auto s = schwach.lock()) Wertzeile::kopieren_von(*s);
    });
  }
  z.zeichnen();
  // Comes last because the buttons are packed into the bar made above.
  knoepfe_setzen(std::move(knoepfe));
}

const std::string& Wertzeile::pfad() const { return z_->zeile; }
const std::string& Wertzeile::wert_label() const { return z_->wert; }
const std::string& Wertzeile::zusatz_label() const { return z_->zusatz; }
const std::string& Wertzeile::voll() const { return z_->voll; }
// The text as drawn, which for a path may be the shortened form; voll() gives the whole one.
std::string Wertzeile::wert_text() const { return rufen({z_->wert, "cget", "-text"}); }
std::string Wertzeile::zusatz_text() const { return rufen({z_->zusatz, "cget", "-text"}); }
std::vector<std::string> Wertzeile::knopfpfade() const { return z_->knoepfe; }

// The total is stored even if the change is too small to act on, since the bar's handler reckons
// with it later. A shift under 12 pixels is skipped to save redraws: from 360, a new room of 370
// changes nothing and 372 does.
void Wertzeile::breite_setzen(int gesamt) {
  auto& z = *z_;
  z.gesamt = gesamt;
  const int frei = z.frei_bei(gesamt);
  if (std::abs(frei - z.frei) < 12) return;
  z.frei_setzen(frei);
}

// An argument without a value leaves its part alone. If both voll and wert are given, voll wins
// and wert is ignored. voll goes through zeichnen and is fitted to the room, while wert is written
// to the label as it is, even in a path row.
void Wertzeile::setzen(std::optional<std::string> wert, std::optional<std::string> zusatz,
                       std::optional<std::string> ton, std::optional<std::string> voll) {
  auto& z = *z_;
  if (voll) {
    z.voll = *voll;
    z.zeichnen();
  } else if (wert) {
    z.voll = *wert;
    rufen({z.wert, "configure", "-text", *wert});
  }
  if (zusatz) rufen({z.zusatz, "configure", "-text", *zusatz});
  if (ton) {
    z.tonfarbe = wertfarbe(*ton);
    rufen({z.wert, "configure", "-foreground", z.tonfarbe});
  }
}

void Wertzeile::knoepfe_setzen(Knoepfe knoepfe) {
  auto& z = *z_;
  // A button that is already gone must not stop the exchange, so a failed destroy is ignored.
  for (const auto& k : z.knoepfe) (void)tk::versuchen({"destroy", k});
  z.knoepfe.clear();
  for (auto& [text, befehl] : knoepfe) {
    app_theme::Zweitknopf k(z.leiste, text, std::move(befehl), true);
    // The list still lacks the new button here, so the first one gets no gap and later ones get 8
    // pixels on their left.
    rufen({"pack", k.pfad(), "-side", "left", "-padx", tk::Wort::liste({z.knoepfe.empty() ? 0 : 8, 0})});
    z.knoepfe.push_back(k.pfad());
  }
  // An emptied bar keeps its last size and tells nothing: the value has the room at once.
  if (z.knoepfe.empty() && z.gesamt > 0) z.frei_setzen(z.frei_bei(z.gesamt));
}

void Wertzeile::kopieren() { kopieren_von(*z_); }

// Takes the state instead of the row, so that the click handler can call it with what its weak
// pointer yields. The success message comes only after both clipboard steps worked; a failure ends
// quietly.
void Wertzeile::kopieren_von(Zustand& z) {
  if (!z.kopierbar || z.voll.empty()) return;
  if (!tk::versuchen({"clipboard", "clear", "-displayof", z.wert})) return;
  // The "--" ends the options, so a value that begins with a minus sign is still taken as text.
  if (!tk::versuchen({"clipboard", "append", "-displayof", z.wert, "--", z.voll})) return;
  if (z.melden) z.melden(t("einstellungen.zwischenablage"), "gut");
}

// ----------------------------------------------------------------- action row

struct Aktionszeile::Zustand {
  std::string zeile, titel, erklaerung;
  std::unique_ptr<app_theme::Knopf> knopf;
  // The button's text from the constructor, which sperren puts back when it unlocks without a new
  // one.
  std::string erster_text;
  bool haupt = false;
};

Aktionszeile::Aktionszeile(const std::string& eltern, const std::string& titel, const std::string& erklaerung,
                           const std::string& knopf, std::function<void()> befehl, bool haupt)
    : z_(std::make_shared<Zustand>()) {
  auto& z = *z_;
  const std::string grund = grund_von(eltern);
  z.zeile = rahmen(eltern, grund);
  z.haupt = haupt;
  z.erster_text = knopf;
  rufen({"grid", "columnconfigure", z.zeile, 0, "-weight", 1});
  const std::string links = rahmen(z.zeile, grund);
  rufen({"grid", links, "-row", 0, "-column", 0, "-sticky", "new", "-padx", tk::Wort::liste({8, 0})});
  z.titel = app_theme::beschriftung(links, titel, "text", "tinte_zweit");
  rufen({"pack", z.titel, "-side", "top", "-anchor", "w", "-pady", tk::Wort::liste({6, 0})});
  z.erklaerung = app_theme::beschriftung(links, erklaerung, "erklaertext", "tinte_matt");
  // The explanation wraps within the left frame, which takes the spare width of the row; there is
  // no width setter here as in the value row.
  app_theme::umbrechen_in(z.erklaerung, links);
  rufen({"pack", z.erklaerung, "-side", "top", "-anchor", "w", "-pady", tk::Wort::liste({0, 6})});
  if (haupt)
    z.knopf = std::make_unique<app_theme::Hauptknopf>(z.zeile, knopf, std::move(befehl), true);
  else
    z.knopf = std::make_unique<app_theme::Zweitknopf>(z.zeile, knopf, std::move(befehl), true);
  rufen({"grid", z.knopf->pfad(), "-row", 0, "-column", 1, "-sticky", "ne", "-padx", tk::Wort::liste({12, 8}),
         "-pady", tk::Wort::liste({4, 0})});
  tk::am_widget_halten(z.zeile, z_);
}

const std::string& Aktionszeile::pfad() const { return z_->zeile; }
app_theme::Knopf& Aktionszeile::knopf() { return *z_->knopf; }
std::string Aktionszeile::erklaerung_text() const { return rufen({z_->erklaerung, "cget", "-text"}); }
std::string Aktionszeile::erklaerung_farbe() const { return rufen({z_->erklaerung, "cget", "-foreground"}); }

// Overwrites the explanation in place. The first text is not kept, so a report stands until the
// next call.
void Aktionszeile::melden(const std::string& text, const std::string& ton) {
  rufen({z_->erklaerung, "configure", "-text", text, "-foreground", meldefarbe(ton)});
}

void Aktionszeile::sperren(bool gesperrt, std::optional<std::string> text) {
  auto& z = *z_;
  // Unlocking without a text restores the first one, so a busy label does not stick. Locking
  // without a text passes none on to the button.
  if (!gesperrt && !text) text = z.erster_text;
  z.knopf->sperren(gesperrt, text);
}

// ------------------------------------------------------------------ paragraph

Fliesstext::Fliesstext(const std::string& eltern, const std::string& text, const std::string& rolle,
                       const std::string& farbe_name, int breite)
    : pfad_(std::make_shared<std::string>()), breite_(std::make_shared<int>(breite)) {
  *pfad_ = app_theme::beschriftung(eltern, text, rolle, farbe_name, {"-wraplength", breite});
}

// Keeps the paragraph at 220 pixels or more and ignores shifts under 16: asked for 100 it takes
// 220, and from 500 it stays at 510 but follows to 516.
void Fliesstext::umbrechen(int breite) {
  const int b = std::max(220, breite);
  if (std::abs(b - *breite_) < 16) return;
  *breite_ = b;
  rufen({*pfad_, "configure", "-wraplength", b});
}

void Fliesstext::setzen(const std::string& text) { rufen({*pfad_, "configure", "-text", text}); }

// ------------------------------------------------------------ confirmation card

struct Rueckfrage::Zustand {
  // escape_vorher is the script bound to the window's Escape before the card came; it is what
  // closing writes back.
  std::string flaeche, oben, escape_vorher;
  std::unique_ptr<app_theme::Knopf> ja, nein;
  std::function<void(bool)> befehl;
  // The Tk command that the Escape binding calls by name. It lives in the state, so the binding
  // has to be put back before the state ends.
  std::unique_ptr<tk::Befehl> escape;
  // Lets a card be answered once: the first answer clears it and later ones return early.
  bool offen = true;

  ~Zustand() {
    // The view went away under an open card: the window's Escape is its own again.
    if (offen && tk::aktiv()) (void)tk::versuchen({"bind", oben, "<Escape>", escape_vorher});
  }
  // Closes without answering; the callers run befehl afterwards. The flag falls first, so a second
  // call during the teardown does nothing. Destroying the surface can release the widget's share
  // of the state, so a caller needs a shared pointer of its own across this call.
  void schliessen() {
    if (!offen) return;
    offen = false;
    (void)tk::versuchen({"bind", oben, "<Escape>", escape_vorher});
    (void)tk::versuchen({"destroy", flaeche});
  }
};

Rueckfrage::Rueckfrage(const std::string& eltern, const std::string& titel, const std::string& text,
                       std::optional<std::string> ja, std::optional<std::string> nein,
                       std::function<void(bool)> befehl)
    : z_(std::make_shared<Zustand>()) {
  auto& z = *z_;
  z.befehl = std::move(befehl);
  z.flaeche = app_theme::neuer_pfad(eltern);
  rufen({"frame", z.flaeche, "-class", "Rueckfrage", "-background", farbe("holz_tief"), "-borderwidth", 0,
         "-highlightthickness", 0});
  // Covers the whole parent, and the raise puts it above the widgets already there, so they cannot
  // be clicked while the question is open.
  rufen({"place", z.flaeche, "-x", 0, "-y", 0, "-relwidth", 1, "-relheight", 1});
  rufen({"raise", z.flaeche});
  app_theme::Karte karte(z.flaeche, titel);
  // The card's centre sits a little above the middle: 252 pixels down in a parent 600 high.
  rufen({"place", karte.pfad(), "-relx", 0.5, "-rely", 0.42, "-anchor", "center"});
  const int breite = app_theme::mass("rueckblick_breite") - 2 * app_theme::abstand("karte_innen") - 8;
  Fliesstext absatz(karte.inhalt(), text, "text", "tinte_zweit", breite);
  rufen({"pack", absatz.pfad(), "-side", "top", "-anchor", "w", "-fill", "x"});
  const std::string reihe = rahmen(karte.inhalt(), grund_von(karte.inhalt()));
  rufen({"pack", reihe, "-side", "top", "-fill", "x", "-pady", tk::Wort::liste({20, 0})});
  // The state owns the buttons and the Escape command. If their callbacks held it strongly, it
  // would keep itself alive, so they hold it weakly.
  std::weak_ptr<Zustand> schwach = z_;
  const auto antwort = [schwach](bool wert) {
    return [schwach, wert] {
      auto s = schwach.lock();
      if (!s || !s->offen) return;
      // The local pointer s keeps the state alive while the widgets go. The card is closed before
      // befehl runs, so the answer may rebuild the view or open another card.
      s->schliessen();
      if (s->befehl) s->befehl(wert);
    };
  };
  z.nein = std::make_unique<app_theme::Zweitknopf>(reihe, nein ? *nein : t("einstellungen.abbrechen"), antwort(false));
  // Packed first from the right, cancel takes the outer edge and the confirm button lands to its
  // left.
  rufen({"pack", z.nein->pfad(), "-side", "right"});
  z.ja = std::make_unique<app_theme::Hauptknopf>(reihe, ja ? *ja : t("einstellungen.ja"), antwort(true));
  rufen({"pack", z.ja->pfad(), "-side", "right", "-padx", tk::Wort::liste({0, 8})});
  // No key confirms: the confirm button is never in the keyboard's reach, only the pointer's.
  rufen({z.ja->pfad(), "configure", "-takefocus", 0});
  // Escape cancels wherever the focus is in the window; the window's own
  // Escape binding stays and comes back unchanged when the card closes.
  z.oben = rufen({"winfo", "toplevel", eltern});
  // The old script must be read before the card adds its own, or closing would restore the card's
  // command as well.
  z.escape_vorher = rufen({"bind", z.oben, "<Escape>"});
  z.escape = std::make_unique<tk::Befehl>(antwort(false));
  // The leading plus appends to the binding, so the window's own Escape script still runs
  // alongside the cancel.
  rufen({"bind", z.oben, "<Escape>", "+" + z.escape->name()});
  tk::am_widget_halten(z.flaeche, z_);
  (void)tk::versuchen({"focus", z.nein->pfad()});
}

const std::string& Rueckfrage::pfad() const { return z_->flaeche; }
// The flag alone is not enough: the surface can vanish with its parent without schliessen being
// called. A failed query counts as not open.
bool Rueckfrage::offen() const { return z_->offen && tk::versuchen({"winfo", "exists", z_->flaeche}).value_or("0") == "1"; }
const app_theme::Knopf& Rueckfrage::ja_knopf() const { return *z_->ja; }
const app_theme::Knopf& Rueckfrage::nein_knopf() const { return *z_->nein; }

// Cancels from code as the button would. The copy of z_ keeps the state alive even if befehl
// destroys this object, and a card already answered is left alone.
void Rueckfrage::abbrechen() {
  auto s = z_;
  if (!s->offen) return;
  s->schliessen();
  if (s->befehl) s->befehl(false);
}

// Confirms from code with the same order as abbrechen: close first, then answer, and only once.
void Rueckfrage::bestaetigen() {
  auto s = z_;
  if (!s->offen) return;
  s->schliessen();
  if (s->befehl) s->befehl(true);
}

}  // namespace qv::view_einstellungen
