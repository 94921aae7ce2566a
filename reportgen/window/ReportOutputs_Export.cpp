// The spreadsheet export of the report: the options, the export copy written as ZXXLTEMP.xlsx in
// the temporary folder, the print settings carried into it, then the workbook opened in the
// user's spreadsheet program or, without one, saved where the user chooses; in mail mode
// DEVIS.xlsx, locked.
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/SpreadsheetProgram.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ExportWhat.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/ReportOutputs.h"
#include "reportgen/window/ShowViaExcel.h"

#include <QComboBox>
#include <QLabel>

namespace {

using Localize::TranslateText;
// The report in Book[1] and its export copy in Book[0] are both worked on in this sheet.
constexpr int kSheet = 1;
// Pagination counts as finished only when LastLineMade is above this value: 99999 still triggers
// another pass, 100000 does not.
constexpr int32_t kPaginationComplete = 99999;
QString T(const QString& s) { return TranslateText(s); }

// A basic::Error gives its own description; other exceptions give their what() text, read as
// UTF-8.
QString Description(const std::exception& e) {
    if (const auto* b = dynamic_cast<const basic::Error*>(&e))
        return b->Description();
    return QString::fromUtf8(e.what());
}

// Reads a line of the options file as on or off; a line that is no number keeps the default.
bool OptionLine(const QStringList& lines, int index, bool fallback) {
    // A file shorter than expected, or an empty list, gives the default. Otherwise "0" is off and
    // any other whole number, such as "2", is on.
    if (index >= lines.size())
        return fallback;
    bool ok = false;
    const int v = lines[index].trimmed().toInt(&ok);
    return ok ? v != 0 : fallback;
}

} // namespace

// Only the fixed wording is translated; the error's description is inserted as it came.
QString ReportOutputs::CannotSaveMessage(const QString& description) {
    return T(QStringLiteral("Impossible d'enregistrer : ")) + description + QStringLiteral("\r\n\r\n") +
           T(QStringLiteral("Vérifiez que le fichier ne soit pas ouvert et qu'il reste suffisament de place sur l'unité"));
}

QString ReportOutputs::CannotDeleteMessage(const QString& file) {
    return T(QStringLiteral("Impossible de détruire le fichier ")) + file + QStringLiteral("\r\r") +
           T(QStringLiteral("Assurez vous que Ms Excel n'est pas actuellement ouvert avec ce fichier à l'écran."));
}

// The caller's Flags are overwritten here, so setting them beforehand has no effect. The source
// file stays in place whatever the outcome.
QString ReportOutputs::SaveCopyWithDialog(const QString& source, ui::CommonDialog& dialog) {
    dialog.Flags = ui::cdlOFNOverwritePrompt | ui::cdlOFNCreatePrompt | ui::cdlOFNHideReadOnly |
                   ui::cdlOFNNoReadOnlyReturn;
    if (!dialog.ShowSave())
        return QString();
    const QString name = dialog.FileName.trimmed();
    if (name.isEmpty())
        return QString();
    try {
        fs::FileCopy(source, name);
        return name;
    } catch (const std::exception& e) {
        ui::MsgBox(CannotSaveMessage(Description(e)), ui::vbCritical, QString());
        return QString();
    }
}

// True tells the caller to stop at once. It is asked before the main bar is locked, so a refusal
// leaves nothing to undo.
bool ReportOutputs::OutputRefusedForPrices() {
    if (s_.WeReGettingAnOldOne)
        return false;
    // In a minutes-only report PriceViewFree alone decides the refusal below, so it is read afresh
    // first.
    if (s_.ShowOnlyTheMinutes)
        w_.Build().ReadFreePriceViewFlag();
    // Compared with the untranslated French word; a missing combo box counts as a selling price
    // view.
    const bool costView = w_.ID_PVPR && w_.ID_PVPR->currentText() == QStringLiteral("Déboursé");
    // With wrong selling prices, a full report in the "Déboursé" view still goes out unless
    // PriceViewFree is set; in any other view it is refused. A minutes-only report is refused only
    // when PriceViewFree is set.
    if (PassedGlobalPVIsWrong && (s_.PriceViewFree || (!s_.ShowOnlyTheMinutes && !costView))) {
        // The request is set before the timer starts, so the tick finds it ready. The question
        // comes from the timer, after this method has returned.
        s_.Timer4Request = 0;
        if (w_.Timer4)
            w_.Timer4->SetEnabled(true);
        return true;
    }
    return false;
}

// May be called again just to change the text. DoEvents lets the panel be painted before the long
// work that follows holds up the window.
void ReportOutputs::ShowExportPanel(const QString& text) {
    if (w_.ReportView)
        w_.ReportView->hide();
    if (w_.SSPanel1) {
        w_.SSPanel1->setText(T(text));
        w_.SSPanel1->show();
        w_.SSPanel1->setFocus();
    }
    ui::DoEvents();
}

// Undoes ShowExportPanel, the bar lock and the busy cursor. Each way out of ExportToExcel after
// the panel has appeared must pass here; earlier ones only unlock the bar.
void ReportOutputs::FinishExport() {
    if (w_.SSPanel1) {
        w_.SSPanel1->setText(T(QStringLiteral("Pagination en cours...")));
        w_.SSPanel1->hide();
    }
    if (w_.ReportView)
        w_.ReportView->show();
    w_.ArrangeControls();
    w_.UnlockMainBar();
    ui::SetBusyCursor(false);
}

// The print sizes are in twips and the margins in inches, at 1440 twips each. A width of 12000
// with two half-inch margins leaves 10560; visible columns totalling 12000 then give 10560 / 12000
// * 0.96 * 100, cut to 84 percent.
int ReportOutputs::TransferZoom() const {
    const sheet::Workbook& report = *s_.Book[1];
    const sheet::PageSetup& page = report.Print().Page(kSheet);
    const auto twips = [](double inches) { return inches * 1440.0; };
    const double widthBudget = s_.TheGlobalPrintWidth - twips(page.leftMargin) - twips(page.rightMargin);
    const double heightBudget = s_.TheGlobalPrintHeight - twips(page.topMargin) - twips(page.bottomMargin);
    const int cols = std::min(256, report.LastDataColumn(kSheet));
    double colTotal = 0;
    for (int c = 1; c <= cols; ++c)
        if (!report.Layout().ColHidden(c, kSheet))
            colTotal += report.Layout().ColWidthTwips(c, kSheet);
    // Guards the division when no column is visible or has a width; the huge ratio that results is
    // then held at 400.
    if (colTotal <= 0)
        colTotal = 1;
    double rowTotal = 0;
    bool separator = false;
    // Adds up the visible rows above the first separator, which is the height of the first page.
    // If none turns up within 250 rows, the height is ignored and the width alone decides.
    for (int r = 1; r <= 250; ++r) {
        if (IsSeparatorText(report.TextSRC(kSheet, r, 1))) {
            separator = true;
            break;
        }
        if (!report.Layout().RowHidden(r, kSheet))
            rowTotal += report.Layout().RowHeight(r, kSheet);
    }
    if (rowTotal <= 0)
        rowTotal = 1;
    // The 0.96 keeps four percent in reserve. Truncating rather than rounding also errs on the
    // small side, and the clamp keeps the scale between 10 and 400.
    const int widthZoom = std::clamp(int(widthBudget / colTotal * 0.96 * 100), 10, 400);
    const int heightZoom = std::clamp(int(heightBudget / rowTotal * 0.96 * 100), 10, 400);
    // With a separator the smaller zoom wins: 84 for the width and 70 for the height give 70.
    // Without one the result is 84.
    return separator && widthZoom > heightZoom ? heightZoom : widthZoom;
}

void ReportOutputs::LockExportCopy() {
    sheet::Workbook& copy = *s_.Book[0];
    // At least one row and one column, so an empty copy still gives a valid selection.
    const int rows = std::max(1, copy.LastDataRow(kSheet)), cols = std::max(1, copy.LastDataColumn(kSheet));
    copy.SetSheet(kSheet);
    // The protection format applies to the selection, so the used range is selected first and the
    // selection is brought back to the first cell afterwards. Locked cells take effect only once
    // the sheet itself is protected, which comes last.
    copy.Selections().SetSelection(1, 1, rows, cols, kSheet);
    copy.Formats().SetProtection(true, false);
    copy.Selections().SetSelection(1, 1, 1, 1, kSheet);
    copy.Protection().SetProtected(true, kSheet);
}

// Old files are cleared, the report is paginated if needed and copied to Book[0], and the copy is
// written to ZXXLTEMP.xlsx. From there it becomes DEVIS.xlsx for the mail, or is opened or saved
// for the user. ExportFileReady turns true only when the file exists.
void ReportOutputs::ExportToExcel() {
    if (OutputRefusedForPrices())
        return;
    w_.LockMainBar();
    // Emptied so that an "EXPORT" left by an earlier dialog cannot pass for this one's answer.
    DialogText1.clear();
    ui::SetBusyCursor(false);
    const QString temp = TempFolder;
    const QString devis = temp + QStringLiteral("DEVIS.xlsx");
    const QString xltemp = temp + QStringLiteral("ZXXLTEMP.xlsx");
    if (ExportForMail) {
        try {
            if (fs::FileExists(devis)) {
                // Attributes are cleared first, so that a read-only file can be deleted too.
                fs::SetAttr(devis, 0);
                fs::Kill(devis);
            }
        } catch (const std::exception&) {
            ui::MsgBox(CannotDeleteMessage(devis), ui::vbCritical, QString());
            w_.UnlockMainBar();
            return;
        }
    } else {
        {
            // The inner block destroys the dialog before DoEvents runs, so its window is gone when
            // the report is repainted.
            ExportWhat dialog(&w_);
            ui::ShowModal(dialog, w_);
        }
        ui::DoEvents();
        if (DialogText1 != QStringLiteral("EXPORT")) {
            w_.UnlockMainBar();
            return;
        }
    }
    try {
        // Done before the long work: a workbook still held open by the spreadsheet program is
        // reported now and not after the pagination.
        if (fs::FileExists(xltemp))
            fs::Kill(xltemp);
    } catch (const std::exception&) {
        ui::MsgBox(CannotDeleteMessage(xltemp) + QStringLiteral("\r\r") +
                       T(QStringLiteral("Si Excel n'est pas visible dans la barre des tâches, il se peut qu'il soit "
                                        "présent dans la liste des tâches. Arrêtez le alors en pressant CTRL+ALT+SUPPR.")),
                   ui::vbCritical, QString());
        w_.UnlockMainBar();
        return;
    }
    ShowExportPanel(QStringLiteral("Export en cours..."));
    DialogText1.clear();
    ui::SetBusyCursor(true);

    // These values serve the mail as they stand: hidden columns left out, page headers kept, print
    // settings carried over. For a user export the options file replaces all four.
    bool removeHidden = true, removeHeaders = false, transfer = true, launch = true;
    if (!ExportForMail) {
        QStringList lines;
        // An unreadable options file is not reported: the list stays empty and each option takes
        // its default, with only the launch on.
        try {
            if (fs::FileExists(ExportWhat::OptionsFile()))
                lines = fs::ReadTextLines(ExportWhat::OptionsFile());
        } catch (const std::exception&) {
        }
        removeHidden = OptionLine(lines, 0, false);
        removeHeaders = OptionLine(lines, 1, false);
        transfer = OptionLine(lines, 2, false);
        launch = OptionLine(lines, 3, true);
    }
    if (s_.LastLineMade <= kPaginationComplete) {
        ShowExportPanel(QStringLiteral("Pagination en cours..."));
        w_.Pages().PositionPageBreaks(false, 65535, true, false);
    }
    ShowExportPanel(QStringLiteral("Export en cours..."));

    sheet::Workbook& report = *s_.Book[1];
    try {
        CopyToBookZero(removeHeaders, transfer, removeHidden, false, false);
        // Locked before either way of writing, so the protection is in the saved file.
        if (ExportForMail)
            LockExportCopy();
        if (!transfer) {
            s_.Book[0]->Write(xltemp, sheet::FileType::SpreadsheetV5);
        } else {
            const int reportCols = report.LastDataColumn(kSheet);
            int visible = 0;
            for (int c = 1; c <= reportCols; ++c)
                visible += !report.Layout().ColHidden(c, kSheet);
            const int copyCols = visible < 1 ? reportCols : visible;
            // The copy's range as text: 7 columns and 120 rows give "A1:G120".
            DialogText3 = QStringLiteral("A1:") + Wendrix::GetColumnLetters(std::max(1, copyCols)) +
                          QString::number(s_.Book[0]->LastDataRow(kSheet));
            DialogNumber4 = copyCols;
            const int zoom = TransferZoom();
            // Fit-to-page is switched off and its page counts zeroed, so that the computed scale
            // decides the printed size.
            sheet::PageSetup page = report.Print().Page(kSheet);
            page.scale = zoom;
            page.fitToPage = false;
            page.fitWidth = 0;
            page.fitHeight = 0;
            report.Print().SetPageSetup(page, kSheet);
            // The page setup goes into the copy and the copy into the workbook, step by step.
            DialogText2.clear();
            DialogText1 = QStringLiteral(":FORXLXPORT");
            ShowViaExcel window(w_, xltemp);
            ui::ShowModal(window, w_);
            DialogText1.clear();
            // A cancel is no error: the copy is emptied and the window restored without a message,
            // and ExportFileReady stays as it was.
            if (DialogText2 == QStringLiteral(":CANCELED")) {
                s_.Book[0]->ClearWorkbook();
                FinishExport();
                return;
            }
            // Thrown so that a failure inside the window gets the same message and clean-up as a
            // failed copy or write.
            if (window.Failed())
                throw basic::Error(0, window.FailureText());
        }
        s_.Book[0]->ClearWorkbook();
    } catch (const std::exception& e) {
        // The failure may have come halfway through the copy, so the copy is emptied and the
        // report sheet put back in its screen form before FinishExport shows it again.
        report.Calc().SetAutoRecalc(false);
        s_.Book[0]->ClearWorkbook();
        ui::MsgBox(CannotSaveMessage(Description(e)), ui::vbCritical, QString());
        PrepareSheetForOutput();
        DialogText1.clear();
        FinishExport();
        return;
    }
    if (ExportForMail) {
        try {
            fs::FileCopy(xltemp, devis);
        } catch (const std::exception& e) {
            ui::MsgBox(CannotSaveMessage(Description(e)), ui::vbCritical, QString());
            FinishExport();
            return;
        }
    }
    // Set before the save dialog: cancelling that dialog does not change the fact that the
    // temporary workbook was made.
    ExportFileReady = true;
    // The spreadsheet program is tried only for a user export with the launch option on. If that
    // option is off or the opening fails, the save dialog takes over.
    if (!ExportForMail && !(launch && SpreadsheetProgram::OpenInSpreadsheet(xltemp))) {
        ui::CommonDialog dialog(&w_);
        dialog.DialogTitle = T(QStringLiteral("Exporter vers Ms EXCEL"));
        dialog.Filter = T(QStringLiteral("Fichiers EXCEL (*.xlsx)")) + QStringLiteral("|*.xlsx");
        dialog.DefaultExt = QStringLiteral("XLSX");
        if (!LastExportFile.isEmpty()) {
            dialog.InitDir = Wendrix::GetDirectoryOfPath(LastExportFile);
            dialog.FileName = Wendrix::GetFileNameOfPath(LastExportFile);
        } else {
            dialog.InitDir = FileDialogFolder;
            dialog.FileName = QStringLiteral("*.xlsx");
        }
        // A cancelled or failed save keeps the earlier name for the next proposal.
        if (const QString name = SaveCopyWithDialog(xltemp, dialog); !name.isEmpty())
            LastExportFile = name;
    }
    FinishExport();
}

// Runs without options, dialogs or messages, and leaves ExportFileReady alone; the caller learns
// the outcome from ErrorOccured, reset to false at the start.
void ReportOutputs::ExportaFileDirectly(const QString& ExportFile, bool& ErrorOccured, bool RemoveFirstPageHeader,
                                        bool TransferParameters, bool RemoveOptionHeader, bool RemoveHiddenCols) {
    (void)RemoveOptionHeader;
    ErrorOccured = false;
    sheet::Workbook& report = *s_.Book[1];
    if (s_.LastLineMade <= kPaginationComplete) {
        ShowExportPanel(QStringLiteral("Pagination en cours..."));
        w_.Pages().PositionPageBreaks(false, 65535, true, false);
        // The panel is taken down here because FinishExport is not called on this path.
        if (w_.SSPanel1)
            w_.SSPanel1->hide();
        if (w_.ReportView)
            w_.ReportView->show();
        ui::DoEvents();
    }
    const bool wasProtected = report.Protection().Protected(kSheet);
    report.Protection().SetProtected(false, kSheet);
    try {
        CopyToBookZero(RemoveFirstPageHeader, TransferParameters, RemoveHiddenCols, false, false);
        s_.Book[0]->Write(ExportFile.trimmed(), sheet::FileType::SpreadsheetV5);
        s_.Book[0]->ClearWorkbook();
    } catch (const std::exception&) {
        report.Calc().SetAutoRecalc(false);
        s_.Book[0]->ClearWorkbook();
        PrepareSheetForOutput();
        ErrorOccured = true;
        return;
    }
    // Writes back the state found before the copy, so a report that was unprotected stays so.
    report.Protection().SetProtected(wasProtected, kSheet);
}

// The order matters: pending rebuilds and the whole bill come before the copy is taken.
// ExportFileReady is cleared because ExportToExcel can return early without touching it, and a
// true left by a former run would look like success.
void ReportOutputs::ExportCommand(bool forMail) {
    w_.RebuildBeforeOutput();
    w_.Build().LayWholeBill();
    ExportForMail = forMail;
    ExportFileReady = false;
    ExportToExcel();
}
