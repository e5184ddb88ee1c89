#pragma once
// The application's buttons and the navigation bar's separator.

#include "core/app/Localization.h"
#include "shell/ui/AppTheme.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <optional>

// A button with 4 px rounded corners: an optional icon (at the text style's size and colour),
// 8 px, then the label in the text style. Bordered: a 1 px outline in the style's colour (grey
// when it has none). Background: the interaction colour while hovered or pressed, else the
// selected colour while selected, else transparent.
class AppButton : public QPushButton {
    Q_OBJECT
public:
    struct Options {
        std::optional<AppTextStyle> style{};  // darkLabelStyle when absent
        std::optional<char32_t> icon{};
        bool bordered = false;
        bool selected = false;
        std::optional<int> height{};
        QColor interactionColor{};  // invalid: none
        QColor selectedColor{};     // invalid: none
    };
    AppButton(const LocalText& label, std::function<void()> onPressed, Options options, QWidget* parent = nullptr);
    AppButton(const LocalText& label, std::function<void()> onPressed, QWidget* parent = nullptr)
        : AppButton(label, std::move(onPressed), Options{}, parent) {}

    void setSelected(bool selected);
    bool isSelected() const { return m_options.selected; }
    AppTextStyle textStyle() const;

private:
    void restyle();
    Options m_options;
};

// A button around any view: transparent in every state, no outline, 4 px rounded corners.
class FlatButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit FlatButton(QWidget* child, std::function<void()> onPressed = {}, QWidget* parent = nullptr);
    QWidget* child() const { return m_child; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* m_child;
};

// A flat button showing one icon of the icon font.
class IconButton : public QToolButton {
    Q_OBJECT
public:
    IconButton(char32_t glyph, int iconSize, const QColor& color, std::function<void()> onPressed,
               QWidget* parent = nullptr);
    char32_t glyph() const { return m_glyph; }

private:
    char32_t m_glyph;
};

// The accent-green button of forms ("Save", "Done", "Submit"): white text on accent green,
// darkened by 15 % black while hovered or pressed, 4 px corners, no border, 32 px high.
class PrimaryButton : public QPushButton {
    Q_OBJECT
public:
    PrimaryButton(const LocalText& text, std::optional<char32_t> glyph, std::function<void()> onPressed,
                  QWidget* parent = nullptr);
};

// A vertical line 32 px high, white at 36 % alpha.
class BarSeparator : public QFrame {
    Q_OBJECT
public:
    explicit BarSeparator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
