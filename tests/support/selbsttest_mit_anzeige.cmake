# Runs a developer self-check under its own Xvfb with a fresh root:
#   cmake -DWURZEL=<dir> -DPROGRAMM=<exe> -DARGUMENTE=<a;b> [-DVORLAGE=<dir>] -P selbsttest_mit_anzeige.cmake
# The root is emptied first, so nothing carries over from an earlier run; what
# the check leaves there (its photos in shots/app) stays for a look afterwards.
file(REMOVE_RECURSE ${WURZEL})
file(MAKE_DIRECTORY ${WURZEL})
# -DVORLAGE=<dir>: a prepared tree (daten/..., lokal/...) copied into the root first.
if(VORLAGE)
  file(COPY ${VORLAGE}/ DESTINATION ${WURZEL})
endif()
set(ENV{QUARN_DATEN} ${WURZEL}/daten)
set(ENV{LOCALAPPDATA} ${WURZEL}/lokal)
set(ENV{APPDATA} ${WURZEL}/roaming)
set(ENV{HOME} ${WURZEL}/heim)
# Time figures are printed, not judged, on a machine busy with other tests.
set(ENV{QV_ZEITEN_NUR_MELDEN} 1)
execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../../tools/mit_anzeige.sh 1920x1080 ${PROGRAMM} ${ARGUMENTE}
  RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${PROGRAMM} endete mit ${code}")
endif()
