#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build" -DVELMORA_WERROR=ON
ctest --test-dir "$here/build" --output-on-failure -j"$(nproc)"
