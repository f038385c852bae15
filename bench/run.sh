#!/usr/bin/env bash
# Benchmarks TireloCmd against cp and ffmpeg on generated files, and runs the micro-benchmarks.
# Usage: bench/run.sh [REPEATS] [SIZES...]     (defaults: 5 runs; 1000 100000 1000000 cues)
#   VELMORA_BENCH_MICRO=0 skips the Google Benchmark part.
# Needs about 1.5 GB of disk for the generated files (kept in build-bench/data for reuse).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
repeats=${1:-5}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 100000 1000000)
build="$here/build-bench"

# The peers and the micro-benchmark library come from Debian's packages.
packages=(ffmpeg time libbenchmark-dev python3)
"$here/scripts/install-packages.sh" "${packages[@]}"

"$here/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF \
  -DVELMORA_BUILD_BENCH=ON -DVELMORA_BUILD_GUI=OFF >/dev/null

data="$build/data"
mkdir -p "$data"
for size in "${sizes[@]}"; do
  for format in srt sub-sv sub-md smi; do
    file="$data/$size.$format"
    # The generator is deterministic, so an existing file is the same file.
    [ -s "$file" ] || python3 "$here/bench/gen.py" "$format" "$size" "$file"
  done
done

python3 "$here/bench/measure.py" "$build/cli/TireloCmd" "$data" "$repeats" "${sizes[@]}"

if [ "${VELMORA_BENCH_MICRO:-1}" != 0 ]; then
  echo
  "$build/bench/velmora_bench" --benchmark_min_time=0.2
fi
