#pragma once
// What a page-tree panel remembers of one page kind for the life of the process: whether its
// pane is expanded, which folder is open and which items are selected in each folder.

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

using FolderKey = std::optional<QString>;  // none for the root

class PageTreeUiState {
public:
    bool expanded = true;
    FolderKey currentFolderId;
    // The ids of the open folder's ancestors and of the folder itself, outermost first: where
    // the pane returns to when the open folder is deleted elsewhere.
    QStringList currentFolderPath;
    // The items selected in each folder.
    std::map<FolderKey, QStringList> selectionByFolder;
    // The items selected in all folders, in the order in which they were selected.
    QStringList selectedIds;

    QStringList folderSelection(const FolderKey& folderId) const;
    // The folder's selection becomes the given list; ids that left it leave selectedIds, ids
    // that joined it are appended to selectedIds.
    void setFolderSelection(const QStringList& itemIds, const FolderKey& folderId);
};

// The selection logic of the collapsible pane. Positions count the pane's body entries.
struct PaneSelectionChange {
    std::optional<int> deselected;
    std::optional<int> selected;
};

// The selection the pane starts with: the given positions that are selectable, in their
// order; single-select keeps only the first of them, or the first selectable position when
// none of the given ones is selectable.
QList<int> initialPaneSelection(const QList<int>& given, const QList<bool>& selectable, bool multiSelect);

// A tap on a selectable entry: updates the selection and gives the change to report, or none
// when the tap changes nothing (the selected entry tapped again in single-select mode).
std::optional<PaneSelectionChange> tapPaneEntry(QList<int>& selection, int tapped, bool multiSelect);
