#include "host/HostProgram.h"
#include "host/HostWindow.h"
#include "host/QtAudioPlayer.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <csignal>

namespace {

// An audio player that plays nothing; counts how many the application asked for.
class SilentAudioPlayer : public AudioPlayer {
public:
    void playAsset(const QString&) override {}
    void playFile(const QString&) override {}
    void stop() override {}
    void setVolume(double) override {}
    void setOnComplete(std::function<void()>) override {}
    void setOnError(std::function<void(const QString&)>) override {}
};

bool anyTopLevelVisible() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible()) return true;
    return false;
}

}  // namespace

// The host program around a stand-in application entry: window creation, plugin registration,
// arguments, and the exit codes.
namespace {
// Notes that the object it watches received a close event.
class CloseWatcher : public QObject {
public:
    CloseWatcher(bool* seen, QObject* parent) : QObject(parent), m_seen(seen) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) *m_seen = true;
        return false;
    }

private:
    bool* m_seen;
};
}  // namespace

class HostProgramTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hostWindowStartsHiddenFramelessAtItsPlace() {
        const std::unique_ptr<HostWindow> window = createHostWindow();
        QVERIFY(window);
        QVERIFY(window->windowHandle() && window->windowHandle()->handle());  // native window exists
        QVERIFY(!window->isVisible());
        QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(window->windowTitle(), QStringLiteral("Korvana"));
        // Logical pixels; the toolkit applies the screen's scale (1 here).
        QCOMPARE(window->geometry(), QRect(10, 10, 1280, 720));
    }

    void entryArgumentsDropTheProgramName_data() {
        QTest::addColumn<QStringList>("commandLine");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("program only") << QStringList{QStringLiteral("korvana")} << QStringList{};
        QTest::newRow("two arguments, one with a space")
            << QStringList{QStringLiteral("/opt/korvana/korvana"), QStringLiteral("a"), QStringLiteral("b c")}
            << QStringList{QStringLiteral("a"), QStringLiteral("b c")};
        QTest::newRow("empty command line") << QStringList{} << QStringList{};
    }
    void entryArgumentsDropTheProgramName() {
        QFETCH(QStringList, commandLine);
        QFETCH(QStringList, arguments);
        QCOMPARE(host::entryArguments(commandLine), arguments);
    }

    void windowThatCannotBeCreatedExitsOneWithoutStarting() {
        bool started = false;
        host::HostParts parts = host::HostParts::standard();
        parts.createWindow = [] { return std::unique_ptr<HostWindow>(); };
        parts.startApplication = [&started](QWidget*, const QStringList&) { started = true; };
        QCOMPARE(host::runHost({QStringLiteral("a")}, parts), 1);
        QVERIFY(!started);
        QVERIFY(!anyTopLevelVisible());
    }

    void applicationRunsInTheHiddenWindowWithItsPluginsUntilClosed() {
        int audioPlayersMade = 0;
        QWidget* entryWindow = nullptr;
        bool visibleAtEntry = true;
        QStringList entryArguments;
        WindowFrame* frameAtEntry = nullptr;
        bool audioAtEntry = false;

        host::HostParts parts = host::HostParts::standard();
        parts.audioPlayers = [&audioPlayersMade] {
            ++audioPlayersMade;
            return std::make_unique<SilentAudioPlayer>();
        };
        parts.startApplication = [&](QWidget* window, const QStringList& arguments) {
            entryWindow = window;
            visibleAtEntry = window->isVisible();
            entryArguments = arguments;
            frameAtEntry = windowFrame();
            audioAtEntry = createAudioPlayer() != nullptr;
            // The application shapes and shows the window through the plugin, then the user
            // closes it.
            frameAtEntry->setTitle(QStringLiteral("Korvana"));
            frameAtEntry->show();
            QTimer::singleShot(0, window, [window] { window->close(); });
        };

        const int exitCode = host::runHost({QStringLiteral("a"), QStringLiteral("b c")}, parts);

        QCOMPARE(exitCode, 0);
        QVERIFY(entryWindow);
        QVERIFY(!visibleAtEntry);
        QCOMPARE(entryArguments, (QStringList{QStringLiteral("a"), QStringLiteral("b c")}));
        QVERIFY(frameAtEntry);
        QVERIFY(audioAtEntry);
        QCOMPARE(audioPlayersMade, 1);
        QVERIFY(!windowFrame());  // the frame does not outlive its window
    }

    void closingTheWindowEndsTheLoopEvenWhenOtherWindowsRemain() {
        // A stray top-level window (a dialog left open, say) must not keep the process alive.
        QWidget stray;
        stray.show();
        host::HostParts parts = host::HostParts::standard();
        parts.startApplication = [](QWidget* window, const QStringList&) {
            windowFrame()->show();
            QTimer::singleShot(0, window, [window] { window->close(); });
        };
        QTimer guard;  // ends a loop that would otherwise run forever
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(10000);
        QCOMPARE(host::runHost({}, parts), 0);
    }

    // SIGTERM and SIGINT end the program the way closing its window does: the window closes from
    // the event loop (not inside the handler), the loop ends with 0, copies of built-in sounds a
    // previous run left behind are gone, and the handlers that were there before come back.
    void terminationSignalsCloseTheWindow_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void terminationSignalsCloseTheWindow() {
        QFETCH(int, signalNumber);
        QVERIFY(QDir().mkpath(QtAudioPlayer::copyFolder()));
        const QString leftOver = QtAudioPlayer::copyFolder() + QStringLiteral("/korvana-sound-abc123.mp3");
        QFile copy(leftOver);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.close();
        struct sigaction before {};
        ::sigaction(signalNumber, nullptr, &before);

        bool closedByEvent = false;
        host::HostParts parts = host::HostParts::standard();
        parts.startApplication = [&](QWidget* window, const QStringList&) {
            windowFrame()->show();
            QVERIFY(!QFile::exists(leftOver));  // emptied before the application starts
            window->installEventFilter(new CloseWatcher(&closedByEvent, window));
            QTimer::singleShot(0, window, [signalNumber] { ::raise(signalNumber); });
        };
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(10000);
        QCOMPARE(host::runHost({}, parts), 0);
        QVERIFY(closedByEvent);
        struct sigaction after {};
        ::sigaction(signalNumber, nullptr, &after);
        QCOMPARE(reinterpret_cast<void*>(after.sa_handler), reinterpret_cast<void*>(before.sa_handler));
    }

    // A script of user steps named in the environment plays against the host window: a click on
    // the application's button closes it (exit code 0); a step that fails ends the program with
    // exit code 3.
    void aUiScriptFromTheEnvironmentDrivesTheWindow_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("lastReportLine");
        QTest::newRow("clicked closed") << QByteArray("expect Close\nclick Close\n") << 0 << QStringLiteral("done");
        QTest::newRow("a step fails")
            << QByteArray("timeout 1\nexpect Welcome\n") << 3
            << QStringLiteral("fail line 2 timed out after 1000 ms: expect Welcome");
    }
    void aUiScriptFromTheEnvironmentDrivesTheWindow() {
        QFETCH(QByteArray, script);
        QFETCH(int, exitCode);
        QFETCH(QString, lastReportLine);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("steps.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        const QByteArray previous = qgetenv("KORVANA_UI_SCRIPT");
        const bool hadPrevious = qEnvironmentVariableIsSet("KORVANA_UI_SCRIPT");
        qputenv("KORVANA_UI_SCRIPT", path.toUtf8());
        const auto restore = qScopeGuard([&] {
            if (hadPrevious) qputenv("KORVANA_UI_SCRIPT", previous);
            else qunsetenv("KORVANA_UI_SCRIPT");
        });

        host::HostParts parts = host::HostParts::standard();
        parts.startApplication = [](QWidget* window, const QStringList&) {
            auto* close = new QPushButton(QStringLiteral("Close"), window);
            QObject::connect(close, &QPushButton::clicked, window, &QWidget::close);
            windowFrame()->show();
        };
        QTimer guard;  // ends a loop the script failed to end
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(10000);
        QCOMPARE(host::runHost({}, parts), exitCode);

        QFile report(path + QStringLiteral(".log"));
        QVERIFY(report.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(report.readAll()).split(u'\n', Qt::SkipEmptyParts).last(), lastReportLine);
    }
};

KORVANA_TEST(HostProgramTest)
#include "HostProgramTest.moc"
