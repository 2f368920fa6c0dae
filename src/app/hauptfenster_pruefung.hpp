#pragma once
// The main window's self-check (QuarnVidezar --selbsttest): builds the real
// window in a temporary copy of the user's settings and data, drives it through
// a fixed list of steps, photographs and measures it, shuts it down and ends
// with 0 when every check passed, else 1. The user's own files are never written.
#include <string>

#include "overlay/taktbericht.hpp"

namespace qv::app {

int hauptfenster_selbsttest();

// The measured values' line on the last recognition report: its state, the fields
// found of the fields and the tick's duration; only the state when the tick read
// no picture; that none came when there is none.
std::string erkennungsbericht_zeile(const videzar::Taktbericht* bericht);

}  // namespace qv::app
