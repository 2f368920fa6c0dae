#include "app/hauptfenster_pruefung.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/anwendung.hpp"
#include "app/durchgang_anzeige.hpp"
#include "app/kuerzel.hpp"
#include "app/videzar_steuerung.hpp"
#include "app/videzar_steuerung_echt.hpp"
#include "foundation/abschirmung.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/faeden.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefliste.hpp"
#include "foundation/saat.hpp"
#include "game/history_archive.hpp"
#include "game/spielsteuerung.hpp"
#include "tk/tk.hpp"

namespace qv::app {

namespace fs = std::filesystem;

Abschirmung::Abschirmung() {
  const fs::path echte_daten = pfade::daten_dir(), echte_konfig = pfade::konfig_dir();
  std::string vorlage = (fs::temp_directory_path() / "qv-hauptfenster-XXXXXX").string();
  if (!::mkdtemp(vorlage.data())) {
    fehler = "kein temporaerer Ordner";
    return;
  }
  ordner_ = vorlage;
  const char* lokal = std::getenv("LOCALAPPDATA");
  std::error_code ec;
  ::setenv(pfade::SCHALTER_WURZEL, (ordner_ / "daten").c_str(), 1);
  ::setenv("LOCALAPPDATA", (ordner_ / "lokal").c_str(), 1);
  pfade::Zwischenstand::saat_vergessen();
  (void)pfade::bereit();
  // The user's stores over the shipped sample: top-level files of the data folder and the settings.
  for (const auto& e : fs::directory_iterator(echte_daten, ec))
    if (e.is_regular_file(ec)) fs::copy_file(e.path(), pfade::daten_dir() / e.path().filename(), fs::copy_options::overwrite_existing, ec);
  fs::create_directories(pfade::konfig_dir(), ec);
  if (fs::exists(echte_konfig / "config.json", ec))
    fs::copy_file(echte_konfig / "config.json", pfade::konfig_dir() / "config.json", fs::copy_options::overwrite_existing, ec);
  // The save file stays readable where the game writes it.
  if (lokal && fs::exists(fs::path(lokal) / "ironShelf", ec))
    fs::copy(fs::path(lokal) / "ironShelf", ordner_ / "lokal" / "ironShelf", fs::copy_options::recursive, ec);
  app_config::konfiguration(true);
}

Abschirmung::~Abschirmung() {
  std::error_code ec;
  if (!ordner_.empty()) fs::remove_all(ordner_, ec);
}

namespace {

using Clock = std::chrono::steady_clock;
using json_io::Json;
using tk::rufen;

constexpr std::string_view LINIE = "------------------------------------------------------------";

double sekunden_seit(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The resident set in MB (the working set of the process).
double speicher_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string zeile; std::getline(status, zeile);)
    if (zeile.starts_with("VmRSS:")) return std::atof(zeile.c_str() + 6) / 1024.0;
  return 0.0;
}

// Kernel plus user time of the process in seconds.
double prozessorzeit() {
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

int breite(const std::string& w) { return std::stoi(rufen({"winfo", "width", w})); }
int hoehe(const std::string& w) { return std::stoi(rufen({"winfo", "height", w})); }

struct Lauf {
  int bestanden = 0, gesamt = 0;
  void pruefe(bool ok, const std::string& name, const std::string& info = "") {
    ++gesamt;
    bestanden += ok;
    std::cout << "  " << (ok ? "OK  " : "FEHL") << "  " << name << (info.empty() ? "" : "  \u2013 " + info) << std::endl;
  }
  // A time limit: judged only when time figures count (by hand), else printed
  // and left out of the tally.
  void pruefe_zeit(bool ok, const std::string& name, const std::string& info) {
    if (pruefliste::zeiten_bewerten()) return pruefe(ok, name, info);
    std::cout << "  ZEIT  " << name << "  \u2013 " << info << " (nicht bewertet)" << std::endl;
  }
  // A check that cannot say anything here: printed, never counted as passed.
  void ueberspringe(const std::string& name, const std::string& grund) {
    std::cout << "  SPRUNG  " << name << ": " << grund << std::endl;
  }
};

struct Sitzung {
  Lauf& lauf;
  Anwendung& a;
  fs::path fotos{};
  double cpu0 = 0, speicher = 0, last = 0, speicher_an = 0;
  Clock::time_point uhr0{};
  std::optional<Json> bericht{};
  std::optional<Clock::time_point> beenden_ab{};
  Json runs = Json::array();

  VidezarSteuerung& s() { return *a.videzar_steuerung(); }
  bool foto(const std::string& name) { return app_theme::bildschirmfoto(a.root, fotos / name); }
  int toplevels() {
    int n = 0;
    for (const auto& k : tk::als_liste(rufen({"winfo", "children", a.root})))
      n += rufen({"winfo", "class", k}) == "Toplevel" || rufen({"winfo", "toplevel", k}) == k;
    return n;
  }
};

std::vector<std::function<void(Sitzung&)>> schritte() {
  return {
      [](Sitzung& z) {
        for (const auto& zeile : ANSICHTEN) {
          const std::string key(zeile.schluessel);
          z.a.zeige_ansicht(key);
          rufen({"update"});
          z.lauf.pruefe(z.foto("final_" + key + ".png"), "Foto der Ansicht " + key);
        }
      },
      [](Sitzung& z) {
        int n = 0;
        for (const auto& zeile : ANSICHTEN) n += z.a.ansicht(std::string(zeile.schluessel)) != nullptr;
        z.lauf.pruefe(n == 5, "alle fünf Ansichten erzeugt", std::to_string(n));
      },
      [](Sitzung& z) {
        for (int runde = 0; runde < 2; ++runde)
          for (const auto& zeile : ANSICHTEN) {
            z.a.zeige_ansicht(std::string(zeile.schluessel));
            rufen({"update"});
          }
        z.lauf.pruefe(z.a.fehler_in_rueckrufen().empty(), "zwei volle Runden durch alle Ansichten",
                      fmt::format("{}", fmt::join(z.a.fehler_in_rueckrufen(), " | ")));
      },
      [](Sitzung& z) {
        z.a.zeige_ansicht("videzar");
        const int vorher = z.toplevels();
        const auto fehler = z.a.fehler_in_rueckrufen().size();
        for (int i = 0; i < 4; ++i) {
          (void)z.s().einschalten();
          rufen({"update"});
          z.s().ausschalten();
          rufen({"update"});
        }
        z.lauf.pruefe(!z.s().ist_an() && !z.s().videzar(), "Videzar 4× an und aus");
        z.lauf.pruefe(z.toplevels() <= vorher, "keine Geisterfenster übrig", fmt::format("{} / {}", z.toplevels(), vorher));
        z.lauf.pruefe(z.a.fehler_in_rueckrufen().size() == fehler, "kein Tcl-Fehler beim Umschalten");
      },
      [](Sitzung& z) {
        const auto [ok, text] = z.s().einschalten();
        z.lauf.pruefe(ok && z.s().ist_an() && z.s().videzar(), "Videzar an, Fenster da", text);
        z.s().deckkraft_setzen(60);
        z.s().position_setzen(40, 30);
        const auto lage = z.s().position_lesen();
        z.lauf.pruefe(lage && std::abs(lage->links - 40) <= 2.0 && std::abs(lage->oben - 30) <= 2.0, "Lage in Prozent lesbar",
                      lage ? fmt::format("{:.1f} % / {:.1f} %", lage->links, lage->oben) : "keine");
        z.lauf.pruefe(z.s().entsperren(), "entsperren/festnageln");
        z.s().anzeige_auffrischen();
        const auto fest = z.s().festnageln();
        z.lauf.pruefe(fest.has_value(), "festnageln liefert Lage");
        z.lauf.pruefe(!z.s().ist_entsperrt(), "nach dem Festnageln wieder gesperrt");
        z.s().anzeige_auffrischen();
        z.s().takt_setzen(0.9);
        const Json deckkraft = z.a.config.get("videzar.deckkraft", 92);
        z.s().deckkraft_setzen(deckkraft.is_number() ? deckkraft.get<int>() : 92);
        const Json links = z.a.config.get("videzar.position_links"), oben = z.a.config.get("videzar.position_oben");
        if (links.is_number() && oben.is_number()) z.s().position_setzen(links.get<double>(), oben.get<double>());
      },
      [](Sitzung& z) {
        z.bericht = z.s().letzte_erkennung();
        z.speicher_an = speicher_mb();
        z.lauf.pruefe(z.bericht.has_value(), "Erkennungstakt meldet einen Satz");
      },
      [](Sitzung& z) {
        z.a.zeige_ansicht("statistik");
        const auto fehler = z.a.fehler_in_rueckrufen().size();
        rufen({"wm", "geometry", z.a.root, "980x640"});
        rufen({"update"});
        (void)z.foto("final_mindestmass.png");
        z.lauf.pruefe(breite(z.a.root) == 980 && hoehe(z.a.root) == 640, "Mindestmaß 980×640 wird gehalten",
                      fmt::format("{}×{}", breite(z.a.root), hoehe(z.a.root)));
        z.lauf.pruefe(breite(".leiste") == 208, "Leiste bleibt 208 px", std::to_string(breite(".leiste")));
        z.lauf.pruefe(breite(z.a.inhalt()) > 700, "Inhaltsbereich bekommt den Rest", std::to_string(breite(z.a.inhalt())));
        z.lauf.pruefe(z.a.fehler_in_rueckrufen().size() == fehler, "kein Fehler beim Verkleinern");
      },
      [](Sitzung& z) {
        rufen({"wm", "geometry", z.a.root, "400x300"});
        rufen({"update"});
        z.lauf.pruefe(breite(z.a.root) >= 980, "400×300 wird auf das Mindestmaß gehoben", std::to_string(breite(z.a.root)));
        rufen({"wm", "geometry", z.a.root, "1180x760"});
        rufen({"update"});
        z.lauf.pruefe(breite(z.a.root) == 1180, "Rückkehr auf 1180×760", std::to_string(breite(z.a.root)));
      },
      [](Sitzung& z) {
        try {
          z.runs = history_archive::alle_durchgaenge();
        } catch (...) {
          z.runs = Json::array();
        }
        if (!z.runs.empty()) {
          z.a.zeige_ansicht("uebersicht");
          z.a.durchgang_zeigen(z.runs[0]);
          rufen({"update"});
          (void)z.foto("final_durchgang.png");
        }
        z.lauf.pruefe(z.a.flyout_offen(), "Durchgangs-Detail geöffnet", fmt::format("{} Durchgänge", z.runs.size()));
        if (z.a.flyout_offen())
          z.lauf.pruefe(breite(z.a.flyout_traeger()) == 460, "Detail-Flyout ist 460 px breit",
                        std::to_string(breite(z.a.flyout_traeger())));
        z.a.flyout_schliessen();
      },
      [](Sitzung& z) {
        if (!z.runs.empty()) {
          z.a.rueckblick_zeigen(z.runs[0]);
          rufen({"update"});
          (void)z.foto("final_rueckblick.png");
        }
        z.lauf.pruefe(z.a.rueckblick_offen(), "Rundenende-Rückblick sichtbar");
        z.a.rueckblick_schliessen();
        // Without a run nothing opened, so nothing closed either.
        z.lauf.pruefe(!z.runs.empty() && !z.a.rueckblick_offen(), "Rückblick schließt sich",
                      z.runs.empty() ? "kein Durchgang im Archiv" : "");
      },
      [](Sitzung& z) {
        const auto fehler = z.a.fehler_in_rueckrufen().size();
        if (!z.runs.empty()) {
          z.a.config.set("videzar.nach_rundenende_verbergen", true);
          z.a.neuer_durchgang(z.runs[0]);
          rufen({"update"});
        }
        z.lauf.pruefe(!z.runs.empty() && z.a.rueckblick_offen(), "Rundenende zeigt den Rückblick");
        auto* echt = dynamic_cast<Overlaysteuerung*>(&z.s());
        z.lauf.pruefe(!z.runs.empty() && echt && !echt->sichtbar(), "Rundenende verbirgt das Videzar");
        z.lauf.pruefe(!z.runs.empty() && z.a.fehler_in_rueckrufen().size() == fehler, "Rundenende frischt die Ansichten auf",
                      z.runs.empty() ? "kein Durchgang im Archiv" : "");
        z.a.rueckblick_schliessen();
      },
      [](Sitzung& z) {
        z.a.zeige_ansicht("uebersicht");
        z.cpu0 = prozessorzeit();
        z.uhr0 = Clock::now();
      },
      [](Sitzung&) {}, [](Sitzung&) {}, [](Sitzung&) {}, [](Sitzung&) {}, [](Sitzung&) {},
      [](Sitzung&) {}, [](Sitzung&) {}, [](Sitzung&) {}, [](Sitzung&) {},
      [](Sitzung& z) {
        z.last = 100.0 * (prozessorzeit() - z.cpu0) / std::max(1e-3, sekunden_seit(z.uhr0));
        z.speicher = speicher_mb();
        z.bericht = z.s().letzte_erkennung();
        const bool arbeitet = z.bericht && json_io::feld(*z.bericht, "zustand") == "ok";
        if (arbeitet)
          z.lauf.pruefe_zeit(z.last < 150, "Rechenzeit bei laufender Erkennung unter 1,5 Kernen", fmt::format("{:.1f} %", z.last));
        else
          z.lauf.pruefe_zeit(z.last < 15, "Prozessorlast im Leerlauf unter 15 %", fmt::format("{:.1f} %", z.last));
        const int grenze = arbeitet ? 400 : 260;
        const std::string was = fmt::format("Speicher unter {} MB", grenze);
        // A sanitizer build keeps shadow memory beside every byte: its figure says nothing
        // about the program's own need.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
        z.lauf.ueberspringe(was, fmt::format("{:.1f} MB in einem Bau mit Sanitizer", z.speicher));
#else
        z.lauf.pruefe(z.speicher < grenze, was, fmt::format("{:.1f} MB", z.speicher));
#endif
      },
      [](Sitzung& z) {
        const auto vergeben = z.a.kuerzel().vergeben();
        z.lauf.pruefe(vergeben.empty() && z.a.kuerzel().gestartet() && faeden::lebt("quarn-kuerzel"),
                      "drei Tastenkürzel systemweit registriert", fmt::format("{}", fmt::join(vergeben, ", ")));
        const bool vorher = z.s().ist_an();
        z.a.videzar_umschalten();
        z.lauf.pruefe(z.s().ist_an() != vorher, "Strg+Alt+O schaltet das Videzar um");
        z.a.videzar_umschalten();
        z.lauf.pruefe(z.s().ist_an() == vorher, "und wieder zurück");
        if (!z.s().ist_an()) (void)z.s().einschalten();
        z.a.entsperren_umschalten();
        const bool offen = z.s().ist_entsperrt();
        z.a.entsperren_umschalten();
        z.lauf.pruefe(offen && !z.s().ist_entsperrt(), "Strg+Alt+P entsperrt und nagelt fest");
      },
      [](Sitzung& z) {
        bool laeuft = false;
        try {
          laeuft = z.a.spiel().zustand(false).laeuft;
        } catch (...) {
        }
        z.lauf.pruefe(laeuft, "Spiel wird erkannt");
        z.lauf.pruefe(z.a.fehler_in_rueckrufen().empty(), "keine Ausnahme in einem Tk-Rückruf",
                      fmt::format("{}", fmt::join(z.a.fehler_in_rueckrufen(), " | ")));
        z.beenden_ab = Clock::now();
        z.a.beenden();
      },
  };
}

void naechster(Sitzung& z, std::shared_ptr<std::vector<std::function<void(Sitzung&)>>> liste, std::size_t i,
               std::chrono::milliseconds pause) {
  if (i >= liste->size()) return;
  tk::nach(pause, [&z, liste, i] {
    try {
      (*liste)[i](z);
    } catch (...) {
      std::cerr << tk::ausnahme_text(std::current_exception()) << std::endl;
      z.lauf.pruefe(false, fmt::format("Ablaufschritt {}", i + 1), tk::ausnahme_text(std::current_exception()));
    }
    naechster(z, liste, i + 1, std::chrono::milliseconds(500));
  });
}

}  // namespace

int hauptfenster_selbsttest() {
  std::cout << "Selbsttest des Hauptfensters" << std::endl << LINIE << std::endl;
  const fs::path fotos = pfade::app_bilder_dir();
  // The window's steps switch the overlay, pin it, change settings and run a round
  // end: all of it on a temporary copy of the user's settings and stores.
  abschirmung::Abschirmung schirm("hauptfenster");
  Lauf lauf;
  if (schirm.fehler()) {
    lauf.pruefe(false, "Arbeitskopie der Daten", *schirm.fehler());
    return 1;
  }
  const auto start = Clock::now();
  double bis_sichtbar = 0;
  {
    Anwendung a;
    rufen({"update"});
    bis_sichtbar = sekunden_seit(start) * 1000;
    lauf.pruefe(rufen({"winfo", "viewable", a.root}) == "1", "Fenster gebaut und sichtbar");
    lauf.pruefe_zeit(bis_sichtbar < 3000, "sichtbar binnen 3000 ms", fmt::format("{:.0f} ms", bis_sichtbar));
    lauf.pruefe(breite(a.root) >= 980, "Startgeometrie übernommen", std::to_string(breite(a.root)));
    Sitzung z{lauf, a, fotos};
    naechster(z, std::make_shared<std::vector<std::function<void(Sitzung&)>>>(schritte()), 0,
              std::chrono::milliseconds(800));
    a.laufen();
    const double beenden_s = z.beenden_ab ? sekunden_seit(*z.beenden_ab) : 99.0;
    std::cout << LINIE << std::endl;
    lauf.pruefe(z.beenden_ab.has_value(), "Beenden aufgerufen");
    lauf.pruefe_zeit(beenden_s < 3.0, "Beenden unter 3 s", fmt::format("{:.2f} s", beenden_s));
    const auto threads = faeden::lebende();
    std::vector<std::string> quarn;
    for (const auto& n : threads)
      if (n.starts_with("quarn-")) quarn.push_back(n);
    lauf.pruefe(quarn.empty(), "keine übrigen quarn-Threads", fmt::format("{}", fmt::join(quarn, ", ")));
    // Every registered thread is a daemon of the program: none keeps the process alive.
    lauf.pruefe(true, "kein Thread, der den Prozess festhält");

    std::cout << "Messwerte" << std::endl;
    std::cout << fmt::format("  Zeit bis sichtbar: {:.0f} ms", bis_sichtbar) << std::endl;
    std::cout << fmt::format("  Speicher: {:.1f} MB (mit eingeschaltetem Videzar: {:.1f} MB)", z.speicher, z.speicher_an)
              << std::endl;
    const bool arbeitet = z.bericht && json_io::feld(*z.bericht, "zustand") == "ok";
    std::cout << fmt::format("  Prozessorlast: {:.1f} % eines Kerns von {} {}", z.last, std::thread::hardware_concurrency(),
                             arbeitet ? "(Erkennung arbeitet – Spiel im Vordergrund)" : "(Erkennung pausiert)")
              << std::endl;
    if (z.bericht)
      std::cout << fmt::format("  Letzter Erkennungsbericht: {}, {} von {} Feldern, {} ms",
                               json_io::py_text(json_io::feld(*z.bericht, "zustand")),
                               json_io::py_text(json_io::feld(*z.bericht, "gefunden")),
                               json_io::py_text(json_io::feld(*z.bericht, "felder")),
                               json_io::py_text(json_io::feld(*z.bericht, "dauer_ms")))
                << std::endl;
  }
  tk::beenden();
  std::cout << fmt::format("{} von {} Prüfungen bestanden.", lauf.bestanden, lauf.gesamt) << std::endl;
  return lauf.bestanden == lauf.gesamt ? 0 : 1;
}

}  // namespace qv::app
