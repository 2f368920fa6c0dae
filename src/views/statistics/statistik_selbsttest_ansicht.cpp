// The window run of the statistics view: the window with substitutes of the main
// window, the view in it, and what a step needs to look at it.
#include <algorithm>

#include "foundation/app_config.hpp"
#include "foundation/pfade.hpp"
#include "overlay/sprite_cache.hpp"
#include "tk/warten.hpp"
#include "views/statistics/statistik_selbsttest_teile.hpp"

namespace qv::view_statistik::selbsttest_teile {
namespace {

// Counts the line breaks below a widget in two kinds: hard ones written into the text and soft
// ones made by Tk's wrapping. A text with a newline is counted as hard and skips the soft test, so
// no label counts twice.
Umbrueche umbrueche(const std::string& wurzel) {
  Umbrueche u;
  for (const auto& s : app_theme::texte(wurzel)) {
    if (s.pfad.find('#') != std::string::npos || rufen({"winfo", "ismapped", s.pfad}) != "1") continue;
    if (enthaelt(s.text, "\n")) {
      ++u.hart;
      u.harte.push_back(kurz(s.text, 40));
      continue;
    }
    const auto umbruch = tk::versuchen({s.pfad, "cget", "-wraplength"});
    const auto schrift = tk::versuchen({s.pfad, "cget", "-font"});
    // Widgets without these options are passed over, and so is a wrap length of 0, with which Tk
    // does not wrap by width.
    if (!umbruch || !schrift || umbruch->empty() || *umbruch == "0") continue;
    const int zeile = tk::rufen_als<int>({"font", "metrics", *schrift, "-linespace"});
    // With a line height of 20, a requested height of 40 counts as wrapped and 38 does not. The
    // test on zeile keeps a zero line height from counting everything.
    u.weich += zeile > 0 && tk::rufen_als<int>({"winfo", "reqheight", s.pfad}) >= 2 * zeile;
  }
  return u;
}

}  // namespace

// Brings the window to rest before it is measured or photographed: pending events first, then the
// layout, then the view's own delayed work. A timeout is printed by warten and otherwise ignored
// here.
void Ansichtslauf::ruhe() {
  tk::abarbeiten();
  rufen({"update", "idletasks"});
  // A new width reaches the flowing texts, and the chart its redraw, a moment
  // after the last resize: a photo before that shows an empty chart.
  if (v_ && v_->breiten_id) (void)warten([&] { return !v_->breiten_id; });
  // The view may hold no chart, so both pointers are tested at each poll.
  const auto diagramm_wartet = [&] { return v_ && v_->diagramm && v_->diagramm->redraw_geplant(); };
  if (diagramm_wartet()) (void)warten([&] { return !diagramm_wartet(); });
}

bool Ansichtslauf::warten(const std::function<bool()>& bedingung) {
  // Events are handled before each test of the condition, because what is waited for comes about
  // through those events.
  const bool da = tk::warten_bis([&] {
    tk::abarbeiten();
    return bedingung();
  }, fensterlauf::FRIST);
  if (!da) std::cout << "    Zeitlimit überschritten" << std::endl;
  return da;
}

void Ansichtslauf::foto(const std::string& name) {
  ruhe();
  // The name is recorded only when the photo succeeded, so a_.fotos lists pictures that were
  // really taken.
  if (lauf_.foto(name + ".png")) a_.fotos.push_back(name);
}

void Ansichtslauf::nach_oben() {
  if (auto r = tk::versuchen({leinwand(), "yview", "moveto", 0.0}); !r) std::cout << "    rollen fehlgeschlagen: " << r.error() << "\n";
  ruhe();
}

void Ansichtslauf::zur_karte() {
  if (!v_->einzelkarte) return;
  ruhe();
  const std::string c = leinwand();
  // The difference of the screen positions is the card's place in the visible part; canvasy 0 adds
  // how far the canvas is scrolled. A card 150 below the canvas top, scrolled by 456, lies at 606.
  const double oben = tk::rufen_als<int>({"winfo", "rooty", v_->einzelkarte->pfad()}) -
                      tk::rufen_als<int>({"winfo", "rooty", c}) + tk::rufen_als<double>({c, "canvasy", 0});
  const int hoehe = tk::rufen_als<int>({"winfo", "height", v_->inhalt});
  // moveto takes a fraction of the whole height: (606 - 6) / 2000 gives 0.3, which leaves 6 pixels
  // above the card. The two max calls keep out a negative fraction and a division by zero.
  rufen({c, "yview", "moveto", std::max(0.0, (oben - 6.0) / std::max(1, hoehe))});
  ruhe();
}

std::vector<std::string> Ansichtslauf::texte_unter(const std::string& w) {
  std::vector<std::string> aus;
  for (const auto& s : app_theme::texte(w)) aus.push_back(s.text);
  return aus;
}

int Ansichtslauf::sichtbare_label() {
  const std::string c = leinwand();
  const int oben = tk::rufen_als<int>({"winfo", "rooty", c}), unten = oben + tk::rufen_als<int>({"winfo", "height", c});
  int n = 0;
  for (const auto& s : app_theme::texte(v_->inhalt)) {
    if (helfer::getrimmt(s.text).empty() || s.pfad.find('#') != std::string::npos) continue;
    const int y = tk::rufen_als<int>({"winfo", "rooty", s.pfad});
    // The top edge decides: a label cut off at the lower border still counts, one whose top has
    // scrolled out above does not.
    n += y >= oben && y <= unten;
  }
  return n;
}

// Takes a snapshot of what the widgets show at this moment, so that states can be compared after a
// change of language or period. It settles the window first, otherwise old texts could be read.
Zustandsbild Ansichtslauf::zustandsbild() {
  ruhe();
  Zustandsbild z;
  z.titel = rufen({v_->kopf->titel_label(), "cget", "-text"});
  z.beischrift = rufen({v_->kopf->beischrift_label(), "cget", "-text"});
  for (const auto& k : SEGMENT_SCHLUESSEL) z.segmente.push_back(v_->segmentwahl->knopf_text(std::string(k)));
  z.zeitraum_text = v_->zeitraum_auswahl->angezeigt();
  z.zeitraum_schluessel = v_->zeitraum_auswahl->schluessel();
  z.sichern = v_->sichern_knopf->text();
  z.bericht = v_->kopf->aktion()->text();
  z.legende = v_->diagramm ? rufen({v_->diagramm->legende(), "cget", "-text"}) : "";
  for (const auto& l : leiste_) z.leiste.push_back(rufen({l, "cget", "-text"}));
  // Hidden texts are searched from the root window, sidebar included, while the line breaks below
  // concern the view's frame alone.
  z.beschnitten = app_theme::verdeckte_texte(".");
  z.umbrueche = umbrueche(v_->rahmen());
  if (v_->auswahl_feld) z.feld_schluessel = v_->auswahl_feld->schluessel(), z.feld_text = v_->auswahl_feld->angezeigt();
  z.sichtbar = sichtbare_label();
  return z;
}

// Gives the index into the view's loaded runs, not into the archive. The result is empty both when
// no data is loaded and when no run fits.
std::optional<std::size_t> Ansichtslauf::erster_mit(const std::function<bool(const history_archive::Archivlauf&)>& p) {
  if (!v_->daten) return std::nullopt;
  for (std::size_t i = 0; i < v_->daten->runs.size(); ++i)
    if (p(*v_->daten->runs[i].archiv)) return i;
  return std::nullopt;
}

void Ansichtslauf::bauen() {
  app_theme::thema_setzen();
  app_theme::fenster_einrichten(".");
  auto titel_setzen = [] { (void)tk::versuchen({"wm", "title", ".", "Quarn Videzar \u2013 " + t("statistik.titel")}); };
  titel_setzen();
  rufen({"wm", "geometry", ".", "1180x760+120+60"});
  const std::string leiste = ".leiste";
  rufen({"frame", leiste, "-width", app_theme::mass("leiste_breite"), "-background", farbe("holz_tief"),
         "-borderwidth", 0, "-highlightthickness", 0});
  // Without this, pack would shrink the frame to its children and the width set above would be
  // lost.
  rufen({"pack", "propagate", leiste, 0});
  rufen({"pack", leiste, "-side", "left", "-fill", "y"});
  const std::string marke = app_theme::beschriftung(leiste, "QUARN", "ansichtstitel", "kerze", {"-anchor", "w"});
  rufen({"pack", marke, "-fill", "x", "-padx", 24, "-pady", Wort::liste({28, 0})});
  const std::string unter =
      app_theme::beschriftung(leiste, t("bausteine.leiste.untertitel"), "beischrift", "tinte_matt", {"-anchor", "w"});
  rufen({"pack", unter, "-fill", "x", "-padx", 24, "-pady", Wort::liste({0, 24})});
  // The order must match the keys in the language listener below, which pairs labels and keys by
  // index.
  for (const char* k : {"uebersicht", "statistik", "builds", "videzar", "einstellungen"}) {
    const bool hier = std::string(k) == "statistik";
    const std::string grund = farbe(hier ? "holz_erhoben" : "holz_tief");
    const std::string eintrag = app_theme::neuer_pfad(leiste);
    rufen({"frame", eintrag, "-height", app_theme::mass("leisteneintrag_hoehe"), "-background", grund});
    rufen({"pack", "propagate", eintrag, 0});
    rufen({"pack", eintrag, "-fill", "x"});
    const std::string l = app_theme::beschriftung(eintrag, t(std::string("bausteine.leiste.") + k), "leiste",
                                                  hier ? "tinte" : "tinte_zweit", {"-anchor", "w", "-background", grund});
    rufen({"pack", l, "-fill", "both", "-expand", 1, "-padx", 24});
    leiste_.push_back(l);
  }
  // The handle is kept in hoerer_ because schliessen needs it to take the listener off again; the
  // lambda holds this.
  hoerer_ = sprache::beim_wechsel([this, titel_setzen](const std::string&) {
    titel_setzen();
    const char* keys[] = {"uebersicht", "statistik", "builds", "videzar", "einstellungen"};
    for (std::size_t i = 0; i < leiste_.size(); ++i)
      (void)tk::versuchen({leiste_[i], "configure", "-text", t(std::string("bausteine.leiste.") + keys[i])});
  });
  dienste_.config = &app_config::konfiguration();
  dienste_.sprites = std::make_shared<sprite_cache::SpriteCache>(pfade::daten_dir(), 30, farbe("holz_karte"));
  dienste_.videzar_steuerung = &steuerung_;
  // Arguments arrive as text and kind but are stored as kind and text, the order in which
  // sichern_gemeldet reads them.
  dienste_.melde = [this](const std::string& text, const std::string& art) {
    meldungen_.emplace_back(art, text);
    std::cout << "    melde[" << art << "] " << text << std::endl;
  };
  dienste_.zeige_ansicht = [](const std::string& k) { std::cout << "    zeige_ansicht " << k << std::endl; };
  v_ = std::make_unique<Ansicht>(".", dienste_);
  rufen({"pack", v_->rahmen(), "-side", "left", "-fill", "both", "-expand", 1});
  // The lambda asks for v_.get() when it is called, so it must be gone before the view is;
  // schliessen resets it first.
  eigene_folge_.emplace(pfade::daten_dir(), [this] { app::eigene_builds_weitergeben(&steuerung_, {v_.get()}); });
  v_->aktivieren();
}

void Ansichtslauf::laufen() {
  bauen();
  std::vector<fensterlauf::Szenario> szenarien{zahlen_und_durchgaenge(), einzelkarte()};
  for (auto& sz : eigene_builds()) szenarien.push_back(std::move(sz));
  szenarien.push_back(zeitraum_und_sprachen());
  szenarien.push_back(zustaende());
  // The first load runs on the view's worker: the first step waits for it.
  szenarien.front().schritte.front().bereit = [this] {
    // Events are handled here so that the worker's result can reach the view and clear laedt.
    tk::abarbeiten();
    return !v_->laedt;
  };
  lauf_.starten(std::move(szenarien), [this] { schliessen(); });
  tk::hauptschleife();
}

// Takes things down in the reverse order of their dependence: the run's language listener, the
// callback that uses the view, the view, and last the window.
void Ansichtslauf::schliessen() {
  sprache::nicht_mehr_beim_wechsel(hoerer_);
  // The view's handle is copied before the view goes; selbsttest later asks through it whether the
  // listener has expired.
  if (v_) ansicht_hoerer_ = v_->sprachhoerer;
  eigene_folge_.reset();
  v_.reset();
  (void)tk::versuchen({"destroy", "."});
}

}  // namespace qv::view_statistik::selbsttest_teile
