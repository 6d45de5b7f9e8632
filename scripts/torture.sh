#!/usr/bin/env bash
# The torture run: each path of the program through the fault build, once to count its fallible
# calls, then once for each call with that call failing once and once with its function failing
# from then on (tests/faults/torture.cpp). Each path and build runs in a Wine of its own, side by
# side; each prints a line with its calls, runs and outcomes, and one for each run that ended badly.
# Usage: scripts/torture.sh [--full | --shallow [RUNS]] [--build PRESET]... [--path NAME]...
#   --shallow (the default) runs RUNS (12) runs of each path, chosen with a seed that stays the
#   same for a month (year and month), so that a failure can be run again; --full runs them all.
#   --build names a preset whose fault build is tortured (win32 and win64 unless named);
#   ZELK_TORTURE_SEED sets the seed.
. "$(dirname "$0")/common.sh"

mode=(--shallow "${ZELK_TORTURE_SEED:-$(date -u +%Y%m)}" 12)
presets=()
chosen=()
while [ $# -gt 0 ]; do
  case "$1" in
    --full) mode=(--full); shift ;;
    --shallow)
      mode=(--shallow "${ZELK_TORTURE_SEED:-$(date -u +%Y%m)}" 12)
      if [[ ${2:-} =~ ^[0-9]+$ ]]; then mode[2]=$2; shift; fi
      shift ;;
    --build) presets+=("$2"); shift 2 ;;
    --path) chosen+=("$2"); shift 2 ;;
    *) echo "usage: scripts/torture.sh [--full | --shallow [RUNS]] [--build PRESET]... [--path NAME]..." >&2; exit 2 ;;
  esac
done
[ ${#presets[@]} -gt 0 ] || presets=(win32 win64)
paths=(start-up press-twice library-missing library-start-fails paste-text paste-file drop-one-file
  drop-several-files library-crash stack-overflow)
[ ${#chosen[@]} -eq 0 ] || paths=("${chosen[@]}")

if [ -z "${ZELK_TORTURE_NO_BUILD:-}" ]; then
  bash scripts/setup.sh
  for preset in "${presets[@]}"; do
    echo "build: $preset (the fault build and its driver)"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target torture
  done
fi
zelk_wine_prefix

# The messages that the driver reads are the English ones.
export LANG=en_US.UTF-8 LC_ALL= LC_CTYPE=en_US.UTF-8 LC_MESSAGES=en_US.UTF-8
logs="$ZELK_ROOT/build/test-logs/torture"
mkdir -p "$logs"
runs=()
for preset in "${presets[@]}"; do
  for path in "${paths[@]}"; do
    runs+=("$preset-$path" "bash scripts/wine-entry.sh build/$preset/bin/torture.exe $path ${mode[*]}")
  done
done
started=$(date +%s)
status=0
zelk_side_by_side "$logs" "${runs[@]}" || status=$?
echo "torture: ${mode[0]#--} run of ${#paths[@]} paths in ${#presets[@]} builds took $(( $(date +%s) - started )) seconds"
exit $status
