#!/usr/bin/env python3
"""Cases of the self-registration check: each way a feature registered itself is found, and the
registrations the composition root calls, locals and plain constants pass."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import self_registration as lint  # noqa: E402

FOUND = {
    "a page factory": "namespace {\nconst bool kPageRegistered = registerNodePageFactory(\n"
                      "    FeatureType::trend, [](auto) { return nullptr; });\n}  // namespace\n",
    "a template registration": "const bool kControl = registerImageBoardPage<ControlPage>(FeatureType::control);\n",
    "a qualified installer": "static const bool kInstalled = shell::installHook(hook);\n",
    "a factory set": "const bool kIndicator = setAlarmIndicatorFactory(make);\n",
    "a lambda called on the spot": "namespace {\nconst bool kIndicatorRegistered = [] {\n"
                                   "    setAlarmIndicatorFactory(make);\n    return true;\n}();\n}  // namespace\n",
    "an int from a lambda": "int registered = []() {\n    setPageItemEditor(FeatureType::trend, &run);\n"
                            "    return 1;\n}();\n",
}

PASSES = {
    "the feature's register function": "void registerTrendPage() {\n    registerNodePageFactory(FeatureType::trend, f);\n}\n",
    "a local inside a function": "void f() {\n    const bool ok = registerSettingsItemPage(item, page);\n}\n",
    "a constant": "const int kChartRefreshMs = 60'000;\nconst QColor kAccent(54, 146, 84);\n",
    "a lambda kept, not called": "const auto kFactory = [](QWidget* parent) {\n    return new QWidget(parent);\n};\n",
    "a commented-out registration": "// const bool kOld = registerNodePageFactory(kind, f);\n"
                                    "/* const bool kOlder = [] {\n  install();\n  return true;\n}(); */\n",
    "a setter that registers nothing": "const QString kTitle = setTitleOf(widget);\n",
}


class SelfRegistrationTest(unittest.TestCase):
    def test_each_self_registration_is_found(self):
        for name, text in FOUND.items():
            with self.subTest(name):
                self.assertTrue(lint.problems_in(text), text)

    def test_registrations_from_the_root_pass(self):
        for name, text in PASSES.items():
            with self.subTest(name):
                self.assertEqual(lint.problems_in(text), [], text)


if __name__ == "__main__":
    unittest.main()
