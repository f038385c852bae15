#!/usr/bin/env bash
# Makes the Debian package from a finished build, checks it with lintian, unpacks it into a
# clean folder and runs the unpacked programs there, away from the source tree and the build.
# Usage: scripts/package-test.sh [build-dir]   (default build/, made by scripts/setup.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-"$here/build"}" && pwd)

"$here/scripts/install-packages.sh" desktop-file-utils lintian groff-base

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package-test: $*" >&2
  exit 1
}

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$build/velmora_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log" >&2
  fail "cpack failed"
}
[ -f "$deb" ] || fail "cpack made no $deb"

# Warnings fail too: one that we decide to keep is suppressed here and named in the README.
lintian --fail-on error,warning "$deb" 2> >(grep -v 'root privileges' >&2) ||
  fail "lintian found errors or warnings in $deb"

root="$work/root"
dpkg-deb -x "$deb" "$root"
usr="$root/usr"
program_dir="$usr/lib/velmora"
for f in "$program_dir/Tirelo" "$program_dir/TireloCmd" "$program_dir/Hilfe.chm" \
  "$usr/share/applications/velmora.desktop" "$usr/share/icons/hicolor/scalable/apps/velmora.svg" \
  "$usr/share/icons/hicolor/48x48/apps/velmora.png" \
  "$usr/share/icons/hicolor/256x256/apps/velmora.png" \
  "$usr/share/man/man1/Tirelo.1.gz" "$usr/share/man/man1/TireloCmd.1.gz" \
  "$usr/share/doc/velmora/html/index.html"; do
  [ -s "$f" ] || fail "the package lacks ${f#"$root"}"
done
for language in "$here"/resources/*.lng; do
  [ -e "$language" ] || continue
  [ -s "$program_dir/$(basename "$language")" ] || fail "the package lacks $(basename "$language")"
done
for program in Tirelo TireloCmd; do
  [ "$(readlink "$usr/bin/$program")" = "../lib/velmora/$program" ] ||
    fail "/usr/bin/$program is no link into the program's folder"
done

desktop-file-validate "$usr/share/applications/velmora.desktop"

for page in "$usr"/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | LC_ALL=C.UTF-8 groff -ww -t -man -Tutf8 -z 2>&1)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# Every page the help links to is in the help.
html="$usr/share/doc/velmora/html"
for target in $(grep -oh 'href="[^"#:]*' "$html"/*.html | cut -d'"' -f2 | sort -u); do
  [ -f "$html/$target" ] || fail "the help links to $target, which it does not have"
done

# The unpacked programs, started through their links from a folder of their own.
run="$work/run"
mkdir -p "$run"
cp "$here/tests/fixtures/dialogue.srt" "$run/"
cd "$run"
mkdir -m 700 "$run/runtime"
export HOME="$run" XDG_CONFIG_HOME="$run/config" XDG_RUNTIME_DIR="$run/runtime"
"$usr/bin/TireloCmd" dialogue.srt sa packaged.smi 1.5 || fail "the installed TireloCmd failed"
"$build/cli/TireloCmd" dialogue.srt sa built.smi 1.5
cmp packaged.smi built.smi || fail "the installed TireloCmd converts differently from the build's"

# Tirelo, started as its desktop entry starts it, runs until it is stopped: after three seconds
# timeout ends it with status 124.
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$usr/bin/Tirelo" --open "$run/dialogue.srt" || status=$?
[ "$status" = 124 ] || fail "the installed Tirelo ended by itself with status $status"
echo "package-test: $(basename "$deb") is fine"
