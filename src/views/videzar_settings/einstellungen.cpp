/*
 * Builds the settings view and keeps its widgets in step with the stored configuration, the
 * gathered facts and the running jobs. A job started through arbeiten() runs on a worker and hands
 * results back through zurueck(); a timer drains that queue on the UI thread. Queue, job names and
 * the `lebt` flag sit in one shared block that workers and hooks can hold without holding the
 * view. A language change tears the widgets down and builds them again while the frame, the jobs
 * and the last facts stay. The end comes once, through sterben(), whether the frame or the view
 * object goes first.
 */
#include "views/videzar_settings/einstellungen.hpp"

#include <atomic>
#include <iostream>

#include "exchange/einsenden.hpp"
#include "exchange/update.hpp"
#include "foundation/app_config.hpp"
#include "foundation/pfade.hpp"
#include "foundation/spielfakten.hpp"
#include "game/game_control.hpp"
#include "platform/oeffner.hpp"
#include "tk/tk.hpp"
#include "views/videzar_settings/einstellungen_helfer.hpp"

namespace qv::view_einstellungen {

using sprache::t;
using tk::rufen;
namespace sk = app_config::schluessel;

namespace {

// The order of the cuts matters: scheme, path, user part, port. "user:pw@host:8443/a" becomes
// "user:pw@host:8443", then "host:8443", then "host"; cutting at the first colon earlier would
// leave "user". A host in brackets skips the port cut, because its first colon lies inside the
// brackets.
std::string host_von(const std::string& adresse) {
  std::string rest = adresse;
  if (const auto p = rest.find("://"); p != std::string::npos) rest = rest.substr(p + 3);
  // Cut before the search for '@', so that an '@' in the path or query is not taken for the end of
  // the user part. With no separator find_first_of gives npos and the text stays whole.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
  if (!rest.starts_with('[')) rest = rest.substr(0, rest.find(':'));
  return rest;
}

std::optional<fs::path> ordner_dialog(const std::string& fenster, const std::string& titel, const fs::path& start) {
  tk::Worte w{"tk_chooseDirectory", "-parent", fenster, "-title", titel, "-mustexist", 1};
  // The error_code overload keeps an unreadable start folder from throwing; the dialog then simply
  // opens without -initialdir.
  std::error_code ec;
  if (!start.empty() && fs::is_directory(start, ec)) {
    w.emplace_back("-initialdir");
    w.emplace_back(start.string());
  }
  const auto gewaehlt = tk::versuchen(w);
  // Tk answers a cancelled dialog with an empty string, so cancelling and a failed call both come
  // back as nothing.
  if (!gewaehlt || gewaehlt->empty()) return std::nullopt;
  return fs::path(*gewaehlt);
}

}  // namespace

// Binds each tool to the real program functions. `quellen` is left empty here because the fact
// sources need the game control, which the view's constructor has first to take over or create.
Werkzeuge Werkzeuge::standard() {
  Werkzeuge w;
  w.ordner_waehlen = ordner_dialog;
  w.senden = [] { return einsenden::senden(); };
  w.einsende_stand = [] { return einsenden::stand(); };
  w.einsende_host = host_von(einsenden::ziel());
  w.aktualisierer = Aktualisierer::standard();
  w.selbsttest = []() -> std::optional<Selbsttestauftrag> {
    // Looked up on each call, not once at start, so the answer follows whether the tool is there
    // at that moment.
    const auto programm = entwicklerwerkzeug();
    if (!programm) return std::nullopt;
    // Only the fixed developer tool with its fixed subcommand, in the folder of shipped files.
    return Selbsttestauftrag{*programm, {"selftest"}, pfade::res_dir(), SELBSTTEST_FRIST};
  };
  // The namespace has to be spelled out: inside this struct the bare name finds the member of the
  // same name, which is the very function object being filled.
  w.verlauf_sichern = [] { return view_einstellungen::verlauf_sichern(); };
  w.bericht_erzeugen = [] { return view_einstellungen::bericht_erzeugen(); };
  w.datei_oeffnen = [](const fs::path& p) { return platform::datei_oeffnen(p); };
  w.autostart_setzen = [](bool an) {
    game_control::autostart_setzen(an);
    // The state is read back after writing, so the caller shows what really took hold and not what
    // was asked for.
    return game_control::autostart_lesen();
  };
  return w;
}

std::unique_ptr<app::Ansicht> bauen(const std::string& eltern, const app::Dienste& dienste) {
  return std::make_unique<Ansicht>(eltern, dienste);
}

// The configuration, game control and frame must be in place before bauen() runs, since the cards
// read from them. The hooks on language and Destroy come before the build as well, so the view can
// already be ended while its widgets appear.
Ansicht::Ansicht(const std::string& eltern, const app::Dienste& dienste, Werkzeuge werkzeuge)
    : app_(dienste), werkzeuge_(std::move(werkzeuge)), eltern_(eltern), geteilt_(std::make_shared<Geteilt>()) {
  konfig_ = app_.config ? app_.config : &app_config::konfiguration();
  // The main window's game control lives until exit; one of our own is shared with the workers.
  if (app_.spiel)
    spiel_ = std::shared_ptr<game_control::Spielsteuerung>(app_.spiel, [](game_control::Spielsteuerung*) {});
  else
    spiel_ = std::make_shared<game_control::Spielsteuerung>(spielfakten::STEAM_APPID, game_control::EXE_NAME, konfig_);
  // Sources handed in by the caller are kept; the standard ones share ownership of spiel_.
  if (!werkzeuge_.quellen) werkzeuge_.quellen = Faktenquellen::standard(spiel_);
  rahmen_ = app_theme::neuer_pfad(eltern);
  rufen({"frame", rahmen_, "-class", "Einstellungen", "-background", rufen({eltern, "cget", "-background"}),
         "-borderwidth", 0, "-highlightthickness", 0});
  // The hooks hold the shared block weakly and look at `lebt` before they touch `this`; a hook
  // that fires late finds the block gone or the flag down and returns.
  std::weak_ptr<Geteilt> schwach = geteilt_;
  sprachhoerer_ = sprache::beim_wechsel([this, schwach](const std::string&) {
    auto g = schwach.lock();
    if (!g || !g->lebt) return;
    // Put off to a later turn of the event loop: the language may have been switched by a widget
    // of this view, and the rebuild destroys that widget while its callback would still be
    // running.
    spaeter([this] { neu_aufbauen(); });
  });
  // The binding's command belongs to the view, not to the widget: the widget
  // lets go of what it holds before its own Destroy binding runs.
  zerstoert_.emplace(tk::binden(rahmen_, "<Destroy>", [this, schwach] {
    if (auto g = schwach.lock(); g && g->lebt) sterben();
  }));
  bauen();
  // The first pass also arms the timer, and each later pass arms the next one.
  rueckwege_abarbeiten();
}

// The flag falls first, so callbacks fired while the widgets are destroyed find the view ended. If
// the frame's Destroy binding was quicker, sterben() returns at once and only the cleanup below is
// left.
Ansicht::~Ansicht() {
  sterben();
  if (tk::aktiv()) {
    // The widgets go with the view: no callback of theirs may outlive it.
    (void)tk::versuchen({"bind", rahmen_, "<Destroy>", ""});
    (void)tk::versuchen({"destroy", rahmen_});
  }
  // Stopped in sterben; the jobs read the settings and the program's paths, so they end before the view.
  faeden::alle_beenden(faeden_, faeden::ENDFRIST);
}

void Ansicht::sterben() {
  // Reached from the Destroy binding and from the destructor; exchange returns the old value, so
  // only the first caller gets past this line.
  if (!geteilt_->lebt.exchange(false)) return;
  deaktivieren();
  if (rueckweg_timer_) tk::abbrechen(*rueckweg_timer_);
  rueckweg_timer_.reset();
  {
    // Workers may still be pushing, hence the lock. Its block must close before laeuft() is called
    // below, which takes the same mutex, and std::mutex can't be locked twice by one thread.
    std::lock_guard l(geteilt_->m);
    geteilt_->schlange.clear();
  }
  sprache::nicht_mehr_beim_wechsel(sprachhoerer_);
  // Work with the website is cut off; the log says that nothing was lost by it.
  if (laeuft("aktualisierung")) std::cout << update::ABGEBROCHEN_HINWEIS << std::endl;
  if (laeuft("einsenden")) std::cout << einsenden::ABGEBROCHEN_HINWEIS << std::endl;
  // A running self-test's process group goes with the view.
  for (auto& faden : faeden_) faden.anhalten();
}

bool Ansicht::lebt() const { return geteilt_->lebt; }

// A name counts as running from the moment arbeiten() enters it, before the thread has begun,
// until the worker's last step removes it.
bool Ansicht::laeuft(const std::string& name) const {
  std::lock_guard l(geteilt_->m);
  return geteilt_->laeuft.contains(name);
}

// ------------------------------------------------------------------ protocol

void Ansicht::aktivieren() {
  if (aktiv_) return;
  aktiv_ = true;
  if (!abo_) {
    std::weak_ptr<Geteilt> schwach = geteilt_;
    abo_ = konfig_->beim_aendern([this, schwach](const std::string&, const Json&, const Json&) {
      auto g = schwach.lock();
      if (!g || !g->lebt) return;
      // Folds a burst of changes into one refresh: if ten keys change before it runs, the first
      // raises the flag and queues it, and the other nine return here.
      if (g->auffrisch_geplant.exchange(true)) return;
      zurueck(g, [this] { schalter_auffrischen(); });
    });
  }
  // Changes made while the view was not subscribed went unnoticed, so the switches are read
  // afresh.
  aktualisieren();
}

// May be called repeatedly, also from sterben() and neu_aufbauen(): each handle is emptied once
// used. Running jobs are left alone.
void Ansicht::deaktivieren() {
  aktiv_ = false;
  if (timer_) tk::abbrechen(*timer_);
  timer_.reset();
  if (abo_) {
    abo_();
    abo_ = nullptr;
  }
}

// A hidden view counts as ready. For a shown one both containers are checked under one lock: what
// a job queues through zurueck() is in before its name is erased, so there is no moment at which
// both look empty too early.
bool Ansicht::bereit() const {
  if (!aktiv_) return true;
  std::lock_guard l(geteilt_->m);
  return fakten_ && geteilt_->laeuft.empty() && geteilt_->schlange.empty();
}

void Ansicht::aktualisieren() {
  schalter_auffrischen();
  fakten_holen();
}

// ------------------------------------------------------------ jobs, hand-back

void Ansicht::faden_starten(const std::string& name, std::function<void(std::stop_token)> funktion) {
  faeden::dazu(faeden_, "quarn-einst-" + name, std::move(funktion));
}

bool Ansicht::arbeiten(const std::string& name, std::function<void(std::stop_token)> funktion,
                       std::function<void()> nochmal) {
  {
    std::lock_guard l(geteilt_->m);
    // Check and claim are one step under the lock, so two calls with the same name can't both
    // start a worker. A later `nochmal` replaces an earlier one: three requests during one run
    // lead to a single repeat.
    if (!geteilt_->laeuft.insert(name).second) {
      if (nochmal) geteilt_->nochmal[name] = std::move(nochmal);
      return false;
    }
  }
  // The worker keeps its own share of the block, so the mutex and queue outlive the view if the
  // thread does.
  auto g = geteilt_;
  faden_starten(name, [g, name, funktion = std::move(funktion)](std::stop_token stopp) {
    faeden::nachrangig();
    // An exception leaving the thread function would end the program, and the name would stay in
    // the set and block that job for good.
    try {
      funktion(stopp);
    } catch (...) {
      std::cerr << "[einstellungen] Auftrag " << name << " scheiterte: " << tk::ausnahme_text(std::current_exception())
                << std::endl;
    }
    std::lock_guard l(g->m);
    g->laeuft.erase(name);
    // Handed back in the same breath, so the view never looks idle in between.
    if (const auto it = g->nochmal.find(name); it != g->nochmal.end()) {
      // Pushed directly and not through zurueck(), which would try to take the mutex already held
      // here.
      g->schlange.push_back(std::move(it->second));
      g->nochmal.erase(it);
    }
  });
  return true;
}

void Ansicht::spaeter(std::function<void()> funktion) { zurueck(geteilt_, std::move(funktion)); }

// Does not run the function inline, even on the UI thread: there a zero-delay timer takes it,
// elsewhere the queue does. `lebt` is looked at when handing over and again before running, as the
// view can end in between.
void Ansicht::zurueck(const std::shared_ptr<Geteilt>& g, std::function<void()> funktion) {
  if (!g->lebt) return;
  if (tk::auf_ui_thread()) {
    try {
      tk::nach(std::chrono::milliseconds(0), [g, funktion = std::move(funktion)] {
        if (g->lebt) funktion();
      });
    } catch (const std::exception&) {
    }
    return;
  }
  std::lock_guard l(g->m);
  g->schlange.push_back(std::move(funktion));
}

void Ansicht::rueckwege_abarbeiten() {
  rueckweg_timer_.reset();
  if (!geteilt_->lebt) return;
  std::deque<std::function<void()>> jetzt;
  {
    std::lock_guard l(geteilt_->m);
    // The batch is taken out so the callbacks run without the lock, which they need themselves
    // when they call laeuft() or arbeiten(). Whatever they queue meanwhile waits for the next
    // pass.
    jetzt.swap(geteilt_->schlange);
  }
  for (auto& fn : jetzt) {
    // A callback may have ended the view by destroying its frame; the rest of the batch is then
    // dropped.
    if (!geteilt_->lebt) return;
    try {
      fn();
    } catch (...) {
      std::cerr << "[einstellungen] Rückweg scheiterte: " << tk::ausnahme_text(std::current_exception()) << std::endl;
    }
  }
  // Armed after the batch, so passes don't overlap however long the callbacks take.
  if (geteilt_->lebt) rueckweg_timer_ = tk::nach(RUECKWEG_MS, [this] { rueckwege_abarbeiten(); });
}

// Falls back to the console when there is no footer hook or the hook throws; the return inside the
// try keeps a delivered message from being printed as well.
void Ansicht::melde(const std::string& text, const std::string& art) {
  if (app_.melde) {
    try {
      app_.melde(text, art);
      return;
    } catch (const std::exception&) {
    }
  }
  std::cout << "[" << art << "] " << text << std::endl;
}

void Ansicht::eingestellt(bool geaendert, bool still) {
  if (geaendert && !still) melde(t("einstellungen.gespeichert"), "gut");
}

void Ansicht::schalter_auffrischen() {
  // Lowered before the values are read: a change that arrives during the refresh then queues
  // another one and isn't lost.
  geteilt_->auffrisch_geplant = false;
  if (!lebt()) return;
  const auto& k = *konfig_;
  if (s_mitschnitt) s_mitschnitt->setzen(k.lesen(sk::DATEN_MITSCHNITT));
  if (s_mitstarten) s_mitstarten->setzen(k.lesen(sk::SPIEL_MITSTARTEN));
  if (s_mitbeenden) s_mitbeenden->setzen(k.lesen(sk::SPIEL_MIT_SPIEL_BEENDEN));
  if (s_minimiert) s_minimiert->setzen(k.lesen(sk::ANWENDUNG_MINIMIERT_STARTEN));
  if (s_erweitert) s_erweitert->setzen(k.lesen(sk::ANWENDUNG_ERWEITERTE_EINSTELLUNGEN));
  if (w_appid) w_appid->setzen(steam_appid(k.lesen(sk::SPIEL_APPID)));
  // The consent switch and the sliders follow the store too: after a reset the
  // switch must never show consent that the store no longer holds.
  if (s_einsenden) {
    const bool einsenden = k.lesen(sk::DATEN_EINSENDEN);
    if (s_einsenden->an() != einsenden) {
      s_einsenden->setzen(einsenden);
      s_einsenden->erklaerung_setzen(einsenden_erklaerung(einsenden));
    }
  }
  if (r_entprellung) r_entprellung->setzen(k.lesen(sk::SPIEL_SAVEWATCH_ENTPRELLUNG_MS));
  if (r_versuche) r_versuche->setzen(k.lesen(sk::SPIEL_SAVEWATCH_VERSUCHE));
  // Stored in milliseconds, shown in seconds: 2500 becomes 2.5. Dividing by 1000.0 keeps the
  // fraction, which an integer division would drop.
  if (r_warten) r_warten->setzen(k.lesen(sk::SPIEL_STARTWARTEN_MS) / 1000.0);
  if (r_stabil) r_stabil->setzen(k.lesen(sk::SPIEL_STARTWARTEN_STABIL_MS) / 1000.0);
}

// --------------------------------------------------------------------- build

std::string Ansicht::fenster() const { return rufen({"winfo", "toplevel", rahmen_}); }

void Ansicht::bauen() {
  const int rand = app_theme::abstand("fensterrand");
  kopf.emplace(rahmen_, t("einstellungen.titel"), t("einstellungen.kopf"));
  rufen({"pack", kopf->pfad(), "-side", "top", "-fill", "x", "-padx", rand, "-pady", 24});
  rolle.emplace(rahmen_);
  rufen({"pack", rolle->pfad(), "-side", "top", "-fill", "both", "-expand", 1, "-padx", tk::Wort::liste({rand, 20}),
         "-pady", tk::Wort::liste({0, 20})});
  tk::widget_binden(rolle->pfad(), "<Configure>", [this, g = std::weak_ptr<Geteilt>(geteilt_)](const tk::Argumente& a) {
    if (auto lebend = g.lock(); !lebend || !lebend->lebt) return;
    try {
      // Tk passes the new width as text; one that can't be read leaves the last good width in
      // force.
      breite_ = std::stoi(a.at(0));
    } catch (const std::exception&) {
      return;
    }
    breite_verteilen();
  }, {"%w"});
  // The scroll area must exist by now, because neue_karte() hangs cards into its content. Cards
  // made that way stack in the order of these calls.
  karte_daten();
  karte_spiel();
  karte_anwendung();
  karte_ablage();
  karte_wartung();
  zeile_erweitert();
  karte_erweitert();
  karte_ueber();
  // Passes false for storing, since the value has just been read and a build should not write
  // settings.
  erweitert_zeigen(konfig_->lesen(sk::ANWENDUNG_ERWEITERTE_EINSTELLUNGEN), false);
}

void Ansicht::breite_verteilen() {
  // Tk reports a width of 1 for a widget that has not been laid out, and neu_aufbauen() sets 0; in
  // both cases the next Configure event brings the real one.
  if (breite_ <= 1) return;
  // With 700 pixels and an inner margin of 16 this gives 700 - 32 - 12 = 656 for value rows; a
  // paragraph indented by 20 wraps at 630.
  const int breite = breite_ - 2 * app_theme::abstand("karte_innen") - 12;
  // A wrapped line may end in a blank that Tk still counts: a few pixels to spare.
  for (auto& [absatz, einzug] : absaetze_) absatz.umbrechen(breite - einzug - 6);
  for (auto& w : wertzeilen_) w.breite_setzen(breite);
}

app_theme::Karte Ansicht::neue_karte(const std::string& titel) {
  app_theme::Karte k(rolle->inhalt(), titel);
  rufen({"pack", k.pfad(), "-side", "top", "-fill", "x", "-pady", tk::Wort::liste({0, app_theme::abstand("karten")})});
  return k;
}

void Ansicht::zeile(const std::string& widget) { rufen({"pack", widget, "-side", "top", "-fill", "x", "-pady", 2}); }

void Ansicht::trenner(const std::string& eltern) {
  app_theme::Trenner tr(eltern);
  rufen({"pack", tr.pfad(), "-side", "top", "-fill", "x", "-pady", app_theme::abstand("klein")});
}

// Registers the paragraph with its indent so breite_verteilen() can wrap it again after a resize.
// Unlike wertzeile(), it leaves the packing to the caller.
Fliesstext Ansicht::absatz(const std::string& eltern, const std::string& text, const std::string& rolle_,
                            const std::string& farbe, int einzug) {
  Fliesstext f(eltern, text, rolle_, farbe);
  absaetze_.emplace_back(f, einzug);
  return f;
}

Wertzeile Ansicht::wertzeile(const std::string& eltern, const std::string& beschriftung, const std::string& wert,
                              const std::string& zusatz, Knoepfe knoepfe, bool kopierbar, bool pfad) {
  Melden melden = [this](const std::string& text, const std::string& art) { melde(text, art); };
  Wertzeile w(eltern, beschriftung, wert, zusatz, std::move(knoepfe), kopierbar, pfad, std::move(melden));
  zeile(w.pfad());
  wertzeilen_.push_back(w);
  return w;
}

// The scroll position and the active state are read before anything is torn down, because
// deaktivieren() and the destroy calls wipe both out.
void Ansicht::neu_aufbauen() {
  if (!lebt()) return;
  const bool war_aktiv = aktiv_;
  // The rebuilt view stays where the reader was (the language switch sits halfway down).
  const auto leinwand = [this]() -> std::string {
    // The canvas is the parent of the scrolled content. It is looked up again after the build, as
    // the old widget no longer exists then.
    return rolle ? tk::versuchen({"winfo", "parent", rolle->inhalt()}).value_or("") : std::string();
  };
  double oben = 0.0;
  if (const std::string l = leinwand(); !l.empty())
    if (const auto sicht = tk::versuchen_als<std::vector<double>>({l, "yview"}); sicht && !sicht->empty())
      oben = sicht->front();
  deaktivieren();
  // Only the children go. Destroying the frame itself would fire its Destroy binding and end the
  // view.
  for (const auto& kind : tk::als_liste(rufen({"winfo", "children", rahmen_})))
    (void)tk::versuchen({"destroy", kind});
  // Every handle to a destroyed widget has to be dropped before the build. A new widget member or
  // list must be added here, or later refreshes would address widgets that are gone.
  rueckfragen.clear();
  absaetze_.clear();
  wertzeilen_.clear();
  kopf.reset();
  rolle.reset();
  w_bestand.reset(), w_eingesendet.reset(), s_mitschnitt.reset(), s_einsenden.reset();
  w_spielordner.reset(), w_spielstand.reset(), w_steam.reset(), w_appid.reset();
  s_mitstarten.reset(), s_mitbeenden.reset(), w_sprache.reset(), a_sprache.reset(), a_sprachluecke.reset();
  s_autostart.reset(), s_minimiert.reset();
  w_ort_daten.reset(), w_ort_berichte.reset(), w_ort_spielstand.reset(), w_ort_konfig.reset();
  z_verlauf.reset(), z_bericht.reset(), z_sprites.reset(), z_reset.reset();
  s_erweitert.reset(), k_erweitert.reset(), k_ueber.reset();
  r_entprellung.reset(), r_versuche.reset(), r_warten.reset(), r_stabil.reset();
  w_protokoll.reset(), w_aktualisierung.reset(), z_selbsttest.reset(), t_bibliotheken.reset();
  breite_ = 0;
  bauen();
  laufende_sperren();
  if (war_aktiv) aktivieren();
  if (fakten_) fakten_zeigen(*fakten_);
  if (const std::string l = leinwand(); !l.empty() && oben > 0.0) {
    (void)tk::versuchen({"update", "idletasks"});  // the new content's height
    (void)tk::versuchen({l, "yview", "moveto", oben});
  }
}

// Jobs run on through a rebuild, but the new rows come up unlocked, so a second click would be
// possible while the first job works. The names must match those given to arbeiten().
void Ansicht::laufende_sperren() {
  if (laeuft("verlauf") && z_verlauf) z_verlauf->sperren(true, t("einstellungen.sichert"));
  if (laeuft("bericht") && z_bericht) z_bericht->sperren(true, t("einstellungen.erzeugt"));
  if (laeuft("selbsttest") && z_selbsttest) z_selbsttest->sperren(true, t("einstellungen.laeuft"));
  if (laeuft("einsenden") && w_eingesendet) w_eingesendet->setzen(t("einstellungen.eingesendet_laeuft"), {}, "matt");
  if (laeuft("autostart") && s_autostart) {
    s_autostart->schalter_sperren(true);
    s_autostart->erklaerung_setzen(t("einstellungen.autostart_setzt"));
    rufen({s_autostart->erklaerung_label(), "configure", "-foreground", app_theme::farbe("kerze")});
  }
}

// ------------------------------------------------------------ open operations

void Ansicht::oeffnen(const std::optional<fs::path>& pfad) {
  if (!pfad || pfad->empty()) {
    melde(t("einstellungen.ort_unbekannt"), "warn");
    return;
  }
  const auto [ok, meldung] = explorer_zeigen(pfad->string());
  melde(meldung, ok ? "gut" : "warn");
}

void Ansicht::netz_oeffnen(const std::string& adresse) {
  if (auto ok = platform::url_oeffnen(adresse); ok)
    melde(t("einstellungen.browser_offen", {{"adresse", adresse}}), "gut");
  else
    melde(t("einstellungen.browser_fehler", {{"grund", ok.error()}}), "warn");
}

}  // namespace qv::view_einstellungen
