/*
 * Exercises the shared list, picker and small view widgets through their public surface. File
 * pickers run against replaced platform dialogs, and their coroutines are waited for, so path,
 * overwrite, image and confirmation handling run without a user. Paged lists are filled with
 * numbers whose text gives away their position, which lets a test read the current page from its
 * labels. Dialogs, language and logger are shared by the whole process, so a test that changes one
 * puts it back for those that follow.
 */
#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "shell/ui/BusyOverlay.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/PagedList.h"
#include "shell/ui/Pager.h"
#include "shell/ui/SmallViews.h"
#include "shell/ui/Toast.h"
#include "tests/support/LogFolder.h"
#include "tests/support/TestRegistry.h"

#include <QLayout>
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>

// Needed for the column of limits in the picture test's data table.
Q_DECLARE_METATYPE(ImageLimits)

namespace {
// The first value limits the file size in bytes (1 << 20 is 1,048,576), the second the number of
// pixels.
constexpr ImageLimits kLimits{1 << 20, 1'000'000};

// Replaces the platform dialogs for one test.
struct FakeDialogs {
    // Copied by the member initialiser, before the constructor body overwrites the shared
    // functions, so it holds what the destructor has to restore.
    FileDialogs saved = fileDialogs();
    QStringList overwriteQuestions;
    // The same answer serves opening and saving; an empty optional plays a user who cancels.
    FakeDialogs(std::optional<QString> chosen, bool agree) {
        fileDialogs().openFile = [chosen](const QString&) { return chosen; };
        fileDialogs().saveFile = [chosen](const QString&) { return chosen; };
        // Captures this to record the question, so the object must not be moved while its
        // functions are installed.
        fileDialogs().confirmOverwrite = [this, agree](const QString& path) {
            overwriteQuestions << path;
            return agree;
        };
    }
    ~FakeDialogs() { fileDialogs() = saved; }
};

// Collects label texts in the order the labels were created. findChildren leaves out the widget it
// is called on, so a body that is itself a label is added first.
QStringList rowTexts(QWidget* body) {
    QStringList texts;
    if (auto* self = qobject_cast<QLabel*>(body)) texts << self->text();
    for (QLabel* l : body->findChildren<QLabel*>()) texts << l->text();
    return texts;
}

// Items run from 1 to count, so with ten to a page the page at index 1 starts with "11". Filter 1
// is selected at the start. Without a target list the filter and export callbacks do nothing. The
// caller owns the returned widget.
PagedList<int, int>* listOf(int count, int initialPage = 0, QList<int>* filterChanges = nullptr,
                            QList<QList<int>>* exports = nullptr) {
    QList<int> items;
    for (int i = 1; i <= count; ++i) items << i;
    QList<SelectOption<int>> filters{{1, [](const KVLocalizations&) { return QStringLiteral("Today"); }},
                                     {2, [](const KVLocalizations&) { return QStringLiteral("Last 30 days"); }}};
    return new PagedList<int, int>(
        new QLabel(QStringLiteral("Alarms")), new QLabel(QStringLiteral("Total: %1").arg(count)), items,
        [](const QList<int>& page) {
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("rows"));
            // The labels become children of the row widget, which is how rowTexts finds them.
            for (int i : page) new QLabel(QString::number(i), w);
            return w;
        },
        filters, filters[0], [filterChanges](const int& f) { if (filterChanges) *filterChanges << f; },
        [exports](const QList<int>& items) { if (exports) *exports << items; }, false, initialPage);
}
}  // namespace

class ListsAndFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The extension is added before the overwrite question, so the file that will really be
    // written is the one asked about.
    void savePathGetsItsExtensionBeforeTheOverwriteQuestion_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("existing");  // backup.kv exists
        QTest::addColumn<bool>("agree");
        QTest::addColumn<QString>("answer");  // relative to the folder; empty: none
        QTest::addColumn<bool>("asked");
        // Refusing is harmless here: backup.kv does not exist, so the question is never put.
        QTest::newRow("new file") << QStringLiteral("backup") << false << false << QStringLiteral("backup.kv") << false;
        QTest::newRow("existing, refused") << QStringLiteral("backup") << true << false << QString() << true;
        QTest::newRow("existing, agreed") << QStringLiteral("backup") << true << true << QStringLiteral("backup.kv") << true;
        QTest::newRow("already has it") << QStringLiteral("backup.kv") << false << false << QStringLiteral("backup.kv") << false;
        // The extension is compared with its case, so "backup.KV" counts as lacking it and becomes
        // "backup.KV.kv".
        QTest::newRow("other case") << QStringLiteral("backup.KV") << false << false << QStringLiteral("backup.KV.kv") << false;
    }
    void savePathGetsItsExtensionBeforeTheOverwriteQuestion() {
        QFETCH(QString, chosen);
        QFETCH(bool, existing);
        QFETCH(bool, agree);
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("backup.kv")));
        if (existing) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old backup");
            file.close();
        }
        FakeDialogs fake(dir.filePath(chosen), agree);
        const std::optional<QString> path = QCoro::waitFor(pickSavePath(QStringLiteral("kv")));
        // An empty answer means the picker gave no path; otherwise the table's name is resolved
        // inside the temporary folder.
        QCOMPARE(path.value_or(QString()), answer.isEmpty() ? QString() : dir.filePath(answer));
        // The question names backup.kv although the user chose "backup", which shows that the
        // extension was already added when the picker asked.
        QCOMPARE(fake.overwriteQuestions,
                 asked ? QStringList{dir.filePath(QStringLiteral("backup.kv"))} : QStringList());
    }

    void cancelledPickersGiveNothing() {
        // Agreeing to overwrite must not matter, because a cancelled dialog leaves no path to ask
        // about.
        FakeDialogs fake(std::nullopt, true);
        QCOMPARE(QCoro::waitFor(pickSavePath(QStringLiteral("xlsx"))), std::optional<QString>());
        QCOMPARE(QCoro::waitFor(pickFile({QStringLiteral("kv")})), std::optional<QString>());
        QCOMPARE(QCoro::waitFor(pickImageBytes()), std::optional<QByteArray>());
        QCOMPARE(fileFilter(FileType::custom, {QStringLiteral("kv")}), QStringLiteral("*.kv (*.kv)"));
    }

    void validImageIsConfirmed() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.png"));
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::green);
        QVERIFY(image.save(path));
        FakeDialogs fake(path, true);
        QWidget window;
        window.show();
        // The same valid picture is offered three times, and only the confirmation differs: it
        // declines, accepts, then is missing altogether. Just the second call may return bytes.
        const auto refused = QCoro::waitFor(pickAndConfirmImage(
            &window, {}, {}, {}, [](QWidget*, const LocalText&, const LocalText&, const QByteArray&) -> QCoro::Task<bool> {
                co_return false;
            },
            kLimits));
        QVERIFY(!refused);
        const auto accepted = QCoro::waitFor(pickAndConfirmImage(
            &window, {}, {}, {}, [](QWidget*, const LocalText&, const LocalText&, const QByteArray&) -> QCoro::Task<bool> {
                co_return true;
            },
            kLimits));
        // The accepted bytes must still decode as an image, so what comes back is the picture's
        // content and not its path.
        QVERIFY(accepted && !QImage::fromData(*accepted).isNull());
        // No confirmation given: nothing is accepted unconfirmed.
        const auto unconfirmed = QCoro::waitFor(pickAndConfirmImage(&window, {}, {}, {}, ImageConfirmation(), kLimits));
        QVERIFY(!unconfirmed);
    }

    // A file that is no picture shows the error text; a picture over the limits is refused from
    // its size alone, with the size and the limit in the toast; each refusal is logged with its
    // reason and nothing is offered for confirmation. One just within the limits is confirmed.
    void picturesAreCheckedBeforeTheyAreConfirmed_data() {
        QTest::addColumn<QSize>("size");        // invalid: a text file
        QTest::addColumn<qint64>("fileBytes");  // 0: as saved
        QTest::addColumn<ImageLimits>("limits");
        QTest::addColumn<QString>("title");  // empty: confirmed
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged");
        // The title is the error text the test hands to the picker, and there is no message below
        // it.
        QTest::newRow("not a picture") << QSize() << qint64(0) << kLimits << u"Invalid image format"_qs << QString()
                                       << u"no image header"_qs;
        // 3000 × 1000 is 3,000,000 pixels, over the 2,500,000 allowed; the toast gives both as
        // megapixels, the log as plain numbers.
        QTest::newRow("pixels") << QSize(3000, 1000) << qint64(0) << ImageLimits{1 << 20, 2'500'000} << u"Image too large"_qs
                                << u"3000 × 1000 pixels (3 megapixels) is over the limit of 2.5 megapixels."_qs
                                << u"3000 x 1000 pixels, over the limit of 2500000"_qs;
        // 3 << 19 is 1,572,864 bytes, one and a half times 1 << 20, hence 1.5 MiB against 1 MiB.
        // The 100 pixels are far below their limit, so the file size alone causes the refusal.
        QTest::newRow("bytes") << QSize(10, 10) << qint64(3 << 19) << ImageLimits{1 << 20, 1'000'000} << u"Image too large"_qs
                               << u"The file is 1.5 MiB, over the limit of 1 MiB."_qs
                               << u"1572864 bytes, over the limit of 1048576"_qs;
        // 2500 × 1000 is exactly 2,500,000, so a picture that equals the limit is still accepted.
        QTest::newRow("just within") << QSize(2500, 1000) << qint64(0) << ImageLimits{1 << 20, 2'500'000} << QString()
                                     << QString() << QString();
    }
    void picturesAreCheckedBeforeTheyAreConfirmed() {
        QFETCH(QSize, size);
        QFETCH(qint64, fileBytes);
        QFETCH(ImageLimits, limits);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, logged);
        QTemporaryDir dir;
        QTemporaryDir logs;
        // Each row logs to its own folder, so a reason found there cannot come from an earlier
        // row.
        initLogger(logs.path());
        const QString path = dir.filePath(QStringLiteral("photo.png"));
        if (size.isValid()) {
            // One bit per pixel keeps the large pictures small: 3000 × 1000 takes about 375,000
            // bytes even unpacked, so the byte limit does not interfere with the pixel rows.
            QImage image(size, QImage::Format_Mono);
            image.fill(0);
            QVERIFY(image.save(path));
        } else {
            // The name still ends in .png, so the refusal has to come from the content.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("this is text, not an image");
        }
        // Growing the file leaves the picture's header intact, so it is still recognised as an
        // image and only its size is wrong.
        if (fileBytes > 0) QVERIFY(QFile::resize(path, fileBytes));  // zeros after the picture
        FakeDialogs fake(path, true);
        QWidget window;
        window.resize(600, 400);
        window.show();
        // Tells a picture that was never offered from one that was offered and declined, since
        // both give an empty result.
        bool asked = false;
        const auto result = QCoro::waitFor(pickAndConfirmImage(
            &window, QStringLiteral("Cancel"), QStringLiteral("Invalid image format"), QStringLiteral("Submit"),
            [&asked](QWidget*, const LocalText&, const LocalText&, const QByteArray&) -> QCoro::Task<bool> {
                asked = true;
                co_return true;
            },
            limits));
        if (title.isEmpty()) {
            QVERIFY(asked && result);
            QVERIFY(visibleToasts(&window).isEmpty());
        } else {
            QVERIFY(!asked && !result);
            QCOMPARE(visibleToasts(&window).size(), 1);
            QCOMPARE(visibleToasts(&window)[0]->kind(), MessageType::error);
            QCOMPARE(visibleToasts(&window)[0]->title(), title);
            QCOMPARE(visibleToasts(&window)[0]->content(), message);
            // The log text is polled for up to two seconds, as it need not be in the folder when
            // the picker returns.
            QTRY_VERIFY_WITH_TIMEOUT(testsupport::logFolderText(logs.path()).contains(u"Image refused: "_qs + path), 2000);
            QVERIFY(testsupport::logFolderText(logs.path()).contains(logged));
        }
        // Comes before the end of the scope, where the temporary log folder is deleted.
        resetLoggerForTests();
    }

    void pagesOfTen_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("initialPage");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("pager");
        // An empty list shows one text in place of rows and has no pager.
        QTest::newRow("empty") << 0 << 0 << QStringList{QStringLiteral("No data")} << false;
        // Ten items fill exactly one page, so there is still no pager; the eleventh brings it.
        QTest::newRow("ten") << 10 << 0 << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"} << false;
        QTest::newRow("eleven, second page") << 11 << 1 << QStringList{"11"} << true;
        // Fifteen items make two pages, while index 4 would begin at item 41. The body therefore
        // has no rows, and the pager marks the last page, 2.
        QTest::newRow("shrunk under the page") << 15 << 4 << QStringList{} << true;
    }
    void pagesOfTen() {
        QFETCH(int, count);
        QFETCH(int, initialPage);
        QFETCH(QStringList, rows);
        QFETCH(bool, pager);
        std::unique_ptr<PagedListView> list(listOf(count, initialPage));
        QCOMPARE(rowTexts(list->body()), rows);
        QCOMPARE(list->pager() != nullptr, pager);
        // One text fits both rows with a pager: 11 and 15 items each give two pages with the
        // second one marked.
        if (pager) QCOMPARE(list->pager()->describe(), QStringLiteral("Previous 1 [2] Next"));
    }

    void choosingAPageAndAFilter() {
        QList<int> filterChanges;
        std::unique_ptr<PagedListView> list(listOf(25, 0, &filterChanges));
        list->show();
        QTest::mouseClick(list->pager()->nextButton(), Qt::LeftButton);
        QCOMPARE(list->currentPage(), 1);
        QCOMPARE(rowTexts(list->body()).first(), QStringLiteral("11"));
        // The selected filter again does nothing; another one is reported.
        Q_EMIT list->filterBox()->activated(0);
        // Index 1 holds the filter with value 2, and the callback receives that value, not the
        // index.
        Q_EMIT list->filterBox()->activated(1);
        QCOMPARE(filterChanges, QList<int>{2});
        const QFontMetrics metrics(AppTheme::light().darkBodyStyle().font());
        // The box is sized by the longest filter text, not by the selected "Today".
        QCOMPARE(list->filterBox()->width(), metrics.horizontalAdvance(QStringLiteral("Last 30 days")) + 70);
    }

    // A reload keeps the page the user chose; the export gets the whole list as it is now; the
    // owner's new filter is the one whose re-choice is ignored.
    void reloadKeepsThePage() {
        QList<int> filterChanges;
        QList<QList<int>> exports;
        std::unique_ptr<PagedList<int, int>> list(listOf(25, 0, &filterChanges, &exports));
        list->show();
        QTest::mouseClick(list->pager()->nextButton(), Qt::LeftButton);
        QCOMPARE(list->currentPage(), 1);
        list->setBusy(true);
        QVERIFY(list->overlay()->isBusy());
        QList<int> reloaded;
        // Thirty new items, 101 to 130, make three pages. The page at index 1 then starts with the
        // eleventh item, 111.
        for (int i = 101; i <= 130; ++i) reloaded << i;
        list->setItems(reloaded);
        list->setBusy(false);
        QVERIFY(!list->overlay()->isBusy());
        QCOMPARE(list->currentPage(), 1);
        QCOMPARE(rowTexts(list->body()).first(), QStringLiteral("111"));
        QCOMPARE(list->pager()->describe(), QStringLiteral("Previous 1 [2] 3 Next"));
        qobject_cast<QAbstractButton*>(list->exportButton())->click();
        // All thirty items are exported, not just the ten on the page.
        QCOMPARE(exports, QList<QList<int>>{reloaded});

        Q_EMIT list->filterBox()->activated(1);
        QCOMPARE(filterChanges, QList<int>{2});
        // The label is empty here, yet the box moves to index 1, so the option is matched by its
        // value 2.
        list->setSelectedFilter(SelectOption<int>(2, [](const KVLocalizations&) { return QString(); }));
        QCOMPARE(list->filterBox()->currentIndex(), 1);
        // Filter 1 is reported, but the owner does not take it over, so 2 remains the selected
        // one. Choosing index 1 next is then a re-choice and is ignored, leaving 2 and 1 in the
        // list.
        Q_EMIT list->filterBox()->activated(0);
        Q_EMIT list->filterBox()->activated(1);
        QCOMPARE(filterChanges, (QList<int>{2, 1}));

        // Emptied while the second page is shown: the list must fall back to "No data" and drop
        // its pager instead of keeping a page that is gone.
        list->setItems({});
        QCOMPARE(rowTexts(list->body()), QStringList{QStringLiteral("No data")});
        QVERIFY(!list->pager());
    }

    void busyListIsCovered() {
        PagedListView::Config config;
        config.busy = true;
        PagedListView list(config);
        QVERIFY(list.overlay()->isBusy());
        // A default configuration has no filters, and the filter box then takes no width.
        QCOMPARE(list.filterBox()->width(), 0);
    }

    // An image name is shown as it is, even when it looks like markup.
    void iconGridNamesArePlainText() {
        const QString name = QStringLiteral("<b>pump</b> & co.png");
        IconGrid grid({name}, std::nullopt, {}, {});
        QTextDocument shown;
        // Qt shows a tooltip that looks like markup as rich text. Reading it back as HTML gives
        // what the user would see; an unescaped name would lose its tags and come out as "pump &
        // co.png".
        shown.setHtml(grid.imageButtons().first()->toolTip());
        QCOMPARE(shown.toPlainText(), name);
    }

    void iconGridSelectsNamesAndClears() {
        QList<std::optional<QString>> chosen;
        IconGrid empty({}, std::nullopt, {}, [&chosen](std::optional<QString> n) { chosen << n; });
        QCOMPARE(empty.imageButtons().size(), 0);
        // A grid without images can still be cleared, which is reported as an empty optional.
        QTest::mouseClick(empty.clearButton(), Qt::LeftButton);
        // A name whose image is missing still has its (empty) button.
        IconGrid grid({QStringLiteral("pump.png"), QStringLiteral("gone.png")}, QStringLiteral("pump.png"),
                      [](const QString& name, QSize size) {
                          QPixmap p(size);
                          p.fill(Qt::red);
                          // A null pixmap plays the image that cannot be found.
                          return name == u"gone.png" ? QPixmap() : p;
                      },
                      [&chosen](std::optional<QString> n) { chosen << n; });
        QVERIFY(grid.imageButtons()[1]->icon().isNull());
        QVERIFY(!grid.imageButtons()[0]->icon().isNull());
        QTest::mouseClick(grid.imageButtons()[1], Qt::LeftButton);
        // Both grids write to the same list: first the clear from the empty grid, then the click
        // on the button without an icon.
        QCOMPARE(chosen, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("gone.png")}));
    }

    void imageBrowserListsFoldersHoldingImages() {
        FileTree root{QStringLiteral("/icons"), {}, {}};
        FileTree meters{QStringLiteral("/icons/meters"), {}, {}};
        FileTree deep{QStringLiteral("/icons/meters/electric"), {}, {FileEntry{QStringLiteral("meters/electric/kwh.png"), QStringLiteral("h1")}}};
        // Filled from the deepest folder up, because << stores a copy; adding to meters after it
        // went into root would not reach the tree.
        meters.sub << deep;
        FileTree empty{QStringLiteral("/icons/empty"), {}, {}};
        root.sub << meters << empty;
        root.list << FileEntry{QStringLiteral("top.png"), QStringLiteral("h2")};
        QList<std::optional<QString>> chosen;
        // The selected name lies two folders down, so the browser must open on "electric", with
        // that folder's single image in the grid.
        ImageBrowser browser(root, QStringLiteral("meters/electric/kwh.png"), {}, [&chosen](auto n) { chosen << n; });
        QTreeWidgetItem* all = browser.tree()->topLevelItem(0);
        QCOMPARE(all->text(0), QStringLiteral("All"));
        QCOMPARE(all->childCount(), 1);  // "empty" holds no image; "meters" holds one only below it
        QCOMPARE(all->child(0)->text(0), QStringLiteral("meters"));
        QCOMPARE(browser.tree()->currentItem()->text(0), QStringLiteral("electric"));
        QCOMPARE(browser.grid()->imageButtons().size(), 1);
        browser.tree()->setCurrentItem(all);
        // "All" takes in the folders below it as well: top.png from the root and kwh.png from
        // "electric". Polled, since the grid may be refilled after the selection has changed.
        QTRY_COMPARE(browser.grid()->imageButtons().size(), 2);
        browser.tree()->clearSelection();
        // With nothing selected the grid is empty; it does not fall back to all images.
        QTRY_COMPARE(browser.grid()->imageButtons().size(), 0);
    }

    void pageFrameHeader() {
        PageFrame bare(new QLabel(QStringLiteral("Title")), {}, new QWidget);
        // The space belongs to the actions, so a header without them has no second item.
        QCOMPARE(bare.header()->layout()->count(), 1);  // the title alone
        PageFrame withActions(new QLabel(QStringLiteral("Title")), {new QLabel(QStringLiteral("a")), new QLabel(QStringLiteral("b"))},
                              new QWidget);
        QCOMPARE(withActions.header()->layout()->count(), 4);  // title, space, two actions
        QCOMPARE(withActions.header()->layout()->contentsMargins(), QMargins(20, 8, 20, 8));
    }

    // The file-type names the platform dialogs show are in the user's language.
    void fileFiltersSpeakTheLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("any");
        QTest::addColumn<QString>("images");
        // The images column holds just the start of the filter, up to the bracket, so the test
        // does not depend on the full list of patterns.
        QTest::newRow("en") << int(KVLocalizations::Kind::En) << QStringLiteral("All files (*)") << QStringLiteral("Images (");
        QTest::newRow("vi") << int(KVLocalizations::Kind::Vi) << QStringLiteral("Tất cả tệp (*)") << QStringLiteral("Hình ảnh (");
        QTest::newRow("zh") << int(KVLocalizations::Kind::ZhHant) << QStringLiteral("所有檔案 (*)") << QStringLiteral("圖片 (");
    }
    void fileFiltersSpeakTheLanguage() {
        QFETCH(int, language);
        QFETCH(QString, any);
        QFETCH(QString, images);
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind(language)));
        QCOMPARE(fileFilter(FileType::any, {}), any);
        // Kept in a variable so that English is back before the checks below, which leave the
        // function when they fail.
        const QString imageFilter = fileFilter(FileType::image, {});
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
        QVERIFY2(imageFilter.startsWith(images), qPrintable(imageFilter));
        QVERIFY(imageFilter.contains(QStringLiteral("*.png")));
    }

    void noPermissionTexts() {
        QCOMPARE(NoPermissionView::text().text(), QStringLiteral("You do not have permission to access this feature"));
        // The text is asked for again after the switch, so it has to be looked up in the current
        // language on each call. English is set again at the end, as other tests compare English
        // texts.
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::Vi));
        QCOMPARE(NoPermissionView::text().text(), QStringLiteral("Bạn không có quyền truy cập vào trang này."));
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
    }
};

KORVANA_TEST(ListsAndFilesTest)
#include "ListsAndFilesTest.moc"
