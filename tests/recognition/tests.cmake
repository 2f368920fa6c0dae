# The matcher's and the tower reader's self-checks on the reference picture, which
# quarn-dev referenzbild draws first.
set(wurzel ${CMAKE_CURRENT_BINARY_DIR}/erkennung-selbsttest)
file(MAKE_DIRECTORY ${wurzel})
set(umgebung "QUARN_DATEN=${wurzel}/daten;LOCALAPPDATA=${wurzel}/lokal;HOME=${wurzel}/heim;APPDATA=${wurzel}/roaming")
add_test(NAME referenzbild COMMAND $<TARGET_FILE:quarn-dev> referenzbild)
set_tests_properties(referenzbild PROPERTIES ENVIRONMENT "${umgebung}" LABELS recognition
  FIXTURES_SETUP referenzbild)
foreach(modul matcher rovaz)
  add_test(NAME ${modul}.selbsttest COMMAND $<TARGET_FILE:quarn-dev> ${modul})
  set_tests_properties(${modul}.selbsttest PROPERTIES ENVIRONMENT "${umgebung}" LABELS "recognition;selbsttest"
    FIXTURES_REQUIRED referenzbild RESOURCE_LOCK erkennung-selbsttest FAIL_REGULAR_EXPRESSION "FEHL")

endforeach()

# The frozen-shop memory's self-check, with its roots in the build tree (no
# reference pictures there: the section on them is skipped).
set(wurzel ${CMAKE_CURRENT_BINARY_DIR}/shop_gedaechtnis-selbstpruefung)
file(MAKE_DIRECTORY ${wurzel})
add_test(NAME shop_gedaechtnis.selbstpruefung COMMAND $<TARGET_FILE:quarn-dev> shop_gedaechtnis)
set_tests_properties(shop_gedaechtnis.selbstpruefung PROPERTIES LABELS "recognition;selbsttest"
  ENVIRONMENT "QUARN_DATEN=${wurzel}/daten;LOCALAPPDATA=${wurzel}/lokal;HOME=${wurzel}/heim;APPDATA=${wurzel}/roaming"
  FAIL_REGULAR_EXPRESSION "FEHL")
