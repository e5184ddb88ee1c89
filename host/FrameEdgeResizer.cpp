/*
 * Lets the user resize a window by its inner border. An event filter on the native QWindow sees
 * mouse events before the widgets do: a move without buttons updates the cursor, and a left press
 * on an edge starts the resize and is swallowed. edgesAt turns a position into edges, and
 * showCursorFor keeps the application's override cursor in step with them.
 */
#include "host/FrameEdgeResizer.h"

#include "host/WindowRules.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {
Qt::Edges edgesOf(host::FrameHit hit) {
    switch (hit) {
    case host::FrameHit::left: return Qt::LeftEdge;
    case host::FrameHit::right: return Qt::RightEdge;
    case host::FrameHit::top: return Qt::TopEdge;
    case host::FrameHit::bottom: return Qt::BottomEdge;
    case host::FrameHit::topLeft: return Qt::TopEdge | Qt::LeftEdge;
    case host::FrameHit::topRight: return Qt::TopEdge | Qt::RightEdge;
    case host::FrameHit::bottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case host::FrameHit::bottomRight: return Qt::BottomEdge | Qt::RightEdge;
    case host::FrameHit::outside:
    case host::FrameHit::client: break;
    }
    return {};
}

// Expects at least one edge. Two adjoining edges give a diagonal: top left and bottom right share
// one arrow, top right and bottom left the other.
Qt::CursorShape cursorOf(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool mainDiagonal = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return mainDiagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}
}  // namespace

FrameEdgeResizer::FrameEdgeResizer(QWidget* window, StartResize startResize)
    : QObject(window), m_window(window), m_startResize(std::move(startResize)) {
    if (!m_startResize) {
        // Capturing the bare pointer works because this object is the window's child and so does
        // not outlive it.
        m_startResize = [window](Qt::Edges edges) {
            return window->windowHandle() && window->windowHandle()->startSystemResize(edges);
        };
    }
    // Asking for the id forces the native window into being; before that windowHandle() may be
    // null and there would be nothing to filter.
    window->winId();  // the QWindow whose events are watched
    if (QWindow* handle = window->windowHandle()) handle->installEventFilter(this);
}

// The override cursor belongs to the whole application and would stay on after this object is
// gone.
FrameEdgeResizer::~FrameEdgeResizer() { showCursorFor({}); }

Qt::Edges FrameEdgeResizer::edgesAt(const QPoint& position) const {
    const bool maximized = m_window->isMaximized() || m_window->isFullScreen();
    const host::PixelRect bounds{0, 0, m_window->width(), m_window->height()};
    return edgesOf(host::frameHitTest(bounds, position.x(), position.y(), kBorder, maximized));
}

// Override cursors form a stack, so each one set here must be restored exactly once. Moving from
// the left edge to the top left corner therefore restores the first arrow before setting the
// second, and an unchanged edge returns early.
void FrameEdgeResizer::showCursorFor(Qt::Edges edges) {
    if (edges == m_cursorEdges && m_cursorShown == bool(edges)) return;
    if (m_cursorShown) QGuiApplication::restoreOverrideCursor();
    m_cursorShown = bool(edges);
    m_cursorEdges = edges;
    if (m_cursorShown) QGuiApplication::setOverrideCursor(cursorOf(edges));
}

bool FrameEdgeResizer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A drag that began inside the window (a slider, a splitter) keeps its own cursor.
        if (mouse->buttons() == Qt::NoButton) showCursorFor(edgesAt(mouse->position().toPoint()));
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        const Qt::Edges edges = edgesAt(mouse->position().toPoint());
        if (!edges) break;
        // The press belongs to the frame: no page under the edge sees it.
        m_startResize(edges);
        // The arrow is dropped right after the resize is requested, without waiting for a later
        // move or leave event.
        showCursorFor({});
        return true;
    }
    case QEvent::Leave:
        showCursorFor({});
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
