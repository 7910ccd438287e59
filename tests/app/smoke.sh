#!/usr/bin/env bash
# Starts the real program under a virtual X server in a fresh folder with demo
# databases, waits for the login window, clicks "Выход" and expects exit code 0.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
pg=""
cleanup() {
  if [ -n "$pg" ]; then as_postgres "$pgbin/pg_ctl" -D "$pg/data" -m immediate -w stop >/dev/null 2>&1 || true; rm -rf "$pg"; fi
  rm -rf "$work"
}
trap cleanup EXIT
# PostgreSQL refuses to run as root: the server runs as the postgres account.
as_postgres() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
pgbin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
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

# Once more on a private PostgreSQL server (Unix socket only), without the
# local files: the tables can only come from the server.
pg="$(mktemp -d)"
[ "$(id -u)" -ne 0 ] || chown postgres: "$pg"
as_postgres "$pgbin/initdb" -D "$pg/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 -N >/dev/null
as_postgres "$pgbin/pg_ctl" -D "$pg/data" -o "-c listen_addresses='' -k $pg -c fsync=off" -l "$pg/log" -w start >/dev/null
as_postgres "$pgbin/createdb" -h "$pg" -U postgres sdobnica
server="host=$pg user=postgres dbname=sdobnica"
"$build/sdobnica-db" server-init --demo --server "$server" >/dev/null
rm -f sotr.mdb tovar.mdb
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/Sdobnica"
printf '[database]\nserver=%s\n' "$server" > "$XDG_CONFIG_HOME/Sdobnica/sdobnica.ini"
status=0
run || status=$?
[ "$status" -eq 0 ] || { echo "exit code $status on the server" >&2; exit 1; }
echo "on the server: login window shown, Выход ended the program with code 0"
