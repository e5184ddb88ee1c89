// Importing alarm sounds into the sounds folder: a copy that fails half-way leaves the old
// sound of that name whole, and the file that already lies in the folder is used as it is.

#include "core/model/LocalSettingsStore.h"
#include "tests/core/app/LogCapture.h"
#include "core/app/DiskFailure.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class SoundImportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void failedCopyKeepsTheOldSound() {
        QTemporaryDir dir;
        const SoundFileStore store(dir.filePath(QStringLiteral("sounds")));
        store.ensureFolder();
        writeFile(store.folder() + QStringLiteral("/horn.wav"), "old");
        const QString source = dir.filePath(QStringLiteral("horn.wav"));
        writeFile(source, "a new horn, longer than the limit");
        bool failed = false;
        {
            testsupport::FileSizeLimit limit(8);
            // Told as a full disk, with the file that could not be written.
            try {
                store.importFile(source);
            } catch (const DiskWriteError& e) {
                failed = e.failure().kind == DiskFailureKind::noSpace && e.failure().path == store.folder() + QStringLiteral("/horn.wav");
            }
        }
        QVERIFY2(failed, readFile(store.folder() + QStringLiteral("/horn.wav")).constData());
        QCOMPARE(readFile(store.folder() + QStringLiteral("/horn.wav")), QByteArray("old"));
        QCOMPARE(QDir(store.folder()).entryList(QDir::Files), QStringList{"horn.wav"});  // no temporary left
        // Without the limit the same import replaces it.
        QCOMPARE(store.importFile(source), QStringLiteral("horn.wav"));
        QCOMPARE(readFile(store.folder() + QStringLiteral("/horn.wav")), QByteArray("a new horn, longer than the limit"));
    }

    void theFileInTheFolderIsUsedAsItIs() {
        QTemporaryDir dir;
        const SoundFileStore store(dir.filePath(QStringLiteral("sounds")));
        store.ensureFolder();
        const QString inFolder = store.folder() + QStringLiteral("/bell.mp3");
        writeFile(inFolder, "bell");
        // Named through another path to the same folder.
        QCOMPARE(store.importFile(dir.filePath(QStringLiteral("sounds/../sounds/bell.mp3"))), QStringLiteral("bell.mp3"));
        QCOMPARE(readFile(inFolder), QByteArray("bell"));
        QCOMPARE(QDir(store.folder()).entryList(QDir::Files), QStringList{"bell.mp3"});
    }

    // A file larger than any alarm sound is refused before a byte is copied, with a log line
    // naming the file and the limit; the folder keeps the sound of that name.
    void oversizedSourceIsRefused() {
        QTemporaryDir dir;
        LogCapture log;
        const SoundFileStore store(dir.filePath(QStringLiteral("sounds")));
        store.ensureFolder();
        writeFile(store.folder() + QStringLiteral("/siren.wav"), "old");
        const QString source = dir.filePath(QStringLiteral("siren.wav"));
        QFile big(source);
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(SoundFileStore::kMaxFileBytes + 1));  // sparse: no disk is filled
        big.close();
        try {
            store.importFile(source);
            QFAIL("imported an oversized file");
        } catch (const SoundFileError& error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("File is too large"));
        }
        QCOMPARE(readFile(store.folder() + QStringLiteral("/siren.wav")), QByteArray("old"));
        QVERIFY2(log.text().contains(QStringLiteral("sound file %1 of %2 bytes is over the limit of %3 bytes")
                                         .arg(source)
                                         .arg(SoundFileStore::kMaxFileBytes + 1)
                                         .arg(SoundFileStore::kMaxFileBytes)),
                 qPrintable(log.text()));
        // At the limit it is taken.
        QVERIFY(QFile::resize(source, SoundFileStore::kMaxFileBytes));
        QCOMPARE(store.importFile(source), QStringLiteral("siren.wav"));
    }

    void missingSourceIsRefused() {
        QTemporaryDir dir;
        const SoundFileStore store(dir.filePath(QStringLiteral("sounds")));
        try {
            store.importFile(dir.filePath(QStringLiteral("none.wav")));
            QFAIL("imported a missing file");
        } catch (const SoundFileError& error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("File does not exist"));
            QCOMPARE(error.path(), dir.filePath(QStringLiteral("none.wav")));
        }
    }
};

KORVANA_TEST(SoundImportTest)
#include "SoundImportTest.moc"
