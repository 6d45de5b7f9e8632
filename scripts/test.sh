#!/usr/bin/env bash
# Installs what is missing, builds both presets (and the 32-bit one without its tests, and with
# gcov's counters), and runs every test: each preset's ctest entries under Debian 12's Wine 8 and
# under Debian 13's Wine 10 (scripts/test-wine10.sh), the 32-bit build's coverage with a shallow
# torture run of its fault build, which fails below the coverage that tests/coverage-floor.txt
# holds it to, a shallow torture run of the 64-bit build, both Clang builds' unit tests and the
# 32-bit one's end-to-end suite under Wine 8, clang-tidy and the workflow linter (scripts/lint.sh),
# the rebuild that checks reproducibility, the release test, and the test loop's own checks, all
# side by side, each ctest entry and torture path in a Wine of its own, the Wine 10 root made
# meanwhile; and then the month's sample of mutants (scripts/mutate.sh), which fails on a survivor
# that docs/equivalent-mutants.txt does not name.
# Usage: scripts/test.sh               everything, as CI runs it
#        scripts/test.sh --wine8-only  the same without Wine 10 (which needs root or sudo)
#        scripts/test.sh --quick       the 32-bit build's unit tests and one pass through each
#                                      behaviour's main path, under Wine 8: for trying a change
. "$(dirname "$0")/common.sh"

mode=full
case "${1:-}" in
  "") ;;
  --wine8-only) mode=wine8 ;;
  --quick) mode=quick ;;
  *) echo "usage: scripts/test.sh [--wine8-only | --quick]" >&2; exit 2 ;;
esac

bash scripts/setup.sh
if [ $mode = quick ]; then
  zelk_build win32
  zelk_wine_prefix
  ctest --preset win32-quick -j "$(nproc)" </dev/null
  exit
fi

# Each part's output, kept for scripts/entry-times.sh.
jobs=$(zelk_entry_jobs)
logs="$ZELK_ROOT/build/test-logs"
rm -rf "$logs"
mkdir -p "$logs"

# The Wine 10 root needs nothing of the builds: it is made while they run, and the Wine 10 suites
# wait for it.
if [ $mode = full ]; then
  bash scripts/test-wine10.sh --root-only </dev/null >"$logs/wine10-root.log" 2>&1 &
fi
# The program alone builds too, as a build without GoogleTest makes it.
zelk_build win32-no-tests win32 win64 win32-coverage
zelk_wine_prefix

# Two builds of one commit give the same bytes: the 32-bit release, built again in another clone.
# The signed release, its manifests and its rebuild with the shipped signatures. Both build the
# last commit.
# The test loop's own entries: what they leave behind and what they rewrite.
checks=(entries 'bash tests/loop/entry_test.sh')
if zelk_tree_is_committed; then
  cmake --build --preset win32-no-tests --target package >/dev/null
  checks+=(reproducible 'bash scripts/reproduce.sh win32-no-tests' release 'bash tests/release/release_test.sh')
else
  echo "test: the reproducibility check and the release test build the last commit; they are left out while the tree has changes"
fi
# The coverage that CI holds the 32-bit build to, lines and branches.
least_coverage="$(awk '$1 == "lines" { lines = $2 } $1 == "branches" { branches = $2 } END { print lines, branches }' tests/coverage-floor.txt)"
# Coverage leaves out the entries that walk again what other entries walk: the long ones (many
# presses, and logs of the most characters), seven of the ten languages (English, Japanese and
# Swedish, which has no table of its own, stay) and code page 1251, a single-byte page as 1252 is.
# docs/failure-paths.md gives what they add.
coverage_left_out='long_use|most_characters|language_(de_DE|es_ES|fr_FR|it_IT|pl_PL|pt_BR|ru_RU)|e2e_tests_cp1251'
# The Clang builds, as far as CI tests them, and the analyser, which reads their compile commands.
clang="cmake --preset win32-clang >/dev/null && cmake --build --preset win32-clang --target unit_tests e2e_tests &&
  cmake --preset win64-clang >/dev/null && cmake --build --preset win64-clang --target unit_tests &&
  bash scripts/lint.sh &&
  ctest --preset win32-clang -j $jobs -R '^(unit_tests_cp|e2e_tests_cp1252\$)' &&
  ctest --preset win64-clang -j $jobs -R '^unit_tests_cp'"
suites=(wine8-win32 "ctest --preset win32 -j $jobs" wine8-win64 "ctest --preset win64 -j $jobs"
  coverage-win32 "bash scripts/coverage.sh --only win32 --with-torture --shallow --at-least $least_coverage --leave-out '$coverage_left_out'"
  torture-win64 "bash scripts/torture.sh --build win64" clang "$clang")
if [ $mode = full ]; then
  suites+=(wine10 "bash scripts/test-wine10.sh")
fi
status=0
zelk_side_by_side "$logs" "${suites[@]}" "${checks[@]}" || status=1
# The month's sample of mutants once the rest has ended: its checks are the suites' own, and beside
# them they would load the machine twice over.
zelk_side_by_side "$logs" mutants "bash scripts/mutate.sh --sample 4" || status=1
exit $status
