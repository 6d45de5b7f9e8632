#!/usr/bin/env bash
# The fonts that Form1 and its messages need in a Wine prefix: the README gives Wine users these
# lines to run in a prefix of their own, and the project's prefixes are given them by running this
# (scripts/wine-env.sh), so that what users are told is what the tests draw with. Needs Debian's
# fonts-wine and fonts-umeplus. A font already in the prefix is left as it is: the test entries'
# prefixes share the files of the project's prefix.
#
# Debian's Wine does not find its own fonts: without Marlett the title bar's buttons show as
# letters, and without Tahoma the text falls back to an uneven font. Japanese Wine draws in
# "MS UI Gothic", which Linux lacks; UmePlus P Gothic takes its place and sets every character of
# a log apart (scripts/wine-env.sh says why that one).
set -eu
fonts="${WINEPREFIX:-$HOME/.wine}/drive_c/windows/Fonts"
mkdir -p "$fonts"
for font in /usr/share/wine/fonts/marlett.ttf /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf \
  /usr/share/fonts/truetype/umeplus/umeplus-p-gothic.ttf; do
  [ -e "$fonts/${font##*/}" ] || cp "$font" "$fonts/"
done
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS UI Gothic' /d 'UmePlus P Gothic' /f
