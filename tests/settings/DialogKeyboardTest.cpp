// Every dialog of the application from the keyboard alone, one row each: where the focus is when
// it opens, that typed text lands there, which button Enter presses, and what Escape does.

#include "alarms/AlarmEditors.h"
#include "boards/BoardEditors.h"
#include "boards/ControlTiles.h"
#include "boards/ItemEditors.h"
#include "boards/PageImages.h"
#include "boards/StyleEditors.h"
#include "core/app/GlobalReset.h"
#include "core/app/Localization.h"
#include "core/model/AppConfig.h"
#include "reports/PriceExpressionEditor.h"
#include "reports/ReportItemEditor.h"
#include "settings/AccountsPage.h"
#include "settings/BackupRestoreActions.h"
#include "settings/ConnectionDialogs.h"
#include "settings/DeviceEditor.h"
#include "settings/InformationPage.h"
#include "settings/ModelsPage.h"
#include "settings/RegisterEditor.h"
#include "settings/RemoteAccessPage.h"
#include "settings/RemoteUserDetailPage.h"
#include "shell/PageTreeEditors.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/PickerFields.h"
#include "tests/shell/PopupDriver.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TestRegistry.h"
#include "trend/TrendItemEditor.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {
// Starts a dialog over the window; what it gives holds the coroutine that waits for the dialog.
using Opener = std::function<std::shared_ptr<void>(QWidget* window)>;

// A dialog that fails to open says why.
template <typename T>
QCoro::Task<void> reported(QCoro::Task<T> task) {
    // Nothing awaits these tasks, so an exception is turned into a log line here. If it came
    // before the dialog appeared, openRow() times out with null and the cause stands in the log
    // just above the failed check.
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qWarning("the dialog failed: %s", e.what());
    } catch (...) {
        qWarning("the dialog failed");
    }
}

// Drops the result type so that openers for tasks of bool, of an account or of nothing fit the one
// Opener signature. The shared_ptr<void> remembers how to destroy the task it was made from, so
// releasing the holder releases the task.
template <typename T>
std::shared_ptr<void> held(QCoro::Task<T> task) {
    return std::make_shared<QCoro::Task<void>>(reported(std::move(task)));
}

// Opens the dialog the function makes, the way its owner does: its cancel button closes it.
std::shared_ptr<void> opened(ContentDialog* dialog, QAbstractButton* cancel) {
    // With WA_DeleteOnClose the dialog may be gone before the holder is released. The guard then
    // reads null, and both the cancel handler and the deleter below do nothing instead of touching
    // freed memory.
    QPointer<ContentDialog> guard(dialog);
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, [guard] {
        if (guard) guard->reject();
    });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    // A shared_ptr made from null with a deleter still runs that deleter when its last copy goes.
    // The holder therefore tests false although it owns the dialog: don't use its truth value to
    // tell whether something was opened.
    return std::shared_ptr<void>(nullptr, [guard](void*) { delete guard.data(); });
}

// The three save stubs finish at once and report success without storing anything, so pressing
// Save in these dialogs takes the path of an accepted value.
QCoro::Task<bool> savedTitle(QString) { co_return true; }
QCoro::Task<bool> savedHost(QString) { co_return true; }
QCoro::Task<bool> savedPort(qint64) { co_return true; }

QList<Device> noDevices() { return {}; }

// Gives dev-1 "Feeder 1" and dev-2 "Feeder 2", both with the parameters Ua and Ia. The rows that
// choose a device and a parameter with the Down key need entries to move to, which noDevices()
// can't offer.
QList<Device> twoDevices() {
    QList<Device> devices;
    for (int i = 1; i <= 2; ++i) {
        Device d;
        d.id = QStringLiteral("dev-%1").arg(i);
        d.deviceId = i;
        d.name = QStringLiteral("Feeder %1").arg(i);
        d.params = {QStringLiteral("Ua"), QStringLiteral("Ia")};
        devices << d;
    }
    return devices;
}

// The table is built on the first call and shared by both tests. A new entry gets its Tab walk
// without further work, since tabFollowsTheScreen_data() lists the whole map, but its focus and
// Enter rules are checked only once keyboardRule_data() has a row of the same name.
std::map<QString, Opener>& openers() {
    static std::map<QString, Opener> table = [] {
        std::map<QString, Opener> t;
        // There is no task to keep here, so the holder is empty. The dialog is found through
        // ContentDialog::topDialog() and closed by closeAll(), as for the remote host and remote
        // port entries.
        t["message"] = [](QWidget* w) {
            showMessageDialog(w, QStringLiteral("Close"), QStringLiteral("Backup finished"));
            return std::shared_ptr<void>();
        };
        t["confirmation"] = [](QWidget* w) {
            return held(showConfirmDialog(w, QStringLiteral("Cancel"), QStringLiteral("Delete"),
                                          QStringLiteral("Delete Account")));
        };
        t["multi-select"] = [](QWidget* w) {
            return held(runMultiSelectDialog(w, QStringLiteral("Permission"),
                                             {QStringLiteral("Device"), QStringLiteral("Model")}, {0},
                                             QStringLiteral("Cancel"), QStringLiteral("Done")));
        };
        t["value write"] = [](QWidget* w) {
            // The make function hands back a dialog that is not yet open, so opened() has to show
            // it and wire its cancel button. That button is looked up by object name: renaming
            // "writeCancel" leaves the lookup null and the button unconnected.
            ContentDialog* d = makeValueWriteDialog(w, QStringLiteral("Set-point"), 0, 100, 1, std::nullopt,
                                                    [](qint64) {}, {});
            return opened(d, d->findChild<QPushButton*>(QStringLiteral("writeCancel")));
        };
        t["binary write"] = [](QWidget* w) {
            ContentDialog* d = makeBinaryWriteDialog(w, QStringLiteral("Pump"), false, [](bool) {}, {});
            return opened(d, d->findChild<QPushButton*>(QStringLiteral("writeCancel")));
        };
        t["application title"] = [](QWidget* w) {
            auto* d = new AppTitleDialog(w, QStringLiteral("Title"), QString(), &savedTitle, {});
            return opened(d, d->cancelButton());
        };
        t["account editor"] = [](QWidget* w) {
            Account root;
            root.id = QStringLiteral("id-root");
            root.username = QStringLiteral("root");
            root.role = AccountRole::root;
            return held(openAccountEditor(w, root, QStringLiteral("Add Account")));
        };
        t["device editor"] = [](QWidget* w) { return held(openDeviceEditor(w, QStringLiteral("Add Device"))); };
        t["model editor"] = [](QWidget* w) { return held(openModelEditor(w, QStringLiteral("Add Model"))); };
        t["register editor"] = [](QWidget* w) {
            return held(openRegisterEditor(w, {}, {}, {}, QStringLiteral("Add Register")));
        };
        t["serial settings"] = [](QWidget* w) {
            return held(openSerialSettingsDialog(w, std::nullopt, QStringLiteral("Serial port")));
        };
        t["tcp settings"] = [](QWidget* w) { return held(openTcpSettingsDialog(w, std::nullopt)); };
        t["backup sections"] = [](QWidget* w) {
            BackupRestoreOption all;
            // Sets the flag of each section in kBackupSections, so a section added to that list is
            // switched on here too.
            for (BackupSection s : kBackupSections) all.flag(s) = true;
            return held(openBackupSelectionDialog(w, all));
        };
        t["remote host"] = [](QWidget* w) {
            openHostDialog(w, &savedHost, QStringLiteral("Host"), QString());
            return std::shared_ptr<void>();
        };
        t["remote port"] = [](QWidget* w) {
            openPortDialog(w, &savedPort, QStringLiteral("Port"), std::nullopt);
            return std::shared_ptr<void>();
        };
        t["folder editor"] = [](QWidget* w) {
            return held(runFolderEditor(w, QStringLiteral("Add Folder"), FeatureType::dashboard, std::nullopt, nullptr));
        };
        t["level range"] = [](QWidget* w) {
            return held(openLevelRangeDialog(w, std::nullopt, QStringLiteral("Warning")));
        };
        t["range alarm editor"] = [](QWidget* w) {
            return held(openRangeAlarmEditor(w, noDevices(), QStringLiteral("Add Range Alarm")));
        };
        t["param item editor"] = [](QWidget* w) {
            return held(showParamItemEditor(w, noDevices(), true, true, QStringLiteral("Add Item")));
        };
        t["param item editor with devices"] = [](QWidget* w) {
            return held(showParamItemEditor(w, twoDevices(), true, true, QStringLiteral("Add Item")));
        };
        t["value control editor"] = [](QWidget* w) {
            return held(showValueControlEditor(w, noDevices(), QStringLiteral("Value control")));
        };
        t["text style editor"] = [](QWidget* w) {
            return held(showTextStyleEditor(w, std::nullopt, QStringLiteral("Text style")));
        };
        t["dashboard board editor"] = [](QWidget* w) {
            return held(showDashboardBoardEditor(w, noDevices(), QStringLiteral("Add Board")));
        };
        t["price expression editor"] = [](QWidget* w) {
            return held(openPriceExpressionEditor(w, QStringLiteral("Price #1"), {PriceTimeMode::daily}, std::nullopt));
        };
        t["report item editor"] = [](QWidget* w) {
            return held(runReportItemEditor(w, QStringLiteral("Add Item"), std::nullopt, nullptr));
        };
        t["trend item editor"] = [](QWidget* w) {
            return held(runTrendItemEditor(w, QStringLiteral("Add Item"), std::nullopt, nullptr));
        };
        t["image confirmation"] = [](QWidget* w) {
            return held(imageConfirmDialog(w, QStringLiteral("Cancel"), QStringLiteral("Submit"), QByteArray()));
        };
        t["available port"] = [](QWidget* w) {
            // The scan answers at once with two fixed paths, so the row doesn't depend on the
            // serial ports of the machine running the test. keyboardRule_data() expects Enter to
            // press the entry showing the first of them, /dev/ttyS0.
            SerialPortScan scan = []() -> QCoro::Task<QList<SerialPortInfo>> {
                QList<SerialPortInfo> ports(2);
                ports[0].path = QStringLiteral("/dev/ttyS0");
                ports[1].path = QStringLiteral("/dev/ttyS1");
                co_return ports;
            };
            return held(pickAvailablePort(w, scan));
        };
        return t;
    }();
    return table;
}

// The focus widget, or its nearest ancestor inside the dialog, that has the name or class.
bool focusIsOn(QWidget* focus, ContentDialog* dialog, const QString& expected) {
    // The walk stops below the dialog, so the dialog's own name or class never matches, and a null
    // focus gives false. inherits() accepts base classes too: "QLineEdit" matches a subclass of
    // it, and "QWidget" matches whatever widget in the dialog has the focus.
    for (QWidget* w = focus; w && w != dialog; w = w->parentWidget())
        if (w->objectName() == expected || w->inherits(expected.toLatin1().constData())) return true;
    return false;
}

// Builds the failure text from the focus widget outwards, at most four levels, each as class#name:
// "QLineEdit#usernameField < QWidget#" and so on. Null is accepted because a lost focus is one of
// the failures it reports.
QString focusDescription(QWidget* focus) {
    if (!focus) return QStringLiteral("(no focus)");
    QStringList path;
    for (QWidget* w = focus; w && path.size() < 4; w = w->parentWidget())
        path << QString::fromLatin1(w->metaObject()->className()) + u'#' + w->objectName();
    return path.join(QStringLiteral(" < "));
}

// A widget that is neither a line edit nor a spin box, or a null one, gives an empty string, so
// the check for typed text fails there instead of crashing.
QString textOf(QWidget* w) {
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
    if (auto* box = qobject_cast<QAbstractSpinBox*>(w)) return box->text();
    return {};
}

// The button showing the text: its own text, or a label inside it.
QAbstractButton* buttonShowing(ContentDialog* dialog, const QString& text) {
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        // findChildren() also returns hidden buttons, such as those on a page not on show; one
        // with the same text must not be taken for the button the user sees.
        if (!b->isVisible()) continue;
        if (b->text() == text) return b;
        for (QLabel* label : b->findChildren<QLabel*>())
            if (label->text() == text) return b;
    }
    return nullptr;
}

// The rectangles of the two widgets in the coordinates of their nearest common ancestor, each
// as the ancestor's child that holds it (a scroll panel's contents count at the panel's place,
// wherever it is scrolled to).
std::pair<QRect, QRect> placesOf(QWidget* a, QWidget* b) {
    // Starts at a's parent and climbs until the ancestor holds b as well. Both widgets must be in
    // the same window, or the climb ends at null. For a field in a scroll panel and a Save button
    // outside it, the common ancestor is the one around both, and the field is placed by the
    // panel's rectangle.
    QWidget* common = a->parentWidget();
    while (common && !common->isAncestorOf(b)) common = common->parentWidget();
    // Climbs to the direct child of the common ancestor, whose geometry() is in that ancestor's
    // coordinates. This makes the two returned rectangles comparable however deep the widgets lie.
    auto holder = [common](QWidget* w) {
        while (w->parentWidget() != common) w = w->parentWidget();
        return w->geometry();
    };
    return {holder(a), holder(b)};
}

// Whether b comes right after a on the screen: below it, or beside it on its right.
bool followsOnScreen(QWidget* a, QWidget* b) {
    // A container and a widget inside it have no order by position. Going in from the container
    // counts as forward, and coming back out to it counts as backward.
    if (a->isAncestorOf(b)) return true;
    if (b->isAncestorOf(a)) return false;
    const auto [ra, rb] = placesOf(a, b);
    // QRect::bottom() and right() are the last pixel inside, and two more pixels of overlap are
    // tolerated. With a at top 10 and height 30, bottom is 39, so b counts as below from top 37
    // on, wherever it lies horizontally. That lets a step go from the end of one line to the start
    // of the next.
    const bool below = rb.top() >= ra.bottom() - 2;
    const bool sameLine = rb.top() < ra.bottom() && ra.top() < rb.bottom();
    return below || (sameLine && rb.left() >= ra.right() - 2);
}

// Names the nearest ancestor with a useful object name, passing over the "qt_" names Qt gives to
// its internal parts, such as a spin box's inner line edit. With no such name it falls back to the
// widget's own class.
QString nameOf(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(u"qt_")) return p->objectName();
    return QString::fromLatin1(w->metaObject()->className());
}

void closeAll() {
    // Closing one dialog can leave or bring up another, so the list is read again after the events
    // have run. The limit of five rounds keeps a dialog that won't close from hanging the run.
    for (int round = 0; round < 5 && !ContentDialog::openDialogs().isEmpty(); ++round) {
        for (ContentDialog* d : ContentDialog::openDialogs()) d->reject();
        QCoreApplication::processEvents();
    }
}
}  // namespace

// Both tests open a dialog by its table name through openRow(), over one window and one logged-in
// fixture made in initTestCase(). No dialog may outlive its row, because openRow() takes whatever
// is on top as the one it has just opened.
class DialogKeyboardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_fixture;
    // Parent of the dialogs. It must go before m_fixture, which cleanupTestCase() sees to by
    // resetting the two in that order.
    std::unique_ptr<QWidget> m_window;

    ContentDialog* openRow(const QString& row, std::shared_ptr<void>& holder) {
        // at() throws for a name missing from the table, so a misspelt row doesn't pass unnoticed.
        // The holder belongs to the caller, who keeps it for as long as the dialog is in use.
        holder = openers().at(row)(m_window.get());
        // A dialog opened from a coroutine may appear only after the event loop has run, so this
        // polls for up to three seconds. It returns null on timeout, which callers must check.
        ContentDialog* dialog = nullptr;
        (void)QTest::qWaitFor([&] { return (dialog = ContentDialog::topDialog()) != nullptr; }, 3000);
        return dialog;
    }

private Q_SLOTS:
    void initTestCase() {
        applyAppTheme(*qApp);
        // The fixture needs an account named root, since the login that follows uses that name.
        m_fixture = std::make_unique<ShellFixture>(
            Json{{"account", Json::array({ShellFixture::account("root", "secret", "root")})}});
        m_fixture->login(QStringLiteral("root"));
        // The configuration file's defaults (the fraction digits the alarm editors offer).
        destroyGlobalForTests(appConfigHolder);
        appConfigHolder.set(new AppConfigHolder(loadAppConfigsNow(QStringLiteral("/nonexistent/config.json"))));
        m_window = std::make_unique<QWidget>();
        m_window->resize(1200, 860);
        m_window->show();
        // QApplication::focusWidget() is null while no window of the application is active, so
        // without this wait the focus checks could fail for reasons outside the dialogs.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    // Qt Test calls this after each data row, a failed one included, so a dialog left open by an
    // early return can't be mistaken for the next row's.
    void cleanup() { closeAll(); }
    void cleanupTestCase() {
        // Dialogs close first, while the window they stand over and the fixture behind them still
        // exist.
        closeAll();
        m_window.reset();
        m_fixture.reset();
        destroyGlobalForTests(appConfigHolder);
    }

    void keyboardRule_data() {
        QTest::addColumn<QString>("focus");    // object name or class of the first focus (or an ancestor)
        QTest::addColumn<QString>("typed");    // typed there and found in its text; none: not a text box
        QTest::addColumn<QString>("primary");  // the button Enter presses
        QTest::addColumn<bool>("escapeCloses");
        // The row name does double duty: keyboardRule() reads it back as the current data tag and
        // looks the opener up by it, so it must match a key of openers() exactly.
        const auto row = [](const char* name, const char* focus, const char* typed, const char* primary, bool escape) {
            QTest::newRow(name) << QString::fromUtf8(focus) << QString::fromUtf8(typed) << QString::fromUtf8(primary)
                                << escape;
        };
        row("message", "QPushButton", "", "Close", true);
        row("confirmation", "kvConfirm", "", "Delete", true);
        row("multi-select", "kvSelectAll", "", "Done", true);
        // The typed 55 lies within the 0 to 100 the opener passes, so the box can take it.
        row("value write", "WholeNumberBox", "55", "Send", true);
        row("binary write", "writeSwitch", "", "Send", true);
        row("application title", "appTitleField", "Plant 7", "Save", true);
        row("account editor", "usernameField", "operator", "Save", true);
        row("device editor", "QLineEdit", "Boiler", "Save", true);
        row("model editor", "QLineEdit", "Meter", "Save", true);
        row("register editor", "QLineEdit", "kWh", "Done", true);
        row("serial settings", "serialPort", "/dev/ttyUSB0", "Done", true);
        row("tcp settings", "QLineEdit", "10.0.0.2", "Done", true);
        row("backup sections", "QCheckBox", "", "Continue", true);
        row("remote host", "QLineEdit", "plant.example", "Save", true);
        row("remote port", "QLineEdit", "8443", "Save", true);
        row("folder editor", "QLineEdit", "Hall A", "Save", true);
        row("level range", "QLineEdit", "12", "Done", true);
        // An empty typed text skips the typing check; the first stop here is a combo box, not a
        // text field.
        row("range alarm editor", "QComboBox", "", "Save", true);
        row("param item editor", "QLineEdit", "Flow", "Done", true);
        row("value control editor", "QLineEdit", "Valve", "Done", true);
        // "QWidget" matches whatever has the focus, so for this row and the price expression
        // editor the focus check asks only that it is inside the dialog.
        row("text style editor", "QWidget", "", "Done", true);
        row("dashboard board editor", "QLineEdit", "Energy", "Save", true);
        row("price expression editor", "QWidget", "", "Save", true);
        row("report item editor", "QLineEdit", "Monthly", "Save", true);
        row("trend item editor", "QLineEdit", "Flow trend", "Save", true);
        // The one row where Escape must leave the dialog open.
        row("image confirmation", "imageSubmit", "", "Submit", false);
        row("available port", "availablePort", "", "/dev/ttyS0", true);
    }

    void tabFollowsTheScreen_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("before");  // fields whose next entry is picked before the walk
        // The opener's name goes in a column of its own, not in the tag, because the two rows
        // added below have tags that are not keys of the table.
        for (const auto& [name, opener] : openers()) QTest::newRow(name.toUtf8().constData()) << name << QString();
        // Fields put in place after the dialog opened: the parameter field made again for the device.
        QTest::newRow("param item editor, device chosen") << "param item editor with devices" << "itemDevice";
        // The fields are handled from left to right, so the device is chosen before the parameter
        // field is looked for; choosing it makes that field anew.
        QTest::newRow("param item editor, device and parameter chosen")
            << "param item editor with devices" << "itemDevice itemParam";
    }
    // Tab goes through every stop of the dialog once, each below the one before or on its
    // right, and from the last back to the first.
    void tabFollowsTheScreen() {
        QFETCH(QString, opener);
        QFETCH(QString, before);
        std::shared_ptr<void> holder;
        QPointer<ContentDialog> dialog = openRow(opener, holder);
        QVERIFY2(dialog, "no dialog opened");
        for (const QString& field : before.split(u' ', Qt::SkipEmptyParts)) {
            // Tab to the field, then Down picks its next entry.
            for (int i = 0; i < 30 && !focusIsOn(QApplication::focusWidget(), dialog, field); ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(focusIsOn(QApplication::focusWidget(), dialog, field), qPrintable(field));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            // Lets whatever the choice has queued take place, so the walk starts on the fields as
            // they finally stand.
            QCoreApplication::processEvents();
        }
        // The walk may begin anywhere on the circle: at the opening focus, or at the last field
        // picked above. The checks below don't rely on it being the topmost stop.
        QWidget* first = QApplication::focusWidget();
        QVERIFY(first && dialog->isAncestorOf(first));
        QList<QPointer<QWidget>> visited{first};
        // Eighty presses bound the walk. A dialog with a single stop comes back to it on the first
        // press and leaves with one entry in the list; a circle not closed by then fails the
        // comparison after the loop.
        for (int i = 0; i < 80; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            QVERIFY2(now && dialog->isAncestorOf(now), qPrintable(focusDescription(now)));
            if (now == first) break;
            QVERIFY2(!visited.contains(now), qPrintable(QStringLiteral("visited twice: ") + nameOf(now)));
            visited << now;
        }
        QCOMPARE(QApplication::focusWidget(), first);
        // Round the circle every step goes down or right but one: from the last stop to the first.
        QStringList backwards;
        // The modulo pairs the last stop with the first, so the closing step is judged like the
        // others.
        for (qsizetype i = 0; i < visited.size(); ++i) {
            QWidget* from = visited[i];
            QWidget* to = visited[(i + 1) % visited.size()];
            if (from != to && !followsOnScreen(from, to)) backwards << nameOf(from) + QStringLiteral(" then ") + nameOf(to);
        }
        // For Name, Port and Save stacked in that order only Save to Name goes back, which makes
        // one. Were Tab to go Name, Save, Port, both Save to Port and Port to Name would go back,
        // which makes two and fails. A single stop is paired with itself and skipped, hence zero.
        QVERIFY2(backwards.size() == (visited.size() > 1 ? 1 : 0), qPrintable(backwards.join(QStringLiteral("; "))));
        // Every field, box and button on show is on the way.
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w);
            // Leaves out what Tab isn't meant to stop at: hidden or disabled widgets, those that
            // take focus by click only or not at all, and those that pass their focus on to a
            // proxy.
            if (!field || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) continue;
            bool reached = false;
            // A widget inside a visited one counts as reached, since the keyboard gets to it
            // through the control around it.
            for (const QPointer<QWidget>& v : std::as_const(visited)) reached = reached || v == w || (v && v->isAncestorOf(w));
            QVERIFY2(reached, qPrintable(QStringLiteral("never reached: ") + nameOf(w)));
        }
    }

    // The dialog opens with the keyboard in its first input (its primary button when it has
    // none), typed text lands there, Enter presses the primary button and no other, and Escape
    // cancels where the dialog may be dismissed.
    void keyboardRule() {
        QFETCH(QString, focus);
        QFETCH(QString, typed);
        QFETCH(QString, primary);
        QFETCH(bool, escapeCloses);
        const QString name = QString::fromLatin1(QTest::currentDataTag());

        std::shared_ptr<void> holder;
        QPointer<ContentDialog> dialog = openRow(name, holder);
        QVERIFY2(dialog, "no dialog opened");
        QWidget* first = QApplication::focusWidget();
        QVERIFY2(first && dialog->isAncestorOf(first), qPrintable(focusDescription(first)));
        QVERIFY2(focusIsOn(first, dialog, focus), qPrintable(focusDescription(first)));
        if (!typed.isEmpty()) {
            // With a null widget Qt Test sends the keys to whatever holds the keyboard, as real
            // typing would, so text going astray is noticed. The cast picks the QWidget overload
            // over the QWindow one.
            QTest::keyClicks(static_cast<QWidget*>(nullptr), typed);
            // Looks for the typed text within the whole, which allows for text already there or
            // added by the control, such as a spin box's suffix.
            QVERIFY2(textOf(QApplication::focusWidget()).contains(typed),
                     qPrintable(textOf(QApplication::focusWidget())));
        }

        QAbstractButton* expected = buttonShowing(dialog, primary);
        QVERIFY2(expected, qPrintable(primary));
        // All visible buttons are watched, not just the expected one, so that a second button
        // answering Enter is caught. QSignalSpy can't be copied or moved, so the vector holds it
        // by pointer.
        std::vector<std::pair<QAbstractButton*, std::unique_ptr<QSignalSpy>>> spies;
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
            if (b->isVisible()) spies.emplace_back(b, std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked));
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        QStringList pressed;
        // The expected button is listed by its caption and others as name/text, so a failed
        // comparison shows which button took the key. An empty list means that Enter pressed
        // nothing.
        for (const auto& [button, spy] : spies)
            if (spy->count() > 0) pressed << (button == expected ? primary : button->objectName() + u'/' + button->text());
        QCOMPARE(pressed, QStringList{primary});
        // Enter may have closed the dialog or left it open, for example when the input is not
        // accepted. It must be gone before the second opening, or openRow() could find the old one
        // on top.
        closeAll();
        holder.reset();

        // Escape gets a fresh dialog, because the Enter press above has already used up the first.
        dialog = openRow(name, holder);
        QVERIFY(dialog);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
        if (escapeCloses) {
            // Closed means either deleted or merely hidden, depending on how the dialog is owned,
            // and it may take some turns of the event loop.
            QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), 3000);
        } else {
            // One pass of the event loop gives a queued close its chance to happen before the
            // dialog is checked to be still there. cleanup() then closes it with reject(), which
            // doesn't go through the key.
            QCoreApplication::processEvents();
            QVERIFY(dialog && dialog->isVisible());
        }
    }
};

KORVANA_TEST(DialogKeyboardTest)
#include "DialogKeyboardTest.moc"
