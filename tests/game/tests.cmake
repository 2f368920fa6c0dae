# The compendium tool on the shipped data, each run in a fresh root.
add_test(NAME codex.pruefen COMMAND ${CMAKE_COMMAND} -DWURZEL=${CMAKE_CURRENT_BINARY_DIR}/codex-pruefen
  -DDATEN=${PROJECT_SOURCE_DIR}/data -DPROGRAMM=$<TARGET_FILE:quarn-dev> -DARGS=pruefen
  "-DVOR=bash;${CMAKE_CURRENT_SOURCE_DIR}/support/protokoll.sh;codex" -P ${CMAKE_CURRENT_SOURCE_DIR}/game/codex_pruefen.cmake)
set_tests_properties(codex.pruefen PROPERTIES LABELS "game;selbsttest"
  PASS_REGULAR_EXPRESSION "Selbstpruefung bestanden\\." FAIL_REGULAR_EXPRESSION "FEHLER:|Ende mit|PROTOKOLLFEHLER")
add_test(NAME codex.bauen COMMAND ${CMAKE_COMMAND} -DWURZEL=${CMAKE_CURRENT_BINARY_DIR}/codex-bauen
  -DDATEN=${PROJECT_SOURCE_DIR}/data -DPROGRAMM=$<TARGET_FILE:quarn-dev> -DARGS=bauen
  -P ${CMAKE_CURRENT_SOURCE_DIR}/game/codex_pruefen.cmake)
set_tests_properties(codex.bauen PROPERTIES LABELS "game;selbsttest"
  PASS_REGULAR_EXPRESSION "geschrieben: .*items.json ergaenzt: .*Selbstpruefung bestanden\\."
  FAIL_REGULAR_EXPRESSION "FEHLER:|Ende mit")
add_test(NAME codex.unbekannt COMMAND ${CMAKE_COMMAND} -DWURZEL=${CMAKE_CURRENT_BINARY_DIR}/codex-unbekannt
  -DDATEN=${PROJECT_SOURCE_DIR}/data -DPROGRAMM=$<TARGET_FILE:quarn-dev> -DARGS=backen -DCODE=2
  -P ${CMAKE_CURRENT_SOURCE_DIR}/game/codex_pruefen.cmake)
set_tests_properties(codex.unbekannt PROPERTIES LABELS game
  PASS_REGULAR_EXPRESSION "Unbekannter Befehl: backen\nBekannt: bericht, bauen, optionen, sprites")
