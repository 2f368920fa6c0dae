# The storage locations' self-check and listing, with their roots in the build tree.
foreach(fall selbstpruefung zeigen)
  set(wurzel ${CMAKE_CURRENT_BINARY_DIR}/pfade-${fall})
  file(MAKE_DIRECTORY ${wurzel})
  set(umgebung "QUARN_DATEN=${wurzel}/daten;LOCALAPPDATA=${wurzel}/lokal;HOME=${wurzel}/heim;APPDATA=${wurzel}/roaming")
  if(fall STREQUAL "zeigen")
    add_test(NAME pfade.zeigen COMMAND $<TARGET_FILE:quarn-dev> pfade --zeigen)
    set_tests_properties(pfade.zeigen PROPERTIES ENVIRONMENT "${umgebung}" LABELS foundation
      PASS_REGULAR_EXPRESSION "schreib_wurzel +${wurzel}/daten\n.*konfig +${wurzel}/lokal/QuarnVidezar\n")
  else()
    add_test(NAME pfade.selbstpruefung COMMAND $<TARGET_FILE:quarn-dev> pfade)
    set_tests_properties(pfade.selbstpruefung PROPERTIES ENVIRONMENT "${umgebung}" LABELS foundation
      FAIL_REGULAR_EXPRESSION "FEHL")
  endif()
endforeach()

# The theme's self-check (helpers in both languages, palette, contrasts, sizes),
# with its roots in the build tree.
set(wurzel ${CMAKE_CURRENT_BINARY_DIR}/app_theme-selbstpruefung)
file(MAKE_DIRECTORY ${wurzel})
add_test(NAME app_theme.selbstpruefung COMMAND $<TARGET_FILE:quarn-dev> app_theme)
set_tests_properties(app_theme.selbstpruefung PROPERTIES LABELS "foundation;selbsttest"
  ENVIRONMENT "QUARN_DATEN=${wurzel}/daten;LOCALAPPDATA=${wurzel}/lokal;HOME=${wurzel}/heim;APPDATA=${wurzel}/roaming"
  PASS_REGULAR_EXPRESSION "Selbstpruefung BESTANDEN" FAIL_REGULAR_EXPRESSION "FEHLER")

# The catalog against the sources of this tree: ends 1 on a key the sources ask
# for but the catalog lacks, or on a key with an empty language.
add_test(NAME sprache.pruefen COMMAND $<TARGET_FILE:quarn-dev> sprache --pruefen)
set_tests_properties(sprache.pruefen PROPERTIES LABELS foundation)
