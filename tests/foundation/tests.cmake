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

# The theme's self-check (helpers in both languages, palette, contrasts, sizes,
# the showcase window and its photos) under its own display, in a fresh root.
add_test(NAME app_theme.selbstpruefung COMMAND ${CMAKE_COMMAND}
  -DWURZEL=${CMAKE_CURRENT_BINARY_DIR}/app_theme-selbstpruefung -DPROGRAMM=$<TARGET_FILE:quarn-dev> -DARGUMENTE=app_theme
  -P ${CMAKE_CURRENT_SOURCE_DIR}/support/selbsttest_mit_anzeige.cmake)
set_tests_properties(app_theme.selbstpruefung PROPERTIES LABELS "foundation;selbsttest" TIMEOUT 120
  PASS_REGULAR_EXPRESSION "Selbstpruefung BESTANDEN" FAIL_REGULAR_EXPRESSION "FEHLER")

# The catalog against the sources of this tree: ends 1 on a key the sources ask
# for but the catalog lacks, or on a key with an empty language.
add_test(NAME sprache.pruefen COMMAND $<TARGET_FILE:quarn-dev> sprache --pruefen)
set_tests_properties(sprache.pruefen PROPERTIES LABELS foundation)
