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
using json_io::Json;
using sprache::t;
using tk::rufen;
using tk::Wort;

namespace {

constexpr double FRISCH_S = 30.0;

const Json* feld(const Json* satz, const char* name) {
  if (!satz || !satz->is_object()) return nullptr;
  const auto it = satz->find(name);
  return it == satz->end() || it->is_null() ? nullptr : &*it;
}

std::string zustand_von(const Json* satz) {
  const Json* z = feld(satz, "zustand");
  return z && z->is_string() && !z->get<std::string>().empty() ? z->get<std::string>() : "ok";
}

std::string uhrzeit(double sekunden) {
  const std::time_t t = static_cast<std::time_t>(std::floor(sekunden));
  std::tm tm{};
  localtime_r(&t, &tm);
  return fmt::format("{:02}:{:02}:{:02}", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

long long ganz(const Json& wert) {
  return wert.is_number() ? ganzzahl::aus<long long>(std::round(wert.get<double>())).value_or(0) : 0;
}

}  // namespace

double Ansicht::jetzt_s() const { return zeit::sekunden_seit_1970(); }

void Ansicht::vorschau_zeichnen() {
  if (!existiert() || !marke_zustand) return;
  const bool an = kopfschalter->an();
  const bool laeuft = spiel_laeuft();
  const Json* satz = letzte_ ? &letzte_->satz : nullptr;
  std::optional<double> alter;
  if (const Json* z = feld(satz, "zeit"))
    if (const auto s = als_zeitstempel(*z)) alter = jetzt_s() - *s;
  const bool frisch = alter && *alter < FRISCH_S;
  const std::string zustand = zustand_von(satz);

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

  const auto [gross, meta] = vorschautexte(an, laeuft, satz, alter);
  rufen({zeile_gross, "configure", "-text", gross});
  rufen({zeile_meta, "configure", "-text", meta});

  if (!an || !frisch) {
    liste_zeichnen({});
  } else if (letzte_->zeilen) {
    liste_zeichnen(*letzte_->zeilen);
  }
  // A fresh report without rows (nothing changed, or a tick without a
  // picture) keeps the rows shown, as the overlay itself does.
}

std::pair<std::string, std::string> Ansicht::vorschautexte(bool an, bool laeuft, const Json* satz,
                                                            std::optional<double> alter) const {
  if (!an) return {t("videzar.ansicht.zustand_aus"), t("videzar.ansicht.zustand_aus_zusatz")};
  if (!laeuft) return {t("videzar.ansicht.zustand_kein_spiel"), t("videzar.ansicht.zustand_kein_spiel_zusatz")};
  if (!alter) return {t("videzar.ansicht.zustand_noch_nichts"), t("videzar.ansicht.zustand_noch_nichts_zusatz")};
  if (*alter > FRISCH_S)
    return {t("videzar.ansicht.zustand_lange_nichts"),
            t("videzar.ansicht.zustand_lange_nichts_zusatz", {{"wann", vor_wie_lange(*alter)}})};

  const std::string zustand = zustand_von(satz);
  std::string gross;
  if (zustand == "ok") {
    if (const Json* gefunden = feld(satz, "gefunden")) {
      const Json* felder = feld(satz, "felder");
      const long long anzahl = felder && ganz(*felder) != 0 ? ganz(*felder) : TURMFAECHER;
      gross = t("videzar.ansicht.zustand_felder", {{"gefunden", ganz(*gefunden)}, {"felder", anzahl}});
    } else {
      gross = t("videzar.ansicht.zustand_shop");
    }
    if (const Json* turm = feld(satz, "turm"))
      gross = t("videzar.ansicht.zustand_mit_turm", {{"kopf", gross}, {"turm", ganz(*turm)}, {"gesamt", TURMFAECHER}});
  } else {
    gross = zustandstext(zustand);
  }
  if (const Json* meldung = feld(satz, "meldung"); meldung && meldung->is_string() && !meldung->get<std::string>().empty())
    gross = meldung->get<std::string>();

  std::vector<std::string> teile;
  if (const Json* z = feld(satz, "zeit"))
    if (const auto s = als_zeitstempel(*z))
      teile.push_back(t("videzar.ansicht.meta_letzte", {{"uhr", uhrzeit(*s)}, {"wann", vor_wie_lange(*alter)}}));
  if (const Json* d = feld(satz, "dauer_ms"); d && d->is_number())
    if (const auto ms = ganzzahl::aus<long long>(std::round(d->get<double>())))
      teile.push_back(at::zahl(*ms, 0, " ms"));
  const Json* takt = feld(satz, "takt_s");
  const Json gespeichert = konfig_->get("videzar.taktrate_s");
  const Json* wert = takt && takt->is_number() ? takt : gespeichert.is_number() ? &gespeichert : nullptr;
  if (wert) teile.push_back(t("videzar.ansicht.meta_takt", {{"wert", at::zahl(*wert, 1, " s")}}));
  if (const Json* g = feld(satz, "gedrosselt"); g && *g == true) teile.push_back(t("videzar.ansicht.meta_gedrosselt"));
  if (zustand == "pausiert") teile.push_back(t("videzar.ansicht.meta_pausiert"));
  std::string meta;
  for (const auto& teil : teile) meta += (meta.empty() ? "" : std::string(TRENNZEICHEN)) + teil;
  return {gross, meta};
}

void Ansicht::liste_zeichnen(const std::vector<ergebniszeilen::Ergebniszeile>& zeilen) {
  auto neu = std::pair{sprache::aktuelle_sprache(), zeilen};
  if (listenstand_ == neu) return;
  listenstand_ = std::move(neu);
  for (const auto& zeile : zeilen_) (void)tk::versuchen({"destroy", zeile.pfad()});
  zeilen_.clear();
  if (zeilen.empty()) {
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
    zeilen_.push_back(std::move(zeile));
  }
  fussnote_zeichnen(luecke);
}

void Ansicht::fussnote_zeichnen(bool noetig) {
  const bool gezeigt = rufen({"winfo", "manager", fussnote_luecke}) == "pack";
  if (noetig && !gezeigt)
    rufen({"pack", fussnote_luecke, "-anchor", "w", "-fill", "x", "-pady", Wort::liste({8, 0}), "-after", liste});
  else if (!noetig && gezeigt)
    rufen({"pack", "forget", fussnote_luecke});
}

}  // namespace qv::view_videzar
