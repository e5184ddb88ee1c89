/*
 * Checks NotificationCenter by what its observers write into one shared journal, whose order is
 * the order of the calls. A test registers Recorder members or keyed lambdas under a name, posts
 * to that name and compares the whole journal, so an extra, missing or misplaced call fails it.
 * The center is a single instance shared by the tests, which is why names are derived from the
 * running test function and the journal is cleared before each one. Failures thrown by observers
 * are followed into the log file instead of the journal.
 */
#include "core/app/Log.h"
#include "core/app/NotificationCenter.h"
#include "tests/support/LogFolder.h"
#include "tests/support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <memory>
#include <stdexcept>

namespace {
// Records its calls into a shared journal.
class Recorder : public QObject {
    Q_OBJECT
public:
    Recorder(QString tag, QStringList* journal) : m_tag(std::move(tag)), m_journal(journal) {}

    // A valid payload is written after the tag, as in "a=7" or "b=true"; a post without a payload
    // leaves the bare tag.
    void onEvent(QVariant payload) {
        *m_journal << m_tag + (payload.isValid() ? u'=' + payload.toString() : QString());
    }
    void onOther() { *m_journal << m_tag + QStringLiteral("-other"); }
    // Writes one entry on each side of a suspension, so a test can see whether another observer
    // was called in between. The first entry is written before the call returns, since a QCoro
    // task starts running at once.
    QCoro::Task<> onEventLater(QVariant) {
        *m_journal << m_tag + QStringLiteral("-start");
        QTimer timer;
        timer.start(20);
        co_await timer;
        *m_journal << m_tag + QStringLiteral("-end");
    }
    void fail(QVariant) { throw std::runtime_error("boom"); }
    void failWithSecret(QVariant) { throw std::runtime_error("refused {\"password\":\"hunter22\"}"); }
    // An int is not a std::exception, so a handler for that type alone would let it through.
    void failWithCode(QVariant) { throw 7; }
    // Throws after a suspension, so the exception arrives through the awaited task and not out of
    // the call itself.
    QCoro::Task<> failLater(QVariant) {
        QTimer timer;
        timer.start(1);
        co_await timer;
        throw std::runtime_error("late boom");
    }

private:
    QString m_tag;
    // Not owned: the journal belongs to the test object, which outlives the recorders made inside
    // its test functions.
    QStringList* m_journal;
};
}  // namespace

// Registration identity, delivery order and awaiting, failure isolation, changes during a post,
// and observers whose owner is gone.
class NotificationCenterTest : public QObject {
    Q_OBJECT

    NotificationCenter& center = NotificationCenter::instance();
    QStringList journal;

    // A name of this test function alone, so tests do not see each other's observers.
    static QString uniqueName() {
        // Valid only while a test function runs, as Qt has no current function name outside one.
        return QString::fromLatin1(QTest::currentTestFunction()) + QStringLiteral(".testNotification");
    }

    // Returns only once the whole post has finished. The wait runs an event loop, without which
    // the timers of the delayed observers would never fire.
    void post(const QString& name, const QVariant& payload = {}) {
        QCoro::waitFor(center.pushNotification(name, payload));
    }

private Q_SLOTS:
    void init() { journal.clear(); }

    void unknownOrEmptyNameCallsNothing() {
        const QString name = uniqueName();
        auto unknown = center.pushNotification(name);
        // With nobody to call, the task must be complete on return, without a turn of the event
        // loop.
        QVERIFY(unknown.isReady());
        Recorder a(QStringLiteral("a"), &journal);
        center.addObserver(name, &a, &Recorder::onEvent);
        // Leaves a name that was once known but has no observers, a different state from the name
        // never registered above.
        center.removeObserver(name, &a, &Recorder::onEvent);
        auto empty = center.pushNotification(name);
        QVERIFY(empty.isReady());
        QVERIFY(journal.isEmpty());
    }

    // An observer is identified by its name, its owner and its member or key together. A second
    // registration with the same three is dropped and the first stays, with its place in the
    // order.
    void sameCallbackIsRegisteredOnce() {
        const QString name = uniqueName();
        Recorder a(QStringLiteral("a"), &journal);
        Recorder b(QStringLiteral("b"), &journal);
        center.addObserver(name, &a, &Recorder::onEvent);
        center.addObserver(name, &a, &Recorder::onEvent);  // no effect
        center.addObserver(name, &b, &Recorder::onEvent);  // another owner: another observer
        center.addObserver(name, &a, &Recorder::onOther);  // another member: another observer
        center.addObserver(name, &a, "key", [this](QVariant) -> QCoro::Task<> {
            journal << QStringLiteral("keyed");
            co_return;
        });
        // The same key with a different callback: the journal must show "keyed" once and never
        // "keyed twice", so the key decides and not the function.
        center.addObserver(name, &a, "key", [this](QVariant) { journal << QStringLiteral("keyed twice"); });  // ignored
        center.addObserver(name, &b, "key", [this](const QVariant& v) { journal << QStringLiteral("b-keyed=") + v.toString(); });
        post(name, 7);
        QCOMPARE(journal, (QStringList{"a=7", "b=7", "a-other", "keyed", "b-keyed=7"}));

        journal.clear();
        center.removeObserver(name, &a, &Recorder::onEvent);
        center.removeObserver(name, &a, "key");
        center.removeObserver(name, &b, &Recorder::onOther);  // never registered: ignored
        post(name, true);
        QCOMPARE(journal, (QStringList{"b=true", "a-other", "b-keyed=true"}));
    }

    void observersAreAwaitedInOrder() {
        const QString name = uniqueName();
        Recorder slow(QStringLiteral("slow"), &journal);
        Recorder next(QStringLiteral("next"), &journal);
        center.addObserver(name, &slow, &Recorder::onEventLater);
        center.addObserver(name, &next, &Recorder::onEvent);
        auto task = center.pushNotification(name);
        QVERIFY(!task.isReady());  // waits on the slow observer
        // The second observer is not called until the first one's task has finished, not merely
        // until it has suspended.
        QCOMPARE(journal, QStringList{"slow-start"});
        QCoro::waitFor(task);
        QCOMPARE(journal, (QStringList{"slow-start", "slow-end", "next"}));
    }

    void failingObserverDoesNotStopTheOthers() {
        const QString name = uniqueName();
        Recorder bad(QStringLiteral("bad"), &journal);
        Recorder good(QStringLiteral("good"), &journal);
        // Four ways to fail come first: a throw from the call, one from a resumed task, one whose
        // text holds a password and one that is no std::exception. The good observer is last, so
        // its entry shows that delivery went on past all of them.
        center.addObserver(name, &bad, &Recorder::fail);
        center.addObserver(name, &bad, &Recorder::failLater);
        center.addObserver(name, &bad, &Recorder::failWithSecret);
        center.addObserver(name, &bad, &Recorder::failWithCode);
        center.addObserver(name, &good, &Recorder::onEvent);
        // The failures go to the application log like every other line, through its secret
        // filter, and not through Qt's messages (a second way out).
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        initLogger(dir.path());
        // Declared after the folder and so destroyed before it: the logger lets go of the folder
        // before it is deleted, also when a failed check returns early.
        const struct PutBack {
            ~PutBack() { resetLoggerForTests(); }
        } putBack;
        // Static because the handler must be a plain function pointer, so its lambda cannot
        // capture. The list therefore outlives the call and is cleared before use.
        static QStringList qtMessages;
        qtMessages.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) { qtMessages << message; });
        post(name);
        // Put back before the first check, since a failed check returns from the function and
        // would leave the handler installed for later tests.
        qInstallMessageHandler(previous);
        QCOMPARE(journal, QStringList{"good"});
        QCOMPARE(qtMessages, QStringList());
        const QString log = testsupport::logFolderText(dir.path());
        QVERIFY2(log.contains(QStringLiteral(": NotificationCenter pushNotification error: boom\n")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral(": NotificationCenter pushNotification error: late boom\n")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral(": NotificationCenter pushNotification error: refused {\"password\":\"(hidden)\"}")),
                 qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("hunter22")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral(": NotificationCenter pushNotification error: unknown error\n")), qPrintable(log));
    }

    void changesDuringAPostCountFromTheNextPost() {
        const QString name = uniqueName();
        Recorder b(QStringLiteral("b"), &journal);
        Recorder c(QStringLiteral("c"), &journal);
        Recorder self(QStringLiteral("self"), &journal);
        center.addObserver(name, &self, "once", [&](QVariant) -> QCoro::Task<> {
            journal << QStringLiteral("self");
            // The callback removes its own registration and then still reads its captures to add
            // the next observer, so the center must keep a running callback alive after its
            // removal.
            center.removeObserver(name, &self, "once");
            center.addObserver(name, &c, &Recorder::onEvent);
            co_return;
        });
        center.addObserver(name, &b, &Recorder::onEvent);
        post(name);
        // The observer added during this post is not called yet, and removing the running one does
        // not make the post skip the one after it.
        QCOMPARE(journal, (QStringList{"self", "b"}));
        journal.clear();
        post(name);
        QCOMPARE(journal, (QStringList{"b", "c"}));
    }

    void observerOfADestroyedOwnerIsNeverCalled() {
        const QString name = uniqueName();
        auto early = std::make_unique<Recorder>(QStringLiteral("early"), &journal);
        auto victim = std::make_unique<Recorder>(QStringLiteral("victim"), &journal);
        Recorder last(QStringLiteral("last"), &journal);
        center.addObserver(name, early.get(), &Recorder::onEvent);
        // Destroys the next observer's owner in the middle of the post.
        center.addObserver(name, early.get(), "killer", [&](QVariant) -> QCoro::Task<> {
            victim.reset();
            co_return;
        });
        center.addObserver(name, victim.get(), &Recorder::onEvent);
        center.addObserver(name, &last, &Recorder::onEvent);
        post(name);
        QCOMPARE(journal, (QStringList{"early", "last"}));
        // Four were registered and the destroyed owner had one of them, which leaves 3.
        QCOMPARE(center.observerCount(name), 3);

        journal.clear();
        // Takes two registrations with it, the plain one and the keyed one, so the count goes from
        // 3 to 1 after the next post.
        early.reset();  // never removed its observers
        post(name);
        QCOMPARE(journal, QStringList{"last"});
        QCOMPARE(center.observerCount(name), 1);
    }

    void ownerRemovesAllItsObservers() {
        const QString name = uniqueName();
        const QString other = name + QStringLiteral(".other");
        Recorder a(QStringLiteral("a"), &journal);
        Recorder b(QStringLiteral("b"), &journal);
        center.addObserver(name, &a, &Recorder::onEvent);
        center.addObserver(other, &a, &Recorder::onOther);
        center.addObserver(name, &b, &Recorder::onEvent);
        // Names no notification, so it has to reach the owner's observers under both names while
        // leaving the other owner's in place.
        center.removeObservers(&a);
        post(name);
        post(other);
        QCOMPARE(journal, QStringList{"b"});
    }
};

KORVANA_TEST(NotificationCenterTest)
#include "NotificationCenterTest.moc"
