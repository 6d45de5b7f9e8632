#!/usr/bin/env bash
# Installs what is missing, builds, and prints what each build makes of a log of ASCII records,
# pasted and dropped, under Wine: sent whole, refused with a message, or the program ended. For
# each size named, in megabytes (10 to 1000 if none), for records on one line and with a line
# break after each, and as many runs of each as --runs says (1 if not given).
# Usage: scripts/log-limits.sh [--runs N] [megabytes]...
. "$(dirname "$0")/common.sh"
runs=1
if [ "${1:-}" = "--runs" ]; then
  runs=$2
  shift 2
fi
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 20 50 100 250 500 1000)
# A press of a log of some hundred megabytes takes minutes under Wine.
wait_seconds=1800

bash scripts/setup.sh
zelk_build win32 win64 >/dev/null
zelk_start_wine
echo "limits: $(date -u +%Y-%m-%d), $(nproc) cores, $(wine --version)"
for preset in win32 win64; do
  for way in pasted dropped; do
    for shape in line lines; do
      for megabytes in "${sizes[@]}"; do
        for run in $(seq "$runs"); do
          started=$SECONDS
          status=0
          # Measured from the 64-bit side for both builds: a 32-bit process cannot hold a log of a
          # gigabyte, let alone its paste.
          output=$(timeout "$wait_seconds" wine build/win64/bin/log_limits.exe "$way" "$megabytes" "$shape" \
            "$(winepath -w "build/$preset/bin/zelk-upload.exe")" </dev/null 2>&1) || status=$?
          outcome=$(printf '%s\n' "$output" | tr -d '\r' | sed -n 's/^limit: //p')
          if [ -z "$outcome" ]; then
            # The measurement printed nothing of what the program did: say what ended it.
            if [ "$status" -eq 124 ]; then
              outcome="no outcome within $((wait_seconds / 60)) minutes"
            else
              outcome="no outcome: the measurement ended with exit code $status after $((SECONDS - started)) s"
            fi
            outcome="$way $megabytes MB, $shape: $outcome"
          fi
          echo "$preset run $run: $outcome"
        done
      done
    done
  done
done
