/*
 * Blocks input to a child widget while work is running, and shows that by a dimmed layer with a
 * turning ring. setBusy drives it: it installs an application-wide event filter, shows the
 * backdrop above the child and moves the focus there, then undoes all this at the end. The
 * backdrop swallows what lands on it, while the filter catches events that reach the child another
 * way, such as through holes in the backdrop's mask. The filter is installed exactly while m_busy
 * is true.
 */
#include "shell/ui/BusyOverlay.h"

#include "shell/ui/AppTheme.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr qreal kRingDiameter = 40;
constexpr qreal kRingStroke = 4.5;
}  // namespace

void paintProgressRing(QPainter& p, QPointF centre, qreal angle, const AppTheme& theme) {
    const qreal d = kRingDiameter;
    const QRectF ring(centre.x() - d / 2, centre.y() - d / 2, d, d);
    QPen track(colorWithOpacity(theme.palette().white(), 0.3), kRingStroke);
    p.setPen(track);
    p.drawEllipse(ring);
    QPen arc(theme.palette().accent(), kRingStroke);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so the
    // negated angle makes the ring turn clockwise. Angle 90 starts at -1440, six o'clock, and
    // spans 100 degrees.
    p.drawArc(ring, int(-angle * 16), 100 * 16);
}

ProgressRing::ProgressRing(QWidget* parent) : TurningWidget(parent) {
    setObjectName(QStringLiteral("progressRing"));
    setFixedSize(48, 48);
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintProgressRing(p, QRectF(rect()).center(), turnAngle(), appThemeOf(this));
}

namespace {
// The backdrop: dark grey at alpha 100 with a turning progress ring (stroke 4.5 px) in its centre.
// It is shown only while busy.
class Backdrop : public TurningWidget {
public:
    explicit Backdrop(QWidget* parent) : TurningWidget(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    bool event(QEvent* e) override {
        // Holding the focus, the backdrop claims every shortcut so none fires under it.
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept();
            return true;
        }
        // Consumed here, these events neither propagate to parent widgets nor reach
        // QWidget::event, where Tab would move the focus off the backdrop.
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            e->accept();
            return true;
        default: return QWidget::event(e);
        }
    }
    void paintEvent(QPaintEvent*) override {
        const AppTheme& theme = appThemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), theme.busyBackdrop());
        paintProgressRing(p, QRectF(rect()).center(), turnAngle(), theme);
    }
    // Only the ring turns: the backdrop and what it dims are painted again only there.
    QRect turningRect() const override {
        const qreal half = kRingDiameter / 2 + kRingStroke / 2 + 2;  // the stroke and its antialiasing
        const QPointF centre = QRectF(rect()).center();
        // Half is 20 + 2.25 + 2 = 24.25, so a centre at (200,150) gives a 50 by 50 px rectangle
        // once rounded outwards.
        return QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half).toAlignedRect() & rect();
    }
};

bool isInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::InputMethod:
    case QEvent::ContextMenu: return true;
    default: return false;
    }
}
}  // namespace

BusyOverlay::BusyOverlay(QWidget* child, bool busy, QWidget* parent) : QWidget(parent), m_child(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    m_backdrop = new Backdrop(this);
    m_backdrop->hide();
    // Must come last, since setBusy uses the backdrop. The backdrop is not in the layout, so its
    // geometry is set by hand.
    setBusy(busy);
}

BusyOverlay::~BusyOverlay() {
    if (m_busy) qApp->removeEventFilter(this);
}

void BusyOverlay::setBusy(bool busy) {
    // Calls do not nest: one false ends any number of trues. A repeated true would also record the
    // backdrop as the widget to refocus.
    if (busy == m_busy) return;
    m_busy = busy;
    if (busy) {
        m_focusBefore = QApplication::focusWidget();
        qApp->installEventFilter(this);
        m_backdrop->setGeometry(rect());
        updateHoles();
        m_backdrop->show();
        m_backdrop->raise();
        m_backdrop->setFocus(Qt::OtherFocusReason);
    } else {
        qApp->removeEventFilter(this);
        m_backdrop->hide();
        // The pointer is null if that widget was destroyed meanwhile. Focus is restored after
        // hiding, because hiding the focused backdrop makes Qt move the focus itself.
        if (m_focusBefore && m_child->isAncestorOf(m_focusBefore)) m_focusBefore->setFocus(Qt::OtherFocusReason);
    }
}

void BusyOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_backdrop->setGeometry(rect());
    // Resizing leaves the mask unchanged, so an old one would not cover the new area.
    if (m_busy) updateHoles();
}

void BusyOverlay::updateHoles() {
    QRegion covered(rect());
    for (QWidget* widget : m_child->findChildren<QWidget*>()) {
        // An uncovered 800 by 40 bar at the top of an 800 by 600 overlay leaves a mask of 800 by
        // 560 from y = 40.
        if (widget->property(kUncovered).toBool() && widget->isVisibleTo(this))
            covered -= QRect(widget->mapTo(this, QPoint(0, 0)), widget->size());
    }
    if (covered == QRegion(rect())) m_backdrop->clearMask();
    else m_backdrop->setMask(covered);
}

bool BusyOverlay::blocks(QObject* receiver) const {
    // Shortcut events go to a QShortcut or QAction, not a widget, so the owning widget is looked
    // up; for an action, the first associated widget decides.
    QWidget* widget = qobject_cast<QWidget*>(receiver);
    if (!widget) {
        if (auto* shortcut = qobject_cast<QShortcut*>(receiver)) widget = qobject_cast<QWidget*>(shortcut->parent());
        else if (auto* action = qobject_cast<QAction*>(receiver)) {
            for (QObject* o : action->associatedObjects())
                if ((widget = qobject_cast<QWidget*>(o))) break;
        }
    }
    // isAncestorOf stops at window borders, so a separate dialog opened from the page keeps its
    // input.
    if (!widget || !(widget == m_child || m_child->isAncestorOf(widget))) return false;
    for (QWidget* at = widget; at && at != m_child; at = at->parentWidget())
        if (at->property(kUsable).toBool()) return false;
    return true;
}

bool BusyOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (!m_busy) return false;
    // The page under the backdrop may change while it is busy: its uncovered widgets follow.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize) &&
        watched->isWidgetType() && watched->property(kUncovered).toBool()) {
        QWidget* widget = static_cast<QWidget*>(watched);
        // The filter runs before the widget handles the event, so the holes are recomputed from
        // the event loop, by which time busy may have ended.
        if (m_child->isAncestorOf(widget)) QTimer::singleShot(0, this, [this] {
            if (m_busy) updateHoles();
        });
    }
    if (isInputEvent(event->type()) && blocks(watched)) {
        // Accepting it stops Qt from firing the shortcut; the key press that follows is blocked in
        // its turn.
        if (event->type() == QEvent::ShortcutOverride) event->accept();
        return true;
    }
    return false;
}
