"""Answers GNOME's remote desktop dialog (xdg-desktop-portal-gnome) as a user
does: every monitor ticked, "Allow remote interaction" switched on, Share
pressed, each with a real click through mutter's own remote desktop session.

Usage: gnome_share_dialog.py MUTTER_LOG TIMEOUT_S CONNECTOR:X,Y,W,H...

The dialog's controls are found over AT-SPI, which gives their places inside
the dialog only (a Wayland client does not know where its window lies); the
dialog's place on the screen is read from mutter's log, written with
MUTTER_DEBUG=geometry. The clicks go to mutter's org.gnome.Mutter.RemoteDesktop
session linked to an org.gnome.Mutter.ScreenCast session with one stream per
monitor, each monitor given as its connector and logical rectangle.

Prints "dialog X Y W H" once found, "share X Y" with the point it pressed,
and "answered" once the dialog has gone; exits 1 with the reason when the
timeout passes first. Runs under /usr/bin/python3 (pyatspi, python3-dbus).
"""
import re
import sys
import time

import dbus
import pyatspi

BUTTON_LEFT = 0x110
GEOMETRY = re.compile(r'info->current is (-?\d+),(-?\d+) \+(\d+),(\d+) after constrain_partially')
CONSTRAINING = re.compile(r'Constraining (\S+) in move')


def say(line):
    print(line, flush=True)


def find_dialog():
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.name != 'xdg-desktop-portal-gnome':
            continue
        for window in application:
            if window is not None and window.getRole() == pyatspi.ROLE_FRAME:
                return window
    return None


def controls(dialog):
    '''(role, name, centre inside the dialog, checked or selected) of each.'''
    found = []

    def walk(node, depth):
        if node is None or depth > 30:
            return
        role = node.getRole()
        if role in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_LIST_ITEM):
            box = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            state = node.getState()
            on = state.contains(pyatspi.STATE_CHECKED) or state.contains(pyatspi.STATE_SELECTED)
            found.append((role, node.name, (box.x + box.width // 2, box.y + box.height // 2), on))
        for child in node:
            walk(child, depth + 1)

    walk(dialog, 0)
    return found


def dialog_place(log_path, width, height):
    '''The latest place mutter gave a window of the dialog's size.'''
    place = None
    window = None
    with open(log_path, encoding='utf-8', errors='replace') as log:
        for line in log:
            constraining = CONSTRAINING.search(line)
            if constraining:
                window = constraining.group(1)
                continue
            geometry = GEOMETRY.search(line)
            if geometry and window is not None:
                x, y, w, h = (int(v) for v in geometry.groups())
                if (w, h) == (width, height):
                    place = (x, y)
    return place


class Pointer:
    '''A remote desktop session of mutter's own, able to press anywhere.'''

    def __init__(self, monitors):
        bus = dbus.SessionBus()
        desktop = dbus.Interface(
            bus.get_object('org.gnome.Mutter.RemoteDesktop', '/org/gnome/Mutter/RemoteDesktop'),
            'org.gnome.Mutter.RemoteDesktop')
        session_object = bus.get_object('org.gnome.Mutter.RemoteDesktop',
                                        desktop.CreateSession())
        session_id = session_object.Get('org.gnome.Mutter.RemoteDesktop.Session', 'SessionId',
                                        dbus_interface='org.freedesktop.DBus.Properties')
        cast = dbus.Interface(
            bus.get_object('org.gnome.Mutter.ScreenCast', '/org/gnome/Mutter/ScreenCast'),
            'org.gnome.Mutter.ScreenCast')
        cast_session = dbus.Interface(
            bus.get_object('org.gnome.Mutter.ScreenCast',
                           cast.CreateSession({'remote-desktop-session-id': session_id})),
            'org.gnome.Mutter.ScreenCast.Session')
        self.monitors = [(cast_session.RecordMonitor(connector, {}), rect)
                         for connector, rect in monitors]
        self.session = dbus.Interface(session_object, 'org.gnome.Mutter.RemoteDesktop.Session')
        self.session.Start()

    def click(self, x, y):
        # Absolute motion is given on a monitor's stream; a relative move
        # would stop at a monitor's edge.
        for stream, (left, top, width, height) in self.monitors:
            if left <= x < left + width and top <= y < top + height:
                self.session.NotifyPointerMotionAbsolute(stream, float(x - left), float(y - top))
                time.sleep(0.1)
                self.session.NotifyPointerButton(BUTTON_LEFT, True)
                self.session.NotifyPointerButton(BUTTON_LEFT, False)
                time.sleep(0.3)
                return
        raise RuntimeError('(%d, %d) is on no monitor' % (x, y))

    def stop(self):
        self.session.Stop()


def main():
    log_path = sys.argv[1]
    deadline = time.monotonic() + float(sys.argv[2])
    monitors = []
    for argument in sys.argv[3:]:
        connector, rect = argument.split(':')
        monitors.append((connector, tuple(int(v) for v in rect.split(','))))

    dialog = None
    place = None
    while time.monotonic() < deadline:
        dialog = find_dialog()
        if dialog is not None:
            box = dialog.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            place = dialog_place(log_path, box.width, box.height)
            if place is not None:
                break
        time.sleep(0.2)
    if place is None:
        say('no dialog' if dialog is None else 'the dialog has no place in mutter\'s log')
        return 1
    say('dialog %d %d %d %d' % (place[0], place[1], box.width, box.height))

    pointer = Pointer(monitors)
    try:
        # Every monitor ticked and the switch on: each control clicked
        # until it reads as on, so a click lost to a busy machine is made
        # again.
        while time.monotonic() < deadline:
            off = [c for c in controls(dialog) if not c[3] and (
                c[0] == pyatspi.ROLE_CHECK_BOX or
                c[0] == pyatspi.ROLE_LIST_ITEM and c[1] != 'Allow remote interaction')]
            if not off:
                break
            _, _, (x, y), _ = off[0]
            pointer.click(place[0] + x, place[1] + y)
        share = [c for c in controls(dialog)
                 if c[0] == pyatspi.ROLE_PUSH_BUTTON and 'Share' in c[1]]
        if not share:
            say('the dialog has no Share button')
            return 1
        _, _, (x, y), _ = share[0]
        say('share %d %d' % (place[0] + x, place[1] + y))
        pointer.click(place[0] + x, place[1] + y)
        while time.monotonic() < deadline:
            if find_dialog() is None:
                say('answered')
                return 0
            time.sleep(0.2)
        say('the dialog stayed open after Share')
        return 1
    finally:
        pointer.stop()


if __name__ == '__main__':
    sys.exit(main())
