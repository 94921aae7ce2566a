#pragma once
// What the benchmarks of typing into a build-up line share: the sheet of one task of a built
// quotation laid in the build-up view, the row of one of its lines and the column of a field, the
// line's plain cells as laid, and copies of the working file and of the sheet for the baselines.
#include <QFile>
#include <QString>
#include <memory>
#include <vector>

#include "bench/support/QuotationWindowBench.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

namespace benchsupport {

struct BuildUpLineCell {
    int col;
    bool number;
    double value;
    QString text;
};

struct BuildUpLine {
    Poste* window = nullptr;
    QByteArray task;
    int row = 0, col = 0;
    std::vector<BuildUpLineCell> cells;
    QByteArray fileCopy;
    std::unique_ptr<sheet::Workbook> bookCopy;
};

// The plain (bound, formula-free) cells of `row` as the sheet shows them.
inline std::vector<BuildUpLineCell> PlainCellsOfRow(PosteBuildUp& buildUp, int row) {
    const sheet::Workbook& book = buildUp.Book();
    std::vector<BuildUpLineCell> cells;
    for (int c = 1; c <= buildUp.TheLastBoundCol; ++c) {
        if (buildUp.GetTheStoredColInt(c) < 0 || book.HasFormulaSRC(1, row, c))
            continue;
        const bool number = book.TypeSRC(1, row, c) == sheet::CellKind::Number;
        cells.push_back({c, number, number ? book.NumberSRC(1, row, c) : 0, book.TextSRC(1, row, c)});
    }
    return cells;
}

// `content` opened as `name`, the sheet of its first level-2 task laid in view M, and line `line`
// of it found with the column of `field`; false when any of them is missing.
inline bool OpenBuildUpLine(testsupport::ProgramUnderTest& program, const QString& name,
                            const testsupport::QuotationContent& content, int line, int16_t field,
                            BuildUpLine& out) {
    out.window = OpenBuiltQuotation(program, name, content);
    if (!out.window)
        return false;
    const QString task = testsupport::RealisticTaskIndex(1, 1);
    out.task = task.toUtf8();
    const int position = ScreenPositionOf(content, task);
    if (position < 0)
        return false;
    out.window->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(position));
    out.window->MenuStrip(QStringLiteral("M"));
    ui::DoEvents();
    PosteBuildUp& buildUp = out.window->BuildUp();
    const sheet::Workbook& book = buildUp.Book();
    for (int r = 1; r <= book.LastDataRow(1) && !out.row; ++r)
        if (book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn) == task &&
            book.TryNumberSRC(1, r, PosteBuildUp::LineColumn) == double(line))
            out.row = r;
    out.col = buildUp.GetTheColFromField(field);
    if (!out.row || out.col <= 0)
        return false;
    out.cells = PlainCellsOfRow(buildUp, out.row);
    const QString working = QFile::decodeName(WorkingCopyFileName());
    const QString copy = working + QStringLiteral(".baseline");
    QFile::remove(copy);
    if (!QFile::copy(working, copy))
        return false;
    out.fileCopy = QFile::encodeName(copy);
    out.bookCopy = buildUp.Book().Clone();
    ui::TestScript::ClearLog();
    return true;
}

} // namespace benchsupport
