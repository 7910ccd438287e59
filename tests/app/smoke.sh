#!/usr/bin/env bash
# Starts the real program under a virtual X server in a fresh folder with demo
# databases and walks it as a cashier would: first with no window manager
# ("Выход" ends it), then logging in by typing the password straight away and
# leaving through the menu, then under openbox, where the window manager's own
# close, minimise and Alt+F4 must never leave the program without a window.
# Last, it starts once more on a private PostgreSQL server without the local
# files. Every run must end with exit code 0 and leave no Music.mp3 behind.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
work="$(mktemp -d)"
wm=""
app=""
pg=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  if [ -n "$pg" ]; then as_postgres "$pgbin/pg_ctl" -D "$pg/data" -m immediate -w stop >/dev/null 2>&1 || true; rm -rf "$pg"; fi
  rm -rf "$work"
}
trap cleanup EXIT
# PostgreSQL refuses to run as root: the server runs as the postgres account.
as_postgres() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
pgbin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
"$build/sdobnica-db" create --demo "$work" >/dev/null
cd "$work"

# shellcheck source=xwindows.sh
. "$here/xwindows.sh"

# wait_gone TITLE: the window with that title is no longer visible.
wait_gone() {
  for _ in $(seq 1 300); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  fail "window «$1» is still shown"
}

start() {
  "$build/sdobnica" &
  app=$!
  login="$(wait_window 'Авторизация!')"
  eval "$(xdotool getwindowgeometry --shell "$login")"
  [ "$WIDTH" = 224 ] && [ "$HEIGHT" = 132 ] || fail "login window is ${WIDTH}x${HEIGHT}"
  [ -f Music.mp3 ] || echo "note: no music file written" >&2
}

# The password box has the focus when the login window first appears: typing
# at once logs in the first employee of the list (Ravozad Dozov).
log_in() {
  xdotool type --delay 20 dozov1
  xdotool key Return
  menu="$(wait_window 'Сдобница — главное меню')"
}

finish() {
  for _ in $(seq 1 300); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$app" 2>/dev/null && fail "the program did not end after $1"
  local status=0
  wait "$app" || status=$?
  app=""
  [ "$status" -eq 0 ] || fail "exit code $status after $1"
  [ ! -e Music.mp3 ] || fail "Music.mp3 left behind after $1"
  echo "$1: the program ended with code 0"
}

# 1. No window manager: "Выход" (142,96; 75 x 25) ends the program.
start
xdotool mousemove --window "$login" 170 108 click 1
finish "Выход"

# 2. No window manager: typed password, then the menu's exit button (728,21;
#    41 x 44) and Escape in the switch-user dialog.
start
log_in
xdotool mousemove --window "$menu" 748 43 click 1
wait_window 'Information!' >/dev/null
xdotool key Escape
finish "Escape in the switch-user dialog"

# 3. Under openbox.
start_openbox
start
log_in
# Alt+F4 on a section window returns to the menu.
xdotool mousemove --window "$menu" 185 172 click 1   # "Прайс-лист"
prices="$(wait_window 'Прайс-лист')"
wait_gone 'Сдобница — главное меню'
xdotool windowactivate --sync "$prices" key alt+F4
menu="$(wait_window 'Сдобница — главное меню')"
wait_gone 'Прайс-лист'
# Alt+F4 on the menu asks as its exit button does.
xdotool windowactivate --sync "$menu" key alt+F4
dialog="$(wait_window 'Information!')"
# The window manager may offer minimise; the dialog stays on screen.
xdotool windowminimize "$dialog"
sleep 0.5
for _ in $(seq 1 100); do
  xprop -id "$dialog" WM_STATE | grep -q 'Normal' && break
  sleep 0.2
done
xprop -id "$dialog" WM_STATE | grep -q 'Normal' || fail "the switch-user dialog stayed minimised"
# The window manager's close of the dialog is its cancel button: the exit.
xdotool windowactivate --sync "$dialog" key alt+F4
finish "the window manager's close of the switch-user dialog"
kill "$wm" 2>/dev/null || true
wait "$wm" 2>/dev/null || true
wm=""

# 4. Once more on a private PostgreSQL server (Unix socket only), without the
#    local files: the tables can only come from the server.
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
start
xdotool mousemove --window "$login" 170 108 click 1
finish "Выход on the server"

# 5. The server stopped: start-up shows the error box (the program's own title)
#    and ends without a login window, leaving no music file behind.
as_postgres "$pgbin/pg_ctl" -D "$pg/data" -m fast -w stop >/dev/null
"$build/sdobnica" &
app=$!
box="$(wait_window 'Сдобница')"
xdotool search --onlyvisible --name '^Авторизация!$' >/dev/null 2>&1 && fail "a login window came up without a server"
xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
for _ in $(seq 1 300); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$app" 2>/dev/null && fail "the program did not end after the unreachable server's message"
status=0
wait "$app" || status=$?
app=""
[ "$status" -ne 0 ] || fail "a start without its server ended with code 0"
[ ! -e Music.mp3 ] || fail "Music.mp3 left behind after a failed start"
echo "server stopped: the start-up ended with its message, code $status"
