#!/bin/bash
# The main window's self-check as CI runs it: a fresh root (kept for its photos in
# daten/shots/app) with a synthetic archive, a private X server, and the fake game
# window running under the game's executable name, so that the game is found.
#
#   selbsttest_hauptfenster.sh WURZEL VORLAGE QUARNVIDEZAR FAKE_SPIELFENSTER BILD
set -eu
wurzel=$1 vorlage=$2 programm=$3 fenster=$4 bild=$5
rm -rf "$wurzel"
mkdir -p "$wurzel/lokal" "$wurzel/heim" "$wurzel/roaming" "$wurzel/laufwerke" "$wurzel/spiel"
cp -R "$vorlage/." "$wurzel/"
export QUARN_DATEN="$wurzel/daten" LOCALAPPDATA="$wurzel/lokal" HOME="$wurzel/heim" APPDATA="$wurzel/roaming"
export QUARN_LAUFWERKE="$wurzel/laufwerke" QUARN_REGISTRY="$wurzel/registry.json"
# Time figures are reported, not judged: the machine's load is not the program's.
export QV_ZEITEN_NUR_MELDEN=1
cp "$fenster" "$wurzel/spiel/quarnRovaz.exe"
code=0
bash "$(dirname "$0")/../../tools/mit_anzeige.sh" 1920x1080 bash -c '
  "$1" --bild "$2" --breite 1280 --hoehe 720 --x 100 --y 80 --fokus > "$4/spiel.log" 2>&1 &
  spiel=$!
  for i in $(seq 1 100); do grep -q bereit "$4/spiel.log" 2>/dev/null && break; sleep 0.1; done
  code=0
  QV_PROTOKOLL_DATEI="$4/lokal/QuarnVidezar/protokoll/start.log" bash "$5" hauptfenster "$3" --selbsttest || code=$?
  kill $spiel 2>/dev/null || true
  wait $spiel 2>/dev/null || true
  exit $code
' _ "$wurzel/spiel/quarnRovaz.exe" "$bild" "$programm" "$wurzel" "$(dirname "$0")/../support/protokoll.sh" || code=$?
# The program writes its console into start.log; CI shows it here.
cat "$wurzel/lokal/QuarnVidezar/protokoll/start.log" 2>/dev/null || true
exit $code
