# The builds view's self-check under its own display, in a fresh root seeded with
# a small run archive (wins of one group, encounter choices and slot upgrades).
add_test(NAME view_builds.selbstpruefung COMMAND xvfb-run -a -s "-screen 0 1920x1080x24"
  ${QV_FRISCHE_WURZEL} --vorlage ${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage_builds $<TARGET_FILE:quarn-dev> view_builds)
set_tests_properties(view_builds.selbstpruefung PROPERTIES LABELS "views;selbsttest" TIMEOUT 300)

# A run that was killed left the user's own builds in their backup: the next run
# puts them back first and leaves them byte-equal at its end, the backup gone.
set(abgebrochen ${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage_builds_abgebrochen)
add_test(NAME view_builds.abgebrochen COMMAND xvfb-run -a -s "-screen 0 1920x1080x24"
  ${QV_FRISCHE_WURZEL} --vorlage ${abgebrochen} $<TARGET_FILE:quarn-dev> view_builds ";;"
  bash -c "cmp \"$QUARN_DATEN/data/eigene_builds.json\" \"$0\" && test ! -e \"$QUARN_DATEN/data/eigene_builds.json.selbstpruefung\""
  ${abgebrochen}/daten/data/eigene_builds.json.selbstpruefung)
set_tests_properties(view_builds.abgebrochen PROPERTIES LABELS "views;selbsttest" TIMEOUT 300)
