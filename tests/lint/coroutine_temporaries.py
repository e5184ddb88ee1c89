#!/usr/bin/env python3
"""Finds statements with a co_await that also build a temporary the compiler mishandles.

The compiler we build with (GCC 12) destroys an aggregate temporary, a capturing lambda or the
operands of a conditional expression twice when they are part of a statement that suspends: a
QString or shared_ptr inside loses a reference it never had and is freed while still in use. The
check reads the whole statement around each co_await, before and after it:
  - a braced temporary (`Agg{...}`, `{a, b}`) or a capturing lambda anywhere in it;
  - a conditional expression (`a ? b : c`);
  - an aggregate of ours built with parentheses (`Agg(T(), 1)`);
  - the awaited value handed straight to a constructor (`co_return Wrap(co_await x())`).
Build such a value as a named local before the co_await (or after it) instead. Lambdas that
capture nothing or only by reference ([], [&], [this]) are harmless and allowed.

Usage: coroutine_temporaries.py <source root> [file...]; exits 1 and lists the places when any is
found. With files, only those are checked (the aggregates are still collected from the root).
"""
import os
import re
import sys

FOLDERS = ["core", "shell", "charts", "boards", "alarms", "trend", "reports", "settings", "app", "host", "tests"]
HARMLESS_LAMBDA = re.compile(r"\[(\s*|\s*&\s*|\s*this\s*|\s*&\s*,\s*this\s*)\]\s*(\([^()]*\))?\s*(mutable\s*)?(->[^{]*)?\{")
BLOCK_KEYWORDS = {"else", "do", "try", "const", "noexcept", "override", "final", "mutable"}
TYPE_KEYWORDS = {"class", "struct", "namespace", "enum", "union"}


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


def preprocessor_blanked(code):
    return re.sub(r"(?m)^[ \t]*#.*$", lambda m: " " * len(m.group(0)), code)


def matching_open(code, close_at):
    """Index of the bracket that opens the one closing at close_at, or -1."""
    pairs = {")": "(", "]": "[", "}": "{"}
    stack = []
    i = close_at
    while i >= 0:
        c = code[i]
        if c in pairs:
            stack.append(pairs[c])
        elif c in "([{":
            if not stack or stack[-1] != c:
                return -1
            stack.pop()
            if not stack:
                return i
        i -= 1
    return -1


def token_before(code, i):
    """The token that ends just before index i (a word or one character) and its start."""
    j = i - 1
    while j >= 0 and code[j].isspace():
        j -= 1
    if j < 0:
        return "", 0
    if code[j].isalnum() or code[j] == "_":
        k = j
        while k >= 0 and (code[k].isalnum() or code[k] == "_"):
            k -= 1
        return code[k + 1:j + 1], k + 1
    return code[j], j


def opens_a_block(code, brace):
    """Whether the '{' at index brace opens a block (a body) rather than a braced value."""
    token, start = token_before(code, brace)
    # a body after a trailing return type: (...) -> QCoro::Task<T> {
    if re.search(r"\)\s*(mutable\s*)?(noexcept\s*)?->\s*[\w:<>,\s*&]*$", code[max(0, brace - 300):brace]):
        return True
    if token in ("", ";", "{", "}", ":") or token in BLOCK_KEYWORDS:
        return True
    if token == "]":
        return False  # a lambda without parameters
    if token == ")":
        opener = matching_open(code, start)
        before, _ = token_before(code, opener) if opener >= 0 else ("", 0)
        return before != "]"  # a lambda's parameters, else a function, if, for, while, switch
    if re.match(r"\w+$", token):
        word, _ = token_before(code, start)
        if word in TYPE_KEYWORDS:
            return True
        # class X : public Y {   /   enum class E {
        line_start = code.rfind("\n", 0, brace) + 1
        return bool(re.match(r"\s*(template\s*<.*>\s*)?(class|struct|enum|union|namespace)\b", code[line_start:brace]))
    return False


def statement_start(code, at):
    """Where the statement holding index at begins: after a ';' or a block brace around it."""
    depth = 0
    i = at - 1
    while i >= 0:
        c = code[i]
        if c in ")]":
            depth += 1
        elif c in "([":
            depth -= 1
        elif c == "}":
            opener = matching_open(code, i)
            if opener < 0:
                return i + 1
            if opens_a_block(code, opener):
                return i + 1
            i = opener
        elif c == "{":
            if opens_a_block(code, i):
                return i + 1
            depth -= 1
        elif c == ";" and depth <= 0:
            return i + 1
        i -= 1
    return 0


def statement_end(code, start):
    """The end of the statement after index start: a ';' or a block brace at depth 0."""
    depth, i = 0, start
    while i < len(code):
        c = code[i]
        if c in "([":
            depth += 1
        elif c in ")]":
            depth -= 1
            if depth < 0:
                break
        elif c == "{" and depth == 0 and opens_a_block(code, i):
            break
        elif c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth < 0:
                break
        elif c == ";" and depth == 0:
            break
        i += 1
    return i


def enclosing_call(code, start, at):
    """The name of the call whose parentheses hold index at, within the statement."""
    depth = 0
    i = at - 1
    while i >= start:
        c = code[i]
        if c in ")]}":
            depth += 1
        elif c in "([{":
            if depth == 0:
                if c != "(":
                    return ""
                name, _ = token_before(code, i)
                return name
            depth -= 1
        i -= 1
    return ""


def collect_aggregates(root):
    """Names of the structs of ours that declare no constructor (built field by field)."""
    names = set()
    for folder in FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                with open(os.path.join(dirpath, name), encoding="utf-8") as f:
                    code = strip_comments_and_strings(f.read())
                for m in re.finditer(r"\bstruct\s+(\w+)\s*(final\s*)?(:[^;{]*)?\{", code):
                    close = statement_end(code, m.end())
                    depth, i = 1, m.end()
                    while i < len(code) and depth:
                        depth += {"{": 1, "}": -1}.get(code[i], 0)
                        i += 1
                    body = code[m.end():i]
                    if not re.search(r"\b" + m.group(1) + r"\s*\(", body) and not m.group(3):
                        names.add(m.group(1))
                    del close
    return names


def problems_in(code, aggregates):
    code = preprocessor_blanked(code)
    seen = set()
    aggregate_call = re.compile(r"(?<![\w:.>])(" + "|".join(sorted(aggregates)) + r")\s*\(") if aggregates else None
    for m in re.finditer(r"\bco_await\b", code):
        start = statement_start(code, m.start())
        end = statement_end(code, m.end())
        if (start, m.start()) in seen:
            continue
        statement = code[start:end]
        scrubbed = HARMLESS_LAMBDA.sub("(", statement)
        where = m.start()
        if "{" in scrubbed:
            yield where, "braced temporary or capturing lambda"
        elif re.search(r"\?[^:]", scrubbed) and re.search(r"\?[^;]*:", scrubbed):
            yield where, "conditional expression"
        elif aggregate_call and aggregate_call.search(scrubbed):
            yield where, "aggregate built with parentheses (" + aggregate_call.search(scrubbed).group(1) + ")"
        else:
            callee = enclosing_call(code, start, m.start())
            if re.match(r"[A-Z]", callee) and not re.match(r"[A-Z0-9_]+$", callee):
                yield where, "awaited value handed to a constructor (" + callee + ")"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    aggregates = collect_aggregates(root)
    paths = sys.argv[2:]
    if not paths:
        for folder in FOLDERS:
            for dirpath, _, files in os.walk(os.path.join(root, folder)):
                paths += [os.path.join(dirpath, n) for n in sorted(files) if n.endswith((".cpp", ".h"))]
    found = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            code = strip_comments_and_strings(f.read())
        for offset, what in problems_in(code, aggregates):
            line = code.count("\n", 0, offset) + 1
            found.append(f"{os.path.relpath(path, root)}:{line}: {what} in a statement with a co_await")
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
