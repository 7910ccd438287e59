#!/bin/sh
# Synthesises the background track and encodes resources/music/Music.mp3:
# MPEG-1 Layer III, 192 kbit/s CBR, 44.1 kHz, no ID3v2 tag and no Xing/LAME
# info frame (the file starts with its first audio frame), ending with an
# ID3v1 tag. Needs g++ and lame; python3 for the check at the end.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=${TMPDIR:-/tmp}/sdobnica-art
mkdir -p "$work" "$root/resources/music"
g++ -std=c++20 -O2 -o "$work/music" "$here/music.cpp"
"$work/music" "$work/music.wav"
lame --quiet -m j -b 192 --cbr --resample 44.1 -q 2 -t --id3v1-only \
    --tt "Sdobnica Cafe Waltz" --ta "Sdobnica" --tl "Sdobnica" --ty 2026 \
    --tc "Synthesised by tools/art" --tg Jazz \
    "$work/music.wav" "$root/resources/music/Music.mp3"
python3 "$here/check_mp3.py" "$root/resources/music/Music.mp3"
