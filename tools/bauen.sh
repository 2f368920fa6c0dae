#!/usr/bin/env bash
# Set-up, build and run on Debian 12, as root:
#   bash tools/bauen.sh starten   installs what is missing, builds, starts the program
#   bash tools/bauen.sh testen    installs what is missing, builds, runs every test
set -euo pipefail
cd "$(dirname "$0")/.."

PAKETE=(g++ cmake ninja-build pkg-config
  libopencv-dev libpng-dev libjpeg-dev tcl8.6-dev tk8.6-dev zlib1g-dev libbz2-dev nlohmann-json3-dev libsimdjson-dev libcurl4-openssl-dev
  libssl-dev libicu-dev libfmt-dev libcli11-dev libx11-dev libxext-dev libxfixes-dev libxdamage-dev libxcomposite-dev
  fonts-liberation2 tidy chromium libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-utils xdotool xdg-utils openbox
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

BAU=${QV_BAU:-build}
cmake -S . -B "$BAU" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BAU" -j "$(nproc)"

mit_anzeige() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 3440x1440x24" "$@"; fi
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
    mit_anzeige ctest --test-dir "$BAU" -j "$(nproc)" --output-on-failure --timeout 600
    ;;
  *)
    echo "Aufruf: bash tools/bauen.sh starten|testen" >&2
    exit 2
    ;;
esac
