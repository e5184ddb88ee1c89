#pragma once
#include "core/app/Localization.h"
// The page-tree pane: a collapsible column of entries (a header, the body and a footer that stays
// at the bottom) beside a page area built from the selected body entries.

#include <QAbstractButton>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

struct PaneEntry {
    QPixmap icon;  // drawn at 18 × 18
    LocalText title;
    QColor titleColor;
    // Shown at the end of the entry, only while expanded; the pane takes ownership.
    QWidget* trailing = nullptr;
    // Selectable entries take part in the selection; the others call onTap.
    bool selectable = false;
    std::function<void()> onTap;
    QString objectName;
};

class PaneEntryButton : public QAbstractButton {
    Q_OBJECT
public:
    PaneEntryButton(const PaneEntry& entry, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setTitle(const LocalText& title);
    QString title() const { return m_title; }
    const QPixmap& icon() const { return m_icon; }
    void setCollapsed(bool collapsed);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap m_icon;
    QString m_title;
    QColor m_titleColor;
    QWidget* m_trailing = nullptr;
    bool m_selected = false;
    bool m_collapsed = false;
    bool m_hovered = false;
};

class CollapsiblePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kExpandedWidth = 320;
    static constexpr int kCollapsedWidth = 50;
    static constexpr int kEntryHeight = 44;

    struct Config {
        QList<PaneEntry> header;
        QList<PaneEntry> body;
        QList<PaneEntry> footer;
        QList<int> initialSelection;  // body positions
        bool multiSelect = false;
        bool expanded = true;
        std::function<void(std::optional<int> deselected, std::optional<int> selected)> onSelectionChanged;
        std::function<void(bool expanded)> onExpansionChanged;
        // Builds the page area from the selected positions (none: empty area).
        std::function<QWidget*(const QList<int>& selection, QWidget* parent)> pageBuilder;
    };

    explicit CollapsiblePanel(Config config, QWidget* parent = nullptr);

    const QList<int>& selection() const { return m_selection; }
    bool isExpanded() const { return m_expanded; }
    QWidget* page() const { return m_page; }
    // Every entry in order: header, body, footer.
    QList<PaneEntryButton*> headerButtons() const { return m_headerButtons; }
    QList<PaneEntryButton*> bodyButtons() const { return m_bodyButtons; }
    QList<PaneEntryButton*> footerButtons() const { return m_footerButtons; }
    QAbstractButton* toggleButton() const { return m_toggle; }

    void toggleExpanded();
    // A tap on the body entry at the position.
    void tapBody(int position);

private:
    PaneEntryButton* makeEntry(const PaneEntry& entry, QWidget* parent);
    void rebuildPage();
    void applyExpansion();

    Config m_config;
    QList<int> m_selection;
    bool m_expanded = true;
    QWidget* m_pane = nullptr;
    QAbstractButton* m_toggle = nullptr;
    QHBoxLayout* m_row = nullptr;
    QPointer<QWidget> m_page;
    QList<PaneEntryButton*> m_headerButtons;
    QList<PaneEntryButton*> m_bodyButtons;
    QList<PaneEntryButton*> m_footerButtons;
};
