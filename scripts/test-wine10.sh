#!/usr/bin/env bash
# Runs the test suites of both presets under the Wine that current distributions ship, Debian 13's
# Wine 10, beside Debian 12's Wine 8: the binaries that this machine's toolchain built, run in a
# Debian 13 root made from Debian's own packages (debootstrap), with a prefix that Wine 10 makes.
# The root is made once, in build/wine10-root, and kept: a second run fetches nothing. Needs root
# (or sudo) for debootstrap, the mounts and chroot, and the network to Debian's archive the first
# time. The mounts are made in a mount namespace of the run's own: they end with it, however it
# ends.
# Usage: scripts/test-wine10.sh [ctest arguments]...   (every entry of both presets if none)
#        scripts/test-wine10.sh --root-only           (make the root, and run nothing)
#        scripts/test-wine10.sh --run COMMAND         (a command of the checkout's, run in the root
#                                                      with Wine 10's prefix; it builds nothing)
. "$(dirname "$0")/common.sh"

bash scripts/setup.sh
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
command -v debootstrap >/dev/null || {
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap </dev/null
}

# A release's clone uses the root of the checkout that it came from (ZELK_WINE10_ROOT), which it
# could not remove: the root's files are root's.
root="${ZELK_WINE10_ROOT:-$ZELK_ROOT/build/wine10-root}"
# What the suites need in the root, as scripts/setup.sh installs it here: Wine, a virtual display
# for each entry, the real drags' GTK and xdotool, the fonts, the locales, ctest, and the package
# entries' MSI tools.
root_packages=(wine wine32:i386 wine64 fonts-wine fonts-umeplus xvfb x11-utils xdotool python3-gi gir1.2-gtk-3.0
  locales cmake msitools wixl)
# The root records the packages that it was given; a list that has grown since is installed anew.
# One run at a time makes it; another waits, then finds it made.
mkdir -p "$ZELK_ROOT/build" "$(dirname "$root")"
exec 8>"$root.lock"
flock 8
if [ "$(cat "$root/.zelk-ready" 2>/dev/null)" != "${root_packages[*]}" ]; then
  if [ ! -f "$root/.zelk-ready" ]; then
    echo "wine10: making a Debian 13 root in $root"
    $sudo rm -rf --one-file-system "$root"
    $sudo debootstrap --variant=minbase trixie "$root" http://deb.debian.org/debian >"$ZELK_ROOT/build/wine10-debootstrap.log" 2>&1 ||
      { echo "wine10: debootstrap failed; see build/wine10-debootstrap.log" >&2; exit 1; }
  fi
  $sudo chroot "$root" dpkg --add-architecture i386
  $sudo chroot "$root" apt-get update -qq
  $sudo chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${root_packages[@]}" </dev/null >"$ZELK_ROOT/build/wine10-packages.log" 2>&1 ||
    { echo "wine10: installing Wine 10 failed; see build/wine10-packages.log" >&2; exit 1; }
  # The locales of the suites, as scripts/setup.sh generates them here.
  $sudo cp /etc/locale.gen "$root/etc/locale.gen"
  $sudo chroot "$root" locale-gen >/dev/null
  echo "${root_packages[*]}" | $sudo tee "$root/.zelk-ready" >/dev/null
fi
flock -u 8
[ "${1:-}" != --root-only ] || exit 0

# The same binaries as the Wine 8 suites run; built here if they are not yet. A command of its own
# builds what it needs itself.
[ "${1:-}" = --run ] || zelk_build win32 win64 >/dev/null

# The package entries run cpack on the configuration that this machine's CMake wrote, which names
# the files of that CMake's own version: its folder, at the same path.
cmake_files="/usr/share/cmake-$(cmake --version | sed -n 's/^cmake version \([0-9]*\.[0-9]*\).*/\1/p')"
# Runs a command in the root, with the checkout at the same path inside it, so that the builds'
# paths hold there too, and what a process needs of the system. In a network namespace of its
# own too: X clients connect to a display's abstract socket first, which is the network
# namespace's and not the root's, and a display that an entry starts in the root must not be
# taken for one of the same number that an entry started outside it. As the user who started
# the run, with a home in the build folder: what the suites write into the checkout is theirs.
user="$(id -u):$(id -g)"
home="$ZELK_ROOT/build/wine10-home"
mkdir -p "$home"
in_root() {
  $sudo unshare --mount --propagation private --net bash -c '
    set -e
    root=$1 ci=$2 user=$3 home=$4 && shift 4
    for folder in /proc /dev "$1" "$2"; do
      mkdir -p "$root$folder" && mount --bind "$folder" "$root$folder"
    done
    shift 2
    exec chroot --userspec="$user" "$root" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" CI="$ci" "$@"' \
    in_root "$root" "${CI:-}" "$user" "$home" "$ZELK_ROOT" "$cmake_files" "$@"
}
echo "wine10: $(in_root wine --version)"
# A prefix of Wine 10's own, with the same settings as the project's Wine 8 prefix, made before
# the entries copy it.
in_wine10() { # command
  in_root bash -c "cd '$ZELK_ROOT' && export WINEPREFIX='$ZELK_ROOT/build/wine10-prefix' && . scripts/common.sh &&
    zelk_wine_prefix && $1"
}
if [ "${1:-}" = --run ]; then
  in_wine10 "$2"
  exit
fi
# The arguments quoted again for the shell in the root: a regular expression keeps its brackets.
ctest_arguments=""
[ $# -eq 0 ] || ctest_arguments=$(printf '%q ' "$@")
jobs=$(zelk_entry_jobs)
in_wine10 "zelk_side_by_side build/test-logs/wine10 \
  wine10-win32 'ctest --preset win32 -j $jobs $ctest_arguments' \
  wine10-win64 'ctest --preset win64 -j $jobs $ctest_arguments'"
