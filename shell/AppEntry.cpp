#include "shell/AppEntry.h"

#include "core/app/AppConfig.h"
#include "core/app/AppStartup.h"
#include "core/app/PlatformPlugins.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace app {

namespace {
// Shapes and shows the host window through the window-frame plugin.
void setUpWindow() {
    WindowFrame* frame = windowFrame();
    if (!frame) return;
    frame->setMinimumSize(QSize(1600, 900));
    frame->center();
    frame->setTitle(QStringLiteral("Korvana"));
    frame->show();
    frame->maximize();
}

// Brings the core up; a failure shows its text in place of the application.
QCoro::Task<> startCore(QPointer<QLabel> status) {
    try {
        co_await initializeApp();
    } catch (const std::exception& e) {
        if (status) status->setText(QString::fromUtf8(e.what()));
    } catch (...) {
        if (status) status->setText(QStringLiteral("Start-up failed"));
    }
}
}  // namespace

void main(QWidget* hostWindow, const QStringList& /*arguments*/) {
    auto* layout = new QVBoxLayout(hostWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* status = new QLabel(QStringLiteral("Korvana"), hostWindow);
    status->setTextFormat(Qt::PlainText);
    layout->addWidget(status);
    if (!appDefaults.isSet()) appDefaults.set(new AppDefaults);
    startCore(status);
    setUpWindow();
}

}  // namespace app
