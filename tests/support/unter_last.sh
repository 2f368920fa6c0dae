#!/bin/bash
# The window checks and the text measurement give the same verdicts on a machine
# whose every core is busy as on a quiet one: each command runs twice in a fresh copy
# of one prepared root, first as it is, then beside one busy loop per core, and the
# two runs must end with the same exit code and the same counts of passed, failed
# and skipped checks (protokoll.sh counts them from the lines).
#
#   unter_last.sh QUARN_DEV QUARNVIDEZAR BEFEHL...
#
# BEFEHL   a quarn-dev module run without arguments, or "QuarnVidezar" for the main
#          window's self-check. The root holds the probe archive and the reference
#          pictures; no game runs, so the checks that need one fail, in both runs alike
#          (the main window looks for the game's process on the whole machine: nothing
#          else may run one meanwhile, so CTest runs this test alone).
# Run it under a display (tools/mit_anzeige.sh).
set -u
dev=$(realpath "$1") app=$(realpath "$2")
shift 2
hier=$(dirname "$(realpath "$0")")
frist=${QV_LAST_FRIST:-600}
export QV_ZEITEN_NUR_MELDEN=1

muster=$(mktemp -d "${TMPDIR:-/tmp}/qv-last-muster.XXXXXX")
brenner=()
aufraeumen() {
  # Only the loops this script started.
  for p in "${brenner[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${brenner[@]}"; do wait "$p" 2>/dev/null; done
  brenner=()
  rm -rf "$muster"
}
trap aufraeumen EXIT
trap 'exit 130' INT TERM

wurzeln_setzen() {
  export QUARN_DATEN="$1/daten" LOCALAPPDATA="$1/lokal" HOME="$1/heim" APPDATA="$1/roaming"
  export QUARN_LAUFWERKE="$1/laufwerke" QUARN_REGISTRY="$1/registry.json"
}

wurzeln_setzen "$muster"
mkdir -p "$muster/daten/data" "$muster/lokal" "$muster/heim" "$muster/roaming" "$muster/laufwerke"
if ! { "$dev" pfade && "$dev" referenzbild && "$dev" view_statistik --probearchiv; } > "$muster/vorbereitung.log" 2>&1; then
  echo "FEHL  Wurzel nicht vorbereitet"
  cat "$muster/vorbereitung.log"
  exit 1
fi

# The protocol whose lines protokoll.sh counts; "-" for a command that prints no verdicts.
protokollart() {
  case $1 in
    app_theme | videzar_fenster | uebersicht) echo "$1" ;;
    view_einstellungen) echo einstellungen ;;
    view_videzar) echo videzar ;;
    view_builds) echo builds ;;
    view_statistik) echo statistik ;;
    QuarnVidezar) echo hauptfenster ;;
    textpruefung) echo modul ;;
    *) echo - ;;
  esac
}

# One run of a command in a fresh copy of the root: "exit code | counts".
urteil() {
  local befehl=$1 log=$2 wurzel form code=0
  wurzel=$(mktemp -d "${TMPDIR:-/tmp}/qv-last.XXXXXX")
  cp -a "$muster/." "$wurzel/"
  wurzeln_setzen "$wurzel"
  local aufruf=("$dev" "$befehl")
  [ "$befehl" != QuarnVidezar ] || aufruf=("$app" --selbsttest)
  form=$(protokollart "$befehl")
  [ "$form" = - ] || aufruf=(bash "$hier/protokoll.sh" "$form" "${aufruf[@]}")
  # The main window keeps its console in its start-up log.
  [ "$befehl" != QuarnVidezar ] || aufruf=(env QV_PROTOKOLL_DATEI="$wurzel/lokal/QuarnVidezar/protokoll/start.log" "${aufruf[@]}")
  (cd "$wurzel" && timeout -k 10 "$frist" "${aufruf[@]}") > "$log" 2>&1 < /dev/null || code=$?
  [ "$befehl" != QuarnVidezar ] || cat "$wurzel/lokal/QuarnVidezar/protokoll/start.log" >> "$log" 2>&1
  rm -rf "$wurzel"
  local zaehlung
  zaehlung=$(grep -o -E '^Protokoll \([a-z_]+\): [0-9]+ bestanden, [0-9]+ fehlgeschlagen, [0-9]+ uebersprungen' "$log")
  [ "$form" != - ] || zaehlung="$(grep -c '^abgeschnitten: ' "$log") abgeschnitten"
  echo "Ende $code | ${zaehlung:-keine Zaehlung}"
}

# The lines that decide a verdict, without what they measured, for the comparison.
nicht_bestanden() {
  grep -E '^ *(\[?FEHL|FEHLER|SPRUNG|\[SPRUNG|abgeschnitten: |PROTOKOLLFEHLER)' "$1" | sed -E 's/(  -> |   -> | -> |  \().*$//' | sort
}

ausgabe=$(mktemp -d "${TMPDIR:-/tmp}/qv-last-ausgabe.XXXXXX")
fehler=0
kerne=$(nproc)
for befehl in "$@"; do
  ruhig=$(urteil "$befehl" "$ausgabe/$befehl.ruhig")
  for _ in $(seq "$kerne"); do
    bash -c 'while :; do :; done' &
    brenner+=($!)
  done
  start=$(date +%s)
  belastet=$(urteil "$befehl" "$ausgabe/$befehl.belastet")
  dauer=$(( $(date +%s) - start ))
  for p in "${brenner[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${brenner[@]}"; do wait "$p" 2>/dev/null; done
  brenner=()
  if [ "$ruhig" = "$belastet" ] && [[ "$ruhig" != *"keine Zaehlung"* ]]; then
    echo "ok    $befehl: $ruhig (unter Last $dauer s auf $kerne Kernen)"
  else
    fehler=$((fehler + 1))
    echo "FEHL  $befehl: ruhig $ruhig, unter Last $belastet"
    diff <(nicht_bestanden "$ausgabe/$befehl.ruhig") <(nicht_bestanden "$ausgabe/$befehl.belastet") | head -n 30
    echo "----- unter Last (Ende) -----"
    tail -n 30 "$ausgabe/$befehl.belastet"
  fi
done
rm -rf "$ausgabe"
echo "$fehler von $# Befehlen urteilen unter Last anders"
[ $fehler -eq 0 ]
