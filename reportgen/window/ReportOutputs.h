#pragma once
#include <QString>
#include <cstdint>

class ReportGen;
struct ReportGenState;
namespace ui {
class CommonDialog;
}
namespace MacroFile {
struct Slot;
}

// The outputs of the report window: the print dialog and its page setup, the export copy in
// Book(0), the spreadsheet export with its options and automation window, and the state of an
// export in progress. It works on the window's widgets, so it lives beside the window, not in the
// engine.
class ReportOutputs {
public:
    ReportOutputs(ReportGen& window, ReportGenState& state) : w_(window), s_(state) {}
    ReportOutputs(const ReportOutputs&) = delete;
    ReportOutputs& operator=(const ReportOutputs&) = delete;

    // ---- Print dialog (ReportOutputs_Print.cpp)
    // 0: the print dialog opens as a preview; -1: for printing only.
    int JustPrint = 0;
    // The report book's print options from the profile: no grid lines nor headings, the header
    // and footer distances of parameter cells 9 and 10 (millimetres), the centring.
    void SetPrintParms();
    // The header (cell 9) or footer (cell 10) distance of the profile in millimetres, corrected in
    // the profile to 10 to 50 first.
    int CorrectedHeaderDistance(int cell);
    // The page setup dialog, modal; DialogText1 reads "CANCELED" unless "&Ok" closed it.
    void ShowConfigPrinter();
    // After the page setup dialog: the margins, orientation, centring and colour stored in the
    // profile and applied to the report book, which is rebuilt. Nothing when it was cancelled.
    void AfterConfigPrinter();
    // The print dialog, modal, in the mode JustPrint says.
    void ShowPreview();
    // The prices checked, then the print dialog.
    void OpenPrintDialog();
    // The tools' entries: the preview (ID_PrintPreview) or the print (ID_Imprimer), the export
    // (ID_Export) or the mail's workbook (ID_SendMail), each after the rebuild a pending
    // minutes-only report needs.
    void PrintCommand(bool justPrint);
    void ExportCommand(bool forMail);

    // ---- Export copy (ReportOutputs_ExportCopy.cpp)
    // The user's selection recorded for the word processor, in the copy's coordinates.
    int32_t ExportSelStartRow = 0;
    int32_t ExportSelStartCol = 0;
    int32_t ExportSelEndRow = 0;
    int32_t ExportSelEndCol = 0;
    // The report's column count less the hidden columns the copy left out.
    int32_t ExportLastColumn = 0;
    void CopyToBookZero(bool RemoveFirstPageHeader, bool TransferParameters, bool RemoveHiddenCols,
                        bool RemoveTheTotals, bool ForWord);
    // The report sheet in its screen form again after a failed export: separators 400 high, no
    // row page break.
    void PrepareSheetForOutput();
    bool IsSeparatorText(const QString& col1) const;
    void FollowRowDeletion(int32_t lastDeleted, int32_t count);
    void FollowColumnDeletion(int32_t col);

    // ---- Spreadsheet export (ReportOutputs_Export.cpp)
    bool ExportForMail = false;
    bool ExportFileReady = false;
    // The last file a user export was saved to; proposed by the next save dialog.
    QString LastExportFile;
    void ExportToExcel();
    // The export copy written to a named file; a failure comes back in ErrorOccured, unsaid.
    void ExportaFileDirectly(const QString& ExportFile, bool& ErrorOccured, bool RemoveFirstPageHeader,
                             bool TransferParameters, bool RemoveOptionHeader, bool RemoveHiddenCols);
    // Selling prices to recalculate keep the outputs closed; the recalculation question follows.
    bool OutputRefusedForPrices();
    // The zoom that fits the report's width (or its first page's height) on the page.
    int TransferZoom() const;
    // Every used cell of the export copy locked and its sheet protected, for the mail.
    void LockExportCopy();
    void ShowExportPanel(const QString& text);
    void FinishExport();
    // "Impossible d'enregistrer : " and its advice; "Impossible de détruire le fichier " and its.
    static QString CannotSaveMessage(const QString& description);
    static QString CannotDeleteMessage(const QString& file);
    // The save dialog, titled and filtered by the caller, asks where a copy of `source` goes; the
    // copy is made there, its failure told. The name chosen; "" after a cancel or a failure.
    QString SaveCopyWithDialog(const QString& source, ui::CommonDialog& dialog);

    // ---- Export to the word processor (ReportOutputs_Word.cpp)
    // The program the document was last handed to; "" while none was found.
    QString PathForWord;
    // The selected area of the report as a document made from the master document, opened or
    // saved where the user chooses.
    void ExportToWord();
    // ZXMASTERDOC.docx of the program folder and ZXWDTEMP.docx of the temporary folder.
    static QString MasterDocumentFile();
    static QString WordDocumentFile();
    // The master document laid out in the program folder `folder` when it is not there yet.
    static void LayOutMasterDocument(const QString& folder);

    // ---- Spreadsheet macros (ReportOutputs_Macros.cpp)
    // A slot's chain: its profile loaded, the report paginated and exported, the master workbook
    // copied over the result and the result opened (or announced). Each failure is told
    // and ends the run.
    void RunMacroSlot(const MacroFile::Slot& slot);
    // Only a regular file with a spreadsheet extension is ever deleted or replaced by a run.
    static bool ReplaceableWorkbook(const QString& path);

    // ---- Sending by mail (ReportOutputs_Mail.cpp)
    // DEVIS.xlsx of the temporary folder, compressed on request, handed to the mail program.
    void SendReportByMail();
    // MsgEmail.TXT of the program folder (at most 501 lines, leading empty lines skipped, lines
    // joined by LF), else the default body.
    static QString MailBody();
    static QString DefaultMailBody();
    // The mail login's entry in the user's credential store, and the old clear-text login file
    // moved into it.
    static const QString& MailLoginName();
    static void ImportLegacyMailLogin();

private:
    ReportGen& w_;
    ReportGenState& s_;
};
