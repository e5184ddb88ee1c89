#pragma once
// The background pictures of diagram and control pages. The main service keeps them in the
// folder that the "file" tree of every configuration snapshot names, each under the lower-case
// hexadecimal MD5 of its bytes; the client uploads new ones and reads the files there directly.
//
// A name from the configuration is used as a file name only when it is such a digest (32
// lower-case hexadecimal digits): anything else counts as no image and reads no file. Files are
// checked before they are decoded (size in bytes and in pixels), decoded once and kept scaled;
// whether a file exists is looked up once per snapshot (of a new version, or with another file
// tree). The decoded and scaled images are held while a page shows the picture, and let go once
// it is left.

#include "core/app/Localization.h"
#include "core/model/SnapshotRecords.h"
#include "core/service/BackupArchive.h"
#include "shell/ui/ImageChecks.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ConfigRepository;
class QWidget;

// ---- Names and decoding ----

// Names: backuparchive::pageImageName and backuparchive::isPageImageName.

// What a page image may be: at most 32 MiB in the file and 40 million pixels decoded.
constexpr qint64 kMaxPageImageBytes = 32 * 1024 * 1024;
constexpr qint64 kMaxPageImagePixels = 40'000'000;
constexpr ImageLimits kPageImageLimits{kMaxPageImageBytes, kMaxPageImagePixels};

// The picture of the bytes, decoded only when its header gives a size within the limits; a
// null image for anything else.
QImage decodePageImage(const QByteArray& bytes);
// The same for a file; a file larger than the byte limit is not read.
QImage decodePageImageFile(const QString& path);

// ---- The store ----

// Resolves page image names to the files of the last snapshot's image folder.
class PageImageStore {
public:
    explicit PageImageStore(std::function<const ConfigRepository*()> repository);

    // dir + "/" + name; none for a name that is no page image name or before the first snapshot.
    std::optional<QString> imagePath(const QString& name) const;
    // Whether the file exists (asked of the disk once per name and snapshot).
    bool imageExists(const QString& name) const;

    // The picture drawn at the size (decoded once per file, scaled once per size); a null
    // pixmap when there is no file or it cannot be decoded.
    QPixmap picture(const QString& name, QSize size) const;
    // Lets go of the picture's decoded and scaled images (a page that showed it was left): a
    // page showing it later decodes the file again.
    void release(const QString& name);
    // Whether the existing file could not be decoded: the view writes invalidText in its place.
    bool isUndecodable(const QString& name) const;
    // "Invalid image " + the path.
    QString invalidText(const QString& name) const;

    // Counts the times a file was asked of the disk or decoded (for tests).
    int diskLookups() const { return m_diskLookups; }
    int decodes() const { return m_decodes; }

private:
    void followSnapshot() const;

    std::function<const ConfigRepository*()> m_repository;
    // The image folder's tree the lookups below were made in.
    mutable std::optional<FileTree> m_tree;
    mutable quint64 m_revision = 0;
    mutable QHash<QString, bool> m_exists;
    mutable QHash<QString, QImage> m_decoded;  // a null image: undecodable
    mutable QHash<QString, std::pair<QSize, QPixmap>> m_scaled;
    mutable int m_diskLookups = 0;
    mutable int m_decodes = 0;
};

// The store over the application's configuration repository.
PageImageStore& pageImageStore();

// ---- Upload ----

// Sends the bytes to the main service as its page image of that name and applies the snapshot
// it answers with. The application uploads through the service; tests put their own here.
using PageImageUploader = std::function<QCoro::Task<void>(QByteArray bytes, QString name)>;
PageImageUploader& pageImageUploader();
void resetPageImageUploader();

// The picked picture, checked and named: width, height and name, ready to be stored in a page.
struct PageImage {
    QString name;
    double aspectRatio = 1;
};
// Decodes the bytes (failing with "Invalid image format" when they are no picture within the
// limits), uploads them under their name and gives the name and width / height.
QCoro::Task<PageImage> uploadPageImage(QByteArray bytes);

// ---- Picking ----

// The confirmation of a picked picture: the picture, then the cancel text in red (false) and
// the submit text (true). Neither a tap outside nor Escape closes it.
QCoro::Task<bool> imageConfirmDialog(QWidget* context, LocalText cancelText, LocalText submitText, QByteArray bytes);
// Picks an image file, checks it against the page image limits (a picture over them is refused
// with "Image too large", its size and the limit) and has it confirmed with "Cancel", "Invalid
// image format" and "Submit" in the current language; the bytes, or none.
QCoro::Task<std::optional<QByteArray>> pickPageImage(QWidget* context);
