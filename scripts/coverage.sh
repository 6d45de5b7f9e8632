#!/usr/bin/env bash
# Builds both programs with gcov's counters, runs every suite of each under Wine 8 (the torture
# run's too, where --with-torture names its mode), and prints line and branch coverage of the
# program's own code for each folder. gcovr's summary lands in build/coverage/win32.json and
# build/coverage/win64.json, and a report of every line beside each, win32.html and win64.html.
# Usage: scripts/coverage.sh [--only win32|win64] [--at-least LINES BRANCHES] [--with-torture MODE]
#                            [--leave-out ENTRIES]
#   --at-least fails where a build covers fewer percent of its lines or branches.
#   --leave-out leaves out the ctest entries whose names match the pattern ENTRIES (ctest -E).
. "$(dirname "$0")/common.sh"

builds=(win32 win64)
at_least=()
torture=""
left_out=()
while [ $# -gt 0 ]; do
  case "$1" in
    --only) builds=("$2"); shift 2 ;;
    --at-least) at_least=(--at-least "$2" "$3"); shift 3 ;;
    --with-torture) torture=$2; shift 2 ;;
    --leave-out) left_out=(-E "$2"); shift 2 ;;
    *) echo "usage: scripts/coverage.sh [--only win32|win64] [--at-least LINES BRANCHES] [--with-torture MODE] [--leave-out ENTRIES]" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh
presets=()
for build in "${builds[@]}"; do
  presets+=("$build-coverage")
done
zelk_build "${presets[@]}"
zelk_wine_prefix

# Counters of an earlier run would be added to this one's. The notes of objects that the build
# no longer counts, left by a configuration that counted more, would stop gcovr.
runs=()
for build in "${builds[@]}"; do
  find "build/$build-coverage" -name '*.gcda' -delete
  python3 - "build/$build-coverage" <<'PYTHON'
import json, pathlib, shlex, sys
build = pathlib.Path(sys.argv[1])
written = set()
for command in json.loads((build / "compile_commands.json").read_text()):
    words = shlex.split(command["command"])
    if "--coverage" in words:
        written.add((pathlib.Path(command["directory"]) / words[words.index("-o") + 1]).with_suffix(".gcno").resolve())
for notes in build.rglob("*.gcno"):
    if notes.resolve() not in written:
        notes.unlink()
PYTHON
  runs+=("$build-coverage" "ctest --preset $build-coverage -j $(zelk_entry_jobs) ${left_out[*]@Q}")
  [ -z "$torture" ] || runs+=("$build-coverage-torture" "bash scripts/torture.sh $torture --build $build-coverage")
done
# A suite that fails still leaves its counters: the figures are printed all the same, and the
# run fails at the end.
status=0
zelk_side_by_side build/test-logs/coverage "${runs[@]}" || status=1

mkdir -p build/coverage
for build in "${builds[@]}"; do
  case $build in
    win32) gcov=i686-w64-mingw32-gcov ;;
    win64) gcov=x86_64-w64-mingw32-gcov ;;
  esac
  # Throw-only branches (each call that may throw has one) and those that the compiler made but
  # no source can take are left out, and so is the test of a catch clause's exception type, whose
  # other way is an exception of a type that nothing in its block throws; each clause's own lines
  # still count. The counters are the build's own folder's.
  gcovr --root . --object-directory "build/$build-coverage" --gcov-executable "$gcov" \
    --filter "$ZELK_ROOT/(app|upload|crash|messages|win32)/" \
    --exclude-throw-branches --exclude-unreachable-branches \
    --exclude-branches-by-pattern '^ *(} )?catch \(' -j "$(nproc)" \
    --json-summary "build/coverage/$build.json" --json-summary-pretty \
    --html-details "build/coverage/$build.html" "build/$build-coverage"
  python3 scripts/coverage_table.py "$build" "build/coverage/$build.json" "${at_least[@]}" || status=1
done
exit $status
