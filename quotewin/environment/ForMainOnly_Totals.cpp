// The check that ends a global recalculation: the quotation's own unforced totals against the
// selling and cost totals of the environment's price summary, and the bill's cost total against
// the quotation's.
#include "quotewin/environment/ForMainOnly_Totals.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/environment/EnvironCellMap.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"

#include <cmath>
#include <optional>

namespace ForMainOnly {

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// A number of the price summary; nothing when the sheet is missing or the cell holds no number
// (an error value, a text), so that the check compares what it can read.
std::optional<double> SummaryNumber(sheet::Workbook& book, int row, int col) {
    if (book.NumSheets() < EnvironCellMap::CalcSheet)
        return std::nullopt;
    const sheet::CellValue v = book.ValueSRC(EnvironCellMap::CalcSheet, row, col);
    if (v.kind == sheet::CellKind::Empty)
        return 0.0;
    if (v.kind != sheet::CellKind::Number)
        return std::nullopt;
    return v.number;
}

bool Differs(double own, double environment, double tolerance) {
    return std::fabs(own - environment) > tolerance * std::fabs(own);
}

} // namespace

bool CheckEnvironmentTotals() {
    Poste* window = Poste::OfSlot(CurrentQuotationSlot);
    if (!window)
        return false;
    if (window->PVMode == 2 && !window->CoeffsAreAutoSet)
        return false;
    PosteEnvironment& environment = window->Environment();
    environment.LoadAndActivate();
    sheet::Workbook& book = environment.Book();
    const std::optional<double> selling = SummaryNumber(book, 7, 3);
    const std::optional<double> cost = SummaryNumber(book, 7, 8);
    environment.ImageOfEnvirCell = selling.value_or(0);
    environment.ImageOfEnvirPR = cost.value_or(0);
    const double tolerance = (window->EnvirWord & MinuteModeBit) ? 0.01 : 0.001;
    bool found = false;
    if (window->PVMode != 2 && !window->SharedFlagForcedMinute && selling && *selling != 0) {
        ui::WindowLockGuard lock(EnableAllWindows, {}, false);
        if (Differs(window->MainUnforcedSellingDevisPrice, *selling, tolerance)) {
            SetGlobalPVIsWrong(-1);
            found = true;
        }
    }
    if (cost && *cost != 0 && Differs(window->MainUnforcedPRDevisPrice, *cost, tolerance)) {
        SetGlobalPVIsWrong(-1);
        found = true;
    }
    std::optional<double> billCost;
    LogFailureOf("totals: the bill's cost total", [&] {
        const sheet::CellValue v = window->State().BillBook->ValueSRC(1, 3, 27);
        billCost = v.kind == sheet::CellKind::Number ? v.number : 0.0;
    });
    if (!billCost || !Differs(window->MainUnforcedPRDevisPrice, *billCost, 0.001))
        return found;
    if (!SilentPriceCheck)
        ui::MsgBox(T("ATTENTION : Le calcul de PR donné par le contrôleur interne de Zexora est différent de celui "
                     "affiché dans le tableau.") +
                       QStringLiteral("\r\r") +
                       T("Essayez de lancer la fonction 'Réindexer le devis' dans le menu 'Données'."),
                   ui::vbCritical, QString());
    DialogNumber6 = 0;
    SetGlobalPVIsWrong(-1);
    return true;
}

} // namespace ForMainOnly
