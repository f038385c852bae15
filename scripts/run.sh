#!/usr/bin/env bash
# Sets up, builds and starts the desktop program Tirelo; arguments go to the program.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# Only the programs and what they read (help, icons, manual pages): the test command builds the
# tests in the same folder, reusing all of this.
VELMORA_BUILD_TARGETS="Tirelo TireloCmd velmora_help velmora_web_help velmora_icons velmora_man" \
  "$here/scripts/setup.sh" "$here/build" >/dev/null
exec "$here/build/gui/Tirelo" "$@"
