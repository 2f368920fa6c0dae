#!/bin/bash
# Runs a self-check and holds its console protocol to the lines its check prints
# by design:
#
#   [QV_PROTOKOLL_DATEI=LOG] protokoll.sh ART PROGRAMM ARG...
#
# ART names the protocol. Window checks: hauptfenster, uebersicht, statistik,
# builds, videzar, einstellungen. Module checks of the developer command line:
# modul (the shared "  OK    text: detail" / "Ergebnis: ..."), pfade, sprache,
# app_theme, run_schema, codex, spielstand, scoring, videzar_fenster, glyphen, shop_preise,
# shop_gedaechtnis, paket_lesen, seltenheit_lesen, bildfakten, build_identity, eigene_builds,
# einstellungsspeicher (app_config), mitschnitt (autolog), selftest (one line per module). Every
# verdict line must have the form of ART (verdict word, text, detail after its
# separator), the closing lines must be ART's sentence, and the closing line's
# figures must equal the verdict lines counted: a verdict printed past the frame,
# or a failure counted without a line, shows here. Every step's progress line must
# have ART's form, and the header, the builds view's messages line and the main
# window's measured values theirs. A picture check whose module's own line ends it
# when it cannot read its reference picture may print that line instead, with the
# module's code for it. The check's own exit code is passed on; a protocol fault ends
# with 3.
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

# The picture checks that end on a line of their own when their reference picture is
# missing or cannot be read, before any check: that line (a path in it) and nothing
# else but the lines given here, and the module's code for it. PROGRAMM's first
# argument names the module.
bildzeile= bildschluss= bildcode=
case ${2:-} in
  # The matcher and the tower reader close it with their result line.
  matcher | rovaz) bildzeile='^FEHLER: Referenzbild nicht lesbar: [^ ]'; bildschluss='Ergebnis: 0 bestanden, 1 fehlgeschlagen'; bildcode=2 ;;
  gegner_lesen | begegnung_lesen) bildzeile='^  Referenzbild (fehlt|nicht lesbar): [^ ]'; bildcode=1 ;;
  ocr_probe) bildzeile='^FEHLER: [^ ].* nicht lesbar$'; bildcode=1 ;;
esac
if [ -n "$bildzeile" ] && head -n 1 "$aus" | grep -q -E "$bildzeile"; then
  soll=$(head -n 1 "$aus")
  [ -z "$bildschluss" ] || soll+=$'\n'"$bildschluss"
  [ "$(cat "$aus")" = "$soll" ] || fehler "auf die Zeile des Referenzbilds folgt nicht genau \"${bildschluss:-nichts}\""
  [ "$code" -eq "$bildcode" ] || fehler "Ende mit $code nach der Zeile des Referenzbilds, erwartet $bildcode"
  echo "Protokoll ($art): Referenzbild nicht lesbar, Ende $code, Schlusszeile in Form"
  exit "$code"
fi

# Per ART: the verdict lines (ok, fehl, sprung), whether a passed check prints a
# line, the exit code of a failure, and the lines after the closing sentence.
still=nein fehlercode=1 nachlauf=0
case $art in
  hauptfenster) ok='^  OK    [^ ]'; fehl='^  FEHL  [^ ]'; sprung='^  SPRUNG  [^ ]' ;;
  uebersicht) ok='^ok      [^ ]'; fehl='^FEHLER  [^ ]'; sprung='^SPRUNG  [^ ]' ;;
  statistik | builds) ok='^  OK      [^ ]'; fehl='^  FEHLER  [^ ]'; sprung='^  SPRUNG  [^ ]' ;;
  videzar) ok='^  \[ok \] [^ ]'; fehl='^  \[FEHL\] [^ ]'; sprung='^  \[SPRUNG\] [^ ]' ;;
  einstellungen) ok='^  ok     [^ ]'; fehl='^  FEHLER [^ ]'; sprung='^  SPRUNG [^ ]' ;;
  modul | videzar_fenster | shop_gedaechtnis) ok='^  OK    [^ ]'; fehl='^  FEHL  [^ ]'; sprung='^  SPRUNG  [^ ]' ;;
  pfade) ok='^OK    [^ ]'; fehl='^FEHL  [^ ]'; sprung='^SPRUNG  [^ ]' ;;
  sprache) ok='^  ok    [^ ]'; fehl='^  FEHL  [^ ]'; sprung='^  SPRUNG  [^ ]'; nachlauf=1 ;;
  app_theme) ok='^  ok      [^ ]'; fehl='^  FEHLER  [^ ]'; sprung='^  SPRUNG  [^ ]'; nachlauf=1 ;;
  glyphen | bildfakten | seltenheit_lesen) ok='^  ok      [^ ]'; fehl='^  FEHLER  [^ ]'; sprung='^  SPRUNG  [^ ]' ;;
  shop_preise | paket_lesen) ok='^  OK      [^ ]'; fehl='^  FEHLER  [^ ]'; sprung='^  SPRUNG  [^ ]' ;;
  run_schema) ok='^  ok: '; fehl='^  FEHLER: [^ ]'; sprung='^  SPRUNG: [^ ]'; still=ja ;;
  # A report without a compendium is its one line "Kompendium nicht verfuegbar: ...", a
  # failure with no closing sentence after it.
  codex) ok='^ok: '; fehl='^(FEHLER: |Kompendium nicht verfuegbar: )[^ ]'; sprung='^SPRUNG: [^ ]'; still=ja ;;
  # A sound run is a row of the save file's table: its key, then its date or "-"; the lines
  # about the file, the tower and the tallies share the indent but are no verdicts.
  spielstand) ok='^   [^ ]+ +([0-9]{4}-[0-9]{2}-[0-9]{2}|-) '; fehl='^FEHLER: [^ ]'; sprung='^SPRUNG: [^ ]' ;;
  # After the whole run the summary block closes with a rule; a run that ends early
  # (no engine, no reference build) ends on its closing sentence.
  scoring) ok='^   \[OK \] [^ ]'; fehl='^   \[FEHL\] [^ ]'; sprung='^   \[SPRUNG\] [^ ]'
    tail -n 1 "$aus" | grep -q -E '^={150}$' && nachlauf=1 ;;
  build_identity | eigene_builds) ok='^  OK    [^ ]'; fehl='^  FEHLER [^ ]'; sprung='^  SPRUNG [^ ]' ;;
  # The closing sentence stands between two rules of "=".
  einstellungsspeicher) ok='^  ok   [^ ]'; fehl='^  FEHLER  [^ ]'; sprung='^  SPRUNG  [^ ]'; nachlauf=1 ;;
  mitschnitt) ok='^  OK      [^ ]'; fehl='^  FEHLER  [^ ]'; sprung='^  SPRUNG  [^ ]' ;;
  # The self-test's own verdicts are one line per module, "name: seconds s" and what the
  # module found (SPRUNG for a module that could judge nothing), and before them the one
  # line of a damaged item list; the modules' protocols run between them and are no
  # verdicts of it. The checks the modules skipped are counted in those lines.
  selftest) ok='^  OK    [a-z_]+: [0-9]+\.[0-9] s'; fehl='^  FEHL  ([a-z_]+: [0-9]+\.[0-9] s|Gegenstandsliste lesbar: |Archiv lesbar: )'
    sprung='^  SPRUNG  [a-z_]+: [0-9]+\.[0-9] s' ;;
  *) fehler "unbekannte Art" ;;
esac
# A check whose protocol gives its own line for an archive it cannot read counts it as skipped.
case $art in modul | build_identity | eigene_builds | scoring) sprung="$sprung|^  (echtes )?Archiv nicht lesbar \(.*\) - uebersprungen\$" ;; esac
case $art in glyphen | paket_lesen) fehlercode=2 ;; esac
# The pack reader's check without any templates, or with damaged ones, ends with 1.
[ "$art" = paket_lesen ] && grep -q -E '^  FEHLER  Wortvorlagen (geladen|lesbar)' "$aus" && fehlercode=1
n_ok=$(zahl "$ok")
n_fehl=$(zahl "$fehl")
n_sprung=$(zahl "$sprung")
if [ $still = ja ]; then
  [ "$n_ok" -eq 0 ] || fehler "eine bestandene Pruefung mit eigener Zeile"
else
  [ $((n_ok + n_fehl + n_sprung)) -gt 0 ] || fehler "keine Pruefung gefunden"
fi
n_ges=$((n_ok + n_fehl))

# The detail stands after the format's separator, and no second one comes before it.
case $art in
  statistik) grep -E "$ok|$fehl" "$aus" | grep -E '   -> ' && fehler "Detail nicht nach \"  -> \"" ;;
  builds) grep -E "$ok|$fehl" "$aus" | grep -E -e '[^ ]  -> ' -e '    -> ' && fehler "Detail nicht nach \"   -> \"" ;;
  # A passing check prints its text alone; a failure its value after "  -> ".
  build_identity | eigene_builds) grep -E "$ok" "$aus" | grep -E '  -> ' && fehler "Wert hinter einer bestandenen Pruefung" ;;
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
    # The block of measured values: time until visible, memory, processor load and
    # the last recognition report (its figures, or only its state when it read no picture).
    grep -A4 -x 'Messwerte' "$aus" | tr '\n' '|' |
      grep -q -E '^Messwerte\|  Zeit bis sichtbar: [0-9]+ ms\|  Speicher: [0-9.]+ MB [^|]*\|  Prozessorlast: [0-9.]+ % eines Kerns von [0-9]+ \(Erkennung (arbeitet – Spiel im Vordergrund|pausiert)\)\|  (Letzter Erkennungsbericht: [a-z_]+, ([0-9]+ von [0-9]+ Feldern, [0-9.e+-]+ ms|kein Bild ausgewertet)|Kein Erkennungsbericht eingegangen\.)\|' ||
      fehler "Block Messwerte nicht in Form" ;;
  # The threads left at the end, listed on a line of their own.
  einstellungen) grep -q -E '^ *Uebrige quarn-Threads: (keine|quarn-.*)$' "$aus" || fehler "keine Zeile der uebrigen Threads" ;;
  videzar) grep -q -E '^  Lebende Fäden:( quarn-[^ ]+)*$' "$aus" || fehler "keine Zeile der lebenden Fäden" ;;
esac

# The closing sentence ends the protocol (before the ART's trailing lines), with
# the skipped count when any was skipped.
if [ "$art" = selftest ]; then
  n_sprung=$(grep -E "$ok|$fehl|$sprung" "$aus" | grep -o -E ', [0-9]+ uebersprungen' | grep -o -E '[0-9]+' | awk '{ s += $1 } END { print s + 0 }')
  if [ "$n_sprung" -gt 0 ]; then zusatz=" ($n_sprung Pruefungen uebersprungen)"; else zusatz=""; fi
elif [ "$n_sprung" -gt 0 ]; then
  case $art in
    statistik | hauptfenster | videzar | modul) zusatz=" ($n_sprung übersprungen)" ;;
    *) zusatz=" ($n_sprung uebersprungen)" ;;
  esac
else
  zusatz=""
fi
# The failed texts as the closing sentence joins them: SEPARATOR and the sed
# expression that cuts a verdict line down to its text.
fehltexte() { grep -E "$fehl" "$aus" | sed -E "$2" | awk -v t="$1" 'NR > 1 { printf "%s", t } { printf "%s", $0 }'; }
# Figures the check adds to its closing sentence from what it measured.
ohne_zahlen() { cat; }
case $art in
  hauptfenster) soll="$n_ok von $n_ges Prüfungen bestanden.$zusatz" ;;
  uebersicht | einstellungen | app_theme | einstellungsspeicher)
    if [ "$n_fehl" -eq 0 ]; then soll="Selbstpruefung BESTANDEN$zusatz"; else soll="Selbstpruefung mit $n_fehl Fehlern$zusatz"; fi ;;
  statistik)
    if [ "$n_fehl" -eq 0 ]; then soll="Alle Prüfungen bestanden.$zusatz"; else soll="$n_fehl FEHLER.$zusatz"; fi ;;
  builds)
    if [ "$n_fehl" -eq 0 ]; then soll="Alle Pruefungen bestanden.$zusatz"
    else soll="$n_fehl FEHLER: $(fehltexte '; ' 's/^  FEHLER  //; s/   -> .*$//')$zusatz"; fi ;;
  videzar)
    if [ "$n_fehl" -eq 0 ]; then soll="BESTANDEN – alle Prüfungen ok.$zusatz"
    else soll="FEHLGESCHLAGEN: $n_fehl Prüfung(en): $(fehltexte ', ' 's/^  \[FEHL\] //; s/  \(.*$//')$zusatz"; fi ;;
  modul) soll="Ergebnis: $n_ok bestanden, $n_fehl fehlgeschlagen$zusatz" ;;
  pfade)
    if [ "$n_fehl" -eq 0 ]; then soll="pfade: alles in Ordnung.$zusatz"
    else soll="$n_fehl FEHLER:"$'\n'"$(fehltexte '\n' 's/^FEHL  //; s/ \(.*\)$//')$zusatz"; fi ;;
  sprache)
    ohne_zahlen() { sed -E 's/\([0-9]+ Schluessel\)/(N)/'; }
    if [ "$n_fehl" -eq 0 ]; then soll="Selbstpruefung BESTANDEN  (N)$zusatz"; else soll="Selbstpruefung mit $n_fehl Fehlern  (N)$zusatz"; fi ;;
  run_schema) soll="  Fehler: $n_fehl$zusatz" ;;
  codex)
    if grep -q -E '^Kompendium nicht verfuegbar: ' "$aus"; then
      [ "$(wc -l < "$aus")" -eq 1 ] || fehler "ohne Kompendium mehr als die eine Zeile"
      soll=$(cat "$aus")
    elif [ "$n_fehl" -eq 0 ]; then soll="Selbstpruefung bestanden.$zusatz"; else soll="Selbstpruefung FEHLGESCHLAGEN.$zusatz"; fi ;;
  videzar_fenster)
    if [ "$n_fehl" -eq 0 ]; then ende="Selbstpruefung beendet - Fenster sauber geschlossen."; else ende="Selbstpruefung MIT FEHLERN beendet."; fi
    soll="$n_ok/$n_ges Pruefungen bestanden."$'\n'"$ende$zusatz" ;;
  glyphen)
    if [ "$n_fehl" -eq 0 ]; then soll="Alle $n_ges Pruefungen bestanden.$zusatz"
    else soll="FEHLER: $(fehltexte '; ' 's/^  FEHLER  //; s/  .*$//')$zusatz"; fi ;;
  shop_preise)
    ohne_zahlen() { sed -E 's#^[0-9]+/[0-9]+ Preise richtig#N#'; }
    if [ "$n_fehl" -eq 0 ]; then soll="N OK$zusatz"; else soll="N FEHLER$zusatz"; fi ;;
  shop_gedaechtnis) soll="$n_ok/$n_ges Pruefungen bestanden.$zusatz" ;;
  build_identity)
    if [ "$n_fehl" -eq 0 ]; then soll="Alle Pruefungen bestanden.$zusatz"
    else soll="$n_fehl FEHLER: $(fehltexte '; ' 's/^  FEHLER //; s/  -> .*$//')$zusatz"; fi ;;
  # The failed texts one per line under "{n} FEHLER:".
  eigene_builds)
    if [ "$n_fehl" -eq 0 ]; then soll="eigene_builds: alle Pruefungen bestanden.$zusatz"
    else soll="$n_fehl FEHLER:"$'\n'"  $(fehltexte '\n  ' 's/^  FEHLER //; s/  -> .*$//')$zusatz"; fi ;;
  spielstand) if [ "$n_fehl" -eq 0 ]; then soll="OK$zusatz"; else soll="$n_fehl Fehler$zusatz"; fi ;;
  scoring) soll="Insgesamt                    : $n_ok von $n_ges bestanden$zusatz" ;;
  paket_lesen)
    if [ "$n_fehl" -eq 0 ]; then soll="BESTANDEN$zusatz"; else soll="$n_fehl Pruefung(en) FEHLGESCHLAGEN$zusatz"; fi ;;
  bildfakten)
    if [ "$n_fehl" -eq 0 ]; then soll="BESTANDEN$zusatz"; else soll="$n_fehl FEHLGESCHLAGEN$zusatz"; fi ;;
  seltenheit_lesen) soll="$n_fehl Fehler$zusatz" ;;
  mitschnitt)
    if [ "$n_fehl" -eq 0 ]; then soll="Selbstpruefung BESTANDEN$zusatz"
    else soll="$n_fehl FEHLER: $(fehltexte '; ' 's/^  FEHLER  //; s/ -> .*$//')$zusatz"; fi ;;
  selftest)
    if [ "$n_fehl" -eq 0 ]; then soll="Alle $n_ges Selbstpruefungen bestanden.$zusatz"
    else soll="$n_ok von $n_ges Selbstpruefungen bestanden, nicht: $(fehltexte ', ' 's/^  FEHL  //; s/: .*$//')$zusatz"; fi ;;
esac
zeilen=$(printf '%s\n' "$soll" | wc -l)
letzte=$(tail -n $((zeilen + nachlauf)) "$aus" | head -n "$zeilen" | ohne_zahlen)
[ "$letzte" = "$soll" ] || fehler "Schlusszeile \"$letzte\", erwartet \"$soll\""
case $art in
  statistik | builds | spielstand | selftest) [ "$(tail -n 2 "$aus" | head -n 1)" = "" ] || fehler "keine Leerzeile vor der Schlusszeile" ;;
esac
# The builds view lists the messages sent to the main window between two empty lines.
if [ "$art" = builds ]; then
  [ "$(tail -n 4 "$aus" | head -n 1)" = "" ] && tail -n 3 "$aus" | head -n 1 | grep -q '^Meldungen an das Hauptfenster: ' ||
    fehler "keine Zeile der Meldungen zwischen zwei Leerzeilen vor der Schlusszeile"
fi
# The exit code follows the failures.
if [ "$n_fehl" -eq 0 ]; then [ "$code" -eq 0 ] || fehler "Ende mit $code ohne Fehler"
else [ "$code" -eq "$fehlercode" ] || fehler "Ende mit $code bei $n_fehl Fehlern"; fi
echo "Protokoll ($art): $n_ok bestanden, $n_fehl fehlgeschlagen, $n_sprung uebersprungen, Schlusszeile in Form"
exit "$code"
