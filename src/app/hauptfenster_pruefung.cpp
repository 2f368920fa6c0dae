#include "app/hauptfenster_pruefung.hpp"

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/anwendung.hpp"
#include "app/durchgang_anzeige.hpp"
#include "foundation/fensterlauf.hpp"
#include "app/kuerzel.hpp"
#include "app/videzar_steuerung.hpp"
#include "app/videzar_steuerung_echt.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/aufrufer.hpp"
#include "foundation/faeden.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/pywerte.hpp"
#include "game/archiv_ursache.hpp"
#include "game/history_archive.hpp"
#include "game/spielsteuerung.hpp"
#include "tk/tk.hpp"

namespace qv::app {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using json_io::Json;
using tk::rufen;
using pruefrahmen::Pruefung;
namespace fl = fensterlauf;

constexpr std::string_view LINIE = "------------------------------------------------------------";
// The idle span over which the processor load is taken.
constexpr std::chrono::seconds LEERLAUF{5};

// While it lives, what the process prints goes to the log as before and, a whole line
// at a time, to whoever started the check as well: the log took the console over, and
// the check's lines are the caller's. Installed before the check's copy of the user's
// files, so that the lines come here with the user's paths.
class Konsolenkopie : public std::streambuf {
 public:
  Konsolenkopie() : log_(std::cout.rdbuf(this)) {}
  ~Konsolenkopie() override {
    sync();
    if (std::cout.rdbuf() == this) std::cout.rdbuf(log_);
  }
  Konsolenkopie(const Konsolenkopie&) = delete;
  Konsolenkopie& operator=(const Konsolenkopie&) = delete;

 protected:
  int_type overflow(int_type z) override {
    if (traits_type::eq_int_type(z, traits_type::eof())) return traits_type::not_eof(z);
    std::lock_guard l(sperre_);
    zeile_.push_back(traits_type::to_char_type(z));
    if (traits_type::to_char_type(z) == '\n') weitergeben();
    return z;
  }
  std::streamsize xsputn(const char* text, std::streamsize n) override {
    std::lock_guard l(sperre_);
    zeile_.append(text, static_cast<std::size_t>(n));
    if (zeile_.ends_with('\n')) weitergeben();
    return n;
  }
  int sync() override {
    std::lock_guard l(sperre_);
    weitergeben();
    return log_->pubsync();
  }

 private:
  void weitergeben() {
    if (zeile_.empty()) return;
    log_->sputn(zeile_.data(), static_cast<std::streamsize>(zeile_.size()));
    aufrufer::schreiben(zeile_, false);
    zeile_.clear();
  }
  std::streambuf* log_;
  std::mutex sperre_;
  std::string zeile_;
};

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

int breite(const std::string& w) { return tk::rufen_als<int>({"winfo", "width", w}); }
int hoehe(const std::string& w) { return tk::rufen_als<int>({"winfo", "height", w}); }

std::string rueckruf_fehler(Anwendung& a) { return fmt::format("{}", fmt::join(a.fehler_in_rueckrufen(), " | ")); }

struct Sitzung {
  Pruefung& p;
  fl::Fensterlauf& lauf;
  Anwendung& a;
  double cpu0 = 0, speicher = 0, last = 0, speicher_an = 0;
  Clock::time_point uhr0{};
  std::optional<videzar::Taktbericht> bericht{};
  std::optional<Clock::time_point> beenden_ab{};
  std::vector<std::shared_ptr<const history_archive::Archivlauf>> runs{};  // the archive's, newest first
  std::optional<pruefrahmen::Ursache> archiv{};  // why the user's archive can't be read

  // The checks over a run can't be judged on an archive that can't be read: the cause is
  // named once, and they are skipped with it. Whether they were.
  bool ohne_lesbares_archiv(std::initializer_list<const char*> texte) {
    if (!archiv) return false;
    for (const char* text : texte) p.ueberspringe(text, *archiv, history_archive::LESBAR);
    return true;
  }

  VidezarSteuerung& s() { return *a.videzar_steuerung(); }
  bool foto(const std::string& name) { return lauf.foto(name, a.root); }
  int toplevels() {
    int n = 0;
    for (const auto& k : tk::als_liste(rufen({"winfo", "children", a.root})))
      n += rufen({"winfo", "class", k}) == "Toplevel" || rufen({"winfo", "toplevel", k}) == k;
    return n;
  }

  void ansichten_zeigen();
  void videzar_umschalten();
  void videzar_bedienen();
  void groessen();
  void durchgang();
  void rundenende();
  void last_messen();
  void kuerzel();
  void schluss();
  std::vector<fl::Szenario> szenarien();
};

void Sitzung::ansichten_zeigen() {
  for (const auto& zeile : ANSICHTEN) {
    const std::string key(zeile.schluessel);
    a.zeige_ansicht(key);
    rufen({"update"});
    p.pruefe(foto("final_" + key + ".png"), "Foto der Ansicht " + key);
  }
  int n = 0;
  for (const auto& zeile : ANSICHTEN) n += a.ansicht(std::string(zeile.schluessel)) != nullptr;
  p.pruefe(n == 5, "alle fünf Ansichten erzeugt", std::to_string(n));
  for (int runde = 0; runde < 2; ++runde)
    for (const auto& zeile : ANSICHTEN) {
      a.zeige_ansicht(std::string(zeile.schluessel));
      rufen({"update"});
    }
  p.pruefe(a.fehler_in_rueckrufen().empty(), "zwei volle Runden durch alle Ansichten", rueckruf_fehler(a));
}

void Sitzung::videzar_umschalten() {
  a.zeige_ansicht("videzar");
  const int vorher = toplevels();
  const auto fehler = a.fehler_in_rueckrufen().size();
  for (int i = 0; i < 4; ++i) {
    (void)s().einschalten();
    rufen({"update"});
    s().ausschalten();
    rufen({"update"});
  }
  p.pruefe(!s().ist_an() && !s().videzar(), "Videzar 4× an und aus");
  p.pruefe(toplevels() <= vorher, "keine Geisterfenster übrig", fmt::format("{} / {}", toplevels(), vorher));
  p.pruefe(a.fehler_in_rueckrufen().size() == fehler, "kein Tcl-Fehler beim Umschalten");
}

void Sitzung::videzar_bedienen() {
  const auto [ok, text] = s().einschalten();
  p.pruefe(ok && s().ist_an() && s().videzar(), "Videzar an, Fenster da", text);
  // The overlay follows what is stored; the self-check's copy of the settings gets its values back.
  namespace sk = app_config::schluessel;
  const int deckkraft = a.config.lesen(sk::VIDEZAR_DECKKRAFT);
  const double links = a.config.lesen(sk::VIDEZAR_LINKS_PROZENT), oben = a.config.lesen(sk::VIDEZAR_OBEN_PROZENT);
  const double takt = a.config.lesen(sk::VIDEZAR_TAKTRATE_S);
  a.config.schreiben(sk::VIDEZAR_DECKKRAFT, 60);
  a.config.videzar_lage_setzen(40, 30);
  const auto lage = s().position_lesen();
  p.pruefe(lage && std::abs(lage->links - 40) <= 2.0 && std::abs(lage->oben - 30) <= 2.0, "Lage in Prozent lesbar",
           lage ? fmt::format("{:.1f} % / {:.1f} %", lage->links, lage->oben) : "keine");
  p.pruefe(s().entsperren(), "entsperren/festnageln");
  const auto fest = s().festnageln();
  p.pruefe(fest.has_value(), "festnageln liefert Lage");
  p.pruefe(!s().ist_entsperrt(), "nach dem Festnageln wieder gesperrt");
  a.config.schreiben(sk::VIDEZAR_TAKTRATE_S, 0.9);
  a.config.schreiben(sk::VIDEZAR_DECKKRAFT, deckkraft);
  a.config.videzar_lage_setzen(links, oben);
  a.config.schreiben(sk::VIDEZAR_TAKTRATE_S, takt);
}

void Sitzung::groessen() {
  a.zeige_ansicht("statistik");
  const auto fehler = a.fehler_in_rueckrufen().size();
  rufen({"wm", "geometry", a.root, "980x640"});
  rufen({"update"});
  (void)foto("final_mindestmass.png");
  p.pruefe(breite(a.root) == 980 && hoehe(a.root) == 640, "Mindestmaß 980×640 wird gehalten",
           fmt::format("{}×{}", breite(a.root), hoehe(a.root)));
  p.pruefe(breite(".leiste") == 208, "Leiste bleibt 208 px", std::to_string(breite(".leiste")));
  p.pruefe(breite(a.inhalt()) > 700, "Inhaltsbereich bekommt den Rest", std::to_string(breite(a.inhalt())));
  p.pruefe(a.fehler_in_rueckrufen().size() == fehler, "kein Fehler beim Verkleinern");
  rufen({"wm", "geometry", a.root, "400x300"});
  rufen({"update"});
  p.pruefe(breite(a.root) >= 980, "400×300 wird auf das Mindestmaß gehoben", std::to_string(breite(a.root)));
  rufen({"wm", "geometry", a.root, "1180x760"});
  rufen({"update"});
  p.pruefe(breite(a.root) == 1180, "Rückkehr auf 1180×760", std::to_string(breite(a.root)));
}

void Sitzung::durchgang() {
  constexpr const char* OFFEN = "Durchgangs-Detail geöffnet";
  constexpr const char* SICHTBAR = "Rundenende-Rückblick sichtbar";
  constexpr const char* ZU = "Rückblick schließt sich";
  if (ohne_lesbares_archiv({OFFEN, SICHTBAR, ZU})) return;
  try {
    runs = history_archive::archivstand()->laeufe;
  } catch (...) {
    runs.clear();
  }
  if (!runs.empty()) {
    a.zeige_ansicht("uebersicht");
    a.durchgang_zeigen(*runs[0]);
    rufen({"update"});
    (void)foto("final_durchgang.png");
  }
  p.pruefe(a.flyout_offen(), OFFEN, fmt::format("{} Durchgänge", runs.size()));
  if (a.flyout_offen())
    p.pruefe(breite(a.flyout_traeger()) == 460, "Detail-Flyout ist 460 px breit", std::to_string(breite(a.flyout_traeger())));
  a.flyout_schliessen();
  if (!runs.empty()) {
    a.rueckblick_zeigen(*runs[0]);
    rufen({"update"});
    (void)foto("final_rueckblick.png");
  }
  p.pruefe(a.rueckblick_offen(), SICHTBAR);
  a.rueckblick_schliessen();
  // Without a run nothing opened, so nothing closed either.
  p.pruefe(!runs.empty() && !a.rueckblick_offen(), ZU, runs.empty() ? "kein Durchgang im Archiv" : "");
}

void Sitzung::rundenende() {
  constexpr const char* ZEIGT = "Rundenende zeigt den Rückblick";
  constexpr const char* VERBIRGT = "Rundenende verbirgt das Videzar";
  constexpr const char* FRISCHT = "Rundenende frischt die Ansichten auf";
  if (ohne_lesbares_archiv({ZEIGT, VERBIRGT, FRISCHT})) return;
  const auto fehler = a.fehler_in_rueckrufen().size();
  if (!runs.empty()) {
    a.config.schreiben(app_config::schluessel::VIDEZAR_NACH_RUNDENENDE_VERBERGEN, true);
    a.neuer_durchgang(runs[0]->satz);
    rufen({"update"});
  }
  p.pruefe(!runs.empty() && a.rueckblick_offen(), ZEIGT);
  auto* echt = dynamic_cast<Overlaysteuerung*>(&s());
  p.pruefe(!runs.empty() && echt && !echt->sichtbar(), VERBIRGT);
  p.pruefe(!runs.empty() && a.fehler_in_rueckrufen().size() == fehler, FRISCHT,
           runs.empty() ? "kein Durchgang im Archiv" : "");
  a.rueckblick_schliessen();
}

void Sitzung::last_messen() {
  last = 100.0 * (prozessorzeit() - cpu0) / std::max(1e-3, sekunden_seit(uhr0));
  speicher = speicher_mb();
  bericht = s().letzte_erkennung();
  const bool arbeitet = bericht && bericht->zustand == "ok";
  if (arbeitet)
    p.pruefe_zeit(last < 150, "Rechenzeit bei laufender Erkennung unter 1,5 Kernen", fmt::format("{:.1f} %", last));
  else
    p.pruefe_zeit(last < 15, "Prozessorlast im Leerlauf unter 15 %", fmt::format("{:.1f} %", last));
  const int grenze = arbeitet ? 400 : 260;
  const std::string was = fmt::format("Speicher unter {} MB", grenze);
  // A sanitizer build keeps shadow memory beside every byte: its figure says nothing
  // about the program's own need.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  p.ueberspringe(was, fmt::format("{:.1f} MB in einem Bau mit Sanitizer", speicher));
#else
  p.pruefe(speicher < grenze, was, fmt::format("{:.1f} MB", speicher));
#endif
}

void Sitzung::kuerzel() {
  const auto vergeben = a.kuerzel().vergeben();
  p.pruefe(vergeben.empty() && a.kuerzel().gestartet() && faeden::lebt("quarn-kuerzel"), "drei Tastenkürzel systemweit registriert",
           fmt::format("{}", fmt::join(vergeben, ", ")));
  const bool vorher = s().ist_an();
  a.videzar_umschalten();
  p.pruefe(s().ist_an() != vorher, "Strg+Alt+O schaltet das Videzar um");
  a.videzar_umschalten();
  p.pruefe(s().ist_an() == vorher, "und wieder zurück");
  if (!s().ist_an()) (void)s().einschalten();
  a.entsperren_umschalten();
  const bool offen = s().ist_entsperrt();
  a.entsperren_umschalten();
  p.pruefe(offen && !s().ist_entsperrt(), "Strg+Alt+P entsperrt und nagelt fest");
}

void Sitzung::schluss() {
  // Without a game process there is nothing to recognise: the check could not run.
  if (game_control::prozesse_finden().empty()) {
    p.ueberspringe("Spiel wird erkannt", fmt::format("kein Spiel läuft (kein Prozess {})", game_control::EXE_NAME));
  } else {
    bool laeuft = false;
    try {
      laeuft = a.spiel().zustand(false).laeuft;
    } catch (...) {
    }
    p.pruefe(laeuft, "Spiel wird erkannt");
  }
  p.pruefe(a.fehler_in_rueckrufen().empty(), "keine Ausnahme in einem Tk-Rückruf", rueckruf_fehler(a));
  beenden_ab = Clock::now();
  a.beenden();
}

std::vector<fl::Szenario> Sitzung::szenarien() {
  return {
      {"Ansichten", {{"ansichten_zeigen", [this] { ansichten_zeigen(); }}}},
      {"Videzar",
       {{"videzar_umschalten", [this] { videzar_umschalten(); }},
        {"videzar_bedienen", [this] { videzar_bedienen(); }},
        // The recognition loader reports its first tick from its own thread; a recognition
        // that could not be built (a damaged item list) reports none, and says so.
        {"erkennungstakt", [this] {
           bericht = s().letzte_erkennung();
           speicher_an = speicher_mb();
           p.pruefe(bericht.has_value(), "Erkennungstakt meldet einen Satz",
                    bericht ? "" : "Erkennung ließ sich nicht bauen: " + s().erkennung_fehler().value_or("?"));
         }, [this] { return s().letzte_erkennung().has_value() || s().erkennung_fehler().has_value(); },
         "der erste Erkennungstakt oder der Grund, warum die Erkennung nicht entstand"}}},
      {"Fenstergroessen", {{"groessen", [this] { groessen(); }}}},
      {"Durchgang und Rundenende",
       {{"durchgang", [this] { durchgang(); }}, {"rundenende", [this] { rundenende(); }}}},
      {"Leerlauf",
       {{"leerlauf_beginn", [this] {
           a.zeige_ansicht("uebersicht");
           cpu0 = prozessorzeit();
           uhr0 = Clock::now();
         }},
        // The load is a figure over time: the step waits until the span has passed.
        {"leerlauf_messen", [this] { last_messen(); }, [this] { return Clock::now() - uhr0 >= LEERLAUF; },
         "die Leerlaufspanne ist um"}}},
      {"Kuerzel und Ende", {{"kuerzel", [this] { kuerzel(); }}, {"schluss", [this] { schluss(); }}}},
  };
}

// After the event loop: how the window ended and which threads are left.
void nach_dem_ende(Pruefung& p, const Sitzung& z) {
  const double beenden_s = z.beenden_ab ? sekunden_seit(*z.beenden_ab) : 99.0;
  std::cout << LINIE << std::endl;
  p.pruefe(z.beenden_ab.has_value(), "Beenden aufgerufen");
  p.pruefe_zeit(beenden_s < 3.0, "Beenden unter 3 s", fmt::format("{:.2f} s", beenden_s));
  std::vector<std::string> registriert;
  for (const auto& n : faeden::lebende())
    if (n.starts_with("quarn-")) registriert.push_back(n);
  p.pruefe(registriert.empty(), "keine übrigen quarn-Threads", fmt::format("{}", fmt::join(registriert, ", ")));
  // Every thread of ours is a daemon of the program: what could hold the process is
  // one that does not end within the bound the shutdown waits for its threads.
  const auto haelt = fl::uebrige_faeden("quarn-", faeden::ENDFRIST);
  p.pruefe(haelt.empty(), "kein Thread, der den Prozess festhält", fmt::format("{}", fmt::join(haelt, ", ")));
  p.info(fmt::format("Threads des Prozesses: {}", fmt::join(fl::prozessfaeden_namen(), ", ")));
}

void messwerte(const Sitzung& z, double bis_sichtbar) {
  std::cout << "Messwerte" << std::endl;
  std::cout << fmt::format("  Zeit bis sichtbar: {:.0f} ms", bis_sichtbar) << std::endl;
  std::cout << fmt::format("  Speicher: {:.1f} MB (mit eingeschaltetem Videzar: {:.1f} MB)", z.speicher, z.speicher_an) << std::endl;
  const bool arbeitet = z.bericht && z.bericht->zustand == "ok";
  std::cout << fmt::format("  Prozessorlast: {:.1f} % eines Kerns von {} {}", z.last, std::thread::hardware_concurrency(),
                           arbeitet ? "(Erkennung arbeitet – Spiel im Vordergrund)" : "(Erkennung pausiert)")
            << std::endl;
  std::cout << erkennungsbericht_zeile(z.bericht ? &*z.bericht : nullptr) << std::endl;
}

}  // namespace

std::string erkennungsbericht_zeile(const videzar::Taktbericht* bericht) {
  if (!bericht) return "  Kein Erkennungsbericht eingegangen.";
  // A tick that found no game, found it in the background or could not grab it
  // read no picture: its report has no fields and no duration to show.
  if (!bericht->gefunden || !bericht->felder || !bericht->dauer_ms)
    return fmt::format("  Letzter Erkennungsbericht: {}, kein Bild ausgewertet", bericht->zustand);
  return fmt::format("  Letzter Erkennungsbericht: {}, {} von {} Feldern, {} ms", bericht->zustand, *bericht->gefunden,
                     *bericht->felder, pywerte::repr(*bericht->dauer_ms));
}

int hauptfenster_selbsttest() {
  const Konsolenkopie konsole;
  std::cout << "Selbsttest des Hauptfensters" << std::endl << LINIE << std::endl;
  Pruefung p(pruefrahmen::HAUPTFENSTER);
  // The window's steps switch the overlay, pin it, change settings and run a round
  // end: all of it on a temporary copy of the user's settings and stores.
  fl::Fensterlauf lauf(p, "hauptfenster");
  if (!lauf.abgeschirmt()) return p.abschluss();
  // The user's archive, looked at before the start-up's read can set the copy aside.
  auto archiv = history_archive::ursache(lauf.echte_daten() / history_archive::archivpfad().filename());
  const auto start = Clock::now();
  {
    Anwendung a;
    rufen({"update"});
    const double bis_sichtbar = sekunden_seit(start) * 1000;
    p.pruefe(rufen({"winfo", "viewable", a.root}) == "1", "Fenster gebaut und sichtbar");
    p.pruefe_zeit(bis_sichtbar < 3000, "sichtbar binnen 3000 ms", fmt::format("{:.0f} ms", bis_sichtbar));
    p.pruefe(breite(a.root) >= 980, "Startgeometrie übernommen", std::to_string(breite(a.root)));
    Sitzung z{p, lauf, a};
    z.archiv = std::move(archiv);
    lauf.starten(z.szenarien());
    a.laufen();
    nach_dem_ende(p, z);
    messwerte(z, bis_sichtbar);
  }
  tk::beenden();
  return p.abschluss();
}

}  // namespace qv::app
