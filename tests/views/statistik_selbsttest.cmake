# Runs quarn-dev view_statistik under its own Xvfb in a fresh root that holds a
# synthetic archive; the photos stay in shots/app of that root for a look.
#   cmake -DWURZEL=<dir> -DPROGRAMM=<quarn-dev> -P statistik_selbsttest.cmake
file(REMOVE_RECURSE ${WURZEL})
file(MAKE_DIRECTORY ${WURZEL})
set(ENV{QUARN_DATEN} ${WURZEL}/daten)
set(ENV{LOCALAPPDATA} ${WURZEL}/lokal)
set(ENV{APPDATA} ${WURZEL}/roaming)
set(ENV{HOME} ${WURZEL}/heim)
execute_process(COMMAND ${PROGRAMM} view_statistik --probearchiv RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "Probearchiv nicht geschrieben (${code})")
endif()
# The user's own builds must come back byte for byte: give the run some to put aside.
file(WRITE ${WURZEL}/daten/data/eigene_builds.json "{\n  \"version\": 1,\n  \"builds\": []\n}\n")
execute_process(COMMAND xvfb-run -a -s "-screen 0 1920x1080x24" ${PROGRAMM} view_statistik RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "view_statistik endete mit ${code}")
endif()
