#pragma once
// The settings store: one tree of settings in config.json, addressed by dotted
// paths ("videzar.deckkraft"). Changes are clamped, announced to listeners and
// written about a second after the last one; old flat key names are migrated on
// reading, missing keys filled from the defaults, unknown keys kept.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <tuple>
#include <vector>

#include "foundation/faeden.hpp"
#include "foundation/json_io.hpp"

namespace qv::app_config {

namespace fs = std::filesystem;
using Json = json_io::Json;

inline constexpr int VERSION = 2;
// Seconds between the last change and the write.
inline constexpr double SCHREIBVERZOEGERUNG = 1.0;

struct Grenze {
  std::string_view pfad;
  double min;
  double max;
};

inline constexpr std::array<Grenze, 13> GRENZEN{{
    {"videzar.position.links_prozent", 0.0, 100.0},
    {"videzar.position.oben_prozent", 0.0, 100.0},
    {"videzar.deckkraft", 30, 100},
    {"videzar.groesse", 25, 200},
    {"videzar.taktrate_s", 0.2, 5.0},
    {"spiel.startwarten_ms", 5000, 120000},
    {"spiel.startwarten_stabil_ms", 500, 20000},
    {"spiel.savewatch_entprellung_ms", 100, 5000},
    {"spiel.savewatch_versuche", 1, 20},
    {"anwendung.fenstergeometrie.breite", 980, 10000},
    {"anwendung.fenstergeometrie.hoehe", 640, 10000},
    {"statistik.prozent_ab_beobachtungen", 5, 1000},
    {"statistik.wert_verbergen_unter", 1, 100},
}};

// Old top-level names and the dotted path that takes each one's value, in migration order.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 29> ALTE_NAMEN{{
    {"videzar_an", "videzar.aktiv"},
    {"videzar_links_prozent", "videzar.position.links_prozent"},
    {"videzar_oben_prozent", "videzar.position.oben_prozent"},
    {"videzar_skalierung", "videzar.groesse"},
    {"videzar_deckkraft", "videzar.deckkraft"},
    {"videzar_nur_im_vordergrund", "videzar.nur_im_vordergrund"},
    {"videzar_nach_rundenende_verbergen", "videzar.nach_rundenende_verbergen"},
    {"videzar_klickdurchlaessig", "videzar.klickdurchlaessig"},
    {"taktrate_s", "videzar.taktrate_s"},
    {"build_automatisch", "builds.automatisch"},
    {"mit_windows_starten", "anwendung.autostart"},
    {"minimiert_starten", "anwendung.minimiert_starten"},
    {"in_infobereich_schliessen", "anwendung.in_infobereich_schliessen"},
    {"spiel_mitstarten", "spiel.mitstarten"},
    {"mit_spiel_beenden", "spiel.mit_spiel_beenden"},
    {"abgleich_beim_start", "daten.abgleich_beim_start"},
    {"erweiterte_einstellungen", "anwendung.erweiterte_einstellungen"},
    {"kuerzel_videzar", "kuerzel.videzar"},
    {"kuerzel_hauptfenster", "kuerzel.hauptfenster"},
    {"kuerzel_entsperren", "kuerzel.entsperren"},
    {"startwarten_ms", "spiel.startwarten_ms"},
    {"startwarten_stabil_ms", "spiel.startwarten_stabil_ms"},
    {"savewatch_entprellung_ms", "spiel.savewatch_entprellung_ms"},
    {"savewatch_versuche", "spiel.savewatch_versuche"},
    {"prozent_ab_beobachtungen", "statistik.prozent_ab_beobachtungen"},
    {"wert_verbergen_unter", "statistik.wert_verbergen_unter"},
    {"startansicht", "anwendung.letzte_ansicht"},
    {"fenster_breite", "anwendung.fenstergeometrie.breite"},
    {"fenster_hoehe", "anwendung.fenstergeometrie.hoehe"},
}};

// The built-in defaults, which are also the schema of the file (a function, so
// that no static initialiser of another file meets it unbuilt).
const Json& VORGABEN();

// A key as its readers take it, named by the type of its default in VORGABEN.
// Every reader goes through Konfiguration::lesen, so that all places that show or
// use a setting give the same answer for whatever a file holds: a stored value of
// another type, and an empty text, read as the key's default; a number reads as a
// change would store it (held in its clamp of GRENZEN, a numeric text as its number).
// Reading a key as another type than its default's is a programming error (logic_error).
struct Schalter {  // a truth value
  std::string_view pfad;
};
struct Zahl {  // a number whose default has a fraction
  std::string_view pfad;
};
struct Ganzzahl {  // a whole number
  std::string_view pfad;
};
struct Text {  // a text whose default is a text
  std::string_view pfad;
};
struct Wahltext {  // a text, or nothing (its default is null)
  std::string_view pfad;
};

namespace schluessel {
inline constexpr Schalter VIDEZAR_AKTIV{"videzar.aktiv"};
inline constexpr Zahl VIDEZAR_LINKS_PROZENT{"videzar.position.links_prozent"};
inline constexpr Zahl VIDEZAR_OBEN_PROZENT{"videzar.position.oben_prozent"};
inline constexpr Ganzzahl VIDEZAR_DECKKRAFT{"videzar.deckkraft"};
inline constexpr Ganzzahl VIDEZAR_GROESSE{"videzar.groesse"};
inline constexpr Schalter VIDEZAR_ZEIGE_TURM{"videzar.zeige_turm"};
inline constexpr Schalter VIDEZAR_ZEIGE_BILDER{"videzar.zeige_bilder"};
inline constexpr Schalter VIDEZAR_ZEIGE_BALKEN{"videzar.zeige_balken"};
inline constexpr Schalter VIDEZAR_ZEIGE_ZAHLENWERT{"videzar.zeige_zahlenwert"};
inline constexpr Schalter VIDEZAR_ZEIGE_BESTES{"videzar.zeige_bestes"};
inline constexpr Schalter VIDEZAR_ZEIGE_BEGRUENDUNG{"videzar.zeige_begruendung"};
inline constexpr Schalter VIDEZAR_ZEIGE_PAKET{"videzar.zeige_paket"};
inline constexpr Schalter VIDEZAR_ZEIGE_STATUSZEILE{"videzar.zeige_statuszeile"};
inline constexpr Schalter VIDEZAR_NUR_IM_VORDERGRUND{"videzar.nur_im_vordergrund"};
inline constexpr Schalter VIDEZAR_NACH_RUNDENENDE_VERBERGEN{"videzar.nach_rundenende_verbergen"};
inline constexpr Schalter VIDEZAR_KLICKDURCHLAESSIG{"videzar.klickdurchlaessig"};
inline constexpr Zahl VIDEZAR_TAKTRATE_S{"videzar.taktrate_s"};
inline constexpr Wahltext DATEN_LETZTER_ABGLEICH{"daten.letzter_abgleich"};
inline constexpr Schalter DATEN_MITSCHNITT{"daten.mitschnitt"};
inline constexpr Schalter DATEN_BILDFAKTEN{"daten.bildfakten"};
inline constexpr Schalter DATEN_EINSENDEN{"daten.einsenden"};
inline constexpr Wahltext SPIEL_PFAD{"spiel.pfad"};
inline constexpr Wahltext SPIEL_SPIELSTAND_PFAD{"spiel.spielstand_pfad"};
inline constexpr Text SPIEL_APPID{"spiel.appid"};
inline constexpr Schalter SPIEL_MITSTARTEN{"spiel.mitstarten"};
inline constexpr Schalter SPIEL_MIT_SPIEL_BEENDEN{"spiel.mit_spiel_beenden"};
inline constexpr Ganzzahl SPIEL_STARTWARTEN_MS{"spiel.startwarten_ms"};
inline constexpr Ganzzahl SPIEL_STARTWARTEN_STABIL_MS{"spiel.startwarten_stabil_ms"};
inline constexpr Ganzzahl SPIEL_SAVEWATCH_ENTPRELLUNG_MS{"spiel.savewatch_entprellung_ms"};
inline constexpr Ganzzahl SPIEL_SAVEWATCH_VERSUCHE{"spiel.savewatch_versuche"};
inline constexpr Schalter ANWENDUNG_AUTOSTART{"anwendung.autostart"};
inline constexpr Schalter ANWENDUNG_MINIMIERT_STARTEN{"anwendung.minimiert_starten"};
inline constexpr Ganzzahl ANWENDUNG_BREITE{"anwendung.fenstergeometrie.breite"};
inline constexpr Ganzzahl ANWENDUNG_HOEHE{"anwendung.fenstergeometrie.hoehe"};
inline constexpr Text ANWENDUNG_LETZTE_ANSICHT{"anwendung.letzte_ansicht"};
inline constexpr Schalter ANWENDUNG_ERWEITERTE_EINSTELLUNGEN{"anwendung.erweiterte_einstellungen"};
inline constexpr Schalter BUILDS_AUTOMATISCH{"builds.automatisch"};
inline constexpr Wahltext BUILDS_AKTIVES{"builds.aktives"};
inline constexpr Text KUERZEL_VIDEZAR{"kuerzel.videzar"};
inline constexpr Text KUERZEL_HAUPTFENSTER{"kuerzel.hauptfenster"};
inline constexpr Text KUERZEL_ENTSPERREN{"kuerzel.entsperren"};
inline constexpr Text STATISTIK_ZEITRAUM{"statistik.zeitraum"};
// Outside the defaults: never filled in, gone after a full reset.
inline constexpr Wahltext ANWENDUNG_SPRACHE{"anwendung.sprache"};  // "de" or "en"; nothing means German
inline constexpr Wahltext AUSTAUSCH_WEBSEITE{"austausch.webseite"};  // the website's address
}  // namespace schluessel

// The keys whose null default stands for "no text yet", and the texts the defaults
// don't hold; the other null defaults (the window position) are read by geometrie_lesen alone.
inline constexpr std::array<Wahltext, 6> WAHLTEXTE{{schluessel::DATEN_LETZTER_ABGLEICH, schluessel::SPIEL_PFAD,
                                                    schluessel::SPIEL_SPIELSTAND_PFAD, schluessel::BUILDS_AKTIVES,
                                                    schluessel::ANWENDUNG_SPRACHE, schluessel::AUSTAUSCH_WEBSEITE}};

// The typed default of a key, for a reader that has no store at hand.
bool vorgabe(Schalter s);
double vorgabe(Zahl z);
int vorgabe(Ganzzahl z);
std::string vorgabe(Text t);
// The clamp of a whole-number key.
const Grenze& grenze(Ganzzahl z);

// The value to store for a change at pfad: numbers on the clamped paths held in range.
Json klemmen(std::string_view pfad, const Json& wert);
// Moves old flat names to their paths and lifts older format versions; returns the changes made.
int wandern(Json& baum);
// Adds what vorgaben has and ziel lacks (recursively); returns the keys added or replaced.
int ergaenze(Json& ziel, const Json& vorgaben);

// Where a window stands on the screen, as the window toolkit reports it.
struct Fensterlage {
  int breite = 0;
  int hoehe = 0;
  int links = 0;
  int oben = 0;
};

// The screen a window is placed on, in pixels.
struct Bildschirm {
  int breite = 0;
  int hoehe = 0;
};

// Pixels of a window that stay on the screen at least: its title bar can always be grabbed.
inline constexpr int SICHTBAR_MINDESTENS = 100;

// A position on the screen for a window of the given width: at least
// SICHTBAR_MINDESTENS pixels of it inside on the left and right, its top edge on the
// screen. X keeps positions in 16 bits: one far outside would come back wrapped.
std::pair<long long, long long> lage_auf_bildschirm(long long links, long long oben, long long breite,
                                                    const Bildschirm& bildschirm);

// A listener gets (path, old value, new value) for every key that changed, also one that a
// failed write took back; the empty path after a full reset (everything may have changed).
using Hoerer = std::function<void(const std::string& pfad, const Json& alt, const Json& neu)>;

class Konfiguration {
 public:
  // The clock of the write delay; tests hand in one they move themselves.
  using Uhr = std::function<std::chrono::steady_clock::time_point()>;

  // Reads nothing: without a path the default file, without a tree the defaults;
  // without a clock the steady clock.
  explicit Konfiguration(std::optional<fs::path> pfad = std::nullopt, std::optional<Json> daten = std::nullopt, Uhr uhr = {});
  ~Konfiguration();
  Konfiguration(const Konfiguration&) = delete;
  Konfiguration& operator=(const Konfiguration&) = delete;

  // A store loaded from pfad (default file when not given): migrated, filled, and
  // written at once when the file was missing, unreadable or changed by loading.
  static std::unique_ptr<Konfiguration> laden(std::optional<fs::path> pfad = std::nullopt, Uhr uhr = {});

  // The value of a key as every reader takes it (see Schalter).
  bool lesen(Schalter s) const;
  double lesen(Zahl z) const;
  int lesen(Ganzzahl z) const;
  std::string lesen(Text t) const;
  std::optional<std::string> lesen(Wahltext t) const;
  // Stores a key's new value, held in its clamp. True only when the stored value really
  // changed; then the listeners are told and the write is scheduled. Every write of the
  // program goes through these, so that each change is announced the same way.
  bool schreiben(Schalter s, bool wert);
  bool schreiben(Zahl z, double wert);
  bool schreiben(Ganzzahl z, long long wert);
  bool schreiben(Text t, const std::string& wert);
  bool schreiben(Wahltext t, const std::optional<std::string>& wert);
  // The build the overlay rates against: a build's slug, or nothing for the automatic
  // entry. builds.automatisch and builds.aktives change together: a listener of either
  // already reads both new values.
  bool aktives_build_setzen(const std::optional<std::string>& slug);
  // The overlay's corner in percent of its reference, both values in one change.
  bool videzar_lage_setzen(double links, double oben);
  // One key back to its default, as a change.
  void zuruecksetzen(Zahl z);
  void zuruecksetzen(Ganzzahl z);
  // Everything back to the defaults; listeners hear the empty path, the file is written at once.
  void zuruecksetzen();
  Json alle() const;
  // Registers a listener; the returned function removes this registration again.
  std::function<void()> beim_aendern(Hoerer rueckruf);
  // Writes the file (when something changed, or always with sofort); false when the write
  // failed. A failed write takes the changes back to what the file holds, tells the
  // listeners of each value that returns, and notes the failure for the window.
  bool speichern(bool sofort = false);
  // At program exit: cancels the pending write and writes an outstanding change now.
  void schliessen();
  // Ends the pending write's thread and joins it; a pending change stays unwritten.
  void faden_beenden();

  // "1180x760" or "1180x760+200+100": width and height held in their clamps, a stored
  // position held on the screen when it is given (any stored value may come from outside).
  std::string geometrie_lesen(const std::optional<Bildschirm>& bildschirm = std::nullopt) const;
  // Stores size and position of the main window, the position held on the screen when it
  // is given; nothing for a window that can't answer or is tiny.
  void geometrie_merken(const std::optional<Fensterlage>& fenster,
                        const std::optional<Bildschirm>& bildschirm = std::nullopt);

  const fs::path& pfad() const { return pfad_; }
  // What loading did, in order (shown by the self-check).
  std::vector<std::string> meldungen() const;

 private:
  struct Hoererliste;
  // Reads and writes by raw path, for the store's own self-check and tests (app_config_roh.hpp).
  friend struct Rohzugang;

  // The stored value (also null), else the built-in default, else vorgabe.
  Json get(std::string_view pfad, const Json& vorgabe = nullptr) const;
  // True only when the stored value really changed; then listeners run and, with
  // speichern, the write is scheduled.
  bool set(std::string_view pfad, Json wert, bool speichern = true);
  // Sets each path of the object, schedules one write; returns how many changed.
  int setzen_viele(const Json& werte);
  // Stores every change first, then tells the listeners of each, in order: none of them
  // sees half of a group. Returns how many changed.
  int aendern(const std::vector<std::pair<std::string, Json>>& werte, bool speichern);
  // The defaults of one subtree or leaf.
  void pfad_zuruecksetzen(std::string_view pfad);
  // The value at pfad by the reading rule of its key (see Schalter).
  Json gelesen(std::string_view pfad) const;

  void hoerer_rufen(const std::string& pfad, const Json& alt, const Json& neu, bool still);
  void speichern_planen();
  void timer_lauf(std::stop_token stopp);
  void timer_absagen();
  bool beiseitelegen_falls_noetig();
  void zuruecknehmen(int fehlernummer);
  // Under mutex_ and the file's lock: what another process wrote since this one last read or
  // wrote the file is taken into the tree, this one's changes on top; the leaves that changed
  // here, as {path, new, old}, for the listeners.
  std::vector<std::tuple<std::string, Json, Json>> uebernehmen();

  fs::path pfad_;
  mutable std::recursive_mutex mutex_;  // tree, dirty flag, notes, unreadable-file marker
  Json daten_;
  // The tree as the file holds it, as the next start will read it: what a failed write returns to.
  Json gespeichert_;
  bool schmutzig_ = false;
  std::vector<std::string> meldungen_;
  // An unreadable file that could not be copied aside yet: no save may replace it before.
  std::optional<std::string> unlesbar_grund_;

  std::recursive_mutex schreib_mutex_;  // one write of the file at a time; taken before mutex_

  Uhr uhr_;
  std::mutex timer_mutex_;
  std::condition_variable_any timer_cv_;
  std::optional<std::chrono::steady_clock::time_point> frist_;
  bool timer_aktiv_ = false;
  faeden::Faden timer_;

  std::shared_ptr<Hoererliste> hoerer_;
};

// The process-wide store, loaded from the default file on the first call (or
// again with neu_laden; the earlier instance is closed and stays valid).
Konfiguration& konfiguration(bool neu_laden = false);

// The language of the settings file as it stands (old keys under their new names), read
// without loading the store, which fills in and writes the defaults: nothing when the
// file, its text or the key is missing. For what runs before it is decided whether the
// user's settings may be written at all (a self-check must not).
std::optional<std::string> sprache_aus_datei();

// Folders of the store and its neighbours.
fs::path datenordner();
fs::path konfigpfad();
fs::path protokollordner();
fs::path sicherungsordner();
fs::path programmordner();

// Copy of an unreadable file beside it: "<name>.kaputt-YYYYmmdd-HHMMSS.json", never over an earlier copy.
std::expected<fs::path, std::string> beiseitelegen(const fs::path& datei);

}  // namespace qv::app_config
