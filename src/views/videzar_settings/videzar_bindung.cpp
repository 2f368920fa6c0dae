// The overlay view's controls bound to the settings: each control writes its key
// at once (the echo guard keeps the view's own listener from refilling it); the
// overlay control hears the change from the store and applies it.
#include <cmath>
#include <iostream>

#include "foundation/app_theme.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/sprache.hpp"
#include "tk/tk.hpp"
#include "views/videzar_settings/videzar_ansicht.hpp"
#include "views/videzar_settings/videzar_texte.hpp"

namespace qv::view_videzar {

namespace at = app_theme;
using json_io::Json;
using sprache::t;
namespace sk = app_config::schluessel;

namespace {

// Positions are stored with one decimal: 62.34 becomes 62.3.
double einstellige(double wert) { return pywerte::runden(wert, 1); }
// The nearest whole number, a half to the even neighbour.
int ganzzahlig(double wert) { return helfer::ganz(wert); }

// The lowering half of the echo guard, also when the write throws.
struct Schreibwache {
  // A counter instead of a flag, so when writes nest the guard holds until the outermost one has
  // ended.
  std::atomic<int>& zaehler;
  explicit Schreibwache(std::atomic<int>& z) : zaehler(z) { ++zaehler; }
  ~Schreibwache() { --zaehler; }
};

}  // namespace

void Ansicht::steuerung_fehler(const char* name, std::exception_ptr fehler) const {
  melde(t("videzar.ansicht.steuerung_fehler", {{"name", name}, {"grund", helfer::ausnahme_meldung(fehler)}}), "fehler");
}

// Falls back to standard output when no reporter is set or the reporter throws. Its exception is
// swallowed, so a failed message does not break off the action that wanted to report.
void Ansicht::melde(const std::string& text, const std::string& art) const {
  if (app_.melde) {
    try {
      app_.melde(text, art);
      return;
    } catch (...) {
    }
  }
  std::cout << "[" << art << "] " << text << std::endl;
}

// The guard stays up while a failure is reported, too. A standard exception ends here as a message
// and callers carry on without a result. Without a path the message speaks of several settings
// instead of one key.
void Ansicht::schreiben_mit(std::optional<std::string_view> pfad, const std::function<void()>& schreiben) {
  const Schreibwache wache(*schreibt_);
  try {
    schreiben();
  } catch (const std::exception& e) {
    if (pfad)
      melde(t("videzar.ansicht.speichern_fehler", {{"pfad", *pfad}, {"grund", e.what()}}), "fehler");
    else
      melde(t("videzar.ansicht.speichern_fehler_viele", {{"grund", e.what()}}), "fehler");
  }
}

// The setters run silently, so loading the values does not write them back. While the overlay is
// unlocked the position sliders follow it through zieh_verfolgen, and the stored position must not
// overwrite them.
void Ansicht::aus_konfiguration() {
  if (!existiert()) return;
  const auto& k = *konfig_;
  kopfschalter->setzen(k.lesen(sk::VIDEZAR_AKTIV));
  if (!entsperrt_) {
    regler_links->setzen(k.lesen(sk::VIDEZAR_LINKS_PROZENT));
    regler_oben->setzen(k.lesen(sk::VIDEZAR_OBEN_PROZENT));
  }
  regler_groesse->setzen(k.lesen(sk::VIDEZAR_GROESSE));
  regler_deckkraft->setzen(k.lesen(sk::VIDEZAR_DECKKRAFT));
  for (auto* zeilen : {&anzeige_zeilen, &verhalten_zeilen})
    for (const auto& s : zeilen == &anzeige_zeilen ? anzeige_schalter() : verhalten_schalter())
      if (const auto z = zeilen->find(std::string(s.schluessel.pfad)); z != zeilen->end())
        z->second.setzen(k.lesen(s.schluessel));
  const double s = k.lesen(sk::VIDEZAR_TAKTRATE_S);
  // taktwerte has to get the same value as the label, since it adds that label to the list when no
  // step matches.
  zeile_takt->werte_setzen(taktwerte(s), takt_beschriftung(s));
  knopf_lage_zeichnen();
}

// An unlocked overlay is nailed down first, while it is still running and can report its position.
// The setting is written before the start is tried and taken back if the control answers with a
// failure.
void Ansicht::videzar_umschalten(bool an) {
  if (!an && entsperrt_) festnageln(true);
  schreiben(sk::VIDEZAR_AKTIV, an);
  if (an) {
    using Antwort = std::optional<std::pair<bool, std::string>>;
    const Antwort antwort =
        ruf<Antwort>("einschalten", [](app::VidezarSteuerung& s) { return Antwort(s.einschalten()); }, {});
    // No answer at all differs from a refusal: it leaves the switch and the setting on.
    if (antwort && !antwort->first) {
      kopfschalter->setzen(false);
      schreiben(sk::VIDEZAR_AKTIV, false);
      melde(antwort->second.empty() ? t("videzar.ansicht.einschalten_fehler") : antwort->second, "fehler");
    } else if (antwort && !antwort->second.empty()) {
      melde(antwort->second, "gut");
    }
  } else {
    ruf("ausschalten", [](app::VidezarSteuerung& s) { s.ausschalten(); });
  }
  knopf_lage_zeichnen();
  vorschau_zeichnen();
}

// Any name other than "links" is taken as the top position.
void Ansicht::lage_geaendert(const std::string& welche, double wert) {
  schreiben(welche == "links" ? sk::VIDEZAR_LINKS_PROZENT : sk::VIDEZAR_OBEN_PROZENT, einstellige(wert));
}

void Ansicht::groesse_geaendert(double wert) { schreiben(sk::VIDEZAR_GROESSE, ganzzahlig(wert)); }

void Ansicht::deckkraft_geaendert(double wert) { schreiben(sk::VIDEZAR_DECKKRAFT, ganzzahlig(wert)); }

void Ansicht::schalter_geaendert(app_config::Schalter schluessel, bool an) {
  schreiben(schluessel, an);
  if (schluessel.pfad == sk::VIDEZAR_KLICKDURCHLAESSIG.pfad && !an) melde(t("videzar.ansicht.klicks_warnung"), "warn");
}

// Also rebuilds the map from label to seconds that takt_geaendert reads. A value matching no step
// goes to the front of the list but not into the map: steps A and B with an own label X give X, A,
// B.
std::vector<std::string> Ansicht::taktwerte(double sekunden) {
  std::vector<std::string> eintraege;
  takt_labels_.clear();
  for (const auto& [text, wert] : takt_stufen()) {
    eintraege.push_back(text);
    takt_labels_[text] = wert;
  }
  const std::string eigen = takt_beschriftung(sekunden);
  if (!takt_labels_.contains(eigen)) eintraege.insert(eintraege.begin(), eigen);
  return eintraege;
}

void Ansicht::takt_geaendert(const std::string& label) {
  const auto it = takt_labels_.find(label);
  // The extra label for a value outside the steps ends here, so choosing it leaves the stored
  // value as it is.
  if (it == takt_labels_.end()) return;
  schreiben(sk::VIDEZAR_TAKTRATE_S, it->second);
}

// One button does two jobs: the first press unlocks the overlay for dragging, the next one nails
// it down and saves.
void Ansicht::position_festlegen() {
  if (entsperrt_) {
    festnageln();
    return;
  }
  const auto nicht_an = [this] {
    tk::rufen({lage_hinweis, "configure", "-text", t("videzar.ansicht.lage_videzar_aus"), "-foreground",
               at::farbe("situativ")});
    melde(t("videzar.ansicht.lage_erst_ein"), "warn");
  };
  if (!kopfschalter->an()) {
    nicht_an();
    return;
  }
  const auto antwort =
      ruf<std::optional<bool>>("entsperren", [](app::VidezarSteuerung& s) { return std::optional(s.entsperren()); }, {});
  // No answer means the overlay could not be asked to unlock, whereas false is treated like an
  // overlay that is switched off.
  if (!antwort) {
    tk::rufen({lage_hinweis, "configure", "-text", t("videzar.ansicht.lage_kein_entsperren"), "-foreground",
               at::farbe("situativ")});
    return;
  }
  if (!*antwort) {
    nicht_an();
    return;
  }
  // Must be set before zieh_verfolgen, which returns at once while the overlay counts as locked.
  entsperrt_ = true;
  knopf_lage_zeichnen();
  tk::rufen({lage_hinweis, "configure", "-text", t("videzar.ansicht.lage_entsperrt"), "-foreground",
             at::farbe("kerze")});
  melde(t("videzar.ansicht.lage_entsperrt_kurz"), "info");
  zieh_verfolgen();
  vorschau_zeichnen();
}

// Polls the position every ZIEH_MS while unlocked. Dropping the pending job first keeps a second
// call from starting a parallel chain. The sliders move silently, so nothing is saved until
// festnageln.
void Ansicht::zieh_verfolgen() {
  job_loesen(zieh_job_);
  if (!entsperrt_ || !existiert()) return;
  const auto lage = ruf<std::optional<app::Lage>>(
      "position_lesen", [](app::VidezarSteuerung& s) { return s.position_lesen(); }, std::nullopt);
  if (lage) {
    regler_links->setzen(lage->links);
    regler_oben->setzen(lage->oben);
  }
  // The weak pointer tells whether the view still lives, because the timer may fire after it is
  // gone.
  zieh_job_ = tk::nach(ZIEH_MS, [this, lebt = std::weak_ptr<int>(lebendig_)] {
    if (lebt.lock()) zieh_verfolgen();
  });
}

// Also works when the widgets no longer exist: the position is still saved, but no widget is
// touched. With still = true only the hint and the message are left out. Without a position from
// the control, the stored one remains.
void Ansicht::festnageln(bool still) {
  job_loesen(zieh_job_);
  const auto lage = ruf<std::optional<app::Lage>>(
      "festnageln", [](app::VidezarSteuerung& s) { return s.festnageln(); }, std::nullopt);
  entsperrt_ = false;
  const bool da = existiert();
  if (da) knopf_lage_zeichnen();
  std::string text;
  if (lage) {
    // Rounded before use, so the sliders and the settings get the same numbers, such as 12.3 for
    // 12.34.
    const double links = einstellige(lage->links), oben = einstellige(lage->oben);
    if (da) {
      regler_links->setzen(links);
      regler_oben->setzen(oben);
    }
    schreiben_mit(std::nullopt, [&] { konfig_->videzar_lage_setzen(links, oben); });
    text = t("videzar.ansicht.lage_gespeichert", {{"links", at::zahl(links, 1)}, {"oben", at::zahl(oben, 1)}});
  } else {
    text = t("videzar.ansicht.lage_festgenagelt");
  }
  if (still || !da) return;
  tk::rufen({lage_hinweis, "configure", "-text", text, "-foreground", at::farbe("tinte_matt")});
  melde(text, "gut");
}

void Ansicht::knopf_lage_zeichnen() {
  // The button may not have been built yet when the state changes.
  if (!knopf_lage) return;
  if (entsperrt_) {
    knopf_lage->beschriften(t("videzar.ansicht.knopf_uebernehmen"));
    knopf_lage->farben_setzen("kerze", "kerze");
  } else {
    knopf_lage->beschriften(t("videzar.ansicht.knopf_festlegen"));
    knopf_lage->farben_setzen("achse", "tinte_zweit");
  }
}

void Ansicht::vorgabe() {
  // Must come first: while unlocked, aus_konfiguration would skip the position sliders, and a
  // later festnageln would save the dragged position over the defaults.
  if (entsperrt_) festnageln(true);
  schreiben_mit(std::nullopt, [&] {
    konfig_->zuruecksetzen(sk::VIDEZAR_LINKS_PROZENT);
    konfig_->zuruecksetzen(sk::VIDEZAR_OBEN_PROZENT);
    konfig_->zuruecksetzen(sk::VIDEZAR_GROESSE);
    konfig_->zuruecksetzen(sk::VIDEZAR_DECKKRAFT);
  });
  // The guard holds back the view's own listener during the resets, so the controls have to be
  // refilled here.
  aus_konfiguration();
  tk::rufen({lage_hinweis, "configure", "-text", t("videzar.ansicht.vorgabe_hinweis"), "-foreground",
             at::farbe("tinte_matt")});
  melde(t("videzar.ansicht.vorgabe_meldung"), "gut");
}

}  // namespace qv::view_videzar
