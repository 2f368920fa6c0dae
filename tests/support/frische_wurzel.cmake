# Runs a developer command in a fresh root: removes WURZEL, copies the files of
# VORLAGE (when given) into it, points the program's roots below it and ends
# with the command's exit code.
#   cmake -DWURZEL=... [-DVORLAGE=...] -DBEFEHL="prog;arg;..." -P frische_wurzel.cmake
file(REMOVE_RECURSE "${WURZEL}")
file(MAKE_DIRECTORY "${WURZEL}")
if(VORLAGE)
  file(COPY "${VORLAGE}/" DESTINATION "${WURZEL}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env "QUARN_DATEN=${WURZEL}/daten" "LOCALAPPDATA=${WURZEL}/lokal"
                        "HOME=${WURZEL}/heim" "APPDATA=${WURZEL}/roaming" ${BEFEHL}
                RESULT_VARIABLE ergebnis)
if(NOT ergebnis EQUAL 0)
  message(FATAL_ERROR "Ende mit ${ergebnis}")
endif()
