#pragma once
// The application's icon font. Views name icons by the code points of the icon font they were
// designed with (the keys below); one table maps each to its glyph in the bundled Material
// Icons font.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QString>

namespace Glyph {
constexpr char32_t edit = 0xE70F;
constexpr char32_t add = 0xE710;
constexpr char32_t cancel = 0xE711;
constexpr char32_t settings = 0xE713;  // 59155
constexpr char32_t remove = 0xE74D;    // delete, 59213
constexpr char32_t save = 0xE74E;      // 59214
constexpr char32_t clear = 0xE894;     // 59540
constexpr char32_t error = 0xE783;     // 59267
constexpr char32_t contactInfo = 0xE779;  // 59257
constexpr char32_t info = 0xE946;         // 59718
constexpr char32_t send = 0xE724;         // 59172
constexpr char32_t reset = 0xE423;        // 58403
constexpr char32_t device = 0xEA6C;       // 60012
constexpr char32_t signOut = 0xF3B1;      // 62385
constexpr char32_t dashboard = 0xF246;    // 62022
constexpr char32_t diagram = 0xE9D4;      // 59860
constexpr char32_t control = 0xE8AF;      // 59567
constexpr char32_t trend = 0xF62D;        // 63021
constexpr char32_t alarm = 0xE919;        // 59673
constexpr char32_t report = 0xE9F9;       // 59897
constexpr char32_t navigation = 0xE700;
constexpr char32_t back = 0xE72B;
constexpr char32_t home = 0xE80F;
constexpr char32_t chevronLeft = 0xE76B;
constexpr char32_t chevronRight = 0xE76C;
constexpr char32_t chevronDown = 0xE70D;
constexpr char32_t addTo = 0xECC8;
constexpr char32_t item = 0xED89;
constexpr char32_t folder = 0xF0A9;
constexpr char32_t more = 0xEF8C;
constexpr char32_t addItem = 0xF52C;
constexpr char32_t addFolder = 0xF0AB;
constexpr char32_t duplicate = 0xF82A;
constexpr char32_t checkMark = 0xE73E;  // success
constexpr char32_t warning = 0xE7BA;
constexpr char32_t download = 0xE896;
constexpr char32_t reveal = 0xE7B3;
constexpr char32_t calendar = 0xE787;
constexpr char32_t clock = 0xE823;
constexpr char32_t picture = 0xEB9F;
constexpr char32_t color = 0xE790;
constexpr char32_t model = 0xE950;
constexpr char32_t gateway = 0xE968;
constexpr char32_t person = 0xE77B;
constexpr char32_t accounts = 0xE910;
constexpr char32_t backup = 0xE753;
constexpr char32_t restore = 0xE777;
constexpr char32_t play = 0xE768;
constexpr char32_t search = 0xE721;
constexpr char32_t stop = 0xE71A;
constexpr char32_t volume = 0xE767;     // 59239
constexpr char32_t mute = 0xE74F;       // 59215
}  // namespace Glyph

// The bundled font's code point of an icon (0 when the icon is not in the table).
char32_t materialCodePoint(char32_t glyph);
// Every icon the table knows, as pairs (glyph, bundled code point).
QList<QPair<char32_t, char32_t>> iconTable();

// Loads the bundled font from the resources on first use; its family name.
QString iconFontFamily();
QFont iconFont(qreal pixelSize);
// The text that draws the icon in iconFont.
QString iconText(char32_t glyph);
// The icon drawn in a colour at a pixel size.
QPixmap iconPixmap(char32_t glyph, int pixelSize, const QColor& color, qreal devicePixelRatio = 1.0);
QIcon iconOf(char32_t glyph, int pixelSize, const QColor& color);

// A label that shows one icon of the font.
class IconLabel : public QLabel {
    Q_OBJECT
public:
    IconLabel(char32_t glyph, int pixelSize, const QColor& color, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    char32_t glyph() const { return m_glyph; }

private:
    char32_t m_glyph;
};
