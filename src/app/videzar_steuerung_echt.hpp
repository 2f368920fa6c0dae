#pragma once
// The overlay control of the main window. It owns the overlay window (built at
// each switch-on, rebuilt when its size or image setting changes, closed at each
// switch-off), the recognition object (built once on the loader thread
// quarn-erkennung-laden and kept while the overlay is off), the position
// watcher quarn-lage (every 2 s: where is the game window, is it in front) and
// the pointer poll quarn-anfasser (every 120 ms: click-through except under the
// pointer).
//
// Every public operation runs on the UI thread. The watcher and the loader only
// hand their results to the UI thread; the pointer poll changes the overlay's
// input region through the window system, never through Tk. The tick relay
// (takt_gemeldet) runs on the recognition worker.
//
// Placement, click-through and visibility are in videzar_lage.cpp; switching,
// loading, rebuilding and the display settings in videzar_steuerung.cpp.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/erkennung.hpp"
#include "app/videzar_steuerung.hpp"
#include "foundation/app_config.hpp"
#include "foundation/faeden.hpp"
#include "overlay/ergebniszeilen.hpp"
#include "overlay/videzar_fenster.hpp"
#include "recognition/capture.hpp"
#include "tk/tk.hpp"

namespace qv::app {

inline constexpr std::chrono::milliseconds LAGE_TAKT{2000};
inline constexpr std::chrono::milliseconds ANFASSER_TAKT{120};
// Quiet time before a drag is stored and before a size change rebuilds.
inline constexpr std::chrono::milliseconds NACHLAUF{400};
inline constexpr std::chrono::milliseconds WAECHTER_WARTEN{1000};
// The recognition loader reads the data folder; the end waits this long for it before going on.
inline constexpr std::chrono::milliseconds LADER_WARTEN{30000};
inline constexpr double ERKENNUNG_WARTEN_S = 1.5;

// What the position watcher saw at one look.
struct Spielblick {
  std::optional<capture::GameWindow> fenster;
  bool vorn = false;  // the game window was in front
};

// The reference of the percentages: the game window's client area, or the screen.
// The overlay keeps inside it.
using Bezug = videzar_fenster::Bereich;

// Percentages (held to 0..100) to the screen pixel of the overlay's corner,
// truncated toward zero.
std::pair<int, int> lage_in_pixel(const Bezug& b, double links, double oben);
// A corner back to percentages, held to 0..100 and rounded to one decimal
// (halves to even); nothing for a reference without size.
std::optional<Lage> lage_in_prozent(const Bezug& b, int x, int y);
// Percentages held to 0..100 and rounded to one decimal, as position_lesen gives them.
Lage lage_gerundet(const Lage& l);
// Finding and losing the window count as a move, like any change of its client area.
bool spielfenster_bewegt(const std::optional<capture::GameWindow>& vorher,
                         const std::optional<capture::GameWindow>& jetzt);
// The pointer lies in the rectangle: its right and bottom edge are outside.
bool zeiger_drin(int links, int oben, int breite, int hoehe, int x, int y);

// The one visibility rule, first match wins.
struct Sichtlage {
  bool entsperrt = false;
  bool vorschau = false;
  bool rundenende_verborgen = false;
  bool nur_im_vordergrund = false;
  bool spielfenster_bekannt = false;
  bool spiel_vorn = false;
};
bool soll_sichtbar(const Sichtlage& s);

// The switches the overlay window has no widget for: the best-offer mark, the
// reason and the pack. Rows pass unchanged when all three are on; else each
// row is a changed copy.
struct Zeilenfilter {
  bool bestes = true;
  bool begruendung = true;
  bool paket = true;
  bool alles_an() const { return bestes && begruendung && paket; }
};
std::vector<ergebniszeilen::Ergebniszeile> ergebnisse_filtern(std::vector<ergebniszeilen::Ergebniszeile> zeilen,
                                                              const Zeilenfilter& filter);
Zeilenfilter zeilenfilter(const app_config::Konfiguration& config);
// The overlay window as the cycle sees it, obeying the settings above and
// videzar.zeige_turm (no tower strip while it is off), read at every call.
std::shared_ptr<videzar::Anzeige> gefilterte_anzeige(std::shared_ptr<videzar::Anzeige> innen,
                                                     app_config::Konfiguration& config);

// Listeners in order of registration. Registration, removal and the snapshot
// are guarded, so a snapshot taken on another thread is always a whole list.
template <typename Signatur>
class Horcherliste : public std::enable_shared_from_this<Horcherliste<Signatur>> {
 public:
  Entferner hinzu(std::function<Signatur> horcher) {
    std::lock_guard sperre(mutex_);
    const std::uint64_t nummer = ++naechste_;
    liste_.emplace_back(nummer, std::move(horcher));
    return [weg = this->weak_from_this(), nummer] {
      if (auto liste = weg.lock()) {
        std::lock_guard sperre(liste->mutex_);
        std::erase_if(liste->liste_, [nummer](const auto& e) { return e.first == nummer; });
      }
    };
  }
  std::vector<std::function<Signatur>> schnappschuss() const {
    std::lock_guard sperre(mutex_);
    std::vector<std::function<Signatur>> aus;
    for (const auto& e : liste_) aus.push_back(e.second);
    return aus;
  }

 private:
  mutable std::mutex mutex_;
  std::uint64_t naechste_ = 0;
  std::vector<std::pair<std::uint64_t, std::function<Signatur>>> liste_;
};

class Overlaysteuerung : public VidezarSteuerung {
 public:
  // What the control uses of its owner. Empty members take the live defaults.
  struct Umgebung {
    std::string root = ".";
    app_config::Konfiguration* config = nullptr;  // the process-wide settings when null
    // Any thread: runs fn on the UI thread; false when it was dropped.
    std::function<bool(std::function<void()>)> spaeter;
    std::function<void(const std::string& text, const std::string& art)> melde;
    std::function<void()> fusszeile_auffrischen;
    // Builds the recognition object (on the loader thread); may throw.
    std::function<std::unique_ptr<Erkennung>(Erkennung::Rueckrufe, double interval)> erkennung_bauen;
    // Searches the game window and tests whether it is in front (on the watcher thread).
    std::function<Spielblick()> spiel_suchen;
    // Timers on the UI thread (tests drive them by hand).
    std::function<tk::ZeitgeberId(std::chrono::milliseconds, std::function<void()>)> planen;
    std::function<void(tk::ZeitgeberId)> absagen;
    std::optional<std::filesystem::path> data_dir;  // of the overlay's images
  };

  explicit Overlaysteuerung(Umgebung umgebung);
  ~Overlaysteuerung() override;
  Overlaysteuerung(const Overlaysteuerung&) = delete;
  Overlaysteuerung& operator=(const Overlaysteuerung&) = delete;

  bool ist_an() const override;
  std::pair<bool, std::string> einschalten() override;
  void ausschalten() override;
  void zeigen() override { (void)einschalten(); }
  void verbergen() override { ausschalten(); }
  void beenden() override;

  std::optional<videzar::Taktbericht> letzte_erkennung() const override;
  Entferner beim_erkennen(std::function<void(const videzar::Taktbericht& bericht)> horcher) override;
  Entferner beim_zustandswechsel(std::function<void()> horcher) override;

  std::optional<Lage> position_lesen() const override;
  bool entsperren() override;
  std::optional<Lage> festnageln() override;
  bool ist_entsperrt() const override { return entsperrt_->load(); }
  void vorschau_an() override;
  void vorschau_aus() override;
  void rundenende() override;
  bool spielfenster_bekannt() const override { return spielfenster_.has_value(); }
  std::optional<std::string> erkennung_fehler() const override { return erkennung_fehler_; }

  Erkennung* erkennung() override { return erkennung_.get(); }
  videzar_fenster::VidezarWindow* videzar() override { return videzar_.get(); }

  // The recognition cycle's hooks: every tick's report (worker thread) and a
  // build picked in the overlay (UI thread).
  void takt_gemeldet(const videzar::Taktbericht& bericht);
  void build_aus_videzar(const std::optional<std::string>& name);

  // For tests and the self-check.
  const std::optional<capture::GameWindow>& spielfenster() const { return spielfenster_; }
  bool sichtbar() const { return sichtbar_; }
  // The overlay's outer window (its input region is the click-through); 0 while off.
  std::uint64_t fensterkennung() const { return hwnd_; }
  bool erkennung_laedt() const { return erkennung_laedt_; }
  std::optional<std::pair<int, bool>> gebaut_mit() const { return gebaut_mit_; }
  // The rows of the last report that carried rows.
  std::vector<ergebniszeilen::Ergebniszeile> letzte_zeilen() const;

 private:
  // What the pointer poll of one window shares with the UI thread.
  struct Anfasser {
    std::uint64_t fenster = 0;  // the cached outer window
    std::shared_ptr<std::atomic<bool>> entsperrt;
    std::atomic<bool> offen = true;   // the window is not closed
    std::atomic<bool> drauf = false;  // the pointer was on it at the last change
  };

  // A stored setting changed (the empty path: any of them); UI thread.
  void einstellung_geaendert(const std::string& pfad);
  void deckkraft_setzen(int prozent);
  // The stored size is checked NACHLAUF after the last call: a slider drag rebuilds once.
  void groesse_setzen();
  void takt_setzen(double sekunden);
  // Re-applies the display switches; rebuilds when the size or the images switch changed.
  void anzeige_auffrischen();
  // Selects the stored build in the picker and rates again.
  void build_setzen();

  // Switching, loading, rebuilding (videzar_steuerung.cpp).
  void videzar_bauen();
  std::optional<std::string> videzar_bauen_versuchen();
  void videzar_neu_bauen();
  void fenster_schliessen();
  void selbst_zu(const videzar_fenster::VidezarWindow* fenster);
  void erkennung_sichern();
  void erkennung_fertig(std::shared_ptr<Erkennung> erkennung);
  void erkennung_gescheitert(const std::string& text);
  void erkennung_anhaengen();
  void build_in_videzar_setzen();
  void zustand_gewechselt();
  std::pair<int, bool> bauwerte() const;
  void anzeige_anwenden();
  void letzte_zeilen_zeigen();
  void groesse_anwenden();

  // Placement, watchers, click-through and visibility (videzar_lage.cpp).
  Bezug bezugsrechteck() const;
  // Placement in percent (0..100 each) of the reference; nothing while off.
  void position_setzen(double links, double oben);
  void lage_anwenden();
  // The stored position, unless the window already stands there (a drag just stored it).
  void lage_folgen();
  void lage_gemerkt();
  void lage_sichern();
  void waechter_starten();
  void waechter_stoppen();
  void waechter_ergebnis(const Spielblick& blick);
  void anfasser_starten();
  void anfasser_stoppen();
  // Click-through or clickable; without a choice, as videzar.klickdurchlaessig
  // says for a pinned overlay. An unlocked overlay is clickable and besides
  // takes the focus on a click (the window's click binding asks the flag).
  void klickdurchlass_setzen(std::optional<bool> durchlaessig = std::nullopt);
  // The keyboard for the unlocked overlay, so that Escape reaches it.
  void fokus_holen();
  void sichtbarkeit_pruefen();
  // A hand-off to the UI thread for any thread; dropped once the control is gone.
  std::function<void(std::function<void()>)> uebergabe() const;
  void spaeter_hier(std::function<void()> fn);
  // Runs fn once the calls have been quiet for NACHLAUF; each call cancels the pending one.
  void nachlaufend(std::optional<tk::ZeitgeberId>& job, std::function<void()> fn);

  app_config::Konfiguration& konfig() const { return *u_.config; }

  Umgebung u_;
  std::unique_ptr<videzar_fenster::VidezarWindow> videzar_;
  std::vector<tk::Befehl> fensterbefehle_;
  std::shared_ptr<Erkennung> erkennung_;
  bool erkennung_laedt_ = false;
  std::optional<std::string> erkennung_fehler_;
  faeden::Faden lader_;
  bool beendet_ = false;

  // Read by the pointer poll: a single value each, written on the UI thread.
  std::shared_ptr<std::atomic<bool>> entsperrt_ = std::make_shared<std::atomic<bool>>(false);
  bool vorschau_ = false;
  std::atomic<bool> rundenende_verborgen_ = false;
  bool sichtbar_ = false;

  mutable std::mutex bericht_mutex_;
  std::shared_ptr<const videzar::Taktbericht> letzte_;
  std::shared_ptr<const std::vector<ergebniszeilen::Ergebniszeile>> letzte_zeilen_;
  std::shared_ptr<Horcherliste<void(const videzar::Taktbericht&)>> horcher_takt_ =
      std::make_shared<Horcherliste<void(const videzar::Taktbericht&)>>();
  std::shared_ptr<Horcherliste<void()>> horcher_zustand_ = std::make_shared<Horcherliste<void()>>();

  std::optional<capture::GameWindow> spielfenster_;
  bool spiel_aktiv_ = false;
  faeden::Faden waechter_;

  std::optional<tk::ZeitgeberId> groesse_job_, lage_job_;
  std::optional<std::pair<int, bool>> gebaut_mit_;
  // The last placement: over which reference, at which anchor, from which percentages.
  struct Platzierung {
    Bezug bezug;
    std::pair<int, int> anker;
    Lage lage;
  };
  std::optional<Platzierung> platziert_;

  std::uint64_t hwnd_ = 0;
  // The window that had the keyboard before unlocking took it; it gets it back at pinning.
  std::optional<std::uint64_t> fokus_vorher_;
  std::shared_ptr<Anfasser> anfasser_;
  faeden::Faden anfasser_faden_;

  // Hand-offs and timers check it: one may arrive after the control is gone.
  std::shared_ptr<int> lebendig_ = std::make_shared<int>(0);
  // Removes the control's settings listener.
  std::function<void()> einstellungen_weg_;
};

class Anwendung;
// The main window's overlay control on the live game.
std::unique_ptr<VidezarSteuerung> videzar_steuerung_bauen(Anwendung& app);

}  // namespace qv::app
