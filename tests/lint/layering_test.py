#!/usr/bin/env python3
"""Cases of the layering check over a small tree of libraries: the sound tree passes, and each
include or link against the layers is found."""
import copy
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layering  # noqa: E402

# base <- model <- service; the UI kit links model privately; shell shows the kit and uses the
# service inside; host uses shell privately and keeps its Windows layer in a subfolder.
LAYERS = {
    "base": {"folders": ["base"]},
    "model": {"folders": ["model"], "public": ["base"]},
    "service": {"folders": ["service"], "public": ["model"]},
    "ui": {"folders": ["shell/ui"], "private": ["model"]},
    "shell": {"folders": ["shell"], "public": ["ui"], "private": ["service"]},
    "host": {"folders": ["host"], "private": ["shell"]},
}

SOUND_TREE = {
    "base/Log.h": "#pragma once\n#include <QString>\n",
    "base/Log.cpp": '#include "base/Log.h"\n#include "BuildInfo.h"\n',
    "model/Record.h": '#pragma once\n#include "base/Log.h"\n',
    "model/Record.cpp": '#include "model/Record.h"\n#include "Record.h"\n',
    "service/Client.h": '#pragma once\n#include "model/Record.h"\n',
    "service/Client.cpp": '#include "service/Client.h"\n#include "base/Log.h"\n',
    "shell/ui/Button.h": "#pragma once\n",
    "shell/ui/Button.cpp": '#include "shell/ui/Button.h"\n#include "model/Record.h"\n',
    "shell/Shell.h": '#pragma once\n#include "shell/ui/Button.h"\n',
    "shell/Shell.cpp": '#include "shell/Shell.h"\n#include "service/Client.h"\n#include "base/Log.h"\n',
    "host/Rules.h": "#pragma once\n",
    "host/Main.cpp": '#include "shell/Shell.h"\n#include "shell/ui/Button.h"\n#include "host/win32/Layer.h"\n',
    # The Windows layer is part of host: using host's rules is no circle.
    "host/win32/Layer.h": '#pragma once\n#include "host/Rules.h"\n',
}

# name: (files added or replaced, changes to the layers, text every finding list must hold)
CASES = {
    "a lower library includes a higher one": (
        {"model/Record.cpp": '#include "model/Record.h"\n#include "service/Client.h"\n'}, {},
        "model/Record.cpp:2: model includes service/Client.h of service, which it may not use"),
    "an include that climbs out of its folder": (
        {"model/Other.cpp": '#include "../service/Client.h"\n'}, {},
        "model/Other.cpp:1: model includes service/Client.h of service"),
    "the kit includes the shell above it": (
        {"shell/ui/Button.cpp": '#include "shell/Shell.h"\n'}, {},
        "shell/ui/Button.cpp:1: ui includes shell/Shell.h of shell"),
    "a privately linked library is not passed on": (
        {"host/Other.cpp": '#include "service/Client.h"\n'}, {},
        "host/Other.cpp:1: host includes service/Client.h of service"),
    "a header needs a privately linked library": (
        {"shell/Shell.h": '#pragma once\n#include "service/Client.h"\n'}, {},
        "shell/Shell.h:2: a header of shell includes service/Client.h of service, which shell links privately"),
    "two folders of one library include each other": (
        {"host/platform/Glue.h": '#pragma once\n#include "host/Rules.h"\n',
         "host/Rules.h": '#pragma once\n#include "host/platform/Glue.h"\n'},
        {"host": {"folders": ["host", "host/platform"], "private": ["shell"]}},
        "folders include each other in a circle: host -> host/platform -> host"),
    "libraries link in a circle": (
        {}, {"base": {"folders": ["base"], "private": ["service"]}},
        "layers: the libraries link in a circle: base -> service -> model -> base"),
    "a link to no library of the project": (
        {}, {"model": {"folders": ["model"], "public": ["base", "basis"]}},
        "layers: basis is linked but is no library of the project"),
}


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def layers_of(changes):
    layers = copy.deepcopy(LAYERS)
    layers.update(copy.deepcopy(changes))
    return {name: {"folders": e["folders"], "public": e.get("public", []), "private": e.get("private", [])}
            for name, e in layers.items()}


class LayeringTest(unittest.TestCase):
    def findings(self, files, layer_changes):
        with tempfile.TemporaryDirectory() as root:
            tree = dict(SOUND_TREE)
            tree.update(files)
            write_tree(root, tree)
            return layering.check(root, layers_of(layer_changes))

    def test_sound_tree_passes(self):
        self.assertEqual(self.findings({}, {}), [])

    def test_each_fault_is_found(self):
        for name, (files, layer_changes, expected) in CASES.items():
            with self.subTest(name):
                findings = self.findings(files, layer_changes)
                self.assertTrue(any(expected in finding for finding in findings), "\n".join(findings) or "nothing found")

    def test_command_line_reads_the_description_and_fails_on_a_finding(self):
        import json
        with tempfile.TemporaryDirectory() as root:
            tree = dict(SOUND_TREE)
            write_tree(root, tree)
            description = os.path.join(root, "layers.json")
            with open(description, "w", encoding="utf-8") as f:
                json.dump({"libraries": layers_of({})}, f)
            self.assertEqual(layering.main(["layering.py", root, description]), 0)
            write_tree(root, {"base/Log.cpp": '#include "shell/Shell.h"\n'})
            self.assertEqual(layering.main(["layering.py", root, description]), 1)


if __name__ == "__main__":
    unittest.main()
