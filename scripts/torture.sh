#!/usr/bin/env bash
# The torture run: each path of the program through the fault build, once to count its fallible
# calls, then once for each call with that call failing once and once with its function failing
# from then on (tests/faults/torture.cpp). Each path and build runs in a Wine of its own, side by
# side; each prints a line with its calls, runs and outcomes, and one for each run that ended badly.
# Usage: scripts/torture.sh [--full | --shallow [RUNS]] [--build PRESET]... [--path NAME]... [--wine 8|10|both]
#   --shallow (the default) runs RUNS (12) runs of each path, the same ones all month (the
#   sample is numbered by year and month), so that a failure can be run again; --full runs them all.
#   --build names a preset whose fault build is tortured (win32 and win64 unless named);
#   --wine runs it under Debian 12's Wine 8 (the default), Debian 13's Wine 10
#   (scripts/test-wine10.sh), or both side by side; ZELK_TORTURE_SAMPLE names another sample.
. "$(dirname "$0")/common.sh"

mode=(--shallow "${ZELK_TORTURE_SAMPLE:-$(date -u +%Y%m)}" 12)
presets=()
chosen=()
wine=8
# What a run under another Wine is given again: all but the Wine.
arguments=()
for ((index = 1; index <= $#; index++)); do
  if [ "${!index}" = --wine ]; then
    index=$((index + 1))
    wine="${!index:-}"
  else
    arguments+=("${!index}")
  fi
done
set -- "${arguments[@]}"
while [ $# -gt 0 ]; do
  case "$1" in
    --full) mode=(--full); shift ;;
    --shallow)
      mode=(--shallow "${ZELK_TORTURE_SAMPLE:-$(date -u +%Y%m)}" 12)
      if [[ ${2:-} =~ ^[0-9]+$ ]]; then mode[2]=$2; shift; fi
      shift ;;
    --build) presets+=("$2"); shift 2 ;;
    --path) chosen+=("$2"); shift 2 ;;
    *) break ;;
  esac
done
if [ $# -gt 0 ] || [[ ! $wine =~ ^(8|10|both)$ ]]; then
  echo "usage: scripts/torture.sh [--full | --shallow [RUNS]] [--build PRESET]... [--path NAME]... [--wine 8|10|both]" >&2
  exit 2
fi
[ ${#presets[@]} -gt 0 ] || presets=(win32 win64)

if [ -z "${ZELK_TORTURE_NO_BUILD:-}" ]; then
  bash scripts/setup.sh
  for preset in "${presets[@]}"; do
    echo "build: $preset (the fault build and its driver)"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target torture
  done
fi
# Under Wine 10 the runs are this script again, in the root that holds it (which has no compilers),
# with what was built here; under both, the two side by side.
again="ZELK_TORTURE_NO_BUILD=1 ZELK_TORTURE_SAMPLE=${ZELK_TORTURE_SAMPLE:-} ZELK_TORTURE_SHARES=${ZELK_TORTURE_SHARES:-}"
again+=" bash scripts/torture.sh"
[ ${#arguments[@]} -eq 0 ] || again+=" $(printf '%q ' "${arguments[@]}")"
case $wine in
  10) [ -n "${ZELK_TORTURE_IN_ROOT:-}" ] || exec bash scripts/test-wine10.sh --run "ZELK_TORTURE_IN_ROOT=1 $again --wine 10" ;;
  both)
    zelk_side_by_side "$ZELK_ROOT/build/test-logs/torture" wine8 "$again --wine 8" \
      wine10 "bash scripts/test-wine10.sh --run $(printf '%q' "ZELK_TORTURE_IN_ROOT=1 $again --wine 10")"
    exit ;;
esac
zelk_wine_prefix

# The messages that the driver reads are the English ones; the paths' files have names outside
# ASCII, which a locale of UTF-8 writes.
export LANG=en_US.UTF-8 LC_ALL= LC_CTYPE=en_US.UTF-8 LC_MESSAGES=en_US.UTF-8

# The paths are the driver's own.
listed="$ZELK_ROOT/build/torture-paths-$$.txt"
ZELK_ENTRY_SECONDS=120 ZELK_ENTRY_ANY_CORE=1 bash scripts/wine-entry.sh "build/${presets[0]}/bin/torture.exe" --list \
  </dev/null >"$listed" 2>&1 || true
mapfile -t paths < <(tr -d '\r' <"$listed" | grep -E '^[a-z0-9-]+$')
[ ${#paths[@]} -gt 0 ] || { cat "$listed"; rm -f "$listed"; echo "torture: the driver names no paths" >&2; exit 1; }
rm -f "$listed"
[ ${#chosen[@]} -eq 0 ] || paths=("${chosen[@]}")
presets_name="${presets[*]}"
logs="$ZELK_ROOT/build/test-logs/torture/wine$wine-${presets_name// /-}"
rm -rf "$logs"
mkdir -p "$logs"
# As many Wines at once as a ctest suite runs entries (zelk_entry_jobs): the shallow run goes side
# by side with the suites in CI. A full run has the machine to itself, and a Wine of the torture
# run keeps half a core busy or less, for a run waits on the program's steps: it runs as many as
# there are cores (ZELK_TORTURE_JOBS says otherwise). Not each on one core, as
# ctest's entries are: a path's count is mostly the window procedure's lookups, one for each
# message that the window gets while the driver polls the boxes, and with the driver on the
# program's core the window got twelve times as many (a drop of several files: 3045 calls, 261
# spread over the cores), and the path as many more runs.
jobs=$(zelk_entry_jobs)
[ "${mode[0]}" != --full ] || jobs=$(nproc)
jobs=${ZELK_TORTURE_JOBS:-$jobs}
status=0
# The driver prints a line for each run that ended, and a run ends within a minute or two however
# the program behaves: a share whose log stays the same for this long has a Wine that stopped
# answering (Debian 13's wineserver was seen spinning, with no system call, in one share of 176,
# every call of the driver's and the program's waiting on it). Its Wine is ended and the share
# runs again, once, in a fresh one; a second stop fails the run.
stall_seconds=${ZELK_TORTURE_STALL_SECONDS:-300}
# Runs each of commands, its output in the log of the name of the same index.
run_side_by_side() {
  local next=0 index log
  local -A running=() tries=()
  while [ "$next" -lt "${#names[@]}" ] || [ "${#running[@]}" -gt 0 ]; do
    while [ "$next" -lt "${#names[@]}" ] && [ "${#running[@]}" -lt "$jobs" ]; do
      bash -c "exec env ${commands[$next]}" </dev/null >"$logs/${names[$next]}.log" 2>&1 &
      running[$next]=$!
      tries[$next]=1
      next=$((next + 1))
    done
    sleep 5
    for index in "${!running[@]}"; do
      log="$logs/${names[$index]}.log"
      if ! kill -0 "${running[$index]}" 2>/dev/null; then
        wait "${running[$index]}" || status=1
        unset "running[$index]"
      elif [ $(( $(date +%s) - $(stat -c %Y "$log") )) -ge "$stall_seconds" ]; then
        kill -TERM "${running[$index]}" 2>/dev/null || true
        wait "${running[$index]}" || true
        mv "$log" "$logs/${names[$index]}.stalled-${tries[$index]}.log"
        echo "torture: ${names[$index]}: no run ended for $stall_seconds seconds: its Wine stopped answering" \
          "(try ${tries[$index]})" >>"$logs/stalled.txt"
        if [ "${tries[$index]}" -ge 2 ]; then
          cp "$logs/${names[$index]}.stalled-${tries[$index]}.log" "$log"
          status=1
          unset "running[$index]"
        else
          tries[$index]=$((tries[$index] + 1))
          bash -c "exec env ${commands[$index]}" </dev/null >"$log" 2>&1 &
          running[$index]=$!
        fi
      fi
    done
  done
}
# Each Wine has a time of its own, past which its entry ends it and the run fails: a driver whose
# Wine stops answering (Debian 13's wineserver was once found spinning for half an hour in a
# share of the paste of a file, every call of the driver's and the program's waiting on it) would
# otherwise hold the whole run. A full share has taken a few minutes, a shallow path less than one.
seconds=900
[ "${mode[0]}" != --full ] || seconds=1800
torture="ZELK_ENTRY_SECONDS=$seconds ZELK_ENTRY_ANY_CORE=1 bash scripts/wine-entry.sh"
started=$(date +%s)
# A full run gives each path's runs to several Wines side by side, each with a share of them. The
# path's calls are counted once, first, and each share is given the count: the load of the
# machine changes a count, and shares that each counted anew would each make the runs of another.
shares=1
[ "${mode[0]}" != --full ] || shares=${ZELK_TORTURE_SHARES:-8}
declare -A calls=()
if [ "$shares" -gt 1 ]; then
  names=()
  commands=()
  for preset in "${presets[@]}"; do
    for path in "${paths[@]}"; do
      names+=("$preset-$path-count")
      commands+=("$torture build/$preset/bin/torture.exe $path --count")
    done
  done
  run_side_by_side
  for name in "${names[@]}"; do
    calls[$name]=$(tr -d '\r' <"$logs/$name.log" | sed -n 's/^torture: .*: \([0-9]*\) fallible calls$/\1/p')
    [ -n "${calls[$name]}" ] || { cat "$logs/$name.log"; echo "torture: $name counted no calls" >&2; exit 1; }
  done
fi
names=()
commands=()
for preset in "${presets[@]}"; do
  for path in "${paths[@]}"; do
    for ((index = 0; index < shares; index++)); do
      share=()
      [ "$shares" -eq 1 ] || share=(--full "$index" "$shares" "${calls[$preset-$path-count]}")
      names+=("$preset-$path-$index")
      commands+=("$torture build/$preset/bin/torture.exe $path ${share[*]:-${mode[*]}}")
    done
  done
done
run_side_by_side
for name in "${names[@]}"; do
  tr -d '\r' <"$logs/$name.log"
done >"$logs/all.txt"
grep -v -e '^torture: .* (share ' -e '^torture-run: ' "$logs/all.txt" || true
[ ! -f "$logs/stalled.txt" ] || cat "$logs/stalled.txt"
# The shares of each path added up: its calls, runs and outcomes.
if [ "$shares" -gt 1 ]; then
  python3 - "$logs/all.txt" <<'PY'
import re, sys
line = re.compile(r"^torture: (\S+) (\S+) \(share \d+ of \d+\): (\d+) fallible calls, (\d+) of (\d+) runs: (\d+) succeeded, "
                  r"(\d+) ended in the program's message, (\d+) in the crash report, (\d+) badly, (\d+) known")
paths = {}
for text in open(sys.argv[1], encoding="utf-8", errors="replace"):
    match = line.match(text.strip())
    if match:
        numbers = [int(n) for n in match.groups()[2:]]
        whole = paths.setdefault(match.group(1) + " " + match.group(2), [numbers[0], 0, numbers[2], 0, 0, 0, 0, 0])
        for index in (1, 3, 4, 5, 6, 7):
            whole[index] += numbers[index]
for name, (calls, runs, total, ok, said, crash, bad, known) in sorted(paths.items()):
    print(f"torture: {name}: {calls} fallible calls, {runs} of {total} runs: {ok} succeeded, {said} ended in the "
          f"program's message, {crash} in the crash report, {bad} badly, {known} known")
PY
fi
echo "torture: ${mode[0]#--} run of ${#paths[@]} paths in ${#presets[@]} builds under $(wine --version 2>/dev/null) took $(( $(date +%s) - started )) seconds"
exit $status
