/*
 * Checks the page tree's selection rules on plain values, without any widget. The folder test uses
 * one state object, where each folder's selection feeds a common ordered list. The other tests
 * call free functions that take a list of entry indexes: one works out the starting selection, the
 * other applies a tap to the list in place and returns what changed.
 */
#include "shell/PageTreeUiState.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

class PageTreeSelectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void folderSelectionsFeedTheOrderedSelection() {
        PageTreeUiState state;
        // A default-constructed key serves as the root folder here.
        const FolderKey root;
        const FolderKey f1 = QStringLiteral("f1");
        state.setFolderSelection({"a"}, root);
        state.setFolderSelection({"x", "y"}, f1);
        QCOMPARE(state.selectedIds, (QStringList{"a", "x", "y"}));
        // Replacing a folder's selection drops only that folder's leavers, appends its newcomers.
        state.setFolderSelection({"y", "z"}, f1);
        QCOMPARE(state.selectedIds, (QStringList{"a", "y", "z"}));
        QCOMPARE(state.folderSelection(f1), (QStringList{"y", "z"}));
        state.setFolderSelection({"b"}, root);
        QCOMPARE(state.selectedIds, (QStringList{"y", "z", "b"}));
        QCOMPARE(state.folderSelection(root), QStringList{"b"});
        QVERIFY(state.folderSelection(QStringLiteral("other")).isEmpty());
        // An id already selected elsewhere is not listed twice.
        state.setFolderSelection({"b", "z"}, root);
        // Root keeps its "b"; "z" came in through f1 and stays in its earlier place.
        QCOMPARE(state.selectedIds, (QStringList{"y", "z", "b"}));
    }

    void initialSelection_data() {
        QTest::addColumn<QList<int>>("given");
        QTest::addColumn<QList<bool>>("selectable");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<QList<int>>("expected");
        const QList<bool> mixed{false, true, true, false, true};
        // Entry 3 is unselectable, so 4 is taken; 2 is selectable too but comes later in the given
        // order.
        QTest::newRow("single: first given selectable") << QList<int>{3, 4, 2} << mixed << false << QList<int>{4};
        QTest::newRow("single: none given → first selectable") << QList<int>{} << mixed << false << QList<int>{1};
        // 0 and 3 are unselectable and 9 lies beyond the five entries, so the fallback picks the
        // first selectable index, 1.
        QTest::newRow("single: only unselectable given") << QList<int>{0, 3, 9} << mixed << false << QList<int>{1};
        QTest::newRow("single: nothing selectable") << QList<int>{0} << QList<bool>{false, false} << false << QList<int>{};
        QTest::newRow("multi: given order kept") << QList<int>{4, 0, 1} << mixed << true << QList<int>{4, 1};
        // The fallback to the first selectable entry belongs to single select alone.
        QTest::newRow("multi: none stays none") << QList<int>{} << mixed << true << QList<int>{};
        QTest::newRow("out of range ignored") << QList<int>{-1, 7} << mixed << true << QList<int>{};
    }
    void initialSelection() {
        QFETCH(QList<int>, given);
        QFETCH(QList<bool>, selectable);
        QFETCH(bool, multi);
        QFETCH(QList<int>, expected);
        QCOMPARE(initialPaneSelection(given, selectable, multi), expected);
    }

    void tapsInSingleSelect() {
        QList<int> selection{2};
        QVERIFY(!tapPaneEntry(selection, 2, false));  // the selected one: nothing
        QCOMPARE(selection, QList<int>{2});
        // In single select a tap on another entry replaces the old one, and the change names both
        // indexes.
        const auto change = tapPaneEntry(selection, 5, false);
        QVERIFY(change);
        QCOMPARE(change->deselected, std::optional<int>(2));
        QCOMPARE(change->selected, std::optional<int>(5));
        QCOMPARE(selection, QList<int>{5});
        QList<int> empty;
        const auto first = tapPaneEntry(empty, 0, false);
        QVERIFY(first && !first->deselected && first->selected == 0);
    }

    void tapsInMultiSelect() {
        QList<int> selection{1, 3};
        auto change = tapPaneEntry(selection, 1, true);
        QVERIFY(change && change->deselected == 1 && !change->selected);
        QCOMPARE(selection, QList<int>{3});
        // The newcomer goes to the end: the list keeps the order of the taps, not of the entries.
        change = tapPaneEntry(selection, 0, true);
        QVERIFY(change && !change->deselected && change->selected == 0);
        QCOMPARE(selection, (QList<int>{3, 0}));
    }
};

KORVANA_TEST(PageTreeSelectionTest)
#include "PageTreeSelectionTest.moc"
