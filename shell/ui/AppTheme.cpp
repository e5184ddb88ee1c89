/*
 * Turns a fixed set of palette colours and text styles into the forms Qt consumes: fonts, a
 * QPalette and one application style sheet. A theme pairs a palette with the default text styles;
 * the light and dark themes are each built once and handed out by reference. Derived colours, such
 * as severity tints and the pressed accent, are computed from palette slots on request.
 * applyAppTheme pushes the light theme into the application, and applyTextStyle later gives single
 * widgets a style of their own on top of that.
 */
#include "shell/ui/AppTheme.h"

#include "shell/ui/FocusOrder.h"
#include "shell/ui/IconFont.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cmath>

// The result takes size, line height, weight and italic from the other style; only the colour can
// fall back to this one. Merging a 15 px accent label with a colourless 13 px caption gives a 13
// px accent caption.
AppTextStyle AppTextStyle::merged(const AppTextStyle& other) const {
    AppTextStyle s = other;
    if (!s.color.isValid()) s.color = color;
    return s;
}

// Line height and colour are not carried, because a QFont holds neither; callers that need them
// must apply them separately. The size is rounded because setPixelSize takes whole pixels.
QFont AppTextStyle::font() const {
    QFont f;
    f.setFamilies(appFontFamilies());
    f.setPixelSize(qRound(size));
    f.setWeight(QFont::Weight(weight));
    f.setItalic(italic);
    return f;
}

AppPalette AppPalette::light() {
    AppPalette p;
    // The position in this list is the slot number minus one, so reordering or inserting an entry
    // shifts each accessor after it. The first entry is slot 1, the accent; the last three are
    // slots 22 to 24.
    p.colors = {QColor(54, 146, 84),   QColor(255, 255, 255), QColor(0, 0, 0),       QColor(33, 33, 33),
               QColor(97, 97, 97),    QColor(117, 117, 117), QColor(238, 238, 238), QColor(214, 214, 214),
               QColor(245, 245, 245), QColor(245, 245, 245), QColor(102, 214, 138), QColor(255, 193, 7),
               QColor(244, 67, 54),   QColor(67, 160, 71),   QColor(255, 143, 0),   QColor(198, 40, 40),
               QColor(2, 136, 209),   QColor(255, 255, 255), QColor(255, 255, 255), QColor(238, 238, 238),
               QColor(255, 255, 255),
               // title-bar text, window-button hover and pressed backgrounds
               QColor(48, 48, 48), QColor(0, 0, 0, 20), QColor(0, 0, 0, 40)};
    return p;
}

AppPalette AppPalette::dark() {
    AppPalette p = light();
    // Index 20 is slot 21, the title-bar background. Only slots 21 to 24 differ from light; the
    // other twenty are inherited, body text and white included.
    p.colors[20] = QColor(48, 48, 48);
    p.colors[21] = QColor(255, 255, 255);
    p.colors[22] = QColor(255, 255, 255, 24);
    p.colors[23] = QColor(255, 255, 255, 48);
    return p;
}

AppTheme AppTheme::build(Brightness brightness, const AppPalette& palette) {
    AppTheme t;
    t.m_brightness = brightness;
    t.m_palette = palette;
    return t;
}

const AppTheme& AppTheme::light() {
    static const AppTheme theme = build(Brightness::light, AppPalette::light());
    return theme;
}

const AppTheme& AppTheme::dark() {
    static const AppTheme theme = build(Brightness::dark, AppPalette::dark());
    return theme;
}

// The widget is not read, so a null pointer is accepted.
const AppTheme& appThemeOf(const QWidget*) {
    // The theme mode is fixed to light for every view.
    return AppTheme::light();
}

// Replaces the alpha instead of scaling it, so a translucent input loses its own alpha. Opacity
// outside 0 to 1 is clamped; 0.5 gives 127.5, rounded to alpha 128.
QColor colorWithOpacity(const QColor& color, double opacity) {
    QColor c = color;
    c.setAlpha(int(std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0)));
    return c;
}

namespace {
// The colour laid over a base at an opacity, as an opaque colour.
QColor blend(const QColor& base, const QColor& over, double opacity) {
    // The alpha of both inputs is ignored and the result is fully opaque, so nothing beneath a
    // widget shows through the tint.
    return QColor::fromRgbF(float(base.redF() * (1 - opacity) + over.redF() * opacity),
                            float(base.greenF() * (1 - opacity) + over.greenF() * opacity),
                            float(base.blueF() * (1 - opacity) + over.blueF() * opacity));
}

// The hex form has no alpha channel, so a translucent colour needs the rgba form to keep it. Alpha
// is written as 0 to 255: black at alpha 20 becomes rgba(0,0,0,20).
QString css(const QColor& c) {
    if (c.alpha() == 255) return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
}  // namespace

QColor AppTheme::severityColor(MessageType kind) const {
    switch (kind) {
    case MessageType::info: return m_palette.blue();
    case MessageType::warning: return m_palette.orange();
    case MessageType::error: return m_palette.danger();
    case MessageType::success: return m_palette.green();
    }
    // Reached only by a value not listed above, which then looks like info. With no default case,
    // the compiler can warn when a new enumerator is not handled.
    return m_palette.blue();
}

QColor AppTheme::severityBackground(MessageType kind) const {
    return blend(m_palette.white(), severityColor(kind), 0.12);
}

// With the light accent (54,146,84) each channel keeps 85 % of its value, which gives about
// (46,124,71).
QColor AppTheme::accentPressed() const { return blend(m_palette.accent(), m_palette.black(), 0.15); }

QPalette AppTheme::toolkitPalette() const {
    const AppPalette& p = m_palette;
    QPalette q;
    q.setColor(QPalette::Window, p.white());
    q.setColor(QPalette::WindowText, p.darkText());
    q.setColor(QPalette::Base, p.white());
    q.setColor(QPalette::AlternateBase, p.veryLightGrey());
    q.setColor(QPalette::Text, p.darkText());
    q.setColor(QPalette::Button, p.white());
    q.setColor(QPalette::ButtonText, p.darkText());
    q.setColor(QPalette::BrightText, p.white());
    q.setColor(QPalette::Highlight, p.accent());
    q.setColor(QPalette::HighlightedText, p.white());
    q.setColor(QPalette::PlaceholderText, p.midGrey());
    q.setColor(QPalette::ToolTipBase, p.white());
    q.setColor(QPalette::ToolTipText, p.darkText());
    q.setColor(QPalette::Link, p.blue());
    q.setColor(QPalette::Mid, p.borderGrey());
    q.setColor(QPalette::Midlight, p.lightGrey());
    q.setColor(QPalette::Dark, p.grey());
    // setColor without a group writes the active, inactive and disabled groups alike, so these
    // disabled colours must come after the general ones or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        q.setColor(QPalette::Disabled, role, p.midGrey());
    q.setColor(QPalette::Disabled, QPalette::Base, p.veryLightGrey());
    return q;
}

QString AppTheme::styleSheet() const {
    const AppPalette& p = m_palette;
    // The $names are placeholders filled in below. Focus rules thicken the border and shrink the
    // padding by the same amount, so a button keeps its size when focused: a plain one goes from 1
    // + 4 and 1 + 12 px to 2 + 3 and 2 + 11, a primary one from 0 + 4 and 0 + 12 to 2 + 2 and 2 +
    // 10. Change border and padding together. The kv selectors match dynamic properties, so a
    // widget whose property changes after it was styled must be repolished.
    QString s = QStringLiteral(R"(
QLineEdit, QAbstractSpinBox, QComboBox {
  background: $white; color: $text; border: 1px solid $border; border-radius: 4px;
  padding: 4px 8px; min-height: 22px; selection-background-color: $accent; selection-color: $white;
  lineedit-password-character: 8226;
}
QLineEdit:hover, QAbstractSpinBox:hover, QComboBox:hover { background: $veryLight; }
QLineEdit:focus, QAbstractSpinBox:focus, QComboBox:focus { border: 1px solid $accent; border-bottom: 2px solid $accent; }
QLineEdit:disabled, QAbstractSpinBox:disabled, QComboBox:disabled { background: $veryLight; color: $midGrey; }
QAbstractSpinBox[kvHint="true"] { color: $midGrey; }
QComboBox { padding-right: 28px; }
QComboBox::drop-down { border: none; width: 28px; subcontrol-origin: padding; subcontrol-position: center right; }
QComboBox::down-arrow { image: none; width: 0px; height: 0px; }
QDateTimeEdit[calendarPopup="true"] { padding-right: 28px; }
QDateTimeEdit::drop-down { border: none; width: 28px; subcontrol-origin: padding; subcontrol-position: center right; }
QDateTimeEdit::down-arrow { image: none; width: 0px; height: 0px; }
QComboBox QAbstractItemView { background: $white; color: $text; border: 1px solid $border;
  selection-background-color: $lightGrey; selection-color: $text; outline: 0px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { width: 18px; border: none; }
QPushButton { background: $white; color: $text; border: 1px solid $border; border-radius: 4px;
  padding: 4px 12px; min-height: 22px; }
QPushButton:hover { background: $veryLight; }
QPushButton:pressed { background: $lightGrey; }
QPushButton:disabled { color: $midGrey; }
QPushButton[kvButton="primary"] { background: $accent; color: $white; border: none; }
QPushButton[kvButton="primary"]:hover, QPushButton[kvButton="primary"]:pressed { background: $accentPressed; }
QPushButton[kvButton="primary"]:disabled { background: $lightGrey; color: $midGrey; }
QPushButton[kvButton="flat"], QToolButton[kvButton="flat"] { background: transparent; border: none; border-radius: 4px; }
QToolButton[kvButton="icon"] { background: transparent; border: none; border-radius: 4px; padding: 2px; }
QToolButton[kvButton="icon"]:hover { background: $lightGrey; }
QToolButton[kvButton="icon"]:pressed { background: $border; }
QScrollArea { border: none; background: transparent; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 0; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 0 2px; }
QScrollBar::handle { background: $border; border-radius: 3px; }
QScrollBar::handle:vertical { min-height: 24px; margin: 0 1px; }
QScrollBar::handle:horizontal { min-width: 24px; margin: 1px 0; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: $midGrey; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QDialog { background: $white; }
ContentDialog[kvOverlay="true"] { background: transparent; }
QPushButton:focus { border: 2px solid $accent; padding: 3px 11px; }
QPushButton[kvButton="primary"]:focus { border: 2px solid $text; padding: 2px 10px; }
QToolButton[kvButton="icon"]:focus { border: 2px solid $accent; padding: 0px; }
QMenu { background: $white; color: $text; border: 1px solid $border; border-radius: 4px; padding: 4px; }
QMenu::item { padding: 6px 16px; border-radius: 4px; }
QMenu::item:selected { background: $lightGrey; }
QToolTip { background: $white; color: $text; border: 1px solid $border; padding: 4px; }
QCheckBox { spacing: 8px; }
QFrame[kvToast="info"] { background: $infoBg; border: 1px solid $info; border-radius: 4px; }
QFrame[kvToast="warning"] { background: $warningBg; border: 1px solid $warning; border-radius: 4px; }
QFrame[kvToast="error"] { background: $errorBg; border: 1px solid $error; border-radius: 4px; }
QFrame[kvToast="success"] { background: $successBg; border: 1px solid $success; border-radius: 4px; }
QFrame[kvPopup="true"] { background: $white; border: 1px solid $border; border-radius: 4px; }
)");
    // Order matters, because replacement is by plain text: a name that begins with another must
    // come first. With $accent ahead of $accentPressed, the pressed colour would turn into
    // #369254Pressed; the Bg names precede their short forms for the same reason.
    const QList<std::pair<const char*, QColor>> vars = {
        {"$accentPressed", accentPressed()},
        {"$accent", p.accent()},
        {"$white", p.white()},
        {"$text", p.darkText()},
        {"$border", p.borderGrey()},
        {"$veryLight", p.veryLightGrey()},
        {"$lightGrey", p.lightGrey()},
        {"$midGrey", p.midGrey()},
        {"$infoBg", severityBackground(MessageType::info)},
        {"$warningBg", severityBackground(MessageType::warning)},
        {"$errorBg", severityBackground(MessageType::error)},
        {"$successBg", severityBackground(MessageType::success)},
        {"$info", severityColor(MessageType::info)},
        {"$warning", severityColor(MessageType::warning)},
        {"$error", severityColor(MessageType::error)},
        {"$success", severityColor(MessageType::success)},
    };
    // Inserted colours contain no dollar sign, so a later pass cannot alter an earlier result. A
    // placeholder used in the sheet but missing from the list would stay in it as literal text.
    for (const auto& [name, colour] : vars) s.replace(QLatin1String(name), css(colour));
    return s;
}

QStringList appFontFamilies() {
    // "Open Sans" where it is installed; Noto Sans CJK TC covers Traditional Chinese and the
    // Vietnamese letters; DejaVu Sans is the last resort.
    return {QStringLiteral("Open Sans"), QStringLiteral("Noto Sans CJK TC"), QStringLiteral("DejaVu Sans")};
}

void applyAppTheme(QApplication& application) {
    const AppTheme& theme = AppTheme::light();
    // The font carries only the 14 px size and weight of this style; its colour reaches widgets
    // through the palette and style sheet.
    QFont font = theme.darkBodyStyle().font();
    application.setFont(font);
    application.setPalette(theme.toolkitPalette());
    application.setStyleSheet(theme.styleSheet());
    iconFontFamily();  // registers the icon font
    // The kit's keyboard rule goes with its look: Tab follows the screen in every window.
    installScreenOrderTabbing(application);
}

void applyTextStyle(QWidget* widget, const AppTextStyle& style) {
    widget->setFont(style.font());
    // A style without a colour leaves the widget's palette as it was. Otherwise the colour goes to
    // all three text roles, since widget kinds differ in which one they draw with, and to every
    // group, so the disabled state loses its grey as well.
    if (style.color.isValid()) {
        QPalette pal = widget->palette();
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(role, style.color);
        widget->setPalette(pal);
    }
    // By default a label guesses whether its text is rich text; plain text shows markup characters
    // as typed.
    if (auto* label = qobject_cast<QLabel*>(widget)) label->setTextFormat(Qt::PlainText);
}
