# The start view's self-check under its own display, in a fresh root holding a
# synthetic archive of seven runs; its photos stay in the root's shots/app.
add_test(NAME uebersicht.selbstpruefung COMMAND ${CMAKE_COMMAND}
  -DWURZEL=${CMAKE_CURRENT_BINARY_DIR}/uebersicht-selbstpruefung -DPROGRAMM=$<TARGET_FILE:quarn-dev>
  -DARGUMENTE=uebersicht -DVORLAGE=${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage_uebersicht
  -P ${CMAKE_CURRENT_SOURCE_DIR}/support/selbsttest_mit_anzeige.cmake)
set_tests_properties(uebersicht.selbstpruefung PROPERTIES LABELS "views;selbsttest" TIMEOUT 180)

# The overlay view's self-check and the recognition check's diagnosis, each in a
# fresh root under its own X server, while the fake game window shows the
# rendered reference shop (six fields with items).
set(mit_spielfenster ${QV_MIT_ANZEIGE} 3440x2320
  bash ${CMAKE_CURRENT_SOURCE_DIR}/support/mit_spielfenster.sh $<TARGET_FILE:quarn-dev> $<TARGET_FILE:fake_spielfenster>)
add_test(NAME view_videzar.selbsttest COMMAND ${QV_FRISCHE_WURZEL} ${mit_spielfenster} view_videzar)
set_tests_properties(view_videzar.selbsttest PROPERTIES LABELS "views;selbsttest" TIMEOUT 180
  PASS_REGULAR_EXPRESSION "BESTANDEN – alle Prüfungen ok\\." FAIL_REGULAR_EXPRESSION "FEHL|Ende mit")
add_test(NAME diagnose.spielfenster COMMAND ${QV_FRISCHE_WURZEL} ${mit_spielfenster} diagnose)
set_tests_properties(diagnose.spielfenster PROPERTIES LABELS views TIMEOUT 180
  PASS_REGULAR_EXPRESSION "\n6 von 6 Feldern erkannt, [0-9]+ ms\n" FAIL_REGULAR_EXPRESSION "SystemExit|Ende mit")
# The statistics view's self-check under its own Xvfb in a fresh root: --probearchiv
# writes a synthetic archive there first; the template gives the run own builds,
# which the run never writes (it works on a copy), and a save file for "save now".
add_test(NAME view_statistik.selbsttest COMMAND ${QV_FRISCHE_WURZEL}
  --vorlage ${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage_statistik
  $<TARGET_FILE:quarn-dev> view_statistik --probearchiv ";;"
  ${QV_MIT_ANZEIGE} 1920x1080 $<TARGET_FILE:quarn-dev> view_statistik)
set_tests_properties(view_statistik.selbsttest PROPERTIES LABELS "views;selbsttest" TIMEOUT 300
  FAIL_REGULAR_EXPRESSION "Ende mit")
# The settings view's self-check: text functions, the data situation and the real
# view in its own window through its steps, with photos in shots/app of a fresh root.
add_test(NAME view_einstellungen.selbstpruefung COMMAND ${CMAKE_COMMAND}
  -DWURZEL=${CMAKE_CURRENT_BINARY_DIR}/view_einstellungen-selbstpruefung -DPROGRAMM=$<TARGET_FILE:quarn-dev>
  -DARGUMENTE=view_einstellungen -P ${CMAKE_CURRENT_SOURCE_DIR}/support/selbsttest_mit_anzeige.cmake)
set_tests_properties(view_einstellungen.selbstpruefung PROPERTIES LABELS "views;selbsttest" TIMEOUT 180
  PASS_REGULAR_EXPRESSION "Selbstpruefung BESTANDEN" FAIL_REGULAR_EXPRESSION "FEHLER")

# The developer self-test that the advanced card runs: every module's self-check
# without a window, in a fresh root; its last line is the verdict.
add_test(NAME view_einstellungen.selftest COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:quarn-dev> selftest)
# In a fresh root without the game some checks cannot run: the verdict counts them.
set_tests_properties(view_einstellungen.selftest PROPERTIES LABELS "views;selbsttest" TIMEOUT 300
  PASS_REGULAR_EXPRESSION "\nAlle 21 Selbstpruefungen bestanden\\. \\([1-9][0-9]* Pruefungen uebersprungen\\)\n")
# The self-test cuts glyph and price templates anew from its drawn picture: in its
# copy of the data folder. The user's templates (here a "0" and a "6" cut from
# another glyph, which the price checks rightly fail on) stay byte for byte.
add_test(NAME selftest.vorlagen_des_nutzers_bleiben COMMAND ${QV_FRISCHE_WURZEL}
  $<TARGET_FILE:quarn-dev> view_statistik --probearchiv ";;"
  bash -c "cd \"$QUARN_DATEN/data\" && cp ziffern/1.png ziffern/0.png && cp ziffern/1.png preis_ziffern/6.png && find ziffern preis_ziffern -type f | sort | xargs sha1sum > ../vorlagen.vorher" ";;"
  bash -c "\"$0\" selftest | tail -n 1" $<TARGET_FILE:quarn-dev> ";;"
  bash -c "cd \"$QUARN_DATEN/data\" && find ziffern preis_ziffern -type f | sort | xargs sha1sum | cmp - ../vorlagen.vorher && echo Vorlagen des Nutzers unveraendert")
set_tests_properties(selftest.vorlagen_des_nutzers_bleiben PROPERTIES LABELS "views;selbsttest" TIMEOUT 300
  PASS_REGULAR_EXPRESSION "\nVorlagen des Nutzers unveraendert\n")


# The builds view's self-check under its own display, in a fresh root seeded with
# a small run archive (wins of one group, encounter choices and slot upgrades).
add_test(NAME view_builds.selbstpruefung COMMAND ${QV_MIT_ANZEIGE} 1920x1080
  ${QV_FRISCHE_WURZEL} --vorlage ${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage_builds $<TARGET_FILE:quarn-dev> view_builds)
set_tests_properties(view_builds.selbstpruefung PROPERTIES LABELS "views;selbsttest" TIMEOUT 300)

# A bot day whose towers hold no item shows an empty card: the bot-day verdict fails
# there (it once looked at the locked button alone).
add_test(NAME view_builds.spieltag_ohne_gegenstaende COMMAND ${QV_MIT_ANZEIGE} 1920x1080
  ${QV_FRISCHE_WURZEL} --vorlage ${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage_builds
  bash -c "cp \"$0\" \"$QUARN_DATEN/data/bot_builds.json\"" ${CMAKE_CURRENT_SOURCE_DIR}/views/spieltage/ohne_gegenstaende.json
  ";;" $<TARGET_FILE:quarn-dev> view_builds)
set_tests_properties(view_builds.spieltag_ohne_gegenstaende PROPERTIES LABELS "views;selbsttest" TIMEOUT 300
  PASS_REGULAR_EXPRESSION "FEHL  Spieltag: Titel, Marke GEGNER, Fussnote ohne Siegquote, Kacheln")

# An earlier version, killed, left the user's own builds in its backup: the run takes
# them back once at its start and leaves them byte-equal at its end, the backup gone.
set(abgebrochen ${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage_builds_abgebrochen)
add_test(NAME view_builds.abgebrochen COMMAND ${QV_MIT_ANZEIGE} 1920x1080
  ${QV_FRISCHE_WURZEL} --vorlage ${abgebrochen} $<TARGET_FILE:quarn-dev> view_builds ";;"
  bash -c "cmp \"$QUARN_DATEN/data/eigene_builds.json\" \"$0\" && test ! -e \"$QUARN_DATEN/data/eigene_builds.json.selbstpruefung\""
  ${abgebrochen}/daten/data/eigene_builds.json.selbstpruefung)
set_tests_properties(view_builds.abgebrochen PROPERTIES LABELS "views;selbsttest" TIMEOUT 300)

# Every text of the main window measured against its room: each view, the run detail
# panel and the review card, in both languages at both sizes, on the probe archive
# and on a longer one with long build and item names; its photos stay in the root.
add_test(NAME textpruefung COMMAND ${QV_FRISCHE_WURZEL}
  ${QV_MIT_ANZEIGE} 1920x1080 $<TARGET_FILE:quarn-dev> textpruefung)
set_tests_properties(textpruefung PROPERTIES LABELS "views;selbsttest" TIMEOUT 300
  PASS_REGULAR_EXPRESSION "\n0 Texte passen nicht\n" FAIL_REGULAR_EXPRESSION "Ende mit")
