#pragma once
// The page beside the alarm tree. Outside edit mode it shows the selected node's alarm history
// (the connection alarms for the built-in node, the range and usage-limit alarms of an item
// node's rules, or "Please setup before use" for a node without rules). In edit mode an item
// node shows its rules as cards with "Add Alarm", edit and delete, stored through the
// configuration repository.

#include "alarms/AlarmHistories.h"
#include "core/model/PageNodes.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class BusyOverlay;
class QAbstractButton;

// Turns one change of a node's rule list into a new node and stores it. Every change starts
// from the node the repository holds now under the page node's id (a change made meanwhile
// elsewhere is kept), or from the page's node when the repository has none.
class AlarmNodeConfigEditor {
public:
    explicit AlarmNodeConfigEditor(std::shared_ptr<const AlarmItemNode> node);

    // A copy of each rule of the node, in order.
    QList<AlarmConfig> copyConfigs() const;
    // Appends the rule under a fresh id that no rule of any alarm node uses.
    QCoro::Task<std::shared_ptr<AlarmItemNode>> add(AlarmConfig config);
    // Puts each given rule in place of the rule of its id; "config not found" when one is
    // missing, before anything is stored.
    QCoro::Task<std::shared_ptr<AlarmItemNode>> update(QList<AlarmConfig> configs);
    QCoro::Task<std::shared_ptr<AlarmItemNode>> updateOne(AlarmConfig config);
    // Leaves out every rule of the given rule's id.
    QCoro::Task<std::shared_ptr<AlarmItemNode>> remove(AlarmConfig config);
    // Stores the node with this rule list; "Do not call this method" for the built-in node.
    QCoro::Task<std::shared_ptr<AlarmItemNode>> save(QList<AlarmConfig> configs);

private:
    std::shared_ptr<const AlarmItemNode> current() const;

    std::shared_ptr<const AlarmItemNode> m_node;
};

// The rules of a node as cards, in stored order, with the actions when given.
class AlarmConfigList : public QWidget {
    Q_OBJECT
public:
    AlarmConfigList(const AlarmItemNode& node, std::function<void(const AlarmConfig&)> onEdit,
                    std::function<void(const AlarmConfig&)> onDelete, QWidget* parent = nullptr);
};

class AlarmNodePage : public QWidget {
    Q_OBJECT
public:
    AlarmNodePage(std::shared_ptr<AlarmItemNode> node, bool canEdit, QWidget* parent = nullptr);

    std::shared_ptr<const AlarmItemNode> node() const { return m_node; }
    QAbstractButton* addButton() const { return m_add; }
    // The history shown, or none (edit mode, or a node without rules).
    AlarmHistoryPage* history() const { return m_history; }
    BusyOverlay* overlay() const { return m_overlay; }

    // The flows of the page, as their buttons run them.
    QCoro::Task<> addFlow();
    QCoro::Task<> updateFlow(AlarmConfig config);
    QCoro::Task<> deleteFlow(AlarmConfig config);

private:
    void rebuild();
    using Change = std::function<QCoro::Task<std::shared_ptr<AlarmItemNode>>(AlarmNodeConfigEditor& editor)>;
    // Busy ring, the change, then "Successfully" and the new node shown, or the failure logged
    // (logText + its text) and shown ("Alarm configuration conflict" for a conflict when
    // conflictText).
    QCoro::Task<> store(Change change, QString logText, bool conflictText);

    std::shared_ptr<AlarmItemNode> m_node;
    bool m_canEdit;
    BusyOverlay* m_overlay = nullptr;
    QWidget* m_content = nullptr;
    QAbstractButton* m_add = nullptr;
    AlarmHistoryPage* m_history = nullptr;
};

// Registers the alarm page for alarm items and folders of the page tree.
void registerAlarmNodePage();
