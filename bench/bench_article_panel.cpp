// One selection change in the article window on a supplier's base of 10,000 articles with its
// discount file: the record placed, the panel filled and the family's discount looked up, against
// the raw SQLite read of that one row by its row id and of its discount row by the discount
// file's key (C API, prepared once), in the same run; and against the same reads followed by what
// the panel must show of them, written the plainest way: the texts, price, discount, net price,
// dates, time and kinds in plain labels and the sort key in the search box.
//
// The window is opened once by the main window's opener; each measured change moves the grid's
// current row between two rows of the view, so that every run places another article.
#include "bases/articles/ListArtMatrixPanel.h"
#include "bench/support/ArticleWindowBench.h"
#include "bench/support/PlainArticlePanel.h"
#include "bench/support/Timing.h"
#include "bench/support/WindowBench.h"
#include "platform/db/Collation.h"
#include "tests/support/DiscountFileBuilder.h"

#include <QFile>
#include <QLabel>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kArticles = 10000;
constexpr int kFamilies = 50;
// A dated name: a supplier base of folder 9.
const QString kBase = QStringLiteral("FOURNISSEUR [0305].ZXB");
// The two rows of the view the current row moves between.
constexpr int kRows[2] = {12, 13};

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
ListArtMatrix* g_window = nullptr;
QString g_native;
// The row ids and descriptions of the articles the two rows show.
qlonglong g_rid[2] = {0, 0};
QString g_description[2];

QString Family(int i) {
    return QStringLiteral("FAM%1").arg(i % kFamilies, 2, 10, QLatin1Char('0'));
}

bool MakeBase() {
    std::vector<QVariantMap> articles;
    articles.reserve(kArticles);
    for (int i = 0; i < kArticles; ++i)
        articles.push_back({{QStringLiteral("Description"), QStringLiteral("Article %1").arg(i, 5, 10, QLatin1Char('0'))},
                            {QStringLiteral("Reference"), QStringLiteral("REF-%1").arg(i)},
                            {QStringLiteral("Familly"), Family(i)},
                            {QStringLiteral("Supplier"), QStringLiteral("FAB1")},
                            {QStringLiteral("Unit"), QStringLiteral("m2")},
                            {QStringLiteral("HardPrice"), 10.0 + i % 500},
                            {QStringLiteral("Currencies"), QStringLiteral("EUR")},
                            {QStringLiteral("WorkTime"), 0.25},
                            {QStringLiteral("KindOfWork"), 1 + i % 3},
                            {QStringLiteral("SupplyKind"), 1 + i % 5}});
    const QString path = benchsupport::MakeArticleBase(9, kBase, articles);
    if (path.isEmpty())
        return false;
    // The header that makes it a supplier's base with discount codes.
    testsupport::WriteSupplierHeader(path, QStringLiteral("Tarif avec CODE REMISE"), QStringLiteral("FAB1"), kBase);
    testsupport::DiscountHeaderRow header;
    header.codeFab = QStringLiteral("FAB1");
    header.databaseName = kBase;
    std::vector<testsupport::DiscountRow> discounts;
    for (int f = 0; f < kFamilies; ++f)
        discounts.push_back({QStringLiteral("FAB1"), Family(f), QString(), QString(), 5.0 + f % 30, 0.0});
    testsupport::WriteDiscountFile(DataPaths[9] + QStringLiteral("Remises.rem"), {header}, discounts);
    return true;
}

// The raw reads: the article's row by its row id, then its family's discount row.
class Raw {
public:
    Raw() {
        Open(g_native + QLatin1Char('/') + kBase, db_);
        Open(g_native + QStringLiteral("/Remises.rem"), discountDb_);
        sqlite3_prepare_v2(db_, "SELECT * FROM Articles WHERE \"_rid\" = ?1", -1, &row_, nullptr);
        sqlite3_prepare_v2(discountDb_, "SELECT CurrentMonth FROM remises WHERE code_fab = ?1 AND FamPR = ?2", -1,
                           &remise_, nullptr);
        familyColumn_ = Column(row_, "Familly");
        priceColumn_ = Column(row_, "HardPrice");
        panel_ = std::make_unique<benchsupport::PlainArticlePanel>(row_);
    }
    ~Raw() {
        sqlite3_finalize(row_);
        sqlite3_finalize(remise_);
        sqlite3_close(db_);
        sqlite3_close(discountDb_);
    }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    bool Ready() const { return row_ && remise_ && familyColumn_ >= 0 && priceColumn_ >= 0; }

    qlonglong RidOf(const QString& description) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, "SELECT \"_rid\" FROM Articles WHERE Description = ?1", -1, &s, nullptr);
        const QByteArray d = description.toUtf8();
        sqlite3_bind_text(s, 1, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        const qlonglong rid = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
        sqlite3_finalize(s);
        return rid;
    }
    // The net price of the article of this row id.
    double Net(qlonglong rid) {
        sqlite3_reset(row_);
        sqlite3_bind_int64(row_, 1, rid);
        if (sqlite3_step(row_) != SQLITE_ROW)
            return -1;
        const double price = sqlite3_column_double(row_, priceColumn_);
        sqlite3_reset(remise_);
        sqlite3_bind_text(remise_, 1, "FAB1", 4, SQLITE_STATIC);
        sqlite3_bind_text(remise_, 2, reinterpret_cast<const char*>(sqlite3_column_text(row_, familyColumn_)),
                          sqlite3_column_bytes(row_, familyColumn_), SQLITE_TRANSIENT);
        const double discount = sqlite3_step(remise_) == SQLITE_ROW ? sqlite3_column_double(remise_, 0) : 0;
        discount_ = discount;
        return price * (1 - discount / 100);
    }
    // The same reads, and the article shown in a plain panel, its description in the search box.
    double NetShown(qlonglong rid) {
        const double net = Net(rid);
        if (net >= 0)
            panel_->Show(row_, Column(row_, "Description"), discount_);
        return net;
    }

private:
    static void Open(const QString& native, sqlite3*& db) {
        sqlite3_open_v2(QFile::encodeName(native).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        db::detail::RegisterFunctions(db);
    }
    static int Column(sqlite3_stmt* s, const char* name) { return benchsupport::PlainArticlePanel::Column(s, name); }
    sqlite3* db_ = nullptr;
    sqlite3* discountDb_ = nullptr;
    sqlite3_stmt* row_ = nullptr;
    sqlite3_stmt* remise_ = nullptr;
    int familyColumn_ = -1;
    int priceColumn_ = -1;
    double discount_ = 0;
    std::unique_ptr<benchsupport::PlainArticlePanel> panel_;
};
std::unique_ptr<Raw> g_raw;

void BM_SelectionChange(benchmark::State& state) {
    ListArtMatrix& w = *g_window;
    const int col = w.ActiveIndexArticles + 2;
    int i = 0;
    for (auto _ : state) {
        i ^= 1;
        w.F1BookART->SetActiveCell(kRows[i], col);
    }
    // The panel shows the last article placed, with its family's discount.
    const double net = g_raw->Net(g_rid[i]);
    if (w.ShowTotal[2]->text() != w.Panel().AmountText(net) ||
        w.ShowTotal[1]->text().contains(QLatin1String("remise")))
        state.SkipWithError("the panel does not show the article's discounted price");
}

// The raw reads of the two articles in turn, through `read` (the net price it answers).
template <typename Read> void RawTurns(benchmark::State& state, Read&& read) {
    int i = 0;
    double net = 0;
    for (auto _ : state) {
        i ^= 1;
        benchmark::DoNotOptimize(net = read(g_rid[i]));
    }
    if (net <= 0)
        state.SkipWithError("the raw read found no article");
}

void BM_RawReadRowAndDiscount(benchmark::State& state) {
    RawTurns(state, [](qlonglong rid) { return g_raw->Net(rid); });
}

void BM_RawReadRowDiscountAndPanel(benchmark::State& state) {
    RawTurns(state, [](qlonglong rid) { return g_raw->NetShown(rid); });
}

// The selection change against the raw reads and against its limit, the three in turn in each
// iteration (each first as often as the others): separate cases measured seconds apart on this
// shared machine moved the ratio from 2.1 to 3.8 between runs. Counters `<side>_ms` per change,
// `ratio_raw` and `ratio_limit`, the change's total over each side's.
void BM_SelectionChangeAgainstRaw(benchmark::State& state) {
    using benchsupport::Took;
    ListArtMatrix& w = *g_window;
    const int col = w.ActiveIndexArticles + 2;
    // Each side moves between the two articles in its turn.
    int shown[3] = {0, 0, 0};
    double net = 0;
    const auto read = [&](int side, double (Raw::*how)(qlonglong)) {
        return Took([&] {
            net = (g_raw.get()->*how)(g_rid[shown[side] ^= 1]);
            benchmark::DoNotOptimize(net);
        });
    };
    benchsupport::InTurn(state,
                         {{"ours", [&] { return Took([&] { w.F1BookART->SetActiveCell(kRows[shown[0] ^= 1], col); }); }},
                          {"raw", [&] { return read(1, &Raw::Net); }},
                          {"limit", [&] { return read(2, &Raw::NetShown); }}});
    if (net <= 0 || w.ShowTotal[2]->text() != w.Panel().AmountText(g_raw->Net(g_rid[shown[0]])))
        state.SkipWithError("the panel does not show the article's discounted price");
}

BENCHMARK(BM_SelectionChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawReadRowAndDiscount)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawReadRowDiscountAndPanel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectionChangeAgainstRaw)->Unit(benchmark::kMicrosecond)->Iterations(20000);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            g_native = benchsupport::MakeBaseFolder(9, QStringLiteral("Telecharges"));
            IdleDisconnectDelay = 0;
            if (!MakeBase())
                return benchsupport::SetupFailed("the base was not made");
            g_window = benchsupport::OpenArticleWindow(g_program->Main(), 9, kBase);
            if (!g_window || !g_window->Panel().DiscountBaseOpen())
                return benchsupport::SetupFailed("the window did not open with the discount file");
            g_raw = std::make_unique<Raw>();
            if (!g_raw->Ready())
                return benchsupport::SetupFailed("the raw queries were not prepared");
            for (int k = 0; k < 2; ++k) {
                g_description[k] = g_window->F1BookART->Book().TextRC(kRows[k], 2);
                g_rid[k] = g_raw->RidOf(g_description[k]);
                if (!g_rid[k])
                    return benchsupport::SetupFailed("the view's rows show no article");
            }
            return true;
        },
        {{"BM_SelectionChange", "BM_RawReadRowAndDiscount"}, {"BM_SelectionChange", "BM_RawReadRowDiscountAndPanel"}},
        [] {
            g_raw.reset();
            if (g_window)
                g_window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
}
