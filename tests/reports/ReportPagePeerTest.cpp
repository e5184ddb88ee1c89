// Report pages against the peer of the main service (device 1 with "kWh" and "V"): configured
// and saved in configuration mode, generated in normal mode, viewed and exported. Expected
// figures come from the peer's generator, worked out here in whole hundredths: the value of
// parameter p at record index i is ((37 i + 11 len(p)) mod 1000) / 10 + 0.25, and a value
// interpolated at time t is the one at index t div 1000.

#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/app/Localization.h"
#include "core/model/ConfigRepository.h"
#include "core/model/LocalSettingsStore.h"
#include "core/service/ApiClient.h"
#include "core/service/RequestKinds.h"
#include "reports/ReportConfigForm.h"
#include "reports/ReportPage.h"
#include "reports/ReportResultView.h"
#include "shell/PlaceholderPages.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/PickerFields.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Toast.h"
#include "tests/shell/PopupDriver.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/KeyboardDriver.h"
#include "tests/support/PeerClient.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XlsxReader.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using testsupport::awaitTask;
using testsupport::chooseComboEntry;

namespace {
const QString kWh = QStringLiteral("kWh");

qint64 peerHundredths(qint64 index, const QString& param) {
    return ((index * 37 + param.size() * 11) % 1000) * 10 + 25;
}
qint64 interpolatedHundredths(qint64 timeMs, const QString& param) { return peerHundredths(timeMs / 1000, param); }
qint64 hundredths(const QVariant& value) { return qRound64(value.toDouble() * 100); }

Json reportNode(const char* id, const char* name, Json config) {
    return Json{{"id", id}, {"parentId", nullptr}, {"name", name}, {"editable", true},
                {"icon", nullptr}, {"content", {{"config", std::move(config)}}}, {"type", "report"}};
}

Json costConfig() {
    return Json{{"deviceId", 1},
                {"fractionDigits", 2},
                {"params", {"kWh", "V"}},
                {"currency", "usd"},
                {"price", 2.0},
                {"priceExpressions", Json::array({{{"expression", "Daily 08:00-17:00"}, {"price", 3.0}},
                                                  {{"expression", "Weekly Sat|00:00-Mon|00:00"}, {"price", 1.0}}})},
                {"timeAccuracy", 3600},
                {"type", "cost"}};
}

Json monitoringConfig(const char* dataType) {
    return Json{{"deviceId", 1}, {"fractionDigits", 2}, {"params", {"kWh", "V"}}, {"dataType", dataType},
                {"type", "param"}};
}

Json usageConfig() {
    return Json{{"deviceId", 1}, {"fractionDigits", 2}, {"params", {"kWh", "V"}}, {"timeAccuracy", 3600},
                {"type", "usage"}};
}

// The text of every cell of a grid row, and of a column's raw values.
QStringList visibleToastTitles(const QWidget* window) {
    QStringList titles;
    for (ToastBar* toast : visibleToasts(window)) titles << toast->title();
    return titles;
}

// Types a date and hour into a picker as a user does: a double click on the year selects it,
// the digits are typed (each full part moves on to the next), and Tab leaves the box.
void typeDateTime(QWidget* field, const QDateTime& value) {
    auto* edit = field->findChild<QDateTimeEdit*>();
    QVERIFY(edit);
    QCOMPARE(edit->displayFormat(), QStringLiteral("yyyy-MM-dd HH"));
    // On the year's digits, received by the text box there as a real click is.
    const QPoint onYear(20, edit->height() / 2);
    QWidget* under = edit->childAt(onYear);
    QVERIFY(under);
    QTest::mouseDClick(under, Qt::LeftButton, {}, under->mapFrom(edit, onYear));
    QCOMPARE(edit->currentSection(), QDateTimeEdit::YearSection);
    QTest::keyClicks(edit, value.toString(QStringLiteral("yyyyMMddHH")));
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(edit->dateTime(), value);
}

// The price buckets of the cost configuration over a day: a weekend day is all at the weekly
// price, a weekday at the daily price from 08:00 to 17:00 and the default price around it.
QList<std::tuple<QDateTime, QDateTime, qint64>> costBucketsOf(const QDateTime& day, const QDateTime& to) {
    if (day.date().dayOfWeek() >= 6) return {{day, to, 1}};
    return {{day, day.addSecs(8 * 3600), 2}, {day.addSecs(8 * 3600), day.addSecs(17 * 3600), 3}, {day.addSecs(17 * 3600), to, 2}};
}

QString cellRef(int column, int row) { return QChar(u'A' + column) + QString::number(row); }

QVariant rawValue(ReportGridView* grid, int row, int column) {
    return grid->model()->index(row, column).data(ReportGridModel::SortRole);
}
QString cellText(ReportGridView* grid, int row, int column) {
    return grid->model()->index(row, column).data().toString();
}
}  // namespace

Q_DECLARE_METATYPE(KVLocalizations::Kind)

class ReportPagePeerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PeerProcess> m_peer;

    void reload() { testsupport::reloadConfig(*configRepository); }
    // A report page filling a window of 1200x800 on screen, for the keyboard walks.
    static ReportPage* showInWindow(std::shared_ptr<ReportItemNode> node, bool editable, QWidget& window) {
        auto* column = new QVBoxLayout(&window);
        auto* page = new ReportPage(std::move(node), editable, &window);
        column->addWidget(page);
        window.resize(1200, 800);
        window.show();
        return page;
    }
    std::shared_ptr<ReportItemNode> storeReport(Json node) {
        m_peer->control("POST", QStringLiteral("/_control/config"),
                        Json{{"changes", {{"report", Json::array({std::move(node)})}}}});
        reload();
        return std::dynamic_pointer_cast<ReportItemNode>(configRepository->nodesOf(FeatureType::report).first());
    }
    // The report page of a node in normal mode, "Yesterday" chosen and generated.
    std::unique_ptr<ReportPage> generated(const std::shared_ptr<ReportItemNode>& node, const QString& range) {
        auto page = std::make_unique<ReportPage>(node, false);
        page->resize(1200, 800);
        page->show();
        ReportConfigForm* form = page->form();
        if (!form) return page;
        chooseComboEntry(form->findChild<QComboBox*>(QStringLiteral("reportRange")), range);
        if (!form->generateButton()->isEnabled()) return page;
        QTest::mouseClick(form->generateButton(), Qt::LeftButton);
        (void)QTest::qWaitFor([&page] { return page->result() != nullptr; }, 15000);  // the caller checks the result
        return page;
    }

private Q_SLOTS:
    void initTestCase() {
        applyAppTheme(*qApp);
        m_peer = testsupport::startPeerClient(m_dir.path());
        QVERIFY(m_peer);
        testsupport::storeAccounts(*m_peer, Json::array({testsupport::account("r", "root", "root")}));
        testsupport::installLocalSettings(m_dir.path(), nullptr, QStringLiteral("root"));
        testsupport::installConfigRepository();
    }
    void cleanupTestCase() {
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
        fileDialogs() = FileDialogs{};
        destroyGlobalForTests(configRepository);
        destroyGlobalForTests(localSettingsStore);
        m_peer.reset();
    }
    void init() { setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En)); }

    // Configuration mode: the saved values read-only, then edited and saved to the service. Each
    // kind starts from a report of that kind with every field open; the fields are set as a
    // user does (a choice in a list, a number typed), and what the service then stores is read.
    void configurationIsEditedAndSaved_data() {
        QTest::addColumn<QString>("initial");  // the stored configuration
        QTest::addColumn<QStringList>("edits");  // "field=entry", in order
        QTest::addColumn<QString>("stored");   // what the service holds afterwards (those keys)
        QTest::newRow("usage") << R"({"deviceId": null, "fractionDigits": null, "params": null,
                                      "timeAccuracy": null, "type": "usage"})"
                               << QStringList{"reportDevice=Main feeder (ID 1)", "reportAccuracy=1 hour"}
                               << R"({"deviceId": 1, "timeAccuracy": 3600})";
        QTest::newRow("cost") << R"({"deviceId": null, "fractionDigits": null, "params": null, "currency": null,
                                     "price": null, "priceExpressions": null, "timeAccuracy": null, "type": "cost"})"
                              << QStringList{"reportDevice=Main feeder (ID 1)", "reportAccuracy=15 minutes",
                                             "reportCurrency=VND", "reportPrice=0.15", "reportFractionDigits=0"}
                              << R"({"deviceId": 1, "timeAccuracy": 900, "currency": "vnd", "price": 0.15,
                                     "fractionDigits": 0})";
        QTest::newRow("monitoring") << R"({"deviceId": null, "fractionDigits": null, "params": null,
                                           "dataType": null, "type": "param"})"
                                    << QStringList{"reportDevice=Main feeder (ID 1)", "reportDataType=Summary",
                                                   "reportFractionDigits=1"}
                                    << R"({"deviceId": 1, "dataType": "summary", "fractionDigits": 1})";
    }
    void configurationIsEditedAndSaved() {
        QFETCH(QString, initial);
        QFETCH(QStringList, edits);
        QFETCH(QString, stored);
        auto node = storeReport(reportNode("r1", "Edited", Json::parse(initial.toStdString())));
        ReportPage page(node, true);
        page.resize(1000, 800);
        page.show();
        ReportConfigForm* form = page.form();
        QVERIFY(form->editButton());
        QVERIFY(!form->generateButton() && !form->saveButton());
        QVERIFY(!form->findChild<SelectFieldBase*>(QStringLiteral("reportDevice"))->comboBox()->isEnabled());
        QVERIFY(!form->findChild<QComboBox*>(QStringLiteral("reportRange")));
        QTest::mouseClick(static_cast<QAbstractButton*>(form->editButton()), Qt::LeftButton);
        QTRY_VERIFY(page.form() && page.form() != form && page.form()->saveButton());
        for (const QString& edit : edits) {
            const QString name = edit.section(u'=', 0, 0), entry = edit.section(u'=', 1);
            // A choice may build the form again: the field is looked up in the form as it stands.
            QTRY_VERIFY(page.form()->findChild<QWidget*>(name));
            QWidget* field = page.form()->findChild<QWidget*>(name);
            if (auto* select = qobject_cast<SelectFieldBase*>(field)) {
                chooseComboEntry(select->comboBox(), entry);
            } else {
                auto* text = qobject_cast<AppTextField*>(field);
                QVERIFY2(text, qPrintable(name));
                QTest::mouseClick(text->lineEdit(), Qt::LeftButton);
                QTest::keyClicks(text->lineEdit(), entry);
            }
        }
        QTest::mouseClick(page.form()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(page.form() && !page.form()->saveButton(), 10000);
        reload();
        const auto saved = std::dynamic_pointer_cast<ReportItemNode>(configRepository->nodesOf(FeatureType::report).first());
        const Json config = std::visit([](const auto& c) { return c.toJson(); }, saved->content.config);
        const Json expected = Json::parse(stored.toStdString());
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            const Json actual = config.contains(it.key()) ? config[it.key()] : Json();
            QVERIFY2(actual == it.value(), (it.key() + ": " + actual.dump()).c_str());
        }
    }

    // Normal mode: Generate waits for a range, then the cost grid of yesterday follows the
    // price buckets, each amount and the total to the cent.
    void costReportOfYesterday() {
        auto node = storeReport(reportNode("r2", "Energy cost", costConfig()));
        ReportPage page(node, false);
        page.resize(1200, 800);
        page.show();
        QVERIFY(!page.form()->generateButton()->isEnabled());  // no range yet
        chooseComboEntry(page.form()->findChild<QComboBox*>(QStringLiteral("reportRange")), QStringLiteral("Yesterday"));
        QVERIFY(page.form()->generateButton()->isEnabled());
        QTest::mouseClick(page.form()->generateButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(page.result(), 15000);
        ReportResultView* result = page.result();
        const auto& state = std::get<ReportResultState>(page.controller()->state());
        const QDateTime day = QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0));
        QCOMPARE(state.query.from, day);
        ReportGridView* grid = result->grid();
        QVERIFY(grid);
        const auto buckets = costBucketsOf(day, state.query.to);
        QCOMPARE(grid->model()->rowCount(), int(buckets.size()));
        qint64 total = 0;
        for (int i = 0; i < buckets.size(); ++i) {
            const auto [start, end, price] = buckets[i];
            const qint64 a = interpolatedHundredths(start.toMSecsSinceEpoch(), kWh);
            const qint64 b = interpolatedHundredths(end.toMSecsSinceEpoch(), kWh);
            QCOMPARE(cellText(grid, i, 0), formatDateTime(start));
            QCOMPARE(hundredths(rawValue(grid, i, 3)), a);
            QCOMPARE(hundredths(rawValue(grid, i, 4)), b);
            QCOMPARE(hundredths(rawValue(grid, i, 5)), b - a);
            QCOMPARE(hundredths(rawValue(grid, i, 7)), (b - a) * price);
            QVERIFY(cellText(grid, i, 7).startsWith(u'$'));
            total += (b - a) * price;
        }
        const QString totalText = result->findChild<QLabel*>(QStringLiteral("reportResultTotal"))->text();
        QCOMPARE(qRound64(totalText.mid(QStringLiteral("Total: $").size()).toDouble() * 100), total);
        QCOMPARE(result->findChild<QLabel*>(QStringLiteral("reportResultPrices"))->text(),
                 QStringLiteral("Price: $2.0  -  Daily 08:00-17:00 | $3.0  -  Weekly Sat|00:00-Mon|00:00 | $1.0"));

        // The other parameter; then back to the form with the range kept.
        chooseComboEntry(result->findChild<QComboBox*>(QStringLiteral("reportResultParam")), QStringLiteral("V"));
        QCOMPARE(result->selectedParam(), QStringLiteral("V"));
        QTRY_VERIFY(result->grid());
        QCOMPARE(hundredths(rawValue(result->grid(), 0, 3)), interpolatedHundredths(day.toMSecsSinceEpoch(), QStringLiteral("V")));
        QTest::mouseClick(static_cast<QAbstractButton*>(result->closeButton()), Qt::LeftButton);
        QTRY_VERIFY(page.form());
        QCOMPARE(page.form()->findChild<QComboBox*>(QStringLiteral("reportRange"))->currentText(), QStringLiteral("Yesterday"));
        QVERIFY(page.form()->generateButton()->isEnabled());
    }

    void monitoringDetailsAndSummary() {
        const QDateTime yesterday(QDate::currentDate().addDays(-1), QTime(0, 0));
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", "value"}, {"count", 3000}, {"start", yesterday.toMSecsSinceEpoch()}, {"step", 60'000}});
        auto page = generated(storeReport(reportNode("r3", "Detail", monitoringConfig("details"))), QStringLiteral("Yesterday"));
        ReportGridView* grid = page->result() ? page->result()->grid() : nullptr;
        QVERIFY(grid);
        QCOMPARE(grid->model()->rowCount(), int(yesterday.secsTo(QDateTime(QDate::currentDate(), QTime(0, 0))) / 60));
        for (int i = 0; i < grid->model()->rowCount(); i += 113) {
            QCOMPARE(cellText(grid, i, 0), QString::number(i + 1));
            QCOMPARE(hundredths(rawValue(grid, i, 2)), peerHundredths(i, kWh));
            QCOMPARE(hundredths(rawValue(grid, i, 3)), peerHundredths(i, QStringLiteral("V")));
        }
        // Sorting by a value column orders by the raw number.
        grid->sortByColumn(2, Qt::DescendingOrder);
        QVERIFY(rawValue(grid, 0, 2).toDouble() >= rawValue(grid, 1, 2).toDouble());
        QCOMPARE(hundredths(rawValue(grid, 0, 2)), qint64(10015));  // the largest value the peer serves

        const QDateTime first(QDate::currentDate().addDays(-20), QTime(0, 0));
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", "aggregated"}, {"count", 30}, {"start", first.toMSecsSinceEpoch()}, {"step", 86'400'000}});
        auto summary = generated(storeReport(reportNode("r4", "Summary", monitoringConfig("summary"))), QStringLiteral("Last 7 days"));
        ReportGridView* days = summary->result() ? summary->result()->grid() : nullptr;
        QVERIFY(days);
        QVERIFY(days->model()->rowCount() >= 7);
        const int index = int(first.daysTo(QDateTime::fromString(cellText(days, 0, 1), QStringLiteral("yyyy-MM-dd"))));
        QVERIFY(index >= 12);
        const qint64 v = peerHundredths(index, kWh);
        QCOMPARE(cellText(days, 0, 2), QString::number(double(v) / 100, 'f', 2));
        QCOMPARE(hundredths(rawValue(days, 0, 3)), v + 50);
        QCOMPARE(hundredths(rawValue(days, 0, 4)), v + 100);
    }

    void usageReportOfTheLast24Hours() {
        auto page = generated(storeReport(reportNode("r5", "Usage", usageConfig())), QStringLiteral("Last 24h"));
        QVERIFY(page->result());
        const auto& state = std::get<ReportResultState>(page->controller()->state());
        ReportGridView* grid = page->result()->grid();
        QCOMPARE(grid->model()->rowCount(), 2);
        for (int i = 0; i < 2; ++i) {
            const QString p = i == 0 ? kWh : QStringLiteral("V");
            const qint64 a = interpolatedHundredths(state.query.from.toMSecsSinceEpoch(), p);
            const qint64 b = interpolatedHundredths(state.query.to.toMSecsSinceEpoch(), p);
            QCOMPARE(cellText(grid, i, 1), p);
            QCOMPARE(hundredths(rawValue(grid, i, 2)), b - a);
            QCOMPARE(cellText(grid, i, 3), QStringLiteral("1d"));
            QCOMPARE(hundredths(rawValue(grid, i, 4)), qRound64(double(b - a) / 24));
        }
        // The header shows the window the report was made with, not one worked out again.
        QCOMPARE(page->result()->findChild<QLabel*>(QStringLiteral("reportResultTo"))->text(),
                 QStringLiteral("To: ") + formatDateTime(state.query.to));
    }

    // A custom range picked from the keyboard: the empty pickers are typed into, To before From
    // is refused with the message under the pickers and Generate off; set right, the report runs
    // for exactly the hours picked.
    void customRangeIsPickedFromTheKeyboard() {
        auto node = storeReport(reportNode("r7", "Usage", usageConfig()));
        ReportPage page(node, false);
        page.resize(1200, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        chooseComboEntry(page.form()->findChild<QComboBox*>(QStringLiteral("reportRange")), QStringLiteral("Custom range"));
        ReportConfigForm* form = page.form();
        QWidget* from = form->findChild<QWidget*>(QStringLiteral("reportFrom"));
        QWidget* to = form->findChild<QWidget*>(QStringLiteral("reportTo"));
        QLabel* message = form->findChild<QLabel*>(QStringLiteral("reportRangeMessage"));
        QVERIFY(from && to && message);
        QTRY_VERIFY(from->isVisible() && to->isVisible());  // laid out and shown
        QVERIFY(!form->generateButton()->isEnabled());  // nothing picked yet
        QVERIFY(!message->isVisible());

        // Entered and left without typing, an empty box stays empty.
        auto* toEdit = to->findChild<QDateTimeEdit*>();
        QTest::mouseClick(toEdit->childAt(20, toEdit->height() / 2), Qt::LeftButton);
        QVERIFY(toEdit->hasFocus());
        QTest::keyClick(toEdit, Qt::Key_Tab);
        QCOMPARE(toEdit->text(), QStringLiteral(" "));

        const QDate today = QDate::currentDate();
        const QDateTime start(today.addDays(-2), QTime(8, 0));
        typeDateTime(from, start);
        QVERIFY(!form->generateButton()->isEnabled());  // no end yet
        typeDateTime(to, QDateTime(today.addDays(-3), QTime(17, 0)));
        QCOMPARE(page.form(), form);  // the pickers change the range in place
        QTRY_VERIFY(message->isVisible());
        QCOMPARE(message->text(), QStringLiteral("From must not after to"));
        QVERIFY(!form->generateButton()->isEnabled());
        // The reason is also beside "Generate", on its line, where no scrolling hides it.
        auto* reason = form->findChild<QLabel*>(QStringLiteral("reportGenerateReason"));
        QVERIFY(reason && reason->isVisible());
        QCOMPARE(reason->text(), message->text());
        const QRect reasonRect(reason->mapTo(form, QPoint(0, 0)), reason->size());
        const QRect generateRect(form->generateButton()->mapTo(form, QPoint(0, 0)), form->generateButton()->size());
        QVERIFY(reasonRect.top() < generateRect.bottom() && generateRect.top() < reasonRect.bottom());
        QVERIFY(reasonRect.right() <= generateRect.left());
        QVERIFY(form->rect().contains(reasonRect));
        QVERIFY(reason->fontMetrics().horizontalAdvance(reason->text()) <= reason->width());

        const QDateTime end(today.addDays(-1), QTime(17, 0));
        typeDateTime(to, end);
        QTRY_VERIFY(!message->isVisible());
        QVERIFY(!reason->isVisible());
        QVERIFY(form->generateButton()->isEnabled());
        // Enter in a field generates.
        QTest::keyClick(to->findChild<QDateTimeEdit*>(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(page.result(), 15000);
        const auto& state = std::get<ReportResultState>(page.controller()->state());
        QCOMPARE(state.query.from, start);
        QCOMPARE(state.query.to, end);
        QCOMPARE(page.result()->findChild<QLabel*>(QStringLiteral("reportResultTo"))->text(),
                 QStringLiteral("To: ") + formatDateTime(end));
        const qint64 used = interpolatedHundredths(end.toMSecsSinceEpoch(), kWh) - interpolatedHundredths(start.toMSecsSinceEpoch(), kWh);
        QCOMPARE(hundredths(rawValue(page.result()->grid(), 0, 2)), used);
        QCOMPARE(cellText(page.result()->grid(), 0, 3), QStringLiteral("1d 9h"));
    }

    // The report form from the keyboard alone: the range reached by Tab and turned to "Custom
    // range" with the arrow keys, each date and hour typed into its picker reached by Tab (the
    // digits move from part to part), Enter generates; the service is asked for the values at
    // exactly the hours typed, and the grid shows its figures.
    void reportFormFromTheKeyboard() {
        using namespace keyboard;
        auto node = storeReport(reportNode("r8", "Usage", usageConfig()));
        QWidget window;
        auto* page = showInWindow(node, false, window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        m_peer->control("DELETE", QStringLiteral("/_control/requests"));
        tabTo(QStringLiteral("reportRange"));
        pick(QStringLiteral("Custom range"));
        const QDate today = QDate::currentDate();
        const QDateTime start(today.addDays(-2), QTime(8, 0));
        const QDateTime end(today.addDays(-1), QTime(17, 0));
        for (const auto& [field, value] : {std::pair{"reportFrom", start}, std::pair{"reportTo", end}}) {
            tabTo(QString::fromLatin1(field));
            auto* edit = qobject_cast<QDateTimeEdit*>(focused());
            QVERIFY2(edit, qPrintable(focusPath()));
            QCOMPARE(edit->currentSection(), QDateTimeEdit::YearSection);
            type(value.toString(QStringLiteral("yyyyMMddHH")));
            QCOMPARE(edit->dateTime(), value);
        }
        QVERIFY(page->form()->generateButton()->isEnabled());
        press(Qt::Key_Return);  // Generate
        QTRY_VERIFY_WITH_TIMEOUT(page->result(), 15000);
        // The figures are the service's for exactly those hours.
        const auto& state = std::get<ReportResultState>(page->controller()->state());
        QCOMPARE(state.query.from, start);
        QCOMPARE(state.query.to, end);
        const qint64 used = interpolatedHundredths(end.toMSecsSinceEpoch(), kWh) - interpolatedHundredths(start.toMSecsSinceEpoch(), kWh);
        QCOMPARE(hundredths(rawValue(page->result()->grid(), 0, 2)), used);
        QVERIFY(!m_peer->requests(QStringLiteral("main")).empty());
    }

    // A cost report configured from the keyboard alone: Edit pressed with Space, the device,
    // accuracy and currency turned with the arrow keys, the price typed, a time-of-use price
    // added in its own editor (its type turned, From and To typed into their pickers, the price
    // typed, Enter), Save pressed; the service stores the configuration with the price list.
    void costConfigurationFromTheKeyboard() {
        using namespace keyboard;
        auto node = storeReport(reportNode("r9", "Keyboard costs", Json::parse(R"({"deviceId": null, "fractionDigits": null,
            "params": null, "currency": null, "price": null, "priceExpressions": null, "timeAccuracy": null,
            "type": "cost"})")));
        QWidget window;
        auto* page = showInWindow(node, true, window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        tabTo(page->form()->editButton());
        press(Qt::Key_Space);
        QTRY_VERIFY(page->form() && page->form()->saveButton());
        tabTo(QStringLiteral("reportDevice"));
        pick(QStringLiteral("Main feeder (ID 1)"));
        tabTo(QStringLiteral("reportAccuracy"));
        pick(QStringLiteral("15 minutes"));
        tabTo(QStringLiteral("reportCurrency"));
        pick(QStringLiteral("VND"));
        tabTo(QStringLiteral("reportPrice"));
        type(QStringLiteral("0.15"));
        tabTo(QStringLiteral("priceAddRow"));
        press(Qt::Key_Space);
        QTRY_COMPARE(openCount(), 1);
        tabTo(QStringLiteral("priceMode"));
        pick(QStringLiteral("Daily"));
        for (const auto& [field, text] : {std::pair{"priceFrom", "0800"}, std::pair{"priceTo", "1700"},
                                          std::pair{"priceValue", "0.3"}}) {
            tabTo(QString::fromLatin1(field));
            type(QString::fromLatin1(text));
        }
        press(Qt::Key_Return);  // Save
        QTRY_COMPARE(openCount(), 0);
        tabTo(page->form()->saveButton());
        press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(page->form() && !page->form()->saveButton(), 10000);
        const Json config = m_peer->control("GET", QStringLiteral("/_control/config"))["data"]["report"][0]["content"]["config"];
        QVERIFY2(config["deviceId"] == 1 && config["timeAccuracy"] == 900 && config["currency"] == "vnd" &&
                     config["price"] == 0.15,
                 config.dump().c_str());
        QVERIFY2(config["priceExpressions"] == Json::parse(R"([{"expression": "Daily 08:00-17:00", "price": 0.3}])"),
                 config.dump().c_str());
    }

    void exportWritesTheWorkbookOrShowsTheFailure() {
        auto page = generated(storeReport(reportNode("r6", "Usage", usageConfig())), QStringLiteral("Today"));
        QVERIFY(page->result() && page->result()->exportButton());
        const QString path = m_dir.path() + QStringLiteral("/usage");
        fileDialogs().saveFile = [path](const QString&) { return std::optional<QString>(path); };
        fileDialogs().confirmOverwrite = [](const QString&) { return true; };
        QTest::mouseClick(static_cast<QAbstractButton*>(page->result()->exportButton()), Qt::LeftButton);
        QTRY_VERIFY(QFile::exists(path + QStringLiteral(".xlsx")));
        QFile file(path + QStringLiteral(".xlsx"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(2), QByteArray("PK"));

        // A folder that does not exist: a failure toast naming the file, and no file.
        const QString missing = m_dir.path() + QStringLiteral("/no-such-folder/usage.xlsx");
        fileDialogs().saveFile = [missing](const QString&) { return std::optional<QString>(missing); };
        QTest::mouseClick(static_cast<QAbstractButton*>(page->result()->exportButton()), Qt::LeftButton);
        QTRY_VERIFY(!visibleToastTitles(page.get()).isEmpty());
        QCOMPARE(visibleToastTitles(page.get()), QStringList{QStringLiteral("Could not write ") + missing + u'.'});
        QVERIFY(!QFile::exists(missing));
    }

    // The workbook of a cost and of monitoring reports: the label row names the grid's columns,
    // then a row a grid row with the figures of the peer, and the total line under them.
    void exportedWorkbookHoldsTheFigures_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("cost") << "cost";
        QTest::newRow("monitoring details") << "details";
        QTest::newRow("monitoring summary") << "summary";
    }
    void exportedWorkbookHoldsTheFigures() {
        QFETCH(QString, kind);
        const QDateTime yesterday(QDate::currentDate().addDays(-1), QTime(0, 0));
        const QDateTime firstDay(QDate::currentDate().addDays(-20), QTime(0, 0));
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", "value"}, {"count", 3000}, {"start", yesterday.toMSecsSinceEpoch()}, {"step", 60'000}});
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", "aggregated"}, {"count", 30}, {"start", firstDay.toMSecsSinceEpoch()}, {"step", 86'400'000}});
        const Json config = kind == u"cost" ? costConfig() : monitoringConfig(kind.toUtf8().constData());
        auto page = generated(storeReport(reportNode("r8", "Export", config)),
                              kind == u"summary" ? QStringLiteral("Last 7 days") : QStringLiteral("Yesterday"));
        QVERIFY(page->result() && page->result()->exportButton());
        const QString path = m_dir.path() + QStringLiteral("/export-") + kind;
        fileDialogs().saveFile = [path](const QString&) { return std::optional<QString>(path); };
        fileDialogs().confirmOverwrite = [](const QString&) { return true; };
        QTest::mouseClick(static_cast<QAbstractButton*>(page->result()->exportButton()), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path + QStringLiteral(".xlsx")), 10000);
        const testsupport::XlsxBook book = testsupport::readXlsx(path + QStringLiteral(".xlsx"));
        QCOMPARE(book.sheets.size(), 1);
        const testsupport::XlsxSheet& sheet = book.sheets[0];

        ReportGridView* grid = page->result()->grid();
        const int rows = grid->model()->rowCount(), columns = grid->model()->columnCount();
        QVERIFY(rows > 0);
        const QLabel* total = page->result()->findChild<QLabel*>(QStringLiteral("reportResultTotal"));
        QCOMPARE(total != nullptr, kind == u"cost");
        const int labelRow = sheet.lastRow - rows - (total ? 1 : 0);
        QVERIFY(labelRow == 1 || labelRow == 2);  // under the group row where columns are grouped
        for (int c = 0; c < columns; ++c)
            QCOMPARE(sheet.text(cellRef(c, labelRow)), grid->model()->headerData(c, Qt::Horizontal).toString());
        const auto figure = [&](int row, int column) { return qRound64(sheet.number(cellRef(column, labelRow + 1 + row)) * 100); };

        if (kind == u"cost") {
            const auto& state = std::get<ReportResultState>(page->controller()->state());
            const auto buckets = costBucketsOf(yesterday, state.query.to);
            QCOMPARE(rows, int(buckets.size()));
            qint64 sum = 0;
            for (int i = 0; i < rows; ++i) {
                const auto [start, end, price] = buckets[i];
                const qint64 a = interpolatedHundredths(start.toMSecsSinceEpoch(), kWh);
                const qint64 b = interpolatedHundredths(end.toMSecsSinceEpoch(), kWh);
                QCOMPARE(figure(i, 3), a);
                QCOMPARE(figure(i, 4), b);
                QCOMPARE(figure(i, 5), b - a);
                QCOMPARE(figure(i, 7), (b - a) * price);
                sum += (b - a) * price;
            }
            QCOMPARE(sheet.text(cellRef(0, sheet.lastRow)), total->text());
            QCOMPARE(qRound64(total->text().mid(QStringLiteral("Total: $").size()).toDouble() * 100), sum);
        } else if (kind == u"details") {
            QCOMPARE(rows, int(yesterday.secsTo(QDateTime(QDate::currentDate(), QTime(0, 0))) / 60));
            for (int i = 0; i < rows; ++i) {
                QCOMPARE(sheet.text(cellRef(0, labelRow + 1 + i)), QString::number(i + 1));
                QCOMPARE(figure(i, 2), peerHundredths(i, kWh));
                QCOMPARE(figure(i, 3), peerHundredths(i, QStringLiteral("V")));
            }
        } else {
            QVERIFY(rows >= 7);
            for (int i = 0; i < rows; ++i) {
                const QDate date = QDate::fromString(cellText(grid, i, 1), QStringLiteral("yyyy-MM-dd"));
                QVERIFY(date.isValid());
                const qint64 v = peerHundredths(firstDay.date().daysTo(date), kWh);
                QCOMPARE(figure(i, 2), v);
                QCOMPARE(figure(i, 3), v + 50);
                QCOMPARE(figure(i, 4), v + 100);
            }
        }
    }

    void screenshots_data() {
        QTest::addColumn<KVLocalizations::Kind>("kind");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("en") << KVLocalizations::Kind::En << "en";
        QTest::newRow("vi") << KVLocalizations::Kind::Vi << "vi";
        QTest::newRow("zh_Hant") << KVLocalizations::Kind::ZhHant << "zh_Hant";
    }
    void screenshots() {
        QFETCH(KVLocalizations::Kind, kind);
        QFETCH(QString, suffix);
        setCurrentLanguage(KVLocalizations(kind));
        // The pictures show meters that count up, as a plant's do.
        m_peer->control("POST", QStringLiteral("/_control/meters"), Json{{"counting", true}});
        const auto generatorAgain = qScopeGuard([this] {
            m_peer->control("POST", QStringLiteral("/_control/meters"), Json{{"counting", false}});
        });
        const QList<std::pair<const char*, Json>> reports{{"cost", costConfig()},
                                                          {"usage", usageConfig()},
                                                          {"details", monitoringConfig("details")},
                                                          {"summary", monitoringConfig("summary")}};
        for (const auto& [name, config] : reports) {
            ReportPage page(storeReport(reportNode("s1", "Report 報告 Báo cáo", config)), false);
            page.resize(1200, 700);
            page.show();
            QVERIFY(testsupport::saveScreenshot(page.form(), QStringLiteral("report-form-%1-%2").arg(QLatin1String(name), suffix)));
            QComboBox* range = page.form()->findChild<QComboBox*>(QStringLiteral("reportRange"));
            range->setFocus();
            QTest::keyClick(range, Qt::Key_Down);
            QTest::keyClick(range, Qt::Key_Down);  // the second choice: last 24 hours, or yesterday
            QTest::mouseClick(page.form()->generateButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(page.result(), 15000);
            QVERIFY(page.result()->isVisible());
            QVERIFY(testsupport::saveScreenshot(&page, QStringLiteral("report-%1-%2").arg(QLatin1String(name), suffix)));
        }
        // The cost form with a custom range longer than its 31 days, in the two window sizes:
        // the reason stands beside "Generate" while the pickers are scrolled into view.
        const QDate today = QDate::currentDate();
        for (const QSize size : {QSize(1100, 700), QSize(1600, 900)}) {
            ReportPage page(storeReport(reportNode("s2", "Report 報告 Báo cáo", costConfig())), false);
            page.resize(size);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QComboBox* range = page.form()->findChild<QComboBox*>(QStringLiteral("reportRange"));
            QVERIFY(range);
            chooseComboEntry(range, range->itemText(range->count() - 1));  // the custom range
            ReportConfigForm* form = page.form();
            QWidget* from = form->findChild<QWidget*>(QStringLiteral("reportFrom"));
            QWidget* to = form->findChild<QWidget*>(QStringLiteral("reportTo"));
            QVERIFY(from && to);
            QTRY_VERIFY(from->isVisible() && to->isVisible());
            auto* scroll = form->findChild<QScrollArea*>();
            // Chosen from the keyboard, the range brings its pickers into view whole.
            for (QWidget* picker : {from, to})
                QTRY_VERIFY2(scroll->viewport()->rect().contains(QRect(picker->mapTo(scroll->viewport(), QPoint(0, 0)), picker->size())),
                             picker->objectName().toLatin1().constData());
            scroll->ensureWidgetVisible(from);
            typeDateTime(from, QDateTime(today.addDays(-45), QTime(8, 0)));
            scroll->ensureWidgetVisible(to);
            typeDateTime(to, QDateTime(today.addDays(-1), QTime(8, 0)));
            auto* reason = form->findChild<QLabel*>(QStringLiteral("reportGenerateReason"));
            QTRY_VERIFY(reason->isVisible());
            QVERIFY(!reason->text().isEmpty());
            QVERIFY(testsupport::saveScreenshot(
                &page, QStringLiteral("report-form-range-%1x%2-%3").arg(size.width()).arg(size.height()).arg(suffix)));
        }
    }
};

KORVANA_TEST(ReportPagePeerTest)
#include "ReportPagePeerTest.moc"
