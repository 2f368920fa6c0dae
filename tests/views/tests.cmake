# The start view's self-check under its own display, in a fresh root holding a
# synthetic archive of seven runs; its photos stay in the root's shots/app.
add_test(NAME uebersicht.selbstpruefung COMMAND ${CMAKE_COMMAND}
  -DWURZEL=${CMAKE_CURRENT_BINARY_DIR}/uebersicht-selbstpruefung -DPROGRAMM=$<TARGET_FILE:quarn-dev>
  -DARGUMENTE=uebersicht -DVORLAGE=${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage
  -P ${CMAKE_CURRENT_SOURCE_DIR}/support/selbsttest_mit_anzeige.cmake)
set_tests_properties(uebersicht.selbstpruefung PROPERTIES LABELS "views;selbsttest" TIMEOUT 180)

# The overlay view's self-check and the recognition check's diagnosis, each in a
# fresh root under its own X server, while the fake game window shows the
# rendered reference shop (six fields with items).
set(mit_spielfenster xvfb-run -a -s "-screen 0 3440x2320x24"
  bash ${CMAKE_CURRENT_SOURCE_DIR}/support/mit_spielfenster.sh $<TARGET_FILE:quarn-dev> $<TARGET_FILE:fake_spielfenster>)
add_test(NAME view_videzar.selbsttest COMMAND ${QV_FRISCHE_WURZEL} ${mit_spielfenster} view_videzar)
set_tests_properties(view_videzar.selbsttest PROPERTIES LABELS "views;selbsttest" TIMEOUT 180
  PASS_REGULAR_EXPRESSION "BESTANDEN – alle Prüfungen ok\\." FAIL_REGULAR_EXPRESSION "FEHL|Ende mit")
add_test(NAME diagnose.spielfenster COMMAND ${QV_FRISCHE_WURZEL} ${mit_spielfenster} diagnose)
set_tests_properties(diagnose.spielfenster PROPERTIES LABELS views TIMEOUT 180
  PASS_REGULAR_EXPRESSION "\n6 von 6 Feldern erkannt, [0-9]+ ms\n" FAIL_REGULAR_EXPRESSION "SystemExit|Ende mit")
