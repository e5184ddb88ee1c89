#pragma once
// The frame of every dashboard board: a 4 px strip whose colour tells whether the board's
// parameters are usable, a header with the title and the board's controls (export button, a
// selector of time ranges or comparisons, the item menu), and the board's body under a busy
// overlay. The card keeps no state of its own beyond what it shows: the board owns the choice,
// the busy flag and the callbacks.

#include "core/app/Localization.h"
#include "core/model/AppConfig.h"
#include "core/model/Enums.h"
#include "shell/ui/AppTheme.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class BusyOverlay;
class QAbstractButton;
class QComboBox;
class QHBoxLayout;
class QLabel;

// One choice of the card's selector: the board's value (a preset or a comparison as a number)
// and its label, which follows the language.
struct BoardCardOption {
    int value = 0;
    LocalText label;
};

struct BoardCardSettings {
    bool busy = false;
    QColor stripColour;
    std::optional<LocalText> title;
    std::optional<AppTextStyle> titleStyle;  // darkHeadlineStyle when absent
    std::function<void()> onEdit;
    std::function<void()> onDuplicate;
    std::function<void()> onDelete;
    QList<BoardCardOption> options;
    std::optional<int> selected;  // the first option when absent
    std::function<void(int)> onOptionChanged;
    std::function<void()> onExport;
    // The card's switch, with its label after it, when toggleValue and onToggle are given.
    std::optional<bool> toggleValue;
    std::function<void(bool)> onToggle;
    std::optional<LocalText> toggleLabel;
};

// The choices of the chart boards (chartRangePresets and chartComparisons of the configuration)
// as selector options (the enumeration's number as the value), labelled in the language
// of the moment.
QList<BoardCardOption> chartRangeOptions();
QList<BoardCardOption> chartComparisonOptions();

// Strip colours: accent green when every parameter is usable, red otherwise.
QColor boardStripColour(bool valid);
inline const QColor kBoardDanger{198, 40, 40};

class BoardCard : public QWidget {
    Q_OBJECT
public:
    BoardCard(BoardCardSettings settings, QWidget* body, QWidget* parent = nullptr);

    QWidget* body() const { return m_body; }
    bool isBusy() const;
    void setBusy(bool busy);
    QColor stripColour() const { return m_settings.stripColour; }
    void setStripColour(const QColor& colour);
    void setTitleStyle(const AppTextStyle& style);
    // The shown choice; the callback is not called.
    void setSelected(int value);
    std::optional<int> selected() const;

    QLabel* titleLabel() const { return m_title; }
    QComboBox* selector() const { return m_selector; }
    QWidget* exportButton() const { return m_export; }
    QWidget* itemMenu() const { return m_menu; }
    QAbstractButton* toggle() const { return m_toggle; }
    QLabel* toggleLabel() const { return m_toggleLabel; }
    BusyOverlay* busyOverlay() const { return m_overlay; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseIndex(int index);
    // The selector is as wide as its widest label and 70 px; where the header is short of room,
    // it gives way before the title, down to the width of its current label.
    void fitSelectorWidth();

    BoardCardSettings m_settings;
    QWidget* m_body;
    QLabel* m_title = nullptr;
    QComboBox* m_selector = nullptr;
    QWidget* m_export = nullptr;
    QWidget* m_menu = nullptr;
    QAbstractButton* m_toggle = nullptr;
    QLabel* m_toggleLabel = nullptr;
    BusyOverlay* m_overlay = nullptr;
    QWidget* m_header = nullptr;
};
