#!/usr/bin/env bash
# Runs every benchmark of a build (default build/) offscreen; each prints its
# ratios against its goal and none fails on a time.
set -uo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
status=0
for bench in "$build"/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  [ "$(basename "$bench")" = bench_bare_window ] && continue # the start-up benchmark's reference
  echo "== $(basename "$bench")"
  "$bench" || status=1
done
exit $status
