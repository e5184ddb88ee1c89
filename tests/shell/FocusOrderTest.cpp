// The keyboard's way through windows and dialogs: Tab and Shift+Tab follow the screen whatever
// order the widgets were made or put in, regions (side panels, scroll panels) are gone through
// whole, and a form that builds its fields again keeps the keyboard on the same field even
// while its old fields, carrying the same names, are still about.

#include "shell/ui/Dialogs.h"
#include "shell/ui/FocusOrder.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {
QLineEdit* edit(const char* name, QWidget* parent = nullptr) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Builds a window's contents; the widgets carry the names the expected order lists.
using Builder = std::function<void(QWidget* window)>;

// A grid filled column by column: the keyboard still goes row by row.
void gridByColumns(QWidget* w) {
    auto* grid = new QGridLayout(w);
    grid->addWidget(edit("a1"), 0, 0);
    grid->addWidget(edit("b1"), 1, 0);
    grid->addWidget(edit("a2"), 0, 1);
    grid->addWidget(edit("b2"), 1, 1);
}

// A field put above the others after they were made.
void insertedAbove(QWidget* w) {
    auto* column = new QVBoxLayout(w);
    column->addWidget(edit("second"));
    column->addWidget(edit("third"));
    column->insertWidget(0, edit("first"));
}

// A side panel beside the page: the panel's fields before the page's, though they interleave
// row by row.
void panelBesidePage(QWidget* w) {
    auto* row = new QHBoxLayout(w);
    auto* page = new QWidget;
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->addWidget(edit("page1"));
    pageColumn->addWidget(edit("page2"));
    pageColumn->addStretch(1);
    auto* panel = new QWidget;
    markFocusRegion(panel);
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->addWidget(edit("panel1"));
    panelColumn->addWidget(edit("panel2"));
    panelColumn->addStretch(1);
    row->addWidget(page, 1);
    row->insertWidget(0, panel);
}

// A scroll panel's fields lie between what is above and below the panel, also those scrolled
// out of sight below the button.
void scrolledBetween(QWidget* w) {
    auto* column = new QVBoxLayout(w);
    auto* button = new QPushButton(QStringLiteral("Go"));
    button->setObjectName(QStringLiteral("below"));
    auto* content = new QWidget;
    auto* inner = new QVBoxLayout(content);
    for (const char* name : {"in1", "in2", "in3", "in4", "in5", "in6"}) {
        QLineEdit* e = edit(name);
        e->setMinimumHeight(60);
        inner->addWidget(e);
    }
    auto* area = new QScrollArea;
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFixedHeight(120);
    column->addWidget(button);
    column->insertWidget(0, area);
    column->insertWidget(0, edit("above"));
}

// Hidden and disabled widgets and those that take no focus are no stops.
void skipsNonStops(QWidget* w) {
    auto* column = new QVBoxLayout(w);
    column->addWidget(edit("one"));
    QLineEdit* hidden = edit("hidden");
    column->addWidget(hidden);
    hidden->hide();
    QLineEdit* disabled = edit("disabled");
    disabled->setEnabled(false);
    column->addWidget(disabled);
    QLineEdit* clickOnly = edit("clickOnly");
    clickOnly->setFocusPolicy(Qt::ClickFocus);
    column->addWidget(clickOnly);
    column->addWidget(edit("two"));
}

QString focusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(none)");
}

// The names the focus visits from the first, pressing the key `count` times at the focused widget.
QStringList walk(int key, qsizetype count) {
    QStringList visited{focusName()};
    for (qsizetype i = 0; i < count; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        visited << focusName();
    }
    return visited;
}
}  // namespace

class FocusOrderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { installScreenOrderTabbing(*qApp); }

    void tabFollowsTheScreen_data() {
        QTest::addColumn<Builder>("build");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("grid made column by column") << Builder(&gridByColumns) << QStringList{"a1", "a2", "b1", "b2"};
        QTest::newRow("field put above the others") << Builder(&insertedAbove) << QStringList{"first", "second", "third"};
        QTest::newRow("side panel beside the page")
            << Builder(&panelBesidePage) << QStringList{"panel1", "panel2", "page1", "page2"};
        QTest::newRow("scroll panel between above and below")
            << Builder(&scrolledBetween) << QStringList{"above", "in1", "in2", "in3", "in4", "in5", "in6", "below"};
        QTest::newRow("hidden, disabled and click-only skipped") << Builder(&skipsNonStops) << QStringList{"one", "two"};
    }
    // Tab goes through the stops in screen order and round to the first; Shift+Tab goes back
    // the same way.
    void tabFollowsTheScreen() {
        QFETCH(Builder, build);
        QFETCH(QStringList, order);
        QWidget window;
        build(&window);
        window.resize(480, 360);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.findChild<QWidget*>(order.first())->setFocus(Qt::OtherFocusReason);

        QCOMPARE(walk(Qt::Key_Tab, order.size()), order + QStringList{order.first()});
        QStringList backwards(order.rbegin(), order.rend());
        backwards.prepend(order.first());
        QCOMPARE(walk(Qt::Key_Backtab, order.size()), backwards);
    }

    // A field replaced in a dialog after it opened (the new one made last) takes its
    // predecessor's place: Tab goes from the field above to it, and from it to the field below.
    void replacedFieldKeepsItsPlace() {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addWidget(edit("name"));
        column->addWidget(edit("device"));
        column->addWidget(edit("param"));
        column->addWidget(edit("icon"));
        EditorDialog dialog(&window, content, {}, [] {}, [] {});
        dialog.open();
        QTRY_COMPARE(focusName(), QStringLiteral("name"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("device"));

        QWidget* old = content->findChild<QWidget*>(QStringLiteral("param"));
        QLineEdit* replacement = edit("param2", content);
        column->insertWidget(2, replacement);
        replacement->show();
        column->removeWidget(old);
        old->hide();
        old->deleteLater();

        QCOMPARE(walk(Qt::Key_Tab, 2), (QStringList{"device", "param2", "icon"}));
        QCOMPARE(walk(Qt::Key_Backtab, 2), (QStringList{"icon", "param2", "device"}));
    }

    void keeperKeepsTheField_data() {
        QTest::addColumn<int>("focusedKey");  // -1: the focus is outside the form
        QTest::addColumn<bool>("rebuiltWithKey");
        QTest::addColumn<QString>("expected");  // the new field focused afterwards; empty: none of them
        QTest::newRow("role field, rebuilt") << 1 << true << "role";
        QTest::newRow("name field, rebuilt") << 0 << true << "name";
        QTest::newRow("focused field not built again") << 1 << false << "";
        QTest::newRow("focus outside the form") << -1 << true << "";
    }
    // The form rebuilds while its old fields, hidden, still carry the same object names: the
    // keyboard ends on the new field of the same key, never on an old one.
    void keeperKeepsTheField() {
        QFETCH(int, focusedKey);
        QFETCH(bool, rebuiltWithKey);
        QFETCH(QString, expected);
        QWidget window;
        auto* outer = new QVBoxLayout(&window);
        QLineEdit* outside = edit("outside");
        outer->addWidget(outside);
        auto* form = new QWidget;
        auto* column = new QVBoxLayout(form);
        outer->addWidget(form);
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        FieldFocusKeeper keeper;
        QList<QPointer<QWidget>> built;
        auto build = [&](bool withRole) {
            keeper.begin(form);
            for (const QPointer<QWidget>& w : std::as_const(built))
                if (w) {
                    w->hide();
                    w->deleteLater();
                }
            built.clear();
            QLineEdit* name = edit("name");
            column->addWidget(name);
            keeper.add(0, name);
            built << name;
            if (withRole) {
                auto* role = new QComboBox;
                role->setObjectName(QStringLiteral("role"));
                role->addItems({QStringLiteral("Admin"), QStringLiteral("User")});
                column->addWidget(role);
                keeper.add(1, role);
                built << role;
            }
            keeper.end();
        };
        build(true);
        QCoreApplication::processEvents();
        if (focusedKey < 0) outside->setFocus();
        else built[focusedKey]->setFocus();
        QCOMPARE(keeper.focusedKey(), focusedKey);
        const QList<QPointer<QWidget>> before = built;

        build(rebuiltWithKey);
        QWidget* focus = QApplication::focusWidget();
        for (const QPointer<QWidget>& old : before) QVERIFY(!old || old != focus);
        if (expected.isEmpty()) {
            for (const QPointer<QWidget>& field : std::as_const(built)) QVERIFY(field != focus);
            if (focusedKey < 0) QCOMPARE(focus, outside);
        } else {
            QVERIFY(focus);
            QVERIFY(built.contains(focus));
            QCOMPARE(focus->objectName(), expected);
            QVERIFY(focus->isVisible());
        }
    }
};

KORVANA_TEST(FocusOrderTest)
#include "FocusOrderTest.moc"
