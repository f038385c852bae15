#!/usr/bin/env bash
# Checks the sources against the house's habits: clang-format's layout (.clang-format) over
# every C++ file of the tree, then clang-tidy's checks (.clang-tidy: bugs, performance, and no
# function past a cognitive complexity of 40) over every source file of the programs, with the
# compile commands of a configured build. Any difference or finding fails.
# Usage: scripts/check-style.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
cd "$here"

mapfile -t files < <(find core cli lang gui tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)
clang-format --dry-run --Werror "${files[@]}"

if [ ! -f "$build/compile_commands.json" ]; then
  echo "check-style.sh: $build/compile_commands.json is missing: configure the build first" >&2
  exit 1
fi
# The programs' own sources, not the tests and not what the build generates (Qt's moc files).
sources="^$here/(core|cli|lang|gui)/.*\.cpp$"
if command -v run-clang-tidy >/dev/null; then
  run-clang-tidy -quiet -p "$build" -j "$(nproc)" "$sources"
else
  grep -oE "\"file\": \"[^\"]+\"" "$build/compile_commands.json" | cut -d'"' -f4 |
    grep -E "$sources" | sort -u | xargs -P "$(nproc)" -n 4 clang-tidy --quiet -p "$build"
fi
