// The items segment (the leaderboard) and the view's actions: the period,
// wiki pages, archive now and the detailed report.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "exchange/report.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pfade.hpp"
#include "game/run_schema.hpp"
#include "platform/oeffner.hpp"
#include "tk/tk.hpp"
#include "views/statistics/view_statistik.hpp"

namespace qv::view_statistik {
namespace {

namespace fs = std::filesystem;
using app_theme::farbe;
using sprache::t;
using tk::rufen;
using tk::Wort;

bool ist_web_adresse(std::string_view url) {
  const std::string klein = helfer::klein_ascii(helfer::getrimmt(url));
  return klein.starts_with("https://") || klein.starts_with("http://");
}

}  // namespace

// Turns a path into a file URI by making it absolute and percent-encoding the bytes outside the
// unreserved set; slashes stay as separators. A space (0x20) becomes "%20": 0x20 >> 4 is 2 and
// 0x20 & 15 is 0.
std::string datei_uri(const fs::path& pfad) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string aus = "file://";
  // The bytes are taken as unsigned char: a negative value would be invalid for isalnum and would
  // index HEX out of range. A two-byte UTF-8 letter such as C3 BC comes out as "%C3%BC".
  for (unsigned char c : fs::absolute(pfad).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      aus += static_cast<char>(c);
    } else {
      aus += '%';
      aus += HEX[c >> 4];
      aus += HEX[c & 15];
    }
  }
  return aus;
}

// Builds one column of the leaderboard: filter by the sign of delta, sort, then cut to LISTE_MAX.
// With gesamt given, the caller also learns how many items qualified before the cut.
std::vector<Bestenzeile> Ansicht::bestenliste(bool positiv, std::size_t* gesamt) const {
  std::vector<Bestenzeile> zeilen;
  for (const auto& e : daten->bilanz) {
    // A delta of exactly 0 fails both tests, so such an item is in neither column;
    // gegenstaende_notiz counts those separately.
    if (positiv ? e.delta <= 0 : e.delta >= 0) continue;
    Bestenzeile z;
    z.slug = e.bilanz.slug;
    z.name = item_name(e.bilanz.slug, e.bilanz.name, daten->identitaet.get());
    z.in_siegen = e.bilanz.in_siegen, z.in_niederlagen = e.bilanz.in_niederlagen;
    z.vorkommen = e.bilanz.vorkommen, z.delta = e.delta, z.url = e.url;
    zeilen.push_back(std::move(z));
  }
  // Ranks by the strength of the effect: for the negative column -0.3 stands before -0.1. With
  // equal deltas the item seen more often goes first, and nullopt reports a full tie to the sort
  // below.
  const auto vor = [positiv](const Bestenzeile& a, const Bestenzeile& b) -> std::optional<bool> {
    if (a.delta != b.delta) return positiv ? a.delta > b.delta : a.delta < b.delta;
    if (a.vorkommen != b.vorkommen) return a.vorkommen > b.vorkommen;
    return std::nullopt;
  };
  // Which items a column holds where it cuts a tie, and in which order a tie reads, must
  // not change with the language: a tie goes by the slug, which both languages share.
  std::ranges::sort(zeilen, [&vor](const Bestenzeile& a, const Bestenzeile& b) { return vor(a, b).value_or(a.slug < b.slug); });
  // Has to be taken before the resize, or the number of items left out could not be worked out.
  if (gesamt) *gesamt = zeilen.size();
  if (zeilen.size() > LISTE_MAX) zeilen.resize(LISTE_MAX);
  return zeilen;
}

// Composes the footnote from separate sentences: how many runs count, how delta is to be read, how
// many items were cut, and how many are balanced. The last two appear only when there is something
// to say.
std::string Ansicht::gegenstaende_notiz() const {
  int gewertet = 0;
  for (const auto& r : daten->runs) {
    // The bool adds 1 for a run that is a win or a loss under the lenient tests and 0 for a run
    // that is neither.
    gewertet += r.archiv->sieg_nachsichtig() || r.archiv->niederlage_nachsichtig();
  }
  std::vector<std::string> saetze;
  saetze.push_back(gewertet == 1 ? t("statistik.items_gezaehlt_eins", {{"mindestens", MIN_VORKOMMEN}})
                                 : t("statistik.items_gezaehlt", {{"anzahl", app_theme::zahl(gewertet)},
                                                                  {"mindestens", MIN_VORKOMMEN}}));
  saetze.push_back(t("statistik.items_delta", {{"grenze", app_theme::zahl(app_theme::PROZENT_AB_BEOBACHTUNGEN)}}));
  std::size_t plus = 0, minus = 0;
  (void)bestenliste(true, &plus);
  (void)bestenliste(false, &minus);
  if (plus > LISTE_MAX || minus > LISTE_MAX) {
    // Both columns are summed, and the guard on either side keeps the unsigned subtraction from
    // wrapping. With plus at LISTE_MAX + 3 and minus at LISTE_MAX - 2 the result is 3.
    const std::size_t mehr = (plus > LISTE_MAX ? plus - LISTE_MAX : 0) + (minus > LISTE_MAX ? minus - LISTE_MAX : 0);
    saetze.push_back(t("statistik.items_ueberzaehlig",
                       {{"liste", app_theme::zahl(LISTE_MAX)}, {"anzahl", app_theme::zahl(mehr)}}));
  }
  const auto ausgeglichen = std::ranges::count_if(daten->bilanz, [](const BilanzEintrag& e) { return e.delta == 0; });
  if (ausgeglichen == 1)
    saetze.push_back(t("statistik.items_ausgeglichen_eins"));
  else if (ausgeglichen > 1)
    saetze.push_back(t("statistik.items_ausgeglichen", {{"anzahl", app_theme::zahl(ausgeglichen)}}));
  std::string aus;
  for (const auto& s : saetze) aus += (aus.empty() ? "" : " ") + s;
  return aus;
}

// Builds the segment under inhalt and returns its frame without packing it. Both lists are filled
// from bestenliste here, so they show the data held at the time of the call.
std::string Ansicht::segment_gegenstaende() {
  const std::string s = app_theme::neuer_pfad(inhalt);
  rufen({"frame", s, "-background", farbe("holz_tief"), "-borderwidth", 0, "-highlightthickness", 0});
  const std::string reihe = app_theme::neuer_pfad(s);
  rufen({"frame", reihe, "-background", farbe("holz_tief"), "-borderwidth", 0, "-highlightthickness", 0});
  rufen({"pack", reihe, "-side", "top", "-fill", "x"});
  // Equal weight and a shared uniform group keep the two cards the same width, whatever the length
  // of their item names.
  for (int i = 0; i < 2; ++i) rufen({"grid", "columnconfigure", reihe, i, "-weight", 1, "-uniform", "bestenliste"});
  Bildgeber bilder = [this](const std::string& n, int g, const std::string& h) { return sprite(n, g, h); };
  auto oeffnen = [this](const std::string& url) { wiki_oeffnen(url); };
  app_theme::Karte getragen(reihe, t("statistik.karte_getragen"));
  // The 10 px on this card's right and the 10 px on the other card's left make a 20 px gap, while
  // the outer edges stay flush.
  rufen({"grid", getragen.pfad(), "-row", 0, "-column", 0, "-sticky", "nsew", "-padx", Wort::liste({0, 10})});
  liste_getragen.emplace(getragen.inhalt(), bilder, oeffnen);
  rufen({"pack", liste_getragen->pfad(), "-fill", "both", "-expand", 1});
  liste_getragen->setzen(bestenliste(true), t("statistik.getragen_leer"));
  app_theme::Karte gebremst(reihe, t("statistik.karte_gebremst"));
  rufen({"grid", gebremst.pfad(), "-row", 0, "-column", 1, "-sticky", "nsew", "-padx", Wort::liste({10, 0})});
  liste_gebremst.emplace(gebremst.inhalt(), bilder, oeffnen);
  rufen({"pack", liste_gebremst->pfad(), "-fill", "both", "-expand", 1});
  liste_gebremst->setzen(bestenliste(false), t("statistik.gebremst_leer"));
  gegenstaende_fussnote = fliesstext(s, gegenstaende_notiz(), 0);
  rufen({"pack", gegenstaende_fussnote->pfad(), "-side", "top", "-fill", "x", "-pady", Wort::liste({20, 0})});
  return s;
}

// ---------------------------------------------------------------- actions

void Ansicht::zeitraum_gewechselt(const std::string& schluessel) {
  // The new period is set before the attempt to store it. If storing fails, the view still
  // switches and only the saved choice stays behind.
  zeitraum = schluessel;
  try {
    konfig().schreiben(app_config::schluessel::STATISTIK_ZEITRAUM, schluessel);
  } catch (const std::exception&) {
  }
  aktualisieren();
}

// Changes the period from code: the selector is moved first, then zeitraum_gewechselt stores the
// key and refreshes the view.
void Ansicht::zeitraum_setzen(const std::string& schluessel) {
  zeitraum_auswahl->schluessel_setzen(schluessel);
  zeitraum_gewechselt(schluessel);
}

void Ansicht::wiki_oeffnen(const std::string& url) {
  // Addresses come from data files: only web pages are opened from here.
  if (!ist_web_adresse(url)) {
    // A refused address is shown as the reason itself, so the user can see which entry in the data
    // is meant.
    melde(t("statistik.seite_fehler", {{"grund", url}}), "fehler");
    return;
  }
  if (auto r = platform::url_oeffnen(helfer::getrimmt(url)); !r)
    melde(t("statistik.seite_fehler", {{"grund", r.error()}}), "fehler");
}

void Ansicht::verlauf_sichern() {
  // One archive run at a time: the flag set here is cleared in sichern_fertig, on success and on
  // failure alike.
  if (sichern_laeuft) return;
  sichern_laeuft = true;
  sichern_knopf->sperren(true, t("statistik.sichert"));
  // The work captures nothing from the view; its result or exception reaches sichern_fertig
  // through the second callback.
  nebenlaeufig<history_archive::Sicherungsbilanz>([](std::stop_token) { return history_archive::sichere(false); },
                                                  [this](auto e) { sichern_fertig(std::move(e)); });
}

void Ansicht::sichern_fertig(Ergebnis<history_archive::Sicherungsbilanz> ergebnis) {
  // The mark is cleared before the lebt check; past that check the code works with widgets, which
  // must still be there.
  sichern_laeuft = false;
  if (!*lebt) return;
  sichern_knopf->sperren(false, t("statistik.sichern"));
  if (!ergebnis) {
    // The archive's own reasons in its words; any other failure names the file and the system's reason.
    bool vom_archiv = false;
    // The error is held as an exception pointer, so its type can only be found by throwing it
    // again and catching it.
    try {
      std::rethrow_exception(ergebnis.error());
    } catch (const history_archive::Archivfehler&) {
      vom_archiv = true;
    } catch (...) {
    }
    const std::string grund =
        vom_archiv ? history_archive::hindernis_von(ergebnis.error()).text() : klartext(ergebnis.error());
    melde(t("statistik.sichern_fehler", {{"grund", grund}}), "fehler");
    return;
  }
  const auto& b = *ergebnis;
  const std::string gesamt = app_theme::zahl(b.gesamt);
  // A run can return normally and still carry an error. The archive's own obstacle is preferred as
  // the reason, with the plain error text as fallback.
  if (b.fehler) {
    const std::string grund = b.hindernis ? b.hindernis->text() : *b.fehler;
    melde(t("statistik.sichern_nichts", {{"grund", grund}}), "warn");
    // Runs read but not written are in the snapshot all the same.
    if (b.ungesichert > 0) aktualisieren();
    return;
  }
  if (b.neu == 1)
    melde(t("statistik.sichern_neu_eins", {{"gesamt", gesamt}}), "gut");
  else if (b.neu > 1)
    melde(t("statistik.sichern_neu", {{"anzahl", app_theme::zahl(b.neu)}, {"gesamt", gesamt}}), "gut");
  else
    melde(t("statistik.sichern_kein_neuer", {{"gesamt", gesamt}}), "info");
  aktualisieren();
}

void Ansicht::bericht_oeffnen() {
  // Without an action button in the header there is nothing to lock, and a second click during a
  // run is ignored.
  if (bericht_laeuft || !kopf->aktion()) return;
  bericht_laeuft = true;
  auto knopf = *kopf->aktion();
  knopf.sperren(true, t("statistik.bericht_erzeugt"));
  nebenlaeufig<std::string>(
      [](std::stop_token) {
        const fs::path quelle = report::quelle_verlauf();
        // A missing source is raised with the "no such file" code on purpose: bericht_fertig
        // recognises that code and shows a warning about the missing archive instead of a general
        // error.
        if (!fs::exists(quelle))
          throw fs::filesystem_error(quelle.filename().string(), quelle,
                                     std::make_error_code(std::errc::no_such_file_or_directory));
        const auto protokoll = run_schema::laden(quelle);
        return report::schreibe_bericht(protokoll, report::bericht_ziel()).string();
      },
      [this](Ergebnis<std::string> e) { bericht_fertig(std::move(e)); });
}

void Ansicht::bericht_fertig(Ergebnis<std::string> ergebnis) {
  bericht_laeuft = false;
  if (!*lebt) return;
  if (kopf->aktion()) {
    auto knopf = *kopf->aktion();
    knopf.sperren(false, t("statistik.bericht_knopf"));
  }
  if (!ergebnis) {
    bool fehlt = false;
    try {
      std::rethrow_exception(ergebnis.error());
    } catch (const fs::filesystem_error& e) {
      // Comparing with std::errc matches by meaning, so a system error for a missing file counts
      // as well as the one raised in bericht_oeffnen.
      fehlt = e.code() == std::errc::no_such_file_or_directory;
    } catch (...) {
    }
    if (fehlt)
      melde(t("statistik.bericht_kein_archiv"), "warn");
    else
      melde(t("statistik.bericht_fehler", {{"grund", klartext(ergebnis.error())}}), "fehler");
    return;
  }
  // At this point the report is already written. If opening it fails, the message is only a
  // warning and names the path, so the user can open the file by hand.
  if (auto r = platform::url_oeffnen(datei_uri(*ergebnis)); !r)
    melde(t("statistik.bericht_nicht_offen", {{"pfad", *ergebnis}, {"grund", r.error()}}), "warn");
  else
    melde(t("statistik.bericht_offen"), "gut");
}

}  // namespace qv::view_statistik
