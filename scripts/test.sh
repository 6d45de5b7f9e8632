#!/usr/bin/env bash
# Installs what is missing, builds both presets (and the 32-bit one without its tests) and runs
# every test under Wine.
. "$(dirname "$0")/common.sh"

bash scripts/setup.sh
# The program alone builds too, as a build without GoogleTest makes it.
zelk_build win32-no-tests win32 win64
zelk_start_wine

status=0
for preset in win32 win64; do
  echo "test: $preset"
  ctest --preset "$preset" </dev/null || status=1
done
exit $status
