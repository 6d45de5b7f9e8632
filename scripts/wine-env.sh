# Sourced by the run and test commands: a Wine prefix of the project's own, made once, and the
# settings that keep Wine quiet and its windows quick.
export WINEDEBUG=-all
# Without the first, making a prefix can stop at a dialog that offers to install Mono or Gecko. The
# second keeps Wine's menu builder from writing .desktop files, a .menu and icons into the user's
# home for each shortcut that an install makes, which would stay after the uninstall: nothing of
# the project's may write outside its prefix and build folder.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX="${WINEPREFIX:-$ZELK_ROOT/build/wineprefix}"
export WINEARCH=win64

# The fonts of scripts/wine-fonts.sh, the steps that the README gives Wine users. Tahoma holds the
# Latin and Cyrillic of every language of the messages but Japanese, which Wine draws in
# "MS UI Gothic", as Japanese Windows does, and UmePlus P Gothic takes its place, as Windows' own
# font would: at the message font's 11 and 12 pixels it draws every stroke and sets every character
# of a log apart from the next, where IPAGothic's and BIZ UDPGothic's own hinting makes the
# underscore thinner than a pixel, and Wine then draws nothing of it, Ume P Gothic sets its colon
# against the digit after it ("<BAND:3:C>" reads "<BAND3XC>"), and VL PGothic's "R" runs into the
# "C" of "<RST_RCVD". A font in the prefix's folder under the replacement's name is the one that
# Wine takes, whatever other fonts the machine has. Done for a prefix made before this too; the
# marker holds the hash of the steps that the prefix was given. True where it ran them, which
# changes the registry, on disk once the server has ended.
zelk_wine_fonts() {
  local steps="$ZELK_ROOT/scripts/wine-fonts.sh" given
  given=$(sha256sum <"$steps")
  [ "$(cat "$WINEPREFIX/.zelk-fonts" 2>/dev/null)" != "$given" ] || return 1
  bash "$steps" </dev/null >"$WINEPREFIX/zelk-fonts.log" 2>&1 || {
    echo "wine: the fonts could not be given to $WINEPREFIX:" >&2
    cat "$WINEPREFIX/zelk-fonts.log" >&2
    exit 1
  }
  echo "$given" >"$WINEPREFIX/.zelk-fonts"
}

# Wine brings a prefix up to date, rewriting its system folders, when the prefix's stamp is not
# the time of the installed Wine's wine.inf, as after any upgrade of Wine's package. The test
# entries' copies are told never to (scripts/wine-entry.sh): their system folders are hard links
# to the prefix's own files. So the prefix itself is brought up to date here, before any copy.
zelk_wine_update() {
  local inf stamp
  for inf in /usr/share/wine/wine.inf /usr/local/share/wine/wine.inf; do
    [ -f "$inf" ] && break
  done
  [ -f "$inf" ] || return 0
  # Wine writes it with CR LF, and reads the number alone.
  stamp=$(tr -d '\r' <"$WINEPREFIX/.update-timestamp" 2>/dev/null | head -n 1 || true)
  [ "$stamp" != "$(stat -c %Y "$inf")" ] && [ "$stamp" != disable ] || return 0
  echo "wine: bringing the prefix $WINEPREFIX up to date with $(wine --version 2>/dev/null)"
  wineboot -u </dev/null >/dev/null 2>&1
  wineserver -w
}

zelk_wine_prefix() {
  if [ -f "$WINEPREFIX/.zelk-ready" ]; then
    zelk_wine_update
    if zelk_wine_fonts; then
      # Before any copy is made of the registry: a program of the user's that runs in the prefix
      # keeps the server, and this, waiting until it ends.
      echo "wine: waiting for Wine to write the registry of $WINEPREFIX"
      wineserver -w
    fi
    return 0
  fi
  echo "wine: making the prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  # Wine's background services inherit open descriptors; left open, they keep pipes alive.
  wineboot -i </dev/null >/dev/null 2>&1
  # A crash must not leave a dialog behind, and every program runs in one virtual desktop: on a
  # bare X display every window that closes holds its thread for about two seconds.
  local reg="$WINEPREFIX/zelk-settings.reg"
  cat >"$reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1600x1000"
REG
  wine regedit /S "$reg" </dev/null >/dev/null 2>&1
  zelk_wine_fonts || true
  # The registry is on disk once the server has ended: only then may the prefix be copied.
  wineserver -w
  touch "$WINEPREFIX/.zelk-ready"
}

# Starts an X display of its own when there is none; sets ZELK_XVFB_PID when it did.
zelk_display() {
  ZELK_XVFB_PID=""
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    return 0
  fi
  local number
  for number in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] && continue
    Xvfb ":$number" -screen 0 1600x1000x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    ZELK_XVFB_PID=$!
    export DISPLAY=":$number"
    for _ in $(seq 50); do
      xdpyinfo >/dev/null 2>&1 && return 0
      sleep 0.1
    done
    kill "$ZELK_XVFB_PID" 2>/dev/null
  done
  echo "wine: could not start a virtual display (Xvfb)" >&2
  return 1
}
