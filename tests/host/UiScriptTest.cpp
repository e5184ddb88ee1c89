// The script of user steps that smoke tests play against a built korvana: a small form filled
// from its first field by keyboard, a button clicked, an entry chosen from a button's menu, a
// pause held until its file appears, a widget's place checked against the client area the window
// system reports (a shifted or narrower client area fails, naming both); scripts that are no scripts refused with their line, and a
// wait that never ends failing by its time.

#include "host/UiScript.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A window like a sign-up card: a title, a search field that takes the focus first, a name field
// inside its frame, a password field, a submit button and a language button with its menu.
struct FormWindow {
    // Owns every widget below through its layout, so the raw pointers stay valid exactly as long
    // as this window does.
    QWidget window;
    QLineEdit* search = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* password = nullptr;
    QString submitted;
    QString chosen;

    FormWindow() {
        auto* layout = new QVBoxLayout(&window);
        auto* title = new QLabel(QStringLiteral("Sign up"));
        title->setObjectName(QStringLiteral("formTitle"));
        layout->addWidget(title);
        search = new QLineEdit;
        layout->addWidget(search);
        auto* frame = new QFrame;
        frame->setObjectName(QStringLiteral("nameField"));
        // The edit has no object name of its own: a script can name only the frame, and `focus
        // nameField` has to reach the edit inside it.
        name = new QLineEdit(frame);
        (new QVBoxLayout(frame))->addWidget(name);
        layout->addWidget(frame);
        // No label and no object name here, so `expect Password` has only the placeholder text to
        // match.
        password = new QLineEdit;
        password->setPlaceholderText(QStringLiteral("Password"));
        layout->addWidget(password);
        // Return in this field joins both texts with a slash, so one string shows that each text
        // landed in its own field.
        QObject::connect(password, &QLineEdit::returnPressed, &window, [this] { submitted = name->text() + u'/' + password->text(); });
        auto* submit = new QPushButton(QStringLiteral("Submit"));
        // Keeps the button out of the Tab order, and a click on it leaves the focus where it was.
        submit->setFocusPolicy(Qt::NoFocus);
        QObject::connect(submit, &QPushButton::clicked, &window, [this] { submitted = QStringLiteral("clicked"); });
        layout->addWidget(submit);
        auto* language = new QToolButton;
        language->setObjectName(QStringLiteral("languageMenu"));
        language->setText(QStringLiteral("ENG"));
        // A press opens the menu at once and the button has no action of its own; Qt does not
        // return from showing the menu until it closes, so the `choose` step has to run while it
        // is still open.
        language->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(language);
        // The lambda copies the code and the button pointer, because the loop variable and the
        // constructor's locals are gone by the time an entry is triggered.
        for (const QString& code : {QStringLiteral("ENG"), QStringLiteral("VN")})
            QObject::connect(menu->addAction(code), &QAction::triggered, &window, [this, language, code] {
                chosen = code;
                // Shows the choice on the button, where a later `expect VN` can find it once the
                // menu has closed.
                language->setText(code);
            });
        language->setMenu(menu);
        layout->addWidget(language);
        window.resize(400, 300);
        window.show();
    }
};

// Reads the report that a script run leaves beside its script, as the script's path plus ".log". A
// report that cannot be opened gives an empty list, so a test may poll before it exists; `first()`
// and `last()` need at least one line. Skipping empty parts keeps the final newline from counting
// as a line.
QStringList reportLines(const QString& scriptPath) {
    QFile file(scriptPath + QStringLiteral(".log"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The file name is fixed, so a second call with the same directory replaces the first script. The
// file is closed on return, which puts the bytes on disk before a script object opens the path. An
// empty path means it could not be opened.
QString writeScript(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath(QStringLiteral("script.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    file.write(text);
    return path;
}

}  // namespace

// Each test builds its own form and temporary directory, so no focus, text or report carries over.
// Spies are attached before `start()`, since a refused script emits `failed` before that call
// returns.
class UiScriptTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fillsAFormByKeyboardAndChoosesFromAMenu() {
        FormWindow form;
        QTemporaryDir dir;
        const QString path = writeScript(dir, "# a comment, then an empty line\n\n"
                                              "expect Sign up\n"
                                              "expect Password\n"
                                              "focus nameField\n"
                                              "type Đồng hồ 1\n"
                                              "key Tab\n"
                                              "type s3cret\n"
                                              "key Return\n"
                                              "click languageMenu\n"
                                              "choose VN\n"
                                              "expect VN\n");
        host::UiScript script(&form.window, path);
        QSignalSpy finished(&script, &host::UiScript::finished);
        QSignalSpy failed(&script, &host::UiScript::failed);
        QVERIFY(script.start());
        // Waits for either outcome, so a failing script ends the wait at once and the next check
        // prints its report.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size() + failed.size(), 1, 10000);
        QVERIFY2(failed.isEmpty(), qPrintable(reportLines(path).join(u'\n')));

        QVERIFY(form.search->text().isEmpty());  // the focus went where the script put it
        QCOMPARE(form.name->text(), QStringLiteral("Đồng hồ 1"));
        QCOMPARE(form.password->text(), QStringLiteral("s3cret"));
        QCOMPARE(form.submitted, QStringLiteral("Đồng hồ 1/s3cret"));  // Enter in the last field
        QCOMPARE(form.chosen, QStringLiteral("VN"));
        const QStringList lines = reportLines(path);
        // Twelve lines less the comment and the empty one.
        QCOMPARE(lines.first(), QStringLiteral("start 10 steps"));
        QCOMPARE(lines.at(1), QStringLiteral("ok 3: expect Sign up"));  // the file's own line numbers
        QCOMPARE(lines.last(), QStringLiteral("done"));
        // The start line, one line for each of the 10 steps, and the closing "done".
        QCOMPARE(lines.size(), 12);
    }

    void clicksButtonsByTextOnlyWhenEnabled() {
        FormWindow form;
        // The language button is a QToolButton, so the submit button is the only QPushButton to
        // find and needs no name.
        auto* submit = form.window.findChild<QPushButton*>();
        submit->setEnabled(false);
        QTemporaryDir dir;
        // The timeout is in seconds. A disabled button is not an error at once: the click waits
        // for it to be enabled and fails only when that second is over.
        const QString path = writeScript(dir, "timeout 1\nclick Submit\n");
        host::UiScript script(&form.window, path);
        QSignalSpy failed(&script, &host::UiScript::failed);
        QVERIFY(script.start());
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 5000);
        QVERIFY(form.submitted.isEmpty());

        submit->setEnabled(true);
        host::UiScript again(&form.window, path);
        QSignalSpy finished(&again, &host::UiScript::finished);
        QVERIFY(again.start());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
        // Polled, so the click may still be delivered after `finished` was emitted.
        QTRY_COMPARE(form.submitted, QStringLiteral("clicked"));
    }

    void refusesWhatIsNoScript_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown step") << QByteArray("expect Sign up\nwave hello\n") << QStringLiteral("line 2 is no step: wave hello");
        QTest::newRow("step without its text") << QByteArray("\nexpect\n") << QStringLiteral("line 2 is no step: expect");
        QTest::newRow("unknown key") << QByteArray("key F13\n") << QStringLiteral("line 1 is no step: key F13");
        QTest::newRow("timeout not a number") << QByteArray("timeout soon\n") << QStringLiteral("line 1 is no step: timeout soon");
        QTest::newRow("timeout not positive") << QByteArray("timeout 0\n") << QStringLiteral("line 1 is no step: timeout 0");
        // One byte over the bound, and all of it a single comment line, so nothing but the size
        // can be the reason for refusing it.
        QTest::newRow("larger than its bound")
            << QByteArray(host::UiScript::kMaxScriptBytes + 1, '#') << QStringLiteral("more than 65536");
    }
    void refusesWhatIsNoScript() {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        FormWindow form;
        QTemporaryDir dir;
        const QString path = writeScript(dir, text);
        host::UiScript script(&form.window, path);
        QSignalSpy failed(&script, &host::UiScript::failed);
        QVERIFY(!script.start());
        // Checked without waiting: the refusal has to be signalled from within `start()`.
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.first().first().toString().contains(reason), qPrintable(failed.first().first().toString()));
        QVERIFY(reportLines(path).last().startsWith(QStringLiteral("fail ")));
    }

    void failsAMissingScriptAndAWaitThatNeverEnds() {
        FormWindow form;
        QTemporaryDir dir;
        host::UiScript missing(&form.window, dir.filePath(QStringLiteral("none.txt")));
        QSignalSpy missingFailed(&missing, &host::UiScript::failed);
        QVERIFY(!missing.start());
        QVERIFY(missingFailed.first().first().toString().startsWith(QStringLiteral("cannot read the script")));

        const QString path = writeScript(dir, "timeout 1\nexpect Sign up\nexpect Welcome\n");
        host::UiScript script(&form.window, path);
        QSignalSpy failed(&script, &host::UiScript::failed);
        QVERIFY(script.start());
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 5000);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("line 3 timed out after 1000 ms: expect Welcome"));
        QVERIFY(reportLines(path).contains(QStringLiteral("ok 2: expect Sign up")));
    }

    // What a window system would report, relative to where the title is drawn (physical pixels):
    // the client area moved by `moved` and wider by `wider`, the window shown around it grown by
    // `frame` on every side.
    void framesAWidgetAgainstTheWindowAreas_data() {
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QPoint>("moved");
        QTest::addColumn<int>("wider");
        QTest::addColumn<int>("frame");
        QTest::addColumn<QString>("failure");
        QTest::newRow("where it is drawn") << true << QPoint(0, 0) << 0 << 0 << QString();
        // One pixel of difference in position and width is tolerated, as rounding scaled
        // coordinates can produce it.
        QTest::newRow("a pixel off from scaling") << true << QPoint(1, -1) << 1 << 0 << QString();
        QTest::newRow("client area inset in the window shown")
            << true << QPoint(0, 0) << 0 << 4 << QStringLiteral("the client area at 13,13, 378 wide; the window shows at 9,9, 386 wide");
        // The title is drawn at 13,13, so moving the area down by 19 gives 13 + 19 = 32.
        QTest::newRow("client area lower than drawn") << true << QPoint(0, 19) << 0 << 0 << QStringLiteral("the client area at 13,32,");
        // 378 - 320 = 58 wide.
        QTest::newRow("client area narrower") << true << QPoint(0, 0) << -320 << 0 << QStringLiteral("the client area at 13,13, 58 wide");
        QTest::newRow("none reported") << false << QPoint(0, 0) << 0 << 0 << QStringLiteral("reports no window areas");
    }
    void framesAWidgetAgainstTheWindowAreas() {
        QFETCH(bool, reported);
        QFETCH(QPoint, moved);
        QFETCH(int, wider);
        QFETCH(int, frame);
        QFETCH(QString, failure);
        FormWindow form;
        QVERIFY(QTest::qWaitForWindowExposed(&form.window));
        auto* title = form.window.findChild<QLabel*>(QStringLiteral("formTitle"));
        QTemporaryDir dir;
        const QString path = writeScript(dir, "timeout 1\nframe formTitle\n");
        host::UiScript script(&form.window, path);
        // Pins the title's global position, without which the numbers in the rows would depend on
        // where the window was placed. The areas below are computed when asked for, so they follow
        // this move.
        form.window.move(0, 0);  // the places named in the expected texts
        script.setWindowAreas([&](QWidget* window) -> std::optional<NativeWindowAreas> {
            // An empty answer stands for a window system that reports nothing; any window other
            // than the form gets it too.
            if (!reported || window != &form.window) return std::nullopt;
            const qreal ratio = title->devicePixelRatioF();
            const QPoint topLeft = title->mapToGlobal(QPoint(0, 0));
            const QRect client(qRound(topLeft.x() * ratio) + moved.x(), qRound(topLeft.y() * ratio) + moved.y(),
                               qRound(title->width() * ratio) + wider, qRound(title->height() * ratio));
            // The window shown comes first, then the client area. With a frame of 4, a client area
            // at 13,13 and 378 wide gives a window at 13 - 4 = 9 and 378 + 2 * 4 = 386 wide.
            return NativeWindowAreas{client.adjusted(-frame, -frame, frame, frame), client};
        });
        QSignalSpy finished(&script, &host::UiScript::finished);
        QSignalSpy failed(&script, &host::UiScript::failed);
        QVERIFY(script.start());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size() + failed.size(), 1, 5000);
        // A row without a failure text is one that must pass.
        if (failure.isEmpty()) {
            QVERIFY2(failed.isEmpty(), qPrintable(reportLines(path).join(u'\n')));
        } else {
            QCOMPARE(failed.size(), 1);
            const QString reason = failed.first().first().toString();
            // The opening bracket is part of the check: the measured areas follow the usual
            // timeout message inside it.
            QVERIFY2(reason.startsWith(QStringLiteral("line 2 timed out after 1000 ms: frame formTitle (")), qPrintable(reason));
            QVERIFY2(reason.contains(failure), qPrintable(reason));
        }
    }

    void aPauseLastsUntilItsFileAppears() {
        FormWindow form;
        QTemporaryDir dir;
        const QString path = writeScript(dir, "pause shot\nexpect Sign up\n");
        host::UiScript script(&form.window, path);
        QSignalSpy finished(&script, &host::UiScript::finished);
        QVERIFY(script.start());
        QTRY_VERIFY(reportLines(path).contains(QStringLiteral("pause shot")));
        // Long enough for a pause that ended by itself to show up as a finished script.
        QTest::qWait(500);
        QCOMPARE(finished.size(), 0);
        // The file carries the pause's name and lies in the script's directory; it stays empty, as
        // its existence alone ends the pause.
        QFile done(dir.filePath(QStringLiteral("shot.done")));
        QVERIFY(done.open(QIODevice::WriteOnly));
        done.close();
        QTRY_COMPARE(finished.size(), 1);
        // Counts whole lines equal to this text, so the repeated looks for the file must not write
        // the announcement again.
        QCOMPARE(reportLines(path).count(QStringLiteral("pause shot")), 1);  // announced once
    }
};

KORVANA_TEST(UiScriptTest)
#include "UiScriptTest.moc"
