/*
 * Drives DeviceStore and ModelStore against an in-memory service to check what they send, in which
 * order, and what they refuse. A change goes from the store to sendAndApply, and the answer
 * callback hands the stored list back through set, which is how the change reaches the store's
 * list. Calls are wrapped by start, and settle has to succeed before the outcome's value or
 * failure is read. The service and the device store are shared by the tests and put back to a
 * known state by init.
 */
#include "core/model/RecordStores.h"
#include "core/model/JsonReadValue.h"
#include "tests/core/config/AsyncOutcome.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <qcoro/qcorosignal.h>

namespace {
// Stands in for the main service: records what a store sends and, unless told to hold its
// answers, answers at once by handing the stored list back to the store.
class FakeService : public QObject, public ConfigChangeSender {
    Q_OBJECT
public:
    struct Sent {
        QString section;
        Json payload;
    };
    // Filled before a request is held or fails, so it also counts requests that got no answer.
    QList<Sent> sent;
    bool holdAnswers = false;
    // Called only for a request that succeeds. It must be set by then, since calling an empty
    // std::function throws.
    std::function<void(const QString&, const Json&)> answer;  // applies what the service stored
    std::optional<QString> failWith;

    QCoro::Task<void> sendAndApply(QString section, Json payload) override {
        sent.push_back({section, payload});
        if (holdAnswers) co_await qCoro(this, &FakeService::released);
        if (failWith) throw std::runtime_error(failWith->toStdString());
        answer(section, payload);
    }
    // The signal reaches every coroutine waiting on it, so this frees a single request only as
    // long as one is waiting, which holds while a store sends its changes one at a time.
    void releaseOne() { Q_EMIT released(); }

Q_SIGNALS:
    void released();
};

Device serialDevice(const QString& id, qint64 deviceId, qint64 address) {
    Device d;
    d.id = id;
    d.deviceId = deviceId;
    d.name = QStringLiteral("Meter ") + QString::number(deviceId);
    d.address = address;
    d.modelId = QStringLiteral("m1");
    d.connectionType = ConnectionType::serial;
    d.serial = SerialSettings{QStringLiteral("COM1"), 9600, 8, 1.0, ParityType::none};
    d.interval = 60;
    return d;
}

DeviceModel model(const QString& id, bool isDefault) {
    DeviceModel m;
    m.id = id;
    m.isDefault = isDefault;
    m.name = QStringLiteral("Model ") + id;
    m.vendor = QStringLiteral("V");
    Register r;
    r.param = QStringLiteral("kWh");
    r.address = QStringLiteral("0x10");
    r.length = 2;
    m.listRegisters = {r};
    return m;
}

template <typename T>
QList<T> readList(const Json& array) {
    QList<T> list;
    for (const Json& j : array) list.push_back(T::fromJson(j));
    return list;
}
}  // namespace

class ListStoreTest : public QObject {
    Q_OBJECT

    FakeService m_service;
    // Declared after m_service, so it is destroyed before the service it was built with.
    std::unique_ptr<DeviceStore> m_devices;

private Q_SLOTS:
    // Qt Test calls this before each test. The callback looks up m_devices when it runs, so it
    // reaches the store of the current test. The last line fills the store through set, which
    // sends nothing, so sent is still empty when a test begins.
    void init() {
        m_service.sent.clear();
        m_service.holdAnswers = false;
        m_service.failWith.reset();
        m_devices = std::make_unique<DeviceStore>(m_service);
        m_service.answer = [this](const QString&, const Json& payload) { m_devices->set(readList<Device>(payload)); };
        m_devices->set({serialDevice(QStringLiteral("d1"), 1, 1)});
    }

    void changeSendsTheWholeListAndHoldsTheAnswer() {
        auto added = start(m_devices->add(serialDevice(QStringLiteral("given"), 2, 2)));
        QVERIFY(settle(added));
        QVERIFY(!added->failure);
        QVERIFY(added->value->id != QStringLiteral("given"));  // a fresh id, not the caller's
        QCOMPARE(m_service.sent.size(), 1);
        QCOMPARE(m_service.sent[0].section, QStringLiteral("device"));
        // The whole list goes out, d1 and the new device, not just the addition.
        QCOMPARE(m_service.sent[0].payload.size(), 2u);
        QCOMPARE(m_devices->list(), (QList{serialDevice(QStringLiteral("d1"), 1, 1), *added->value}));
    }

    void overlappingChangesBothSurvive() {
        m_service.holdAnswers = true;
        auto first = start(m_devices->add(serialDevice({}, 2, 2)));
        auto second = start(m_devices->add(serialDevice({}, 3, 3)));
        // Gives the second change a chance to run; without this, a count of 1 would not show that
        // it is really waiting.
        QCoreApplication::processEvents();
        // The second change waits for the first one's answer before it reads the list.
        QCOMPARE(m_service.sent.size(), 1);
        m_service.releaseOne();
        QTRY_COMPARE(m_service.sent.size(), 2);
        // d1 and both additions. Had the second change read the list before the first answer, it
        // would send two devices and the first addition would be lost.
        QCOMPARE(m_service.sent[1].payload.size(), 3u);
        // Answers are still being held, so the second request needs a release of its own.
        m_service.releaseOne();
        QVERIFY(settle(first) && settle(second));
        QVERIFY(!first->failure && !second->failure);
        QCOMPARE(m_devices->list().size(), 3);
    }

    void failedRequestChangesNothingAndFreesTheStore() {
        m_service.failWith = QStringLiteral("connection refused");
        auto failed = start(m_devices->add(serialDevice({}, 2, 2)));
        QVERIFY(settle(failed));
        QCOMPARE(failureAs<std::runtime_error>(failed).has_value(), true);
        QCOMPARE(m_devices->list().size(), 1);

        m_service.failWith.reset();
        // The failed change must give up its turn even though it ended in an exception, or this
        // one would wait forever.
        auto next = start(m_devices->add(serialDevice({}, 3, 3)));
        QVERIFY(settle(next));
        QVERIFY(!next->failure);
        QCOMPARE(m_devices->list().size(), 2);
    }

    void invalidChangeIsRefusedBeforeSending() {
        // Address 1 is taken on COM1.
        auto added = start(m_devices->add(serialDevice({}, 2, 1)));
        QVERIFY(settle(added));
        QCOMPARE(failureAs<DbErrorCode>(added), std::optional(DbErrorCode::conflict));
        QVERIFY(m_service.sent.isEmpty());
    }

    void unknownIdsSendNothing() {
        auto updated = start(m_devices->update(serialDevice(QStringLiteral("ghost"), 9, 9)));
        QVERIFY(settle(updated));
        QCOMPARE(failureAs<DbErrorCode>(updated), std::optional(DbErrorCode::notFound));
        auto removed = start(m_devices->removeById(QStringLiteral("ghost")));
        QVERIFY(settle(removed));
        QVERIFY(!removed->failure);
        // There are two layers: the outer optional says the call completed, the inner one holds
        // the removed device, or none for an unknown id.
        QVERIFY(removed->value.has_value());  // completed with none
        QVERIFY(!removed->value->has_value());
        QVERIFY(m_service.sent.isEmpty());
    }

    // The service hands out two devices with one deviceId: the store holds them as sent, and
    // only a change that ends the conflict goes out.
    void invalidListIsHeldAsSentAndOnlyFixesGoOut() {
        // The addresses 1 and 2 differ, so the shared deviceId 5 is the only conflict.
        const QList<Device> sentByService{serialDevice(QStringLiteral("x"), 5, 1), serialDevice(QStringLiteral("y"), 5, 2)};
        m_devices->set(sentByService);
        QCOMPARE(m_devices->list(), sentByService);
        QCOMPARE(m_devices->invalidReason(), std::optional(QStringLiteral("DbErrorCode.conflict")));

        // Changes that keep the conflict are refused with it; an unknown id is not a success.
        auto added = start(m_devices->add(serialDevice({}, 7, 3)));
        // Writes the first device back unchanged, so both still have deviceId 5. The addition
        // above uses a free deviceId and address, yet is refused too, because the resulting list
        // is judged as a whole.
        auto updated = start(m_devices->update(sentByService[0]));
        auto removedGhost = start(m_devices->removeById(QStringLiteral("ghost")));
        auto saved = start(m_devices->save(sentByService));
        QVERIFY(settle(added) && settle(updated) && settle(removedGhost) && settle(saved));
        for (const std::exception_ptr& failure : {added->failure, updated->failure, removedGhost->failure, saved->failure}) {
            QVERIFY(failure);
            try {
                std::rethrow_exception(failure);
            } catch (DbErrorCode code) {
                QCOMPARE(code, DbErrorCode::conflict);
            } catch (...) {
                QFAIL("another failure than the list's conflict");
            }
        }
        QVERIFY(m_service.sent.isEmpty());

        // Fixing the second device's deviceId ends the conflict: it goes out.
        Device fixed = sentByService[1];
        fixed.deviceId = 6;
        auto fix = start(m_devices->update(fixed));
        QVERIFY(settle(fix));
        QVERIFY(!fix->failure);
        QCOMPARE(m_service.sent.size(), 1);
        QCOMPARE(m_devices->list().size(), 2);
        QVERIFY(!m_devices->invalidReason());
    }

    void conflictingRecordCanBeDeleted() {
        m_devices->set({serialDevice(QStringLiteral("x"), 5, 1), serialDevice(QStringLiteral("y"), 5, 2)});
        auto removed = start(m_devices->removeById(QStringLiteral("y")));
        QVERIFY(settle(removed));
        QVERIFY(!removed->failure);
        QCOMPARE(removed->value->value().id, QStringLiteral("y"));
        QCOMPARE(m_service.sent.size(), 1);
        // Only x is left in the payload. Deleting either of the two ends the conflict, so the
        // change is allowed although the list was invalid before it.
        QCOMPARE(m_service.sent[0].payload.size(), 1u);
        QVERIFY(!m_devices->invalidReason());
    }

    void onlyUserModelsAreSent() {
        ModelStore models(m_service);
        const DeviceModel shipped = model(QStringLiteral("shipped"), true);
        // Replaces the callback from init, which would feed models to the device store. It refers
        // to locals of this test, so it must not be called after the test returns; init installs a
        // new one before the next test.
        m_service.answer = [&](const QString&, const Json& payload) {
            // The service keeps its own default models and stores the user models it got.
            models.set(QList{shipped} + readList<DeviceModel>(payload));
        };
        models.set({shipped, model(QStringLiteral("mine"), false)});
        // The list was set with the shipped model first, so this shows sorting and not the order
        // of insertion.
        QCOMPARE(models.sortedModels().first().id, QStringLiteral("mine"));

        auto added = start(models.add(model({}, false)));
        QVERIFY(settle(added));
        QVERIFY(!added->failure);
        QCOMPARE(m_service.sent.size(), 1);
        QCOMPARE(m_service.sent[0].section, QStringLiteral("model"));
        const QList<DeviceModel> sentModels = readList<DeviceModel>(m_service.sent[0].payload);
        QCOMPARE(sentModels.size(), 2);
        for (const DeviceModel& m : sentModels) QVERIFY(!m.isDefault);
        // One shipped model and two user models. If the store sent the shipped one as well, the
        // service's answer would hold it twice and the count would be 4.
        QCOMPARE(models.list().size(), 3);
    }
};

KORVANA_TEST(ListStoreTest)
#include "ListStoreTest.moc"
