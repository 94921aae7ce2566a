// The values of the current line of the nomenclature carried to every other line of its group of
// rows, in whatever task each stands; each changed line's task is left to be recalculated.
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/bill/BillModel.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteState.h"

#include <optional>
#include <vector>

namespace {

using namespace BuildUpFields;

// The fields a line gives the others of its group: all but its quantity, its amounts and its
// own keys.
bool Carried(int field) {
    switch (field) {
    case Quantity:
    case TotalSupply:
    case TotalTime:
    case TotalAmountForTime:
    case TotalCost:
    case LineSellingPrice:
    case IndexForWholeMinute:
    case DataTextString:
        return false;
    default:
        return field >= Description && field <= LastField;
    }
}

} // namespace

namespace {

// The table's current record, empty when there is none to come back to.
QString CurrentRecord(db::Recordset& rs) {
    try {
        return rs.Bookmark();
    } catch (const basic::Error&) {
        return QString();
    }
}

} // namespace

void PosteBuildUpPricing::MarkTaskForRecalc(const QString& task, bool giveBackControl, bool keepRecord) {
    QuotationSlot* slot = window_.OwnSlot();
    if (!slot || !buildUp_.TableRecordset)
        return;
    db::Recordset& rs = *buildUp_.TableRecordset;
    const QString bookmark = keepRecord ? CurrentRecord(rs) : QString();
    // Closing a task of sixteen characters writes the mark into its line 0 itself, for the task is
    // in error; a key it does not write is marked here.
    if (task.size() != 16 || PosteState::NamesNoTask(task))
        state_.MinuteObjectDatabase->Execute(L("UPDATE Minute SET Unit = ? WHERE TaskIndex = ? AND LineNumber = 0"),
                                             {QString::fromLatin1(ForMainOnly::RecalcMark), task});
    state_.TaskCurrentlyOpen = task;
    slot->CurrentTaskKeys = task;
    slot->CurrentTaskKeyQuoted = QLatin1Char('"') + task + QLatin1Char('"');
    buildUp_.MinuteInErrorCalc = true;
    buildUp_.CloseTheTask(giveBackControl, giveBackControl, false);
    if (!bookmark.isEmpty())
        rs.SetBookmark(bookmark);
}

void PosteBuildUpPricing::ReportAllValues() {
    if (!buildUp_.TableRecordset)
        return;
    sheet::Workbook& book = buildUp_.Book();
    const bool grouped = window_.NomGroupTheRows > 0;
    const auto lineRow = [&](int r) {
        return !basic::Trim(book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn)).isEmpty() &&
               book.NumberSRC(1, r, PosteBuildUp::LineColumn) != 0;
    };
    std::optional<NoRepaint> held;
    if (grouped) {
        if (book.Row() < 2) {
            ui::Beep();
            return;
        }
        held.emplace(book);
        book.SetActiveCell(book.Row() - 1, book.Col());
    }
    if (!lineRow(book.Row())) {
        ui::Beep();
        return;
    }
    ui::SetBusyCursor(true);
    WindowsDisabled disabled;
    NoRepaint hold(book);
    const int firstWide = ForMainOnly::FindFirstWideColumn(window_);
    int column = book.Col();
    if (column < firstWide)
        column = firstWide;
    if (column > book.LastUsedColumn())
        column = book.LastUsedColumn();
    const int R0 = book.Row(), C0 = column;
    const bool rowMode = window_.NomRowMode;
    const auto bordered = [&](int r) {
        return book.Formats().FormatSRC(1, r, C0).borders[sheet::kBottom].style != 0;
    };

    try {
        // Each row laid again would otherwise recompute every total of the sheet that sums it:
        // they are recomputed once, when the carry ends.
        const RecalcHeld recalcHeld(book);
        // The whole group or none of it: a record the file refuses half-way takes back the rows
        // already carried and their marks.
        BillArithmetic::Transaction carry(window_.MyWorkspace());
        db::Recordset& rs = *buildUp_.TableRecordset;
        rs.Seek(QStringLiteral("="), basic::Trim(book.TextSRC(1, R0, PosteBuildUp::TaskKeyColumn)),
                int32_t(book.NumberSRC(1, R0, PosteBuildUp::LineColumn)));
        if (rs.NoMatch()) {
            ui::Beep();
        } else {
            std::vector<std::pair<Field, QVariant>> values;
            for (int f = Description; f <= LastField; ++f)
                if (Carried(f)) {
                    const QVariant v = rs.Fields(f).Value();
                    double n = StoredAsText(f) ? 0 : NumberOf(rs.Fields(f));
                    // Laying a row whose coefficient has a column keeps a neutral coefficient as 1
                    // in its record: carried as 1 at once, the record is written once instead of
                    // three times.
                    if ((f == CoeffOnPrice || f == CoeffOnTime) && n == 0 && buildUp_.GetTheColFromField(int16_t(f)) > 0)
                        n = 1;
                    values.emplace_back(Field(f), StoredAsText(f) ? QVariant(v.isNull() ? QString() : v.toString())
                                                                   : QVariant(n));
                }
            std::vector<int> rows;
            for (int r = R0 - 1; r > 0 && lineRow(r) && !(rowMode && bordered(r)); --r)
                rows.push_back(r);
            if (!(rowMode && bordered(R0)))
                for (int r = R0 + 1; r <= book.LastUsedRow() && lineRow(r); ++r) {
                    rows.push_back(r);
                    if (rowMode && bordered(r))
                        break;
                }
            // A task holding several rows of the group is marked once, after its last row; the
            // task of the group's last row is marked last, as the window expects to end on it.
            std::vector<QString> tasks;
            for (int r : rows) {
                book.SetActiveCell(r, C0);
                const QString task = basic::Trim(book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn));
                rs.Seek(QStringLiteral("="), task, int32_t(book.NumberSRC(1, r, PosteBuildUp::LineColumn)));
                if (rs.NoMatch()) {
                    ui::Beep();
                } else {
                    rs.Edit();
                    try {
                        for (const auto& [field, value] : values)
                            rs.Fields(field) = value;
                        rs.Update();
                    } catch (const basic::Error&) {
                        rs.CancelUpdate();
                        throw;
                    }
                    LayCarriedRow(r);
                }
                std::erase(tasks, task);
                tasks.push_back(task);
            }
            {
                // Each task closed writes its row of the bill: the bill's totals are recomputed
                // once, after the last.
                std::optional<RecalcHeld> billHeld;
                if (state_.BillBook)
                    billHeld.emplace(*state_.BillBook);
                // Each closing looks its task up by the master index and puts the task cursor back
                // on its own index: left on the master index meanwhile, the cursor changes index
                // once for the whole group instead of twice a task.
                std::optional<BillModel::CursorBack> taskCursor;
                if (const db::RecordsetPtr& clone = state_.WPRCloneRecordset;
                    clone && clone->IsOpen() && !clone->EOF_() && !clone->BOF()) {
                    taskCursor.emplace(clone);
                    clone->SetIndex(QStringLiteral("MasterIndex"));
                }
                // The table's record is put back once, after the last task.
                const QString record = CurrentRecord(rs);
                for (const QString& task : tasks)
                    MarkTaskForRecalc(task, true, false);
                if (!record.isEmpty())
                    rs.SetBookmark(record);
            }
        }
        carry.Commit();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "nomenclature: the values were not carried to the group:" << e.what();
        // The rows laid before the refusal show values the file no longer holds: the nomenclature
        // is drawn again from the file.
        state_.NeedANomRefresh = true;
        state_.ExitPaging = true;
        window_.Timer11->SetEnabled(true);
        ui::MsgBox(T("Erreur durant la copie des données sur tous les articles !") + QStringLiteral("\r\n\r\n") +
                       e.Description(),
                   ui::vbCritical, QString());
    }

    if (!grouped) {
        book.SetActiveCell(R0, C0);
    } else {
        const int summary = R0 + 1;
        book.SetActiveCell(summary, C0);
        LogFailureOf("nomenclature: the group's summary row", [&] {
            for (int c = 4; c <= book.LastUsedColumn(); ++c)
                book.SetFormulaSRC(1, summary, c, Wendrix::GetColumnLetters(c) + QString::number(R0));
            int first = 1;
            for (int r = R0; r >= 1; --r)
                if (!lineRow(r)) {
                    first = r + 1;
                    break;
                }
            if (const int c = buildUp_.GetTheColFromField(LineNumber); c > 0)
                book.SetTextSRC(1, summary, c, QString());
            for (Field f : {Quantity, TotalSupply, TotalTime, TotalAmountForTime, TotalCost, LineSellingPrice})
                if (const int c = buildUp_.GetTheColFromField(f); c > 0) {
                    const QString letters = Wendrix::GetColumnLetters(c);
                    book.SetFormulaSRC(1, summary, c, QStringLiteral("SUM(%1%2:%1%3)").arg(letters).arg(first).arg(R0));
                }
            book.Calc().Recalc();
        });
    }
    book.SetActiveCell(book.Row(), column);
    held.reset();
    ui::SetBusyCursor(false);
    if (QWidget* grid = window_.F1Book1(2))
        grid->setFocus();
}

void PosteBuildUpPricing::LayCarriedRow(int row) {
    buildUp_.Line().WriteLineToMinuteRow(row);
    if (!state_.TotalAreShownInNomenclatures)
        return;
    const QuotationSlot* slot = window_.OwnSlot();
    if (!slot)
        return;
    sheet::Workbook& book = buildUp_.Book();
    db::Recordset& rs = *buildUp_.TableRecordset;
    const auto number = [&](Field f) { return NumberOf(rs.Fields(f)); };
    const auto entry = [](double v) { return size_t(v >= 0 && v <= 99 ? int(v) : 0); };
    const int qtyCol = buildUp_.GetTheColFromField(Quantity);
    const double q = qtyCol > 0 ? book.NumberSRC(1, row, qtyCol) : number(Quantity);
    const double supply = number(PricePerUnit) * slot->CurrencyRates[entry(number(LocalDouble))] * q *
                          number(CoeffOnPrice) * (1 - number(PriceOff) / 100);
    const size_t kind = entry(number(TimeKind));
    double time = q * slot->HourlyRateUnitsPerHour[kind] * number(TimePerUnit);
    if (const double k = number(CoeffOnTime); k != 0 && k != 1)
        time *= k;
    const double labour = time * slot->HourlyRatesInBase[kind];
    const QVariant forced = rs.Fields(FreeDouble2).Value();
    const double f2 = NumberOf(rs.Fields(FreeDouble2));
    const double selling = !forced.isNull() && f2 != 0 && f2 != -1 ? q * f2 : f2 == -1 ? 0 : q * number(FreeDouble1);
    const std::pair<Field, double> shown[] = {{TotalSupply, supply},
                                              {TotalTime, time},
                                              {TotalAmountForTime, labour},
                                              {TotalCost, supply + labour},
                                              {LineSellingPrice, selling}};
    for (const auto& [field, value] : shown)
        if (const int c = buildUp_.GetTheColFromField(field); c > 0)
            book.SetNumberSRC(1, row, c, value);
}
