#!/usr/bin/env bash
# What ctest runs each test entry's program with: Wine, in a prefix, an X display and a virtual
# desktop of the entry's own, so that entries run side by side (ctest -j) without one seeing
# another's windows, clipboard, files or installs. The prefix is a copy of the project's own,
# $WINEPREFIX (made here first, once, by whichever entry comes first); the system folders, which Wine
# only reads, are hard links into it, the rest real copies, and Wine is told never to bring the copy
# up to date (that would rewrite the template's files through the links). Everything of the entry's
# is removed when it ends. Run by root (as CI runs it), the entry's display, Wine and program run
# in a process namespace of the entry's own, which ends whole, every process in it, however the
# entry ends, also when ctest kills it; without root they are found and ended by the next entry.
# The folder of a killed entry is removed by the next. No entry starts a session bus: with
# Debian's dbus-x11 and no bus of the user's, a program under Wine would start dbus-launch, which
# would outlive the entry. With ZELK_ENTRY_SECONDS set (ctest sets it below each entry's time-out),
# an entry that has not ended by then is ended, with exit code 124.
# Usage: scripts/wine-entry.sh PROGRAM [ARGUMENT]...
set -euo pipefail
ZELK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$ZELK_ROOT/scripts/wine-env.sh"

template=$WINEPREFIX
mkdir -p "$(dirname "$template")"

# Who runs an entry: its shell's process id and the time that the process started, which tell it
# from a later process that got the same id.
process_identity() { # process id
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  echo "$1 $(echo "$stat" | cut -d' ' -f20)"
}
# What a process of the same identity as when it was recorded still runs.
still_runs() { # file holding an identity
  local recorded
  recorded=$(cat "$1" 2>/dev/null) || return 1
  [ -n "$recorded" ] && [ "$(process_identity "${recorded%% *}")" = "$recorded" ]
}
# An entry that ctest killed (SIGKILL, past its time-out) ran no trap: its Wine processes, its
# display and its folder are ended and removed here.
remove_stale_entries() {
  local stale
  for stale in "$template.entries"/entry.*; do
    [ -d "$stale" ] || continue
    ! still_runs "$stale/runner" || continue
    WINEPREFIX="$stale/prefix" wineserver -k 2>/dev/null || true
    ! still_runs "$stale/display-server" || kill "$(cut -d' ' -f1 "$stale/display-server")" 2>/dev/null || true
    rm -rf "$stale"
  done
}

# The entry runs in two parts: the first, in the machine's process namespace, makes the entry's
# folder and takes its memory and its core, beside the other entries' that it can see there; the
# second, in a namespace of its own where root can make one, runs Wine and the program. The first
# becomes the second's parent (exec), the process that ctest started and may kill.
inside=""
[ -z "${ZELK_ENTRY_SECOND_PART:-}" ] || inside=yes
entry=""
xvfb_pid=""
watchdog_pid=""
core_taken=""
end_entry() {
  [ -n "$entry" ] || return 0
  if [ -n "$watchdog_pid" ]; then
    pkill -P "$watchdog_pid" 2>/dev/null || true
    kill "$watchdog_pid" 2>/dev/null || true
  fi
  WINEPREFIX="$entry/prefix" wineserver -k 2>/dev/null || true
  # The server writes the registry into the prefix as it ends: the folder goes once it has, and a
  # file that comes meanwhile is not the entry's failure.
  WINEPREFIX="$entry/prefix" timeout 20 wineserver -w 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  [ -z "$core_taken" ] || rm -f "$core_taken"
  local try
  for try in 1 2 3 4 5; do
    rm -rf "$entry" 2>/dev/null && return 0
    sleep 0.5
  done
  rm -rf "$entry" || true
}
ended_by_signal() { # exit code
  if [ -e "$entry/out-of-time" ]; then
    echo "wine-entry: $program did not end within $ZELK_ENTRY_SECONDS seconds; the entry ended it" >&2
    exit 124
  fi
  exit "$1"
}
program=$(basename "$1")
trap end_entry EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'ended_by_signal 143' TERM
# An entry that holds gigabytes (ZELK_ENTRY_MEMORY_GB, which ctest sets for the logs of the most
# characters) waits until the machine's memory has room for it, whichever suite runs it, for up to
# five of them run side by side: the memory, less 4 GiB for everything else, is shares of 1 GiB,
# each a lock in the build folder, and the entry starts once it holds as many as it needs. They
# are taken all at once, under a lock of their own, or none: two entries that each held some would
# wait for each other. What the entry starts inherits them; they go when it ends.
take_memory() { # gigabytes
  local folder="$ZELK_ROOT/build/memory-shares" shares index guard share taken
  shares=$(($(awk '/^MemTotal:/ {print $2}' /proc/meminfo) / 1048576 - 4))
  [ "$shares" -ge "$1" ] || shares=$1
  mkdir -p "$folder"
  while :; do
    taken=()
    exec {guard}>"$folder/taking.lock"
    flock "$guard"
    for ((index = 0; index < shares && ${#taken[@]} < $1; index++)); do
      exec {share}>"$folder/$index.lock"
      if flock -n "$share"; then
        taken+=("$share")
      else
        exec {share}>&-
      fi
    done
    exec {guard}>&-
    [ "${#taken[@]}" -lt "$1" ] || return 0
    for share in "${taken[@]}"; do
      exec {share}>&-
    done
    sleep 1
    # A killed entry's processes may hold shares until an entry ends them: a wait looks again.
    if [ $((SECONDS % 10)) -eq 0 ]; then
      (
        exec 9>"$template.lock"
        flock 9
        remove_stale_entries
      )
    fi
  done
}

# Everything of an entry's runs on one core: the program, the test, Wine's server and services, and
# the display. Each call that a Wine process makes of its server is a wake-up of another process,
# and on a virtual machine one on another core costs far more than the call itself: the long use's
# presses, on this project's machine, took a third of the processor time on one core that they
# took spread over the cores, and ended in a third of the time. The core is the one that the
# fewest running entries hold, across every suite and Wine that runs, of those that the entry may
# run on (a `taskset` of the whole run holds). ZELK_ENTRY_ANY_CORE set leaves the entry on every
# core that it may use.
cores_folder="$ZELK_ROOT/build/entry-cores"
take_core() {
  local allowed=() range core fewest="" fewest_count held holder guard
  for range in $(sed -n 's/^Cpus_allowed_list:\s*//p' /proc/self/status | tr ',' ' '); do
    allowed+=($(seq "${range%-*}" "${range#*-}"))
  done
  mkdir -p "$cores_folder"
  exec {guard}>"$cores_folder/taking.lock"
  flock "$guard"
  for core in "${allowed[@]}"; do
    held=0
    for holder in "$cores_folder/$core".*; do
      [ -e "$holder" ] || continue
      if still_runs "$holder"; then held=$((held + 1)); else rm -f "$holder"; fi
    done
    if [ -z "$fewest" ] || [ "$held" -lt "$fewest_count" ]; then
      fewest=$core
      fewest_count=$held
    fi
  done
  core_taken="$cores_folder/$fewest.$(basename "$entry")"
  process_identity $$ >"$core_taken"
  exec {guard}>&-
  taskset -cp "$fewest" $$ >/dev/null
}
if [ -z "$inside" ]; then
  # Beside the template, on its file system: hard links reach no other. Made, and stale ones
  # removed, under the template's lock, so that no entry is taken for stale before it says whose
  # it is: the first part's, whose process the second's namespace ends with.
  mkdir -p "$template.entries"
  entry=$(
    exec 9>"$template.lock"
    flock 9
    zelk_wine_prefix >&2
    remove_stale_entries
    made=$(mktemp -d "$template.entries/entry.XXXXXX")
    process_identity $$ >"$made/runner"
    echo "$made"
  )
  [ -z "${ZELK_ENTRY_MEMORY_GB:-}" ] || take_memory "$ZELK_ENTRY_MEMORY_GB"
  [ -n "${ZELK_ENTRY_ANY_CORE:-}" ] || take_core
  # Every process of the entry's has it in its environment, by which a check can find them.
  export ZELK_ENTRY_FOLDER="$entry"
  if [ "$(id -u)" -eq 0 ] && unshare --help 2>/dev/null | grep -q -- --kill-child; then
    # The namespace's own /proc, which shows its processes by their numbers there, mounted where
    # no other namespace sees it: all mounts are made private first, or, in a chroot, whose root
    # is no mount, /proc alone (unshare's own --mount-proc would fail there).
    ZELK_ENTRY_SECOND_PART="$entry" ZELK_ENTRY_CORE="$core_taken" \
      exec unshare --pid --kill-child --mount --propagation unchanged bash -c '
        { mount --make-rprivate / || mount --make-private /proc; } 2>/dev/null &&
          mount -t proc proc /proc || { echo "wine-entry: the entry'"'"'s /proc could not be mounted" >&2; exit 1; }
        exec bash "$0" "$@"' "${BASH_SOURCE[0]}" "$@"
  fi
else
  entry=$ZELK_ENTRY_SECOND_PART
  core_taken=$ZELK_ENTRY_CORE
  unset ZELK_ENTRY_SECOND_PART ZELK_ENTRY_CORE
fi
# Where nothing outside can see the entry's processes by their numbers, none is recorded for a
# later entry to end.
own_namespace=""
[ -z "$inside" ] || own_namespace=yes
export DBUS_SESSION_BUS_ADDRESS="unix:path=$entry/no-session-bus"

# ctest ends an entry past its time-out with SIGKILL, which runs no trap: the entry ends itself
# first, while its trap can still end Wine and remove its folder. The watchdog ends with the entry,
# killed or not: it never signals a process that took the entry's number after it.
if [ -n "${ZELK_ENTRY_SECONDS:-}" ]; then
  runner=$(process_identity $$)
  (
    deadline=$((SECONDS + ZELK_ENTRY_SECONDS))
    while [ "$SECONDS" -lt "$deadline" ]; do
      sleep 1
      [ "$(process_identity "${runner%% *}")" = "$runner" ] || exit 0
    done
    touch "$entry/out-of-time"
    kill -TERM "${runner%% *}"
  ) </dev/null >/dev/null 2>&1 &
  watchdog_pid=$!
fi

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
# Wine brings a prefix up to date whenever its stamp is not that of the Wine installed, rewriting
# its system folders: in a copy whose system folders are the template's own files, never.
echo disable >"$entry/prefix/.update-timestamp"
export WINEPREFIX="$entry/prefix"

desktop_size=1600x1000
# Xvfb takes the first free display number and says which: no two entries can pick the same. A
# loaded machine can keep it from saying so in time, or two can race for a number: it is given
# three starts of 10 seconds each.
start_display() {
  rm -f "$entry/display"
  Xvfb -displayfd 3 -screen 0 ${desktop_size}x24 -nolisten tcp </dev/null >/dev/null 2>&1 3>"$entry/display" &
  xvfb_pid=$!
  [ -n "$own_namespace" ] || process_identity "$xvfb_pid" >"$entry/display-server" || true
  for _ in $(seq 200); do
    [ ! -s "$entry/display" ] || return 0
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  return 1
}
for start in 1 2 3; do
  start_display && break
  echo "wine-entry: the virtual display (Xvfb) did not start (start $start of 3)" >&2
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
  local environment first name=${1,,}
  # One grep reads every process's environment: one for each process cost a process start apiece,
  # some hundreds a pass on a busy machine, each tenth of a second until the program began. Matched
  # as they stand: a path or a name may hold what a pattern gives a meaning.
  while IFS= read -r -d '' environment; do
    first=""
    IFS= read -r -d '' first 2>/dev/null <"${environment%/environ}/cmdline" || [ -n "$first" ] || continue
    # The program's path, in Wine's Windows form or as Linux names it, with or without its arguments.
    case "${first,,}" in
      "$name" | "$name "* | */"$name" | */"$name "* | *\\"$name" | *\\"$name "*) return 0 ;;
    esac
  done < <(grep -lZzxF -- "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null)
  return 1
}
# The launcher's exit status goes through a file: the many short processes of the waits can wrap
# the process ids round, and bash forgets a child's status once a new child has its id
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
