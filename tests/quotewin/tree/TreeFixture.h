#pragma once
#include "mainwin/MDIZX.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "tests/support/OpenQuotationFixture.h"

#include <QAction>
#include <functional>
#include <vector>

namespace testsupport {

// A quotation of given task rows opened into the real window, its tree read back by key.
class TreeFixture : public OpenQuotationFixture {
protected:
    // One task row: its index from the numbers of its levels, its screen position and label.
    static QuotationTask Task(std::initializer_list<int> numbers, int position, const QString& label) {
        return LabelledTask(numbers, position, label);
    }
    // Writes the rows into a compressed quotation and opens it; the window, or nullptr when the
    // opening stopped. A message the opening shows may be answered.
    Poste* OpenTasks(const std::vector<QuotationTask>& tasks, const QString& name = QStringLiteral("Arbre"),
                     const std::vector<QuotationLine>& lines = {}, int answerAfterUnpacking = -1) {
        QuotationContent content;
        content.tasks = tasks;
        content.lines = lines;
        const QString dvz = Folder + name + QStringLiteral(".DVZ");
        BuildCompressedQuotation(dvz, content);
        AnswerZipWindow();
        if (answerAfterUnpacking >= 0)
            ui::TestScript::Answer(answerAfterUnpacking);
        Open(dvz);
        return OpenCount() ? Current() : nullptr;
    }
    static ui::TreeView& Tree(Poste& w) { return *w.Tree().CatalogTree; }
    // The window shown in the task view, the main window's tools following it.
    Poste* Shown(Poste* w) {
        if (!w)
            return nullptr;
        w->TheWhereAmIStringValue = QStringLiteral("A");
        main_->UpdateMenusForContext(false);
        ui::TestScript::ClearLog();
        return w;
    }
    // The user selects a node and clicks a tool of the main window.
    void Click(Poste& w, const QString& key, const QString& tool) {
        Tree(w).SetSelectedItem(key);
        main_->UpdateMenusForContext(false);
        QAction* action = main_->SSToolBarsMDIZX->Action(tool);
        ASSERT_NE(action, nullptr) << tool.toStdString();
        action->trigger();
    }
    // The node keys in the tree's order, each with its text and, indented, its children.
    static QStringList Nodes(Poste& w) {
        QStringList nodes;
        ui::TreeView& tree = Tree(w);
        std::function<void(const QString&, int)> walk = [&](const QString& key, int depth) {
            nodes << QString(depth, u' ') + key + QLatin1Char('=') + tree.Text(key);
            for (QString child = tree.Child(key); !child.isEmpty(); child = tree.Next(child))
                walk(child, depth + 1);
        };
        walk(QStringLiteral("0A"), 0);
        return nodes;
    }
    static sheet::Workbook& Bill(Poste& w) { return *w.State().BillBook; }
};

} // namespace testsupport
