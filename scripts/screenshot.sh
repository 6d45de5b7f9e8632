#!/usr/bin/env bash
# Takes the README's picture: Form1 at 96 dpi on a virtual display, with the stand-in library's
# reply box open beside it. Usage: scripts/screenshot.sh [output.png]
. "$(dirname "$0")/common.sh"
output="${1:-docs/zelk-upload.png}"

bash scripts/setup.sh
zelk_build win32 >/dev/null
unset DISPLAY
zelk_start_wine
WINEPATH="$(winepath -w build/win32/standin)"
export WINEPATH

# A desktop of its own, wide and low: Wine centres the reply box on it, which puts the box to
# the right of Form1, which opens at the top left.
wine explorer /desktop=ZelkScreenshot,1800x240 build/win32/bin/zelk-upload.exe </dev/null >/dev/null 2>&1 &
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -q ZelkScreenshot && break
  sleep 0.1
done
sleep 1.5
# The focus starts in the log box: Tab moves it to "Send to Zelk", and Space presses it.
xdotool key Tab space
sleep 1.5
mkdir -p "$(dirname "$output")"
import -window root -crop 1800x240+0+0 +repage -trim +repage "$output"
echo "screenshot: $ZELK_ROOT/$output"
