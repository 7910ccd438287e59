#!/usr/bin/python3
"""What the program's windows say, as a screen reader reads them: prints the
name of every label and the text of every text field of the program's window
titled TITLE, one per line, once that window is in the accessibility tree.

Usage: a11y_texts.py TITLE [SECONDS]. Exits 1 when no such window appears
within SECONDS (60 unless given)."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

title = sys.argv[1]
deadline = time.monotonic() + (float(sys.argv[2]) if len(sys.argv) > 2 else 60.0)


def texts(node, depth=0):
    out = []
    if node is None or depth > 12:
        return out
    try:
        role = node.get_role()
        if role in (Atspi.Role.LABEL, Atspi.Role.STATIC) and node.get_name():
            out.append(node.get_name())
        elif role == Atspi.Role.TEXT:
            out.append(Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node)))
        for i in range(node.get_child_count()):
            out += texts(node.get_child_at_index(i), depth + 1)
    except GLib.Error:
        pass
    return out


def window():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is None or "sdobnica" not in (app.get_name() or "").lower():
                continue
            for j in range(app.get_child_count()):
                w = app.get_child_at_index(j)
                if w is not None and w.get_name() == title:
                    return w
        except GLib.Error:
            pass
    return None


while time.monotonic() < deadline:
    found = window()
    if found is not None:
        lines = texts(found)
        if lines:
            print("\n".join(lines))
            sys.exit(0)
    time.sleep(0.2)
print("no window «%s» of the program in the accessibility tree" % title, file=sys.stderr)
sys.exit(1)
