# Photos of the main window (German, English, least size, error panel) under
# its own display, in a fresh root; fails when a text does not fit.
add_test(NAME anwendung.fotos COMMAND ${CMAKE_COMMAND}
  -DWURZEL=${CMAKE_CURRENT_BINARY_DIR}/anwendung-fotos -DPROGRAMM=$<TARGET_FILE:quarn-dev> -DARGUMENTE=anwendung
  -P ${CMAKE_CURRENT_SOURCE_DIR}/support/selbsttest_mit_anzeige.cmake)
set_tests_properties(anwendung.fotos PROPERTIES LABELS "app;selbsttest" TIMEOUT 120)

# The main window's self-check (QuarnVidezar --selbsttest) on a synthetic archive
# with the fake game window running under the game's executable name; alone,
# since other tests must not meet a game process of that name. Photos stay in
# the root's daten/shots/app.
add_test(NAME anwendung.selbsttest COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/app/selbsttest_hauptfenster.sh
  ${CMAKE_CURRENT_BINARY_DIR}/anwendung-selbsttest ${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage_uebersicht
  $<TARGET_FILE:QuarnVidezar> $<TARGET_FILE:fake_spielfenster> ${PROJECT_SOURCE_DIR}/data/paket_vorlagen/de/Witch.png)
set_tests_properties(anwendung.selbsttest PROPERTIES LABELS "app;selbsttest" TIMEOUT 180 RUN_SERIAL TRUE)
# Without a run in the archive the round-end review neither opens nor closes and the
# round end refreshes nothing: both checks must fail there, not pass untried. Without
# a game the last recognition report read no picture, and the measured values say so.
# (Asserted line by line: a pattern spanning the long log takes CTest's matcher ages.)
add_test(NAME anwendung.selbsttest_ohne_archiv COMMAND ${QV_MIT_ANZEIGE} 1920x1080 ${QV_FRISCHE_WURZEL}
  bash -c "\"$0\" --selbsttest; log=\"$LOCALAPPDATA/QuarnVidezar/protokoll/start.log\"; cat \"$log\"; for z in 'Rückblick schließt sich' 'Rundenende frischt die Ansichten auf'; do grep -q \"^  FEHL  $z\" \"$log\" || { echo \"fehlt: FEHL  $z\"; exit 1; }; done; grep -q -x '  Letzter Erkennungsbericht: kein_spiel, kein Bild ausgewertet' \"$log\" || { echo 'fehlt: Erkennungsbericht ohne Spiel'; exit 1; }" $<TARGET_FILE:QuarnVidezar>)
set_tests_properties(anwendung.selbsttest_ohne_archiv PROPERTIES LABELS "app;selbsttest" TIMEOUT 180)
# An archive the user can no longer read (cut in the middle) is no empty one: its cause
# fails once, naming the file, and the run panel's and the round end's checks are skipped
# with it instead of failing for want of a run.
add_test(NAME anwendung.selbsttest_archiv_unlesbar COMMAND ${QV_MIT_ANZEIGE} 1920x1080 ${QV_FRISCHE_WURZEL}
  $<TARGET_FILE:quarn-dev> view_statistik --probearchiv ";;"
  bash -c "f=\"$QUARN_DATEN/data/verlauf.json\"; truncate -s $(( $(stat -c %s \"$f\") / 2 )) \"$f\"" ";;"
  bash -c "\"$0\" --selbsttest; log=\"$LOCALAPPDATA/QuarnVidezar/protokoll/start.log\"; cat \"$log\"
    [ $(grep -c '^  FEHL  ' \"$log\") -eq 1 ] || { echo 'nicht genau ein FEHL'; exit 1; }
    grep -q -E \"^  FEHL  Archiv lesbar  – verlauf\\.json nicht lesbar: .*/verlauf\\.json: bricht nach [0-9]+ Bytes ab$\" \"$log\" || { echo 'fehlt: FEHL  Archiv lesbar'; exit 1; }
    for z in 'Durchgangs-Detail geöffnet' 'Rundenende-Rückblick sichtbar' 'Rückblick schließt sich' 'Rundenende zeigt den Rückblick' 'Rundenende verbirgt das Videzar' 'Rundenende frischt die Ansichten auf'
    do grep -q -x \"  SPRUNG  $z  – Archiv nicht lesbar\" \"$log\" || { echo \"fehlt: SPRUNG  $z\"; exit 1; }; done" $<TARGET_FILE:QuarnVidezar>)
set_tests_properties(anwendung.selbsttest_archiv_unlesbar PROPERTIES LABELS "app;selbsttest" TIMEOUT 180)

# `cmake --install` into a fresh prefix: the link on the PATH, the menu entry and the icons.
add_test(NAME anwendung.installation COMMAND ${CMAKE_COMMAND} -DBAU=${PROJECT_BINARY_DIR}
  -DWURZEL=${CMAKE_CURRENT_BINARY_DIR}/anwendung-installation -P ${CMAKE_CURRENT_SOURCE_DIR}/app/installation.cmake)
set_tests_properties(anwendung.installation PROPERTIES LABELS app TIMEOUT 300
  PASS_REGULAR_EXPRESSION "Installation in Ordnung")
