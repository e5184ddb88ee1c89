/*
 * Finds a listed resource image by name and loads it at the size to be shown, checking the list
 * first and the disk second.
 */
#include "core/model/ResourceImage.h"

#include <QFileInfo>
#include <QImageReader>

// Searches depth first, comparing the full root-relative path at each level, so the folder names
// in between play no part.
bool listsImage(const FileTree& tree, const QString& name) {
    for (const FileEntry& entry : tree.list)
        if (entry.rootRelativePath == name) return true;
    for (const FileTree& sub : tree.sub)
        if (listsImage(sub, name)) return true;
    return false;
}

std::optional<ResourceImage> findResourceImage(const std::optional<ResourceIndex>& index,
                                               const std::optional<QString>& name, ImageDataType group, int width,
                                               int height) {
    if (!index || !name) return std::nullopt;
    const FileTree* tree = index->iconTree(group);
    if (!tree || !listsImage(*tree, *name)) return std::nullopt;
    ResourceImage found;
    found.path = tree->dir + u'/' + *name;
    if (!QFileInfo(found.path).isFile()) return std::nullopt;
    QImageReader reader(found.path);
    reader.setAutoTransform(true);
    // A 400×200 file asked for at 100×100 is decoded at 100×50; a smaller one is enlarged. A width
    // or height of 0 keeps the original size.
    const QSize full = reader.size();
    // Vector and large images are decoded straight at the size shown.
    if (full.isValid() && width > 0 && height > 0) reader.setScaledSize(full.scaled(width, height, Qt::KeepAspectRatio));
    // The picture can still be too large when the format gave no size beforehand or the automatic
    // rotation swapped its sides, hence the second scaling, which only shrinks.
    found.image = reader.read();
    if (!found.image.isNull() && width > 0 && height > 0 &&
        (found.image.width() > width || found.image.height() > height))
        found.image = found.image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return found;
}
