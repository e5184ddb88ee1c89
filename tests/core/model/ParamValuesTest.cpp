#include "core/model/ValueRecords.h"
#include "tests/support/TestRegistry.h"

#include <QTest>
#include <QThread>

#include <cmath>
#include <stdexcept>
#include <vector>

Q_DECLARE_METATYPE(QList<ParamDoubles::Entry>)

namespace {
QList<ParamDoubles::Entry> entries(std::initializer_list<const char*> names) {
    QList<ParamDoubles::Entry> out;
    double v = 1.5;
    for (const char* name : names) out.append({ParamName(QString::fromLatin1(name)), v++});
    return out;
}

QList<ParamDoubles::Entry> read(const ParamDoubles& values) {
    QList<ParamDoubles::Entry> out;
    for (const auto& [name, value] : values) out.append({name, value});
    return out;
}
}  // namespace

// A live record's values: names kept as one interned list per order of names, values as plain
// doubles (one inline, more in a block of their own).
class ParamValuesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entriesReadBackInTheirOrder_data() {
        QTest::addColumn<QList<ParamDoubles::Entry>>("given");
        QTest::newRow("none") << QList<ParamDoubles::Entry>();
        QTest::newRow("one (inline)") << entries({"kWh"});
        QTest::newRow("two") << entries({"kWh", "V"});
        QTest::newRow("ten") << entries({"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9"});
        QTest::newRow("the same names in another order") << entries({"V", "kWh"});
    }
    // Added one by one, set at once and copied: the same entries, in order; a copy is its own
    // (a change to it leaves the original as it was), and a moved-from value is empty.
    void entriesReadBackInTheirOrder() {
        QFETCH(QList<ParamDoubles::Entry>, given);
        ParamDoubles appended;
        for (const auto& entry : given) appended.append(entry);
        ParamDoubles assigned;
        assigned.append({ParamName(QStringLiteral("replaced")), 9});
        assigned.assign(given.constData(), given.size());
        QCOMPARE(read(appended), given);
        QCOMPARE(read(assigned), given);
        QCOMPARE(appended.size(), given.size());
        QVERIFY(appended == assigned);

        ParamDoubles copy = appended;
        QVERIFY(copy == appended);
        if (!given.isEmpty()) {
            copy.setValue(given.size() - 1, -7);
            QCOMPARE(appended.valueAt(given.size() - 1), given.last().second);
            QCOMPARE(copy.valueAt(given.size() - 1), -7.0);
            QVERIFY(!(copy == appended));
        }
        copy = assigned;  // over a value of the same size
        QCOMPARE(read(copy), given);

        ParamDoubles moved = std::move(copy);
        QCOMPARE(read(moved), given);
        QVERIFY(copy.isEmpty());  // NOLINT(bugprone-use-after-move): moved-from is empty
        moved.clear();
        QVERIFY(moved.isEmpty());
    }

    // Records are equal when they name the same parameters in the same order with equal values.
    void recordsCompareByNamesOrderAndValues() {
        const ParamDoubles a{{QStringLiteral("kWh"), 1}, {QStringLiteral("V"), 230}};
        QVERIFY(a == (ParamDoubles{{QStringLiteral("kWh"), 1}, {QStringLiteral("V"), 230}}));
        QVERIFY(!(a == (ParamDoubles{{QStringLiteral("V"), 230}, {QStringLiteral("kWh"), 1}})));
        QVERIFY(!(a == (ParamDoubles{{QStringLiteral("kWh"), 1}, {QStringLiteral("V"), 231}})));
        QVERIFY(!(a == (ParamDoubles{{QStringLiteral("kWh"), 1}})));
        QVERIFY(!(ParamDoubles{{QStringLiteral("x"), std::nan("")}} == ParamDoubles{{QStringLiteral("x"), std::nan("")}}));
        LiveValueRecord r;
        r.data = a;
        QCOMPARE(r.valueOf(QStringLiteral("V")), std::optional<double>(230));
        QCOMPARE(r.valueOf(ParamName(QStringLiteral("kWh"))), std::optional<double>(1));
        QCOMPARE(r.valueOf(QStringLiteral("A")), std::nullopt);
    }

    // Threads that read records of the same names at once arrive at the same lists.
    void threadsShareTheLists() {
        const QList<ParamDoubles::Entry> given = entries({"t0", "t1", "t2", "t3"});
        std::vector<ParamDoubles> made(8);
        QList<QThread*> threads;
        for (std::size_t t = 0; t < made.size(); ++t)
            threads << QThread::create([&given, &made, t] {
                for (int round = 0; round < 2000; ++round) {
                    ParamDoubles values;
                    for (const auto& entry : given) values.append(entry);
                    made[t] = values;
                }
            });
        for (QThread* thread : threads) thread->start();
        for (QThread* thread : threads) {
            QVERIFY(thread->wait(60'000));
            delete thread;
        }
        for (const ParamDoubles& values : made) QVERIFY(values == made.front());
    }

    // Names come from outside: the lists they make are bounded.
    void listsAreBounded() {
        QList<ParamName> names;
        for (int i = 0; i < 400; ++i) names << ParamName(QStringLiteral("b%1").arg(i));
        bool refused = false;
        qsizetype made = 0;
        try {
            for (const ParamName& first : std::as_const(names))
                for (const ParamName& second : std::as_const(names)) {
                    ParamDoubles values;
                    values.append({first, 1});
                    values.append({second, 2});
                    ++made;
                }
        } catch (const std::length_error&) {
            refused = true;
        }
        QVERIFY(refused);
        QVERIFY(made < ParamNameList::kMaxLists);
        QVERIFY(made > ParamNameList::kMaxLists / 2);
    }
};

KORVANA_TEST(ParamValuesTest)
#include "ParamValuesTest.moc"
