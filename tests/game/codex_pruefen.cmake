# Runs "quarn-dev codex ARGS" on a fresh copy of the shipped data folder: removes
# WURZEL, copies DATEN to WURZEL/daten/data, points the program's roots below
# WURZEL and fails unless the command ends with CODE (0 when not given).
# VOR runs before the command and is handed it (a protocol check).
#   cmake -DWURZEL=... -DDATEN=... -DPROGRAMM=... "-DARGS=a;b" [-DCODE=n] ["-DVOR=a;b"] -P codex_pruefen.cmake
file(REMOVE_RECURSE "${WURZEL}")
file(MAKE_DIRECTORY "${WURZEL}/daten")
file(COPY "${DATEN}/" DESTINATION "${WURZEL}/daten/data")
if(NOT DEFINED CODE)
  set(CODE 0)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env "QUARN_DATEN=${WURZEL}/daten" "LOCALAPPDATA=${WURZEL}/lokal"
                        "HOME=${WURZEL}/heim" "APPDATA=${WURZEL}/roaming" ${VOR} "${PROGRAMM}" codex ${ARGS}
                RESULT_VARIABLE ergebnis)
if(NOT ergebnis EQUAL CODE)
  message(FATAL_ERROR "Ende mit ${ergebnis} statt ${CODE}")
endif()
