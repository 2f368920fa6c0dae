#!/bin/bash
# Runs a window self-check and holds its console protocol to the lines its check
# prints by design:
#
#   [QV_PROTOKOLL_DATEI=LOG] protokoll.sh ART PROGRAMM ARG...
#
# ART names the protocol: hauptfenster, uebersicht, statistik, builds, videzar,
# einstellungen (the window checks), build_identity, eigene_builds (console). Every verdict line must have the form of ART (verdict word,
# text, detail after its separator), the closing line must be ART's sentence,
# and the closing line's figures must equal the verdict lines counted: a verdict
# printed past the frame, or a failure counted without a line, shows here. Every
# step's progress line must have ART's form, and the header, the builds view's
# messages line and the main window's measured values theirs. The check's own
# exit code is passed on; a protocol fault ends with 3.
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
  build_identity | eigene_builds) ok='^  OK    [^ ]'; fehl='^  FEHLER [^ ]'; sprung='^  SPRUNG [^ ]' ;;
  *) fehler "unbekannte Art" ;;
esac
n_ok=$(zahl "$ok")
n_fehl=$(zahl "$fehl")
n_sprung=$(zahl "$sprung")
[ "$n_ok" -gt 0 ] || fehler "keine bestandene Pruefung gefunden"

# The detail stands after the format's separator, and no second one comes before it.
case $art in
  # A passing check prints its text alone; a failure its value after "  -> ".
  build_identity | eigene_builds) grep -E "$ok" "$aus" | grep -E '  -> ' && fehler "Wert hinter einer bestandenen Pruefung" ;;
  statistik) grep -E "$ok|$fehl" "$aus" | grep -E '   -> ' && fehler "Detail nicht nach \"  -> \"" ;;
  builds) grep -E "$ok|$fehl" "$aus" | grep -E -e '[^ ]  -> ' -e '    -> ' && fehler "Detail nicht nach \"   -> \"" ;;
esac

# Every step prints its progress line in ART's form, on a line of its own: a line
# that ends like one (or, for the statistics and builds views, begins like one)
# and is not in form is a protocol fault. The waited time of the step's ready
# condition follows as " +N ms".
gewartet='( \+[0-9]+ ms)?'
case $art in
  # statistics: four blanks, "[", the name in 26, a blank, the duration in 5, " ms]"
  statistik) schritt='^ +\[|ms\]( \+[0-9]+ ms)?$|ms\)$'; form="^    \\[(.{26}|[^ ]{27,}) [ 0-9]{4}[0-9] ms\\]$gewartet\$" ;;
  # builds: ten blanks, "[", ms since the start in 6, " ms] ", the name in 22, " (", the duration in 5, " ms)"
  builds) schritt='^          \[|ms\)$'; form="^          \\[ {0,5}[0-9]+ ms\\] [^ ].{21,} \\( {0,4}[0-9]+ ms$gewartet\\)\$" ;;
  hauptfenster) schritt=' \([0-9]+ ms( \+[0-9]+ ms)?\)$'; form="^    [^ ]+ \\([0-9]+ ms$gewartet\\)\$" ;;
  uebersicht) schritt=' ms\)$'; form="^        [^ ].* \\([0-9]+ ms$gewartet\\)\$" ;;
  videzar) schritt=' ms\)$'; form="^      [^ ]+ \\([0-9]+ ms$gewartet\\)\$" ;;
  einstellungen) schritt=' ms\)$'; form="^         [^ ]+ \\([0-9]+ ms$gewartet\\)\$" ;;
esac
if [ -n "${schritt:-}" ]; then
  schritte=$(grep -v -E "$ok|$fehl|$sprung" "$aus" | grep -c -E "$schritt" || true)
  gut=$(grep -v -E "$ok|$fehl|$sprung" "$aus" | grep -E "$schritt" | grep -c -E "$form" || true)
  if [ "$schritte" -eq 0 ] || [ "$schritte" != "$gut" ]; then
    grep -v -E "$ok|$fehl|$sprung" "$aus" | grep -E "$schritt" | grep -v -E "$form" | head -n 5 >&2
    fehler "$gut von $schritte Fortschrittszeilen in Form"
  fi
fi

# The header: the statistics and builds views open with a rule of 72 "=", the
# module's line and the rule again; the main window with its title and a rule,
# which comes again before the checks after the shutdown.
regel=$(printf '=%.0s' $(seq 72))
case $art in
  statistik | builds)
    [ "$art" = statistik ] && titel="view_statistik  Selbsttest" || titel="view_builds - Selbstpruefung"
    [ "$(head -n 3 "$aus")" = "$(printf '%s\n%s\n%s' "$regel" "$titel" "$regel")" ] || fehler "Kopf nicht \"$titel\" zwischen zwei Regeln" ;;
  hauptfenster)
    linie='^-{60}$'
    grep -A1 -x 'Selbsttest des Hauptfensters' "$aus" | tail -n 1 | grep -q -E "$linie" || fehler "Titel und Linie fehlen"
    [ "$(zahl "$linie")" -ge 2 ] || fehler "keine Linie vor den Pruefungen nach dem Beenden"
    # The block of measured values: time until visible, memory, processor load.
    grep -A3 -x 'Messwerte' "$aus" | tr '\n' '|' |
      grep -q -E '^Messwerte\|  Zeit bis sichtbar: [0-9]+ ms\|  Speicher: [0-9.]+ MB [^|]*\|  Prozessorlast: [0-9.]+ % eines Kerns von [0-9]+ \(Erkennung (arbeitet – Spiel im Vordergrund|pausiert)\)\|' ||
      fehler "Block Messwerte nicht in Form" ;;
  # The threads left at the end, listed on a line of their own.
  einstellungen) grep -q -E '^ *Uebrige quarn-Threads: (keine|quarn-.*)$' "$aus" || fehler "keine Zeile der uebrigen Threads" ;;
  videzar) grep -q -E '^  Lebende Fäden:( quarn-[^ ]+)*$' "$aus" || fehler "keine Zeile der lebenden Fäden" ;;
esac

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
  build_identity)
    if [ "$n_fehl" -eq 0 ]; then soll="Alle Pruefungen bestanden.$zusatz"
    else
      liste=$(grep -E "$fehl" "$aus" | sed -E 's/^  FEHLER //; s/  -> .*$//' | awk 'NR > 1 { printf "; " } { printf "%s", $0 }')
      soll="$n_fehl FEHLER: $liste$zusatz"
    fi ;;
  # The failed texts one per line under "{n} FEHLER:": the closing block is that long.
  eigene_builds)
    if [ "$n_fehl" -eq 0 ]; then soll="eigene_builds: alle Pruefungen bestanden.$zusatz"
    else
      soll=$(printf '%s FEHLER:' "$n_fehl"
        grep -E "$fehl" "$aus" | sed -E 's/^  FEHLER //; s/  -> .*$//' | while IFS= read -r z; do printf '\n  %s' "$z"; done
        printf '%s' "$zusatz")
      letzte=$(tail -n $((n_fehl + 1)) "$aus")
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
# The builds view lists the messages sent to the main window between two empty lines.
if [ "$art" = builds ]; then
  [ "$(tail -n 4 "$aus" | head -n 1)" = "" ] && tail -n 3 "$aus" | head -n 1 | grep -q '^Meldungen an das Hauptfenster: ' ||
    fehler "keine Zeile der Meldungen zwischen zwei Leerzeilen vor der Schlusszeile"
fi
# The exit code follows the failures.
if [ "$n_fehl" -eq 0 ]; then [ "$code" -eq 0 ] || fehler "Ende mit $code ohne Fehler"
else [ "$code" -eq 1 ] || fehler "Ende mit $code bei $n_fehl Fehlern"; fi
echo "Protokoll ($art): $n_ok bestanden, $n_fehl fehlgeschlagen, $n_sprung uebersprungen, Schlusszeile in Form"
exit "$code"
