#!/usr/bin/env bash
# Sets up, builds, checks the sources' layout and clang-tidy's findings (scripts/check-style.sh),
# runs the whole test suite and checks the Debian package; then the same
# suite built with AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of every fuzz
# target.
# VELMORA_FUZZ_SECONDS sets the fuzz time in all, shared evenly by the targets (default 180;
# 0 skips fuzzing).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build" -DVELMORA_WERROR=ON
# Layout and the house's checks first: a finding fails the run before the long parts.
"$here/scripts/check-style.sh" "$here/build"
ctest --test-dir "$here/build" --output-on-failure -j"$(nproc)"
# The Debian package of that build, unpacked into a clean folder and run from there.
"$here/scripts/package-test.sh" "$here/build"

# The window is not the sanitizers' concern and its build is the slowest part: left out.
"$here/scripts/setup.sh" "$here/build-sanitize" -DVELMORA_WERROR=ON -DVELMORA_SANITIZE=ON \
  -DVELMORA_BUILD_GUI=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$here/build-sanitize" --output-on-failure -j"$(nproc)"

seconds=${VELMORA_FUZZ_SECONDS:-180}
if [ "$seconds" != 0 ]; then
  "$here/fuzz/run.sh" --split "$seconds"
fi
