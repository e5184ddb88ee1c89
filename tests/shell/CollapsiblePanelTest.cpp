/*
 * Clicks through a collapsible panel and checks its selection, the page it builds and the changes
 * it reports. A test fills a Config with entries and callbacks, builds the panel from it, and then
 * presses buttons or taps entries by index. The callbacks write into local lists and counters,
 * which therefore have to be declared before the panel and outlive it. Single selection, multiple
 * selection and the two widths each have their own test.
 */
#include "shell/CollapsiblePanel.h"
#include "tests/support/TestRegistry.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

namespace {
PaneEntry entry(const QString& title, bool selectable, std::function<void()> onTap = {}) {
    PaneEntry e;
    e.title = title;
    e.selectable = selectable;
    e.onTap = std::move(onTap);
    return e;
}
}  // namespace

class CollapsiblePanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void singleSelectShowsOnePageAndIgnoresRepeatTaps() {
        QStringList reported;
        int pagesBuilt = 0;
        int folderTaps = 0;
        CollapsiblePanel::Config config;
        config.body = {entry("folder", false, [&] { ++folderTaps; }), entry("one", true), entry("two", true)};
        // A change is written as "off>on" with a dash for a side that has no value: moving from
        // entry 1 to entry 2 gives "1>2".
        config.onSelectionChanged = [&](std::optional<int> off, std::optional<int> on) {
            reported << QStringLiteral("%1>%2").arg(off ? QString::number(*off) : "-", on ? QString::number(*on) : "-");
        };
        config.pageBuilder = [&](const QList<int>& selection, QWidget* parent) -> QWidget* {
            ++pagesBuilt;
            return new QLabel(QString::number(selection.first()), parent);
        };
        CollapsiblePanel panel(config);
        // Nothing remembered: the first selectable entry is shown, and that choice is not reported.
        QCOMPARE(panel.selection(), QList<int>{1});
        // The page shows the index from the body list, not a count of selectable entries: the
        // folder holds index 0, so "one" is 1.
        QCOMPARE(qobject_cast<QLabel*>(panel.page())->text(), QStringLiteral("1"));
        QVERIFY(reported.isEmpty());
        // A guarded pointer turns null when the page is destroyed, which the check after the
        // switch waits for. That check retries, so deletion need not happen inside the click.
        QPointer<QWidget> firstPage = panel.page();
        panel.bodyButtons()[1]->click();  // the selected entry again
        QCOMPARE(pagesBuilt, 1);
        QCOMPARE(panel.page(), firstPage.data());
        panel.bodyButtons()[2]->click();
        QCOMPARE(reported, QStringList{"1>2"});
        QCOMPARE(qobject_cast<QLabel*>(panel.page())->text(), QStringLiteral("2"));
        QTRY_VERIFY(!firstPage);
        panel.bodyButtons()[0]->click();  // a folder is tapped, not selected
        QCOMPARE(folderTaps, 1);
        QCOMPARE(panel.selection(), QList<int>{2});
        QVERIFY(panel.bodyButtons()[2]->isSelected());
        QVERIFY(!panel.bodyButtons()[1]->isSelected());
    }

    void multiSelectStartsWithTheRememberedSelectionOnly() {
        QStringList reported;
        CollapsiblePanel::Config config;
        config.multiSelect = true;
        config.body = {entry("a", true), entry("b", true), entry("c", true)};
        config.onSelectionChanged = [&](std::optional<int> off, std::optional<int> on) {
            reported << QStringLiteral("%1>%2").arg(off ? QString::number(*off) : "-", on ? QString::number(*on) : "-");
        };
        QList<int> lastPage;
        config.pageBuilder = [&](const QList<int>& selection, QWidget* parent) {
            lastPage = selection;
            return new QWidget(parent);
        };
        CollapsiblePanel empty(config);
        QVERIFY(empty.selection().isEmpty());
        QCOMPARE(empty.page()->objectName(), QStringLiteral("pageArea"));  // an empty area
        // The same config is used again with a remembered selection. The panel above was built
        // without one and, unlike in single selection, chose nothing by itself.
        config.initialSelection = {2, 0};
        CollapsiblePanel panel(config);
        QCOMPARE(lastPage, (QList<int>{2, 0}));
        // Tapping 2 takes it off and leaves {0}; tapping 1 then adds it and gives {0, 1}. Each tap
        // reports one side only.
        panel.tapBody(2);
        panel.tapBody(1);
        QCOMPARE(reported, (QStringList{"2>-", "->1"}));
        QCOMPARE(lastPage, (QList<int>{0, 1}));
    }

    void togglesBetweenTheTwoWidths() {
        QList<bool> reported;
        CollapsiblePanel::Config config;
        // Starts collapsed, so the one click must widen the pane and report true exactly once.
        config.expanded = false;
        config.header = {entry("home", false)};
        config.footer = {entry("Add Item", false)};
        config.onExpansionChanged = [&](bool expanded) { reported << expanded; };
        CollapsiblePanel panel(config);
        QWidget* pane = panel.findChild<QWidget*>(QStringLiteral("pageTreePane"));
        QCOMPARE(pane->maximumWidth(), CollapsiblePanel::kCollapsedWidth);
        panel.toggleButton()->click();
        QCOMPARE(pane->maximumWidth(), CollapsiblePanel::kExpandedWidth);
        QVERIFY(panel.isExpanded());
        QCOMPARE(reported, QList<bool>{true});
        QCOMPARE(panel.footerButtons()[0]->height(), CollapsiblePanel::kEntryHeight);
    }
};

KORVANA_TEST(CollapsiblePanelTest)
#include "CollapsiblePanelTest.moc"
