// The sorted bill of materials, against baselines in the same run.
// 1. The build of the sort file over 10 quotations of the main road's 100,000 lines, half of them
//    compressed: against raw SQLite attaching each file by a bound path and inserting its priced
//    lines in one INSERT ... SELECT with the multiplications and the kind names as joins, after the
//    expansion of the compressed files by the zip layer.
// 2. The first-level grouping of the resulting rows by each key: against a raw walk of the same
//    order summing consecutive equal keys and inserting the same group rows.
// 3. Paging the window's grid (Page Down 50 times) over those rows: against reading the same rows
//    in the index's order by one raw statement, and against that read with each page's cells drawn
//    in a loop into a plain widget of the grid's size (the same work done the plainest way).
// 4. The order file of 5,000 preview rows: against the same lines formatted and written in a loop.
#include "bench/support/WindowBench.h"
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "management/Commande.h"
#include "management/OrderData.h"
#include "management/OrderFormat.h"
#include "management/SortDatabase.h"
#include "platform/basic/Format.h"
#include "platform/db/Collation.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/controls/DataGrid.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/zip/Archive.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QFile>
#include <QPainter>
#include <QHeaderView>
#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <sqlite3.h>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
QStringList g_files;
std::unique_ptr<OrderData> g_window;
std::unique_ptr<Commande> g_export;
std::unique_ptr<sheet::Workbook> g_nomenclature;

constexpr int kFiles = 10;
constexpr int kExportRows = 5000;
const QString kFolder = testsupport::TestQuotationFolder;

void AnswerExpansions() {
    for (const QString& f : g_files)
        if (f.endsWith(QStringLiteral(".DVZ")))
            testsupport::AnswerCompressionWindow();
}

bool Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok) {
        std::fprintf(stderr, "baseline: %s\n", error ? error : "?");
        sqlite3_free(error);
    }
    return ok;
}

sqlite3* OpenRaw(const QString& windowsPath, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(fs::ToNative(windowsPath)).constData(), &db, flags, nullptr);
    db::detail::RegisterFunctions(db);
    return db;
}

// The sort file's tables and the indexes of the first-level tables as plain SQL; with `lines`,
// the eight indexes of the lines, built once they are in.
QByteArray SchemaSql(bool lines) {
    QByteArray sql;
    for (const db::TableLayout& t : SortDatabase::Tables()) {
        const bool first = &t == &SortDatabase::Tables().front();
        QStringList columns;
        for (const db::FieldLayout& f : t.fields)
            columns << f.name + (f.type == db::dbText ? QStringLiteral(" TEXT COLLATE JETGENERAL") : QStringLiteral(" REAL"));
        if (!lines)
            sql += QStringLiteral("CREATE TABLE %1 (%2);").arg(t.name, columns.join(QStringLiteral(", "))).toUtf8();
        if (lines != first)
            continue;
        for (const db::IndexLayout& i : t.indexes)
            sql += QStringLiteral("CREATE INDEX %1 ON %2 (%3);").arg(i.name, t.name, i.fields.join(QStringLiteral(", "))).toUtf8();
    }
    return sql;
}

void BM_Build(benchmark::State& state) {
    for (auto _ : state) {
        AnswerExpansions();
        const SortDatabase::Outcome outcome = SortDatabase::Build(g_files, SortDatabase::Request::AllLines, {});
        if (!outcome.built)
            state.SkipWithError("the build failed");
        state.counters["rows"] = double(outcome.lines);
    }
}

void BM_BaselineRawBuild(benchmark::State& state) {
    const QString target = TempFolder + QStringLiteral("RAWINDEX.TMP");
    const QString copies = TempFolder + QStringLiteral("RAWCOPIES\\");
    for (auto _ : state) {
        fs::ForgetCachedListings();
        if (fs::FileExists(target))
            fs::Kill(target);
        if (!fs::FolderExists(copies))
            fs::MkDir(copies);
        sqlite3* db = OpenRaw(target);
        bool ok = Exec(db, SchemaSql(false).constData()) && Exec(db, "BEGIN");
        const QStringList names = SortDatabase::FieldNames();
        const QString insert =
            QStringLiteral(
                "INSERT INTO ReindexTable (%1) SELECT m.TaskIndex, m.LineNumber, "
                "CASE WHEN trim(m.Description) = '' THEN 'Non spécifée' ELSE m.Description END, m.Unit, "
                "m.Quantity * w.WPRInternalQuantity, m.PricePerUnit, m.LocalDouble, m.SupplyKind, m.PriceOff, "
                "m.CoeffOnPrice, m.TotalSupply * w.WPRInternalQuantity, m.TimePerUnit, m.TimeUnit, m.TimeKind, "
                "m.CoeffOnTime, m.TotalTime * w.WPRInternalQuantity, m.TotalAmountForTime * w.WPRInternalQuantity, "
                "m.TotalCost * w.WPRInternalQuantity, "
                "CASE WHEN trim(m.Supplier) = '' THEN 'Non spécifé' ELSE m.Supplier END, "
                "CASE WHEN trim(m.Reference) = '' THEN 'Non spécifée' ELSE m.Reference END, "
                "CASE WHEN trim(m.Familly) = '' THEN 'Non spécifée' ELSE m.Familly END, "
                "CASE WHEN trim(m.UserDefinedField) = '' THEN 'Non spécifé' ELSE m.UserDefinedField END, "
                "m.ArticleDate, m.AlterDate, m.DatabaseSource, m.FreeField, m.KSPForSupply, m.KSPForTime, "
                "m.LineSellingPrice, ?1, s.SupplyKindDescription, c.MoneyDescription, h.HoursRatesDescription, "
                "CASE WHEN m.FreeDouble2 NOT IN (0, -1) THEN m.FreeDouble2 ELSE m.FreeDouble1 END "
                "FROM q.WordProc w JOIN q.Minute m ON m.TaskIndex = w.WPRIndex AND m.LineNumber >= 1 "
                "LEFT JOIN q.SupplyKind s ON s.LineNumberSupplyKind = m.SupplyKind "
                "LEFT JOIN q.CurrencyTable c ON c.LineNumberDouble = m.LocalDouble "
                "LEFT JOIN q.HoursRates h ON h.LineNumberHoursRates = m.TimeKind "
                "WHERE w.WPRIsAMinute <> 0 AND substr(w.WPRIndex, 1, 2) <> 'FF' AND m.Quantity <> 0")
                .arg(names.join(QStringLiteral(", ")));
        const QByteArray insertSql = insert.toUtf8();
        int n = 0;
        for (const QString& f : g_files) {
            QString path = f;
            if (f.endsWith(QStringLiteral(".DVZ"))) {
                path = copies + QStringLiteral("%1.DEV").arg(++n);
                zip::Extract(f, 0, path);
            }
            sqlite3_stmt* attach = nullptr;
            sqlite3_prepare_v2(db, "ATTACH ?1 AS q", -1, &attach, nullptr);
            const QByteArray native = QFile::encodeName(fs::ToNative(path));
            sqlite3_bind_text(attach, 1, native.constData(), native.size(), SQLITE_TRANSIENT);
            ok = ok && sqlite3_step(attach) == SQLITE_DONE;
            sqlite3_finalize(attach);
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, insertSql.constData(), -1, &s, nullptr);
            const QByteArray shown = path.toUtf8();
            sqlite3_bind_text(s, 1, shown.constData(), shown.size(), SQLITE_TRANSIENT);
            ok = ok && sqlite3_step(s) == SQLITE_DONE;
            sqlite3_finalize(s);
            ok = ok && Exec(db, "COMMIT") && Exec(db, "DETACH q") && Exec(db, "BEGIN");
        }
        // The same helper threads for the index sorts as the build takes.
        const QByteArray threads = "PRAGMA threads=" + QByteArray::number(SortDatabase::SortThreads());
        ok = ok && Exec(db, "COMMIT") && Exec(db, threads.constData()) && Exec(db, SchemaSql(true).constData());
        sqlite3_close_v2(db);
        for (int k = 1; k <= n; ++k)
            fs::Kill(copies + QStringLiteral("%1.DEV").arg(k));
        if (!ok)
            state.SkipWithError("the raw build failed");
    }
}

const int kKeyPositions[5] = {0, 1, 2, 3, 7};

void EmptyFirstLevelTables() {
    db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(SortDatabase::FilePath());
    for (int p : kKeyPositions)
        d->Execute(QStringLiteral("DELETE FROM ") + SortDatabase::GroupTargetOf(p).table);
    d->Close();
}

void BM_GroupByEachKey(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        EmptyFirstLevelTables();
        state.ResumeTiming();
        db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(SortDatabase::FilePath());
        for (int p : kKeyPositions)
            SortDatabase::GroupLevelOne(*d, SortDatabase::SortIndexes()[p], SortDatabase::GroupTargetOf(p));
        d->Close();
    }
}

void BM_BaselineRawGrouping(benchmark::State& state) {
    const QStringList names = SortDatabase::FieldNames();
    QStringList marks;
    for (int i = 1; i <= SortDatabase::FieldCount; ++i)
        marks << QStringLiteral("?%1").arg(i);
    for (auto _ : state) {
        state.PauseTiming();
        EmptyFirstLevelTables();
        state.ResumeTiming();
        sqlite3* db = OpenRaw(SortDatabase::FilePath(), SQLITE_OPEN_READWRITE);
        Exec(db, "BEGIN");
        for (int p : kKeyPositions) {
            const SortDatabase::GroupTarget target = SortDatabase::GroupTargetOf(p);
            const QString key = names[target.keyField];
            const QByteArray select =
                QStringLiteral("SELECT %1 FROM ReindexTable ORDER BY trim(%2) COLLATE JETGENERAL, trim(%2) COLLATE "
                               "BINARY")
                    .arg(names.join(QStringLiteral(", ")), key)
                    .toUtf8();
            const QByteArray insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(target.table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                                          .toUtf8();
            sqlite3_stmt* s = nullptr;
            sqlite3_stmt* ins = nullptr;
            sqlite3_prepare_v2(db, select.constData(), -1, &s, nullptr);
            sqlite3_prepare_v2(db, insert.constData(), -1, &ins, nullptr);
            QByteArray pendingKey;
            bool pending = false;
            double sums[5] = {};
            const int summed[5] = {4, 10, 15, 16, 17};
            const auto store = [&] {
                if (!pending)
                    return;
                for (int k = 0; k < 5; ++k)
                    sqlite3_bind_double(ins, summed[k] + 1, sums[k]);
                sqlite3_bind_null(ins, SortDatabase::FieldCount);
                sqlite3_step(ins);
                sqlite3_reset(ins);
            };
            while (sqlite3_step(s) == SQLITE_ROW) {
                const QByteArray rowKey =
                    QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, target.keyField))).trimmed();
                if (!pending || rowKey != pendingKey) {
                    store();
                    pending = true;
                    pendingKey = rowKey;
                    for (int c = 0; c < SortDatabase::FieldCount; ++c)
                        sqlite3_bind_value(ins, c + 1, sqlite3_column_value(s, c));
                    for (int k = 0; k < 5; ++k)
                        sums[k] = sqlite3_column_double(s, summed[k]);
                    continue;
                }
                for (int k = 0; k < 5; ++k)
                    sums[k] += sqlite3_column_double(s, summed[k]);
            }
            store();
            sqlite3_finalize(s);
            sqlite3_finalize(ins);
        }
        Exec(db, "COMMIT");
        sqlite3_close_v2(db);
    }
}

int PageRows() {
    return std::max(1, g_window->TDBGrid1->viewport()->height() / g_window->TDBGrid1->verticalHeader()->defaultSectionSize());
}

// The window over the file its own build leaves, as the chooser shows it.
bool OpenWindow() {
    if (g_window)
        return true;
    DialogText9 = QStringLiteral("MULTIPLE-ORDERING");
    DialogText8.clear();
    g_window = std::make_unique<OrderData>(g_files);
    g_window->resize(1200, 800);
    g_window->show();
    AnswerExpansions();
    g_window->Timer1_Timer();
    if (!g_window->BuildFinished || !g_window->DetailRecordset)
        return false;
    g_window->resize(1200, 800);
    return true;
}

void BM_PageDown50Times(benchmark::State& state) {
    if (!OpenWindow()) {
        state.SkipWithError("the window did not open");
        return;
    }
    ui::DataGrid* grid = g_window->TDBGrid1;
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        grid->SetRecordset(g_window->Data1);
        grid->setFocus();
        grid->viewport()->repaint();
        state.ResumeTiming();
        for (int i = 0; i < 50; ++i) {
            const auto start = std::chrono::steady_clock::now();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(grid, &press);
            grid->viewport()->repaint();
            worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    state.counters["worst_page_ms"] = worst;
    state.counters["row"] = grid->Row();
}

void BM_BaselineRawPages(benchmark::State& state) {
    const QStringList names = SortDatabase::FieldNames();
    const int rows = g_window ? 51 * PageRows() : 51 * 40;
    for (auto _ : state) {
        sqlite3* db = OpenRaw(SortDatabase::FilePath(), SQLITE_OPEN_READONLY);
        sqlite3_stmt* s = nullptr;
        const QByteArray sql = QStringLiteral("SELECT %1 FROM ReindexTable ORDER BY Description, Reference LIMIT ?1")
                                   .arg(names.mid(0, 30).join(QStringLiteral(", ")))
                                   .toUtf8();
        sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
        sqlite3_bind_int(s, 1, rows);
        double total = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < 30; ++c)
                total += sqlite3_column_bytes(s, c);
        benchmark::DoNotOptimize(total);
        sqlite3_finalize(s);
        sqlite3_close_v2(db);
    }
}

// A page of texts drawn as a grid draws them: background, lines, each text clipped to its cell.
class PlainPage : public QWidget {
public:
    std::vector<int> widths;
    int rowHeight = 20;
    std::vector<QString> texts; // row by row
    long drawn = 0;

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().base());
        const size_t columns = widths.size();
        for (size_t k = 0; columns && k < texts.size(); ++k) {
            const int row = int(k / columns), column = int(k % columns);
            int x = 0;
            for (int c = 0; c < column; ++c)
                x += widths[size_t(c)];
            const QRect cell(x, row * rowHeight, widths[size_t(column)], rowHeight);
            p.setPen(palette().mid().color());
            p.drawLine(cell.bottomLeft(), cell.bottomRight());
            p.drawLine(cell.topRight(), cell.bottomRight());
            p.setPen(palette().text().color());
            if (!cell.intersects(rect()))
                continue;
            p.drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, texts[k]);
            ++drawn;
        }
    }
};

void BM_BaselineRawPagesPainted(benchmark::State& state) {
    if (!OpenWindow()) {
        state.SkipWithError("the window did not open");
        return;
    }
    ui::DataGrid* grid = g_window->TDBGrid1;
    const QStringList names = SortDatabase::FieldNames();
    // The grid's shown columns, their widths and the field each shows.
    PlainPage page;
    QStringList shown, formats;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->isColumnHidden(c) || c >= int(grid->Columns().size()))
            continue;
        const ui::DataGridColumn& column = grid->Columns()[size_t(c)];
        const int field = names.indexOf(column.field);
        if (field < 0)
            continue;
        shown << names[field];
        formats << column.format;
        page.widths.push_back(grid->columnWidth(c));
    }
    page.rowHeight = grid->verticalHeader()->defaultSectionSize();
    page.resize(grid->viewport()->size());
    page.setFont(grid->font());
    page.show();
    QApplication::processEvents();
    const int rows = PageRows();
    sqlite3* db = OpenRaw(SortDatabase::FilePath(), SQLITE_OPEN_READONLY);
    const QByteArray sql = QStringLiteral("SELECT %1 FROM ReindexTable ORDER BY Description, Reference")
                               .arg(shown.join(QStringLiteral(", ")))
                               .toUtf8();
    for (auto _ : state) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
        for (int p = 0; p < 51; ++p) {
            page.texts.clear();
            for (int r = 0; r < rows && sqlite3_step(s) == SQLITE_ROW; ++r)
                for (int c = 0; c < int(shown.size()); ++c)
                    page.texts.push_back(sqlite3_column_type(s, c) == SQLITE_TEXT
                                             ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                                                 sqlite3_column_bytes(s, c))
                                             : basic::Format(QVariant(sqlite3_column_double(s, c)), formats[c]));
            page.repaint();
        }
        sqlite3_finalize(s);
    }
    sqlite3_close_v2(db);
    state.counters["columns"] = double(shown.size());
    state.counters["rows"] = double(rows);
    state.counters["cells_a_page"] = double(page.drawn) / (51.0 * double(state.iterations()));
}

constexpr int kDescriptionCol = 4, kQuantityCol = 5, kReferenceCol = 6, kSupplyCol = 7;

void BM_WriteOrderFile(benchmark::State& state) {
    for (auto _ : state) {
        g_export->WriteOrderFile();
        if (!g_export->OrderFileWritten)
            state.SkipWithError("nothing written");
    }
}

void BM_BaselineLoopWrite(benchmark::State& state) {
    const sheet::Workbook& book = g_export->F1Book1->Book();
    const QString path = fs::ToNative(kFolder + QStringLiteral("Raw.txt"));
    for (auto _ : state) {
        QByteArray out;
        for (int r = 1; r <= kExportRows; ++r) {
            const double quantity = book.NumberRC(r, kQuantityCol);
            const QString line = book.TextRC(r, kDescriptionCol).trimmed().toUpper().left(40) + u';' +
                                 book.TextRC(r, kReferenceCol).trimmed().toUpper().left(20) + u';' +
                                 basic::Format(QVariant(quantity), QStringLiteral("0.000")) + u';' +
                                 basic::Format(QVariant(book.NumberRC(r, kSupplyCol) / quantity), QStringLiteral("0.000"));
            out += line.toLatin1() + "\r\n";
        }
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(out);
    }
}

bool Open() {
    const QString master = kFolder + QStringLiteral("Grand.DEV");
    testsupport::BuildQuotation(master, testsupport::RealisticPricedContent({25, 79, 100000}));
    for (int i = 0; i < kFiles; ++i) {
        if (i % 2 == 0) {
            const QString path = kFolder + QStringLiteral("Plan%1.DEV").arg(i);
            fs::FileCopy(master, path);
            g_files << path;
        } else {
            const QString dvz = kFolder + QStringLiteral("Arch%1.DVZ").arg(i);
            zip::Create(dvz, {{master, QStringLiteral("Arch%1.DEV").arg(i)}});
            g_files << dvz;
        }
    }
    // A preview of 5,000 rows to export.
    g_nomenclature = std::make_unique<sheet::Workbook>();
    sheet::Workbook& nom = *g_nomenclature;
    nom.SetMaxRow(kExportRows + 1);
    nom.SetMaxCol(8);
    for (int r = 1; r <= kExportRows; ++r) {
        nom.SetTextRC(r, kDescriptionCol, QStringLiteral("Tube cuivre %1").arg(r % 97));
        nom.SetNumberRC(r, kQuantityCol, 1 + r % 13);
        nom.SetTextRC(r, kReferenceCol, QStringLiteral("REF-%1").arg(r));
        nom.SetNumberRC(r, kSupplyCol, 12.5 * (1 + r % 13));
    }
    nom.Formats().FormatRange(0, sheet::Range{1, kDescriptionCol, kExportRows, kDescriptionCol}, [](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground.value = 0xFFFF00;
    });
    const QString format = kFolder + QStringLiteral("Format.txt");
    QFile f(fs::ToNative(format));
    f.open(QIODevice::WriteOnly);
    f.write("SEPARATOR;\r\nDescription;40\r\nReference;20\r\nQuantity;10\r\nPricePerUnit;10\r\n");
    f.close();
    OrderFormatFile = format;
    OrderOutputFile = kFolder + QStringLiteral("Commande.txt");
    Commande::Source source;
    source.book = &nom;
    source.sheet = 0;
    source.colOfField = [](int field) {
        switch (field) {
        case 2:
            return kDescriptionCol;
        case 4:
            return kQuantityCol;
        case 19:
            return kReferenceCol;
        case 10:
            return kSupplyCol;
        default:
            return -1;
        }
    };
    source.fieldOfCol = [](int col) {
        const int fields[9] = {-1, 0, 1, 3, 2, 4, 19, 10, -1};
        return col >= 0 && col < 9 ? fields[col] : -1;
    };
    g_export = std::make_unique<Commande>(std::move(source));
    g_export->F1Book1->Book().Selections().SetSelection(1, 1, kExportRows, sheet::kMaxCols, 0);
    return true;
}

} // namespace

BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BaselineRawBuild)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GroupByEachKey)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BaselineRawGrouping)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PageDown50Times)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BaselineRawPages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BaselineRawPagesPainted)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteOrderFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BaselineLoopWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(argc, argv, g_program, Open,
                                             {{"BM_Build/iterations:1", "BM_BaselineRawBuild/iterations:1"},
                                              {"BM_GroupByEachKey/iterations:1", "BM_BaselineRawGrouping/iterations:1"},
                                              {"BM_PageDown50Times/iterations:3", "BM_BaselineRawPages/iterations:3"},
                                              {"BM_PageDown50Times/iterations:3", "BM_BaselineRawPagesPainted/iterations:3"},
                                              {"BM_WriteOrderFile/iterations:5", "BM_BaselineLoopWrite/iterations:5"}},
                                             [] {
                                                 g_export.reset();
                                                 g_window.reset();
                                             });
}
