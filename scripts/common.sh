# Sourced by the run and test commands.
set -euo pipefail
ZELK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ZELK_ROOT
cd "$ZELK_ROOT"

# Builds the presets. ZELK_HOMEPAGE, where set, is the project's page that the packages name (the
# release sets it); unset, they name none.
zelk_build() {
  local preset
  for preset in "$@"; do
    echo "build: $preset"
    cmake --preset "$preset" -DZELK_HOMEPAGE="${ZELK_HOMEPAGE:-}" >/dev/null
    cmake --build --preset "$preset"
  done
}

# Whether the tree is the last commit: only that can be built again elsewhere, from a clone.
zelk_tree_is_committed() {
  [ -z "$(git status --porcelain --untracked-files=no)" ]
}

# Wine's own services, and the virtual desktop every program of the prefix runs in, started with
# every descriptor redirected: started by a test instead, they would inherit its output pipe and
# keep it open after the test ends. The desktop turns the paths that the X display drops on it into
# Windows ones in its own locale, so it starts in a UTF-8 one, as a user's desktop does: started
# in "C", as a CI job or a chroot may be, Wine 10 turns "station log Ä.adi" into a name that does
# not exist.
zelk_start_wine() {
  zelk_display
  zelk_wine_prefix
  # A server left running from another display would put the programs on that display.
  wineserver -k 2>/dev/null || true
  wineserver -p
  LANG=en_US.UTF-8 LC_ALL= wine explorer /desktop=Default,1600x1000 </dev/null >/dev/null 2>&1 &
  wine cmd /c exit </dev/null >/dev/null 2>&1
  trap zelk_stop_wine EXIT
}

zelk_stop_wine() {
  wineserver -k 2>/dev/null || true
  if [ -n "${ZELK_XVFB_PID:-}" ]; then
    kill "$ZELK_XVFB_PID" 2>/dev/null || true
  fi
}

. "$ZELK_ROOT/scripts/wine-env.sh"

# How many ctest entries each suite runs at once. Every entry runs in a Wine of its own
# (scripts/wine-entry.sh) and keeps about one core busy while it works, and up to four suites run
# side by side (two presets under two Wines): half the cores each, at least one.
zelk_entry_jobs() {
  local cores
  cores=$(nproc)
  echo $((cores / 2 > 1 ? cores / 2 : 1))
}

# Runs commands side by side, each with its output in a log of its own, and prints the logs whole,
# in the order given, each once it and those before it have ended, so that no two interleave:
# zelk_side_by_side LOGS NAME COMMAND [NAME COMMAND]..., each COMMAND one shell text. Fails if
# any of them failed, and says which. Each part runs in a session of its own, which a stop of the
# run (Ctrl+C, or a TERM or HUP that the run is sent) ends whole: no part is left running.
zelk_side_by_side_parts=()
zelk_end_side_by_side() { # exit code
  local part
  for part in "${zelk_side_by_side_parts[@]}"; do
    kill -TERM -- "-$part" 2>/dev/null || true
  done
  exit "$1"
}
zelk_side_by_side() {
  local logs=$1 names=() index status=0
  shift
  mkdir -p "$logs"
  zelk_side_by_side_parts=()
  trap 'zelk_end_side_by_side 130' INT
  trap 'zelk_end_side_by_side 143' TERM
  trap 'zelk_end_side_by_side 129' HUP
  while [ $# -gt 0 ]; do
    names+=("$1")
    # A background job of a shell without job control is no group's leader, so setsid makes the
    # job itself the leader of the new session, whose number is the job's.
    setsid bash -c "$2" </dev/null >"$logs/$1.log" 2>&1 &
    zelk_side_by_side_parts+=($!)
    shift 2
  done
  for index in "${!zelk_side_by_side_parts[@]}"; do
    local result=0
    wait "${zelk_side_by_side_parts[$index]}" || result=$?
    echo "===== ${names[$index]} ($( [ $result -eq 0 ] && echo passed || echo "FAILED, exit code $result"))"
    tr -d '\r' <"$logs/${names[$index]}.log"
    [ $result -eq 0 ] || status=1
  done
  trap - INT TERM HUP
  zelk_side_by_side_parts=()
  return $status
}

# A field of app/version.h, where the program's name, publisher and version are written once:
# zelk_app_field NAME.
zelk_app_field() {
  sed -n "s/^#define ZELK_APP_$1 \"\(.*\)\"\$/\1/p" "$ZELK_ROOT/app/version.h"
}

# The Debian packages whose versions decide the release's bytes: the compilers, binutils and
# headers, CMake, wixl and msitools with libgcab, which writes the MSI's cabinet; Python, whose
# zipfile (in libpython3.X-minimal) writes the zips with zlib's compression; and, for a signed
# release, osslsigncode with OpenSSL's libssl, which attach the signatures. Ninja only runs the
# build. The libraries are named by the package that holds the file, which differs between
# Debian's releases (libssl3, libssl3t64).
zelk_build_tools=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686
  binutils-mingw-w64-x86-64 mingw-w64-i686-dev mingw-w64-x86-64-dev cmake ninja-build wixl msitools python3
  zlib1g:amd64 osslsigncode)
zelk_owning_package() { # file: the package that holds it, without its architecture
  dpkg -S "$1" 2>/dev/null | sed -n '1s/:.*//p'
}
zelk_library_tools() {
  local python_minor
  python_minor=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])' 2>/dev/null) || return 0
  zelk_owning_package "/usr/lib/python$python_minor/zipfile.py"
  zelk_owning_package /usr/lib/x86_64-linux-gnu/libgcab-1.0.so.0
  zelk_owning_package /usr/lib/x86_64-linux-gnu/libssl.so.3
}

# What a build of this tree came from, as BUILDINFO records it: the commit, its time stamp, the
# project's page that the packages name, and the exact version of each tool.
zelk_build_information() {
  echo "commit $(git rev-parse HEAD)"
  echo "SOURCE_DATE_EPOCH ${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}"
  echo "homepage ${ZELK_HOMEPAGE:-none}"
  echo "debian $(cat /etc/debian_version 2>/dev/null || echo none)"
  echo "python $(/usr/bin/python3 -c 'import platform; print(platform.python_version())' 2>/dev/null || echo none)"
  local tool
  for tool in "${zelk_build_tools[@]}" $(zelk_library_tools); do
    # Of the machine's own architecture where the package comes in more than one.
    local package=$tool
    [[ $tool == *:* ]] || ! dpkg-query -W "$tool:amd64" >/dev/null 2>&1 || package=$tool:amd64
    echo "$tool $(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || echo none)"
  done
}
