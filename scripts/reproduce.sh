#!/usr/bin/env bash
# Builds the last commit again, in a fresh clone in another folder, and compares its bytes with
# what was shipped: each preset's zelk-upload.exe, zip, MSI and SHA256SUMS of this tree's builds,
# or, with --release, the packages of a release folder. A signed package is compared as projects
# with reproducible signed releases check them: its signature, taken from the shipped file and
# attached to the file built here, must give the shipped file byte for byte; the program is signed
# so before it goes into the packages built here. Prints "reproducible" or each file that
# differs, and fails then; warns where this machine's tools are not those of the release's
# BUILDINFO.
# Usage: scripts/reproduce.sh [--release FOLDER] PRESET...   (without --release, each preset's
#        package made in this tree already)
. "$(dirname "$0")/common.sh"
. "$ZELK_ROOT/scripts/signing.sh"
release=""
if [ "${1:-}" = --release ]; then
  release=$(cd "$2" && pwd)
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: scripts/reproduce.sh [--release FOLDER] PRESET..." >&2; exit 2; }

zelk_tree_is_committed || { echo "reproduce: the tree has uncommitted changes; only the last commit can be built again" >&2; exit 2; }

# A folder of the run's own, for the second build and every file taken out of a package: a name
# that another user of the machine cannot foresee and lay in wait at.
second_root=$(mktemp -d)
trap 'rm -rf "$second_root"' EXIT

if [ -n "$release" ] && [ -f "$release/BUILDINFO" ]; then
  # The release's packages name the project's page that it was given, and so do the ones built here.
  homepage=$(sed -n 's/^homepage //p' "$release/BUILDINFO")
  export ZELK_HOMEPAGE=""
  [ "$homepage" = none ] || ZELK_HOMEPAGE=$homepage
  expected_tools=$(grep -v -e '^commit ' -e '^SOURCE_DATE_EPOCH ' -e '^homepage ' "$release/BUILDINFO")
  own_tools=$(zelk_build_information | grep -v -e '^commit ' -e '^SOURCE_DATE_EPOCH ' -e '^homepage ')
  if [ "$expected_tools" != "$own_tools" ]; then
    echo "reproduce: WARNING: this machine's tools are not those that built the release; the bytes may differ:"
    # diff's own status, 1 where the lists differ, is no failure here.
    { diff <(echo "$expected_tools") <(echo "$own_tools") || true; } | sed -n 's/^\([<>]\)/  \1/p' |
      sed -e 's/^  </  release:/' -e 's/^  >/  here:   /'
  fi
  # A tool that decides the bytes, in another version, would make the rebuild differ for that
  # alone: it is refused before anything is built. The Debian release, Python's own version and
  # Ninja do not decide them; the signing tools do only where the release is signed.
  signed=no
  for shipped in "$release"/zelk-upload-*.msi; do
    [ ! -e "$shipped" ] || ! zelk_is_signed "$shipped" || signed=yes
  done
  refused=()
  while read -r tool version; do
    case "$tool" in
      debian | python | ninja-build) continue ;;
      osslsigncode | libssl*) [ $signed = yes ] || continue ;;
    esac
    own=$(echo "$own_tools" | sed -n "s/^${tool//./\\.} //p")
    [ "$own" = "$version" ] || refused+=("$tool: the release was built with ${version}, this machine has ${own:-none}")
  done <<<"$expected_tools"
  if [ ${#refused[@]} -gt 0 ]; then
    echo "reproduce: this machine cannot build the release's bytes again: these tools decide them, in other versions:"
    printf '  %s\n' "${refused[@]}"
    echo "reproduce: install the versions that BUILDINFO names (docs/reproducible-builds.md says where each comes from) and run again"
    exit 1
  fi
fi

# A shipped signature that carries data that it does not sign is refused before anything is built.
if [ -n "$release" ]; then
  tampered=no
  for shipped in "$release"/zelk-upload-*.msi "$release"/zelk-upload-*.zip; do
    [ -e "$shipped" ] || continue
    if [ "${shipped##*.}" = zip ]; then
      /usr/bin/python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("zelk-upload.exe"))' \
        "$shipped" > "$second_root/shipped-program.exe"
      additions=$(zelk_unsigned_additions "$second_root/shipped-program.exe")
    else
      additions=$(zelk_unsigned_additions "$shipped")
    fi
    if [ -n "$additions" ]; then
      echo "reproduce: the signature of $(basename "$shipped") carries data that it does not sign:"
      printf '%s\n' "$additions" | sed 's/^/  /'
      tampered=yes
    fi
  done
  if [ $tampered = yes ]; then
    echo "not reproducible: a shipped signature carries unsigned data"
    exit 1
  fi
fi

# Another folder name, so that no path of the first build can match by chance.
second="$second_root/rebuilt-zelk-upload"
git clone -q "$ZELK_ROOT" "$second"

different=()
compared=()
compare() { # shipped rebuilt label
  compared+=("$3")
  if cmp -s "$1" "$2"; then
    echo "  same:      $3"
  else
    echo "  DIFFERENT: $3"
    different+=("$3")
  fi
}
# The name of the one package of a build that the folder holds, by its pattern; empty if none.
shipped_package() { # folder pattern
  (cd "$1" && ls $2 2>/dev/null || true)
}
missing() { # label
  echo "  MISSING:   $1"
  different+=("$1 missing")
}

for preset in "$@"; do
  echo "reproduce: building $preset again in $second"
  rebuilt="$second/build/$preset"
  # In another time zone and with another umask as well: neither may reach the bytes.
  (cd "$second" && umask 077 && export TZ=Pacific/Kiritimati &&
    cmake --preset "$preset" -DZELK_HOMEPAGE="${ZELK_HOMEPAGE:-}" >/dev/null && cmake --build --preset "$preset" >/dev/null)
  if [ -z "$release" ]; then
    shipped_folder="build/$preset/package"
    compare "build/$preset/bin/zelk-upload.exe" "$rebuilt/bin/zelk-upload.exe" "$preset/bin/zelk-upload.exe"
  else
    shipped_folder="$release"
  fi
  bits=${preset%%-*}
  zip=$(shipped_package "$shipped_folder" "zelk-upload-*-$bits.zip")
  msi=$(shipped_package "$shipped_folder" "zelk-upload-*-$bits.msi")
  [ -n "$msi" ] || missing "$preset: the MSI in $shipped_folder"
  if [ -z "$zip" ]; then
    missing "$preset: the zip in $shipped_folder"
    continue
  fi
  if [ -n "$release" ]; then
    shipped_program="$second_root/shipped-$bits.exe"
    /usr/bin/python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("zelk-upload.exe"))' \
      "$release/$zip" > "$shipped_program"
    if zelk_is_signed "$shipped_program"; then
      zelk_attach_signature "$shipped_program" "$rebuilt/bin/zelk-upload.exe" "$second_root/signed.exe" ||
        cp "$rebuilt/bin/zelk-upload.exe" "$second_root/signed.exe"
      compare "$shipped_program" "$second_root/signed.exe" "$preset: zelk-upload.exe with the shipped signature"
      # As the release did: the signed program goes into the packages.
      mv "$second_root/signed.exe" "$rebuilt/bin/zelk-upload.exe"
    else
      compare "$shipped_program" "$rebuilt/bin/zelk-upload.exe" "$preset: zelk-upload.exe"
    fi
  fi
  (cd "$second" && cmake --build --preset "$preset" --target package >/dev/null)
  compare "$shipped_folder/$zip" "$rebuilt/package/$zip" "$preset: $zip"
  if [ -n "$msi" ]; then
    if zelk_is_signed "$shipped_folder/$msi"; then
      zelk_attach_signature "$shipped_folder/$msi" "$rebuilt/package/$msi" "$second_root/signed.msi" ||
        cp "$rebuilt/package/$msi" "$second_root/signed.msi"
      compare "$shipped_folder/$msi" "$second_root/signed.msi" "$preset: $msi with the shipped signature"
    else
      compare "$shipped_folder/$msi" "$rebuilt/package/$msi" "$preset: $msi"
    fi
  fi
  [ -n "$release" ] || compare "$shipped_folder/SHA256SUMS" "$rebuilt/package/SHA256SUMS" "$preset: SHA256SUMS"
done

if [ ${#compared[@]} -eq 0 ]; then
  echo "not reproducible: nothing was compared"
  exit 1
elif [ ${#different[@]} -eq 0 ]; then
  echo "reproducible: ${#compared[@]} files the same"
else
  echo "not reproducible: ${different[*]}"
  exit 1
fi
