// The rows of the header pages and the columns shown: a row added or removed within each page's
// limits, every template column shown again, the selected columns hidden or shown while the page
// keeps enough width to print; and the control's own format dialogs on the template.
#include "reportgen/window/headers/ReportHeaders.h"

#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/sheetcontrol/dialogs/FormatCellsDialog.h"
#include "reportgen/Log.h"
#include "reportgen/window/ReportGen.h"

#include <vector>

namespace {

constexpr int kHeaderColumns = 50;
constexpr int kFirstHeaderRow = 7;

bool WholeRows(const sheet::Range& r) {
    return r.col1 == 1 && r.col2 == sheet::kMaxCols;
}

} // namespace

void ReportHeaders::MoreLines() {
    sheet::Workbook& templ = *w_.Book[2];
    const int sheet = templ.Sheet();
    const std::vector<sheet::Range> kept = templ.Selection(sheet);
    const bool firstPages = sheet <= 2;
    const int limit = firstPages ? 50 : 10;
    const int rows = templ.MaxRow(sheet);
    if (rows > limit - 1) {
        ui::MsgBox(firstPages ? QStringLiteral("Cette page ne peut accepter plus de 50 lignes !")
                              : QStringLiteral("Cette page ne peut accepter plus de 10 lignes !"),
                   ui::vbExclamation);
    } else {
        // Whole rows selected: the row goes above them; otherwise the minutes-only report inserts
        // above its filled last row and the bill report only gains a row at the bottom.
        int at = 0;
        if (!kept.empty() && WholeRows(kept.front()))
            at = kept.front().row1;
        else if (w_.ShowOnlyTheMinutes)
            at = rows;
        if (at > 0) {
            templ.InsertCells(sheet, sheet::Range::Rows(at, at), sheet::Shift::Down);
            // The new row takes the format of its neighbours but not the separator's fill.
            if (firstPages)
                templ.FormatRange(sheet, sheet::Range::Rows(at, at), [](sheet::CellFormat& f) { f.fill.pattern = 0; });
        }
        templ.SetMaxRow(rows + 1, sheet);
        HeaderBookChanged = true;
    }
    if (!kept.empty())
        templ.SetSelection(kept, sheet);
    if (Book2->isVisible())
        Book2->setFocus();
}

void ReportHeaders::LessLines() {
    sheet::Workbook& templ = *w_.Book[2];
    const int sheet = templ.Sheet();
    const auto& selection = templ.Selection(sheet);
    const sheet::Range sel = selection.empty() ? sheet::Range::Cell(1, 1) : selection.front();
    const int rows = templ.MaxRow(sheet);
    const bool whole = WholeRows(sel);
    const auto dropRow = [&](int row) {
        templ.DeleteCells(sheet, sheet::Range::Rows(row, row), sheet::Shift::Up);
        templ.SetMaxRow(rows - 1, sheet);
        HeaderBookChanged = true;
    };
    // The definition rows of the first page: only its bottom row can go. A special column's data
    // cell is no definition row here.
    const bool definition = sheet == 1 && (sel.row1 < kFirstHeaderRow || sel.row2 < kFirstHeaderRow) &&
                            !(sel.col1 > 9 && sel.col2 > 9 && sel.row1 == 3);
    if (definition) {
        if (rows > kFirstHeaderRow) {
            templ.SetMaxRow(rows - 1, sheet);
            HeaderBookChanged = true;
        } else {
            ui::Beep();
        }
    } else if (rows > 1 || sheet == 1) {
        if (sheet == 1 && rows < 8)
            ui::Beep();
        else if (w_.ShowOnlyTheMinutes && !whole)
            dropRow(rows - 1);
        else if (w_.ShowOnlyTheMinutes)
            sel.row1 < rows && sel.row2 < rows ? dropRow(sel.row1) : ui::Beep();
        else if (whole)
            dropRow(sel.row1);
    } else {
        ui::Beep();
    }
    if (Book2->isVisible())
        Book2->setFocus();
}

void ReportHeaders::SeeAllCols() {
    sheet::Workbook& templ = *w_.Book[2];
    const int sheet = templ.Sheet();
    for (int c = 1; c <= kHeaderColumns; ++c) {
        if (templ.ColHidden(c, sheet))
            templ.SetColHidden(c, c, false, sheet);
        if (templ.ColWidthTwips(c, sheet) < 100)
            templ.SetColWidthTwips(c, c, 3000, sheet);
    }
}

void ReportHeaders::DisplayColumn() {
    const bool template_ = Book2->isVisible();
    sheet::Workbook& book = template_ ? *w_.Book[2] : *w_.Book[1];
    const int sheet = template_ ? book.Sheet() : 1;
    const auto& selection = book.Selection(sheet);
    if (selection.empty())
        return;
    int c1 = selection.front().col1, c2 = selection.front().col2;
    if (c2 < c1)
        std::swap(c1, c2);
    struct Kept {
        int width;
        bool hidden;
    };
    std::vector<Kept> kept;
    for (int c = 1; c <= kHeaderColumns; ++c)
        kept.push_back({book.ColWidthTwips(c, sheet), book.ColHidden(c, sheet)});
    bool anyHidden = false;
    for (int c = c1; c <= c2; ++c)
        anyHidden = anyHidden || book.ColHidden(c, sheet) || book.ColWidthTwips(c, sheet) < 100;
    for (int c = c1; c <= c2; ++c) {
        if (anyHidden) {
            book.SetColHidden(c, c, false, sheet);
            if (book.ColWidthTwips(c, sheet) < 100)
                book.SetColWidthTwips(c, c, 250, sheet);
        } else {
            book.SetColHidden(c, c, true, sheet);
        }
    }
    int total = 0;
    for (int c = 1; c <= book.MaxCol(sheet); ++c)
        if (!book.ColHidden(c, sheet))
            total += book.ColWidthTwips(c, sheet);
    if (total < 10000) {
        ui::MsgBox(QStringLiteral("Si vous masquiez ces colonnes, la largeur ne serait pas suffisante pour l'impression !"),
                   ui::vbInformation, QStringLiteral("Masquage impossible"));
        for (int c = 1; c <= kHeaderColumns; ++c) {
            book.SetColWidthTwips(c, c, kept[size_t(c - 1)].width, sheet);
            book.SetColHidden(c, c, kept[size_t(c - 1)].hidden, sheet);
        }
    }
    if (template_) {
        HeaderBookChanged = true;
        return;
    }
    // The report's columns are the three header pages' too.
    sheet::Workbook& templ = *w_.Book[2];
    for (int s : {1, 3, 4})
        if (s <= templ.NumSheets())
            templ.CopyColumnsFrom(book, 1, 1, kHeaderColumns, s);
    w_.Pages().RemoveAllPageBreaks();
}

void ReportHeaders::FormatDialog(const QString& id) {
    ui::SheetControl& book = *Book2;
    if (id == QLatin1String("ID_Bordure")) {
        book.BorderDialog();
    } else if (id == QLatin1String("ID_Remplissage")) {
        book.PatternDialog();
    } else if (id == QLatin1String("ID_Couleurdecaractères")) {
        book.FontDialog();
    } else if (id == QLatin1String("ID_Formatcellule")) {
        sheet::Workbook& templ = *w_.Book[2];
        const int sheet = templ.Sheet();
        if (templ.SelectedObjectCount(sheet) > 0) {
            book.ObjectFormatDialog();
            HeaderBookChanged = true;
            return;
        }
        book.FormatCellsDialog(ui::FormatPage::Number);
        const auto& sel = templ.Selection(sheet);
        std::vector<sheet::Range> merged;
        for (const sheet::Range& m : templ.Merges(sheet))
            if (!sel.empty() && m.Intersects(sel.front()))
                merged.push_back(m);
        if (!merged.empty() &&
            ui::MsgBox(QStringLiteral("Vous avez choisi de fusionner les cellules. Cette fonction n'est pas compatible avec "
                                      "l'impression via Ms Excel ni avec l'export Ms Excel.") +
                           QLatin1Char('\r') +
                           QStringLiteral("Préférez donc la fonction 'Centrer sur plusieurs colonnes' que 'Fusionner les "
                                          "cellules'.") +
                           QStringLiteral("\r\r") + QStringLiteral("Voulez vous annuler la fonction ?"),
                       ui::vbYesNo | ui::vbQuestion, QStringLiteral("Fonction non recommandée")) == ui::vbYes)
            for (const sheet::Range& m : merged)
                templ.UnmergeCells(m, sheet);
    }
    HeaderBookChanged = true;
}
