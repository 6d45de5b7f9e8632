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

# A desktop of its own, wide and low: Wine 8 centres the message box on it, which keeps the box
# off Form1, which opens at the top left.
wine explorer /desktop=ZelkScreenshot,1800x$height build/win32/bin/zelk-upload.exe </dev/null >/dev/null 2>&1 &
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -q ZelkScreenshot && break
  sleep 0.1
done
sleep 1.5
# The focus starts in the log box: Tab moves it to "Send to Zelk", and Space presses it.
xdotool key Tab space
sleep 1.5
# Made from where Form1 and the message box really are: a Wine may give the desktop another size
# than the one asked for (Wine 10 keeps the first desktop's), and then centres the box elsewhere,
# even over Form1. The picture is the same under any Wine: Form1, then the box beside it, centred
# on its height, on the desktop's colour.
geometry() { # window name: its left, top, width and height on the screen
  xwininfo -root -tree 2>/dev/null | grep -m1 "\"$1\"" |
    sed -n 's/.* \([0-9]*\)x\([0-9]*\)+[-0-9]*+[-0-9]*  *+\([-0-9]*\)+\([-0-9]*\)$/\3 \4 \1 \2/p'
}
read -r left top width height < <(geometry Form1)
read -r box_left box_top box_width box_height < <(geometry "Zelk Upload")
[ -n "${box_height:-}" ] || { echo "screenshot: no message box is open" >&2; exit 1; }
shots=$(mktemp -d)
trap 'rm -rf "$shots"; zelk_stop_wine' EXIT
import -window root "$shots/screen.png"
# Just below Form1 is the desktop, wherever the box is.
desktop=$(convert "$shots/screen.png" -format "%[pixel:p{$left,$((top + height + 2))}]" info:)
gap=40
picture_height=$((height > box_height ? height : box_height))
mkdir -p "$(dirname "$output")"
convert -size "$((width + gap + box_width))x$picture_height" "xc:$desktop" \
  \( "$shots/screen.png" -crop "${width}x$height+$left+$top" +repage \) \
  -geometry "+0+$(((picture_height - height) / 2))" -composite \
  \( "$shots/screen.png" -crop "${box_width}x$box_height+$box_left+$box_top" +repage \) \
  -geometry "+$((width + gap))+$(((picture_height - box_height) / 2))" -composite "$output"
case "$output" in
  /*) echo "screenshot: $output" ;;
  *) echo "screenshot: $ZELK_ROOT/$output" ;;
esac
