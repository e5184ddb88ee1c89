/*
 * Checks which page images a backup has to carry and which sections a restore may offer. Small
 * JSON pages and folders are assembled into a ServiceBackup, and collectPageImages turns the pages
 * of the chosen kinds into pairs of name and path, looking into a temporary folder when asked to
 * check for files. restoreSelectionFrom is then given contents whose lists are filled, empty, null
 * or missing, and its flags are compared with them.
 */
#include "core/service/BackupService.h"
#include "core/app/JsonValue.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRegistry.h"

#include <QFloat16>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kFirst = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kSecond = QStringLiteral("fedcba9876543210fedcba9876543210");
// Well-formed like the two names above, but no test writes a file for it, so it drops out only
// when existence is checked.
const QString kAbsent = QStringLiteral("00000000000000000000000000000000");

// The image name is a Json value, so that a caller can pass nullptr for a page without an image as
// well as a text.
Json page(const char* id, const char* kind, Json imageName) {
    return Json{{"id", id},      {"parentId", nullptr}, {"name", id}, {"type", kind},
                {"editable", true}, {"icon", nullptr},
                {"content", {{"imageName", std::move(imageName)}, {"imageAspectRatio", 1.0}, {"boards", Json::array()}}}};
}

// Unlike a page, a folder has no "content" at all, so the collector has to get past an item
// without one.
Json folder(const char* id, const char* kind) {
    return Json{{"id", id}, {"parentId", nullptr}, {"name", id}, {"type", kind}, {"editable", true}, {"icon", nullptr}};
}

// Among the diagrams, d1 and d4 share kSecond, d2 has no image and d3 names the absent file. Among
// the controls, c1 holds a path instead of an image name, c2 has kFirst and c3 has kSecond again.
ServiceBackup backupWithPages() {
    return ServiceBackup::fromJson(Json{
        {"diagram", Json::array({folder("f", "diagram"), page("d1", "diagram", kSecond.toStdString()),
                                 page("d2", "diagram", nullptr), page("d3", "diagram", kAbsent.toStdString()),
                                 page("d4", "diagram", kSecond.toStdString())})},
        {"control", Json::array({page("c1", "control", "../data/key.dat"), page("c2", "control", kFirst.toStdString()),
                                 page("c3", "control", kSecond.toStdString())})}});
}

QStringList namesOf(const QList<std::pair<QString, QString>>& images) {
    QStringList names;
    for (const auto& image : images) names << image.first;
    return names;
}
}  // namespace

class BackupSectionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Diagram pages first, each name once, only names that are page image names; with
    // checkExists only the files present; an unchosen kind adds nothing.
    void pageImagesOfTheChosenPages_data() {
        QTest::addColumn<bool>("diagram");
        QTest::addColumn<bool>("control");
        QTest::addColumn<bool>("checkExists");
        QTest::addColumn<QStringList>("names");
        // Traced through the pages: d1 gives kSecond, d3 gives kAbsent and c2 gives kFirst. The
        // repeats in d4 and c3 add nothing, nor do the null in d2 and the path in c1.
        QTest::newRow("both") << true << true << false << QStringList{kSecond, kAbsent, kFirst};
        QTest::newRow("both, present only") << true << true << true << QStringList{kSecond, kFirst};
        // Without the diagrams, c2 comes before c3, so kFirst now leads.
        QTest::newRow("control only") << false << true << false << QStringList{kFirst, kSecond};
        QTest::newRow("neither") << false << false << false << QStringList{};
    }
    void pageImagesOfTheChosenPages() {
        QFETCH(bool, diagram);
        QFETCH(bool, control);
        QFETCH(bool, checkExists);
        QFETCH(QStringList, names);
        QTemporaryDir images;
        testsupport::writeFile(images.filePath(kFirst), "first");
        testsupport::writeFile(images.filePath(kSecond), "second");
        // With this file present, a lookup by the last part of c1's path would find something, and
        // the name would show up in the result.
        testsupport::writeFile(images.filePath(QStringLiteral("key.dat")), "secret");
        ServiceBackupRestoreOption option;
        option.isDiagram = diagram;
        option.isControl = control;
        const auto collected = collectPageImages(backupWithPages(), checkExists, option, images.path());
        QCOMPARE(namesOf(collected), names);
        for (const auto& [name, path] : collected) QCOMPARE(path, images.path() + u'/' + name);
        // Without a known folder nothing can exist.
        if (checkExists) QVERIFY(collectPageImages(backupWithPages(), true, option, QString()).isEmpty());
    }

    // A section is offered when its list is present and not empty; a missing part offers none
    // of its sections.
    void offeredSections() {
        // Four states at once: "device" is empty, "diagram" has one item, "account" is null and
        // "model" is missing. Only the diagrams are offered, and no user section either, as the
        // gateway part is not set.
        RestoreContents contents;
        contents.main = ServiceBackup::fromJson(
            Json{{"device", Json::array()}, {"diagram", Json::array({folder("f", "diagram")})}, {"account", nullptr}});
        BackupRestoreOption offered = restoreSelectionFrom(contents);
        QVERIFY(offered.isDiagram);
        QVERIFY(!offered.isDevice && !offered.isAccount && !offered.isUser && !offered.isModel);
        QVERIFY(offered.anyMainSection());

        // With the main part gone and the gateway's user list empty, no section of either part is
        // left to offer.
        contents.main.reset();
        contents.gateway = RemoteUsersBackup::fromJson(Json{{"user", Json::array()}});
        QVERIFY(!restoreSelectionFrom(contents).any());
    }
};

KORVANA_TEST(BackupSectionsTest)
#include "BackupSectionsTest.moc"
