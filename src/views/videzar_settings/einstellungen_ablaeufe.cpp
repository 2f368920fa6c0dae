/*
 * Carries out the settings view's longer operations without touching a widget: sending data,
 * checking for and fetching updates, the self-test, archiving the history and writing the report.
 * Each returns a small record or text that the view can show. The update steps work through the
 * functions in an Aktualisierer, so other ones can be put in their place. Apart from the sending
 * loop, these operations catch exceptions and return them as a message.
 */
#include "views/videzar_settings/einstellungen_ablaeufe.hpp"

#include <exception>

#include "exchange/report.hpp"
#include "exchange/update.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/pfade.hpp"
#include "foundation/sprache.hpp"
#include "foundation/textform.hpp"
#include "game/history_archive.hpp"
#include "game/run_schema.hpp"
#include "platform/kindprozess.hpp"
#include "views/videzar_settings/einstellungen_fakten.hpp"

namespace qv::view_einstellungen {

using sprache::t;

// Repeats until a round sends nothing and keeps that round's reason. With 45 accepted and 5 known,
// then 18 and 2, then nothing sent, the count is 70 after three calls. SENDE_RUNDEN bounds the
// loop; if it runs out, no reason is set. An exception from `senden` passes to the caller.
Sendeergebnis senden_schleife(const std::function<einsenden::Einsendebilanz()>& senden) {
  Sendeergebnis e;
  for (int runde = 0; runde < SENDE_RUNDEN; ++runde) {
    const auto b = senden();
    if (b.gesendet == 0) {
      e.grund = b.grund;
      break;
    }
    // The website's counts: each fits an int, their sum over the rounds need not.
    e.anzahl = ganzzahl::summe_am_rand(e.anzahl, ganzzahl::summe_am_rand(b.angenommen, b.bekannt.value_or(0)));
  }
  return e;
}

Aktualisierer Aktualisierer::standard() {
  return {[] { return update::pruefen(); }, [] { return update::unterschied(); }, [] { return update::laden(); },
          [] { return update::anwenden(); }};
}

// The checks run from the broadest obstacle to the narrowest, and the first that applies decides
// the text. Only the final return sets the second field to true, after a newer version, a
// successful comparison and at least one file to fetch.
Pruefergebnis aktualisierung_pruefen(const Aktualisierer& a) {
  try {
    const update::Pruefbefund befund = a.pruefen();
    // The website answered, but with a manifest that was refused: saying it was not
    // reachable would send the user looking at the network (the reason is in the log).
    if (update::ist_ungueltig(befund.grund)) return {t("einstellungen.aktualisierung_ungueltig")};
    if (!befund.erreichbar) return {t("einstellungen.aktualisierung_offline")};
    if (!befund.neuer) return {t("einstellungen.aktualisierung_aktuell", {{"fassung", befund.hier}})};
    const update::Unterschiedsbefund u = a.unterschied();
    // A comparison that failed after all offers nothing (a download of "0 MB" would
    // be a lie), and says why: the site gone the second time, or the update module's reason.
    if (update::ist_ungueltig(u.grund)) return {t("einstellungen.aktualisierung_ungueltig")};
    if (!u.erreichbar) return {t("einstellungen.aktualisierung_offline")};
    if (!u.grund.empty()) return {t("einstellungen.aktualisierung_fehler", {{"grund", u.grund}})};
    // A newer version without a single differing file is contradictory, so it is reported as an
    // error and not as up to date.
    if (u.dateien.empty()) return {t("einstellungen.aktualisierung_fehler", {{"grund", update::NICHTS_ZU_TUN}})};
    // One entry here is enough to withhold the offer, however many other files could be fetched.
    if (!u.nur_setup.empty()) return {t("einstellungen.aktualisierung_nur_setup", {{"fassung", befund.dort}})};
    // 1048576 is 1024 * 1024, so 5767168 bytes are shown as 5.5.
    const double mb = static_cast<double>(u.bytes) / 1048576.0;
    return {t("einstellungen.aktualisierung_bereit", {{"fassung", befund.dort}, {"mb", app_theme::zahl(mb, 1)}}), true};
  } catch (...) {
    return {t("einstellungen.aktualisierung_fehler", {{"grund", fehlertext()}})};
  }
}

// Applies nothing unless the download is complete, and reports true only once the swap has
// started. Every failure goes through the same helper, which puts "?" where no reason was given.
Ladeergebnis aktualisierung_holen(const Aktualisierer& a) {
  const auto fehler = [](const std::string& grund) {
    return Ladeergebnis{t("einstellungen.aktualisierung_fehler", {{"grund", grund.empty() ? "?" : grund}}), false};
  };
  try {
    const update::Ladebefund geladen = a.laden();
    // The first file's own error says more than the general reason, so it is preferred when there
    // is one.
    if (!geladen.vollstaendig) return fehler(!geladen.fehler.empty() ? geladen.fehler.front() : geladen.grund);
    const update::Tauschstart gestartet = a.anwenden();
    if (!gestartet.gestartet) return fehler(gestartet.grund);
    return {t("einstellungen.aktualisierung_neustart"), true};
  } catch (...) {
    return fehler(fehlertext());
  }
}

// Walks backwards and returns the last line that isn't blank, trimmed. For "ok\n 3 passed \n\n"
// the two empty ends are skipped and "3 passed" is returned; blank output gives an empty string.
std::string letzte_zeile(std::string_view ausgabe) {
  const std::string text = textform::gueltiges_utf8(ausgabe);
  std::size_t ende = text.size();
  // The guard also covers a text that starts with a line break: `ende` becomes 0 there, and `ende
  // - 1` would wrap around.
  while (ende > 0) {
    const std::size_t anfang = text.rfind('\n', ende - 1);
    const std::size_t von = anfang == std::string::npos ? 0 : anfang + 1;
    std::string zeile = text.substr(von, ende - von);
    const auto a = zeile.find_first_not_of(" \t\r\f\v");
    if (a != std::string::npos) {
      const auto b = zeile.find_last_not_of(" \t\r\f\v");
      return zeile.substr(a, b - a + 1);
    }
    if (anfang == std::string::npos) break;
    ende = anfang;
  }
  return {};
}

// Fills either `fehler` or the exit code with the last line of output. A non-zero exit code is no
// error here; judging it is left to the caller.
Selbsttestergebnis selbsttest_ausfuehren(const Selbsttestauftrag& auftrag, std::stop_token stopp) {
  Selbsttestergebnis e;
  try {
    platform::Kindauftrag k;
    k.argumente.push_back(auftrag.programm.string());
    k.argumente.insert(k.argumente.end(), auftrag.argumente.begin(), auftrag.argumente.end());
    k.frist = auftrag.frist;
    k.arbeitsordner = auftrag.arbeitsordner;
    // Passing the token on lets a stop request reach the child process, so the worker needn't wait
    // for the time limit.
    k.stopp = stopp;
    const auto lauf = platform::ausfuehren(k);
    if (!lauf) {
      e.fehler = lauf.error();
    } else if (lauf->zeit_um) {
      e.fehler = t("einstellungen.selbsttest_zeit");
    } else if (lauf->gestoppt) {
      e.fehler = "abgebrochen";
    } else {
      e.code = lauf->code;
      e.letzte = letzte_zeile(lauf->ausgabe);
    }
  } catch (...) {
    e.fehler = fehlertext();
  }
  return e;
}

std::optional<fs::path> entwicklerwerkzeug() {
  const fs::path p = pfade::exe_ordner() / "quarn-dev";
  // With the error_code overload a missing or unreadable path counts as "no tool" and doesn't
  // throw.
  std::error_code ec;
  if (fs::is_regular_file(p, ec)) return p;
  return std::nullopt;
}

// The reason a sync archived nothing, in the user's words (the archive's own reasons by their file).
Json verlauf_sichern() {
  try {
    const auto bilanz = history_archive::sichere(false);
    Json j = bilanz;
    // An obstacle is added to the counts and doesn't replace them. The failure paths below supply
    // zero counts, so readers find the same keys there.
    if (bilanz.hindernis) j["fehler"] = bilanz.hindernis->text();
    return j;
  } catch (const history_archive::Archivfehler&) {
    return {{"neu", 0}, {"bekannt", 0}, {"gesamt", 0},
            {"fehler", history_archive::hindernis_von(std::current_exception()).text()}};
  } catch (...) {
    return {{"neu", 0}, {"bekannt", 0}, {"gesamt", 0}, {"fehler", fehlertext()}};
  }
}

// On success the record holds `ziel` and `anzahl`, on failure `fehler` alone, so a caller has to
// look for `fehler` before reading the others.
Json bericht_erzeugen() {
  try {
    const auto protokoll = run_schema::laden(report::quelle_verlauf());
    const auto items = report::lade_items();
    const fs::path ziel = report::schreibe_bericht(protokoll, report::bericht_ziel(), &items);
    return {{"ziel", ziel.string()}, {"anzahl", protokoll.size()}};
  } catch (...) {
    return {{"fehler", fehlertext()}};
  }
}

}  // namespace qv::view_einstellungen
