/*
 * Carries out, for the parameter-load dialog, what has to happen in one quotation window: most
 * calls go straight on to the window's bill, build-up, environment or tree. State is held only for
 * the transaction, which BeginLoad opens and either CommitLoad or RollBackLoad ends. The
 * environment arrives by TakeEnvironmentWorkbook or TakeEnvironmentTemplate, and AfterEnvironment
 * then shows the pricing mode that either one left in PVMode. RatesChanged only marks the prices,
 * so a recalculation has to follow it.
 */
#include "quotewin/environment/LoadParamWindow.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookDisplay.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotefile/ForMainOnly_ColumnSets.h"
#include "quotefile/MainMenuLink.h"
#include "quotewin/bill/BillRowStyles.h"
#include "quotewin/bill/BillTaxLines.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpPickLists.h"
#include "quotewin/environment/EnvironTemplate.h"
#include "quotewin/environment/ForMainOnly_BuildEnvironment.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/DataMenuDialogs.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QScopedValueRollback>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

// The link is declared before the dialog, so it is destroyed after it: the dialog holds a
// reference to it for its whole life.
void LoadParamWindow::Show(Poste& window) {
    LoadParamWindow link(window);
    LoadParam dialog(link, &window);
    ui::ShowModal(dialog, window);
}

void LoadParamWindow::Install() {
    DataMenuDialogs::LoadParam = [](Poste& window) { Show(window); };
}

QuotationParameters& LoadParamWindow::Parameters() {
    return window_;
}

// Looked up again at each call from the window's current quotation number, so no reference to a
// slot is kept here.
QuotationSlot& LoadParamWindow::Slot() {
    return ForMainOnly::Slot(window_.QuotationIDValue);
}

QString LoadParamWindow::View() const {
    return window_.TheWhereAmIStringValue;
}

db::DatabasePtr LoadParamWindow::WorkingCopy() {
    return window_.State().MinuteObjectDatabase;
}

// The level is noted after BeginTrans, so it counts the load's own transaction: begun inside one
// that is already open, it is 2, and RollBackLoad uses it to know where to stop.
void LoadParamWindow::BeginLoad() {
    workspace_ = static_cast<PosteFileLinks&>(window_).MyWorkspace();
    workspace_->BeginTrans();
    level_ = workspace_->TransactionLevel();
}

// The workspace is let go only after the commit. If CommitTrans raises, it is still held and
// RollBackLoad can undo the load; after a commit that succeeded, RollBackLoad does nothing.
void LoadParamWindow::CommitLoad() {
    workspace_->CommitTrans();
    workspace_.reset();
}

void LoadParamWindow::RollBackLoad() {
    if (!workspace_)
        return;
    // Undoes the load's transaction and those left open inside it, but none that was open before.
    // With level_ 2 and a current level of 3, it rolls back twice and stops at 1, leaving the
    // outer transaction to its owner.
    while (workspace_->InTransaction() && workspace_->TransactionLevel() >= level_)
        workspace_->Rollback();
    workspace_.reset();
}

sheet::Workbook& LoadParamWindow::BillBook() {
    return *window_.State().BillBook;
}

sheet::Workbook& LoadParamWindow::EnvironmentBook() {
    return window_.Environment().Book();
}

// View "N" has its own set of columns; every other view takes the build-up sheet's.
void LoadParamWindow::CopyColumnSettings() {
    ForMainOnly::CopyColumnSettings(window_.TheWhereAmIStringValue == QLatin1String("N")
                                        ? QStringLiteral("NOMTOCURRENT")
                                        : QStringLiteral("MINUTETOCURRENT"));
}

void LoadParamWindow::CheckTVAAndEuro(int16_t& shouldReindex) {
    window_.Bill().TaxLines().CheckTVAAndEuro(shouldReindex);
}

void LoadParamWindow::SetGlobalPVIsWrong() {
    ForMainOnly::SetGlobalPVIsWrong(1);
}

void LoadParamWindow::LoadENVVar() {
    window_.Environment().LoadENVVar();
}

// Fills the three lists from the slot's arrays as they stand, so the loaded rates must be in the
// slot before this is called.
void LoadParamWindow::RefillRateLists() {
    PosteBuildUpPickLists& lists = window_.BuildUp().PickLists();
    const QuotationSlot& slot = Slot();
    lists.FillPickList(lists.HoursList, slot.HourlyRateNames);
    lists.FillPickList(lists.CurrencyList, slot.CurrencyCodes);
    lists.FillPickList(lists.SupplyList, slot.SupplyKindNames);
}

void LoadParamWindow::RatesChanged() {
    // The marks wait for the load's one recalculation at its end, which prices the bill with the
    // converted rates and the environment the load leaves; priced here, it would be priced twice.
    {
        // The guard puts back the value found, not false, so a caller that had already called
        // SetRunningRecall(true) keeps its setting. It ends before the rates are converted.
        const QScopedValueRollback<bool> running(window_.State().RunningRecall, true);
        ForMainOnly::MarkAllForRecalc();
    }
    ForMainOnly::ConvertHourlyRates();
}

void LoadParamWindow::SetRunningRecall(bool running) {
    window_.State().RunningRecall = running;
}

// The fonts and alignments come first, then the grid lines, which are shown when the bill's cell
// read here is not 0. The menus are refreshed only when there is a main menu to refresh.
void LoadParamWindow::ApplyBillAttributes() {
    window_.Bill().RowStyles().X_GetAndAssignFontsAndAlignement();
    sheet::Workbook& bill = BillBook();
    bill.Display().SetGridLines(bill.NumberSRC(2, 1, 23) != 0, 2);
    if (MainMenuLink* menus = MainMenus())
        menus->UpdateMenusForContext(false);
}

// Replaces the environment by the workbook in `file`. A refused file raises before the grid,
// DataSheetIsLoaded and PVMode are touched, but the change mark, the current sheet and
// EnvironIsLoadedYet are already set by then.
void LoadParamWindow::TakeEnvironmentWorkbook(const QString& file, int16_t currentSheet, int16_t mode) {
    PosteEnvironment& env = window_.Environment();
    // Set now so that a later save stores the workbook the load leaves, whatever it is.
    env.MarkEnvironChanged(true);
    env.CurrentTabVCI = currentSheet;
    env.EnvironIsLoadedYet = true;
    // Read aside first: a file that is no workbook of ours leaves the grid as it was.
    sheet::Workbook read;
    // A file of the right type is still refused when it has too few sheets to hold the price
    // summary, which is selected further down.
    if (read.Read(file) != sheet::FileType::Workbook || read.NumSheets() < EnvironTemplate::SummarySheet)
        basic::Raise(sheet::err::DamagedFile);
    sheet::Workbook& book = env.Book();
    book.RestoreFrom(read);
    env.DataSheetIsLoaded = true;
    env.AssignSheetNamesIn();
    // Makes each of the first eight sheets active in turn, or fewer in a shorter workbook, before
    // settling on the price summary.
    for (int s = 1; s <= 8 && s <= book.NumSheets(); ++s)
        book.SetSheet(s);
    book.SetSheet(EnvironTemplate::SummarySheet);
    window_.PVMode = mode;
    PosteEnvironment::SetSI(book, 1);
}

// The template always starts in pricing mode 0, whereas a loaded workbook brings its own mode.
void LoadParamWindow::TakeEnvironmentTemplate() {
    PosteEnvironment& env = window_.Environment();
    window_.PVMode = 0;
    EnvironTemplate::Load(env.Book(), ProgramFolder);
    env.DataSheetIsLoaded = true;
    env.AssignSheetNamesIn();
    PosteEnvironment::SetSI(env.Book(), 1);
}

// To be called once the new environment is in the grid and PVMode is set, since the toolbar's
// combo is set from it.
void LoadParamWindow::AfterEnvironment() {
    PosteEnvironment& env = window_.Environment();
    env.ShouldTranslateVariables();
    if (ui::ToolRegistry* tools = Poste::MainTools()) {
        // Setting the combo's index here must not be taken for a choice by the user, which would
        // start a change of pricing mode. Events are enabled again as before once the block ends.
        const QScopedValueRollback<bool> quiet(ToolEventsEnabled, false);
        if (ui::Tool* combo = tools->Find(QStringLiteral("ID_Mode")))
            combo->SetListIndex(window_.PVMode);
    }
    env.SetEnvironBookOptions();
    window_.GlobalPVIsWrong = true;
    ui::DoEvents();
}

// The bill's routine needs a variable for its argument; it starts at 0 and is dropped afterwards.
void LoadParamWindow::CalcAllAndUpdate() {
    int16_t shown = 0;
    window_.Bill().CalcAllAndUpdate(shown);
}

void LoadParamWindow::MinuteRecalcTask() {
    window_.BuildUp().MinuteRecalcTask();
}

void LoadParamWindow::ReindexCurrentFile() {
    window_.ReindexCurrentFile(true);
}

void LoadParamWindow::ImplanteTVAAndEuro() {
    window_.Bill().TaxLines().ImplanteTVAAndEuro(0);
}

void LoadParamWindow::RebindMinuteGrid() {
    ForMainOnly::RebindMinuteGrid(window_);
}

void LoadParamWindow::BuildEnvironmentSheet() {
    ForMainOnly::BuildEnvironmentSheet(T("Mise en conformité de l'environnement..."));
}

void LoadParamWindow::ReadInformation() {
    window_.Tree().ReadInformation(false);
}

// Without a main window the text is simply not shown.
void LoadParamWindow::SetStatusText(const QString& text) {
    if (core::MainWindowLink* main = core::MainWindow())
        main->SetStatusText(1, text);
}
