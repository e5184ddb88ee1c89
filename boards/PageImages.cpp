/*
 * Decodes page images within fixed limits, serves them as scaled pixmaps, uploads new ones and
 * lets the user pick and confirm one. The store's lookups go through imagePath, which first
 * compares the configuration snapshot with the one last seen and drops the cached file checks,
 * decoded images and pixmaps when it has changed. An upload is decoded first, named from its bytes
 * and then passed to a replaceable uploader.
 */
#include "boards/PageImages.h"

#include "core/app/AppGlobals.h"
#include "core/app/Localization.h"
#include "core/model/ConfigRepository.h"
#include "core/service/BackendOperations.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/LocalTexts.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>

#include <stdexcept>

// ---- Names and decoding ----

QImage decodePageImage(const QByteArray& bytes) {
    // The byte limit is tested before decoding and the pixel limit during it. Both are needed,
    // since a small file can unpack into a very large picture.
    if (bytes.isEmpty() || bytes.size() > kMaxPageImageBytes) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    return decodeImageWithin(reader, kMaxPageImagePixels);
}

QImage decodePageImageFile(const QString& path) {
    const QFileInfo info(path);
    // The size comes from the file's entry, so a file over the limit is never opened.
    if (!info.isFile() || info.size() > kMaxPageImageBytes) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&file);
    return decodeImageWithin(reader, kMaxPageImagePixels);
}

// ---- The store ----

PageImageStore::PageImageStore(std::function<const ConfigRepository*()> repository)
    : m_repository(std::move(repository)) {}

void PageImageStore::followSnapshot() const {
    const ConfigRepository* repo = m_repository ? m_repository() : nullptr;
    const std::optional<FileTree> tree = repo ? repo->pageImageFiles() : std::nullopt;
    const quint64 revision = repo ? repo->revision() : 0;
    // Without a repository the tree is none and the revision 0. A change of either value counts as
    // a new snapshot.
    if (tree == m_tree && revision == m_revision) return;
    m_tree = tree;
    m_revision = revision;
    // The caches are keyed by name alone, and a name can mean another file in a new snapshot, so
    // all three go together.
    m_exists.clear();
    m_decoded.clear();
    m_scaled.clear();
}

std::optional<QString> PageImageStore::imagePath(const QString& name) const {
    followSnapshot();
    // The name is checked before it is joined to the folder, so a text that is no page image name
    // never becomes a path.
    if (!m_tree || !backuparchive::isPageImageName(name)) return std::nullopt;
    return m_tree->dir + u'/' + name;
}

bool PageImageStore::imageExists(const QString& name) const {
    const std::optional<QString> path = imagePath(name);
    if (!path) return false;
    if (const auto found = m_exists.constFind(name); found != m_exists.cend()) return *found;
    ++m_diskLookups;
    const bool exists = QFileInfo(*path).isFile();
    // A missing file is remembered too, so one that appears later is noticed only after the
    // snapshot changes.
    m_exists.insert(name, exists);
    return exists;
}

bool PageImageStore::isUndecodable(const QString& name) const {
    // A missing file is not undecodable: the answer is true only for a file that exists and gives
    // no image.
    if (!imageExists(name)) return false;
    auto found = m_decoded.constFind(name);
    if (found == m_decoded.cend()) {
        ++m_decodes;
        // A failed decode is stored as a null image, so a broken file is not read again at each
        // call.
        found = m_decoded.insert(name, decodePageImageFile(*imagePath(name)));
    }
    return found->isNull();
}

QString PageImageStore::invalidText(const QString& name) const {
    return QStringLiteral("Invalid image ") + imagePath(name).value_or(name);
}

QPixmap PageImageStore::picture(const QString& name, QSize size) const {
    // isUndecodable fills m_decoded for a file that exists, but also answers false for a missing
    // one, so imageExists has to rule that out. Past this line m_decoded holds a usable image for
    // the name.
    if (size.isEmpty() || isUndecodable(name) || !imageExists(name)) return {};
    const auto scaled = m_scaled.constFind(name);
    // One pixmap is kept per name; asking for another size scales again and replaces it.
    if (scaled != m_scaled.cend() && scaled->first == size) return scaled->second;
    const QImage& image = m_decoded[name];
    QPixmap pixmap = QPixmap::fromImage(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_scaled.insert(name, {size, pixmap});
    return pixmap;
}

// The answer on whether the file exists is kept, so the next use decodes again without that
// lookup.
void PageImageStore::release(const QString& name) {
    m_decoded.remove(name);
    m_scaled.remove(name);
}

PageImageStore& pageImageStore() {
    static PageImageStore store([]() -> const ConfigRepository* {
        // Asked at each lookup, so a repository set after the store was made is picked up.
        return configRepository.isSet() ? &*configRepository : nullptr;
    });
    return store;
}

// ---- Upload ----

namespace {
PageImageUploader serviceUploader() {
    return [](QByteArray bytes, QString name) -> QCoro::Task<void> { return uploadImage(std::move(bytes), std::move(name)); };
}
}  // namespace

// Gives a reference, so assigning to it replaces the uploader for later uploads until
// resetPageImageUploader is called.
PageImageUploader& pageImageUploader() {
    static PageImageUploader uploader = serviceUploader();
    return uploader;
}

void resetPageImageUploader() { pageImageUploader() = serviceUploader(); }

QCoro::Task<PageImage> uploadPageImage(QByteArray bytes) {
    const QImage image = decodePageImage(bytes);
    // The height test also guards the division below. A picture of 1600 by 900 gives a ratio of
    // about 1.78.
    if (image.isNull() || image.height() <= 0) throw std::runtime_error("Invalid image format");
    // The name is worked out from the bytes, so this must come before they are moved into the
    // upload.
    PageImage picked{backuparchive::pageImageName(bytes), double(image.width()) / double(image.height())};
    const QString name = picked.name;
    co_await pageImageUploader()(std::move(bytes), name);
    co_return picked;
}

// ---- Picking ----

QCoro::Task<bool> imageConfirmDialog(QWidget* context, LocalText cancelText, LocalText submitText, QByteArray bytes) {
    // The dialog can be destroyed while it is awaited, so it is held by a guarded pointer and
    // tested again afterwards.
    QPointer<ContentDialog> dialog = new ContentDialog(context);
    dialog->setObjectName(QStringLiteral("imageConfirmDialog"));
    dialog->setDismissible(false);
    dialog->setEscapeCloses(false);
    const QImage image = decodePageImage(bytes);
    auto* picture = new QLabel(dialog->card());
    picture->setObjectName(QStringLiteral("imageConfirmPicture"));
    picture->setAlignment(Qt::AlignCenter);
    if (!image.isNull()) {
        const QSize room(ContentDialog::kDefaultMaxSize.width() - 32, ContentDialog::kDefaultMaxSize.height() - 140);
        // The room is cut down to the image's own size, so a small picture is never enlarged; a
        // larger one shrinks and keeps its proportions.
        picture->setPixmap(QPixmap::fromImage(image.scaled(room.boundedTo(image.size()), Qt::KeepAspectRatio,
                                                           Qt::SmoothTransformation)));
    }
    dialog->body()->addWidget(picture);
    const AppTheme& theme = appThemeOf(dialog);
    // Shared with the submit handler, so the answer can still be read if the dialog is gone. It
    // stays false unless submit is clicked.
    auto choice = std::make_shared<bool>(false);
    auto* cancel = new QPushButton(dialog->card());
    setLocalText(cancel, cancelText);
    cancel->setObjectName(QStringLiteral("imageCancel"));
    cancel->setFont(theme.darkLabelStyle().font());
    cancel->setStyleSheet(QStringLiteral("color: rgb(198, 40, 40);"));
    auto* submit = new QPushButton(dialog->card());
    setLocalText(submit, submitText);
    submit->setObjectName(QStringLiteral("imageSubmit"));
    submit->setFont(theme.darkLabelStyle().font());
    for (QPushButton* b : {cancel, submit}) {
        b->setMinimumWidth(96);
        dialog->actions()->addWidget(b);
    }
    QObject::connect(cancel, &QPushButton::clicked, dialog, [d = dialog.data()] { d->reject(); });
    QObject::connect(submit, &QPushButton::clicked, dialog, [d = dialog.data(), choice] {
        *choice = true;
        d->accept();
    });
    co_await execDialog(dialog);
    if (dialog && !dialog->isBeingDestroyed()) dialog->deleteLater();
    co_return *choice;
}

QCoro::Task<std::optional<QByteArray>> pickPageImage(QWidget* context) {
    const LocalText cancel = tr3(QStringLiteral("取消"), QStringLiteral("Hủy"), QStringLiteral("Cancel"));
    const LocalText invalid = tr3(QStringLiteral("無效的圖片格式"), QStringLiteral("Định dạng ảnh không hợp lệ"),
                                  QStringLiteral("Invalid image format"));
    const LocalText submit = tr3(QStringLiteral("提交"), QStringLiteral("Gửi"), QStringLiteral("Submit"));
    // Passed as a callback, so pickAndConfirmImage decides when the dialog is shown and for which
    // bytes.
    ImageConfirmation confirm = [](QWidget* where, const LocalText& cancelText, const LocalText& submitText,
                                   const QByteArray& bytes) -> QCoro::Task<bool> {
        const bool accepted = co_await imageConfirmDialog(where, cancelText, submitText, bytes);
        co_return accepted;
    };
    std::optional<QByteArray> bytes = co_await pickAndConfirmImage(context, cancel, invalid, submit, confirm, kPageImageLimits);
    co_return bytes;
}
