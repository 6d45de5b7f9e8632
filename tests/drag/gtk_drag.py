#!/usr/bin/python3
"""Drags from a GTK 3 window onto a point of the X screen, as a Linux file manager drags.

Usage: /usr/bin/python3 gtk_drag.py X Y (--desktop | --plain) RESULT (--files PATH... | --text TEXT)

Started with the system's own Python 3 (/usr/bin/python3), which has GTK's bindings (Debian's
python3-gi); another python3 on PATH has no module 'gi'.

X, Y are Wine's screen coordinates: inside Wine's virtual desktop (--desktop) they count from the
desktop's window, with Wine's plain X11 windows (--plain) from the X screen's corner. The window
offers the files as text/uri-list, or the text as text/plain;charset=utf-8, and the drag is
driven with real X input (xdotool): the button pressed in the window, the pointer moved in steps
to X, Y, and released there. Writes "dragged" to RESULT once GTK says that the drag has ended,
or what went wrong.
"""
import os
import subprocess
import sys
import threading
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

SOURCE_X, SOURCE_Y, SIZE = 1380, 860, 160


def desktop_origin():
    """Where Wine's virtual desktop stands on the X screen: the largest visible window of Wine's
    explorer.exe, which draws the desktop. Its title differs from one Wine to the next. On a loaded
    machine the search has been seen to find none for a moment (Wine 10, with every suite running):
    it is asked again for up to five seconds."""
    windows = []
    for _ in range(50):
        search = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", r"^explorer\.exe$"],
                                capture_output=True, text=True)
        windows = search.stdout.split()
        if windows:
            break
        time.sleep(0.1)
    largest = None
    for window in windows:
        found = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                               check=True, capture_output=True, text=True).stdout
        fields = dict(line.split("=", 1) for line in found.splitlines() if "=" in line)
        area = int(fields["WIDTH"]) * int(fields["HEIGHT"])
        if largest is None or area > largest[0]:
            largest = (area, int(fields["X"]), int(fields["Y"]))
    if largest is None:
        raise RuntimeError("no window of Wine's desktop is visible")
    return largest[1], largest[2]


def drag_and_report():
    target_x, target_y = int(sys.argv[1]), int(sys.argv[2])
    if sys.argv[3] == "--desktop":
        origin_x, origin_y = desktop_origin()
        target_x, target_y = target_x + origin_x, target_y + origin_y
    kind, payload = sys.argv[5], sys.argv[6:]
    outcome = {"began": False, "ended": False}

    window = Gtk.Window(title="zelk drag source")
    window.set_default_size(SIZE, SIZE)
    window.move(SOURCE_X, SOURCE_Y)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label="drag me"))
    window.add(area)
    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    if kind == "--files":
        area.drag_source_add_uri_targets()
        uris = [GLib.filename_to_uri(path, None) for path in payload]
    else:
        area.drag_source_add_text_targets()

    def on_get(_widget, _context, data, _info, _time):
        if kind == "--files":
            data.set_uris(uris)
        else:
            data.set_text(payload[0], -1)

    def on_begin(*_):
        outcome["began"] = True

    def on_end(*_):
        outcome["ended"] = True
        GLib.timeout_add(300, Gtk.main_quit)

    area.connect("drag-data-get", on_get)
    area.connect("drag-begin", on_begin)
    area.connect("drag-end", on_end)
    window.show_all()

    def xdotool(*arguments):
        subprocess.run(["xdotool", *map(str, arguments)], check=True)

    # The pointer is moved from a thread of its own: the drag needs GTK's main loop to answer the
    # target's requests for the data while it goes on.
    def drag():
        start_x, start_y = SOURCE_X + SIZE // 2, SOURCE_Y + SIZE // 2
        xdotool("mousemove", start_x, start_y)
        xdotool("mousedown", 1)
        steps = 25
        for step in range(1, steps + 1):
            xdotool("mousemove", start_x + (target_x - start_x) * step // steps,
                    start_y + (target_y - start_y) * step // steps)
            xdotool("sleep", 0.04)
        # The target answers the drag's position before it takes the drop.
        for _ in range(5):
            xdotool("mousemove", target_x + 1, target_y)
            xdotool("sleep", 0.05)
            xdotool("mousemove", target_x, target_y)
            xdotool("sleep", 0.05)
        xdotool("mouseup", 1)

    def start_dragging():
        threading.Thread(target=drag, daemon=True).start()
        return False

    GLib.timeout_add(500, start_dragging)
    GLib.timeout_add(20000, Gtk.main_quit)
    Gtk.main()
    if not outcome["began"]:
        return "the drag never began"
    return "dragged" if outcome["ended"] else "the drag did not end in time"


def main():
    try:
        result = drag_and_report()
    except Exception as error:  # the test reads what went wrong from the file
        result = f"failed: {error!r}"
    # Whole or not at all: the test reads the file as soon as it is there.
    with open(sys.argv[4] + ".part", "w", encoding="utf-8") as file:
        file.write(result)
    os.replace(sys.argv[4] + ".part", sys.argv[4])
    return 0 if result == "dragged" else 1


if __name__ == "__main__":
    sys.exit(main())
