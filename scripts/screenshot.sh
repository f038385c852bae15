#!/usr/bin/env bash
# Takes screenshots of Tirelo's windows on a virtual display (Xvfb, 96 dpi) so that a person can
# check that every caption fits. Usage: scripts/screenshot.sh [output-folder]
# (default build/screenshots). Installs xvfb and xdotool when they are missing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$here/build/screenshots"}

"$here/scripts/install-packages.sh" xvfb xdotool

"$here/scripts/setup.sh" "$here/build" >/dev/null
cmake --build "$here/build" --target grabscreen >/dev/null
mkdir -p "$out"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# Places inside the main window's client area, from its control table.
click_at() { xdotool mousemove $((X + $1)) $((Y + $2)); sleep 0.3; }
shot() { sleep 0.7; "$here/build/gui/grabscreen" "$out/$1.png"; echo "$out/$1.png"; }

# Each language in turn, remembered through a settings file in a configuration folder of our
# own (one beside the program would take precedence, so none may be there).
if [ -e "$here/build/gui/Tirelo.ini" ]; then
  echo "build/gui/Tirelo.ini chooses a language; move it away first" >&2
  exit 1
fi
config=$(mktemp -d)
trap 'cleanup; rm -rf "$config"' EXIT
mkdir -p "$config/velmora"

for language in Deutsch English; do
  printf '%s\r\n' "$here/build/gui/$language.lng" >"$config/velmora/Tirelo.ini"
  XDG_CONFIG_HOME=$config "$here/build/gui/Tirelo" &
  app=$!
  main=$(xdotool search --sync --name '^Velmora' | head -1)
  eval "$(xdotool getwindowgeometry --shell "$main")"

  click_at 127 308   # over the header button: its hint shows in the status bar
  shot "main-$language"
  click_at 30 92     # WebVTT, the fifth format button, on both sides with its sample
  xdotool click 1
  click_at 30 285
  xdotool click 1
  shot "webvtt-$language"
  click_at 127 171   # the info button
  xdotool click 1
  shot "about-$language"
  xdotool key Escape
  click_at 47 308
  xdotool click 1    # the sync calculator
  shot "sync-$language"
  xdotool key Escape
  click_at 127 308
  xdotool click 1    # the header editor, last: it stays open over the main window
  shot "header-editor-$language"
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=""
done

# On a German desktop Qt's own dialogs speak German ("Ja"/"Nein"), and a message longer than
# the screen scrolls inside a box that stays on it: a language file whose missing-body text
# runs for pages, shown by converting a SAMI file without a body onto an existing file.
work=$(mktemp -d)
trap 'cleanup; rm -rf "$config" "$work"' EXIT
awk 'NR == 4 { for (i = 0; i < 400; i++) printf "Keine SAMI Datei: <BODY> Tag fehlt! "; printf "\r\n"; next }
     { print }' "$here/build/gui/Deutsch.lng" >"$work/Lang.lng"
printf '<SAMI>\r\n<P>kein Body\r\n</SAMI>\r\n' >"$work/nobody.smi"
printf 'alt\r\n' >"$work/taken.srt"
printf '%s\r\n' "$work/Lang.lng" >"$config/velmora/Tirelo.ini"
LANG=de_DE.UTF-8 LANGUAGE=de XDG_CONFIG_HOME=$config "$here/build/gui/Tirelo" &
app=$!
main=$(xdotool search --sync --name '^Velmora' | head -1)
sleep 0.5
xdotool windowfocus --sync "$main" key alt+d      # Datei öffnen
shot "open-dialog-de"
xdotool type --delay 20 "$work/nobody.smi"
xdotool key Return
sleep 1
xdotool windowfocus --sync "$main" key Return      # Konvertieren, the default button now
sleep 1
xdotool type --delay 20 "$work/taken.srt"
xdotool key Return
shot "overwrite-question-de"
xdotool key Return                                 # Ja: the conversion reports the missing body
shot "long-message"
xdotool key Return
kill "$app"
wait "$app" 2>/dev/null || true
app=""
