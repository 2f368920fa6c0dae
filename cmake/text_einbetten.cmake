# Build step: carries a text file of the source tree into the program as a function
# returning its bytes. A JSON file is checked for its syntax first, so that a broken
# table stops the build.
#   cmake -DEIN=<file> -DAUS=<file.cpp> -DNAMENSRAUM=<ns> -DFUNKTION=<name> -P text_einbetten.cmake
file(READ "${EIN}" inhalt)
if(EIN MATCHES "\\.json$")
  string(JSON typ ERROR_VARIABLE fehler TYPE "${inhalt}")
  if(fehler)
    message(FATAL_ERROR "${EIN}: kein gueltiges JSON: ${fehler}")
  endif()
endif()
set(ende ")eingebettet\"")
string(FIND "${inhalt}" "${ende}" stelle)
if(NOT stelle EQUAL -1)
  message(FATAL_ERROR "${EIN}: enthaelt die Endmarke ${ende}")
endif()
get_filename_component(name "${EIN}" NAME)
set(quelle "// Generated from ${name} by cmake/text_einbetten.cmake; edit the file, not this one.
#include <string_view>

namespace ${NAMENSRAUM} {
std::string_view ${FUNKTION}() {
  return R\"eingebettet(${inhalt}${ende};
}
}  // namespace ${NAMENSRAUM}
")
# Written only when it changed, so that an unchanged file rebuilds nothing.
set(alt "")
if(EXISTS "${AUS}")
  file(READ "${AUS}" alt)
endif()
if(NOT alt STREQUAL quelle)
  file(WRITE "${AUS}" "${quelle}")
endif()
