#!/usr/bin/env python3
"""Finds every Windows function that the program's own objects call, and writes what the fault
build needs to make each of them fail on request: a linker response file that wraps its import
(or, where the code calls it directly, its thunk), and a list of fault points for
fault_injection.cpp, each with its failure from failures.txt. Functions of failures.txt that the
program does not import are written as functions that it may look up at run time.

Fails, naming them, where the program calls a Windows function that failures.txt lacks.

wrap_imports.py NM BITNESS FAILURES OUTPUT_POINTS OUTPUT_RESPONSE SYSTEM_IMPORT_LIBRARY... -- OBJECT...
"""
import re
import subprocess
import sys


def read_failures(path):
    failures = {}
    with open(path, encoding="utf-8") as table:
        for line in table:
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            name = fields[0]
            if fields[1] == "never":
                failures[name] = None
                continue
            resource = fields[3] if len(fields) > 3 else ""
            # One error or several, "A|B": the failed calls of the function set them in turn.
            errors = ["0"] if fields[2] == "-" else fields[2].split("|")
            error = f"(std::array<DWORD, {len(errors)}>{{{', '.join(errors)}}})"
            failures[name] = (fields[1], error, resource)
    return failures


def symbols(nm, files, undefined):
    arguments = [nm, "--undefined-only" if undefined else "--defined-only", "--no-sort"] + files
    output = subprocess.run(arguments, check=True, capture_output=True, text=True).stdout
    found = set()
    for line in output.splitlines():
        fields = line.split()
        if len(fields) >= 2 and len(fields[-2]) == 1:
            found.add(fields[-1])
    return found


def main():
    nm, bitness, failures_path, points_path, response_path = sys.argv[1:6]
    separator = sys.argv.index("--")
    import_libraries, objects = sys.argv[6:separator], sys.argv[separator + 1:]
    x86 = bitness == "32"
    failures = read_failures(failures_path)

    # A Windows function is one that a system library's import library defines an import slot for.
    slot = re.compile(r"^__imp__(\w+)@(\d+)$" if x86 else r"^__imp_(\w+)$")
    windows = {}
    for symbol in symbols(nm, import_libraries, undefined=False):
        match = slot.match(symbol)
        if match:
            windows[match.group(1)] = match.group(2) if x86 else None

    called = {}
    for symbol in symbols(nm, objects, undefined=True):
        match = slot.match(symbol)
        if match and match.group(1) in windows:
            called[match.group(1)] = "slot"
            continue
        direct = re.match(r"^_(\w+)@(\d+)$", symbol) if x86 else re.match(r"^(\w+)$", symbol)
        if direct and direct.group(1) in windows and direct.group(1) not in called:
            called[direct.group(1)] = "direct"

    unknown = sorted(name for name in called if name not in failures)
    if unknown:
        sys.stderr.write("wrap_imports: the program calls " + ", ".join(unknown) + ", which tests/faults/failures.txt "
                         "lacks: add each with its failure as Microsoft's documentation gives it, or \"never\"\n")
        return 1

    points, options = [], []
    for name in sorted(failures):
        failure = failures[name]
        if failure is None:
            continue
        value, error, resource = failure
        resource = {"": "none", "+": "opens", "-": "closes"}[resource[:1]] + (", Resource::" + resource[1:] if resource else "")
        how = called.get(name)
        if how is None:
            points.append(f"ZELK_LOOKED_UP_FAULT_POINT({name}, {value}, {error}, {resource})")
            continue
        decoration = f"@{windows[name]}" if x86 else ""
        wrapped = (f"_imp__{name}{decoration}" if x86 else f"__imp_{name}") if how == "slot" else f"{name}{decoration}"
        prefix = "_" if x86 else ""
        macro = "ZELK_IMPORTED_FAULT_POINT" if how == "slot" else "ZELK_DIRECT_FAULT_POINT"
        points.append(f'{macro}({name}, "{prefix}__wrap_{wrapped}", "{prefix}__real_{wrapped}", {value}, {error}, {resource})')
        options.append(f"--wrap={wrapped}")
    for function in ("malloc", "calloc", "realloc", "free", "pthread_mutex_lock", "pthread_mutex_trylock", "pthread_once",
                     "wWinMain@16" if x86 else "wWinMain"):
        options.append(f"--wrap={function}")

    with open(points_path, "w", encoding="utf-8") as output:
        output.write("// Written by tests/faults/wrap_imports.py from tests/faults/failures.txt: one line a function.\n")
        output.write("\n".join(points) + "\n")
    with open(response_path, "w", encoding="utf-8") as output:
        output.write("\n".join(options) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
