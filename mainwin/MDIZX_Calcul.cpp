// The recalculation commands of the main window: the cost prices, what the active view shows, and
// the global recalculation as far as its cost step, the coefficients and the bill go. Each acts on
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
// recalculation.
class BillRecalcOff {
public:
    explicit BillRecalcOff(Poste& window) : book_(window.State().BillBook) {
        if (book_)
            book_->SetAutoRecalc(false);
    }
    BillRecalcOff(const BillRecalcOff&) = delete;
    BillRecalcOff& operator=(const BillRecalcOff&) = delete;
    ~BillRecalcOff() {
        if (!book_)
            return;
        try {
            book_->SetAutoRecalc(true);
            book_->Recalc();
        } catch (const std::exception& e) {
            qCWarning(lcMainwin) << "recalculation: the bill was not recalculated:" << e.what();
        }
    }

private:
    sheet::Workbook* book_;
};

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
    auto clearFlags = qScopeGuard([&state] {
        state.SetOptionsOk = false;
        state.FromCalculGlobal = false;
        state.NoMoreMessage = false;
        state.MasterDoNotCalcTree = false;
        state.CalcReallyEverything = false;
    });
    environment.CheckIfRatesChanged(-1);
    state.CalcReallyEverything = true;
    window->HasBeenCalcSinceLastLoad = true;
    window->SetNeedToSave();
    if (!environment.EnvironIsLoadedYet) {
        environment.EmulateEnvironForm_Load();
        ui::DoEvents();
    }
    if (!environment.DataSheetIsLoaded) {
        environment.EnvironForm_Activate();
        ui::DoEvents();
    }
    state.NoMoreMessage = false;
    state.SetOptionsOk = false;

    {
        BillRecalcOff billRecalc(*window);
        state.FromCalculGlobal = true;
        QScopedValueRollback driven(environment.FormMDIEnv, true);
        if (OpenQuotation()) {
            DialogNumber6 = -1;
            state.MasterDoNotCalcTree = true;
            Picture1->setVisible(true);
            SetStatusText(1, T("Lancement calcul..."));
            ProgressBar1->SetValue(5);
            ProgressTarget = 30;
            ui::DoEvents();
            ui::BusyCursor hourglass;
            if (window->PVMode == 0) {
                SetStatusText(1, T("Recalcul du déboursé..."));
                ForMainOnly::RunRecalculation(-1);
            }
            if (DialogNumber6 != 0) {
                ProgressBar1->SetValue(30);
                SetStatusText(1, window->PVMode != 0 ? T("Calcul déboursé et détermination coefficients...")
                                                     : T("Détermination des prix de vente..."));
                ProgressTarget = 80;
                environment.GetAllDataForEnvironnement(true);
                if (DialogNumber6 == 0) {
                    SetStatusText(1, QString());
                    ui::DoEvents();
                    ForMainOnly::SetGlobalPVIsWrong(-1);
                } else {
                    ui::DoEvents();
                    ProgressBar1->SetValue(80);
                    ProgressTarget = 95;
                    SetStatusText(1, T("Inscription des PV au bordereau..."));
                    ui::DoEvents();
                    if (window->PVMode == 0)
                        window->Bill().WriteCoeffInTree();
                    else
                        window->Bill().WriteMultipleCoeffInTree();
                    ProgressBar1->SetValue(95);
                    SetStatusText(1, T("Recalcul du bordereau..."));
                    ui::DoEvents();
                    window->GiveFocusTOActiveControl();
                    state.MasterDoNotCalcTree = false;
                    ForMainOnly::SetGlobalPVIsWrong(0);
                    int16_t message = 0;
                    window->Bill().CalcAllAndUpdate(message);
                    state.MasterDoNotCalcTree = false;
                    ProgressBar1->SetValue(100);
                    if (DialogNumber6 != -1 || message == -1)
                        ForMainOnly::SetGlobalPVIsWrong(-1);
                    window->Tree().ReadInformation(false);
                    ui::DoEvents();
                }
            } else {
                ForMainOnly::SetGlobalPVIsWrong(-1);
            }
        }
        Picture1->setVisible(false);
    }

    SetStatusText(1, T("Terminé"));
    clearFlags.dismiss();
    state.SetOptionsOk = false;
    state.FromCalculGlobal = false;
    state.NoMoreMessage = false;
    lock.Release();
    state.CalcReallyEverything = false;
    if (OpenQuotation())
        window->GiveFocusTOActiveControl();
}
