#!/usr/bin/env bash
# The release of the last commit: builds both presets in a fresh clone and runs every test there,
# signs the program and the MSIs where a certificate is given, makes each build's zip and MSI,
# the winget and Scoop manifests where a download address is given, SHA256SUMS of what is shipped
# and BUILDINFO of what built it; then builds it all again in another clone and compares the bytes
# (scripts/reproduce.sh). Everything lands in build/release, or in ZELK_RELEASE_DIR.
#
# Usage: scripts/release.sh [--download-url URL --homepage URL] [--skip-tests]
#   --download-url URL  the folder that the packages will be downloaded from, for the manifests
#   --homepage URL      the project's page, where its releases are listed, which the manifests,
#                       the MSIs and README.txt name
#   --skip-tests        for a commit whose test command has passed already: builds the presets
#                       without tests
# Signing (scripts/signing.sh): ZELK_SIGNING_PKCS12, ZELK_SIGNING_PASSWORD_FILE, ZELK_TIMESTAMP_URL.
. "$(dirname "$0")/common.sh"
. "$ZELK_ROOT/scripts/signing.sh"

download_url=""
homepage=""
presets=(win32 win64)
run_tests=yes
while [ $# -gt 0 ]; do
  case "$1" in
    --download-url) download_url=$2; shift 2 ;;
    --homepage) homepage=$2; shift 2 ;;
    --skip-tests) presets=(win32-no-tests win64-no-tests); run_tests=no; shift ;;
    *) echo "usage: scripts/release.sh [--download-url URL --homepage URL] [--skip-tests]" >&2; exit 2 ;;
  esac
done
if [ -n "$download_url" ] && [ -z "$homepage" ]; then
  echo "release: the manifests need the project's page too: --homepage URL" >&2
  exit 2
fi

# The packages name the project's page where one is given; the rebuild reads it from BUILDINFO.
export ZELK_HOMEPAGE="$homepage"

zelk_tree_is_committed || { echo "release: the tree has uncommitted changes; the release is the last commit" >&2; exit 2; }

# The release replaces the folder that it goes to: only one that a release made, or an empty one,
# never a folder that holds anything else.
release="${ZELK_RELEASE_DIR:-$ZELK_ROOT/build/release}"
# Every entry, hidden ones too, is one that a release writes: a plain file of its own name, or the
# manifests folder with winget's YAML files and Scoop's JSON file in their places, and nothing else.
zelk_is_release_folder() {
  local entry part='[^/]+'
  local files="^(BUILDINFO|SHA256SUMS|zelk-upload-$part\.(zip|msi)|manifests/scoop/zelk-upload\.json|manifests/winget-pkgs/manifests/$part/$part/$part/$part/$part\.yaml)\$"
  local folders="^manifests(/scoop|/winget-pkgs(/manifests(/$part(/$part(/$part(/$part)?)?)?)?)?)?\$"
  [ -d "$1" ] && [ ! -L "$1" ] || return 1
  [ -z "$(ls -A "$1")" ] && return 0
  [ -f "$1/BUILDINFO" ] && [ -f "$1/SHA256SUMS" ] || return 1
  while IFS= read -r -d '' entry; do
    if [ -L "$entry" ]; then
      return 1
    elif [ -f "$entry" ]; then
      [[ ${entry#"$1"/} =~ $files ]] || return 1
    elif [ -d "$entry" ]; then
      [[ ${entry#"$1"/} =~ $folders ]] || return 1
    else
      return 1
    fi
  done < <(find "$1" -mindepth 1 -print0)
}
if [ -e "$release" ] && ! zelk_is_release_folder "$release"; then
  echo "release: $release holds what no release made; name an empty or a new folder in ZELK_RELEASE_DIR" >&2
  exit 2
fi
if zelk_signing_configured; then
  zelk_check_signing_key || exit 1
else
  echo "release: no certificate given (ZELK_SIGNING_PKCS12): the packages are not signed"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
first="$work/zelk-upload"
git clone -q "$ZELK_ROOT" "$first"
if [ $run_tests = yes ]; then
  echo "release: building and testing $(git rev-parse --short HEAD) in $first"
  (cd "$first" && ZELK_WINE10_ROOT="$ZELK_ROOT/build/wine10-root" bash scripts/test.sh)
else
  echo "release: building $(git rev-parse --short HEAD) in $first, without its tests"
  (cd "$first" && bash scripts/setup.sh >/dev/null && zelk_build "${presets[@]}" >/dev/null)
fi

# Everything is made in a folder of its own and moves to the release only once it is whole: a
# signing that fails leaves no package behind.
staged="$work/release"
mkdir -p "$staged"
for preset in "${presets[@]}"; do
  build="$first/build/$preset"
  if zelk_signing_configured; then
    # Signed before it goes into the packages. The build takes the signed file for its own: it is
    # newer than everything that it was linked from.
    zelk_sign "$build/bin/zelk-upload.exe" "$work/zelk-upload.exe" || exit 1
    mv "$work/zelk-upload.exe" "$build/bin/zelk-upload.exe"
  fi
  (cd "$first" && cmake --build --preset "$preset" --target package >/dev/null)
  for package in "$build"/package/zelk-upload-*.zip "$build"/package/zelk-upload-*.msi; do
    if zelk_signing_configured && [ "${package##*.}" = msi ]; then
      zelk_sign "$package" "$staged/$(basename "$package")" || exit 1
    else
      cp "$package" "$staged/"
    fi
  done
done
(cd "$staged" && for preset in "${presets[@]}"; do
  bits=${preset%%-*}
  sha256sum zelk-upload-*-"$bits".zip zelk-upload-*-"$bits".msi
done) > "$staged/SHA256SUMS"

version=$(zelk_app_field VERSION)
if [ -n "$download_url" ]; then
  /usr/bin/python3 packaging/write_manifests.py "$staged" "$version" "$download_url" "$homepage"
else
  echo "release: no download address given (--download-url): no winget or Scoop manifests"
fi
(cd "$first" && zelk_build_information) > "$staged/BUILDINFO"

# The release folder is checked again: the build and its tests took long, and anything put there
# meanwhile must not go. It is moved aside in one step first (beside itself, on its own file
# system), so that nothing can come into it between the check and the removal.
mkdir -p "$(dirname "$release")"
if [ -e "$release" ]; then
  aside=$(mktemp -d "$(dirname "$release")/.previous-release.XXXXXX")
  mv "$release" "$aside/"
  if ! zelk_is_release_folder "$aside/$(basename "$release")"; then
    mv "$aside/$(basename "$release")" "$release"
    rmdir "$aside"
    echo "release: $release came to hold what no release made while the release was built; it is left as it is" >&2
    exit 2
  fi
  rm -rf "$aside"
fi
mv "$staged" "$release"
echo "release: the packages, in $release"
cat "$release/SHA256SUMS"
(cd "$first" && bash scripts/reproduce.sh --release "$release" "${presets[@]}")
