// The cell commands of the header pages: the private copy block between the pages, clearing,
// the font and alignment of the selection, and the format tools following the active cell.
#include "reportgen/window/headers/ReportHeaders.h"

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "reportgen/Log.h"
#include "reportgen/window/ReportGen.h"

#include <QScopedValueRollback>
#include <cmath>

namespace {

// The copied block lives in the parameter sheet: its size in cells 118 and 119, its cells from
// row 120 on.
constexpr int kParamSheet = 2;
// Both counts stand in column 1; C_Paste takes a count of zero or less in either cell as nothing
// copied yet.
constexpr int kBlockRowsCell = 118;
constexpr int kBlockColsCell = 119;
constexpr int kBlockTop = 120;

// The first range of the selection, its bounds in order.
std::optional<sheet::Range> OrderedSelection(const sheet::Workbook& book) {
    const auto& sel = book.Selections().Selection(book.Sheet());
    if (sel.empty())
        return std::nullopt;
    // A copy is put in order, so the book's own selection keeps the direction in which it was
    // drawn.
    sheet::Range r = sel.front();
    if (r.row2 < r.row1)
        std::swap(r.row1, r.row2);
    if (r.col2 < r.col1)
        std::swap(r.col1, r.col2);
    return r;
}

// While the font is set cell by cell the template book is out of the user's reach and not drawn;
// whatever happens, it comes back enabled, drawn and with its pointer.
class BookOutOfReach {
public:
    // The repaint flag and the visibility are read in the initialisers, before the body changes
    // them; read any later, they would give back the hidden, undrawn state.
    BookOutOfReach(ui::SheetControl& control, sheet::Workbook& book)
        : control_(control), book_(book), repaint_(book.RepaintOn()), shown_(control.isVisible()) {
        control_.setEnabled(false);
        ui::SetBusyCursor(true);
        book_.SetRepaint(false);
        control_.hide();
    }
    // Repainting comes back before the control is shown, and a control that was hidden from the
    // start stays hidden.
    ~BookOutOfReach() {
        control_.setEnabled(true);
        book_.SetRepaint(repaint_);
        ui::SetBusyCursor(false);
        control_.setVisible(shown_);
        control_.update();
    }
    BookOutOfReach(const BookOutOfReach&) = delete;
    BookOutOfReach& operator=(const BookOutOfReach&) = delete;

private:
    ui::SheetControl& control_;
    sheet::Workbook& book_;
    bool repaint_;
    bool shown_;
};

} // namespace

// The report comes first: while it is visible its selection goes through its own clipboard and the
// copy block is left alone, so a later paste still brings the last block taken from a header page.
void ReportHeaders::C_Copy() {
    if (w_.ReportView->isVisible()) {
        w_.ReportView->Clipboard().EditCopy();
        return;
    }
    if (!Book2->isVisible())
        return;
    try {
        StoreCopyBlock();
    } catch (const std::exception& e) {
        qCDebug(lcReportgen) << "headers: the copy block stays as it was:" << e.what();
    }
}

// Lays the selection down from row 120, column 1 of the parameter sheet. Rows 8 to 10 of columns 2
// to 5 give 3 rows and 4 columns, kept in rows 120 to 122, columns 1 to 4. An empty selection
// raises, so copy and cut both meet it as a failure in their catch.
void ReportHeaders::StoreCopyBlock() {
    sheet::Workbook& templ = *w_.Book[2];
    const auto sel = OrderedSelection(templ);
    if (!sel)
        basic::Raise(basic::err::InvalidProcedureCall);
    const sheet::Range block{kBlockTop, 1, kBlockTop + sel->Rows() - 1, sel->Cols()};
    templ.Ranges().CopyCells(kParamSheet, block, templ, templ.Sheet(), *sel);
    // The counts are written after the cells: a copy that throws does not reach them, and they go
    // on describing the earlier block.
    templ.SetNumberSRC(kParamSheet, kBlockRowsCell, 1, sel->Rows());
    templ.SetNumberSRC(kParamSheet, kBlockColsCell, 1, sel->Cols());
}

// Tells cut and paste whether to go on. The beep belongs to the report view; with neither view
// visible the answer is false without a sound.
bool ReportHeaders::HeaderViewOrBeep() {
    // The report takes no cut and no paste.
    if (w_.ReportView->isVisible())
        ui::Beep();
    return Book2->isVisible();
}

void ReportHeaders::C_Cut() {
    if (!HeaderViewOrBeep())
        return;
    sheet::Workbook& templ = *w_.Book[2];
    try {
        // The block is stored before anything is cleared: if that fails, the cells on the page are
        // untouched and the user is told.
        StoreCopyBlock();
    } catch (const std::exception& e) {
        qCDebug(lcReportgen) << "headers: nothing cut:" << e.what();
        ui::MsgBox(QStringLiteral("Vous ne pouvez couper les données") + QLatin1Char('\r') +
                       QStringLiteral("de cellules verrouillées."),
                   ui::vbExclamation);
        return;
    }
    try {
        // The selection can be dereferenced here because StoreCopyBlock has already raised on an
        // empty one. ClearKind::All is used, where C_Clear clears the contents alone.
        templ.Ranges().ClearCells(templ.Sheet(), *OrderedSelection(templ), sheet::ClearKind::All);
        HeaderBookChanged = true;
    } catch (const std::exception& e) {
        qCDebug(lcReportgen) << "headers: the cut cells stay:" << e.what();
    }
}

void ReportHeaders::C_Paste() {
    if (!HeaderViewOrBeep())
        return;
    sheet::Workbook& templ = *w_.Book[2];
    const int rows = int(templ.NumberSRC(kParamSheet, kBlockRowsCell, 1));
    const int cols = int(templ.NumberSRC(kParamSheet, kBlockColsCell, 1));
    if (rows <= 0 || cols <= 0) {
        ui::MsgBox(QStringLiteral("Copiez des données à partir d'une en-tête avant de les coller ici SVP !"),
                   ui::vbExclamation);
        return;
    }
    const int sheet = templ.Sheet();
    const auto sel = OrderedSelection(templ);
    if (!sel) {
        ui::MsgBox(QStringLiteral("Impossible de coller les données !"), ui::vbExclamation);
        return;
    }
    // The block keeps its stored size whatever the selection; a paste that cannot be completed
    // leaves the target as it was.
    const sheet::Range target{sel->row1, sel->col1, std::min(sheet::kMaxRows, sel->row1 + rows - 1),
                              std::min(sheet::kMaxCols, sel->col1 + cols - 1)};
    // The source shrinks with the target when the sheet's edge cuts it. Three stored rows pasted
    // at row kMaxRows - 1 leave a target of two rows, so rows 120 and 121 are read.
    const sheet::Range block{kBlockTop, 1, kBlockTop + target.Rows() - 1, target.Cols()};
    // A scratch book keeps the target at its own coordinates on sheet 1, so the same range serves
    // to copy it back. It is filled before the page is touched, and a failure here ends the paste.
    sheet::Workbook before;
    try {
        before.Ranges().CopyCells(1, target, templ, sheet, target);
    } catch (const std::exception& e) {
        qCDebug(lcReportgen) << "headers: the target could not be kept:" << e.what();
        ui::MsgBox(QStringLiteral("Impossible de coller les données !"), ui::vbExclamation);
        return;
    }
    try {
        // The selection is reduced to the target's top left cell, and pending events other than
        // user input are handled before the cells change.
        templ.Selections().SetSelection(target.row1, target.col1, target.row1, target.col1, sheet);
        ui::DoEventsExceptUserInput();
        templ.Ranges().CopyCells(sheet, target, templ, kParamSheet, block);
        HeaderBookChanged = true;
    } catch (const std::exception& e) {
        qCDebug(lcReportgen) << "headers: the paste failed:" << e.what();
        // A failed paste puts the kept cells back. If that fails too it is logged as a warning,
        // and the user gets the same message either way.
        try {
            templ.Ranges().CopyCells(sheet, target, before, 1, target);
        } catch (const std::exception& back) {
            qCWarning(lcReportgen) << "headers: the paste's target could not be given back:" << back.what();
        }
        ui::MsgBox(QStringLiteral("Impossible de coller les données !"), ui::vbExclamation);
    }
}

void ReportHeaders::C_Clear() {
    sheet::Workbook& templ = *w_.Book[2];
    const int sheet = templ.Sheet();
    // Every selected range is checked before one is cleared, so a locked cell in the last range
    // keeps the first from being emptied. Locked cells count only while the sheet is protected.
    for (const sheet::Range& r : templ.Selections().Selection(sheet))
        if (templ.Protection().Protected(sheet) && templ.Protection().RangeHasLockedCells(sheet, r)) {
            ui::MsgBox(QStringLiteral("Il est impossible d'effacer des") + QLatin1Char('\r') +
                           QStringLiteral("cellules verrouillées."),
                       ui::vbExclamation);
            return;
        }
    for (const sheet::Range& r : templ.Selections().Selection(sheet))
        templ.Ranges().ClearCells(sheet, r, sheet::ClearKind::Contents);
    HeaderBookChanged = true;
}

void ReportHeaders::ApplyFontStyle(const QString& FontName, int FontSize, bool on, int Mode) {
    sheet::Workbook& templ = *w_.Book[2];
    auto sel = OrderedSelection(templ);
    if (!sel)
        return;
    const int sheet = templ.Sheet();
    // A copy taken before the selection is narrowed below; it is put back once the cells are done.
    const std::vector<sheet::Range> kept = templ.Selections().Selection(sheet);
    // Whole columns: down to the last row holding data only.
    if (sel->row1 == 1 && sel->row2 == sheet::kMaxRows) {
        // A whole column would mean a visit to each row of the sheet. With data down to row 40, a
        // selected column is cut to 40 cells; the lower bound of 1 keeps the range valid on an
        // empty sheet.
        sel->row2 = std::max(1, templ.LastDataRow(sheet));
        templ.Selections().SetSelection(sel->row1, sel->col1, sel->row2, sel->col2, sheet);
    }
    {
        const BookOutOfReach away(*Book2, templ);
        HeaderBookChanged = true;
        // Cell by cell: each keeps its other attributes when the selection mixes fonts.
        for (int c = sel->col1; c <= sel->col2; ++c)
            for (int r = sel->row1; r <= sel->row2; ++r)
                templ.Formats().FormatRange(sheet, sheet::Range::Cell(r, c), [&](sheet::CellFormat& f) {
                    // One attribute is written for each call: modes 0 to 2 read `on`, 3 reads
                    // FontName, 4 reads FontSize. Another mode leaves the cell as it is.
                    switch (Mode) {
                    case 0:
                        f.font.bold = on;
                        break;
                    case 1:
                        f.font.italic = on;
                        break;
                    case 2:
                        f.font.underline = on;
                        break;
                    case 3:
                        f.font.name = FontName;
                        break;
                    case 4:
                        // The size is held in twentieths of a point: 12 becomes 240. The upper
                        // bound of 409 gives 8180, which fits in 16 bits.
                        f.font.size20 = int16_t(std::clamp(FontSize, 1, 409) * 20);
                        break;
                    default:
                        break;
                    }
                });
    }
    templ.Selections().SetSelection(kept, sheet);
}

void ReportHeaders::ApplyAlignment(int Request) {
    // ShowAlignment sets the tools' states below; the flag marks those changes as the program's
    // own and falls back to its former value on the early return as well.
    QScopedValueRollback<bool> muted(w_.ToolEventsMuted, true);
    sheet::Workbook& templ = *w_.Book[2];
    try {
        // Requests 0, 1 and 2 become codes 2, 3 and 4; any other request becomes 7, centred across
        // the selection.
        const int code = Request == 0 ? 2 : Request == 1 ? 3 : Request == 2 ? 4 : 7;
        templ.Formats().SetAlignment(code, -1, -1, -1);
        HeaderBookChanged = true;
        ShowAlignment(code);
    } catch (const std::exception& e) {
        ui::MsgBox(QString::fromUtf8(e.what()), ui::vbExclamation);
        return;
    }
    if (Book2->isVisible())
        Book2->setFocus();
}

// The four tools follow a single code, so at most one is pressed; a code other than 2, 3, 4 and 7
// releases them all.
void ReportHeaders::ShowAlignment(int code) {
    ui::ToolBarsControl& bars = *w_.SSActiveToolBars1;
    ui::RepaintSuspension quiet(bars);
    bars.SetState(QStringLiteral("ID_AlignLeft"), code == 2 ? 1 : 0);
    bars.SetState(QStringLiteral("ID_AlignRight"), code == 4 ? 1 : 0);
    bars.SetState(QStringLiteral("ID_Center"), code == 3 ? 1 : 0);
    bars.SetState(QStringLiteral("ID_Fusionneretcentrer"), code == 7 ? 1 : 0);
}

// The three updates below dereference the tool bars without a check of their own, so the null test
// here covers them. The flag stays set while they run and then returns to what it was.
void ReportHeaders::RefreshFormatButtons() {
    if (!w_.SSActiveToolBars1)
        return;
    QScopedValueRollback<bool> updating(w_.ToolStatesUpdating, true);
    UpdateCBOFontAndSize();
    UpdateFace();
    UpdateAlignButtons();
}

void ReportHeaders::UpdateCBOFontAndSize() {
    const sheet::Font f = w_.Book[2]->Formats().GetFont();
    ui::ToolBarsControl& bars = *w_.SSActiveToolBars1;
    bars.Tools(QStringLiteral("ID_Font")).SetText(f.name);
    // The division is in floating point, so half points survive: 210 is shown as 10.5 and 240 as
    // 12.
    bars.Tools(QStringLiteral("ID_Size")).SetText(QString::number(f.size20 / 20.0));
}

void ReportHeaders::UpdateFace() {
    const sheet::Font f = w_.Book[2]->Formats().GetFont();
    ui::ToolBarsControl& bars = *w_.SSActiveToolBars1;
    bars.SetState(QStringLiteral("ID_Bold"), f.bold ? 1 : 0);
    bars.SetState(QStringLiteral("ID_Italic"), f.italic ? 1 : 0);
    bars.SetState(QStringLiteral("ID_Underline"), f.underline ? 1 : 0);
}

void ReportHeaders::UpdateAlignButtons() {
    // The cell's horizontal code is passed on unchanged, as it uses the same numbers
    // ApplyAlignment writes.
    ShowAlignment(w_.Book[2]->Formats().GetAlignment().horizontal);
}
