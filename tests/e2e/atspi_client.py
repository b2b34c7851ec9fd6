#!/usr/bin/python3
"""A screen-reader stand-in for the end-to-end tests: reads and drives an application over
AT-SPI with pyatspi, the way assistive technologies do.

One process serves a whole test: it reads one JSON request per line on standard input and
answers each with one JSON line on standard output, {"ok": true, "result": ...} or
{"ok": false, "error": "..."}, carrying the request's "id". Every request names its command in "cmd"; those that look for a
node wait up to "timeout" seconds (default 10) for it to appear.

  apps                                  the names of the desktop's applications
  find app role name [index] [prefix]   the record of the first node with that role and name
                                        ("" = any; with prefix, a name that starts so); index N
                                        takes the one after N earlier matches
  all app role                          the records of every node with that role (once the
                                        application is there; none is an answer)
  act app role name action [index]      performs the named action of the node
  set-value app role name value         sets the node's current value through Value
  edit app role name op args            EditableText: set [TEXT] | insert [POS, TEXT] |
                                        delete [START, END] | cut [START, END]; the reply
  scroll-to app role name               asks the node to be scrolled into view
  scroll-text app role name             asks the node's text to be scrolled into view
  grab-focus app role name              asks for keyboard focus on the node
  act-wait app role name action event   performs the action, then waits for the next event
                                        like `event` (as for wait-event); the milliseconds
                                        from the action to the event
  hold app role name as                 keeps the node under the name `as`
  held as                               the record of a node kept, read anew (fails when the
                                        application no longer knows the object)
  listen events                         starts collecting the named events (focus:, ...)
  wait-event type [role] [name] [detail1]
                                        the next collected event of that type (and source role,
                                        name and detail1), as soon as it arrives; the events
                                        before it are passed over for good

The client runs its own GLib main loop, so events arrive while it waits for requests, and it
keeps no cache of what it read: every query asks the application anew.
"""
import json
import os
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

import pyatspi  # noqa: E402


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
            # Nothing read is kept: the next query sees the application as it is then.
            app.set_cache_mask(Atspi.Cache.NONE)
            return app
    return None


def matches(acc, role, name, prefix=False):
    if role and acc.getRoleName() != role:
        return False
    return not name or (acc.name.startswith(name) if prefix else acc.name == name)


def wait_for(timeout, probe, pause=0.02):
    end = time.monotonic() + timeout
    while True:
        try:
            found = probe()
        except Exception:  # the tree changed under the walk: look again
            found = None
        if found is not None or time.monotonic() >= end:
            return found
        time.sleep(pause)


class Failure(Exception):
    pass


class Client:
    def __init__(self):
        self.events = []     # collected since listening, oldest first
        self.waiting = None  # (request, timer source) of a wait-event not answered yet
        self.listening = False
        self.pending = b""   # what came on standard input after the last whole line
        self.seen = 0        # events before this index were passed over or answered
        self.kept = {}       # nodes held by name

    # --- requests ---------------------------------------------------------------------------

    def find_node(self, req, pause=0.02):
        def probe():
            app = find_app(req["app"])
            if app is None:
                return None
            skip = req.get("index", 0)
            for acc in walk(app):
                if matches(acc, req.get("role", ""), req.get("name", ""), req.get("prefix", False)):
                    if skip == 0:
                        return acc
                    skip -= 1
            return None

        node = wait_for(req.get("timeout", 10.0), probe, pause)
        if node is None:
            raise Failure(f"no {req.get('role')!r} named {req.get('name')!r} in {req['app']!r}")
        return node

    def handle(self, req):
        cmd = req["cmd"]
        timeout = req.get("timeout", 10.0)
        if cmd == "apps":
            names = wait_for(timeout, lambda: [a.name for a in pyatspi.Registry.getDesktop(0)
                                               if a is not None] or None)
            return names or []
        if cmd == "all":
            def probe():
                app = find_app(req["app"])
                if app is None:
                    return None
                return [node_record(a) for a in walk(app) if matches(a, req["role"], "")]
            return wait_for(timeout, probe) or []
        if cmd == "listen":
            if not self.listening:
                pyatspi.Registry.registerEventListener(self.on_event, *req["events"])
                self.listening = True
            return True
        if cmd == "held":
            return node_record(self.kept[req["as"]])
        node = self.find_node(req)
        if cmd == "find":
            return node_record(node)
        if cmd == "hold":
            self.kept[req["as"]] = node
            return node_record(node)
        if cmd == "act-wait":
            action = node.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            # What came before the action does not count, also what is still on its way.
            context = GLib.MainContext.default()
            while context.iteration(False):
                pass
            self.matching_all(req["event"])
            start = time.monotonic()
            action.doAction(names.index(req["action"]))
            while self.matching(req["event"]) is None:
                if time.monotonic() - start > timeout:
                    raise Failure(f"no {req['event']} after {req['action']}")
                context.iteration(False) or time.sleep(0.001)
            return (time.monotonic() - start) * 1000.0
        if cmd == "act":
            action = node.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            if req["action"] not in names:
                raise Failure(f"no action {req['action']!r} among {names}")
            return bool(action.doAction(names.index(req["action"])))
        if cmd == "set-value":
            node.queryValue().currentValue = float(req["value"])
            return True
        if cmd == "edit":
            editable = node.queryEditableText()
            a = req.get("args", [])
            op = req["op"]
            if op == "set":
                return bool(editable.setTextContents(a[0]))
            if op == "insert":
                return bool(editable.insertText(int(a[0]), a[1], len(a[1])))
            if op == "delete":
                return bool(editable.deleteText(int(a[0]), int(a[1])))
            if op == "cut":
                return bool(editable.cutText(int(a[0]), int(a[1])))
            raise Failure(f"no edit {op!r}")
        if cmd == "scroll-to":
            return bool(Atspi.Component.scroll_to(node, Atspi.ScrollType.ANYWHERE))
        if cmd == "scroll-text":
            text = node.queryText()
            return bool(text.scrollSubstringTo(0, text.characterCount, pyatspi.SCROLL_ANYWHERE))
        if cmd == "grab-focus":
            return bool(node.queryComponent().grabFocus())
        raise Failure(f"no command {cmd!r}")

    # --- events -----------------------------------------------------------------------------

    def on_event(self, event):
        # Only what the event carries; its source is read when a wait looks at it, so that a
        # burst of events costs no round trips to the application.
        self.events.append({"type": event.type, "detail1": event.detail1,
                            "source": event.source})
        if self.waiting:
            found = self.matching(self.waiting[0])
            if found is not None:
                req, timer = self.waiting
                self.waiting = None
                GLib.source_remove(timer)
                self.reply(req, True, found)

    def matching_all(self, req):
        while self.matching(req) is not None:
            pass

    def matching(self, req):
        for i in range(self.seen, len(self.events)):
            e = self.events[i]
            if e["type"] != req["type"]:
                continue
            if "detail1" in req and e["detail1"] != req["detail1"]:
                continue
            try:
                source = e["source"]
                found = {"type": e["type"], "detail1": e["detail1"],
                         "role": source.getRoleName(), "name": source.name}
            except Exception:  # the source went away before it could be read
                continue
            if "role" in req and found["role"] != req["role"]:
                continue
            if "name" in req and found["name"] != req["name"]:
                continue
            self.seen = i + 1
            return found
        return None

    def wait_event(self, req):
        found = self.matching(req)
        if found is not None:
            self.reply(req, True, found)
            return

        def give_up():
            self.waiting = None
            types = [e["type"] for e in self.events[self.seen:]]
            self.reply(req, False, f"no {req['type']!r} event among {types}")
            return False

        self.waiting = (req, GLib.timeout_add(int(req.get("timeout", 10.0) * 1000), give_up))

    # --- the pipe ---------------------------------------------------------------------------

    def reply(self, req, ok, value):
        answer = {"ok": True, "result": value} if ok else {"ok": False, "error": str(value)}
        answer["id"] = req.get("id")
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()

    def on_input(self, fd, condition):
        chunk = os.read(fd, 65536)
        if not chunk:
            loop.quit()
            return False
        self.pending += chunk
        while b"\n" in self.pending:
            line, self.pending = self.pending.split(b"\n", 1)
            req = {}
            try:
                req = json.loads(line)
                if req["cmd"] == "wait-event":
                    self.wait_event(req)
                else:
                    self.reply(req, True, self.handle(req))
            except Exception as e:  # a failed request is answered; the client goes on
                self.reply(req, False, f"{type(e).__name__}: {e}")
        return True


if __name__ == "__main__":
    client = Client()
    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, client.on_input)
    loop.run()
