#include "tk/meldung.hpp"

#include <tcl.h>
#include <tk.h>

#include <cstdlib>

#include "tk/intern.hpp"

namespace qv::tk {

// An interpreter of its own: the box must come up even when the start failed
// before, or because of, the bridge's interpreter.
bool fehlerfenster(const std::string& titel, const std::string& text) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  Tcl_FindExecutable(nullptr);
  Tcl_Interp* ip = Tcl_CreateInterp();
  bool gezeigt = false;
  if (Tcl_Init(ip) == TCL_OK && Tk_Init(ip) == TCL_OK) {
    intern::ausfuehren(ip, Worte{"wm", "withdraw", "."});
    gezeigt = intern::ausfuehren(ip, Worte{"tk_messageBox", "-icon", "error", "-type", "ok", "-title", titel,
                                           "-message", text}) == TCL_OK;
    intern::ausfuehren(ip, Worte{"destroy", "."});
  }
  Tcl_DeleteInterp(ip);
  return gezeigt;
}

}  // namespace qv::tk
