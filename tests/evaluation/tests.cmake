# The opponent archive's self-check, with an item list that names the towers it hands out.
set(wurzel ${CMAKE_CURRENT_BINARY_DIR}/gegner_archiv-selbsttest)
file(MAKE_DIRECTORY ${wurzel}/daten/data)
file(WRITE ${wurzel}/daten/data/items.json
  "[{\"slug\": \"frozen_orb\", \"sprite\": \"spr_frozenOrb\", \"name\": \"Frozen Orb\"},\n"
  " {\"slug\": \"ice_spear\", \"sprite\": \"spr_iceSpear\", \"name\": \"Ice Spear\"}]\n")
add_test(NAME gegner_archiv.selbsttest COMMAND $<TARGET_FILE:quarn-dev> gegner_archiv)
set_tests_properties(gegner_archiv.selbsttest PROPERTIES LABELS evaluation
  ENVIRONMENT "QUARN_DATEN=${wurzel}/daten;LOCALAPPDATA=${wurzel}/lokal;HOME=${wurzel}/heim;APPDATA=${wurzel}/roaming"
  PASS_REGULAR_EXPRESSION "Ergebnis: [0-9]+ bestanden, 0 fehlgeschlagen")
