/*
 * Builds a small icon folder in a temporary directory, describes it to a fake configuration
 * service as a tree of folders and listed names, and checks what the repository returns for names
 * looked up against that tree. The set-up runs once: image files first, then the service's
 * configuration, then the repository, and last the snapshot that makes lookups possible. The test
 * methods afterwards only read that shared repository, so they do not depend on each other's
 * order. A lookup ends in one of three ways: nothing, a decoded image, or a result that carries
 * the path of a file that could not be decoded.
 */
#include "core/model/ConfigRepository.h"
#include "tests/core/config/FakeConfigService.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The hash is a fixed dummy text; the checks here look only at names, paths and decoding.
Json entry(const char* path) { return Json{{"rootRelativePath", path}, {"hash", "h"}}; }
}  // namespace

// Icons found through the snapshot's image index: listed names whose files exist, at the size
// asked for; a listed file that is no image is reported by its path.
class ResourceImageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::shared_ptr<FakeConfigService> m_service;
    std::unique_ptr<ConfigRepository> m_repo;

private Q_SLOTS:
    void initTestCase() {
        const QString items = m_dir.filePath(QStringLiteral("icons/item"));
        QDir().mkpath(items + QStringLiteral("/pumps"));
        // Twice as wide as high, so that fitting it into a square box shows whether the aspect
        // ratio is kept.
        QImage pump(64, 32, QImage::Format_ARGB32);
        pump.fill(Qt::blue);
        QVERIFY(pump.save(items + QStringLiteral("/pumps/pump.png")));
        // Written to disk but left out of the tree below, so a lookup that merely probed the
        // folder would wrongly find it.
        QVERIFY(pump.save(items + QStringLiteral("/unlisted.png")));
        QFile broken(items + QStringLiteral("/broken.png"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not an image");
        broken.close();

        m_service = std::make_shared<FakeConfigService>();
        // A listed name is relative to the group's root folder even inside a subfolder's list: the
        // entry under pumps is "pumps/pump.png", not "pump.png". Here broken.png exists without
        // being an image, and gone.png is listed without existing.
        const Json itemTree{{"dir", items.toStdString()},
                            {"sub", Json::array({Json{{"dir", (items + QStringLiteral("/pumps")).toStdString()},
                                                      {"sub", Json::array()},
                                                      {"list", Json::array({entry("pumps/pump.png")})}}})},
                            {"list", Json::array({entry("broken.png"), entry("gone.png")})}};
        m_service->config = Json{{"resource", {{"icon", {{"item", itemTree}}}, {"image", Json::object()}}},
                                 {"file", {{"dir", "pages"}, {"sub", Json::array()}, {"list", Json::array()}}}};
        m_repo = std::make_unique<ConfigRepository>(m_service, &FakeConfigService::decode, std::make_shared<FakeLogin>());
        // This check has to run before applySnapshot: the same request succeeds later, so the
        // empty result comes from the absent snapshot alone.
        QVERIFY(!m_repo->resourceImage(QStringLiteral("pumps/pump.png"), ImageDataType::item, 34, 34));  // no snapshot yet
        m_repo->applySnapshot(m_service->envelope());
    }

    void notFound_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("itemGroup");
        QTest::newRow("no name") << QString() << true;
        // The name is valid for the item group, but the configuration has no folder for the model
        // group, so the group alone decides the result.
        QTest::newRow("group without a folder") << QStringLiteral("pumps/pump.png") << false;
        QTest::newRow("file on disk but not listed") << QStringLiteral("unlisted.png") << true;
        QTest::newRow("listed but missing on disk") << QStringLiteral("gone.png") << true;
    }
    void notFound() {
        QFETCH(QString, name);
        QFETCH(bool, itemGroup);
        const ImageDataType group = itemGroup ? ImageDataType::item : ImageDataType::model;
        // An empty name in the table stands for an absent one and is passed as nullopt, not as an
        // empty string.
        const std::optional<QString> asked = name.isEmpty() ? std::nullopt : std::optional(name);
        QVERIFY(!m_repo->resourceImage(asked, group, 34, 34));
    }

    void listedImageIsReadFromTheGroupFolderAtTheSize() {
        const auto image = m_repo->resourceImage(QStringLiteral("pumps/pump.png"), ImageDataType::item, 34, 34);
        QVERIFY(image);
        QCOMPARE(image->path, m_dir.filePath(QStringLiteral("icons/item")) + QStringLiteral("/pumps/pump.png"));
        QVERIFY(image->decoded());
        // 64 x 32 fitted into 34 x 34 is limited by the width: 32 * 34 / 64 = 17.
        QCOMPARE(image->image.size(), QSize(34, 17));  // aspect kept
    }

    void listedFileThatIsNoImageSaysSo() {
        const auto image = m_repo->resourceImage(QStringLiteral("broken.png"), ImageDataType::item, 24, 24);
        QVERIFY(image);
        QVERIFY(!image->decoded());
        QCOMPARE(image->invalidText(),
                 QStringLiteral("Invalid image ") + m_dir.filePath(QStringLiteral("icons/item")) + QStringLiteral("/broken.png"));
    }
};

KORVANA_TEST(ResourceImageTest)
#include "ResourceImageTest.moc"
