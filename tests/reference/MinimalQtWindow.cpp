// The smallest Qt Widgets application the client can be compared with: one window of the size
// given ("minimal_qt_window 1600 900"), shown and painted, then its resident memory in kB on one
// line of standard output ("VmRSS <kB> RssAnon <kB> RssFile <kB>"), then what each mapped file
// or anonymous kind holds of it, one line each ("MAP <Rss kB> <Private_Dirty kB> <Shared kB>
// <name>", largest first), and it ends. Benchmarks start it as a child process on
// the platform they run on and compare the client's memory with it.

#include "tests/support/ProcessStatus.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {
// The lines of /proc/self/status that tell the resident memory, as "<name> <kB>" each.
QByteArray residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return "VmRSS -1";
    QByteArrayList out;
    for (const QByteArray& line : status.readAll().split('\n'))
        for (const char* field : {"VmRSS:", "RssAnon:", "RssFile:"})
            if (line.startsWith(field)) out << QByteArray(field).chopped(1) + ' ' + line.mid(qstrlen(field)).trimmed().split(' ').value(0);
    return out.join(' ');
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int width = args.size() > 2 ? args[1].toInt() : 1600;
    const int height = args.size() > 2 ? args[2].toInt() : 900;
    QWidget window;
    window.resize(width, height);
    window.show();
    // Painted, and the event loop has settled as an application's does once it is shown.
    QTimer::singleShot(500, &app, [&window] {
        window.repaint();
        std::printf("%s\n", residentKb().constData());
        for (const testsupport::MappedResident& mapped : testsupport::residentByMapping(QCoreApplication::applicationPid()))
            std::printf("MAP %lld %lld %lld %s\n", static_cast<long long>(mapped.rssKb), static_cast<long long>(mapped.privateDirtyKb),
                        static_cast<long long>(mapped.sharedKb), mapped.name.toUtf8().constData());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return app.exec();
}
