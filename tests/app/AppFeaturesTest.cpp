// The composition root: once the application is composed (the test executables' main composes it
// as the host's entry does), every page kind opens its own page rather than the shell's
// placeholder, every settings item has its page or action, and the hooks the shell leaves for the
// features are filled.

#include "boards/DashboardPage.h"
#include "core/app/Localization.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsSections.h"
#include "shell/PageTreeEditors.h"
#include "shell/PlaceholderPages.h"
#include "tests/support/TestRegistry.h"

#include <QTest>
#include <QWidget>

#include <memory>

Q_DECLARE_METATYPE(FeatureType)
Q_DECLARE_METATYPE(SettingsItem)

class AppFeaturesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyPageKindOpensItsFeaturesPage_data() {
        QTest::addColumn<FeatureType>("kind");
        for (const FeatureType kind : enumValues<FeatureType>())
            QTest::newRow(enumName(kind).toUtf8().constData()) << kind;
    }
    void everyPageKindOpensItsFeaturesPage() {
        QFETCH(FeatureType, kind);
        QWidget parent;
        // Without a factory the shell builds its placeholder ("nodePage"); a feature's page for
        // a selection without an item of its kind is empty, or none at all.
        QWidget* page = createNodePage(kind, {}, false, &parent);
        QVERIFY2(!page || page->objectName() != QStringLiteral("nodePage"),
                 qPrintable(QStringLiteral("no page registered for ") + enumName(kind)));
    }

    void everySettingsItemHasItsPageOrAction_data() {
        QTest::addColumn<SettingsItem>("item");
        QTest::addColumn<bool>("isAction");
        for (const SettingsTabKind tab : {SettingsTabKind::deviceModel, SettingsTabKind::gatewayUser, SettingsTabKind::other})
            for (const SettingsItemSpec& spec : settingsPaneItems(tab))
                QTest::newRow(qPrintable(settingsItemLabel(spec.item).text())) << spec.item << spec.isAction;
    }
    void everySettingsItemHasItsPageOrAction() {
        QFETCH(SettingsItem, item);
        QFETCH(bool, isAction);
        if (isAction) {
            QVERIFY(bool(settingsItemAction(item)));
        } else {
            QVERIFY(bool(settingsItemPage(item)));
        }
    }

    void hooksOfTheShellAreFilled() {
        QWidget parent;
        // The shell's stand-in is a bare page with a close button.
        QVERIFY(dynamic_cast<SettingsPage*>(createSettingsPage([] {}, &parent)));
        // Trend and report items carry a configuration the shell's own editor cannot make.
        QVERIFY(bool(pageItemEditorOf(FeatureType::trend)));
        QVERIFY(bool(pageItemEditorOf(FeatureType::report)));
        QVERIFY(bool(boardExportHandler()));
    }
};

KORVANA_TEST(AppFeaturesTest)
#include "AppFeaturesTest.moc"
