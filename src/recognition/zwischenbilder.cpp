/*
 * Keeps pictures as JPEG files in two folders, one reduced to a width limit and one at full size,
 * each with its own minimum interval and file limit. A picture goes through merken or merken_voll
 * on the caller's thread, or is offered to a Schreiber, whose thread writes it later. Either way
 * nehmen first claims the turn, then speichern encodes, writes and trims. The last times are
 * global, so direct calls and every Schreiber share the same intervals. File names are
 * milliseconds, and listing and trimming take name order for age.
 */
#include "recognition/zwischenbilder.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include <opencv2/imgproc.hpp>

#include "foundation/pfade.hpp"
#include "foundation/speicher.hpp"
#include "platform/bildcodec.hpp"

namespace qv::zwischenbilder {
namespace {

// Only the recognition worker stores pictures; atomics keep a reader on another thread honest.
std::atomic<double> g_letztes{0.0};
std::atomic<double> g_letztes_voll{0.0};

struct Ring {
  fs::path ordner;
  // A reference to one of the globals above: a Ring is built anew for each call, yet the time
  // recorded through it stays.
  std::atomic<double>& letztes;
  double takt;
  int hoechstens;
  int guete;
  bool verkleinern;
};

// File names of the pictures in a folder, unsorted.
std::vector<std::string> bildnamen(const fs::path& ordner) {
  std::vector<std::string> namen;
  std::error_code ec;
  // Not recursive, so trimming the reduced pictures leaves the full ones in the folder below
  // alone. A folder that cannot be opened gives an empty list.
  for (const auto& e : fs::directory_iterator(ordner, ec))
    if (e.path().extension() == ".jpg" && e.is_regular_file(ec) && !e.is_symlink(ec))
      namen.push_back(e.path().filename().string());
  return namen;
}

// Text order is time order as long as the names have the same number of digits.
std::vector<fs::path> bilder_in(const fs::path& ordner) {
  auto namen = bildnamen(ordner);
  std::sort(namen.begin(), namen.end());
  std::vector<fs::path> bilder;
  bilder.reserve(namen.size());
  for (const auto& n : namen) bilder.push_back(ordner / n);
  return bilder;
}

// Deletes the oldest pictures (lowest names) beyond grenze.
int kuerzen(const fs::path& ordner, int grenze) {
  auto namen = bildnamen(ordner);
  if (namen.size() <= static_cast<std::size_t>(grenze)) return 0;
  const auto zuviel = static_cast<std::ptrdiff_t>(namen.size()) - grenze;
  // Only the lowest names must come first, not in order among themselves: with 12 pictures and a
  // grenze of 10, zuviel is 2 and the first two places hold the two lowest.
  std::nth_element(namen.begin(), namen.begin() + zuviel, namen.end());
  int geloescht = 0;
  for (std::ptrdiff_t i = 0; i < zuviel; ++i) {
    std::error_code ec;
    if (fs::remove(ordner / namen[static_cast<std::size_t>(i)], ec)) ++geloescht;
  }
  return geloescht;
}

cv::Mat auf_breite(const cv::Mat& bild) {
  if (bild.cols <= BREITE) return bild;
  // Multiplied before dividing to keep the proportion, in long long so that the product cannot
  // overflow an int. A very flat picture would round to height 0, which resize rejects, hence at
  // least 1.
  const int hoehe = std::max(1, static_cast<int>(static_cast<long long>(bild.rows) * BREITE / bild.cols));
  cv::Mat klein;
  cv::resize(bild, klein, cv::Size(BREITE, hoehe), 0, 0, cv::INTER_AREA);
  return klein;
}

// Whether a picture of the ring is due at t; when it is, t is recorded before
// anything can fail, so that a failed attempt waits its turn too.
bool nehmen(const Ring& ring, double t) {
  // With the time at 0 a present-day clock is due at once; a t before the recorded one is refused.
  // Check and store are two steps, which anbieten runs under its mutex.
  if (t - ring.letztes.load() < ring.takt) return false;
  ring.letztes = t;
  return true;
}

// Reduction, encoding, write and trimming of one picture taken at t.
std::optional<fs::path> speichern(const Ring& ring, const cv::Mat& bild, double t) {
  try {
    if (bild.empty()) return std::nullopt;
    std::error_code ec;
    fs::create_directories(ring.ordner, ec);
    // Shares the caller's pixels at first; cvtColor gives farbig a buffer of its own because the
    // channel count differs, so bild stays unchanged for the other ring's job.
    cv::Mat farbig = bild;
    if (bild.channels() == 4) cv::cvtColor(bild, farbig, cv::COLOR_BGRA2BGR);
    const cv::Mat ziel = ring.verkleinern ? auf_breite(farbig) : farbig;
    std::vector<uchar> jpeg;
    if (!bildcodec::kodieren(".jpg", ziel, jpeg, {cv::IMWRITE_JPEG_QUALITY, ring.guete})) return std::nullopt;
    // Named after the time passed in, not the time of writing: t = 12.3456 gives 12345.jpg.
    const fs::path datei = ring.ordner / (std::to_string(static_cast<long long>(std::trunc(t * 1000))) + ".jpg");
    if (!speicher::schreiben(datei, std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()),
                             {.sync = false}))
      return std::nullopt;
    kuerzen(ring.ordner, ring.hoechstens);
    return datei;
  } catch (...) {
    // An exception passing through arbeiten would leave schreibt set, and abwarten would then wait
    // out its whole time.
    return std::nullopt;
  }
}

Ring reduziert() { return {ordner(), g_letztes, TAKT_S, HOECHSTENS, GUETE, true}; }
Ring voll() { return {voll_ordner(), g_letztes_voll, VOLL_TAKT_S, VOLL_HOECHSTENS, VOLL_GUETE, false}; }

std::optional<fs::path> ablegen(const Ring& ring, const cv::Mat& bild, std::optional<double> jetzt) {
  const double t = jetzt.value_or(jetzt_sekunden());
  if (!nehmen(ring, t)) return std::nullopt;
  return speichern(ring, bild, t);
}

}  // namespace

fs::path ordner() { return pfade::schreib_wurzel() / "zwischenbilder"; }
fs::path voll_ordner() { return ordner() / "voll"; }

double jetzt_sekunden() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Only looks, for the reduced pictures, and claims no turn.
bool faellig(std::optional<double> jetzt) { return jetzt.value_or(jetzt_sekunden()) - g_letztes.load() >= TAKT_S; }

std::optional<fs::path> merken(const cv::Mat& bild, std::optional<double> jetzt) {
  return ablegen(reduziert(), bild, jetzt);
}

std::optional<fs::path> merken_voll(const cv::Mat& bild, std::optional<double> jetzt) {
  return ablegen(voll(), bild, jetzt);
}

// ---- The writer thread ----

struct Schreiber::Kern {
  struct Auftrag {
    bool voll = false;
    cv::Mat bild;
    double t = 0.0;
  };
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<Auftrag> schlange;
  bool schreibt = false;
  bool zu = false;
  long long gespeichert = 0;

  void arbeiten() {
    for (;;) {
      Auftrag a;
      {
        std::unique_lock l(mutex);
        cv.wait(l, [&] { return zu || !schlange.empty(); });
        // Checked before the queue, so closing drops what still waits.
        if (zu) return;
        a = std::move(schlange.front());
        schlange.pop_front();
        // Set under the same lock as the pop: abwarten never sees an empty queue and no writing
        // while a picture is in hand.
        schreibt = true;
      }
      const bool ok = speichern(a.voll ? voll() : reduziert(), a.bild, a.t).has_value();
      a.bild.release();
      {
        std::lock_guard l(mutex);
        schreibt = false;
        if (ok) ++gespeichert;
      }
      // Worker and abwarten wait on the same condition variable, so notify_one could wake the
      // wrong one.
      cv.notify_all();
    }
  }
};

Schreiber::Schreiber() : kern_(std::make_shared<Kern>()) {
  // The thread holds the core, so that a picture still being written never outlives what it writes with.
  faden_ = faeden::Faden("quarn-zwischenbilder", [k = kern_](std::stop_token halt) {
    // Runs on the thread that requests the stop, which must not hold the mutex then. Setting zu
    // under the lock keeps the wake-up from falling between the worker's check and its wait.
    const std::stop_callback schliessen(halt, [&k] {
      {
        std::lock_guard l(k->mutex);
        k->zu = true;
      }
      k->cv.notify_all();
    });
    k->arbeiten();
  });
}

Schreiber::~Schreiber() { schliessen(std::chrono::milliseconds(0)); }

bool Schreiber::anbieten(const cv::Mat& bild, std::optional<double> jetzt) {
  if (bild.empty()) return false;
  const double t = jetzt.value_or(jetzt_sekunden());
  std::array<bool, 2> faellig{};
  {
    std::lock_guard l(kern_->mutex);
    if (kern_->zu) return false;
    // A ring whose last picture still waits for the disk takes none: the queue never grows.
    for (const bool ist_voll : {false, true}) {
      const bool wartet = std::any_of(kern_->schlange.begin(), kern_->schlange.end(),
                                      [&](const Kern::Auftrag& a) { return a.voll == ist_voll; });
      // wartet is asked first, so a ring that is still waiting does not use up its turn.
      if (!wartet && nehmen(ist_voll ? voll() : reduziert(), t)) {
        // Copies only the Mat header: the caller must not draw into these pixels until the picture
        // is written.
        kern_->schlange.push_back({ist_voll, bild, t});
        faellig[ist_voll ? 1 : 0] = true;
      }
    }
  }
  if (!faellig[0] && !faellig[1]) return false;
  kern_->cv.notify_all();
  return true;
}

bool Schreiber::abwarten(std::chrono::milliseconds bis) {
  std::unique_lock l(kern_->mutex);
  // Also true once closed, even if a picture is still being written; false when the time runs out.
  return kern_->cv.wait_for(l, bis, [&] { return kern_->zu || (kern_->schlange.empty() && !kern_->schreibt); });
}

long long Schreiber::gespeichert() const {
  std::lock_guard l(kern_->mutex);
  return kern_->gespeichert;
}

bool Schreiber::schliessen(std::chrono::milliseconds warten) {
  {
    std::lock_guard l(kern_->mutex);
    kern_->zu = true;
    kern_->schlange.clear();
  }
  kern_->cv.notify_all();
  // Joined after the lock is released, since the worker needs the mutex to finish.
  return !faden_.gestartet() || faden_.beitreten(warten);
}

std::vector<fs::path> alle() { return bilder_in(ordner()); }
std::vector<fs::path> alle_voll() { return bilder_in(voll_ordner()); }

// Leaves the recorded times alone, so the next picture still waits for its interval;
// zeiten_vergessen resets those.
int leeren() {
  int geloescht = 0;
  for (const auto& o : {ordner(), voll_ordner()})
    for (const auto& bild : bilder_in(o)) {
      std::error_code ec;
      if (fs::remove(bild, ec)) ++geloescht;
    }
  return geloescht;
}

void zeiten_vergessen() {
  g_letztes = 0.0;
  g_letztes_voll = 0.0;
}

}  // namespace qv::zwischenbilder
