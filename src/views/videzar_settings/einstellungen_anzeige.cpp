// The settings view's facts: gathered on the job `fakten`, shown in one pass.
#include "tk/tk.hpp"
#include "views/videzar_settings/einstellungen.hpp"
#include "views/videzar_settings/einstellungen_helfer.hpp"

namespace qv::view_einstellungen {

using sprache::t;
using tk::rufen;

// Starts one gathering round. The job works on copies: the source functions, the known language
// gap and the shared state are taken before it starts, so the worker reads no view member. It
// touches the view only through the function handed to zurueck, and fakten_zeigen checks there
// whether the view is still alive.
void Ansicht::fakten_holen() {
  auto g = geteilt_;
  auto quellen = *werkzeuge_.quellen;
  auto* konfig = konfig_;
  const auto luecke = sprachluecke_;
  arbeiten("fakten", [this, g, quellen, konfig, luecke](std::stop_token) {
    Einstellungsfakten f;
    try {
      // A gap found in an earlier round is passed along, so codex.json is parsed again only while
      // no gap is known.
      f = fakten_sammeln(*konfig, quellen, luecke);
    } catch (...) {
      // A failure outside the guarded details still hands back what there is,
      // so that the rows don't stay on their loading texts.
      f.fehler["fakten"] = fehlertext();
    }
    zurueck(g, [this, f] { fakten_zeigen(f); });
  }, [this] { fakten_holen(); });
}

// Three states: a known gap shows its numbers; facts without a gap show the "unknown" text; before
// the first facts arrive neither branch runs and the loading text stays.
void Ansicht::sprachluecke_zeigen() {
  if (!a_sprachluecke) return;
  if (sprachluecke_)
    a_sprachluecke->setzen(t("einstellungen.sprache_luecke", {{"nur", app_theme::zahl(sprachluecke_->nur)},
                                                              {"gesamt", app_theme::zahl(sprachluecke_->gesamt)},
                                                              {"duos", app_theme::zahl(sprachluecke_->duos)}}));
  else if (fakten_)
    a_sprachluecke->setzen(t("einstellungen.sprache_luecke_unbekannt"));
}

// Spreads one record over the rows. Each row is tested first because its card may not have been
// built. The record is stored before anything is shown, since sprachluecke_zeigen and the open
// buttons read fakten_.
void Ansicht::fakten_zeigen(const Einstellungsfakten& f) {
  if (!lebt()) return;
  fakten_ = f;
  const auto fehler_von = [&](const char* name) {
    const auto it = f.fehler.find(name);
    return it == f.fehler.end() ? std::string() : it->second;
  };
  // The items count alone decides whether the contents are readable. With items.json broken and 7
  // builds read, the row still shows the failure and its reason; a missing builds count is merely
  // left out by bilanz_text.
  if (w_bestand) {
    if (!f.items)
      w_bestand->setzen(t("einstellungen.nicht_lesbar"), fehler_von("items"), "fehler");
    else
      w_bestand->setzen(bilanz_text(f), t("einstellungen.bestand_hinweis"), "normal");
  }
  // Only a found gap replaces the stored one, so a failed read doesn't erase what is already
  // known.
  if (f.sprachluecke) sprachluecke_ = f.sprachluecke;
  sprachluecke_zeigen();
  if (w_spielordner) {
    if (f.spielordner) {
      std::string herkunft;
      if (f.spielordner_quelle == "hand") herkunft = t("einstellungen.ordner_hand");
      if (f.spielordner_quelle == "steam") herkunft = t("einstellungen.ordner_steam");
      if (f.spielordner_quelle == "prozess") herkunft = t("einstellungen.ordner_prozess");
      // The build number wraps the origin text already chosen. It is set together with the source
      // "steam" only, so the other two origins stay bare.
      if (f.spiel_buildid) herkunft = t("einstellungen.ordner_build", {{"herkunft", herkunft}, {"build", *f.spiel_buildid}});
      w_spielordner->setzen({}, herkunft, "normal", f.spielordner->string());
      // The buttons follow the source: "hand" brings the extra one that returns to the automatic
      // search.
      w_spielordner->knoepfe_setzen(spielordner_knoepfe(f.spielordner_quelle));
      // The button bar changed: its new width must be known before the width is shared out.
      (void)tk::versuchen({"update", "idletasks"});
      breite_verteilen();
    } else {
      w_spielordner->setzen(t("einstellungen.nicht_gefunden"), t("einstellungen.ordner_nicht_gefunden"), "warn");
    }
  }
  const std::string stand_fehler = fehler_von("spielstand");
  // Both save file rows share one pass and differ by address: the game card's row adds time and
  // size, the other a fixed hint. Without a file both warn, with the recorded reason if the search
  // failed and a plain "missing" text if it merely found nothing.
  for (auto* zeile : {&w_spielstand, &w_ort_spielstand}) {
    if (!*zeile) continue;
    if (f.spielstand) {
      const std::string zusatz =
          zeile == &w_spielstand
              ? t("einstellungen.spielstand_stand",
                  {{"zeit", zeitpunkt(f.spielstand_zeit)}, {"groesse", groesse(Json(f.spielstand_groesse))}})
              : t("einstellungen.ort_spielstand_hinweis");
      (*zeile)->setzen({}, zusatz, "normal", f.spielstand->string());
    } else {
      (*zeile)->setzen(t("einstellungen.nicht_gefunden"),
                       stand_fehler.empty() ? t("einstellungen.spielstand_fehlt") : stand_fehler, "warn");
    }
  }
  autostart_zeigen(f.autostart);
  if (w_ort_berichte)
    w_ort_berichte->setzen({}, f.bericht ? t("einstellungen.bericht_stand", {{"groesse", groesse(Json(f.bericht_groesse))},
                                                                            {"zeit", zeitpunkt(f.bericht_zeit)}})
                                         : t("einstellungen.kein_bericht_ablage"));
  if (w_ort_konfig)
    w_ort_konfig->setzen({}, !f.konfig_zeit.is_null()
                                 ? t("einstellungen.konfig_stand",
                                     {{"groesse", groesse(Json(f.konfig_groesse))}, {"zeit", zeitpunkt(f.konfig_zeit)}})
                                 : t("einstellungen.konfig_fehlt"));
  // While the archive job runs, its own message stays; otherwise a refresh would overwrite the
  // progress. One run has its own singular text, and an empty archive is shown as a warning.
  if (z_verlauf && !laeuft("verlauf")) {
    const std::string zeit = zeitpunkt(f.verlauf_gesichert);
    if (f.verlauf_anzahl == 1)
      z_verlauf->melden(t("einstellungen.verlauf_stand_eins", {{"zeit", zeit}}), "matt");
    else if (f.verlauf_anzahl > 1)
      z_verlauf->melden(t("einstellungen.verlauf_stand", {{"anzahl", app_theme::zahl(f.verlauf_anzahl)}, {"zeit", zeit}}),
                        "matt");
    else
      z_verlauf->melden(t("einstellungen.verlauf_leer"), "warn");
  }
  // Same guard as for the archive: a running report job keeps its message.
  if (z_bericht && !laeuft("bericht"))
    z_bericht->melden(f.bericht ? t("einstellungen.bericht_datei_stand", {{"groesse", groesse(Json(f.bericht_groesse))},
                                                                        {"zeit", zeitpunkt(f.bericht_zeit)}})
                                : t("einstellungen.kein_bericht"),
                      "matt");
  if (w_protokoll)
    w_protokoll->setzen({}, f.protokoll_dateien == 1 ? t("einstellungen.protokoll_datei_eine")
                            : f.protokoll_dateien > 1
                                ? t("einstellungen.protokoll_dateien", {{"anzahl", app_theme::zahl(f.protokoll_dateien)}})
                                : t("einstellungen.protokoll_leer"));
  // Filled on the first pass only; later refreshes find rows in the table and leave it alone.
  if (t_bibliotheken && t_bibliotheken->zeilen().empty()) {
    std::vector<app_theme::Tabellenzeile> zeilen;
    for (const auto& [name, fassung] : bibliotheken())
      zeilen.push_back({app_theme::Zelle::text_zelle(name), app_theme::Zelle::text_zelle(fassung)});
    t_bibliotheken->zeilen_setzen(std::move(zeilen));
  }
  // One summary message for the whole round, by number of failed details: items and autostart
  // failing together give the plural text with 2.
  if (!f.fehler.empty()) {
    const auto n = static_cast<long long>(f.fehler.size());
    melde(n == 1 ? t("einstellungen.angabe_fehlt") : t("einstellungen.angaben_fehlen", {{"anzahl", app_theme::zahl(n)}}),
           "warn");
  }
  // A gathering can also be started by hand, for example after choosing a folder, while a timer is
  // pending. Cancelling it first keeps a single timer running.
  if (timer_) tk::abbrechen(*timer_);
  timer_.reset();
  // The wait counts from this showing, not from the start of the gathering, and is armed only
  // while the view is active. The callback clears timer_ first, so a timer that has already fired
  // is not cancelled later.
  if (aktiv_ && lebt()) timer_ = tk::nach(AUFFRISCHEN_MS, [this] {
    timer_.reset();
    aktualisieren();
  });
}

}  // namespace qv::view_einstellungen
