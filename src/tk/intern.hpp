#pragma once
// Shared between the bridge's own files; Tcl's types stay declared, not defined.
#include <span>

#include "tk/tk.hpp"

struct Tcl_Interp;
struct Tcl_ThreadId_;

namespace qv::tk::intern {

// Runs the words as one command in ip; Tcl's return code.
int ausfuehren(Tcl_Interp* ip, std::span<const Wort> worte);

// The interpreter of the bridge (nullptr before starten and after beenden).
Tcl_Interp* interpreter();

// The hand-off learns the bridge's life from these (UI thread).
void uebergabe_oeffnen(Tcl_ThreadId_* ui_faden);
void uebergabe_bereit();
void uebergabe_wurzel_weg();

}  // namespace qv::tk::intern
