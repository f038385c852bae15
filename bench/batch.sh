#!/usr/bin/env bash
# The batch form (TireloCmd --into) against a shell loop and xargs -P over single-file calls.
# Usage: bench/batch.sh [REPEATS] [FILES] [CUES] [JOBS]   (defaults: 3 runs; 500 files of
#   2,000 cues, 2 jobs). The files are generated once into build-bench/data (about 60 MB).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-bench"

"$here/scripts/install-packages.sh" time python3 findutils
VELMORA_BUILD_TARGETS=TireloCmd "$here/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF \
  -DVELMORA_BUILD_GUI=OFF >/dev/null

mkdir -p "$build/data"
python3 "$here/bench/batch.py" "$build/cli/TireloCmd" "$build/data" "${1:-3}" "${2:-500}" \
  "${3:-2000}" "${4:-2}"
