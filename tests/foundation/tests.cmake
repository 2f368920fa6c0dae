# The theme's self-check (helpers in both languages, palette, contrasts, sizes),
# with its roots in the build tree.
set(wurzel ${CMAKE_CURRENT_BINARY_DIR}/app_theme-selbstpruefung)
file(MAKE_DIRECTORY ${wurzel})
add_test(NAME app_theme.selbstpruefung COMMAND $<TARGET_FILE:quarn-dev> app_theme)
set_tests_properties(app_theme.selbstpruefung PROPERTIES LABELS "foundation;selbsttest"
  ENVIRONMENT "QUARN_DATEN=${wurzel}/daten;LOCALAPPDATA=${wurzel}/lokal;HOME=${wurzel}/heim;APPDATA=${wurzel}/roaming"
  PASS_REGULAR_EXPRESSION "Selbstpruefung BESTANDEN" FAIL_REGULAR_EXPRESSION "FEHLER")
