#include "host/HostProgram.h"
#include "host/HostWindow.h"
#include "tests/support/TestRegistry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <cstring>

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

// A minimal viewer of the toolkit's VNC screen (protocol 3.3, no security, raw pixels): it reads
// what another process shows on its screen. Every read is bounded by the deadline.
class ScreenViewer {
public:
    bool connect(quint16 port, QDeadlineTimer deadline) {
        while (!deadline.hasExpired()) {
            m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
            if (m_socket.waitForConnected(500)) break;
            m_socket.abort();
            QTest::qWait(100);
        }
        if (m_socket.state() != QAbstractSocket::ConnectedState) return false;
        const QByteArray version = read(12, deadline);
        if (!version.startsWith("RFB ")) return false;
        m_socket.write("RFB 003.003\n");
        if (qFromBigEndian<quint32>(read(4, deadline).constData()) != 1) return false;  // no security
        m_socket.write(QByteArray(1, '\1'));  // shared
        const QByteArray init = read(24, deadline);
        if (init.size() != 24) return false;
        m_size = QSize(qFromBigEndian<quint16>(init.constData()), qFromBigEndian<quint16>(init.constData() + 2));
        read(qFromBigEndian<quint32>(init.constData() + 20), deadline);  // the desktop's name
        // 32-bit true colour, little-endian, red at bit 16: QImage::Format_RGB32 in memory.
        QByteArray format(20, '\0');
        const char pixel[16] = {32, 24, 0, 1, 0, char(255), 0, char(255), 0, char(255), 16, 8, 0, 0, 0, 0};
        std::copy(pixel, pixel + 16, format.data() + 4);
        m_socket.write(format);
        m_socket.write(QByteArray("\2\0\0\1\0\0\0\0", 8));  // raw encoding only
        m_screen = QImage(m_size, QImage::Format_RGB32);
        m_screen.fill(Qt::black);
        return !m_size.isEmpty();
    }

    // The whole screen as it is now.
    QImage grab(QDeadlineTimer deadline) {
        char request[10] = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        qToBigEndian<quint16>(quint16(m_size.width()), request + 6);
        qToBigEndian<quint16>(quint16(m_size.height()), request + 8);
        m_socket.write(request, 10);
        for (;;) {
            const QByteArray type = read(1, deadline);
            if (type.isEmpty()) return {};
            if (type[0] != 0) return {};  // only screen updates are asked for
            const QByteArray header = read(3, deadline);
            if (header.size() != 3) return {};
            const int rectangles = qFromBigEndian<quint16>(header.constData() + 1);
            for (int i = 0; i < rectangles; ++i) {
                const QByteArray rect = read(12, deadline);
                if (rect.size() != 12 || qFromBigEndian<qint32>(rect.constData() + 8) != 0) return {};
                const QRect area(qFromBigEndian<quint16>(rect.constData()), qFromBigEndian<quint16>(rect.constData() + 2),
                                 qFromBigEndian<quint16>(rect.constData() + 4), qFromBigEndian<quint16>(rect.constData() + 6));
                const QByteArray pixels = read(qint64(area.width()) * area.height() * 4, deadline);
                if (pixels.size() != qint64(area.width()) * area.height() * 4) return {};
                for (int y = 0; y < area.height(); ++y)
                    std::memcpy(m_screen.scanLine(area.y() + y) + area.x() * 4, pixels.constData() + y * area.width() * 4,
                                size_t(area.width()) * 4);
            }
            return m_screen;
        }
    }

private:
    QByteArray read(qint64 count, QDeadlineTimer deadline) {
        QByteArray bytes;
        while (bytes.size() < count && !deadline.hasExpired()) {
            if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 500))))
                if (m_socket.state() != QAbstractSocket::ConnectedState) break;
            bytes += m_socket.read(count - bytes.size());
        }
        return bytes;
    }

    QTcpSocket m_socket;
    QSize m_size;
    QImage m_screen;
};

// Where the screen is not the empty screen's black, and how many colours it shows there.
struct ScreenContent {
    QRect shown;
    int colours = 0;
};
ScreenContent contentOf(const QImage& screen) {
    ScreenContent content;
    QSet<QRgb> colours;
    for (int y = 0; y < screen.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x) {
            const QRgb colour = line[x] & 0xffffff;
            if (colour == 0) continue;
            content.shown |= QRect(x, y, 1, 1);
            if (colours.size() < 64) colours.insert(colour);
        }
    }
    content.colours = int(colours.size());
    return content;
}

quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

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

    void programShowsItsWindowAndRunsUntilStopped() {
        // The korvana executable itself, in the empty data folder, on the toolkit's VNC screen:
        // its window shows, maximised over the screen and painted, and the program keeps running.
        const quint16 port = freePort();
        QVERIFY(port != 0);
        QProcess korvana;
        korvana.setWorkingDirectory(m_dataFolder.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vnc:size=1920x1080:port=%1").arg(port));
        // The VNC screen never clears what no window has covered: it stays as the allocator gave
        // it, zero pages normally, but in a sanitized build the first 4 kB carry the sanitizer's
        // fill byte (a grey line at the top). Let that fill be black as well.
        const QString sanitizerOptions = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           sanitizerOptions + (sanitizerOptions.isEmpty() ? QString() : QStringLiteral(":")) +
                               QStringLiteral("malloc_fill_byte=0"));
        korvana.setProcessEnvironment(environment);
        korvana.start(QStringLiteral(KORVANA_BINARY_DIR "/host/korvana"), {QStringLiteral("a"), QStringLiteral("b c")});
        QVERIFY2(korvana.waitForStarted(10000), qPrintable(korvana.errorString()));
        const auto stop = qScopeGuard([&korvana] {
            korvana.kill();
            korvana.waitForFinished(5000);
        });

        const QDeadlineTimer deadline(30000);
        ScreenViewer viewer;
        QVERIFY2(viewer.connect(port, deadline), "the program's screen did not answer");
        // The window is drawn at its minimum size, centred (this screen does not maximise).
        const QRect expected(QPoint(160, 90), QSize(1600, 900));
        ScreenContent content;
        while (!deadline.hasExpired()) {
            content = contentOf(viewer.grab(deadline));
            if (content.shown == expected && content.colours >= 3) break;
            QTest::qWait(200);
        }
        QCOMPARE(content.shown, expected);
        QVERIFY2(content.colours >= 3, qPrintable(QStringLiteral("%1 colours").arg(content.colours)));
        QCOMPARE(korvana.state(), QProcess::Running);
    }
};

KORVANA_TEST(HostStartupTest)
#include "HostStartupTest.moc"
