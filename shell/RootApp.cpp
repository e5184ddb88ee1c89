/*
 * Start-up runs as one coroutine behind a stacked layout. The constructor puts the loading view in
 * the stack and calls start(), which awaits the initialize step and ends in showError() or
 * showReady(); each adds its own page and makes it current. m_ready divides the two phases: until
 * it is set, language notifications are ignored, because showReady() reads the stored language
 * itself.
 */
#include "shell/RootApp.h"

#include "shell/ui/LocalTexts.h"

#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "core/app/NotificationCenter.h"
#include "core/model/Failure.h"
#include "shell/LocaleTag.h"
#include "shell/WelcomeBanner.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <exception>

namespace {
// A code that does not parse, or a locale that forLocale() rejects by throwing, falls back to
// English, so callers need no error path.
KVLocalizations languageOfCode(const QString& code) {
    const auto tag = parseLocaleTag(code);
    if (!tag) return KVLocalizations(KVLocalizations::Kind::En);
    try {
        return KVLocalizations::forLocale(tag->language, tag->script);
    } catch (const std::exception&) {
        return KVLocalizations(KVLocalizations::Kind::En);
    }
}
}  // namespace

QWidget* createStartupLoadingView(QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("startupLoadingView"));
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, Qt::white);
    view->setPalette(palette);
    auto* layout = new QVBoxLayout(view);
    layout->addStretch(1);
    layout->addWidget(new WelcomeBanner(view), 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return view;
}

RootApp::RootApp(Setup setup, QWidget* parent) : QWidget(parent), m_setup(std::move(setup)) {
    // Set before the loading view is built, so that its banner starts in English; the stored code
    // is read only in showReady().
    setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(createStartupLoadingView(this));
    NotificationCenter::instance().addObserver(notifications::kLanguageDidChange, this, &RootApp::onLanguageChanged);
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
    // Without an initialize step, start() reaches its end inside this constructor.
    start();
}

RootApp::~RootApp() { NotificationCenter::instance().removeObservers(this); }

QCoro::Task<> RootApp::start() {
    QPointer<RootApp> self(this);
    std::optional<QString> error;
    try {
        if (m_setup.initialize) co_await m_setup.initialize();
    } catch (...) {
        // Only the text is taken here; it is shown after the check that the widget still exists.
        error = failureText(std::current_exception());
    }
    // The widget may be destroyed during the await, so no member may be touched before this check.
    if (!self) co_return;
    if (error) showError(*error);
    else showReady();
    Q_EMIT startupFinished();
}

void RootApp::showError(const QString& text) {
    m_startupError = text;
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("startupErrorView"));
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(text, page);
    label->setObjectName(QStringLiteral("startupErrorText"));
    // Plain text keeps markup characters in a failure message literal.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
}

void RootApp::showReady() {
    m_ready = true;
    // Installed before the gate view is built, so its pages start in the stored language.
    installStoredLanguage();
    m_controller = new GateController(m_setup.gateInputs ? m_setup.gateInputs() : GateInputs{}, this);
    m_gateView = new GateView(m_controller, m_setup.pageFactory, this);
    m_stack->addWidget(m_gateView);
    m_stack->setCurrentWidget(m_gateView);
}

void RootApp::installStoredLanguage() {
    const QString code = m_setup.storedLanguage ? m_setup.storedLanguage() : QStringLiteral("en");
    setCurrentLanguage(languageOfCode(code));
}

void RootApp::onLanguageChanged() {
    if (!m_ready) return;
    const QString code = m_setup.storedLanguage ? m_setup.storedLanguage() : QStringLiteral("en");
    // Every window follows: the pages, and the dialogs, toasts and flyouts over them.
    switchLanguage(languageOfCode(code));
    const auto tag = parseLocaleTag(code);
    // A code that does not parse has no language part, so the line then holds the code twice.
    writeLog(QStringLiteral("Language changed to ") + code + u' ' + (tag ? tag->language : code));
}
