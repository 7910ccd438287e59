#!/usr/bin/env bash
# with-xvfb.sh [-s "SERVER ARGS"] COMMAND [ARGS...]
# Runs COMMAND on a virtual X server of its own, as `xvfb-run -a` was meant to,
# without its two faults: the server is started with -noreset, so it does not
# reset (and refuse every client for a moment) when the first program of a
# script exits, and with -displayfd, so the server itself takes the first
# display number nobody holds instead of a guess that two runs can share.
# Access needs a private cookie, as with xvfb-run; DISPLAY and XAUTHORITY are
# set for COMMAND. The server is stopped when COMMAND ends, and ends by itself
# if this script is killed outright. Exits with COMMAND's status.
set -euo pipefail
server_args="-screen 0 1280x1024x24"
if [ "${1:-}" = "-s" ]; then
  server_args="$2"
  shift 2
fi
[ $# -gt 0 ] || {
  echo "usage: $0 [-s \"server args\"] command [args...]" >&2
  exit 2
}

dir="$(mktemp -d "${TMPDIR:-/tmp}/with-xvfb.XXXXXX")"
server=""
child=""
stop() {
  [ -n "$child" ] && kill "$child" 2>/dev/null || true
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 129' HUP
trap 'exit 130' INT

# The server reads every entry of its authority file whatever display it
# names; the client's entry is written once the number is known.
cookie="$(mcookie)"
: >"$dir/server-auth"
: >"$dir/auth"
: >"$dir/display"
xauth -q -f "$dir/server-auth" add :0 . "$cookie"
# The parent-death signal stops the server even when this script is killed
# with SIGKILL (a test's time-out), so no server is left holding a display.
deathsig=()
command -v setpriv >/dev/null 2>&1 && deathsig=(setpriv --pdeathsig TERM --)
# shellcheck disable=SC2086 # the server arguments are words
"${deathsig[@]}" Xvfb -displayfd 3 -noreset -nolisten tcp -auth "$dir/server-auth" $server_args \
  3>"$dir/display" 2>"$dir/server-log" &
server=$!

# Xvfb writes the number, then a newline, once it accepts connections.
number=""
for _ in $(seq 1 600); do
  if IFS= read -r number <"$dir/display" && [ -n "$number" ]; then break; fi
  number=""
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$number" ]; then
  echo "with-xvfb.sh: the virtual X server did not start:" >&2
  cat "$dir/server-log" >&2
  exit 1
fi

export DISPLAY=":$number"
export XAUTHORITY="$dir/auth"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"

# In the background, so that a signal to this script stops the server at once.
status=0
"$@" &
child=$!
wait "$child" || status=$?
child=""
exit "$status"
