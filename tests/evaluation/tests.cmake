# The opponent archive's self-check, with an item list that names the towers it hands out.
set(vorlage ${CMAKE_CURRENT_BINARY_DIR}/gegner_archiv-vorlage)
file(WRITE ${vorlage}/daten/data/items.json
  "[{\"slug\": \"frozen_orb\", \"sprite\": \"spr_frozenOrb\", \"name\": \"Frozen Orb\"},\n"
  " {\"slug\": \"ice_spear\", \"sprite\": \"spr_iceSpear\", \"name\": \"Ice Spear\"}]\n")
add_test(NAME gegner_archiv.selbsttest
  COMMAND ${QV_FRISCHE_WURZEL} --vorlage ${vorlage}
  bash ${CMAKE_CURRENT_SOURCE_DIR}/support/protokoll.sh modul $<TARGET_FILE:quarn-dev> gegner_archiv)
# Without the reference battle picture the picture part could not run: counted as skipped.
set_tests_properties(gegner_archiv.selbsttest PROPERTIES LABELS evaluation
  PASS_REGULAR_EXPRESSION "\nErgebnis: 7 bestanden, 0 fehlgeschlagen \\(1 übersprungen\\)\n"
  FAIL_REGULAR_EXPRESSION "FEHL|PROTOKOLLFEHLER")
# A damaged items.json: named once with the file and the reason, the checks that need it skip.
set(kaputt ${CMAKE_CURRENT_BINARY_DIR}/kaputte-itemliste)
file(WRITE ${kaputt}/daten/data/items.json "{ \"items\": [ {\"slug\": \"eis\", \"name\": ")
add_test(NAME ausfuhr.kaputte_itemliste
  COMMAND ${QV_FRISCHE_WURZEL} --vorlage ${kaputt} $<TARGET_FILE:quarn-dev> ausfuhr)
set_tests_properties(ausfuhr.kaputte_itemliste PROPERTIES LABELS "exchange;selbsttest"
  PASS_REGULAR_EXPRESSION "(^|\n)  FEHL  Gegenstandsliste lesbar: items\\.json nicht lesbar: [^\n]*/daten/data/items\\.json bricht nach [0-9]+ Bytes ab\n(.|\n)*  SPRUNG  gruppe = Archetyp der Build-Erkennung: Gegenstandsliste nicht lesbar\n")
add_test(NAME gegner_archiv.kaputte_itemliste
  COMMAND ${QV_FRISCHE_WURZEL} --vorlage ${kaputt} $<TARGET_FILE:quarn-dev> gegner_archiv)
set_tests_properties(gegner_archiv.kaputte_itemliste PROPERTIES LABELS "evaluation;selbsttest"
  PASS_REGULAR_EXPRESSION "(^|\n)  FEHL  Gegenstandsliste lesbar: items\\.json nicht lesbar: [^\n]*/daten/data/items\\.json bricht nach [0-9]+ Bytes ab\n(.|\n)*  SPRUNG  ab Tag 10 nur der Sieg von Tag 14: Gegenstandsliste nicht lesbar\n")
# The build identity's check names it too: what needs the list is skipped, the tower
# slugs still run, and the closing line counts both.
add_test(NAME build_identity.kaputte_itemliste COMMAND ${QV_FRISCHE_WURZEL} --vorlage ${kaputt}
  bash ${CMAKE_CURRENT_SOURCE_DIR}/support/protokoll.sh build_identity $<TARGET_FILE:quarn-dev> build_identity)
set_tests_properties(build_identity.kaputte_itemliste PROPERTIES LABELS "evaluation;selbsttest"
  PASS_REGULAR_EXPRESSION "^  FEHLER Item-Liste der Build-Erkennung lesbar  -> items\\.json nicht lesbar: [^\n]*/daten/data/items\\.json [^\n]*\n(.|\n)*\n  OK    nur brauchbare Eintraege\n(.|\n)*\n1 FEHLER: Item-Liste der Build-Erkennung lesbar \\(3 uebersprungen\\)\nProtokoll \\(build_identity\\): 5 bestanden, 1 fehlgeschlagen, 3 uebersprungen"
  FAIL_REGULAR_EXPRESSION "PROTOKOLLFEHLER")

# The rating engine's demonstration and self-check on the shipped data, each run
# in a fresh root; with empty build templates it skips instead of failing. The fresh
# root holds no file of the user's: a warning could only be about the check's own.
add_test(NAME scoring.selbsttest COMMAND ${QV_FRISCHE_WURZEL}
  bash ${CMAKE_CURRENT_SOURCE_DIR}/support/protokoll.sh scoring $<TARGET_FILE:quarn-dev> scoring)
set_tests_properties(scoring.selbsttest PROPERTIES LABELS "evaluation;selbsttest"
  PASS_REGULAR_EXPRESSION "Insgesamt +: [0-9]+ von [0-9]+ bestanden"
  FAIL_REGULAR_EXPRESSION "\\[FEHL\\]|Ende mit|PROTOKOLLFEHLER|WARNUNG")
set(vorlage ${CMAKE_CURRENT_BINARY_DIR}/scoring-ohne-builds-vorlage)
file(WRITE ${vorlage}/daten/data/builds.json "[]\n")
add_test(NAME scoring.ohne_builds COMMAND ${QV_FRISCHE_WURZEL} --vorlage ${vorlage} $<TARGET_FILE:quarn-dev> scoring)
set_tests_properties(scoring.ohne_builds PROPERTIES LABELS evaluation
  PASS_REGULAR_EXPRESSION "=== Einzelbewertung gegen 'soulspiker' UEBERSPRUNGEN ===" FAIL_REGULAR_EXPRESSION "Ende mit")
# A reference build that no longer matches the expectations: the failed checks
# are listed and the run ends with 1.
set(vorlage ${CMAKE_CURRENT_BINARY_DIR}/scoring-fremde-vorlage-vorlage)
file(WRITE ${vorlage}/daten/data/builds.json
  "[{\"slug\": \"soulspiker\", \"name\": \"SoulSpiker\", \"items\": [\"chopper\"], \"core\": [\"chopper\"], \"flex\": []}]\n")
add_test(NAME scoring.fehler_gemeldet COMMAND ${QV_FRISCHE_WURZEL} --vorlage ${vorlage}
  bash ${CMAKE_CURRENT_SOURCE_DIR}/support/protokoll.sh scoring $<TARGET_FILE:quarn-dev> scoring)
set_tests_properties(scoring.fehler_gemeldet PROPERTIES LABELS evaluation
  PASS_REGULAR_EXPRESSION "FEHLGESCHLAGEN: Urteile des Referenz-Shops(.|\n)*Ende mit 1"
  FAIL_REGULAR_EXPRESSION "PROTOKOLLFEHLER")

# Build identity and own builds on the 14-run probe archive (wins of several groups),
# each in a fresh root; nothing may be skipped there. Their console protocol is
# held to its form (protokoll.sh).
foreach(modul build_identity eigene_builds)
  add_test(NAME ${modul}.selbsttest COMMAND ${QV_FRISCHE_WURZEL}
    $<TARGET_FILE:quarn-dev> view_statistik --probearchiv ";;"
    bash ${CMAKE_CURRENT_SOURCE_DIR}/support/protokoll.sh ${modul} $<TARGET_FILE:quarn-dev> ${modul})
  set_tests_properties(${modul}.selbsttest PROPERTIES LABELS "evaluation;selbsttest"
    PASS_REGULAR_EXPRESSION "(Alle|alle) Pruefungen bestanden\\." FAIL_REGULAR_EXPRESSION "FEHLER|SPRUNG|Ende mit")
endforeach()
# Without an archive the checks that would hold on no run at all are skipped, and the
# closing line counts them instead of claiming that all passed.
add_test(NAME build_identity.ohne_archiv COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:quarn-dev> build_identity)
set_tests_properties(build_identity.ohne_archiv PROPERTIES LABELS "evaluation;selbsttest"
  PASS_REGULAR_EXPRESSION "\n  SPRUNG jede Siegquote zwischen 0 und 1  -> Archiv leer\nAlle Pruefungen bestanden\\. \\(2 uebersprungen\\)\n"
  FAIL_REGULAR_EXPRESSION "FEHLER|Ende mit")
# One run: its items are judged, not skipped as if the archive had none; only what
# needs a second run is skipped.
add_test(NAME build_identity.ein_lauf COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:archiv_erzeugen> --laeufe 1 ";;"
  $<TARGET_FILE:quarn-dev> build_identity)
set_tests_properties(build_identity.ein_lauf PROPERTIES LABELS "evaluation;selbsttest"
  PASS_REGULAR_EXPRESSION "\n  SPRUNG weniger Gruppen als Laeufe  -> nur 1 Lauf im Archiv\n(.|\n)*\n  OK    jede Siegquote zwischen 0 und 1\nAlle Pruefungen bestanden\\. \\(1 uebersprungen\\)\n"
  FAIL_REGULAR_EXPRESSION "FEHLER|Ende mit")
# Without a won run the own builds' check skips what derives from a win and still
# runs the text helpers, the damaged file and the look beside the module; the
# closing line counts the skipped sections instead of claiming that all passed.
add_test(NAME eigene_builds.ohne_siege COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:quarn-dev> eigene_builds)
set_tests_properties(eigene_builds.ohne_siege PROPERTIES LABELS "evaluation;selbsttest"
  PASS_REGULAR_EXPRESSION "\neigene_builds: alle Pruefungen bestanden\\. \\(4 uebersprungen\\)\n"
  FAIL_REGULAR_EXPRESSION "FEHLER|Ende mit")
# A builds.json that names no build leaves the numbering of a meta name untried: the
# check says so and the closing line counts it as skipped.
add_test(NAME eigene_builds.ohne_meta_builds COMMAND ${QV_FRISCHE_WURZEL}
  $<TARGET_FILE:quarn-dev> view_statistik --probearchiv ";;"
  bash -c "printf '[]\\n' > \"$QUARN_DATEN/data/builds.json\"" ";;"
  $<TARGET_FILE:quarn-dev> eigene_builds)
set_tests_properties(eigene_builds.ohne_meta_builds PROPERTIES LABELS "evaluation;selbsttest"
  PASS_REGULAR_EXPRESSION "\neigene_builds: alle Pruefungen bestanden\\. \\(1 uebersprungen\\)\n"
  FAIL_REGULAR_EXPRESSION "FEHLER|Ende mit")
