/*
 * Checks how the state of the two services becomes one dot colour and one toast. Each data row
 * pairs the main service's flag with an optional gateway status and gives the colour, title, text
 * and kind expected for it. A single test function feeds both arguments to the two functions under
 * test, so the dot and the toast are held to the same case.
 */
#include "shell/ServiceStatus.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using MaybeGateway = std::optional<GatewayStatus>;
// Qt Test columns carry values as metatypes, so these two types have to be declared.
Q_DECLARE_METATYPE(MaybeGateway)
Q_DECLARE_METATYPE(MessageType)

class ServiceStatusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void summarisesBothServices_data() {
        QTest::addColumn<bool>("main");
        QTest::addColumn<MaybeGateway>("gateway");
        QTest::addColumn<QColor>("dot");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content");
        QTest::addColumn<MessageType>("kind");
        const QColor red(244, 67, 54), amber(255, 193, 7), green(102, 214, 138);
        // The main service decides first, whatever the gateway says.
        QTest::newRow("main down, gateway ok") << false << MaybeGateway(GatewayStatus::ok) << red << "Service"
                                               << "Not connected" << MessageType::error;
        QTest::newRow("main down, no gateway status") << false << MaybeGateway() << red << "Service"
                                                      << "Not connected" << MessageType::error;
        // A null QString here means the toast carries no text at all, which the test tells apart
        // from an empty one.
        QTest::newRow("all ok") << true << MaybeGateway(GatewayStatus::ok) << green << "All services are running"
                                << QString() << MessageType::success;
        // No report yet and a reported noGateway lead to the same toast.
        QTest::newRow("gateway never reported") << true << MaybeGateway() << amber << "Gateway" << "Not connected"
                                                << MessageType::warning;
        QTest::newRow("no domain") << true << MaybeGateway(GatewayStatus::noDomain) << amber << "Gateway"
                                   << "Missing or bad domain" << MessageType::warning;
        QTest::newRow("bad domain") << true << MaybeGateway(GatewayStatus::badDomain) << amber << "Gateway"
                                    << "Missing or bad domain" << MessageType::warning;
        QTest::newRow("no gateway") << true << MaybeGateway(GatewayStatus::noGateway) << amber << "Gateway"
                                    << "Not connected" << MessageType::warning;
        QTest::newRow("gateway lost service") << true << MaybeGateway(GatewayStatus::noService) << amber << "Gateway"
                                              << "Missing connection from gateway to service" << MessageType::warning;
    }
    void summarisesBothServices() {
        QFETCH(bool, main);
        QFETCH(MaybeGateway, gateway);
        QFETCH(QColor, dot);
        QFETCH(QString, title);
        QFETCH(QString, content);
        QFETCH(MessageType, kind);
        QCOMPARE(serviceDotColor(main, gateway), dot);
        const ServiceStatusToast toast = serviceStatusToast(main, gateway);
        QCOMPARE(toast.title.text(), title);
        // value_or keeps this line valid for a toast without content; the next line then checks
        // that content is present exactly when the row has a non-null text.
        QCOMPARE(toast.content.value_or(LocalText()).text(), content);
        QCOMPARE(toast.content.has_value(), !content.isNull());
        QCOMPARE(toast.kind, kind);
    }
};

KORVANA_TEST(ServiceStatusTest)
#include "ServiceStatusTest.moc"
