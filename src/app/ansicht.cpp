#include "app/ansicht.hpp"

#include <mutex>

#include "foundation/app_theme.hpp"
#include "foundation/bausteine.hpp"
#include "foundation/sprache.hpp"
#include "tk/tk.hpp"

namespace qv::app {
namespace {

using sprache::t;

std::mutex fabriken_mutex;
// Built on the first call, so an entry made during static initialisation already finds the map.
// Callers must hold fabriken_mutex.
std::map<std::string, Fabrik>& fabriken() {
  static std::map<std::string, Fabrik> f;
  return f;
}

// The panels' own margin: none for a view that the main window already packs
// with the window margin around it.
int eigener_rand(std::string_view schluessel) {
  const auto* zeile = ansichtszeile(schluessel);
  // Exactly one side adds the margin: videzar has rand set, so the main window pads it and this
  // gives 0. A key without a row gets the margin here.
  return zeile && zeile->rand ? 0 : app_theme::abstand("fensterrand");
}

std::string leerer_rahmen(const std::string& eltern) {
  const std::string pfad = app_theme::neuer_pfad(eltern);
  tk::rufen({"frame", pfad, "-background", app_theme::farbe("holz_tief"), "-borderwidth", 0,
             "-highlightthickness", 0});
  return pfad;
}

// Stands for a view whose component is not there yet; follows the language.
class Platzhalter : public Ansicht {
 public:
  Platzhalter(const std::string& eltern, std::string_view schluessel)
      : schluessel_(schluessel),
        rahmen_(leerer_rahmen(eltern)),
        kopf_(rahmen_, beschriftung(schluessel_), t("anwendung.nicht_gebaut")) {
    const int rand = eigener_rand(schluessel_);
    tk::rufen({"pack", kopf_.pfad(), "-side", "top", "-fill", "x", "-padx", rand, "-pady", rand});
  }
  const std::string& rahmen() const override { return rahmen_; }
  void texte_erneuern() override { kopf_.setzen(beschriftung(schluessel_), t("anwendung.nicht_gebaut")); }

 private:
  // The order of these members matters: kopf_ is built from schluessel_ and rahmen_, so both must
  // be declared before it.
  std::string schluessel_;
  std::string rahmen_;
  app_theme::Ansichtskopf kopf_;
};

class Fehleransicht : public Ansicht {
 public:
  Fehleransicht(const std::string& eltern, std::string_view schluessel, const std::string& fehler)
      : rahmen_(leerer_rahmen(eltern)) {
    const int rand = eigener_rand(schluessel);
    app_theme::Ansichtskopf kopf(rahmen_, beschriftung(schluessel), t("anwendung.fehler_kopf"));
    // Padding above only; the card below brings its own gap of 24.
    tk::rufen({"pack", kopf.pfad(), "-side", "top", "-fill", "x", "-padx", rand, "-pady", tk::Wort::liste({rand, 0})});
    app_theme::Karte karte(rahmen_, t("anwendung.fehler_karte"));
    tk::rufen({"pack", karte.pfad(), "-side", "top", "-fill", "x", "-padx", rand, "-pady", tk::Wort::liste({24, 0})});
    const std::string text = app_theme::beschriftung(karte.inhalt(), fehler, "text", "niederlage",
                                                     {"-wraplength", 700, "-justify", "left"});
    tk::rufen({"pack", text, "-side", "top", "-anchor", "w"});
    const std::string fuss = app_theme::beschriftung(karte.inhalt(), t("anwendung.fehler_fuss"), "erklaertext",
                                                     "tinte_matt", {"-wraplength", 700, "-justify", "left"});
    tk::rufen({"pack", fuss, "-side", "top", "-anchor", "w", "-pady", tk::Wort::liste({8, 0})});
  }
  const std::string& rahmen() const override { return rahmen_; }

 private:
  std::string rahmen_;
};

}  // namespace

// The result points into the constant table, so it stays valid for the whole run; null for an
// unknown key.
const Ansichtszeile* ansichtszeile(std::string_view schluessel) {
  for (const auto& z : ANSICHTEN)
    if (z.schluessel == schluessel) return &z;
  return nullptr;
}

std::string beschriftung(std::string_view schluessel) {
  const auto* z = ansichtszeile(schluessel);
  return z ? t(z->beschriftung) : std::string(schluessel);
}

void fabrik_eintragen(std::string_view schluessel, Fabrik fabrik) {
  std::lock_guard sperre(fabriken_mutex);
  // A second entry under the same key replaces the first.
  fabriken()[std::string(schluessel)] = std::move(fabrik);
}

std::map<std::string, Fabrik> eingetragene_fabriken() {
  std::lock_guard sperre(fabriken_mutex);
  // The copy is made while the lock is held; factories entered later don't appear in it.
  return fabriken();
}

std::unique_ptr<Ansicht> platzhalter(const std::string& eltern, std::string_view schluessel) {
  return std::make_unique<Platzhalter>(eltern, schluessel);
}

std::unique_ptr<Ansicht> fehleransicht(const std::string& eltern, std::string_view schluessel,
                                       const std::string& fehler) {
  return std::make_unique<Fehleransicht>(eltern, schluessel, fehler);
}

}  // namespace qv::app
