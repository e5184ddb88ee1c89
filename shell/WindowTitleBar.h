#pragma once
// The drawn window title bar: the logo at the left, the application title centred over the
// whole bar, a drag area that moves the window, the optional "Configuration" switch and the
// minimise, maximise and close buttons. Window actions go through the window-frame plugin.

#include <QAbstractButton>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

// An on/off switch drawn as a rounded track with a knob.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One of the three window buttons.
class WindowButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { Minimize, Maximize, Close };
    WindowButton(Kind kind, QWidget* parent = nullptr);
    Kind kind() const { return m_kind; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Kind m_kind;
    bool m_hovered = false;
};

// The empty part of the bar: pressing and moving the pointer moves the window; a double click
// maximises it, or restores it when maximised.
class WindowDragArea : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::optional<QPoint> m_pressedAt;
};

class WindowTitleBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;

    explicit WindowTitleBar(QWidget* parent = nullptr);

    // None shows no title.
    void setTitle(const std::optional<QString>& title);
    // None shows no switch.
    void setSwitchValue(std::optional<bool> value);
    void setSwitchCallback(std::function<void(bool)> callback) { m_switchCallback = std::move(callback); }

    QLabel* titleLabel() const { return m_title; }
    ToggleSwitch* configurationSwitch() const { return m_switch; }
    QWidget* dragArea() const { return m_dragArea; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Follows the window's state, so the maximise button shows the restore symbol while the
    // window is maximised.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeTitle();

    QLabel* m_title = nullptr;
    WindowDragArea* m_dragArea = nullptr;
    QWidget* m_maximize = nullptr;
    QPointer<QWidget> m_watchedWindow;
    QWidget* m_switchBox = nullptr;
    QLabel* m_switchLabel = nullptr;
    ToggleSwitch* m_switch = nullptr;
    std::function<void(bool)> m_switchCallback;
};
