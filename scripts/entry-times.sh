#!/usr/bin/env bash
# Prints, as a Markdown table, how long each ctest entry took in the last run of scripts/test.sh,
# longest first: a column for each Wine and preset, from the logs that the run left in
# build/test-logs. A new slow entry stands at the top.
# Usage: scripts/entry-times.sh
. "$(dirname "$0")/common.sh"
logs="$ZELK_ROOT/build/test-logs"
columns=(wine8-win32 wine8-win64 wine10/wine10-win32 wine10/wine10-win64)
for column in "${columns[@]}"; do
  [ -f "$logs/$column.log" ] || { echo "entry-times: no $logs/$column.log: run scripts/test.sh first" >&2; exit 1; }
done
# ctest's lines of an ended entry: " 7/29 Test  #6: NAME ......   Passed   39.46 sec".
for column in "${columns[@]}"; do
  sed -n "s/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) [ .*]*\([A-Za-z*]*\) *\([0-9.]*\) sec.*/${column##*/} \1 \3 \2/p" \
    "$logs/$column.log" | tr -d '*'
done | awk -v columns="${columns[*]}" '
  BEGIN { n = split(columns, names, " "); for (i = 1; i <= n; i++) { sub(/.*\//, "", names[i]) } }
  {
    time[$2, $1] = ($4 == "Passed" ? $3 : $3 " (" $4 ")")
    if (!($2 in longest)) { order[++entries] = $2; longest[$2] = 0 }
    if ($3 + 0 > longest[$2]) { longest[$2] = $3 + 0 }
  }
  END {
    header = "| entry |"; rule = "|---|"
    for (i = 1; i <= n; i++) { header = header " " names[i] " |"; rule = rule "---:|" }
    print header; print rule
    for (i = 1; i <= entries; i++) { key[i] = order[i] }
    # Longest first, by the slowest of its columns.
    for (i = 2; i <= entries; i++) {
      for (j = i; j > 1 && longest[key[j]] > longest[key[j - 1]]; j--) { t = key[j]; key[j] = key[j - 1]; key[j - 1] = t }
    }
    for (i = 1; i <= entries; i++) {
      line = "| " key[i] " |"
      for (c = 1; c <= n; c++) { line = line " " ((key[i], names[c]) in time ? time[key[i], names[c]] : "") " |" }
      print line
    }
  }'
