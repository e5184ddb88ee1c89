#include "host/HostProgram.h"
#include "host/HostWindow.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Records the window's title and minimum size at the moment it is first shown.
class FirstShowRecorder : public QObject {
public:
    bool shown = false;
    QString title;
    QSize minimumSize;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !shown) {
            auto* window = static_cast<QWidget*>(watched);
            shown = true;
            title = window->windowTitle();
            minimumSize = window->minimumSize();
        }
        return false;
    }
};

}  // namespace

// korvana's own start-up, with the real application entry, in an empty data folder: the window
// appears only once the application has set it up, and closing it ends the program with 0.
class HostStartupTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dataFolder;
    QString m_previousFolder;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dataFolder.isValid());
        m_previousFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dataFolder.path()));  // the application's data folder
    }
    void cleanupTestCase() { QDir::setCurrent(m_previousFolder); }

    void windowAppearsSetUpAndClosingExitsZero() {
        FirstShowRecorder recorder;
        HostWindow* hostWindow = nullptr;
        bool visibleBeforeApplication = true;
        bool maximizedWhileRunning = false;

        host::HostParts parts = host::HostParts::standard();
        const auto createWindow = parts.createWindow;
        parts.createWindow = [&] {
            auto window = createWindow();
            if (window) window->installEventFilter(&recorder);
            hostWindow = window.get();
            return window;
        };
        const auto startApplication = parts.startApplication;
        parts.startApplication = [&](QWidget* window, const QStringList& arguments) {
            visibleBeforeApplication = window->isVisible();
            startApplication(window, arguments);
        };

        // Once the application has shown and maximised its window, the user closes it.
        QTimer watcher;
        QElapsedTimer elapsed;
        elapsed.start();
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (!hostWindow) return;
            maximizedWhileRunning = hostWindow->isVisible() && hostWindow->isMaximized();
            if (maximizedWhileRunning || elapsed.elapsed() > 15000) hostWindow->close();
        });
        watcher.start(20);

        const int exitCode = host::runHost({QStringLiteral("ignored")}, parts);

        QCOMPARE(exitCode, 0);
        QVERIFY(!visibleBeforeApplication);
        QVERIFY(recorder.shown);
        QCOMPARE(recorder.title, QStringLiteral("Korvana"));
        QCOMPARE(recorder.minimumSize, QSize(1600, 900));
        QVERIFY(maximizedWhileRunning);
    }

    void programRunsWithItsWindowUntilStopped() {
        // The korvana executable itself, offscreen in the empty data folder: it starts the
        // application and keeps running; it would end at once with 1 if its window failed.
        QProcess korvana;
        korvana.setWorkingDirectory(m_dataFolder.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        korvana.setProcessEnvironment(environment);
        korvana.start(QStringLiteral(KORVANA_BINARY_DIR "/host/korvana"), {QStringLiteral("a"), QStringLiteral("b c")});
        QVERIFY2(korvana.waitForStarted(10000), qPrintable(korvana.errorString()));
        QVERIFY2(!korvana.waitForFinished(1500), qPrintable(QStringLiteral("exited with %1: %2")
                                                               .arg(korvana.exitCode())
                                                               .arg(QString::fromLocal8Bit(korvana.readAllStandardError()))));
        korvana.kill();
        korvana.waitForFinished(5000);
    }
};

KORVANA_TEST(HostStartupTest)
#include "HostStartupTest.moc"
