"""Reads controls of a running program by their accessible names over AT-SPI.

Usage: accessible_names.py PID TIMEOUT_S NAME...

Prints one line "NAME<TAB>VALUE" for each NAME, in order, once the program's
tree holds them all: VALUE is the control's text, else "checked" or
"unchecked" for a radio button or check box, else "<no value>". Exits 1 naming the missing ones when the
timeout passes first. Runs under /usr/bin/python3, which has pyatspi.
"""
import sys
import time

import pyatspi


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


def main():
    pid, timeout, wanted = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3:]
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


if __name__ == "__main__":
    sys.exit(main())
