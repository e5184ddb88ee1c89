/*
 * Displays the application title with an edit button, along with the product name and version, and
 * saves a changed title. Editing opens a dialog that validates the typed text and hands it to the
 * page's save coroutine, which calls the permission-checked repository change. The Boolean result
 * travels back to the dialog, while the page itself shows the toast and redraws. Page and dialog
 * are held by guarded pointers across the waits, since either can disappear before the answer.
 */
#include "settings/InformationPage.h"

#include "core/app/AppGlobals.h"
#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "core/app/NotificationCenter.h"
#include "core/model/Failure.h"
#include "core/model/ConfigRepository.h"
#include "settings/SettingsSections.h"
#include "settings/TextLabels.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Toast.h"
#include "shell/ui/Validators.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr int kTitleMinimum = 4;
constexpr int kTitleMaximum = 100;

Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

// Names the content widget at creation so the dialog's constructor can find it again after the
// base class has taken it.
QWidget* namedWidget(const QString& name) {
    auto* widget = new QWidget;
    widget->setObjectName(name);
    return widget;
}

Tr3Text titleWord() { return t("標題", "Tiêu đề", "Title"); }

QLabel* textLabel(LocalText text, const AppTextStyle& style, QWidget* parent) {
    return plainTextLabel(std::move(text), style, parent);
}

}  // namespace

// Both limits are inclusive: 4 and 100 pass, 3 and 101 do not. QString counts UTF-16 units, so a
// character outside the basic plane, such as most emoji, counts as two.
bool isValidAppTitle(const QString& title) { return title.size() >= kTitleMinimum && title.size() <= kTitleMaximum; }

// Refuses before sending when the repository is unset or the right is missing. The notification
// comes after the await, so a failed request throws past it and the window bar is not told of a
// change that did not happen.
QCoro::Task<void> setAppTitle(QString title) {
    if (!configRepository.isSet() || !configRepository->hasPermission(SettingPermission::information))
        throw DbErrorCode::notPrivileged;
    co_await configRepository->title.setTitle(std::move(title), configRepository->rightCheck(SettingPermission::information));
    postNotification(notifications::kAppWindowBarDataChanged);
}

// The content widget is created inside the base class call because no member exists yet at that
// point; it is fetched by name below to receive the field.
AppTitleDialog::AppTitleDialog(QWidget* context, const LocalText& title, const QString& initialTitle,
                               std::function<QCoro::Task<bool>(QString)> onSave, std::function<void()> onCancel)
    : EditorDialog(context, namedWidget(QStringLiteral("appTitleContent")), Options{.title = title, .sizeLimit = QSize(400, 200)}, [this] { save(); },
                   std::move(onCancel)),
      m_title(initialTitle), m_onSave(std::move(onSave)) {
    setObjectName(QStringLiteral("appTitleDialog"));
    AppTextField::Options options;
    options.initialText = initialTitle;
    // Every text passes until the first rejected save, so no error appears while the user is still
    // typing. The check reads m_title and ignores its argument, which is trimmed: "abc " has four
    // characters as typed but only three after trimming.
    options.check = [this](const QString&) { return !m_submitted || isValidAppTitle(m_title); };
    m_field = new AppTextField(
        [this](const QString&) {
            // The title counts as typed: the field's report is trimmed, the box's text is not.
            m_title = m_field->text();
            showMessage();
        },
        options, this);
    m_field->setObjectName(QStringLiteral("appTitleField"));
    auto* content = new QVBoxLayout(findChild<QWidget*>(QStringLiteral("appTitleContent")));
    content->setContentsMargins(0, 0, 0, 0);
    content->addWidget(m_field);
    showMessage();
}

// Recomputes the message from the current title, so the length it refers to stays in step with the
// text.
void AppTitleDialog::showMessage() {
    m_field->setMessage(lengthMessage(m_title, kTitleMaximum, kTitleMinimum));
}

void AppTitleDialog::save() {
    if (!isValidAppTitle(m_title)) {
        // Set before the message is refreshed and never reset, so from the first rejected save on
        // the field's check reports the real validity.
        m_submitted = true;
        showMessage();
        return;
    }
    // The callback and title are copied into the coroutine's parameters, so they stay usable even
    // if the dialog is destroyed during the save.
    [](QPointer<ContentDialog> dialog, std::function<QCoro::Task<bool>(QString)> onSave, QString title) -> QCoro::Task<> {
        co_await submitEditDialog<QString>(dialog, std::move(onSave), std::move(title));
    }(QPointer<ContentDialog>(this), m_onSave, m_title);
}

InformationPage::InformationPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("informationPage"));
    rebuild();
}

void InformationPage::changeEvent(QEvent* event) {
    // The layout test skips a language event that arrives before the first rebuild() has created
    // any content.
    if (event->type() == QEvent::LanguageChange && layout()) rebuild();
    QWidget::changeEvent(event);
}

QString InformationPage::shownTitle() const {
    return m_titleLabel ? m_titleLabel->text() : QString();
}

// Recreates all content from the repository's current title. It serves the constructor, a language
// change and a successful save, so labels from an earlier run may have to be removed first.
void InformationPage::rebuild() {
    if (QLayout* old = layout()) {
        for (QObject* child : children())
            if (child->isWidgetType()) {
                // Deletion waits for the event loop, so the old widgets are hidden to keep them
                // from overlapping the new ones; the old layout goes at once because the page can
                // hold only one.
                static_cast<QWidget*>(child)->hide();
                child->deleteLater();
            }
        delete old;
    }
    const AppTheme& theme = appThemeOf(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(0);
    column->addWidget(textLabel(labelledText(titleWord(), QString()), theme.darkLabelStyle(), this));
    column->addSpacing(4);
    const QString title = configRepository.isSet() ? configRepository->appTitle().value_or(QString()) : QString();
    QLabel* titleLabel = textLabel(title, theme.darkTitleStyle(), this);
    titleLabel->setObjectName(QStringLiteral("appTitle"));
    m_titleLabel = titleLabel;
    titleLabel->setWordWrap(true);
    // Limits a long title to two lines of text plus 4 pixels; at a line spacing of 20 that is 44
    // pixels.
    titleLabel->setMaximumHeight(titleLabel->fontMetrics().lineSpacing() * 2 + 4);
    auto* titleRow = new LabelWithEditButton(titleLabel, [this] { editAppTitle(); }, 18, this);
    if (titleRow->editButton()) titleRow->editButton()->setObjectName(QStringLiteral("editAppTitle"));
    column->addWidget(titleRow);
    column->addStretch(1);
    column->addWidget(textLabel(t("應用信息", "Thông tin ứng dụng", "Application information"), theme.darkLabelStyle(), this));
    column->addSpacing(4);
    column->addWidget(textLabel(labelledText(t("名稱", "Tên", "Name"), QStringLiteral("Korvana")),
                                theme.darkBodyStyle(), this));
    auto* version = textLabel(labelledText(t("版本", "Phiên bản", "Version"), appVersionText()),
                              theme.darkBodyStyle(), this);
    version->setObjectName(QStringLiteral("appVersion"));
    column->addWidget(version);
}

void InformationPage::editAppTitle() {
    const QString current = configRepository.isSet() ? configRepository->appTitle().value_or(QString()) : QString();
    QPointer<InformationPage> self(this);
    // Returns false if the page is gone. After the await only the local result is used, because
    // the lambda's captures need not outlive the suspension.
    std::function<QCoro::Task<bool>(QString)> onSave = [self](QString title) -> QCoro::Task<bool> {
        if (!self) co_return false;
        const bool saved = co_await self->saveAppTitle(std::move(title));
        co_return saved;
    };
    AppDialogBuilder<bool> builder = [current, onSave](QWidget* context, AppDialogCloser<bool> closer) -> ContentDialog* {
        // Cancelling dismisses the dialog through the closer and does not touch the save callback.
        return new AppTitleDialog(context, titleWord(), current, onSave, [closer] { closer.dismiss(); });
    };
    [](QPointer<InformationPage> page, AppDialogBuilder<bool> build) -> QCoro::Task<> {
        if (!page) co_return;
        co_await showAppDialog<bool>(page, std::move(build));
    }(self, std::move(builder));
}

// Failures are logged and turned into false instead of being rethrown, so the caller needs no
// handler of its own.
QCoro::Task<bool> InformationPage::saveAppTitle(QString title) {
    QPointer<InformationPage> self(this);
    bool stored = false;
    try {
        co_await setAppTitle(std::move(title));
        stored = true;
    } catch (...) {
        writeLog(QStringLiteral("SetAppTitleError: ") + failureText(std::current_exception()));
    }
    // The result is returned even when the page has gone, since the title may well have been
    // stored; only the toast and redraw need the page.
    if (!self) co_return stored;
    if (stored) {
        showSuccessToast(self);
        self->rebuild();
    } else {
        showFailureToast(self);
    }
    co_return stored;
}

void registerInformationPage() {
    registerSettingsItemPage(
        SettingsItem::information, [](QWidget* parent) -> QWidget* { return new InformationPage(parent); });
}
