// Builds every shared component offscreen in each language and saves a picture of it into
// <build>/gallery/<language>/, then checks that texts fit their labels and that every letter
// has a glyph.
#include "core/app/Localization.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/BusyOverlay.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/PagedList.h"
#include "shell/ui/Pager.h"
#include "shell/ui/PickerFields.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/SmallViews.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Toast.h"
#include "shell/ui/Validators.h"
#include "shell/ui/LocalTexts.h"
#include "tests/shell/ScreenTexts.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QRawFont>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using Kind = KVLocalizations::Kind;
using namespace testsupport;
// Makes Kind known to Qt's meta-type system, so that a test column can hold it and QFETCH can take
// it out again. The macro specialises a template of the global namespace, so it has to stand
// outside the anonymous one.
Q_DECLARE_METATYPE(Kind)

namespace {
// The order is Chinese, Vietnamese, English throughout. The literals hold letters beyond Latin-1,
// so they are read as UTF-8.
Tr3Text t3(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

// Stacks the children on a page of fixed width, which gives checkTexts a real limit to measure
// against: at 368 px the margins of 16 on either side leave 336 px for each child. The layout
// makes the page the children's parent, but the page itself has none, so the caller has to see to
// its deletion.
QWidget* column(const QList<QWidget*>& children, int width = 368) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    for (QWidget* c : children) layout->addWidget(c);
    layout->addStretch(1);
    page->setFixedWidth(width);
    return page;
}

// The format is set to plain text because a QLabel guesses it by default, and checkTexts reports
// every visible label with text that is in another format.
QLabel* plain(const LocalText& text) {
    auto* label = new QLabel;
    setLocalText(label, text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Pairs a number with a function that gives the text for the language it is asked for, so an
// option is not tied to the language it was made in. The label is captured by value because the
// function outlives this call. Callers name the chosen option with an empty label, as in
// labelled(2, {}), while the text for 2 stands in the list of options.
SelectOption<int> labelled(int v, const LocalText& label) {
    return {v, [label](const KVLocalizations& language) { return label.in(language); }};
}

// Every shared component, built and shown; the dialogs stay open until the gallery goes.
struct Gallery {
    // These pointers own nothing. For a dialog the entry is its card, which goes when the dialog
    // does.
    QList<std::pair<QString, QWidget*>> views;  // what is saved, by name
    // A QPointer turns null if its view is deleted elsewhere first, and deleting null does
    // nothing.
    QList<QPointer<QWidget>> owned;             // top-level views deleted with the gallery
    // The name field is given a pointer to this object. As a member it is destroyed only after the
    // destructor's body has deleted the views, so it outlives the field.
    std::unique_ptr<ShowErrors> showErrors = std::make_unique<ShowErrors>();
    QWidget* toasts = nullptr;
    QWidget* window = nullptr;
    QList<QPointer<ContentDialog>> dialogs;
    // The running questions behind two of the dialogs. They are kept here because their coroutines
    // are still waiting for an answer while the pictures are taken.
    std::optional<QCoro::Task<std::optional<bool>>> confirm;
    std::optional<QCoro::Task<std::optional<QList<int>>>> multi;

    // Shows the view at once and lists it for saving. Pass false for own when the gallery deletes
    // the view through another pointer, as it does with toasts; otherwise the view would be listed
    // for deletion twice.
    void add(QWidget* view, const QString& name, bool own = true) {
        view->show();
        views.append({name, view});
        if (own) owned.append(view);
    }
    // A null dialog, such as a failed cast of topDialog(), records a test failure and leaves this
    // function before card() is called. QVERIFY returns from here only, so buildGallery goes on
    // with the next dialog.
    void addDialog(ContentDialog* dialog, const QString& name) {
        QVERIFY(dialog);
        dialogs.append(dialog);
        views.append({name, dialog->card()});
    }
    // The order matters. The dialogs go first, since waitFor blocks until its task has finished
    // and nobody is there to answer an open dialog. Both tasks are then brought to their end while
    // the window they were started over still exists, and the window is deleted last.
    ~Gallery() {
        for (const QPointer<ContentDialog>& d : dialogs) delete d.data();
        if (confirm) QCoro::waitFor(*confirm);
        if (multi) QCoro::waitFor(*multi);
        for (const QPointer<QWidget>& v : owned) delete v.data();
        delete toasts;
        delete window;
    }
};

// Fills an empty gallery, one view for each group of components. Every text is handed over in all
// three languages, so the same call serves a gallery built in one language and one that is
// switched afterwards. The theme has to be applied to the application beforehand, and the dialogs
// come last because each is opened over the same window.
void buildGallery(Gallery& g) {
        // Text fields, with the messages of a failed save.
        ShowErrors& showErrors = *g.showErrors;
        auto* name = new AppTextField({}, {.initialText = QStringLiteral("P"), .label = t3("名稱", "Tên", "Name"),
                                           .check = [](const QString& t) { return EditorForm{t}.isNameValid(); },
                                           .message = lengthMessage(QStringLiteral("P"), 20, 2), .required = true});
        // Only this field is attached to the switch, so turning errors on concerns the name alone
        // and not the phone number, which is unfinished too.
        name->attachShowErrors(&showErrors);
        showErrors.turnOn();
        auto* phone = new AppTextField({}, {.initialText = QStringLiteral("+84 912"), .label = t3("電話", "Số điện thoại", "Phone"),
                                            .keyboard = KeyboardKind::phone,
                                            .trailing = new IconLabel(Glyph::info, 12, AppTheme::light().palette().grey()),
                                            .check = [](const QString& t) { return isValidPhoneNumber(t); },
                                            .message = EditorForm::invalidPhoneMessage(),
                                            .formatters = {phoneInputFilter}});
        auto* password = new PasswordField({}, {.initialText = QStringLiteral("secret"), .label = t3("密碼", "Mật khẩu", "Password")});
        auto* address = new AppTextField({}, {.initialText = QStringLiteral("192.168.1.20"), .label = t3("IP 位址", "Địa chỉ IP", "IP address"),
                                              .formatters = {Ipv4InputFormatter{}}});
        g.add(column({name, phone, password, address}), QStringLiteral("text-fields"));

        // Select fields.
        auto* unit = stringSelectField(EditorForm::requiredMessage(), std::nullopt, {QStringLiteral("kWh"), QStringLiteral("m³")},
                                       t3("單位", "Đơn vị", "Unit"), {}, [](auto v) { return v.has_value(); });
        // This field and the next start on a value from their own lists, 9600 and 1.5, whereas the
        // unit above starts with nothing chosen, which its check does not accept.
        auto* baud = intSelectField(9600, {9600, 19200}, t3("鮑率", "Tốc độ baud", "Baud rate"), {});
        auto* stop = doubleSelectField(1.5, {1.0, 1.5, 2.0}, t3("停止位", "Bit dừng", "Stop bits"), {});
        auto* level = new EnumSelectField<int>({labelled(1, t3("緊急", "Khẩn cấp", "Emergency")), labelled(2, t3("嚴重", "Nghiêm trọng", "Critical"))},
                                               labelled(2, {}), {}, t3("等級", "Mức độ", "Level"), true);
        auto* suggest = new SuggestTextField<QString>(t3("參數", "Tham số", "Parameter"), {}, QStringLiteral("voltage"),
                                                      [](const QString& t) { return std::optional<QString>(t); }, {},
                                                      [](const QString& t) { return t; });
        auto* period = new LabelledComboBox<int>(t3("觀察期", "Thời gian quan sát", "Observation period"),
                                                 {labelled(60, t3("1 分鐘", "1 phút", "1 minute"))}, labelled(60, {}), {});
        g.add(column({unit, baud, stop, level, suggest, period}), QStringLiteral("select-fields"));

        // Picker fields.
        // The options of a multi-select field are its values (names of records), the same in every language.
        const QString device = QStringLiteral("Modbus"), model = QStringLiteral("M-Bus"), user = QStringLiteral("BACnet");
        auto* sections = multiSelectField(t3("取消", "Hủy", "Cancel"), {device, model}, true, t3("權限", "Quyền", "Permissions"),
                                          {device, model, user}, {});
        // A fixed moment keeps the picture the same from run to run; the current time would change
        // it each time.
        auto* date = new DateTimeField(t3("開始", "Bắt đầu", "Start"), QDateTime(QDate(2026, 12, 17), QTime(8, 30)), {},
                                       {.kind = SmartPickerType::dateTime, .required = true});
        // A weekday is carried as a date counted from weekReference(): two days added give the
        // third day of that week. The minutes, 15, fit the step of 15.
        auto* week = new DateTimeField(t3("每週", "Hàng tuần", "Weekly"), QDateTime(DateTimeField::weekReference().addDays(2), QTime(7, 15)), {},
                                       {.kind = SmartPickerType::week, .minuteStep = 15});
        auto* colour = new ColorField(t3("顏色", "Màu", "Color"), QColor(54, 146, 84), {Qt::red, Qt::blue}, {});
        // The preview function ignores the file name and draws an icon of the width asked for, so
        // no pump.png has to exist for the test.
        auto* image = new ImagePickerField(t3("圖標", "Biểu tượng", "Icon"), QStringLiteral("pump.png"), std::nullopt,
                                           [](const QString&, QSize s) { return iconPixmap(Glyph::device, s.width(), Qt::darkGreen); }, {});
        // Starts empty, which its check rejects, so the group shows a date field without a value
        // beside one that has it.
        auto* end = new DateTimeField(t3("結束", "Kết thúc", "End"), std::nullopt, {},
                                      {.kind = SmartPickerType::date,
                                       .required = true,
                                       .check = [](const std::optional<QDateTime>& d) { return d.has_value(); },
                                       .message = t3("必填", "Bắt buộc", "Required")});
        g.add(column({sections, date, end, week, colour, image}), QStringLiteral("picker-fields"));
        auto* grid = new ColorGrid(QColor(Qt::blue), {Qt::red, Qt::blue, Qt::green, Qt::yellow, Qt::black, Qt::gray}, {});
        g.add(column({grid}, 340), QStringLiteral("color-grid"));

        // Buttons, tabs, pager, logo.
        const AppTheme& theme = AppTheme::light();
        auto* bordered = new AppButton(t3("匯出", "Xuất", "Export"), {}, {.icon = Glyph::download, .bordered = true});
        auto* primary = new PrimaryButton(t3("保存", "Lưu", "Save"), Glyph::save, {});
        auto* tabs = new QWidget;
        auto* tabRow = new QHBoxLayout(tabs);
        tabRow->addWidget(new TabButton(t3("設備與型號", "Thiết bị & mẫu", "Device & model"), Glyph::device, std::nullopt, true, nullptr, {}));
        tabRow->addWidget(new TabButton(t3("其他", "Khác", "Other"), Glyph::settings, std::nullopt, false, nullptr, {}));
        auto* pager = new Pager(4, 10, 5, [](int) {});
        auto* corner = new CornerActionsStack(plain(t3("看板", "Bảng", "Board")), [] {}, [] {});
        corner->setFixedHeight(80);
        auto* edit = new LabelWithEditButton(plain(t3("標題", "Tiêu đề", "Title")), [] {});
        g.add(column({logoImage(90), bordered, primary, tabs, pager, corner, edit}, 560), QStringLiteral("buttons"));

        // Page frame, no permission, paged list, busy overlay.
        auto* title = plain(t3("儀表板", "Bảng điều khiển", "Dashboard"));
        applyTextStyle(title, theme.darkTitleStyle());
        auto* frame = new PageFrame(title, {new IconButton(Glyph::add, 20, theme.palette().darkText(), {})}, new NoPermissionView);
        // The frame is saved by itself and not inside column(), so nothing else gives it a size.
        // The same holds for the list and the busy overlay below.
        frame->resize(600, 240);
        g.add(frame, QStringLiteral("page-frame"));
        QList<QString> alarms;
        // Pads the number to two digits with zeros, from PM-01 to PM-23. The total shown in the
        // list's heading is written out as 23, so the two have to be changed together.
        for (int i = 1; i <= 23; ++i) alarms << QStringLiteral("PM-%1").arg(i, 2, 10, QLatin1Char('0'));  // device names
        // The last argument, 1, is the page the list starts on, counted from zero.
        // galleryFollowsALanguageSwitch presses Next once and expects page 2, so the list must
        // keep at least three pages. The total is joined through mapped() so that the number
        // follows the word in each language.
        auto* list = new PagedList<QString, int>(
            plain(t3("警報記錄", "Lịch sử cảnh báo", "Alarm history")), plain(LocalText(t3("總計", "Tổng", "Total")).mapped([](const QString& total) { return total + QStringLiteral(": 23"); })),
            alarms,
            [](const QList<QString>& page) {
                // Called with the entries of one page, and makes a new widget for them each time;
                // the rows become its children through the layout.
                auto* rows = new QWidget;
                auto* l = new QVBoxLayout(rows);
                for (const QString& r : page) l->addWidget(plain(r));
                return rows;
            },
            {labelled(1, t3("今天", "Hôm nay", "Today")), labelled(2, t3("最近 30 天", "30 ngày qua", "Last 30 days"))}, labelled(1, {}),
            {}, {}, false, 1);
        list->resize(700, 480);
        g.add(list, QStringLiteral("paged-list"));
        auto* busy = new BusyOverlay(column({plain(t3("正在保存…", "Đang lưu…", "Saving…"))}, 300), true);
        busy->resize(300, 200);
        g.add(busy, QStringLiteral("busy-overlay"));

        // Toasts over a window.
        g.toasts = new QWidget;
        g.toasts->resize(560, 330);
        g.toasts->setAutoFillBackground(true);
        // The window is shown before the toasts are put over it, and add() below merely shows it
        // again.
        g.toasts->show();
        showToast(g.toasts, t3("資訊", "Thông tin", "Information"), MessageType::info, t3("設定已更新", "Đã cập nhật cài đặt", "Settings updated"));
        showToast(g.toasts, t3("警告", "Cảnh báo", "Warning"), MessageType::warning);
        showFailureToast(g.toasts, t3("與服務的連線中斷。\n請重新啟動服務後再試一次。", "Mất kết nối với dịch vụ.\nVui lòng khởi động lại dịch vụ và thử lại.",
                                      "Missing connection to service.\nPlease restart service and try again."));
        showSuccessToast(g.toasts);
        g.add(g.toasts, QStringLiteral("toasts"), false);

        // Dialogs, all open at once over a window with the room of a real one: their cards.
        g.window = new QWidget;
        g.window->resize(900, 700);
        g.window->show();
        // The task starts running at the call and gets as far as the open dialog before it waits,
        // so the dialog is there on the next line. Storing the task keeps the coroutine alive.
        g.confirm.emplace(showConfirmDialog(g.window, t3("取消", "Hủy", "Cancel"), t3("刪除", "Xóa", "Delete"),
                                            t3("刪除此看板？", "Xóa bảng này?", "Delete this board?"),
                                            t3("此操作無法復原。", "Không thể hoàn tác thao tác này.", "This cannot be undone.")));
        // The task gives no access to its dialog, so it is picked up as the topmost one. This has
        // to happen before the next dialog opens, or that one would be taken instead.
        g.addDialog(qobject_cast<ContentDialog*>(ContentDialog::topDialog()), QStringLiteral("confirm-dialog"));
        // This call returns the dialog itself, so there is no need to ask for the topmost one.
        g.addDialog(showMessageDialog(g.window, QStringLiteral("OK"), t3("備份完成", "Sao lưu hoàn tất", "Backup finished")),
                    QStringLiteral("message-dialog"));
        auto* form = column({new AppTextField({}, {.label = t3("名稱", "Tên", "Name"), .required = true}),
                             intSelectField(std::nullopt, {1, 2}, t3("地址", "Địa chỉ", "Address"), {})}, 320);
        auto* editor = new EditorDialog(g.window, makeEditorScrollPanel(form), {.title = t3("新增項目", "Thêm mục", "Add Item")}, {}, {});
        editor->open();
        g.addDialog(editor, QStringLiteral("editor-dialog"));
        g.multi.emplace(runMultiSelectDialog(g.window, t3("權限", "Quyền", "Permissions"),
                                             {t3("設備", "Thiết bị", "Device"), t3("型號", "Mẫu", "Model"), t3("帳戶", "Tài khoản", "Account")},
                                             {0}, t3("取消", "Hủy", "Cancel"), t3("完成", "Hoàn thành", "Done")));
        // Again the topmost dialog, now the multi-select one, since it was opened last.
        g.addDialog(qobject_cast<ContentDialog*>(ContentDialog::topDialog()), QStringLiteral("multi-select-dialog"));
}
}  // namespace

// Looks at the components in two ways: gallery() builds them afresh for each language, while
// galleryFollowsALanguageSwitch() builds them once and changes the language under them. Both send
// each view through save(), which takes the picture and checks its texts. dialogOverAPage() is
// separate and compares the colour of one pixel before and after a dialog opens.
class GalleryTest : public QObject {
    Q_OBJECT

    QString m_folder;
    // Gathers the text problems of all views, so that one run reports them together and not just
    // the first. The object lives on between test rows, so a test that uses the list has to clear
    // it first.
    QStringList m_problems;

    // Needs m_folder to exist already. A failed QVERIFY leaves this function only: the caller's
    // loop goes on with the next view, but the texts of this one are not checked.
    void save(QWidget* view, const QString& name) {
        view->show();
        // A dialog's card is not a window of its own, so the wait is for the window it belongs to.
        // The events handled next let pending layouts settle, without which sizes could be
        // measured too early.
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        QCoreApplication::processEvents();
        // Draws the view and its children themselves, so other windows lying over it do not get
        // into the picture.
        const QImage image = view->grab().toImage();
        QVERIFY2(image.save(m_folder + u'/' + name + QStringLiteral(".png")), qPrintable(name));
        checkTexts(view, name);
    }

    // A label whose text is wider than the label is clipped; a letter without a glyph is tofu.
    void checkTexts(QWidget* view, const QString& name) {
        // Looks at QLabel children alone; texts that other widgets paint themselves, such as the
        // content of a line edit, are not measured here.
        for (QLabel* label : view->findChildren<QLabel*>()) {
            // isVisible() is also false when a parent is hidden, so labels on a hidden part are
            // passed over; their sizes may never have been laid out.
            if (!label->isVisible() || label->text().isEmpty()) continue;
            if (label->textFormat() != Qt::PlainText)
                m_problems << QStringLiteral("%1: \"%2\" is not plain text").arg(name, label->text());
            // Icons are letters of the icon font, which the families for ordinary text need not
            // contain.
            if (label->font().family() == iconFontFamily()) continue;
            if (!label->wordWrap()) {
                // Labels that wrap are left out because they may use several lines. One pixel is
                // allowed for rounding: in a label 100 px wide a text of 101 px passes and one of
                // 102 px is reported.
                const int needed = label->fontMetrics().horizontalAdvance(label->text());
                if (needed > label->contentsRect().width() + 1)
                    m_problems << QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(name, label->text()).arg(needed).arg(label->contentsRect().width());
            }
            // One family that has the letter is enough, since Qt falls back from one font to
            // another. A letter that is missing is reported once for each place it stands in the
            // text.
            for (const QChar c : label->text()) {
                if (c.isSpace() || c.isPunct()) continue;
                bool found = false;
                for (const QString& family : appFontFamilies()) {
                    QFont f(family);
                    f.setPixelSize(14);
                    const QRawFont raw = QRawFont::fromFont(f);
                    // Qt quietly replaces a family that is not installed, and the raw font would
                    // then be the substitute's. Comparing the resolved name keeps a glyph of some
                    // other system font from counting.
                    if (QFontInfo(f).family() == family && raw.supportsCharacter(c)) found = true;
                }
                if (!found) m_problems << QStringLiteral("%1: no glyph for %2 in \"%3\"").arg(name, QString(c), label->text());
            }
        }
    }

private Q_SLOTS:
    // Runs once before all tests of the class, since widgets are measured with the fonts and
    // styles of the theme.
    void initTestCase() { applyAppTheme(*qApp); }
    // Style sheet, palette and language belong to the application and not to this class, so they
    // would outlast it if they were not set back.
    void cleanupTestCase() {
        qApp->setStyleSheet(QString());
        qApp->setPalette(QPalette());
        setCurrentLanguage(KVLocalizations(Kind::En));
    }

    // The rows serve dialogOverAPage too, so a language added here is run through both tests.
    void gallery_data() {
        QTest::addColumn<Kind>("language");
        QTest::newRow("en") << Kind::En;
        QTest::newRow("vi") << Kind::Vi;
        QTest::newRow("zh_Hant") << Kind::ZhHant;
    }
    void gallery() {
        QFETCH(Kind, language);
        // The language is set before anything is built, so this test shows components as first
        // made in it, not as switched to it.
        setCurrentLanguage(KVLocalizations(language));
        m_folder = QStringLiteral(KORVANA_BINARY_DIR "/gallery/") + KVLocalizations(language).localeName();
        QVERIFY(QDir().mkpath(m_folder));
        m_problems.clear();
        // A local, so the destructor closes the dialogs and deletes the views before the next row,
        // even when a check below returns early.
        Gallery gallery;
        buildGallery(gallery);
        for (const auto& [name, view] : gallery.views) save(view, name);
        // Checked after the loop, so all pictures are on disk even when texts do not fit.
        QVERIFY2(m_problems.isEmpty(), qPrintable(m_problems.join(u'\n')));
    }

    // A dialog over a page: the page stays in sight, dimmed by 30 % black. Under a window
    // system (run with the xcb platform, e.g. on a virtual X server without a compositor) the
    // picture is what the screen shows, else the window's own drawing.
    void dialogOverAPage_data() { gallery_data(); }
    // Takes the colour at one point of a green banner, opens a dialog, and takes it again at the
    // same point. Each channel has to fall to 70 % of what it was, which shows both that the page
    // is still there and how far it is dimmed.
    void dialogOverAPage() {
        QFETCH(Kind, language);
        setCurrentLanguage(KVLocalizations(language));
        m_folder = QStringLiteral(KORVANA_BINARY_DIR "/gallery/") + KVLocalizations(language).localeName();
        QVERIFY(QDir().mkpath(m_folder));
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* banner = new QLabel(QStringLiteral("Boiler house — 57 kW"));
        banner->setAutoFillBackground(true);
        QPalette green = banner->palette();
        green.setColor(QPalette::Window, QColor(54, 146, 84));
        green.setColor(QPalette::WindowText, Qt::white);
        banner->setPalette(green);
        banner->setMinimumHeight(120);
        column->addWidget(banner);
        column->addStretch(1);
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const bool screen = QGuiApplication::platformName() == u"xcb";
        // Under xcb the pixels come from the screen, so 300 ms are given for the window to be
        // really drawn there. Otherwise the window paints itself into the picture and handling the
        // pending events is enough.
        const auto picture = [&window, screen] {
            QCoreApplication::processEvents();
            QTest::qWait(screen ? 300 : 0);
            return (screen ? window.screen()->grabWindow(window.winId()) : window.grab()).toImage();
        };
        // Has to be bare green in both pictures: past the layout's left margin and above the line
        // of text, which is centred in a banner at least 120 px high.
        const QPoint onBanner(20, 40);
        const QColor before = picture().pixelColor(onBanner);
        // The task is kept so that it can be finished at the end; the dialog is already open when
        // the call returns.
        auto task = showConfirmDialog(&window, t3("取消", "Hủy", "Cancel"), t3("發送", "Gửi", "Send"),
                                      t3("設定值寫入？", "Ghi giá trị đặt?", "Write the set-point?"));
        QVERIFY(ContentDialog::topDialog());
        const QImage shot = picture();
        QVERIFY(shot.save(m_folder + QStringLiteral("/dialog-over-page.png")));
        const QColor after = shot.pixelColor(onBanner);
        // With the green of 146 the target is 102.2, so 100 to 105 pass and 99 does not. The
        // margin of 3 takes up rounding in the blending; an undimmed page would leave 146 and
        // fail.
        for (auto [was, now] : {std::pair{before.red(), after.red()}, std::pair{before.green(), after.green()},
                                std::pair{before.blue(), after.blue()}})
            QVERIFY2(qAbs(now - was * 0.7) <= 3, qPrintable(QStringLiteral("%1 -> %2").arg(was).arg(now)));
        // Rejecting answers the question, which lets the task end. Waiting for it here makes sure
        // the coroutine is done before the window it was started over is destroyed.
        ContentDialog::topDialog()->reject();
        QCoro::waitFor(task);
    }

    // Built in English, every component (dialogs open, a field message shown, a page of the list
    // chosen) follows each switch in place: no text of the former language is left, what the
    // user did stays, and the pictures are taken again in the new language.
    void galleryFollowsALanguageSwitch() {
        switchLanguage(KVLocalizations(Kind::En));
        // Switched on before the gallery is built, so that the building is covered as well, and
        // off again once the last language is done.
        recordWordings(true);
        m_problems.clear();
        Gallery gallery;
        buildGallery(gallery);
        PagedListView* list = nullptr;
        // The list is found by its type and not by its name, since the test needs its pager and
        // its current page.
        for (const auto& [name, view] : gallery.views)
            if (auto* l = qobject_cast<PagedListView*>(view)) list = l;
        QVERIFY(list);
        QTest::mouseClick(list->pager()->nextButton(), Qt::LeftButton);  // the third page
        QCoreApplication::processEvents();
        const int page = list->currentPage();
        QCOMPARE(page, 2);
        // The starting point: with English shown nothing may count as left over from Vietnamese,
        // otherwise the findings after the first switch would mean little.
        QVERIFY(textsLeftIn(KVLocalizations(Kind::Vi), KVLocalizations(Kind::En)).isEmpty());

        KVLocalizations former(Kind::En);
        // Each language is compared with the one before it: Vietnamese with English, Chinese with
        // Vietnamese, English with Chinese. Ending on English tests the way back too.
        for (const Kind kind : {Kind::Vi, Kind::ZhHant, Kind::En}) {
            const KVLocalizations language(kind);
            switchLanguage(language);
            const QStringList left = textsLeftIn(former, language);
            QVERIFY2(left.isEmpty(), qPrintable(language.localeName() + QStringLiteral(":\n") + left.join(u'\n')));
            // Finding nothing left over would also be the result if no text were shown at all, so
            // two wordings have to be present: Next, which comes from the component itself, and
            // Save, which buildGallery passes in.
            QVERIFY(showsWordingOf(localText(language, QStringLiteral("下一頁"), QStringLiteral("Tiếp"), QStringLiteral("Next"))));
            QVERIFY(showsWordingOf(localText(language, QStringLiteral("保存"), QStringLiteral("Lưu"), QStringLiteral("Save"))));
            // The switch must not build the list again from its start: page 2, reached by the
            // click, has to survive all three rounds.
            QCOMPARE(list->currentPage(), page);
            // A folder of its own, because the views have the same names as in gallery() and would
            // overwrite its pictures.
            m_folder = QStringLiteral(KORVANA_BINARY_DIR "/gallery/switched/") + language.localeName();
            QVERIFY(QDir().mkpath(m_folder));
            for (const auto& [name, view] : gallery.views) save(view, name);
            // Moves on only after all checks of this round, which need the language shown before
            // it.
            former = language;
        }
        recordWordings(false);
        QVERIFY2(m_problems.isEmpty(), qPrintable(m_problems.join(u'\n')));
    }
};

KORVANA_TEST(GalleryTest)
#include "GalleryTest.moc"
