// The article window's follow-up, a quarter of a second after the last move, for an article with a
// calculation sheet: the sheet read from the base into a scratch file, loaded into the formula
// workbook, the article's and the quotation's names defined, recalculated and its results read and
// shown; against loading the same sheet file into a workbook, defining the same names with a plain
// loop, recalculating it and reading the same three cells, in the same run.
#include "bases/articles/ListArtMatrixPanel.h"
#include "bench/support/ArticleWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/Wendrix_System.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"

#include <QLabel>
#include <benchmark/benchmark.h>

namespace {

constexpr int kArticles = 1000;
// The sheet's working rows under its row of results.
constexpr int kSheetRows = 40;
const QString kBase = QStringLiteral("Calculs.zxb");

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
ListArtMatrix* g_window = nullptr;
QString g_sheetFile;

// The benchmarks' calculation sheet, as a file and as the field's bytes.
QByteArray SheetBytes() {
    sheet::Workbook book;
    benchsupport::BuildPricingSheet(book, kSheetRows);
    g_sheetFile = TempFolder + QStringLiteral("BenchCalc.vts");
    book.Write(g_sheetFile);
    return fs::ReadAllBytes(g_sheetFile);
}

bool MakeBase() {
    const QByteArray sheet = SheetBytes();
    std::vector<QVariantMap> articles;
    for (int i = 0; i < kArticles; ++i)
        articles.push_back({{QStringLiteral("Description"), QStringLiteral("Article %1").arg(i, 4, 10, QLatin1Char('0'))},
                            {QStringLiteral("Reference"), QStringLiteral("REF-%1").arg(i)},
                            {QStringLiteral("Familly"), QStringLiteral("FAM")},
                            {QStringLiteral("Unit"), QStringLiteral("m2")},
                            {QStringLiteral("HardPrice"), 10.0 + i % 90},
                            {QStringLiteral("PriceOff"), 12.5},
                            {QStringLiteral("Currencies"), QStringLiteral("EUR")},
                            {QStringLiteral("WorkTime"), 0.25},
                            {QStringLiteral("KindOfWork"), 1},
                            {QStringLiteral("SpreadSheet"), sheet}});
    return !benchsupport::MakeArticleBase(3, kBase, articles).isEmpty();
}

void BM_FollowUpWithCalculationSheet(benchmark::State& state) {
    ListArtMatrix& w = *g_window;
    const int before = w.Panel().FollowUps();
    for (auto _ : state)
        w.Panel().Timer3_Timer();
    if (w.Panel().FollowUps() - before != int(state.iterations()) || !w.Label4->isVisibleTo(&w) ||
        w.ShowTotal[0]->text().contains(QLatin1String("Erreur")))
        state.SkipWithError("the follow-up did not show the sheet's results");
}

void BM_LoadDefineRecalcTheSheetFile(benchmark::State& state) {
    static const char* const names[] = {"ART_Description", "ART_Référence", "ART_Famille",  "ART_ChampUtil",
                                        "ART_Fabricant",   "ART_Unité",     "ART_Monnaie",  "ART_TypeFo",
                                        "ART_TempsUnit",   "ART_TypeMo",    "ART_PrixUnit", "ART_Remise"};
    static const char* const values[] = {"\"Article 0012\"", "\"REF-12\"", "\"FAM\"", "\"\"", "\"\"", "\"m2\"",
                                         "0", "0", "0.2500", "1", "22.0000", "12.5000"};
    sheet::Workbook book;
    double sum = 0;
    for (auto _ : state) {
        book.Read(g_sheetFile);
        book.DefinedNames().SetDefinedName(QStringLiteral("ENV_NomDeFichier"), QStringLiteral("\"\""));
        book.DefinedNames().SetDefinedName(QStringLiteral("ENV_CheminDeFichier"), QStringLiteral("\"\""));
        for (size_t i = 0; i < std::size(names); ++i)
            book.DefinedNames().SetDefinedName(QString::fromUtf8(names[i]), QString::fromLatin1(values[i]));
        book.Calc().Recalc();
        sum = 0;
        for (int c = 1; c <= 3; ++c)
            sum += book.ValueSRC(0, 2, c).number;
        benchmark::DoNotOptimize(sum);
    }
    if (!(sum > 0))
        state.SkipWithError("the sheet gave no results");
}

BENCHMARK(BM_FollowUpWithCalculationSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDefineRecalcTheSheetFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            benchsupport::MakeBaseFolder(3, QStringLiteral("Bases"));
            IdleDisconnectDelay = 0;
            if (!MakeBase())
                return benchsupport::SetupFailed("the base was not made");
            g_window = benchsupport::OpenArticleWindow(g_program->Main(), 3, kBase);
            if (!g_window)
                return benchsupport::SetupFailed("the window did not open");
            g_window->F1BookART->SetActiveCell(13, g_window->ActiveIndexArticles + 2);
            return true;
        },
        {{"BM_FollowUpWithCalculationSheet", "BM_LoadDefineRecalcTheSheetFile"}},
        [] {
            if (g_window)
                g_window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
}
