// The Gateway and User pages with their dialogs drawn offscreen in the three languages; each
// grab is written to <build>/screenshots for a look. The remote configuration is applied to the
// store directly, as the gateway would hand it out.

#include "core/app/Crypto.h"
#include "core/app/Json.h"
#include "core/app/GlobalReset.h"
#include "settings/RemoteAccessPage.h"
#include "settings/RemoteUserDetailPage.h"
#include "settings/RemoteUsersPage.h"
#include "settings/SettingsTabStrip.h"
#include "shell/ui/TextFields.h"
#include "tests/settings/RemoteFixture.h"
#include "tests/shell/PopupDriver.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>

using testsupport::openDialogs;

namespace {
const QString kSecret = QStringLiteral("screens-secret");

void applyRemote() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const Json empty = Json::array();
    auto scopes = [&] {
        return Json{{"devices", Json::array({Json{{"id", "dev-a"}}})}, {"dashboards", Json::array({Json{{"id", "p1"}}})},
                    {"diagrams", empty}, {"controls", empty}, {"trends", empty}, {"alarms", empty}, {"reports", empty}};
    };
    const Json users = Json::array(
        {Json{{"id", "u1"}, {"name", "Nguyễn Thị Lan"}, {"email", "lan@example.vn"},
              {"inviteCode", {{"code", "7F3A21"}, {"expiredIn", now + 86400000}, {"remainTimes", 3}}}, {"confirmCode", nullptr},
              {"company", "Thủy điện Sông Đà"}, {"phone", "+84912345678"}, {"otherInfo", nullptr}, {"appConfig", scopes()}},
         Json{{"id", "u2"}, {"name", "陳大文"}, {"email", "chan@example.hk"},
              {"inviteCode", {{"code", "0B9C44"}, {"expiredIn", now - 86400000}, {"remainTimes", 1}}},
              {"confirmCode", {{"code", "51D7"}, {"expiredIn", now + 86400000}, {"remainTimes", 1}}},
              {"company", "北區電廠"}, {"phone", nullptr}, {"otherInfo", "夜班主管"}, {"appConfig", scopes()}}});
    const Json config{{"user", users},
                      {"setting", {{"host", "plant.example.com"}, {"localPort", 8443},
                                   {"ssl", {{"cert", {{"name", "plant.crt"}, {"data", "C"}}}, {"key", {{"name", "plant.key"}, {"data", "K"}}}}}}}};
    destroyGlobalForTests(remoteConfigStore);
    remoteConfigStore.set(new RemoteConfigStore);
    remoteConfigStore->apply(RemoteConfigEnvelope{QStringLiteral("7"), aesEncryptSalted(jsonText(config), kSecret)}, kSecret);
}

void save(QWidget* widget, const QString& name) {
    QCoreApplication::processEvents();
    QVERIFY2(testsupport::saveScreenshot(widget, name), qPrintable(name));
}

template <typename D>
D* waitFor(QWidget& window) {
    D* dialog = nullptr;
    [&] { QTRY_VERIFY_WITH_TIMEOUT((dialog = window.findChild<D*>()) && dialog->isVisible(), 3000); }();
    return dialog;
}

void closeAll() {
    for (ContentDialog* dialog : openDialogs()) dialog->reject();
    QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
}
}  // namespace

class RemoteScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }

    void pagesAndDialogs_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("hostWord");
        QTest::addColumn<QString>("invalidPhone");
        using K = KVLocalizations::Kind;
        QTest::newRow("en") << int(K::En) << "en" << "Host" << "Invalid phone number";
        QTest::newRow("vi") << int(K::Vi) << "vi" << "Máy chủ" << "Số điện thoại không hợp lệ";
        QTest::newRow("zh_Hant") << int(K::ZhHant) << "zh_Hant" << "主機" << "無效的電話號碼";
    }
    void pagesAndDialogs() {
        QFETCH(int, language);
        QFETCH(QString, suffix);
        QFETCH(QString, hostWord);
        QFETCH(QString, invalidPhone);
        ShellFixture fixture(testsupport::remotePlant());
        fixture.login(QStringLiteral("root"));
        applyRemote();
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind(language)));

        {
            QWidget window;
            auto* page = new RemoteAccessPage(&window);
            window.resize(900, 420);
            page->resize(window.size());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(page->shownHost(), QStringLiteral("plant.example.com"));
            save(&window, QStringLiteral("remote_access_") + suffix);

            QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("editRemoteHost")), Qt::LeftButton);
            auto* host = waitFor<HostDialog>(window);
            QCOMPARE(host->title(), hostWord);
            host->field()->lineEdit()->setText(QStringLiteral("ftp://plant"));
            QTest::mouseClick(host->saveButton(), Qt::LeftButton);
            save(host->card(), QStringLiteral("remote_host_dialog_") + suffix);
            closeAll();

            QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("editRemotePort")), Qt::LeftButton);
            auto* port = waitFor<PortDialog>(window);
            save(port->card(), QStringLiteral("remote_port_dialog_") + suffix);
            closeAll();

            QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("editRemoteSsl")), Qt::LeftButton);
            auto* ssl = waitFor<SslFilesDialog>(window);
            QVERIFY(ssl->sslSwitch()->isChecked());
            save(ssl->card(), QStringLiteral("remote_ssl_dialog_") + suffix);
            closeAll();
        }

        QWidget window;
        auto* page = new RemoteUsersPage(&window);
        window.resize(1280, 760);
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(page->cards().size(), 2);
        save(&window, QStringLiteral("remote_users_") + suffix);

        QTest::mouseClick(page->cards().first()->resetButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        save(openDialogs().first()->card(), QStringLiteral("remote_reset_confirm_") + suffix);
        closeAll();
        QTest::mouseClick(page->cards().first()->inviteButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        save(openDialogs().first()->card(), QStringLiteral("remote_invite_confirm_") + suffix);
        closeAll();

        QTest::mouseClick(page->cards().first()->editButton(), Qt::LeftButton);
        auto* detail = waitFor<RemoteUserDetailPage>(window);
        auto* phone = detail->strip()->currentPage()->findChild<AppTextField*>(QStringLiteral("phoneField"));
        phone->lineEdit()->selectAll();
        QTest::keyClicks(phone->lineEdit(), QStringLiteral("+1234"));
        QTest::mouseClick(detail->saveButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(detail->showsMarker(QStringLiteral("information")));
        phone = detail->strip()->currentPage()->findChild<AppTextField*>(QStringLiteral("phoneField"));
        QCOMPARE(phone->message(), invalidPhone);
        save(detail->card(), QStringLiteral("remote_user_information_") + suffix);
        detail->strip()->selectKey(QStringLiteral("device"));
        save(detail->card(), QStringLiteral("remote_user_devices_") + suffix);
        detail->strip()->selectKey(QStringLiteral("dashboard"));
        save(detail->card(), QStringLiteral("remote_user_dashboards_") + suffix);
        closeAll();
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
    }
};

KORVANA_TEST(RemoteScreensTest)
#include "RemoteScreensTest.moc"
