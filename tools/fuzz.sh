#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer,
# libFuzzer) and runs each for a bounded time on a copy of its seed corpus.
#   bash tools/fuzz.sh [--sekunden N] [--bau ORDNER] [--nur-bauen] [ziel ...]
# Ends 0 when every target ran its time without a finding; a finding leaves its input
# as crash-*/leak-*/timeout-* in the target's work folder below the build folder and ends 1.
# A time-out is told apart from a crash: it counts as a finding only when its input
# hangs again when run on its own.
# --nur-bauen builds every target and runs none (the test command's build step).
set -euo pipefail
cd "$(dirname "$0")/.."
QUELLE=$PWD

SEKUNDEN=60
BAU=${QV_FUZZ_BAU:-build-fuzz}
ZIELE=()
NUR_BAUEN=0
while [ $# -gt 0 ]; do
  case "$1" in
    --sekunden) SEKUNDEN=$2; shift 2 ;;
    --bau) BAU=$2; shift 2 ;;
    --nur-bauen) NUR_BAUEN=1; shift ;;
    -h|--help) sed -n 2,9p "$0"; exit 0 ;;
    -*) echo "unbekannte Option: $1" >&2; exit 2 ;;
    *) ZIELE+=("$1"); shift ;;
  esac
done
BAU=$(realpath -m "$BAU")
if [ ${#ZIELE[@]} -eq 0 ]; then
  ZIELE=(spielstand archiv einstellungen eigene_builds itemliste shop_gedaechtnis datawin auftrag merkzettel
    spieltexte kompendium gegner_archiv bot_builds statistik)
fi

CLANG=${QV_CLANG:-clang++-16}
command -v "$CLANG" >/dev/null || { echo "$CLANG fehlt (Paket clang-16, libclang-rt-16-dev)" >&2; exit 2; }

# libstdc++ 12 offers std::expected only when the compiler announces C++20 concepts in
# full; clang 16 compiles it but announces an older level.
FLAGGEN="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
FLAGGEN+=" -Wno-macro-redefined -D__cpp_concepts=202002L"
STARTER=()
command -v ccache >/dev/null && STARTER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

export ASAN_OPTIONS=detect_leaks=0  # the build's own helper programs are not under test
# -O1 with line tables only: what a fuzz run needs for its stack traces, at two
# thirds of the compile time of -O2 -g.
cmake -S "$QUELLE" -B "$BAU" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$CLANG" \
  "${STARTER[@]}" -DCMAKE_CXX_FLAGS="$FLAGGEN" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
  -DQV_FUZZ=ON -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
PROGRAMME=()
for z in "${ZIELE[@]}"; do PROGRAMME+=("fuzz_$z"); done
[ $NUR_BAUEN -eq 1 ] && PROGRAMME=(fuzz_alle)
cmake --build "$BAU" -j "${QV_FUZZ_JOBS:-$(nproc)}" --target "${PROGRAMME[@]}"
[ $NUR_BAUEN -eq 1 ] && exit 0

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A unit that runs longer than this is a time-out, told apart from a crash by its exit code.
ZEITLIMIT=20
ZEITLIMIT_CODE=70

# A time-out says how long one input took, which a busy machine stretches: the input
# runs once more on its own. Finished then, it was the load and no finding (said,
# with the time it took); stuck again, it hangs, and that is a finding.
zeitlimit() {
  local z=$1 arbeit=$2 eingabe
  eingabe=$(ls "$arbeit"/timeout-* 2>/dev/null | head -n 1 || true)
  if [ -n "$eingabe" ] && "$BAU/fuzz/fuzz_$z" -timeout=$ZEITLIMIT -timeout_exitcode=$ZEITLIMIT_CODE "$eingabe" \
      >"$arbeit/wiederholung.log" 2>&1; then
    echo "ZEITLIMIT in $z unter Last (${ZEITLIMIT} s), allein wiederholt ohne Befund:" \
      "$(grep -o 'in [0-9]* ms' "$arbeit/wiederholung.log" || true)"
    return 0
  fi
  if [ -n "$eingabe" ]; then
    echo "ZEITLIMIT in $z: die Eingabe haengt auch allein ($eingabe):"
  else
    echo "ZEITLIMIT in $z ohne aufbewahrte Eingabe (in $arbeit):"
  fi
  tail -40 "$arbeit/lauf.log"
  return 1
}

fehler=0
for z in "${ZIELE[@]}"; do
  arbeit="$BAU/fuzz-lauf/$z"
  rm -rf "$arbeit"
  mkdir -p "$arbeit/korpus"
  cp -r "$QUELLE/fuzz/korpus/$z/." "$arbeit/korpus/" 2>/dev/null || true
  echo "== $z: $SEKUNDEN s"
  # The kept regression inputs first: each must pass as it is.
  if [ -d "$QUELLE/fuzz/funde/$z" ] && ! "$BAU/fuzz/fuzz_$z" "$QUELLE/fuzz/funde/$z"/* >"$arbeit/funde.log" 2>&1; then
    echo "FUND in den aufbewahrten Eingaben von $z:"; tail -40 "$arbeit/funde.log"; fehler=1; continue
  fi
  # Every target gets the numbers at the edges of their types as words to insert.
  code=0
  (cd "$arbeit" && "$BAU/fuzz/fuzz_$z" -max_total_time="$SEKUNDEN" -max_len=65536 -rss_limit_mb=2048 \
    -timeout=$ZEITLIMIT -timeout_exitcode=$ZEITLIMIT_CODE -print_final_stats=1 -dict="$QUELLE/fuzz/randzahlen.dict" \
    korpus >lauf.log 2>&1) || code=$?
  if [ $code -eq 0 ]; then
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$arbeit/lauf.log" | sed "s/^/   /"
  elif [ $code -eq $ZEITLIMIT_CODE ]; then
    zeitlimit "$z" "$arbeit" || fehler=1
  else
    echo "FUND in $z (Eingabe in $arbeit):"; tail -60 "$arbeit/lauf.log"; fehler=1
  fi
done
exit $fehler
