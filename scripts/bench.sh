#!/usr/bin/env bash
# Installs what is missing, builds, and prints the benchmark table for each preset named
# (both if none): start-up, the send path and its memory against the platform's floor, and size.
# Usage: scripts/bench.sh [win32|win64]...
. "$(dirname "$0")/common.sh"
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(win32 win64)

bash scripts/setup.sh
zelk_build "${presets[@]}" >/dev/null
zelk_start_wine
echo "bench: $(date -u +%Y-%m-%d), $(nproc) cores, $(wine --version)"
for preset in "${presets[@]}"; do
  echo
  echo "bench: $preset"
  wine "build/$preset/bin/zelk_bench.exe" </dev/null | tr -d '\r'
done
