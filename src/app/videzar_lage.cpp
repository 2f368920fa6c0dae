// Where the overlay sits, whether it lets clicks through, and whether it is shown.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include "app/videzar_steuerung_echt.hpp"
#include "foundation/pywerte.hpp"
#include "platform/fenster.hpp"
#include "platform/klickdurchlass.hpp"

namespace qv::app {
namespace {

namespace sk = app_config::schluessel;

// The pointer lies on the window: only calls to the window system, never to Tk,
// so the poll's thread may ask.
bool zeiger_auf(platform::FensterId fenster) {
  if (fenster == 0) return false;
  const auto zeiger = platform::zeigerposition();
  const auto r = platform::aussen_rechteck(fenster);
  return zeiger && r && zeiger_drin(r->x, r->y, r->breite, r->hoehe, zeiger->first, zeiger->second);
}

}  // namespace

// ---------------------------------------------------------------- pure rules

std::pair<int, int> lage_in_pixel(const Bezug& b, double links, double oben) {
  const double l = std::isfinite(links) ? std::clamp(links, 0.0, 100.0) : 0.0;
  const double o = std::isfinite(oben) ? std::clamp(oben, 0.0, 100.0) : 0.0;
  return {static_cast<int>(b.x + b.breite * l / 100.0), static_cast<int>(b.y + b.hoehe * o / 100.0)};
}

std::optional<Lage> lage_in_prozent(const Bezug& b, int x, int y) {
  if (b.breite <= 0 || b.hoehe <= 0) return std::nullopt;
  return lage_gerundet({(x - b.x) * 100.0 / b.breite, (y - b.y) * 100.0 / b.hoehe});
}

Lage lage_gerundet(const Lage& l) {
  auto prozent = [](double wert) { return pywerte::runden(std::isfinite(wert) ? std::clamp(wert, 0.0, 100.0) : 0.0, 1); };
  return {prozent(l.links), prozent(l.oben)};
}

bool spielfenster_bewegt(const std::optional<capture::GameWindow>& vorher,
                         const std::optional<capture::GameWindow>& jetzt) {
  if (vorher.has_value() != jetzt.has_value()) return true;
  if (!vorher) return false;
  return vorher->left != jetzt->left || vorher->top != jetzt->top || vorher->width != jetzt->width ||
         vorher->height != jetzt->height;
}

bool zeiger_drin(int links, int oben, int breite, int hoehe, int x, int y) {
  return links <= x && x < links + breite && oben <= y && y < oben + hoehe;
}

bool soll_sichtbar(const Sichtlage& s) {
  if (s.entsperrt || s.vorschau) return true;
  if (s.rundenende_verborgen) return false;
  if (s.nur_im_vordergrund) return s.spielfenster_bekannt && s.spiel_vorn;
  return true;
}

// ---------------------------------------------------------------- placement

Bezug Overlaysteuerung::bezugsrechteck() const {
  if (spielfenster_) return {spielfenster_->left, spielfenster_->top, spielfenster_->width, spielfenster_->height};
  return {0, 0, tk::rufen_als<int>({"winfo", "screenwidth", u_.root}),
          tk::rufen_als<int>({"winfo", "screenheight", u_.root})};
}

// The corner the percentages give is the window's anchor: the window stands there,
// or shifted into the game window as far as it must. The stored percentages stay
// what the user chose, whatever size the game window has now.
void Overlaysteuerung::position_setzen(double links, double oben) {
  if (!ist_an()) return;
  try {
    const Bezug bezug = bezugsrechteck();
    const auto ecke = lage_in_pixel(bezug, links, oben);
    videzar_->bereich_setzen(bezug);
    videzar_->move_to(ecke.first, ecke.second);
    platziert_ = Platzierung{bezug, ecke, {links, oben}};
    tk::rufen({"update", "idletasks"});
  } catch (...) {
  }
}

// From the window's anchor, not from where it stands: a window shifted into the
// game reads the percentages it was placed with, and a hidden one the last target
// rather than where it was last shown. Left where it was placed over the same game
// window, it gives back the very percentages: a corner in whole pixels would lose a
// little of them at every pin.
std::optional<Lage> Overlaysteuerung::position_lesen() const {
  if (!ist_an()) return std::nullopt;
  try {
    const Bezug bezug = bezugsrechteck();
    const auto anker = videzar_->anker();
    if (platziert_ && platziert_->anker == anker && platziert_->bezug == bezug)
      return lage_gerundet(platziert_->lage);
    return lage_in_prozent(bezug, anker.first, anker.second);
  } catch (...) {
    return std::nullopt;
  }
}

void Overlaysteuerung::lage_anwenden() {
  if (!ist_an()) return;
  position_setzen(konfig().lesen(sk::VIDEZAR_LINKS_PROZENT), konfig().lesen(sk::VIDEZAR_OBEN_PROZENT));
}

void Overlaysteuerung::lage_folgen() {
  const auto steht = position_lesen();
  if (!steht) return;
  const Lage soll = lage_gerundet({konfig().lesen(sk::VIDEZAR_LINKS_PROZENT), konfig().lesen(sk::VIDEZAR_OBEN_PROZENT)});
  if (soll.links != steht->links || soll.oben != steht->oben) lage_anwenden();
}

// Every step of a title-bar drag: the position is stored once the drag has
// been quiet for a moment, so a drag writes the settings once.
void Overlaysteuerung::lage_gemerkt() {
  nachlaufend(lage_job_, [this] { lage_sichern(); });
}

void Overlaysteuerung::lage_sichern() {
  const auto lage = position_lesen();
  if (!lage) return;
  try {
    konfig().videzar_lage_setzen(lage->links, lage->oben);
  } catch (const std::exception& e) {
    std::cerr << "Videzar-Lage nicht gespeichert: " << e.what() << std::endl;
  }
}

// ---------------------------------------------------------------- position watcher

void Overlaysteuerung::waechter_starten() {
  if (waechter_.laeuft()) return;
  auto uebergeben = uebergabe();
  // The window search runs here because enumerating windows can block on a hung
  // window of another program; on the UI thread that would freeze everything.
  waechter_ = faeden::Faden("quarn-lage", [this, suchen = u_.spiel_suchen, uebergeben](std::stop_token halt) {
    while (!halt.stop_requested()) {
      Spielblick blick;
      try {
        blick = suchen();
      } catch (...) {
        blick = {};
      }
      if (halt.stop_requested()) return;
      uebergeben([this, blick] { waechter_ergebnis(blick); });
      if (!faeden::warten(halt, LAGE_TAKT)) return;
    }
  });
}

void Overlaysteuerung::waechter_stoppen() {
  if (!waechter_.gestartet()) return;
  waechter_.anhalten();
  if (!waechter_.beitreten(WAECHTER_WARTEN)) std::cerr << "quarn-lage endete nicht in 1 s" << std::endl;
  waechter_ = faeden::Faden();
}

void Overlaysteuerung::waechter_ergebnis(const Spielblick& blick) {
  const bool bewegt = spielfenster_bewegt(spielfenster_, blick.fenster);
  spielfenster_ = blick.fenster;
  spiel_aktiv_ = blick.vorn;
  if (bewegt && !entsperrt_->load()) lage_anwenden();
  sichtbarkeit_pruefen();
}

// ---------------------------------------------------------------- click-through and pointer poll

void Overlaysteuerung::klickdurchlass_setzen(std::optional<bool> durchlaessig) {
  if (hwnd_ == 0) return;
  const bool durch = durchlaessig.value_or(konfig().lesen(sk::VIDEZAR_KLICKDURCHLAESSIG) && !entsperrt_->load());
  (void)platform::klickdurchlaessig_setzen(hwnd_, durch);
  // The poll compares the pointer with the mode in force: a pointer resting on
  // the overlay makes it clickable again at the next pass.
  if (anfasser_) anfasser_->drauf = !durch;
}

void Overlaysteuerung::anfasser_starten() {
  anfasser_stoppen();
  if (hwnd_ == 0) return;
  auto lage = std::make_shared<Anfasser>();
  lage->fenster = hwnd_;
  lage->entsperrt = entsperrt_;
  anfasser_ = lage;
  // Acts only when the pointer enters or leaves: a mode set meanwhile by the UI
  // thread stays until then. The whole window is the target, so a click reaches
  // it even while the watcher moves it by a few pixels.
  anfasser_faden_ = faeden::Faden("quarn-anfasser", [lage](std::stop_token halt) {
    do {
      try {
        if (lage->offen && !lage->entsperrt->load()) {
          const bool drauf = zeiger_auf(lage->fenster);
          if (drauf != lage->drauf.load()) {
            lage->drauf = drauf;
            (void)platform::klickdurchlaessig_setzen(lage->fenster, !drauf);
          }
        }
      } catch (...) {
      }
    } while (faeden::warten(halt, ANFASSER_TAKT));
  });
}

void Overlaysteuerung::anfasser_stoppen() {
  if (anfasser_) anfasser_->offen = false;
  anfasser_.reset();
  if (!anfasser_faden_.gestartet()) return;
  anfasser_faden_.anhalten();
  (void)anfasser_faden_.beitreten(ANFASSER_TAKT * 4);
  anfasser_faden_ = faeden::Faden();
}

// ---------------------------------------------------------------- unlocking, preview, round end

bool Overlaysteuerung::entsperren() {
  if (!ist_an()) return false;
  entsperrt_->store(true);
  klickdurchlass_setzen(false);
  sichtbarkeit_pruefen();
  fokus_holen();
  zustand_gewechselt();
  return true;
}

void Overlaysteuerung::fokus_holen() {
  if (!videzar_) return;
  (void)tk::versuchen({"focus", "-force", videzar_->root()});
  // Tk gives no X focus to an override-redirect window, so the keys would still
  // go to the game: the wrapper takes it the X way once Tk has mapped it.
  (void)tk::versuchen({"update", "idletasks"});
  if (hwnd_ == 0 || platform::hat_eingabefokus(hwnd_)) return;
  fokus_vorher_ = platform::vordergrund_fenster();
  (void)platform::eingabefokus_geben(hwnd_);
}

std::optional<Lage> Overlaysteuerung::festnageln() {
  const auto lage = position_lesen();
  // Pinned, the overlay never holds the keyboard: it goes back to where it was.
  if (const auto vorher = std::exchange(fokus_vorher_, std::nullopt);
      vorher && hwnd_ != 0 && platform::hat_eingabefokus(hwnd_) && platform::ist_sichtbar(*vorher))
    (void)platform::eingabefokus_geben(*vorher);
  entsperrt_->store(false);
  klickdurchlass_setzen();
  sichtbarkeit_pruefen();
  zustand_gewechselt();
  return lage;
}

void Overlaysteuerung::vorschau_an() {
  if (vorschau_) return;
  vorschau_ = true;
  sichtbarkeit_pruefen();
}

void Overlaysteuerung::vorschau_aus() {
  if (!vorschau_) return;
  vorschau_ = false;
  sichtbarkeit_pruefen();
}

void Overlaysteuerung::rundenende() {
  if (!konfig().lesen(sk::VIDEZAR_NACH_RUNDENENDE_VERBERGEN)) return;
  rundenende_verborgen_ = true;
  sichtbarkeit_pruefen();
}

// ---------------------------------------------------------------- the one visibility rule

void Overlaysteuerung::sichtbarkeit_pruefen() {
  if (!ist_an()) return;
  Sichtlage s;
  s.entsperrt = entsperrt_->load();
  s.vorschau = vorschau_;
  s.rundenende_verborgen = rundenende_verborgen_.load();
  s.nur_im_vordergrund = konfig().lesen(sk::VIDEZAR_NUR_IM_VORDERGRUND);
  s.spielfenster_bekannt = spielfenster_.has_value();
  s.spiel_vorn = spiel_aktiv_;
  const bool soll = soll_sichtbar(s);
  if (soll == sichtbar_) return;
  sichtbar_ = soll;
  const std::string& wurzel = videzar_->root();
  if (soll) {
    (void)tk::versuchen({"wm", "deiconify", wurzel});
    (void)tk::versuchen({"wm", "attributes", wurzel, "-topmost", 1});
    (void)tk::versuchen({"raise", wurzel});
    klickdurchlass_setzen();
  } else {
    (void)tk::versuchen({"wm", "withdraw", wurzel});
  }
}

}  // namespace qv::app
