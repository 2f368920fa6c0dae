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
