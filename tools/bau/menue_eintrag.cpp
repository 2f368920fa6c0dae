// Install step of the menu entry: the program's desktop entry with the installed
// program's path in its Exec line, quoted and escaped by the desktop-entry rules as
// the login autostart writes it, so that the menu starts the program from any
// prefix, whether its bin folder is on the PATH or not.
//   menue_eintrag <installed program> <out.desktop>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/autostart.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "Aufruf: menue_eintrag <installiertes Programm> <aus.desktop>\n";
    return 2;
  }
  const auto befehl = qv::platform::exec_befehl({std::filesystem::absolute(argv[1]).lexically_normal().string()});
  if (!befehl) {
    std::cerr << "menue_eintrag: " << argv[1] << " laesst sich nicht als Exec-Zeile schreiben: " << befehl.error() << "\n";
    return 1;
  }
  std::ofstream aus(argv[2], std::ios::binary | std::ios::trunc);
  aus << qv::platform::desktop_eintrag_text(*befehl);
  aus.close();
  if (!aus) {
    std::cerr << "menue_eintrag: " << argv[2] << " nicht geschrieben\n";
    return 1;
  }
  return 0;
}
