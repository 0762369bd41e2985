#!/usr/bin/env bash
# Stress runs, not part of the test command: Stop pressed during a backup at
# random moments, and the whole test suite again and again, each while two
# busy loops hold the CPU. A failure here is a defect to find, never a test
# to retry.
#
#   tests/stress/stress.sh [--sanitize] [--rounds N] [--suites N] [--seed S]
#
#   --sanitize   build into build-sanitize with -DKALVOR_SANITIZE=address,undefined
#                and run there (the default build is ./build)
#   --rounds N   backup-and-stop rounds (500)
#   --suites N   runs of the whole suite in a row (20)
#   --seed S     seed of the random pauses (1)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build
rounds=500
suites=20
seed=1
while [ $# -gt 0 ]; do
    case "$1" in
        --sanitize) build=build-sanitize ;;
        --rounds) rounds=$2; shift ;;
        --suites) suites=$2; shift ;;
        --seed) seed=$2; shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done

if [ "$build" = build-sanitize ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVOR_SANITIZE=address,undefined >/dev/null
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions=$PWD/tests/stress/sanitizer-suppressions
else
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build"

hogs=()
cleanup() { [ ${#hogs[@]} -gt 0 ] && kill "${hogs[@]}" 2>/dev/null || true; }
trap cleanup EXIT
for _ in 1 2; do
    ( while :; do :; done ) &
    hogs+=($!)
done

export QT_QPA_PLATFORM=offscreen KALVOR_RESOURCE_DIR=$PWD/$build/Resource
started=$(date +%s)
echo "== Stop during a backup: $rounds rounds, seed $seed, two busy loops"
KALVOR_STRESS_BACKUP_STOPS=$rounds KALVOR_STRESS_SEED=$seed \
    "$build/tests/app/tst_databasedialogs" backupStoppedAtRandomMoments
echo "== the whole suite $suites times in a row, two busy loops"
for i in $(seq 1 "$suites"); do
    echo "-- run $i of $suites"
    ctest --test-dir "$build" -j2 --output-on-failure --timeout 900
done
echo "== passed: $rounds stops, $suites suites, $(( $(date +%s) - started )) s, load held by two busy loops"
