#!/usr/bin/env bash
# Runs a command under an X server of its own and ends with the command's exit code:
#
#   mit_anzeige.sh BREITExHOEHE COMMAND [ARG...]
#
# The server picks a free display number itself and names it once it is ready
# (-displayfd), so commands started side by side never meet on one server; a
# number chosen by looking for lock files first can be taken twice.
set -euo pipefail
groesse=$1
shift

ort=$(mktemp -d "${TMPDIR:-/tmp}/qv-anzeige.XXXXXX")
server=
aufraeumen() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$ort"
}
trap aufraeumen EXIT

exec {nummer}>"$ort/nummer"
Xvfb -displayfd "$nummer" -screen 0 "${groesse}x24" -nolisten tcp -noreset >"$ort/server.log" 2>&1 &
server=$!
exec {nummer}>&-
for _ in $(seq 600); do
  [ -s "$ort/nummer" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "Xvfb startet nicht:" >&2
    cat "$ort/server.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$ort/nummer" ]; then
  echo "Xvfb meldet keine Anzeige innerhalb von 60 s" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$ort/nummer")"
unset XAUTHORITY

code=0
"$@" || code=$?
exit "$code"
