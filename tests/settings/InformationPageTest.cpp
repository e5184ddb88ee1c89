// The Information page and the title dialog as a user drives them: the title held by the
// repository, its edit dialog with the length rule, saving while the dialog stays open (closed
// on success, kept with the typed text on failure), the window title bar following at once.

#include "core/app/AppGlobals.h"
#include "core/app/Log.h"
#include "settings/InformationPage.h"
#include "shell/AppWindowBar.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Toast.h"
#include "tests/shell/PopupDriver.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/LogFolder.h"
#include "tests/support/TestRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using testsupport::openDialogs;

namespace {
// Drives the page, its title dialog and the window title bar with simulated clicks and keys,
// against the fake service that ShellFixture holds. A case builds a configuration, logs in as
// "someone", and only then shows the bar and the page in one window. After the input it compares
// the widgets with configRepository and with the sections the service has received. Saving is
// asynchronous, so success and refusals are waited for, while the length rule is checked right
// after the click. The window is declared after the fixture and so is destroyed before it.
Json withAccounts(const char* role, Json permissions, std::optional<std::string> title) {
    Json config{{"account", Json::array({ShellFixture::account("root", "secret", "root"),
                                         ShellFixture::account("someone", "secret", role, std::move(permissions))})}};
    // Without a title the "setting" key is left out altogether, which is not the same as an empty
    // title: the length cases expect std::nullopt from the repository after a cancelled edit.
    if (title) config["setting"] = Json{{"title", *title}};
    return config;
}

// Bar and page are children of window and are deleted with it, so the raw pointers hold for as
// long as the Shown does.
struct Shown {
    QWidget window;
    AppWindowBar* bar;
    InformationPage* page;
    Shown() {
        auto* column = new QVBoxLayout(&window);
        bar = new AppWindowBar({}, &window);
        page = new InformationPage(&window);
        column->addWidget(bar);
        column->addWidget(page, 1);
        window.resize(1000, 700);
        window.show();
        // A failure here returns from the constructor only. The test function goes on with the
        // window it got, already marked as failed.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    AppTitleDialog* openTitleDialog() {
        QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("editAppTitle")), Qt::LeftButton);
        AppTitleDialog* dialog = nullptr;
        // The macro leaves with a bare return on timeout, which a function returning a pointer
        // cannot contain, hence the lambda. After a timeout the caller gets null or a dialog that
        // is not visible yet.
        [&] { QTRY_VERIFY_WITH_TIMEOUT((dialog = window.findChild<AppTitleDialog*>()) && dialog->isVisible(), 3000); }();
        return dialog;
    }
    QStringList toasts() const {
        QStringList out;
        for (ToastBar* toast : visibleToasts(&window)) out << toast->title();
        return out;
    }
};

// The old text is deleted by a key of its own, because typing an empty string sends no keys and
// would otherwise leave the field as it was.
void typeInto(AppTitleDialog* dialog, const QString& text) {
    QLineEdit* edit = dialog->field()->lineEdit();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}
}  // namespace

class InformationPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }

    void showsTitleNameAndVersion() {
        // The dash and the Chinese characters also check that the title survives the way from the
        // JSON's UTF-8 to QString.
        ShellFixture fixture(withAccounts("admin", Json::array({"information"}), "Plant 7 — 工廠"));
        fixture.login(QStringLiteral("someone"));
        Shown shown;
        QCOMPARE(shown.page->shownTitle(), QStringLiteral("Plant 7 — 工廠"));
        QStringList texts;
        for (QLabel* label : shown.page->findChildren<QLabel*>()) texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("Name: Korvana")));
        QVERIFY(texts.contains(QStringLiteral("Version: ") + appVersionText()));
        QVERIFY(texts.contains(QStringLiteral("Application information")));
    }

    // The length rule: the message shows only after Save, then follows every change.
    void titleLengths_data() {
        // The rows stand on both sides of each limit: 3 and 4 characters, 100 and 101. For the
        // saved rows the message column is not read.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << false << "At least 4 characters";
        QTest::newRow("3 characters") << "abc" << false << "At least 4 characters";
        QTest::newRow("4 characters") << "abcd" << true << "";
        // Two blanks, a letter and a blank make 4 characters. The stored title is compared with
        // the typed text, so trimming it to "a" would fail the row.
        QTest::newRow("blanks count") << "  a " << true << "";
        QTest::newRow("100 characters") << QString(100, u'x') << true << "";
        QTest::newRow("101 characters") << QString(101, u'x') << false << "Exceeds the maximum length of 100 characters";
    }
    void titleLengths() {
        QFETCH(QString, typed);
        QFETCH(bool, saved);
        QFETCH(QString, message);
        ShellFixture fixture(withAccounts("admin", Json::array({"information"}), std::nullopt));
        fixture.login(QStringLiteral("someone"));
        Shown shown;
        QCOMPARE(shown.page->shownTitle(), QString());
        AppTitleDialog* dialog = shown.openTitleDialog();
        QCOMPARE(dialog->field()->text(), QString());  // nothing stored: the dialog starts empty
        typeInto(dialog, typed);
        QVERIFY(!dialog->field()->messageShown());  // no message before the first Save
        // Counted after the login and before Save, so that a difference can come only from this
        // Save.
        const int sent = int(fixture.service->sections.size());
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        if (saved) {
            QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
            QCOMPARE(configRepository->appTitle(), std::optional<QString>(typed));
            QTRY_COMPARE_WITH_TIMEOUT(shown.page->shownTitle(), typed, 3000);
            QCOMPARE(shown.toasts(), QStringList{"Successfully"});
        } else {
            // No waiting here: the rule has to answer within the click itself, before anything
            // could be sent.
            QVERIFY(dialog->field()->messageShown());
            QCOMPARE(dialog->field()->message(), message);
            QCOMPARE(fixture.service->sections.size(), sent);  // nothing sent
            // The message sits whole below the box, inside the card, whatever its lines.
            QCoreApplication::processEvents();
            QLabel* note = nullptr;
            for (QLabel* label : dialog->field()->findChildren<QLabel*>())
                if (label->isVisible() && label->text() == message) note = label;
            QVERIFY(note);
            QLineEdit* box = dialog->field()->lineEdit();
            // Box, message and button have different parents, so their positions can be compared
            // only once all are mapped to the card.
            const QRect boxRect(box->mapTo(dialog->card(), QPoint(0, 0)), box->size());
            const QRect noteRect(note->mapTo(dialog->card(), QPoint(0, 0)), note->size());
            // QRect::bottom() is top + height - 1. A box at 40 with height 30 has its bottom at
            // 69, so a message starting at 69 passes and one at 68 fails.
            QVERIFY2(noteRect.top() >= boxRect.bottom(), qPrintable(QStringLiteral("%1 over %2").arg(noteRect.top()).arg(boxRect.bottom())));
            // A label lower than the height its text needs at this width would cut off wrapped
            // lines.
            QVERIFY(note->height() >= note->heightForWidth(note->width()));
            const QRect saveRect(dialog->saveButton()->mapTo(dialog->card(), QPoint(0, 0)), dialog->saveButton()->size());
            QVERIFY(noteRect.bottom() < saveRect.top());
            // The message follows the text from now on.
            typeInto(dialog, QStringLiteral("long enough"));
            // The 11 characters satisfy the rule, and the message goes without a second Save. The
            // Cancel that follows must still leave nothing stored.
            QVERIFY(!dialog->field()->messageShown());
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
            QCOMPARE(configRepository->appTitle(), std::nullopt);
        }
    }

    // Saved: the service receives the title setting; the window bar shows it at once.
    void savedTitleReachesTheWindowBar() {
        // This account has the role root and null instead of a permission list, and its save must
        // go through all the same.
        ShellFixture fixture(withAccounts("root", nullptr, "Old title"));
        fixture.login(QStringLiteral("someone"));
        Shown shown;
        QCOMPARE(shown.bar->titleLabel()->text(), QStringLiteral("Old title"));
        AppTitleDialog* dialog = shown.openTitleDialog();
        QCOMPARE(dialog->field()->text(), QStringLiteral("Old title"));
        QCOMPARE(dialog->title(), QStringLiteral("Title"));
        typeInto(dialog, QStringLiteral("North station"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
        QCOMPARE(fixture.service->sections.last(), QStringLiteral("setting"));
        // The whole object is compared, so a further key in the section would fail the test as
        // well.
        QVERIFY(fixture.service->config["setting"] == (Json{{"title", "North station"}}));
        QTRY_COMPARE_WITH_TIMEOUT(shown.bar->titleLabel()->text(), QStringLiteral("North station"), 3000);
        QCOMPARE(shown.page->shownTitle(), QStringLiteral("North station"));
    }

    // A failed save keeps the dialog open with the typed text and shows "Failed"; while the
    // service is answering, the saving indicator covers the dialog.
    void failedSaveKeepsTheDialogOpen_data() {
        // The two rows fail in different places: root may save but the service refuses, while the
        // admin holds only "account" and gets notPrivileged with the service willing.
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("logged");
        QTest::newRow("service refuses") << "root" << true << "SetAppTitleError: connection refused";
        QTest::newRow("no information section") << "admin" << false << "SetAppTitleError: DbErrorCode.notPrivileged";
    }
    void failedSaveKeepsTheDialogOpen() {
        QFETCH(QString, role);
        QFETCH(bool, refuse);
        QFETCH(QString, logged);
        QTemporaryDir logs;
        initLogger(logs.path());
        // Locals go in reverse order: the fixture first, then the logger is reset, and last the
        // folder it writes to is removed. This also holds when a failed check returns early.
        struct ResetLogger {
            ~ResetLogger() { resetLoggerForTests(); }
        } resetLogger;
        const std::string roleName = role.toStdString();
        ShellFixture fixture(withAccounts(roleName.c_str(), Json::array({"account"}), "Old title"));
        fixture.login(QStringLiteral("someone"));
        // Set after the login, so that neither the refusal nor the delay affects it. The 200 ms
        // leave time to see the saving indicator.
        fixture.service->refuse = refuse;
        fixture.service->answerDelayMs = 200;
        Shown shown;
        AppTitleDialog* dialog = shown.openTitleDialog();
        typeInto(dialog, QStringLiteral("New title"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // Only the row in which the service is asked and refuses has to show the indicator; the
        // other row makes no demand about it.
        if (refuse) QTRY_VERIFY_WITH_TIMEOUT(shown.window.findChild<SavingIndicator*>(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(shown.toasts(), QStringList{"Failed"}, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.window.findChild<SavingIndicator*>(), 3000);
        QCOMPARE(openDialogs().size(), 1);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->field()->text(), QStringLiteral("New title"));
        QCOMPARE(configRepository->appTitle(), std::optional<QString>(QStringLiteral("Old title")));
        // Polled, because the line may reach the folder later than the toast reaches the window.
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::logFolderText(logs.path()).contains(logged), 3000);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
    }
};

KORVANA_TEST(InformationPageTest)
#include "InformationPageTest.moc"
