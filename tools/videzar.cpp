// The overlay-only developer entry: recognition cycle and overlay window, no main window.
#include <iostream>
#include <string>
#include <vector>

#include "foundation/start.hpp"
#include "overlay/videzar_einzeln.hpp"
#include "platform/allokator.hpp"

int main(int argc, char** argv) {
  qv::platform::allokator_einrichten();
  const std::vector<std::string> argumente(argv + 1, argv + argc);
  int code = 1;
  qv::start::verwaiste_aufraeumen();
  try {
    code = qv::videzar_einzeln::main(argumente);
  } catch (const std::exception& e) {
    std::cerr << "videzar: " << e.what() << std::endl;
  }
  qv::start::prozess_beenden(code);
}
