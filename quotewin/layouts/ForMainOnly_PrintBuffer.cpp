// The print buffer of the main window filled from a quotation window's build-up sheet or
// nomenclature, by a range copy inside the workbook engine: the system clipboard and the view
// sheet's selection are never touched.
#include "quotewin/layouts/ForMainOnly_PrintBuffer.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

#include <algorithm>

namespace {

constexpr int kSheet = 1;
// Columns 1 to 3 hold a row's place, task and line: never printed.
constexpr int kTechnicalColumns = 3;
// A column narrower than this, in twips, shows nothing worth printing.
constexpr int kNarrowColumn = 100;
constexpr int kThick = 5, kThin = 1;

Poste* CurrentWindow() {
    return dynamic_cast<Poste*>(ForMainOnly::CurrentQuotationWindow());
}

} // namespace

namespace ForMainOnly {

void CopySheetToBuffer(Poste& window, bool& Failed) {
    Failed = false;
    sheet::Workbook* buffer = Poste::ScratchBook ? Poste::ScratchBook() : nullptr;
    if (!buffer) {
        Failed = true;
        return;
    }
    const sheet::Workbook& view = *window.State().BuildUpBook;
    const int description = window.BuildUp().GetTheColFromField(BuildUpFields::Description);
    const QString taskTotal = Localize::TranslateText(QStringLiteral("Total du poste :"));
    const auto isTaskTotal = [&](int r) {
        return description >= 1 && view.ValueSRC(kSheet, r, PosteBuildUp::TaskKeyColumn).kind == sheet::CellKind::Empty &&
               view.TextSRC(kSheet, r, description) == taskTotal;
    };
    const int maxRow = view.MaxRow(kSheet);
    int s = 1, e = 0;
    for (int r = std::max(1, view.Row(kSheet)); r <= maxRow && !e; ++r)
        if (isTaskTotal(r))
            e = r;
    if (window.TheWhereAmIStringValue != QLatin1String("N")) {
        if (!e) {
            ui::MsgBox(Localize::TranslateText(QStringLiteral("La fonction n'est pas applicable à la sélection !")),
                       ui::vbExclamation, QString());
            EnableAllWindows(true);
            ui::SetBusyCursor(false);
            window.GiveFocusTOActiveControl();
            Failed = true;
            return;
        }
        for (int r = e - 1; r >= 1; --r)
            if (isTaskTotal(r)) {
                s = r + 1;
                break;
            }
    } else {
        s = 1;
        e = maxRow;
    }
    const int cols = std::max(1, view.MaxCol(kSheet));
    const int rows = e - s + 1;
    const sheet::Range from{s, 1, e, cols};
    const sheet::Range block{2, 1, rows + 1, cols};
    try {
        buffer->ClearWorkbook();
        buffer->Formats().CopyPaletteFrom(view);
        buffer->Formats().SetDefaultFont(view.Formats().DefaultFontName(),
                                         view.Formats().DefaultFontSize20());
        buffer->SetMaxCol(cols, kSheet);
        buffer->SetMaxRow(std::min(sheet::kMaxRows, rows + 1), kSheet);
        // What the user sees: the values of the cells with their formats.
        buffer->Ranges().CopyCells(kSheet, block, view, kSheet, from, sheet::CopyKind::Formats);
        buffer->Ranges().CopyCells(kSheet, block, view, kSheet, from, sheet::CopyKind::Values);
    } catch (const basic::Error& error) {
        ui::MsgBox(error.Description(), ui::vbCritical, QString());
        LogFailureOf("print buffer: emptied", [&] { buffer->ClearWorkbook(); });
        Failed = true;
        return;
    }

    // The heading row, and the plain look of the block under it.
    for (int c = 1; c <= cols; ++c)
        buffer->SetTextSRC(kSheet, 1, c, view.Display().ColHeadingText(c, kSheet));
    buffer->Formats().FormatRange(kSheet, sheet::Range{1, 1, 1, cols}, [](sheet::CellFormat& f) {
        f.alignment.horizontal = 3;
        f.alignment.wrap = true;
        f.alignment.vertical = 2;
    });
    const sheet::Color white = buffer->Formats().MakeColor(0xFFFFFF), black = buffer->Formats().MakeColor(0);
    buffer->Formats().FormatRange(kSheet, block, [&](sheet::CellFormat& f) {
        f.fill = sheet::Fill{0, white, white};
        f.font.color = black;
    });
    for (int c = 1; c <= cols; ++c) {
        buffer->Layout().SetColWidthTwips(c, c, view.Layout().ColWidthTwips(c, kSheet), kSheet);
        buffer->Layout().SetColHidden(c, c, view.Layout().ColHidden(c, kSheet), kSheet);
    }
    // The rows as tall as on screen; a hidden row stays hidden and empty.
    for (int i = s; i <= e; ++i) {
        const int to = i - s + 2;
        if (!view.Layout().RowHidden(i, kSheet)) {
            buffer->Layout().SetRowHeight(to, to, view.Layout().RowHeight(i, kSheet), kSheet);
            continue;
        }
        int last = i;
        while (last < e && view.Layout().RowHidden(last + 1, kSheet))
            ++last;
        buffer->Layout().SetRowHidden(to, last - s + 2, true, kSheet);
        buffer->Ranges().ClearCells(kSheet, sheet::Range{to, 1, last - s + 2, sheet::kMaxCols},
                                    sheet::ClearKind::All);
        i = last;
    }
    int kept = cols - kTechnicalColumns;
    buffer->Ranges().DeleteCells(kSheet, sheet::Range::Cols(1, kTechnicalColumns), sheet::Shift::Left);
    for (int c = std::max(1, buffer->LastUsedColumn(kSheet)); c >= 1; --c)
        if (buffer->Layout().ColHidden(c, kSheet) ||
            buffer->Layout().ColWidthTwips(c, kSheet) < kNarrowColumn) {
            buffer->Ranges().DeleteCells(kSheet, sheet::Range::Cols(c, c), sheet::Shift::Left);
            --kept;
        }
    // Framed once the columns that are not printed are gone, so that no frame edge goes with them.
    if (kept >= 1) {
        sheet::BorderChange heading;
        heading.outline = kThick;
        heading.insideVertical = kThin;
        buffer->Formats().SetRangeBorders(kSheet, sheet::Range{1, 1, 1, kept}, heading);
        sheet::BorderChange frame;
        frame.outline = kThick;
        buffer->Formats().SetRangeBorders(kSheet, sheet::Range{2, 1, rows + 1, kept}, frame);
    }
    sheet::PageSetup page = buffer->Print().Page(kSheet);
    page.printArea = QStringLiteral("A1:") + Wendrix::GetColumnLetters(std::max(1, buffer->LastUsedColumn(kSheet))) +
                     QString::number(std::max(1, buffer->LastUsedRow(kSheet)));
    page.printTitles = QStringLiteral("A1:") + Wendrix::GetColumnLetters(sheet::kMaxCols) + QStringLiteral("1");
    // A printout without the grid and the headings of the sheet.
    page.printGridLines = false;
    page.printHeadings = false;
    buffer->Print().SetPageSetup(page, kSheet);
}

void CopySheetToBuffer(bool& Failed) {
    Poste* window = CurrentWindow();
    if (!window) {
        Failed = true;
        return;
    }
    CopySheetToBuffer(*window, Failed);
}

} // namespace ForMainOnly
