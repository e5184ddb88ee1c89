// The remote user dialog as an administrator drives it: the information rules, the device and
// page scopes, the markers of the incomplete tabs after the first Save, the user it builds for
// the save callback, and the dialog kept open when the callback answers false.

#include "settings/DevicesPage.h"
#include "settings/RemoteUserDetailPage.h"
#include "settings/SettingsTabStrip.h"
#include "shell/NodeTreeView.h"
#include "shell/ui/SmallViews.h"
#include "shell/ui/TextFields.h"
#include "tests/settings/RemoteFixture.h"
#include "tests/shell/PopupDriver.h"
#include "tests/support/TestRegistry.h"

#include <QLineEdit>
#include <QTreeWidget>

using testsupport::openDialogs;

namespace {
// Keeps a host window, the dialog opened on it and all that the save callback needs. The callback
// holds a pointer to this object, so the object must stay in place and outlive the dialog. The
// destructor sees to the second by closing the open dialogs before any member is destroyed.
struct Opened {
    QWidget window;
    QList<RemoteUser> received;
    bool answer = true;
    RemoteUserDetailPage* dialog = nullptr;

    // Without a user the dialog starts empty for adding, and with one it starts filled for
    // editing. A failed QVERIFY is a plain return, which a constructor allows, so the checks can
    // stand here directly.
    explicit Opened(const std::optional<RemoteUser>& user = std::nullopt) {
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        openRemoteUserDetailPage(
            &window,
            [this](RemoteUser built) -> QCoro::Task<bool> {
                // The user is recorded before the answer is given, so received grows by one for a
                // refused save as well as for an accepted one.
                received << built;
                co_return answer;
            },
            Tr3Text(QStringLiteral("Add User")), user);
        // The assignment inside the condition is intended: each retry searches again, so dialog is
        // set as soon as the window has such a child, and the wait ends once it is visible too.
        QTRY_VERIFY_WITH_TIMEOUT((dialog = window.findChild<RemoteUserDetailPage*>()) && dialog->isVisible(), 3000);
    }
    ~Opened() {
        // Tests may end with the dialog still open, for example after a refused save.
        // openDialogs() does not depend on this window, so a leftover would be counted by the next
        // test.
        for (ContentDialog* open : openDialogs()) open->reject();
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
    }
    // The events are processed before returning, so that a caller can read currentPage() straight
    // away and get the page of the new tab.
    void tab(const QString& key) {
        dialog->strip()->selectKey(key);
        QCoreApplication::processEvents();
    }
    // Looking up a field switches to the information tab as a side effect. After field() or type()
    // a test has to call tab() again before it uses tree() or tick(). An unknown name gives null.
    AppTextField* field(const char* name) {
        tab(QStringLiteral("information"));
        return dialog->strip()->currentPage()->findChild<AppTextField*>(QString::fromLatin1(name));
    }
    // Replaces the content with real key events, so the form reacts as it does to a user. With an
    // empty text the Delete key still clears the field and no further key is sent, which is how
    // the tests empty a name.
    void type(const char* name, const QString& text) {
        QLineEdit* edit = field(name)->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // Null unless the current tab's page is itself a tree, so a device or page tab has to be
    // selected first.
    QTreeWidget* tree() { return qobject_cast<QTreeWidget*>(dialog->strip()->currentPage()); }
    // Ticks or unticks the entry with that text on the current tab, as a click on its box.
    // A device entry is found by the title of its summary row ("<name>  |  Database ID: <id>").
    void tick(const QString& text, bool on) {
        // Page entries carry their text in the item, at any depth, and are found by findItems.
        // Device entries show it in a widget in column 1, so the second search goes through the
        // top-level rows, and it runs just when the first found nothing.
        QTreeWidget* view = tree();
        QList<QTreeWidgetItem*> found = view->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        for (int i = 0; found.isEmpty() && i < view->topLevelItemCount(); ++i)
            if (auto* row = qobject_cast<DeviceSummaryRow*>(view->itemWidget(view->topLevelItem(i), 1));
                row && row->titleText() == text)
                found << view->topLevelItem(i);
        // Stops here on an unknown text, because first() must not be called on an empty list.
        QVERIFY(!found.isEmpty());
        found.first()->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    // The click may return before the save is finished, so callers wait for received, for the
    // dialogs to close or for a short time before they check.
    void save() { QTest::mouseClick(dialog->saveButton(), Qt::LeftButton); }
    // The tab row's new buttons show once the queued show events ran.
    bool marked(const QString& key) {
        QCoreApplication::processEvents();
        return dialog->showsMarker(key);
    }
    // The pixels of the tab's marker, as the dialog draws them, that are the marker red.
    int drawnRedPixels(const QString& key) {
        QCoreApplication::processEvents();
        // Several widgets can bear the marker's name while some are hidden, so just a visible one
        // is measured. The result -1 means that none is visible, which differs from 0, a marker
        // drawn without the red.
        QWidget* marker = nullptr;
        for (QWidget* w : dialog->findChildren<QWidget*>(QStringLiteral("tabErrorMarker:") + key))
            if (w->isVisible()) marker = w;
        if (!marker) return -1;
        // The whole dialog is grabbed and the marker's area cut out of it, so the colours are
        // those drawn in place. Blended edge pixels do not equal the exact red and are not
        // counted. QRect's bottom() and right() lie inside the area, hence the <= in both loops.
        const QImage shot = dialog->grab().toImage();
        const QRect area(marker->mapTo(dialog, QPoint(0, 0)), marker->size());
        int red = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (shot.pixelColor(x, y) == QColor(198, 40, 40)) ++red;
        return red;
    }
};

// A user with something to lose in each respect that editing checks: an invitation code that must
// not be sent back, two dashboards to untick, and a report id that no tree entry stands for.
RemoteUser existingUser() {
    RemoteUser user;
    user.id = QStringLiteral("u-77");
    user.name = QStringLiteral("Lan Nguyen");
    user.email = QStringLiteral("lan@example.vn");
    user.phone = QStringLiteral("+84912345678");
    user.company = QStringLiteral("Hydro Co");
    user.inviteCode = VerificationCode{QStringLiteral("abc123"), 4102444800000, 2};
    user.appConfig.devices = {DeviceRef{QStringLiteral("dev-b")}};
    user.appConfig.dashboards = {PageRef{QStringLiteral("p1")}, PageRef{QStringLiteral("p2")}};
    user.appConfig.reports = {PageRef{QStringLiteral("r-gone")}};
    return user;
}
}  // namespace

class RemoteUserDetailPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }

    // The name rows test both sides of each limit: 1 and 21 characters fail, 2 and 20 pass. An
    // empty cell stands for a missing value, which is allowed for the phone and refused for the
    // e-mail.
    void informationRule_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("valid");
        QTest::newRow("complete, no phone") << "Lan" << "lan@example.vn" << "" << true;
        QTest::newRow("1-character name") << "L" << "lan@example.vn" << "" << false;
        QTest::newRow("2-character name") << "Lu" << "lan@example.vn" << "" << true;
        QTest::newRow("20-character name") << QString(20, u'n') << "lan@example.vn" << "" << true;
        QTest::newRow("21-character name") << QString(21, u'n') << "lan@example.vn" << "" << false;
        QTest::newRow("no e-mail") << "Lan" << "" << "" << false;
        QTest::newRow("bad e-mail") << "Lan" << "lan@" << "" << false;
        QTest::newRow("international phone") << "Lan" << "lan@example.vn" << "+84912345678" << true;
        QTest::newRow("phone without plus") << "Lan" << "lan@example.vn" << "84912345678" << true;
        QTest::newRow("short phone") << "Lan" << "lan@example.vn" << "+8491" << false;
        QTest::newRow("no country code") << "Lan" << "lan@example.vn" << "0912345678" << false;
    }
    void informationRule() {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, phone);
        QFETCH(bool, valid);
        // The columns hold plain strings, so an empty one is turned into an absent value here. The
        // row "no e-mail" thus tests a missing address and not an empty one.
        auto opt = [](const QString& s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
        // The three members left without a value are not required: the valid rows pass without
        // them.
        QCOMPARE(isRemoteUserInfoValid(RemoteUserInfo{std::nullopt, opt(name), opt(email), std::nullopt, opt(phone), std::nullopt}),
                 valid);
    }

    // A new user with name, e-mail and one device: id "", no codes, six empty page lists.
    void newUserIsBuilt() {
        // Declared before the dialog's holder and therefore destroyed after it, so the dialog is
        // closed while the fixture still exists. The other tests keep the same order.
        ShellFixture fixture(testsupport::remotePlant());
        fixture.login(QStringLiteral("root"));
        Opened opened;
        QCOMPARE(opened.dialog->title(), QStringLiteral("Add User"));
        opened.type("nameField", QStringLiteral("Lan Nguyen"));
        opened.type("emailField", QStringLiteral("lan@example.vn"));
        opened.type("companyField", QStringLiteral("Hydro Co"));
        opened.tab(QStringLiteral("device"));
        QCOMPARE(opened.tree()->topLevelItemCount(), 2);
        auto* first = qobject_cast<DeviceSummaryRow*>(opened.tree()->itemWidget(opened.tree()->topLevelItem(0), 1));
        QVERIFY(first);
        QCOMPARE(first->titleText(), QStringLiteral("Main feeder  |  Database ID: 1"));
        // The row is chosen by its visible title, and the comparison below expects "dev-b", so
        // this also proves that the title and the id belong to the same device.
        opened.tick(QStringLiteral("Pump house  |  Database ID: 2"), true);
        opened.save();
        QTRY_COMPARE_WITH_TIMEOUT(opened.received.size(), 1, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
        // Comparing the whole JSON also catches a missing or additional key. Fields left empty
        // must be sent as null, and scopes without a tick as empty arrays.
        const Json sent = opened.received.first().toJson();
        const Json empty = Json::array();
        QVERIFY(sent == (Json{{"id", ""}, {"name", "Lan Nguyen"}, {"email", "lan@example.vn"}, {"inviteCode", nullptr},
                              {"confirmCode", nullptr}, {"company", "Hydro Co"}, {"phone", nullptr}, {"otherInfo", nullptr},
                              {"appConfig", Json{{"devices", Json::array({Json{{"id", "dev-b"}}})}, {"dashboards", empty},
                                                 {"diagrams", empty}, {"controls", empty}, {"trends", empty},
                                                 {"alarms", empty}, {"reports", empty}}}}));
    }

    // No message and no marker before the first Save; after it only the incomplete tab is
    // marked, and the markers follow every change from then on.
    void markersFollowTheForm() {
        ShellFixture fixture(testsupport::remotePlant());
        fixture.login(QStringLiteral("root"));
        Opened opened;
        QVERIFY(!opened.field("nameField")->messageShown());
        QVERIFY(!opened.marked(QStringLiteral("information")));
        opened.type("nameField", QStringLiteral("Lan"));
        opened.type("emailField", QStringLiteral("lan@example.vn"));
        opened.save();
        // Nothing is expected to happen, so there is no condition to wait for. The pause gives a
        // wrongly started save time to reach the callback before received is checked.
        QTest::qWait(50);
        QVERIFY(opened.received.isEmpty());
        QVERIFY(opened.dialog->submitted());
        QVERIFY(!opened.marked(QStringLiteral("information")));
        QVERIFY(opened.marked(QStringLiteral("device")));
        opened.tab(QStringLiteral("device"));
        opened.tick(QStringLiteral("Main feeder  |  Database ID: 1"), true);
        QVERIFY(!opened.marked(QStringLiteral("device")));
        // Clears the name, so the information tab becomes incomplete and gets its marker without a
        // second Save.
        opened.type("nameField", QString());
        QVERIFY(opened.marked(QStringLiteral("information")));
        AppTextField* name = opened.field("nameField");
        QVERIFY(name->messageShown());
        QCOMPARE(name->message(), QStringLiteral("At least 2 characters"));
        // One character above the limit of 20. The field takes the whole input and reports it
        // instead of cutting it off.
        opened.type("nameField", QString(21, u'x'));
        QCOMPARE(opened.field("nameField")->message(), QStringLiteral("Exceeds the maximum length of 20 characters"));
        // The name is still too long at this point, so each field has to show its own message
        // regardless of the others.
        opened.type("phoneField", QStringLiteral("+12"));
        QVERIFY(opened.field("phoneField")->messageShown());
        QCOMPARE(opened.field("phoneField")->message(), QStringLiteral("Invalid phone number"));
        opened.type("emailField", QStringLiteral("nobody"));
        QCOMPARE(opened.field("emailField")->message(), QStringLiteral("Invalid email address"));
        QVERIFY(opened.received.isEmpty());
    }

    // Everything invalid: both tabs marked and nothing handed on.
    void emptyFormMarksBothTabs() {
        ShellFixture fixture(testsupport::remotePlant());
        fixture.login(QStringLiteral("root"));
        Opened opened;
        opened.save();
        QTest::qWait(50);
        QVERIFY(opened.marked(QStringLiteral("information")));
        QVERIFY(opened.marked(QStringLiteral("device")));
        // The dashboard tab is just as empty as the device tab but is not marked: a user needs a
        // device, while pages are optional.
        QVERIFY(!opened.marked(QStringLiteral("dashboard")));
        // Drawn red: the glyph's solid part is the marker red, though it sits in the tab's button.
        QVERIFY2(opened.drawnRedPixels(QStringLiteral("information")) > 20,
                 qPrintable(QString::number(opened.drawnRedPixels(QStringLiteral("information")))));
        // In the failure text -1 means that no marker was visible, and 0 to 20 that one was
        // visible with too little red.
        QVERIFY2(opened.drawnRedPixels(QStringLiteral("device")) > 20,
                 qPrintable(QString::number(opened.drawnRedPixels(QStringLiteral("device")))));
        QVERIFY(opened.received.isEmpty());
    }

    // Editing keeps the id and the scopes as loaded (also ids the trees do not show); the
    // codes are not sent back; unticking every dashboard sends an empty list.
    void editingKeepsIdAndScopes() {
        ShellFixture fixture(testsupport::remotePlant());
        fixture.login(QStringLiteral("root"));
        Opened opened(existingUser());
        QCOMPARE(opened.field("nameField")->text(), QStringLiteral("Lan Nguyen"));
        QCOMPARE(opened.field("phoneField")->text(), QStringLiteral("+84912345678"));
        opened.tab(QStringLiteral("dashboard"));
        auto* tree = qobject_cast<NodeTreeView*>(opened.tree());
        QVERIFY(tree);
        // existingUser() lists p1 before p2, so the reversed order here shows that the ids come
        // from walking the tree and not from the loaded list.
        QCOMPARE(tree->tickedIds(), (QStringList{"p2", "p1"}));  // depth first: Building A / Floor 1, then Overview
        opened.tick(QStringLiteral("Overview"), false);
        opened.tick(QStringLiteral("Floor 1"), false);
        opened.save();
        QTRY_COMPARE_WITH_TIMEOUT(opened.received.size(), 1, 3000);
        const RemoteUser& sent = opened.received.first();
        QCOMPARE(sent.id, QStringLiteral("u-77"));
        QVERIFY(!sent.inviteCode && !sent.confirmCode);
        QCOMPARE(sent.appConfig.devices, (QList<DeviceRef>{DeviceRef{QStringLiteral("dev-b")}}));
        QVERIFY(sent.appConfig.dashboards.isEmpty());
        // The reports tab was never opened, and its id has no entry to tick, yet it must come back
        // unchanged.
        QCOMPARE(sent.appConfig.reports, (QList<PageRef>{PageRef{QStringLiteral("r-gone")}}));
        QCOMPARE(sent.company, std::optional<QString>(QStringLiteral("Hydro Co")));
    }

    // A callback answering false: the dialog stays with everything entered.
    void refusedSaveKeepsTheDialog() {
        ShellFixture fixture(testsupport::remotePlant());
        fixture.login(QStringLiteral("root"));
        Opened opened(existingUser());
        // The callback reads answer when it runs, so setting it after the dialog has opened but
        // before the save is early enough.
        opened.answer = false;
        opened.type("nameField", QStringLiteral("Lan N."));
        opened.save();
        QTRY_COMPARE_WITH_TIMEOUT(opened.received.size(), 1, 3000);
        // An open dialog proves nothing while the save is still running. Once the indicator is
        // gone the answer false has been handled, and the dialog must still be there.
        QTRY_VERIFY_WITH_TIMEOUT(!opened.window.findChild<SavingIndicator*>(), 3000);
        QCOMPARE(openDialogs().size(), 1);
        QCOMPARE(opened.field("nameField")->text(), QStringLiteral("Lan N."));
    }
};

// Registers the class with the test runner. The class has Q_OBJECT and is defined in a .cpp file,
// so its generated moc code has to be included below it.
KORVANA_TEST(RemoteUserDetailPageTest)
#include "RemoteUserDetailPageTest.moc"
