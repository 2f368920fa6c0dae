// quarn-dev game_control: console self-check of the game control. Starts no
// game, changes no setting and writes nothing outside a temporary folder.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <thread>

#include <fmt/format.h>

#include "dev/befehle.hpp"
#include "foundation/app_config.hpp"
#include "foundation/faeden.hpp"
#include "foundation/pfade.hpp"
#include "foundation/tempordner.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/speicher.hpp"
#include "foundation/spielfakten.hpp"
#include "foundation/zeit.hpp"
#include "game/game_control.hpp"
#include "game/instanz_autostart.hpp"
#include "platform/registry.hpp"

namespace {

namespace fs = std::filesystem;
namespace gc = qv::game_control;
using Uhr = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms_seit(Uhr::time_point t) { return std::chrono::duration<double, std::milli>(Uhr::now() - t).count(); }

std::string ja_nein(bool b) { return b ? "ja" : "nein"; }

template <typename T>
std::string oder_strich(const std::optional<T>& w) {
  if (!w) return "-";
  if constexpr (std::is_same_v<T, fs::path>) return w->string();
  else return fmt::format("{}", *w);
}

// spiel.pfad from the settings file, read without the store (which could write).
std::unique_ptr<qv::app_config::Konfiguration> einstellungen_nur_lesen() {
  auto baum = qv::json_io::lesen(qv::pfade::konfig_dir() / "config.json");
  return std::make_unique<qv::app_config::Konfiguration>(std::nullopt,
                                                         baum && baum->is_object() ? baum : std::nullopt);
}

void teil_steam(qv::pruefrahmen::Pruefung& p) {
  std::cout << "\n(1) Steam" << std::endl;
  // A damaged registry stand-in is named, never taken for a machine without Steam; its
  // values count as missing and Steam is looked for where Linux keeps it.
  const auto schaden = qv::platform::registry_schaden();
  p.pruefe(!schaden, "Registry-Ersatz lesbar oder nicht da",
           schaden ? *schaden + " - Steam an seinen Linux-Orten gesucht" : qv::platform::registry_datei().string());
  std::cout << "  Ordner:               " << oder_strich(gc::steam_pfad()) << std::endl;
  std::cout << "  läuft:                " << ja_nein(gc::steam_laeuft()) << std::endl;
  std::cout << "  steam:// registriert: " << ja_nein(gc::steam_protokoll_registriert()) << std::endl;
  const auto bibliotheken = gc::steam_bibliotheken();
  std::cout << "  Bibliotheken:         " << (bibliotheken.empty() ? "keine" : "") << std::endl;
  for (const auto& b : bibliotheken) std::cout << "    " << b << std::endl;
}

void teil_spielordner(gc::Spielsteuerung& steuerung) {
  std::cout << "\n(2) Spielordner" << std::endl;
  if (const auto m = gc::spiel_manifest()) {
    std::cout << "  name:       " << oder_strich(m->name) << "\n  ordner:     " << m->ordner.string()
              << "\n  exe:        " << oder_strich(m->exe) << "\n  buildid:    " << oder_strich(m->buildid)
              << "\n  StateFlags: " << oder_strich(m->StateFlags) << std::endl;
  } else {
    std::cout << "  kein appmanifest gefunden" << std::endl;
  }
  const auto pfad = steuerung.spielpfad_finden();
  std::error_code ec;
  std::cout << "  spielpfad_finden: " << oder_strich(pfad)
            << (pfad ? (fs::is_directory(*pfad, ec) ? " (vorhanden)" : " (fehlt)") : "") << std::endl;
  const auto [ok, meldung] = steuerung.vorbedingungen_pruefen();
  std::cout << "  Vorbedingungen: " << (ok ? "ok" : "nicht erfüllt") << " – " << meldung << std::endl;
}

void teil_laufendes_spiel(gc::Spielsteuerung& steuerung) {
  std::cout << "\n(3) Laufendes Spiel" << std::endl;
  auto t = Uhr::now();
  const auto funde = gc::prozesse_finden();
  std::cout << fmt::format("  Prozesssuche: {} Treffer in {:.1f} ms", funde.size(), ms_seit(t)) << std::endl;
  for (const auto& [pid, pfad] : funde) std::cout << "    " << pid << "  " << pfad << std::endl;

  t = Uhr::now();
  const auto z = steuerung.zustand(true);
  const double mit = ms_seit(t);
  std::cout << "  laeuft: " << ja_nein(z.laeuft) << ", pid: " << oder_strich(z.pid) << ", exe: " << oder_strich(z.exe)
            << "\n  im_vordergrund: " << ja_nein(z.im_vordergrund) << ", seit_iso: " << oder_strich(z.seit_iso)
            << ", vollbild_verdacht: " << ja_nein(z.vollbild_verdacht) << std::endl;
  if (z.fenster) {
    std::cout << fmt::format("  Fenster: {}x{} bei ({}, {}), Klasse {}, Titel \"{}\"", z.fenster->width,
                             z.fenster->height, z.fenster->left, z.fenster->top, z.fenster->window_class,
                             z.fenster->title)
              << std::endl;
  } else {
    std::cout << "  Fenster: keins gefunden" << std::endl;
  }
  t = Uhr::now();
  steuerung.zustand(false);
  const double ohne = ms_seit(t);
  t = Uhr::now();
  steuerung.zustand(true);
  const double zweites = ms_seit(t);
  std::cout << fmt::format("  Zustand mit Fenster {:.1f} ms, ohne Fenster {:.1f} ms, zweites mit Fenster {:.1f} ms "
                           "(aus dem Fensterspeicher)",
                           mit, ohne, zweites)
            << std::endl;
  const auto befund = gc::vollbild_pruefen(z.fenster);
  std::cout << "  Vollbildprüfung: " << qv::json_io::text(qv::json_io::Json(befund), -1) << std::endl;
}

void inhaltspruefung_proben(qv::pruefrahmen::Pruefung& rahmen) {
  struct Probe {
    const char* name;
    std::string bytes;
  };
  const Probe proben[] = {{"leere Bytes", ""},
                          {"[save1] mit offenem Wert", "[save1]\nstring=\"W2RlZmF1bHRd"},
                          {"anderer Abschnitt", "[anders]\nstring=\"W2RlZmF1bHRdCg==\"\n"},
                          {"Wert aus Ausrufezeichen", "[save1]\nstring=\"!!!!!!!!\"\n"}};
  std::cout << "  Inhaltsprüfung:" << std::endl;
  for (const auto& p : proben) {
    const auto [heil, grund] = gc::spielstand_pruefen(p.bytes);
    rahmen.pruefe(!heil, p.name, heil ? "fälschlich als heil genommen" : "abgelehnt (" + grund + ")");
  }
}

struct Einstellung {
  const char* name;
  int rest_ms;
  int riss_ms;
  int lesungen;
};

// Rewrites the copy in two parts with a tear between them, like the game.
void schreiber(const fs::path& kopie, const std::string& bytes, const Einstellung& e, std::atomic<int>& schreibvorgaenge,
               const std::stop_token& stopp) {
  const std::size_t teil = std::min<std::size_t>(6000, bytes.size());
  while (!stopp.stop_requested()) {
    const int fd = ::open(kopie.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return;
    [[maybe_unused]] auto a = ::write(fd, bytes.data(), teil);
    ::fsync(fd);
    qv::faeden::warten(stopp, std::chrono::milliseconds(e.riss_ms));
    [[maybe_unused]] auto b = ::write(fd, bytes.data() + teil, bytes.size() - teil);
    ::close(fd);
    ++schreibvorgaenge;
    if (e.rest_ms > 0 && !qv::faeden::warten(stopp, std::chrono::milliseconds(e.rest_ms))) return;
  }
}

void teil_schreibender_nachbar(const fs::path& spielstand, const fs::path& temp) {
  const auto bytes = qv::speicher::lesen(spielstand);
  if (!bytes) return;
  const fs::path kopie = temp / spielstand.filename();
  const Einstellung einstellungen[] = {{"realistisch", 300, 30, 30}, {"Stress", 0, 4, 20}};
  std::cout << "  Schreibender Nachbar (Kopie in " << temp.string() << "):" << std::endl;
  for (const auto& e : einstellungen) {
    if (!qv::speicher::schreiben(kopie, *bytes, {.sync = false})) return;
    std::atomic<int> schreibvorgaenge{0};
    qv::faeden::Faden faden("quarn-schreibnachbar",
                            [&](std::stop_token s) { schreiber(kopie, *bytes, e, schreibvorgaenge, s); });
    const auto pause = std::chrono::milliseconds(e.rest_ms / 4);
    int naiv_heil = 0;
    for (int i = 0; i < e.lesungen; ++i) {
      const auto gelesen = qv::speicher::lesen(kopie);
      if (gelesen && gc::spielstand_pruefen(*gelesen).first) ++naiv_heil;
      std::this_thread::sleep_for(pause);
    }
    int kette_ok = 0, versuche = 0;
    for (int i = 0; i < e.lesungen; ++i) {
      try {
        versuche += gc::spielstand_lesen(kopie, 5, 200).versuch;
        ++kette_ok;
      } catch (const std::exception&) {
      }
      std::this_thread::sleep_for(pause);
    }
    faden.anhalten();
    faden.beitreten(2s);
    std::cout << fmt::format("    {}: {} Schreibvorgänge, naiv heil {}/{}, Kette ok {}/{} (im Mittel {:.2f} Versuche)",
                             e.name, schreibvorgaenge.load(), naiv_heil, e.lesungen, kette_ok, e.lesungen,
                             kette_ok ? static_cast<double>(versuche) / kette_ok : 0.0)
              << std::endl;
    if (kette_ok < naiv_heil) std::cout << "    WARNUNG: die Kette ist schlechter als naiv!" << std::endl;
  }
}

void teil_spielstand(qv::pruefrahmen::Pruefung& p, const fs::path& temp) {
  std::cout << "\n(4) Spielstand" << std::endl;
  const auto pfad = gc::spielstand_pfad();
  if (!pfad) {
    std::cout << "  kein Spielstand gefunden" << std::endl;
    inhaltspruefung_proben(p);
    return;
  }
  std::error_code ec;
  const auto groesse = fs::file_size(*pfad, ec);
  const auto geaendert = fs::last_write_time(*pfad, ec);
  const auto sys = std::chrono::time_point_cast<qv::zeit::Uhr::duration>(std::chrono::file_clock::to_sys(geaendert));
  std::cout << "  " << pfad->string() << " (" << groesse << " Bytes, geändert " << qv::zeit::iso_lokal(sys) << ")"
            << std::endl;

  constexpr int LESUNGEN = 50;
  int ok = 0, wiederholt = 0, versuche = 0;
  std::map<std::string, int> gruende;
  const auto t = Uhr::now();
  for (int i = 0; i < LESUNGEN; ++i) {
    try {
      const auto g = gc::spielstand_lesen(*pfad, 5, 20);
      ++ok;
      versuche += g.versuch;
      if (g.versuch > 1) ++wiederholt;
    } catch (const std::exception& e) {
      ++gruende[e.what()];
    }
  }
  const double gesamt = ms_seit(t);
  std::cout << fmt::format("  Lesekette: {}/{} gelesen, {} davon mit Wiederholung, im Mittel {:.2f} Versuche, "
                           "{:.1f} ms gesamt, {:.2f} ms je Lesung",
                           ok, LESUNGEN, wiederholt, ok ? static_cast<double>(versuche) / ok : 0.0, gesamt,
                           gesamt / LESUNGEN)
            << std::endl;
  for (const auto& [grund, n] : gruende) std::cout << "    " << n << "x " << grund << std::endl;
  inhaltspruefung_proben(p);
  teil_schreibender_nachbar(*pfad, temp);
}

void teil_autostart() {
  std::cout << "\n(5) Autostart (nur gelesen)" << std::endl;
  const auto z = gc::autostart_lesen();
  std::cout << "  " << qv::json_io::text(qv::json_io::Json(z), -1) << std::endl;
  std::cout << "  würde eintragen: " << gc::autostart_befehl() << std::endl;
  if (z.eingetragen && z.freigegeben == false)
    std::cout << "  Hinweis: der Eintrag besteht, ist aber in den Sitzungseinstellungen abgeschaltet" << std::endl;
}

void teil_einzelinstanz(qv::pruefrahmen::Pruefung& p, const fs::path& temp) {
  std::cout << "\n(6) Einzelinstanz (Sperre in " << temp.string() << ")" << std::endl;
  // A lock of its own in the temporary folder: a running program keeps its lock.
  const std::string name = "selbsttest";
  gc::einzelinstanz_pruefen(p, gc::einzelinstanz_datei(name, temp),
                            {.sichern = [&] { return gc::einzelinstanz_sichern(name, temp); },
                             .freigeben = [] { gc::einzelinstanz_freigeben(); }});
}

void teil_beobachtung(qv::pruefrahmen::Pruefung& p, gc::Spielsteuerung& steuerung) {
  std::cout << "\n(7) Beobachtung" << std::endl;
  std::atomic<int> starts{0}, enden{0};
  const auto weg_start = steuerung.beim_start([&](const gc::Spielzustand&) { ++starts; });
  const auto weg_ende = steuerung.beim_ende([&](const gc::Spielzustand&) { ++enden; });
  steuerung.beobachtung_starten();
  std::this_thread::sleep_for(1200ms);
  auto t = Uhr::now();
  steuerung.beobachtung_stoppen(2.0);
  std::cout << fmt::format("  Spielwache: gestoppt in {:.1f} ms, {} Start- und {} Endmeldungen", ms_seit(t),
                           starts.load(), enden.load())
            << std::endl;
  p.pruefe(!steuerung.beobachtung_laeuft(), "Spielwache beendet", ja_nein(!steuerung.beobachtung_laeuft()));
  weg_start();
  weg_ende();

  gc::SpielstandBeobachter beobachter;
  std::cout << "  Spielstandwache: " << oder_strich(beobachter.pfad()) << std::endl;
  const bool gestartet = beobachter.starten(false);
  std::this_thread::sleep_for(600ms);
  t = Uhr::now();
  beobachter.stoppen(2.0);
  const auto z = beobachter.zaehler();
  std::cout << fmt::format("  {}, gestoppt in {:.1f} ms, zaehler: meldungen {}, gelesen {}, zerrissen {}, neu {}, "
                           "fehler {}",
                           gestartet ? "gestartet" : "nicht gestartet (kein Spielstand)", ms_seit(t), z.meldungen,
                           z.gelesen, z.zerrissen, z.neu, z.fehler)
            << std::endl;

  const auto lebend = qv::faeden::lebende();
  std::string liste;
  for (const auto& n : lebend)
    if (n.starts_with("quarn-")) liste += (liste.empty() ? "" : ", ") + n;
  p.pruefe(liste.empty(), "keine quarn-Fäden mehr am Leben", liste.empty() ? "keine" : liste);
}

int selbstpruefung() {
  std::cout << "Selbstprüfung game_control" << std::endl;
  const qv::tempordner::Tempordner temp("game_control");
  qv::pruefrahmen::Pruefung p;
  const auto konfig = einstellungen_nur_lesen();
  gc::Spielsteuerung steuerung(qv::spielfakten::STEAM_APPID, gc::EXE_NAME, konfig.get());
  teil_steam(p);
  teil_spielordner(steuerung);
  teil_laufendes_spiel(steuerung);
  // Without a scratch folder only the two parts that need one are skipped.
  if (temp.fehler()) p.ueberspringe("Spielstand und Einzelinstanz", *temp.fehler());
  else teil_spielstand(p, temp.pfad());
  teil_autostart();
  if (!temp.fehler()) teil_einzelinstanz(p, temp.pfad());
  teil_beobachtung(p, steuerung);
  return p.abschluss();
}

qv::dev::Befehl game_control{"game_control", "befehlszeile.modul.game_control",
                             [] { return selbstpruefung(); }};

}  // namespace
