#!/usr/bin/env bash
# Installs what is missing, builds, and opens Form1 with the stand-in library on the library
# search path. A zelk.DLL placed beside the program is found first. Without a display, Form1 opens
# on a virtual one: by default a screenshot is taken and the window closes; with --vnc it stays
# open, and a VNC viewer on this machine reaches it at localhost:5900 (x11vnc, on the loopback
# only) until Ctrl+C.
# Usage: scripts/run.sh [win32|win64] [--vnc]
. "$(dirname "$0")/common.sh"
preset=win32
vnc=no
for argument in "$@"; do
  case "$argument" in
    win32 | win64) preset=$argument ;;
    --vnc) vnc=yes ;;
    *) echo "usage: scripts/run.sh [win32|win64] [--vnc]" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh
# The program and the stand-in library alone: no tests, no GoogleTest, no benchmark.
build="build/$preset-no-tests"
zelk_build "$preset-no-tests"
had_display=yes
{ [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; } || had_display=no
zelk_start_wine

program="$build/bin/zelk-upload.exe"
WINEPATH="$(winepath -w "$build/standin")"
export WINEPATH

if [ "$had_display" = yes ]; then
  echo "run: opening Form1 ($program); close the window to end"
  wine "$program" </dev/null
  exit 0
fi

screenshot="$build/form1.png"
echo "run: there is no display, so Form1 opens on a virtual display ($DISPLAY)"
wine "$program" </dev/null >/dev/null 2>&1 &
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -q '"Form1"' && break
  sleep 0.1
done
sleep 1
import -window root "$screenshot"
echo "run: a screenshot of it is in $ZELK_ROOT/$screenshot"
if [ "$vnc" = no ]; then
  echo "run: nobody can use a window on a virtual display, so it closes now (--vnc keeps it open)"
  exit 0
fi
command -v x11vnc >/dev/null || {
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends x11vnc </dev/null
}
# Every local user can reach the loopback port: a password, which only this user can read, keeps
# them from typing into Form1, its password box included.
vnc_folder=$(mktemp -d "${TMPDIR:-/tmp}/zelk-vnc.XXXXXX")
trap 'rm -rf "$vnc_folder"; zelk_stop_wine' EXIT
vnc_password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=' | cut -c 1-8)
(umask 077 && x11vnc -storepasswd "$vnc_password" "$vnc_folder/passwd" >/dev/null 2>&1)
echo "run: Form1 stays open; connect a VNC viewer to localhost:5900 with the password $vnc_password (Ctrl+C here ends it)"
x11vnc -display "$DISPLAY" -localhost -rfbauth "$vnc_folder/passwd" -forever -quiet -rfbport 5900
