// The welcome page over local files that cannot be used: each is named with what is wrong with
// it and that the log has the details, in the user's language; a damaged configuration file or
// main session file is not taken for a stopped service; the retry every second goes on, and a
// mended file leaves the page.

#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/app/Log.h"
#include "core/model/AppConfig.h"
#include "core/service/ServiceSessionFile.h"
#include "shell/ServiceReadyRetry.h"
#include "shell/WelcomePage.h"
#include "shell/ui/AppTheme.h"
#include "tests/support/ScopedLanguage.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(KVLocalizations::Kind)

namespace {
const QByteArray kBoardSizes = R"("lineBoardSize": {"width": [4], "height": [3]}, "columnBoardSize": {"width": [4], "height": [3]})";

void save(QWidget* widget, const QSize& size, const QString& name) {
    widget->resize(size);
    widget->show();
    QCoreApplication::processEvents();
    QVERIFY2(testsupport::saveScreenshot(widget, name), qPrintable(name));
}
}  // namespace

class WelcomePageFilesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_logs;

    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // The globals of a start in this folder: the configuration file read, the session files read
    // once (as the listeners do at their first connection attempt).
    void start() {
        appConfigHolder.set(new AppConfigHolder(loadAppConfigsNow(path("config.json"))));
        mainSessionFile.set(new ServiceSessionFile(path("data/key.dat"), QStringLiteral("main passphrase")));
        gatewaySessionFile.set(new ServiceSessionFile(path("data/gateway_key.dat"), QStringLiteral("gateway passphrase")));
        mainSessionFile->load();
        gatewaySessionFile->load();
    }

    static QLabel* label(WelcomePage& page, const char* name) { return page.findChild<QLabel*>(QString::fromLatin1(name)); }

private Q_SLOTS:
    void initTestCase() {
        applyAppTheme(*qApp);
        initLogger(m_logs.path());
    }
    void cleanupTestCase() { resetLoggerForTests(); }
    void init() { QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("data"))); }
    void cleanup() {
        destroyGlobalForTests(appConfigHolder);
        destroyGlobalForTests(mainSessionFile);
        destroyGlobalForTests(gatewaySessionFile);
        for (const char* name : {"config.json", "data/key.dat", "data/gateway_key.dat"}) QFile::remove(path(name));
    }

    void damagedFilesAreNamed_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<KVLocalizations::Kind>("language");
        QTest::addColumn<QString>("problem");  // %1: the file's path
        QTest::addColumn<bool>("startServiceAsked");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("config.json not JSON") << "config.json" << QByteArray(R"({"serviceIp": "10.0.0.5",)")
                                              << KVLocalizations::Kind::En << "The file %1 is damaged: it is not valid JSON."
                                              << false << "welcome_damaged_config_en";
        QTest::newRow("config.json without a required key, Vietnamese")
            << "config.json" << QByteArray("{\"serviceIp\": \"10.0.0.5\", " + kBoardSizes + "}") << KVLocalizations::Kind::Vi
            << "Tệp %1 không đầy đủ: thiếu \"textBoardSize\"." << false << "welcome_incomplete_config_vi";
        QTest::newRow("config.json with a wrong value") << "config.json"
                                                        << QByteArray("{\"servicePort\": \"8427\", \"textBoardSize\": {\"width\": [2], \"height\": [2]}, " + kBoardSizes + "}")
                                                        << KVLocalizations::Kind::En << "The file %1 holds a wrong value in \"servicePort\"."
                                                        << false << QString();
        QTest::newRow("key.dat damaged, Traditional Chinese") << "data/key.dat" << QByteArray("U2FsdGVkX1+not a sealed session")
                                                              << KVLocalizations::Kind::ZhHant << "檔案 %1 已損壞：無法解密。" << false
                                                              << "welcome_damaged_key_zh_Hant";
        QTest::newRow("key.dat too large") << "data/key.dat" << QByteArray(70 * 1024, 'x') << KVLocalizations::Kind::En
                                           << "The file %1 is larger than 64 KiB." << false << QString();
        // The gateway's file does not keep the main service away: starting it is still asked.
        QTest::newRow("gateway_key.dat damaged") << "data/gateway_key.dat" << QByteArray("garbage") << KVLocalizations::Kind::En
                                                 << "The file %1 is damaged: it cannot be decrypted." << true << QString();
    }
    void damagedFilesAreNamed() {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(KVLocalizations::Kind, language);
        QFETCH(QString, problem);
        QFETCH(bool, startServiceAsked);
        QFETCH(QString, screenshot);
        testsupport::writeFile(m_dir.filePath(file), content);
        testsupport::ScopedLanguage shown(language);
        start();

        WelcomePage page;
        page.resize(1100, 700);
        page.show();
        QLabel* problems = label(page, "welcomeFileProblems");
        QVERIFY(problems && problems->isVisible());
        const QStringList lines = problems->text().split(u'\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], problem.arg(m_dir.filePath(file)));
        QCOMPARE(lines[1], logHasTheDetailsText().in(KVLocalizations(language)));
        QCOMPARE(label(page, "welcomeInstruction")->isVisible(), startServiceAsked);
        // The whole text is drawn: within the page's width, and as high as its wrapped lines.
        QCoreApplication::processEvents();
        QVERIFY2(problems->width() <= page.width(), qPrintable(QString::number(problems->width())));
        QVERIFY2(problems->height() >= problems->heightForWidth(problems->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(problems->height()).arg(problems->heightForWidth(problems->width()))));
        if (!screenshot.isEmpty()) {
            save(&page, QSize(1100, 700), screenshot + QStringLiteral("_1100x700"));
            save(&page, QSize(1600, 900), screenshot + QStringLiteral("_1600x900"));
        }
    }

    // The retry goes on every second while the file stays damaged; once the service writes a
    // good file (here: the damaged one is gone, so the service is simply not there yet), the page
    // asks to start the service again, with no file named.
    void mendedFileLeavesThePage() {
        testsupport::writeFile(path("data/key.dat"), "damaged");
        start();
        WelcomePage page;
        page.show();
        QVERIFY(label(page, "welcomeFileProblems")->isVisible());
        QVERIFY(!label(page, "welcomeInstruction")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(page.retry()->attemptsStarted() >= 2, 5000);
        QVERIFY(label(page, "welcomeFileProblems")->isVisible());

        QVERIFY(QFile::remove(path("data/key.dat")));
        mainSessionFile->load();  // as the listener's next attempt does
        const int attempts = page.retry()->attemptsStarted();
        QTRY_VERIFY_WITH_TIMEOUT(!label(page, "welcomeFileProblems")->isVisible(), 5000);
        QVERIFY(label(page, "welcomeInstruction")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(page.retry()->attemptsStarted() > attempts + 1, 5000);
        QVERIFY(!page.retry()->finished());
    }
};

KORVANA_TEST(WelcomePageFilesTest)
#include "WelcomePageFilesTest.moc"
