#pragma once
// The application's one source of colours and text styles. Views ask appThemeOf for the theme
// and take named styles and palette colours from it; nothing else picks a colour.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <array>

#include "core/model/Enums.h"

class QApplication;
class QWidget;

// A text style: size and line height in logical pixels (a line height of 0: the font's own),
// CSS weight (100..900), colour (an invalid colour means "no colour of its own"), italic.
struct AppTextStyle {
    qreal size = 14;
    qreal lineHeight = 20;
    int weight = 400;
    QColor color;
    bool italic = false;

    AppTextStyle withColor(const QColor& c) const {
        AppTextStyle s = *this;
        s.color = c;
        return s;
    }
    // The style merged with another: the other's colour wins when it has one.
    AppTextStyle merged(const AppTextStyle& other) const;
    qreal lineHeightRatio() const { return lineHeight / size; }
    QFont font() const;
    bool operator==(const AppTextStyle&) const = default;
};

// The 24 colour slots of a theme.
struct AppPalette {
    std::array<QColor, 24> colors;

    QColor slot(int number) const { return colors.at(number - 1); }  // numbered from 1
    QColor accent() const { return slot(1); }
    QColor white() const { return slot(2); }
    QColor black() const { return slot(3); }
    QColor darkText() const { return slot(4); }
    QColor grey() const { return slot(5); }
    QColor midGrey() const { return slot(6); }
    QColor lightGrey() const { return slot(7); }
    QColor borderGrey() const { return slot(8); }
    QColor veryLightGrey() const { return slot(9); }
    QColor statusGreen() const { return slot(11); }
    QColor amber() const { return slot(12); }
    QColor red() const { return slot(13); }
    QColor green() const { return slot(14); }
    QColor orange() const { return slot(15); }
    QColor danger() const { return slot(16); }
    QColor blue() const { return slot(17); }
    QColor titleBarBackground() const { return slot(21); }
    QColor titleBarText() const { return slot(22); }
    QColor windowButtonHover() const { return slot(23); }
    QColor windowButtonPressed() const { return slot(24); }

    static AppPalette light();
    static AppPalette dark();
};

struct AppTextStyles {
    // heading group
    AppTextStyle display{25, 32, 600, {}};
    AppTextStyle headline{22, 32, 400, {}};
    AppTextStyle title{18, 24, 400, {}};
    AppTextStyle subtitle{16, 24, 700, {}};
    AppTextStyle subtitleSecond{16, 24, 700, {}};
    // body group
    AppTextStyle bodyLarge{18, 28, 400, {}};
    AppTextStyle label{15, 20, 500, {}};
    AppTextStyle body{14, 20, 400, {}};
    AppTextStyle caption{13, 20, 400, {}};
};

class AppTheme {
public:
    enum class Brightness { light, dark };

    // Built on first use, then kept for the process.
    static const AppTheme& light();
    static const AppTheme& dark();
    static AppTheme build(Brightness brightness, const AppPalette& palette);

    Brightness brightness() const { return m_brightness; }
    const AppPalette& palette() const { return m_palette; }
    const AppTextStyles& styles() const { return m_styles; }

    AppTextStyle darkLabelStyle() const { return m_styles.label.withColor(m_palette.darkText()); }
    AppTextStyle accentLabelStyle() const { return m_styles.label.withColor(m_palette.accent()); }
    AppTextStyle dangerLabelStyle() const { return m_styles.label.withColor(m_palette.danger()); }
    AppTextStyle whiteLabelStyle() const { return m_styles.label.withColor(m_palette.white()); }
    AppTextStyle labelStyleWithColor(const QColor& c) const { return m_styles.label.withColor(c); }
    AppTextStyle darkHeadlineStyle() const { return m_styles.headline.withColor(m_palette.darkText()); }
    AppTextStyle headlineStyleWithColor(const QColor& c) const { return m_styles.headline.withColor(c); }
    AppTextStyle darkTitleStyle() const { return m_styles.title.withColor(m_palette.darkText()); }
    AppTextStyle darkSubtitleStyle() const { return m_styles.subtitle.withColor(m_palette.darkText()); }
    AppTextStyle subtitleStyleWithColor(const QColor& c) const { return m_styles.subtitle.withColor(c); }
    AppTextStyle darkBodyLargeStyle() const { return m_styles.bodyLarge.withColor(m_palette.darkText()); }
    AppTextStyle darkBodyStyle() const { return m_styles.body.withColor(m_palette.darkText()); }
    AppTextStyle dangerBodyStyle() const { return m_styles.body.withColor(m_palette.danger()); }
    AppTextStyle bodyStyleWithColor(const QColor& c) const { return m_styles.body.withColor(c); }
    AppTextStyle titleBarCaptionStyle() const { return m_styles.caption.withColor(m_palette.titleBarText()); }

    // Info-bar colours of a severity: the icon colour and the bar's background.
    QColor severityColor(MessageType kind) const;
    QColor severityBackground(MessageType kind) const;
    // Backdrop of the busy overlay: dark grey rgb(50,49,48) at alpha 100.
    QColor busyBackdrop() const { return QColor(50, 49, 48, 100); }
    // Accent darkened by 15 % black, for hovered and pressed primary buttons.
    QColor accentPressed() const;

    // The toolkit side of the theme: a QPalette and the application's one style sheet.
    QPalette toolkitPalette() const;
    QString styleSheet() const;

private:
    Brightness m_brightness = Brightness::light;
    AppPalette m_palette;
    AppTextStyles m_styles;
};

// The theme of a view. The theme mode is fixed to light, so views get AppTheme::light().
const AppTheme& appThemeOf(const QWidget* view);

// The colour with alpha round(opacity × 255).
QColor colorWithOpacity(const QColor& color, double opacity);

// The font families of every text, in fallback order: the application's font, then families
// that cover Traditional Chinese and Vietnamese.
QStringList appFontFamilies();

// Installs the light theme on the application: font, QPalette, style sheet, icon font.
void applyAppTheme(QApplication& application);

// Shows a label in a text style (font and colour), always as plain text.
void applyTextStyle(QWidget* widget, const AppTextStyle& style);
