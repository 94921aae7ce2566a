#pragma once
#include "quotewin/shell/PosteArea.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class QTreeWidget;

// The task tree of a quotation window: the tree control (Catalog) and its nodes, loaded from the
// task table in screen order, the state of each node, the move to the selected task, and the
// bookmarks of the window. It changes the task table and the tree; what it shares with the other
// areas (the task recordset, the task being worked on) stays in the window's state.
class PosteTree : public PosteArea {
public:
    PosteTree(Poste& window, PosteState& state);

    // Rebuilds the nodes from the task table in screen order, each under the nearest shorter
    // index that starts it.
    void LoadTree();
    // Brings the tree back to the task of the bill's current row (the task sheet shows the task of
    // node r - 3 on its row r); nothing when that row shows no task. The two flags are for the
    // callers that also want the build-up sheet or the view followed; neither does anything yet.
    void ResetTreePosition(bool followBuildUp, bool followView);
    // Moves to the task of the selected node; the text is not used by the file commands.
    QString ReadInformation(bool flag);
    // Whether the node of a task shows its children, nothing when no node has that key.
    std::optional<bool> TaskNodeIsExpanded(const QString& key) const;
    // The texts of the node's branch from the root, joined by "\".
    std::optional<QString> NodeFullPath(const QString& key) const;

    void WriteSignetsDeCetteForme(int16_t index, const QString& text);
    QString ReadSignetsDeCetteForme(int16_t index) const;
    void FillTheBookmarkBox();

    // The tree control, a child of the window.
    QTreeWidget* CatalogTree;
    std::array<QString, 25> SignetsDeCetteForme;
    bool AlreadyCollapsed = false;
};
