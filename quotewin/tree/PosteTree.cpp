#include "quotewin/tree/PosteTree.h"

#include "core/Wendrix.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/shell/Poste.h"

#include <QStringList>
#include <QTreeWidget>
#include <utility>
#include <vector>

PosteTree::PosteTree(Poste& window, PosteState& state)
    : PosteArea(window, state), CatalogTree(new QTreeWidget(&window)) {
    CatalogTree->setObjectName(QStringLiteral("Catalog"));
    CatalogTree->setHeaderHidden(true);
}

void PosteTree::LoadTree() {
    CatalogTree->clear();
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    if (!tasks)
        return;
    std::vector<std::pair<QString, QTreeWidgetItem*>> parents;
    for (tasks->MoveFirst(); !tasks->EOF_(); tasks->MoveNext()) {
        const QString index = tasks->Fields(QStringLiteral("WPRIndex")).Value().toString();
        const QString label = tasks->Fields(QStringLiteral("WPRLabel")).Value().toString();
        const int level = Wendrix::GetIndexLevel(index);
        while (!parents.empty() && int(parents.size()) >= level)
            parents.pop_back();
        auto* item =
            parents.empty() ? new QTreeWidgetItem(CatalogTree) : new QTreeWidgetItem(parents.back().second);
        item->setText(0, label);
        item->setData(0, Qt::UserRole, index);
        parents.emplace_back(index, item);
    }
}

void PosteTree::ResetTreePosition(bool /*followBuildUp*/, bool /*followView*/) {
    if (!state_.BillBook)
        return;
    // The task sheet is the bill workbook's first sheet, whichever sheet shows.
    const int node = state_.BillBook->Row(1) - 3;
    if (node < 0)
        return;
    int position = 0;
    for (QTreeWidgetItemIterator it(CatalogTree); *it; ++it, ++position)
        if (position == node) {
            CatalogTree->setCurrentItem(*it);
            return;
        }
}

QString PosteTree::ReadInformation(bool /*flag*/) {
    if (QTreeWidgetItem* item = CatalogTree->currentItem())
        return item->text(0);
    return QString();
}

std::optional<bool> PosteTree::TaskNodeIsExpanded(const QString& key) const {
    for (QTreeWidgetItemIterator it(CatalogTree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == key)
            return (*it)->childCount() == 0 || (*it)->isExpanded();
    return std::nullopt;
}

std::optional<QString> PosteTree::NodeFullPath(const QString& key) const {
    // The key of a task's node is kept in the item's data; the path joins the texts from the root.
    for (QTreeWidgetItemIterator it(CatalogTree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() != key)
            continue;
        QStringList texts;
        for (const QTreeWidgetItem* node = *it; node; node = node->parent())
            texts.prepend(node->text(0));
        return texts.join(QLatin1Char('\\'));
    }
    return std::nullopt;
}

void PosteTree::WriteSignetsDeCetteForme(int16_t index, const QString& text) {
    if (index >= 0 && size_t(index) < SignetsDeCetteForme.size())
        SignetsDeCetteForme[size_t(index)] = text;
}

QString PosteTree::ReadSignetsDeCetteForme(int16_t index) const {
    if (index < 0 || size_t(index) >= SignetsDeCetteForme.size())
        return {};
    return SignetsDeCetteForme[size_t(index)];
}

void PosteTree::FillTheBookmarkBox() {
    // Gaps left by deleted bookmarks close up, keeping the order the user made them in.
    std::array<QString, 25> packed;
    size_t n = 0;
    for (const QString& text : SignetsDeCetteForme)
        if (!text.isEmpty())
            packed[n++] = text;
    SignetsDeCetteForme = packed;
}
