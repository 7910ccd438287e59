#!/bin/sh
# Synthesises the background track and encodes resources/music/Music.mp3:
# MPEG-1 Layer III, 192 kbit/s CBR, 44.1 kHz, no ID3v2 tag and no Xing/LAME
# info frame (the file starts with its first audio frame), ending with an
# ID3v1 tag. Needs lame; python3 for the check at the end. The synthesiser is
# the build's own target (tools/art/CMakeLists.txt); the build folder is build/
# or the one given as $1.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
work=${TMPDIR:-/tmp}/sdobnica-art
mkdir -p "$work" "$root/resources/music"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target art_music
"$build/art/music" "$work/music.wav"
lame --quiet -m j -b 192 --cbr --resample 44.1 -q 2 -t --id3v1-only \
    --tt "Sdobnica Cafe Waltz" --ta "Sdobnica" --tl "Sdobnica" --ty 2026 \
    --tc "Synthesised by tools/art" --tg Jazz \
    "$work/music.wav" "$root/resources/music/Music.mp3"
python3 "$here/check_mp3.py" "$root/resources/music/Music.mp3"
