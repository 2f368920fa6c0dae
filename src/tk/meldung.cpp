#include "tk/meldung.hpp"

#include <tcl.h>
#include <tk.h>

#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace qv::tk {
namespace {

int eval(Tcl_Interp* ip, std::initializer_list<std::string> woerter) {
  std::vector<Tcl_Obj*> objv;
  for (const auto& w : woerter) {
    Tcl_Obj* o = Tcl_NewStringObj(w.data(), static_cast<int>(w.size()));
    Tcl_IncrRefCount(o);
    objv.push_back(o);
  }
  const int rc = Tcl_EvalObjv(ip, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
  for (auto* o : objv) Tcl_DecrRefCount(o);
  return rc;
}

}  // namespace

bool fehlerfenster(const std::string& titel, const std::string& text) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  Tcl_FindExecutable(nullptr);
  Tcl_Interp* ip = Tcl_CreateInterp();
  bool gezeigt = false;
  if (Tcl_Init(ip) == TCL_OK && Tk_Init(ip) == TCL_OK) {
    eval(ip, {"wm", "withdraw", "."});
    gezeigt = eval(ip, {"tk_messageBox", "-icon", "error", "-type", "ok", "-title", titel, "-message", text}) == TCL_OK;
    eval(ip, {"destroy", "."});
  }
  Tcl_DeleteInterp(ip);
  return gezeigt;
}

}  // namespace qv::tk
