# Photos of the main window (German, English, least size, error panel) under
# its own display, in a fresh root; fails when a text does not fit.
add_test(NAME anwendung.fotos COMMAND ${CMAKE_COMMAND}
  -DWURZEL=${CMAKE_CURRENT_BINARY_DIR}/anwendung-fotos -DPROGRAMM=$<TARGET_FILE:quarn-dev> -DARGUMENTE=anwendung
  -P ${CMAKE_CURRENT_SOURCE_DIR}/support/selbsttest_mit_anzeige.cmake)
set_tests_properties(anwendung.fotos PROPERTIES LABELS "app;selbsttest" TIMEOUT 120)
