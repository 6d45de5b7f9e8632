#!/usr/bin/env python3
"""Writes a zip that two builds of one commit write byte for byte alike.

usage: write_zip.py ARCHIVE EPOCH FILE...

The entries are the files' names, in the order given, each with the time EPOCH (seconds since
1970, UTC), the mode 0644 or 0755 as the file is executable, and no owner, access time or other
extra field that would carry the build machine into the archive.
"""
import os
import sys
import time
import zipfile


def main(archive, epoch, *files):
    # The zip format keeps times to two seconds, and none before 1980.
    date_time = time.gmtime(max(int(epoch), 315532800))[:6]
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as zip_file:
        for path in files:
            entry = zipfile.ZipInfo(os.path.basename(path), date_time)
            entry.create_system = 3  # Unix, so that the mode below is read
            mode = 0o755 if os.access(path, os.X_OK) else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as source:
                zip_file.writestr(entry, source.read(), compresslevel=9)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
