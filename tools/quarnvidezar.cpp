// The program's one entry: start-up log, then the main window.
#include "app/app.hpp"
#include "foundation/start.hpp"

int main(int argc, char** argv) { qv::start::prozess_beenden(qv::start::main(argc, argv, qv::app::main)); }
