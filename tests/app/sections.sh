#!/usr/bin/env bash
# The real program under a virtual X server, walked with real X input: every
# section (and «Чеки») is closed and opened again, with no window manager by
# its own way out and under openbox by Alt+F4 too, and must come back on
# screen each time; then, under openbox, the quantity box opens over the sales
# window in ten starts in a row.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
work="$(mktemp -d)"
wm=""
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$build/sdobnica-db" create --demo "$work" >/dev/null
cd "$work"
# The map's location lookup fails at once on a closed local port (one error
# box) instead of going out to the internet.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/Sdobnica"
printf '[services]\nlocationHost=127.0.0.1:1\n' >"$XDG_CONFIG_HOME/Sdobnica/sdobnica.ini"

# shellcheck source=xwindows.sh
. "$here/xwindows.sh"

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
}

log_in() {
  xdotool type --delay 20 dozov1
  xdotool key Return
  menu="$(wait_window 'Сдобница — главное меню')"
}

stop() {
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=""
}

# click WINDOW X Y: a mouse click at the window's own coordinates.
click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# open_section X Y TITLE: clicks the menu's button and waits for the section.
open_section() {
  click "$menu" "$1" "$2"
  if [ "$3" = 'Сеть кондитерских' ]; then
    # The lookup's error box comes first; Enter closes it.
    box="$(wait_window 'Сдобница')"
    xdotool windowactivate --sync "$box" 2>/dev/null || true
    xdotool key Return
    wait_gone 'Сдобница'
  fi
  section="$(wait_window "$3")"
}

# close_section HOW BACK_X BACK_Y TITLE OWNER: closes the section by its back
# button or Alt+F4; its owner (the menu, or «Продажа» for «Чеки») comes back.
close_section() {
  if [ "$1" = alt+F4 ]; then
    xdotool windowactivate --sync "$section" key alt+F4
  else
    click "$section" "$2" "$3"
  fi
  owner="$(wait_window "$5")"
  wait_gone "$4"
  [ "$5" = 'Сдобница — главное меню' ] && menu="$owner"
  return 0
}

# Title, the menu's button, the section's own way out (client coordinates).
sections=(
  'Прайс-лист|185 172|482 23'
  'Рецепты|187 228|706 32'
  'Сеть кондитерских|187 288|735 24'
  'База данных рабочего персонала|592 172|691 23'
  'Редактирование базы|592 228|520 23'
  'Продажа|594 288|785 23'
)

walk_sections() {
  local how="$1"
  for entry in "${sections[@]}"; do
    IFS='|' read -r title open back <<<"$entry"
    # shellcheck disable=SC2086 # the coordinates are two words
    {
      open_section $open "$title"
      close_section "$how" $back "$title" 'Сдобница — главное меню'
      open_section $open "$title"
      close_section button $back "$title" 'Сдобница — главное меню'
    }
    echo "$how: «$title» opened again"
  done
  # «Чеки», opened from «Продажа» (its button at 181,379).
  open_section 594 288 'Продажа'
  local sales="$section"
  for way in "$how" button; do
    click "$sales" 181 379
    section="$(wait_window 'Чеки')"
    close_section "$way" 785 23 'Чеки' 'Продажа'
  done
  click "$sales" 181 379
  section="$(wait_window 'Чеки')"
  echo "$how: «Чеки» opened again"
  stop
}

# 1. No window manager: the ways out of each section.
start
log_in
walk_sections button

# 2. Under openbox: Alt+F4, then the way out.
start_openbox
start
log_in
walk_sections alt+F4

# 3. Under openbox, ten starts: the quantity box is centred over the sales
#    window, where the program must believe that window is.
for round in $(seq 1 10); do
  start
  log_in
  open_section 594 288 'Продажа'
  # Once the window manager has framed and placed the window: the wrong
  # belief came with its last events.
  sleep 0.5
  xdotool windowactivate --sync "$section" key Return
  box="$(wait_window 'Информация!')"
  eval "$(xdotool getwindowgeometry --shell "$section")"
  sx=$((X + WIDTH / 2))
  sy=$((Y + HEIGHT / 2))
  eval "$(xdotool getwindowgeometry --shell "$box")"
  bx=$((X + WIDTH / 2))
  by=$((Y + HEIGHT / 2))
  dx=$((bx - sx))
  dy=$((by - sy))
  [ "${dx#-}" -le 40 ] && [ "${dy#-}" -le 40 ] ||
    fail "start $round: the quantity box is centred at $bx,$by, the sales window at $sx,$sy"
  stop
done
echo "openbox: the quantity box was over the sales window in ten starts"
