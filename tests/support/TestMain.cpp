#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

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

// Usage: tests_<folder> [TestClass [QtTest options...]]
int main(int argc, char** argv) {
    // Keep preferences, caches and configuration of the tests out of the user's folders.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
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
        auto test = it->second();
        return QTest::qExec(test.get(), args);
    }
    int failures = 0;
    for (const auto& [name, factory] : registry) {
        auto test = factory();
        failures += QTest::qExec(test.get(), args) != 0 ? 1 : 0;
    }
    return failures == 0 ? 0 : 1;
}
