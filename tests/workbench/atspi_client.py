#!/usr/bin/python3
# A screen reader's view of one running program, through AT-SPI as Orca
# reads it (pyatspi on the accessibility bus).
#   atspi_client.py PID tree            one line per object: depth, role,
#                                       name, description, states, actions,
#                                       and for text its text, JSON-quoted
#   atspi_client.py PID press ROLE NAME runs the action "Press" of the
#                                       showing object with that role and name
#   atspi_client.py PID tab-to ROLE NAME
#                                       types Tab (xdotool) until that object
#                                       is announced as focused; prints each
#                                       focus announcement, role and name
#   atspi_client.py PID tabs COUNT      types Tab COUNT times, each once the
#                                       last one's focus is announced; prints
#                                       each announcement as tab-to does
# Exit status 2 when the program or the object is not (yet) there.
import json
import sys

import pyatspi


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def describe(acc):
    states = sorted(pyatspi.stateToString(s) for s in acc.getState().getStates())
    actions = []
    try:
        action = acc.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    entry = {"role": acc.getRoleName(), "name": acc.name, "description": acc.description,
             "states": states, "actions": actions}
    if acc.getRole() == pyatspi.ROLE_TEXT:
        text = acc.queryText()
        entry["text"] = text.getText(0, text.characterCount)
    return entry


def walk(acc, depth=0):
    yield depth, acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def main():
    pid = int(sys.argv[1])
    app = application(pid)
    if app is None:
        return 2
    if sys.argv[2] == "tree":
        for depth, acc in walk(app):
            entry = describe(acc)
            entry["depth"] = depth
            print(json.dumps(entry))
        return 0
    if sys.argv[2] == "press":
        role, name = sys.argv[3], sys.argv[4]
        for _, acc in walk(app):
            if acc.getRoleName() != role or acc.name != name:
                continue
            if not acc.getState().contains(pyatspi.STATE_SHOWING):
                continue
            action = acc.queryAction()
            for i in range(action.nActions):
                if action.getName(i) == "Press":
                    return 0 if action.doAction(i) else 1
        return 2
    if sys.argv[2] == "tab-to":
        return tab_to(sys.argv[3], sys.argv[4])
    if sys.argv[2] == "tabs":
        return tab_to(None, None, int(sys.argv[3]))
    return 1


def tab_to(role, name, count=None):
    import subprocess
    from gi.repository import GLib

    result = {"found": False, "left": count, "heard": 0}

    def tab():
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        return False

    # The listener may be registered with the bus only after the first Tab
    # went by: without a word about the focus since the last look, looking
    # for an object types Tab again (the order goes round, so an extra one
    # only moves on). Counting Tabs cannot, so it waits.
    last = {"heard": -1}

    def nudge():
        if result["heard"] == last["heard"] and count is None:
            tab()
        last["heard"] = result["heard"]
        return True

    def on_focus(event):
        if not event.detail1 or event.source is None:
            return
        source = event.source
        if source.get_process_id() != int(sys.argv[1]):
            return
        # A panel that takes a control's keys is announced first; the
        # control itself follows it without another key.
        if source.getRoleName() == "filler":
            return
        print(json.dumps({"role": source.getRoleName(), "name": source.name}), flush=True)
        result["heard"] += 1
        if count is not None:
            result["left"] -= 1
            if result["left"] == 0:
                result["found"] = True
                pyatspi.Registry.stop()
            else:
                GLib.idle_add(tab)
        elif source.getRoleName() == role and source.name == name:
            result["found"] = True
            pyatspi.Registry.stop()
        else:
            GLib.idle_add(tab)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    GLib.idle_add(tab)
    GLib.timeout_add_seconds(3, nudge)
    # A bound for a fault, not a pace: the object normally comes far sooner.
    GLib.timeout_add_seconds(120, pyatspi.Registry.stop)
    pyatspi.Registry.start()
    return 0 if result["found"] else 2


if __name__ == "__main__":
    sys.exit(main())
