# The start view's self-check under its own display, in a fresh root holding a
# synthetic archive of seven runs; its photos stay in the root's shots/app.
# Its console protocol is held to its form (protokoll.sh).
set(protokoll ${CMAKE_CURRENT_SOURCE_DIR}/support/protokoll.sh)
add_test(NAME uebersicht.selbstpruefung COMMAND ${CMAKE_COMMAND}
  -DWURZEL=${CMAKE_CURRENT_BINARY_DIR}/uebersicht-selbstpruefung -DPROGRAMM=bash
  "-DARGUMENTE=${protokoll};uebersicht;$<TARGET_FILE:quarn-dev>;uebersicht" -DVORLAGE=${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage_uebersicht
  -P ${CMAKE_CURRENT_SOURCE_DIR}/support/selbsttest_mit_anzeige.cmake)
set_tests_properties(uebersicht.selbstpruefung PROPERTIES LABELS "views;selbsttest" TIMEOUT 180)
# Without an archive the first read ends in the empty state, which the steps wait for
# (never for a table that cannot come), and the checks that need runs are skipped.
add_test(NAME uebersicht.ohne_archiv COMMAND ${QV_MIT_ANZEIGE} 1920x1080 ${QV_FRISCHE_WURZEL}
  bash -c "bash \"$0\" uebersicht \"$1\" uebersicht > \"$QUARN_DATEN/../aus.txt\"; cat \"$QUARN_DATEN/../aus.txt\"
    for z in 'Vertrauensregel nennt Siege und Durchgaenge -> nur 0 Durchgaenge im Archiv' 'Sprachwechsel: spalte0 -> kein Durchgang im Archiv' 'Klick auf die erste Zeile kommt an -> '
    do grep -qF \"SPRUNG  $z\" \"$QUARN_DATEN/../aus.txt\" || { echo \"fehlt: SPRUNG  $z\"; exit 1; }; done"
  ${protokoll} $<TARGET_FILE:quarn-dev>)
set_tests_properties(uebersicht.ohne_archiv PROPERTIES LABELS "views;selbsttest" TIMEOUT 180
  FAIL_REGULAR_EXPRESSION "s nicht erreicht; nicht gelaufen|PROTOKOLLFEHLER")
# An item list that is there but damaged: the status card names it as damaged with the
# file (in the warning tone), in both languages, and the check looks at that line.
add_test(NAME uebersicht.kaputte_itemliste COMMAND ${QV_MIT_ANZEIGE} 1920x1080 ${QV_FRISCHE_WURZEL}
  $<TARGET_FILE:quarn-dev> view_statistik --probearchiv ";;"
  bash -c "printf '[\\n  {\"slug\": \"eis\"},\\n  {\"slug\": ' > \"$QUARN_DATEN/data/items.json\"" ";;"
  bash -c "bash \"$0\" uebersicht \"$1\" uebersicht > \"$QUARN_DATEN/../aus.txt\"; a=\"$QUARN_DATEN/../aus.txt\"; cat \"$a\"
    for z in \"^ok      Datenpunkt nennt den Stand der Gegenstandsliste \\(de\\) -> Gegenstandsdaten beschädigt: $QUARN_DATEN/data/items.json \\(kein gültiges JSON ab Zeile 3\\)$\" \"^ok      Datenpunkt nennt den Stand der Gegenstandsliste \\(en\\) -> Item data damaged: $QUARN_DATEN/data/items.json \\(no valid JSON from line 3\\)$\" 'Schlusszeile in Form'
    do grep -q -E \"$z\" \"$a\" || { echo \"fehlt: $z\"; exit 1; }; done"
  ${protokoll} $<TARGET_FILE:quarn-dev>)
set_tests_properties(uebersicht.kaputte_itemliste PROPERTIES LABELS "views;selbsttest" TIMEOUT 180
  FAIL_REGULAR_EXPRESSION "s nicht erreicht; nicht gelaufen|PROTOKOLLFEHLER")
# A list without entries is damaged too, never "no item data found".
add_test(NAME uebersicht.leere_itemliste COMMAND ${QV_MIT_ANZEIGE} 1920x1080 ${QV_FRISCHE_WURZEL}
  $<TARGET_FILE:quarn-dev> view_statistik --probearchiv ";;"
  bash -c "printf '[]' > \"$QUARN_DATEN/data/items.json\"" ";;"
  bash -c "bash \"$0\" uebersicht \"$1\" uebersicht > \"$QUARN_DATEN/../aus.txt\"; a=\"$QUARN_DATEN/../aus.txt\"; cat \"$a\"
    for z in \"^ok      Datenpunkt nennt den Stand der Gegenstandsliste \\(de\\) -> Gegenstandsdaten beschädigt: $QUARN_DATEN/data/items.json \\(keine Einträge\\)$\" \"^ok      Datenpunkt nennt den Stand der Gegenstandsliste \\(en\\) -> Item data damaged: $QUARN_DATEN/data/items.json \\(no entries\\)$\" 'Schlusszeile in Form'
    do grep -q -E \"$z\" \"$a\" || { echo \"fehlt: $z\"; exit 1; }; done"
  ${protokoll} $<TARGET_FILE:quarn-dev>)
set_tests_properties(uebersicht.leere_itemliste PROPERTIES LABELS "views;selbsttest" TIMEOUT 180
  FAIL_REGULAR_EXPRESSION "s nicht erreicht; nicht gelaufen|PROTOKOLLFEHLER")

# The overlay view's self-check and the recognition check's diagnosis, each in a
# fresh root under its own X server, while the fake game window shows the
# rendered reference shop (six fields with items).
set(mit_spielfenster ${QV_MIT_ANZEIGE} 3440x2320
  bash ${CMAKE_CURRENT_SOURCE_DIR}/support/mit_spielfenster.sh $<TARGET_FILE:quarn-dev> $<TARGET_FILE:fake_spielfenster>)
add_test(NAME view_videzar.selbsttest COMMAND ${QV_FRISCHE_WURZEL} ${mit_spielfenster} view_videzar)
set_tests_properties(view_videzar.selbsttest PROPERTIES LABELS "views;selbsttest" TIMEOUT 180 ENVIRONMENT QV_PROTOKOLL=videzar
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
  ${QV_MIT_ANZEIGE} 1920x1080 bash ${protokoll} statistik $<TARGET_FILE:quarn-dev> view_statistik)
set_tests_properties(view_statistik.selbsttest PROPERTIES LABELS "views;selbsttest" TIMEOUT 300
  FAIL_REGULAR_EXPRESSION "Ende mit")
# A save file that the lenient Base64 reads but that holds none of a save's sections:
# "save now" tells the user it can't be read (not "no new run"), and the check fails on it.
add_test(NAME view_statistik.unlesbarer_spielstand COMMAND ${QV_FRISCHE_WURZEL}
  $<TARGET_FILE:quarn-dev> view_statistik --probearchiv ";;"
  bash -c "mkdir -p \"$LOCALAPPDATA/ironShelf\" && printf '[save1]\\r\\nstring=\"SGFsbG8sIGtlaW4gU3BpZWxzdGFuZA==\"\\r\\n' > \"$LOCALAPPDATA/ironShelf/zvSave.ini\"" ";;"
  ${QV_MIT_ANZEIGE} 1920x1080 bash -c "bash \"$0\" statistik \"$1\" view_statistik > \"$QUARN_DATEN/../aus.txt\" 2>&1; cat \"$QUARN_DATEN/../aus.txt\"
    for z in '^    melde\\[warn\\] Nichts gesichert: Spielstand nicht lesbar: .*zvSave\\.ini: kein bekannter Abschnitt$' '^  FEHLER  Sichern gemeldet  -> Nichts gesichert: Spielstand nicht lesbar: ' '^1 FEHLER\\.$' 'Schlusszeile in Form'
    do grep -q -E \"$z\" \"$QUARN_DATEN/../aus.txt\" || { echo \"fehlt: $z\"; exit 1; }; done"
  ${protokoll} $<TARGET_FILE:quarn-dev>)
set_tests_properties(view_statistik.unlesbarer_spielstand PROPERTIES LABELS "views;selbsttest" TIMEOUT 300)
# A damaged item list is one failure, named once with the file and its reason; every
# check that needs the list is skipped with that cause, the window steps that need the
# view's data among them, and the checks on the newest run still run on the archive's
# 14 runs instead of finding it empty.
add_test(NAME view_statistik.kaputte_itemliste COMMAND ${QV_FRISCHE_WURZEL}
  $<TARGET_FILE:quarn-dev> view_statistik --probearchiv ";;"
  bash -c "printf '{ \"items\": [' > \"$QUARN_DATEN/data/items.json\"" ";;"
  ${QV_MIT_ANZEIGE} 1920x1080 bash -c "bash \"$0\" statistik \"$1\" view_statistik > \"$QUARN_DATEN/../aus.txt\"; a=\"$QUARN_DATEN/../aus.txt\"; cat \"$a\"
    grep -q -e 'kein Durchgang im Archiv' -e TkFehler \"$a\" && { echo 'Folgefehler oder falscher Grund'; exit 1; }
    [ $(grep -c 'items\\.json' \"$a\") -eq 1 ] || { echo 'items.json nicht genau einmal genannt'; exit 1; }
    for z in '^  FEHLER  Gegenstandsliste lesbar  -> .*items\\.json nicht lesbar: .*/daten/data/items\\.json' '^  (OK      |FEHLER  )Bilder der Begegnungen' '^  (OK      |FEHLER  )Namen wechseln' '^  SPRUNG  leerer Name abgelehnt  -> Gegenstandsliste nicht lesbar$' '^1 FEHLER\\. \\([0-9]+ übersprungen\\)$' 'Schlusszeile in Form'
    do grep -q -E \"$z\" \"$a\" || { echo \"fehlt: $z\"; exit 1; }; done"
  ${protokoll} $<TARGET_FILE:quarn-dev>)
set_tests_properties(view_statistik.kaputte_itemliste PROPERTIES LABELS "views;selbsttest" TIMEOUT 300)
# Runs that are all defeats: no group panel can open, so the checks on what it shows
# are skipped with that reason, never passed on a panel that never came; the steps of
# a win are left out up front, never waited for.
add_test(NAME view_statistik.nur_niederlagen COMMAND ${QV_FRISCHE_WURZEL}
  $<TARGET_FILE:quarn-dev> view_statistik --probearchiv ";;"
  bash -c "sed -i -e 's/\"ergebnis\": \"[a-z]*\"/\"ergebnis\": \"niederlage\"/' \"$QUARN_DATEN/data/verlauf.json\"" ";;"
  ${QV_MIT_ANZEIGE} 1920x1080 bash -c "bash \"$0\" statistik \"$1\" view_statistik > \"$QUARN_DATEN/../aus.txt\"; a=\"$QUARN_DATEN/../aus.txt\"; cat \"$a\"
    grep -q -E -e '^  OK      (genau diese Siege|Gruppenname|Kern und Kür|Sieg: umrandeter Knopf)' -e 's nicht erreicht; nicht gelaufen' \"$a\" && { echo 'bestanden, was nie lief'; exit 1; }
    for z in '^  SPRUNG  genau diese Siege  -> keine Gruppe mit 2 Siegen im Zeitraum$' '^  SPRUNG  Gruppenname  -> keine Gruppe mit 2 Siegen im Zeitraum$' '^  SPRUNG  Sieg: umrandeter Knopf  -> kein Sieg im Zeitraum$' '^  SPRUNG  Foto statistik-build-speichern  -> ' '^  (OK      |FEHLER  )Niederlage: Textknopf' 'Schlusszeile in Form'
    do grep -q -E \"$z\" \"$a\" || { echo \"fehlt: $z\"; exit 1; }; done"
  ${protokoll} $<TARGET_FILE:quarn-dev>)
set_tests_properties(view_statistik.nur_niederlagen PROPERTIES LABELS "views;selbsttest" TIMEOUT 300)
# Judged means seen, in the roots a user has. Without an archive (a new user's) nothing
# fails: the figures of ten runs and the report are skipped with that reason, everything
# over runs too, never passed over nothing, and no step meets a view without runs. Runs
# that are all wins: the one-run panel opens on a win. One run: the card checks run on
# it, only the two that need a second run skip, and so do the figures of ten runs.
add_test(NAME view_statistik.ohne_archiv COMMAND ${QV_FRISCHE_WURZEL}
  ${QV_MIT_ANZEIGE} 1920x1080 bash -c "bash \"$0\" statistik \"$1\" view_statistik > \"$QUARN_DATEN/../aus.txt\"; a=\"$QUARN_DATEN/../aus.txt\"; cat \"$a\"
    grep -E '^  FEHLER  ' \"$a\" && { echo 'FEHLER ohne Archiv'; exit 1; }
    for z in '^  SPRUNG  genug Daten \\(mindestens 10 Durchgänge\\)  -> erst 0 Durchgänge im Archiv$' '^  SPRUNG  Archiv vorhanden  -> kein Archiv: .*/data/verlauf\\.json$' '^  SPRUNG  Bericht geschrieben  -> kein Archiv$' '^Alle Prüfungen bestanden\\. \\([0-9]+ übersprungen\\)$' '^  SPRUNG  Vertrauensregel  -> kein Durchgang im Archiv$' '^  SPRUNG  ganzes Archiv gedeutet  -> kein Durchgang im Archiv$' '^  SPRUNG  englisch, Durchgänge  -> kein Durchgang im Zeitraum$' '^  SPRUNG  kein deutscher Kopf  -> kein Durchgang im Zeitraum$' 'Schlusszeile in Form'
    do grep -q -E \"$z\" \"$a\" || { echo \"fehlt: $z\"; exit 1; }; done"
  ${protokoll} $<TARGET_FILE:quarn-dev>)
add_test(NAME view_statistik.nur_siege COMMAND ${QV_FRISCHE_WURZEL}
  $<TARGET_FILE:quarn-dev> view_statistik --probearchiv ";;"
  bash -c "sed -i -e 's/\"ergebnis\": \"[a-z]*\"/\"ergebnis\": \"sieg\"/' \"$QUARN_DATEN/data/verlauf.json\"" ";;"
  ${QV_MIT_ANZEIGE} 1920x1080 bash -c "bash \"$0\" statistik \"$1\" view_statistik > \"$QUARN_DATEN/../aus.txt\"; a=\"$QUARN_DATEN/../aus.txt\"; cat \"$a\"
    for z in '^  OK      ein Durchgang: Name  -> ' '^  OK      ein Durchgang: kein Kernanspruch$' '^  OK      ein Durchgang: Hinweis$' '^  OK      Abbrechen schreibt nichts$' '^  SPRUNG  Niederlage: Textknopf  -> keine Niederlage im Zeitraum$' '^Alle Prüfungen bestanden\\. \\(2 übersprungen\\)$'
    do grep -q -E \"$z\" \"$a\" || { echo \"fehlt: $z\"; exit 1; }; done"
  ${protokoll} $<TARGET_FILE:quarn-dev>)
add_test(NAME view_statistik.ein_durchgang COMMAND ${QV_FRISCHE_WURZEL} --vorlage ${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage_ein_durchgang
  ${QV_MIT_ANZEIGE} 1920x1080 bash -c "bash \"$0\" statistik \"$1\" view_statistik > \"$QUARN_DATEN/../aus.txt\"; a=\"$QUARN_DATEN/../aus.txt\"; cat \"$a\"
    [ $(sed -n '/^Einzelkarte$/,/^Zeitraum/p' \"$a\" | grep -c -E '^  (OK      |ZEIT    )') -eq 10 ] || { echo 'nicht zehn Kartenpruefungen beurteilt'; exit 1; }
    for z in '^  SPRUNG  Klick wechselt die Karte  -> nur ein Durchgang im Zeitraum$' '^  SPRUNG  zweiter Klick  -> nur ein Durchgang im Zeitraum$' '^  SPRUNG  genug Daten \\(mindestens 10 Durchgänge\\)  -> erst 1 Durchgang im Archiv$' '^Alle Prüfungen bestanden\\. \\([0-9]+ übersprungen\\)$' 'Schlusszeile in Form'
    do grep -q -E \"$z\" \"$a\" || { echo \"fehlt: $z\"; exit 1; }; done"
  ${protokoll} $<TARGET_FILE:quarn-dev>)
set_tests_properties(view_statistik.ohne_archiv view_statistik.nur_siege view_statistik.ein_durchgang PROPERTIES
  LABELS "views;selbsttest" TIMEOUT 300 FAIL_REGULAR_EXPRESSION "s nicht erreicht; nicht gelaufen|PROTOKOLLFEHLER|gescheitert")
# The settings view's self-check: text functions, the data situation and the real
# view in its own window through its steps, with photos in shots/app of a fresh root.
add_test(NAME view_einstellungen.selbstpruefung COMMAND ${CMAKE_COMMAND}
  -DWURZEL=${CMAKE_CURRENT_BINARY_DIR}/view_einstellungen-selbstpruefung -DPROGRAMM=bash
  "-DARGUMENTE=${protokoll};einstellungen;$<TARGET_FILE:quarn-dev>;view_einstellungen" -P ${CMAKE_CURRENT_SOURCE_DIR}/support/selbsttest_mit_anzeige.cmake)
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
  ${QV_FRISCHE_WURZEL} --vorlage ${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage_builds
  bash ${protokoll} builds $<TARGET_FILE:quarn-dev> view_builds)
set_tests_properties(view_builds.selbstpruefung PROPERTIES LABELS "views;selbsttest" TIMEOUT 300)

# A damaged or empty item list is one failure, named once with the file and its reason:
# every check that needs the list is skipped with that cause, the window's scenes that
# look at items among them, and no step waits for a screen that cannot come.
set(itemliste_abgeschnitten "printf '[\\n  {\"slug\": \"eis\"},\\n  {\"slug\": ' > \"$QUARN_DATEN/data/items.json\"")
set(itemliste_leer "printf '[]' > \"$QUARN_DATEN/data/items.json\"")
foreach(fall abgeschnitten leer)
  add_test(NAME view_builds.itemliste_${fall} COMMAND ${QV_MIT_ANZEIGE} 1920x1080
    ${QV_FRISCHE_WURZEL} --vorlage ${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage_builds
    bash -c "${itemliste_${fall}}" ";;"
    bash -c "bash \"$0\" builds \"$1\" view_builds > \"$QUARN_DATEN/../aus.txt\"; a=\"$QUARN_DATEN/../aus.txt\"; cat \"$a\"
      [ $(grep -c '^  FEHLER  ' \"$a\") -eq 1 ] || { echo 'nicht genau ein FEHLER'; exit 1; }
      for z in '^  FEHLER  Gegenstandsliste lesbar   -> items\\.json (nicht lesbar|enthaelt keine Eintraege): .*/daten/data/items\\.json' '^  SPRUNG  Namen auf den Kacheln   -> Gegenstandsliste ' '^1 FEHLER: Gegenstandsliste lesbar \\([0-9]+ uebersprungen\\)$' 'Schlusszeile in Form'
      do grep -q -E \"$z\" \"$a\" || { echo \"fehlt: $z\"; exit 1; }; done"
    ${protokoll} $<TARGET_FILE:quarn-dev>)
  set_tests_properties(view_builds.itemliste_${fall} PROPERTIES LABELS "views;selbsttest" TIMEOUT 300
    FAIL_REGULAR_EXPRESSION "s nicht erreicht; nicht gelaufen|PROTOKOLLFEHLER")
endforeach()

# The bot-day verdicts, exactly: a bot day whose towers hold items shows the GEGNER
# card with its tiles (both pass), also when no item stands in two towers and every
# tile is one seen once; one whose towers hold none shows an empty card (the card's
# verdict fails on its tiles alone, the mark still read as GEGNER).
foreach(fall mit_gegenstaenden getrennte_tuerme ohne_gegenstaende)
  add_test(NAME view_builds.spieltag_${fall} COMMAND ${QV_MIT_ANZEIGE} 1920x1080
    ${QV_FRISCHE_WURZEL} --vorlage ${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage_builds
    bash -c "cp \"$0\" \"$QUARN_DATEN/data/bot_builds.json\"" ${CMAKE_CURRENT_SOURCE_DIR}/views/spieltage/${fall}.json
    ";;" $<TARGET_FILE:quarn-dev> view_builds)
endforeach()
set(spieltag_gegner "\n  OK      Spieltag: GEGNER-Karte ohne Siegquote, Knopf gesperrt, Einstellungen unberuehrt\n")
set(spieltag_karte "  Spieltag: Titel, Marke GEGNER, Fussnote ohne Siegquote, Kacheln   -> Titel '[^'\n]+', Marke 'GEGNER', ")
set_tests_properties(view_builds.spieltag_mit_gegenstaenden PROPERTIES LABELS "views;selbsttest" TIMEOUT 300
  PASS_REGULAR_EXPRESSION "${spieltag_gegner}  OK    ${spieltag_karte}4 Kacheln")
set_tests_properties(view_builds.spieltag_getrennte_tuerme PROPERTIES LABELS "views;selbsttest" TIMEOUT 300
  PASS_REGULAR_EXPRESSION "${spieltag_gegner}  OK    ${spieltag_karte}5 Kacheln")
set_tests_properties(view_builds.spieltag_ohne_gegenstaende PROPERTIES LABELS "views;selbsttest" TIMEOUT 300
  PASS_REGULAR_EXPRESSION "${spieltag_gegner}  FEHLER${spieltag_karte}0 Kacheln")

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
  ${QV_MIT_ANZEIGE} 1920x1080 bash ${protokoll} modul $<TARGET_FILE:quarn-dev> textpruefung)
set_tests_properties(textpruefung PROPERTIES LABELS "views;selbsttest" TIMEOUT 300
  PASS_REGULAR_EXPRESSION "\nErgebnis: [0-9]+ bestanden, 0 fehlgeschlagen\n" FAIL_REGULAR_EXPRESSION "Ende mit|PROTOKOLLFEHLER")
# A damaged item list: the pass with long names cannot be set up, and says so, with
# the file and its reason, as a skipped check; it is no text that does not fit. The
# pages the views cannot offer without it (a run's tiles, an own build's card) are
# skipped with why, in each language and size; the log names the cause once.
add_test(NAME textpruefung.kaputte_itemliste COMMAND ${QV_FRISCHE_WURZEL}
  $<TARGET_FILE:quarn-dev> view_statistik --probearchiv ";;"
  bash -c "printf '{ \"items\": [' > \"$QUARN_DATEN/data/items.json\"" ";;"
  ${QV_MIT_ANZEIGE} 1920x1080 bash -c "bash \"$0\" modul \"$1\" textpruefung > \"$QUARN_DATEN/../aus.txt\" 2>&1; a=\"$QUARN_DATEN/../aus.txt\"; cat \"$a\"
    for z in '^  SPRUNG  Durchgang mit langen Namen: items\\.json nicht lesbar: .*/daten/data/items\\.json bricht nach [0-9]+ Bytes ab$' '^Ergebnis: [0-9]+ bestanden, 0 fehlgeschlagen \\([0-9]+ übersprungen\\)$' 'Schlusszeile in Form'
    do grep -q -E \"$z\" \"$a\" || { echo \"fehlt: $z\"; exit 1; }; done
    for z in 'statistik/kacheln\\] Seite nicht zu erreichen: ' 'builds/eigen\\] Seite nicht zu erreichen: '
    do [ $(grep -c -E \"^  SPRUNG  \\[probe_(de|en)_[0-9x]+ $z\" \"$a\") -eq 4 ] || { echo \"nicht in jeder Sprache und Groesse: $z\"; exit 1; }; done
    [ $(grep -c 'Build-Erkennung nicht verfügbar' \"$a\") -eq 1 ] || { echo 'Ursache nicht genau einmal genannt'; exit 1; }"
  ${protokoll} $<TARGET_FILE:quarn-dev>)
set_tests_properties(textpruefung.kaputte_itemliste PROPERTIES LABELS "views;selbsttest" TIMEOUT 300)

# The view checks over generated run archives (test_archivformen.cpp) write them with the helper.
add_dependencies(test_views archiv_erzeugen)
