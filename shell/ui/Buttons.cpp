/*
 * Builds the push, flat, icon and accent buttons and the thin bar separator, taking colours and
 * fonts from the application's theme. Each button constructor connects a press callback, when it
 * is not empty, to Qt's clicked signal, so mouse, keyboard and click() share one path. AppButton
 * keeps its options and rebuilds its style sheet from them whenever the selection is set;
 * IconButton and PrimaryButton set their look once, when built. FlatButton and BarSeparator paint
 * themselves and read the theme at each paint.
 */
#include "shell/ui/Buttons.h"

#include "shell/ui/LocalTexts.h"

#include "shell/ui/IconFont.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
// Qt style sheets take alpha as 0 to 255, not only as CSS's fraction: black with alpha 128 becomes
// rgba(0,0,0,128).
QString cssColor(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The style sets icon and label 4 px apart; the glyph drawn with 4 px of room on its right
// puts the label 8 px after the icon.
constexpr int kStyleIconSpacing = 4;
constexpr int kIconLabelGap = 8;

// Draws the glyph at the left of a wider transparent canvas, once for 1x and once for 2x screens.
// At size 14 the canvas is 14 + 8 - 4 = 18 by 14 logical px, thus 36 by 28 device pixels at 2x.
QIcon iconWithGap(char32_t glyph, int size, const QColor& color) {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap canvas(qRound((size + kIconLabelGap - kStyleIconSpacing) * ratio), qRound(size * ratio));
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        p.drawPixmap(0, 0, iconPixmap(glyph, size, color, ratio));
        p.end();
        icon.addPixmap(canvas);
    }
    return icon;
}
}  // namespace

AppButton::AppButton(const LocalText& label, std::function<void()> onPressed, Options options, QWidget* parent)
    : QPushButton(parent), m_options(std::move(options)) {
    setLocalText(this, label);
    setCursor(Qt::PointingHandCursor);
    if (onPressed) connect(this, &QPushButton::clicked, this, [f = std::move(onPressed)] { f(); });
    restyle();
}

AppTextStyle AppButton::textStyle() const {
    return m_options.style ? *m_options.style : appThemeOf(this).darkLabelStyle();
}

void AppButton::setSelected(bool selected) {
    m_options.selected = selected;
    restyle();
}

void AppButton::restyle() {
    const AppTheme& theme = appThemeOf(this);
    const AppTextStyle style = textStyle();
    setFont(style.font());
    const QColor text = style.color.isValid() ? style.color : theme.palette().darkText();
    const QColor outline = style.color.isValid() ? style.color : theme.palette().midGrey();
    const QColor rest = m_options.selected && m_options.selectedColor.isValid() ? m_options.selectedColor
                                                                                 : QColor(Qt::transparent);
    // Without an interaction colour, hovering keeps the resting background, so a selected button
    // does not lose its colour under the pointer.
    const QColor active = m_options.interactionColor.isValid() ? m_options.interactionColor : rest;
    const QString border = m_options.bordered ? QStringLiteral("1px solid ") + cssColor(outline) : QStringLiteral("none");
    // A borderless button keeps its label still on focus: the 2 px ring plus 2 px and 10 px of
    // padding equals the usual 4 px and 12 px.
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: %3; border-radius: 4px;"
                                 " padding: 4px 12px; min-height: 0px; }"
                                 " QPushButton:hover, QPushButton:pressed { background: %4; }"
                                 " QPushButton:focus { border: 2px solid %5; padding: 2px 10px; }")
                      .arg(cssColor(rest), cssColor(text), border, cssColor(active), cssColor(theme.palette().accent())));
    if (m_options.icon) {
        const int size = qRound(style.size);
        setIcon(iconWithGap(*m_options.icon, size, text));
        // The icon size has to match the widened canvas; a square size would make Qt scale the
        // canvas down, and the glyph with it.
        setIconSize(QSize(size + kIconLabelGap - kStyleIconSpacing, size));
    }
    if (m_options.height) setFixedHeight(*m_options.height);
}

FlatButton::FlatButton(QWidget* child, std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent), m_child(child) {
    setProperty("kvButton", QStringLiteral("flat"));
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(child);
    // Mouse events pass through the child to the button, which could not be clicked over its
    // content otherwise.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (onPressed) connect(this, &QAbstractButton::clicked, this, [f = std::move(onPressed)] { f(); });
}

void FlatButton::paintEvent(QPaintEvent*) {
    if (!hasFocus()) return;
    // The focus ring: nothing else of the button is drawn.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(appThemeOf(this).palette().accent(), 2));
    p.setBrush(Qt::NoBrush);
    // A 2 px pen centred on the outline reaches 1 px to each side, so the 1 px inset keeps the
    // ring inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
}

// The size follows the child through the layout: a child hinting 40 × 20 with margins of 4 and 2
// px gives 48 × 24.
QSize FlatButton::sizeHint() const { return layout()->sizeHint(); }
QSize FlatButton::minimumSizeHint() const { return layout()->minimumSize(); }

IconButton::IconButton(char32_t glyph, int iconSize, const QColor& color, std::function<void()> onPressed,
                       QWidget* parent)
    : QToolButton(parent), m_glyph(glyph) {
    setProperty("kvButton", QStringLiteral("icon"));
    setCursor(Qt::PointingHandCursor);
    setIcon(iconOf(glyph, iconSize, color));
    setIconSize(QSize(iconSize, iconSize));
    setAutoRaise(true);
    if (onPressed) connect(this, &QToolButton::clicked, this, [f = std::move(onPressed)] { f(); });
}

PrimaryButton::PrimaryButton(const LocalText& text, std::optional<char32_t> glyph, std::function<void()> onPressed,
                             QWidget* parent)
    : QPushButton(parent) {
    setLocalText(this, text);
    const AppTheme& theme = appThemeOf(this);
    setProperty("kvButton", QStringLiteral("primary"));
    setCursor(Qt::PointingHandCursor);
    setFont(theme.whiteLabelStyle().font());
    setFixedHeight(32);
    if (glyph) {
        setIcon(iconOf(*glyph, 16, theme.palette().white()));
        setIconSize(QSize(16, 16));
    }
    if (onPressed) connect(this, &QPushButton::clicked, this, [f = std::move(onPressed)] { f(); });
}

BarSeparator::BarSeparator(QWidget* parent) : QFrame(parent) { setFixedSize(1, 32); }

void BarSeparator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colorWithOpacity(appThemeOf(this).palette().white(), 0.36));
}
