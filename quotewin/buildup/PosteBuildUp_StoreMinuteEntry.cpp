// A value typed into the build-up sheet becomes data here: checked by the rule of the field its
// column shows (range tested before rounding, texts cut after a warning), written into the edited
// line's record, then into the cell, then the line priced from its row. A refused value gives the
// cell its former text back; the quotation is marked modified either way.
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/EntryRules.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>

#include <optional>

namespace {

using namespace BuildUpFields;

// A text rule: trimmed or not, its length and the warning of a longer text.
struct TextRule {
    // Trimming happens before the length is tested, so blanks at the ends of a trimmed field do
    // not count.
    bool trimmed;
    // The longest text taken as it is; a longer one brings the warning and is cut to this length.
    int length;
    const char* warning;
};

// No rule means the field is not a plain text, and StoreMinuteEntry goes on to its other branches.
// DatabaseSource is left out on purpose of this table's use: it can be emptied but not typed, and
// has a branch of its own.
std::optional<TextRule> TextRuleOf(int field) {
    switch (field) {
    case Description:
        return TextRule{false, 250, "La description ne peut accepter plus de 250 caractères !"};
    case Unit:
        return TextRule{false, 10, "L'unité ne peut accepter plus de 10 caractères !"};
    case Supplier:
        return TextRule{true, 20, "Le fabricant ne peut accepter plus de 20 caractères !"};
    case Reference:
        return TextRule{true, 50, "La référence ne peut accepter plus de 50 caractères !"};
    case Familly:
        return TextRule{true, 20, "La famille ne peut accepter plus de 20 caractères !"};
    case UserDefinedField:
        return TextRule{true, 20, "Le champ utilisateur ne peut accepter plus de 20 caractères !"};
    case FreeUSERTextField:
        return TextRule{false, 250, "Le champ texte libre ne peut accepter plus de 250 caractères !"};
    default:
        return std::nullopt;
    }
}

// The fields a carrier row shares with the lines folded under it.
bool Shared(int field) {
    // Quantity counts as shared here, yet StoreMinuteEntry excludes it when it copies a value to
    // the folded lines.
    switch (field) {
    case Description:
    case Unit:
    case Quantity:
    case Supplier:
    case Reference:
    case Familly:
    case UserDefinedField:
    case DatabaseSource:
        return true;
    default:
        return false;
    }
}

} // namespace

// Rewrites the totals of a carrier row (marker C) from the records, starting from the carrier's
// own figures and adding those of the folded rows (marker H) below it. With 100 on the carrier and
// 30 and 20 on two folded lines, its cell goes 100, 130, 150 and the folded cells become 0. In the
// nomenclature, or on a row with another marker, nothing happens.
void PosteBuildUpPricing::RefreshCarrierTotals() {
    sheet::Workbook& book = buildUp_.Book();
    if (InNomenclature(window_) ||
        book.TextSRC(1, buildUp_.Line().EditedRow, buildUp_.TheMarkerCol) != QLatin1String("C"))
        return;
    LogFailureOf("build-up: the carrier row's totals", [&] {
        // The carrier's and its folded lines' totals written, then the task's sums over them
        // computed once, not after each of the cells.
        const BuildUpFields::RecalcHeld held(book);
        // The seeks below move the cursor of the shared recordset, so its place is kept and given
        // back on every way out, the early return included.
        db::Recordset& rs = *buildUp_.TableRecordset;
        const QString bookmark = rs.Bookmark();
        const auto restore = qScopeGuard([&] { rs.SetBookmark(bookmark); });
        const auto write = [&](int row, bool add) {
            for (Field f : Totals)
                if (const int c = buildUp_.GetTheColFromField(f); c > 0) {
                    // A folded line without a selling price leaves the carrier's selling price
                    // untouched. The plain write has no such exception: a null there still goes
                    // through NumberOf and replaces what the cell held.
                    const QVariant v = rs.Fields(f).Value();
                    if (add && f == LineSellingPrice && v.isNull())
                        continue;
                    const double n = NumberOf(rs.Fields(f));
                    book.SetNumberSRC(1, row, c,
                                      add ? book.NumberSRC(1, buildUp_.Line().EditedRow, c) + n : n);
                }
        };
        // The carrier's own record comes first, as a plain write: it clears the sum of an earlier
        // pass, which the additions below would otherwise be piled onto.
        rs.Seek(QStringLiteral("="), buildUp_.Line().EditedTaskIndex, buildUp_.Line().EditedLineNumber);
        if (rs.NoMatch())
            return;
        write(buildUp_.Line().EditedRow, false);
        // Rows and line numbers run side by side: the folded row i places below the carrier is
        // line EditedLineNumber + i. The first row with a marker other than H ends the group.
        for (int i = 1;
             book.TextSRC(1, buildUp_.Line().EditedRow + i, buildUp_.TheMarkerCol) == QLatin1String("H");
             ++i) {
            rs.Seek(QStringLiteral("="), buildUp_.Line().EditedTaskIndex,
                    buildUp_.Line().EditedLineNumber + i);
            // A folded row without a record adds nothing, but the rows after it are still taken.
            if (rs.NoMatch())
                continue;
            // With all lines on view each row keeps its own totals, and nothing is added to the
            // carrier.
            if (buildUp_.ShowAllLinesDebug) {
                write(buildUp_.Line().EditedRow + i, false);
                continue;
            }
            // The amount moves to the carrier and the folded cell is set to 0, so a sum over the
            // column counts it once.
            write(buildUp_.Line().EditedRow, true);
            for (Field f : Totals)
                if (const int c = buildUp_.GetTheColFromField(f); c > 0)
                    book.SetNumberSRC(1, buildUp_.Line().EditedRow + i, c, 0);
        }
    });
}

// On entry text is what was typed, on return what the cell should show, so each refusal must put
// TextBeforeEdit back into it. The record is written before the cell and the line is priced last.
// The returns in the middle skip the common end as well: no totals, no highlighting, no write for
// fromBind.
void PosteBuildUpPricing::StoreMinuteEntry(QString& text, bool fromBind) {
    if (!IsKey(buildUp_.Line().EditedTaskIndex) || buildUp_.Line().EditedLineNumber < 1 ||
        buildUp_.Line().EditedLineNumber > PosteBuildUp::LastLineNumber) {
        // A kind block's cell of a row without a line keeps its content.
        if (IsKindBlockCode(buildUp_.GetTheStoredColInt(buildUp_.Line().EditedColumn)))
            text = KindCellContentBeforeEdit(window_);
        return;
    }
    window_.SetNeedToSave();
    QuotationSlot* slot = window_.OwnSlot();
    if (!slot)
        return;
    sheet::Workbook& book = buildUp_.Book();
    const bool nomenclature = InNomenclature(window_);
    // The field comes from the code stored for the column, not from the column's position, so the
    // sheet's columns may stand in another order.
    buildUp_.Line().EditedFieldCode = buildUp_.GetTheStoredColInt(buildUp_.Line().EditedColumn);
    const int code = buildUp_.Line().EditedFieldCode;
    const auto cellNumber = [&](double v) {
        LogFailureOf("build-up: the edited cell", [&] {
            book.SetNumberSRC(1, buildUp_.Line().EditedRow, buildUp_.Line().EditedColumn, v);
        });
    };
    const auto cellText = [&](const QString& t) {
        LogFailureOf("build-up: the edited cell",
                     [&] { book.SetTextSRC(1, buildUp_.Line().EditedRow, buildUp_.Line().EditedColumn, t); });
    };
    // Writes the value into the record; false, the cell's text back, when the write failed.
    const auto store = [&](int field, QString value) {
        // The value is this lambda's own copy, so whatever the write does to its argument does not
        // reach text.
        if (buildUp_.Line().WriteMinuteFieldValue(int16_t(field), value))
            return true;
        text = buildUp_.Line().TextBeforeEdit;
        return false;
    };
    const auto priced = [&] {
        // Pricing may put the line back as it was; the typed text must then give way to the former
        // one, though it was stored a moment ago.
        RecalcMinuteLine(true);
        if (buildUp_.Line().LineWasRestored)
            text = buildUp_.Line().TextBeforeEdit;
    };
    // For these three fields the number typed is an index into one of the slot's name tables, and
    // the cell shows the name with it. For other fields there is no table and the number itself is
    // shown.
    const std::array<QString, 100>* names = code == LocalDouble  ? &slot->CurrencyCodes
                                            : code == SupplyKind ? &slot->SupplyKindNames
                                            : code == TimeKind   ? &slot->HourlyRateNames
                                                                 : nullptr;

    // A refused source does not return but runs on to the common end, so this flag is what stops
    // the carrier's cell from being copied to its folded lines.
    bool sourceRefused = false;
    bool groupAdjusted = false;
    if (const std::optional<TextRule> rule = TextRuleOf(code)) {
        // Double quotes become single ones before the text is measured and stored; the length does
        // not change by it.
        text.replace(QLatin1Char('"'), QLatin1Char('\''));
        if (rule->trimmed)
            text = basic::Trim(text);
        if (text.size() > rule->length) {
            Warn(T(rule->warning));
            text = text.left(rule->length);
        }
        if (!store(code, text))
            return;
        cellText(text);
        priced();
    } else if (code == DatabaseSource) {
        if (!basic::Trim(text).isEmpty()) {
            Warn(T("Ce champ peut être supprimé mais pas saisi directement !"));
            text = buildUp_.Line().TextBeforeEdit;
            sourceRefused = true;
        } else {
            text.clear();
            if (!store(code, text))
                return;
            cellText(text);
        }
    } else if (const std::optional<NumberRule> rule = NumberRuleOf(code)) {
        const std::optional<double> v = CheckedNumber(buildUp_.Line(), text, *rule);
        if (!v) {
            text = buildUp_.Line().TextBeforeEdit;
            return;
        }
        if (!store(code, NumberText(*v)))
            return;
        if (names) {
            // The index must lie within 0 to 99, the size of the name tables, for the lookup
            // below.
            const int n = int(*v);
            if (n == 0) {
                // Index 0 stands for no choice: the cell holds the number 0 while the text handed
                // back is empty.
                cellNumber(0);
                text.clear();
            } else {
                text = KindCellText(n, (*names)[size_t(n)]);
                cellText(text);
            }
        } else if (rule->coefficient && *v == 1) {
            // A coefficient of 1 changes nothing and is shown as 0. The record keeps the 1 stored
            // above, so cell and record differ here.
            cellNumber(0);
            text = QStringLiteral("0");
        } else {
            cellNumber(*v);
            text = NumberText(*v);
        }
        priced();
    } else if (code == Quantity) {
        // A false answer from this helper, as from the two below, ends the entry at once, without
        // the common end.
        if (!StoreQuantityEntry(text, groupAdjusted))
            return;
    } else if (code == FreeDouble2) {
        if (!StoreForcedPriceEntry(text))
            return;
    } else if (IsKindBlockCode(code)) {
        if (!StoreKindEntry(text))
            return;
    } else {
        // A column of no typed field (a computed column, the memo column...) stores nothing.
    }

    // A shared field goes to every line folded under a carrier row.
    if (Shared(code) && code != Quantity && !sourceRefused && state_.ThereAreRowInColsShown &&
        !nomenclature &&
        book.TextSRC(1, buildUp_.Line().EditedRow, buildUp_.TheMarkerCol) == QLatin1String("C")) {
        // The loop below borrows EditedLineNumber to aim each write at a folded line, so the
        // carrier's number is kept to be put back.
        const int32_t carrierLine = buildUp_.Line().EditedLineNumber;
        // Taken from the cell, so the folded lines get the text as it was cut, trimmed and shown,
        // not as it was typed.
        const QString shared = book.TextSRC(1, buildUp_.Line().EditedRow, buildUp_.Line().EditedColumn);
        for (int i = 1; i <= 101 && book.TextSRC(1, buildUp_.Line().EditedRow + i, buildUp_.TheMarkerCol) ==
                                        QLatin1String("H");
             ++i) {
            buildUp_.Line().EditedLineNumber = carrierLine + i;
            // A fresh copy for each line, so a write that alters its argument cannot change what
            // the next line receives.
            QString value = shared;
            if (buildUp_.Line().WriteMinuteFieldValue(int16_t(code), value))
                LogFailureOf("build-up: a folded line's cell", [&] {
                    book.SetTextSRC(1, buildUp_.Line().EditedRow + i, buildUp_.Line().EditedColumn, shared);
                });
        }
        // Number and recordset cursor both return to the carrier, so what follows works on the
        // edited line again and not on the last folded one.
        buildUp_.Line().EditedLineNumber = carrierLine;
        LogFailureOf("build-up: the carrier's line", [&] {
            buildUp_.TableRecordset->Seek(QStringLiteral("="), buildUp_.Line().EditedTaskIndex,
                                          buildUp_.Line().EditedLineNumber);
        });
    }

    // The common end.
    if (window_.SurlinedPVLines > 0 && !nomenclature) {
        if (auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(2)); grid && grid->Editing().EditInProgress())
            grid->Editing().FinishCellEdit();
        // Only the edited row is repainted as a rule. If a group moved on row 12 and the task key
        // column is filled down to row 16, rows 12 to 16 are.
        int32_t first = buildUp_.Line().EditedRow, last = buildUp_.Line().EditedRow;
        // After a group's quantities moved, the rest of the task's rows too.
        if (groupAdjusted)
            while (last < book.LastUsedRow() &&
                   !book.TextSRC(1, last + 1, PosteBuildUp::TaskKeyColumn).isEmpty())
                ++last;
        buildUp_.DisplayAttribs(first, last, true);
    }
    if (nomenclature && window_.NomGroupTheRows > 0) {
        text = buildUp_.Line().TextBeforeEdit;
        ReportAllValues();
    }
    buildUp_.View().ShowMinuteTotals();
    if (window_.SurlinedPVLines > 0)
        window_.GiveFocusTOActiveControl();
    // Written last, so the cell receives the final text, after any refusal or restored line has
    // changed it.
    if (fromBind)
        LogFailureOf("build-up: the emptied cell", [&] {
            book.SetEntrySRC(1, buildUp_.Line().EditedRow, buildUp_.Line().EditedColumn, text);
        });
}
