#!/usr/bin/env bash
# Installs what building and running the tool under Wine needs, on Debian or Ubuntu.
# Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  cmake ninja-build googletest
  # The coverage report: gcovr reads what the cross gcov makes of the counters.
  gcovr
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64
  # The second compiler, its linker and tools, and the analyser: the Clang builds and lint.sh.
  clang lld llvm clang-tidy
  wine wine32:i386 wine64 fonts-wine fonts-umeplus xvfb x11-apps x11-utils xdotool imagemagick locales
  # The real drags: a GTK 3 window, through Debian's own Python, is their source.
  python3-gi gir1.2-gtk-3.0
  # The MSI packages: msitools' wixl builds them, and msibuild and msiinfo make them reproducible.
  wixl msitools
  # Signing the release and checking its signatures, and reading its winget manifests.
  osslsigncode openssl python3-yaml
  # Checking the manifests against winget's and Scoop's own schemas.
  python3-jsonschema
)
# The workflow linter (scripts/lint.sh) runs on Node.js, from the npm registry: where the machine
# has no node of its own, Debian's is installed.
command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup: installing ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi

# The tests run under four ANSI code pages, which Wine takes from the locale it starts in:
# 1252 (en_US), 1251 (ru_RU), 932 (ja_JP) and UTF-8 (hi_IN, which Windows knows as 65001); and in
# each language that the program has messages in, and one that it has none for (sv_SE). Each is
# named as /etc/locale.gen names it.
locales=("en_US.UTF-8 UTF-8" "ru_RU.UTF-8 UTF-8" "ja_JP.UTF-8 UTF-8" "hi_IN UTF-8"
  "de_DE.UTF-8 UTF-8" "es_ES.UTF-8 UTF-8" "fr_FR.UTF-8 UTF-8" "it_IT.UTF-8 UTF-8" "pl_PL.UTF-8 UTF-8"
  "pt_BR.UTF-8 UTF-8" "sv_SE.UTF-8 UTF-8")
missing_locales=()
for l in "${locales[@]}"; do
  name=${l%% *}
  locale -a 2>/dev/null | grep -qix "${name/UTF-8/utf8}" || missing_locales+=("$l")
done
if [ ${#missing_locales[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup: generating the locales ${missing_locales[*]%% *}"
  for l in "${missing_locales[@]}"; do
    $sudo sed -i "s/^# *\($l\)\$/\1/" /etc/locale.gen
  done
  $sudo locale-gen >/dev/null
fi
[ ${#missing[@]} -gt 0 ] || [ ${#missing_locales[@]} -gt 0 ] || echo "setup: everything that building and testing need is installed"
