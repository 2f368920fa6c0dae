#!/bin/bash
# A self-check killed mid-run leaves nothing behind once the next program starts:
# each command runs in a fresh root (with the 14-run probe archive) and a temporary
# folder of its own (TMPDIR), is killed with SIGKILL as soon as it made its
# temporary folder (a check that makes none: 2 s after its start), and after the
# next start of quarn-dev that folder must be empty.
#
#   abbruch_reste.sh QUARN_DEV QUARNVIDEZAR BEFEHL[@MUSTER]...
#
# BEFEHL   a quarn-dev module run without arguments, or "QuarnVidezar" for the main
#          window's self-check
# MUSTER   the start of the temporary folder's name the kill waits for (default
#          "qv-"); "-" for a check that makes no temporary folder
# Run it under a display (tools/mit_anzeige.sh).
set -u
dev=$(realpath "$1") app=$(realpath "$2")
shift 2
export QV_ZEITEN_NUR_MELDEN=1

wurzeln_setzen() {
  export QUARN_DATEN="$1/daten" LOCALAPPDATA="$1/lokal" HOME="$1/heim" APPDATA="$1/roaming"
  export QUARN_LAUFWERKE="$1/laufwerke" QUARN_REGISTRY="$1/registry.json" TMPDIR="$1/tmp"
}

# The root every command gets a copy of: seeded, with the probe archive.
muster_wurzel=$(mktemp -d "${TMPDIR:-/tmp}/qv-abbruch-muster.XXXXXX")
arbeit=$(mktemp -d "${TMPDIR:-/tmp}/qv-abbruch.XXXXXX")
trap 'rm -rf "$muster_wurzel" "$arbeit"' EXIT
mkdir -p "$muster_wurzel"/{daten,lokal,heim,roaming,laufwerke,tmp}
(wurzeln_setzen "$muster_wurzel" && "$dev" view_statistik --probearchiv) > "$arbeit/vorbereitung.log" 2>&1 || {
  cat "$arbeit/vorbereitung.log"
  echo "FEHLER: kein Probearchiv"
  exit 1
}

fehler=0
for eintrag in "$@"; do
  befehl=${eintrag%%@*}
  muster=qv-
  [ "$eintrag" != "$befehl" ] && muster=${eintrag#*@}
  w="$arbeit/$befehl"
  cp -R "$muster_wurzel" "$w"
  rm -rf "$w/tmp" && mkdir "$w/tmp"
  (
    wurzeln_setzen "$w"
    if [ "$befehl" = QuarnVidezar ]; then exec "$app" --selbsttest; else exec "$dev" "$befehl"; fi
  ) > "$w/lauf.log" 2>&1 &
  pid=$!
  # Waits for the check's temporary folder, at most 120 s; a check that ends before
  # making one is reported.
  if [ "$muster" != - ]; then
    for _ in $(seq 1200); do
      ls "$w/tmp" | grep -q "^$muster" && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if ! ls "$w/tmp" | grep -q "^$muster"; then
      kill -9 "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      echo "FEHLER $befehl: kein temporaerer Ordner $muster* angelegt"
      tail -n 20 "$w/lauf.log"
      fehler=1
      continue
    fi
  fi
  [ "$muster" = - ] && sleep 2
  abgebrochen=ja
  kill -9 "$pid" 2>/dev/null || abgebrochen=nein
  wait "$pid" 2>/dev/null
  # Only a check that makes no temporary folder may end before the kill: it leaves
  # nothing either way. One that made its folder and ended in the moment between
  # seeing it and the kill was not killed, and the case proved nothing.
  if [ $abgebrochen = nein ] && [ "$muster" != - ]; then
    echo "FEHLER $befehl: vor dem Abbruch zu Ende, der Abbruch prueft nichts"
    tail -n 20 "$w/lauf.log"
    fehler=1
    continue
  fi
  geblieben=$(ls -A "$w/tmp" | tr '\n' ' ')
  # The next start.
  (wurzeln_setzen "$w" && "$dev" version) > /dev/null 2>&1
  rest=$(ls -A "$w/tmp" | tr '\n' ' ')
  if [ -n "$rest" ]; then
    echo "FEHLER $befehl: nach dem naechsten Start liegt noch in TMPDIR: $rest"
    fehler=1
  else
    [ $abgebrochen = ja ] && wie="nach dem Abbruch" || wie="vor dem Abbruch zu Ende,"
    echo "ok     $befehl: $wie ${geblieben:-nichts} geblieben, nach dem naechsten Start nichts"
  fi
done
exit $fehler
