# The developer checks of the readers on the reference pictures, which quarn-dev
# referenzbild draws first into each check's own root, emptied before every run
# (some checks cut templates into their data folder, so no two share one).
# begegnung_lesen stays out: its check judges its own reading time, and a test may
# not hang on the machine's load.
foreach(modul matcher rovaz capture shop_preise seltenheit_lesen bildfakten shop_gedaechtnis ocr_probe)
  set(wurzel ${CMAKE_CURRENT_BINARY_DIR}/erkennung-selbsttest/${modul})
  set(umgebung "QUARN_DATEN=${wurzel}/daten;LOCALAPPDATA=${wurzel}/lokal;HOME=${wurzel}/heim;APPDATA=${wurzel}/roaming")
  add_test(NAME referenzwurzel.${modul} COMMAND ${CMAKE_COMMAND} -E rm -rf ${wurzel})
  set_tests_properties(referenzwurzel.${modul} PROPERTIES LABELS recognition FIXTURES_SETUP referenzbild_${modul})
  add_test(NAME referenzbild.${modul} COMMAND $<TARGET_FILE:quarn-dev> referenzbild)
  set_tests_properties(referenzbild.${modul} PROPERTIES ENVIRONMENT "${umgebung}" LABELS recognition
    FIXTURES_SETUP referenzbild_${modul} DEPENDS referenzwurzel.${modul})
  add_test(NAME ${modul}.selbsttest COMMAND $<TARGET_FILE:quarn-dev> ${modul})
  set_tests_properties(${modul}.selbsttest PROPERTIES ENVIRONMENT "${umgebung}" LABELS "recognition;selbsttest"
    FIXTURES_REQUIRED referenzbild_${modul} FAIL_REGULAR_EXPRESSION "FEHL")
endforeach()
