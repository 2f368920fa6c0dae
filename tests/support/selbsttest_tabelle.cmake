# Every self-check in five kinds of root (no archive, only defeats, the 14-run probe
# archive, that root with damaged codex.json and items.json, and that root run from an
# installed copy with no source or build tree reachable): never a signal, the console
# protocol in form, the own builds and settings byte for byte as before, no backup left,
# no write reported that did not happen, no picture named that is gone; on the probe
# archive all pass, in the installed copy too but the catalog check's one check of every
# key's use, which needs the sources, and the self-test of every module with it. Each root's commands are split
# into three tests that run side by side, each under an X server of its own. Two more
# kinds, the probe root without reference pictures and with each of them cut in half,
# run the console part (no window check reads them): all pass there as well, but the
# checks whose own line ends them for a picture they cannot read, which print that.
set(qv_tabelle_konsole app_config ausfuhr autolog begegnung_lesen begegnungen bericht bildfakten
  build_identity capture eigene_builds einsenden game_control game_texts gegner_archiv
  gegner_lesen matcher ocr_probe paket_lesen pfade rovaz run_schema savefile scoring seltenheit_lesen
  shop_gedaechtnis shop_preise spielversion sprache sprache:--pruefen sprites_aus_spiel:--pruefen
  update zwischenbilder)
set(qv_tabelle_fenster anwendung app_theme videzar_fenster uebersicht view_einstellungen)
set(qv_tabelle_ansichten view_videzar view_builds view_statistik QuarnVidezar)
# The installed copy: `cmake --install` into a prefix of its own, and quarn-dev, which
# the installed program does not ship, in its bin folder beside the installed command,
# as a developer puts it there. Its checks run with neither the source nor the build
# tree reachable (ohne_quellbaum.sh): what they read comes from the installation.
set(qv_installiert ${CMAKE_CURRENT_BINARY_DIR}/tabelle-installiert)
set(qv_verstecken "QV_VERSTECKEN=${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}")
add_test(NAME selbsttest_tabelle.installieren COMMAND bash -c
  "rm -rf \"$1\" && \"$0\" --install \"$2\" --prefix \"$1\" > /dev/null && cp \"$3\" \"$1/bin/\""
  ${CMAKE_COMMAND} ${qv_installiert} ${PROJECT_BINARY_DIR} $<TARGET_FILE:quarn-dev>)
set_tests_properties(selbsttest_tabelle.installieren PROPERTIES LABELS "selbsttest;tabelle" TIMEOUT 300
  FIXTURES_SETUP tabelle_installiert)
foreach(art leer niederlagen probe kaputt installiert ohne_bilder bilder_kaputt)
  foreach(teil konsole fenster ansichten)
    if(art MATCHES "bilder" AND NOT teil STREQUAL "konsole")
      continue()
    endif()
    set(befehle ${qv_tabelle_${teil}})
    # The self-test of every module without a window repeats the console part: once is
    # enough, and once more where the installed copy must bring its own data.
    if(art MATCHES "^(probe|installiert)$" AND teil STREQUAL "konsole")
      list(APPEND befehle selftest)
    endif()
    if(art STREQUAL "installiert")
      set(programme ${qv_installiert}/bin/quarn-dev ${qv_installiert}/bin/QuarnVidezar)
    else()
      set(programme $<TARGET_FILE:quarn-dev> $<TARGET_FILE:QuarnVidezar>)
    endif()
    add_test(NAME selbsttest_tabelle.${art}.${teil}
      COMMAND ${QV_MIT_ANZEIGE} 1920x1080 bash ${CMAKE_CURRENT_SOURCE_DIR}/support/selbsttest_tabelle.sh
      ${art} ${programme} ${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage_uebersicht ${befehle})
    # COST: a fresh tree has no run times yet; the long checks start first, so that
    # they do not run alone at the end of a run on few cores.
    set_tests_properties(selbsttest_tabelle.${art}.${teil} PROPERTIES LABELS "selbsttest;tabelle" TIMEOUT 900 COST 60)
    if(art STREQUAL "installiert")
      set_tests_properties(selbsttest_tabelle.${art}.${teil} PROPERTIES FIXTURES_REQUIRED tabelle_installiert
        ENVIRONMENT "${qv_verstecken}" SKIP_RETURN_CODE 77)
    endif()
    # On the probe archive the main window's check must pass, which needs a running
    # game: the fake game window under the game's name, alone, since no other test
    # may meet a game process.
    if(art STREQUAL "probe" AND teil STREQUAL "ansichten")
      set_tests_properties(selbsttest_tabelle.${art}.${teil} PROPERTIES RUN_SERIAL TRUE ENVIRONMENT
        "QV_SPIELFENSTER=$<TARGET_FILE:fake_spielfenster>;QV_SPIELBILD=${PROJECT_SOURCE_DIR}/data/paket_vorlagen/de/Witch.png")
    endif()
  endforeach()
endforeach()
# The statistics check in the installed program has no sources to hold the catalog
# against: its two catalog checks are skipped and counted, never passed untried.
set(qv_ohne_quellbaum bash ${CMAKE_CURRENT_SOURCE_DIR}/support/ohne_quellbaum.sh ${qv_installiert})
add_test(NAME view_statistik.installiert COMMAND ${QV_FRISCHE_WURZEL}
  ${qv_ohne_quellbaum} ${qv_installiert}/bin/quarn-dev view_statistik --probearchiv ";;"
  ${QV_MIT_ANZEIGE} 1920x1080 ${qv_ohne_quellbaum} bash -c "\"$0\" view_statistik > \"$QUARN_DATEN/../aus.txt\"; cat \"$QUARN_DATEN/../aus.txt\"
    for z in '^  SPRUNG  jeder statistik-Schlüssel wird benutzt  -> keine Quelltexte neben dem Programm$' '^  SPRUNG  kein benutzter Schlüssel fehlt  -> keine Quelltexte neben dem Programm$' '^Alle Prüfungen bestanden\\. \\(2 übersprungen\\)$'
    do grep -q -E \"$z\" \"$QUARN_DATEN/../aus.txt\" || { echo \"fehlt: $z\"; exit 1; }; done"
  ${qv_installiert}/bin/quarn-dev)
set_tests_properties(view_statistik.installiert PROPERTIES LABELS "views;selbsttest" TIMEOUT 300
  FIXTURES_REQUIRED tabelle_installiert ENVIRONMENT "${qv_verstecken}" SKIP_RETURN_CODE 77)

# The user's own files as a user has them: a damaged archive and own builds store with
# a settings file of a few keys, and no settings file at all. Every check leaves them
# byte for byte as they were (or absent) and the data folder as it was (nothing set
# aside or left behind), names the archive unreadable where it skips for it, never as
# empty, and names no file that only its copy had. The self-test of every module fails
# on the unreadable archive, in one line naming the user's file. The rating check reads
# the own builds, the submission's and the update's checks the settings.
foreach(art_befehle
    "nutzerdateien_kaputt;ausfuhr;build_identity;eigene_builds;einsenden;gegner_archiv;scoring;update;selftest;QuarnVidezar"
    "ohne_konfig;app_config;einsenden;update;selftest;view_statistik;QuarnVidezar")
  list(POP_FRONT art_befehle art)
  add_test(NAME selbsttest_tabelle.${art}
    COMMAND ${QV_MIT_ANZEIGE} 1920x1080 bash ${CMAKE_CURRENT_SOURCE_DIR}/support/selbsttest_tabelle.sh
    ${art} $<TARGET_FILE:quarn-dev> $<TARGET_FILE:QuarnVidezar> ${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage_uebersicht
    ${art_befehle})
  set_tests_properties(selbsttest_tabelle.${art} PROPERTIES LABELS "selbsttest;tabelle" TIMEOUT 900 COST 60)
endforeach()

# Archives a user has after weeks and years: 100, 2,000 and 10,000 runs with groups
# named after meta builds (whose own builds are numbered "(2)") and a group past 20
# decided runs. The self-test of every module and every view's check pass on each, in
# a root of their own; the largest costs minutes and runs once here.
foreach(laeufe 100 2000 10000)
  add_test(NAME selbsttest_tabelle.form_${laeufe}
    COMMAND ${QV_MIT_ANZEIGE} 1920x1080 bash ${CMAKE_CURRENT_SOURCE_DIR}/support/selbsttest_tabelle.sh
    form-${laeufe} $<TARGET_FILE:quarn-dev> $<TARGET_FILE:QuarnVidezar> ${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage_uebersicht
    selftest uebersicht view_builds view_statistik view_videzar)
  set_tests_properties(selbsttest_tabelle.form_${laeufe} PROPERTIES LABELS "selbsttest;tabelle" TIMEOUT 900 COST 80
    ENVIRONMENT "QV_ARCHIV_ERZEUGEN=$<TARGET_FILE:archiv_erzeugen>")
endforeach()
# Long item and build names: the checks judge items by what they are, never by the
# names of the shipped list.
add_test(NAME selbsttest_tabelle.lange_namen
  COMMAND ${QV_MIT_ANZEIGE} 1920x1080 bash ${CMAKE_CURRENT_SOURCE_DIR}/support/selbsttest_tabelle.sh
  lang-100 $<TARGET_FILE:quarn-dev> $<TARGET_FILE:QuarnVidezar> ${CMAKE_CURRENT_SOURCE_DIR}/views/vorlage_uebersicht
  selftest)
set_tests_properties(selbsttest_tabelle.lange_namen PROPERTIES LABELS "selbsttest;tabelle" TIMEOUT 900 COST 80
  ENVIRONMENT "QV_ARCHIV_ERZEUGEN=$<TARGET_FILE:archiv_erzeugen>")
