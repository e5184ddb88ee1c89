#pragma once
// Small shared views: the logo, the page frame, the icon grid and image browser of resource
// images, the tab button, the image picker field and the no-permission view.

#include "core/model/Enums.h"
#include "core/model/ResourceImage.h"
#include "core/model/SnapshotRecords.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/FormFieldFrame.h"

#include <QAbstractButton>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QSvgRenderer;
class QTreeWidget;

// The logo drawing, made once from its vector text and kept for the process.
QSvgRenderer& logoPicture();

// A name from the service shown on one line: line feeds, tabs and other control characters
// become spaces, and a name wider than width pixels in the font is cut in the middle with an
// ellipsis (its start and its end stay readable).
QString oneLineName(const QString& name, const QFont& font, int width);

// A text on one line that gives way: too long for its width it ends in "…", and the whole text
// is the tooltip of the tooltip holder (the label itself unless set) while it is cut. It asks for
// no width of its own, so the actions beside it stay where they are, unless it is told to keep
// its first letters.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr, QWidget* tooltipHolder = nullptr);
    // Asks for the width of the text's first letters and "…" (of the whole text when shorter):
    // a layout short of room cuts it that far and no further.
    void setLeastLetters(int letters);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // The text as drawn now.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateTooltip();
    QWidget* m_tooltipHolder;
    int m_leastLetters = 0;
};

// Where a popup of the size opens so that it lies inside the window: the wanted top-left corner
// (global coordinates) moved left or up as far as needed, keeping a margin of 4 px.
QPoint popupPointInside(const QWidget* window, QPoint wanted, QSize size);
// The logo scaled to fit a box of that height (aspect kept), centred.
QWidget* logoImage(int height, QWidget* parent = nullptr);

// Title on the left and actions on the right of one header row (the title alone without
// actions), padded 20 px left and right and 8 px top and bottom; the body below it.
class PageFrame : public QWidget {
    Q_OBJECT
public:
    PageFrame(QWidget* title, const QList<QWidget*>& actions, QWidget* body, QWidget* parent = nullptr);
    QWidget* header() const { return m_header; }

private:
    QWidget* m_header;
};

// The image of a resource image name at a size; a null pixmap when there is none.
using ResourceImageProvider = std::function<QPixmap(const QString& name, QSize size)>;

// The picture of a found resource image at a size: the image, or, for a file that cannot be
// decoded, "Invalid image " + its path written in its place; a null pixmap for none.
QPixmap resourceImagePixmap(const std::optional<ResourceImage>& image, QSize size);
// The resource images of a group as the configuration repository finds them
// (ConfigRepository::resourceImage); nothing while there is no repository.
ResourceImageProvider repositoryImages(ImageDataType group);
// The group's icon folder in the repository's last snapshot, or none.
std::optional<FileTree> repositoryImageTree(ImageDataType group);

// A scrollable wrap of image buttons (34×34 images), one per name, and a last clear button.
// Pressing a button calls onSelect with its name, the clear button with none. The current
// name's button takes the focus when the grid is shown.
class IconGrid : public QWidget {
    Q_OBJECT
public:
    IconGrid(const QStringList& names, std::optional<QString> current, ResourceImageProvider images,
             std::function<void(std::optional<QString>)> onSelect, QWidget* parent = nullptr);
    // The images of the group in the configuration repository.
    IconGrid(const QStringList& names, ImageDataType group, std::optional<QString> current,
             std::function<void(std::optional<QString>)> onSelect, QWidget* parent = nullptr)
        : IconGrid(names, std::move(current), repositoryImages(group), std::move(onSelect), parent) {}
    QList<QAbstractButton*> imageButtons() const { return m_buttons; }
    QAbstractButton* clearButton() const { return m_clear; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<QAbstractButton*> m_buttons;
    QAbstractButton* m_clear;
    QAbstractButton* m_current = nullptr;
};

// Every image name of a folder and of all its sub-folders.
QStringList imageNamesUnder(const FileTree& tree);
// Whether a folder holds an image anywhere below it.
bool holdsImages(const FileTree& tree);
// The folder whose own entries hold the name, sub-folders searched first, depth first.
const FileTree* folderHolding(const FileTree& root, const QString& name);

// A folder tree ("All" for the root, then the sub-folders that hold images) beside an
// IconGrid of the current folder's images.
class ImageBrowser : public QWidget {
    Q_OBJECT
public:
    ImageBrowser(FileTree root, std::optional<QString> selected, ResourceImageProvider images,
                 std::function<void(std::optional<QString>)> onSelected, QWidget* parent = nullptr);
    QTreeWidget* tree() const { return m_tree; }
    IconGrid* grid() const { return m_grid; }

private:
    void showFolder(const FileTree* folder);

    FileTree m_root;
    std::optional<QString> m_selected;
    ResourceImageProvider m_images;
    std::function<void(std::optional<QString>)> m_onSelected;
    QTreeWidget* m_tree;
    IconGrid* m_grid = nullptr;
};

// A drop-down button showing the current image at 24×24; its flyout shows an IconGrid (no
// sub-folders) or an ImageBrowser over the group's tree. A choice closes the flyout.
class ImagePickerField : public FormField {
    Q_OBJECT
public:
    ImagePickerField(const LocalText& label, std::optional<QString> value, std::optional<FileTree> groupTree,
                     ResourceImageProvider images, std::function<void(std::optional<QString>)> onChanged,
                     QWidget* parent = nullptr);
    // Over the group's folder and images in the configuration repository, looked up when the
    // field is created.
    ImagePickerField(const LocalText& label, ImageDataType group, std::optional<QString> value,
                     std::function<void(std::optional<QString>)> onChanged, QWidget* parent = nullptr)
        : ImagePickerField(label, std::move(value), repositoryImageTree(group), repositoryImages(group),
                           std::move(onChanged), parent) {}
    std::optional<QString> value() const { return m_value; }
    QAbstractButton* button() const { return m_button; }
    // Opens the flyout; its content (an IconGrid or an ImageBrowser).
    QWidget* openFlyout();

private:
    void refreshFace();

    std::optional<QString> m_value;
    std::optional<FileTree> m_tree;
    ResourceImageProvider m_images;
    std::function<void(std::optional<QString>)> m_onChanged;
    QAbstractButton* m_button;
};

// A flat tab: icon, label and trailing view in a row (`padding` px at each end), a 1.5 px line
// below; accent green when selected.
class TabButton : public QAbstractButton {
    Q_OBJECT
public:
    TabButton(const LocalText& label, char32_t glyph, std::optional<AppTextStyle> labelStyle, bool selected,
              QWidget* trailing, std::function<void()> onPressed, QWidget* parent = nullptr, int padding = 12);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected;
};

// "You do not have permission to access this feature", centred.
class NoPermissionView : public QWidget {
    Q_OBJECT
public:
    explicit NoPermissionView(QWidget* parent = nullptr);
    static Tr3Text text();
};
