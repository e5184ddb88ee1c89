#!/usr/bin/env python3
"""Checks the includes of the project's libraries against what each library links.

The build writes the libraries into a description (build/generated/layers.json): for each one
its folders and the libraries it links, publicly or privately. A source of a library may include
  - a header of its own folders,
  - a header of a library it links (publicly or privately),
  - a header of a library those link publicly, and so on (what their public headers show).
A header of a library may include a privately linked library's header only if nothing outside
the library includes that header; the check asks for every header of a library to use only the
library's public links, so a header never needs what its users cannot see. A folder inside
another library's folder that has no library of its own belongs to that library (host/win32 is
part of host).

It also checks that no two folders include each other, directly or through others (a circle),
and that the libraries' links form no circle.

Usage: layering.py <source root> <layers.json>; exits 1 and lists every finding.
"""
import json
import os
import posixpath
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp")


def load_layers(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    libraries = {}
    for name, entry in data["libraries"].items():
        libraries[name] = {
            "folders": [folder.strip("/") for folder in entry.get("folders", [])],
            "public": list(entry.get("public", [])),
            "private": list(entry.get("private", [])),
        }
    return libraries


def owner_of(path, folder_owner):
    """The library whose folder holds the path (the longest folder that is a prefix of it)."""
    best = None
    for folder in folder_owner:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return (folder_owner[best], best) if best is not None else (None, None)


def public_closure(libraries, start):
    """The libraries whose headers a user of `start` sees: start and its public links, on and on."""
    seen, todo = set(), [start]
    while todo:
        name = todo.pop()
        if name in seen or name not in libraries:
            continue
        seen.add(name)
        todo.extend(libraries[name]["public"])
    return seen


def visible_to(libraries, name, header):
    """What a source (header=False) or a header (header=True) of the library may include."""
    links = libraries[name]["public"] if header else libraries[name]["public"] + libraries[name]["private"]
    visible = {name}
    for link in links:
        visible |= public_closure(libraries, link)
    return visible


def find_circle(graph):
    """One circle of the graph (a list of nodes, the first repeated at the end), or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def resolve(root, including_file, target):
    """The include's path from the source root: next to the including file first, then from the
    root (as the compiler looks), normalised; None when it is no file of the project."""
    beside = posixpath.normpath(posixpath.join(posixpath.dirname(including_file), target))
    if not beside.startswith("../") and os.path.isfile(os.path.join(root, beside)):
        return beside
    from_root = posixpath.normpath(target)
    if not from_root.startswith("../") and os.path.isfile(os.path.join(root, from_root)):
        return from_root
    return None


def check(root, libraries):
    findings = []
    unknown = sorted({link for entry in libraries.values() for link in entry["public"] + entry["private"]
                      if link not in libraries})
    for link in unknown:
        findings.append(f"layers: {link} is linked but is no library of the project")
    circle = find_circle({name: set(e["public"] + e["private"]) & set(libraries) for name, e in libraries.items()})
    if circle:
        findings.append("layers: the libraries link in a circle: " + " -> ".join(circle))

    folder_owner = {}
    for name, entry in libraries.items():
        for folder in entry["folders"]:
            folder_owner[folder] = name

    folder_graph = {}
    for folder, name in sorted(folder_owner.items()):
        base = os.path.join(root, folder)
        for directory, subdirs, files in os.walk(base):
            subdirs.sort()
            relative_dir = os.path.relpath(directory, root).replace(os.sep, "/")
            owner, owner_folder = owner_of(relative_dir, folder_owner)
            if owner != name:
                continue  # a folder of another library inside this one: checked as that library's
            for file_name in sorted(files):
                if not file_name.endswith(SOURCE_SUFFIXES):
                    continue
                path = f"{relative_dir}/{file_name}"
                is_header = not file_name.endswith(".cpp")
                allowed = visible_to(libraries, name, is_header)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for match in INCLUDE.finditer(text):
                    line = text.count("\n", 0, match.start()) + 1
                    target = resolve(root, path, match.group(1))
                    if target is None:
                        continue  # generated headers, or a name of no project folder
                    target_owner, target_folder = owner_of(target, folder_owner)
                    if target_owner is None:
                        continue
                    if target_folder != owner_folder:
                        folder_graph.setdefault(owner_folder, set()).add(target_folder)
                    if target_owner in allowed:
                        continue
                    if is_header and target_owner in visible_to(libraries, name, False):
                        findings.append(f"{path}:{line}: a header of {name} includes {target} of {target_owner}, "
                                        f"which {name} links privately (link it publicly or include it in a source)")
                    else:
                        findings.append(f"{path}:{line}: {name} includes {target} of {target_owner}, "
                                        f"which it may not use")
    circle = find_circle(folder_graph)
    if circle:
        findings.append("folders include each other in a circle: " + " -> ".join(circle))
    return findings


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    findings = check(argv[1], load_layers(argv[2]))
    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
