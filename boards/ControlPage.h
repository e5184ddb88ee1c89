#pragma once
// The control page of a control item: control boards over the page image, each a list of binary
// and value control tiles that show live values and write set-points.

#include "boards/ImageBoardPage.h"

class ControlPage : public ImageBoardPageOf<ControlItemNode> {
    Q_OBJECT
public:
    ControlPage(std::shared_ptr<ControlItemNode> node, bool editable, QWidget* parent = nullptr);

protected:
    LocalText tapMenuTitle() const override;
    QWidget* buildRows(const ControlBoard& board, double scale, QWidget* parent) override;
    QCoro::Task<std::optional<ControlBoard>> editBoard(LocalText title, double x, double y,
                                                       std::optional<ControlBoard> board) override;
};
