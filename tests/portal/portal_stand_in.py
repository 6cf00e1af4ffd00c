'''A stand-in for the desktop's portal (org.freedesktop.portal.Desktop) with
the RemoteDesktop and ScreenCast calls the portal route makes, for
python3-dbusmock: python3 -m dbusmock --session -t portal_stand_in.py -p JSON.

Every call is recorded with its arguments and the CLOCK_MONOTONIC second it
arrived (RecordedCalls, as JSON). Each
request answers as the portal does: the reply names the Request object at
/org/freedesktop/portal/desktop/request/SENDER/TOKEN, and its Response signal
follows once the reply is out.

Parameters (JSON):
  streams      [[node id, x, y, width, height], ...], the shared monitors
  refuse       {"call": method name, "response": 1 or 2}: that request's answer
  fail         method name that replies with an error at once instead
  error_name   the D-Bus error of "fail" (default org.freedesktop.DBus.Error.Failed)
  devices      the device types Start grants (default: those asked for)
  legacy       true: as portals before the path rule, requests and the
               session get paths of the portal's own, not the caller's
               tokens, and each answer comes 100 ms after the reply
  version      RemoteDesktop's version property (default 1); from 2 on,
               Start hands out a restore token when SelectDevices asked
               for persistence, and records a "Dialog" call unless
               SelectDevices brought one of "tokens"
  tokens       the restore tokens the stand-in takes without a dialog
  hand_out     the restore token Start hands out (default "token-N", N
               counting the grants)
  record_to    a file that holds RecordedCalls' JSON after every call, for
               tests without a D-Bus client of their own; written first
               once the stand-in answers calls
'''

import json
import os
import time

import dbus
from gi.repository import GLib

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.RemoteDesktop'
SYSTEM_BUS = False

SCREEN_CAST = 'org.freedesktop.portal.ScreenCast'
REQUEST = 'org.freedesktop.portal.Request'
SESSION = 'org.freedesktop.portal.Session'
CONTROL = 'org.clickchain.test.PortalStandIn'


def load(mock, parameters):
    mock.stand_in = {
        'parameters': parameters,
        'calls': [],
        'session': None,
        'devices': 0,
        'persistence': {},
        'grants': 0,
    }
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary(
        {'version': dbus.UInt32(parameters.get('version', 1))}, signature='sv'))
    _save(mock)


def _save(mock):
    path = mock.stand_in['parameters'].get('record_to')
    if path:
        with open(path + '.new', 'w', encoding='utf-8') as record:
            json.dump(mock.stand_in['calls'], record)
        os.replace(path + '.new', path)


def _plain(value):
    '''D-Bus values as JSON values.'''
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): _plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [_plain(v) for v in value]
    if isinstance(value, (dbus.Double, float)):
        return float(value)
    if isinstance(value, int):
        return int(value)
    return str(value)


def _sender_part(sender):
    return sender.lstrip(':').replace('.', '_')


def _record(mock, method, args):
    mock.stand_in['calls'].append(
        [method, _plain(list(args)), time.clock_gettime(time.CLOCK_MONOTONIC)])
    _save(mock)


def _request(mock, method, sender, options, results):
    '''Replies with the Request path and answers on it afterwards.'''
    parameters = mock.stand_in['parameters']
    if parameters.get('fail') == method:
        raise dbus.exceptions.DBusException(
            'the stand-in fails ' + method,
            name=parameters.get('error_name', 'org.freedesktop.DBus.Error.Failed'))
    path = '/org/freedesktop/portal/desktop/request/%s/%s' % (
        _sender_part(sender), options.get('handle_token', 'untokened'))
    legacy = parameters.get('legacy', False)
    if legacy:
        mock.stand_in['legacy_count'] = mock.stand_in.get('legacy_count', 0) + 1
        path = '/org/freedesktop/portal/desktop/request/legacy%d' % mock.stand_in['legacy_count']
    refuse = parameters.get('refuse', {})
    response = refuse.get('response', 0) if refuse.get('call') == method else 0

    def answer():
        mock._emit_signal(REQUEST, 'Response', 'ua{sv}',
                          [dbus.UInt32(response), results if response == 0 else {}],
                          {'path': path})
        return False

    if legacy:
        GLib.timeout_add(100, answer)
    else:
        GLib.idle_add(answer)
    return dbus.ObjectPath(path)


@dbus.service.method(MAIN_IFACE, in_signature='a{sv}', out_signature='o',
                     sender_keyword='sender')
def CreateSession(self, options, sender=None):
    _record(self, 'CreateSession', [options])
    session = '/org/freedesktop/portal/desktop/session/%s/%s' % (
        _sender_part(sender), options.get('session_handle_token', 'untokened'))
    if self.stand_in['parameters'].get('legacy', False):
        session = '/org/freedesktop/portal/desktop/session/legacy'
    self.stand_in['session'] = session
    return _request(self, 'CreateSession', sender, options,
                    {'session_handle': dbus.String(session)})


@dbus.service.method(MAIN_IFACE, in_signature='oa{sv}', out_signature='o',
                     sender_keyword='sender')
def SelectDevices(self, session, options, sender=None):
    _record(self, 'SelectDevices', [session, options])
    self.stand_in['devices'] = int(options.get('types', 7))
    self.stand_in['persistence'] = {key: str(options[key]) for key in
                                    ('persist_mode', 'restore_token') if key in options}
    return _request(self, 'SelectDevices', sender, options, {})


@dbus.service.method(SCREEN_CAST, in_signature='oa{sv}', out_signature='o',
                     sender_keyword='sender')
def SelectSources(self, session, options, sender=None):
    _record(self, 'SelectSources', [session, options])
    return _request(self, 'SelectSources', sender, options, {})


@dbus.service.method(MAIN_IFACE, in_signature='osa{sv}', out_signature='o',
                     sender_keyword='sender')
def Start(self, session, parent_window, options, sender=None):
    _record(self, 'Start', [session, parent_window, options])
    parameters = self.stand_in['parameters']
    streams = dbus.Array([
        dbus.Struct((dbus.UInt32(node), {
            'position': dbus.Struct((dbus.Int32(x), dbus.Int32(y)), signature='ii'),
            'size': dbus.Struct((dbus.Int32(w), dbus.Int32(h)), signature='ii'),
            'source_type': dbus.UInt32(1),
        }), signature='ua{sv}')
        for node, x, y, w, h in parameters.get('streams', [[40, 0, 0, 1920, 1080]])
    ], signature='(ua{sv})')
    devices = parameters.get('devices', self.stand_in['devices'])
    results = {'devices': dbus.UInt32(devices), 'streams': streams}
    persistence = self.stand_in['persistence']
    if parameters.get('version', 1) >= 2 and 'persist_mode' in persistence:
        if persistence.get('restore_token') not in parameters.get('tokens', []):
            _record(self, 'Dialog', [])
        self.stand_in['grants'] += 1
        results['restore_token'] = dbus.String(
            parameters.get('hand_out', 'token-%d' % self.stand_in['grants']))
    return _request(self, 'Start', sender, options, results)


@dbus.service.method(MAIN_IFACE, in_signature='oa{sv}udd', out_signature='')
def NotifyPointerMotionAbsolute(self, session, options, stream, x, y):
    _record(self, 'NotifyPointerMotionAbsolute', [session, options, stream, x, y])
    if self.stand_in['parameters'].get('fail') == 'NotifyPointerMotionAbsolute':
        raise dbus.exceptions.DBusException('the stand-in fails motion',
                                            name='org.freedesktop.DBus.Error.AccessDenied')


@dbus.service.method(MAIN_IFACE, in_signature='oa{sv}iu', out_signature='')
def NotifyPointerButton(self, session, options, button, state):
    _record(self, 'NotifyPointerButton', [session, options, button, state])


@dbus.service.method(CONTROL, in_signature='', out_signature='s')
def RecordedCalls(self):
    return json.dumps(self.stand_in['calls'])


@dbus.service.method(CONTROL, in_signature='', out_signature='')
def CloseSession(self):
    '''The desktop ends the session, as when the user stops sharing.'''
    self._emit_signal(SESSION, 'Closed', 'a{sv}', [{}], {'path': self.stand_in['session']})
