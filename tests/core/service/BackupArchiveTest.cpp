#include "core/service/BackupArchive.h"
#include "tests/support/TestRegistry.h"

#include <QFloat16>
#include <QTest>

#include <functional>

using namespace backuparchive;

namespace {
const QString kData = QStringLiteral("data");
const QString kOther = QStringLiteral("other");

QByteArray png(char fill) { return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, fill); }

QByteArray archiveOf(const QList<ArchiveEntry>& entries) {
    return writeArchive(entries, QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
}

// Every character from 1 to 255, as the services' texts may hold them.
QString allByteText() {
    QString text;
    for (int c = 1; c < 256; ++c) text.append(QChar(c));
    return text;
}

void putLittleEndian32(QByteArray& bytes, qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// An archive whose only entry "data" declares far fewer bytes (in both headers) than it inflates
// to.
QByteArray lyingBomb() {
    QByteArray bytes = archiveOf({{kData, QByteArray(300 * 1024 * 1024, '\0')}});
    Q_ASSERT(bytes.startsWith("PK\x03\x04"));
    putLittleEndian32(bytes, 22, 1000);
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    Q_ASSERT(central > 0);
    putLittleEndian32(bytes, central + 24, 1000);
    return bytes;
}
}  // namespace

class BackupArchiveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Texts keep every character up to 255 one byte each; images come back by name, each once,
    // in archive order; directories and entries of other names are passed over.
    void roundTrip() {
        const QString text = allByteText();
        const QByteArray first = png('a');
        const QByteArray second = png('b');
        const QByteArray bytes = archiveOf({{kData, *textAsBytes(text)},
                                            {kOther, *textAsBytes(QStringLiteral("gateway \u00ff"))},
                                            {pageImageName(second), second},
                                            {QStringLiteral("notes/"), {}},
                                            {QStringLiteral("readme.txt"), "ignored"},
                                            {pageImageName(first), first}});
        const BackupArchive archive(bytes, kData, kOther);
        QCOMPARE(*archive.mainText(), text);
        QCOMPARE(*archive.gatewayText(), QStringLiteral("gateway \u00ff"));
        QCOMPARE(archive.imageNames(), (QList<QString>{pageImageName(second), pageImageName(first)}));
        QCOMPARE(archive.imageBytes(pageImageName(first)), first);
        QVERIFY_THROWS_EXCEPTION(ArchiveError, archive.imageBytes(QString(32, u'0')));
    }

    void textsAboveByteRangeAreRefused() {
        QVERIFY(textAsBytes(QStringLiteral("caf\u00e9")).has_value());
        QCOMPARE(textAsBytes(QStringLiteral("caf\u00e9"))->size(), qsizetype(4));
        QVERIFY(!textAsBytes(QStringLiteral("price \u20ac")).has_value());
    }

    void pageImageNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("md5") << QStringLiteral("0123456789abcdef0123456789abcdef") << true;
        QTest::newRow("upper case") << QStringLiteral("0123456789ABCDEF0123456789abcdef") << false;
        QTest::newRow("short") << QStringLiteral("0123456789abcdef") << false;
        QTest::newRow("session key") << QStringLiteral("../data/key.dat") << false;
        QTest::newRow("with extension") << QStringLiteral("0123456789abcdef0123456789abcdef.png") << false;
    }
    void pageImageNames() {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(isPageImageName(name), valid);
    }

    // Archives that must not be trusted: each is refused whole, with the kind of fault.
    void hostileArchives_data() {
        QTest::addColumn<std::function<QByteArray()>>("build");
        QTest::addColumn<bool>("notZip");
        const auto withEntry = [](QString name) {
            return [name] { return archiveOf({{kData, "x"}, {name, "y"}}); };
        };
        QTest::newRow("parent path") << std::function<QByteArray()>(withEntry(QStringLiteral("../x"))) << false;
        QTest::newRow("absolute path") << std::function<QByteArray()>(withEntry(QStringLiteral("/abs"))) << false;
        QTest::newRow("backslash path") << std::function<QByteArray()>(withEntry(QStringLiteral("a\\..\\b"))) << false;
        QTest::newRow("drive path") << std::function<QByteArray()>(withEntry(QStringLiteral("C:x"))) << false;
        QTest::newRow("parent directory") << std::function<QByteArray()>(withEntry(QStringLiteral("a/../../"))) << false;
        QTest::newRow("oversized entry") << std::function<QByteArray()>([] {
            return archiveOf({{kData, "x"}, {QString(32, u'0'), QByteArray(kMaxEntryBytes + 1, '\0')}});
        }) << false;
        QTest::newRow("zip bomb") << std::function<QByteArray()>(lyingBomb) << false;
        QTest::newRow("image not its name") << std::function<QByteArray()>([] {
            return archiveOf({{kData, "x"}, {pageImageName(png('a')), png('b')}});
        }) << false;
        QTest::newRow("duplicate data") << std::function<QByteArray()>([] {
            QByteArray bytes = archiveOf({{kData, "first"}, {QStringLiteral("dat2"), "second"}});
            return bytes.replace("dat2", "data");
        }) << false;
        QTest::newRow("duplicate other") << std::function<QByteArray()>([] {
            QByteArray bytes = archiveOf({{kOther, "first"}, {QStringLiteral("othe2"), "second"}});
            return bytes.replace("othe2", "other");
        }) << false;
        QTest::newRow("duplicate image") << std::function<QByteArray()>([] {
            const QByteArray image = png('c');
            const QString placeholder(32, u'z');
            QByteArray bytes = archiveOf({{kData, "x"}, {pageImageName(image), image}, {placeholder, image}});
            return bytes.replace(placeholder.toLatin1(), pageImageName(image).toLatin1());
        }) << false;
        QTest::newRow("truncated") << std::function<QByteArray()>([] {
            const QByteArray bytes = archiveOf({{kData, QByteArray(4096, 'd')}, {kOther, "o"}});
            return bytes.left(bytes.size() - 30);
        }) << true;
        QTest::newRow("not a zip") << std::function<QByteArray()>([] { return QByteArray("just some text\n"); }) << true;
        QTest::newRow("empty file") << std::function<QByteArray()>([] { return QByteArray(); }) << true;
    }
    void hostileArchives() {
        QFETCH(std::function<QByteArray()>, build);
        QFETCH(bool, notZip);
        try {
            const BackupArchive archive(build(), kData, kOther);
            QFAIL("the archive was accepted");
        } catch (const ArchiveError& e) {
            QCOMPARE(e.fault == ArchiveFault::notZip, notZip);
        }
    }

};

KORVANA_TEST(BackupArchiveTest)
#include "BackupArchiveTest.moc"
