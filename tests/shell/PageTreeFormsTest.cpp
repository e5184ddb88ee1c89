/*
 * Checks the forms behind the folder and item editors without showing a widget. A form is started
 * with forNew, optionally filled from an existing node, given its field values and then asked for
 * a node. A null result is how it refuses input, so the tests look at the returned pointer and not
 * at an error text.
 */
#include "shell/PageTreeEditors.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

class PageTreeFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void folderNameMustHoldTwoToTwentyCharacters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("one") << "A" << false;
        QTest::newRow("two") << "AB" << true;
        QTest::newRow("twenty") << QString(20, u'x') << true;
        QTest::newRow("twenty-one") << QString(21, u'x') << false;
        // Five characters, so it passes: the length decides, while spaces, slashes and non-Latin
        // letters are accepted.
        QTest::newRow("any characters") << "樓 1/#" << true;
    }
    void folderNameMustHoldTwoToTwentyCharacters() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        FolderForm form = FolderForm::forNew(FeatureType::diagram, QStringLiteral("parent"));
        form.name = name;
        const auto folder = form.toFolder();
        QCOMPARE(folder != nullptr, accepted);
        if (folder) {
            QCOMPARE(folder->id, QString());  // the repository gives the id
            QCOMPARE(folder->type, FeatureType::diagram);
            QCOMPARE(folder->parentId, std::optional<QString>(QStringLiteral("parent")));
            QVERIFY(folder->editable);
        }
    }

    void editingKeepsIdKindAndContent() {
        DashboardContent content;
        content.boards = {};
        auto node = std::make_shared<DashboardItemNode>(QStringLiteral("d1"), QStringLiteral("f1"), QStringLiteral("Old"),
                                                        false, std::nullopt, content);
        // The form starts with no parent and empty content, so the id d1 and parent f1 checked
        // below can only come from fillFromNode.
        TreeItemForm form = TreeItemForm::forNew(std::nullopt, emptyContentOf(FeatureType::dashboard));
        form.fillFromNode(*node);
        form.name = QStringLiteral("New name");
        form.icon = QStringLiteral("pump.png");
        const PageNodePtr edited = form.toNode();
        QVERIFY(std::dynamic_pointer_cast<DashboardItemNode>(edited));
        QCOMPARE(edited->id, QStringLiteral("d1"));
        QCOMPARE(edited->parentId, std::optional<QString>(QStringLiteral("f1")));
        QCOMPARE(edited->name, QStringLiteral("New name"));
        QCOMPARE(edited->icon, std::optional<QString>(QStringLiteral("pump.png")));
        QVERIFY(edited->editable);
    }

    void anItemWithoutContentCannotBeSaved() {
        TreeItemForm form = TreeItemForm::forNew(std::nullopt, emptyContentOf(FeatureType::report));
        form.name = QStringLiteral("Monthly");
        // The name has an accepted length, so it is the empty report content that makes the form
        // refuse.
        QVERIFY(!form.toNode());
        // Emptiness is judged by kind: an alarm item built from its empty content can be saved.
        TreeItemForm alarm = TreeItemForm::forNew(std::nullopt, emptyContentOf(FeatureType::alarm));
        alarm.name = QStringLiteral("Boilers");
        QVERIFY(std::dynamic_pointer_cast<AlarmItemNode>(alarm.toNode()));
    }
};

KORVANA_TEST(PageTreeFormsTest)
#include "PageTreeFormsTest.moc"
