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
//   and one commit. Without `writes` nothing changed: every figure is compared, the amounts per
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
#include <QString>
#include <array>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <string>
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

inline void RawRepriceEveryTask(benchmark::State& state, const QString& file, int leaves, RepriceWork work) {
    const bool writes = work.writes;
    const bool perKind = work.perKind;
    const bool wholePass = work.wholePass;
    const QByteArray native = QFile::encodeName(fs::ToNative(file));
    const QByteArray copy = native + ".reprice";
    sqlite3* from = nullptr;
    sqlite3* db = nullptr;
    std::vector<sqlite3_stmt*> statements;
    auto close = [&] {
        for (sqlite3_stmt* s : statements)
            sqlite3_finalize(s);
        sqlite3_close(from);
        sqlite3_close(db);
        if (writes)
            QFile::remove(QFile::decodeName(copy));
    };
    auto fail = [&](const char* why) {
        state.SkipWithError(why);
        close();
    };
    if (writes) {
        if (const char* why = OpenRawCopy(native, copy, from, db))
            return fail(why);
    } else if (sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        return fail("the quotation's file did not open");
    } else {
        db::detail::RegisterFunctions(db);
        SettleTheDisk(native);
    }
    const auto prepare = [&](const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            return static_cast<sqlite3_stmt*>(nullptr);
        statements.push_back(s);
        return s;
    };
    std::string kinds, heldKinds;
    for (int k = 0; k < 100; ++k) {
        const std::string digits = (k < 10 ? "0" : "") + std::to_string(k);
        kinds += ", WPRHoursK" + digits + " = ?" + std::to_string(3 + 2 * k) + ", WPRSupplyK" + digits + " = ?" +
                 std::to_string(4 + 2 * k);
        heldKinds += ", WPRHoursK" + digits + ", WPRSupplyK" + digits;
    }
    // In pricing modes 1 and 2 a task's record holds its amounts per kind, which a run that
    // writes nothing compares.
    sqlite3_stmt* tasks = prepare("SELECT _rid, WPRIndex, WPRInternalQuantity, WPRQuantity, WPRPRDataFromMinute, "
                                  "WPRPVFromMinute, WPRDataIsWrong, WPRForcedMode, WPRTotalPrice" +
                                  (perKind && !writes ? heldKinds : std::string()) +
                                  ", WPRPosOnScreen FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex");
    sqlite3_stmt* lines = prepare(
        std::string("SELECT _rid, LineNumber, Quantity, PricePerUnit, PriceOff, CoeffOnPrice, TimePerUnit, "
                    "CoeffOnTime, FreeDouble2, SupplyKind, LocalDouble, TimeKind, TotalSupply, TotalTime, "
                    "TotalAmountForTime, TotalCost, KSPForSupply, KSPForTime, FreeDouble1, LineSellingPrice, "
                    "FreeField, TimeUnit") +
        (wholePass ? ", Supplier, Familly, UserDefinedField" : "") +
        " FROM Minute WHERE TaskIndex = ?1 AND LineNumber >= 1 ORDER BY TaskIndex, LineNumber, _rid");
    sqlite3_stmt* line = nullptr;
    sqlite3_stmt* header = nullptr;
    sqlite3_stmt* record = nullptr;
    sqlite3_stmt* selling = nullptr;
    if (writes) {
        line = prepare(RawLinePricesUpdate);
        header = prepare("UPDATE Minute SET TotalSupply = ?1, TotalTime = ?2, TotalAmountForTime = ?3, "
                         "TotalCost = ?4, LineSellingPrice = ?5 WHERE TaskIndex = ?6 AND LineNumber = 0");
        record = prepare(perKind ? "UPDATE WordProc SET WPRDataIsWrong = 0, WPRPRDataFromMinute = ?1" + kinds +
                                       " WHERE _rid = ?2"
                                 : std::string("UPDATE WordProc SET WPRDataIsWrong = 0, WPRPRDataFromMinute = ?1 "
                                               "WHERE _rid = ?2"));
        selling = prepare("UPDATE WordProc SET WPRTotalPrice = ?1 WHERE _rid = ?2");
    }
    if (!tasks || !lines || (writes && (!line || !header || !record || !selling)))
        return fail(sqlite3_errmsg(db));

    struct Task {
        sqlite3_int64 rid = 0;
        std::string index;
        double quantity = 0;
        double selling = 0;
        double cost = 0;
        int position = 0;
        bool priced = false;
        std::vector<double> heldKinds;
    };
    std::vector<Task> order;
    size_t priced = 0;
    size_t differing = 0;
    bool written = true;
    int pass = 0;
    for (auto _ : state) {
        ++pass;
        if (writes)
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        order.clear();
        double billTotal = 0;
        while (sqlite3_step(tasks) == SQLITE_ROW) {
            const char* index = reinterpret_cast<const char*>(sqlite3_column_text(tasks, 1));
            Task& task = order.emplace_back();
            task.rid = sqlite3_column_int64(tasks, 0);
            task.index = index ? index : "";
            task.quantity = sqlite3_column_double(tasks, 2);
            task.position = sqlite3_column_int(tasks, sqlite3_column_count(tasks) - 1);
            for (int c = 3; wholePass && c <= 8; ++c)
                billTotal += sqlite3_column_double(tasks, c);
            if (perKind && !writes)
                for (int c = 9; c < 209; ++c)
                    task.heldKinds.push_back(sqlite3_column_double(tasks, c));
        }
        sqlite3_reset(tasks);
        benchmark::DoNotOptimize(billTotal);
        std::array<double, 100> supplyCost{}, hours{}, labourCost{}, currency{};
        std::unordered_map<std::string, std::array<double, 3>> makers;
        std::unordered_map<std::string, double> families, userFields;
        priced = 0;
        differing = 0;
        const double rate = writes ? 34 + pass : 34;
        for (Task& task : order) {
            sqlite3_bind_text(lines, 1, task.index.data(), int(task.index.size()), SQLITE_STATIC);
            double supplyOf = 0, timeOf = 0, labourOf = 0, sellingOf = 0;
            std::array<double, 100> supplyK{}, labourK{};
            bool any = false;
            while (sqlite3_step(lines) == SQLITE_ROW) {
                any = true;
                ++priced;
                const double q = sqlite3_column_double(lines, 2);
                const double unit = sqlite3_column_double(lines, 3);
                const double off = sqlite3_column_double(lines, 4);
                const double coeff = sqlite3_column_double(lines, 5);
                const double perUnit = sqlite3_column_double(lines, 6);
                const double coeffTime = sqlite3_column_double(lines, 7);
                const double forced = sqlite3_column_double(lines, 8);
                const int supplyKind = sqlite3_column_int(lines, 9) % 100;
                const int currencyLine = sqlite3_column_int(lines, 10) % 100;
                const int timeKind = sqlite3_column_int(lines, 11) % 100;
                const double supply = q * unit * (coeff != 0 ? coeff : 1) * (1 - off / 100);
                const double time = q * perUnit * (coeffTime != 0 ? coeffTime : 1);
                const double labour = time * rate;
                const double lineSelling = forced != 0 ? forced * q : supply * 1.15 + labour * 1.3;
                const double unitSelling = q != 0 ? lineSelling / q : 0;
                // Every figure compared, as a line that holds them all must be.
                const int moved = int(sqlite3_column_double(lines, 12) != supply) +
                                  int(sqlite3_column_double(lines, 13) != time) +
                                  int(sqlite3_column_double(lines, 14) != labour) +
                                  int(sqlite3_column_double(lines, 15) != supply + labour) +
                                  int(sqlite3_column_double(lines, 16) != 1.15) +
                                  int(sqlite3_column_double(lines, 17) != 1.3) +
                                  int(sqlite3_column_double(lines, 18) != unitSelling) +
                                  int(sqlite3_column_double(lines, 19) != lineSelling);
                differing += moved != 0 ? 1 : 0;
                benchmark::DoNotOptimize(sqlite3_column_text(lines, 20));
                benchmark::DoNotOptimize(sqlite3_column_text(lines, 21));
                if (writes)
                    written = WriteRawLinePrices(line, sqlite3_column_int64(lines, 0), supply, time, labour,
                                                 unitSelling, lineSelling) &&
                              written;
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
                    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(lines, c));
                    return std::string(t ? t : "");
                };
                std::array<double, 3>& maker = makers[text(22)];
                maker[0] += iq * (off == 100 ? supply : supply / (1 - off / 100));
                maker[1] += iq * supply;
                maker[2] += iq * supply;
                families[text(23)] += iq * (supply + time);
                userFields[text(24)] += iq * (supply + time);
            }
            sqlite3_reset(lines);
            task.selling = sellingOf;
            task.cost = supplyOf + labourOf;
            task.priced = any;
            if (!task.heldKinds.empty())
                for (int k = 0; k < 100; ++k)
                    differing += size_t(task.heldKinds[size_t(2 * k)] != labourK[size_t(k)]) +
                                 size_t(task.heldKinds[size_t(2 * k + 1)] != supplyK[size_t(k)]);
            if (!writes || !any)
                continue;
            sqlite3_bind_double(header, 1, supplyOf);
            sqlite3_bind_double(header, 2, timeOf);
            sqlite3_bind_double(header, 3, labourOf);
            sqlite3_bind_double(header, 4, supplyOf + labourOf);
            sqlite3_bind_double(header, 5, sellingOf);
            sqlite3_bind_text(header, 6, task.index.data(), int(task.index.size()), SQLITE_STATIC);
            written = sqlite3_step(header) == SQLITE_DONE && written;
            sqlite3_reset(header);
            sqlite3_bind_double(record, 1, supplyOf + labourOf);
            if (perKind)
                for (int k = 0; k < 100; ++k) {
                    sqlite3_bind_double(record, 3 + 2 * k, labourK[size_t(k)]);
                    sqlite3_bind_double(record, 4 + 2 * k, supplyK[size_t(k)]);
                }
            sqlite3_bind_int64(record, 2, task.rid);
            written = sqlite3_step(record) == SQLITE_DONE && written;
            sqlite3_reset(record);
        }
        if (writes) {
            // The bill: each task's selling price, known once every sheet is priced.
            for (size_t t = 0; wholePass && t < order.size(); ++t) {
                sqlite3_bind_double(selling, 1, order[t].selling);
                sqlite3_bind_int64(selling, 2, order[t].rid);
                written = sqlite3_step(selling) == SQLITE_DONE && written;
                sqlite3_reset(selling);
            }
            written = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && written;
        }
        if (writes && wholePass) {
            detail::WriteThenRecalcOnce(work.bill, [&](sheet::Workbook& book) {
                for (const Task& task : order) {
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
            // New labour rates move the labour costs alone: hours, supplies, currencies and the
            // lists of manufacturers, families and user fields hold what they held.
            detail::WriteThenRecalcOnce(work.environment, [&](sheet::Workbook& book) {
                namespace map = EnvironCellMap;
                double totalLabour = 0;
                for (int k = 0; k < 100; ++k) {
                    book.SetNumberSRC(map::LabourSheet, k + map::EntryRowOffset, 3, labourCost[size_t(k)]);
                    totalLabour += labourCost[size_t(k)];
                }
                book.SetNumberSRC(map::LabourSheet, 108, 3, totalLabour);
            });
        }
        benchmark::DoNotOptimize(supplyCost);
        benchmark::DoNotOptimize(hours);
        benchmark::DoNotOptimize(labourCost);
        benchmark::DoNotOptimize(currency);
        benchmark::DoNotOptimize(makers);
        benchmark::DoNotOptimize(families);
        benchmark::DoNotOptimize(userFields);
    }
    close();
    state.counters["lines"] = double(priced);
    state.counters["differing"] = double(differing);
    if (!written || priced < size_t(leaves))
        state.SkipWithError("the lines were not all priced and written");
}

} // namespace benchsupport
