#!/usr/bin/env bash
# Sets up a Debian 12 machine (as root), builds Kalvor, then runs it or its
# tests:  ./build.sh run [FILE.fdb]   |   ./build.sh test [ctest options]
# Safe to run again: only missing packages are installed, the build is
# incremental.
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-charts-dev qt6-image-formats-plugins libgl-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  libcurl4-openssl-dev libzip-dev libxlsxwriter-dev libcpp-httplib-dev curl libsane-dev libsane1
  xvfb xauth imagemagick fonts-dejavu-core
  python3 python3-html5lib
)

# Each name is the package dpkg lists once it is installed (not a name apt
# only resolves to another), so that a second run finds them all and needs
# no network.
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
    # The stand-in catalogue service on loopback, so that the catalogue
    # features work at once. A KALVOR_SERVICE_URL already set (a service
    # run elsewhere) is left alone.
    service_pid=
    trap '[ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null || true' EXIT
    if [ -z "${KALVOR_SERVICE_URL:-}" ]; then
      service_out=$(mktemp)
      ./build/kalvor-service --port 0 >"$service_out" 2>/dev/null &
      service_pid=$!
      port=
      for _ in $(seq 1 100); do
        port=$(head -n 1 "$service_out" | tr -dc '0-9')
        [ -n "$port" ] || ! kill -0 "$service_pid" 2>/dev/null && break
        sleep 0.1
      done
      rm -f "$service_out"
      if [ -n "$port" ]; then
        export KALVOR_SERVICE_URL="http://127.0.0.1:$port"
        echo "Stand-in catalogue service at $KALVOR_SERVICE_URL" >&2
      else
        echo "The stand-in catalogue service did not start; the catalogue features will find no service." >&2
      fi
    fi
    status=0
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display found: starting Kalvor on a virtual X display (xvfb-run)." >&2
      xvfb-run -a -s "-screen 0 1920x1080x24" ./build/kalvor "$@" || status=$?
    else
      ./build/kalvor "$@" || status=$?
    fi
    exit "$status"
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
