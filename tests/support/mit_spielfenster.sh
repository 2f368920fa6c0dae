#!/bin/bash
# Runs a developer command while the fake game window shows the rendered
# reference shop, on the current DISPLAY and in the current roots (run it under
# frische_wurzel.sh and tools/mit_anzeige.sh):
#
#   mit_spielfenster.sh QUARN_DEV FAKE_SPIELFENSTER ARG...
#
# The window stands at (0, 880) in the reference size 3440 x 1440, below where
# the self-checks place their own windows, so a grab of it shows only the game.
# Its program is a copy named like the game's executable, so that the game
# counts as running. Ends with the command's exit code.
set -eu
quarn_dev=$1
fake=$2
shift 2

ort=$(mktemp -d "${TMPDIR:-/tmp}/qv-spielfenster.XXXXXX")
fenster_pid=
aufraeumen() {
  [ -n "$fenster_pid" ] && kill "$fenster_pid" 2>/dev/null && wait "$fenster_pid" 2>/dev/null
  rm -rf "$ort"
}
trap aufraeumen EXIT

"$quarn_dev" referenzbild --ziel "$ort/spiel.png" >/dev/null
cp "$fake" "$ort/quarnRovaz.exe"
"$ort/quarnRovaz.exe" --bild "$ort/spiel.png" --x 0 --y 880 >"$ort/fenster.log" 2>&1 &
fenster_pid=$!
for _ in $(seq 300); do
  grep -q '^bereit' "$ort/fenster.log" && break
  sleep 0.1
done
grep -q '^bereit' "$ort/fenster.log" || { echo "Spielfenster erschien nicht" >&2; exit 1; }

code=0
# QV_PROTOKOLL=ART holds the check's console protocol to its form (protokoll.sh).
if [ -n "${QV_PROTOKOLL:-}" ]; then
  bash "$(dirname "$0")/protokoll.sh" "$QV_PROTOKOLL" "$quarn_dev" "$@" || code=$?
else
  "$quarn_dev" "$@" || code=$?
fi
exit $code
