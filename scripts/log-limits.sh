#!/usr/bin/env bash
# Installs what is missing, builds, and prints what each build makes of a log of one line of ASCII
# records, pasted and dropped, under Wine: sent whole, refused with a message, or the program
# ended. For each size named, in megabytes (50, 60, 75 and 100 if none).
# Usage: scripts/log-limits.sh [megabytes]...
. "$(dirname "$0")/common.sh"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(50 60 75 100)

bash scripts/setup.sh
zelk_build win32 win64 >/dev/null
zelk_start_wine
echo "limits: $(date -u +%Y-%m-%d), $(nproc) cores, $(wine --version)"
for preset in win32 win64; do
  for way in Pasted Dropped; do
    for megabytes in "${sizes[@]}"; do
      # A size that the build does not send fails its test: the line says how.
      outcome=$(ZELK_LOG_MEGABYTES=$megabytes timeout 1200 wine "build/$preset/bin/e2e_tests.exe" \
        --gtest_also_run_disabled_tests --gtest_filter="DISABLED_LogSizeLimit.$way" </dev/null 2>&1 |
        tr -d '\r' | sed -n 's/^limit: //p' || true)
      echo "$preset: ${outcome:-${way,,} $megabytes MB: no outcome within 20 minutes}"
    done
  done
done
