// A run of 100 chosen articles of a virtual base of 10,000 copies, each refreshed from its source
// among ten bases of 100,000 articles (eight of data path 3, and two dated web bases of data path 9
// in three issues each, read in their newest issue and discounted from the discount file), a
// third of them differing and brought up to date, ten priced by their calculation sheets, written
// to the transfer file (file only), in the real article window offscreen. Against raw SQLite
// finding the same 100 source rows by their keys (a web base's by its reference) on connections
// held open, the same discounts in the discount file, the same ten sheets loaded, named and
// recalculated, the same copies updated in one transaction and the same 17-line blocks written
// with a plain loop, in the same run. The copies' prices are put back between iterations, outside
// the measure.
// The same run handed to the open build-up sheet of the shared builder's quotation of 2,000 tasks
// and 100,000 lines, inside the undo point the transfer opens (taken back between iterations, the
// choice made again, outside the measure): against the same raw work plus the raw insertion of
// the 100 lines into a copy of the quotation's working file in one transaction, before the
// cursor line as the command puts them, the task's later lines moved on; and against that work
// with the task then laid again the plainest way, as the insertion must show its lines: the
// task's lines read back by one query and written into a copy of the sheet by a loop, its total
// row's sums and one recalculation.
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtVirtual.h"
#include "bases/articles/TransferFile.h"
#include "bases/files/ForMainOnly_DatedBases.h"
#include "bench/support/ArticleWindowBench.h"
#include "bench/support/BuildUpLaidBench.h"
#include "bench/support/MinuteLinesBench.h"
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/Wendrix_System.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ArticleBaseFiller.h"
#include "tests/support/DiscountFileBuilder.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kSources = 10;
// Sources 8 and 9 are the web bases.
constexpr int kStandardSources = 8;
constexpr int kSourceArticles = 100000;
constexpr int kCopiesPerSource = 1000;
constexpr int kChosen = 100;
// Every eleventh chosen article is priced by its sheet.
constexpr int kCalculatedEvery = 11;
constexpr double kDiscount = 12.5;
const QString kVirtual = QStringLiteral("Virtuelle.vdb");
const char* const kIssues[] = {"0125", "0425", "0725"};

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
ListArtMatrix* g_window = nullptr;
Poste* g_quotation = nullptr;
QString g_task;
QByteArray g_fileCopy;
QStringList g_bookmarks;
QByteArray g_virtualNative;
std::vector<QByteArray> g_sourceNative;
QByteArray g_discountsNative;
QString g_webFolder;
// The chosen copies: row id, source number, keys.
struct Chosen {
    qint64 rid;
    int source;
    QByteArray description, reference, familly, supplier;
    double price;
};
std::vector<Chosen> g_chosen;

bool Web(int k) {
    return k >= kStandardSources;
}
int PathOf(int k) {
    return Web(k) ? 9 : 3;
}
// A web base's name in one of its issues, the newest by default.
QString SourceName(int k, const char* issue = kIssues[2]) {
    return Web(k) ? QStringLiteral("Tarif%1 [%2].zxb").arg(k - kStandardSources).arg(QLatin1String(issue))
                  : QStringLiteral("Source%1.zxb").arg(k);
}
QString SupplierOf(int k) {
    return QStringLiteral("FA%1").arg(k);
}

bool MakeSource(int k, const char* issue, int articles) {
    bool failed = false;
    const QString name = SourceName(k, issue);
    Temporary::CreateArticleDatabase(DataPaths[size_t(PathOf(k))], name, failed, 0, true, false, false, false, false);
    if (failed)
        return false;
    testsupport::FillArticles(DataPaths[size_t(PathOf(k))] + name, articles);
    if (Web(k))
        testsupport::WriteSupplierHeader(DataPaths[9] + name, QStringLiteral("Tarif avec CODE REMISE"), SupplierOf(k),
                                         name);
    return true;
}

bool MakeBases() {
    std::vector<testsupport::DiscountHeaderRow> headers;
    std::vector<testsupport::DiscountRow> discounts;
    for (int k = 0; k < kSources; ++k) {
        // A web base's older issues, which the run passes over for the newest.
        for (int i = 0; Web(k) && i < 2; ++i)
            if (!MakeSource(k, kIssues[i], 100))
                return false;
        if (!MakeSource(k, kIssues[2], kSourceArticles))
            return false;
        g_sourceNative.push_back(QFile::encodeName(fs::ToNative(DataPaths[size_t(PathOf(k))] + SourceName(k))));
        if (!Web(k))
            continue;
        headers.push_back(testsupport::HeaderFor(SupplierOf(k), SourceName(k)));
        for (int f = 0; f < 40; ++f)
            discounts.push_back({SupplierOf(k), QStringLiteral("F%1").arg(f), QString(), QString(), kDiscount, 10.0});
    }
    testsupport::WriteDiscountFile(DataPaths[9] + QStringLiteral("Remises.rem"), headers, discounts);
    g_discountsNative = QFile::encodeName(fs::ToNative(DataPaths[9] + QStringLiteral("Remises.rem")));
    g_webFolder = fs::ToNative(DataPaths[9]);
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
        auto s = sources.emplace_back(ws.OpenDatabase(DataPaths[size_t(PathOf(k))] + SourceName(k), false, true));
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
                        copies->Fields(QStringLiteral("DatabaseSourcePath")).SetValue(PathOf(k));
                        copies->Fields(QStringLiteral("DatabaseSourceName")).SetValue(SourceName(k));
                        // A web copy already holds its family's discount.
                        if (Web(k))
                            copies->Fields(QStringLiteral("PriceOff")).SetValue(kDiscount);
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

// The calculation sheet of the calculated articles.
QByteArray g_sheet;
QString g_sheetScratch;

bool PutSheets() {
    sheet::Workbook book;
    benchsupport::BuildPricingSheet(book);
    g_sheetScratch = TempFolder + QStringLiteral("BenchVirtualSheet.vts");
    book.Write(g_sheetScratch);
    g_sheet = fs::ReadAllBytes(g_sheetScratch);
    db::Workspace& ws = *db::DBEngine().DefaultWorkspace();
    for (size_t from = 0; from < g_chosen.size(); from += kCalculatedEvery) {
        // An article priced 0 gives its sheet a division by zero.
        size_t i = from;
        while (i + 1 < g_chosen.size() && g_chosen[i].price <= 0)
            ++i;
        const Chosen& c = g_chosen[i];
        auto d = ws.OpenDatabase(DataPaths[size_t(PathOf(c.source))] + SourceName(c.source));
        auto rs = d->OpenRecordset(QStringLiteral("SELECT * FROM Articles WHERE Description = ?1 AND Reference = ?2"),
                                   db::dbOpenDynaset, {QString::fromUtf8(c.description), QString::fromUtf8(c.reference)});
        if (rs->EOF_())
            return false;
        rs->Edit();
        rs->Fields(QStringLiteral("SpreadSheet")).SetValue(g_sheet);
        // The discount and the time the sheet works from (a missing one is a name it lacks).
        rs->Fields(QStringLiteral("PriceOff")).SetValue(5.0);
        rs->Fields(QStringLiteral("WorkTime")).SetValue(0.25);
        rs->Update();
        rs->Close();
        d->Close();
    }
    return !g_sheet.isEmpty();
}

// What the raw run found of a chosen article: its source row, and its price, discount and time.
struct Found {
    sqlite3_stmt* row;
    double price, discount, time;
};

// The raw work of a run, on connections held open: the newest issues of data path 9 listed, the
// 100 source rows found by their keys (a web base's by its reference alone), a web article's
// discount read from the discount file, a calculation sheet written out, loaded, named, recalculated
// and read, the copies that differ updated in one transaction, and the 17-line blocks written with
// a plain loop.
class RawRun {
public:
    RawRun()
        : update_(g_virtualNative, "UPDATE Articles SET HardPrice = ?1, PriceOff = ?2, WorkTime = ?3 WHERE _rid = ?4",
                  SQLITE_OPEN_READWRITE),
          copy_(g_virtualNative, "SELECT HardPrice, PriceOff, WorkTime FROM Articles WHERE _rid = ?1"),
          discount_(g_discountsNative, "SELECT CurrentMonth FROM remises WHERE code_fab = ?1 AND FamPR = ?2"),
          path_(fs::ToNative(TransferFile::Path()) + QStringLiteral(".baseline")) {
        static const char* const columns = "SELECT Description, Reference, Familly, UserDefinedField, Supplier, Unit, "
                                           "Currencies, SupplyKind, WorkTime, KindOfWork, HardPrice, PriceOff, "
                                           "BaseDate, AlterDate, SpreadSheet FROM Articles WHERE ";
        for (int k = 0; k < kSources; ++k)
            finds_.push_back(std::make_unique<benchsupport::RawQuery>(
                g_sourceNative[size_t(k)],
                (std::string(columns) + (Web(k) ? "Reference = ?2"
                                                : "Description = ?1 AND Reference = ?2 AND Supplier = ?3 AND "
                                                  "Familly = ?4"))
                    .c_str()));
    }
    bool Ready() const {
        for (const auto& q : finds_)
            if (!q->Error().empty())
                return false;
        return update_.Error().empty() && copy_.Error().empty() && discount_.Error().empty();
    }
    // `row` is given each source row found, for the caller's own use of it.
    bool Once(const std::function<void(const Found&, const Chosen&)>& row = {}) {
        bool found = true;
        // The newest issue of each family of data path 9.
        std::map<QString, int> newest;
        for (const QString& name : QDir(g_webFolder).entryList({QStringLiteral("*.zxb")}, QDir::Files))
            if (const auto issue = ForMainOnly::ParseDatedBaseName(name))
                newest[issue->family] = std::max(newest[issue->family], issue->IssueValue());
        found = newest.size() == 2 && found;
        sqlite3_exec(update_.Connection(), "BEGIN", nullptr, nullptr, nullptr);
        QByteArray out = TransferFile::kHeader.toLatin1() + "\r\n" + QByteArray::number(kChosen) + "\r\n";
        for (const Chosen& c : g_chosen) {
            sqlite3_stmt* f = finds_[size_t(c.source)]->Statement();
            sqlite3_bind_text(f, 1, c.description.constData(), int(c.description.size()), SQLITE_STATIC);
            sqlite3_bind_text(f, 2, c.reference.constData(), int(c.reference.size()), SQLITE_STATIC);
            if (!Web(c.source)) {
                sqlite3_bind_text(f, 3, c.supplier.constData(), int(c.supplier.size()), SQLITE_STATIC);
                sqlite3_bind_text(f, 4, c.familly.constData(), int(c.familly.size()), SQLITE_STATIC);
            }
            found = sqlite3_step(f) == SQLITE_ROW && found;
            Found values{f, sqlite3_column_double(f, 10), sqlite3_column_double(f, 11), sqlite3_column_double(f, 8)};
            if (Web(c.source)) {
                sqlite3_stmt* d = discount_.Statement();
                const QByteArray supplier = SupplierOf(c.source).toLatin1();
                sqlite3_bind_text(d, 1, supplier.constData(), int(supplier.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(d, 2, reinterpret_cast<const char*>(sqlite3_column_text(f, 2)),
                                  sqlite3_column_bytes(f, 2), SQLITE_TRANSIENT);
                found = sqlite3_step(d) == SQLITE_ROW && found;
                values.discount = sqlite3_column_double(d, 0);
                sqlite3_reset(d);
            }
            const bool calculated = sqlite3_column_bytes(f, 14) > 0;
            if (calculated)
                found = Calculate(f, values) && found;
            sqlite3_stmt* r = copy_.Statement();
            sqlite3_bind_int64(r, 1, c.rid);
            sqlite3_step(r);
            if (calculated || sqlite3_column_double(r, 0) != values.price ||
                sqlite3_column_double(r, 1) != values.discount) {
                sqlite3_stmt* u = update_.Statement();
                sqlite3_bind_double(u, 1, values.price);
                sqlite3_bind_double(u, 2, values.discount);
                sqlite3_bind_double(u, 3, values.time);
                sqlite3_bind_int64(u, 4, c.rid);
                sqlite3_step(u);
                sqlite3_reset(u);
            }
            sqlite3_reset(r);
            for (int col = 0; col < 14; ++col) {
                if (col == 8 || col == 10 || col == 11)
                    out += QByteArray::number(col == 8 ? values.time : col == 10 ? values.price : values.discount) + "\r\n";
                else
                    out += QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(f, col)), sqlite3_column_bytes(f, col)) + "\r\n";
            }
            out += "1\r\n0\r\n" + QByteArray::number(PathOf(c.source)).rightJustified(2, '0') + " - " +
                   QFile::encodeName(SourceName(c.source)) + "\r\n";
            if (row)
                row(values, c);
            sqlite3_reset(f);
        }
        sqlite3_exec(update_.Connection(), "COMMIT", nullptr, nullptr, nullptr);
        QFile file(path_);
        return file.open(QIODevice::WriteOnly) && file.write(out) == out.size() && found;
    }

private:
    // The sheet of the row written out, loaded, given the article's names and recalculated: the
    // price and the time of its row of results.
    bool Calculate(sqlite3_stmt* f, Found& values) {
        QFile scratch(fs::ToNative(g_sheetScratch));
        if (!scratch.open(QIODevice::WriteOnly) ||
            scratch.write(static_cast<const char*>(sqlite3_column_blob(f, 14)), sqlite3_column_bytes(f, 14)) !=
                sqlite3_column_bytes(f, 14))
            return false;
        scratch.close();
        book_.Read(g_sheetScratch);
        static const char* const names[] = {"ART_Description", "ART_Référence", "ART_Famille", "ART_ChampUtil",
                                            "ART_Fabricant",   "ART_Unité",     "ART_Monnaie", "ART_TypeFo",
                                            "ART_TempsUnit",   "ART_TypeMo",    "ART_PrixUnit", "ART_Remise"};
        static const int columns[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        book_.DefinedNames().SetDefinedName(QStringLiteral("ENV_NomDeFichier"), QStringLiteral("\"\""));
        book_.DefinedNames().SetDefinedName(QStringLiteral("ENV_CheminDeFichier"), QStringLiteral("\"\""));
        for (size_t i = 0; i < std::size(names); ++i) {
            const int col = columns[i];
            const QString value = sqlite3_column_type(f, col) == SQLITE_TEXT
                                      ? QLatin1Char('"') +
                                            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(f, col))) +
                                            QLatin1Char('"')
                                      : QString::number(sqlite3_column_double(f, col));
            book_.DefinedNames().SetDefinedName(QString::fromUtf8(names[i]), value);
        }
        book_.Calc().Recalc();
        const sheet::CellValue price = book_.ValueSRC(0, 2, 1), discount = book_.ValueSRC(0, 2, 2),
                               time = book_.ValueSRC(0, 2, 3);
        values.price = price.number;
        values.time = time.number;
        return price.kind == sheet::CellKind::Number && discount.kind == sheet::CellKind::Number &&
               time.kind == sheet::CellKind::Number;
    }

    std::vector<std::unique_ptr<benchsupport::RawQuery>> finds_;
    benchsupport::RawQuery update_, copy_, discount_;
    QString path_;
    sheet::Workbook book_;
};

void BM_RawFind100SourcesUpdateCopiesWriteBlocks(benchmark::State& state) {
    RawRun raw;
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

// The open task as the sheet laid it, for the baseline that lays it again.
benchsupport::LaidTask g_laid;
// The line under the sheet's cursor, before which the lines go in.
int g_cursorLine = 0;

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
    if (!benchsupport::ReadLaidTask(g_quotation->BuildUp(), g_task, g_laid))
        return false;
    g_cursorLine = g_quotation->BuildUp().MRecordset->Fields(QStringLiteral("LineNumber")).asInt();
    if (g_cursorLine < 1)
        return false;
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

void RawRunAndInsert100Lines(benchmark::State& state, bool lay) {
    RawRun raw;
    // The sheet laid again after the raw insertion, as the insertion shows its lines.
    const QByteArray laidColumns = benchsupport::LaidColumnsQuery(g_laid.laid);
    const benchsupport::RawQuery lines(g_fileCopy, laidColumns.constData());
    if (lay && benchsupport::SkippedFor(lines, state))
        return;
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
        // The task's lines from the cursor line on make room for the new ones.
        benchsupport::ShiftTaskLines(db, task, g_cursorLine, kChosen);
        int line = g_cursorLine;
        stored = raw.Once([&](const Found& values, const Chosen& c) {
            sqlite3_stmt* f = values.row;
            sqlite3_bind_text(s, 1, task.constData(), int(task.size()), SQLITE_STATIC);
            sqlite3_bind_int(s, 2, line++);
            for (int col = 0; col < 6; ++col)
                sqlite3_bind_text(s, 3 + col, reinterpret_cast<const char*>(sqlite3_column_text(f, col)),
                                  sqlite3_column_bytes(f, col), SQLITE_TRANSIENT);
            sqlite3_bind_double(s, 9, values.price);
            sqlite3_bind_double(s, 10, values.discount);
            sqlite3_bind_double(s, 11, values.time);
            sqlite3_bind_int(s, 12, sqlite3_column_int(f, 9));
            sqlite3_bind_int(s, 13, sqlite3_column_int(f, 7));
            const QByteArray source = QByteArray::number(PathOf(c.source)).rightJustified(2, '0') + " - " +
                                      QFile::encodeName(SourceName(c.source));
            sqlite3_bind_text(s, 14, source.constData(), int(source.size()), SQLITE_TRANSIENT);
            stored = sqlite3_step(s) == SQLITE_DONE && stored;
            sqlite3_reset(s);
        }) && stored;
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (lay)
            stored = benchsupport::LayTaskAgain(g_laid, lines.Statement(), g_laid.task.lines + kChosen) && stored;
        state.PauseTiming();
        benchsupport::TakeInsertedLinesBack(db, task, g_cursorLine, kChosen);
        state.ResumeTiming();
    }
    if (!stored)
        state.SkipWithError("the baseline did not find the source rows, insert the lines or lay them");
    state.counters["lines"] = kChosen;
}

void BM_RawRunAndInsert100Lines(benchmark::State& state) {
    RawRunAndInsert100Lines(state, false);
}

void BM_RawRunInsert100LinesAndLayTheTask(benchmark::State& state) {
    RawRunAndInsert100Lines(state, true);
}

BENCHMARK(BM_VirtualRun100ChosenArticles)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFind100SourcesUpdateCopiesWriteBlocks)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualRun100HandedToTheBuildUpSheet)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRunAndInsert100Lines)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRunInsert100LinesAndLayTheTask)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            benchsupport::MakeBaseFolder(3, QStringLiteral("Sources"));
            benchsupport::MakeBaseFolder(4, QStringLiteral("Virtuelles"));
            benchsupport::MakeBaseFolder(9, QStringLiteral("Web"));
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
                int source = 0;
                while (source < kSources && name.compare(SourceName(source), Qt::CaseInsensitive) != 0)
                    ++source;
                if (source == kSources)
                    return benchsupport::SetupFailed("a copy names no source");
                g_chosen.push_back({g_bookmarks.last().mid(g_bookmarks.last().indexOf(QLatin1Char(':')) + 1).toLongLong(),
                                    source,
                                    rs.Fields(QStringLiteral("Description")).Value().toString().toUtf8(),
                                    rs.Fields(QStringLiteral("Reference")).Value().toString().toUtf8(),
                                    rs.Fields(QStringLiteral("Familly")).Value().toString().toUtf8(),
                                    rs.Fields(QStringLiteral("Supplier")).Value().toString().toUtf8(),
                                    rs.Fields(QStringLiteral("HardPrice")).Value().toDouble()});
            }
            if (!PutSheets())
                return benchsupport::SetupFailed("the calculation sheets were not stored");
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
         {"BM_VirtualRun100HandedToTheBuildUpSheet/iterations:5", "BM_RawRunAndInsert100Lines/iterations:5"},
         {"BM_VirtualRun100HandedToTheBuildUpSheet/iterations:5", "BM_RawRunInsert100LinesAndLayTheTask/iterations:5"}},
        [] {
            if (g_window)
                g_window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            g_window = nullptr;
            g_quotation = nullptr;
        });
}
