#include "tk/uebergabe.hpp"

#include <tcl.h>

#include <condition_variable>
#include <iostream>
#include <mutex>

#include "tk/intern.hpp"
#include "tk/tk.hpp"

namespace qv::tk {
namespace {

struct Lage {
  std::mutex sperre;
  std::condition_variable gewechselt;
  Tcl_ThreadId ui = nullptr;
  bool bereit = false;        // the event loop turned once
  bool geschlossen = false;   // shutdown began or the root window is gone
};
Lage g;

// Tcl frees the event itself (ckalloc'd); the header must come first.
struct Auftrag {
  Tcl_Event kopf;
  std::function<void()>* fn;
};

int auftrag_ausfuehren(Tcl_Event* ereignis, int) {
  auto* auftrag = reinterpret_cast<Auftrag*>(ereignis);
  std::unique_ptr<std::function<void()>> fn(auftrag->fn);
  auftrag->fn = nullptr;
  // Queued before the root window went away: nothing left to work on.
  if (!fn || !aktiv()) return 1;
  try {
    (*fn)();
  } catch (...) {
    std::cerr << "[tk] uebergebene Funktion scheiterte: " << ausnahme_text(std::current_exception()) << std::endl;
  }
  return 1;
}

}  // namespace

bool uebergeben(std::function<void()> fn, std::chrono::milliseconds warten) {
  if (!fn) return false;
  std::unique_lock lock(g.sperre);
  if (!auf_ui_thread()) {
    g.gewechselt.wait_for(lock, warten, [] { return g.bereit || g.geschlossen; });
    if (!g.bereit) return false;
  }
  if (g.geschlossen || !g.ui) return false;
  // Queued under the lock, so that nothing slips in after the shutdown drained the queue.
  auto* auftrag = static_cast<Auftrag*>(static_cast<void*>(ckalloc(sizeof(Auftrag))));
  auftrag->kopf.proc = auftrag_ausfuehren;
  auftrag->kopf.nextPtr = nullptr;
  auftrag->fn = new std::function<void()>(std::move(fn));
  Tcl_ThreadQueueEvent(g.ui, &auftrag->kopf, TCL_QUEUE_TAIL);
  Tcl_ThreadAlert(g.ui);
  return true;
}

void uebergabe_schliessen() {
  {
    std::lock_guard lock(g.sperre);
    g.geschlossen = true;
  }
  g.gewechselt.notify_all();
}

namespace intern {

void uebergabe_oeffnen(Tcl_ThreadId_* ui_faden) {
  std::lock_guard lock(g.sperre);
  g.ui = ui_faden;
  g.bereit = false;
  g.geschlossen = false;
}

void uebergabe_bereit() {
  {
    std::lock_guard lock(g.sperre);
    g.bereit = true;
  }
  g.gewechselt.notify_all();
}

void uebergabe_wurzel_weg() { uebergabe_schliessen(); }

}  // namespace intern
}  // namespace qv::tk
