// Renaming and deleting own builds inside their card, in two steps: the
// first opens the name field or the question, only the second writes. The
// write's change notice brings the running rating engine, the overlay's build
// picker and this view's own builds up to date (app/eigene_builds_folge).
#include "app/videzar_steuerung.hpp"
#include "evaluation/eigene_builds.hpp"
#include "foundation/app_config.hpp"
#include "foundation/helfer.hpp"
#include "foundation/sprache.hpp"
#include "foundation/raum.hpp"
#include "views/builds/ansicht_builds.hpp"

namespace qv::view_builds {

using sprache::t;
using tk::Wort;

void BuildsAnsicht::eigen_bedienung_zeigen() {
  knopf_umbenennen->beschriften(t("eigen.umbenennen"));
  knopf_loeschen->beschriften(t("eigen.loeschen"));
  eigen_nein->beschriften(t("eigen.abbrechen"));
  const bool eigen = ist_eigen(angesehen);
  if (!eigen) eigen_modus.clear();
  if (eigen_modus.empty()) {
    verbergen_falls(eigen_aktion);
    if (eigen) {
      zeigen_falls_nicht(knopf_loeschen->pfad(), {"-side", "right", "-padx", Wort::liste({8, 0})});
      zeigen_falls_nicht(knopf_umbenennen->pfad(), {"-side", "right", "-padx", Wort::liste({8, 0})});
    } else {
      verbergen_falls(knopf_loeschen->pfad());
      verbergen_falls(knopf_umbenennen->pfad());
    }
    fusszeile_ordnen();
    return;
  }
  verbergen_falls(knopf_loeschen->pfad());
  verbergen_falls(knopf_umbenennen->pfad());
  if (eigen_modus == "umbenennen") {
    still({eigen_frage, "configure", "-text", t("eigen.name_label")});
    still({eigen_hinweis, "configure", "-text", ""});
    zeigen_falls_nicht(eigen_name->pfad(), {"-side", "left", "-padx", Wort::liste({0, 8}), "-before", eigen_ok->pfad()});
    eigen_ok->beschriften(t("eigen.speichern"));
  } else {
    still({eigen_frage, "configure", "-text", t("eigen.loeschen_frage", {{"name", buildname(angesehen)}})});
    still({eigen_hinweis, "configure", "-text", t("eigen.loeschen_hinweis")});
    verbergen_falls(eigen_name->pfad());
    eigen_ok->beschriften(t("eigen.loeschen_ja"));
  }
  zeigen_falls_nicht(eigen_aktion, {"-side", "top", "-fill", "x", "-pady", Wort::liste({20, 0}), "-before", fusszeile});
  // The field or the question opens at the card's foot, often below what shows.
  app_theme::in_sicht_bringen(eigen_aktion);
}

void BuildsAnsicht::eigen_umbenennen_start() {
  eigen_modus = "umbenennen";
  eigen_name->text_setzen(buildname(angesehen));
  eigen_bedienung_zeigen();
  still({"focus", eigen_name->feld()});
  still({eigen_name->feld(), "selection", "range", 0, "end"});
  still({eigen_name->feld(), "icursor", "end"});
}

void BuildsAnsicht::eigen_loeschen_fragen() {
  eigen_modus = "loeschen";
  eigen_bedienung_zeigen();
}

void BuildsAnsicht::eigen_abbrechen() {
  eigen_modus.clear();
  eigen_bedienung_zeigen();
}

void BuildsAnsicht::eigen_bestaetigen() {
  const auto* build = build_zu(angesehen);
  if (!build || !build->eigen()) {
    eigen_abbrechen();
    return;
  }
  const std::string dateislug = build->dateislug.empty() ? build->slug : build->dateislug;
  const std::string alt = build->name;
  if (eigen_modus == "umbenennen") {
    const std::string neu(helfer::getrimmt(eigen_name->text()));
    if (neu.empty()) {
      melden(t("eigen.name_leer"), "warn");
      return;
    }
    if (neu == alt) {
      eigen_abbrechen();
      return;
    }
    try {
      const auto gespeichert = eigene_builds::umbenennen(dateislug, neu, datenordner);
      melden(t("eigen.umbenannt", {{"alt", alt}, {"neu", gespeichert.name}}), "gut");
    } catch (...) {
      melden(t("eigen.anlegen_fehler", {{"grund", helfer::ausnahme_meldung(std::current_exception())}}), "fehler");
      return;
    }
  } else if (eigen_modus == "loeschen") {
    const bool war_aktiv = aktiver_slug() == build->slug;
    try {
      if (eigene_builds::loeschen(dateislug, datenordner)) melden(t("eigen.geloescht", {{"name", alt}}), "gut");
    } catch (...) {
      melden(t("eigen.anlegen_fehler", {{"grund", helfer::ausnahme_meldung(std::current_exception())}}), "fehler");
      return;
    }
    // A running overlay hears of it and stops rating against a build that no longer exists.
    if (war_aktiv && konfig) konfig->aktives_build_setzen(std::nullopt);
    angesehen = std::string(EIGEN_LEER);
  } else {
    eigen_abbrechen();
    return;
  }
  // The store tells whoever shows own builds, this view among them, that they changed.
  eigen_modus.clear();
  eigen_bedienung_zeigen();
}

}  // namespace qv::view_builds
