#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12. Safe to run
# again: apt-get skips what is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin
  qt6-translations-l10n qt6-image-formats-plugins libgl-dev libsqlite3-dev
  mdbtools-dev mdbtools
  libpq-dev postgresql
  libssl-dev # libcrypto's SHA-256 for the sales journal's hashes
  qt6-charts-dev # the reports' charts
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  qt6-base-private-dev openssl desktop-file-utils
  xvfb xauth xdotool x11-utils openbox poppler-utils
  dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0 # a screen reader's listener in the password test
  libxcb1-dev # a window's real position under X11; the start-up benchmark watches its windows
  dpkg-dev lintian appstream groff-base # the package and its checks (ctest -L package)
  python3 # makes the damaged Access files of tools/jet-mutants.sh
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y "${missing[@]}"
