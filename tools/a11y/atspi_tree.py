#!/usr/bin/env python3
"""Prints what a screen reader sees of a running application through the desktop accessibility bus
(AT-SPI): one line per accessible object, indented by depth, as "role: name", visible objects only.

  atspi_tree.py [APPLICATION-NAME] [--wait SECONDS]

The application must run on the same session bus with accessibility on (for Qt:
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1). Exits 1 when the application does not show up in time.
"""

import argparse
import sys
import time

import pyatspi


def visible(node):
    try:
        states = node.getState()
        return states.contains(pyatspi.STATE_VISIBLE) and states.contains(pyatspi.STATE_SHOWING)
    except Exception:  # a node that went away while walking
        return False


def walk(node, depth, out):
    if depth > 60 or node is None:
        return
    if depth > 0 and not visible(node):
        return
    role = node.getRoleName()
    name = node.name or ""
    out.append(f"{'  ' * depth}{role}: {name}")
    for index in range(node.childCount):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        walk(child, depth + 1, out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("application", nargs="?", default="zelbo-kiosk")
    parser.add_argument("--wait", type=float, default=20)
    args = parser.parse_args()
    deadline = time.monotonic() + args.wait
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == args.application:
                lines = []
                walk(app, 0, lines)
                if len(lines) > 3:
                    print("\n".join(lines))
                    return 0
        time.sleep(0.5)
    print(f"{args.application} did not show up on the accessibility bus", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
