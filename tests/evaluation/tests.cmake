# The opponent archive's self-check, with an item list that names the towers it hands out.
set(vorlage ${CMAKE_CURRENT_BINARY_DIR}/gegner_archiv-vorlage)
file(WRITE ${vorlage}/daten/data/items.json
  "[{\"slug\": \"frozen_orb\", \"sprite\": \"spr_frozenOrb\", \"name\": \"Frozen Orb\"},\n"
  " {\"slug\": \"ice_spear\", \"sprite\": \"spr_iceSpear\", \"name\": \"Ice Spear\"}]\n")
add_test(NAME gegner_archiv.selbsttest
  COMMAND ${QV_FRISCHE_WURZEL} --vorlage ${vorlage} $<TARGET_FILE:quarn-dev> gegner_archiv)
set_tests_properties(gegner_archiv.selbsttest PROPERTIES LABELS evaluation
  PASS_REGULAR_EXPRESSION "Ergebnis: [0-9]+ bestanden, 0 fehlgeschlagen")
