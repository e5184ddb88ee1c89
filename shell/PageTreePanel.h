#pragma once
// The page-tree panel of one page kind: the collapsible pane listing one folder of the kind's
// tree, beside the page of the selected item. It remembers its folder, expansion and selection
// in the kind's ui state and runs changes through its controller.

#include "shell/CollapsiblePanel.h"
#include "shell/GateController.h"
#include "shell/PageTreeController.h"
#include "shell/PageTreeEditors.h"
#include "shell/ui/FocusOrder.h"

#include <QPointer>
#include <QWidget>

#include <functional>



// What the panel asks of the application; the default reads the configuration repository.
struct PageTreeEnvironment {
    PageTreeSource source;
    // The current account holds the permission of the page kind.
    std::function<bool(FeatureType)> mayEdit;
    // The node is valid against the configuration (its parameters name existing devices, ...).
    std::function<bool(const PageNode&)> isNodeValid;
    // Builds the page of the selected item nodes (one, or every selected trend item).
    std::function<QWidget*(FeatureType, const QList<PageNodePtr>&, bool editable, QWidget* parent)> pageBuilder;
    // The item editor of the page kind (Add Item and Update Item), or none: then the kind's
    // items can be neither added nor edited here.
    std::function<PageItemEditor(FeatureType)> itemEditorOf;

    static PageTreeEnvironment application();
};

// The remembered state of a page kind, kept until the process ends.
PageTreeUiState& pageTreeUiStateOf(FeatureType kind);

class PageTreePanel : public QWidget {
    Q_OBJECT
public:
    PageTreePanel(FeatureType kind, bool editable, bool multiSelect, QList<PageNodePtr> builtInNodes,
                  PageTreeUiState& uiState, PageTreeEnvironment environment, QWidget* parent = nullptr);

    FeatureType kind() const { return m_kind; }
    // The panel is editable and the account holds the page kind's permission.
    bool canEdit() const;
    PageTreeController* controller() const { return m_controller; }
    CollapsiblePanel* pane() const { return m_pane; }
    // The item nodes shown in the pane, by body position.
    const QList<PageNodePtr>& shownNodes() const { return m_shown; }

    void openAddFolder();
    void openAddItem();
    void openEdit(const PageNodePtr& node);
    // The item editor of the panel's kind, or none.
    PageItemEditor itemEditor() const;

private:
    void onState();
    void rebuildPane();
    QWidget* buildPage(const QList<int>& selection, QWidget* parent);
    void storeSelection(std::optional<int> deselected, std::optional<int> selected);
    QList<PageNodePtr> storedNodes() const;
    // Whether a loaded state shows what the pane shows now: the same folder, equal nodes with the
    // same validity, the same edit flag. Such a state (a snapshot that changed nothing here, as
    // after a page stored its own node and took the stored content) keeps the pane and its page.
    bool showsSameAs(const PageTreeLoaded& loaded) const;

    BusyOverlayHold m_busy{this};
    FeatureType m_kind;
    bool m_editable;
    bool m_multiSelect;
    PageTreeUiState& m_ui;
    PageTreeEnvironment m_env;
    PageTreeController* m_controller = nullptr;
    QPointer<CollapsiblePanel> m_pane;
    FieldFocusKeeper m_focusKeeper;
    QList<PageNodePtr> m_shown;
    QList<bool> m_shownValid;
    bool m_shownEditing = false;
};
