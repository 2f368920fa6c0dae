#!/bin/bash
# Runs developer commands and self-checks for CTest in fresh temporary roots of
# their own, removed afterwards, so that no run starts from an earlier run's files.
#
#   frische_wurzel.sh [--vorlage ORDNER] PROGRAMM ARG... [';;' PROGRAMM ARG...]...
#
# --vorlage copies a prepared tree (daten/..., lokal/...) into the root first.
# Commands separated by ';;' run in order in the same root; the first one that
# fails ends the run with its exit code, after the line "Ende mit CODE".
set -eu

wurzel=$(mktemp -d "${TMPDIR:-/tmp}/qv-selbsttest.XXXXXX")
trap 'rm -rf "$wurzel"' EXIT
export QUARN_DATEN="$wurzel/daten" LOCALAPPDATA="$wurzel/lokal" HOME="$wurzel/heim" APPDATA="$wurzel/roaming"
export QUARN_LAUFWERKE="$wurzel/laufwerke" QUARN_REGISTRY="$wurzel/registry.json"
# Under the test suite a busy machine says nothing about the program: self-checks
# print their time figures without judging them.
export QV_ZEITEN_NUR_MELDEN=1
mkdir -p "$QUARN_DATEN" "$LOCALAPPDATA" "$HOME" "$APPDATA" "$QUARN_LAUFWERKE"

if [ "${1:-}" = "--vorlage" ]; then
  cp -R "$2/." "$wurzel/"
  shift 2
fi

befehl=()
ausfuehren() {
  [ ${#befehl[@]} -eq 0 ] && return 0
  local code=0
  "${befehl[@]}" || code=$?
  befehl=()
  if [ $code -ne 0 ]; then
    echo "Ende mit $code" >&2
    exit $code
  fi
}
for wort in "$@"; do
  if [ "$wort" = ";;" ]; then
    ausfuehren
  else
    befehl+=("$wort")
  fi
done
ausfuehren
