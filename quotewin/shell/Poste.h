#pragma once
#include "core/ForMainOnly_Slots.h"
#include "platform/fs/FileLock.h"
#include "quotefile/QuotationFileLink.h"
#include "quotefile/QuotationSettings.h"
#include "quotefile/QuotationFileWindow.h"

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

class QTreeWidget;
namespace sheet {
class Workbook;
}

// The window of one open quotation, held in its slot. For now the least the slots, the view code
// and the window lock need: the task tree, the three grids, the view letter and the activation.
class Poste : public QWidget,
              public QuotationWindowLink,
              public QuotationSettingsLink,
              public QuotationParameters,
              public QuotationFileWindow,
              public QuotationFileLink {
    Q_OBJECT

public:
    explicit Poste(QWidget* parent = nullptr);
    ~Poste() override;

    // --- QuotationWindowLink
    QWidget* Window() override { return this; }
    int16_t QuotationID() const override { return QuotationIDValue; }
    QString TheWhereAmIString() const override { return TheWhereAmIStringValue; }
    void SetTheGlobalSharingUSER(const QString& user) override { TheGlobalSharingUSER = user; }
    QWidget* Catalog() override;
    QWidget* F1Book1(int index) override;
    void EGiveFocusToGrid() override;
    void EndHighlighter() override;
    std::optional<QString> NodeFullPath(const QString& key) const override;
    void Unload() override;

    // Makes its slot current and refreshes the lock, unless the windows are locked or a
    // quotation is being opened.
    void Form_Activate();

    // The window's own slot (the file command sets it after loading).
    int16_t QuotationIDValue = 0;
    // The view letter, empty until the load has finished.
    QString TheWhereAmIStringValue;
    // The user named between braces in the file name of a shared copy, upper case.
    QString TheGlobalSharingUSER;
    bool Quitting = false;
    bool AdevisIsLoaded = false;
    int NeedToSave = 0;

    QTreeWidget* CatalogTree;
    std::array<QWidget*, 3> F1Book1Grids{};

    // --- QuotationSettingsLink (Poste_Settings.cpp)
    QuotationParameters& Parameters() override { return *this; }
    db::DatabasePtr MinuteObject() const override { return MinuteObjectDatabase; }
    db::RecordsetPtr TaskCloneRecordset() const override { return WPRCloneRecordset; }
    std::optional<bool> TaskNodeIsExpanded(const QString& key) const override;
    void WriteSignetsDeCetteForme(int16_t index, const QString& text) override;
    QString ReadSignetsDeCetteForme(int16_t index) const override;
    void FillTheBookmarkBox() override;
    void SetNeedToSave() override;
    void StoreGlobalPVIsWrong(bool wrong) override;
    void ClearBillModifiedFlag() override { BillModifiedFlag = false; }

    // The connection to the working copy for build-up lines, rate tables and options.
    db::DatabasePtr MinuteObjectDatabase;

    // --- QuotationFileLink (Poste_Sheets.cpp)
    void SetMinuteObject(db::DatabasePtr database) override { MinuteObjectDatabase = std::move(database); }
    db::WorkspacePtr MyWorkspace() const override;
    int16_t GetCurrentTabVCI() const override { return CurrentTabVCI; }
    void SetCurrentTabVCI(int16_t sheet) override { CurrentTabVCI = sheet; }
    bool GetRecordEnvironSheet() const override { return RecordEnvironSheet; }
    void SetRecordEnvironSheet(bool due) override { RecordEnvironSheet = due; }
    sheet::Workbook& BillWorkbook() override { return *BillBook; }
    sheet::Workbook& EnvironmentWorkbook() override { return *EnvironBook; }
    void LoadENVVar() override;
    void SetSI(int mode) override;
    void RemoveBottomLinesRightCols(int mode) override;
    void ShowBordereauAfterLoad() override;
    // Loads the environment workbook of the quotation from its stored sheet; a sheet that the
    // last save left unreadable is given up for an empty one, after a message.
    void EmulateEnvironForm_Load();

    // The workbooks of the bill grid (0) and of the environment grid (1).
    sheet::Workbook* BillBook;
    sheet::Workbook* EnvironBook;
    // Active sheet of the environment workbook, stored with it.
    int16_t CurrentTabVCI = 0;
    // The recordset on the task table, in screen order for the tree.
    db::RecordsetPtr WPRCloneRecordset;
    std::array<QString, 25> SignetsDeCetteForme;
    bool RedispatchPV = false;
    bool NeedANomRefresh = false;
    bool NeedAStatisticRefresh = false;
    bool RecordEnvironSheet = false;
    bool UnloadIsOver = false;
    bool BillModifiedFlag = false;

    // --- QuotationFileWindow and the file commands (Poste_File.cpp)
    bool& MyFileIsReadOnlyFlag() override { return MyFileIsReadOnly; }
    int& NeedToSaveFlag() override { return NeedToSave; }
    bool& RecordEnvironSheetFlag() override { return RecordEnvironSheet; }
    bool& QuittingFlag() override { return Quitting; }
    bool& AdevisIsLoadedFlag() override { return AdevisIsLoaded; }
    bool ErrorWhileLoadingItFlag() const override { return ErrorWhileLoadingIt; }
    void MarkNeedToSave() override { SetNeedToSave(); }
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

    // Loads the quotation of its slot: the connections to the working copy, the task tree, the
    // caption.
    void EmulateFormLoading();
    // Moves to the task of the selected node; the text is not used by the file commands.
    QString ReadInformation(bool flag);
    // The file menu: 0, 2 and 22..26 pass on to the main file command, 3 closes, 33 closes on the
    // way out, 4 saves.
    void MnuFileItem_Click(int index);
    // The main window's file command, set by the main window.
    static inline std::function<void(int index)> MainFileCommand;

    bool MyFileIsReadOnly = false;
    bool ErrorWhileLoadingIt = false;
    QString ErrorMyTimeDev;
    bool CalcReallyEverything = false;
    bool AlreadyCollapsed = false;
    bool MasterDoNotCalcTree = false;
    QString TaskCurrentlyOpen;
    // Holds the quotation file the user opened while the quotation is open.
    fs::FileLock QuotationFileLock;
    // The task table's own connection.
    db::DatabasePtr WPRObject;

protected:
    bool event(QEvent* e) override;
};
