#!/usr/bin/env bash
# Builds the last commit again, in a fresh clone in another folder, and compares its release bytes
# with this tree's builds: each preset's zelk-upload.exe, zip, MSI and SHA256SUMS. Prints
# "reproducible" or each file that differs, and fails then.
# Usage: scripts/reproduce.sh PRESET...   (each preset's package already made in this tree)
. "$(dirname "$0")/common.sh"
[ $# -gt 0 ] || { echo "usage: scripts/reproduce.sh PRESET..." >&2; exit 2; }

zelk_tree_is_committed || { echo "reproduce: the tree has uncommitted changes; only the last commit can be built again" >&2; exit 2; }

# Another folder name, so that no path of the first build can match by chance.
second_root=$(mktemp -d)
trap 'rm -rf "$second_root"' EXIT
second="$second_root/rebuilt-zelk-upload"
git clone -q "$ZELK_ROOT" "$second"

different=()
for preset in "$@"; do
  echo "reproduce: building $preset again in $second"
  # In another time zone and with another umask as well: neither may reach the bytes.
  (cd "$second" && umask 077 && export TZ=Pacific/Kiritimati &&
    cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" --target package >/dev/null)
  first_build="build/$preset"
  files=("bin/zelk-upload.exe")
  for f in "$first_build"/package/zelk-upload-*.zip "$first_build"/package/zelk-upload-*.msi "$first_build"/package/SHA256SUMS; do
    [ -e "$f" ] && files+=("${f#"$first_build"/}")
  done
  for f in "${files[@]}"; do
    if cmp -s "$first_build/$f" "$second/build/$preset/$f"; then
      echo "  same:      $preset/$f"
    else
      echo "  DIFFERENT: $preset/$f"
      different+=("$preset/$f")
    fi
  done
done

if [ ${#different[@]} -eq 0 ]; then
  echo "reproducible"
else
  echo "not reproducible: ${different[*]}"
  exit 1
fi
