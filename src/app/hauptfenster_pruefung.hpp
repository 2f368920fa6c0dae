#pragma once
// The main window's self-check (QuarnVidezar --selbsttest): builds the real
// window in a temporary copy of the user's settings and data, drives it through
// a fixed list of steps, photographs and measures it, shuts it down and ends
// with 0 when every check passed, else 1. The user's own files are never written.
namespace qv::app {

int hauptfenster_selbsttest();

}  // namespace qv::app
