"""Reads a running program over AT-SPI, as a screen reader does.

Usage: accessible_names.py read PID TIMEOUT_S NAME...
       accessible_names.py events PID EVENT SOURCE QUIET_S TIMEOUT_S

read: prints one line "NAME<TAB>VALUE" for each NAME, in order, once the
program's tree holds them all: VALUE is the control's text, else "checked"
or "unchecked" for a radio button or check box, else "<no value>". Exits 1
naming the missing ones when the timeout passes first.

events: counts the program's AT-SPI events of type EVENT (such as
"object:text-changed") from controls named SOURCE (any control when empty)
for QUIET_S seconds and prints "quiet N"; then waits for the next such
event, TIMEOUT_S at most, and prints "then M" with the events since, so a
caller can make one happen and see that the count works.

Runs under /usr/bin/python3, which has pyatspi.
"""
import sys
import time

import pyatspi
from gi.repository import GLib


def find_application(pid):
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.get_process_id() == pid:
            return application
    return None


def value_of(node):
    if "Text" in node.get_interfaces():
        return node.queryText().getText(0, -1)
    if node.getRole() in (pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_CHECK_BOX):
        checked = node.getState().contains(pyatspi.STATE_CHECKED)
        return "checked" if checked else "unchecked"
    return "<no value>"


def collect(node, wanted, found):
    if node.name in wanted and node.name not in found:
        found[node.name] = value_of(node)
    for child in node:
        if child is not None:
            collect(child, wanted, found)


def read(pid, timeout, wanted):
    deadline = time.monotonic() + timeout
    found = {}
    while True:
        found = {}
        application = find_application(pid)
        if application is not None:
            try:
                collect(application, set(wanted), found)
            except Exception:  # a control went away while the tree was read
                found = {}
        if all(name in found for name in wanted):
            break
        if time.monotonic() > deadline:
            missing = [name for name in wanted if name not in found]
            print("missing: " + ", ".join(missing), file=sys.stderr)
            return 1
        time.sleep(0.2)
    for name in wanted:
        print(name + "\t" + found[name])
    return 0


def events(pid, event_type, source, quiet, timeout):
    count = [0]

    def on_event(event):
        try:
            if event.source.get_process_id() == pid and source in ("", event.source.name):
                count[0] += 1
        except Exception:  # the source went away before it was asked
            pass

    def start_quiet():
        count[0] = 0
        GLib.timeout_add(int(quiet * 1000), end_quiet)
        return False

    def end_quiet():
        print("quiet %d" % count[0], flush=True)
        count[0] = 0
        GLib.timeout_add(100, stop_after_an_event)
        GLib.timeout_add(int(timeout * 1000), pyatspi.Registry.stop)
        return False

    def stop_after_an_event():
        if count[0] == 0:
            return True
        pyatspi.Registry.stop()
        return False

    pyatspi.Registry.registerEventListener(on_event, event_type)
    # The program hears of the listener through the registry; give it a
    # moment before the quiet count starts.
    GLib.timeout_add(500, start_quiet)
    pyatspi.Registry.start()
    print("then %d" % count[0], flush=True)
    return 0


def main():
    mode, pid = sys.argv[1], int(sys.argv[2])
    if mode == "read":
        return read(pid, float(sys.argv[3]), sys.argv[4:])
    return events(pid, sys.argv[3], sys.argv[4], float(sys.argv[5]), float(sys.argv[6]))


if __name__ == "__main__":
    sys.exit(main())
