// The nomenclature sheet of view N and the print buffer, against baselines in the same run.
// 1. The rebuild in total mode, grouping 0, first key supplier and second key family, on 2,000 tasks
//    and 60,000 build-up lines of 400 articles: against the same SELECT ... ORDER BY run raw on
//    SQLite and the same cells written (values only) into a workbook in a loop. The rebuild in
//    groupings 1 and 2 and in line mode are printed beside it, and the general total is checked
//    against the sum of the lines' amounts.
// 2. The reload from the cache: against reading the same workbook file with the engine.
// 3. The print buffer of the whole nomenclature, and of a task block of 9,999 lines: against the
//    engine's copy of the same rows plus the deletion of the same columns.
// 4. The main road's 100,000 lines: their nomenclature is larger than a sheet's 65,536 rows, and
//    the time until the build says so is printed.
// 5. The refresh of the view (the cursor row kept, the sheet rebuilt, the row found again): against
//    the rebuild of 1, and against the same rebuild measured again just before the refresh.
// 6. A line's values carried to its group of 1,000 rows in 200 tasks: against the raw UPDATE of the
//    same records with the same values plus the same cells written in a loop; and against the same
//    with the rows' amount cells written too and the totals that sum them recomputed once.
// 7. The recap of the task of 9,999 lines (Calc menu, item 9): against the raw SELECT of the same
//    three fields and the same selling-price total in a loop, and against the same with the total
//    shown in a plain dialog, opened and closed.
// A sheet holds 65,536 rows, and a nomenclature shows every line as a row, so the main road's
// quotation of 100,000 lines cannot be listed whole: the rebuilds run on 60,000 of its lines.
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/Wendrix.h"
#include "mainwin/MDIZX.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/LineSearch.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/buildup/PosteBuildUpPricing.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/layouts/ForMainOnly_PrintBuffer.h"
#include "quotewin/nomenclature/PosteNomenclature.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace BuildUpFields;

constexpr int kLines = 60000;
// The build-up lines besides the header line 0 of each of the 1,975 tasks.
constexpr int kListed = kLines - 25 * 79;
constexpr int kArticles = 400;
constexpr int kBlockLines = 9999;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
bool g_blockOpen = false;

sheet::Workbook& Sheet() {
    return *g_window->State().BuildUpBook;
}

testsupport::QuotationShape Shape(int lines) {
    testsupport::QuotationShape shape = benchsupport::MainRoadShape();
    shape.lines = lines;
    return shape;
}

bool OpenNomenclature(int lines, const QString& name) {
    g_window = benchsupport::OpenBuiltQuotation(*g_program, name,
                                                testsupport::RealisticNomenclatureContent(Shape(lines), kArticles));
    if (!g_window)
        return false;
    g_window->resize(1200, 700);
    g_window->TheKeyOne = 0;
    g_window->TheKeyTwo = 2;
    g_window->NomHideNVRows = false;
    g_window->MenuStrip(QStringLiteral("N"));
    ui::DoEvents();
    ui::TestScript::ClearLog();
    return g_window->TheWhereAmIString() == QLatin1String("N");
}

// Builds afresh as the restart timer does, in a mode: 0 to 2 the groupings of total mode, 3 line
// mode.
void Rebuild(int mode) {
    g_window->NomRowMode = mode == 3;
    g_window->NomGroupTheRows = int16_t(mode == 3 ? 0 : mode);
    g_window->State().NeedANomRefresh = true;
    g_window->Nomenclature().BuildNomenclatureSheet(false, false);
}

// The general total of a column equals the sum of the lines' cells of that column.
bool TotalIsTheSumOfTheLines(int field) {
    const sheet::Workbook& book = Sheet();
    const int col = g_window->BuildUp().GetTheColFromField(int16_t(field));
    double lines = 0, total = 0;
    for (int r = 1; r <= book.LastUsedRow(1); ++r) {
        if (book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn).size() == 16)
            lines += book.NumberSRC(1, r, col);
        else if (book.TextSRC(1, r, g_window->BuildUp().ThePositionOfDescro) == QLatin1String("TOTAL GENERAL :"))
            total = book.NumberSRC(1, r, col);
    }
    return lines > 0 && std::abs(total - lines) <= 1e-6 * lines;
}

void BM_Rebuild(benchmark::State& state) {
    const int mode = int(state.range(0));
    for (auto _ : state)
        Rebuild(mode);
    const int rows = Sheet().LastUsedRow(1);
    state.counters["rows"] = rows;
    if (rows < kListed)
        state.SkipWithError("the nomenclature does not list every line");
    else if (mode < 3 && !TotalIsTheSumOfTheLines(TotalCost))
        state.SkipWithError("the general total is not the sum of the lines");
}

// The raw pass: the same query, and the lines' cells and one row per article with its sums written
// as values into a workbook.
void BM_BaselineRawQueryAndCells(benchmark::State& state) {
    PosteBuildUp& buildUp = g_window->BuildUp();
    std::vector<int> fields;
    for (int f = 1; f <= DataTextString; ++f)
        if (f != IndexForWholeMinute && f != EncodingFreeTextField && f != EncodingFreeNumField)
            fields.push_back(f);
    std::string select = "SELECT TaskIndex";
    for (int f : fields)
        select += ", " + (f == DataTextString ? std::string("LENGTH(DataTextString)")
                                              : MinuteFieldCatalogue[size_t(f)].FieldName.toStdString());
    select += " FROM Minute WHERE LineNumber > 0 ORDER BY Supplier , Familly , Description , Supplier , Reference , "
              "Familly , UserDefinedField , Unit , PricePerUnit , LocalDouble , SupplyKind , PriceOff , CoeffOnPrice , "
              "TimePerUnit , TimeKind , CoeffOnTime , EncodingFreeTextField , EncodingFreeNumField";
    const benchsupport::RawQuery read(benchsupport::WorkingCopyFileName(), select.c_str());
    if (!read.Error().empty()) {
        static std::string error;
        error = read.Error();
        state.SkipWithError(error.c_str());
        return;
    }
    sqlite3_stmt* s = read.Statement();
    std::vector<int> cols;
    for (int f : fields)
        cols.push_back(buildUp.GetTheColFromField(int16_t(f)));
    const int description = buildUp.GetTheColFromField(Description);
    const int cost = buildUp.GetTheColFromField(TotalCost);
    const auto at = [&](int field) { return int(std::find(fields.begin(), fields.end(), field) - fields.begin()) + 1; };
    const int descriptionAt = at(Description), costAt = at(TotalCost);
    const auto text = [&](int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
    };
    int rows = 0;
    for (auto _ : state) {
        sheet::Workbook book;
        int r = 1;
        QString article;
        double sum = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const QString name = text(descriptionAt);
            if (r > 1 && name != article) {
                book.SetTextSRC(1, r, description, QStringLiteral("Sous total :"));
                book.SetNumberSRC(1, r++, cost, sum);
                sum = 0;
            }
            article = name;
            book.SetTextSRC(1, r, PosteBuildUp::TaskKeyColumn, text(0));
            for (size_t k = 0; k < fields.size(); ++k) {
                if (cols[k] < 1 || sqlite3_column_type(s, int(k) + 1) == SQLITE_NULL)
                    continue;
                if (StoredAsText(fields[k]))
                    book.SetTextSRC(1, r, cols[k], text(int(k) + 1));
                else
                    book.SetNumberSRC(1, r, cols[k], sqlite3_column_double(s, int(k) + 1));
            }
            sum += sqlite3_column_double(s, costAt);
            ++r;
        }
        sqlite3_reset(s);
        rows = r;
        benchmark::DoNotOptimize(book.LastUsedRow(1));
    }
    state.counters["rows"] = rows;
}

void BM_ReloadFromTheCache(benchmark::State& state) {
    Rebuild(0);
    g_window->Nomenclature().WriteCache();
    for (auto _ : state) {
        g_window->State().NeedANomRefresh = false;
        g_window->Nomenclature().BuildNomenclatureSheet(false, false);
    }
    if (Sheet().LastUsedRow(1) < kListed)
        state.SkipWithError("the cache did not give the nomenclature back");
    state.counters["rows"] = Sheet().LastUsedRow(1);
}

void BM_BaselineReadTheSameWorkbook(benchmark::State& state) {
    const QString file = PosteNomenclature::NomenclatureCacheFile(g_window->QuotationIDValue, u'T');
    for (auto _ : state) {
        sheet::Workbook book;
        book.Read(file);
        benchmark::DoNotOptimize(book.LastUsedRow(1));
    }
}

sheet::Workbook& Buffer() {
    return *Poste::ScratchBook();
}

void CopyToTheBuffer(benchmark::State& state) {
    for (auto _ : state) {
        bool failed = false;
        ForMainOnly::CopySheetToBuffer(*g_window, failed);
        if (failed) {
            state.SkipWithError("nothing was copied");
            return;
        }
    }
    state.counters["rows"] = Buffer().LastUsedRow(1);
}

// The engine's copy of the rows s..e into the buffer, and the deletion of the columns the print
// buffer drops (the technical ones, the hidden ones, the narrow ones).
void CopyTheSameRows(benchmark::State& state, int s, int e) {
    const sheet::Workbook& view = Sheet();
    const int cols = view.MaxCol(1);
    std::vector<int> dropped;
    for (int c = cols; c >= 1; --c)
        if (c <= 3 || view.Layout().ColHidden(c, 1) || view.Layout().ColWidthTwips(c, 1) < 100)
            dropped.push_back(c);
    for (auto _ : state) {
        sheet::Workbook& buffer = Buffer();
        buffer.ClearWorkbook();
        buffer.Ranges().CopyRange(2, 1, e - s + 2, cols, view, s, 1, e, cols);
        for (int c : dropped)
            buffer.Ranges().DeleteCells(1, sheet::Range::Cols(c, c), sheet::Shift::Left);
    }
    state.counters["rows"] = e - s + 1;
}

void BM_PrintBufferOfTheNomenclature(benchmark::State& state) {
    Rebuild(1);
    CopyToTheBuffer(state);
}

void BM_BaselineCopyTheNomenclature(benchmark::State& state) {
    CopyTheSameRows(state, 1, Sheet().MaxRow(1));
}

// The rebuild of 1 again, just before the refresh: measured after the same cases, in the state of
// the process the refresh runs in.
void BM_RebuildBeforeTheRefresh(benchmark::State& state) {
    Rebuild(0);
    Buffer().ClearWorkbook();
    for (auto _ : state)
        Rebuild(0);
}

void BM_RefreshTheNoms(benchmark::State& state) {
    Rebuild(0);
    // The print buffer as a session leaves it before its first copy: the cases before leave it
    // holding the whole nomenclature, which the first refresh would empty in its timing.
    Buffer().ClearWorkbook();
    Sheet().SetActiveCell(kListed / 2, 5);
    const QString key = Sheet().TextSRC(1, kListed / 2, PosteBuildUp::TaskKeyColumn);
    for (auto _ : state)
        g_window->Nomenclature().RefreshTheNoms();
    if (Sheet().LastUsedRow(1) < kListed || Sheet().TextSRC(1, Sheet().Row(), PosteBuildUp::TaskKeyColumn) != key)
        state.SkipWithError("the refresh did not come back to the row");
}

// The group of the carried values: lines 1 to 5 of the first 200 tasks given one article of their
// own, so that the nomenclature lists them as one run of 1,000 rows.
constexpr int kGroupRows = 1000;
const char* const kGroupLines = "SELECT rowid FROM Minute WHERE LineNumber BETWEEN 1 AND 5 AND TaskIndex IN "
                                "(SELECT DISTINCT TaskIndex FROM Minute WHERE LineNumber = 5 ORDER BY TaskIndex "
                                "LIMIT 200)";
int g_groupFirstRow = 0;

// The rows of the group on the sheet after a rebuild in total mode, grouping 0: its first row, 0
// when it does not hold 1,000 rows.
int LayTheGroup() {
    if (g_groupFirstRow > 0)
        return g_groupFirstRow;
    const db::DatabasePtr& d = g_window->State().MinuteObjectDatabase;
    d->Execute(QStringLiteral("UPDATE Minute SET Description = 'Article du groupe', Reference = 'RGROUPE', "
                              "Supplier = 'Fournisseur 0', Familly = 'Famille 0' WHERE rowid IN (") +
               QString::fromLatin1(kGroupLines) + QLatin1Char(')'));
    Rebuild(0);
    const sheet::Workbook& book = Sheet();
    const int description = g_window->BuildUp().ThePositionOfDescro;
    int first = 0, count = 0;
    for (int r = 1, last = book.LastUsedRow(1); r <= last; ++r)
        if (book.TextSRC(1, r, description) == QLatin1String("Article du groupe")) {
            if (!first)
                first = r;
            ++count;
        }
    g_groupFirstRow = count == kGroupRows ? first : 0;
    return g_groupFirstRow;
}

void BM_ReportAllValues(benchmark::State& state) {
    const int first = LayTheGroup();
    if (!first) {
        state.SkipWithError("the group of 1,000 rows is not laid");
        return;
    }
    const int priceCol = g_window->BuildUp().GetTheColFromField(PricePerUnit);
    for (auto _ : state) {
        state.PauseTiming();
        Sheet().SetActiveCell(first, priceCol);
        state.ResumeTiming();
        g_window->BuildUp().Pricing().ReportAllValues();
    }
    const db::RecordsetPtr r = g_window->State().MinuteObjectDatabase->OpenRecordset(
        QStringLiteral("SELECT COUNT(DISTINCT PricePerUnit) FROM Minute WHERE rowid IN (") +
            QString::fromLatin1(kGroupLines) + QLatin1Char(')'),
        db::dbOpenSnapshot);
    if (r->Fields(0).Value().toInt() != 1)
        state.SkipWithError("the group's lines do not share the carried price");
}

// The raw pass: the carried fields of the group's first line read, written with one prepared
// UPDATE into the 999 other records in one transaction, and the same cells of their rows written.
// With `amounts`, each row's five amount cells are written too, as the carry lays them when the
// nomenclature shows its totals, with the sheet's recalculation held meanwhile, so that the totals
// summing them are recomputed once at the end.
void RawUpdateAndCells(benchmark::State& state, bool amounts) {
    const int first = LayTheGroup();
    if (!first) {
        state.SkipWithError("the group of 1,000 rows is not laid");
        return;
    }
    std::vector<int> fields;
    for (int f = Description; f <= LastField; ++f)
        if (f != Quantity && f != TotalSupply && f != TotalTime && f != TotalAmountForTime && f != TotalCost &&
            f != LineSellingPrice && f != IndexForWholeMinute && f != DataTextString)
            fields.push_back(f);
    std::string set, columns;
    for (int f : fields) {
        const std::string name = MinuteFieldCatalogue[size_t(f)].FieldName.toStdString();
        set += (set.empty() ? "" : ", ") + name + " = ?";
        columns += (columns.empty() ? "" : ", ") + name;
    }
    const std::string ids = std::string("SELECT rowid, ") + columns + " FROM Minute WHERE rowid IN (" + kGroupLines +
                            ") ORDER BY rowid";
    const benchsupport::RawQuery read(benchsupport::WorkingCopyFileName(), ids.c_str(), SQLITE_OPEN_READWRITE);
    const std::string update = "UPDATE Minute SET " + set + " WHERE rowid = ?";
    sqlite3_stmt* write = nullptr;
    if (!read.Error().empty() ||
        sqlite3_prepare_v2(read.Connection(), update.c_str(), -1, &write, nullptr) != SQLITE_OK) {
        state.SkipWithError("the raw statements could not be prepared");
        return;
    }
    std::vector<int> cols;
    for (int f : fields)
        cols.push_back(g_window->BuildUp().GetTheColFromField(int16_t(f)));
    std::vector<int> amountCols;
    if (amounts)
        for (int f : {TotalSupply, TotalTime, TotalAmountForTime, TotalCost, LineSellingPrice})
            if (const int c = g_window->BuildUp().GetTheColFromField(int16_t(f)); c > 0)
                amountCols.push_back(c);
    sheet::Workbook& book = Sheet();
    int written = 0;
    for (auto _ : state) {
        const bool recalc = book.Calc().AutoRecalc();
        if (amounts)
            book.Calc().SetAutoRecalc(false);
        sqlite3_stmt* s = read.Statement();
        std::vector<sqlite3_value*> values;
        std::vector<sqlite3_int64> others;
        sqlite3_exec(read.Connection(), "BEGIN", nullptr, nullptr, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            if (values.empty()) {
                for (size_t k = 0; k < fields.size(); ++k)
                    values.push_back(sqlite3_value_dup(sqlite3_column_value(s, int(k) + 1)));
                continue;
            }
            others.push_back(sqlite3_column_int64(s, 0));
        }
        sqlite3_reset(s);
        for (const sqlite3_int64 id : others) {
            for (size_t k = 0; k < values.size(); ++k)
                sqlite3_bind_value(write, int(k) + 1, values[k]);
            sqlite3_bind_int64(write, int(values.size()) + 1, id);
            sqlite3_step(write);
            sqlite3_reset(write);
        }
        sqlite3_exec(read.Connection(), "COMMIT", nullptr, nullptr, nullptr);
        written = 0;
        for (int r = first + 1; r < first + kGroupRows; ++r, ++written)
            for (size_t k = 0; k < fields.size(); ++k) {
                if (cols[k] < 1)
                    continue;
                if (StoredAsText(fields[k]))
                    book.SetTextSRC(1, r, cols[k],
                                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(values[k])),
                                                      sqlite3_value_bytes(values[k])));
                else
                    book.SetNumberSRC(1, r, cols[k], sqlite3_value_double(values[k]));
            }
        for (int r = first + 1; r < first + kGroupRows; ++r)
            for (int c : amountCols)
                book.SetNumberSRC(1, r, c, book.NumberSRC(1, r, c));
        if (amounts)
            book.Calc().SetAutoRecalc(recalc);
        for (sqlite3_value* v : values)
            sqlite3_value_free(v);
    }
    sqlite3_finalize(write);
    state.counters["rows"] = written;
}

void BM_BaselineRawUpdateAndCells(benchmark::State& state) {
    RawUpdateAndCells(state, false);
}

void BM_BaselineRawUpdateCellsAndAmounts(benchmark::State& state) {
    RawUpdateAndCells(state, true);
}

// A quotation of one task of 9,999 lines, its sheet in view M with the cursor on the block.
bool OpenOneLargeBlock() {
    if (g_blockOpen)
        return true;
    benchsupport::CloseWithoutSaving(g_window);
    g_blockOpen = true;
    const testsupport::QuotationContent content = testsupport::RealisticNomenclatureContent({1, 1, kBlockLines + 1}, 50);
    g_window = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Bloc.DEV"), content);
    if (!g_window)
        return false;
    g_window->resize(1200, 700);
    g_window->Tree().CatalogTree->SetSelectedItem(
        PosteTree::NodeKey(benchsupport::ScreenPositionOf(content, testsupport::RealisticTaskIndex(1, 1))));
    g_window->MenuStrip(QStringLiteral("M"));
    ui::DoEvents();
    Sheet().SetActiveCell(10, 5);
    return g_window->State().TaskCurrentlyOpen == testsupport::RealisticTaskIndex(1, 1);
}

// The block of the task under the cursor: the first row after a total, to its total row.
std::pair<int, int> TaskBlock() {
    const sheet::Workbook& view = Sheet();
    const int description = g_window->BuildUp().ThePositionOfDescro;
    for (int r = 1; r <= view.MaxRow(1); ++r)
        if (view.TextSRC(1, r, description) == QLatin1String("Total du poste :") &&
            view.TextSRC(1, r, PosteBuildUp::TaskKeyColumn).isEmpty())
            return {1, r};
    return {1, 0};
}

void BM_PrintBufferOfATaskOf9999Lines(benchmark::State& state) {
    if (!OpenOneLargeBlock()) {
        state.SkipWithError("the quotation of one large block did not open");
        return;
    }
    CopyToTheBuffer(state);
    if (Buffer().LastUsedRow(1) < kBlockLines)
        state.SkipWithError("the block was not copied");
}

void BM_BaselineCopyTheBlock(benchmark::State& state) {
    if (!OpenOneLargeBlock()) {
        state.SkipWithError("the quotation of one large block did not open");
        return;
    }
    const auto [s, e] = TaskBlock();
    if (e < kBlockLines) {
        state.SkipWithError("the task's block was not found");
        return;
    }
    CopyTheSameRows(state, s, e);
}

// The recap of the whole task: the cursor on a line, no whole line selected.
void BM_RecapOfATaskOf9999Lines(benchmark::State& state) {
    if (!OpenOneLargeBlock()) {
        state.SkipWithError("the quotation of one large block did not open");
        return;
    }
    double total = -1;
    const auto recap = [&] {
        Sheet().Selections().SetSelection(10, 5, 10, 5);
        Sheet().SetActiveCell(10, 5);
        ui::TestScript::AnswerForm(QStringLiteral("Recaps"), [&](QWidget& shown) {
            total = DialogNumber7;
            shown.close();
        });
        g_window->BuildUp().Commands().MMnuCalcItem_Click(9);
    };
    // The task of the built file is still to be recalculated: the first recap recalculates it, as
    // the command does on a task in error, and is timed apart; the later ones read it as it is.
    state.counters["firstInError"] = g_window->BuildUp().MinuteInErrorCalc;
    const auto start = std::chrono::steady_clock::now();
    recap();
    state.counters["firstMs"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state) {
        state.PauseTiming();
        Sheet().Selections().SetSelection(10, 5, 10, 5);
        Sheet().SetActiveCell(10, 5);
        ui::TestScript::AnswerForm(QStringLiteral("Recaps"), [&](QWidget& recap) {
            total = DialogNumber7;
            recap.close();
        });
        state.ResumeTiming();
        g_window->BuildUp().Commands().MMnuCalcItem_Click(9);
    }
    state.counters["total"] = total;
    if (total < 0)
        state.SkipWithError("the recap was not shown");
}

// The raw pass of the recap: the three fields read and the total summed. With `shown`, the total
// is also shown in a plain dialog (a label), opened over the window and closed, as the command
// shows its recap dialog.
void RawRecap(benchmark::State& state, bool shown) {
    if (!OpenOneLargeBlock()) {
        state.SkipWithError("the quotation of one large block did not open");
        return;
    }
    const std::string select = "SELECT FreeField, Quantity, LineSellingPrice FROM Minute WHERE TaskIndex = '" +
                               testsupport::RealisticTaskIndex(1, 1).toStdString() +
                               "' AND LineNumber >= 1 ORDER BY LineNumber";
    const benchsupport::RawQuery read(benchsupport::WorkingCopyFileName(), select.c_str());
    if (!read.Error().empty()) {
        state.SkipWithError("the raw query could not be prepared");
        return;
    }
    sqlite3_stmt* s = read.Statement();
    const int quantityDecimals = g_window->BuildUp().Pricing().GetNbDecRoundedQtyInMinutes();
    const int priceDecimals = ForMainOnly::MinutePriceDecimals(g_window->SharedRoundedMinute);
    double total = 0;
    size_t count = 0;
    for (auto _ : state) {
        std::vector<LineSearch::PricedLine> lines;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const QString mark = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                                                   sqlite3_column_bytes(s, 0))
                                     .leftJustified(10, QLatin1Char(' '));
            lines.push_back({mark.at(2), sqlite3_column_double(s, 1), sqlite3_column_double(s, 2)});
        }
        sqlite3_reset(s);
        total = LineSearch::SellingTotal(lines, quantityDecimals, priceDecimals);
        count = lines.size();
        if (shown) {
            state.PauseTiming();
            ui::TestScript::AnswerForm(QStringLiteral("PlainRecap"), [](QWidget& dialog) { dialog.close(); });
            state.ResumeTiming();
            QDialog dialog(g_window);
            dialog.setObjectName(QStringLiteral("PlainRecap"));
            auto* layout = new QVBoxLayout(&dialog);
            layout->addWidget(new QLabel(QString::number(total, 'f', 2), &dialog));
            ui::ShowModal(dialog, *g_window);
        }
    }
    state.counters["total"] = total;
    state.counters["lines"] = double(count);
}

void BM_BaselineRawRecap(benchmark::State& state) {
    RawRecap(state, false);
}

void BM_BaselineRawRecapShown(benchmark::State& state) {
    RawRecap(state, true);
}

// The main road of 100,000 lines, refused after saying why.
void BM_MainRoadRefused(benchmark::State& state) {
    benchsupport::CloseWithoutSaving(g_window);
    g_blockOpen = false;
    if (!OpenNomenclature(benchsupport::MainRoadShape().lines, QStringLiteral("Principal.DEV"))) {
        state.SkipWithError("the main road did not open");
        return;
    }
    for (auto _ : state)
        Rebuild(0);
    if (ui::TestScript::Log().empty())
        state.SkipWithError("the build did not say that the nomenclature is too large");
}

BENCHMARK(BM_Rebuild)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawQueryAndCells)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadFromTheCache)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineReadTheSameWorkbook)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintBufferOfTheNomenclature)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineCopyTheNomenclature)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildBeforeTheRefresh)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshTheNoms)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportAllValues)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawUpdateAndCells)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawUpdateCellsAndAmounts)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintBufferOfATaskOf9999Lines)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineCopyTheBlock)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecapOfATaskOf9999Lines)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawRecap)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawRecapShown)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainRoadRefused)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return OpenNomenclature(kLines, QStringLiteral("Nomenclature.DEV")); },
        {{"BM_Rebuild/0/iterations:3", "BM_BaselineRawQueryAndCells/iterations:3"},
         {"BM_ReloadFromTheCache/iterations:5", "BM_BaselineReadTheSameWorkbook/iterations:5"},
         {"BM_PrintBufferOfTheNomenclature/iterations:5", "BM_BaselineCopyTheNomenclature/iterations:5"},
         {"BM_RefreshTheNoms/iterations:3", "BM_Rebuild/0/iterations:3"},
         {"BM_RefreshTheNoms/iterations:3", "BM_RebuildBeforeTheRefresh/iterations:3"},
         {"BM_ReportAllValues/iterations:3", "BM_BaselineRawUpdateAndCells/iterations:3"},
         {"BM_ReportAllValues/iterations:3", "BM_BaselineRawUpdateCellsAndAmounts/iterations:3"},
         {"BM_PrintBufferOfATaskOf9999Lines/iterations:10", "BM_BaselineCopyTheBlock/iterations:10"},
         {"BM_RecapOfATaskOf9999Lines/iterations:10", "BM_BaselineRawRecap/iterations:10"},
         {"BM_RecapOfATaskOf9999Lines/iterations:10", "BM_BaselineRawRecapShown/iterations:10"}},
        [] { g_window = nullptr; });
}
