/*
 * Draws the logo, frames pages and offers small widgets for choosing resource images, switching
 * tabs and showing text cut to fit. Images flow from the configuration repository through a
 * provider function into pixmaps, which the grid, the folder browser and the picker field ask for
 * by name and size. The picker opens a flyout holding either a flat grid or a browser, and the
 * browser builds a new grid for the folder selected. A click travels back as an optional name,
 * where no name means the image was cleared. The browser's tree items hold raw addresses into its
 * own copy of the folder tree, so that copy must stay in place and unchanged while the browser
 * lives.
 */
#include "shell/ui/SmallViews.h"

#include "shell/ui/LocalTexts.h"

#include <QFontMetrics>
#include <QEvent>
#include <QStyle>

#include <algorithm>

#include "core/app/AppGlobals.h"
#include "core/app/Localization.h"
#include "core/model/ConfigRepository.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/PickerFields.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The word mark: a meter dial and the name, on a 1981.61 × 528.92 view box.
const char kLogoSvg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1981.61 528.92">
<circle cx="264.46" cy="264.46" r="230" fill="none" stroke="#369254" stroke-width="52"/>
<path d="M264.46 264.46 L404 150" stroke="#212121" stroke-width="44" stroke-linecap="round"/>
<circle cx="264.46" cy="264.46" r="46" fill="#369254"/>
<path d="M120 380 A190 190 0 0 1 100 300" fill="none" stroke="#66d68a" stroke-width="30" stroke-linecap="round"/>
<text x="580" y="370" font-family="DejaVu Sans, sans-serif" font-size="290" font-weight="bold" fill="#369254">Korvana</text>
</svg>)";

class LogoView : public QWidget {
public:
    LogoView(int height, QWidget* parent) : QWidget(parent) {
        setFixedHeight(height);
        // Keeps the view box's proportions, cut to whole pixels: a height of 40 gives 40 × 1981.61
        // / 528.92 = 149.86, so 149.
        setMinimumWidth(int(height * 1981.61 / 528.92));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The largest box of the logo's proportions that fits the widget, then centred. A 300 × 40
        // widget gets a box about 149.86 wide, starting about 75 px from the left.
        const QSizeF box = QSizeF(1981.61, 528.92).scaled(size(), Qt::KeepAspectRatio);
        const QRectF target((width() - box.width()) / 2, (height() - box.height()) / 2, box.width(), box.height());
        logoPicture().render(&p, target);
    }
};
}  // namespace

// The SVG is parsed once, on the first call, and the same renderer serves later calls. Callers get
// a reference to shared state, so a change made to it shows in every logo.
QSvgRenderer& logoPicture() {
    static QSvgRenderer renderer{QByteArray(kLogoSvg)};
    return renderer;
}

QWidget* logoImage(int height, QWidget* parent) { return new LogoView(height, parent); }

PageFrame::PageFrame(QWidget* title, const QList<QWidget*>& actions, QWidget* body, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new QWidget(this);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(20, 8, 20, 8);
    row->addWidget(title, 0, Qt::AlignVCenter);
    // The stretch pushes the actions to the right edge. Without actions it is left out, so the
    // title can use the whole row.
    if (!actions.isEmpty()) {
        row->addStretch(1);
        for (QWidget* action : actions) row->addWidget(action, 0, Qt::AlignVCenter);
    }
    column->addWidget(m_header);
    // The body takes the height left over by the header.
    column->addWidget(body, 1);
}

// ---- resource images ----

QPixmap resourceImagePixmap(const std::optional<ResourceImage>& image, QSize size) {
    // No image gives a null pixmap, which callers test with isNull to leave the icon out.
    if (!image) return {};
    if (image->decoded()) return QPixmap::fromImage(image->image);
    // The file is listed and present but is no image: say so in its place.
    QPixmap text(size.expandedTo(QSize(1, 1)));
    // A new pixmap's content is undefined, so it must be cleared before the text is drawn on it.
    text.fill(Qt::transparent);
    QPainter p(&text);
    QFont font = p.font();
    // A fifth of the height, but at least 6 px: 100 gives 20, while 24 would give 4 and is raised
    // to 6.
    font.setPixelSize(qMax(6, size.height() / 5));
    p.setFont(font);
    p.setPen(AppTheme::light().palette().danger());
    p.drawText(text.rect(), Qt::AlignCenter | Qt::TextWrapAnywhere, image->invalidText());
    return text;
}

// Captures the group alone and looks at the repository on each call. A provider made before the
// repository is set therefore gives null pixmaps at first and real images later, without being
// made again.
ResourceImageProvider repositoryImages(ImageDataType group) {
    return [group](const QString& name, QSize size) -> QPixmap {
        if (!configRepository.isSet()) return {};
        return resourceImagePixmap(configRepository->resourceImage(name, group, size.width(), size.height()), size);
    };
}

// Hands out a copy of the tree, so the caller's tree does not depend on the repository's. The
// result is empty when the repository, its images or the group's tree is absent.
std::optional<FileTree> repositoryImageTree(ImageDataType group) {
    if (!configRepository.isSet() || !configRepository->images()) return std::nullopt;
    const FileTree* tree = configRepository->images()->iconTree(group);
    return tree ? std::optional<FileTree>(*tree) : std::nullopt;
}

namespace {
QAbstractButton* imageButton(const QPixmap& image, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setProperty("kvButton", QStringLiteral("icon"));
    button->setFixedSize(42, 42);  // 34×34 image and 4 px inner padding
    button->setIconSize(QSize(34, 34));
    // A null image leaves a blank button that can still be clicked; its name remains readable in
    // the tool tip the grid sets.
    if (!image.isNull()) button->setIcon(QIcon(image));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
}  // namespace

// Lays out one button per name in the given order, then the clear button. The callback is invoked
// without a test, so onSelect must hold a function. A current name that is not in the list marks
// no button.
IconGrid::IconGrid(const QStringList& names, std::optional<QString> current, ResourceImageProvider images,
                   std::function<void(std::optional<QString>)> onSelect, QWidget* parent)
    : QWidget(parent) {
    auto* wrap = new QWidget;
    wrap->setFixedWidth(178);
    auto* grid = new QGridLayout(wrap);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    // Whole buttons per row: n buttons with their gaps take 48n - 6 px, so 3 need 138 and 4 would
    // need 186, more than the 178 available. The formula gives 184 / 48 = 3.
    const int perRow = (178 + 6) / (42 + 6);
    // The buttons share one copy of the callback instead of each holding its own.
    auto select = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(onSelect));
    int i = 0;
    for (const QString& name : names) {
        auto* button = imageButton(images ? images(name, QSize(34, 34)) : QPixmap(), wrap);
        button->setToolTip(Qt::convertFromPlainText(name));  // a file name, never markup
        connect(button, &QAbstractButton::clicked, this, [select, name] { (*select)(name); });
        grid->addWidget(button, i / perRow, i % perRow);
        m_buttons << button;
        if (current && *current == name) m_current = button;
        ++i;
    }
    // The clear button takes the cell after the last image: with 5 names, i is 5 and it lands in
    // row 1, column 2. It is kept out of m_buttons, and its click reports no name.
    m_clear = imageButton(iconPixmap(Glyph::clear, 34, appThemeOf(this).palette().grey(), 2.0), wrap);
    connect(m_clear, &QAbstractButton::clicked, this, [select] { (*select)(std::nullopt); });
    grid->addWidget(m_clear, i / perRow, i % perRow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ScrollPanel(wrap, QMargins(2, 2, 2, 2)));
}

void IconGrid::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The focus is given on showing, because the grid is not yet on screen while it is being
    // built.
    if (m_current) m_current->setFocus(Qt::OtherFocusReason);
}

// Collects a folder's own files before those of its subfolders, depth first. A root listing a with
// a subfolder listing x/b gives a, x/b.
QStringList imageNamesUnder(const FileTree& tree) {
    QStringList names;
    for (const FileEntry& e : tree.list) names << e.rootRelativePath;
    for (const FileTree& sub : tree.sub) names << imageNamesUnder(sub);
    return names;
}

// True as soon as a file is found at some depth; a folder containing nothing but empty folders
// counts as empty.
bool holdsImages(const FileTree& tree) {
    if (!tree.list.isEmpty()) return true;
    return std::any_of(tree.sub.begin(), tree.sub.end(), [](const FileTree& s) { return holdsImages(s); });
}

// Subfolders are searched before the folder's own list, so a path listed in both yields the deeper
// folder. The result points into root and is valid only while that tree stays unchanged; it is
// null when the name is not found.
const FileTree* folderHolding(const FileTree& root, const QString& name) {
    for (const FileTree& sub : root.sub)
        if (const FileTree* found = folderHolding(sub, name)) return found;
    for (const FileEntry& e : root.list)
        if (e.rootRelativePath == name) return &root;
    return nullptr;
}

namespace {
// The item data role under which a folder's address is stored as an integer.
constexpr int kFolderRole = Qt::UserRole + 1;

// Adds an item for each subfolder with images below it and skips other branches whole. Items keep
// the address of the FileTree, not a copy, so the tree passed in must outlive them.
void addFolders(QTreeWidgetItem* parent, const FileTree& tree) {
    for (const FileTree& sub : tree.sub) {
        if (!holdsImages(sub)) continue;
        // The last non-empty part of the path is the caption, so a trailing slash does no harm:
        // icons/pumps/ shows as pumps.
        auto* item = new QTreeWidgetItem(parent, {sub.dir.section(u'/', -1, -1, QString::SectionSkipEmpty)});
        item->setData(0, kFolderRole, QVariant::fromValue(reinterpret_cast<quintptr>(&sub)));
        addFolders(item, sub);
    }
}

// Finds the item by the folder's address, not its name, so folder must come from the same tree the
// items were built from.
QTreeWidgetItem* itemOf(QTreeWidgetItem* item, const FileTree* folder) {
    if (reinterpret_cast<const FileTree*>(item->data(0, kFolderRole).value<quintptr>()) == folder) return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = itemOf(item->child(i), folder)) return found;
    return nullptr;
}
}  // namespace

ImageBrowser::ImageBrowser(FileTree root, std::optional<QString> selected, ResourceImageProvider images,
                           std::function<void(std::optional<QString>)> onSelected, QWidget* parent)
    : QWidget(parent), m_root(std::move(root)), m_selected(std::move(selected)), m_images(std::move(images)),
      m_onSelected(std::move(onSelected)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setFixedWidth(180);
    m_tree->setFont(appThemeOf(this).darkBodyStyle().font());
    auto* all = new QTreeWidgetItem(m_tree);
    bindLocalText(m_tree, "all", tr3(QStringLiteral("全部"), QStringLiteral("Tất cả"), QStringLiteral("All")),
                  [all](const QString& text) { all->setText(0, text); });
    all->setData(0, kFolderRole, QVariant::fromValue(reinterpret_cast<quintptr>(&m_root)));
    addFolders(all, m_root);
    m_tree->expandAll();
    row->addWidget(m_tree);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    row->addWidget(divider);
    // Opens at the folder holding the selected image, or at the root when there is none or it is
    // not found. A folder found this way has an item, since it and its parents all hold an image.
    const FileTree* start = m_selected ? folderHolding(m_root, *m_selected) : nullptr;
    if (!start) start = &m_root;
    if (QTreeWidgetItem* item = itemOf(all, start)) m_tree->setCurrentItem(item);
    // Connected after the first item has been made current, so that step builds no grid; the
    // showFolder call below builds the first one.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> items = m_tree->selectedItems();
        showFolder(items.isEmpty() ? nullptr
                                   : reinterpret_cast<const FileTree*>(items.first()->data(0, kFolderRole).value<quintptr>()));
    });
    showFolder(start);
}

// Replaces the grid with one for the folder, including the images of its subfolders. A null
// folder, meaning nothing is selected in the tree, leaves just the clear button. The callback is
// copied into each grid because the next folder needs it again.
void ImageBrowser::showFolder(const FileTree* folder) {
    if (m_grid) {
        layout()->removeWidget(m_grid);
        m_grid->deleteLater();
    }
    m_grid = new IconGrid(folder ? imageNamesUnder(*folder) : QStringList(), m_selected, m_images, m_onSelected, this);
    layout()->addWidget(m_grid);
}

ImagePickerField::ImagePickerField(const LocalText& label, std::optional<QString> value, std::optional<FileTree> groupTree,
                                   ResourceImageProvider images, std::function<void(std::optional<QString>)> onChanged,
                                   QWidget* parent)
    : FormField(parent), m_value(std::move(value)), m_tree(std::move(groupTree)), m_images(std::move(images)),
      m_onChanged(std::move(onChanged)) {
    auto* button = new QToolButton(this);
    button->setProperty("kvInput", true);  // the picker's face counts as the field for the dialog's first focus
    button->setFixedSize(48, 32);
    button->setIconSize(QSize(24, 24));
    button->setCursor(Qt::PointingHandCursor);
    m_button = button;
    // Needs m_button, so it must come after the assignment above.
    refreshFace();
    setUpFrame(label, button, false);
    connect(button, &QToolButton::clicked, this, [this] { openFlyout(); });
}

void ImagePickerField::refreshFace() {
    // Without a value, a provider or a picture the face is null, and the old icon is removed
    // rather than left standing.
    const QPixmap face = m_value && m_images ? m_images(*m_value, QSize(24, 24)) : QPixmap();
    m_button->setIcon(face.isNull() ? QIcon() : QIcon(face));
}

QWidget* ImagePickerField::openFlyout() {
    // The value and the face are updated and the flyout closed before the callback runs, so the
    // callback meets a field that already shows the choice. The flyout is looked up at the click
    // because it does not exist yet when this function is made.
    auto chooseAndClose = [this](std::optional<QString> name) {
        m_value = std::move(name);
        refreshFace();
        if (auto* f = findChild<Flyout*>()) f->close();
        if (m_onChanged) m_onChanged(m_value);
    };
    QWidget* content = nullptr;
    // A group without subfolders needs no folder tree, so the plain grid is enough. Without a
    // group tree the grid offers just the clear button.
    if (!m_tree || m_tree->sub.isEmpty())
        content = new IconGrid(m_tree ? imageNamesUnder(*m_tree) : QStringList(), m_value, m_images, chooseAndClose);
    else
        content = new ImageBrowser(*m_tree, m_value, m_images, chooseAndClose);
    auto* flyout = new Flyout(m_button, content, 8, 400);
    flyout->popUp();
    return content;
}

TabButton::TabButton(const LocalText& label, char32_t glyph, std::optional<AppTextStyle> labelStyle, bool selected,
                     QWidget* trailing, std::function<void()> onPressed, QWidget* parent, int padding)
    : QAbstractButton(parent), m_selected(selected) {
    const AppTheme& theme = appThemeOf(this);
    AppTextStyle style = labelStyle.value_or(theme.darkLabelStyle());
    // The selected colour is set before the icon and the text are made, as both take their colour
    // from this style.
    if (selected) style = style.withColor(theme.palette().accent());
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(padding, 0, padding, 0);
    row->setSpacing(4);
    auto* icon = new IconLabel(glyph, qRound(style.size), style.color.isValid() ? style.color : theme.palette().darkText(), this);
    // The icon and the text let mouse events through, so a click on them reaches the button. The
    // trailing widget is not set this way here.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* text = new QLabel(this);
    setLocalText(text, label);
    applyTextStyle(text, style);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    row->addWidget(text);
    if (trailing) row->addWidget(trailing);
    column->addLayout(row);
    column->addSpacing(2);  // the 1.5 px line is drawn here
    if (onPressed) connect(this, &QAbstractButton::clicked, this, [f = std::move(onPressed)] { f(); });
}

QSize TabButton::sizeHint() const { return layout()->sizeHint(); }

void TabButton::paintEvent(QPaintEvent*) {
    if (!m_selected) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Sits just above the 8 px bottom margin: in a button 40 px high it runs from 30.5 to 32,
    // within the 2 px reserved by the constructor.
    p.fillRect(QRectF(0, height() - 8 - 1.5, width(), 1.5), appThemeOf(this).palette().accent());
}

NoPermissionView::NoPermissionView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(this);
    setLocalText(label, text());
    applyTextStyle(label, appThemeOf(this).darkBodyLargeStyle());
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
}

Tr3Text NoPermissionView::text() {
    return tr3(QStringLiteral("您沒有權限訪問此頁面"), QStringLiteral("Bạn không có quyền truy cập vào trang này."),
               QStringLiteral("You do not have permission to access this feature"));
}

// Each control character or line separator becomes one space, so a name with a line feed between
// pump and room reads pump room. The cut is made in the middle, which keeps the start and the end
// of the name, such as a file extension. A negative width counts as 0.
QString oneLineName(const QString& name, const QFont& font, int width) {
    QString line = name;
    for (QChar& c : line)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return QFontMetrics(font).elidedText(line, Qt::ElideMiddle, std::max(width, 0));
}

ElidedLabel::ElidedLabel(QWidget* parent, QWidget* tooltipHolder)
    : QLabel(parent), m_tooltipHolder(tooltipHolder ? tooltipHolder : this) {
    // The text is painted and cut as plain characters, so QLabel must measure it as plain text
    // too.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::setLeastLetters(int letters) {
    m_leastLetters = letters;
    // Tells the layout to ask for the minimum size again.
    updateGeometry();
}

// With no least letters set the width is 0 and the label may be squeezed away entirely. Otherwise
// it asks for that many letters and an ellipsis, but no more than the whole text needs: with 6
// letters, Pump asks for its own width, not for Pump and an ellipsis.
QSize ElidedLabel::minimumSizeHint() const {
    int width = 0;
    if (m_leastLetters > 0) {
        const QMargins margins = contentsMargins();
        const int whole = fontMetrics().horizontalAdvance(text());
        const int least = fontMetrics().horizontalAdvance(text().left(m_leastLetters) + QChar(0x2026));
        width = std::min(whole, least) + margins.left() + margins.right();
    }
    return QSize(width, QLabel::minimumSizeHint().height());
}

QSize ElidedLabel::sizeHint() const {
    // The whole text's width is what it would like; a bounded wish keeps a huge text from
    // making whole layouts wide.
    const QSize hint = QLabel::sizeHint();
    return QSize(std::min(hint.width(), 4096), hint.height());
}

// Gives the text unchanged when it fits. Painting and the tool tip both use this result, so they
// agree on whether the text is cut.
QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    style()->drawItemText(&p, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          shownText(), foregroundRole());
    updateTooltip();  // a new text is painted before anything else learns of it
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateTooltip();
}

bool ElidedLabel::event(QEvent* event) {
    const bool handled = QLabel::event(event);
    // A new text arrives through a change of the label's contents (setText is no virtual).
    if (event->type() == QEvent::FontChange || event->type() == QEvent::Polish || event->type() == QEvent::Show ||
        event->type() == QEvent::ToolTip)
        updateTooltip();
    return handled;
}

void ElidedLabel::updateTooltip() {
    const QString tip = shownText() == text() ? QString() : text();
    // The tool tip is set only when it differs, since this runs on every paint and setting it
    // sends the holder an event. An empty tip removes an earlier one once the text fits.
    if (m_tooltipHolder->toolTip() != tip) m_tooltipHolder->setToolTip(tip);
}

// Works in global coordinates and keeps the popup 4 px inside the window; without a window the
// wanted point is returned as it is. For a window from x = 100, 400 wide, and a popup 200 wide, a
// wanted x of 450 becomes 499 + 1 - 4 - 200 = 296, and 50 becomes 104.
QPoint popupPointInside(const QWidget* window, QPoint wanted, QSize size) {
    if (!window) return wanted;
    constexpr int kMargin = 4;
    const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
    QPoint at = wanted;
    // The left bound is applied last, so a popup too wide for the window keeps its left edge
    // visible and runs over on the right. The + 1 is there because QRect::right is the last pixel
    // inside, not the edge after it.
    at.setX(std::max(inside.left() + kMargin, std::min(at.x(), inside.right() + 1 - kMargin - size.width())));
    at.setY(std::max(inside.top() + kMargin, std::min(at.y(), inside.bottom() + 1 - kMargin - size.height())));
    return at;
}
