/*
 * Pins down that firstWhereOrNull gives the first matching element, or an empty optional when
 * nothing matches, the list is empty or the test function throws.
 */
#include "core/model/Permissions.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <stdexcept>

class FirstWhereOrNullTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstMatchOrNone() {
        const QList<int> values{3, 8, 10, 12};
        QCOMPARE(firstWhereOrNull(values, [](int v) { return v % 2 == 0; }), std::optional(8));
        QCOMPARE(firstWhereOrNull(values, [](int v) { return v > 100; }), std::nullopt);
        QCOMPARE(firstWhereOrNull(QList<int>{}, [](int) { return true; }), std::nullopt);
    }

    void failingTestGivesNone() {
        const QList<int> values{3, 0, 8};
        const auto dividesTwelve = [](int v) {
            if (v == 0) throw std::domain_error("division by zero");
            return 12 % v == 0 && v > 3;
        };
        // 3 divides 12 but is not above 3, then 0 throws; the exception must turn into an empty
        // optional and not escape.
        QCOMPARE(firstWhereOrNull(values, dividesTwelve), std::nullopt);
    }
};

KORVANA_TEST(FirstWhereOrNullTest)
#include "FirstWhereOrNullTest.moc"
