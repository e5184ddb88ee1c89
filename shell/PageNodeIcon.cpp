#include "shell/PageNodeIcon.h"

#include "shell/ui/AppTheme.h"
#include "shell/ui/IconFont.h"

QPixmap pageNodeIcon(const PageNode& node, int size) {
    return iconPixmap(node.isFolder() ? Glyph::folder : Glyph::item, size, AppTheme::light().palette().darkText());
}
