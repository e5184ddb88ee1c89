#include "tests/support/TestRegistry.h"

#include "app/AppFeatures.h"
#include "core/app/Localization.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace testsupport {
std::map<std::string, TestFactory>& testRegistry() {
    static std::map<std::string, TestFactory> registry;
    return registry;
}

bool registerTest(const char* name, TestFactory factory) {
    testRegistry().emplace(name, std::move(factory));
    return true;
}
}  // namespace testsupport

namespace {
// Runs one test class. A class must leave the process's globals as it found them, so the next
// class (in the same executable, in any order) starts from the same state: a class that leaves
// the language changed fails, and the language is put back for the next one.
int runTestClass(const std::string& name, const testsupport::TestFactory& factory, const QStringList& args) {
    int failed = 0;
    {
        auto test = factory();  // its members go before the check: a fixture may put things back
        failed = QTest::qExec(test.get(), args) != 0 ? 1 : 0;
    }
    if (currentLanguage().kind() != KVLocalizations::Kind::En) {
        std::fprintf(stderr, "FAIL: %s left the language at \"%s\" (tests put back the globals they change)\n", name.c_str(),
                     qPrintable(currentLanguage().localeName()));
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
        failed = 1;
    }
    return failed;
}
}  // namespace

// Usage: tests_<folder> [TestClass [QtTest options...]]
int main(int argc, char** argv) {
    // Keep preferences, caches and configuration of the tests out of the user's folders.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The features as the application composes them.
    registerAppFeatures();
    QApplication::setOrganizationName(QStringLiteral("KorvanaTests"));
    QApplication::setApplicationName(QStringLiteral("korvana-tests"));
    // Test mode would send QSettings to ~/.qttest, shared between runs: pin every scope and
    // format to this run's temporary folder instead.
    QStandardPaths::setTestModeEnabled(true);
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, home.path() + QStringLiteral("/settings"));
        QSettings::setPath(format, QSettings::SystemScope, home.path() + QStringLiteral("/settings-system"));
    }

    auto& registry = testsupport::testRegistry();
    QStringList args = QCoreApplication::arguments();
    if (args.size() > 1 && !args[1].startsWith(u'-')) {
        const auto it = registry.find(args[1].toStdString());
        if (it == registry.end()) {
            std::fprintf(stderr, "unknown test class %s\n", qPrintable(args[1]));
            return 2;
        }
        args.removeAt(1);
        return runTestClass(it->first, it->second, args);
    }
    // Every class in turn, in the order of their names, or shuffled with the seed in
    // KORVANA_TEST_SHUFFLE (to show that none depends on another's leftovers).
    std::vector<std::string> names;
    for (const auto& entry : registry) names.push_back(entry.first);
    if (const QByteArray seed = qgetenv("KORVANA_TEST_SHUFFLE"); !seed.isEmpty()) {
        std::mt19937 random(seed.toUInt());
        std::shuffle(names.begin(), names.end(), random);
        std::fprintf(stderr, "test classes shuffled with seed %s\n", seed.constData());
    }
    int failures = 0;
    for (const std::string& name : names) failures += runTestClass(name, registry.at(name), args);
    return failures == 0 ? 0 : 1;
}
