/*
 * Turns the user's choices in the open and save dialogs into paths or bytes, with an empty
 * optional as the answer when there is nothing to use. The pickers reach the dialogs through one
 * shared FileDialogs object, so replacing its functions redirects them all. An image goes from
 * pickFile to readPickedImage, which checks size, header, pixel count and decoding in that order,
 * and then to the caller's confirmation. A save path gets its extension first and its overwrite
 * question second.
 */
#include "shell/ui/FilePickers.h"

#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "shell/ui/Toast.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {
FileDialogs platformDialogs() {
    FileDialogs d;
    d.openFile = [](const QString& filter) -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(), filter);
        // Qt answers a cancelled dialog with an empty string; turning it into nullopt here lets
        // callers test for one kind of "nothing chosen".
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
    d.saveFile = [](const QString& filter) -> std::optional<QString> {
        // The dialog knows only the typed name: for "plan" it would ask about "plan", while the
        // file written is "plan.kv". Its own overwrite question is therefore switched off.
        const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), QString(), filter,
                                                          nullptr, QFileDialog::DontConfirmOverwrite);
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
    d.confirmOverwrite = [](const QString& path) {
        QMessageBox box(QMessageBox::Warning, QString(),
                        tr3(QStringLiteral("檔案已存在。要取代它嗎？"), QStringLiteral("Tệp đã tồn tại. Thay thế tệp?"),
                            QStringLiteral("The file already exists. Replace it?"))
                            .text(),
                        QMessageBox::NoButton, QApplication::activeWindow());
        box.setInformativeText(path);
        box.setTextFormat(Qt::PlainText);
        QPushButton* replace =
            box.addButton(tr3(QStringLiteral("取代"), QStringLiteral("Thay thế"), QStringLiteral("Replace")).text(),
                          QMessageBox::AcceptRole);
        box.addButton(tr3(QStringLiteral("取消"), QStringLiteral("Hủy"), QStringLiteral("Cancel")).text(), QMessageBox::RejectRole);
        box.exec();
        // Closing the box with Escape counts as its reject button, so only a click on the replace
        // button gives true.
        return box.clickedButton() == replace;
    };
    return d;
}
}  // namespace

FileDialogs& fileDialogs() {
    // Built on the first call and shared from then on. The reference is writable, so a function
    // assigned to it is used by every later picker call.
    static FileDialogs dialogs = platformDialogs();
    return dialogs;
}

// The filter of a file dialog opened now, in the current language.
QString fileFilter(FileType type, const QStringList& extensions) {
    const QString allFiles =
        tr3(QStringLiteral("所有檔案"), QStringLiteral("Tất cả tệp"), QStringLiteral("All files")).text() + QStringLiteral(" (*)");
    switch (type) {
    case FileType::any: return allFiles;
    case FileType::image: {
        QStringList patterns;
        // Qt names formats without a dot, such as "png", which becomes "*.png". The list follows
        // the image plugins present at run time.
        for (const QByteArray& f : QImageReader::supportedImageFormats()) patterns << QStringLiteral("*.") + QString::fromLatin1(f);
        return tr3(QStringLiteral("圖片"), QStringLiteral("Hình ảnh"), QStringLiteral("Images")).text() + QStringLiteral(" (") +
               patterns.join(u' ') + u')';
    }
    case FileType::custom: {
        QStringList patterns;
        for (const QString& e : extensions) patterns << QStringLiteral("*.") + e;
        // The patterns serve as both the visible name and the filter itself: {"kv", "txt"} gives
        // "*.kv *.txt (*.kv *.txt)".
        return patterns.join(u' ') + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    }
    return allFiles;
}

QCoro::Task<std::optional<QString>> pickFile(QStringList allowedExtensions, FileType type) {
    // Extensions given with the default type would otherwise be ignored, because the "any" filter
    // doesn't look at them. An explicit image type stays as it is, and its filter leaves the
    // extensions out.
    if (!allowedExtensions.isEmpty() && type == FileType::any) type = FileType::custom;
    co_return fileDialogs().openFile(fileFilter(type, allowedExtensions));
}

QCoro::Task<std::optional<QByteArray>> pickImageBytes() {
    const std::optional<QString> path = co_await pickFile(QStringList(), FileType::image);
    if (!path) co_return std::nullopt;
    QFile file(*path);
    // A file that can't be opened gives the same answer as a cancelled dialog. An empty file
    // differs: it gives an optional holding an empty array.
    if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
    co_return file.readAll();
}

// With the extension "kv", "a.kv" stays, "a" becomes "a.kv" and "a.KV" becomes "a.KV.kv", since
// the comparison minds letter case. The extension is passed without its dot.
QString withExtension(const QString& path, const QString& extension) {
    const QString suffix = QStringLiteral(".") + extension;
    return path.endsWith(suffix, Qt::CaseSensitive) ? path : path + suffix;
}

QCoro::Task<std::optional<QString>> pickSavePath(QString extension) {
    const std::optional<QString> chosen = fileDialogs().saveFile(fileFilter(FileType::custom, {extension}));
    if (!chosen) co_return std::nullopt;
    const QString path = withExtension(*chosen, extension);
    // The overwrite question is asked for the path that will really be written.
    if (QFile::exists(path) && !fileDialogs().confirmOverwrite(path)) co_return std::nullopt;
    co_return path;
}

namespace {
// The bytes of a picked image that passed the limits, or the refusal shown and logged.
struct PickedImage {
    std::optional<QByteArray> bytes;
    std::optional<LocalText> refusalTitle;  // none: the error text
    std::optional<LocalText> refusalText;
    QString reason;  // for the log
};

// Sets bytes only when every check passes; otherwise reason says why for the log. The title and
// text are filled in only for the size refusals, and the caller falls back to its own error text
// for the others.
PickedImage readPickedImage(const QString& path, const ImageLimits& limits) {
    PickedImage picked;
    const QFileInfo info(path);
    // Refuses by the measured size before anything is read into memory. A missing path or a folder
    // skips this test and is left for the opening below to refuse.
    if (info.isFile() && info.size() > limits.maxFileBytes) {
        picked.refusalTitle = imageTooLargeTitle();
        picked.refusalText = imageFileOverLimitText(info.size(), limits.maxFileBytes);
        picked.reason = QStringLiteral("%1 bytes, over the limit of %2").arg(info.size()).arg(limits.maxFileBytes);
        return picked;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        picked.reason = QStringLiteral("cannot be read: ") + file.errorString();
        return picked;
    }
    // At most one byte over the limit: a file grown since it was measured is refused too.
    QByteArray bytes = file.read(limits.maxFileBytes + 1);
    if (bytes.size() > limits.maxFileBytes) {
        picked.refusalTitle = imageTooLargeTitle();
        picked.refusalText = imageFileOverLimitText(bytes.size(), limits.maxFileBytes);
        picked.reason = QStringLiteral("more than %1 bytes").arg(limits.maxFileBytes);
        return picked;
    }
    // The buffer works directly on the local array, and the reader on the buffer, so the array
    // must stay in place until decoding is done.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const ImageHeader header = readImageHeader(reader);
    if (!header.isImage()) {
        picked.reason = QStringLiteral("no image header");
        return picked;
    }
    // The header gives the dimensions without decoding, so an oversized picture is turned away
    // before memory is spent on its pixels.
    if (header.pixels() > limits.maxPixels) {
        picked.refusalTitle = imageTooLargeTitle();
        picked.refusalText = imageOverPixelLimitText(header.size, limits.maxPixels);
        picked.reason = QStringLiteral("%1 x %2 pixels, over the limit of %3")
                            .arg(header.size.width())
                            .arg(header.size.height())
                            .arg(limits.maxPixels);
        return picked;
    }
    // Decoding is only a test here: the image is dropped and the original file bytes are handed
    // on. It catches files with a good header but damaged contents.
    if (decodeImageWithin(reader, limits.maxPixels).isNull()) {
        picked.reason = QStringLiteral("does not decode: ") + reader.errorString();
        return picked;
    }
    buffer.close();
    picked.bytes = std::move(bytes);
    return picked;
}
}  // namespace

QCoro::Task<std::optional<QByteArray>> pickAndConfirmImage(QWidget* context, LocalText cancelText, LocalText errorText,
                                                           LocalText submitText, ImageConfirmation confirm,
                                                           ImageLimits limits) {
    // The view may be destroyed while the dialog is open; the QPointer then turns null, which the
    // checks below rely on.
    QPointer<QWidget> view(context);
    const std::optional<QString> path = co_await pickFile(QStringList(), FileType::image);
    if (!path) co_return std::nullopt;
    PickedImage picked = readPickedImage(*path, limits);
    if (!picked.bytes) {
        // Logged before the view is looked at, so the refusal is recorded even when no toast can
        // be shown.
        writeLog(QStringLiteral("Image refused: ") + *path + QStringLiteral(": ") + picked.reason);
        if (view && view->isVisible())
            showToast(view, picked.refusalTitle.value_or(errorText), MessageType::error, picked.refusalText);
        co_return std::nullopt;
    }
    // Nothing is taken unconfirmed: without a confirmation the answer is none.
    if (!view || !view->isVisible() || !confirm) co_return std::nullopt;
    // Confirm takes the bytes by reference and may suspend, so they are held in this coroutine's
    // frame until it has answered.
    const QByteArray bytes = *picked.bytes;
    const bool accepted = co_await confirm(view, cancelText, submitText, bytes);
    if (!accepted) co_return std::nullopt;
    co_return bytes;
}
