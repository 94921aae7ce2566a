// The rows of the header pages and the columns shown: a row added or removed within each page's
// limits, every template column shown again, the selected columns hidden or shown while the page
// keeps enough width to print; and the control's own format dialogs on the template.
#include "reportgen/window/headers/ReportHeaders.h"

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/formula/Formula.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/sheetcontrol/dialogs/FormatCellsDialog.h"
#include "reportgen/Log.h"
#include "reportgen/window/ReportGen.h"

#include <optional>
#include <vector>

namespace {

// The last column the page commands handle; special columns fill the range from 10 up to it.
constexpr int kHeaderColumns = 50;
constexpr int kFirstHeaderRow = 7;

// Expects ordered bounds; a selection that misses even one column of the sheet is not taken as
// whole rows.
bool WholeRows(const sheet::Range& r) {
    return r.col1 == 1 && r.col2 == sheet::kMaxCols;
}

} // namespace

void ReportHeaders::MoreLines() {
    sheet::Workbook& templ = *w_.Book[2];
    const int sheet = templ.Sheet();
    const std::vector<sheet::Range> kept = templ.Selections().Selection(sheet);
    const bool firstPages = sheet <= 2;
    const int limit = firstPages ? 50 : 10;
    const int rows = templ.MaxRow(sheet);
    // The limit itself can be reached: with 49 rows the first page still grows to 50, and with 50
    // it is refused.
    if (rows > limit - 1) {
        ui::MsgBox(firstPages ? QStringLiteral("Cette page ne peut accepter plus de 50 lignes !")
                              : QStringLiteral("Cette page ne peut accepter plus de 10 lignes !"),
                   ui::vbExclamation);
    } else {
        // Whole rows selected: the row goes above them; otherwise the minutes-only report inserts
        // above its filled last row and the bill report only gains a row at the bottom.
        int at = 0;
        // A position of 0 means no insertion: raising the row count below is then enough to show
        // one more row at the bottom.
        if (!kept.empty() && WholeRows(kept.front()))
            at = kept.front().row1;
        else if (w_.ShowOnlyTheMinutes)
            at = rows;
        if (at > 0) {
            // In the minutes-only report with 9 rows, the blank row enters at 9, the filled row
            // moves to 10, and the new row count of 10 keeps it the last one shown.
            templ.Ranges().InsertCells(sheet, sheet::Range::Rows(at, at), sheet::Shift::Down);
            // The new row takes the format of its neighbours but not the separator's fill.
            if (firstPages)
                templ.Formats().FormatRange(sheet, sheet::Range::Rows(at, at),
                                            [](sheet::CellFormat& f) { f.fill.pattern = 0; });
        }
        templ.SetMaxRow(rows + 1, sheet);
        HeaderBookChanged = true;
    }
    // The selection goes back to the same coordinates as before; it does not follow the rows that
    // moved down.
    if (!kept.empty())
        templ.Selections().SetSelection(kept, sheet);
    if (Book2->isVisible())
        Book2->setFocus();
}

void ReportHeaders::LessLines() {
    sheet::Workbook& templ = *w_.Book[2];
    const int sheet = templ.Sheet();
    const auto& selection = templ.Selections().Selection(sheet);
    // No selection counts as the cell at row 1, column 1, which on the first page is a definition
    // row.
    const sheet::Range sel = selection.empty() ? sheet::Range::Cell(1, 1) : selection.front();
    const int rows = templ.MaxRow(sheet);
    const bool whole = WholeRows(sel);
    // Removes a single row however many are selected. The new count comes from the number of rows
    // read at the start, so it must run at most once a call.
    const auto dropRow = [&](int row) {
        templ.Ranges().DeleteCells(sheet, sheet::Range::Rows(row, row), sheet::Shift::Up);
        templ.SetMaxRow(rows - 1, sheet);
        HeaderBookChanged = true;
    };
    // The definition rows of the first page: only its bottom row can go. A special column's data
    // cell is no definition row here.
    const bool definition = sheet == 1 && (sel.row1 < kFirstHeaderRow || sel.row2 < kFirstHeaderRow) &&
                            !(sel.col1 > 9 && sel.col2 > 9 && sel.row1 == 3);
    // Here no cells are deleted: the row count alone drops, so the definition rows keep their
    // places. From 8 rows the page goes to 7, and at 7 it beeps.
    if (definition) {
        if (rows > kFirstHeaderRow) {
            templ.SetMaxRow(rows - 1, sheet);
            HeaderBookChanged = true;
        } else {
            ui::Beep();
        }
    } else if (rows > 1 || sheet == 1) {
        // The first page needs 8 rows to lose one. In the minutes-only report the filled last row
        // is kept: with 12 rows and no whole row selected, row 11 goes; with whole rows selected,
        // the first of them goes, unless the selection reaches row 12.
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
    // A column can be out of sight by its hidden flag or by a width close to nothing, so both are
    // tested. A width of 100 twips or more is kept.
    for (int c = 1; c <= kHeaderColumns; ++c) {
        if (templ.Layout().ColHidden(c, sheet))
            templ.Layout().SetColHidden(c, c, false, sheet);
        if (templ.Layout().ColWidthTwips(c, sheet) < 100)
            templ.Layout().SetColWidthTwips(c, c, 3000, sheet);
    }
}

void ReportHeaders::DisplayColumn() {
    // The header view works on the page open in the template book, the report view on sheet 1 of
    // the report's book.
    const bool template_ = Book2->isVisible();
    sheet::Workbook& book = template_ ? *w_.Book[2] : *w_.Book[1];
    const int sheet = template_ ? book.Sheet() : 1;
    const auto& selection = book.Selections().Selection(sheet);
    if (selection.empty())
        return;
    int c1 = selection.front().col1, c2 = selection.front().col2;
    if (c2 < c1)
        std::swap(c1, c2);
    struct Kept {
        int width;
        bool hidden;
    };
    // Widths and hidden flags of all fifty columns are noted before the change, to be put back if
    // too little width remains.
    std::vector<Kept> kept;
    for (int c = 1; c <= kHeaderColumns; ++c)
        kept.push_back({book.Layout().ColWidthTwips(c, sheet), book.Layout().ColHidden(c, sheet)});
    // One hidden column, or one under 100 twips, decides for the whole selection: all of it is
    // shown. Columns are hidden only when every selected one was visible, so a mixed selection is
    // not inverted column by column.
    bool anyHidden = false;
    for (int c = c1; c <= c2; ++c)
        anyHidden =
            anyHidden || book.Layout().ColHidden(c, sheet) || book.Layout().ColWidthTwips(c, sheet) < 100;
    for (int c = c1; c <= c2; ++c) {
        if (anyHidden) {
            book.Layout().SetColHidden(c, c, false, sheet);
            // Clearing the hidden flag alone would leave a column this narrow practically
            // invisible.
            if (book.Layout().ColWidthTwips(c, sheet) < 100)
                book.Layout().SetColWidthTwips(c, c, 250, sheet);
        } else {
            book.Layout().SetColHidden(c, c, true, sheet);
        }
    }
    // The width is measured after the change and not predicted. With four visible columns of 3000
    // twips, hiding one leaves 9000, which is under 10000, so the message comes and the noted
    // state returns.
    int total = 0;
    for (int c = 1; c <= book.MaxCol(sheet); ++c)
        if (!book.Layout().ColHidden(c, sheet))
            total += book.Layout().ColWidthTwips(c, sheet);
    if (total < 10000) {
        ui::MsgBox(QStringLiteral("Si vous masquiez ces colonnes, la largeur ne serait pas suffisante pour l'impression !"),
                   ui::vbInformation, QStringLiteral("Masquage impossible"));
        for (int c = 1; c <= kHeaderColumns; ++c) {
            book.Layout().SetColWidthTwips(c, c, kept[size_t(c - 1)].width, sheet);
            book.Layout().SetColHidden(c, c, kept[size_t(c - 1)].hidden, sheet);
        }
    }
    if (template_) {
        HeaderBookChanged = true;
        return;
    }
    // The report's columns are the three header pages' too.
    sheet::Workbook& templ = *w_.Book[2];
    // Sheet 2 is left out, and a page the template does not have is skipped.
    for (int s : {1, 3, 4})
        if (s <= templ.NumSheets())
            templ.Layout().CopyColumnsFrom(book, 1, 1, kHeaderColumns, s);
    w_.Pages().RemoveAllPageBreaks();
}

void ReportHeaders::FormatDialog(const QString& id) {
    ui::SheetControl& book = *Book2;
    if (id == QLatin1String("ID_Bordure")) {
        book.Dialogs().BorderDialog();
    } else if (id == QLatin1String("ID_Remplissage")) {
        book.Dialogs().PatternDialog();
    } else if (id == QLatin1String("ID_Couleurdecaractères")) {
        book.Dialogs().FontDialog();
    } else if (id == QLatin1String("ID_Formatcellule")) {
        sheet::Workbook& templ = *w_.Book[2];
        const int sheet = templ.Sheet();
        // A selected drawn object gets its own dialog and returns early, as the question on merged
        // cells below concerns cells alone.
        if (templ.Objects().SelectedObjectCount(sheet) > 0) {
            book.Dialogs().ObjectFormatDialog();
            HeaderBookChanged = true;
            return;
        }
        book.Dialogs().FormatCellsDialog(ui::FormatPage::Number);
        const auto& sel = templ.Selections().Selection(sheet);
        // The merged ranges are copied out first, because unmerging while walking the book's own
        // list would change it underfoot. Any merge touching the first selected range counts, also
        // one made before this dialog.
        std::vector<sheet::Range> merged;
        for (const sheet::Range& m : templ.Layout().Merges(sheet))
            if (!sel.empty() && m.Intersects(sel.front()))
                merged.push_back(m);
        // Yes takes the merges apart again; any other answer keeps them.
        if (!merged.empty() &&
            ui::MsgBox(QStringLiteral("Vous avez choisi de fusionner les cellules. Cette fonction n'est pas compatible avec "
                                      "l'impression via Ms Excel ni avec l'export Ms Excel.") +
                           QLatin1Char('\r') +
                           QStringLiteral("Préférez donc la fonction 'Centrer sur plusieurs colonnes' que 'Fusionner les "
                                          "cellules'.") +
                           QStringLiteral("\r\r") + QStringLiteral("Voulez vous annuler la fonction ?"),
                       ui::vbYesNo | ui::vbQuestion, QStringLiteral("Fonction non recommandée")) == ui::vbYes)
            for (const sheet::Range& m : merged)
                templ.Layout().UnmergeCells(m, sheet);
    }
    HeaderBookChanged = true;
}

// ---- Special columns inserted and deleted ----------------------------------------------------

namespace {

// Columns 1 to 9 are ordinary columns, which the special-column commands refuse.
constexpr int kFirstSpecial = 10;
// One past the last special column, used as a workspace: an insertion pushes the old column 50
// into it, and a deletion prepares there the free column that then slides into 50.
constexpr int kModelColumn = 51;
// These sheets must gain and lose columns together, or the same column number would stand for
// different columns from page to page.
const int kPageSheets[] = {1, 3, 4};

// The template's sheets by name and identifier, as its formulas name them.
class TemplateSheets : public sheet::formula::SheetNames {
public:
    // The book is held by reference, so this object must not outlive it.
    explicit TemplateSheets(const sheet::Workbook& book) : book_(book) {}
    // An index is a sheet's position and an id its identity in a formula. An index of 0 means that
    // no sheet bears the name, which is answered with no value.
    std::optional<int> SheetIdOf(const QString& name) const override {
        const int s = book_.SheetIndex(name);
        return s == 0 ? std::nullopt : std::optional<int>(book_.SheetId(s));
    }
    QString SheetNameOf(int sheetId) const override {
        const int s = book_.SheetOfId(sheetId);
        return s == 0 ? QString() : book_.SheetName(s);
    }

private:
    const sheet::Workbook& book_;
};

// `col` is the column the formula will stand in after the move, not the one it was read from.
struct MovedFormula {
    int col;
    QString text;
};

// Formula columns hold their formula as a text (" =..."). Those from column `from` on move when
// column `at` is inserted into (or deleted from) the three pages: their texts as they read once
// moved, each reference shifted as the engine shifts a live formula's, the whole text kept. A
// formula the engine cannot read is left out: its text moves with its cell, unshifted.
std::vector<MovedFormula> MovedFormulas(const sheet::Workbook& templ, int from, int at, bool insert) {
    namespace fx = sheet::formula;
    // This has to run before the cells move: the texts are read in their old places, while each
    // result is worked out for its new one.
    std::vector<MovedFormula> moved;
    const TemplateSheets sheets(templ);
    const int host = templ.SheetId(1);
    const fx::Rect column{1, at, sheet::kMaxRows, at};
    for (int c = from; c <= kHeaderColumns; ++c) {
        if (templ.TextSRC(1, 2, c) != QStringLiteral("FORMULE"))
            continue;
        const QString text = templ.TextSRC(1, 3, c).trimmed();
        if (!text.startsWith(u'='))
            continue;
        // With a change at column 12, the formula of column 14 goes to 15 on insertion and to 13
        // on deletion.
        const int to = insert ? c + 1 : c - 1;
        try {
            // The equals sign is cut off and the formula compiled as if it stood in row 3 of its
            // own column. It can refer to any of the three pages, hence one shift for each of
            // them. An insertion at column 11 turns a reference to K5 into L5.
            fx::Formula f = fx::Formula::Compile(text.mid(1).trimmed(), {host, 3, c}, sheets);
            for (int s : kPageSheets) {
                if (insert)
                    f.InsertCells(host, templ.SheetId(s), column, fx::Shift::Columns);
                else
                    f.DeleteCells(host, templ.SheetId(s), column, fx::Shift::Columns);
            }
            // The text is written out from the destination cell, and the blank before the equals
            // sign marks it as a text, like the formulas it came from.
            moved.push_back({to, QStringLiteral(" =") + f.ToText({host, 3, to}, sheets).trimmed()});
        } catch (const basic::Error& e) {
            qCDebug(lcReportgen) << "headers: the formula of column" << c << "stays a text:" << e.what();
        }
    }
    return moved;
}

// The moved texts written in their new places, and a live formula a profile brought into a
// formula column, which the engine moved itself, made a text again from column `from` on.
void WriteFormulas(sheet::Workbook& templ, const std::vector<MovedFormula>& moved, int from) {
    // An insertion sends the formula of column 50 to 51, outside the special columns, so that one
    // is dropped.
    for (const MovedFormula& m : moved)
        if (m.col <= kHeaderColumns)
            templ.SetTextSRC(1, 3, m.col, m.text);
    // Runs after the cells have moved, so a live formula found here already has its references
    // shifted and needs only its text form.
    for (int c = from; c <= kHeaderColumns; ++c)
        if (templ.HasFormulaSRC(1, 3, c) && templ.TextSRC(1, 2, c) == QStringLiteral("FORMULE"))
            templ.SetTextSRC(1, 3, c, QStringLiteral(" =") + templ.FormulaSRC(1, 3, c).trimmed());
}

// A free special column's definition in column `col`, from the model column's formats.
void BlankSpecialColumn(sheet::Workbook& templ, int col, int modelCol) {
    // Rows 1 to 5 take the model's formats and contents, then rows 2 to 5 are reset to a free
    // column's. Copying is skipped when the column is its own model. Row 6 is left to
    // FrameDefinitions.
    if (col != modelCol)
        templ.Ranges().CopyCells(1, sheet::Range{1, col, 5, col}, templ, 1,
                                 sheet::Range{1, modelCol, 5, modelCol});
    // This word marks the column as free; AddColumn looks for it to decide whether a definition
    // would be lost.
    templ.SetTextSRC(1, 2, col, QStringLiteral("Libre"));
    templ.Ranges().ClearCells(1, sheet::Range::Cell(3, col), sheet::ClearKind::Contents);
    templ.SetTextSRC(1, 4, col, QStringLiteral("cf COL. H"));
    templ.SetTextSRC(1, 5, col, QStringLiteral("Totaux NON"));
}

// Thin sides on the definition cells, and the silver separator row under them.
void FrameDefinitions(sheet::Workbook& templ, std::initializer_list<int> cols) {
    // Left and right sides are replaced; the top and bottom borders of the cells stay as they are.
    const sheet::Color black = templ.Formats().MakeColor(0);
    for (int col : cols)
        templ.Formats().FormatRange(1, sheet::Range{1, col, 5, col}, [&](sheet::CellFormat& f) {
            f.borders[sheet::kLeft] = {1, black};
            f.borders[sheet::kRight] = {1, black};
        });
    const sheet::Color silver = templ.Formats().MakeColor(0xC0C0C0);
    // The separator is redrawn over its full width, column 51 included, and loses its borders, so
    // no gap remains where a column came in or is about to.
    templ.Formats().FormatRange(1, sheet::Range{6, 1, 6, kModelColumn}, [&](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = silver;
        f.borders = {};
    });
}

} // namespace

// True means that the command must stop and that the user has already had a beep or a message.
// False guarantees to the callers that sheet 1 is shown with exactly one whole column, between 10
// and 50, as its first range.
bool ReportHeaders::SpecialColumnRefused(bool inserting) {
    sheet::Workbook& templ = *w_.Book[2];
    if (templ.Sheet() != 1) {
        ui::Beep();
        return true;
    }
    const auto& selection = templ.Selections().Selection(1);
    // Without a selection a single cell stands in, which fails the whole-column test and gets that
    // message.
    const sheet::Range sel = selection.empty() ? sheet::Range::Cell(1, 1) : selection.front();
    QString refusal;
    if (sel.row1 != 1 || sel.row2 != sheet::kMaxRows)
        refusal = QStringLiteral("Il est nécessaire de sélectionner une colonne entière pour cette fonction");
    else if (sel.col1 != sel.col2)
        refusal = inserting ? QStringLiteral("Les colonnes doivent être insérées une a une")
                            : QStringLiteral("Les colonnes doivent être détruites une a une");
    else if (sel.col1 < kFirstSpecial || sel.col1 > kHeaderColumns)
        refusal = inserting ? QStringLiteral("Vous n'êtes pas dans la zone de colonnes spéciales. Insertion impossible.")
                            : QStringLiteral("Vous n'êtes pas dans la zone de colonnes spéciales. Destruction impossible.");
    if (refusal.isEmpty())
        return false;
    ui::MsgBox(refusal, ui::vbInformation);
    return true;
}

// To be called after SpecialColumnRefused has returned false: the first range is taken here
// without a test for an empty selection.
void ReportHeaders::ChangeSpecialColumns(const std::function<void(sheet::Workbook&, int)>& change) {
    sheet::Workbook& templ = *w_.Book[2];
    const int col = templ.Selections().Selection(1).front().col1;
    const std::vector<sheet::Range> kept = templ.Selections().Selection(1);
    // The template as it was: a step that fails gives it back whole.
    std::unique_ptr<sheet::Workbook> before = templ.Clone();
    // Declared outside the try block, so repainting is still off while a failed change is being
    // undone.
    const BookRepaintOff still(templ);
    try {
        change(templ, col);
        HeaderBookChanged = true;
    } catch (const std::exception& e) {
        qCWarning(lcReportgen) << "headers: the special columns stay as they were:" << e.what();
        templ.RestoreFrom(std::move(*before));
    }
    // Done after success and failure alike: the user finds sheet 1 and the same column number
    // selected, whichever column now stands there.
    templ.SetSheet(1);
    templ.Selections().SetSelection(kept, 1);
}

void ReportHeaders::AddColumn() {
    if (SpecialColumnRefused(true))
        return;
    sheet::Workbook& templ = *w_.Book[2];
    // The last special column's definition has nowhere to go.
    const QString last = templ.TextSRC(1, 2, kHeaderColumns).trimmed();
    // An empty or free column 50 can be lost without asking; for a defined one, any answer but yes
    // leaves the template untouched.
    if (!last.isEmpty() && last != QStringLiteral("Libre") &&
        ui::MsgBox(QStringLiteral("La colonne spéciale 50 est définie : l'insertion d'une colonne la supprimera.") +
                       QStringLiteral("\r\r") + QStringLiteral("Voulez vous néanmoins insérer une colonne ?"),
                   ui::vbYesNo | ui::vbQuestion, QStringLiteral("Insertion d'une colonne")) != ui::vbYes)
        return;
    ChangeSpecialColumns([](sheet::Workbook& t, int c1) {
        // Dropping the sheet's very last column on each page gives the insertion room to push the
        // others to the right.
        for (int s : kPageSheets)
            t.Ranges().DeleteCells(s, sheet::Range::Cols(sheet::kMaxCols, sheet::kMaxCols),
                                   sheet::Shift::Left);
        // The formulas are worked out before the first insertion, while their texts still stand in
        // the old columns.
        const std::vector<MovedFormula> moved = MovedFormulas(t, c1, c1, true);
        for (int s : kPageSheets) {
            t.Ranges().InsertCells(s, sheet::Range::Cols(c1, c1), sheet::Shift::Right);
            t.Layout().SetColWidthTwips(c1, c1, 5000, s);
            t.Layout().SetColHidden(c1, c1, false, s);
        }
        // Starts one column further on, since c1 itself is now the new, still undefined column.
        WriteFormulas(t, moved, c1 + 1);
        // At this point column 51 holds what was column 50, and its formats serve as the model.
        // The clearing at the end must therefore come after this copy.
        BlankSpecialColumn(t, c1, kModelColumn);
        FrameDefinitions(t, {c1});
        // What the insertion pushed past the fifty columns goes.
        t.Ranges().ClearCells(1, sheet::Range{1, kModelColumn, 6, sheet::kMaxCols}, sheet::ClearKind::All);
    });
}

void ReportHeaders::KillColumn() {
    if (SpecialColumnRefused(false))
        return;
    ChangeSpecialColumns([](sheet::Workbook& t, int c1) {
        // The free column that comes in at column 50.
        BlankSpecialColumn(t, kModelColumn, c1);
        // Column 51 is framed because it becomes 50 once c1 is gone; the present column 50 is
        // framed as well and moves to 49, unless it is the one deleted. The free column was built
        // first, as it takes its formats from c1 while that still exists.
        FrameDefinitions(t, {kModelColumn, kHeaderColumns});
        // The search starts after c1, so the deleted column's own formula is not carried over.
        // Deleting column 12 sends the formula of 13 to 12; deleting column 50 leaves none to
        // move.
        const std::vector<MovedFormula> moved = MovedFormulas(t, c1 + 1, c1, false);
        for (int s : kPageSheets)
            t.Ranges().DeleteCells(s, sheet::Range::Cols(c1, c1), sheet::Shift::Left);
        // Unlike in AddColumn, the check for live formulas starts at c1 itself, because the first
        // column that moved now stands there.
        WriteFormulas(t, moved, c1);
    });
}
