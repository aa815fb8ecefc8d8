"""Keys pressed on mutter's virtual keyboard, through its remote-desktop
service on the session bus; the session lasts as long as this process.

Reads lines of keysyms in hexadecimal: the keys of a line are pressed in
order and released in reverse, then "sent" is printed. Prints "ready" once
the session has started. Needs Python's dbus module (Debian's python3-dbus).
"""
import sys
import time

import dbus

SERVICE = "org.gnome.Mutter.RemoteDesktop"


def main():
    bus = dbus.SessionBus()
    # mutter takes its name on the bus a moment after it serves clients.
    deadline = time.monotonic() + 10
    while not bus.name_has_owner(SERVICE) and time.monotonic() < deadline:
        time.sleep(0.05)
    desktop = dbus.Interface(bus.get_object(SERVICE, "/org/gnome/Mutter/RemoteDesktop"), SERVICE)
    session = dbus.Interface(bus.get_object(SERVICE, desktop.CreateSession()), SERVICE + ".Session")
    session.Start()
    print("ready", flush=True)
    for line in sys.stdin:
        keys = [dbus.UInt32(int(key, 16)) for key in line.split()]
        for key in keys:
            session.NotifyKeyboardKeysym(key, True)
        for key in reversed(keys):
            session.NotifyKeyboardKeysym(key, False)
        print("sent", flush=True)


if __name__ == "__main__":
    main()
