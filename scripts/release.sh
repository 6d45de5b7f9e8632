#!/usr/bin/env bash
# The release of the last commit: builds both presets in a fresh clone and runs every test there,
# makes each build's zip, MSI and SHA256SUMS, then builds them again in another clone and compares
# the bytes. The packages and one SHA256SUMS for all of them land in build/release.
. "$(dirname "$0")/common.sh"

zelk_tree_is_committed || { echo "release: the tree has uncommitted changes; the release is the last commit" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
first="$work/zelk-upload"
git clone -q "$ZELK_ROOT" "$first"
echo "release: building and testing $(git rev-parse --short HEAD) in $first"
(cd "$first" && bash scripts/test.sh)
for preset in win32 win64; do
  (cd "$first" && cmake --build --preset "$preset" --target package >/dev/null)
done

release="$ZELK_ROOT/build/release"
rm -rf "$release"
mkdir -p "$release"
for preset in win32 win64; do
  cp "$first/build/$preset"/package/zelk-upload-*.{zip,msi} "$release"/
  cat "$first/build/$preset/package/SHA256SUMS" >> "$release/SHA256SUMS"
done

echo "release: the packages, in $release"
cat "$release/SHA256SUMS"
(cd "$first" && bash scripts/reproduce.sh win32 win64)
