#pragma once
// The text board of a dashboard: one line per parameter item with its icon, name, "=", the
// latest value and the unit. Each line reads its own value from the main service on its own
// chain of one-shot timers: 10 s after a completed read, 5 s when nothing could be read (the
// item is not usable or the read failed). A read that ends after its line is gone changes
// nothing and arms nothing; each line has at most one read in flight.

#include "boards/BoardCard.h"
#include "core/model/BoardRecords.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QHBoxLayout;
class QLabel;
class QTimer;

// The room a line would like above and below its text; a card short of room takes it first,
// so that every line stands whole in the card before the list has to scroll.
constexpr int kTextRowGap = 6;

// The waits between a line's reads.
constexpr int kTextRowReadMs = 10'000;
constexpr int kTextRowRetryMs = 5'000;

struct BoardActions {
    std::function<void()> onEdit;
    std::function<void()> onDuplicate;
    std::function<void()> onDelete;
};

class TextBoardValueRow : public QWidget {
    Q_OBJECT
public:
    TextBoardValueRow(ParamItem item, int fractionDigits, QWidget* parent = nullptr);
    ~TextBoardValueRow() override;

    // The text's height and kTextRowGap; the least height is the text's.
    QSize sizeHint() const override;
    // The least width: the name's first letter or the whole value, whichever is wider. Short of
    // room the name is cut, then the icon goes, then the value moves to a second line.
    QSize minimumSizeHint() const override;
    bool showsTwoLines() const { return m_twoLines; }

    const ParamItem& item() const { return m_item; }
    std::optional<double> value() const { return m_value; }
    // The texts: the whole name (a line short of room shows its first letters and "…"), then
    // the value line ("= 12.35 (kWh)"), "!!!", or empty while the progress ring turns.
    QString nameText() const;
    QString valueText() const;
    bool showsProgress() const;
    // The wait before the next read, when one is armed.
    std::optional<int> nextReadInMs() const;
    int readsStarted() const { return m_readsStarted; }

    // Reads now and arms the next read.
    QCoro::Task<> refresh();
    // One read: true when it completed (also when the reply held no value for the parameter).
    QCoro::Task<bool> readOnce();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw();
    void showValue();
    void fitLine();
    int nameRoom() const;   // the name cut to its first letter and the space after it
    int valueRoom() const;  // the value line or the ring

    ParamItem m_item;
    int m_fractionDigits;
    std::optional<double> m_value;
    quint64 m_generation = 0;
    int m_readsStarted = 0;
    QLabel* m_icon = nullptr;
    int m_iconRoom = 0;  // the icon's width and the space after it
    int m_space = 0;     // a space's width in the line's font
    bool m_twoLines = false;
    QHBoxLayout* m_firstLine = nullptr;
    QHBoxLayout* m_secondLine = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_text = nullptr;
    QWidget* m_ring = nullptr;
    QTimer* m_timer = nullptr;
};

class TextBoardView : public QWidget {
    Q_OBJECT
public:
    TextBoardView(TextBoard board, BoardActions actions, QWidget* parent = nullptr);

    BoardCard* card() const { return m_card; }
    QList<TextBoardValueRow*> rows() const { return m_rows; }

private:
    TextBoard m_board;
    BoardCard* m_card = nullptr;
    QList<TextBoardValueRow*> m_rows;
};
