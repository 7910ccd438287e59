# Shared by the scripts that drive the real program under Xvfb. Source it after
# setting `app` to the program's process id once it is started.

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
