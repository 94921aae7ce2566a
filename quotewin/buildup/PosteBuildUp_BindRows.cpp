// The line rows of a task's block: each build-up line written into its row, lines folded into the
// kind columns of the line that carries them, print groups summed into their first row, the
// layout's column formulas; the attributes of the description cells are painted by DisplayAttribs.
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/db/Statement.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/formula/CellAccess.h"
#include "platform/sheet/formula/Formula.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/LineAttributes.h"
#include "quotewin/environment/LaidLines.h"
#include "quotewin/shell/Poste.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

using namespace BuildUpFields;

// The layout's formulas are written for a first line in row 2.
constexpr int kFormulaRow = 2;

// How a field's value goes into its cell on a line row.
enum class Show { None, Text, Number, Currency, Kind, Coefficient, Total, ForcedPrice, Memo, FreeNumber };

// Decides how a field is put into its cell, so LayLines can build its cell plan once for the block
// instead of testing field numbers on each row. Text storage is tested first; after the named
// cases, a field from FirstFreeNumber to LastField is a free number, and any other field gets None
// and is left out of the plan.
Show ShowOf(int field) {
    // The encoding text is the program's own and has no cell.
    if (StoredAsText(field))
        return field == EncodingFreeTextField ? Show::None : Show::Text;
    switch (field) {
    case LineNumber:
    case Quantity:
    case PricePerUnit:
    case PriceOff:
    case TimePerUnit:
    case ArticleDate:
    case AlterDate:
    case KSPForSupply:
    case KSPForTime:
    case FreeDouble1:
        return Show::Number;
    case LocalDouble:
        return Show::Currency;
    case SupplyKind:
    case TimeKind:
        return Show::Kind;
    case CoeffOnPrice:
    case CoeffOnTime:
        return Show::Coefficient;
    case TotalSupply:
    case TotalTime:
    case TotalAmountForTime:
    case TotalCost:
    case LineSellingPrice:
        return Show::Total;
    case FreeDouble2:
        return Show::ForcedPrice;
    case DataTextString:
        return Show::Memo;
    default:
        return field >= FirstFreeNumber && field <= LastField ? Show::FreeNumber : Show::None;
    }
}

// Turns the rounding setting into a number of decimals by table: 0 gives 2, 2 gives 0, 4 gives -2.
// A setting outside 0 to 4 falls back to 2 decimals, so the table is not read past its ends.
int PriceDecimals(int16_t roundedMinute) {
    static const int decimals[] = {2, 1, 0, -1, -2};
    return roundedMinute >= 0 && roundedMinute <= 4 ? decimals[roundedMinute] : 2;
}

// Zero counts as one because an empty coefficient reads as 0 and changes nothing about the line.
// The folding test relies on this to tell lines that carry a real coefficient.
bool IsCoefficientOne(double v) {
    return v == 0 || v == 1;
}

// The query of a block's lines, reading `columns`.
QString LinesSql(const QStringList& columns) {
    // The order by LineNumber is what lets the lines be laid in one pass: a carrier or the first
    // line of a group must be met before the lines that follow it. ?2 caps the rows read.
    return QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) +
           QStringLiteral(" FROM Minute WHERE TaskIndex = ?1 AND LineNumber > 0 ORDER BY LineNumber LIMIT ?2");
}

} // namespace

// Returns the highest line number of the task up to EndOfTask. MAX gives Null when no line
// matches, the number is then not read, and the result stays 0.
int PosteBuildUp::LastLineLaid(const QString& task) {
    const db::DatabasePtr& d = state_.MinuteObjectDatabase;
    LinesQuery& kept = KeptLinesQuery;
    const void* connection = d && d->IsOpen() ? d->Conn().get() : nullptr;
    // A prepared statement belongs to the connection it was made on, so it is made again when the
    // database has been reopened or exchanged. The old one is released before the new one is
    // prepared.
    if (!kept.lastLine || kept.lastLineConnection != connection) {
        kept.lastLine.reset();
        kept.lastLine = std::make_shared<db::Statement>(
            *d, QStringLiteral("SELECT MAX(LineNumber) FROM Minute WHERE TaskIndex = ?1 AND LineNumber <= ?2"));
        kept.lastLineConnection = connection;
    }
    // An own share of the statement keeps it alive through the read even if the kept query is
    // replaced meanwhile.
    const std::shared_ptr<db::Statement> query = kept.lastLine;
    query->SetText(1, task);
    query->SetInteger(2, EndOfTask);
    int last = 0;
    query->Read([&](const db::RowView& row) {
        double n = 0;
        if (row.Number(0, n))
            last = int(n);
        return false;
    });
    return last;
}

// Works in stages that depend on each other: the cell plan and the kept query, then one read that
// lays each line and queues its record changes, then the queued writes, the last carrier and the
// last group, and finally the formulas, which need the rows in place. Row and line order run
// together: the first line read goes into block.firstLine, the next one below it.
void PosteBuildUp::LayLines(const Block& block) {
    // Cleared before the test for an empty block, so that a block without lines does not keep the
    // summed columns of the one laid before.
    SummedFormulaColumns.clear();
    const int first = block.firstLine;
    const int count = block.lines;
    if (count <= 0)
        return;
    sheet::Workbook& book = Book();
    const QuotationSlot& slot = *window_.OwnSlot();
    const QString& task = block.task;
    const bool kinds = state_.ThereAreRowInColsShown;
    // Kinds as columns take precedence over print groups. The two share the markers C and H in the
    // marker column, so only one of them may be at work in a block.
    const bool groups = !kinds && TheRowsAreShownGrouped;
    const bool debug = ShowAllLinesDebug;
    const int lastCol = std::max(TheLastBoundCol, 1);
    // A field without a column in the layout gives zero or less, which is why the uses below test
    // for a column above 0 before writing.
    const auto col = [this](int field) { return int(GetTheColFromField(int16_t(field))); };

    // What is written, worked out once for the block.
    struct CellPlan {
        int col;
        int field;
        Show show;
    };
    std::vector<CellPlan> cells;
    std::vector<int> freeNumbers;
    // Fields without a column or without a form are dropped here. freeNumbers keeps the field
    // order, and carrierStored is filled in that same order, so one index serves both lists.
    for (int j = 0; j < FieldCount; ++j)
        if (const int c = col(j); c > 0 && ShowOf(j) != Show::None) {
            cells.push_back({c, j, ShowOf(j)});
            if (ShowOf(j) == Show::FreeNumber)
                freeNumbers.push_back(j);
        }
    // The task's key is the block's own: a text of digits, which a read as a number would parse.
    std::vector<int> read = {LineNumber, IndexForWholeMinute, FreeField, EncodingFreeNumField,
                             SupplyKind, TimeKind, PricePerUnit, LocalDouble, PriceOff, CoeffOnPrice,
                             TimePerUnit, TimeUnit, CoeffOnTime, FreeDouble2};
    for (const CellPlan& p : cells)
        read.push_back(p.field);
    // Sorted and without duplicates, so that a field which is both needed and shown is selected
    // once, and so that the same set of fields compares equal to the list of the kept query.
    std::sort(read.begin(), read.end());
    read.erase(std::unique(read.begin(), read.end()), read.end());

    // Tells whether a kind has its own block of columns; row 0 of TheKindsInCols holds supplies,
    // row 1 labour. Kind 0 counts as shown while fewer than ten kinds are set: with nine set it is
    // shown, with ten it is not.
    const auto kindShown = [&](int row, int kind) {
        const auto& shown = TheKindsInCols[size_t(row)];
        if (kind == 0)
            return std::count_if(shown.begin(), shown.end(), [](int16_t k) { return k != 0; }) < 10;
        return std::find(shown.begin(), shown.end(), int16_t(kind)) != shown.end();
    };
    const db::DatabasePtr& d = state_.MinuteObjectDatabase;
    // A line's fields written straight into its record, by bound parameters, as one try. While the
    // block's lines are read the writes wait, in their order, for the read to end.
    struct Write {
        int line;
        int field;
        QVariant value;
    };
    struct Waiting {
        const char* what;
        std::vector<Write> writes;
    };
    std::vector<Waiting> waiting;
    bool reading = false;
    // Each write is its own UPDATE, found by task and line number. They share one guarded call, so
    // an error in one leaves out those after it in the same list.
    const auto write = [&](const char* what, const std::vector<Write>& writes) {
        LogFailureOf(what, [&] {
            for (const Write& w : writes)
                d->Execute(QStringLiteral("UPDATE Minute SET ") + MinuteFieldCatalogue[size_t(w.field)].FieldName +
                               QStringLiteral(" = ? WHERE TaskIndex = ? AND LineNumber = ?"),
                           {w.value, task, w.line});
        });
    };
    const auto writeFields = [&](const char* what, std::vector<Write> writes) {
        if (reading)
            waiting.push_back({what, std::move(writes)});
        else
            write(what, writes);
    };

    // The carrier of folded lines, with the free numbers its record holds.
    int carrierRow = 0, carrierLine = 0;
    // The carrier's own forced price: its folded lines forced to zero with it are in step.
    bool carrierForced = false;
    std::vector<double> carrierStored;
    // Brings the carrier's record up to what its row shows. If the record holds 5 and a folded
    // line added 3, the cell reads 8 and 8 is written; carrierStored then becomes 8, so a second
    // call writes nothing. A carrierRow of 0 means no carrier is open.
    const auto flushCarrier = [&] {
        if (carrierRow == 0)
            return;
        for (size_t i = 0; i < freeNumbers.size(); ++i) {
            const double shown = book.NumberSRC(1, carrierRow, col(freeNumbers[i]));
            if (shown != carrierStored[i]) {
                writeFields("build-up: the carrier's free number", {{carrierLine, freeNumbers[i], shown}});
                carrierStored[i] = shown;
            }
        }
    };
    // The open print group and its sums.
    int groupFirst = 0;
    const int decimals = PriceDecimals(window_.SharedRoundedMinute);
    // Ends the open group at lastMember: its totals are summed into the first row, and that row is
    // then rewritten as one article whose price and time per unit follow from the sums. Without an
    // open group it does nothing, so it can be called at each line that is not a member.
    const auto closeGroup = [&](int lastMember) {
        if (groupFirst == 0)
            return;
        const int g = groupFirst;
        groupFirst = 0;
        for (Field f : Totals) {
            const int c = col(f);
            if (c <= 0)
                continue;
            double sum = 0;
            for (int r = g; r <= lastMember; ++r)
                sum += book.NumberSRC(1, r, c);
            // The sum moves to the first row and the members go to zero, so the column as a whole
            // keeps its total: 10, 20 and 30 become 60, 0 and 0.
            book.SetNumberSRC(1, g, c, sum);
            for (int r = g + 1; r <= lastMember; ++r)
                book.SetNumberSRC(1, r, c, 0);
        }
        // These are not summed; they are only cleared on the members. The first row keeps its own
        // values here, apart from FreeDouble1, which is worked out again below.
        for (Field f : {KSPForSupply, KSPForTime, FreeDouble1, FreeDouble2})
            if (const int c = col(f); c > 0)
                for (int r = g + 1; r <= lastMember; ++r)
                    book.SetNumberSRC(1, r, c, 0);
        const auto cell = [&](Field f) { return book.NumberSRC(1, g, col(f)); };
        const auto set = [&](Field f, double v) {
            if (col(f) > 0)
                book.SetNumberSRC(1, g, col(f), v);
        };
        if (col(Unit) > 0 && basic::Trim(book.TextSRC(1, g, col(Unit))).isEmpty())
            book.SetTextSRC(1, g, col(Unit), T("Ens."));
        // The quantity divides the sums below, so it must not be zero. A layout without the column
        // counts as 1, and a zero in the cell is replaced by 1 there too, so that the row shown
        // agrees with its unit price.
        double quantity = col(Quantity) > 0 ? cell(Quantity) : 1;
        if (quantity == 0) {
            quantity = 1;
            set(Quantity, 1);
        }
        set(PricePerUnit, cell(TotalSupply) / quantity);
        set(TimePerUnit, cell(TotalTime) / quantity);
        // The sums already contain the effect of each member's currency, kind, discount and
        // coefficient. Left in the first row, those of the first line would seem to apply to the
        // whole group.
        for (Field f : {LocalDouble, SupplyKind, PriceOff, CoeffOnPrice, TimeUnit, TimeKind, CoeffOnTime})
            set(f, 0);
        // The unit price is rounded first and the line price made from it, so the two agree on
        // paper while the total may move a little: a sum of 100 for a quantity of 3 at two
        // decimals gives 33.33 and 99.99.
        const double unitPrice = Wendrix::RoundValue(cell(LineSellingPrice) / quantity, decimals);
        set(FreeDouble1, unitPrice);
        set(LineSellingPrice, unitPrice * quantity);
    };
    const auto lockRow = [&](int row, const std::vector<int>& open) {
        // The whole row is locked first and the open fields are released afterwards; the other way
        // round the lock would close them again. Fields without a column are skipped.
        book.Formats().FormatRange(1, sheet::Range{row, 1, row, lastCol},
                                   [](sheet::CellFormat& f) { f.locked = true; });
        for (int f : open)
            if (const int c = col(f); c > 0)
                book.Formats().FormatRange(1, sheet::Range::Cell(row, c),
                                           [](sheet::CellFormat& cf) { cf.locked = false; });
    };

    // The block's lines in one read of the fields used, by their names in the table (an older
    // file may lack the last ones); the changes go back by key. The query is prepared once for
    // the connection and the fields read, and run again for each block.
    LinesQuery& kept = KeptLinesQuery;
    try {
        const void* connection = d && d->IsOpen() ? d->Conn().get() : nullptr;
        const int fieldCount = TableRecordset->FieldCount();
        // The field count is compared as well as the connection and the field list, because a
        // table with other fields changes which columns can be asked for. Starting from an empty
        // LinesQuery also drops the pricing statement and the one of LastLineLaid, which are then
        // prepared again when needed.
        if (!kept.statement || kept.connection != connection || kept.fieldCount != fieldCount || kept.read != read) {
            kept = LinesQuery{};
            std::vector<int> columnOf(FieldCount, -1);
            QStringList names;
            // A field past the end of the table keeps -1 in columnOf and is later treated as Null.
            // The others get their position in the SELECT, which differs from their field number.
            for (int j : read)
                if (j < fieldCount) {
                    columnOf[size_t(j)] = int(names.size());
                    names << QLatin1Char('"') + TableRecordset->Fields(j).Name() + QLatin1Char('"');
                }
            kept.statement = std::make_shared<db::Statement>(*d, LinesSql(names));
            kept.connection = connection;
            kept.fieldCount = fieldCount;
            kept.read = read;
            kept.columnOf = std::move(columnOf);
            kept.columns = std::move(names);
        }
        // The same query with the pricing's columns it lacks after the fields, kept beside it; a
        // table without all of the pricing's fields is laid alone.
        if (LaysForPricing && !kept.priced)
            LogFailureOf("build-up: the pricing's columns of the lines", [&] {
                std::vector<int> at;
                // The pricing's columns are added behind the fields, so the positions in columnOf
                // hold for both statements. If this step fails, priced stays empty and the plain
                // statement is used.
                const QStringList more = ForMainOnly::Recalc::LaidLineColumns(*TableRecordset, kept.columnOf,
                                                                              int(kept.columns.size()), at);
                kept.priced = std::make_shared<db::Statement>(*d, LinesSql(kept.columns + more));
                kept.pricingColumns = std::move(at);
            });
    } catch (const basic::Error& e) {
        // A query that was only half set up must not be found again by the next block, so the
        // whole of it is dropped.
        kept = LinesQuery{};
        qCWarning(lcQuotewin) << "build-up: the task's lines were not found:" << e.what();
        return;
    }
    const std::vector<int>& columnOf = kept.columnOf;
    // A line's values as read: its numbers, the texts of the fields that hold texts, and which
    // are Null; read by type, a row makes no variant per field, and a text only when it is used.
    std::array<bool, FieldCount> textual{};
    for (int j : read)
        textual[size_t(j)] = StoredAsText(j) || j == DataTextString || j == FreeField || j == TimeUnit;
    std::array<double, FieldCount> number{};
    std::array<QString, FieldCount> text;
    std::array<bool, FieldCount> null{};
    std::array<bool, FieldCount> textRead{};
    std::vector<std::pair<int, sheet::CellValue>> rowCells;
    // One row above the block until a line is read, so that with no lines the closing steps have
    // an empty range of rows to go through.
    int lastRow = first - 1;
    int row = first;
    bool started = false;
    // The block's lines in one pass, each laid as it is read.
    const auto layLine = [&](const db::RowView& rs) {
        // Set before any cell is touched: from here on an error leaves a partly laid block and is
        // passed on to the caller, where an earlier one is only logged.
        started = true;
        lastRow = row;
        // Makes the text on first use and keeps it for the rest of the row. It reads from the row
        // at hand, so it must be called while that row is being laid.
        const auto textOf = [&](int j) -> const QString& {
            const size_t k = size_t(j);
            if (!textRead[k]) {
                textRead[k] = true;
                text[k] = null[k] ? QString() : rs.Text(columnOf[k]);
            }
            return text[k];
        };
        // Whether a text holds anything, without making it.
        const auto textEmpty = [&](int j) {
            // A text already made is asked directly, and a value that gives no bytes goes through
            // textOf; otherwise the length of the stored bytes is enough.
            std::string_view bytes;
            if (textRead[size_t(j)] || !rs.Utf8(columnOf[size_t(j)], bytes))
                return textOf(j).isEmpty();
            return bytes.empty();
        };
        // The arrays are shared by all rows, so each field read is set again here, including its
        // textRead mark; otherwise a line would show a text of the line before. A missing column
        // and a Null both give Null and, for numbers, 0.
        for (int j : read) {
            const size_t k = size_t(j);
            const int c = columnOf[k];
            if (textual[k]) {
                null[k] = c < 0 || rs.IsNull(c);
                textRead[k] = false;
            } else {
                double x = 0;
                null[k] = c < 0 || !rs.Number(c, x);
                number[k] = null[k] ? 0.0 : x;
            }
        }
        const auto num = [&](int j) { return number[size_t(j)]; };
        const int line = int(num(LineNumber));
        const int supplyKind = int(num(SupplyKind)), labourKind = int(num(TimeKind));

        enum class Role { Normal, Carrier, Folded } role = Role::Normal;
        QString marker;
        std::vector<std::pair<int, QVariant>> recordChanges;
        if (kinds) {
            // A line whose kind has no block of columns would lose its figures if it were folded,
            // so it keeps its own row. Kind 7 not shown with a price of 12 stays; the same kind
            // with no price, currency or discount and a coefficient of 0 or 1 does not hold the
            // line back.
            const bool supplyStays = !kindShown(0, supplyKind) &&
                                     (num(PricePerUnit) != 0 || num(LocalDouble) != 0 || num(PriceOff) != 0 ||
                                      !IsCoefficientOne(num(CoeffOnPrice)));
            const bool labourStays =
                !kindShown(1, labourKind) && (num(TimePerUnit) != 0 || !IsCoefficientOne(num(CoeffOnTime)));
            // The folding state of the record: 1 carries, 2 is folded into the carrier above,
            // anything else is an ordinary line. The state is cleared in the record when the line
            // has to stay in its own row.
            const int state = int(num(EncodingFreeNumField));
            if (supplyStays || labourStays) {
                if (state != 0)
                    recordChanges.emplace_back(EncodingFreeNumField, 0);
            } else if (state == 1) {
                // The carrier before this one is written back while carrierRow and carrierLine
                // still point to it.
                flushCarrier();
                role = Role::Carrier;
                marker = QStringLiteral("C");
                carrierRow = row;
                carrierLine = line;
                carrierStored.clear();
                carrierForced = num(FreeDouble2) != 0;
                for (int j : freeNumbers)
                    carrierStored.push_back(num(j));
            } else if (state == 2 && carrierRow > 0) {
                role = Role::Folded;
                marker = QStringLiteral("H");
            } else if (state == 2) {
                // A folded line with no carrier above it has no row to go into, so it becomes an
                // ordinary line here and in its record.
                recordChanges.emplace_back(EncodingFreeNumField, 0);
            } else {
                // An ordinary line ends the folding: the carrier is written back and closed, and
                // later lines in state 2 cannot reach past this one to it.
                flushCarrier();
                carrierRow = 0;
            }
        } else if (groups) {
            // Mark F opens a print group and G continues it. A line with any other mark, or a new
            // F, first closes the group at the row above, since the row at hand is no longer part
            // of it.
            const QChar mark = LineAttributes::GroupMark(LineAttributes::Read(null[FreeField] ? QVariant() : QVariant(textOf(FreeField))));
            if (mark == u'G') {
                marker = QStringLiteral("H");
            } else {
                closeGroup(row - 1);
                if (mark == u'F') {
                    groupFirst = row;
                    marker = QStringLiteral("C");
                }
            }
        }

        // The row's cells, gathered and then written in one pass.
        const bool folded = role == Role::Folded;
        rowCells.clear();
        // An empty text is still entered, as an empty value, so it takes part in the rule below
        // that the later of two values for a column stays.
        const auto putText = [&](int c, const QString& t) {
            rowCells.emplace_back(c, t.isEmpty() ? sheet::CellValue{} : sheet::CellValue::Text(t));
        };
        const auto putNumber = [&](int c, double x) { rowCells.emplace_back(c, sheet::CellValue::Number(x)); };
        if (!null[IndexForWholeMinute])
            putNumber(WholeIndexColumn, num(IndexForWholeMinute));
        putText(TaskKeyColumn, task);
        putNumber(LineColumn, line);
        if (!marker.isEmpty())
            putText(TheMarkerCol, marker);
        for (const CellPlan& p : cells) {
            const bool isNull = null[size_t(p.field)];
            if (isNull && p.show != Show::Memo)
                continue;
            // A folded line's totals and free numbers are added into the carrier's row further
            // down; shown here too, they would count twice in the column.
            if (folded && (p.show == Show::Total || p.show == Show::FreeNumber))
                continue;
            try {
                const double n = p.show == Show::Text || p.show == Show::Memo ? 0 : number[size_t(p.field)];
                switch (p.show) {
                case Show::Text:
                    putText(p.col, textOf(p.field));
                    break;
                case Show::Number:
                case Show::Total:
                    putNumber(p.col, n);
                    break;
                case Show::Currency:
                    // Currencies 1 to 99 are shown with their code, and the range also keeps the
                    // index within the slot's table. Any other value, such as 0, goes in as a
                    // plain number.
                    if (n >= 1 && n <= 99)
                        putText(p.col, KindCellText(int(n), slot.CurrencyCodes[size_t(n)]));
                    else
                        putNumber(p.col, n);
                    break;
                case Show::Kind:
                    // With kinds as columns the cell keeps the bare number for now: the pass after
                    // the read needs it to find the kind's block, and only then puts the name in
                    // its place.
                    if (!kinds && n >= 1 && n <= 99)
                        putText(p.col, KindCellText(int(n), p.field == SupplyKind ? slot.SupplyKindNames[size_t(n)]
                                                                                  : slot.HourlyRateNames[size_t(n)]));
                    else
                        putNumber(p.col, n);
                    break;
                case Show::Coefficient:
                    // A coefficient of 1 has no effect and is put in as 0, the same as one that
                    // was not given.
                    putNumber(p.col, n == 1 ? 0 : n);
                    break;
                case Show::ForcedPrice:
                    // -1 stands for a price forced to zero, which a plain 0 could not tell from no
                    // forced price; it is shown by its own text.
                    if (n == -1)
                        putText(p.col, ForcedZeroText(window_.SharedRoundedMinute));
                    else
                        putNumber(p.col, n);
                    break;
                case Show::Memo:
                    // The cell only tells that a text exists; the text itself stays in the record.
                    if (!isNull && !textEmpty(p.field))
                        putText(p.col, QStringLiteral("X"));
                    break;
                case Show::FreeNumber:
                    // Zeros are left out to keep the row clear, except on a carrier, whose cells
                    // are the base the folded lines are added to and flushCarrier compares.
                    if (n != 0 || role == Role::Carrier)
                        putNumber(p.col, n);
                    break;
                case Show::None:
                    break;
                }
            } catch (const basic::Error& e) {
                qCDebug(lcQuotewin) << "build-up: a cell was left out:" << e.what();
            }
        }
        // In column order; of two values for one column the later one stays, as two writes leave it.
        // Nearly in order already (the keys and the marker first): moved into place one by one.
        for (size_t i = 1; i < rowCells.size(); ++i)
            for (size_t j = i; j > 0 && rowCells[j - 1].first > rowCells[j].first; --j)
                std::swap(rowCells[j - 1], rowCells[j]);
        // The sort moves a value only past a greater column, so two values for one column keep the
        // order they were put in. Going from the end, the earlier one is removed: A then B for
        // column 6 leaves B.
        for (size_t i = rowCells.size(); i-- > 1;)
            if (rowCells[i - 1].first == rowCells[i].first)
                rowCells.erase(rowCells.begin() + std::ptrdiff_t(i - 1));
        LogFailureOf("build-up: a line's cells", [&] { book.Ranges().SetLaidRowValues(1, row, rowCells); });

        // A folded line's values go into the carrier's row.
        if (folded) {
            // In debug mode the folded rows stay visible, and their totals and free numbers are
            // not added to the carrier.
            if (!debug)
                book.Layout().SetRowHidden(row, row, true);
            // A forced price cannot stand on a line that has no visible row, so it is set to 0 in
            // the record and counted. The exception is a -1 under a carrier with a forced price of
            // its own: with 50 on the carrier, -1 is kept, while 20 is removed.
            if (num(FreeDouble2) != 0 && !(carrierForced && num(FreeDouble2) == -1)) {
                recordChanges.emplace_back(FreeDouble2, 0.0);
                ++RemovedForcedPrices;
            }
            // A supply block is four columns from c on: price per unit, currency, PriceOff and
            // coefficient. The last is filled only when it differs from 1. A kind outside 1 to 99
            // or without a block writes nothing.
            if (supplyKind >= 1 && supplyKind <= 99 && TheColOfSupplyKind[size_t(supplyKind)] > 0) {
                const int c = TheColOfSupplyKind[size_t(supplyKind)];
                const int currency = int(num(LocalDouble));
                book.SetNumberSRC(1, carrierRow, c, num(PricePerUnit));
                if (currency >= 1 && currency <= 99)
                    book.SetTextSRC(1, carrierRow, c + 1, KindCellText(currency, slot.CurrencyCodes[size_t(currency)]));
                else
                    book.SetNumberSRC(1, carrierRow, c + 1, currency);
                book.SetNumberSRC(1, carrierRow, c + 2, num(PriceOff));
                if (num(CoeffOnPrice) != 1)
                    book.SetNumberSRC(1, carrierRow, c + 3, num(CoeffOnPrice));
            }
            // A labour block is three columns from c on: time per unit, its unit and the
            // coefficient. One folded line may fill both a supply block and a labour block of the
            // same carrier.
            if (labourKind >= 1 && labourKind <= 99 && TheColOfLabourKind[size_t(labourKind)] > 0) {
                const int c = TheColOfLabourKind[size_t(labourKind)];
                book.SetNumberSRC(1, carrierRow, c, num(TimePerUnit));
                book.SetTextSRC(1, carrierRow, c + 1, textOf(TimeUnit));
                if (num(CoeffOnTime) != 1)
                    book.SetNumberSRC(1, carrierRow, c + 2, num(CoeffOnTime));
            }
            if (!debug) {
                // Added to what the carrier's cell holds, so several folded lines build up: a
                // carrier at 100 with lines of 20 and 5 ends at 125.
                for (Field f : Totals)
                    if (const int c = col(f); c > 0 && !null[size_t(f)])
                        book.SetNumberSRC(1, carrierRow, c, book.NumberSRC(1, carrierRow, c) + num(f));
                for (int j : freeNumbers)
                    if (num(j) != 0) {
                        const int c = col(j);
                        book.SetNumberSRC(1, carrierRow, c, book.NumberSRC(1, carrierRow, c) + num(j));
                        // The number now belongs to the carrier, whose record takes the sum in
                        // flushCarrier. Were it left here, the next laying of the block would add
                        // it to the carrier once more.
                        recordChanges.emplace_back(j, 0.0);
                    }
            }
        } else if (groups && marker == QLatin1String("H")) {
            // A member's amounts go to the group's first row when the group closes, so its own row
            // is hidden and locked completely.
            book.Layout().SetRowHidden(row, row, true);
            lockRow(row, {});
        } else if (groups && marker == QLatin1String("C")) {
            // On the first row of a group only the describing fields and the quantity stay open,
            // as the other figures come from the members.
            lockRow(row, {Quantity, Unit, Description, Supplier, Reference, Familly, UserDefinedField});
        }
        if (!recordChanges.empty()) {
            std::vector<Write> writes;
            for (const auto& [field, value] : recordChanges)
                writes.push_back({line, field, value});
            writeFields("build-up: a folded line's record", std::move(writes));
        }
        // Queued right after this line's own changes, so the zero of the folded line and the
        // raised number of the carrier stand next to each other in the order of writing.
        if (folded)
            flushCarrier();
        ++row;
    };
    const auto writeWaiting = [&] {
        // Must come first: once reading is false, writeFields goes straight to the table, as the
        // last flushCarrier below needs.
        reading = false;
        for (const Waiting& w : waiting)
            write(w.what, w.writes);
        waiting.clear();
    };
    reading = true;
    try {
        // Held for the read, whatever the lay does to the kept query meanwhile.
        const bool priced = LaysForPricing && kept.priced;
        const std::shared_ptr<db::Statement> lines = priced ? kept.priced : kept.statement;
        const std::vector<int>& pricingColumns = kept.pricingColumns;
        lines->SetText(1, task);
        // The limit is the block's own number of rows, so that lines added to the task meanwhile
        // cannot run over the rows below the block.
        lines->SetInteger(2, count);
        if (priced)
            ForMainOnly::Recalc::StartLaidLines(task, count, *d);
        lines->Read([&](const db::RowView& rs) {
            // The pricing takes the row before it is laid, from the same read, so both work on the
            // values as stored and not on the changes still waiting.
            if (priced)
                ForMainOnly::Recalc::LaidLineRead(rs, pricingColumns);
            layLine(rs);
            return true;
        });
        // The waiting writes come after: they refuse the handover.
        if (priced)
            ForMainOnly::Recalc::EndLaidLines();
    } catch (const basic::Error& e) {
        // The pricing must not go on with part of the lines, so what it was given is dropped. The
        // waiting writes are still made, because the rows already laid show their result.
        ForMainOnly::Recalc::DropLaidLines();
        writeWaiting();
        if (started)
            throw;
        qCWarning(lcQuotewin) << "build-up: the task's lines were not found:" << e.what();
        return;
    }
    writeWaiting();
    // The last carrier and the last group have no following line to close them, so it is done
    // here. The group ends at the last row really laid, which may lie above the block's planned
    // end.
    flushCarrier();
    closeGroup(lastRow);
    const int last = first + count - 1;

    // Kinds as columns: each line's own block reads its own cells; kinds then show by name.
    if (kinds) {
        // The order of sources is the order of the columns in a block: the first source belongs to
        // the block's own column, the next to the one beside it.
        struct Reading {
            Field kind;
            const std::array<int16_t, 100>& blocks;
            std::vector<Field> sources;
            const std::array<QString, 100>& names;
        };
        const Reading readings[] = {
            {SupplyKind, TheColOfSupplyKind, {PricePerUnit, LocalDouble, PriceOff, CoeffOnPrice}, slot.SupplyKindNames},
            {TimeKind, TheColOfLabourKind, {TimePerUnit, TimeUnit, CoeffOnTime}, slot.HourlyRateNames},
        };
        // Each kind cell reads its source on its own row: one formula per block column, written
        // at its first row and copied down to the others (compiled once, registered in one pass),
        // where tens of thousands of cells each parsed their own text.
        std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> cellsOf; // (column, source)
        for (const Reading& k : readings) {
            const int kindCol = col(k.kind);
            if (kindCol <= 0)
                continue;
            for (int row = first; row <= lastRow; ++row) {
                // The number must be read before the name replaces it further down; afterwards the
                // cell holds text.
                const int kind = int(book.NumberSRC(1, row, kindCol));
                if (kind < 1 || kind > 99)
                    continue;
                const int block = k.blocks[size_t(kind)];
                // Rows marked H had their figures put into the carrier's row, so they get the
                // kind's name but no formulas. A kind without a block likewise only gets its name.
                if (block > 0 && book.TextSRC(1, row, TheMarkerCol) != QLatin1String("H"))
                    for (size_t o = 0; o < k.sources.size(); ++o)
                        if (const int source = col(k.sources[o]); source > 0)
                            cellsOf[{block + int(o), source}].emplace_back(row, block + int(o));
                book.SetTextSRC(1, row, kindCol, KindCellText(kind, k.names[size_t(kind)]));
            }
        }
        std::vector<sheet::WorkbookRanges::CopiedFormula> formulas;
        formulas.reserve(cellsOf.size());
        // The rows were gathered from top to bottom, so the front cell is the first row. With
        // source column 5 and first row 12 the text is E12, and the copy on row 13 reads E13. The
        // braces are evaluated from left to right, so front is read before the cells are moved
        // away.
        for (auto& [where, cells] : cellsOf)
            formulas.push_back({Wendrix::GetColumnLetters(where.second) + QString::number(cells.front().first),
                                std::move(cells)});
        LogFailureOf("build-up: a kind cell's formula",
                     [&] { book.Ranges().SetFormulasCopiedToCells(1, formulas); });
    }

    // The layout's formula columns: written for row 2, moved to the block's first line by the
    // formula engine and copied down.
    if (TheMinuteHandlesFormulas) {
        const BookSheets sheets(book);
        const int sheetId = book.SheetId(1);
        for (int c = 4; c <= TheLastBoundCol; ++c) {
            const int field = GetTheStoredColInt(c);
            // Only the free number fields take a formula from the layout.
            if (field < FirstFreeNumber || field > LastField)
                continue;
            QString formula = basic::Trim(slot.MinuteColumns[size_t(field)].formula);
            if (formula.isEmpty())
                continue;
            // A leading @ asks for the column to be summed and is no part of the formula: @=D2*3
            // records the column and leaves D2*3. It has to go before the equals sign is looked
            // for, as it stands in front of it.
            if (formula.startsWith(QLatin1Char('@'))) {
                formula.remove(0, 1);
                SummedFormulaColumns.push_back(c);
            }
            if (formula.startsWith(QLatin1Char('=')))
                formula.remove(0, 1);
            try {
                // The translation shifts relative references by the distance between the two rows:
                // D2*E2 in a block starting at row 10 becomes D10*E10, and the copy below
                // continues with D11*E11.
                const QString moved = sheet::formula::TranslateFormulaText(
                    basic::Trim(formula), {sheetId, kFormulaRow, c}, {sheetId, first, c}, sheets);
                book.SetFormulaSRC(1, first, c, moved);
                if (count > 1)
                    book.Ranges().CopyCells(1, sheet::Range{first + 1, c, last, c}, book, 1,
                                            sheet::Range::Cell(first, c), sheet::CopyKind::Formulas);
            } catch (const basic::Error& e) {
                // An invalid formula leaves its cells as they were.
                qCDebug(lcQuotewin) << "build-up: a column formula was left out:" << e.what();
            }
            // Outside the try, so the column's cells are locked even when its formula could not be
            // used.
            book.Formats().FormatRange(1, sheet::Range{first, c, last, c},
                                       [](sheet::CellFormat& f) { f.locked = true; });
        }
    }
    // The range is the block's full number of rows, not just those that were read.
    int32_t from = first, to = last;
    DisplayAttribs(from, to, false);
}
