# The storage locations' listing in a fresh temporary root (its self-check is a row
# of support/protokoll_tabelle.cmake).
add_test(NAME pfade.zeigen COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:quarn-dev> pfade --zeigen)
set_tests_properties(pfade.zeigen PROPERTIES LABELS foundation
  PASS_REGULAR_EXPRESSION "schreib_wurzel +[^\n]*/qv-selbsttest\\.[^/\n]+/daten\n.*konfig +[^\n]*/qv-selbsttest\\.[^/\n]+/lokal/QuarnVidezar\n")

# The theme's self-check (helpers in both languages, palette, contrasts, sizes,
# the showcase window and its photos) under its own display, in a fresh root.
add_test(NAME app_theme.selbstpruefung COMMAND ${CMAKE_COMMAND}
  -DWURZEL=${CMAKE_CURRENT_BINARY_DIR}/app_theme-selbstpruefung -DPROGRAMM=bash
  "-DARGUMENTE=${CMAKE_CURRENT_SOURCE_DIR}/support/protokoll.sh;app_theme;$<TARGET_FILE:quarn-dev>;app_theme"
  -P ${CMAKE_CURRENT_SOURCE_DIR}/support/selbsttest_mit_anzeige.cmake)
set_tests_properties(app_theme.selbstpruefung PROPERTIES LABELS "foundation;selbsttest" TIMEOUT 120
  PASS_REGULAR_EXPRESSION "Selbstpruefung BESTANDEN" FAIL_REGULAR_EXPRESSION "FEHLER|SPRUNG|PROTOKOLLFEHLER")

# The catalog against the sources of this tree: ends 1 on a key the sources ask
# for but the catalog lacks, or on a key with an empty language.
add_test(NAME sprache.pruefen COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:quarn-dev> sprache --pruefen)
set_tests_properties(sprache.pruefen PROPERTIES LABELS foundation)
