#!/usr/bin/env bash
# Sets up a Debian 12 machine (as root), builds Kalvor, then runs it or its
# tests:  ./build.sh run [FILE.fdb]   |   ./build.sh test [ctest options]
# Safe to run again: only missing packages are installed, the build is
# incremental.
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-charts-dev libqt6opengl6-dev qt6-image-formats-plugins libgl-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  libcurl4-openssl-dev libzip-dev libxlsxwriter-dev libcpp-httplib-dev curl libsane-dev libsane1
  python3-pyftpdlib
  xvfb xauth imagemagick fonts-dejavu-core
  libgif-dev poppler-utils python3 python3-openpyxl python3-odf python3-dbfread unrtf python3-html5lib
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
    # Starts a stand-in that prints its port as its first line; sets
    # stand_in_pid, and stand_in_port (empty when it did not start).
    start_stand_in() {
      local out
      out=$(mktemp)
      "$@" >"$out" 2>/dev/null &
      stand_in_pid=$!
      stand_in_port=
      for _ in $(seq 1 300); do
        stand_in_port=$(head -n 1 "$out" | tr -dc '0-9')
        [ -n "$stand_in_port" ] || ! kill -0 "$stand_in_pid" 2>/dev/null && break
        sleep 0.1
      done
      rm -f "$out"
    }
    service_pid=
    ftp_pid=
    trap '[ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null || true; [ -z "$ftp_pid" ] || kill "$ftp_pid" 2>/dev/null || true' EXIT
    # The stand-in catalogue service on loopback, so that the catalogue
    # features work at once. A KALVOR_SERVICE_URL already set (a service
    # run elsewhere) is left alone.
    if [ -z "${KALVOR_SERVICE_URL:-}" ]; then
      start_stand_in ./build/kalvor-service --port 0
      service_pid=$stand_in_pid
      if [ -n "$stand_in_port" ]; then
        export KALVOR_SERVICE_URL="http://127.0.0.1:$stand_in_port"
        echo "Stand-in catalogue service at $KALVOR_SERVICE_URL" >&2
      else
        echo "The stand-in catalogue service did not start; the catalogue features will find no service." >&2
      fi
    fi
    # The stand-in upload server for "Submit to Colnect", storing into
    # build/ftp-upload. A KALVOR_UPLOAD_URL already set is left alone.
    if [ -z "${KALVOR_UPLOAD_URL:-}" ]; then
      mkdir -p build/ftp-upload
      start_stand_in /usr/bin/python3 tests/support/ftp_stand_in.py --root build/ftp-upload
      ftp_pid=$stand_in_pid
      if [ -n "$stand_in_port" ]; then
        export KALVOR_UPLOAD_URL="ftp://127.0.0.1:$stand_in_port"
        echo "Stand-in upload server at $KALVOR_UPLOAD_URL (files go to build/ftp-upload)" >&2
      else
        echo "The stand-in upload server did not start; submissions to Colnect will find no server." >&2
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
