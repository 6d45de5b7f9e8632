#!/usr/bin/env python3
"""Which checks reach each line of the program's own code, for scripts/mutate.sh --full.

Each check runs once in the 32-bit coverage build, alone in its counters: the unit suite in each
code page, each end-to-end test of code page 1252's entry, and each torture path's sample. Its
counters go to a folder of its own (gcov's GCOV_PREFIX, which the program under test inherits), so
that the checks run side by side; gcov reads them there beside the build's notes.

Writes, as JSON: the checks, each with how a mutant runs it in the 32-bit build, and for each file
of app/, upload/, crash/, messages/ and win32/ the lines that each check reaches.

Usage: scripts/reach.py OUT.json [--jobs N]     the map, made anew
       scripts/reach.py checks MAP FILE LINE       what a mutant of the line runs, quickest first: a
                                                   line NAME|SECONDS|COMMAND for each, COMMAND a shell
                                                   text run in a tree's root
"""
import concurrent.futures
import json
import os
import pathlib
import shlex
import shutil
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
COUNTED = ROOT / "build" / "win32-coverage"
MUTANTS = ROOT / "build" / "win32"
FOLDERS = ("app", "upload", "crash", "messages", "win32")
GCOV = "i686-w64-mingw32-gcov"
ENTRY = str(ROOT / "scripts" / "wine-entry.sh")


def entries(build):
    """ctest's entries of the build: name -> (command, environment)."""
    shown = subprocess.run(["ctest", "--test-dir", str(build), "--show-only=json-v1"], check=True,
                           capture_output=True, text=True).stdout
    found = {}
    for test in json.loads(shown)["tests"]:
        environment = {}
        for prop in test.get("properties", []):
            if prop["name"] == "ENVIRONMENT":
                environment = dict(item.split("=", 1) for item in prop["value"])
        found[test["name"]] = (test["command"], environment)
    return found


def in_build(command, build):
    """The command with its program taken from the other build."""
    return [part.replace(str(COUNTED), str(build)) for part in command]


def listed(command, environment):
    """What a Windows program of the coverage build prints, one entry's run."""
    run = subprocess.run(command, env={**os.environ, **environment, "ZELK_ENTRY_ANY_CORE": "1"},
                         capture_output=True, text=True, stdin=subprocess.DEVNULL, check=True)
    return run.stdout.replace("\r", "").splitlines()


def gtest_names(lines):
    """The full names of the tests that --gtest_list_tests printed."""
    names = []
    suite = None
    for line in lines:
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        else:
            names.append(suite + line.split("#")[0].strip())
    return names


def checks():
    """Every check: its name, kind and what it runs (in the coverage build), with its entry's
    environment."""
    counted = entries(COUNTED)
    made = []
    for code_page in ("1252", "1251", "932", "65001"):
        command, environment = counted["unit_tests_cp" + code_page]
        made.append({"name": "unit tests in code page " + code_page, "kind": "unit", "entry": "unit_tests_cp" + code_page,
                     "command": command, "environment": environment})
    command, environment = counted["e2e_tests_cp1252"]
    listing = listed(command + ["--gtest_list_tests"], environment)
    for test in gtest_names(listing):
        made.append({"name": test, "kind": "e2e", "entry": "e2e_tests_cp1252",
                     "command": command[:-1] + ["--gtest_filter=" + test], "environment": environment})
    torture = str(COUNTED / "bin" / "torture.exe")
    english = {"LANG": "en_US.UTF-8", "LC_ALL": "", "LC_CTYPE": "en_US.UTF-8", "LC_MESSAGES": "en_US.UTF-8"}
    for path in listed([ENTRY, torture, "--list"], english):
        made.append({"name": "torture path " + path, "kind": "torture", "path": path,
                     "command": [ENTRY, torture, path, "--shallow", "1", "2"], "environment": english})
    return made


def reached_lines(prefix):
    """The lines of the program's own files that the counters under prefix count, by file."""
    reached = {}
    mirror = prefix / COUNTED.relative_to("/")
    for counters in mirror.rglob("*.gcda"):
        notes = COUNTED / counters.relative_to(mirror).with_suffix(".gcno")
        if not notes.exists():
            continue
        shutil.copyfile(notes, counters.with_suffix(".gcno"))
        run = subprocess.run([GCOV, "--json-format", "--stdout", "-o", str(counters.parent), str(counters)],
                             capture_output=True, text=True, cwd=counters.parent)
        for document in run.stdout.splitlines():
            for source in json.loads(document)["files"]:
                path = pathlib.Path(source["file"])
                path = path if path.is_absolute() else (ROOT / path)
                try:
                    name = str(path.resolve().relative_to(ROOT))
                except ValueError:
                    continue
                if not name.startswith(tuple(folder + "/" for folder in FOLDERS)):
                    continue
                lines = reached.setdefault(name, set())
                lines.update(line["line_number"] for line in source["lines"] if line["count"] > 0)
    return reached


def run_check(index, check, work):
    prefix = work / str(index)
    shutil.rmtree(prefix, ignore_errors=True)
    prefix.mkdir(parents=True)
    environment = {**os.environ, **check["environment"], "GCOV_PREFIX": str(prefix), "ZELK_ENTRY_ANY_CORE": "1",
                   "ZELK_ENTRY_SECONDS": "600", "GTEST_FAIL_FAST": "0"}
    # A check that fails in the coverage build still counts what it reached.
    subprocess.run(check["command"], env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=900)
    reached = reached_lines(prefix)
    shutil.rmtree(prefix, ignore_errors=True)
    return index, reached


def relative(command):
    """A command run from a tree's root, its own copy's or this one's."""
    parts = [part.replace(str(ROOT) + "/", "") for part in command]
    return (["bash"] if parts[0].endswith(".sh") else []) + parts


def shell_text(command, environment):
    return " ".join(["env"] + [shlex.quote(f"{key}={value}") for key, value in environment.items()] +
                    [shlex.quote(part) for part in relative(command)])


def print_checks(map_file, file, line):
    """The checks that reach the line, as a mutant of it runs them: the unit suite of the shipped
    code page, the end-to-end tests that reach it in one run, each torture path's sample, and the
    unit suite in the other code pages."""
    mapped = json.loads(pathlib.Path(map_file).read_text())
    made = mapped["checks"]
    reaching = mapped["reach"].get(file, {}).get(str(line), [])
    by_kind = {kind: [made[index] for index in reaching if made[index]["kind"] == kind] for kind in ("unit", "e2e", "torture")}
    units = sorted(by_kind["unit"], key=lambda check: check["entry"] != "unit_tests_cp1252")
    if units and units[0]["entry"] == "unit_tests_cp1252":
        print(f"unit tests|120|{shell_text(units[0]['command'], units[0]['environment'])}")
        units = units[1:]
    if by_kind["e2e"]:
        tests = by_kind["e2e"]
        command = tests[0]["command"][:-1] + ["--gtest_filter=" + ":".join(test["name"] for test in tests)]
        seconds = min(1200, 120 + 30 * len(tests))
        print(f"{len(tests)} end-to-end tests|{seconds}|{shell_text(command, tests[0]['environment'])}")
    for check in by_kind["torture"]:
        print(f"{check['name']}|300|{shell_text(check['command'], check['environment'])}")
    for check in units:
        print(f"{check['name']}|120|{shell_text(check['command'], check['environment'])}")


def main():
    arguments = sys.argv[1:]
    if arguments[:1] == ["checks"] and len(arguments) == 4:
        print_checks(*arguments[1:])
        return
    if not arguments or arguments[0].startswith("-"):
        sys.exit(__doc__)
    out = pathlib.Path(arguments[0])
    jobs = int(arguments[arguments.index("--jobs") + 1]) if "--jobs" in arguments else max(1, (os.cpu_count() or 2) // 2)
    work = ROOT / "build" / "mutants" / "reach-counters"
    made = checks()
    reach = {}
    print(f"reach: {len(made)} checks in the coverage build, {jobs} side by side", flush=True)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        done = 0
        for index, reached in pool.map(lambda item: run_check(item[0], item[1], work), enumerate(made)):
            done += 1
            for name, lines in reached.items():
                for line in lines:
                    reach.setdefault(name, {}).setdefault(str(line), []).append(index)
            if done % 20 == 0 or done == len(made):
                print(f"reach: {done} of {len(made)} checks read", flush=True)
    mutants = entries(MUTANTS)
    for check in made:
        if check["kind"] in ("unit", "e2e"):
            command, environment = mutants[check["entry"]]
            check["command"] = command if check["kind"] == "unit" else command[:-1] + [check["command"][-1]]
            check["environment"] = environment
        else:
            check["command"] = in_build(check["command"], MUTANTS)
    out.write_text(json.dumps({"checks": made, "reach": reach}))


if __name__ == "__main__":
    main()
