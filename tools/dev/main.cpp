// quarn-dev <module> [arguments]: the developer command lines of the modules.
#include <iostream>

#include "dev/befehle.hpp"
#include "foundation/start.hpp"

namespace qv::dev {
std::map<std::string, Eintrag>& befehle() {
  static std::map<std::string, Eintrag> alle;
  return alle;
}
}  // namespace qv::dev

int main(int argc, char** argv) {
  const auto& alle = qv::dev::befehle();
  const std::string name = argc > 1 ? argv[1] : "";
  const auto it = alle.find(name);
  if (it == alle.end()) {
    if (!name.empty() && name != "--help" && name != "-h") std::cerr << "Unbekannter Befehl: " << name << "\n";
    std::cerr << "Aufruf: quarn-dev <modul> [argumente]\n\nModule:\n";
    for (const auto& [n, e] : alle) std::cerr << "  " << n << std::string(n.size() < 20 ? 20 - n.size() : 1, ' ') << e.hilfe << "\n";
    return name.empty() || name == "--help" || name == "-h" ? 0 : 2;
  }
  std::vector<std::string> argumente(argv + 2, argv + argc);
  int code = 1;
  try {
    code = it->second.aufruf(argumente);
  } catch (const std::exception& e) {
    std::cerr << name << ": " << e.what() << std::endl;
    code = 1;
  }
  qv::start::prozess_beenden(code);
}
