#pragma once
// The views of the main window's content area. They live above the main
// window, so the program's entry enters their factories into the main window's
// table before the window is built.

namespace qv::views {

// Enters the factory of every view that is part of the program.
void ansichten_eintragen();

}  // namespace qv::views
