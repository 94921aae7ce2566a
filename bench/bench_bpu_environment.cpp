// The group base's selling prices forced into the build-up lines, the environment taken from
// another quotation or exchanged with the spreadsheet application, and the branch picker of the
// nomenclature, on the 2,000-task / 100,000-line quotation whose lines come for a third from a
// group base of 10,000 groups, each against its baseline in the same run:
// - the assignment over the whole quotation and its marks, against one raw SQLite UPDATE ... FROM
//   joining the lines to the attached group base with the same coefficient, and the same marks;
// - the import of another quotation's 37-sheet workbook, against the raw SQLite read of its row
//   and the engine's read of the same workbook;
// - the export and the import of the workbook as a spreadsheet file, against the engine writing
//   and reading the same file;
// - the branch picker opening on the 2,000 tasks, against the same nodes added to a tree control.
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/SpreadsheetProgram.h"
#include "core/Wendrix_System.h"
#include "mainwin/MDIZX.h"
#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/environment/EnvironCellMap.h"
#include "quotewin/environment/EnvironTemplate.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/BPUControl.h"
#include "quotewin/tree/PosteTree.h"
#include "quotewin/tree/SelectTree.h"
#include "tests/support/GroupBaseBuilder.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <span>
#include <sqlite3.h>

namespace {

// Empty until the benchmark runner fills it. The setup lambda in main already calls Main() on it,
// so the runner must have started the program before it calls that lambda.
std::unique_ptr<testsupport::ProgramUnderTest> g_program;
// The name the lines carry in DatabaseSource. The file itself is Marche.GRP in the folder of
// DataPaths[3]. LinesFromTheBase writes this text, BM_AssignGroupPrices hands it to the walk and
// the baseline compares against its upper case, so all three have to keep using the same constant.
const QString kBase = QStringLiteral("03 - Marche.GRP");
QString g_baseFile;
QString g_other;
QString g_rawFile;
db::DatabasePtr g_groupBase;
db::RecordsetPtr g_groups;
// Shared by the two assignment benchmarks, so the second goes on with the coefficients where the
// first stopped. Run once each in their registered order, the walk takes 1.01 to 1.05 and the SQL
// baseline 1.06 to 1.10, and neither finds its own prices already in the lines.
int g_iteration = 0;

// Gives the window only when exactly one quotation is open, and null otherwise, so that a
// benchmark can't work on the wrong window. Callers test the result before using it.
Poste* Window() {
    return testsupport::OpenQuotationCount() == 1 ? testsupport::CurrentQuotationWindow() : nullptr;
}

// The template with its rate sheets filled, as a quotation in use carries it.
QByteArray EnvironmentBytes(const QString& mark) {
    sheet::Workbook book;
    EnvironTemplate::Build(book);
    for (int s : {3, 4, 8}) {
        // The sheet is unprotected for the writes and protected again after them. Rows 5 to 103
        // make 99 entries: row 5 becomes "Type 1" with 62.5 and row 103 becomes "Type 99" with
        // 1287.5.
        book.Protection().SetProtected(false, s);
        for (int r = 5; r <= 103; ++r) {
            book.SetTextSRC(s, r, 2, QStringLiteral("Type %1 de la feuille %2").arg(r - 4).arg(s));
            book.SetNumberSRC(s, r, 3, r * 12.5);
        }
        book.Protection().SetProtected(true, s);
    }
    // The mark tells one workbook from the other after an import: the open quotation is built with
    // OUVERT in this cell and the other one with AUTRE, which BM_ImportEnvironment looks for.
    book.SetTextSRC(20, 1, 1, mark);
    return book.ToBytes();
}

// A third of the lines are groups of the base shown as one line, a third their content.
void LinesFromTheBase(testsupport::QuotationContent& content) {
    int group = 0;
    for (testsupport::QuotationLine& l : content.lines) {
        if (l.line <= 0)
            continue;
        const int kind = l.line % 3;
        if (kind == 0)
            continue;
        // Replaces the value of a field the line already has, whatever the case of its name, and
        // appends the field only when there is none. Without the search a line could carry the
        // same field twice.
        const auto set = [&](const QString& name, const QVariant& value) {
            for (auto& [field, v] : l.fields)
                if (field.compare(name, Qt::CaseInsensitive) == 0) {
                    v = value;
                    return;
                }
            l.fields.emplace_back(name, value);
        };
        // The third character of FreeField is what the baseline's SQL tests, F for a group line
        // and G for a content line, so the two leading spaces matter.
        if (kind == 1) {
            set(QStringLiteral("DatabaseSource"), kBase);
            set(QStringLiteral("FreeField"), QStringLiteral("  F"));
            // References run from R00001 to R10000 and then start again, so the 10,001st group
            // line refers to R00001 once more. The padding to five digits is part of the key that
            // the baseline joins on.
            l.reference = QStringLiteral("R%1").arg(group++ % 10000 + 1, 5, 10, QLatin1Char('0'));
        } else {
            set(QStringLiteral("FreeField"), QStringLiteral("  G"));
            l.quantity = 1 + l.line % 4;
        }
    }
}

void BM_AssignGroupPrices(benchmark::State& state) {
    Poste* w = Window();
    if (!w || !g_groups) {
        state.SkipWithError("the quotation or the base did not open");
        return;
    }
    int written = 0;
    for (auto _ : state) {
        // Another coefficient each time: every forced price changes.
        const double coefficient = 1 + 0.01 * (++g_iteration % 50);
        // The walk receives the group table that the setup opened once and put on its reference
        // index, so opening the base is not part of the measured time.
        const BPUWalk::Result r = BPUWalk::WalkGroupBasePrices(*w, kBase, g_groups.get(), coefficient,
                                                               BPUWalk::Action::Assign, {});
        // Marking is inside the timed loop because it belongs to the cost of the command. The
        // baseline makes the same call at the same place, which keeps the two comparable.
        ForMainOnly::MarkAllForRecalc();
        if (r.stop != BPUWalk::Result::Stop::None) {
            state.SkipWithError("the walk stopped");
            return;
        }
        written = r.count;
    }
    state.counters["lines"] = written;
    if (!ui::TestScript::MessageTexts().isEmpty())
        state.SkipWithError("a message showed during the assignment");
}

// Opens a connection of its own on a quotation file, beside whatever the program holds, and
// returns null on failure. The caller owns the result and closes it.
sqlite3* OpenRaw(const QString& path, bool write) {
    sqlite3* db = nullptr;
    const QByteArray native = QFile::encodeName(fs::ToNative(path));
    if (sqlite3_open_v2(native.constData(), &db, write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK) {
        // SQLite normally gives back a handle even when opening fails, and that handle has to be
        // closed too. Closing a null one does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    // The quotation's indexes compare texts as the program does.
    db::detail::RegisterFunctions(db);
    return db;
}

void BM_BaselineAssignGroupPrices(benchmark::State& state) {
    Poste* w = Window();
    // Works on the file of the quotation that is open in the window, so both assignments go over
    // the same lines. A null window leaves db null, which the next test catches before any
    // statement is prepared.
    sqlite3* db = w ? OpenRaw(ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths, true) : nullptr;
    sqlite3_stmt* attach = nullptr;
    const QByteArray base = QFile::encodeName(fs::ToNative(g_baseFile));
    if (!db || sqlite3_prepare_v2(db, "ATTACH ? AS g", -1, &attach, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("the quotation could not be opened");
        return;
    }
    sqlite3_bind_text(attach, 1, base.constData(), int(base.size()), SQLITE_STATIC);
    // The base has to be attached before the statements below are prepared, since SQLite resolves
    // the schema name g at that moment. The path is bound without a copy, and base outlives this
    // step.
    sqlite3_step(attach);
    sqlite3_finalize(attach);
    sqlite3_stmt* groups = nullptr;
    sqlite3_stmt* content = nullptr;
    // Prices the group lines by joining on the trimmed reference, with the coefficient as ?1 and
    // the base's name as ?2. A group priced 47 at a coefficient of 1.01 puts 47.47 in FreeDouble2.
    // Only line numbers 1 to 9999 are touched.
    const char* groupSql =
        "UPDATE Minute SET FreeDouble2 = ROUND(g.Groups.GroupSellingPrice * ?1, 2) FROM g.Groups "
        "WHERE UPPER(TRIM(Minute.DatabaseSource)) = ?2 AND SUBSTR(Minute.FreeField, 3, 1) = 'F' "
        "AND Minute.LineNumber BETWEEN 1 AND 9999 AND g.Groups.GroupReference = TRIM(Minute.Reference)";
    // Content lines receive the constant -1 instead of a price, so this statement has no
    // parameters and writes the same value at each iteration.
    const char* contentSql =
        "UPDATE Minute SET FreeDouble2 = -1 WHERE SUBSTR(FreeField, 3, 1) = 'G' AND Quantity <> 0 "
        "AND LineNumber BETWEEN 1 AND 9999";
    if (sqlite3_prepare_v2(db, groupSql, -1, &groups, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, contentSql, -1, &content, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        sqlite3_finalize(groups);
        sqlite3_close(db);
        state.SkipWithError("the baseline's statements did not prepare");
        return;
    }
    // Kept outside the loop because SQLITE_STATIC makes SQLite read these bytes in place; they
    // must stay alive and unchanged while the statement runs. Upper case matches the
    // UPPER(TRIM(...)) on the other side of the comparison.
    const QByteArray upper = kBase.toUpper().toUtf8();
    int written = 0;
    for (auto _ : state) {
        const double coefficient = 1 + 0.01 * (++g_iteration % 50);
        // One transaction covers both updates, so the journal and the write to disk are paid for
        // once per iteration and not once per statement.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_double(groups, 1, coefficient);
        sqlite3_bind_text(groups, 2, upper.constData(), int(upper.size()), SQLITE_STATIC);
        sqlite3_step(groups);
        // Read before the content statement runs, because sqlite3_changes reports the latest
        // update only. The "lines" counter therefore counts group lines without the content lines.
        written = sqlite3_changes(db);
        sqlite3_reset(groups);
        sqlite3_step(content);
        sqlite3_reset(content);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // The same marks as the command's end.
        ForMainOnly::MarkAllForRecalc();
    }
    sqlite3_finalize(groups);
    sqlite3_finalize(content);
    sqlite3_close(db);
    state.counters["lines"] = written;
}

void BM_ImportEnvironment(benchmark::State& state) {
    Poste* w = Window();
    if (!w) {
        state.SkipWithError("the quotation did not open");
        return;
    }
    // Called ahead of the loop so that its cost stays out of the measure; the loop then times the
    // import command alone.
    w->MenuStrip(QStringLiteral("E"));
    PosteEnvironment& env = w->Environment();
    for (auto _ : state) {
        // The command takes its file from the test script, so one path is supplied before each
        // click.
        ui::TestScript::AnswerPaths({g_other});
        env.Imports().ELoadFullSheetMnu_Click();
    }
    state.counters["sheets"] = env.Book().NumSheets();
    // Success needs both no message and the other workbook's mark. The open quotation started with
    // another text in this cell, so an import that silently did nothing would be noticed here.
    if (!ui::TestScript::MessageTexts().isEmpty() || env.Book().TextSRC(20, 1, 1) != QStringLiteral("AUTRE"))
        state.SkipWithError("the import did not take the other workbook");
}

// The workbook of the row `s` steps to, written to a file as the command writes it and read from
// there by the engine; false when there is no row or it could not be written.
bool ReadStoredWorkbook(sqlite3_stmt* s, sheet::Workbook& book) {
    if (sqlite3_step(s) != SQLITE_ROW)
        return false;
    // The blob's memory belongs to the statement and is gone after its next step or reset. This
    // copy lets the callers reset or finalize freely once the function returns.
    const QByteArray bytes(static_cast<const char*>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0));
    QFile file(fs::ToNative(g_rawFile));
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    // Closing flushes what QFile still buffers; the engine opens the file by its path and would
    // otherwise be able to read a truncated workbook.
    file.close();
    book.Read(g_rawFile);
    return true;
}

void BM_BaselineImportEnvironment(benchmark::State& state) {
    sheet::Workbook book;
    sqlite3* db = OpenRaw(g_other, false);
    sqlite3_stmt* s = nullptr;
    if (!db || sqlite3_prepare_v2(db, "SELECT DataString, CurrentSheet FROM EnvironTable LIMIT 1", -1, &s,
                                  nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("the other quotation could not be read");
        return;
    }
    for (auto _ : state) {
        const bool read = ReadStoredWorkbook(s, book);
        // The reset rewinds the query so that the next iteration steps onto the same single row
        // again. Connection and statement are kept for the whole run here, unlike in
        // BM_BaselineOpenAndLayEnvironment, which opens them anew each time.
        sqlite3_reset(s);
        if (!read) {
            state.SkipWithError("the stored environment could not be read");
            break;
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    state.counters["sheets"] = book.NumSheets();
}

// The rate and list sheets 3 to 9 laid for the open quotation the plainest way: each sheet's
// extent, its cells locked, its blocks filled and opened for entry, its rules and widths, the
// quotation's rates, kinds and currencies written cell by cell, and one recalculation.
void LayDataSheets(sheet::Workbook& book, const QuotationSlot& slot) {
    namespace map = EnvironCellMap;
    using sheet::CellFormat;
    using sheet::Range;
    // The spans only refer to the tables of EnvironCellMap and copy nothing. lastDataRow ends the
    // rows that get side borders, and totalsRow is framed like the heading.
    struct SheetLayout {
        int sheet, rows, cols;
        std::span<const map::Block> blocks;
        std::span<const map::Widths> widths;
        int lastDataRow, totalsRow;
    };
    // The custom column sheet has no widths to set and no totals row of its own: it names the
    // heading row as its totals row, so that row is simply framed twice.
    const SheetLayout sheets[] = {
        {map::LabourSheet, map::LabourRows, map::LabourColumns, map::LabourBlocks, map::LabourWidths,
         map::LastEntryRow, map::EntriesTotalsRow},
        {map::SupplySheet, map::SupplyRows, map::SupplyColumns, map::SupplyBlocks, map::SupplyWidths,
         map::LastEntryRow, map::EntriesTotalsRow},
        {map::MakerSheet, map::ListRows, map::MakerColumns, map::MakerBlocks, map::MakerWidths, map::UnnamedRow,
         map::ListTotalsRow},
        {map::FamilySheet, map::ListRows, map::ListColumnsShown, map::ListBlocks, map::ListWidths,
         map::UnnamedRow, map::ListTotalsRow},
        {map::UserFieldSheet, map::ListRows, map::ListColumnsShown, map::ListBlocks, map::ListWidths,
         map::UnnamedRow, map::ListTotalsRow},
        {map::CurrencySheet, map::CurrencyRows, map::CurrencyColumns, map::CurrencyBlocks, map::CurrencyWidths,
         map::LastEntryRow, map::EntriesTotalsRow},
        {map::CustomColumnSheet, map::CustomColumnRows, map::CustomColumnColumns, map::CustomColumnBlocks, {},
         map::CustomColumnRows, map::HeadingRow},
    };
    // Switched off while the cells are written, or each write could set off a recalculation. It is
    // switched on again at the end, followed by the one explicit recalculation.
    book.Calc().SetAutoRecalc(false);
    sheet::WorkbookFormats& formats = book.Formats();
    const sheet::BorderSide thin{1, formats.MakeColor(0)};
    for (const SheetLayout& l : sheets) {
        book.Protection().SetProtected(false, l.sheet);
        book.SetMaxRow(l.rows, l.sheet);
        book.SetMaxCol(l.cols, l.sheet);
        // The whole extent is locked first and the entry blocks are unlocked afterwards. In the
        // opposite order this call would lock the entry cells again.
        formats.FormatRange(l.sheet, Range{1, 1, l.rows, l.cols}, [](CellFormat& f) { f.locked = true; });
        for (const map::Block& b : l.blocks) {
            if (b.fill != map::Fill::Keep) {
                const sheet::Color c = formats.MakeColor(b.fill == map::Fill::Orange ? map::LightOrange : map::White);
                formats.FormatRange(l.sheet, Range{b.row1, b.col1, b.row2, b.col2},
                                    [&](CellFormat& f) { f.fill = sheet::Fill{1, c, c}; });
            }
            if (b.entry)
                formats.FormatRange(l.sheet, Range{b.row1, b.col1, b.row2, b.col2},
                                    [](CellFormat& f) { f.locked = false; });
        }
        // Rows between the heading and lastDataRow get vertical rules only. The heading and totals
        // rows are done after them and have every side filled, which completes any side borders
        // already there.
        formats.FormatRange(l.sheet, Range{map::HeadingRow + 1, 1, l.lastDataRow, l.cols}, [&](CellFormat& f) {
            f.borders[sheet::kLeft] = thin;
            f.borders[sheet::kRight] = thin;
        });
        for (int row : {int(map::HeadingRow), l.totalsRow})
            formats.FormatRange(l.sheet, Range{row, 1, row, l.cols}, [&](CellFormat& f) { f.borders.fill(thin); });
        for (const map::Widths& w : l.widths)
            book.Layout().SetColWidth(w.col1, w.col2, w.width, l.sheet);
        // The columns just past the sheet's extent are given a width of zero, so nothing shows to
        // the right of the last used column.
        book.Layout().SetColWidth(l.cols + 1, l.cols + map::ZeroWidthColumnsAfter, 0, l.sheet);
        book.Protection().SetProtected(true, l.sheet);
    }
    for (int k = 1; k <= 99; ++k) {
        // Entries are numbered from 1 to 99 and index the slot's arrays directly, so element 0 is
        // not used. Entry k lands on row k + EntryRowOffset of the labour, supply and currency
        // sheets alike.
        const size_t at = size_t(k);
        const int r = k + map::EntryRowOffset;
        book.SetTextSRC(map::LabourSheet, r, map::LabourLabelCol, slot.HourlyRateNames[at]);
        book.SetTextSRC(map::LabourSheet, r, map::LabourUnitCol, QStringLiteral("Heure"));
        book.SetNumberSRC(map::LabourSheet, r, map::LabourRateCol, slot.HourlyRateValues[at]);
        // The stored currency number is held within 1 to 99 before it indexes the codes: 0 reads
        // code 1 and 120 reads code 99, so an odd value in the quotation can't reach past the
        // entries.
        book.SetTextSRC(map::LabourSheet, r, map::LabourCurrencyCol,
                        slot.CurrencyCodes[size_t(std::clamp<int>(slot.HourlyRateCurrencies[at], 1, 99))]);
        book.SetNumberSRC(map::LabourSheet, r, map::LabourHoursCol, slot.HourlyRateUnitsPerHour[at]);
        book.SetNumberSRC(map::LabourSheet, r, map::LabourInBaseCol, slot.HourlyRatesInBase[at]);
        book.SetTextSRC(map::SupplySheet, r, map::SupplyLabelCol, slot.SupplyKindNames[at]);
        const double rate = slot.CurrencyRates[at];
        book.SetNumberSRC(map::CurrencySheet, r, map::CurrencyRateCol, rate);
        // The inverse of a rate of 4 is 0.25. A currency without a rate gets 0 here, which avoids
        // a division by zero.
        book.SetNumberSRC(map::CurrencySheet, r, map::CurrencyInverseCol, rate == 0 ? 0 : 1 / rate);
    }
    book.Calc().SetAutoRecalc(true);
    book.Calc().Recalc();
}

// The work the import must do, the plainest way: the other file opened read-only, its mode and
// option words and its stored workbook read with raw queries, the workbook written out and read
// by the engine, and the rate and list sheets laid for the open quotation.
void BM_BaselineOpenAndLayEnvironment(benchmark::State& state) {
    Poste* w = Window();
    if (!w) {
        state.SkipWithError("the quotation did not open");
        return;
    }
    const QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    sheet::Workbook book;
    for (auto _ : state) {
        // With the program's collation, which the option labels compare by.
        sqlite3* db = OpenRaw(g_other, false);
        sqlite3_stmt* s = nullptr;
        sqlite3_stmt* o = nullptr;
        if (!db ||
            sqlite3_prepare_v2(db, "SELECT DataString, CurrentSheet FROM EnvironTable LIMIT 1", -1, &s,
                               nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db,
                               "SELECT OptionLabel, OptionValue FROM OptionsTable WHERE OptionLabel IN "
                               "('Envir_Mode', 'SecondEnvir_Word', 'ThirdEnvir_Word')",
                               -1, &o, nullptr) != SQLITE_OK) {
            // Reached with s prepared or still null, and finalizing null does nothing. The
            // statement o needs no release, since a failed prepare leaves it null.
            sqlite3_finalize(s);
            sqlite3_close(db);
            state.SkipWithError("the other quotation could not be read");
            return;
        }
        // The option values are summed only so that every row is really fetched and converted;
        // DoNotOptimize then keeps the compiler from dropping the unused sum.
        double options = 0;
        while (sqlite3_step(o) == SQLITE_ROW)
            options += sqlite3_column_double(o, 1);
        benchmark::DoNotOptimize(options);
        const bool read = ReadStoredWorkbook(s, book);
        // Statements go before the connection, because sqlite3_close refuses to close while one is
        // still open. The workbook is already in book by then, so the sheets are laid with the
        // file closed.
        sqlite3_finalize(o);
        sqlite3_finalize(s);
        sqlite3_close(db);
        if (!read) {
            state.SkipWithError("the stored environment could not be read");
            break;
        }
        LayDataSheets(book, slot);
    }
    state.counters["sheets"] = book.NumSheets();
}

void BM_ExportToSpreadsheet(benchmark::State& state) {
    Poste* w = Window();
    if (!w) {
        state.SkipWithError("the quotation did not open");
        return;
    }
    w->MenuStrip(QStringLiteral("E"));
    for (auto _ : state)
        w->Environment().Imports().XportToExcel();
    if (!ui::TestScript::MessageTexts().isEmpty() || !fs::FileExists(EnvironmentImports::ExportFile()))
        state.SkipWithError("the export failed");
}

void BM_BaselineWriteSpreadsheet(benchmark::State& state) {
    Poste* w = Window();
    if (!w) {
        state.SkipWithError("the quotation did not open");
        return;
    }
    // The live workbook of the window is written, the same one the export command starts from. The
    // file it leaves, RAWXL.xlsx, is what BM_BaselineReadSpreadsheet reads later.
    sheet::Workbook& book = w->Environment().Book();
    const QString file = TempFolder + QStringLiteral("RAWXL.xlsx");
    for (auto _ : state)
        book.Write(file, sheet::FileType::SpreadsheetV5);
}

void BM_ImportFromSpreadsheet(benchmark::State& state) {
    Poste* w = Window();
    if (!w || !fs::FileExists(EnvironmentImports::ExportFile())) {
        state.SkipWithError("no exported workbook");
        return;
    }
    w->MenuStrip(QStringLiteral("E"));
    // A file of its own: the export of the next run replaces the exported one.
    const QString file = TempFolder + QStringLiteral("EDITE.xlsx");
    fs::FileCopy(EnvironmentImports::ExportFile(), file);
    // Emptied here so that the message count after the loop covers these imports alone.
    ui::TestScript::ClearLog();
    for (auto _ : state) {
        // Each import asks for a confirmation and a file, so both answers are queued before the
        // call.
        ui::TestScript::Answer(1);
        ui::TestScript::AnswerPaths({file});
        w->Environment().Imports().ImportFromExcel();
    }
    // One warning per import is expected: five iterations must leave exactly five messages. Fewer
    // is an error as much as more.
    if (ui::TestScript::MessageTexts().size() != int(state.iterations()))
        state.SkipWithError("the import showed more than its warning");
}

void BM_BaselineReadSpreadsheet(benchmark::State& state) {
    // Depends on BM_BaselineWriteSpreadsheet having run before it in the same process or having
    // left its file behind.
    const QString file = TempFolder + QStringLiteral("RAWXL.xlsx");
    sheet::Workbook book;
    for (auto _ : state)
        book.Read(file);
    state.counters["sheets"] = book.NumSheets();
}

void BM_OpenBranchPicker(benchmark::State& state) {
    Poste* w = Window();
    if (!w) {
        state.SkipWithError("the quotation did not open");
        return;
    }
    int nodes = 0;
    for (auto _ : state) {
        SelectTree dialog(*w);
        // The handler is called directly, so the picker fills at once and the measure holds no
        // waiting for a timer. The dialog is built and destroyed within each iteration, and both
        // are timed.
        dialog.Timer1_Timer();
        nodes = dialog.TreeView1->Count();
    }
    state.counters["nodes"] = nodes;
}

void BM_BaselineAddTreeNodes(benchmark::State& state) {
    Poste* w = Window();
    if (!w) {
        state.SkipWithError("the quotation did not open");
        return;
    }
    // The nodes as the window's tree holds them, read once: key, parent, text, picture.
    struct Node {
        QString key, parent, text;
        int image;
    };
    std::vector<Node> nodes;
    ui::TreeView& catalog = *w->Tree().CatalogTree;
    // Walks the keys by number from 0 and stops at the first one the tree doesn't know, so it
    // relies on the numbering having no gaps.
    for (int i = 0; catalog.Exists(PosteTree::NodeKey(i)); ++i) {
        const QString key = PosteTree::NodeKey(i);
        nodes.push_back({key, catalog.Parent(key), catalog.Text(key), catalog.Image(key)});
    }
    for (auto _ : state) {
        ui::TreeView tree;
        tree.SetImageList(w->Tree().NodePictures());
        tree.setUniformRowHeights(true);
        // Nodes are added in key order, and each names its parent by key, so a parent has to come
        // before its children. A node with an empty parent goes in at the top level.
        for (const Node& n : nodes)
            tree.Add(n.parent, n.parent.isEmpty() ? ui::tvwLast : ui::tvwChild, n.key, n.text, n.image);
        // Shown as the picker shows them: every node open, rows of one height.
        tree.expandAll();
        // The pictures are borrowed from the window's tree, so they are detached before this local
        // tree is destroyed.
        tree.SetImageList(nullptr);
    }
    state.counters["nodes"] = double(nodes.size());
}

// The order of registration is the order of running, and it matters below: the export has to come
// before the import that copies its file, and the raw write before the raw read. The fixed count
// also adds "/iterations:5" to each name, which the pairs in main must repeat exactly.
BENCHMARK(BM_AssignGroupPrices)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineAssignGroupPrices)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportEnvironment)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineImportEnvironment)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineOpenAndLayEnvironment)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportToSpreadsheet)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineWriteSpreadsheet)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFromSpreadsheet)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineReadSpreadsheet)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBranchPicker)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineAddTreeNodes)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

// Hands the runner a setup, the pairs of benchmark and baseline to compare, and a closing step.
// The import of the environment is in two pairs, once against the full work of opening and laying
// the sheets and once against the bare read.
int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            const QString folder = QStringLiteral("C:\\BASES3");
            if (!fs::FolderExists(folder))
                fs::MkDir(folder);
            DataPaths[3] = folder + QLatin1Char('\\');
            std::vector<testsupport::GroupRow> groups = testsupport::NumberedGroups(10000);
            // Prices rise by 0.37 from 10 for the first group to 3709.63 for the last, so no two
            // groups share one.
            for (size_t i = 0; i < groups.size(); ++i)
                groups[i].price = 10 + 0.37 * double(i);
            g_baseFile = testsupport::MakeGroupBase(DataPaths[3], QStringLiteral("Marche.GRP"));
            testsupport::AddGroups(g_baseFile, groups);
            // Opened after the groups are added. The recordset is of the table type because
            // choosing an index by name, as done below, belongs to that type.
            g_groupBase = TheWorkspace->OpenDatabase(g_baseFile, false, true);
            g_groups = g_groupBase->OpenRecordset(QStringLiteral("Groups"), db::dbOpenTable);
            g_groups->SetIndex(QStringLiteral("IndexOnGroupReference"));

            g_rawFile = TempFolder + QStringLiteral("RAWENV.VTS");
            g_other = testsupport::TestQuotationFolder + QStringLiteral("Autre.DEV");
            testsupport::QuotationContent other = testsupport::RealisticContent({1, 2, 4});
            other.environment = EnvironmentBytes(QStringLiteral("AUTRE"));
            other.environmentSheet = 3;
            other.options = {{QStringLiteral("Envir_Mode"), 0}};
            testsupport::BuildQuotation(g_other, other);

            const QString path = testsupport::TestQuotationFolder + QStringLiteral("Marches.DEV");
            testsupport::QuotationContent content = testsupport::RealisticPricedContent({25, 79, 100000});
            // Has to run before BuildQuotation, which writes the file from this content.
            LinesFromTheBase(content);
            content.environment = EnvironmentBytes(QStringLiteral("OUVERT"));
            content.environmentSheet = 3;
            content.options = {{QStringLiteral("Envir_Mode"), 0}};
            testsupport::BuildQuotation(path, content);
            // The path is put in FileToOpen first, since the menu command that follows reads the
            // file to open from there.
            g_program->Main().FileToOpen = path;
            g_program->Main().MnuFileItem_Click(11);
            Poste* w = Window();
            if (!w)
                return false;
            w->PVMode = 0;
            // A program to start on the exported workbook; the test script keeps it from starting.
            const QString program = QStringLiteral("C:\\BASES3\\tableur");
            fs::WriteTextLines(program, {QStringLiteral("#!/bin/sh")});
            // Adds the owner's right to execute to the permissions the new file already has.
            QFile::setPermissions(fs::ToNative(program), QFile::permissions(fs::ToNative(program)) | QFile::ExeOwner);
            fs::WriteTextLines(SpreadsheetProgram::PathsFile(), {QStringLiteral("MS EXCEL"), program});
            // Drops whatever opening the quotation logged; the benchmarks treat any message they
            // find as a failure.
            ui::TestScript::ClearLog();
            return true;
        },
        {{"BM_AssignGroupPrices/iterations:5", "BM_BaselineAssignGroupPrices/iterations:5"},
         {"BM_ImportEnvironment/iterations:5", "BM_BaselineOpenAndLayEnvironment/iterations:5"},
         {"BM_ImportEnvironment/iterations:5", "BM_BaselineImportEnvironment/iterations:5"},
         {"BM_ExportToSpreadsheet/iterations:5", "BM_BaselineWriteSpreadsheet/iterations:5"},
         {"BM_ImportFromSpreadsheet/iterations:5", "BM_BaselineReadSpreadsheet/iterations:5"},
         {"BM_OpenBranchPicker/iterations:5", "BM_BaselineAddTreeNodes/iterations:5"}},
        [] {
            // The recordset is released before the database it was opened from.
            g_groups.reset();
            g_groupBase.reset();
            if (Poste* w = Window()) {
                // Both flags are cleared before the menu command so that nothing is marked as
                // waiting to be saved when the window goes. DoEvents then lets the pending events
                // run.
                w->State().NeedToSave = 0;
                w->State().RecordEnvironSheet = false;
                w->MnuFileItem_Click(3);
                ui::DoEvents();
            }
        });
}
