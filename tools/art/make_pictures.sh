#!/bin/sh
# Builds the picture generator against the system Qt and redraws every
# picture into resources/pictures, and the desktop icons into resources/icons.
# The generator is the build's own target (tools/art/CMakeLists.txt); the build
# folder is build/ or the one given as $1.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target art_pictures
"$build/art/pictures" "$root/resources/pictures" "$root/resources/icons"
