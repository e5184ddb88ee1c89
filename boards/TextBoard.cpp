#include "boards/TextBoard.h"

#include "boards/BoardStyles.h"
#include "core/app/Formatting.h"
#include "core/app/AppGlobals.h"
#include "core/app/Log.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"
#include "core/service/BackendOperations.h"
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
        const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        p.drawArc(ring, int(-turnAngle() * 16), 100 * 16);
    }
};
}  // namespace

TextBoardValueRow::TextBoardValueRow(ParamItem item, int fractionDigits, QWidget* parent)
    : QWidget(parent), m_item(std::move(item)), m_fractionDigits(fractionDigits) {
    setObjectName(QStringLiteral("textBoardRow"));
    const AppTextStyle base = appThemeOf(this).darkTitleStyle();
    const AppTextStyle style = scaledItemTextStyle(m_item, base);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(0);
    const qreal spaceWidth = measureText(QStringLiteral(" "), style).width();
    if (m_item.icon) {
        m_icon = new QLabel(this);
        if (const auto icon = buildMonitorIcon(m_item, base)) m_icon->setPixmap(*icon);
        row->addWidget(m_icon);
        row->addSpacing(int(std::ceil(spaceWidth)));
    }
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("textBoardName"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setText(m_item.name.value_or(QString()) + u' ');
    applyTextStyle(m_name, style);
    row->addWidget(m_name);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("textBoardValue"));
    m_text->setTextFormat(Qt::PlainText);
    applyTextStyle(m_text, style);
    row->addWidget(m_text);
    const int side = std::max(4, int(std::lround(0.75 * measureText(m_name->text(), style).height())));
    m_ring = new SmallRing(side, this);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
    row->addStretch(1);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(); });
    redraw();
    refresh();
}

TextBoardValueRow::~TextBoardValueRow() {
    ++m_generation;
    m_timer->stop();
}

QString TextBoardValueRow::nameText() const { return m_name->text(); }
QString TextBoardValueRow::valueText() const { return m_text->isHidden() ? QString() : m_text->text(); }
bool TextBoardValueRow::showsProgress() const { return !m_ring->isHidden(); }

std::optional<int> TextBoardValueRow::nextReadInMs() const {
    return m_timer->isActive() ? std::optional<int>(m_timer->interval()) : std::nullopt;
}

void TextBoardValueRow::redraw() {
    const AppTextStyle style = scaledItemTextStyle(m_item, appThemeOf(this).darkTitleStyle());
    if (!itemUsable(m_item)) {
        m_ring->hide();
        m_text->show();
        m_text->setText(QStringLiteral("!!!"));
        applyTextStyle(m_text, style.withColor(kBoardDanger));
        return;
    }
    applyTextStyle(m_text, style);
    if (!m_value) {
        m_text->hide();
        m_text->clear();
        m_ring->show();
        return;
    }
    m_ring->hide();
    QString text = QStringLiteral("= ") + boardValueText(*m_value, m_fractionDigits);
    const std::optional<QString> unit = configRepository.isSet() ? paramUnitOfItem(*configRepository, m_item) : std::nullopt;
    if (unit && !unit->isEmpty()) text += QStringLiteral(" (") + *unit + u')';
    m_text->setText(text);
    m_text->show();
}

QCoro::Task<bool> TextBoardValueRow::readOnce() {
    QPointer<TextBoardValueRow> self(this);
    if (!itemUsable(m_item)) {
        redraw();
        co_return false;
    }
    ++m_readsStarted;
    try {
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
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        auto* list = new QWidget;
        list->setAutoFillBackground(false);
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        const int digits = boardFractionDigits(m_board.fractionDigits);
        for (const ParamItem& item : std::as_const(m_board.params)) {
            auto* row = new TextBoardValueRow(item, digits, list);
            m_rows.append(row);
            column->addWidget(row);
        }
        column->addStretch(1);
        scroll->setWidget(list);
        // The card's white shows through the list.
        scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget "
                                             "{ background: transparent; }"));
        body = scroll;
    }
    BoardCardSettings settings;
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
