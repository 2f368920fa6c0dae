/*
 * Collects what the settings view displays but does not set, as one record filled on a worker.
 * fakten_sammeln asks the replaceable sources one after another and wraps the details that may
 * throw, so that one failure costs only its own field and leaves a reason under its name. Places
 * given by hand in the settings are tried before searches. Details that are merely absent, such as
 * a report not yet made, keep their defaults without a reason. bilanz_text later turns the counts
 * into the contents line.
 */
#include "views/videzar_settings/einstellungen_fakten.hpp"

#include <exception>
#include <stdexcept>
#include <vector>

#include "foundation/app_config.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pfade.hpp"
#include "foundation/speicher.hpp"
#include "foundation/sprache.hpp"
#include "platform/laufwerke.hpp"
#include "tk/tk.hpp"
#include "views/videzar_settings/einstellungen_helfer.hpp"

namespace qv::view_einstellungen {

using sprache::t;

namespace {

// The file read whole as UTF-8 JSON; throws with the parser's reason.
Json json_datei(const fs::path& datei) {
  const auto text = speicher::lesen(datei);
  // A missing file becomes an exception here, so that the guard around the detail can record it
  // like a parse failure.
  if (!text) throw std::runtime_error("nicht lesbar: " + datei.string());
  return json_io::parse_begrenzt(*text);
}

// Arrays and objects count their direct members; a bare value such as a number or a text counts as
// 0.
long long eintraege(const Json& j) { return j.is_structured() ? static_cast<long long>(j.size()) : 0; }

// Runs one detail; an exception leaves the fallback and its reason under the name.
template <class F>
void geschuetzt(Einstellungsfakten& f, const char* name, F&& fn) {
  // fn writes straight into the record, so whatever it stored before throwing remains beside the
  // reason.
  try {
    fn();
  } catch (...) {
    f.fehler[name] = fehlertext();
  }
}

// A stored path (a Windows drive path mapped as the platform layer does) when it is a folder, or a file.
std::optional<fs::path> gespeicherter_pfad(const std::optional<std::string>& wert, bool ordner) {
  // An unset or stale path yields nothing rather than an error, which lets the callers fall
  // through to their automatic search. The error_code overloads keep a failing file system check
  // from throwing.
  if (!wert) return std::nullopt;
  const auto lokal = platform::lokaler_pfad(*wert);
  std::error_code ec;
  if (lokal && (ordner ? fs::is_directory(*lokal, ec) : fs::is_regular_file(*lokal, ec))) return *lokal;
  return std::nullopt;
}

}  // namespace

// Valid only inside a catch block: outside one, current_exception is null and there is no reason
// to put into words.
std::string fehlertext() { return helfer::ausnahme_meldung(std::current_exception()); }

// Only functions are stored, so each gathering asks for the places afresh.
Faktenquellen Faktenquellen::standard(std::shared_ptr<game_control::Spielsteuerung> spiel) {
  Faktenquellen q;
  q.daten_dir = [] { return pfade::daten_dir(); };
  q.berichte_dir = [] { return pfade::berichte_dir(); };
  q.konfigpfad = [] { return app_config::konfigpfad(); };
  q.protokollordner = [] { return app_config::protokollordner(); };
  q.manifest = [](const std::string& appid) { return game_control::spiel_manifest(appid); };
  // The captured shared pointer keeps the game control alive as long as these sources exist;
  // without one the search simply finds nothing.
  q.spielpfad_finden = [spiel]() -> std::optional<fs::path> {
    if (!spiel) return std::nullopt;
    return spiel->spielpfad_finden();
  };
  q.spielstand_pfad = [] { return game_control::spielstand_pfad(); };
  q.autostart_lesen = [] { return game_control::autostart_lesen(); };
  q.archiv = [] { return history_archive::archivstand(); };
  return q;
}

std::optional<Sprachluecke> sprachluecke_lesen(const fs::path& daten_dir) {
  try {
    // st and duos refer into this document, so it has to outlive them.
    const Json codex = json_datei(daten_dir / "codex.json");
    const Json& st = json_io::feld(codex, "statistik");
    Sprachluecke l;
    l.gesamt = ganzzahl::oder<long long>(json_io::feld(st, "eintraege"), 0);
    l.nur = ganzzahl::oder<long long>(json_io::feld(st, "nur_englisch"), 0);
    const Json& duos = json_io::feld(json_io::feld(json_io::feld(st, "je_bereich"), "duos"), "nur_englisch");
    l.duos = ganzzahl::oder<long long>(duos, 0);
    // The counts fall back to 0. A total of 900 with a gap of 0 gives nothing, just like an
    // unreadable file.
    if (l.gesamt <= 0 || l.nur <= 0) return std::nullopt;
    return l;
  } catch (...) {
    return std::nullopt;
  }
}

// The four folder and path sources are called outside the guards, so an exception from them leaves
// the function and the record is lost.
Einstellungsfakten fakten_sammeln(const app_config::Konfiguration& konfig, const Faktenquellen& q,
                                  const std::optional<Sprachluecke>& bekannte_luecke) {
  Einstellungsfakten f;
  const fs::path daten = q.daten_dir();
  geschuetzt(f, "items", [&] { f.items = eintraege(json_datei(daten / "items.json")); });
  geschuetzt(f, "builds", [&] { f.builds = eintraege(json_datei(daten / "builds.json")); });
  // A missing folder is no failure and leaves 0. Only direct entries ending in exactly ".png"
  // count; an error while listing keeps the number reached so far and records a reason.
  geschuetzt(f, "sprites", [&] {
    std::error_code ec;
    const fs::path ordner = daten / "sprites";
    if (!fs::is_directory(ordner, ec)) return;
    for (const auto& e : fs::directory_iterator(ordner))
      if (e.path().extension() == ".png") ++f.sprites;
  });
  f.sprachluecke = bekannte_luecke ? bekannte_luecke : sprachluecke_lesen(daten);

  // The game folder is taken from the first place that has it: the path set by hand, the manifest,
  // then the game control's search. A hand-set folder that no longer exists doesn't block the
  // other two.
  if (auto hand = gespeicherter_pfad(konfig.lesen(app_config::schluessel::SPIEL_PFAD), true)) {
    f.spielordner = *hand;
    f.spielordner_quelle = "hand";
  } else {
    geschuetzt(f, "manifest", [&] {
      const auto m = q.manifest(steam_appid(konfig.lesen(app_config::schluessel::SPIEL_APPID)));
      std::error_code ec;
      // A manifest may name a folder that is gone; it is then ignored and the search below gets
      // its turn.
      if (m && fs::is_directory(m->ordner, ec)) {
        f.spielordner = m->ordner;
        f.spielordner_quelle = "steam";
        f.spiel_buildid = m->buildid;
      }
    });
    // Also reached when reading the manifest threw; its reason stays recorded even if this search
    // succeeds.
    if (!f.spielordner) {
      geschuetzt(f, "spielpfad", [&] {
        if (auto gefunden = q.spielpfad_finden()) {
          f.spielordner = *gefunden;
          f.spielordner_quelle = "prozess";
        }
      });
    }
  }

  geschuetzt(f, "spielstand", [&] {
    f.spielstand = gespeicherter_pfad(konfig.lesen(app_config::schluessel::SPIEL_SPIELSTAND_PFAD), false);
    if (!f.spielstand) f.spielstand = q.spielstand_pfad();
    // If the file can't be examined, the path is kept with a null time and size 0.
    if (f.spielstand) std::tie(f.spielstand_zeit, f.spielstand_groesse) = datei_stat(*f.spielstand);
  });
  geschuetzt(f, "autostart", [&] { f.autostart = q.autostart_lesen(); });
  geschuetzt(f, "verlauf", [&] {
    const auto stand = q.archiv();
    // A text here counts as a failure of the archive: it becomes the reason, and the count stays
    // 0.
    if (!stand->beiseitegelegt.empty()) throw std::runtime_error(stand->beiseitegelegt);
    f.verlauf_anzahl = static_cast<long long>(stand->laeufe.size());
    f.verlauf_gesichert = stand->letzte_sicherung;
  });
  {
    const fs::path bericht = q.berichte_dir() / "index.html";
    std::error_code ec;
    // The path is set only for an existing file, because the view takes its presence to mean that
    // there is a report.
    if (fs::is_regular_file(bericht, ec)) {
      f.bericht = bericht;
      std::tie(f.bericht_zeit, f.bericht_groesse) = datei_stat(bericht);
    }
  }
  // A settings file that doesn't exist leaves a null time, from which the view chooses its
  // "missing" text.
  std::tie(f.konfig_zeit, f.konfig_groesse) = datei_stat(q.konfigpfad());
  {
    std::error_code ec;
    // Steps with an error code instead of exceptions: a missing folder gives 0, and an error
    // midway ends the count where it stands. Every direct entry counts, whatever its kind.
    for (fs::directory_iterator it(q.protokollordner(), ec), ende; !ec && it != ende; it.increment(ec))
      ++f.protokoll_dateien;
  }
  return f;
}

std::string bilanz_text(const Einstellungsfakten& f) {
  std::vector<std::string> teile;
  // An absent count is skipped, while a count of 0 is shown in the plural form. Items 160, builds
  // absent and one picture give two parts, the second in the singular.
  const auto teil = [&](const std::optional<long long>& n, const char* eins, const char* viele) {
    if (!n) return;
    teile.push_back(*n == 1 ? t(eins) : t(viele, {{"anzahl", app_theme::zahl(*n)}}));
  };
  teil(f.items, "einstellungen.bestand_items_eins", "einstellungen.bestand_items");
  teil(f.builds, "einstellungen.bestand_builds_eins", "einstellungen.bestand_builds");
  // sprites has no "absent" state, so 0 is left out here instead.
  if (f.sprites != 0) teil(f.sprites, "einstellungen.bestand_bilder_eins", "einstellungen.bestand_bilder");
  if (teile.empty()) return t("einstellungen.bestand_leer");
  std::string aus = teile.front();
  for (std::size_t i = 1; i < teile.size(); ++i) aus += " \u00B7 " + teile[i];
  return aus;
}

}  // namespace qv::view_einstellungen
