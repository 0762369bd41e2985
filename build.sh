#!/usr/bin/env bash
# Sets up a Debian 12 machine (as root), builds Kalvor, then runs it or its
# tests:  ./build.sh run [FILE.fdb]   |   ./build.sh test [ctest options]
# Safe to run again: only missing packages are installed, the build is
# incremental.
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev qt6-charts-dev qt6-image-formats-plugins libgl-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  libcurl4-openssl-dev libzip-dev libcpp-httplib-dev curl
  xvfb xauth imagemagick fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Run this script as root once, or install them with apt-get." >&2
    exit 1
  fi
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

what=${1:-run}
shift || true
case "$what" in
  run)
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display found: starting Kalvor on a virtual X display (xvfb-run)." >&2
      exec xvfb-run -a -s "-screen 0 1920x1080x24" ./build/kalvor "$@"
    fi
    exec ./build/kalvor "$@"
    ;;
  test)
    cd build
    exec ctest --output-on-failure -j2 "$@"
    ;;
  *)
    echo "usage: $0 run [FILE.fdb] | test [ctest options]" >&2
    exit 2
    ;;
esac
