#!/usr/bin/python3
"""A screen-reader stand-in for the end-to-end tests: reads and drives an application over
AT-SPI with pyatspi, the way assistive technologies do, and prints what it found as JSON.

Usage (every command waits up to --timeout seconds for its target to appear):
  atspi_client.py apps
  atspi_client.py find APP ROLE NAME         first node with that role and name ("" = any);
                                             --index N takes the one after N earlier matches
  atspi_client.py all APP ROLE               every node with that role
  atspi_client.py act APP ROLE NAME ACTION   performs the named action of the node
  atspi_client.py set-value APP ROLE NAME V  sets the node's current value through Value
  atspi_client.py listen APP SECONDS         prints "ready", then one JSON line per event
  atspi_client.py edit APP ROLE NAME OP ARG.. EditableText: set TEXT | insert POS TEXT |
                                             delete START END | cut START END; prints the reply
  atspi_client.py scroll-to APP ROLE NAME    asks the node to be scrolled into view
  atspi_client.py scroll-text APP ROLE NAME  asks the node's text to be scrolled into view
  atspi_client.py grab-focus APP ROLE NAME   asks for keyboard focus on the node
"""
import argparse
import json
import sys
import time

import pyatspi


def node_record(acc):
    rec = {
        "role": acc.getRoleName(),
        "name": acc.name,
        "states": sorted(pyatspi.stateToString(s) for s in acc.getState().getStates()),
        "interfaces": list(acc.get_interfaces()),
    }
    if "Text" in rec["interfaces"]:
        text = acc.queryText()
        rec["text"] = text.getText(0, -1)
        rec["caret"] = text.caretOffset
    if "Value" in rec["interfaces"]:
        value = acc.queryValue()
        rec["value"] = value.currentValue
        rec["minimum"] = value.minimumValue
        rec["maximum"] = value.maximumValue
    if "Component" in rec["interfaces"]:
        rec["extents"] = list(acc.queryComponent().getExtents(pyatspi.WINDOW_COORDS))
    if "Action" in rec["interfaces"]:
        action = acc.queryAction()
        rec["actions"] = [action.getName(i) for i in range(action.nActions)]
    return rec


def walk(acc, depth=0):
    if acc is None or depth > 32:
        return
    yield acc
    for child in acc:
        yield from walk(child, depth + 1)


def find_app(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == name:
            return app
    return None


def matches(acc, role, name):
    return (not role or acc.getRoleName() == role) and (not name or acc.name == name)


def wait_for(timeout, probe):
    end = time.monotonic() + timeout
    while True:
        try:
            found = probe()
        except Exception:  # the tree changed under the walk: look again
            found = None
        if found is not None or time.monotonic() >= end:
            return found
        time.sleep(0.1)


def find_node(args):
    def probe():
        app = find_app(args.app)
        if app is None:
            return None
        skip = args.index
        for acc in walk(app):
            if matches(acc, args.role, args.name):
                if skip == 0:
                    return acc
                skip -= 1
        return None

    return wait_for(args.timeout, probe)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--timeout", type=float, default=10.0)
    parser.add_argument("--index", type=int, default=0)
    sub = parser.add_subparsers(dest="command", required=True)
    sub.add_parser("apps")
    for command in ("find", "act", "set-value", "edit", "scroll-to", "scroll-text", "grab-focus"):
        p = sub.add_parser(command)
        p.add_argument("app")
        p.add_argument("role")
        p.add_argument("name")
        if command == "act":
            p.add_argument("action")
        if command == "set-value":
            p.add_argument("value", type=float)
        if command == "edit":
            p.add_argument("op", choices=["set", "insert", "delete", "cut"])
            p.add_argument("args", nargs="*")
    p = sub.add_parser("all")
    p.add_argument("app")
    p.add_argument("role")
    p = sub.add_parser("listen")
    p.add_argument("app")
    p.add_argument("seconds", type=float)
    args = parser.parse_args()

    if args.command == "apps":
        names = wait_for(args.timeout, lambda: [a.name for a in pyatspi.Registry.getDesktop(0)
                                                if a is not None] or None)
        print(json.dumps(names or []))
        return 0

    if args.command == "all":
        def probe():
            app = find_app(args.app)
            if app is None:
                return None
            return [node_record(a) for a in walk(app) if matches(a, args.role, "")] or None
        print(json.dumps(wait_for(args.timeout, probe) or []))
        return 0

    if args.command == "listen":
        if wait_for(args.timeout, lambda: find_app(args.app)) is None:
            return 1

        def on_event(event):
            try:
                source = event.source
                print(json.dumps({"type": event.type, "role": source.getRoleName(),
                                  "name": source.name, "detail1": event.detail1}), flush=True)
            except Exception:
                pass

        pyatspi.Registry.registerEventListener(on_event, "focus:", "object:state-changed:focused",
                                               "object:text-changed", "window:activate",
                                               "object:state-changed:showing")
        from gi.repository import GLib
        GLib.idle_add(lambda: print("ready", flush=True) and False)
        GLib.timeout_add(int(args.seconds * 1000), pyatspi.Registry.stop)
        pyatspi.Registry.start()
        return 0

    node = find_node(args)
    if node is None:
        print(f"no {args.role!r} named {args.name!r} in {args.app!r}", file=sys.stderr)
        return 1
    if args.command == "find":
        print(json.dumps(node_record(node)))
        return 0
    if args.command == "act":
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if args.action not in names:
            print(f"no action {args.action!r} among {names}", file=sys.stderr)
            return 1
        print(json.dumps(action.doAction(names.index(args.action))))
        return 0
    if args.command == "set-value":
        node.queryValue().currentValue = args.value
        print(json.dumps(True))
        return 0
    if args.command == "edit":
        editable = node.queryEditableText()
        a = args.args
        if args.op == "set":
            result = editable.setTextContents(a[0])
        elif args.op == "insert":
            result = editable.insertText(int(a[0]), a[1], len(a[1]))
        elif args.op == "delete":
            result = editable.deleteText(int(a[0]), int(a[1]))
        else:
            result = editable.cutText(int(a[0]), int(a[1]))
        print(json.dumps(bool(result)))
        return 0
    if args.command == "scroll-to":
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        print(json.dumps(bool(Atspi.Component.scroll_to(node, Atspi.ScrollType.ANYWHERE))))
        return 0
    if args.command == "scroll-text":
        text = node.queryText()
        print(json.dumps(bool(text.scrollSubstringTo(0, text.characterCount,
                                                     pyatspi.SCROLL_ANYWHERE))))
        return 0
    if args.command == "grab-focus":
        print(json.dumps(bool(node.queryComponent().grabFocus())))
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main())
