#include "tests/support/QuotationBuilder.h"

#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/zip/Archive.h"
#include "quotefile/CommonCreateDev.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotewin/environment/EnvironCellMap.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <map>

namespace testsupport {

namespace {

// An empty optional leaves the column as the new row has it, which lets a test tell "not given"
// from 0 or an empty text.
template <typename T> void SetIf(db::Recordset& rs, const char* field, const std::optional<T>& value) {
    if (value)
        rs.Fields(QString::fromLatin1(field)) = *value;
}

// One level of a task index, as one byte in capital hex: 10 gives "0A", 255 gives "FF". Zero is
// refused because "00" fills the levels that an index does not use.
QString TwoHexDigits(int n) {
    if (n < 1 || n > 255)
        throw basic::Error(5, QStringLiteral("No task number %1 on a level").arg(n));
    return QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper();
}

// Fills in the row numbered `number` of a rate table that a new file has.
void EditRateRow(db::Database& d, const QString& table, int number,
                 const std::function<void(db::Recordset&)>& fill, const QString& index = QString()) {
    // Opened as a table because Seek works through an index of the table. By default the index is
    // named after the table, as in SupplyKindIndex; a table that departs from this passes its own
    // name.
    auto rs = d.OpenRecordset(table, db::dbOpenTable);
    rs->SetIndex(index.isEmpty() ? table + QStringLiteral("Index") : index);
    rs->Seek(QStringLiteral("="), number);
    // The row must be there already: a missing one is an error and is not added.
    if (rs->NoMatch()) {
        rs->Close();
        throw basic::Error(3021, QStringLiteral("No row %1 in %2").arg(number).arg(table));
    }
    rs->Edit();
    fill(*rs);
    rs->Update();
    rs->Close();
}

} // namespace

// Prices and isAMinute stay unset, so functions here that test for a minute treat this task as a
// branch.
QuotationTask LabelledTask(std::initializer_list<int> numbers, int position, const QString& label) {
    QuotationTask t;
    t.index = TaskIndex(numbers);
    t.position = position;
    t.label = label;
    t.unit = QStringLiteral("m2");
    t.quantity = 2;
    return t;
}

QString TaskIndex(std::initializer_list<int> numbers) {
    QString index;
    for (int n : numbers)
        index += TwoHexDigits(n);
    // {1, 2, 10} gives "01020A" and, filled up, "01020A0000000000". Sixteen characters hold eight
    // levels; numbers beyond the eighth are cut off.
    return index.leftJustified(16, QLatin1Char('0'), true);
}

// isAMinute is set to false and not left out, so the column is written; unit and prices are left
// unset.
QuotationTask BranchTask(const QString& index, int position, const QString& label, double quantity) {
    QuotationTask t;
    t.index = index;
    t.position = position;
    t.label = label;
    t.quantity = quantity;
    t.isAMinute = false;
    return t;
}

QuotationTask MinuteTask(const QString& index, int position, const QString& label, double quantity,
                         double pricePerUnit) {
    QuotationTask t;
    t.index = index;
    t.position = position;
    t.label = label;
    t.unit = QStringLiteral("m2");
    t.quantity = quantity;
    t.pricePerUnit = pricePerUnit;
    // The total is worked out here so that it agrees with the row: 4 units at 12.5 give 50.
    t.totalPrice = pricePerUnit * quantity;
    t.isAMinute = true;
    return t;
}

QuotationLine HeaderLine(const QString& task, const QString& description) {
    QuotationLine l;
    l.task = task;
    l.line = 0;
    l.description = description;
    // A null text is assigned on purpose of the column being written, as SetIf skips a field that
    // holds no value.
    l.unit = QString();
    return l;
}

// The leading 1 is the total, the parent of all chapters. Task 0 stands for the chapter itself:
// (3, 0) gives {1, 3} and (3, 2) gives {1, 3, 2}.
QString RealisticTaskIndex(int chapter, int task) {
    return task == 0 ? TaskIndex({1, chapter}) : TaskIndex({1, chapter, task});
}

// --- Quotations written as indented lists of tasks
QuotationContent IndentedContent(const QStringList& lines) {
    // Two blanks make one level. The lines "A", "  B", "  C", "D" get indexes that begin 0101,
    // 010101, 010102 and 0102 below the total 01; B, C and D are leaves and receive lines.
    QuotationContent c;
    QuotationTask total;
    total.index = TaskIndex({1});
    total.position = 0;
    total.label = QString();
    total.quantity = 1.0;
    c.tasks.push_back(total);
    // The number last given on each level below the total.
    std::vector<int> numbers;
    std::vector<int> levels;
    for (const QString& line : lines) {
        qsizetype blanks = 0;
        while (blanks < line.size() && line[blanks] == u' ')
            ++blanks;
        // Halves are dropped, so three blanks count as one level of indent, like two.
        const size_t depth = size_t(blanks / 2) + 1;
        // Shrinking forgets the counters of deeper levels, so numbering starts again at 1 under
        // the next parent. Going down more than one level at once leaves a 0 in between, which
        // TwoHexDigits refuses with error 5.
        numbers.resize(depth, 0);
        ++numbers[depth - 1];
        QString index = TwoHexDigits(1);
        for (int n : numbers)
            index += TwoHexDigits(n);
        QuotationTask task;
        task.index = index.leftJustified(16, QLatin1Char('0'), true);
        // The total already holds place 0, so the first line of the list gets position 1.
        task.position = int(c.tasks.size());
        task.label = line.trimmed();
        task.unit = QStringLiteral("m2");
        task.quantity = 2.0;
        c.tasks.push_back(task);
        levels.push_back(int(depth));
    }
    for (size_t i = 0; i < levels.size(); ++i) {
        // A task is a leaf when the next line is not deeper, or when there is no next line.
        const bool leaf = i + 1 == levels.size() || levels[i + 1] <= levels[i];
        if (!leaf)
            continue;
        // The total is in tasks but not in levels, hence the shift by one.
        const QuotationTask& task = c.tasks[i + 1];
        c.lines.push_back({.task = task.index, .line = 0, .description = task.label});
        c.lines.push_back({.task = task.index, .line = 1, .description = QString()});
    }
    return c;
}

// Uses the same two blanks per level as IndentedContent: prefix "T", count 2 and indent 1 give "
// T1" and "  T2".
QStringList TaskLines(const QString& prefix, int count, int indent) {
    QStringList lines;
    for (int k = 1; k <= count; ++k)
        lines << QString(2 * indent, u' ') + prefix + QString::number(k);
    return lines;
}

QuotationContent RealisticContent(const QuotationShape& shape) {
    QuotationContent c;
    int position = 0;
    // The total as the program creates it.
    QuotationTask total;
    total.index = TaskIndex({1});
    total.position = position++;
    total.label = QString();
    total.quantity = 1.0;
    total.isAMinute = false;
    c.tasks.push_back(total);
    std::vector<const QuotationTask*> leaves;
    // Round 0 of the inner loop is the chapter, so it precedes its tasks. Two chapters of three
    // tasks make 1 + 2 * 4 = 9 rows with the total.
    for (int ch = 1; ch <= shape.chapters; ++ch)
        for (int t = 0; t <= shape.tasksPerChapter; ++t) {
            const bool chapter = t == 0;
            QuotationTask task;
            task.index = RealisticTaskIndex(ch, t);
            task.position = position++;
            task.label = chapter ? QString::number(ch) : QStringLiteral("%1.%2").arg(ch).arg(t);
            task.unit = chapter ? QString() : QStringLiteral("m2");
            // Task 2 of a chapter has quantity 12 at price 25, a total of 300; a chapter has
            // zeros.
            task.quantity = chapter ? 0 : 10 + t;
            task.pricePerUnit = chapter ? 0 : 12.5 * t;
            task.totalPrice = *task.quantity * *task.pricePerUnit;
            task.isAMinute = !chapter;
            // The counter has moved on by now, so the number in the memo is one above the task's
            // position: the first chapter, at position 1, reads "Lot 2".
            task.memo = (chapter ? QStringLiteral("Lot ") : QStringLiteral("Fourniture et pose, ouvrage ")) +
                        QString::number(position);
            c.tasks.push_back(task);
        }
    // The pointers are gathered after the last push_back, because a growing vector would move the
    // tasks and leave them dangling.
    for (const QuotationTask& task : c.tasks)
        if (task.isAMinute.value_or(false))
            leaves.push_back(&task);
    const int tasks = int(leaves.size());
    // The line count of the shape includes headers: 100 lines over 40 tasks are 40 headers and 60
    // priced lines. With fewer lines than tasks, the first tasks get a header and no priced line
    // is made.
    const int headers = std::min(shape.lines, tasks);
    for (int k = 0; k < headers; ++k) {
        QuotationLine header;
        header.task = leaves[size_t(k)]->index;
        header.line = 0;
        header.description = leaves[size_t(k)]->label;
        c.lines.push_back(header);
    }
    for (int i = 0; i < shape.lines - headers; ++i) {
        const double q = 1 + i % 17;
        const double price = 3.25 + i % 101;
        QuotationLine l;
        l.task = leaves[size_t(i % tasks)]->index;
        l.line = 1 + i / tasks;
        l.description = QStringLiteral("Tube cuivre ecroui diametre %1 mm, ref %2").arg(10 + i % 40).arg(i);
        l.unit = QStringLiteral("ml");
        l.quantity = q;
        l.pricePerUnit = price;
        l.totalSupply = q * price;
        l.timePerUnit = 0.15;
        l.totalTime = q * 0.15;
        // Supply plus time at 42 per unit. For i = 20 the quantity is 4 and the price 23.25:
        // supply 93, time 0.6, cost 93 + 25.2 = 118.2.
        l.totalCost = q * price + q * 0.15 * 42;
        l.supplier = QStringLiteral("Fournisseur %1").arg(i % 12);
        l.reference = QStringLiteral("R%1").arg(100000 + i);
        c.lines.push_back(std::move(l));
    }
    return c;
}

QuotationContent RealisticPricedContent(const QuotationShape& shape) {
    QuotationContent c = RealisticContent(shape);
    // Kinds 1 to 20 here and 1 to 10 below cover what the lines refer to further down; widening
    // the cycles there needs more rows here.
    for (int k = 1; k <= 20; ++k)
        c.supplyKinds.emplace_back(k, QStringLiteral("Fourniture %1").arg(k));
    for (int k = 1; k <= 10; ++k) {
        // Every third rate is per day of 7 hours. Kind 3 has 36 in the base and 36 * 7 = 252 per
        // day; kind 1 is hourly at 32.
        const double hours = k % 3 == 0 ? 7 : 1;
        c.labourRates.push_back({k, hours == 7 ? QStringLiteral("Jour") : QStringLiteral("Heure"),
                                 QStringLiteral("Ouvrier %1").arg(k), (30.0 + 2 * k) * hours, hours, 30.0 + 2 * k});
    }
    c.currencies = {{1, QStringLiteral("EUR"), 1},
                    {2, QStringLiteral("USD"), 0.92},
                    {3, QStringLiteral("CHF"), 1.05},
                    {4, QStringLiteral("GBP"), 1.17}};
    int i = 0;
    for (QuotationLine& l : c.lines) {
        if (l.line == 0)
            continue;
        // Replaces the whole field list. The totals of the line remain those of RealisticContent,
        // without the reductions and coefficients set here.
        l.fields = {{QStringLiteral("SupplyKind"), 1 + i % 20},
                    {QStringLiteral("TimeKind"), 1 + i % 10},
                    {QStringLiteral("LocalDouble"), i % 5},
                    {QStringLiteral("PriceOff"), 2.5 * (i % 4)},
                    {QStringLiteral("CoeffOnPrice"), i % 3 == 0 ? 0.0 : 1.05},
                    {QStringLiteral("CoeffOnTime"), i % 5 == 0 ? 1.1 : 0.0},
                    {QStringLiteral("FreeDouble2"), i % 200 == 7 ? 99.0 : 0.0}};
        ++i;
    }
    return c;
}

// The total and tasks with isAMinute unset are set to 1 as well; RealisticContent gives its
// chapters 0.
void CountEveryChapterOnce(QuotationContent& content) {
    for (QuotationTask& t : content.tasks)
        if (!t.isAMinute.value_or(false))
            t.quantity = 1.0;
}

QuotationContent RealisticNomenclatureContent(const QuotationShape& shape, int articles) {
    QuotationContent c = RealisticPricedContent(shape);
    // The quantities of the whole quotation are those of the tasks.
    CountEveryChapterOnce(c);
    // At least one article, since the number is a divisor.
    const int n = std::max(1, articles);
    int i = 0;
    for (QuotationLine& l : c.lines) {
        if (l.line == 0)
            continue;
        const int a = i++ % n;
        const double price = 3.25 + a % 101;
        const double q = l.quantity.value_or(1);
        l.description = QStringLiteral("Article %1, tube cuivre diametre %2 mm").arg(a).arg(10 + a % 40);
        l.reference = QStringLiteral("R%1").arg(100000 + a);
        l.supplier = QStringLiteral("Fournisseur %1").arg(a % 12);
        l.unit = QStringLiteral("ml");
        l.pricePerUnit = price;
        // The price now depends on the article, so the totals that contain it are worked out again
        // by the formula of RealisticContent.
        l.totalSupply = q * price;
        l.totalCost = q * price + q * 0.15 * 42;
        l.fields.emplace_back(QStringLiteral("Familly"), QStringLiteral("Famille %1").arg(a % 8));
        // Rewrites values that RealisticPricedContent dealt by line so that they follow the
        // article, and an article looks alike wherever it recurs. FreeDouble2 is not among them
        // and still varies by line.
        for (auto& [field, value] : l.fields)
            if (field == QLatin1String("SupplyKind"))
                value = 1 + a % 20;
            else if (field == QLatin1String("TimeKind"))
                value = 1 + a % 10;
            else if (field == QLatin1String("LocalDouble"))
                value = a % 5;
            else if (field == QLatin1String("PriceOff"))
                value = 2.5 * (a % 4);
            else if (field == QLatin1String("CoeffOnPrice"))
                value = a % 3 == 0 ? 0.0 : 1.05;
            else if (field == QLatin1String("CoeffOnTime"))
                value = a % 5 == 0 ? 1.1 : 0.0;
    }
    return c;
}

QuotationContent RealisticFoldedContent(const QuotationShape& shape) {
    QuotationContent c = RealisticPricedContent(shape);
    // Numbers the leaves from 0 in task order; the rule below picks every second one.
    std::map<QString, int> leafOf;
    for (const QuotationTask& t : c.tasks)
        if (t.isAMinute.value_or(false))
            leafOf.emplace(t.index, int(leafOf.size()));
    // Finds a line by task and number, because the lines of a task are scattered through the list.
    std::map<std::pair<QString, int>, size_t> at;
    for (size_t i = 0; i < c.lines.size(); ++i)
        at.emplace(std::pair(c.lines[i].task, c.lines[i].line), i);
    // Overwrites the field when the line has it and appends it otherwise, so no second entry of
    // that name arises.
    const auto set = [](QuotationLine& l, const QString& name, const QVariant& value) {
        for (auto& [field, v] : l.fields)
            if (field == name) {
                v = value;
                return;
            }
        l.fields.emplace_back(name, value);
    };
    for (QuotationLine& l : c.lines) {
        if (l.line == 0)
            continue;
        const int leaf = leafOf[l.task];
        const int place = (l.line - 1) % 10;
        const int run = 2 + (leaf / 2 + (l.line - 1) / 10) % 3;
        if (leaf % 2 == 0 && place < run) {
            if (place > 0) {
                // The first line of the run has a lower number in the same task, so it exists. Its
                // text, unit, quantity, supplier and reference are copied; the price stays the
                // line's own, which is why totalSupply is computed anew.
                const QuotationLine& first = c.lines[at[{l.task, l.line - place}]];
                l.description = first.description;
                l.unit = first.unit;
                l.quantity = first.quantity;
                l.supplier = first.supplier;
                l.reference = first.reference;
                l.totalSupply = l.quantity.value_or(0) * l.pricePerUnit.value_or(0);
            }
            set(l, QStringLiteral("SupplyKind"), 1 + place);
            set(l, QStringLiteral("TimeKind"), 1 + place);
            set(l, QStringLiteral("FreeDouble2"), 0.0);
        }
        // Places 5 to 8 lie beyond the longest run, which ends at place 3, so the two patterns
        // never meet. One line gets the first text and the three after it the second, in odd
        // leaves too.
        if (place >= 5 && place <= 8)
            set(l, QStringLiteral("FreeField"), place == 5 ? QStringLiteral("  F       ") : QStringLiteral("  G       "));
    }
    return c;
}

QuotationContent PricedContent(const QuotationShape& shape) {
    QuotationContent c = RealisticContent(shape);
    struct Costs {
        double supply = 0, total = 0;
    };
    // Sums by task, gathered before the tasks are visited. Headers without totals add 0, and a
    // task with no lines reads as zeros.
    std::map<QString, Costs> costs;
    for (const QuotationLine& l : c.lines) {
        Costs& k = costs[l.task];
        k.supply += l.totalSupply.value_or(0);
        k.total += l.totalCost.value_or(0);
    }
    int dealt = 0;
    for (QuotationTask& t : c.tasks) {
        if (!t.isAMinute.value_or(false)) {
            t.quantity = 1.0;
            continue;
        }
        const Costs k = costs[t.index];
        // The leaves are dealt over a hundred column pairs, 00 to 99, and the 101st starts again
        // at 00: leaf 7 from zero fills WPRSupplyK07 and WPRHoursK07.
        const QString kind = QStringLiteral("%1").arg(dealt++ % 100, 2, 10, QLatin1Char('0'));
        t.fields.emplace_back(QStringLiteral("WPRPRDataFromMinute"), k.total);
        t.fields.emplace_back(QStringLiteral("WPRPVFromMinute"), 0.0);
        t.fields.emplace_back(QStringLiteral("WPRSupplyK") + kind, k.supply);
        // What is not supply is labour: a total of 118.2 with supply 93 leaves 25.2.
        t.fields.emplace_back(QStringLiteral("WPRHoursK") + kind, k.total - k.supply);
    }
    return c;
}

// The memo is a flat list: the line count, then every line with the same attributes, then the
// labels. Each item ends with the separator, the last one too, and numbers carry a leading blank
// where a minus sign would stand.
QString DescriptionMemo(const QStringList& lines, const QStringList& labels) {
    const QString sep = QStringLiteral("|~|");
    QString memo = QStringLiteral(" %1").arg(lines.size()) + sep;
    for (const QString& line : lines)
        memo += line + sep +
                QStringLiteral(" 2|~|-1|~| 3|~| 0|~|Arial|~| 200|~| 0|~| 0|~| 0|~| 0|~| 0|~| 0|~| 0") + sep;
    for (const QString& label : labels)
        memo += label + sep;
    return memo;
}

// Adds to what the database holds and clears nothing; parts of the content that are empty or unset
// are passed over. There is no transaction here, so a caller who wants all or nothing must open
// one.
void WriteContent(db::Database& d, const QuotationContent& c) {
    if (!c.tasks.empty()) {
        auto rs = d.OpenRecordset(QStringLiteral("WordProc"), db::dbOpenTable);
        for (const QuotationTask& t : c.tasks) {
            rs->AddNew();
            rs->Fields(QStringLiteral("WPRIndex")) = t.index;
            rs->Fields(QStringLiteral("WPRPosOnScreen")) = t.position;
            SetIf(*rs, "WPRLabel", t.label);
            SetIf(*rs, "WPRUnit", t.unit);
            SetIf(*rs, "WPRQuantity", t.quantity);
            SetIf(*rs, "WPRPricePerUnit", t.pricePerUnit);
            SetIf(*rs, "WPRTotalPrice", t.totalPrice);
            SetIf(*rs, "WPRIsAMinute", t.isAMinute);
            SetIf(*rs, "WPRThirdLines", t.thirdLines);
            SetIf(*rs, "WPRDataMemo", t.memo);
            SetIf(*rs, "TheTaskOwner", t.owner);
            SetIf(*rs, "WPRByTotal", t.byTotal);
            SetIf(*rs, "WPRForcedMode", t.forcedMode);
            SetIf(*rs, "WPRIsAnOption", t.isAnOption);
            SetIf(*rs, "WPRDataIsWrong", t.dataIsWrong);
            // Comes after the named columns, so an entry here for the same column wins.
            for (const auto& [name, value] : t.fields)
                rs->Fields(name) = value;
            rs->Update();
        }
        rs->Close();
    }
    if (!c.lines.empty()) {
        auto rs = d.OpenRecordset(QStringLiteral("Minute"), db::dbOpenTable);
        for (const QuotationLine& l : c.lines) {
            rs->AddNew();
            rs->Fields(QStringLiteral("TaskIndex")) = l.task;
            rs->Fields(QStringLiteral("LineNumber")) = l.line;
            SetIf(*rs, "Description", l.description);
            SetIf(*rs, "Unit", l.unit);
            SetIf(*rs, "Quantity", l.quantity);
            SetIf(*rs, "PricePerUnit", l.pricePerUnit);
            SetIf(*rs, "TotalSupply", l.totalSupply);
            SetIf(*rs, "TimePerUnit", l.timePerUnit);
            SetIf(*rs, "TotalTime", l.totalTime);
            SetIf(*rs, "TotalCost", l.totalCost);
            SetIf(*rs, "Supplier", l.supplier);
            SetIf(*rs, "Reference", l.reference);
            for (const auto& [name, value] : l.fields)
                rs->Fields(name) = value;
            rs->Update();
        }
        rs->Close();
    }
    if (!c.storedSheets.empty()) {
        auto rs = d.OpenRecordset(QStringLiteral("EnvironTable"), db::dbOpenTable);
        for (const QByteArray& bytes : c.storedSheets) {
            rs->AddNew();
            rs->Fields(QStringLiteral("DataString")) = bytes;
            rs->Update();
        }
        rs->Close();
    }
    // These rows have a number and nothing else. They are added before the currencies are written,
    // as EditRateRow must find its row.
    if (c.currencyRows > 0) {
        auto rs = d.OpenRecordset(QStringLiteral("CurrencyTable"), db::dbOpenTable);
        for (int k = 1; k <= c.currencyRows; ++k) {
            rs->AddNew();
            rs->Fields(QStringLiteral("LineNumberDouble")) = k;
            rs->Update();
        }
        rs->Close();
    }
    for (const auto& [kind, label] : c.supplyKinds)
        EditRateRow(d, QStringLiteral("SupplyKind"), kind,
                    [&, label = label](db::Recordset& rs) { rs.Fields(QStringLiteral("SupplyKindDescription")) = label; });
    for (const QuotationLabourRate& r : c.labourRates)
        EditRateRow(d, QStringLiteral("HoursRates"), r.kind, [&](db::Recordset& rs) {
            rs.Fields(QStringLiteral("HoursRatesUnit")) = r.unit;
            rs.Fields(QStringLiteral("HoursRatesDescription")) = r.label;
            rs.Fields(QStringLiteral("HoursRatesValue")) = r.rate;
            // A zero means "not given" and leaves the value the row already has.
            if (r.unitsPerHour != 0)
                rs.Fields(QStringLiteral("UnitPerHour")) = r.unitsPerHour;
            if (r.rateInBase != 0)
                rs.Fields(QStringLiteral("HoursRatesInBasisDouble")) = r.rateInBase;
        });
    for (const QuotationCurrency& m : c.currencies)
        EditRateRow(
            d, QStringLiteral("CurrencyTable"), m.line,
            [&](db::Recordset& rs) {
                rs.Fields(QStringLiteral("MoneyDescription")) = m.code;
                rs.Fields(QStringLiteral("KMoneyVersusBasis")) = m.rate;
                // Both directions are stored, so the rate must not be 0: 0.92 gives about 1.087
                // the other way.
                rs.Fields(QStringLiteral("KBasisVersusMoney")) = 1 / m.rate;
            },
            QStringLiteral("CurrencyIndex"));
    // --- environment workbook
    if (c.environment || c.environmentSheet) {
        auto rs = d.OpenRecordset(QStringLiteral("EnvironTable"), db::dbOpenTable);
        // The environment goes into the first row of the table, so there must be one, from the
        // creation of the file or from the stored sheets above.
        rs->MoveFirst();
        rs->Edit();
        if (c.environment)
            rs->Fields(QStringLiteral("DataString")) = *c.environment;
        if (c.environmentSheet)
            rs->Fields(QStringLiteral("CurrentSheet")) = *c.environmentSheet;
        rs->Update();
        rs->Close();
    }
    if (c.dontLoadEnvironment)
        ForMainOnly::SetQuotationOptionIn(d, QStringLiteral("Dont_Load_Env"), *c.dontLoadEnvironment);
    if (c.version)
        ForMainOnly::SetQuotationOptionIn(d, QStringLiteral("VersionIdentifier"), *c.version);
    // True is written as -1, the Basic value of True; an unset optional leaves the option alone.
    if (c.unfinished)
        ForMainOnly::SetQuotationOptionIn(d, QStringLiteral("Error_In_File"), *c.unfinished ? -1 : 0);
    if (c.language)
        ForMainOnly::SetQuotationTextOption(d, QStringLiteral("Last_Language_Used"), *c.language);
    // Set after the named options, so a label repeated here has the last word.
    for (const auto& [label, value] : c.options)
        ForMainOnly::SetQuotationOptionIn(d, label, value);
}

// The file must exist already. Its rows stay, and the new ones join them.
void AddToQuotation(const QString& path, const QuotationContent& content) {
    const db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
    WriteContent(*d, content);
    d->Close();
}

void BuildQuotation(const QString& path, const QuotationContent& content) {
    CommonCreateDev::CreateQuotationDatabase(path, true, false, false);
    // A workspace of its own, so that the rows go in as one unit of work whatever the caller has open.
    auto ws = db::DBEngine().CreateWorkspace(QStringLiteral("QuotationBuilder"));
    auto d = ws->OpenDatabase(path);
    try {
        ws->BeginTrans();
        // Removes whatever the creation put in these two tables, so the file has just the given
        // tasks and lines. The other tables keep their rows, which the rate edits rely on.
        d->Execute(QStringLiteral("DELETE FROM WordProc"));
        d->Execute(QStringLiteral("DELETE FROM Minute"));
        WriteContent(*d, content);
        ws->CommitTrans();
    } catch (...) {
        // The commit is skipped and the workspace closed before the same error goes on to the
        // caller.
        ws->Close();
        throw;
    }
    d->Close();
    ws->Close();
}

void BuildCompressedQuotation(const QString& dvz, const QuotationContent& content) {
    // The folder goes away with this object at the end of the function, so the archive must be
    // complete by then.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw basic::Error(75, QStringLiteral("No scratch folder for ") + dvz);
    // Drops the last extension only: "a.b.dvz" holds an item "a.b.DEV".
    const QString item =
        Wendrix::GetFileNameOfPath(dvz).section(QLatin1Char('.'), 0, -2) + QStringLiteral(".DEV");
    const QString native = scratch.path() + QLatin1Char('/') + item;
    // The database layer takes a Windows path and the archive a native one, hence the two
    // conversions.
    BuildQuotation(fs::ToWindows(native), content);
    zip::CreateNative(fs::ToNative(dvz), {zip::Source{native, item}});
}

// --- The environment workbook of a quotation window (rate tables and data areas)
void ShapeEnvironmentBook(sheet::Workbook& book, int sheets) {
    book.ClearWorkbook();
    book.SetNumSheets(sheets);
    // Sheets count from 1 and the names from 0. Sheets beyond the known names keep the name the
    // workbook gave them.
    for (int s = 1; s <= std::min(sheets, int(EnvironCellMap::SheetNames.size())); ++s)
        book.SetSheetName(s, QString::fromUtf8(EnvironCellMap::SheetNames[size_t(s - 1)]));
    // A book too short to have the labour sheet has no place for the headings.
    if (sheets < EnvironCellMap::LabourSheet)
        return;
    for (size_t i = 0; i < EnvironCellMap::LabourRateHeadings.size(); ++i)
        book.SetTextSRC(EnvironCellMap::LabourSheet, EnvironCellMap::HeadingRow,
                        EnvironCellMap::LabourRateCol + int(i),
                        QString::fromUtf8(EnvironCellMap::LabourRateHeadings[i]));
}

} // namespace testsupport
