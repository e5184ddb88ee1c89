#include "core/app/OptionalJson.h"

#include "core/app/JsonValue.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

// A document that may be absent, held behind a pointer: callers see std::optional<Json>.
class OptionalJsonTest : public QObject {
    Q_OBJECT
private slots:
    void absentIsNotNull() {
        const OptionalJson absent;
        const OptionalJson none = std::nullopt;
        const OptionalJson null = Json(nullptr);
        QVERIFY(!absent.has_value());
        QVERIFY(!bool(none));
        QVERIFY(absent == std::nullopt);
        QVERIFY(absent == none);
        QVERIFY(null.has_value());
        QVERIFY(null->is_null());
        QVERIFY(!(absent == null));
        QVERIFY(!(null == absent));
        QVERIFY_THROWS_EXCEPTION(std::bad_optional_access, absent.value());
    }

    // A copy owns its own document: changing one leaves the other as it was.
    void copiesAreDeep() {
        OptionalJson a = Json{{"k", Json::array({1, 2})}};
        OptionalJson b = a;
        QVERIFY(a == b);
        (*b)["k"].push_back(3);
        QCOMPARE((*a)["k"].size(), std::size_t(2));
        QCOMPARE((*b)["k"].size(), std::size_t(3));
        QVERIFY(!(a == b));
        a = b;
        QVERIFY(a == b);
        b->clear();
        QCOMPARE((*a)["k"].size(), std::size_t(3));
        OptionalJson moved = std::move(a);
        QCOMPARE(moved.value()["k"].size(), std::size_t(3));
        moved = std::nullopt;
        QVERIFY(!moved.has_value());
    }

    // Assigning a part of the held document (or the holder to itself) keeps the value.
    void assigningFromItselfKeepsTheValue() {
        OptionalJson held = Json{{"inner", Json{{"x", 1}}}};
        held = (*held)["inner"];
        QCOMPARE(held->value("x", 0), 1);
        const OptionalJson& same = held;
        held = same;
        QCOMPARE(held->value("x", 0), 1);
        held = Json(std::move((*held)["x"]));
        QCOMPARE(held->get<int>(), 1);
    }
};

KORVANA_TEST(OptionalJsonTest)
#include "OptionalJsonTest.moc"
