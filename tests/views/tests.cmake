# The start view's self-check under its own display, in a fresh root holding a
# synthetic archive of seven runs; its photos stay in the root's shots/app.
add_test(NAME uebersicht.selbstpruefung COMMAND ${CMAKE_COMMAND}
  -DWURZEL=${CMAKE_CURRENT_BINARY_DIR}/uebersicht-selbstpruefung -DPROGRAMM=$<TARGET_FILE:quarn-dev>
  -DARGUMENTE=uebersicht -DVORLAGE=${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage
  -P ${CMAKE_CURRENT_SOURCE_DIR}/support/selbsttest_mit_anzeige.cmake)
set_tests_properties(uebersicht.selbstpruefung PROPERTIES LABELS "views;selbsttest" TIMEOUT 180)
