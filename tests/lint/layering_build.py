#!/usr/bin/env python3
"""Shows that the build itself refuses an include against the layers.

For every library of the build (build/generated/layers.json) a source file is planted that includes
a header of a library it may not use, and compiled with the command line the build uses for that
library's own sources (syntax only). It must fail, and fail on that include. A second planted file
includes a header of the library's own folder and must compile, so that a command line broken for
another reason cannot pass for a refusal.

    layering_build.py <build folder> [forbidden libraries tried per library]
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import tempfile

from layering import visible_to


def first_header(source_root, folder):
    path = os.path.join(source_root, folder)
    headers = sorted(f for f in os.listdir(path) if f.endswith(".h"))
    return f"{folder}/{headers[0]}" if headers else None


def command_for(commands, source_root, folders):
    """The compile command of one of the library's own sources, as a list of arguments."""
    for entry in commands:
        rel = os.path.relpath(entry["file"], source_root)
        if os.path.dirname(rel) in folders and rel.endswith(".cpp"):
            args = entry.get("arguments") or shlex.split(entry["command"])
            return entry["directory"], args, entry["file"]
    return None


def planted_command(args, source, planted):
    out = []
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-MF", "-MT"):
            skip = True
            continue
        if arg in ("-c", "-MD"):
            continue
        if os.path.abspath(arg) == os.path.abspath(source) or arg == source:
            continue
        out.append(arg)
    return out + ["-fsyntax-only", planted]


def compile_planted(directory, args, source, text, folder):
    fd, planted = tempfile.mkstemp(suffix=".cpp", dir=folder)
    with os.fdopen(fd, "w") as f:
        f.write(text)
    try:
        result = subprocess.run(planted_command(args, source, planted), cwd=directory,
                                capture_output=True, text=True)
        return result.returncode, result.stderr
    finally:
        os.remove(planted)


def main():
    build = os.path.abspath(sys.argv[1])
    per_library = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    with open(os.path.join(build, "generated", "layers.json")) as f:
        libraries = json.load(f)["libraries"]
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        source_root = next(line.split("=", 1)[1].strip() for line in f
                           if line.startswith("CMAKE_HOME_DIRECTORY:"))
    plant_folder = os.path.join(build, "lint-layering")
    os.makedirs(plant_folder, exist_ok=True)

    cases = []  # (library, header, must compile)
    for name, library in libraries.items():
        found = command_for(commands, source_root, set(library["folders"]))
        if not found:
            print(f"FAIL {name}: no compile command of its own sources")
            return 1
        own = first_header(source_root, library["folders"][0])
        if own:
            cases.append((name, found, own, True))
        allowed = visible_to(libraries, name, header=False)
        # The libraries declared right after it (the layers just above) come first: they are the
        # likeliest mistakes.
        order = list(libraries)
        here = order.index(name)
        forbidden = [other for other in order[here + 1:] + order[:here] if other not in allowed]
        tried = 0
        for other in forbidden:
            header = first_header(source_root, libraries[other]["folders"][0])
            if header:
                cases.append((name, found, header, False))
                tried += 1
            if tried == per_library:
                break

    def run(case):
        name, (directory, args, source), header, must_compile = case
        code, err = compile_planted(directory, args, source, f'#include "{header}"\n', plant_folder)
        if must_compile:
            ok = code == 0
            why = "compiles" if ok else "does not compile:\n" + err[:2000]
        else:
            ok = code != 0 and header in err and "No such file" in err
            why = "refused" if ok else ("compiles" if code == 0 else "fails for another reason:\n" + err[:2000])
        return ok, f"{name} including {header}: {why}"

    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for ok, line in pool.map(run, cases):
            print(("ok   " if ok else "FAIL ") + line)
            failures += 0 if ok else 1
    refused = sum(1 for c in cases if not c[3])
    print(f"{len(cases)} planted includes ({refused} against the layers), {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
