/*
 * Keeps X errors on chosen Display connections as values in a fixed table of 32 slots, one per
 * connection. installieren puts behandeln in front of whatever handler was there and remembers
 * that one; registrieren claims a slot, and abmelden frees it. When Xlib reports an error,
 * behandeln stores it in the connection's slot, or passes it down the chain when no slot matches.
 * letzter_fehler and abholen read the slot later through lesen, so the code field is the signal
 * between the two sides: it is written last and read first.
 */
#include "platform/x11_fehler.hpp"

#include <X11/Xlib.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace qv::x11_fehler {
namespace {

// Read inside the handler without a lock: the handler runs in whichever thread
// made the failing request, possibly while another thread holds Xlib's locks.
struct Platz {
  std::atomic<Display*> anzeige{nullptr};
  std::atomic<int> code{0};
  std::atomic<int> anfrage{0};
  std::atomic<int> unteranfrage{0};
  std::atomic<unsigned long> kennung{0};
};
std::array<Platz, 32> g_plaetze;

std::atomic<XErrorHandler> g_vorher{nullptr};
std::atomic<XErrorHandler> g_xlib_standard{nullptr};
std::mutex g_einrichten;

Platz* finden(Display* d) {
  if (!d) return nullptr;
  for (auto& p : g_plaetze)
    if (p.anzeige.load(std::memory_order_acquire) == d) return &p;
  return nullptr;
}

// Only async-safe means here: no Xlib call, no lock, no allocation.
void unbeansprucht_melden(const XErrorEvent* e) {
  // The longest line fits: three byte-sized numbers of up to 3 digits and a 16-digit hex id give
  // 74 characters, so n is also the number of bytes to write.
  char zeile[160];
  const int n = std::snprintf(zeile, sizeof zeile, "X-Fehler ignoriert: Code %d, Anfrage %d.%d, Kennung 0x%lx\n",
                              static_cast<int>(e->error_code), static_cast<int>(e->request_code),
                              static_cast<int>(e->minor_code), e->resourceid);
  if (n > 0 && ::write(STDERR_FILENO, zeile, static_cast<size_t>(n)) < 0) return;
}

int behandeln(Display* d, XErrorEvent* e) {
  if (Platz* p = finden(d)) {
    p->anfrage.store(e->request_code, std::memory_order_relaxed);
    p->unteranfrage.store(e->minor_code, std::memory_order_relaxed);
    p->kennung.store(e->resourceid, std::memory_order_relaxed);
    // The release store comes after the three details, so a reader that sees this code through an
    // acquire also sees them.
    p->code.store(e->error_code, std::memory_order_release);
    return 0;
  }
  // Tk's handler serves its own connection and hands everything else to the
  // handler it found when it was installed, which may be this one again.
  thread_local bool in_kette = false;
  const XErrorHandler vorher = g_vorher.load(std::memory_order_acquire);
  // Xlib's default is skipped because it would end the process. The flag is per thread: it breaks
  // the loop when the old handler calls back into this one, and the inner call then prints the
  // error.
  if (!in_kette && vorher && vorher != &behandeln && vorher != g_xlib_standard.load(std::memory_order_acquire)) {
    in_kette = true;
    const int r = vorher(d, e);
    in_kette = false;
    return r;
  }
  unbeansprucht_melden(e);
  return 0;
}

Fehler lesen(Platz& p, bool leeren) {
  Fehler f;
  f.code = leeren ? p.code.exchange(0, std::memory_order_acq_rel) : p.code.load(std::memory_order_acquire);
  if (f.code == 0) return f;
  f.anfrage = p.anfrage.load(std::memory_order_relaxed);
  f.unteranfrage = p.unteranfrage.load(std::memory_order_relaxed);
  f.kennung = p.kennung.load(std::memory_order_relaxed);
  return f;
}

}  // namespace

void installieren() {
  std::lock_guard lock(g_einrichten);
  if (!g_xlib_standard.load()) {
    // Passing nullptr restores Xlib's default; the next call hands back its address.
    const XErrorHandler jetzt = XSetErrorHandler(nullptr);
    g_xlib_standard.store(XSetErrorHandler(jetzt));
  }
  const XErrorHandler alt = XSetErrorHandler(&behandeln);
  // On a repeated call alt may be this handler itself; storing it would lose the real predecessor.
  if (alt != &behandeln) g_vorher.store(alt, std::memory_order_release);
}

bool registrieren(Anzeige d) {
  if (!d) return false;
  if (!g_xlib_standard.load()) installieren();
  auto* anzeige = static_cast<Display*>(d);
  if (Platz* p = finden(anzeige)) {
    p->code.store(0);
    return true;
  }
  for (auto& p : g_plaetze) {
    // Reset for each slot, since a failed exchange overwrites leer with the slot's current owner.
    Display* leer = nullptr;
    if (p.anzeige.compare_exchange_strong(leer, anzeige, std::memory_order_acq_rel)) {
      p.code.store(0);
      return true;
    }
  }
  return false;
}

void abmelden(Anzeige d) {
  if (Platz* p = finden(static_cast<Display*>(d))) {
    // Cleared while the slot is still ours; after the release another thread may claim it and
    // record its own error.
    p->code.store(0);
    p->anzeige.store(nullptr, std::memory_order_release);
  }
}

Fehler letzter_fehler(Anzeige d) {
  Platz* p = finden(static_cast<Display*>(d));
  return p ? lesen(*p, false) : Fehler{};
}

Fehler abholen(Anzeige d) {
  Platz* p = finden(static_cast<Display*>(d));
  return p ? lesen(*p, true) : Fehler{};
}

std::string beschreiben(Anzeige d, const Fehler& f) {
  if (!f) return "kein Fehler";
  char text[128] = "";
  if (d) XGetErrorText(static_cast<Display*>(d), f.code, text, sizeof text);
  std::string s = *text ? text : "X-Fehler " + std::to_string(f.code);
  return s + ", Anfrage " + std::to_string(f.anfrage) + (f.unteranfrage ? "." + std::to_string(f.unteranfrage) : "");
}

}  // namespace qv::x11_fehler
