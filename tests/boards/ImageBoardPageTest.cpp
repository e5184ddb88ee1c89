#include "boards/ControlPage.h"
#include "boards/ControlTiles.h"
#include "boards/DiagramPage.h"
#include "boards/PageImages.h"
#include "core/service/BackupArchive.h"
#include "core/app/Log.h"
#include "shell/PageTreeEditors.h"
#include "shell/PlaceholderPages.h"
#include "shell/ui/Toast.h"
#include "tests/boards/BoardsFixture.h"
#include "tests/boards/EditorDriver.h"
#include "tests/support/LogFolder.h"
#include "tests/support/PngFiles.h"
#include "tests/support/TestRegistry.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QtEndian>

#include <qcoro/qcorotimer.h>

using namespace boardtests;

namespace {
QByteArray pngOf(int width, int height, QColor color = QColor(200, 220, 240)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG whose header claims width × height (its CRC made to match), with the data of 1×1.
QByteArray pngClaiming(quint32 width, quint32 height) {
    const QByteArray bytes = pngOf(1, 1);
    // Signature (8), then the header chunk: length (4), "IHDR" (4), 13 data bytes, CRC (4).
    QByteArray header = bytes.mid(16, 13);
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    return bytes.left(8) + testsupport::pngChunk("IHDR", header) + bytes.mid(33);
}

Json paramJson(const char* id, const char* name, const char* param, qint64 deviceId) {
    return Json{{"id", id},       {"name", name},         {"style", nullptr}, {"showUnit", true},
                {"param", param}, {"deviceId", deviceId}, {"enabled", true},  {"icon", nullptr}};
}

Json valueJson(const char* id, const char* name, const char* param, qint64 deviceId) {
    Json item = paramJson(id, name, param, deviceId);
    item["maxValue"] = 100;
    item["minValue"] = 0;
    item["step"] = nullptr;
    item["type"] = "value";
    return item;
}

Json boardJson(const char* id, const char* name, Json params, double x, double y) {
    return Json{{"params", std::move(params)}, {"name", name}, {"style", nullptr}, {"id", id}, {"layoutData", nullptr},
                {"x", x},                      {"y", y},       {"interval", 60},  {"fractionDigits", nullptr}};
}

Json nodeJson(const char* kind, const char* id, std::optional<QString> image, double ratio, Json boards) {
    return Json{{"id", id},
                {"parentId", nullptr},
                {"name", id},
                {"editable", true},
                {"icon", nullptr},
                {"content",
                 {{"imageName", image ? Json(image->toStdString()) : Json(nullptr)},
                  {"imageAspectRatio", ratio},
                  {"boards", std::move(boards)}}},
                {"type", kind}};
}

// A control page whose editor is a stand-in: it records what it was opened with and gives the
// board set in `answer`.
class ScriptedControlPage : public ControlPage {
public:
    using ControlPage::ControlPage;
    std::optional<ControlBoard> answer;
    QList<std::tuple<QString, double, double, std::optional<QString>>> opened;

protected:
    QCoro::Task<std::optional<ControlBoard>> editBoard(LocalText title, double x, double y,
                                                       std::optional<ControlBoard> board) override {
        opened.append({title.text(), x, y, board ? std::optional(board->id) : std::nullopt});
        co_return answer;
    }
};
}  // namespace

// The diagram and control pages: image or none, geometry and scale, the tap menu, the board
// operations as stored through the repository, dragging, and the page image store.
class ImageBoardPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BoardsFixture> m_fixture;
    std::unique_ptr<QWidget> m_window;
    QTemporaryDir m_images;
    QTemporaryDir m_logs;
    QString m_pictureName;
    int m_uploads = 0;

    FakeMainConfig& service() { return *m_fixture->service; }
    void apply() {
        ++service().version;
        configRepository->applySnapshot(service().envelope());
    }
    void storeImage(const QByteArray& bytes) {
        const QString name = backuparchive::pageImageName(bytes);
        QFile file(m_images.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        service().config["file"]["list"].push_back(Json{{"rootRelativePath", name.toStdString()}, {"hash", name.toStdString()}});
    }
    template <typename Node>
    std::shared_ptr<Node> heldNode(FeatureType kind, const QString& id) {
        for (const PageNodePtr& node : configRepository->nodesOf(kind))
            if (node->id == id) return std::dynamic_pointer_cast<Node>(node);
        return nullptr;
    }
    std::shared_ptr<ControlItemNode> setUpControl(std::optional<QString> image, double ratio, Json boards) {
        service().config["control"] = Json::array({nodeJson("control", "ctl", image, ratio, std::move(boards))});
        apply();
        return heldNode<ControlItemNode>(FeatureType::control, u"ctl"_qs);
    }
    template <typename Page>
    Page* show(Page* page) {
        page->setParent(m_window.get());
        page->setGeometry(m_window->rect());
        page->show();
        return page;
    }

private Q_SLOTS:
    void initTestCase() { initLogger(m_logs.path()); }
    void cleanupTestCase() { resetLoggerForTests(); }
    void init() {
        m_fixture = std::make_unique<BoardsFixture>();
        service().config["account"] = Json::array({ShellFixture::account("root", "pw", "root")});
        m_fixture->login(u"root"_qs);
        service().config["file"] = Json{{"dir", m_images.path().toStdString()}, {"sub", Json::array()}, {"list", Json::array()}};
        const QByteArray picture = pngOf(1600, 800);
        m_pictureName = backuparchive::pageImageName(picture);
        storeImage(picture);
        apply();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 700);
        m_window->show();
        m_uploads = 0;
        pageImageUploader() = [this](QByteArray bytes, QString name) -> QCoro::Task<void> {
            ++m_uploads;
            ImageBoardPageTest* self = this;
            QFile file(self->m_images.filePath(name));
            if (file.open(QIODevice::WriteOnly)) file.write(bytes);
            file.close();
            self->service().config["file"]["list"].push_back(Json{{"rootRelativePath", name.toStdString()}, {"hash", ""}});
            self->apply();
            co_return;
        };
        tileValueAccess() = TileValueAccess{[](ParamItem) -> QCoro::Task<std::optional<double>> { co_return 1.0; },
                                            [](ParamItem, qint64) -> QCoro::Task<void> { co_return; }};
    }
    void cleanup() {
        m_window.reset();
        m_fixture.reset();
        resetPageImageUploader();
        resetTileValueAccess();
    }

    // Without a usable image the page shows one thing: the button to add one (editable) or
    // "Please setup before use". A name that is no digest reads no file.
    void withoutImage_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("editable");
        QTest::newRow("none, editable") << "" << 1.6 << true;
        QTest::newRow("none, viewer") << "" << 1.6 << false;
        QTest::newRow("file missing") << "0123456789abcdef0123456789abcdef" << 1.6 << false;
        QTest::newRow("hostile name") << "../data/key.dat" << 1.6 << false;
        QTest::newRow("upper-case digest") << "<PICTURE>" << 1.6 << false;
        QTest::newRow("zero ratio") << "<picture>" << 0.0 << true;
    }
    void withoutImage() {
        QFETCH(QString, image);
        QFETCH(double, ratio);
        QFETCH(bool, editable);
        if (image == u"<picture>"_qs) image = m_pictureName;
        if (image == u"<PICTURE>"_qs) image = m_pictureName.toUpper();
        const int lookups = pageImageStore().diskLookups();
        auto node = setUpControl(image.isEmpty() ? std::nullopt : std::optional(image), ratio,
                                 Json::array({boardJson("b1", "Pumps", Json::array({valueJson("v", "Speed", "V", 1)}), 10, 10)}));
        auto* page = show(new ControlPage(node, editable, m_window.get()));
        QVERIFY(!page->canvas());
        QVERIFY(page->findChildren<ValueControlTile*>().isEmpty());
        QCOMPARE(page->findChild<QWidget*>(u"addPageImage"_qs) != nullptr, editable);
        auto* text = page->findChild<QLabel*>(u"setupFirst"_qs);
        QCOMPARE(text != nullptr, !editable);
        if (text) QCOMPARE(text->text(), u"Please setup before use"_qs);
        if (!image.isEmpty() && !backuparchive::isPageImageName(image)) {
            QVERIFY(!pageImageStore().imagePath(image));
            QCOMPARE(pageImageStore().diskLookups(), lookups);
        }
    }

    // The image area is as wide as the panel, its height the width over the aspect ratio; boards
    // sit at their percent of it, drawn at width / 1592, and keep their places on a resize.
    void geometryFollowsWidth() {
        QCOMPARE(ImagePageCanvas::boardOrigin(QSize(796, 398), QPointF(50, 25), QSize(100, 50)), QPoint(398, 99));
        // Kept inside the image: its menu stays reachable.
        QCOMPARE(ImagePageCanvas::boardOrigin(QSize(796, 398), QPointF(100, 100), QSize(100, 50)), QPoint(696, 348));
        auto node = setUpControl(m_pictureName, 2.0,
                                 Json::array({boardJson("b1", "Pumps", Json::array({valueJson("v", "Speed", "V", 1)}), 50, 25)}));
        auto* page = show(new ControlPage(node, false, m_window.get()));
        QVERIFY(page->canvas());
        for (const int windowWidth : {1000, 1400, 700}) {
            m_window->resize(windowWidth, 700);
            page->setGeometry(m_window->rect());
            ImagePageCanvas* canvas = page->canvas();
            QTRY_COMPARE_WITH_TIMEOUT(page->scale(), canvas->width() / 1592.0, 2000);
            QCOMPARE(canvas->height(), qRound(canvas->width() / 2.0));
            QWidget* board = canvas->boardViews().value(0);
            QVERIFY(board);
            QCOMPARE(board->pos(), QPoint(canvas->width() / 2, int(canvas->height() * 0.25)));
        }
        QCOMPARE(page->findChildren<ValueControlTile*>().size(), 1);
        QVERIFY(!page->findChild<ItemActionMenu*>());  // a viewer gets no menu
    }

    // A resize builds the boards again at the new scale: the new tile shows at once what the
    // former one showed, reads again without waiting for the board interval (60 s here), and the
    // former tile reads no more.
    void resizeRestartsTheReads() {
        int reads = 0;
        tileValueAccess() = TileValueAccess{[&reads](ParamItem) -> QCoro::Task<std::optional<double>> {
                                                const int n = ++reads;
                                                if (n > 1) co_await QCoro::sleepFor(std::chrono::milliseconds(400));
                                                co_return n == 1 ? 7.0 : 8.0;
                                            },
                                            [](ParamItem, qint64) -> QCoro::Task<void> { co_return; }};
        auto node = setUpControl(m_pictureName, 2.0,
                                 Json::array({boardJson("b1", "Pumps", Json::array({valueJson("v", "Speed", "V", 1)}), 50, 25)}));
        auto* page = show(new ControlPage(node, false, m_window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<ValueControlTile*>() && page->findChild<ValueControlTile*>()->value() == 7, 3000);
        QPointer<ValueControlTile> former = page->findChild<ValueControlTile*>();
        const double scale = page->scale();
        m_window->resize(1400, 700);
        page->setGeometry(m_window->rect());
        QTRY_VERIFY_WITH_TIMEOUT(page->scale() != scale && !former, 3000);
        const QList<ValueControlTile*> tiles = page->findChildren<ValueControlTile*>();
        QCOMPARE(tiles.size(), 1);
        QCOMPARE(tiles[0]->value(), std::optional<qint64>(7));  // no progress ring while it reads again
        QVERIFY(!tiles[0]->row()->showsProgress());
        QTRY_COMPARE_WITH_TIMEOUT(reads, 2, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(tiles[0]->value(), std::optional<qint64>(8), 2000);
        QTest::qWait(300);
        QCOMPARE(reads, 2);
    }

    // A write dialog open while the window is resized stays open on the tile built for its item
    // at the new scale, with what was entered in it; "Send" then writes once and the new tile
    // shows the value. A write running during the resize ends on the new tile the same way.
    void resizeKeepsTheWriteDialog_data() {
        QTest::addColumn<bool>("binary");
        QTest::addColumn<bool>("sendBeforeResize");
        QTest::newRow("value, entered") << false << false;
        QTest::newRow("value, write running") << false << true;
        QTest::newRow("binary, switched") << true << false;
        QTest::newRow("binary, write running") << true << true;
    }
    void resizeKeepsTheWriteDialog() {
        QFETCH(bool, binary);
        QFETCH(bool, sendBeforeResize);
        QList<qint64> writes;
        tileValueAccess() = TileValueAccess{[](ParamItem) -> QCoro::Task<std::optional<double>> { co_return 1.0; },
                                            [&writes](ParamItem, qint64 value) -> QCoro::Task<void> {
                                                writes.append(value);
                                                co_await QCoro::sleepFor(std::chrono::milliseconds(1500));
                                            }};
        Json item = valueJson("k", "Speed", "V", 1);
        if (binary) {
            item = paramJson("k", "Run", "V", 1);
            item["onValue"] = 1;
            item["offValue"] = 0;
            item["type"] = "binary";
        }
        auto node = setUpControl(m_pictureName, 2.0, Json::array({boardJson("b1", "Pumps", Json::array({item}), 50, 25)}));
        auto* page = show(new ControlPage(node, false, m_window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<ControlTile*>() && page->findChild<ControlTile*>()->value() == 1, 3000);
        QPointer<ControlTile> former = page->findChild<ControlTile*>();
        if (binary) QTest::mouseClick(static_cast<BinaryControlTile*>(former.data())->toggle(), Qt::LeftButton);
        else QTest::mouseClick(static_cast<ValueControlTile*>(former.data())->editButton(), Qt::LeftButton);
        QPointer<ContentDialog> dialog = former->dialog();
        QVERIFY(dialog && dialog->isVisible());
        // What the user enters: 42 in the box, or the switch turned off.
        const qint64 entered = binary ? 0 : 42;
        if (binary) {
            QTest::mouseClick(dialog->findChild<ToggleSwitch*>(u"writeSwitch"_qs), Qt::LeftButton);
        } else {
            auto* box = dialog->findChild<WholeNumberBox*>();
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, u"42"_qs);
            QCOMPARE(box->number(), std::optional<qint64>(42));
        }
        auto* send = dialog->findChild<QPushButton*>(u"writeSend"_qs);
        if (sendBeforeResize) {
            QTest::mouseClick(send, Qt::LeftButton);
            QCOMPARE(writes, QList<qint64>{entered});
        }
        const double scale = page->scale();
        m_window->resize(1400, 700);
        page->setGeometry(m_window->rect());
        QTRY_VERIFY_WITH_TIMEOUT(page->scale() != scale && !former, 3000);
        ControlTile* tile = page->findChild<ControlTile*>();
        QVERIFY(tile);
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(tile->dialog(), dialog.data());
        if (binary) QCOMPARE(dialog->findChild<ToggleSwitch*>(u"writeSwitch"_qs)->isChecked(), false);
        else QCOMPARE(dialog->findChild<WholeNumberBox*>()->number(), std::optional<qint64>(42));
        if (sendBeforeResize) {
            QVERIFY(tile->writing());
            QVERIFY(!send->isEnabled());  // still sending: a second press sends nothing
            QTest::mouseClick(send, Qt::LeftButton);
        } else {
            QVERIFY(send->isEnabled());
            QTest::mouseClick(send, Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 3000);
        QCOMPARE(writes, QList<qint64>{entered});
        QCOMPARE(tile->value(), std::optional<qint64>(entered));
        QVERIFY(!tile->writing());
        QCOMPARE(visibleToasts(m_window.get()).size(), 1);
        QCOMPARE(visibleToasts(m_window.get()).last()->kind(), MessageType::success);
    }

    // A tap on the image opens the menu titled with the page kind; "Add Board" opens the
    // editor at the tapped percent; "Cancel" and Escape add nothing. The frame's "Add Board"
    // opens it at 0, 0.
    void tapMenuAndAddBoard() {
        auto node = setUpControl(m_pictureName, 2.0, Json::array());
        auto* page = show(new ScriptedControlPage(node, true, m_window.get()));
        QVERIFY(page->canvas());
        QTRY_VERIFY_WITH_TIMEOUT(page->canvas()->width() > 100, 2000);
        ImagePageCanvas* canvas = page->canvas();
        const QPoint at(int(canvas->width() * 0.3), int(canvas->height() * 0.4));
        QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
        ContentDialog* menu = dialogAbove();
        QVERIFY(menu);
        QCOMPARE(menu->title(), u"Control"_qs);
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!dialogAbove(), 2000);
        QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
        menu = dialogAbove();
        QTest::mouseClick(menu->findChild<QPushButton*>(u"tapCancel"_qs), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialogAbove(), 2000);
        QVERIFY(page->opened.isEmpty());

        ControlBoard answer;
        answer.id = u"from-editor"_qs;
        answer.name = u"New"_qs;
        answer.interval = 5;
        page->answer = answer;
        QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
        menu = dialogAbove();
        QTest::mouseClick(menu->findChild<QPushButton*>(u"tapAddBoard"_qs), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(page->opened.size(), 1, 2000);
        QCOMPARE(std::get<0>(page->opened[0]), u"Add Board"_qs);
        QVERIFY(std::fabs(std::get<1>(page->opened[0]) - 30) < 0.5);
        QVERIFY(std::fabs(std::get<2>(page->opened[0]) - 40) < 0.5);
        // Stored with a fresh id, at the end.
        QTRY_COMPARE_WITH_TIMEOUT(page->node()->content.boards.size(), 1, 2000);
        const ControlBoard stored = heldNode<ControlItemNode>(FeatureType::control, u"ctl"_qs)->content.boards.value(0);
        QVERIFY(stored.id != u"from-editor"_qs);
        QCOMPARE(stored.id.size(), 36);
        QCOMPARE(node->content.boards.size(), 1);  // the tree's record took the saved content
        QCOMPARE(visibleToasts(m_window.get()).last()->title(), u"Successfully"_qs);

        QTest::mouseClick(page->findChild<QPushButton*>(u"addBoard"_qs), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(page->opened.size(), 2, 2000);
        QCOMPARE(std::get<1>(page->opened[1]), 0.0);
        QCOMPARE(std::get<2>(page->opened[1]), 0.0);
    }

    // Duplicate moves one percent towards the middle under a new id; delete removes by id; an
    // update of a board deleted meanwhile fails with "board not found", logged, "Failed".
    void boardOperations() {
        auto node = setUpControl(m_pictureName, 2.0,
                                 Json::array({boardJson("b1", "Pumps", Json::array({valueJson("v", "Speed", "V", 1)}), 50, 80),
                                              boardJson("b2", "Valves", Json::array(), 20, 20)}));
        auto* page = show(new ScriptedControlPage(node, true, m_window.get()));
        const ControlBoard first = node->content.boards[0];
        auto duplicated = page->duplicateBoard(first);
        QTRY_VERIFY_WITH_TIMEOUT(duplicated.isReady(), 2000);
        auto held = heldNode<ControlItemNode>(FeatureType::control, u"ctl"_qs);
        QCOMPARE(held->content.boards.size(), 3);
        const ControlBoard copy = held->content.boards[2];
        QCOMPARE(copy.x, 51.0);
        QCOMPARE(copy.y, 79.0);
        QVERIFY(copy.id != first.id);
        QCOMPARE(copy.params, first.params);

        auto removed = page->deleteBoard(held->content.boards[1]);
        QTRY_VERIFY_WITH_TIMEOUT(removed.isReady(), 2000);
        held = heldNode<ControlItemNode>(FeatureType::control, u"ctl"_qs);
        QCOMPARE(held->content.boards.size(), 2);
        QCOMPARE(held->content.boards[1].id, copy.id);

        // Deleted meanwhile: the editor gives it back, the update finds nothing to replace.
        ControlBoard gone = first;
        gone.id = u"b2"_qs;
        page->answer = gone;
        const int sent = service().sections.size();
        auto updated = page->updateBoard(gone);
        QTRY_VERIFY_WITH_TIMEOUT(updated.isReady(), 2000);
        QCOMPARE(service().sections.size(), sent);
        QCOMPARE(visibleToasts(m_window.get()).last()->title(), u"Failed"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::logFolderText(m_logs.path()).contains(u"updateBoard error: board not found"_qs), 2000);
    }

    // Dragging: a drop with the copy's corner outside the image stores nothing; inside, the new
    // percent is stored without a toast.
    void dragBoard() {
        auto node = setUpControl(m_pictureName, 2.0,
                                 Json::array({boardJson("b1", "Pumps", Json::array({valueJson("v", "Speed", "V", 1)}), 10, 10)}));
        auto* page = show(new ControlPage(node, true, m_window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(page->canvas() && page->canvas()->width() > 100, 2000);
        ImagePageCanvas* canvas = page->canvas();
        auto* board = qobject_cast<ImageBoardView*>(canvas->boardViews().value(0));
        QVERIFY(board);
        const int sent = service().sections.size();
        const QPoint grab(2, 2);
        // Up and left beyond the image.
        QTest::mousePress(board, Qt::LeftButton, {}, grab);
        QTest::mouseMove(board, grab + QPoint(-20, -20));
        QTest::mouseMove(board, QPoint(-board->x() - 50, -board->y() - 50));
        QVERIFY(board->dragging());
        QTest::mouseRelease(board, Qt::LeftButton, {}, QPoint(-board->x() - 50, -board->y() - 50));
        QTest::qWait(50);
        QCOMPARE(service().sections.size(), sent);
        // To the middle of the image.
        const QPoint middle = canvas->rect().center() - board->pos() + grab;
        QTest::mousePress(board, Qt::LeftButton, {}, grab);
        QTest::mouseMove(board, grab + QPoint(20, 20));
        QTest::mouseMove(board, middle);
        QTest::mouseRelease(board, Qt::LeftButton, {}, middle);
        QTRY_COMPARE_WITH_TIMEOUT(service().sections.size(), sent + 1, 2000);
        const ControlBoard moved = heldNode<ControlItemNode>(FeatureType::control, u"ctl"_qs)->content.boards[0];
        QVERIFY(std::fabs(moved.x - 50) < 1);
        QVERIFY(std::fabs(moved.y - 50) < 1);
        QVERIFY(visibleToasts(m_window.get()).isEmpty());
    }

    // Setting an image uploads the bytes under their MD5 and stores name and width / height;
    // the same picture gives the same name. The boards are kept.
    void setImage() {
        auto node = setUpControl(std::nullopt, 1.6,
                                 Json::array({boardJson("b1", "Pumps", Json::array({valueJson("v", "Speed", "V", 1)}), 10, 10)}));
        const QByteArray picture = pngOf(900, 300, QColor(10, 120, 60));
        ControlBoardList list(node);
        auto first = list.setImage(picture);
        QTRY_VERIFY_WITH_TIMEOUT(first.isReady(), 2000);
        auto held = heldNode<ControlItemNode>(FeatureType::control, u"ctl"_qs);
        QCOMPARE(held->content.imageName, std::optional<QString>(backuparchive::pageImageName(picture)));
        QCOMPARE(held->content.imageAspectRatio, std::optional<double>(3.0));
        QCOMPARE(held->content.boards.size(), 1);
        ControlBoardList again(held);
        auto second = again.setImage(picture);
        QTRY_VERIFY_WITH_TIMEOUT(second.isReady(), 2000);
        QCOMPARE(heldNode<ControlItemNode>(FeatureType::control, u"ctl"_qs)->content.imageName,
                 std::optional<QString>(backuparchive::pageImageName(picture)));
        QCOMPARE(m_uploads, 2);
        // Not a picture: nothing is uploaded.
        ControlBoardList bad(held);
        auto refused = bad.setImage(QByteArray("not an image"));
        QTRY_VERIFY_WITH_TIMEOUT(refused.isReady(), 2000);
        QCOMPARE(m_uploads, 2);
    }

    // Existence is asked of the disk once per snapshot and name, a picture decoded once; a
    // header that claims too many pixels is not decoded and shows "Invalid image " + path.
    void imageStoreCaches() {
        PageImageStore& store = pageImageStore();
        QVERIFY(store.imageExists(m_pictureName));
        const int lookups = store.diskLookups();
        const int decodes = store.decodes();
        for (int i = 0; i < 5; ++i) {
            QVERIFY(store.imageExists(m_pictureName));
            QVERIFY(!store.picture(m_pictureName, QSize(400 + i, 200)).isNull());
        }
        QCOMPARE(store.diskLookups(), lookups);
        QVERIFY(store.decodes() <= decodes + 1);
        apply();  // a new snapshot: asked again, once
        QVERIFY(store.imageExists(m_pictureName));
        QVERIFY(store.imageExists(m_pictureName));
        QCOMPARE(store.diskLookups(), lookups + 1);
        const QByteArray huge = pngClaiming(100000, 100000);
        QBuffer header;
        header.setData(huge);
        QCOMPARE(QImageReader(&header).size(), QSize(100000, 100000));  // the header is read ...
        QVERIFY(decodePageImage(huge).isNull());                         // ... and refused
        storeImage(huge);
        apply();
        const QString name = backuparchive::pageImageName(huge);
        QVERIFY(store.imageExists(name));
        QVERIFY(store.isUndecodable(name));
        QCOMPARE(store.invalidText(name), u"Invalid image "_qs + m_images.filePath(name));
        QVERIFY(!decodePageImage(pngOf(20, 10)).isNull());
    }

    // A page left holds no picture: the store lets go of its decoded and scaled images, and the
    // page opened again decodes the file anew (while it stays, repaints decode nothing).
    void aPageLeftHoldsNoPicture() {
        PageImageStore& store = pageImageStore();
        auto node = setUpControl(m_pictureName, 2.0, Json::array());
        auto* page = show(new ControlPage(node, false, m_window.get()));
        QVERIFY(page->canvas());
        const int before = store.decodes();
        page->canvas()->grab();
        QCOMPARE(store.decodes(), before + 1);
        page->canvas()->grab();
        QCOMPARE(store.decodes(), before + 1);
        delete page;
        page = show(new ControlPage(node, false, m_window.get()));
        page->canvas()->grab();
        QCOMPARE(store.decodes(), before + 2);
        QVERIFY(!store.picture(m_pictureName, page->canvas()->size()).isNull());
        delete page;
    }

    // The page kinds open from their tree items through the page factory.
    void pagesOpenFromTheTree() {
        auto control = setUpControl(m_pictureName, 2.0, Json::array());
        std::unique_ptr<QWidget> page(createNodePage(FeatureType::control, {control}, false, m_window.get()));
        QVERIFY(qobject_cast<ControlPage*>(page.get()));
        service().config["diagram"] = Json::array({nodeJson("diagram", "dg", m_pictureName, 2.0, Json::array())});
        apply();
        std::unique_ptr<QWidget> diagram(
            createNodePage(FeatureType::diagram, {heldNode<DiagramItemNode>(FeatureType::diagram, u"dg"_qs)}, true, m_window.get()));
        auto* diagramPage = qobject_cast<DiagramPage*>(diagram.get());
        QVERIFY(diagramPage);
        diagramPage->setGeometry(m_window->rect());
        diagramPage->show();
        QTRY_VERIFY_WITH_TIMEOUT(diagramPage->canvas() && diagramPage->canvas()->width() > 100, 2000);
        QTest::mouseClick(diagramPage->canvas(), Qt::LeftButton, {}, QPoint(10, 10));
        ContentDialog* menu = dialogAbove();
        QVERIFY(menu);
        QCOMPARE(menu->title(), u"Diagram"_qs);
        QTest::mouseClick(menu->findChild<QPushButton*>(u"tapCancel"_qs), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialogAbove(), 2000);
    }
};

KORVANA_TEST(ImageBoardPageTest)
#include "ImageBoardPageTest.moc"
