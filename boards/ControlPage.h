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
    void buildRows(const ControlBoard& board, double scale, QVBoxLayout* column) override;
};

// Registers the control page for control items of the page tree.
void registerControlPage();
