// The preview card "What the overlay detects": the state badge, one sentence
// on what is going on, the time, duration and interval of the last tick, and
// the rated offers as the recognition reported them.
#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "foundation/app_theme.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/sprache.hpp"
#include "foundation/zeit.hpp"
#include "tk/tk.hpp"
#include "views/videzar_settings/videzar_ansicht.hpp"
#include "views/videzar_settings/videzar_texte.hpp"

namespace qv::view_videzar {

namespace at = app_theme;
using sprache::t;
using tk::rufen;
using tk::Wort;

namespace {

// Age in seconds below which a report counts as fresh. With the switch on and the game running, a
// report 12 s old drives badge, text and list; at 45 s the list is emptied and the text says how
// long nothing has come.
constexpr double FRISCH_S = 30.0;

// No report and an empty state both read as "ok", so "ok" alone does not prove that anything was
// detected. Callers look at the report's age before they trust it.
std::string zustand_von(const videzar::Taktbericht* bericht) {
  return bericht && !bericht->zustand.empty() ? bericht->zustand : "ok";
}

// The report's time, when it has one that can be read.
std::optional<double> zeit_von(const videzar::Taktbericht* bericht) {
  // A NaN time would make each later age comparison false and could not be cast to whole seconds,
  // so it counts as no time at all.
  if (!bericht || !bericht->zeit || !std::isfinite(*bericht->zeit)) return std::nullopt;
  return bericht->zeit;
}

std::string uhrzeit(double sekunden) {
  // The fraction is dropped, so 59.9 s still shows second 59. localtime_r fills the local tm
  // instead of the buffer that localtime shares between callers.
  const std::time_t t = static_cast<std::time_t>(std::floor(sekunden));
  std::tm tm{};
  localtime_r(&t, &tm);
  return fmt::format("{:02}:{:02}:{:02}", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

}  // namespace

double Ansicht::jetzt_s() const { return zeit::sekunden_seit_1970(); }

// Redraws badge, both text lines and list from the last report. It does nothing while the window
// or the badge is missing, so it may be called before the card is built.
void Ansicht::vorschau_zeichnen() {
  if (!existiert() || !marke_zustand) return;
  const bool an = kopfschalter->an();
  const bool laeuft = spiel_laeuft();
  const videzar::Taktbericht* bericht = letzte_ ? &*letzte_ : nullptr;
  std::optional<double> alter;
  // The age stays empty without a readable time. A report at 100 s seen at 112 s is 12 s old; a
  // time ahead of the clock gives a negative age and counts as fresh.
  if (const auto s = zeit_von(bericht)) alter = jetzt_s() - *s;
  const bool frisch = alter && *alter < FRISCH_S;
  const std::string zustand = zustand_von(bericht);

  // The first match wins: switched off beats unlocked, unlocked beats a missing game, and the
  // state word counts only while the report is fresh.
  if (!an)
    marke_zustand->setzen(t("videzar.ansicht.aus"), "tinte_matt");
  else if (entsperrt_)
    marke_zustand->setzen(t("videzar.ansicht.marke_entsperrt"), "kerze");
  else if (!laeuft)
    marke_zustand->setzen(t("videzar.ansicht.marke_wartet"), "tinte_matt");
  else if (frisch && zustand == "ok")
    marke_zustand->setzen(t("videzar.ansicht.marke_laeuft"), "sieg");
  else if (frisch)
    marke_zustand->setzen(t("videzar.ansicht.marke_pausiert"), "situativ");
  else
    marke_zustand->setzen(t("videzar.ansicht.marke_startet"), "tinte_matt");

  const auto [gross, meta] = vorschautexte(an, laeuft, bericht, alter);
  rufen({zeile_gross, "configure", "-text", gross});
  rufen({zeile_meta, "configure", "-text", meta});

  if (!an || !frisch) {
    liste_zeichnen({});
  } else if (letzte_->ergebnisse) {
    liste_zeichnen(*letzte_->ergebnisse);
  }
  // A fresh report without rows (nothing changed, or a tick without a
  // picture) keeps the rows shown, as the overlay itself does.
}

std::pair<std::string, std::string> Ansicht::vorschautexte(bool an, bool laeuft, const videzar::Taktbericht* bericht,
                                                            std::optional<double> alter) const {
  if (!an) return {t("videzar.ansicht.zustand_aus"), t("videzar.ansicht.zustand_aus_zusatz")};
  if (!laeuft) return {t("videzar.ansicht.zustand_kein_spiel"), t("videzar.ansicht.zustand_kein_spiel_zusatz")};
  // The age was computed from the report's own time, so an age that is set also proves that
  // bericht is not null. The dereference below rests on this check.
  if (!alter) return {t("videzar.ansicht.zustand_noch_nichts"), t("videzar.ansicht.zustand_noch_nichts_zusatz")};
  if (*alter > FRISCH_S)
    return {t("videzar.ansicht.zustand_lange_nichts"),
            t("videzar.ansicht.zustand_lange_nichts_zusatz", {{"wann", vor_wie_lange(*alter)}})};

  // Every case above returned without a report: from here on there is one.
  const videzar::Taktbericht& b = *bericht;
  const std::string zustand = zustand_von(bericht);
  std::string gross;
  if (zustand == "ok") {
    if (b.gefunden) {
      // A missing field count and a count of 0 both fall back to the six tower places: 4 found
      // with felder 0 reads as 4 of 6.
      const int felder = b.felder.value_or(0) != 0 ? *b.felder : TURMFAECHER;
      gross = t("videzar.ansicht.zustand_felder", {{"gefunden", *b.gefunden}, {"felder", felder}});
    } else {
      gross = t("videzar.ansicht.zustand_shop");
    }
    if (b.turm)
      gross = t("videzar.ansicht.zustand_mit_turm", {{"kopf", gross}, {"turm", *b.turm}, {"gesamt", TURMFAECHER}});
  } else {
    gross = zustandstext(zustand);
  }
  // A message in the report replaces the whole sentence, the tower part included.
  if (b.meldung && !b.meldung->empty()) gross = *b.meldung;

  std::vector<std::string> teile;
  if (const auto s = zeit_von(bericht))
    teile.push_back(t("videzar.ansicht.meta_letzte", {{"uhr", uhrzeit(*s)}, {"wann", vor_wie_lange(*alter)}}));
  // A duration that does not fit the integer type is left out; 412.6 ms is rounded to 413.
  if (b.dauer_ms)
    if (const auto ms = ganzzahl::aus<long long>(std::round(*b.dauer_ms))) teile.push_back(at::zahl(*ms, 0, " ms"));
  const double takt = b.takt_s ? *b.takt_s : konfig_->lesen(app_config::schluessel::VIDEZAR_TAKTRATE_S);
  teile.push_back(t("videzar.ansicht.meta_takt", {{"wert", at::zahl(takt, 1, " s")}}));
  if (b.gedrosselt == true) teile.push_back(t("videzar.ansicht.meta_gedrosselt"));
  if (zustand == "pausiert") teile.push_back(t("videzar.ansicht.meta_pausiert"));
  std::string meta;
  for (const auto& teil : teile) meta += (meta.empty() ? "" : std::string(TRENNZEICHEN)) + teil;
  return {gross, meta};
}

void Ansicht::liste_zeichnen(const std::vector<ergebniszeilen::Ergebniszeile>& zeilen) {
  // The language is part of the remembered state because the rows hold finished texts: after a
  // language switch the same offers must be drawn again.
  auto neu = std::pair{sprache::aktuelle_sprache(), zeilen};
  if (listenstand_ == neu) return;
  listenstand_ = std::move(neu);
  for (const auto& zeile : zeilen_) (void)tk::versuchen({"destroy", zeile.pfad()});
  zeilen_.clear();
  if (zeilen.empty()) {
    // Tk's packer does not shrink a container when its last child goes, so the height is set by
    // hand.
    rufen({liste, "configure", "-height", 1});
    fussnote_zeichnen(false);
    return;
  }
  bool luecke = false;
  for (const auto& z : zeilen) {
    Erkennungszeile zeile(liste);
    zeile.fuellen(z);
    rufen({"pack", zeile.pfad(), "-fill", "x"});
    luecke = luecke || zeile.nur_englisch();
    // The row is moved last, after its path and its language mark have been read.
    zeilen_.push_back(std::move(zeile));
  }
  fussnote_zeichnen(luecke);
}

void Ansicht::fussnote_zeichnen(bool noetig) {
  // Asking Tk who manages the footnote avoids a second flag that could drift from what is on
  // screen.
  const bool gezeigt = rufen({"winfo", "manager", fussnote_luecke}) == "pack";
  if (noetig && !gezeigt)
    rufen({"pack", fussnote_luecke, "-anchor", "w", "-fill", "x", "-pady", Wort::liste({8, 0}), "-after", liste});
  else if (!noetig && gezeigt)
    rufen({"pack", "forget", fussnote_luecke});
}

}  // namespace qv::view_videzar
