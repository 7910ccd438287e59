#!/usr/bin/env bash
# A screen reader listening on a private accessibility bus while a cashier
# types a password into the real program: what it hears of the password field
# (events as typed, on the clear after the login, and a query of the field)
# must be the mask character alone, one event per typed character.
# Run under tools/with-xvfb.sh; it starts its own session bus.
set -euo pipefail
build="$1"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=xwindows.sh
. "$here/xwindows.sh"
if [ -z "${SDOBNICA_PRIVATE_BUS:-}" ]; then
  export SDOBNICA_PRIVATE_BUS=1
  exec dbus-run-session -- "$0" "$@"
fi
work="$(mktemp -d)"
app=""
listener=""
cleanup() {
  [ -n "$app" ] && kill -KILL "$app" 2>/dev/null || true
  [ -n "$listener" ] && kill "$listener" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
wait_for() { # file, what
  for _ in $(seq 1 300); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  echo "timed out waiting for $2" >&2
  exit 1
}

# A password sharing no character with anything else on the screen.
password='QJ7#WX'
mkdir "$work/db"
"$build/sdobnica-db" create --demo "$work/db" >/dev/null
printf '%s\n%s\n' "$password" "$password" | "$build/sdobnica-db" set-password "$work/db" --id 1 >/dev/null 2>&1
mkdir "$work/ears"
/usr/bin/python3 "$here/a11y_listener.py" "$work/ears" &
listener=$!
wait_for "$work/ears/ready" "the listener to register"

cd "$work/db"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$build/sdobnica" &
app=$!
win="$(wait_window 'Авторизация!')"
wait_for "$work/ears/found" "the password field in the accessibility tree"

# Edit2 sits at 70,48 (147 wide) in the login window.
xdotool mousemove --window "$win" 120 56 click 1
xdotool type --delay 50 "$password"
# Every typed character is heard before the field is read back.
for _ in $(seq 1 300); do
  heard="$(grep '"role": "password text"' "$work/ears/events.jsonl" | grep -c 'text-changed:insert' || true)"
  [ "$heard" -ge "${#password}" ] && break
  sleep 0.1
done
touch "$work/ears/query"
wait_for "$work/ears/field.json" "the query of the password field"
xdotool key Return
for _ in $(seq 1 300); do
  grep '"role": "password text"' "$work/ears/events.jsonl" | grep -q 'text-changed:delete' && break
  sleep 0.1
done
touch "$work/ears/stop"
wait "$listener" || true
listener=""
kill -TERM "$app" 2>/dev/null || true
wait "$app" || true
app=""

/usr/bin/python3 - "$work/ears" "$password" <<'PY'
import json, os, sys
folder, password = sys.argv[1], sys.argv[2]
events = [json.loads(line) for line in open(os.path.join(folder, "events.jsonl"))]
field = json.load(open(os.path.join(folder, "field.json")))
problems = []
pieces = {password[i:i + 2] for i in range(len(password) - 1)}
def leaks(text):
    return isinstance(text, str) and any(p in text for p in pieces)
for e in events:
    if leaks(e["data"]):
        problems.append("an event carries the password: %r" % e)
own = [e for e in events if e["role"] == "password text"]
masks = set()
for e in own:
    if e["type"].startswith("object:text-changed") and isinstance(e["data"], str):
        if any(c in password for c in e["data"]):
            problems.append("a text event of the password field carries typed text: %r" % e)
        masks.update(e["data"])
inserts = [e for e in own if e["type"] == "object:text-changed:insert"]
if len(inserts) < len(password):
    problems.append("%d insert events for %d typed characters" % (len(inserts), len(password)))
if any(e["detail2"] != 1 for e in inserts):
    problems.append("an insert event is not one character: %r" % inserts)
if len(masks) > 1:
    problems.append("more than one mask character: %r" % masks)
if not [e for e in own if e["type"] == "object:text-changed:delete"]:
    problems.append("no delete event when the field was cleared after the login")
for key, value in field.items():
    values = value if isinstance(value, list) else [value]
    for v in values:
        if isinstance(v, str) and any(c in password for c in v):
            problems.append("the field's %s gives typed text: %r" % (key, v))
if problems:
    print("\n".join(problems), file=sys.stderr)
    sys.exit(1)
print("%d typed characters announced as %r; the field reads %r" % (len(inserts), "".join(sorted(masks)), field))
PY
