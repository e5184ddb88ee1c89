// The board card: which header controls show for which callbacks, the selector reporting only a
// new choice, the item menu asking before it duplicates or deletes, and the busy overlay.
#include "boards/BoardCard.h"
#include "shell/ui/BusyOverlay.h"
#include "shell/ui/LocalTexts.h"
#include "tests/shell/PopupDriver.h"
#include "tests/support/TestRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

using namespace testsupport;

namespace {
// Builds BoardCard widgets from a BoardCardSettings, shows them and checks the result through the
// card's accessors. The optional parts of the settings, such as options and callbacks, decide what
// the card holds, so the cases mostly differ in which fields they fill. Callbacks append to local
// lists, and those lists are compared with the expected calls. Option values (10, 20, 30) differ
// from their positions (0, 1, 2), so a mix-up of value and index shows up. The expected texts are
// English except where a case switches the language.
QList<BoardCardOption> threeOptions() {
    return {{10, LocalText(QStringLiteral("今天"), QStringLiteral("Hôm nay"), QStringLiteral("Today"))},
            {20, LocalText(QStringLiteral("本週"), QStringLiteral("Tuần này"), QStringLiteral("This week"))},
            {30, LocalText(QStringLiteral("今年"), QStringLiteral("Năm nay"), QStringLiteral("This year"))}};
}
}  // namespace

class BoardCardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this after every test function and data row, also after a failed one.
    // labelsFollowTheLanguage ends in Chinese, and chartOptionLists, for one, would then meet
    // labels that don't match its English lists.
    void cleanup() { setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En)); }

    // Options and export vary together, as for a text or a chart board, while the menu varies on
    // its own. Each flag states both what is put into the settings and what the header must then
    // hold.
    void headerHoldsWhatIsGiven_data() {
        QTest::addColumn<bool>("withOptions");
        QTest::addColumn<bool>("withExport");
        QTest::addColumn<bool>("withMenu");
        QTest::newRow("text board of a page that is not editable") << false << false << false;
        QTest::newRow("text board, editable") << false << false << true;
        QTest::newRow("chart board, not editable") << true << true << false;
        QTest::newRow("chart board, editable") << true << true << true;
    }
    void headerHoldsWhatIsGiven() {
        QFETCH(bool, withOptions);
        QFETCH(bool, withExport);
        QFETCH(bool, withMenu);
        BoardCardSettings settings;
        settings.title = LocalText(QStringLiteral("Feeder"));
        settings.stripColour = boardStripColour(true);
        if (withOptions) settings.options = threeOptions();
        // An empty lambda is enough: the card is asked only whether the callback is set, and this
        // test never triggers it.
        if (withExport) settings.onExport = [] {};
        // One item callback alone must bring up the menu button; duplicate and delete stay unset
        // here.
        if (withMenu) settings.onEdit = [] {};
        BoardCard card(settings, new QLabel(QStringLiteral("body")));
        card.resize(500, 300);
        card.show();
        QCOMPARE(card.titleLabel()->text(), QStringLiteral("Feeder"));
        QCOMPARE(card.selector() != nullptr, withOptions);
        QCOMPARE(card.exportButton() != nullptr, withExport);
        QCOMPARE(card.itemMenu() != nullptr, withMenu);
        QVERIFY(!card.toggle());  // the dashboard boards give no switch
        QCOMPARE(card.stripColour(), QColor(54, 146, 84));
        QCOMPARE(boardStripColour(false), QColor(198, 40, 40));
        if (withOptions) {
            // settings.selected is never assigned, so the card falls back to the value of the
            // first option, 10, and not to its index 0.
            QCOMPARE(card.selected(), 10);  // the first option without a choice
            // Wide enough for the longest label, plus the chevron.
            const QFontMetrics metrics(card.selector()->font());
            QCOMPARE(card.selector()->width(), metrics.horizontalAdvance(QStringLiteral("This week")) + 70);
        }
    }

    // Where the header is short of room, the selector gives way before the title: it narrows to
    // its current label while the title still has all of its text, and the title is cut only
    // once the selector holds nothing but its current label.
    void titleKeepsItsTextWhileTheSelectorCanGiveWay_data() {
        QTest::addColumn<int>("cardWidth");
        QTest::addColumn<bool>("titleWhole");
        QTest::addColumn<bool>("selectorFull");
        QTest::newRow("room for everything") << 700 << true << true;
        // This row proves the order of giving way: the title must still be whole although the
        // selector is already below its full width.
        QTest::newRow("selector narrowed") << 420 << true << false;
        QTest::newRow("room used up") << 200 << false << false;
    }
    void titleKeepsItsTextWhileTheSelectorCanGiveWay() {
        QFETCH(int, cardWidth);
        QFETCH(bool, titleWhole);
        QFETCH(bool, selectorFull);
        BoardCardSettings settings;
        settings.title = LocalText(QStringLiteral("Energy by feeder"));
        settings.stripColour = boardStripColour(true);
        // With no choice set, the short "Today" is the current label, while the long entry sets
        // the full width. The gap between the two is the room the selector can give up.
        settings.options = {{1, LocalText(QStringLiteral("Today"))},
                            {2, LocalText(QStringLiteral("Last 12 months over previous 12 months"))}};
        settings.onExport = [] {};
        settings.onEdit = [] {};
        BoardCard card(settings, new QLabel(QStringLiteral("body")));
        card.resize(cardWidth, 200);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const QFontMetrics metrics(card.selector()->font());
        const int full = metrics.horizontalAdvance(QStringLiteral("Last 12 months over previous 12 months")) + 70;
        const int least = metrics.horizontalAdvance(QStringLiteral("Today")) + 70;
        QLabel* title = card.titleLabel();
        // The comparison is retried because the layout may settle only after the window is
        // exposed. Both sides are bools, so the 200-pixel row passes only if the title really is
        // cut.
        QTRY_COMPARE(title->width() >= title->fontMetrics().horizontalAdvance(title->text()), titleWhole);
        QCOMPARE(card.selector()->width() == full, selectorFull);
        // The lower bound holds in all three rows: even at 200 pixels the current label and the 70
        // pixels beside it stay.
        QVERIFY(card.selector()->width() >= least);
        // Nothing of the header lies outside the card.
        QVERIFY(card.rect().contains(QRect(card.itemMenu()->mapTo(&card, QPoint()), card.itemMenu()->size())));
    }

    void selectorReportsOnlyANewChoice() {
        QList<int> reported;
        BoardCardSettings settings;
        settings.title = LocalText(QStringLiteral("Feeder"));
        settings.options = threeOptions();
        settings.selected = 20;
        // The lambda refers to the local list, which is declared before the card and so outlives
        // it.
        settings.onOptionChanged = [&](int value) { reported << value; };
        BoardCard card(settings, new QWidget);
        card.resize(500, 300);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QCOMPARE(card.selector()->currentText(), QStringLiteral("This week"));
        // Choosing the shown entry again reports nothing.
        card.selector()->setFocus();
        // QComboBox emits activated even when the entry picked is the current one. Index 1 is
        // value 20, already selected, so the card has to compare before it reports.
        emit card.selector()->activated(1);
        QVERIFY(reported.isEmpty());
        chooseComboEntry(card.selector(), QStringLiteral("This year"));
        QCOMPARE(reported, QList<int>({30}));
        chooseComboEntry(card.selector(), QStringLiteral("Today"));
        // The list accumulates over the test. On the way from the third entry to the first, 20 is
        // expected before 10, so the entry in between counts as a new choice too.
        QCOMPARE(reported, QList<int>({30, 20, 10}));
        // The board's own choice is shown without a report.
        card.setSelected(30);
        QCOMPARE(card.selector()->currentText(), QStringLiteral("This year"));
        // Still three reports: a fourth would mean that setSelected calls onOptionChanged.
        QCOMPARE(reported.size(), 3);
    }

    void labelsFollowTheLanguage() {
        BoardCardSettings settings;
        settings.title = LocalText(QStringLiteral("儀表"), QStringLiteral("Đồng hồ"), QStringLiteral("Meter"));
        settings.options = threeOptions();
        BoardCard card(settings, new QWidget);
        card.show();
        // The switch happens while the card is alive, so its existing title and entries have to be
        // retranslated. Entry 2 is not the current one, which shows that the whole list follows.
        switchLanguage(KVLocalizations(KVLocalizations::Kind::Vi));
        QCOMPARE(card.titleLabel()->text(), QStringLiteral("Đồng hồ"));
        QCOMPARE(card.selector()->itemText(2), QStringLiteral("Năm nay"));
        switchLanguage(KVLocalizations(KVLocalizations::Kind::ZhHant));
        QCOMPARE(card.selector()->itemText(0), QStringLiteral("今天"));
    }

    void itemMenuAsksBeforeDuplicateAndDelete_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("ran");
        QTest::newRow("duplicate, confirmed") << "Duplicate" << "Ok"
                                              << "Feeder will be duplicated. Do you want to continue?"
                                              << QStringList{"duplicate"};
        QTest::newRow("delete, cancelled") << "Delete" << "Cancel" << "Feeder will be removed. Do you want to continue?"
                                           << QStringList{};
        QTest::newRow("delete, confirmed") << "Delete" << "Ok" << "Feeder will be removed. Do you want to continue?"
                                           << QStringList{"delete"};
        // An empty answer means that no dialog is handled, and the callback must run from the menu
        // entry alone.
        QTest::newRow("edit acts at once") << "Edit" << QString() << QString() << QStringList{"edit"};
    }
    void itemMenuAsksBeforeDuplicateAndDelete() {
        QFETCH(QString, entry);
        QFETCH(QString, answer);
        QFETCH(QString, question);
        QFETCH(QStringList, ran);
        // Declared before the window, so the callbacks' references stay valid until the window has
        // deleted its card.
        QStringList calls;
        BoardCardSettings settings;
        settings.title = LocalText(QStringLiteral("Feeder"));
        settings.onEdit = [&] { calls << QStringLiteral("edit"); };
        settings.onDuplicate = [&] { calls << QStringLiteral("duplicate"); };
        settings.onDelete = [&] { calls << QStringLiteral("delete"); };
        QWidget window;
        window.resize(800, 600);
        auto* card = new BoardCard(settings, new QWidget, &window);
        card->setGeometry(0, 100, 500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Set up before the click, since the click is what opens the menu. The returned object
        // then tells whether it opened and with which entries.
        const auto menu = answerNextMenu(entry);
        QTest::mouseClick(card->itemMenu(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(menu->opened, 3000);
        // The menu has its own order, with Delete before Duplicate, whatever the order in which
        // the callbacks were assigned.
        QCOMPARE(menu->entries, QStringList({"Edit", "Delete", "Duplicate"}));
        if (!answer.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
            bool asked = false;
            // The dialog may hold other labels, so one exact match is enough. The question must
            // carry the card's title, "Feeder".
            for (QLabel* label : openDialogs().first()->findChildren<QLabel*>()) asked = asked || label->text() == question;
            QVERIFY2(asked, qPrintable(question));
            answerDialog(answer);
        }
        // Comparing the whole list catches a missing call, a repeated one and a call to the wrong
        // callback; after Cancel it must be empty.
        QCOMPARE(calls, ran);
    }

    void chartOptionLists() {
        QStringList ranges, comparisons;
        for (const BoardCardOption& o : chartRangeOptions()) ranges << o.label.text();
        for (const BoardCardOption& o : chartComparisonOptions()) comparisons << o.label.text();
        QCOMPARE(ranges, QStringList({"Today", "Last 24h", "This week", "Last 7 days", "This month", "Last 30 days",
                                      "This year", "Last 12 months"}));
        QCOMPARE(comparisons,
                 QStringList({"Today over yesterday", "Today over same day last week",
                              "Last 24 hours over previous 24 hours", "This week over last week",
                              "Last 7 days over previous 7 days", "This month over last month",
                              "This year over last year", "Last 12 months over previous 12 months"}));
        // The lists above fix the labels, their order and their number. The values are checked at
        // one end of each list only, the first range and the last comparison.
        QCOMPARE(chartRangeOptions().first().value, int(AllFilterEnum::today));
        QCOMPARE(chartComparisonOptions().last().value, int(CompareFilter::last12mOverPrevious12m));
    }

    void busyOverlayCoversTheBody() {
        BoardCardSettings settings;
        settings.busy = true;
        BoardCard card(settings, new QWidget);
        card.resize(400, 300);
        card.show();
        QVERIFY(card.isBusy());
        // isVisible is true only when the parents are shown as well, so the card has to be shown
        // before this check.
        QVERIFY(card.busyOverlay()->backdrop()->isVisible());
        card.setBusy(false);
        QVERIFY(!card.isBusy());
        QVERIFY(!card.busyOverlay()->backdrop()->isVisible());
    }
};

KORVANA_TEST(BoardCardTest)
#include "BoardCardTest.moc"
