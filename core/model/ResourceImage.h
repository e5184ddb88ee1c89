#pragma once
// The server's resource images (model, monitor and item icons): the main service keeps them in
// folders on its side and lists them, per image group, in every configuration snapshot. An
// image name is the root-relative path of one listed file; the file itself lies at the group
// folder's dir + "/" + name.

#include "core/model/Enums.h"
#include "core/model/SnapshotRecords.h"

#include <QImage>
#include <QString>

#include <optional>

// A listed image whose file exists: its path and its picture at the size asked for (aspect
// kept), or a null picture when the file cannot be decoded.
struct ResourceImage {
    QString path;
    QImage image;

    bool decoded() const { return !image.isNull(); }
    // What is shown in place of a file that cannot be decoded: "Invalid image " + the path.
    QString invalidText() const { return QStringLiteral("Invalid image ") + path; }
};

// Whether the group's icon folder lists the name anywhere below it.
bool listsImage(const FileTree& tree, const QString& name);

// The image of that name in the group's icon folder at width × height: none when there is no
// name, the group has no folder, the name is not listed in it, or its file does not exist.
std::optional<ResourceImage> findResourceImage(const std::optional<ResourceIndex>& index,
                                               const std::optional<QString>& name, ImageDataType group, int width,
                                               int height);
