#!/usr/bin/env bash
# The mutation run: every branch of the program's own code shown to make a difference. Each mutant
# (scripts/mutants.py: a condition forced true or false, a limit moved by one, an unused call
# removed) is built in a copy of the tree and run against the checks below, quickest first,
# stopping at the first that fails: a mutant that every check lets through survived, and is
# printed with its file, line and change. A survivor gets a test that catches it, or its code goes,
# or docs/equivalent-mutants.txt names it (no behaviour can differ) with the reason.
# Usage: scripts/mutate.sh [--full | --sample [COUNT] [--reach]] [--jobs N]   the 32-bit build's mutants
#        scripts/mutate.sh --patch FILE                                      one mutant, as git diff writes it
#   --sample (the default) runs COUNT (6) mutants, the same all month (numbered by year and month,
#   ZELK_MUTANT_SAMPLE names another); --full runs them all, each against the checks that reach
#   its line (scripts/reach.py, which --reach asks of a sample too); --jobs copies of the tree side by side
#   (a third of the cores unless named: each check runs Wines of its own). Exit 0 when every
#   mutant was killed or is named as equivalent, 1 when one survived; --patch says killed (by
#   which check, with its first failure) or survived.
. "$(dirname "$0")/common.sh"

mode=sample
reach=no
count=6
jobs=$(( $(nproc) / 3 > 1 ? $(nproc) / 3 : 1 ))
patch_file=""
while [ $# -gt 0 ]; do
  case "$1" in
    --full) mode=full; reach=yes; shift ;;
    --reach) reach=yes; shift ;;
    --sample) mode=sample; if [[ ${2:-} =~ ^[0-9]+$ ]]; then count=$2; shift; fi; shift ;;
    --jobs) jobs=$2; shift 2 ;;
    --patch) mode=patch; patch_file=$(realpath "$2"); shift 2 ;;
    *) echo "usage: scripts/mutate.sh [--full | --sample [COUNT] [--reach]] [--jobs N] | --patch FILE" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh >/dev/null
zelk_wine_prefix >/dev/null
# Every copy's entries copy the one prefix of this tree.
export WINEPREFIX
export LANG=en_US.UTF-8 LC_ALL= LC_CTYPE=en_US.UTF-8 LC_MESSAGES=en_US.UTF-8
work="$ZELK_ROOT/build/mutants"
mkdir -p "$work"
equivalent="$ZELK_ROOT/docs/equivalent-mutants.txt"

# The checks, quickest first; each is a shell text run in a copy's root, with the copy's build.
# The unit suite in the shipped code page, the quick end-to-end entry, a torture sample of every
# path (its run without failures among each path's runs), the unit suite in the other code pages,
# and the whole end-to-end suite.
# Each with the most seconds that it may take: a mutant that makes the program hang is killed by
# the check that it hangs.
checks=(
  "unit tests|120|ctest --test-dir build/win32 -R '^unit_tests_cp1252\$' --output-on-failure"
  "quick end-to-end tests|300|ctest --test-dir build/win32 -R '^e2e_tests_quick\$' --output-on-failure"
  "torture sample|900|ZELK_ENTRY_SECONDS=840 ZELK_ENTRY_ANY_CORE=1 bash scripts/wine-entry.sh build/win32/bin/torture.exe all --shallow 1 2"
  "unit tests in every code page|600|ctest --test-dir build/win32 -R '^unit_tests_cp' --output-on-failure"
  "end-to-end tests|1200|ctest --test-dir build/win32 -R '^e2e_tests_cp1252\$' --output-on-failure"
)

# What the checks run: the program, its fault build and the suites, with the libraries that they load.
targets="zelk-upload unit_tests e2e_tests torture"

# A copy of the tree as it is now, built once; later mutants rebuild what they change.
prepare_copy() { # index
  local copy="$work/copy-$1"
  mkdir -p "$copy"
  # The tree's files as they are now, committed or not. Only a file whose bytes differ is written,
  # and so made newer than what was built of it: a copy's file that a run ended in the middle of a
  # mutant, or reverted after its last build, is built again, and nothing else is.
  (cd "$ZELK_ROOT" && git ls-files -z -co --exclude-standard) | python3 -c '
import os, shutil, sys
source, copy = sys.argv[1], sys.argv[2]
for name in sys.stdin.read().split("\0"):
    if not name or not os.path.isfile(os.path.join(source, name)):
        continue
    target = os.path.join(copy, name)
    with open(os.path.join(source, name), "rb") as new:
        wanted = new.read()
    if os.path.exists(target):
        with open(target, "rb") as old:
            if old.read() == wanted:
                continue
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as out:
        out.write(wanted)
    shutil.copymode(os.path.join(source, name), target)
' "$ZELK_ROOT" "$copy"
  (cd "$copy" && cmake --preset win32 >/dev/null && cmake --build --preset win32 --target $targets >/dev/null)
}

# The line of a check's output that says first what failed: a test's, a torture run's, ctest's.
first_failure() { # log
  local pattern line
  for pattern in '^\[  FAILED  \] ' '^torture: .*FAILED' 'Failure$' '\*\*\*Failed|\*\*\*Timeout|\*\*\*Exception'; do
    line=$(grep -a -m1 -E "$pattern" "$1" | tr -d '\r' | cut -c1-200)
    [ -z "$line" ] || { echo "$line"; return; }
  done
  tail -n 1 "$1" | tr -d '\r' | cut -c1-200
}

# Runs one mutant, given as a patch, in a copy, against the checks named (the array named by its
# fourth argument, each NAME|SECONDS|COMMAND); prints its verdict on one line.
run_mutant() { # copy-index patch-file label checks-array
  local copy="$work/copy-$1" patch=$2 label=$3 log check name seconds command status
  local -n mutant_checks=$4
  log="$copy/mutant.log"
  if ! patch -s -p1 -d "$copy" <"$patch" >"$log" 2>&1; then
    echo "mutate: $label: not applied"
    return 0
  fi
  if ! (cd "$copy" && cmake --build --preset win32 --target $targets) >"$log" 2>&1; then
    echo "mutate: $label: not built (the compiler refused it)"
    patch -s -R -p1 -d "$copy" <"$patch"
    return 0
  fi
  for check in "${mutant_checks[@]}"; do
    IFS='|' read -r name seconds command <<<"$check"
    status=0
    (cd "$copy" && timeout --kill-after=30 "$seconds" bash -c "$command") >"$log" 2>&1 </dev/null || status=$?
    if [ "$status" -ne 0 ]; then
      [ "$status" -ne 124 ] || echo "(did not end within $seconds seconds)" >>"$log"
      echo "mutate: $label: killed by the $name: $(first_failure "$log")"
      patch -s -R -p1 -d "$copy" <"$patch"
      return 0
    fi
  done
  echo "mutate: $label: SURVIVED"
  patch -s -R -p1 -d "$copy" <"$patch"
}

# A suite stops at its first failing test, which kills the mutant: a mutant that breaks a wait
# would otherwise have every later test wait its full time.
export GTEST_FAIL_FAST=1

if [ "$mode" = patch ]; then
  echo "mutate: building a copy of the tree"
  prepare_copy 0
  verdict=$(run_mutant 0 "$patch_file" "$(basename "$patch_file")" checks)
  echo "$verdict"
  [[ $verdict != *SURVIVED ]]
  exit
fi

mapfile -t all < <(python3 scripts/mutants.py labels)
if [ "$mode" = sample ]; then
  sample_month=${ZELK_MUTANT_SAMPLE:-$(date -u +%Y%m)}
  # Chosen by a hash of each mutant's id with the month's number: a change of other code, which
  # adds or takes mutants, leaves the month's choice of the others as it was.
  mapfile -t all < <(printf '%s\n' "${all[@]}" | python3 -c "
import hashlib, sys
lines = sys.stdin.read().splitlines()
key = lambda line: hashlib.sha1(('$sample_month ' + line.split()[0]).encode()).hexdigest()
print('\n'.join(sorted(lines, key=key)[:$count]))")
fi
total=${#all[@]}
[ "$jobs" -le "$total" ] || jobs=$total
# The whole run takes each mutant to the checks that reach its line only (scripts/reach.py), with
# the map made once for the tree's files as they are.
reach_map=""
if [ "$reach" = yes ]; then
  tree=$( (cd "$ZELK_ROOT" && git ls-files -z -co --exclude-standard | xargs -0 sha1sum 2>/dev/null) | sha1sum | cut -c1-12)
  reach_map="$work/reach-$tree.json"
  if [ ! -s "$reach_map" ]; then
    echo "mutate: which checks reach each line, in the 32-bit coverage build"
    zelk_build win32-coverage >/dev/null
    cmake --build --preset win32-coverage --target torture >/dev/null
    python3 scripts/reach.py "$reach_map.part" --jobs "$(nproc)" && mv "$reach_map.part" "$reach_map"
  fi
fi
echo "mutate: $total mutants of the 32-bit build, $jobs copies of the tree side by side"
started=$(date +%s)
rm -f "$work"/verdicts-*.txt
for ((worker = 0; worker < jobs; worker++)); do
  (
    prepare_copy "$worker"
    for ((index = worker; index < total; index += jobs)); do
      label=${all[$index]}
      id=${label%% *}
      python3 scripts/mutants.py patch "$id" >"$work/copy-$worker.patch"
      if [ -n "$reach_map" ]; then
        location=$(echo "$label" | cut -d' ' -f2)
        mapfile -t reaching < <(python3 scripts/reach.py checks "$reach_map" "${location%:*}" "${location##*:}")
        # A line that no check's run counts may still be compiled into what they run (a constant
        # expression, evaluated by the compiler): its mutant meets every check.
        [ ${#reaching[@]} -gt 0 ] || reaching=("${checks[@]}")
      else
        reaching=("${checks[@]}")
      fi
      verdict=$(run_mutant "$worker" "$work/copy-$worker.patch" "$label" reaching)
      if [[ $verdict == *SURVIVED ]] && grep -q "^$id " "$equivalent" 2>/dev/null; then
        verdict="${verdict%SURVIVED}equivalent ($(grep "^$id " "$equivalent" | cut -d' ' -f2- | cut -c1-120))"
      fi
      echo "$verdict" | tee -a "$work/verdicts-$worker.txt"
    done
  ) &
done
wait
cat "$work"/verdicts-*.txt >"$work/verdicts.txt"
killed=$(grep -c ': killed by ' "$work/verdicts.txt" || true)
survived=$(grep -c ': SURVIVED$' "$work/verdicts.txt" || true)
same=$(grep -c ': equivalent (' "$work/verdicts.txt" || true)
stillborn=$(grep -c -e ': not built' -e ': not applied' "$work/verdicts.txt" || true)
echo "mutate: $total mutants in $(( $(date +%s) - started )) seconds: $killed killed, $same equivalent, $stillborn not built, $survived survived"
grep ': SURVIVED$' "$work/verdicts.txt" || true
[ "$survived" -eq 0 ]
