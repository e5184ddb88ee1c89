/*
 * Works out which page numbers a pager shows and builds the row of buttons for them. pageWindow
 * picks a run of consecutive pages around the current one, pagerEntries adds the first and last
 * page and the gaps, and the Pager constructor turns each entry into a button or a label. Page
 * numbers count from 1, while the index given to Pager and to its callback counts from 0. The row
 * is fixed after construction; another current page needs a new Pager.
 */
#include "shell/ui/Pager.h"

#include "shell/ui/LocalTexts.h"

#include "core/app/Localization.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/IconFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

QList<int> pageWindow(int currentPage, int pageCount, int windowSize) {
    if (pageCount <= 0 || windowSize < 1) return {};
    int start = 1, end = pageCount;
    if (pageCount > windowSize) {
        // An odd window puts the current page in the middle: page 5 of 20 with size 5 has half 3
        // and gives 3 to 7. An even one shows one more page after it than before: size 4 has half
        // 2 and gives 4 to 7.
        const int half = (windowSize + 1) / 2;
        start = currentPage - half + 1;
        end = start + windowSize - 1;
        // Near an end the window is moved, not shortened: page 1 of 20 with size 5 starts as -1 to
        // 3 and becomes 1 to 5, and page 20 starts as 18 to 22 and becomes 16 to 20.
        if (start < 1) {
            start = 1;
            end = windowSize;
        }
        if (end > pageCount) {
            start = std::max(pageCount - windowSize + 1, 1);
            end = pageCount;
        }
    }
    QList<int> pages;
    for (int p = start; p <= end; ++p) pages << p;
    return pages;
}

QList<std::optional<int>> pagerEntries(int currentIndex, int pageCount, int windowSize) {
    if (pageCount <= 0) return {};
    const int current = std::clamp(currentIndex, 0, pageCount - 1);
    const QList<int> window = pageWindow(current + 1, pageCount, windowSize);
    QList<std::optional<int>> entries;
    if (window.isEmpty()) return entries;
    // A gap is put in only where a page is really left out. Of 20 pages with size 5, page 4 has
    // the window 2 to 6, so 1 and 2 stand side by side, while page 5 has 3 to 7 and gives 1, gap,
    // 3 to 7, gap, 20.
    if (window.first() > 1) {
        entries << 1;
        if (window.first() > 2) entries << std::nullopt;
    }
    for (int p : window) entries << p;
    if (window.last() < pageCount) {
        if (window.last() < pageCount - 1) entries << std::nullopt;
        entries << pageCount;
    }
    return entries;
}

namespace {
// A page number: transparent, 4 px corners, a 1 px black outline on the current page.
class PageButton : public QAbstractButton {
public:
    PageButton(int page, bool current, QWidget* parent) : QAbstractButton(parent), m_current(current) {
        setText(QString::number(page));
        setFont(appThemeOf(this).darkLabelStyle().font());
        setCursor(Qt::PointingHandCursor);
        setCheckable(false);
        setProperty("kvCurrentPage", current);
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        return QSize(qMax(28, fm.horizontalAdvance(text()) + 16), 28);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppTheme& theme = appThemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_current) {
            p.setPen(QPen(theme.palette().black(), 1));
            // The half-pixel inset puts the middle of the 1 px line on pixel centres, so the
            // outline stays sharp and inside the widget.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
        p.setPen(theme.palette().darkText());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_current;
};

// "Previous" or "Next": a flat button of the chevron and the text; grey and inert when disabled.
QAbstractButton* pagerStepButton(bool next, const LocalText& text, bool enabled, std::function<void()> onPressed,
                                 QWidget* parent) {
    const AppTheme& theme = appThemeOf(parent);
    const QColor color = enabled ? theme.palette().darkText() : theme.palette().veryLightGrey();
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* label = new QLabel(row);
    setLocalText(label, text);
    applyTextStyle(label, theme.darkLabelStyle().withColor(color));
    auto* icon = new IconLabel(next ? Glyph::chevronRight : Glyph::chevronLeft, 16, color, row);
    if (next) {
        layout->addWidget(label);
        layout->addWidget(icon);
    } else {
        layout->addWidget(icon);
        layout->addWidget(label);
    }
    auto* button = new FlatButton(row, enabled ? std::move(onPressed) : std::function<void()>{}, parent);
    button->setEnabled(enabled);
    return button;
}
}  // namespace

Pager::Pager(int currentIndex, int pageCount, int windowSize, std::function<void(int)> onPageChanged, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Without pages the row stays empty: both step buttons are null and describe() gives an empty
    // string.
    if (pageCount <= 0) return;
    m_current = std::clamp(currentIndex, 0, pageCount - 1);
    const bool hasPrevious = m_current > 0;
    const bool hasNext = m_current < pageCount - 1;
    const int current = m_current;
    // The handlers of the buttons share this one callback, and each keeps it alive through its own
    // reference.
    auto changed = std::make_shared<std::function<void(int)>>(std::move(onPageChanged));

    m_previous = pagerStepButton(false, tr3(QStringLiteral("上一頁"), QStringLiteral("Trước"), QStringLiteral("Previous")),
                                 hasPrevious, [changed, current] { (*changed)(current - 1); }, this);
    row->addWidget(m_previous);
    row->addStretch(1);
    // The description uses fixed English words, whatever language the buttons show.
    m_description << QStringLiteral("Previous");
    for (const std::optional<int>& entry : pagerEntries(m_current, pageCount, windowSize)) {
        if (!entry) {
            auto* gap = new QLabel(QStringLiteral("..."), this);
            applyTextStyle(gap, appThemeOf(this).darkLabelStyle());
            row->addSpacing(4);
            row->addWidget(gap);
            row->addSpacing(4);
            m_description << QStringLiteral("...");
            continue;
        }
        const int page = *entry;
        auto* button = new PageButton(page, page == m_current + 1, this);
        connect(button, &QAbstractButton::clicked, this, [changed, page] { (*changed)(page - 1); });
        row->addSpacing(2);
        row->addWidget(button);
        row->addSpacing(2);
        m_pages << button;
        m_description << (page == m_current + 1 ? QStringLiteral("[%1]").arg(page) : QString::number(page));
    }
    row->addStretch(1);
    m_next = pagerStepButton(true, tr3(QStringLiteral("下一頁"), QStringLiteral("Tiếp"), QStringLiteral("Next")), hasNext,
                             [changed, current] { (*changed)(current + 1); }, this);
    row->addWidget(m_next);
    m_description << QStringLiteral("Next");
}

QString Pager::describe() const { return m_description.join(u' '); }
