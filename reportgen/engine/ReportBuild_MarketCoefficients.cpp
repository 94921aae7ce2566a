// The market coefficients of a quotation priced with market selling prices: the forced prices of
// the bill lines and the block above the grand total when the coefficients apply to the whole
// bill, or the rows under each task's detail when they apply per task.
#include "reportgen/engine/ReportBuild.h"

#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/ui/MsgBox.h"
#include "reportgen/Log.h"
#include "reportgen/engine/MarketCoefficients.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"

#include <cmath>

namespace {

const QString kRootIndex = QStringLiteral("0100000000000000");
const QString kMasterIndex = QStringLiteral("MasterIndex");

constexpr int kMarketPrices = 0x800;
constexpr int kWholeBill = 0x4000;

// The task record whose index is `index` (trimmed, upper case), or false when none has it.
bool SeekTask(db::Recordset& tasks, const QString& index) {
    if (tasks.Index().compare(kMasterIndex, Qt::CaseInsensitive) != 0)
        tasks.SetIndex(kMasterIndex);
    tasks.Seek(QStringLiteral(">="), index.trimmed().toUpper());
    return !tasks.NoMatch();
}

QString RecordIndex(db::Recordset& tasks) {
    return tasks.Fields(QStringLiteral("WPRIndex")).asText().trimmed().toUpper();
}

} // namespace

int ReportBuild::RoundingDecimals(int rounding) {
    switch (rounding) {
    case 0:
        return 2;
    case 1:
        return 1;
    case 2:
        return 0;
    case 3:
        return -1;
    case 4:
        return -2;
    default:
        return 0;
    }
}

bool ReportBuild::CoefficientsOnWholeBill() {
    return (PassedEnvirWord & kMarketPrices) != 0 && (PassedEnvirWord & kWholeBill) != 0;
}

bool ReportBuild::CoefficientsPerTask() {
    return (PassedEnvirWord & kMarketPrices) != 0 && (PassedEnvirWord & kWholeBill) == 0;
}

void ReportBuild::ReadForcedPrices(MarketCoefficients::ForcedPrices& forced) {
    if (!CoefficientsOnWholeBill())
        return;
    // The forced prices of every task in one read, by index: a seek per bill line would cost as
    // much again as the rest of the bill report.
    state_.QuotationDatabase->ReadRows(
        QStringLiteral(
            "SELECT WPRIndex, WPRForcedSellingPricePerUnit, WPRForcedSellingTotalPrice FROM WordProc"),
        {}, [&](const db::RowView& row) { forced.Add(row); });
}

void ReportBuild::CopyForcedPrices(const MarketCoefficients::ForcedPrices& forced, int r, const QString& index) {
    sheet::Workbook& report = *state_.Book[1];
    const std::optional<MarketCoefficients::ForcedPrices::Prices> found = forced.Find(index);
    const bool root = found && found->root;
    // A bill line whose task is missing keeps the prices the bill gave it; so does one whose
    // prices are not numbers: a row is never left with one of them forced.
    if (!found || (!root && (!found->unit || !found->total))) {
        ui::MsgBox(MarketCoefficients::AnomalyText(report.TextSRC(1, r, 1)), ui::vbCritical, QString());
        return;
    }
    if (root) {
        report.SetTextSRC(1, r, 1, kRootIndex);
        return;
    }
    report.SetNumberSRC(1, r, 8, *found->unit);
    report.SetNumberSRC(1, r, 9, *found->total);
}

void ReportBuild::LayCoefficientBlock(const MarketCoefficients::RootRecord& root) {
    if (!CoefficientsOnWholeBill())
        return;
    sheet::Workbook& report = *state_.Book[1];
    db::Recordset& tasks = *state_.WPRRecordset;
    const int last = report.LastDataRow(1);
    // The first row from 3 on whose column 1 shows the marker. A text shows as it stands under
    // a number format of one section without a text placeholder (most of them, known by style);
    // any other cell is read as shown.
    const sheet::Worksheet& sheet1 = report.SheetAt(1);
    std::vector<int8_t> plainStyles;
    const auto showsItsText = [&](uint32_t style) {
        if (style >= plainStyles.size())
            plainStyles.resize(size_t(style) + 1, -1);
        if (plainStyles[style] < 0) {
            const QString& code = report.Styles().Code(report.Styles().At(style).numberFormat);
            plainStyles[style] = !code.contains(u';') && !code.contains(u'@');
        }
        return plainStyles[style] != 0;
    };
    const int R = sheet1.FirstRowInColumn(1, 3, last, [&](int r, const sheet::CellRec& c) {
        if (c.kind == uint8_t(sheet::CellKind::Text) && !(c.flags & sheet::kHasFormula) && showsItsText(c.style))
            return sheet1.Text(c) == kRootIndex;
        return sheet1.HasContents(c) && report.TextSRC(1, r, 1) == kRootIndex;
    });
    if (R == 0)
        return;
    report.SetTextSRC(1, R, 1, QString());
    // The marker stands on the root's row only; the closing pass has marked its task index "WAS"
    // meanwhile, so the root is sought by its own index: the record read with the forced prices.
    if (tasks.Index().compare(kMasterIndex, Qt::CaseInsensitive) != 0)
        tasks.SetIndex(kMasterIndex);
    if (!root.found) {
        ui::MsgBox(MarketCoefficients::AnomalyText(report.TextSRC(1, R, 1)), ui::vbCritical, QString());
        return;
    }
    if (root.index != kRootIndex) {
        if (!state_.CoeffAnomalyShown)
            ui::MsgBox(MarketCoefficients::AnomalyText(report.TextSRC(1, R - 1, 1)), ui::vbCritical,
                       QString());
        state_.CoeffAnomalyShown = true;
        return;
    }
    if (!root.named || !root.before) {
        if (!state_.CoeffAnomalyShown)
            ui::MsgBox(MarketCoefficients::AnomalyText(report.TextSRC(1, R, 1)), ui::vbCritical, QString());
        state_.CoeffAnomalyShown = true;
        return;
    }
    const std::vector<MarketCoefficients::Coefficient>& named = *root.named;
    const int i = int(named.size());
    if (i == 0)
        return;
    report.Ranges().InsertCells(1, sheet::Range::Rows(R - 1, R + i + 1), sheet::Shift::Down);
    // The inserted rows stay inside the report: its tail would otherwise pass its last row.
    state_.ReportRowCount += i + 3;
    int G = R;
    for (int e = R; e >= std::max(3, R - 10); --e)
        if (report.TextSRC(1, e, 2).toUpper().startsWith(QLatin1String("SOUS TOTAL POSTE"))) {
            // The block takes the sub-total's look in the rows inserted for it, never over a row of
            // the bill: a sub-total further up (the last branch folded into its own line, a task of
            // the root after the last branch) leaves the block at the root's row.
            G = e + 2 >= R - 1 ? e + 2 : R;
            report.Ranges().CopyCells(1, sheet::Range{G, 2, G, 3}, report, 1, sheet::Range{e, 2, e, 3},
                                      sheet::CopyKind::All);
            report.Ranges().CopyCells(1, sheet::Range{G, 8, G, 9}, report, 1, sheet::Range{e, 8, e, 9},
                                      sheet::CopyKind::All);
            break;
        }
    report.SetTextSRC(1, G, 2, QStringLiteral("Sous total général (avant coefficients)"));
    report.Ranges().ClearCells(1, sheet::Range{G, 3, G, 9}, sheet::ClearKind::Contents);
    report.SetNumberSRC(1, G, 9, *root.before);
    MarketCoefficients::WriteRows(report, G + 2, report.NumberSRC(1, G, 9), named,
                                  RoundingDecimals(PassedSharedRoundedMinute), state_.PercentOn);
    const int end = G + 1 + i;
    report.Selections().SetSelection(G, 1, G + 1, 50, 1);
    report.Formats().SetFont(HandOver.MTpName, HandOver.MTpSize, 1, 0, 0, 0, HandOver.MTpcrColor, 0, 0);
    report.Selections().SetSelection(G + 2, 1, end, 50, 1);
    report.Formats().SetFont(HandOver.MTpName, HandOver.MTpSize, 0, 1, 0, 0, HandOver.MTpcrColor, 0, 0);
    report.Selections().SetSelection(G, 2, end, 2, 1);
    report.Formats().SetAlignment(4, 0, 2, -1);
    report.Selections().SetSelection(G, 4, end, 4, 1);
    report.Formats().SetAlignment(3, 0, 2, -1);
    report.Selections().SetSelection(G + 2, 4, end, 4, 1);
    report.Formats().SetNumberFormat(QStringLiteral("General"));
    MarketCoefficients::SignedIncrementFormat(report, G + 2, end);
}

int ReportBuild::LayTaskCoefficientRows(int billRow, int lastDetailRow) {
    // A task whose family headings the sheet could not hold has stopped the detail already.
    if (!CoefficientsPerTask() || state_.PaginationBlocked)
        return 0;
    sheet::Workbook& report = *state_.Book[1];
    db::Recordset& tasks = *state_.WPRRecordset;
    const int L = lastDetailRow;
    const QString task = report.TextSRC(1, billRow, 110).trimmed().toUpper();
    struct BackOnScreenIndex {
        db::Recordset& tasks;
        ~BackOnScreenIndex() {
            try {
                if (tasks.Index().compare(QStringLiteral("ScreenIndex"), Qt::CaseInsensitive) != 0)
                    tasks.SetIndex(QStringLiteral("ScreenIndex"));
            } catch (const basic::Error& e) {
                qCDebug(lcReportgen) << "coefficients: the task table keeps its index:" << e.what();
            }
        }
    } back{tasks};
    std::optional<std::vector<MarketCoefficients::Coefficient>> named;
    if (SeekTask(tasks, task) && RecordIndex(tasks) == task)
        named = MarketCoefficients::Named(tasks);
    if (!named) {
        if (!state_.CoeffAnomalyShown)
            ui::MsgBox(MarketCoefficients::AnomalyText(report.TextSRC(1, billRow, 1)), ui::vbCritical);
        state_.CoeffAnomalyShown = true;
        return 0;
    }
    const int K = int(named->size());
    if (K == 0 || DetailOverflows(report.LastDataRow(1) + K + 3))
        return 0;
    report.Ranges().InsertCells(1, sheet::Range::Rows(L + 1, L + K + 3), sheet::Shift::Down);
    const int sub = L + K + 5;
    report.Ranges().CopyCells(1, sheet::Range{L + 2, 2, L + 2, 9}, report, 1, sheet::Range{sub, 2, sub, 9},
                              sheet::CopyKind::All);
    const int before = L + 2;
    report.SetTextSRC(1, before, 2,
                      QStringLiteral("Sous total poste : ") + report.TextSRC(1, billRow, 1) +
                          QStringLiteral(" (avant coefficients)"));
    const auto coefficientFont = [&](int r1, int c1, int r2, int c2) {
        report.Selections().SetSelection(r1, c1, r2, c2, 1);
        report.Formats().SetFont(HandOver.STpName, HandOver.STpSize, 0, 1, 0, 0, HandOver.STpcrColor, 0, 0);
    };
    coefficientFont(before, 1, before, sheet::kMaxCols);
    double selling = 0;
    double cost = 0;
    for (int r = billRow + 1; r <= L + 1; ++r) {
        if (report.NumberSRC(1, r, 8) != 0)
            selling += report.NumberSRC(1, r, 9);
        cost += report.NumberSRC(1, r, 6);
    }
    const double quantity = report.NumberSRC(1, before, 4);
    report.SetNumberSRC(1, before, 8, selling);
    report.SetNumberSRC(1, before, 9, selling * quantity);
    report.SetNumberSRC(1, before, 5, cost);
    report.SetNumberSRC(1, before, 6, cost * quantity);
    MarketCoefficients::WriteRows(report, L + 4, selling, *named, RoundingDecimals(PassedSharedRoundedMinute),
                                  state_.PercentOn);
    const int end = L + K + 3;
    coefficientFont(L + 3, 1, end, 50);
    report.Selections().SetSelection(L + 3, 2, end, 2, 1);
    report.Formats().SetAlignment(4, 0, 2, -1);
    report.Selections().SetSelection(L + 3, 4, end, 4, 1);
    report.Formats().SetAlignment(3, 0, 2, -1);
    report.Formats().SetNumberFormat(QStringLiteral("General"));
    MarketCoefficients::SignedIncrementFormat(report, L + 3, end);
    return K + 3;
}
