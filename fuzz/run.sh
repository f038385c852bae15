#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, seeds them from the test fixtures and runs each for
# the given number of seconds, one after the other on one core.
# Usage: fuzz/run.sh [--split] SECONDS [TARGET...]
#   targets: convert (all in one), console, reader-KEY for each format's key (reader-sr, ...),
#   numbers, commandline; default all. --split: SECONDS in all, shared evenly by the targets.
# The corpus grows in build-fuzz/corpus/TARGET; inputs that crash, hang or leak are kept in
# build-fuzz/findings/TARGET and make the script fail.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
split=false
if [ "${1:-}" = --split ]; then
  split=true
  shift
fi
seconds=${1:?usage: fuzz/run.sh [--split] SECONDS [TARGET...]}
shift
targets=("$@")
build=${VELMORA_FUZZ_BUILD:-"$here/build-fuzz"}

CXX=${CXX:-clang++-14} "$here/scripts/setup.sh" "$build" \
  -DVELMORA_BUILD_FUZZ=ON -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_GUI=OFF >/dev/null

# One reader target per row of the format table, by its key.
if [ ${#targets[@]} -eq 0 ]; then
  targets=(convert console)
  for key in $(VELMORA_FUZZ_READER=list "$build/fuzz/reader_fuzzer"); do
    targets+=("reader-$key")
  done
  targets+=(numbers commandline)
fi
if $split; then
  total=$seconds
  seconds=$((total / ${#targets[@]}))
  [ "$seconds" -gt 0 ] || seconds=1
fi

# Inputs whose structure the mutations seldom build: TTML styles that refer to each other by
# many paths (chains, each naming the next several times, a Fibonacci chain, a cycle), and
# SubStation override blocks that never close or nest.
structured() {
  local dir=$1 n k i j refs
  local tt='<tt xmlns="http://www.w3.org/ns/ttml" xmlns:tts="http://www.w3.org/ns/ttml#styling">'
  for n in 6 10 12; do
    for k in 2 4; do
      { printf '%s<head><styling>\n' "$tt"
        for ((i = 0; i < n; i++)); do
          refs=""
          for ((j = 0; j < k; j++)); do refs+="s$((i + 1)) "; done
          printf '<style xml:id="s%d" style="%s" tts:fontStyle="italic"/>\n' "$i" "${refs% }"
        done
        printf '<style xml:id="s%d" tts:color="red"/>\n</styling></head>\n' "$n"
        printf '<body style="s0"><div style="s1"><p begin="1s" end="2s" style="s0 s2">a'
        printf '<span style="s3 s0">b</span></p></div></body></tt>\n'; } >"$dir/styles-$n-$k"
    done
  done
  # Each style names the two after it: the number of paths grows as the Fibonacci numbers.
  { printf '%s<head><styling>\n' "$tt"
    for ((i = 0; i < 16; i++)); do
      printf '<style xml:id="f%d" style="f%d f%d"/>\n' "$i" $((i + 1)) $((i + 2))
    done
    printf '</styling></head><body><div><p begin="1s" end="2s" style="f0">a</p></div></body></tt>\n'
  } >"$dir/styles-fibonacci"
  { printf '%s<head><styling><style xml:id="a" style="b c"/><style xml:id="b" style="c a"/>' "$tt"
    printf '<style xml:id="c" style="a b c"/></styling></head>'
    printf '<body><div><p begin="1s" end="2s" style="c">a</p></div></body></tt>\n'; } >"$dir/styles-cycle"
  local head='[Script Info]\nScriptType: v4.00+\n\n[Events]\n'
  head+='Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n'
  local event='Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,'
  for n in 64 4096 65536; do
    { printf "$head$event"; head -c "$n" /dev/zero | tr '\0' '{'; printf '\n'; } >"$dir/braces-$n"
    { printf "$head$event"; for ((i = 0; i < n / 64; i++)); do printf '{\\i1{\\b1'; done
      printf 'text}\n'; } >"$dir/braces-nested-$n"
  done
  { printf "$head"
    printf '%s{\\i1}a{\\b1{\\u1}b}c{\\\n' "$event"
    printf '%s{{{\\an8}}}text{\n' "$event"
    printf '%s{\\fnArial{\\c&H0000FF&}x\\N{y\n' "$event"; } >"$dir/braces-mixed"
}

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
      mkdir -p "$dir/structured"
      structured "$dir/structured"
      local s
      for s in "$dir"/structured/*; do
        { printf '\0\0'; cat "$s"; } >"$dir/$(basename "$s")"
      done
      rm -r "$dir/structured"
      local k=0 lead
      for lead in '\0\0' '\4\0' '\0\14'; do
        { printf "$lead"
          printf '<?xml version="1.0" encoding="UTF-\0\0\0\1778"?>\n'
          printf '<tt xmlns="http://www.w3.org/ns/ttml"><body><div>'
          printf '<p begin="1s" end="2s">a</p></div></body></tt>\n'; } >"$dir/declared-encoding$k"
        k=$((k + 1))
      done
      ;;
    reader-*)
      # Any file through the one reader, with the defaults and with retiming and a class.
      local i=0 f
      for f in "$here"/tests/fixtures/* "$here"/resources/samples/*; do
        [ -f "$f" ] || continue
        { printf '\0\0'; cat "$f"; } >"$dir/fixture$i"
        { printf '\100\171'; cat "$f"; } >"$dir/fixture$i-retimed"
        i=$((i + 1))
      done
      local s
      mkdir -p "$dir/structured"
      structured "$dir/structured"
      for s in "$dir"/structured/*; do
        { printf '\0\0'; cat "$s"; } >"$dir/$(basename "$s")"
      done
      rm -r "$dir/structured"
      ;;
    console)
      # Three leading bytes: options and output key, numbers and class, the code page (0: none).
      local i=0 f e
      for f in "$here"/tests/fixtures/* "$here"/resources/samples/*; do
        [ -f "$f" ] || continue
        { printf '\0\14\0'; cat "$f"; } >"$dir/fixture$i"
        { printf '\1\14\0'; cat "$f"; } >"$dir/fixture$i-repair"
        i=$((i + 1))
      done
      # Every name of the list once, on a script, a TTML document and a SubRip file.
      for ((e = 1; e < 64; e++)); do
        for f in dialogue.ass dialogue.ttml dialogue.srt; do
          { printf "\\$(printf '%03o' $(((e & 7) << 3)))\\0\\$(printf '%03o' "$e")"
            cat "$here/tests/fixtures/$f"; } >"$dir/encoding$e-$f"
        done
      done
      # Bytes that are no UTF-8, and text in two code pages with shifts.
      { printf '\0\0\1'
        printf '1\r\n00:00:01,000 --> 00:00:02,000\r\nab\202\377cd \343\201\r\n\r\n'; } >"$dir/invalid-utf8"
      { printf '\0\0\0<?xml version="1.0" encoding="ISO-2022-JP"?>\n%s' \
          '<tt xmlns="http://www.w3.org/ns/ttml"><body><div><p begin="1s" end="2s">'
        printf '\033$BF|K\\8l\033(B</p><p begin="3s" end="4s">\033$B$G$9\033(B</p></div></body></tt>\n'
      } >"$dir/iso-2022-jp"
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
  reader=
  case $target in
    reader-*)
      reader=${target#reader-}
      binary=$build/fuzz/reader_fuzzer
      VELMORA_FUZZ_READER=list "$binary" | grep -qx "$reader" || binary=
      ;;
  esac
  [ -n "$binary" ] && [ -x "$binary" ] || { echo "no such fuzz target: $target" >&2; exit 2; }
  seed "$target"
  mkdir -p "$build/corpus/$target" "$build/findings/$target"
  echo "== $target: ${seconds}s"
  # The conversion target takes inputs beyond 1 MiB too (at a lower rate); libFuzzer's own
  # limit would cut them to 1 MiB.
  extra=()
  [ "$target" != convert ] || extra=(-max_len=8388608)
  if ! VELMORA_FUZZ_READER=$reader "$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 "${extra[@]}" \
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
