#!/bin/bash
# The self-checks against the data a user may have: each command runs in a fresh
# root of one kind and must end with 0 or its failure code (never a signal or a hang;
# see fehlschlag below), print its console protocol in form (protokoll.sh), leave the
# own builds and the settings byte for byte as they were and the data folder as it was
# (nothing set aside, renamed, written or left there), leave no backup of them behind,
# report no write into the user's folders that did not happen there and name no
# picture that is gone when it ended; on the probe archive, and in the installed
# program on it, every check must pass.
#
#   selbsttest_tabelle.sh ART QUARN_DEV QUARNVIDEZAR VORLAGE BEFEHL...
#
# ART      leer (no archive) | niederlagen (only defeats) | probe (the 14-run probe
#          archive) | form-N (an archive of N runs written by $QV_ARCHIV_ERZEUGEN, three
#          of its groups named after meta builds, the first past 20 decided runs) |
#          kaputt (the probe root with codex.json and items.json damaged) |
#          installiert (the probe root, QUARN_DEV and QUARNVIDEZAR being an installed
#          copy's, run with no source or build tree reachable: QV_VERSTECKEN below) |
#          ohne_bilder (the probe root without reference pictures) | bilder_kaputt
#          (the probe root with every reference picture cut in half) |
#          nutzerdateien_kaputt (the probe root with verlauf.json cut to 5,000 bytes,
#          eigene_builds.json no JSON and config.json a few keys, as the user wrote
#          them) | ohne_konfig (the probe root without config.json); the other
#          roots have the reference pictures
# VORLAGE  an archive of seven runs (daten/data/verlauf.json) the defeats are made from
# BEFEHL   a quarn-dev module run without arguments, or "QuarnVidezar" for the main
#          window's self-check; "name:arg" passes one argument (sprache:--pruefen)
# Run it under a display (tools/mit_anzeige.sh) for the checks with windows.
set -u
art=$1 dev=$(realpath "$2") app=$(realpath "$3") vorlage=$(realpath -m "$4")
shift 4
hier=$(dirname "$(realpath "$0")")
protokoll=$hier/protokoll.sh
frist=${QV_TABELLE_FRIST:-400}

# The installed copy runs as on a user's machine, with no source or build tree to reach
# (QV_VERSTECKEN names them): this script goes on from a copy of itself, outside them,
# under ohne_quellbaum.sh. The installation is the prefix whose bin holds QUARN_DEV.
if [ "$art" = installiert ] && [ -z "${QV_OHNE_QUELLBAUM:-}" ]; then
  kopie=$(mktemp -d "${TMPDIR:-/tmp}/qv-tabelle-skripte.XXXXXX")
  cp "$0" "$protokoll" "$hier/ohne_quellbaum.sh" "$kopie/"
  code=0
  QV_OHNE_QUELLBAUM=1 bash "$kopie/ohne_quellbaum.sh" "$(dirname "$(dirname "$dev")")" \
    bash "$kopie/$(basename "$0")" "$art" "$dev" "$app" "$vorlage" "$@" || code=$?
  rm -rf "$kopie"
  exit $code
fi
export QV_ZEITEN_NUR_MELDEN=1

eigene='{"version": 1, "builds": [{"slug": "eigen-tabellenprobe", "name": "Tabellenprobe", "tier": null, "description": "Von Hand angelegt.", "items": ["eis"], "core": ["eis"], "flex": [], "url": null, "herkunft": "eigen", "notiz": "bleibt"}]}'
konfig='{"version": 2, "videzar": {"aktiv": false, "deckkraft": 77}}'

vorbereiten() {
  local w=$1
  mkdir -p "$w/daten/data" "$w/lokal/QuarnVidezar" "$w/heim" "$w/roaming" "$w/laufwerke"
  # Seeded first, so that what the kind changes is not replaced by the shipped data.
  "$dev" pfade > "$w/vorbereitung.log" 2>&1 || true
  # The reference pictures the picture checks compare with; two kinds lack them or have
  # them damaged, the others differ in the data.
  if [ "$art" != ohne_bilder ]; then
    "$dev" referenzbild >> "$w/vorbereitung.log" 2>&1 || return 1
  fi
  if [ "$art" = bilder_kaputt ]; then
    sed -n 's/^Referenzbild geschrieben: //p' "$w/vorbereitung.log" | while IFS= read -r bild; do
      truncate -s $(($(stat -c %s "$bild") / 2)) "$bild" || exit 1
    done || return 1
  fi
  case $art in
    leer) rm -f "$w/daten/data/verlauf.json" ;;
    niederlagen)
      sed -e 's/"ergebnis": "[a-z]*"/"ergebnis": "niederlage"/' "$vorlage/daten/data/verlauf.json" \
        > "$w/daten/data/verlauf.json" ;;
    # The probe root has everything a check needs short of the game. The damaged root
    # is that root with two data files broken, so every check meets them.
    probe | installiert | kaputt | ohne_bilder | bilder_kaputt | nutzerdateien_kaputt | ohne_konfig)
      "$dev" view_statistik --probearchiv >> "$w/vorbereitung.log" 2>&1 || return 1
      if [ "$art" = kaputt ]; then
        printf '{ "items": [ {"slug": "eis", "name": ' > "$w/daten/data/items.json"
        printf '{"version": 3, "eintraege": {"eis": [1, 2' > "$w/daten/data/codex.json"
      fi ;;
    form-*)
      "${QV_ARCHIV_ERZEUGEN:?der Archiverzeuger fehlt}" --laeufe "${art#form-}" --meta-gruppen 3 --gruppen 5 \
        >> "$w/vorbereitung.log" 2>&1 || return 1 ;;
    # Long item and build names in the data set, as a user's list may give them.
    lang-*)
      "${QV_ARCHIV_ERZEUGEN:?der Archiverzeuger fehlt}" --laeufe "${art#lang-}" --meta-gruppen 3 --lange-namen --saat 9 \
        >> "$w/vorbereitung.log" 2>&1 || return 1 ;;
    *) echo "unbekannte Art: $art" >&2; return 1 ;;
  esac
  printf '%s\n' "$eigene" > "$w/daten/data/eigene_builds.json"
  printf '%s\n' "$konfig" > "$w/lokal/QuarnVidezar/config.json"
  # The settings store completes a file of a few keys with its defaults when it
  # loads it, whoever loads it; what must stay is the user's complete file. A
  # self-check loads no file of the user's: there it stays as the user wrote it.
  "$dev" einsenden --stand >> "$w/vorbereitung.log" 2>&1 || return 1
  case $art in
    nutzerdateien_kaputt)
      printf '%s\n' "$konfig" > "$w/lokal/QuarnVidezar/config.json"
      truncate -s 5000 "$w/daten/data/verlauf.json"
      printf '{"version": 1, "builds": [{"slug": "eigen-' > "$w/daten/data/eigene_builds.json" ;;
    ohne_konfig) rm -f "$w/lokal/QuarnVidezar/config.json" ;;
  esac
  # The user's files as they are before any check: each stays byte for byte, or absent.
  for datei in daten/data/eigene_builds.json daten/data/verlauf.json lokal/QuarnVidezar/config.json; do
    if [ -e "$w/$datei" ]; then sha256sum < "$w/$datei"; else echo fehlt; fi > "$w/$(basename "$datei").vorher"
  done
  datenordner "$w" > "$w/datenordner.vorher"
}

# The user's data folder: every folder, and every file with its bytes' sum, sorted. A
# check leaves it as it was: nothing moved aside, renamed, written or added.
datenordner() {
  (cd "$1/daten/data" 2>/dev/null && { find . -type d -printf '%p/\n'; find . -type f -print0 | xargs -0 -r sha256sum |
    awk '{ print substr($0, index($0, "  ") + 2) "\t" $1 }'; } | sort)
}

# The console protocol each command prints (protokoll.sh); "-" for the commands
# that are no self-check of the frame (a report, photos, the catalog audit).
protokollart() {
  case $1 in
    sprache:--pruefen) echo - ;;
    pfade | sprache | run_schema | shop_preise | shop_gedaechtnis | paket_lesen | bildfakten | seltenheit_lesen | \
      build_identity | eigene_builds | scoring | app_theme | videzar_fenster | uebersicht | selftest) echo "$1" ;;
    ocr_probe) echo glyphen ;;
    savefile) echo spielstand ;;
    app_config) echo einstellungsspeicher ;;
    autolog) echo mitschnitt ;;
    view_einstellungen) echo einstellungen ;;
    view_videzar) echo videzar ;;
    view_builds) echo builds ;;
    view_statistik) echo statistik ;;
    QuarnVidezar) echo hauptfenster ;;
    ausfuhr | begegnung_lesen | begegnungen | capture | einsenden | game_control | gegner_archiv | gegner_lesen | \
      matcher | rovaz | spielversion | sprites_aus_spiel:--pruefen | update | version | zwischenbilder) echo modul ;;
    *) echo - ;;
  esac
}

wurzeln_setzen() {
  export QUARN_DATEN="$1/daten" LOCALAPPDATA="$1/lokal" HOME="$1/heim" APPDATA="$1/roaming"
  export QUARN_LAUFWERKE="$1/laufwerke" QUARN_REGISTRY="$1/registry.json"
}

# Every file and folder below a path with its time, size and inode, sorted.
stand() { find "$1" -printf '%p\t%T@\t%s\t%i\n' 2>/dev/null | sort; }

# The root of this kind is prepared once; every command gets a fresh copy of it.
muster=$(mktemp -d "${TMPDIR:-/tmp}/qv-tabelle-muster.XXXXXX")
vorher=$(mktemp "${TMPDIR:-/tmp}/qv-tabelle-stand.XXXXXX")
trap 'rm -rf "$muster" "$vorher"' EXIT
wurzeln_setzen "$muster"
if ! vorbereiten "$muster"; then
  echo "FEHL  $art: Wurzel nicht vorbereitet"
  cat "$muster/vorbereitung.log"
  exit 1
fi

fehler=0
for befehl in "$@"; do
  wurzel=$(mktemp -d "${TMPDIR:-/tmp}/qv-tabelle.XXXXXX")
  cp -a "$muster/." "$wurzel/"
  wurzeln_setzen "$wurzel"
  if [ "$befehl" = QuarnVidezar ]; then
    aufruf=("$app" --selbsttest)
  else
    aufruf=("$dev" ${befehl/:/ })
  fi
  form=$(protokollart "$befehl")
  [ "$form" = - ] || aufruf=(bash "$protokoll" "$form" "${aufruf[@]}")
  # The main window keeps its console in its start-up log.
  [ "$befehl" != QuarnVidezar ] || aufruf=(env QV_PROTOKOLL_DATEI="$wurzel/lokal/QuarnVidezar/protokoll/start.log" "${aufruf[@]}")
  # QV_SPIELFENSTER (the fake game window) and QV_SPIELBILD: the main window's check
  # runs while a game runs, which it needs to pass.
  spiel=
  if [ "$befehl" = QuarnVidezar ] && [ -n "${QV_SPIELFENSTER:-}" ]; then
    mkdir -p "$wurzel/spiel"
    cp "$QV_SPIELFENSTER" "$wurzel/spiel/quarnRovaz.exe"
    "$wurzel/spiel/quarnRovaz.exe" --bild "$QV_SPIELBILD" --breite 1280 --hoehe 720 --x 100 --y 80 --fokus \
      > "$wurzel/spiel.log" 2>&1 &
    spiel=$!
    for _ in $(seq 100); do grep -q bereit "$wurzel/spiel.log" 2>/dev/null && break; sleep 0.1; done
  fi
  # What the root holds before the command: a write the command claims must show against it.
  stand "$wurzel" > "$vorher"
  start=$(date +%s)
  code=0
  (cd "$wurzel" && timeout -k 10 "$frist" "${aufruf[@]}") > "$wurzel/ausgabe.log" 2>&1 < /dev/null || code=$?
  if [ -n "$spiel" ]; then kill "$spiel" 2>/dev/null; wait "$spiel" 2>/dev/null; fi
  dauer=$(( $(date +%s) - start ))
  gruende=()
  # A check's documented failures, not a crash: matcher and rovaz end with 2 when a
  # check failed; paket_lesen with 2 when a check failed and with 1 without any templates.
  # ocr_probe with 2 when it read a spot wrong.
  case ${befehl%%:*} in matcher | rovaz | paket_lesen | ocr_probe) fehlschlag="1 2" ;; *) fehlschlag=1 ;; esac
  if grep -q PROTOKOLLFEHLER "$wurzel/ausgabe.log"; then
    gruende+=("Protokoll nicht in Form: $(grep -m 1 PROTOKOLLFEHLER "$wurzel/ausgabe.log")")
  elif [ $code -ne 0 ] && [[ " $fehlschlag " != *" $code "* ]]; then
    gruende+=("Ende mit $code (kein 0 oder ${fehlschlag// / oder })")
  fi
  # A step whose ready condition cannot come in this root is left out up front, never
  # waited out.
  if cat "$wurzel/ausgabe.log" "$wurzel/lokal/QuarnVidezar/protokoll/start.log" 2>/dev/null | grep -q 's nicht erreicht; nicht gelaufen'; then
    gruende+=("ein Schritt wartete seine Bedingung vergeblich ab")
  fi
  # A check that works on a temporary copy names the user's files and pictures, never the
  # copy's, which are gone when it ended.
  kopie=$(cat "$wurzel/ausgabe.log" "$wurzel/lokal/QuarnVidezar/protokoll/start.log" 2>/dev/null |
    grep -o -E "/[^ '\"()]*/daten/(data|shots)/[^ '\"():,]*" | grep -v -F "$wurzel/" | head -n 1)
  [ -z "$kopie" ] || gruende+=("nennt die Arbeitskopie statt der Datei des Nutzers: $kopie")
  # A write it reports into the user's folders happened there: one into its copy is
  # named as the check's copy ("Arbeitskopie von ..."), never as the user's file.
  ausgabe=$(cat "$wurzel/ausgabe.log" "$wurzel/lokal/QuarnVidezar/protokoll/start.log" 2>/dev/null)
  while IFS= read -r pfad; do
    if [ "$(stand "$pfad")" = "$(awk -F '\t' -v p="$pfad" '$1 == p || index($1, p "/") == 1' "$vorher")" ]; then
      gruende+=("meldet eine Schreibung, die nicht stattfand: $pfad")
      break
    fi
  done < <(printf '%s\n' "$ausgabe" | grep -E '(gespeichert|geschrieben|erneuert)' | grep -v -E 'nicht (gespeichert|geschrieben)' |
    grep -o -E "(Arbeitskopie von )?$wurzel/[^ '\"():,;]*" | grep -v '^Arbeitskopie von ' | sed 's/\.*$//' | sort -u)
  # A picture it offers the user to look at, or names in the user's folders without
  # calling it missing, is there after it ended: never inside its temporary copy.
  while IFS= read -r bild; do
    if [ ! -e "$bild" ]; then
      gruende+=("nennt ein Bild, das danach fehlt: $bild")
      break
    fi
  done < <({ printf '%s\n' "$ausgabe" | grep -E '(Pruefbild|Bild|Bilder): |Fotos (nach|in) ' | grep -v 'nicht schreibbar' |
      grep -o -E "/[^ '\"():,;]+" | sed 's/\.*$//'
    printf '%s\n' "$ausgabe" | grep -v -E 'fehlt|nicht (lesbar|schreibbar)|Arbeitskopie von ' |
      grep -o -E "$wurzel/[^ '\"():,;]+\.(png|jpg|jpeg)"; } | sort -u)
  # savefile needs the game's save file, which no root here has: it fails by its design.
  # The update check can't reach the website from here and skips what needs it (its
  # check against a stand-in website is the test Update.EntwicklerbefehlUndSelbstpruefung).
  # The installed main window runs without a game here, and "Spiel wird erkannt" fails
  # without one.
  # Without the reference pictures, or with them damaged, every check passes all the same
  # (what needs a picture is skipped) but those whose own line ends them for a picture
  # they cannot read (protokoll.sh holds them to that line and its code).
  bestehen=nein
  case $art in probe | installiert | ohne_bilder | bilder_kaputt | ohne_konfig | form-* | lang-*) bestehen=ja ;; esac
  # A new user's archive (none, or only defeats) lacks what some lines need: those are
  # skipped, and the checks pass. (The defeats here are the template's bare records,
  # without towers, which the statistics check's screens need.)
  case $art/$befehl in leer/view_builds | leer/view_statistik | niederlagen/view_builds) bestehen=ja ;; esac
  case $befehl in savefile) bestehen=nein ;; QuarnVidezar) [ "$art" = probe ] || bestehen=nein ;; esac
  # Without its sources the catalog check fails its one check of every key's use, which
  # a build without them cannot vouch for, and the self-test of every module with it.
  case $art/$befehl in installiert/sprache | installiert/selftest) bestehen=nein ;; esac
  eigene_zeile=nein
  case $art in
    ohne_bilder | bilder_kaputt)
      case $befehl in
        # A damaged picture ends them as a missing one does: nothing was read either way.
        matcher | rovaz | ocr_probe | gegner_lesen | begegnung_lesen) eigene_zeile=ja ;;
      esac ;;
  esac
  if [ $eigene_zeile = ja ]; then
    bestehen=nein
    grep -q -E '^Protokoll \([a-z_]+\): Referenzbild nicht lesbar' "$wurzel/ausgabe.log" ||
      gruende+=("nicht die eigene Zeile für ein Referenzbild, das fehlt oder nicht lesbar ist")
  fi
  if [ $bestehen = ja ] && [ $code -ne 0 ]; then
    gruende+=("auf dem Probearchiv nicht bestanden ($code)")
  fi
  for datei in daten/data/eigene_builds.json daten/data/verlauf.json lokal/QuarnVidezar/config.json; do
    jetzt=$(if [ -e "$wurzel/$datei" ]; then sha256sum < "$wurzel/$datei"; else echo fehlt; fi)
    [ "$jetzt" = "$(cat "$wurzel/$(basename "$datei").vorher")" ] || gruende+=("$(basename "$datei") verändert oder angelegt")
  done
  # What a command writes there by its purpose: the digit templates ocr_probe and
  # shop_preise cut anew, and the report (no self-check), which renews the archive's mirror
  # and reads the archive as the program does.
  case ${befehl%%:*} in ocr_probe) frei='^ziffern/' ;; shop_preise) frei='^preis_ziffern/' ;; bericht) frei= ;; *) frei='^$' ;; esac
  anders=$(diff <(datenordner "$wurzel") "$wurzel/datenordner.vorher" | sed -n 's/^[<>] \.\/\([^\t]*\).*/\1/p' |
    { [ -z "$frei" ] || grep -v -E "$frei"; } | sort -u | head -n 5 | tr '\n' ' ')
  [ -z "$anders" ] || gruende+=("im Datenordner verändert, angelegt oder entfernt: ${anders% }")
  # A file set aside that a line names lies in the user's folder when the check ended.
  while IFS= read -r name; do
    [ -e "$wurzel/daten/data/$name" ] || { gruende+=("nennt eine beiseitegelegte Datei, die es nicht gibt: $name"); break; }
  done < <(printf '%s\n' "$ausgabe" | grep -o -E '[a-z_]+\.defekt-[0-9]+-[0-9]+\.json' | sort -u)
  # An address it names stays, or the line says it is a temporary report.
  while IFS= read -r adresse; do
    [ -e "${adresse#file://}" ] || { gruende+=("nennt eine Adresse, die danach fehlt: $adresse"); break; }
  done < <(printf '%s\n' "$ausgabe" | grep -v 'Probebericht' | grep -o -E "file://[^ '\"()]+" | sort -u)
  # The main window's check speaks to whoever started it too, not only into its log.
  if [ "$befehl" = QuarnVidezar ] && ! grep -q -E 'Prüfungen bestanden\.' "$wurzel/ausgabe.log"; then
    gruende+=("Hauptfenster: kein Schlusssatz auf der Konsole")
  fi
  # Without a game the main window's game check could not run: skipped, never failed.
  # Game processes are found machine-wide, so a fake game another test runs at the same
  # time is a game here too: then the check passes.
  if [ "$befehl" = QuarnVidezar ] && [ -z "$spiel" ] &&
    ! grep -q -x -e '  SPRUNG  Spiel wird erkannt  – kein Spiel läuft (kein Prozess quarnRovaz.exe)' \
      -e '  OK    Spiel wird erkannt' "$wurzel/ausgabe.log"; then
    gruende+=("Hauptfenster ohne Spiel: \"Spiel wird erkannt\" nicht übersprungen")
  fi
  # The lines the kind of root must bring out: the check's own line for an unreadable
  # archive, its reason where a check skips, the user's settings file as it is. A line
  # of `einmal` stands exactly once.
  muss=() darf_nicht=() einmal=()
  # An archive that can't be read is not one without wins.
  ohne_siege='ohne Siege? im Archiv|weniger als zwei Siege|^0 Siege im echten Archiv$'
  case $art/$befehl in
    nutzerdateien_kaputt/ausfuhr) muss=('^  echtes Archiv nicht lesbar \(.+\) - uebersprungen$') ;;
    nutzerdateien_kaputt/build_identity)
      muss=('^  Archiv nicht lesbar \(.+\) - uebersprungen$'); darf_nicht=('Archiv leer') ;;
    # The user's archive can't be read: the self-test fails on that one cause, named once
    # with the user's file, and on nothing else; the modules keep their own lines for it.
    nutzerdateien_kaputt/selftest)
      muss=('^  Archiv nicht lesbar \(.+\) - uebersprungen$' '^[0-9]+ von [0-9]+ Selbstpruefungen bestanden, nicht: Archiv lesbar( \(.*\))?$')
      darf_nicht=('Archiv leer' "$ohne_siege")
      einmal=("^  FEHL  Archiv lesbar: verlauf\\.json nicht lesbar: $wurzel/daten/data/verlauf\\.json: .+$" '^  FEHL  ')
      [ $code -eq 1 ] || gruende+=("besteht mit einem Archiv, das nicht lesbar ist (Ende $code)") ;;
    nutzerdateien_kaputt/eigene_builds)
      muss=('^  eigene_builds.json: vorhanden$' '^  Archiv nicht lesbar \(.+\) - uebersprungen$'); darf_nicht=("$ohne_siege") ;;
    ohne_konfig/app_config | ohne_konfig/selftest) muss=('^  Datei:  .*/config.json \(noch nicht da\)$') ;;
    # What needs the sources is skipped with that reason, or fails where its own line says
    # so; nothing is passed over no sources.
    installiert/sprache)
      muss=('^  SPRUNG  Kein benutzter Schluessel fehlt im Katalog  -> keine Quelltexte neben dem Programm$')
      einmal=('^  FEHL  Kein Katalogschluessel ohne Nutzung im Projekt  -> ' '^  FEHL  ')
      [ $code -eq 1 ] || gruende+=("besteht ohne Quelltexte (Ende $code)") ;;
    installiert/selftest)
      muss=('^[0-9]+ von [0-9]+ Selbstpruefungen bestanden, nicht: sprache \([0-9]+ Pruefungen uebersprungen\)$')
      [ $code -eq 1 ] || gruende+=("besteht ohne Quelltexte (Ende $code)") ;;
  esac
  for z in "${muss[@]}"; do grep -q -E "$z" "$wurzel/ausgabe.log" || gruende+=("keine Zeile $z"); done
  for z in "${darf_nicht[@]}"; do ! grep -q -E "$z" "$wurzel/ausgabe.log" || gruende+=("Zeile mit $z"); done
  for z in "${einmal[@]}"; do
    n=$(grep -c -E "$z" "$wurzel/ausgabe.log")
    [ "$n" -eq 1 ] || gruende+=("$n statt einer Zeile $z")
  done
  reste=$(find "$wurzel" \( -name '*.vor-selbsttest' -o -name '*.selbstpruefung' \) -printf '%P ' 2>/dev/null)
  [ -z "$reste" ] || gruende+=("Sicherungen übrig: $reste")
  if [ ${#gruende[@]} -eq 0 ]; then
    echo "ok    $art/$befehl: Ende $code, ${dauer} s"
  else
    fehler=$((fehler + 1))
    echo "FEHL  $art/$befehl: $(IFS=';'; echo "${gruende[*]}"), ${dauer} s"
    echo "----- Ausgabe von $befehl (Ende) -----"
    tail -n 40 "$wurzel/ausgabe.log"
    # The program writes into its start-up log, not onto the console.
    if [ "$befehl" = QuarnVidezar ]; then
      echo "----- $befehl: protokoll/start.log (Ende) -----"
      tail -n 60 "$wurzel/lokal/QuarnVidezar/protokoll/start.log" 2>&1
      [ -z "$spiel" ] || { echo "----- Spielfenster -----"; tail -n 10 "$wurzel/spiel.log"; }
    fi
    echo "-----"
  fi
  rm -rf "$wurzel"
done
echo "$fehler von $# Befehlen fehlgeschlagen ($art)"
[ $fehler -eq 0 ]
