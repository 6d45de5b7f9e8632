#!/usr/bin/env bash
# Installs what is missing, builds, and opens Form1 with the stand-in library on the library
# search path. A zelk.DLL placed beside the program is found first.
# Usage: scripts/run.sh [win32|win64]
. "$(dirname "$0")/common.sh"
preset="${1:-win32}"

bash scripts/setup.sh
zelk_build "$preset"
had_display=yes
{ [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; } || had_display=no
zelk_start_wine

program="build/$preset/bin/zelk-upload.exe"
WINEPATH="$(winepath -w "build/$preset/standin")"
export WINEPATH

if [ "$had_display" = yes ]; then
  echo "run: opening Form1 ($program); close the window to end"
  wine "$program" </dev/null
  exit 0
fi

screenshot="build/$preset/form1.png"
echo "run: there is no display, so Form1 opens on a virtual display ($DISPLAY)"
wine "$program" </dev/null >/dev/null 2>&1 &
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -q '"Form1"' && break
  sleep 0.1
done
sleep 1
import -window root "$screenshot"
echo "run: a screenshot of it is in $ZELK_ROOT/$screenshot"
echo "run: nobody can use a window on a virtual display, so it closes now"
