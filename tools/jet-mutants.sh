#!/usr/bin/env bash
# Damaged Access files against the conversion: makes COUNT mutated copies of
# the Jet fixtures (bit flips, byte and word overwrites, truncation, pages
# swapped or overwritten; the same seed gives the same copies), converts each
# with `sdobnica-db import-access` and fails on any sanitizer report (of the
# tool or of its reader program), a crash or hang of the tool, a refusal that
# changed the folder or was not told in Russian, or a conversion whose backup
# is not the original.
#
# Usage: tools/jet-mutants.sh [-n COUNT] [-j JOBS] [-s SEED] [-b BUILD_DIR] [-f FIXTURES] [-k KEEP_DIR]
#   -n  mutants to try (default 2000)
#   -j  conversions at once (default: half the processors)
#   -s  seed (default 24)
#   -b  build folder with sdobnica-db and sdobnica-jetread (default build-asan, made
#       with the address and undefined-behaviour sanitizers when it is missing)
#   -f  folder with sotr.mdb and tovar.mdb to mutate (default tests/fixtures/jet)
#   -k  where the failing mutants are kept (default: a new folder under /tmp)
# A failing mutant is kept with its sanitizer report: `sdobnica-db import-access`
# on its folder repeats it.
set -euo pipefail
export LC_ALL=C.UTF-8
root="$(cd "$(dirname "$0")/.." && pwd)"
count=2000
jobs=$(( $(nproc 2>/dev/null || echo 2) / 2 ))
[ "$jobs" -ge 1 ] || jobs=1
seed=24
build="$root/build-asan"
fixtures="$root/tests/fixtures/jet"
keep=""
while getopts "n:j:s:b:f:k:" opt; do
  case "$opt" in
    n) count=$OPTARG ;;
    j) jobs=$OPTARG ;;
    s) seed=$OPTARG ;;
    b) build=$OPTARG ;;
    f) fixtures=$OPTARG ;;
    k) keep=$OPTARG ;;
    *) sed -n '2,20p' "$0" >&2; exit 2 ;;
  esac
done
for f in sotr.mdb tovar.mdb; do
  [ -f "$fixtures/$f" ] || { echo "no $f in $fixtures" >&2; exit 2; }
done
command -v python3 >/dev/null || { echo "SKIP: python3 is needed to make the mutants"; exit 77; }

if [ ! -x "$build/sdobnica-db" ] || [ ! -x "$build/sdobnica-jetread" ]; then
  if [ -f "$build/CMakeCache.txt" ]; then
    cmake --build "$build" --target sdobnica-db sdobnica-jetread
  else
    # As test.sh builds its sanitizer build.
    cmake -S "$root" -B "$build" -G Ninja -DSDOBNICA_SANITIZE=ON -DSDOBNICA_WERROR=OFF -DSDOBNICA_BENCHMARKS=OFF \
      -DSDOBNICA_ART=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" >/dev/null
    cmake --build "$build" --target sdobnica-db sdobnica-jetread
  fi
fi
tool="$build/sdobnica-db"

work=$(mktemp -d "${TMPDIR:-/tmp}/jet-mutants.XXXXXX")
trap 'rm -rf "$work"' EXIT
[ -n "$keep" ] || keep=$(mktemp -d "${TMPDIR:-/tmp}/jet-mutants-failed.XXXXXX")
mkdir -p "$keep" "$work/results"

cat >"$work/mutate.py" <<'PY'
# mutate.py FIXTURES SEED OUT INDEX...: OUT/INDEX/{sotr,tovar}.mdb, one of them mutated.
import os, random, sys

fixtures, seed, out = sys.argv[1], sys.argv[2], sys.argv[3]
originals = {name: open(os.path.join(fixtures, name), "rb").read() for name in ("sotr.mdb", "tovar.mdb")}
WORDS = [0, 1, 2, 0xFF, 0x100, 0x1FFF, 0x2000, 0x4000, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFF00]


def mutate(rng, data):
    page = 4096 if data[0x14] >= 1 else 2048
    pages = len(data) // page

    def offset():
        # Mostly past the header page: a damaged header is refused at once.
        if rng.random() < 0.9 and pages > 1:
            return rng.randrange(page, len(data))
        return rng.randrange(len(data))

    def bits():
        for _ in range(rng.randint(1, 32)):
            data[offset()] ^= 1 << rng.randrange(8)

    def overwrite():
        for _ in range(rng.randint(1, 4)):
            at, n = offset(), rng.randint(1, 16)
            fill = rng.choice(["random", "zero", "ones"])
            for k in range(at, min(at + n, len(data))):
                data[k] = rng.randrange(256) if fill == "random" else (0 if fill == "zero" else 0xFF)

    def word():
        for _ in range(rng.randint(1, 6)):
            at = offset() & ~1
            value = rng.choice(WORDS + [pages, pages + 1, rng.randrange(1 << 32)])
            size = rng.choice([2, 4])
            raw = (value & ((1 << (8 * size)) - 1)).to_bytes(size, "little")
            data[at:at + size] = raw[: max(0, len(data) - at)]

    def truncate():
        n = rng.randrange(page, len(data))
        if rng.random() < 0.5:
            n -= n % page
        del data[max(n, page):]

    def swap():
        if pages < 3:
            return
        a, b = rng.sample(range(1, pages), 2)
        pa, pb = data[a * page:(a + 1) * page], data[b * page:(b + 1) * page]
        data[a * page:(a + 1) * page], data[b * page:(b + 1) * page] = pb, pa

    def overwrite_page():
        if pages < 3:
            return
        a = rng.randrange(1, pages)
        if rng.random() < 0.5:
            data[a * page:(a + 1) * page] = bytes(page)
        else:
            b = rng.randrange(1, pages)
            data[a * page:(a + 1) * page] = data[b * page:(b + 1) * page]

    kinds = [("bits", bits), ("overwrite", overwrite), ("word", word), ("truncate", truncate), ("swap", swap),
             ("page", overwrite_page)]
    chosen = [rng.choice(kinds)] if rng.random() < 0.75 else rng.sample(kinds, rng.randint(2, 3))
    for _, apply in chosen:
        if apply is not truncate:
            apply()
    for _, apply in chosen:  # a cut last, so that the other damage lands inside the file
        if apply is truncate:
            apply()
    return "+".join(name for name, _ in chosen)


for index in sys.argv[4:]:
    rng = random.Random("%s/%s" % (seed, index))
    target = ("sotr.mdb", "tovar.mdb")[int(index) % 2]
    folder = os.path.join(out, index)
    os.makedirs(folder)
    for name, data in originals.items():
        if name == target:
            data = bytearray(data)
            kind = mutate(rng, data)
            with open(os.path.join(out, index + ".kind"), "w") as f:
                f.write("%s %s\n" % (target, kind))
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
PY

# One batch of mutants: made, converted one by one, judged, removed.
run_batch() {
  local out="$work/batch.$1"
  mkdir -p "$out"
  python3 "$work/mutate.py" "$fixtures" "$seed" "$out" "$@"
  local i d rc before after verdict
  for i in "$@"; do
    d="$out/$i"
    before=$(cd "$d" && ls -A && sha256sum sotr.mdb tovar.mdb)
    mkdir -p "$out/$i.san"
    set +e
    ASAN_OPTIONS="detect_leaks=0:log_path=$out/$i.san/report:exitcode=86" \
      UBSAN_OPTIONS="print_stacktrace=1:log_path=$out/$i.san/report:exitcode=86" \
      LC_ALL=C.UTF-8 timeout -k 5 120 "$tool" import-access "$d" >"$out/$i.out" 2>"$out/$i.err" </dev/null
    rc=$?
    set -e
    verdict=""
    if [ -n "$(ls -A "$out/$i.san")" ]; then
      verdict="sanitizer report"
    elif [ "$rc" = 124 ] || [ "$rc" = 137 ]; then
      verdict="hang"
    elif [ "$rc" = 1 ]; then
      after=$(cd "$d" && ls -A && sha256sum sotr.mdb tovar.mdb)
      if [ "$before" != "$after" ]; then
        verdict="refused but the folder changed"
      elif ! grep -q -E '[абвгдеёжзийклмнопрстуфхцчшщъыьэюя]' "$out/$i.err" || grep -q -i -E 'beyond EOF|warning|error:' "$out/$i.err"; then
        verdict="refusal not told in Russian"
      elif grep -q 'аварийно' "$out/$i.err"; then
        echo "$i reader-ended" >>"$work/results/$1"
      else
        echo "$i refused" >>"$work/results/$1"
      fi
    elif [ "$rc" = 0 ]; then
      # Each Access original now lies byte for byte under its backup name.
      after=$(cd "$d" && sha256sum sotr.access.mdb tovar.access.mdb 2>/dev/null | sed 's/\.access\.mdb$/.mdb/')
      if [ "$after" != "$(printf '%s\n' "$before" | grep -E '  (sotr|tovar)\.mdb$')" ]; then
        verdict="converted, but a backup is not its original"
      elif grep -q -i -E 'beyond EOF|warning' "$out/$i.out" "$out/$i.err"; then
        verdict="the library's English reached the user"
      else
        echo "$i converted" >>"$work/results/$1"
      fi
    else
      verdict="sdobnica-db ended with $rc"
    fi
    if [ -n "$verdict" ]; then
      echo "$i FAIL $verdict" >>"$work/results/$1"
      echo "mutant $i ($(cat "$out/$i.kind")): $verdict" >&2
      mkdir -p "$keep/$i"
      python3 "$work/mutate.py" "$fixtures" "$seed" "$keep/$i.fresh" "$i"
      cp "$keep/$i.fresh/$i/"*.mdb "$keep/$i/" && rm -rf "$keep/$i.fresh"
      cp "$out/$i.kind" "$out/$i.out" "$out/$i.err" "$keep/$i/" 2>/dev/null || true
      cp -r "$out/$i.san" "$keep/$i/sanitizer" 2>/dev/null || true
    fi
    rm -rf "$d" "$out/$i.san" "$out/$i.out" "$out/$i.err"
  done
  rm -rf "$out"
}
export -f run_batch
export work fixtures seed tool keep

seq 0 $((count - 1)) | xargs -P "$jobs" -n 25 bash -c 'run_batch "$@"' _ || true

results=$(cat "$work"/results/* 2>/dev/null || true)
judged=$(printf '%s\n' "$results" | grep -c . || true)
converted=$(printf '%s\n' "$results" | grep -c ' converted$' || true)
refused=$(printf '%s\n' "$results" | grep -c ' refused$' || true)
ended=$(printf '%s\n' "$results" | grep -c ' reader-ended$' || true)
failed=$(printf '%s\n' "$results" | grep -c ' FAIL ' || true)
refused=$((refused + ended))
echo "mutants: $count (seed $seed), judged: $judged; converted: $converted, refused with a message: $refused," \
  "of them the reader ended abnormally: $ended; failures: $failed"
if [ "$failed" -gt 0 ] || [ "$judged" -ne "$count" ]; then
  echo "failing mutants are kept in $keep" >&2
  exit 1
fi
rmdir "$keep" 2>/dev/null || true
