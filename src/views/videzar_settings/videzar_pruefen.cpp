// The recognition check at the foot of the preview card: the button starts one
// diagnosis on the thread quarn-diagnose; its outcome becomes a message line
// and a table of the shop fields with the best match of each.
#include "foundation/app_theme.hpp"
#include "foundation/faeden.hpp"
#include "foundation/sprache.hpp"
#include "foundation/tabelle.hpp"
#include "platform/oeffner.hpp"
#include "tk/tk.hpp"
#include "views/videzar_settings/videzar_ansicht.hpp"

namespace qv::view_videzar {

namespace at = app_theme;
using json_io::Json;
using sprache::t;
using tk::rufen;
using tk::Wort;

namespace {

// Destroys the widgets by their Tk paths. The callers reset diagnose_tabelle right afterwards,
// because that object would otherwise go on naming widgets that are gone.
void bereich_leeren(const std::string& bereich) {
  for (const auto& kind : tk::als_liste(rufen({"winfo", "children", bereich}))) (void)tk::versuchen({"destroy", kind});
  // An emptied frame keeps its last size unless asked again.
  rufen({bereich, "configure", "-height", 1});
}

// The mark wins over grund, and whatever is neither taken nor "leer" is shown as below the
// threshold, a field with an empty grund included.
at::Zelle ausgang(const Diagnosefeld& f) {
  if (f.genommen) return at::Zelle::text_zelle(t("videzar.ansicht.stand_uebernommen"), "kern");
  if (f.grund == "leer") return at::Zelle::text_zelle(t("videzar.ansicht.stand_leer"), "tinte_matt");
  return at::Zelle::text_zelle(t("videzar.ansicht.stand_unter_schwelle"), "situativ");
}

}  // namespace

void Ansicht::diagnose_starten() {
  if (pruefung_laeuft_) return;
  // Set before the thread starts and cleared first thing in diagnose_fertig, so a second click in
  // between does nothing.
  pruefung_laeuft_ = true;
  knopf_pruefen->sperren(true, t("videzar.ansicht.knopf_pruefen_laeuft"));
  rufen({pruef_meldung, "configure", "-text", t("videzar.ansicht.pruef_laeuft"), "-foreground",
         at::farbe("tinte_matt")});
  bereich_leeren(diagnose_bereich);
  diagnose_tabelle.reset();
  // Remembers which run of the view asked; diagnose_fertig compares the number with lauf_ to
  // notice that the view was left meanwhile.
  const long long lauf = lauf_;
  // The function to run is copied and rueckgabe() is called before the thread exists, so the
  // worker does not read these from the view. It passes this on to the callback without touching a
  // widget itself.
  faden_starten("quarn-diagnose", [lauf, lauf_fn = diagnose_lauf, zurueck = rueckgabe(), this] {
    Diagnoseergebnis e;
    try {
      e = lauf_fn();
    } catch (const std::exception& f) {
      e.meldung = t("videzar.ansicht.diagnose_start_fehler", {{"grund", f.what()}});
    }
    zurueck([this, lauf, e] { diagnose_fertig(lauf, e); });
  });
}

void Ansicht::diagnose_fertig(long long lauf, const Diagnoseergebnis& e) {
  // Comes before both early returns; a flag left set would make diagnose_starten return at once
  // from then on.
  pruefung_laeuft_ = false;
  if (!existiert()) return;
  knopf_pruefen->sperren(false, t("videzar.ansicht.knopf_pruefen"));
  if (lauf != lauf_) {
    // The view was left during the check: the result is not shown, and the
    // line no longer claims that a check runs.
    rufen({pruef_meldung, "configure", "-text", t("videzar.ansicht.pruef_erklaerung"), "-foreground",
           at::farbe("tinte_matt")});
    return;
  }
  rufen({pruef_meldung, "configure", "-text", e.meldung, "-foreground", at::farbe(e.ok ? "tinte_zweit" : "situativ")});
  bereich_leeren(diagnose_bereich);
  diagnose_tabelle.reset();
  // Leaves diagnoseordner_ as it was, so the folder of an earlier check can still be opened.
  if (e.felder.empty()) return;
  diagnoseordner_ = e.ordner;
  // Tk names no manager for a widget that is not laid out, so the button is packed once and left
  // in place by later checks.
  if (diagnoseordner_ && rufen({"winfo", "manager", knopf_bilder->pfad()}) != "pack")
    rufen({"pack", knopf_bilder->pfad(), "-side", "left", "-padx", Wort::liste({8, 0})});
  std::vector<at::Spalte> spalten;
  const auto spalte = [&](const char* titel, const char* typ, int minbreite, int gewicht) {
    at::Spalte s(t(titel));
    s.typ = typ, s.minbreite = minbreite, s.gewicht = gewicht, s.sortierbar = false;
    spalten.push_back(std::move(s));
  };
  spalte("videzar.ansicht.spalte_feld", "zahl", 50, 0);
  spalte("videzar.ansicht.spalte_treffer", "text", 60, 3);
  spalte("videzar.ansicht.spalte_paket", "text", 60, 2);
  spalte("videzar.ansicht.spalte_punkte", "zahl", 70, 0);
  spalte("videzar.ansicht.spalte_ergebnis", "text", 130, 1);
  std::vector<at::Tabellenzeile> zeilen;
  for (const auto& f : e.felder) {
    Json nummer = f.feld;
    try {
      // Turns the printed digits into a number for the numeric column. If they do not fit, nummer
      // keeps the text it was given above.
      nummer = std::stoll(f.feld);
    } catch (const std::exception&) {
    }
    // A field without candidates has no name, pack or score and shows placeholders in those three
    // cells.
    zeilen.push_back({at::Zelle::wert(nummer), at::Zelle::text_zelle(f.name.value_or(std::string(at::LEERWERT))),
                      at::Zelle::text_zelle(f.pack.value_or(std::string(at::LEERWERT))),
                      f.punkte ? at::Zelle::text_zelle(at::zahl(*f.punkte, 3)) : at::Zelle::leer(), ausgang(f)});
  }
  std::string fussnote =
      t("videzar.ansicht.diagnose_fussnote", {{"ordner", diagnoseordner_ ? diagnoseordner_->string() : ""}});
  if (sprache::aktuelle_sprache() != "de") fussnote += " " + t("videzar.ansicht.diagnose_nur_deutsch");
  at::Tabellenoptionen optionen;
  optionen.sortierbar = false;
  optionen.fussnote = fussnote;
  diagnose_tabelle.emplace(diagnose_bereich, std::move(spalten), std::move(zeilen), std::move(optionen));
  rufen({"pack", diagnose_tabelle->pfad(), "-fill", "x", "-pady", Wort::liste({8, 0})});
}

void Ansicht::bilder_oeffnen() {
  // Without a folder from a check, diagnose_ordner() supplies the path and tries to create it. The
  // directory test below still matters, since creation can fail and a remembered folder may have
  // been deleted since.
  const std::filesystem::path ordner = diagnoseordner_ ? *diagnoseordner_ : diagnose_ordner();
  std::error_code ec;
  if (!std::filesystem::is_directory(ordner, ec)) {
    melde(t("videzar.ansicht.bilder_fehlen", {{"ordner", ordner.string()}}), "warn");
    return;
  }
  if (const auto r = platform::ordner_oeffnen(ordner); !r)
    melde(t("videzar.ansicht.ordner_fehler", {{"grund", r.error()}}), "fehler");
}

}  // namespace qv::view_videzar
