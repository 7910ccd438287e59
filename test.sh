#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite.
# Exits non-zero on any failure. Set SDOBNICA_SANITIZE=1 to also run the tests
# that start neither the browser nor the real program under Xvfb, under address
# and undefined-behaviour sanitizers, SDOBNICA_WERROR=1 to fail the build on any compiler warning, SDOBNICA_TIDY=1 to
# also run clang-tidy over the program's sources (beside the tests).
set -euo pipefail
cd "$(dirname "$0")"
tools/setup/install-deps.sh
options=(-DSDOBNICA_WERROR=OFF)
if [ "${SDOBNICA_WERROR:-0}" = "1" ]; then options=(-DSDOBNICA_WERROR=ON); fi
tools/setup/build.sh build "${options[@]}"
jobs="$(nproc 2>/dev/null || echo 2)"
tidy=""
if [ "${SDOBNICA_TIDY:-0}" = "1" ]; then
  # clang-tidy reads the plain build's compile commands. At the lowest priority
  # it takes only what the tests leave idle while they wait on servers and
  # windows, instead of a quarter of the run after them.
  nice -n 19 tools/setup/check-tidy.sh build > build/clang-tidy.log 2>&1 &
  tidy=$!
  trap 'kill "$tidy" 2>/dev/null || true' EXIT
fi
ctest --test-dir build --output-on-failure -j "$jobs"
if [ "${SDOBNICA_SANITIZE:-0}" = "1" ]; then
  # Warnings stay warnings here: instrumented code makes GCC report array
  # bounds it cannot see checked (the plain build above already fails on any).
  # A Debug build, so that Qt's own assertions (Q_ASSERT in its headers) are
  # on, at -O1: what the sanitizers are meant for, far faster than -O0 to run;
  # line tables (-g1) are all a sanitizer report needs, and compile far faster.
  tools/setup/build.sh build-asan -DSDOBNICA_SANITIZE=ON -DSDOBNICA_WERROR=OFF \
    -DSDOBNICA_BENCHMARKS=OFF -DSDOBNICA_ART=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
  # The real-program screen tests (smoke) check what is seen under a window
  # manager, one at a time; the in-process window tests cover the same code
  # under the sanitizers, and the plain run above runs them.
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE 'browser|memory|package|smoke'
fi
if [ -n "$tidy" ]; then
  if ! wait "$tidy"; then
    cat build/clang-tidy.log
    echo "clang-tidy found something in the program's sources (above)." >&2
    exit 1
  fi
  echo "clang-tidy: no findings in the program's sources."
fi
