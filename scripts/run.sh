#!/usr/bin/env bash
# Sets up, builds and starts the desktop program Tirelo; arguments go to the program.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build" >/dev/null
exec "$here/build/gui/Tirelo" "$@"
