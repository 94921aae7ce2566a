#pragma once
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "tests/support/OpenQuotationFixture.h"

#include <vector>

namespace testsupport {

// A quotation of given task rows opened into the real window, its tree read back by key.
class TreeFixture : public OpenQuotationFixture {
protected:
    // One task row: its index from the numbers of its levels, its screen position and label.
    static QuotationTask Task(std::initializer_list<int> numbers, int position, const QString& label) {
        QuotationTask t;
        t.index = TaskIndex(numbers);
        t.position = position;
        t.label = label;
        t.unit = QStringLiteral("m2");
        t.quantity = 2;
        return t;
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
    static sheet::Workbook& Bill(Poste& w) { return *w.State().BillBook; }
};

} // namespace testsupport
