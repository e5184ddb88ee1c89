#!/usr/bin/env python3
"""Finds co_await expressions that hold a braced temporary or a conditional expression.

The compiler we build with (GCC 12) destroys an aggregate temporary, a capturing lambda or the
operands of a conditional expression twice when they are part of a co_await expression: a
QString or shared_ptr inside loses a reference it never had and is freed while still in use.
Build such a value as a named local before the co_await instead. Lambdas that capture nothing or
only by reference ([], [&], [this]) are harmless and allowed.

Usage: coroutine_temporaries.py <source root>; exits 1 and lists the places when any is found.
"""
import os
import re
import sys

FOLDERS = ["core", "shell", "boards", "alarms", "trend", "reports", "settings", "host", "tests"]
HARMLESS_LAMBDA = re.compile(r"\[(\s*|\s*&\s*|\s*this\s*|\s*&\s*,\s*this\s*)\]\s*(\([^()]*\))?\s*(mutable\s*)?(->[^{]*)?\{")


def strip_comments_and_strings(text):
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def statement_after(code, start):
    """The rest of the statement that starts at a co_await: up to ';' or a block at depth 0."""
    depth, i = 0, start
    while i < len(code):
        c = code[i]
        if c in "([":
            depth += 1
        elif c in ")]":
            depth -= 1
            if depth < 0:
                break
        elif c == "{" and depth == 0:
            break
        elif c == ";" and depth == 0:
            break
        i += 1
    return code[start:i]


def problems_in(code):
    for m in re.finditer(r"\bco_await\b", code):
        expr = statement_after(code, m.end())
        scrubbed = HARMLESS_LAMBDA.sub("(", expr)
        if "{" in scrubbed:
            yield m.start(), "braced temporary or capturing lambda"
        elif re.search(r"\?[^:]", scrubbed) and re.search(r"\?[^;]*:", scrubbed):
            yield m.start(), "conditional expression"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    found = []
    for folder in FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8") as f:
                    code = strip_comments_and_strings(f.read())
                for offset, what in problems_in(code):
                    line = code.count("\n", 0, offset) + 1
                    found.append(f"{os.path.relpath(path, root)}:{line}: {what} inside a co_await expression")
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
