#!/usr/bin/env bash
# loaded-suite.sh [ROUNDS] [-- CTEST ARGUMENTS...]
# Runs the test suite ROUNDS times in a row (30 unless given) while the machine
# is kept busy by a second build of the program at -j all cores, cleaned and
# built again for as long as the rounds last. Each round is reported with its
# time and the load average; a red round's output is kept. Exits non-zero if
# any round was red. A flaky test shows up here rather than on someone else's
# machine.
#
#   tools/loaded-suite.sh                 # the whole suite, 30 rounds
#   tools/loaded-suite.sh 10 -- -L smoke  # ten rounds of the smoke tests
#
# BUILD (default build/) is the build the tests run from; it is brought up to
# date first. LOAD_BUILD (default build-load/) is the build that loads the
# machine. JOBS (default 8) is ctest's -j; LOG (default a new temporary
# folder) keeps the reports.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
rounds=30
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
  rounds="$1"
  shift
fi
[ "${1:-}" = "--" ] && shift
ctest_args=("$@")
case "$rounds" in '' | *[!0-9]*)
  echo "usage: $0 [ROUNDS] [-- CTEST ARGUMENTS...]" >&2
  exit 2
  ;;
esac
build="${BUILD:-$root/build}"
load_build="${LOAD_BUILD:-$root/build-load}"
jobs="${JOBS:-8}"
cores="$(nproc 2>/dev/null || echo 2)"
log="${LOG:-$(mktemp -d "${TMPDIR:-/tmp}/loaded-suite.XXXXXX")}"
mkdir -p "$log"

if [ -f "$build/CMakeCache.txt" ]; then
  cmake --build "$build"
else
  tools/setup/build.sh "$build"
fi
cmake -S "$root" -B "$load_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null

# The load: a session of its own, so that it is stopped as a whole.
setsid bash -c '
  dir="$1"; cores="$2"; out="$3"; n=0
  while :; do
    cmake --build "$dir" --target clean >/dev/null 2>&1 || true
    cmake --build "$dir" -j "$cores" >"$out/load-build.log" 2>&1 || true
    n=$((n + 1)); echo "$n" >"$out/load-builds"
  done' load "$load_build" "$cores" "$log" &
loader=$!
stop_load() { kill -TERM -- "-$loader" 2>/dev/null || true; }
trap stop_load EXIT
echo "load: $load_build built again and again at -j $cores ($cores cores); reports in $log"
# Let the load build get going before the first round.
sleep 20

red=0
for round in $(seq 1 "$rounds"); do
  start=$(date +%s)
  status=0
  ctest --test-dir "$build" --output-on-failure -j "$jobs" "${ctest_args[@]}" >"$log/round-$round.log" 2>&1 || status=$?
  seconds=$(($(date +%s) - start))
  load="$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo '?')"
  summary="$(grep -E 'tests passed|tests failed' "$log/round-$round.log" | tail -n 1 || true)"
  if [ "$status" -eq 0 ]; then
    echo "round $round/$rounds: green in ${seconds}s, load average $load; $summary"
    rm -f "$log/round-$round.log"
  else
    red=$((red + 1))
    echo "round $round/$rounds: RED in ${seconds}s, load average $load; $summary"
    sed -n '/The following tests FAILED/,$p' "$log/round-$round.log" | sed 's/^/    /'
    echo "    output: $log/round-$round.log"
  fi
done
echo "$((rounds - red)) of $rounds rounds green; load builds finished meanwhile: $(cat "$log/load-builds" 2>/dev/null || echo 0)"
[ "$red" -eq 0 ]
