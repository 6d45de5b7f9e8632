#!/usr/bin/env bash
# The test loop's own entries (scripts/wine-entry.sh), each run in a copy of the project's prefix
# so that the suites beside it are not touched:
# - a prefix older than the installed Wine, as after an upgrade of Wine's package, is brought up to
#   date itself, and no entry rewrites its system files through the hard links of its copy;
# - an entry that has not ended by its ZELK_ENTRY_SECONDS is ended, and leaves nothing behind;
# - an entry that was killed (as ctest kills one past its time-out), with a time-out of its own or
#   without, ends whole at once where it runs in a namespace of its own (root): its display, its
#   Wine, its watchdog, every process of it; what it left goes when the next entry starts: its
#   folder, and without a namespace its processes;
# - a copy of this test's that was killed is removed by the next run;
# - a run of the suites side by side (zelk_side_by_side, as scripts/test.sh runs them) that is
#   stopped leaves none of its parts running, nor what they started.
# Usage: tests/loop/entry_test.sh (after scripts/test.sh has built the 32-bit program)
set -uo pipefail
ZELK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$ZELK_ROOT"
. scripts/wine-env.sh

failures=0
fail() {
  echo "entry test: FAILED: $*"
  failures=$((failures + 1))
}

# Beside the project's prefix, on its file system, for hard links and a quick copy. A run that was
# killed left its copy, of more than a gigabyte: the next removes it, once whoever made it is gone.
for stale in "$ZELK_ROOT"/build/entry-test.*; do
  [ -d "$stale" ] || continue
  owner=$(cat "$stale/runner" 2>/dev/null || true)
  [ -n "$owner" ] && [ "$(cut -d' ' -f22 "/proc/${owner%% *}/stat" 2>/dev/null)" = "${owner#* }" ] && continue
  for prefix in "$stale"/prefix "$stale"/prefix.entries/*/prefix; do
    [ -d "$prefix" ] && WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  done
  rm -rf "$stale"
done
work=$(mktemp -d "$ZELK_ROOT/build/entry-test.XXXXXX")
echo "$$ $(cut -d' ' -f22 "/proc/$$/stat")" >"$work/runner"
template="$work/prefix"
trap 'rm -rf "$work"' EXIT
program="$ZELK_ROOT/build/win32/bin/zelk-upload.exe"
[ -f "$program" ] || { echo "entry test: $program is not built"; exit 1; }
(flock 9 && zelk_wine_prefix) 9>"$WINEPREFIX.lock" >/dev/null
cp -a "$WINEPREFIX" "$template"
# Whether a process of Wine's still runs in a prefix under the folder.
wine_runs_under() { # folder
  local process
  for process in /proc/[0-9]*; do
    grep -qzF -- "WINEPREFIX=$1" "$process/environ" 2>/dev/null && return 0
  done
  return 1
}
entries() {
  find "$template.entries" -mindepth 1 -maxdepth 1 2>/dev/null
}

echo "entry test: a prefix older than its Wine"
inf=/usr/share/wine/wine.inf
system_file="$template/drive_c/windows/system32/kernel32.dll"
echo 1 >"$template/.update-timestamp"
WINEPREFIX="$template" bash scripts/wine-entry.sh cmd /c exit >/dev/null 2>&1 || fail "an entry in an old prefix failed"
stamp=$(tr -d '\r' <"$template/.update-timestamp" | head -n 1)
[ "$stamp" = "$(stat -c %Y "$inf")" ] || fail "the prefix was not brought up to date: its stamp is $stamp"
written=$(stat -c %Y.%y "$system_file")
WINEPREFIX="$template" bash scripts/wine-entry.sh cmd /c exit >/dev/null 2>&1 || fail "an entry in the brought up prefix failed"
[ "$(stat -c %Y.%y "$system_file")" = "$written" ] || fail "an entry rewrote the prefix's kernel32.dll through its link"

echo "entry test: an entry past its own time"
started=$(date +%s)
# Ended by the test itself after two minutes, where the entry never ends it.
WINEPREFIX="$template" ZELK_ENTRY_SECONDS=15 timeout -k 10 120 bash scripts/wine-entry.sh "$program" >"$work/timed.log" 2>&1
status=$?
[ "$status" -eq 124 ] || fail "an entry past its time ended with $status, not 124: $(cat "$work/timed.log")"
grep -q "did not end within 15 seconds" "$work/timed.log" || fail "an entry past its time did not say so: $(cat "$work/timed.log")"
[ $(($(date +%s) - started)) -lt 60 ] || fail "an entry past its time took $(($(date +%s) - started)) seconds to end"
[ -z "$(entries)" ] || fail "an entry past its time left $(entries)"
! wine_runs_under "$template.entries/" || fail "an entry past its time left Wine running"

# Every process of the entry's: each has its folder in its environment.
processes_of() { # entry folder
  grep -lzxF -- "ZELK_ENTRY_FOLDER=$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 | tr '\n' ' '
}
# Whether a process of the entry's runs the program named.
runs_kind() { # entry folder, program
  local pid
  for pid in $(processes_of "$1"); do
    tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -q -- "$2" && return 0
  done
  return 1
}
# Where the entry runs in a process namespace of its own, as root's do.
in_namespace=""
[ "$(id -u)" -ne 0 ] || ! unshare --help 2>/dev/null | grep -q -- --kill-child || in_namespace=yes
for timed in "" 300; do
  echo "entry test: an entry that was killed${timed:+, with a time-out of its own}"
  WINEPREFIX="$template" ZELK_ENTRY_SECONDS="$timed" bash scripts/wine-entry.sh "$program" >/dev/null 2>&1 &
  runner=$!
  for _ in $(seq 600); do
    [ -z "$(entries)" ] || ! wine_runs_under "$(entries)/prefix" || break
    sleep 0.1
  done
  killed=$(entries)
  if [ -z "$killed" ] || ! wine_runs_under "$killed/prefix" || [ ! -s "$killed/display" ]; then
    fail "the entry to be killed did not start"
    continue
  fi
  # The core that it holds, as a file named by its folder: read while it runs, since once it is
  # killed any entry that starts beside this test (another suite's) may free the core first.
  held_core=$(ls build/entry-cores/*."$(basename "$killed")" 2>/dev/null || true)
  [ -n "$held_core" ] || fail "the entry to be killed held no core: the check proves nothing"
  # Its display, Wine, program and, with a time-out, its watchdog, each a process that names the
  # entry's folder: a display's number is taken again by the next entry at once, its process not.
  for kind in Xvfb wineserver zelk-upload.exe ${timed:+sleep}; do
    for _ in $(seq 30); do
      ! runs_kind "$killed" "$kind" || continue 2
      sleep 0.1
    done
    fail "the entry to be killed runs no $kind of its own: the check proves nothing"
  done
  kill -KILL "$runner"
  wait "$runner" 2>/dev/null
  if [ -n "$in_namespace" ]; then
    for _ in $(seq 50); do
      [ -n "$(processes_of "$killed")" ] || break
      sleep 0.1
    done
    left=$(processes_of "$killed")
    [ -z "$left" ] || fail "a killed entry left processes running:$(for pid in $left; do printf ' %s' "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"; done)"
    [ -d "$killed" ] || fail "a killed entry left nothing to clean up: the check proves nothing"
  else
    [ -d "$killed" ] && wine_runs_under "$killed/prefix" || fail "a killed entry left nothing to clean up: the check proves nothing"
  fi
  WINEPREFIX="$template" bash scripts/wine-entry.sh cmd /c exit >/dev/null 2>&1 || fail "the entry after a killed one failed"
  [ ! -e "$killed" ] || fail "the entry after a killed one left its folder $killed"
  [ -z "$held_core" ] || [ ! -e "$held_core" ] || fail "the entry after a killed one left its core held: $held_core"
  for _ in $(seq 50); do
    [ -n "$(processes_of "$killed")" ] || break
    sleep 0.1
  done
  [ -z "$(processes_of "$killed")" ] || fail "the entry after a killed one left the killed one's processes running"
done
echo "entry test: a stopped run of parts side by side"
# Each part a shell that starts a child of its own, as ctest starts entries.
marker="zelk-side-by-side-$$"
bash -c '. scripts/common.sh >/dev/null 2>&1; zelk_side_by_side "$1" one "exec -a $2 sleep 300 & wait" two "exec -a $2 sleep 300 & wait"' \
  side-by-side "$work/side-by-side" "$marker" &
run=$!
for _ in $(seq 50); do
  [ "$(pgrep -c -f "^$marker")" -lt 2 ] || break
  sleep 0.1
done
[ "$(pgrep -c -f "^$marker")" -eq 2 ] || fail "the parts side by side did not start: the check proves nothing"
kill -TERM "$run"
wait "$run" 2>/dev/null
for _ in $(seq 50); do
  [ "$(pgrep -c -f "^$marker")" -gt 0 ] || break
  sleep 0.1
done
[ "$(pgrep -c -f "^$marker")" -eq 0 ] || fail "a stopped run left $(pgrep -c -f "^$marker") of its parts' processes running"
pkill -f "^$marker" 2>/dev/null || true

# Whatever a failure above left running.
for folder in $(entries); do
  WINEPREFIX="$folder/prefix" wineserver -k 2>/dev/null || true
done
WINEPREFIX="$template" wineserver -k 2>/dev/null || true

if [ "$failures" -gt 0 ]; then
  echo "entry test: failed ($failures checks)"
  exit 1
fi
echo "entry test: passed"
