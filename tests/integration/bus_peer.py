#!/usr/bin/python3
"""Raw D-Bus peers of the launcher's accessibility support, for what a screen reader's
library never sends or answers:
  calls PID CALL...     sends each CALL ("PATH INTERFACE MEMBER ARGS", ARGS a GVariant
                        tuple such as "(int32 0,)") to the application of process PID on
                        the accessibility bus, all at once, and prints one line a reply
                        in their order: "error NAME", or the reply's values with their
                        types. In paths and replies, {bus} stands for the application's
                        bus name, {frame} for its first frame's path and {id} for that
                        frame's number.
  calls-stopped PID CALL...
                        the same, with the application stopped (SIGSTOP) while the calls
                        are sent, so that they reach it together.
  registry ADDRESS      on the bus at ADDRESS, owns the registry's name and answers
                        Embed with a text where an object path belongs; says "ready",
                        then "embedded", then prints the launcher's answer for its
                        application's Parent, as above.
  a11y-bus ADDRESS      on the session bus, owns the accessibility bus launcher's name
                        and answers GetAddress with ADDRESS; says "ready", then "asked"
                        at each GetAddress, until it is ended.
The accessibility bus is AT_SPI_BUS_ADDRESS where set, else the session bus's answer.
Exit code 1 when the application is not found within 10 seconds, 2 on a wrong call."""
import os
import signal
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

ROOT = "/org/a11y/atspi/accessible/root"
FLAGS = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
         | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)


def connect(address):
    return Gio.DBusConnection.new_for_address_sync(address, FLAGS, None, None)


def accessibility_bus():
    address = os.environ.get("AT_SPI_BUS_ADDRESS")
    if not address:
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                    "GetAddress", None, GLib.VariantType("(s)"),
                                    Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    return connect(address)


def call(bus, name, path, interface, member, args):
    return bus.call_sync(name, path, interface, member, args, None, Gio.DBusCallFlags.NONE,
                         5000, None)


def find(bus, pid):
    """The application's bus name and its first frame's path, once it shows one."""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        names = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus", "ListNames", None).unpack()[0]
        for name in names:
            if not name.startswith(":"):
                continue
            try:
                owner = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                             GLib.Variant("(s)", (name,))).unpack()[0]
                if owner != pid:
                    continue
                kids = call(bus, name, ROOT, "org.a11y.atspi.Accessible", "GetChildren",
                            None).unpack()[0]
            except GLib.Error:
                continue
            if kids:
                return name, kids[0][1]
        time.sleep(0.1)
    return None, None


def shown(reply, name, frame):
    text = reply.print_(True)
    return text.replace(frame, "{frame}").replace(name, "{bus}")


def error_name(error):
    remote = Gio.DBusError.get_remote_error(error)
    return "error " + (remote or error.message)


def calls(pid, specs, stopped=False):
    bus = accessibility_bus()
    name, frame = find(bus, pid)
    if name is None:
        print("no application with that process id", file=sys.stderr)
        return 1
    loop = GLib.MainLoop()
    answers = [None] * len(specs)

    def done(source, result, index):
        try:
            answers[index] = shown(source.call_finish(result), name, frame)
        except GLib.Error as e:
            answers[index] = error_name(e)
        if all(a is not None for a in answers):
            loop.quit()

    if stopped:
        os.kill(pid, signal.SIGSTOP)
    for index, spec in enumerate(specs):
        path, interface, member, args = spec.split(" ", 3)
        path = path.replace("{frame}", frame).replace("{id}", frame.rsplit("/f", 1)[1])
        bus.call(name, path, interface, member, GLib.Variant.parse(None, args, None, None),
                 None, Gio.DBusCallFlags.NONE, 5000, None, done, index)
    bus.flush_sync(None)
    if stopped:
        time.sleep(0.3)  # the bus passes the calls on at once; a moment is left for it
        os.kill(pid, signal.SIGCONT)
    GLib.timeout_add_seconds(10, loop.quit)
    loop.run()
    for answer in answers:
        print(answer if answer is not None else "no answer")
    return 0


def serve(address, owned, answer):
    """Owns `owned` on the bus at `address` and answers its calls with answer(...)."""
    bus = connect(address)
    info = Gio.DBusNodeInfo.new_for_xml(answer.xml).interfaces[0]
    bus.register_object(answer.path, info, answer, None, None)
    call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
         "RequestName", GLib.Variant("(su)", (owned, 4)))
    print("ready", flush=True)
    return bus


def registry(address):
    loop = GLib.MainLoop()
    embedded = []

    def answer(bus, sender, path, interface, member, args, invocation):
        # A text where the registry's own object path belongs.
        invocation.return_value(GLib.Variant("((ss))", ((bus.get_unique_name(), "not a path"),)))
        embedded.append(sender)
        loop.quit()

    answer.path = ROOT
    answer.xml = """<node><interface name="org.a11y.atspi.Socket"><method name="Embed">
        <arg type="(so)" direction="in"/><arg type="(ss)" direction="out"/></method>
        </interface></node>"""
    bus = serve(address, "org.a11y.atspi.Registry", answer)
    GLib.timeout_add_seconds(10, loop.quit)
    loop.run()
    if not embedded:
        return 1
    print("embedded", flush=True)
    try:
        reply = call(bus, embedded[0], ROOT, "org.freedesktop.DBus.Properties", "Get",
                     GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Parent")))
        print(shown(reply, embedded[0], "-"), flush=True)
    except GLib.Error as e:
        print(error_name(e), flush=True)
    return 0


def a11y_bus(address):
    def answer(bus, sender, path, interface, member, args, invocation):
        invocation.return_value(GLib.Variant("(s)", (address,)))
        print("asked", flush=True)

    answer.path = "/org/a11y/bus"
    answer.xml = """<node><interface name="org.a11y.Bus"><method name="GetAddress">
        <arg type="s" direction="out"/></method></interface></node>"""
    bus = serve(os.environ["DBUS_SESSION_BUS_ADDRESS"], "org.a11y.Bus", answer)
    loop = GLib.MainLoop()
    bus.connect("closed", lambda *_: loop.quit())  # the bus has gone: so does the peer
    loop.run()
    return 0


def main(argv):
    if len(argv) >= 3 and argv[1] in ("calls", "calls-stopped"):
        return calls(int(argv[2]), argv[3:], argv[1] == "calls-stopped")
    if len(argv) == 3 and argv[1] == "registry":
        return registry(argv[2])
    if len(argv) == 3 and argv[1] == "a11y-bus":
        return a11y_bus(argv[2])
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
