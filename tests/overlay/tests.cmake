# The overlay window's self-check under a display, with its roots in the build tree.
set(wurzel ${CMAKE_CURRENT_BINARY_DIR}/videzar_fenster-selbstpruefung)
file(MAKE_DIRECTORY ${wurzel})
add_test(NAME videzar_fenster.selbstpruefung COMMAND $<TARGET_FILE:quarn-dev> videzar_fenster)
set_tests_properties(videzar_fenster.selbstpruefung PROPERTIES
  ENVIRONMENT "QUARN_DATEN=${wurzel}/daten;LOCALAPPDATA=${wurzel}/lokal;HOME=${wurzel}/heim;APPDATA=${wurzel}/roaming"
  LABELS "overlay;selbsttest" TIMEOUT 120
  PASS_REGULAR_EXPRESSION "Selbstpruefung beendet - Fenster sauber geschlossen"
  FAIL_REGULAR_EXPRESSION "FEHL|kein Bildschirmfoto")
