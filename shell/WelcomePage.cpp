/*
 * The welcome page pairs its labels with a ServiceReadyRetry that it owns. The retry calls the
 * service hooks; a success refreshes the gate, and a failure makes the page read the local files'
 * problems again. The status indicator is independent of that: it keeps no copy of the services'
 * state but asks the hooks again on each status notification and on each press.
 */
#include "shell/WelcomePage.h"

#include "core/app/AppGlobals.h"
#include "core/app/Localization.h"
#include "core/app/NotificationCenter.h"
#include "core/model/AppConfig.h"
#include "core/service/ServiceSessionFile.h"
#include "shell/AppWindowBar.h"
#include "shell/GateController.h"
#include "shell/ServiceHooks.h"
#include "shell/ServiceReadyRetry.h"
#include "shell/ServiceStatus.h"
#include "shell/WelcomeBanner.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/Toast.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

WelcomePage::WelcomePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("welcomePage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, appThemeOf(this).palette().white());
    setPalette(pal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppWindowBar({}, this));
    // Equal stretches here and at the end of the column keep the content vertically centred in the
    // space below the window bar.
    column->addStretch(1);
    column->addWidget(new WelcomeBanner(this), 0, Qt::AlignHCenter);
    column->addSpacing(28);
    m_instruction = new QLabel(this);
    m_instruction->setObjectName(QStringLiteral("welcomeInstruction"));
    m_instruction->setTextFormat(Qt::PlainText);
    applyTextStyle(m_instruction, appThemeOf(this).headlineStyleWithColor(QColor(198, 40, 40)));
    column->addWidget(m_instruction, 0, Qt::AlignHCenter);
    m_problems = new QLabel(this);
    m_problems->setObjectName(QStringLiteral("welcomeFileProblems"));
    m_problems->setTextFormat(Qt::PlainText);
    m_problems->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_problems->setWordWrap(true);
    m_problems->setContentsMargins(48, 0, 48, 0);
    applyTextStyle(m_problems, appThemeOf(this).styles().body.withColor(QColor(198, 40, 40)));
    m_problems->hide();
    // The page's whole width, so the layout gives the wrapped lines the height they need.
    column->addWidget(m_problems);
    column->addSpacing(28);
    column->addStretch(1);
    setLocalText(m_instruction, tr3(QStringLiteral("請啟動服務以使用本應用程式。"),
                                    QStringLiteral("Vui lòng khởi động dịch vụ để sử dụng ứng dụng."),
                                    QStringLiteral("Please start the service to use the application.")));

    // The callbacks hold a guarded pointer, so one that runs after the page is gone does nothing.
    QPointer<WelcomePage> self(this);
    // The values are matched to the fields of Steps by position: connection check, reload, ready,
    // wait reason, failed attempt. Reordering that struct means reordering this list.
    m_retry = new ServiceReadyRetry({[] { return mainServiceConnected(); }, [] { return reloadMainConfiguration(); },
                                     [self] {
                                         if (self) refreshGate(self);
                                     },
                                     &mainServiceWaitReason,
                                     [self] {
                                         if (self) self->showFileProblems();
                                     }},
                                    this);
    // Called once now, so that a file problem is visible at once and not only after the first
    // failed attempt, a full interval later.
    showFileProblems();
}

// The order is fixed: configuration file, main session file, gateway session file.
// showFileProblems() compares whole lists, so a changing order would look like a change in the
// problems. A holder that is not set yet adds nothing.
QList<LocalFileProblem> localFileProblems() {
    QList<LocalFileProblem> problems;
    if (appConfigHolder.isSet() && appConfigHolder->userFileProblem()) problems << *appConfigHolder->userFileProblem();
    if (mainSessionFile.isSet() && mainSessionFile->problem()) problems << *mainSessionFile->problem();
    if (gatewaySessionFile.isSet() && gatewaySessionFile->problem()) problems << *gatewaySessionFile->problem();
    return problems;
}

void WelcomePage::showFileProblems() {
    const QList<LocalFileProblem> problems = localFileProblems();
    // The flag is needed for the first call: an empty list equals the initial m_shownProblems, yet
    // the labels must still be set up once. After that, attempts that find the same problems leave
    // the labels alone.
    if (m_problemsShown && problems == m_shownProblems) return;  // nothing changed: nothing to do
    m_problemsShown = true;
    m_shownProblems = problems;
    // A configuration file or a main session file that cannot be used keeps the client from a
    // service that may well be running: asking to start it would point the wrong way.
    const bool mainBlocked = (appConfigHolder.isSet() && appConfigHolder->userFileProblem())
                             || (mainSessionFile.isSet() && mainSessionFile->problem());
    // A problem in the gateway's session file alone does not count as blocking, so the instruction
    // then stays visible above the problem text.
    m_instruction->setVisible(!mainBlocked);
    if (problems.isEmpty()) {
        m_problems->hide();
        return;
    }
    // One line for each problem and a closing line about the log: two problems give three lines.
    QList<LocalText> lines;
    for (const LocalFileProblem& problem : problems) lines << localFileProblemText(problem);
    lines << logHasTheDetailsText();
    // The lines are captured by value because the function outlives this call. It joins them for
    // the language it is given, so the text can be built again when the language changes.
    setLocalText(m_problems, LocalText([lines](const KVLocalizations& language) {
                     QStringList texts;
                     for (const LocalText& line : lines) texts << line.in(language);
                     return texts.join(u'\n');
                 }));
    m_problems->show();
}

namespace {
// A round button that paints only its colour. Assigning the field does not repaint the dot, so
// whoever changes it must also call update().
class StatusDot : public QAbstractButton {
public:
    explicit StatusDot(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(14, 14);
        setCursor(Qt::PointingHandCursor);
    }
    QColor color;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(color);
        // The half-pixel inset leaves room for the outline: in the 14 by 14 widget the ellipse
        // measures 13 by 13, and its 1-wide pen reaches exactly to the edges.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};
}  // namespace

ServiceStatusIndicator::ServiceStatusIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("serviceStatusIndicator"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_dot = new StatusDot(this);
    m_dot->setObjectName(QStringLiteral("serviceStatusDot"));
    connect(m_dot, &QAbstractButton::clicked, this, &ServiceStatusIndicator::showStatus);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    applyTextStyle(m_label, appThemeOf(this).styles().body.withColor(Qt::white));
    setLocalText(m_label, tr3(QStringLiteral("服務"), QStringLiteral("Dịch vụ"), QStringLiteral("Services")));
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    auto& center = NotificationCenter::instance();
    // Both observers ignore the value they receive and recompute the colour, since it depends on
    // both services together. Neither awaits anything, so this is not used after a suspension.
    center.addObserver(notifications::kMainServiceStatusChanged, this, QByteArrayLiteral("main"),
                       [this](QVariant) -> QCoro::Task<> {
                           refresh();
                           co_return;
                       });
    center.addObserver(notifications::kGatewayStatusChanged, this, QByteArrayLiteral("gateway"),
                       [this](QVariant) -> QCoro::Task<> {
                           refresh();
                           co_return;
                       });
    // Sets the first colour; until a notification arrives nothing else would.
    refresh();
}

// The observers capture this, so they must be removed before the object goes.
ServiceStatusIndicator::~ServiceStatusIndicator() { NotificationCenter::instance().removeObservers(this); }

QColor ServiceStatusIndicator::dotColor() const { return serviceDotColor(mainServiceConnected(), gatewayStatusNow()); }

void ServiceStatusIndicator::showStatus() {
    // The state is read at the press, so the toast tells what holds now even if the dot was
    // painted earlier.
    const ServiceStatusToast toast = serviceStatusToast(mainServiceConnected(), gatewayStatusNow());
    showToast(this, toast.title, toast.kind, toast.content);
}

void ServiceStatusIndicator::refresh() {
    // The cast holds because the constructor stores a StatusDot in m_dot and nothing reassigns it.
    // The header sees only the base type, as StatusDot is local to this source file.
    static_cast<StatusDot*>(m_dot)->color = dotColor();
    m_dot->update();
}
