/*
 * Keeps the remembered selection of a page kind and works out how taps change a pane's selection.
 * The selection is held twice, as a list for each folder and as one list across folders in order
 * of selection, and setFolderSelection updates both together. The two free functions work on
 * positions alone and know nothing of nodes or folders.
 */
#include "shell/PageTreeUiState.h"

QStringList PageTreeUiState::folderSelection(const FolderKey& folderId) const {
    const auto found = selectionByFolder.find(folderId);
    return found == selectionByFolder.end() ? QStringList{} : found->second;
}

void PageTreeUiState::setFolderSelection(const QStringList& itemIds, const FolderKey& folderId) {
    // Copied before the overwrite, because both loops compare old with new. If a folder goes from
    // A, B to B, C while selectedIds is A, X, B, the result is X, B, C: X belongs to another
    // folder and B keeps its place.
    const QStringList old = folderSelection(folderId);
    selectionByFolder[folderId] = itemIds;
    for (const QString& id : old) {
        if (!itemIds.contains(id)) selectedIds.removeAll(id);
    }
    for (const QString& id : itemIds) {
        if (!old.contains(id) && !selectedIds.contains(id)) selectedIds.append(id);
    }
}

QList<int> initialPaneSelection(const QList<int>& given, const QList<bool>& selectable, bool multiSelect) {
    const auto isSelectable = [&](int position) {
        return position >= 0 && position < selectable.size() && selectable[position];
    };
    QList<int> result;
    for (int position : given) {
        if (isSelectable(position) && !result.contains(position)) result.append(position);
    }
    if (multiSelect) return result;
    if (!result.isEmpty()) return {result.first()};
    // With nothing usable given, single-select falls back to the first selectable entry; for
    // false, true, true that is position 1.
    for (int position = 0; position < selectable.size(); ++position) {
        if (selectable[position]) return {position};
    }
    return {};
}

std::optional<PaneSelectionChange> tapPaneEntry(QList<int>& selection, int tapped, bool multiSelect) {
    if (multiSelect) {
        if (selection.contains(tapped)) {
            selection.removeAll(tapped);
            return PaneSelectionChange{tapped, std::nullopt};
        }
        selection.append(tapped);
        return PaneSelectionChange{std::nullopt, tapped};
    }
    if (selection.size() == 1 && selection.first() == tapped) return std::nullopt;
    // The change is built before the selection is overwritten, since it reports the old position.
    PaneSelectionChange change{selection.isEmpty() ? std::nullopt : std::optional<int>(selection.first()), tapped};
    selection = {tapped};
    return change;
}
