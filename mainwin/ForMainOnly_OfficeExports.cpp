// The sheet the user is looking at, opened in the spreadsheet application: the task sheet or the
// bill as values without the working columns, the build-up block or the nomenclature as the
// print buffer holds it. The copy is made within the engine; the user's clipboard is not touched.
#include "mainwin/ForMainOnly_OfficeExports.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/SpreadsheetProgram.h"
#include "core/Wendrix_System.h"
#include "mainwin/Log.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillZones.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCursor.h"
#include "quotewin/layouts/ForMainOnly_PrintBuffer.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteState.h"

namespace ForMainOnly {

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The pen templates of the highlighter are the presentation sheet's first objects.
constexpr int kPenTemplates = 6;
constexpr int kFirstWorkingColumn = 10;

struct ExportView {
    int sheet = 0;
    int lastWorkingColumn = 0;
};

// The sheet's used block copied into the export workbook: values over the formats, the widths
// and hidden flags of the columns, then the working columns removed.
void CopySheet(sheet::Workbook& out, const sheet::Workbook& bill, const ExportView& v) {
    const int rows = std::max(bill.LastDataRow(v.sheet), 1);
    const int cols = std::min(bill.MaxCol(v.sheet), std::max(bill.LastDataColumn(v.sheet), BillCells::kSellingTotal));
    const sheet::Range block{1, 1, rows, cols};
    out.Ranges().CopyCells(1, block, bill, v.sheet, block, sheet::CopyKind::Formats);
    out.Ranges().CopyCells(1, block, bill, v.sheet, block, sheet::CopyKind::Values);
    for (int c = 1; c <= cols; ++c) {
        out.Layout().SetColWidthTwips(c, c, bill.Layout().ColWidthTwips(c, v.sheet), 1);
        out.Layout().SetColHidden(c, c, bill.Layout().ColHidden(c, v.sheet), 1);
    }
    for (int r = 1; r <= rows; ++r)
        if (bill.Layout().RowHidden(r, v.sheet))
            out.Layout().SetRowHidden(r, r, true, 1);
    out.Display().SetGridLines(false, 1);
    if (cols >= kFirstWorkingColumn)
        out.Ranges().DeleteCells(1, sheet::Range{1, kFirstWorkingColumn, sheet::kMaxRows, std::min(v.lastWorkingColumn, cols)},
                        sheet::Shift::Left);
}

// The highlighter marks of the bill, if the user wants them: each keeps its pen's colour as its
// line, without fill, so that the text under it stays readable; columns past the removed
// working columns move left with them.
void CopyMarks(sheet::Workbook& out, const sheet::Workbook& bill) {
    std::vector<int> marks;
    try {
        for (int id = bill.Objects().FirstObjectId(BillCells::EditionSheet); id; id = bill.Objects().NextObjectId(id, BillCells::EditionSheet))
            if (id > kPenTemplates)
                marks.push_back(id);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "bill export: walking the marks:" << e.what();
    }
    if (marks.empty())
        return;
    if (ui::MsgBox(T("Voulez vous également exporter vers Ms Excel les 'coups de stabilos' présents dans votre "
                     "bordereau ?"),
                   ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, T("Exporter les stabilos ?")) != ui::vbYes)
        return;
    const int removed = BillZones::kLastZColumn - kFirstWorkingColumn + 1;
    const auto moved = [&](int col) {
        return col > BillZones::kLastZColumn ? col - removed : std::min(col, kFirstWorkingColumn);
    };
    for (int id : marks) {
        try {
            sheet::DrawingObject mark = bill.Objects().Object(id, BillCells::EditionSheet);
            if (mark.fillColor >= 0)
                mark.lineColor = mark.fillColor;
            mark.fillColor = -1;
            mark.fillPattern = 0;
            mark.lineStyle = 1;
            mark.col1 = moved(mark.col1);
            mark.col2 = moved(mark.col2);
            out.Objects().AddObject(mark, 1);
        } catch (const basic::Error& e) {
            qCWarning(lcMainwin) << "bill export: a mark was not copied:" << id << e.what();
        }
    }
}

QWidget* Owner(Poste& window) {
    return core::MainWindow() ? core::MainWindow()->Window() : &window;
}

} // namespace

QString BillExportFile() {
    return TempFolder + Localize::KeepLiteral(QStringLiteral("ZXXLBORD.xlsx"));
}

void ExportBordereauToExcel() {
    auto* window = dynamic_cast<Poste*>(CurrentQuotationWindow());
    sheet::Workbook* out = Poste::ScratchBook ? Poste::ScratchBook() : nullptr;
    if (!window || !out)
        return;
    window->State().Journal(QStringLiteral("ExportBordereauToExcel()"));
    const QString view = window->TheWhereAmIStringValue;
    const bool bill = view == u'A' || view == u'B';
    if (!bill && view != u'M' && view != u'N')
        return;
    const QString file = BillExportFile();
    try {
        if (fs::FileExists(file))
            fs::Kill(file);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "bill export: the previous file was not deleted:" << file << e.what();
        ui::MsgBox(T("Impossible de détruire le fichier temporaire : ") + file.toUpper() +
                       T(" assurez vous SVP que ce fichier n'est pas actuellement ouvert par Ms Excel."),
                   ui::vbExclamation, T("Export impossible"));
        return;
    }
    if (auto* grid = qobject_cast<ui::SheetControl*>(window->F1Book1(bill ? 0 : 2)))
        grid->Editing().EndEditing();
    if (!bill && (!window->BuildUp().Cursor().SetTheMinuteRecordset() || window->BuildUp().Cursor().OnLineZero()))
        return;

    ui::WindowLockGuard lock(EnableAllWindows);
    // The export workbook is empty again on every way out.
    struct Emptied {
        sheet::Workbook& book;
        ~Emptied() { book.ClearWorkbook(); }
    } emptied{*out};
    out->ClearWorkbook();
    if (bill) {
        const sheet::Workbook& source = *window->State().BillBook;
        const ExportView v = view == u'A' ? ExportView{BillCells::TaskSheet, BillCells::kOwner - 1}
                                          : ExportView{BillCells::EditionSheet, BillZones::kLastZColumn};
        try {
            CopySheet(*out, source, v);
        } catch (const basic::Error& e) {
            qCWarning(lcMainwin) << "bill export: the copy failed:" << e.what();
            ui::MsgBox(e.Description(), ui::vbExclamation, T("Export impossible"));
            return;
        }
        if (view == u'B')
            CopyMarks(*out, source);
    } else {
        bool failed = false;
        CopySheetToBuffer(*window, failed);
        if (failed)
            return;
    }
    try {
        out->Write(file, sheet::FileType::SpreadsheetV5);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "bill export: not written:" << file << e.what();
        ui::MsgBox(T("Impossible d'enregistrer le fichier : ") + file + QStringLiteral("\r\r") + e.Description(),
                   ui::vbCritical, T("Export impossible"));
        return;
    }
    out->ClearWorkbook();
    if (SpreadsheetProgram::HandOverWorkbook(file, Owner(*window), [&] { lock.Release(); }) ==
        SpreadsheetProgram::Handover::NotStarted)
        ui::MsgBox(T("Le tableur n'a pas pu être lancé. Le fichier exporté se trouve ici : ") + file,
                   ui::vbExclamation, T("Export impossible"));
    ui::DoEvents();
    lock.Release();
    window->GiveFocusTOActiveControl();
}

} // namespace ForMainOnly
