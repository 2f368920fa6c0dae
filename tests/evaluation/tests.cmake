# The opponent archive's self-check, with an item list that names the towers it hands out.
set(vorlage ${CMAKE_CURRENT_BINARY_DIR}/gegner_archiv-vorlage)
file(WRITE ${vorlage}/daten/data/items.json
  "[{\"slug\": \"frozen_orb\", \"sprite\": \"spr_frozenOrb\", \"name\": \"Frozen Orb\"},\n"
  " {\"slug\": \"ice_spear\", \"sprite\": \"spr_iceSpear\", \"name\": \"Ice Spear\"}]\n")
add_test(NAME gegner_archiv.selbsttest
  COMMAND ${QV_FRISCHE_WURZEL} --vorlage ${vorlage} $<TARGET_FILE:quarn-dev> gegner_archiv)
set_tests_properties(gegner_archiv.selbsttest PROPERTIES LABELS evaluation
  PASS_REGULAR_EXPRESSION "Ergebnis: [0-9]+ bestanden, 0 fehlgeschlagen")

# The rating engine's demonstration and self-check on the shipped data, each run
# in a fresh root; with empty build templates it skips instead of failing.
add_test(NAME scoring.selbsttest COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:quarn-dev> scoring)
set_tests_properties(scoring.selbsttest PROPERTIES LABELS "evaluation;selbsttest"
  PASS_REGULAR_EXPRESSION "Insgesamt +: [0-9]+ von [0-9]+ bestanden" FAIL_REGULAR_EXPRESSION "\\[FEHL\\]|Ende mit")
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
add_test(NAME scoring.fehler_gemeldet COMMAND ${QV_FRISCHE_WURZEL} --vorlage ${vorlage} $<TARGET_FILE:quarn-dev> scoring)
set_tests_properties(scoring.fehler_gemeldet PROPERTIES LABELS evaluation
  PASS_REGULAR_EXPRESSION "FEHLGESCHLAGEN: Urteile des Referenz-Shops(.|\n)*Ende mit 1")
