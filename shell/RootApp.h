#pragma once
// The top of the application: starts the core without waiting for it, shows a loading view (in
// English) until it is up, or the start-up error's text when it failed; then switches to the
// stored language and shows the gate. A language change re-translates the views in place, so
// every page keeps its state.

#include "shell/GateView.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QStackedLayout;

class RootApp : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        // Brings the application core up; a failure is thrown.
        std::function<QCoro::Task<>()> initialize;
        // The language code stored in the settings ("en", "vi", "zh_Hant").
        std::function<QString()> storedLanguage;
        // What the gate decides on; asked once the core is up.
        std::function<GateInputs()> gateInputs;
        GatePageFactory pageFactory;
    };

    explicit RootApp(Setup setup, QWidget* parent = nullptr);
    ~RootApp() override;

    bool ready() const { return m_ready; }
    const std::optional<QString>& startupError() const { return m_startupError; }
    // The gate's controller: created when the core is up, lives as long as the root view.
    GateController* gateController() const { return m_controller; }
    GateView* gateView() const { return m_gateView; }

    // The stored language changed: install it and re-translate every view in place.
    void onLanguageChanged();

Q_SIGNALS:
    // The start-up finished, successfully or not.
    void startupFinished();

private:
    QCoro::Task<> start();
    void showReady();
    void showError(const QString& text);
    void installStoredLanguage();

    Setup m_setup;
    QStackedLayout* m_stack = nullptr;
    bool m_ready = false;
    std::optional<QString> m_startupError;
    GateController* m_controller = nullptr;
    GateView* m_gateView = nullptr;
};

// The white start-up view: "Welcome to" and the logo.
QWidget* createStartupLoadingView(QWidget* parent);
