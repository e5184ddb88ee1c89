/*
 * Builds a card as a column of text rows with an optional delete button to its right, and paints
 * its frame by hand. The static functions turn an account into language-aware texts, which the
 * constructor places in labels and remembers in m_rows for rowTexts(). The card works on its own
 * copy of the account and passes clicks to the callbacks it was given, so a changed account needs
 * a new card.
 */
#include "settings/AccountCard.h"

#include "core/app/Localization.h"
#include "core/model/Options.h"
#include "settings/TextLabels.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/SmallViews.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
const QString kSeparator = QStringLiteral(":  ");

// A row of the card: one line, a text too long for the card ends in "…" with the whole text
// as its tooltip, so the edit and delete buttons stay on the card whatever the name.
QLabel* rowLabel(LocalText text, const AppTextStyle& style, QWidget* parent) {
    auto* label = new ElidedLabel(parent);
    applyTextStyle(label, style);
    setLocalText(label, std::move(text));
    return label;
}
}  // namespace

LocalText AccountCard::usernameText(const Account& account) {
    return labelledText(tr3(QStringLiteral("用戶名"), QStringLiteral("Tên người dùng"), QStringLiteral("Username")),
                        account.username, kSeparator);
}

LocalText AccountCard::roleText(const Account& account) {
    return labelledText(tr3(QStringLiteral("角色"), QStringLiteral("Vai trò"), QStringLiteral("Role")),
                        enumDisplayName(account.role), kSeparator);
}

std::optional<LocalText> AccountCard::permissionsText(const Account& account) {
    // A missing list gives no row, while a list that is present but empty still gives one.
    if (!account.settingPermissions) return std::nullopt;
    QList<LocalText> labels;
    // Each label stays a function of the language, not a finished string. The permission is
    // captured by value because the loop variable is gone when the function is called.
    for (SettingPermission permission : *account.settingPermissions)
        labels << LocalText([permission](const KVLocalizations& language) { return settingPermissionLabel(permission, language); });
    return labelledText(tr3(QStringLiteral("許可"), QStringLiteral("Quyền"), QStringLiteral("Permissions")),
                        LocalText::joined(labels, QStringLiteral(" | ")), kSeparator);
}

AccountCard::AccountCard(Account account, std::function<void()> onEdit, std::function<void()> onDelete, QWidget* parent)
    : QFrame(parent), m_account(std::move(account)) {
    setObjectName(QStringLiteral("accountCard"));
    const AppTheme& theme = appThemeOf(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(8);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    // The account parameter was moved from in the initializer list, so the body reads m_account
    // only.
    QLabel* name = rowLabel(usernameText(m_account), theme.darkTitleStyle(), this);
    auto* nameRow = new LabelWithEditButton(name, std::move(onEdit), 18, this);
    m_edit = nameRow->editButton();
    if (m_edit) m_edit->setObjectName(QStringLiteral("accountEdit"));
    // The label itself is remembered, not the row that wraps it, because rowTexts() reads label
    // texts.
    m_rows << name;
    column->addWidget(nameRow);
    m_rows << rowLabel(roleText(m_account), theme.darkLabelStyle(), this);
    column->addWidget(m_rows.last());
    if (std::optional<LocalText> permissions = permissionsText(m_account)) {
        m_rows << rowLabel(*permissions, theme.darkLabelStyle(), this);
        column->addWidget(m_rows.last());
    }
    row->addLayout(column, 1);
    // An empty callback means deleting is not offered: no button is made and deleteButton() stays
    // null.
    if (onDelete) {
        auto* remove = new IconButton(Glyph::remove, 20, theme.palette().danger(), std::move(onDelete), this);
        remove->setObjectName(QStringLiteral("accountDelete"));
        m_delete = remove;
        row->addWidget(remove, 0, Qt::AlignVCenter);
    }
}

QStringList AccountCard::rowTexts() const {
    QStringList texts;
    for (const QLabel* label : m_rows) texts << label->text();
    return texts;
}

void AccountCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(224, 224, 224), 1));
    painter.setBrush(Qt::white);
    // A pen 1 wide is centred on its path, so the half-pixel inset keeps the border inside the
    // widget. For a card 200 wide the left edge runs at 0.5 and the stroke covers 0 to 1.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}
