#!/usr/bin/env bash
# A whole sale with the keyboard alone, on the real program under a virtual X
# server, without a window manager and under openbox: the login, the menu by
# Tab, two products into the cart, one line removed by Delete, F9 and the
# payment, the receipt declined, F5 for a new purchase, Escape to the menu.
# The journal must then hold the sale with the one line that was kept.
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

# shellcheck source=xwindows.sh
. "$here/xwindows.sh"

wait_gone() {
  for _ in $(seq 1 300); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  fail "window «$1» is still shown"
}

# keys KEY...: presses each key in turn, as a person does.
keys() {
  xdotool key --delay 80 "$@"
}

# box TITLE KEY...: waits for the box, answers it with the keys, waits until
# it is gone.
box() {
  local title="$1"
  shift
  wait_window "$title" >/dev/null
  sleep 0.2
  keys "$@"
  wait_gone "$title"
}

sale() {
  local where="$1"
  rm -f sotr.mdb tovar.mdb prodazhi.mdb
  "$build/sdobnica-db" create --demo . >/dev/null
  "$build/sdobnica" &
  app=$!
  wait_window 'Авторизация!' >/dev/null
  xdotool type --delay 20 dozov1
  keys Return
  wait_window 'Сдобница — главное меню' >/dev/null
  sleep 0.2
  # The menu's first button («Прайс-лист») has the focus; «Продажа» is the
  # sixth in Tab order.
  keys Tab Tab Tab Tab Tab Return
  wait_window 'Продажа' >/dev/null
  wait_gone 'Сдобница — главное меню'
  sleep 0.2
  # Two quantities of the first product, then one of the second.
  keys Return
  wait_window 'Информация!' >/dev/null
  xdotool type --delay 20 2
  keys Return
  wait_gone 'Информация!'
  keys Down Return
  wait_window 'Информация!' >/dev/null
  xdotool type --delay 20 1
  keys Return
  wait_gone 'Информация!'
  # Tab to the cart, its first line chosen (down and back up), Delete.
  keys Tab Down Up Delete
  sleep 0.3
  # F9: the payment (cash, Enter), no receipt (Escape), the thanks (Enter).
  keys F9
  box 'Оплата' Return
  box 'Подтверждение' Escape
  box 'Информация' Return
  # A new product line, F5 empties the cart: F9 then finds it empty.
  keys Return
  wait_window 'Информация!' >/dev/null
  xdotool type --delay 20 3
  keys Return
  wait_gone 'Информация!'
  keys F5 F9
  box 'Информация' Return
  keys Escape
  wait_window 'Сдобница — главное меню' >/dev/null
  wait_gone 'Продажа'
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=""

  "$build/sdobnica-db" journal export . --csv sales.csv >/dev/null
  # The header and exactly one receipt line: the second product, quantity 1.
  local lines
  lines="$(tr -d '\r' <sales.csv | wc -l)"
  [ "$lines" -eq 2 ] || fail "$where: the journal holds $((lines - 1)) lines, not 1:
$(cat sales.csv)"
  local quantity
  quantity="$(tr -d '\r' <sales.csv | sed -n 2p | awk -F';' '{ print $19 }')"
  [ "$quantity" = 1 ] || fail "$where: the kept line has quantity «$quantity», not 1"
  echo "$where: a whole sale with the keyboard alone"
}

cd "$work"
sale "no window manager"
start_openbox
sale "openbox"
