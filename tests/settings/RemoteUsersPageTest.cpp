// The User page of the gateway against its peer: the cards (URL line, codes, optional lines and
// buttons), add and update through the remote user dialog, reset, delete and the invitation with
// their confirmations, the gateway's refusals and their texts, the "user" section required
// before anything is sent, and the redraw after a "data" message of the gateway's socket.

#include "core/service/ServiceListener.h"
#include "settings/DevicesPage.h"
#include "settings/RemoteUserDetailPage.h"
#include "settings/RemoteUsersPage.h"
#include "settings/SettingsTabStrip.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/SmallViews.h"
#include "shell/ui/TextFields.h"
#include "tests/settings/RemoteFixture.h"
#include "tests/shell/PopupDriver.h"
#include "tests/support/ScopedLanguage.h"
#include "tests/support/TestRegistry.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

// Lets the enum be used as a test data column through addColumn and QFETCH. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(KVLocalizations::Kind)

using testsupport::answerDialog;
using testsupport::openDialogs;
using testsupport::RemoteFixture;
using testsupport::toastTitles;

namespace {
// A moment that many days from now in milliseconds, in the past for a negative count. The cast
// comes before the multiplication because 25 days are already 2,160,000,000 ms, more than a 32-bit
// int holds.
qint64 inDays(int days) { return QDateTime::currentMSecsSinceEpoch() + qint64(days) * 86400000; }

// A code is usable while its expiry lies ahead and uses remain. inDays(1) with 1 use is usable,
// inDays(-1) with 3 uses has expired, and inDays(1) with 0 uses is used up.
Json code(const char* text, qint64 expiredIn, int remain) {
    return Json{{"code", text}, {"expiredIn", expiredIn}, {"remainTimes", remain}};
}

// Allows one device unless told otherwise. The six page scopes are empty arrays and not null, the
// same form the dialog sends for a user without pages.
Json scopes(Json devices = Json::array({Json{{"id", "dev-a"}}})) {
    const Json empty = Json::array();
    return Json{{"devices", std::move(devices)}, {"dashboards", empty}, {"diagrams", empty}, {"controls", empty},
                {"trends", empty}, {"alarms", empty}, {"reports", empty}};
}

// Whatever is left out becomes null. The optional arguments run invite, confirm, phone, company,
// other, so the phone comes before the company although the object lists them the other way round.
Json user(const char* id, const char* name, const char* email, Json invite = nullptr, Json confirm = nullptr,
          Json phone = nullptr, Json company = nullptr, Json other = nullptr) {
    return Json{{"id", id}, {"name", name}, {"email", email}, {"inviteCode", std::move(invite)},
                {"confirmCode", std::move(confirm)}, {"company", std::move(company)}, {"phone", std::move(phone)},
                {"otherInfo", std::move(other)}, {"appConfig", scopes()}};
}

// The host is taken as Json so that a test can pass nullptr for a setting without a host. The
// explicit Json(nullptr) gives both branches of the conditional the same type.
Json setting(Json host, bool ssl = false) {
    return Json{{"host", std::move(host)}, {"localPort", 8080},
                {"ssl", ssl ? Json{{"cert", Json{{"name", "c.pem"}, {"data", "C"}}}, {"key", Json{{"name", "k.pem"}, {"data", "K"}}}}
                            : Json(nullptr)}};
}

// Shows the page in a window of its own. The page is a child of the window and is deleted with it.
// Unlike the holder in the dialog's test this one closes no dialogs, so a test that leaves one
// open has to cancel it.
struct Shown {
    QWidget window;
    RemoteUsersPage* page;
    Shown() {
        page = new RemoteUsersPage(&window);
        window.resize(1000, 700);
        // No layout manages the page, so it is given the window's size by hand. The 1000 pixels
        // set here are the width that the long name is tested against.
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Runs the pending events first, so that a queued redraw is done before the cards are read.
    // Null means that no card has this exact address. Tests look a card up again after the users
    // change and do not keep the pointer.
    RemoteUserCard* card(const QString& email) const {
        QCoreApplication::processEvents();
        for (RemoteUserCard* c : page->cards())
            if (c->user().email == email) return c;
        return nullptr;
    }
    // The addresses in the order of the cards, so comparing the list checks both which users are
    // shown and how they are sorted. The retrying checks call it again until the redraw has
    // happened.
    QStringList emails() const {
        QCoreApplication::processEvents();
        QStringList out;
        for (RemoteUserCard* c : page->cards()) out << c->user().email;
        return out;
    }
    RemoteUserDetailPage* openDetail(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        RemoteUserDetailPage* dialog = nullptr;
        // QTRY_VERIFY leaves its function with a bare return, which a function returning a pointer
        // does not allow. The lambda gives it a void function to leave.
        [&] { QTRY_VERIFY_WITH_TIMEOUT((dialog = window.findChild<RemoteUserDetailPage*>()) && dialog->isVisible(), 3000); }();
        return dialog;
    }
};

// Selects the information tab first, since the field is searched on the current page. The old
// content is deleted before typing, so this also replaces a value that was loaded for editing.
void typeInto(RemoteUserDetailPage* dialog, const char* field, const QString& text) {
    dialog->strip()->selectKey(QStringLiteral("information"));
    QCoreApplication::processEvents();
    QLineEdit* edit = dialog->strip()->currentPage()->findChild<AppTextField*>(QString::fromLatin1(field))->lineEdit();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Expects the full title of the summary row, with the database ID. The title is in the widget of
// column 1, while the box to tick is in column 0 of the same item.
void allowDevice(RemoteUserDetailPage* dialog, const QString& label) {
    dialog->strip()->selectKey(QStringLiteral("device"));
    QCoreApplication::processEvents();
    auto* tree = qobject_cast<QTreeWidget*>(dialog->strip()->currentPage());
    QVERIFY(tree);
    // Each device shows its summary row ("<name>  |  Database ID: <id>") beside its box.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (auto* row = qobject_cast<DeviceSummaryRow*>(tree->itemWidget(tree->topLevelItem(i), 1));
            row && row->titleText() == label) {
            tree->topLevelItem(i)->setCheckState(0, Qt::Checked);
            return;
        }
    // Reached just when no row matched, because a match returns from inside the loop.
    QFAIL("no such device");
}

// Fills a new user and saves.
void fillNewUser(RemoteUserDetailPage* dialog, const QString& email) {
    // All values except the address are fixed and valid, so whether the gateway accepts the user
    // depends on the address or on a scripted answer. The final click starts the save, and the
    // caller waits for its outcome.
    typeInto(dialog, "nameField", QStringLiteral("Minh Tran"));
    typeInto(dialog, "emailField", email);
    typeInto(dialog, "phoneField", QStringLiteral("+84912345678"));
    allowDevice(dialog, QStringLiteral("Main feeder  |  Database ID: 1"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
}
}  // namespace

class RemoteUsersPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }

    void urlLine_data() {
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("host");  // "-": none
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<QString>("url");  // "-": none
        QTest::newRow("no setting") << false << "-" << false << "-";
        QTest::newRow("no host") << true << "-" << true << "-";
        QTest::newRow("empty host") << true << "" << false << "-";
        QTest::newRow("host with SSL") << true << "plant.example.com" << true << "https://plant.example.com";
        QTest::newRow("host without SSL") << true << "plant.example.com" << false << "http://plant.example.com";
        QTest::newRow("URL kept") << true << "http://plant.example.com:81" << true << "http://plant.example.com:81";
    }
    void urlLine() {
        QFETCH(bool, held);
        QFETCH(QString, host);
        QFETCH(bool, ssl);
        QFETCH(QString, url);
        std::optional<RemoteAccessSetting> setting;
        if (held) {
            // "-" becomes a missing host and "" stays an empty one, two different inputs that must
            // both give no URL. When held is false, the setting itself is missing.
            setting = RemoteAccessSetting{host == "-" ? std::nullopt : std::optional<QString>(host), 8080, std::nullopt};
            if (ssl) setting->ssl = SslSetting{NamedFile{QStringLiteral("c"), QStringLiteral("C")}, NamedFile{QStringLiteral("k"), QStringLiteral("K")}};
        }
        QCOMPARE(remoteAccessUrl(setting), url == "-" ? std::nullopt : std::optional<QString>(url));
    }

    // What each card shows: usable codes in the selectable blue block, unusable ones in red,
    // the optional lines only when filled, Send invitation only with a URL and a usable code.
    void cards() {
        RemoteFixture fixture(testsupport::remotePlant());
        fixture.login(QStringLiteral("root"));
        // Each user stands for one state. The first has a usable invitation. The second has an
        // expired one beside a usable confirmation code, and an empty text as other information.
        // The third has no uses left and a confirmation code past its date, with an empty phone
        // and a null company.
        fixture.changeRemote(Json{{"setting", setting("plant.example.com", true)},
                                  {"user", Json::array({user("u1", "Usable", "a@example.com", code("INV1", inDays(1), 1)),
                                                        user("u2", "Expired", "b@example.com", code("INV2", inDays(-1), 3),
                                                             code("CNF2", inDays(1), 2), "+84912345678", "Hydro Co", ""),
                                                        user("u3", "Used up", "c@example.com", code("INV3", inDays(1), 0),
                                                             code("CNF3", inDays(-1), 1), "", nullptr, "night shift")})}});
        Shown shown;
        QCOMPARE(shown.emails(), (QStringList{"a@example.com", "b@example.com", "c@example.com"}));
        QVERIFY(shown.page->addButton());
        RemoteUserCard* usable = shown.card(QStringLiteral("a@example.com"));
        // The comparison covers the order of the lines and the spaces after the colon, which are
        // two for the plain fields and one for the URL and the codes.
        QCOMPARE(usable->lines(), (QStringList{"Name:  Usable", "URL: https://plant.example.com", "Email:  a@example.com",
                                               "Invitation code: INV1"}));
        QVERIFY(usable->inviteButton());
        RemoteUserCard* expired = shown.card(QStringLiteral("b@example.com"));
        // The other information was sent as an empty text and gets no line, just as a null value
        // gets none.
        QCOMPARE(expired->lines(), (QStringList{"Name:  Expired", "URL: https://plant.example.com", "Email:  b@example.com",
                                                "Invitation code: INV2", "Confirmation code: CNF2", "Phone:  +84912345678",
                                                "Company:  Hydro Co"}));
        // The confirmation code of this user is usable, yet there is no button: the invitation
        // code alone decides.
        QVERIFY(!expired->inviteButton());
        // Takes the first label that starts with the text and reads the colour from its palette.
        // Without such a label the colour is invalid and equals neither of the expected ones, so a
        // missing line fails the check as well.
        auto colourOf = [](RemoteUserCard* card, const QString& start) {
            for (QLabel* label : card->findChildren<QLabel*>())
                if (label->text().startsWith(start)) return label->palette().color(QPalette::WindowText);
            return QColor();
        };
        QCOMPARE(colourOf(expired, QStringLiteral("Invitation code")), QColor(198, 40, 40));
        QCOMPARE(colourOf(expired, QStringLiteral("Confirmation code")), QColor(2, 136, 209));
        RemoteUserCard* usedUp = shown.card(QStringLiteral("c@example.com"));
        QCOMPARE(usedUp->lines(), (QStringList{"Name:  Used up", "URL: https://plant.example.com", "Email:  c@example.com",
                                               "Invitation code: INV3", "Confirmation code: CNF3",
                                               "Other information:  night shift"}));
        // This code has one use left but its date has passed, so the date alone is enough to turn
        // it red.
        QCOMPARE(colourOf(usedUp, QStringLiteral("Confirmation code")), QColor(198, 40, 40));
        QVERIFY(!usedUp->inviteButton());
        for (RemoteUserCard* card : shown.page->cards()) QVERIFY(card->resetButton() && card->deleteButton());

        // Without a host: the URL line says so and nobody can be invited.
        fixture.changeRemote(Json{{"setting", setting(nullptr)}});
        // A second page built after the change. The change named just the setting, so the three
        // users are still there.
        Shown again;
        usable = again.card(QStringLiteral("a@example.com"));
        QVERIFY(usable->lines().contains(QStringLiteral("URL: Missing or bad domain")));
        // The first user still has a usable code, so the missing URL alone takes the button away.
        for (RemoteUserCard* card : again.page->cards()) QVERIFY(!card->inviteButton());
    }

    // The card's lines join a label and a value: a language switch rewrites them in place, the
    // label in the new language and the value as it was; the confirmation names the user.
    void cardLinesFollowALanguageSwitch_data() {
        QTest::addColumn<KVLocalizations::Kind>("language");
        QTest::addColumn<QStringList>("lines");
        // The codes, the number and the company are the same in both rows, because a switch may
        // translate the labels but must leave the values alone.
        QTest::newRow("vi") << KVLocalizations::Kind::Vi
                            << QStringList{"Tên:  Lan", "URL: Thiếu hoặc tên miền không hợp lệ", "Email:  a@example.com",
                                           "Mã mời: INV1", "Mã xác nhận: CNF1", "Điện thoại:  +84912345678",
                                           "Công ty:  Hydro Co"};
        QTest::newRow("zh_Hant") << KVLocalizations::Kind::ZhHant
                                 << QStringList{"名稱:  Lan", "URL: 缺失或無效的域名", "電子郵件:  a@example.com",
                                                "邀請碼: INV1", "確認碼: CNF1", "電話:  +84912345678", "公司:  Hydro Co"};
    }
    void cardLinesFollowALanguageSwitch() {
        QFETCH(KVLocalizations::Kind, language);
        QFETCH(QStringList, lines);
        // Declared first and so destroyed last, after the page and the fixture. The first
        // comparison below needs English as the starting language.
        const testsupport::ScopedLanguage restored(KVLocalizations::Kind::En);
        RemoteFixture fixture(testsupport::remotePlant());
        fixture.login(QStringLiteral("root"));
        fixture.changeRemote(Json{{"setting", setting(nullptr)},
                                  {"user", Json::array({user("u1", "Lan", "a@example.com", code("INV1", inDays(1), 1),
                                                             code("CNF1", inDays(-1), 1), "+84912345678", "Hydro Co")})}});
        Shown shown;
        QCOMPARE(shown.card(QStringLiteral("a@example.com"))->lines(),
                 (QStringList{"Name:  Lan", "URL: Missing or bad domain", "Email:  a@example.com", "Invitation code: INV1",
                              "Confirmation code: CNF1", "Phone:  +84912345678", "Company:  Hydro Co"}));
        // The question before a reset stays open through the switch; it names the user.
        QTest::mouseClick(shown.card(QStringLiteral("a@example.com"))->resetButton(), Qt::LeftButton);
        // The question must be open before the language changes. If it were built afterwards it
        // would have the new language from the start, and the test would not show that an open
        // dialog is rewritten.
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        switchLanguage(KVLocalizations(language));
        // The card is looked up on the page that was already shown, so the new lines come from
        // rewriting it and not from building another page.
        QCoreApplication::processEvents();
        QCOMPARE(shown.card(QStringLiteral("a@example.com"))->lines(), lines);
        QStringList dialogTexts;
        for (QLabel* label : openDialogs().first()->findChildren<QLabel*>()) dialogTexts << label->text();
        // The expected question in the language of the row, with the address unchanged inside it.
        // The two data rows are covered by the Chinese and the Vietnamese text.
        const QString question =
            localText(KVLocalizations(language), QStringLiteral("使用者 a@example.com 將被註銷，您可以再次邀請他們。是否繼續"),
                      QStringLiteral("Người dùng a@example.com sẽ bị đăng xuất và bạn có thể mời họ lại. Bạn có muốn tiếp tục không?"),
                      QString());
        QVERIFY2(dialogTexts.contains(question), qPrintable(dialogTexts.join(u'\n')));
        // The button is found by its translated text, so this also checks that the buttons of an
        // open dialog follow the switch.
        answerDialog(localText(KVLocalizations(language), QStringLiteral("取消"), QStringLiteral("Hủy"), QString()));
        // The size of a Json array is a size_t, and QCOMPARE wants the same type on both sides,
        // hence the cast.
        QCOMPARE(fixture.requestsTo(QStringLiteral("/user/reset")).size(), size_t(0));
        switchLanguage(KVLocalizations(KVLocalizations::Kind::En));
    }

    // A 20,000-character name: cut with "…" and whole in the tooltip; every button of the
    // card stays inside it.
    void longNameStaysOnItsCard() {
        RemoteFixture fixture(testsupport::remotePlant());
        fixture.login(QStringLiteral("root"));
        const std::string longName(20000, 'W');
        fixture.changeRemote(Json{{"setting", setting("plant.example.com")},
                                  {"user", Json::array({user("u1", longName.c_str(), "a@example.com", code("INV1", inDays(1), 1))})}});
        Shown shown;
        RemoteUserCard* card = shown.card(QStringLiteral("a@example.com"));
        QVERIFY(card);
        QCoreApplication::processEvents();
        // The card's rectangle is moved into window coordinates before the comparison. QRect's
        // right() is the left edge plus the width minus 1, so a card filling the 1000 pixels would
        // end at 999.
        QVERIFY(QRect(card->mapTo(&shown.window, QPoint(0, 0)), card->size()).right() <= shown.window.width());
        for (QAbstractButton* button : card->findChildren<QAbstractButton*>()) {
            // A hidden button may not have been laid out, so its geometry says nothing and is
            // skipped.
            if (!button->isVisible()) continue;
            const QRect r(button->mapTo(card, QPoint(0, 0)), button->size());
            QVERIFY2(card->rect().contains(r), qPrintable(button->objectName()));
        }
        // A card can have several such labels. The right one is found by the end of its text,
        // because the label "Name:" stands before the value. text() keeps the full content, while
        // shownText() is what fits on the card.
        ElidedLabel* title = nullptr;
        for (ElidedLabel* label : card->findChildren<ElidedLabel*>())
            if (label->text().endsWith(QString::fromStdString(longName))) title = label;
        QVERIFY(title);
        QVERIFY(title->shownText().endsWith(QStringLiteral("…")));
        QCOMPARE(title->toolTip(), title->text());
    }

    // Before the first remote configuration: no cards and no Add button.
    void nothingBeforeTheFirstConfiguration() {
        RemoteFixture fixture(testsupport::remotePlant());
        fixture.login(QStringLiteral("root"));
        Shown shown;
        // No remote configuration has been given to the fixture at this point. This differs from a
        // configuration without users, for which the Add button is there.
        QVERIFY(shown.page->cards().isEmpty());
        QVERIFY(!shown.page->addButton());
    }

    // Add: the sealed user reaches the gateway, the new card shows with its invitation; a
    // repeated address is refused with "User existed" and the dialog keeps its input; a
    // scripted 406 reads "Invalid email address".
    void addingUsers() {
        RemoteFixture fixture(testsupport::remotePlant());
        // This account passes the check for the "user" section that "clerk" fails in
        // withoutTheUserSectionNothingIsSent.
        fixture.login(QStringLiteral("gatekeeper"));
        // A setting without users is enough for the Add button. Its host is also needed later,
        // because the new card shows the invite button just when there is a URL.
        fixture.changeRemote(Json{{"setting", setting("plant.example.com")}});
        Shown shown;
        RemoteUserDetailPage* dialog = shown.openDetail(shown.page->addButton());
        QCOMPARE(dialog->title(), QStringLiteral("Add User"));
        fillNewUser(dialog, QStringLiteral("minh@example.com"));
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(toastTitles(&shown.window), QStringList{"Successfully"}, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(shown.emails(), QStringList{"minh@example.com"}, 3000);
        // What the peer recorded, including its own verdict on the signature and the seal. The
        // payload is the opened content, so the phone number can be read in it.
        const Json created = fixture.requestsTo(QStringLiteral("/user/create"));
        QCOMPARE(created.size(), size_t(1));
        QCOMPARE(created[0]["signatureOk"], Json(true));
        QCOMPARE(created[0]["sealOk"], Json(true));
        QCOMPARE(created[0]["status"], Json(200));
        QVERIFY(created[0]["payload"]["phone"] == "+84912345678");
        // The dialog sends no code for a new user, so a button here means that the gateway issued
        // a usable invitation and that the page has loaded it.
        QVERIFY(shown.card(QStringLiteral("minh@example.com"))->inviteButton());

        dialog = shown.openDetail(shown.page->addButton());
        // The same address in other letter case. It must count as a repetition, so the gateway
        // compares addresses without regard to case.
        fillNewUser(dialog, QStringLiteral("MINH@example.com"));
        // Looks for the text among the toasts and does not compare the whole list, since the one
        // from the first save may still be showing.
        QTRY_VERIFY_WITH_TIMEOUT(toastTitles(&shown.window).contains(QStringLiteral("User existed")), 5000);
        // Waits until the refused save is over, so that the dialog takes input again before the
        // next address is typed.
        QTRY_VERIFY_WITH_TIMEOUT(!shown.window.findChild<SavingIndicator*>(), 3000);
        QCOMPARE(openDialogs().size(), 1);
        fixture.fault(QStringLiteral("/user/create"), 406);
        // Just the address is typed again. The save can reach the gateway because the dialog kept
        // the name, the phone and the device from the refused attempt.
        typeInto(dialog, "emailField", QStringLiteral("other@example.com"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(toastTitles(&shown.window).contains(QStringLiteral("Invalid email address")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.window.findChild<SavingIndicator*>(), 3000);
        QCOMPARE(openDialogs().size(), 1);
        // After two refusals the list still holds just the first user.
        QCOMPARE(shown.emails(), QStringList{"minh@example.com"});
        QVERIFY(fixture.log().contains(QStringLiteral("addUser error: ApiError(code: 409")));
        QVERIFY(fixture.log().contains(QStringLiteral("AddUserError: RestfulCode.conflict")));
        // The failures are logged with their codes, but the user's phone number must not appear in
        // the log.
        QVERIFY(!fixture.log().contains(QStringLiteral("+84912345678")));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
    }

    // Update: the edited user goes out without codes; the gateway keeps its codes; a 409 reads
    // "User existed".
    void updatingAUser() {
        RemoteFixture fixture(testsupport::remotePlant());
        fixture.login(QStringLiteral("root"));
        // Two users are needed so that the first can be given the address of the second. Just the
        // first has a code, which must survive the update.
        fixture.changeRemote(Json{{"setting", setting("plant.example.com")},
                                  {"user", Json::array({user("u1", "Lan", "lan@example.com", code("INV1", inDays(1), 2)),
                                                        user("u2", "Hoa", "hoa@example.com")})}});
        Shown shown;
        RemoteUserDetailPage* dialog =
            shown.openDetail(shown.card(QStringLiteral("lan@example.com"))->editButton());
        QCOMPARE(dialog->title(), QStringLiteral("Update User"));
        typeInto(dialog, "emailField", QStringLiteral("hoa@example.com"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(toastTitles(&shown.window).contains(QStringLiteral("User existed")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.window.findChild<SavingIndicator*>(), 3000);
        // The second attempt is made in the same open dialog, after the refused one has ended.
        typeInto(dialog, "emailField", QStringLiteral("lan.nguyen@example.com"));
        typeInto(dialog, "companyField", QStringLiteral("Hydro Co"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 5000);
        const Json updates = fixture.requestsTo(QStringLiteral("/user/update"));
        // The refused attempt was recorded as well, so index 0 is the conflict and index 1 the
        // accepted update that the following checks read.
        QCOMPARE(updates.size(), size_t(2));
        QVERIFY(updates[1]["sealOk"] == Json(true));
        QVERIFY(updates[1]["payload"]["id"] == "u1");
        QVERIFY(updates[1]["payload"]["inviteCode"].is_null());
        // The card is searched by its new address, so it is null until the redraw after the
        // update. Waiting here makes the lookup below reliable.
        QTRY_VERIFY_WITH_TIMEOUT(shown.card(QStringLiteral("lan.nguyen@example.com")), 3000);
        RemoteUserCard* card = shown.card(QStringLiteral("lan.nguyen@example.com"));
        QVERIFY(card->lines().contains(QStringLiteral("Invitation code: INV1")));  // kept by the gateway
        QVERIFY(card->lines().contains(QStringLiteral("Company:  Hydro Co")));
    }

    // Reset and delete ask first; only the confirming answer sends; deleting the last user
    // leaves the Add button.
    void resetAndDelete() {
        RemoteFixture fixture(testsupport::remotePlant());
        fixture.login(QStringLiteral("root"));
        // There is no setting here, so reset and delete have to work without a URL. The usable
        // confirmation code is what the reset is expected to remove.
        fixture.changeRemote(Json{{"user", Json::array({user("u1", "Lan", "lan@example.com", code("OLD", inDays(-1), 0),
                                                             code("CNF", inDays(1), 1))})}});
        Shown shown;
        QTest::mouseClick(shown.card(QStringLiteral("lan@example.com"))->resetButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        QCOMPARE(openDialogs().first()->title(), QStringLiteral("Reset user"));
        QVERIFY(openDialogs().first()->findChild<QLabel*>() != nullptr);
        // The dialog has several labels and their order is not relied on, so the question counts
        // as shown when any one of them has exactly this text.
        bool contentShown = false;
        for (QLabel* label : openDialogs().first()->findChildren<QLabel*>())
            contentShown |= label->text() ==
                            "User lan@example.com will be logged out and you can invite them again. Do you want to continue?";
        QVERIFY(contentShown);
        answerDialog(QStringLiteral("Cancel"));
        // Cancel has closed the question without a request, so the single reset counted further
        // down comes from the second click.
        QCOMPARE(fixture.requestsTo(QStringLiteral("/user/reset")).size(), size_t(0));
        QTest::mouseClick(shown.card(QStringLiteral("lan@example.com"))->resetButton(), Qt::LeftButton);
        answerDialog(QStringLiteral("Submit"));
        QTRY_COMPARE_WITH_TIMEOUT(toastTitles(&shown.window), QStringList{"Successfully"}, 5000);
        const Json resets = fixture.requestsTo(QStringLiteral("/user/reset"));
        QCOMPARE(resets.size(), size_t(1));
        QVERIFY(resets[0]["payload"] == (Json{{"id", "u1"}}));
        // The success toast and the redraw are separate events, so the card is looked up again on
        // each retry until the confirmation line is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!shown.card(QStringLiteral("lan@example.com"))->lines().contains(QStringLiteral("Confirmation code: CNF")),
                                 3000);

        QTest::mouseClick(shown.card(QStringLiteral("lan@example.com"))->deleteButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        QCOMPARE(openDialogs().first()->title(), QStringLiteral("Delete User"));
        answerDialog(QStringLiteral("Delete"));
        QTRY_VERIFY_WITH_TIMEOUT(shown.emails().isEmpty(), 5000);
        QVERIFY(fixture.requestsTo(QStringLiteral("/user/delete"))[0]["payload"] == (Json{{"id", "u1"}}));
        // The configuration still exists with an empty user list, so the Add button stays, unlike
        // before the first configuration.
        QVERIFY(shown.page->addButton());
        // Checks the gateway's own state, not just what the page shows.
        QVERIFY(fixture.remote()["user"].empty());
    }

    // The invitation: the address without a stray "$"; the gateway records it; nothing changes
    // on the page; a 406 reads "Failed to send invitation email", another failure "Failed".
    void sendingTheInvitation_data() {
        // A status of 0 means that no failure is scripted and the peer answers by itself. Other
        // values are the status it is made to return.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        QTest::newRow("sent") << 0 << "Successfully";
        QTest::newRow("not acceptable") << 406 << "Failed to send invitation email";
        QTest::newRow("gateway error") << 500 << "Failed";
    }
    void sendingTheInvitation() {
        QFETCH(int, status);
        QFETCH(QString, toast);
        RemoteFixture fixture(testsupport::remotePlant());
        fixture.login(QStringLiteral("root"));
        fixture.changeRemote(Json{{"setting", setting("plant.example.com")},
                                  {"user", Json::array({user("u1", "Lan", "lan@example.com", code("INV1", inDays(1), 2))})}});
        // Has to be scripted before the confirming answer, since that is what sends the request.
        if (status) fixture.fault(QStringLiteral("/user/send-invite-email"), status);
        // Taken before the click and compared at the end: an invitation must not change the
        // configuration. The configuration was loaded just above, so the version has a value.
        const QString versionBefore = *remoteConfigStore->version();
        Shown shown;
        QTest::mouseClick(shown.card(QStringLiteral("lan@example.com"))->inviteButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        QCOMPARE(openDialogs().first()->title(), QStringLiteral("Send invitation code"));
        bool contentShown = false;
        for (QLabel* label : openDialogs().first()->findChildren<QLabel*>())
            contentShown |= label->text() == "Are you sure you want to send invitation code to lan@example.com?";
        QVERIFY(contentShown);
        answerDialog(QStringLiteral("Submit"));
        // The whole list is compared, so exactly one toast may appear for one attempt.
        QTRY_COMPARE_WITH_TIMEOUT(toastTitles(&shown.window), QStringList{toast}, 5000);
        // Asks the peer which invitations it recorded: one when it answered by itself, none when
        // the failure was scripted.
        const Json writes = fixture.peer->control("GET", QStringLiteral("/_control/writes"));
        QCOMPARE(writes["invites"].size(), size_t(status ? 0 : 1));
        QCOMPARE(*remoteConfigStore->version(), versionBefore);
        QCOMPARE(shown.emails(), QStringList{"lan@example.com"});
        if (status) QVERIFY(fixture.log().contains(QStringLiteral("sendInviteEmail: RestfulCode.")));
    }

    // An account without the "user" section sends nothing; the page says "Failed".
    void withoutTheUserSectionNothingIsSent() {
        RemoteFixture fixture(testsupport::remotePlant());
        fixture.login(QStringLiteral("clerk"));
        fixture.changeRemote(Json{{"setting", setting("plant.example.com")},
                                  {"user", Json::array({user("u1", "Lan", "lan@example.com", code("INV1", inDays(1), 2))})}});
        // Removes what logging in and loading have recorded, so that the count of 0 further down
        // covers exactly the delete and the add attempt.
        fixture.peer->control("DELETE", QStringLiteral("/_control/requests"));
        Shown shown;
        // The buttons are there for this account too. The section is checked when the action is
        // carried out, after the question has been answered.
        QTest::mouseClick(shown.card(QStringLiteral("lan@example.com"))->deleteButton(), Qt::LeftButton);
        answerDialog(QStringLiteral("Delete"));
        QTRY_COMPARE_WITH_TIMEOUT(toastTitles(&shown.window), QStringList{"Failed"}, 5000);
        RemoteUserDetailPage* dialog = shown.openDetail(shown.page->addButton());
        fillNewUser(dialog, QStringLiteral("new@example.com"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown.window.findChild<SavingIndicator*>(), 3000);
        // A refusal on the client's side is treated like one from the gateway: the dialog stays
        // open with its input.
        QCOMPARE(openDialogs().size(), 1);
        // Counts all requests to the gateway and not just those to the user routes, so nothing may
        // have been sent for either action.
        QCOMPARE(fixture.peer->requests(QStringLiteral("gateway")).size(), size_t(0));
        QVERIFY(fixture.log().contains(QStringLiteral("DeleteUserError: DbErrorCode.notPrivileged")));
        QVERIFY(fixture.log().contains(QStringLiteral("AddUserError: DbErrorCode.notPrivileged")));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
    }

    // A "data" message on the gateway's socket: the client refreshes and the page shows the
    // gateway's users.
    void socketDataMessageRedraws() {
        RemoteFixture fixture(testsupport::remotePlant());
        fixture.login(QStringLiteral("root"));
        // Declared after the fixture and so destroyed before it, while the peer still exists.
        ListenGatewayService listener;
        listener.start();
        // Waits for the first load, so that the list is known and empty. Without it, the users
        // shown at the end could come from this first load and not from the message.
        QTRY_VERIFY_WITH_TIMEOUT(remoteConfigStore->users().has_value(), 5000);
        Shown shown;
        QVERIFY(shown.emails().isEmpty());
        // Changes the users at the peer without telling the client. This has to come before the
        // push, or the refresh could still read the old list.
        fixture.peer->control("POST", QStringLiteral("/_control/remote"),
                              Json{{"changes", Json{{"user", Json::array({user("u9", "Quang", "quang@example.com")})}}}});
        // The message carries no data, so the new user can reach the page just through a fresh
        // request to the gateway.
        fixture.peer->control("POST", QStringLiteral("/_control/sockets/push"),
                              Json{{"service", "gateway"}, {"type", "data"}, {"data", nullptr}});
        QTRY_COMPARE_WITH_TIMEOUT(shown.emails(), QStringList{"quang@example.com"}, 5000);
    }
};

// Registers the class with the test runner, and the include below brings in the moc code that
// Q_OBJECT needs for a class defined in a .cpp file.
KORVANA_TEST(RemoteUsersPageTest)
#include "RemoteUsersPageTest.moc"
