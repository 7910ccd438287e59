#!/usr/bin/env bash
# Ends the real program from outside, as a shut-down or a log-out does: SIGTERM
# and SIGHUP at the login window must run the exit sequence (music closed,
# Music.mp3 deleted) and end with exit code 0, like "Выход".
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
work="$(mktemp -d)"
app=""
cleanup() {
  [ -n "$app" ] && kill -KILL "$app" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=xwindows.sh
. "$here/xwindows.sh"
"$build/sdobnica-db" create --demo "$work" >/dev/null
cd "$work"

for signal in TERM HUP; do
  rm -f Music.mp3
  "$build/sdobnica" &
  app=$!
  win="$(wait_window 'Авторизация!')"
  [ -f Music.mp3 ] || { echo "no music file was written at start" >&2; exit 1; }
  kill "-$signal" "$app"
  for _ in $(seq 1 300); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$app" 2>/dev/null; then echo "SIG$signal did not end the program" >&2; exit 1; fi
  status=0
  wait "$app" || status=$?
  app=""
  [ "$status" -eq 0 ] || { echo "SIG$signal: exit code $status" >&2; exit 1; }
  [ ! -e Music.mp3 ] || { echo "SIG$signal: Music.mp3 left behind" >&2; exit 1; }
  echo "SIG$signal ran the exit sequence: code 0, no Music.mp3"
done
