// The program's one entry: start-up log, the views entered, then the main window.
#include "app/app.hpp"
#include "foundation/start.hpp"
#include "platform/grosse_seiten.hpp"
#include "views/ansichten.hpp"

int main(int argc, char** argv) {
  qv::platform::mit_grossen_seiten_starten(argv);
  qv::views::ansichten_eintragen();
  qv::start::prozess_beenden(qv::start::main(argc, argv, qv::app::main));
}
