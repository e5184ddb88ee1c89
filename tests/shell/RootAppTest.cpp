/*
 * Checks what RootApp shows while its start-up work runs, after it succeeds and after it throws.
 * Each test passes the root callbacks for the start-up task, the stored language, the gate inputs
 * and the gate pages, then waits for startupFinished in the event loop. The current language is
 * shared by the whole process, so it is put back to English between tests.
 */
#include "core/app/Localization.h"
#include "core/app/NotificationCenter.h"
#include "shell/RootApp.h"
#include "tests/support/TestRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <stdexcept>

namespace {
QCoro::Task<> finishLater(bool fail) {
    // Suspending here hands control back to the caller, so the root can be examined while it is
    // still loading. Both outcomes, the normal end and the exception, then arrive through the
    // event loop.
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    if (fail) throw std::runtime_error("Unable to load asset: assets/config.json");
}

// A page that re-translates itself and holds a text the user typed.
class TranslatedPage : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Empty until the first LanguageChange event arrives, so a filled caption proves that the
    // event reached this page.
    QString caption;

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange)
            caption = localText(languageOf(this), QStringLiteral("登入"), QStringLiteral("Đăng nhập"), QStringLiteral("Login"));
        QLineEdit::changeEvent(event);
    }
};

QString welcomeText(QWidget* root) {
    auto* label = root->findChild<QLabel*>(QStringLiteral("welcomeText"));
    // A missing label gives a null string, so the comparison in the test fails instead of
    // dereferencing null.
    return label ? label->text() : QString();
}
}  // namespace

class RootAppTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test function, even one that failed halfway, so a language set
    // by one test cannot leak into the next.
    void cleanup() { setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En)); }

    void startsInEnglishThenShowsTheGateInTheStoredLanguage() {
        // Captured by reference and declared before the root: the later assignment is what the
        // root reads next, and the variable outlives the callbacks.
        QString stored = QStringLiteral("zh_Hant");
        int gatesAsked = 0;
        RootApp root({[] { return finishLater(false); }, [&] { return stored; },
                      [&] {
                          ++gatesAsked;
                          return GateInputs{};
                      },
                      [](GatePage, QWidget* parent) { return new TranslatedPage(parent); }});
        QVERIFY(!root.ready());
        QCOMPARE(currentLanguage().kind(), KVLocalizations::Kind::En);
        QCOMPARE(welcomeText(&root), QStringLiteral("Welcome to"));  // the loading view
        QVERIFY(!root.gateView());
        // The spy can be attached after construction because the start-up task is still waiting
        // for its timer, which needs the event loop that wait() runs.
        QSignalSpy finished(&root, &RootApp::startupFinished);
        QVERIFY(finished.wait(2000));
        QVERIFY(root.ready());
        QVERIFY(!root.startupError());
        QCOMPARE(gatesAsked, 1);
        QCOMPARE(currentLanguage().kind(), KVLocalizations::Kind::ZhHant);
        QVERIFY(root.gateView());
        QCOMPARE(root.gateView()->currentPage(), std::optional<GatePage>(GatePage::Welcome));

        // A language change keeps the controller, the page and what was typed in it.
        auto* page = static_cast<TranslatedPage*>(root.gateView()->currentPageWidget());
        // Typed text exists only in this widget, so a page rebuilt on the language change would
        // lose it.
        page->setText(QStringLiteral("admin"));
        GateController* controller = root.gateController();
        stored = QStringLiteral("vi");
        postNotification(notifications::kLanguageDidChange);
        QTRY_COMPARE(currentLanguage().kind(), KVLocalizations::Kind::Vi);
        QCOMPARE(page->caption, QStringLiteral("Đăng nhập"));
        QCOMPARE(root.gateView()->currentPageWidget(), page);
        QCOMPARE(page->text(), QStringLiteral("admin"));
        QCOMPARE(root.gateController(), controller);
    }

    void failedStartShowsItsErrorAndNoGate() {
        bool gateAsked = false;
        RootApp root({[] { return finishLater(true); }, [] { return QStringLiteral("vi"); },
                      [&] {
                          gateAsked = true;
                          return GateInputs{};
                      },
                      {}});
        QSignalSpy finished(&root, &RootApp::startupFinished);
        // The signal also ends a failed start, so ready() and startupError() have to tell the two
        // outcomes apart.
        QVERIFY(finished.wait(2000));
        QVERIFY(!root.ready());
        QCOMPARE(root.startupError(), std::optional<QString>(QStringLiteral("Unable to load asset: assets/config.json")));
        auto* text = root.findChild<QLabel*>(QStringLiteral("startupErrorText"));
        // The root is never shown, so isVisible() would be false for every child; isVisibleTo()
        // asks whether the label would appear if the root did.
        QVERIFY(text && text->isVisibleTo(&root));
        QCOMPARE(text->text(), *root.startupError());
        // QLabel guesses the format by default, and an error message containing markup characters
        // could be rendered as rich text.
        QCOMPARE(text->textFormat(), Qt::PlainText);
        QVERIFY(!gateAsked);
        QVERIFY(!root.gateView());
        QCOMPARE(currentLanguage().kind(), KVLocalizations::Kind::En);  // never switched
    }
};

KORVANA_TEST(RootAppTest)
#include "RootAppTest.moc"
