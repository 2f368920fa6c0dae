# The developer checks of the readers on the reference pictures, which quarn-dev
# referenzbild draws first into each check's own fresh temporary root (some checks
# cut templates into their data folder, so no two share one). The encounter reader's
# check shows its reading times without judging them; bench/begegnung.cpp holds the goals.
add_test(NAME referenzbild COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:quarn-dev> referenzbild)
set_tests_properties(referenzbild PROPERTIES LABELS recognition)
foreach(modul matcher rovaz capture shop_preise seltenheit_lesen bildfakten shop_gedaechtnis ocr_probe gegner_lesen
    paket_lesen begegnung_lesen)
  add_test(NAME ${modul}.selbsttest COMMAND ${QV_FRISCHE_WURZEL}
    $<TARGET_FILE:quarn-dev> referenzbild ";;" $<TARGET_FILE:quarn-dev> ${modul})
  set_tests_properties(${modul}.selbsttest PROPERTIES LABELS "recognition;selbsttest" FAIL_REGULAR_EXPRESSION "FEHL")
endforeach()
