# The builds view's self-check under its own display, in a fresh root seeded with
# a small run archive (wins of one group, encounter choices and slot upgrades).
add_test(NAME view_builds.selbstpruefung COMMAND xvfb-run -a -s "-screen 0 1920x1080x24"
  ${QV_FRISCHE_WURZEL} --vorlage ${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage_builds $<TARGET_FILE:quarn-dev> view_builds)
set_tests_properties(view_builds.selbstpruefung PROPERTIES LABELS "views;selbsttest" TIMEOUT 300)
