#!/usr/bin/env python3
"""The mutants of the program's own code, for scripts/mutate.sh, in SQLite's and Mull's way.

For each condition of an if or a while: one mutant with it forced true and one with it forced
false, its own expression still evaluated (a call in it is still made, its answer ignored: a
fallible call's failure taken as success, or its success as failure). For each comparison at a
limit (a < b, a <= b, a > b, a >= b, spaced as the code's format spaces a binary operator): the
limit moved by one. For each call whose result the code does not use (a wipe, a release, a
restore): the call removed.

Usage: scripts/mutants.py list             every mutant, one JSON object a line
       scripts/mutants.py labels           every mutant, its id and what it changes, one a line
       scripts/mutants.py patch ID         the mutant as a patch (git diff's form)
Each mutant's id is a hash of its file, its line's text and its change, so that it stays the same
while the code around it changes.
"""
import difflib
import hashlib
import json
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
FOLDERS = ["app", "upload", "crash", "messages", "win32"]

# Lines that are no behaviour: a mutant of them cannot be told by any test. Each is named with why.
KEYWORDS = {"if", "while", "for", "switch", "return", "throw", "case", "default", "else", "do", "sizeof",
            "static_assert", "delete", "new", "break", "continue", "goto", "using", "namespace", "template",
            "typedef", "struct", "class", "enum", "union", "co_return", "catch", "try"}
VOID_CALL = re.compile(r"^(\s*)((?:static_cast<void>\()?(?:::)?[A-Za-z_][\w:]*(?:(?:\.|->)[A-Za-z_]\w*)*\(.*\)\)?);\s*(//.*)?$")
# A condition that declares what it tests (if (const auto found = ...)) has no expression to force.
DECLARATION = re.compile(r"^(const\s+)?[A-Za-z_][\w:]*(<.*>)?[\s*&]+[A-Za-z_]\w*\s*(=[^=]|\{)")
COMPARISON = re.compile(r" (<=|>=|<|>) ")
FLIPPED = {"<": "<=", "<=": "<", ">": ">=", ">=": ">"}


def sources():
    for folder in FOLDERS:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix in (".cpp", ".h") and path.is_file():
                yield path


def matching_paren(text, opening):
    """The index of the parenthesis that closes the one at opening, or -1."""
    depth = 0
    in_string = None
    index = opening
    while index < len(text):
        char = text[index]
        if in_string:
            if char == "\\":
                index += 1
            elif char == in_string:
                in_string = None
        elif char in "\"'":
            in_string = char
        elif char == "(":
            depth += 1
        elif char == ")":
            depth -= 1
            if depth == 0:
                return index
        index += 1
    return -1


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def condition_mutants(path, text):
    """Each if's and while's condition forced true and forced false."""
    for match in re.finditer(r"\b(if|while)\s*\(", text):
        start = match.end() - 1
        end = matching_paren(text, start)
        if end < 0:
            continue
        inside = text[start + 1:end]
        # An if with an init-statement: the condition is what follows its last top-level ';'.
        depth = 0
        split = -1
        for index, char in enumerate(inside):
            if char in "([{":
                depth += 1
            elif char in ")]}":
                depth -= 1
            elif char == ";" and depth == 0:
                split = index
        condition_start = start + 1 + split + 1
        condition = text[condition_start:end]
        if not condition.strip() or condition.strip() in ("true", "false") or DECLARATION.match(condition.strip()):
            continue
        leading = len(condition) - len(condition.lstrip())
        body = condition.strip()
        for forced, replacement in (("true", f"(({body}) || true)"), ("false", f"(({body}) && false)")):
            yield {
                "file": str(path.relative_to(ROOT)),
                "offset": condition_start + leading,
                "length": len(body),
                "replacement": replacement,
                "line": line_of(text, condition_start + leading),
                "kind": f"{match.group(1)} forced {forced}",
                "original": body,
            }


def in_condition_or_return(line):
    stripped = line.strip()
    return stripped.startswith(("if ", "if(", "} else if", "while ", "return ", "&&", "||")) or " ? " in stripped


def comparison_mutants(path, text):
    """Each comparison at a limit moved by one, where it decides something: in a condition, a
    return or a choice."""
    offset = 0
    for line in text.splitlines(keepends=True):
        if in_condition_or_return(line) and not line.lstrip().startswith("//"):
            for match in COMPARISON.finditer(line):
                operator = match.group(1)
                yield {
                    "file": str(path.relative_to(ROOT)),
                    "offset": offset + match.start(1),
                    "length": len(operator),
                    "replacement": FLIPPED[operator],
                    "line": line_of(text, offset),
                    "kind": f"{operator} for {FLIPPED[operator]}",
                    "original": line.strip(),
                }
        offset += len(line)


def void_call_mutants(path, text):
    """Each call whose result is not used, removed: a statement of its own, on a line of its own."""
    offset = 0
    previous = ""
    for line in text.splitlines(keepends=True):
        match = VOID_CALL.match(line.rstrip("\n"))
        # A statement of its own: the line before ends one, opens a block or is a label.
        starts_statement = previous.rstrip().endswith((";", "{", "}", ":")) or not previous.strip() or \
            previous.strip().startswith("//")
        if match and starts_statement:
            call = match.group(2)
            name = re.match(r"(?:static_cast<void>\()?(?:::)?([A-Za-z_]\w*)", call).group(1)
            if name not in KEYWORDS and matching_paren(call, call.index("(")) >= 0:
                yield {
                    "file": str(path.relative_to(ROOT)),
                    "offset": offset + len(match.group(1)),
                    "length": len(call) + 1,
                    "replacement": ";",
                    "line": line_of(text, offset),
                    "kind": "call removed",
                    "original": call + ";",
                }
        if line.strip() and not line.strip().startswith("//"):
            previous = line
        offset += len(line)


def mutants():
    found = []
    for path in sources():
        text = path.read_text(encoding="utf-8")
        for mutant in [*condition_mutants(path, text), *comparison_mutants(path, text), *void_call_mutants(path, text)]:
            line_text = text.splitlines()[mutant["line"] - 1].strip()
            key = f'{mutant["file"]}\0{line_text}\0{mutant["kind"]}\0{mutant["original"]}\0{mutant["replacement"]}'
            mutant["id"] = hashlib.sha1(key.encode()).hexdigest()[:10]
            found.append(mutant)
    # Two mutants of one key (the same text twice on a line) keep the first.
    unique = {}
    for mutant in found:
        unique.setdefault(mutant["id"], mutant)
    return list(unique.values())


def patch_of(mutant):
    path = ROOT / mutant["file"]
    text = path.read_text(encoding="utf-8")
    start = mutant["offset"]
    changed = text[:start] + mutant["replacement"] + text[start + mutant["length"]:]
    return "".join(difflib.unified_diff(text.splitlines(keepends=True), changed.splitlines(keepends=True),
                                        "a/" + mutant["file"], "b/" + mutant["file"]))


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "list":
        for mutant in mutants():
            print(json.dumps({key: mutant[key] for key in ("id", "file", "line", "kind", "original")}))
    elif len(sys.argv) == 2 and sys.argv[1] == "labels":
        for mutant in mutants():
            original = " ".join(mutant["original"].split())[:80]
            print(f'{mutant["id"]} {mutant["file"]}:{mutant["line"]} {mutant["kind"]}: {original}')
    elif len(sys.argv) == 3 and sys.argv[1] == "patch":
        chosen = [mutant for mutant in mutants() if mutant["id"] == sys.argv[2]]
        if not chosen:
            sys.exit(f"mutants: no mutant {sys.argv[2]}")
        sys.stdout.write(patch_of(chosen[0]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
