#!/usr/bin/python3
"""A screen reader's view of one program, through AT-SPI2 as every Linux screen
reader reads it. Finds the application by its process id among those registered on the
accessibility bus, then:
  list PID             prints the application, its frames and their parts, one a line:
                       depth|role|name|description|x y width height|actions
  point PID X Y        prints the name of the part at screen point (X, Y), or '-'
  invoke PID NAME      does the one action of the part named NAME
  keys PID             listens to keys as screen readers do, says 'ready', then prints
                       the name of the first key pressed (within 10 seconds)
Waits up to 10 seconds for the application to appear; exit code 1 if it does not,
2 on a wrong call."""
import sys
import time

import pyatspi


def find(pid):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:
                continue
        time.sleep(0.1)
    return None


def walk(node, depth=0):
    yield depth, node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def describe(depth, node):
    place = "-"
    try:
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        place = f"{e.x} {e.y} {e.width} {e.height}"
    except NotImplementedError:
        pass
    actions = "-"
    try:
        a = node.queryAction()
        actions = ",".join(a.getName(i) for i in range(a.nActions))
    except NotImplementedError:
        pass
    return f"{depth}|{node.getRoleName()}|{node.name}|{node.description}|{place}|{actions}"


def main(argv):
    if len(argv) < 3:
        return 2
    app = find(int(argv[2]))
    if app is None:
        print("no application with that process id", file=sys.stderr)
        return 1
    if argv[1] == "list":
        for depth, node in walk(app):
            print(describe(depth, node))
        return 0
    if argv[1] == "point" and len(argv) == 5:
        x, y = int(argv[3]), int(argv[4])
        for i in range(app.childCount):
            frame = app.getChildAtIndex(i)
            at = frame.queryComponent().getAccessibleAtPoint(x, y, pyatspi.DESKTOP_COORDS)
            if at is not None:
                print(at.name)
                return 0
        print("-")
        return 0
    if argv[1] == "invoke" and len(argv) == 4:
        for _, node in walk(app):
            if node.name == argv[3] and node.getRoleName() != "frame":
                return 0 if node.queryAction().doAction(0) else 1
        print("no part named " + argv[3], file=sys.stderr)
        return 1
    if argv[1] == "keys":
        return listen_to_keys()
    return 2


def listen_to_keys():
    from gi.repository import GLib

    loop = GLib.MainLoop()
    heard = []

    def on_key(event):
        if event.type == pyatspi.KEY_PRESSED_EVENT:
            heard.append(event.event_string)
            loop.quit()
        return False

    pyatspi.Registry.registerKeystrokeListener(
        on_key, mask=pyatspi.allModifiers(), kind=(pyatspi.KEY_PRESSED_EVENT,))
    print("ready", flush=True)
    GLib.timeout_add_seconds(10, loop.quit)
    loop.run()
    print(heard[0] if heard else "-", flush=True)
    return 0 if heard else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
