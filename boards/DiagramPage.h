#pragma once
// The diagram page of a diagram item: diagram boards over the page image, each a list of
// parameter rows whose live values are read again every board interval. Nothing here writes.

#include "boards/ImageBoardPage.h"

class DiagramPage : public ImageBoardPageOf<DiagramItemNode> {
    Q_OBJECT
public:
    DiagramPage(std::shared_ptr<DiagramItemNode> node, bool editable, QWidget* parent = nullptr);

protected:
    LocalText tapMenuTitle() const override;
    QWidget* buildRows(const DiagramBoard& board, double scale, QWidget* parent) override;
    QCoro::Task<std::optional<DiagramBoard>> editBoard(LocalText title, double x, double y,
                                                       std::optional<DiagramBoard> board) override;
};
