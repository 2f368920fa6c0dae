# The architecture's rules, checked on src/ on every test run, and the checker
# itself shown failing on small planted trees.
add_executable(architektur_pruefen ${CMAKE_CURRENT_LIST_DIR}/architektur_pruefen.cpp)
set(QV_SCHICHTEN ${QV_SUBSYSTEMS})
add_test(NAME architektur COMMAND architektur_pruefen ${PROJECT_SOURCE_DIR}/src ${QV_SCHICHTEN})
set_tests_properties(architektur PROPERTIES LABELS architektur PASS_REGULAR_EXPRESSION "Architektur sauber")

add_executable(test_architektur ${CMAKE_CURRENT_LIST_DIR}/test_architektur.cpp ${CMAKE_CURRENT_SOURCE_DIR}/test_main.cpp)
target_link_libraries(test_architektur PRIVATE qv_testsupport)
string(REPLACE ";" "," qv_schichten_text "${QV_SCHICHTEN}")
target_compile_definitions(test_architektur PRIVATE
  QV_ARCHITEKTUR_PRUEFER="$<TARGET_FILE:architektur_pruefen>" QV_SCHICHTEN="${qv_schichten_text}")
add_dependencies(test_architektur architektur_pruefen)
gtest_discover_tests(test_architektur DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 120 LABELS architektur)
