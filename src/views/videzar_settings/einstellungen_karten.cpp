// The Data, Game and Application cards of the settings view.
#include <iostream>

#include "exchange/ausfuhr.hpp"
#include "foundation/app_config.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/pfade.hpp"
#include "foundation/spielfakten.hpp"
#include "game/game_control.hpp"
#include "tk/tk.hpp"
#include "views/videzar_settings/einstellungen.hpp"
#include "views/videzar_settings/einstellungen_helfer.hpp"

namespace qv::view_einstellungen {

using sprache::t;
using tk::rufen;
namespace sk = app_config::schluessel;

// ------------------------------------------------------------------ Data card

std::string Ansicht::einsenden_erklaerung(bool an) {
  // The switched-on text names the host the runs are sent to; the switched-off text is a general
  // hint.
  if (an) return t("einstellungen.einsenden_an", {{"ziel", werkzeuge_.einsende_host}});
  return t("einstellungen.einsenden_hinweis");
}

// The row must always have a text, so a failing or absent counter is shown as "never sent" rather
// than as an error.
std::string Ansicht::eingesendet_text() {
  try {
    const Json stand = werkzeuge_.einsende_stand ? werkzeuge_.einsende_stand() : Json::object();
    const auto zahl = [&](const char* feld) {
      const Json& w = json_io::feld(stand, feld);
      return ganzzahl::oder<long long>(w, 0);
    };
    const long long gesendet = zahl("gesendet"), offen = zahl("offen");
    // Both counts must be 0 for "never": nothing sent but 3 waiting still shows the numbers.
    if (gesendet == 0 && offen == 0) return t("einstellungen.eingesendet_nie");
    return t("einstellungen.eingesendet_wert", {{"gesendet", gesendet}, {"offen", offen}});
  } catch (...) {
    return t("einstellungen.eingesendet_nie");
  }
}

// Builds the rows with what is known at once. The contents row keeps its loading text until
// fakten_zeigen fills it, which is why the rows are held in members.
void Ansicht::karte_daten() {
  auto karte = neue_karte(t("einstellungen.karte_daten"));
  const std::string& in = karte.inhalt();
  w_bestand = wertzeile(in, t("einstellungen.bestand"), t("einstellungen.wird_gelesen"),
                         t("einstellungen.bestand_hinweis"), {}, false, false);
  w_bestand->setzen({}, {}, "matt");
  trenner(in);
  // The switch starts from the stored setting and writes every change straight back under the same
  // key.
  s_mitschnitt.emplace(in, t("einstellungen.mitschnitt"), konfig_->lesen(sk::DATEN_MITSCHNITT),
                       t("einstellungen.mitschnitt_hinweis"),
                       [this](bool an) { einstellen(sk::DATEN_MITSCHNITT, an); });
  zeile(s_mitschnitt->pfad());
  auto mitschnitt_absatz = absatz(in, t("einstellungen.mitschnitt_absatz"), "text", "tinte_matt", 8);
  rufen({"pack", mitschnitt_absatz.pfad(), "-side", "top", "-fill", "x", "-padx", tk::Wort::liste({8, 0}), "-pady",
         tk::Wort::liste({0, 8})});
  trenner(in);
  // Read once, so that the switch position and its explanation can't disagree.
  const bool einsenden = konfig_->lesen(sk::DATEN_EINSENDEN);
  s_einsenden.emplace(in, t("einstellungen.einsenden"), einsenden, einsenden_erklaerung(einsenden),
                      [this](bool an) { einsenden_umschalten(an); });
  zeile(s_einsenden->pfad());
  auto einsenden_absatz =
      absatz(in, t("einstellungen.einsenden_absatz", {{"ziel", werkzeuge_.einsende_host}}), "text", "tinte_matt", 8);
  rufen({"pack", einsenden_absatz.pfad(), "-side", "top", "-fill", "x", "-padx", tk::Wort::liste({8, 0}), "-pady",
         tk::Wort::liste({0, 8})});
  w_eingesendet = wertzeile(in, t("einstellungen.eingesendet"), eingesendet_text(), "",
                             {{t("einstellungen.eingesendet_zeigen"), [this] { eingesendet_zeigen(); }}}, false, false);
  w_eingesendet->setzen({}, {}, "matt");
}

// The setting is stored first, whichever way the switch goes. Switching on then also sends waiting
// runs on a worker; switching off only refreshes the texts.
void Ansicht::einsenden_umschalten(bool an) {
  einstellen(sk::DATEN_EINSENDEN, an);
  // A failure while refreshing these texts must not keep the sending below from starting.
  try {
    if (s_einsenden) s_einsenden->erklaerung_setzen(einsenden_erklaerung(an));
    if (w_eingesendet) w_eingesendet->setzen(eingesendet_text(), {}, "matt");
  } catch (const std::exception&) {
  }
  if (!an) return;
  if (w_eingesendet) w_eingesendet->setzen(t("einstellungen.eingesendet_laeuft"), {}, "matt");
  // The worker gets its own copy of the function and needs no view member to send.
  auto senden = werkzeuge_.senden;
  // Runs through zurueck after the loop. Runs that arrived outweigh a reason: 3 sent and then a
  // failure is still reported as success. "Nothing waiting" and "no consent" are ordinary outcomes
  // and raise no message; the row is refreshed in every case.
  const auto fertig = [this](Sendeergebnis e) {
    if (w_eingesendet) w_eingesendet->setzen(eingesendet_text(), {}, "matt");
    if (e.anzahl > 0)
      melde(t("einstellungen.eingesendet_jetzt", {{"anzahl", e.anzahl}}), "gut");
    else if (!e.grund.empty() && e.grund != einsenden::NICHTS_OFFEN && e.grund != einsenden::KEINE_EINWILLIGUNG)
      melde(t("einstellungen.eingesendet_fehler", {{"grund", e.grund}}), "warn");
  };
  auto g = geteilt_;
  arbeiten("einsenden", [g, senden, fertig](std::stop_token) {
    Sendeergebnis e;
    try {
      e = senden_schleife(senden);
    } catch (...) {
      // Handed back like any other reason: the row must not keep "Sende …".
      e.grund = fehlertext();
    }
    zurueck(g, [fertig, e] { fertig(e); });
  });
}

void Ansicht::eingesendet_zeigen() {
  try {
    const fs::path ziel = ausfuhr::zielpfad();
    std::error_code ec;
    // Written only if missing, so an existing export is opened as it stands and not renewed here.
    if (!fs::is_regular_file(ziel, ec)) ausfuhr::schreiben();
    oeffnen(ziel);
  } catch (...) {
    melde(fehlertext(), "warn");
  }
}

// ------------------------------------------------------------------ Game card

Knoepfe Ansicht::spielordner_knoepfe(const std::optional<std::string>& quelle) {
  // The return to the automatic search is offered only for a folder set by hand. Called without a
  // source, as when the card is built, it gives just the choose and open buttons.
  Knoepfe k;
  if (quelle == "hand") k.emplace_back(t("einstellungen.automatik"), [this] { spielordner_automatik(); });
  k.emplace_back(t("einstellungen.waehlen"), [this] { spielordner_waehlen(); });
  // fakten_ is looked up at the click, not when the button is made, so the newest known folder is
  // opened.
  k.emplace_back(t("einstellungen.oeffnen"), [this] { oeffnen(fakten_ ? fakten_->spielordner : std::nullopt); });
  return k;
}

// The two path rows start with "searching" texts and are filled by fakten_zeigen; the switches and
// the application id come straight from the settings.
void Ansicht::karte_spiel() {
  auto karte = neue_karte(t("einstellungen.karte_spiel"));
  const std::string& in = karte.inhalt();
  w_spielordner = wertzeile(in, t("einstellungen.spielordner"), t("einstellungen.wird_gesucht"), "",
                             spielordner_knoepfe(), true, true);
  w_spielordner->setzen({}, {}, "matt");
  w_spielstand = wertzeile(in, t("einstellungen.spielstand"), t("einstellungen.wird_gesucht"), "",
                            {{t("einstellungen.zeigen"), [this] { oeffnen(fakten_ ? fakten_->spielstand : std::nullopt); }}},
                            true, true);
  w_spielstand->setzen({}, {}, "matt");
  w_steam = wertzeile(in, t("einstellungen.start_steam"), t("einstellungen.immer"),
                       t("einstellungen.start_steam_hinweis"), {}, false, false);
  // Shows the id that is really used: a stored text that isn't made of digits appears as the
  // game's own id, the same one the store button opens.
  w_appid = wertzeile(in, t("einstellungen.appid"), steam_appid(konfig_->lesen(sk::SPIEL_APPID)), spielfakten::NAME,
                       {{t("einstellungen.steam_ansehen"), [this] { steam_seite_oeffnen(); }}}, true, false);
  trenner(in);
  s_mitstarten.emplace(in, t("einstellungen.mitstarten"), konfig_->lesen(sk::SPIEL_MITSTARTEN),
                       t("einstellungen.mitstarten_hinweis"), [this](bool an) { einstellen(sk::SPIEL_MITSTARTEN, an); });
  zeile(s_mitstarten->pfad());
  s_mitbeenden.emplace(in, t("einstellungen.mitbeenden"), konfig_->lesen(sk::SPIEL_MIT_SPIEL_BEENDEN),
                       t("einstellungen.mitbeenden_hinweis"),
                       [this](bool an) { einstellen(sk::SPIEL_MIT_SPIEL_BEENDEN, an); });
  zeile(s_mitbeenden->pfad());
}

// Stores a folder only after it has proved to hold the game's program file.
void Ansicht::spielordner_waehlen() {
  if (!werkzeuge_.ordner_waehlen) return;
  // The dialog opens at the folder currently known, or beside the program when there is none.
  fs::path start = fakten_ && fakten_->spielordner ? *fakten_->spielordner : app_config::programmordner();
  const auto gewaehlt = werkzeuge_.ordner_waehlen(fenster(), t("einstellungen.ordner_dialog"), start);
  if (!gewaehlt) return;
  std::error_code ec;
  // On a wrong choice the stored path stays untouched; the row merely names the refused folder,
  // shortened to 40 characters.
  if (!fs::is_regular_file(*gewaehlt / game_control::EXE_NAME, ec)) {
    melde(t("einstellungen.keine_exe", {{"exe", game_control::EXE_NAME}}), "warn");
    if (w_spielordner)
      w_spielordner->setzen({}, t("einstellungen.keine_exe_zusatz",
                                  {{"ordner", pfad_kurz(gewaehlt->string(), 40)}, {"exe", game_control::EXE_NAME}}));
    return;
  }
  einstellen(sk::SPIEL_PFAD, gewaehlt->string());
  // The row isn't set here: a new gathering supplies path, origin and buttons together.
  fakten_holen();
}

void Ansicht::spielordner_automatik() {
  // An empty value clears the hand-set path, so the next gathering goes on to the manifest and
  // then to the search.
  einstellen(sk::SPIEL_PFAD, std::optional<std::string>(), true);
  melde(t("einstellungen.ordner_automatik"), "gut");
  fakten_holen();
}

// The stored id passes through steam_appid, so an edited settings file can't lead the address
// elsewhere.
void Ansicht::steam_seite_oeffnen() { netz_oeffnen(steam_seite(konfig_->lesen(sk::SPIEL_APPID))); }

// ----------------------------------------------------------- Application card

std::optional<std::function<void(const std::string&)>> Ansicht::sprachhaken() const {
  // An empty std::function becomes nullopt. The application card uses the same answer to choose
  // between "takes effect at once" and "takes effect in part".
  if (app_.sprache_gewechselt) return app_.sprache_gewechselt;
  return std::nullopt;
}

void Ansicht::karte_anwendung() {
  auto karte = neue_karte(t("einstellungen.karte_anwendung"));
  const std::string& in = karte.inhalt();
  const std::string aktiv = sprache::aktuelle_sprache();
  // The code stands in for the name in case the active language isn't among the available ones.
  std::string name = aktiv;
  Knoepfe knoepfe;
  // The active language supplies the row's value; each other one becomes a button that switches to
  // it.
  for (const auto& s : sprache::verfuegbare_sprachen()) {
    if (s.code == aktiv) {
      name = std::string(s.name);
      continue;
    }
    // Copied into a string of its own, because the button's callback outlives this loop.
    const std::string code(s.code);
    knoepfe.emplace_back(t("einstellungen.sprache_wechseln", {{"name", std::string(s.name)}}),
                         [this, code] { sprache_umschalten(code, true); });
  }
  w_sprache = wertzeile(in, t("einstellungen.sprache"), name, t("einstellungen.sprache_hinweis"), std::move(knoepfe),
                         false, false);
  a_sprache = absatz(in, t(sprachhaken() ? "einstellungen.sprache_sofort" : "einstellungen.sprache_teilweise"),
                      "erklaertext", "tinte_matt", 8);
  rufen({"pack", a_sprache->pfad(), "-side", "top", "-fill", "x", "-padx", tk::Wort::liste({8, 0})});
  // Keeps the loading text until sprachluecke_zeigen knows more.
  a_sprachluecke = absatz(in, t("einstellungen.wird_gelesen"), "erklaertext", "tinte_matt", 8);
  rufen({"pack", a_sprachluecke->pfad(), "-side", "top", "-fill", "x", "-padx", tk::Wort::liste({8, 0}), "-pady",
         tk::Wort::liste({app_theme::abstand("winzig"), 0})});
  trenner(in);
  // Starts as off with a loading text: the real state comes with the facts, not from the settings.
  s_autostart.emplace(in, t("einstellungen.autostart"), false, t("einstellungen.wird_gelesen"),
                      [this](bool an) { autostart_gewuenscht(an); });
  zeile(s_autostart->pfad());
  s_minimiert.emplace(in, t("einstellungen.minimiert"), konfig_->lesen(sk::ANWENDUNG_MINIMIERT_STARTEN),
                      t("einstellungen.minimiert_hinweis"),
                      [this](bool an) { einstellen(sk::ANWENDUNG_MINIMIERT_STARTEN, an); });
  zeile(s_minimiert->pfad());
}

// Order matters: the language is set first, so that the message below already appears in it, and
// the setting is stored before the hook runs.
void Ansicht::sprache_umschalten(const std::string& code, bool speichern) {
  if (code == sprache::aktuelle_sprache()) return;
  // The returned code is the one stored and announced, not the requested one.
  const std::string neu = sprache::sprache_setzen(code);
  if (speichern) konfig_->schreiben(sk::ANWENDUNG_SPRACHE, neu);
  std::string name = neu;
  for (const auto& s : sprache::verfuegbare_sprachen())
    if (s.code == neu) name = std::string(s.name);
  melde(t("einstellungen.sprache_gesetzt", {{"name", name}}), "gut");
  // Called last. If the hook throws, the language is already set and stored, so the failure is
  // only logged.
  if (auto haken = sprachhaken()) {
    try {
      (*haken)(neu);
    } catch (...) {
      std::cerr << "[einstellungen] sprache_gewechselt scheiterte: " << tk::ausnahme_text(std::current_exception())
                << std::endl;
    }
  }
}

// Shows the state that was found, not the one wished for. Used both for the gathered facts and
// after a switch.
void Ansicht::autostart_zeigen(const game_control::Autostartzustand& zustand) {
  if (!s_autostart) return;
  s_autostart->setzen(zustand.wirklich_aktiv);
  std::string text, farbe = "tinte_matt";
  // Tested first: an entry that exists but isn't released gets its own explanation and colour
  // instead of the plain "off" text.
  if (zustand.eingetragen && zustand.freigegeben == false) {
    text = t("einstellungen.autostart_blockiert");
    farbe = "situativ";
  } else if (zustand.wirklich_aktiv) {
    text = t("einstellungen.autostart_an");
  } else {
    text = t("einstellungen.autostart_aus");
  }
  s_autostart->erklaerung_setzen(text);
  // Set on every path, because autostart_gewuenscht leaves the label in its "being set" colour.
  rufen({s_autostart->erklaerung_label(), "configure", "-foreground", app_theme::farbe(farbe)});
}

// Changes the login entry on a worker. The switch stays locked from here until autostart_fertig.
void Ansicht::autostart_gewuenscht(bool an) {
  {
    // Check and entry happen under one lock, so two quick clicks can't both start a thread.
    std::lock_guard l(geteilt_->m);
    if (geteilt_->laeuft.contains("autostart")) {
      // The click has already moved the switch; it is put back, since this wish isn't carried out.
      if (s_autostart) s_autostart->setzen(!an);
      return;
    }
    geteilt_->laeuft.insert("autostart");
  }
  if (s_autostart) {
    s_autostart->schalter_sperren(true);
    s_autostart->erklaerung_setzen(t("einstellungen.autostart_setzt"));
    rufen({s_autostart->erklaerung_label(), "configure", "-foreground", app_theme::farbe("kerze")});
  }
  auto g = geteilt_;
  auto setzen = werkzeuge_.autostart_setzen;
  faden_starten("autostart", [this, g, setzen, an](std::stop_token) {
    game_control::Autostartzustand z;
    std::string meldung;
    try {
      z = setzen(an);
    } catch (...) {
      // Whatever was known before is dropped; the message alone tells autostart_fertig that the
      // attempt failed.
      z = {};
      meldung = t("einstellungen.registry_fehler", {{"grund", fehlertext()}});
    }
    {
      // The mark is removed before the result is handed back. Once autostart_fertig unlocks the
      // switch, the next click is therefore accepted. The lock ends with this block and isn't held
      // during zurueck.
      std::lock_guard l(g->m);
      g->laeuft.erase("autostart");
    }
    zurueck(g, [this, z, an, meldung] { autostart_fertig(z, an, meldung); });
  });
}

// Runs after the worker's attempt, successful or not, and brings switch, facts and settings to the
// same state.
void Ansicht::autostart_fertig(const game_control::Autostartzustand& zustand, bool gewuenscht,
                                const std::string& meldung) {
  if (!lebt()) return;
  if (s_autostart) s_autostart->schalter_sperren(false);
  autostart_zeigen(zustand);
  // The stored facts are corrected too, without waiting for the next gathering.
  if (fakten_) fakten_->autostart = zustand;
  // The settings get the real state: wanted on but blocked is stored as false.
  konfig_->schreiben(sk::ANWENDUNG_AUTOSTART, zustand.wirklich_aktiv);
  // The message is tested first. After a failed attempt to switch off, the emptied state could
  // otherwise pass for a success.
  if (!meldung.empty())
    melde(meldung, "fehler");
  else if (zustand.wirklich_aktiv == gewuenscht)
    melde(t(gewuenscht ? "einstellungen.autostart_meldung_an" : "einstellungen.autostart_meldung_aus"), "gut");
  else
    melde(t("einstellungen.autostart_fehler"), "fehler");
}

}  // namespace qv::view_einstellungen
