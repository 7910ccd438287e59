#!/usr/bin/env bash
# under_openbox.sh COMMAND [ARGS...]: runs COMMAND on the current X display
# while openbox manages it (started first, ended after). Exits with COMMAND's
# status.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
app=""
wm=""
trap '[ -n "$wm" ] && kill "$wm" 2>/dev/null || true' EXIT
# shellcheck source=xwindows.sh
. "$here/xwindows.sh"
start_openbox
status=0
"$@" || status=$?
exit "$status"
