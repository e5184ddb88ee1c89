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
    void buildRows(const DiagramBoard& board, double scale, QVBoxLayout* column) override;
};

// Registers the diagram page for diagram items of the page tree.
void registerDiagramPage();
