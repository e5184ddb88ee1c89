/*
 * Builds zip backups in memory, opens them again and compares the texts, image names and image
 * bytes with what went in. archiveOf writes the entries, and the reader is told by two entry names
 * which entry is the main text and which the gateway text. The refusal rows carry a function that
 * builds the bytes, the kind of fault expected and a memory bound; hostileArchives runs that
 * function first and starts measuring only then. The pass cases use entries of exactly the
 * permitted size, so the two sets together pin both sides of each limit.
 */
#include "core/service/BackupArchive.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ProcessStatus.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QFloat16>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace backuparchive;

namespace {
// Passed to the reader in this order, so "data" becomes mainText and "other" becomes gatewayText.
// The duplicate rows repeat both names as byte literals, so a change here has to be made there
// too.
const QString kData = QStringLiteral("data");
const QString kOther = QStringLiteral("other");

// The eight-byte PNG signature and 64 fill bytes, 72 in all: enough to be taken as an image here,
// though no picture could be decoded from it. Another fill gives other contents, and with them
// another page image name.
QByteArray png(char fill) { return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, fill); }

// The time is fixed, so the bytes do not depend on when the test runs.
QByteArray archiveOf(const QList<ArchiveEntry>& entries) {
    return writeArchive(entries, QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
}

// Every character from 1 to 255, as the services' texts may hold them.
QString allByteText() {
    QString text;
    for (int c = 1; c < 256; ++c) text.append(QChar(c));
    return text;
}

// Overwrites four bytes in place, lowest first: 1000 is 0x3E8 and becomes E8 03 00 00. The caller
// must see to it that at + 3 lies inside the array.
void putLittleEndian32(QByteArray& bytes, qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// Text as a service writes it (base64-like characters), which deflate shrinks only a little.
QByteArray serviceText(qint64 size) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The bytes may start out uninitialized because the loop below writes each of them.
    QByteArray text(size, Qt::Uninitialized);
    // A fixed seed gives the same text on each run, so sizes and compression stay comparable.
    // bounded(64) yields 0 to 63 and so never picks the terminating zero of the alphabet.
    QRandomGenerator random(7);
    for (qint64 i = 0; i < size; ++i) text[i] = alphabet[random.bounded(64)];
    return text;
}

// An archive whose only entry "data" declares far fewer bytes (in both headers) than it inflates
// to.
QByteArray lyingBomb() {
    QByteArray bytes = archiveOf({{kData, QByteArray(300 * 1024 * 1024, '\0')}});
    Q_ASSERT(bytes.startsWith("PK\x03\x04"));
    // In a zip local header the uncompressed size stands at offset 22. The only entry's header
    // starts at byte 0, so no base has to be added.
    putLittleEndian32(bytes, 22, 1000);
    // The central directory repeats the size, two bytes further into its header (offset 24),
    // because a "version made by" field comes first. Both copies are changed so that they agree
    // with each other and only the inflated data contradicts them.
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    Q_ASSERT(central > 0);
    putLittleEndian32(bytes, central + 24, 1000);
    return bytes;
}
}  // namespace

// Qt Test runs each private slot as a test; a slot whose name ends in _data fills the table of
// rows for the slot of the same name without that ending.
class BackupArchiveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Texts keep every character up to 255 one byte each; images come back by name, each once,
    // in archive order; directories and entries of other names are passed over.
    void roundTrip() {
        const QString text = allByteText();
        const QByteArray first = png('a');
        const QByteArray second = png('b');
        // The second image is written before the first, with other entries between them, so the
        // list of names checked below has to follow the archive.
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
        // Thirty-two zeros have the form of a page image name, but no entry is called that: asking
        // for it throws instead of giving empty bytes.
        QVERIFY_THROWS_EXCEPTION(ArchiveError, archive.imageBytes(QString(32, u'0')));
    }

    void textsAboveByteRangeAreRefused() {
        QVERIFY(textAsBytes(QStringLiteral("caf\u00e9")).has_value());
        // U+00E9 is 233 and fits one byte, so the four characters give four bytes, where UTF-8
        // would need five.
        QCOMPARE(textAsBytes(QStringLiteral("caf\u00e9"))->size(), qsizetype(4));
        // U+20AC is 8364, above 255: the whole text is refused rather than the one character
        // replaced.
        QVERIFY(!textAsBytes(QStringLiteral("price \u20ac")).has_value());
    }

    void pageImageNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        // The accepted form is 32 lowercase hexadecimal digits and nothing else; each row below
        // departs from it in one way or, like the path, altogether.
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

    // Archives that must not be trusted: each is refused whole, with the kind of fault. The archive's own bytes are built before the
    // measure starts; what opening it takes on top is printed and must stay within four times
    // the bound of the entry it attacks.
    void hostileArchives_data() {
        // The column holds a function and not the bytes, so a large archive exists only while its
        // own row runs.
        QTest::addColumn<std::function<QByteArray()>>("build");
        QTest::addColumn<bool>("notZip");
        QTest::addColumn<qint64>("bound");
        // A good "data" entry comes first, leaving the second entry's name as the reason for
        // refusal. The name is captured by value because the inner function runs long after this
        // one has returned.
        const auto withEntry = [](QString name) {
            return [name] { return archiveOf({{kData, "x"}, {name, "y"}}); };
        };
        const qint64 text = kMaxTextEntryBytes;
        const qint64 image = kMaxImageEntryBytes;
        // The rows name std::function explicitly because a test row records the type of the value
        // streamed into it, which must match the column's; a bare lambda has a type of its own.
        QTest::newRow("parent path") << std::function<QByteArray()>(withEntry(QStringLiteral("../x"))) << false << text;
        QTest::newRow("absolute path") << std::function<QByteArray()>(withEntry(QStringLiteral("/abs"))) << false << text;
        QTest::newRow("backslash path") << std::function<QByteArray()>(withEntry(QStringLiteral("a\\..\\b"))) << false << text;
        QTest::newRow("drive path") << std::function<QByteArray()>(withEntry(QStringLiteral("C:x"))) << false << text;
        QTest::newRow("parent directory") << std::function<QByteArray()>(withEntry(QStringLiteral("a/../../"))) << false << text;
        QTest::newRow("oversized image") << std::function<QByteArray()>([] {
            // One byte over the limit under a well-formed name. The hardly compressible text keeps
            // the compression ratio low, so that size is what decides.
            return archiveOf({{kData, "x"}, {QString(32, u'0'), serviceText(kMaxImageEntryBytes + 1)}});
        }) << false << image;
        QTest::newRow("oversized text") << std::function<QByteArray()>([] {
            return archiveOf({{kData, serviceText(kMaxTextEntryBytes + 1)}});
        }) << false << text;
        // 250 MiB of configuration in an archive of about 250 KB.
        QTest::newRow("restore bomb") << std::function<QByteArray()>([] {
            return archiveOf({{kData, QByteArray(250 * 1024 * 1024, 'A')}, {kOther, "o"}});
        }) << false << text;
        QTest::newRow("zip bomb with lying sizes") << std::function<QByteArray()>(lyingBomb) << false << text;
        // An image below its size bound that inflates 1000 times over.
        QTest::newRow("compression ratio") << std::function<QByteArray()>([] {
            return archiveOf({{kData, "x"}, {QString(32, u'0'), QByteArray(8 * 1024 * 1024, '\0')}});
        }) << false << image;
        QTest::newRow("image not its name") << std::function<QByteArray()>([] {
            // Name and contents are each well-formed, but the name was computed from the other
            // image.
            return archiveOf({{kData, "x"}, {pageImageName(png('a')), png('b')}});
        }) << false << text;
        QTest::newRow("duplicate data") << std::function<QByteArray()>([] {
            // The writer gets two different names, and the second is then renamed in the finished
            // bytes. Both names have four characters, so the lengths and offsets in the headers
            // still hold, and replace changes the local and the central copy alike.
            QByteArray bytes = archiveOf({{kData, "first"}, {QStringLiteral("dat2"), "second"}});
            return bytes.replace("dat2", "data");
        }) << false << text;
        QTest::newRow("duplicate other") << std::function<QByteArray()>([] {
            QByteArray bytes = archiveOf({{kOther, "first"}, {QStringLiteral("othe2"), "second"}});
            return bytes.replace("othe2", "other");
        }) << false << text;
        QTest::newRow("duplicate image") << std::function<QByteArray()>([] {
            const QByteArray image = png('c');
            // As long as a real image name, so it can be replaced in the bytes, and made of a
            // letter that is no hexadecimal digit.
            const QString placeholder(32, u'z');
            QByteArray bytes = archiveOf({{kData, "x"}, {pageImageName(image), image}, {placeholder, image}});
            return bytes.replace(placeholder.toLatin1(), pageImageName(image).toLatin1());
        }) << false << text;
        QTest::newRow("truncated") << std::function<QByteArray()>([] {
            const QByteArray bytes = archiveOf({{kData, QByteArray(4096, 'd')}, {kOther, "o"}});
            // A zip ends with a record of 22 bytes when it has no comment; cutting 30 takes that
            // record away, so the expected fault is notZip.
            return bytes.left(bytes.size() - 30);
        }) << true << text;
        QTest::newRow("not a zip") << std::function<QByteArray()>([] { return QByteArray("just some text\n"); }) << true << text;
        QTest::newRow("empty file") << std::function<QByteArray()>([] { return QByteArray(); }) << true << text;
    }
    void hostileArchives() {
        QFETCH(std::function<QByteArray()>, build);
        QFETCH(bool, notZip);
        QFETCH(qint64, bound);
        QByteArray bytes = build();
        // Noted now because the bytes are moved into open below.
        const qsizetype archiveSize = bytes.size();
        // Where the peak cannot be reset, it may still include the building of the archive, so the
        // memory use is then printed but not checked.
        const bool measured = testsupport::resetPeakMemory();
        const qint64 before = testsupport::peakMemoryKb();
        QElapsedTimer clock;
        clock.start();
        try {
            testsupport::awaitTask(BackupArchive::open(std::move(bytes), kData, kOther));
            QFAIL("the archive was accepted");
        } catch (const ArchiveError& e) {
            // Only notZip is told apart from the other faults; the rows do not say which of those
            // is meant.
            QCOMPARE(e.fault == ArchiveFault::notZip, notZip);
        }
        const qint64 elapsedMs = clock.elapsed();
        const qint64 peakKb = std::max<qint64>(0, testsupport::peakMemoryKb() - before);
        qInfo("hostile archive \"%s\" (%lld bytes): refused in %lld ms, peak memory +%.1f MiB%s", QTest::currentDataTag(),
              qint64(archiveSize), elapsedMs, double(peakKb) / 1024, measured ? "" : " (peak not resettable here)");
        // AddressSanitizer keeps up to 256 MB of freed memory in quarantine.
#if defined(__SANITIZE_ADDRESS__)
        bound += 64 * 1024 * 1024;
#endif
        // The peak is in kilobytes and the bound in bytes, hence the 1024. Under AddressSanitizer
        // the 64 MiB added above count four times here, which makes up the 256 MiB of quarantine.
        if (measured) QVERIFY2(peakKb * 1024 <= 4 * bound, qPrintable(QString::number(peakKb) + QStringLiteral(" kB")));
    }

    // What the services take passes: texts and images up to their bounds exactly. Inflating and
    // checking them runs off the caller's thread, whose events go on meanwhile.
    void entriesAtTheirBoundsPass() {
        const QByteArray text = serviceText(kMaxTextEntryBytes);
        // Eight bytes short, so that the signature put in front brings the image to its limit
        // exactly.
        QByteArray image = serviceText(kMaxImageEntryBytes - 8);
        image.prepend("\x89PNG\r\n\x1a\n", 8);
        const QByteArray bytes = archiveOf({{kData, text}, {kOther, text}, {pageImageName(image), image}});
        // This timer fires only while the event loop of the calling thread runs, so a count above
        // zero shows that waiting for the archive did not block that loop.
        QTimer ticker;
        int ticks = 0;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(1);
        const std::shared_ptr<const BackupArchive> archive =
            testsupport::awaitTask(BackupArchive::open(bytes, kData, kOther), 60000);
        ticker.stop();
        QVERIFY2(ticks > 0, "the caller's event loop stood still while the archive was opened");
        QCOMPARE(archive->mainText()->size(), qsizetype(kMaxTextEntryBytes));
        QCOMPARE(archive->gatewayText()->toLatin1(), text);
        QCOMPARE(archive->imageNames(), QList<QString>{pageImageName(image)});
        QCOMPARE(testsupport::awaitTask(BackupArchive::readImage(archive, pageImageName(image))), image);
    }
};

KORVANA_TEST(BackupArchiveTest)
#include "BackupArchiveTest.moc"
