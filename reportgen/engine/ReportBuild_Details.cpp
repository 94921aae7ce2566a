// The build-up lines under the bill lines of "Bordereau avec minutes" and of the market reports,
// and the walk of the report from the top that lays them as it reaches each bill line.
#include "reportgen/engine/ReportBuild.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/db/TextReuse.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "reportgen/Log.h"
#include "reportgen/engine/DetailSpecialColumns.h"
#include "reportgen/engine/MarketDetail.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"
#include "reportgen/engine/ReportWindowLink.h"
#include "reportgen/engine/TaskBatches.h"

#include <QApplication>
#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

const QString kNA = QStringLiteral("NA()");

// One build-up line as the detail rows show it.
struct DetailLine {
    QString description;
    QString reference;
    QString unit;
    QString flags; // FreeField
    double quantity = 0;
    double totalCost = 0;
    double pricePerUnit = 0;
    double timePerUnit = 0;
    double priceOff = 0;
    double localDouble = 0;
    double coeffOnPrice = 0;
    double timeKind = 0;
    double coeffOnTime = 0;
    double freeDouble1 = 0;
    double freeDouble2 = 0;
    double lineSellingPrice = 0;
    // What the special columns and the market detail read of the line.
    SpecialLineFigures special;
    MarketLineFields market;

    QChar Flag(int position) const { return position <= flags.size() ? flags.at(position - 1) : QLatin1Char(' '); }
    bool HeadsGroup() const { return Flag(3) == QLatin1Char('F') || Flag(3) == QLatin1Char('G'); }
    bool InGroupBelow() const { return Flag(2) != QLatin1Char('N') && Flag(3) == QLatin1Char('G'); }
};

// The fields the lines are read with, in the order of the query: each is read by its place, not
// looked up by its name on every line.
enum class LineField {
    TaskIndex,
    LineNumber,
    Description,
    Reference,
    Unit,
    FreeField,
    Quantity,
    TotalCost,
    PricePerUnit,
    TimePerUnit,
    PriceOff,
    LocalDouble,
    CoeffOnPrice,
    TimeKind,
    CoeffOnTime,
    FreeDouble1,
    FreeDouble2,
    LineSellingPrice,
    // Read by the special columns only, an empty field as 0.
    SupplyKind,
    TotalSupply,
    KSPForSupply,
    TotalAmountForTime,
    KSPForTime,
    TotalTime,
    // Read by the market detail only, an empty field as "".
    Familly,
    DatabaseSource,
    Supplier,
    UserDefinedField,
    Count
};

const std::array<const char*, size_t(LineField::Count)> kLineFieldNames{
    "TaskIndex",   "LineNumber",       "Description",  "Reference",    "Unit",
    "FreeField",   "Quantity",         "TotalCost",    "PricePerUnit", "TimePerUnit",
    "PriceOff",    "LocalDouble",      "CoeffOnPrice", "TimeKind",     "CoeffOnTime",
    "FreeDouble1", "FreeDouble2",      "LineSellingPrice", "SupplyKind", "TotalSupply",
    "KSPForSupply", "TotalAmountForTime", "KSPForTime", "TotalTime",   "Familly",
    "DatabaseSource", "Supplier",      "UserDefinedField"};

// The fields the detail reads of a line, in the order of LineField.
QString LineFields(bool special, bool market) {
    const LineField end = market ? LineField::Count : special ? LineField::Familly : LineField::SupplyKind;
    QString fields;
    for (int f = 0; f < int(end); ++f) {
        if (f > 0)
            fields += QStringLiteral(", ");
        fields += QLatin1String(kLineFieldNames[size_t(f)]);
    }
    return fields;
}

// The lines of the tasks from ?1 on (of the task ?1 alone, for a task longer than a batch), in task
// and line order, ?2 lines at most: the report lays the tasks in that order as a rule, so that one
// query serves many of them. The fields of the special columns and of the market detail are read
// only for the reports that show them; they follow the others in the order of LineField.
QString LinesQuery(bool special, bool market, bool oneTask) {
    return QStringLiteral("SELECT ") + LineFields(special, market) + QStringLiteral(" FROM Minute WHERE TaskIndex ") +
           (oneTask ? QStringLiteral("= ?1") : QStringLiteral(">= ?1")) +
           QStringLiteral(" ORDER BY TaskIndex, LineNumber LIMIT ?2");
}

// The lines of one task as the detail reads them, and whether its header line marks it to be
// recalculated.
struct TaskLines {
    std::vector<DetailLine> lines;
    bool recalc = false;
    // A line held a Null where the detail reads a value: the task fails as reading it would.
    bool nullRead = false;
};

// The texts that repeat from one line to the next (units, flags, makers), decoded once for a run
// of equal ones; the market detail's fields are read only for the market reports.
struct LineTexts {
    // The references are shown in the reports that ask for them and read by the market detail.
    bool references = false;
    bool special = false;
    bool market = false;
    db::TextReuse unit;
    db::TextReuse flags;
    db::TextReuse familly;
    db::TextReuse databaseSource;
    db::TextReuse supplier;
    db::TextReuse userDefinedField;
};

// One row of the query into the task's lines.
// The numbers read go into `numbers` too, when given.
void ReadLine(const db::RowView& row, TaskLines& task, LineTexts& texts, RowNumbers* numbers = nullptr) {
    const auto null = [&](LineField f) { return row.IsNull(int(f)); };
    if (null(LineField::LineNumber)) {
        task.nullRead = true;
        return;
    }
    if (row.Number(int(LineField::LineNumber)) == 0) {
        if (null(LineField::Unit))
            task.nullRead = true;
        else
            task.recalc = row.Text(int(LineField::Unit)) == QLatin1String("RECALC!");
        return;
    }
    for (int f = int(LineField::Description); f <= int(LineField::FreeField); ++f)
        if (row.IsNull(f)) {
            task.nullRead = true;
            return;
        }
    const auto text = [&](LineField f) { return row.Text(int(f)); };
    // A special column's field, 0 for a Null.
    const auto number = [&](LineField f) {
        double value = 0;
        if (!row.Number(int(f), value) && numbers)
            numbers->nulls |= 1u << unsigned(f);
        if (numbers)
            numbers->values[size_t(f)] = value;
        return value;
    };
    // Room for a task's usual lines at its first: a line is large to move.
    if (task.lines.empty())
        task.lines.reserve(32);
    DetailLine& l = task.lines.emplace_back();
    // The figures each read with one look at their column, a Null failing the task.
    const std::pair<LineField, double*> figures[] = {
        {LineField::Quantity, &l.quantity},         {LineField::TotalCost, &l.totalCost},
        {LineField::PricePerUnit, &l.pricePerUnit}, {LineField::TimePerUnit, &l.timePerUnit},
        {LineField::PriceOff, &l.priceOff},         {LineField::LocalDouble, &l.localDouble},
        {LineField::CoeffOnPrice, &l.coeffOnPrice}, {LineField::TimeKind, &l.timeKind},
        {LineField::CoeffOnTime, &l.coeffOnTime},   {LineField::FreeDouble1, &l.freeDouble1},
        {LineField::FreeDouble2, &l.freeDouble2},   {LineField::LineSellingPrice, &l.lineSellingPrice}};
    for (const auto& [field, value] : figures) {
        if (!row.Number(int(field), *value)) {
            task.lines.pop_back();
            task.nullRead = true;
            return;
        }
        if (numbers)
            numbers->values[size_t(field)] = *value;
    }
    l.description = text(LineField::Description);
    if (texts.references)
        l.reference = text(LineField::Reference);
    l.unit = texts.unit.Text(row, int(LineField::Unit));
    l.flags = texts.flags.Text(row, int(LineField::FreeField));
    if (!texts.special)
        return;
    SpecialLineFigures& f = l.special;
    f.quantity = l.quantity;
    f.supplyKind = number(LineField::SupplyKind);
    f.timeKind = l.timeKind;
    f.localDouble = l.localDouble;
    f.pricePerUnit = l.pricePerUnit;
    f.coeffOnPrice = l.coeffOnPrice;
    f.priceOff = l.priceOff;
    f.timePerUnit = l.timePerUnit;
    f.coeffOnTime = l.coeffOnTime;
    f.totalSupply = number(LineField::TotalSupply);
    f.kspForSupply = number(LineField::KSPForSupply);
    f.totalAmountForTime = number(LineField::TotalAmountForTime);
    f.kspForTime = number(LineField::KSPForTime);
    f.totalTime = number(LineField::TotalTime);
    f.totalCost = l.totalCost;
    f.lineSellingPrice = l.lineSellingPrice;
    f.freeDouble2 = l.freeDouble2;
    if (numbers)
        numbers->read = true;
    if (!texts.market)
        return;
    MarketLineFields& m = l.market;
    m.familly = texts.familly.Text(row, int(LineField::Familly));
    m.databaseSource = texts.databaseSource.Text(row, int(LineField::DatabaseSource));
    m.reference = l.reference;
    m.supplier = texts.supplier.Text(row, int(LineField::Supplier));
    m.userDefinedField = texts.userDefinedField.Text(row, int(LineField::UserDefinedField));
}

} // namespace

struct ReportBuild::DetailLines {
    // The market detail reads the special columns' fields too.
    DetailLines(bool references, bool special, bool market)
        : batches(LinesQuery(special, market, false), LinesQuery(special, market, true), true) {
        texts.references = references || market;
        texts.special = special || market;
        texts.market = market;
    }
    TaskBatches<TaskLines> batches;
    LineTexts texts;
    // Every task's lines from one walk of the whole table, by upper-case task index, when that
    // walk was made: the batches are not read then.
    std::optional<QHash<QString, TaskLines>> all;

    // The lines of `task` (upper case), given once: none afterwards.
    TaskLines Of(db::Database& file, const QString& task) {
        if (all) {
            const auto found = all->find(task);
            if (found == all->end())
                return TaskLines();
            TaskLines lines = std::move(found.value());
            all->erase(found);
            return lines;
        }
        return batches.Of(file, task,
                          [&](const db::RowView& row, TaskLines& lines) { ReadLine(row, lines, texts); });
    }

    // Every line of the table in one walk, in the batches' order, each row with a task index
    // handed to `also` as well, with the number of its stored index (TaskNumbers) and the numbers
    // read of it. The walk
    // orders and groups the lines as the batches do (by the upper case of the stored index), so
    // each task gets the lines the batches would give it, in the same order. A task index that is
    // neither a text nor Null leaves the detail to the batches, as before.
    void ReadAll(db::Database& file,
                 const std::function<void(const db::RowView&, uint32_t, const RowNumbers&)>& also) {
        RowNumbers numbers;
        const RowNumbers none;
        TaskNumbers stored;
        QHash<QString, uint32_t> slotOfKey;
        std::vector<QString> keys;
        std::vector<TaskLines> gathered;
        std::vector<uint32_t> slotOfStored;
        bool usable = true;
        const QString sql = QStringLiteral("SELECT ") + LineFields(texts.special, texts.market) +
                            QStringLiteral(" FROM Minute ORDER BY TaskIndex, LineNumber");
        file.ReadRows(sql, {}, [&](const db::RowView& row) {
            std::string_view bytes;
            if (!row.Utf8(int(LineField::TaskIndex), bytes)) {
                // A line without a task index is no task's.
                usable = usable && row.IsNull(int(LineField::TaskIndex));
                return;
            }
            bool added = false;
            const uint32_t n = stored.Of(bytes, added);
            if (!usable) {
                also(row, n, none);
                return;
            }
            if (added) {
                const QString key = QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toUpper();
                auto found = slotOfKey.find(key);
                if (found == slotOfKey.end()) {
                    found = slotOfKey.insert(key, uint32_t(gathered.size()));
                    keys.push_back(key);
                    gathered.emplace_back();
                }
                slotOfStored.push_back(found.value());
            }
            numbers.nulls = 0;
            numbers.read = false;
            ReadLine(row, gathered[slotOfStored[n]], texts, &numbers);
            also(row, n, numbers);
        });
        if (!usable)
            return;
        QHash<QString, TaskLines> tasks;
        tasks.reserve(qsizetype(gathered.size()));
        for (size_t i = 0; i < gathered.size(); ++i)
            tasks.emplace(keys[i], std::move(gathered[i]));
        all = std::move(tasks);
    }
};

bool ReportBuild::ReadLinesForDetail(
    std::span<const char* const> fields,
    const std::function<void(const db::RowView&, std::span<const int>, uint32_t, const RowNumbers&)>& row) {
    if (!state_.WithMinutesDetail && !state_.MarketBordereau)
        return false;
    // The kind columns' fields are among the detail's, which reads the special columns' figures.
    std::vector<int> columns;
    for (const char* field : fields) {
        const auto found = std::find_if(kLineFieldNames.begin(), kLineFieldNames.end(),
                                        [&](const char* name) { return std::strcmp(name, field) == 0; });
        if (found == kLineFieldNames.end() || found - kLineFieldNames.begin() >= int(LineField::Familly))
            return false;
        columns.push_back(int(found - kLineFieldNames.begin()));
    }
    auto lines = std::make_shared<DetailLines>(state_.DisplayRefOn || state_.FamiliesWithBase, true,
                                               state_.MarketBordereau);
    lines->ReadAll(*state_.QuotationDatabase, [&](const db::RowView& r, uint32_t task, const RowNumbers& numbers) {
        row(r, columns, task, numbers);
    });
    if (lines->all)
        detailLines_ = std::move(lines);
    return true;
}

namespace {

double Rate(const std::array<double, 100>& rates, double index) {
    const int i = int(index);
    return i >= 0 && i < 100 ? rates[size_t(i)] : 0.0;
}

// The unit cost of a line: its total over its quantity, or, for a line of no quantity, rebuilt
// from its price and time components.
double UnitCost(const DetailLine& l) {
    if (l.quantity != 0)
        return l.totalCost / l.quantity;
    if (l.pricePerUnit == 0 && l.timePerUnit == 0)
        return l.totalCost;
    const double d = Wendrix::RoundValue(l.priceOff, 3);
    double c = Wendrix::RoundValue(l.coeffOnPrice, 4);
    if (c == 0)
        c = 1;
    double p = l.pricePerUnit * c;
    if (l.localDouble >= 1)
        p *= Rate(HandOver.CurrencyRates, l.localDouble);
    p = Wendrix::RoundValue(p, 2);
    const double supply = p - p * d / 100;
    const double t = Wendrix::RoundValue(l.timePerUnit, 4);
    double ct = Wendrix::RoundValue(l.coeffOnTime, 4);
    if (ct == 0)
        ct = 1;
    const double h = Wendrix::RoundValue(t * Rate(HandOver.HourlyRateUnitsPerHour, l.timeKind) * ct, 4);
    const double labour = Wendrix::RoundValue(h * Rate(HandOver.HourlyRatesInBase, l.timeKind), 4);
    return labour + supply;
}

double MarginRate(const sheet::Workbook& report, int row) {
    const double price = report.NumberSRC(1, row, 8);
    return price == 0 ? 0 : (price - report.NumberSRC(1, row, 5)) / price;
}

} // namespace

bool ReportBuild::DetailOverflows(int rows) {
    if (rows <= sheet::kMaxRows)
        return false;
    state_.PaginationBlocked = true;
    if (!state_.WeReGettingAnOldOne)
        ui::MsgBox(T(QStringLiteral("Votre devis comporte trop de lignes pour le générateur d'états (Plus de "
                                    "65536 lignes). Vous ne pouvez éditer les minutes dans cet état.")) +
                       QStringLiteral("\n\n") +
                       T(QStringLiteral("utilisez un état de type Crystal Reports si vous souhaitez "
                                        "éditer les minutes.")),
                   ui::vbCritical, QString());
    return true;
}

void ReportBuild::ExpandMinuteDetails(int32_t FirstRow, int32_t LastRow, int unused) {
    Q_UNUSED(unused);
    sheet::Workbook& report = *state_.Book[1];
    const sheet::Workbook& bill = *state_.Book[3];
    if (state_.FamiliesWithBase)
        state_.DisplayRefOn = true;
    report.Protection().SetProtected(false, 1);
    const bool autoRecalc = report.Calc().AutoRecalc();
    report.Calc().SetAutoRecalc(false);
    const int costDecimals = RoundingDecimals(PassedSharedRoundedMinute);
    report.SetMaxRow(sheet::kMaxRows, 1);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool indexingShown = false;
    bool specialErrorShown = false;
    // The market detail of this call, with the article base it opens, closed on every way out.
    std::optional<MarketDetail> market;
    if (state_.MarketBordereau)
        market.emplace(
            state_, window_, [this](int rows) { return DetailOverflows(rows); },
            [this](int empty, int lastDetail, int subTotal) { WriteSubTotalSpecialFormulas(empty, lastDetail, subTotal); });
    int32_t insertedFrom = 0;
    int32_t insertedTo = 0;
    db::Recordset& lines = *state_.MinuteRecordsets[0];

    for (int32_t R = FirstRow; R <= LastRow && !state_.PaginationBlocked; ++R) {
        const QString mark = report.TextSRC(1, R, 110);
        if (mark.size() != 16) {
            // G. A chapter sub-total row of the bill reads as the chapter's total.
            const QString label = report.TextSRC(1, R, 2);
            const QString head = QStringLiteral("Sous total poste :");
            if (mark.trimmed() == QLatin1String("WAS") && label.startsWith(head))
                report.SetTextSRC(1, R, 2,
                                  T(QStringLiteral("Total chapitre : ")) + label.mid(head.size()).trimmed().left(49));
            continue;
        }
        // B. Which task, and whether to expand it.
        const QString task = mark.trimmed().toUpper();
        int B = int(std::lround(report.NumberSRC(1, R, 112)));
        if (B < 3) {
            if (!indexingShown)
                ui::MsgBox(T(QStringLiteral("Erreur rencontrée à la lecture des positions dans l'arborescence.")) +
                               QStringLiteral("\r\r") + T(QStringLiteral("Réindexez le devis.")),
                           ui::vbCritical, T(QStringLiteral("PROBLEME D'INDEXATION")));
            indexingShown = true;
            B = 3;
        }
        const double kept5 = report.NumberSRC(1, R, 5);
        const double kept8 = report.NumberSRC(1, R, 8);
        const double kept6 = report.NumberSRC(1, R, 6);
        const double kept9 = report.NumberSRC(1, R, 9);
        bool byTotal = false;
        bool forced = false;
        if (bill.TextSRC(1, B, 10).trimmed() == mark.trimmed()) {
            byTotal = bill.NumberSRC(1, B, 14) == -1;
            forced = bill.NumberSRC(1, B, 15) == -1;
        }
        if (forced && !state_.MaskDetailOn) {
            report.Ranges().ClearCells(1, sheet::Range::Cell(R, 110), sheet::ClearKind::Contents);
            continue;
        }

        // C. Counting the lines and making room. The task's lines come in line order, with only
        // the fields the detail rows show.
        if (!detailLines_ || detailLines_->texts.market != state_.MarketBordereau ||
            (state_.SpecialKindColumnsFound && !detailLines_->texts.special) ||
            (state_.DisplayRefOn && !detailLines_->texts.references))
            detailLines_ = std::make_shared<DetailLines>(state_.DisplayRefOn, state_.SpecialKindColumnsFound,
                                                         state_.MarketBordereau);
        TaskLines read = detailLines_->Of(*state_.QuotationDatabase, task);
        if (read.nullRead)
            basic::Raise(basic::err::InvalidUseOfNull);
        const bool recalc = read.recalc;
        std::vector<DetailLine>& taskLines = read.lines;
        if (taskLines.empty() && !recalc) {
            // A table without any line before this task's: nothing to lay, the row keeps its task.
            lines.Seek(QStringLiteral("<"), task, 10000);
            if (lines.NoMatch())
                continue;
        }
        const auto counted = [&](const DetailLine& l) {
            return !state_.MarketBordereau || l.lineSellingPrice != 0 || (l.HeadsGroup() && !state_.NoGroupOn);
        };
        // The rows to write: each counted line, a condensed group standing for its lines.
        struct Shown {
            size_t first;
            size_t end;
        };
        std::vector<Shown> shown;
        for (size_t i = 0; i < taskLines.size();) {
            size_t end = i + 1;
            if (!state_.NoGroupOn && taskLines[i].HeadsGroup())
                while (end < taskLines.size() && taskLines[end].InGroupBelow())
                    ++end;
            if (counted(taskLines[i]))
                shown.push_back({i, end});
            i = end;
        }
        const int N = int(shown.size());
        const int lastData = report.LastDataRow(1);
        int E = lastData + 1;
        for (int r = R + 1; r <= lastData; ++r)
            if (!report.TextSRC(1, r, 110).trimmed().isEmpty() ||
                report.TextSRC(1, r, 2) == QStringLiteral("Sous total général (avant coefficients)")) {
                E = r;
                break;
            }
        if (state_.ReportedCurLetterMode == 5)
            --E;
        if (DetailOverflows(lastData + N + 3))
            break;
        report.Ranges().InsertCells(1, sheet::Range::Rows(E, E + N + 2), sheet::Shift::Down);
        if (insertedFrom == 0)
            insertedFrom = E;
        // C5. The special columns of the new rows.
        PrepareDetailSpecialColumns(R, E, E + N + 2);
        double order = report.NumberSRC(1, R, 111) + 1;

        // D. Writing the lines. The cells of a task to recalculate stand for prices not known yet;
        // they take their formula together once the lines are written, nothing reading them
        // before.
        std::vector<std::pair<int, int>> unknown;
        // The label's bold, italic and underline of each row, from the line's flags.
        std::vector<std::array<int, 3>> labelLooks;
        labelLooks.reserve(size_t(N));
        for (int k = 1; k <= N; ++k) {
            const int row = E + k;
            const DetailLine& l = taskLines[shown[size_t(k - 1)].first];
            report.SetTextSRC(1, row, 2, l.description);
            if (state_.DisplayRefOn)
                report.SetTextSRC(1, row, 1, l.reference);
            // D1. The family columns of the market reports.
            if (market)
                market->WriteFamilyColumns(row, l.market);
            report.SetTextSRC(1, row, 3, l.unit);
            report.SetNumberSRC(1, row, 111, order++);
            report.SetNumberSRC(1, row, 4, Wendrix::RoundValue(l.quantity, PassedNbDecRoundedQtyInMinutes));
            const bool group = !state_.NoGroupOn && l.HeadsGroup();
            if (!group) {
                if (recalc) {
                    unknown.emplace_back(row, 5);
                    unknown.emplace_back(row, 6);
                } else {
                    const double unit = Wendrix::RoundValue(UnitCost(l), costDecimals);
                    report.SetNumberSRC(1, row, 5, unit);
                    report.SetNumberSRC(1, row, 6, l.quantity * unit);
                }
                if (PassedGlobalPVIsWrong || recalc) {
                    for (int c : {8, 9, 7})
                        unknown.emplace_back(row, c);
                } else {
                    const double price = state_.MaskDetailOn || l.freeDouble2 == -1 ? 0
                                         : l.freeDouble2 != 0                 ? l.freeDouble2
                                                                              : l.freeDouble1;
                    report.SetNumberSRC(1, row, 8, price);
                    report.SetNumberSRC(1, row, 9, Wendrix::RoundValue(price * report.NumberSRC(1, row, 4), 2));
                    report.SetNumberSRC(1, row, 7, MarginRate(report, row));
                }
            }
            // D6. The line's figures in the special columns.
            WriteDetailSpecialValues(row, l.special, specialErrorShown);
            const auto on = [&](int position) { return l.Flag(position) == QLatin1Char('X') ? 1 : 0; };
            labelLooks.push_back({on(6), on(5), on(7)});
            if (group) {
                const Shown& g = shown[size_t(k - 1)];
                double selling = 0;
                double cost = 0;
                std::vector<SpecialLineFigures> figures;
                for (size_t i = g.first; i < g.end; ++i) {
                    selling += taskLines[i].lineSellingPrice;
                    cost += taskLines[i].totalCost;
                    figures.push_back(taskLines[i].special);
                }
                // D8. The group's sums in the special columns.
                WriteGroupSpecialValues(row, figures, specialErrorShown);
                if (report.TextSRC(1, row, 3).trimmed().isEmpty())
                    report.SetTextSRC(1, row, 3, QStringLiteral("Ens."));
                if (report.NumberSRC(1, row, 4) == 0)
                    report.SetNumberSRC(1, row, 4, 1);
                const double quantity = report.NumberSRC(1, row, 4);
                if (recalc) {
                    unknown.emplace_back(row, 5);
                    unknown.emplace_back(row, 6);
                } else {
                    report.SetNumberSRC(1, row, 5, Wendrix::RoundValue(cost / quantity, costDecimals));
                    report.SetNumberSRC(1, row, 6, report.NumberSRC(1, row, 5) * l.quantity);
                }
                report.SetNumberSRC(1, row, 8,
                                    state_.MaskDetailOn ? 0 : Wendrix::RoundValue(selling / quantity, costDecimals));
                if (PassedGlobalPVIsWrong || recalc) {
                    for (int c : {8, 9, 7})
                        unknown.emplace_back(row, c);
                } else {
                    report.SetNumberSRC(1, row, 9, Wendrix::RoundValue(report.NumberSRC(1, row, 8) * quantity, 2));
                    report.SetNumberSRC(1, row, 7, MarginRate(report, row));
                }
            }
        }
        // D7. The lines' font, then their labels' looks, each over the rows that share it: every
        // cell takes the same formats in the same order as row by row.
        if (N > 0) {
            report.Selections().SetSelection(E + 1, 1, E + N, sheet::kMaxCols, 1);
            report.Formats().SetFont(HandOver.NTpName, HandOver.NTpSize, HandOver.NTpBold, HandOver.NTpItalic,
                                     HandOver.NTpUnderline, 0, 0, 0, 0);
        }
        for (int k = 1; k <= N;) {
            int end = k + 1;
            while (end <= N && labelLooks[size_t(end - 1)] == labelLooks[size_t(k - 1)])
                ++end;
            const std::array<int, 3>& look = labelLooks[size_t(k - 1)];
            report.Selections().SetSelection(E + k, 2, E + end - 1, 2, 1);
            report.Formats().SetFont(HandOver.NTpName, HandOver.NTpSize, look[0], look[1], look[2], 0, 0, 0, 0);
            k = end;
        }
        report.Ranges().SetFormulaInCells(1, std::move(unknown), kNA);

        // E. End of the task: its sub-total row.
        int S = E + N + 2;
        if (state_.WeReGettingAnOldOne) {
            report.Ranges().DeleteCells(1, sheet::Range::Rows(E + N + 1, E + N + 2), sheet::Shift::Up);
            S = 0;
        } else {
            const QString number = report.TextSRC(1, R, 1);
            report.SetTextSRC(1, S, 2,
                              byTotal ? T(QStringLiteral("Sous total : ")) + number + T(QStringLiteral(" (l'ensemble)"))
                                      : T(QStringLiteral("Sous total poste : ")) + number);
            if (state_.SingleTaskQuotation)
                report.SetTextSRC(1, S, 253, QStringLiteral("ONLYONEMINUTE"));
            report.SetNumberSRC(1, S, 254, report.NumberSRC(1, R, 254));
            report.SetNumberSRC(1, R, 254, 0);
            report.SetNumberSRC(1, S, 111, order++);
            report.Selections().SetSelection(S, 1, S, 50, 1);
            report.Formats().SetFont(HandOver.STpName, HandOver.STpSize, HandOver.STpBold, HandOver.STpItalic,
                                     HandOver.STpUnderline, HandOver.STpStrikeout, 0, HandOver.STpOutline,
                                     HandOver.STpShadow);
            try {
                report.Selections().SetSelection(S, 2, S, 2, 1);
                report.Formats().SetAlignment(HandOver.STHAlign, HandOver.STbWordWrap, HandOver.STVAlign,
                                              HandOver.STnOrientation);
            } catch (const basic::Error&) {
            }
            report.SetTextSRC(1, S, 3, report.TextSRC(1, R, 3));
            report.SetValueSRC(1, S, 4, report.ValueSRC(1, R, 4));
            report.SetNumberSRC(1, S, 5, kept5);
            report.SetNumberSRC(1, S, 8, kept8);
            report.SetNumberSRC(1, S, 6, kept6);
            report.SetNumberSRC(1, S, 9, kept9);
            report.SetNumberSRC(1, S, 7, MarginRate(report, S));
            WriteSubTotalSpecialFormulas(E, E + N, S);
        }
        // E3. The market reports' rows sorted and merged.
        int L = E + N;
        if (market) {
            L = market->SortAndMerge(E + 1, L);
            if (S > 0)
                S = L + 2;
        }
        const int bottom = S > 0 ? L + 1 : L;
        report.Selections().SetSelection(E, 2, bottom, 2, 1);
        report.Formats().SetAlignment(2, 1, 1, -1);
        report.Selections().SetSelection(E, 1, bottom, 1, 1);
        report.Formats().SetAlignment(3, 0, 1, -1);
        // Columns 3 to 9 keep the horizontal alignment of their first row, the columns next to each
        // other that share it in one step.
        for (int c = 3; c <= 9;) {
            const int horizontal = report.Formats().FormatSRC(1, E, c).alignment.horizontal;
            int end = c + 1;
            while (end <= 9 && report.Formats().FormatSRC(1, E, end).alignment.horizontal == horizontal)
                ++end;
            report.Selections().SetSelection(E, c, bottom, end - 1, 1);
            report.Formats().SetAlignment(horizontal, 0, 1, -1);
            c = end;
        }
        report.Layout().SetRowHeightAuto(E, 2, S > 0 ? S : bottom, 2, true, 1);

        // F. Closing the bill row: its figures now stand on the sub-total row.
        report.Ranges().ClearCells(1, sheet::Range{R, 3, R, 50}, sheet::ClearKind::Contents);
        report.Selections().SetSelection(R, 3, R, 50, 1);
        report.Formats().SetPattern(1, 0xFFFFFF, 0xFFFFFF);
        report.Formats().SetProtection(true, false);
        // F3. The task's market coefficients above its sub-total.
        // F2. The market reports' order numbers and families.
        if (market) {
            L = market->NumberAndGroup(R, E + 1, L, S > 0);
            if (S > 0)
                S = L + 2;
        }
        if (S > 0)
            S += LayTaskCoefficientRows(R, L);
        report.Ranges().ClearCells(1, sheet::Range::Cell(R, 110), sheet::ClearKind::Contents);
        insertedTo = S > 0 ? S : bottom;
        LastRow += insertedTo - E + 1;
    }

    // H. Closing passes, over the rows this call inserted.
    // H1. The leading zeros of the references of the market report with the article base, over
    // the rows this call walked: the pagination walks every row once.
    if (market)
        market->StripReferences(FirstRow, LastRow);
    // H2. The chapter totals of the special columns, from the row the last call reached.
    TotalDetailSpecialColumns();
    if (state_.SingleTaskQuotation && insertedFrom > 0) {
        for (int r = insertedFrom; r <= insertedTo; ++r)
            if (report.TextSRC(1, r, 253) == QLatin1String("ONLYONEMINUTE")) {
                try {
                    report.Ranges().DeleteCells(1, sheet::Range::Rows(r - 1, r - 1), sheet::Shift::Up);
                    report.Ranges().DeleteCells(1, sheet::Range{r - 1, 1, r - 1, 50}, sheet::Shift::Up);
                } catch (const basic::Error& e) {
                    qCDebug(lcReportgen) << "details: the single task keeps its sub-total:" << e.what();
                }
                break;
            }
    }
    report.Calc().SetAutoRecalc(autoRecalc);
    QApplication::restoreOverrideCursor();
}
