# Shared by the scripts that drive the real program under Xvfb (started by
# tools/with-xvfb.sh). Source it after setting `app` to the program's process
# id once it is started.

fail() {
  echo "$*" >&2
  exit 1
}

# wait_window TITLE: prints the id of the visible window with that title.
wait_window() {
  local id=""
  # Generous: a loaded machine may take long to start the program.
  for _ in $(seq 1 300); do
    id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)"
    [ -n "$id" ] && {
      echo "$id"
      return 0
    }
    kill -0 "$app" 2>/dev/null || fail "the program ended while waiting for «$1»"
    sleep 0.2
  done
  fail "no window «$1» appeared"
}

# start_openbox: starts openbox (its id in `wm`) and returns once it has taken
# the screen and announces _NET_ACTIVE_WINDOW, without which xdotool's
# windowactivate refuses to work.
start_openbox() {
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 1 300); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
      xprop -root _NET_SUPPORTED 2>/dev/null | grep -q '_NET_ACTIVE_WINDOW'; then
      return 0
    fi
    kill -0 "$wm" 2>/dev/null || fail "openbox ended while starting"
    sleep 0.2
  done
  fail "openbox did not take the screen"
}
