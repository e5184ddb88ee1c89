/*
 * Checks that random ids have the shape of a version 4 UUID without repeats in 500 draws, and that
 * newUniqueId keeps drawing until its callback says a candidate is free.
 */
#include "core/model/RecordIds.h"
#include "tests/support/TestRegistry.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

class RecordIdsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void uuidHasVersionAndVariantBits() {
        static const QRegularExpression shape(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QSet<QString> seen;
        for (int i = 0; i < 500; ++i) {
            const QString id = randomUuid();
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // A repeated id would merge in the set and leave fewer than 500.
        QCOMPARE(seen.size(), 500);
    }

    void uniqueIdIsDrawnAgainWhileTaken() {
        QStringList offered;
        const QString id = newUniqueId([&offered](const QString& candidate) {
            offered << candidate;
            // True means taken, so the fourth candidate is accepted.
            return offered.size() < 4;  // the first three draws are taken
        });
        QCOMPARE(offered.size(), 4);
        QCOMPARE(id, offered.last());
    }
};

KORVANA_TEST(RecordIdsTest)
#include "RecordIdsTest.moc"
