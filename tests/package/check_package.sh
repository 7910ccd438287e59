#!/usr/bin/env bash
# The Debian package of a finished build: packaged twice (the second time
# under another umask) it must come out byte for byte the same, lintian must
# find neither errors nor warnings, the AppStream data must validate, and the
# package must keep what the build promises (dependencies, hardening, no
# build paths, readable manual pages, a complete copyright file).
# Usage: check_package.sh BUILD_DIR SOURCE_DIR [CPACK]
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
cpack=${3:-cpack}

for tool in dpkg-deb "$cpack" lintian appstreamcli readelf groff python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (tools/setup/install-deps.sh installs what this test needs)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/one" >"$work/one.log" 2>&1 ||
  { cat "$work/one.log"; echo "FAIL: cpack"; exit 1; }
(umask 077 && "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/two" >"$work/two.log" 2>&1) ||
  { cat "$work/two.log"; echo "FAIL: cpack under umask 077"; exit 1; }
debs=("$work"/one/*.deb)
deb=${debs[0]}
other="$work/two/$(basename "$deb")"
if ! cmp "$deb" "$other"; then
  fail "two packagings of one build differ"
  ar tv "$deb"
  ar tv "$other"
  diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$other") || true
fi

if ! lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1; then
  fail "lintian"
fi
cat "$work/lintian.txt"
if grep -E '^[EW]: ' "$work/lintian.txt"; then
  fail "lintian reports errors or warnings"
fi

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
root="$work/root"

# AppStream: valid, no warnings, and the newest release is the package's version.
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
if [ ! -f "${metainfo[0]}" ]; then
  fail "no AppStream metainfo in /usr/share/metainfo"
else
  appstreamcli validate --no-net "${metainfo[0]}" >"$work/appstream.txt" 2>&1 || fail "appstreamcli validate"
  cat "$work/appstream.txt"
  grep -E '^[EW]: ' "$work/appstream.txt" && fail "appstreamcli reports errors or warnings"
  release=$(grep -o '<release version="[^"]*"' "${metainfo[0]}" | head -1 | cut -d'"' -f2)
fi

# One version everywhere: the tool, the control file, the changelog, AppStream.
version=$("$build/sdobnica-db" --version | cut -d' ' -f2)
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not sdobnica-db's $version"
changelog=$(zcat "$root/usr/share/doc/sdobnica/changelog.gz" | head -1 | sed 's/^[^(]*(\([^)]*\)).*/\1/')
[ "$changelog" = "$version" ] || fail "changelog's version $changelog is not $version"
[ "${release:-}" = "$version" ] || fail "AppStream's newest release ${release:-none} is not $version"

# The packaged, stripped tool still runs; the program looks for its browser
# module where the package puts it (a path relative to /usr/bin).
[ "$("$root/usr/bin/sdobnica-db" --version)" = "sdobnica-db $version" ] || fail "the packaged sdobnica-db does not run"
modules=("$root"/usr/lib/*/sdobnica/sdobnica-browser.so)
if [ -f "${modules[0]}" ]; then
  relative=$(realpath --relative-to="$root/usr/bin" "$(dirname "${modules[0]}")")
  # QStringLiteral keeps the path as UTF-16.
  strings -e l "$root/usr/bin/sdobnica" | grep -x "$relative" >/dev/null ||
    fail "sdobnica does not look for its browser module in /usr/bin/$relative"
fi

# What the program needs at run time and what makes it heard.
dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//' | grep -x 'qt6-translations-l10n' >/dev/null ||
  fail "qt6-translations-l10n is not a dependency"
[ "$(dpkg-deb -f "$deb" Recommends)" = "pipewire-pulse | pulseaudio" ] ||
  fail "Recommends is '$(dpkg-deb -f "$deb" Recommends)'"

# The browser module is loaded by path: nothing may run ldconfig for it.
if grep -rl ldconfig "$work/control"; then
  fail "a maintainer script or trigger calls ldconfig"
fi

# Hardening and stripping of every program and module.
while IFS= read -r -d '' elf; do
  name=${elf#"$root"}
  readelf -h "$elf" >/dev/null 2>&1 || continue
  # Whole outputs, not pipes into grep -q: an early exit would read as a failure under pipefail.
  headers=$(readelf -lW "$elf")
  dynamic=$(readelf -dW "$elf")
  sections=$(readelf -SW "$elf")
  grep -q GNU_RELRO <<<"$headers" || fail "$name has no read-only relocations"
  grep -Eq 'BIND_NOW|FLAGS.*NOW' <<<"$dynamic" || fail "$name is not bound at start-up"
  grep -q ' \.comment ' <<<"$sections" && fail "$name keeps its .comment section"
  grep -q ' \.symtab ' <<<"$sections" && fail "$name is not stripped"
  strings -e l "$elf" | grep -F "$source" >/dev/null && fail "$name names the build tree in a UTF-16 text"
done < <(find "$root" -type f \( -path '*/bin/*' -o -name '*.so' \) -print0)
symbols=$(readelf --dyn-syms -W "$root/usr/bin/sdobnica")
grep -v __stack_chk_fail <<<"$symbols" | grep -E '__[a-z_]+_chk@' >/dev/null ||
  fail "sdobnica calls no fortified function"

# No path of the machine that built it.
if grep -rlF "$source" "$root" "$work/control"; then
  fail "the package names the build tree $source"
fi

# The menu entry: a Latin name for every language, the Russian one for Russian.
desktop="$root/usr/share/applications/sdobnica.desktop"
grep -Eq '^Name=[ -~]+$' "$desktop" || fail "the menu entry's Name= is not in Latin letters"
grep -qx 'Name\[ru\]=Сдобница' "$desktop" || fail "the menu entry has no Name[ru]=Сдобница"

# Manual pages: Cyrillic on a UTF-8 terminal, Latin letters (never gaps or
# warnings) where the terminal has no Cyrillic, as man in the C locale.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  name=$(basename "$page")
  utf8=$(zcat "$page" | LC_ALL=C groff -k -man -Tutf8 -ww 2>"$work/groff-utf8.txt")
  grep -q 'Сдобница' <<<"$utf8" || fail "$name shows no Cyrillic on a UTF-8 terminal"
  ascii=$(zcat "$page" | LC_ALL=C groff -k -man -Tascii -ww 2>"$work/groff-ascii.txt")
  # The page's header names Сдобница only in Cyrillic.
  head -1 <<<"$ascii" | grep 'Sdobnica' >/dev/null ||
    fail "$name does not spell Сдобница in Latin letters on an ASCII terminal"
  if [ -s "$work/groff-ascii.txt" ] || [ -s "$work/groff-utf8.txt" ]; then
    cat "$work/groff-utf8.txt" "$work/groff-ascii.txt"
    fail "groff warns on $name"
  fi
done

# The copyright file covers every file of the source with the right licence.
python3 "$source/tests/package/check_copyright.py" "$root/usr/share/doc/sdobnica/copyright" "$source" ||
  fail "copyright file"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package $(basename "$deb"): reproducible, lintian and AppStream clean"
