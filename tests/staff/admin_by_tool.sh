#!/usr/bin/env bash
# A café's own files under a virtual X server: its Access files converted and
# an administrator of its own granted by sdobnica-db, who then logs in to the
# real program and opens «Персонал» (nobody there has a built-in name), where
# it sets the first employee's password, with which that employee logs in.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
fixtures="$2"
work="$(mktemp -d)"
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$fixtures/sotr.mdb" "$fixtures/tovar.mdb" "$work/"
chmod u+w "$work/sotr.mdb" "$work/tovar.mdb"
"$build/sdobnica-db" import-access "$work" >/dev/null
cd "$work"

# shellcheck source=../app/xwindows.sh
. "$here/../app/xwindows.sh"

# Петрова Анна, № 2 of the converted staff, password «qwerty».
granted="$("$build/sdobnica-db" admin --grant 2)"
[ "$granted" = "Сотрудник № 2 назначен администратором." ] || fail "the tool said: $granted"

"$build/sdobnica" &
app=$!
wait_window 'Авторизация!' >/dev/null
# The password box has the focus: the password, then back to the name list
# (before the password box in the keyboard's order), its second name, and
# Enter in the password box.
xdotool type --delay 20 qwerty
xdotool key shift+Tab Down Tab Return
menu="$(wait_window 'Сдобница — главное меню')"
xdotool mousemove --window "$menu" 592 172 click 1 # «Персонал» (531,153; 122 x 39)
staff="$(wait_window 'База данных рабочего персонала')"
xdotool search --onlyvisible --name '^Предупреждение$' >/dev/null 2>&1 && fail "the gate refused the granted administrator"
echo "the administrator granted by the tool opened «Персонал»"

# The first employee of the list gets a new password in «Персонал»: the
# grid's first row, «Задать пароль», the password twice in the hidden boxes.
xdotool mousemove --window "$staff" 100 80 click 1
xdotool mousemove --window "$staff" 620 295 click 1 # «Задать пароль» (545,282; 150 x 27)
wait_window 'Новый пароль' >/dev/null
xdotool type --delay 20 'Shokoladka-2026'
xdotool key Tab
xdotool type --delay 20 'Shokoladka-2026'
xdotool key Return
wait_window 'Информация' >/dev/null
xdotool key Return

# Back to the menu, «Сменить пользователя», and the first employee logs in
# with it: the list starts on the first name.
xdotool mousemove --window "$staff" 691 23 click 1
menu="$(wait_window 'Сдобница — главное меню')"
xdotool mousemove --window "$menu" 748 43 click 1
wait_window 'Information!' >/dev/null
xdotool key Return # «Сменить пользователя» has the focus
wait_window 'Авторизация!' >/dev/null
xdotool type --delay 20 'Shokoladka-2026'
xdotool key Return
menu="$(wait_window 'Сдобница — главное меню')"
echo "the password set in «Персонал» logged the employee in"

# Out through «Information!».
xdotool mousemove --window "$menu" 748 43 click 1
wait_window 'Information!' >/dev/null
xdotool key Escape
for _ in $(seq 1 300); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$app" 2>/dev/null && fail "the program did not end"
status=0
wait "$app" || status=$?
app=""
[ "$status" -eq 0 ] || fail "exit code $status"
echo "the program ended with code 0"
