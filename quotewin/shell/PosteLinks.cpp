/*
 * Gives the code below the quotation window its access to it, through six adapters whose methods
 * read or write the shared state, or pass the call to the area that owns the matter: tree, bill,
 * build-up, environment or save and close. The adapters work on one window_ and one state_, so a
 * flag set through one link is seen at once through the others. The annex flags and database
 * handles of the working copy are reached by several links under different names. A close depends
 * on order: undo point first, then recordsets, then connections.
 */
#include "quotewin/shell/PosteLinks.h"

#include "platform/ui/sheetcontrol/CellPainter.h"

#include "management/ManagementForm.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/Cursors.h"
#include "quotefile/ForMainOnly_Close.h"
#include "quotefile/QuotationFileLock.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/environment/ForMainOnly_Totals.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using quotewin::CloseQuietly;

// --- PosteSlotLink

QWidget* PosteSlotLink::Window() {
    return &window_;
}

void PosteSlotLink::SetTheGlobalSharingUSER(const QString& user) {
    state_.TheGlobalSharingUSER = user;
}

QWidget* PosteSlotLink::Catalog() {
    return window_.Tree().CatalogTree;
}

// Index 0 is the bill, 1 the environment and 2 the build-up sheet; any other index, such as -1 or
// 3, gives a null pointer that the caller must test.
QWidget* PosteSlotLink::F1Book1(int index) {
    return index >= 0 && index < 3 ? window_.F1Book1Grids[index] : nullptr;
}

void PosteSlotLink::EGiveFocusToGrid() {
    window_.F1Book1Grids[1]->setFocus(Qt::OtherFocusReason);
}

void PosteSlotLink::EndHighlighter() {
    // The bill's usual pointer is the main window's label 6 ("Unitaire - Total"); the control's
    // own pointer and its zone drawing, armed by a marker, go, and cells are edited again.
    window_.F1Book1Grids[0]->setCursor(ui::StabiloCursor(6));
    // The pointer and tool mode belong to the sheet control, not to QWidget, so they are reset
    // only when the cast succeeds; the workbook steps below run either way.
    if (auto* bill = qobject_cast<ui::SheetControl*>(window_.F1Book1Grids[0])) {
        bill->Display().SetMousePointer(0);
        bill->Objects().SetToolMode(0);
    }
    state_.BillBook->Protection().SetAllowInCellEditing(true);
    state_.BillBook->SetRepaint(true);
}

std::optional<QString> PosteSlotLink::NodeFullPath(const QString& key) const {
    return window_.Tree().NodeFullPath(key);
}

QString PosteSlotLink::MasterMoneyOfWindow() const {
    return window_.MasterMoney;
}

int32_t PosteSlotLink::GetGridColor() const {
    // The window's sheets draw their grid lines in the sheet control's standard colour.
    return int32_t(ui::CellPaintOptions().gridColor.rgb() & 0xFFFFFF);
}

// Form_Unload runs first, while the window and its state are still whole, and the loaded flag
// drops only once it has returned. The window disappears at once, but the object lives until
// control is back in the event loop.
void PosteSlotLink::Unload() {
    window_.SaveClose().Form_Unload();
    state_.AdevisIsLoaded = false;
    window_.hide();
    // The caller may be one of this window's own handlers.
    window_.deleteLater();
}

// --- PosteFileLinks

QuotationParameters& PosteFileLinks::Parameters() {
    return window_;
}

db::DatabasePtr PosteFileLinks::MinuteObject() const {
    return state_.MinuteObjectDatabase;
}

// Only swaps the handle; the connection it replaces is not closed explicitly here.
// PostePrintLink::LinesDatabase and CloseDataConnections use the same handle.
void PosteFileLinks::SetMinuteObject(db::DatabasePtr database) {
    state_.MinuteObjectDatabase = std::move(database);
}

bool PosteFileLinks::GetRecordEnvironSheet() const {
    return state_.RecordEnvironSheet;
}

void PosteFileLinks::SetRecordEnvironSheet(bool due) {
    state_.RecordEnvironSheet = due;
}

// Dereferences the workbook unchecked, as EnvironmentWorkbook does, so the state must already hold
// one when the file code asks.
sheet::Workbook& PosteFileLinks::BillWorkbook() {
    return *state_.BillBook;
}

sheet::Workbook& PosteFileLinks::EnvironmentWorkbook() {
    return *state_.EnvironBook;
}

// Maps each task key to whether its node counts as open. A task without children counts as open: a
// leaf gives true, a parent with three children gives true only when expanded. If two nodes carry
// the same key, the first one met from the top of the tree wins.
QHash<QString, bool> PosteFileLinks::TaskNodeStates() const {
    QHash<QString, bool> states;
    for (QTreeWidgetItemIterator it(window_.Tree().CatalogTree); *it; ++it) {
        const QString key = (*it)->data(0, Qt::UserRole).toString();
        if (!states.contains(key))
            states.insert(key, (*it)->childCount() == 0 || (*it)->isExpanded());
    }
    return states;
}

void PosteFileLinks::WriteSignetsDeCetteForme(int16_t index, const QString& text) {
    window_.Tree().WriteSignetsDeCetteForme(index, text);
}

QString PosteFileLinks::ReadSignetsDeCetteForme(int16_t index) const {
    return window_.Tree().ReadSignetsDeCetteForme(index);
}

void PosteFileLinks::FillTheBookmarkBox() {
    window_.Tree().FillTheBookmarkBox();
}

// Also makes the nomenclature and statistics due for a refresh, since both flags rise with the
// modified flag. In view E the environment sheet must be recorded as well, and its unload counts
// as not yet done.
void PosteFileLinks::SetNeedToSave() {
    state_.NeedToSave = -1;
    state_.NeedANomRefresh = true;
    state_.NeedAStatisticRefresh = true;
    if (window_.TheWhereAmIStringValue == QStringLiteral("E")) {
        state_.RecordEnvironSheet = true;
        state_.UnloadIsOver = false;
    }
}

void PosteFileLinks::StoreGlobalPVIsWrong(bool wrong) {
    window_.Bill().StoreGlobalPVIsWrong(wrong);
}

void PosteFileLinks::ClearBillModifiedFlag() {
    window_.Bill().BillModifiedFlag = false;
}

db::WorkspacePtr PosteFileLinks::MyWorkspace() const {
    return window_.MyWorkspaceValue;
}

int16_t PosteFileLinks::GetCurrentTabVCI() const {
    return window_.Environment().CurrentTabVCI;
}

void PosteFileLinks::SetCurrentTabVCI(int16_t sheet) {
    window_.Environment().CurrentTabVCI = sheet;
}

void PosteFileLinks::LoadENVVar() {
    window_.Environment().LoadENVVar();
}

// The class name in the call is needed: a bare SetSI would find this one-argument method and not
// compile.
void PosteFileLinks::SetSI(int mode) {
    // 0 the bill's two sheets, otherwise the environment's sheets 1 to 8.
    PosteEnvironment::SetSI(mode == 0 ? *state_.BillBook : *state_.EnvironBook, mode == 0 ? 2 : 8);
}

void PosteFileLinks::RemoveBottomLinesRightCols(int mode) {
    window_.Menus().RemoveBottomLinesRightCols(int16_t(mode));
}

void PosteFileLinks::ShowBordereauAfterLoad() {
    window_.Bill().ShowBordereauAfterLoad();
}

void PosteFileLinks::WriteRecalcInAllWPRRecords() {
    window_.Bill().WriteRecalcInAllWPRRecords();
}

// --- PosteFileWindowLink

bool& PosteFileWindowLink::MyFileIsReadOnlyFlag() {
    return state_.MyFileIsReadOnly;
}

// Hands out the state's own field, so a write takes effect directly but skips the refresh flags;
// MarkNeedToSave goes through SetNeedToSave and raises them too.
int& PosteFileWindowLink::NeedToSaveFlag() {
    return state_.NeedToSave;
}

bool& PosteFileWindowLink::RecordEnvironSheetFlag() {
    return state_.RecordEnvironSheet;
}

bool& PosteFileWindowLink::QuittingFlag() {
    return state_.Quitting;
}

bool& PosteFileWindowLink::AdevisIsLoadedFlag() {
    return state_.AdevisIsLoaded;
}

bool PosteFileWindowLink::ErrorWhileLoadingItFlag() const {
    return state_.ErrorWhileLoadingIt;
}

void PosteFileWindowLink::MarkNeedToSave() {
    window_.SetNeedToSave();
}

void PosteFileWindowLink::SaveRestoreSSHContext(bool close) {
    window_.BuildUp().SaveRestoreSSHContext(close);
}

void PosteFileWindowLink::SaveRestoreWPRContext(bool close) {
    window_.Tree().SaveRestoreWPRContext(close);
}

void PosteFileWindowLink::EOverUnload() {
    window_.Environment().EOverUnload();
}

void PosteFileWindowLink::CloseTheTask(bool a, bool b, bool c) {
    window_.BuildUp().CloseTheTask(a, b, c);
}

void PosteFileWindowLink::CloseMinuteForQuit() {
    window_.BuildUp().CloseMinuteForQuit();
}

void PosteFileWindowLink::GiveFocusTOActiveControl() {
    state_.Journal(QStringLiteral("GiveFocusTOActiveControl()"));
    window_.FocusViewControl();
}

void PosteFileWindowLink::CloseDataConnections() {
    // The last command is part of the working copy: a connection closed with its undo point still
    // open would roll it back.
    if (window_.TransactionOpen) {
        // Settle must come before ForgetUndoPoint, which drops the window's record of the undo
        // point.
        window_.SaveClose().undoPoint_.Settle();
        window_.SaveClose().ForgetUndoPoint();
    }
    window_.BuildUp().CloseMinuteRecordsets();
    // The two recordsets are closed before the connections, so that none is left open on a
    // database already closed.
    CloseQuietly(state_.WPRMouseRecordset);
    CloseQuietly(state_.WPRCloneRecordset);
    CloseQuietly(state_.MinuteObjectDatabase);
    CloseQuietly(state_.WPRObject);
}

QString PosteFileWindowLink::CaptionText() const {
    return window_.windowTitle();
}

void PosteFileWindowLink::SetCaptionText(const QString& caption) {
    window_.setWindowTitle(caption);
}

int PosteFileWindowLink::WidthTwips() const {
    // At 96 pixels an inch, 1440 twips an inch make 15 twips a pixel: a window 800 pixels wide
    // gives 12000.
    return window_.width() * 15;
}

void PosteFileWindowLink::TakeQuotationFileLock(const QString& path, bool compressed) {
    // The right side of the assignment runs before the old hold is replaced. Without this release,
    // taking the same path again would meet the window's own hold.
    QuotationFileLock.Release();
    QuotationFileLock = ForMainOnly::QuotationFileHold::Take(path, compressed);
}

void PosteFileWindowLink::ReleaseQuotationFileLock() {
    QuotationFileLock.Release();
}

// --- PosteRecalcLink

void PosteRecalcLink::RunRecalcEngine() {
    ForMainOnly::RecalcMinutes(0);
}

// Only raises a flag and returns; nothing is interrupted from here.
void PosteRecalcLink::RequestRecalcStop() {
    state_.GlobalCancel = true;
}

// --- PosteTransferLink

void PosteTransferLink::MinuteInsertArticles(bool groupInserting, bool importWithNoPriceOff,
                                             const QString& fileOfBaseOne, const QString& firstBmk,
                                             int32_t& currentLine, bool replaceTheCurrentSelection,
                                             const QString& fileOfBase, const QString& fileHandlingData,
                                             bool thatWasAVDB, bool& succeeded) {
    // The sheet works on copies of the four strings, so the caller's stay as they were, while
    // currentLine and succeeded are passed straight through to carry results back.
    QString one = fileOfBaseOne, first = firstBmk, base = fileOfBase, file = fileHandlingData;
    window_.BuildUp().MinuteInsertArticles(groupInserting, importWithNoPriceOff, one, first, currentLine,
                                           replaceTheCurrentSelection, base, file, thatWasAVDB, succeeded);
}

void PosteTransferLink::MinuteRecalcTask() {
    window_.BuildUp().MinuteRecalcTask();
}

bool PosteTransferLink::MinuteIsWrong() const {
    return window_.BuildUp().MinuteInErrorCalc;
}

int16_t PosteTransferLink::EnvirWordValue() const {
    return window_.EnvirWord;
}

bool PosteTransferLink::ImportWithNoPriceOffValue() const {
    return window_.ImportWithNoPriceOff;
}

// --- PostePrintLink

QWidget* PostePrintLink::PrintWindow() {
    return &window_;
}

QString PostePrintLink::PrintView() const {
    return window_.TheWhereAmIStringValue;
}

QuotationParameters& PostePrintLink::PrintParameters() {
    return window_;
}

db::DatabasePtr PostePrintLink::LinesDatabase() const {
    return state_.MinuteObjectDatabase;
}

db::DatabasePtr PostePrintLink::TasksDatabase() const {
    return state_.WPRObject;
}

db::WorkspacePtr PostePrintLink::PrintWorkspace() const {
    return window_.MyWorkspace();
}

int PostePrintLink::BillActiveSheet() const {
    return state_.BillBook->Sheet();
}

// Changes the sheet of the workbook the window itself shows, 1 for the tasks and 2 for the bill of
// quantities. Nothing here puts the former sheet back; BillActiveSheet lets a caller note it
// beforehand.
void PostePrintLink::SetBillActiveSheet(int sheet) {
    state_.BillBook->SetSheet(sheet);
}

void PostePrintLink::PrintSpreadSheet() {
    window_.Bill().Print().PrintSpreadSheet();
}

void PostePrintLink::BillPageSetupDialog() {
    window_.Bill().Print().PageSetup();
}

bool& PostePrintLink::RedispatchPVFlag() {
    return state_.RedispatchPV;
}

bool& PostePrintLink::ForcePVVentilationFlag() {
    return state_.ForcePVVentilation;
}

void PostePrintLink::SetForPrintProcess(bool on) {
    window_.Environment().ForPrintProcess = on;
}

bool PostePrintLink::CheckEnvironmentTotals() {
    // The namespace is essential: unqualified, the name would find this method and call itself
    // without end. ShowManagementForm needs it for the same reason.
    return ForMainOnly::CheckEnvironmentTotals();
}

bool PostePrintLink::PVColsAreShown() {
    return window_.Bill().Coefficients().PVColsAreShown();
}

bool PostePrintLink::TaskIsLeaf(int position) {
    const QString key = PosteTree::NodeKey(position);
    ui::TreeView& tree = *window_.Tree().CatalogTree;
    // A position with no node in the tree gives false, just like a task that has children, so
    // false alone does not prove the task exists. Existence is tested first, and Children is not
    // called for a missing key.
    return tree.Exists(key) && tree.Children(key) == 0;
}

void PostePrintLink::CommitPrintWrites() {
    window_.CommitAndBeginTrans(true, QString());
}

void PostePrintLink::ShowManagementForm() {
    ForMainOnly::ShowManagementForm();
}

void PostePrintLink::FocusViewAfterPrint() {
    // Takes the same route as the file code, so the call is journalled before the view's control
    // gets the focus.
    window_.GiveFocusTOActiveControl();
}
