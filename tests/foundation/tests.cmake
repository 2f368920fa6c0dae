# The storage locations' self-check and listing, each in fresh temporary roots.
add_test(NAME pfade.zeigen COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:quarn-dev> pfade --zeigen)
set_tests_properties(pfade.zeigen PROPERTIES LABELS foundation
  PASS_REGULAR_EXPRESSION "schreib_wurzel +[^\n]*/qv-selbsttest\\.[^/\n]+/daten\n.*konfig +[^\n]*/qv-selbsttest\\.[^/\n]+/lokal/QuarnVidezar\n")
add_test(NAME pfade.selbstpruefung COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:quarn-dev> pfade)
set_tests_properties(pfade.selbstpruefung PROPERTIES LABELS foundation FAIL_REGULAR_EXPRESSION "FEHL")

# The theme's self-check (helpers in both languages, palette, contrasts, sizes,
# the showcase window and its photos) under its own display, in a fresh root.
add_test(NAME app_theme.selbstpruefung COMMAND ${CMAKE_COMMAND}
  -DWURZEL=${CMAKE_CURRENT_BINARY_DIR}/app_theme-selbstpruefung -DPROGRAMM=$<TARGET_FILE:quarn-dev> -DARGUMENTE=app_theme
  -P ${CMAKE_CURRENT_SOURCE_DIR}/support/selbsttest_mit_anzeige.cmake)
set_tests_properties(app_theme.selbstpruefung PROPERTIES LABELS "foundation;selbsttest" TIMEOUT 120
  PASS_REGULAR_EXPRESSION "Selbstpruefung BESTANDEN" FAIL_REGULAR_EXPRESSION "FEHLER")

# The catalog against the sources of this tree: ends 1 on a key the sources ask
# for but the catalog lacks, or on a key with an empty language.
add_test(NAME sprache.pruefen COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:quarn-dev> sprache --pruefen)
set_tests_properties(sprache.pruefen PROPERTIES LABELS foundation)
