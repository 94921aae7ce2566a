#pragma once
// The raw limit of a recalculation over every build-up sheet: the work the command cannot leave
// out, done the plainest fast way by raw SQLite with every statement prepared once and the
// connection held open:
// - the tasks read in screen order with the figures the bill reads of them;
// - each task's lines read through the (task, line) index in the order of their numbers, with the
//   fields the pricing reads, the figures they hold and the manufacturer, family and user field
//   (a sheet is priced in its lines' order: a group's head depends on the line before it);
// - every line priced (the arithmetic of RawRewriteEveryLine) and compared with what it holds, the
//   sheet's sums and the environment's sums per kind, currency line, manufacturer, family and user
//   field gathered in the same loop, each line times its task's internal quantity;
// - with `writes` (a run after new rates: every value moves), in a copy of the file taken before
//   the timed loop and given the command's page cache (RawRewrite.h): each line's nine priced
//   fields written by rowid, the sheet's totals into its
//   line 0, its cost (and with `perKind`, pricing modes 1 and 2, its 200 amounts per kind) into the
//   task's record, then (with `wholePass`) each task's selling price into its record for the bill,
//   and one commit. With the environment's workbook the selling prices are made as the command's
//   bill makes them, from the coefficients the recalculated environment gives: the main one over
//   the task's cost, or in modes 1 and 2 each kind's over the task's amount of that kind. Without `writes` nothing changed: every figure is compared, the amounts per
//   kind of the task records too with `perKind`, and nothing is written.
// - with `writes` and `wholePass`, the cells the command shows the new prices in, written by
//   number in a loop into the sheets it is given (copies of the quotation's own bill and
//   environment workbooks, with their formulas, taken before the timed loop), each workbook's
//   automatic recalculation off while it is written and then one recalculation of its formulas:
//   in the bill, each build-up task's unit cost and its total price in its level's column (and with
//   `perKind` its coefficient); in the environment, each labour kind's cost and their total, the
//   only figures of its sheets that new labour rates move (its other sums are gathered and
//   compared in the loop, as the command must to know that they stand).
// Without `wholePass` (the recalculation of the sheets alone) there are no environment's sums, no
// manufacturer, family or user field read, and no bill.
// It leaves out what a plain program may skip: the progress window, the marks of new rates, the
// names of the lists folded to one case, the texts and formats of the sheets, the rows of the bill
// that are no build-up task (their totals come from the bill's formulas).
#include "bench/support/RawRewrite.h"
#include "platform/db/Collation.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/environment/EnvironCellMap.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <array>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace benchsupport {

struct RepriceWork {
    // Every line changes and is written; else none changes and nothing is written.
    bool writes = true;
    // Pricing modes 1 and 2: the amounts per kind of each task's record.
    bool perKind = false;
    // The whole pass of the global recalculation: the environment's sums and the bill besides the
    // sheets.
    bool wholePass = true;
    // With `writes` and `wholePass`: the bill's and the environment's workbooks the run writes
    // its prices into; none, no cell written.
    sheet::Workbook* bill = nullptr;
    sheet::Workbook* environment = nullptr;
};

namespace detail {

// The level of a task from its key, two digits a level, "00" past its own.
inline int RawLevelOf(const std::string& index) {
    for (int pair = 1; pair <= 8; ++pair)
        if (index.compare(size_t(2 * pair - 2), 2, "00") == 0)
            return pair - 1;
    return 8;
}

// A workbook written cell by cell with its automatic recalculation off, then recalculated once.
template <typename Write>
void WriteThenRecalcOnce(sheet::Workbook* book, Write write) {
    if (!book)
        return;
    const bool automatic = book->Calc().AutoRecalc();
    book->Calc().SetAutoRecalc(false);
    write(*book);
    book->Calc().Recalc();
    book->Calc().SetAutoRecalc(automatic);
}

} // namespace detail

// The file `native` and its folder synced to the disk, as a file just written must be before a run
// that should not pay for its write-back is timed.
inline void SyncToTheDisk(const QByteArray& native) {
    for (const QByteArray& path :
         {native, QFile::encodeName(QFileInfo(QFile::decodeName(native)).absolutePath())}) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::fsync(fd);
        ::close(fd);
    }
    SettleTheDisk(native);
}

// One limit: its connection and statements, on a copy of the file of its own when it writes
// (taken when it is made, outside any timing), run as often as asked.
class RawReprice {
public:
    RawReprice(const QString& file, RepriceWork work) : work_(work) {
        native_ = QFile::encodeName(fs::ToNative(file));
        copy_ = native_ + ".reprice";
        if (work_.writes) {
            if (const char* why = OpenRawCopy(native_, copy_, from_, db_)) {
                failure_ = why;
                return;
            }
            // The copy made, the quotation's file is no longer read: no second connection stays
            // open on it while the command writes it, and the copy is on the disk before it runs.
            sqlite3_close(from_);
            from_ = nullptr;
            SyncToTheDisk(copy_);
        } else if (sqlite3_open_v2(native_.constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            failure_ = "the quotation's file did not open";
            return;
        } else {
            db::detail::RegisterFunctions(db_);
            SettleTheDisk(native_);
        }
        Prepare();
    }
    RawReprice(const RawReprice&) = delete;
    RawReprice& operator=(const RawReprice&) = delete;
    ~RawReprice() {
        for (sqlite3_stmt* s : statements_)
            sqlite3_finalize(s);
        sqlite3_close(from_);
        sqlite3_close(db_);
        if (work_.writes)
            QFile::remove(QFile::decodeName(copy_));
    }
    // Why the limit cannot run; nullptr when it can.
    const char* Failure() const { return failure_.empty() ? nullptr : failure_.c_str(); }

    // One run: with `writes`, at the labour rate of run `pass` (each run another, so that every
    // value moves).
    void Run(int pass) {
        const bool writes = work_.writes;
        const bool perKind = work_.perKind;
        const bool wholePass = work_.wholePass;
        // With the environment's workbook the bill's selling prices follow from its coefficients,
        // read once it is recalculated, as the command's bill does: the main one in mode 0, one
        // per labour and supply kind in modes 1 and 2, over the task's amounts per kind.
        const bool fromCoefficients = writes && wholePass && work_.environment;
        if (writes)
            sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        order_.clear();
        double billTotal = 0;
        while (sqlite3_step(tasks_) == SQLITE_ROW) {
            const char* index = reinterpret_cast<const char*>(sqlite3_column_text(tasks_, 1));
            Task& task = order_.emplace_back();
            task.rid = sqlite3_column_int64(tasks_, 0);
            task.index = index ? index : "";
            task.quantity = sqlite3_column_double(tasks_, 2);
            task.position = sqlite3_column_int(tasks_, sqlite3_column_count(tasks_) - 1);
            for (int c = 3; wholePass && c <= 8; ++c)
                billTotal += sqlite3_column_double(tasks_, c);
            if (perKind && !writes)
                for (int c = 9; c < 209; ++c)
                    task.kinds.push_back(sqlite3_column_double(tasks_, c));
        }
        sqlite3_reset(tasks_);
        benchmark::DoNotOptimize(billTotal);
        std::array<double, 100> supplyCost{}, hours{}, labourCost{}, currency{};
        std::unordered_map<std::string, std::array<double, 3>> makers;
        std::unordered_map<std::string, double> families, userFields;
        priced_ = 0;
        differing_ = 0;
        const double rate = writes ? 34 + pass : 34;
        for (Task& task : order_) {
            sqlite3_bind_text(lines_, 1, task.index.data(), int(task.index.size()), SQLITE_STATIC);
            double supplyOf = 0, timeOf = 0, labourOf = 0, sellingOf = 0;
            std::array<double, 100> supplyK{}, labourK{};
            bool any = false;
            while (sqlite3_step(lines_) == SQLITE_ROW) {
                any = true;
                ++priced_;
                const double q = sqlite3_column_double(lines_, 2);
                const double unit = sqlite3_column_double(lines_, 3);
                const double off = sqlite3_column_double(lines_, 4);
                const double coeff = sqlite3_column_double(lines_, 5);
                const double perUnit = sqlite3_column_double(lines_, 6);
                const double coeffTime = sqlite3_column_double(lines_, 7);
                const double forced = sqlite3_column_double(lines_, 8);
                const int supplyKind = sqlite3_column_int(lines_, 9) % 100;
                const int currencyLine = sqlite3_column_int(lines_, 10) % 100;
                const int timeKind = sqlite3_column_int(lines_, 11) % 100;
                const double supply = q * unit * (coeff != 0 ? coeff : 1) * (1 - off / 100);
                const double time = q * perUnit * (coeffTime != 0 ? coeffTime : 1);
                const double labour = time * rate;
                const double lineSelling = forced != 0 ? forced * q : supply * 1.15 + labour * 1.3;
                const double unitSelling = q != 0 ? lineSelling / q : 0;
                // Every figure compared, as a line that holds them all must be.
                const int moved = int(sqlite3_column_double(lines_, 12) != supply) +
                                  int(sqlite3_column_double(lines_, 13) != time) +
                                  int(sqlite3_column_double(lines_, 14) != labour) +
                                  int(sqlite3_column_double(lines_, 15) != supply + labour) +
                                  int(sqlite3_column_double(lines_, 16) != 1.15) +
                                  int(sqlite3_column_double(lines_, 17) != 1.3) +
                                  int(sqlite3_column_double(lines_, 18) != unitSelling) +
                                  int(sqlite3_column_double(lines_, 19) != lineSelling);
                differing_ += moved != 0 ? 1 : 0;
                benchmark::DoNotOptimize(sqlite3_column_text(lines_, 20));
                benchmark::DoNotOptimize(sqlite3_column_text(lines_, 21));
                if (writes)
                    written_ = WriteRawLinePrices(line_, sqlite3_column_int64(lines_, 0), supply, time, labour,
                                                  unitSelling, lineSelling) &&
                               written_;
                supplyOf += supply;
                timeOf += time;
                labourOf += labour;
                sellingOf += lineSelling;
                supplyK[size_t(supplyKind)] += supply;
                labourK[size_t(timeKind)] += labour;
                // The environment's sums of the line.
                const double iq = task.quantity;
                if (!wholePass || iq == 0 || q == 0)
                    continue;
                supplyCost[size_t(supplyKind)] += iq * supply;
                hours[size_t(timeKind)] += iq * time;
                labourCost[size_t(timeKind)] += iq * labour;
                currency[size_t(currencyLine)] += iq * unit * (1 - off / 100) * q;
                const auto text = [&](int c) {
                    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(lines_, c));
                    return std::string(t ? t : "");
                };
                std::array<double, 3>& maker = makers[text(22)];
                maker[0] += iq * (off == 100 ? supply : supply / (1 - off / 100));
                maker[1] += iq * supply;
                maker[2] += iq * supply;
                families[text(23)] += iq * (supply + time);
                userFields[text(24)] += iq * (supply + time);
            }
            sqlite3_reset(lines_);
            task.selling = sellingOf;
            task.cost = supplyOf + labourOf;
            task.priced = any;
            if (!task.kinds.empty())
                for (int k = 0; k < 100; ++k)
                    differing_ += size_t(task.kinds[size_t(2 * k)] != labourK[size_t(k)]) +
                                  size_t(task.kinds[size_t(2 * k + 1)] != supplyK[size_t(k)]);
            if (!writes || !any)
                continue;
            if (perKind && fromCoefficients) {
                task.kinds.resize(200);
                for (int k = 0; k < 100; ++k) {
                    task.kinds[size_t(2 * k)] = labourK[size_t(k)];
                    task.kinds[size_t(2 * k + 1)] = supplyK[size_t(k)];
                }
            }
            sqlite3_bind_double(header_, 1, supplyOf);
            sqlite3_bind_double(header_, 2, timeOf);
            sqlite3_bind_double(header_, 3, labourOf);
            sqlite3_bind_double(header_, 4, supplyOf + labourOf);
            sqlite3_bind_double(header_, 5, sellingOf);
            sqlite3_bind_text(header_, 6, task.index.data(), int(task.index.size()), SQLITE_STATIC);
            written_ = sqlite3_step(header_) == SQLITE_DONE && written_;
            sqlite3_reset(header_);
            sqlite3_bind_double(record_, 1, supplyOf + labourOf);
            if (perKind)
                for (int k = 0; k < 100; ++k) {
                    sqlite3_bind_double(record_, 3 + 2 * k, labourK[size_t(k)]);
                    sqlite3_bind_double(record_, 4 + 2 * k, supplyK[size_t(k)]);
                }
            sqlite3_bind_int64(record_, 2, task.rid);
            written_ = sqlite3_step(record_) == SQLITE_DONE && written_;
            sqlite3_reset(record_);
        }
        if (fromCoefficients) {
            // New labour rates move the labour costs alone: hours, supplies, currencies and the
            // lists of manufacturers, families and user fields hold what they held.
            detail::WriteThenRecalcOnce(work_.environment, [&](sheet::Workbook& book) {
                namespace map = EnvironCellMap;
                double totalLabour = 0;
                for (int k = 0; k < 100; ++k) {
                    book.SetNumberSRC(map::LabourSheet, k + map::EntryRowOffset, 3, labourCost[size_t(k)]);
                    totalLabour += labourCost[size_t(k)];
                }
                book.SetNumberSRC(map::LabourSheet, 108, 3, totalLabour);
            });
            SellFromCoefficients(*work_.environment);
        }
        if (writes) {
            // The bill: each task's selling price, known once every sheet is priced.
            for (size_t t = 0; wholePass && t < order_.size(); ++t) {
                sqlite3_bind_double(selling_, 1, order_[t].selling);
                sqlite3_bind_int64(selling_, 2, order_[t].rid);
                written_ = sqlite3_step(selling_) == SQLITE_DONE && written_;
                sqlite3_reset(selling_);
            }
            written_ = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && written_;
        }
        if (writes && wholePass)
            detail::WriteThenRecalcOnce(work_.bill, [&](sheet::Workbook& book) {
                for (const Task& task : order_) {
                    const int row = task.position + BillCells::kFirstRow;
                    if (!task.priced || row > sheet::kMaxRows)
                        continue;
                    // The sheet's cost is that of one unit of the task; its total price is the
                    // one its record holds.
                    book.SetNumberSRC(BillCells::TaskSheet, row, BillCells::kUnitPrice, task.cost);
                    book.SetNumberSRC(BillCells::TaskSheet, row,
                                      BillCells::LevelTotalColumn(detail::RawLevelOf(task.index)), task.selling);
                    if (perKind)
                        book.SetNumberSRC(BillCells::TaskSheet, row, BillCells::kCoeff,
                                          task.cost != 0 ? task.selling / task.cost : 0);
                }
            });
        benchmark::DoNotOptimize(supplyCost);
        benchmark::DoNotOptimize(hours);
        benchmark::DoNotOptimize(labourCost);
        benchmark::DoNotOptimize(currency);
        benchmark::DoNotOptimize(makers);
        benchmark::DoNotOptimize(families);
        benchmark::DoNotOptimize(userFields);
    }

    // The counters of the last run, and the case failed when it did not price and write every
    // leaf task's lines.
    void Report(benchmark::State& state, int leaves) const {
        state.counters["lines"] = double(priced_);
        state.counters["differing"] = double(differing_);
        if (const char* why = Unsound(leaves))
            state.SkipWithError(why);
    }
    // Why the last run is no limit of a run over `leaves` leaf tasks; nullptr when it is.
    const char* Unsound(int leaves) const {
        if (const char* why = Failure())
            return why;
        return !written_ || priced_ < size_t(leaves) ? "the lines were not all priced and written" : nullptr;
    }

private:
    struct Task {
        sqlite3_int64 rid = 0;
        std::string index;
        double quantity = 0;
        double selling = 0;
        double cost = 0;
        int position = 0;
        bool priced = false;
        // The amounts per kind, labour then supply of each kind: held (a run that writes
        // nothing compares them) or new (the bill's selling price of modes 1 and 2 is made of them).
        std::vector<double> kinds;
    };

    void Prepare() {
        const auto prepare = [&](const std::string& sql) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
                return static_cast<sqlite3_stmt*>(nullptr);
            statements_.push_back(s);
            return s;
        };
        const bool writes = work_.writes;
        const bool perKind = work_.perKind;
        std::string kinds, heldKinds;
        for (int k = 0; k < 100; ++k) {
            const std::string digits = (k < 10 ? "0" : "") + std::to_string(k);
            kinds += ", WPRHoursK" + digits + " = ?" + std::to_string(3 + 2 * k) + ", WPRSupplyK" + digits +
                     " = ?" + std::to_string(4 + 2 * k);
            heldKinds += ", WPRHoursK" + digits + ", WPRSupplyK" + digits;
        }
        // In pricing modes 1 and 2 a task's record holds its amounts per kind, which a run that
        // writes nothing compares.
        tasks_ = prepare("SELECT _rid, WPRIndex, WPRInternalQuantity, WPRQuantity, WPRPRDataFromMinute, "
                         "WPRPVFromMinute, WPRDataIsWrong, WPRForcedMode, WPRTotalPrice" +
                         (perKind && !writes ? heldKinds : std::string()) +
                         ", WPRPosOnScreen FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex");
        lines_ = prepare(
            std::string("SELECT _rid, LineNumber, Quantity, PricePerUnit, PriceOff, CoeffOnPrice, TimePerUnit, "
                        "CoeffOnTime, FreeDouble2, SupplyKind, LocalDouble, TimeKind, TotalSupply, TotalTime, "
                        "TotalAmountForTime, TotalCost, KSPForSupply, KSPForTime, FreeDouble1, LineSellingPrice, "
                        "FreeField, TimeUnit") +
            (work_.wholePass ? ", Supplier, Familly, UserDefinedField" : "") +
            " FROM Minute WHERE TaskIndex = ?1 AND LineNumber >= 1 ORDER BY TaskIndex, LineNumber, _rid");
        if (writes) {
            line_ = prepare(RawLinePricesUpdate);
            header_ = prepare("UPDATE Minute SET TotalSupply = ?1, TotalTime = ?2, TotalAmountForTime = ?3, "
                              "TotalCost = ?4, LineSellingPrice = ?5 WHERE TaskIndex = ?6 AND LineNumber = 0");
            record_ = prepare(perKind ? "UPDATE WordProc SET WPRDataIsWrong = 0, WPRPRDataFromMinute = ?1" + kinds +
                                            " WHERE _rid = ?2"
                                      : std::string("UPDATE WordProc SET WPRDataIsWrong = 0, "
                                                    "WPRPRDataFromMinute = ?1 WHERE _rid = ?2"));
            selling_ = prepare("UPDATE WordProc SET WPRTotalPrice = ?1 WHERE _rid = ?2");
        }
        if (!tasks_ || !lines_ || (writes && (!line_ || !header_ || !record_ || !selling_)))
            failure_ = sqlite3_errmsg(db_);
    }

    // Each task's selling price from the coefficients of the recalculated environment `book`:
    // the main one over its cost in mode 0, else the coefficient of each kind over its amount of
    // that kind. A cell that holds no number counts as none.
    void SellFromCoefficients(const sheet::Workbook& book) {
        const auto number = [&](int sheetNumber, int row, int col) {
            if (book.NumSheets() < sheetNumber)
                return 0.0;
            const sheet::CellValue v = book.ValueSRC(sheetNumber, row, col);
            return v.kind == sheet::CellKind::Number ? v.number : 0.0;
        };
        if (!work_.perKind) {
            const double margin = number(2, 10, 8);
            for (Task& task : order_)
                if (task.priced)
                    task.selling = margin < 100 ? task.cost / (1 - margin / 100) : 0;
            return;
        }
        std::array<double, 200> coefficients{};
        for (int k = 0; k < 100; ++k) {
            coefficients[size_t(2 * k)] = number(EnvironCellMap::LabourSheet, k + EnvironCellMap::EntryRowOffset, 10);
            coefficients[size_t(2 * k + 1)] =
                number(EnvironCellMap::SupplySheet, k + EnvironCellMap::EntryRowOffset, 8);
        }
        for (Task& task : order_) {
            if (!task.priced || task.kinds.size() != coefficients.size())
                continue;
            double sum = 0;
            for (size_t i = 0; i < coefficients.size(); ++i)
                sum += coefficients[i] * task.kinds[i];
            task.selling = sum;
        }
    }

    RepriceWork work_;
    QByteArray native_, copy_;
    sqlite3* from_ = nullptr;
    sqlite3* db_ = nullptr;
    std::string failure_;
    std::vector<sqlite3_stmt*> statements_;
    sqlite3_stmt* tasks_ = nullptr;
    sqlite3_stmt* lines_ = nullptr;
    sqlite3_stmt* line_ = nullptr;
    sqlite3_stmt* header_ = nullptr;
    sqlite3_stmt* record_ = nullptr;
    sqlite3_stmt* selling_ = nullptr;
    std::vector<Task> order_;
    size_t priced_ = 0;
    size_t differing_ = 0;
    bool written_ = true;
};

// The limit run once each iteration of the case on one copy of the file.
inline void RawRepriceEveryTask(benchmark::State& state, const QString& file, int leaves, RepriceWork work) {
    RawReprice limit(file, work);
    if (limit.Failure()) {
        limit.Report(state, leaves);
        return;
    }
    int pass = 0;
    for (auto _ : state)
        limit.Run(++pass);
    limit.Report(state, leaves);
}

} // namespace benchsupport
