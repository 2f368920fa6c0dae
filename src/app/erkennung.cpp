/*
 * Runs the recognition cycle for one overlay window at a time and lets the window be swapped or
 * removed while a worker may still be busy. App turns the cycle's reports and build picks into
 * callbacks. Bindung stands between cycle and window, and its lock decides whether a call still
 * gets through. Starting first stops the previous worker, then sets a new Bindung and launches the
 * next worker; stopping cuts the window off before it waits. The build queries go to the cycle's
 * advisor and turn errors into empty results.
 */
#include "app/erkennung.hpp"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <shared_mutex>

#include "tk/tk.hpp"

namespace qv::app {

// The cycle of the main window: its reports go to the overlay control, and a
// build picked in the overlay is told to it as well.
class Erkennung::App : public videzar::VidezarApp {
 public:
  App(videzar::Dienste dienste, videzar::Optionen optionen, Rueckrufe rueckrufe)
      : VidezarApp(std::move(dienste), std::move(optionen)), rueckrufe_(std::move(rueckrufe)) {}

  void on_build_change(const std::optional<std::string>& name) override {
    VidezarApp::on_build_change(name);
    if (rueckrufe_.build_gewaehlt) rueckrufe_.build_gewaehlt(name);
  }

 protected:
  // Unlike on_build_change, this does not call the base version: the report goes to the callback
  // alone and is dropped when none is set.
  void zustand_melden(const videzar::Taktbericht& bericht) override {
    if (rueckrufe_.takt_gemeldet) rueckrufe_.takt_gemeldet(bericht);
  }

 private:
  Rueckrufe rueckrufe_;
};

// One start's hold on its window. Once loosened, nothing reaches the window any
// more, and no call into it is under way: the window may go right after.
class Erkennung::Bindung : public videzar::Anzeige {
 public:
  explicit Bindung(std::shared_ptr<videzar::Anzeige> innen) : innen_(std::move(innen)) {}

  void loesen() {
    // The exclusive lock waits until the forwarded calls, which hold shared locks, have returned.
    // So this must not be called on a thread that is itself inside such a call.
    std::unique_lock sperre(mutex_);
    innen_.reset();
  }
  void show_results(std::vector<ergebniszeilen::Ergebniszeile> zeilen) override {
    std::shared_lock sperre(mutex_);
    if (innen_) innen_->show_results(std::move(zeilen));
  }
  void show_rovaz(turmstreifen::Turminfo info) override {
    std::shared_lock sperre(mutex_);
    if (innen_) innen_->show_rovaz(std::move(info));
  }
  void set_status(std::string text, std::string ton) override {
    std::shared_lock sperre(mutex_);
    if (innen_) innen_->set_status(std::move(text), std::move(ton));
  }
  std::optional<std::string> current_build() const override {
    std::shared_lock sperre(mutex_);
    return innen_ ? innen_->current_build() : std::nullopt;
  }
  bool closed() const override {
    std::shared_lock sperre(mutex_);
    // A loosened binding counts as closed, so a worker still holding it sees the same answer as
    // for a closed window.
    return !innen_ || innen_->closed();
  }

 private:
  mutable std::shared_mutex mutex_;
  std::shared_ptr<videzar::Anzeige> innen_;
};

namespace {

videzar::Optionen optionen_fuer(double interval) {
  videzar::Optionen o;
  // An interval of 0.05 becomes 0.2 and one of 9 becomes 5.0, the same limits takt_setzen applies
  // later.
  o.interval = std::clamp(interval, TAKT_MIN, TAKT_MAX);
  o.use_rovaz = true;
  o.verbose = false;
  return o;  // no replay picture; the capture log follows daten.mitschnitt
}

}  // namespace

Erkennung::Erkennung(Rueckrufe rueckrufe, double interval)
    : Erkennung(videzar::standard_dienste(), std::move(rueckrufe), interval) {}

Erkennung::Erkennung(videzar::Dienste dienste, Rueckrufe rueckrufe, double interval)
    : app_(std::make_unique<App>(std::move(dienste), optionen_fuer(interval), std::move(rueckrufe))) {}

Erkennung::~Erkennung() {
  // A destructor must not let an exception escape, so a failing shutdown is swallowed here.
  try {
    schliessen();
  } catch (...) {
  }
}

std::vector<std::string> Erkennung::build_namen() const {
  try {
    // An exception midway discards the names gathered so far: callers get the whole list or an
    // empty one.
    std::vector<std::string> namen;
    if (const auto* advisor = app_->advisor())
      for (const auto& b : advisor->list_builds()) namen.push_back(b.name.empty() ? b.slug : b.name);
    return namen;
  } catch (...) {
    return {};
  }
}

std::optional<std::string> Erkennung::build_slug(const std::string& name) const {
  if (name.empty()) return std::nullopt;
  try {
    const auto* advisor = app_->advisor();
    return advisor ? advisor->build_slug_for(name) : std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::string> Erkennung::build_name(const std::string& slug) const {
  if (slug.empty()) return std::nullopt;
  try {
    // Falls back to the slug for a nameless build just as build_namen does, so the result matches
    // the entry in that list.
    if (const auto* advisor = app_->advisor())
      for (const auto& b : advisor->list_builds())
        if (b.slug == slug) return b.name.empty() ? b.slug : b.name;
  } catch (...) {
  }
  return std::nullopt;
}

double Erkennung::takt_setzen(double sekunden) {
  const double takt = std::clamp(sekunden, TAKT_MIN, TAKT_MAX);
  app_->interval.store(takt);
  return takt;
}

double Erkennung::takt() const { return app_->interval.load(); }

void Erkennung::starten(std::shared_ptr<videzar::Anzeige> fenster) {
  stoppen();
  // A fresh Bindung for each start: a worker that outlasted its stop can hold only the old,
  // emptied one.
  bindung_ = std::make_shared<Bindung>(std::move(fenster));
  // The display is set before the worker starts, so its first tick already has a window to show
  // in.
  app_->anzeige_setzen(bindung_);
  app_->ui_bereit();  // the main window's event loop runs already
  app_->worker_starten();
}

void Erkennung::starten(videzar_fenster::VidezarWindow& fenster) {
  // Captures this, so the object must outlive any pick made in the window. The pick goes through
  // App::on_build_change and thereby reaches build_gewaehlt as well.
  fenster.on_build_change = [this](const std::optional<std::string>& name) { app_->on_build_change(name); };
  starten(std::make_shared<videzar::FensterAnzeige>(fenster));
}

void Erkennung::stoppen(double warten_s) {
  // Loosened before the wait, so even a worker that misses the time limit can no longer reach the
  // window.
  if (bindung_) bindung_->loesen();
  // A negative wait counts as 0, and fractions of a millisecond are cut off: 1.5 s gives 1500 ms.
  const auto warten = std::chrono::milliseconds(static_cast<long long>(std::max(0.0, warten_s) * 1000.0));
  if (!app_->stoppen(warten))
    std::cerr << "Erkennung: der Arbeitsfaden endete nicht in " << warten.count() << " ms" << std::endl;
  app_->anzeige_setzen(nullptr);
  bindung_.reset();
}

void Erkennung::schliessen() {
  // The worker is stopped before the cycle's own shutdown. The destructor comes through here too,
  // so after an explicit close both steps run a second time.
  stoppen();
  app_->beenden();  // the capture log (up to 2 s for its writer) and the matcher; errors ignored there
}

void Erkennung::neu_bewerten() { app_->neu_zeichnen(); }

void Erkennung::laden_vergessen() {
  try {
    if (auto* gedaechtnis = app_->gedaechtnis()) gedaechtnis->vergessen();
  } catch (...) {
  }
}

bool Erkennung::laeuft() const { return app_->laeuft(); }

videzar::VidezarApp& Erkennung::app() { return *app_; }

std::unique_ptr<videzar_fenster::VidezarWindow> skaliertes_videzar(const std::string& master,
                                                                  videzar_fenster::Geometrie geometrie, double alpha,
                                                                  double skala, bool zeige_bilder,
                                                                  std::optional<std::filesystem::path> data_dir,
                                                                  bool fokus) {
  videzar_fenster::Optionen o;
  o.geometry = geometrie;
  o.alpha = alpha;
  o.master = master;
  // Passed on as given: keeping skala within its range is up to the caller.
  o.groesse = skala;
  o.show_icons = zeige_bilder;
  o.data_dir = std::move(data_dir);
  o.fokus = fokus;
  return std::make_unique<videzar_fenster::VidezarWindow>(std::move(o));
}

}  // namespace qv::app
