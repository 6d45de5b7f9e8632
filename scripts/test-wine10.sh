#!/usr/bin/env bash
# Runs the test suites of both presets under the Wine that current distributions ship, Debian 13's
# Wine 10, beside Debian 12's Wine 8 that scripts/test.sh uses: the binaries that this machine's
# toolchain built, run in a Debian 13 root made from Debian's own packages (debootstrap), with a
# prefix that Wine 10 makes. The root is made once, in build/wine10-root, and kept: a second run
# fetches nothing. Needs root (or sudo) for debootstrap and chroot, and the network to Debian's
# archive the first time.
# Usage: scripts/test-wine10.sh [ctest arguments]...   (every entry of both presets if none)
. "$(dirname "$0")/common.sh"

bash scripts/setup.sh
# The same binaries as scripts/test.sh runs under Wine 8; built here if they are not yet.
zelk_build win32 win64 >/dev/null
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
command -v debootstrap >/dev/null || {
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap </dev/null
}

root="$ZELK_ROOT/build/wine10-root"
# What the suites need in the root, as scripts/setup.sh installs it here: Wine, a display's
# tools, the real drags' GTK and xdotool, the fonts, the locales, ctest, and the package entries'
# MSI tools.
root_packages=(wine wine32:i386 wine64 fonts-wine fonts-ipafont-gothic x11-utils xdotool python3-gi gir1.2-gtk-3.0 locales cmake
  msitools wixl)
# The root records the packages that it was given; a list that has grown since is installed anew.
if [ "$(cat "$root/.zelk-ready" 2>/dev/null)" != "${root_packages[*]}" ]; then
  if [ ! -f "$root/.zelk-ready" ]; then
    echo "wine10: making a Debian 13 root in $root"
    $sudo rm -rf "$root"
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

# The checkout at the same path inside the root, so that the builds' paths hold there too; the X
# display's socket, and what a process needs of the system.
mounts=()
mount_into_root() { # source target
  $sudo mkdir -p "$root$2"
  mountpoint -q "$root$2" || $sudo mount --bind "$1" "$root$2"
  mounts+=("$root$2")
}
unmount_root() {
  local index
  for ((index = ${#mounts[@]} - 1; index >= 0; index--)); do
    $sudo umount -l "${mounts[$index]}" 2>/dev/null || true
  done
}
zelk_display
trap 'unmount_root; [ -z "${ZELK_XVFB_PID:-}" ] || kill "$ZELK_XVFB_PID" 2>/dev/null || true' EXIT
mount_into_root /proc /proc
mount_into_root /dev /dev
mount_into_root /tmp/.X11-unix /tmp/.X11-unix
mount_into_root "$ZELK_ROOT" "$ZELK_ROOT"
# The package entries run cpack on the configuration that this machine's CMake wrote, which names
# the files of that CMake's own version: its folder, at the same path.
cmake_files="/usr/share/cmake-$(cmake --version | sed -n 's/^cmake version \([0-9]*\.[0-9]*\).*/\1/p')"
mount_into_root "$cmake_files" "$cmake_files"

in_root() {
  $sudo chroot "$root" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=/root DISPLAY="$DISPLAY" CI="${CI:-}" "$@"
}
echo "wine10: $(in_root wine --version)"
# The arguments quoted again for the shell in the root: a regular expression keeps its brackets.
ctest_arguments=""
[ $# -eq 0 ] || ctest_arguments=$(printf '%q ' "$@")
# A prefix of Wine 10's own, and the same settings as the project's Wine 8 prefix.
status=0
in_root bash -c "cd '$ZELK_ROOT' && export WINEPREFIX='$ZELK_ROOT/build/wine10-prefix' &&
  . scripts/common.sh && zelk_start_wine && status=0 && for preset in win32 win64; do
    echo \"wine10: \$preset\"; ctest --preset \"\$preset\" $ctest_arguments </dev/null || status=1; done; exit \$status" || status=1
exit $status
