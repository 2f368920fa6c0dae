// The program's one entry: start-up log, the views entered, then the main window.
#include "app/app.hpp"
#include "foundation/start.hpp"
#include "platform/allokator.hpp"
#include "views/ansichten.hpp"

int main(int argc, char** argv) {
  qv::platform::allokator_einrichten();
  qv::views::ansichten_eintragen();
  qv::start::prozess_beenden(qv::start::main(argc, argv, qv::app::main));
}
