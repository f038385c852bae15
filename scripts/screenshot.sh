#!/usr/bin/env bash
# Takes screenshots of Tirelo's windows on a virtual display (Xvfb, 96 dpi) so that a person can
# check that every caption fits: the main window, the info box, the sync calculator, the four
# timing prompts and the header editor in German and English, once at 96 dpi and once at twice
# the size (QT_SCALE_FACTOR=2), each under a window manager (openbox) that draws the title bars
# as a desktop would; the main window with a font DPI of 144 that scales nothing but the style's
# indicators (QT_FONT_DPI=144, QT_ENABLE_HIGHDPI_SCALING=0); then the German overwrite question
# and a message longer than the screen.
# Usage: scripts/screenshot.sh [output-folder] (default build/screenshots). Installs xvfb,
# xdotool, x11-utils and openbox when they are missing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$here/build/screenshots"}

"$here/scripts/install-packages.sh" xvfb xdotool x11-utils openbox

"$here/scripts/setup.sh" "$here/build" >/dev/null
cmake --build "$here/build" --target grabscreen >/dev/null
mkdir -p "$out"

xvfb=""
wm=""
app=""
config=""
work=""
stop_app() {
  if [ -n "$app" ]; then
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
  fi
  app=""
}
stop_display() {
  stop_app
  for pid in $wm $xvfb; do kill "$pid" 2>/dev/null || true; done
  wm=""
  xvfb=""
}
cleanup() {
  stop_display
  for folder in $config $work; do rm -rf "$folder"; done
}
trap cleanup EXIT

# A display of the given size with a window manager on it, so that windows have title bars.
start_display() {
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 "$1x24" -dpi 96 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=$display QT_QPA_PLATFORM=xcb
  for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
}

# Places inside the main window's client area, from its control table, in layout pixels.
# (Relative to the window itself: under a window manager the geometry xdotool reports for it
# counts the title bar twice.) The places are those of five format rows; each further row up to
# the seventh moves what lies below the rows in its half by a row's pitch, the formats after the
# seventh by the one row of their list, and the output half by the input half's growth.
scale=1
rows=$(sed -n '/kFormats\[\] = {/,/};/p' "$here/core/formattable.cpp" | grep -o 'k[A-Za-z]*Format\b' | wc -l)
shown=$((rows < 7 ? rows : 7))
last=$((15 * (shown - 5)))             # the last row's distance from the fifth's
list_row=23                            # the list's row, where there is one
grow=$((last + (rows > 7 ? list_row : 0)))
in_below() { echo $(($1 + grow)); }         # input half, below the rows
out_row() { echo $(($1 + grow)); }          # output half, a format row
out_below() { echo $(($1 + 2 * grow)); }    # output half, below the rows
click_at() { xdotool mousemove --window "$main" $((scale * $1)) $((scale * $2)); sleep 0.3; }
click() {
  click_at "$1" "$2"
  xdotool click 1
}
shot() {
  sleep 0.7
  env -u QT_SCALE_FACTOR "$here/build/gui/grabscreen" "$out/$1.png"
  echo "$out/$1.png"
}
# Escape, and a moment for the window below to take clicks again.
dismiss() {
  xdotool key Escape
  sleep 0.5
}
# Waits for a window whose title starts with the given text (a dialog that just opened).
await() {
  timeout 10 xdotool search --sync --name "^$1" >/dev/null || {
    echo "no window \"$1\" opened" >&2
    exit 1
  }
}

# Each language in turn, remembered through a settings file in a configuration folder of our
# own (one beside the program would take precedence, so none may be there).
if [ -e "$here/build/gui/Tirelo.ini" ]; then
  echo "build/gui/Tirelo.ini chooses a language; move it away first" >&2
  exit 1
fi
config=$(mktemp -d)
mkdir -p "$config/velmora" "$config/runtime"
chmod 700 "$config/runtime"
export XDG_RUNTIME_DIR=$config/runtime

# The title of a prompt from the language file: its line number there.
title() { sed -n "$2p" "$here/build/gui/$1.lng" | tr -d '\r'; }

windows() {
  local suffix=$1
  for language in Deutsch English; do
    printf '%s\r\n' "$here/build/gui/$language.lng" >"$config/velmora/Tirelo.ini"
    XDG_CONFIG_HOME=$config "$here/build/gui/Tirelo" &
    app=$!
    main=$(xdotool search --sync --name '^Velmora' | head -1)
    sleep 0.5

    click_at 127 "$(out_below 348)" # over the header button: its hint shows in the status bar
    shot "main-$language$suffix"
    click 30 92   # WebVTT, the fifth format button, on both sides with its sample
    click 30 "$(out_row 325)"
    shot "webvtt-$language$suffix"
    click 30 $((92 + last)) # the last format row, on both sides with its sample
    click 30 "$(out_row $((325 + last)))"
    shot "last-format-$language$suffix"
    if [ "$rows" -gt 7 ]; then
      # The list of the formats after the rows: open on the input side, then its last entry
      # chosen on both sides.
      list_y=$((92 + last + 19))
      click 80 "$list_y"
      shot "more-formats-open-$language$suffix"
      xdotool key End Return
      click 80 "$(out_row $((325 + last + 19)))"
      xdotool key End Return
      shot "more-formats-chosen-$language$suffix"
      click 30 $((92 + last))
      click 30 "$(out_row $((325 + last)))"
    fi
    click 127 "$(in_below 171)" # the info button
    shot "about-$language$suffix"
    dismiss
    click 47 "$(out_below 348)" # the sync calculator
    await 'Sync it!'
    # The longest entry there is, an hhmmss time with milliseconds, must show whole.
    xdotool type --delay 20 000018.351
    shot "sync-$language$suffix"
    dismiss
    # The timing prompts; the frame rates ask only for MicroDVD, so it is chosen on both sides.
    # Escape leaves each value as it was.
    click 127 "$(out_below 404)" # offset
    await "$(title "$language" 41)"
    shot "prompt-offset-$language$suffix"
    dismiss
    click 47 "$(out_below 376)" # factor
    await "$(title "$language" 56)"
    shot "prompt-factor-$language$suffix"
    dismiss
    click 30 67   # MicroDVD in
    click 30 "$(out_row 300)"  # MicroDVD out
    click 127 "$(in_below 143)" # input frame rate
    await "$(title "$language" 40)"
    shot "prompt-input-fps-$language$suffix"
    dismiss
    click 127 "$(out_below 376)" # output frame rate
    await "$(title "$language" 39)"
    shot "prompt-output-fps-$language$suffix"
    dismiss
    click 30 "$(out_row 316)"  # SAMI out again: MicroDVD has no header
    click 127 "$(out_below 348)" # the header editor, last: it stays open over the main window
    shot "header-editor-$language$suffix"
    stop_app
  done
}

start_display 1024x768
windows ""
stop_display
start_display 2048x1536
scale=2
export QT_SCALE_FACTOR=2
windows "-2x"
unset QT_SCALE_FACTOR
scale=1
stop_display

# A larger font DPI without scaling: the radio indicators grow, the pixel-sized font does not,
# and the format rows must make room for both.
start_display 1024x768
for language in Deutsch English; do
  printf '%s\r\n' "$here/build/gui/$language.lng" >"$config/velmora/Tirelo.ini"
  QT_FONT_DPI=144 QT_ENABLE_HIGHDPI_SCALING=0 XDG_CONFIG_HOME=$config "$here/build/gui/Tirelo" &
  app=$!
  main=$(xdotool search --sync --name '^Velmora' | head -1)
  sleep 0.5
  shot "main-$language-fontdpi144"
  stop_app
done
stop_display

# On a German desktop Qt's own dialogs speak German ("Ja"/"Nein"), and a message longer than
# the screen scrolls inside a box that stays on it: a language file whose missing-body text
# runs for pages, shown by converting a SAMI file without a body onto an existing file.
start_display 1024x768
work=$(mktemp -d)
awk 'NR == 4 { for (i = 0; i < 400; i++) printf "Keine SAMI Datei: <BODY> Tag fehlt! "; printf "\r\n"; next }
     { print }' "$here/build/gui/Deutsch.lng" >"$work/Lang.lng"
printf '<SAMI>\r\n<P>kein Body\r\n</SAMI>\r\n' >"$work/nobody.smi"
printf 'alt\r\n' >"$work/taken.srt"
printf '%s\r\n' "$work/Lang.lng" >"$config/velmora/Tirelo.ini"
LANG=de_DE.UTF-8 LANGUAGE=de XDG_CONFIG_HOME=$config "$here/build/gui/Tirelo" &
app=$!
main=$(xdotool search --sync --name '^Velmora' | head -1)
sleep 0.5
xdotool windowfocus --sync "$main" key alt+d # Datei öffnen
shot "open-dialog-de"
xdotool type --delay 20 "$work/nobody.smi"
xdotool key Return
sleep 1
xdotool windowfocus --sync "$main" key Return # Konvertieren, the default button now
sleep 1
xdotool type --delay 20 "$work/taken.srt"
xdotool key Return
shot "overwrite-question-de"
xdotool key Return # Ja: the conversion reports the missing body
shot "long-message"
xdotool key Return
stop_display
