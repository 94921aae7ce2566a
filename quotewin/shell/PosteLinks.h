#pragma once
#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "printing/FramePrintLink.h"
#include "printing/Recalcul.h"
#include "quotefile/ArticleTransferLink.h"
#include "quotefile/QuotationFileLink.h"
#include "quotefile/QuotationFileLock.h"
#include "quotefile/QuotationFileWindow.h"
#include "quotefile/QuotationSettings.h"
#include "quotewin/shell/PosteArea.h"

#include <QString>
#include <cstdint>
#include <optional>

// The links through which code below the quotation window (the slots, the file code, the price
// marks, the progress window, the article and group windows) reaches it. Each is a small adapter
// that answers from the state or passes the call on to the area that owns what it asks for. The
// window derives from them, so that the slot's window is found as any of its links; what they
// read and write of the window's own flags stays in the window's state.

// What the slots ask of the window: its slot, its view, its controls, its unload.
class PosteSlotLink : public PosteArea, public QuotationWindowLink {
public:
    using PosteArea::PosteArea;

    QWidget* Window() override;
    int16_t QuotationID() const override { return QuotationIDValue; }
    QString TheWhereAmIString() const override { return TheWhereAmIStringValue; }
    void SetTheGlobalSharingUSER(const QString& user) override;
    QWidget* Catalog() override;
    QWidget* F1Book1(int index) override;
    void EGiveFocusToGrid() override;
    void EndHighlighter() override;
    std::optional<QString> NodeFullPath(const QString& key) const override;
    void Unload() override;
    QString MasterMoneyOfWindow() const override;
    int32_t GetGridColor() const override;

    // The window's own slot (the file command sets it after loading).
    int16_t QuotationIDValue = 0;
    // The view letter, empty until the load has finished.
    QString TheWhereAmIStringValue;
};

// What the settings, the quotation-file routines and the price marks ask of the window: its
// working copy's connections, its workbooks, its bookmarks and its modified and price flags. The
// three links share the connection and the flags, so one adapter answers them all.
class PosteFileLinks : public PosteArea,
                       public QuotationSettingsLink,
                       public QuotationFileLink,
                       public ForMainOnly::PriceMarksLink {
public:
    using PosteArea::PosteArea;

    // --- QuotationSettingsLink
    QuotationParameters& Parameters() override;
    db::DatabasePtr MinuteObject() const override;
    QHash<QString, bool> TaskNodeStates() const override;
    void WriteSignetsDeCetteForme(int16_t index, const QString& text) override;
    QString ReadSignetsDeCetteForme(int16_t index) const override;
    void FillTheBookmarkBox() override;
    void SetNeedToSave() override;
    void StoreGlobalPVIsWrong(bool wrong) override;
    void ClearBillModifiedFlag() override;

    // --- QuotationFileLink
    void SetMinuteObject(db::DatabasePtr database) override;
    db::WorkspacePtr MyWorkspace() const override;
    int16_t GetCurrentTabVCI() const override;
    void SetCurrentTabVCI(int16_t sheet) override;
    bool GetRecordEnvironSheet() const override;
    void SetRecordEnvironSheet(bool due) override;
    sheet::Workbook& BillWorkbook() override;
    sheet::Workbook& EnvironmentWorkbook() override;
    void LoadENVVar() override;
    void SetSI(int mode) override;
    void RemoveBottomLinesRightCols(int mode) override;
    void ShowBordereauAfterLoad() override;

    // --- PriceMarksLink: every task record marked wrong, then the bill recalculated.
    void WriteRecalcInAllWPRRecords() override;
};

// What the save, the close and the Save As ask of the window: its flags, the record contexts
// around a save, its connections, its caption and the lock on its file.
class PosteFileWindowLink : public PosteArea, public QuotationFileWindow {
public:
    using PosteArea::PosteArea;

    bool& MyFileIsReadOnlyFlag() override;
    int& NeedToSaveFlag() override;
    bool& RecordEnvironSheetFlag() override;
    bool& QuittingFlag() override;
    bool& AdevisIsLoadedFlag() override;
    bool ErrorWhileLoadingItFlag() const override;
    void MarkNeedToSave() override;
    void EOverUnload() override;
    void SaveRestoreSSHContext(bool close) override;
    void SaveRestoreWPRContext(bool close) override;
    void CloseTheTask(bool a, bool b, bool c) override;
    void CloseMinuteForQuit() override;
    void CloseDataConnections() override;
    void GiveFocusTOActiveControl() override;
    QString CaptionText() const override;
    void SetCaptionText(const QString& caption) override;
    int WidthTwips() const override;
    void TakeQuotationFileLock(const QString& path, bool compressed) override;
    void ReleaseQuotationFileLock() override;
    bool HoldsQuotationFileLock() const override { return QuotationFileLock.IsHeld(); }

private:
    // Holds the quotation file the user opened while the quotation is open, with the record that
    // names this program to the others.
    ForMainOnly::QuotationFileHold QuotationFileLock;
};

// What the progress window asks of the window: the build-up recalculation engine and its stop.
class PosteRecalcLink : public PosteArea, public RecalculLink {
public:
    using PosteArea::PosteArea;

    void RunRecalcEngine() override;
    void RequestRecalcStop() override;
};

// What the article and group windows ask of the window to insert the transfer file into its open
// build-up sheet. The undo points around the insertion are the window's own (CommitAndBeginTrans
// and RollBackTheTrans stay with it).
class PosteTransferLink : public PosteArea, public ArticleTransferLink {
public:
    using PosteArea::PosteArea;

    void MinuteInsertArticles(bool groupInserting, bool importWithNoPriceOff, const QString& fileOfBaseOne,
                              const QString& firstBmk, int32_t& currentLine, bool replaceTheCurrentSelection,
                              const QString& fileOfBase, const QString& fileHandlingData, bool thatWasAVDB,
                              bool& succeeded) override;
    void MinuteRecalcTask() override;
    bool MinuteIsWrong() const override;
    int16_t EnvirWordValue() const override;
    bool ImportWithNoPriceOffValue() const override;
};

// What the print dialog and the price breakdown ask of the window: its parameters, connections and
// price flags, the bill printouts, the .dcp file of the decomposition settings and its undo point.
class PostePrintLink : public PosteArea, public FramePrintLink {
public:
    using PosteArea::PosteArea;

    QWidget* PrintWindow() override;
    QString PrintView() const override;
    QuotationParameters& PrintParameters() override;
    db::DatabasePtr LinesDatabase() const override;
    db::DatabasePtr TasksDatabase() const override;
    db::WorkspacePtr PrintWorkspace() const override;
    int BillActiveSheet() const override;
    void SetBillActiveSheet(int sheet) override;
    void PrintSpreadSheet() override;
    void BillPageSetupDialog() override;
    bool& RedispatchPVFlag() override;
    bool& ForcePVVentilationFlag() override;
    void SetForPrintProcess(bool on) override;
    bool CheckEnvironmentTotals() override;
    bool PVColsAreShown() override;
    bool TaskIsLeaf(int position) override;
    QString& SharedDCPFile() override { return SharedDCPFileValue; }
    void CommitPrintWrites() override;
    void ShowManagementForm() override;
    void FocusViewAfterPrint() override;

    // The .dcp file last loaded or saved through the decomposition settings, "" until then.
    QString SharedDCPFileValue;
};
