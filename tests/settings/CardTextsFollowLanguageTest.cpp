// The rows of the settings cards and panes ("Database ID: 7", "Type: Electricity meter",
// "Permissions:  …", "Version: …", "Sound :") join a label and a value or a mark. A language switch
// rewrites them in place: the label, and a value that has wordings of its own (a model type, a
// duration, permission names), in the new language.

#include "core/app/AppGlobals.h"
#include "core/app/Formatting.h"
#include "core/model/Options.h"
#include "settings/AccountsPage.h"
#include "settings/DevicesPage.h"
#include "settings/InformationPage.h"
#include "settings/ModelsPage.h"
#include "settings/NotificationSettingsPage.h"
#include "shell/ui/LocalTexts.h"
#include "tests/settings/DeviceFixture.h"
#include "tests/support/TestRegistry.h"

#include <QLabel>
#include <QTest>

#include <functional>
#include <type_traits>

using namespace devicefixture;

// A text bound to its wordings never becomes a finished text of one language by itself.
static_assert(!std::is_convertible_v<Tr3Text, QString>);
// Both checks fail the build, not a test row. With an implicit conversion, code could pass such a
// text where a QString is wanted and be left with one language's wording that no switch can
// rewrite.
static_assert(!std::is_convertible_v<LocalText, QString>);

namespace {
using PageFactory = std::function<QWidget*(QWidget* parent)>;
// The row a page shows in a language.
using ExpectedRow = std::function<QString(const KVLocalizations&)>;

// Returns a function that builds the whole label for a language: the label's wording, then the
// separator, then the value for that language. The lambda copies the three char pointers, not the
// characters, so pass string literals, which live as long as the program. The wordings go in the
// order Chinese, Vietnamese, English, as localText() takes them.
ExpectedRow row(const char* zhHant, const char* vi, const char* en, const QString& separator,
                std::function<QString(const KVLocalizations&)> value) {
    return [=](const KVLocalizations& language) {
        return localText(language, QString::fromUtf8(zhHant), QString::fromUtf8(vi), QString::fromUtf8(en)) + separator +
               value(language);
    };
}

// A value that reads the same in each language. With fixed({}) it is empty, so the expected row
// ends at its separator: row(…, "Sound", " :", fixed({})) gives "Sound :" in English.
std::function<QString(const KVLocalizations&)> fixed(const QString& value) {
    return [value](const KVLocalizations&) { return value; };
}

// Collects the QLabels at every depth below the page, hidden ones included. The test looks for a
// whole label in this list, so a row split over two labels would not be found.
QStringList labelTexts(const QWidget* page) {
    QStringList texts;
    for (const QLabel* label : page->findChildren<QLabel*>()) texts << label->text();
    return texts;
}
}  // namespace

// Lets QTest columns and QFETCH carry these std::function types. The macro has to stand outside
// any namespace, which is why it follows the unnamed one.
Q_DECLARE_METATYPE(PageFactory)
Q_DECLARE_METATYPE(ExpectedRow)

class CardTextsFollowLanguageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before the data function, which already calls appVersionText() while it
    // builds its rows.
    void initTestCase() { useDefaultAppConfig(); }
    // Runs after each data row, also after a failed one. A row that passes ends in Chinese, so
    // without this the language would carry over to the next.
    void cleanup() { switchLanguage(KVLocalizations(KVLocalizations::Kind::En)); }

    void rowsFollowALanguageSwitch_data() {
        QTest::addColumn<PageFactory>("page");
        QTest::addColumn<ExpectedRow>("expected");
        // The rows hold factories, not pages, because a page must be built after the fixture has
        // loaded its configuration and signed in, and that happens in the test itself. The parent
        // passed in owns the page.
        const PageFactory devices = [](QWidget* parent) -> QWidget* { return new DevicesPage(parent); };
        const PageFactory models = [](QWidget* parent) -> QWidget* { return new ModelsPage(parent); };
        const PageFactory accounts = [](QWidget* parent) -> QWidget* { return new AccountsPage(parent); };
        const QString separator = QStringLiteral(": ");
        // The 7 is the number given to tcpDevice() in the test below; change both together.
        QTest::newRow("device id") << devices
                                   << row("數據庫ID", "ID cơ sở dữ liệu", "Database ID", separator, fixed(QStringLiteral("7")));
        // The value is a function of the language here, since the name of a model type has its own
        // wording. A row that renewed just its label would fail.
        QTest::newRow("device type") << devices << row("類型", "Loại", "Type", separator, [](const KVLocalizations& l) {
            return modelTypeLabel(ModelType::electricityMeter, l);
        });
        // The expected text is "Parameter:" with nothing after it, not even a space, so the
        // parameters themselves must stand in other labels.
        QTest::newRow("device parameters") << devices << row("參數", "Tham số", "Parameter", QStringLiteral(":"), fixed({}));
        // Both halves change with the language: the label, and the wording that formatDuration()
        // gives to 60.
        QTest::newRow("device interval") << devices
                                         << row("存儲間隔", "Khoảng thời gian lưu trữ", "Store interval", separator,
                                                [](const KVLocalizations& l) { return formatDuration(60, l); });
        QTest::newRow("model type") << models << row("類型", "Loại", "Type", separator, [](const KVLocalizations& l) {
            return modelTypeLabel(ModelType::electricityMeter, l);
        });
        QTest::newRow("model vendor") << models
                                      << row("供應商", "Hãng sản xuất", "Vendor", separator, fixed(QStringLiteral("Acme")));
        QTest::newRow("account name") << accounts
                                      << row("用戶名", "Tên người dùng", "Username", QStringLiteral(":  "),
                                             fixed(QStringLiteral("keeper")));
        // Two spaces follow the colon and the names are joined with a bar, so the English row
        // reads "Permissions:  Device | Model". The two names are the permissions the test gives
        // to "keeper".
        QTest::newRow("account permissions")
            << accounts << row("許可", "Quyền", "Permissions", QStringLiteral(":  "), [](const KVLocalizations& l) {
                   return localText(l, QStringLiteral("設備"), QStringLiteral("Thiết bị"), QStringLiteral("Device")) +
                          QStringLiteral(" | ") +
                          localText(l, QStringLiteral("模型"), QStringLiteral("Loại thiết bị"), QStringLiteral("Model"));
               });
        const PageFactory information = [](QWidget* parent) -> QWidget* { return new InformationPage(parent); };
        QTest::newRow("application name") << information
                                          << row("名稱", "Tên", "Name", separator, fixed(QStringLiteral("Korvana")));
        // The version is read once, while the rows are built, and is expected unchanged in each
        // language.
        QTest::newRow("application version") << information
                                             << row("版本", "Phiên bản", "Version", separator, fixed(appVersionText()));
        // The value is empty but the separator is not, so the label must read "Title: " with its
        // trailing space.
        QTest::newRow("title") << information << row("標題", "Tiêu đề", "Title", separator, fixed({}));
        const PageFactory notifications = [](QWidget* parent) -> QWidget* { return new NotificationSettingsPage(parent); };
        QTest::newRow("volume") << notifications << row("體積", "Âm lượng", "Volume", QStringLiteral(" "), fixed({}));
        QTest::newRow("sound") << notifications << row("聲音", "Âm thanh", "Sound", QStringLiteral(" :"), fixed({}));
    }
    void rowsFollowALanguageSwitch() {
        QFETCH(PageFactory, page);
        QFETCH(ExpectedRow, expected);
        // One installation serves the rows of all pages: a model for the models page and a TCP
        // device that refers to it by "m-six" for the devices page.
        Json config = installation({model("m-six", "Six", {"Ua"})}, {tcpDevice("d-one", 7, "Feeder", 1, "m-six", {"Ua"})});
        // Added before the fixture is built from the configuration. The accounts page needs this
        // entry for its "keeper" rows, although the test signs in as root.
        config["account"].push_back(ShellFixture::account("keeper", "pw", "admin", Json::array({"device", "model"})));
        ShellFixture fixture(config);
        fixture.login(QStringLiteral("root"));
        switchLanguage(KVLocalizations(KVLocalizations::Kind::En));
        QWidget window;
        window.resize(1300, 900);
        QWidget* shown = page(&window);
        shown->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        const KVLocalizations english(KVLocalizations::Kind::En);
        // The English row must be there first. Otherwise its absence after a switch, checked at
        // the end of the loop, would prove nothing. On failure the message lists the labels that
        // were found.
        QVERIFY2(labelTexts(shown).contains(expected(english)), qPrintable(labelTexts(shown).join(u'\n')));

        // The same page goes through both switches, so Chinese is reached from Vietnamese and not
        // from a fresh English page. A row that can be rewritten just once would fail on the
        // second pass.
        for (const KVLocalizations::Kind kind : {KVLocalizations::Kind::Vi, KVLocalizations::Kind::ZhHant}) {
            const KVLocalizations language(kind);
            switchLanguage(language);
            // Updates queued by the switch get their turn before the labels are read again.
            QCoreApplication::processEvents();
            const QStringList texts = labelTexts(shown);
            QVERIFY2(texts.contains(expected(language)),
                     qPrintable(language.localeName() + QStringLiteral(": ") + expected(language) +
                                QStringLiteral(" not among\n") + texts.join(u'\n')));
            // Catches a page that adds the new row and leaves the old one standing. It works
            // because each row's label differs between English and the other two languages, even
            // where the value is the same.
            QVERIFY2(!texts.contains(expected(english)), qPrintable(expected(english)));
        }
    }
};

KORVANA_TEST(CardTextsFollowLanguageTest)
#include "CardTextsFollowLanguageTest.moc"
