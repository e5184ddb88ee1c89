// The settings list pages (devices, models, accounts) show what the configuration repository
// holds now: a snapshot of a new version applied from anywhere (another workstation's change
// brought in by a reload or a catch-up, a restore) reaches a page that is shown, and one that
// leaves the page's records as they are rebuilds nothing.

#include "core/model/ConfigRepository.h"
#include "settings/AccountCard.h"
#include "settings/AccountsPage.h"
#include "settings/DevicesPage.h"
#include "settings/ModelsPage.h"
#include "tests/settings/DeviceFixture.h"
#include "tests/support/TestRegistry.h"

#include <QPointer>
#include <QTest>

#include <functional>

using namespace devicefixture;

namespace {
// A list page as the test reads it: its widget and the names on its cards, in order.
struct ListPage {
    std::function<QWidget*(QWidget* parent)> create;
    std::function<QList<QWidget*>(QWidget* page)> cards;
    std::function<QString(QWidget* card)> name;
};

// A page of a CardGrid: its cards of one kind, named by nameOf.
template <typename Page, typename Card>
ListPage gridPage(QString (*nameOf)(const Card&)) {
    return {[](QWidget* parent) -> QWidget* { return new Page(parent); },
            [](QWidget* page) {
                QList<QWidget*> out;
                for (Card* card : static_cast<Page*>(page)->cards()) out << card;
                return out;
            },
            [nameOf](QWidget* card) { return nameOf(*static_cast<Card*>(card)); }};
}

ListPage devicesPage() {
    return gridPage<DevicesPage, DeviceCard>([](const DeviceCard& card) { return card.device().name; });
}

ListPage modelsPage() {
    return gridPage<ModelsPage, ModelCard>([](const ModelCard& card) { return card.model().name; });
}

ListPage accountsPage() {
    return {[](QWidget* parent) -> QWidget* { return new AccountsPage(parent); },
            [](QWidget* page) {
                QList<QWidget*> out;
                for (AccountCard* card : page->findChildren<AccountCard*>())
                    if (!card->isHidden()) out << card;
                return out;
            },
            [](QWidget* card) { return static_cast<AccountCard*>(card)->account().username; }};
}
}  // namespace

Q_DECLARE_METATYPE(ListPage)

class ListPagesFollowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { useDefaultAppConfig(); }

    void pageFollowsTheRepository_data() {
        QTest::addColumn<ListPage>("page");
        QTest::addColumn<QString>("section");
        QTest::addColumn<Json>("added");
        QTest::addColumn<QString>("addedName");
        QTest::newRow("devices") << devicesPage() << "device"
                                 << tcpDevice("d-aaa1", 42, "AAA1", 9, "m-six", {"Ua"}).toJson() << "AAA1";
        QTest::newRow("models") << modelsPage() << "model" << model("m-new", "Seven", {"P"}).toJson() << "Seven";
        QTest::newRow("accounts") << accountsPage() << "account" << ShellFixture::account("clerk", "pw", "user") << "clerk";
    }
    void pageFollowsTheRepository() {
        QFETCH(ListPage, page);
        QFETCH(QString, section);
        QFETCH(Json, added);
        QFETCH(QString, addedName);
        Json config = installation({model("m-six", "Six", {"Ua", "Ub"})}, {tcpDevice("d-one", 1, "Feeder", 1, "m-six", {"Ua"})});
        config["account"].push_back(ShellFixture::account("keeper", "pw", "admin"));
        ShellFixture fixture(config);
        fixture.login(QStringLiteral("root"));
        QWidget window;
        window.resize(1300, 900);
        QWidget* shown = page.create(&window);
        shown->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        const QList<QWidget*> before = page.cards(shown);
        QVERIFY(!before.isEmpty());
        QList<QPointer<QWidget>> kept;
        for (QWidget* card : before) kept << card;

        // A new version that leaves this page's records alone: the same cards stay.
        fixture.service->config["setting"] = Json{{"title", "Renamed plant"}};
        ++fixture.service->version;
        configRepository->applySnapshot(fixture.service->envelope());
        QCoreApplication::processEvents();
        QCOMPARE(page.cards(shown), before);

        // Another workstation's record, brought in by a snapshot: shown at once.
        fixture.service->config[section.toStdString()].push_back(added);
        ++fixture.service->version;
        configRepository->applySnapshot(fixture.service->envelope());
        QCoreApplication::processEvents();
        QStringList names;
        for (QWidget* card : page.cards(shown)) names << page.name(card);
        QVERIFY2(names.contains(addedName), qPrintable(names.join(u',')));
        QCOMPARE(names.size(), before.size() + 1);
    }
};

KORVANA_TEST(ListPagesFollowTest)
#include "ListPagesFollowTest.moc"
