#!/usr/bin/env bash
# Starts the real program under a virtual X server in a fresh folder with demo
# databases, waits for the login window, clicks "Выход" and expects exit code 0.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/sdobnica-db" create --demo "$work" >/dev/null
cd "$work"

run() {
  "$build/sdobnica" &
  app=$!
  win=""
  for _ in $(seq 1 150); do
    win="$(xdotool search --onlyvisible --name '^Авторизация!$' 2>/dev/null | head -n 1 || true)"
    [ -n "$win" ] && break
    if ! kill -0 "$app" 2>/dev/null; then echo "the program ended before showing the login window" >&2; exit 1; fi
    sleep 0.2
  done
  [ -n "$win" ] || { echo "no login window appeared" >&2; kill "$app"; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "$WIDTH" = 224 ] && [ "$HEIGHT" = 132 ] || { echo "login window is ${WIDTH}x${HEIGHT}" >&2; kill "$app"; exit 1; }
  [ -f Music.mp3 ] || echo "note: no music file written" >&2
  # "Выход" sits at 142,96 (75 x 25) in the window.
  xdotool mousemove --window "$win" 170 108 click 1
  for _ in $(seq 1 50); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$app" 2>/dev/null; then echo "the program did not end after Выход" >&2; kill "$app"; exit 1; fi
  wait "$app"
}

status=0
run || status=$?
[ "$status" -eq 0 ] || { echo "exit code $status" >&2; exit 1; }
[ ! -e Music.mp3 ] || { echo "Music.mp3 left behind" >&2; exit 1; }
echo "login window shown, Выход ended the program with code 0"
