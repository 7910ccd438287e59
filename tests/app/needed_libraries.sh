#!/usr/bin/env bash
# needed_libraries.sh BUILD
# Access files are read by sdobnica-jetread alone: the program and the
# database tool must not load libmdb, neither by a NEEDED entry of their own
# nor through a library they load. The reader itself must need it, which
# shows that the library is found by the name looked for. Skipped (77) where
# the programs are no ELF files.
set -euo pipefail
build="$1"
pattern='^libmdb\.so'
elf() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]; }
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
for program in sdobnica sdobnica-db sdobnica-jetread; do
  [ -f "$build/$program" ] || { echo "no $build/$program"; exit 1; }
done
elf "$build/sdobnica" || { echo "not ELF: skipped"; exit 77; }
command -v readelf >/dev/null || { echo "no readelf: skipped"; exit 77; }
if ! needed "$build/sdobnica-jetread" | grep -q "$pattern"; then
  echo "sdobnica-jetread does not need libmdb: the check looks for the wrong name"
  needed "$build/sdobnica-jetread"
  exit 1
fi
status=0
for program in sdobnica sdobnica-db; do
  if needed "$build/$program" | grep "$pattern"; then
    echo "$program needs libmdb itself"
    status=1
  fi
  if command -v ldd >/dev/null && ldd "$build/$program" | grep -E '^\s*libmdb\.so'; then
    echo "$program loads libmdb (ldd)"
    status=1
  fi
done
[ $status -eq 0 ] && echo "sdobnica and sdobnica-db load no libmdb"
exit $status
