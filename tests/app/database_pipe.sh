#!/usr/bin/env bash
# database_pipe.sh BUILD FILE...
# Starts the real program with a named pipe in place of each database FILE in
# turn (the others as the demo made them). Opening a pipe nobody writes to
# blocks for ever, so the start must refuse it from its directory entry: the
# error box names the file, and the program ends after it with a non-zero
# code, without a login window and leaving no music file. A start that hangs
# shows no box and fails once the wait for it runs out.
set -euo pipefail
# The box's text is read as a screen reader reads it, on a private session bus.
if [ -z "${SDOBNICA_PRIVATE_BUS:-}" ]; then
  export SDOBNICA_PRIVATE_BUS=1
  exec dbus-run-session -- "$0" "$@"
fi
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
shift
work="$(mktemp -d)"
app=""
cleanup() {
  [ -n "$app" ] && kill -KILL "$app" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=xwindows.sh
. "$here/xwindows.sh"
# No setting of the user's may point the program at a server instead.
export XDG_CONFIG_HOME="$work/config"

for file in "$@"; do
  dir="$work/$file"
  mkdir -p "$dir"
  "$build/sdobnica-db" create --demo "$dir" >/dev/null
  [ -f "$dir/$file" ] && rm "$dir/$file"
  mkfifo "$dir/$file"
  cd "$dir"
  "$build/sdobnica" &
  app=$!
  box="$(wait_window 'Сдобница')"
  text="$(/usr/bin/python3 "$here/a11y_texts.py" 'Сдобница' 60 2>&1 || true)"
  expected="«$file» — не обычный файл (канал, устройство или сокет), а не файл базы данных: программа его не открывает."
  case "$text" in
    *"$expected"*) ;;
    *) fail "$file as a pipe: the box says «$text», not «$expected»" ;;
  esac
  xdotool search --onlyvisible --name '^Авторизация!$' >/dev/null 2>&1 && fail "$file as a pipe: a login window came up"
  xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
  for _ in $(seq 1 300); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$app" 2>/dev/null && fail "$file as a pipe: the program did not end after its message"
  status=0
  wait "$app" || status=$?
  app=""
  [ "$status" -ne 0 ] || fail "$file as a pipe: the refused start ended with code 0"
  [ ! -e Music.mp3 ] || fail "$file as a pipe: Music.mp3 left behind"
  [ -p "$file" ] || fail "$file as a pipe: the pipe was replaced"
  echo "$file as a pipe: refused with its message, code $status"
  cd "$work"
done
