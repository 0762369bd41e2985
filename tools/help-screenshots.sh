#!/usr/bin/env bash
# Takes the pictures of the user guide (data/help/*.png) from the running
# program on a sample collection. Run it after a build when the windows the
# guide shows have changed:   tools/help-screenshots.sh [BUILD_DIR]
# Needs Xvfb, xdotool and ImageMagick's import; they are only needed here,
# not to build or to run Kalvor. The clicks assume the layout of a fresh
# start on a 1280 x 800 screen.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=data/help
screen=:97
work=$(mktemp -d)
Xvfb "$screen" -screen 0 1280x800x24 >/dev/null 2>&1 &
xvfb=$!
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$screen HOME=$work KALVOR_RESOURCE_DIR=$PWD/$build/Resource
sleep 1
"$build/kalvor-admin" create "$work/sample.fdb" --sample-data >/dev/null
"$build/kalvor" "$work/sample.fdb" >/dev/null 2>&1 &
app=$!
sleep 8

click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }
shot() { import -window root "$work/shot.png" && convert "$work/shot.png" -resize 75% "$out/$1.png"; }

click 725 500        # close the starting tips
shot collection
click 258 187        # open the filter panel
shot filter
click 258 187        # fold it again
click 762 100        # View
click 803 218 2      # Card Image
shot cards
xdotool key ctrl+alt+e
sleep 3
shot editor
xdotool key Escape
sleep 1
echo "pictures written to $out"
