// The places the shell leaves for other parts of the application and the shared resources it
// draws from: resource images in trees and pickers, the item editor of each page kind, the
// alarm indicator's place in the bar, the busy overlay a panel holds, and the navigation bar.

#include "shell/CollapsiblePanel.h"
#include "shell/GateController.h"
#include "shell/MainShell.h"
#include "shell/PageTreeEditors.h"
#include "shell/PageTreePanel.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/SmallViews.h"
#include "tests/shell/PopupDriver.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTest>

namespace {
// A null parentId puts the folder at the top of the tree; type names the tree it belongs to.
Json folderJson(const char* id, const char* type) {
    return Json{{"id", id}, {"parentId", nullptr}, {"name", "Building A"}, {"type", type}, {"editable", true},
                {"icon", nullptr}};
}

Json dashboardItem(const char* id, Json icon) {
    return Json{{"id", id}, {"parentId", nullptr}, {"name", "Pumps"}, {"editable", true}, {"icon", std::move(icon)},
                {"content", {{"boards", Json::array()}}}, {"type", "dashboard"}};
}

// Built through the node class and its toJson(), so the shape follows the model instead of a
// hand-written copy.
Json trendItem(const char* id) {
    TrendItemNode node(QString::fromUtf8(id), std::nullopt, QStringLiteral("Energy trend"), true, std::nullopt, {});
    node.content.board.name = QStringLiteral("Energy");
    node.content.board.interval = 60;
    return node.toJson();
}

// One account for login() to find, a folder and an item with an icon at the top of the dashboard
// tree, and one trend.
Json plant() {
    return Json{{"account", Json::array({ShellFixture::account("root", "secret", "root")})},
                {"dashboard", Json::array({folderJson("f1", "dashboard"), dashboardItem("d1", "pumps/pump.png")})},
                {"trend", Json::array({trendItem("t1")})}};
}

// The middle pixel, (20, 20) in a 40 by 40 image, stays clear of edges softened by scaling.
QColor centreColour(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

bool editorDialogOpen() {
    return ContentDialog::topDialog() != nullptr;
}
}  // namespace

// Apart from the picker test, each test builds a ShellFixture, logs in as root and only then
// creates the shell, which reads the globals the fixture installs. Icon files are written once
// into m_images, and a test that needs them calls listItemIcons() before building its widgets.
// Editors and the indicator factory are set outside the shell, so a test that changes one puts it
// back at its end.
class ShellHooksTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_images;

    // The fixture's service now lists the item icons of m_images.
    void listItemIcons(ShellFixture& fixture) {
        const QString dir = m_images.filePath(QStringLiteral("item"));
        // The image sits in the list of the pumps sub-folder, yet its path counts from the item
        // folder: pumps/pump.png.
        fixture.service->config["resource"]["icon"]["item"] =
            Json{{"dir", dir.toStdString()},
                 {"sub", Json::array({Json{{"dir", (dir + QStringLiteral("/pumps")).toStdString()},
                                           {"sub", Json::array()},
                                           {"list", Json::array({{{"rootRelativePath", "pumps/pump.png"}, {"hash", "1"}}})}}})},
                 {"list", Json::array()}};
        // The fixture has already applied version 1; this snapshot goes out as version 2, the way
        // send() numbers a change.
        ++fixture.service->version;
        configRepository->applySnapshot(fixture.service->envelope());
    }

private Q_SLOTS:
    void initTestCase() {
        QDir().mkpath(m_images.filePath(QStringLiteral("item/pumps")));
        QImage pump(40, 40, QImage::Format_ARGB32);
        pump.fill(Qt::red);
        QVERIFY(pump.save(m_images.filePath(QStringLiteral("item/pumps/pump.png"))));
    }

    void treeNodesShowTheirIconImage() {
        ShellFixture fixture(plant());
        listItemIcons(fixture);
        fixture.login(QStringLiteral("root"));
        MainShell shell;
        const QList<PaneEntryButton*> entries = shell.panel()->pane()->bodyButtons();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(centreColour(entries[1]->icon()), QColor(Qt::red));  // the item's image
        QVERIFY(centreColour(entries[0]->icon()) != QColor(Qt::red));  // the folder glyph
    }

    void imagePickerShowsTheGroupsImages() {
        ShellFixture fixture;
        listItemIcons(fixture);
        // Starts empty while the field starts with the image's name, so picking that same image
        // passes the last check only if the callback ran.
        std::optional<QString> chosen;
        ImagePickerField field(QStringLiteral("Icon"), ImageDataType::item, QStringLiteral("pumps/pump.png"),
                               [&chosen](std::optional<QString> name) { chosen = name; });
        field.show();
        QVERIFY(!field.button()->icon().isNull());
        QTest::mouseClick(field.button(), Qt::LeftButton);
        auto* browser = field.findChild<ImageBrowser*>();  // in the flyout
        QVERIFY(browser);
        const QList<QAbstractButton*> images = browser->grid()->imageButtons();
        QCOMPARE(images.size(), 1);
        QVERIFY(!images[0]->icon().isNull());
        QTest::mouseClick(images[0], Qt::LeftButton);
        QCOMPARE(chosen, std::optional<QString>(QStringLiteral("pumps/pump.png")));
    }

    void trendItemsOpenOnlyTheirOwnEditor() {
        ShellFixture fixture(plant());
        fixture.login(QStringLiteral("root"));
        MainShell shell;
        shell.resize(1600, 900);
        shell.show();
        shell.setConfigurationMode(true);
        // Without a trend editor: no "Add Item", and "Update Item" opens nothing.
        const PageItemEditor installed = pageItemEditorOf(FeatureType::trend);
        // An empty function takes the editor away; the one installed before is kept for the last
        // line.
        setPageItemEditor(FeatureType::trend, {});
        shell.selectKind(FeatureType::trend);
        QCOMPARE(shell.panel()->pane()->footerButtons().size(), 1);
        const PageNodePtr trend = shell.panel()->shownNodes().first();
        shell.panel()->openEdit(trend);
        QCoreApplication::processEvents();
        QVERIFY(!editorDialogOpen());
        QVERIFY(fixture.service->sections.isEmpty());

        // The trend screens install theirs: both Add and Update open it.
        QStringList calls;
        // Answers without a dialog: notes the title and, for an update, the node's name, then
        // returns a changed node at once. Add passes a null node.
        setPageItemEditor(FeatureType::trend, [&calls](QWidget*, LocalText title, std::optional<QString>, PageNodePtr node)
                                                  -> QCoro::Task<std::optional<PageNodePtr>> {
            calls << title.text() + (node ? QStringLiteral(": ") + node->name : QString());
            // A copy, so the node shared with the tree stays as it is. The unchecked cast relies
            // on the trend editor being given trend items.
            auto edited = std::make_shared<TrendItemNode>(node ? *std::static_pointer_cast<TrendItemNode>(node)
                                                               : TrendItemNode());
            edited->name = QStringLiteral("Renamed trend");
            co_return PageNodePtr(edited);
        });
        // Leaving the kind and coming back gives a footer that knows the new editor; a press on
        // the shown kind would keep its panel.
        shell.selectKind(FeatureType::dashboard);
        shell.selectKind(FeatureType::trend);
        const QList<PaneEntryButton*> footer = shell.panel()->pane()->footerButtons();
        QCOMPARE(footer.size(), 2);
        QCOMPARE(footer.first()->objectName(), QStringLiteral("paneAddItem"));
        auto* menu = shell.panel()->findChild<ItemActionMenu*>();
        QVERIFY(menu);
        // Set up before the click, since it answers the next menu that opens.
        const auto answer = testsupport::answerNextMenu(QStringLiteral("Edit"));
        QTest::mouseClick(menu, Qt::LeftButton);
        // With an answer delay of 0, send() runs through without suspending, so the renamed node
        // can be checked below without a second wait.
        QTRY_COMPARE(fixture.service->sections, QStringList{"trend"});
        QCOMPARE(calls, QStringList{"Update Item: Energy trend"});
        QCOMPARE(configRepository->nodesOf(FeatureType::trend).first()->name, QStringLiteral("Renamed trend"));
        QTest::mouseClick(shell.panel()->pane()->footerButtons().first(), Qt::LeftButton);
        QTRY_COMPARE(calls.size(), 2);
        QCOMPARE(calls[1], QStringLiteral("Add Item"));
        // The test's editor holds a reference to the local calls, so it must not stay installed
        // after this function returns.
        setPageItemEditor(FeatureType::trend, installed);
    }

    void alarmIndicatorSitsBetweenTheStretches() {
        ShellFixture fixture(plant());
        fixture.login(QStringLiteral("root"));
        setAlarmIndicatorFactory([](QWidget* parent) {
            auto* indicator = new QLabel(QStringLiteral("alarms"), parent);
            indicator->setObjectName(QStringLiteral("testAlarmIndicator"));
            return indicator;
        });
        MainShell shell;
        auto* bar = shell.findChild<QWidget*>(QStringLiteral("navigationBar"));
        auto* row = qobject_cast<QHBoxLayout*>(bar->layout());
        // Layout positions: the kind buttons fill 0 to items - 1, then come a stretch, the
        // indicator and the second stretch. With four buttons these would be 4, 5 and 6.
        const int items = int(navigationKinds().size());
        QVERIFY(row->itemAt(items)->spacerItem());
        QCOMPARE(row->itemAt(items + 1)->widget()->objectName(), QStringLiteral("testAlarmIndicator"));
        QVERIFY(row->itemAt(items + 2)->spacerItem());
        shell.openSettings();  // no alarm indicator in settings mode
        // Widgets given to deleteLater() remain children until this event is handled; without it
        // findChild() could still see the old indicator.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!bar->findChild<QLabel*>(QStringLiteral("testAlarmIndicator")));
        setAlarmIndicatorFactory({});
    }

    void pressingTheShownKindKeepsItsPanel() {
        ShellFixture fixture(plant());
        fixture.login(QStringLiteral("root"));
        MainShell shell;
        shell.resize(1600, 900);
        shell.show();
        // A QPointer turns null if the panel is destroyed, so a new panel at the same address
        // cannot pass for the old one.
        QPointer<PageTreePanel> panel = shell.panel();
        QTest::mouseClick(shell.findChild<AppButton*>(QStringLiteral("nav:dashboardtrue")), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(panel);
        QCOMPARE(shell.panel(), panel.data());
        QTest::mouseClick(shell.findChild<AppButton*>(QStringLiteral("nav:trendtrue")), Qt::LeftButton);
        QCOMPARE(shell.currentKind(), FeatureType::trend);
    }

    void settingsTitleStaysCentred() {
        ShellFixture fixture(plant());
        fixture.login(QStringLiteral("root"));
        MainShell shell;
        shell.resize(1600, 900);
        shell.show();
        shell.openSettings();
        QCoreApplication::processEvents();
        auto* bar = shell.findChild<QWidget*>(QStringLiteral("navigationBar"));
        auto* title = bar->findChild<QLabel*>(QStringLiteral("settingsTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Setting"));
        // Tried wider and then narrower than 1600, waiting each time for the layout to follow. A
        // bar 1700 wide has its centre at x = 849, because its last column is 1699.
        shell.resize(1700, 900);
        QTRY_COMPARE(title->geometry().center().x(), bar->rect().center().x());
        shell.resize(1200, 900);
        QTRY_COMPARE(title->geometry().center().x(), bar->rect().center().x());
    }

    void panelGoneDuringAChangeReleasesTheOverlay() {
        ShellFixture fixture(plant());
        fixture.login(QStringLiteral("root"));
        fixture.service->answerDelayMs = 300;
        QWidget host;
        auto* controller = new GateController(GateInputs{}, &host);
        auto* shell = new MainShell(&host);
        shell->setConfigurationMode(true);
        auto folder = std::make_shared<FolderNode>(QString(), std::nullopt, QStringLiteral("New folder"),
                                                   FeatureType::dashboard, true, std::nullopt);
        // The send sleeps for 300 ms before it answers, so the overlay is still held when the
        // shell is deleted.
        shell->panel()->controller()->addNode(folder);
        QVERIFY(controller->busy());
        // Deleting a child by hand also removes it from host, so it is not destroyed twice.
        delete shell;  // the page goes away while the service has not answered
        QVERIFY(!controller->busy());
        // 400 ms outlasts the 300 ms delay, so the answer arrives with the panel already gone.
        QTest::qWait(400);  // the late answer changes nothing
        QVERIFY(!controller->busy());
    }
};

KORVANA_TEST(ShellHooksTest)
#include "ShellHooksTest.moc"
