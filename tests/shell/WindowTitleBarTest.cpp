#include "shell/WindowTitleBar.h"
#include "tests/shell/FakeWindowFrame.h"
#include "tests/support/TestRegistry.h"

#include <QLabel>
#include <QTest>

class WindowTitleBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowActionsGoThroughTheFramePlugin() {
        ScopedFakeWindowFrame fake;
        WindowTitleBar bar;
        bar.resize(800, WindowTitleBar::kHeight);
        bar.show();
        QTest::mouseClick(bar.findChild<QWidget*>(QStringLiteral("minimizeButton")), Qt::LeftButton);
        QTest::mouseClick(bar.findChild<QWidget*>(QStringLiteral("maximizeButton")), Qt::LeftButton);
        QTest::mouseClick(bar.findChild<QWidget*>(QStringLiteral("closeButton")), Qt::LeftButton);
        QCOMPARE(fake.frame.calls, (QStringList{"minimize", "toggleMaximized", "close"}));
        fake.frame.calls.clear();
        // A press on the centred title reaches the drag area below it.
        bar.setTitle(QStringLiteral("Plant A"));
        QWidget* under = bar.childAt(bar.width() / 2, bar.height() / 2);
        QCOMPARE(under, bar.dragArea());
        QTest::mousePress(under, Qt::LeftButton);
        QCOMPARE(fake.frame.calls, QStringList{"drag"});
    }

    void titleAndSwitchFollowTheirValues() {
        WindowTitleBar bar;
        QList<bool> reported;
        bar.setSwitchCallback([&](bool on) { reported << on; });
        QVERIFY(!bar.titleLabel()->isVisibleTo(&bar));
        QVERIFY(!bar.configurationSwitch()->isVisibleTo(&bar));
        bar.setTitle(QStringLiteral("<b>Plant</b>"));
        QVERIFY(bar.titleLabel()->isVisibleTo(&bar));
        QCOMPARE(bar.titleLabel()->textFormat(), Qt::PlainText);
        bar.setSwitchValue(false);
        QVERIFY(bar.configurationSwitch()->isVisibleTo(&bar));
        bar.configurationSwitch()->click();
        bar.configurationSwitch()->click();
        QCOMPARE(reported, (QList<bool>{true, false}));
        bar.setSwitchValue(true);  // a value set from outside is not reported back
        QCOMPARE(reported.size(), 2);
        QVERIFY(bar.configurationSwitch()->isChecked());
        bar.setTitle(std::nullopt);
        QVERIFY(!bar.titleLabel()->isVisibleTo(&bar));
    }
};

KORVANA_TEST(WindowTitleBarTest)
#include "WindowTitleBarTest.moc"
