#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the program's own sources,
# in parallel, with the compile commands of a configured and built build folder
# ($1, default build/). Fails on any finding. The tests and benchmarks are
# left out: they are checked by hand (tests/.clang-tidy) and would double the
# time CI spends here.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
if ! command -v run-clang-tidy >/dev/null 2>&1; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y clang-tidy
fi
folders='app|catalogue|data|map|recipes|reports|resources|sales|signin|staff|toolkit|tools'
# The compile commands are GCC's: clang does not know some of its warnings,
# and -Werror must not turn clang's own warnings (not checks) into findings.
run-clang-tidy -quiet -p "$build" -j "$jobs" \
  -extra-arg=-Wno-unknown-warning-option -extra-arg=-Wno-error \
  "^${root}/(${folders})/.*\\.cpp\$"
