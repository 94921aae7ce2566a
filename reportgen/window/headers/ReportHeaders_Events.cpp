// The template book's control and its events: what may be typed or deleted where, the tools of
// the special columns following the selection, the double click on a special column's cells.
#include "reportgen/window/headers/ReportHeaders.h"

#include "core/Globals.h"
#include "quotefile/forms/ScriptInHeader.h"
#include "reportgen/engine/ReportGenEngine.h"

#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/dialogs/FormatCellsDialog.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "reportgen/Log.h"
#include "reportgen/window/ReportGen.h"

#include <QScopedValueRollback>

namespace {

// Decides what the user may do with each cell of the template book, by sorting the selection into
// zones. CreateBook2 builds the control and routes its events here. SelectionZone reads the
// selection from the workbook and ZoneOf classifies it; edit, delete and double-click handlers
// then refuse, act or fall back on ordinary cell handling. On sheet 1, rows 2 to 5 from column 10
// on describe the special columns, and handlers write fixed texts or dialog results there.
// HeaderBookChanged is the shared mark that the template was altered, and the toolbar states
// follow the cell under the selection.
constexpr int kFirstSpecialColumn = 10;
constexpr int kFirstHeaderRow = 7;
constexpr int kDeleteKey = 46;

const QString& CannotEditMessage() {
    static const QString text = QStringLiteral("Impossible d'éditer cette zone !");
    return text;
}

bool SingleCell(const sheet::Range& r) {
    return r.row1 == r.row2 && r.col1 == r.col2;
}

} // namespace

const QString& ReportHeaders::MinutesFilledMessage() {
    static const QString text = QStringLiteral(
        "Impossible d'éditer ou d'insérer dans la zone sélectionnée car elle est remplie automatiquement en "
        "fonction de la trame retenue pour les minutes !");
    return text;
}

// The window's Book[2] must exist before this runs, because CreateBook2 hands it to the control at
// once. ReportView may still be null.
ReportHeaders::ReportHeaders(ReportGen& window) : w_(window) {
    CreateBook2();
}

void ReportHeaders::CreateBook2() {
    // The control becomes a sibling of the report view so that both can occupy the same area;
    // without a view it sits directly in the window.
    QWidget* area = w_.ReportView ? w_.ReportView->parentWidget() : &w_;
    Book2 = new ui::SheetControl(area);
    Book2->setObjectName(QStringLiteral("Book2"));
    Book2->SetIndex(2);
    // The control gets a plain pointer: the window's smart pointer keeps ownership of the book.
    Book2->SetWorkbook(w_.Book[2].get());
    // The pages are opened by their tools: no tab leads to the parameter sheet.
    Book2->Display().SetShowTabs(false);
    Book2->hide();
    // The window is the context object of these connections, so they end with it. The lambdas
    // capture this object, which therefore has to live as long as events can arrive. Here cancel
    // is only ever raised, never reset to false.
    QObject::connect(Book2, &ui::SheetControl::StartEdit, &w_, [this](int, QString&, bool& cancel) {
        if (EditRefused())
            cancel = true;
    });
    QObject::connect(Book2, &ui::SheetControl::EndEdit, &w_, [this](int, QString& text, bool&) {
        EndOfEdit(text);
    });
    QObject::connect(Book2, &ui::SheetControl::SelChange, &w_, [this](int) {
        UpdateSpecialTools();
        RefreshFormatButtons();
    });
    QObject::connect(Book2, &ui::SheetControl::Click, &w_, [this](int) { RefreshFormatButtons(); });
    QObject::connect(Book2, &ui::SheetControl::GotFocus, &w_, [this](int) { RefreshFormatButtons(); });
    QObject::connect(Book2, &ui::SheetControl::DblClick, &w_, [this](int) { DoubleClick(); });
    QObject::connect(Book2, &ui::SheetControl::KeyDown, &w_, [this](int, int& keyCode, int shift) {
        // Delete combined with a modifier passes through unchanged. For the plain key the code is
        // zeroed first, through the reference, so the key is already consumed when DeleteKey shows
        // a message or clears cells.
        if (keyCode == kDeleteKey && shift == 0) {
            keyCode = 0;
            DeleteKey();
        }
    });
    QObject::connect(Book2, &ui::SheetControl::Modified, &w_, [this](int) { HeaderBookChanged = true; });
    // A press outside the report leaves the report's locked cells locked again.
    QObject::connect(Book2, &ui::SheetControl::MouseDown, &w_,
                     [this](int, int, int, int, int) { w_.Book[1]->Protection().SetProtected(true, 1); });
}

// The order of the tests matters: the minutes rule comes first and overrides the others. With
// minutesOnly and a last used row of 12, rows 9 to 12 on sheet 1 give MinutesFilled because the
// range reaches row 12, while the same range on sheet 4 is FreeHeader.
ReportHeaders::Zone ReportHeaders::ZoneOf(int sheet, const sheet::Range& sel, bool minutesOnly, int lastUsedRow) {
    if (minutesOnly && (sheet == 1 || sheet == 3) && (sel.row1 >= lastUsedRow || sel.row2 >= lastUsedRow))
        return Zone::MinutesFilled;
    if (sheet != 1)
        return Zone::FreeHeader;
    // Both column ends must lie in the special area, but only the starting row picks the zone:
    // rows 3 to 8 in column 11 give SpecialData. Callers that need one cell or one row must
    // therefore check the range's extent themselves. Columns 8 to 12 in row 3 fall through to
    // Definition.
    if (sel.col1 >= kFirstSpecialColumn && sel.col2 >= kFirstSpecialColumn) {
        if (sel.row1 == 3)
            return Zone::SpecialData;
        if (sel.row1 == 4)
            return Zone::SpecialFormat;
        if (sel.row1 == 5)
            return Zone::SpecialTotals;
    }
    if (sel.row1 >= kFirstHeaderRow && sel.row2 >= kFirstHeaderRow)
        return Zone::FreeHeader;
    return Zone::Definition;
}

// Classifies only the first range of a multiple selection. When the result is empty, the range
// behind the pointer is left untouched, so callers must test the zone before they read it.
std::optional<ReportHeaders::Zone> ReportHeaders::SelectionZone(sheet::Range* first) const {
    const sheet::Workbook& templ = *w_.Book[2];
    const int sheet = templ.Sheet();
    const auto& sel = templ.Selections().Selection(sheet);
    // A drawn object selected stands in place of the cells.
    if (sel.empty() || templ.Objects().SelectedObjectCount(sheet) > 0)
        return std::nullopt;
    if (first)
        *first = sel.front();
    return ZoneOf(sheet, sel.front(), w_.ShowOnlyTheMinutes, templ.MaxRow(sheet));
}

// True means the edit is refused and the user has been told why. Without a zone there is no
// objection. Format and totals cells are refused along with the definition rows, since their
// contents are set by a double click or a tool instead.
bool ReportHeaders::EditRefused() {
    const auto zone = SelectionZone();
    if (!zone)
        return false;
    if (*zone == Zone::MinutesFilled) {
        ui::MsgBox(MinutesFilledMessage(), ui::vbExclamation);
        return true;
    }
    if (*zone == Zone::FreeHeader || *zone == Zone::SpecialData)
        return false;
    ui::MsgBox(CannotEditMessage(), ui::vbCritical);
    return true;
}

void ReportHeaders::EndOfEdit(QString& text) {
    sheet::Range sel;
    // The calls depend on their order: SelectionZone fills the range that SingleCell then reads.
    // An empty zone also differs from SpecialData, so it ends here.
    if (!Book2->isVisible() || SelectionZone(&sel) != Zone::SpecialData || !SingleCell(sel))
        return;
    const QString trimmed = text.trimmed();
    // A formula stays a text for the build, which evaluates it in the report.
    if (trimmed.startsWith(u'='))
        text = QLatin1Char(' ') + trimmed;
    // Row 2 of the same column records that the data cell was typed by hand. Emptying the cell, or
    // typing only spaces, leaves the earlier mark in place.
    if (!trimmed.isEmpty())
        w_.Book[2]->SetTextSRC(1, 2, sel.col1, QStringLiteral("FORMULE"));
}

// Both flags return to their former values on exit, even through an exception, so the call can be
// nested under a caller that has already raised them.
void ReportHeaders::SetAddTotalState(bool pressed) {
    QScopedValueRollback<bool> muted(w_.ToolEventsMuted, true);
    QScopedValueRollback<bool> updating(w_.ToolStatesUpdating, true);
    w_.SSActiveToolBars1->SetState(QStringLiteral("ID_AddTotal"), pressed ? 1 : 0);
}

void ReportHeaders::UpdateSpecialTools() {
    const sheet::Workbook& templ = *w_.Book[2];
    if (!Book2->isVisible() || templ.Sheet() != 1 || !w_.SSActiveToolBars1)
        return;
    ui::ToolBarsControl& bars = *w_.SSActiveToolBars1;
    ui::RepaintSuspension quiet(bars);
    sheet::Range sel;
    const auto zone = SelectionZone(&sel);
    // A data or totals tool needs exactly one cell, whereas the format tool accepts several
    // columns as long as the range stays in row 4.
    const bool data = zone == Zone::SpecialData && SingleCell(sel);
    const bool format = zone == Zone::SpecialFormat && sel.row2 == 4;
    const bool totals = zone == Zone::SpecialTotals && SingleCell(sel);
    bars.SetEnabled(QStringLiteral("ID_SpecialData"), data);
    bars.SetEnabled(QStringLiteral("ID_FormatSpecial"), format);
    bars.SetEnabled(QStringLiteral("ID_AddTotal"), totals);
    // Any text other than "Totaux NON" counts as totals on, an empty cell included;
    // ToggleColumnTotals reads the cell by the same rule.
    if (totals)
        SetAddTotalState(templ.TextSRC(1, 5, sel.col1) != QStringLiteral("Totaux NON"));
}

void ReportHeaders::DoubleClick() {
    sheet::Range sel;
    const auto zone = SelectionZone(&sel);
    // A special cell uses up the double click, so no in-cell editor opens on it. Ranges of several
    // cells and all other zones go on to the ordinary editor below.
    if (zone && w_.Book[2]->Sheet() == 1 && SingleCell(sel)) {
        if (*zone == Zone::SpecialTotals) {
            ToggleColumnTotals();
            return;
        }
        if (*zone == Zone::SpecialFormat) {
            FormatSpecialColumn();
            return;
        }
        if (*zone == Zone::SpecialData) {
            EditSpecialDataCell();
            return;
        }
    }
    try {
        Book2->Editing().StartCellEdit();
    } catch (const std::exception& e) {
        qCDebug(lcReportgen) << "headers: the double click opened no editor:" << e.what();
    }
}

void ReportHeaders::DeleteKey() {
    sheet::Workbook& templ = *w_.Book[2];
    const int sheet = templ.Sheet();
    sheet::Range sel;
    const auto zone = SelectionZone(&sel);
    // No zone means a drawn object is selected or nothing is, so the key goes to the objects and
    // leaves cell contents alone.
    if (!zone) {
        try {
            templ.Objects().DeleteSelectedObjects(sheet);
        } catch (const std::exception& e) {
            qCDebug(lcReportgen) << "headers: the selected object stays:" << e.what();
        }
        return;
    }
    // Sheets other than the first have no protected rows here. On sheet 1, a range starting in
    // rows 1 to 6 is refused unless it lies in one of the special zones.
    const bool deletable = sheet != 1 || (sel.row1 >= kFirstHeaderRow && sel.row2 >= 5) ||
                           *zone == Zone::SpecialData || *zone == Zone::SpecialFormat ||
                           *zone == Zone::SpecialTotals;
    if (!deletable) {
        ui::MsgBox(CannotEditMessage(), ui::vbCritical);
        return;
    }
    const int col = sel.col1;
    // Each special branch first narrows the selection to the one cell in the range's first column,
    // so deleting over columns 10 to 12 resets column 10 only.
    if (sheet == 1 && *zone == Zone::SpecialData) {
        templ.Selections().SetSelection(3, col, 3, col, 1);
        templ.Ranges().ClearCells(1, sheet::Range::Cell(3, col), sheet::ClearKind::Contents);
        templ.SetTextSRC(1, 2, col, QStringLiteral("Libre"));
        HeaderBookChanged = true;
    } else if (sheet == 1 && *zone == Zone::SpecialFormat) {
        templ.Selections().SetSelection(4, col, 4, col, 1);
        // Deleting a format writes the default marker text rather than leaving the cell empty.
        // SetAlignment is given no cell address, so the selection has to be in place before it.
        templ.SetTextSRC(1, 4, col, QStringLiteral("cf COL. H"));
        templ.Formats().SetAlignment(3, 0, 2, -1);
        SetAddTotalState(false);
        HeaderBookChanged = true;
    } else if (sheet == 1 && *zone == Zone::SpecialTotals) {
        templ.Selections().SetSelection(5, col, 5, col, 1);
        templ.SetTextSRC(1, 5, col, QStringLiteral("Totaux NON"));
        SetAddTotalState(false);
        HeaderBookChanged = true;
    } else if (templ.Objects().SelectedObjectCount(sheet) == 0) {
        C_Clear();
    }
}

void ReportHeaders::EditSpecialDataCell() {
    sheet::Workbook& templ = *w_.Book[2];
    sheet::Range sel;
    const auto zone = SelectionZone(&sel);
    if (templ.Sheet() != 1 || !zone || sel.row1 != 3 || sel.col1 < kFirstSpecialColumn) {
        ui::Beep();
        return;
    }
    const int col = sel.col1;
    templ.Selections().SetSelection(3, col, 3, col, 1);
    // DialogText1 serves as the acceptance signal: if it is still empty after the dialog, nothing
    // is written. Without this reset, a value left by an earlier run would pass for a
    // confirmation. The other two texts carry rows 2 and 3 into the dialog and back.
    DialogText1.clear();
    DialogText2 = templ.TextSRC(1, 2, col);
    DialogText3 = templ.TextSRC(1, 3, col);
    {
        // The types are named as the quotation named them when it handed the report over.
        ScriptInHeader dialog(&w_, true,
                              ScriptInHeader::NamesOf(HandOver.SupplyKindNames, HandOver.HourlyRateNames,
                                                      HandOver.CurrencyCodes));
        ui::ShowModal(dialog, w_);
    }
    if (DialogText1.isEmpty())
        return;
    templ.SetTextSRC(1, 2, col, DialogText2);
    templ.SetTextSRC(1, 3, col, DialogText3);
    DialogText2.clear();
    DialogText3.clear();
    HeaderBookChanged = true;
}

void ReportHeaders::ToggleColumnTotals() {
    sheet::Workbook& templ = *w_.Book[2];
    sheet::Range sel;
    const auto zone = SelectionZone(&sel);
    if (templ.Sheet() != 1 || !zone || sel.row1 != 5 || sel.col1 < kFirstSpecialColumn) {
        ui::Beep();
        return;
    }
    QScopedValueRollback<bool> muted(w_.ToolEventsMuted, true);
    QScopedValueRollback<bool> updating(w_.ToolStatesUpdating, true);
    templ.Selections().SetSelection(5, sel.col1, 5, sel.col1, 1);
    // Holds the new state, not the current one: "Totaux NON" turns totals on, and any other text
    // turns them off.
    const bool on = templ.TextSRC(1, 5, sel.col1) == QStringLiteral("Totaux NON");
    templ.SetTextSRC(1, 5, sel.col1, on ? QStringLiteral("Totaux OUI") : QStringLiteral("Totaux NON"));
    w_.SSActiveToolBars1->SetState(QStringLiteral("ID_AddTotal"), on ? 1 : 0);
    HeaderBookChanged = true;
}

void ReportHeaders::FormatSpecialColumn() {
    sheet::Workbook& templ = *w_.Book[2];
    sheet::Range sel;
    const auto zone = SelectionZone(&sel);
    if (templ.Sheet() != 1 || !zone || sel.row1 != 4 || sel.col1 < kFirstSpecialColumn) {
        ui::Beep();
        return;
    }
    // A copy of every selected range, because the selection is put back after the dialog has
    // worked on the book.
    const std::vector<sheet::Range> kept = templ.Selections().Selection(1);
    const int c1 = std::min(sel.col1, sel.col2), c2 = std::max(sel.col1, sel.col2);
    // Only the leftmost column is compared before and after; its change decides for the whole
    // range.
    const sheet::CellFormat before = templ.Formats().FormatSRC(1, 4, c1);
    {
        ui::FormatCellsDialog dialog(templ, {ui::FormatPage::Number, ui::FormatPage::Alignment}, ui::FormatPage::Number,
                                     &w_);
        ui::ShowModal(dialog, w_);
    }
    templ.Selections().SetSelection(kept, 1);
    const sheet::CellFormat after = templ.Formats().FormatSRC(1, 4, c1);
    // The sample shows the build what the column's figures look like.
    if (after.numberFormat != before.numberFormat || !(after.alignment == before.alignment)) {
        // With columns 10 to 12 selected, all three row 4 cells receive the sample number, which
        // replaces whatever text stood there.
        for (int c = c1; c <= c2; ++c)
            templ.SetNumberSRC(1, 4, c, 1234.56789);
        HeaderBookChanged = true;
    }
}
