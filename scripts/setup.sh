#!/usr/bin/env bash
# Installs what the build needs from Debian's packages (only what is missing), then configures
# and builds. Usage: scripts/setup.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
shift || true

# Qt 6 Widgets (with its SVG module for the program icon) builds Tirelo; without it only the
# console program and the core tests build. Qt's translations put its own dialogs in the
# desktop's language; chmcmd (fp-utils) compiles the help file and rsvg-convert
# (librsvg2-bin) draws the icon's pictures for the desktop; clang-format and clang-tidy check
# the sources in scripts/test.sh; ttconv (python3-ttconv) is the timed-text converter the TTML
# timing test compares its cues with.
packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev qt6-base-dev qt6-svg-dev
  qt6-translations-l10n fonts-dejavu-core fonts-dejavu-extra clang-14 libclang-rt-14-dev
  fp-utils librsvg2-bin libuchardet-dev libass-dev libexpat1-dev clang-format clang-tidy
  python3-ttconv)
"$here/scripts/install-packages.sh" "${packages[@]}"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
# VELMORA_BUILD_TARGETS names what to build instead of everything (scripts/run.sh: the
# programs and their data, not the tests); a target this configuration lacks is passed over.
if [ -n "${VELMORA_BUILD_TARGETS:-}" ]; then
  available=$(cmake --build "$build" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p')
  targets=()
  for target in $VELMORA_BUILD_TARGETS; do
    if grep -qx "$target" <<<"$available"; then targets+=("$target"); fi
  done
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
else
  cmake --build "$build" -j"$(nproc)"
fi
