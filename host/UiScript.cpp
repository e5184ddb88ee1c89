/*
 * Plays a script of user steps against the running interface and logs the outcome. start checks
 * the whole script before any step runs; then a timer calls tick, which tries the current step
 * until runStep succeeds or the step's deadline passes. Widgets are looked up afresh at each try,
 * so one that appears late is met by a later try. Clicks and keys are posted to the event queue
 * and take effect after the tick that made them. A run ends with the finished or the failed
 * signal.
 */
#include "host/UiScript.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>

namespace host {

namespace {

// The verbs that start accepts. Each also needs its branch in runStep: a verb listed only here
// would wait until its deadline.
const QStringList kVerbs{QStringLiteral("timeout"), QStringLiteral("expect"), QStringLiteral("type"),
                         QStringLiteral("key"),     QStringLiteral("click"),  QStringLiteral("choose"),
                         QStringLiteral("focus"),   QStringLiteral("pause"),  QStringLiteral("frame")};

// The texts an item view shows, its top levels and their children.
bool modelShows(const QAbstractItemModel* model, const QModelIndex& parent, const QString& text, int depth) {
    // Only the first column is compared. With the depth of 3 that shows passes, the top rows and
    // three levels below them are searched.
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (model->data(index, Qt::DisplayRole).toString() == text) return true;
        if (depth > 0 && modelShows(model, index, text, depth - 1)) return true;
    }
    return false;
}

bool shows(QWidget* widget, const QString& text) {
    // Widgets that draw their own text name it for assistive tools.
    if (!widget->accessibleName().isEmpty() && widget->accessibleName() == text) return true;
    // The comparison is exact, so a text set with a mnemonic must be written with its ampersand.
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text() == text;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text() == text;
    // A line edit is recognised by its placeholder, not by what has been typed into it.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->placeholderText() == text;
    if (auto* view = qobject_cast<QAbstractItemView*>(widget))
        return view->model() && modelShows(view->model(), view->rootIndex(), text, 3);
    return false;
}

// Covers all top-level windows of the application, including open menus. The toolkit promises no
// order, so when several widgets match a step, which one is taken is open.
QList<QWidget*> visibleWidgets() {
    QList<QWidget*> widgets;
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->isVisible()) widgets << widget;
    return widgets;
}

// A left click at a point of the widget, posted as the window system would deliver it.
void postClick(QWidget* widget, const QPoint& at) {
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

// Without a text the receiver gets the key code alone, as for Tab or Escape.
void postKey(QWidget* widget, int key, const QString& text = {}) {
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

std::optional<int> namedKey(const QString& name) {
    if (name == u"Tab") return Qt::Key_Tab;
    if (name == u"Backtab") return Qt::Key_Backtab;
    if (name == u"Return") return Qt::Key_Return;
    if (name == u"Enter") return Qt::Key_Enter;
    if (name == u"Escape") return Qt::Key_Escape;
    return std::nullopt;
}

}  // namespace

void UiScript::startFromEnvironment(QWidget* window) {
    const QString path = qEnvironmentVariable("KORVANA_UI_SCRIPT");
    if (path.isEmpty()) return;
    // The window is also the parent, so the script object goes away with it.
    auto* script = new UiScript(window, path, window);
    // Queued: a script refused before the event loop runs ends it as soon as it starts.
    connect(script, &UiScript::failed, qApp, [] { QCoreApplication::exit(kFailedExitCode); }, Qt::QueuedConnection);
    script->start();
}

UiScript::UiScript(QWidget* window, QString scriptPath, QObject* parent)
    : QObject(parent),
      m_window(window),
      m_scriptPath(std::move(scriptPath)),
      m_report(m_scriptPath + QStringLiteral(".log")),
      m_windowAreas(nativeWindowAreas) {
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &UiScript::tick);
}

// Answers false when the script is refused, after failed has been emitted. A report that cannot be
// opened is only warned about: report then writes nothing and the steps still run.
bool UiScript::start() {
    if (!m_report.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        qWarning("ui script: cannot write its report %s", qPrintable(m_report.fileName()));
    QFile script(m_scriptPath);
    if (!script.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read the script %1: %2").arg(m_scriptPath, script.errorString()));
        return false;
    }
    if (script.size() > kMaxScriptBytes) {
        fail(QStringLiteral("the script %1 has %2 bytes, more than %3").arg(m_scriptPath).arg(script.size()).arg(kMaxScriptBytes));
        return false;
    }
    const QStringList lines = QString::fromUtf8(script.read(kMaxScriptBytes)).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming also removes the carriage return of a Windows line end.
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QString verb = line.section(u' ', 0, 0);
        // Everything after the first space is the argument, so "click Log in" looks for "Log in".
        // A verb alone has an empty argument and is refused.
        const QString argument = line.section(u' ', 1);
        bool valid = kVerbs.contains(verb) && !argument.isEmpty();
        if (valid && verb == u"key") valid = namedKey(argument).has_value();
        // Text that is not a number converts to 0 and is refused as well.
        if (valid && verb == u"timeout") valid = argument.toInt() > 0;
        if (!valid) {
            fail(QStringLiteral("line %1 is no step: %2").arg(i + 1).arg(line));
            return false;
        }
        m_steps << line;
        // Blank and comment lines count here, so messages name the line as an editor shows it.
        m_lineNumbers << i + 1;
    }
    report(QStringLiteral("start %1 steps").arg(m_steps.size()));
    // An empty script finishes inside this call, and the timer, whose tick needs a current step,
    // is never started.
    if (m_steps.isEmpty()) {
        report(QStringLiteral("done"));
        Q_EMIT finished();
    } else {
        m_timer.start();
    }
    return true;
}

// Runs at most one step each time, which gives the event loop a turn to deliver posted input
// before the next step looks at the widgets.
void UiScript::tick() {
    const QString& line = m_steps[m_next];
    if (!m_stepStarted) {
        m_stepStarted = true;
        // The deadline is taken once, at the first try, so a timeout step affects the steps after
        // it.
        m_deadline = QDeadlineTimer(m_timeoutMs);
        m_waitingFor.clear();
    }
    // False means not yet, not failed: the same step is tried again at the next tick.
    if (runStep(line.section(u' ', 0, 0), line.section(u' ', 1))) {
        report(QStringLiteral("ok %1: %2").arg(m_lineNumbers[m_next]).arg(line));
        ++m_next;
        m_stepStarted = false;
        // Written at once: the last step may end the program (a click on the window's close button).
        if (m_next == m_steps.size()) {
            m_timer.stop();
            report(QStringLiteral("done"));
            Q_EMIT finished();
        }
    } else if (m_deadline.hasExpired()) {
        QString reason = QStringLiteral("line %1 timed out after %2 ms: %3").arg(m_lineNumbers[m_next]).arg(m_timeoutMs).arg(line);
        if (!m_waitingFor.isEmpty()) reason += QStringLiteral(" (%1)").arg(m_waitingFor);
        fail(reason);
    }
}

bool UiScript::runStep(const QString& verb, const QString& argument) {
    if (verb == u"timeout") {
        // The script counts in seconds: "timeout 30" gives 30000 ms.
        m_timeoutMs = argument.toInt() * 1000;
        return true;
    }
    if (verb == u"expect") {
        for (QWidget* widget : visibleWidgets())
            if (shows(widget, argument)) return true;
        return false;
    }
    if (verb == u"type" || verb == u"key") {
        QWidget* target = QApplication::focusWidget();
        // When the application has no focus, the widget that the active window, or else the
        // script's own window, would focus is used.
        if (!target) target = (QApplication::activeWindow() ? QApplication::activeWindow() : m_window)->focusWidget();
        if (!target) return false;
        if (verb == u"key") {
            // start has refused unknown key names, so the optional holds a value here.
            postKey(target, *namedKey(argument));
        } else {
            for (const QChar c : argument) {
                const char16_t upper = c.toUpper().unicode();
                // Qt's key codes for letters equal the upper-case ASCII codes: "a" is sent as key
                // 0x41 with the text "a". Characters beyond ASCII have no such code here and are
                // carried by the text alone.
                postKey(target, upper < 0x80 ? int(upper) : int(Qt::Key_unknown), QString(c));
            }
        }
        return true;
    }
    if (verb == u"click") {
        for (QWidget* widget : visibleWidgets()) {
            auto* button = qobject_cast<QAbstractButton*>(widget);
            // A disabled button does not match, so the step waits for it to be enabled.
            if (button && button->isEnabled() && (button->text() == argument || button->objectName() == argument)) {
                postClick(button, button->rect().center());
                return true;
            }
        }
        return false;
    }
    if (verb == u"focus") {
        for (QWidget* widget : visibleWidgets()) {
            if (widget->objectName() != argument) continue;
            QWidget* field = widget;
            // The bit test accepts StrongFocus and WheelFocus, which include ClickFocus, but not
            // TabFocus. A container that takes no click focus stands for the first visible,
            // enabled child that does.
            if (!(field->focusPolicy() & Qt::ClickFocus)) {
                field = nullptr;
                for (QWidget* child : widget->findChildren<QWidget*>())
                    if (child->isVisible() && child->isEnabled() && (child->focusPolicy() & Qt::ClickFocus)) {
                        field = child;
                        break;
                    }
            }
            // The named widget exists but has nothing to focus yet; later tries look again.
            if (!field) return false;
            // A click gives the focus only when the window system delivers it; a posted one
            // does not, so the focus is given as the click would.
            field->activateWindow();
            field->setFocus(Qt::MouseFocusReason);
            postClick(field, field->rect().center());
            return true;
        }
        return false;
    }
    if (verb == u"choose") {
        // Only a menu that is already open is visible, so an earlier step has to open it.
        for (QWidget* widget : visibleWidgets()) {
            auto* menu = qobject_cast<QMenu*>(widget);
            if (!menu) continue;
            for (QAction* action : menu->actions()) {
                if (action->isEnabled() && action->text() == argument) {
                    // A menu entry is no widget of its own, so the click goes to the menu at the
                    // entry's place.
                    postClick(menu, menu->actionGeometry(action).center());
                    return true;
                }
            }
        }
        return false;
    }
    if (verb == u"pause") {
        // The file is looked for beside the script: "pause shot" waits for "shot.done" in the same
        // folder.
        const QString done = QFileInfo(m_scriptPath).dir().filePath(argument + QStringLiteral(".done"));
        // The step is tried many times but announced once. Whoever follows the report can act on
        // that line and then create the file; the step's deadline still applies meanwhile.
        if (!m_paused) {
            m_paused = true;
            report(QStringLiteral("pause %1").arg(argument));
        }
        if (!QFile::exists(done)) return false;
        m_paused = false;
        return true;
    }
    if (verb == u"frame") {
        for (QWidget* widget : visibleWidgets()) {
            if (widget->objectName() != argument) continue;
            // Kept so that a timeout can say what was still wrong at the last try.
            m_waitingFor = frameMismatch(widget);
            return m_waitingFor.isEmpty();
        }
        m_waitingFor = QStringLiteral("no visible widget %1").arg(argument);
        return false;
    }
    return false;
}

// Returns an empty text when the widget's left, top and width agree with the client area, and the
// client area's with the shown part of the window. Heights are not compared.
QString UiScript::frameMismatch(QWidget* widget) const {
    if (widget->window() != m_window) return QStringLiteral("%1 is not in the window").arg(widget->objectName());
    const std::optional<NativeWindowAreas> areas = m_windowAreas ? m_windowAreas(m_window) : std::nullopt;
    if (!areas) return QStringLiteral("the window system reports no window areas");
    // The toolkit's logical pixels scaled to the physical ones the window system counts.
    const qreal ratio = widget->devicePixelRatioF();
    const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
    // At a ratio of 1.5, a widget 800 logical pixels wide counts as 1200 physical ones.
    const QRect drawn(qRound(topLeft.x() * ratio), qRound(topLeft.y() * ratio), qRound(widget->width() * ratio),
                      qRound(widget->height() * ratio));
    // One pixel of difference is allowed for rounding: 1200 against 1201 passes, against 1202 it
    // does not.
    const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    const auto describe = [](const QRect& r) { return QStringLiteral("%1,%2, %3 wide").arg(r.left()).arg(r.top()).arg(r.width()); };
    const QRect& client = areas->client;
    const QRect& shown = areas->shown;
    if (!near(drawn.left(), client.left()) || !near(drawn.top(), client.top()) || !near(drawn.width(), client.width()))
        return QStringLiteral("%1 at %2; the client area at %3").arg(widget->objectName(), describe(drawn), describe(client));
    if (!near(client.left(), shown.left()) || !near(client.top(), shown.top()) || !near(client.width(), shown.width()))
        return QStringLiteral("the client area at %1; the window shows at %2").arg(describe(client), describe(shown));
    return {};
}

void UiScript::fail(const QString& reason) {
    // Stopped first, so no further tick tries the failed step again.
    m_timer.stop();
    qWarning("ui script: %s", qPrintable(reason));
    report(QStringLiteral("fail %1").arg(reason));
    Q_EMIT failed(reason);
}

void UiScript::report(const QString& line) {
    if (!m_report.isOpen()) return;
    m_report.write(line.toUtf8() + '\n');
    // Each line is flushed at once, so the report can be followed during the run and is complete
    // up to the last step if the program ends suddenly.
    m_report.flush();
}

}  // namespace host
