// A run of 100 chosen articles of a virtual base of 10,000 copies, each refreshed from its source
// among ten bases of 100,000 articles, a third of them differing and brought up to date, written
// to the transfer file (file only), in the real article window offscreen. Against raw SQLite
// finding the same 100 source rows by their keys on connections held open, updating the same
// copies in one transaction and writing the same 17-line blocks with a plain loop, in the same
// run. The copies' prices are put back between iterations, outside the measure.
// The same run handed to the open build-up sheet of the shared builder's quotation of 2,000 tasks
// and 100,000 lines, inside the undo point the transfer opens (taken back between iterations, the
// choice made again, outside the measure): against the same raw work plus the raw insertion of
// the 100 lines into a copy of the quotation's working file in one transaction, as
// bench_article_transfer's baseline does.
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtVirtual.h"
#include "bases/articles/TransferFile.h"
#include "bench/support/ArticleWindowBench.h"
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ArticleBaseFiller.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kSources = 10;
constexpr int kSourceArticles = 100000;
constexpr int kCopiesPerSource = 1000;
constexpr int kChosen = 100;
const QString kVirtual = QStringLiteral("Virtuelle.vdb");

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
ListArtMatrix* g_window = nullptr;
Poste* g_quotation = nullptr;
QString g_task;
QByteArray g_fileCopy;
QStringList g_bookmarks;
QByteArray g_virtualNative;
std::vector<QByteArray> g_sourceNative;
// The chosen copies: row id, source number, keys.
struct Chosen {
    qint64 rid;
    int source;
    QByteArray description, reference, familly, supplier;
    double price;
};
std::vector<Chosen> g_chosen;

QString SourceName(int k) {
    return QStringLiteral("Source%1.zxb").arg(k);
}

bool MakeBases() {
    for (int k = 0; k < kSources; ++k) {
        bool failed = false;
        Temporary::CreateArticleDatabase(DataPaths[3], SourceName(k), failed, 0, true, false, false, false, false);
        if (failed)
            return false;
        testsupport::FillArticles(DataPaths[3] + SourceName(k), kSourceArticles);
        g_sourceNative.push_back(QFile::encodeName(fs::ToNative(DataPaths[3] + SourceName(k))));
    }
    bool failed = false;
    Temporary::CreateArticleDatabase(DataPaths[4], kVirtual, failed, 0, true, false, true, false, false);
    if (failed)
        return false;
    db::Workspace& ws = *db::DBEngine().DefaultWorkspace();
    auto v = ws.OpenDatabase(DataPaths[4] + kVirtual);
    auto copies = v->OpenRecordset(QStringLiteral("Articles"));
    // The sources are let go after the commit: none is closed inside the transaction.
    std::vector<db::DatabasePtr> sources;
    ws.BeginTrans();
    for (int k = 0; k < kSources; ++k) {
        auto s = sources.emplace_back(ws.OpenDatabase(DataPaths[3] + SourceName(k), false, true));
        s->ReadRows(QStringLiteral("SELECT Description, Reference, Familly, UserDefinedField, Supplier, Unit, "
                                   "Currencies, HardPrice, PriceOff, SupplyKind, WorkTime, KindOfWork, BaseDate, "
                                   "AlterDate FROM Articles WHERE _rid <= ?1"),
                    {kCopiesPerSource}, [&](const db::RowView& row) {
                        static const char* const fields[] = {
                            "Description", "Reference", "Familly",    "UserDefinedField", "Supplier",
                            "Unit",        "Currencies", "HardPrice", "PriceOff",         "SupplyKind",
                            "WorkTime",    "KindOfWork", "BaseDate",  "AlterDate"};
                        copies->AddNew();
                        for (int c = 0; c < 14; ++c)
                            copies->Fields(QString::fromLatin1(fields[c])).SetValue(row.Value(c));
                        copies->Fields(QStringLiteral("DatabaseSourcePath")).SetValue(3);
                        copies->Fields(QStringLiteral("DatabaseSourceName")).SetValue(SourceName(k));
                        copies->Update();
                    });
    }
    ws.CommitTrans();
    for (const db::DatabasePtr& s : sources)
        s->Close();
    copies->Close();
    v->Close();
    g_virtualNative = QFile::encodeName(fs::ToNative(DataPaths[4] + kVirtual));
    return true;
}

// A third of the chosen copies priced apart from their source, as after a change of the source.
void Unsettle() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(g_virtualNative.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (size_t i = 0; i < g_chosen.size(); i += 3)
        sqlite3_exec(db, ("UPDATE Articles SET HardPrice = HardPrice + 1 WHERE _rid = " + std::to_string(g_chosen[i].rid)).c_str(),
                     nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void BM_VirtualRun100ChosenArticles(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Unsettle();
        ui::TestScript::ClearLog();
        state.ResumeTiming();
        g_window->Virtual().TransferVirtualArticles(0, true, false);
        state.PauseTiming();
        if (!ui::TestScript::Messages().empty()) {
            state.SkipWithError(ui::TestScript::Messages().front().text.toUtf8().constData());
            return;
        }
        TransferFile::Contents file;
        if (!TransferFile::Read(TransferFile::Path(), TransferFile::BlockKind::Virtual, file) || file.count != kChosen) {
            state.SkipWithError("the transfer file does not hold the 100 articles");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["articles"] = kChosen;
}

// The raw work of a run, on connections held open: the 100 source rows found by their keys, the
// copies that differ updated in one transaction, and the 17-line blocks written with a plain loop.
class RawRun {
public:
    RawRun()
        : update_(g_virtualNative, "UPDATE Articles SET HardPrice = ?1 WHERE _rid = ?2", SQLITE_OPEN_READWRITE),
          copy_(g_virtualNative, "SELECT HardPrice FROM Articles WHERE _rid = ?1"),
          path_(fs::ToNative(TransferFile::Path()) + QStringLiteral(".baseline")) {
        for (const QByteArray& s : g_sourceNative)
            finds_.push_back(std::make_unique<benchsupport::RawQuery>(
                s, "SELECT Description, Reference, Familly, UserDefinedField, Supplier, Unit, Currencies, "
                   "SupplyKind, WorkTime, KindOfWork, HardPrice, PriceOff, BaseDate, AlterDate FROM Articles "
                   "WHERE Description = ?1 AND Reference = ?2 AND Supplier = ?3 AND Familly = ?4"));
    }
    bool Ready() const {
        for (const auto& q : finds_)
            if (!q->Error().empty())
                return false;
        return update_.Error().empty() && copy_.Error().empty();
    }
    // `row` is given each source row found, for the caller's own use of it.
    bool Once(const std::function<void(sqlite3_stmt*, const Chosen&)>& row = {}) const {
        bool found = true;
        sqlite3_exec(update_.Connection(), "BEGIN", nullptr, nullptr, nullptr);
        QByteArray out = TransferFile::kHeader.toLatin1() + "\r\n" + QByteArray::number(kChosen) + "\r\n";
        for (const Chosen& c : g_chosen) {
            sqlite3_stmt* f = finds_[size_t(c.source)]->Statement();
            sqlite3_bind_text(f, 1, c.description.constData(), int(c.description.size()), SQLITE_STATIC);
            sqlite3_bind_text(f, 2, c.reference.constData(), int(c.reference.size()), SQLITE_STATIC);
            sqlite3_bind_text(f, 3, c.supplier.constData(), int(c.supplier.size()), SQLITE_STATIC);
            sqlite3_bind_text(f, 4, c.familly.constData(), int(c.familly.size()), SQLITE_STATIC);
            found = sqlite3_step(f) == SQLITE_ROW && found;
            const double price = sqlite3_column_double(f, 10);
            sqlite3_stmt* r = copy_.Statement();
            sqlite3_bind_int64(r, 1, c.rid);
            sqlite3_step(r);
            if (sqlite3_column_double(r, 0) != price) {
                sqlite3_stmt* u = update_.Statement();
                sqlite3_bind_double(u, 1, price);
                sqlite3_bind_int64(u, 2, c.rid);
                sqlite3_step(u);
                sqlite3_reset(u);
            }
            sqlite3_reset(r);
            for (int col = 0; col < 14; ++col)
                out += QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(f, col)), sqlite3_column_bytes(f, col)) + "\r\n";
            out += "1\r\n0\r\n03 - " + QFile::encodeName(SourceName(c.source)) + "\r\n";
            if (row)
                row(f, c);
            sqlite3_reset(f);
        }
        sqlite3_exec(update_.Connection(), "COMMIT", nullptr, nullptr, nullptr);
        QFile file(path_);
        return file.open(QIODevice::WriteOnly) && file.write(out) == out.size() && found;
    }

private:
    std::vector<std::unique_ptr<benchsupport::RawQuery>> finds_;
    benchsupport::RawQuery update_, copy_;
    QString path_;
};

void BM_RawFind100SourcesUpdateCopiesWriteBlocks(benchmark::State& state) {
    const RawRun raw;
    if (!raw.Ready()) {
        state.SkipWithError("a source was not opened");
        return;
    }
    bool found = true;
    for (auto _ : state) {
        state.PauseTiming();
        Unsettle();
        state.ResumeTiming();
        found = raw.Once() && found;
    }
    if (!found)
        state.SkipWithError("the baseline did not find the source rows");
    state.counters["articles"] = kChosen;
}

// --- The run handed to the build-up sheet

bool Choose() {
    for (const QString& b : g_bookmarks) {
        bool added = false;
        g_window->Selection().AddToSelection(added, b, QStringLiteral("1"));
        if (!added)
            return false;
    }
    return true;
}

int LinesOfTask() {
    int n = 0;
    g_quotation->State().MinuteObjectDatabase->ReadRows(QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex = ?"),
                                                        {g_task},
                                                        [&](const db::RowView& row) { n = int(row.Number(0)); });
    return n;
}

bool OpenQuotation() {
    const testsupport::QuotationContent content = testsupport::RealisticPricedContent(benchsupport::MainRoadShape());
    g_quotation = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Grand.DEV"), content);
    if (!g_quotation)
        return false;
    g_task = benchsupport::MainRoadTask();
    const int position = benchsupport::ScreenPositionOf(content, g_task);
    if (position < 0)
        return false;
    g_quotation->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(position));
    g_quotation->MenuStrip(QStringLiteral("M"));
    ui::DoEvents();
    // The working copy as it stands, for the baseline.
    g_quotation->CommitAndBeginTrans(true, QString());
    const QString working = QFile::decodeName(benchsupport::WorkingCopyFileName());
    const QString copy = working + QStringLiteral(".baseline");
    QFile::remove(copy);
    if (!QFile::copy(working, copy))
        return false;
    g_fileCopy = QFile::encodeName(copy);
    return true;
}

void BM_VirtualRun100HandedToTheBuildUpSheet(benchmark::State& state) {
    const int before = LinesOfTask();
    bool inserted = true;
    for (auto _ : state) {
        state.PauseTiming();
        Unsettle();
        ui::TestScript::ClearLog();
        g_window->Selection().DeselectAllBmks();
        if (!Choose()) {
            state.SkipWithError("the copies were not chosen");
            return;
        }
        state.ResumeTiming();
        g_window->Virtual().TransferVirtualArticles(0, false, true);
        state.PauseTiming();
        inserted = inserted && LinesOfTask() == before + kChosen;
        if (!ui::TestScript::Messages().empty()) {
            state.SkipWithError(ui::TestScript::Messages().front().text.toUtf8().constData());
            return;
        }
        g_quotation->RollBackTheTrans();
        state.ResumeTiming();
    }
    if (!inserted || LinesOfTask() != before)
        state.SkipWithError("the articles were not inserted, or the undo did not take them back");
    state.counters["lines"] = kChosen;
}

void BM_RawRunAndInsert100Lines(benchmark::State& state) {
    const RawRun raw;
    const benchsupport::RawQuery insert(
        g_fileCopy,
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Reference, Familly, UserDefinedField, Supplier, "
        "Unit, Quantity, PricePerUnit, PriceOff, TimePerUnit, TimeKind, SupplyKind, LocalDouble, FreeDouble2, "
        "TimeUnit, ArticleDate, AlterDate, DatabaseSource, FreeField, IndexForWholeMinute) VALUES (?1, ?2, ?3, ?4, "
        "?5, ?6, ?7, ?8, 1, ?9, ?10, ?11, ?12, ?13, 0, 0, '', 46000.5, 46000.5, ?14, '', 0)",
        SQLITE_OPEN_READWRITE);
    if (!raw.Ready() || benchsupport::SkippedFor(insert, state)) {
        state.SkipWithError("a source or the working copy was not opened");
        return;
    }
    const QByteArray task = g_task.toUtf8();
    sqlite3* db = insert.Connection();
    sqlite3_stmt* s = insert.Statement();
    bool stored = true;
    for (auto _ : state) {
        state.PauseTiming();
        Unsettle();
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        int line = 100000;
        stored = raw.Once([&](sqlite3_stmt* f, const Chosen& c) {
            sqlite3_bind_text(s, 1, task.constData(), int(task.size()), SQLITE_STATIC);
            sqlite3_bind_int(s, 2, line++);
            for (int col = 0; col < 6; ++col)
                sqlite3_bind_text(s, 3 + col, reinterpret_cast<const char*>(sqlite3_column_text(f, col)),
                                  sqlite3_column_bytes(f, col), SQLITE_TRANSIENT);
            sqlite3_bind_double(s, 9, sqlite3_column_double(f, 10));
            sqlite3_bind_double(s, 10, sqlite3_column_double(f, 11));
            sqlite3_bind_double(s, 11, sqlite3_column_double(f, 8));
            sqlite3_bind_int(s, 12, sqlite3_column_int(f, 9));
            sqlite3_bind_int(s, 13, sqlite3_column_int(f, 7));
            const QByteArray source = "03 - " + QFile::encodeName(SourceName(c.source));
            sqlite3_bind_text(s, 14, source.constData(), int(source.size()), SQLITE_TRANSIENT);
            stored = sqlite3_step(s) == SQLITE_DONE && stored;
            sqlite3_reset(s);
        }) && stored;
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_exec(db, ("DELETE FROM Minute WHERE TaskIndex = '" + task + "' AND LineNumber >= 100000").constData(),
                     nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    if (!stored)
        state.SkipWithError("the baseline did not find the source rows or insert the lines");
    state.counters["lines"] = kChosen;
}

BENCHMARK(BM_VirtualRun100ChosenArticles)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFind100SourcesUpdateCopiesWriteBlocks)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualRun100HandedToTheBuildUpSheet)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRunAndInsert100Lines)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            benchsupport::MakeBaseFolder(3, QStringLiteral("Sources"));
            benchsupport::MakeBaseFolder(4, QStringLiteral("Virtuelles"));
            IdleDisconnectDelay = 0;
            if (!MakeBases())
                return benchsupport::SetupFailed("the bases were not made");
            if (!OpenQuotation())
                return benchsupport::SetupFailed("the quotation did not open on its build-up sheet");
            g_window = benchsupport::OpenArticleWindow(g_program->Main(), 4, kVirtual);
            if (!g_window)
                return benchsupport::SetupFailed("the window did not open");
            db::Recordset& rs = *g_window->ListArtArticleRecordset;
            rs.MoveFirst();
            for (int i = 0; i < kChosen && !rs.EOF_(); ++i, rs.MoveNext()) {
                g_bookmarks << rs.Bookmark();
                const QString name = rs.Fields(QStringLiteral("DatabaseSourceName")).Value().toString();
                g_chosen.push_back({g_bookmarks.last().mid(g_bookmarks.last().indexOf(QLatin1Char(':')) + 1).toLongLong(),
                                    name.mid(6, name.size() - 10).toInt(),
                                    rs.Fields(QStringLiteral("Description")).Value().toString().toUtf8(),
                                    rs.Fields(QStringLiteral("Reference")).Value().toString().toUtf8(),
                                    rs.Fields(QStringLiteral("Familly")).Value().toString().toUtf8(),
                                    rs.Fields(QStringLiteral("Supplier")).Value().toString().toUtf8(),
                                    rs.Fields(QStringLiteral("HardPrice")).Value().toDouble()});
            }
            for (const QString& b : g_bookmarks) {
                bool added = false;
                g_window->Selection().AddToSelection(added, b, QStringLiteral("1"));
                if (!added)
                    return benchsupport::SetupFailed("the copies were not chosen");
            }
            ui::TestScript::ClearLog();
            return g_bookmarks.size() == kChosen;
        },
        {{"BM_VirtualRun100ChosenArticles/iterations:10", "BM_RawFind100SourcesUpdateCopiesWriteBlocks/iterations:10"},
         {"BM_VirtualRun100HandedToTheBuildUpSheet/iterations:5", "BM_RawRunAndInsert100Lines/iterations:5"}},
        [] {
            if (g_window)
                g_window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            g_window = nullptr;
            g_quotation = nullptr;
        });
}
