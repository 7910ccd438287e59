#!/usr/bin/env bash
# Runs every benchmark of a build (default build/); each prints its ratios
# with their goals and none fails on a time. In-process benchmarks run
# offscreen; bench_startup starts the real program on a private Xvfb of its
# own. Extra arguments go to bench_startup (--scaling for the scaling table).
set -uo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
shift || true
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
status=0
for bench in "$build"/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  name="$(basename "$bench")"
  [ "$name" = bench_bare_window ] && continue # the start-up benchmark's reference
  echo "== $name"
  if [ "$name" = bench_startup ]; then
    "$bench" "$@" || status=1
  else
    "$bench" 2>/dev/null || status=1
  fi
done
exit $status
