#!/usr/bin/env bash
# Peak resident memory of the overlay-only entry running live against the fake
# game window, on its own 3440 x 1440 Xvfb with temporary roots: the reference
# shop is drawn, shown by fake_spielfenster with the focus, and videzar runs for
# some seconds (grab, recognition, short image memory). Prints the peak in MiB.
#
#   bench/videzar_speicher.sh [BUILD_DIR] [SECONDS]
set -euo pipefail

BAU=$(realpath "${1:-build}")
SEKUNDEN=${2:-20}
tmp=$(mktemp -d)
xvfb_pid=""
fenster_pid=""
aufraeumen() {
  [ -n "$fenster_pid" ] && kill "$fenster_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap aufraeumen EXIT

export QUARN_DATEN=$tmp/daten LOCALAPPDATA=$tmp/lokal APPDATA=$tmp/roaming HOME=$tmp/heim
mkdir -p "$QUARN_DATEN" "$LOCALAPPDATA" "$APPDATA" "$HOME"

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 3440x1440x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 nummer <&"$fd"
export DISPLAY=:$nummer

"$BAU/tools/quarn-dev" referenzbild --ziel "$tmp/laden.png" >/dev/null
"$BAU/tools/fake_spielfenster" --bild "$tmp/laden.png" --fokus >/dev/null &
fenster_pid=$!
sleep 2

/usr/bin/time -f "%M" -o "$tmp/spitze" "$BAU/tools/videzar" --seconds "$SEKUNDEN" --no-savewatch >/dev/null 2>&1 || true
kb=$(tail -1 "$tmp/spitze")
echo "videzar live, ${SEKUNDEN} s: Spitze $((kb / 1024)) MiB (${kb} kB)"
