#pragma once
// The icon of a page-tree node: its image of the "item" group when it has one that can be found,
// else the folder or item glyph.

#include "core/model/PageNodes.h"

#include <QPixmap>

QPixmap pageNodeIcon(const PageNode& node, int size = 18);
