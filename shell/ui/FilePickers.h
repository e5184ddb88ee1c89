#pragma once
// Files asked of the user through the platform's open and save dialogs.

#include "core/app/Localization.h"
#include "shell/ui/ImageChecks.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

enum class FileType { any, image, custom };

// The platform's dialogs. The save dialog must not ask about overwriting: pickSavePath asks
// once the final path (with its extension) is known. Tests put fakes in place.
struct FileDialogs {
    std::function<std::optional<QString>(const QString& filter)> openFile;
    std::function<std::optional<QString>(const QString& filter)> saveFile;
    std::function<bool(const QString& path)> confirmOverwrite;
};
FileDialogs& fileDialogs();

// The dialog filter of a file type ("*.kv", image files, or all files).
QString fileFilter(FileType type, const QStringList& extensions);

// The first chosen file, or none when the user cancels.
QCoro::Task<std::optional<QString>> pickFile(QStringList allowedExtensions = {}, FileType type = FileType::any);
// The bytes of a chosen image file, or none.
QCoro::Task<std::optional<QByteArray>> pickImageBytes();
// The chosen path, with "." + extension appended when it does not end so (letter case
// included); none when cancelled. An existing file at the final path is replaced only after
// the user agreed.
QCoro::Task<std::optional<QString>> pickSavePath(QString extension);
QString withExtension(const QString& path, const QString& extension);

// Picks an image and has the user confirm it: none when nothing was picked, when the bytes are
// no image (the error text is shown as an error toast), when the picture is over the limits
// ("Image too large" with the size and the limit: a file over the byte limit is not read, and
// a picture over the pixel limit is refused from its header, before it is decoded), when the
// view has gone, or when the confirmation is refused. Every refusal is logged with its reason.
// The confirmation is required: with none nothing is accepted.
using ImageConfirmation = std::function<QCoro::Task<bool>(QWidget* context, const LocalText& cancelText,
                                                          const LocalText& submitText, const QByteArray& bytes)>;
QCoro::Task<std::optional<QByteArray>> pickAndConfirmImage(QWidget* context, LocalText cancelText, LocalText errorText,
                                                           LocalText submitText, ImageConfirmation confirm,
                                                           ImageLimits limits);
