# The statistics view's self-check under its own Xvfb in a fresh root, on the
# synthetic archive that its --probearchiv writes into that root first.
add_test(NAME view_statistik.selbsttest COMMAND ${CMAKE_COMMAND}
  -DWURZEL=${CMAKE_CURRENT_BINARY_DIR}/view-statistik-selbsttest -DPROGRAMM=$<TARGET_FILE:quarn-dev>
  -P ${CMAKE_CURRENT_SOURCE_DIR}/views/statistik_selbsttest.cmake)
set_tests_properties(view_statistik.selbsttest PROPERTIES LABELS "views;selbsttest" TIMEOUT 300)
