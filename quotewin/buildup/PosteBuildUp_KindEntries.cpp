// A value typed into a kind block of the build-up sheet belongs to the line of that kind on the
// row: the row's own line when it holds no other kind with values, else a line of the kind folded
// under it, found among the folded lines or made on the spot right under the carrier. A line made
// here is made inside a savepoint of the entry's undo point, so that a refusal of the database
// leaves no half-made line behind.
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/EntryRules.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>
#include <array>
#include <optional>

namespace {

using namespace BuildUpFields;

// The fields of a supply kind's block and of a labour kind's, by their place in the block.
constexpr std::array<Field, 4> kSupplyBlock = {PricePerUnit, LocalDouble, PriceOff, CoeffOnPrice};
// The second place, TimeUnit, is reached by an offset of 1, which StoreKindEntry turns away, so an
// entry lands on the time or on its coefficient. The order here has to match the order of the
// block's columns on the sheet, since the offset is used directly as the index.
constexpr std::array<Field, 3> kLabourBlock = {TimePerUnit, TimeUnit, CoeffOnTime};
// The fields a carrier shares with the lines folded under it, as a made line takes them.
constexpr std::array<Field, 7> kShared = {Description, Unit, Quantity, Supplier, Reference, Familly,
                                          UserDefinedField};

// A new folded line: every value of both blocks neutral, the typed one in its field, the kind in
// its field.
struct MadeLine {
    Field field;
    QString value;
};
// The nine values start neutral (0, an empty unit, 1 for a coefficient) and two are then replaced.
// For a supply entry of "5" in PriceOff under kind 7, PriceOff becomes "5" and SupplyKind "7",
// while TimeKind stays "0" and both coefficients stay "1".
std::vector<MadeLine> MadeLineValues(bool supply, Field field, const QString& v, int kind) {
    std::vector<MadeLine> values = {{PricePerUnit, QStringLiteral("0")}, {SupplyKind, QStringLiteral("0")},
                                    {LocalDouble, QStringLiteral("0")},  {PriceOff, QStringLiteral("0")},
                                    {CoeffOnPrice, QStringLiteral("1")}, {TimePerUnit, QStringLiteral("0")},
                                    {TimeUnit, QString()},               {TimeKind, QStringLiteral("0")},
                                    {CoeffOnTime, QStringLiteral("1")}};
    for (MadeLine& m : values) {
        if (m.field == field)
            m.value = v;
        if (m.field == (supply ? SupplyKind : TimeKind))
            m.value = QString::number(kind);
    }
    return values;
}

// The database refused a write of a made line (and said so).
struct NotMade {};

} // namespace

// Returns true when the entry was taken, and false when it was turned away with the cell's old
// content put back in text. On the way out, text is what the edited cell is to show, which can
// differ from what was typed: a formula, a currency label, or 0 for a neutral coefficient.
bool PosteBuildUpPricing::StoreKindEntry(QString& text) {
    sheet::Workbook& book = buildUp_.Book();
    QuotationSlot* slot = window_.OwnSlot();
    // Read before anything is written, because the refusals further down return this content to
    // the cell.
    const QString oldContent = KindCellContentBeforeEdit(window_);
    // Common way out of a refused entry: an empty message means that nothing more is said to the
    // user here.
    const auto putBack = [&](const QString& message) {
        if (!message.isEmpty())
            Warn(message);
        text = oldContent;
        return false;
    };
    if (InNomenclature(window_))
        return putBack(T("Impossible d'éditer directement les colonnes spéciales en mode 'nomenclatures' !"));
    // The column code carries both sort and kind: KindColumnCode + 7 is supply kind 7,
    // KindColumnCode + 107 is labour kind 7. The 100 is taken off again so that k is the bare kind
    // number in both cases.
    const int code = buildUp_.Line().EditedFieldCode;
    const bool supply = code < PosteBuildUp::KindColumnCode + 100;
    const int k = code - PosteBuildUp::KindColumnCode - (supply ? 0 : 100);
    // All columns of a block carry the same code, so the place in the block is the number of
    // neighbours to the left with that code. With two such neighbours in a supply block, offset is
    // 2 and the field is PriceOff. The cap of 3 or 2 keeps the index inside the block's array.
    int offset = 0;
    while (offset < (supply ? 3 : 2) && buildUp_.Line().EditedColumn - offset - 1 >= 1 &&
           buildUp_.GetTheStoredColInt(buildUp_.Line().EditedColumn - offset - 1) == code)
        ++offset;
    // The time unit follows the labour kind: it is not typed.
    if (!supply && offset == 1)
        return putBack(QString());
    const Field field = supply ? kSupplyBlock[size_t(offset)] : kLabourBlock[size_t(offset)];
    const Field kindField = supply ? SupplyKind : TimeKind;
    const NumberRule rule = *NumberRuleOf(field);
    const std::optional<double> checked = CheckedNumber(buildUp_.Line(), text, rule);
    if (!checked || !slot)
        return putBack(QString());
    const double value = *checked;
    const QString V = NumberText(value);
    const auto& kindNames = supply ? slot->SupplyKindNames : slot->HourlyRateNames;

    // Row, line and task of the carrier are copied now, since the folded-line steps below point
    // EditedRow and EditedLineNumber at other lines and have to find their way back.
    const int R0 = buildUp_.Line().EditedRow;
    const int32_t L = buildUp_.Line().EditedLineNumber;
    const QString task = buildUp_.Line().EditedTaskIndex;
    const int kindCol = buildUp_.GetTheColFromField(kindField);
    const int fieldCol = buildUp_.GetTheColFromField(field);
    // A row's kind: the number its kind cell starts with.
    const auto kindOfRow = [&](int row) {
        if (kindCol <= 0)
            return 0;
        bool ok = false;
        // The added zeros make an empty cell read as "00", hence kind 0, while "07 - name" gives
        // 7. A text that doesn't start with a number also counts as kind 0.
        const int n = (book.TextSRC(1, row, kindCol) + QStringLiteral("00")).left(2).toInt(&ok);
        return ok ? n : 0;
    };
    // A field without a column on the sheet counts as 0, so it can't make a line look as if it
    // held values.
    const auto cellNumber = [&](int row, Field f) {
        const int c = buildUp_.GetTheColFromField(f);
        return c > 0 ? book.NumberSRC(1, row, c) : 0.0;
    };
    // Whether a row holds values of the block's sort (a coefficient of 1 shows as 0).
    const auto kindValues = [&](int row) {
        // The time unit isn't looked at: only a time or a coefficient makes a labour line count as
        // used.
        if (!supply)
            return cellNumber(row, TimePerUnit) != 0 || cellNumber(row, CoeffOnTime) != 0;
        const int currencyCol = buildUp_.GetTheColFromField(LocalDouble);
        const QString currency = currencyCol > 0 ? book.TextSRC(1, row, currencyCol) : QString();
        return cellNumber(row, PricePerUnit) != 0 || cellNumber(row, PriceOff) != 0 ||
               cellNumber(row, CoeffOnPrice) != 0 || (!currency.isEmpty() && currency != QLatin1String("0"));
    };
    // A value as a field's cell shows it.
    const auto showValue = [&](int row, int col) {
        if (col <= 0)
            return;
        // A currency of 1 or more is shown with its code beside the number. A coefficient of 1 is
        // shown as 0, which is what lets kindValues treat a neutral coefficient as no value.
        LogFailureOf("build-up: a kind block's cell", [&] {
            if (field == LocalDouble && value >= 1)
                book.SetTextSRC(1, row, col, KindCellText(int(value), slot->CurrencyCodes[size_t(value)]));
            else
                book.SetNumberSRC(1, row, col, rule.coefficient && value == 1 ? 0 : value);
        });
    };
    const auto kindCell = [&](int row) {
        if (kindCol > 0)
            LogFailureOf("build-up: a kind cell", [&] { book.SetTextSRC(1, row, kindCol, KindCellText(k, kindNames[size_t(k)])); });
    };
    // Goes to the line named by EditedLineNumber, so that number has to be set before each call.
    // It works on a copy, so the caller's string stays as it was.
    const auto write = [&](Field f, const QString& v) {
        QString t = v;
        return buildUp_.Line().WriteMinuteFieldValue(f, t);
    };

    // The row's own line takes the value when it holds no other kind with values.
    const int n = kindOfRow(R0);
    // A row of kind 3 with a price takes an entry for kind 3 itself, but an entry for kind 7 goes
    // on to the folded lines. If that same row had no values, it would simply change from kind 3
    // to kind 7.
    if (n == 0 || n == k || !kindValues(R0)) {
        // Kept in case the kind is refused after the value has been written. The Seek also puts
        // the table cursor on line L, the record that the put-back edits.
        QVariant previous;
        LogFailureOf("build-up: the block's value before the entry", [&] {
            buildUp_.TableRecordset->Seek(QStringLiteral("="), task, L);
            if (!buildUp_.TableRecordset->NoMatch())
                previous = buildUp_.TableRecordset->Fields(field).Value();
        });
        if (!write(field, V))
            return putBack(QString());
        if (!write(kindField, QString::number(k))) {
            // The kind refused, the value goes back too: nothing of the entry is kept.
            LogFailureOf("build-up: the block's value put back", [&] {
                buildUp_.TableRecordset->Edit();
                buildUp_.TableRecordset->Fields(field) = previous;
                buildUp_.TableRecordset->Update();
            });
            return putBack(QString());
        }
        // The row's cells are filled before the pricing, because RecalcMinuteLine takes its
        // figures from the cells wherever a field has a column.
        kindCell(R0);
        showValue(R0, fieldCol);
        // The block's cell becomes a reference to the field's own cell: for column 5 and row 12 it
        // holds "=E12", so the two show the same figure. Without such a column it holds the plain
        // number.
        text = fieldCol > 0 ? QLatin1Char('=') + Wendrix::GetColumnLetters(fieldCol) + QString::number(R0) : V;
        RecalcMinuteLine(true);
        // RecalcMinuteLine clears this flag when it starts. If it is set afterwards, the line went
        // back to its earlier values and the typed figure must not stay in the cell.
        if (buildUp_.Line().LineWasRestored)
            text = oldContent;
        RefreshCarrierTotals();
        return true;
    }

    // Another kind's line: the folded line of kind k under the row, else the first without values.
    bool reload = false;
    // Two separate outcomes: reload asks for the sheet to be laid again, refused says that no line
    // was made. Both can be true, as a failed making also lays the sheet again.
    bool refused = false;
    // Whatever way the method is left from here on, the edited line and row point at the carrier
    // again, even if a step in between throws.
    const auto contextBack = qScopeGuard([&] {
        buildUp_.Line().EditedLineNumber = L;
        buildUp_.Line().EditedRow = R0;
    });
    const QString bookmark = buildUp_.TableRecordset->Bookmark();
    // Copies the carrier's shared fields to one folded line, writing just those whose text
    // differs. It leaves EditedLineNumber on the folded line, so the caller has to set it back. A
    // changed quantity alters the line's amounts, hence the reload.
    const auto shareWith = [&](int32_t line, int row) {
        buildUp_.Line().EditedLineNumber = line;
        for (Field f : kShared) {
            const int c = buildUp_.GetTheColFromField(f);
            if (c <= 0 || book.TextSRC(1, row, c) == book.TextSRC(1, R0, c))
                continue;
            if (write(f, book.TextSRC(1, R0, c))) {
                LogFailureOf("build-up: a folded line's shared cell", [&] { book.SetTextSRC(1, row, c, book.TextSRC(1, R0, c)); });
                if (f == Quantity)
                    reload = true;
            }
        }
    };
    // Both are offsets from the carrier, not rows. The same offset serves the row (R0 + i) and the
    // line number (L + i), which holds because folded lines follow their carrier without a gap in
    // either.
    std::optional<int> ofKind, withoutValues;
    const int lastRow = book.MaxRow();
    for (int i = 1; R0 + i < lastRow; ++i) {
        const int row = R0 + i;
        // Only the folded lines of the row's own task.
        if (book.NumberSRC(1, row, PosteBuildUp::LineColumn) <= 0 ||
            book.TextSRC(1, row, PosteBuildUp::TaskKeyColumn) != task ||
            book.TextSRC(1, row, buildUp_.TheMarkerCol) != QLatin1String("H"))
            break;
        // Each folded line passed on the way is brought in step with the carrier, whether or not
        // it turns out to be the target.
        shareWith(L + i, row);
        if (!withoutValues && !kindValues(row))
            withoutValues = i;
        if (!ofKind && kindOfRow(row) == k)
            ofKind = i;
    }
    // The walk left EditedLineNumber on the last folded line and may have moved the table cursor,
    // so both return to the carrier before a target is chosen.
    buildUp_.Line().EditedLineNumber = L;
    LogFailureOf("build-up: the carrier's record", [&] { buildUp_.TableRecordset->SetBookmark(bookmark); });

    // With folded lines of kind 3, without values, and of kind 7, in that order, an entry for kind
    // 7 goes to the third and an entry for kind 5 to the second. An entry for kind 5 with no line
    // free of values falls to the making of a line.
    if (const std::optional<int> target = ofKind ? ofKind : withoutValues) {
        const int row = R0 + *target;
        buildUp_.Line().EditedLineNumber = L + *target;
        buildUp_.Line().EditedRow = row;
        write(field, V);
        write(kindField, QString::number(k));
        shareWith(L + *target, row);
        bool reached = false;
        // RecalcMinuteLine reads fields without a column from the current record and writes its
        // results there. The cursor must therefore stand on the folded line before pricing; if
        // that line isn't found, the sheet is laid again instead.
        LogFailureOf("build-up: the folded line's record", [&] {
            buildUp_.TableRecordset->Seek(QStringLiteral("="), task, L + *target);
            reached = !buildUp_.TableRecordset->NoMatch();
        });
        if (!reached) {
            reload = true;
        } else {
            kindCell(row);
            showValue(row, fieldCol);
            LogFailureOf("build-up: the edited cell",
                         [&] { book.SetNumberSRC(1, R0, buildUp_.Line().EditedColumn, value); });
            text = V;
            // The currency is read back from the edited cell and shown with its code. The clamp
            // keeps the index between 0 and 99, and currency 0 leaves the cell as a plain number.
            if (field == LocalDouble) {
                const int currency = int(book.NumberSRC(1, R0, buildUp_.Line().EditedColumn));
                text = KindCellText(currency, slot->CurrencyCodes[size_t(std::clamp(currency, 0, 99))]);
                if (currency >= 1 && currency <= 99)
                    LogFailureOf("build-up: the edited cell",
                                 [&] { book.SetTextSRC(1, R0, buildUp_.Line().EditedColumn, text); });
            } else if (rule.coefficient && value == 1) {
                text = QStringLiteral("0");
            }
            // The pricing compares the row with the line's buffered values and subtracts its old
            // totals, so the folded line is read before it is priced.
            buildUp_.Line().ReadMinuteLineValues();
            RecalcMinuteLine(true);
        }
        buildUp_.Line().EditedRow = R0;
        buildUp_.Line().EditedLineNumber = L;
        LogFailureOf("build-up: the carrier's record",
                     [&] { buildUp_.TableRecordset->SetBookmark(bookmark); });
    } else {
        // A line is made only for a value worth one.
        const bool negotiation = field == CoeffOnPrice;
        // Typing 0 in any field, or 1 in CoeffOnPrice, would only make a neutral line, so the cell
        // goes back to its old content.
        if (V == QLatin1String("0") || (negotiation && V == QLatin1String("1")))
            return putBack(QString());
        // Set before the attempt, so that the sheet is laid again after a failure too.
        reload = true;
        // Everything up to Commit stands or falls together: the room made, the new line's values,
        // and the marks on both lines. Each catch below rolls it back.
        BillArithmetic::Transaction made(window_.MyWorkspace());
        try {
            buildUp_.MRecordset->Seek(QStringLiteral("="), task, L);
            if (buildUp_.MRecordset->NoMatch())
                throw NotMade{};
            const QString carrier = buildUp_.MRecordset->Bookmark();
            // Looks at the record after the carrier. If it belongs to the same task, the following
            // lines must move down to free number L + 1; if the carrier is the task's last line, a
            // line can be added there directly.
            buildUp_.MRecordset->MoveNext();
            bool inserted = false;
            if (!buildUp_.MRecordset->EOF_() && TextOf(buildUp_.MRecordset->Fields(TaskIndex)) == task) {
                // Room for the new line right under the carrier, the following lines one down.
                if (buildUp_.InsertEmptyMinuteLines(1) < 1)
                    throw NotMade{};
                inserted = true;
            }
            if (!inserted) {
                buildUp_.TableRecordset->SetBookmark(carrier);
                buildUp_.InsertEmptyLine(task, L + 1);
                ui::DoEvents();
            }
            buildUp_.GetLastLineOfTask();
            // From here the writes go to the new line. It gets all nine values, so nothing in
            // either block is left unset, and a single refused write abandons the whole line.
            buildUp_.Line().EditedLineNumber = L + 1;
            for (const MadeLine& m : MadeLineValues(supply, field, V, k))
                if (!write(m.field, m.value))
                    throw NotMade{};
            buildUp_.Line().EditedLineNumber = L;
            buildUp_.MRecordset->SetBookmark(carrier);
            buildUp_.TableRecordset->SetBookmark(carrier);
            ui::DoEvents();
            // The shared fields are written through the other recordset, so the new line is
            // reached by stepping from the carrier. The task is checked again to avoid editing the
            // first line of the next task.
            buildUp_.MRecordset->MoveNext();
            if (buildUp_.MRecordset->EOF_() || TextOf(buildUp_.MRecordset->Fields(TaskIndex)) != task)
                throw NotMade{};
            buildUp_.MRecordset->Edit();
            // The made line is marked 2 and, further down, its carrier 1. Both marks lie inside
            // the transaction, so neither remains without the other.
            buildUp_.MRecordset->Fields(EncodingFreeNumField) = 2;
            for (Field f : kShared) {
                const int c = buildUp_.GetTheColFromField(f);
                if (c <= 0)
                    continue;
                // The quantity is stored as a number, the other shared fields as the text their
                // cells show.
                if (f == Quantity)
                    buildUp_.MRecordset->Fields(f) = book.NumberSRC(1, R0, c);
                else
                    buildUp_.MRecordset->Fields(f) = book.TextSRC(1, R0, c);
            }
            buildUp_.MRecordset->Update();
            buildUp_.GetLastLineOfTask();
            buildUp_.MRecordset->SetBookmark(carrier);
            buildUp_.MRecordset->Edit();
            buildUp_.MRecordset->Fields(EncodingFreeNumField) = 1;
            buildUp_.MRecordset->Update();
            made.Commit();
        } catch (const NotMade&) {
            made.Rollback();
            ui::MsgBox(T("Impossible d'éditer !"), ui::vbExclamation, T("ERREUR"));
            refused = true;
        } catch (const PosteBuildUp::LinesNotMoved&) {
            // The making of room said why.
            made.Rollback();
            refused = true;
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "build-up: the folded line was not made:" << e.what();
            // An edit still open on the recordset is closed before the rollback.
            if (buildUp_.MRecordset->EditMode() != db::dbEditNone)
                LogFailureOf("build-up: the made line's edit closed",
                             [&] { buildUp_.MRecordset->CancelUpdate(); });
            made.Rollback();
            ui::MsgBox(T("Impossible d'éditer !") + ForMainOnly::ErrorLines(e.Number(), e.Description()),
                       ui::vbExclamation, T("ERREUR"));
            refused = true;
        }
        if (refused)
            text = oldContent;
        // The making moved both recordsets, so each is sought back to the carrier by task and line
        // number.
        buildUp_.Line().EditedLineNumber = L;
        LogFailureOf("build-up: the carrier's records", [&] {
            buildUp_.MRecordset->Seek(QStringLiteral("="), task, L);
            buildUp_.TableRecordset->Seek(QStringLiteral("="), task, L);
        });
        buildUp_.GetLastLineOfTask();
    }

    // The sheet laid again for a line made or a quantity put right; the new line priced.
    if (reload) {
        // The reload starts from the first task key found on the sheet, or from the open task if
        // no row has one. The active cell and top row are passed along so that the user's place is
        // kept.
        QString first;
        for (int r = 1; r <= book.LastUsedRow() && first.isEmpty(); ++r)
            first = book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn);
        if (first.isEmpty())
            first = state_.TaskCurrentlyOpen;
        const sheet::SheetView view = book.Display().View();
        LogFailureOf("build-up: the sheet laid again", [&] {
            ForMainOnly::ReloadMinuteGrid(window_, view.activeRow, view.activeCol, false, 0, 0, first, view.topRow);
        });
        // With no folded line under the carrier there is no new line to price, so the whole task
        // is recalculated instead. A refused making ends here too, and returns false.
        if (refused || book.TextSRC(1, R0 + 1, buildUp_.TheMarkerCol) != QLatin1String("H")) {
            buildUp_.MinuteRecalcTask();
            window_.GiveFocusTOActiveControl();
            return !refused;
        }
        // A made line sits at L + 1 and, once the sheet is laid again, on row R0 + 1. The return
        // inside leaves only this block: the carrier is still restored and its totals refreshed
        // below.
        LogFailureOf("build-up: the new folded line priced", [&] {
            buildUp_.TableRecordset->Seek(QStringLiteral("="), task, L + 1);
            if (buildUp_.TableRecordset->NoMatch())
                return;
            buildUp_.Line().EditedLineNumber = L + 1;
            buildUp_.Line().EditedRow = R0 + 1;
            buildUp_.Line().ReadMinuteLineValues();
            RecalcMinuteLine(true);
        });
        buildUp_.Line().EditedRow = R0;
        buildUp_.Line().EditedLineNumber = L;
        LogFailureOf("build-up: the carrier's record",
                     [&] { buildUp_.TableRecordset->Seek(QStringLiteral("="), task, L); });
    }
    RefreshCarrierTotals();
    window_.GiveFocusTOActiveControl();
    return true;
}
