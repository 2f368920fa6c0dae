# The settings view's self-check: text functions, the data situation and the real
# view in its own window through its steps, with photos in shots/app of a fresh root.
add_test(NAME view_einstellungen.selbstpruefung COMMAND ${CMAKE_COMMAND}
  -DWURZEL=${CMAKE_CURRENT_BINARY_DIR}/view_einstellungen-selbstpruefung -DPROGRAMM=$<TARGET_FILE:quarn-dev>
  -DARGUMENTE=view_einstellungen -P ${CMAKE_CURRENT_SOURCE_DIR}/support/selbsttest_mit_anzeige.cmake)
set_tests_properties(view_einstellungen.selbstpruefung PROPERTIES LABELS "views;selbsttest" TIMEOUT 180
  PASS_REGULAR_EXPRESSION "Selbstpruefung BESTANDEN" FAIL_REGULAR_EXPRESSION "FEHLER")

# The developer self-test that the advanced card runs: every module's self-check
# without a window, in a fresh root; its last line is the verdict.
add_test(NAME view_einstellungen.selftest COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:quarn-dev> selftest)
set_tests_properties(view_einstellungen.selftest PROPERTIES LABELS "views;selbsttest" TIMEOUT 300
  PASS_REGULAR_EXPRESSION "Alle [0-9]+ Selbstpruefungen bestanden")
