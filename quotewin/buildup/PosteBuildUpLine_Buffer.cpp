// The edit of one build-up line: before a cell changes, the line as it stands goes into the line
// buffer of the slot with the task's totals and the line's amounts, so that the pricing can tell
// what changed and a refused edit can put everything back; and the laying of one line into its
// row, with the conventions that the pricing reads back (kinds by number and name, a neutral
// coefficient shown as 0, a price forced to zero, the layout's column formulas).
#include "quotewin/buildup/PosteBuildUpLine.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/formula/Formula.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/shell/Poste.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

using namespace BuildUpFields;

// The layout's column formulas are written for a line in row 2.
constexpr int kFormulaRow = 2;

bool InNomenclatureWithTotals(const Poste& window) {
    return window.TheWhereAmIStringValue == QLatin1String("N") && window.State().TotalAreShownInNomenclatures;
}

void StartTimer1(Poste& window) {
    if (window.Timer1)
        window.Timer1->SetEnabled(true);
}

// What the pricing wrote differs from nothing when the buffer has no slot.
QuotationSlot* SlotOf(Poste& window) {
    return window.OwnSlot();
}

} // namespace

bool PosteBuildUpLine::PrepareMinuteEdit() {
    sheet::Workbook& book = buildUp_.Book();
    int row = book.Row();
    if (window_.TheWhereAmIStringValue == QLatin1String("N") && window_.NomGroupTheRows && row > 1) {
        // The summary row of a group edits the group's last line.
        --row;
        TextBeforeEdit = book.TextSRC(1, row, book.Col());
    } else {
        TextBeforeEdit = book.TextSRC(1, row, book.Col());
    }
    EditedRow = row;
    EditedTaskIndex = basic::Trim(book.TextSRC(1, row, PosteBuildUp::TaskKeyColumn));
    EditedLineNumber = int32_t(book.NumberSRC(1, row, PosteBuildUp::LineColumn));
    EditedColumn = int16_t(book.Col());
    bool found = false;
    try {
        if (buildUp_.TableRecordset && IsKey(EditedTaskIndex)) {
            buildUp_.TableRecordset->Seek(QStringLiteral("="), EditedTaskIndex, EditedLineNumber);
            found = !buildUp_.TableRecordset->NoMatch();
        }
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "build-up: the edited line was not sought:" << e.what();
    }
    if (!found) {
        EditedTaskIndex.clear();
        ui::MsgBox(T("Erreur, édition impossible !"), ui::vbCritical, QString());
        return false;
    }
    window_.CommitAndBeginTrans(false, T("la saisie"));
    // The undo point's commit may have moved the cursor: the edit reads its own line.
    LogFailureOf("build-up: the edited line again",
                 [&] { buildUp_.TableRecordset->Seek(QStringLiteral("="), EditedTaskIndex, EditedLineNumber); });
    ReadMinuteLineValues();
    return true;
}

void PosteBuildUpLine::ReadMinuteLineValues() {
    if (InNomenclatureWithTotals(window_))
        return;
    QuotationSlot* slot = SlotOf(window_);
    if (!slot || !buildUp_.TableRecordset)
        return;
    try {
        db::Recordset& rs = *buildUp_.TableRecordset;
        LineRecordBookmark = rs.Bookmark();
        for (int field = Description; field <= LastField; ++field) {
            if (field == IndexForWholeMinute || field == DataTextString)
                continue;
            if (StoredAsText(field))
                slot->MinuteLineBufferTexts[size_t(field)] = TextOf(rs.Fields(field));
            else
                slot->MinuteLineBufferValues[size_t(field)] = NumberOf(rs.Fields(field));
        }
        SavedTaskTotals = {buildUp_.PxTotalFo, buildUp_.NbHrsTotal, buildUp_.PxTotalMo, buildUp_.PRtotal};
        LineOldTotals = {NumberOf(rs.Fields(TotalSupply)), NumberOf(rs.Fields(TotalTime)),
                         NumberOf(rs.Fields(TotalAmountForTime)), NumberOf(rs.Fields(TotalCost))};
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the line was not read into the buffer:" << e.what();
        buildUp_.MinuteInErrorCalc = true;
        StartTimer1(window_);
    }
}

void PosteBuildUpLine::SaveMinuteLineRecord() {
    if (InNomenclatureWithTotals(window_))
        return;
    LineWasRestored = true;
    QuotationSlot* slot = SlotOf(window_);
    bool reached = false;
    try {
        if (buildUp_.TableRecordset && !LineRecordBookmark.isEmpty()) {
            buildUp_.TableRecordset->SetBookmark(LineRecordBookmark);
            reached = true;
        }
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the edited line was not reached again:" << e.what();
    }
    if (!reached || !slot) {
        ui::MsgBox(T("Erreur d'écriture, réindexez le devis SVP."), ui::vbExclamation, T("ERREUR"));
        LogFailureOf("build-up: the cell's text back",
                     [&] { buildUp_.Book().SetTextSRC(1, EditedRow, EditedColumn, TextBeforeEdit); });
        return;
    }
    try {
        db::Recordset& rs = *buildUp_.TableRecordset;
        rs.Edit();
        for (int field = Description; field <= FreeDouble2; ++field) {
            if (field == IndexForWholeMinute)
                continue;
            if (StoredAsText(field))
                rs.Fields(field) = slot->MinuteLineBufferTexts[size_t(field)];
            else
                rs.Fields(field) = slot->MinuteLineBufferValues[size_t(field)];
        }
        rs.Update();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the line was not restored:" << e.what();
        LogFailureOf("build-up: the restore's edit", [&] {
            if (buildUp_.TableRecordset->EditMode() != db::dbEditNone)
                buildUp_.TableRecordset->CancelUpdate();
        });
    }
    buildUp_.PxTotalFo = SavedTaskTotals[0];
    buildUp_.NbHrsTotal = SavedTaskTotals[1];
    buildUp_.PxTotalMo = SavedTaskTotals[2];
    buildUp_.PRtotal = SavedTaskTotals[3];
    WriteLineToMinuteRow(EditedRow);
    StartTimer1(window_);
}

void PosteBuildUpLine::WriteLineToMinuteRow(int32_t row) {
    QuotationSlot* slot = SlotOf(window_);
    if (!slot || !buildUp_.TableRecordset || row < 1)
        return;
    sheet::Workbook& book = buildUp_.Book();
    db::Recordset& rs = *buildUp_.TableRecordset;
    const auto attributes = [&] { return TextOf(rs.Fields(FreeField)).leftJustified(10, QLatin1Char(' '), true); };
    if (buildUp_.TheRowsAreShownGrouped) {
        const QChar mark = attributes().at(2).toUpper();
        if (mark == u'F' || mark == u'G')
            return;
    }
    // A neutral coefficient is kept as 1 in the record.
    const auto coefficientOne = [&](Field f) {
        const QVariant v = rs.Fields(f).Value();
        if (!v.isNull() && v.toDouble() == 0)
            LogFailureOf("build-up: a coefficient set to 1", [&] {
                rs.Edit();
                rs.Fields(f) = 1.0;
                rs.Update();
            });
        const double n = v.isNull() ? 0 : v.toDouble();
        return n == 0 || n == 1;
    };
    const BookSheets sheets(book);
    const int sheetId = book.SheetId(1);
    std::vector<std::pair<int, int>> formulaCells; // field, column
    // Every cell of the row written before the task's totals are recomputed, once.
    std::optional<RecalcHeld> held(std::in_place, book);
    for (int field = Description; field <= LastField; ++field) {
        const int c = buildUp_.GetTheColFromField(int16_t(field));
        if (c <= 0)
            continue;
        try {
            const QVariant v = rs.Fields(field).Value();
            const double n = v.isNull() ? 0 : v.toDouble();
            switch (field) {
            case DataTextString:
                break;
            case LocalDouble:
            case SupplyKind:
            case TimeKind: {
                const int k = int(n);
                if (v.isNull() || k < 1 || k > 99) {
                    book.SetNumberSRC(1, row, c, n);
                    break;
                }
                const auto& names = field == LocalDouble  ? slot->CurrencyCodes
                                    : field == SupplyKind ? slot->SupplyKindNames
                                                          : slot->HourlyRateNames;
                book.SetTextSRC(1, row, c, KindCellText(k, names[size_t(k)]));
                break;
            }
            case CoeffOnPrice:
            case CoeffOnTime:
                if (v.isNull() || coefficientOne(Field(field)))
                    book.SetNumberSRC(1, row, c, 0);
                else
                    book.SetNumberSRC(1, row, c, n);
                break;
            case FreeDouble2:
                if (n == -1)
                    book.SetTextSRC(1, row, c, ForcedZeroText(window_.SharedRoundedMinute));
                else
                    book.SetNumberSRC(1, row, c, n);
                break;
            case IndexForWholeMinute:
                break;
            default:
                if (StoredAsText(field)) {
                    book.SetTextSRC(1, row, c, v.isNull() ? QString() : v.toString());
                } else if (field >= FirstFreeNumber && field <= LastField) {
                    QString formula = basic::Trim(slot->MinuteColumns[size_t(field)].formula);
                    if (formula.isEmpty()) {
                        book.SetNumberSRC(1, row, c, n);
                        break;
                    }
                    if (formula.startsWith(QLatin1Char('@')))
                        formula = basic::Trim(formula.mid(1));
                    if (formula.startsWith(QLatin1Char('=')))
                        formula.remove(0, 1);
                    // The engine moves the formula's relative references from row 2 to this row.
                    book.SetFormulaSRC(1, row, c,
                                       sheet::formula::TranslateFormulaText(formula, {sheetId, kFormulaRow, c},
                                                                            {sheetId, row, c}, sheets));
                    formulaCells.emplace_back(field, c);
                } else {
                    book.SetNumberSRC(1, row, c, n);
                }
                break;
            }
        } catch (const basic::Error& e) {
            qCDebug(lcQuotewin) << "build-up: a cell of the line was left out:" << e.what();
        }
    }
    // The whole-build-up index in the first hidden column.
    try {
        const QVariant whole = rs.Fields(IndexForWholeMinute).Value();
        if (whole.isNull()) {
            book.SetTextSRC(1, row, PosteBuildUp::WholeIndexColumn, QString());
            ui::MsgBox(T("Erreur d'index !"), ui::vbCritical, QString());
        } else {
            book.SetNumberSRC(1, row, PosteBuildUp::WholeIndexColumn, whole.toDouble());
        }
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "build-up: the line's index was not laid:" << e.what();
    }

    // Kinds shown as columns: the line's own kind refers to its own cells, the others show 0.
    const bool inNomenclature = window_.TheWhereAmIStringValue == QLatin1String("N");
    if (state_.ThereAreRowInColsShown && !inNomenclature) {
        const bool carrier = book.TextSRC(1, row, buildUp_.TheMarkerCol) == QLatin1String("C");
        const bool folded = NumberOf(rs.Fields(EncodingFreeNumField)) == 2;
        struct Blocks {
            const std::array<int16_t, 100>& first;
            std::vector<Field> sources;
            int kind;
            bool supply;
        };
        const Blocks blocks[] = {
            {buildUp_.TheColOfSupplyKind,
             {PricePerUnit, LocalDouble, PriceOff, CoeffOnPrice},
             int(NumberOf(rs.Fields(SupplyKind))),
             true},
            {buildUp_.TheColOfLabourKind, {TimePerUnit, TimeUnit, CoeffOnTime}, int(NumberOf(rs.Fields(TimeKind))), false},
        };
        for (const Blocks& b : blocks)
            for (int k = 1; k <= 99; ++k) {
                const int first = b.first[size_t(k)];
                if (first <= 0)
                    continue;
                for (size_t o = 0; o < b.sources.size(); ++o) {
                    const int c = first + int(o);
                    LogFailureOf("build-up: a kind cell", [&] {
                        if (k == b.kind) {
                            if (folded) {
                                if (b.supply || o == 0)
                                    book.SetNumberSRC(1, row, c, 0);
                                else
                                    book.SetEntrySRC(1, row, c, QStringLiteral("0"));
                            } else if (const int own = buildUp_.GetTheColFromField(b.sources[o]); own > 0) {
                                book.SetFormulaSRC(1, row, c, Wendrix::GetColumnLetters(own) + QString::number(row));
                            }
                        } else if (!carrier) {
                            book.SetNumberSRC(1, row, c, 0);
                        }
                    });
                }
            }
    }
    held.reset();
    // The computed free numbers go back into the record; a recalculation held by the caller
    // would leave them uncomputed.
    if (!formulaCells.empty() && !inNomenclature) {
        if (!book.Calc().AutoRecalc())
            LogFailureOf("build-up: the line's formulas", [&] { book.Calc().Recalc(); });
        for (const auto& [field, c] : formulaCells)
            LogFailureOf("build-up: a computed number into the line", [&, field = field, c = c] {
                const std::optional<double> n = book.TryNumberSRC(1, row, c);
                rs.Edit();
                rs.Fields(field) = n.value_or(0);
                rs.Update();
            });
    }
}
