# The developer checks of the readers on the reference pictures, which quarn-dev
# referenzbild draws first into each check's own fresh temporary root (some checks
# cut templates into their data folder, so no two share one). The encounter reader's
# check shows its reading times without judging them; bench/begegnung.cpp holds the goals.
add_test(NAME referenzbild COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:quarn-dev> referenzbild)
set_tests_properties(referenzbild PROPERTIES LABELS recognition)
# The others are rows of support/protokoll_tabelle.cmake, which also holds their lines to their form.
foreach(modul matcher rovaz capture)
  add_test(NAME ${modul}.selbsttest COMMAND ${QV_FRISCHE_WURZEL}
    $<TARGET_FILE:quarn-dev> referenzbild ";;" $<TARGET_FILE:quarn-dev> ${modul})
  set_tests_properties(${modul}.selbsttest PROPERTIES LABELS "recognition;selbsttest" FAIL_REGULAR_EXPRESSION "FEHL")
endforeach()

# The price checks on reference pictures drawn with strokes so heavy that the 6 closes
# its upper curl: the 6 cut from the frozen shop's day counter says what 6s and 9s
# look like, so every price is read and every ice price of the frozen shop too.
add_test(NAME shop_preise.geschlossene_sechs COMMAND ${QV_FRISCHE_WURZEL}
  $<TARGET_FILE:quarn-dev> referenzbild --dicke 11 ";;" $<TARGET_FILE:quarn-dev> shop_preise ";;"
  $<TARGET_FILE:quarn-dev> shop_gedaechtnis)
set_tests_properties(shop_preise.geschlossene_sechs PROPERTIES LABELS "recognition;selbsttest"
  PASS_REGULAR_EXPRESSION "\n19/19 Preise richtig OK\n.*alle sechs Eispreise lesbar  -> 30 60 35 15 35 15\n"
  FAIL_REGULAR_EXPRESSION "FEHLER|Ende mit")

# Without reference pictures the picture checks could not run: each says so on a
# SPRUNG line and counts it in its closing line, never a bare "passed".
add_test(NAME bildfakten.ohne_referenzbilder COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:quarn-dev> bildfakten)
set_tests_properties(bildfakten.ohne_referenzbilder PROPERTIES LABELS "recognition;selbsttest"
  PASS_REGULAR_EXPRESSION "\nBESTANDEN \\(3 uebersprungen\\)\n" FAIL_REGULAR_EXPRESSION "FEHLER")
add_test(NAME paket_lesen.ohne_referenzbilder COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:quarn-dev> paket_lesen)
set_tests_properties(paket_lesen.ohne_referenzbilder PROPERTIES LABELS "recognition;selbsttest"
  PASS_REGULAR_EXPRESSION "\nBESTANDEN \\(5 uebersprungen\\)\n"
  FAIL_REGULAR_EXPRESSION "FEHLER")
# A template folder without any language: the pack reader's check says the learning
# must run first and ends with 1 (support/protokoll.sh holds it to that code).
add_test(NAME paket_lesen.ohne_vorlagen COMMAND ${QV_FRISCHE_WURZEL} --vorlage ${CMAKE_CURRENT_SOURCE_DIR}/support/ohne_paketvorlagen
  bash ${CMAKE_CURRENT_SOURCE_DIR}/support/protokoll.sh paket_lesen $<TARGET_FILE:quarn-dev> paket_lesen)
set_tests_properties(paket_lesen.ohne_vorlagen PROPERTIES LABELS "recognition;selbsttest"
  PASS_REGULAR_EXPRESSION "Keine Wortvorlagen - die Vorlagen muessen zuerst gelernt werden\\..*Protokoll \\(paket_lesen\\): 0 bestanden, 1 fehlgeschlagen, 0 uebersprungen, Schlusszeile in Form"
  FAIL_REGULAR_EXPRESSION "PROTOKOLLFEHLER")
# On the drawn reference pictures the image facts read packs and rarities and
# compare what they read: their verdict lines and the closing line of the protocol.
add_test(NAME bildfakten.protokoll COMMAND ${QV_FRISCHE_WURZEL}
  $<TARGET_FILE:quarn-dev> referenzbild ";;" $<TARGET_FILE:quarn-dev> bildfakten)
set_tests_properties(bildfakten.protokoll PROPERTIES LABELS "recognition;selbsttest"
  PASS_REGULAR_EXPRESSION "\n  ok      Pakete gelesen und verglichen: [1-9][0-9]*\n  ok      Seltenheiten gelesen und verglichen: [1-9][0-9]*\n"
  FAIL_REGULAR_EXPRESSION "FEHLER|SPRUNG")

# The reference-picture helper the matcher's and the tower reader's command lines share.
target_include_directories(test_recognition PRIVATE ${PROJECT_SOURCE_DIR}/tools)

# The long sweeps of the readers over the renderer (every price, every item, every
# face Debian ships) in a program of their own: each case takes 3 to 20 s of one
# core (the 84 cases of the faces together about 11 minutes), and their COST starts
# them first on a tree without run times, beside the short tests instead of alone at
# the end.
file(GLOB durchlauf_srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/recognition/durchlauf/*.cpp")
add_executable(test_durchlauf ${durchlauf_srcs} ${CMAKE_CURRENT_SOURCE_DIR}/test_main.cpp)
target_link_libraries(test_durchlauf PRIVATE qv_testsupport)
gtest_discover_tests(test_durchlauf DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 300 LABELS recognition COST 30)

# The price sweep over many faces by hand (support/preisdurchlauf.hpp): too long for
# the suite, built with it so that it keeps compiling. Run without arguments it sweeps
# the faces the reader's rules were measured on, with --zurueckgehalten the faces of
# the lot they were never measured on (support/zeichnungen.hpp); see --help.
add_executable(preislauf ${CMAKE_CURRENT_SOURCE_DIR}/recognition/handlauf/preislauf.cpp)
target_link_libraries(preislauf PRIVATE qv_testsupport)
