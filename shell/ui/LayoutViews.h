#pragma once
// Small layout views of forms and pages: the scroll panel, the corner and edit action overlays
// and the Shift key listener.

#include <QScrollArea>
#include <QWidget>

#include <functional>

// A scrollable area along one axis, with padding around its child, clipped to its bounds.
class QVBoxLayout;

// Makes a box's content again: its child widgets leave at once (hidden, deleted later, so a
// callback of one of them may still run to its end) and it gets a new vertical layout with the
// spacing and no margins.
QVBoxLayout* renewColumn(QWidget* box, int spacing);

class ScrollPanel : public QScrollArea {
    Q_OBJECT
public:
    ScrollPanel(QWidget* child, QMargins padding = {}, Qt::Orientation axis = Qt::Vertical, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    // The content asked for a new layout (an error text appeared): the panel's wish changes
    // with it, so the dialog around it grows up to its limit before it scrolls.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Qt::Orientation m_axis;
    mutable QSize m_contentHint;  // the content's wish the layout above was last told
};

// The child with, laid over it, a close icon button (20 px, 4 px from the top and right edges)
// when onClose is given and an add icon button (20 px, 16 px from the right and bottom edges)
// when onAdd is given. With neither it is the child alone.
class CornerActionsStack : public QWidget {
    Q_OBJECT
public:
    CornerActionsStack(QWidget* child, std::function<void()> onAdd = {}, std::function<void()> onClose = {},
                       QWidget* parent = nullptr);
    QWidget* addButton() const { return m_add; }
    QWidget* closeButton() const { return m_close; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_add = nullptr;
    QWidget* m_close = nullptr;
};

// The child and, 4 px after it, an edit icon button when onEdit is given.
class LabelWithEditButton : public QWidget {
    Q_OBJECT
public:
    LabelWithEditButton(QWidget* child, std::function<void()> onEdit = {}, int iconSize = 16, QWidget* parent = nullptr);
    QWidget* editButton() const { return m_edit; }

private:
    QWidget* m_edit = nullptr;
};

// Reports the Shift keys: a press of left or right Shift calls back with true, a release with
// false; repeats and every other key call nothing. Every event is passed on unhandled. It
// listens to the whole application, so it hears Shift wherever the focus is.
class ShiftKeyListener : public QWidget {
    Q_OBJECT
public:
    ShiftKeyListener(QWidget* child, std::function<void(bool)> callback, QWidget* parent = nullptr);
    ~ShiftKeyListener() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(bool)> m_callback;
    // The event last reported, to hear an event once while it propagates to parents.
    const QEvent* m_lastEvent = nullptr;
    int m_lastType = 0;
    quint64 m_lastTimestamp = 0;
};
