#!/usr/bin/env python3
"""Prints line and branch coverage for each folder of the program's own code, from gcovr's JSON
summary: coverage_table.py BUILD SUMMARY.json [--at-least LINES BRANCHES].
With --at-least it fails where the program as a whole covers fewer percent of either."""
import json
import sys

FOLDERS = ("app", "upload", "crash", "messages", "win32")


def percent(covered, total):
    return 100.0 * covered / total if total else 100.0


def main():
    build, summary_path = sys.argv[1], sys.argv[2]
    with open(summary_path, encoding="utf-8") as summary_file:
        summary = json.load(summary_file)
    totals = {folder: [0, 0, 0, 0] for folder in FOLDERS + ("all",)}
    for entry in summary["files"]:
        folder = entry["filename"].replace("\\", "/").lstrip("./").split("/")[0]
        if folder not in FOLDERS:
            continue
        for key in (folder, "all"):
            counts = totals[key]
            counts[0] += entry["line_covered"]
            counts[1] += entry["line_total"]
            counts[2] += entry["branch_covered"]
            counts[3] += entry["branch_total"]
    print(f"coverage of the {build} build")
    print(f"  {'folder':<10} {'lines':>24} {'branches':>24}")
    for folder, (lines, line_total, branches, branch_total) in totals.items():
        print(f"  {folder + ('/' if folder != 'all' else ''):<10} "
              f"{percent(lines, line_total):6.1f} % ({lines:5} of {line_total:5}) "
              f"{percent(branches, branch_total):6.1f} % ({branches:5} of {branch_total:5})")
    if len(sys.argv) > 3 and sys.argv[3] == "--at-least":
        least_lines, least_branches = float(sys.argv[4]), float(sys.argv[5])
        lines, line_total, branches, branch_total = totals["all"]
        if percent(lines, line_total) < least_lines or percent(branches, branch_total) < least_branches:
            print(f"coverage: the {build} build covers less than {least_lines} % of its lines or "
                  f"{least_branches} % of its branches", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
