# The overlay window's self-check under its own X server, in fresh temporary roots.
add_test(NAME videzar_fenster.selbstpruefung COMMAND ${QV_FRISCHE_WURZEL}
  ${QV_MIT_ANZEIGE} 1920x1080 bash ${CMAKE_CURRENT_SOURCE_DIR}/support/protokoll.sh videzar_fenster
  $<TARGET_FILE:quarn-dev> videzar_fenster)
set_tests_properties(videzar_fenster.selbstpruefung PROPERTIES
  LABELS "overlay;selbsttest" TIMEOUT 120
  PASS_REGULAR_EXPRESSION "Selbstpruefung beendet - Fenster sauber geschlossen"
  FAIL_REGULAR_EXPRESSION "FEHL|SPRUNG|kein Bildschirmfoto")
