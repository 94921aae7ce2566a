#pragma once
#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileLock.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/QuotationFileLink.h"
#include "quotefile/QuotationFileWindow.h"
#include "quotefile/QuotationSettings.h"
#include "quotewin/shell/PosteState.h"

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QTimer;
class PosteTree;
class PosteBill;
class PosteBuildUp;
class PosteEnvironment;
class PosteLayouts;
class PosteNomenclature;

// The window of one open quotation, held in its slot: its layout, the view switch, activation,
// the working copy's connections, save and close. The work on the quotation is done by its areas
// (tree, bill, build-up, environment, layouts, nomenclature), which share the window's state and
// reach each other through the window. The link interfaces that the file code and the main window
// use are implemented here and forwarded to the area that owns what they ask for.
class Poste : public QWidget,
              public QuotationWindowLink,
              public QuotationSettingsLink,
              public QuotationParameters,
              public QuotationFileWindow,
              public QuotationFileLink,
              public ForMainOnly::PriceMarksLink {
    Q_OBJECT

public:
    explicit Poste(QWidget* parent = nullptr);
    ~Poste() override;

    PosteState& State() { return state_; }
    const PosteState& State() const { return state_; }
    PosteTree& Tree() { return *tree_; }
    const PosteTree& Tree() const { return *tree_; }
    PosteBill& Bill() { return *bill_; }
    PosteBuildUp& BuildUp() { return *buildUp_; }
    PosteEnvironment& Environment() { return *environment_; }
    PosteLayouts& Layouts() { return *layouts_; }
    PosteNomenclature& Nomenclature() { return *nomenclature_; }

    // --- QuotationWindowLink
    QWidget* Window() override { return this; }
    int16_t QuotationID() const override { return QuotationIDValue; }
    QString TheWhereAmIString() const override { return TheWhereAmIStringValue; }
    void SetTheGlobalSharingUSER(const QString& user) override { state_.TheGlobalSharingUSER = user; }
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

    // --- QuotationSettingsLink
    QuotationParameters& Parameters() override { return *this; }
    db::DatabasePtr MinuteObject() const override { return state_.MinuteObjectDatabase; }
    db::RecordsetPtr TaskCloneRecordset() const override { return state_.WPRCloneRecordset; }
    QHash<QString, bool> TaskNodeStates() const override;
    void WriteSignetsDeCetteForme(int16_t index, const QString& text) override;
    QString ReadSignetsDeCetteForme(int16_t index) const override;
    void FillTheBookmarkBox() override;
    void SetNeedToSave() override;
    void StoreGlobalPVIsWrong(bool wrong) override;
    void ClearBillModifiedFlag() override;

    // --- QuotationFileLink
    void SetMinuteObject(db::DatabasePtr database) override {
        state_.MinuteObjectDatabase = std::move(database);
    }
    db::WorkspacePtr MyWorkspace() const override;
    int16_t GetCurrentTabVCI() const override;
    void SetCurrentTabVCI(int16_t sheet) override;
    bool GetRecordEnvironSheet() const override { return state_.RecordEnvironSheet; }
    void SetRecordEnvironSheet(bool due) override { state_.RecordEnvironSheet = due; }
    sheet::Workbook& BillWorkbook() override { return *state_.BillBook; }
    sheet::Workbook& EnvironmentWorkbook() override { return *state_.EnvironBook; }
    void LoadENVVar() override;
    void SetSI(int mode) override;
    void RemoveBottomLinesRightCols(int mode) override;
    void ShowBordereauAfterLoad() override;

    // --- QuotationFileWindow and the file commands (Poste_File.cpp)
    bool& MyFileIsReadOnlyFlag() override { return state_.MyFileIsReadOnly; }
    int& NeedToSaveFlag() override { return state_.NeedToSave; }
    bool& RecordEnvironSheetFlag() override { return state_.RecordEnvironSheet; }
    bool& QuittingFlag() override { return state_.Quitting; }
    bool& AdevisIsLoadedFlag() override { return state_.AdevisIsLoaded; }
    bool ErrorWhileLoadingItFlag() const override { return state_.ErrorWhileLoadingIt; }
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
    // environment and the bill, the caption.
    void EmulateFormLoading();
    // The file menu: 0, 2 and 22..26 pass on to the main file command, 3 closes, 33 closes on the
    // way out, 4 saves.
    void MnuFileItem_Click(int index);
    // How a close through the save prompt ended. The quit pass decides from it, never from which
    // slot happens to be current afterwards.
    enum class CloseResult {
        Closed,    // saved or discarded: the slot is free and the window goes
        Cancelled, // the user kept the quotation open
        Failed,    // the save or the close failed: the quotation stays open
        Refused,   // another close or a long operation was running: nothing was done
    };
    // The close of the file menu (index 3), or of the way out (33), with its result.
    CloseResult CloseQuotationWindow(bool onTheWayOut);
    // The main window's file command, set by the main window.
    static inline std::function<void(int index)> MainFileCommand;

    // --- What the main window's commands reach in the window itself (Poste_Commands.cpp).
    // The undo point of the build-up view: commits the open one, then, in view M only, either
    // closes the undo step (closeAllTrans) or opens a new one named by the label, which the undo
    // tool then offers.
    void CommitAndBeginTrans(bool closeAllTrans, const QString& menuTextPassed);
    // Undoes the build-up sheet back to the last undo point; nothing when none is open.
    void RollBackTheTrans();
    // A true undo point is open (view M only).
    bool TransactionOpen = false;
    void ReindexCurrentFile(bool silent);
    void Form_Resize();
    // The sheets' key and selection handlers that the commands reuse (grid 0 bill, 2 build-up).
    void F1Book1_KeyDown(int index, int& keyCode, int shift);
    void F1Book1_SelChange(int index);
    // Clears the free area of the bill (view B) or the environment sheet (view E).
    void ClearAllData();
    // Set while the window switch of the main window makes it current: no layout meanwhile.
    bool NoResize = false;
    // The wait panel shown over the window while a task is created or the window switched.
    QLabel* SSPanel5 = nullptr;
    // Every call the commands made of this window, with its arguments, oldest first.
    const std::vector<QString>& CommandJournal() const { return state_.CommandJournal; }

    // --- The task tree and the price marks
    // The record of the window's own slot, nullptr outside the slots.
    QuotationSlot* OwnSlot();
    // Every task record marked wrong, then the bill recalculated (Poste_PriceMarks.cpp).
    void WriteRecalcInAllWPRRecords() override;
    // The load of the window stopped after telling the user why: the file command closes this
    // quotation without a message of its own, and its working copy stays for recovery.
    struct LoadStopped : basic::Error {
        using basic::Error::Error;
    };

    // --- Loading a quotation into the window, and the record contexts around a save
    // (Poste_Load.cpp)
    // Widths in twips of the tree beside the task sheet, the bill and the build-up sheet; the
    // bill keeps them, a width below 1 takes its default at loading.
    int32_t TaskViewTreeWidth = 0;
    int32_t BordereauTreeWidth = 0;
    int32_t MinuteTreeWidth = 0;
    bool HasBeenCalcSinceLastLoad = false;
    int16_t CurrentFillColorIndex = 0;
    int16_t CurrentTextColorIndex = 0;
    // The environment's figures must be refreshed before they are shown.
    bool NeedEnvirRefresh = false;
    // Completes the load once the events it left have run (1 s after it).
    QTimer* Timer8 = nullptr;
    // The task row that the task connection was on when it was closed.
    struct TaskContext {
        QString IndexName;
        int32_t Position = 0;
        QString Key;
    };
    TaskContext SavedTaskContext;
    // The cell of the build-up sheet, and its line, when the build-up connection was closed.
    struct MinuteContext {
        int32_t Row = 1;
        int16_t Column = 4;
        int32_t Line = 0;
        QString TaskKey;
    };
    MinuteContext SavedMinuteContext;

protected:
    bool event(QEvent* e) override;

private:
    PosteState state_;
    // The three grids: the bill (0), the environment (1) and the build-up sheet (2); only the
    // view that the window shows is visible.
    std::array<QWidget*, 3> F1Book1Grids{};
    // Holds the quotation file the user opened while the quotation is open.
    fs::FileLock QuotationFileLock;

    std::unique_ptr<PosteTree> tree_;
    std::unique_ptr<PosteBill> bill_;
    std::unique_ptr<PosteBuildUp> buildUp_;
    std::unique_ptr<PosteEnvironment> environment_;
    std::unique_ptr<PosteLayouts> layouts_;
    std::unique_ptr<PosteNomenclature> nomenclature_;
};
