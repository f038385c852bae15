#!/usr/bin/env bash
# Sets up, builds and runs TireloCmd. Arguments go to the program; without any, it converts
# the bundled sample to SAMI and prints the result.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build" >/dev/null
if [ $# -gt 0 ]; then
  exec "$here/build/cli/TireloCmd" "$@"
fi
out="$here/build/sample.smi"
"$here/build/cli/TireloCmd" "$here/resources/samples/sample.srt" sa "$out"
echo "Converted resources/samples/sample.srt to $out:"
cat "$out"
