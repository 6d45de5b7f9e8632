#!/usr/bin/env python3
"""Writes README.txt, the text that the packages ship, from the README's own sections.

usage: write_readme_text.py README.md README.txt [HOMEPAGE]
       write_readme_text.py --check README.txt

README.txt is for a user of Windows: it names neither Wine nor Linux nor how the program is built
and tested (OUTSIDE_WINDOWS), and the text is not written where it would; --check tells the same of
a README.txt that was written.

A user of the installed program has Notepad, not a Markdown viewer, and none of the README's
pictures or pages under docs/. The text holds the README's opening paragraph and the sections
that such a user needs (SECTIONS), in plain text: headings underlined, no pictures, emphasis and
code marks taken away, a link's text kept with its address only where it is a web address, and a
sentence that points at a file of the sources left out, for that file is not shipped. A table
becomes a list, a row an item. Lines end in CR LF, and the text is UTF-8 with a byte-order mark, which
every Notepad since Windows 7 reads. Lines are at most 100 characters, as a Notepad window of
the usual width shows them, and break neither inside a short parenthesis nor before a number.
Where the project's page is given, "Getting help" gives its address first.
"""
import re
import sys

SECTIONS = ("Installing", "The upload library, zelk.DLL", "Using it", "Languages", "Troubleshooting", "Getting help")

# What a user of Windows has no use for: Linux and Wine, and the project's scripts and tests.
OUTSIDE_WINDOWS = re.compile(r"\b(?:Wine|Linux|Debian|Ubuntu|apt)\b|\bscripts/|\btests/|\.(?:sh|py)\b", re.IGNORECASE)

LINK = re.compile(r"!?\[([^\]]*)\]\(([^)]*)\)")


def links_to_sources(text):
    return any(not target.startswith(("http://", "https://", "#")) for _, target in LINK.findall(text))


def plain(text):
    def link(match):
        label, target = match.group(1), match.group(2)
        return f"{label} ({target})" if target.startswith(("http://", "https://")) else label
    text = LINK.sub(link, text)
    text = re.sub(r"\*\*(.+?)\*\*", r"\1", text)
    return re.sub(r"`([^`]*)`", r"\1", text)


def without_pointers_to_sources(paragraph):
    """The paragraph less its sentences that link to a file of the sources."""
    if not links_to_sources(paragraph):
        return paragraph
    sentences = re.split(r"(?<=\.)\s+(?=[A-Z(\[])", paragraph)
    return " ".join(sentence for sentence in sentences if not links_to_sources(sentence))


def table(rows, indent):
    """Each row a list item: its first cell, then the others, each named by its column's heading."""
    cells = [[plain(cell.strip()) for cell in row.strip().strip("|").split("|")] for row in rows
             if not re.fullmatch(r"\s*\|?[-|\s:]+\|?\s*", row)]
    heading, rows = cells[0], cells[1:]
    lines = []
    for row in rows:
        named = "; ".join(f"{name}: {cell}" for name, cell in zip(heading[1:], row[1:]))
        lines += wrapped(" " * indent + f"- {row[0]} \u2014 {named}")
    return lines


def blocks(lines):
    """The Markdown's blocks: (kind, lines), kind one of heading, code, table, text."""
    block, kind = [], None
    for line in lines + [""]:
        if line.startswith("#"):
            if block:
                yield kind, block
            yield "heading", [line]
            block, kind = [], None
        elif not line.strip():
            if block:
                yield kind, block
            block, kind = [], None
        else:
            if not block:
                kind = "code" if line.startswith("    ") and not line.lstrip().startswith("- ") else \
                    "table" if line.lstrip().startswith("|") else "text"
            block.append(line)


def paragraphs(block):
    """A text block's paragraphs and list items, each joined into one line with its indent."""
    items = []
    for line in block:
        if re.match(r"\s*- ", line) or not items:
            items.append(line.rstrip())
        else:
            items[-1] += " " + line.strip()
    return items


# A parenthesis this short stays on one line: "(error 126)" is read as one thing.
SHORT_PARENTHESIS = 24
NUMBER = re.compile(r"\d[\d,.]*\)?[.,;:]?")


def unbreakable(words):
    """The words, with those that a line must not break between joined: a short parenthesis, and a
    word and the number after it ("Windows 7", "error 126")."""
    joined = []
    for word in words:
        if joined and NUMBER.fullmatch(word):
            joined[-1] += "\u00a0" + word
            continue
        opening = joined and joined[-1].lstrip("\"'").startswith("(") and ")" not in joined[-1]
        if opening and len(joined[-1]) + 1 + len(word) <= SHORT_PARENTHESIS and word.count("(") == 0:
            joined[-1] += "\u00a0" + word
            continue
        joined.append(word)
    # A parenthesis that did not close within the short length is words again.
    result = []
    for word in joined:
        if word.lstrip("\"'").startswith("(") and ")" not in word:
            result += word.split("\u00a0")
        else:
            result.append(word)
    return result


def wrapped(item, width=100):
    indent = len(item) - len(item.lstrip())
    bullet = item.lstrip().startswith("- ")
    lines, line = [], " " * indent
    for word in unbreakable(item.split()):
        if len(line) + len(word) + 1 > width and line.strip():
            lines.append(line.rstrip())
            line = " " * (indent + (2 if bullet else 0))
        line += ("" if not line.strip() else " ") + word
    lines.append(line.rstrip())
    return [line.replace("\u00a0", " ") for line in lines]


def readme_text(markdown, homepage=""):
    out = []
    section = None
    for kind, block in blocks(markdown.splitlines()):
        if kind == "heading":
            level = len(block[0]) - len(block[0].lstrip("#"))
            section = block[0].lstrip("#").strip() if level > 1 else "intro"
            if level == 1 or section in SECTIONS:
                title = section if level > 1 else block[0].lstrip("#").strip()
                out += [title, ("=" if level == 1 else "-") * len(title), ""]
            continue
        if section not in SECTIONS and section != "intro":
            continue
        if kind == "code":
            out += block + [""]
        elif kind == "table":
            out += table(block, len(block[0]) - len(block[0].lstrip())) + [""]
        else:
            if block[0].startswith(("![", "The picture is")):
                continue
            if section == "intro" and out[-2:] != ["=" * len(out[0]), ""]:
                # The opening paragraph only; the rest of the top is the picture and how it was taken.
                continue
            items = [without_pointers_to_sources(item) for item in paragraphs(block)]
            items = [item for item in items if item.strip() and item.strip() != "-"]
            for item in items:
                out += wrapped(plain(item))
            if items:
                out.append("")
    if homepage:
        # Its address, first in the section that sends the user to it.
        at = out.index("Getting help") + 3
        out[at:at] = wrapped(f"The project's page: {homepage}") + [""]
    return "\r\n".join(out).rstrip() + "\r\n"


def outside_windows(text):
    """Each line of the text that names what a user of Windows has no use for, with its number."""
    return [f"{number}: {line}" for number, line in enumerate(text.splitlines(), 1) if OUTSIDE_WINDOWS.search(line)]


def check(path):
    with open(path, encoding="utf-8-sig") as written:
        found = outside_windows(written.read())
    if found:
        sys.exit(f"{path} names what a user of Windows has no use for:\n" + "\n".join(found))


def main(source, target, homepage=""):
    with open(source, encoding="utf-8") as markdown:
        text = readme_text(markdown.read(), homepage)
    found = outside_windows(text)
    if found:
        sys.exit(f"README.txt would name what a user of Windows has no use for (move it out of its sections of "
                 f"{source}):\n" + "\n".join(found))
    with open(target, "w", encoding="utf-8-sig", newline="") as out:
        out.write(text)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        check(sys.argv[2])
    elif len(sys.argv) in (3, 4) and not sys.argv[1].startswith("--"):
        main(*sys.argv[1:])
    else:
        sys.exit(__doc__)
