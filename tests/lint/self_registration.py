#!/usr/bin/env python3
"""Finds features that register themselves while their library loads.

The application's features register their pages, editors and hooks from one place, the
composition root (app/AppFeatures.cpp). A variable at namespace scope whose initialiser registers
or installs something (`const bool kRegistered = registerX(...);`, or a lambda called on the
spot) would run when its library is loaded, in an order nobody chose, and not at all from a
static library whose object nothing references. The check reads the product's sources for
variables at namespace scope (the project's style writes them unindented) initialised by a call
of a function named register…, install…, set…Factory, set…Handler or set…Editor, or by a lambda
called on the spot.

Usage: self_registration.py <source root>; exits 1 and lists the places when any is found.
"""
import os
import re
import sys

FOLDERS = ["core", "shell", "charts", "boards", "alarms", "trend", "reports", "settings", "app", "host"]
DECLARATION = re.compile(
    r"^(?:static\s+|inline\s+)*(?:const\s+|constexpr\s+)?[A-Za-z_][\w:<>]*\s+(\w+)\s*=\s*(.*)$")
REGISTERING_CALL = re.compile(
    r"^(?:::)?(?:\w+::)*(register\w*|install\w*|set\w*(?:Factory|Handler|Editor))\s*(?:<[^;]*>)?\s*\(")
LAMBDA_CALLED = re.compile(r"^\[[^\]]*\]\s*(?:\([^)]*\)\s*)?(?:mutable\s*)?(?:->\s*[\w:<>]+\s*)?\{")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def problems_in(text):
    """(line, name) of each variable at namespace scope whose initialiser registers something."""
    found = []
    lines = strip_comments(text).split("\n")
    for number, line in enumerate(lines, start=1):
        match = DECLARATION.match(line)
        if not match:
            continue
        name, initialiser = match.group(1), match.group(2).strip()
        if REGISTERING_CALL.match(initialiser):
            found.append((number, name))
        elif LAMBDA_CALLED.match(initialiser):
            # A lambda called where it is defined: "}();" closes it further down.
            rest = "\n".join([initialiser] + lines[number:number + 40])
            end = rest.find("};")
            called = rest.find("}();")
            if called >= 0 and (end < 0 or called < end):
                found.append((number, name))
    return found


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    root = argv[1]
    findings = []
    for folder in FOLDERS:
        for directory, subdirs, files in os.walk(os.path.join(root, folder)):
            subdirs.sort()
            for file_name in sorted(files):
                if not file_name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(directory, file_name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for line, name in problems_in(f.read()):
                        findings.append(f"{os.path.relpath(path, root)}:{line}: {name} registers itself when the library "
                                        "loads; register it from the feature's register function instead")
    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
