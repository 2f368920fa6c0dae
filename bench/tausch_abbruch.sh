#!/usr/bin/env bash
# The update swap killed at random moments, as a user's machine may kill it. The built
# program is installed into a temporary prefix; an update of its executable, its icon
# and some larger data files is staged; `QuarnVidezar --austauschen` is killed with
# SIGKILL a random time between 0 and 1 s after its start; then the next start runs
# (`--help`: the start-up clean-up, then it ends). Every file of the order must then be
# all old or all new. Prints one line per kill and the counts; exit code 1 when any
# folder stayed mixed.
#
#   bench/tausch_abbruch.sh [BUILD_DIR] [KILLS]
set -euo pipefail

BAU=$(realpath "${1:-build}")
ABBRUECHE=${2:-100}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

export LOCALAPPDATA=$tmp/lokal APPDATA=$tmp/roaming HOME=$tmp/heim
mkdir -p "$LOCALAPPDATA" "$APPDATA" "$HOME"
# A swap that completes restarts the program: without a display that start ends at
# once, and each kill has folders of its own, so that start meets only its own.
unset DISPLAY

cmake --install "$BAU" --prefix "$tmp/vorlage" >/dev/null
vorlage=$tmp/vorlage/lib/quarn-videzar
neu=$tmp/neu
mkdir -p "$neu/lib"
cp "$vorlage/QuarnVidezar" "$neu/QuarnVidezar"
printf '\nneue Fassung\n' >> "$neu/QuarnVidezar"
cp "$vorlage/quarn.ico" "$neu/quarn.ico"
printf 'neu' >> "$neu/quarn.ico"
for i in $(seq 1 12); do head -c $((4 << 20)) /dev/urandom > "$neu/lib/zusatz-$i.bin"; done
dateien=(QuarnVidezar quarn.ico $(cd "$neu" && ls lib/*.bin))

summe() { if [ -e "$1" ]; then sha256sum "$1" | cut -c1-64; else echo fehlt; fi; }
declare -A ALT NEU
for rel in "${dateien[@]}"; do
  ALT[$rel]=$(summe "$vorlage/$rel")
  NEU[$rel]=$(summe "$neu/$rel")
done

# alt, neu or gemischt, for the program folder $1.
fassung() {
  local alt=1 neu=1 rel ist
  for rel in "${dateien[@]}"; do
    ist=$(summe "$1/$rel")
    [ "$ist" = "${ALT[$rel]}" ] || alt=0
    [ "$ist" = "${NEU[$rel]}" ] || neu=0
  done
  if [ $neu = 1 ]; then echo neu; elif [ $alt = 1 ]; then echo alt; else echo gemischt; fi
}

gemischt=0 mitten=0 alt_danach=0 neu_danach=0
for n in $(seq 1 "$ABBRUECHE"); do
  rm -rf "$tmp/lauf-$((n - 2))"
  export QUARN_DATEN=$tmp/lauf-$n/daten
  programm=$tmp/lauf-$n/lib/quarn-videzar
  ablage=$QUARN_DATEN/aktualisierung
  mkdir -p "$tmp/lauf-$n/lib"
  cp -a "$vorlage" "$programm"
  mkdir -p "$ablage"
  cp -a "$neu/." "$ablage/"
  json=""
  for rel in "${dateien[@]}"; do json+="${json:+, }\"$rel\": \"${NEU[$rel]}\""; done
  printf '{"fassung": "0.99.0", "ziel": "%s", "dateien": {%s}}' "$programm" "$json" > "$ablage/auftrag.json"

  ms=$((RANDOM % 1000))
  "$programm/QuarnVidezar" --austauschen --pid 0 --ablage "$ablage" >/dev/null 2>&1 &
  tauscher=$!
  sleep "$(printf '0.%03d' "$ms")"
  kill -9 "$tauscher" 2>/dev/null || true
  wait "$tauscher" 2>/dev/null || true
  beim=$(fassung "$programm")
  vorgang=nein
  [ -e "$programm/quarn-tausch.json" ] && vorgang=ja && mitten=$((mitten + 1))
  log=$LOCALAPPDATA/QuarnVidezar/protokoll/start.log
  vorher=$(stat -c %s "$log" 2>/dev/null || echo 0)
  "$programm/QuarnVidezar" --help >/dev/null 2>&1 || true
  danach=$(fassung "$programm")
  case $danach in
    alt) alt_danach=$((alt_danach + 1)) ;;
    neu) neu_danach=$((neu_danach + 1)) ;;
    *) gemischt=$((gemischt + 1)) ;;
  esac
  zeile=$(tail -c +$((vorher + 1)) "$log" | grep -o 'Unterbrochene Aktualisierung[^:]*' | head -1 || true)
  printf '%3d  nach %3d ms  beim Abbruch %-8s Vorgang %-4s  nach dem Start %-8s %s\n' \
    "$n" "$ms" "$beim" "$vorgang" "$danach" "$zeile"
done
echo "$ABBRUECHE Abbrueche zwischen 0 und 1 s: $mitten mitten im Tausch; nach dem Start $alt_danach alt, $neu_danach neu, $gemischt gemischt"
[ "$gemischt" = 0 ]
