#!/usr/bin/env python3
"""Prints, as JSON, the accessibility tree that AT-SPI gives of one running
application: [{"role", "name", "children"}] for each of its top-level objects.
Usage: atspi_tree.py APPLICATION-NAME (on the session bus of the environment).
Prints null while no application of that name is registered."""
import json
import sys

import pyatspi

MAX_DEPTH = 60


def node(accessible, depth):
    children = []
    if depth < MAX_DEPTH:
        for i in range(accessible.childCount):
            child = accessible.getChildAtIndex(i)
            if child is not None:
                children.append(node(child, depth + 1))
    return {"role": accessible.getRoleName(), "name": accessible.name or "", "children": children}


def main():
    wanted = sys.argv[1]
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is not None and application.name == wanted:
            print(json.dumps([node(application.getChildAtIndex(i), 0) for i in range(application.childCount)]))
            return
    print("null")


main()
