#!/usr/bin/env python3
"""Checks the program's reading of UTF-8 log files against Python's own decoder.

Python's bytes.decode("utf-8", "replace") puts one U+FFFD for each maximal subpart of an
ill-formed sequence, as Unicode recommends and as the program's README promises. This writes a few
thousand random byte strings after a UTF-8 mark, has utf8-readings.exe (run under Wine through the
entry runner) add the log corpus and read them all as the program does, and compares each reading
with Python's: the same text, or refused as not text where the text holds a NUL, or as empty where
it holds none.

Usage: utf8_oracle.py ENTRY_RUNNER UTF8_READINGS_EXE   (ENTRY_RUNNER empty on Windows)
"""
import pathlib
import random
import subprocess
import sys
import tempfile

MARK = b"\xef\xbb\xbf"
RANDOM_STRINGS = 3000


def random_bytes(rng):
    """Bytes that reach every row of Unicode's table of well-formed sequences and every way out
    of it: ASCII, lone continuations, every lead byte, the edges of the second byte's ranges,
    well-formed characters, and now and then a NUL."""
    pieces = []
    for _ in range(rng.randrange(0, 24)):
        kind = rng.random()
        if kind < 0.2:
            pieces.append(bytes([rng.randrange(0x20, 0x7F)]))
        elif kind < 0.35:
            pieces.append(bytes([rng.randrange(0x80, 0xC0)]))
        elif kind < 0.55:
            pieces.append(bytes([rng.randrange(0xC0, 0x100)]))
        elif kind < 0.7:
            pieces.append(bytes([rng.choice([0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                             0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF])]))
        elif kind < 0.98:
            code_point = rng.choice([rng.randrange(0x80, 0x800), rng.randrange(0x800, 0xD800),
                                     rng.randrange(0xE000, 0x10000), rng.randrange(0x10000, 0x110000)])
            encoded = chr(code_point).encode("utf-8")
            # Cut short now and then: a truncated sequence.
            pieces.append(encoded[:rng.randrange(1, len(encoded) + 1)] if rng.random() < 0.3 else encoded)
        else:
            pieces.append(b"\x00")
    return b"".join(pieces)


def expected_reading(data):
    text = data[len(MARK):].decode("utf-8", "replace")
    if text == "":
        return b"refused: empty"
    if "\x00" in text:
        return b"refused: not text"
    return text.encode("utf-16-le", "surrogatepass")


def main():
    runner, program = sys.argv[1], sys.argv[2]
    rng = random.Random(20261225)
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        for number in range(RANDOM_STRINGS):
            (folder / f"random.{number:04}.in").write_bytes(MARK + random_bytes(rng))
        if runner:
            command = ["bash", runner, program, "Z:" + str(folder).replace("/", "\\")]
        else:
            command = [program, str(folder)]
        subprocess.run(command, check=True, stdin=subprocess.DEVNULL)
        inputs = sorted(folder.glob("*.in"))
        corpus = [path for path in inputs if path.name.startswith("corpus.")]
        if len(corpus) < 50:
            print(f"utf8 oracle: the program wrote only {len(corpus)} corpus files")
            return 1
        differing = []
        for path in inputs:
            read = path.with_suffix(".out").read_bytes() if path.with_suffix(".out").exists() else b"(no reading)"
            if read != expected_reading(path.read_bytes()):
                differing.append(path)
        for path in differing[:10]:
            data = path.read_bytes()[len(MARK):]
            print(f"utf8 oracle: {path.name}: {data.hex(' ')} read otherwise than Python reads it")
        print(f"utf8 oracle: {len(inputs) - len(differing)} of {len(inputs)} files read as Python reads them "
              f"({len(corpus)} of the log corpus, {len(inputs) - len(corpus)} random)")
        return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
