#pragma once
// The main window: one Tk root window with a sidebar of fixed width on the
// left (brand, the five view entries, and a footer with the message line, the
// game dot, the overlay dot and the version) and a content area on the right
// that shows exactly one view. Views are built on their first show from the
// factory table (a view that fails to build is replaced by an error panel) and
// kept until exit. Everything here runs on the UI thread except spaeter.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ansicht.hpp"
#include "app/kuerzel.hpp"
#include "app/videzar_steuerung.hpp"
#include "foundation/ablage.hpp"
#include "foundation/app_config.hpp"
#include "foundation/bausteine.hpp"
#include "foundation/faeden.hpp"
#include "foundation/sprache.hpp"
#include "tk/tk.hpp"

namespace qv::build_identity {
class BuildIdentity;
}
namespace qv::game_control {
struct Spielzustand;
class Spielsteuerung;
class SpielstandBeobachter;
struct Stoerung;
}

namespace qv::app {

class DurchgangFlyout;
class EigeneBuildsFolge;
class Rueckblick;

inline constexpr std::string_view FENSTERTITEL = "Quarn Videzar";
// The main window's own window class: a second start finds the running window
// by it, never by a title another program could carry, and never the overlay.
inline constexpr std::string_view FENSTERKLASSE = "QuarnVidezar";
inline constexpr std::chrono::milliseconds MELDUNG_STANDZEIT{12000};
inline constexpr std::chrono::milliseconds RUECKBLICK_STANDZEIT_MS{12000};
inline constexpr std::chrono::milliseconds SPIELPUNKT_TAKT{3000};
// A game end with spiel.mit_spiel_beenden: the window closes this long after.
inline constexpr std::chrono::milliseconds BEENDEN_NACH_SPIELENDE{1500};
// The start-up steps follow this long after construction, so the first paint comes first.
inline constexpr std::chrono::milliseconds NACHSTART{60};
// Refused hotkeys are named this long after their thread started.
inline constexpr std::chrono::milliseconds KUERZEL_PRUEFUNG{1500};
// How long the end waits for each of the window's own threads (start-up steps, last look, submission).
inline constexpr std::chrono::milliseconds FADEN_WARTEN{10000};

// The main window's three hotkeys: setting and name (the same in both
// languages), in the order of their actions.
struct Kuerzelzeile {
  app_config::Text einstellung;
  std::string_view name;
};
inline constexpr std::array<Kuerzelzeile, 3> KUERZEL{{
    {app_config::schluessel::KUERZEL_VIDEZAR, "Videzar ein/aus"},
    {app_config::schluessel::KUERZEL_HAUPTFENSTER, "Hauptfenster zeigen"},
    {app_config::schluessel::KUERZEL_ENTSPERREN, "Videzar entsperren"},
}};

// Brings the running main window (of this or another process) to the front,
// restored when minimised; false when none was found or it could not be raised.
bool eigenes_fenster_nach_vorn();

// One sidebar entry: accent bar and label; a click, Return or space runs its action.
class Leisteneintrag {
 public:
  Leisteneintrag(const std::string& eltern, const std::string& text, std::function<void()> befehl);
  void setzen(bool aktiv);
  void beschriften(const std::string& text);
  bool aktiv() const { return aktiv_; }
  const std::string& pfad() const { return pfad_; }
  const std::string& label() const { return text_; }

 private:
  void hintergrund(const std::string& farbe);
  std::string pfad_, balken_, text_;
  std::function<void()> befehl_;
  bool aktiv_ = false;
};

// The footer's message line: a dot in the tone's colour and a wrapping text.
class Meldungszeile {
 public:
  Meldungszeile(const std::string& eltern, int breite);
  // A word wider than the line (a path) is broken after its separators ("/", then "-", "_"
  // or "." inside a name wider still), never anywhere in a name: Tk itself would cut it anywhere.
  void setzen(const std::string& text, const std::string& ton = "info");
  // The text as given.
  std::string gelesen() const { return gegeben_; }
  const std::string& ton() const { return ton_; }
  const std::string& pfad() const { return pfad_; }

 private:
  std::string umbrochen(const std::string& text) const;
  std::string pfad_, punkt_, text_;
  std::string gegeben_;
  int zeilenbreite_ = 0;
  std::string ton_ = "info";
};

class Anwendung {
 public:
  struct Optionen {
    bool minimiert = false;
    bool autostart = false;
    // Factories by view key; nothing: the process-wide table (fabrik_eintragen).
    std::optional<std::map<std::string, Fabrik>> fabriken{};
    // How long a footer message stands (shorter in tests).
    std::chrono::milliseconds meldung_standzeit = MELDUNG_STANDZEIT;
    // A substitute overlay control (tests, self-checks), kept by the caller;
    // nothing: the main window makes the one on the live game.
    VidezarSteuerung* videzar_steuerung = nullptr;
    // The executable whose process is the game; nothing: the game's own. Tests
    // name one of their own, so a game process of a parallel test isn't theirs.
    std::optional<std::string> spiel_exe{};
  };

  // Builds the root window with its frame and shows the last view. Tk must not
  // run yet on this thread, or run without a root built up.
  explicit Anwendung(Optionen optionen);
  Anwendung() : Anwendung(Optionen{}) {}
  ~Anwendung();
  Anwendung(const Anwendung&) = delete;
  Anwendung& operator=(const Anwendung&) = delete;

  // The event loop until the root window is destroyed.
  void laufen();
  // Shutdown, once: stores geometry and last view, deactivates the shown view,
  // stops every thread with a bounded wait, writes pending settings, releases
  // the single-instance lock and destroys the root window.
  void beenden();
  bool beendet() const { return beendet_; }

  // Footer message; tone info when none is given. Stands 12 s, then "Bereit.". A failed
  // write of a store stands before it, in the error tone, until a write of that store succeeds.
  void melde(const std::string& text, const std::string& art = "info");
  // The same for a message of the main window's own: its text is made anew in the
  // new language when the language is switched while it stands.
  void melde(std::function<std::string()> text, const std::string& art = "info");
  // The stores set aside, reset or not written since the last call, told once in the
  // footer by file name (a failed write stays until mended); a settings change taken back
  // brings the overlay in line.
  void ablagen_melden();
  // Any thread: hands fn to the UI thread. Dropped after shutdown began, when
  // the root is gone, or when the event loop has not turned within 5 s. On
  // the UI thread it never waits (queued for the loop's next turn).
  bool spaeter(std::function<void()> fn);
  void zeige_ansicht(const std::string& name);
  void sprache_gewechselt(const std::string& code);
  void fusszeile_auffrischen();
  // A German-only text marked as such while English is active.
  std::string fremdtext(const std::string& text) const;

  // For the overlay control and the self-check.
  app_config::Konfiguration& config;
  const std::string version;
  const bool autostart;
  const std::string root = ".";
  const std::string& inhalt() const { return inhalt_; }
  const Dienste& dienste() const { return dienste_; }
  const std::optional<std::string>& aktuelle() const { return aktuelle_; }
  Ansicht* ansicht(const std::string& name) const;
  // The shown view is complete (Ansicht::bereit): a check looks at the window only then.
  bool ansicht_bereit() const;
  const std::map<std::string, Leisteneintrag>& eintraege() const { return eintraege_; }
  Meldungszeile& meldung() { return *meldung_; }
  // Ends a standing footer message as its time would: the footer says it is ready again.
  void meldung_schliessen();
  const app_theme::Statuspunkt& punkt_spiel() const { return *punkt_spiel_; }
  const app_theme::Statuspunkt& punkt_videzar() const { return *punkt_videzar_; }
  std::string titel() const;
  std::vector<std::string> fehler_in_rueckrufen() const { return fehler_in_rueckrufen_; }
  bool ui_bereit() const { return ui_bereit_; }
  // The overlay control, made with the main window (or the substitute it was
  // given) and shut down by beenden.
  VidezarSteuerung* videzar_steuerung() const { return dienste_.videzar_steuerung; }

  game_control::Spielsteuerung& spiel() const { return *spiel_; }
  const Tastenkuerzel& kuerzel() const { return *kuerzel_; }
  // The save watch once the start-up thread started it (else null).
  game_control::SpielstandBeobachter* beobachter() const;

  // Switches the overlay on at start or game start; only a failure is shown.
  void videzar_still_an();
  // The overlay on or off as the stored videzar.aktiv and the game say; the footer follows.
  void videzar_wie_gespeichert();
  // Hotkey actions (UI thread).
  void videzar_umschalten();
  void fenster_zeigen();
  void entsperren_umschalten();
  // The readable form of a hotkey setting in the active language.
  std::string kuerzel_lesbar(app_config::Text einstellung) const;

  // Game events and the views' refresh (UI thread).
  void spiel_da(const game_control::Spielzustand& zustand);
  void spiel_weg(const game_control::Spielzustand& zustand);
  void neuer_durchgang(const json_io::Json& run);
  // A failure of the save watch or of one of its passes, in the footer unless the store
  // report shows it already; the views show the runs a failed write left out all the same.
  void stoerung_melden(const game_control::Stoerung& stoerung);
  void ansichten_auffrischen(const std::vector<std::string>& namen);
  void spielzustand_pruefen();

  // Queried by the footer's dots; empty until the overlay control and the game
  // control are wired (each answers for the moment it is asked).
  std::function<bool()> videzar_an;
  std::function<bool()> videzar_entsperrt;
  std::function<bool()> spielfenster_bekannt;
  std::function<std::optional<long>()> spiel_pid;

  // ---- run detail panel and review card (anwendung_durchgang.cpp)
  // Opens the detail panel at the right edge for the run; an empty run does nothing.
  void durchgang_zeigen(const history_archive::Archivlauf& run);
  void zeige_durchgang(const history_archive::Archivlauf& run) { durchgang_zeigen(run); }
  bool flyout_offen() const;
  void flyout_schliessen();
  // Fills and shows the review card and closes it again after RUECKBLICK_STANDZEIT.
  void rueckblick_zeigen(const history_archive::Archivlauf& run);
  void rueckblick_schliessen();
  bool rueckblick_offen() const;
  // The card's details: the card closes and the run on it opens in the panel.
  void rueckblick_detail();
  // The card that waited for the window (the show-window hotkey); false when none waited.
  bool offenen_rueckblick_zeigen();
  const std::optional<history_archive::Archivlauf>& offener_rueckblick() const { return offener_rueckblick_; }
  DurchgangFlyout* durchgang_flyout() const { return durchgang_flyout_.get(); }
  Rueckblick* rueckblick() const { return rueckblick_.get(); }
  const std::string& flyout_traeger() const { return flyout_traeger_; }
  const std::string& rueckblick_traeger() const { return rueckblick_traeger_; }


 private:
  // The card filled for the run and placed, its close timer left as it is.
  void rueckblick_fuellen(const history_archive::Archivlauf& run);
  // The panel and the card follow a language switch.
  void durchgang_neu_texten();
  void symbol_setzen();
  void rahmen_bauen();
  Ansicht* ansicht_holen(const std::string& name);
  void spielpunkt_neu_texten();
  // The root's application window on X (the one a window manager frames), once
  // Tk has sent what it owes the server; nothing when it cannot be had.
  std::optional<std::uint64_t> eigenes_fenster() const;
  // The screen the main window is placed on: a stored position is held on it.
  app_config::Bildschirm bildschirm() const;
  void nachstart();
  void kuerzel_anmelden();
  void kuerzel_pruefen();
  void kuerzel_neu_anmelden();
  void threads_anhalten();

 public:
  struct Hintergrund;  // what the threads share with the window

 private:
  std::shared_ptr<Hintergrund> hintergrund_;
  faeden::Faden start_faden_;
  std::shared_ptr<game_control::Spielsteuerung> spiel_;
  std::unique_ptr<Tastenkuerzel> kuerzel_;
  std::function<void()> einstellungs_hoerer_weg_;
  bool kuerzel_neu_geplant_ = false;
  std::optional<tk::ZeitgeberId> spielpunkt_job_;

  Dienste dienste_;
  std::unique_ptr<VidezarSteuerung> videzar_steuerung_;
  std::map<std::string, Fabrik> fabriken_;
  std::atomic<bool> beendet_ = false;  // read by spaeter on any thread
  bool ui_bereit_ = false;
  std::map<std::string, std::unique_ptr<Ansicht>> ansichten_;
  std::optional<std::string> aktuelle_;
  std::chrono::milliseconds meldung_standzeit_;
  std::optional<tk::ZeitgeberId> meldung_job_;
  // How the standing message is made in the current language; empty when it can't be.
  std::function<std::string()> meldung_text_;
  std::string meldung_art_;
  // The message as given (shown after the open failed writes, if any).
  std::string meldung_gegeben_;
  // The failed writes not mended yet, as the footer shows them.
  std::vector<ablage::Vorfall> schreibfehler_;
  void zeile_setzen(const std::string& text, const std::string& ton);
  std::vector<std::string> fehler_in_rueckrufen_;
  std::string leiste_, inhalt_, untertitel_, fassung_;
  std::map<std::string, Leisteneintrag> eintraege_;
  std::unique_ptr<Meldungszeile> meldung_;
  std::optional<app_theme::Statuspunkt> punkt_spiel_, punkt_videzar_;
  std::vector<tk::Befehl> befehle_;
  sprache::Hoerer sprachrueckruf_;
  std::unique_ptr<EigeneBuildsFolge> eigene_folge_;
  // Run detail panel, review card and round end.
  void durchgang_einrichten();
  std::string flyout_traeger_, rueckblick_traeger_;
  std::unique_ptr<DurchgangFlyout> durchgang_flyout_;
  std::unique_ptr<Rueckblick> rueckblick_;
  std::optional<tk::ZeitgeberId> rueckblick_job_;
  std::shared_ptr<build_identity::BuildIdentity> identitaet_;
  std::optional<history_archive::Archivlauf> offener_rueckblick_;
  faeden::Faden nachlese_;
  struct Einsendung;
  std::shared_ptr<Einsendung> einsendung_;
  faeden::Faden einsende_faden_;
  void einsenden_lassen();

  // Timers of this object check it: one may outlive the object until Tk ends.
  std::shared_ptr<int> lebendig_ = std::make_shared<int>(0);
};

}  // namespace qv::app
