# The frozen-shop memory's self-check, with its roots in the build tree (no
# reference pictures there: the section on them is skipped).
set(wurzel ${CMAKE_CURRENT_BINARY_DIR}/shop_gedaechtnis-selbstpruefung)
file(MAKE_DIRECTORY ${wurzel})
add_test(NAME shop_gedaechtnis.selbstpruefung COMMAND $<TARGET_FILE:quarn-dev> shop_gedaechtnis)
set_tests_properties(shop_gedaechtnis.selbstpruefung PROPERTIES LABELS "recognition;selbsttest"
  ENVIRONMENT "QUARN_DATEN=${wurzel}/daten;LOCALAPPDATA=${wurzel}/lokal;HOME=${wurzel}/heim;APPDATA=${wurzel}/roaming"
  FAIL_REGULAR_EXPRESSION "FEHL")
