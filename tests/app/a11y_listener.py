#!/usr/bin/python3
"""A screen reader's view of the program: registers for the events a screen
reader listens to on the accessibility bus, records every one as a JSON line,
and on request reads the password field back from the tree.

Usage: a11y_listener.py FOLDER. It creates FOLDER/ready once registered,
FOLDER/found once a password field of the program is in the tree, and appends
events to FOLDER/events.jsonl. FOLDER/query makes it write FOLDER/field.json
(what a query of the field gives); FOLDER/stop ends it."""
import json
import os
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

folder = sys.argv[1]
events = open(os.path.join(folder, "events.jsonl"), "a", buffering=1)
field = None


def text_of(value):
    if value is None or isinstance(value, (int, float, bool)):
        return value
    if isinstance(value, Atspi.Accessible):
        try:
            return "<accessible %s>" % value.get_role_name()
        except GLib.Error:
            return "<accessible>"
    return str(value)


def on_event(event):
    try:
        role = event.source.get_role_name() if event.source else ""
    except GLib.Error:
        role = ""
    events.write(json.dumps({"type": event.type, "detail1": event.detail1, "detail2": event.detail2,
                             "data": text_of(event.any_data), "role": role}, ensure_ascii=False) + "\n")


listener = Atspi.EventListener.new(on_event)
for kind in ("object:text-changed", "object:text-caret-moved", "object:text-selection-changed",
             "object:property-change:accessible-name", "object:property-change:accessible-value",
             "object:property-change:accessible-description", "object:value-changed",
             "object:state-changed", "object:announcement", "focus:"):
    listener.register(kind)
open(os.path.join(folder, "ready"), "w").close()


def find_password(node, depth=0):
    if node is None or depth > 12:
        return None
    try:
        if node.get_role() == Atspi.Role.PASSWORD_TEXT:
            return node
        for i in range(node.get_child_count()):
            found = find_password(node.get_child_at_index(i), depth + 1)
            if found is not None:
                return found
    except GLib.Error:
        pass
    return None


def query(node):
    out = {}
    asks = {
        "name": lambda: node.get_name(),
        "description": lambda: node.get_description(),
        "text": lambda: Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node)),
        "characters": lambda: Atspi.Text.get_character_count(node),
        "value": lambda: Atspi.Value.get_text(node),
    }
    for key, ask in asks.items():
        try:
            out[key] = ask()
        except (GLib.Error, AttributeError, TypeError) as error:
            out[key] = None
            out[key + " (error)"] = str(error).split(":")[0]
    return out


def poll():
    global field
    if field is None:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and "sdobnica" in (app.get_name() or "").lower():
                    field = find_password(app)
            except GLib.Error:
                pass
        if field is not None:
            open(os.path.join(folder, "found"), "w").close()
    request = os.path.join(folder, "query")
    if field is not None and os.path.exists(request):
        os.remove(request)
        with open(os.path.join(folder, "field.json"), "w") as out:
            json.dump(query(field), out, ensure_ascii=False)
    if os.path.exists(os.path.join(folder, "stop")):
        loop.quit()
        return False
    return True


GLib.timeout_add(100, poll)
loop = GLib.MainLoop()
loop.run()
