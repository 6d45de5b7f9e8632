#!/usr/bin/env bash
# Installs what is missing, builds both presets (and the 32-bit one without its tests) and runs
# every test under Wine.
. "$(dirname "$0")/common.sh"

bash scripts/setup.sh
# The program alone builds too, as a build without GoogleTest makes it.
zelk_build win32-no-tests win32 win64
zelk_start_wine

# Two builds of one commit give the same bytes: the 32-bit release, built again in another clone.
status=0
if zelk_tree_is_committed; then
  cmake --build --preset win32-no-tests --target package >/dev/null
  bash scripts/reproduce.sh win32-no-tests || status=1
else
  echo "test: the reproducibility check builds the last commit; it is left out while the tree has changes"
fi

for preset in win32 win64; do
  echo "test: $preset"
  ctest --preset "$preset" </dev/null || status=1
done

# The signed release, its manifests and its rebuild with the shipped signatures.
if zelk_tree_is_committed; then
  bash tests/release/release_test.sh || status=1
else
  echo "test: the release test builds the last commit; it is left out while the tree has changes"
fi
exit $status
