// The refresh of the environment's figures: the build-up sheets priced as the pricing mode asks,
// then the walk over the leaf tasks of the quotation in screen order, which sums their lines (each
// times its task's internal quantity) per kind, currency, manufacturer, family and user field, and
// the writing of those sums into the statistics sheets with the names the users' formulas read.
#include "quotewin/environment/PosteEnvironment.h"

#include "core/ForMainOnly_Slots.h"
#include "core/MainWindowLink.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/db/Collation.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/db/TextReuse.h"
#include "platform/db/Values.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/windows/WindowLock.h"
#include "printing/Recalcul.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/EnvironCellMap.h"
#include "quotewin/environment/EnvironFigures.h"
#include "quotewin/environment/EnvironFigures_Walk.h"
#include "quotewin/environment/EnvironSteps.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/environment/RefreshEnv.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QElapsedTimer>
#include <QHash>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace EnvironCellMap;
namespace Fig = EnvironFigures;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// In pricing mode 0 the sheets are priced only when the first task in screen order is marked
// wrong or the bill's total reads "#N/A"; the task cursor is put back where it was.
bool SheetsNeedPricing(PosteState& state) {
    bool needed = false;
    LogFailureOf("environment: the state of the first task", [&] {
        db::Recordset& tasks = *state.WPRCloneRecordset;
        const QString index = tasks.Index();
        const QString bookmark = tasks.BOF() || tasks.EOF_() ? QString() : tasks.Bookmark();
        tasks.SetIndex(QStringLiteral("ScreenIndex"));
        if (tasks.RecordCount() > 0) {
            tasks.MoveFirst();
            needed = !tasks.Fields(QStringLiteral("WPRDataIsWrong")).IsNull() &&
                     tasks.Fields(QStringLiteral("WPRDataIsWrong")).asInt() != 0;
        }
        tasks.SetIndex(index);
        if (!bookmark.isEmpty())
            tasks.SetBookmark(bookmark);
    });
    LogFailureOf("environment: the bill's total", [&] {
        if (state.BillBook && state.BillBook->TextSRC(1, 3, 6) == QLatin1String("#N/A"))
            needed = true;
    });
    return needed;
}

void OverflowMessage(int list) {
    const QString cr = QStringLiteral("\r");
    QString text;
    switch (list) {
    case 1:
        text = T("Votre devis contient plus de 250 fabricants") + cr + T("différents. Zexora ne peut les lister") +
               cr + T("tous dans la feuille d'environnement. Seuls les") + cr + T("250 premiers seront listés.");
        break;
    case 2:
        text = T("Votre devis contient plus de 250 familles") + cr + T("différentes. Zexora ne peut les lister") +
               cr + T("toutes dans la feuille d'environnement. Seules") + cr +
               T("les 250 premières seront listées.");
        break;
    default:
        text = T("Votre devis contient plus de 250 champs") + cr +
               T("'utilisateur' différents. Zexora ne peut les lister") + cr +
               T("tous dans la feuille d'environnement. Seuls") + cr + T("les 250 premiers seront listés.");
        break;
    }
    ui::MsgBox(text, ui::vbExclamation, QString());
}

// A leaf task the walk counts: its internal quantity, its place in screen order and in the tree.
struct CountedTask {
    double quantity = 0;
    uint64_t rank = 0;
    int16_t position = 0;
    bool operator==(const CountedTask&) const = default;
};

// The sums of the last walk over the lines, before their lists were cut to size, with what they
// were made of: the same lines of the same file (whatever was written in its other tables), the
// same counted tasks and the same options and rates give the same sums, so a refresh after a
// recalculation that changed nothing reads no line again.
struct LastLines {
    Fig::RowsMark rows;
    QHash<QString, CountedTask> tasks;
    std::array<double, 100> hourlyRates{};
    std::array<int16_t, 100> hourlyCurrencies{};
    Fig::Sums sums;
};
LastLines lastLines;

bool SameOptions(const Fig::Sums& a, const Fig::Sums& b) {
    return a.makersOn == b.makersOn && a.familiesOn == b.familiesOn && a.userFieldsOn == b.userFieldsOn &&
           a.customCounted == b.customCounted;
}

// What the sums read of a line, from rows of `Columns()` then the counted custom columns.
class LineReader {
public:
    LineReader(const Fig::Sums& sums) : sums_(sums) {
        for (int j = 0; j < Fig::CustomColumns; ++j)
            if (sums.customCounted[size_t(j)])
                custom_.push_back(j);
    }
    QString Columns() const {
        QString sql = QStringLiteral(
            "TaskIndex, LineNumber, Quantity, SupplyKind, TotalSupply, CoeffOnPrice, PriceOff, PricePerUnit, "
            "LocalDouble, TimeKind, TimePerUnit, TotalTime, TotalAmountForTime, CoeffOnTime, Supplier, Familly, "
            "UserDefinedField");
        for (int j : custom_)
            sql += QStringLiteral(", FreeUSERNumField%1").arg(j + 1, 2, 10, QLatin1Char('0'));
        return sql;
    }
    // The row's task index.
    const QString& Task(const db::RowView& r) { return taskText_.Text(r, 0); }
    // The line of task `task` added to the sums, unless its quantity is 0.
    void Add(const db::RowView& r, const CountedTask& task, Fig::Sums& sums, const QuotationSlot& slot) {
        // A number, 0 for a Null, with one look at the column.
        const auto number = [&r](int column) {
            double value = 0;
            r.Number(column, value);
            return value;
        };
        Fig::Line& l = line_;
        l.quantity = number(2);
        if (l.quantity == 0)
            return;
        l.place = (task.rank << 16) | uint64_t(number(1));
        l.supplyKind = int(number(3));
        l.totalSupply = number(4);
        l.coeffOnPrice = number(5);
        l.priceOff = number(6);
        l.pricePerUnit = number(7);
        l.currencyLine = int(number(8));
        l.timeKind = int(number(9));
        l.timePerUnit = number(10);
        l.totalTime = number(11);
        l.totalAmountForTime = number(12);
        l.coeffOnTime = number(13);
        l.supplier = sums_.makersOn ? supplierText_.Text(r, 14) : QString();
        l.family = sums_.familiesOn ? familyText_.Text(r, 15) : QString();
        l.userField = sums_.userFieldsOn ? userFieldText_.Text(r, 16) : QString();
        for (size_t k = 0; k < custom_.size(); ++k) {
            const int column = int(17 + k);
            l.custom[size_t(custom_[k])] = r.IsNull(column) ? std::nullopt : std::optional<double>(number(column));
        }
        sums.Add(l, task.quantity, slot);
    }

private:
    const Fig::Sums& sums_;
    std::vector<int> custom_;
    Fig::Line line_;
    // The lines of a task repeat its index, and many their maker, family and user field.
    db::TextReuse taskText_, supplierText_, familyText_, userFieldText_;
};

// The build-up lines of the counted tasks read in one pass in the order of the table's key (a
// task's lines by number, the tasks in the order of their keys) and added to the sums as they
// come, each with its task's place in screen order; `shown` is told each task whose lines come.
// Walking the key's index looks up each line's row apart, but keeping every counted line to sort
// it in memory costs more than those lookups once the lines really count.
void ReadAndAddLines(db::Database& database, const QHash<QString, CountedTask>& tasks, Fig::Sums& sums,
                     const QuotationSlot& slot, const std::function<void(int16_t)>& shown) {
    LineReader reader(sums);
    const QString sql = QStringLiteral("SELECT ") + reader.Columns() +
                        QStringLiteral(" FROM Minute WHERE LineNumber BETWEEN 1 AND 9999 ORDER BY TaskIndex, LineNumber");
    QString lastTask;
    const CountedTask* task = nullptr;
    database.ReadRows(sql, {}, [&](const db::RowView& r) {
        const QString& index = reader.Task(r);
        if (lastTask.isNull() || index != lastTask) {
            lastTask = index;
            const auto found = tasks.constFind(index);
            task = found == tasks.constEnd() ? nullptr : &*found;
            if (task && shown)
                shown(task->position);
        }
        if (task)
            reader.Add(r, *task, sums, slot);
    });
}

// The lines of the counted tasks added as ReadAndAddLines adds them from the file, those that the
// walk which has just priced them kept taken from it: the same values in the same order (the
// tasks in the order of their keys under the file's collation, each task's lines by number), so
// the same sums to the last bit. A task whose lines the walk did not keep (it wrote none before
// it, or was not priced) is read alone, its rows in the order the key's index gives them. False,
// having added nothing, when the walk's lines cannot stand for the file's: the rows moved since,
// two counted keys the collation does not tell apart (the file's order mixes their lines), a list
// or a custom column the walk did not read, or most tasks to read anyway.
bool AddWalkedLines(db::Database& database, const Fig::RowsMark& now, const QHash<QString, CountedTask>& tasks,
                    Fig::Sums& sums, const QuotationSlot& slot, const std::function<void(int16_t)>& shown) {
    const Fig::WalkedLines& walk = Fig::LastWalk();
    if (!walk.Valid(now) || (sums.makersOn && !walk.makers) || (sums.familiesOn && !walk.families) ||
        (sums.userFieldsOn && !walk.userFields))
        return false;
    for (const bool counted : sums.customCounted)
        if (counted)
            return false;
    struct Keyed {
        const QString* key;
        const CountedTask* task;
        const std::vector<Fig::WalkedLine>* lines;
    };
    std::vector<Keyed> order;
    order.reserve(size_t(tasks.size()));
    size_t missing = 0;
    for (auto it = tasks.constBegin(); it != tasks.constEnd(); ++it) {
        const std::vector<Fig::WalkedLine>* lines = walk.Of(it.key());
        if (!lines)
            ++missing;
        order.push_back(Keyed{&it.key(), &it.value(), lines});
    }
    if (2 * missing > order.size())
        return false;
    std::sort(order.begin(), order.end(),
              [](const Keyed& a, const Keyed& b) { return db::compareText(*a.key, *b.key) < 0; });
    for (size_t i = 1; i < order.size(); ++i)
        if (db::compareText(*order[i - 1].key, *order[i].key) == 0)
            return false;
    LineReader reader(sums);
    // Per list, the entry and the trimmed name of each text the walk numbered, found at its first
    // line: the lines name few makers, families and user fields, each looked up once.
    struct Known {
        std::vector<int> entries;
        std::vector<QString> names;
    };
    std::array<Known, 3> known;
    Fig::NameList* const lists[] = {&sums.makers, &sums.families, &sums.userFields};
    const auto entryOf = [&](size_t k, int text, uint64_t place, QString& name) {
        Known& kn = known[k];
        if (size_t(text) >= kn.entries.size()) {
            kn.entries.resize(size_t(text) + 1, -2);
            kn.names.resize(size_t(text) + 1);
        }
        if (kn.entries[size_t(text)] == -2) {
            kn.names[size_t(text)] = walk.Text(text).trimmed();
            kn.entries[size_t(text)] = lists[k]->IndexOf(kn.names[size_t(text)], place);
        }
        name = kn.names[size_t(text)];
        return kn.entries[size_t(text)];
    };
    const QString sql = QStringLiteral("SELECT ") + reader.Columns() +
                        QStringLiteral(" FROM Minute WHERE TaskIndex = ?1 AND LineNumber BETWEEN 1 AND 9999 "
                                       "ORDER BY LineNumber, _rid");
    Fig::Line l;
    for (const Keyed& k : order) {
        if (!k.lines) {
            bool first = true;
            database.ReadRows(sql, {*k.key}, [&](const db::RowView& r) {
                // Other spellings of the key the comparison lets in are no lines of this task.
                if (reader.Task(r) != *k.key)
                    return;
                if (first && shown)
                    shown(k.task->position);
                first = false;
                reader.Add(r, *k.task, sums, slot);
            });
            continue;
        }
        if (!k.lines->empty() && shown)
            shown(k.task->position);
        for (const Fig::WalkedLine& w : *k.lines) {
            l.quantity = w.quantity;
            if (l.quantity == 0)
                continue;
            l.place = (k.task->rank << 16) | uint64_t(w.lineNumber);
            l.supplyKind = int(w.supplyKind);
            l.totalSupply = w.totalSupply;
            l.coeffOnPrice = w.coeffOnPrice;
            l.priceOff = w.priceOff;
            l.pricePerUnit = w.pricePerUnit;
            l.currencyLine = int(w.currencyLine);
            l.timeKind = int(w.timeKind);
            l.timePerUnit = w.timePerUnit;
            l.totalTime = w.totalTime;
            l.totalAmountForTime = w.totalAmountForTime;
            l.coeffOnTime = w.coeffOnTime;
            const bool on[] = {sums.makersOn, sums.familiesOn, sums.userFieldsOn};
            QString* names[] = {&l.supplier, &l.family, &l.userField};
            for (size_t list = 0; list < 3; ++list) {
                if (on[list]) {
                    l.entries[list] = entryOf(list, w.texts[list], l.place, *names[list]);
                } else {
                    l.entries[list] = -2;
                    *names[list] = QString();
                }
            }
            sums.Add(l, k.task->quantity, slot);
        }
    }
    return true;
}

// The lines added as ReadAndAddLines adds them, or as the walk that has just priced them kept
// them, or the sums of the last refresh taken again when nothing they were made of has changed.
void AddLines(db::Database& database, const QHash<QString, CountedTask>& tasks, Fig::Sums& sums,
              const QuotationSlot& slot, const std::function<void(int16_t)>& shown) {
    LastLines now;
    const bool marked = now.rows.Take(database);
    // The walk's lines serve one refresh: later ones read the file or take these sums again.
    auto walkUsed = qScopeGuard([] { Fig::LastWalk().Clear(); });
    if (marked && lastLines.rows.SameLines(now.rows) && lastLines.tasks == tasks && SameOptions(lastLines.sums, sums) &&
        lastLines.hourlyRates == slot.HourlyRateValues && lastLines.hourlyCurrencies == slot.HourlyRateCurrencies) {
        sums = lastLines.sums;
        return;
    }
    lastLines = LastLines();
    const Fig::Sums empty = sums;
    if (!marked || !AddWalkedLines(database, now.rows, tasks, sums, slot, shown)) {
        sums = empty;
        ReadAndAddLines(database, tasks, sums, slot, shown);
    }
    // Kept only when nothing moved the rows while they were read.
    Fig::RowsMark after;
    if (!marked || !after.Take(database) || !now.rows.Same(after))
        return;
    now.tasks = tasks;
    now.hourlyRates = slot.HourlyRateValues;
    now.hourlyCurrencies = slot.HourlyRateCurrencies;
    now.sums = sums;
    lastLines = std::move(now);
}

// Figures are written as entries, which are read back under the regional settings like the user's
// typing: with the point where they use a comma, they would stay text and drop out of every sum.
QString Amount(double value) {
    return basic::Format(value, QStringLiteral("0.00"));
}

// The label of a labour kind's name: up to three leading parts ending in "]" removed.
QString KindLabel(QString name) {
    for (int k = 0; k < 3; ++k) {
        const int bracket = name.indexOf(u']');
        if (bracket < 0)
            break;
        name = name.mid(bracket + 1).trimmed();
    }
    return name;
}

void SetRowShown(sheet::Workbook& book, int s, int row, bool shown) {
    book.Layout().SetRowHeight(row, row, shown ? StandardRowHeight : 0, s);
}

void Orange(sheet::Workbook& book, int s, const sheet::Range& range, bool locked) {
    book.Formats().FormatRange(s, range, [&](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = book.Formats().MakeColor(locked ? White : LightOrange);
        f.locked = locked;
    });
}

void AtLeastFourKinds(std::array<bool, Fig::Kinds>& shown) {
    int count = 0;
    for (bool s : shown)
        count += s ? 1 : 0;
    for (int k = 0; k < Fig::Kinds && count < 4; ++k)
        if (!shown[size_t(k)]) {
            shown[size_t(k)] = true;
            ++count;
        }
}

// The names the refresh defines, removed before it defines them again.
void DeleteListNames(sheet::Workbook& book) {
    QStringList names;
    for (const auto& [key, entry] : book.DefinedNames().Names())
        for (const NamePrefix& p : ListNamePrefixes)
            if (entry.name.startsWith(QLatin1String(p.prefix), Qt::CaseInsensitive))
                names << entry.name;
    for (const QString& name : names)
        LogFailureOf("environment: a list name", [&] { book.DefinedNames().DeleteDefinedName(name); });
}

void DefineListName(sheet::Workbook& book, const NamePrefix& prefix, const QString& entry, int row) {
    const ListName n = ListEntryName(prefix, entry, row);
    LogFailureOf("environment: a list name",
                 [&] { book.DefinedNames().SetDefinedName(n.name, n.definition); });
}

void WriteLabour(sheet::Workbook& book, const Fig::Sums& sums, const QuotationSlot& slot) {
    const int s = LabourSheet;
    double totalHours = 0, totalCost = 0;
    for (int k = 0; k < Fig::Kinds; ++k) {
        const int r = k + EntryRowOffset;
        const QString& name = slot.HourlyRateNames[size_t(k)];
        if (k >= 1)
            book.SetTextSRC(s, r, 2, KindLabel(name));
        const double hours = sums.hours[size_t(k)];
        SetRowShown(book, s, r, k == 0 || hours != 0);
        book.SetEntrySRC(s, r, 4, Amount(hours));
        book.SetEntrySRC(s, r, 3, Amount(sums.labourCost[size_t(k)]));
        const double perUnit = slot.HourlyRateUnitsPerHour[size_t(k)];
        book.SetEntrySRC(s, r, 5,
                         perUnit == 0 ? QStringLiteral("0") : basic::Format(hours / perUnit, QStringLiteral("0.0000")));
        const int bracket = name.indexOf(u']');
        if (bracket > 0)
            book.SetTextSRC(s, r, LabourUnitCol, name.mid(1, bracket - 1).trimmed());
        totalHours += hours;
        totalCost += sums.labourCost[size_t(k)];
    }
    book.SetEntrySRC(s, 106, 3, Amount(totalHours));
    book.SetEntrySRC(s, 108, 3, Amount(totalCost));
    book.Display().SetFrozenPanes(3, 0, s);
}

double WriteSupply(sheet::Workbook& book, const Fig::Sums& sums, const QuotationSlot& slot) {
    const int s = SupplySheet;
    Orange(book, s, sheet::Range{5, 6, 103, 6}, false);
    Orange(book, s, sheet::Range::Cell(4, 6), true);
    double total = 0;
    for (int k = 0; k < Fig::Kinds; ++k) {
        const int r = k + EntryRowOffset;
        const double cost = sums.supplyCost[size_t(k)];
        book.SetEntrySRC(s, r, 3, Amount(cost));
        book.SetEntrySRC(s, r, 5, Amount(sums.preNegotiationCost[size_t(k)]));
        if (k >= 1)
            book.SetTextSRC(s, r, 2, slot.SupplyKindNames[size_t(k)]);
        SetRowShown(book, s, r, k == 0 || cost != 0);
        total += cost;
        const QString n = QString::number(r);
        book.SetFormulaSRC(s, r, 6,
                           QStringLiteral("IF(E%1<>0,ROUND((E%1-C%1)/E%1,4),0)").arg(n));
    }
    book.SetEntrySRC(s, 106, 3, Amount(total));
    return total;
}

void WriteMakers(sheet::Workbook& book, const Fig::Sums& sums, bool on, double totalSupply) {
    const int s = MakerSheet;
    if (!on) {
        book.Layout().SetRowHeight(FirstListRow, UnnamedRow, 0, s);
        return;
    }
    Orange(book, s, sheet::Range{FirstListRow, 6, LastListRow, 6}, false);
    Orange(book, s, sheet::Range::Cell(UnnamedRow, 6), true);
    int last = 0;
    for (int i = 0; i < Fig::ListEntries; ++i) {
        const int r = i + FirstListRow;
        const Fig::Named* entry = i < int(sums.makers.entries.size()) ? &sums.makers.entries[size_t(i)] : nullptr;
        const QString name = entry ? entry->name.trimmed().toUpper() : QString();
        book.SetTextSRC(s, r, 1, name);
        SetRowShown(book, s, r, !name.isEmpty());
        if (!name.isEmpty())
            last = r;
        book.SetEntrySRC(s, r, 3, Amount(entry ? entry->preNegotiation : 0));
        book.SetEntrySRC(s, r, 4, Amount(entry ? entry->negotiated : 0));
        book.SetEntrySRC(s, r, 2, Amount(entry ? entry->listAmount : 0));
        book.SetFormulaSRC(s, r, 6, QStringLiteral("IF(C%1<>0,ROUND((C%1-D%1)/C%1,4),0)").arg(r));
    }
    book.Display().SetFrozenPanes(3, 0, s);
    book.SetEntrySRC(s, UnnamedRow, 4, Amount(sums.makers.unnamed.negotiated));
    book.SetEntrySRC(s, UnnamedRow, 3, Amount(sums.makers.unnamed.preNegotiation));
    book.SetEntrySRC(s, UnnamedRow, 2, Amount(sums.makers.unnamed.listAmount));
    book.SetEntrySRC(s, 257, 2, Amount(totalSupply));
    if (last > FirstListRow) {
        book.Ranges().Sort(s, sheet::Range{FirstListRow, 1, last, 6}, true, {sheet::SortKey{1, true}});
        book.Formats().FormatRange(s, sheet::Range{FirstListRow + 1, 1, last, 6}, [](sheet::CellFormat& f) {
            f.borders[sheet::kTop] = sheet::BorderSide{};
        });
    }
    // Each name points at its own manufacturer's row once the rows are in their order.
    for (int r = FirstListRow; r <= last; ++r) {
        const QString name = book.TextSRC(s, r, 1);
        if (!name.isEmpty())
            DefineListName(book, MakerNames, name, r);
    }
    SetRowShown(book, s, UnnamedRow, true);
}

// "0" entered into a cell, unless the cell holds that number already: a list's hundred kind
// columns are mostly zeros from one refresh to the next, and a cell entered again with its own
// value would be parsed and recalculated, with all that reads it, for nothing.
void EnterZero(sheet::Workbook& book, int s, int r, int c) {
    if (!book.HasFormulaSRC(s, r, c)) {
        const sheet::CellValue held = book.ValueSRC(s, r, c);
        if (held.kind == sheet::CellKind::Number && held.number == 0 && !std::signbit(held.number) &&
            book.Formats().NumberFormatSRC(s, r, c) != u"@")
            return;
    }
    book.SetEntrySRC(s, r, c, QStringLiteral("0"));
}

void WriteList(sheet::Workbook& book, const Fig::NameList& list, const NamePrefix& prefix, bool on) {
    const int s = prefix.sheet;
    if (!on) {
        book.Layout().SetRowHeight(FirstListRow, UnnamedRow, 0, s);
        book.Layout().SetColWidth(ListNarrowColumns.col1, ListNarrowColumns.col2, ListNarrowColumns.width, s);
        book.Layout().SetColWidth(ListGoneColumns.col1, ListGoneColumns.col2, ListGoneColumns.width, s);
        book.Display().SetFrozenPanes(3, 0, s);
        return;
    }
    const auto hoursRow = [&](int r, const Fig::Named* entry) {
        for (int t = 0; t < Fig::Kinds; ++t) {
            if (entry && list.kindShown[size_t(t)])
                book.SetEntrySRC(s, r, t + 3, basic::Format(entry->hours[size_t(t)]));
            else
                EnterZero(book, s, r, t + 3);
        }
    };
    for (int i = 0; i < Fig::ListEntries; ++i) {
        const int r = i + FirstListRow;
        const Fig::Named* entry = i < int(list.entries.size()) ? &list.entries[size_t(i)] : nullptr;
        const QString name = entry ? entry->name.trimmed() : QString();
        book.SetTextSRC(s, r, 1, name);
        SetRowShown(book, s, r, !name.isEmpty());
        hoursRow(r, name.isEmpty() ? nullptr : entry);
        if (!name.isEmpty())
            DefineListName(book, prefix, name, r);
        book.SetEntrySRC(s, r, 2, Amount(entry ? entry->negotiated : 0));
    }
    book.Display().SetFrozenPanes(3, 0, s);
    book.SetEntrySRC(s, UnnamedRow, 2, Amount(list.unnamed.negotiated));
    hoursRow(UnnamedRow, &list.unnamed);
    SetRowShown(book, s, UnnamedRow, true);
    for (int t = 0; t < Fig::Kinds; ++t)
        book.Layout().SetColWidth(t + 3, t + 3, list.kindShown[size_t(t)] ? 2560 : 0, s);
}

// The sheet's rows hidden and shown by the markers of the column that "{SCANROWS}" heads.
void ApplyRowMarkers(sheet::Workbook& book, int s) {
    int column = 0;
    for (int c = 1; c <= MarkerLastColumn && column == 0; ++c)
        if (RowMarkerOf(book.TextSRC(s, MarkerScanRow, c)) == RowMarker::ScanRows)
            column = c;
    if (column == 0)
        return;
    const int last = book.LastUsedRow(s);
    for (int r = 1; r <= last; ++r) {
        const RowMarker marker = RowMarkerOf(book.TextSRC(s, r, column));
        if (marker == RowMarker::HideRow)
            book.Layout().SetRowHeight(r, r, 0, s);
        else if (marker == RowMarker::ShowRow)
            book.Layout().SetRowHeight(r, r, StandardRowHeight, s);
    }
}

} // namespace

void PosteEnvironment::GetAllDataForEnvironnement(bool letSheetHidden) {
    if (EnvironBusy)
        return;
    EnvironBusy = true;
    auto notBusy = qScopeGuard([this] { EnvironBusy = false; });
    sheet::Workbook& book = Book();
    const bool painting = book.RepaintOn();
    book.SetRepaint(false);
    window_.Frame6->setVisible(false);
    if (window_.TheWhereAmIStringValue != QLatin1String("B"))
        window_.Frame10->setVisible(false);

    PosteBuildUp& buildUp = window_.BuildUp();
    if (!state_.TaskCurrentlyOpen.isEmpty() && window_.F1Book1(2) && window_.F1Book1(2)->isVisible()) {
        LogFailureOf("environment: the open sheet closed", [&] { buildUp.CloseTheTask(true, true, false); });
        ui::DoEvents();
    }
    LogFailureOf("environment: the fixed names", [&] { AssignLockedNames(); });
    std::optional<ui::BusyCursor> hourglass(std::in_place);
    QWidget* grid = window_.F1Book1(1);
    const bool gridShown = grid && grid->isVisible();
    if (grid)
        grid->setVisible(false);
    if (window_.Combo1)
        window_.Combo1->setVisible(false);

    bool recalculated = false;
    if (window_.PVMode < 1) {
        // The cost step of a global recalculation has just priced every sheet: the bill it has not
        // recalculated yet reads "#N/A", which is no reason to price them all a second time.
        const bool justPriced = state_.FromCalculGlobal && state_.CalcReallyEverything;
        if (!justPriced && SheetsNeedPricing(state_))
            ForMainOnly::RunRecalculation(0);
    } else {
        std::optional<ui::WindowLockGuard> lock;
        if (!FormMDIEnv)
            lock.emplace(ForMainOnly::EnableAllWindows, std::initializer_list<bool*>{}, false);
        DialogText6 = QStringLiteral("CALCALLTASKS");
        DialogText8 = window_.OwnSlot() ? window_.OwnSlot()->CurrentTaskKeys : QString();
        DialogText5 = QStringLiteral("RECALCUL");
        {
            // The walk keeps the lines it prices for the sums below.
            QScopedValueRollback wanted(Fig::LastWalk().wanted, true);
            LogFailureOf("environment: the progress window", [] { Recalcul::Run(); });
        }
        recalculated = true;
        DialogText6.clear();
    }
    const bool inView = window_.TheWhereAmIStringValue == QLatin1String("E");
    if (inView) {
        if (grid)
            grid->setVisible(false);
        window_.ELabel1->setVisible(true);
    }
    // The grid as it was and the view laid out again: the end of the refresh, whichever way.
    const auto putViewBack = [&](bool showGridInView) {
        if (inView && showGridInView && !ClosingSheet) {
            window_.ELabel1->setVisible(false);
            if (grid)
                grid->setVisible(true);
        }
        if (gridShown) {
            if (grid)
                grid->setVisible(true);
            book.SetRepaint(painting);
            LogFailureOf("environment: the view", [&] { SetupEnvironView(); });
        }
        book.SetRepaint(painting);
    };

    if (state_.FromCalculGlobal && DialogNumber6 == 0) {
        // The global recalculation was stopped: the environment stays as it was.
        putViewBack(false);
        return;
    }
    std::unique_ptr<RefreshEnv> progress;
    if (!(state_.FromCalculGlobal || state_.FromCalculPR) || DialogNumber6 != 0) {
        if (state_.FromCalculGlobal)
            if (core::MainWindowLink* main = core::MainWindow())
                main->SetStatusText(1, T("Rafraichissement de l'environnement..."));
        if (!ForPrintProcess) {
            progress = std::make_unique<RefreshEnv>();
            progress->show();
            ui::DoEvents();
        }
    }
    if ((!recalculated || window_.PVMode == 0) && window_.NeedEnvirRefresh)
        LogFailureOf("environment: the computed columns", [&] { ForMainOnly::WriteSpecialColumns(window_); });
    int16_t statusText = 0;
    LogFailureOf("environment: the internal quantities", [&] { window_.Bill().RecallInternalQuantities(statusText); });

    book.Calc().SetAutoRecalc(false);
    const int activeSheet = book.Sheet();
    const int activeRow = book.Row();
    const int activeCol = book.Col();
    QuotationSlot* slot = window_.OwnSlot();
    Fig::Sums sums;
    const int16_t word = window_.EnvirWord;
    sums.makersOn = word & MakerOptionBit;
    sums.familiesOn = word & FamilyOptionBit;
    sums.userFieldsOn = word & UserFieldOptionBit;
    const bool customColumns = buildUp.ThereAreAddedColsInODBC;
    if (customColumns && slot)
        for (int j = 0; j < Fig::CustomColumns; ++j) {
            const int16_t position = slot->MinuteColumns[size_t(j + 36)].position;
            sums.customCounted[size_t(j)] = position >= 4 && position <= 255;
        }

    // The walk: every failure ends here, tells the user and writes nothing.
    try {
        if (!slot)
            basic::Raise(basic::err::InvalidProcedureCall);
        // The leaf tasks of a quantity, in screen order.
        QHash<QString, CountedTask> counted;
        {
            // Read by a statement of its own: the task cursor would fetch whole rows, kinds and
            // all, and would have to be put back where it stood.
            const ui::TreeView& tree = *window_.Tree().CatalogTree;
            uint64_t rank = 0;
            bool parked = false;
            state_.WPRObject->ReadRows(
                QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRInternalQuantity FROM WordProc "
                               "ORDER BY WPRPosOnScreen, WPRIndex"),
                {}, [&](const db::RowView& r) {
                    if (parked)
                        return;
                    const QString task = r.IsNull(0) ? QString() : r.Text(0);
                    if (task.startsWith(QLatin1String("FF"))) {
                        parked = true;
                        return;
                    }
                    const int16_t position = int16_t(r.Number(1));
                    const double q = r.Number(2);
                    if (q == 0 || tree.Children(PosteTree::NodeKey(position)) > 0)
                        return;
                    counted.insert(task, CountedTask{q, ++rank, position});
                });
        }
        RefreshEnv* shownIn = progress.get();
        // Pending events run at most every few hundredths of a second: a fast walk is not spent
        // painting labels nobody can read.
        QElapsedTimer sinceEvents;
        sinceEvents.start();
        AddLines(*state_.MinuteObjectDatabase, counted, sums, *slot, [&](int16_t position) {
            if (!shownIn)
                return;
            QString path;
            LogFailureOf("environment: the task's path", [&] { path = ForMainOnly::GetTaskPathText(position); });
            shownIn->ShowTask(path);
            if (sinceEvents.elapsed() >= 40) {
                ui::DoEvents();
                sinceEvents.restart();
            }
        });
        sums.Finish(&OverflowMessage);
    } catch (const std::exception& e) {
        const int number = [&] {
            const auto* error = dynamic_cast<const basic::Error*>(&e);
            return error ? error->Number() : 0;
        }();
        qCWarning(lcQuotewin) << "environment: the refresh failed:" << e.what();
        const QString cr = QStringLiteral("\r");
        ui::MsgBox(T("Une erreur s'est produite durant le recalcul") + cr +
                       T("d'environnement. Il se peut que les montants") + cr +
                       T("soient trop importants pour être représentés.") + cr +
                       T("Les données affichées dans les feuilles seront") + cr + T("probablement invalides !") +
                       cr + cr + T("Erreur N°: ") + QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')),
                   ui::vbExclamation, QString());
        book.Calc().SetAutoRecalc(true);
        LogFailureOf("environment: its recalculation", [&] { book.Calc().Recalc(); });
        hourglass.reset();
        progress.reset();
        ui::DoEvents();
        ForMainOnly::EnableAllWindows(false);
        putViewBack(true);
        return;
    }
    window_.SetNeedToSave();
    state_.RecordEnvironSheet = true;

    EnvironSteps steps;
    WriteFigures(sums, *slot, gridShown, steps);

    LogFailureOf("environment: the active cell", [&] {
        book.SetSheet(activeSheet);
        book.SetActiveCell(activeRow, activeCol);
    });
    book.Calc().SetAutoRecalc(true);
    steps.Run(T("Recalcul de l'environnement"), [&] { book.Calc().Recalc(); });
    hourglass.reset();
    putViewBack(!letSheetHidden);
    LogFailureOf("environment: the sheet names", [&] { AssignSheetNamesIn(); });
    progress.reset();
    ui::DoEvents();
    ForMainOnly::EnableAllWindows(false);
    window_.NeedEnvirRefresh = false;
    window_.SetNeedEnvirRefresh(false);
    book.SetRepaint(painting);
    steps.ShowSummary();
}

void PosteEnvironment::WriteFigures(const Fig::Sums& sums, const QuotationSlot& slot, bool filters,
                                    EnvironSteps& steps) {
    sheet::Workbook& book = Book();
    const auto has = [&](int s) { return s <= book.NumSheets(); };
    const auto sheetStep = [&](int s, const std::function<void()>& step) {
        const QString name = s <= book.NumSheets() ? book.SheetName(s) : QString::fromUtf8(SheetNames[size_t(s - 1)]);
        if (!has(s)) {
            steps.Failed(name, "the workbook has no such sheet");
            return;
        }
        steps.Run(name, step);
    };
    steps.Run(T("Noms définis"), [&] { DeleteListNames(book); });
    sheetStep(LabourSheet, [&] { WriteLabour(book, sums, slot); });
    double totalSupply = 0;
    sheetStep(SupplySheet, [&] { totalSupply = WriteSupply(book, sums, slot); });
    Fig::NameList families = sums.families;
    AtLeastFourKinds(families.kindShown);
    Fig::NameList userFields = sums.userFields;
    AtLeastFourKinds(userFields.kindShown);
    sheetStep(MakerSheet, [&] { WriteMakers(book, sums, sums.makersOn, totalSupply); });
    sheetStep(FamilySheet, [&] { WriteList(book, families, FamilyNames, sums.familiesOn); });
    sheetStep(UserFieldSheet, [&] { WriteList(book, userFields, UserFieldNames, sums.userFieldsOn); });

    const QString master = window_.MasterMoney.trimmed();
    // Whether the amounts are in several currencies, told on the price summary even when the
    // workbook has no currency sheet.
    QString lastCode = master;
    bool several = false;
    for (int k = 1; k < Fig::Kinds && !several; ++k) {
        if (sums.currencyAmount[size_t(k)] == 0)
            continue;
        const QString code = slot.CurrencyCodes[size_t(k)].trimmed();
        if (code.compare(lastCode, Qt::CaseInsensitive) != 0)
            several = true;
        if (!lastCode.isEmpty())
            lastCode = code;
    }
    if (!several && !lastCode.isEmpty() && lastCode.compare(master, Qt::CaseInsensitive) != 0)
        several = true;
    sheetStep(CurrencySheet, [&] {
        const int s = CurrencySheet;
        book.SetTextSRC(s, 3, 4, T("Montant total en ") + master);
        for (int k = 0; k < Fig::Kinds; ++k) {
            const int r = k + EntryRowOffset;
            book.SetTextSRC(s, r, 2, slot.CurrencyCodes[size_t(k)].trimmed());
            const double amount = sums.currencyAmount[size_t(k)];
            book.SetEntrySRC(s, r, 3, Amount(amount));
            book.SetEntrySRC(s, r, 4, Amount(amount * slot.CurrencyRates[size_t(k)]));
            SetRowShown(book, s, r, amount != 0);
        }
        SetRowShown(book, s, MasterCurrencyRow, true);
        book.Display().SetFrozenPanes(3, 0, s);
    });
    sheetStep(CustomColumnSheet, [&] {
        const int s = CustomColumnSheet;
        const bool any = window_.BuildUp().ThereAreAddedColsInODBC;
        for (int j = 0; j < Fig::CustomColumns; ++j) {
            const int r = j + 4;
            const ColumnDefinition& definition = slot.MinuteColumns[size_t(j + 36)];
            const bool counted = any && definition.position >= 4 && definition.position <= 255;
            book.SetTextSRC(s, r, 2, counted ? definition.name : QStringLiteral("N/A"));
            if (!any)
                book.SetNumberSRC(s, r, 3, 0);
            else if (sums.custom[size_t(j)] == Fig::ErrorMarker)
                book.SetTextSRC(s, r, 3, T("ERREUR CALCUL"));
            else
                book.SetNumberSRC(s, r, 3, sums.custom[size_t(j)]);
        }
    });
    if (has(CurrencySheet))
        steps.Run(book.SheetName(CurrencySheet), [&] {
            book.SetTextSRC(CurrencySheet, 2, 1, T("Ces montants représentent le déboursé"));
            book.SetTextSRC(CurrencySheet, 4, 2, master);
            book.SetEntrySRC(CurrencySheet, 4, 4, Amount(sums.currencyAmount[0]));
        });
    sheetStep(CalcSheet, [&] {
        if (several) {
            book.SetTextSRC(CalcSheet, 8, 3, T("Plusieurs monnaies différentes"));
            book.SetTextSRC(CalcSheet, 9, 3, T("(voir détail dans onglet 'Monnaies')"));
        } else {
            book.SetTextSRC(CalcSheet, 8, 3, T("Montants exprimés en ") + master);
            book.Ranges().ClearCells(CalcSheet, sheet::Range::Cell(9, 3), sheet::ClearKind::Contents);
        }
    });
    steps.Run(T("Recalcul de l'environnement"), [&] { book.Calc().Recalc(); });
    ui::DoEvents();
    sheetStep(CalcSheet, [&] {
        ApplyRowMarkers(book, CalcSheet);
        book.Formats().FormatRange(CalcSheet, sheet::Range{8, 3, 9, 3}, [&](sheet::CellFormat& f) {
            f.alignment.horizontal = 3;
            f.alignment.vertical = 2;
            f.font.name = QStringLiteral("Arial");
            f.font.size20 = 160;
            f.font.bold = true;
            f.font.color = book.Formats().MakeColor(several ? Red : 0);
        });
        book.Selections().SetSelection(book.Row(CalcSheet), book.Col(CalcSheet), book.Row(CalcSheet),
                                       book.Col(CalcSheet), CalcSheet);
    });
    sheetStep(1, [&] {
        ApplyRowMarkers(book, 1);
        book.SetSheet(1);
    });
    for (int s : {LabourSheet, SupplySheet, CurrencySheet})
        if (filters && has(s))
            steps.Run(book.SheetName(s), [&] { ApplyRowFilterOf(s); });
}
