#!/usr/bin/env bash
# What ctest runs each test entry's program with: Wine, in a prefix, an X display and a virtual
# desktop of the entry's own, so that entries run side by side (ctest -j) without one seeing
# another's windows, clipboard, files or installs. The prefix is a copy of the project's own,
# $WINEPREFIX (made here first, once, by whichever entry comes first); the system folders, which Wine
# only reads, are hard links into it, the rest real copies. Everything of the entry's is removed
# when it ends.
# Usage: scripts/wine-entry.sh PROGRAM [ARGUMENT]...
set -euo pipefail
ZELK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$ZELK_ROOT/scripts/wine-env.sh"

template=$WINEPREFIX
mkdir -p "$(dirname "$template")"
(
  flock 9
  zelk_wine_prefix
) 9>"$template.lock"

# Beside the template, on its file system: hard links reach no other.
mkdir -p "$template.entries"
entry=$(mktemp -d "$template.entries/entry.XXXXXX")
xvfb_pid=""
end_entry() {
  WINEPREFIX="$entry/prefix" wineserver -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$entry"
}
trap end_entry EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

copy_prefix() { # template copy
  local folder
  mkdir "$2"
  (cd "$1" && find . -mindepth 1 -maxdepth 1 ! -name drive_c -exec cp -a {} "$2/" \;)
  mkdir "$2/drive_c"
  (cd "$1/drive_c" && find . -mindepth 1 -maxdepth 1 ! -name windows -exec cp -a {} "$2/drive_c/" \;)
  mkdir "$2/drive_c/windows"
  (cd "$1/drive_c/windows" && find . -mindepth 1 -maxdepth 1 ! -name system32 ! -name syswow64 -exec cp -a {} "$2/drive_c/windows/" \;)
  for folder in system32 syswow64; do
    [ ! -d "$1/drive_c/windows/$folder" ] || cp -al "$1/drive_c/windows/$folder" "$2/drive_c/windows/$folder"
  done
}
copy_prefix "$template" "$entry/prefix"
export WINEPREFIX="$entry/prefix"

desktop_size=1600x1000
# Xvfb takes the first free display number and says which: no two entries can pick the same.
Xvfb -displayfd 3 -screen 0 ${desktop_size}x24 -nolisten tcp </dev/null >/dev/null 2>&1 3>"$entry/display" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ ! -s "$entry/display" ] || break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
[ -s "$entry/display" ] || { echo "wine-entry: could not start a virtual display (Xvfb)" >&2; exit 1; }
export DISPLAY=":$(cat "$entry/display")"

# The desktop and Wine's services start first, with every descriptor redirected: started by the
# program instead, they would inherit ctest's output pipe and hold it open after the entry ends.
# The desktop turns the paths that the X display drops on it into Windows ones in its own locale,
# so it starts in a UTF-8 one, as a user's desktop does.
# The program starts once the desktop's window is on the display: a program that starts while the
# desktop is still being made can create its windows in a parent that is not there yet (X's
# BadWindow, which ends it before its first window opens).
start_desktop() {
  LANG=en_US.UTF-8 LC_ALL= wine explorer /desktop=Default,$desktop_size </dev/null >/dev/null 2>&1 &
  wine cmd /c exit </dev/null >/dev/null 2>&1
}
desktop_open() { # read whole: under pipefail, grep -q's early end could fail the pipe
  xwininfo -root -children 2>/dev/null | grep " $desktop_size+0+0 " >/dev/null
}
wait_for_desktop() { # tenths of a second
  local _
  for _ in $(seq "$1"); do
    ! desktop_open || return 0
    sleep 0.1
  done
  return 1
}
# Twice, of some 250 entries on a loaded machine, the desktop never came: the display stayed empty
# for a minute, a second desktop started beside it did not help, and no window of the program's
# opened either. Nothing of the program's has run yet then, so Wine is ended and started anew. Not
# an end if it never comes: the program then starts as it did before this wait.
for start in 1 2 3; do
  start_desktop
  wait_for_desktop 300 && break
  echo "wine-entry: the virtual desktop's window was not on the display within 30 seconds (start $start of 3); the display holds:" >&2
  xwininfo -root -children 2>&1 | sed 's/^/  /' >&2 || true
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
done

# Wine 10 now and then leaves its launcher (start.exe) waiting for ever before it creates the
# program's process: seen once in some 900 entries, with the entry's desktop and services up. A
# program that never began cannot have failed on its own, so it is started once more; one that
# began is never started again.
program_began() { # the program's file name
  local process
  for process in /proc/[0-9]*; do
    grep -qzx "WINEPREFIX=$WINEPREFIX" "$process/environ" 2>/dev/null || continue
    tr '\0' '\n' <"$process/cmdline" 2>/dev/null | head -n 1 | grep -qiE "(^|[\\/])$1( |\$)" && return 0
  done
  return 1
}
program=$(basename "$1")
# The launcher's exit status goes through a file: the many short processes of program_began can
# wrap the process ids round, and bash forgets a child's status once a new child has its id
# ("wait: pid N is not a child of this shell", seen once in a torture run).
for attempt in 1 2; do
  rm -f "$entry/exit-status"
  (
    status=0
    wine "$@" || status=$?
    echo "$status" >"$entry/exit-status"
  ) &
  launcher=$!
  began=no
  for _ in $(seq 600); do
    if program_began "$program"; then
      began=yes
      break
    fi
    kill -0 "$launcher" 2>/dev/null || break
    sleep 0.1
  done
  if [ $began = no ] && kill -0 "$launcher" 2>/dev/null && [ $attempt = 1 ]; then
    echo "wine-entry: $program did not begin within 60 seconds; starting it once more" >&2
    pkill -P "$launcher" 2>/dev/null || true
    kill "$launcher" 2>/dev/null || true
    wait "$launcher" 2>/dev/null || true
    continue
  fi
  wait "$launcher" 2>/dev/null || true
  if [ ! -s "$entry/exit-status" ]; then
    echo "wine-entry: $program ended without an exit status" >&2
    exit 1
  fi
  exit "$(cat "$entry/exit-status")"
done
