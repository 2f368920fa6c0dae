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
# A generated archive of 100 runs whose encounters name perks by their slugs, among them
# the perk whose image the artillery upgrade shows: each identifier in its own area.
add_test(NAME codex.erzeugtes_archiv COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:archiv_erzeugen> --saat 7 ";;"
  bash ${CMAKE_CURRENT_SOURCE_DIR}/support/protokoll.sh codex $<TARGET_FILE:quarn-dev> codex pruefen)
set_tests_properties(codex.erzeugtes_archiv PROPERTIES LABELS "game;selbsttest" TIMEOUT 300
  PASS_REGULAR_EXPRESSION "Selbstpruefung bestanden\\." FAIL_REGULAR_EXPRESSION "FEHLER:|Ende mit|PROTOKOLLFEHLER")
add_test(NAME codex.unbekannt COMMAND ${CMAKE_COMMAND} -DWURZEL=${CMAKE_CURRENT_BINARY_DIR}/codex-unbekannt
  -DDATEN=${PROJECT_SOURCE_DIR}/data -DPROGRAMM=$<TARGET_FILE:quarn-dev> -DARGS=backen -DCODE=2
  -P ${CMAKE_CURRENT_SOURCE_DIR}/game/codex_pruefen.cmake)
set_tests_properties(codex.unbekannt PROPERTIES LABELS game
  PASS_REGULAR_EXPRESSION "quarn-dev codex: unbekanntes Wort [^\n]*backen[^\n]*: bericht, pruefen, bauen, speichern, optionen, sprites, hilfe\n")
# A damaged codex.json: the report names the file once with its reason, skips the
# check of a new file's time, which needs a readable one, and fails; the shared
# instance says nothing of an earlier compendium, as there was none.
add_test(NAME codex.kaputt COMMAND ${QV_FRISCHE_WURZEL}
  bash -c "mkdir -p \"$QUARN_DATEN/data\" && cp -R \"$0/.\" \"$QUARN_DATEN/data/\" && printf '{\"version\": 3, \"eintraege\": {\"eis\": [1, 2' > \"$QUARN_DATEN/data/codex.json\"" ${PROJECT_SOURCE_DIR}/data ";;"
  bash -c "bash \"$0\" codex \"$1\" codex pruefen > \"$QUARN_DATEN/../aus.txt\"; code=$?; cat \"$QUARN_DATEN/../aus.txt\"; a=\"$QUARN_DATEN/../aus.txt\"
    [ $code -eq 1 ] || { echo \"Ende $code statt 1\"; exit 1; }
    [ $(grep -c -F \"$QUARN_DATEN/data/codex.json nicht lesbar: \" \"$a\") -eq 1 ] || { echo 'Datei nicht genau einmal genannt'; exit 1; }
    grep -q -x 'SPRUNG: gemeinsam() merkt eine neue codex.json: codex.json nicht lesbar' \"$a\" || { echo 'kein SPRUNG'; exit 1; }
    ! grep -q -e 'bleibt in Gebrauch' -e 'merkt eine neue codex.json nicht' \"$a\" || { echo 'Folgefehler'; exit 1; }
    grep -q 'Schlusszeile in Form' \"$a\""
  ${CMAKE_CURRENT_SOURCE_DIR}/support/protokoll.sh $<TARGET_FILE:quarn-dev>)
set_tests_properties(codex.kaputt PROPERTIES LABELS "game;selbsttest" TIMEOUT 300)
