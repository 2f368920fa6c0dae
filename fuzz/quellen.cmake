# The files of src/ that the fuzz targets link. The fuzz tree compiles only these:
# the rest of the subsystems (recognition's matchers, the scoring, the views) would
# cost the test command's clang build three times what the targets need.
# A target that fails to link with an undefined reference needs one more file here;
# a file that no longer exists stops the configuration.
set(QV_FUZZ_QUELLEN
  platform/bildcodec.cpp platform/bildschirm.cpp platform/dateisperre.cpp platform/fenster.cpp platform/kindprozess.cpp
  platform/laufwerke.cpp platform/oeffner.cpp platform/prozesse.cpp platform/registry.cpp
  platform/x11_fehler.cpp platform/x_verbindung.cpp
  tk/fensterfoto.cpp tk/tk.cpp tk/uebergabe.cpp
  foundation/ablage.cpp foundation/app_config.cpp foundation/app_theme.cpp foundation/bildformen.cpp foundation/datenformen.cpp foundation/faeden.cpp
  foundation/formatierung.cpp foundation/helfer.cpp foundation/itemliste.cpp foundation/json_io.cpp
  foundation/json_schnell.cpp foundation/katalog.cpp foundation/katalog_pruefung.cpp
  foundation/kommandozeile.cpp foundation/metabuilds.cpp foundation/pfade.cpp foundation/pfadumschrift.cpp foundation/pruefrahmen.cpp
  foundation/pruefsummen.cpp
  foundation/pywerte.cpp foundation/quelldatei.cpp foundation/saat.cpp foundation/speicher.cpp foundation/sprache.cpp
  foundation/systemgrund.cpp foundation/aufrufer.cpp
  foundation/tempordner.cpp foundation/textform.cpp foundation/version.cpp foundation/zeit.cpp
  recognition/capture.cpp recognition/shop_gedaechtnis.cpp
  game/codex.cpp game/codex_bauen.cpp game/codex_werkzeug.cpp game/game_texts.cpp game/history_archive.cpp game/run_schema.cpp
  game/run_schema_laden.cpp game/savefile.cpp game/spielsteuerung.cpp game/spielversion.cpp
  game/sprites_aus_spiel.cpp
  evaluation/bot_builds.cpp evaluation/build_identity.cpp evaluation/eigene_builds.cpp evaluation/eigene_builds_satz.cpp
  evaluation/gegner_archiv.cpp
  exchange/http.cpp exchange/report.cpp exchange/report_grafik.cpp exchange/report_zahlen.cpp
  exchange/update.cpp exchange/update_ordner.cpp exchange/update_tausch.cpp exchange/update_vorgang.cpp
  exchange/webseite.cpp)
foreach(q IN LISTS QV_FUZZ_QUELLEN)
  if(NOT EXISTS "${PROJECT_SOURCE_DIR}/src/${q}")
    message(FATAL_ERROR "fuzz/quellen.cmake names src/${q}, which does not exist")
  endif()
endforeach()
