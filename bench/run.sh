#!/usr/bin/env bash
# Benchmarks TireloCmd against cp and ffmpeg on generated files, measures the peak memory of
# every pair of formats against the rows' factors, and runs the micro-benchmarks.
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
formats="$build/bench/velmora_formats"
for size in "${sizes[@]}"; do
  # The generator is deterministic, so an existing file is the same file. Every other
  # format's input is that film as the format's own writer writes it.
  film="$data/$size.srt"
  [ -s "$film" ] || python3 "$here/bench/gen.py" "$size" "$film"
  while IFS=$'\t' read -r key _ extension frames _; do
    file="$data/$size.$key.$extension"
    rate=()
    [ "$frames" = 1 ] && rate=(25)
    [ -s "$file" ] || "$build/cli/TireloCmd" "$film" "$key" "$file" "${rate[@]}"
  done < <("$formats")
done

python3 "$here/bench/measure.py" "$build/cli/TireloCmd" "$formats" "$data" "$repeats" \
  "${sizes[@]}"

# Peak memory per input byte of every pair, against the factors the rows state.
echo
python3 "$here/bench/peaks.py" "$build/cli/TireloCmd" "$formats" "$build/bench/velmora_peak" \
  "$data" || echo "a row states less memory than its format takes: see above"

if [ "${VELMORA_BENCH_MICRO:-1}" != 0 ]; then
  echo
  "$build/bench/velmora_bench" --benchmark_min_time=0.2
fi
