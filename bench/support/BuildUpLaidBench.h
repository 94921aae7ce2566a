#pragma once
// The baseline of the benchmarks that lay build-up blocks: what a binding laid, read back from the
// sheet, and the same lines read by a raw SQLite query of each laid task and written into the same
// cells by a plain loop, the formula columns' cells and one recalculation after them.
#include <QByteArray>
#include <QString>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "bench/support/QuotationWindowBench.h"
#include "core/Wendrix.h"
#include "platform/sheet/Workbook.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotewin/buildup/PosteBuildUp.h"

namespace benchsupport {

// What a binding laid, read back from the sheet: each bound column's field, each task's row of
// line 1 and its number of lines, and the formulas of the formula columns' line cells.
struct Laid {
    std::vector<std::pair<int, int>> columns; // column, field
    struct Task {
        QByteArray key;
        int firstRow = 0;
        int lines = 0;
    };
    std::vector<Task> tasks;
    struct Formula {
        int row, col;
        QString text;
    };
    std::vector<Formula> formulas;
    int rows = 0;
};

inline Laid ReadLaid(PosteBuildUp& b) {
    Laid laid;
    const sheet::Workbook& book = b.Book();
    std::vector<int> formulaColumns;
    for (int c = 1; c <= b.TheLastBoundCol; ++c)
        if (const int field = b.GetTheStoredColInt(c); field >= 0 && field < int(MinuteFieldCatalogue.size()))
            laid.columns.emplace_back(c, field);
    std::map<QString, size_t> seen;
    const int last = book.LastDataRow(1);
    for (int r = 1; r <= last; ++r) {
        const QString key = book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn);
        if (key.isEmpty() || book.NumberSRC(1, r, PosteBuildUp::LineColumn) <= 0)
            continue;
        ++laid.rows;
        auto it = seen.find(key);
        if (it == seen.end()) {
            it = seen.emplace(key, laid.tasks.size()).first;
            laid.tasks.push_back({key.toUtf8(), r, 0});
        }
        ++laid.tasks[it->second].lines;
        for (const auto& [c, field] : laid.columns)
            if (const QString f = book.FormulaSRC(1, r, c); !f.isEmpty())
                laid.formulas.push_back({r, c, f});
    }
    return laid;
}


// The rows a prepared query of laid columns steps through written into the sheet from `row` on by
// a plain loop, the formula columns' cells left; how many rows were written. `each`, when given,
// is handed every row of the statement as it comes (the columns after the laid ones are its own).
inline int WriteQueriedRows(sheet::Workbook& book, sqlite3_stmt* s, const Laid& laid,
                            const std::vector<bool>& formulaColumn, int row,
                            const std::function<void(sqlite3_stmt*)>& each = {}) {
    int rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (each)
            each(s);
        for (size_t i = 0; i < laid.columns.size(); ++i) {
            const int c = laid.columns[i].first;
            if (formulaColumn[size_t(c)])
                continue;
            switch (sqlite3_column_type(s, int(i))) {
            case SQLITE_NULL:
                break;
            case SQLITE_TEXT:
                book.SetTextSRC(1, row, c,
                                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, int(i))),
                                                  sqlite3_column_bytes(s, int(i))));
                break;
            default:
                book.SetNumberSRC(1, row, c, sqlite3_column_double(s, int(i)));
            }
        }
        ++row;
        ++rows;
    }
    return rows;
}

// The query of the laid columns of one task's lines, in order; `extra` fields after them.
inline QByteArray LaidColumnsQuery(const Laid& laid, const std::vector<int>& extra = {}) {
    QByteArray sql = "SELECT ";
    for (size_t i = 0; i < laid.columns.size(); ++i)
        sql += (i ? ", " : "") + MinuteFieldCatalogue[size_t(laid.columns[i].second)].FieldName.toUtf8();
    for (int field : extra)
        sql += ", " + MinuteFieldCatalogue[size_t(field)].FieldName.toUtf8();
    sql += " FROM Minute WHERE TaskIndex = ?1 AND LineNumber > 0 ORDER BY LineNumber";
    return sql;
}

inline std::vector<bool> FormulaColumns(const PosteBuildUp& buildUp, const Laid& laid) {
    std::vector<bool> formulaColumn(size_t(buildUp.TheLastBoundCol + 1), false);
    for (const Laid::Formula& f : laid.formulas)
        formulaColumn[size_t(f.col)] = true;
    return formulaColumn;
}

// The raw query of each laid task's lines and a plain loop writing their values into the same
// cells, then the formula columns' cells and one recalculation.
inline void QueryAndWrite(benchmark::State& state, PosteBuildUp& buildUp, const Laid& laid,
                          const QByteArray& workingCopy) {
    sheet::Workbook& book = buildUp.Book();
    const std::vector<bool> formulaColumn = FormulaColumns(buildUp, laid);
    const QByteArray sql = LaidColumnsQuery(laid);
    int rows = 0;
    // The connection and its statement held open outside the timed loop, as the window holds its own.
    const benchsupport::RawQuery query(workingCopy, sql.constData());
    if (benchsupport::SkippedFor(query, state))
        return;
    for (auto _ : state) {
        sqlite3_stmt* s = query.Statement();
        book.Calc().SetAutoRecalc(false);
        rows = 0;
        for (const Laid::Task& task : laid.tasks) {
            sqlite3_bind_text(s, 1, task.key.constData(), int(task.key.size()), SQLITE_STATIC);
            rows += WriteQueriedRows(book, s, laid, formulaColumn, task.firstRow);
            sqlite3_reset(s);
        }
        for (const Laid::Formula& f : laid.formulas)
            book.SetFormulaSRC(1, f.row, f.col, f.text);
        book.Calc().SetAutoRecalc(true);
        book.Calc().Recalc();
    }
    if (rows != laid.rows)
        state.SkipWithError("the baseline did not read the rows laid");
    state.counters["rows"] = rows;
}

// One task of the sheet as a binding laid it, for a baseline that lays it again after writing its
// lines raw: its first row and lines, the columns summed on its total row, and a copy of the
// sheet to lay it into.
struct LaidTask {
    Laid laid;
    Laid::Task task;
    std::vector<int> summed;
    std::vector<bool> formulaColumn;
    std::unique_ptr<sheet::Workbook> book;
};

inline bool ReadLaidTask(PosteBuildUp& buildUp, const QString& key, LaidTask& out) {
    out.laid = ReadLaid(buildUp);
    for (const Laid::Task& t : out.laid.tasks)
        if (t.key == key.toUtf8())
            out.task = t;
    if (out.task.lines == 0)
        return false;
    const sheet::Workbook& book = buildUp.Book();
    const int totalRow = out.task.firstRow + out.task.lines;
    for (int c = 1; c <= buildUp.TheLastBoundCol; ++c)
        if (book.FormulaSRC(1, totalRow, c).startsWith(QStringLiteral("SUM"), Qt::CaseInsensitive))
            out.summed.push_back(c);
    out.formulaColumn = FormulaColumns(buildUp, out.laid);
    out.book = book.Clone();
    return true;
}

// The task's lines stepped through by `lines` (the prepared `LaidColumnsQuery`) written into the
// copy by a plain loop from its first row on, its line formulas, its total row's sums over the
// block as it now stands and one recalculation; whether the block holds `expected` lines.
inline bool LayTaskAgain(LaidTask& t, sqlite3_stmt* lines, int expected) {
    sheet::Workbook& book = *t.book;
    book.Calc().SetAutoRecalc(false);
    sqlite3_bind_text(lines, 1, t.task.key.constData(), int(t.task.key.size()), SQLITE_STATIC);
    const int first = t.task.firstRow;
    const int rows = WriteQueriedRows(book, lines, t.laid, t.formulaColumn, first);
    sqlite3_reset(lines);
    for (const Laid::Formula& f : t.laid.formulas)
        if (f.row >= first && f.row < first + t.task.lines)
            book.SetFormulaSRC(1, f.row, f.col, f.text);
    for (int c : t.summed) {
        const QString letters = Wendrix::GetColumnLetters(c);
        book.SetFormulaSRC(1, first + rows, c,
                           QStringLiteral("SUM(%1%2:%1%3)").arg(letters).arg(first).arg(first + rows - 1));
    }
    book.Calc().SetAutoRecalc(true);
    book.Calc().Recalc();
    return rows == expected;
}

} // namespace benchsupport
