#!/bin/sh
# Builds the picture generator against the system Qt and redraws every
# picture into resources/pictures, and the desktop icons into resources/icons. Needs g++, pkg-config and Qt 6 Gui.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=${TMPDIR:-/tmp}/sdobnica-art
mkdir -p "$work"
g++ -std=c++20 -O2 -fPIC -o "$work/pictures" "$here/pictures.cpp" $(pkg-config --cflags --libs Qt6Gui)
"$work/pictures" "$root/resources/pictures" "$root/resources/icons"
