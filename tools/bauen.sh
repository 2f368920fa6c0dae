#!/usr/bin/env bash
# Set-up, build and run on Debian 12, as root:
#   bash tools/bauen.sh starten   installs what is missing, builds, starts the program
#   bash tools/bauen.sh testen    installs what is missing, builds, runs every test
#   bash tools/bauen.sh asan      the same suite built with AddressSanitizer and UBSan (build-asan)
#   bash tools/bauen.sh tsan      the app, overlay and views tests with ThreadSanitizer (build-tsan)
# QV_JOBS sets the build's and the tests' jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."

PAKETE=(g++ cmake ninja-build pkg-config
  libopencv-dev libpng-dev libjpeg-dev tcl8.6-dev tk8.6-dev zlib1g-dev libbz2-dev nlohmann-json3-dev libsimdjson-dev libcurl4-openssl-dev
  libssl-dev libicu-dev libfmt-dev libcli11-dev libx11-dev libxext-dev libxfixes-dev libxdamage-dev libxcomposite-dev
  fonts-liberation2 fonts-dejavu-core fonts-freefont-ttf fonts-liberation
  fonts-urw-base35 fonts-open-sans fonts-comfortaa fonts-oldstandard fonts-sil-gentium fonts-play fonts-lato fonts-crosextra-caladea tidy chromium desktop-file-utils libgtest-dev libgmock-dev librapidcheck-dev libbenchmark-dev xvfb xauth x11-utils xdotool xdg-utils openbox
  clang-16 libclang-rt-16-dev)

fehlende=()
for p in "${PAKETE[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || fehlende+=("$p")
done
if [ ${#fehlende[@]} -gt 0 ]; then
  echo "Installiere: ${fehlende[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${fehlende[@]}"
fi

JOBS=${QV_JOBS:-$(nproc)}
SANITIZER=
case "${1:-}" in
  asan) SANITIZER=address,undefined; BAU=${QV_BAU:-build-asan} ;;
  tsan) SANITIZER=thread; BAU=${QV_BAU:-build-tsan} ;;
  *) BAU=${QV_BAU:-build} ;;
esac
# -g1 keeps function names and line tables for stack traces and costs a third less
# compile time than full debug information; a developer's own tree chooses its own.
cmake -S . -B "$BAU" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  "-DQV_SANITIZE=$SANITIZER" >/dev/null
cmake --build "$BAU" -j "$JOBS"

# Findings end the process (the build sets -fno-sanitize-recover); the suppressions
# name third-party libraries only. Every report goes to a file of its own below
# $BAU/sanitizer-funde: a finding in a child process whose failure a test expects
# (a command that must end with 1) would otherwise pass unseen.
SAN=$PWD/tools/sanitizer
FUNDE=$PWD/$BAU/sanitizer-funde
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:log_path=$FUNDE/asan"
export LSAN_OPTIONS="suppressions=$SAN/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$FUNDE/ubsan"
export TSAN_OPTIONS="suppressions=$SAN/tsan.supp:halt_on_error=1:second_deadlock_stack=1:report_thread_leaks=1:log_path=$FUNDE/tsan"

# Runs the tests, then shows every report the sanitizers wrote and fails when there is one.
mit_befunden() {
  rm -rf "$FUNDE"
  mkdir -p "$FUNDE"
  local code=0
  mit_anzeige "$@" || code=$?
  local berichte
  berichte=$(grep -l -E 'ERROR: (Address|Leak|Thread)Sanitizer|WARNING: ThreadSanitizer|runtime error:' "$FUNDE"/* 2>/dev/null || true)
  if [ -n "$berichte" ]; then
    for b in $berichte; do echo "===== $b"; cat "$b"; done
    echo "Sanitizer-Befunde: $(echo "$berichte" | wc -l) (in $FUNDE)" >&2
    [ "$code" -ne 0 ] || code=1
  else
    echo "Sanitizer-Befunde: 0"
  fi
  return "$code"
}

mit_anzeige() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else bash tools/mit_anzeige.sh 3440x1440 "$@"; fi
}

case "${1:-}" in
  starten)
    shift
    mit_anzeige "$BAU/tools/QuarnVidezar" "$@"
    ;;
  testen)
    # The fuzz targets' clang tree is built here, as a build step, so that the short
    # fuzz run in the tests only runs them (a second build is a no-op).
    bash tools/fuzz.sh --nur-bauen --bau "$BAU/fuzz-bau"
    mit_anzeige ctest --test-dir "$BAU" -j "$JOBS" --output-on-failure --timeout 600
    ;;
  asan)
    # The fuzz run builds its own sanitizer tree with clang: nothing to add here.
    mit_befunden ctest --test-dir "$BAU" -j "$JOBS" --output-on-failure --timeout 1800 -LE '^fuzz$'
    ;;
  tsan)
    mit_befunden ctest --test-dir "$BAU" -j "$JOBS" --output-on-failure --timeout 1800 -L '^(app|overlay|views)$'
    ;;
  *)
    echo "Aufruf: bash tools/bauen.sh starten|testen|asan|tsan" >&2
    exit 2
    ;;
esac
