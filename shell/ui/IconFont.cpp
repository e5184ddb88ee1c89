#include "shell/ui/IconFont.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>

namespace {
// Design glyph → Material Icons code point.
const QList<QPair<char32_t, char32_t>>& table() {
    static const QList<QPair<char32_t, char32_t>> entries = {
        {Glyph::edit, 0xE3C9},          // edit
        {Glyph::add, 0xE145},           // add
        {Glyph::cancel, 0xE5CD},        // close
        {Glyph::settings, 0xE8B8},      // settings
        {Glyph::remove, 0xE872},        // delete
        {Glyph::save, 0xE161},          // save
        {Glyph::clear, 0xE14C},         // clear
        {Glyph::error, 0xE000},         // error
        {Glyph::contactInfo, 0xF22E},   // contact_page
        {Glyph::info, 0xE88E},          // info
        {Glyph::send, 0xE163},          // send
        {Glyph::reset, 0xF053},         // restart_alt
        {Glyph::device, 0xE1B1},        // devices
        {Glyph::signOut, 0xE9BA},       // logout
        {Glyph::dashboard, 0xE871},     // dashboard
        {Glyph::diagram, 0xE97A},       // account_tree
        {Glyph::control, 0xE429},       // tune
        {Glyph::trend, 0xE8E5},         // trending_up
        {Glyph::alarm, 0xE7F4},         // notifications
        {Glyph::report, 0xE85C},        // assessment
        {Glyph::navigation, 0xE5D2},    // menu
        {Glyph::back, 0xE5C4},          // arrow_back
        {Glyph::home, 0xE88A},          // home
        {Glyph::chevronLeft, 0xE5CB},   // chevron_left
        {Glyph::chevronRight, 0xE5CC},  // chevron_right
        {Glyph::chevronDown, 0xE5CF},   // expand_more
        {Glyph::addTo, 0xE03B},         // playlist_add
        {Glyph::item, 0xE873},          // description
        {Glyph::folder, 0xE2C7},        // folder
        {Glyph::more, 0xE5D3},          // more_horiz
        {Glyph::addItem, 0xE89C},       // note_add
        {Glyph::addFolder, 0xE2CC},     // create_new_folder
        {Glyph::duplicate, 0xE14D},     // content_copy
        {Glyph::checkMark, 0xE86C},     // check_circle
        {Glyph::warning, 0xE002},       // warning
        {Glyph::download, 0xF090},      // download
        {Glyph::reveal, 0xE8F4},        // visibility
        {Glyph::calendar, 0xE935},      // calendar_today
        {Glyph::clock, 0xE8B5},         // schedule
        {Glyph::picture, 0xE3F4},       // image
        {Glyph::color, 0xE40A},         // palette
        {Glyph::model, 0xE322},         // memory
        {Glyph::gateway, 0xE328},       // router
        {Glyph::person, 0xE7FD},        // person
        {Glyph::accounts, 0xF02E},      // manage_accounts
        {Glyph::backup, 0xE864},        // backup
        {Glyph::restore, 0xE8B3},       // restore
        {Glyph::play, 0xE037},          // play_arrow
        {Glyph::stop, 0xE047},          // stop
        {Glyph::search, 0xE8B6},        // search
        {Glyph::volume, 0xE050},        // volume_up
        {Glyph::mute, 0xE04F},          // volume_off
    };
    return entries;
}
}  // namespace

QList<QPair<char32_t, char32_t>> iconTable() { return table(); }

char32_t materialCodePoint(char32_t glyph) {
    static const QHash<char32_t, char32_t> map = [] {
        QHash<char32_t, char32_t> m;
        for (const auto& [g, c] : table()) m.insert(g, c);
        return m;
    }();
    return map.value(glyph, 0);
}

QString iconFontFamily() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    return family;
}

QFont iconFont(qreal pixelSize) {
    QFont f(iconFontFamily());
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QString iconText(char32_t glyph) {
    const char32_t cp = materialCodePoint(glyph);
    return cp ? QString::fromUcs4(&cp, 1) : QString();
}

QPixmap iconPixmap(char32_t glyph, int pixelSize, const QColor& color, qreal devicePixelRatio) {
    // Drawn once per glyph, size, colour and ratio: every card and row asks for the same few.
    const QString key = QStringLiteral("kvIcon:%1:%2:%3:%4")
                            .arg(uint(glyph)).arg(pixelSize).arg(color.rgba()).arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;
    QPixmap pm(QSize(pixelSize, pixelSize) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFont(pixelSize));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, iconText(glyph));
    painter.end();
    QPixmapCache::insert(key, pm);
    return pm;
}

QIcon iconOf(char32_t glyph, int pixelSize, const QColor& color) {
    QIcon icon;
    icon.addPixmap(iconPixmap(glyph, pixelSize, color, 2.0));
    return icon;
}

IconLabel::IconLabel(char32_t glyph, int pixelSize, const QColor& color, QWidget* parent)
    : QLabel(parent), m_glyph(glyph) {
    setTextFormat(Qt::PlainText);
    setFont(iconFont(pixelSize));
    setText(iconText(glyph));
    setAlignment(Qt::AlignCenter);
    setFixedSize(pixelSize, pixelSize);
    setColor(color);
}

void IconLabel::setColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
    // Inside a button a label draws in the button's text colour unless told otherwise: the icon
    // keeps its own colour wherever it sits (an error mark on a tab).
    setForegroundRole(QPalette::WindowText);
}
