/*
 * Draws the users held by remoteConfigStore as a column of cards and runs the operations their
 * buttons start. rebuild() reads the store, works out the address and the time once, and gives
 * each card callbacks with their own copy of its user. Delete, reset and invite go through
 * confirmAndRun, while add and update open the detail dialog, whose save callback ends in
 * saveUser. Failures are logged by loggedAs and passed on, so the code that awaits them can choose
 * the toast. An operation can outlast the page, so the coroutines hold it in a QPointer and test
 * that before they touch the page again.
 */
#include "settings/RemoteUsersPage.h"

#include "core/app/AppGlobals.h"
#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "core/app/NotificationCenter.h"
#include "core/model/Failure.h"
#include "core/model/RemoteConfigStore.h"
#include "core/service/RemoteOperations.h"
#include "settings/RemoteUserDetailPage.h"
#include "settings/SettingsSections.h"
#include "settings/TextLabels.h"
#include "shell/GateController.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/SmallViews.h"
#include "shell/ui/Toast.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The order is Chinese, Vietnamese, English, and the literals must be UTF-8 bytes.
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

// Blue marks text that can be selected with the mouse, red a code that has expired or has no uses
// left.
const QColor kSelectableBlue(2, 136, 209);
const QColor kUnusableRed(198, 40, 40);

LocalText cancelWord() { return t("取消", "Hủy", "Cancel"); }
LocalText submitWord() { return t("提交", "Gửi", "Submit"); }

QLabel* cardLine(LocalText text, const QColor& color, bool selectable, QWidget* parent) {
    QLabel* label = plainTextLabel(std::move(text), appThemeOf(parent).labelStyleWithColor(color), parent, LabelWrap::words);
    if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// None stands both for a store that is not set up yet and for one without a setting; isSet() has
// to be asked before the store is dereferenced.
std::optional<RemoteAccessSetting> heldSetting() {
    return remoteConfigStore.isSet() ? remoteConfigStore->setting() : std::nullopt;
}

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Runs a page-level call: its failure is logged under the page's text and passed on.
QCoro::Task<void> loggedAs(QString logText, QCoro::Task<void> operation) {
    // The same exception is thrown on after logging, with its type intact, because saveUser and
    // sendInvitationAction still read its code through restfulCodeOf.
    std::exception_ptr failure;
    try {
        co_await std::move(operation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    writeLog(logText + failureText(failure));
    std::rethrow_exception(failure);
}

}  // namespace

std::optional<QString> remoteAccessUrl(const std::optional<RemoteAccessSetting>& setting) {
    // An empty host counts as a missing one, so the card shows the missing domain text and offers
    // no invitation button.
    if (!setting || !setting->host || setting->host->isEmpty()) return std::nullopt;
    const QString& host = *setting->host;
    if (host.contains(QStringLiteral("://"))) return host;
    return (setting->ssl ? QStringLiteral("https://") : QStringLiteral("http://")) + host;
}

// Both limits are strict. With expiredIn 1000 and one use left, a code is usable at 999 but no
// longer at 1000; with remainTimes 0 it is unusable at any time.
bool isUsable(const VerificationCode& code, qint64 now) { return now < code.expiredIn && code.remainTimes > 0; }

// ---- Card ----

RemoteUserCard::RemoteUserCard(const RemoteUser& user, const std::optional<QString>& url, qint64 now, Actions actions,
                               QWidget* parent)
    : QFrame(parent), m_user(user) {
    // The style sheet below selects by this name, which keeps the border and background off the
    // child widgets. Change both together.
    setObjectName(QStringLiteral("remoteUserCard"));
    const AppTheme& theme = appThemeOf(this);
    setStyleSheet(QStringLiteral("#remoteUserCard { background: %1; border: 1px solid %2; border-radius: 4px; }")
                      .arg(theme.palette().white().name(), theme.palette().borderGrey().name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    // The stretch gives the text column the spare width, so the buttons stay at the right edge.
    row->addLayout(column, 1);

    // A name too long for the card ends in "…" (the whole name as tooltip): the buttons stay on it.
    auto* title = new ElidedLabel(this);
    applyTextStyle(title, theme.darkTitleStyle());
    setLocalText(title, labelledText(t("名稱", "Tên", "Name"), user.name, QStringLiteral(":  ")));
    auto* titleRow = new LabelWithEditButton(title, std::move(actions.edit), 18, this);
    // editButton() finds the button by this name later.
    if (titleRow->editButton()) titleRow->editButton()->setObjectName(QStringLiteral("editRemoteUser"));
    column->addWidget(titleRow);

    const QColor dark = theme.palette().darkText();
    // Decides where the invitation code is shown and whether it can be sent. It is judged at the
    // time passed in, so a code that expires while the card is on screen keeps its look until the
    // next rebuild.
    const bool inviteUsable = user.inviteCode && isUsable(*user.inviteCode, now);
    // Address, e-mail and a usable invitation code share one label, so a single mouse selection
    // can span all of them. A label per line would break that.
    QList<LocalText> linked{
        labelledText(t("URL", "URL", "URL"),
                     url ? LocalText(*url) : LocalText(t("缺失或無效的域名", "Thiếu hoặc tên miền không hợp lệ", "Missing or bad domain"))),
        labelledText(t("電子郵件", "Email", "Email"), user.email, QStringLiteral(":  "))};
    const LocalText inviteWord = t("邀請碼", "Mã mời", "Invitation code");
    if (inviteUsable) linked << labelledText(inviteWord, user.inviteCode->code);
    column->addWidget(cardLine(LocalText::joined(linked, QStringLiteral("\n")), kSelectableBlue, true, this));
    // A spent or expired code is still shown, but in its own red label that cannot be selected.
    if (user.inviteCode && !inviteUsable)
        column->addWidget(cardLine(labelledText(inviteWord, user.inviteCode->code), kUnusableRed, false, this));
    if (user.confirmCode) {
        const bool usable = isUsable(*user.confirmCode, now);
        column->addWidget(cardLine(labelledText(t("確認碼", "Mã xác nhận", "Confirmation code"), user.confirmCode->code),
                                   usable ? kSelectableBlue : kUnusableRed, usable, this));
    }
    // Skips a value that is none as well as one that is an empty string, so no label stands
    // without text behind it.
    auto optionalLine = [&](const std::optional<QString>& value, const LocalText& label) {
        if (value && !value->isEmpty())
            column->addWidget(cardLine(labelledText(label, *value, QStringLiteral(":  ")), dark, false, this));
    };
    optionalLine(user.phone, t("電話", "Điện thoại", "Phone"));
    optionalLine(user.company, t("公司", "Công ty", "Company"));
    optionalLine(user.otherInfo, t("其他信息", "Thông tin khác", "Other information"));

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(10);
    // Adds each button below the one before, so the order of the calls is the order on the card.
    // Each action is moved out of actions and can be used only once.
    auto button = [&](char32_t glyph, const QColor& color, std::function<void()> onPressed, const char* name, LocalText tip) {
        auto* b = new IconButton(glyph, 20, color, std::move(onPressed), this);
        b->setObjectName(QString::fromLatin1(name));
        setLocalToolTip(b, std::move(tip));
        buttons->addWidget(b);
        return b;
    };
    // Without an address or a usable code there is nothing to send: the button is not made and
    // inviteButton() returns null, which callers must expect.
    if (url && inviteUsable)
        m_invite = button(Glyph::send, theme.palette().accent(), std::move(actions.invite), "inviteRemoteUser",
                          t("發送邀請郵件", "Gửi email mời", "Send invitation code"));
    m_reset = button(Glyph::reset, theme.palette().amber(), std::move(actions.reset), "resetRemoteUser",
                     t("重置用戶", "Đặt lại người dùng", "Reset user"));
    m_delete = button(Glyph::remove, theme.palette().danger(), std::move(actions.remove), "deleteRemoteUser",
                      t("刪除用戶", "Xóa người dùng", "Delete User"));
    buttons->addStretch(1);
    row->addLayout(buttons);
}

QAbstractButton* RemoteUserCard::editButton() const {
    return findChild<QAbstractButton*>(QStringLiteral("editRemoteUser"));
}

// A label holding several joined lines gives one entry per line, and icon labels are left out.
// isVisibleTo asks about visibility within the card, so the result does not depend on the card
// itself being on screen.
QStringList RemoteUserCard::lines() const {
    QStringList out;
    for (QLabel* label : findChildren<QLabel*>())
        if (!qobject_cast<IconLabel*>(label) && label->isVisibleTo(this)) out << label->text().split(u'\n');
    return out;
}

// ---- Page ----

RemoteUsersPage::RemoteUsersPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("remoteUsersPage"));
    // The callback holds a bare this, so the observer must be removed before the page is gone; the
    // destructor does that with the same key.
    NotificationCenter::instance().addObserver(notifications::kGatewayDataChanged, this, "onGatewayDataChanged",
                                               [this](const QVariant&) { rebuild(); });
    rebuild();
}

RemoteUsersPage::~RemoteUsersPage() { NotificationCenter::instance().removeObservers(this); }

void RemoteUsersPage::changeEvent(QEvent* event) {
    // Before the first rebuild there is no layout, and nothing on the page to redraw.
    if (event->type() == QEvent::LanguageChange && layout()) rebuild();
    QWidget::changeEvent(event);
}

// findChildren promises no visual order, so the cards are sorted by their y position. That is
// meaningful only once the layout has placed them.
QList<RemoteUserCard*> RemoteUsersPage::cards() const {
    QList<RemoteUserCard*> out;
    if (!m_list) return out;
    for (RemoteUserCard* card : m_list->findChildren<RemoteUserCard*>())
        if (!card->isHidden()) out << card;
    std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    return out;
}

// Looks through all buttons of that name because a hidden one may come first; null when none is
// left.
QAbstractButton* RemoteUsersPage::addButton() const {
    for (auto* button : findChildren<QAbstractButton*>(QStringLiteral("addRemoteUser")))
        if (!button->isHidden()) return button;
    return nullptr;
}

void RemoteUsersPage::rebuild() {
    QVBoxLayout* outer = renewColumn(this, 0);
    // A list that is none (not known yet) and an empty list both draw no cards, but only a known
    // list gets the add action below.
    const std::optional<QList<RemoteUser>> held = remoteConfigStore.isSet() ? remoteConfigStore->users() : std::nullopt;
    const QList<RemoteUser> users = held.value_or(QList<RemoteUser>());
    const std::optional<QString> url = remoteAccessUrl(heldSetting());
    // Read once, so the codes on all cards are judged at the same moment.
    const qint64 now = nowMs();
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("remoteUserList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QPointer<RemoteUsersPage> self(this);
    for (const RemoteUser& user : users) {
        // The order must match the fields of Actions: edit, invite, reset, remove. The user is
        // captured by value, since the list read above ends with this function.
        RemoteUserCard::Actions actions{
            [self, user] { if (self) self->updateRemoteUserAction(user); },
            [self, user] { if (self) self->sendInvitationAction(user); },
            [self, user] { if (self) self->resetRemoteUserAction(user); },
            [self, user] { if (self) self->deleteRemoteUserAction(user); },
        };
        column->addWidget(new RemoteUserCard(user, url, now, std::move(actions), list));
    }
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    column->addStretch(1);
    m_list = list;
    auto* scroll = new ScrollPanel(list, QMargins(20, 16, 20, 56));
    std::function<void()> onAdd;
    if (held) onAdd = [self] { if (self) self->addRemoteUserAction(); };
    auto* stack = new CornerActionsStack(scroll, std::move(onAdd), {}, this);
    if (stack->addButton()) stack->addButton()->setObjectName(QStringLiteral("addRemoteUser"));
    outer->addWidget(stack);
}

namespace {
// Confirmation, then the busy overlay around the call; "Successfully" and a rebuild, or the
// failure's toast.
QCoro::Task<> confirmAndRun(QPointer<RemoteUsersPage> self, LocalText title, std::optional<LocalText> content,
                            LocalText confirm, std::function<QCoro::Task<void>()> operation,
                            std::function<std::optional<LocalText>(std::exception_ptr)> failureMessage,
                            std::function<void()> onSuccess) {
    // A dialog closed without an answer gives none, which counts as no. The page may also have
    // gone while the question was open.
    const std::optional<bool> answer = co_await showConfirmDialog(self, cancelWord(), confirm, title, content);
    if (!answer.value_or(false) || !self) co_return;
    showBusyOverlay(self);
    try {
        // The operation comes as a function because a QCoro task starts running as soon as it is
        // created: a finished task as parameter would have sent the request before the user
        // agreed.
        QCoro::Task<void> running = operation();
        co_await std::move(running);
        // If the page went meanwhile the call still ran to its end; only the redraw and the toast
        // are dropped.
        if (self) {
            onSuccess();
            showSuccessToast(self);
        }
    } catch (...) {
        // The exception stops here, since the page's actions do not await this coroutine. A
        // message of none leaves the toast its general text.
        const std::optional<LocalText> message = failureMessage(std::current_exception());
        if (self) showFailureToast(self, message);
    }
    // Reached after success and failure alike, so the overlay cannot stay behind on a living page.
    if (self) hideBusyOverlay(self);
}

std::optional<LocalText> plainFailure(std::exception_ptr) { return std::nullopt; }
}  // namespace

void RemoteUsersPage::deleteRemoteUserAction(const RemoteUser& user) {
    QPointer<RemoteUsersPage> self(this);
    // Takes a copy of the id, because user may belong to a card that a gateway refresh replaces
    // while the question is open.
    std::function<QCoro::Task<void>()> operation = [id = user.id]() {
        return loggedAs(QStringLiteral("DeleteUserError: "), deleteRemoteUser(id));
    };
    // The returned task is dropped on purpose: a QCoro coroutine runs on without its task object.
    confirmAndRun(self, t("刪除用戶", "Xóa người dùng", "Delete User"), std::nullopt, t("刪除", "Xóa", "Delete"),
                  std::move(operation), plainFailure, [self] { if (self) self->rebuild(); });
}

void RemoteUsersPage::resetRemoteUserAction(const RemoteUser& user) {
    QPointer<RemoteUsersPage> self(this);
    std::function<QCoro::Task<void>()> operation = [user]() {
        return loggedAs(QStringLiteral("ResetUserError: "), resetRemoteUser(user));
    };
    // Each of the three texts needs its %1, as the address is filled into whichever language is
    // shown.
    const LocalText content = t("使用者 %1 將被註銷，您可以再次邀請他們。是否繼續",
                                "Người dùng %1 sẽ bị đăng xuất và bạn có thể mời họ lại. Bạn có muốn tiếp tục không?",
                                "User %1 will be logged out and you can invite them again. Do you want to continue?")
                                  .arg(user.email);
    confirmAndRun(self, t("重置用戶", "Đặt lại người dùng", "Reset user"), content, submitWord(), std::move(operation),
                  plainFailure, [self] { if (self) self->rebuild(); });
}

void RemoteUsersPage::sendInvitationAction(const RemoteUser& user) {
    QPointer<RemoteUsersPage> self(this);
    std::function<QCoro::Task<void>()> operation = [user]() {
        return loggedAs(QStringLiteral("sendInviteEmail: "), sendRemoteInvitation(user));
    };
    const LocalText content = t("您確定要將邀請碼傳送給%1嗎？", "Bạn có muốn gửi email mời đến %1 không?",
                                "Are you sure you want to send invitation code to %1?")
                                  .arg(user.email);
    // Only notAcceptable has a text of its own here. The same code means a bad e-mail address in
    // saveUser, so the two mappings cannot be shared.
    auto failureMessage = [](std::exception_ptr failure) -> std::optional<LocalText> {
        if (restfulCodeOf(failure) == RestfulCode::notAcceptable)
            return t("發送邀請郵件失敗", "Gửi email mời thất bại", "Failed to send invitation email");
        return std::nullopt;
    };
    // The invitation changes nothing held here; the next gateway refresh shows what it changed.
    confirmAndRun(self, t("發送邀請郵件", "Gửi email mời", "Send invitation code"), content, submitWord(),
                  std::move(operation), failureMessage, [] {});
}

void RemoteUsersPage::addRemoteUserAction() {
    QPointer<RemoteUsersPage> self(this);
    openRemoteUserDetailPage(
        this,
        [self](RemoteUser user) -> QCoro::Task<bool> {
            // With the page gone nothing is sent, and false tells the dialog that the user was not
            // saved.
            if (!self) co_return false;
            const bool saved = co_await self->saveNewRemoteUser(std::move(user));
            co_return saved;
        },
        tr3(QStringLiteral("添加用戶"), QStringLiteral("Thêm người dùng"), QStringLiteral("Add User")), std::nullopt);
}

void RemoteUsersPage::updateRemoteUserAction(const RemoteUser& user) {
    // Editing starts from the card's copy of the user, as of the last rebuild, not from a new read
    // of the store.
    QPointer<RemoteUsersPage> self(this);
    openRemoteUserDetailPage(
        this,
        [self](RemoteUser edited) -> QCoro::Task<bool> {
            if (!self) co_return false;
            const bool saved = co_await self->saveUpdatedRemoteUser(std::move(edited));
            co_return saved;
        },
        tr3(QStringLiteral("更新用戶"), QStringLiteral("Cập nhật người dùng"), QStringLiteral("Update User")), user);
}

QCoro::Task<bool> RemoteUsersPage::saveNewRemoteUser(RemoteUser user) {
    const bool saved = co_await saveUser(std::move(user), true);
    co_return saved;
}

QCoro::Task<bool> RemoteUsersPage::saveUpdatedRemoteUser(RemoteUser user) {
    const bool saved = co_await saveUser(std::move(user), false);
    co_return saved;
}

QCoro::Task<bool> RemoteUsersPage::saveUser(RemoteUser user, bool adding) {
    QPointer<RemoteUsersPage> self(this);
    std::exception_ptr failure;
    try {
        // Only the chosen branch is evaluated, so user is moved once and one request starts.
        QCoro::Task<void> sending = adding ? loggedAs(QStringLiteral("AddUserError: "), addRemoteUser(std::move(user)))
                                           : loggedAs(QStringLiteral("UpdateUserError: "), updateRemoteUser(std::move(user)));
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    // Without a page there is no toast, but the dialog still learns the true outcome: an empty
    // exception_ptr means saved.
    if (!self) co_return !failure;
    if (!failure) {
        self->rebuild();
        showSuccessToast(self);
        co_return true;
    }
    // A failure that carries no such code gives none, matches neither case and ends in the general
    // toast.
    const std::optional<RestfulCode> code = restfulCodeOf(failure);
    if (code == RestfulCode::conflict) showFailureToast(self, t("用戶已存在", "Người dùng đã tồn tại", "User existed"));
    else if (code == RestfulCode::notAcceptable)
        showFailureToast(self, t("無效的電子郵件地址", "Địa chỉ email không hợp lệ", "Invalid email address"));
    else showFailureToast(self);
    co_return false;
}

void registerRemoteUsersPage() {
    // Hands over a factory, not a page: each call makes a new page owned by the parent it is
    // given.
    registerSettingsItemPage(
        SettingsItem::user, [](QWidget* parent) -> QWidget* { return new RemoteUsersPage(parent); });
}
