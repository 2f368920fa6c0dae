#!/bin/bash
# Runs a window self-check and holds its console protocol to the lines its check
# prints by design:
#
#   [QV_PROTOKOLL_DATEI=LOG] protokoll.sh ART PROGRAMM ARG...
#
# ART names the protocol: hauptfenster, uebersicht, statistik, builds, videzar,
# einstellungen. Every verdict line must have the form of ART (verdict word,
# text, detail after its separator), the closing line must be ART's sentence,
# and the closing line's figures must equal the verdict lines counted: a verdict
# printed past the frame, or a failure counted without a line, shows here. For
# the builds view every step's progress line must have its form too. The check's
# own exit code is passed on; a protocol fault ends with 3.
set -u
art=$1
shift
aus=$(mktemp)
trap 'rm -f "$aus"' EXIT
"$@" >"$aus"
code=$?
cat "$aus"
# A program that keeps its console in a log file (QuarnVidezar) names it in QV_PROTOKOLL_DATEI.
if [ -n "${QV_PROTOKOLL_DATEI:-}" ]; then
  cp "$QV_PROTOKOLL_DATEI" "$aus" || { echo "PROTOKOLLFEHLER ($art): kein $QV_PROTOKOLL_DATEI" >&2; exit 3; }
fi

fehler() {
  echo "PROTOKOLLFEHLER ($art): $*" >&2
  exit 3
}
zahl() { grep -c -E "$1" "$aus" || true; }

case $art in
  hauptfenster) ok='^  OK    [^ ]'; fehl='^  FEHL  [^ ]'; sprung='^  SPRUNG  [^ ]' ;;
  uebersicht) ok='^ok      [^ ]'; fehl='^FEHLER  [^ ]'; sprung='^SPRUNG  [^ ]' ;;
  statistik | builds) ok='^  OK      [^ ]'; fehl='^  FEHLER  [^ ]'; sprung='^  SPRUNG  [^ ]' ;;
  videzar) ok='^  \[ok \] [^ ]'; fehl='^  \[FEHL\] [^ ]'; sprung='^  \[SPRUNG\] [^ ]' ;;
  einstellungen) ok='^  ok     [^ ]'; fehl='^  FEHLER [^ ]'; sprung='^  SPRUNG [^ ]' ;;
  *) fehler "unbekannte Art" ;;
esac
n_ok=$(zahl "$ok")
n_fehl=$(zahl "$fehl")
n_sprung=$(zahl "$sprung")
[ "$n_ok" -gt 0 ] || fehler "keine bestandene Pruefung gefunden"

# The detail stands after the format's separator, and no second one comes before it.
case $art in
  statistik) grep -E "$ok|$fehl" "$aus" | grep -E '   -> ' && fehler "Detail nicht nach \"  -> \"" ;;
  builds) grep -E "$ok|$fehl" "$aus" | grep -E -e '[^ ]  -> ' -e '    -> ' && fehler "Detail nicht nach \"   -> \"" ;;
esac

# The progress line of every step of the builds view.
if [ "$art" = builds ]; then
  schritte=$(zahl '^          \[')
  gut=$(zahl '^          \[ {0,5}[0-9]+ ms\] [^ ].{21,} \( {0,4}[0-9]+ ms( \+[0-9]+ ms)?\)$')
  [ "$schritte" -gt 0 ] && [ "$schritte" = "$gut" ] || fehler "$gut von $schritte Fortschrittszeilen in Form"
fi

# The closing sentence is the last line, with the skipped count when any was skipped.
letzte=$(tail -n 1 "$aus")
if [ "$n_sprung" -gt 0 ]; then
  case $art in
    statistik | hauptfenster | videzar) zusatz=" ($n_sprung übersprungen)" ;;
    *) zusatz=" ($n_sprung uebersprungen)" ;;
  esac
else
  zusatz=""
fi
case $art in
  hauptfenster) soll="$n_ok von $((n_ok + n_fehl)) Prüfungen bestanden.$zusatz" ;;
  uebersicht | einstellungen)
    if [ "$n_fehl" -eq 0 ]; then soll="Selbstpruefung BESTANDEN$zusatz"; else soll="Selbstpruefung mit $n_fehl Fehlern$zusatz"; fi ;;
  statistik)
    if [ "$n_fehl" -eq 0 ]; then soll="Alle Prüfungen bestanden.$zusatz"; else soll="$n_fehl FEHLER.$zusatz"; fi ;;
  builds)
    if [ "$n_fehl" -eq 0 ]; then soll="Alle Pruefungen bestanden.$zusatz"
    else
      liste=$(grep -E "$fehl" "$aus" | sed -E 's/^  FEHLER  //; s/   -> .*$//' | awk 'NR > 1 { printf "; " } { printf "%s", $0 }')
      soll="$n_fehl FEHLER: $liste$zusatz"
    fi ;;
  videzar)
    if [ "$n_fehl" -eq 0 ]; then soll="BESTANDEN – alle Prüfungen ok.$zusatz"
    else
      liste=$(grep -E "$fehl" "$aus" | sed -E 's/^  \[FEHL\] //; s/  \(.*$//' | awk 'NR > 1 { printf ", " } { printf "%s", $0 }')
      soll="FEHLGESCHLAGEN: $n_fehl Prüfung(en): $liste$zusatz"
    fi ;;
esac
[ "$letzte" = "$soll" ] || fehler "Schlusszeile \"$letzte\", erwartet \"$soll\""
case $art in
  statistik | builds) [ "$(tail -n 2 "$aus" | head -n 1)" = "" ] || fehler "keine Leerzeile vor der Schlusszeile" ;;
esac
# The exit code follows the failures.
if [ "$n_fehl" -eq 0 ]; then [ "$code" -eq 0 ] || fehler "Ende mit $code ohne Fehler"
else [ "$code" -eq 1 ] || fehler "Ende mit $code bei $n_fehl Fehlern"; fi
echo "Protokoll ($art): $n_ok bestanden, $n_fehl fehlgeschlagen, $n_sprung uebersprungen, Schlusszeile in Form"
exit "$code"
