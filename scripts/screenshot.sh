#!/usr/bin/env bash
# Takes the README's pictures: Form1 at 96 dpi on a virtual display, with the stand-in library's
# reply box open beside it; or, given a locale, with the program's own message in that locale's
# language beside it: the press finds no library.
# Usage: scripts/screenshot.sh [output.png] [locale, as de_DE.UTF-8]
. "$(dirname "$0")/common.sh"
output="${1:-docs/zelk-upload.png}"
locale="${2:-}"

bash scripts/setup.sh
zelk_build win32 >/dev/null
unset DISPLAY
zelk_start_wine
height=240
if [ -n "$locale" ]; then
  # A Wine process takes the user's language from the locale that it starts in.
  export LANG="$locale" LC_ALL="$locale"
  height=300
else
  WINEPATH="$(winepath -w build/win32/standin)"
  export WINEPATH
fi

# A desktop of its own, wide and low: Wine centres the message box on it, which puts the box to
# the right of Form1, which opens at the top left.
wine explorer /desktop=ZelkScreenshot,1800x$height build/win32/bin/zelk-upload.exe </dev/null >/dev/null 2>&1 &
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -q ZelkScreenshot && break
  sleep 0.1
done
sleep 1.5
# The focus starts in the log box: Tab moves it to "Send to Zelk", and Space presses it.
xdotool key Tab space
sleep 1.5
# Cropped to where Form1 and the message box really are: a Wine may give the desktop another size
# than the one asked for, and then centres the box elsewhere.
geometry() { # window name: its left, top, right and bottom on the screen
  xwininfo -root -tree 2>/dev/null | grep -m1 "\"$1\"" |
    sed -n 's/.* \([0-9]*\)x\([0-9]*\)+[-0-9]*+[-0-9]*  *+\([-0-9]*\)+\([-0-9]*\)$/\3 \4 \1 \2/p' |
    awk '{print $1, $2, $1 + $3, $2 + $4}'
}
read -r left top right bottom < <(geometry Form1)
read -r box_left box_top box_right box_bottom < <(geometry "Zelk Upload")
[ -n "${box_right:-}" ] || { echo "screenshot: no message box is open" >&2; exit 1; }
left=$((left < box_left ? left : box_left)); top=$((top < box_top ? top : box_top))
right=$((right > box_right ? right : box_right)); bottom=$((bottom > box_bottom ? bottom : box_bottom))
mkdir -p "$(dirname "$output")"
import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$output"
case "$output" in
  /*) echo "screenshot: $output" ;;
  *) echo "screenshot: $ZELK_ROOT/$output" ;;
esac
