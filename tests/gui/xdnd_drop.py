#!/usr/bin/env python3
"""Drops files on an X window as a file manager does, over the XDND protocol.

    xdnd_drop.py WINDOW X Y PATH...

WINDOW is the X id of a top-level window that takes drops (it carries XdndAware); X, Y is the
point of the screen the files are let go at. The paths travel as a text/uri-list. Exits 0 once
the window has said the drop is finished and taken, 1 when it refused it or said nothing in time.

xdotool moves the mouse but has no drag and drop of files; this is the other half: the messages
the window sees while a file is dragged over it and let go.
"""
import select
import sys
import time
import urllib.parse

from Xlib import X, Xatom, display, error, protocol

XDND_VERSION = 5
TIMEOUT_S = 30


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    target_id, x, y = int(sys.argv[1], 0), int(sys.argv[2]), int(sys.argv[3])
    uris = ''.join('file://' + urllib.parse.quote(p) + '\r\n' for p in sys.argv[4:]).encode()

    d = display.Display()
    atom = lambda name: d.intern_atom(name)
    aware, enter, position, status, drop, finished, leave, selection, uri_list, copy, targets = (
        atom(n) for n in ('XdndAware', 'XdndEnter', 'XdndPosition', 'XdndStatus', 'XdndDrop', 'XdndFinished',
                          'XdndLeave', 'XdndSelection', 'text/uri-list', 'XdndActionCopy', 'TARGETS'))
    target = d.create_resource_object('window', target_id)
    try:
        version = target.get_full_property(aware, Xatom.ATOM)
    except error.BadWindow:
        sys.exit(f'xdnd_drop: no window {target_id:#x}')
    if version is None:
        sys.exit(f'xdnd_drop: window {target_id:#x} takes no drops (no XdndAware)')
    version = min(XDND_VERSION, version.value[0])

    source = d.screen().root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent)
    source.set_selection_owner(selection, X.CurrentTime)

    def send(kind, *data):
        words = [source.id, *data] + [0] * (4 - len(data))
        target.send_event(protocol.event.ClientMessage(window=target, client_type=kind, data=(32, words)))
        d.flush()

    def answer(request):
        # The window reads the dragged data while the drag is still on its way.
        prop = request.property or request.target
        if request.target == uri_list:
            request.requestor.change_property(prop, uri_list, 8, uris)
        elif request.target == targets:
            request.requestor.change_property(prop, Xatom.ATOM, 32, [targets, uri_list])
        else:
            prop = X.NONE
        request.requestor.send_event(protocol.event.SelectionNotify(
            time=request.time, requestor=request.requestor, selection=request.selection,
            target=request.target, property=prop))
        d.flush()

    def await_message(kind):
        end = time.monotonic() + TIMEOUT_S
        while time.monotonic() < end:
            if not d.pending_events():
                select.select([d.fileno()], [], [], 0.1)
                if not d.pending_events():
                    continue
            e = d.next_event()
            if e.type == X.SelectionRequest:
                answer(e)
            elif e.type == X.ClientMessage and e.client_type == kind:
                return e.data[1]
        return None

    send(enter, version << 24, uri_list)
    send(position, 0, (x << 16) | y, X.CurrentTime, copy)
    reply = await_message(status)
    if reply is None:
        sys.exit('xdnd_drop: the window did not answer the drag in time')
    if not reply[1] & 1:
        send(leave)
        sys.exit('xdnd_drop: the window refused the drop')
    send(drop, 0, X.CurrentTime)
    reply = await_message(finished)
    if reply is None:
        sys.exit('xdnd_drop: the window did not finish the drop in time')
    if version >= 5 and not reply[1] & 1:
        sys.exit('xdnd_drop: the window did not take the drop')


if __name__ == '__main__':
    main()
