#include "shell/ui/LayoutViews.h"

#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/IconFont.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>

QVBoxLayout* renewColumn(QWidget* box, int spacing) {
    delete box->layout();
    for (QWidget* old : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

ScrollPanel::ScrollPanel(QWidget* child, QMargins padding, Qt::Orientation axis, QWidget* parent)
    : QScrollArea(parent), m_axis(axis) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(padding);
    layout->addWidget(child);
    if (axis == Qt::Vertical) {
        layout->addStretch(1);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    setWidget(holder);
    holder->installEventFilter(this);
}

bool ScrollPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only a content whose wish really changed asks the layout above again: asking on every
    // request would answer each relayout with another one, for as long as the panel is shown.
    if (watched == widget() && event->type() == QEvent::LayoutRequest && widget()->sizeHint() != m_contentHint) {
        m_contentHint = widget()->sizeHint();
        updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
}

QSize ScrollPanel::sizeHint() const {
    // As large as the content wants along the scrolling axis, so dialogs grow up to their limit
    // before they scroll. The content's layout keeps its wish until one of its children changes;
    // only children polished just now (their style sheet's fonts and margins) make it ask again.
    if (!widget()) return QScrollArea::sizeHint();
    bool polishedNow = false;
    const auto polish = [&polishedNow](QWidget* w) {
        if (w->testAttribute(Qt::WA_WState_Polished)) return;
        w->ensurePolished();
        polishedNow = true;
    };
    polish(widget());
    for (QWidget* w : widget()->findChildren<QWidget*>()) polish(w);
    if (polishedNow && widget()->layout()) widget()->layout()->invalidate();
    QSize hint = widget()->sizeHint();
    m_contentHint = hint;
    if (m_axis == Qt::Vertical) hint.rwidth() += verticalScrollBar()->sizeHint().width();
    else hint.rheight() += horizontalScrollBar()->sizeHint().height();
    return hint;
}

CornerActionsStack::CornerActionsStack(QWidget* child, std::function<void()> onAdd, std::function<void()> onClose,
                                       QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    const QColor color = appThemeOf(this).palette().darkText();
    if (onClose) m_close = new IconButton(Glyph::cancel, 20, color, std::move(onClose), this);
    if (onAdd) m_add = new IconButton(Glyph::add, 20, color, std::move(onAdd), this);
}

void CornerActionsStack::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_close) {
        m_close->adjustSize();
        m_close->move(width() - m_close->width() - 4, 4);
        m_close->raise();
    }
    if (m_add) {
        m_add->adjustSize();
        m_add->move(width() - m_add->width() - 16, height() - m_add->height() - 16);
        m_add->raise();
    }
}

LabelWithEditButton::LabelWithEditButton(QWidget* child, std::function<void()> onEdit, int iconSize, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(child);
    if (onEdit) {
        m_edit = new IconButton(Glyph::edit, iconSize, appThemeOf(this).palette().darkText(), std::move(onEdit), this);
        row->addWidget(m_edit);
    }
    row->addStretch(1);
}

ShiftKeyListener::ShiftKeyListener(QWidget* child, std::function<void(bool)> callback, QWidget* parent)
    : QWidget(parent), m_callback(std::move(callback)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    qApp->installEventFilter(this);
}

ShiftKeyListener::~ShiftKeyListener() { qApp->removeEventFilter(this); }

bool ShiftKeyListener::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    // A key event reaches the filter once per receiver while it propagates; take it only at
    // the window it was first delivered to.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Shift || key->isAutoRepeat()) return false;
    if (m_lastEvent == event && m_lastType == int(event->type()) && m_lastTimestamp == key->timestamp()) return false;
    m_lastEvent = event;
    m_lastType = int(event->type());
    m_lastTimestamp = key->timestamp();
    m_callback(event->type() == QEvent::KeyPress);
    return false;
}
