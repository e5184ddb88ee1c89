/*
 * Lays out fixed-height cards in as many equal columns as the width allows and builds small parts
 * for the cards. Both a new set of cards and a change in the column count lead to the same placing
 * step, which takes the cards out of the layout and puts them back row by row. The grid remembers
 * the column count it last placed, so a resize that keeps this count leaves the cards where they
 * are. The helper functions hand back new widgets or layouts for the caller to place.
 */
#include "settings/CardGrid.h"

#include "core/app/AppGlobals.h"
#include "core/app/Localization.h"
#include "core/model/ConfigRepository.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/SmallViews.h"

#include <QGridLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QResizeEvent>

#include <algorithm>

namespace {
constexpr int kColumnWidth = 410;
constexpr int kSpacing = 10;
}  // namespace

// Returns nullptr both when no repository is set and when no picture is found, so callers must
// test the result. The label has no parent yet; the caller has to put it into a layout or delete
// it.
QLabel* modelPictureLabel(const std::optional<QString>& icon, int side) {
    if (!configRepository.isSet()) return nullptr;
    const QPixmap picture =
        resourceImagePixmap(configRepository->resourceImage(icon, ImageDataType::model, side, side), QSize(side, side));
    if (picture.isNull()) return nullptr;
    auto* label = new QLabel;
    label->setPixmap(picture);
    label->setFixedSize(side, side);
    return label;
}

// A width of 829 gives 819 / 410 = 1 column and 830 gives 2. A width below 420 would give 0, which
// the lower bound turns into 1; place() divides by this number.
int cardGridColumns(int width) { return std::max(1, (width - kSpacing) / kColumnWidth); }

CardGrid::CardGrid(int cardHeight, QMargins margins, QWidget* parent) : QWidget(parent), m_cardHeight(cardHeight) {
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(margins);
    m_grid->setSpacing(kSpacing);
    m_grid->setAlignment(Qt::AlignTop);
}

// Takes over the new cards and deletes the old ones. The two lists must not share a card: one
// passed in again would still be deleted by the deleteLater() already posted for it.
void CardGrid::setCards(const QList<QWidget*>& cards) {
    for (QWidget* card : m_cards) {
        m_grid->removeWidget(card);
        // Hidden at once because deleteLater() acts only back in the event loop, and until then
        // the old card would still be painted among the new ones.
        card->hide();
        card->deleteLater();
    }
    m_cards = cards;
    for (QWidget* card : m_cards) {
        card->setParent(this);
        card->setFixedHeight(m_cardHeight);
    }
    // Zero never equals a real column count, so the grid counts as not placed until place() has
    // run.
    m_columns = 0;
    place();
}

void CardGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Placing again is needed only when the count changes; within the same count the layout
    // stretches the columns by itself.
    if (cardGridColumns(width()) != m_columns) place();
}

void CardGrid::place() {
    const int columns = cardGridColumns(width());
    for (QWidget* card : m_cards) m_grid->removeWidget(card);
    // Also covers columns of the previous placing that are no longer used. QGridLayout keeps a
    // column's stretch after its cards have left, so going from 3 columns to 2 without resetting
    // the third to 0 would leave an empty strip on the right.
    for (int c = 0; c < std::max(columns, m_columns); ++c) m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    for (int i = 0; i < m_cards.size(); ++i) {
        // Fills row by row: with 3 columns, card 4 goes to row 1, column 1.
        m_grid->addWidget(m_cards[i], i / columns, i % columns);
        m_cards[i]->show();
    }
    m_columns = columns;
}

AppButton* viewAllLink(bool expanded, std::function<void()> onToggle) {
    const Tr3Text text = expanded ? tr3(QStringLiteral("查看較少"), QStringLiteral("Xem ít hơn"), QStringLiteral("View less"))
                                  : tr3(QStringLiteral("查看全部"), QStringLiteral("Xem tất cả"), QStringLiteral("View all"));
    auto* link = new AppButton(text, std::move(onToggle), AppButton::Options{appThemeOf(nullptr).accentLabelStyle()});
    link->setObjectName(QStringLiteral("viewAllLink"));
    return link;
}

// Both output pointers are written even when a callback is empty, so neither may be null; the one
// for a button left out is set to nullptr. The footer has no parent until the caller adds it to a
// card's layout.
QHBoxLayout* editDeleteFooter(std::function<void()> onDelete, std::function<void()> onEdit, QAbstractButton** deleteButton,
                              QAbstractButton** editButton) {
    const AppTheme& theme = appThemeOf(nullptr);
    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addStretch(1);
    *deleteButton = nullptr;
    *editButton = nullptr;
    if (onDelete) {
        auto* remove = new AppButton(tr3(QStringLiteral("刪除"), QStringLiteral("Xóa"), QStringLiteral("Delete")),
                                     std::move(onDelete), AppButton::Options{theme.dangerLabelStyle()});
        remove->setObjectName(QStringLiteral("cardDelete"));
        *deleteButton = remove;
        footer->addWidget(remove);
    }
    if (onEdit) {
        AppButton::Options style{theme.accentLabelStyle()};
        style.icon = Glyph::edit;
        auto* edit = new AppButton(tr3(QStringLiteral("編輯"), QStringLiteral("Chỉnh sửa"), QStringLiteral("Edit")),
                                   std::move(onEdit), style);
        edit->setObjectName(QStringLiteral("cardEdit"));
        *editButton = edit;
        footer->addWidget(edit);
    }
    return footer;
}
