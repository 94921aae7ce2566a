// The rows of the nomenclature that are not lines: the black header of each group in line mode,
// and in total mode the summary under each article's block, the subtotal of each group and the
// general total, with their sums. Every line is summed three times over the sheet (by its block,
// its group and the total), which is why a subtotal halves its sum and the total takes a third.
#include "quotewin/nomenclature/NomenclatureRun.h"
#include "quotewin/nomenclature/PosteNomenclature.h"

#include "core/Wendrix.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"

namespace {

using namespace BuildUpFields;
using namespace NomenclatureSheet;
using Nomenclature::PlannedRow;
using Nomenclature::RowKind;

QString SumFormula(int col, int first, int last, const char* divisor) {
    const QString letters = Wendrix::GetColumnLetters(col);
    return QStringLiteral("SUM(") + letters + QString::number(first) + QLatin1Char(':') + letters +
           QString::number(last) + QLatin1Char(')') + QLatin1String(divisor);
}

void Sums(NomenclatureRun& run, int row, int first, int last, const char* divisor) {
    for (int col : run.summedColumns)
        run.PutFormula(row, col, SumFormula(col, first, last, divisor));
}

// Borders on a range of the sheet: -1 keeps a side as it is.
void Borders(NomenclatureRun& run, const sheet::Range& range, int outline, int left = -1, int right = -1,
             int top = -1, int bottom = -1) {
    sheet::BorderChange change;
    change.outline = outline;
    change.left = left;
    change.right = right;
    change.top = top;
    change.bottom = bottom;
    try {
        run.book.Formats().SetRangeBorders(kSheet, range, change);
    } catch (const std::exception& e) {
        run.Refused(range.row1, e);
    }
}

// A thin outline around rows first..last of the row's width.
void Frame(NomenclatureRun& run, int first, int last) {
    if (first >= 1 && last >= first)
        Borders(run, sheet::Range{first, kFirstDataColumn, last, run.lastCol}, kThin);
}

// The description cell of a summary row: aligned, wrapped and centred on its height.
void AlignDescription(NomenclatureRun& run, int row, int8_t horizontal) {
    const int col = run.Col(Description);
    run.Format(row, col, row, col, [horizontal](sheet::CellFormat& f) {
        f.alignment.horizontal = horizontal;
        f.alignment.wrap = true;
        f.alignment.vertical = 2;
    });
}

// The row in a solid colour, bold, locked; white letters on black.
void Fill(NomenclatureRun& run, int row, const sheet::Color& colour, bool whiteLetters) {
    run.Format(row, kFirstDataColumn, row, run.lastCol, [&](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = colour;
        f.fill.background = colour;
        f.font.bold = true;
        if (whiteLetters)
            f.font.color = run.white;
        f.locked = true;
    });
}

} // namespace

void PosteNomenclature::WriteSummaryRow(NomenclatureRun& run, const PlannedRow& planned) {
    const int r = planned.row;
    const int description = run.Col(Description);
    constexpr int8_t kCentre = 3, kRight = 4;
    switch (planned.kind) {
    case RowKind::Header: {
        run.PutText(r, description, planned.label);
        Fill(run, r, run.black, true);
        AlignDescription(run, r, kCentre);
        // Every header frames the rows from 1 down to it; the rows above the last header are
        // framed already, so only the rows since are.
        if (run.framedRows == 0)
            Borders(run, sheet::Range{1, kFirstDataColumn, 1, run.lastCol}, -1, -1, -1, kThin);
        Borders(run, sheet::Range{run.framedRows + 1, kFirstDataColumn, r, kFirstDataColumn}, -1, kThin);
        Borders(run, sheet::Range{run.framedRows + 1, run.lastCol, r, run.lastCol}, -1, -1, kThin);
        Borders(run, sheet::Range{r, kFirstDataColumn, r, run.lastCol}, -1, -1, -1, -1, kThin);
        run.framedRows = r;
        break;
    }
    case RowKind::BlockSummary:
        if (run.settings.grouping == 0) {
            run.PutText(r, description, T("Sous total :"));
            Fill(run, r, run.zone, false);
            AlignDescription(run, r, kRight);
            Sums(run, r, planned.sumFirst, planned.sumLast, "");
            Frame(run, planned.frameFirst, r);
            LogFailureOf("nomenclature: a block's summary shown or hidden",
                         [&] { run.book.Layout().SetRowHidden(r, r, planned.hidden, kSheet); });
        } else {
            // The article again, its cells referring to its last line, with the block's sums.
            const int above = r - 1;
            const int last = std::max(run.usedCol, kFirstDataColumn);
            if (description >= 1)
                run.PutText(r, description, run.book.TextSRC(kSheet, above, description));
            try {
                run.book.Ranges().CopyCells(kSheet, sheet::Range{r, kFirstDataColumn, r, last}, run.book,
                                            kSheet, sheet::Range{above, kFirstDataColumn, above, last});
            } catch (const std::exception& e) {
                run.Refused(r, e);
            }
            for (int c = kFirstDataColumn; c <= last; ++c)
                run.PutFormula(r, c, Wendrix::GetColumnLetters(c) + QString::number(above));
            if (const int line = run.Col(LineNumber); line >= 1)
                run.PutText(r, line, QString());
            Sums(run, r, planned.sumFirst, planned.sumLast, "");
        }
        if (planned.markH)
            run.PutText(r, 2, QStringLiteral("H"));
        break;
    case RowKind::Subtotal:
        run.PutText(r, description, Nomenclature::KeyCode::GroupLabel(run.settings.keyOne) + planned.label);
        if (run.settings.grouping != 2) {
            Fill(run, r, run.black, true);
        } else {
            run.Format(r, kFirstDataColumn, r, run.lastCol, [](sheet::CellFormat& f) { f.locked = true; });
        }
        AlignDescription(run, r, kRight);
        Sums(run, r, planned.sumFirst, planned.sumLast, "/2");
        Frame(run, planned.frameFirst, r);
        break;
    case RowKind::Total:
        run.PutText(r, description, T("TOTAL GENERAL :"));
        Fill(run, r, run.zone, false);
        AlignDescription(run, r, kRight);
        Sums(run, r, planned.sumFirst, planned.sumLast, "/3");
        Frame(run, planned.frameFirst, r);
        break;
    case RowKind::Line:
        break;
    }
}

void NomenclatureRun::Underline(int row) {
    Borders(*this, sheet::Range{row, kFirstDataColumn, row, lastCol}, -1, -1, -1, -1, kThin);
}
