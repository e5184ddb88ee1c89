/*
 * The title bar is drawn and handled by the application's own widgets. Presses on its buttons and
 * drags on its free area end in calls on windowFrame(), which is looked up at each use and skipped
 * when it is null. The title is a label laid over the whole row, outside the layout, so it must be
 * placed again on each resize. The maximise button reads the window's state while painting, so the
 * bar watches its window and repaints that button when the state changes.
 */
#include "shell/WindowTitleBar.h"

#include "shell/ui/LocalTexts.h"
#include "core/app/Localization.h"
#include "core/app/PlatformPlugins.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/BusyOverlay.h"
#include "shell/ui/SmallViews.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QtMath>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

QSize ToggleSwitch::sizeHint() const { return {40, 20}; }

// Everything is derived from the widget's size. At 40 by 20 the track is 38 by 18 with radius 9,
// and the knob is 10 wide; its left edge lies at 5 when off and at 39 - 4 - 10 = 25 when on.
void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = appThemeOf(this).palette();
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.accent());
    } else {
        painter.setPen(QPen(palette.grey(), 1));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 8;
    const qreal x = isChecked() ? track.right() - 4 - knob : track.left() + 4;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? palette.white() : palette.grey());
    painter.drawEllipse(QRectF(x, track.top() + 4, knob, knob));
    if (hasFocus()) {
        // A checked track is filled with the accent colour, where an accent ring would not stand
        // out, so the ring is dark there.
        painter.setPen(QPen(isChecked() ? palette.darkText() : palette.accent(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track, radius, radius);
    }
}

WindowButton::WindowButton(Kind kind, QWidget* parent) : QAbstractButton(parent), m_kind(kind) {
    // Without a focus policy, a click on a window button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
}

QSize WindowButton::sizeHint() const { return {46, WindowTitleBar::kHeight}; }

void WindowButton::enterEvent(QEnterEvent* event) {
    // The flag is kept for paintEvent(), and the update() is what makes the change visible.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WindowButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void WindowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const AppPalette& palette = appThemeOf(this).palette();
    QColor glyph = palette.titleBarText();
    if (m_kind == Kind::Close) {
        // Pressed is tested before hovered, because a pressed button is normally under the pointer
        // as well. Both backgrounds are red, so the glyph turns white on them.
        if (isDown()) painter.fillRect(rect(), QColor(244, 67, 54));
        else if (m_hovered) painter.fillRect(rect(), QColor(198, 40, 40));
        if (isDown() || m_hovered) glyph = Qt::white;
    } else if (isDown()) {
        painter.fillRect(rect(), palette.windowButtonPressed());
    } else if (m_hovered) {
        painter.fillRect(rect(), palette.windowButtonHover());
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(glyph, 1));
    // Glyphs reach 5 to each side of the centre: in a button 46 wide they run from x = 18 to x =
    // 28.
    const QPointF c = QRectF(rect()).center();
    const qreal h = 5;
    switch (m_kind) {
    case Kind::Minimize: painter.drawLine(QPointF(c.x() - h, c.y()), QPointF(c.x() + h, c.y())); break;
    case Kind::Maximize:
        if (window()->isMaximized()) {
            // Restore: two overlapping squares, the back one shifted up and right.
            const qreal s = 2 * h - 2;
            // With s = 8 and offsets from the centre, the front square runs from (-5, -3) to (3,
            // 5). The path for the back one goes from (-3, -3) over (-3, -5), (5, -5) and (5, 3)
            // to (3, 3), which leaves out the part the front square hides.
            painter.drawRect(QRectF(c.x() - h, c.y() - h + 2, s, s));
            QPainterPath back;
            back.moveTo(c.x() - h + 2, c.y() - h + 2);
            back.lineTo(c.x() - h + 2, c.y() - h);
            back.lineTo(c.x() + h, c.y() - h);
            back.lineTo(c.x() + h, c.y() + h - 2);
            back.lineTo(c.x() + h - 2, c.y() + h - 2);
            painter.drawPath(back);
        } else {
            painter.drawRect(QRectF(c.x() - h, c.y() - h, 2 * h, 2 * h));
        }
        break;
    case Kind::Close:
        painter.drawLine(QPointF(c.x() - h, c.y() - h), QPointF(c.x() + h, c.y() + h));
        painter.drawLine(QPointF(c.x() - h, c.y() + h), QPointF(c.x() + h, c.y() - h));
        break;
    }
}

void WindowDragArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The position is only remembered here; the drag begins in mouseMoveEvent(). Other buttons
        // go to the base class.
        m_pressedAt = event->position().toPoint();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void WindowDragArea::mouseMoveEvent(QMouseEvent* event) {
    // Moving starts once the pointer travelled a little, so a double click still arrives here.
    if (m_pressedAt && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the frame takes over, so one press starts at most one drag. The distance
        // is the sum of both axes: 6 right and 4 down count as 10.
        m_pressedAt.reset();
        if (WindowFrame* frame = windowFrame()) frame->startDragging();
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent* event) {
    m_pressedAt.reset();
    QWidget::mouseReleaseEvent(event);
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The second press of a double click arrives here and not in mousePressEvent(). Clearing
        // the position keeps further movement with the button held from dragging the window that
        // was just toggled.
        m_pressedAt.reset();
        if (WindowFrame* frame = windowFrame()) frame->toggleMaximized();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

WindowTitleBar::WindowTitleBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("windowTitleBar"));
    setFixedHeight(kHeight);
    // A call that hangs behind the busy overlay never locks the window: it can still be moved,
    // minimised, maximised and closed.
    setProperty(BusyOverlay::kUncovered, true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, appThemeOf(this).palette().titleBarBackground());
    setPalette(pal);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(8);
    QWidget* logo = logoImage(24, this);
    logo->setFixedWidth(qCeil(24 * 1981.61 / 528.92));
    logo->setObjectName(QStringLiteral("titleBarLogo"));
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(logo, 0, Qt::AlignVCenter);

    m_dragArea = new WindowDragArea(this);
    m_dragArea->setObjectName(QStringLiteral("titleBarDragArea"));
    // The drag area and the three window buttons carry this mark; the configuration switch does
    // not.
    m_dragArea->setProperty(BusyOverlay::kUsable, true);
    // The only stretching item in the row: it takes all the spare width and so pushes the switch
    // and the buttons to the right edge.
    row->addWidget(m_dragArea, 1);

    m_switchBox = new QWidget(this);
    auto* switchRow = new QHBoxLayout(m_switchBox);
    switchRow->setContentsMargins(0, 0, 8, 0);
    switchRow->setSpacing(8);
    m_switch = new ToggleSwitch(m_switchBox);
    m_switch->setObjectName(QStringLiteral("configurationSwitch"));
    m_switchLabel = new QLabel(m_switchBox);
    m_switchLabel->setTextFormat(Qt::PlainText);
    applyTextStyle(m_switchLabel, appThemeOf(this).titleBarCaptionStyle());
    switchRow->addWidget(m_switch, 0, Qt::AlignVCenter);
    switchRow->addWidget(m_switchLabel, 0, Qt::AlignVCenter);
    row->addWidget(m_switchBox);
    // Stays hidden until setSwitchValue() is given a value.
    m_switchBox->hide();
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) {
        // The callback is looked up at each toggle, so it may be set or replaced after
        // construction.
        if (m_switchCallback) m_switchCallback(on);
    });

    const auto addButton = [&](WindowButton::Kind kind, const char* name, auto action) {
        auto* button = new WindowButton(kind, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setProperty(BusyOverlay::kUsable, true);
        // The action is captured by value because the connection outlives this constructor, unlike
        // the references that the enclosing lambda holds.
        connect(button, &QAbstractButton::clicked, this, [action] {
            if (WindowFrame* frame = windowFrame()) action(frame);
        });
        row->addWidget(button);
        return button;
    };
    addButton(WindowButton::Kind::Minimize, "minimizeButton", [](WindowFrame* f) { f->minimize(); });
    m_maximize = addButton(WindowButton::Kind::Maximize, "maximizeButton", [](WindowFrame* f) { f->toggleMaximized(); });
    addButton(WindowButton::Kind::Close, "closeButton", [](WindowFrame* f) { f->close(); });

    // The title is centred over the whole bar and lets the pointer through to the drag area.
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("titleBarTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyTextStyle(m_title, appThemeOf(this).titleBarCaptionStyle());
    m_title->hide();
    setLocalText(m_switchLabel, tr3(QStringLiteral("配置"), QStringLiteral("Cấu hình"), QStringLiteral("Configuration")));
}

// No title hides the label, whereas an empty string leaves it visible but blank.
void WindowTitleBar::setTitle(const std::optional<QString>& title) {
    m_title->setText(title.value_or(QString()));
    m_title->setVisible(title.has_value());
    placeTitle();
}

void WindowTitleBar::setSwitchValue(std::optional<bool> value) {
    m_switchBox->setVisible(value.has_value());
    // Signals are blocked so that a value set from code does not reach the switch callback as if
    // the user had toggled it. No value hides the box and resets the switch to off.
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(value.value_or(false));
}

void WindowTitleBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeTitle();
}

void WindowTitleBar::placeTitle() {
    // Covering the full width centres the text on the bar itself, however unequal the items to its
    // left and right are. Raising it keeps it above them.
    m_title->setGeometry(0, 0, width(), height());
    m_title->raise();
}

void WindowTitleBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The top-level window may differ from the one seen at the last show, for example after
    // reparenting. The filter then moves to the new window, so that only one is watched.
    if (m_watchedWindow != window()) {
        if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    // The window's state may have changed while the bar was hidden, so the button is repainted on
    // every show.
    m_maximize->update();
}

bool WindowTitleBar::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed: the result comes from the base class, so the window still
    // handles its own state change.
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange) m_maximize->update();
    return QWidget::eventFilter(watched, event);
}

