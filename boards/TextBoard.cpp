/*
 * Shows a board's parameters as rows in a scrolling list inside a card, each row reading its own
 * value again and again. A row's refresh stops the timer, awaits one read and then starts the
 * timer for the next, so a slow read delays the following one. After a read the row redraws: first
 * the text or ring is set, then the line is fitted to the width, which depends on what is shown. A
 * generation number lets only the newest refresh plan the next read.
 */
#include "boards/TextBoard.h"

#include "boards/BoardStyles.h"
#include "core/app/Formatting.h"
#include "core/app/AppGlobals.h"
#include "core/app/Log.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"
#include "core/service/BackendOperations.h"
#include "shell/ui/SmallViews.h"
#include "shell/ui/TurningWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The repository is dereferenced only once it is set. Rows ask this at each read and each redraw,
// so an item can become usable or unusable while its row is shown.
bool itemUsable(const ParamItem& item) { return configRepository.isSet() && isParamItemValid(*configRepository, item); }

// The small turning ring a line shows until its first value arrives (stroke 3 px).
// A line that has its value hides it.
class SmallRing : public TurningWidget {
public:
    SmallRing(int side, QWidget* parent) : TurningWidget(parent) {
        setObjectName(QStringLiteral("textBoardRing"));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(appThemeOf(this).palette().accent(), 3);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Half of the 3 px stroke lies outside its path, so the ring is moved in by 1.5 px to stay
        // within the widget.
        const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise. The minus sign makes a
        // growing angle turn clockwise: 45 gives a start of -720. The arc covers 100 degrees.
        p.drawArc(ring, int(-turnAngle() * 16), 100 * 16);
    }
};
}  // namespace

TextBoardValueRow::TextBoardValueRow(ParamItem item, int fractionDigits, QWidget* parent)
    : QWidget(parent), m_item(std::move(item)), m_fractionDigits(fractionDigits) {
    setObjectName(QStringLiteral("textBoardRow"));
    const AppTextStyle base = appThemeOf(this).darkTitleStyle();
    const AppTextStyle style = scaledItemTextStyle(m_item, base);
    // Icon, name, value and ring on one line; the second line takes the value and ring when the
    // first cannot hold them.
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    m_firstLine = new QHBoxLayout;
    m_firstLine->setSpacing(0);
    m_secondLine = new QHBoxLayout;
    m_secondLine->setSpacing(0);
    lines->addLayout(m_firstLine);
    lines->addLayout(m_secondLine);
    m_space = int(std::ceil(measureText(QStringLiteral(" "), style).width()));
    if (m_item.icon) {
        m_icon = new QLabel(this);
        if (const auto icon = buildMonitorIcon(m_item, base)) m_icon->setPixmap(*icon);
        m_firstLine->addWidget(m_icon);
        m_firstLine->addSpacing(m_space);
        m_iconRoom = m_icon->sizeHint().width() + m_space;
    }
    // A line short of room cuts the name (whole in its tooltip) down to its first letter, never
    // the value.
    auto* name = new ElidedLabel(this);
    name->setLeastLetters(1);
    m_name = name;
    m_name->setObjectName(QStringLiteral("textBoardName"));
    m_name->setText(m_item.name.value_or(QString()));
    applyTextStyle(m_name, style);
    m_firstLine->addWidget(m_name);
    if (!m_name->text().isEmpty()) m_firstLine->addSpacing(m_space);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("textBoardValue"));
    m_text->setTextFormat(Qt::PlainText);
    applyTextStyle(m_text, style);
    m_firstLine->addWidget(m_text);
    // The ring follows the text size: a text 20 px high gives a ring of 15 px, and very small text
    // still gets 4 px.
    const int side = std::max(4, int(std::lround(0.75 * measureText(QStringLiteral("0"), style).height())));
    m_ring = new SmallRing(side, this);
    m_firstLine->addWidget(m_ring, 0, Qt::AlignVCenter);
    // Both lines end in a stretch. fitLine counts on it being the last item when it moves the
    // value and ring.
    m_firstLine->addStretch(1);
    m_secondLine->addStretch(1);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(); });
    // The first redraw shows the ring or "!!!" before a read has answered. The timer must exist by
    // now, since refresh stops it first.
    redraw();
    refresh();
}

TextBoardValueRow::~TextBoardValueRow() {
    ++m_generation;
    m_timer->stop();
}

// The gap between rows is part of the row's own height, as the list's column has no spacing.
QSize TextBoardValueRow::sizeHint() const { return QWidget::sizeHint() + QSize(0, kTextRowGap); }

int TextBoardValueRow::nameRoom() const {
    return m_name->minimumSizeHint().width() + (m_name->text().isEmpty() ? 0 : m_space);
}

// isHidden tells whether the part itself was hidden, so the sum is also right before the row
// appears on screen, when isVisible would be false for both.
int TextBoardValueRow::valueRoom() const {
    return (m_text->isHidden() ? 0 : m_text->sizeHint().width()) + (m_ring->isHidden() ? 0 : m_ring->width());
}

QSize TextBoardValueRow::minimumSizeHint() const {
    // On two lines the row is as narrow as the name's first letter or the value, whichever is
    // wider; its height is that of the lines it shows now.
    return {std::max(nameRoom(), valueRoom()), QWidget::minimumSizeHint().height()};
}

void TextBoardValueRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitLine();
}

void TextBoardValueRow::fitLine() {
    // What gives way, in turn: the name down to its first letter, the icon, then the line (the
    // value goes under the name).
    const int oneLine = nameRoom() + valueRoom();
    const bool twoLines = width() < oneLine;
    bool changed = false;
    if (twoLines != m_twoLines) {
        m_twoLines = twoLines;
        QHBoxLayout* from = twoLines ? m_firstLine : m_secondLine;
        QHBoxLayout* to = twoLines ? m_secondLine : m_firstLine;
        // Taking the widgets out of one layout leaves them children of the row, so they only
        // change lines.
        from->removeWidget(m_text);
        from->removeWidget(m_ring);
        const int at = to->count() - 1;  // before the stretch
        to->insertWidget(at, m_text);
        to->insertWidget(at + 1, m_ring, 0, Qt::AlignVCenter);
        changed = true;
    }
    if (m_icon) {
        const bool hidden = width() < (twoLines ? nameRoom() : oneLine) + m_iconRoom;
        changed = changed || hidden != m_icon->isHidden();
        m_icon->setHidden(hidden);
    }
    // The value's line stands under the name, after the icon, where it has room for that.
    const bool indent = m_icon && !m_icon->isHidden() && width() >= valueRoom() + m_iconRoom;
    m_secondLine->setContentsMargins(indent ? m_iconRoom : 0, 0, 0, 0);
    // This also runs on each resize, so the parent layout is told of new size hints only when a
    // part moved, appeared or disappeared.
    if (changed) updateGeometry();
}

QString TextBoardValueRow::nameText() const { return m_name->text(); }
QString TextBoardValueRow::valueText() const { return m_text->isHidden() ? QString() : m_text->text(); }
bool TextBoardValueRow::showsProgress() const { return !m_ring->isHidden(); }

// Gives the full delay the timer was started with, not the time left, and none while a read is
// under way.
std::optional<int> TextBoardValueRow::nextReadInMs() const {
    return m_timer->isActive() ? std::optional<int>(m_timer->interval()) : std::nullopt;
}

void TextBoardValueRow::redraw() {
    showValue();
    fitLine();  // a longer value may need another line
}

void TextBoardValueRow::showValue() {
    const AppTextStyle style = scaledItemTextStyle(m_item, appThemeOf(this).darkTitleStyle());
    if (!itemUsable(m_item)) {
        m_ring->hide();
        m_text->show();
        m_text->setText(QStringLiteral("!!!"));
        applyTextStyle(m_text, style.withColor(kBoardDanger));
        return;
    }
    // Takes back the red of an earlier "!!!" once the item is usable again.
    applyTextStyle(m_text, style);
    if (!m_value) {
        m_text->hide();
        m_text->clear();
        m_ring->show();
        return;
    }
    m_ring->hide();
    // A value text of 21.5 with the unit V reads "= 21.5 (V)"; without a unit the brackets are
    // left out.
    QString text = QStringLiteral("= ") + boardValueText(*m_value, m_fractionDigits);
    const std::optional<QString> unit = configRepository.isSet() ? paramUnitOfItem(*configRepository, m_item) : std::nullopt;
    if (unit && !unit->isEmpty()) text += QStringLiteral(" (") + *unit + u')';
    m_text->setText(text);
    m_text->show();
}

// True means the read was answered, even when the answer holds no finite number; the last value
// then stays shown. False means an unusable item, a failed read or a deleted row.
QCoro::Task<bool> TextBoardValueRow::readOnce() {
    QPointer<TextBoardValueRow> self(this);
    if (!itemUsable(m_item)) {
        redraw();
        co_return false;
    }
    ++m_readsStarted;
    try {
        // The copy lives in the coroutine, so the item outlasts the row if that is deleted during
        // the read.
        const ParamItem item = m_item;
        const std::optional<double> value = co_await readControlValue(item);
        if (!self) co_return false;
        if (value && std::isfinite(*value)) {
            m_value = value;
        }
        redraw();
        co_return true;
    } catch (...) {
        // A failed read keeps the last value; the next one comes sooner.
    }
    if (self) redraw();
    co_return false;
}

QCoro::Task<> TextBoardValueRow::refresh() {
    QPointer<TextBoardValueRow> self(this);
    m_timer->stop();
    // If a second refresh starts while the first awaits, the numbers are, say, 5 and 6. The first
    // finds 6 when it resumes and ends without starting the timer, so one chain of reads goes on.
    const quint64 generation = ++m_generation;
    const bool completed = co_await readOnce();
    if (!self || generation != m_generation) co_return;
    m_timer->start(completed ? kTextRowReadMs : kTextRowRetryMs);
}

TextBoardView::TextBoardView(TextBoard board, BoardActions actions, QWidget* parent)
    : QWidget(parent), m_board(std::move(board)) {
    setObjectName(QStringLiteral("textBoardView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* body = nullptr;
    if (m_board.params.isEmpty()) {
        body = new QWidget;
    } else {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("textBoardList"));
        scroll->setFrameShape(QFrame::NoFrame);
        // The list follows the width of the view down to the rows' minimum width; below that the
        // horizontal bar appears.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        auto* list = new QWidget;
        list->setAutoFillBackground(false);
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        const int digits = boardFractionDigits(m_board.fractionDigits);
        for (const ParamItem& item : std::as_const(m_board.params)) {
            auto* row = new TextBoardValueRow(item, digits, list);
            m_rows.append(row);
            column->addWidget(row);
        }
        // Takes up the spare height, so that a few rows stay together at the top.
        column->addStretch(1);
        scroll->setWidget(list);
        // The card's white shows through the list.
        scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget "
                                             "{ background: transparent; }"));
        body = scroll;
    }
    BoardCardSettings settings;
    // Without a configuration the board counts as having a valid parameter, and the check of its
    // parameters, which needs the repository, is skipped.
    settings.stripColour =
        boardStripColour(!configRepository.isSet() || hasValidParam(*configRepository, m_board.params));
    settings.title = LocalText(m_board.name);
    settings.titleStyle = scaledBoardTextStyle(m_board, appThemeOf(this).darkHeadlineStyle());
    settings.onEdit = std::move(actions.onEdit);
    settings.onDuplicate = std::move(actions.onDuplicate);
    settings.onDelete = std::move(actions.onDelete);
    m_card = new BoardCard(std::move(settings), body, this);
    layout->addWidget(m_card);
}
