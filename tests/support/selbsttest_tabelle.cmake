# Every self-check in four kinds of root (no archive, only defeats, the 14-run probe
# archive, damaged codex.json and items.json): never a signal, the own builds and
# settings byte for byte as before, no backup left; on the probe archive all pass.
# Each root's commands are split into three tests that run side by side, each under
# an X server of its own.
set(qv_tabelle_konsole app_config ausfuhr autolog begegnung_lesen begegnungen bericht bildfakten
  build_identity capture eigene_builds einsenden game_control game_texts gegner_archiv
  gegner_lesen matcher ocr_probe paket_lesen pfade rovaz run_schema savefile scoring seltenheit_lesen
  shop_gedaechtnis shop_preise spielversion sprache sprache:--pruefen sprites_aus_spiel:--pruefen
  update zwischenbilder)
set(qv_tabelle_fenster anwendung app_theme videzar_fenster uebersicht view_einstellungen)
set(qv_tabelle_ansichten view_videzar view_builds view_statistik QuarnVidezar)
foreach(art leer niederlagen probe kaputt)
  foreach(teil konsole fenster ansichten)
    set(befehle ${qv_tabelle_${teil}})
    # The self-test of every module without a window repeats the console part: once is enough.
    if(art STREQUAL "probe" AND teil STREQUAL "konsole")
      list(APPEND befehle selftest)
    endif()
    add_test(NAME selbsttest_tabelle.${art}.${teil}
      COMMAND ${QV_MIT_ANZEIGE} 1920x1080 bash ${CMAKE_CURRENT_SOURCE_DIR}/support/selbsttest_tabelle.sh
      ${art} $<TARGET_FILE:quarn-dev> $<TARGET_FILE:QuarnVidezar> ${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage_uebersicht
      ${befehle})
    # COST: a fresh tree has no run times yet; the long checks start first, so that
    # they do not run alone at the end of a run on few cores.
    set_tests_properties(selbsttest_tabelle.${art}.${teil} PROPERTIES LABELS "selbsttest;tabelle" TIMEOUT 900 COST 60)
    # On the probe archive the main window's check must pass, which needs a running
    # game: the fake game window under the game's name, alone, since no other test
    # may meet a game process.
    if(art STREQUAL "probe" AND teil STREQUAL "ansichten")
      set_tests_properties(selbsttest_tabelle.${art}.${teil} PROPERTIES RUN_SERIAL TRUE ENVIRONMENT
        "QV_SPIELFENSTER=$<TARGET_FILE:fake_spielfenster>;QV_SPIELBILD=${PROJECT_SOURCE_DIR}/data/paket_vorlagen/de/Witch.png")
    endif()
  endforeach()
endforeach()
