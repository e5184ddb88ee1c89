/*
 * Draws a node's own image when the repository is set and gives one that is not null, and
 * otherwise a folder or item glyph in the light theme's dark text colour.
 */
#include "shell/PageNodeIcon.h"

#include "core/app/AppGlobals.h"
#include "core/model/ConfigRepository.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/SmallViews.h"

QPixmap pageNodeIcon(const PageNode& node, int size) {
    if (node.icon && configRepository.isSet()) {
        const QPixmap image =
            resourceImagePixmap(configRepository->resourceImage(node.icon, ImageDataType::item, size, size), QSize(size, size));
        if (!image.isNull()) return image;
    }
    return iconPixmap(node.isFolder() ? Glyph::folder : Glyph::item, size, AppTheme::light().palette().darkText());
}
