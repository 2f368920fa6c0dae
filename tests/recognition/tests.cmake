# The matcher's and the tower reader's self-checks on the reference picture, which
# quarn-dev referenzbild draws first in the same fresh temporary roots.
add_test(NAME referenzbild COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:quarn-dev> referenzbild)
set_tests_properties(referenzbild PROPERTIES LABELS recognition)
foreach(modul matcher rovaz)
  add_test(NAME ${modul}.selbsttest COMMAND ${QV_FRISCHE_WURZEL}
    $<TARGET_FILE:quarn-dev> referenzbild ";;" $<TARGET_FILE:quarn-dev> ${modul})
  set_tests_properties(${modul}.selbsttest PROPERTIES LABELS "recognition;selbsttest" FAIL_REGULAR_EXPRESSION "FEHL")
endforeach()

# The frozen-shop memory's self-check in fresh temporary roots (no reference pictures
# there: the section on them is skipped).
add_test(NAME shop_gedaechtnis.selbstpruefung COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:quarn-dev> shop_gedaechtnis)
set_tests_properties(shop_gedaechtnis.selbstpruefung PROPERTIES LABELS "recognition;selbsttest"
  FAIL_REGULAR_EXPRESSION "FEHL")
