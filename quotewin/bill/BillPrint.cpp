// The printouts of the bill workbook and its page commands: the bill printed or previewed in one of
// its layouts with the settings of the printout, put back afterwards; the print area, the print
// titles, the page and printer setup.
#include "quotewin/bill/BillPrint.h"

#include "quotewin/bill/PosteBill.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "printing/FramePrint.h"
#include "quotefile/QuotationSettings.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/ForMainOnly_TreeCheck.h"

#include <array>
#include <vector>

namespace {

// Highlighter marks are the bill sheet's drawn objects after its six templates.
constexpr int FirstMark = 7;
constexpr int PrintedColumns = 9;
// Header and footer code in spreadsheet notation: it picks the font, and the &8 appended after it
// at each use sets the size.
const QString ArialCode = QStringLiteral("&\"Arial\"");

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// The cast gives null when the control is missing or of another class. The page commands test for
// that themselves; PrintNow does not, and relies on PrintSpreadSheet having tested it.
ui::SheetControl* BillGrid(Poste& window) {
    return qobject_cast<ui::SheetControl*>(window.F1Book1(0));
}

// What a bill printout changes, as it was before: the active sheet's page setup, columns 1 to 9
// and the highlighter marks it hides. The guard puts all of it back and ends the printout's
// busy state on every way out.
class BillPrintSettings {
public:
    // A failed read does not stop the printout: saved_ stays false, and the destructor then leaves
    // the columns and page setup alone but still restores the recall flag, the marks and the
    // cursor.
    BillPrintSettings(sheet::Workbook& book, PosteState& state) : book_(book), state_(state) {
        recall_ = state.RunningRecall;
        state.RunningRecall = true;
        try {
            sheet_ = book.Sheet();
            page_ = book.Print().Page(sheet_);
            for (int c = 1; c <= PrintedColumns; ++c) {
                widths_[size_t(c - 1)] = book.Layout().ColWidth(c, sheet_);
                hidden_[size_t(c - 1)] = book.Layout().ColHidden(c, sheet_);
            }
            // Set last, so that half-filled width and hidden arrays are never written back to the
            // sheet.
            saved_ = true;
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "bill print: the settings were not read:" << e.what();
        }
    }
    ~BillPrintSettings() {
        if (saved_) {
            try {
                for (int c = 1; c <= PrintedColumns; ++c) {
                    // The column is shown first, then gets its width, and the noted hidden flag
                    // goes last: a column that was hidden ends hidden, with its old width behind
                    // it.
                    book_.Layout().SetColHidden(c, c, false, sheet_);
                    book_.Layout().SetColWidth(c, c, widths_[size_t(c - 1)], sheet_);
                    book_.Layout().SetColHidden(c, c, hidden_[size_t(c - 1)], sheet_);
                }
                book_.Print().SetPageSetup(page_, sheet_);
            } catch (const basic::Error& e) {
                qCWarning(lcQuotewin) << "bill print: the settings were not put back:" << e.what();
            }
        }
        // Each mark has its own try, so one that cannot be shown again does not keep the following
        // ones hidden. This runs even when the settings were not read.
        for (int id : hiddenMarks_) {
            try {
                sheet::DrawingObject mark = book_.Objects().Object(id, sheet_);
                mark.visible = true;
                book_.Objects().SetObject(mark, sheet_);
            } catch (const basic::Error& e) {
                qCWarning(lcQuotewin) << "bill print: a mark was not shown again:" << e.what();
            }
        }
        // The noted value goes back rather than a plain false, so a caller that was already
        // running under the flag keeps it.
        state_.RunningRecall = recall_;
        ui::SetBusyCursor(false);
    }
    BillPrintSettings(const BillPrintSettings&) = delete;
    BillPrintSettings& operator=(const BillPrintSettings&) = delete;

    int Sheet() const { return sheet_; }
    // A mark that was already hidden is not noted, so the destructor does not make it visible. The
    // id is noted only after the workbook took the change.
    void HideMark(int id) {
        sheet::DrawingObject mark = book_.Objects().Object(id, sheet_);
        if (!mark.visible)
            return;
        mark.visible = false;
        book_.Objects().SetObject(mark, sheet_);
        hiddenMarks_.push_back(id);
    }

private:
    sheet::Workbook& book_;
    PosteState& state_;
    bool recall_ = false;
    bool saved_ = false;
    int sheet_ = 1;
    sheet::PageSetup page_;
    std::array<int, PrintedColumns> widths_{};
    std::array<bool, PrintedColumns> hidden_{};
    std::vector<int> hiddenMarks_;
};

// The columns a layout changes, and the page header's prefix in the tasks view.
struct BillLayout {
    std::vector<int> hidden;
    std::vector<std::pair<int, int>> widths; // column, width in 1/256 of a character
    // UTF-8 text, translated when the header is built.
    const char* prefix;
};

// A number outside 1 to 4 falls to the nearest layout: 0 gives the first and 7 the fourth, so the
// index stays within the table.
const BillLayout& LayoutOf(int layout) {
    static const std::array<BillLayout, 4> layouts = {{
        {{}, {}, ""},
        {{}, {}, "Edition condensée : "},
        {{7}, {{8, 0}, {9, 20}}, "Edition condensée (Déboursé) : "},
        {{7}, {{5, 0}, {6, 0}}, "Edition condensée (PV) : "},
    }};
    return layouts[size_t(std::clamp(layout, 1, 4) - 1)];
}

// This only narrows and hides. Columns left hidden by an earlier state must be shown before it,
// which is why UnhidePrintedColumns runs first at both uses.
void ApplyLayoutColumns(sheet::Workbook& book, int sheet, int layout) {
    const BillLayout& l = LayoutOf(layout);
    for (const auto& [col, width] : l.widths)
        book.Layout().SetColWidth(col, col, width, sheet);
    for (int col : l.hidden)
        book.Layout().SetColHidden(col, col, true, sheet);
}

void UnhidePrintedColumns(sheet::Workbook& book, int sheet) {
    book.Layout().SetColHidden(1, PrintedColumns, false, sheet);
}

// Runs one setting step; a step the workbook refuses is left as it is and the printout goes on.
template <class Step> void Try(const char* what, Step&& step) {
    // What a step did before failing stays done and the rest of that step is skipped, so one Try
    // holds only settings that belong together. Exceptions other than basic::Error pass through.
    try {
        step();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill print:" << what << e.what();
    }
}

} // namespace

int BillPrint::PrintAreaEnd(int totalRow, int lastRow, int freeBottomLines) {
    // With the total in row 40 and 3 free lines, a last row of 49 gives 8 > 7 and the area ends at
    // row 43; a last row of 50 gives 8 > 8, which is false, and the area runs to row 50.
    return freeBottomLines + 5 > lastRow - totalRow - 2 ? totalRow + freeBottomLines : lastRow;
}

void BillPrint::PrintSpreadSheet() {
    bool differs = false;
    ForMainOnly::CheckTreeIntegrity(differs, false);
    if (differs) {
        // This way out lies before the guard is made, so the busy state is ended here: the
        // long-operation flag is cleared and the windows are enabled again.
        LongOperationRunning = false;
        ForMainOnly::EnableAllWindows(true);
        return;
    }
    sheet::Workbook& book = window_.Bill().Book();
    ui::SheetControl* grid = BillGrid(window_);
    if (!grid)
        return;
    // Made before the first change to the sheet; from here every return passes through its
    // destructor.
    BillPrintSettings saved(book, state_);
    const int s = saved.Sheet();
    // The units digit is the layout and a value above 10 asks for the preview: 3 prints layout 3,
    // 13 previews it.
    const int layout = int(DialogNumber10) % 10;
    const bool preview = DialogNumber10 > 10;
    // Stays empty when the path cannot be had; the bill is then printed without a file name in its
    // header.
    QString fileName;
    try {
        fileName = Wendrix::GetFileNameOfPath(ForMainOnly::GetQuotationPath(CurrentQuotationSlot));
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill print: no file name for the header:" << e.what();
    }

    // A working copy: nothing set on it reaches the workbook before SetPageSetup, and fields not
    // touched below keep their stored values.
    sheet::PageSetup page = book.Print().Page(s);
    if (window_.TheWhereAmIStringValue != QLatin1String("A")) {
        if (!BordereauPrintArea.trimmed().isEmpty())
            page.printArea = BordereauPrintArea.trimmed();
        Try("columns shown", [&] { UnhidePrintedColumns(book, s); });
        if (layout == 1) {
            // The bill as the user laid it out, in the print area stored with the quotation.
            Try("print area", [&] { book.Print().SetPageSetup(page, s); });
            // Returns before the common margins, scaling and footer further down, so the page
            // setup stored in the workbook applies, apart from the print area.
            PrintNow(preview, fileName);
            return;
        }
        Try("layout columns", [&] { ApplyLayoutColumns(book, s, layout); });
        // Two cells in row 1 of the edition sheet hold row numbers: that of the total and that of
        // the bill's last row.
        const int total = int(book.NumberSRC(BillCells::EditionSheet, 1, BillCells::kHeadingRow));
        const int last = int(book.NumberSRC(BillCells::EditionSheet, 1, BillCells::kPosition));
        page.printArea =
            QStringLiteral("A1:I") + QString::number(PrintAreaEnd(total, last, window_.FreeBottomLines));
        // Rows 1 and 2 repeat on each page; IV is column 256.
        page.printTitles = QStringLiteral("A1:IV2");
        page.header = ArialCode + QStringLiteral("&8") + fileName;
        // The marks are gathered before anything is hidden, because the question is put only when
        // there are some. If the walk fails midway, those found so far still count.
        std::vector<int> marks;
        Try("highlighter marks", [&] {
            for (int id = book.Objects().FirstObjectId(s); id != 0; id = book.Objects().NextObjectId(id, s))
                if (id >= FirstMark)
                    marks.push_back(id);
        });
        if (!marks.empty()) {
            // The second button, No, is the default, so Enter prints without the marks. Yes leaves
            // them as they stand.
            const int answer = ui::MsgBox(
                T(QStringLiteral(
                    "Voulez-vous également imprimer (ou afficher dans l'aperçu) les 'coups de stabilo' "
                    "présents dans le bordereau ?")) +
                    QStringLiteral("\r") +
                    T(QStringLiteral("(nécessite une imprimante couleur pour un rendu correct)")),
                ui::vbYesNo | ui::vbDefaultButton2 | ui::vbQuestion,
                T(QStringLiteral("Imprimer les stabilos ?")));
            if (answer == ui::vbNo)
                Try("highlighter marks hidden", [&] {
                    for (int id : marks)
                        saved.HideMark(id);
                });
        }
    } else {
        // The four columns first get 2560, which is 10 characters at 256 units each, and the
        // layout narrows its own afterwards. Layout 4 thus ends with columns 5 and 6 at 0 and
        // columns 8 and 9 at 2560; in the other order the layout's widths would be lost.
        Try("columns", [&] {
            UnhidePrintedColumns(book, s);
            for (int col : {5, 6, 8, 9})
                book.Layout().SetColWidth(col, col, 2560, s);
            ApplyLayoutColumns(book, s, layout);
        });
        // Layout 1 has no prefix and keeps the header already stored in the page setup.
        if (layout >= 2)
            page.header =
                ArialCode + QStringLiteral("&8") + T(QString::fromUtf8(LayoutOf(layout).prefix)) + fileName;
        // The floor of 1 keeps the reference valid for an empty sheet: A1:I1 instead of a row 0.
        page.printArea = QStringLiteral("A1:I") + QString::number(std::max(1, book.LastUsedRow(s)));
        page.printTitles = QStringLiteral("A1:IV2");
    }

    page.printGridLines = false;
    page.printHeadings = false;
    page.landscape = false;
    page.centerHorizontally = true;
    page.scale = 200;
    // One page wide and up to 1000 pages tall: in practice the width decides the scaling and the
    // rows run on over as many pages as they need.
    page.fitToPage = true;
    page.fitHeight = 1000;
    page.fitWidth = 1;
    page.topMargin = 1.1;
    page.bottomMargin = 1.1;
    // Header and footer sit a quarter unit inside the margin, at 0.85 from the edge.
    page.headerMargin = 1.1 - 0.25;
    page.footerMargin = 1.1 - 0.25;
    // &B switches to bold; &P and &N become the page number and the page count. The line break
    // puts the text on the second footer line.
    page.footer = QStringLiteral("&B") + ArialCode + QStringLiteral("&8\n") +
                  QStringLiteral("Zexora V6  -  Page &P/&N");
    Try("page setup", [&] { book.Print().SetPageSetup(page, s); });
    PrintNow(preview, fileName);
}

// The dialogs read the settings from the workbook, so they must be finished when they return: the
// caller's guard puts the old settings back right after.
void BillPrint::PrintNow(bool preview, const QString& fileName) {
    ui::SheetControl* grid = BillGrid(window_);
    ui::Printer& printer = ui::ThePrinter();
    try {
        if (preview)
            grid->Dialogs().PrintPreviewDialog(fileName);
        else
            grid->Dialogs().PrintDialog(printer, fileName);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill print: the printer failed:" << e.what();
        // Drops the document begun on the printer before the message waits for the user.
        printer.KillDoc();
        ui::MsgBox(FramePrint::PrintErrorMessage(), ui::vbCritical, QString());
    }
    grid->update();
}

void BillPrint::SetPrintArea() {
    sheet::Workbook& book = window_.Bill().Book();
    const bool recall = state_.RunningRecall;
    state_.RunningRecall = true;
    try {
        sheet::PageSetup page = book.Print().Page();
        const sheet::SheetView& view = book.SheetAt(0).view;
        page.printArea = book.Selections().SelectionReference();
        // With frozen panes the two first rows are always the titles.
        if (view.frozenRows > 0 || view.frozenCols > 0)
            page.printTitles = sheet::CellReference(1, 1) + u':' + sheet::CellReference(2, sheet::kMaxCols);
        book.Print().SetPageSetup(page);
        // Read back from the workbook instead of copied from the selection, so the stored text is
        // the area as the workbook took it. PrintSpreadSheet uses it for layout 1; after a failure
        // the former area stays.
        BordereauPrintArea = book.Print().Page().printArea;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the print area was not set:" << e.what();
    }
    state_.RunningRecall = recall;
}

void BillPrint::SetPrintTitles() {
    sheet::Workbook& book = window_.Bill().Book();
    const sheet::Range selection = book.Selections().Selection().front();
    // Exactly one block is accepted, made of whole rows or whole columns; several blocks or part
    // of a row end in the message. The recall flag is not yet set here, so this return has nothing
    // to undo.
    if (book.Selections().SelectedRangeCount() != 1 ||
        !(selection.IsWholeCols() || selection.IsWholeRows())) {
        ui::MsgBox(
            T(QStringLiteral("Vous devez sélectionner des lignes ou des colonnes entières pour affecter des "
                             "titres.")),
            ui::vbCritical, QString());
        return;
    }
    const bool recall = state_.RunningRecall;
    state_.RunningRecall = true;
    const sheet::SheetView& view = book.SheetAt(0).view;
    // With frozen panes the titles are the first two rows, as SetPrintArea writes them, so a
    // selection is refused instead of competing with them.
    if (view.frozenRows > 0 || view.frozenCols > 0) {
        ui::MsgBox(
            T(QStringLiteral("Libérez les volets avant d'assigner une zone de titre. Lorque les volets sont "
                             "figés, ce sont toujours les deux premières lignes qui constituent le titre.")),
            ui::vbExclamation, QString());
    } else {
        try {
            sheet::PageSetup page = book.Print().Page();
            page.printTitles = book.Selections().SelectionReference();
            book.Print().SetPageSetup(page);
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "bill: the print titles were not set:" << e.what();
        }
    }
    state_.RunningRecall = recall;
}

void BillPrint::PageSetup() {
    ui::SheetControl* grid = BillGrid(window_);
    if (!grid)
        return;
    sheet::Workbook& book = window_.Bill().Book();
    const bool recall = state_.RunningRecall;
    state_.RunningRecall = true;
    // Protection is lifted so that the dialog can change the sheet. Afterwards it is switched on
    // whatever it was before.
    book.Protection().SetProtected(false);
    grid->Dialogs().PageSetupDialog();
    book.Protection().SetProtected(true);
    state_.RunningRecall = recall;
}

void BillPrint::ConfigPrinter() {
    ui::SheetControl* grid = BillGrid(window_);
    if (!grid)
        return;
    const bool recall = state_.RunningRecall;
    state_.RunningRecall = true;
    // The dialog gets the same ThePrinter() that PrintNow and C_Print hand to the print dialog, so
    // what is chosen here is what they start from.
    grid->Dialogs().PrinterSetupDialog(ui::ThePrinter());
    state_.RunningRecall = recall;
}

// No guard and no layout: the sheet goes out with the page setup, widths and marks it has at the
// moment. A failure is logged and the document dropped, without a message to the user.
void BillPrint::C_Print() {
    ui::SheetControl* grid = BillGrid(window_);
    if (!grid)
        return;
    try {
        grid->Dialogs().PrintDialog(ui::ThePrinter());
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the print failed:" << e.what();
        ui::ThePrinter().KillDoc();
    }
    grid->update();
}
