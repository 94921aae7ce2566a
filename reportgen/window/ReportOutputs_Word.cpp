// The export of the selected area of the report to the word processor: the export copy made with
// the selection followed through its deletions, the area written as a table or as tab-separated
// text into a copy of the master document in the temporary folder, then the document opened with
// the user's word processor or saved where the user chooses.
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Log.h"
#include "core/SpreadsheetProgram.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/DocumentFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookSelection.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "reportgen/window/ExportWord.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/ReportOutputs.h"
#include "reportgen/window/ShowViaWord.h"

#include <QScrollBar>

namespace {

using Localize::TranslateText;
// ExportToWord leads the export and passes its data through shared state. CopyToBookZero leaves
// the moved selection in the ExportSel members, from which the area's address goes into
// DialogText8; DialogNumber8 tells the ShowViaWord window whether to write text or a table.
// Book(0) must stay filled until that window closes and is emptied afterwards. Exits before the
// export panel is shown unlock the main bar themselves; those after it go through FinishExport.
constexpr int kWordSheet = 1;

// The project's own errors carry their text in Description. For other exceptions the cast gives
// null and what() is used.
QString WordFailureText(const std::exception& e) {
    if (const auto* b = dynamic_cast<const basic::Error*>(&e))
        return b->Description();
    return QString::fromUtf8(e.what());
}

} // namespace

// Must name the same file that LayOutMasterDocument writes, which builds the name from the folder
// it is given.
QString ReportOutputs::MasterDocumentFile() { return ProgramFolder + QStringLiteral("ZXMASTERDOC.docx"); }

QString ReportOutputs::WordDocumentFile() { return TempFolder + QStringLiteral("ZXWDTEMP.docx"); }

// Writes the master just when it is missing, so one the user has changed is kept. A failure is
// logged and not shown; the export then reports it when it can't copy the master.
void ReportOutputs::LayOutMasterDocument(const QString& folder) {
    const QString path = folder + QStringLiteral("ZXMASTERDOC.docx");
    try {
        if (fs::FileExists(path))
            return;
        sheet::DocumentFile::Layout layout;
        layout.footerText = TranslateText(QStringLiteral("Page "));
        sheet::DocumentFile::WriteMaster(fs::ToNative(path), layout);
    } catch (const basic::Error& e) {
        qCWarning(lcCore) << "the master document" << path << "was not laid out:" << e.Description();
    }
}

void ReportOutputs::ExportToWord() {
    // A selection of whole columns reaches every row of the report.
    w_.Build().LayWholeBill();
    sheet::Workbook& report = *s_.Book[1];
    const std::vector<sheet::Range>& ranges = report.Selections().Selection(kWordSheet);
    // No selection is treated as one cell, which the size test below turns away.
    const sheet::Range sel = ranges.empty() ? sheet::Range::Cell(1, 1) : ranges.front();
    // Multiplied in 64 bits, because the cell count of a very large selection may not fit in 32.
    // One row by two columns is refused, one by three is accepted.
    if (int64_t(sel.Rows()) * int64_t(sel.Cols()) <= 2) {
        ui::MsgBox(TranslateText(QStringLiteral("Sélectionnez une zone, des lignes ou des colonnes pour définir ce que "
                                                "vous souhaitez exporter vers Ms Winword SVP.")),
                   ui::vbExclamation, TranslateText(QStringLiteral("PAS DE DONNEES A EXPORTER")));
        return;
    }
    w_.LockMainBar();
    const QString xltemp = TempFolder + QStringLiteral("ZXXLTEMP.xlsx");
    // An old file that can't be deleted stops the export before its options are asked for.
    try {
        if (fs::FileExists(xltemp))
            fs::Kill(xltemp);
    } catch (const std::exception&) {
        ui::MsgBox(CannotDeleteMessage(xltemp) + QStringLiteral("\r\r") +
                       TranslateText(QStringLiteral("Si Excel n'est pas visible dans la barre des tâches, il se peut "
                                                    "qu'il soit présent dans la liste des tâches. Arrêtez le alors en "
                                                    "pressant CTRL+ALT+SUPPR.")),
                   ui::vbCritical, QString());
        w_.UnlockMainBar();
        ui::SetBusyCursor(false);
        return;
    }
    ui::SetBusyCursor(false);
    // Cleared first, so that an "EXPORT" left from an earlier run is not taken for consent.
    // Closing the dialog without an answer then counts as a cancel.
    DialogText1.clear();
    {
        ExportWord dialog(&w_);
        ui::ShowModal(dialog, w_);
    }
    if (DialogText1 != QStringLiteral("EXPORT")) {
        w_.UnlockMainBar();
        return;
    }
    const ExportWord::Options options = ExportWord::ReadOptions();
    ui::SetBusyCursor(true);
    if (w_.VScroll1)
        w_.VScroll1->hide();
    ShowExportPanel(QStringLiteral("Export en cours..."));

    try {
        // Asks for the copy without page headers and hidden columns; the last argument makes the
        // selection follow the deletions. The totals go if the user chose so.
        CopyToBookZero(true, true, true, options.removeTotals, true);
    } catch (const std::exception& e) {
        // A copy that was half made is emptied, and the report sheet gets its separator heights
        // back before the panel is closed.
        s_.Book[0]->ClearWorkbook();
        ui::MsgBox(CannotSaveMessage(WordFailureText(e)), ui::vbCritical, QString());
        PrepareSheetForOutput();
        FinishExport();
        return;
    }
    // The deletions may have taken the selection away: one lying in row 4 ends in row 0 when rows
    // 1 to 4 are deleted. The whole copy is then exported from A1. Otherwise columns 2 to 5 and
    // rows 3 to 12 give B3:E12.
    const bool sound = ExportSelEndRow >= ExportSelStartRow && ExportSelEndCol >= ExportSelStartCol &&
                       ExportSelStartRow >= 1 && ExportSelStartCol >= 1 && ExportSelEndRow >= 1 &&
                       ExportSelEndCol >= 1;
    DialogText8 = sound ? Wendrix::GetColumnLetters(ExportSelStartCol) + QString::number(ExportSelStartRow) +
                              QStringLiteral(":") + Wendrix::GetColumnLetters(ExportSelEndCol) +
                              QString::number(ExportSelEndRow)
                        : QStringLiteral("A1:") + Wendrix::GetColumnLetters(std::max(1, ExportLastColumn)) +
                              QString::number(std::max(1, s_.Book[0]->LastDataRow(kWordSheet)));

    const QString master = MasterDocumentFile();
    const QString document = WordDocumentFile();
    // The window works on a new copy of the master, so the master keeps its content from one
    // export to the next.
    try {
        fs::FileCopy(master, document);
    } catch (const std::exception&) {
        s_.Book[0]->ClearWorkbook();
        ui::MsgBox(ShowViaWord::MasterCopyFailedMessage(master, document), ui::vbCritical, QString());
        FinishExport();
        return;
    }

    // Emptied before the window opens, because a ":CANCELED" left from an earlier run would drop
    // this document.
    DialogText2.clear();
    DialogNumber8 = options.asText ? -1 : 0;
    bool failed = false;
    {
        // Failed() has to be asked inside this block, while the window still exists.
        ShowViaWord window(w_, document, master);
        ui::ShowModal(window, w_);
        failed = window.Failed();
    }
    DialogNumber8 = 0;
    s_.Book[0]->ClearWorkbook();
    // Tested before the failure flag: a cancelled export ends without opening or saving the
    // document, whatever the flag says.
    if (DialogText2 == QStringLiteral(":CANCELED")) {
        DialogText1.clear();
        FinishExport();
        return;
    }
    // A document that could not be made is neither opened nor copied: the window said why.
    if (failed) {
        FinishExport();
        return;
    }

    // The busy cursor is released by the callback when the word processor is opened, and before
    // the file dialog when the document is saved.
    if (options.openDocument) {
        const SpreadsheetProgram::ProgramKind& kind = SpreadsheetProgram::WordProcessor();
        PathForWord = SpreadsheetProgram::Locate(kind);
        SpreadsheetProgram::OpenResult(kind, document, &w_, true, [] { ui::SetBusyCursor(false); });
    } else {
        ui::SetBusyCursor(false);
        ui::CommonDialog dialog(&w_);
        dialog.DialogTitle = TranslateText(QStringLiteral("Exporter vers Ms WINWORD"));
        dialog.Filter = TranslateText(QStringLiteral("Fichiers WINWORD (*.docx)")) + QStringLiteral("|*.docx");
        dialog.DefaultExt = QStringLiteral("docx");
        dialog.InitDir = FileDialogFolder;
        dialog.FileName = QStringLiteral("*.docx");
        SaveCopyWithDialog(document, dialog);
    }
    FinishExport();
}
