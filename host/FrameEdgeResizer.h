#pragma once
// Resizing the frameless host window from its edges where the system draws no frame of its own
// (Linux): the pages fill the window, so the window's own mouse events are watched before any
// page sees them. Over the outer few pixels the cursor shows the resize arrow of that edge or
// corner, and a left press there hands the drag to the window system.

#include <QObject>

#include <functional>

class QWidget;
class QWindow;

class FrameEdgeResizer : public QObject {
    Q_OBJECT
public:
    // The resize border along the window's inner edges, in logical pixels.
    static constexpr int kBorder = 4;
    // Starts a system resize of the given edges; the default asks the window's QWindow.
    using StartResize = std::function<bool(Qt::Edges)>;

    explicit FrameEdgeResizer(QWidget* window, StartResize startResize = {});
    ~FrameEdgeResizer() override;

    // The edges a point of the window (its own coordinates) lies on; none inside, outside and
    // while the window is maximised or full screen.
    Qt::Edges edgesAt(const QPoint& position) const;
    // Whether the resize cursor is shown now.
    bool showsResizeCursor() const { return m_cursorShown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCursorFor(Qt::Edges edges);

    QWidget* m_window;
    StartResize m_startResize;
    bool m_cursorShown = false;
    Qt::Edges m_cursorEdges;
};
