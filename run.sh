#!/usr/bin/env bash
# Installs what is needed, builds, and starts «Сдобница» on demo data in demo/.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup/install-deps.sh
tools/setup/build.sh
mkdir -p demo
# Demo databases are made once; existing files are never overwritten.
if [ ! -e demo/sotr.mdb ] && [ ! -e demo/tovar.mdb ]; then
  build/sdobnica-db create --demo demo
fi
cd demo
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting under a virtual X server." >&2
  exec ../tools/with-xvfb.sh ../build/sdobnica
fi
exec ../build/sdobnica
