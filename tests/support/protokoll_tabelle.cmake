# The module checks of the developer command line held to their console protocols
# (support/protokoll.sh): the form of every verdict line, the closing sentence with
# the counts of those lines and the skipped ones, and the exit code. Each row:
# command ("name:arg" passes one argument), protocol, what its fresh root gets first (- nothing, referenzbild the
# drawn reference pictures, probearchiv the 14-run probe archive, spielstand a save file of a win and a defeat,
# which names the test protokoll.<name>.spielstand), and whether
# every check must pass there (ja) or the root lacks what some checks need, so
# only the protocol's form is judged (form).
set(qv_protokolle
  "pfade pfade - ja"
  "version modul - ja"
  "sprache sprache - ja"
  "run_schema run_schema - ja"
  "ocr_probe glyphen referenzbild ja"
  "shop_preise shop_preise referenzbild ja"
  "shop_gedaechtnis shop_gedaechtnis referenzbild ja"
  "paket_lesen paket_lesen referenzbild ja"
  "bildfakten bildfakten referenzbild ja"
  "seltenheit_lesen seltenheit_lesen referenzbild ja"
  "gegner_lesen modul referenzbild ja"
  "begegnung_lesen modul referenzbild ja"
  "ausfuhr modul probearchiv ja"
  "einsenden modul - ja"
  "update modul - ja"
  "spielversion modul - form"
  "begegnungen modul - form"
  "sprites_aus_spiel:--pruefen modul - form"
  "savefile spielstand - form"
  "savefile spielstand spielstand ja")
set(qv_protokoll bash ${CMAKE_CURRENT_SOURCE_DIR}/support/protokoll.sh)
foreach(zeile ${qv_protokolle})
  separate_arguments(teile UNIX_COMMAND "${zeile}")
  list(GET teile 0 befehl)
  string(REPLACE ":" ";" befehl "${befehl}")
  list(GET befehl 0 modul)
  list(GET teile 1 art)
  list(GET teile 2 vorbereitung)
  list(GET teile 3 bestehen)
  # ";;" separates the commands run in the one root (support/frische_wurzel.sh).
  set(pruefung ${qv_protokoll} ${art} $<TARGET_FILE:quarn-dev> ${befehl})
  set(name protokoll.${modul})
  if(vorbereitung STREQUAL "referenzbild")
    add_test(NAME ${name} COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:quarn-dev> referenzbild ";;" ${pruefung})
  elseif(vorbereitung STREQUAL "probearchiv")
    add_test(NAME ${name}
      COMMAND ${QV_FRISCHE_WURZEL} $<TARGET_FILE:quarn-dev> view_statistik --probearchiv ";;" ${pruefung})
  elseif(vorbereitung STREQUAL "spielstand")
    set(name protokoll.${modul}.spielstand)
    add_test(NAME ${name} COMMAND ${QV_FRISCHE_WURZEL} --vorlage ${CMAKE_CURRENT_SOURCE_DIR}/game/vorlage_spielstand ${pruefung})
  else()
    add_test(NAME ${name} COMMAND ${QV_FRISCHE_WURZEL} ${pruefung})
  endif()
  if(bestehen STREQUAL "ja")
    set_tests_properties(${name} PROPERTIES LABELS "selbsttest;protokoll" FAIL_REGULAR_EXPRESSION "PROTOKOLLFEHLER")
  else()
    set_tests_properties(${name} PROPERTIES LABELS "selbsttest;protokoll"
      PASS_REGULAR_EXPRESSION "Schlusszeile in Form" FAIL_REGULAR_EXPRESSION "PROTOKOLLFEHLER")
  endif()
endforeach()
