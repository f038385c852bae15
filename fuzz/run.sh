#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, seeds them from the test fixtures and runs each for
# the given number of seconds, one after the other on one core.
# Usage: fuzz/run.sh SECONDS [TARGET...]   (targets: convert numbers commandline; default all)
# The corpus grows in build-fuzz/corpus/TARGET; inputs that crash, hang or leak are kept in
# build-fuzz/findings/TARGET and make the script fail.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(convert numbers commandline)
build=${VELMORA_FUZZ_BUILD:-"$here/build-fuzz"}

CXX=${CXX:-clang++-14} "$here/scripts/setup.sh" "$build" \
  -DVELMORA_BUILD_FUZZ=ON -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_GUI=OFF >/dev/null

# Seeds are made fresh from the fixtures on every run, so nothing generated is committed.
seed() {
  local target=$1 dir=$build/seeds/$target
  rm -rf "$dir"
  mkdir -p "$dir"
  case $target in
    convert)
      # Two leading bytes choose the reader and the timing; 0 0 means detect, defaults.
      local i=0 f
      for f in "$here"/tests/fixtures/* "$here"/resources/samples/*; do
        [ -f "$f" ] || continue
        { printf '\0\0'; cat "$f"; } >"$dir/fixture$i"
        # Each fixture once through every reader the two choice bits and the timing byte's top
        # bit can force (eight: the table's formats, counted round).
        local k
        for k in 0 1 2 3 4 5 6 7; do
          { printf "\\$(printf '%03o' $((4 | (k & 3) << 3)))\\$(printf '%03o' $(((k & 4) << 5)))"
            cat "$f"; } >"$dir/fixture$i-reader$k"
        done
        # The console's way, in both readings; then repeated to beyond 1 MiB.
        { printf '\0\14'; cat "$f"; } >"$dir/fixture$i-console"
        { printf '\1\14'; cat "$f"; } >"$dir/fixture$i-console-repair"
        { printf '\361\014'; cat "$f"; } >"$dir/fixture$i-repeated"
        i=$((i + 1))
      done
      # An XML declaration whose encoding name holds NUL and DEL bytes: read as TTML, with a
      # reader forced on it (whose repair report names the declared encoding), and the console's
      # way.
      local k=0 lead
      for lead in '\0\0' '\4\0' '\0\14'; do
        { printf "$lead"
          printf '<?xml version="1.0" encoding="UTF-\0\0\0\1778"?>\n'
          printf '<tt xmlns="http://www.w3.org/ns/ttml"><body><div>'
          printf '<p begin="1s" end="2s">a</p></div></body></tt>\n'; } >"$dir/declared-encoding$k"
        k=$((k + 1))
      done
      ;;
    numbers)
      local n=0 t
      for t in 0 -1 +7 '  12' 2147483647 -2147483648 2147483648 9223372036854775807 \
        -9223372036854775808 99999999999999999999 2.5 -0.5 .5 5. 1e3 1E-400 1e400 23.976 \
        '2,5' '' ' ' - 0x10; do
        printf '%s' "$t" >"$dir/number$n"
        n=$((n + 1))
      done
      ;;
    commandline)
      printf '\0in.srt\0sr\0out.srt\0002.5' >"$dir/offset"
      printf '\2in.sub\0md\0out.sub\00025\00023.976\0000.5' >"$dir/microdvd"
      printf '\0in.srt\0sa\0out.smi\0/?' >"$dir/usage"
      printf '\2in.sub\0sr\0out.srt\00023,976\000-1' >"$dir/comma"
      ;;
  esac
}

status=0
for target in "${targets[@]}"; do
  binary=$build/fuzz/${target}_fuzzer
  [ -x "$binary" ] || { echo "no such fuzz target: $target" >&2; exit 2; }
  seed "$target"
  mkdir -p "$build/corpus/$target" "$build/findings/$target"
  echo "== $target: ${seconds}s"
  # The conversion target takes inputs beyond 1 MiB too (at a lower rate); libFuzzer's own
  # limit would cut them to 1 MiB.
  extra=()
  [ "$target" != convert ] || extra=(-max_len=8388608)
  if ! "$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 "${extra[@]}" \
    -artifact_prefix="$build/findings/$target/" "$build/corpus/$target" "$build/seeds/$target" \
    >"$build/findings/$target.log" 2>&1; then
    echo "!! $target found a problem; see $build/findings/$target.log and $build/findings/$target/"
    tail -n 40 "$build/findings/$target.log"
    status=1
  fi
  grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' \
    "$build/findings/$target.log" | tr '\n' ' '
  echo
done
exit $status
