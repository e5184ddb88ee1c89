#include "shell/LocaleTag.h"
#include "shell/ServiceReadyRetry.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <qcoro/qcorotimer.h>

#include <stdexcept>

namespace {
QCoro::Task<> fakeReload(int delayMs, bool fail) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    if (fail) throw std::runtime_error("reload failed");
}
}  // namespace

class ServiceReadyRetryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void retriesUntilConnectedAndReloaded() {
        bool connected = false;
        bool failReload = true;
        int reloads = 0;
        int ready = 0;
        ServiceReadyRetry retry({[&] { return connected; },
                                 [&] {
                                     ++reloads;
                                     return fakeReload(1, failReload);
                                 },
                                 [&] { ++ready; }},
                                nullptr, 5);
        QTRY_VERIFY(retry.attemptsStarted() >= 3);
        QCOMPARE(reloads, 0);  // no reload while the socket is down
        connected = true;
        QTRY_VERIFY(reloads >= 2);  // a failing reload is simply tried again
        QCOMPARE(ready, 0);
        failReload = false;
        QTRY_COMPARE(ready, 1);
        QVERIFY(retry.finished());
        const int attempts = retry.attemptsStarted();
        QTest::qWait(40);
        QCOMPARE(retry.attemptsStarted(), attempts);  // no attempt after success
        QCOMPARE(ready, 1);
    }

    void stopsWhenThePageIsGone() {
        int ready = 0;
        int reloads = 0;
        auto* retry = new ServiceReadyRetry({[] { return true; },
                                             [&] {
                                                 ++reloads;
                                                 return fakeReload(200, false);
                                             },
                                             [&] { ++ready; }},
                                            nullptr, 5);
        QTRY_COMPARE_WITH_TIMEOUT(reloads, 1, 2000);
        delete retry;  // gone while the reload is in flight
        QTest::qWait(250);
        QCOMPARE(ready, 0);
        QCOMPARE(reloads, 1);
    }

    void parsesLocaleTags_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("menuLabel");
        QTest::newRow("en") << "en" << true << "en" << "" << "" << "ENG";
        QTest::newRow("vi") << "vi" << true << "vi" << "" << "" << "VN";
        QTest::newRow("zh_Hant") << "zh_Hant" << true << "zh" << "Hant" << "" << "繁體中文";
        QTest::newRow("country") << "pt_BR" << true << "pt" << "" << "BR" << "PT";
        QTest::newRow("three parts") << "zh_Hans_CN" << true << "zh" << "Hans" << "CN" << "ZH";
        QTest::newRow("four parts") << "a_b_c_d" << false << "" << "" << "" << "a_b_c_d";
    }
    void parsesLocaleTags() {
        QFETCH(QString, code);
        QFETCH(bool, valid);
        QFETCH(QString, language);
        QFETCH(QString, script);
        QFETCH(QString, country);
        QFETCH(QString, menuLabel);
        const auto tag = parseLocaleTag(code);
        QCOMPARE(tag.has_value(), valid);
        if (tag) {
            QCOMPARE(tag->language, language);
            QCOMPARE(tag->script, script);
            QCOMPARE(tag->country, country);
        }
        QCOMPARE(languageMenuLabel(code), menuLabel);
    }
};

KORVANA_TEST(ServiceReadyRetryTest)
#include "ServiceReadyRetryTest.moc"
