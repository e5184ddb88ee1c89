#pragma once
// The board editors: the dashboard board editor (text, line and column boards) and the twin
// editors of diagram and control boards. Each is a modal dialog that gives the edited board or
// nothing and stores nothing itself; the page stores what it gives, merged onto the board it
// holds (mergeEditedBoard), so what the editor does not show is kept.

#include "core/model/BoardRecords.h"
#include "core/model/DeviceRecords.h"
#include "core/model/SelectOption.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

// The failure of replacing an item whose id is no longer in the list.
struct InvalidItemReplacement : std::runtime_error {
    InvalidItemReplacement() : std::runtime_error("!!!Bad input--- invalid oldParamName") {}
};

// Replaces, in place, the item with the same id; throws InvalidItemReplacement (the list
// unchanged) when there is none.
template <typename Item, typename IdOf>
void replaceItemById(QList<Item>& items, const Item& item, IdOf idOf) {
    for (Item& existing : items) {
        if (idOf(existing) == idOf(item)) {
            existing = item;
            return;
        }
    }
    throw InvalidItemReplacement();
}
// Removes every item with the id.
template <typename Item, typename IdOf>
void removeItemsById(QList<Item>& items, const QString& id, IdOf idOf) {
    items.removeIf([&](const Item& existing) { return idOf(existing) == id; });
}

// The parameter list of a board editor.
struct BoardEditorForm {
    QList<ParamItem> params;
    bool hasParams() const { return !params.isEmpty(); }
};

// ---- Dashboard ----

struct DashboardBoardForm : BoardEditorForm {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<TextStyleSetting> style;
    std::optional<double> width;
    std::optional<double> height;
    BoardType boardType = BoardType::text;
    std::optional<MonitorType> monitorType;
    std::optional<qint64> fractionDigits;

    static DashboardBoardForm of(const std::optional<ChartBoard>& board);
    bool isNameValid() const;
    // Name of 2 to 20 characters, width and height above 0, at least one item, and a monitor
    // type unless the board is a text board.
    bool isValid() const;
    // The board of the chosen kind (id "" for a new board), without x, y or markerConfig.
    std::optional<ChartBoard> toBoard() const;
};

QList<SelectOption<BoardType>> boardTypeOptions();
QList<SelectOption<MonitorType>> monitorTypeOptions();
// The board sizes of the kind's configuration key ("textBoardSize", "lineBoardSize",
// "columnBoardSize"), each slot count v as v × 100 / 12 percent.
QList<double> boardWidthOptions(BoardType type);
QList<double> boardHeightOptions(BoardType type);

// "Add Board" / "Update Board": Name, Style, Graph type, Monitor type (line and column), Height
// and Width (new boards only), Fraction digits, the parameter items. "Save" gives the board.
QCoro::Task<std::optional<ChartBoard>> showDashboardBoardEditor(QWidget* context, QList<Device> devices, LocalText title,
                                                                std::optional<ChartBoard> board = std::nullopt);

// The edited board as the page stores it: the stored board's x, y, width and height, and its
// marker settings when both are line boards, are kept. An edit that changes nothing gives the
// stored board.
ChartBoard mergeEditedBoard(const ChartBoard& stored, const ChartBoard& edited);

// ---- Diagram and control ----

template <typename Item>
struct ImageBoardForm {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<TextStyleSetting> style;
    double x = 0;
    double y = 0;
    QList<Item> items;
    std::optional<BoxStyle> layoutData;
    std::optional<qint64> interval;
    std::optional<qint64> fractionDigits;

    bool hasItems() const { return !items.isEmpty(); }
};

struct DiagramBoardForm : ImageBoardForm<ParamItem> {
    static DiagramBoardForm of(const std::optional<DiagramBoard>& board, double x, double y);
    // None unless the interval is at least 1 and there is an item; id "" for a new board.
    std::optional<DiagramBoard> toBoard() const;
};

struct ControlBoardForm : ImageBoardForm<ControlItem> {
    static ControlBoardForm of(const std::optional<ControlBoard>& board, double x, double y);
    std::optional<ControlBoard> toBoard() const;
};

// "Binary control", "Value control": the entries of the control editor's add menu.
QList<ControlType> controlKindMenu();

// Name, Style, Layout, Read interval, Fraction digits, the items ("Monitoring" or "Control").
// A new board takes the given x and y; an edited one keeps its own.
QCoro::Task<std::optional<DiagramBoard>> showDiagramBoardEditor(QWidget* context, QList<Device> devices, LocalText title,
                                                                double x = 0, double y = 0,
                                                                std::optional<DiagramBoard> board = std::nullopt);
QCoro::Task<std::optional<ControlBoard>> showControlBoardEditor(QWidget* context, QList<Device> devices, LocalText title,
                                                                double x = 0, double y = 0,
                                                                std::optional<ControlBoard> board = std::nullopt);
