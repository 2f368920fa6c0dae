#include "platform/bildschirm.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/x_verbindung.hpp"

namespace qv::platform {
namespace {

// Numbers of the grabs that copied pixels, across all threads' grabbers.
std::atomic<std::uint64_t> naechster_stand{1};

// The screen's drawn areas since the last grab, from the server's damage
// reports on the root window (which cover every window on it). Without the
// extensions on the server every grab copies.
class Schadenbuch {
 public:
  explicit Schadenbuch(XVerbindung* v) : v_(v) {
    Display* d = v_->display();
    int fehlerbasis = 0, major = 0, minor = 0, fixes_ereignis = 0;
    // Both extensions refuse requests of a client that has not said its version.
    if (!XDamageQueryExtension(d, &ereignisbasis_, &fehlerbasis) || !XDamageQueryVersion(d, &major, &minor)) return;
    if (!XFixesQueryExtension(d, &fixes_ereignis, &fehlerbasis) || !XFixesQueryVersion(d, &major, &minor) || major < 2)
      return;
    v_->fehler_nehmen();
    schaden_ = XDamageCreate(d, DefaultRootWindow(d), XDamageReportNonEmpty);
    teile_ = XFixesCreateRegion(d, nullptr, 0);
    v_->abgleichen();
    if (v_->fehler_nehmen()) weg();
  }
  Schadenbuch(const Schadenbuch&) = delete;
  Schadenbuch& operator=(const Schadenbuch&) = delete;
  ~Schadenbuch() { weg(); }

  // Empties the record. With ansehen: whether anything was drawn in (x, y, breite,
  // hoehe) since the last call; true as well when the server cannot tell.
  bool nehmen(bool ansehen, int x, int y, int breite, int hoehe) {
    if (!schaden_) return true;
    Display* d = v_->display();
    // The reports only say that the record filled (at most one per emptying);
    // what it holds is in the region.
    XEvent e;
    while (XCheckTypedEvent(d, ereignisbasis_ + XDamageNotify, &e)) {
    }
    if (!ansehen) {
      XDamageSubtract(d, schaden_, 0, 0);
      return true;
    }
    XDamageSubtract(d, schaden_, 0, teile_);
    int n = 0;
    XRectangle grenzen{};
    XRectangle* teile = XFixesFetchRegionAndBounds(d, teile_, &n, &grenzen);
    bool getroffen = v_->fehler_nehmen() != 0 || (n > 0 && !teile);
    for (int i = 0; i < n && teile && !getroffen; ++i) {
      const XRectangle& r = teile[i];
      getroffen = r.x < x + breite && x < r.x + r.width && r.y < y + hoehe && y < r.y + r.height;
    }
    if (teile) XFree(teile);
    return getroffen;
  }

 private:
  void weg() {
    Display* d = v_->display();
    if (schaden_) XDamageDestroy(d, schaden_);
    if (teile_) XFixesDestroyRegion(d, teile_);
    schaden_ = 0;
    teile_ = 0;
    v_->abgleichen();
    v_->fehler_nehmen();
  }

  XVerbindung* v_;
  int ereignisbasis_ = 0;
  Damage schaden_ = 0;
  XserverRegion teile_ = 0;
};

class Greifer {
 public:
  explicit Greifer(XVerbindung* v) : v_(v), schaden_(v) {
    int major = 0, minor = 0;
    Bool pixmaps = False;
    shm_ = XShmQueryExtension(d()) && XShmQueryVersion(d(), &major, &minor, &pixmaps);
  }
  Greifer(const Greifer&) = delete;
  Greifer& operator=(const Greifer&) = delete;
  ~Greifer() {
    shm_bild_weg();
    segment_weg();
    einzelbild_weg();
  }

  bool nutzt_shm() const { return shm_; }

  std::expected<Bildausschnitt, std::string> greifen(int x, int y, int breite, int hoehe) {
    if (breite <= 0 || hoehe <= 0) return std::unexpected("leerer Bereich");
    const int schirm = DefaultScreen(d());
    const int sb = DisplayWidth(d(), schirm), sh = DisplayHeight(d(), schirm);
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + breite, sb), y1 = std::min(y + hoehe, sh);
    if (x1 <= x0 || y1 <= y0) {
      return std::unexpected("Bereich liegt ausserhalb des Bildschirms (" + std::to_string(sb) + "x" +
                             std::to_string(sh) + ")");
    }
    // Nothing drawn in the region since the last grab of the same region: its
    // pixels are still those in memory. The record is emptied before every copy,
    // so what is drawn during one is in the next look.
    const std::array bereich{x, y, breite, hoehe};
    const bool wie_zuletzt = letzter_.daten && letzter_bereich_ == bereich;
    if (!schaden_.nehmen(wie_zuletzt, x0, y0, x1 - x0, y1 - y0)) return letzter_;
    letzter_ = {};
    auto roh = roh_greifen(x0, y0, x1 - x0, y1 - y0);
    if (!roh) return std::unexpected(roh.error());
    XImage* bild = *roh;
    letzter_bereich_ = bereich;
    const std::uint64_t stand = naechster_stand.fetch_add(1, std::memory_order_relaxed);
    const bool ganz = x0 == x && y0 == y && x1 - x0 == breite && y1 - y0 == hoehe;
    if (ganz && ist_bgrx(bild)) {
      letzter_ = Bildausschnitt{reinterpret_cast<const std::uint8_t*>(bild->data), breite, hoehe,
                                static_cast<std::size_t>(bild->bytes_per_line), stand};
      return letzter_;
    }
    // The screen's edge cuts the region: what lies beyond stays black, so the
    // picture keeps the size of the region and every position in it holds.
    const std::size_t zeile = static_cast<std::size_t>(breite) * 4;
    puffer_.assign(zeile * static_cast<std::size_t>(hoehe), 0);
    for (int r = 0; r < y1 - y0; ++r) {
      std::uint8_t* ziel = puffer_.data() + static_cast<std::size_t>(r + y0 - y) * zeile +
                           static_cast<std::size_t>(x0 - x) * 4;
      zeile_kopieren(bild, r, x1 - x0, ziel);
    }
    letzter_ = Bildausschnitt{puffer_.data(), breite, hoehe, zeile, stand};
    return letzter_;
  }

 private:
  Display* d() const { return v_->display(); }

  static bool ist_bgrx(const XImage* b) {
    return b->bits_per_pixel == 32 && b->byte_order == LSBFirst && b->red_mask == 0xff0000 &&
           b->green_mask == 0x00ff00 && b->blue_mask == 0x0000ff;
  }

  static void zeile_kopieren(XImage* b, int r, int n, std::uint8_t* ziel) {
    if (ist_bgrx(b)) {
      std::memcpy(ziel, b->data + static_cast<std::ptrdiff_t>(r) * b->bytes_per_line, static_cast<std::size_t>(n) * 4);
      return;
    }
    // Other visuals (16-bit, other byte orders): slow, but right.
    auto kanal = [](unsigned long p, unsigned long maske) -> std::uint8_t {
      if (maske == 0) return 0;
      int schieben = 0;
      while (!((maske >> schieben) & 1)) ++schieben;
      const unsigned long breite = maske >> schieben;
      return static_cast<std::uint8_t>(((p & maske) >> schieben) * 255 / breite);
    };
    for (int i = 0; i < n; ++i) {
      const unsigned long p = XGetPixel(b, i, r);
      ziel[4 * i + 0] = kanal(p, b->blue_mask);
      ziel[4 * i + 1] = kanal(p, b->green_mask);
      ziel[4 * i + 2] = kanal(p, b->red_mask);
      ziel[4 * i + 3] = 0;
    }
  }

  std::expected<XImage*, std::string> roh_greifen(int x, int y, int breite, int hoehe) {
    v_->fehler_nehmen();
    if (shm_) {
      if (auto b = shm_greifen(x, y, breite, hoehe)) return b;
      // Shared memory cannot be used (a remote display, no segments left):
      // from now on this thread copies through the connection.
      shm_ = false;
      shm_bild_weg();
      segment_weg();
    }
    einzelbild_weg();
    einzelbild_ = XGetImage(d(), DefaultRootWindow(d()), x, y, static_cast<unsigned>(breite),
                            static_cast<unsigned>(hoehe), AllPlanes, ZPixmap);
    const int fehler = v_->fehler_nehmen();
    if (!einzelbild_ || fehler) {
      einzelbild_weg();
      return std::unexpected("XGetImage fehlgeschlagen (X-Fehler " + std::to_string(fehler) + ")");
    }
    return einzelbild_;
  }

  XImage* shm_greifen(int x, int y, int breite, int hoehe) {
    if (!shm_bild_ || shm_bild_->width != breite || shm_bild_->height != hoehe) {
      shm_bild_weg();
      const int schirm = DefaultScreen(d());
      shm_bild_ = XShmCreateImage(d(), DefaultVisual(d(), schirm), static_cast<unsigned>(DefaultDepth(d(), schirm)),
                                  ZPixmap, nullptr, &segment_, static_cast<unsigned>(breite),
                                  static_cast<unsigned>(hoehe));
      if (!shm_bild_) return nullptr;
      const std::size_t noetig = static_cast<std::size_t>(shm_bild_->bytes_per_line) * static_cast<std::size_t>(hoehe);
      if (noetig > segment_groesse_ && !segment_anlegen(noetig)) return nullptr;
      shm_bild_->data = segment_.shmaddr;
    }
    const Bool ok = XShmGetImage(d(), DefaultRootWindow(d()), shm_bild_, x, y, AllPlanes);
    if (!ok || v_->fehler_nehmen()) return nullptr;
    return shm_bild_;
  }

  bool segment_anlegen(std::size_t groesse) {
    segment_weg();
    // Grow in steps so that a window resized a few pixels at a time does not
    // make a new segment on every grab.
    groesse = (groesse + (1u << 20) - 1) & ~std::size_t{(1u << 20) - 1};
    segment_.shmid = shmget(IPC_PRIVATE, groesse, IPC_CREAT | 0600);
    if (segment_.shmid < 0) return false;
    void* adresse = shmat(segment_.shmid, nullptr, 0);
    if (adresse == reinterpret_cast<void*>(-1)) {
      shmctl(segment_.shmid, IPC_RMID, nullptr);
      return false;
    }
    segment_.shmaddr = static_cast<char*>(adresse);
    segment_.readOnly = False;
    const Bool angehaengt = XShmAttach(d(), &segment_);
    v_->abgleichen();
    // Marked for removal at once: the system frees it when the last user detaches,
    // also when this process dies.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (!angehaengt || v_->fehler_nehmen()) {
      shmdt(segment_.shmaddr);
      segment_ = {};
      return false;
    }
    angehaengt_ = true;
    segment_groesse_ = groesse;
    return true;
  }

  void segment_weg() {
    if (angehaengt_) {
      XShmDetach(d(), &segment_);
      v_->abgleichen();
      v_->fehler_nehmen();
      shmdt(segment_.shmaddr);
      angehaengt_ = false;
    }
    segment_ = {};
    segment_groesse_ = 0;
  }

  void shm_bild_weg() {
    if (shm_bild_) {
      shm_bild_->data = nullptr;  // the segment is not Xlib's to free
      XDestroyImage(shm_bild_);
      shm_bild_ = nullptr;
    }
  }

  void einzelbild_weg() {
    if (einzelbild_) {
      XDestroyImage(einzelbild_);
      einzelbild_ = nullptr;
    }
  }

  XVerbindung* v_;
  Schadenbuch schaden_;
  // The last grab handed out and the region asked for; no pixels after a failure.
  Bildausschnitt letzter_{};
  std::array<int, 4> letzter_bereich_{};
  bool shm_ = false;
  XShmSegmentInfo segment_{};
  std::size_t segment_groesse_ = 0;
  bool angehaengt_ = false;
  XImage* shm_bild_ = nullptr;
  XImage* einzelbild_ = nullptr;
  std::vector<std::uint8_t> puffer_;
};

Greifer* greifer_dieses_threads() {
  XVerbindung* v = XVerbindung::dieses_threads();
  if (!v) return nullptr;
  static const char schluessel = 0;
  auto& anhang = v->anhang(&schluessel);
  if (!anhang) anhang = std::make_shared<Greifer>(v);
  return static_cast<Greifer*>(anhang.get());
}

}  // namespace

std::expected<Bildausschnitt, std::string> bereich_greifen(int x, int y, int breite, int hoehe) {
  Greifer* g = greifer_dieses_threads();
  if (!g) return std::unexpected("keine X-Anzeige erreichbar");
  return g->greifen(x, y, breite, hoehe);
}

bool greifer_nutzt_shm() {
  Greifer* g = greifer_dieses_threads();
  return g && g->nutzt_shm();
}

}  // namespace qv::platform
