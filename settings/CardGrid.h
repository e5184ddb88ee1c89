#pragma once
// The card grid of the device and model pages: as many 410 px columns as the width holds (at
// least one, so a narrow window never divides by zero), cards of one fixed height, 10 px apart.

#include <QList>
#include <QMargins>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QGridLayout;
class QLabel;
class QString;

#include <optional>

// The model picture of a device or model at side × side px, or nullptr when the installation has
// none under that name.
QLabel* modelPictureLabel(const std::optional<QString>& icon, int side);

// Columns of a grid over the width: (width − 10) ÷ 410, rounded down, and at least 1.
int cardGridColumns(int width);

class CardGrid : public QWidget {
    Q_OBJECT
public:
    CardGrid(int cardHeight, QMargins margins, QWidget* parent = nullptr);

    // Replaces the cards (the former ones leave at once and are deleted later).
    void setCards(const QList<QWidget*>& cards);
    const QList<QWidget*>& cards() const { return m_cards; }
    // The cards of one kind, in order.
    template <typename T>
    QList<T*> cardsOf() const {
        QList<T*> out;
        for (QWidget* w : m_cards)
            if (auto* card = qobject_cast<T*>(w)) out << card;
        return out;
    }
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    int m_cardHeight;
    QGridLayout* m_grid;
    QList<QWidget*> m_cards;
    int m_columns = 0;
};

// Parts the device and model cards share.
class AppButton;
class QHBoxLayout;
class QVBoxLayout;
// "View all" while collapsed, "View less" while expanded, as an accent link.
AppButton* viewAllLink(bool expanded, std::function<void()> onToggle);
// Right-aligned "Delete" (red text) then "Edit" (accent, with the edit icon), 8 px apart; a
// button whose callback is empty is left out. The buttons made are handed back.
QHBoxLayout* editDeleteFooter(std::function<void()> onDelete, std::function<void()> onEdit, QAbstractButton** deleteButton,
                              QAbstractButton** editButton);
