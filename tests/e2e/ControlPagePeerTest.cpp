// The control and diagram pages of the peer's sample plant: the page pictures from the service's
// file folder with the framed boards on them, a set-point written once and shown, a switch
// flipped, diagram rows read again at their board interval, boards keeping their places when
// the window is resized, a new picture uploaded, and a hostile image name that reads nothing.

#include "boards/ControlPage.h"
#include "boards/ControlTiles.h"
#include "boards/DiagramPage.h"
#include "boards/PageImages.h"
#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/model/ConfigRepository.h"
#include "core/model/LocalSettingsStore.h"
#include "core/service/ApiClient.h"
#include "core/service/BackupArchive.h"
#include "core/service/RequestKinds.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/Toast.h"
#include "tests/boards/EditorDriver.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ClientSetup.h"
#include "tests/support/KeyboardDriver.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/PngFiles.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFloat16>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using testsupport::awaitTask;
using boardtests::dialogAbove;

Q_DECLARE_METATYPE(KVLocalizations::Kind)

namespace {
template <typename Node>
std::shared_ptr<Node> pageNode(FeatureType kind, const QString& id) {
    for (const PageNodePtr& node : configRepository->nodesOf(kind))
        if (node->id == id) return std::dynamic_pointer_cast<Node>(node);
    return nullptr;
}

Json account(const char* id, const char* username, const char* role) {
    return Json{{"id", id}, {"username", username}, {"password", "pw"}, {"role", role}, {"settingPermissions", nullptr}};
}

template <typename Tile>
Tile* tileOf(QWidget* page, const char* itemId) {
    for (Tile* tile : page->findChildren<Tile*>())
        if (tile->property("itemId").toString() == QLatin1String(itemId)) return tile;
    return nullptr;
}

int countRequests(const Json& requests, const char* path, const char* param) {
    int n = 0;
    for (const Json& r : requests) {
        if (r["path"] != path) continue;
        const Json& params = r["query"]["param"];
        if (params.is_array() && !params.empty() && params[0] == param) ++n;
    }
    return n;
}
}  // namespace

class ControlPagePeerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PeerProcess> m_peer;
    std::unique_ptr<QWidget> m_window;

    void reload() {
        const ApiResult fetched = awaitTask(callMainService(std::make_unique<ConfigFetchRequest>()));
        configRepository->applySnapshot(ConfigEnvelope::fromJson(replyObject(fetched)));
    }
    Json writes() { return m_peer->control("GET", QStringLiteral("/_control/writes"))["valueWrites"]; }
    // Shows the page and waits until its boards are built at the scale of its width (tiles
    // built before that are replaced).
    template <typename Page>
    Page* open(Page* page) {
        page->setGeometry(m_window->rect());
        page->show();
        if (!QTest::qWaitFor([page] { return !page->canvas() || page->scale() == page->canvas()->width() / 1592.0; }, 3000))
            qWarning("the page did not settle");
        QTest::qWait(100);  // the boards replaced meanwhile are gone
        return page;
    }

private Q_SLOTS:
    void initTestCase() {
        applyAppTheme(*qApp);
        m_peer = std::make_unique<PeerProcess>(m_dir.path());
        QVERIFY(m_peer->start({QStringLiteral("--sample"), QStringLiteral("plant")}));
        m_peer->writeClientConfig(m_dir.path());
        testsupport::installClientFor(m_dir.path());
        m_peer->control("POST", QStringLiteral("/_control/config"),
                        Json{{"changes", {{"account", Json::array({account("r", "root", "root")})}}}});
        destroyGlobalForTests(localSettingsStore);
        localSettingsStore.set(new LocalSettingsStore(m_dir.path() + QStringLiteral("/sounds")));
        destroyGlobalForTests(configRepository);
        configRepository.set(new ConfigRepository());
        reload();
        awaitTask(localSettingsStore->saveLoginSession(QStringLiteral("root"), QStringLiteral("pw")));
        m_window = std::make_unique<QWidget>();
        m_window->resize(1300, 900);
        m_window->show();
    }
    void cleanupTestCase() {
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
        m_window.reset();
        destroyGlobalForTests(configRepository);
        destroyGlobalForTests(localSettingsStore);
        m_peer.reset();
    }
    void cleanup() { fileDialogs() = FileDialogs{}; }

    // The pump page: its picture and both framed boards; the speed set-point goes to the peer
    // once and the tile shows it; the run switch writes onValue.
    void setPointsReachTheDevice() {
        auto node = pageNode<ControlItemNode>(FeatureType::control, u"ctl-plant"_qs);
        QVERIFY(node && node->content.imageName);
        QVERIFY(pageImageStore().imageExists(*node->content.imageName));
        auto* page = open(new ControlPage(node, true, m_window.get()));
        QVERIFY(page->canvas());
        QTRY_COMPARE_WITH_TIMEOUT(page->canvas()->boardViews().size(), 2, 3000);
        QVERIFY(!page->canvas()->grab().toImage().isNull());

        auto* speed = tileOf<ValueControlTile>(page, "k2");
        QVERIFY(speed);
        QTRY_VERIFY_WITH_TIMEOUT(speed->value().has_value(), 5000);
        const int writesBefore = int(writes().size());
        QTest::mouseClick(speed->editButton(), Qt::LeftButton);
        ContentDialog* dialog = dialogAbove();
        QVERIFY(dialog);
        auto* box = dialog->findChild<WholeNumberBox*>();
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("35"));
        QCOMPARE(box->number(), std::optional<qint64>(35));
        auto* send = dialog->findChild<QPushButton*>(u"writeSend"_qs);
        QTest::mouseClick(send, Qt::LeftButton);
        QTest::mouseClick(send, Qt::LeftButton);  // a second press while the write runs
        QTRY_COMPARE_WITH_TIMEOUT(speed->value(), std::optional<qint64>(35), 5000);
        QCOMPARE(speed->row()->valueText(), u"= 35 (%)"_qs);
        const Json recorded = writes();
        QCOMPARE(int(recorded.size()), writesBefore + 1);
        QCOMPARE(recorded.back(), (Json{{"deviceId", 31}, {"param", "Speed"}, {"value", 35}}));
        QCOMPARE(visibleToasts(m_window.get()).last()->title(), u"Successfully"_qs);

        auto* run = tileOf<BinaryControlTile>(page, "k1");
        QTRY_VERIFY_WITH_TIMEOUT(run->toggle() && run->toggle()->isVisible(), 5000);
        const bool wasOn = run->toggle()->isChecked();
        QTest::mouseClick(run->toggle(), Qt::LeftButton);
        dialog = dialogAbove();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<ToggleSwitch*>(u"writeSwitch"_qs), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"writeSend"_qs), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(int(writes().size()), writesBefore + 2, 5000);
        QCOMPARE(writes().back(), (Json{{"deviceId", 31}, {"param", "Run"}, {"value", wasOn ? 0 : 1}}));
        QTRY_COMPARE_WITH_TIMEOUT(run->toggle()->isChecked(), !wasOn, 3000);
        delete page;
    }

    // The pump page from the keyboard alone: the speed's pencil reached by Tab and pressed with
    // Space, the set-point typed over the old one, Enter sends it; the run switch pressed with
    // Space, the dialog's switch turned with Space, Enter sends. Each write reaches the device.
    void setPointsFromTheKeyboard() {
        using namespace keyboard;
        auto node = pageNode<ControlItemNode>(FeatureType::control, u"ctl-plant"_qs);
        QVERIFY(node);
        auto* page = open(new ControlPage(node, true, m_window.get()));
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        auto* speed = tileOf<ValueControlTile>(page, "k2");
        QVERIFY(speed);
        QTRY_VERIFY_WITH_TIMEOUT(speed->value().has_value(), 5000);
        const int writesBefore = int(writes().size());
        tabTo(speed->editButton());
        press(Qt::Key_Space);
        QTRY_COMPARE(openCount(), 1);
        QVERIFY2(focusIn(u"WholeNumberBox"_qs), qPrintable(focusPath()));
        press(Qt::Key_A, Qt::ControlModifier);
        type(u"42"_qs);
        press(Qt::Key_Return);  // Send
        QTRY_COMPARE_WITH_TIMEOUT(speed->value(), std::optional<qint64>(42), 5000);
        QCOMPARE(writes().back(), (Json{{"deviceId", 31}, {"param", "Speed"}, {"value", 42}}));

        auto* run = tileOf<BinaryControlTile>(page, "k1");
        QVERIFY(run);
        QTRY_VERIFY_WITH_TIMEOUT(run->toggle() && run->toggle()->isVisible(), 5000);
        const bool wasOn = run->toggle()->isChecked();
        tabTo(run->toggle());
        press(Qt::Key_Space);
        QTRY_COMPARE(openCount(), 1);
        QVERIFY2(focusIn(u"writeSwitch"_qs), qPrintable(focusPath()));
        press(Qt::Key_Space);
        press(Qt::Key_Return);  // Send
        QTRY_COMPARE_WITH_TIMEOUT(int(writes().size()), writesBefore + 2, 5000);
        QCOMPARE(writes().back(), (Json{{"deviceId", 31}, {"param", "Run"}, {"value", wasOn ? 0 : 1}}));
        QTRY_COMPARE_WITH_TIMEOUT(run->toggle()->isChecked(), !wasOn, 3000);
        QTRY_COMPARE(openCount(), 0);
        delete page;
    }

    // A board added to the pump page from the keyboard alone: the picture reached by Tab, Enter
    // opens its menu and Enter there adds a board; the board is named, its read interval turned
    // with the arrow keys, a control added from the add button's menu (opened with Space, chosen
    // with the arrow keys and Enter) and filled in its own editor; the board saved to the
    // service. One row per kind of control.
    void boardAddedFromTheKeyboard_data() {
        QTest::addColumn<QString>("kind");          // the entry of the add button's menu
        QTest::addColumn<QStringList>("typed");     // "field=text", into the control's editor
        QTest::addColumn<QString>("stored");        // what the service holds of the control (those keys)
        QTest::newRow("binary") << u"Binary control"_qs << QStringList{"onValue=5", "offValue=2"}
                                << u"{\"type\": \"binary\", \"onValue\": 5, \"offValue\": 2}"_qs;
        QTest::newRow("value") << u"Value control"_qs << QStringList{"minValue=10", "maxValue=90", "stepValue=5"}
                               << u"{\"type\": \"value\", \"minValue\": 10, \"maxValue\": 90, \"step\": 5}"_qs;
    }
    void boardAddedFromTheKeyboard() {
        using namespace keyboard;
        QFETCH(QString, kind);
        QFETCH(QStringList, typed);
        QFETCH(QString, stored);
        const auto storedBoards = [this] {
            const Json config = m_peer->control("GET", u"/_control/config"_qs);
            for (const Json& p : config["data"]["control"])
                if (p["id"] == "ctl-plant") return p["content"]["boards"];
            return Json::array();
        };
        const size_t boardsBefore = storedBoards().size();
        // The control pages go back as they were, for the tests after this one.
        const Json pagesBefore = m_peer->control("GET", u"/_control/config"_qs)["data"]["control"];
        const auto restore = qScopeGuard([this, pagesBefore] {
            m_peer->control("POST", u"/_control/config"_qs, Json{{"changes", {{"control", pagesBefore}}}});
            reload();
        });
        reload();
        auto node = pageNode<ControlItemNode>(FeatureType::control, u"ctl-plant"_qs);
        QVERIFY(node);
        auto* page = open(new ControlPage(node, true, m_window.get()));
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QVERIFY(page->canvas());
        tabTo(page->canvas());
        press(Qt::Key_Return);
        QTRY_COMPARE(openCount(), 1);
        QCOMPARE(ContentDialog::topDialog()->objectName(), u"imageTapMenu"_qs);
        QVERIFY2(focusIn(u"tapAddBoard"_qs), qPrintable(focusPath()));
        press(Qt::Key_Return);  // Add Board
        QTRY_VERIFY(ContentDialog::topDialog() && ContentDialog::topDialog()->objectName() != u"imageTapMenu"_qs);
        QVERIFY2(focusIn(u"boardName"_qs), qPrintable(focusPath()));
        type(u"Keyboard valves"_qs);
        tabTo(u"readInterval"_qs);
        QVERIFY(!pickAny().isEmpty());
        tabTo(u"addItem"_qs);
        press(Qt::Key_Space);
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        for (int i = 0; i < 4 && !(menu->activeAction() && menu->activeAction()->text() == kind); ++i) press(Qt::Key_Down);
        QVERIFY(menu->activeAction() && menu->activeAction()->text() == kind);
        press(Qt::Key_Return);
        QTRY_COMPARE(openCount(), 2);
        QVERIFY2(focusIn(u"itemName"_qs), qPrintable(focusPath()));
        type(u"Bypass"_qs);
        tabTo(u"itemDevice"_qs);
        QVERIFY(!pickAny().isEmpty());
        tabTo(u"itemParam"_qs);
        QVERIFY(!pickAny().isEmpty());
        for (const QString& entry : typed) {
            tabTo(entry.section(u'=', 0, 0));
            press(Qt::Key_A, Qt::ControlModifier);
            type(entry.section(u'=', 1));
        }
        press(Qt::Key_Return);  // Done
        QTRY_COMPARE(openCount(), 1);
        // Enter on the add button (where the keyboard is back) would add another item.
        tabToButton(u"Save"_qs);
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(openCount(), 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(storedBoards().size(), boardsBefore + 1, 10000);
        const Json added = storedBoards().back();
        QVERIFY(added["name"] == "Keyboard valves");
        QCOMPARE(int(added["params"].size()), 1);
        QVERIFY(added["params"][0]["name"] == "Bypass");
        const Json expected = Json::parse(stored.toStdString());
        for (const auto& [key, value] : expected.items())
            QVERIFY2(added["params"][0][key] == value, key.c_str());
        delete page;
    }

    // The diagram rows read again at their board's interval (5 s for the feeder board); the
    // boards keep their places in percent of the picture when the window changes size.
    void diagramRowsFollowTheDevice() {
        auto node = pageNode<DiagramItemNode>(FeatureType::diagram, u"diag-plant"_qs);
        QVERIFY(node);
        m_peer->control("DELETE", QStringLiteral("/_control/requests"));
        auto* page = open(new DiagramPage(node, false, m_window.get()));
        QTRY_COMPARE_WITH_TIMEOUT(page->canvas() ? page->canvas()->boardViews().size() : 0, 2, 3000);
        // Counted from a known point: the page at its settled scale (the rows are built again
        // when it settles, and read again then) and each kW row done with a read, its next one
        // armed at the board interval (5 s).
        QList<QPointer<DiagramValueRow>> rows;
        const auto settled = [&] {
            rows.clear();
            if (!page->canvas() || page->scale() != page->canvas()->width() / 1592.0) return false;
            for (DiagramValueRow* row : page->canvas()->findChildren<DiagramValueRow*>()) {
                if (row->row()->item().param != u"kW"_qs) continue;
                if (row->cycle()->reading() || !row->cycle()->timer().isActive() ||
                    row->cycle()->timer().intervalAsDuration() != std::chrono::seconds(5))
                    return false;
                rows << row;
            }
            return !rows.isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 5000);
        const int first = countRequests(m_peer->requests(u"main"_qs), "/value/read", "kW");
        QVERIFY(first >= rows.size());
        QTest::qWait(3000);
        QCOMPARE(countRequests(m_peer->requests(u"main"_qs), "/value/read", "kW"), first);  // not before 5 s
        for (const QPointer<DiagramValueRow>& row : rows) QVERIFY(row);  // the same rows: no rebuild meanwhile
        QTRY_VERIFY_WITH_TIMEOUT(countRequests(m_peer->requests(u"main"_qs), "/value/read", "kW") == first + rows.size(), 4000);

        for (const QSize size : {QSize(1300, 900), QSize(900, 700), QSize(1600, 1000)}) {
            m_window->resize(size);
            page->setGeometry(m_window->rect());
            ImagePageCanvas* canvas = page->canvas();
            QTRY_COMPARE_WITH_TIMEOUT(page->scale(), canvas->width() / 1592.0, 3000);
            for (QWidget* board : canvas->boardViews()) {
                const QString id = board->property("boardId").toString();
                const DiagramBoard stored = *std::find_if(node->content.boards.cbegin(), node->content.boards.cend(),
                                                          [&](const DiagramBoard& b) { return b.id == id; });
                QCOMPARE(board->pos(), ImagePageCanvas::boardOrigin(canvas->size(), QPointF(stored.x, stored.y), board->size()));
            }
        }
        delete page;
    }

    // A new picture, chosen and submitted from the keyboard, goes up under its MD5; the page
    // shows it and keeps its boards where they were.
    void uploadNewPicture() {
        QImage picture(1200, 600, QImage::Format_RGB32);
        picture.fill(QColor(255, 243, 224));
        const QString file = m_dir.filePath(u"new-plant.png"_qs);
        QVERIFY(picture.save(file));
        QFile read(file);
        QVERIFY(read.open(QIODevice::ReadOnly));
        const QString name = backuparchive::pageImageName(read.readAll());
        fileDialogs().openFile = [file](const QString&) { return std::optional(file); };
        auto node = pageNode<ControlItemNode>(FeatureType::control, u"ctl-plant"_qs);
        auto* page = open(new ControlPage(node, true, m_window.get()));
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // From the keyboard: the page's picture button reached by Tab and pressed with Space,
        // Enter submits the picture shown for confirmation.
        keyboard::tabTo(page->findChild<QPushButton*>(u"updateImage"_qs));
        keyboard::press(Qt::Key_Space);
        ContentDialog* confirm = dialogAbove();
        QVERIFY(confirm);
        QVERIFY2(keyboard::focusIn(u"imageSubmit"_qs), qPrintable(keyboard::focusPath()));
        keyboard::press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(page->node()->content.imageName, std::optional<QString>(name), 5000);
        QCOMPARE(page->node()->content.imageAspectRatio, std::optional<double>(2.0));
        QCOMPARE(page->node()->content.boards.size(), node->content.boards.size());
        QVERIFY(m_peer->control("GET", QStringLiteral("/_control/writes"))["images"].dump().find(name.toStdString()) !=
                std::string::npos);
        const Json stored = m_peer->control("GET", QStringLiteral("/_control/config"))["data"]["control"][0];
        QCOMPARE(stored["content"]["imageName"], Json(name.toStdString()));
        QVERIFY(pageImageStore().imageExists(name));
        delete page;
    }

    // Pictures are measured before they are decoded. Over 40 million pixels or 32 MiB the page
    // says which size is over which limit and uploads nothing; a picture that is no image says
    // "Invalid image format". A picture within the limits is taken even where its pixels need
    // more memory than the decoder allows by default (6000 × 6000 at 4 bytes a pixel).
    void picturesAreMeasuredBeforeTheyAreDecoded_data() {
        QTest::addColumn<int>("width");  // 0: not a picture
        QTest::addColumn<int>("height");
        QTest::addColumn<qint64>("fileBytes");  // 0: as built
        QTest::addColumn<QString>("title");     // empty: taken
        QTest::addColumn<QString>("message");
        QTest::newRow("6500 x 6500") << 6500 << 6500 << qint64(0) << u"Image too large"_qs
                                     << u"6500 × 6500 pixels (42.3 megapixels) is over the limit of 40 megapixels."_qs;
        QTest::newRow("9000 x 5000") << 9000 << 5000 << qint64(0) << u"Image too large"_qs
                                     << u"9000 × 5000 pixels (45 megapixels) is over the limit of 40 megapixels."_qs;
        QTest::newRow("33 MiB file") << 400 << 300 << qint64(33) * 1024 * 1024 << u"Image too large"_qs
                                     << u"The file is 33 MiB, over the limit of 32 MiB."_qs;
        QTest::newRow("not a picture") << 0 << 0 << qint64(0) << u"Invalid image format"_qs << QString();
        QTest::newRow("6000 x 6000") << 6000 << 6000 << qint64(0) << QString() << QString();
    }
    void picturesAreMeasuredBeforeTheyAreDecoded() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(qint64, fileBytes);
        QFETCH(QString, title);
        QFETCH(QString, message);
        const QString file = m_dir.filePath(u"picked-"_qs + QString::fromLatin1(QTest::currentDataTag()) + u".png"_qs);
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(width > 0 ? testsupport::blankPng(width, height) : QByteArray("a text, not a picture"));
            if (fileBytes > 0) QVERIFY(out.resize(fileBytes));  // trailing zeros after the picture
        }
        QFile picked(file);
        QVERIFY(picked.open(QIODevice::ReadOnly));
        const QString name = backuparchive::pageImageName(picked.readAll());
        picked.close();
        fileDialogs().openFile = [file](const QString&) { return std::optional(file); };
        auto node = pageNode<ControlItemNode>(FeatureType::control, u"ctl-plant"_qs);
        const std::optional<QString> before = node->content.imageName;
        auto* page = open(new ControlPage(node, true, m_window.get()));
        QTest::mouseClick(page->findChild<QPushButton*>(u"updateImage"_qs), Qt::LeftButton);
        if (title.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(dialogAbove(), 5000);
            QTest::mouseClick(dialogAbove()->findChild<QPushButton*>(u"imageSubmit"_qs), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(page->node()->content.imageName, std::optional<QString>(name), 10000);
            QCOMPARE(page->node()->content.imageAspectRatio, std::optional<double>(double(width) / height));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!visibleToasts(m_window.get()).isEmpty(), 5000);
            const ToastBar* toast = visibleToasts(m_window.get()).last();
            QCOMPARE(toast->kind(), MessageType::error);
            QCOMPARE(toast->title(), title);
            QCOMPARE(toast->content(), message);
            QVERIFY(!dialogAbove());
            QCOMPARE(page->node()->content.imageName, before);
            QVERIFY(m_peer->control("GET", QStringLiteral("/_control/writes"))["images"].dump().find(name.toStdString()) ==
                    std::string::npos);
        }
        delete page;
    }

    // A configuration naming "../data/key.dat" as its picture: no image, no file read.
    void hostileImageNameReadsNothing() {
        Json control = m_peer->control("GET", QStringLiteral("/_control/config"))["data"]["control"];
        control[0]["content"]["imageName"] = "../data/key.dat";
        m_peer->control("POST", QStringLiteral("/_control/config"), Json{{"changes", {{"control", control}}}});
        reload();
        auto node = pageNode<ControlItemNode>(FeatureType::control, u"ctl-plant"_qs);
        QCOMPARE(node->content.imageName, std::optional<QString>(u"../data/key.dat"_qs));
        const int lookups = pageImageStore().diskLookups();
        const int decodes = pageImageStore().decodes();
        auto* page = open(new ControlPage(node, false, m_window.get()));
        QVERIFY(!page->canvas());
        QVERIFY(page->findChild<QLabel*>(u"setupFirst"_qs));
        QVERIFY(!pageImageStore().imagePath(u"../data/key.dat"_qs));
        QCOMPARE(pageImageStore().diskLookups(), lookups);
        QCOMPARE(pageImageStore().decodes(), decodes);
        delete page;
    }

    void screenshots_data() {
        QTest::addColumn<KVLocalizations::Kind>("kind");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("en") << KVLocalizations::Kind::En << "en";
        QTest::newRow("vi") << KVLocalizations::Kind::Vi << "vi";
        QTest::newRow("zh_Hant") << KVLocalizations::Kind::ZhHant << "zh_Hant";
    }
    void screenshots() {
        QFETCH(KVLocalizations::Kind, kind);
        QFETCH(QString, suffix);
        setCurrentLanguage(KVLocalizations(kind));
        m_window->resize(1300, 900);
        std::unique_ptr<QWidget> diagram(open(new DiagramPage(pageNode<DiagramItemNode>(FeatureType::diagram, u"diag-plant"_qs),
                                                              true, m_window.get())));
        auto* diagramPage = static_cast<DiagramPage*>(diagram.get());
        QTRY_VERIFY_WITH_TIMEOUT(diagramPage->canvas() && diagramPage->findChildren<DiagramValueRow*>().size() == 4 &&
                                     !diagramPage->findChildren<DiagramValueRow*>()[0]->row()->showsProgress(),
                                 5000);
        QVERIFY(testsupport::saveScreenshot(diagram.get(), QStringLiteral("diagram-page-") + suffix));
        diagram.reset();

        // A picture for the control page in place of the hostile name of the test above.
        auto control = pageNode<ControlItemNode>(FeatureType::control, u"ctl-plant"_qs);
        QImage picture(1600, 1000, QImage::Format_RGB32);
        picture.fill(QColor(232, 245, 233));
        const QString file = m_dir.filePath(u"pumps.png"_qs);
        QVERIFY(picture.save(file));
        QFile bytes(file);
        QVERIFY(bytes.open(QIODevice::ReadOnly));
        ControlBoardList list(control);
        auto uploaded = list.setImage(bytes.readAll());
        QTRY_VERIFY_WITH_TIMEOUT(uploaded.isReady(), 5000);
        control = pageNode<ControlItemNode>(FeatureType::control, u"ctl-plant"_qs);
        std::unique_ptr<QWidget> page(open(new ControlPage(control, true, m_window.get())));
        QTRY_VERIFY_WITH_TIMEOUT(page->findChildren<ValueControlTile*>().size() == 2 &&
                                     page->findChildren<ValueControlTile*>()[0]->value().has_value(),
                                 5000);
        QVERIFY(testsupport::saveScreenshot(page.get(), QStringLiteral("control-page-") + suffix));
        auto* speed = tileOf<ValueControlTile>(page.get(), "k2");
        QTest::mouseClick(speed->editButton(), Qt::LeftButton);
        ContentDialog* dialog = dialogAbove();
        QVERIFY(dialog);
        QVERIFY(testsupport::saveScreenshot(dialog, QStringLiteral("control-write-dialog-") + suffix));
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"writeCancel"_qs), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialogAbove(), 3000);
        auto* run = tileOf<BinaryControlTile>(page.get(), "k1");
        QTRY_VERIFY_WITH_TIMEOUT(run->toggle(), 5000);
        QTest::mouseClick(run->toggle(), Qt::LeftButton);
        dialog = dialogAbove();
        QVERIFY(dialog);
        QVERIFY(testsupport::saveScreenshot(dialog, QStringLiteral("control-binary-dialog-") + suffix));
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"writeCancel"_qs), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialogAbove(), 3000);
        ImagePageCanvas* canvas = static_cast<ControlPage*>(page.get())->canvas();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(canvas->width() - 20, canvas->height() - 20));
        ContentDialog* menu = dialogAbove();
        QVERIFY(menu);
        QCOMPARE(menu->title(), localText(KVLocalizations(kind), u"控制"_qs, u"Điều khiển"_qs, u"Control"_qs));
        QVERIFY(testsupport::saveScreenshot(menu, QStringLiteral("control-tap-menu-") + suffix));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!dialogAbove(), 3000);

        // A picture over the pixel limit: the toast names its size and the limit.
        const QString tooLarge = m_dir.filePath(u"too-large.png"_qs);
        {
            QFile out(tooLarge);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(testsupport::blankPng(9000, 5000));
        }
        fileDialogs().openFile = [tooLarge](const QString&) { return std::optional(tooLarge); };
        QTest::mouseClick(page->findChild<QPushButton*>(u"updateImage"_qs), Qt::LeftButton);
        const QString tooLargeTitle = imageTooLargeTitle().in(KVLocalizations(kind));
        QTRY_VERIFY_WITH_TIMEOUT(!visibleToasts(m_window.get()).isEmpty() &&
                                     visibleToasts(m_window.get()).last()->title() == tooLargeTitle,
                                 5000);
        QTest::qWait(50);
        QVERIFY(testsupport::saveScreenshot(m_window.get(), QStringLiteral("control-image-too-large-") + suffix));
    }
};

KORVANA_TEST(ControlPagePeerTest)
#include "ControlPagePeerTest.moc"
