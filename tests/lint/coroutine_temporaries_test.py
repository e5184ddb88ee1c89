#!/usr/bin/env python3
"""Cases of the coroutine lint: each bad statement is found, each good one is not."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import coroutine_temporaries as lint  # noqa: E402

AGGREGATES = {"Agg", "Steps"}

BAD = {
    "braced temporary in the awaited call": "QCoro::Task<> f() { co_await g(Agg{1, 2}); }",
    "braced list in the awaited call": "QCoro::Task<> f() { co_await g({1, 2}); }",
    "capturing lambda in the awaited call": "QCoro::Task<> f(int x) { co_await g([x] { return x; }); }",
    "conditional expression": "QCoro::Task<> f(bool b) { co_await g(b ? a() : c()); }",
    "parenthesised aggregate": "QCoro::Task<> f() { co_await g(Agg(T(), 1)); }",
    "braced aggregate before the co_await": "QCoro::Task<> f() { h(Agg{1}, co_await g()); }",
    "capturing lambda before the co_await": "QCoro::Task<> f(int x) { auto v = h([x] { return x; }) + co_await g(); }",
    "awaited value into a constructor": "QCoro::Task<W> f() { co_return Wrap(co_await g()); }",
    "after a block": "QCoro::Task<> f() { if (a) { b(); } co_await g(Agg{1}); }",
    "inside a lambda coroutine": "void f() { auto t = []() -> QCoro::Task<> { co_await g(Agg{1}); }; }",
}

GOOD = {
    "named local": "QCoro::Task<> f() { const Agg a{1, 2}; co_await g(a); }",
    "plain call": "QCoro::Task<> f() { co_await g(std::make_unique<R>(1, 2)); }",
    "reference lambda": "QCoro::Task<> f() { co_await g([&] { return 1; }); }",
    "this lambda": "QCoro::Task<> f() { co_await g([this]() { return 1; }); }",
    "if block after the co_await": "QCoro::Task<> f() { if (co_await g()) { h(Agg{1}); } }",
    "braces in the statement before": "QCoro::Task<> f() { h(Agg{1}); co_await g(); }",
    "function body before": "int h() { return 1; }\nQCoro::Task<> f() { co_await g(); }",
    "class before": "struct S : public B { int x; };\nQCoro::Task<> f() { co_await g(); }",
    "co_return of an await": "QCoro::Task<int> f() { co_return co_await g(); }",
    "lower-case callee": "QCoro::Task<int> f() { co_return wrap(co_await g()); }",
    "macro": "void t() { QVERIFY(awaitTask(co_await g())); }",
    "constructor of a non-aggregate": "QCoro::Task<> f() { co_await g(QStringList(p)); }",
    "ternary in a later statement": "QCoro::Task<> f() { co_await g(); int v = a ? 1 : 2; }",
    "lambda coroutine with a return type": "void f() { [](QString t) -> QCoro::Task<> { co_await g(std::move(t)); }(x); }",
    "for loop over an await": "QCoro::Task<> f() { for (auto x : co_await g()) { h({x}); } }",
}


class CoroutineLintTest(unittest.TestCase):
    def findings(self, text):
        return list(lint.problems_in(lint.strip_comments_and_strings(text), AGGREGATES))

    def test_bad_statements_are_found(self):
        for name, text in BAD.items():
            with self.subTest(name):
                self.assertTrue(self.findings(text), text)

    def test_good_statements_pass(self):
        for name, text in GOOD.items():
            with self.subTest(name):
                self.assertEqual(self.findings(text), [], text)


if __name__ == "__main__":
    unittest.main()
