// The recalculation commands of the main window: the cost prices, what the active view shows, and
// the global recalculation with its passes and the check of the totals that ends it. Each acts on
// the quotation of the current slot, and none starts while a recalculation of the build-up sheets
// is running.
#include "mainwin/MDIZX.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "mainwin/Log.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/environment/ForMainOnly_Totals.h"
#include "quotewin/environment/MessageForced.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The quotation window of the current slot when a quotation is open in it.
Poste* OpenQuotation() {
    Poste* window = Poste::OfSlot(CurrentQuotationSlot);
    if (!window || !window->OwnSlot() || window->OwnSlot()->QuotationFilePaths.isEmpty())
        return nullptr;
    return window;
}

// The bill workbook's automatic recalculation off for the scope, then on again with one
// recalculation. That one runs first: switched on before it, the automatic one would first compute
// what the scope left pending, which it computes again. A bill that was automatic when the scope
// began had every result current then, so what its cells written since reach is all a whole
// recalculation would change; a bill left manual may hold older results, and is recalculated whole.
class BillRecalcOff {
public:
    explicit BillRecalcOff(Poste& window) : book_(window.State().BillBook) {
        if (!book_)
            return;
        wasCurrent_ = book_->Calc().AutoRecalc();
        book_->Calc().SetAutoRecalc(false);
    }
    BillRecalcOff(const BillRecalcOff&) = delete;
    BillRecalcOff& operator=(const BillRecalcOff&) = delete;
    ~BillRecalcOff() {
        if (!book_)
            return;
        try {
            if (wasCurrent_)
                book_->Calc().RecalcPending();
            else
                book_->Calc().Recalc();
            book_->Calc().SetAutoRecalc(true);
        } catch (const std::exception& e) {
            qCWarning(lcMainwin) << "recalculation: the bill was not recalculated:" << e.what();
        }
    }

private:
    sheet::Workbook* book_;
    bool wasCurrent_ = false;
};

// The root's forced flag, which the bill recalculation sets when any task is forced.
bool RootIsForced(Poste& window) {
    try {
        const db::RecordsetPtr r = window.State().MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT WPRForcedMode FROM WordProc WHERE WPRIndex = ?"), db::dbOpenSnapshot,
            {QStringLiteral("0100000000000000")});
        const bool forced = !r->EOF_() && !r->Fields(0).IsNull() && r->Fields(0).asInt() != 0;
        r->Close();
        return forced;
    } catch (const std::exception& e) {
        qCWarning(lcMainwin) << "recalculation: the root's forced flag was not read:" << e.what();
        return false;
    }
}

} // namespace

void MDIZX::CalculPr() {
    if (ForMainOnly::RecalcRunning())
        return;
    Poste* window = Poste::OfSlot(CurrentQuotationSlot);
    if (!window)
        return;
    window->SetNeedToSave();
    if (!OpenQuotation())
        return;
    window->Environment().CheckIfRatesChanged(0);
    BillRecalcOff billRecalc(*window);
    if (window->PVMode != 2 || window->CoeffsAreAutoSet) {
        PosteState& state = window->State();
        DialogNumber6 = -1;
        state.NoMoreMessage = false;
        state.SetOptionsOk = false;
        state.FromCalculPR = true;
        {
            ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {}, false);
            ForMainOnly::RunRecalculation(0);
        }
        state.FromCalculPR = false;
        state.SetOptionsOk = false;
        state.NoMoreMessage = false;
        window->GiveFocusTOActiveControl();
    } else {
        CalculGlobal();
    }
}

void MDIZX::CalculPartiel() {
    if (ForMainOnly::RecalcRunning())
        return;
    Poste* window = Poste::OfSlot(CurrentQuotationSlot);
    if (window)
        window->SetNeedToSave();
    {
        // The commands called below keep the windows locked until this one ends.
        ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {&LongOperationRunning});
        if (Poste* open = OpenQuotation()) {
            open->Environment().CheckIfRatesChanged(0);
            const QString view = ForMainOnly::GetWhereAmI();
            if (view == QLatin1String("M")) {
                open->BuildUp().MinuteRecalcTask();
            } else if (view == QLatin1String("A") || view == QLatin1String("B")) {
                CalculPr();
                BillRecalcOff billRecalc(*open);
                open->State().MasterDoNotCalcTree = false;
                int16_t message = 0;
                open->Bill().CalcAllAndUpdate(message);
                open->State().MasterDoNotCalcTree = false;
            } else if (view == QLatin1String("E")) {
                open->Environment().GetAllDataForEnvironnement(false);
            }
        }
    }
    if (Poste* open = OpenQuotation())
        open->GiveFocusTOActiveControl();
}

namespace {

// The figures of the quotation that a pass brings up to date: the build-up sheets (mode 0), the
// environment and its coefficients, the coefficients into the tasks and the bill. Each step does
// nothing once DialogNumber6 fell to 0 (a stop, a failure).
void RunPass(MDIZX& main, Poste& window) {
    PosteState& state = window.State();
    PosteEnvironment& environment = window.Environment();
    BillRecalcOff billRecalc(window);
    state.NoMoreMessage = false;
    state.FromCalculGlobal = true;
    environment.AlreadyDoneEnv = 0;
    QScopedValueRollback driven(environment.FormMDIEnv, true);
    auto endOfPass = qScopeGuard([&] {
        environment.AlreadyDoneEnv = 0;
        main.Picture1->setVisible(false);
    });
    if (!OpenQuotation())
        return;
    DialogNumber6 = -1;
    state.MasterDoNotCalcTree = true;
    main.Picture1->setVisible(true);
    main.SetStatusText(1, T("Lancement calcul..."));
    main.ProgressBar1->SetValue(5);
    ProgressTarget = 30;
    ui::DoEvents();
    ui::BusyCursor hourglass;
    if (window.PVMode == 0) {
        main.SetStatusText(1, T("Recalcul du déboursé..."));
        // The environment's refresh below recalls the internal quantities before anything reads
        // them: recalled here as well, every task would be read and compared twice.
        ForMainOnly::RunRecalculation(ForMainOnly::WalkOnly);
    }
    if (DialogNumber6 == 0) {
        ForMainOnly::SetGlobalPVIsWrong(-1);
        return;
    }
    main.ProgressBar1->SetValue(30);
    main.SetStatusText(1, window.PVMode != 0 ? T("Calcul déboursé et détermination coefficients...")
                                             : T("Détermination des prix de vente..."));
    ProgressTarget = 80;
    state.FromCalculGlobal = true;
    environment.GetAllDataForEnvironnement(true);
    if (DialogNumber6 == 0) {
        main.SetStatusText(1, QString());
        ui::DoEvents();
        ForMainOnly::SetGlobalPVIsWrong(-1);
        return;
    }
    ui::DoEvents();
    main.ProgressBar1->SetValue(80);
    ProgressTarget = 95;
    main.SetStatusText(1, T("Inscription des PV au bordereau..."));
    ui::DoEvents();
    if (window.PVMode == 0)
        window.Bill().Coefficients().WriteCoeffInTree();
    else
        window.Bill().Coefficients().WriteMultipleCoeffInTree();
    if (!PrintDialogOpen) {
        const bool shown = !(window.EnvirWord & 0x800) || (window.EHPrintWord & 0x200);
        if (window.SharedFlagForcedMinute) {
            DialogNumber2 = 0;
            if (shown && window.PVMode < 2)
                MessageForced::Notify();
        } else if (!window.ForcedPriceHasToBeCompensated && RootIsForced(window)) {
            DialogNumber2 = 1;
            if (shown && window.PVMode < 2)
                MessageForced::Notify();
        }
    }
    main.ProgressBar1->SetValue(95);
    main.SetStatusText(1, T("Recalcul du bordereau..."));
    ui::DoEvents();
    window.GiveFocusTOActiveControl();
    state.MasterDoNotCalcTree = false;
    ForMainOnly::SetGlobalPVIsWrong(0);
    int16_t message = 0;
    state.BillPricingOwed = false;
    window.Bill().CalcAllAndUpdate(message);
    state.MasterDoNotCalcTree = false;
    main.ProgressBar1->SetValue(100);
    if (DialogNumber6 != -1 || message == -1)
        ForMainOnly::SetGlobalPVIsWrong(-1);
    window.Tree().ReadInformation(false);
    ui::DoEvents();
}

// The bill the marks of new rates left to the pass, priced after all when the pass stopped before
// its own pricing: its rows then show the tasks to recalculate.
void PriceOwedBill(Poste& window) {
    PosteState& state = window.State();
    if (!state.BillPricingOwed)
        return;
    state.BillPricingOwed = false;
    state.MasterDoNotCalcTree = false;
    int16_t message = 0;
    window.Bill().CalcAllAndUpdate(message);
}

QString SummaryName(Poste& window) {
    QString name;
    try {
        name = window.Environment().GetCalc2SheetName();
    } catch (const std::exception&) {
    }
    return name.isEmpty() ? QStringLiteral("Calcul2") : name;
}

void Warn(const QString& text) {
    ui::MsgBox(text, ui::vbCritical, QString());
}

} // namespace

void MDIZX::CalculGlobal() {
    if (ForMainOnly::RecalcRunning())
        return;
    Poste* window = Poste::OfSlot(CurrentQuotationSlot);
    if (!window)
        return;
    PosteState& state = window->State();
    PosteEnvironment& environment = window->Environment();
    ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {&LongOperationRunning}, false);
    // On every way out the recalculation's flags are cleared.
    auto clearFlags = qScopeGuard([this, &state] {
        state.SetOptionsOk = false;
        state.FromCalculGlobal = false;
        state.NoMoreMessage = false;
        state.MasterDoNotCalcTree = false;
        state.CalcReallyEverything = false;
        state.BillPricingOwed = false;
        RecalcForReport = false;
        Picture1->setVisible(false);
    });
    {
        // The tasks that new rates mark wrong are priced by the pass's bill, at its end.
        QScopedValueRollback marksOnly(state.BillPricedAfterTheMarks, true);
        environment.CheckIfRatesChanged(-1);
    }
    state.CalcReallyEverything = true;
    window->State().HasBeenCalcSinceLastLoad = true;
    window->SetNeedToSave();
    environment.LoadAndActivate();
    state.NoMoreMessage = false;
    state.SetOptionsOk = false;

    RunPass(*this, *window);
    PriceOwedBill(*window);
    const QString cr = QStringLiteral("\r");
    const QString sheetName = SummaryName(*window);
    const bool minuteMode = window->EnvirWord & ForMainOnly::MinuteModeBit;
    const auto checkAgain = [&] {
        if (ForMainOnly::CheckEnvironmentTotals() && DialogNumber6 == -1) {
            RunPass(*this, *window);
            return ForMainOnly::CheckEnvironmentTotals() && DialogNumber6 == -1;
        }
        return false;
    };
    if (window->PVMode == 2 || window->SharedFlagForcedMinute) {
        if (checkAgain())
            Warn(T("Le montant en PR non forcé de votre devis ne correspond pas à celui calculé par votre "
                   "environnement") +
                 cr + T("(cellule H7 de la feuille ") + sheetName + QStringLiteral(").") + cr + cr +
                 T("Lancez une réindexation (menu 'données'), car il est vraissemblable qu'une anomalie soit "
                   "présente dans les minutes de votre devis. !"));
    } else if (!minuteMode) {
        if (checkAgain())
            Warn(T("Le montant non forcé de votre devis ne correspond pas à celui calculé par votre environnement.") +
                 cr + T("(Cellules C7 et H7 de la feuille ") + sheetName + QStringLiteral(")") + cr + cr +
                 T("Lancez une réindexation (menu 'données').") + cr + T("Vérifiez également votre environnement !"));
    } else if (ForMainOnly::CheckEnvironmentTotals()) {
        Warn(T("Le montant non forcé de votre devis présente une différence supérieure à 1% par rapport à celui "
               "calculé par votre environnement (Cellules C7 et H7 de la feuille ") +
             sheetName + QStringLiteral(")") + cr + cr +
             T("Ceci est vraissemblablement dû à un niveau d'arrondi trop important dans les minutes !") + cr +
             T("Si ce n'est pas le cas, lancez une réindexation (menu 'données') et vérifiez votre environnement !"));
    }

    SetStatusText(1, T("Terminé"));
    clearFlags.dismiss();
    state.SetOptionsOk = false;
    state.FromCalculGlobal = false;
    state.NoMoreMessage = false;
    state.MasterDoNotCalcTree = false;
    RecalcForReport = false;
    lock.Release();
    state.CalcReallyEverything = false;
    if (OpenQuotation())
        window->GiveFocusTOActiveControl();
}
