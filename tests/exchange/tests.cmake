# The HTML report from the 14-run probe archive in a fresh root: written, all runs
# counted, the derived mirror renewed. (The update module's self-check runs against
# a stand-in website in the test Update.EntwicklerbefehlUndSelbstpruefung.)
add_test(NAME bericht.selbsttest COMMAND ${QV_FRISCHE_WURZEL}
  $<TARGET_FILE:quarn-dev> view_statistik --probearchiv ";;" $<TARGET_FILE:quarn-dev> bericht ";;"
  bash -c "test -s \"$QUARN_DATEN/reports/index.html\"")
set_tests_properties(bericht.selbsttest PROPERTIES LABELS "exchange;selbsttest"
  PASS_REGULAR_EXPRESSION "Bericht geschrieben: [^\n]*/reports/index\\.html\n[^\n]*\n  Durchgaenge: 14\n(.|\n)*Spiegel erneuert"
  FAIL_REGULAR_EXPRESSION "Ende mit")
