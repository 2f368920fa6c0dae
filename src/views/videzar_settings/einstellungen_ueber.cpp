// The advanced switch, the Advanced card and the About card of the settings view.
#include <cmath>

#include <fmt/format.h>
#include <opencv2/core/version.hpp>

#include "exchange/http.hpp"
#include "foundation/app_config.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pfadumschrift.hpp"
#include "foundation/version.hpp"
#include "tk/tk.hpp"
#include "views/videzar_settings/einstellungen.hpp"
#include "views/videzar_settings/einstellungen_helfer.hpp"

namespace qv::view_einstellungen {

using sprache::t;
using tk::rufen;
namespace sk = app_config::schluessel;

// -------------------------------------------------------------- Advanced card

void Ansicht::zeile_erweitert() {
  // The switch starts with the stored value. When the user moves it, the callback shows or hides
  // the card and, through the true, also stores the choice.
  s_erweitert.emplace(rolle->inhalt(), t("einstellungen.erweitert_schalter"),
                      konfig_->lesen(sk::ANWENDUNG_ERWEITERTE_EINSTELLUNGEN),
                      t("einstellungen.erweitert_hinweis"), [this](bool an) { erweitert_zeigen(an, true); });
  rufen({"pack", s_erweitert->pfad(), "-side", "top", "-fill", "x", "-pady",
         tk::Wort::liste({0, app_theme::abstand("karten")})});
}

// Builds the card without packing it; erweitert_zeigen decides whether it is visible. The sliders
// start from the configuration and write back through einstellen.
void Ansicht::karte_erweitert() {
  k_erweitert.emplace(rolle->inhalt(), t("einstellungen.karte_erweitert"));
  const std::string& in = k_erweitert->inhalt();
  // Takes a catalogue key, a text style and the gap below in pixels.
  const auto ueberschrift = [&](const char* schluessel, const std::string& rolle_, int unten) {
    const std::string l = app_theme::beschriftung(in, t(schluessel), rolle_, "tinte_matt");
    rufen({"pack", l, "-side", "top", "-anchor", "w", "-pady", tk::Wort::liste({0, unten})});
  };
  const auto wert = [this](app_config::Ganzzahl schluessel) { return konfig_->lesen(schluessel); };
  ueberschrift("einstellungen.waechter", "text", 2);
  // The range divides evenly: (5000 - 100) / 49 gives steps of 100 ms. The other sliders follow
  // the same pattern, with steps of 1, 5 s and 0.5 s. The slider works with double, so lround
  // makes the whole number that is stored.
  r_entprellung.emplace(in, t("einstellungen.entprellzeit"), wert(sk::SPIEL_SAVEWATCH_ENTPRELLUNG_MS), 100, 5000, " ms",
                        0, 49, [this](double v) { einstellen(sk::SPIEL_SAVEWATCH_ENTPRELLUNG_MS, std::lround(v), true); });
  zeile(r_entprellung->pfad());
  r_versuche.emplace(in, t("einstellungen.leseversuche"), wert(sk::SPIEL_SAVEWATCH_VERSUCHE), 1, 20, "", 0, 19,
                     [this](double v) { einstellen(sk::SPIEL_SAVEWATCH_VERSUCHE, std::lround(v), true); });
  zeile(r_versuche->pfad());
  ueberschrift("einstellungen.waechter_hinweis", "erklaertext", 8);
  trenner(in);
  ueberschrift("einstellungen.geduld", "text", 2);
  // Stored in milliseconds but shown in seconds. Rounding comes before the multiplication, so
  // whole seconds are stored: 45 becomes 45000.
  r_warten.emplace(in, t("einstellungen.hoechstens_warten"), wert(sk::SPIEL_STARTWARTEN_MS) / 1000.0, 5, 120, " s", 0, 23,
                   [this](double v) { einstellen(sk::SPIEL_STARTWARTEN_MS, std::lround(v) * 1000, true); });
  zeile(r_warten->pfad());
  // Half seconds are allowed, so here the multiplication comes first: 2.5 becomes 2500. Rounding
  // first, as in the row above, would turn it into 3000.
  r_stabil.emplace(in, t("einstellungen.fenster_stabil"), wert(sk::SPIEL_STARTWARTEN_STABIL_MS) / 1000.0, 0.5, 20, " s",
                   1, 39, [this](double v) { einstellen(sk::SPIEL_STARTWARTEN_STABIL_MS, std::lround(v * 1000), true); });
  zeile(r_stabil->pfad());
  trenner(in);
  // Captured by value in the button below, because the click comes long after this function has
  // returned.
  const fs::path protokoll = app_config::protokollordner();
  w_protokoll = wertzeile(in, t("einstellungen.protokollordner"), "", t("einstellungen.wird_gelesen"),
                           {{t("einstellungen.ordner_oeffnen"), [this, protokoll] { oeffnen(protokoll); }}}, true, true);
  // The row shows the path as rewritten for the user, while the button opens the real one.
  w_protokoll->setzen({}, {}, {}, pfadumschrift::fuer_nutzer(protokoll.string()));
  z_selbsttest.emplace(in, t("einstellungen.selbsttest"), t("einstellungen.selbsttest_hinweis"),
                       t("einstellungen.ausfuehren"), [this] { selbsttest_starten(); });
  zeile(z_selbsttest->pfad());
}

// Shows or hides the finished card; pack forget takes it out of the layout but keeps the widgets
// and their values. With speichern false the display changes without touching the settings, as the
// self-check needs.
void Ansicht::erweitert_zeigen(bool an, bool speichern) {
  if (k_erweitert) {
    if (an) {
      tk::Worte platz{"pack", k_erweitert->pfad(), "-side", "top", "-fill", "x", "-pady",
                  tk::Wort::liste({0, app_theme::abstand("karten")})};
      // pack appends at the end by default, which would put the card below the About card when it
      // is switched on later. If that card does not exist yet, the end is the right place.
      if (k_ueber) {
        platz.emplace_back("-before");
        platz.emplace_back(k_ueber->pfad());
      }
      rufen(platz);
    } else {
      rufen({"pack", "forget", k_erweitert->pfad()});
    }
  }
  // Stands outside the card check, so the choice is stored even if the card has not been built.
  if (speichern) einstellen(sk::ANWENDUNG_ERWEITERTE_EINSTELLUNGEN, an);
}

void Ansicht::selbsttest_starten() {
  if (!z_selbsttest) return;
  // Both a missing tool and a tool that returns no job end up as an empty optional, and the row
  // then explains why nothing can run.
  const auto auftrag = werkzeuge_.selbsttest ? werkzeuge_.selbsttest() : std::nullopt;
  if (!auftrag) {
    z_selbsttest->melden(
        t(pfade::ist_gefroren() ? "einstellungen.selftest_nur_quelltext" : "einstellungen.selftest_fehlt"), "warn");
    return;
  }
  // Locked before the worker starts, so a second click cannot start another run.
  z_selbsttest->sperren(true, t("einstellungen.laeuft"));
  z_selbsttest->melden(t("einstellungen.selbsttest_laeuft"), "info");
  // The worker gets its own copy of geteilt_ and hands its result back through zurueck, instead of
  // touching widgets itself.
  auto g = geteilt_;
  const bool gestartet = arbeiten("selbsttest", [this, g, auftrag = *auftrag](std::stop_token stopp) {
    const Selbsttestergebnis e = selbsttest_ausfuehren(auftrag, stopp);
    zurueck(g, [this, e] {
      // The row is looked up again because it may have gone while the test was running.
      if (!z_selbsttest) return;
      z_selbsttest->sperren(false, t("einstellungen.ausfuehren"));
      // No exit code means the test did not deliver a result, so the error text is shown. Code 0
      // is a pass, and any other code is reported together with the last line of output.
      if (!e.code) {
        z_selbsttest->melden(e.fehler, "fehler");
      } else if (*e.code == 0) {
        // If the last line is empty, the filled template can end in blanks, which are cut off.
        std::string text = t("einstellungen.selbsttest_bestanden", {{"letzte", e.letzte}});
        while (!text.empty() && text.back() == ' ') text.pop_back();
        z_selbsttest->melden(text, "gut");
        melde(t("einstellungen.selbsttest_ok"), "gut");
      } else {
        std::string text = t("einstellungen.selbsttest_gescheitert", {{"code", *e.code}, {"letzte", e.letzte}});
        while (!text.empty() && text.back() == ' ') text.pop_back();
        z_selbsttest->melden(text, "warn");
        melde(t("einstellungen.selbsttest_nicht_ok"), "warn");
      }
    });
  });
  // If no worker was started, no result will come back to unlock the button, so it is done here.
  if (!gestartet) z_selbsttest->sperren(false, t("einstellungen.ausfuehren"));
}

// ----------------------------------------------------------------- About card

void Ansicht::karte_ueber() {
  // Rows that change later are kept in members, such as w_aktualisierung and t_bibliotheken; the
  // remaining texts are fixed once the card is built.
  k_ueber = neue_karte(t("einstellungen.karte_ueber"));
  const std::string& in = k_ueber->inhalt();
  // The version handed over by the application takes precedence; the built-in one fills in when
  // that is empty.
  wertzeile(in, t("einstellungen.fassung"), app_.version.empty() ? std::string(version::VERSION) : app_.version,
             t("einstellungen.fassung_hinweis"), {}, false, false);
  w_aktualisierung = wertzeile(in, t("einstellungen.aktualisierung"), t("einstellungen.aktualisierung_ungeprueft"), "",
                                {{t("einstellungen.aktualisierung_pruefen"), [this] { aktualisierung_pruefen(); }}},
                                false, false);
  w_aktualisierung->setzen({}, {}, "matt");
  wertzeile(in, t("einstellungen.entwickelt_von"), std::string(version::AUTOR), "", {}, false, false);
  auto haftung = absatz(in, haftungsausschluss(), "text", "tinte_zweit");
  rufen({"pack", haftung.pfad(), "-side", "top", "-fill", "x", "-pady", tk::Wort::liste({20, 0})});
  app_theme::Trenner tr1(in);
  rufen({"pack", tr1.pfad(), "-side", "top", "-fill", "x", "-pady", 20});
  std::vector<app_theme::Spalte> spalten(2);
  spalten[0].titel = t("einstellungen.spalte_bibliothek");
  spalten[0].gewicht = 2;
  spalten[0].minbreite = 160;
  spalten[1].titel = t("einstellungen.fassung");
  spalten[1].typ = "zahl";
  spalten[1].minbreite = 120;
  app_theme::Tabellenoptionen o;
  o.fussnote = t("einstellungen.bibliothek_fussnote");
  o.leer_text = t("einstellungen.wird_gelesen");
  // Starts without rows, so the table shows leer_text until it is filled.
  t_bibliotheken.emplace(in, spalten, std::vector<app_theme::Tabellenzeile>{}, o);
  rufen({"pack", t_bibliotheken->pfad(), "-side", "top", "-fill", "x", "-pady", tk::Wort::liste({8, 0})});
  app_theme::Trenner tr2(in);
  rufen({"pack", tr2.pfad(), "-side", "top", "-fill", "x", "-pady", 20});
  auto datenschutz = absatz(in, t("einstellungen.datenschutz"), "erklaertext", "tinte_matt");
  rufen({"pack", datenschutz.pfad(), "-side", "top", "-fill", "x", "-pady", tk::Wort::liste({20, 0})});
  auto lesend = absatz(in, t("einstellungen.nur_lesend"), "erklaertext", "tinte_matt");
  rufen({"pack", lesend.pfad(), "-side", "top", "-fill", "x", "-pady", tk::Wort::liste({8, 0})});
}

// Mixes two sources: the compiler and OpenCV versions are fixed when the program is built, whereas
// Tcl/Tk and libcurl are asked while it runs.
std::vector<std::pair<std::string, std::string>> Ansicht::bibliotheken() {
  std::vector<std::pair<std::string, std::string>> liste;
  liste.emplace_back("C++ (libstdc++)", fmt::format("{}.{}.{}", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__));
  // Reads a Tcl variable. If it is not set, the row is left out, unlike libcurl, which stays in
  // the list marked as not available.
  if (auto tkf = tk::versuchen({"set", "tk_patchLevel"}); tkf && !tkf->empty()) liste.emplace_back("Tcl/Tk", *tkf);
  liste.emplace_back("OpenCV", CV_VERSION);
  const std::string curl = http::curl_fassung();
  liste.emplace_back("libcurl", curl.empty() ? t("einstellungen.nicht_vorhanden") : curl);
  liste.emplace_back("Bildgriff (X11)", std::string(version::VERSION));
  return liste;
}

// Asks for an update on a worker and shows the answer in the same row. Nothing is downloaded here;
// that takes a second click.
void Ansicht::aktualisierung_pruefen() {
  if (!w_aktualisierung) return;
  w_aktualisierung->setzen(t("einstellungen.aktualisierung_laeuft"), {}, "matt");
  auto g = geteilt_;
  // Copied here so that the worker does not have to read werkzeuge_.
  auto aktualisierer = werkzeuge_.aktualisierer;
  arbeiten("aktualisierung", [this, g, aktualisierer](std::stop_token) {
    // The qualified name is needed: inside this class the plain name would find the member
    // function of the same name.
    const Pruefergebnis e = view_einstellungen::aktualisierung_pruefen(aktualisierer);
    zurueck(g, [this, e] {
      if (!w_aktualisierung) return;
      w_aktualisierung->setzen(e.text, {}, "matt");
      // The check button turns into a download button once there is something to fetch; otherwise
      // it stays, so the check can be repeated.
      if (e.laden_moeglich)
        w_aktualisierung->knoepfe_setzen(
            {{t("einstellungen.aktualisierung_holen"), [this] { aktualisierung_holen(); }}});
    });
  });
}

// Follows the same path as the check: status text, worker, result back through zurueck.
void Ansicht::aktualisierung_holen() {
  if (!w_aktualisierung) return;
  w_aktualisierung->setzen(t("einstellungen.aktualisierung_laedt"), {}, "matt");
  auto g = geteilt_;
  auto aktualisierer = werkzeuge_.aktualisierer;
  arbeiten("aktualisierung", [this, g, aktualisierer](std::stop_token) {
    const Ladeergebnis e = view_einstellungen::aktualisierung_holen(aktualisierer);
    zurueck(g, [this, e] {
      // Just the row depends on the widget still existing; the message goes out either way.
      if (w_aktualisierung) w_aktualisierung->setzen(e.text, {}, "matt");
      melde(e.text, e.ok ? "gut" : "warn");
      // The program ends after a successful download, provided the application supplied a way to
      // quit. After a failure it keeps running.
      if (e.ok && app_.beenden) {
        // The timer holds its own copy of the function, so it does not need the view when it
        // fires. The 1.5 seconds leave time to read the message.
        auto beenden = app_.beenden;
        tk::nach(std::chrono::milliseconds(1500), [beenden] { beenden(); });
      }
    });
  });
}

}  // namespace qv::view_einstellungen
